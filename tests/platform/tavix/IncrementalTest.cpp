// Incremental computing against whole computing: an indicator kept up to date through a long
// random history of appended, changed, edited and removed bars must hold, after every step,
// exactly the values (to the bit) and validity of the same indicator computed whole.
#include "platform/tavix/BarLog.h"
#include "platform/tavix/QNIndBase.h"
#include "tests/platform/tavix/EngineTestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <functional>
#include <limits>
#include <random>

using namespace tavixtest;

namespace incrementaltest
{

// The chart's set and the windows, recursions and conditions that keep state between bars.
const char* const kFormulas[] = {
    "MA1:MA(C,5);MA2:MA(C,10);MA3:MA(C,20);MA4:MA(C,60);",
    "E1:EMA(C,12);E2:EMA(C,26);",
    "DIF:EMA(CLOSE,12)-EMA(CLOSE,26);DEA:EMA(DIF,9);MACD:(DIF-DEA)*2,COLORSTICK;",
    "LC:=REF(CLOSE,1);RSI:SMA(MAX(CLOSE-LC,0),14,1)/SMA(ABS(CLOSE-LC),14,1)*100;",
    "BOLL:MA(CLOSE,20);UB:BOLL+2*STD(CLOSE,20);LB:BOLL-2*STD(CLOSE,20);",
    "RSV:=(CLOSE-LLV(LOW,9))/(HHV(HIGH,9)-LLV(LOW,9))*100;K:SMA(RSV,3,1);D:SMA(K,3,1);J:3*K-2*D;",
    "R1:REF(C,3);R2:REF(C,BARSLAST(C>O)+1);R0:REF(C,0);",
    "H1:HHV(H,BARSLAST(C<O)+1);L1:LLV(L,1+BARSLAST(C>O));H0:HHV(H,0);HB:HHVBARS(H,7);"
    "LB:LLVBARS(L,30);",
    "S1:SMA(C,5,2);X:CROSS(MA(C,5),MA(C,10));N1:COUNT(C>O,10);N0:COUNT(C>O,0);"
    "EX:EXIST(C>O,4);EV:EVERY(C>O,3);",
    "S0:SUM(V,0);S5:SUM(V,5);SV:SUM(C,BARSLAST(C<O)+1);I:IF(C>O,C,O);BL:BARSLAST(C>REF(C,1));",
    // division by zero inside windows (a bar with close equal to open)
    "Q:=C/(C-O);M:MA(Q,5);T:SUM(Q,3);SD:STD(Q,4);CN:COUNT(Q>0,6);HQ:HHV(Q,5);",
    "A1:STDP(C,10);A2:VAR(C,10);A3:VARP(C,15);A4:AVEDEV(C,10);A5:DEVSQ(C,8);A6:WMA(C,10);"
    "A7:SLOPE(C,12);A8:FORCAST(C,12);A9:STD(C,250);",
    "MV:MA(C,BARSLAST(C>O)+2);BS:BARSSINCE(C>O);BC:BARSCOUNT(C);BLC:BARSLASTCOUNT(C>O);"
    "FL:FILTER(C>O,3);LX:LONGCROSS(C,MA(C,5),2);",
    "DM:DMA(C,0.3);EM:EXPMA(C,5);ME:MEMA(C,7);",
    // pointwise operations alone and in fused trees, over zero divisors, missing values,
    // negative roots and logarithms (a live update computes its one bar apart from the loops)
    "D0:C-O;D1:C/(C-O);D2:(C>O)+(C<O)*2+(C>=O)*4+(C<=O)*8+(C=O)*16+(C<>O)*32;D8:-C;D9:C*2;"
    "D3:(C>O AND O>REF(C,1))+(C>O OR O>REF(C,1))*2;D4:MAX(C-O,0)+MIN(C-O,0)*2-ABS(O-C);"
    "D5:IF(C>O,H,L);D6:IF(C-O,REF(C,2),V);D7:SQRT(C-O)+LN(O-REF(C,1))+SIGN(C-O)+NOT(C>O);"
    "DA:POW(C-O,2)+MOD(V,7);",
    // scalars, fields of the bars' times, extra inputs and whole-range instructions beside
    // windows and fused trees
    "N:=2*3;SR:SAR(10,2,20);ZG:ZIG(3,5);DT:DATE;MN:MONTH+C*0;TB:TOTALBARSCOUNT;"
    "CB:CURRBARSCOUNT;PK:PERIOD+MA(C,N);SB:SUMBARS(V,20000);LB:ISLASTBAR;BP:BARPOS;",
};

// A bar of a made-up walk; about one bar in eight closes at its open.
Bar NextBar(std::mt19937& rng, double& price, uint32_t time)
{
    std::uniform_real_distribution<double> step(-0.03, 0.03);
    Bar b;
    b.time = time;
    b.open = price;
    price = std::max(1.0, price * (1 + step(rng)));
    b.close = rng() % 8 == 0 ? b.open : price;
    b.high = std::max(b.open, b.close) * (1 + std::fabs(step(rng)) / 3);
    b.low = std::min(b.open, b.close) * (1 - std::fabs(step(rng)) / 3);
    b.volume = 1000 + static_cast<double>(rng() % 5000);
    b.amount = b.volume * b.close;
    return b;
}

CQNIndBase MakeIndicator(const char* formula)
{
    CQNIndBase ind;
    ind.m_strFormula = formula;
    CString err;
    int pos = 0, len = 0;
    EXPECT_TRUE(ind.Str2Param("", err, pos, len));
    EXPECT_TRUE(ind.Str2Exp("", err, pos, len)) << formula << ": " << err.StdString();
    ind.m_nDataType = 4;
    ind.m_nPeriod = 5;
    return ind;
}

// Values and validity bit for bit, first and last bar with a value.
void ExpectSame(const CQNIndBase& whole, const CQNIndBase& inc, int end, const std::string& what)
{
    ASSERT_EQ(whole.m_aExp.GetSize(), inc.m_aExp.GetSize());
    for (INT_PTR k = 0; k < whole.m_aExp.GetSize(); ++k)
    {
        const CQNExp& w = whole.m_aExp[k];
        const CQNExp& g = inc.m_aExp[k];
        ASSERT_EQ(w.m_nFirst, g.m_nFirst) << what << " line " << k;
        ASSERT_EQ(w.m_nLast, g.m_nLast) << what << " line " << k;
        // records compared whole first; hidden lines served from their registers bar by bar
        if (end <= 0 ||
            (w.m_pData && g.m_pData &&
             std::memcmp(w.m_pData, g.m_pData, sizeof(double) * static_cast<size_t>(end)) == 0 &&
             std::memcmp(w.m_pValid, g.m_pValid, static_cast<size_t>(end)) == 0))
            continue;
        for (int i = 0; i < end; ++i)
        {
            ASSERT_EQ(w.IsValid(i), g.IsValid(i)) << what << " line " << k << " bar " << i;
            double a = w.GetValue(i), b = g.GetValue(i);
            ASSERT_EQ(0, std::memcmp(&a, &b, sizeof a))
                << what << " line " << k << " bar " << i << ": whole " << a << " incremental " << b
                << " differ by " << a - b;
        }
    }
}

// The bar buffer as the chart keeps it: either a buffer with room to spare whose end index
// moves (the count stays), or a buffer exactly as long as the bars (the count moves and the
// array is made anew).
struct History
{
    std::vector<Bar> bars;
    std::vector<unsigned char> records;
    bool spare = false;
    int first = 0; // first bar with data

