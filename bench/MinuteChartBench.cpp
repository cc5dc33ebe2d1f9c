// The minute chart's load of a multi-day view (seven past days and today, 1,920 minute records)
// after one pushed minute, beside copying the same stored bytes with memcpy in the same run
// ("vs_ref" is how many loads fit into one copy's time), and the bytes its buffer takes with
// 255 past days held.
#include "bench/Reference.h"
#include "chart/blocks/BlockDynamic.h"
#include "core/base/SystemInfo.h"
#include "core/goods/Goods.h"
#include "core/goods/GoodsTable.h"
#include "core/series/MinuteData.h"
#include "core/goods/TradingMinutes.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace
{

constexpr DWORD kGoods = 1600000;
constexpr int kDays = 7;
constexpr int kMinutes = 240;

CMinute MakeMinute(int i)
{
    CMinute m;
    m.m_wTime = static_cast<WORD>(MinuteIndexToTime(i, 1));
    m.m_nPrice = 10000 + (i * 37) % 300;
    m.m_nPrice2 = 10050 + (i * 13) % 100;
    m.m_nPrice3 = m.m_nPrice + 10;
    m.m_nPrice4 = m.m_nPrice - 10;
    m.m_xVolume = 1000 + i;
    m.m_xAmount = (1000 + i) * 10000;
    m.m_dwTradeCount = static_cast<DWORD>(20 + i % 7);
    return m;
}

void BM_MultiDayLoadBesideMemcpy(benchmark::State& state)
{
    CSystemInfo::GetInstance().m_nCurDate = 20261216;
    GetGoodsTable()->GetGoods(1, TRUE);
    CGoods* pGoods = GetGoodsTable()->GetGoods(kGoods, TRUE);
    pGoods->m_nPreClose = 10000;
    {
        CBlockDynamic block;
        block.SetParamers({{"charttype", "0"}});
        block.SetGoods(kGoods);
        block.SetMultiDay(TRUE);
        auto* pToday = dynamic_cast<CMinuteData*>(block.m_pSeries);
        CMultiHisMinData* pMulti = block.GetMultiSeries();
        if (pToday == nullptr || pMulti == nullptr)
        {
            state.SkipWithError("no series");
            return;
        }
        pMulti->m_nTotalCount = kDays;
        pMulti->m_bComplete = 1;
        for (int d = 0; d < kDays; ++d)
        {
            CMultiHisMin day;
            day.m_dwDate = 261207u + static_cast<DWORD>(d);
            day.m_pdwHead[0] = 10000;
            for (int i = 0; i < kMinutes; ++i)
            {
                const CMinute m = MakeMinute(i + d);
                CHisMin h;
                h.m_wTime = static_cast<WORD>(MinuteIndexToTime(i, 1));
                h.m_nPrice = m.m_nPrice;
                h.m_nPrice2 = m.m_nPrice2;
                h.m_xVolume = m.m_xVolume;
                h.m_xAmount = m.m_xAmount;
                day.m_arrMinute.Add(h);
            }
            pMulti->m_arrDay.SetOrAdd(day);
        }
        ++pMulti->m_nUpdateCount;
        for (int i = 0; i < kMinutes - 1; ++i)
            pToday->m_arrMinute.Add(MakeMinute(i));
        pToday->m_dwDate = 20261216;
        ++pToday->m_nUpdateCount;
        block.OnDataUpdate(pToday);
        // The pushed minute: the day is whole now.
        pToday->m_arrMinute.Add(MakeMinute(kMinutes - 1));
        ++pToday->m_nUpdateCount;
        block.OnDataUpdate(pToday);
        if (block.GetCount() != (kDays + 1) * kMinutes)
        {
            state.SkipWithError("unexpected bar count");
            return;
        }

        const size_t nRecords = static_cast<size_t>((kDays + 1) * kMinutes);
        std::vector<BYTE> source(nRecords * CMinute::kSize);
        for (size_t i = 0; i < nRecords; ++i)
            StoreDataRecord(MakeMinute(static_cast<int>(i % kMinutes)),
                            source.data() + i * CMinute::kSize);
        std::vector<BYTE> target(source.size());
        int nStep = 0;
        benchref::RunBeside(
            state,
            [&]
            {
                // The forming minute changes and is pushed again.
                CMinute& last = pToday->m_arrMinute[kMinutes - 1];
                last.m_xVolume = 2000 + (++nStep % 50);
                ++pToday->m_nUpdateCount;
                block.OnDataUpdate(pToday);
                benchmark::DoNotOptimize(block.GetBars());
            },
            static_cast<double>(nRecords),
            [&]
            {
                std::memcpy(target.data(), source.data(), source.size());
                benchmark::DoNotOptimize(target.data());
                benchmark::ClobberMemory();
            },
            static_cast<double>(nRecords));
    }
    // The buffer with 255 past days held: records, one 8-byte value and one flag byte per bar,
    // and the 100 bars of room.
    const double nBars = (CMultiHisMinData::kMaxDays + 1) * kMinutes + 100;
    state.counters["buffer_bytes_255_days"] = nBars * (sizeof(MinuteBar) + sizeof(double) + 1);
    DestroyGoodsTable();
}
BENCHMARK(BM_MultiDayLoadBesideMemcpy)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace
