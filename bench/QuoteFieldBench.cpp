// Decoding speed of the quote replies' bit streams: a grid reply of 5,000 level-2 stock records
// sent whole, then the same goods' records sent as differences (a moved last price, new volumes,
// a few book changes), a value-data push of 5,000 records in the plain five-level form the test
// server sends, and the next push of the same goods as five-level differences. Each is timed
// beside zlib inflating a deflated buffer of the same packed size: "vs_ref" is the packed-input
// rate over inflate's. The "Busy" variants run the same with a second busy process on the same
// CPU (the machine's slow state). The records are decoded as the goods decode them: in place,
// into the previous record.
#include "bench/Reference.h"
#include "testkit/codec/BitWriter.h"
#include "core/goods/Goods.h"
#include "core/goods/QuoteFieldCodec.h"
#include "testkit/codec/QuoteFieldEncoder.h"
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
    std::vector<BYTE> valueReply;
    // The value push's records as decoded, the base of the next push's differences.
    std::vector<CDynamicQuote> valueDecoded;
    std::vector<BYTE> valueDiffReply;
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

// The record as the value-data push carries it: five levels a side, no order flow.
void ToValueForm(CDynamicQuote& r)
{
    for (int i = 0; i < 5; ++i)
    {
        r.m_pnBidPrice[i] = 0;
        r.m_pxBidVolume[i] = 0;
        r.m_pnAskPrice[9 - i] = 0;
        r.m_pxAskVolume[9 - i] = 0;
    }
    r.m_cBidLevels = r.m_cAskLevels = 5;
    for (COrderFlowBlock& b : r.m_pFlow)
        b.Clear();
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
        CQuoteRecordForm valueForm;
        valueForm.nPriceFactor = 10;
        CBuffer whole;
        CBuffer diff;
        CBuffer value;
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
            CDynamicQuote plain = m.next.back();
            ToValueForm(plain);
            EncodeStockRecord(w, *g, nullptr, plain, valueForm);
            w.FlushTo(value);
            m.goods.push_back(std::move(g));
        }
        m.wholeReply.assign(whole.GetBuffer(), whole.GetBuffer() + whole.GetBufferLen());
        m.diffReply.assign(diff.GetBuffer(), diff.GetBuffer() + diff.GetBufferLen());
        m.valueReply.assign(value.GetBuffer(), value.GetBuffer() + value.GetBufferLen());
        // The next push: every goods a few seconds on, as a difference from what was decoded.
        m.valueDecoded.resize(kGoods);
        CBuffer decoded;
        decoded.Write(m.valueReply.data(), static_cast<UINT>(m.valueReply.size()));
        CBuffer valueDiff;
        for (int i = 0; i < kGoods; ++i)
        {
            CBitStream stream(&decoded);
            DecodeStockRecord(m.goods[i].get(), nullptr, m.valueDecoded[i], stream);
            CDynamicQuote later = MoveRecord(rng, m.next[i]);
            ToValueForm(later);
            CBitWriter w;
            EncodeStockRecord(w, *m.goods[i], &m.valueDecoded[i], later, valueForm);
            w.FlushTo(valueDiff);
        }
        m.valueDiffReply.assign(valueDiff.GetBuffer(),
                                valueDiff.GetBuffer() + valueDiff.GetBufferLen());
        return m;
    }();
    return market;
}

enum class Reply
{
    Whole,
    Difference,
    Value,
    ValueDifference
};

// The bytes inflate makes of its reference buffer: the decoded records themselves.
const std::vector<BYTE>& PlainRecords()
{
    static const std::vector<BYTE> plain = []
    {
        const Market& m = GetMarket();
        std::vector<BYTE> bytes;
        for (const CDynamicQuote& r : m.next)
        {
            const BYTE* p = reinterpret_cast<const BYTE*>(&r);
            bytes.insert(bytes.end(), p, p + sizeof(r));
        }
        return bytes;
    }();
    return plain;
}

