// The signature indicator's signal text on a hand-filled calculator.
#include "chart/indicators/MLXSignal.h"
#include "platform/tavix/CalcMLX.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

struct MlxBar
{
    double dOpen;
    double dClose;
    double dVolume;
};

class MLXSignalTest : public ::testing::Test
{
protected:
    MLXSignalTest() { CMLXSignal::GetInstance().Clear(); }
    ~MLXSignalTest() override { CMLXSignal::GetInstance().Clear(); }

    // A calculator holding the bars, its range from nBegin to their end.
    void Fill(const std::vector<MlxBar>& bars, int nBegin = 0)
    {
        const int n = static_cast<int>(bars.size());
        m_calc.Alloc(n);
        m_calc.SetRange(nBegin, n);
        for (int i = 0; i < n; ++i)
        {
            const MlxBar& b = bars[static_cast<size_t>(i)];
            m_calc.SetBar(i, 20240101 + i, 0, b.dOpen, b.dClose, b.dOpen, b.dClose, 0, b.dVolume);
        }
    }
    static std::vector<MlxBar> Flat(int n, double dClose = 10, double dVolume = 1000)
    {
        return std::vector<MlxBar>(static_cast<size_t>(n), {dClose, dClose, dVolume});
    }
    CString Text(int i) { return BuildMLXSignalText(m_calc, i); }

    CCalcMLX m_calc;
};

TEST_F(MLXSignalTest, FiftyNineBarsBeforeTheTextAppears)
{
    Fill(Flat(80));
    EXPECT_EQ(CString(), Text(58));
    EXPECT_EQ(CString("下列条件之一成立，买入\n"
                      "1、收盘为阳线,开盘价大于10.50\n"
                      "2、收盘为阳线,收盘价大于10.19,成交量大于1000手\n"),
              Text(59));
    EXPECT_EQ(CString(), Text(80)); // beyond the bars
    EXPECT_EQ(CString(), Text(-1));
}

TEST_F(MLXSignalTest, OnlyTheLowestCandidateLineRemainsBesideTheAlwaysLine)
{
    // Eight rising bars, then a 12% jump: lines A, C and E all have candidates.
    std::vector<MlxBar> bars = Flat(62);
    for (int i = 0; i < 8; ++i)
        bars.push_back({9.9, 10, 1000});
    bars.push_back({10, 11.2, 2000});
    Fill(bars);
    EXPECT_EQ(CString("下列条件之一成立，买入\n"
                      "1、收盘为阳线,收盘价大于10.30,成交量大于1250手\n"
                      "2、收盘为阳线,开盘价大于11.76\n"),
              Text(70));
}

TEST_F(MLXSignalTest, CloseBetweenLineOnlyBelowTheAverageBound)
{
    // A jump after a fall from a higher level: C's price lies below its bound.
    std::vector<MlxBar> bars = Flat(60, 30);
    bars.push_back({19.5, 20, 1000});
    bars.push_back({20, 22, 3000});
    Fill(bars);
    const CString strText = Text(61);
    EXPECT_NE(-1, strText.Find("收盘价介于25.50与28.75之间,成交量大于2850手\n"))
        << strText.StdString();

    // The jump of the other case: no such line.
    std::vector<MlxBar> plain = Flat(62);
    for (int i = 0; i < 8; ++i)
        plain.push_back({9.9, 10, 1000});
    plain.push_back({10, 11.2, 2000});
    Fill(plain);
    EXPECT_EQ(-1, Text(70).Find("之间"));
}

// Long average far above the last nine bars, which lie just above the close.
std::vector<MlxBar> FallenBars()
{
    std::vector<MlxBar> bars(72, {20, 20, 1000});
    for (int i = 0; i < 8; ++i)
        bars.push_back({11, 11, 1000});
    bars.push_back({10, 10, 1000});
    return bars;
}

