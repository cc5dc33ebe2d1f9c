/*
 * Holds a low and a high value within two limits and lets the user move them by dragging two
 * thumbs or with the arrow keys. Painting also does the geometry: Paint sets the boxes and the
 * histogram area, and DrawThumbs derives the track width and the thumb rectangles that the mouse
 * and key handlers read, so input relies on an earlier paint. Moves by the user go to the parent
 * at once through a registered message, and in histogram mode the release of a thumb sends one
 * more. The parent also draws the background on request.
 */
#include "screening/controls/RangeSlider.h"

#include "platform/win/gdi/Image.h"
#include "platform/wqframe/ResourceManager.h"
#include "screening/controls/XGMessages.h"
#include "core/base/TrackMouse.h"
#include "ui/draw/MyMemDC.h"

#include <algorithm>
#include <cmath>

IMPLEMENT_DYNAMIC(CRangeSlider, CWnd)

namespace rangeslider
{

constexpr LPCTSTR kClassName = "MFCRangeSlider";
constexpr COLORREF kThumbKey = RGB(5, 3, 94);
constexpr COLORREF kBoxFill = RGB(245, 245, 245);
constexpr COLORREF kBoxFrame = RGB(172, 172, 172);

// A double that is sure to fit an int: NaN and infinities give 0, the rest is clamped.
int ToIntSafe(double v)
{
    if (!std::isfinite(v))
        return 0;
    v = std::clamp(v, -2.0e9, 2.0e9);
    return static_cast<int>(v);
}

} // namespace rangeslider

CRangeSlider::CRangeSlider()
{
    // Create needs the window class, so it is registered before a window can be made.
    RegisterWindowClass();
    GetRangeMessage();
}

CRangeSlider::~CRangeSlider()
{
    if (::IsWindow(m_hWnd))
        DestroyWindow();
}

// Later sliders find the class already registered and return early. Its procedure is the plain
// default one; MFC hooks the window during creation and so routes messages to WindowProc.
void CRangeSlider::RegisterWindowClass()
{
    WNDCLASS wc{};
    if (::GetClassInfo(AfxGetInstanceHandle(), rangeslider::kClassName, &wc))
        return;
    wc.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS;
    wc.lpfnWndProc = ::DefWindowProc;
    wc.hInstance = AfxGetInstanceHandle();
    wc.hCursor = ::LoadCursor(nullptr, IDC_ARROW);
    wc.lpszClassName = rangeslider::kClassName;
    if (!::RegisterClass(&wc))
        AfxThrowResourceException();
}

// Windows gives the same number for the same string throughout a session, so a parent can compare
// an incoming message with this result.
UINT CRangeSlider::GetRangeMessage()
{
    static const UINT s_nMessage =
        ::RegisterWindowMessage("RANGE_CHANGED{2E7439A4-12DB-42a2-BB95-3462B3EC39CE}CRangeSlider");
    return s_nMessage;
}

BOOL CRangeSlider::Create(DWORD dwStyle, const RECT& rect, CWnd* pParent, UINT nID)
{
    return CWnd::Create(rangeslider::kClassName, "", dwStyle, rect, pParent, nID);
}

void CRangeSlider::LoadSkin()
{
    CResourceManager* pSkin = CResourceManager::getInstance();
    m_pImgUp = pSkin->GetAppImage("xuangu_rangeslider_up");
    m_pImgOver = pSkin->GetAppImage("xuangu_rangeslider_over");
    m_pImgDown = pSkin->GetAppImage("xuangu_rangeslider_down");
    m_pImgDisable = pSkin->GetAppImage("xuangu_rangeslider_disable");
    m_pImgBack = pSkin->GetAppImage("xuangu_rangeslider_bk");
    if (::IsWindow(m_hWnd) && IsWindowVisible())
        Repaint();
}

// The limits may come in either order: 10 and 0 give 0..10. The selection is then pulled inside
// them.
void CRangeSlider::SetRange(double a, double b)
{
    m_dMin = std::min(a, b);
    m_dMax = std::max(a, b);
    NormalizeRange();
    Repaint();
}

// The low value must not exceed the high one: NormalizeRange corrects values outside the limits
// but does not swap a reversed pair that lies within them.
void CRangeSlider::SetSelection(double dLow, double dHigh)
{
    m_dLow = dLow;
    m_dHigh = dHigh;
    NormalizeRange();
    Repaint();
}

