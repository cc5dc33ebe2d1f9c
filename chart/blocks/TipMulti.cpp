/*
 * Shows lines of text in a layered popup bubble whose arrow marks an anchor point. Popup measures
 * m_arLines and picks the placement flags; Layout turns those into the body and arrow rectangles
 * that painting and hit testing both read. Mouse moves set the hot line, which a later button-up
 * uses to open a news title. The lines must be filled before ShowAt, because Popup sizes the
 * window from them, and Hide empties them again.
 */
#include "chart/blocks/TipMulti.h"

#include "platform/win/gdi/Image.h"
#include "platform/wqframe/ResourceManager.h"
#include "ui/dialogs/DlgNewsContent.h"
#include "ui/draw/SkinImage.h"

#include <algorithm>

namespace tipmulti
{

constexpr COLORREF kColorKey = RGB(255, 0, 255);
constexpr int kArrowWidth = 13;
constexpr int kArrowHeight = 9;

COLORREF Color(const char* pszKey)
{
    return CResourceManager::getInstance()->GetAppColor(pszKey);
}

CFont* Font(const char* pszKey)
{
    return CResourceManager::getInstance()->GetAppFont(pszKey);
}

} // namespace tipmulti

IMPLEMENT_DYNAMIC(CTipMulti, CWnd)

BEGIN_MESSAGE_MAP(CTipMulti, CWnd)
ON_WM_CREATE()
ON_WM_DESTROY()
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_SIZE()
ON_WM_MOUSEMOVE()
ON_WM_MOUSELEAVE()
ON_WM_LBUTTONUP()
ON_WM_TIMER()
ON_WM_SETFOCUS()
END_MESSAGE_MAP()

CTipMulti::CTipMulti() = default;

// The window goes while the object is still a CTipMulti, so its message map still routes
// WM_DESTROY to OnDestroy.
CTipMulti::~CTipMulti()
{
    if (::IsWindow(m_hWnd))
        DestroyWindow();
}

// The 100 by 100 size is provisional, as Popup sets the real one. OnCreate runs inside CreateEx,
// so m_hOwnerWnd is still null there.
BOOL CTipMulti::Create(CWnd* pBlock)
{
    LPCTSTR lpszClass = AfxRegisterWndClass(0, ::LoadCursor(nullptr, IDC_ARROW), nullptr, nullptr);
    const HWND hParent = CWnd::SafeHwnd(pBlock);
    if (!CreateEx(0, lpszClass, "", WS_POPUP, 0, 0, 100, 100, hParent, nullptr))
        return FALSE;
    m_hOwnerWnd = hParent;
    return TRUE;
}

int CTipMulti::OnCreate(LPCREATESTRUCT lpCreateStruct)
{
    if (CWnd::OnCreate(lpCreateStruct) == -1)
        return -1;
    m_fontArial.CreateFont(14, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                           OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH,
                           "ARIAL");
    {
        CClientDC dc(this);
        CFont* pOld = nullptr;
        if (CFont* pFont = tipmulti::Font("smalltext"))
            pOld = dc.SelectObject(pFont);
        const CSize sz = dc.GetTextExtent("示例W", 5);
        m_nLineHeight = sz.cy;
        // Rounds the average width per byte up: an extent of 31 gives (31 + 4) / 5 = 7. Popup
        // later overwrites both measures.
        m_nTextWidth = (sz.cx + 4) / 5;
        if (pOld)
            dc.SelectObject(pOld);
    }
    // The colour key needs the layered style first. Only LWA_COLORKEY is given, so the alpha of
    // 255 plays no part.
    ModifyStyleEx(0, WS_EX_LAYERED);
    ::SetLayeredWindowAttributes(m_hWnd, tipmulti::kColorKey, 255, LWA_COLORKEY);
    m_pArrowUp = CResourceManager::getInstance()->GetAppImage("chart_mine_tiparrowup");
    m_pArrowDown = CResourceManager::getInstance()->GetAppImage("chart_mine_tiparrowdown");
    return 0;
}

void CTipMulti::OnDestroy()
{
    m_fontArial.DeleteObject();
    if (m_nHideTimer != 0)
    {
        KillTimer(HIDE_TIMER);
        m_nHideTimer = 0;
    }
    CWnd::OnDestroy();
}

