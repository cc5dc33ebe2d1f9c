#include "testkit/UserCenterPages.h"

namespace testkit
{
namespace
{
// This file is compiled to GBK literals; the pages are UTF-8, so their text is written as
// UTF-8 literals.
std::string Utf8Text(const char8_t* psz)
{
    return std::string(reinterpret_cast<const char*>(psz));
}

std::string OpeningKindText(int n)
{
    switch (n)
    {
    case 1:
        return Utf8Text(u8"初次见面，这是您使用的第一天");
    case 2:
        return Utf8Text(u8"您已使用数日，看看新手指南吧");
    case 3:
        return Utf8Text(u8"程序已更新，来看看新功能");
    default:
        return Utf8Text(u8"今日市场要闻，开盘前一览");
    }
}

// The colours of an opening page in the terminal's skin ("skin" of the address): the site
// draws its page for a dark blue, a black or a white terminal, blue when it is not told.
struct OpeningPageColours
{
    const char* back;
    const char* text;
    const char* dim;
    const char* button;
};

OpeningPageColours OpeningColoursOf(const std::string& skin)
{
    if (skin == "black")
        return {"#101012", "#e8e8e8", "#9c9c9c", "#c83c3c"};
    if (skin == "white")
        return {"#f3f6fa", "#20242c", "#626a78", "#1a6ed2"};
    return {"#0b2346", "#eef3fb", "#9fb6d6", "#2f6fc2"};
}

std::string OpeningPage(int n, const std::string& skin)
{
    const OpeningPageColours c = OpeningColoursOf(skin);
    return Utf8Text(u8"<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>kj") +
           std::to_string(n) +
           "</title><style>html,body{margin:0;height:100%;background:" + c.back +
           ";color:" + c.text +
           ";font-family:sans-serif;overflow:hidden}"
           "#box{position:absolute;left:50%;top:45%;transform:translate(-50%,-50%);"
           "text-align:center}"
           "h1{font-size:34px;margin:0 0 14px}p{font-size:16px;color:" +
           c.dim +
           "}"
           "#closeButton{position:absolute;right:16px;top:12px;padding:4px 14px;"
           "background:" +
           c.button +
           ";color:#fff;border:0;border-radius:3px;cursor:pointer}"
           "</style></head><body>" +
           Utf8Text(u8"<button id=\"closeButton\" onclick=\"window.external.OnCloseHtml()\">"
                    u8"关闭</button><div id=\"box\"><h1>欢迎使用 UbPelvar</h1><p id=\"kind\">") +
           OpeningKindText(n) +
           Utf8Text(u8"</p></div><script>"
                    u8"if (location.search.indexOf('autoclose=1') >= 0) "
                    u8"window.external.OnCloseHtml();"
                    u8"</script></body></html>");
}

// The style of the user center's pages: a light page under a blue title bar "bar" that holds
// the close button "closeButton".
std::string CenterPageStyle()
{
    return Utf8Text(
        u8"html,body{margin:0;height:100%;font-family:sans-serif;background:#f3f6fa;"
        u8"color:#22334a;overflow:hidden}"
        u8"#bar{height:40px;line-height:40px;background:#1d4f91;color:#fff;padding:0 16px;"
        u8"font-size:16px}"
        u8"#closeButton{float:right;background:none;border:0;color:#fff;font-size:18px;"
        u8"cursor:pointer;margin-top:8px}");
}

std::string UserCenterPage()
{
    return Utf8Text(u8"<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>用户中心</title>"
                    u8"<style>") +
           CenterPageStyle() +
           Utf8Text(u8"#main{padding:28px 32px}h2{margin:0 0 12px;font-size:22px}"
                    u8"#id{color:#5b6d86;margin-bottom:24px}"
                    u8"button.act{margin-right:12px;padding:6px 16px;background:#2f6fc2;color:#fff;"
                    u8"border:0;border-radius:3px;cursor:pointer}"
                    u8"</style></head><body>"
                    u8"<div id=\"bar\">用户中心<button id=\"closeButton\">×</button></div>"
                    u8"<div id=\"main\"><h2 id=\"hello\"></h2><div id=\"id\"></div>"
                    u8"<button class=\"act\" id=\"loginButton\">登录其他帐号</button>"
                    u8"<button class=\"act\" id=\"openButton\">帮助</button>"
                    u8"<button class=\"act\" id=\"trickButton\">不再显示</button></div>"
                    u8"<script>"
                    u8"var ext = window.external;"
                    u8"var nick = '', id = '';"
                    u8"if (ext && typeof ext.GetUserNickName === 'function') {"
                    u8"  nick = ext.GetUserNickName(); id = ext.GetUserID();"
                    u8"  ext.OnSetDragArea(0, 0, 740, 40);"
                    u8"}"
                    u8"document.getElementById('hello').textContent = '您好，' + (nick || id);"
                    u8"document.getElementById('id').textContent = '帐号：' + id;"
                    u8"document.getElementById('closeButton').onclick = function(){ "
                    u8"ext.OnCloseHtml(); };"
                    u8"document.getElementById('loginButton').onclick = function(){"
                    u8"  var back = location.href.split('?')[0] + '?from=login';"
                    u8"  ext.OnLoginHtml(back); };"
                    u8"document.getElementById('openButton').onclick = function(){"
                    u8"  ext.OnOpenURL('帮助', location.origin + '/VexoUserCenter/help.html'); };"
                    u8"document.getElementById('trickButton').onclick = function(){"
                    u8"  ext.SetDailyTrickAutoShow(0); };"
                    u8"</script></body></html>");
}

std::string HelpPage()
{
    return Utf8Text(u8"<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>帮助</title>"
                    u8"</head><body style=\"font-family:sans-serif;padding:20px\">"
                    u8"<h3>用户中心帮助</h3><p id=\"bridge\"></p><script>"
                    u8"document.getElementById('bridge').textContent = "
                    u8"(window.external && typeof window.external.GetUserID === 'function') ? "
                    u8"'bridge' : 'nobridge';</script></body></html>");
}

// The user center's page about the signature indicator, which its tab's tip opens.
std::string SignatureIntroPage()
{
    return Utf8Text(u8"<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Marlune线</title>"
                    u8"<style>") +
           CenterPageStyle() +
           Utf8Text(u8"#main{padding:24px 32px;line-height:26px}b{color:#c0392b}"
                    u8"</style></head><body>"
                    u8"<div id=\"bar\">每日一课<button id=\"closeButton\">×</button></div>"
                    u8"<div id=\"main\"><h2>Marlune线</h2>"
                    u8"<p>Tarnel经典指标：K线上的 <b>B</b> 点提示买入，<b>S</b> 点提示卖出。</p>"
                    u8"<p>在指标栏点击“Marlune线”即可打开或关闭。</p></div>"
                    u8"<script>"
                    u8"var ext = window.external;"
                    u8"if (ext && typeof ext.OnSetDragArea === 'function') ext.OnSetDragArea(0, 0, "
                    u8"740, 40);"
                    u8"document.getElementById('closeButton').onclick = function(){"
                    u8"  if (ext && typeof ext.OnCloseHtml === 'function') ext.OnCloseHtml(); };"
                    u8"</script></body></html>");
}

// The positions' help page, which the watchlist page opens on the first visit of its positions
// tab; "closeButton" calls OnCloseHtml.
std::string PositionsHelpPage()
{
    return Utf8Text(u8"<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>我的持仓</title>"
                    u8"<style>") +
           CenterPageStyle() +
           Utf8Text(u8"#main{padding:24px 32px;line-height:26px}"
                    u8"</style></head><body>"
                    u8"<div id=\"bar\">我的持仓<button id=\"closeButton\">×</button></div>"
                    u8"<div id=\"main\"><h2>模拟持仓</h2>"
                    u8"<p>点击“添加持仓股”记下一笔买入，列表即算出市值、成本与盈亏。</p>"
                    u8"<p>“交易记录”列出全部买卖，下方图表给出当日盈亏与持仓分布。</p></div>"
                    u8"<script>"
                    u8"var ext = window.external;"
                    u8"if (ext && typeof ext.OnSetDragArea === 'function') ext.OnSetDragArea(0, 0, "
                    u8"740, 40);"
                    u8"document.getElementById('closeButton').onclick = function(){"
                    u8"  if (ext && typeof ext.OnCloseHtml === 'function') ext.OnCloseHtml(); };"
                    u8"</script></body></html>");
}

std::string TipText(const std::string& n)
{
    if (n == "2")
        return Utf8Text(u8"新手礼包已送达");
    if (n == "3")
        return Utf8Text(u8"新功能上线了");
    return Utf8Text(u8"本周热点一览");
}

std::string TipPage(const std::string& n)
{
    return Utf8Text(u8"<!DOCTYPE html><html><head><meta charset=\"utf-8\"><style>"
                    u8"html,body{margin:0;height:100%;overflow:hidden;background:#12284c;"
                    u8"color:#eef3fb;font:13px sans-serif;box-sizing:border-box;"
                    u8"border-left:3px solid #ffd25a}"
                    u8"div{padding:8px 10px;line-height:20px;white-space:nowrap}b{color:#ffd25a}"
                    u8"</style></head><body><div id=\"tip\"><b>用户中心</b> ") +
           TipText(n) + Utf8Text(u8"</div></body></html>");
}

} // namespace

std::string UserHomeTipsXml(const std::vector<UserHomeTipSpec>& tips)
{
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<tips>\n";
    for (const UserHomeTipSpec& t : tips)
        xml += "  <tip type=\"" + std::to_string(t.type) + "\" name=\"" + t.name + "\" url=\"" +
               t.url + "\" timestamp=\"" + t.timestamp + "\" show=\"" + std::to_string(t.show) +
               "\"/>\n";
    return xml + "</tips>\n";
}

void AddUserCenterPages(HttpService& service)
{
    service.Route("GET", "/kaiji/kj([1-4])\\.html",
                  [](const HttpRequestInfo& request)
                  {
                      const int n = request.path[request.path.size() - 6] - '0';
                      const auto skin = request.params.find("skin");
                      return HtmlAnswer(
                          OpeningPage(n, skin == request.params.end() ? "" : skin->second));
                  });
    service.Route("GET", "/VexoUserCenter/VexoUserCenter/user",
                  [](const HttpRequestInfo&) { return HtmlAnswer(UserCenterPage()); });
    service.Route("GET", "/VexoUserCenter/help\\.html",
                  [](const HttpRequestInfo&) { return HtmlAnswer(HelpPage()); });
    service.Route("GET", "/VexoUserCenter/VexoUserCenter/mryk",
                  [](const HttpRequestInfo&) { return HtmlAnswer(SignatureIntroPage()); });
    service.Route("GET", "/VexoUserCenter/VexoUserCenter/dayi_201307",
                  [](const HttpRequestInfo&) { return HtmlAnswer(PositionsHelpPage()); });
    HttpService* pService = &service;
    service.Route(
        "GET", "/tips/userhomeupdate\\.html",
        [pService](const HttpRequestInfo& request)
        {
            if (auto xml = pService->Store().Get(kUserHomeTipsKey))
                return HttpAnswer{200, *xml, "text/xml; charset=utf-8"};
            // The tip pages on the host the client asked.
            const std::string base = RequestBaseUrl(request);
            return HttpAnswer{
                200,
                UserHomeTipsXml(
                    {{2, Utf8Text(u8"新用户"), base + "/tips/tip2.html", "20261201", 3},
                     {3, Utf8Text(u8"新功能"), base + "/tips/tip3.html", "20261201", 3},
                     {4, Utf8Text(u8"用户中心"), base + "/tips/tip4.html", "20261201", 3}}),
                "text/xml; charset=utf-8"};
        });
    service.Route("GET", "/tips/tip([0-9]+)\\.html",
                  [](const HttpRequestInfo& request)
                  {
                      const std::string& p = request.path;
                      // "/tips/tip" before the number, ".html" after it.
                      const std::string n = p.substr(9, p.size() - 9 - 5);
                      return HtmlAnswer(TipPage(n));
                  });
}

} // namespace testkit
