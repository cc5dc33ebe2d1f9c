/*
 * Replaces the caption, caption buttons, frame and rounded outline of a subclassed window with
 * ones drawn from the theme's images and colours. LoadSkin has to succeed before Attach, which
 * copies the window's style bits into flags and then strips them from the window, so layout, hit
 * testing and painting work from those flags. HandleMessage is the entry for everything
 * afterwards: HitTest turns a mouse position into a hit code, the non-client mouse messages record
 * the hot and pressed button, and PaintNonClient redraws from that state. A completed click is
 * sent back to the window as a WM_SYSCOMMAND. The skin is given up on WM_DESTROY, after which
 * messages just pass through.
 */
#include "shell/skin/SkinWin.h"

#include "core/base/ShellServices.h"
#include "platform/win/gdi/Image.h"
#include "platform/win/user/Menu.h"
#include "shell/skin/StandardSkins.h"
#include "ui/dialogs/WindowTheme.h"

#include <algorithm>

namespace
{

// The top and right gaps are in window coordinates, measured from the window's own corner and not
// from the client area.
constexpr int kSkinWinButtonTop = 2;
constexpr int kSkinWinButtonRightGap = 5;
// Shared by SetRoundRegion and DrawBorder, so that the border lines follow the edge at which the
// window is cut off.
constexpr int kSkinWinCorner = 5;
// Columns of the caption image that keep their width when it is stretched over the strip.
constexpr int kSkinWinCaptionEdge = 4;

// Replaces whatever the bitmap held; after a failure it is left empty, since the old one is
// deleted before the file is read.
BOOL LoadBitmapFile(CBitmap& bitmap, const CString& strPath)
{
    bitmap.DeleteObject();
    CImage image;
    if (FAILED(image.Load(strPath)) || image.IsNull())
        return FALSE;
    // Detach hands the bitmap handle over, so the local CImage no longer deletes it when it goes
    // out of scope.
    return bitmap.Attach(image.Detach());
}

// An empty bitmap measures 0 by 0, which gives callers an empty rectangle instead of an error.
SIZE BitmapSize(const CBitmap& bitmap)
{
    BITMAP bm{};
    if (bitmap.GetSafeHandle() == nullptr ||
        ::GetObject(bitmap.GetSafeHandle(), sizeof(bm), &bm) == 0)
        return SIZE{0, 0};
    return SIZE{bm.bmWidth, bm.bmHeight};
}

// Part of a bitmap at (x, y), the pixels of the transparent colour left out.
void DrawTransparentBitmap(HDC hDC, const CBitmap& bitmap, int x, int y, int cx, int cy, int xSrc,
                           int ySrc, int cxSrc, int cySrc, COLORREF clrTransparent)
{
    if (bitmap.GetSafeHandle() == nullptr || cx <= 0 || cy <= 0)
        return;
    // A bitmap is drawn by way of a memory DC. The old object is selected back before that DC is
    // deleted, so the theme bitmap is free to be selected again at the next paint.
    const HDC hSrc = ::CreateCompatibleDC(hDC);
    const HGDIOBJ hOld = ::SelectObject(hSrc, bitmap.GetSafeHandle());
    ::TransparentBlt(hDC, x, y, cx, cy, hSrc, xSrc, ySrc, cxSrc, cySrc, clrTransparent);
    ::SelectObject(hSrc, hOld);
    ::DeleteDC(hSrc);
}

} // namespace

IMPLEMENT_DYNAMIC(CSkinWin, CSubclassWnd)

CSkinWin::CSkinWin()
{
    m_nKind = KIND_DIALOG;
}

// Detaches first, so that no message reaches this object while its images are being released.
CSkinWin::~CSkinWin()
{
    if (IsAttached())
        Attach(nullptr);
    FreeSkin();
}

// Leaves m_bSkinLoaded as it is; callers have to clear it themselves, or painting would go on with
// empty bitmaps.
void CSkinWin::FreeSkin()
{
    for (CBitmap* pBitmap :
         {&m_bmpCaption, &m_bmpMax, &m_bmpMin, &m_bmpClose, &m_bmpRestore, &m_bmpHelp})
        pBitmap->DeleteObject();
    m_fontCaption.DeleteObject();
    // Only forgotten, not destroyed: the icon came from WM_GETICON and belongs to the window.
    m_hIcon = nullptr;
}

