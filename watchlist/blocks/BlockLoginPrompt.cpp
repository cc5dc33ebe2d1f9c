/*
 * Paints a line of text about syncing, with one button in the middle that asks the page to open
 * its add-stocks dialog. The button has no window of its own: the block passes it the mouse
 * events, places it in SetRect and paints it last in Draw. OnAfterLogin picks which of the two
 * texts is drawn.
 */
#include "watchlist/blocks/BlockLoginPrompt.h"

#include "core/base/User.h"
#include "platform/win/gdi/Image.h"
#include "platform/wqframe/ResourceManager.h"
#include "core/base/TrackMouse.h"
#include "watchlist/pages/PageZXG.h"

#include <new>

CBlockLoginPrompt::CBlockLoginPrompt(CPage* pPage, CPageItem* pItem)
    : CBlockWnd(pPage, pItem), m_button(this)
{
    // The click comes back through this handler once the button has been given the mouse messages
    // below.
    m_button.SetClickHandler(this, &CBlockLoginPrompt::OnAddClicked);
    m_button.SetText("+ 自选股");
    m_button.SetAttribute("text_mode", "center");
    for (const char* pszAttribute :
         {"text_font", "text_font_hover", "text_font_selected", "text_font_disable"})
        m_button.SetAttribute(pszAttribute, "smalltext");
    m_button.SetAttribute("text_color", "viewcaption_text");
    m_button.SetAttribute("text_color_hover", "viewcaption_text_hover");
    m_button.SetAttribute("background_image", "zxg_addzxg");
    m_button.OnSkinChanged();
}

CBlockLoginPrompt::~CBlockLoginPrompt()
{
    // Destroyed here, while the button and this class's overrides still exist for messages sent
    // during the destruction.
    if (::IsWindow(m_hWnd))
        DestroyWindow();
}

const char* CBlockLoginPrompt::PromptText(BOOL bSynced)
{
    // The trailing spaces hold the words off the right edge, to which Draw aligns them.
    return bSynced ? "已与Orvanta网自选股同步  " : "Vexo账号登录可与Orvanta网自选股同步  ";
}

void CBlockLoginPrompt::OnAfterLogin(int nFlag)
{
    // With a flag of 0 the earlier state and text stay.
    if (!nFlag)
        return;
    // Guests are named "X_...": their watchlist stays on this computer.
    m_bSynced = CUser::GetInstance().GetUserName().Find("X_") < 0 ? 1 : 0;
    if (::IsWindow(m_hWnd))
    {
        Invalidate(FALSE);
        UpdateWindow();
    }
}

void CBlockLoginPrompt::OnSkinChanged()
{
    // The picture is set anew before the button's own refresh, so that it comes from the new skin.
    m_button.SetAttribute("background_image", "zxg_addzxg");
    m_button.OnSkinChanged();
    CBlockWnd::OnSkinChanged();
}

void CBlockLoginPrompt::SetRect(const CRect& rc)
{
    CBlockWnd::SetRect(rc);
    if (!::IsWindow(m_hWnd))
        return;
    CRect rcClient;
    GetClientRect(&rcClient);
    CImage* pImage = CResourceManager::getInstance()->GetAppImage("zxg_addzxg");
    if (!pImage || pImage->IsNull())
    {
        // Without a picture there is no size to go by; an empty rectangle leaves the button no
        // area.
        m_button.SetPos(CRect());
        return;
    }
    const int nWidth = pImage->GetWidth();
    // The button is a quarter of the picture's height: a picture of 81 by 96 gives a button of 81
    // by 24. Right and bottom are counted from left and top, so an odd size loses no pixel to the
    // halving: around x = 200 it runs from 160 to 241.
    const int nHeight = pImage->GetHeight() / 4;
    const CPoint ptCentre = rcClient.CenterPoint();
    m_button.SetPos(CRect(ptCentre.x - nWidth / 2, ptCentre.y - nHeight / 2,
                          ptCentre.x - nWidth / 2 + nWidth, ptCentre.y - nHeight / 2 + nHeight));
}

void CBlockLoginPrompt::MouseMove(UINT nFlags, CPoint pt)
{
    // Asked for on each move, because Windows ends a tracking request once the leave message has
    // been delivered; without it the button would stay in its hover look.
    TrackMouse(TME_LEAVE | TME_HOVER, 50, m_hWnd);
    m_button.OnMouseMove(nFlags, pt);
}

void CBlockLoginPrompt::MouseLeave()
{
    m_button.OnMouseLeave();
}

void CBlockLoginPrompt::LButtonDown(UINT nFlags, CPoint pt)
{
    m_button.OnLButtonDown(nFlags, pt);
}

void CBlockLoginPrompt::LButtonUp(UINT nFlags, CPoint pt)
{
    m_button.OnLButtonUp(nFlags, pt);
}

void CBlockLoginPrompt::OnAddClicked(CButtonUI*)
{
    // Posted, not sent, so the button finishes its click handling before the page acts on the
    // message.
    if (m_pPage && ::IsWindow(m_pPage->GetSafeHwnd()))
        m_pPage->PostMessage(WM_ZXG_ADD_STOCKS, 0, 0);
}

void CBlockLoginPrompt::Draw(CDC* pDC)
{
    CRect rc;
    GetClientRect(&rc);
    CResourceManager* pSkin = CResourceManager::getInstance();
    pDC->FillSolidRect(&rc, pSkin->GetAppColor("gridback"));
    pDC->SetTextColor(pSkin->GetAppColor("color_ex37"));
    pDC->SetBkMode(TRANSPARENT);
    CFont* pOld = pDC->SelectObject(pSkin->GetAppFont("smalltext"));
    pDC->DrawText(PromptText(m_bSynced), &rc, DT_RIGHT | DT_VCENTER | DT_SINGLELINE);
    // The skin's font must not stay selected in a device context that others go on using.
    if (pOld)
        pDC->SelectObject(pOld);
    m_button.Paint(pDC);
}

CBlockWnd* NewBlockLoginPrompt(CPage* pPage, CPageItem* pItem)
{
    // Null when memory runs out, rather than an exception.
    return new (std::nothrow) CBlockLoginPrompt(pPage, pItem);
}
