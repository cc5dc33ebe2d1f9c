// Value-data pushes over a synthetic trading day, read by CDS_ValueData into the goods table,
// beside the same replies read by the straightforward reader (every entry decoded and applied
// field by field to a goods of its own, today's bar made for every goods): after every push each
// goods of the table must equal its twin in every field. The straightforward reader is kept here
// as it was before the push path was made faster, so that any change of the fast path's result
// shows.
#include "core/goods/Goods.h"
#include "core/goods/GoodsDynamic.h"
#include "core/goods/GoodsID.h"
#include "core/goods/GoodsTable.h"
#include "core/goods/QuotedGoods.h"
#include "core/wire/BitStream.h"
#include "core/goods/QuoteFieldCodec.h"
#include "core/quotes/ValueData.h"
#include "testkit/Market.h"
#include "testkit/codec/BitWriter.h"
#include "testkit/codec/QuoteFieldEncoder.h"
#include "tests/core/GoodsTestSupport.h"
#include "tests/core/goods/StockDecoderBuilds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace
{

using testkit::GoodsClass;
using testkit::Market;

// Both the market and the clock set by At() take their date from this constant, so the quotes and
// the time they are asked for belong to the same day.
const DWORD kPushDate = 20261216;

// ---- The straightforward reader -------------------------------------------------------------

int PushRefLow29(const XInt32& x)
{
    // Keeps the low 29 bits and reads them as a signed number with bit 28 as the sign: 0x0FFFFFFF
    // stays 268435455, while 0x1FFFFFFF becomes -1 after the subtraction.
    int v = static_cast<int>(x.GetRawData() & 0x1FFFFFFF);
    if (v & 0x10000000)
        v -= 0x20000000;
    return v;
}

// Zeroes the quote fields before a record is applied, so that whatever the setter's branches skip
// ends as zero and not as the last push's value. Open interest and its change are not cleared
// because the setter assigns them for all markets; the order flow is not cleared either, so
// markets that skip it keep what they held.
void PushRefClearTrade(CGoods& g, BOOL bWithDepth)
{
    g.m_dwTime = 0;
    g.m_nNominalPrice = 0;
    g.m_nOpen = g.m_nHigh = g.m_nLow = g.m_nLast = 0;
    g.m_xVolume = 0;
    g.m_xAmount = 0;
    g.m_nTradeCount = 0;
    g.m_nAvgBidPrice = g.m_nAvgAskPrice = 0;
    g.m_xTotalBidVolume = 0;
    g.m_xTotalAskVolume = 0;
    g.m_xInnerVolume = 0;
    g.m_xCurVolume = 0;
    g.m_cStatus = 0;
    g.m_nEarlierPrice = 0;
    g.m_nStrength = 0;
    // Without depth the ladder is left alone, so the prices and volumes of an earlier record stay
    // on show.
    if (bWithDepth)
    {
        std::fill(std::begin(g.m_pnPrice), std::end(g.m_pnPrice), 0);
        for (XInt32& x : g.m_pxVolume)
            x = 0;
    }
}

// Turns a decoded record into the fields of the goods. The clearing must come first, since the
// branches below fill only what applies to the market, the quote level and the auction state.
void PushRefSetDynamicQuote(CGoods& g, const CDynamicQuote& r, BOOL bWithDepth)
{
    PushRefClearTrade(g, bWithDepth);
    g.m_dynamic = r;
    // Record prices are in coarser units than those of the goods: with a factor of 10, a last
    // price of 1002 becomes 10020.
    const int f = g.GetPriceFactor();
    g.m_dwTime = r.m_dwTime;
    g.m_nOpen = r.m_nOpen * f;
    g.m_nHigh = r.m_nHigh * f;
    g.m_nLow = r.m_nLow * f;
    g.m_nLast = r.m_nLast * f;
    g.m_xVolume = r.m_xVolume;
    g.m_xAmount = r.m_xAmount;
    g.m_nTradeCount = static_cast<int>(r.m_dwTradeCount);
    g.m_xOpenInterest = r.m_xOpenInterest;
    const BOOL bBlockOrIndex = g.m_cMarket == MARKET_BLOCK || g.IsIndex();
    const BOOL bHongKong = g.IsHongKong();
    const BOOL bFutures = g.m_cMarket == MARKET_IF;
    // Blocks and indexes have no ladder of their own, so theirs stays at the zeros left by the
    // clearing.
    if (!bBlockOrIndex && bWithDepth)
    {
        if (r.m_cAuction)
        {
            // Slot 10 of the ladder is the best bid and slot 9 the best ask. In the auction there
            // is one matched price and volume, so both slots get the same pair, taken from ask
            // level 1.
            g.m_pnPrice[9] = g.m_pnPrice[10] = f * r.GetAskPrice(1);
            g.m_pxVolume[9] = g.m_pxVolume[10] = r.GetAskVolume(1);
            // The unmatched rest lies on one side. A second ask volume of 1 or more goes to slot
            // 8; otherwise the second bid volume goes to slot 11. The other slot keeps its zero,
            // and neither gets a price.
            if (PushRefLow29(r.GetAskVolume(2)) < 1)
                g.m_pxVolume[11] = r.GetBidVolume(2);
            else
                g.m_pxVolume[8] = r.GetAskVolume(2);
        }
        else if (bHongKong)
        {
            // Hong Kong records give one price a side and no volumes. The nominal price is set on
            // this path alone, so it stays zero after an auction record or one applied without
            // depth.
            g.m_nNominalPrice = f * r.m_nNominalPrice;
            g.m_pnPrice[10] = f * r.GetBidPrice(1);
            g.m_pnPrice[9] = f * r.GetAskPrice(1);
        }
        else
        {
            // Ten levels a side need level 2, and futures get five whatever their quote level
            // says.
            const int n = !bFutures && g.m_cQuoteLevel == 2 ? 10 : 5;
            for (int i = 1; i <= n; ++i)
            {
                const int p = r.GetBidPrice(i);
                const XInt32 v = r.GetBidVolume(i);
                // The first level without a price or a volume ends the side, so levels behind a
                // gap are not shown. Bids and asks are walked in separate loops, so an empty bid
                // side does not hide the asks.
                if (p == 0 || v.GetValue() <= 0)
                    break;
                // Bids run upwards from slot 10, so level 10 lands in slot 19.
                g.m_pnPrice[9 + i] = p * f;
                g.m_pxVolume[9 + i] = v;
            }
            for (int i = 1; i <= n; ++i)
            {
                const int p = r.GetAskPrice(i);
                const XInt32 v = r.GetAskVolume(i);
                if (p == 0 || v.GetValue() <= 0)
                    break;
                // Asks run downwards from slot 9, so level 10 lands in slot 0.
                g.m_pnPrice[10 - i] = p * f;
                g.m_pxVolume[10 - i] = v;
            }
        }
    }
    g.m_xInnerVolume = r.m_xInnerVolume;
    g.m_xCurVolume = r.m_xCurVolume;
    g.m_cStatus = r.m_cDirection;
    g.m_xCurOIChange = r.m_xCurOIChange;
    // The fallback is not multiplied, because the previous close is already in the units of the
    // goods. It has to be up to date by now, which holds because an entry's static section is read
    // before its record.
    g.m_nEarlierPrice = r.m_nEarlierPrice != 0 ? f * r.m_nEarlierPrice : g.m_nPreClose;
    // For these two markets the averages, the totals and the strength keep the zeros from the
    // clearing, and the order flow stays as it was.
    if (bHongKong || bFutures)
        return;
    // Other goods without level 2 keep zeros in these four fields, but still get the strength and
    // the order flow below. The two average prices are copied without the factor.
    if (g.m_cQuoteLevel == 2 || bBlockOrIndex)
    {
        g.m_nAvgBidPrice = r.m_nAvgBidPrice;
        g.m_xTotalBidVolume = r.m_xTotalBidVolume;
        g.m_nAvgAskPrice = r.m_nAvgAskPrice;
        g.m_xTotalAskVolume = r.m_xTotalAskVolume;
    }
    g.m_nStrength = r.m_nStrength;
    g.m_queue.m_pFlow[0] = r.m_pFlow[0];
    g.m_queue.m_pFlow[1] = r.m_pFlow[1];
}

// One entry after its id; false where the reply would end with status 3.
bool PushRefEntry(CBuffer& buffer, CGoods& g, CDynamicQuote& row, bool& bQuoted)
{
    // The flags tell which sections follow, and their order is fixed: 0x01 for the static fields,
    // 0x10 for prefix and trade state, either bit of 0x06 for a quote record. Each section has to
    // be read to its last byte, or the next one starts at the wrong place.
    const BYTE cFlags = buffer.ReadByte();
    if (cFlags & 0x01)
    {
        buffer.Read(g.m_szName, sizeof(g.m_szName));
        g.m_strEnglishName = buffer.ReadString();
        g.m_nPreClose = buffer.ReadInt();
        g.m_dwExtra1 = buffer.ReadDWord();
        CBitStream stream(&buffer);
        const int n = g.m_cMarket == MARKET_IF ? DecodeFuturesStaticFields(&g, stream)
                                               : DecodeValueStaticFields(&g, stream);
        if (n < 0)
            return false;
        // Both calls wait until the name and all static fields are in place, so that they work on
        // the new values.
        g.Classify();
        g.BuildInitials();
        // One count for each section of an entry. The counts are part of the comparison, so a
        // reader that applies a section twice or leaves it out shows up even when the values
        // agree.
        ++g.m_pnUpdateCount[0];
        bQuoted = true;
    }
    if (cFlags & 0x10)
    {
        buffer.Read(g.m_szPrefix, sizeof(g.m_szPrefix));
        g.m_cTradeState = buffer.ReadChar();
        ++g.m_pnUpdateCount[1];
    }
    if (cFlags & 0x06)
    {
        // Until the goods hold a record there is nothing to take differences from, and the decoder
        // gets null.
        const CDynamicQuote* pPrev = g.m_bDynamicHeld ? &g.m_dynamic : nullptr;
        // Decoding goes into a local record because pPrev points into the goods: the old record
        // must stay whole while the new one is worked out from it.
        CDynamicQuote record;
        int n = 0;
        {
            // The inner block ends the bit stream's life before the bytes behind the record are
            // read from the same buffer.
            CBitStream stream(&buffer);
            if (g.IsHongKong())
                n = DecodeHKRecord(record, &g, stream, pPrev);
            else if (g.m_cMarket == MARKET_IF)
                n = DecodeFuturesRecord(&g, pPrev, record, stream);
            else
                n = DecodeStockRecord(&g, pPrev, record, stream);
        }
        // A failed record leaves the quote fields, the held record and the row untouched, but
        // static fields and prefix read earlier in the same entry stay applied.
        if (n < 0)
            return false;
        // A decoder result of zero rebuilds the ladder from the record; a positive one keeps the
        // ladder that stands.
        PushRefSetDynamicQuote(g, record, n == 0);
        g.m_bDynamicHeld = TRUE;
        row = record;
        bQuoted = true;
        if (buffer.ReadByte() != 0)
        {
            const int k = buffer.ReadByte();
            DWORD pdw[10] = {};
            for (int i = 0; i < k; ++i)
            {
                // All k values are read even when they are not kept, since the words behind them
                // would otherwise be read from the wrong place. With k = 12, twelve values are
                // consumed and the first ten stored.
                const DWORD dw = buffer.ReadDWord();
                if (i < 10)
                    pdw[i] = dw;
            }
            CIndex* pIndex = g.GetIndexData();
            // The stored count is capped at the ten slots. With k = 3 the slots 3 to 9 are
            // overwritten with zeros, so nothing of a longer earlier list remains.
            pIndex->m_cBreadthCount = static_cast<BYTE>(std::min(k, 10));
            std::copy(pdw, pdw + 10, pIndex->m_pdwBreadth);
            for (WORD& w : pIndex->m_pwCounts)
                w = buffer.ReadWord();
        }
        ++g.m_pnUpdateCount[2];
    }
    return true;
}

// ---- Whole-record comparison ----------------------------------------------------------------

template <class T> bool PushSameBytes(const T& a, const T& b)
{
    // Compares raw bytes, padding included, which is stricter than comparing values: 0.0 and -0.0
    // would count as different.
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// Every field of the two goods; the names of those that differ.
std::string PushDifferences(const CGoods& a, const CGoods& b)
{
    std::string out;
// Appends the member's name when its bytes differ, so equal goods give an empty string and a
// failed expectation prints the names of the fields at fault.
#define PUSH_SAME(m)                                                                               \
    if (!PushSameBytes(a.m, b.m))                                                                  \
        out += " " #m;
    // Members held in place are compared by their bytes. The string, the arrays and the index data
    // further down are handled apart, because equal contents there need not mean equal bytes in
    // the goods.
    PUSH_SAME(m_cMarket)
    PUSH_SAME(m_dwCode)
    PUSH_SAME(m_dwExtra1)
    PUSH_SAME(m_dwTime) PUSH_SAME(m_dwDate) PUSH_SAME(m_nPriceFactor) PUSH_SAME(
        m_cQuoteLevel) PUSH_SAME(m_szName) PUSH_SAME(m_szPrefix) PUSH_SAME(m_cTradeState)
        PUSH_SAME(m_nPreClose) PUSH_SAME(m_xFloatShares) PUSH_SAME(m_xTotalShares) PUSH_SAME(
            m_nLimitUp) PUSH_SAME(m_nLimitDown) PUSH_SAME(m_nPreSettle)
            PUSH_SAME(m_xPreOpenInterest) PUSH_SAME(m_nSettle) PUSH_SAME(m_dwExtra2) PUSH_SAME(
                m_nClose2) PUSH_SAME(m_nCloseWeek) PUSH_SAME(m_nClose5) PUSH_SAME(m_xAvgVolume5)
                PUSH_SAME(m_xVolume4) PUSH_SAME(m_xMainNet4) PUSH_SAME(m_nIndustry) PUSH_SAME(
                    m_nRegion) PUSH_SAME(m_nConceptCount) PUSH_SAME(m_pnConcept)
                    PUSH_SAME(m_pcDayCount) PUSH_SAME(m_cBuyStreak) PUSH_SAME(m_nClose10) PUSH_SAME(
                        m_nClose20) PUSH_SAME(m_pdwBlockStat) PUSH_SAME(m_nRank)
                        PUSH_SAME(m_nNominalPrice) PUSH_SAME(m_nOpen) PUSH_SAME(m_nHigh) PUSH_SAME(
                            m_nLow) PUSH_SAME(m_nLast) PUSH_SAME(m_xVolume) PUSH_SAME(m_xAmount)
                            PUSH_SAME(m_nTradeCount) PUSH_SAME(m_xOpenInterest) PUSH_SAME(
                                m_pnPrice) PUSH_SAME(m_pxVolume) PUSH_SAME(m_nAvgBidPrice)
                                PUSH_SAME(m_nAvgAskPrice) PUSH_SAME(m_xTotalBidVolume) PUSH_SAME(
                                    m_xTotalAskVolume) PUSH_SAME(m_xInnerVolume)
                                    PUSH_SAME(m_xCurVolume) PUSH_SAME(m_cStatus) PUSH_SAME(
                                        m_xCurOIChange) PUSH_SAME(m_nEarlierPrice)
                                        PUSH_SAME(m_nStrength) PUSH_SAME(m_pdScore) PUSH_SAME(
                                            m_szRating) PUSH_SAME(m_nGrade) PUSH_SAME(m_nDoctorPrice)
                                            PUSH_SAME(m_pxDoctorNetBuy) PUSH_SAME(
                                                m_pxDoctorAmount) PUSH_SAME(m_dynamic)
                                                PUSH_SAME(m_bDynamicHeld) PUSH_SAME(
                                                    m_dwSlowDate) PUSH_SAME(m_nTradingLine)
                                                    PUSH_SAME(m_queue.m_pFlow) PUSH_SAME(
                                                        m_queue.m_pSummary) PUSH_SAME(m_cKind)
                                                        PUSH_SAME(m_dwCategory) PUSH_SAME(
                                                            m_dwQuoteListFlag) PUSH_SAME(m_nParamUse)
                                                            PUSH_SAME(m_jbm) PUSH_SAME(
                                                                m_dwSave) PUSH_SAME(m_pnUpdateCount)
                                                                PUSH_SAME(m_dLimitRatio) PUSH_SAME(
                                                                    m_pdwSysBlock)
                                                                    PUSH_SAME(m_nBarDownloadDate)
#undef PUSH_SAME
                                                                        if (a.m_strEnglishName !=
                                                                            b.m_strEnglishName)
                                                                            out +=
        " m_strEnglishName";
    // The sizes are compared first, which keeps the loop from reading past the end of b; the loop
    // stops at the first difference.
    bool bSameInitials = a.m_arrInitials.GetSize() == b.m_arrInitials.GetSize();
    for (INT_PTR i = 0; bSameInitials && i < a.m_arrInitials.GetSize(); ++i)
        bSameInitials = a.m_arrInitials[i] == b.m_arrInitials[i];
    if (!bSameInitials)
        out += " m_arrInitials";
    if (a.m_arrData.GetSize() != b.m_arrData.GetSize())
        out += " m_arrData";
    if (a.m_arrParam.GetSize() != b.m_arrParam.GetSize())
        out += " m_arrParam";
    // One goods having index data and the other none is a difference in itself. Where both have
    // it, the contents are compared, as the two addresses differ anyway.
    if ((a.m_pIndex == nullptr) != (b.m_pIndex == nullptr))
        out += " m_pIndex";
    else if (a.m_pIndex)
    {
        const CIndex& x = *a.m_pIndex;
        const CIndex& y = *b.m_pIndex;
        if (!PushSameBytes(x.m_pxMinute1, y.m_pxMinute1) ||
            !PushSameBytes(x.m_pxMinute2, y.m_pxMinute2) ||
            x.m_cBreadthCount != y.m_cBreadthCount ||
            !PushSameBytes(x.m_pdwBreadth, y.m_pdwBreadth) ||
            !PushSameBytes(x.m_pwCounts, y.m_pwCounts))
            out += " m_pIndex";
    }
    return out;
}

// ---- The synthetic day ----------------------------------------------------------------------

// Once through each build of the stock record readers.
class ValuePushTest : public decoderbuilds::WithStockDecoderBuild<goodstest::GoodsFixture>
{
protected:
    // The list of quoted goods is shared by the whole process. It is emptied before and after each
    // test, because the day's test ends by comparing its size with the number of goods used.
    ValuePushTest() { ClearQuotedGoods(); }
    ~ValuePushTest() override { ClearQuotedGoods(); }

    void At(DWORD hhmmss) { m_clock.SetUnixMs(Market::UnixMsAt(kPushDate, hhmmss)); }

    // A few goods of every class the push carries.
    std::vector<DWORD> PickGoods() const
    {
        // Takes the first goods of each class in market order, at most 28 in all; a class with too
        // few members gives what it has.
        const std::pair<GoodsClass, size_t> wanted[] = {
            {GoodsClass::AShare, 12}, {GoodsClass::BShare, 1},   {GoodsClass::Fund, 2},
            {GoodsClass::Bond, 2},    {GoodsClass::Index, 3},    {GoodsClass::Block, 2},
            {GoodsClass::Future, 2},  {GoodsClass::HongKong, 3}, {GoodsClass::HongKongIndex, 1},
        };
        std::vector<DWORD> ids;
        for (const auto& [cls, n] : wanted)
        {
            size_t k = 0;
            for (const testkit::MarketGoods& g : m_market.Goods())
                if (g.cls == cls && k < n)
                {
                    ids.push_back(g.id);
                    ++k;
                }
        }
        return ids;
    }

    // The record the server sends for a goods at the clock, in the form the goods' market uses;
    // the A shares of even codes as level 2 with their order flow.
    std::unique_ptr<CGoods> MakeRecord(DWORD id, std::mt19937& rng, CDynamicQuote& r,
                                       CQuoteRecordForm& form) const
    {
        testkit::Quote q;
        // A goods without a quote at this time gives null. The caller then skips it and does not
        // mark its static fields as sent, so they go out with its first real entry.
        if (!m_market.GetQuote(id, q))
            return nullptr;
        auto pServer = std::make_unique<CGoods>();
        CGoods& server = *pServer;
        m_market.FillGoods(q, server);
        server.m_dwSlowDate = m_market.TradingDate();
        form = CQuoteRecordForm{};
        form.nPriceFactor = server.GetPriceFactor();
        // True for all but Hong Kong and futures, so indexes and blocks count as stock here and
        // are excluded by name where that matters.
        const bool bStock = !server.IsHongKong() && server.m_cMarket != MARKET_IF;
        form.bLevel2 =
            bStock && server.m_cMarket != MARKET_BLOCK && !server.IsIndex() && id % 2 == 0;
        Market::ToDynamicQuote(q, form.nPriceFactor, r);
        Market::KeepDepthLevels(r, GetDepthShape(server.m_cMarket, form.bLevel2).nLevels);
        // Hong Kong shares carry a nominal price; the other records none.
        r.m_nNominalPrice = server.IsHongKong() && !server.IsIndex() ? r.m_nLast + 1 : 0;
        if (!bStock)
        {
            r.m_dwTradeCount = 0;
            r.m_nAvgBidPrice = r.m_nAvgAskPrice = 0;
            r.m_xTotalBidVolume = r.m_xTotalAskVolume = 0;
            r.m_nStrength = 0;
        }
        if (server.m_cMarket != MARKET_IF)
        {
            r.m_xOpenInterest = 0;
            r.m_xCurOIChange = 0;
        }
        if (form.bLevel2)
        {
            std::uniform_int_distribution<int> hands(1, 400);
            for (int k = 0; k < 2; ++k)
            {
                COrderFlowBlock& b = r.m_pFlow[k];
                for (int i = 0; i < 4; ++i)
                {
                    b.m_pdwCount1[i] = static_cast<DWORD>(hands(rng));
                    b.m_pdwCount2[i] = static_cast<DWORD>(hands(rng));
                    b.m_pxBuyVolume[i] = INT64(hands(rng)) * 100;
                    b.m_pxSellVolume[i] = INT64(hands(rng)) * 100;
                    // The 64-bit factor comes first because the product can pass 32 bits: 400 *
                    // 100 * 53688 is already 2147520000. Adding 1 to the price keeps the amount
                    // above zero when nothing has traded yet. Three hands at a last price of 1000
                    // give 300300.
                    b.m_pxBuyAmount[i] = INT64(hands(rng)) * 100 * (r.m_nLast + 1);
                    b.m_pxSellAmount[i] = INT64(hands(rng)) * 100 * (r.m_nLast + 1);
                }
                // Called after the loop, when all four groups of the block have been drawn.
                CompleteOrderFlow(b, r, k == 0);
            }
        }
        DWORD dwDate = 0;
        DWORD dwNow = 0;
        Market::ClockNow(dwDate, dwNow);
        // Of the times the test uses, 91500 and 92200 fall before 92500; the next one, 92900, is
        // past the auction.
        if (dwNow < 92500 && bStock && !server.IsIndex() && server.m_cMarket != MARKET_BLOCK)
        {
            // The call auction: the matched price and volume, the unmatched rest on one side.
            const int nPrice = r.m_nLast > 0 ? r.m_nLast : q.preClose / form.nPriceFactor;
            const XInt32 matched = r.m_xVolume.GetValue() > 0 ? r.m_xVolume : XInt32(INT64(500));
            std::fill(std::begin(r.m_pnBidPrice), std::end(r.m_pnBidPrice), 0);
            std::fill(std::begin(r.m_pnAskPrice), std::end(r.m_pnAskPrice), 0);
            for (XInt32& x : r.m_pxBidVolume)
                x = 0;
            for (XInt32& x : r.m_pxAskVolume)
                x = 0;
            // Bid levels count down from slot 9 and ask levels up from slot 0, so these are the
            // two first levels, and bid slot 8 and ask slot 1 are the second ones.
            r.m_pnBidPrice[9] = r.m_pnAskPrice[0] = nPrice;
            r.m_pxBidVolume[9] = r.m_pxAskVolume[0] = matched;
            // Splitting by id makes both sides occur, so both branches for the unmatched rest in
            // the setter are taken.
            if (id % 3 == 0)
                r.m_pxBidVolume[8] = INT64(700);
            else
                r.m_pxAskVolume[1] = INT64(900);
            r.m_cBidLevels = r.m_cAskLevels = 0;
            r.m_cAuction = 1;
        }
        return pServer;
    }

    Market m_market{5, kPushDate};
};

PELVAR_FOR_EVERY_STOCK_DECODER_BUILD(ValuePushTest);

// Each push is encoded once and then read by both readers from copies of the same bytes. The
// twin's record also serves as the base the next differences are encoded from, so a push must be
// fully built before the twins read it, and no goods may appear twice in one push.
TEST_P(ValuePushTest, EveryGoodsEndsAsTheStraightforwardReaderLeavesIt)
{
    const std::vector<DWORD> ids = PickGoods();
    ASSERT_GE(ids.size(), 20u);
    CGoodsTable* pTable = GetGoodsTable();
    std::map<DWORD, std::unique_ptr<CGoods>> twins;
    std::map<DWORD, CDynamicQuote> twinRows;
    CDS_ValueData value;
    for (DWORD id : ids)
    {
        value.AddGoods(id);
        auto twin = std::make_unique<CGoods>();
        // The twin lives outside the table and is set up by hand. It has to start out equal to the
        // table's goods, since the comparison also covers fields that no push changes.
        twin->m_cMarket = static_cast<signed char>(GetGoodsMarket(id));
        twin->m_dwCode = GetGoodsCode(id);
        twin->ResetQuote();
        twin->LoadJBM();
        twins[id] = std::move(twin);
        pTable->GetGoods(id, TRUE);
    }
    // The request makes the rows; the goods of the request are listed in its order.
    CBuffer request;
    value.WriteRequest(request);

    // The fixed seed repeats the same run each time with a given standard library; the shuffle and
    // the distribution may give other orders and numbers with another one.
    std::mt19937 rng(23);
    std::map<DWORD, bool> sentStatic;
    int nPushes = 0;
    int nDifferences = 0;
    int nAuctions = 0;
    // From the call auction to the close, every few minutes: each push carries a changing set of
    // the goods, in request order or shuffled, most records as differences from the last.
    for (DWORD t = 91500; t <= 150000; t += t % 10000 >= 5300 ? 4700 : 700)
    {
        // The time is a decimal HHMMSS number and moves on by seven minutes. Adding 700 from
        // minute 53 on would give minute 60 or more, so 4700 is added instead: 95700 becomes
        // 100400. The day gives 50 pushes, the last at 145800.
        At(t);
        std::vector<DWORD> pushed;
        for (DWORD id : ids)
            if (!sentStatic[id] || rng() % 4 != 0)
                pushed.push_back(id);
        if (nPushes % 3 == 1)
            std::shuffle(pushed.begin(), pushed.end(), rng);
        if (nPushes % 7 == 5)
            pushed.resize(1); // a push of one goods

        CBuffer reply;
        int nEntries = 0;
        // The count stands in front of the entries but is known only after the loop, as goods
        // without a quote are skipped, so the entries are gathered in a buffer of their own.
        CBuffer entries;
        for (DWORD id : pushed)
        {
            CDynamicQuote r{};
            CQuoteRecordForm form;
            const std::unique_ptr<CGoods> pServer = MakeRecord(id, rng, r, form);
            if (!pServer)
                continue;
            const CGoods& server = *pServer;
            CGoods& twin = *twins[id];
            // Pushes 10, 21, 32 and so on repeat the static fields, so that they also arrive at
            // goods which already have them.
            const bool bStatic = !sentStatic[id] || nPushes % 11 == 10;
            // Pushes 4, 9, 14 and so on send complete records to goods that already hold one, so
            // the readers meet both kinds in that state.
            const CDynamicQuote* pPrev =
                twin.m_bDynamicHeld && nPushes % 5 != 4 ? &twin.m_dynamic : nullptr;
            CBitWriter slow;
            if (bStatic)
            {
                const int f = server.GetPriceFactor();
                const BOOL ok = server.m_cMarket == MARKET_IF
                                    ? EncodeFuturesStaticFields(slow, server, f)
                                    : EncodeValueStaticFields(slow, server, f);
                ASSERT_TRUE(ok) << id;
            }
            CBitWriter dynamic;
            BOOL ok = FALSE;
            if (server.IsHongKong())
                ok = EncodeHKRecord(dynamic, server, pPrev, r, form);
            else if (server.m_cMarket == MARKET_IF)
                ok = EncodeFuturesRecord(dynamic, server, pPrev, r, form);
            else
                ok = EncodeStockRecord(dynamic, server, pPrev, r, form);
            ASSERT_TRUE(ok) << id << " at " << t;
            nDifferences += pPrev != nullptr;
            nAuctions += r.m_cAuction != 0;

            entries.WriteInt(static_cast<INT32>(id));
            // 0x12 announces prefix and quote record, 0x13 the static fields as well. The writes
            // below must keep the order in which PushRefEntry reads.
            entries.WriteChar(static_cast<char>(0x12 | (bStatic ? 0x01 : 0)));
            if (bStatic)
            {
                entries.Write(server.m_szName, sizeof(server.m_szName));
                entries.WriteString(id % 3 == 0 ? "Name" : "");
                entries.WriteInt(server.m_nPreClose);
                entries.WriteInt(static_cast<INT32>(t));
                slow.FlushTo(entries);
            }
            // Prefix and trade state change from push to push, so a reader that skips this section
            // leaves old values that the comparison finds.
            const char prefix[4] = {'N', static_cast<char>('0' + nPushes % 10), 0, 0};
            entries.Write(prefix, sizeof(prefix));
            entries.WriteChar(static_cast<char>(nPushes % 8));
            dynamic.FlushTo(entries);
            if (server.IsIndex() && nPushes % 2 == 0)
            {
                // Breadth: more values than are kept on some pushes.
                const int k = nPushes % 4 == 0 ? 12 : 3;
                entries.WriteChar(1);
                entries.WriteChar(static_cast<char>(k));
                for (int i = 0; i < k; ++i)
                    entries.WriteInt(static_cast<INT32>(t + i));
                for (int i = 0; i < 6; ++i)
                    entries.WriteShort(static_cast<int>(rng() % 3000));
            }
            else
                entries.WriteChar(0);
            sentStatic[id] = true;
            ++nEntries;
        }
        reply.WriteShort(nEntries);
        reply.Write(entries.GetBuffer(), entries.GetBufferLen());

        // The reply through the program's reader ...
        CBuffer fast;
        // Reading uses a buffer up, so each reader gets its own copy of the reply.
        fast.Write(reply.GetBuffer(), reply.GetBufferLen());
        const BYTE head[16] = {};
        ASSERT_EQ(2, value.ReadReply(head, fast)) << "push " << nPushes;
        // ... and through the straightforward one.
        CBuffer plain;
        plain.Write(reply.GetBuffer(), reply.GetBufferLen());
        const int n = plain.ReadWord();
        std::vector<DWORD> updated;
        for (int i = 0; i < n; ++i)
        {
            const DWORD id = plain.ReadDWord();
            updated.push_back(id);
            CGoods& twin = *twins[id];
            bool bQuoted = false;
            ASSERT_TRUE(PushRefEntry(plain, twin, twinRows[id], bQuoted)) << id;
            if (bQuoted)
            {
                // Today's bar is made once for an entry, after all its sections are applied, so it
                // sees the final values.
                twin.PushTodayBar();
                twin.m_dwQuoteListFlag = 1;
            }
        }
        // The updated ids must come in the order of the entries, which on shuffled pushes is not
        // the order of the request.
        EXPECT_EQ(updated, value.m_arrUpdated);

        // Goods that were not in the push are compared too, so a value written to the wrong goods
        // is noticed.
        for (DWORD id : ids)
        {
            const CGoods* pGoods = pTable->GetGoods(id, FALSE);
            ASSERT_NE(nullptr, pGoods);
            EXPECT_EQ("", PushDifferences(*pGoods, *twins[id]))
                << "goods " << id << " after push " << nPushes << " at " << t;
        }
        for (const CGoodsDynamic& row : value.m_arrRows)
            if (twinRows.count(row.m_dwGoodsID))
            {
                EXPECT_TRUE(PushSameBytes(row.m_dynamic, twinRows[row.m_dwGoodsID]))
                    << "row of " << row.m_dwGoodsID << " after push " << nPushes;
            }
        ++nPushes;
    }
    // The day carried what the comparison is about.
    EXPECT_GE(nPushes, 40);
    // Guards against a run that passes because it hardly used differences or met no auction.
    EXPECT_GT(nDifferences, 400);
    EXPECT_GT(nAuctions, 0);
    // With one entry for each goods, a goods listed twice or left out would change this size.
    EXPECT_EQ(static_cast<INT_PTR>(ids.size()), GetQuotedGoods().GetSize());
}

// ---- A record that fails, undone from the row -----------------------------------------------

CDynamicQuote PushRowRecord(int nStep)
{
    // The same step gives the same record each time, so a test can rebuild the expected values
    // instead of storing them. Step 2 has the time 100506, a last price of 1002 and a volume of
    // 300000. Starting from a zeroed record leaves the unused levels empty.
    CDynamicQuote r{};
    r.m_dwTime = 100500 + static_cast<DWORD>(nStep) * 3;
    r.m_nOpen = 1002;
    r.m_nHigh = 1009 + nStep;
    r.m_nLow = 993;
    r.m_nLast = 1000 + nStep;
    r.m_xVolume = INT64(1000) * 100 * (nStep + 1);
    r.m_xAmount = r.m_xVolume.GetValue() * r.m_nLast * 10;
    r.m_dwTradeCount = static_cast<DWORD>(300 + nStep);
    r.m_cBidLevels = r.m_cAskLevels = 5;
    for (int k = 0; k < 5; ++k)
    {
        // At step 0 the bids run from 999 down to 995 and the asks from 1000 up to 1004, so the
        // last price equals the best ask.
        r.m_pnBidPrice[9 - k] = r.m_nLast - k - 1;
        r.m_pnAskPrice[k] = r.m_nLast + k;
        r.m_pxBidVolume[9 - k] = INT64(10 + k + nStep) * 100;
        r.m_pxAskVolume[k] = INT64(20 + k) * 100;
    }
    r.m_xInnerVolume = r.m_xVolume.GetValue() / 2;
    r.m_xCurVolume = INT64(nStep + 1) * 100;
    r.m_cDirection = 1;
    r.m_nEarlierPrice = r.m_nLast - 5;
    return r;
}

// Gives the bare bytes of one record, without id or flags, as a vector that can be cut at any
// length. A null pPrev makes a complete record, otherwise the bytes hold differences from it and
// can be applied only to goods that hold that same record.
std::vector<BYTE> PushRowBytes(const CGoods& goods, const CDynamicQuote* pPrev,
                               const CDynamicQuote& r)
{
    CQuoteRecordForm form;
    form.nPriceFactor = 10;
    CBitWriter w;
    // EXPECT is used because gtest's ASSERT macros return without a value and so do not compile in
    // a function that returns one.
    EXPECT_TRUE(EncodeStockRecord(w, goods, pPrev, r, form));
    CBuffer buffer;
    w.FlushTo(buffer);
    return std::vector<BYTE>(buffer.GetBuffer(), buffer.GetBuffer() + buffer.GetBufferLen());
}

// The value-data rows hold the goods' last record, so a record that fails is undone from the row
// instead of from a copy the goods keep. That is right only while the row holds what the goods
// hold: after another reply (a quote list's, without this row) changed the goods' record, or
// with a row that was never written, the goods' own copy must be used. In every case a record
// cut anywhere leaves the goods' record, their quote fields and the row as they were.
class ValuePushRowTest : public decoderbuilds::WithStockDecoderBuild<>
{
};
PELVAR_FOR_EVERY_STOCK_DECODER_BUILD(ValuePushRowTest);

TEST_P(ValuePushRowTest, ARecordThatFailsLeavesTheGoodsAndTheRowAsTheyWere)
{
    enum class Before
    {
        RowHoldsTheRecord,
        ChangedByAnotherReply,
        RowNeverWritten,
    };
    for (const Before before :
         {Before::RowHoldsTheRecord, Before::ChangedByAnotherReply, Before::RowNeverWritten})
    {
        CGoods goods;
        goods.m_cMarket = MARKET_SH;
        goods.m_dwCode = 600000;
        goods.ResetQuote();
        goods.m_nPreClose = 10000;
        CGoodsDynamic row;
        row.m_dwGoodsID = goods.GetID();

        const CDynamicQuote first = PushRowRecord(0);
        const std::vector<BYTE> whole = PushRowBytes(goods, nullptr, first);
        CBuffer wholeBuffer;
        wholeBuffer.Write(whole.data(), static_cast<UINT>(whole.size()));
        if (before == Before::RowNeverWritten)
        {
            // This call is not given the row, so the goods hold a record while the row has nothing
            // but its id.
            CBitStream stream(&wholeBuffer);
            ASSERT_GE(goods.ApplyDynamicRecord(stream, nullptr), 0);
        }
        else
        {
            ASSERT_GE(ApplyDynamicRecordOf(goods, wholeBuffer, row, FALSE), 0);
            ASSERT_EQ(0, std::memcmp(&row.m_dynamic, &goods.m_dynamic, sizeof row.m_dynamic));
        }
        if (before == Before::ChangedByAnotherReply)
        {
            // The second record goes to another row, so the goods move on to step 1 while the
            // first row still holds step 0; the check below makes sure the two really differ.
            const std::vector<BYTE> other = PushRowBytes(goods, &goods.m_dynamic, PushRowRecord(1));
            CBuffer otherBuffer;
            otherBuffer.Write(other.data(), static_cast<UINT>(other.size()));
            CDynamicQuote listRow{};
            ASSERT_GE(ApplyDynamicRecordOf(goods, otherBuffer, &listRow, FALSE), 0);
            ASSERT_NE(0, std::memcmp(&row.m_dynamic, &goods.m_dynamic, sizeof row.m_dynamic));
        }

        // Copies taken before the first cut. The held record is also the base of the next one, so
        // it must be a copy and not a reference into the goods, which the decoding may change.
        const CDynamicQuote held = goods.m_dynamic;
        const CGoodsDynamic rowBefore = row;
        const int nLast = goods.m_nLast;
        const int nBid1 = goods.m_pnPrice[10];
        const std::vector<BYTE> next = PushRowBytes(goods, &held, PushRowRecord(2));
        ASSERT_GT(next.size(), 2u);
        // Runs from an empty buffer to one byte short of the whole. The same goods and row are
        // used throughout, so a failure that left something behind would also spoil the cuts after
        // it.
        for (size_t nCut = 0; nCut < next.size(); ++nCut)
        {
            CBuffer cut;
            cut.Write(next.data(), static_cast<UINT>(nCut));
            ASSERT_LT(ApplyDynamicRecordOf(goods, cut, row, FALSE), 0) << nCut;
            ASSERT_EQ(0, std::memcmp(&held, &goods.m_dynamic, sizeof held))
                << "cut at " << nCut << ", case " << static_cast<int>(before);
            ASSERT_EQ(0, std::memcmp(&rowBefore.m_dynamic, &row.m_dynamic, sizeof held)) << nCut;
            ASSERT_EQ(nLast, goods.m_nLast);
            ASSERT_EQ(nBid1, goods.m_pnPrice[10]);
        }
        // The whole record then applies on the record the goods kept.
        CBuffer nextBuffer;
        nextBuffer.Write(next.data(), static_cast<UINT>(next.size()));
        ASSERT_GE(ApplyDynamicRecordOf(goods, nextBuffer, row, FALSE), 0);
        // Step 2 has a last price of 1002, which gives 10020 in the goods; this comes out right
        // only if the base record survived all the failed attempts.
        EXPECT_EQ(PushRowRecord(2).m_nLast * 10, goods.m_nLast);
        // After a success the row and the goods agree again in all three cases, also where they
        // differed before.
        EXPECT_EQ(0, std::memcmp(&row.m_dynamic, &goods.m_dynamic, sizeof row.m_dynamic));
    }
}

} // namespace
