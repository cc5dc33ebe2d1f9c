// Value-data pushes applied to a goods table of 5,000 goods, end to end: from the reply's bytes
// through CDS_ValueData into the goods records, then the value-data service telling the
// callbacks registered for those goods (one per goods). A push of all 5,000 goods and a push of
// one goods, both to the request that lists all of them. The push is what the test server sends:
// each goods' state and its dynamic record in the plain five-level form. Each is timed beside
// zlib inflating a deflated buffer of the same packed size. "items_per_second" counts goods.
// The "Busy" variant runs the push of all goods with a second busy process on the same CPU.
#include "bench/Reference.h"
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

class Counter : public IValueDataCallback
{
public:
    void OnValueDataChanged(DWORD) override { ++m_nCalls; }
    INT64 m_nCalls = 0;
};

CDynamicQuote Record(int i, int nStep)
{
    CDynamicQuote r{};
    const int close = 1000 + i % 700;
    r.m_dwTime = 100500 + static_cast<DWORD>(nStep) * 3;
    r.m_nOpen = close + 2;
    r.m_nHigh = close + 9;
    r.m_nLow = close - 7;
    r.m_nLast = close + nStep % 5;
    r.m_xVolume = INT64(1000 + i) * 100 * (nStep + 1);
    r.m_xAmount = r.m_xVolume.GetValue() * r.m_nLast * 10;
    r.m_dwTradeCount = static_cast<DWORD>(300 + i + nStep);
    r.m_cBidLevels = r.m_cAskLevels = 5;
    for (int k = 0; k < 5; ++k)
    {
        r.m_pnBidPrice[9 - k] = r.m_nLast - k - 1;
        r.m_pnAskPrice[k] = r.m_nLast + k;
        r.m_pxBidVolume[9 - k] = INT64(10 + k + i % 13) * 100;
        r.m_pxAskVolume[k] = INT64(20 + k + i % 7) * 100;
    }
    r.m_nAvgBidPrice = r.m_nLow * 10 - 50;
    r.m_xTotalBidVolume = INT64(5000 + i) * 100;
    r.m_nAvgAskPrice = r.m_nHigh * 10 + 70;
    r.m_xTotalAskVolume = INT64(4000 + i) * 100;
    r.m_xInnerVolume = r.m_xVolume.GetValue() / 2;
    r.m_xCurVolume = INT64(nStep + 1) * 100;
    r.m_cDirection = 1;
    r.m_nEarlierPrice = r.m_nLast - 5;
    return r;
}

// The goods ids: Shanghai shares from 600000.
DWORD IdOf(int i)
{
    return MARKET_SH * 1000000 + 600000 + static_cast<DWORD>(i);
}

// A push of the goods first .. first + count - 1: each one's state and whole dynamic record.
std::vector<BYTE> Push(int nStep, int nFirst, int nCount)
{
    CQuoteRecordForm form;
    form.nPriceFactor = 10;
    CBuffer out;
    out.WriteShort(nCount);
    for (int i = nFirst; i < nFirst + nCount; ++i)
    {
        CGoods* g = GetGoodsTable()->GetGoods(IdOf(i), FALSE);
        CBitWriter w;
        EncodeStockRecord(w, *g, nullptr, Record(i, nStep), form);
        out.WriteInt(static_cast<INT32>(IdOf(i)));
        out.WriteChar(0x12); // state and dynamic record
        const char prefix[4] = {};
        out.Write(prefix, sizeof(prefix));
        out.WriteChar(0);
        w.FlushTo(out);
        out.WriteChar(0); // no market breadth
    }
    return std::vector<BYTE>(out.GetBuffer(), out.GetBuffer() + out.GetBufferLen());
}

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
