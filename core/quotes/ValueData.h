#pragma once
// CDS_ValueData (21239): the live quote fields of a set of goods. The value-data service
// (ValueDataManager.h) owns the one request of the program, lists the goods of all its
// callbacks in it and sends it again whenever the set changes. The server answers with the
// current fields of each goods and keeps pushing changes; each reply is decoded straight into
// the goods records, and the ids it touched are listed for the owner.
//
// Status after a reply: 2, or 3 when a record does not decode or names a goods that was not
// asked for (the entries before it stay applied).
#include "core/goods/GoodsDynamic.h"
#include "platform/win/base/WinDef.h"
#include "platform/wqc/NetworkData.h"

#include <utility>
#include <vector>

class CGoods;

class CDS_ValueData : public CNetworkData
{
public:
    CDS_ValueData();

    int ReadReply(const BYTE* pHead, CBuffer& buffer) override;
    BOOL WriteRequest(CBuffer& buffer) override;

    // Appends the id unless it is listed.
    void AddGoods(DWORD dwGoodsID);
    void ClearGoods();

    // The ids the last reply decoded, in reply order.
    std::vector<DWORD> m_arrUpdated;
    // The ids to ask for, in the order they were added.
    std::vector<DWORD> m_arrGoodsID;
    // One row per id of the last send, in request order.
    std::vector<CGoodsDynamic> m_arrRows;

protected:
    // One entry of a reply after its goods id: the flags and the parts they announce, read into
    // the goods, whose lock the caller holds. FALSE when a part does not decode or the goods was
    // not asked for (the reply then ends with status 3). bQuoted is set as soon as the slow
    // fields or the dynamic part are applied. A short reply throws the buffer's codes.
    virtual BOOL ReadEntry(CBuffer& buffer, CGoods* pGoods, BOOL& bQuoted);

private:
    // The row of a goods id (the first of the id), or null: the row after the last one found
    // inline, any other through the index.
    inline CGoodsDynamic* FindRow(DWORD dwGoodsID);
    CGoodsDynamic* SearchRow(DWORD dwGoodsID);
    void IndexRows();

    // The rows by goods id, sorted, made with the rows when the request is written and kept
    // across its replies: a push of a whole market finds each row without a walk over all of
    // them, and a push of one goods costs no more than its record.
    std::vector<std::pair<DWORD, size_t>> m_rowIndex;
    // Pushes list the goods in request order: the row after the last one found is tried first.
    size_t m_nNextRow = 0;
    size_t m_nIndexedRows = 0;
    bool m_bDuplicateRows = false;
};
