// The chart's screening signal formulas: their stream, the parameters they run with, and the
// back-test over a buffer of period bars.
#include "chart/blocks/BarRecords.h"
#include "chart/indicators/XGIndTest.h"
#include "tests/chart/ChartTestSupport.h"

#include <gtest/gtest.h>

namespace signalformulatest
{

// n day bars from 2025-01-01 on: bar i closes at 1 + i (open 0.5 + i, high 1.5 + i, low i).
std::vector<unsigned char> RisingBars(int n)
{
    std::vector<unsigned char> bars(static_cast<size_t>(n) * sizeof(DayBar));
    for (int i = 0; i < n; ++i)
    {
        DayBar bar{};
        bar.dwTime = 20250101u + static_cast<uint32_t>(i);
        bar.dOpen = 0.5 + i;
        bar.dHigh = 1.5 + i;
        bar.dLow = i;
        bar.dClose = 1 + i;
        bar.dVolume = 100;
        chartbars::WriteDayBar(bars.data(), i, bar);
    }
    return bars;
}

// A formula of the library's record form with the parameter N (1 .. 100, default 5), its
// condition "S > 0" (trading systems ignore it).
CXG_IndTest MakeFormula(const char* pszFormula, BYTE nType = 0)
{
    CXG_IndTest formula;
    formula.m_Ind = charttest::MakeInd("XGTEST", pszFormula);
    formula.m_Ind.m_nType = nType;
    formula.m_Cond.m_strLine = "S";
    formula.m_Cond.m_nOper = 0;
    formula.m_Cond.m_strValue1 = "0";
    return formula;
}

class SignalFormula : public charttest::LibraryFixture
{
};

TEST_F(SignalFormula, SignalTrialsHoldTheirBars)
{
    const std::vector<unsigned char> bars = RisingBars(30);
    struct Case
    {
        double dN; // the close crosses above N at bar N
        int bLong;
        int nEntry;
        BYTE nStatus;
        double dBest;
        double dReturn;
    };
    const Case cases[] = {
        // Held 20 bars to bar 25: the best high is bar 25's.
        {5, 1, 5, 1, (26.5 / 6 - 1) * 100, (26.0 / 6 - 1) * 100},
        // Runs out of bars: not complete, measured at the last bar.
        {15, 1, 15, 0, (30.5 / 16 - 1) * 100, (30.0 / 16 - 1) * 100},
        // On the last bar nothing follows: -100 long, 100 short, no return.
        {29, 1, 29, 0, -100, 0},
        {29, 0, 29, 0, 100, 0},
        // Short: the lowest low of the held bars against the entry.
        {5, 0, 5, 255, (1 - 6.0 / 6) * 100, (1 - 26.0 / 6) * 100},
    };
    for (const Case& c : cases)
    {
        CXG_IndTest formula = MakeFormula("S:CROSS(C,N);");
        formula.SetParam("N", c.dN);
        formula.RunTest(bars.data(), 0, 30, 4, 1, c.bLong, 20);
        ASSERT_EQ(1u, formula.m_arrResult.size()) << c.dN;
        const CTest_Result& r = formula.m_arrResult[0];
        EXPECT_EQ(c.nEntry, r.m_nEntryIndex);
        EXPECT_EQ(20250101u + c.nEntry, r.m_dwEntryDate);
        EXPECT_DOUBLE_EQ(1.0 + c.nEntry, r.m_dEntryPrice);
        EXPECT_EQ(c.nStatus, r.m_nStatus) << c.dN << " " << c.bLong;
        EXPECT_NEAR(c.dBest, r.m_dBestMove, 1e-9) << c.dN << " " << c.bLong;
        EXPECT_NEAR(c.dReturn, r.m_dReturn, 1e-9) << c.dN << " " << c.bLong;
        EXPECT_EQ(1, formula.HasTestResultAt(c.nEntry));
        EXPECT_EQ(0, formula.HasTestResultAt(c.nEntry + 1));
        EXPECT_EQ(-1, r.m_ptMark1.x);
        // The indicator keeps no pointer to the caller's bars.
        EXPECT_EQ(nullptr, formula.m_Ind.m_pBars);
    }
}

TEST_F(SignalFormula, RunsEmptyTheResultsFirst)
{
    const std::vector<unsigned char> bars = RisingBars(30);
    CXG_IndTest formula = MakeFormula("S:CROSS(C,N);");
    formula.RunTest(bars.data(), 0, 30, 4, 1, 1, 20);
    ASSERT_EQ(1u, formula.m_arrResult.size());
    formula.RunTest(nullptr, 0, 30, 4, 1, 1, 20); // no bars
    EXPECT_TRUE(formula.m_arrResult.empty());
    formula.RunTest(bars.data(), 0, 30, 4, 1, 1, 20);
    formula.RunTest(bars.data(), 10, 10, 4, 1, 1, 20); // empty range
    EXPECT_TRUE(formula.m_arrResult.empty());
    // Blank leading bars (no price) open no trial; the range starts at the first bar given.
    formula.RunTest(bars.data(), 6, 30, 4, 1, 1, 20);
    EXPECT_TRUE(formula.m_arrResult.empty()); // the cross lay at bar 5
    // A formula that does not parse gives no results.
    CXG_IndTest broken = MakeFormula("S:CROSS(C,;");
    broken.RunTest(bars.data(), 0, 30, 4, 1, 1, 20);
    EXPECT_TRUE(broken.m_arrResult.empty());
}

TEST_F(SignalFormula, EntryAndExitTrades)
{
    const std::vector<unsigned char> bars = RisingBars(30);
    // Opens where the close crosses N, closes where it crosses N + 5.
    CXG_IndTest trading = MakeFormula("ENTERLONG:CROSS(C,N);EXITLONG:CROSS(C,N+5);", 2);
    EXPECT_EQ(2, trading.GetKind());
    trading.RunTest(bars.data(), 0, 30, 4, 1, 1, 0);
    ASSERT_EQ(1u, trading.m_arrResult.size());
    const CTest_Result& r = trading.m_arrResult[0];
    EXPECT_EQ(5, r.m_nEntryIndex);
    EXPECT_EQ(10, r.m_nExitIndex);
    EXPECT_EQ(20250111u, r.m_dwExitDate);
    EXPECT_DOUBLE_EQ(11, r.m_dExitPrice);
    EXPECT_EQ(0, r.m_bEndedByData);
    EXPECT_EQ(1, r.m_bLong);
    EXPECT_NEAR((11.5 / 6 - 1) * 100, r.m_dBestMove, 1e-9); // bar 10's high
    EXPECT_EQ(1, r.m_nStatus);

    // Without an exit signal the trade is closed at the last bar by the data.
    CXG_IndTest open = MakeFormula("ENTERLONG:CROSS(C,N);EXITLONG:C<0;", 2);
    open.RunTest(bars.data(), 0, 30, 4, 1, 1, 0);
    ASSERT_EQ(1u, open.m_arrResult.size());
    EXPECT_EQ(29, open.m_arrResult[0].m_nExitIndex);
    EXPECT_EQ(1, open.m_arrResult[0].m_bEndedByData);

    // The short test opens on the short exit and closes on the short entry.
    CXG_IndTest shortTest = MakeFormula("EXITSHORT:CROSS(C,N);ENTERSHORT:CROSS(C,N+2);", 2);
    shortTest.RunTest(bars.data(), 0, 30, 4, 1, 0, 0);
    ASSERT_EQ(1u, shortTest.m_arrResult.size());
    EXPECT_EQ(5, shortTest.m_arrResult[0].m_nEntryIndex);
    EXPECT_EQ(7, shortTest.m_arrResult[0].m_nExitIndex);
    EXPECT_EQ(0, shortTest.m_arrResult[0].m_bLong);
    // A trading system lacking its exit line tests nothing.
    CXG_IndTest missing = MakeFormula("ENTERLONG:CROSS(C,N);OTHER:C;", 2);
    missing.RunTest(bars.data(), 0, 30, 4, 1, 1, 0);
    EXPECT_TRUE(missing.m_arrResult.empty());
}

TEST_F(SignalFormula, StreamKeepsTheRecordAndRefusesDamage)
{
    CXG_IndTest formula = MakeFormula("S:CROSS(C,N);");
    formula.m_Ind.SetIndID(7, "XGTEST");
    formula.m_nDataType = 3;
    formula.m_nPeriod = 15;
    formula.m_Cond.m_strLine = "S";
    formula.m_Cond.m_nOper = 3; // S >= 1 && S <= 1
    formula.m_Cond.m_strValue1 = "1";
    formula.m_Cond.m_strValue2 = "1";
    formula.SetParam("N", 12);
    formula.SetParam("A", 3);
    CBuffer buf;
    buf.Initialize(1024, TRUE);
    formula.Write(buf);
    const std::string bytes(reinterpret_cast<const char*>(buf.GetBuffer()), buf.GetBufferLen());

    CXG_IndTest read;
    EXPECT_TRUE(read.Read(buf));
    EXPECT_EQ(3, read.m_nDataType);
    EXPECT_EQ(15, read.m_nPeriod);
    EXPECT_EQ(7, read.m_Ind.m_nFileID);
    EXPECT_EQ(CString("XGTEST"), read.m_Ind.m_strName);
    EXPECT_EQ(CString("S"), read.m_Cond.m_strLine);
    ASSERT_EQ(2u, read.m_arrParam.size());
    EXPECT_EQ(CString("A"), read.m_arrParam[0].m_strName); // ordered by name
    EXPECT_DOUBLE_EQ(12, read.FindParam("N")->m_dValue);

    // The stored value wins over the default when the formula runs.
    const std::vector<unsigned char> bars = RisingBars(30);
    read.RunTest(bars.data(), 0, 30, 4, 1, 1, 20);
    ASSERT_EQ(1u, read.m_arrResult.size());
    EXPECT_EQ(12, read.m_arrResult[0].m_nEntryIndex);

    // Every cut of the stream throws and leaves the record as it was.
    for (size_t n = 0; n < bytes.size(); ++n)
    {
        CBuffer cut;
        cut.Initialize(1024, TRUE);
        cut.Write(bytes.data(), static_cast<UINT>(n));
        CXG_IndTest target;
        EXPECT_ANY_THROW(target.Read(cut)) << n;
        EXPECT_EQ(4, target.m_nDataType) << n;
        EXPECT_TRUE(target.m_arrParam.empty()) << n;
    }

    // A name stored twice keeps its first value.
    CBuffer twice;
    twice.Initialize(1024, TRUE);
    CXG_IndTest plain = MakeFormula("S:C;");
    plain.Write(twice);
    std::string data(reinterpret_cast<const char*>(twice.GetBuffer()), twice.GetBufferLen());
    CBuffer tail;
    tail.Initialize(64, TRUE);
    tail.WriteShort(2);
    tail.WriteString("N");
    tail.WriteDouble(8);
    tail.WriteString("N");
    tail.WriteDouble(9);
    data.resize(data.size() - 2); // the count of no parameters
    data.append(reinterpret_cast<const char*>(tail.GetBuffer()), tail.GetBufferLen());
    CBuffer dup;
    dup.Initialize(1024, TRUE);
    dup.Write(data.data(), static_cast<UINT>(data.size()));
    CXG_IndTest d;
    d.Read(dup);
    ASSERT_EQ(1u, d.m_arrParam.size());
    EXPECT_DOUBLE_EQ(8, d.m_arrParam[0].m_dValue);
}

} // namespace signalformulatest
