// Start-up and shut-down of the application object in a program folder of its own.
#include "core/base/AppPath.h"
#include "core/base/ShellServices.h"
#include "core/base/SkinPack.h"
#include "core/base/SystemInfo.h"
#include "core/groups/GroupFile.h"
#include "core/net/DlgDownload.h"
#include "core/net/StaticData.h"
#include "platform/win/user/DialogTemplate.h"
#include "platform/win/user/GuiApplication.h"
#include "platform/win/user/GuiTesting.h"
#include "shell/frame/MainFrame.h"
#include "shell/app/PelvarApp.h"
#include "shell/app/ShellSeams.h"
#include "shell/skin/StandardSkins.h"
#include "tests/support/TestSupport.h"
#include "ui/dialogs/DlgNewsContent.h"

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
    ShellSeams& seams = GetShellSeams();
    // The stores load before the main window exists.
    auto before = [&](const char* name)
    { calls.push_back(std::string(name) + (GetMainFrameHwnd() ? " after the window" : "")); };
    auto step = [&](const char* name) { return [&calls, name] { calls.push_back(name); }; };
    seams.chart.loadIndicatorFiles = [&] { before("indicator files"); };
    seams.diagnosis.openStore = [&] { before("diagnosis"); };
    seams.chart.loadCatalogueAndColors = [&] { before("catalogue"); };
    seams.screening.loadDistributionCache = [&] { before("screening cache"); };
    seams.news.loadReadMarks = [&] { before("read marks"); };
    seams.chartDialogs.loadSignatureTips = [&] { before("signature tips"); };
    seams.chart.saveIndicatorColors = step("indicator colours");
    seams.news.stopPrefetcher = [&]
    {
        // The settings are written before the stores.
        calls.push_back(std::filesystem::exists(dir.path() / "pelvar.config")
                            ? "news prefetcher"
                            : "news prefetcher before the settings");
    };
    seams.diagnosis.closeStore = step("diagnosis closed");
    seams.screening.saveDistributionCache = step("screening cache saved");
    seams.web.deleteTriggerTip = step("trigger tip");
    seams.watchlist.deleteTipPopup = step("watchlist tip");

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
        const int nRunsToday = CSystemInfo::GetInstance().m_nLoginTimesOneDay;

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

        // What outlives the main window goes at exit: the news reader, and the download
        // dialog with the requests still in its queue.
        ASSERT_NE(CDlgNewsContent::GetInstance(), nullptr);
        auto* pWaiting = new CDS_GoodsTableData;
        pWaiting->AddRef(); // the test's own reference; the queue takes the first
        CDlgDownload::GetInstance()->AddRequest(pWaiting);
        app.ExitInstance();
        EXPECT_EQ(CDlgNewsContent::FindInstance(), nullptr);
        // This run is counted among today's: the next start today shows no opening page.
        EXPECT_EQ(static_cast<int>(::GetPrivateProfileInt("Opening", "LoginTimesOneDay", -1,
                                                          GetConfigFilePath())),
                  nRunsToday + 1);
        if (pWaiting->Release() != 0)
        {
            ADD_FAILURE() << "the download queue outlived the exit";
            CDlgDownload::DeleteInstance();
        }
    }
    EXPECT_EQ(calls,
              (std::vector<std::string>{"indicator files", "diagnosis", "catalogue",
                                        "screening cache", "read marks", "signature tips",
                                        "indicator colours", "news prefetcher", "diagnosis closed",
                                        "screening cache saved", "trigger tip", "watchlist tip"}));
    seams = ShellSeams();
    pelvar::SetAppPathOverride("");
}

// A shipped file that differs from what the build wrote is told once, at start, and the start
// goes on; the damaged pack of the chosen skin is not unpacked, a sound one is shown instead.
TEST(StartShutdownTest, DamagedShippedFilesAreToldOnceAndTheSkinFallsBack)
{
    pelvar::EnsureGuiApplication();
    testsupport::TempDir dir;
    pelvar::SetAppPathOverride(dir.str().c_str());
    const std::string digestOfAbc = "900150983cd24fb0d6963f7d28e17f72";
    testsupport::WriteFileBytes(dir.path() / "Dat" / "Sys2.daf", "abc");
    testsupport::WriteFileBytes(dir.path() / "Skin" / "black.skn", "ab");
    testsupport::WriteFileBytes(dir.path() / "Skin" / "blue.skn", "abc");
    testsupport::WriteFileBytes(dir.path() / "Dat" / "Shipped.md5",
                                digestOfAbc + " 3 Dat/Sys2.daf\n" + digestOfAbc +
                                    " 3 Skin/black.skn\n" + digestOfAbc + " 3 Skin/blue.skn\n" +
                                    digestOfAbc + " 3 Skin/white.skn\n");
    testsupport::WriteFileBytes(dir.path() / "pelvar.config",
                                "[Config]\r\nUseIni=1\r\n[System]\r\nSkinTemplate=black\r\n");

    std::vector<std::string> boxes;
    pelvar::ScopedModalAnswerer answerer(
        [&](const pelvar::ModalRequest& request, INT_PTR& result)
        {
            if (request.kind != pelvar::ModalKind::MessageBox)
                return false;
            boxes.push_back(request.text);
            result = IDOK;
            return true;
        });
    {
        CPelvarApp app;
        ASSERT_TRUE(app.InitInstance());
        ASSERT_NE(app.m_pMainWnd, nullptr);
        EXPECT_TRUE(SkinPack::GetUnpackedFolder().Right(5) == "blue\\")
            << SkinPack::GetUnpackedFolder().GetString();
        app.m_pMainWnd->DestroyWindow();
        app.m_pMainWnd = nullptr;
        app.ExitInstance();
    }
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("\nSkin\\black.skn\nSkin\\white.skn\n"), std::string::npos) << boxes[0];
    EXPECT_EQ(boxes[0].find("Sys2.daf"), std::string::npos) << boxes[0];
    EXPECT_NE(boxes[0].find("请重新安装本软件"), std::string::npos);
    pelvar::SetAppPathOverride("");
}

} // namespace
