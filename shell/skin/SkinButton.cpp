/*
 * Draws buttons, check boxes, radio buttons, group boxes and progress bars in the program's skin
 * on top of the system controls. HandleMessage turns mouse and keyboard messages into hover,
 * pressed, focus and check members, runs the control's default handling with drawing off, and
 * repaints at once. Paint composes into a memory bitmap, where GetFrameIndex picks a frame of the
 * theme's strip or a flat face stands in for a missing image. m_nKind steers all of this and must
 * be set before LoadSkin, which chooses the theme section and frame count by it. The progress bar
 * keeps no state by messages but asks the control for range and position at each paint.
 */
#include "shell/skin/SkinButton.h"

#include "core/base/ShellServices.h"
#include "platform/win/controls/Controls.h"
#include "platform/wqframe/ResourceManager.h"
#include "ui/dialogs/DialogExt.h"
#include "ui/dialogs/WindowTheme.h"

#include <algorithm>

namespace
{

// Corners of the nine-part push-button image.
constexpr int kSkinButtonCorner = 4;
// What a progress bar's images leave out.
constexpr COLORREF kSkinProgressKey = RGB(5, 3, 94);

// The face a check box or radio button shows without its image: a box of this size.
constexpr int kSkinButtonFlatBox = 13;

// One frame of a vertical strip drawn over rcDest as a nine-part image.
void DrawNinePart(const CImage& image, HDC hDC, const CRect& rcDest, int nSrcTop, int nSrcHeight)
{
    // The four corners keep their size, the edges stretch along one axis and the middle along
    // both. A frame 30 wide and 20 high drawn on 80x24 has a middle of 22x12 that is stretched to
    // 72x16.
    const int b = kSkinButtonCorner;
    const int cxImg = image.GetWidth();
    const int cxMid = cxImg - 2 * b, cyMid = nSrcHeight - 2 * b;
    const int cxDst = rcDest.Width() - 2 * b, cyDst = rcDest.Height() - 2 * b;
    // Source positions are relative to the frame, and nSrcTop moves them to its place in the
    // strip. Pieces without area are skipped, so a target 8 pixels wide gets corners and sides but
    // no middle.
    auto piece = [&](int xd, int yd, int cxd, int cyd, int xs, int ys, int cxs, int cys)
    {
        if (cxd > 0 && cyd > 0 && cxs > 0 && cys > 0)
            image.Draw(hDC, xd, yd, cxd, cyd, xs, nSrcTop + ys, cxs, cys);
    };
    const int xr = rcDest.right - b, yb = rcDest.bottom - b, ysb = nSrcHeight - b;
    piece(rcDest.left, rcDest.top, b, b, 0, 0, b, b);
    piece(xr, rcDest.top, b, b, cxImg - b, 0, b, b);
    piece(rcDest.left, yb, b, b, 0, ysb, b, b);
    piece(xr, yb, b, b, cxImg - b, ysb, b, b);
    piece(rcDest.left + b, rcDest.top, cxDst, b, b, 0, cxMid, b);
    piece(rcDest.left + b, yb, cxDst, b, b, ysb, cxMid, b);
    piece(rcDest.left, rcDest.top + b, b, cyDst, 0, b, b, cyMid);
    piece(xr, rcDest.top + b, b, cyDst, cxImg - b, b, b, cyMid);
    piece(rcDest.left + b, rcDest.top + b, cxDst, cyDst, b, b, cxMid, cyMid);
}

void FillSolid(HDC hDC, const RECT& rc, COLORREF clr)
{
    HBRUSH hBrush = ::CreateSolidBrush(clr);
    ::FillRect(hDC, &rc, hBrush);
    ::DeleteObject(hBrush);
}

void FrameSolid(HDC hDC, const RECT& rc, COLORREF clr)
{
    HBRUSH hBrush = ::CreateSolidBrush(clr);
    ::FrameRect(hDC, &rc, hBrush);
    ::DeleteObject(hBrush);
}

// Asks the parent to paint its background under the window into the DC (the program's skinned
// parents answer a WM_ERASEBKGND whose lParam is the window's screen rectangle).
void PaintParentUnder(HWND hWnd, HDC hDC)
{
    // A window without a parent leaves the DC as it was.
    const HWND hParent = ::GetParent(hWnd);
    if (hParent == nullptr)
        return;
    RECT rcWindow;
    ::GetWindowRect(hWnd, &rcWindow);
    ::SendMessage(hParent, WM_ERASEBKGND, reinterpret_cast<WPARAM>(hDC),
                  reinterpret_cast<LPARAM>(&rcWindow));
}

} // namespace

