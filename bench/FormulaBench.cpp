// Speed of the formula engine: common indicators over 10,000 day bars and over 20 days of
// minute bars, computed whole and computed again after the last bar changed or a bar was
// appended; the chart's set of indicators beside hand-written single-pass loops, and its live
// update beside its whole computation; MA, VOL, MACD and KDJ as the program ships them
// ("Dat\\Sys2.daf" of the build) beside the same loops. Items per second are bars per second.
#include "bench/Reference.h"
#include "platform/tavix/BarLog.h"
#include "platform/tavix/Evaluator.h"
#include "platform/tavix/QNIndBase.h"
#include "platform/wqc/Buffer.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{

constexpr int kDayBars = 10000;
constexpr int kMinuteBars = 240 * 20;

const char* const kFormulas[] = {
    "MA1:MA(C,5);MA2:MA(C,10);MA3:MA(C,20);MA4:MA(C,60);",
    "E1:EMA(C,12);E2:EMA(C,26);",
    "DIF:EMA(CLOSE,SHORT)-EMA(CLOSE,LONG);DEA:EMA(DIF,MID);MACD:(DIF-DEA)*2,COLORSTICK;",
    "RSV:=(CLOSE-LLV(LOW,N))/(HHV(HIGH,N)-LLV(LOW,N))*100;K:SMA(RSV,M1,1);D:SMA(K,M2,1);J:3*K-2*D;",
    "LC:=REF(CLOSE,1);RSI1:SMA(MAX(CLOSE-LC,0),6,1)/SMA(ABS(CLOSE-LC),6,1)*100;"
    "RSI2:SMA(MAX(CLOSE-LC,0),12,1)/SMA(ABS(CLOSE-LC),12,1)*100;"
    "RSI3:SMA(MAX(CLOSE-LC,0),24,1)/SMA(ABS(CLOSE-LC),24,1)*100;",
    "BOLL:MA(CLOSE,20);UB:BOLL+2*STD(CLOSE,20);LB:BOLL-2*STD(CLOSE,20);",
};
const char* const kNames[] = {"MA", "EMA", "MACD", "KDJ", "RSI", "BOLL"};
const char* const kParams =
    "SHORT,2,200,12;LONG,2,200,26;MID,2,200,9;N,2,100,9;M1,2,100,3;M2,2,100,3";

struct Series
{
    std::vector<double> open, high, low, close, volume;
};

Series MakeSeries(int n)
{
    Series s;
    double price = 20;
    for (int i = 0; i < n; ++i)
    {
        double o = price;
        price *= 1 + 0.02 * std::sin(i * 0.37) * std::cos(i * 0.011);
        s.open.push_back(o);
        s.close.push_back(price);
        s.high.push_back(std::max(o, price) * 1.01);
        s.low.push_back(std::min(o, price) * 0.99);
        s.volume.push_back(1e5 + 3e4 * std::sin(i * 0.05));
    }
    return s;
}

// Day-bar records (180 bytes) or minute records (444 bytes), with room for one more bar.
std::vector<unsigned char> Records(const Series& s, int dataType)
{
    size_t size = dataType == 4 ? 180 : 444;
    std::vector<unsigned char> buf((s.close.size() + 1) * size, 0);
    for (size_t i = 0; i < s.close.size(); ++i)
    {
        unsigned char* r = buf.data() + i * size;
        uint32_t time = dataType == 4
                            ? static_cast<uint32_t>(19900101 + i)
                            : static_cast<uint32_t>(2401010930u + (i / 240) * 10000 + i % 240);
        std::memcpy(r, &time, 4);
        if (dataType == 4)
        {
            std::memcpy(r + 8, &s.open[i], 8);
            std::memcpy(r + 16, &s.high[i], 8);
            std::memcpy(r + 24, &s.low[i], 8);
            std::memcpy(r + 32, &s.close[i], 8);
            std::memcpy(r + 48, &s.volume[i], 8);
        }
        else
        {
            std::memcpy(r + 8, &s.close[i], 8);
            std::memcpy(r + 24, &s.volume[i], 8);
        }
    }
    return buf;
}

struct Fixture
{
    CQNIndBase ind;
    std::vector<unsigned char> records;
    int bars;

