// The shipped indicator set: generated from data/indicators, loaded through the library, each
// indicator computed over the synthetic market's day bars and minutes; the standard ones
// against plain loops; the texts and flags the program tests for; and the generator's
// refusals.
#include "chart/indicators/AvailableIndManager.h"
#include "chart/indicators/QNIndClass.h"
#include "platform/tavix/BarRecord.h"
#include "testkit/Market.h"
#include "tests/support/TestSupport.h"
#include "tools/indgen/IndGen.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

namespace shippedind
{

namespace fs = std::filesystem;

// The build has to define the macro as a path, or nothing here compiles. The tests treat the
// folder as read-only input: the fault cases work on a copy of it.
const fs::path kSourceDir = PELVAR_IND_SOURCE_DIR;

// Binary mode keeps line ends untranslated, so byte comparisons see the real file. A file that
// can't be opened yields an empty string rather than an error, so callers have to check the size.
std::string ReadAll(const fs::path& path)
{
    std::ifstream f(path, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

// Replaces a file that already exists. The temporary stream is closed at the end of the statement,
// so whoever opens the file next sees the whole text.
void WriteAll(const fs::path& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// The same bars twice: as raw records for the library, and as plain series for the reference
// loops. Index i means the same bar in both. MinutesOf fills only the records and close, so the
// other series stay empty for minutes.
struct Bars
{
    short dataType = 4;
    std::vector<unsigned char> records;
    std::vector<double> open, high, low, close, volume, amount;
    // Counts closes, so a builder has to push exactly one close per record.
    int Count() const { return static_cast<int>(close.size()); }
};

// Day bars of a goods in the chart's 180-byte records (prices in yuan).
Bars DayBarsOf(const testkit::Market& market, DWORD id, size_t count)
{
    std::vector<testkit::DayBar> days = market.DayBars(id);
    // Drops the oldest bars so that the latest ones remain: with 620 days and a count of 500, the
    // first 120 go. A shorter history is kept whole, so callers needing an exact length have to
    // check it.
    if (days.size() > count)
        days.erase(days.begin(), days.end() - static_cast<std::ptrdiff_t>(count));
    Bars b;
    b.dataType = 4;
    b.records.assign(days.size() * tavix::kDayBarSize, 0);
    for (size_t i = 0; i < days.size(); ++i)
    {
        unsigned char* r = b.records.data() + i * tavix::kDayBarSize;
        const uint32_t t = days[i].date;
        // The order is that of the record's fields, eight bytes each from offset 8: open, high,
        // low, close, amount, volume. Amount comes before volume, unlike in the minute record.
        // Prices arrive in thousandths, so 12340 becomes 12.34.
        const double v[] = {days[i].open / 1000.0,  days[i].high / 1000.0,  days[i].low / 1000.0,
                            days[i].close / 1000.0, double(days[i].amount), double(days[i].volume)};
        // The date fills the first four bytes; bytes 4 to 7 stay zero from the assign above, as
        // does everything after the six doubles.
        std::memcpy(r, &t, 4);
        for (int k = 0; k < 6; ++k)
            std::memcpy(r + 8 + 8 * k, &v[k], 8);
        b.open.push_back(v[0]);
        b.high.push_back(v[1]);
        b.low.push_back(v[2]);
        b.close.push_back(v[3]);
        b.amount.push_back(v[4]);
        b.volume.push_back(v[5]);
    }
    return b;
}

// One day of minutes in the chart's 444-byte minute records.
Bars MinutesOf(const testkit::Market& market, DWORD id)
{
    // Needs a market with at least one day of minutes, since front() on an empty list is
    // undefined.
    const DWORD date = market.MinuteDays().front();
    std::vector<testkit::MinuteBar> mins = market.Minutes(id, date);
    Bars b;
    b.dataType = 2;
    b.records.assign(mins.size() * tavix::kMinuteBarSize, 0);
    for (size_t i = 0; i < mins.size(); ++i)
    {
        unsigned char* r = b.records.data() + i * tavix::kMinuteBarSize;
        // Drops the century and appends the time as four digits: date 20240614 and time 931 give
        // 2406140931. That exceeds a signed 32-bit integer, so the arithmetic has to stay
        // unsigned.
        const uint32_t t = (date % 1000000) * 10000 + mins[i].time;
        const double price = mins[i].close / 1000.0, vol = double(mins[i].volume),
                     amo = double(mins[i].amount);
        std::memcpy(r, &t, 4);
        // Price lies at offset 8, volume at 24 and amount at 32; the eight bytes at 16 stay zero.
        std::memcpy(r + 8, &price, 8);
        std::memcpy(r + 24, &vol, 8);
        std::memcpy(r + 32, &amo, 8);
        b.close.push_back(price);
    }
    return b;
}

// The first goods of the class that trades and has at least that many day bars.
DWORD PickGoods(const testkit::Market& market, testkit::GoodsClass cls, size_t days)
{
    // Takes the first match in the market's own order, so the choice is stable for a given market.
    // A result of 0 means no match.
    for (const testkit::MarketGoods& g : market.Goods())
        if (g.cls == cls && !g.suspended && market.DayBars(g.id).size() >= days)
            return g.id;
    return 0;
}

// The owner of a shipped indicator in the tests: the index's bars are the goods' own, the
// market counts fixed.
class Owner : public CQNIndBase
{
public:
    // Not owned. The bars have to outlive each calculation, because GetStockData reads through
    // this pointer. It stays null in the tests that only parse.
    const Bars* bars = nullptr;
    // Fixed answers keep the results independent of any live quote source: 600 and 400 for two
    // indexes, zero for the rest.
    double GetDynaValue(int, int nIndex) override
    {
        return nIndex == 66 ? 600 : (nIndex == 67 ? 400 : 0);
    }
    // Ignores which goods is asked for and returns a copy of the owner's own bars. The copy spans
    // all the records, so the requested data type must have the same record size as these bars.
    // The count is set first because it sizes the allocation.
    void GetStockData(int, short nDataType, short, void*& pBars, int& nCount) override
    {
        nCount = bars->Count();
        pBars = AllocBarArray(nCount, nDataType);
        std::memcpy(pBars, bars->records.data(), bars->records.size());
    }
};

// Generating the file and building the market happen once for the suite, while each test loads the
// generated file into its own library object. A test can therefore change its library without
// affecting the next one.
class ShippedSet : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // Has to come first, since Sys2() builds its path from this directory.
        s_dir = new testsupport::TempDir;
        std::string error;
        // The outcome is stored instead of checked here, so that SetUp can fail each test with the
        // generator's own message.
        s_generated = indgen::GenerateFile(kSourceDir.string(), Sys2(), error);
        s_error = error;
        s_market = new testkit::Market(58, 20240614);
    }
    static void TearDownTestSuite()
    {
        delete s_market;
        delete s_dir;
        // Cleared so that no dangling pointer survives the suite.
        s_market = nullptr;
        s_dir = nullptr;
    }
    void SetUp() override
    {
        ASSERT_TRUE(s_generated) << s_error;
        ASSERT_GT(m_lib.LoadIndFile(Sys2().c_str()), 0);
    }
    // Valid only between the suite's set-up and tear-down, while s_dir is set.
    static std::string Sys2() { return (s_dir->path() / "Sys2.daf").string(); }

    // Returns a reference into m_lib. ASSERT can't be used in a function that returns a value, so
    // a missing code records a failure and falls back to entry 0. That entry exists because SetUp
    // required a positive load result.
    const CQNIndBase& Ind(const char* code)
    {
        const int i = m_lib.FindInd(code);
        EXPECT_GE(i, 0) << code;
        return m_lib.m_arrInd[i < 0 ? 0 : i];
    }
    // Compiles a copy of the shipped indicator and computes it over the bars.
    std::unique_ptr<Owner> Compute(const char* code, const Bars& bars)
    {
        auto o = std::make_unique<Owner>();
        // Copies only the base part. The object remains an Owner, so the library's virtual calls
        // still reach the overrides above, and the library's own entry is left unparsed.
        static_cast<CQNIndBase&>(*o) = Ind(code);
        // Must be set before Calc, during which a formula may ask for stock data.
        o->bars = &bars;
        CString err;
        int pos = 0, len = 0;
        // The parse steps use EXPECT because this function returns a value; a failed parse is
        // reported with its error text and the calculation still goes ahead.
        EXPECT_TRUE(o->Str2Param(o->m_strParam, err, pos, len)) << code << err.GetString();
        EXPECT_TRUE(o->Str2Axe(o->m_strAxe, err, pos, len)) << code << err.GetString();
        EXPECT_TRUE(o->Str2Exp(o->m_strExp, err, pos, len)) << code << err.GetString();
        o->m_nDataType = bars.dataType;
        o->m_nPeriod = bars.dataType == 4 ? 5 : 0;
        o->Alloc(bars.Count());
        // The cast is needed because the parameter isn't const. The records remain the caller's
        // and must not be resized or destroyed while the calculation uses them.
        o->SetBars(const_cast<unsigned char*>(bars.records.data()), bars.Count(), 0, bars.Count());
        o->Calc(0, bars.Count());
        return o;
    }
    // Joins the catalogue's codes with the generator's extra ones, which the catalogue map doesn't
    // supply. The lists are simply appended; a code in both would just be computed twice.
    static std::vector<std::string> AllCodes()
    {
        CAvailableIndManager catalogue;
        catalogue.BuildCatalogue();
        std::vector<std::string> codes;
        for (const auto& e : catalogue.m_mapCodeCategory)
            codes.push_back(e.first.GetString());
        for (const char* extra : indgen::kExtraCodes)
            codes.push_back(extra);
        return codes;
    }

    CQNIndClass m_lib;
    static testsupport::TempDir* s_dir;
    static bool s_generated;
    static std::string s_error;
    static testkit::Market* s_market;
};

testsupport::TempDir* ShippedSet::s_dir = nullptr;
// Starts false, so SetUp fails unless the generator has reported success.
bool ShippedSet::s_generated = false;
std::string ShippedSet::s_error;
testkit::Market* ShippedSet::s_market = nullptr;

// Every line drawn and every drawing function's argument holds values up to the last bar.
TEST_F(ShippedSet, EveryIndicatorComputesOverDaysAndMinutes)
{
    // Asking for 500 days here is what lets DayBarsOf return exactly 500 below.
    const DWORD kShare = PickGoods(*s_market, testkit::GoodsClass::AShare, 500);
    const DWORD kIndex = PickGoods(*s_market, testkit::GoodsClass::Index, 1);
    ASSERT_NE(0u, kShare);
    ASSERT_NE(0u, kIndex);
    const Bars days = DayBarsOf(*s_market, kShare, 500);
    ASSERT_EQ(500, days.Count());
    const Bars minutes = MinutesOf(*s_market, kIndex);
    ASSERT_GT(minutes.Count(), 200);
    for (const std::string& code : AllCodes())
    {
        // Stops before Compute, which would otherwise carry on with the library's first indicator
        // and report misleading failures.
        ASSERT_GE(m_lib.FindInd(code.c_str()), 0) << code;
        for (const Bars* bars : {&days, &minutes})
        {
            auto o = Compute(code.c_str(), *bars);
            const int last = bars->Count() - 1;
            int drawn = 0;
            for (const CQNExp& e : o->m_aExp)
            {
                // Lines without a positive draw type are intermediate results and don't have to
                // reach the last bar.
                if (e.m_nDrawType <= 0)
                    continue;
                ++drawn;
                // A negative first index means that no bar holds a value. For 500 bars the last
                // index has to be 499.
                EXPECT_TRUE(e.m_bCalc && e.m_nFirst >= 0 && e.m_nLast == last)
                    << code << "." << e.m_strName.GetString() << " data type " << bars->dataType;
            }
            for (const CQNExp& e : o->m_aArg)
                EXPECT_TRUE(e.m_bCalc && e.m_nFirst >= 0 && e.m_nLast == last)
                    << code << " argument, data type " << bars->dataType;
            // An indicator may consist of drawing functions alone, so lines and functions are
            // counted together.
            EXPECT_GT(drawn + o->m_aDrawFunc.GetSize(), 0) << code;
        }
    }
}

// Spreads a computed line over all bars, with NaN where it has no value, so it can be compared
// index by index with the loops. An unknown name gives all NaN, which ExpectNear then reports as
// well.
std::vector<double> LineOf(const Owner& o, const char* name)
{
    const int k = o.FindExp(name);
    EXPECT_GE(k, 0) << name;
    std::vector<double> v(static_cast<size_t>(o.m_nBarCount), NAN);
    if (k < 0)
        return v;
    const CQNExp& e = o.m_aExp[k];
    // The check for i >= 0 matters for a line without values: its first index is negative and the
    // loop must not start.
    for (int i = e.m_nFirst; i >= 0 && i <= e.m_nLast; ++i)
        if (e.IsValid(i)) // hidden lines have no record
            v[i] = e.GetValue(i);
    return v;
}

// Sums each window afresh, so no rounding error builds up along the series. The first n - 1 places
// stay NaN: for n = 5 the first mean is at index 4. A series shorter than n gives only NaN.
std::vector<double> LoopMa(const std::vector<double>& x, int n)
{
    std::vector<double> out(x.size(), NAN);
    for (size_t i = n - 1; i < x.size(); ++i)
    {
        double s = 0;
        for (int k = 0; k < n; ++k)
            s += x[i - k];
        out[i] = s / n;
    }
    return out;
}

// Sample deviation, dividing by n - 1, so n must be at least 2. For 1, 2, 3 with n = 3 the mean is
// 2, the squares add up to 2, and the result is 1.
std::vector<double> LoopStd(const std::vector<double>& x, int n)
{
    std::vector<double> out(x.size(), NAN);
    const std::vector<double> ma = LoopMa(x, n);
    for (size_t i = n - 1; i < x.size(); ++i)
    {
        double s = 0;
        for (int k = 0; k < n; ++k)
            s += (x[i - k] - ma[i]) * (x[i - k] - ma[i]);
        out[i] = std::sqrt(s / (n - 1));
    }
    return out;
}

// Y = (m·X + (n-m)·Y') / n from the first value present.
std::vector<double> LoopSma(const std::vector<double>& x, double n, double m)
{
    std::vector<double> out(x.size(), NAN);
    bool have = false;
    double y = 0;
    for (size_t i = 0; i < x.size(); ++i)
    {
        // A gap leaves NaN in the output but keeps the running value, so the next real value
        // continues from before the gap.
        if (std::isnan(x[i]))
            continue;
        // The first value seeds the average unweighted. With n = 3 and m = 1, the inputs 30 and 60
        // give 30 and then (60 + 2 * 30) / 3 = 40.
        y = have ? (m * x[i] + (n - m) * y) / n : x[i];
        have = true;
        out[i] = y;
    }
    return out;
}

// Turns the usual weight 2 / (n + 1) into the form LoopSma takes: n = 9 gives 1 / 5. The divisor
// is 2.0 because n = 12 needs 6.5, which integer division would cut to 6.
std::vector<double> LoopEma(const std::vector<double>& x, int n)
{
    return LoopSma(x, (n + 1) / 2.0, 1.0);
}

// Compares only where the reference has a value; extra values in the computed line pass unnoticed.
// A fatal failure leaves this helper but not the calling test, so the later lines are still
// compared.
void ExpectNear(const std::vector<double>& want, const std::vector<double>& got, const char* what)
{
    ASSERT_EQ(want.size(), got.size()) << what;
    int compared = 0;
    for (size_t i = 0; i < want.size(); ++i)
    {
        if (std::isnan(want[i]))
            continue;
        ++compared;
        ASSERT_FALSE(std::isnan(got[i])) << what << " bar " << i;
        // The tolerance is absolute up to 1 and relative above it: a volume of 1000000 may differ
        // by 0.001.
        EXPECT_NEAR(want[i], got[i], 1e-9 * std::max(1.0, std::fabs(want[i])))
            << what << " bar " << i;
    }
    // Guards against a pass with hardly anything compared. Of 500 bars, a 60-bar mean still leaves
    // 441.
    EXPECT_GT(compared, 300) << what;
}

TEST_F(ShippedSet, StandardIndicatorsEqualPlainLoops)
{
    const Bars d =
        DayBarsOf(*s_market, PickGoods(*s_market, testkit::GoodsClass::AShare, 500), 500);
    const auto& c = d.close;
    {
        // Compute sets no parameter values itself, so the periods in these loops have to match the
        // shipped defaults. Changing a default in the sources means changing the numbers here.
        auto o = Compute("MA", d);
        ExpectNear(LoopMa(c, 5), LineOf(*o, "MA1"), "MA1");
        ExpectNear(LoopMa(c, 10), LineOf(*o, "MA2"), "MA2");
        ExpectNear(LoopMa(c, 20), LineOf(*o, "MA3"), "MA3");
        ExpectNear(LoopMa(c, 60), LineOf(*o, "MA4"), "MA4");
    }
    {
        auto o = Compute("VOL", d);
        ExpectNear(d.volume, LineOf(*o, "VOLUME"), "VOLUME");
        ExpectNear(LoopMa(d.volume, 5), LineOf(*o, "MAVOL1"), "MAVOL1");
        ExpectNear(LoopMa(d.volume, 10), LineOf(*o, "MAVOL2"), "MAVOL2");
    }
    {
        auto o = Compute("MACD", d);
        std::vector<double> dif(c.size()), dea, macd(c.size());
        const auto e12 = LoopEma(c, 12), e26 = LoopEma(c, 26);
        for (size_t i = 0; i < c.size(); ++i)
            dif[i] = e12[i] - e26[i];
        // Needs the finished dif series. Both averages start at bar 0, so no leading bars are
        // skipped.
        dea = LoopEma(dif, 9);
        for (size_t i = 0; i < c.size(); ++i)
            macd[i] = (dif[i] - dea[i]) * 2;
        ExpectNear(dif, LineOf(*o, "DIF"), "DIF");
        ExpectNear(dea, LineOf(*o, "DEA"), "DEA");
        ExpectNear(macd, LineOf(*o, "MACD"), "MACD");
    }
    {
        auto o = Compute("KDJ", d);
        std::vector<double> rsv(c.size()), j(c.size());
        for (size_t i = 0; i < c.size(); ++i)
        {
            double hh = d.high[i], ll = d.low[i];
            // The window is nine bars including the current one, cut short at the start: bar 3
            // looks at 0 to 3, bar 20 at 12 to 20. The test on i keeps the unsigned subtraction
            // from wrapping.
            for (size_t k = i >= 8 ? i - 8 : 0; k <= i; ++k)
            {
                hh = std::max(hh, d.high[k]);
                ll = std::min(ll, d.low[k]);
            }
            // With no spread between high and low the ratio has no value. NaN makes LoopSma skip
            // the bar and carry its average on.
            rsv[i] = hh > ll ? (c[i] - ll) / (hh - ll) * 100 : NAN;
        }
        const auto k = LoopSma(rsv, 3, 1), dd = LoopSma(k, 3, 1);
        // Can leave the range 0 to 100: K = 90 and D = 70 give 130.
        for (size_t i = 0; i < c.size(); ++i)
            j[i] = 3 * k[i] - 2 * dd[i];
        ExpectNear(k, LineOf(*o, "K"), "K");
        ExpectNear(dd, LineOf(*o, "D"), "D");
        ExpectNear(j, LineOf(*o, "J"), "J");
    }
    {
        auto o = Compute("RSI", d);
        // Bar 0 has no previous close, so it stays NaN and the averages are seeded from bar 1.
        std::vector<double> up(c.size(), NAN), all(c.size(), NAN);
        for (size_t i = 1; i < c.size(); ++i)
        {
            // A rise of 0.4 adds 0.4 to both series; a fall of 0.4 adds 0 here and 0.4 to the
            // other.
            up[i] = std::max(c[i] - c[i - 1], 0.0);
            all[i] = std::fabs(c[i] - c[i - 1]);
        }
        const char* names[] = {"RSI1", "RSI2", "RSI3"};
        const int ns[] = {6, 12, 24};
        for (int t = 0; t < 3; ++t)
        {
            const auto a = LoopSma(up, ns[t], 1), b = LoopSma(all, ns[t], 1);
            std::vector<double> rsi(c.size(), NAN);
            // Avoids dividing by zero while no close has moved. NaN also passes this test, but the
            // quotient is then NaN and the bar is skipped in the comparison.
            for (size_t i = 0; i < c.size(); ++i)
                if (b[i] != 0)
                    rsi[i] = a[i] / b[i] * 100;
            ExpectNear(rsi, LineOf(*o, names[t]), names[t]);
        }
    }
    {
        auto o = Compute("BOLL", d);
        const auto mid = LoopMa(c, 20), sd = LoopStd(c, 20);
        std::vector<double> ub(c.size()), lb(c.size());
        for (size_t i = 0; i < c.size(); ++i)
        {
            // NaN carries through the sum, so the bands begin at bar 19 together with the mean.
            ub[i] = mid[i] + 2 * sd[i];
            lb[i] = mid[i] - 2 * sd[i];
        }
        ExpectNear(mid, LineOf(*o, "BOLL"), "BOLL");
        ExpectNear(ub, LineOf(*o, "UB"), "UB");
        ExpectNear(lb, LineOf(*o, "LB"), "LB");
    }
}

// The texts and flags the chart and the tab bars test for.
TEST_F(ShippedSet, TextsAndFlagsThePartsTestFor)
{
    struct Row
    {
        const char* code;
        const char* exp; // expected expression text, or a part of it when contains
        bool contains;
        int mainChart; // -1: not checked
    };
    // In the rows compared exactly, the expression text is just the indicator's own code. The one
    // partial match looks for a name inside a longer text.
    const Row rows[] = {
        {"VOL", "VOL", false, 0},
        {"AMOUNT", "AMOUNT", false, -1},
        {"MA", "MA", false, 1},
        {"仓位", "仓位", false, 0},
        {"大盘均线", "大盘分时均线", true, -1},
        {"MACD", "MACD", false, 0},
        {"KDJ", "KDJ", false, 0},
        {"ARBR", "ARBR", false, 0},
        {"CR", "CR", false, 0},
        {"DMA", "DMA", false, 0},
        {"EMV", "EMV", false, 0},
        {"RSI", "RSI", false, 0},
        {"BOLL", "BOLL", false, 1},
        {"EMA", "EMA", false, 1},
        {"SAR", "SAR", false, 1},
        {"BBI", "BBI", false, 1},
        {"BBIBOLL", "BBIBOLL", false, 1},
        {"ENV", "ENV", false, 1},
        {"MIKE", "MIKE", false, 1},
        {"CDP", "CDP", false, 1},
        {"ZIG", "ZIG", false, 1},
    };
    for (const Row& r : rows)
    {
        const CQNIndBase& ind = Ind(r.code);
        const std::string exp = ind.m_strExp.GetString();
        if (r.contains)
        {
            EXPECT_NE(std::string::npos, exp.find(r.exp)) << r.code;
        }
        else
        {
            EXPECT_EQ(r.exp, exp) << r.code;
        }
        if (r.mainChart >= 0)
        {
            EXPECT_EQ(r.mainChart, ind.m_bMainChart ? 1 : 0) << r.code;
        }
        EXPECT_EQ(1, ind.m_nFileID) << r.code;
    }
    EXPECT_LT(m_lib.FindInd("MLX"), 0);
    EXPECT_TRUE(Ind("仓位").m_bPrecis);

    // Bounded oscillators fix their range from 0 to 100.
    for (const char* code : {"RSI", "WR", "PSY", "KD", "SLOWKD", "仓位"})
    {
        // Parsing only, so bars stays null. The copy is needed because the parse fills the
        // object's axis list.
        Owner o;
        static_cast<CQNIndBase&>(o) = Ind(code);
        CString err;
        int pos = 0, len = 0;
        ASSERT_TRUE(o.Str2Axe(o.m_strAxe, err, pos, len)) << code;
        // Two entries at least, so that the first and last checked below are different marks.
        // Those in between are free.
        ASSERT_GE(o.m_aAxe.GetSize(), 2) << code;
        EXPECT_EQ(0.0, o.m_aAxe[0]) << code;
        EXPECT_EQ(100.0, o.m_aAxe[o.m_aAxe.GetSize() - 1]) << code;
    }

    // Group ids follow the category: stored parameter values are keyed by them.
    const std::map<std::string, int> kGroupOf = {
        {"特色", 10}, {"趋向", 11}, {"量能", 12}, {"压力", 13}, {"其他", 14}};
    CAvailableIndManager catalogue;
    catalogue.BuildCatalogue();
    for (INT_PTR i = 0; i < m_lib.m_arrInd.GetSize(); ++i)
    {
        const CQNIndBase& ind = m_lib.m_arrInd[i];
        const std::string cat = catalogue.GetIndCategory(ind.m_strName).GetString();
        // Indicators without a category belong to group 15. A category missing from the map makes
        // at() throw, which fails the test until its group is added above.
        EXPECT_EQ(cat.empty() ? 15 : kGroupOf.at(cat), ind.m_Group.m_nID)
            << ind.m_strName.GetString();
        EXPECT_FALSE(ind.m_strUsage.IsEmpty()) << ind.m_strName.GetString();
    }
}

// Collects what the whole library uses and checks coverage at the end, so removing the only
// indicator with some draw type fails here even if every other indicator still works.
TEST_F(ShippedSet, EveryDrawTypeAndKindOccursAndDefaultsLieInRange)
{
    std::set<int> types, kinds;
    for (INT_PTR i = 0; i < m_lib.m_arrInd.GetSize(); ++i)
    {
        Owner o;
        static_cast<CQNIndBase&>(o) = m_lib.m_arrInd[i];
        const char* code = o.m_strName.GetString();
        CString err;
        int pos = 0, len = 0;
        ASSERT_TRUE(o.Str2Param(o.m_strParam, err, pos, len)) << code;
        ASSERT_TRUE(o.Str2Exp(o.m_strExp, err, pos, len)) << code;
        for (const CQNExp& e : o.m_aExp)
            types.insert(e.m_nDrawType);
        for (const CQNDrawFunc& f : o.m_aDrawFunc)
            kinds.insert(f.m_nKind);
        // Both bounds are inclusive: a default equal to the minimum or maximum passes.
        for (const CQNParam& p : o.m_aParam)
            EXPECT_TRUE(p.m_dMin <= p.m_dDefault && p.m_dDefault <= p.m_dMax)
                << code << "." << p.m_strName.GetString();
    }
    for (int t = 1; t <= 10; ++t)
        EXPECT_TRUE(types.count(t)) << "draw type " << t;
    // Kind 6 is not required to occur; the list has to name the kinds one by one for that reason.
    for (int k : {0, 1, 2, 3, 4, 5, 7})
        EXPECT_TRUE(kinds.count(k)) << "drawing function kind " << k;
}

// The generator over a copy of the sources with one fault: it fails naming the file, and
// leaves no output behind.
TEST(IndGen, RefusesFaultsAndLeavesNoFile)
{
    struct Case
    {
        const char* what;
        const char* file; // written into the copy ("" for none)
        const char* text;
        const char* remove;  // source removed from the copy ("" for none)
        const char* message; // part of the error
    };
    // A complete source in itself; it becomes a fault only when added as a second file defining
    // MA. The cases keep a pointer into this string, so it has to outlive them.
    const std::string good = "code: MA\ngroup: 11 trend\nparam: N,1,10,5\nformula:\nA:MA(C,N);\n"
                             "usage:\nmean\n";
    const Case cases[] = {
        {"formula error", "BIAS.ind",
         "code: BIAS\ngroup: 11 trend\nformula:\nA:C;\nB:MA(C,5)+XYZ;\nusage:\nbias\n", "",
         "BIAS.ind:5:"},
        {"duplicate code", "MA2.ind", good.c_str(), "", "MA2.ind: code MA defined twice"},
        {"minimum above maximum", "BIAS.ind",
         "code: BIAS\ngroup: 11 trend\nparam: N,10,1,5\nformula:\nA:C;\nusage:\nbias\n", "",
         "BIAS.ind:3: parameter N: minimum exceeds maximum"},
        {"default outside", "BIAS.ind",
         "code: BIAS\ngroup: 11 trend\nparam: N,1,10,50\nformula:\nA:C;\nusage:\nbias\n", "",
         "BIAS.ind:3: parameter N: default outside"},
        {"code not in catalogue", "XYZ.ind",
         "code: XYZ\ngroup: 14 other\nformula:\nA:C;\nusage:\nnone\n", "",
         "XYZ.ind: code XYZ is not in the catalogue"},
        {"catalogue code without source", "", "", "RSI.ind", "catalogue code RSI has no source"},
        {"empty usage", "BIAS.ind", "code: BIAS\ngroup: 11 trend\nformula:\nA:C;\nusage:\n  \n", "",
         "BIAS.ind: empty usage text"},
        {"unknown key", "BIAS.ind", "code: BIAS\ngroupe: 11 x\nformula:\nA:C;\nusage:\nx\n", "",
         "BIAS.ind:2: unknown key"},
        {"not UTF-8", "BIAS.ind", "code: BIAS\ngroup: 11 \xC7\xF7\nformula:\nA:C;\nusage:\nx\n", "",
         "BIAS.ind: not UTF-8"},
    };
    for (const Case& c : cases)
    {
        // A new directory for each case, so that one fault never carries over into the next.
        testsupport::TempDir dir;
        const fs::path src = dir.path() / "src";
        fs::copy(kSourceDir, src);
        if (*c.remove)
            fs::remove(src / c.remove);
        // Overwrites a copied source of the same name, so the case has one fault and not an
        // additional duplicate.
        if (*c.file)
            WriteAll(src / c.file, c.text);
        const fs::path out = dir.path() / "Sys2.daf";
        // An output from an earlier run has to disappear too; otherwise a failed run could leave
        // an old file that looks current.
        WriteAll(out, "stale");
        std::string error;
        EXPECT_FALSE(indgen::GenerateFile(src.string(), out.string(), error)) << c.what;
        // Only a part is compared, leaving the generator free to add text around it.
        EXPECT_NE(std::string::npos, error.find(c.message)) << c.what << ": " << error;
        EXPECT_FALSE(fs::exists(out)) << c.what;
    }
}

TEST(IndGen, TwoRunsGiveTheSameBytes)
{
    testsupport::TempDir dir;
    std::string error;
    const fs::path a = dir.path() / "a.daf", b = dir.path() / "b.daf";
    ASSERT_TRUE(indgen::GenerateFile(kSourceDir.string(), a.string(), error)) << error;
    ASSERT_TRUE(indgen::GenerateFile(kSourceDir.string(), b.string(), error)) << error;
    const std::string bytes = ReadAll(a);
    // Without this, two files that couldn't be read would both be empty strings and count as
    // equal.
    EXPECT_GT(bytes.size(), 1000u);
    EXPECT_EQ(bytes, ReadAll(b));
    // header "vdk ind v3.00", file id 1
    EXPECT_EQ(0, bytes.compare(2, 13, "vdk ind v3.00"));
}

} // namespace shippedind
