// The chart block's indicator calculators over its own bar buffer: the signature signals and the
// tower series, bound to the goods, data type and period and computed over the valid bars.
#include "chart/blocks/BlockChart.h"
#include "chart/indicators/MLXSignal.h"
#include "tests/core/GoodsTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace blockcalculatortest
{

class CalcChart : public CBlockChart
{
public:
    void OnValueDataChanged(DWORD) override {}
    void OnDataUpdate(CData*) override {}
    void OnDataDelete(CData*) override {}
    void _RequestData() override {}
};

constexpr int kBlank = 5;    // blank bars before the series' first bar
constexpr int kBuyBar = 80;  // a rising bar on heavy volume, 75 bars into the series
constexpr int kSellBar = 90; // closes back at the buy bar's open

// 100 day bars, the first kBlank blank: quiet closes around 10, a breakout at kBuyBar, a drift
// above it, and a fall back to its open at kSellBar. Each bar's second field is 77.
void FillBreakout(CalcChart& chart, short nDataType = 4)
{
    chart.m_nDataType = nDataType;
    chart.m_nPeriod = 1;
    chart.AllocBars(100);
    chart.m_nValidBegin = kBlank;
    for (int i = kBlank; i < 100; ++i)
    {
        DayBar bar{};
        bar.dwTime = 20240101u + static_cast<uint32_t>(i);
        bar.dwCount = 77;
        double c = 10 + 0.05 * ((i % 4) - 1.5);
        double o = c;
        double v = 1000;
        if (i == kBuyBar)
        {
            o = 10.5; // the limit lies near 11: 10.9 is no limit-up close, 0.05 would be
            c = 10.9;
            v = 5000;
        }
        else if (i > kBuyBar && i < kSellBar)
        {
            o = 11;
            c = 11.1;
        }
        else if (i == kSellBar)
        {
            o = 11;
            c = 10.5;
        }
        bar.dOpen = o;
        bar.dHigh = std::max(o, c) + 0.1;
        bar.dLow = std::min(o, c) - 0.1;
        bar.dClose = c;
        bar.dAmount = c * v;
        bar.dVolume = v;
        chartbars::WriteDayBar(chart.GetBars(), i, bar);
    }
}

class BlockCalculators : public goodstest::GoodsFixture
{
protected:
    ~BlockCalculators() override { CMLXSignal::GetInstance().Clear(); }
    static void AddGoods(DWORD dwID, const char* pszName)
    {
        goodstest::SetName(*GetGoodsTable()->GetGoods(dwID, TRUE), pszName);
    }
    // Reset, load and compute as the K-line block does after its bars arrived.
    static void Compute(CalcChart& chart)
    {
        chart.ResetCalculators();
        chart.LoadSignatureBars();
        chart.CalcSignatures(chart.m_nValidBegin, chart.m_nValidEnd);
    }
    // The second 32-bit word of the signature calculator's record of bar i.
    static DWORD SecondField(const CCalcMLX& calc, int i)
    {
        DWORD dw = 0;
        std::memcpy(&dw, reinterpret_cast<const unsigned char*>(calc.m_pBars + i * 7) + 4, 4);
        return dw;
    }
};

TEST_F(BlockCalculators, PeriodCodes)
{
    struct Case
    {
        short nDataType, nPeriod;
        int nCode;
    };
    const Case cases[] = {{3, 5, 6}, {3, -1, 6}, {4, 1, 1}, {4, 2, 2}, {4, 4, 4}, {4, -1, 10},
                          {4, 5, 5}, {4, 6, 5},  {2, 0, 0}, {5, 0, 0}, {13, 0, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(c.nCode, CBlockChart::SignaturePeriodCode(c.nDataType, c.nPeriod))
            << c.nDataType << "/" << c.nPeriod;
}

TEST_F(BlockCalculators, BuffersAreSizedAndReleasedWithTheBars)
{
    CalcChart chart;
    FillBreakout(chart);
    EXPECT_EQ(200, chart.m_calcMLX.m_nCount);
    EXPECT_EQ(200, chart.m_calcTWR.m_nCount);
    EXPECT_EQ(chart.GetBars(), chart.m_calcTWR.m_pBars);
    chart.FreeBars();
    // No calculator keeps the freed buffer; computing without bars leaves no results.
    EXPECT_EQ(nullptr, chart.m_calcTWR.m_pBars);
    chart.CalcSignatures(0, 100);
    EXPECT_EQ(0, chart.m_calcTWR.m_nResult);
}

TEST_F(BlockCalculators, SignalsAndTowersOverTheValidBars)
{
    AddGoods(600000, "浦发银行");
    CalcChart chart;
    chart.m_dwGoodsID = 600000;
    FillBreakout(chart);
    Compute(chart);

    const CCalcMLX& mlx = chart.GetCalcMLX();
    EXPECT_EQ(100, mlx.m_nResult);
    for (int i = 0; i < kBuyBar; ++i)
        EXPECT_EQ(0, mlx.GetSignal(i)) << i;
    EXPECT_EQ(1, mlx.GetSignal(kBuyBar));
    for (int i = kBuyBar + 1; i < kSellBar; ++i)
        EXPECT_EQ(2, mlx.GetSignal(i)) << i;
    EXPECT_EQ(255, mlx.GetSignal(kSellBar));
    EXPECT_EQ(77u, SecondField(mlx, kBuyBar));
    EXPECT_EQ(20240101u + kBuyBar, mlx.GetTime(kBuyBar));
    EXPECT_DOUBLE_EQ(5000, mlx.GetVolume(kBuyBar));
    EXPECT_DOUBLE_EQ(10.9 * 5000, mlx.GetAmount(kBuyBar));
    // The signal text reads the results of this calculation.
    const CMLXSignal& signal = CMLXSignal::GetInstance();
    ASSERT_GT(signal.m_arrBuy.size(), static_cast<size_t>(kBuyBar));
    EXPECT_EQ(1.0, signal.m_arrBuy[kBuyBar]);
    EXPECT_EQ(1.0, signal.m_arrHold[kBuyBar + 3]);

    // The towers run over the valid bars although the reset bound them to an empty range;
    // they equal the engine's own series over the same records.
    const CCalcTWR& twr = chart.GetCalcTWR();
    CCalcTWR direct;
    direct.SetBars(chart.GetBars(), chart.GetCapacity());
    direct.SetDataType(4, 1);
    direct.SetRange(kBlank, 100);
    direct.CalcTWR(kBlank, 100);
    EXPECT_EQ(100, twr.m_nResult);
    for (int i = 0; i < 100; ++i)
    {
        EXPECT_EQ(direct.m_pDir[i], twr.m_pDir[i]) << i;
        EXPECT_EQ(direct.m_pPrice1[i], twr.m_pPrice1[i]) << i;
        EXPECT_EQ(direct.m_pPrice2[i], twr.m_pPrice2[i]) << i;
        EXPECT_EQ(direct.m_pPrice3[i], twr.m_pPrice3[i]) << i;
    }
    EXPECT_EQ(0.0, twr.m_pPrice1[kBlank - 1]); // blank bars get no box
    EXPECT_DOUBLE_EQ(10.9, twr.m_pPrice1[kBuyBar]);
    // The fall at the sell bar turns the tower below the previous box.
    EXPECT_EQ(0, twr.m_pDir[kSellBar]);
    EXPECT_DOUBLE_EQ(11.1, twr.m_pPrice1[kSellBar]);
    EXPECT_DOUBLE_EQ(10.5, twr.m_pPrice2[kSellBar]);
}

TEST_F(BlockCalculators, GoodsDecideLimitAndSecondField)
{
    // A specially treated goods has the 5 % limit: the breakout closes at it and buys nothing.
    AddGoods(600001, "*ST邯钢");
    CalcChart st;
    st.m_dwGoodsID = 600001;
    FillBreakout(st);
    Compute(st);
    EXPECT_EQ(0, st.GetCalcMLX().GetSignal(kBuyBar));

    // An index future's record carries no second field; its signals are a stock's.
    AddGoods(4000001, "IF");
    CalcChart future;
    future.m_dwGoodsID = 4000001;
    FillBreakout(future);
    Compute(future);
    EXPECT_EQ(0u, SecondField(future.GetCalcMLX(), kBuyBar));
    EXPECT_EQ(1, future.GetCalcMLX().GetSignal(kBuyBar));

    // A goods the table lacks still computes, with the ordinary limit.
    CalcChart unknown;
    unknown.m_dwGoodsID = 600999;
    FillBreakout(unknown);
    Compute(unknown);
    EXPECT_EQ(1, unknown.GetCalcMLX().GetSignal(kBuyBar));
}

TEST_F(BlockCalculators, OnlyPeriodBarsAreComputed)
{
    // Minute bars: no signature records, no signals, no towers.
    CalcChart minute;
    minute.m_nDataType = 2;
    minute.AllocBars(100);
    MinuteBar bar{};
    bar.dwTime = 2401020931u;
    bar.dPrice = 10;
    chartbars::WriteMinuteBar(minute.GetBars(), 0, bar);
    minute.ResetCalculators();
    minute.LoadSignatureBars();
    minute.CalcSignatures(0, 100);
    EXPECT_EQ(0u, minute.GetCalcMLX().GetTime(0));
    EXPECT_EQ(0, minute.GetCalcMLX().m_nResult);
    EXPECT_EQ(0, minute.GetCalcTWR().m_nResult);

    // N-minute bars compute like day bars.
    CalcChart bars;
    bars.m_dwGoodsID = 600000;
    FillBreakout(bars, 3);
    bars.m_nPeriod = 5;
    Compute(bars);
    EXPECT_EQ(1, bars.GetCalcMLX().GetSignal(kBuyBar));
    EXPECT_EQ(100, bars.GetCalcTWR().m_nResult);
}

} // namespace blockcalculatortest
