// The product help dialog: the page in the look of the skin, its size, the usage record of an
// opening, refused drops, and a missing page.
#include "WebTestSupport.h"

#include "platform/win/kernel/Ole.h"
#include "platform/win/user/GuiApplication.h"
#include "platform/win/user/GuiTesting.h"
#include "platform/win/gdi/Image.h"
#include "shell/dialogs/DlgHelp.h"
#include "shell/app/UAClient.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace helpdialogtest
{

const std::string kHelpSourceDir = PELVAR_SOURCE_DIR;

class HelpDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Spelt as the program folder has it; the dialog asks for "Help\\help_index.html".
        m_page = std::filesystem::path(webtest::World().folder) / "help" / "help_index.html";
        std::filesystem::create_directories(m_page.parent_path());
        std::filesystem::copy_file(kHelpSourceDir + "data/help/help_index.html", m_page,
                                   std::filesystem::copy_options::overwrite_existing);
        SetUsageRecordSinkForTest([this](int nAction, int) { usage.push_back(nAction); });
    }
    void TearDown() override
    {
        Close();
        SetUsageRecordSinkForTest(nullptr);
    }
    // Makes the dialog modeless in a skin's look and waits for its first document or error.
    void Open(const char* pszTemplate)
    {
        Close();
        m_dlg = std::make_unique<CDlgHelp>();
        m_dlg->m_strTemplate = pszTemplate;
        ASSERT_TRUE(m_dlg->Create(CDlgHelp::IDD));
        m_dlg->ShowWindow(SW_SHOW);
        ASSERT_TRUE(webtest::WaitFor(
            [&] { return m_dlg->GetDocumentCount() + m_dlg->GetNavigateErrorCount() >= 1; }));
    }
    void Close()
    {
        if (m_dlg && m_dlg->GetSafeHwnd())
            m_dlg->DestroyWindow();
        m_dlg.reset();
    }

    // The page's picture once the web engine has painted its header (its colour differs from
    // the body's), so that the shot shows the text and not the bare background.
    void SaveShot(const char* pszName)
    {
        const std::string path = testsupport::ScreenshotPath(pszName);
        EXPECT_TRUE(webtest::WaitFor(
            [&]
            {
                CImage shot;
                if (!m_dlg->SavePageShot(path.c_str()) || FAILED(shot.Load(path.c_str())))
                    return false;
                return shot.GetPixel(4, 4) != shot.GetPixel(4, shot.GetHeight() - 4);
            },
            20000))
            << pszName;
    }

    std::filesystem::path m_page;
    std::unique_ptr<CDlgHelp> m_dlg;
    std::vector<int> usage;
};

TEST_F(HelpDialogTest, PageTakesTheLookOfTheSkin)
{
    struct Case
    {
        const char* skin;
        const char* query;
        const char* bodyClass;
    };
    for (const Case& c :
         {Case{"black", "?style=gray", "gray"}, Case{"white", "?style=default", "default"},
          Case{"blue", "?style=default", "default"}, Case{"Black", "?style=default", "default"}})
    {
        usage.clear();
        Open(c.skin);
        const std::string url = static_cast<LPCTSTR>(m_dlg->GetCurrentUrl());
        EXPECT_EQ(url.substr(url.size() - std::string(c.query).size()), c.query) << url;
        EXPECT_NE(url.find("help_index.html"), std::string::npos) << url;
        EXPECT_EQ(m_dlg->GetNavigateErrorCount(), 0) << c.skin;
        EXPECT_EQ(webtest::RunScript(*m_dlg, "document.body.className"), c.bodyClass) << c.skin;
        // The page's own title, "产品说明" in UTF-8 as the script hands it back.
        EXPECT_EQ(webtest::RunScript(*m_dlg, "document.title"),
                  "\xE4\xBA\xA7\xE5\x93\x81\xE8\xAF\xB4\xE6\x98\x8E");
        CRect rc;
        m_dlg->GetWindowRect(&rc);
        EXPECT_EQ(rc.Width(), CDlgHelp::kWidth);
        EXPECT_EQ(rc.Height(), CDlgHelp::kHeight);
        EXPECT_EQ(usage, std::vector<int>{3611}) << "one record per opening";
        if (std::string(c.skin) == "black" || std::string(c.skin) == "white")
            SaveShot(("help-" + std::string(c.skin) + ".png").c_str());
    }
}

TEST_F(HelpDialogTest, AddressOfTheProgramFolder)
{
    EXPECT_EQ(CDlgHelp::BuildHelpAddress("C:\\prog\\", "black"),
              "C:\\prog\\Help\\help_index.html?style=gray");
    EXPECT_EQ(CDlgHelp::BuildHelpAddress("C:\\prog\\", ""),
              "C:\\prog\\Help\\help_index.html?style=default");
}

TEST_F(HelpDialogTest, DroppedFilesAndDataAreRefused)
{
    Open("white");
    IDropTarget* pTarget = nullptr;
    ASSERT_EQ(m_dlg->GetDropTarget(nullptr, &pTarget), S_OK);
    webtest::ExpectDropsRefused(pTarget);
    EXPECT_EQ(m_dlg->GetDropTarget(nullptr, nullptr), E_POINTER);
}

TEST_F(HelpDialogTest, MissingPageLeavesTheDialogUsable)
{
    std::filesystem::remove(m_page);
    Open("blue");
    EXPECT_TRUE(::IsWindow(m_dlg->GetSafeHwnd()));
    EXPECT_TRUE(m_dlg->IsWindowVisible());
    EXPECT_EQ(usage, std::vector<int>{3611});
    // Esc in the page ends the dialog as its close button would.
    m_dlg->SendMessage(WM_COMMAND, IDCANCEL, 0);
    pelvar::ProcessPendingEvents();
    EXPECT_FALSE(m_dlg->GetSafeHwnd() && m_dlg->IsWindowVisible());
}

} // namespace helpdialogtest
