// The indicator classes: compiling the texts, computing over chart records, the line records
// the chart reads, screening's statement check, outside series, and the stored forms.
#include "platform/tavix/BarLog.h"
#include "platform/tavix/Ind_MRTJ.h"
#include "platform/tavix/NewExpReaderBase.h"
#include "platform/tavix/QNIndBase.h"
#include "platform/wqc/Buffer.h"
#include "tests/platform/tavix/EngineTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <utility>

using namespace tavixtest;

namespace
{

// An indicator compiled from its texts, as a chart pane prepares one.
struct Ind
{
    // The indicator reads the bars through the raw pointer that SetBars receives, so the record
    // buffer beside it has to stay alive and in place for as long as Calc may run. A test that
    // assigns a new buffer must call SetBars again before the next calculation.
    CQNIndBase ind;
    std::vector<unsigned char> records;

    // The name also goes into m_strExp, as in a stored entry. It is not compiled as an expression
    // here, because Str2Exp prefers m_strFormula whenever that text is filled.
    Ind(const char* formula, const char* params = "", const char* name = "TEST")
    {
        ind.m_strName = name;
        ind.m_strParam = params;
        ind.m_strFormula = formula;
        ind.m_strExp = name;
    }
    // Parameters are read before the formula, since the formula may use their names, as
    // EMA(CLOSE,SHORT) does. The result is the error text, and an empty string means both steps
    // succeeded, which is why the tests compare with "".
    std::string Prepare()
    {
        CString err;
        int pos = -1, len = -1;
        if (!ind.Str2Param(ind.m_strParam, err, pos, len))
            return err.StdString();
        if (!ind.Str2Exp(ind.m_strExp, err, pos, len))
            return err.StdString();
        return "";
    }
    // Lays the bars out as day records with spare ones behind them up to the capacity, then
    // computes bars begin to bars.size()-1. The capacity must not be less than the number of bars,
    // or the spare count turns negative. The data type and period are set before the calculation
    // because they say how the buffer is to be read.
    void Run(const std::vector<Bar>& bars, int begin, int capacity)
    {
        records = DayRecords(bars, capacity - static_cast<int>(bars.size()));
        ind.m_nDataType = 4;
        ind.m_nPeriod = 1;
        ind.Alloc(capacity);
        ind.SetBars(records.data(), capacity, begin, static_cast<int>(bars.size()));
        ind.Calc(begin, static_cast<int>(bars.size()));
    }
    // Turns a bar without a value into NaN. GetValue alone would return the line's invalid value
    // there, usually 0, and a missing result could not be told from a computed zero.
    std::vector<double> Values(int line, int from, int to) const
    {
        std::vector<double> v;
        const CQNExp& e = ind.m_aExp[line];
        for (int i = from; i < to; ++i)
            v.push_back(e.IsValid(i) ? e.GetValue(i) : NaN);
        return v;
    }
};

TEST(QNIndBase, LinesCarryTheirAttributes)
{
    // The text mixes the forms a line can take: ":" for a drawn line, ":=" and "=" for hidden
    // ones, a bare expression without a name, and both spellings PRECIS and PERCIS. The parameters
    // must be declared for SHORT, LONG and MID to compile.
    Ind t("DIF:EMA(CLOSE,SHORT)-EMA(CLOSE,LONG);\r\n"
          "DEA:EMA(DIF,MID),COLOR00FFFF,LINETHICK2;\r\n"
          "MACD:(DIF-DEA)*2,COLORSTICK,LAYER2;\r\n"
          "T:=DIF*0,PRECIS1;\r\n"
          "V = VOL,PERCIS4;\r\n"
          "50;",
          "SHORT,2,200,12;LONG,2,200,26;MID,2,200,9");
    ASSERT_EQ("", t.Prepare());
    ASSERT_EQ(6, t.ind.m_aExp.GetSize());
    const CQNExp& dif = t.ind.m_aExp[0];
    const CQNExp& dea = t.ind.m_aExp[1];
    const CQNExp& macd = t.ind.m_aExp[2];
    EXPECT_EQ(CString("DIF"), dif.m_strName);
    EXPECT_EQ(CString("EMA(CLOSE,SHORT)-EMA(CLOSE,LONG)"), dif.m_strExp);
    // A line with no attribute words gets the defaults: draw type 1, no colour of its own, layer 4
    // and 3 decimals. WriteBack below relies on the same defaults when it leaves those words out.
    EXPECT_EQ(1, dif.m_nDrawType);
    EXPECT_FALSE(dif.m_bColor);
    EXPECT_EQ(4, dif.m_nLayer);
    EXPECT_EQ(3, dif.m_nPrecis);
    EXPECT_TRUE(dea.m_bColor);
    EXPECT_EQ(RGB(255, 255, 0), dea.m_crColor); // BBGGRR 00FFFF: red and green
    EXPECT_EQ(2, dea.GetThick());
    EXPECT_EQ(3, macd.m_nDrawType);
    EXPECT_EQ(2, macd.m_nLayer);
    EXPECT_EQ(CString("(DIF-DEA)*2"), macd.m_strExp);
    // ":=" makes the line hidden, which is stored as draw type 0. It still takes attributes, here
    // one decimal.
    EXPECT_EQ(0, t.ind.m_aExp[3].m_nDrawType);
    EXPECT_EQ(1, t.ind.m_aExp[3].m_nPrecis);
    // "NAME = EXPR" is a hidden line even for a data word as name
    EXPECT_EQ(CString("V"), t.ind.m_aExp[4].m_strName);
    EXPECT_EQ(0, t.ind.m_aExp[4].m_nDrawType);
    EXPECT_EQ(4, t.ind.m_aExp[4].m_nPrecis);
    EXPECT_EQ(CString(""), t.ind.m_aExp[5].m_strName);
    EXPECT_EQ(1, t.ind.m_aExp[5].m_nDrawType);
    // Names are found without regard to case, so "dea" reaches DEA at index 1. A name that is not
    // there gives -1, so callers must test the result before they index with it.
    EXPECT_EQ(1, t.ind.FindExp("dea"));
    EXPECT_EQ(-1, t.ind.FindExp("NONE"));

    // colours: pending before formula before the default table
    COLORREF table[20];
    for (int i = 0; i < 20; ++i)
        table[i] = static_cast<COLORREF>(1000 + i);
    // m_pColor is shared by all the lines and here points at an array on this test's stack. It is
    // set back to null at the end of the test so that later tests do not read a dead array.
    CQNExp::m_pColor = table;
    // DIF has no colour of its own, so the default table decides. The index wraps round the 20
    // entries: 23 % 20 is 3, and entry 3 holds 1003.
    EXPECT_EQ(1003u, dif.GetColor(23, 1));
    EXPECT_EQ(RGB(255, 255, 0), dea.GetColor(1, 1));
    CQNExp changed = dea;
    // A pending colour or width sits beside the compiled one and does not replace it. It counts
    // just when the caller passes 1 as the last argument: GetColor(1, 1) gives 77, while
    // GetColor(1, 0) still gives the colour from the formula.
    changed.m_bNewColor = TRUE;
    changed.m_crNewColor = 77;
    changed.m_bNewThick = TRUE;
    changed.m_nNewThick = 5;
    EXPECT_EQ(77u, changed.GetColor(1, 1));
    EXPECT_EQ(RGB(255, 255, 0), changed.GetColor(1, 0));
    EXPECT_EQ(5, changed.GetThick(1));
    EXPECT_EQ(2, changed.GetThick(0));
    CQNExp::m_pColor = nullptr;
}

// The indicator library writes a formula back from its lines (name " : " or " = ", the
// expression, the draw type's word, ",COLOR%02X%02X%02X" blue-green-red, ",LINETHICK%d",
// ",LAYER%d", ",PERCIS%d", "; \r\n") and appends the drawing functions' statements; the
// engine must read that text back to the same lines.
CString WriteBack(const CQNIndBase& ind)
{
    // The index is the draw type. Entries 0 and 1 are empty because those two types have no word:
    // the separator after the name already tells hidden from drawn.
    static const char* const words[] = {"",           "",           ",VOLSTICK",  ",COLORSTICK",
                                        ",STICK",     ",CIRCLEDOT", ",POINTDOT",  ",CROSSDOT",
                                        ",LINESTICK", ",COLOR3D",   ",TRIGONLINE"};
    CString text;
    for (const CQNExp& e : ind.m_aExp)
    {
        // An unnamed line gets no separator at all. With a name, " : " is written for draw types
        // above 0 and " = " for the rest, so a negative type is written as hidden too.
        if (!e.m_strName.IsEmpty())
            text += e.m_strName + (e.m_nDrawType > 0 ? " : " : " = ");
        text += e.m_strExp;
        // The range check also keeps a negative type, or one above 10, from indexing outside the
        // table.
        if (e.m_nDrawType >= 2 && e.m_nDrawType <= 10)
            text += words[e.m_nDrawType];
        CString part;
        if (e.m_bColor)
        {
            // The components go out as blue, green, red, the order the parser expects. RGB(1, 2,
            // 3) becomes ",COLOR030201"; written in red-green-blue order it would read back as
            // RGB(3, 2, 1).
            part.Format(",COLOR%02X%02X%02X", GetBValue(e.m_crColor), GetGValue(e.m_crColor),
                        GetRValue(e.m_crColor));
            text += part;
        }
        if (e.m_nThick > 1)
        {
            part.Format(",LINETHICK%d", e.m_nThick);
            text += part;
        }
        // Layer 4 and 3 decimals are left out because the parser fills them in by itself. If those
        // defaults changed on one side only, the text would read back to different lines.
        if (e.m_nLayer != 4)
        {
            part.Format(",LAYER%d", e.m_nLayer);
            text += part;
        }
        if (e.m_nPrecis != 3)
        {
            part.Format(",PERCIS%d", e.m_nPrecis);
            text += part;
        }
        text += "; \r\n";
    }
    // m_strSource holds the whole statement with its attributes and closing semicolon, so only the
    // line break is added. These statements come after all the lines, whatever their place in the
    // original text.
    for (const CQNDrawFunc& f : ind.m_aDrawFunc)
        text += f.m_strSource + "\r\n";
    return text;
}

TEST(QNIndBase, WrittenBackFormulaReadsBackTheSame)
{
    // The formula gives seven lines, VOL, M5, H, L, X, Y and the unnamed C>O, and one drawing
    // statement. Index 4, which is changed below, is therefore X.
    Ind t("VOL:VOL,VOLSTICK;M5:MA(VOL,5),COLORFF8000,LINETHICK3,LAYER6,PRECIS0;"
          "H:=HHV(H,5);L = LLV(L,5);X:(H-L)/2,COLORSTICK;Y:=X*2,NODRAW;"
          "DRAWTEXT(CROSS(VOL,M5),H,'放量'),COLORRED;C>O,CIRCLEDOT;");
    ASSERT_EQ("", t.Prepare());
    // the user changed a colour and a width, made the defaults
    t.ind.m_aExp[4].m_bColor = TRUE;
    t.ind.m_aExp[4].m_crColor = RGB(1, 2, 3);
    t.ind.m_aExp[0].m_nThick = 2;
    CString text = WriteBack(t.ind);
    // L was written with "=", and is hidden, so it must come back with " = ". Note that its name
    // is also a data word.
    EXPECT_NE(-1, text.Find("L = LLV(L,5); \r\n"));
    EXPECT_NE(-1, text.Find("M5 : MA(VOL,5),COLORFF8000,LINETHICK3,LAYER6,PERCIS0; \r\n"));

    CQNIndBase again;
    again.m_strFormula = text;
    CString err;
    int pos = 0, len = 0;
    // The expression argument can be empty because m_strFormula is set. Both texts are streamed
    // out on failure, as the position in the error refers to the written text and not to the one
    // above.
    ASSERT_TRUE(again.Str2Exp("", err, pos, len)) << err.GetString() << "\n" << text.GetString();
    ASSERT_EQ(t.ind.m_aExp.GetSize(), again.m_aExp.GetSize());
    for (INT_PTR i = 0; i < again.m_aExp.GetSize(); ++i)
    {
        const CQNExp& a = t.ind.m_aExp[i];
        const CQNExp& b = again.m_aExp[i];
        EXPECT_EQ(a.m_strName, b.m_strName) << i;
        EXPECT_EQ(a.m_strExp, b.m_strExp) << i;
        // Types at or below 0 are compared as 0. The written text carries just " = " for them, so
        // the exact hidden type, such as the one NODRAW leaves, cannot survive the trip.
        EXPECT_EQ(a.m_nDrawType <= 0 ? 0 : a.m_nDrawType, b.m_nDrawType) << i;
        EXPECT_EQ(a.m_bColor, b.m_bColor) << i;
        EXPECT_EQ(a.m_crColor, b.m_crColor) << i;
        EXPECT_EQ(a.m_nThick, b.m_nThick) << i;
        EXPECT_EQ(a.m_nLayer, b.m_nLayer) << i;
        EXPECT_EQ(a.m_nPrecis, b.m_nPrecis) << i;
    }
    ASSERT_EQ(1, again.m_aDrawFunc.GetSize());
    EXPECT_EQ(t.ind.m_aDrawFunc[0].m_strSource, again.m_aDrawFunc[0].m_strSource);
    EXPECT_EQ(CString("放量"), again.m_aDrawFunc[0].m_strText);
    // Writing the second indicator must give the same text again, so repeated saving and loading
    // does not let the formula drift.
    EXPECT_EQ(WriteBack(again), text);
}

TEST(QNIndBase, ComputesOverDayRecordsWithFirstIndexAndRange)
{
    // bars 0-2 are blank, data from bar 3
    std::vector<Bar> bars = BarsFromCloses({0, 0, 0, 10, 11, 12, 11, 13, 14});
    // B divides by C-11, which is zero exactly where the close is 11, at bars 4 and 6. The other
    // bars have values, so the gaps lie inside the line and not just at its start.
    Ind t("A:MA(C,N);B:C/(C-11);", "N,1,100,3");
    ASSERT_EQ("", t.Prepare());
    // The calculation begins at bar 3, so the three blank bars must not enter the average. MA(C,3)
    // then has its first full window at bar 5: (10 + 11 + 12) / 3 = 11. Bar 6 gives (11 + 12 + 11)
    // / 3 = 34 / 3.
    t.Run(bars, 3, 20);
    const CQNExp& a = t.ind.m_aExp[0];
    EXPECT_TRUE(a.m_bCalc);
    EXPECT_EQ(5, a.m_nFirst);
    EXPECT_EQ(8, a.m_nLast);
    EXPECT_EQ(9, a.m_nCount);
    ExpectSeries({NaN, NaN, NaN, NaN, NaN, 11, 34 / 3.0, 12, 38 / 3.0}, t.Values(0, 0, 9), "MA");
    // division by zero: no value, and the bar reads as the line's invalid value (0), no NaN
    const CQNExp& b = t.ind.m_aExp[1];
    EXPECT_FALSE(b.IsValid(4));
    EXPECT_EQ(0.0, b.GetValue(4));
    EXPECT_FALSE(b.IsValid(6));
    EXPECT_TRUE(b.IsValid(5));
    // The loop runs over the whole capacity of 20, beyond the 9 bars, so slots that were never
    // computed must read as finite numbers too.
    for (int i = 0; i < 20; ++i)
        EXPECT_TRUE(std::isfinite(b.GetValue(i)));

    double hi = 0, lo = 0;
    // The flag goes in as 1 and is cleared once a value has been found. When the range holds no
    // value, the call returns 0 and leaves the flag at 1, as the second query shows.
    int flag = 1;
    EXPECT_EQ(1, b.GetMaxMin(0, 9, hi, lo, flag));
    EXPECT_EQ(0, flag);
    EXPECT_DOUBLE_EQ(12.0, hi);  // 12 / 1 at bar 5
    EXPECT_DOUBLE_EQ(-10.0, lo); // 10 / -1 at bar 3
    flag = 1;
    // The end of the range is exclusive. A's first value is at bar 5, so bars 0 to 4 hold none;
    // were bar 5 included, the call would find 11.
    EXPECT_EQ(0, a.GetMaxMin(0, 5, hi, lo, flag)); // before the first value
    EXPECT_EQ(1, flag);

    // a parameter change through Change
    t.ind.m_aParam[0].SetValue(2);
    t.ind.Change();
    EXPECT_FALSE(t.ind.m_aExp[0].m_bCalc);
    t.ind.Calc(3, 9);
    EXPECT_EQ(4, t.ind.m_aExp[0].m_nFirst);
    EXPECT_DOUBLE_EQ(10.5, t.ind.m_aExp[0].GetValue(4));
}

TEST(QNIndBase, NewBarKeepsResultsEqualToAFullComputation)
{
    std::vector<double> closes;
    for (int i = 0; i < 500; ++i)
        closes.push_back(40 + 6 * std::sin(i * 0.05) + std::cos(i * 0.9));
    std::vector<Bar> bars = BarsFromCloses(closes);
    // EMA and SMA carry their state from bar to bar, and DEA and CROSS build on other lines. A
    // wrong carry-over after the live bar changes would therefore show in the later values, not
    // just in one bar.
    const char* formula =
        "DIF:EMA(C,12)-EMA(C,26);DEA:EMA(DIF,9);M:(DIF-DEA)*2,COLORSTICK;"
        "RSV:=(C-LLV(L,9))/(HHV(H,9)-LLV(L,9))*100;K:SMA(RSV,3,1);X:CROSS(DIF,DEA);";
    Ind inc(formula);
    ASSERT_EQ("", inc.Prepare());
    // The first run sees 499 bars, so bar 498 is the live one with results already computed from
    // its old close.
    std::vector<Bar> head(bars.begin(), bars.end() - 1);
    inc.Run(head, 0, 600);
    // the live bar changes, then a new one arrives; the chart keeps its buffer
    bars[498].close += 0.5;
    auto records = DayRecords(bars, 100);
    // The new records are copied into the buffer the indicator already points at, so no SetBars is
    // needed. The sizes match: 499 bars with 101 spare and 500 bars with 100 spare are both 600
    // records.
    std::memcpy(inc.records.data(), records.data(), records.size());
    // The end index is moved by hand, as SetBars is not called here. Without this the indicator
    // would still take bar 498 as its last one.
    inc.ind.m_nEndIndex = 500;
    inc.ind.Calc(0, 500);

    Ind fresh(formula);
    ASSERT_EQ("", fresh.Prepare());
    fresh.Run(bars, 0, 600);
    // The updated indicator must equal one computed in a single pass, in the values as well as in
    // the first and last index of each line.
    for (int k = 0; k < inc.ind.m_aExp.GetSize(); ++k)
    {
        ExpectSeries(fresh.Values(k, 0, 500), inc.Values(k, 0, 500), "line " + std::to_string(k));
        EXPECT_EQ(fresh.ind.m_aExp[k].m_nFirst, inc.ind.m_aExp[k].m_nFirst);
        EXPECT_EQ(499, inc.ind.m_aExp[k].m_nLast);
    }
}

TEST(QNIndBase, FormulaErrorsLeaveNoLines)
{
    // The first line is correct and the second names something unknown. The compilation is all or
    // nothing, so A must not be left behind either.
    Ind t("A:MA(C,5);B:MA(C,XYZ);");
    CString err;
    int pos = -1, len = -1;
    ASSERT_TRUE(t.ind.Str2Param("", err, pos, len));
    EXPECT_FALSE(t.ind.Str2Exp("", err, pos, len));
    EXPECT_NE(-1, err.Find("第1行第18列"));
    EXPECT_NE(-1, err.Find("XYZ"));
    EXPECT_EQ(17, pos);
    EXPECT_EQ(3, len);
    EXPECT_EQ(0, t.ind.m_aExp.GetSize());
    t.Run(BarsFromCloses(kCloses), 0, 10); // computing nothing is safe
    EXPECT_EQ(0, t.ind.m_aExp.GetSize());
}

TEST(QNIndBase, ExpressionTextIsCompiledOnlyWithoutFormula)
{
    CQNIndBase ind;
    CString err;
    int pos = 0, len = 0;
    ind.m_strExp = "VOL";
    ind.m_strFormula = "VOLUME:VOL,VOLSTICK;";
    // Had the expression "VOL" been compiled, the line would have the default draw type 1. Type 2
    // comes from VOLSTICK and so proves that the formula was used.
    ASSERT_TRUE(ind.Str2Exp(ind.m_strExp, err, pos, len));
    ASSERT_EQ(1, ind.m_aExp.GetSize());
    EXPECT_EQ(2, ind.m_aExp[0].m_nDrawType);

    CQNIndBase bare;
    // With no formula the expression text takes its place and is also stored in m_strFormula, so
    // whoever saves the indicator afterwards finds the text that was compiled.
    ASSERT_TRUE(bare.Str2Exp("C-O;", err, pos, len));
    EXPECT_EQ(CString("C-O;"), bare.m_strFormula);
    EXPECT_EQ(1, bare.m_aExp.GetSize());
}

TEST(QNIndBase, ParameterTextRoundTrip)
{
    CQNIndBase ind;
    CString err;
    int pos = 0, len = 0;
    // Blanks round the fields and the line break after a semicolon are skipped. Names may be
    // Chinese, and the numbers may have decimals.
    ASSERT_TRUE(
        ind.Str2Param(" SHORT, 2, 200, 12 ;LONG,2,200,26;\r\n中值,0.5,99.5,9.25", err, pos, len));
    ASSERT_EQ(3, ind.GetParamCount());
    EXPECT_EQ(CString("中值"), ind.m_aParam[2].m_strName);
    EXPECT_DOUBLE_EQ(0.5, ind.m_aParam[2].m_dMin);
    EXPECT_DOUBLE_EQ(99.5, ind.m_aParam[2].m_dMax);
    EXPECT_DOUBLE_EQ(9.25, ind.GetDefaultParam(2));
    EXPECT_DOUBLE_EQ(26, ind.GetParamValue(1));
    ind.m_aParam[1].SetValue(30);
    EXPECT_DOUBLE_EQ(30, ind.GetParamValue(1));
    // An index past the last parameter gives 0 instead of reading outside the array; there are
    // three here, so 3 is the first one out of range.
    EXPECT_DOUBLE_EQ(0, ind.GetParamValue(3));
    EXPECT_EQ(CString("SHORT(2-200)\r\nLONG(2-200)\r\n中值(0.5-99.5)"), ind.GetParamDescribe());

    // Param2Str writes the defaults and not the values in use: LONG is set to 30 above but is
    // still written as 26, while the changed default of SHORT appears as 10. The call stores the
    // text in m_strParam as well.
    ind.m_aParam[0].m_dDefault = 10;
    CString text = ind.Param2Str();
    EXPECT_EQ(CString("SHORT,2,200,10;LONG,2,200,26;中值,0.5,99.5,9.25"), text);
    EXPECT_EQ(text, ind.m_strParam);
    CQNIndBase again;
    ASSERT_TRUE(again.Str2Param(text, err, pos, len));
    ASSERT_EQ(3, again.GetParamCount());
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(ind.m_aParam[i].m_strName, again.m_aParam[i].m_strName);
        EXPECT_EQ(ind.m_aParam[i].m_dMin, again.m_aParam[i].m_dMin);
        EXPECT_EQ(ind.m_aParam[i].m_dMax, again.m_aParam[i].m_dMax);
        EXPECT_EQ(ind.m_aParam[i].m_dDefault, again.m_aParam[i].m_dDefault);
    }

