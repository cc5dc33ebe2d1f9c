/*
 * Derives a guest id from the first usable network adapter address and makes it the current user's
 * id, with the other two fields empty.
 */
#include "shell/LoginIdentity.h"

#include "core/base/User.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

CString LoginAdapterAddress()
{
    // The adapters in a stable order, the loopback one and all-zero addresses left out.
    std::vector<std::string> names;
    // With an error code, a directory that cannot be opened gives an empty loop instead of an
    // exception.
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/sys/class/net", ec))
        names.push_back(entry.path().filename().string());
    // Directory order is unspecified; sorting makes repeated calls pick the same adapter while the
    // set is unchanged.
    std::sort(names.begin(), names.end());
    for (const std::string& name : names)
    {
        if (name == "lo")
            continue;
        std::ifstream in("/sys/class/net/" + name + "/address");
        std::string text;
        if (!std::getline(in, text))
            continue;
        unsigned b[6];
        // Fewer than six hex parts skips the adapter; "00:1a:2b:3c:4d:5e" becomes 001A2B3C4D5E.
        if (std::sscanf(text.c_str(), "%x:%x:%x:%x:%x:%x", &b[0], &b[1], &b[2], &b[3], &b[4],
                        &b[5]) != 6)
            continue;
        if ((b[0] | b[1] | b[2] | b[3] | b[4] | b[5]) == 0)
            continue;
        CString strAddress;
        strAddress.Format("%02X%02X%02X%02X%02X%02X", b[0] & 0xFF, b[1] & 0xFF, b[2] & 0xFF,
                          b[3] & 0xFF, b[4] & 0xFF, b[5] & 0xFF);
        return strAddress;
    }
    return CString();
}

CString LoginGuestUserId()
{
    CString strId = "X_";
    // Without a usable adapter the id is just "X_".
    strId += LoginAdapterAddress();
    return strId;
}

void LoginAsGuest()
{
    CUser::GetInstance().SetUser(LoginGuestUserId(), "", "");
}