void Decode(benchmark::State& state, Reply kind, bool bBusy)
{
    const Market& m = GetMarket();
    const std::vector<BYTE>& bytes = kind == Reply::Whole        ? m.wholeReply
                                     : kind == Reply::Difference ? m.diffReply
                                     : kind == Reply::Value      ? m.valueReply
                                                                 : m.valueDiffReply;
    const std::vector<CDynamicQuote>* pPrev = kind == Reply::Difference        ? &m.whole
                                              : kind == Reply::ValueDifference ? &m.valueDecoded
                                                                               : nullptr;
    std::unique_ptr<benchref::BusyNeighbour> pBusy;
    if (bBusy)
    {
        pBusy = std::make_unique<benchref::BusyNeighbour>();
        if (!pBusy->IsRunning())
            return state.SkipWithError("no second process");
    }
    size_t nPlain = 0;
    const std::vector<BYTE> packed =
        benchref::DeflatedOfSize(PlainRecords(), bytes.size(), &nPlain);
    std::vector<BYTE> inflated(nPlain);
    CDynamicQuote out{};
    int bad = 0;
    auto reference = [&] { benchmark::DoNotOptimize(benchref::Inflate(packed, inflated)); };
    if (!pPrev)
        benchref::RunBeside(
            state,
            [&]
            {
                CBuffer reply;
                reply.Write(bytes.data(), static_cast<UINT>(bytes.size()));
                for (int i = 0; i < kGoods; ++i)
                    bad += DecodeStockRecordInPlace(m.goods[i].get(), out, FALSE, reply) < 0;
                benchmark::DoNotOptimize(out);
            },
            static_cast<double>(bytes.size()), reference, static_cast<double>(packed.size()));
    else
    {
        // As the goods decode a difference: into each goods' held record, after a copy of it
        // for a record that fails (made as the goods make it: the compiler's own copy of a
        // record is a string instruction, about twice as slow; of a five-level difference only
        // what it changes before it has decoded). The held records are those the differences
        // apply to again before each run, untimed, as the goods hold them when a push comes.
        std::vector<CDynamicQuote> held(pPrev->size());
        benchref::RunBesideAfter(
            state,
            [&]
            {
                for (size_t i = 0; i < held.size(); ++i)
                    held[i].CopyFrom((*pPrev)[i]);
            },
            [&]
            {
                CBuffer reply;
                reply.Write(bytes.data(), static_cast<UINT>(bytes.size()));
                for (int i = 0; i < kGoods; ++i)
                {
                    if (IsFiveLevelDifferenceAt(reply))
                        out.CopyAllButFlowFrom(held[static_cast<size_t>(i)]);
                    else
                        out.CopyFrom(held[static_cast<size_t>(i)]);
                    bad += DecodeStockRecordInPlace(m.goods[i].get(), held[static_cast<size_t>(i)],
                                                    TRUE, reply) < 0;
                }
                benchmark::DoNotOptimize(out);
                benchmark::DoNotOptimize(held.data());
            },
            static_cast<double>(bytes.size()), reference, static_cast<double>(packed.size()));
    }
    if (bad)
        state.SkipWithError("a record did not decode");
    state.SetItemsProcessed(state.iterations() * kGoods);
    state.SetBytesProcessed(state.iterations() * static_cast<INT64>(bytes.size()));
    state.counters["reply_bytes"] = static_cast<double>(bytes.size());
}

// Each kind on a core of its own and beside a busy process.
#define PELVAR_DECODE_BENCH(name, kind)                                                            \
    void name(benchmark::State& state)                                                             \
    {                                                                                              \
        Decode(state, kind, false);                                                                \
    }                                                                                              \
    BENCHMARK(name)->Unit(benchmark::kMillisecond)->UseManualTime();                               \
    void name##Busy(benchmark::State& state)                                                       \
    {                                                                                              \
        Decode(state, kind, true);                                                                 \
    }                                                                                              \
    BENCHMARK(name##Busy)->Unit(benchmark::kMillisecond)->UseManualTime();

PELVAR_DECODE_BENCH(BM_DecodeWholeStockRecords, Reply::Whole)
PELVAR_DECODE_BENCH(BM_DecodeDifferenceStockRecords, Reply::Difference)
PELVAR_DECODE_BENCH(BM_DecodeValuePush, Reply::Value)
PELVAR_DECODE_BENCH(BM_DecodeValuePushDifferences, Reply::ValueDifference)
#undef PELVAR_DECODE_BENCH

} // namespace