IMPLEMENT_DYNAMIC(CSkinButton, CSubclassWnd)

CSkinButton::CSkinButton()
    : m_clrText(::GetSysColor(COLOR_BTNTEXT)), m_clrDisabledText(::GetSysColor(COLOR_GRAYTEXT)),
      m_clrFace(::GetSysColor(COLOR_3DFACE)), m_clrBorder(::GetSysColor(COLOR_ACTIVEBORDER))
{
}

CSkinButton::~CSkinButton() = default;

// Can be called again for another theme, since the old image goes first. FALSE means that no image
// was loaded; the colours are taken over all the same, and drawing falls back to the flat look.
BOOL CSkinButton::LoadSkin(LPCTSTR lpszThemePath)
{
    m_image.Destroy();
    const CString strTheme = lpszThemePath != nullptr ? lpszThemePath : "";
    // A group box has no section of its own and so no image; it is drawn with lines and the
    // theme's colours.
    const char* pszKey = m_nKind == KIND_PUSHBUTTON    ? "PushButton"
                         : m_nKind == KIND_CHECKBOX    ? "CheckButton"
                         : m_nKind == KIND_RADIOBUTTON ? "RadioButton"
                                                       : nullptr;
    ButtonTheme theme;
    ReadButtonTheme(strTheme, pszKey, theme);
    // Only a file beside the theme file, and only a strip that divides into the kind's frames.
    if (pszKey != nullptr)
        LoadSkinStrip(m_image, theme.strImage, FrameCount());
    m_clrText = theme.clrText;
    m_clrDisabledText = theme.clrDisabledText;
    m_clrFace = theme.clrFace;
    m_clrBorder = theme.clrBorder;
    m_bSkinLoaded = TRUE;
    return m_image.IsNull() ? FALSE : TRUE;
}

// The strip has one frame per state, stacked downwards. A push button has normal, hover, pressed,
// disabled and focused; a check box has the first four for each of three check values, 3 x 4 = 12;
// a radio button has them for two, 2 x 4 = 8. Zero means that the kind has no strip.
int CSkinButton::FrameCount() const
{
    switch (m_nKind)
    {
    case KIND_PUSHBUTTON:
        return 5;
    case KIND_CHECKBOX:
        return 12;
    case KIND_RADIOBUTTON:
        return 8;
    }
    return 0;
}

// The tests run in order of priority: disabled wins over pressed, and focus shows only on an
// otherwise idle push button. Pressed with the pointer away looks like hover. A hovered
// indeterminate check box gives 1 + 4 x 2 = 9, a disabled checked radio button 3 + 4 = 7.
int CSkinButton::GetFrameIndex() const
{
    int nState = 0;
    if (!m_bEnabled)
        nState = 3;
    else if (m_bPressed && m_bHover)
        nState = 2;
    else if (m_bPressed || m_bHover)
        nState = 1;
    else if (m_nKind == KIND_PUSHBUTTON && m_bFocus)
        nState = 4;
    // BM_SETCHECK stores any value it is sent, so the clamp keeps the frame inside the strip.
    if (m_nKind == KIND_CHECKBOX)
        return nState + 4 * std::clamp(m_nCheck, 0, 2);
    if (m_nKind == KIND_RADIOBUTTON)
        return nState + 4 * (m_bRadioChecked ? 1 : 0);
    return nState;
}

BOOL CSkinButton::IsThreeState() const
{
    const DWORD dwType = ::GetWindowLong(m_hWnd, GWL_STYLE) & BS_TYPEMASK;
    return dwType == BS_3STATE || dwType == BS_AUTO3STATE;
}