    Fixture(int formula, int dataType, int n) : bars(n)
    {
        records = Records(MakeSeries(n + 1), dataType);
        ind.m_strFormula = kFormulas[formula];
        CString err;
        int pos = 0, len = 0;
        ind.Str2Param(kParams, err, pos, len);
        ind.Str2Exp("", err, pos, len);
        ind.m_nDataType = static_cast<short>(dataType);
        ind.m_nPeriod = 1;
        ind.Alloc(n + 1);
        ind.SetBars(records.data(), n + 1, 0, n);
    }
};

// Compiled once, computed whole on every iteration.
void Whole(benchmark::State& state, int dataType, int n)
{
    Fixture f(static_cast<int>(state.range(0)), dataType, n);
    for (auto _ : state)
    {
        f.ind.Change();
        f.ind.Calc(0, n);
        benchmark::DoNotOptimize(f.ind.m_aExp[0].m_pData);
    }
    state.SetLabel(kNames[state.range(0)]);
    state.SetItemsProcessed(state.iterations() * n);
}

// The last bar's close moves (a live quote) and the indicator is computed again.
void LastBarChanged(benchmark::State& state, int dataType, int n)
{
    Fixture f(static_cast<int>(state.range(0)), dataType, n);
    f.ind.Calc(0, n);
    size_t size = dataType == 4 ? 180 : 444;
    unsigned char* close =
        f.records.data() + static_cast<size_t>(n - 1) * size + (dataType == 4 ? 32 : 8);
    double price;
    std::memcpy(&price, close, 8);
    int k = 0;
    for (auto _ : state)
    {
        double moved = price * (1 + 0.001 * (++k % 7));
        std::memcpy(close, &moved, 8);
        f.ind.Calc(0, n);
        benchmark::DoNotOptimize(f.ind.m_aExp[0].m_pData);
    }
    state.SetLabel(kNames[state.range(0)]);
    state.SetItemsProcessed(state.iterations());
}

// One bar is appended (and taken away again, which computes nothing for most indicators).
void BarAppended(benchmark::State& state, int dataType, int n)
{
    Fixture f(static_cast<int>(state.range(0)), dataType, n);
    f.ind.Calc(0, n);
    for (auto _ : state)
    {
        f.ind.m_nEndIndex = n + 1;
        f.ind.Calc(0, n + 1);
        f.ind.m_nEndIndex = n;
        f.ind.Calc(0, n);
        benchmark::DoNotOptimize(f.ind.m_aExp[0].m_pData);
    }
    state.SetLabel(kNames[state.range(0)]);
    state.SetItemsProcessed(state.iterations());
}

void BM_DayWhole(benchmark::State& state)
{
    Whole(state, 4, kDayBars);
}
void BM_MinuteWhole(benchmark::State& state)
{
    Whole(state, 2, kMinuteBars);
}
void BM_DayLastBarChanged(benchmark::State& state)
{
    LastBarChanged(state, 4, kDayBars);
}
void BM_MinuteLastBarChanged(benchmark::State& state)
{
    LastBarChanged(state, 2, kMinuteBars);
}
void BM_DayBarAppended(benchmark::State& state)
{
    BarAppended(state, 4, kDayBars);
}

void BM_Compile(benchmark::State& state)
{
    for (auto _ : state)
    {
        CQNIndBase ind;
        ind.m_strFormula = kFormulas[state.range(0)];
        CString err;
        int pos = 0, len = 0;
        ind.Str2Param(kParams, err, pos, len);
        benchmark::DoNotOptimize(ind.Str2Exp("", err, pos, len));
    }
    state.SetLabel(kNames[state.range(0)]);
}

// ---- the chart's set beside hand-written single-pass loops ----
//
// MA5, MA10, MA20, MA60 of the close, EMA12, EMA26, MACD(12,26,9), RSI14, BOLL20 and
// KDJ(9,3,3), six indicators as a chart pane holds them.

const char* const kSet[] = {
    "MA1:MA(C,5);MA2:MA(C,10);MA3:MA(C,20);MA4:MA(C,60);",
    "E1:EMA(C,12);E2:EMA(C,26);",
    "DIF:EMA(CLOSE,12)-EMA(CLOSE,26);DEA:EMA(DIF,9);MACD:(DIF-DEA)*2,COLORSTICK;",
    "LC:=REF(CLOSE,1);RSI:SMA(MAX(CLOSE-LC,0),14,1)/SMA(ABS(CLOSE-LC),14,1)*100;",
    "BOLL:MA(CLOSE,20);UB:BOLL+2*STD(CLOSE,20);LB:BOLL-2*STD(CLOSE,20);",
    "RSV:=(CLOSE-LLV(LOW,9))/(HHV(HIGH,9)-LLV(LOW,9))*100;K:SMA(RSV,3,1);D:SMA(K,3,1);J:3*K-2*D;",
};
constexpr int kSetSize = 6;
const char* const kSetNames[] = {"MA", "EMA", "MACD", "RSI", "BOLL", "KDJ"};

