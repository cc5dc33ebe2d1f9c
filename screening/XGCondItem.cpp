/*
 * Fills single conditions and applies the selection rules of a set by a linear search over its
 * items. The lookups act on the first match, and the mode that decides a removal or replacement is
 * that of the stored item.
 */
#include "screening/XGCondItem.h"

void CXGCondItem::SetFields(BYTE cSelMode, const CString& strCate, const CString& strUnit,
                            const CString& strValue1, BYTE cOper1, const CString& strValue2,
                            BYTE cOper2, BYTE cOperType)
{
    m_cSelMode = cSelMode;
    m_strCate = strCate;
    m_strUnit = strUnit;
    m_strValue1 = strValue1;
    m_cOper1 = cOper1;
    m_strValue2 = strValue2;
    m_cOper2 = cOper2;
    m_cOperType = cOperType;
}

void CXGCondItem::SetAll(BYTE cSelMode, BYTE cOperType, const CString& strCate,
                         const CString& strUnit, const CString& strValue1, BYTE cOper1,
                         const CString& strValue2, BYTE cOper2, BYTE cCondType, int nID)
{
    // SetAll takes cOperType second while SetFields takes it last. Both are full of BYTE
    // parameters, so a mixed-up order would still compile.
    SetFields(cSelMode, strCate, strUnit, strValue1, cOper1, strValue2, cOper2, cOperType);
    m_cCondType = cCondType;
    m_nID = nID;
}

bool CXGCondSet::HasItem(CString strCate, CString strUnit) const
{
    for (const CXGCondItem& item : m_arrItems)
        if (item.m_strCate == strCate && item.m_strUnit == strUnit)
            return true;
    return false;
}

bool CXGCondSet::HasOtherUnit(CString strCate, CString strUnit) const
{
    for (const CXGCondItem& item : m_arrItems)
        if (item.m_strCate == strCate && item.m_strUnit != strUnit)
            return true;
    return false;
}

bool CXGCondSet::ContainsText(CString strText) const
{
    for (const CXGCondItem& item : m_arrItems)
        if (item.m_strCate == strText || item.m_strUnit == strText)
            return true;
    return false;
}

bool CXGCondSet::FindItem(CString strCate, CString strUnit, CXGCondItem& item) const
{
    for (const CXGCondItem& stored : m_arrItems)
        if (stored.m_strCate == strCate && stored.m_strUnit == strUnit)
        {
            item = stored;
            return true;
        }
    return false;
}

bool CXGCondSet::RemoveItem(CString strCate, CString strUnit)
{
    // For a stored item of mode 0 the unit is ignored, so any unit of its category removes it.
    for (auto it = m_arrItems.begin(); it != m_arrItems.end(); ++it)
        if (it->m_strCate == strCate && (it->m_cSelMode == 0 || it->m_strUnit == strUnit))
        {
            m_arrItems.erase(it);
            return true;
        }
    return false;
}

bool CXGCondSet::AddItemWithLimit(CXGCondItem item, int nLimit)
{
    for (auto it = m_arrItems.begin(); it != m_arrItems.end(); ++it)
    {
        if (it->m_strCate != item.m_strCate)
            continue;
        // The old item goes before the count is checked, so a full set can still swap a value:
        // with a limit of 5 and 5 items, the erase leaves 4 and the new item fits. A refusal after
        // a removal needs a set that was already over the limit. The break is required, as erase
        // invalidates the iterator.
        if (it->m_cSelMode == 0 || (it->m_cSelMode == 1 && it->m_strUnit == item.m_strUnit))
        {
            m_arrItems.erase(it);
            break;
        }
    }
    if (GetCount() >= nLimit)
        return false;
    m_arrItems.push_back(std::move(item));
    return true;
}