// Lets the control do its own work, such as taking focus or capture, without drawing its system
// face over the skin. Callers repaint afterwards.
LRESULT CSkinButton::CallDefaultQuietly()
{
    // Copied before WM_SETREDRAW is sent, because that message passes through the same window and
    // replaces the thread's last message.
    const MSG msg = AfxGetThreadState()->m_lastSentMsg;
    ::SendMessage(m_hWnd, WM_SETREDRAW, FALSE, 0);
    const LRESULT lResult = CSubclassWnd::HandleMessage(msg.message, msg.wParam, msg.lParam);
    // Default handling can run other handlers that destroy the window, so callers also test it
    // before they go on.
    if (::IsWindow(m_hWnd))
        ::SendMessage(m_hWnd, WM_SETREDRAW, TRUE, 0);
    return lResult;
}

// Paints directly instead of invalidating, so a state change is on screen before the caller goes
// on, for instance before the parent hears of a click.
void CSkinButton::Repaint()
{
    if (m_hWnd != nullptr && ::IsWindowVisible(m_hWnd))
        Paint();
}

// The parent handles the click inside this call and may close the window, so callers update their
// members first and touch none afterwards.
void CSkinButton::NotifyClicked()
{
    const HWND hParent = ::GetParent(m_hWnd);
    if (hParent != nullptr)
        ::SendMessage(hParent, WM_COMMAND, MAKEWPARAM(::GetDlgCtrlID(m_hWnd), BN_CLICKED),
                      reinterpret_cast<LPARAM>(m_hWnd));
}

void CSkinButton::PaintParentBackground(HDC hDC)
{
    PaintParentUnder(m_hWnd, hDC);
}