// The set over day bars, in one bar buffer with room for `room` more bars. With `logged` the
// fixture owns the bars as a chart does that notes their changes in a log for its indicators.
struct SetFixture
{
    std::vector<unsigned char> records;
    std::vector<std::unique_ptr<CQNIndBase>> inds;
    std::shared_ptr<tavix::BarLog> log;
    int bars;

    SetFixture(int n, int room, bool logged = false, bool fused = true) : bars(n)
    {
        tavix::SetFusion(fused); // read when an indicator's evaluator is made: at Show below
        records = Records(MakeSeries(n + room), 4);
        if (logged)
            log = std::make_shared<tavix::BarLog>();
        for (const char* formula : kSet)
        {
            auto ind = std::make_unique<CQNIndBase>();
            ind->SetBarLog(log);
            ind->m_strFormula = formula;
            CString err;
            int pos = 0, len = 0;
            ind->Str2Param("", err, pos, len);
            ind->Str2Exp("", err, pos, len);
            ind->m_nDataType = 4;
            ind->m_nPeriod = 5;
            ind->Alloc(n + room); // as a chart allocates for its bar buffer
            inds.push_back(std::move(ind));
        }
        Show(n, n, 0, 0);
        tavix::SetFusion(true);
    }
    // Hands every indicator the first `count` records, whose bars from `changed` on changed
    // (noted in the log, if any), and computes up to `end` with the caller's hint `from` (0:
    // none).
    void Show(int count, int end, int changed, int from)
    {
        if (log)
            log->Changed(changed);
        for (auto& ind : inds)
        {
            ind->SetBars(records.data(), count, 0, end);
            ind->CalcChangedFrom(from, end);
        }
    }
    // The whole set computed anew as after a load of the bars: the log, if any, says every bar
    // changed, so that the set reads the records once.
    void WholeSet()
    {
        if (log)
            log->Reset();
        for (int k = 0; k < kSetSize; ++k)
            Whole(k);
    }
    // The same after a load whose owner stored the bars in its log as it wrote them
    // (BarLog::Store): the set reads the log's columns, not the records.
    void StoreLoaded() { log->Store(records.data(), 4, bars, 0); }
    void WholeOfStored()
    {
        for (int k = 0; k < kSetSize; ++k)
            Whole(k);
    }
    void Whole(int k)
    {
        inds[static_cast<size_t>(k)]->Change();
        inds[static_cast<size_t>(k)]->Calc(0, bars);
    }
    unsigned char* Field(int bar, int offset)
    {
        return records.data() + static_cast<size_t>(bar) * 180 + static_cast<size_t>(offset);
    }
};

// Where the reference loops read their prices: the chart's day-bar records, as the engine does,
// or plain arrays made beforehand.
struct FromRecords
{
    const unsigned char* p;
    double At(int i, int offset) const
    {
        double v;
        std::memcpy(&v, p + static_cast<size_t>(i) * 180 + static_cast<size_t>(offset), 8);
        return v;
    }
    double c(int i) const { return At(i, 32); }
    double h(int i) const { return At(i, 16); }
    double l(int i) const { return At(i, 24); }
};

struct FromArrays
{
    const Series* s;
    double c(int i) const { return s->close[static_cast<size_t>(i)]; }
    double h(int i) const { return s->high[static_cast<size_t>(i)]; }
    double l(int i) const { return s->low[static_cast<size_t>(i)]; }
};

