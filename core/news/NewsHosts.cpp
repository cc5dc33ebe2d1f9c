#include "core/news/NewsHosts.h"

#include "core/base/AppPath.h"
#include "platform/win/kernel/Profile.h"

namespace news
{

namespace
{
CString ReadNewsHostSetting(const char* pszKey, const char* pszDefault)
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

CString GetVexoNewsHost()
{
    return ReadNewsHostSetting("VexoNewsHost", "http://newsapi.vexo.com");
}

CString GetStockNewsHost()
{
    return ReadNewsHostSetting("StockNewsHost", "http://stocknews.vexo.com");
}

CString GetStockAppHost()
{
    return ReadNewsHostSetting("StockAppHost", "http://stockapp.vexo.com");
}

CString GetWQNewsHost()
{
    return ReadNewsHostSetting("WQNewsHost", "http://news.ubpelvar.com");
}

CString GetEventDataHost()
{
    return ReadNewsHostSetting("EventDataHost", "http://data.ubpelvar.com");
}

} // namespace news
