/*
 * Builds the surroundings the web dialog tests run in and gives them helpers for waiting on pages.
 * An environment registered with GoogleTest makes a temporary program folder, fills the HTTP
 * services with pages, starts them and writes their addresses into the settings file, from which
 * the program's dialogs take their hosts. Tests reach the result through World(), which is valid
 * only between the environment's SetUp and TearDown. The page helpers all wait by pumping
 * messages, because pages load, paint and answer scripts while the program's message loop runs.
 */
#include "WebTestSupport.h"

#include "core/base/AppPath.h"
#include "platform/win/user/GuiApplication.h"
#include "platform/win/gdi/Image.h"
#include "platform/win/kernel/Profile.h"
#include "testkit/MLXTipPages.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

namespace webtest
{
namespace
{
// File paths are appended directly, so the macro's value has to end in a slash.
const std::string kWebSourceDir = PELVAR_SOURCE_DIR;

// Pages of the platform tests, served by both the trusted site and the stranger.
void AddWebTestPages(testkit::HttpService& service)
{
    // The page writes its findings as one bracketed list, so a test can compare a single string;
    // without the bridge it reads [nobridge]. The two calls expected to fail have their own try
    // blocks, so one throwing does not stop the other. The doubled backslashes leave the character
    // escapes for the page's script to resolve.
    service.Route("GET", "/bridge.html",
                  [](const testkit::HttpRequestInfo&)
                  {
                      return testkit::HttpAnswer{
                          200,
                          "<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head><body><div "
                          "id=\"out\"></div>"
                          "<script>"
                          "var out = [];"
                          "var ext = window.external;"
                          "if (ext && typeof ext.Twice === 'function') {"
                          "  out.push('twice=' + ext.Twice(21));"
                          "  out.push('greet=' + ext.Greet('\\u5f20\\u4e09'));"
                          "  out.push('half=' + ext.Half(3));"
                          "  out.push('nothing=' + typeof ext.Nothing());"
                          "  try { ext.Missing(); out.push('missing=called'); } catch (e) { "
                          "out.push('missing=threw'); }"
                          "  try { ext.Twice(); out.push('count=called'); } catch (e) { "
                          "out.push('count=threw'); }"
                          "} else { out.push('nobridge'); }"
                          "document.getElementById('out').textContent = '[' + out.join(';') + ']';"
                          "</script></body></html>",
                          "text/html; charset=utf-8"};
                  });
    // The span sits inside ButtonGo, so an event on it starts at an element other than the one
    // with the button's id.
    service.Route(
        "GET", "/events.html",
        [](const testkit::HttpRequestInfo&)
        {
            return testkit::HttpAnswer{
                200,
                "<!DOCTYPE html><html><body><div id=\"ButtonGo\"><span id=\"inner\">go</span></div>"
                "<div id=\"other\">other</div><input id=\"field\"></body></html>",
                "text/html; charset=utf-8"};
        });
    // The body's sitePage id lets a test tell the site's own error page from one supplied by the
    // program.
    service.Route("GET", "/missing.html",
                  [](const testkit::HttpRequestInfo&)
                  {
                      return testkit::HttpAnswer{
                          404, "<html><body><p id=\"sitePage\">gone</p></body></html>",
                          "text/html; charset=utf-8"};
                  });
}

// Both pointers are empty until the environment's SetUp has run and again after its TearDown.
std::unique_ptr<WebWorld> g_webWorld;
std::unique_ptr<testsupport::TempDir> g_webFolder;

class WebEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        pelvar::EnsureGuiApplication();
        g_webFolder = std::make_unique<testsupport::TempDir>();
        g_webWorld = std::make_unique<WebWorld>();
        WebWorld& w = *g_webWorld;
        w.folder = g_webFolder->str();
        std::filesystem::create_directories(w.folder + "NetErr");
        std::filesystem::copy_file(kWebSourceDir + "data/NetErr/tc.html",
                                   w.folder + "NetErr/tc.html");
        // The override comes before the host settings are written, so that they go into the
        // temporary folder's settings file.
        pelvar::SetAppPathOverride(w.folder.c_str());
        testkit::AddLoginPages(w.site);
        testkit::AddUserCenterPages(w.site);
        AddWebTestPages(w.site);
        // The stranger serves the same pages as the site, so a test can change the address alone
        // and see what trust makes of it.
        AddWebTestPages(w.stranger);
        testkit::AddMLXTipPages(w.site);
        testkit::AddMLXTipPages(w.stranger);
        testkit::AddLoginPages(w.resting, testkit::LoginPagesOptions{"", 404});
        // The routes are in place before the services start, and the addresses are written only
        // afterwards. A failed start ends SetUp here and leaves the hosts unset.
        ASSERT_TRUE(w.site.Start());
        ASSERT_TRUE(w.stranger.Start());
        ASSERT_TRUE(w.resting.Start());
        ASSERT_NE(w.refusing.Port(), 0);
        SetLoginHosts(w.site.BaseUrl(), "http://localhost:" + std::to_string(w.site.Port()));
        SetWebHost("OpeningFolder", w.site.BaseUrl() + "/kaiji/");
        SetWebHost("UserCenterHost", w.site.BaseUrl());
        SetWebHost("TipsFolder", w.site.BaseUrl() + "/tips/");
        SetWebHost("MLXTipsFolder", w.site.BaseUrl() + "/mlx/");
    }
    void TearDown() override
    {
        pelvar::SetAppPathOverride("");
        g_webWorld.reset();
        g_webFolder.reset();
    }
};