// Returns CallDefault for what the skin does not handle. A group box reacts to neither hover nor
// press, so its mouse messages go straight through.
LRESULT CSkinButton::HandleMessage(UINT nMsg, WPARAM wParam, LPARAM lParam)
{
    const bool bGroup = m_nKind == KIND_GROUPBOX;
    switch (nMsg)
    {
    case WM_PAINT:
        Paint();
        return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    {
        const LRESULT lResult = CallDefaultQuietly();
        // A group box looks the same with focus, so gaining it needs no repaint.
        if (!(bGroup && nMsg == WM_SETFOCUS))
            Repaint();
        return lResult;
    }
    case WM_ENABLE:
    {
        const LRESULT lResult = CallDefaultQuietly();
        Repaint();
        return lResult;
    }
    case WM_ERASEBKGND:
        PaintParentBackground(reinterpret_cast<HDC>(wParam));
        return 1;
    // The check value lives in m_nCheck: both messages are answered here and not passed on, so the
    // control's own idea of its check is not consulted.
    case BM_GETCHECK:
        return m_nCheck;
    case BM_SETCHECK:
        m_nCheck = static_cast<int>(wParam);
        Repaint();
        return 0;
    case BM_SETSTATE:
    {
        if (bGroup)
            return CallDefault();
        // A radio button is told its pushed state, because its own procedure carries out the
        // click.
        if (m_nKind == KIND_RADIOBUTTON)
        {
            const LRESULT lResult = CallDefaultQuietly();
            Repaint();
            return lResult;
        }
        // The control never learns that it is pushed: the skin clicks for it.
        ::SendMessage(m_hWnd, WM_SETREDRAW, FALSE, 0);
        const LRESULT lResult = ::DefWindowProc(m_hWnd, nMsg, wParam, lParam);
        ::SendMessage(m_hWnd, WM_SETREDRAW, TRUE, 0);
        Repaint();
        return lResult;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    {
        const LRESULT lResult = CallDefaultQuietly();
        // A double click counts as a second press, so quick clicking loses none. The window is
        // tested because the focus change may have destroyed it.
        if (!bGroup && !(m_bPressed && m_bFocus) && ::IsWindow(m_hWnd))
        {
            m_bPressed = TRUE;
            m_bFocus = TRUE;
            Repaint();
        }
        return lResult;
    }
    case WM_LBUTTONUP:
    {
        if (bGroup)
            return CallDefault();
        const LRESULT lResult = CallDefaultQuietly();
        // A release without a press recorded here, such as one begun in another window, is not a
        // click.
        if (!m_bPressed || !::IsWindow(m_hWnd))
            return lResult;
        m_bPressed = FALSE;
        m_bDraggedOut = FALSE;
        Repaint();
        CRect rcClient;
        ::GetClientRect(m_hWnd, &rcClient);
        // The coordinates are read as signed values, since with the mouse captured a release left
        // of or above the window gives negative ones.
        const BOOL bInside = rcClient.PtInRect(CPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)));
        // A push button released outside is let go without a click. A radio button takes neither
        // branch, as its default handling above has done the click.
        if (m_nKind == KIND_PUSHBUTTON)
        {
            ::ReleaseCapture();
            if (bInside)
                NotifyClicked();
        }
        else if (m_nKind == KIND_CHECKBOX && bInside)
        {
            ::ReleaseCapture();
            ToggleCheck();
        }
        return lResult;
    }
    case WM_MOUSEMOVE:
    {
        if (bGroup)
            return CallDefault();
        // Tracking is asked for once per visit and again after WM_MOUSELEAVE. The hover look
        // starts when the pointer has rested for 100 milliseconds, not on entry.
        if (!m_bTracking)
        {
            TRACKMOUSEEVENT tme{sizeof(TRACKMOUSEEVENT), TME_HOVER | TME_LEAVE, m_hWnd, 100};
            m_bTracking = ::TrackMouseEvent(&tme);
        }
        CRect rcClient;
        ::GetClientRect(m_hWnd, &rcClient);
        const BOOL bInside = rcClient.PtInRect(CPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)));
        // Dragging a pressed button out drops it from frame 2 to frame 1, and coming back restores
        // it. m_bDraggedOut limits the repaint to the moment of crossing instead of each move.
        if (m_bPressed && !bInside && !m_bDraggedOut)
        {
            m_bHover = FALSE;
            m_bDraggedOut = TRUE;
            Repaint();
        }
        else if (bInside && m_bDraggedOut)
        {
            m_bHover = TRUE;
            m_bDraggedOut = FALSE;
            Repaint();
        }
        return CallDefault();
    }
    case WM_MOUSEHOVER:
        if (bGroup)
            return CallDefault();
        m_bHover = TRUE;
        Repaint();
        return 0;
    case WM_MOUSELEAVE:
        if (bGroup)
            return CallDefault();
        m_bHover = FALSE;
        m_bTracking = FALSE;
        Repaint();
        return 0;
    case WM_KEYDOWN:
    {
        const LRESULT lResult = CallDefault();
        if (!::IsWindow(m_hWnd))
            return lResult;
        // Return reports a click to the parent at once, and a check box does not change its value
        // by it.
        if (wParam == VK_RETURN)
        {
            m_bPressed = FALSE;
            Repaint();
            NotifyClicked();
        }
        else if (wParam == VK_SPACE && !(m_bPressed && m_bFocus))
        {
            m_bPressed = TRUE;
            m_bFocus = TRUE;
            m_bHover = TRUE;
            Repaint();
        }
        return lResult;
    }
    case WM_KEYUP:
    {
        const LRESULT lResult = CallDefault();
        if (wParam == VK_SPACE && (m_bPressed || m_bFocus) && ::IsWindow(m_hWnd))
        {
            // Hover is cleared too, as the key press had set it without the mouse.
            m_bPressed = FALSE;
            m_bHover = FALSE;
            Repaint();
            // The bar clicks a check box as the mouse does: its state moves on first.
            if (m_nKind == KIND_CHECKBOX)
                ToggleCheck();
            else
                NotifyClicked();
        }
        return lResult;
    }
    // Changes the text colour without a repaint, so it shows at the next one.
    case WM_USER + 1:
        m_clrText = static_cast<COLORREF>(wParam);
        return 0;
    }
    return CallDefault();
}

