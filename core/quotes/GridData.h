#pragma once
// Quote-list requests of packet 23239. The server sorts and pages a goods set (a group by id,
// a group by category and name, or an explicit list of goods): it answers a send with the
// goods ids of the requested page (a sorted page) and then keeps pushing the quote fields of
// the goods on that page (row updates) while the request stays registered.
//
//   CDS_GridData    the quote lists of the grid blocks, the watchlist and the multi-chart view
//   CDS_XGGridData  the screening result grid: the same packet with a condition block
//
// Every send increments the request's sequence number, which the server echoes; a sorted page
// that echoes another number answers an earlier send and is dropped. Body layouts are in
// docs/protocol.md.
#include "core/goods/GoodsDynamic.h"
#include "core/groups/Group.h"
#include "core/text/SortArray.h"
#include "platform/win/base/WinDef.h"
#include "platform/wqc/NetworkData.h"

#include <vector>

class CBuffer;
class CGoods;

// Rows asked for at most; rows taken from one sorted page unless the request asked for more.
#define GRID_MAX_ROWS 200
#define GRID_MAX_PAGE_ROWS 100
// Goods ids sent for the goods list of a group at most.
#define GRID_MAX_GROUP_IDS 3000

// Kinds of a grid reply.
#define GRID_REPLY_PAGE 1

class CDS_GridData : public CNetworkData
{
public:
    CDS_GridData() = default;

    int ReadReply(const BYTE* pHead, CBuffer& buffer) override;
    BOOL WriteRequest(CBuffer& buffer) override;

    // The rows field as sent: 30 for 0, doubled on request, at most 200.
    int GetRowsToAsk() const;
    // The row of a goods, or null.
    const CGoodsDynamic* FindRow(DWORD dwGoodsID) const;

    // The goods of the last sorted page, in server order.
    std::vector<CGoods*> m_arrResult;
    // One row per goods that ever had a row update, by goods id; with the total of the sorted
    // set and the index of the page's first goods from the last sorted page.
    CSortArray<CGoodsDynamic> m_arrRows;
    short m_nTotal = 0;
    short m_nFirst = 0;
    // The owner's group: id, category, name, sort field and direction, goods list.
    CGroup m_group;
    BYTE m_cExplicitList = 0;
    short m_nStart = 0;
    BYTE m_cSendGoodsSet = 0;
    short m_nSortField = -1;
    BYTE m_cDirection = 0;
    short m_nRows = 30;
    BYTE m_cExtraColumns = 0;
    BYTE m_cByGroupID = 0;
    BYTE m_cDoubleRows = 0;
    std::vector<CGoods*> m_arrGoods; // the explicit list
    BYTE m_cNotPage = 0;             // the last reply was not a sorted page
    WORD m_wPages = 0;               // sorted pages taken (the total is known after the first)
    BYTE m_cOneShot = 0;             // cancelled (status 4) after its first sorted page
    WORD m_wSequence = 0;            // of the last send

protected:
    // The fields after the goods set: sort field, direction, rows, start, extra columns.
    void WritePageFields(CBuffer& buffer) const;
};

// Conditions of the screening grid's condition block (mode 2).
class CXGZNCond
{
public:
    struct CRange
    {
        short m_nCondID = 0;
        BYTE m_cOperator = 0;
        int m_nValue1 = 0;
        int m_nValue2 = 0;
    };

    virtual ~CXGZNCond() = default;
    void Clear();

    int m_nMarketMask = 0;
    std::vector<WORD> m_arrIndustry;
    std::vector<WORD> m_arrRegion;
    std::vector<WORD> m_arrConcept;
    std::vector<CRange> m_arrRange;
};

// The market mask of a screening without a market condition.
#define XG_DEFAULT_MARKET_MASK 0x12002002

// Screening modes and the tags of their condition blocks.
#define XG_MODE_CONDITION_IDS 1
#define XG_MODE_CONDITION_BLOCK 2
#define XG_MODE_RESULT_LIST 3
#define XG_TAG_CONDITION_IDS 31000
#define XG_TAG_CONDITION_BLOCK 30000

class CDS_XGGridData : public CDS_GridData
{
public:
    BOOL WriteRequest(CBuffer& buffer) override;

    int m_nMode = 0;
    std::vector<int> m_arrCondID;
    CXGZNCond m_cond;
};

// How the grid and diagnosis home-list readers treat row updates.
struct CGridRowOptions
{
    BOOL bCreateGoods = FALSE; // a goods missing from the table is created, else the reply stops
    BOOL bLockGoods = FALSE;   // each goods' record is decoded under its lock
    CGroup* pResort = nullptr; // a group whose order follows the new values (direction not 0)
};

// Reads the row updates of a grid-style reply after its kind and sequence: i16 count, then per
// row the goods id and its record. A record cut short keeps what was decoded and ends the
// reply; so does a record that does not decode (the stream position is lost).
void ReadGridRowUpdates(CBuffer& buffer, CSortArray<CGoodsDynamic>& arrRows,
                        const CGridRowOptions& options);

// Reads a sorted page after the reply's kind and sequence: the goods of at most nMaxRows rows
// (created when missing) into arrResult, the total and the first index; further rows are left
// unread.
void ReadGridPage(CBuffer& buffer, std::vector<CGoods*>& arrResult, short& nTotal, short& nFirst,
                  int nMaxRows = GRID_MAX_PAGE_ROWS);

// The goods set of a grid-style request as an id list: u16 count (capped at nMax, and at
// 65535 in any case, with a log line) and the ids. Returns the count written.
int WriteGoodsIdList(CBuffer& buffer, const std::vector<DWORD>& ids, int nMax, LPCSTR lpszWho);