// GoogleTest takes ownership of the environment, so it must not be deleted here. The variable
// exists so that the registration runs during static initialisation, before the tests start.
const ::testing::Environment* const g_webEnvironment =
    ::testing::AddGlobalTestEnvironment(new WebEnvironment);
} // namespace

WebWorld& World()
{
    return *g_webWorld;
}

void SetLoginHosts(const std::string& loginHost, const std::string& userInfoHost)
{
    // The file is shared by the whole test program, so a test that changes a host has to set it
    // back.
    WritePrivateProfileString("Login", "LoginHost", loginHost.c_str(), GetConfigFilePath());
    WritePrivateProfileString("Login", "UserInfoHost", userInfoHost.c_str(), GetConfigFilePath());
}

void SetWebHost(const char* pszKey, const std::string& value)
{
    WritePrivateProfileString("Web", pszKey, value.c_str(), GetConfigFilePath());
}

bool WaitFor(const std::function<bool()>& done, int maxMs)
{
    return pelvar::PumpUntil(done, maxMs);
}

bool SavePaintedPageShot(CDHtmlDialog& dlg, const std::string& path, POINT a, POINT b)
{
    // Each try saves and loads the file anew, so path ends up holding the last try's picture. In a
    // picture 300 wide, x = -2 reads column 298; y is used as given.
    return WaitFor(
        [&]
        {
            CImage shot;
            if (!dlg.SavePageShot(path.c_str()) || FAILED(shot.Load(path.c_str())))
                return false;
            auto at = [&](POINT p)
            { return shot.GetPixel(p.x < 0 ? shot.GetWidth() + p.x : p.x, p.y); };
            return at(a) != at(b);
        },
        60000);
}

std::string RunScript(CDHtmlDialog& dlg, const char* script)
{
    struct Result
    {
        bool done = false;
        std::string text;
    } result;
    // The callback captures nothing, so the result's address travels through ctx. The text is
    // stored before done is set, since done is what ends the wait.
    dlg.RunScriptForTest(
        script,
        [](void* ctx, const char* text)
        {
            auto* r = static_cast<Result*>(ctx);
            r->text = text;
            r->done = true;
        },
        &result);
    WaitFor([&] { return result.done; });
    return result.text;
}

void ExpectDropsRefused(IDropTarget* pTarget)
{
    ASSERT_NE(pTarget, nullptr);
    // The effect starts with copy, move and link all allowed, so DROPEFFECT_NONE afterwards can
    // only come from the target.
    DWORD dwEffect = DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK;
    EXPECT_EQ(pTarget->DragEnter(nullptr, 0, POINTL{10, 10}, &dwEffect), S_OK);
    EXPECT_EQ(dwEffect, static_cast<DWORD>(DROPEFFECT_NONE));
    // DragEnter has left the effect at none. It is set again, or the check after Drop would hold
    // even if Drop did nothing.
    dwEffect = DROPEFFECT_COPY;
    pTarget->Drop(nullptr, 0, POINTL{10, 10}, &dwEffect);
    EXPECT_EQ(dwEffect, static_cast<DWORD>(DROPEFFECT_NONE));
}

} // namespace webtest
