/*
 * Runs a layered dialog whose face is a list of float items, painted into a memory bitmap and
 * copied to the window in one go. Mouse, focus and timer handlers pass their events to
 * UpdateButtonStates, which sets the button states, repaints on a change and hides or schedules
 * the child popup. One timer serves the auto-hide, the delayed child popup and the check for a
 * missed mouse leave. The dialog owns its items, child windows and child popup, and OnDestroy
 * frees them while the C++ object may live on.
 */
#include "ui/popups/DlgFloat.h"

#include "core/base/TrackMouse.h"
#include "core/base/DrawRoutines.h"
#include "platform/wqframe/XSystemTip.h"

IMPLEMENT_DYNAMIC(CDlgFloat, CDialog)

BEGIN_MESSAGE_MAP(CDlgFloat, CDialog)
ON_WM_SIZE()
ON_WM_ERASEBKGND()
ON_WM_PAINT()
ON_WM_MOUSEMOVE()
ON_WM_MOUSELEAVE()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_RBUTTONUP()
ON_WM_KILLFOCUS()
ON_WM_SHOWWINDOW()
ON_WM_TIMER()
ON_WM_DESTROY()
END_MESSAGE_MAP()

namespace
{

// Deadlines are tick counts compared as unsigned numbers.
bool Reached(DWORD dwNow, DWORD dwDeadline)
{
    return dwNow >= dwDeadline;
}

} // namespace

CDlgFloat::CDlgFloat() : CDialog(IDD), m_frame(this), m_closeButton(this) {}

CDlgFloat::~CDlgFloat()
{
    if (::IsWindow(m_hWnd))
    {
        // The subclass part is gone: tear the window down without calling into it.
        m_bInDestructor = TRUE;
        DestroyWindow();
    }
    // After a DestroyWindow the lists are already empty, as OnDestroy clears them. These loops
    // serve an object that was filled without ever having a window.
    for (INT_PTR i = 0; i < m_items.GetSize(); ++i)
        delete m_items[i];
    m_items.RemoveAll();
    for (INT_PTR i = 0; i < m_childWnds.GetSize(); ++i)
        delete m_childWnds[i];
    m_childWnds.RemoveAll();
    delete m_pChildPopup;
    m_pChildPopup = nullptr;
    DeleteMemDC();
}

BOOL CDlgFloat::Create(CWnd* pParent, DWORD dwStyle)
{
    // Set before the window is made, because CDialog::Create runs OnInitDialog before it returns
    // and the items are built there.
    m_pOwnerWnd = pParent;
    if (!CDialog::Create(IDD, pParent))
        return FALSE;
    EnableToolTips(TRUE);
    // Only the exact value WS_CHILD turns the dialog into a child; with other values it stays the
    // popup the template makes.
    if (dwStyle != WS_CHILD)
        return TRUE;
    // The style is changed before SetParent, which does not change WS_POPUP or WS_CHILD itself.
    ModifyStyle(WS_POPUP | WS_SYSMENU | 0x40, WS_CHILD);
    return SetParent(pParent) != nullptr;
}

BOOL CDlgFloat::OnInitDialog()
{
    CDialog::OnInitDialog();
    for (CFloatButton*& pSlot : m_pCheckedRadio)
        pSlot = nullptr;
    // The layered style must be on before the colour key is set, or the call fails. Pixels in the
    // key colour are then not shown and let mouse clicks through.
    ModifyStyleEx(0, WS_EX_LAYERED);
    ::SetLayeredWindowAttributes(m_hWnd, kTransparentKey, 0, LWA_COLORKEY);
    GetClientRect(&m_rcClient);
    // The memory DC and its fonts come before BuildItems, so they exist while items are being
    // added.
    RebuildMemDC();
    BuildItems();
    if (SetupWindow())
        UpdateHoverTimer();
    // FALSE tells the dialog manager not to give a control the default focus.
    return FALSE;
}

void CDlgFloat::DeleteMemDC()
{
    // The DC goes before the fonts, because the text font is still selected into it and a selected
    // font cannot be deleted.
    delete m_pMemDC;
    m_pMemDC = nullptr;
    delete m_pTextFont;
    m_pTextFont = nullptr;
    delete m_pTitleFont;
    m_pTitleFont = nullptr;
}