// The value moves 0, 1, 2, 0 for a three-state box, which tells the parent nothing. A two-state
// box turns any value but 0 into 0, and 0 into 1.
void CSkinButton::ToggleCheck()
{
    if (IsThreeState())
    {
        // Unchecked, checked, indeterminate and round again, quietly.
        m_nCheck = (std::clamp(m_nCheck, 0, 2) + 1) % 3;
        Repaint();
        return;
    }
    // The new state is in place when the parent hears of the click, so that its handler reads
    // what the user sees.
    m_nCheck = m_nCheck != 0 ? 0 : 1;
    Repaint();
    NotifyClicked();
}

// The default WM_PAINT runs first, with drawing off, to validate the update region; without it
// Windows would keep sending WM_PAINT. The picture is then composed off screen and copied in one
// go, which avoids flicker.
void CSkinButton::Paint()
{
    ::SendMessage(m_hWnd, WM_SETREDRAW, FALSE, 0);
    ::DefWindowProc(m_hWnd, WM_PAINT, 0, 0);
    ::SendMessage(m_hWnd, WM_SETREDRAW, TRUE, 0);

    // Focus and enabled state are read afresh at each paint, so GetFrameIndex does not depend on
    // having seen the messages that changed them.
    m_bFocus = ::GetFocus() == m_hWnd || m_bPressed;
    m_bEnabled = ::IsWindowEnabled(m_hWnd);
    CRect rcClient;
    ::GetClientRect(m_hWnd, &rcClient);
    if (rcClient.IsRectEmpty())
        return;
    CImage memory;
    if (!memory.Create(rcClient.Width(), rcClient.Height(), 32))
        return;
    const HDC hMemDC = memory.GetDC();
    Compose(CDC::FromHandle(hMemDC), rcClient);
    if (const HDC hDC = ::GetDC(m_hWnd))
    {
        ::BitBlt(hDC, 0, 0, rcClient.Width(), rcClient.Height(), hMemDC, 0, 0, SRCCOPY);
        ::ReleaseDC(m_hWnd, hDC);
    }
    memory.ReleaseDC();
}

void CSkinButton::Compose(CDC* pDC, const CRect& rcClient)
{
    // Comes first, so that the parent's background shows around the box and text and through clear
    // pixels of the image.
    PaintParentBackground(pDC->GetSafeHdc());
    const DWORD dwStyle = ::GetWindowLong(m_hWnd, GWL_STYLE);
    switch (m_nKind)
    {
    case KIND_PUSHBUTTON:
        if (!m_image.IsNull())
            DrawFrame(pDC, rcClient, GetFrameIndex());
        else
            DrawFlatFace(pDC, rcClient);
        DrawButtonText(pDC, CRect(rcClient.left + 4, rcClient.top + 4, rcClient.right - 4,
                                  rcClient.bottom - 4));
        break;
    case KIND_CHECKBOX:
    case KIND_RADIOBUTTON:
    {
        // This message comes back to HandleMessage, which answers with m_nCheck; m_bRadioChecked
        // is a copy of it for the frame choice.
        if (m_nKind == KIND_RADIOBUTTON)
            m_bRadioChecked = ::SendMessage(m_hWnd, BM_GETCHECK, 0, 0) != 0;
        // The box takes the size of one frame: a radio strip 13 wide and 104 high gives 13 x 13,
        // as 104 / 8 = 13.
        const int cxBox = m_image.IsNull() ? kSkinButtonFlatBox : m_image.GetWidth();
        const int cyBox =
            m_image.IsNull() ? kSkinButtonFlatBox : m_image.GetHeight() / FrameCount();
        // Centred unless the style says top or bottom: a box of 13 in a client height of 20 starts
        // at 3. BS_VCENTER is BS_TOP and BS_BOTTOM together, so the masked value is compared as a
        // whole.
        int y = rcClient.top + (rcClient.Height() - cyBox) / 2;
        const DWORD dwVert = dwStyle & BS_VCENTER;
        if (dwVert == BS_TOP)
            y = rcClient.top + 1;
        else if (dwVert == BS_BOTTOM)
            y = rcClient.bottom - 1 - cyBox;
        const CRect rcBox(rcClient.left, y, rcClient.left + cxBox, y + cyBox);
        if (!m_image.IsNull())
            DrawFrame(pDC, rcBox, GetFrameIndex());
        else
        {
            FillSolid(pDC->GetSafeHdc(), rcBox, m_clrFace);
            FrameSolid(pDC->GetSafeHdc(), rcBox, m_bEnabled ? m_clrBorder : m_clrDisabledText);
            // Without an image an indeterminate check box looks like a checked one, with a mark of
            // 7 x 7 inside the box of 13.
            const bool bMarked = m_nKind == KIND_CHECKBOX ? m_nCheck != 0 : m_bRadioChecked;
            if (bMarked)
            {
                CRect rcMark(rcBox);
                rcMark.DeflateRect(3, 3);
                FillSolid(pDC->GetSafeHdc(), rcMark, m_bEnabled ? m_clrText : m_clrDisabledText);
            }
        }
        CRect rcText(rcBox.right + 2, rcClient.top, rcClient.right, rcClient.bottom);
        if (dwVert != BS_VCENTER && dwVert != 0)
            rcText.OffsetRect(0, 1);
        if (m_nKind == KIND_RADIOBUTTON && dwVert == BS_BOTTOM)
        {
            rcText.right -= 2;
            rcText.bottom -= 2;
        }
        DrawButtonText(pDC, rcText);
        break;
    }
    case KIND_GROUPBOX:
        DrawGroupBox(pDC, rcClient);
        break;
    }
}