// The reference: one loop per indicator, written for speed: running window sums, running sums
// of squares, monotonic queues, the recursions with their weights worked out once, no validity
// test per bar. Its lines go to plain arrays.
template <class Src> struct Reference
{
    Src in;
    int n;
    std::vector<std::vector<double>> out;
    std::vector<int> qh, ql;

    Reference(Src src, int bars) : in(src), n(bars), out(19, std::vector<double>(bars))
    {
        qh.resize(static_cast<size_t>(bars));
        ql.resize(static_cast<size_t>(bars));
    }

    void Ma(int len, double* o)
    {
        double sum = 0;
        for (int i = 0; i < len - 1; ++i)
        {
            sum += in.c(i);
            o[i] = NAN;
        }
        sum += in.c(len - 1);
        o[len - 1] = sum / len;
        for (int i = len; i < n; ++i)
        {
            sum += in.c(i) - in.c(i - len);
            o[i] = sum / len;
        }
    }
    void Ema(int len, double* o)
    {
        const double a = 2.0 / (len + 1), b = 1 - a;
        double e = in.c(0);
        o[0] = e;
        for (int i = 1; i < n; ++i)
            o[i] = e = a * in.c(i) + b * e;
    }
    void Macd(double* dif, double* dea, double* macd)
    {
        const double a12 = 2.0 / 13, a26 = 2.0 / 27, a9 = 2.0 / 10;
        double e12 = in.c(0), e26 = e12, d = 0;
        for (int i = 0; i < n; ++i)
        {
            double c = in.c(i);
            if (i)
            {
                e12 = a12 * c + (1 - a12) * e12;
                e26 = a26 * c + (1 - a26) * e26;
            }
            double x = e12 - e26;
            d = i ? a9 * x + (1 - a9) * d : x;
            dif[i] = x;
            dea[i] = d;
            macd[i] = (x - d) * 2;
        }
    }
    void Rsi(double* o)
    {
        const double a = 1.0 / 14, b = 1 - a;
        o[0] = NAN;
        double prev = in.c(1), d = prev - in.c(0);
        double up = d > 0 ? d : 0, all = std::fabs(d);
        o[1] = up / all * 100;
        for (int i = 2; i < n; ++i)
        {
            double c = in.c(i);
            d = c - prev;
            prev = c;
            up = a * (d > 0 ? d : 0) + b * up;
            all = a * std::fabs(d) + b * all;
            o[i] = up / all * 100;
        }
    }
    void Boll(double* mid, double* ub, double* lb)
    {
        double sum = 0, sq = 0;
        for (int i = 0; i < 19; ++i)
        {
            double c = in.c(i);
            sum += c;
            sq += c * c;
            mid[i] = ub[i] = lb[i] = NAN;
        }
        for (int i = 19; i < n; ++i)
        {
            double c = in.c(i);
            sum += c;
            sq += c * c;
            if (i > 19)
            {
                double old = in.c(i - 20);
                sum -= old;
                sq -= old * old;
            }
            double m = sum / 20, sd = std::sqrt((sq - sum * m) / 19);
            mid[i] = m;
            ub[i] = m + 2 * sd;
            lb[i] = m - 2 * sd;
        }
    }
    void Kdj(double* k, double* d, double* j)
    {
        std::vector<double> hs(9), ls(9); // the window's highs and lows, read once
        size_t hh = 0, ht = 0, lh = 0, lt = 0;
        double ks = 0, ds = 0;
        for (int i = 0; i < n; ++i)
        {
            double h = in.h(i), l = in.l(i), c = in.c(i);
            hs[static_cast<size_t>(i % 9)] = h;
            ls[static_cast<size_t>(i % 9)] = l;
            while (ht > hh && hs[static_cast<size_t>(qh[ht - 1] % 9)] <= h)
                --ht;
            qh[ht++] = i;
            while (lt > lh && ls[static_cast<size_t>(ql[lt - 1] % 9)] >= l)
                --lt;
            ql[lt++] = i;
            if (qh[hh] <= i - 9)
                ++hh;
            if (ql[lh] <= i - 9)
                ++lh;
            double top = hs[static_cast<size_t>(qh[hh] % 9)];
            double bottom = ls[static_cast<size_t>(ql[lh] % 9)];
            double rsv = (c - bottom) / (top - bottom) * 100;
            ks = i ? rsv / 3 + ks * (2.0 / 3) : rsv;
            ds = i ? ks / 3 + ds * (2.0 / 3) : ks;
            k[i] = ks;
            d[i] = ds;
            j[i] = 3 * ks - 2 * ds;
        }
    }
    void Run(int k)
    {
        auto o = [this](int i) { return out[static_cast<size_t>(i)].data(); };
        switch (k)
        {
        case 0:
            Ma(5, o(0)), Ma(10, o(1)), Ma(20, o(2)), Ma(60, o(3));
            break;
        case 1:
            Ema(12, o(4)), Ema(26, o(5));
            break;
        case 2:
            Macd(o(6), o(7), o(8));
            break;
        case 3:
            Rsi(o(9));
            break;
        case 4:
            Boll(o(10), o(11), o(12));
            break;
        case 5:
            Kdj(o(13), o(14), o(15));
            break;
        }
        benchmark::DoNotOptimize(out[static_cast<size_t>(k)].data());
    }
};

