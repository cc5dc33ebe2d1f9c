// The order-queue update: its decoder, byte sums and encoder (QueueMatrix.h). The encoder
// runs the decoder's merge on its own copy of what the client holds, so both sides agree on
// which levels carry a body and on the sums.
#include "core/net/BitCodeTables.h"
#include "core/net/BitWriter.h"
#include "core/text/DateRoutines.h"
#include "core/series/QueueMatrix.h"
#include "core/quotes/QuoteFieldRules.h"

#include <algorithm>

using namespace quotecodec;
namespace bc = bitcode;

namespace
{

// The same code the stream throws when it runs out, so damage noticed here ends in the same result
// as a stream that is too short.
constexpr int kBadStream = CBitStream::ErrNoData;

// The fewest bits an item can take: a count read from the stream that needs more bits than
// are left is damage, and must not size a list.
constexpr int kMinLevelBits = 5;  // flag, price step, body bit
constexpr int kMinVolumeBits = 5; // T21
constexpr int kMinStatusBits = 8; // T21 and three status bits

// The side values are also the loop bounds and the index into pbSent, and they are stored in
// m_cSide.
constexpr int kSideBuy = 1;
constexpr int kSideSell = 2;

DWORD Bits(CBitStream& s, int n)
{
    return ReadBits(n, s, TRUE);
}

// Reads a count and throws when the bits left cannot hold that many items. With 5 bits an item and
// 100 bits left, a count of 30 needs 150 and is refused. A negative code becomes a huge unsigned
// number, and the 64-bit product keeps it from wrapping past the test.
int ReadListCount(CBitStream& s, int nMinBits)
{
    const DWORD n = static_cast<DWORD>(DecodeValue(s, bc::T19));
    if (static_cast<INT64>(n) * nMinBits > s.GetBitsLeft())
        throw kBadStream;
    return static_cast<int>(n);
}

// Any side other than kSideBuy selects the sell list; the TimeOf functions pair the times in the
// same way.
CSortArray<CHisOrderQueue>& SideOf(CQueueMatrix& m, int nSide)
{
    return nSide == kSideBuy ? m.m_arrBuy : m.m_arrSell;
}

const CSortArray<CHisOrderQueue>& SideOf(const CQueueMatrix& m, int nSide)
{
    return nSide == kSideBuy ? m.m_arrBuy : m.m_arrSell;
}

DWORD& TimeOf(CQueueMatrix& m, int nSide)
{
    return nSide == kSideBuy ? m.m_dwBuyTime : m.m_dwSellTime;
}

DWORD TimeOf(const CQueueMatrix& m, int nSide)
{
    return nSide == kSideBuy ? m.m_dwBuyTime : m.m_dwSellTime;
}

// Whether price a stands after price b in the side's order (buy descending, sell ascending).
bool After(int nSide, DWORD a, DWORD b)
{
    // Strict in both directions: equal prices do not stand after each other, which MergeLevel and
    // Ordered rely on.
    return nSide == kSideBuy ? a < b : a > b;
}

// Puts the level of the price at index j: the held entries from j up to the price (or up to the
// first one beyond it) are levels that have gone; a price not held gets a new entry. TRUE when
// the entry is new.
bool MergeLevel(CSortArray<CHisOrderQueue>& arr, int j, DWORD dwPrice, int nSide)
{
    // Entries before j are already settled. With buys held at 105, 104 and 102, placing 103 at
    // index 1 passes 104, stops at 102, removes 104 and inserts 103, leaving 105, 103, 102.
    const int n = static_cast<int>(arr.GetSize());
    int k = j;
    while (k < n && arr[k].m_dwPrice != dwPrice && !After(nSide, arr[k].m_dwPrice, dwPrice))
        ++k;
    const bool bFound = k < n && arr[k].m_dwPrice == dwPrice;
    if (k > j)
        arr.RemoveAt(j, k - j);
    if (bFound)
        return false;
    // A new entry knows only its side and price, so the caller has to supply the body.
    CHisOrderQueue entry;
    entry.m_cSide = static_cast<BYTE>(nSide);
    entry.m_dwPrice = dwPrice;
    arr.InsertAt(j, entry);
    return true;
}

void Sum32(DWORD& s, DWORD v)
{
    // Adds the four bytes of v one by one. The total may grow beyond a byte, since callers cut it
    // down at the end.
    s += (v & 0xFF) + (v >> 8 & 0xFF) + (v >> 16 & 0xFF) + (v >> 24);
}

BYTE SideSum(DWORD dwTime, const CSortArray<CHisOrderQueue>& arr, BOOL bFlagLimited)
{
    // Adds the side's time and its levels; only the first level counts with its detail. An empty
    // side still gives the sum of its time.
    DWORD s = 0;
    Sum32(s, dwTime);
    for (INT_PTR i = 0; i < arr.GetSize(); ++i)
    {
        // Stops at the first level with flag 0, so flagged levels behind it are left out as well.
        if (bFlagLimited && arr[i].m_cDetailFlag == 0)
            break;
        s += GetQueueEntryCheckSum(arr[i], i == 0);
    }
    return static_cast<BYTE>(s);
}

// One side of an update into arr and dwTime (copies of what is held); 0, -3 or a thrown code.
int DecodeSide(CBitStream& s, int nSide, DWORD f, BOOL bFlagLimited, DWORD& dwTime,
               CSortArray<CHisOrderQueue>& arr)
{
    // The base time comes as hhmmss in 18 bits plus hundredths: 93015 and 25 make 9301525.
    const DWORD hhmmss = Bits(s, 18);
    const DWORD dwBase = hhmmss * 100 + static_cast<DWORD>(DecodeValue(s, bc::T18));
    // A base other than zero says which held state the update builds on; if the client holds
    // another time, the changes do not apply. Zero skips the test. This must run before dwTime is
    // overwritten.
    if (dwBase != 0 && dwBase != dwTime)
        return -3;
    dwTime = ReadQueueTime(s, dwBase);
    const int nLevels = ReadListCount(s, kMinLevelBits);
    DWORD p = 0;
    for (int j = 0; j < nLevels; ++j)
    {
        const BYTE cFlag = static_cast<BYTE>(Bits(s, 1));
        const DWORD dwStep = static_cast<DWORD>(DecodeValue(s, bc::T20));
        // The first step is the price itself, and later ones move away from it in units of f. For
        // buys with f = 10, the steps 1050 and 1 give 10500 and 10490.
        if (p == 0)
            p = dwStep;
        else
            p = nSide == kSideBuy ? p - dwStep : p + dwStep;
        // Merging comes before the body is read, because a level without a body keeps what the
        // client already holds for that price.
        const bool bNew = MergeLevel(arr, j, p * f, nSide);
        CHisOrderQueue& entry = arr[j];
        entry.m_cDetailFlag = cFlag;
        // A body has its own bit for the detail. Without a body, a held first level is always
        // followed by its detail, while a held deeper level is followed by nothing.
        if (Bits(s, 1))
            DecodeQueueEntry(entry, s, dwBase);
        else if (bNew)
            return -3; // a level the client does not hold needs its body
        else if (j == 0)
            DecodeQueueDetail(entry, s);
        // Only the first level keeps a detail. This also strips an entry that used to be first and
        // has moved down.
        if (j > 0)
            entry.ClearDetail();
    }
    // Held levels behind the last one sent are gone. They must be removed before the sum, which
    // covers the list as it will be kept.
    if (arr.GetSize() > nLevels)
        arr.RemoveAt(nLevels, arr.GetSize() - nLevels);
    if (static_cast<BYTE>(Bits(s, 8)) != SideSum(dwTime, arr, bFlagLimited))
        return -5;
    return 0;
}

} // namespace

