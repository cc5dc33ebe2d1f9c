/*
 * Builds a list of tips as XML and an HTML page for each tip, and hangs both on an HTTP service.
 * AddMLXTipPages registers two handlers: one answers with the stored list or one made by
 * MLXTipsXml, the other cuts the tip number out of the path and hands it to MLXTipPage. The number
 * stays text on its way through; only the choice of the lesson turns it into an integer. The
 * default list points back at the page handler, so a client can follow its links on the same host.
 */
#include "testkit/MLXTipPages.h"

#include <cstdlib>

namespace testkit
{
namespace
{
// This file is compiled to GBK literals; the pages are UTF-8, written as UTF-8 literals.
std::string MLXPageText(const char8_t* psz)
{
    // The cast only changes the character type: the UTF-8 bytes are copied as they stand up to the
    // terminating zero, so psz must not be null.
    return std::string(reinterpret_cast<const char*>(psz));
}

// The lesson of tip N; the last one for numbers beyond.
std::string MLXLessonText(const std::string& n)
{
    static const char8_t* const kLessons[] = {
        u8"Marlune线由红转绿时，短线资金开始离场，宜减仓观望。",
        u8"Marlune线与股价同向抬升，说明上涨有资金配合，可持股待涨。",
        u8"股价创新高而Marlune线不创新高，是顶背离，注意回调风险。",
    };
    // The count comes from the array, so a lesson added there is served without another change.
    const int nCount = static_cast<int>(sizeof(kLessons) / sizeof(kLessons[0]));
    // Tips count from 1 and the array from 0: "2" gives index 1, "7" gives the last index 2, and
    // "0" gives index 0.
    const int i = std::atoi(n.c_str());
    return MLXPageText(kLessons[i < 1 ? 0 : i > nCount ? nCount - 1 : i - 1]);
}

std::string MLXTipPage(const std::string& n)
{
    return MLXPageText(
               u8"<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Marlune线</title>"
               u8"<style>"
               u8"html,body{margin:0;height:100%;overflow:hidden;background:#f6f8fc;"
               u8"color:#22334a;font:14px sans-serif}"
               u8"#bar{height:36px;line-height:36px;background:#1d4f91;color:#fff;"
               u8"padding:0 12px;font-size:15px;cursor:move}"
               u8"#closeButton{float:right;background:none;border:0;color:#fff;font-size:18px;"
               u8"line-height:36px;cursor:pointer;padding:0 4px}"
               u8"#main{padding:18px 20px;line-height:24px}"
               u8"#lesson{margin:0 0 18px}"
               u8"#moreButton{padding:6px 16px;background:#e8412c;color:#fff;border:0;"
               u8"border-radius:3px;cursor:pointer}"
               u8"</style></head><body>"
               u8"<div id=\"bar\">Marlune线 · 每日一课（第") +
           n +
           MLXPageText(u8"课）<button id=\"closeButton\">×</button></div>"
                       u8"<div id=\"main\"><p id=\"lesson\">") +
           MLXLessonText(n) +
           MLXPageText(
               u8"</p><button id=\"moreButton\">进入用户中心学习</button></div>"
               u8"<script>"
               u8"var ext = window.external;"
               u8"var bridged = ext && typeof ext.OnCloseHtml === 'function';"
               u8"document.body.setAttribute('data-bridge', bridged ? 'bridge' : 'nobridge');"
               u8"if (bridged) ext.OnSetDragArea(0, 0, window.innerWidth - 40, 36);"
               u8"document.getElementById('closeButton').onclick = function(){"
               u8"  if (bridged) ext.OnCloseHtml(); };"
               u8"document.getElementById('moreButton').onclick = function(){"
               u8"  if (bridged) ext.OnUserHomeMLX("
               u8"location.origin + '/VexoUserCenter/VexoUserCenter/mryk'); };"
               u8"</script></body></html>");
}

} // namespace

std::string MLXTipsXml(const std::vector<MLXTipSpec>& tips)
{
    // Elements keep the order of the vector; an empty vector still gives a complete document with
    // no mlx element.
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<mlxtips>\n";
    for (const MLXTipSpec& t : tips)
        xml += "  <mlx type=\"" + t.type + "\" time=\"" + std::to_string(t.time) + "\" width=\"" +
               std::to_string(t.width) + "\" height=\"" + std::to_string(t.height) + "\" url=\"" +
               t.url + "\"/>\n";
    return xml + "</mlxtips>\n";
}

void AddMLXTipPages(HttpService& service)
{
    // The handler keeps this pointer, so the service must live as long as requests are answered.
    HttpService* pService = &service;
    service.Route("GET", "/mlx/mlxtips\\.xml",
                  [pService](const HttpRequestInfo& request)
                  {
                      // The store is asked anew on each request, so a test can change the list
                      // while the server runs.
                      if (auto xml = pService->Store().Get(kMLXTipsKey))
                          return HttpAnswer{200, *xml, "text/xml; charset=utf-8"};
                      // The tip pages on the host the client asked.
                      const std::string base = RequestBaseUrl(request);
                      return HttpAnswer{
                          200,
                          MLXTipsXml({{"count", 1, 420, 240, base + "/mlx/tip1.html"},
                                      {"count", 2, 420, 240, base + "/mlx/tip2.html"},
                                      {"count", 3, 420, 240, base + "/mlx/tip3.html"}}),
                          "text/xml; charset=utf-8"};
                  });
    // The pattern asks for at least one digit, so the page is built from a number that is not
    // empty.
    service.Route("GET", "/mlx/tip([0-9]+)\\.html",
                  [](const HttpRequestInfo& request)
                  {
                      // "/mlx/tip12.html" has 15 characters; less 8 in front and 5 behind, the two
                      // of "12" remain.
                      const std::string& p = request.path;
                      // "/mlx/tip" before the number, ".html" after it.
                      return HtmlAnswer(MLXTipPage(p.substr(8, p.size() - 8 - 5)));
                  });
}

} // namespace testkit
