#include "shell/usercenter/WebPageHosts.h"

#include "core/base/AppPath.h"
#include "platform/win/kernel/Profile.h"

namespace
{
constexpr char kWebHostsSection[] = "Web";

CString ReadWebHostSetting(const char* pszKey, const char* pszDefault)
{
    char sz[512] = {};
    GetPrivateProfileString(kWebHostsSection, pszKey, pszDefault, sz, sizeof(sz),
                            GetConfigFilePath());
    CString strValue = sz;
    strValue.Trim();
    return strValue.IsEmpty() ? CString(pszDefault) : strValue;
}

CString AsFolder(CString strUrl)
{
    if (strUrl.Right(1) != "/")
        strUrl += "/";
    return strUrl;
}
} // namespace

CString GetOpeningPageFolder()
{
    return AsFolder(ReadWebHostSetting("OpeningFolder", "http://www.ubpelvar.com/kaiji/"));
}

CString GetUserCenterHost()
{
    CString strHost = ReadWebHostSetting("UserCenterHost", "http://www.ubpelvar.com");
    strHost.TrimRight('/');
    return strHost;
}

CString GetUserHomeTipsAddress()
{
    return AsFolder(ReadWebHostSetting("TipsFolder", "http://www.ubpelvar.com/tips/")) +
           "userhomeupdate.html";
}

CString GetDataServicesHost()
{
    CString strHost = ReadWebHostSetting("DataServicesHost", "http://www.ubpelvar.com");
    strHost.TrimRight('/');
    return strHost;
}

BOOL IsNoPageAddress(LPCTSTR szUrl)
{
    CString strUrl = szUrl ? szUrl : "";
    strUrl.Trim();
    return strUrl.IsEmpty() || strUrl == "http:///";
}

CString GetSignatureTipsAddress()
{
    return AsFolder(ReadWebHostSetting("MLXTipsFolder", "http://www.ubpelvar.com/mlx/")) +
           "mlxtips.xml";
}