// A value up to 15 is a number of seconds after the base, a larger one a whole hhmmss. From base
// 9301525, a 3 followed by hundredths 40 gives 9301840.
DWORD ReadQueueTime(CBitStream& stream, DWORD dwBaseTime)
{
    DWORD v = static_cast<DWORD>(DecodeValue(stream, bc::T17));
    if (v <= 15)
        v = static_cast<DWORD>(AddSecondsToTime(static_cast<int>(dwBaseTime / 100), v));
    return v * 100 + static_cast<DWORD>(DecodeValue(stream, bc::T18));
}

void DecodeQueueDetail(CHisOrderQueue& entry, CBitStream& stream)
{
    for (int& v : entry.m_pnDetail)
        v = DecodeValue(stream, bc::T21);
    // The count field can say 15; the list has room for ten and an update is taken whole or
    // not at all.
    const int nDetail = static_cast<int>(Bits(stream, 4));
    if (nDetail > QUEUE_DETAIL_LIST_SIZE)
        throw kBadStream;
    entry.m_nDetailCount = nDetail;
    for (int i = 0; i < nDetail; ++i)
        entry.m_pnDetailList[i] = DecodeValue(stream, bc::T21);
    // The status count is checked against the bits left before the list is sized. The new list
    // replaces the old one entirely.
    const int nStatus = ReadListCount(stream, kMinStatusBits);
    entry.m_arrStatus.SetSize(nStatus);
    for (int i = 0; i < nStatus; ++i)
    {
        entry.m_arrStatus[i].m_dwVolume = static_cast<DWORD>(DecodeValue(stream, bc::T21));
        entry.m_arrStatus[i].m_nStatus = static_cast<int>(Bits(stream, 3));
    }
}

