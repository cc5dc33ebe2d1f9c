// The screening records: their streams byte for byte, damage and truncation, the condition's
// statement and the compiled signal line, the prepared curve and bar series of a pattern, the
// back-test figures and the chart's file of test formulas.
#include "chart/blocks/BarRecords.h"
#include "chart/blocks/BlockKLine.h"
#include "chart/indicators/XGIndTest.h"
#include "chart/indicators/XGSysIndFile.h"
#include "core/base/AppPath.h"
#include "platform/win/kernel/Path.h"
#include "platform/win/user/GuiApplication.h"
#include "tests/chart/ChartTestSupport.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace screeningrecordtest
{

std::string Bytes(const CBuffer& buf)
{
    return std::string(reinterpret_cast<const char*>(buf.GetBuffer()), buf.GetBufferLen());
}

CBuffer FromBytes(const std::string& bytes)
{
    CBuffer buf;
    buf.Initialize(1024, TRUE);
    buf.Write(bytes.data(), static_cast<UINT>(bytes.size()));
    return buf;
}

template <class T> std::string Written(const T& record)
{
    CBuffer buf;
    buf.Initialize(1024, TRUE);
    record.Write(buf);
    return Bytes(buf);
}

CFDay Bar(DWORD dwDate, double dOpen, double dClose, double dVolume)
{
    CFDay bar;
    bar.m_dwTime = dwDate;
    bar.m_dOpen = dOpen;
    bar.m_dHigh = std::max(dOpen, dClose) + 0.5;
    bar.m_dLow = std::min(dOpen, dClose) - 0.5;
    bar.m_dClose = dClose;
    bar.m_dVolume = dVolume;
    return bar;
}

CIndExp Line(const char* pszName, const char* pszFormula, int nLine)
{
    CIndExp line;
    line.m_Ind = charttest::MakeInd(pszName, pszFormula);
    line.m_Ind.SetIndID(3, pszName);
    line.m_nLine = nLine;
    line.m_strText = "线";
    xgparam::Add(line.m_arrParam, "N", 2);
    return line;
}

// A bar pattern of five bars with an item of every series kind and one indicator line.
CMatch BarPattern()
{
    CMatch match;
    match.m_strText1 = "形态";
    match.m_strText2 = "说明";
    match.m_nMode = 0;
    match.m_nGoodsID = 600000;
    match.m_nDataType = 4;
    match.m_nPeriod = 1;
    const double closes[] = {0, 10, 11, 10.5, 12};
    for (int i = 0; i < 5; ++i)
        match.SetBar(Bar(20240101 + i, closes[i] + (i % 2 ? 0.2 : -0.2), closes[i], 100 + 10 * i));
    match.m_nRangeStart = 1;
    match.m_nRangeEnd = 4;
    match.m_Methods.m_strName = "方法";
    for (BYTE nKind : {0, 1, 2, 3, 4})
    {
        CMethodItem item;
        item.m_nKind = nKind;
        item.m_bEnabled = 1;
        match.m_Methods.m_arrItem.push_back(item);
    }
    CMethodItem line;
    line.m_nKind = CMethodItem::kLine;
    line.m_bEnabled = 1;
    line.m_nWeight = 300;
    line.m_Line = Line("LN", "H1:=C*100;A:C*N;B:C+N;", 1); // the drawn line B
    match.m_Methods.m_arrItem.push_back(line);
    return match;
}

CMatch CurvePattern()
{
    CMatch match;
    match.m_nMode = 1;
    match.AddPoint(4, 3);
    match.AddPoint(0, 1);
    return match;
}

CXG_Ind IndicatorRecord(const char* pszFormula, BYTE nType = 0)
{
    CXG_Ind record;
    record.m_Ind = charttest::MakeInd("XGTEST", pszFormula);
    record.m_Ind.m_nType = nType;
    record.m_Ind.SetIndID(9, "XGTEST");
    record.m_nDataType = 4;
    record.m_nPeriod = 1;
    return record;
}

CXG_Ind PatternRecord(const CMatch& match)
{
    CXG_Ind record;
    record.m_nKind = 1;
    record.m_Match = match;
    record.m_Cond.m_strLine = "形态";
    xgparam::Add(record.m_arrParam, "P", 1.5);
    return record;
}

class ScreeningRecord : public charttest::LibraryFixture
{
};

TEST_F(ScreeningRecord, StreamsRoundTripByteForByte)
{
    CXG_Ind indicator = IndicatorRecord("K:C;D:MA(C,N);");
    indicator.m_Cond.m_strLine = "K";
    indicator.m_Cond.m_nOper = 4;
    indicator.m_Cond.m_strValue1 = "D";
    xgparam::Add(indicator.m_arrParam, "N", 7);
    CMatch curve = CurvePattern();
    curve.m_nCurveLength = 30;
    CXG_IndGroup group;
    group.m_strName = "组合";
    group.m_arrInd = {indicator, PatternRecord(BarPattern()), PatternRecord(curve)};

    const std::vector<std::function<std::string(std::string)>> again = {
        [](const std::string& s)
        {
            CXG_Ind r;
            CBuffer b = FromBytes(s);
            r.Read(b);
            EXPECT_EQ(0u, b.GetBufferLen());
            return Written(r);
        },
        [](const std::string& s)
        {
            CMatch r;
            CBuffer b = FromBytes(s);
            r.Read(b);
            EXPECT_EQ(0u, b.GetBufferLen());
            return Written(r);
        },
        [](const std::string& s)
        {
            CIndExp r;
            CBuffer b = FromBytes(s);
            r.Read(b);
            EXPECT_EQ(0u, b.GetBufferLen());
            return Written(r);
        },
        [](const std::string& s)
        {
            CXG_IndGroup r;
            CBuffer b = FromBytes(s);
            r.Read(b);
            EXPECT_EQ(0u, b.GetBufferLen());
            return Written(r);
        },
    };
    const struct
    {
        std::string bytes;
        size_t reader;
    } cases[] = {
        {Written(indicator), 0},
        {Written(PatternRecord(BarPattern())), 0},
        {Written(PatternRecord(curve)), 0},
        {Written(BarPattern()), 1},
        {Written(curve), 1},
        {Written(Line("LN", "A:C*N;", 0)), 2},
        {Written(group), 3},
    };
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(cases[i].bytes, again[cases[i].reader](cases[i].bytes)) << i;

    // What the reads hold, not only what they write back.
    CXG_IndGroup read;
    CBuffer b = FromBytes(Written(group));
    read.Read(b);
    ASSERT_EQ(3u, read.m_arrInd.size());
    EXPECT_EQ(CString("XGTEST"), read.m_arrInd[0].m_Ind.m_strName);
    EXPECT_EQ(9, read.m_arrInd[0].m_Ind.m_nFileID);
    EXPECT_EQ(CString("D"), read.m_arrInd[0].m_Cond.m_strValue1);
    const CMatch& pattern = read.m_arrInd[1].m_Match;
    ASSERT_EQ(5, pattern.m_arrBar.GetSize());
    EXPECT_EQ(20240103u, pattern.m_arrBar[2].m_dwTime);
    EXPECT_DOUBLE_EQ(11, pattern.m_arrBar[2].m_dClose);
    EXPECT_EQ(0, pattern.m_arrBar[2].m_dAmount); // not stored
    ASSERT_EQ(6u, pattern.m_Methods.m_arrItem.size());
    const CMethodItem& lineItem = pattern.m_Methods.m_arrItem[5];
    EXPECT_EQ(CString("LN"), lineItem.m_Line.m_Ind.m_strName);
    EXPECT_EQ(1, lineItem.m_Line.m_nLine);
    EXPECT_DOUBLE_EQ(37.5, lineItem.m_dPercent); // 300 of 800, computed on reading
    EXPECT_EQ(1, read.m_arrInd[2].m_Match.m_nMode);
    EXPECT_EQ(2, read.m_arrInd[2].m_Match.m_arrPoint.GetSize());
}

TEST_F(ScreeningRecord, PatternsAndTheirPartsReadOnlyWhatTheirKindStores)
{
    // A record of kind 1: the pattern follows the kind directly, then the condition and the
    // parameters, of which a second of the same name keeps the first.
    CBuffer buf;
    buf.Initialize(256, TRUE);
    buf.WriteShort(3);
    buf.WriteShort(15);
    buf.WriteChar(1);
    CMatch curve = CurvePattern();
    curve.Write(buf);
    CInd_MRTJ cond;
    cond.m_strLine = "L";
    cond.m_nOper = 2;
    cond.Write(buf);
    buf.WriteShort(2);
    buf.WriteString("P");
    buf.WriteDouble(1);
    buf.WriteString("P");
    buf.WriteDouble(2);
    buf.WriteInt(0x5A5A5A5A); // what follows the record
    CXG_Ind record;
    record.Read(buf);
    EXPECT_EQ(4u, buf.GetBufferLen());
    EXPECT_EQ(1, record.m_nKind);
    EXPECT_EQ(3, record.m_nDataType);
    EXPECT_EQ(CString("L"), record.m_Cond.m_strLine);
    EXPECT_EQ(2, record.m_Cond.m_nOper);
    ASSERT_EQ(1u, record.m_arrParam.size());
    EXPECT_DOUBLE_EQ(1, record.m_arrParam[0].m_dValue);
    EXPECT_TRUE(record.m_Ind.m_strName.IsEmpty());

    // Mode 1 stores no method group; mode 0 does.
    for (BYTE nMode : {0, 1, 2})
    {
        CMatch match = BarPattern();
        match.m_nMode = nMode;
        CBuffer one;
        one.Initialize(256, TRUE);
        match.Write(one);
        const std::string bytes = Bytes(one);
        CBuffer withTail = FromBytes(bytes);
        withTail.WriteInt(7);
        CMatch read;
        read.Read(withTail);
        EXPECT_EQ(4u, withTail.GetBufferLen()) << int(nMode);
        EXPECT_EQ(nMode == 0 ? 6u : 0u, read.m_Methods.m_arrItem.size()) << int(nMode);
    }

    // Bars and points stored twice: a bar of a held date replaces it, a point of a held index
    // is refused.
    CMatch twice;
    twice.SetBar(Bar(20240105, 1, 2, 3));
    twice.SetBar(Bar(20240102, 1, 2, 3));
    twice.SetBar(Bar(20240105, 1, 9, 3));
    ASSERT_EQ(2, twice.m_arrBar.GetSize());
    EXPECT_EQ(20240102u, twice.m_arrBar[0].m_dwTime);
    EXPECT_DOUBLE_EQ(9, twice.m_arrBar[1].m_dClose);
    EXPECT_TRUE(twice.AddPoint(3, 1));
    EXPECT_FALSE(twice.AddPoint(3, 2));
    EXPECT_DOUBLE_EQ(1, twice.m_arrPoint[0].m_dValue);

    // A stored parameter the indicator lacks is kept and changes nothing.
    CXG_Ind unknown = IndicatorRecord("S:C>N;");
    xgparam::Add(unknown.m_arrParam, "ZZ", 40);
    unknown.PrepareIndicator();
    ASSERT_EQ(1, unknown.m_Ind.GetParamCount());
    EXPECT_DOUBLE_EQ(5, unknown.m_Ind.m_aParam[0].m_dValue);
    EXPECT_NE(nullptr, unknown.FindParam("ZZ"));
}

TEST_F(ScreeningRecord, DamageKeepsWhatWasReadWhole)
{
    // The chart's file: a main record, then two: a pattern of bars and an indicator.
    const CXG_Ind main = IndicatorRecord("S:C;");
    const CXG_Ind pattern = PatternRecord(BarPattern());
    const CXG_Ind indicator = IndicatorRecord("K:C;D:MA(C,N);");
    CBuffer head;
    head.WriteShort(1);
    head.WriteChar(1);
    std::string file = Bytes(head) + Written(main);
    const size_t nCountAt = file.size();
    file += std::string("\x02\x00", 2);
    const size_t nPatternAt = file.size();
    file += Written(pattern);
    const size_t nIndicatorAt = file.size();
    file += Written(indicator);
    // The first bar of the pattern: after the texts, mode, goods, data type and period and the
    // bar count.
    const size_t nBarAt = nPatternAt + 5 + 2 + 2 * 2 + 2 * 3 + 1 + 4 + 4 + 4;
    const size_t nIndicatorBodyAt = nIndicatorAt + 5 + 4 + 2 + 6 + 10;

    CXG_IndTest chartTest;
    const struct
    {
        const char* what;
        std::string bytes;
        bool bMain;
        size_t nList;
        BOOL bWhole;
    } cases[] = {
        {"whole", file, true, 2, TRUE},
        {"inside the count", file.substr(0, nCountAt + 1), true, 0, FALSE},
        {"inside a bar", file.substr(0, nBarAt + 20), true, 0, FALSE},
        {"inside an indicator", file.substr(0, nIndicatorBodyAt), true, 1, FALSE},
        {"a count past the bytes",
         file.substr(0, nCountAt) + std::string("\xff\x7f", 2) + file.substr(nCountAt + 2), true, 0,
         FALSE},
        {"a bar count past the bytes",
         file.substr(0, nBarAt - 4) + std::string("\xff\xff\xff\x0f", 4) + file.substr(nBarAt),
         true, 0, FALSE},
        {"no main", std::string("\x01\x00\x00\x00\x00", 5), false, 0, TRUE},
    };
    const CString strPath = Path("Self\\L2SysInd.dat");
    for (const auto& c : cases)
    {
        testsupport::WriteFileBytes(pelvar::NativePath(strPath), c.bytes);
        CXG_SysIndFile read;
        EXPECT_EQ(c.bWhole, ReadL2SysIndFile(strPath, 3, 15, 600000, read)) << c.what;
        EXPECT_EQ(c.bMain, read.pMain != nullptr) << c.what;
        ASSERT_EQ(c.nList, read.list.size()) << c.what;
        if (c.nList > 0)
        {
            EXPECT_EQ(5, read.list[0]->m_Match.m_arrBar.GetSize()) << c.what;
        }
    }
    // A missing file reads nothing.
    CXG_SysIndFile none;
    EXPECT_FALSE(ReadL2SysIndFile(Path("Self\\None.dat"), 3, 15, 0, none));
    EXPECT_TRUE(none.list.empty());
}

TEST_F(ScreeningRecord, ConditionStatements)
{
    const struct
    {
        int nOper;
        const char* line;
        const char* v1;
        const char* v2;
        const char* statement; // "" when refused
    } cases[] = {
        {0, "K", "10", "", "K > 10;"},
        {1, "K", "-2.5", "", "K < -2.5;"},
        {2, "K", "D", "", "K == D;"},
        {3, "K", "10", "20", "K >= 10 && K <= 20;"},
        {4, "K", "D", "", "CROSS(K, D);"},
        {5, "K", "D", "", "CROSS(D, K);"},
        {6, "C", "5", "MA", "LONGCROSS(C, MA, 5);"},
        {7, "C", "5", "MA", "LONGCROSS(MA, C, 5);"},
        {0x107, "C", "5", "MA", "LONGCROSS(MA, C, 5);"}, // the low byte
        {8, "K", "10", "", ""},
        {0, "仓位", "1e3", "", "仓位 > 1e3;"},
        {0, "K", "1);X(", "", ""},
        {3, "K", "10", "20;X", ""},
        {0, "K", "", "", ""},
        {0, "K>0||K", "1", "", ""},
        {0, "9K", "1", "", ""},
        {0, "K", "1.", "", "K > 1.;"},
        {0, "K", "1e", "", ""},
        {0, "K", "（1）", "", ""},              // full-width brackets count as brackets in formulas
        {4, "K", "D", "1);X(", "CROSS(K, D);"}, // the second value is not used
    };
    for (const auto& c : cases)
    {
        CInd_MRTJ cond;
        cond.m_nOper = c.nOper;
        cond.m_strLine = c.line;
        cond.m_strValue1 = c.v1;
        cond.m_strValue2 = c.v2;
        EXPECT_EQ(CString(c.statement), CXG_Ind::BuildStatement(cond)) << c.nOper << " " << c.v1;
    }
}

TEST_F(ScreeningRecord, CompileSignalAppendsTheCheckedLine)
{
    // An ordinary indicator: the statement becomes the line "__Temp__", the signal line.
    CXG_Ind record = IndicatorRecord("K:C;D:MA(C,N);");
    record.m_Cond.m_strLine = "K";
    record.m_Cond.m_nOper = 4;
    record.m_Cond.m_strValue1 = "D";
    record.CompileSignal(FALSE);
    ASSERT_EQ(3, record.m_Ind.m_aExp.GetSize());
    EXPECT_EQ(2, record.m_nSignalLine);
    EXPECT_EQ(-1, record.m_nExitLine);
    const CQNExp& temp = record.m_Ind.m_aExp[2];
    EXPECT_EQ(CString("__Temp__"), temp.m_strName);
    EXPECT_EQ(-1, temp.m_nDrawType);
    EXPECT_EQ(CString("CROSS(K, D)"), temp.m_strExp);

    // Refused texts and statements the engine refuses leave no signal and the lines as they
    // were parsed.
    for (const char* pszValue : {"1);X(", "J"})
    {
        CXG_Ind refused = IndicatorRecord("K:C;D:MA(C,N);");
        refused.m_Cond.m_strLine = "K";
        refused.m_Cond.m_strValue1 = pszValue;
        refused.CompileSignal(FALSE);
        EXPECT_EQ(-1, refused.m_nSignalLine) << pszValue;
        EXPECT_EQ(2, refused.m_Ind.m_aExp.GetSize()) << pszValue;
    }

    // Data type 0 keeps both line indexes at -1 and the formula unparsed.
    CXG_Ind none = IndicatorRecord("K:C;D:MA(C,N);");
    none.m_nDataType = 0;
    none.m_Cond.m_strLine = "K";
    none.m_Cond.m_strValue1 = "1";
    none.m_nSignalLine = 5;
    none.CompileSignal(FALSE);
    EXPECT_EQ(-1, none.m_nSignalLine);
    EXPECT_EQ(-1, none.m_nExitLine);
    EXPECT_EQ(0, none.m_Ind.m_aExp.GetSize());

    // Types 1 and 3 signal on their last line.
    CXG_Ind last = IndicatorRecord("A:C;B:C>O;", 3);
    last.CompileSignal(FALSE);
    EXPECT_EQ(1, last.m_nSignalLine);

    // A trading system: its own lines with the flag, else the statement its condition's name
    // picks ("任意" before "多头买入").
    const char* pszSystem = "ENTERLONG:C>O;EXITLONG:C<O;";
    CXG_Ind flagged = IndicatorRecord(pszSystem, 2);
    flagged.CompileSignal(TRUE);
    EXPECT_EQ(0, flagged.m_nSignalLine);
    EXPECT_EQ(1, flagged.m_nExitLine);
    const struct
    {
        const char* name;
        const char* exp; // "" for no signal line
    } names[] = {
        {"多头买入任意", "ENTERLONG<>0 || EXITLONG<>0"},
        {"多头买入", "ENTERLONG<>0"},
        {"多头卖出", "EXITLONG<>0"},
        {"空头", ""},
    };
    for (const auto& n : names)
    {
        CXG_Ind system = IndicatorRecord(pszSystem, 2);
        system.m_Cond.m_strLine = n.name;
        system.CompileSignal(FALSE);
        if (*n.exp == '\0')
        {
            EXPECT_EQ(-1, system.m_nSignalLine) << n.name;
            continue;
        }
        ASSERT_EQ(2, system.m_nSignalLine) << n.name;
        EXPECT_EQ(CString(n.exp), system.m_Ind.m_aExp[2].m_strExp) << n.name;
    }
}

TEST_F(ScreeningRecord, CurvesAndPercents)
{
    CMatch curve = CurvePattern();
    curve.Prepare();
    ASSERT_EQ(24u, curve.m_arrCurve.size());
    const double want[] = {1, 1.5, 2, 2.5, 3};
    for (int i = 0; i < 24; ++i)
        EXPECT_DOUBLE_EQ(i < 5 ? want[i] : 0.0, curve.m_arrCurve[static_cast<size_t>(i)]) << i;

    // A point beyond the curve of 24 is not placed; the positions before it still lead up to
    // it.
    CMatch beyond;
    beyond.m_nMode = 1;
    beyond.AddPoint(30, 9);
    beyond.Prepare();
    EXPECT_EQ(std::vector<double>(24, 0.0), beyond.m_arrCurve);
    beyond.AddPoint(21, 0);
    beyond.Prepare();
    ASSERT_EQ(24u, beyond.m_arrCurve.size());
    EXPECT_DOUBLE_EQ(0, beyond.m_arrCurve[21]);
    EXPECT_DOUBLE_EQ(2, beyond.m_arrCurve[23]);

    // Points before the curve and lengths no curve has are kept off the curve.
    CMatch odd;
    odd.m_nMode = 1;
    odd.AddPoint(-4, 0);
    odd.AddPoint(2147483647, 8);
    odd.m_nCurveLength = 4;
    odd.Prepare();
    ASSERT_EQ(4u, odd.m_arrCurve.size());
    EXPECT_NEAR(4 * 8.0 / (2147483647.0 + 4), odd.m_arrCurve[0], 1e-12);
    odd.m_nCurveLength = 2000000000;
    odd.Prepare();
    EXPECT_TRUE(odd.m_arrCurve.empty());
    odd.m_nCurveLength = -3;
    odd.Prepare();
    EXPECT_TRUE(odd.m_arrCurve.empty());

    // Weights in percent of the enabled items'.
    CMethodGroup group;
    group.m_arrItem.resize(3);
    group.m_arrItem[0].m_nWeight = 100;
    group.m_arrItem[1].m_nWeight = 300;
    group.m_arrItem[2].m_nWeight = 500;
    group.m_arrItem[0].m_bEnabled = 1;
    group.m_arrItem[1].m_bEnabled = 1;
    group.UpdatePercents();
    EXPECT_DOUBLE_EQ(25, group.m_arrItem[0].m_dPercent);
    EXPECT_DOUBLE_EQ(75, group.m_arrItem[1].m_dPercent);
    EXPECT_DOUBLE_EQ(0, group.m_arrItem[2].m_dPercent);
    for (CMethodItem& item : group.m_arrItem)
        item.m_bEnabled = 0;
    group.UpdatePercents();
    for (const CMethodItem& item : group.m_arrItem)
        EXPECT_DOUBLE_EQ(0, item.m_dPercent);
}

TEST_F(ScreeningRecord, BarPatternSeries)
{
    CMatch match = BarPattern();
    match.m_Methods.m_arrItem[4].m_bEnabled = 0;
    match.m_Methods.m_arrItem[4].m_arrSeries = {42}; // a disabled item keeps its series
    match.Prepare();
    const std::vector<std::vector<double>> want = {
        {10, 11, 10.5},                    // close
        {110, 120, 130},                   // volume
        {0, 11.0 / 10 - 1, 10.5 / 11 - 1}, // change: the first close was 0
        {0, 1, 0},                         // colour: bar 1 opens above its close
        {42},                              // disabled
        {10 + 2, 11 + 2, 10.5 + 2},        // the line B = C + N with N = 2
    };
    for (size_t i = 0; i < want.size(); ++i)
    {
        const std::vector<double>& series = match.m_Methods.m_arrItem[i].m_arrSeries;
        ASSERT_EQ(want[i].size(), series.size()) << i;
        for (size_t k = 0; k < series.size(); ++k)
            EXPECT_NEAR(want[i][k], series[k], 1e-12) << i << " " << k;
    }

    // A range outside the bars prepares empty series instead of reading past them.
    const int ranges[][2] = {{3, 6}, {-1, 2}, {4, 2}};
    for (const auto& r : ranges)
    {
        CMatch outside = BarPattern();
        outside.m_nRangeStart = r[0];
        outside.m_nRangeEnd = r[1];
        outside.Prepare();
        for (const CMethodItem& item : outside.m_Methods.m_arrItem)
            EXPECT_TRUE(item.m_arrSeries.empty()) << r[0] << ".." << r[1];
    }

    // The line of an indicator counts drawn lines only, and reads period bars only.
    CIndExp line = Line("LN", "H1:=C*100;A:C*N;B:C+N;", 0);
    line.Prepare();
    std::vector<CFDay> bars = {Bar(20240101, 1, 2, 1), Bar(20240102, 1, 3, 1)};
    std::vector<double> values;
    int nFirst = -1;
    ASSERT_EQ(1, line.CalcLine(bars.data(), nullptr, 2, 2, values, nFirst));
    EXPECT_EQ((std::vector<double>{4, 6}), values);
    EXPECT_EQ(0, nFirst);
    line.m_nLine = 2;
    EXPECT_EQ(0, line.CalcLine(bars.data(), nullptr, 2, 2, values, nFirst));
    line.m_nLine = 0;
    line.m_nDataType = 2; // minute records are larger than period bars
    EXPECT_EQ(0, line.CalcLine(bars.data(), nullptr, 2, 2, values, nFirst));
    EXPECT_EQ(0, line.CalcLine(nullptr, nullptr, 2, 2, values, nFirst));
}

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

TEST_F(ScreeningRecord, SignalTestJudgesAgainstTheThreshold)
{
    const std::vector<unsigned char> bars = RisingBars(30);
    CXG_IndTest test;
    static_cast<CXG_Ind&>(test) = IndicatorRecord("S:C;");
    test.m_Cond.m_strLine = "S";
    test.m_Cond.m_nOper = 2;
    test.m_Cond.m_strValue1 = "6"; // the close is 6 at bar 5
    struct
    {
        int nThreshold;
        BYTE nStatus;
    } cases[] = {{10, 1}, {400, 255}};
    for (const auto& c : cases)
    {
        test.m_nThreshold = c.nThreshold;
        test.RunTest(bars.data(), 0, 30, 4, 1, 1, 20);
        ASSERT_EQ(1u, test.m_arrResult.size());
        EXPECT_EQ(5, test.m_arrResult[0].m_nEntryIndex);
        EXPECT_EQ(c.nStatus, test.m_arrResult[0].m_nStatus);
        EXPECT_NEAR((26.0 / 6 - 1) * 100, test.m_arrResult[0].m_dReturn, 1e-9); // bar 25
        // The run leaves the indicator without lines: the next one parses the formula anew.
        EXPECT_EQ(0, test.m_Ind.m_aExp.GetSize());
        EXPECT_EQ(-1, test.m_nSignalLine);
    }
    // A condition that does not compile tests nothing, whichever line is last.
    test.m_Cond.m_strValue1 = "1);X(";
    test.RunTest(bars.data(), 0, 30, 4, 1, 1, 20);
    EXPECT_TRUE(test.m_arrResult.empty());
    // A pattern record tests nothing.
    CXG_IndTest pattern;
    static_cast<CXG_Ind&>(pattern) = PatternRecord(BarPattern());
    pattern.RunTest(bars.data(), 0, 30, 4, 1, 1, 20);
    EXPECT_TRUE(pattern.m_arrResult.empty());
}

TEST_F(ScreeningRecord, TestFormulaFileTakesTheChartsDataTypeAndPeriod)
{
    CXG_IndTest main;
    static_cast<CXG_Ind&>(main) = IndicatorRecord("S:C;");
    main.m_nDataType = 4;
    main.m_nPeriod = 1;
    CXG_IndTest pattern;
    static_cast<CXG_Ind&>(pattern) = PatternRecord(BarPattern());
    pattern.m_nDataType = 4;
    const CString strPath = GetL2SysIndFilePath();
    std::filesystem::remove_all(m_app.path() / "Self");
    ASSERT_TRUE(WriteL2SysIndFile(strPath, &main, {&pattern}));
    const std::string bytes = testsupport::ReadFileBytes(pelvar::NativePath(strPath));
    EXPECT_EQ(std::string("\x01\x00\x01", 3), bytes.substr(0, 3));

    CXG_SysIndFile file;
    ASSERT_TRUE(ReadL2SysIndFile(strPath, 3, 15, 600000, file));
    ASSERT_TRUE(file.pMain);
    ASSERT_EQ(1u, file.list.size());
    for (const CXG_IndTest* p : {file.pMain.get(), file.list[0].get()})
    {
        EXPECT_EQ(3, p->m_nDataType);
        EXPECT_EQ(15, p->m_nPeriod);
        EXPECT_EQ(600000, p->m_nGoodsID);
    }
    EXPECT_EQ(1, file.list[0]->m_nKind);
    EXPECT_TRUE(WriteL2SysIndFile(strPath, file.pMain.get(), {file.list[0].get()}));
    // Written with the chart's data type and period, else the same.
    CXG_IndTest mainAgain;
    static_cast<CXG_Ind&>(mainAgain) = main;
    mainAgain.m_nDataType = 3;
    mainAgain.m_nPeriod = 15;
    pattern.m_nDataType = 3;
    pattern.m_nPeriod = 15;
    CBuffer expect;
    expect.WriteShort(1);
    expect.WriteChar(1);
    mainAgain.Write(expect);
    expect.WriteShort(1);
    pattern.Write(expect);
    EXPECT_EQ(Bytes(expect), testsupport::ReadFileBytes(pelvar::NativePath(strPath)));

    // The main K-line chart reads the file and writes it back with its layout.
    pelvar::EnsureGuiApplication();
    CBlockKLine chart;
    chart.SetParamers({{"charttype", "0"}});
    ASSERT_NE(nullptr, chart.GetMainFormula());
    ASSERT_EQ(2u, chart.GetSignalFormulas().size());
    EXPECT_EQ(chart.GetChartDataType(), chart.GetMainFormula()->m_nDataType);
    EXPECT_EQ(chart.GetChartPeriod(), chart.GetSignalFormulas()[1]->m_nPeriod);
    std::filesystem::remove(pelvar::NativePath(strPath));
    ASSERT_TRUE(chart.WriteChartLayout());
    CXG_SysIndFile again;
    ASSERT_TRUE(ReadL2SysIndFile(strPath, 4, 1, 0, again));
    EXPECT_TRUE(again.pMain);
    EXPECT_EQ(1u, again.list.size());
}

} // namespace screeningrecordtest
