/*
 * Drives one notification-area icon through Shell_NotifyIcon. Add registers the icon under the
 * owner's window handle and an id, SetIcon then gives it a picture and a tip, ShowBalloon shows a
 * message over it and Remove deletes it. Prepare writes the handle and id that tie each call to
 * the same icon. m_hOwner is the shared state: while it is null, SetIcon, ShowBalloon and Remove
 * return early, so Add has to come first.
 */
#include "shell/app/TrayIcon.h"

#include "core/text/TextRoutines.h"
#include "platform/win/user/NotifyIcon.h"
#include "platform/win/user/Resource.h"

#include <cstring>

namespace trayicon
{
// The product name is the string of the program's title.
constexpr UINT kProductNameString = 128;

void CopyText(char* pszDest, size_t nSize, const CString& strText)
{
    // Cut at a whole character: a GBK lead byte never ends the copy.
    CString strCut = strText.Left(static_cast<int>(nSize) - 1);
    // Left counts bytes, so the cut can split a two-byte character. With a size of 64, at most 63
    // bytes and the closing zero are written.
    TrimHalfDbcsChar(strCut);
    std::memcpy(pszDest, strCut.GetString(), static_cast<size_t>(strCut.GetLength()));
    pszDest[strCut.GetLength()] = '\0';
}
} // namespace trayicon

CTrayIcon::~CTrayIcon()
{
    Remove();
}

UINT CTrayIcon::GetCallbackMessage()
{
    static const UINT s_nMsg =
        ::RegisterWindowMessage("Tray.{47BCDAC1-2E6F-4f9a-9A3F-68A3B97CE33F}");
    return s_nMsg;
}

void CTrayIcon::Prepare(NOTIFYICONDATA& nid, DWORD cbSize) const
{
    std::memset(&nid, 0, sizeof(nid));
    nid.cbSize = cbSize;
    nid.hWnd = m_hOwner;
    nid.uID = m_nId;
}

BOOL CTrayIcon::Add(CWnd* pOwner)
{
    if (pOwner == nullptr || !::IsWindow(pOwner->GetSafeHwnd()))
        return FALSE;
    m_hOwner = pOwner->GetSafeHwnd();
    m_nId = kIconId;
    NOTIFYICONDATA nid;
    Prepare(nid, NOTIFYICONDATA_V1_SIZE);
    nid.uFlags = NIF_MESSAGE;
    nid.uCallbackMessage = GetCallbackMessage();
    return ::Shell_NotifyIcon(NIM_ADD, &nid);
}

BOOL CTrayIcon::SetIcon(HICON hIcon)
{
    if (m_hOwner == nullptr)
        return FALSE;
    m_hIcon = hIcon;
    char szName[129] = {};
    ::LoadString(AfxGetResourceHandle(), trayicon::kProductNameString, szName, sizeof(szName));
    m_strTip = szName;
    NOTIFYICONDATA nid;
    // The old record carries a tip of 64 bytes.
    Prepare(nid, NOTIFYICONDATA_V1_SIZE);
    nid.uFlags = NIF_ICON | NIF_TIP;
    nid.hIcon = m_hIcon;
    trayicon::CopyText(nid.szTip, 64, m_strTip);
    return ::Shell_NotifyIcon(NIM_MODIFY, &nid);
}

BOOL CTrayIcon::ShowBalloon(const CString& strText, const CString& strTitle, DWORD dwInfoFlags)
{
    if (m_hOwner == nullptr)
        return FALSE;
    NOTIFYICONDATA nid;
    Prepare(nid, sizeof(NOTIFYICONDATA));
    nid.uVersion = NOTIFYICON_VERSION;
    ::Shell_NotifyIcon(NIM_SETVERSION, &nid);
    Prepare(nid, sizeof(NOTIFYICONDATA));
    nid.uFlags = NIF_INFO;
    trayicon::CopyText(nid.szInfo, sizeof(nid.szInfo), strText);
    trayicon::CopyText(nid.szInfoTitle, sizeof(nid.szInfoTitle), strTitle);
    nid.dwInfoFlags = dwInfoFlags;
    // Kept before the next call, so that the caller gets the balloon's result and not that of the
    // version change.
    const BOOL bShown = ::Shell_NotifyIcon(NIM_MODIFY, &nid);
    Prepare(nid, sizeof(NOTIFYICONDATA));
    // Version 0 returns the icon to the older shell behaviour after the balloon.
    nid.uVersion = 0;
    ::Shell_NotifyIcon(NIM_SETVERSION, &nid);
    return bShown;
}

void CTrayIcon::Remove()
{
    if (m_hOwner == nullptr)
        return;
    NOTIFYICONDATA nid;
    Prepare(nid, NOTIFYICONDATA_V1_SIZE);
    ::Shell_NotifyIcon(NIM_DELETE, &nid);
    // A second Remove, such as the destructor's, now finds nothing to do.
    m_hOwner = nullptr;
    m_strTip.Empty();
}