void CDlgFloat::RebuildMemDC()
{
    DeleteMemDC();
    // A window of no size is left without a memory DC. OnPaint, HitTestButton and
    // UpdateButtonStates test for that and do nothing.
    if (m_rcClient.IsRectEmpty() || !::IsWindow(m_hWnd))
        return;
    CClientDC dc(this);
    m_pMemDC = new CMyMemDC(m_rcClient, &dc);
    m_pMemDC->SetBkMode(TRANSPARENT);
    m_pTextFont = CreateTextFont();
    if (m_pTextFont != nullptr)
        m_pMemDC->SelectObject(m_pTextFont);
    // The title font is made but not selected; the DC starts out with the text font.
    m_pTitleFont = CreateTitleFont();
}

CFont* CDlgFloat::CreateTextFont()
{
    auto* pFont = new CFont;
    // The size is in tenths of a point, so 90 is 9 points.
    pFont->CreatePointFont(90, "宋体");
    return pFont;
}

CFont* CDlgFloat::CreateTitleFont()
{
    // No separate title font by default, so GetTitleFont returns null.
    return nullptr;
}

CFont* CDlgFloat::GetTitleFont()
{
    return m_pTitleFont;
}

CFont* CDlgFloat::GetTextFont()
{
    return m_pTextFont;
}

void CDlgFloat::OnSize(UINT nType, int cx, int cy)
{
    CDialog::OnSize(nType, cx, cy);
    m_rcClient.SetRect(0, 0, cx, cy);
    // The bitmap's size is fixed when the memory DC is made, so a new client size needs a new DC,
    // and it is ready before the items are laid out.
    RebuildMemDC();
    if (!m_bInDestructor)
        LayoutItems(cx, cy);
}

BOOL CDlgFloat::OnEraseBkgnd(CDC*)
{
    return TRUE; // the whole face is painted in one blit
}

void CDlgFloat::OnPaint()
{
    CPaintDC dc(this);
    if (m_pMemDC == nullptr || m_rcClient.IsRectEmpty())
        return;
    // The bitmap is selected only while drawing. Restoring the old one lets the CMyMemDC
    // destructor delete it later.
    CBitmap* pOld = m_pMemDC->SelectObject(m_pMemDC->GetBitmap());
    m_pMemDC->SetBkMode(TRANSPARENT);
    DrawContent(m_pMemDC, m_rcClient);
    dc.BitBlt(m_rcClient.left, m_rcClient.top, m_rcClient.Width(), m_rcClient.Height(), m_pMemDC,
              m_rcClient.left, m_rcClient.top, SRCCOPY);
    m_pMemDC->SelectObject(pOld);
}

void CDlgFloat::DrawContent(CDC* pDC, const CRect& rect)
{
    // Whatever the frame, the close button and the items leave uncovered keeps the key colour and
    // is therefore see-through. Items are drawn in the order they were added, so later ones lie on
    // top.
    pDC->FillSolidRect(&rect, kTransparentKey);
    m_frame.Draw(pDC, FALSE);
    m_closeButton.Draw(pDC, FALSE);
    DrawItems(pDC, rect);
}

void CDlgFloat::DrawItems(CDC* pDC, const CRect&)
{
    for (INT_PTR i = 0; i < m_items.GetSize(); ++i)
        if (m_items[i] != nullptr)
            m_items[i]->Draw(pDC, FALSE);
}

