/*
 * Registers window classes under the program's instance, either a plain one or a renamed copy of
 * an existing one.
 */
#include "ui/draw/WindowClass.h"

void RegisterPlainWindowClass(LPCTSTR lpszClassName)
{
    WNDCLASS wc{};
    if (::GetClassInfo(AfxGetInstanceHandle(), lpszClassName, &wc))
        return;
    wc.style = CS_VREDRAW | CS_HREDRAW;
    wc.lpfnWndProc = ::DefWindowProc;
    wc.hInstance = AfxGetInstanceHandle();
    wc.hCursor = ::LoadCursor(nullptr, IDC_ARROW);
    // A system colour used in place of a brush handle must be passed as its index plus one, which
    // keeps index 0 apart from no brush.
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = lpszClassName;
    if (!::RegisterClass(&wc))
        AfxThrowResourceException();
}

void UseWindowClassCopy(CREATESTRUCT& cs, LPCTSTR lpszCopyName)
{
    WNDCLASS wc;
    if (cs.lpszClass != nullptr && ::GetClassInfo(AfxGetInstanceHandle(), cs.lpszClass, &wc))
    {
        wc.lpszClassName = lpszCopyName;
        ::RegisterClass(&wc); // fails harmlessly once it exists
        cs.lpszClass = lpszCopyName;
    }
}