    // Each case pairs a refused text with a part of its message and the expected position. A fault
    // in one field points at that field, as with the x at 4 in "N,1,x,3"; a fault of the whole
    // entry points at its start, as with the second N at 8.
    struct Bad
    {
        const char* text;
        const char* what;
        int pos;
    } bad[] = {
        {"N,1,100", "名称,最小值,最大值,缺省值", 0},
        {"N,1,x,3", "数值不对", 4},
        {"N,1,2,3;N,1,2,3", "重复", 8},
        {"MA,1,2,3", "重名", 0},
        {"N,5,2,3", "最小值大于最大值", 0},
        {"A B,1,2,3", "名称不对", 0},
    };
    for (const Bad& b : bad)
    {
        CQNIndBase p;
        // A valid parameter is loaded first, so that the count at the end can show that a refused
        // text changed nothing.
        ASSERT_TRUE(p.Str2Param("KEEP,1,2,1", err, pos, len));
        EXPECT_FALSE(p.Str2Param(b.text, err, pos, len)) << b.text;
        EXPECT_NE(-1, err.Find(b.what)) << b.text << " -> " << err.GetString();
        EXPECT_EQ(b.pos, pos) << b.text;
        EXPECT_EQ(1, p.GetParamCount()) << "a refused text keeps the old parameters";
    }
}

