/*
 * Places the strip's two buttons and paints a notice for guests. Every new rectangle recentres the
 * buttons, and a login with a non-zero flag sets m_bRegistered, which Draw reads. The flag starts
 * at 0, so the notice also shows before any login.
 */
#include "watchlist/positions/BlockChiCangSplitter.h"

#include "core/base/User.h"
#include "platform/wqframe/ResourceManager.h"
#include "ui/xml/ControlUI.h"

#include <new>

void CBlockChiCangSplitter::SetRect(const CRect& rc)
{
    CBlockWnd::SetRect(rc);
    CControlUI* pAdd = m_window.FindControl("btnaddchicang");
    CControlUI* pHistory = m_window.FindControl("btnchicangjx");
    if (!pAdd || !pHistory)
        return;
    // Sizes are taken from the present rectangles, so the buttons move without being resized.
    const RECT rcAdd = pAdd->GetRect();
    const RECT rcHistory = pHistory->GetRect();
    const int nAddWidth = rcAdd.right - rcAdd.left;
    const int nAddHeight = rcAdd.bottom - rcAdd.top;
    // The buttons live in the strip's own client area, whatever the strip's place on the page.
    const int nCentre = (rc.right - rc.left) / 2;
    // In a strip 600 wide with an add button of 100, the button spans 250 to 350 and the history
    // button starts at 360.
    const int nLeft = nCentre - nAddWidth / 2;
    pAdd->SetPos(RECT{nLeft, 0, nLeft + nAddWidth, nAddHeight});
    const int nHistoryLeft = nCentre + nAddWidth / 2 + 10;
    pHistory->SetPos(RECT{nHistoryLeft, 2, nHistoryLeft + (rcHistory.right - rcHistory.left),
                          2 + (rcHistory.bottom - rcHistory.top)});
}

void CBlockChiCangSplitter::OnAfterLogin(int nFlag)
{
    CBlockWidgets::OnAfterLogin(nFlag);
    // A zero flag leaves the user's status as it was.
    if (!nFlag)
        return;
    // Find gives -1 only when "X_" is absent, so the mark counts anywhere in the name.
    m_bRegistered = CUser::GetInstance().GetUserName().Find("X_") < 0 ? 1 : 0;
    if (::IsWindow(m_hWnd))
    {
        Invalidate(FALSE);
        UpdateWindow();
    }
}

void CBlockChiCangSplitter::Draw(CDC* pDC)
{
    CBlockWidgets::Draw(pDC);
    if (m_bRegistered)
        return;
    CResourceManager* pSkin = CResourceManager::getInstance();
    CRect rc;
    GetClientRect(&rc);
    const int nOldMode = pDC->SetBkMode(TRANSPARENT);
    CFont* pOld = pDC->SelectObject(pSkin->GetAppFont("smalltext"));
    pDC->SetTextColor(pSkin->GetAppColor("color_ex37"));
    pDC->DrawText(GuestNotice(), &rc, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    if (pOld)
        pDC->SelectObject(pOld);
    pDC->SetBkMode(nOldMode);
}

CBlockWnd* NewBlockChiCangSplitter(CPage* pPage, CPageItem* pItem)
{
    return new (std::nothrow) CBlockChiCangSplitter(pPage, pItem);
}
