#pragma once
// Parent-background capture, shared by the controls that show their parent's background
// through them: the control keeps a 32-bit image of its own size, and when the image is missing
// or its size is not the window's any more, it asks the parent to paint the part of its
// background that the control covers into it. The parent gets WM_ERASEBKGND with the image's DC
// as wParam and the control's window rectangle (screen coordinates) as lParam; a parent that
// does not answer leaves the image blank (transparent black).
#include "platform/win/gdi/Image.h"

class CWnd;

// Makes the image anew when needed; FALSE (and no image) for a window of no size.
BOOL CaptureParentBackground(CWnd* pWnd, CImage& image);
// Asks the parent, now, to paint its background under the window into an image already made
// (the image's top-left corner is the window's); FALSE when the window has no parent.
BOOL RequestParentBackground(HWND hWnd, CImage& image);
