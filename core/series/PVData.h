#pragma once
// CPVData (type 21, packet 22329): today's price-volume table of a goods, one row per traded
// price, highest price first. The server answers with the whole table and pushes the rows
// that change; a row of a held price replaces it.
#include "core/goods/Data.h"
#include "core/series/Level2Record.h"
#include "core/text/SortArray.h"

class CPVData : public CData
{
public:
    CPVData();
    ~CPVData() override;

    // Goods id (u32).
    BOOL WriteRequest(BYTE* pHead, CBuffer& buffer) override;
    // Goods id (u32), the row count and the rows; a reply that does not decode whole changes
    // nothing and is not reported.
    int ReadReply(const BYTE* pHead, CBuffer& buffer) override;
    void Load() override { Clear(); }
    int GetReadyCount() override { return static_cast<int>(m_arrPV.GetSize()); }
    virtual void Clear() { m_arrPV.RemoveAll(); }

    CSortArray<CTradePV> m_arrPV{0}; // descending price
};
