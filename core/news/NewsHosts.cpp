/*
 * Reads the address of each news service from the web settings under its own key, with a built-in
 * default; callers append a path that starts with '/'.
 */
#include "core/news/NewsHosts.h"

#include "core/base/WebSettings.h"

namespace news
{

CString GetVexoNewsHost()
{
    return ReadWebHost("VexoNewsHost", "http://newsapi.vexo.com");
}

CString GetStockNewsHost()
{
    return ReadWebHost("StockNewsHost", "http://stocknews.vexo.com");
}

CString GetStockAppHost()
{
    return ReadWebHost("StockAppHost", "http://stockapp.vexo.com");
}

CString GetWQNewsHost()
{
    return ReadWebHost("WQNewsHost", "http://news.ubpelvar.com");
}

CString GetEventDataHost()
{
    return ReadWebHost("EventDataHost", "http://data.ubpelvar.com");
}

CString GetNewsByUrlHost()
{
    return ReadWebHost("NewsByUrlHost", "http://open.quonk.com");
}

} // namespace news
