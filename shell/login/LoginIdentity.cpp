/*
 * Wraps the adapter address and guest id routines as strings, turning an error code into an empty
 * string, and logs the guest in.
 */
#include "shell/login/LoginIdentity.h"

#include "core/base/User.h"
#include "shell/login/GuestIdentity.h"

CString LoginAdapterAddress()
{
    char szAddress[32] = {};
    if (GetAdapterAddress(szAddress) != 0)
        return CString();
    return CString(szAddress);
}

CString LoginGuestUserId()
{
    CString strId;
    MakeGuestUserId(strId);
    return strId;
}

void LoginAsGuest()
{
    CUser::GetInstance().SetUser(LoginGuestUserId(), "", "");
}