// A push button's frame is stretched to the target; the other kinds draw theirs unscaled at its
// top left corner. The index is clamped, so a wrong one cannot read outside the strip.
void CSkinButton::DrawFrame(CDC* pDC, const CRect& rcDest, int nFrame)
{
    const int nFrames = FrameCount();
    if (m_image.IsNull() || nFrames <= 0)
        return;
    const int cyFrame = m_image.GetHeight() / nFrames;
    nFrame = std::clamp(nFrame, 0, nFrames - 1);
    if (m_nKind == KIND_PUSHBUTTON)
        DrawNinePart(m_image, pDC->GetSafeHdc(), rcDest, nFrame * cyFrame, cyFrame);
    else
        m_image.Draw(pDC->GetSafeHdc(), rcDest.left, rcDest.top, m_image.GetWidth(), cyFrame, 0,
                     nFrame * cyFrame, m_image.GetWidth(), cyFrame);
}

void CSkinButton::DrawFlatFace(CDC* pDC, const CRect& rcClient)
{
    // Without the theme's picture: the dialog face with a one-pixel frame, the frame in the text
    // colour while the button is hovered or pressed, so the states still show.
    FillSolid(pDC->GetSafeHdc(), rcClient, m_clrFace);
    COLORREF clrFrame = m_clrBorder;
    if (!m_bEnabled)
        clrFrame = m_clrDisabledText;
    else if (m_bPressed || m_bHover)
        clrFrame = m_clrText;
    FrameSolid(pDC->GetSafeHdc(), rcClient, clrFrame);
    // An idle button with focus gets a second frame one pixel inside the first, the flat
    // counterpart of the image's fifth frame.
    if (m_bEnabled && m_bFocus && !m_bPressed && !m_bHover)
    {
        CRect rcInner(rcClient);
        rcInner.DeflateRect(1, 1);
        FrameSolid(pDC->GetSafeHdc(), rcInner, m_clrBorder);
    }
}

