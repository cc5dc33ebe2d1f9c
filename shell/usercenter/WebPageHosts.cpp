/*
 * Builds the web addresses the shell uses from the "Web" settings, each with a default. Folder
 * settings pass through AsFolder before a file name is joined; host settings go through
 * ReadWebHost instead.
 */
#include "shell/usercenter/WebPageHosts.h"

#include "core/base/WebSettings.h"

namespace
{
CString AsFolder(CString strUrl)
{
    if (strUrl.Right(1) != "/")
        strUrl += "/";
    return strUrl;
}
} // namespace

CString GetOpeningPageFolder()
{
    return AsFolder(ReadWebSetting("OpeningFolder", "http://www.ubpelvar.com/kaiji/"));
}

CString GetUserCenterHost()
{
    return ReadWebHost("UserCenterHost", "http://www.ubpelvar.com");
}

CString GetUserHomeTipsAddress()
{
    return AsFolder(ReadWebSetting("TipsFolder", "http://www.ubpelvar.com/tips/")) +
           "userhomeupdate.html";
}

CString GetDataServicesHost()
{
    return ReadWebHost("DataServicesHost", "http://www.ubpelvar.com");
}

BOOL IsNoPageAddress(LPCTSTR szUrl)
{
    // Null becomes an empty text and blanks are trimmed, so both count as no page.
    CString strUrl = szUrl ? szUrl : "";
    strUrl.Trim();
    return strUrl.IsEmpty() || strUrl == "http:///";
}

CString GetSignatureTipsAddress()
{
    return AsFolder(ReadWebSetting("MLXTipsFolder", "http://www.ubpelvar.com/mlx/")) +
           "mlxtips.xml";
}