TEST(QNIndBase, AxisTextSortedNumbers)
{
    CQNIndBase ind;
    CString err;
    int pos = 0, len = 0;
    // Commas and semicolons both separate the numbers, and blanks are skipped. The values are
    // stored in rising order whatever their order in the text, so 80 moves from first to last.
    ASSERT_TRUE(ind.Str2Axe("80, 20;50", err, pos, len));
    ASSERT_EQ(3, ind.m_aAxe.GetSize());
    EXPECT_EQ(20, ind.m_aAxe[0]);
    EXPECT_EQ(80, ind.m_aAxe[2]);
    EXPECT_FALSE(ind.Str2Axe("10,abc", err, pos, len));
    // The position is that of the faulty number itself: "10," takes 0 to 2, so "abc" starts at 3.
    EXPECT_EQ(3, pos);
    EXPECT_NE(-1, err.Find("abc"));
    // An empty text is valid and means no axis lines. It must clear the old ones rather than leave
    // them standing.
    ASSERT_TRUE(ind.Str2Axe("", err, pos, len));
    EXPECT_EQ(0, ind.m_aAxe.GetSize());
}

TEST(QNIndBase, DrawingFunctionsAndTheirArguments)
{
    // One plain line and four drawing statements. The statements do not become lines: their
    // arguments are compiled into m_aArg one after the other, and each statement keeps the range
    // that belongs to it.
    Ind t("MA5:MA(C,5);\r\n"
          "DRAWTEXT(CROSS(C,MA5),L*0.98,'金叉'),COLORRED,LAYER3;\r\n"
          "STICKLINE(C>O,C,O,8,0);\r\n"
          "PIXELBARS(C,5,C>O,RGB(255,0,0),C<O,COLORGREEN);\r\n"
          "DRAWKLINE(H,O,L,C);");
    ASSERT_EQ("", t.Prepare());
    ASSERT_EQ(1, t.ind.m_aExp.GetSize());
    ASSERT_EQ(4, t.ind.m_aDrawFunc.GetSize());
    const CQNDrawFunc& text = t.ind.m_aDrawFunc[0];
    EXPECT_EQ(2, text.m_nKind);
    // The arguments of a statement are those from m_nFirst up to but not including m_nEnd.
    // DRAWTEXT has 0 and 1, as its quoted text goes to m_strText and takes no slot. STICKLINE
    // follows with 2 to 6, PIXELBARS with 7 to 12 and DRAWKLINE with 13 to 16, which makes the
    // total of 17.
    EXPECT_EQ(0, text.m_nFirst);
    EXPECT_EQ(2, text.m_nEnd);
    EXPECT_EQ(2, text.ExpWant());
    EXPECT_EQ(CString("金叉"), text.m_strText);
    EXPECT_EQ(CString("DRAWTEXT(CROSS(C,MA5),L*0.98,'金叉'),COLORRED,LAYER3;"), text.m_strSource);
    EXPECT_EQ(CString("CROSS(C,MA5)"), t.ind.m_aArg[0].m_strExp);
    EXPECT_EQ(CString("L*0.98"), t.ind.m_aArg[1].m_strExp);
    // The colour and layer stand at the end of the statement, but they are found on its argument.
    // A reader can take the drawing attributes from there without parsing the source again.
    EXPECT_TRUE(t.ind.m_aArg[0].m_bColor);
    EXPECT_EQ(RGB(255, 0, 0), t.ind.m_aArg[0].m_crColor);
    EXPECT_EQ(3, t.ind.m_aArg[0].m_nLayer);
    const CQNDrawFunc& stick = t.ind.m_aDrawFunc[1];
    EXPECT_EQ(4, stick.m_nKind);
    EXPECT_EQ(2, stick.m_nFirst);
    EXPECT_EQ(7, stick.m_nEnd);
    const CQNDrawFunc& pixels = t.ind.m_aDrawFunc[2];
    EXPECT_EQ(7, pixels.m_nKind);
    EXPECT_EQ(6, pixels.m_nEnd - pixels.m_nFirst);
    EXPECT_EQ(2, pixels.ExpWant());
    EXPECT_EQ(6, t.ind.m_aDrawFunc[3].m_nKind);
    EXPECT_EQ(0, t.ind.m_aDrawFunc[3].ExpWant());
    ASSERT_EQ(17, t.ind.m_aArg.GetSize());

    t.Run(BarsFromCloses(kCloses), 0, 12);
    // the cross of C over its 5-bar average, and the colour argument as a number
    ExpectSeries({NaN, NaN, NaN, NaN, NaN, 0, 0, 1, 0, 0},
                 std::vector<double>(
                     [&]
                     {
                         // The values are read straight from m_pData, which works for arguments
                         // because they keep a record. A line of m_aExp can have a null m_pData
                         // and must be read through GetValue.
                         std::vector<double> v;
                         for (int i = 0; i < 10; ++i)
                             v.push_back(t.ind.m_aArg[0].IsValid(i) ? t.ind.m_aArg[0].m_pData[i]
                                                                    : NaN);
                         return v;
                     }()),
                 "DRAWTEXT condition");
    // Index 10 is the fourth argument of PIXELBARS: 7 + 3. A colour is computed like any other
    // number, and RGB(255,0,0) has red in the lowest byte, so its value is 255.
    EXPECT_TRUE(t.ind.m_aArg[10].m_bCalc);
    EXPECT_DOUBLE_EQ(255.0, t.ind.m_aArg[10].m_pData[9]);

    // drawing functions with the wrong arguments
    Ind bad1("DRAWTEXT(C>O,L,C);");
    EXPECT_NE(std::string::npos, bad1.Prepare().find("引号中的文字"));
    // After the first two arguments PIXELBARS takes a condition and a colour in turn. Here the
    // condition C>O has no colour, so the pair is incomplete.
    Ind bad2("PIXELBARS(C,5,C>O);");
    EXPECT_NE(std::string::npos, bad2.Prepare().find("成对"));
}

