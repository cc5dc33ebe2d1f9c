/*
 * Picks one adapter address from the list of network interfaces and builds the guest user id from
 * it, falling back to the bare prefix.
 */
#include "shell/login/GuestIdentity.h"

#include <algorithm>
#include <cstdio>

int GetAdapterAddressFrom(const std::vector<pelvar::NetInterface>& interfaces, char* pszAddress)
{
    for (const pelvar::NetInterface& item : interfaces)
    {
        const std::vector<unsigned char>& a = item.hardwareAddress;
        if (item.loopback || a.size() != 6 ||
            std::all_of(a.begin(), a.end(), [](unsigned char c) { return c == 0; }))
            continue;
        // Twelve digits and the terminator fill the 13 bytes exactly; bytes 0, 26, 43, 60, 77 and
        // 94 give "001A2B3C4D5E".
        std::snprintf(pszAddress, 13, "%02X%02X%02X%02X%02X%02X", a[0], a[1], a[2], a[3], a[4],
                      a[5]);
        return 0;
    }
    return kNoAdapterAddress;
}

int GetAdapterAddress(char* pszAddress)
{
    return GetAdapterAddressFrom(pelvar::ListNetworkInterfaces(), pszAddress);
}

void MakeGuestUserId(CString& strUserId)
{
    char szAddress[16] = {};
    if (GetAdapterAddress(szAddress) == 0)
        strUserId.Format("X_%s", szAddress);
    else
        strUserId = "X_";
}
