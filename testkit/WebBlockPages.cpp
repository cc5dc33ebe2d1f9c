#include "testkit/WebBlockPages.h"

#include <string>

namespace testkit
{
namespace
{
// This file is compiled to GBK literals; the pages are UTF-8, written as UTF-8 literals.
std::string WebBlockText(const char8_t* psz)
{
    return std::string(reinterpret_cast<const char*>(psz));
}

const char8_t kWebBlockStyle[] =
    u8"<style>html,body{margin:0;background:#fff;color:#1f2d3d;font:13px sans-serif}"
    u8"h1{font-size:15px;margin:0;padding:8px 12px;background:#1d4f91;color:#fff}"
    u8"ul{margin:8px 0;padding:0 12px 0 28px;line-height:24px}"
    u8"input{margin:6px 12px;width:180px}iframe{margin:0 12px;border:1px solid #c8d3e0}"
    u8"</style>";

const char8_t kWebBlockBridgeMark[] =
    u8"<script>document.body.setAttribute('data-bridge',"
    u8"typeof window.external.LocalFunction_v0==='function'?'bridge':'nobridge');</script>";

std::string WebBlockInfoPage()
{
    return WebBlockText(u8"<!DOCTYPE html><html><head><meta charset=\"utf-8\">"
                        u8"<title>资讯</title>") +
           WebBlockText(kWebBlockStyle) +
           WebBlockText(u8"</head><body><h1>个股资讯</h1><ul>"
                        u8"<li>公司发布年度业绩预告，净利润同比增长</li>"
                        u8"<li>机构调研：主营业务订单饱满</li>"
                        u8"<li>董事会通过回购股份方案</li>"
                        u8"<li>行业点评：景气度延续回升</li></ul>"
                        u8"<input id=\"box\" placeholder=\"搜索资讯\">") +
           WebBlockText(kWebBlockBridgeMark) + "</body></html>";
}

std::string WebBlockBridgePage()
{
    return WebBlockText(u8"<!DOCTYPE html><html><head><meta charset=\"utf-8\">"
                        u8"<title>bridge</title>") +
           WebBlockText(kWebBlockStyle) +
           WebBlockText(
               u8"</head><body style=\"height:2000px;width:2000px\"><h1>bridge</h1>"
               u8"<a id=\"plain\" href=\"#\">plain</a><input id=\"box\">"
               u8"<iframe id=\"frame\" srcdoc=\"<input id=inner>\" width=\"200\" height=\"40\">"
               u8"</iframe><script>"
               u8"window.lastAnswer = null;"
               u8"function callBridge(name){"
               u8"  var args = Array.prototype.slice.call(arguments, 1);"
               u8"  try { var r = window.external[name].apply(null, args);"
               u8"    window.lastAnswer = r === undefined ? 'undefined' : JSON.stringify(r); }"
               u8"  catch (e) { window.lastAnswer = 'error'; }"
               u8"  return window.lastAnswer; }"
               u8"</script>") +
           WebBlockText(kWebBlockBridgeMark) + "</body></html>";
}

std::string WebBlockCompanyPage(const std::string& goods, const std::string& again)
{
    return WebBlockText(u8"<!DOCTYPE html><html><head><meta charset=\"utf-8\">"
                        u8"<title>F10</title>") +
           WebBlockText(kWebBlockStyle) +
           WebBlockText(u8"</head><body><h1>公司资料 <span id=\"goods\">") + goods +
           WebBlockText(u8"</span></h1><ul><li>证券代码：<span id=\"again\">") + again +
           WebBlockText(u8"</span></li><li>所属行业：银行</li>"
                        u8"<li>主营业务：商业银行业务</li></ul></body></html>");
}

std::string WebBlockWeiboPage(const std::string& name)
{
    return WebBlockText(u8"<!DOCTYPE html><html><head><meta charset=\"utf-8\">"
                        u8"<title>微博</title>") +
           WebBlockText(kWebBlockStyle) +
           WebBlockText(u8"</head><body><h1>股友微博 · <span id=\"name\">") + name +
           WebBlockText(u8"</span></h1><ul><li>今天大盘放量上涨，券商板块领涨。</li>"
                        u8"<li>关注半年报行情，业绩超预期的个股值得跟踪。</li></ul>"
                        u8"</body></html>");
}

// Digits and letters only: the ids go into the page as they are.
std::string WebBlockSafeWord(const std::string& s)
{
    std::string out;
    for (char c : s)
        if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_')
            out += c;
    return out.substr(0, 32);
}

std::string WebBlockParam(const HttpRequestInfo& request, const char* pszName)
{
    const auto it = request.params.find(pszName);
    return it == request.params.end() ? std::string() : WebBlockSafeWord(it->second);
}
} // namespace

void AddWebBlockPages(HttpService& service)
{
    service.Route("GET", "/webblock/info\\.html",
                  [](const HttpRequestInfo&) { return HtmlAnswer(WebBlockInfoPage()); });
    service.Route("GET", "/webblock/bridge\\.html",
                  [](const HttpRequestInfo&) { return HtmlAnswer(WebBlockBridgePage()); });
    service.Route("GET", "/webblock/f10/company\\.html",
                  [](const HttpRequestInfo& request)
                  {
                      return HtmlAnswer(WebBlockCompanyPage(WebBlockParam(request, "goods"),
                                                            WebBlockParam(request, "again")));
                  });
    service.Route("GET", "/webblock/scroll\\.html",
                  [](const HttpRequestInfo&)
                  {
                      return HtmlAnswer("<!DOCTYPE html><html><body style=\"height:3000px\">"
                                        "<script>window.scrolled = 0;"
                                        "function SetScroll1() { window.scrolled += 1; }"
                                        "</script></body></html>");
                  });
    service.Route("GET", "/webblock/missing\\.html",
                  [](const HttpRequestInfo&)
                  {
                      return HtmlAnswer("<!DOCTYPE html><html><body><h1>404 Not Found</h1>"
                                        "</body></html>",
                                        404);
                  });
    service.Route("GET", "/webblock/weibo/([A-Za-z0-9_]+)\\.html",
                  [](const HttpRequestInfo& request)
                  {
                      std::string name = request.path.substr(request.path.rfind('/') + 1);
                      name = WebBlockSafeWord(name.substr(0, name.size() - 5));
                      return HtmlAnswer(WebBlockWeiboPage(name));
                  });
}

} // namespace testkit