void CTipMulti::Popup()
{
    if (!::IsWindow(m_hWnd))
        return;
    // Only x is tested, yet the cursor position replaces both coordinates.
    CPoint ptAnchor(m_nAnchorX, m_nAnchorY);
    if (m_nAnchorX == 0)
        ::GetCursorPos(&ptAnchor);

    int a = 0;
    int s = 0;
    {
        CClientDC dc(this);
        CFont* pOld = nullptr;
        if (CFont* pFont = tipmulti::Font("smalltext"))
            pOld = dc.SelectObject(pFont);
        for (INT_PTR i = 0; i < m_arLines.GetSize(); ++i)
            a = std::max(a, static_cast<int>(dc.GetTextExtent(m_arLines[i]).cx));
        // Four spaces in the same font serve as the horizontal padding added to the widest line.
        s = dc.GetTextExtent("    ").cx;
        if (pOld)
            dc.SelectObject(pOld);
    }
    m_nTextWidth = a;
    m_nLineHeight = LINE_HEIGHT;
    const int nCount = static_cast<int>(m_arLines.GetSize());
    m_bMore = nCount > MAX_LINES;
    m_nShownLines = std::min(nCount, static_cast<int>(MAX_LINES));

    CRect rcArea;
    if (CWnd* pMain = AfxGetMainWnd(); pMain && ::IsWindow(pMain->GetSafeHwnd()))
        pMain->GetClientRect(&rcArea);
    else
        rcArea.SetRect(0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN));

    int x = 0;
    // The window is shifted so that the arrow image stays near the anchor. With the anchor at 500,
    // the right placement starts at 462 and draws the arrow at 492; the left placement ends at 538
    // and draws it at 495.
    if (ptAnchor.x + a + s + 20 < rcArea.Width())
    {
        m_nPlacement = PLACE_RIGHT;
        x = ptAnchor.x - 38;
    }
    else
    {
        m_nPlacement = PLACE_LEFT;
        x = ptAnchor.x + 38 - a - s;
    }
    // Three lines need 3 * 16 + 26 = 74 pixels. With the anchor at y 700 in an area 768 high, 700
    // + 74 + 20 exceeds the height and 74 fits above, so the tip goes to y 624 and ends 2 pixels
    // over the anchor. If it fits neither way, it stays below.
    const int h = m_nShownLines * LINE_HEIGHT + 26;
    int y = ptAnchor.y + 8;
    if (ptAnchor.y + h + 20 >= rcArea.Height() && h < ptAnchor.y)
    {
        m_nPlacement |= PLACE_ABOVE;
        y = ptAnchor.y - h - 2;
    }
    else
        m_nPlacement |= PLACE_BELOW;

    // The row of dots needs 10 pixels more: with the arrow on top it spans 333 to 349, within a
    // height of 356.
    const int nHeight = m_bMore ? MAX_LINES * LINE_HEIGHT + 36 : h;
    SetWindowPos(&CWnd::wndTop, x, y, a + s, nHeight, SWP_NOACTIVATE);
    // Called directly because WM_SIZE does not come when the size is unchanged, while the
    // placement flags may have flipped.
    Layout();
    Invalidate(FALSE);
}

void CTipMulti::ShowAt(BOOL bShow, CWnd* pOwner, int x, int y)
{
    m_nAnchorX = x;
    m_nAnchorY = y;
    m_nHotLine = -1;
    if (!bShow)
    {
        Hide();
        return;
    }
    // Placed before it is shown, so it does not appear at its old position first.
    Popup();
    if (!::IsWindow(m_hWnd))
        return;
    Invalidate(FALSE);
    ShowWindow(SW_SHOWNOACTIVATE);
    m_pOwner = pOwner;
}

void CTipMulti::Hide()
{
    m_nAnchorX = 0;
    m_nAnchorY = 0;
    if (::IsWindow(m_hWnd))
        ShowWindow(SW_HIDE);
    // m_nShownLines and m_arTitles keep their values here; PaintContent and OnLButtonUp take
    // account of that.
    m_arLines.RemoveAll();
    m_pOwner = nullptr;
    if (m_nHideTimer != 0)
    {
        if (::IsWindow(m_hWnd))
            KillTimer(HIDE_TIMER);
        m_nHideTimer = 0;
    }
}

void CTipMulti::StartHideTimer()
{
    m_bAutoHide = TRUE;
    m_nHideDelay = HIDE_DELAY;
    if (!::IsWindow(m_hWnd))
        return;
    if (m_nHideTimer != 0)
        KillTimer(HIDE_TIMER);
    // m_nHideTimer is nonzero just while the timer runs, and stays 0 if SetTimer fails, so the
    // other methods can test it before killing or starting one.
    m_nHideTimer = SetTimer(HIDE_TIMER, m_nHideDelay, nullptr) ? HIDE_TIMER : 0;
}