// All or nothing: the flag goes down first and is raised only after every image has loaded, and a
// failure half way frees the images read so far. A failed reload therefore leaves no skin, not the
// previous one.
BOOL CSkinWin::LoadSkin(LPCTSTR lpszThemePath)
{
    if (m_bSkinLoaded)
        FreeSkin();
    m_bSkinLoaded = FALSE;
    const CString strTheme = lpszThemePath != nullptr ? lpszThemePath : "";
    DialogFrameTheme theme;
    if (!ReadDialogFrameTheme(strTheme, theme))
    {
        FreeSkin();
        return FALSE;
    }
    // The order has to match that of theme.strImages, because both are walked with the same index.
    CBitmap* const images[FRAMEIMAGE_COUNT] = {&m_bmpCaption, &m_bmpMax,     &m_bmpMin,
                                               &m_bmpClose,   &m_bmpRestore, &m_bmpHelp};
    for (int i = 0; i < FRAMEIMAGE_COUNT; ++i)
        if (!LoadBitmapFile(*images[i], theme.strImages[i]))
        {
            FreeSkin();
            return FALSE;
        }
    m_clrCaptionText = theme.clrCaptionText;
    m_clrCaptionGrayText = theme.clrCaptionGrayText;
    m_clrFace = theme.clrFace;
    m_clrTransparent = theme.clrTransparent;
    m_clrBorderInner = theme.clrBorderInner;
    m_clrBorderOuter = theme.clrBorderOuter;
    m_nBorderWidth = theme.nBorderWidth;
    CreateGdiFont("宋体", 0, DEFAULT_CHARSET, m_fontCaption, -12, 6, FW_BOLD);
    m_bSkinLoaded = TRUE;
    return TRUE;
}

// A null window detaches. Otherwise a loaded skin is required, since the caption height is taken
// from its image.
BOOL CSkinWin::Attach(HWND hWnd)
{
    if (hWnd == nullptr)
    {
        m_bAttached = FALSE;
        return CSubclassWnd::Attach(nullptr);
    }
    if (!m_bSkinLoaded)
        return FALSE;
    CSubclassWnd::Attach(hWnd);
    m_bAttached = TRUE;
    // Read before SetWindowLong below clears the caption, menu and box bits; from then on the
    // flags are the only record of which buttons the window had.
    const DWORD dwStyle = static_cast<DWORD>(::GetWindowLong(hWnd, GWL_STYLE));
    const DWORD dwExStyle = static_cast<DWORD>(::GetWindowLong(hWnd, GWL_EXSTYLE));
    m_bThickFrame = (dwStyle & WS_THICKFRAME) != 0;
    m_bMinBox = (dwStyle & WS_MINIMIZEBOX) != 0;
    m_bMaxBox = (dwStyle & WS_MAXIMIZEBOX) != 0;
    m_bSysMenu = (dwStyle & WS_SYSMENU) != 0;
    m_bContextHelp = (dwExStyle & WS_EX_CONTEXTHELP) != 0;
    m_bCloseEnabled = m_bSysMenu;
    // WS_CAPTION is made of two bits, WS_BORDER and WS_DLGFRAME, so both are compared; a window
    // with just a border does not count as having a caption.
    m_bHasCaption = (dwStyle & WS_CAPTION) == WS_CAPTION;
    // 1 marks the maximise button as disabled, 2 the minimise button, -1 neither. A window with
    // only one of the two boxes still shows both buttons, the other one greyed.
    m_nDisabledButton = -1;
    if (m_bMinBox && !m_bMaxBox)
        m_nDisabledButton = 1;
    else if (m_bMaxBox && !m_bMinBox)
        m_nDisabledButton = 2;
    CWnd::FromHandle(hWnd)->GetWindowText(m_strCaption);
    if (m_bHasCaption)
    {
        // The system draws no caption, system menu or border of its own any more; the other
        // bits (pop-up, visibility, clipping, the dialog's own) stay.
        const DWORD dwFrameBits =
            WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
        ::SetWindowLong(hWnd, GWL_STYLE,
                        static_cast<LONG>((dwStyle & ~dwFrameBits) |
                                          (m_bThickFrame ? WS_THICKFRAME : 0) | DS_MODALFRAME));
    }
    // The caption image holds two rows, the active look above the inactive one. An image 60 pixels
    // high gives a caption of 30.
    m_nCaptionHeight = BitmapSize(m_bmpCaption).cy / 2;
    // These widths serve hit testing, the title's position and the minimum height; the painted
    // frame and the client area use m_nBorderWidth from the theme.
    m_nLeftBorder = m_nRightBorder = m_nBottomBorder = 2;
    m_bActive = TRUE;
    if (m_bHasCaption)
        SetRoundRegion();
    return TRUE;
}

