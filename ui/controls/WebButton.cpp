/*
 * Draws a button from image strips and keeps two separate states, one for the body and one for the
 * small inner button. The mouse handlers change these states, invalidate and post the clicks; they
 * do not call the base class, so a mouse click gives no BN_CLICKED. DrawItem picks the frames by
 * the two states and puts background, body, inner button and text together off screen. The text is
 * held in m_strText, and the three text messages are answered from it.
 */
#include "ui/controls/WebButton.h"

#include "core/base/TrackMouse.h"
#include "platform/wqframe/ResourceManager.h"
#include "ui/draw/ParentBackground.h"

#include <algorithm>
#include <cstring>

IMPLEMENT_DYNAMIC(CWebButton, CButton)

BEGIN_MESSAGE_MAP(CWebButton, CButton)
ON_WM_SIZE()
ON_WM_MOUSEMOVE()
ON_WM_MOUSELEAVE()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_ERASEBKGND()
ON_MESSAGE(WM_SETTEXT, OnSetText)
ON_MESSAGE(WM_GETTEXT, OnGetText)
ON_MESSAGE(WM_GETTEXTLENGTH, OnGetTextLength)
END_MESSAGE_MAP()

CWebButton::~CWebButton() = default;

// The tip window is made on the first message that arrives once the button has a window. Relaying
// here lets the tip see mouse messages before they are dispatched.
BOOL CWebButton::PreTranslateMessage(MSG* pMsg)
{
    if (m_toolTip.GetSafeHwnd() == nullptr && ::IsWindow(m_hWnd))
    {
        m_toolTip.Create(this);
        m_toolTip.Activate(FALSE);
        m_toolTip.SetMaxTipWidth(400);
    }
    if (m_toolTip.GetSafeHwnd() != nullptr)
        m_toolTip.RelayEvent(pMsg);
    return CButton::PreTranslateMessage(pMsg);
}

void CWebButton::SetImages(CImage* pInnerImage, CImage* pStateImage)
{
    m_imgBackground.Destroy();
    m_pInnerImage = pInnerImage;
    m_pStateImage = pStateImage;
    // An empty rectangle contains no point, so the mouse handlers can no longer hit the inner
    // button. Before the window exists the placing is left to OnSize.
    if (m_pInnerImage == nullptr)
        m_rcInner = RECT{0, 0, 0, 0};
    else if (::IsWindow(m_hWnd))
    {
        CRect rc;
        GetClientRect(&rc);
        PlaceInnerButton(rc.Width());
    }
    if (::IsWindow(m_hWnd))
        ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE);
}

BOOL CWebButton::PreCreateWindow(CREATESTRUCT& cs)
{
    m_strText = cs.lpszName;
    // The requested class is copied under a name of its own with its window procedure and styles
    // unchanged. If it cannot be looked up, the window is created from the class as requested.
    WNDCLASS wc;
    if (cs.lpszClass != nullptr && ::GetClassInfo(AfxGetInstanceHandle(), cs.lpszClass, &wc))
    {
        wc.lpszClassName = "WebButton";
        ::RegisterClass(&wc); // already registered after the first button: that is fine
        cs.lpszClass = "WebButton";
    }
    // The button type is a number within the mask, not a set of flags, so the old one is cleared
    // before the new one is put in.
    cs.style = (cs.style & ~BS_TYPEMASK) | BS_OWNERDRAW;
    return CButton::PreCreateWindow(cs);
}

void CWebButton::PreSubclassWindow()
{
    // A button attached to an existing window, as from a dialog template, does not pass through
    // PreCreateWindow, so its type is set here.
    CButton::PreSubclassWindow();
    if ((GetStyle() & BS_TYPEMASK) != BS_OWNERDRAW)
        ModifyStyle(BS_TYPEMASK, BS_OWNERDRAW, SWP_FRAMECHANGED);
}

void CWebButton::PlaceInnerButton(int cx)
{
    if (m_pInnerImage == nullptr || m_pInnerImage->IsNull())
        return;
    // The x offset is added to the right edge, so a negative one moves the inner button inwards:
    // width 100, offset -4 and a strip 16 wide and 64 high give columns 80 to 96 and a height of
    // 16. Changed offsets count from the next size change or SetImages on.
    m_rcInner.right = cx + m_nInnerOffsetX;
    m_rcInner.left = m_rcInner.right - m_pInnerImage->GetWidth();
    m_rcInner.top = m_nInnerOffsetY;
    m_rcInner.bottom = m_nInnerOffsetY + m_pInnerImage->GetHeight() / 4;
}

void CWebButton::OnSize(UINT nType, int cx, int cy)
{
    CButton::OnSize(nType, cx, cy);
    PlaceInnerButton(cx);
}

void CWebButton::Notify(UINT nMsg)
{
    if (m_pNotifyWnd != nullptr && m_pNotifyWnd->IsWindow())
        m_pNotifyWnd->PostMessage(nMsg, reinterpret_cast<WPARAM>(this), 0);
}

void CWebButton::OnMouseMove(UINT, CPoint point)
{
    if (!m_bTracking)
    {
        // A leave request is used up by the one WM_MOUSELEAVE it brings; OnMouseLeave clears the
        // flag so that the next move asks again.
        m_bTracking = TrackMouse(TME_LEAVE, HOVER_DEFAULT, m_hWnd);
    }
    const int nInner = ::PtInRect(&m_rcInner, point) ? 1 : 0;
    if (nInner != m_nInnerState)
    {
        m_nInnerState = nInner;
        InvalidateRect(&m_rcInner, FALSE);
    }
    if (m_nState == STATE_NORMAL)
    {
        m_nState = STATE_HOT;
        Invalidate(FALSE);
    }
}

