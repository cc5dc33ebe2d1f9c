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
// Dates follow the process's clock (China time). For tests, the store's value under
// NewsBodyKey(name) is answered in place of a list (as it stands), and the value under
// NewsFaultKey(name), "http500" or "nonjson", makes that list fail; names: "vexoindex",
// "vexoitems", "wqnews", "stocknews", "watchnews", "announce", "bigevent".
#include "testkit/HttpService.h"

#include <string>

namespace testkit
{

void AddNewsPages(HttpService& service);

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