void CDlgFloat::RedrawNow()
{
    if (::IsWindow(m_hWnd))
        RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

// ---------------------------------------------------------------------------------------------
// Items

void CDlgFloat::AppendItem(CFloatItem* pItem)
{
    // The list owns its items and deletes each entry, so the same pointer entered twice would be
    // deleted twice.
    for (INT_PTR i = 0; i < m_items.GetSize(); ++i)
        if (m_items[i] == pItem)
            return;
    m_items.Add(pItem);
}

CFloatButton* CDlgFloat::FindButton(int x, int y, CWnd* pTarget, UINT nMessage, WPARAM wParam) const
{
    const HWND hTarget = CWnd::SafeHwnd(pTarget);
    for (INT_PTR i = 0; i < m_items.GetSize(); ++i)
    {
        CFloatItem* pItem = m_items[i];
        if (pItem == nullptr || pItem->m_dwKind != FLOAT_ITEM_BUTTON)
            continue;
        auto* pButton = static_cast<CFloatButton*>(pItem);
        // The position alone is enough for a match, whatever command the button carries. Failing
        // that, the same target, message and wParam match at another position, but only when a
        // target is given.
        if (pButton->m_rect.left == x && pButton->m_rect.top == y)
            return pButton;
        if (pTarget != nullptr && pButton->m_hTarget == hTarget &&
            pButton->m_nMessage == nMessage && pButton->m_wParam == wParam)
            return pButton;
    }
    return nullptr;
}

CFloatButton* CDlgFloat::AddButton(CFloatButton* pButton, int y, int x, CImage* pImage,
                                   BYTE nFrames, int nGroup, CWnd* pTarget, UINT nMessage,
                                   WPARAM wParam)
{
    if (pButton == nullptr)
    {
        // Without a button passed in, a match is returned as it stands, with its old image and
        // command. To change a button, pass it in.
        if (CFloatButton* pFound = FindButton(x, y, pTarget, nMessage, wParam))
            return pFound;
        pButton = new CFloatButton(this);
        // UpdateHoverTimer keeps the timer running only for a state other than HOVER_NONE. The
        // guess of inside is put right by the first tick that finds the cursor elsewhere.
        if (m_nHoverState == HOVER_NONE)
            m_nHoverState = HOVER_INSIDE;
        UpdateHoverTimer();
    }
    pButton->m_pOwner = this;
    pButton->MoveTo(x, y);
    pButton->SetImage(pImage, nFrames, nGroup);
    pButton->m_hTarget = CWnd::SafeHwnd(pTarget);
    pButton->m_nMessage = nMessage;
    pButton->m_wParam = wParam;
    AppendItem(pButton);
    return pButton;
}

CFloatImage* CDlgFloat::AddImage(CFloatImage* pImage, int y, int x, CImage* pSource)
{
    if (pImage == nullptr)
    {
        // A match needs the same source image pointer and the same corner. Unlike in AddButton, a
        // found item goes on through the code below, which sets its image again and does not add
        // it twice.
        for (INT_PTR i = 0; i < m_items.GetSize() && pImage == nullptr; ++i)
        {
            CFloatItem* pItem = m_items[i];
            if (pItem != nullptr && pItem->m_dwKind == FLOAT_ITEM_IMAGE)
            {
                auto* pFound = static_cast<CFloatImage*>(pItem);
                if (pFound->m_pImage == pSource && pFound->m_rect.left == x &&
                    pFound->m_rect.top == y)
                    pImage = pFound;
            }
        }
        if (pImage == nullptr)
            pImage = new CFloatImage(this);
    }
    pImage->m_pOwner = this;
    pImage->SetImage(pSource, y, x);
    AppendItem(pImage);
    return pImage;
}

CFloatText* CDlgFloat::AddText(CFloatText* pText, int y, int x, LPCTSTR lpszText, COLORREF clrText,
                               BOOL bTitleFont)
{
    const CString strText = lpszText != nullptr ? lpszText : "";
    if (pText == nullptr)
    {
        for (INT_PTR i = 0; i < m_items.GetSize(); ++i)
        {
            CFloatItem* pItem = m_items[i];
            if (pItem != nullptr && pItem->m_dwKind == FLOAT_ITEM_TEXT)
            {
                auto* pFound = static_cast<CFloatText*>(pItem);
                // Same text at the same corner returns the existing item untouched, so a new
                // colour or font choice has no effect on it.
                if (pFound->m_strText == strText && pFound->m_rect.left == x &&
                    pFound->m_rect.top == y)
                    return pFound;
            }
        }
        pText = new CFloatText(this);
    }
    pText->m_pOwner = this;
    pText->m_bTitleFont = bTitleFont;
    pText->MoveTo(x, y);
    pText->SetText(strText);
    pText->MoveTo(x, y);
    pText->m_clrText = clrText;
    AppendItem(pText);
    return pText;
}

CFloatText* CDlgFloat::AddTextInRect(CFloatText* pText, const RECT& rect, LPCTSTR lpszText,
                                     COLORREF clrText)
{
    const CString strText = lpszText != nullptr ? lpszText : "";
    if (pText == nullptr)
    {
        for (INT_PTR i = 0; i < m_items.GetSize() && pText == nullptr; ++i)
        {
            CFloatItem* pItem = m_items[i];
            if (pItem != nullptr && pItem->m_dwKind == FLOAT_ITEM_TEXT)
            {
                auto* pFound = static_cast<CFloatText*>(pItem);
                if (pFound->m_strText == strText && pFound->m_rect.left == rect.left &&
                    pFound->m_rect.top == rect.top)
                    pText = pFound;
            }
        }
        if (pText == nullptr)
            pText = new CFloatText(this);
    }
    pText->m_pOwner = this;
    // The item takes its size from the rectangle and not from the text: a rectangle from (10, 20)
    // to (110, 60) gives a width of 100 and a height of 40. A found item gets the new size and
    // colour too, and becomes a wrapping one even if AddText made it.
    pText->m_strText = strText;
    pText->m_rect = rect;
    pText->m_nWidth = pText->m_rect.Width();
    pText->m_nHeight = pText->m_rect.Height();
    pText->m_bWrap = TRUE;
    pText->m_clrText = clrText;
    pText->m_bTitleFont = FALSE;
    AppendItem(pText);
    return pText;
}

// ---------------------------------------------------------------------------------------------
// Button states

CFloatButton* CDlgFloat::HitTestButton(POINT point)
{
    if (m_pMemDC == nullptr || m_rcClient.IsRectEmpty())
        return nullptr;
    // The close button is not in m_items, so it is tested by itself, and it wins over an item at
    // the same place. Among the items the first one added wins.
    if (m_closeButton.IsHit(point))
        return &m_closeButton;
    for (INT_PTR i = 0; i < m_items.GetSize(); ++i)
    {
        CFloatItem* pItem = m_items[i];
        if (pItem != nullptr && pItem->m_dwKind == FLOAT_ITEM_BUTTON &&
            static_cast<CFloatButton*>(pItem)->IsHit(point))
            return static_cast<CFloatButton*>(pItem);
    }
    return nullptr;
}

CFloatButton* CDlgFloat::GetCheckedRadio(int nGroup) const
{
    // Groups outside the radio range have no slot; GROUP_RADIO_FIRST maps to slot 0.
    if (nGroup < CFloatButton::GROUP_RADIO_FIRST || nGroup > CFloatButton::GROUP_RADIO_LAST)
        return nullptr;
    return m_pCheckedRadio[nGroup - CFloatButton::GROUP_RADIO_FIRST];
}

// With a point, the button under it gets nHitState and the others nOtherState. Without one, every
// button gets nHitState and nOtherState is not used. Returns whether a state changed.
BOOL CDlgFloat::UpdateButtonStates(const POINT* pPoint, int nHitState, int nOtherState)
{
    if (m_pMemDC == nullptr || m_rcClient.IsRectEmpty())
        return FALSE;
    BOOL bChanged = FALSE;
    if (pPoint != nullptr)
    {
        CFloatButton* pHit = HitTestButton(*pPoint);
        if (m_closeButton.SetState(pHit == &m_closeButton ? nHitState : nOtherState, FALSE, TRUE))
            bChanged = TRUE;
        for (INT_PTR i = 0; i < m_items.GetSize(); ++i)
        {
            CFloatItem* pItem = m_items[i];
            if (pItem == nullptr || pItem->m_dwKind != FLOAT_ITEM_BUTTON)
                continue;
            auto* pButton = static_cast<CFloatButton*>(pItem);
            if (pButton != pHit)
            {
                if (pButton->SetState(nOtherState, FALSE, TRUE))
                    bChanged = TRUE;
                continue;
            }
            // Buttons that are not radios, disabled ones and events other than a press take the
            // plain path, which leaves the checked slots alone.
            if (nHitState != CFloatButton::STATE_PRESSED || !pButton->IsRadio() ||
                pButton->m_nState == CFloatButton::STATE_DISABLED)
            {
                if (pButton->SetState(nHitState, FALSE, TRUE))
                    bChanged = TRUE;
                continue;
            }
            // A press on a radio button: checks it (or unchecks it when it was checked); the
            // previously checked one of its group is told first.
            const BOOL bStateChanged = pButton->SetState(CFloatButton::STATE_PRESSED, FALSE, FALSE);
            CFloatButton*& pSlot =
                m_pCheckedRadio[pButton->m_nGroup - CFloatButton::GROUP_RADIO_FIRST];
            // Say A is checked and B is pressed: A goes back to normal and posts its command, the
            // slot changes to B, and B posts last. Pressing B again unchecks it and empties the
            // slot.
            if (pButton->IsChecked() && pSlot != nullptr && pSlot != pButton && pSlot->IsChecked())
            {
                pSlot->SetState(CFloatButton::STATE_NORMAL, TRUE, FALSE);
                pSlot->PostCommand(CFloatButton::STATE_NORMAL);
                bChanged = TRUE;
            }
            // The slot names the checked button only.
            if (pButton->IsChecked())
                pSlot = pButton;
            else if (pSlot == pButton)
                pSlot = nullptr;
            if (bStateChanged)
            {
                pButton->PostCommand(pButton->m_nState);
                bChanged = TRUE;
            }
        }
    }
    else
    {
        if (m_closeButton.SetState(nHitState, FALSE, TRUE))
            bChanged = TRUE;
        for (INT_PTR i = 0; i < m_items.GetSize(); ++i)
        {
            CFloatItem* pItem = m_items[i];
            if (pItem != nullptr && pItem->m_dwKind == FLOAT_ITEM_BUTTON &&
                static_cast<CFloatButton*>(pItem)->SetState(nHitState, FALSE, TRUE))
                bChanged = TRUE;
        }
    }
    // Runs even when no state changed, so mouse movement over the dialog keeps putting off the
    // auto-hide.
    if (m_bAutoHide)
        m_dwAutoHideDeadline = ::GetTickCount() + AUTO_HIDE_MS;
    if (bChanged)
    {
        RedrawNow();
        // Must come before PrepareChildPopup, since hiding clears the pending flag that preparing
        // sets. A popup shown for the previous button thus goes away before one is scheduled for
        // the new one.
        HideChildPopup();
        if (nHitState == CFloatButton::STATE_HOVER)
        {
            ShowButtonTip();
            PrepareChildPopup(this, nullptr, nullptr, nullptr);
        }
    }
    return bChanged;
}

void CDlgFloat::ReleaseCheckedButtons()
{
    BOOL bChanged = FALSE;
    for (CFloatButton*& pSlot : m_pCheckedRadio)
    {
        if (pSlot == nullptr || !pSlot->IsChecked())
            continue;
        CFloatButton* pButton = pSlot;
        // The slot is emptied before the button is told, so GetCheckedRadio no longer reports a
        // button that is being released.
        pSlot = nullptr;
        pButton->SetState(CFloatButton::STATE_NORMAL, TRUE, FALSE);
        pButton->PostCommand(CFloatButton::STATE_NORMAL);
        bChanged = TRUE;
    }
    // The states change even while the window is hidden; only the repaint is left out then.
    if (bChanged && ::IsWindow(m_hWnd) && IsWindowVisible())
        RedrawNow();
}

// ---------------------------------------------------------------------------------------------
// Timer, tips and the child popup

void CDlgFloat::SetAutoHide(BOOL bAutoHide)
{
    m_bAutoHide = bAutoHide;
    // Switching it on again while it is on restarts the full waiting time.
    if (bAutoHide)
        m_dwAutoHideDeadline = ::GetTickCount() + AUTO_HIDE_MS;
    UpdateHoverTimer();
}

void CDlgFloat::UpdateHoverTimer()
{
    if (!::IsWindow(m_hWnd))
        return;
    // The timer runs while at least one of its three users needs it. Call this after changing one
    // of these fields; m_nTimer keeps a second timer from being started.
    if (m_bAutoHide || m_pChildPopup != nullptr || m_nHoverState != HOVER_NONE)
    {
        if (m_nTimer == 0)
            m_nTimer = static_cast<UINT>(SetTimer(TIMER_HOVER, HOVER_PERIOD_MS, nullptr));
    }
    else if (m_nTimer != 0)
    {
        KillTimer(m_nTimer);
        m_nTimer = 0;
    }
}

BOOL CDlgFloat::IsCursorInClient() const
{
    POINT pt;
    ::GetCursorPos(&pt);
    ::ScreenToClient(m_hWnd, &pt);
    // A test of position only: the cursor counts as inside even where another window covers the
    // client area.
    return m_rcClient.PtInRect(pt);
}

void CDlgFloat::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent != TIMER_HOVER)
    {
        CDialog::OnTimer(nIDEvent);
        return;
    }
    // The timer goes on ticking while the window is hidden, but no deadline is acted on until it
    // is visible again.
    if (!IsWindowVisible())
        return;
    const DWORD dwNow = ::GetTickCount();
    if (m_bAutoHide && Reached(dwNow, m_dwAutoHideDeadline))
    {
        // A cursor resting inside sends no mouse moves, so the deadline is renewed here to keep
        // the dialog open under it.
        if (IsCursorInClient())
            m_dwAutoHideDeadline = dwNow + AUTO_HIDE_MS;
        else
        {
            ShowWindow(SW_HIDE);
            HideChildPopup();
        }
    }
    if (m_bChildPending && m_pChildPopup != nullptr && !m_pChildPopup->IsWindowVisible() &&
        Reached(dwNow, m_dwChildDeadline))
    {
        // Each mouse move pushes this deadline on, so the popup comes only once the mouse has
        // rested for the whole delay. With the cursor outside, the wait starts over.
        if (IsCursorInClient())
            ShowChildPopup();
        else
            m_dwChildDeadline = dwNow + CHILD_POPUP_DELAY_MS;
    }
    if (m_nHoverState == HOVER_INSIDE || m_nHoverState == HOVER_OUTSIDE)
    {
        // Makes good a leave notification that never came.
        const int nActual = IsCursorInClient() ? HOVER_INSIDE : HOVER_OUTSIDE;
        if (nActual != m_nHoverState)
        {
            m_nHoverState = nActual;
            // Without a point all buttons lose their hover look, also when the cursor turns out to
            // be inside. The next mouse move finds the button under it again.
            UpdateButtonStates(nullptr, CFloatButton::STATE_LEFT, CFloatButton::STATE_NONE);
        }
    }
}

