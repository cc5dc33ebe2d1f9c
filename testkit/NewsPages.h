#pragma once
// The web news lists on an HttpService, each in the shape of its outside service (the time
// stamp keys "time<n>" the program appends are ignored):
//
//   GET /getVexoNewsIndex?chlid=stock_yaowen        {"ids":[{"id":"vx0001"},...]}: 80 ids
//   GET /getVexoNewsListItems?ids=a,b,...            {"newslist":[{"id","title","url","source",
//                                                    "time"}]}, the texts \u-escaped; every
//                                                    third time is "MM-DD hh:mm" (this year's)
//   GET /news/newslist.ashx?typeid=1518&top=N        {"list":[{"Id","Title","SPTime","Source"}]}
//   GET /news/NewsList.ashx?typeid=0103&top=N        (GBK; "Id" a number or a string)
//   GET /more.php?q=sh600000&page=1                  a script assignment of {'data':[[time,
//                                                    id, title, link], ...]}, single-quoted, GBK
//   GET /index.php?q=sh600000,sz000001&modid=1       a script assignment of [[time, id, title,
//                                                    link, code], ...], GBK; "[]" for no codes
//   GET /appstock/news/info/search?symbol=...&type=0&page=1&n=84
//                                                    {"code":0,"data":{"data":[{"title","time",
//                                                    "id","symbol","url"}]}}, \u-escaped
//   GET /temdata/sddv2/msgeval_v2/msgeval_v2<code>.json
//                                                    UTF-8 {"root":[{"msgqueue":[{"data":[
//                                                    {"MsgType","Format","Name4","NewsID",
//                                                    "Info","Date"}]}]}]}: events of the past
//                                                    year, one of them a "PDF", one MsgType 3
//
// The article bodies, each an article of ours made from the id or address asked for:
//
//   GET /news/unews.ashx?id=<id>                     GBK {"Id","Title","Content"} (HTML)
//   GET /appstock/news/content/content?id=<id>       {"code":0,"data":[{"id","detail"}]},
//                                                    \u-escaped
//   GET /temdata/sddv2/<kind>/<kind><n>.json         UTF-8 {"root":[{"data":[{"Title","Date",
//       kinds newmesadata, bigindstextnt, blindtext,  "Content"}]}]}
//       newsconcept, newme
//   GET /Quonk/?_c=news&_a=getNewsByUrl&q=<address>&fmt=xml
//                                                    UTF-8 <info><data><url/><content/></data>
//                                                    </info>
//
// Dates follow the process's clock (China time): each list is newest first (the watchlist's
// and the announcements' within each stock) and holds no item dated after the clock. For tests,
// the store's value under NewsBodyKey(name) is answered in place of a list or body (as it
// stands), and the value under NewsFaultKey(name), "http500" or "nonjson", makes it fail,
// "slow" answers it only after kNewsSlowReplyMs; names: "vexoindex", "vexoitems", "wqnews",
// "stocknews", "watchnews", "announce", "bigevent", and of the bodies "unews", "announcebody",
// "eventbody", "newsbyurl".
#include "testkit/HttpService.h"

#include <functional>
#include <string>

namespace testkit
{

// The short name of a stock by its code as the pages are asked ("sh600000"); empty when unknown.
using NewsNameLookup = std::function<std::string(const std::string& code)>;

// names: the market's names, so that a stock's news reads as its name ("浦发银行获机构上调评级");
// without it the code stands in.
void AddNewsPages(HttpService& service, NewsNameLookup names = {});

// How long a page under the "slow" fault holds its answer (real time).
constexpr int kNewsSlowReplyMs = 1500;

inline std::string NewsBodyKey(const std::string& name)
{
    return "news/body/" + name;
}

inline std::string NewsFaultKey(const std::string& name)
{
    return "news/fault/" + name;
}

// The text with every non-ASCII character of its UTF-8 written as \uXXXX (surrogate pairs
// beyond the basic plane), as the escaping services send it.
std::string EscapeUtf8AsUnicode(const std::string& utf8);

} // namespace testkit
