#pragma once
// Sharing a picture of the main window: capture, a file name for it and saving. The share
// dialog and the upload are the web blocks' (webblocks/DlgWeiboShare.h). Callers own the saved
// file and delete it.
#include "platform/win/mfc/AfxWin.h"

// What a capture holds: the window whose picture the save writes.
struct CShareImage
{
    HWND hWnd = nullptr;
};

// The main window as the picture; FALSE without one.
BOOL CaptureMainWindow(CShareImage& image);
// "<user data>\share_YYYYMMDDHHMMSS.png" (the program folder when there is no user yet).
CString MakeShareImageName();
// Writes the picture to a new file of MakeShareImageName: TRUE and its path, or FALSE.
BOOL SaveShareImage(const CShareImage& image, CString& strPath);
