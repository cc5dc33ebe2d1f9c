#pragma once
// The web login of the test kit, on an HttpService:
//   GET /stock/sother/tarnelXLogin2.htm   the login page: a form with the fields "user" and
//        "nick" and the button "login", which leads to the landing page on the partner host;
//        a button "ButtonCancel" (the page's cancel)
//   GET /Quonk/?_c=user&_a=loginDone&user=..&nick=..   the landing page: its first element
//        holds result='user~token~nick' with the nickname in "\u" escapes
//   GET /Quonk/?_c=user&_a=getUserInfo&version=1       the user-information page (it holds a
//        result as well, which the program must not read from this address)
// RefusingPort: a local port that refuses connections.
#include "testkit/HttpService.h"
#include "testkit/LocalPort.h"

#include <cstdint>
#include <string>

namespace testkit
{

struct LoginPagesOptions
{
    // "http://host:port" of the partner host; empty: "localhost" on the login request's port,
    // so that one service is both hosts under two names.
    std::string partnerBase;
    // Another status answers the login page with the site's own error page.
    int loginStatus = 200;
};

void AddLoginPages(HttpService& service, const LoginPagesOptions& options = {});
// The token the landing page hands out for a user name.
std::string LoginTokenFor(const std::string& user);
// "\uXXXX" escapes of every non-ASCII character of a UTF-8 text, as the partner site writes
// nicknames.
std::string EscapeUnicode(const std::string& utf8);

// A local port that refuses connections.
class RefusingPort : public LocalPort
{
public:
    RefusingPort() : LocalPort(Mode::Refusing) {}
};

} // namespace testkit
