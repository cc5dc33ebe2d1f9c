#include "testkit/WeiboPages.h"

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

namespace testkit
{
namespace
{
// This file is compiled to GBK literals; the pages are UTF-8, written as UTF-8 literals.
std::string WeiboPageText(const char8_t* psz)
{
    return std::string(reinterpret_cast<const char*>(psz));
}

// Letters, digits, UTF-8 bytes, "_" and "-" only: the names go into the page as they are.
std::string WeiboPageWord(const std::string& s)
{
    std::string out;
    for (char c : s)
        if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
            c == '_' || c == '-' || static_cast<unsigned char>(c) >= 0x80)
            out += c;
    return out.substr(0, 96);
}

std::string WeiboListPage(const std::string& kind, const std::string& name)
{
    return WeiboPageText(u8"<!DOCTYPE html><html><head><meta charset=\"utf-8\">"
                         u8"<title>微博</title><style>html,body{margin:0;background:#fff;"
                         u8"color:#1f2d3d;font:13px sans-serif}h1{font-size:15px;margin:0;"
                         u8"padding:8px 12px;background:#1d4f91;color:#fff}ul{margin:8px 0;"
                         u8"padding:0 12px 0 28px;line-height:24px}</style></head><body>"
                         u8"<h1><span id=\"kind\">") +
           kind + "</span> <span id=\"name\">" + name +
           WeiboPageText(u8"</span></h1><ul><li>午后券商发力，指数翻红。</li>"
                         u8"<li>机构：下半年关注业绩确定性。</li></ul></body></html>");
}

HttpAnswer WeiboRelayAnswer(HttpService& service)
{
    const std::string answer =
        service.Store().Get(kWeiboRelayAnswerKey).value_or("{\"result\":\"RE_OK\"}");
    if (answer == "http500")
        return HttpAnswer{500, "server error"};
    if (answer.rfind("slow:", 0) == 0)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(answer.c_str() + 5)));
        return HttpAnswer{200, "{\"result\":\"RE_OK\"}"};
    }
    return HttpAnswer{200, answer};
}
} // namespace

std::string WeiboPictureKey(const std::string& name)
{
    return "weibo/picture/" + name;
}

void AddWeiboPages(HttpService& service)
{
    service.Route("GET", "/k/(.+)",
                  [](const HttpRequestInfo& request)
                  {
                      return HtmlAnswer(WeiboListPage(
                          "topic", WeiboPageWord(request.path.substr(request.path.find('/', 1)))));
                  });
    service.Route("GET", "/ubpelvar",
                  [](const HttpRequestInfo&) { return HtmlAnswer(WeiboListPage("home", "")); });
    service.Route("GET", "/ubpelvar/list/([A-Za-z0-9_]+)",
                  [](const HttpRequestInfo& request)
                  {
                      return HtmlAnswer(WeiboListPage(
                          "list", WeiboPageWord(request.path.substr(request.path.rfind('/') + 1))));
                  });
    HttpService* pService = &service;
    service.Route("POST", "/stock/tarnel/vrelay/(post|addpicmblog)",
                  [pService](const HttpRequestInfo&) { return WeiboRelayAnswer(*pService); });
    service.Route("POST", "/vexoupdateimg/fileupload\\.aspx",
                  [pService](const HttpRequestInfo& request)
                  {
                      const auto it = request.files.find("file");
                      if (it == request.files.end() || it->second.filename.empty())
                          return HttpAnswer{400, "no file"};
                      // Kept under the name it came with, as the picture address asks for it.
                      const std::string& name = it->second.filename;
                      if (name.size() > 96 ||
                          name.find_first_not_of(
                              "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                              "0123456789_.-") != std::string::npos ||
                          name.find("..") != std::string::npos)
                          return HttpAnswer{400, "bad file name"};
                      pService->Store().Put(WeiboPictureKey(name), it->second.content);
                      return HttpAnswer{200, "OK " + name};
                  });
    service.Route("GET", "/softimg/UserVexoImg/([A-Za-z0-9_.-]+)",
                  [pService](const HttpRequestInfo& request)
                  {
                      const std::string name = request.path.substr(request.path.rfind('/') + 1);
                      const auto picture = pService->Store().Get(WeiboPictureKey(name));
                      if (!picture)
                          return HttpAnswer{404, "no picture"};
                      return HttpAnswer{200, *picture, "image/png"};
                  });
}

} // namespace testkit
