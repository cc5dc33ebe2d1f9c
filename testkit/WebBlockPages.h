#pragma once
// The pages of the program's web blocks on an HttpService (UTF-8 HTML):
//   GET /webblock/info.html            the chart page's information tab: a headline list, a
//                                      search box and a frame; it shows whether the page has
//                                      the program's bridge (body attribute "data-bridge")
//   GET /webblock/bridge.html          a page that calls the bridge: callBridge(name, ...)
//                                      calls window.external[name] and keeps the answer in
//                                      window.lastAnswer ("undefined" for undefined); it has a
//                                      text box "box", a frame "frame" and a link "plain"
//   GET /webblock/f10/company.html?goods=<id>&again=<id>   the company page of a goods id
//   GET /webblock/scroll.html          a page with a function SetScroll1 (counts its calls in
//                                      window.scrolled)
//   GET /webblock/missing.html         404 with a short error page
//   GET /webblock/weibo/<name>.html    a microblog page named <name>
#include "testkit/HttpService.h"

namespace testkit
{

void AddWebBlockPages(HttpService& service);

} // namespace testkit
