// Messages that carry pointers into the program, posted by another process, never reach the
// main window's handlers.
#include "core/base/AppPath.h"
#include "platform/win/user/GuiApplication.h"
#include "platform/win/kernel/Process.h"
#include "platform/win/kernel/Sync.h"
#include "shell/frame/MainFrame.h"
#include "shell/pages/PageRegistry.h"
#include "shell/pages/XPageController.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

CPage* NewPage()
{
    return new CPage;
}

TEST(ForeignMessageTest, PointerMessagesFromAnotherProcessChangeNothing)
{
    pelvar::EnsureGuiApplication();
    testsupport::TempDir dir;
    pelvar::SetAppPathOverride(dir.str().c_str());
    testsupport::WriteFileBytes(dir.path() / "Config" / "page_zxg.xml",
                                "<page><item name=\"a\" class=\"none\"/></page>");
    GetPageRegistry().pageCreators["page_zxg"] = &NewPage;
    CWinApp app;
    auto* pFrame = new CMainFrame;
    app.m_pMainWnd = pFrame;
    ASSERT_TRUE(pFrame->LoadFrame(128, 13598720));
    CXPageController* pController = pFrame->GetPageController();
    ASSERT_NE(pController, nullptr);
    CPage* pBefore = pController->GetCurrentPage();

    // Bogus addresses for the page name and the parameter map: read or freed, they would crash.
    for (const char* msg : {"2050", "2070", "3066", "3087"})
    {
        PROCESS_INFORMATION pi{};
        ASSERT_TRUE(pelvar::StartProcess({PELVAR_PEER, "post", "UbPelvar", msg, "4096", "8192"},
                                         nullptr, &pi));
        ASSERT_TRUE(pelvar::PumpUntil([&] { return WaitForSingleObject(pi.hProcess, 0) == 0; }));
        DWORD code = 1;
        GetExitCodeProcess(pi.hProcess, &code);
        EXPECT_EQ(code, 0u) << msg; // the peer found the window and posted
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
    }
    pelvar::PumpUntil([] { return false; }, 100);
    EXPECT_EQ(pController->GetCurrentPage(), pBefore);

    app.m_pMainWnd = nullptr; // no quit left for the next test
    pFrame->DestroyWindow();
    GetPageRegistry().pageCreators.clear();
    pelvar::SetAppPathOverride("");
}

} // namespace
