#pragma once
// What the web dialog tests share: the GUI application, one program folder with the login
// settings and "NetErr\tc.html", and the test kit's HTTP services (login, opening, user-center
// and tip pages), made once for the program.
#include "platform/web/DHtmlDialog.h"
#include "platform/win/kernel/Ole.h"
#include "testkit/HttpService.h"
#include "testkit/LoginPages.h"
#include "testkit/UserCenterPages.h"

#include <functional>
#include <string>

namespace webtest
{

struct WebWorld
{
    // Trusted: the login host (127.0.0.1) and, under the name "localhost", the partner host.
    testkit::HttpService site;
    // Never trusted: another port.
    testkit::HttpService stranger;
    // Answers the login page with 404 and the site's own page.
    testkit::HttpService resting;
    testkit::RefusingPort refusing;
    std::string folder; // the program folder (native, ends in '/')
};

WebWorld& World();
// Points the login hosts of the settings file at a login host and a partner host.
void SetLoginHosts(const std::string& loginHost, const std::string& userInfoHost);
// Sets a key of the settings' section "Web" (the opening, user-center and tips hosts).
void SetWebHost(const char* pszKey, const std::string& value);
// Pumps the program's messages until done() holds; web pages take their time in a sanitizer
// build, so the guard is long. Returns done().
bool WaitFor(const std::function<bool()>& done, int maxMs = 60000);
// Saves the page's picture once the engine has painted it: the pixels at two points the page
// paints in different colours differ (a negative x counts from the right edge). The engine
// paints late on a loaded machine, so the guard is long.
bool SavePaintedPageShot(CDHtmlDialog& dlg, const std::string& path, POINT a, POINT b);
// Runs a script in the dialog's page and waits for its result as text.
std::string RunScript(CDHtmlDialog& dlg, const char* script);
// Checks that a dialog's drop target takes nothing dragged over or dropped on it.
void ExpectDropsRefused(IDropTarget* pTarget);

} // namespace webtest
