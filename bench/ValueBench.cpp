// Value-data pushes applied to a goods table of 5,000 goods, end to end: from the reply's bytes
// through CDS_ValueData into the goods records, then the value-data service telling the
// callbacks registered for those goods (one per goods). A push of all 5,000 goods and a push of
// one goods, both to the request that lists all of them. The push is what the test server sends:
// each goods' state and its dynamic record in the plain five-level form. Each is timed beside
// zlib inflating a deflated buffer of the same packed size. "items_per_second" counts goods.
// The "Busy" variant runs the push of all goods with a second busy process on the same CPU.
#include "bench/Reference.h"
#include "bench/ValuePushSupport.h"
#include "testkit/codec/BitWriter.h"
#include "core/goods/Goods.h"
#include "core/goods/GoodsTable.h"
#include "core/goods/QuoteFieldCodec.h"
#include "testkit/codec/QuoteFieldEncoder.h"
#include "core/quotes/ValueData.h"
#include "core/quotes/ValueDataManager.h"
#include "platform/wqc/Buffer.h"
#include "platform/wqc/Network.h"
#include "testkit/CollectingNetwork.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace
{

constexpr int kGoods = 5000;

using benchpush::Counter;
using benchpush::IdOf;
using benchpush::Push;

// range(0): goods per push. bBusy: with a second process spinning on the same CPU.
void ApplyValuePush(benchmark::State& state, bool bBusy)
{
    const int nPushed = static_cast<int>(state.range(0));
    std::unique_ptr<benchref::BusyNeighbour> pBusy;
    if (bBusy)
    {
        pBusy = std::make_unique<benchref::BusyNeighbour>();
        if (!pBusy->IsRunning())
            return state.SkipWithError("no second process");
    }
    for (int i = 0; i < kGoods; ++i)
    {
        CGoods* g = GetGoodsTable()->GetGoods(IdOf(i), TRUE);
        g->m_nPreClose = 10000 + i % 700 * 10;
    }
    // Pushes of all goods alternate between two steps; pushes of one goods go round 64 goods
    // spread over the table.
    std::vector<std::vector<BYTE>> pushes;
    if (nPushed == kGoods)
        pushes = {Push(0, 0, kGoods), Push(1, 0, kGoods)};
    else
        for (int k = 0; k < 64; ++k)
            pushes.push_back(Push(k % 2, k * (kGoods / 64), nPushed));

    testkit::CollectingNetwork network;
    CValueDataManager& manager = CValueDataManager::GetInstance();
    manager.SetNetwork(&network);
    std::vector<Counter> callbacks(kGoods);
    for (int i = 0; i < kGoods; ++i)
        manager.AddCallback(IdOf(i), &callbacks[i]);
    CDS_ValueData* pRequest = manager.GetRequest();
    if (!pRequest)
        return state.SkipWithError("no value-data request");
    {
        CBuffer request; // as the connection sends it: the rows of the asked goods are made
        pRequest->WriteRequest(request);
    }
    // Every goods quoted once, as after the first reply of the day.
    for (int i = 0; i < kGoods; i += nPushed)
    {
        const std::vector<BYTE> first = Push(1, i, std::min(nPushed, kGoods - i));
        CBuffer buffer;
        buffer.Write(first.data(), static_cast<UINT>(first.size()));
        const BYTE head[16] = {};
        pRequest->ReadReply(head, buffer);
    }

    size_t nPlain = 0;
    const std::vector<BYTE> packed = benchref::DeflatedOfSize(pushes[0], pushes[0].size(), &nPlain);
    std::vector<BYTE> inflated(nPlain);
    const BYTE head[16] = {};
    size_t n = 0;
    bool bBad = false;
    INT64 nExpected = 0;
    for (const Counter& c : callbacks)
        nExpected += c.m_nCalls;
    benchref::RunBeside(
        state,
        [&]
        {
            const std::vector<BYTE>& push = pushes[n++ % pushes.size()];
            CBuffer buffer;
            buffer.Write(push.data(), static_cast<UINT>(push.size()));
            pRequest->ReadReply(head, buffer);
            bBad |= pRequest->m_arrUpdated.size() != static_cast<size_t>(nPushed);
            pRequest->NotifyDataListener();
        },
        static_cast<double>(pushes[0].size()),
        [&] { benchmark::DoNotOptimize(benchref::Inflate(packed, inflated)); },
        static_cast<double>(packed.size()));
    if (bBad)
        state.SkipWithError("the push did not apply");
    INT64 calls = 0;
    for (const Counter& c : callbacks)
        calls += c.m_nCalls;
    if (calls - nExpected != state.iterations() * nPushed)
        state.SkipWithError("a callback was missed");
    state.SetItemsProcessed(state.iterations() * nPushed);
    state.SetBytesProcessed(state.iterations() * static_cast<INT64>(pushes[0].size()));
    manager.Clear();
    manager.SetNetwork(nullptr);
}
void BM_ApplyValuePush(benchmark::State& state)
{
    ApplyValuePush(state, false);
}
BENCHMARK(BM_ApplyValuePush)->Arg(kGoods)->Arg(1)->Unit(benchmark::kMicrosecond)->UseManualTime();

// The same beside a busy process on the same CPU: the push and inflate share the CPU alike.
void BM_ApplyValuePushBusy(benchmark::State& state)
{
    ApplyValuePush(state, true);
}
BENCHMARK(BM_ApplyValuePushBusy)->Arg(kGoods)->Unit(benchmark::kMicrosecond)->UseManualTime();

} // namespace
