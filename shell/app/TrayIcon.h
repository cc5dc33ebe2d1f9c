#pragma once
// CTrayIcon: the main window's icon in the desktop's notification area. The owner hears the
// icon's mouse messages as the registered tray message (wParam the icon id, lParam the mouse
// message) and handles them itself.
#include "platform/win/mfc/AfxWin.h"
#include "platform/win/user/NotifyIcon.h"

class CTrayIcon
{
public:
    enum : UINT
    {
        kIconId = 1
    };

    CTrayIcon() = default;
    ~CTrayIcon();
    CTrayIcon(const CTrayIcon&) = delete;
    CTrayIcon& operator=(const CTrayIcon&) = delete;

    // The registered message the icon reports with ("Tray.{47BCDAC1-...}").
    static UINT GetCallbackMessage();

    // Puts the icon up for the owner, with the callback message only.
    BOOL Add(CWnd* pOwner);
    // The picture, and the product name as the tip.
    BOOL SetIcon(HICON hIcon);
    // A balloon over the icon; an empty text shows none.
    BOOL ShowBalloon(const CString& strText, const CString& strTitle, DWORD dwInfoFlags);
    // Takes the icon down (also done when the record goes).
    void Remove();

    BOOL IsAdded() const { return m_hOwner != nullptr; }
    HWND GetOwner() const { return m_hOwner; }
    const CString& GetTip() const { return m_strTip; }

private:
    void Prepare(NOTIFYICONDATA& nid, DWORD cbSize) const;

    HWND m_hOwner = nullptr;
    UINT m_nId = kIconId;
    HICON m_hIcon = nullptr;
    CString m_strTip;
};
