/*
 * Puts up one reusable popup that either reports a goods just added to the watchlist or asks
 * whether to remove one already there. ShowForGoods chooses between the two by membership and sets
 * m_nMode, m_dwGoodsID and m_bButtons, which painting, hit testing and loss of activation read
 * afterwards. The mouse handlers find their button through ButtonAt, and a release over the delete
 * button acts on m_dwGoodsID. Timer, deactivation, Enter and both buttons end in HideTip, which
 * keeps the window for the next call.
 */
#include "watchlist/dialogs/DlgZXGTip.h"

#include "core/goods/Goods.h"
#include "core/goods/GoodsTable.h"
#include "platform/wqframe/ResourceManager.h"
#include "watchlist/DataZiXuanGu.h"

#include <memory>

namespace
{
const char kZXGTipDelete[] = "删除";
const char kZXGTipCancel[] = "取消";

// The holder is built on the first call. After DeleteInstance empties it, GetInstance can fill it
// again with a new popup.
std::unique_ptr<CDlgZXGTip>& ZXGTipHolder()
{
    static std::unique_ptr<CDlgZXGTip> s_pTip;
    return s_pTip;
}

CGoods* FindZXGTipGoods(DWORD dwGoodsID)
{
    CGoodsTable* pTable = GetGoodsTable();
    return pTable ? pTable->GetGoods(dwGoodsID, FALSE) : nullptr;
}

CFont* ZXGTipFont()
{
    return CResourceManager::getInstance()->GetAppFont("smalltext");
}
} // namespace

BEGIN_MESSAGE_MAP(CDlgZXGTip, CDialog)
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_TIMER()
ON_WM_SIZE()
ON_WM_ACTIVATE()
ON_WM_MOUSEMOVE()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
END_MESSAGE_MAP()

CDlgZXGTip::CDlgZXGTip() : CDialog(IDD, nullptr)
{
    // The names serve as map keys and as the captions drawn. The rectangles stay empty until
    // LayoutButtons runs, so neither button can be hit before that.
    m_buttons[kZXGTipDelete];
    m_buttons[kZXGTipCancel];
}

CDlgZXGTip::~CDlgZXGTip()
{
    // Destroyed here while the object is still a CDlgZXGTip; in the base destructor its own
    // handlers would no longer be reached.
    if (::IsWindow(GetSafeHwnd()))
        DestroyWindow();
}

CDlgZXGTip* CDlgZXGTip::GetInstance()
{
    std::unique_ptr<CDlgZXGTip>& pTip = ZXGTipHolder();
    if (!pTip)
        pTip.reset(new CDlgZXGTip);
    pTip->EnsureWindow();
    return pTip.get();
}

CDlgZXGTip* CDlgZXGTip::FindInstance()
{
    return ZXGTipHolder().get();
}

void CDlgZXGTip::DeleteInstance()
{
    ZXGTipHolder().reset();
}

BOOL CDlgZXGTip::EnsureWindow()
{
    if (::IsWindow(GetSafeHwnd()))
        return TRUE;
    CWnd* pMain = AfxGetMainWnd();
    if (pMain && !::IsWindow(pMain->GetSafeHwnd()))
        pMain = nullptr;
    return Create(IDD, pMain);
}

BOOL CDlgZXGTip::OnInitDialog()
{
    CDialog::OnInitDialog();
    // The layered style has to be on the window before SetLayeredWindowAttributes, which fails
    // without it.
    ModifyStyleEx(0, WS_EX_LAYERED);
    ::SetLayeredWindowAttributes(GetSafeHwnd(), kColorKey, 0, LWA_COLORKEY);
    LoadSkin();
    return TRUE;
}

