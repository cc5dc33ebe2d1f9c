// The order-queue update encoder (QueueMatrixEncoder.h). It runs the decoder's merge on its own
// copy of what the client holds, so both sides agree on which levels carry a body and on the
// sums.
#include "testkit/codec/QueueMatrixEncoder.h"

#include "core/wire/BitCodeTables.h"
#include "core/text/DateRoutines.h"
#include "testkit/codec/BitWriter.h"
#include "testkit/codec/QuoteFieldEncoder.h"

#include <algorithm>
#include <iterator>

using namespace quotecodec;
namespace bc = bitcode;

namespace
{

// Turns a held order queue and a wanted one into a bit stream that leads from the first to the
// second. EncodeQueueMatrix checks the price order, picks the price unit and writes a changed bit
// per side. EncodeSide then walks the target levels from the first on, merging each price into a
// local copy of the held levels and sending just the parts that differ. The local copy is brought
// to the target level by level, because the next merge and the closing check sum both work on it.
// A value that fits no code stops the work at once, with the bits before it already written.
constexpr int kSideBuy = 1;
constexpr int kSideSell = 2;

const CSortArray<CHisOrderQueue>& SideOf(const CQueueMatrix& m, int nSide)
{
    return nSide == kSideBuy ? m.m_arrBuy : m.m_arrSell;
}

DWORD TimeOf(const CQueueMatrix& m, int nSide)
{
    return nSide == kSideBuy ? m.m_dwBuyTime : m.m_dwSellTime;
}

// Whether price a stands after price b in the side's order (buy descending, sell ascending).
bool After(int nSide, DWORD a, DWORD b)
{
    return nSide == kSideBuy ? a < b : a > b;
}

// Splits a time into its hhmmss part and the last two digits. With base 9300000 and time 9300512
// the parts are 93005 and 12, and the first goes as 5, the seconds after 93000. A time further
// off, or before the base, goes whole through the escape.
bool PutQueueTime(CBitWriter& w, DWORD dwTime, DWORD dwBase)
{
    const DWORD hhmmss = dwTime / 100;
    bool bDone = false;
    for (int d = 0; d <= 15 && !bDone; ++d)
        if (static_cast<DWORD>(AddSecondsToTime(static_cast<int>(dwBase / 100), d)) == hhmmss)
            bDone = PutCoded(w, bc::T17, d);
    // A whole time of 15 or less would read as seconds.
    if (!bDone && (hhmmss <= 15 || !PutEscape(w, bc::T17, hhmmss)))
        return false;
    return PutValue(w, bc::T18, dwTime % 100);
}

bool PutDetail(CBitWriter& w, const CHisOrderQueue& e)
{
    for (int v : e.m_pnDetail)
        if (!PutValue(w, bc::T21, v))
            return false;
    // Checked before the cast and the loop: a negative count would turn into a huge unsigned one,
    // and a larger one would run past the list.
    if (e.m_nDetailCount < 0 || e.m_nDetailCount > QUEUE_DETAIL_LIST_SIZE)
        return false;
    w.WriteBits(static_cast<DWORD>(e.m_nDetailCount), 4);
    for (int i = 0; i < e.m_nDetailCount; ++i)
        if (!PutValue(w, bc::T21, e.m_pnDetailList[i]))
            return false;
    if (!PutValue(w, bc::T19, e.m_arrStatus.GetSize()))
        return false;
    for (INT_PTR i = 0; i < e.m_arrStatus.GetSize(); ++i)
    {
        const COrderStatus& st = e.m_arrStatus[i];
        // The status gets three bits, so 8 would lose its top bit and read as 0.
        if (st.m_nStatus < 0 || st.m_nStatus > 7 ||
            !PutValue(w, bc::T21, static_cast<INT32>(st.m_dwVolume)))
            return false;
        w.WriteBits(static_cast<DWORD>(st.m_nStatus), 3);
    }
    return true;
}

bool SameVolumes(const CHisOrderQueue& a, const CHisOrderQueue& b)
{
    if (a.m_arrVolume.GetSize() != b.m_arrVolume.GetSize())
        return false;
    for (INT_PTR i = 0; i < a.m_arrVolume.GetSize(); ++i)
        if (a.m_arrVolume[i] != b.m_arrVolume[i])
            return false;
    return true;
}

// Price and detail flag are left out, since EncodeSide writes both for each level whatever this
// returns.
bool SameBody(const CHisOrderQueue& a, const CHisOrderQueue& b)
{
    return a.m_dwTime == b.m_dwTime && a.m_nOrderCount == b.m_nOrderCount && SameVolumes(a, b);
}

bool SameDetail(const CHisOrderQueue& a, const CHisOrderQueue& b)
{
    if (!std::equal(std::begin(a.m_pnDetail), std::end(a.m_pnDetail), b.m_pnDetail) ||
        a.m_nDetailCount != b.m_nDetailCount || a.m_arrStatus.GetSize() != b.m_arrStatus.GetSize())
        return false;
    // The clamp keeps the loop inside the list even when the stored count is out of range, as
    // PutDetail's check has not run on the held side.
    for (int i = 0; i < std::clamp(a.m_nDetailCount, 0, QUEUE_DETAIL_LIST_SIZE); ++i)
        if (a.m_pnDetailList[i] != b.m_pnDetailList[i])
            return false;
    for (INT_PTR i = 0; i < a.m_arrStatus.GetSize(); ++i)
        if (a.m_arrStatus[i].m_dwVolume != b.m_arrStatus[i].m_dwVolume ||
            a.m_arrStatus[i].m_nStatus != b.m_arrStatus[i].m_nStatus)
            return false;
    return true;
}

// The detail is compared on the first level alone, because EncodeSide sends none for the others.
bool SameSide(const CSortArray<CHisOrderQueue>& a, const CSortArray<CHisOrderQueue>& b)
{
    if (a.GetSize() != b.GetSize())
        return false;
    for (INT_PTR i = 0; i < a.GetSize(); ++i)
        if (a[i].m_dwPrice != b[i].m_dwPrice || a[i].m_cDetailFlag != b[i].m_cDetailFlag ||
            !SameBody(a[i], b[i]) || (i == 0 && !SameDetail(a[i], b[i])))
            return false;
    return true;
}

bool EncodeSide(CBitWriter& w, int nSide, DWORD f, BOOL bFlagLimited, const CQueueMatrix* pFrom,
                const CQueueMatrix& to)
{
    const CSortArray<CHisOrderQueue>& target = SideOf(to, nSide);
    const DWORD dwBase = pFrom ? TimeOf(*pFrom, nSide) : 0;
    // The base must fit 18 bits, that is stay below 262144; the latest time of day, 235959, does.
    if (dwBase / 100 >= (1u << 18))
        return false;
    w.WriteBits(dwBase / 100, 18);
    if (!PutValue(w, bc::T18, dwBase % 100) || !PutQueueTime(w, TimeOf(to, nSide), dwBase) ||
        !PutValue(w, bc::T19, target.GetSize()))
        return false;
    // What the client holds as the decoder goes.
    CSortArray<CHisOrderQueue> held;
    if (pFrom)
        held = SideOf(*pFrom, nSide);
    DWORD p = 0;
    for (int j = 0; j < static_cast<int>(target.GetSize()); ++j)
    {
        const CHisOrderQueue& e = target[j];
        if (e.m_cDetailFlag > 1 || e.m_dwPrice % f != 0)
            return false;
        w.WriteBits(e.m_cDetailFlag, 1);
        const DWORD q = e.m_dwPrice / f;
        // Prices go as positive steps away from the first level. With f 10, buy prices 1000 and
        // 990 give 100 and 1; sell prices 1010 and 1030 give 101 and 2. The price order checked by
        // EncodeQueueMatrix keeps the steps from turning negative.
        const DWORD dwStep = p == 0 ? q : (nSide == kSideBuy ? p - q : q - p);
        if (!PutValue(w, bc::T20, static_cast<INT32>(dwStep)))
            return false;
        p = q;
        // Must run before held[j] is read below: the merge settles which held level stands at j
        // for this price. A new level has nothing to compare with, so it gets its body.
        const bool bNew = MergeQueueLevel(held, j, e.m_dwPrice, nSide);
        const bool bBody = !pFrom || bNew || !SameBody(held[j], e);
        const bool bDetail = j == 0 && (!pFrom || bNew || !SameDetail(held[j], e));
        w.WriteBits(bBody ? 1 : 0, 1);
        if (bBody)
        {
            if (!PutQueueTime(w, e.m_dwTime, dwBase) || !PutValue(w, bc::T19, e.m_nOrderCount) ||
                !PutValue(w, bc::T19, e.m_arrVolume.GetSize()))
                return false;
            for (INT_PTR i = 0; i < e.m_arrVolume.GetSize(); ++i)
                if (!PutValue(w, bc::T21, static_cast<INT32>(e.m_arrVolume[i])))
                    return false;
            // This bit exists only after a body. A first level without a body is followed by its
            // detail with no bit before it, even when the detail is unchanged, so the two
            // conditions here and below must change together.
            w.WriteBits(bDetail ? 1 : 0, 1);
        }
        if (j == 0 && (bDetail || !bBody) && !PutDetail(w, e))
            return false;
        // The held level becomes the target level, with the side set and the detail dropped below
        // the first level, so that later merges and the check sum see the client's state after
        // this step.
        held[j] = e;
        held[j].m_cSide = static_cast<BYTE>(nSide);
        if (j > 0)
            held[j].ClearDetail();
    }
    // Held levels past the target count are gone for the client too; left in, they would enter the
    // check sum.
    if (held.GetSize() > target.GetSize())
        held.RemoveAt(target.GetSize(), held.GetSize() - target.GetSize());
    w.WriteBits(GetQueueLevelsCheckSum(TimeOf(to, nSide), held, bFlagLimited), 8);
    return true;
}

// Strict order: two levels of equal price fail. An empty side or a single level passes.
bool Ordered(const CSortArray<CHisOrderQueue>& arr, int nSide)
{
    for (INT_PTR i = 1; i < arr.GetSize(); ++i)
        if (!After(nSide, arr[i].m_dwPrice, arr[i - 1].m_dwPrice))
            return false;
    return true;
}

bool AllowsTen(const CSortArray<CHisOrderQueue>& arr)
{
    for (INT_PTR i = 0; i < arr.GetSize(); ++i)
        if (arr[i].m_dwPrice % 10 != 0)
            return false;
    return true;
}

} // namespace

