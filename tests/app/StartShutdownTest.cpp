// Start-up and shut-down of the application object in a program folder of its own.
#include "core/base/AppPath.h"
#include "core/base/ShellServices.h"
#include "core/groups/GroupFile.h"
#include "platform/win/user/DialogTemplate.h"
#include "platform/win/user/GuiApplication.h"
#include "shell/frame/MainFrame.h"
#include "shell/app/PelvarApp.h"
#include "shell/app/ShellHooks.h"
#include "shell/skin/StandardSkins.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace
{

TEST(StartShutdownTest, StartShowsTheWindowAndShutDownSavesInOrder)
{
    pelvar::EnsureGuiApplication();
    testsupport::TempDir dir;
    pelvar::SetAppPathOverride(dir.str().c_str());
    std::vector<std::string> calls;
    ShellHooks& hooks = GetShellHooks();
    // The stores load before the main window exists.
    auto before = [&](const char* name)
    { calls.push_back(std::string(name) + (GetMainFrameHwnd() ? " after the window" : "")); };
    hooks.loadIndicatorFiles = [&] { before("indicator files"); };
    hooks.openDiagnosisStore = [&] { before("diagnosis"); };
    hooks.loadLaterStores = [&] { before("later stores"); };
    hooks.saveIndicatorColors = [&] { calls.push_back("indicator colours"); };
    hooks.closeEarlyStores = [&]
    {
        // The settings are written before the stores.
        calls.push_back(std::filesystem::exists(dir.path() / "pelvar.config")
                            ? "early stores"
                            : "early stores before the settings");
    };
    hooks.saveLaterStores = [&] { calls.push_back("later stores saved"); };
    hooks.deleteExitPopups = [&] { calls.push_back("exit popups"); };

    {
        CPelvarApp app;
        ASSERT_TRUE(app.InitInstance());
        ASSERT_NE(app.m_pMainWnd, nullptr);
        EXPECT_TRUE(app.m_pMainWnd->IsZoomed());
        EXPECT_EQ(GetMainFrameHwnd(), app.m_pMainWnd->GetSafeHwnd());
        EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "Self"));
        EXPECT_TRUE(GroupExists("自定义板块", "主要指数"));
        EXPECT_TRUE(GroupExists("自定义板块", "自选股"));

        // The main window's creation points the standard skins at the template's theme file.
        EXPECT_TRUE(GetSkinThemePath().Right(9) == "theme.ini");

        app.m_pMainWnd->DestroyWindow();
        app.m_pMainWnd = nullptr;
        EXPECT_EQ(GetMainFrameHwnd(), nullptr);
        // Its destruction removed the standard skins: a dialog made now keeps its plain frame.
        EXPECT_TRUE(GetSkinObjectList().IsEmpty());
        pelvar::DialogTemplate plain;
        plain.caption = "提示";
        HWND hDialog = pelvar::CreateDialogFromTemplate(plain, nullptr, nullptr, 0);
        ASSERT_NE(hDialog, nullptr);
        EXPECT_TRUE(GetSkinObjectList().IsEmpty());
        ::DestroyWindow(hDialog);
        app.ExitInstance();
    }
    EXPECT_EQ(calls, (std::vector<std::string>{"indicator files", "diagnosis", "later stores",
                                               "indicator colours", "early stores",
                                               "later stores saved", "exit popups"}));
    hooks = ShellHooks();
    pelvar::SetAppPathOverride("");
}

} // namespace