// Fills the body of an entry whose price and side MergeLevel has set. The times of all levels
// count from the side's base time, not from the side's new time. When the detail bit is 0, the
// detail already in the entry stays.
void DecodeQueueEntry(CHisOrderQueue& entry, CBitStream& stream, DWORD dwBaseTime)
{
    entry.m_dwTime = ReadQueueTime(stream, dwBaseTime);
    entry.m_nOrderCount = DecodeValue(stream, bc::T19);
    const int nVolumes = ReadListCount(stream, kMinVolumeBits);
    entry.m_arrVolume.SetSize(nVolumes);
    for (int i = 0; i < nVolumes; ++i)
        entry.m_arrVolume[i] = static_cast<DWORD>(DecodeValue(stream, bc::T21));
    if (Bits(stream, 1))
        DecodeQueueDetail(entry, stream);
}

int DecodeQueueMatrix(CQueueMatrix& matrix, CBitStream& stream)
{
    try
    {
        // One price factor and one sum rule apply to both sides of the update.
        const DWORD f = Bits(stream, 1) ? 10 : 1;
        const BOOL bFlagLimited = static_cast<BOOL>(Bits(stream, 1));
        // Only the sides that the update names are copied, decoded and, at the end, taken.
        CQueueMatrix work;
        bool pbSent[3] = {};
        for (int nSide = kSideBuy; nSide <= kSideSell; ++nSide)
        {
            if (!Bits(stream, 1))
                continue;
            pbSent[nSide] = true;
            // An update holds only changes, so decoding starts from a copy of the held side.
            // DecodeSide edits that copy freely, and a failure on either side leaves the matrix as
            // it was.
            SideOf(work, nSide) = SideOf(matrix, nSide);
            TimeOf(work, nSide) = TimeOf(matrix, nSide);
            if (const int r = DecodeSide(stream, nSide, f, bFlagLimited, TimeOf(work, nSide),
                                         SideOf(work, nSide)))
                return r;
        }
        // Runs only after every named side has decoded and its sum has matched, so a good buy side
        // is not taken together with a bad sell side.
        for (int nSide = kSideBuy; nSide <= kSideSell; ++nSide)
        {
            if (!pbSent[nSide])
                continue;
            SideOf(matrix, nSide) = SideOf(work, nSide);
            TimeOf(matrix, nSide) = TimeOf(work, nSide);
        }
        // Counts each update that decodes, even one that names neither side.
        ++matrix.m_nUpdateCount;
        return 0;
    }
    catch (int)
    {
        return kBadStream;
    }
}