CRect CSkinWin::WindowRect() const
{
    CRect rc;
    ::GetWindowRect(m_hWnd, &rc);
    return rc;
}

// A region has a fixed size, so this has to run again after each size change, as WM_SIZE does. The
// extra pixel makes up for the right and bottom edges that the region leaves out.
void CSkinWin::SetRoundRegion()
{
    const CRect rc = WindowRect();
    m_hRgn =
        ::CreateRoundRectRgn(0, 0, rc.Width() + 1, rc.Height() + 1, kSkinWinCorner, kSkinWinCorner);
    // The window owns the region from here on.
    ::SetWindowRgn(m_hWnd, m_hRgn, TRUE);
}

// Minimise and maximise exist as a pair as soon as the window has either box. Codes that are not
// buttons, including 0 and -1, give FALSE, so callers may pass a raw hit code.
BOOL CSkinWin::ButtonExists(int nHit) const
{
    switch (nHit)
    {
    case HTCLOSE:
        return m_bSysMenu;
    case HTMAXBUTTON:
    case HTMINBUTTON:
        return m_bMinBox || m_bMaxBox;
    case HTHELP:
        return m_bContextHelp;
    }
    return FALSE;
}

// For the close button this answers as of the last paint, because ComposeCaption refreshes
// m_bCloseEnabled from the system menu.
BOOL CSkinWin::ButtonEnabled(int nHit)
{
    if (!ButtonExists(nHit))
        return FALSE;
    if (nHit == HTCLOSE)
        return m_bCloseEnabled;
    if (nHit == HTMAXBUTTON)
        return m_nDisabledButton != 1;
    if (nHit == HTMINBUTTON)
        return m_nDisabledButton != 2;
    return TRUE;
}

// Maximise turns into restore while the window is zoomed. While it is minimised, the minimise
// button becomes restore, or has no image if there is a maximise box; DrawButton then draws
// nothing there.
CBitmap* CSkinWin::ButtonImage(int nHit) const
{
    auto* self = const_cast<CSkinWin*>(this);
    switch (nHit)
    {
    case HTCLOSE:
        return &self->m_bmpClose;
    case HTMAXBUTTON:
        return ::IsZoomed(m_hWnd) ? &self->m_bmpRestore : &self->m_bmpMax;
    case HTMINBUTTON:
        if (::IsIconic(m_hWnd))
            return m_bMaxBox ? nullptr : &self->m_bmpRestore;
        return &self->m_bmpMin;
    case HTHELP:
        return &self->m_bmpHelp;
    }
    return nullptr;
}

// Walks from the right edge and steps left by the width of each existing button. In a window 400
// wide with 20 by 80 images, close spans 375 to 395 and maximise 355 to 375, both from row 2 to
// 22; without a system menu, maximise moves to 375 to 395.
CRect CSkinWin::GetButtonRect(int nHit) const
{
    if (!ButtonExists(nHit) || m_hWnd == nullptr)
        return CRect();
    int x = WindowRect().Width() - kSkinWinButtonRightGap;
    // From the right: close, maximise, minimise, help; a missing button leaves no gap.
    for (int nButton : {HTCLOSE, HTMAXBUTTON, HTMINBUTTON, HTHELP})
    {
        if (!ButtonExists(nButton))
            continue;
        // Measured from the normal images even while restore is shown, so the layout stays put
        // when the window is maximised.
        const CBitmap& bitmap = nButton == HTCLOSE       ? m_bmpClose
                                : nButton == HTMAXBUTTON ? m_bmpMax
                                : nButton == HTMINBUTTON ? m_bmpMin
                                                         : m_bmpHelp;
        const SIZE size = BitmapSize(bitmap);
        const CRect rc(x - size.cx, kSkinWinButtonTop, x, kSkinWinButtonTop + size.cy / 4);
        if (nButton == nHit)
            return rc;
        x -= size.cx;
    }
    return CRect();
}

