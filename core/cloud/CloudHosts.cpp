#include "core/cloud/CloudHosts.h"

#include "core/base/AppPath.h"
#include "platform/win/kernel/Profile.h"

namespace
{
CString ReadCloudHostSetting(const char* pszKey, const char* pszDefault)
{
    char sz[512] = {};
    GetPrivateProfileString("Web", pszKey, pszDefault, sz, sizeof(sz), GetConfigFilePath());
    CString strValue = sz;
    strValue.Trim();
    if (strValue.IsEmpty())
        strValue = pszDefault;
    strValue.TrimRight('/');
    return strValue;
}
} // namespace

CString GetCloudPortalHost()
{
    return ReadCloudHostSetting("CloudPortalHost", "http://cloud.ubpelvar.com");
}

CString GetStockServiceHost()
{
    return ReadCloudHostSetting("StockServiceHost", "http://pstock.ubpelvar.com");
}
