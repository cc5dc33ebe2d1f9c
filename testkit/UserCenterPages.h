#pragma once
// The maker's pages that the shell shows beside the login, on an HttpService:
//   GET /kaiji/kj1.html ... kj4.html   the opening pages; the button "closeButton" (and a page
//        loaded with "autoclose=1" in its query, at once) calls window.external.OnCloseHtml;
//        "skin=black" or "skin=white" in the query draws the page in that skin's colours
//   GET /VexoUserCenter/VexoUserCenter/user   the user center: greets the user by
//        window.external.GetUserNickName and GetUserID, sets its drag area to the title bar
//        (OnSetDragArea), and has the buttons "loginButton" (OnLoginHtml with this page's
//        address and "from=login"), "closeButton" (OnCloseHtml), "openButton" (OnOpenURL of
//        the help page), "trickButton" (SetDailyTrickAutoShow)
//   GET /VexoUserCenter/help.html      the page the user center opens in a second window
//   GET /VexoUserCenter/VexoUserCenter/mryk   the signature indicator's lesson, which the
//        indicator tab bar's tip opens; "closeButton" calls OnCloseHtml
//   GET /VexoUserCenter/VexoUserCenter/dayi_201307   the positions' help, which the watchlist
//        page opens on the first visit of its positions tab; "closeButton" calls OnCloseHtml
//   GET /tips/userhomeupdate.html      the tips list (UTF-8 XML): the store's value under
//        kUserHomeTipsKey when set, else a tip of each kind (types 2, 3 and 4, show 3)
//   GET /tips/tip<N>.html              the page of tip N
#include "testkit/HttpService.h"
#include "testkit/LocalPort.h"

#include <cstdint>
#include <string>
#include <vector>

namespace testkit
{

constexpr const char* kUserHomeTipsKey = "userhome/tips";

void AddUserCenterPages(HttpService& service);
// A tips list of one tip per line given: type, UTF-8 name, url, timestamp, show.
struct UserHomeTipSpec
{
    int type;
    std::string name;
    std::string url;
    std::string timestamp;
    int show;
};
std::string UserHomeTipsXml(const std::vector<UserHomeTipSpec>& tips);

// A local port that takes connections and never answers: a page there never loads.
class SilentPort : public LocalPort
{
public:
    SilentPort() : LocalPort(Mode::Silent) {}
};

} // namespace testkit