// The point is relative to the window's top left corner. The order of the tests decides where
// areas overlap: buttons and icon lie inside the caption rectangle and must come before it.
int CSkinWin::HitTest(CPoint pt) const
{
    const CRect rcWindow = WindowRect();
    const int cx = rcWindow.Width(), cy = rcWindow.Height();
    if (m_bHasCaption)
    {
        for (int nHit : {HTCLOSE, HTMAXBUTTON, HTMINBUTTON, HTHELP})
            if (GetButtonRect(nHit).PtInRect(pt))
                return nHit;
        const int nIcon = ::GetSystemMetrics(SM_CXSMICON);
        // Centres the icon area one pixel low: a caption of 30 and an icon of 16 give rows 8 to
        // 23.
        const int yIcon = (m_nCaptionHeight - nIcon) / 2 + 1;
        if (CRect(m_nLeftBorder, yIcon, m_nLeftBorder + nIcon, yIcon + nIcon).PtInRect(pt))
            return HTSYSMENU;
    }
    if (m_bThickFrame)
    {
        // The bottom right grip is a square of small-icon size, much larger than the thin edges.
        // It is tested before the right and bottom edges, which would otherwise claim part of it.
        const int nCorner = ::GetSystemMetrics(SM_CXSMICON);
        if (CRect(0, 0, m_nLeftBorder, m_nCaptionHeight).PtInRect(pt))
            return HTTOPLEFT;
        if (CRect(cx - m_nRightBorder, 0, cx, m_nCaptionHeight).PtInRect(pt))
            return HTTOPRIGHT;
        if (CRect(0, cy - m_nBottomBorder, m_nLeftBorder, cy).PtInRect(pt))
            return HTBOTTOMLEFT;
        if (CRect(cx - nCorner, cy - nCorner, cx, cy).PtInRect(pt))
            return HTBOTTOMRIGHT;
        if (CRect(0, m_nCaptionHeight, m_nLeftBorder, cy - m_nBottomBorder).PtInRect(pt))
            return HTLEFT;
        if (CRect(cx - m_nRightBorder, m_nCaptionHeight, cx, cy - m_nBottomBorder).PtInRect(pt))
            return HTRIGHT;
        if (CRect(m_nLeftBorder, cy - m_nBottomBorder, cx - m_nRightBorder, cy).PtInRect(pt))
            return HTBOTTOM;
        if (CRect(m_nLeftBorder, 0, cx - m_nRightBorder, m_nBottomBorder).PtInRect(pt))
            return HTTOP;
    }
    if (m_bHasCaption &&
        CRect(m_nLeftBorder, 5, cx - m_nRightBorder, m_nCaptionHeight).PtInRect(pt))
        return HTCAPTION;
    if (CRect(m_nLeftBorder, m_nCaptionHeight, cx - m_nRightBorder, ::GetSystemMetrics(SM_CYMENU))
            .PtInRect(pt))
        return HTMENU;
    // Zero is HTNOWHERE; WM_NCHITTEST takes it as a sign to ask the default handling.
    return 0;
}

// Button images hold four frames stacked from top to bottom: normal, hot, pressed, disabled. In an
// image 80 pixels high, frame 2 starts at row 40.
void CSkinWin::DrawButton(HDC hDC, int nHit, int nFrame)
{
    const CRect rc = GetButtonRect(nHit);
    CBitmap* pBitmap = ButtonImage(nHit);
    if (rc.IsRectEmpty() || pBitmap == nullptr)
        return;
    const SIZE size = BitmapSize(*pBitmap);
    const int cyFrame = size.cy / 4;
    DrawTransparentBitmap(hDC, *pBitmap, rc.left, rc.top, size.cx, cyFrame, 0,
                          std::clamp(nFrame, 0, 3) * cyFrame, size.cx, cyFrame, m_clrTransparent);
}

