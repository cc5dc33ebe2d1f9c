// Decoding speed of the series replies: a day of 240 minutes, 10,000 day bars and 5,000 ticks,
// each written by the encoders the test server uses and read back from a reply buffer as the
// program reads it. "items_per_second" counts records.
#include "testkit/codec/BitWriter.h"
#include "core/series/DayRecord.h"
#include "testkit/codec/DayEncoder.h"
#include "core/goods/Goods.h"
#include "core/series/Level2Record.h"
#include "testkit/codec/Level2Encoder.h"
#include "core/series/MinuteRecord.h"
#include "testkit/codec/MinuteEncoder.h"
#include "core/goods/QuoteFieldCodec.h"
#include "platform/wqc/Buffer.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace
{

// Measures three decoders on replies that are encoded once, before timing starts. Each benchmark
// generates records from a fixed seed, encodes them with a CBitWriter, extracts the bytes and
// passes them to Run, which rebuilds the buffer and bit stream on every iteration and checks the
// decoder's result against the record count. Encoder and decoder are both given this one static
// goods, so they work from the same market and code.
CGoods& Stock()
{
    static CGoods goods;
    goods.m_cMarket = MARKET_SH;
    goods.m_dwCode = 600000; // prices travel in tenths: multiples of 10
    return goods;
}

// Copies the bytes out because the local buffer is gone on return.
std::vector<BYTE> Bytes(CBitWriter& writer)
{
    CBuffer buffer;
    writer.FlushTo(buffer);
    return std::vector<BYTE>(buffer.GetBuffer(), buffer.GetBuffer() + buffer.GetBufferLen());
}

std::vector<CMinute> MakeMinutes()
{
    // A fixed seed makes every run decode the same data; adding or reordering draws changes all
    // records after that point.
    std::mt19937 rng(3);
    std::uniform_int_distribution<int> step(-3, 3);
    std::uniform_int_distribution<int> hands(1, 3000);
    std::vector<CMinute> minutes;
    int price = 12340;
    INT64 volume = 0;
    for (int i = 0; i < 240; ++i)
    {
        // Skips the noon break: i = 119 gives minute 690, stored as 1130, and i = 120 gives 781,
        // stored as 1301. The last, i = 239, is 1500.
        const int m = i < 120 ? 9 * 60 + 31 + i : 13 * 60 + 1 + (i - 120);
        CMinute r;
        r.m_wTime = static_cast<WORD>(m / 60 * 100 + m % 60);
        // Steps of 10 from 12340 keep the price a multiple of 10, as do the offsets of 10 and 20
        // below.
        price += step(rng) * 10;
        const INT64 traded = INT64(hands(rng)) * 100;
        volume += traded;
        r.m_nPrice = price;
        r.m_nPrice2 = price - 10;
        r.m_nPrice3 = price + 20;
        r.m_nPrice4 = price - 20;
        r.m_xVolume = traded;
        // The product needs 64 bits: 300,000 shares at 12340 make 3,702,000,000 before the
        // division.
        r.m_xAmount = traded * price / 1000;
        r.m_dwTradeCount = static_cast<DWORD>(hands(rng) / 10);
        r.m_xValueA = traded / 2;
        // Taken from the running total, unlike the other figures, so it never falls during the
        // day.
        r.m_xValueB = volume / 3;
        minutes.push_back(r);
    }
    return minutes;
}

std::vector<CDay> MakeDayBars(int nCount)
{
    std::mt19937 rng(5);
    std::uniform_int_distribution<int> step(-40, 40);
    std::uniform_int_distribution<int> hands(1000, 900000);
    std::vector<CDay> bars;
    DWORD close = 10000;
    // Counts bars made, not days passed, since weekend days add none.
    for (int day = 0; static_cast<int>(bars.size()) < nCount; ++day)
    {
        // The remainder is 1 on a Tuesday, 5 on a Saturday and 6 on a Sunday; day 4, a Saturday,
        // is the first one skipped.
        if ((day + 1) % 7 >= 5) // 1980-01-01 was a Tuesday; no weekends
            continue;
        CDay d;
        d.m_dwTime = DateOfDayNumber(day);
        // The step can be negative, hence the signed arithmetic. The floor of 1000 keeps the
        // unsigned low, close - 30, from wrapping below zero.
        close = static_cast<DWORD>(std::max<int>(1000, static_cast<int>(close) + step(rng) * 10));
        const INT64 volume = INT64(hands(rng)) * 100;
        d.m_dwClose = close;
        d.m_dwOpen = close - 10;
        d.m_dwHigh = close + 50;
        d.m_dwLow = close - 30;
        d.m_xVolume = volume;
        d.m_xAmount = volume * close / 1000;
        d.m_dwCount = static_cast<DWORD>(hands(rng) / 7);
        d.m_xVolume2 = volume / 2;
        bars.push_back(d);
    }
    return bars;
}

std::vector<CBargain> MakeTicks(int nCount)
{
    std::mt19937 rng(9);
    std::uniform_int_distribution<int> step(-1, 1);
    std::uniform_int_distribution<int> hands(1, 500);
    std::vector<CBargain> ticks;
    DWORD price = 12340;
    DWORD deals = 0;
    for (int i = 0; i < nCount; ++i)
    {
        // One tick every two seconds from 9:30:00. Tick 3600 falls on 11:30:00 and is moved to
        // 13:00:00, stored as 130000.
        int s = 9 * 3600 + 30 * 60 + 2 * i;
        if (s >= 11 * 3600 + 30 * 60)
            s += 90 * 60; // the noon break
        CBargain t;
        t.m_dwTime = static_cast<DWORD>(s / 3600 * 10000 + s / 60 % 60 * 100 + s % 60);
        price = static_cast<DWORD>(static_cast<int>(price) + step(rng) * 10);
        t.m_dwPrice = price;
        t.m_xVolume = INT64(hands(rng)) * 100;
        // A running count that grows by 1 to 11 per tick, so it rises strictly.
        deals += static_cast<DWORD>(hands(rng) / 50 + 1);
        t.m_dwDeal = deals;
        t.m_cDirection = static_cast<signed char>(step(rng));
        ticks.push_back(t);
    }
    return ticks;
}

// Runs decode over a fresh reply buffer per iteration; decode returns the records it made.
template <class F>
void Run(benchmark::State& state, const std::vector<BYTE>& bytes, int nRecords, F&& decode)
{
    for (auto _ : state)
    {
        // Filling the buffer lies inside the timed loop, so its copy is part of the measured
        // figure.
        CBuffer reply;
        reply.Write(bytes.data(), static_cast<UINT>(bytes.size()));
        CBitStream stream(&reply);
        if (decode(stream) != nRecords)
        {
            state.SkipWithError("the reply did not decode");
            // SkipWithError does not leave the loop by itself.
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * nRecords);
    // Bytes are those of the encoded reply, not of the decoded records.
    state.SetBytesProcessed(state.iterations() * static_cast<INT64>(bytes.size()));
}

void BM_DecodeMinutes(benchmark::State& state)
{
    const std::vector<CMinute> minutes = MakeMinutes();
    CBitWriter w;
    if (!EncodeMinutes(w, Stock(), minutes, CMinuteForm{}))
        return state.SkipWithError("cannot encode");
    const std::vector<BYTE> bytes = Bytes(w);
    CSortArray<CMinute> arr;
    Run(state, bytes, static_cast<int>(minutes.size()),
        [&](CBitStream& s) { return DecodeMinutes(s, &Stock(), arr); });
}
BENCHMARK(BM_DecodeMinutes);

void BM_DecodeDayBars(benchmark::State& state)
{
    const std::vector<CDay> bars = MakeDayBars(10000);
    CBitWriter w;
    if (!EncodeBars(w, Stock(), bars, BAR_KIND_DAY, FALSE))
        return state.SkipWithError("cannot encode");
    const std::vector<BYTE> bytes = Bytes(w);
    CSortArray<CDay> arr;
    Run(state, bytes, static_cast<int>(bars.size()),
        [&](CBitStream& s)
        {
            // Emptied on every pass, so each decode starts without the bars of the last one.
            arr.RemoveAll();
            return DecodeBars(s, &Stock(), arr, BAR_KIND_DAY);
        });
}
BENCHMARK(BM_DecodeDayBars)->Unit(benchmark::kMillisecond);

void BM_DecodeTicks(benchmark::State& state)
{
    const std::vector<CBargain> ticks = MakeTicks(5000);
    CBitWriter w;
    if (!EncodeTicks(w, Stock(), ticks))
        return state.SkipWithError("cannot encode");
    const std::vector<BYTE> bytes = Bytes(w);
    std::vector<CBargain> out;
    Run(state, bytes, static_cast<int>(ticks.size()),
        [&](CBitStream& s)
        {
            // Clearing a vector keeps its capacity, so later passes need not grow it again.
            out.clear();
            const int r = DecodeTicks(s, &Stock(), static_cast<int>(ticks.size()), out);
            // A return of 0 is replaced by the number of ticks made, 5000 for a full reply; any
            // other value goes through to Run's comparison, where -1, for instance, stops the
            // benchmark.
            return r == 0 ? static_cast<int>(out.size()) : r;
        });
}
BENCHMARK(BM_DecodeTicks)->Unit(benchmark::kMillisecond);

} // namespace