// The whole set computed whole beside the reference loops reading the same records
// (range 0) or plain arrays of the prices made beforehand (range 1). range(1): 1 the bars'
// owner keeps a log of their changes (the set reads the records once), 0 it does not (each
// indicator reads them), 2 it keeps a log and stores the bars' fields in it as it loads them
// (the load, untimed, goes before each computation as the arrays' making goes before the
// reference's: the set reads the log's columns, as the reference reads its arrays). range(2): 1
// fused operations, 0 the plain path (one pass and one register per operation), for what fusing
// brings. range(3): the bars (1,000 to 100,000: a minute K-line over a few years), for a cost that
// must grow with the work alone.
void BM_SetWhole(benchmark::State& state)
{
    const bool logged = state.range(1) != 0;
    const bool stored = state.range(1) == 2;
    const bool fused = state.range(2) != 0;
    const int n = static_cast<int>(state.range(3));
    SetFixture f(n, 0, logged, fused);
    Series plain = MakeSeries(n);
    Reference<FromRecords> records({f.records.data()}, n);
    Reference<FromArrays> arrays({&plain}, n);
    bool fromRecords = state.range(0) == 0;
    auto reference = [&]
    {
        for (int k = 0; k < kSetSize; ++k)
            fromRecords ? records.Run(k) : arrays.Run(k);
    };
    if (stored)
        benchref::RunBesideAfter(
            state, [&] { f.StoreLoaded(); }, [&] { f.WholeOfStored(); }, n, reference, n);
    else
        benchref::RunBeside(
            state, [&] { f.WholeSet(); }, n, reference, n);
    state.SetLabel(
        std::string(fromRecords ? "reference reads the records" : "reference reads arrays") +
        (stored   ? ", bars stored in the log"
         : logged ? ", logged bars"
                  : "") +
        (fused ? "" : ", plain path"));
    state.SetItemsProcessed(state.iterations() * n);
}

// One indicator of the set computed whole beside its own loop (reading the records), over
// range(1) bars.
void BM_SetIndicatorWhole(benchmark::State& state)
{
    int k = static_cast<int>(state.range(0));
    const int n = static_cast<int>(state.range(1));
    SetFixture f(n, 0);
    Reference<FromRecords> ref({f.records.data()}, n);
    benchref::RunBeside(
        state, [&] { f.Whole(k); }, n, [&] { ref.Run(k); }, n);
    state.SetLabel(kSetNames[k]);
    state.SetItemsProcessed(state.iterations() * n);
}

// A live update of the whole set over a history of range(1) bars beside the whole set computed
// whole over 10,000 bars, counted as 100 updates: vs_ref of at least 1 means an update costs at
// most a hundredth of the whole computation. range(0): 0 the last bar's close and high move,
// the caller passes the last bar as the hint; 1 one bar is appended (the bar count grows), the
// hint is that bar; 2 the last bar moves and the caller gives no hint, the bars' owner keeps a
// log of their changes; 3 the same without a log (the engine compares the fields).
// The live set as BM_SetLive updates it: one step is one update. Out of line, so that a
// profiler counts an update alone (`valgrind --tool=callgrind --toggle-collect='*LiveSet::Step*'`).
struct LiveSet
{
    static constexpr int kRoom = 20000;
    int mode, n;
    SetFixture live;
    int count;
    int k = 0;
    double close = 0, high = 0;

    LiveSet(int mode_, int n_) : mode(mode_), n(n_), live(n_, kRoom, mode_ == 2), count(n_)
    {
        std::memcpy(&close, live.Field(n - 1, 32), 8);
        std::memcpy(&high, live.Field(n - 1, 16), 8);
    }
    __attribute__((noinline)) void Step()
    {
        if (mode == 1)
        {
            if (count == n + kRoom)
            {
                count = n; // start the appending again
                live.Show(count, count, count, count);
            }
            ++count;
            live.Show(count, count, count - 1, count - 1);
            return;
        }
        double moved = close * (1 + 0.001 * (++k % 7)), top = std::max(high, moved);
        std::memcpy(live.Field(n - 1, 32), &moved, 8);
        std::memcpy(live.Field(n - 1, 16), &top, 8);
        live.Show(n, n, n - 1, mode == 0 ? n - 1 : 0);
    }
};

