#pragma once
// CLoginDlg: the login frame that the main window runs modally for message 2028. This form
// offers no web login yet: it makes the current user the guest and ends with Cancel, as the
// frame's "游客登录" does. A test's modal answerer (template 103) may answer instead, having set
// the user it wants.
#include "platform/win/AfxWin.h"

class CLoginDlg
{
public:
    enum
    {
        IDD = 103,
    };

    explicit CLoginDlg(CWnd* pParent = nullptr) : m_pParent(pParent) {}

    // IDOK after a login, IDCANCEL after a guest login; negative when the dialog failed to run.
    INT_PTR DoModal();

    // Makes the current user the guest: the guest id, no token, no nickname.
    static void GuestLogin();

private:
    CWnd* m_pParent;
};
