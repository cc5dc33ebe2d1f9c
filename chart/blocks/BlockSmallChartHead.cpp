/*
 * Shows a goods' name, code and last price beside two push buttons that choose chart variant 1 or
 * 2. A click resets the other button and posts the choice to the page, while the same message
 * arriving in DoMessage only marks the buttons and posts nothing, so the two directions can't feed
 * each other. Painting and mouse events reach the buttons only because the block hands them on.
 * Button sizes come from the skin, so LoadButtonImages has to run before Layout.
 */
#include "chart/blocks/BlockSmallChartHead.h"

#include "core/base/DrawRoutines.h"
#include "core/goods/Goods.h"
#include "core/goods/GoodsID.h"
#include "core/goods/GoodsTable.h"
#include "core/diagnosis/TingPaiManager.h"
#include "core/quotes/FieldText.h"
#include "platform/wqframe/ResourceManager.h"
#include "ui/xml/ButtonUI.h"

#include <new>

IMPLEMENT_DYNAMIC(CBlockSmallChartHead, CValueDataBlock)

namespace smallcharthead
{

// Sets attributes only; the pictures are fetched and the size is taken later, in LoadButtonImages.
void SetUpButton(CPushButtonUI& button, const char* pszText, const char* pszImage)
{
    button.SetAttribute("text", pszText);
    button.SetAttribute("background_image", pszImage);
    button.SetAttribute("sizetocontent", "true");
    button.SetAttribute("text_mode", "center");
    // The skins' light text is for the selected tab's dark face; the other tab's face is light
    // in the white template, so it takes the button text colour.
    button.SetAttribute("text_color", "btn_ex_text");
    button.SetAttribute("text_color_selected", "high_sel_text_ex");
}

} // namespace smallcharthead

CBlockSmallChartHead::CBlockSmallChartHead(CPage* pPage, CPageItem* pItem)
    : CValueDataBlock(pPage, pItem), m_pMinute(std::make_unique<CPushButtonUI>(this)),
      m_pDay(std::make_unique<CPushButtonUI>(this))
{
    m_strColorKey = "chart_head_background";
    smallcharthead::SetUpButton(*m_pMinute, "分时", "chart_head_tableft");
    smallcharthead::SetUpButton(*m_pDay, "日K", "chart_head_tabright_nomenu");
    // Marks the starting state without posting anything; a 1054 with 2 moves the mark to the other
    // button.
    m_pMinute->SetSelected(true);
    m_pMinute->SetClickHandler(this, &CBlockSmallChartHead::OnMinuteClick);
    m_pDay->SetClickHandler(this, &CBlockSmallChartHead::OnDayClick);
    // The page lays a block out before any skin change reaches it: the buttons take their
    // pictures' size now.
    LoadButtonImages();
}

// Defaulted here because the header only forward-declares CPushButtonUI, and unique_ptr needs the
// complete type to delete it.
CBlockSmallChartHead::~CBlockSmallChartHead() = default;

int CBlockSmallChartHead::SetGoods(DWORD dwGoodsID)
{
    // The same goods again keeps the running request and skips the repaint.
    if (dwGoodsID == m_dwGoodsID)
        return 1;
    // The old goods' data goes before the base class takes the new id, and a new request follows
    // only for a visible block with a context.
    _DeleteSocketData();
    CBlockWnd::SetGoods(dwGoodsID);
    if (m_bVisible && m_pContext)
        _RequestData();
    UpdateWindow();
    return 1;
}

void CBlockSmallChartHead::OnSkinChanged()
{
    CBlockWnd::OnSkinChanged();
    LoadButtonImages();
    Layout();
}

void CBlockSmallChartHead::LoadButtonImages()
{
    // Sizes change here but positions don't, so a caller whose block is already placed follows
    // with Layout, as OnSkinChanged does.
    for (CPushButtonUI* pButton : {m_pMinute.get(), m_pDay.get()})
    {
        pButton->OnSkinChanged();
        pButton->SizeToContent();
    }
}

LRESULT CBlockSmallChartHead::DoMessage(UINT nMsg, WPARAM wParam, LPARAM lParam)
{
    // Other values leave the buttons as they are; in every case the message still goes on to the
    // base class.
    if (nMsg == WM_SMALLCHART_VARIANT && (wParam == 1 || wParam == 2))
    {
        CPushButtonUI* pOn = wParam == 1 ? m_pMinute.get() : m_pDay.get();
        CPushButtonUI* pOff = wParam == 1 ? m_pDay.get() : m_pMinute.get();
        pOff->SetNormal();
        pOn->SetSelected(true);
        pOn->Invalidate();
    }
    return CBlockWnd::DoMessage(nMsg, wParam, lParam);
}

void CBlockSmallChartHead::SetRect(const CRect& rc)
{
    CBlockWnd::SetRect(rc);
    Layout();
}

void CBlockSmallChartHead::Layout()
{
    // Without a window the block's own size stands in for the client area, with the origin at
    // zero.
    CRect rc(0, 0, m_rect.Width(), m_rect.Height());
    if (::IsWindow(m_hWnd))
        GetClientRect(&rc);
    const CRect rcMinute(m_pMinute->GetRect());
    const CRect rcDay(m_pDay->GetRect());
    // Width and height are kept from SizeToContent and only the corner is computed. In a 300 by 60
    // client area the first button starts at (215, 33); if it is 40 wide, the second starts at
    // 255.
    const CRect rcMinuteNew(rc.right - 85, rc.bottom - 27, rc.right - 85 + rcMinute.Width(),
                            rc.bottom - 27 + rcMinute.Height());
    m_pMinute->SetPos(rcMinuteNew);
    m_pDay->SetPos(CRect(rcMinuteNew.right, rcMinuteNew.top, rcMinuteNew.right + rcDay.Width(),
                         rcMinuteNew.top + rcDay.Height()));
}

