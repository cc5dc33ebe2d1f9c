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
#include "platform/win/WinDef.h"
#include "platform/wqc/NetworkData.h"

#include <vector>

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
};