void CDlgFloat::EnableButtonTips()
{
    if (m_bButtonTips)
        return;
    EnableToolTips(TRUE);
    m_bButtonTips = TRUE;
}

void CDlgFloat::ShowButtonTip()
{
    if (!m_bButtonTips || !::IsWindow(m_hWnd))
        return;
    POINT pt;
    ::GetCursorPos(&pt);
    ScreenToClient(&pt);
    CFloatButton* pButton = HitTestButton(pt);
    // The tip stands in for the label, so a button that shows its label gets none.
    if (pButton != nullptr && !pButton->m_label.m_bVisible)
        CXSystemTip::GetInstance()->ShowSystemTips(this, pButton->m_label.m_strText,
                                                   pButton->m_rect);
}

BOOL CDlgFloat::PreTranslateMessage(MSG* pMsg)
{
    // The tip has to see the messages before the dialog handles them, and the relay does not stop
    // them.
    if (m_bButtonTips)
        CXSystemTip::GetInstance()->RelayEvent(pMsg);
    return CDialog::PreTranslateMessage(pMsg);
}

void CDlgFloat::SetChildPopup(CDlgFloat* pPopup, LPCTSTR lpszContent, LPCTSTR lpszTitle)
{
    if (pPopup == m_pChildPopup)
        return;
    // Takes ownership of pPopup and destroys the former popup. Passing the present one again
    // changes nothing, not even its texts; SetChildPopupTexts is for that.
    DeleteChildPopup();
    m_pChildPopup = pPopup;
    if (pPopup == nullptr)
        return;
    // When attaching fails the popup is deleted, so the caller must not use its pointer
    // afterwards. PopupAttach as defined in this class returns FALSE.
    if (pPopup->PopupAttach(0, 0, lpszContent, lpszTitle, this))
    {
        // Attached popups start hidden and wait for PrepareChildPopup and the timer.
        if (::IsWindow(pPopup->m_hWnd))
            pPopup->ShowWindow(SW_HIDE);
        m_bChildPending = FALSE;
        UpdateHoverTimer();
    }
    else
        DeleteChildPopup();
}

