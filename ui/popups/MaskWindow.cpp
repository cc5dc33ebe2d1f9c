/*
 * Dims an area by painting a per-pixel-alpha picture, cutting the holes out of it and handing it
 * to a layered window. ShowMask stores the holes and moves the window first, because PaintMask
 * takes both the picture size and the hole offsets from the window's current rectangle. A colour
 * or alpha set later is only stored and shows at the next ShowMask.
 */
#include "ui/popups/MaskWindow.h"

#include "platform/win/gdi/GdiPlus.h"
#include "platform/win/gdi/Image.h"

IMPLEMENT_DYNAMIC(CMaskWindow, CWnd)

CMaskWindow::~CMaskWindow()
{
    if (::IsWindow(m_hWnd))
        DestroyWindow();
}

BOOL CMaskWindow::Create(CWnd* pParent)
{
    // Resets alpha and colour, so SetAlpha and SetColor must come after Create to have an effect.
    m_nAlpha = 122;
    m_byRed = m_byGreen = m_byBlue = 0;
    LPCTSTR lpszClass = AfxRegisterWndClass(0, ::LoadCursor(nullptr, IDC_NO), nullptr, nullptr);
    return CreateEx(WS_EX_TOOLWINDOW | WS_EX_LAYERED | WS_EX_NOACTIVATE, lpszClass, "",
                    WS_POPUP | WS_VISIBLE, 0, 0, 0, 0, CWnd::SafeHwnd(pParent), nullptr);
}

void CMaskWindow::ShowMask(const std::vector<RECT>& holes, int nLeft, int nTop, int nRight,
                           int nBottom)
{
    m_holes = holes;
    if (!::IsWindow(m_hWnd))
        return;
    SetWindowPos(nullptr, nLeft, nTop, nRight - nLeft, nBottom - nTop,
                 SWP_NOACTIVATE | SWP_SHOWWINDOW);
    PaintMask();
}

void CMaskWindow::PaintMask()
{
    CRect rcWindow;
    GetWindowRect(&rcWindow);
    if (rcWindow.Width() <= 0 || rcWindow.Height() <= 0)
        return;
    CImage image;
    if (!image.Create(rcWindow.Width(), rcWindow.Height(), 32, CImage::createAlphaChannel))
        return;
    const HDC hImageDC = image.GetDC();
    {
        // The inner block ends the Graphics object before the DC is handed to the layered window
        // and released.
        Gdiplus::Graphics graphics(hImageDC);
        Gdiplus::Region region(Gdiplus::Rect(0, 0, rcWindow.Width(), rcWindow.Height()));
        for (const RECT& hole : m_holes)
        {
            // Screen to picture coordinates: with the window's left edge at 100, a hole from 150
            // to 250 becomes 50 to 150.
            const CRect rc(hole.left - rcWindow.left, hole.top - rcWindow.top,
                           hole.right - rcWindow.left, hole.bottom - rcWindow.top);
            region.Exclude(Gdiplus::Rect(rc.left, rc.top, rc.Width(), rc.Height()));
        }
        Gdiplus::SolidBrush brush(Gdiplus::Color(m_nAlpha, m_byRed, m_byGreen, m_byBlue));
        graphics.FillRegion(&brush, &region);
    }
    POINT ptDst{rcWindow.left, rcWindow.top};
    SIZE size{rcWindow.Width(), rcWindow.Height()};
    POINT ptSrc{0, 0};
    BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    const HDC hScreenDC = ::GetDC(nullptr);
    ::UpdateLayeredWindow(m_hWnd, hScreenDC, &ptDst, &size, hImageDC, &ptSrc, 0, &blend, ULW_ALPHA);
    ::ReleaseDC(nullptr, hScreenDC);
    image.ReleaseDC();
}

BOOL CMaskWindow::PreTranslateMessage(MSG* pMsg)
{
    // The mask covers the program: Alt+F4 on it closes the program as it would without it.
    if (pMsg->message == WM_SYSKEYDOWN && pMsg->wParam == VK_F4 &&
        (::GetKeyState(VK_MENU) < 0 || (pMsg->lParam & (1 << 29)) != 0))
    {
        // Posted, not sent, so this handler returns before the main window starts closing.
        if (CWnd* pMain = AfxGetMainWnd())
            pMain->PostMessage(WM_CLOSE, 0, 0);
        return TRUE;
    }
    return CWnd::PreTranslateMessage(pMsg);
}