// Draws background, icon, title and buttons into a DC whose origin is the window's corner, so
// button rectangles apply unchanged. The close state is refreshed before the buttons are drawn,
// because ButtonEnabled depends on it.
void CSkinWin::ComposeCaption(HDC hDC, int cx)
{
    const SIZE size = BitmapSize(m_bmpCaption);
    const int cyHalf = m_nCaptionHeight;
    const int ySrc = m_bActive ? 0 : cyHalf;
    const HDC hSrc = ::CreateCompatibleDC(hDC);
    const HGDIOBJ hOld = ::SelectObject(hSrc, m_bmpCaption.GetSafeHandle());
    // The edge columns are copied unscaled and only the middle is stretched: for an image 100 wide
    // and a strip of 400, 92 columns become 392. The halves keep the two edges from overlapping
    // when either is very narrow.
    const int e = std::min(kSkinWinCaptionEdge, std::min(size.cx / 2, cx / 2));
    ::StretchBlt(hDC, 0, 0, e, cyHalf, hSrc, 0, ySrc, e, cyHalf, SRCCOPY);
    ::StretchBlt(hDC, e, 0, cx - 2 * e, cyHalf, hSrc, e, ySrc, size.cx - 2 * e, cyHalf, SRCCOPY);
    ::StretchBlt(hDC, cx - e, 0, e, cyHalf, hSrc, size.cx - e, ySrc, e, cyHalf, SRCCOPY);
    ::SelectObject(hSrc, hOld);
    ::DeleteDC(hSrc);

    // Asked for at each paint, so a changed icon shows up without further notice. Without one the
    // title moves left into its place.
    m_hIcon = reinterpret_cast<HICON>(::SendMessage(m_hWnd, WM_GETICON, ICON_SMALL, 0));
    int xTitle = m_nLeftBorder + 4;
    if (m_hIcon != nullptr)
    {
        ::DrawIconEx(hDC, m_nLeftBorder + 4, (cyHalf - 12) / 2, m_hIcon, 12, 12, 0, nullptr,
                     DI_NORMAL);
        xTitle = m_nLeftBorder + 4 + 16;
    }
    CString strText;
    CWnd::FromHandle(m_hWnd)->GetWindowText(strText);
    // An empty window text keeps the last known title.
    if (!strText.IsEmpty())
        m_strCaption = strText;
    // The title ends two pixels before the leftmost button, or before the right gap when there are
    // no buttons.
    int xEnd = cx - kSkinWinButtonRightGap;
    for (int nHit : {HTCLOSE, HTMAXBUTTON, HTMINBUTTON, HTHELP})
    {
        const CRect rcButton = GetButtonRect(nHit);
        if (!rcButton.IsRectEmpty())
            xEnd = std::min<int>(xEnd, rcButton.left);
    }
    RECT rcTitle{xTitle, 0, xEnd - 2, cyHalf};
    const HGDIOBJ hOldFont = ::SelectObject(hDC, m_fontCaption.GetSafeHandle());
    ::SetBkMode(hDC, TRANSPARENT);
    ::SetTextColor(hDC, m_bActive ? m_clrCaptionText : m_clrCaptionGrayText);
    ::DrawText(hDC, m_strCaption, -1, &rcTitle,
               DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_WORD_ELLIPSIS | DT_NOPREFIX);
    ::SelectObject(hDC, hOldFont);

    // The close item of the system menu decides the close button's look at every paint.
    if (m_bSysMenu)
    {
        const HMENU hMenu = ::GetSystemMenu(m_hWnd, FALSE);
        // GetMenuState answers -1 for an item that does not exist, so a missing menu or a removed
        // close item greys the button just as a disabled item does.
        const UINT nState = hMenu != nullptr ? ::GetMenuState(hMenu, SC_CLOSE, MF_BYCOMMAND)
                                             : static_cast<UINT>(-1);
        m_bCloseEnabled = nState != static_cast<UINT>(-1) && !(nState & (MF_GRAYED | MF_DISABLED));
    }
    for (int nHit : {HTCLOSE, HTMAXBUTTON, HTMINBUTTON, HTHELP})
    {
        if (!ButtonExists(nHit))
            continue;
        // Disabled wins over the mouse state, and the pressed frame shows only while the pressed
        // button is also the hot one.
        int nFrame = 0;
        if (!ButtonEnabled(nHit))
            nFrame = 3;
        else if (nHit == m_nHotButton)
            nFrame = m_nPressedHit == nHit ? 2 : 1;
        DrawButton(hDC, nHit, nFrame);
    }
}

// Both passes frame the same region from its outer edge inwards, the second covering part of the
// first. With a width of 3 the outer colour takes 2 pixels and leaves 1 of the inner; with a width
// of 1 only the outer colour remains.
void CSkinWin::DrawBorder(HDC hDC, int cx, int cy)
{
    if (cy < m_nCaptionHeight + m_nBottomBorder)
        return;
    const HRGN hRgn = ::CreateRoundRectRgn(0, 0, cx + 1, cy + 1, kSkinWinCorner, kSkinWinCorner);
    const HBRUSH hInner = ::CreateSolidBrush(m_clrBorderInner);
    const HBRUSH hOuter = ::CreateSolidBrush(m_clrBorderOuter);
    const int w = m_nBorderWidth;
    ::FrameRgn(hDC, hRgn, hInner, w, w);
    ::FrameRgn(hDC, hRgn, hOuter, w - w / 2, w - w / 2);
    ::DeleteObject(hInner);
    ::DeleteObject(hOuter);
    ::DeleteObject(hRgn);
}