void CSkinButton::DrawButtonText(CDC* pDC, CRect rcText)
{
    CString strText;
    const int nLength = ::GetWindowTextLength(m_hWnd);
    ::GetWindowText(m_hWnd, strText.GetBuffer(nLength + 1), nLength + 1);
    strText.ReleaseBuffer();
    if (strText.IsEmpty())
        return;
    const DWORD dwStyle = ::GetWindowLong(m_hWnd, GWL_STYLE);
    // DrawText honours DT_VCENTER and DT_BOTTOM for single lines only, so multi-line text starts
    // at the top of its rectangle.
    UINT nFormat = (dwStyle & BS_MULTILINE) ? DT_WORDBREAK : DT_SINGLELINE;
    switch (dwStyle & BS_VCENTER)
    {
    case BS_TOP:
        break;
    case BS_BOTTOM:
        nFormat |= DT_BOTTOM;
        break;
    default:
        nFormat |= DT_VCENTER;
    }
    // BS_CENTER is BS_LEFT and BS_RIGHT together. With neither bit set, a push button centres its
    // text and the other kinds start at the left.
    switch (dwStyle & BS_CENTER)
    {
    case BS_LEFT:
        nFormat |= DT_LEFT;
        break;
    case BS_RIGHT:
        nFormat |= DT_RIGHT;
        break;
    case BS_CENTER:
        nFormat |= DT_CENTER;
        break;
    default:
        nFormat |= m_nKind == KIND_PUSHBUTTON ? DT_CENTER : DT_LEFT;
    }
    // A null font means that none was set, and the DC's current one is used. A font selected here
    // is taken out again at the end, as the window does not own the DC's old one.
    const HFONT hFont = reinterpret_cast<HFONT>(::SendMessage(m_hWnd, WM_GETFONT, 0, 0));
    const HGDIOBJ hOldFont = hFont != nullptr ? pDC->SelectObject(hFont) : nullptr;
    pDC->SetBkMode(TRANSPARENT);
    pDC->SetTextColor(m_bEnabled ? m_clrText : m_clrDisabledText);
    pDC->DrawText(strText, -1, &rcText, nFormat);
    if (hOldFont != nullptr)
        pDC->SelectObject(hOldFont);
}

void CSkinButton::DrawGroupBox(CDC* pDC, const CRect& rcClient)
{
    CString strText;
    const int nLength = ::GetWindowTextLength(m_hWnd);
    ::GetWindowText(m_hWnd, strText.GetBuffer(nLength + 1), nLength + 1);
    strText.ReleaseBuffer();
    // The spaces keep the frame line from touching the caption.
    strText = " " + strText + " ";
    const HFONT hFont = reinterpret_cast<HFONT>(::SendMessage(m_hWnd, WM_GETFONT, 0, 0));
    const HGDIOBJ hOldFont = hFont != nullptr ? pDC->SelectObject(hFont) : nullptr;
    const CSize szText = pDC->GetTextExtent(strText);

    const DWORD dwStyle = ::GetWindowLong(m_hWnd, GWL_STYLE);
    int xText = rcClient.left + 10;
    if ((dwStyle & BS_CENTER) == BS_CENTER)
        xText = rcClient.left + (rcClient.Width() - szText.cx) / 2;
    else if ((dwStyle & BS_CENTER) == BS_RIGHT)
        xText = rcClient.right - 10 - szText.cx;
    CRect rcText(xText, rcClient.top, xText + szText.cx, rcClient.top + szText.cy);

    CRect rcBox(rcClient);
    rcBox.DeflateRect(1, 1);
    // The frame's upper edge runs through the middle of the caption: with text 12 pixels high it
    // lies 6 below the top.
    rcBox.top = rcClient.top + szText.cy / 2;
    pDC->SaveDC();
    // Leaves the caption's rectangle out of the drawing, so the line breaks there and the parent's
    // background stays visible behind the text.
    pDC->ExcludeClipRect(&rcText);
    CPen pen(PS_SOLID, 1, m_clrDisabledText);
    CPen* pOldPen = pDC->SelectObject(&pen);
    CGdiObject* pOldBrush = pDC->SelectStockObject(NULL_BRUSH);
    pDC->RoundRect(rcBox.left, rcBox.top, rcBox.right, rcBox.bottom, 6, 6);
    pDC->SelectObject(pOldPen);
    pDC->SelectObject(pOldBrush);
    // Lifts the clipping again, without which the caption could not be drawn into the rectangle
    // just excluded.
    pDC->RestoreDC(-1);

    pDC->SetBkMode(TRANSPARENT);
    pDC->SetTextColor(m_clrText);
    pDC->DrawText(strText, -1, &rcText, DT_SINGLELINE | DT_VCENTER | DT_NOCLIP);
    if (hOldFont != nullptr)
        pDC->SelectObject(hOldFont);
}

