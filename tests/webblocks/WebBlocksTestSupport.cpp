/*
 * Sets up once for the whole run what the web-block tests share: a temporary program folder and a
 * local HTTP service, with the application path, the dialogs' trusted folder and the web-block
 * host setting pointed at them. Service, Folder and Url hand these out and work only between the
 * environment's SetUp and TearDown. The waiting helpers go through PumpUntil, which keeps messages
 * moving while a condition is checked.
 */
#include "tests/webblocks/WebBlocksTestSupport.h"

#include "core/base/AppPath.h"
#include "platform/win/gdi/Image.h"
#include "platform/win/kernel/Profile.h"
#include "platform/win/user/GuiApplication.h"
#include "testkit/WebBlockPages.h"
#include "testkit/WeiboPages.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace webblockstest
{
namespace
{
std::unique_ptr<testkit::HttpService> g_webBlocksService;
std::unique_ptr<testsupport::TempDir> g_webBlocksFolder;

class WebBlocksEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        pelvar::EnsureGuiApplication();
        g_webBlocksFolder = std::make_unique<testsupport::TempDir>();
        pelvar::SetAppPathOverride(g_webBlocksFolder->str().c_str());
        CDHtmlDialog::SetTrustedFolder(g_webBlocksFolder->str().c_str());
        g_webBlocksService = std::make_unique<testkit::HttpService>();
        testkit::AddWebBlockPages(*g_webBlocksService);
        testkit::AddWeiboPages(*g_webBlocksService);
        ASSERT_TRUE(g_webBlocksService->Start());
        // Written last, when the path override is in place and the service has started and can
        // name its address.
        WritePrivateProfileString("Web", "WebBlockHost", g_webBlocksService->BaseUrl().c_str(),
                                  GetConfigFilePath());
    }
    void TearDown() override
    {
        // The service stops first, and the path override is cleared before its folder is deleted.
        g_webBlocksService.reset();
        pelvar::SetAppPathOverride("");
        g_webBlocksFolder.reset();
    }
};

// Initialising this global registers the environment before main runs the tests. GoogleTest then
// owns the object.
const ::testing::Environment* const g_webBlocksEnvironment =
    ::testing::AddGlobalTestEnvironment(new WebBlocksEnvironment);
} // namespace

testkit::HttpService& Service()
{
    return *g_webBlocksService;
}

std::string Folder()
{
    return g_webBlocksFolder->str();
}

std::string Url(const char* pszPath)
{
    return g_webBlocksService->BaseUrl() + pszPath;
}

bool Wait(const std::function<bool()>& done, int maxMs)
{
    return pelvar::PumpUntil(done, maxMs);
}

void Settle(int ms)
{
    // The condition is never met, so the loop runs for the full time.
    pelvar::PumpUntil([] { return false; }, ms);
}

std::string RunScript(CDHtmlDialog& dlg, const std::string& script)
{
    struct Result
    {
        bool done = false;
        std::string text;
    } result;
    // The callback captures nothing and gets the result through the context pointer.
    dlg.RunScriptForTest(
        script.c_str(),
        [](void* ctx, const char* text)
        {
            auto* r = static_cast<Result*>(ctx);
            r->text = text;
            r->done = true;
        },
        &result);
    Wait([&] { return result.done; });
    return result.text;
}

bool SaveShotWhenPainted(CDHtmlDialog& dlg, const std::string& path, int x, int y)
{
    return Wait(
        [&]
        {
            CImage shot;
            // The size is checked before the pixel is read.
            if (!dlg.SavePageShot(path.c_str()) || FAILED(shot.Load(path.c_str())) ||
                x >= shot.GetWidth() || y >= shot.GetHeight())
                return false;
            return shot.GetPixel(x, y) != RGB(255, 255, 255);
        },
        10000);
}

bool WaitDocuments(CDHtmlDialog& dlg, int nDocuments)
{
    return Wait([&] { return dlg.GetDocumentCount() >= nDocuments; });
}

} // namespace webblockstest