// Serves WM_NCPAINT and is also called directly whenever the hot button, the active state or the
// title changes.
void CSkinWin::PaintNonClient()
{
    if (!m_bSkinLoaded || !m_bHasCaption || m_hWnd == nullptr)
        return;
    const CRect rcWindow = WindowRect();
    const int cx = rcWindow.Width(), cy = rcWindow.Height();
    if (cx <= 0 || cy <= 0)
        return;
    // The window DC covers the frame as well as the client, with its origin at the window's
    // corner.
    const HDC hDC = ::GetWindowDC(m_hWnd);
    if (hDC == nullptr)
        return;
    // The frame around the client in the face colour, then the strip, then the border lines.
    const HBRUSH hFace = ::CreateSolidBrush(m_clrFace);
    // The right and bottom sides are one pixel wider than the left, matching the client area that
    // WM_NCCALCSIZE leaves.
    const RECT sides[] = {{0, m_nCaptionHeight, m_nBorderWidth, cy},
                          {cx - m_nBorderWidth - 1, m_nCaptionHeight, cx, cy},
                          {0, cy - m_nBorderWidth - 1, cx, cy}};
    for (const RECT& rc : sides)
        ::FillRect(hDC, &rc, hFace);
    ::DeleteObject(hFace);

    // The caption is put together off screen and copied in one step, so its separate stages do not
    // flicker on the window.
    CImage strip;
    if (m_nCaptionHeight > 0 && strip.Create(cx, m_nCaptionHeight, 32))
    {
        const HDC hStrip = strip.GetDC();
        ComposeCaption(hStrip, cx);
        // Pixels of the transparent colour show what lies under the window.
        ::TransparentBlt(hDC, 0, 0, cx, m_nCaptionHeight, hStrip, 0, 0, cx, m_nCaptionHeight,
                         m_clrTransparent);
        strip.ReleaseDC();
    }
    DrawBorder(hDC, cx, cy);
    ::ReleaseDC(m_hWnd, hDC);
}

// Sets the menu items from the window's present state and the flags that Attach saved. Close is
// left alone, because its state in this menu decides how the close button looks.
void CSkinWin::ShowSystemMenu()
{
    const HMENU hMenu = ::GetSystemMenu(m_hWnd, FALSE);
    if (hMenu == nullptr)
        return;
    auto enable = [hMenu](UINT nId, BOOL bEnable)
    { ::EnableMenuItem(hMenu, nId, MF_BYCOMMAND | (bEnable ? MF_ENABLED : MF_GRAYED)); };
    if (::IsZoomed(m_hWnd))
    {
        enable(SC_MINIMIZE, m_bMinBox);
        enable(SC_MAXIMIZE, FALSE);
        enable(SC_SIZE, FALSE);
        enable(SC_MOVE, FALSE);
        enable(SC_RESTORE, TRUE);
    }
    else if (::IsIconic(m_hWnd))
    {
        enable(SC_MINIMIZE, FALSE);
        enable(SC_SIZE, FALSE);
        enable(SC_MOVE, FALSE);
        enable(SC_MAXIMIZE, m_bMaxBox);
        enable(SC_RESTORE, TRUE);
    }
    else
    {
        enable(SC_MINIMIZE, m_bMinBox);
        enable(SC_MAXIMIZE, m_bMaxBox);
        enable(SC_SIZE, TRUE);
        enable(SC_MOVE, TRUE);
        enable(SC_RESTORE, FALSE);
    }
    // No return of the command is requested, so the choice arrives later as a WM_COMMAND, which
    // HandleMessage turns into a WM_SYSCOMMAND.
    POINT pt;
    ::GetCursorPos(&pt);
    ::TrackPopupMenu(hMenu, TPM_RIGHTBUTTON, pt.x, pt.y, 0, m_hWnd, nullptr);
}