// Screening turns conditions into statements; each is checked and appended as "__Temp__".
TEST(QNIndBase, CheckExpBuildsTheTemporaryLine)
{
    struct Cond
    {
        const char* statement;
        // Computes the expected signal from the K and D values of the same bar and the one before.
        // The comparison results turn into 1 or 0, the values a condition line has.
        std::function<double(double k, double d, double kPrev, double dPrev)> want;
        // Set for the crossings, which have no answer on bar 0 because there is no bar before it.
        bool needsPrev;
    } conds[] = {
        {"K > 50;", [](double k, double, double, double) { return k > 50; }, false},
        {"K < 50;", [](double k, double, double, double) { return k < 50; }, false},
        {"K == D;", [](double k, double d, double, double) { return k == d; }, false},
        {"K >= 20 && K <= 80;", [](double k, double, double, double) { return k >= 20 && k <= 80; },
         false},
        {"CROSS(K, D);", [](double k, double d, double kp, double dp) { return k > d && kp <= dp; },
         true},
        {"CROSS(D, K);", [](double k, double d, double kp, double dp) { return d > k && dp <= kp; },
         true},
    };
    std::vector<double> closes;
    for (int i = 0; i < 80; ++i)
        closes.push_back(20 + 4 * std::sin(i * 0.4));
    std::vector<Bar> bars = BarsFromCloses(closes);
    for (const Cond& c : conds)
    {
        Ind t("RSV:=(C-LLV(L,N))/(HHV(H,N)-LLV(L,N))*100;K:SMA(RSV,3,1);D:SMA(K,3,1);", "N,2,100,9",
              "KDJ");
        ASSERT_EQ("", t.Prepare());
        CNewExpReaderBase reader;
        CQNExp temp;
        temp.SetName("__Temp__");
        // The caller sets the name and the draw type before the check. CheckExp fills in the
        // expression and must leave the type at -1, which is tested below.
        temp.m_nDrawType = -1;
        CString err;
        // CheckExp returns 0 on success and 1 on failure, the reverse of the bool that Str2Exp
        // returns. It does not add the line to the indicator; the caller does that.
        ASSERT_EQ(0, reader.CheckExp(c.statement, &t.ind, &temp, 0.0, 1, &err))
            << c.statement << err.GetString();
        EXPECT_EQ(-1, temp.m_nDrawType);
        // The condition goes behind the existing lines, so their indexes stay as they were, and it
        // is added before Run so that it is computed together with them.
        t.ind.m_aExp.Add(temp);
        int signal = static_cast<int>(t.ind.m_aExp.GetSize()) - 1;
        t.Run(bars, 0, 80);
        const CQNExp& k = t.ind.m_aExp[1];
        const CQNExp& d = t.ind.m_aExp[2];
        const CQNExp& s = t.ind.m_aExp[signal];
        ASSERT_TRUE(s.m_bCalc) << c.statement;
        for (int i = 0; i < 80; ++i)
        {
            if (c.needsPrev && i == 0)
            {
                EXPECT_EQ(0.0, s.GetValue(i)) << "no value reads as 0: no signal";
                continue;
            }
            // On bar 0 there is no earlier value, and 0 is passed instead. That does no harm, as
            // the conditions that look at the previous bar have already been skipped there.
            double want = c.want(k.GetValue(i), d.GetValue(i), i ? k.GetValue(i - 1) : 0,
                                 i ? d.GetValue(i - 1) : 0);
            EXPECT_EQ(want, s.GetValue(i)) << c.statement << " bar " << i;
        }
    }

    // LONGCROSS as operators 6 (line, second value, first value) and 7 (second value, line,
    // first value) build it
    for (int op = 6; op <= 7; ++op)
    {
        Ind t("K:C;D:MA(C,3);");
        ASSERT_EQ("", t.Prepare());
        CNewExpReaderBase reader;
        CQNExp temp;
        temp.SetName("__Temp__");
        temp.m_nDrawType = -1;
        const char* statement = op == 6 ? "LONGCROSS(K, D, 2);" : "LONGCROSS(D, K, 2);";
        ASSERT_EQ(0, reader.CheckExp(statement, &t.ind, &temp, 0.0, 1));
        // The stored expression is the statement without its closing semicolon.
        EXPECT_EQ(CString(statement).Left(CString(statement).GetLength() - 1), temp.m_strExp);
        t.ind.m_aExp.Add(temp);
        t.Run(bars, 0, 80);
        const CQNExp& k = t.ind.m_aExp[0];
        const CQNExp& d = t.ind.m_aExp[1];
        const CQNExp& sig = t.ind.m_aExp[2];
        // D is a 3-bar average with its first value at bar 2, and LONGCROSS(...,2) looks two bars
        // back. Bar 4 is therefore the first one where all the values compared are real.
        for (int i = 4; i < 80; ++i)
        {
            const CQNExp& a = op == 6 ? k : d;
            const CQNExp& b = op == 6 ? d : k;
            // The first argument must be above the second now and must have been below it on both
            // bars before. A plain CROSS looks at one earlier bar only.
            bool want = a.GetValue(i) > b.GetValue(i) && a.GetValue(i - 1) < b.GetValue(i - 1) &&
                        a.GetValue(i - 2) < b.GetValue(i - 2);
            EXPECT_EQ(want ? 1.0 : 0.0, sig.GetValue(i)) << statement << " bar " << i;
        }
    }

    // a statement that names a line the indicator lacks
    Ind t("K:C;D:MA(C,3);");
    ASSERT_EQ("", t.Prepare());
    CNewExpReaderBase reader;
    CQNExp untouched;
    // A marker text, to show that a refused statement leaves the caller's line as it was.
    untouched.SetExp("KEEP");
    CString err;
    EXPECT_EQ(1, reader.CheckExp("J > 10;", &t.ind, &untouched, 0.0, 1, &err));
    EXPECT_NE(-1, err.Find("J"));
    EXPECT_EQ(CString("KEEP"), untouched.m_strExp);
    // Three more refusals: an expression that breaks off, two statements where just one is
    // allowed, and a null indicator, which is reported as an error and not dereferenced.
    EXPECT_EQ(1, reader.CheckExp("K > ;", &t.ind, &untouched, 0.0, 1, &err));
    EXPECT_EQ(1, reader.CheckExp("K > 1; D > 1;", &t.ind, &untouched, 0.0, 1, &err));
    EXPECT_EQ(1, reader.CheckExp("K > 1;", nullptr, &untouched, 0.0, 1, &err));
}

TEST(QNIndBase, TradingSystemLinesAreFoundByName)
{
    // The last two lines use the first two by name, so a line can read another line that stands
    // before it. ENTERSHORT and EXITSHORT then carry the same values as EXITLONG and ENTERLONG.
    Ind t("ENTERLONG:CROSS(MA(C,2),MA(C,4));EXITLONG:CROSS(MA(C,4),MA(C,2));"
          "ENTERSHORT:EXITLONG;EXITSHORT:ENTERLONG;");
    ASSERT_EQ("", t.Prepare());
    EXPECT_EQ(0, t.ind.FindExp("ENTERLONG"));
    EXPECT_EQ(1, t.ind.FindExp("EXITLONG"));
    EXPECT_EQ(3, t.ind.FindExp("EXITSHORT"));
    CNewExpReaderBase reader;
    CQNExp temp;
    temp.SetName("__Temp__");
    temp.m_nDrawType = -1;
    ASSERT_EQ(0, reader.CheckExp("ENTERLONG<>0 || EXITLONG<>0;", &t.ind, &temp, 0.0, 1));
    t.ind.m_aExp.Add(temp);
    t.Run(BarsFromCloses(kCloses), 0, 10);
    const CQNExp& s = t.ind.m_aExp[4];
    // A bar without a value reads as 0 and so counts as no signal, both in the expected value and
    // in the computed line.
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(t.ind.m_aExp[0].GetValue(i) != 0 || t.ind.m_aExp[1].GetValue(i) != 0 ? 1.0 : 0.0,
                  s.GetValue(i));
    // emptying the lines (after a back-test) leaves a harmless indicator until it is prepared
    t.ind.m_aExp.RemoveAll();
    // With no lines left, Calc must do nothing and not fail. Prepare then compiles the four lines
    // from the formula again; the appended condition is not part of that text and is gone.
    t.ind.Calc(0, 10);
    ASSERT_EQ("", t.Prepare());
    EXPECT_EQ(4, t.ind.m_aExp.GetSize());
}

// An indicator whose owner answers the questions about other goods, periods and indicators.
class Host : public CQNIndBase
{
public:
    std::vector<Bar> index, weeks;
    std::map<int, double> dyna;

