/*
 * Answers a login request without showing a window: TryAnswerModal is asked first and its result
 * returned as it is; otherwise the guest becomes the current user.
 */
#include "shell/LoginDlg.h"

#include "core/base/User.h"
#include "platform/win/GuiTesting.h"
#include "shell/GuestIdentity.h"

INT_PTR CLoginDlg::DoModal()
{
    pelvar::ModalRequest request{pelvar::ModalKind::Dialog, IDD, nullptr, "", "", 0};
    INT_PTR nResult = 0;
    if (pelvar::TryAnswerModal(request, nResult))
        return nResult;
    GuestLogin();
    return IDCANCEL;
}

void CLoginDlg::GuestLogin()
{
    CString strGuest;
    MakeGuestUserId(strGuest);
    CUser::GetInstance().SetUser(strGuest, "", "");
}
