/*
 * Hands a window handle from capture to save: the picture is taken only when SaveShareImage runs,
 * so it shows the window at that moment.
 */
#include "shell/app/ShareImage.h"

#include "core/base/AppPath.h"
#include "platform/win/user/GuiTesting.h"
#include "platform/win/kernel/Path.h"

#include <ctime>

BOOL CaptureMainWindow(CShareImage& image)
{
    image.hWnd = CWnd::SafeHwnd(AfxGetMainWnd());
    return image.hWnd != nullptr && ::IsWindow(image.hWnd);
}

CString MakeShareImageName()
{
    CString strFolder = GetCurrentUserDataPath();
    if (strFolder.IsEmpty())
        strFolder = GetAppPath();
    const std::time_t now = std::time(nullptr);
    std::tm tmNow{};
    localtime_r(&now, &tmNow);
    CString strName;
    // tm_year counts from 1900 and tm_mon from 0, so 124 and 2 become 202403; two calls within one
    // second give the same name.
    strName.Format("share_%04d%02d%02d%02d%02d%02d.png", tmNow.tm_year + 1900, tmNow.tm_mon + 1,
                   tmNow.tm_mday, tmNow.tm_hour, tmNow.tm_min, tmNow.tm_sec);
    return strFolder + strName;
}

BOOL SaveShareImage(const CShareImage& image, CString& strPath)
{
    // The window may have been destroyed since the capture.
    if (image.hWnd == nullptr || !::IsWindow(image.hWnd))
        return FALSE;
    strPath = MakeShareImageName();
    // The window with its children composed, as the screen shows them.
    if (!pelvar::SaveWindowPng(image.hWnd, pelvar::NativePath(strPath)))
    {
        strPath.Empty();
        return FALSE;
    }
    return TRUE;
}