    // An index that was not set reads as 0, because the map creates the entry on first use.
    double GetDynaValue(int, int nIndex) override { return dyna[nIndex]; }
    double GetCapital(int) override { return 1234; }
    // Answers with the same bars whatever goods are asked for and notes the id, so the test can
    // tell which request came last.
    void GetStockData(int nGoodsID, short nDataType, short, void*& pBars, int& nCount) override
    {
        lastGoods = nGoodsID;
        Give(index, nDataType, pBars, nCount);
    }
    void GetPeriodData(short nDataType, short nPeriod, void*& pBars, int& nCount) override
    {
        lastPeriod = nPeriod;
        Give(weeks, nDataType, pBars, nCount);
    }
    // Defined after Reader, since the body creates one and the class has to be complete there.
    CNewExpReaderBase* NewExpReader() override;

    int lastGoods = -1;
    int lastPeriod = -1;

private:
    // Hands out a newly allocated array, so the result does not point into the local records that
    // end with this call. What is copied are day records, so the type asked for has to be the one
    // for day records, 4, as in the test below.
    static void Give(const std::vector<Bar>& bars, short type, void*& pBars, int& nCount)
    {
        auto rec = DayRecords(bars);
        pBars = AllocBarArray(static_cast<int>(bars.size()), type);
        std::memcpy(pBars, rec.data(), rec.size());
        nCount = static_cast<int>(bars.size());
    }
};

class Reader : public CNewExpReaderBase
{
public:
    // Two goods ids exist. A name such as SZ000009 that leads to another id must be refused while
    // compiling.
    int IsGoodsValid(int nGoodsID) override { return nGoodsID == 600000 || nGoodsID == 1000001; }
    CQNIndBase* NewIndicator(LPCSTR szName) override
    {
        CString name(szName);
        if (name == "MACD")
        {
            // The new indicator is a Host itself, so that a formula inside it can in turn ask for
            // other indicators.
            auto* ind = new Host;
            ind->m_strName = "MACD";
            ind->m_strParam = "S,1,50,2;LG,1,50,4";
            ind->m_strFormula = "DIF:MA(C,S)-MA(C,LG);";
            return ind;
        }
        if (name == "LOOP")
        {
            auto* ind = new Host;
            ind->m_strName = "LOOP";
            // The formula refers to its own indicator. Each compilation would ask for another LOOP
            // without end, so the compiler has to stop at a certain depth.
            ind->m_strFormula = "X:LOOP.X+1;";
            return ind;
        }
        return nullptr;
    }
};

CNewExpReaderBase* Host::NewExpReader()
{
    return new Reader;
}

TEST(QNIndBase, OutsideSeriesAndQuoteValues)
{
    std::vector<Bar> own = BarsFromCloses(kCloses);
    Host h;
    h.m_nGoodsID = 1000002; // Shenzhen: its index is 1399001
    h.dyna[7] = 12.5;
    // the index lacks the bar of day 5: the day before carries on
    for (size_t i = 0; i < own.size(); ++i)
        if (i != 5)
        {
            Bar b = own[i];
            b.close = 100 + static_cast<double>(i);
            h.index.push_back(b);
        }
    // weeks: keys are the last day of each week; days 0-4 in the first, 5-9 in the second
    Bar w1 = own[4], w2 = own[9];
    w1.close = 500;
    w2.close = 600;
    h.weeks = {w1, w2};
    h.m_strFormula = "A:INDEXC;B:C#WEEK;D:DYNAINFO(7)+CAPITAL;E:\"SH600000$CLOSE\";M:MACD.DIF;";
    CString err;
    int pos = 0, len = 0;
    ASSERT_TRUE(h.Str2Param("", err, pos, len));
    ASSERT_TRUE(h.Str2Exp("", err, pos, len)) << err.GetString();
    auto records = DayRecords(own, 2);
    h.m_nDataType = 4;
    h.m_nPeriod = 1;
    h.Alloc(12);
    h.SetBars(records.data(), 12, 0, 10);
    h.Calc(0, 10);
    auto values = [&](int line)
    {
        std::vector<double> v;
        for (int i = 0; i < 10; ++i)
            v.push_back(h.m_aExp[line].IsValid(i) ? h.m_aExp[line].GetValue(i) : NaN);
        return v;
    };
    ExpectSeries({100, 101, 102, 103, 104, 104, 106, 107, 108, 109}, values(0), "INDEXC");
    ExpectSeries({500, 500, 500, 500, 500, 600, 600, 600, 600, 600}, values(1), "C#WEEK");
    EXPECT_EQ(2, h.lastPeriod);
    // The quote value 12.5 and the capital 1234 add up to 1246.5. Neither depends on the bar, so
    // the sum is the same on all ten.
    ExpectSeries(std::vector<double>(10, 1246.5), values(2), "DYNAINFO+CAPITAL");
    EXPECT_EQ(600000, h.lastGoods); // the last outside goods asked for
    std::vector<double> dif;
    // MACD.DIF is computed with the default parameters of the inner indicator, 2 and 4. The longer
    // window is first full at bar 3, so bars 0 to 2 have no value.
    for (int i = 0; i < 10; ++i)
        dif.push_back(i < 3 ? NaN
                            : (kCloses[i] + kCloses[i - 1]) / 2 -
                                  (kCloses[i] + kCloses[i - 1] + kCloses[i - 2] + kCloses[i - 3]) /
                                      4);
    ExpectSeries(dif, values(4), "MACD.DIF");

    // names that cannot be reached are compile errors
    struct Bad
    {
        const char* formula;
        const char* what;
    } bad[] = {
        {"A:NONE.X;", "指标不存在"}, {"A:MACD.NOPE;", "没有指标线"},
        {"A:LOOP.X;", "层次太深"},   {"A:\"SZ000009$C\";", "证券不存在"},
        {"A:\"XX1$C\";", "代码"},    {"A:\"SH600000$DATE\";", "OPEN"},
        {"A:C#DECADE;", "周期"},
    };
    for (const Bad& b : bad)
    {
        Host other;
        other.m_strFormula = b.formula;
        EXPECT_FALSE(other.Str2Exp("", err, pos, len)) << b.formula;
        EXPECT_NE(-1, err.Find(b.what)) << b.formula << " -> " << err.GetString();
    }
    // without an owner that answers, another indicator cannot be named
    CQNIndBase plain;
    // The same text compiles in a Host. The base class has no way to supply other indicators, so
    // the reference is refused with a message of its own.
    plain.m_strFormula = "A:MACD.DIF;";
    EXPECT_FALSE(plain.Str2Exp("", err, pos, len));
    EXPECT_NE(-1, err.Find("不能引用"));
}

TEST(QNIndBase, BarReadersByDataType)
{
    // a MinuteBar (444 bytes) and a HisMinBar (36 bytes) written at their offsets
    std::vector<unsigned char> minute(2 * 444, 0), his(2 * 36, 0);
    // The type of the value decides how many bytes are written, which is why the times are cast to
    // uint32_t. memcpy is used because a field may be unaligned: 444 + 8 = 452 is no multiple of
    // 8.
    auto put = [](std::vector<unsigned char>& buf, size_t at, auto v)
    { std::memcpy(buf.data() + at, &v, sizeof v); };
    put(minute, 444 + 0, uint32_t(2401051030u));
    put(minute, 444 + 8, 12.5);
    put(minute, 444 + 16, 12.25);
    put(minute, 444 + 24, 300.0);
    put(minute, 444 + 32, 3750.0);
    put(his, 36 + 0, uint32_t(2401041500u));
    put(his, 36 + 4, 8.5);
    put(his, 36 + 20, 42.0);
    EXPECT_EQ(2401051030u, CQNIndBase::GetTime(minute.data(), 1, 2));
    EXPECT_EQ(12.5, CQNIndBase::GetOpen(minute.data(), 1, 2));
    // The low of a minute bar is expected to equal the value at offset 8, the same as its open.
    // The different 12.25 at offset 16 would show up if the reader took that field instead.
    EXPECT_EQ(12.5, CQNIndBase::GetLow(minute.data(), 1, 2));
    EXPECT_EQ(300.0, CQNIndBase::GetVolume(minute.data(), 1, 2));
    EXPECT_EQ(3750.0, CQNIndBase::GetAmount(minute.data(), 1, 2));
    EXPECT_EQ(2401041500u, CQNIndBase::GetTime(his.data(), 1, 5));
    EXPECT_EQ(8.5, CQNIndBase::GetClose(his.data(), 1, 5));
    EXPECT_EQ(42.0, CQNIndBase::GetVolume(his.data(), 1, 5));
    // A null buffer gives 0 and is not read.
    EXPECT_EQ(0.0, CQNIndBase::GetClose(nullptr, 0, 4));
    EXPECT_EQ(0.0, CQNIndBase::GetClose(his.data(), 0, 13)); // ticks carry nothing for formulas

    // DATE and TIME of minute bars
    Ind t("D:DATE;T:TIME;W:WEEKDAY;");
    ASSERT_EQ("", t.Prepare());
    t.ind.m_nDataType = 2;
    t.ind.Alloc(2);
    // The range starts at bar 1, as bar 0 is left blank.
    t.ind.SetBars(minute.data(), 2, 1, 2);
    t.ind.Calc(1, 2);
    // The time of the record is 2401051030, that is year, month, day, hour and minute with two
    // digits each. DATE counts the years from 1900: (2024 - 1900) * 10000 + 105 = 1240105. TIME
    // keeps the last four digits, 1030.
    EXPECT_EQ(1240105.0, t.ind.m_aExp[0].GetValue(1));
    EXPECT_EQ(1030.0, t.ind.m_aExp[1].GetValue(1));
    EXPECT_EQ(5.0, t.ind.m_aExp[2].GetValue(1)); // 2024-01-05 was a Friday
}

// ---- stored forms ----

