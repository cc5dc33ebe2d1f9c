// Decoding speed of a quote-list reply: 5,000 level-2 stock records sent whole, then the same
// goods' records sent as differences (a moved last price, new volumes, a few book changes).
#include "core/BitWriter.h"
#include "core/Goods.h"
#include "core/QuoteFieldCodec.h"
#include "platform/wqc/Buffer.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

namespace
{

constexpr int kGoods = 5000;

struct Market
{
    std::vector<std::unique_ptr<CGoods>> goods;
    std::vector<CDynamicQuote> whole;
    std::vector<CDynamicQuote> next;
    std::vector<BYTE> wholeReply;
    std::vector<BYTE> diffReply;
};

CDynamicQuote MakeRecord(std::mt19937& rng, int nClose)
{
    std::uniform_int_distribution<int> step(-30, 30);
    std::uniform_int_distribution<int> hands(1, 5000);
    CDynamicQuote r{};
    r.m_dwTime = 100503;
    r.m_nOpen = nClose + step(rng);
    r.m_nHigh = r.m_nOpen + 40;
    r.m_nLow = r.m_nOpen - 40;
    r.m_nLast = r.m_nOpen + step(rng) / 2;
    r.m_xVolume = INT64(hands(rng)) * 10000;
    r.m_xAmount = r.m_xVolume.GetValue() * r.m_nLast * 10;
    r.m_dwTradeCount = static_cast<DWORD>(hands(rng) * 7);
    r.m_cBidLevels = r.m_cAskLevels = 10;
    for (int i = 0; i < 10; ++i)
    {
        r.m_pnBidPrice[9 - i] = r.m_nLast - i - 1;
        r.m_pnAskPrice[i] = r.m_nLast + i + (i > 5 ? 2 : 0);
        r.m_pxBidVolume[9 - i] = INT64(hands(rng)) * 100;
        r.m_pxAskVolume[i] = INT64(hands(rng)) * 100;
    }
    r.m_nAvgBidPrice = r.m_nLow * 10 - 500;
    r.m_xTotalBidVolume = INT64(hands(rng)) * 1000;
    r.m_nAvgAskPrice = r.m_nHigh * 10 + 700;
    r.m_xTotalAskVolume = INT64(hands(rng)) * 1000;
    r.m_xInnerVolume = r.m_xVolume.GetValue() / 2;
    r.m_xCurVolume = INT64(hands(rng)) * 100;
    r.m_cDirection = 1;
    r.m_nEarlierPrice = r.m_nLast - 5;
    r.m_nStrength = step(rng);
    for (int k = 0; k < 2; ++k)
    {
        COrderFlowBlock& b = r.m_pFlow[k];
        for (int i = 0; i < 4; ++i)
        {
            b.m_pdwCount1[i] = static_cast<DWORD>(hands(rng));
            b.m_pdwCount2[i] = static_cast<DWORD>(hands(rng));
            b.m_pxBuyVolume[i] = INT64(hands(rng)) * 100;
            b.m_pxSellVolume[i] = INT64(hands(rng)) * 100;
            b.m_pxBuyAmount[i] = INT64(hands(rng)) * 100 * r.m_nLast;
            b.m_pxSellAmount[i] = INT64(hands(rng)) * 100 * r.m_nLast;
        }
        CompleteOrderFlow(b, r, k == 0);
    }
    return r;
}

// The record a few seconds later: one tick up, a trade at the old best ask, new flow.
CDynamicQuote MoveRecord(std::mt19937& rng, const CDynamicQuote& p)
{
    std::uniform_int_distribution<int> hands(1, 50);
    CDynamicQuote r = p;
    r.m_dwTime = p.m_dwTime + 3;
    r.m_nLast = p.m_pnAskPrice[0];
    const INT64 traded = INT64(hands(rng)) * 100;
    r.m_xVolume = p.m_xVolume.GetValue() + traded;
    r.m_xAmount = p.m_xAmount.GetValue() + traded * r.m_nLast * 10 + hands(rng);
    r.m_dwTradeCount = p.m_dwTradeCount + 2;
    r.m_pxAskVolume[0] = p.m_pxAskVolume[0].GetValue() - traded + hands(rng) * 100;
    r.m_pxBidVolume[7] = INT64(hands(rng)) * 300;
    r.m_xCurVolume = traded;
    r.m_xInnerVolume = p.m_xInnerVolume;
    for (int k = 0; k < 2; ++k)
    {
        COrderFlowBlock& b = r.m_pFlow[k];
        b.m_pdwCount1[2] += 1;
        b.m_pxBuyVolume[2] = b.m_pxBuyVolume[2].GetValue() + traded;
        b.m_pxBuyAmount[2] = b.m_pxBuyAmount[2].GetValue() + traded * r.m_nLast;
        CompleteOrderFlow(b, r, k == 0);
    }
    return r;
}

const Market& GetMarket()
{
    static const Market market = []
    {
        Market m;
        std::mt19937 rng(11);
        CQuoteRecordForm form;
        form.nPriceFactor = 10;
        form.bLevel2 = TRUE;
        CBuffer whole;
        CBuffer diff;
        for (int i = 0; i < kGoods; ++i)
        {
            auto g = std::make_unique<CGoods>();
            g->m_cMarket = MARKET_SH;
            g->m_dwCode = 600000 + static_cast<DWORD>(i);
            g->m_nPreClose = 10000 + i;
            m.whole.push_back(MakeRecord(rng, (10000 + i) / 10));
            m.next.push_back(MoveRecord(rng, m.whole.back()));
            CBitWriter w;
            EncodeStockRecord(w, *g, nullptr, m.whole.back(), form);
            w.FlushTo(whole);
            EncodeStockRecord(w, *g, &m.whole.back(), m.next.back(), form);
            w.FlushTo(diff);
            m.goods.push_back(std::move(g));
        }
        m.wholeReply.assign(whole.GetBuffer(), whole.GetBuffer() + whole.GetBufferLen());
        m.diffReply.assign(diff.GetBuffer(), diff.GetBuffer() + diff.GetBufferLen());
        return m;
    }();
    return market;
}

void Decode(benchmark::State& state, bool bDifference)
{
    const Market& m = GetMarket();
    const std::vector<BYTE>& bytes = bDifference ? m.diffReply : m.wholeReply;
    CDynamicQuote out{};
    for (auto _ : state)
    {
        CBuffer reply;
        reply.Write(bytes.data(), static_cast<UINT>(bytes.size()));
        int bad = 0;
        for (int i = 0; i < kGoods; ++i)
        {
            CBitStream stream(&reply);
            const int r = DecodeStockRecord(m.goods[i].get(), bDifference ? &m.whole[i] : nullptr,
                                            out, stream);
            bad += r < 0;
        }
        if (bad)
            state.SkipWithError("a record did not decode");
        benchmark::DoNotOptimize(out);
    }
    state.SetItemsProcessed(state.iterations() * kGoods);
    state.SetBytesProcessed(state.iterations() * static_cast<INT64>(bytes.size()));
}

void BM_DecodeWholeStockRecords(benchmark::State& state)
{
    Decode(state, false);
}
BENCHMARK(BM_DecodeWholeStockRecords)->Unit(benchmark::kMillisecond);

void BM_DecodeDifferenceStockRecords(benchmark::State& state)
{
    Decode(state, true);
}
BENCHMARK(BM_DecodeDifferenceStockRecords)->Unit(benchmark::kMillisecond);

} // namespace
