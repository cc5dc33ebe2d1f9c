/*
 * Reads web addresses from the settings file; the host readers build on ReadWebSetting, which
 * supplies the default.
 */
#include "core/base/WebSettings.h"

#include "core/base/AppPath.h"
#include "platform/win/kernel/Profile.h"

CString ReadWebSetting(const char* pszKey, const char* pszDefault)
{
    char sz[512] = {};
    GetPrivateProfileString("Web", pszKey, pszDefault, sz, sizeof(sz), GetConfigFilePath());
    CString strValue = sz;
    strValue.Trim();
    // A key present with a blank value yields an empty string, not the profile call's default,
    // hence this second check.
    return strValue.IsEmpty() ? CString(pszDefault) : strValue;
}

CString ReadWebHost(const char* pszKey, const char* pszDefault)
{
    CString strHost = ReadWebSetting(pszKey, pszDefault);
    strHost.TrimRight('/');
    return strHost;
}

CString ReadWebBlockHost()
{
    return ReadWebHost("WebBlockHost", "http://www.ubpelvar.com");
}