// The answer depends on the message alone: TRUE comes back even if the tip was already hidden.
BOOL CTipMulti::HideOnMessage(const MSG* pMsg)
{
    if (pMsg == nullptr)
        return FALSE;
    switch (pMsg->message)
    {
    case WM_NCLBUTTONDOWN:
    case WM_NCRBUTTONDOWN:
    case WM_KEYDOWN:
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
        Hide();
        return TRUE;
    default:
        return FALSE;
    }
}

void CTipMulti::OnSize(UINT nType, int cx, int cy)
{
    CWnd::OnSize(nType, cx, cy);
    Layout();
}

// Splits the client area into 9 rows for the arrow and the rest for the body. A 200 by 74 window
// placed below and to the right gets the arrow at (40, 0)-(53, 9) and a body from y 9 to 74.
void CTipMulti::Layout()
{
    if (!::IsWindow(m_hWnd))
        return;
    GetClientRect(&m_rcClient);
    const bool bAbove = (m_nPlacement & PLACE_ABOVE) != 0;
    const bool bLeft = (m_nPlacement & PLACE_LEFT) != 0;
    const int x = bLeft ? m_rcClient.right - 53 : m_rcClient.left + 40;
    const int y = bAbove ? m_rcClient.bottom - tipmulti::kArrowHeight : m_rcClient.top;
    m_rcArrow.SetRect(x, y, x + tipmulti::kArrowWidth, y + tipmulti::kArrowHeight);
    m_rcBody = m_rcClient;
    if (bAbove)
        m_rcBody.bottom -= tipmulti::kArrowHeight;
    else
        m_rcBody.top += tipmulti::kArrowHeight;
}

// Rows follow each other without gaps: with the body at y 9, row 1 spans 29 to 45. Passing
// m_nShownLines gives the row for the dots.
CRect CTipMulti::LineRect(int i) const
{
    const int nTop = m_rcBody.top + 4 + LINE_HEIGHT * i;
    return CRect(m_rcBody.left + 15 - (i == 0 ? 12 : 0), nTop, m_rcBody.right - 4,
                 nTop + LINE_HEIGHT);
}

CRect CTipMulti::TextArea() const
{
    return CRect(m_rcBody.left + 3, m_rcBody.top + 4, m_rcBody.right - 4,
                 m_rcBody.top + 4 + LINE_HEIGHT * m_nShownLines);
}

// Painting takes only the arrow's y from m_rcArrow; its x comes from here, 10 pixels off that
// rectangle's left edge.
int CTipMulti::GetArrowImageX() const
{
    return (m_nPlacement & PLACE_LEFT) ? m_rcClient.right - 43 : m_rcClient.left + 30;
}

BOOL CTipMulti::OnEraseBkgnd(CDC*)
{
    // OnPaint covers the whole client area, so erasing first would only add flicker.
    return TRUE;
}

void CTipMulti::OnPaint()
{
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    if (rc.IsRectEmpty())
        return;
    CDC memDC;
    memDC.CreateCompatibleDC(&dc);
    CBitmap bitmap;
    bitmap.CreateCompatibleBitmap(&dc, rc.Width(), rc.Height());
    CBitmap* pOldBitmap = memDC.SelectObject(&bitmap);
    PaintContent(&memDC);
    dc.BitBlt(0, 0, rc.Width(), rc.Height(), &memDC, 0, 0, SRCCOPY);
    // The bitmap is destroyed before memDC, so it must be deselected by then.
    memDC.SelectObject(pOldBitmap);
}

