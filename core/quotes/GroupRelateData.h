#pragma once
// CDS_GroupRelateData (27305): the blocks (concept, industry and region groups) a goods
// belongs to, with their statistics. The request names the goods and the statistics it wants;
// each reply row is a bit-stream record of one block's values, which go into the process-wide
// block group of that code; the request keeps the groups in the order of its sort field.
// A reply whose sequence number or field count differs from the last send is dropped whole.
#include "core/groups/BlockGroups.h"
#include "core/groups/Group.h"
#include "core/text/SortArray.h"
#include "platform/win/base/Collections.h"
#include "platform/win/base/WinDef.h"
#include "platform/wqc/NetworkData.h"

#include <vector>

// One column of the owner's list: a group statistics index first.
struct CGroupField
{
    short m_nFieldID = 0;
};

class CDS_GroupRelateData : public CNetworkData
{
public:
    CDS_GroupRelateData() = default;

    int ReadReply(const BYTE* pHead, CBuffer& buffer) override;
    // A goods of market 2 (a block) has no related groups: status 5 and nothing is sent.
    BOOL WriteRequest(CBuffer& buffer) override;

    // The statistics indexes asked for: the owner's fields within 0-23 other than those always
    // sent, then 12, 10, 22 and 23.
    std::vector<short> BuildFieldList() const;

    DWORD m_dwGoodsID = 0;
    CArray<CGroupField, const CGroupField&> m_arrField;
    signed char m_cDirection = 0; // 1 ascending, -1 descending, 0 in arrival order
    short m_nSortField = -1;      // statistics index of the order; -1 by name
    short m_nTotal = 0;
    CArray<CGroup*, CGroup*> m_arrResult;
    WORD m_wSequence = 0;
    std::vector<short> m_arrSentField;
    std::vector<short> m_arrSentExtra;
    CSortArray<CGroupValue> m_arrRows;

private:
    void PlaceInResult(CGroup* pGroup);
};