void CBlockSmallChartHead::Draw(CDC* pDC)
{
    if (!pDC)
        return;
    CBlockWnd::Draw(pDC);
    CRect rc;
    if (::IsWindow(m_hWnd))
        GetClientRect(&rc);
    else
        rc = CRect(0, 0, m_rect.Width(), m_rect.Height());
    rc.left += 10;
    rc.top += 10;
    CResourceManager* pSkin = CResourceManager::getInstance();
    CGoodsTable* pTable = GetGoodsTable();
    // With no goods set, no table or no entry found this is null: name and code become
    // placeholders and the price stays blank.
    const CGoods* pGoods =
        m_dwGoodsID != 0 && pTable ? pTable->GetGoods(m_dwGoodsID, FALSE) : nullptr;
    const int nOldMode = pDC->SetBkMode(TRANSPARENT);
    const COLORREF clrOld = pDC->GetTextColor();
    CFont* pOldFont = pDC->SelectObject(pSkin->GetAppFont("normaltextb"));
    pDC->SetTextColor(pSkin->GetAppColor("stockname"));
    pDC->TextOut(rc.left, rc.top, pGoods ? pGoods->GetName() : CString(g_szPlaceholder));
    pDC->SelectObject(pSkin->GetAppFont("normalint"));
    pDC->SetTextColor(pSkin->GetAppColor("stockcode"));
    pDC->TextOut(rc.left + 70, rc.top - 2, pGoods ? pGoods->GetCode() : CString(g_szPlaceholder));

    const bool bIndex = CGoods::IsIndex(m_dwGoodsID) || IsBlockIndexCode(m_dwGoodsID);
    // Measured before the right margin is taken off. At a width of 300 the label starts at 205, or
    // at 180 for an index, and the value ends at 290, so an index gets 25 more pixels.
    const int xLabel = rc.right - (bIndex ? 120 : 95);
    pDC->SelectObject(pSkin->GetAppFont("normaltext"));
    pDC->SetTextColor(pSkin->GetAppColor("x_title"));
    pDC->TextOut(xLabel, rc.top, "最新价");
    const int nLineHeight = pDC->GetTextExtent("最新价").cy;

    rc.right -= 10;
    CRect rcValue(xLabel, rc.top, rc.right, rc.top + nLineHeight);
    // A suspended goods shows the mark in place of its price, in the same rectangle.
    if (pGoods && CTingPaiManager::GetInstance().IsSuspended(static_cast<int>(m_dwGoodsID)))
        DrawSuspendedMark(pDC, rcValue, DT_RIGHT | DT_VCENTER | DT_SINGLELINE, FALSE);
    else if (pGoods)
    {
        CString strText, strUnit;
        COLORREF clr = 0;
        GetFieldText(pGoods, 4, strText, strUnit, clr);
        pDC->SelectObject(pSkin->GetAppFont("smallintb"));
        pDC->SetTextColor(clr);
        pDC->DrawText(strText, &rcValue, DT_RIGHT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
    // The font and text colour are put back before the buttons paint, but the transparent
    // background mode stays on until they are done.
    if (pOldFont)
        pDC->SelectObject(pOldFont);
    pDC->SetTextColor(clrOld);
    m_pMinute->Paint(pDC);
    m_pDay->Paint(pDC);
    pDC->SetBkMode(nOldMode);
}

void CBlockSmallChartHead::MouseMove(UINT nFlags, CPoint pt)
{
    // Both buttons get each mouse event, hit or not; no hit test is made here, and the same holds
    // for the handlers below.
    m_pMinute->OnMouseMove(nFlags, pt);
    m_pDay->OnMouseMove(nFlags, pt);
}

void CBlockSmallChartHead::MouseLeave()
{
    m_pMinute->OnMouseLeave();
    m_pDay->OnMouseLeave();
}

void CBlockSmallChartHead::MouseHover(UINT nFlags, CPoint pt)
{
    m_pMinute->OnMouseHover(nFlags, pt);
    m_pDay->OnMouseHover(nFlags, pt);
}

void CBlockSmallChartHead::LButtonDown(UINT nFlags, CPoint pt)
{
    m_pMinute->OnLButtonDown(nFlags, pt);
    m_pDay->OnLButtonDown(nFlags, pt);
}

void CBlockSmallChartHead::LButtonUp(UINT nFlags, CPoint pt)
{
    m_pMinute->OnLButtonUp(nFlags, pt);
    m_pDay->OnLButtonUp(nFlags, pt);
}

void CBlockSmallChartHead::OnMinuteClick(CButtonUI*)
{
    // Each click handler passes the button to reset, which is the one not clicked, together with
    // its own variant number.
    Choose(m_pDay.get(), 1);
}

void CBlockSmallChartHead::OnDayClick(CButtonUI*)
{
    Choose(m_pMinute.get(), 2);
}

void CBlockSmallChartHead::Choose(CButtonUI* pOther, int nVariant)
{
    pOther->SetNormal();
    pOther->Invalidate();
    // Posted rather than sent, so the page switches charts after this click handler has returned.
    // Without a page window only the button's look changes.
    if (m_pPage && ::IsWindow(m_pPage->GetSafeHwnd()))
        m_pPage->PostMessage(WM_SMALLCHART_VARIANT, static_cast<WPARAM>(nVariant), 0);
}

CBlockWnd* NewBlockSmallChartHead(CPage* pPage, CPageItem* pItem)
{
    return new (std::nothrow) CBlockSmallChartHead(pPage, pItem);
}