BOOL EncodeQueueMatrix(CBitWriter& writer, const CQueueMatrix* pFrom, const CQueueMatrix& to,
                       BOOL bFlagLimited)
{
    if (!Ordered(to.m_arrBuy, kSideBuy) || !Ordered(to.m_arrSell, kSideSell))
        return FALSE;
    // One unit serves both sides, so a single price such as 1005 on either side brings both down
    // to units of 1. Two empty sides give 10.
    const DWORD f = AllowsTen(to.m_arrBuy) && AllowsTen(to.m_arrSell) ? 10 : 1;
    writer.WriteBits(f == 10 ? 1 : 0, 1);
    writer.WriteBits(bFlagLimited ? 1 : 0, 1);
    for (int nSide = kSideBuy; nSide <= kSideSell; ++nSide)
    {
        // Without pFrom a side is never taken as equal, so even an empty one is written out with
        // its count of 0.
        const bool bSame = pFrom && TimeOf(*pFrom, nSide) == TimeOf(to, nSide) &&
                           SameSide(SideOf(*pFrom, nSide), SideOf(to, nSide));
        writer.WriteBits(bSame ? 0 : 1, 1);
        if (!bSame && !EncodeSide(writer, nSide, f, bFlagLimited, pFrom, to))
            return FALSE;
    }
    return TRUE;
}