void CDlgFloat::DeleteChildPopup()
{
    CDlgFloat* pPopup = m_pChildPopup;
    // The member is cleared first, so handlers that run during DestroyWindow find no child popup
    // and cannot delete it a second time.
    m_pChildPopup = nullptr;
    m_bChildPending = FALSE;
    if (pPopup == nullptr)
        return;
    // Its window goes first, while the whole object still answers its clean-up.
    if (::IsWindow(pPopup->m_hWnd))
        pPopup->DestroyWindow();
    delete pPopup;
}

BOOL CDlgFloat::PrepareChildPopup(CWnd* pOwner, const RECT* pHitRect, LPCTSTR lpszContent,
                                  LPCTSTR lpszTitle)
{
    // The popup itself decides through PopupFor whether it has something to show. This call only
    // schedules it; OnTimer shows it after the delay.
    if (m_pChildPopup == nullptr ||
        !m_pChildPopup->PopupFor(pOwner, pHitRect, lpszContent, lpszTitle))
        return FALSE;
    m_bChildPending = TRUE;
    m_dwChildDeadline = ::GetTickCount() + CHILD_POPUP_DELAY_MS;
    return TRUE;
}

void CDlgFloat::ShowChildPopup()
{
    if (m_pChildPopup != nullptr)
        m_pChildPopup->PopupShow();
    m_bChildPending = FALSE;
}