void BM_SetLive(benchmark::State& state)
{
    const int mode = static_cast<int>(state.range(0));
    LiveSet set(mode, static_cast<int>(state.range(1)));
    SetFixture whole(kDayBars, 0, true);
    benchref::RunBeside(
        state, [&] { set.Step(); }, 1, [&] { whole.WholeSet(); }, 100);
    static const char* const modes[] = {"last bar", "appended", "last bar, no hint, logged",
                                        "last bar, no hint, no log"};
    state.SetLabel(modes[mode]);
    state.SetItemsProcessed(state.iterations());
}

// The shipped indicator of that name from the generated file, compiled and given the records.
std::unique_ptr<CQNIndBase> LoadShipped(const char* name, std::vector<unsigned char>& records,
                                        int n)
{
    CBuffer buf;
    buf.Initialize(4096, TRUE);
    if (!buf.FileRead(PELVAR_SYS_IND_FILE))
        return nullptr;
    try
    {
        buf.ReadString();
        buf.ReadInt();
        buf.ReadString();
        buf.ReadString();
        const int count = buf.ReadShort();
        for (int i = 0; i < count; ++i)
        {
            auto ind = std::make_unique<CQNIndBase>();
            ind->ReadV3(buf);
            if (ind->m_strName != name)
                continue;
            CString err;
            int pos = 0, len = 0;
            if (!ind->Str2Param(ind->m_strParam, err, pos, len) ||
                !ind->Str2Exp(ind->m_strExp, err, pos, len))
                return nullptr;
            ind->m_nDataType = 4;
            ind->m_nPeriod = 5;
            ind->Alloc(n);
            ind->SetBars(records.data(), n, 0, n);
            return ind;
        }
    }
    catch (int)
    {
    }
    return nullptr;
}

// A shipped indicator computed whole beside the loop of the set it matches: MA and VOL beside
// the four moving averages, MACD and KDJ beside their own.
void BM_ShippedWhole(benchmark::State& state)
{
    static const char* const names[] = {"MA", "VOL", "MACD", "KDJ"};
    static const int loops[] = {0, 0, 2, 5};
    const int k = static_cast<int>(state.range(0));
    std::vector<unsigned char> records = Records(MakeSeries(kDayBars), 4);
    auto ind = LoadShipped(names[k], records, kDayBars);
    if (!ind)
    {
        state.SkipWithError("Dat/Sys2.daf of the build not found or faulty");
        return;
    }
    Reference<FromRecords> ref({records.data()}, kDayBars);
    benchref::RunBeside(
        state,
        [&]
        {
            ind->Change();
            ind->Calc(0, kDayBars);
        },
        kDayBars, [&] { ref.Run(loops[k]); }, kDayBars);
    state.SetLabel(names[k]);
    state.SetItemsProcessed(state.iterations() * kDayBars);
}

} // namespace

BENCHMARK(BM_DayWhole)->DenseRange(0, 5);
BENCHMARK(BM_MinuteWhole)->DenseRange(0, 5);
BENCHMARK(BM_DayLastBarChanged)->DenseRange(0, 5);
BENCHMARK(BM_MinuteLastBarChanged)->DenseRange(0, 5);
BENCHMARK(BM_DayBarAppended)->DenseRange(0, 5);
BENCHMARK(BM_Compile)->DenseRange(0, 5);
BENCHMARK(BM_SetWhole)
    ->ArgsProduct({{0}, {1}, {1}, {1000, 10000, 100000}})
    ->ArgsProduct({{1}, {1}, {1}, {1000, 10000, 100000}})
    ->ArgsProduct({{0}, {0}, {1}, {1000, 10000, 100000}})
    ->ArgsProduct({{1}, {0}, {1}, {1000, 10000, 100000}})
    ->ArgsProduct({{1}, {2}, {1}, {1000, 10000, 100000}})
    ->ArgsProduct({{0}, {1}, {0}, {1000, 10000, 100000}})
    ->UseManualTime();
BENCHMARK(BM_SetIndicatorWhole)
    ->ArgsProduct({benchmark::CreateDenseRange(0, kSetSize - 1, 1), {1000, 10000, 100000}})
    ->UseManualTime();
BENCHMARK(BM_ShippedWhole)->DenseRange(0, 3)->UseManualTime();
BENCHMARK(BM_SetLive)->ArgsProduct({{0, 1, 2, 3}, {1000, 10000, 100000}})->UseManualTime();
