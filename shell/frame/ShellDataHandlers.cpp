/*
 * Updates the goods table in bulk, once for a new trading day and once for block membership. Both
 * functions fetch all goods from the shared table and change the objects in place, so callers get
 * no result back. The day change stamps and resets each goods, reporting to an optional progress
 * window. The membership pass first empties the concept counts, then walks the block groups and
 * writes the numbers derived from their ids into the member goods.
 */
#include "shell/frame/ShellDataHandlers.h"

#include "core/base/AppPath.h"
#include "core/base/SystemInfo.h"
#include "core/groups/BlockGroups.h"
#include "core/goods/Goods.h"
#include "core/goods/GoodsTable.h"
#include "core/groups/Group.h"
#include "platform/wqc/Buffer.h"
#include "shell/dialogs/DlgSchedule.h"

namespace
{

constexpr int kMaxConcepts = 16;

// Appends the concept to the goods' list and sets its mask bit. Id 1005 gives concept 5. Once 16
// are stored the count stands still and a further concept replaces the last entry, so the index
// never passes 15.
void AddConcept(CGoods& goods, DWORD dwGroupID)
{
    const short n = static_cast<short>(dwGroupID - 1000);
    if (goods.m_nConceptCount < kMaxConcepts)
        ++goods.m_nConceptCount;
    goods.m_pnConcept[goods.m_nConceptCount - 1] = n;
    // Concept numbers start at 1; the masks have no bit for anything below.
    if (n < 1)
        return;
    // Words 0 to 2 hold concepts 1 to 96, and word 3 takes everything above. Concept 33 is word 1,
    // bit 0; 96 is word 2, bit 31; 97 is word 3, bit 0. The word index can't exceed 3.
    const int nWord = n <= 96 ? (n - 1) / 32 : 3;
    const int nBit = n <= 96 ? (n - 1) % 32 : (n - 97) % 32;
    goods.m_pdwSysBlock[nWord] |= 1u << nBit;
}

} // namespace

void ClearPreviousDayQuotes(CDlgSchedule* pProgress)
{
    CArray<CGoods*, CGoods*> arrGoods;
    GetGoodsTable()->GetAllGoods(arrGoods);
    const INT_PTR nCount = arrGoods.GetSize();
    if (nCount == 0)
        return;
    CSystemInfo& info = CSystemInfo::GetInstance();
    // The range ends at the last index, not the count: five goods give 0 to 4, which the loop's
    // final SetPos reaches exactly.
    if (pProgress)
        pProgress->SetRange(0, static_cast<int>(nCount - 1));
    info.ResetIntradayFiles();
    const DWORD dwTradingDate = static_cast<DWORD>(info.m_nValueDate);
    for (INT_PTR i = 0; i < nCount; ++i)
    {
        CGoods* pGoods = arrGoods[i];
        if (pProgress)
        {
            if (i % 10 == 0)
            {
                CString strText;
                strText.Format("正在处理: %06ld", static_cast<long>(pGoods->m_dwCode));
                pProgress->SetStatusText(strText);
            }
            pProgress->SetPos(static_cast<int>(i));
        }
        pGoods->m_dwDate = dwTradingDate;
        pGoods->m_dwTime = 0;
        pGoods->ResetQuote();
        // Loaded after ResetQuote, so that the reset can't wipe what the load fills in.
        pGoods->LoadJBM();
    }
}

void ApplyBlockMembership()
{
    CGoodsTable* pTable = GetGoodsTable();
    {
        CArray<CGoods*, CGoods*> arrGoods;
        pTable->GetAllGoods(arrGoods);
        // Every count must be zero before the first group is read: a goods can appear in several
        // concept files, and AddConcept builds on the count left by the earlier ones.
        for (INT_PTR i = 0; i < arrGoods.GetSize(); ++i)
            arrGoods[i]->m_nConceptCount = 0;
    }
    CArray<CGroup*, CGroup*>& groups = GetBlockGroups();
    for (INT_PTR g = 0; g < groups.GetSize(); ++g)
    {
        const CGroup* pGroup = groups[g];
        if (pGroup == nullptr || pGroup->m_dwGroupID == 0 || pGroup->m_strName.IsEmpty())
            continue;
        const bool bIndustry = pGroup->m_strCategory == GROUP_CATEGORY_INDUSTRY;
        const bool bRegion = pGroup->m_strCategory == GROUP_CATEGORY_REGION;
        const bool bConcept = pGroup->m_strCategory == GROUP_CATEGORY_CONCEPT;
        if (!bIndustry && !bRegion && !bConcept)
            continue;
        CBuffer file;
        if (!file.FileRead(GetBlockFilePath(pGroup->m_strCategory, pGroup->m_strName)))
            continue;
        const UINT nLength = file.GetBufferLen();
        if (nLength % 4 != 0)
            continue;
        // At most 32767 ids count: the count is the low 16 bits of the length / 4, signed.
        const short nCount = static_cast<short>((nLength / 4) & 0xFFFF);
        const BYTE* pData = file.GetBuffer();
        for (short i = 0; i < nCount; ++i)
        {
            const BYTE* p = pData + 4 * i;
            // Ids are stored low byte first and put together bytewise, independent of alignment:
            // E8 03 00 00 gives 1000.
            const DWORD dwGoodsID =
                p[0] | (DWORD(p[1]) << 8) | (DWORD(p[2]) << 16) | (DWORD(p[3]) << 24);
            CGoods* pGoods = pTable->GetGoods(dwGoodsID, FALSE);
            if (pGoods == nullptr)
                continue;
            // Industry and region hold one number each, so if two files name the same goods, the
            // later group in the list wins. Id 2005 becomes industry 5, id 3005 region 5.
            if (bIndustry)
                pGoods->m_nIndustry = static_cast<short>(pGroup->m_dwGroupID - 2000);
            else if (bRegion)
                pGoods->m_nRegion = static_cast<short>(pGroup->m_dwGroupID - 3000);
            else
                AddConcept(*pGoods, pGroup->m_dwGroupID);
        }
    }
}