void CTipMulti::PaintContent(CDC* pDC)
{
    CDC& memDC = *pDC;
    CRect rc;
    GetClientRect(&rc);
    memDC.FillSolidRect(&rc, tipmulti::kColorKey);

    // The bubble covers its whole body; the arrow's rows stay keyed out.
    CRgn rgn;
    rgn.CreateRoundRectRgn(m_rcBody.left, m_rcBody.top, m_rcBody.right, m_rcBody.bottom, 3, 3);
    CBrush brushFill(tipmulti::Color("tips_bk"));
    CBrush brushFrame(tipmulti::Color("tipmulti_line"));
    memDC.FillRgn(&rgn, &brushFill);
    memDC.FrameRgn(&rgn, &brushFrame, 1, 1);

    const bool bAbove = (m_nPlacement & PLACE_ABOVE) != 0;
    CImage* pArrow = bAbove ? m_pArrowDown : m_pArrowUp;
    // Drawn after the frame and moved one pixel towards the body.
    DrawImageAt(pArrow, GetArrowImageX(), &memDC, bAbove ? m_rcArrow.top - 1 : m_rcArrow.top + 1);

    memDC.SetBkMode(TRANSPARENT);
    CFont* pOldFont = nullptr;
    if (CFont* pFont = tipmulti::Font("smalltext"))
        pOldFont = memDC.SelectObject(pFont);
    const COLORREF clrHot = tipmulti::Color("stockname");
    const COLORREF clrText = tipmulti::Color("valueexplain");
    // The second test matters after Hide, which empties the lines but leaves the count.
    for (int i = 0; i < m_nShownLines && i < m_arLines.GetSize(); ++i)
    {
        COLORREF clr = clrText;
        // A clickable tip lights up as a whole; otherwise only the line under the mouse does.
        if (m_bClickable)
            clr = m_bHover ? clrHot : clrText;
        else if (i == m_nHotLine)
            clr = clrHot;
        memDC.SetTextColor(clr);
        CRect rcLine = LineRect(i);
        memDC.DrawText(m_arLines[i], &rcLine, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    }
    if (m_bMore)
    {
        memDC.SetTextColor(clrText);
        CRect rcMore = LineRect(m_nShownLines);
        memDC.DrawText(".....", -1, &rcMore, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
    if (pOldFont)
        memDC.SelectObject(pOldFont);
}

void CTipMulti::OnMouseMove(UINT nFlags, CPoint point)
{
    ::SetCursor(::LoadCursor(nullptr, IDC_ARROW));
    // Windows ends the tracking once it has reported a leave, so each move requests it again;
    // OnMouseLeave depends on it.
    TRACKMOUSEEVENT tme{sizeof(TRACKMOUSEEVENT), TME_HOVER | TME_LEAVE, m_hWnd, 200};
    ::TrackMouseEvent(&tme);
    if (m_bClickable)
    {
        const bool bIn = TextArea().PtInRect(point) && m_arLines.GetSize() > 0;
        m_nHotLine = (bIn || m_pClickCallback != nullptr) ? 0 : -1;
        m_bHover = m_nHotLine == 0;
    }
    else
    {
        m_nHotLine = -1;
        for (int i = 0; i < m_nShownLines; ++i)
            if (LineRect(i).PtInRect(point))
            {
                m_nHotLine = i;
                break;
            }
    }
    Invalidate(FALSE);
    // The mouse is back, so the countdown stops until OnMouseLeave starts a full one.
    if (m_bAutoHide && m_nHideTimer != 0)
    {
        KillTimer(HIDE_TIMER);
        m_nHideTimer = 0;
    }
    CWnd::OnMouseMove(nFlags, point);
}

void CTipMulti::OnMouseLeave()
{
    // Without auto-hide the tip closes the moment the mouse leaves.
    if (!m_bAutoHide)
    {
        Hide();
        return;
    }
    m_nHotLine = -1;
    m_bHover = FALSE;
    Invalidate(FALSE);
    if (m_nHideTimer == 0)
        m_nHideTimer = SetTimer(HIDE_TIMER, m_nHideDelay, nullptr) ? HIDE_TIMER : 0;
}

void CTipMulti::OnLButtonUp(UINT nFlags, CPoint point)
{
    // A callback takes the click wherever it falls, and no news is opened.
    if (m_pClickCallback != nullptr)
    {
        m_pClickCallback->OnTipClick();
        return;
    }
    if (m_nHotLine < 0 || m_nHotLine >= m_nShownLines || m_pOwner == nullptr)
    {
        CWnd::OnLButtonUp(nFlags, point);
        return;
    }
    const int nLine = m_nHotLine;
    // Taken before Hide, which clears m_pOwner.
    const HWND hOwner = m_pOwner->GetSafeHwnd();
    if (m_nHideTimer != 0)
    {
        KillTimer(HIDE_TIMER);
        m_nHideTimer = 0;
    }
    if (m_bAutoHide)
        Hide();
    // The line number also indexes m_arTitles, so titles and lines must be in the same order.
    CDlgNewsContent::GetInstance()->ShowNews(hOwner, m_arTitles, nLine);
}

void CTipMulti::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent != HIDE_TIMER)
    {
        CWnd::OnTimer(nIDEvent);
        return;
    }
    // Windows timers repeat until killed, so the countdown is stopped after its first tick.
    Hide();
    KillTimer(HIDE_TIMER);
    m_nHideTimer = 0;
}

void CTipMulti::OnSetFocus(CWnd* pOldWnd)
{
    // The tip never keeps the keyboard: it goes straight back.
    if (pOldWnd != nullptr && ::IsWindow(pOldWnd->GetSafeHwnd()))
        pOldWnd->SetFocus();
}
