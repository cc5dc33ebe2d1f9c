/*
 * Fills the title's labels with a goods' current figures and counts clicks on its left part.
 * SetGoods and _RequestData register the block with CValueDataManager, which reports changes
 * through OnValueDataChanged; that method reads the goods table afresh and writes the labels.
 */
#include "quotes/overview/BlockDashiTitle.h"

#include "core/goods/Goods.h"
#include "core/goods/GoodsTable.h"
#include "core/goods/Fields.h"
#include "core/quotes/FieldText.h"
#include "shell/app/UAClient.h"
#include "shell/frame/ViewStatus.h"

#include <new>

IMPLEMENT_DYNAMIC(CBlockDashiTitle, CBlockWidgets)

CBlockDashiTitle::CBlockDashiTitle(CPage* pPage, CPageItem* pItem) : CBlockWidgets(pPage, pItem) {}

CBlockDashiTitle::~CBlockDashiTitle()
{
    _DeleteSocketData();
}

// The base runs first so that the registration uses the new ID. Removal names no goods, so it must
// come before the request, or it would take away the new registration too.
int CBlockDashiTitle::SetGoods(DWORD dwGoodsID)
{
    const int nResult = CBlockWnd::SetGoods(dwGoodsID);
    _DeleteSocketData();
    _RequestData();
    return nResult;
}

void CBlockDashiTitle::_RequestData()
{
    if (m_dwGoodsID != 0)
        CValueDataManager::GetInstance().AddCallback(m_dwGoodsID, this);
}

void CBlockDashiTitle::_DeleteSocketData()
{
    // Asks for an existing manager, since creating one just to unregister, perhaps during
    // shutdown, would be pointless.
    if (CValueDataManager* pManager = CValueDataManager::GetExisting())
        pManager->RemoveCallback(this);
}

void CBlockDashiTitle::OnSkinChanged()
{
    if (!::IsWindow(m_hWnd))
        return;
    CBlockWidgets::OnSkinChanged();
    OnValueDataChanged(m_dwGoodsID);
}

void CBlockDashiTitle::LButtonUp(UINT, CPoint pt)
{
    CRect rc;
    GetClientRect(&rc);
    if (pt.x >= rc.left && pt.x < rc.left + DASHITITLE_CLICK_WIDTH)
        CountUserAction(DASHITITLE_USAGE_CLICK, 0);
}

void CBlockDashiTitle::OnValueDataChanged(DWORD dwGoodsID)
{
    if (dwGoodsID != m_dwGoodsID || dwGoodsID == 0)
        return;
    CGoodsTable* pTable = GetGoodsTable();
    const CGoods* pGoods = pTable ? pTable->GetGoods(dwGoodsID, FALSE) : nullptr;
    if (pGoods == nullptr)
        return;
    struct Field
    {
        int nField;
        const char* pszControl;
        bool bArrow;
        bool bColor;
    } const fields[] = {
        {FIELD_LAST, "dashi_tipprice", false, false},
        {FIELD_CHANGE, "dashi_tipzd", true, true},
        {FIELD_CHANGEPCT, "dashi_tipzdf", false, true},
    };
    for (const Field& f : fields)
    {
        CString strText, strUnit;
        COLORREF clr = 0;
        GetFieldText(pGoods, f.nField, strText, strUnit, clr, FIELD_MODE_UNITS);
        // The arrow is worked into the bare number, before the unit is appended.
        if (f.bArrow)
            strText = CBlockIndex::ArrowChangeText(strText);
        CControlUI* pControl = m_window.FindControl(f.pszControl);
        if (pControl == nullptr)
            continue;
        pControl->SetText(strText + strUnit);
        // The last price keeps the label's own colour; the change and its percentage take the
        // field's.
        if (f.bColor)
            pControl->SetTextColor(clr);
        pControl->Invalidate();
    }
}

CBlockWnd* NewBlockDashiTitle(CPage* pPage, CPageItem* pItem)
{
    return new (std::nothrow) CBlockDashiTitle(pPage, pItem);
}