// A corrected edge can push the other along. With limits 5..10, a selection of 2..3 first gets low
// 5 and then high 5; with limits 0..10, 12..15 becomes 10..10. Notifications are sent
// synchronously, so the parent's handler runs between these steps.
void CRangeSlider::NormalizeRange()
{
    if (m_dMin > m_dLow)
    {
        m_dLow = m_dMin;
        Notify(CHANGED_LOW);
        if (m_dLow > m_dHigh)
        {
            m_dHigh = m_dLow;
            Notify(CHANGED_HIGH);
        }
    }
    if (m_dMax < m_dHigh)
    {
        m_dHigh = m_dMax;
        Notify(CHANGED_HIGH);
        if (m_dHigh < m_dLow)
        {
            m_dLow = m_dHigh;
            Notify(CHANGED_LOW);
        }
    }
}

// The largest count is clamped to fit a WORD. Nothing is repainted here, so the new bars appear
// with the next paint.
void CRangeSlider::SetDistribution(int nLargest, const CWordArray& arrCounts)
{
    m_nLargest = static_cast<WORD>(std::clamp(nLargest, 0, 0xFFFF));
    m_arrCounts.Copy(arrCounts);
}

void CRangeSlider::SetNameUnit(const CString& strName, const CString& strUnit)
{
    m_strName = strName;
    m_strUnit = strUnit;
}

// Sends the kind of change and the slider's window, and waits for the parent's handler. Without a
// window it does nothing, so values can be set quietly before Create.
void CRangeSlider::Notify(int nWhat)
{
    if (!::IsWindow(m_hWnd))
        return;
    if (CWnd* pParent = GetParent())
        pParent->SendMessage(GetRangeMessage(), static_cast<WPARAM>(nWhat),
                             reinterpret_cast<LPARAM>(m_hWnd));
}

void CRangeSlider::Repaint()
{
    if (::IsWindow(m_hWnd))
        Invalidate(FALSE);
}

int CRangeSlider::ValueToPos(double v) const
{
    // The negated test also catches a NaN span. Adding 0.5 rounds to the nearest pixel: on a track
    // of 160 with limits 0..10, the value 5 gives 80.5 and so 80.
    const double dSpan = m_dMax - m_dMin;
    if (!(dSpan > 0) || m_nTrackWidth <= 0)
        return 0;
    return rangeslider::ToIntSafe(m_nTrackWidth * (v - m_dMin) / dSpan + 0.5);
}

CString CRangeSlider::FormatBoxValue(double v)
{
    CString str;
    // Cuts the value off after one decimal where the format alone would round: 2.79 shows as 2.7,
    // not 2.8.
    str.Format("%.1f", std::isfinite(v) ? std::trunc(v * 10) / 10 : 0.0);
    return str;
}

// Heights follow the logarithm, so small counts stay visible beside large ones: a count of 10 with
// a largest of 100 in an area of 25 gives half of it, 12 pixels. A count of 0 is taken as 0.1,
// whose negative logarithm ends at the floor of 1.
int CRangeSlider::BarHeight(int nCount, int nLargest, int nAreaHeight)
{
    const double dCount = nCount > 0 ? nCount : 0.1;
    const double dLargest = nLargest > 0 ? nLargest : 0.1;
    // A largest count of 1 (or none) has no scale: every bar is the 1-px floor.
    const double dLogLargest = std::log(dLargest);
    int h = 0;
    if (dLogLargest > 0)
        h = rangeslider::ToIntSafe(std::log(dCount) * nAreaHeight / dLogLargest);
    // The upper bound is kept at 1 or more because std::clamp requires it not to lie below the
    // lower one.
    return std::clamp(h, 1, std::max(nAreaHeight, 1));
}

// Disabled comes before dragging, and dragging before hovering, so the thumb at rest keeps its
// normal image during a drag even with the cursor over it. The hover test needs the rectangles
// DrawThumbs has just set.
CImage* CRangeSlider::GetThumbImage(int nPart) const
{
    if (IsDisabled())
        return m_pImgDisable;
    if (m_bDragging)
        return nPart == m_nDragPart ? m_pImgDown : m_pImgUp;
    POINT pt{};
    if (::IsWindow(m_hWnd) && ::GetCursorPos(&pt))
    {
        ::ScreenToClient(m_hWnd, &pt);
        const CRect& rc = nPart == 0 ? m_rcLowThumb : m_rcHighThumb;
        if (rc.PtInRect(pt))
            return m_pImgOver;
    }
    return m_pImgUp;
}

CFont* CRangeSlider::GetTextFont() const
{
    if (m_hFont != nullptr)
        return CFont::FromHandle(m_hFont);
    return CResourceManager::getInstance()->GetAppFont("smalltext");
}

