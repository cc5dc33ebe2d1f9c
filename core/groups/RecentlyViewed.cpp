/*
 * Keeps a short most-recent-first list of goods ids in memory and mirrors it to a user's group
 * file. The first use loads it; AddGoods moves or inserts an id at the front, cuts the tail and
 * saves at once if anything changed. Loading and adding apply the same filter.
 */
#include "core/groups/RecentlyViewed.h"

#include "core/goods/GoodsID.h"
#include "core/groups/Group.h"
#include "core/groups/GroupFile.h"

CRecentlyViewed& CRecentlyViewed::GetInstance()
{
    static CRecentlyViewed s_instance;
    return s_instance;
}

BOOL CRecentlyViewed::IsAccepted(DWORD dwGoodsID)
{
    if (dwGoodsID == 0 || !IsAShareCode(dwGoodsID))
        return FALSE;
    const DWORD dwThousands = dwGoodsID / 1000;
    // The division by 10000 covers ids 1390000 to 1399999; a thousands value of 0 covers ids below
    // 1000.
    if (dwThousands == 0 || dwGoodsID / 10000 == 139) // Shanghai and Shenzhen indexes
        return FALSE;
    if (dwThousands >= 2001 && dwThousands <= 2003) // block indexes
        return FALSE;
    return dwThousands != 5500; // Hong Kong indexes
}

void CRecentlyViewed::LoadOnce()
{
    if (m_bLoaded)
        return;
    CArray<DWORD, DWORD> arrStored;
    GetGroupGoodsIds(GROUP_CATEGORY_USER, GROUP_NAME_RECENT, arrStored);
    m_arrIDs.RemoveAll();
    for (INT_PTR i = 0; i < arrStored.GetSize(); i++)
    {
        // Refused ids vanish from the file at the next save.
        if (IsAccepted(arrStored[i]))
            m_arrIDs.Add(arrStored[i]);
    }
    m_bLoaded = TRUE;
}

const CArray<DWORD, DWORD>& CRecentlyViewed::GetGoodsIDs()
{
    LoadOnce();
    return m_arrIDs;
}

void CRecentlyViewed::Unload()
{
    m_arrIDs.RemoveAll();
    m_bLoaded = FALSE;
}

BOOL CRecentlyViewed::AddGoods(DWORD dwGoodsID)
{
    if (!IsAccepted(dwGoodsID))
        return FALSE;
    LoadOnce();

    BOOL bChanged = FALSE;
    INT_PTR nAt = -1;
    for (INT_PTR i = 0; i < m_arrIDs.GetSize(); i++)
    {
        if (m_arrIDs[i] == dwGoodsID)
        {
            nAt = i;
            break;
        }
    }
    // Position 0 means already in front, so viewing the same goods again writes nothing.
    if (nAt != 0)
    {
        if (nAt > 0)
            m_arrIDs.RemoveAt(nAt);
        m_arrIDs.InsertAt(0, dwGoodsID);
        bChanged = TRUE;
    }
    // A longer stored list is cut here even when the goods was already in front.
    if (m_arrIDs.GetSize() > RECENTLY_VIEWED_MAX)
    {
        m_arrIDs.RemoveAt(RECENTLY_VIEWED_MAX, m_arrIDs.GetSize() - RECENTLY_VIEWED_MAX);
        bChanged = TRUE;
    }
    if (bChanged && m_arrIDs.GetSize() > 0)
        SaveGroupIds(GROUP_CATEGORY_USER, GROUP_NAME_RECENT, m_arrIDs);
    return bChanged;
}
