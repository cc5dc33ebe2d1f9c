// The order-queue update: its decoder and byte sums (QueueMatrix.h).
#include "core/wire/BitCodeTables.h"
#include "core/text/DateRoutines.h"
#include "core/goods/QueueMatrix.h"
#include "core/goods/QuoteFieldRules.h"

#include <algorithm>

using namespace quotecodec;
namespace bc = bitcode;

namespace
{

// The fewest bits an item can take: a count read from the stream that needs more bits than
// are left is damage, and must not size a list.
constexpr int kMinLevelBits = 5;  // flag, price step, body bit
constexpr int kMinVolumeBits = 5; // T21
constexpr int kMinStatusBits = 8; // T21 and three status bits

constexpr int kSideBuy = 1;
constexpr int kSideSell = 2;

DWORD QueueBits(CBitStream& s, int n)
{
    return ReadBits(n, s, TRUE);
}

// The product is taken in 64 bits, so a huge count cannot wrap round and pass. With 40 bits left
// and a minimum of 5, a count of 8 passes and 9 throws; a negative decoded value becomes a huge
// DWORD and fails as well.
int ReadListCount(CBitStream& s, int nMinBits)
{
    const DWORD n = static_cast<DWORD>(DecodeValue(s, bc::T19));
    if (static_cast<INT64>(n) * nMinBits > s.GetBitsLeft())
        throw CBitStream::ErrNoData;
    return static_cast<int>(n);
}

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
    return nSide == kSideBuy ? a < b : a > b;
}

// Adds the four bytes of v one by one: 0x01020304 adds 10. The callers cut the running sum to its
// low byte at the end.
void Sum32(DWORD& s, DWORD v)
{
    s += (v & 0xFF) + (v >> 8 & 0xFF) + (v >> 16 & 0xFF) + (v >> 24);
}

// One side of an update into arr and dwTime (copies of what is held); 0, -3 or a thrown code.
int DecodeSide(CBitStream& s, int nSide, DWORD f, BOOL bFlagLimited, DWORD& dwTime,
               CSortArray<CHisOrderQueue>& arr)
{
    const DWORD hhmmss = QueueBits(s, 18);
    const DWORD dwBase = hhmmss * 100 + static_cast<DWORD>(DecodeValue(s, bc::T18));
    // The update is a difference from the state of its base time, so a base that is not the held
    // time cannot be applied. A base of 0 skips this test.
    if (dwBase != 0 && dwBase != dwTime)
        return -3;
    dwTime = ReadQueueTime(s, dwBase);
    const int nLevels = ReadListCount(s, kMinLevelBits);
    DWORD p = 0;
    for (int j = 0; j < nLevels; ++j)
    {
        const BYTE cFlag = static_cast<BYTE>(QueueBits(s, 1));
        const DWORD dwStep = static_cast<DWORD>(DecodeValue(s, bc::T20));
        // The first step is the price itself, later ones lead away from it: steps 1000, 5, 10 on
        // the buy side give 1000, 995, 985. p stays unscaled; only the price handed to the merge
        // is multiplied by f.
        if (p == 0)
            p = dwStep;
        else
            p = nSide == kSideBuy ? p - dwStep : p + dwStep;
        const bool bNew = MergeQueueLevel(arr, j, p * f, nSide);
        // Taken after the merge, which may insert into or remove from the array.
        CHisOrderQueue& entry = arr[j];
        entry.m_cDetailFlag = cFlag;
        // With the bit set a whole entry follows. Without it a held level keeps its body, but the
        // first level still reads its detail, so that detail is in the stream either way.
        if (QueueBits(s, 1))
            DecodeQueueEntry(entry, s, dwBase);
        else if (bNew)
            return -3; // a level the client does not hold needs its body
        else if (j == 0)
            DecodeQueueDetail(entry, s);
        // Only the first level keeps detail. An entry that was first until a new level went in
        // above it still carries its own here.
        if (j > 0)
            entry.ClearDetail();
    }
    // The merges remove only the levels they pass over; held levels past the last one sent are cut
    // here, before the sum is checked. A count of 0 empties the side.
    if (arr.GetSize() > nLevels)
        arr.RemoveAt(nLevels, arr.GetSize() - nLevels);
    if (static_cast<BYTE>(QueueBits(s, 8)) != GetQueueLevelsCheckSum(dwTime, arr, bFlagLimited))
        return -5;
    return 0;
}

} // namespace

// A first value up to 15 is a number of seconds after the base, any larger one is hhmmss itself.
// From base 9301520, a 5 followed by 30 gives 93020 and so 9302030. The base's last two digits are
// not used.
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
    const int nDetail = static_cast<int>(QueueBits(stream, 4));
    if (nDetail > QUEUE_DETAIL_LIST_SIZE)
        throw CBitStream::ErrNoData;
    entry.m_nDetailCount = nDetail;
    // List slots past the count keep their old values, so readers must go by m_nDetailCount.
    for (int i = 0; i < nDetail; ++i)
        entry.m_pnDetailList[i] = DecodeValue(stream, bc::T21);
    const int nStatus = ReadListCount(stream, kMinStatusBits);
    entry.m_arrStatus.SetSize(nStatus);
    for (int i = 0; i < nStatus; ++i)
    {
        entry.m_arrStatus[i].m_dwVolume = static_cast<DWORD>(DecodeValue(stream, bc::T21));
        entry.m_arrStatus[i].m_nStatus = static_cast<int>(QueueBits(stream, 3));
    }
}