// Adds the bytes of the price, time, order count and volumes, and on request those of the detail.
// The side and the detail flag are not part of it, so a wrong flag does not show in this sum.
BYTE GetQueueEntryCheckSum(const CHisOrderQueue& entry, BOOL bDetail)
{
    DWORD s = 0;
    Sum32(s, entry.m_dwPrice);
    Sum32(s, entry.m_dwTime);
    Sum32(s, static_cast<DWORD>(entry.m_nOrderCount));
    Sum32(s, static_cast<DWORD>(entry.m_arrVolume.GetSize()));
    for (INT_PTR i = 0; i < entry.m_arrVolume.GetSize(); ++i)
        Sum32(s, entry.m_arrVolume[i]);
    if (bDetail)
    {
        for (int v : entry.m_pnDetail)
            Sum32(s, static_cast<DWORD>(v));
        Sum32(s, static_cast<DWORD>(entry.m_nDetailCount));
        // The count is summed as it stands, but the loop is held to the size of the list, so an
        // odd count cannot read past its end.
        const int nDetail = std::clamp(entry.m_nDetailCount, 0, QUEUE_DETAIL_LIST_SIZE);
        for (int i = 0; i < nDetail; ++i)
            Sum32(s, static_cast<DWORD>(entry.m_pnDetailList[i]));
        Sum32(s, static_cast<DWORD>(entry.m_arrStatus.GetSize()));
        for (INT_PTR i = 0; i < entry.m_arrStatus.GetSize(); ++i)
        {
            Sum32(s, entry.m_arrStatus[i].m_dwVolume);
            s += static_cast<BYTE>(entry.m_arrStatus[i].m_nStatus);
        }
    }
    return static_cast<BYTE>(s);
}

// Gives the sum of a held side by the same routine that the decoder and the encoder use.
BYTE GetQueueSideCheckSum(const CQueueMatrix& matrix, int nSide, BOOL bFlagLimited)
{
    return SideSum(TimeOf(matrix, nSide), SideOf(matrix, nSide), bFlagLimited);
}

// ---- Encoder ----------------------------------------------------------------------------------

namespace
{

// The inverse of ReadQueueTime. It tries the offsets 0 to 15 seconds from the base and falls back
// to the whole time: from base 9301525, the time 9301840 matches at 3 seconds, and 40 follows as
// hundredths.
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

// Writes the fields in the order DecodeQueueDetail reads them. It refuses a list count beyond the
// list size, which the decoder would reject.
bool PutDetail(CBitWriter& w, const CHisOrderQueue& e)
{
    for (int v : e.m_pnDetail)
        if (!PutValue(w, bc::T21, v))
            return false;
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
        // The status has three bits in the stream, so a value outside 0 to 7 would arrive changed.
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

// The price is left out because MergeLevel has already matched it where EncodeSide calls this, and
// the detail flag because it is sent with every level.
bool SameBody(const CHisOrderQueue& a, const CHisOrderQueue& b)
{
    return a.m_dwTime == b.m_dwTime && a.m_nOrderCount == b.m_nOrderCount && SameVolumes(a, b);
}

// Compares only the used part of the detail list; what lies behind the count does not make two
// details differ.
bool SameDetail(const CHisOrderQueue& a, const CHisOrderQueue& b)
{
    if (!std::equal(std::begin(a.m_pnDetail), std::end(a.m_pnDetail), b.m_pnDetail) ||
        a.m_nDetailCount != b.m_nDetailCount || a.m_arrStatus.GetSize() != b.m_arrStatus.GetSize())
        return false;
    for (int i = 0; i < std::clamp(a.m_nDetailCount, 0, QUEUE_DETAIL_LIST_SIZE); ++i)
        if (a.m_pnDetailList[i] != b.m_pnDetailList[i])
            return false;
    for (INT_PTR i = 0; i < a.m_arrStatus.GetSize(); ++i)
        if (a.m_arrStatus[i].m_dwVolume != b.m_arrStatus[i].m_dwVolume ||
            a.m_arrStatus[i].m_nStatus != b.m_arrStatus[i].m_nStatus)
            return false;
    return true;
}

// Details are compared for the first level alone, as deeper levels do not keep theirs. The side's
// time is not looked at here; EncodeQueueMatrix compares it.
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
    // Without a starting state the base is zero, which tells the decoder not to compare it with
    // the time it holds.
    const DWORD dwBase = pFrom ? TimeOf(*pFrom, nSide) : 0;
    // 18 bits hold up to 262143, enough for 235959; a larger value would lose its top bits.
    if (dwBase / 100 >= (1u << 18))
        return false;
    w.WriteBits(dwBase / 100, 18);
    if (!PutValue(w, bc::T18, dwBase % 100) || !PutQueueTime(w, TimeOf(to, nSide), dwBase) ||
        !PutValue(w, bc::T19, target.GetSize()))
        return false;
    // What the client holds as the decoder goes.
    CSortArray<CHisOrderQueue> held;
    // Starts as the client's list and goes through the same merges as the decoder's copy, so bNew
    // here is true exactly where the decoder will need a body.
    if (pFrom)
        held = SideOf(*pFrom, nSide);
    DWORD p = 0;
    for (int j = 0; j < static_cast<int>(target.GetSize()); ++j)
    {
        const CHisOrderQueue& e = target[j];
        // The flag is sent in one bit and the price divided by f, so any other flag or a remainder
        // could not be restored.
        if (e.m_cDetailFlag > 1 || e.m_dwPrice % f != 0)
            return false;
        w.WriteBits(e.m_cDetailFlag, 1);
        const DWORD q = e.m_dwPrice / f;
        // The subtraction is unsigned and relies on the order EncodeQueueMatrix has checked. Buys
        // at 10500 and 10490 with f = 10 give the steps 1050 and 1.
        const DWORD dwStep = p == 0 ? q : (nSide == kSideBuy ? p - q : q - p);
        if (!PutValue(w, bc::T20, static_cast<INT32>(dwStep)))
            return false;
        p = q;
        const bool bNew = MergeLevel(held, j, e.m_dwPrice, nSide);
        // A level that is new to the client must have a body, since the decoder answers -3 without
        // one.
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
            w.WriteBits(bDetail ? 1 : 0, 1);
        }
        // When the first level goes without a body, its detail is written even if unchanged,
        // because the decoder then reads one without asking. After a body it is written only when
        // the bit above says so.
        if (j == 0 && (bDetail || !bBody) && !PutDetail(w, e))
            return false;
        // Brings the copy to what the decoder will hold after this level, with the side set and
        // deeper details dropped.
        held[j] = e;
        held[j].m_cSide = static_cast<BYTE>(nSide);
        if (j > 0)
            held[j].ClearDetail();
    }
    if (held.GetSize() > target.GetSize())
        held.RemoveAt(target.GetSize(), held.GetSize() - target.GetSize());
    // Summed over the merged copy with the new time, the same state the decoder sums after its own
    // merge.
    w.WriteBits(SideSum(TimeOf(to, nSide), held, bFlagLimited), 8);
    return true;
}