void CRangeSlider::Paint(CDC* pDC)
{
    CRect rc;
    if (::IsWindow(m_hWnd))
        GetClientRect(&rc);
    pDC->SetMapMode(MM_TEXT);
    pDC->SetBkMode(TRANSPARENT);
    if (::IsWindow(m_hWnd))
        if (CWnd* pParent = GetParent())
        {
            // The parent gets the slider's area in its own coordinates and paints first, since
            // anything drawn earlier would be covered. The rectangle is a local, valid only during
            // the call.
            CRect rcInParent = rc;
            MapWindowPoints(pParent, &rcInParent);
            pParent->SendMessage(WM_XG_SLIDER_BACKGROUND, reinterpret_cast<WPARAM>(pDC),
                                 reinterpret_cast<LPARAM>(&rcInParent));
        }
    // In a client area 300 wide and 60 high, the boxes span 10..50 and 250..290, with the
    // histogram between them from 60 to 240 and from 25 to 50 downwards.
    m_rcLowBox.SetRect(rc.left + 10, rc.bottom - 30, rc.left + 50, rc.bottom - 10);
    m_rcHighBox.SetRect(rc.right - 50, rc.bottom - 30, rc.right - 10, rc.bottom - 10);
    m_rcHistogram.SetRect(rc.left + 60, rc.bottom - 35, rc.right - 60, rc.bottom - 10);

    {
        CBrush brush(rangeslider::kBoxFill);
        CPen pen(PS_SOLID, 1, rangeslider::kBoxFrame);
        CBrush* pOldBrush = pDC->SelectObject(&brush);
        CPen* pOldPen = pDC->SelectObject(&pen);
        pDC->RoundRect(&m_rcLowBox, CPoint(3, 3));
        pDC->RoundRect(&m_rcHighBox, CPoint(3, 3));
        // The old objects go back before the scope ends, because a brush or pen must not be
        // deleted while selected in a device context.
        pDC->SelectObject(pOldPen);
        pDC->SelectObject(pOldBrush);
    }
    DrawHistogram(pDC);

    CResourceManager* pSkin = CResourceManager::getInstance();
    const COLORREF clrFrame = pSkin->GetAppColor("frame_active");
    CFont* pOldFont = nullptr;
    if (CFont* pFont = GetTextFont())
        pOldFont = pDC->SelectObject(pFont);
    if (!m_strName.IsEmpty())
    {
        const CSize size = pDC->GetTextExtent(m_strName);
        // The name is left out when the slider is too low for it to end above the boxes.
        if (rc.top + 5 + size.cy < m_rcLowBox.top)
        {
            pDC->SetTextColor(clrFrame);
            pDC->TextOut(rc.left, rc.top + 5, m_strName);
        }
    }
    pDC->SetTextColor(RGB(0, 0, 0));
    CRect rcBox = m_rcLowBox;
    pDC->DrawText(FormatBoxValue(m_dLow), &rcBox, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
    rcBox = m_rcHighBox;
    pDC->DrawText(FormatBoxValue(m_dHigh), &rcBox, DT_SINGLELINE | DT_CENTER | DT_VCENTER);

    if (CFont* pSmall = pSkin->GetAppFont("smalltext"))
        pDC->SelectObject(pSmall);
    pDC->SetTextColor(clrFrame);
    CRect rcAxis(rc.left + 60, rc.bottom - 10, rc.right - 60, rc.bottom);
    CString str;
    str.Format("%.0f", m_dMin);
    pDC->DrawText(str, &rcAxis, DT_SINGLELINE | DT_LEFT | DT_VCENTER);
    str.Format("%.0f", m_dMax);
    pDC->DrawText(str, &rcAxis, DT_SINGLELINE | DT_RIGHT | DT_VCENTER);
    if (pOldFont != nullptr)
        pDC->SelectObject(pOldFont);

    DrawThumbs(pDC, rc);
}

void CRangeSlider::DrawHistogram(CDC* pDC)
{
    const int n = static_cast<int>(m_arrCounts.GetSize());
    if (n <= 0)
        return;
    // Bars share a whole-pixel width: 10 bars in 180 pixels get 179 / 10 = 17 each, of which one
    // is the gap. With more bars than pixels the width is 0 and none is drawn.
    const int w = (m_rcHistogram.Width() - 1) / n;
    if (w <= 0)
        return;
    CBrush brush(CResourceManager::getInstance()->GetAppColor("frame_active"));
    for (int i = 0; i < n; ++i)
    {
        const int h = BarHeight(m_arrCounts[i], m_nLargest, m_rcHistogram.Height());
        CRect rcBar(m_rcHistogram.left + i * w + 1, m_rcHistogram.bottom - h,
                    m_rcHistogram.left + (i + 1) * w, m_rcHistogram.bottom);
        pDC->FillRect(&rcBar, &brush);
    }
}

void CRangeSlider::DrawThumbs(CDC* pDC, const CRect& rc)
{
    m_nThumbWidth = m_pImgUp != nullptr && !m_pImgUp->IsNull() ? m_pImgUp->GetWidth() : 10;
    // Both thumbs need room beside the track, and the width must be set before ValueToPos uses it.
    // The high thumb is shifted by one thumb width, so equal values put the thumbs side by side:
    // with a histogram of 180, thumbs of 10 and the value 5 in 0..10, they cover 140..150 and
    // 150..160.
    m_nTrackWidth = m_rcHistogram.Width() - 2 * m_nThumbWidth;
    const int nLeft = rc.left + 60;
    m_rcLowThumb.SetRect(nLeft + ValueToPos(m_dLow), 0, nLeft + ValueToPos(m_dLow) + m_nThumbWidth,
                         rc.Height());
    const int nHighLeft = nLeft + m_nThumbWidth + ValueToPos(m_dHigh);
    m_rcHighThumb.SetRect(nHighLeft, 0, nHighLeft + m_nThumbWidth, rc.Height());
    for (int nPart = 0; nPart < 2; ++nPart)
    {
        CImage* pImage = GetThumbImage(nPart);
        if (pImage == nullptr || pImage->IsNull())
            continue;
        const CRect& rcThumb = nPart == 0 ? m_rcLowThumb : m_rcHighThumb;
        const int cy = pImage->GetHeight();
        pImage->TransparentBlt(pDC->GetSafeHdc(), rcThumb.left, m_rcHistogram.bottom - cy,
                               pImage->GetWidth(), cy, rangeslider::kThumbKey);
    }
}

void CRangeSlider::OnPaintMessage()
{
    // Constructed before the early return, because it validates the update region; otherwise
    // WM_PAINT would keep coming.
    CPaintDC dc(this);
    CRect rcClip;
    dc.GetClipBox(&rcClip);
    if (rcClip.IsRectEmpty())
        GetClientRect(&rcClip);
    if (rcClip.IsRectEmpty())
        return;
    CMyMemDC mem(rcClip, &dc);
    CBitmap* pOld = mem.SelectObject(mem.GetBitmap());
    mem.FillSolidRect(&rcClip, dc.GetBkColor());
    Paint(&mem);
    mem.CopyTo(&dc);
    // The bitmap has to leave the memory context before that context is destroyed.
    mem.SelectObject(pOld);
}

void CRangeSlider::OnButtonDown(CPoint pt)
{
    SetFocus();
    Repaint();
    if (m_bDragging)
        return;
    int nPart = -1;
    if (m_rcLowThumb.PtInRect(pt))
        nPart = 0;
    else if (m_rcHighThumb.PtInRect(pt))
        nPart = 1;
    if (nPart < 0)
        return;
    const CRect& rc = nPart == 0 ? m_rcLowThumb : m_rcHighThumb;
    m_nDragPart = nPart;
    m_bDragging = 1;
    // Remembers how far from the thumb's centre it was gripped, so that it does not jump on the
    // first move. The capture keeps the moves coming when the pointer leaves the window.
    m_ptGrab = CPoint(pt.x - rc.CenterPoint().x, pt.y - rc.CenterPoint().y);
    SetCapture();
}

void CRangeSlider::OnMove(CPoint pt)
{
    if (!m_bDragging)
    {
        // The hover and leave messages asked for here cause the repaints that switch the thumb's
        // hover image on and off.
        TrackMouse(TME_HOVER | TME_LEAVE, 30, m_hWnd);
        return;
    }
    CRect rc;
    GetClientRect(&rc);
    const int x = pt.x - (rc.left + 60) - m_ptGrab.x;
    const double dSpan = m_dMax - m_dMin;
    int nWhat = CHANGED_NONE;
    // No scale (equal limits, a track of no pixels): the thumbs stay where they are.
    if (m_nTrackWidth > 0 && dSpan > 0)
    {
        if (m_nDragPart == 0)
        {
            const double dOld = m_dLow;
            // Inverts the placing in DrawThumbs. A thumb at 140..150 gripped at 147 has x = 147 -
            // 60 - 2 = 85; less half a thumb that is 80, and 80 / 160 * 10 gives 5. The value
            // stops at the other thumb and at the limit, so the two cannot cross.
            double d = m_dMin + static_cast<double>(x - m_nThumbWidth / 2) / m_nTrackWidth * dSpan;
            if (d >= m_dHigh)
                d = m_dHigh;
            if (d <= m_dMin)
                d = m_dMin;
            m_dLow = d;
            if (m_dLow != dOld)
                nWhat = CHANGED_LOW;
        }
        else
        {
            const double dOld = m_dHigh;
            // One and a half thumb widths are taken off here, because the high thumb stands one
            // width further right.
            double d =
                m_dMin + static_cast<double>(x - m_nThumbWidth * 3 / 2) / m_nTrackWidth * dSpan;
            if (d <= m_dLow)
                d = m_dLow;
            if (d >= m_dMax)
                d = m_dMax;
            m_dHigh = d;
            if (m_dHigh != dOld)
                nWhat = CHANGED_HIGH;
        }
    }
    // Sent for each move of a drag, with CHANGED_NONE when the value stayed the same.
    Notify(nWhat);
    Repaint();
}

void CRangeSlider::OnButtonUp()
{
    if (!m_bDragging)
        return;
    m_bDragging = 0;
    ReleaseCapture();
    Repaint();
    if (m_bHistogramMode)
        if (CWnd* pParent = GetParent())
            pParent->SendMessage(WM_XG_RANGE_RELEASED,
                                 reinterpret_cast<WPARAM>(m_strUnit.GetString()),
                                 reinterpret_cast<LPARAM>(m_hWnd));
}

void CRangeSlider::OnKey(UINT nChar)
{
    if ((nChar != VK_LEFT && nChar != VK_RIGHT) || (::GetKeyState(VK_CONTROL) & 0x8000) != 0)
        return;
    if (IsDisabled() || m_nTrackWidth <= 0)
        return;
    // The value of one pixel, which is the key step. With limits 0..10 on a track of 160 it is
    // 0.0625, so Right turns 2..5 (pixels 32 and 80) into 2.0625..5.0625. Shift moves just the
    // high value.
    const double s = (m_dMax - m_dMin) / m_nTrackWidth;
    if (!(s > 0) || !std::isfinite(s))
        return;
    const bool bShift = (::GetKeyState(VK_SHIFT) & 0x8000) != 0;
    int nLow = rangeslider::ToIntSafe((m_dLow - m_dMin) / s + 0.5);
    int nHigh = rangeslider::ToIntSafe((m_dHigh - m_dMin) / s + 0.5);
    const int nStep = nChar == VK_RIGHT ? 1 : -1;
    nHigh += nStep;
    if (!bShift)
        nLow += nStep;
    // A step that would leave the track is dropped for both values, so the span does not shrink at
    // the ends; the parent is still notified.
    if (nLow >= 0 && nHigh <= m_nTrackWidth)
    {
        m_dLow = m_dMin + nLow * s;
        m_dHigh = m_dMin + nHigh * s;
    }
    Notify(bShift ? CHANGED_HIGH : CHANGED_BOTH);
    Repaint();
}

LRESULT CRangeSlider::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    const CPoint pt(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
    switch (message)
    {
    case WM_CREATE:
    {
        const LRESULT r = CWnd::WindowProc(message, wParam, lParam);
        LoadSkin();
        return r;
    }
    case WM_PAINT:
        OnPaintMessage();
        return 0;
    case WM_ERASEBKGND:
        // Reports the background as erased, since painting covers it from the memory bitmap and a
        // separate erase would flicker.
        return 1;
    case WM_SETFONT:
        m_hFont = reinterpret_cast<HFONT>(wParam);
        if (LOWORD(lParam) != 0)
            Repaint();
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(m_hFont);
    case WM_GETDLGCODE:
        // Without this a dialog would use the arrow keys to move the focus, and OnKey would not
        // see them.
        return DLGC_WANTARROWS;
    case WM_LBUTTONDOWN:
        OnButtonDown(pt);
        break;
    case WM_MOUSEMOVE:
        OnMove(pt);
        break;
    case WM_LBUTTONUP:
        OnButtonUp();
        break;
    case WM_MOUSEHOVER:
    case WM_MOUSELEAVE:
        Repaint();
        break;
    case WM_KEYDOWN:
        OnKey(static_cast<UINT>(wParam));
        break;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    {
        const LRESULT r = CWnd::WindowProc(message, wParam, lParam);
        Repaint();
        return r;
    }
    default:
        break;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}