// ---------------------------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CSkinProgress, CSubclassWnd)

CSkinProgress::CSkinProgress()
{
    m_nKind = KIND_PROGRESS;
}

// The theme path is not used: both images come from the resource manager and are not freed here.
// TRUE does not mean they were found; Paint checks each before drawing it.
BOOL CSkinProgress::LoadSkin(LPCTSTR)
{
    CResourceManager* pManager = CResourceManager::getInstance();
    m_pImageBk = pManager->GetAppImage("window_progress_bk");
    m_pImageThumb = pManager->GetAppImage("window_progress_thumb");
    m_bSkinLoaded = TRUE;
    return TRUE;
}

// Position 25 in a range of 0 to 100 on a width of 200 gives 25 x 200 / 100 = 50. The product is
// formed in 64 bits because a large range times the width can exceed an int. An empty range counts
// as one step, which avoids a division by zero.
int CSkinProgress::ThumbWidth(int nLower, int nUpper, int nPos, int nWidth)
{
    if (nUpper <= nLower)
        nUpper = nLower + 1;
    nPos = std::clamp(nPos, nLower, nUpper);
    return static_cast<int>(static_cast<long long>(nPos - nLower) * nWidth / (nUpper - nLower));
}

LRESULT CSkinProgress::HandleMessage(UINT nMsg, WPARAM wParam, LPARAM lParam)
{
    switch (nMsg)
    {
    case WM_PAINT:
        ::DefWindowProc(m_hWnd, WM_PAINT, 0, 0);
        Paint();
        return 0;
    case WM_ERASEBKGND:
        ::DefWindowProc(m_hWnd, nMsg, wParam, lParam);
        return 1;
    }
    return CallDefault();
}

void CSkinProgress::Paint()
{
    // With FALSE as its first argument PBM_GETRANGE still fills the structure with both limits.
    PBRANGE range{};
    ::SendMessage(m_hWnd, PBM_GETRANGE, FALSE, reinterpret_cast<LPARAM>(&range));
    m_nLower = range.iLow;
    m_nUpper = range.iHigh;
    m_nPos = static_cast<int>(::SendMessage(m_hWnd, PBM_GETPOS, 0, 0));
    if (m_nUpper <= m_nLower)
        m_nUpper = m_nLower + 1;
    m_nPos = std::clamp(m_nPos, m_nLower, m_nUpper);

    CRect rcWindow;
    ::GetWindowRect(m_hWnd, &rcWindow);
    // The window's size is used and not the client's, to match GetWindowDC below, so that the
    // picture also covers the control's border.
    const int cx = rcWindow.Width(), cy = rcWindow.Height();
    CImage memory;
    if (cx <= 0 || cy <= 0 || !memory.Create(cx, cy, 32))
        return;
    const HDC hMemDC = memory.GetDC();
    // What shows where an image is missing or leaves pixels out.
    PaintParentUnder(m_hWnd, hMemDC);
    auto draw = [hMemDC](CImage* pImage, int nWidth, int nHeight)
    {
        if (pImage == nullptr || pImage->IsNull() || nWidth <= 0)
            return;
        // The images are held by pointer and may be drawn elsewhere, so the key colour is set for
        // this one draw and the previous one put back.
        const LONG nOld = pImage->SetTransparentColor(static_cast<LONG>(kSkinProgressKey));
        pImage->Draw(hMemDC, 0, 0, nWidth, nHeight, 0, 0, pImage->GetWidth(), pImage->GetHeight());
        pImage->SetTransparentColor(nOld);
    };
    draw(m_pImageBk, cx, cy);
    // Drawn second, over the background. The whole thumb image is squeezed into the filled width
    // rather than cut off, and a width of 0 draws nothing.
    draw(m_pImageThumb, ThumbWidth(m_nLower, m_nUpper, m_nPos, cx), cy);
    if (const HDC hDC = ::GetWindowDC(m_hWnd))
    {
        ::BitBlt(hDC, 0, 0, cx, cy, hMemDC, 0, 0, SRCCOPY);
        ::ReleaseDC(m_hWnd, hDC);
    }
    memory.ReleaseDC();
}