void CDlgFloat::HideChildPopup()
{
    if (m_pChildPopup != nullptr && ::IsWindow(m_pChildPopup->m_hWnd))
        m_pChildPopup->ShowWindow(SW_HIDE);
    // Also drops a popup that is scheduled but not yet shown.
    m_bChildPending = FALSE;
}

int CDlgFloat::SetChildPopupTexts(LPCTSTR lpszContent, LPCTSTR lpszTitle)
{
    return m_pChildPopup != nullptr ? m_pChildPopup->PopupSetTexts(lpszContent, lpszTitle) : 0;
}

BOOL CDlgFloat::PopupFor(CWnd*, const RECT*, LPCTSTR, LPCTSTR)
{
    // By default a popup has nothing to show, so PrepareChildPopup schedules none.
    return FALSE;
}

void CDlgFloat::PopupShow() {}

BOOL CDlgFloat::PopupAttach(int, int, LPCTSTR, LPCTSTR, CDlgFloat*)
{
    return FALSE;
}

BOOL CDlgFloat::PopupSetTexts(LPCTSTR, LPCTSTR)
{
    return FALSE;
}

// ---------------------------------------------------------------------------------------------
// Mouse and focus

void CDlgFloat::OnMouseMove(UINT nFlags, CPoint point)
{
    // A request lasts for one leave message, so it is made again after OnMouseLeave has cleared
    // the flag, and retried on each move until it is granted.
    if (!m_bLeaveTracking)
    {
        m_bLeaveTracking = TrackMouse(TME_LEAVE, HOVER_DEFAULT, m_hWnd);
    }
    if (m_bChildPending)
        m_dwChildDeadline = ::GetTickCount() + CHILD_POPUP_DELAY_MS;
    // Only the left button alone counts; with Ctrl or Shift held nFlags differs and no drag
    // starts.
    if (nFlags == MK_LBUTTON && m_bDragMovable && HitTestButton(point) == nullptr)
    {
        if (m_bAutoHide)
            m_dwAutoHideDeadline = ::GetTickCount() + AUTO_HIDE_MS;
        CPoint ptScreen = point;
        ClientToScreen(&ptScreen);
        // A press on the caption is simulated, which makes the system move the window. The message
        // carries screen coordinates, hence the conversion.
        PostMessage(WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(ptScreen.x, ptScreen.y));
        return;
    }
    m_nHoverState = HOVER_INSIDE;
    UpdateButtonStates(&point, CFloatButton::STATE_HOVER, CFloatButton::STATE_LEFT);
}