CQNIndBase SampleIndicator()
{
    CQNIndBase ind;
    ind.m_Group = CQNIndGroup(3, "趋向");
    ind.m_strName = "MACD";
    ind.m_strExp = "MACD";
    ind.m_strParam = "SHORT,2,200,12;LONG,2,200,26;MID,2,200,9";
    ind.m_strAxe = "0";
    ind.m_strFormula = "DIF:EMA(CLOSE,SHORT)-EMA(CLOSE,LONG);DEA:EMA(DIF,MID);";
    ind.m_strUsage = "用法: 金叉买入";
    ind.m_bMainChart = FALSE;
    ind.m_bPrecis = TRUE;
    ind.m_bUser = TRUE;
    ind.m_nType = 2;
    return ind;
}

// Compares the fields of the definition, but not m_strUsage, nor the compiled lines. A test that
// cares for the usage text has to check it separately.
void ExpectSameDefinition(const CQNIndBase& a, const CQNIndBase& b)
{
    EXPECT_EQ(a.m_Group.m_nID, b.m_Group.m_nID);
    EXPECT_EQ(a.m_Group.m_strName, b.m_Group.m_strName);
    EXPECT_EQ(a.m_strName, b.m_strName);
    EXPECT_EQ(a.m_strExp, b.m_strExp);
    EXPECT_EQ(a.m_strParam, b.m_strParam);
    EXPECT_EQ(a.m_strAxe, b.m_strAxe);
    EXPECT_EQ(a.m_strFormula, b.m_strFormula);
    EXPECT_EQ(a.m_bMainChart, b.m_bMainChart);
    EXPECT_EQ(a.m_bPrecis, b.m_bPrecis);
    EXPECT_EQ(a.m_bUser, b.m_bUser);
    EXPECT_EQ(a.m_nType, b.m_nType);
}

TEST(QNIndBase, RecordsRoundTrip)
{
    CQNIndBase in = SampleIndicator();
    CBuffer buf(4096, TRUE);
    // Three records of two forms go into one buffer and are read back in the same order. If a
    // reader took too many or too few bytes, the next one would start in the wrong place; the
    // buffer must be empty at the end.
    in.WriteV3(buf);
    in.Write(buf, 1);
    in.WriteV3(buf);
    CQNIndBase a, b, c;
    ASSERT_TRUE(a.ReadV3(buf));
    ASSERT_TRUE(b.Read(buf, 1));
    ASSERT_TRUE(c.ReadV3(buf));
    EXPECT_EQ(0u, buf.GetBufferLen());
    ExpectSameDefinition(in, a);
    EXPECT_EQ(in.m_strUsage, a.m_strUsage);
    ExpectSameDefinition(in, b);
    EXPECT_EQ(in.m_strUsage, b.m_strUsage);
    ExpectSameDefinition(in, c);
    // what was read compiles
    CString err;
    int pos = 0, len = 0;
    // The lines are not part of the record, so an indicator that has been read holds texts and
    // must be prepared before it can compute.
    ASSERT_TRUE(a.Str2Param(a.m_strParam, err, pos, len));
    ASSERT_TRUE(a.Str2Exp(a.m_strExp, err, pos, len));
    EXPECT_EQ(2, a.m_aExp.GetSize());
}

TEST(QNIndBase, DamagedRecordsAreRefused)
{
    CBuffer good(4096, TRUE);
    SampleIndicator().WriteV3(good);
    // The undamaged bytes are copied out once; each case then damages a copy of its own.
    std::vector<BYTE> bytes(good.GetBuffer(), good.GetBuffer() + good.GetBufferLen());

    struct Damage
    {
        const char* what;
        std::function<void(std::vector<BYTE>&)> apply;
        int code;
    } damages[] = {
        {"wrong tag", [](std::vector<BYTE>& b) { b[0] ^= 0xFF; }, CBuffer::ErrBadLength},
        {"length past the data", [](std::vector<BYTE>& b) { b[5] = 0x7F; }, CBuffer::ErrBadLength},
        {"cut short", [](std::vector<BYTE>& b) { b.resize(b.size() - 3); }, CBuffer::ErrBadLength},
        {"head only", [](std::vector<BYTE>& b) { b.resize(4); }, CBuffer::ErrPastEnd},
        {"fields overrun the length",
         [](std::vector<BYTE>& b)
         {
             // claim a body of 4 bytes and keep the rest as trailing data
             b[2] = 4;
             b[3] = b[4] = b[5] = 0;
         },
         CBuffer::ErrBadLength},
    };
    for (const Damage& d : damages)
    {
        std::vector<BYTE> copy = bytes;
        d.apply(copy);
        CBuffer buf(4096, TRUE);
        buf.Write(copy.data(), static_cast<UINT>(copy.size()));
        CQNIndBase ind;
        ind.m_strName = "KEEP";
        // Stays 0 if nothing is thrown, and so differs from the expected codes. The errors are
        // thrown as plain int values.
        int code = 0;
        try
        {
            ind.ReadV3(buf);
        }
        catch (int e)
        {
            code = e;
        }
        EXPECT_EQ(d.code, code) << d.what;
        // The name set beforehand must survive: a failed read may not leave an indicator that is
        // half old and half new.
        EXPECT_EQ(CString("KEEP"), ind.m_strName) << d.what;
    }

    // a version 2 record cut short throws and leaves the indicator alone
    CBuffer v2(4096, TRUE);
    SampleIndicator().Write(v2, 1);
    CBuffer cut(4096, TRUE);
    // One missing byte is enough to be refused, even though nearly all the fields could be read.
    cut.Write(v2.GetBuffer(), v2.GetBufferLen() - 1);
    CQNIndBase ind;
    ind.m_strName = "KEEP";
    EXPECT_THROW(ind.Read(cut, 1), int);
    EXPECT_EQ(CString("KEEP"), ind.m_strName);

    // a formula text beyond what the parser takes: both forms refuse it, the indicator stays
    CQNIndBase big = SampleIndicator();
    big.m_strFormula = CString(std::string(tavix::kMaxFormulaText + 1, '1').c_str());
    // The writers store the overlong text without complaint; the limit is applied when reading,
    // and in the same way for both record forms.
    for (bool v3 : {true, false})
    {
        CBuffer buf(4096, TRUE);
        v3 ? big.WriteV3(buf) : big.Write(buf, 1);
        CQNIndBase kept;
        kept.m_strName = "KEEP";
        int code = 0;
        try
        {
            v3 ? kept.ReadV3(buf) : kept.Read(buf, 1);
        }
        catch (int e)
        {
            code = e;
        }
        EXPECT_EQ(CBuffer::ErrBadLength, code) << v3;
        EXPECT_EQ(CString("KEEP"), kept.m_strName) << v3;
    }
    // the longest accepted text still reads
    big.m_strFormula = CString(std::string(tavix::kMaxFormulaText, '1').c_str());
    CBuffer atLimit(4096, TRUE);
    big.WriteV3(atLimit);
    CQNIndBase read;
    EXPECT_TRUE(read.ReadV3(atLimit));
    EXPECT_EQ(big.m_strFormula, read.m_strFormula);
}

