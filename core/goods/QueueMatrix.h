#pragma once
// The level-2 order-queue matrix: for each side of the book a price-sorted list of levels with
// the volumes of their waiting orders. One sits in every goods record (which keeps its
// order-flow statistics here too) and the order-queue series keeps one of its own.
#include "core/goods/DynamicQuote.h"
#include "core/text/SortArray.h"
#include "platform/win/base/WinDef.h"
#include "platform/wqc/Buffer.h"
#include "platform/wqc/XInt32.h"

class CBitStream;

// One listed order of the best level's detail.
struct COrderStatus
{
    DWORD m_dwVolume = 0;
    int m_nStatus = 0; // 0-7 as sent; only the low byte is stored
};

// Room of the detail list; a sent or stored count may say up to 15.
#define QUEUE_DETAIL_LIST_SIZE 10

// One price level of one side.
class CHisOrderQueue
{
public:
    // Buy levels (direction 1) descend, sell levels (direction 0) ascend.
    static constexpr bool kSortReversed = true;
    DWORD GetSortKey() const { return m_dwPrice; }

    CHisOrderQueue() = default;
    CHisOrderQueue(const CHisOrderQueue& other) { *this = other; }
    CHisOrderQueue& operator=(const CHisOrderQueue& other);

    // Clears the best level's detail: values, list count and order statuses.
    void ClearDetail();

    // Stored form (little-endian): flag, time, price, side, order count, i16 n and n volumes,
    // then with flag 1 the detail. Throws the CBuffer error codes on short or damaged input.
    void Read(CBuffer& buf);
    void Write(CBuffer& buf) const;

    DWORD m_dwTime = 0; // queue time hhmmss * 100 + hundredths
    DWORD m_dwPrice = 0;
    BYTE m_cSide = 0; // 1 buy, 2 sell
    int m_nOrderCount = 0;
    CArray<DWORD, DWORD> m_arrVolume;
    BYTE m_cDetailFlag = 0;
    int m_pnDetail[3] = {};
    int m_nDetailCount = 0; // never above QUEUE_DETAIL_LIST_SIZE
    int m_pnDetailList[QUEUE_DETAIL_LIST_SIZE] = {};
    CArray<COrderStatus, const COrderStatus&> m_arrStatus;
};

// A summary table kept with the matrix (412 bytes stored).
struct CQueueSummary
{
    int m_nHead;
    int m_pnA[25];
    XInt32 m_pxB[25];
    int m_pnC[25];
    XInt32 m_pxD[25];
    int m_pnTail[2];

    void Clear() { *this = CQueueSummary{}; }
};

class CQueueMatrix
{
public:
    CQueueMatrix();
    virtual ~CQueueMatrix();
    CQueueMatrix(const CQueueMatrix&) = delete;
    CQueueMatrix& operator=(const CQueueMatrix&) = delete;

    // Both times and the counter 0, both lists empty, order flow and summaries zeroed.
    void Clear();
    static void Copy(const CQueueMatrix& src, CQueueMatrix& dst);

    // The stored form of the goods file. Reading empties both lists and inserts each level in
    // order, dropping a repeated price. Throws the CBuffer error codes; what was read stays.
    void Read(CBuffer& buf);
    void Write(CBuffer& buf) const;

    // First: a quote push writes the order flow, next to the goods' own quote fields.
    COrderFlowBlock m_pFlow[2] = {};
    int m_nUpdateCount = 0;
    CSortArray<CHisOrderQueue> m_arrBuy; // best (highest) bid first
    DWORD m_dwBuyTime = 0;
    CSortArray<CHisOrderQueue> m_arrSell; // best (lowest) ask first
    DWORD m_dwSellTime = 0;
    CQueueSummary m_pSummary[2] = {};
};

// Stored forms shared by the goods file's records.
void WriteOrderFlowBlock(CBuffer& buf, const COrderFlowBlock& block);
void ReadOrderFlowBlock(CBuffer& buf, COrderFlowBlock& block);

// ---- The update a server sends: a difference from the state the client holds ----------------
//
// Times are queue times (hhmmss * 100 + hundredths). An update names, for each side that
// changed, the base time it was made against (0 fits any state), the side's new time and its
// levels best first; each level is matched by price with what is held, and levels that are not
// named any more go. Each side ends with an 8-bit sum over what the side holds afterwards.

// A queue time coded after a base time: seconds after the base second, or a whole hhmmss.
DWORD ReadQueueTime(CBitStream& stream, DWORD dwBaseTime);
// The body of a level: time, order count, volumes and, after a bit, the detail.
void DecodeQueueEntry(CHisOrderQueue& entry, CBitStream& stream, DWORD dwBaseTime);
// The best level's detail: three values, the detail list, the listed orders' statuses.
void DecodeQueueDetail(CHisOrderQueue& entry, CBitStream& stream);

// Applies one update. 0 success (the update counter is raised); -2 the stream ran out, held no
// matching code or names more than it can hold (a count beyond its bits, a detail list beyond
// its room); -3 the update is a difference from a state that is not held; -5 a side's sum did
// not match. A failed update changes nothing: the sides are decoded into a copy that is taken
// only when the whole update is sound, so the caller can ask for the whole state again.
int DecodeQueueMatrix(CQueueMatrix& matrix, CBitStream& stream);

// 8-bit byte sums (carries dropped): a level's price, time, order count, number of volumes and
// volumes, with bDetail its detail too; a side's time and its levels, the detail of the first
// only. With bFlagLimited the side's sum stops before the first level whose flag is 0.
BYTE GetQueueEntryCheckSum(const CHisOrderQueue& entry, BOOL bDetail);
BYTE GetQueueSideCheckSum(const CQueueMatrix& matrix, int nSide, BOOL bFlagLimited);

// The merge and the sum a decoder and an encoder of updates must run alike. MergeQueueLevel
// puts the level of the price at index j of a side: the held entries from j up to the price
// (or up to the first one beyond it) are levels that have gone, a price not held gets a new
// entry of that side (1 buy, 2 sell); TRUE when the entry is new. GetQueueLevelsCheckSum is the
// sum of a side's time and levels as GetQueueSideCheckSum counts it.
BOOL MergeQueueLevel(CSortArray<CHisOrderQueue>& arr, int j, DWORD dwPrice, int nSide);
BYTE GetQueueLevelsCheckSum(DWORD dwTime, const CSortArray<CHisOrderQueue>& arr, BOOL bFlagLimited);