void CDlgFloat::OnMouseLeave()
{
    m_bLeaveTracking = FALSE;
    m_nHoverState = HOVER_OUTSIDE;
    UpdateButtonStates(nullptr, CFloatButton::STATE_LEFT, CFloatButton::STATE_NONE);
}

void CDlgFloat::OnLButtonDown(UINT, CPoint point)
{
    // Capture brings the button release here even when it happens outside the window. It is not
    // taken where a drag may start, because the system's move loop needs the mouse itself.
    if (!m_bDragMovable || HitTestButton(point) != nullptr)
        SetCapture();
    UpdateButtonStates(&point, CFloatButton::STATE_PRESSED, CFloatButton::STATE_NORMAL);
}

void CDlgFloat::OnLButtonUp(UINT, CPoint point)
{
    if (::GetCapture() == m_hWnd)
        ::ReleaseCapture();
    // A release in this mode only hides the window; the buttons are not updated, and OnShowWindow
    // clears the flag for the next time.
    if (m_bHideOnRelease)
        ShowWindow(SW_HIDE);
    else
        UpdateButtonStates(&point, CFloatButton::STATE_NORMAL, CFloatButton::STATE_NONE);
}

void CDlgFloat::OnRButtonUp(UINT, CPoint point)
{
    UpdateButtonStates(&point, CFloatButton::STATE_RCLICK, CFloatButton::STATE_NONE);
}

