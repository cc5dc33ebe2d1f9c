// The plan alarm's cost on the quote path: a value-data push of 200 planned goods applied
// through CDS_ValueData, the value-data service then calling the alarm manager for each goods,
// which walks the goods' day bars since the plan's start (60 bars, nothing reached) and reads
// today's quote. Timed beside the same push through a bare value-data service whose callbacks
// only count: "vs_ref" is then the share of a tick the alarm leaves to everything else.
#include "bench/Reference.h"
#include "bench/ValuePushSupport.h"
#include "core/base/SystemInfo.h"
#include "core/goods/Goods.h"
#include "core/goods/GoodsTable.h"
#include "core/goods/QuoteFieldCodec.h"
#include "core/quotes/ValueData.h"
#include "core/quotes/ValueDataManager.h"
#include "core/series/DayData.h"
#include "platform/wqc/Buffer.h"
#include "platform/wqc/Network.h"
#include "testkit/CollectingNetwork.h"
#include "testkit/codec/BitWriter.h"
#include "testkit/codec/QuoteFieldEncoder.h"
#include "trade/TradePlanAlarm.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace
{

constexpr int kGoods = 200;
constexpr int kBars = 250;
constexpr int kBarsSinceStart = 60;

using benchpush::Counter;
using benchpush::IdOf;
using benchpush::Push;

// A request of the service for every planned goods, answered once.
CDS_ValueData* ReadyRequest(CValueDataManager& manager)
{
    CDS_ValueData* pRequest = manager.GetRequest();
    if (pRequest == nullptr)
        return nullptr;
    CBuffer request;
    pRequest->WriteRequest(request);
    const std::vector<BYTE> first = Push(1, 0, kGoods);
    CBuffer buffer;
    buffer.Write(first.data(), static_cast<UINT>(first.size()));
    const BYTE head[16] = {};
    pRequest->ReadReply(head, buffer);
    return pRequest;
}

void BM_TradePlanAlarmPerTick(benchmark::State& state)
{
    CSystemInfo::GetInstance().m_nCurTime = 100000;
    CSystemInfo::GetInstance().m_nCurDate = 20261216;
    // The service's connection first: the plans' goods enter its request as they are added.
    testkit::CollectingNetwork network;
    CValueDataManager& manager = CValueDataManager::GetInstance();
    manager.SetNetwork(&network);
    std::vector<CData*> arrSeries;
    CTradePlanAlarmManager* pAlarms = CTradePlanAlarmManager::GetInstance();
    for (int i = 0; i < kGoods; ++i)
    {
        CGoods* g = GetGoodsTable()->GetGoods(IdOf(i), TRUE);
        g->m_nPreClose = 10000 + i % 700 * 10;
        auto* pDays = dynamic_cast<CNewDayData*>(g->GetData(4, 1, 2, 1));
        if (pDays == nullptr)
            return state.SkipWithError("no day series");
        arrSeries.push_back(pDays);
        for (int d = 0; d < kBars; ++d)
        {
            CDay day;
            day.m_dwTime = static_cast<DWORD>(20250101 + d);
            day.m_dwOpen = day.m_dwClose = 10000;
            day.m_dwHigh = 10500;
            day.m_dwLow = 9500;
            pDays->m_arrDay.Add(day);
        }
        pDays->BuildPeriodBars();
        CTradePlanData plan;
        plan.SetValues(static_cast<int>(IdOf(i)), "", "", 1, 10.0, 1.0e6, 0.001,
                       20250101 + kBars - kBarsSinceStart, 100000);
        pAlarms->AddPlan(plan);
    }
    pAlarms->OnCheckTimer();
    if (!pAlarms->IsReady() || pAlarms->GetGoodsCount() != kGoods)
        return state.SkipWithError("the alarm is not watching");

    CDS_ValueData* pRequest = ReadyRequest(manager);

    testkit::CollectingNetwork bareNetwork;
    CValueDataManager bare;
    bare.SetNetwork(&bareNetwork);
    std::vector<Counter> counters(kGoods);
    for (int i = 0; i < kGoods; ++i)
        bare.AddCallback(IdOf(i), &counters[i]);
    CDS_ValueData* pBareRequest = ReadyRequest(bare);
    if (pRequest == nullptr || pBareRequest == nullptr)
        return state.SkipWithError("no value-data request");

    const std::vector<std::vector<BYTE>> pushes = {Push(0, 0, kGoods), Push(1, 0, kGoods)};
    const BYTE head[16] = {};
    size_t n = 0;
    auto apply = [&](CDS_ValueData* pTo)
    {
        const std::vector<BYTE>& push = pushes[n % pushes.size()];
        CBuffer buffer;
        buffer.Write(push.data(), static_cast<UINT>(push.size()));
        pTo->ReadReply(head, buffer);
        pTo->NotifyDataListener();
    };
    benchref::RunBeside(
        state, [&] { apply(pRequest); }, kGoods,
        [&]
        {
            apply(pBareRequest);
            ++n;
        },
        kGoods);
    if (pAlarms->GetPendingAlarm().nGoodsId != 0)
        state.SkipWithError("an alarm was raised");
    INT64 calls = 0;
    for (const Counter& c : counters)
        calls += c.m_nCalls;
    if (calls < state.iterations() * kGoods)
        state.SkipWithError("a callback was missed");
    state.SetItemsProcessed(state.iterations() * kGoods);
    pAlarms->Reset();
    manager.Clear();
    manager.SetNetwork(nullptr);
    bare.Clear();
    bare.SetNetwork(nullptr);
    for (CData* pData : arrSeries)
        pData->Release();
}
BENCHMARK(BM_TradePlanAlarmPerTick)->Unit(benchmark::kMicrosecond)->UseManualTime();

} // namespace