    void Write()
    {
        int extra = spare ? 400 - static_cast<int>(bars.size()) : 0;
        records = DayRecords(bars, std::max(0, extra));
    }
    int Count() const { return spare ? 400 : static_cast<int>(bars.size()); }
    void Hand(CQNIndBase& ind) const
    {
        ind.SetBars(const_cast<unsigned char*>(records.data()), Count(), first,
                    static_cast<int>(bars.size()));
    }
};

// `count` bars of a made-up walk, one a day from 2000-01-01, written as records.
History MadeUpHistory(std::mt19937& rng, double& price, int count)
{
    History h;
    for (int i = 0; i < count; ++i)
        h.bars.push_back(NextBar(rng, price, 20000101 + static_cast<uint32_t>(i)));
    h.Write();
    return h;
}

// `whole` computed anew over the bars up to `end` and compared with the incremental `inc`.
void ExpectSameAsWhole(CQNIndBase& whole, const History& h, const CQNIndBase& inc, int end,
                       const std::string& what)
{
    whole.Alloc(h.Count());
    h.Hand(whole);
    whole.Calc(0, end);
    ExpectSame(whole, inc, end, what);
}

// How the incremental indicator learns where its bars changed: from the caller's hint half of
// the time and else by comparing (Compared), or from the bars' owner's log, which it shares with
// another indicator that reads other fields and computes before it (Logged).
enum class Learn
{
    Compared,
    Logged,
};

void RunHistory(const char* formula, unsigned seed, bool spare, int first,
                Learn learn = Learn::Compared)
{
    std::mt19937 rng(seed);
    double price = 20;
    History h;
    h.spare = spare;
    h.first = first;
    for (int i = 0; i < 150; ++i)
        h.bars.push_back(NextBar(rng, price, 20000101 + static_cast<uint32_t>(i)));
    h.Write();
    CQNIndBase inc = MakeIndicator(formula);
    CQNIndBase other = MakeIndicator("W:HHV(H,4)-LLV(L,3);A:MA(AMOUNT,3);");
    std::shared_ptr<tavix::BarLog> log;
    if (learn == Learn::Logged)
    {
        log = std::make_shared<tavix::BarLog>();
        inc.SetBarLog(log);
        other.SetBarLog(log);
        other.Alloc(h.Count());
        h.Hand(other);
        other.Calc(0, static_cast<int>(h.bars.size()));
    }
    inc.Alloc(h.Count());
    h.Hand(inc);
    inc.Calc(0, static_cast<int>(h.bars.size()));
    CQNIndBase whole = MakeIndicator(formula);

    for (int step = 0; step < 250; ++step)
    {
        int n = static_cast<int>(h.bars.size());
        int from = n; // first bar that differs from the last Calc
        unsigned what = rng() % 100;
        std::string name;
        if (what < 35 && n < 390)
        {
            name = "append";
            h.bars.push_back(NextBar(rng, price, h.bars.back().time + 1));
            from = n;
        }
        else if (what < 70)
        {
            name = "last bar";
            Bar& b = h.bars.back();
            b.close = rng() % 6 == 0 ? b.open
                                     : b.close * (1 + (static_cast<int>(rng() % 21) - 10) * 1e-3);
            b.high = std::max(b.high, b.close);
            b.low = std::min(b.low, b.close);
            b.volume += static_cast<double>(rng() % 300);
            from = n - 1;
        }
        else if (what < 85)
        {
            name = "older bar";
            int i = static_cast<int>(rng() % static_cast<unsigned>(n));
            h.bars[static_cast<size_t>(i)].close *= 1.01;
            h.bars[static_cast<size_t>(i)].high *= 1.01;
            from = i;
        }
        else if (n > first + 2)
        {
            name = "removal";
            h.bars.pop_back();
            from = n - 1;
        }
        n = static_cast<int>(h.bars.size());
        if (spare && from < n)
            std::memcpy(h.records.data(), DayRecords(h.bars).data(),
                        h.bars.size() * tavix::kDayBarSize); // same buffer, changed in place
        else
            h.Write();
        h.Hand(inc);
        if (inc.m_nCapacity < h.Count())
            inc.Alloc(h.Count());
        // half the time the caller says where the change begins
        bool hint = learn == Learn::Compared && rng() % 2 == 0;
        if (log)
        {
            // the owner notes the change; now and then it notes more and the indicators skip
            // a step, or the other indicator computes first
            log->Changed(from);
            if (rng() % 10 == 0)
            {
                log->Changed(static_cast<int>(rng() % static_cast<unsigned>(n + 1)));
                continue;
            }
            if (rng() % 2 == 0)
            {
                h.Hand(other);
                if (other.m_nCapacity < h.Count())
                    other.Alloc(h.Count());
                other.Calc(0, n);
            }
        }
        if (hint)
            inc.CalcChangedFrom(std::max(from, first), n);
        else
            inc.Calc(0, n);

        // the same indicator computed anew
        whole.Change();
        whole.Alloc(h.Count());
        h.Hand(whole);
        whole.Calc(0, n);
        ExpectSame(whole, inc, n,
                   std::string(formula) + " seed " + std::to_string(seed) + " step " +
                       std::to_string(step) + " (" + name + (hint ? ", hinted" : "") + ")");
        if (::testing::Test::HasFatalFailure())
            return;
    }
}

TEST(Incremental, RandomHistoriesMatchWholeComputationToTheBit)
{
    unsigned seed = 1;
    for (const char* formula : kFormulas)
    {
        RunHistory(formula, seed++, false, 0);
        if (::testing::Test::HasFatalFailure())
            return;
        RunHistory(formula, seed++, true, 3);
        if (::testing::Test::HasFatalFailure())
            return;
    }
}

TEST(Incremental, HistoriesLearntFromTheOwnersLogMatchWholeComputationToTheBit)
{
    unsigned seed = 500;
    for (const char* formula : kFormulas)
    {
        const unsigned nSeed = seed++;
        RunHistory(formula, nSeed, nSeed % 2 == 0, 0, Learn::Logged);
        if (::testing::Test::HasFatalFailure())
            return;
    }
}

// Without a hint and without a log, the engine finds the change itself: a new bar, a moved
// last bar, and an older bar edited in place with either (found though the last bars say
// nothing of it), over a long history, also where older records hold values that are not
// finite (they read as missing, whatever their bits). Each matches the whole computation to
// the bit.
TEST(Incremental, UpdatesWithoutAHintFindTheirChangeThemselves)
{
    struct Case
    {
        const char* what;
        int append;    // bars appended (negative: the caller passes the first as its hint)
        bool moveLast; // the last bar's close and high move
        int edit;      // bar (from the end) whose close moves; 0: none
        bool odd;      // older bars hold an infinite high, a NaN low with a payload
    };
    const Case cases[] = {
        {"one bar appended", 1, false, 0, false},
        {"three bars appended", 3, false, 0, false},
        {"twenty bars appended", 20, false, 0, false},
        {"an older bar edited and twenty bars appended", 20, false, 10, false},
        {"last bar moved", 0, true, 0, false},
        {"last bar moved, then a bar appended", 1, true, 0, false},
        {"older bar edited with an append", 1, false, 4000, false},
        {"older bar edited with the last bar moved", 0, true, 2, false},
        {"first bar edited", 0, true, 6000, false},
        {"nothing changed", 0, false, 0, false},
        {"last bar moved past odd values", 0, true, 0, true},
        {"odd values, an older bar edited and a bar appended", 1, false, 300, true},
        // told by the caller: the new bars are read whole, as changed
        {"twenty bars appended, the caller says from where", -20, false, 0, true},
    };
    uint64_t payload = 0x7FF8000000001234ull;
    double oddNaN;
    std::memcpy(&oddNaN, &payload, sizeof oddNaN);
    const char* const formula = kFormulas[5]; // KDJ: highs, lows and closes
    for (const Case& c : cases)
    {
        std::mt19937 rng(77);
        double price = 20;
        History h;
        h.spare = false;
        for (int i = 0; i < 6000; ++i)
            h.bars.push_back(NextBar(rng, price, 20000101 + static_cast<uint32_t>(i)));
        if (c.odd)
        {
            h.bars[1000].high = std::numeric_limits<double>::infinity();
            h.bars[5800].low = oddNaN;
        }
        h.Write();
        CQNIndBase inc = MakeIndicator(formula);
        inc.Alloc(7000);
        h.Hand(inc);
        inc.Calc(0, static_cast<int>(h.bars.size()));
        if (c.edit)
            h.bars[h.bars.size() - static_cast<size_t>(c.edit)].close *= 1.02;
        if (c.moveLast)
        {
            Bar& b = h.bars.back();
            b.close *= 1.004;
            b.high = std::max(b.high, b.close);
        }
        const int old = static_cast<int>(h.bars.size());
        for (int k = 0; k < std::abs(c.append); ++k)
            h.bars.push_back(NextBar(rng, price, h.bars.back().time + 1));
        h.Write();
        h.Hand(inc);
        const int n = static_cast<int>(h.bars.size());
        if (c.append < 0)
            inc.CalcChangedFrom(old, n);
        else
            inc.Calc(0, n);
        CQNIndBase whole = MakeIndicator(formula);
        ExpectSameAsWhole(whole, h, inc, n, c.what);
        if (::testing::Test::HasFatalFailure())
            return;
    }
}

// Every line's register of `inc` equals that of `whole` to the bit over the first `bars` bars.
void ExpectSameLines(Runner& whole, Runner& inc, size_t bars, const std::string& what)
{
    const tavix::Program& prog = whole.Eval().GetProgram();
    for (size_t k = 0; k < prog.lines.size(); ++k)
    {
        const int reg = prog.lines[k].reg;
        const double* w = whole.Eval().Values(reg);
        const double* g = inc.Eval().Values(reg);
        const std::string line = what + " line " + std::to_string(k);
        ASSERT_EQ(w == nullptr, g == nullptr) << line;
        if (!w)
        {
            const double a = whole.Eval().Scalar(reg), b = inc.Eval().Scalar(reg);
            ASSERT_EQ(0, std::memcmp(&a, &b, sizeof a)) << line;
            continue;
        }
        for (size_t i = 0; i < bars; ++i)
            ASSERT_EQ(0, std::memcmp(w + i, g + i, sizeof(double)))
                << line << " bar " << i << ": whole " << w[i] << ", kept " << g[i];
    }
}

// An owner that hands more bars than it made room for (no capacity given): the registers grow
// by half past their room, all of an indicator's in one block, and move with their values;
// bars taken away keep the values past the end. Every line of the table, kept up to date
// through appended, moved and removed bars with and without a hint, equals to the bit the same
// program computed whole.
TEST(Incremental, RegistersGrowingPastTheirRoomKeepTheirValues)
{
    unsigned seed = 900;
    for (const char* formula : kFormulas)
    {
        std::mt19937 rng(seed++);
        double price = 20;
        std::vector<Bar> bars;
        for (int i = 0; i < 40; ++i)
            bars.push_back(NextBar(rng, price, 20000101 + static_cast<uint32_t>(i)));
        auto run = [&](Runner& r, const std::vector<unsigned char>& records, int hint)
        {
            tavix::BarInput in;
            in.bars = records.data();
            in.dataType = 4;
            in.count = in.end = static_cast<int>(bars.size());
            r.Eval().Run(in, in.end, r, hint);
        };
        Runner inc;
        ASSERT_EQ("", inc.Compile(formula));
        run(inc, DayRecords(bars), 0);
        for (int step = 0; step < 220; ++step)
        {
            const int n = static_cast<int>(bars.size());
            const unsigned what = rng() % 100;
            int from = n - 1;
            if (what < 70)
            {
                bars.push_back(NextBar(rng, price, bars.back().time + 1));
                from = n;
            }
            else if (what < 90)
                bars.back().close *= 1 + (static_cast<int>(rng() % 21) - 10) * 1e-3;
            else if (n > 5)
                bars.pop_back();
            const std::vector<unsigned char> records = DayRecords(bars);
            run(inc, records, rng() % 2 ? std::min(from, static_cast<int>(bars.size())) : 0);
            Runner whole;
            ASSERT_EQ("", whole.Compile(formula));
            run(whole, records, 0);
            ExpectSameLines(whole, inc, bars.size(),
                            std::string(formula) + " step " + std::to_string(step));
            if (::testing::Test::HasFatalFailure())
                return;
        }
    }
}

// After a whole run an evaluator walks its steps' prepared records (kernels, operands and
// weights resolved once), for the programs whose steps they cover; they are prepared again
// whenever the registers or the log's arrays move, and never for a program whose numbers may
// change (a parameter). Every line of the table and two with a parameter, kept up to date
// through appends, last-bar changes, older edits, removals, a parameter changed now and then,
// registers growing past their room, with and without the owner's log (whose arrays move as it
// grows), equals to the bit the same program computed whole; the chart's set does walk the
// prepared records.
TEST(Incremental, PreparedUpdatePathMatchesWholeComputationToTheBit)
{
    std::vector<const char*> formulas(std::begin(kFormulas), std::end(kFormulas));
    formulas.push_back("P:MA(C,PN);Q:EMA(C,PN)-REF(C,PN);R:HHV(H,PN)-LLV(L,PN);");
    formulas.push_back("S:STD(C,PN);T:SMA(C,PN,1);");
    unsigned seed = 1300;
    for (size_t f = 0; f < formulas.size(); ++f)
    {
        const char* formula = formulas[f];
        for (const bool logged : {false, true})
        {
            std::mt19937 rng(seed++);
            double price = 20;
            std::vector<Bar> bars;
            for (int i = 0; i < 50; ++i)
                bars.push_back(NextBar(rng, price, 20000101 + static_cast<uint32_t>(i)));
            tavix::BarLog log;
            auto run = [&](Runner& r, const std::vector<unsigned char>& records, int hint,
                           tavix::BarLog* with)
            {
                tavix::BarInput in;
                in.bars = records.data();
                in.dataType = 4;
                in.count = in.end = static_cast<int>(bars.size());
                in.log = with;
                r.Eval().Run(in, in.end, r, hint);
            };
            Runner inc;
            inc.params["PN"] = 5;
            ASSERT_EQ("", inc.Compile(formula));
            run(inc, DayRecords(bars), 0, logged ? &log : nullptr);
            bool walked = false;
            for (int step = 0; step < 160; ++step)
            {
                const int n = static_cast<int>(bars.size());
                const unsigned what = rng() % 100;
                int from = n - 1;
                std::string name = "last bar";
                if (what < 35)
                {
                    name = "append";
                    bars.push_back(NextBar(rng, price, bars.back().time + 1));
                    from = n;
                }
                else if (what < 65)
                {
                    Bar& b = bars.back();
                    b.close *= 1 + (static_cast<int>(rng() % 21) - 10) * 1e-3;
                    b.high = std::max(b.high, b.close);
                    b.low = std::min(b.low, b.close);
                }
                else if (what < 80)
                {
                    name = "older bar";
                    from = static_cast<int>(rng() % static_cast<unsigned>(n));
                    bars[static_cast<size_t>(from)].close *= 1.01;
                    bars[static_cast<size_t>(from)].high *= 1.01;
                }
                else if (what < 92 && n > 5)
                {
                    name = "removal";
                    bars.pop_back();
                }
                else
                {
                    name = "parameter";
                    inc.params["PN"] = 2 + static_cast<double>(rng() % 20);
                    from = 0; // no bar changed: only a hint of none would be wrong
                }
                const std::vector<unsigned char> records = DayRecords(bars);
                if (logged)
                    log.Changed(std::min(from, static_cast<int>(bars.size())));
                walked = walked || inc.Eval().UsesPreparedPath();
                const int hint =
                    !logged && rng() % 2 ? std::min(from, static_cast<int>(bars.size())) : 0;
                run(inc, records, hint, logged ? &log : nullptr);
                Runner whole;
                whole.params = inc.params;
                ASSERT_EQ("", whole.Compile(formula));
                run(whole, records, 0, nullptr);
                ExpectSameLines(whole, inc, bars.size(),
                                std::string(formula) + (logged ? " logged" : "") + " step " +
                                    std::to_string(step) + " (" + name + ")");
                if (::testing::Test::HasFatalFailure())
                    return;
            }
            // the chart's set (the table's first six) is what the records cover
            if (f < 6)
            {
                EXPECT_TRUE(walked) << formula << (logged ? " logged" : "");
            }
        }
    }
}

// The log remembers its last few dozen changes: an indicator that last computed before them
// counts every bar as changed, so an old edit among many notes is not missed.
TEST(Incremental, AnIndicatorBehindTheLogsMemoryComputesEverything)
{
    std::mt19937 rng(11);
    double price = 30;
    History h = MadeUpHistory(rng, price, 300);
    const char* formula = "A:MA(C,20);E:EMA(C,12);K:SMA(H-L,5,1);";
    auto log = std::make_shared<tavix::BarLog>();
    CQNIndBase inc = MakeIndicator(formula);
    inc.SetBarLog(log);
    inc.Alloc(h.Count());
    h.Hand(inc);
    inc.Calc(0, 300);
    h.bars[40].close *= 1.02;
    h.bars[40].high = std::max(h.bars[40].high, h.bars[40].close);
    h.Write();
    h.Hand(inc);
    log->Changed(40);
    for (int k = 0; k < 200; ++k)
        log->Changed(299); // the last bar, noted many times
    EXPECT_EQ(0, log->ChangedSince(1));
    inc.Calc(0, 300);
    CQNIndBase whole = MakeIndicator(formula);
    whole.Alloc(h.Count());
    h.Hand(whole);
    whole.Calc(0, 300);
    ExpectSame(whole, inc, 300, formula);
}

// An indicator whose log is taken away, or replaced by a new one, knows nothing of what the
// old log vouched for: it reads its prices again (they were the old log's arrays).
TEST(Incremental, AnotherLogOrNoneReadsThePricesAgain)
{
    std::mt19937 rng(12);
    double price = 30;
    History h;
    for (int i = 0; i < 200; ++i)
        h.bars.push_back(NextBar(rng, price, 20000101 + static_cast<uint32_t>(i)));
    h.Write();
    const char* formula = "A:MA(C,10);K:SMA(H-L,5,1);R:REF(O,2);";
    CQNIndBase inc = MakeIndicator(formula);
    inc.SetBarLog(std::make_shared<tavix::BarLog>());
    inc.Alloc(h.Count());
    h.Hand(inc);
    inc.Calc(0, 200);
    CQNIndBase whole = MakeIndicator(formula);
    whole.Alloc(h.Count());
    for (int round = 0; round < 3; ++round)
    {
        // an edit nobody notes, then no log (round 0), a fresh log (1), the first log's kind
        // again (2)
        h.bars[static_cast<size_t>(60 + round)].close *= 1.03;
        h.Write();
        inc.SetBarLog(round == 0 ? nullptr : std::make_shared<tavix::BarLog>());
        h.Hand(inc);
        inc.Calc(0, 200);
        whole.Change();
        h.Hand(whole);
        whole.Calc(0, 200);
        ExpectSame(whole, inc, 200, std::string(formula) + " round " + std::to_string(round));
        if (::testing::Test::HasFatalFailure())
            return;
    }
}

// A value changed long ago, then the last bar many times: the window sums of a whole
// computation and of the kept state agree at every bar (the fault was a last-digit drift).
TEST(Incremental, OldEditThenLiveUpdatesKeepMovingAveragesExact)
{
    std::mt19937 rng(99);
    double price = 30;
    History h;
    for (int i = 0; i < 3000; ++i)
        h.bars.push_back(NextBar(rng, price, 20000101 + static_cast<uint32_t>(i)));
    h.Write();
    const char* formula = "A:MA(C,20);B:STD(C,20);S:SUM(C,7);";
    CQNIndBase inc = MakeIndicator(formula);
    inc.Alloc(h.Count());
    h.Hand(inc);
    inc.Calc(0, 3000);
    h.bars[100].close += 0.37;
    h.Write();
    h.Hand(inc);
    inc.Calc(0, 3000);
    for (int k = 0; k < 50; ++k)
    {
        h.bars.back().close *= 1.001;
        h.Write();
        h.Hand(inc);
        inc.CalcChangedFrom(2999, 3000);
    }
    CQNIndBase whole = MakeIndicator(formula);
    whole.Alloc(h.Count());
    h.Hand(whole);
    whole.Calc(0, 3000);
    ExpectSame(whole, inc, 3000, formula);
}

// Window sums and spreads carry on from the state they kept at the end of their last run: a
// state kept past the bars the next run recomputes from, or for another window length, must not
// be used. Steps that move the end back and forth, edit bars past it, change the window and
// shorten the history, each compared with the indicator computed whole.
TEST(Incremental, KeptWindowStatesFollowTheEndTheDataAndTheWindow)
{
    std::mt19937 rng(31);
    double price = 25;
    History h;
    for (int i = 0; i < 300; ++i)
        h.bars.push_back(NextBar(rng, price, 20000101 + static_cast<uint32_t>(i)));
    h.Write();
    const char* formula = "A:MA(C,N);S:SUM(C,N);D:STD(C,N);V:VARP(C,N);";
    auto make = [&]
    {
        CQNIndBase ind;
        ind.m_strFormula = formula;
        CString err;
        int pos = 0, len = 0;
        EXPECT_TRUE(ind.Str2Param("N,1,200,20", err, pos, len));
        EXPECT_TRUE(ind.Str2Exp("", err, pos, len)) << err.StdString();
        ind.m_nDataType = 4;
        ind.m_nPeriod = 5;
        return ind;
    };
    CQNIndBase inc = make();
    inc.Alloc(h.Count());
    h.Hand(inc);
    inc.Calc(0, 300);
    struct Step
    {
        const char* what;
        int end;    // Calc's end (0: every bar)
        int edit;   // bar whose close moves (-1: none)
        int window; // N (0: as it is)
        int drop;   // bars taken off the end
        int add;    // bars appended
        int hint;   // the caller's hint (-1: none)
    };
    const Step steps[] = {
        {"last bar moved", 0, 299, 0, 0, 0, 299},
        {"end moved back", 250, -1, 0, 0, 0, 249},
        // the state kept at bar 300 read bar 290: it must be gone when bar 302 moves
        {"bars past the end edited and appended", 0, 290, 0, 0, 6, 250},
        {"bar after a state kept earlier moved", 0, 302, 0, 0, 0, 302},
        {"last bar moved", 0, 305, 0, 0, 0, 305},
        {"shorter window", 0, 305, 7, 0, 0, 305},
        {"longer window", 0, 305, 60, 0, 0, 305},
        {"window back, no hint", 0, -1, 20, 0, 0, -1},
        {"history shortened", 0, -1, 0, 9, 0, 296},
        {"older bar edited", 0, 280, 0, 0, 0, 280},
        {"last bar moved", 0, 296, 0, 0, 0, 296},
    };
    for (const Step& st : steps)
    {
        for (int k = 0; k < st.drop; ++k)
            h.bars.pop_back();
        for (int k = 0; k < st.add; ++k)
            h.bars.push_back(NextBar(rng, price, h.bars.back().time + 1));
        if (st.edit >= 0 && st.edit < static_cast<int>(h.bars.size()))
            h.bars[static_cast<size_t>(st.edit)].close *= 1.0 + 0.003 * (1 + st.edit % 5);
        if (st.window)
            inc.m_aParam[0].SetValue(st.window);
        h.Write();
        h.Hand(inc);
        const int n = static_cast<int>(h.bars.size());
        const int end = st.end ? st.end : n;
        if (st.hint >= 0)
            inc.CalcChangedFrom(st.hint, end);
        else
            inc.Calc(0, end);
        CQNIndBase whole = make();
        whole.m_aParam[0].SetValue(inc.m_aParam[0].GetValue());
        ExpectSameAsWhole(whole, h, inc, end, st.what);
        if (::testing::Test::HasFatalFailure())
            return;
    }
}

// A caller's own begin is no promise that nothing before it changed: an older bar edited in
// place is still found.
TEST(Incremental, CalcFromALaterBeginStillFindsAnOlderChange)
{
    std::mt19937 rng(7);
    double price = 30;
    History h;
    for (int i = 0; i < 500; ++i)
        h.bars.push_back(NextBar(rng, price, 20000101 + static_cast<uint32_t>(i)));
    h.Write();
    const char* formula = "A:MA(C,20);E:EMA(C,12);";
    CQNIndBase inc = MakeIndicator(formula);
    inc.Alloc(h.Count());
    h.Hand(inc);
    inc.Calc(0, 500);
    h.bars[50].close += 1.25;
    h.Write();
    h.Hand(inc);
    inc.Calc(400, 500);
    CQNIndBase whole = MakeIndicator(formula);
    whole.Alloc(h.Count());
    h.Hand(whole);
    whole.Calc(0, 500);
    ExpectSame(whole, inc, 500, formula);
}

// A live update reads its last few bars' fields one field at a time: a field that is not a
// finite number there reads as missing, as in a whole computation, and the first changed bar of
// each field is found whatever the others did.
TEST(Incremental, ALiveUpdateReadsOddFieldsAsAWholeComputationDoes)
{
    const char* const formula = "A:C;B:H-L;M:MA(C,3);S:SUM(V,4);X:C/O;";
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Edit
    {
        const char* name;
        int back; // bars before the end the edit starts at (the hint)
        std::function<void(std::vector<Bar>&)> apply;
    };
    const Edit edits[] = {
        {"close infinite", 1, [&](std::vector<Bar>& b) { b.back().close = inf; }},
        {"close not a number", 1, [&](std::vector<Bar>& b) { b.back().close = nan; }},
        {"close finite again", 1, [&](std::vector<Bar>& b) { b.back().close = 21; }},
        {"high and volume odd, close unchanged", 1,
         [&](std::vector<Bar>& b)
         {
             b.back().high = -inf;
             b.back().volume = nan;
         }},
        {"open zero three bars back", 3, [&](std::vector<Bar>& b) { b[b.size() - 3].open = 0; }},
        {"only the low of the bar before the last", 2,
         [&](std::vector<Bar>& b) { b[b.size() - 2].low *= 0.5; }},
        {"a bar appended with an infinite volume", 0,
         [&](std::vector<Bar>& b)
         {
             Bar n = b.back();
             n.time += 1;
             n.volume = inf;
             b.push_back(n);
         }},
        {"nothing changed, a long hint range", 8, [](std::vector<Bar>&) {}},
    };
    std::mt19937 rng(7);
    double price = 20;
    History h = MadeUpHistory(rng, price, 40);
    CQNIndBase inc = MakeIndicator(formula);
    inc.Alloc(h.Count());
    h.Hand(inc);
    inc.Calc(0, h.Count());
    for (const Edit& edit : edits)
    {
        const int before = h.Count();
        edit.apply(h.bars);
        h.Write();
        h.Hand(inc);
        if (inc.m_nCapacity < h.Count())
            inc.Alloc(h.Count());
        const int n = h.Count();
        inc.CalcChangedFrom(before - edit.back, n);
        CQNIndBase whole = MakeIndicator(formula);
        ExpectSameAsWhole(whole, h, inc, n, edit.name);
        if (::testing::Test::HasFatalFailure())
            return;
    }
}

// The owner's log hands each indicator the fields it asks for, reading the records only where
// it does not hold them since the last change: asked again with nothing changed it hands the
// same arrays, and a change, a new field or more bars are read.
TEST(Incremental, TheLogHandsTheFieldsAsTheRecordsHoldThem)
{
    using tavix::DataField;
    constexpr int kClose = static_cast<int>(DataField::Close);
    constexpr int kHigh = static_cast<int>(DataField::High);
    constexpr int kVolume = static_cast<int>(DataField::Volume);
    std::mt19937 rng(3);
    double price = 20;
    std::vector<Bar> bars;
    for (int i = 0; i < 30; ++i)
        bars.push_back(NextBar(rng, price, 20000101 + static_cast<uint32_t>(i)));
    std::vector<unsigned char> records = DayRecords(bars);
    tavix::BarLog log;
    auto fetch = [&](int to, unsigned mask, const std::string& what)
    {
        const double* out[tavix::BarLog::kFields] = {};
        log.Fetch(records.data(), 4, to, mask, out);
        for (int f = 0; f < tavix::BarLog::kFields; ++f)
        {
            if (!(mask & (1u << f)))
                continue;
            ASSERT_NE(out[f], nullptr) << what << " field " << f;
            for (int i = 0; i < to; ++i)
            {
                double want = tavix::ReadBarPrice(records.data(), i, 4, static_cast<DataField>(f));
                ASSERT_EQ(0, std::memcmp(&want, &out[f][i], sizeof want))
                    << what << " field " << f << " bar " << i;
            }
        }
    };
    const unsigned close = 1u << kClose, high = 1u << kHigh, volume = 1u << kVolume;
    fetch(20, close, "first");
    fetch(20, close, "again, nothing changed");
    fetch(18, close, "fewer bars");
    bars[19].close = std::numeric_limits<double>::infinity();
    records = DayRecords(bars);
    log.Changed(19);
    fetch(20, close, "the last bar changed");
    fetch(20, close | high, "a field more");
    bars[5].close *= 1.5;
    bars.push_back(NextBar(rng, price, bars.back().time + 1));
    records = DayRecords(bars);
    log.Changed(5);
    fetch(31, high, "an older bar changed and a bar appended, another field asked first");
    fetch(31, close | high, "then the changed field");
    fetch(31, volume, "a third field");
    fetch(31, close | high | volume, "all, nothing changed");
}

// What the owner stores as it writes its bars is what the log hands out afterwards, without a
// look at the records (a fetch given no records then would read missing values): a live change
// of a few bars, told field by field, a load of every bar anew, a field no reader asked for yet
// (read from the records at its first fetch); before any reader asked, a store reads nothing.
TEST(Incremental, TheLogHandsWhatTheOwnerStoredWithoutTheRecords)
{
    using tavix::DataField;
    constexpr int kClose = static_cast<int>(DataField::Close);
    constexpr int kHigh = static_cast<int>(DataField::High);
    constexpr int kVolume = static_cast<int>(DataField::Volume);
    const unsigned close = 1u << kClose, high = 1u << kHigh, volume = 1u << kVolume;
    std::mt19937 rng(5);
    double price = 20;
    std::vector<Bar> bars;
    for (int i = 0; i < 200; ++i)
        bars.push_back(NextBar(rng, price, 20000101 + static_cast<uint32_t>(i)));
    std::vector<unsigned char> records = DayRecords(bars);
    auto expectRecords =
        [&](const double* const* out, unsigned mask, int to, const std::string& what)
    {
        for (int f = 0; f < tavix::BarLog::kFields; ++f)
            for (int i = 0; (mask & (1u << f)) && i < to; ++i)
            {
                double want = tavix::ReadBarPrice(records.data(), i, 4, static_cast<DataField>(f));
                ASSERT_EQ(0, std::memcmp(&want, &out[f][i], sizeof want))
                    << what << " field " << f << " bar " << i;
            }
    };
    const double* out[tavix::BarLog::kFields] = {};

    tavix::BarLog fresh;
    fresh.Store(records.data(), 4, 200, 0);
    EXPECT_EQ(fresh.Fetches(), 1u) << "a store before any reader asked read the records";

    tavix::BarLog log;
    log.Fetch(records.data(), 4, 200, close | high, out);
    uint64_t seen = log.Fetches();

    // the last bar's close moves and a bar is appended: the high changes on the new bar only
    bars.back().close *= 1.01;
    bars.push_back(NextBar(rng, price, bars.back().time + 1));
    records = DayRecords(bars);
    const uint64_t serial = log.Serial();
    log.Store(records.data(), 4, 201, 199);
    EXPECT_EQ(log.ChangedSince(serial), 199);
    log.Fetch(nullptr, 4, 201, close | high, out);
    expectRecords(out, close | high, 201, "live change");
    EXPECT_EQ(log.FieldChangedSince(seen, kClose), 199);
    EXPECT_EQ(log.FieldChangedSince(seen, kHigh), 200);
    seen = log.Fetches();

    // every bar loaded anew (another goods)
    for (Bar& b : bars)
        b.close *= 0.5;
    records = DayRecords(bars);
    log.Store(records.data(), 4, 201, 0);
    log.Fetch(nullptr, 4, 201, close | high, out);
    expectRecords(out, close | high, 201, "load");
    EXPECT_EQ(log.FieldChangedSince(seen, kClose), 0);

    // a field no reader asked for: read from the records it is handed
    log.Fetch(records.data(), 4, 201, volume, out);
    expectRecords(out, volume, 201, "new field");
}

// The log tells each reader, field by field, the first bar whose value changed since that
// reader's last fetch. Three readers fetch at different times (one after every change, asking
// for every field; two now and then, asking for a few) through edits of one field of the last or
// an older bar, values set back to what they were, appended and removed bars, a change noted
// over every bar, records read as another data type: no reader is ever told a field is
// unchanged where its value differs from what it read (it would keep stale values), and the
// reader that fetches after every change of a few bars is told exactly where each field
// changed.
void TellEachReader(bool stores)
{
    constexpr int kFields = tavix::BarLog::kFields;
    std::mt19937 rng(21);
    double price = 20;
    History h = MadeUpHistory(rng, price, 40);
    std::vector<Bar>& bars = h.bars;
    std::vector<unsigned char>& records = h.records;
    tavix::BarLog log;
    struct Reader
    {
        unsigned mask = 0;
        unsigned odds = 1; // fetches after one change in `odds`
        uint64_t seen = 0;
        int dataType = 0;
        std::vector<double> saw[kFields];
    };
    Reader readers[3];
    readers[0].mask = 0x3Fu; // every field, after every change
    readers[1].mask = (1u << 1) | (1u << 2) | (1u << 3);
    readers[1].odds = 3;
    readers[2].mask = (1u << 4) | 1u;
    readers[2].odds = 40;
    auto field = [](Bar& b, int f) -> double&
    {
        double* const fields[] = {&b.open, &b.high, &b.low, &b.close, &b.volume, &b.amount};
        return *fields[f];
    };
    for (int step = 0; step < 400; ++step)
    {
        const int n = static_cast<int>(bars.size());
        const unsigned what = rng() % 100;
        const int f = static_cast<int>(rng() % kFields);
        int from = n - 1;
        int dataType = 4;
        std::string name;
        if (what < 30)
        {
            name = "one field of the last bar";
            field(bars.back(), f) *= 1 + static_cast<double>(rng() % 5 + 1) * 1e-3;
        }
        else if (what < 45)
        {
            name = "one field of an older bar";
            from = static_cast<int>(rng() % static_cast<unsigned>(n));
            field(bars[static_cast<size_t>(from)], f) *= 0.99;
        }
        else if (what < 55)
        {
            name = "noted, nothing changed";
            from = static_cast<int>(rng() % static_cast<unsigned>(n));
        }
        else if (what < 75 && n < 90)
        {
            name = "appended";
            bars.push_back(NextBar(rng, price, bars.back().time + 1));
            from = n;
        }
        else if (what < 85 && n > 5)
        {
            name = "removed";
            bars.pop_back();
        }
        else if (what < 93)
        {
            name = "removed and another appended";
            bars.back() = NextBar(rng, price, bars.back().time);
        }
        else if (what < 97)
        {
            name = "every bar noted";
            from = 0;
        }
        else
        {
            name = "read as minute bars";
            from = 0;
            dataType = 5;
        }
        records = DayRecords(bars);
        const int to = static_cast<int>(bars.size());
        if (stores)
            log.Store(records.data(), dataType, to, from);
        else
            log.Changed(from);
        for (size_t r = 0; r < std::size(readers); ++r)
        {
            Reader& rd = readers[r];
            if (step > 0 && rng() % rd.odds != 0)
                continue;
            const double* out[kFields] = {};
            log.Fetch(records.data(), dataType, to, rd.mask, out);
            const std::string where =
                name + ", step " + std::to_string(step) + ", reader " + std::to_string(r);
            for (int k = 0; k < kFields; ++k)
            {
                if (!(rd.mask & (1u << k)))
                    continue;
                const std::vector<double>& saw = rd.saw[k];
                const int had = std::min(static_cast<int>(saw.size()), to);
                int first = INT_MAX; // where the values differ from those the reader read
                for (int i = 0; i < had && first == INT_MAX; ++i)
                    if (std::memcmp(&saw[static_cast<size_t>(i)], &out[k][i], sizeof(double)))
                        first = i;
                if (rd.dataType != dataType)
                    first = 0;
                const int told = log.FieldChangedSince(rd.seen, k);
                if (step == 0)
                    continue;
                ASSERT_LE(told, first) << where << " field " << k;
                // exact within the bars the reader had (past them, anything at or after)
                if (r == 0 && to - from <= 8 && rd.dataType == dataType)
                {
                    ASSERT_GE(told, std::min(first, had)) << where << " field " << k;
                }
            }
            rd.seen = log.Fetches();
            rd.dataType = dataType;
            for (int k = 0; k < kFields; ++k)
                if (rd.mask & (1u << k))
                    rd.saw[k].assign(out[k], out[k] + to);
        }
    }
}

TEST(Incremental, TheLogTellsEachReaderWhereEachFieldChanged)
{
    TellEachReader(false);
}

// The same with an owner that stores every change in the log as it writes it (the fields read
// then, before any reader asks): each reader is told as exactly as when the log reads at its
// fetch.
TEST(Incremental, TheLogTellsEachReaderWhereFieldsStoredByTheOwnerChanged)
{
    TellEachReader(true);
}

// Live updates of one field at a time, learnt from the owner's log by indicators that compute
// at different times (each skips some updates and learns them later from the log): every
// computed indicator equals to the bit the same indicator computed whole.
void OneFieldChangesLearnt(bool stores)
{
    unsigned seed = 700;
    for (size_t g = 0; g < std::size(kFormulas); g += 3)
    {
        std::mt19937 rng(seed++);
        double price = 20;
        History h;
        h.spare = g % 2 == 0;
        h.first = g % 6 == 3 ? 3 : 0; // bars before the data: the prices copied from the log
        for (int i = 0; i < 120; ++i)
            h.bars.push_back(NextBar(rng, price, 20000101 + static_cast<uint32_t>(i)));
        h.Write();
        auto log = std::make_shared<tavix::BarLog>();
        std::vector<CQNIndBase> inds;
        std::vector<std::string> formulas;
        for (size_t k = g; k < std::min(g + 3, std::size(kFormulas)); ++k)
        {
            formulas.push_back(kFormulas[k]);
            inds.push_back(MakeIndicator(kFormulas[k]));
            inds.back().SetBarLog(log);
            inds.back().Alloc(h.Count());
            h.Hand(inds.back());
            inds.back().Calc(0, static_cast<int>(h.bars.size()));
        }
        for (int step = 0; step < 160; ++step)
        {
            int n = static_cast<int>(h.bars.size());
            int from = n - 1;
            const unsigned what = rng() % 100;
            std::string name;
            Bar& last = h.bars.back();
            if (what < 15)
            {
                name = "close";
                last.close *= 1 + (static_cast<int>(rng() % 11) - 5) * 1e-3;
            }
            else if (what < 25)
            {
                name = "high";
                last.high *= 1.002;
            }
            else if (what < 35)
            {
                name = "low";
                last.low *= 0.998;
            }
            else if (what < 42)
            {
                name = "open";
                last.open = rng() % 2 ? last.close : last.open * 1.001;
            }
            else if (what < 50)
            {
                name = "volume";
                last.volume += 100;
                last.amount = last.volume * last.close;
            }
            else if (what < 60)
            {
                name = "an older bar's high";
                from = static_cast<int>(rng() % static_cast<unsigned>(n));
                h.bars[static_cast<size_t>(from)].high *= 1.01;
            }
            else if (what < 80 && n < 390)
            {
                name = "append";
                h.bars.push_back(NextBar(rng, price, last.time + 1));
                from = n;
            }
            else if (n > h.first + 3)
            {
                name = "removal";
                h.bars.pop_back();
            }
            n = static_cast<int>(h.bars.size());
            h.Write();
            if (stores)
                log->Store(h.records.data(), 4, n, from);
            else
                log->Changed(from);
            for (size_t k = 0; k < inds.size(); ++k)
            {
                if (rng() % 3 == 0)
                    continue; // learns this change with a later one
                CQNIndBase& ind = inds[k];
                h.Hand(ind);
                if (ind.m_nCapacity < h.Count())
                    ind.Alloc(h.Count());
                ind.Calc(0, n);
                CQNIndBase whole = MakeIndicator(formulas[k].c_str());
                ExpectSameAsWhole(whole, h, ind, n,
                                  formulas[k] + " step " + std::to_string(step) + " (" + name +
                                      ")");
                if (::testing::Test::HasFatalFailure())
                    return;
            }
        }
    }
}

TEST(Incremental, OneFieldChangesLearntFromTheLogMatchWholeComputation)
{
    OneFieldChangesLearnt(false);
}

// The same with an owner that stores its bars in the log as it writes them: the indicators read
// the columns the owner stored, and no value differs from a whole computation.
TEST(Incremental, OneFieldChangesStoredByTheOwnerMatchWholeComputation)
{
    OneFieldChangesLearnt(true);
}

// A calculation asks at its start for the memory the last one noted it would touch. That note
// goes stale with every change below (the lines' or registers' storage moved, another program,
// fewer bars, other line records): the values stay those of a whole computation, and nothing
// freed is read (the address sanitizer's build).
TEST(Incremental, WhatALiveUpdateAsksForAheadMayBeStale)
{
    const char* const formula = "BOLL:MA(CLOSE,20);UB:BOLL+2*STD(CLOSE,20);"
                                "RSV:=(CLOSE-LLV(LOW,9))/(HHV(HIGH,9)-LLV(LOW,9))*100;"
                                "K:SMA(RSV,3,1);D:SMA(K,3,1);J:3*K-2*D;";
    std::shared_ptr<tavix::BarLog> log; // the owner's, once an event gives it one
    struct Event
    {
        const char* name;
        std::function<void(CQNIndBase& ind, History& h, std::mt19937& rng, double& price)> apply;
    };
    const Event events[] = {
        {"nothing", [](CQNIndBase&, History&, std::mt19937&, double&) {}},
        {"bars appended past the lines' room",
         [](CQNIndBase&, History& h, std::mt19937& rng, double& price)
         {
             for (int i = 0; i < 40; ++i)
                 h.bars.push_back(NextBar(rng, price, h.bars.back().time + 1));
         }},
        {"lines sized anew by the owner",
         [](CQNIndBase& ind, History& h, std::mt19937&, double&) { ind.Alloc(h.Count() + 300); }},
        {"bars removed",
         [](CQNIndBase&, History& h, std::mt19937&, double&) { h.bars.resize(h.bars.size() - 7); }},
        {"a line's text changed", [](CQNIndBase& ind, History&, std::mt19937&, double&)
         { ind.m_aExp[0].SetExp("MA(CLOSE,7)"); }},
        {"lines taken from another indicator",
         [](CQNIndBase& ind, History& h, std::mt19937&, double&)
         {
             CQNIndBase other = MakeIndicator("A:EMA(C,5);B:MA(C,3);");
             other.Alloc(h.Count());
             h.Hand(other);
             other.Calc(0, static_cast<int>(h.bars.size()));
             ind.m_aExp.Copy(other.m_aExp);
         }},
        {"definition assigned from a copy",
         [](CQNIndBase& ind, History&, std::mt19937&, double&)
         {
             CQNIndBase copy(ind);
             ind = MakeIndicator("X:HHV(H,5);Y:SUM(V,4);");
             ind = copy;
         }},
        {"a log taken",
         [&log](CQNIndBase& ind, History&, std::mt19937&, double&)
         {
             log = std::make_shared<tavix::BarLog>();
             ind.SetBarLog(log);
         }},
        {"computed anew", [](CQNIndBase& ind, History&, std::mt19937&, double&) { ind.Change(); }},
        {"bars taken away, computed, given back",
         [](CQNIndBase& ind, History& h, std::mt19937& rng, double& price)
         {
             ind.SetBars(nullptr, 0, 0, 0);
             ind.Calc(0, 0);
             h.bars.push_back(NextBar(rng, price, h.bars.back().time + 1));
         }},
    };
    unsigned seed = 40;
    for (const Event& event : events)
    {
        std::mt19937 rng(seed++);
        double price = 25;
        History h;
        for (int i = 0; i < 80; ++i)
            h.bars.push_back(NextBar(rng, price, 20000101 + static_cast<uint32_t>(i)));
        h.Write();
        log.reset();
        CQNIndBase inc = MakeIndicator(formula);
        inc.Alloc(h.Count() + 5);
        h.Hand(inc);
        inc.Calc(0, h.Count());
        // live updates, the event, then more of them
        for (int step = 0; step < 12; ++step)
        {
            const int before = static_cast<int>(h.bars.size());
            if (step == 6)
                event.apply(inc, h, rng, price);
            else if (step % 2)
                h.bars.push_back(NextBar(rng, price, h.bars.back().time + 1));
            else
                h.bars.back().close *= 1.002;
            h.Write();
            const int n = static_cast<int>(h.bars.size());
            if (log)
                log->Changed(std::max(0, std::min(before, n) - 1));
            h.Hand(inc);
            inc.Calc(0, n);
            CQNIndBase whole(inc);
            whole.Change();
            whole.SetBarLog(nullptr);
            whole.Alloc(h.Count());
            h.Hand(whole);
            whole.Calc(0, n);
            ExpectSame(whole, inc, n, std::string(event.name) + " step " + std::to_string(step));
            if (::testing::Test::HasFatalFailure())
                return;
        }
    }
}

} // namespace incrementaltest