TEST_F(MLXSignalTest, LongAverageLineNeedsSeventyFourBarsOfTheRange)
{
    const CString strLine = "收盘为阳线,收盘价介于10.75与10.89之间,成交量大于1000手\n";
    Fill(FallenBars());
    EXPECT_NE(-1, Text(80).Find(strLine)) << Text(80).StdString();
    // Bar 72 still lacks a 74-bar average: the line never shows.
    std::vector<MlxBar> shorter = FallenBars();
    shorter.erase(shorter.begin(), shorter.begin() + 8);
    Fill(shorter);
    EXPECT_EQ(-1, Text(72).Find("之间"));
}

TEST_F(MLXSignalTest, RangeStartingAtBarFortyCountsFromThere)
{
    // Blank bars before the range begin give no text and no averages.
    std::vector<MlxBar> bars(40, {0, 0, 0});
    const std::vector<MlxBar> fallen = FallenBars();
    bars.insert(bars.end(), fallen.begin(), fallen.end());
    Fill(bars, 40);
    EXPECT_EQ(CString(), Text(60));
    EXPECT_EQ(CString(), Text(98));
    EXPECT_NE(CString(), Text(99));
    // Bar 120 is the 81st of the range: the 74-bar average counts, as it does at bar 80 above.
    EXPECT_NE(-1, Text(120).Find("10.75与10.89之间"));
    // Bar 112 is the 73rd of the range: not yet, although 74 bars lie before it.
    std::vector<MlxBar> early(40, {0, 0, 0});
    std::vector<MlxBar> cut = FallenBars();
    cut.erase(cut.begin(), cut.begin() + 8);
    early.insert(early.end(), cut.begin(), cut.end());
    Fill(early, 40);
    EXPECT_EQ(-1, Text(112).Find("之间"));
}

TEST_F(MLXSignalTest, HeldBarsExplainTheSellSignal)
{
    std::vector<MlxBar> bars = Flat(70);
    bars[60] = {12.34, 13, 1000};
    Fill(bars);
    CMLXSignal& signal = CMLXSignal::GetInstance();
    signal.m_arrBuy.assign(70, 0.0);
    signal.m_arrHold.assign(70, 0.0);
    for (int i = 60; i < 70; ++i)
        signal.m_arrHold[static_cast<size_t>(i)] = 1.0;
    m_calc.m_pFlag[65] = CCalcMLX::kHeld;
    m_calc.m_pFlag[62] = CCalcMLX::kHeld;
    const CString strBuy = Text(64); // held, but its flag's top bit is clear

    // No buy bar at or before the held bar: nothing.
    EXPECT_EQ(CString(), Text(65));
    signal.m_arrBuy[60] = 1.0;
    EXPECT_EQ(CString("下列条件之一成立，卖出\n1、收盘价<=12.34\n"), Text(65));
    EXPECT_EQ(CString("下列条件之一成立，卖出\n1、收盘价<=12.34\n"), Text(62));
    EXPECT_EQ(0, strBuy.Find("下列条件之一成立，买入\n"));
    // Result arrays shorter than the bar: the buy text.
    signal.m_arrHold.resize(65);
    EXPECT_EQ(0, Text(65).Find("下列条件之一成立，买入\n"));
}

TEST_F(MLXSignalTest, ResultsAreCopiedFromTheCalculator)
{
    std::vector<MlxBar> bars = Flat(70, 10, 1000);
    bars.push_back({10, 10.5, 5000});
    bars.push_back({10.5, 10.4, 1000});
    bars.push_back({10.4, 9.9, 1000});
    Fill(bars);
    m_calc.SetPeriod(1);
    m_calc.Calc(0, 73);
    CMLXSignal& signal = CMLXSignal::GetInstance();
    signal.Update(m_calc);
    ASSERT_EQ(73u, signal.m_arrBuy.size());
    ASSERT_EQ(73u, signal.m_arrHold.size());
    EXPECT_EQ(1.0, signal.m_arrBuy[70]);
    EXPECT_EQ(1.0, signal.m_arrHold[71]);
    EXPECT_EQ(1.0, signal.m_arrSell[72]);
    EXPECT_EQ(CString("下列条件之一成立，卖出\n1、收盘价<=10.00\n"), Text(71));
}

} // namespace
