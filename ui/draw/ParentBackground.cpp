/*
 * Keeps an image of the parent's background under a control by having the parent erase into the
 * image's DC.
 */
#include "ui/draw/ParentBackground.h"

#include "platform/win/mfc/Wnd.h"

BOOL CaptureParentBackground(CWnd* pWnd, CImage& image)
{
    if (pWnd == nullptr || !pWnd->IsWindow())
        return FALSE;
    CRect rcWindow;
    pWnd->GetWindowRect(&rcWindow);
    if (rcWindow.Width() <= 0 || rcWindow.Height() <= 0)
    {
        image.Destroy();
        return FALSE;
    }
    // An image of the right size is kept as it is, so a parent whose background changed needs a
    // direct call to RequestParentBackground.
    if (!image.IsNull() && image.GetWidth() == rcWindow.Width() &&
        image.GetHeight() == rcWindow.Height())
        return TRUE;
    image.Destroy();
    if (!image.Create(rcWindow.Width(), rcWindow.Height(), 32))
        return FALSE;
    // The result is not passed on: without a parent the new image stays blank and the call still
    // succeeds.
    RequestParentBackground(pWnd->m_hWnd, image);
    return TRUE;
}

BOOL RequestParentBackground(HWND hWnd, CImage& image)
{
    const HWND hParent = ::GetParent(hWnd);
    if (hParent == nullptr || image.IsNull())
        return FALSE;
    RECT rcWindow;
    ::GetWindowRect(hWnd, &rcWindow);
    const HDC hDC = image.GetDC();
    ::SendMessage(hParent, WM_ERASEBKGND, reinterpret_cast<WPARAM>(hDC),
                  reinterpret_cast<LPARAM>(&rcWindow));
    image.ReleaseDC();
    return TRUE;
}