namespace incrementaltest
{

// The window kernels against the definition, computed bar by bar over the window: values where
// every value of the window is present, missing values where one is not (a division by zero
// inside the window, the bars before the window fills), for short and long windows.
TEST(Incremental, WindowsOverMissingValuesFollowTheirDefinition)
{
    std::mt19937 rng(7);
    std::vector<double> closes;
    double price = 20;
    for (int i = 0; i < 400; ++i)
    {
        // runs of equal closes make C-O zero (open is the close before)
        if (i == 0 || rng() % 9 != 0)
            price *= 1 + (static_cast<int>(rng() % 41) - 20) * 1e-3;
        closes.push_back(price);
    }
    auto records = DayRecords(BarsFromCloses(closes));
    std::vector<double> q(closes.size(), NaN);
    for (size_t i = 1; i < closes.size(); ++i)
        if (closes[i] != closes[i - 1])
            q[i] = closes[i] / (closes[i] - closes[i - 1]);
    q[0] = NaN; // open equals close on the first bar

    for (int n : {1, 2, 3, 4, 5, 7, 20, 33})
    {
        std::string ns = std::to_string(n);
        Runner r;
        ASSERT_EQ("", r.Compile("Q:=C/(C-O);A:MA(Q," + ns + ");S:SUM(Q," + ns + ");D:STD(Q," + ns +
                                ");P:VARP(Q," + ns + ");V:DEVSQ(Q," + ns + ");"));
        r.Run(records, 0, 400, 400);
        std::vector<double> ma, sum, sd, varp, devsq;
        for (int i = 0; i < 400; ++i)
        {
            bool full = i + 1 >= n;
            double s = 0;
            for (int j = i - n + 1; full && j <= i; ++j)
            {
                full = !std::isnan(q[static_cast<size_t>(j)]);
                s += q[static_cast<size_t>(j)];
            }
            double mean = s / n, dev = 0;
            for (int j = i - n + 1; full && j <= i; ++j)
                dev += (q[static_cast<size_t>(j)] - mean) * (q[static_cast<size_t>(j)] - mean);
            ma.push_back(full ? mean : NaN);
            sum.push_back(full ? s : NaN);
            sd.push_back(full && n > 1 ? std::sqrt(dev / (n - 1)) : NaN);
            varp.push_back(full ? dev / n : NaN);
            devsq.push_back(full ? dev : NaN);
        }
        ExpectSeries(ma, r.Line("A"), "MA " + ns);
        ExpectSeries(sum, r.Line("S"), "SUM " + ns);
        // the spreads come from running sums: their rounding is that of the values' size
        auto near = [&](const std::vector<double>& want, const std::vector<double>& got,
                        const std::string& what, double scale)
        {
            ASSERT_EQ(want.size(), got.size());
            for (size_t i = 0; i < want.size(); ++i)
            {
                ASSERT_EQ(std::isnan(want[i]), std::isnan(got[i])) << what << " bar " << i;
                if (!std::isnan(want[i]))
                {
                    EXPECT_NEAR(want[i], got[i], 1e-9 * scale) << what << " bar " << i;
                }
            }
        };
        double big = 0;
        for (double v : q)
            if (!std::isnan(v))
                big = std::max(big, std::fabs(v));
        near(sd, r.Line("D"), "STD " + ns, 100 * big); // a root near 0 magnifies
        near(varp, r.Line("P"), "VARP " + ns, big * big);
        near(devsq, r.Line("V"), "DEVSQ " + ns, big * big * n);
    }
}

} // namespace incrementaltest

