#pragma once
// Sharing a picture of the main window: capture, a file name for it, saving, the share dialog
// and the upload. No sharing service is reachable yet: the upload refuses (FALSE, a log line)
// and the dialog is a confirmation box. Callers own the saved file and delete it.
#include "platform/win/mfc/AfxWin.h"

#include <functional>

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
// Sends the saved picture to the sharing service; TRUE when it went.
BOOL UploadShareImage(const CString& strPath);

// Where the upload goes; tests and the later sharing client replace it. Empty: refused.
std::function<BOOL(const CString& strPath)>& ShareUploadHook();

// The share dialog: shows what will be shared and asks; IDOK shares.
class CDlgWeiboShare
{
public:
    explicit CDlgWeiboShare(CWnd* pParent) : m_pParent(pParent) {}
    void SetImage(const CString& strPath) { m_strImage = strPath; }
    INT_PTR DoModal();

private:
    CWnd* m_pParent;
    CString m_strImage;
};