// A line, hidden or drawn, keeps no record: its register serves GetValue, IsValid, HasData and
// GetMaxMin, which answer as a record of the same expression does (a drawing function's
// argument keeps one), through appended bars, a copy of the indicator (which keeps the values in
// a record of its own), a line appended by screening (the engine made anew) and a formula whose
// hidden line is a price or a number.
TEST(QNIndBase, LinesAreServedFromTheirRegisters)
{
    auto expectTwins =
        [](const CQNExp& hidden, const CQNExp& drawn, int bars, const std::string& what)
    {
        ASSERT_TRUE(hidden.HasData()) << what;
        EXPECT_EQ(drawn.m_nFirst, hidden.m_nFirst) << what;
        EXPECT_EQ(drawn.m_nLast, hidden.m_nLast) << what;
        EXPECT_EQ(drawn.m_nCount, hidden.m_nCount) << what;
        // Starts at -1 and ends past the last bar, so indexes outside the data have to be answered
        // alike too.
        for (int i = -1; i <= bars + 1; ++i)
        {
            ASSERT_EQ(drawn.IsValid(i), hidden.IsValid(i)) << what << " bar " << i;
            double a = drawn.GetValue(i), b = hidden.GetValue(i);
            // Compares the bytes and not the numbers, so a NaN or a negative zero in one of the
            // two lines would be noticed.
            ASSERT_EQ(0, std::memcmp(&a, &b, sizeof a)) << what << " bar " << i;
        }
        for (auto [from, to] : {std::pair{0, bars}, std::pair{2, 5}, std::pair{0, 2}})
        {
            // Both sides start from the same values. When a range holds no value and the outputs
            // are left alone, they still compare equal; for the 3-bar averages the range 0 to 2 is
            // such a case.
            double dMax = -1, dMin = -1, hMax = -1, hMin = -1;
            int dFlag = 1, hFlag = 1;
            EXPECT_EQ(drawn.GetMaxMin(from, to, dMax, dMin, dFlag),
                      hidden.GetMaxMin(from, to, hMax, hMin, hFlag))
                << what;
            EXPECT_EQ(dFlag, hFlag) << what;
            EXPECT_EQ(dMax, hMax) << what;
            EXPECT_EQ(dMin, hMin) << what;
        }
    };
    // a division by zero at bar 3 and bar 6, a window not full before bar 2
    const std::vector<double> closes = {10, 11, 12, 11, 13, 14, 13, 15, 16, 14};
    // The lines come in pairs with the same expression, one hidden and one drawn: an average, a
    // price and a number. The second argument of DRAWTEXT repeats the average and supplies the
    // twin that has a record.
    const char* formula = "H:=MA(C/(C-O),3);V:MA(C/(C-O),3);P:=C;Q:C;N:=5;M:5;"
                          "DRAWTEXT(C>0,MA(C/(C-O),3),'A');";
    // Held by pointer so that the original can be destroyed further down while its copy lives on.
    auto t = std::make_unique<Ind>(formula);
    ASSERT_EQ("", t->Prepare());
    t->Run(BarsFromCloses({closes.begin(), closes.begin() + 7}), 0, 8);
    const CQNExp& h = t->ind.m_aExp[0];
    for (const CQNExp* line : {&h, static_cast<const CQNExp*>(&t->ind.m_aExp[1])})
    {
        EXPECT_TRUE(line->IsServed());
        EXPECT_EQ(nullptr, line->m_pData);
        EXPECT_EQ(nullptr, line->m_pValid);
    }
    const CQNExp& record = t->ind.m_aArg[1];
    ASSERT_NE(nullptr, record.m_pData); // the arguments keep their records
    expectTwins(h, record, 7, "seven bars, hidden");
    expectTwins(t->ind.m_aExp[1], record, 7, "seven bars, drawn");
    expectTwins(t->ind.m_aExp[2], t->ind.m_aExp[3], 7, "a price");
    expectTwins(t->ind.m_aExp[4], t->ind.m_aExp[5], 7, "a number");

    // appended bars past the capacity: the registers grow and move
    t->records = DayRecords(BarsFromCloses(closes));
    t->ind.SetBars(t->records.data(), 10, 0, 10);
    // Asks for the three new bars only; the first seven must remain right after the registers have
    // moved.
    t->ind.Calc(7, 10);
    expectTwins(t->ind.m_aExp[0], t->ind.m_aArg[1], 10, "ten bars, hidden");
    expectTwins(t->ind.m_aExp[1], t->ind.m_aArg[1], 10, "ten bars, drawn");

    // a reader that sets a value (the chart's position line) writes a record of the line's own:
    // the register, which the next calculation serves and updates from, keeps what it computed
    CQNExp& drawn = t->ind.m_aExp[1];
    const double computed = drawn.GetValue(9);
    // The line gets the value of bar 8 at bar 9 as well. The following checks show that bars 0 to
    // 8 were copied into the new record unchanged and that IsServed is now false.
    drawn.SetValue(9, drawn.GetValue(8));
    EXPECT_FALSE(drawn.IsServed());
    EXPECT_TRUE(drawn.IsValid(9));
    EXPECT_EQ(t->ind.m_aArg[1].GetValue(8), drawn.GetValue(9));
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(t->ind.m_aArg[1].GetValue(i), drawn.GetValue(i)) << "bar " << i;
    // The next calculation makes the line read from its register again. The value set by hand is
    // gone, and bar 9 holds the computed one, so a caller has to set its value anew after each
    // Calc.
    t->ind.Calc(0, 10);
    EXPECT_TRUE(drawn.IsServed());
    EXPECT_EQ(computed, drawn.GetValue(9));
    expectTwins(drawn, t->ind.m_aArg[1], 10, "ten bars, after a value was set");
    expectTwins(t->ind.m_aExp[2], t->ind.m_aExp[3], 10, "a price, ten bars");

    // a copy keeps the values in a record of its own, whatever becomes of the original
    CQNIndBase copy = t->ind;
    EXPECT_FALSE(copy.m_aExp[0].IsServed());
    ASSERT_NE(nullptr, copy.m_aExp[0].m_pData);
    // Destroys the original together with its registers and its bar records. The copy's values
    // must not point into either.
    t.reset();
    expectTwins(copy.m_aExp[0], copy.m_aExp[1], 10, "copy");
    std::vector<unsigned char> records = DayRecords(BarsFromCloses(closes));
    // The bar pointer taken over from the original is dead by now, so the copy needs records of
    // its own before it may calculate.
    copy.SetBars(records.data(), 10, 0, 10);
    copy.Calc(0, 10); // served again, from the copy's own registers
    EXPECT_TRUE(copy.m_aExp[0].IsServed());
    expectTwins(copy.m_aExp[0], copy.m_aArg[1], 10, "copy computed");

    // screening appends a line: the engine is made anew and the served lines let go of it
    CNewExpReaderBase reader;
    CQNExp temp;
    temp.SetName("__Temp__");
    temp.m_nDrawType = -1;
    ASSERT_EQ(0, reader.CheckExp("H > 1;", &copy, &temp, 0.0, 1));
    copy.m_aExp.Add(temp);
    copy.Calc(0, 10);
    expectTwins(copy.m_aExp[0], copy.m_aExp[1], 10, "after an appended line");
    const CQNExp& sig = copy.m_aExp[6];
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(copy.m_aExp[1].IsValid(i) && copy.m_aExp[1].GetValue(i) > 1 ? 1.0 : 0.0,
                  sig.GetValue(i))
            << "bar " << i;
    // values cleared: no data until the next calculation
    copy.m_aExp[0].ClearValues();
    EXPECT_FALSE(copy.m_aExp[0].HasData());
    EXPECT_FALSE(copy.m_aExp[0].IsValid(5));
    EXPECT_EQ(copy.m_aExp[0].m_dInvalid, copy.m_aExp[0].GetValue(5));

    // with the owner's log the prices are the log's arrays: a hidden price keeps a record, and
    // goes back to being served where the bars start later (its register then its own)
    Ind logged(formula);
    ASSERT_EQ("", logged.Prepare());
    // The log is handed over before the first run, so that the bars are taken from it right from
    // the start.
    logged.ind.SetBarLog(std::make_shared<tavix::BarLog>());
    logged.Run(BarsFromCloses(closes), 0, 10);
    EXPECT_FALSE(logged.ind.m_aExp[2].IsServed());
    expectTwins(logged.ind.m_aExp[2], logged.ind.m_aExp[3], 10, "a logged price");
    expectTwins(logged.ind.m_aExp[0], logged.ind.m_aExp[1], 10, "logged");
    // Bars that begin at 2 rather than 0 make the price line served again; going back to 0 below
    // gives it a record once more. The switch must work in both directions without changing the
    // values.
    logged.ind.SetBars(logged.records.data(), 10, 2, 10);
    logged.ind.Calc(2, 10);
    EXPECT_TRUE(logged.ind.m_aExp[2].IsServed());
    expectTwins(logged.ind.m_aExp[2], logged.ind.m_aExp[3], 10, "a logged price from bar 2");
    logged.ind.SetBars(logged.records.data(), 10, 0, 10);
    logged.ind.Calc(0, 10);
    EXPECT_FALSE(logged.ind.m_aExp[2].IsServed());
    expectTwins(logged.ind.m_aExp[2], logged.ind.m_aExp[3], 10, "a logged price again");
    expectTwins(logged.ind.m_aExp[0], logged.ind.m_aExp[1], 10, "logged again");

    // edits of older bars with a hint (the caller says where the change begins): a served
    // line's first value follows them, and stays where only later bars changed
    Ind edited("H:=C/(C-O);V:C/(C-O);");
    ASSERT_EQ("", edited.Prepare());
    // bars 0-4 have no value (each open, the close before, is the close)
    edited.Run(BarsFromCloses({10, 10, 10, 10, 10, 11, 12, 11, 13, 14}), 0, 10);
    ASSERT_EQ(5, edited.ind.m_aExp[1].m_nFirst);
    // The edits build on each other, and first is the index expected after each one. The opens
    // never change: bar 5 opens at 10, so a close of 10 takes its value away and the first value
    // moves to bar 6. Bar 6 opens at 11, so a close of 11 moves it on to bar 7.
    const struct
    {
        int bar;
        double close;
        int first;
    } edits[] = {
        {9, 15, 5},             // the last bar
        {5, 10, 6},             // the first value's bar loses it (its close is its open)
        {6, 11, 7},             // and the next one
        {8, 12, 7}, {5, 11, 5}, // back
        {3, 12, 3},             // an earlier bar gains one
    };
    for (const auto& e : edits)
    {
        const std::string what = "edit of bar " + std::to_string(e.bar);
        // Writes the close directly into the stored record, 32 bytes from its start. The open of
        // the next bar stays as it was, so one edit changes the result of a single bar.
        std::memcpy(edited.records.data() + static_cast<size_t>(e.bar) * tavix::kDayBarSize + 32,
                    &e.close, sizeof e.close);
        // The first argument promises that no bar before it has changed. Passing a bar later than
        // the real change would leave old results standing.
        edited.ind.CalcChangedFrom(e.bar, 10);
        EXPECT_TRUE(edited.ind.m_aExp[0].IsServed()) << what;
        EXPECT_EQ(e.first, edited.ind.m_aExp[1].m_nFirst) << what;
        expectTwins(edited.ind.m_aExp[0], edited.ind.m_aExp[1], 10, what);
    }
}

