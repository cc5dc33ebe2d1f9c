#pragma once
// One screening condition and a named set of them, with the selection rules every screening
// view shares: which chosen value replaces which, when a second click takes a value away, and
// how many conditions a set may hold. Texts compare byte for byte (GBK).
#include "platform/win/base/String.h"
#include "platform/win/base/WinDef.h"

#include <vector>

class CXGCondItem
{
public:
    const CString& GetCate() const { return m_strCate; }
    const CString& GetUnit() const { return m_strUnit; }
    const CString& GetValue1() const { return m_strValue1; }
    const CString& GetValue2() const { return m_strValue2; }
    void SetValue1(const CString& str) { m_strValue1 = str; }
    void SetValue2(const CString& str) { m_strValue2 = str; }
    void SetCateUnit(const CString& strCate, const CString& strUnit)
    {
        m_strCate = strCate;
        m_strUnit = strUnit;
    }
    // The fields from SelMode to Oper2, and OperType.
    void SetFields(BYTE cSelMode, const CString& strCate, const CString& strUnit,
                   const CString& strValue1, BYTE cOper1, const CString& strValue2, BYTE cOper2,
                   BYTE cOperType);
    // Every field.
    void SetAll(BYTE cSelMode, BYTE cOperType, const CString& strCate, const CString& strUnit,
                const CString& strValue1, BYTE cOper1, const CString& strValue2, BYTE cOper2,
                BYTE cCondType, int nID);

    bool operator==(const CXGCondItem& other) const = default;

    // 0: one condition of the category at a time; 1: one per unit.
    BYTE m_cSelMode = 0;
    // 1 for a range with two bounds.
    BYTE m_cOperType = 0;
    CString m_strCate;
    CString m_strUnit;
    // Bounds in the category's stored unit (market items: a market mask; blocks: the block id).
    CString m_strValue1;
    BYTE m_cOper1 = 0;
    CString m_strValue2;
    BYTE m_cOper2 = 0;
    // The operator code and the condition id the screening query sends.
    BYTE m_cCondType = 0;
    int m_nID = 0;
};

class CXGCondSet
{
public:
    // 0 a catalogue entry; chosen and saved sets: 1 simple, 2 smart, 3 diagnosis.
    BYTE m_cType = 0;
    BYTE m_cSelMode = 0;
    CString m_strName;
    int m_nID = 0;
    std::vector<CXGCondItem> m_arrItems;

    int GetCount() const { return static_cast<int>(m_arrItems.size()); }

    void AddItem(CXGCondItem item) { m_arrItems.push_back(std::move(item)); }
    bool HasItem(CString strCate, CString strUnit) const;
    // An item of the category holds another unit.
    bool HasOtherUnit(CString strCate, CString strUnit) const;
    // An item's category or unit is the text.
    bool ContainsText(CString strText) const;
    // Copies the first item of that category and unit; false (item untouched) when none.
    bool FindItem(CString strCate, CString strUnit, CXGCondItem& item) const;
    // Removes the first item of the category whose own SelMode is 0 or whose unit matches.
    bool RemoveItem(CString strCate, CString strUnit);
    // Takes away the item the new one replaces (the category's SelMode 0 item, or with SelMode 1
    // the same unit), then appends the new one when the set holds fewer than nLimit items. The
    // removal stays even when the append is refused.
    bool AddItemWithLimit(CXGCondItem item, int nLimit);
};
