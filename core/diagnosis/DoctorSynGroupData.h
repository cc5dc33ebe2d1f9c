#pragma once
// CDS_DoctorSynGroupData (23239): the quote list of the diagnosis home page. It asks for the
// first 100 rows of its group (by id, or the group's goods as an id list of at most 3000) and
// then decodes the pushed row updates; the sorted page is read but not kept. Unlike the grid,
// row updates create missing goods and decode each goods under its lock; re-sorting uses the
// second group.
#include "core/goods/GoodsDynamic.h"
#include "core/groups/Group.h"
#include "core/text/SortArray.h"
#include "platform/wqc/NetworkData.h"

class CDS_DoctorSynGroupData : public CNetworkData
{
public:
    CDS_DoctorSynGroupData() = default;

    int ReadReply(const BYTE* pHead, CBuffer& buffer) override;
    BOOL WriteRequest(CBuffer& buffer) override;

    CGroup m_group;
    CGroup m_sortGroup;
    CSortArray<CGoodsDynamic> m_arrRows;
    // Incremented before each send and sent as the leading field; replies are not checked
    // against it, as the page is not kept.
    WORD m_wSequence = 0;
};