void CDlgZXGTip::LoadSkin()
{
    CResourceManager* pSkin = CResourceManager::getInstance();
    m_pBack = pSkin->GetAppImage("zxg_tip_bk");
    m_pButton = pSkin->GetAppImage("zxg_tip_btn");
    // Without a window only the image pointers are renewed; OnInitDialog calls this again once
    // there is one to size.
    if (!::IsWindow(GetSafeHwnd()))
        return;
    if (m_pBack && !m_pBack->IsNull())
        SetWindowPos(nullptr, 0, 0, m_pBack->GetWidth(), m_pBack->GetHeight(),
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    // Needed besides OnSize: a new skin whose background has the old size sends no WM_SIZE, yet
    // its button image may differ.
    LayoutButtons();
    Invalidate(FALSE);
}

void CDlgZXGTip::LayoutButtons()
{
    if (!::IsWindow(GetSafeHwnd()))
        return;
    CRect rcClient;
    GetClientRect(&rcClient);
    int nWidth = 0;
    int nHeight = 0;
    if (m_pButton && !m_pButton->IsNull())
    {
        nWidth = m_pButton->GetWidth();
        // The image stacks four rows of equal height and nState picks the row: an image 100 high
        // gives buttons 25 high, and state 2 starts at 50.
        nHeight = m_pButton->GetHeight() / 4;
    }
    const int nTop = rcClient.top + 60;
    // Each button keeps 20 pixels from its own side: in a client area 200 wide, images 60 wide
    // give 20 to 80 and 120 to 180.
    m_buttons[kZXGTipDelete].rc.SetRect(rcClient.left + 20, nTop, rcClient.left + 20 + nWidth,
                                        nTop + nHeight);
    m_buttons[kZXGTipCancel].rc.SetRect(rcClient.right - 20 - nWidth, nTop, rcClient.right - 20,
                                        nTop + nHeight);
}

void CDlgZXGTip::OnSize(UINT nType, int cx, int cy)
{
    CDialog::OnSize(nType, cx, cy);
    LayoutButtons();
}

CRect CDlgZXGTip::GetButtonRect(const CString& strName) const
{
    const auto it = m_buttons.find(strName);
    return it == m_buttons.end() ? CRect() : it->second.rc;
}

int CDlgZXGTip::GetButtonState(const CString& strName) const
{
    const auto it = m_buttons.find(strName);
    return it == m_buttons.end() ? 0 : it->second.nState;
}

void CDlgZXGTip::ShowForGoods(DWORD dwGoodsID, int x, int y)
{
    // An unknown goods is turned away before a window is made or the mode changes.
    if (FindZXGTipGoods(dwGoodsID) == nullptr || !EnsureWindow())
        return;
    if (zxg::IsInWatchlist(dwGoodsID))
    {
        m_nMode = MODE_ASKING;
        m_dwGoodsID = dwGoodsID;
        m_bButtons = TRUE;
        // A countdown left from an earlier "added" message would otherwise hide the question while
        // it waits for an answer.
        KillTimer(kHideTimer);
        MoveAndShow(x, y);
        return;
    }
    // The state is set only after a successful add, so a refusal leaves the popup as it was.
    if (!zxg::AddToWatchlist(dwGoodsID, FALSE))
        return;
    m_nMode = MODE_ADDED;
    m_dwGoodsID = dwGoodsID;
    m_bButtons = FALSE;
    // Setting the same timer id again restarts it: a second goods added 1 s after the first still
    // shows for the full 1500 ms.
    SetTimer(kHideTimer, kHideDelayMs, nullptr);
    MoveAndShow(x, y);
}

void CDlgZXGTip::MoveAndShow(int x, int y)
{
    // Hiding does not reset the buttons, so a hover or pressed look from the last showing is
    // cleared here.
    for (auto& [strName, button] : m_buttons)
        button.nState = 0;
    if (m_nMode == MODE_ADDED)
    {
        // The news alone, gone with its timer: it leaves the keys where they are. Taking them,
        // a window manager that gives them back to the window clicked took it away at once.
        SetWindowPos(nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        ShowWindow(SW_SHOWNA);
    }
    else
    {
        SetWindowPos(nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        ShowWindow(SW_SHOW);
        // The question takes the focus, so that a click elsewhere (its loss) puts it away.
        SetForegroundWindow();
    }
    RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
}

void CDlgZXGTip::HideTip()
{
    // A window timer repeats until killed, so it is stopped whichever way the popup goes.
    KillTimer(kHideTimer);
    if (::IsWindow(GetSafeHwnd()))
        ShowWindow(SW_HIDE);
}

void CDlgZXGTip::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent == kHideTimer)
    {
        HideTip();
        return;
    }
    CDialog::OnTimer(nIDEvent);
}

void CDlgZXGTip::OnActivate(UINT nState, CWnd* pWndOther, BOOL bMinimized)
{
    CDialog::OnActivate(nState, pWndOther, bMinimized);
    // Only the question goes with the activation; the "added" message is left to its timer. Hiding
    // an active window can bring this message again, and the second HideTip then changes nothing.
    if (nState == WA_INACTIVE && m_nMode == MODE_ASKING)
        HideTip();
}

void CDlgZXGTip::OnOK()
{
    HideTip();
}

void CDlgZXGTip::OnCancel() {}

BOOL CDlgZXGTip::OnEraseBkgnd(CDC*)
{
    // Reports the background as erased, because OnPaint fills the whole client area itself;
    // erasing first would flicker.
    return TRUE;
}

void CDlgZXGTip::OnPaint()
{
    CPaintDC dc(this);
    CRect rcClient;
    GetClientRect(&rcClient);
    // Whatever the background picture does not cover keeps the key colour and so stays clear.
    dc.FillSolidRect(&rcClient, kColorKey);
    if (m_pBack && !m_pBack->IsNull())
        m_pBack->Draw(dc.GetSafeHdc(), 0, 0);
    CFont* pFont = ZXGTipFont();
    CFont* pOldFont = pFont ? dc.SelectObject(pFont) : nullptr;
    dc.SetBkMode(TRANSPARENT);
    if (m_bButtons)
    {
        for (const auto& [strName, button] : m_buttons)
        {
            if (m_pButton && !m_pButton->IsNull() && !button.rc.IsRectEmpty())
            {
                const int nRow = m_pButton->GetHeight() / 4;
                // In the image's own mode: its alpha, or the clear key of an opaque one.
                m_pButton->Draw(dc.GetSafeHdc(), button.rc.left, button.rc.top, button.rc.Width(),
                                button.rc.Height(), 0, button.nState * nRow, m_pButton->GetWidth(),
                                nRow);
            }
            dc.SetTextColor(m_crButtonText);
            CRect rcText = button.rc;
            dc.DrawText(strName, &rcText, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        }
    }
    dc.SetTextColor(CResourceManager::getInstance()->GetAppColor("valueexplain"));
    const UINT nFormat = DT_LEFT | DT_VCENTER | DT_SINGLELINE;
    if (m_nMode == MODE_ADDED)
    {
        CString strName;
        // Looked up by id at each paint instead of keeping a pointer; if the goods is gone, the
        // name line is just empty.
        if (CGoods* pGoods = FindZXGTipGoods(m_dwGoodsID))
            strName = pGoods->GetName();
        CRect rcName(25, 25, 180, 45);
        dc.DrawText(strName, &rcName, nFormat);
        CRect rcDone(25, 45, 180, 65);
        dc.DrawText("成功加入自选股！", &rcDone, nFormat);
    }
    else
    {
        CRect rcAsk(25, 25, 180, 45);
        dc.DrawText("从自选股删除该股吗？", &rcAsk, nFormat);
    }
    // The font belongs to the resource manager, so it must not stay selected when the paint DC
    // ends.
    if (pOldFont)
        dc.SelectObject(pOldFont);
}

CString CDlgZXGTip::ButtonAt(CPoint pt) const
{
    // The rectangles remain set while the buttons are hidden; without this test a click on the
    // "added" message could hit the delete button.
    if (!m_bButtons)
        return CString();
    for (const auto& [strName, button] : m_buttons)
        if (button.rc.PtInRect(pt))
            return strName;
    return CString();
}

void CDlgZXGTip::SetButtonStates(CPoint pt, int nState)
{
    const CString strHit = ButtonAt(pt);
    bool bChanged = false;
    for (auto& [strName, button] : m_buttons)
    {
        // An empty hit matches no name, so every button falls back to 0. At most one button is
        // ever hovered or pressed.
        const int nNew = strName == strHit ? nState : 0;
        bChanged = bChanged || nNew != button.nState;
        button.nState = nNew;
    }
    // Mouse moves come in streams; only a changed state is worth a repaint.
    if (bChanged && m_bButtons)
        Invalidate(FALSE);
}

void CDlgZXGTip::OnMouseMove(UINT nFlags, CPoint point)
{
    SetButtonStates(point, 1);
    CDialog::OnMouseMove(nFlags, point);
}

void CDlgZXGTip::OnLButtonDown(UINT nFlags, CPoint point)
{
    SetButtonStates(point, 2);
    CDialog::OnLButtonDown(nFlags, point);
}

void CDlgZXGTip::OnLButtonUp(UINT nFlags, CPoint point)
{
    const CString strHit = ButtonAt(point);
    // The action waits for the release, so sliding off a pressed button before letting go calls it
    // off.
    if (strHit == kZXGTipDelete)
    {
        zxg::RemoveFromWatchlist(m_dwGoodsID, FALSE);
        HideTip();
        return;
    }
    if (strHit == kZXGTipCancel)
    {
        HideTip();
        return;
    }
    CDialog::OnLButtonUp(nFlags, point);
}
