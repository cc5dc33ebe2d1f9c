// Speed of the formula engine: common indicators over 10,000 day bars and over 20 days of
// minute bars, computed whole and computed again after the last bar changed or a bar was
// appended; beside them MA, MACD, KDJ, RSI and BOLL as plain loops, the floor to approach.
// Items per second are bars per second.
#include "platform/tavix/QNIndBase.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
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

// ---- the floor: the same indicators as straight loops over plain arrays ----

void BM_LoopMacd(benchmark::State& state)
{
    Series s = MakeSeries(kDayBars);
    std::vector<double> dif(kDayBars), dea(kDayBars), macd(kDayBars);
    for (auto _ : state)
    {
        double e12 = s.close[0], e26 = s.close[0], d = 0;
        for (int i = 0; i < kDayBars; ++i)
        {
            double c = s.close[static_cast<size_t>(i)];
            if (i)
            {
                e12 = (2 * c + 11 * e12) / 13;
                e26 = (2 * c + 25 * e26) / 27;
            }
            double x = e12 - e26;
            d = i ? (2 * x + 8 * d) / 10 : x;
            dif[static_cast<size_t>(i)] = x;
            dea[static_cast<size_t>(i)] = d;
            macd[static_cast<size_t>(i)] = (x - d) * 2;
        }
        benchmark::DoNotOptimize(macd.data());
    }
    state.SetItemsProcessed(state.iterations() * kDayBars);
}

void BM_LoopKdj(benchmark::State& state)
{
    Series s = MakeSeries(kDayBars);
    std::vector<double> k(kDayBars), d(kDayBars), j(kDayBars);
    for (auto _ : state)
    {
        double ks = 0, ds = 0;
        for (int i = 0; i < kDayBars; ++i)
        {
            double hh = s.high[static_cast<size_t>(i)], ll = s.low[static_cast<size_t>(i)];
            for (int b = std::max(0, i - 8); b < i; ++b)
            {
                hh = std::max(hh, s.high[static_cast<size_t>(b)]);
                ll = std::min(ll, s.low[static_cast<size_t>(b)]);
            }
            double rsv = hh > ll ? (s.close[static_cast<size_t>(i)] - ll) / (hh - ll) * 100 : 0;
            ks = i ? (rsv + 2 * ks) / 3 : rsv;
            ds = i ? (ks + 2 * ds) / 3 : ks;
            k[static_cast<size_t>(i)] = ks;
            d[static_cast<size_t>(i)] = ds;
            j[static_cast<size_t>(i)] = 3 * ks - 2 * ds;
        }
        benchmark::DoNotOptimize(j.data());
    }
    state.SetItemsProcessed(state.iterations() * kDayBars);
}

void BM_LoopMa(benchmark::State& state)
{
    Series s = MakeSeries(kDayBars);
    const int lengths[] = {5, 10, 20, 60};
    std::vector<std::vector<double>> out(4, std::vector<double>(kDayBars));
    for (auto _ : state)
    {
        for (int k = 0; k < 4; ++k)
        {
            int n = lengths[k];
            double sum = 0;
            for (int i = 0; i < kDayBars; ++i)
            {
                sum += s.close[static_cast<size_t>(i)];
                if (i >= n)
                    sum -= s.close[static_cast<size_t>(i - n)];
                out[static_cast<size_t>(k)][static_cast<size_t>(i)] = i + 1 >= n ? sum / n : NAN;
            }
        }
        benchmark::DoNotOptimize(out[3].data());
    }
    state.SetItemsProcessed(state.iterations() * kDayBars);
}

void BM_LoopRsi(benchmark::State& state)
{
    Series s = MakeSeries(kDayBars);
    const int lengths[] = {6, 12, 24};
    std::vector<std::vector<double>> out(3, std::vector<double>(kDayBars));
    for (auto _ : state)
    {
        for (int k = 0; k < 3; ++k)
        {
            double n = lengths[k], up = 0, all = 0;
            for (int i = 1; i < kDayBars; ++i)
            {
                double d = s.close[static_cast<size_t>(i)] - s.close[static_cast<size_t>(i - 1)];
                double u = d > 0 ? d : 0, a = std::fabs(d);
                up = i == 1 ? u : (u + (n - 1) * up) / n;
                all = i == 1 ? a : (a + (n - 1) * all) / n;
                out[static_cast<size_t>(k)][static_cast<size_t>(i)] = all ? up / all * 100 : NAN;
            }
        }
        benchmark::DoNotOptimize(out[2].data());
    }
    state.SetItemsProcessed(state.iterations() * kDayBars);
}

void BM_LoopBoll(benchmark::State& state)
{
    Series s = MakeSeries(kDayBars);
    std::vector<double> mid(kDayBars), ub(kDayBars), lb(kDayBars);
    for (auto _ : state)
    {
        for (int i = 19; i < kDayBars; ++i)
        {
            double sum = 0, sq = 0;
            for (int j = i - 19; j <= i; ++j)
                sum += s.close[static_cast<size_t>(j)];
            double m = sum / 20;
            for (int j = i - 19; j <= i; ++j)
                sq += (s.close[static_cast<size_t>(j)] - m) * (s.close[static_cast<size_t>(j)] - m);
            double sd = std::sqrt(sq / 19);
            mid[static_cast<size_t>(i)] = m;
            ub[static_cast<size_t>(i)] = m + 2 * sd;
            lb[static_cast<size_t>(i)] = m - 2 * sd;
        }
        benchmark::DoNotOptimize(lb.data());
    }
    state.SetItemsProcessed(state.iterations() * kDayBars);
}

} // namespace

BENCHMARK(BM_DayWhole)->DenseRange(0, 5);
BENCHMARK(BM_MinuteWhole)->DenseRange(0, 5);
BENCHMARK(BM_DayLastBarChanged)->DenseRange(0, 5);
BENCHMARK(BM_MinuteLastBarChanged)->DenseRange(0, 5);
BENCHMARK(BM_DayBarAppended)->DenseRange(0, 5);
BENCHMARK(BM_Compile)->DenseRange(0, 5);
BENCHMARK(BM_LoopMa);
BENCHMARK(BM_LoopMacd);
BENCHMARK(BM_LoopKdj);
BENCHMARK(BM_LoopRsi);
BENCHMARK(BM_LoopBoll);
