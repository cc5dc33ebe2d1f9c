#pragma once
// The parent brand's microblog on an HttpService:
//   GET  /k/<topic>                        a topic page (the topic percent-encoded UTF-8)
//   GET  /ubpelvar, /ubpelvar/list/<name>  the product account's page and one of its lists
//   POST /stock/tarnel/vrelay/post         the post relay: a text
//   POST /stock/tarnel/vrelay/addpicmblog  the post relay: a text with a picture address
//   POST /vexoupdateimg/fileupload.aspx    the picture upload: keeps the multipart field "file"
//                                          under its file name (letters, digits, "_", "-", ".";
//                                          else 400)
//   GET  /softimg/UserVexoImg/<name>       a kept picture (404 when none)
// The relay reads uin, skey, content and picurl from the query and answers
// "{\"result\":\"RE_OK\"}", or what a test stores under kWeiboRelayAnswerKey (an answer
// without "RE_OK" is a refusal: an expired token, say). "http500" there answers a server error,
// "slow:MS" the success after MS milliseconds.
#include "testkit/HttpService.h"

#include <string>

namespace testkit
{

inline constexpr const char* kWeiboRelayAnswerKey = "weibo/relay/answer";
// The kept picture of a name in the service's store (its bytes).
std::string WeiboPictureKey(const std::string& name);

void AddWeiboPages(HttpService& service);

} // namespace testkit
