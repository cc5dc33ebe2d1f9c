/*
 * Shows whether watchlist alarms wait and brings up the popup for them. SetAlarmPending keeps the
 * state, repaints, and for a new alarm either refreshes the visible list or shows the popup; Draw
 * paints the mark from that state, and a double click shows the popup again. The constructor
 * publishes the block through a file-wide pointer, by which callers outside the pane find it.
 */
#include "watchlist/blocks/BlockAlarmTip.h"

#include "platform/wqframe/ResourceManager.h"
#include "shell/frame/ViewStatus.h"
#include "watchlist/dialogs/DlgZXGAlarm.h"

namespace
{
CBlockAlarmTip* g_pLiveAlarmTip = nullptr;
} // namespace

BEGIN_MESSAGE_MAP(CBlockAlarmTip, CBlockWnd)
ON_WM_LBUTTONDBLCLK()
END_MESSAGE_MAP()

CBlockAlarmTip::CBlockAlarmTip() : CBlockWnd(nullptr, nullptr)
{
    m_pBack = CResourceManager::getInstance()->GetAppImage("viewstatusbar_bk");
    g_pLiveAlarmTip = this;
}

CBlockAlarmTip::~CBlockAlarmTip()
{
    // Only the published block clears the pointer: an older block destroyed after a newer one was
    // made leaves the newer one reachable.
    if (g_pLiveAlarmTip == this)
        g_pLiveAlarmTip = nullptr;
}

CBlockAlarmTip* CBlockAlarmTip::GetLive()
{
    return g_pLiveAlarmTip;
}

CRect CBlockAlarmTip::MarkRect() const
{
    CRect rc;
    GetClientRect(&rc);
    // Centred in height, at the left edge: in a block 20 high the mark runs from 10 - 6 = 4 to 16.
    const int nTop = rc.top + rc.Height() / 2 - kMarkSize / 2;
    return CRect(rc.left, nTop, rc.left + kMarkSize, nTop + kMarkSize);
}

void CBlockAlarmTip::SetAlarmPending(int nPending)
{
    // Kept even without a window, so the first paint already shows the right state.
    m_nPending = nPending ? 1 : 0;
    if (::IsWindow(GetSafeHwnd()))
        Invalidate(FALSE);
    // Clearing only takes the mark away; an open popup is not closed here.
    if (!m_nPending)
        return;
    CDlgZXGAllAlarm* pList = CDlgZXGAllAlarm::FindInstance();
    if (pList && ::IsWindow(pList->GetSafeHwnd()) && pList->IsWindowVisible())
    {
        pList->Refresh();
        return;
    }
    ShowPopupHere();
}

void CBlockAlarmTip::ShowPopupHere()
{
    if (!::IsWindow(GetSafeHwnd()))
        return;
    CRect rc;
    // Screen coordinates, since the popup is placed by the block's top left corner on the screen.
    GetWindowRect(&rc);
    CDlgZXGAlarm::GetInstance()->ShowAt(rc.left, rc.top);
}

void CBlockAlarmTip::OnLButtonDblClk(UINT nFlags, CPoint point)
{
    CRect rcClient;
    GetClientRect(&rcClient);
    // The whole block reacts, not just the mark's rectangle.
    if (rcClient.PtInRect(point) && m_nPending)
        ShowPopupHere();
    CBlockWnd::OnLButtonDblClk(nFlags, point);
}

void CBlockAlarmTip::OnSkinChanged()
{
    if (!::IsWindow(GetSafeHwnd()))
        return;
    CBlockWnd::OnSkinChanged();
    m_pBack = CResourceManager::getInstance()->GetAppImage("viewstatusbar_bk");
    Invalidate(FALSE);
}

void CBlockAlarmTip::Draw(CDC* pDC)
{
    CRect rcClient;
    GetClientRect(&rcClient);
    // In the status pane the row's own background lies under the block, so that the block
    // shows no patch of its own; elsewhere the status bar's picture is stretched over it.
    if (auto* pPane = dynamic_cast<CViewStatus*>(GetParent()))
        pPane->PaintBackgroundUnder(this, pDC);
    else if (m_pBack && !m_pBack->IsNull())
        m_pBack->Draw(pDC->GetSafeHdc(), rcClient);
    // The background is already painted by now, which is what wipes off an earlier mark.
    if (!m_nPending)
        return;
    // LoadIcon returns a shared icon, so it is not destroyed after drawing.
    if (HICON hIcon = ::LoadIcon(AfxGetResourceHandle(), MAKEINTRESOURCE(IDI_ALARM_MARK)))
    {
        const CRect rcMark = MarkRect();
        ::DrawIconEx(pDC->GetSafeHdc(), rcMark.left, rcMark.top, hIcon, kMarkSize, kMarkSize, 0,
                     nullptr, DI_NORMAL);
    }
}