// Whatever a caller does to the line list between two calculations, the lines' texts decide
// what is computed: after each kind of change the indicator computes what an indicator made
// afresh from the changed lines computes.
TEST(QNIndBase, EveryChangeToTheLinesIsComputedFromTheirNewTexts)
{
    // D reads A by name, so a change to the name, text or place of A must reach D too. The drawing
    // statement brings in two arguments, which live in a separate list.
    const char* formula = "A:C;B:O;D:A+1;DRAWTEXT(C>O,L,'up');";
    auto line = [](const char* name, const char* exp)
    {
        CQNExp e;
        e.SetTexts(name, exp);
        return e;
    };
    const struct
    {
        const char* what;
        std::function<void(CQNIndBase&)> change;
    } cases[] = {
        {"a line renamed as the one another reads",
         [](CQNIndBase& ind) { ind.m_aExp[1].SetName("A"); }},
        {"a name the other line reads taken away (no program)",
         [](CQNIndBase& ind) { ind.m_aExp[0].SetName("E"); }},
        {"a new text", [](CQNIndBase& ind) { ind.m_aExp[0].SetExp("H*2"); }},
        {"a text of the same length", [](CQNIndBase& ind) { ind.m_aExp[0].SetExp("L"); }},
        {"a line inserted", [&](CQNIndBase& ind) { ind.m_aExp.InsertAt(0, line("Z", "L")); }},
        {"a line removed", [](CQNIndBase& ind) { ind.m_aExp.RemoveAt(1); }},
        {"the last line removed", [](CQNIndBase& ind) { ind.m_aExp.RemoveAt(2); }},
        {"the last line removed and another added",
         [&](CQNIndBase& ind)
         {
             // The number of lines and the name D are the same as before; just the text differs.
             // Looking at the count or the names alone would miss this change.
             ind.m_aExp.RemoveAt(2);
             ind.m_aExp.Add(line("D", "A-1"));
         }},
        {"a line assigned over another", [](CQNIndBase& ind) { ind.m_aExp[1] = ind.m_aExp[2]; }},
        {"a line moved over another",
         [](CQNIndBase& ind) { ind.m_aExp[1] = std::move(ind.m_aExp[2]); }},
        {"two lines swapped", [](CQNIndBase& ind) { std::swap(ind.m_aExp[0], ind.m_aExp[1]); }},
        {"a drawing function's argument", [](CQNIndBase& ind) { ind.m_aArg[0].SetExp("C<O"); }},
        {"the lines of another computed indicator moved in",
         [](CQNIndBase& ind)
         {
             // This indicator ends with the lambda, so the lines moved out of it must not go on
             // depending on its registers or its records.
             Ind other("A:H;B:L;D:A-1;DRAWTEXT(C<O,H,'dn');");
             ASSERT_EQ("", other.Prepare());
             other.Run(BarsFromCloses(kCloses), 0, 12);
             ind.m_aExp = std::move(other.ind.m_aExp);
             ind.m_aArg = std::move(other.ind.m_aArg);
         }},
    };
    auto values = [](const CArray<CQNExp>& lines)
    {
        std::vector<std::vector<double>> v;
        for (const CQNExp& e : lines)
        {
            v.emplace_back();
            // A line that was not computed gives NaN throughout. This covers the case where the
            // lines no longer compile, such as when D reads an A that has been renamed.
            for (int i = 0; i < 11; ++i)
                v.back().push_back(e.m_bCalc && e.IsValid(i) ? e.GetValue(i) : NaN);
        }
        return v;
    };
    // Compares the bytes, because NaN is never equal to itself with == and two missing values
    // would count as a difference.
    auto same =
        [](const std::vector<std::vector<double>>& a, const std::vector<std::vector<double>>& b)
    {
        if (a.size() != b.size())
            return false;
        for (size_t k = 0; k < a.size(); ++k)
            for (size_t i = 0; i < a[k].size(); ++i)
                if (std::memcmp(&a[k][i], &b[k][i], sizeof(double)) != 0)
                    return false;
        return true;
    };
    // the change, then a bar appended (a chart's live update)
    std::vector<double> closes = kCloses;
    closes.push_back(15);
    for (const auto& c : cases)
    {
        Ind t(formula);
        ASSERT_EQ("", t.Prepare());
        t.Run(BarsFromCloses(kCloses), 0, 12);
        const auto before = values(t.ind.m_aExp);
        const auto argsBefore = values(t.ind.m_aArg);
        c.change(t.ind);
        t.records = DayRecords(BarsFromCloses(closes), 1);
        t.ind.SetBars(t.records.data(), 12, 0, 11);
        // Just the new bar is asked for, as in a live update. After a change to the texts the
        // older bars have to be computed anew as well, or they would still show the old
        // expressions.
        t.ind.Calc(10, 11);

        // The reference gets copies of the changed lines and no formula, so it can compute from
        // the texts of the lines alone, and over all the bars.
        CQNIndBase fresh;
        fresh.m_aExp.Copy(t.ind.m_aExp);
        fresh.m_aArg.Copy(t.ind.m_aArg);
        fresh.m_nDataType = 4;
        fresh.m_nPeriod = 1;
        fresh.Alloc(12);
        fresh.SetBars(t.records.data(), 12, 0, 11);
        fresh.Calc(0, 11);
        EXPECT_TRUE(same(values(fresh.m_aExp), values(t.ind.m_aExp))) << c.what;
        EXPECT_TRUE(same(values(fresh.m_aArg), values(t.ind.m_aArg))) << c.what;
        // each change shows in the values: the case tests what it says
        EXPECT_FALSE(same(before, values(t.ind.m_aExp)) && same(argsBefore, values(t.ind.m_aArg)))
            << c.what;
    }
}

// No change, no comparing: lines whose texts nothing wrote since the last calculation are not
// compared again, whatever else was done to them; a text set through the setters is.
TEST(QNIndBase, LinesNotWrittenAreNotComparedAgain)
{
    Ind t("A:C;B:MA(C,3);");
    ASSERT_EQ("", t.Prepare());
    const std::vector<Bar> bars = BarsFromCloses(kCloses);
    t.Run(bars, 0, 12);
    // a text changed behind the setters' back: the line still bears the last check's mark
    const_cast<CString&>(t.ind.m_aExp[0].m_strExp) = "H";
    // what callers do between calculations without touching the texts
    t.ind.m_aExp[0].m_bNewColor = TRUE;
    t.ind.m_aExp[0].m_crNewColor = RGB(1, 2, 3);
    t.ind.m_aExp[1].m_nNewThick = 3;
    t.ind.m_aExp[1].ClearValues();
    t.ind.Alloc(16);
    t.ind.Change();
    t.ind.SetBars(t.records.data(), 12, 0, 10);
    t.ind.Calc(0, 10);
    // The text now says H, but the value is still the close: the program compiled from "C" was
    // used, which shows that the texts were not looked at again.
    EXPECT_EQ(bars[9].close, t.ind.m_aExp[0].GetValue(9)) << "compared again";
    EXPECT_TRUE(t.ind.m_aExp[1].m_bCalc);

    // a copy has not checked its lines: it compiles what they say
    CQNIndBase copy = t.ind;
    copy.Calc(0, 10);
    EXPECT_EQ(bars[9].high, copy.m_aExp[0].GetValue(9));

    // the same text through the setter: compared, compiled anew
    t.ind.m_aExp[0].SetExp("H");
    t.ind.Calc(0, 10);
    EXPECT_EQ(bars[9].high, t.ind.m_aExp[0].GetValue(9));
    EXPECT_EQ(CString("H"), t.ind.m_aExp[0].m_strExp);
}

TEST(QNIndBase, CopiesAndOrder)
{
    Ind t("A:MA(C,3);");
    ASSERT_EQ("", t.Prepare());
    t.Run(BarsFromCloses(kCloses), 0, 10);
    CQNIndBase copy;
    copy = t.ind;
    EXPECT_EQ(1, copy.m_aExp.GetSize());
    // A copy holds its values in a record, so m_pData may be read here. After Calc the line can be
    // served from a register, and the later check goes through GetValue.
    EXPECT_DOUBLE_EQ(11, copy.m_aExp[0].m_pData[2]);
    copy.Calc(0, 10); // computes on its own state
    EXPECT_DOUBLE_EQ(15, copy.m_aExp[0].GetValue(9));

    // A key with nothing but a name is enough to search a sorted list, since the comparison goes
    // by the name.
    CQNIndBase key;
    key.m_strName = "TEST";
    EXPECT_TRUE(key == t.ind); // a name alone finds the entry, whatever its group
    key.m_strName = "ABC";
    EXPECT_TRUE(key < t.ind);
    EXPECT_TRUE(t.ind > key);
    // Groups are compared by their id: different names with the same id are equal, and the same
    // name with different ids is ordered by the id.
    EXPECT_TRUE(CQNIndGroup(1, "a") == CQNIndGroup(1, "b"));
    EXPECT_TRUE(CQNIndGroup(0, "其他") < CQNIndGroup(2, "其他"));
}

TEST(ParamValue, RoundTripAndKeyOrder)
{
    CParamValue v;
    // A negative id marks the parameter of a user's own indicator. The sign must survive the trip,
    // as it keeps 3 and -3 apart in the key order.
    v.m_nID = -3;
    v.m_strIndName = "MACD";
    v.m_strParamName = "SHORT";
    v.m_nDataType = 4;
    v.m_nPeriod = 1;
    v.m_dValue = 10.5;
    CBuffer buf(256, TRUE);
    v.Write(buf, 0);
    CParamValue r;
    ASSERT_TRUE(r.Read(buf));
    EXPECT_EQ(0u, buf.GetBufferLen());
    EXPECT_TRUE(r == v);
    EXPECT_EQ(10.5, r.m_dValue);

    CParamValue other = v;
    other.m_dValue = 99; // the value is no part of the key
    EXPECT_TRUE(other == v);
    other.m_nID = 3; // the user indicator's negated id never meets the system one
    EXPECT_FALSE(other == v);
    EXPECT_TRUE(v < other);
    // Starts again from v, so that the period is the one difference. With all the other key fields
    // equal, it decides the order on its own.
    other = v;
    other.m_nPeriod = 2;
    EXPECT_TRUE(v < other);
    EXPECT_TRUE(other > v);

    CBuffer cut(256, TRUE);
    v.Write(cut, 0);
    CBuffer shorter(256, TRUE);
    // Drops the last two bytes. The read must throw before it changes the object, as the marker
    // name shows.
    shorter.Write(cut.GetBuffer(), cut.GetBufferLen() - 2);
    CParamValue keep;
    keep.m_strIndName = "KEEP";
    EXPECT_THROW(keep.Read(shorter), int);
    EXPECT_EQ(CString("KEEP"), keep.m_strIndName);
}

TEST(Ind_MRTJ, RoundTrip)
{
    CInd_MRTJ c;
    c.m_strLine = "K";
    c.m_nOper = 0x107; // only the low byte is stored
    c.m_strValue1 = "MA(C,5)";
    c.m_strValue2 = "20";
    CBuffer buf(256, TRUE);
    c.Write(buf);
    CInd_MRTJ r;
    ASSERT_TRUE(r.Read(buf));
    EXPECT_EQ(CString("K"), r.m_strLine);
    // 0x107 loses its upper part when stored: 0x107 & 0xFF is 7. An operator number above 255
    // would therefore come back as a different one.
    EXPECT_EQ(7, r.m_nOper);
    EXPECT_EQ(CString("MA(C,5)"), r.m_strValue1);
    EXPECT_EQ(CString("20"), r.m_strValue2);
}

} // namespace