void CWebButton::OnMouseLeave()
{
    m_bTracking = FALSE;
    if (m_nState == STATE_HOT)
        m_nState = STATE_NORMAL;
    // At -1 DrawItem leaves the inner button out, so it shows only while the mouse is over the
    // control.
    m_nInnerState = -1;
    Invalidate(FALSE);
}

void CWebButton::OnLButtonDown(UINT, CPoint point)
{
    // The inner button lies on top of the body and is tested first, so pressing it leaves the
    // body's state alone.
    if (m_nInnerState == 1 && ::PtInRect(&m_rcInner, point))
    {
        m_nInnerState = 2;
        InvalidateRect(&m_rcInner, FALSE);
    }
    else if (m_nState == STATE_HOT)
    {
        // Only a hot body can be pressed. A toggle button left in STATE_SELECTED therefore posts
        // no further click until SetState takes it out of that state.
        m_nState = STATE_PRESSED;
        Invalidate(FALSE);
    }
}

void CWebButton::OnLButtonUp(UINT, CPoint point)
{
    // A mouse move after the press has already turned the inner state from 2 back to 1, so the
    // test cannot ask for 2.
    if (m_nInnerState != 0 && ::PtInRect(&m_rcInner, point))
    {
        m_nInnerState = 1;
        InvalidateRect(&m_rcInner, FALSE);
        Notify(WM_WEBBUTTON_INNER_CLICKED);
    }
    else if (m_nState == STATE_PRESSED)
    {
        m_nState = m_bToggle ? STATE_SELECTED : STATE_HOT;
        Invalidate(FALSE);
        Notify(WM_WEBBUTTON_CLICKED);
    }
}

BOOL CWebButton::OnEraseBkgnd(CDC* pDC)
{
    if (CaptureParentBackground(this, m_imgBackground))
        m_imgBackground.BitBlt(pDC->GetSafeHdc(), 0, 0);
    return TRUE;
}

void CWebButton::DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct)
{
    if (lpDrawItemStruct == nullptr)
        return;
    CRect rc;
    GetClientRect(&rc);
    if (rc.IsRectEmpty())
        return;
    CImage image;
    if (!image.Create(rc.Width(), rc.Height(), 32))
        return;
    CDC dc;
    dc.Attach(image.GetDC());
    if (CaptureParentBackground(this, m_imgBackground))
        m_imgBackground.BitBlt(dc.GetSafeHdc(), 0, 0);
    if (m_pStateImage != nullptr && !m_pStateImage->IsNull())
    {
        // A strip 100 high has frames of 20 rows; STATE_PRESSED starts at row 40.
        const int nFrame = m_pStateImage->GetHeight() / 5;
        m_pStateImage->Draw(dc.GetSafeHdc(), 0, 0, rc.Width(), rc.Height(), 0, nFrame * m_nState,
                            m_pStateImage->GetWidth(), nFrame);
    }
    if (m_pInnerImage != nullptr && !m_pInnerImage->IsNull() && m_nInnerState != -1)
    {
        const int nFrame = m_pInnerImage->GetHeight() / 4;
        const CRect rcInner(m_rcInner);
        m_pInnerImage->Draw(dc.GetSafeHdc(), rcInner.left, rcInner.top, rcInner.Width(),
                            rcInner.Height(), 0, nFrame * m_nInnerState, m_pInnerImage->GetWidth(),
                            nFrame);
    }
    CFont* pFont = GetFont();
    HGDIOBJ hOldFont =
        dc.SelectObject(pFont ? pFont->m_hObject : ::GetStockObject(DEFAULT_GUI_FONT));
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(CResourceManager::getInstance()->GetAppColor("valueexplain"));
    CRect rcText(rc);
    rcText.OffsetRect(0, 2);
    dc.DrawText(m_strText, &rcText, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
    dc.SelectObject(hOldFont);
    // The DC belongs to the image. It is detached before ReleaseDC, or the destructor of dc would
    // delete it; the old font goes back in before that.
    dc.Detach();
    image.ReleaseDC();
    image.BitBlt(lpDrawItemStruct->hDC, 0, 0);
}

LRESULT CWebButton::OnSetText(WPARAM, LPARAM lParam)
{
    // The text lives here; the window's own text is left as it was.
    m_strText = reinterpret_cast<const char*>(lParam) ? reinterpret_cast<const char*>(lParam) : "";
    Invalidate(FALSE);
    return 1;
}

LRESULT CWebButton::OnGetText(WPARAM wParam, LPARAM lParam)
{
    char* pBuffer = reinterpret_cast<char*>(lParam);
    const int nSize = static_cast<int>(wParam);
    if (pBuffer == nullptr || nSize <= 0)
        return 0;
    // The size includes the terminating zero: a text of 8 with a size of 5 copies 4 characters and
    // returns 4.
    const int n = std::min(m_strText.GetLength(), nSize - 1);
    std::memcpy(pBuffer, m_strText.GetString(), static_cast<size_t>(n));
    pBuffer[n] = 0;
    return n;
}

LRESULT CWebButton::OnGetTextLength(WPARAM, LPARAM)
{
    return m_strText.GetLength();
}
