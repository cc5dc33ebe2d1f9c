// The formula engine against values worked out by hand or by plain loops written here.
#include "tests/platform/tavix/EngineTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

using namespace tavixtest;

namespace
{

// One row of the table: a formula with a single line and the value that line must have at each of
// the ten bars, because ExpectSeries also compares lengths.
struct Case
{
    const char* formula;
    std::vector<double> want;
};

TEST(FormulaEngine, HandComputedValues)
{
    const double N = NaN;
    // Worked from kCloses 10, 11, 12, 11, 13, 14, 12, 15, 16, 14. HHVBARS(C,3) at bar 3 sees 11,
    // 12, 11, so the highest is 1 bar back. FILTER(C>11,2) fires at bar 2 and mutes bars 3 and 4,
    // then fires again at 5 and 8. BACKSET marks bars 6 to 8 because 16 stands at bar 8. C/(C-11)
    // is missing where the close is 11. In the NOT/AND/OR row, bar 8 is 1 only if AND binds
    // tighter than OR.
    const Case cases[] = {
        {"MA(C,3);", {N, N, 11, 34 / 3.0, 12, 38 / 3.0, 13, 41 / 3.0, 43 / 3.0, 15}},
        {"SUM(C,0);", {10, 21, 33, 44, 57, 71, 83, 98, 114, 128}},
        {"REF(C,2);", {N, N, 10, 11, 12, 11, 13, 14, 12, 15}},
        {"REF(C,0);", kCloses},
        {"REF(C,20);", {N, N, N, N, N, N, N, N, N, N}},
        // window longer than the data: the highest value so far
        {"HHV(C,50);", {10, 11, 12, 12, 13, 14, 14, 15, 16, 16}},
        {"LLV(C,2);", {10, 10, 11, 11, 11, 13, 12, 12, 15, 14}},
        {"HHVBARS(C,3);", {0, 0, 0, 1, 0, 0, 1, 0, 0, 1}},
        {"CROSS(C,12.5);", {N, 0, 0, 0, 1, 0, 0, 1, 0, 0}},
        {"COUNT(C>REF(C,1),3);", {N, 1, 2, 2, 2, 2, 2, 2, 2, 2}},
        {"BARSLAST(C<REF(C,1));", {N, N, N, 0, 1, 2, 0, 1, 2, 0}},
        {"IF(C>12,1,-1);", {-1, -1, -1, -1, 1, 1, -1, 1, 1, 1}},
        {"C/(C-11);", {-10, N, 12, N, 6.5, 14 / 3.0, 12, 3.75, 16 / 5.0, 14 / 3.0}},
        {"MAX(C,12)+MIN(C,11)*0;", {12, 12, 12, 12, 13, 14, 12, 15, 16, 14}},
        {"EVERY(C>10,2);", {N, 0, 1, 1, 1, 1, 1, 1, 1, 1}},
        {"EXIST(C>15,3);", {0, 0, 0, 0, 0, 0, 0, 0, 1, 1}},
        {"BARSCOUNT(C);", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
        {"FILTER(C>11,2);", {0, 0, 1, 0, 0, 1, 0, 0, 1, 0}},
        {"BACKSET(C=16,3);", {0, 0, 0, 0, 0, 0, 1, 1, 1, 0}},
        {"NOT(C>12) AND C>10 OR C=16;", {0, 1, 1, 1, 0, 0, 1, 0, 1, 0}},
        {"CONST(C);", {14, 14, 14, 14, 14, 14, 14, 14, 14, 14}},
    };
    // Run hands on a raw pointer into this buffer, so it has to outlive every runner that reads
    // it.
    auto records = DayRecords(BarsFromCloses(kCloses));
    for (const Case& c : cases)
    {
        Runner r;
        // ASSERT, not EXPECT: a failed Compile drops the evaluator, and Run would then go through
        // a null pointer.
        ASSERT_EQ("", r.Compile(c.formula)) << c.formula;
        r.Run(records, 0, 10, 10);
        ExpectSeries(c.want, r.Line(0), c.formula);
    }
}

// Each smoothing against a loop written from its definition: EMA and SMA start from the first
// value itself.
TEST(FormulaEngine, RecursionsFollowTheirDefinition)
{
    std::vector<double> closes;
    for (int i = 0; i < 60; ++i)
        closes.push_back(20 + 5 * std::sin(i * 0.3) + i * 0.1);
    auto records = DayRecords(BarsFromCloses(closes));
    // Turns a one-bar step (value, previous result) into a whole series. Bar 0 takes the close
    // itself without calling the step.
    auto loop = [&](std::function<double(double, double)> step)
    {
        std::vector<double> out;
        double y = closes[0];
        for (size_t i = 0; i < closes.size(); ++i)
        {
            y = i ? step(closes[i], y) : closes[0];
            out.push_back(y);
        }
        return out;
    };
    // The weights follow from the arguments: EMA(C,12) gives the new value 2/(12+1), SMA(C,9,2)
    // gives it 2/9, DMA its own 0.25 and MEMA(C,5) 1/5. The rest goes to the previous result.
    struct R
    {
        const char* formula;
        std::function<double(double, double)> step;
    } cases[] = {
        {"EMA(C,12);", [](double x, double y) { return (2 * x + 11 * y) / 13; }},
        {"SMA(C,9,2);", [](double x, double y) { return (2 * x + 7 * y) / 9; }},
        {"DMA(C,0.25);", [](double x, double y) { return 0.25 * x + 0.75 * y; }},
        {"MEMA(C,5);", [](double x, double y) { return (x + 4 * y) / 5; }},
    };
    for (auto& c : cases)
    {
        Runner r;
        ASSERT_EQ("", r.Compile(c.formula));
        r.Run(records, 0, 60, 60);
        ExpectSeries(loop(c.step), r.Line(0), c.formula);
    }
}

TEST(FormulaEngine, MacdAndKdjAgainstLoops)
{
    std::vector<double> closes;
    for (int i = 0; i < 200; ++i)
        closes.push_back(50 + 10 * std::sin(i * 0.11) + 3 * std::cos(i * 0.7));
    auto bars = BarsFromCloses(closes);
    auto records = DayRecords(bars);
    Runner r;
    // Set before Compile, which takes the known parameter names from this map; a name added later
    // would not be found by the formula.
    r.params = {{"SHORT", 12}, {"LONG", 26}, {"MID", 9}};
    ASSERT_EQ("", r.Compile("DIF:EMA(CLOSE,SHORT)-EMA(CLOSE,LONG);\r\n"
                            "DEA:EMA(DIF,MID);\r\n"
                            "MACD:(DIF-DEA)*2,COLORSTICK;"));
    r.Run(records, 0, 200, 200);
    std::vector<double> dif, dea, macd;
    // Both averages start at the first close, so DIF and DEA are 0 at bar 0.
    double e12 = closes[0], e26 = closes[0], d = 0;
    for (size_t i = 0; i < closes.size(); ++i)
    {
        if (i)
        {
            e12 = (2 * closes[i] + 11 * e12) / 13;
            e26 = (2 * closes[i] + 25 * e26) / 27;
        }
        double x = e12 - e26;
        // MID is 9, so the new DIF weighs 2/10 and the previous DEA 8/10.
        d = i ? (2 * x + 8 * d) / 10 : x;
        dif.push_back(x);
        dea.push_back(d);
        macd.push_back((x - d) * 2);
    }
    ExpectSeries(dif, r.Line("DIF"), "DIF");
    ExpectSeries(dea, r.Line("DEA"), "DEA");
    ExpectSeries(macd, r.Line("MACD"), "MACD");

    Runner k;
    k.params = {{"N", 9}, {"M1", 3}, {"M2", 3}};
    ASSERT_EQ("", k.Compile("RSV:=(CLOSE-LLV(LOW,N))/(HHV(HIGH,N)-LLV(LOW,N))*100;"
                            "K:SMA(RSV,M1,1);D:SMA(K,M2,1);J:3*K-2*D;"));
    k.Run(records, 0, 200, 200);
    std::vector<double> kk, dd;
    double ks = 0, ds = 0;
    for (size_t i = 0; i < bars.size(); ++i)
    {
        double hh = -1e300, ll = 1e300;
        // The nine bars ending at i, fewer at the start. The test on i comes before the
        // subtraction because size_t would wrap: i = 3 starts at 0, i = 10 starts at 2.
        for (size_t j = i >= 8 ? i - 8 : 0; j <= i; ++j)
        {
            hh = std::max(hh, bars[j].high);
            ll = std::min(ll, bars[j].low);
        }
        // Never divides by zero: BarsFromCloses puts each high at least 1 above the close and each
        // low at least 1 below it.
        double rsv = (bars[i].close - ll) / (hh - ll) * 100;
        ks = i ? (rsv + 2 * ks) / 3 : rsv;
        ds = i ? (ks + 2 * ds) / 3 : ks;
        kk.push_back(ks);
        dd.push_back(ds);
    }
    ExpectSeries(kk, k.Line("K"), "K");
    ExpectSeries(dd, k.Line("D"), "D");
}

TEST(FormulaEngine, StatisticsOverFullWindows)
{
    auto records = DayRecords(BarsFromCloses(kCloses));
    Runner r;
    ASSERT_EQ(
        "",
        r.Compile("S:STD(C,4);P:STDP(C,4);A:AVEDEV(C,4);L:SLOPE(C,4);F:FORCAST(C,4);W:WMA(C,3);"));
    r.Run(records, 0, 10, 10);
    // Slides f over kCloses, passing the oldest value of the window first. With n = 4, bars 0 to 2
    // are missing and bar 3 gets the closes of bars 0 to 3; the index is computed only once it
    // cannot be negative.
    auto want = [&](std::function<double(const double*, int)> f, int n)
    {
        std::vector<double> out;
        for (int i = 0; i < 10; ++i)
            out.push_back(i + 1 < n ? NaN : f(&kCloses[static_cast<size_t>(i - n + 1)], n));
        return out;
    };
    auto mean = [](const double* x, int n)
    {
        double s = 0;
        for (int i = 0; i < n; ++i)
            s += x[i];
        return s / n;
    };
    auto sq = [&](const double* x, int n)
    {
        double m = mean(x, n), s = 0;
        for (int i = 0; i < n; ++i)
            s += (x[i] - m) * (x[i] - m);
        return s;
    };
    // Least-squares slope against positions 0 to n-1. For 10, 11, 12, 11 the sums are sx 6, sy 44,
    // sxy 68 and sxx 14, giving (272-264)/(56-36) = 0.4. It needs n of at least 2, or the divisor
    // is 0.
    auto slope = [&](const double* x, int n)
    {
        double sx = 0, sy = 0, sxy = 0, sxx = 0;
        for (int i = 0; i < n; ++i)
        {
            sx += i;
            sy += x[i];
            sxy += i * x[i];
            sxx += i * i;
        }
        return (n * sxy - sx * sy) / (n * sxx - sx * sx);
    };
    // STD divides by n-1 and STDP by n: for 10, 11, 12, 11 the squared deviations add up to 2,
    // giving the roots of 2/3 and 2/4.
    ExpectSeries(want([&](const double* x, int n) { return std::sqrt(sq(x, n) / (n - 1)); }, 4),
                 r.Line("S"), "STD");
    ExpectSeries(want([&](const double* x, int n) { return std::sqrt(sq(x, n) / n); }, 4),
                 r.Line("P"), "STDP");
    ExpectSeries(want(
                     [&](const double* x, int n)
                     {
                         double m = mean(x, n), s = 0;
                         for (int i = 0; i < n; ++i)
                             s += std::fabs(x[i] - m);
                         return s / n;
                     },
                     4),
                 r.Line("A"), "AVEDEV");
    ExpectSeries(want(slope, 4), r.Line("L"), "SLOPE");
    // The fitted line passes through the mean at the middle of the window, so its value at the
    // last bar lies (n-1)/2 steps further on: 11 + 0.4 * 1.5 = 11.6 at bar 3.
    ExpectSeries(
        want([&](const double* x, int n) { return mean(x, n) + slope(x, n) * (n - 1) / 2.0; }, 4),
        r.Line("F"), "FORCAST");
    ExpectSeries(want([](const double* x, int) { return (x[0] + 2 * x[1] + 3 * x[2]) / 6; }, 3),
                 r.Line("W"), "WMA");
}

TEST(FormulaEngine, LongCrossNeedsTheLineBelowForNBars)
{
    // A below B for bars 0-3, crosses at 4; below again only at 6, crosses at 7
    const std::vector<double> a = {1, 1, 1, 1, 5, 1, 1, 5, 5, 5};
    auto records = DayRecords(BarsFromCloses(a));
    Runner r;
    ASSERT_EQ("", r.Compile("LONGCROSS(C,3,3);"));
    r.Run(records, 0, 10, 10);
    // Bar 4 counts because bars 1 to 3 all lie below 3. Bar 7 does not, since bar 4 stood above.
    // Bars 0 to 2 are missing: three earlier bars do not exist yet.
    ExpectSeries({NaN, NaN, NaN, 0, 1, 0, 0, 0, 0, 0}, r.Line(0), "LONGCROSS");
}

TEST(FormulaEngine, MissingValuesStayMissing)
{
    // data begins at bar 3; the bars before hold nothing
    std::vector<Bar> bars = BarsFromCloses({0, 0, 0, 10, 11, 12, 11, 13});
    auto records = DayRecords(bars);
    Runner r;
    ASSERT_EQ("", r.Compile("A:MA(C,2);B:C/0;E:EMA(C,3);"));
    // Begins at bar 3, so Line returns five values. The zero closes before it must not be read:
    // EMA starts at 10, then (2*11 + 2*10)/4 = 10.5, and MA(C,2) is missing on its first bar.
    r.Run(records, 3, 8, 8);
    ExpectSeries({NaN, 10.5, 11.5, 11.5, 12}, r.Line("A"), "MA");
    ExpectSeries({NaN, NaN, NaN, NaN, NaN}, r.Line("B"), "C/0");
    ExpectSeries({10, 10.5, 11.25, 11.125, 12.0625}, r.Line("E"),
                 "EMA seed at the first bar with data");
}

TEST(FormulaEngine, AppendedBarRecomputesOnlyTheTail)
{
    std::vector<double> closes;
    for (int i = 0; i < 300; ++i)
        closes.push_back(30 + std::sin(i * 0.2) * 4);
    auto bars = BarsFromCloses(closes);
    // Ten spare records make 310; the second buffer has 301 bars and 9 spare. The count passed to
    // Run stays the same and only the end moves.
    auto records = DayRecords(bars, 10);
    const char* formula =
        "A:MA(C,20);B:EMA(C,10);H:HHV(H,15);K:SMA(C,5,1);X:CROSS(A,B);S:SUM(C,0);";
    Runner inc;
    ASSERT_EQ("", inc.Compile(formula));
    inc.Run(records, 0, 300, 310);
    // one more bar, and the last bar's close moves
    Bar extra = bars.back();
    extra.time += 1;
    extra.close = 40;
    bars.push_back(extra);
    bars[299].close = 25;
    auto records2 = DayRecords(bars, 9);
    inc.Run(records2, 0, 301, 310);
    // Bar 299 is the oldest one edited. A line may report a later bar, as its own values need not
    // change there: the edit leaves the high alone, so HHV(H,15) keeps its value at 299.
    for (size_t k = 0; k < 6; ++k)
        EXPECT_GE(inc.Eval().ChangedFrom(inc.Eval().GetProgram().lines[k].reg), 299) << k;

    // The reference: a new runner has no earlier run to build on, so it computes all 301 bars.
    Runner fresh;
    ASSERT_EQ("", fresh.Compile(formula));
    fresh.Run(records2, 0, 301, 310);
    for (size_t k = 0; k < 6; ++k)
        ExpectSeries(fresh.Line(k), inc.Line(k), "incremental line " + std::to_string(k));
}

TEST(FormulaEngine, ParameterChangeRecomputesEverything)
{
    auto records = DayRecords(BarsFromCloses(kCloses));
    Runner r;
    r.params = {{"N", 2}};
    ASSERT_EQ("", r.Compile("MA(C,N);"));
    r.Run(records, 0, 10, 10);
    // Changed without compiling again: the program holds the parameter's index, and its value is
    // asked for through ParamValue.
    r.params["N"] = 3;
    r.Run(records, 0, 10, 10);
    // With N = 3, bar 2 is (10+11+12)/3 = 11 and bar 1 is missing; values left from N = 2 would be
    // 11.5 and 10.5.
    EXPECT_NEAR(11, r.Line(0)[2], 1e-12);
    EXPECT_TRUE(std::isnan(r.Line(0)[1]));
}

struct ErrorCase
{
    const char* formula;
    const char* where; // "第L行第C列"
    const char* what;  // part of the message
};

TEST(FormulaEngine, CompileErrorsNameLineColumnAndWhat)
{
    // Columns start at 1 and count characters, not bytes: 收 in the row with Chinese names is at
    // column 7. A missing parenthesis is reported where it was expected, at the semicolon in
    // column 9, and a duplicate name at its expression, not at the name.
    const ErrorCase cases[] = {
        {"A:MA(C,5;", "第1行第9列", "')'"},
        {"A:MA(C);", "第1行第3列", "需要 2 个参数"},
        {"A:C+;", "第1行第5列", "缺少表达式"},
        {"A:XYZ+1;", "第1行第3列", "未知的名称: XYZ"},
        {"A:C;\r\nB:C*2,COLORPURPLE;", "第2行第7列", "未知的画线属性"},
        {"A:C;A:O;", "第1行第7列", "重复定义"},
        {"A:C {note", "第1行第5列", "注释"},
        {"A:C B:O;", "第1行第5列", "';'"},
        {"A:DYNAINFO(C);", "第1行第12列", "整数常数"},
        {"中文:MA(收盘,5);", "第1行第7列", "未知的名称: 收盘"},
        {"A:DRAWTEXT(C>O,L,'x')+1;", "第1行第3列", "单独成一个语句"},
        {"A:'text';", "第1行第3列", "文字"},
    };
    for (const ErrorCase& c : cases)
    {
        Runner r;
        std::string err = r.Compile(c.formula);
        // Also fails when the formula compiles, as the error text is then empty. EXPECT lets the
        // remaining rows run.
        EXPECT_NE(std::string::npos, err.find(c.where)) << c.formula << " -> " << err;
        EXPECT_NE(std::string::npos, err.find(c.what)) << c.formula << " -> " << err;
    }
}

TEST(FormulaEngine, ChineseNamesAndFullWidthPunctuation)
{
    auto records = DayRecords(BarsFromCloses(kCloses));
    Runner r;
    // full-width colon, parentheses, comma and semicolon, as a Chinese input method types them
    ASSERT_EQ("", r.Compile("均线：MA（C，3）；差:=C-均线;{说明}信号:差>0;"));
    r.Run(records, 0, 10, 10);
    // The signal is missing while the average is, rather than 0. At bar 2 the close 12 is above
    // the average 11, giving 1; at bar 3, 11 is below 34/3, giving 0.
    ExpectSeries({NaN, NaN, 1, 0, 1, 1, 0, 1, 1, 0}, r.Line("信号"), "信号");
}

} // namespace