// Fills the body only: price, side and detail flag are set by MergeQueueLevel and DecodeSide.
// Without the last bit the entry's earlier detail stays as it was.
void DecodeQueueEntry(CHisOrderQueue& entry, CBitStream& stream, DWORD dwBaseTime)
{
    entry.m_dwTime = ReadQueueTime(stream, dwBaseTime);
    entry.m_nOrderCount = DecodeValue(stream, bc::T19);
    const int nVolumes = ReadListCount(stream, kMinVolumeBits);
    entry.m_arrVolume.SetSize(nVolumes);
    for (int i = 0; i < nVolumes; ++i)
        entry.m_arrVolume[i] = static_cast<DWORD>(DecodeValue(stream, bc::T21));
    if (QueueBits(stream, 1))
        DecodeQueueDetail(entry, stream);
}

// Returns 0, -3 for a wrong base or a missing body, -5 for a wrong sum, or ErrNoData for any int
// thrown while reading. On each of these failures the matrix is left unchanged.
int DecodeQueueMatrix(CQueueMatrix& matrix, CBitStream& stream)
{
    try
    {
        const DWORD f = QueueBits(stream, 1) ? 10 : 1;
        const BOOL bFlagLimited = static_cast<BOOL>(QueueBits(stream, 1));
        // Only the sides that the update names are copied, decoded and, at the end, taken.
        CQueueMatrix work;
        // Indexed by the side numbers 1 and 2; element 0 is unused.
        bool pbSent[3] = {};
        for (int nSide = kSideBuy; nSide <= kSideSell; ++nSide)
        {
            if (!QueueBits(stream, 1))
                continue;
            pbSent[nSide] = true;
            SideOf(work, nSide) = SideOf(matrix, nSide);
            TimeOf(work, nSide) = TimeOf(matrix, nSide);
            if (const int r = DecodeSide(stream, nSide, f, bFlagLimited, TimeOf(work, nSide),
                                         SideOf(work, nSide)))
                return r;
        }
        // Copied back only once both sides have decoded, so a bad sell side also discards a good
        // buy side.
        for (int nSide = kSideBuy; nSide <= kSideSell; ++nSide)
        {
            if (!pbSent[nSide])
                continue;
            SideOf(matrix, nSide) = SideOf(work, nSide);
            TimeOf(matrix, nSide) = TimeOf(work, nSide);
        }
        ++matrix.m_nUpdateCount;
        return 0;
    }
    catch (int)
    {
        return CBitStream::ErrNoData;
    }
}

// The side and the detail flag are not part of the sum. List sizes are, so a lost zero volume
// still changes it.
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
        // The count is summed as held; the clamp only keeps the loop inside the list.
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

BYTE GetQueueSideCheckSum(const CQueueMatrix& matrix, int nSide, BOOL bFlagLimited)
{
    return GetQueueLevelsCheckSum(TimeOf(matrix, nSide), SideOf(matrix, nSide), bFlagLimited);
}

// Brings the level of dwPrice to index j, where entries before j are already settled. Both the
// held side and the update run in price order, so held levels passed over on the way are gone and
// get removed. With buys 1000, 995, 985 and j = 1, price 985 drops 995 and returns FALSE; price
// 990 drops 995, goes in before 985 and returns TRUE, which tells the caller that a body is
// needed.
BOOL MergeQueueLevel(CSortArray<CHisOrderQueue>& arr, int j, DWORD dwPrice, int nSide)
{
    const int n = static_cast<int>(arr.GetSize());
    int k = j;
    while (k < n && arr[k].m_dwPrice != dwPrice && !After(nSide, arr[k].m_dwPrice, dwPrice))
        ++k;
    const bool bFound = k < n && arr[k].m_dwPrice == dwPrice;
    if (k > j)
        arr.RemoveAt(j, k - j);
    if (bFound)
        return FALSE;
    CHisOrderQueue entry;
    entry.m_cSide = static_cast<BYTE>(nSide);
    entry.m_dwPrice = dwPrice;
    arr.InsertAt(j, entry);
    return TRUE;
}

BYTE GetQueueLevelsCheckSum(DWORD dwTime, const CSortArray<CHisOrderQueue>& arr, BOOL bFlagLimited)
{
    DWORD s = 0;
    Sum32(s, dwTime);
    for (INT_PTR i = 0; i < arr.GetSize(); ++i)
    {
        // A limited sum ends at the first level whose flag is 0; if that is the top level, only
        // the time is summed.
        if (bFlagLimited && arr[i].m_cDetailFlag == 0)
            break;
        s += GetQueueEntryCheckSum(arr[i], i == 0);
    }
    return static_cast<BYTE>(s);
}