namespace incrementaltest
{

// HHV and LLV against the definition, to the bit: the best present value of the window (fewer
// bars at the start, missing only when none is present), the later of equal values (0 and -0),
// computed whole, from every later bar on and bar by bar.
TEST(Incremental, HighestAndLowestFollowTheirDefinition)
{
    std::mt19937 rng(31);
    std::vector<double> closes;
    double price = 20;
    for (int i = 0; i < 160; ++i)
    {
        if (i == 0 || rng() % 4 != 0)
            price = std::round(price * (1 + (static_cast<int>(rng() % 11) - 5) * 1e-2) * 10) / 10;
        closes.push_back(price);
    }
    auto records = DayRecords(BarsFromCloses(closes));
    // Z: +0 on rising bars, -0 on falling ones, missing where the close holds (C-O is 0 and
    // divides); Q: a value with missing ones
    const std::string head = "Z:=IF(C>O,C-O-(C-O),-(O-C-(O-C)))*(C-O)/(C-O);Q:=C/(C-O);";
    for (int n : {1, 2, 3, 4, 5, 8, 9, 16, 17, 40, 128, 129})
    {
        const std::string ns = std::to_string(n);
        Runner r;
        ASSERT_EQ("", r.Compile(head + "A:HHV(Z," + ns + ");B:LLV(Z," + ns + ");C1:HHV(Q," + ns +
                                ");D1:LLV(Q," + ns + ");"));
        r.Run(records, 0, 160, 160);
        for (const char* src : {"Z", "Q"})
        {
            const std::vector<double> x = r.Line(src);
            for (bool high : {true, false})
            {
                const std::string name =
                    std::string(src) == "Z" ? (high ? "A" : "B") : (high ? "C1" : "D1");
                const std::vector<double> got = r.Line(name);
                for (int i = 0; i < 160; ++i)
                {
                    double want = NaN;
                    for (int j = std::max(0, i - n + 1); j <= i; ++j)
                        if (!std::isnan(x[static_cast<size_t>(j)]) &&
                            (std::isnan(want) || (high ? x[static_cast<size_t>(j)] >= want
                                                       : x[static_cast<size_t>(j)] <= want)))
                            want = x[static_cast<size_t>(j)];
                    double g = got[static_cast<size_t>(i)];
                    ASSERT_EQ(std::isnan(want), std::isnan(g))
                        << name << " n " << n << " bar " << i;
                    if (!std::isnan(want))
                    {
                        ASSERT_EQ(0, std::memcmp(&want, &g, sizeof g))
                            << name << " n " << n << " bar " << i << ": " << want << " " << g;
                    }
                }
            }
        }
        // every later start gives the same bits
        for (int from = 1; from < 160; from += 7)
        {
            Runner again;
            ASSERT_EQ("", again.Compile(head + "A:HHV(Z," + ns + ");B:LLV(Z," + ns + ");C1:HHV(Q," +
                                        ns + ");D1:LLV(Q," + ns + ");"));
            again.Run(records, 0, from, 160);
            again.Run(records, 0, 160, 160);
            for (const char* name : {"A", "B", "C1", "D1"})
            {
                std::vector<double> a = r.Line(name), b = again.Line(name);
                ASSERT_EQ(0, std::memcmp(a.data(), b.data(), sizeof(double) * a.size()))
                    << name << " n " << n << " from " << from;
            }
        }
        // a live update's short runs: the bars appended one and two at a time
        for (int step : {1, 2})
        {
            Runner grown;
            ASSERT_EQ("", grown.Compile(head + "A:HHV(Z," + ns + ");B:LLV(Z," + ns + ");C1:HHV(Q," +
                                        ns + ");D1:LLV(Q," + ns + ");"));
            for (int end = step; end <= 160; end += step)
                grown.Run(records, 0, end, end);
            for (const char* name : {"A", "B", "C1", "D1"})
            {
                std::vector<double> a = r.Line(name), b = grown.Line(name);
                ASSERT_EQ(a.size(), b.size()) << name << " n " << n << " by " << step;
                ASSERT_EQ(0, std::memcmp(a.data(), b.data(), sizeof(double) * a.size()))
                    << name << " n " << n << " by " << step;
            }
        }
    }
}

// Long series: windows whose computation runs block after block (a block's first bars read
// the block before), against the window scanned bar by bar, whole and from starts around the
// blocks' edges.
TEST(Incremental, HighestAndLowestAcrossBlocksOfBars)
{
    std::mt19937 rng(57);
    std::vector<double> closes;
    double price = 20;
    for (int i = 0; i < 1300; ++i)
    {
        if (i == 0 || rng() % 5 != 0)
            price = std::round(price * (1 + (static_cast<int>(rng() % 11) - 5) * 1e-2) * 10) / 10;
        closes.push_back(price);
    }
    auto records = DayRecords(BarsFromCloses(closes));
    const int bars = static_cast<int>(closes.size());
    for (int n : {9, 64, 127, 128})
    {
        const std::string ns = std::to_string(n);
        const std::string formula =
            "Q:=C/(C-O);A:HHV(Q," + ns + ");B:LLV(Q," + ns + ");H1:HHV(H," + ns + ");";
        Runner r;
        ASSERT_EQ("", r.Compile(formula));
        r.Run(records, 0, bars, bars);
        const std::vector<double> q = r.Line("Q");
        for (const char* name : {"A", "B"})
        {
            const bool hi = std::string(name) == "A";
            const std::vector<double> got = r.Line(name);
            for (int i = 0; i < bars; ++i)
            {
                double want = NaN;
                for (int j = std::max(0, i - n + 1); j <= i; ++j)
                {
                    const double v = q[static_cast<size_t>(j)];
                    if (!std::isnan(v) && (std::isnan(want) || (hi ? v >= want : v <= want)))
                        want = v;
                }
                const double g = got[static_cast<size_t>(i)];
                ASSERT_EQ(0, std::memcmp(&want, &g, sizeof g))
                    << name << " n " << n << " bar " << i << ": " << want << " " << g;
            }
        }
        for (int from : {1, 511, 512, 513, 1024, 1299})
        {
            Runner again;
            ASSERT_EQ("", again.Compile(formula));
            again.Run(records, 0, from, bars);
            again.Run(records, 0, bars, bars);
            for (const char* name : {"A", "B", "H1"})
            {
                const std::vector<double> a = r.Line(name), b = again.Line(name);
                ASSERT_EQ(0, std::memcmp(a.data(), b.data(), sizeof(double) * a.size()))
                    << name << " n " << n << " from " << from;
            }
        }
    }
}

} // namespace incrementaltest