void CDlgFloat::OnKillFocus(CWnd* pNewWnd)
{
    CDialog::OnKillFocus(pNewWnd);
    if (::GetCapture() == m_hWnd)
        ::ReleaseCapture();
    m_nHoverState = HOVER_OUTSIDE;
    UpdateButtonStates(nullptr, CFloatButton::STATE_LEFT, CFloatButton::STATE_NONE);
    HideChildPopup();
    // When focus is lost while the cursor is over the visible companion window, the dialog stays
    // open in spite of auto-hide, so the user can work in the companion.
    if (m_pCompanion != nullptr && ::IsWindow(m_pCompanion->m_hWnd) &&
        m_pCompanion->IsWindowVisible())
    {
        POINT pt;
        ::GetCursorPos(&pt);
        CRect rcCompanion;
        m_pCompanion->GetWindowRect(&rcCompanion);
        if (rcCompanion.PtInRect(pt))
            return;
    }
    if (m_bAutoHide && IsWindowVisible())
        ShowWindow(SW_HIDE);
}

void CDlgFloat::OnShowWindow(BOOL bShow, UINT nStatus)
{
    CDialog::OnShowWindow(bShow, nStatus);
    // Only hiding needs a clean-up: a hidden window must not keep the mouse captured.
    if (bShow)
        return;
    if (::GetCapture() == m_hWnd)
        ::ReleaseCapture();
    m_bHideOnRelease = FALSE;
}

// ---------------------------------------------------------------------------------------------

void CDlgFloat::OnDestroy()
{
    for (INT_PTR i = 0; i < m_childWnds.GetSize(); ++i)
        delete m_childWnds[i];
    m_childWnds.RemoveAll();
    CDialog::OnDestroy();
    if (m_bButtonTips)
        CXSystemTip::GetInstance()->DelSystemTips(m_hWnd);
    // Turned off so that the later timer update no longer counts auto-hide as a user.
    m_bAutoHide = FALSE;
    UpdateHoverTimer();
    // Called before the popup and the items are deleted, so they can still be used in it. From the
    // destructor it is skipped, as the derived part no longer exists.
    if (!m_bInDestructor)
        OnFloatDestroy();
    DeleteChildPopup();
    for (INT_PTR i = 0; i < m_items.GetSize(); ++i)
        delete m_items[i];
    m_items.RemoveAll();
    m_nHoverState = HOVER_NONE;
    DeleteMemDC();
    // The slots point at items that have just been deleted, so they must not outlive them.
    for (CFloatButton*& pSlot : m_pCheckedRadio)
        pSlot = nullptr;
    // The first update above may have left the timer running for the child popup or the hover
    // state. With both gone now, this one stops it.
    UpdateHoverTimer();
    m_bLeaveTracking = FALSE;
}