// Demands strictly falling buys and strictly rising sells. Two levels of one price fail, as
// merging by price could not keep them apart.
bool Ordered(const CSortArray<CHisOrderQueue>& arr, int nSide)
{
    for (INT_PTR i = 1; i < arr.GetSize(); ++i)
        if (!After(nSide, arr[i].m_dwPrice, arr[i - 1].m_dwPrice))
            return false;
    return true;
}

// True when no price would lose a digit on division by ten; an empty side passes.
bool AllowsTen(const CSortArray<CHisOrderQueue>& arr)
{
    for (INT_PTR i = 0; i < arr.GetSize(); ++i)
        if (arr[i].m_dwPrice % 10 != 0)
            return false;
    return true;
}

} // namespace

// Writes the update that turns pFrom into to, or a full one when pFrom is null. Wrong price order
// is refused before anything is written, but a later FALSE leaves part of the update in the
// writer, so the caller must not send its bits.
BOOL EncodeQueueMatrix(CBitWriter& writer, const CQueueMatrix* pFrom, const CQueueMatrix& to,
                       BOOL bFlagLimited)
{
    if (!Ordered(to.m_arrBuy, kSideBuy) || !Ordered(to.m_arrSell, kSideSell))
        return FALSE;
    // Both sides share the factor, so one price on either side that is not a multiple of ten sets
    // it to 1 for both.
    const DWORD f = AllowsTen(to.m_arrBuy) && AllowsTen(to.m_arrSell) ? 10 : 1;
    writer.WriteBits(f == 10 ? 1 : 0, 1);
    writer.WriteBits(bFlagLimited ? 1 : 0, 1);
    for (int nSide = kSideBuy; nSide <= kSideSell; ++nSide)
    {
        // A side is left out only when its time and its content are both unchanged. A new time
        // alone still sends the side, mostly as levels without bodies.
        const bool bSame = pFrom && TimeOf(*pFrom, nSide) == TimeOf(to, nSide) &&
                           SameSide(SideOf(*pFrom, nSide), SideOf(to, nSide));
        writer.WriteBits(bSame ? 0 : 1, 1);
        if (!bSame && !EncodeSide(writer, nSide, f, bFlagLimited, pFrom, to))
            return FALSE;
    }
    return TRUE;
}