LRESULT CSkinWin::HandleMessage(UINT nMsg, WPARAM wParam, LPARAM lParam)
{
    if (!m_bSkinLoaded)
        return CallDefault();
    switch (nMsg)
    {
    case WM_NCPAINT:
        PaintNonClient();
        return 0;
    case WM_NCCALCSIZE:
        // With either value of wParam the data at lParam starts with the window rectangle, so one
        // cast serves both forms. For a window of 400 by 300 at the origin, a border of 3 and a
        // caption of 30, the client becomes 3 to 396 across and 30 to 296 down.
        if (m_bHasCaption && lParam != 0)
        {
            RECT* pRect = reinterpret_cast<RECT*>(lParam);
            pRect->left += m_nBorderWidth;
            pRect->right -= m_nBorderWidth + 1;
            pRect->bottom -= m_nBorderWidth + 1;
            pRect->top += m_nCaptionHeight;
            return 0;
        }
        return CallDefault();
    case WM_NCHITTEST:
    {
        // The message carries screen coordinates, HitTest wants window ones. The signed macros
        // matter on monitors left of or above the primary one, where coordinates are negative.
        const CRect rcWindow = WindowRect();
        const int nHit = HitTest(
            CPoint(GET_X_LPARAM(lParam) - rcWindow.left, GET_Y_LPARAM(lParam) - rcWindow.top));
        return nHit != 0 ? nHit : CallDefault();
    }
    case WM_NCMOUSEMOVE:
    {
        const int nHit = static_cast<int>(wParam);
        // Repaints only when the hit code changes, so moving about within one button draws
        // nothing.
        if (nHit != m_nLastHoverHit)
        {
            const bool bButton = ButtonExists(nHit);
            if (bButton)
                m_nHoverState = 0;
            m_nHotButton = bButton ? nHit : 0;
            m_nLastHoverHit = nHit;
            PaintNonClient();
        }
        return CallDefault();
    }
    case WM_NCLBUTTONDOWN:
    {
        const int nHit = static_cast<int>(wParam);
        m_nPressedHit = nHit;
        // The default handling would run its own tracking loop for a caption button and take the
        // release; returning here lets WM_NCLBUTTONUP arrive below.
        if (ButtonExists(nHit) && ButtonEnabled(nHit))
        {
            m_nHotButton = nHit;
            PaintNonClient();
            return 0;
        }
        return CallDefault();
    }
    case WM_NCLBUTTONUP:
    {
        const int nHit = static_cast<int>(wParam);
        // A click counts only if the button is released over the same one on which it was pressed.
        if (nHit != m_nPressedHit || !ButtonExists(nHit))
        {
            const LRESULT lResult = CallDefault();
            m_nPressedHit = 0;
            return lResult;
        }
        m_nPressedHit = 0;
        // A button drawn disabled does nothing.
        if (!ButtonEnabled(nHit))
            return 0;
        // The commands are sent, not posted, so a close may have destroyed the window by the time
        // the call returns. No branch touches the object's members after its send.
        const HWND hWnd = m_hWnd;
        switch (nHit)
        {
        case HTCLOSE:
            ::SendMessage(hWnd, WM_SYSCOMMAND, SC_CLOSE, lParam);
            break;
        case HTMINBUTTON:
            ::SendMessage(hWnd, WM_SYSCOMMAND, ::IsIconic(hWnd) ? SC_RESTORE : SC_MINIMIZE, lParam);
            break;
        case HTMAXBUTTON:
            ::SendMessage(hWnd, WM_SYSCOMMAND, ::IsZoomed(hWnd) ? SC_RESTORE : SC_MAXIMIZE, lParam);
            break;
        case HTHELP:
            // Back to the normal look before the command is sent, since context help takes over
            // the mouse.
            m_nHotButton = 0;
            PaintNonClient();
            ::SendMessage(hWnd, WM_SYSCOMMAND, SC_CONTEXTHELP, lParam);
            break;
        }
        return 0;
    }
    case WM_NCLBUTTONDBLCLK:
    {
        const LRESULT lResult = CallDefault();
        // The default handling runs first and may have ended the attachment, hence the check
        // before m_hWnd is used.
        if (m_bMaxBox && wParam == HTCAPTION && IsAttached())
        {
            const int nWasSet = m_nDblClkToggle;
            m_nDblClkToggle = !m_nDblClkToggle;
            ::SendMessage(m_hWnd, WM_SYSCOMMAND, nWasSet ? SC_RESTORE : SC_MAXIMIZE, 0);
        }
        return lResult;
    }
    case WM_NCRBUTTONUP:
        switch (wParam)
        {
        case HTCLOSE:
        case HTMAXBUTTON:
        case HTMINBUTTON:
        case HTHELP:
            return 0;
        case HTCAPTION:
            ShowSystemMenu();
            return 0;
        }
        return CallDefault();
    // Menu commands come with a zero lParam, and SC_SIZE is the lowest system command code, so
    // ordinary command ids are only passed on.
    case WM_COMMAND:
        // A command of the system menu shown on the caption.
        if (lParam == 0 && LOWORD(wParam) >= SC_SIZE)
            ::SendMessage(m_hWnd, WM_SYSCOMMAND, LOWORD(wParam), 0);
        // The command just sent may have closed the window, in which case nothing is left to pass
        // the message to.
        return IsAttached() ? CallDefault() : 0;
    case WM_MOUSEMOVE:
        // One request lasts until the mouse leaves; the flag saves asking again at each move, and
        // WM_MOUSELEAVE clears it.
        if (!m_bTracking)
        {
            TRACKMOUSEEVENT tme{sizeof(TRACKMOUSEEVENT), TME_HOVER | TME_LEAVE, m_hWnd,
                                HOVER_DEFAULT};
            m_bTracking = ::TrackMouseEvent(&tme);
        }
        return CallDefault();
    case WM_MOUSEHOVER:
        // The mouse now rests in the client area, so a caption button still drawn hot goes back to
        // normal.
        if (ButtonExists(m_nLastHoverHit))
        {
            m_nHotButton = 0;
            PaintNonClient();
        }
        m_nHoverState = 1;
        // Matches no hit code, so the next move over the frame counts as a change and repaints,
        // even over the same button.
        m_nLastHoverHit = -1;
        return CallDefault();
    case WM_MOUSELEAVE:
        m_nHoverState = 2;
        m_bTracking = FALSE;
        return CallDefault();
    case WM_LBUTTONUP:
        // A release inside the client area ends a press begun on a caption button, so a later
        // release there is not taken for a click.
        m_nPressedHit = 0;
        return CallDefault();
    case WM_NCACTIVATE:
        // Not passed on, because the default handling would draw the system's own caption. Only
        // the state is kept here, and WM_ACTIVATE repaints; the TRUE on deactivation lets the
        // change go ahead.
        m_bActive = wParam != 0;
        return wParam != 0 ? FALSE : TRUE;
    case WM_ACTIVATE:
        m_bActive = wParam == WA_ACTIVE || wParam == WA_CLICKACTIVE;
        PaintNonClient();
        // Passed on all the same: the dialog's own handling gives the keyboard back to the
        // control that had it, or to the first one.
        return CallDefault();
    case WM_SETTEXT:
    {
        // The text has to be stored first, because painting reads it back from the window.
        // m_strCaption is set as well, since ComposeCaption skips an empty window text and a
        // cleared title would otherwise stay on show.
        CallDefault();
        m_strCaption = lParam != 0 ? reinterpret_cast<LPCTSTR>(lParam) : "";
        if (::IsWindowVisible(m_hWnd))
            PaintNonClient();
        return 1;
    }
    case WM_GETMINMAXINFO:
    {
        auto* pInfo = reinterpret_cast<MINMAXINFO*>(lParam);
        if (pInfo != nullptr)
        {
            pInfo->ptMinTrackSize.x = 200;
            // Just the caption and bottom border, 32 for a caption of 30, which is also the least
            // height at which DrawBorder draws.
            pInfo->ptMinTrackSize.y = m_nBottomBorder + m_nCaptionHeight;
        }
        return CallDefault();
    }
    case WM_SIZE:
    {
        const LRESULT lResult = CallDefault();
        if (m_bHasCaption && IsAttached())
            SetRoundRegion();
        return lResult;
    }
    case WM_CTLCOLORDLG:
        // Gives the dialog's background the same face colour as the painted frame.
        return reinterpret_cast<LRESULT>(GetStandardSkinFaceBrush(m_clrFace));
    case WM_DESTROY:
        FreeSkin();
        // Messages still arrive after WM_DESTROY; with the flag down they go straight to the
        // default handling and do not paint with the freed images.
        m_bSkinLoaded = FALSE;
        return CallDefault();
    }
    return CallDefault();
}
