// The custom web tabs' configuration dialog: the refusals of an addition in their order, the
// bound of 20, the recommendations (only twelve offered, added ones marked), the name cut, and
// the delete question with its "do not ask again" switch; screenshots in the three templates.
#include "webblocks/DlgWebUrlConfig.h"

#include "core/base/ShellServices.h"
#include "core/base/SignedXml.h"
#include "core/base/User.h"
#include "platform/win/kernel/Clock.h"
#include "platform/win/kernel/Profile.h"
#include "platform/win/user/GuiApplication.h"
#include "platform/win/user/GuiTesting.h"
#include "shell/app/UAClient.h"
#include "tests/core/CoreTestSupport.h"
#include "tests/support/ProgramSkin.h"
#include "tests/support/TestSupport.h"
#include "tests/webblocks/WebBlocksTestSupport.h"
#include "ui/dialogs/DlgWarning.h"
#include "webblocks/BlockBrowser.h"
#include "webblocks/DataCustomNews.h"
#include "webblocks/SubObject.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{

// Builds a list of n tabs "tab0", "tab1" and so on, all with the same address, since tabs are told
// apart by name. A comma goes before every entry but the first; n = 0 gives an empty array.
CString DlgWebUrlList(int n)
{
    CString strText = "{\"UserData\":[";
    for (int i = 0; i < n; ++i)
    {
        CString strName;
        strName.Format("tab%d", i);
        strText += (i ? "," : "") + CWebUrlManager::FormatEntry(strName, "http://h/");
    }
    return strText + "]}";
}

// Opens the dialog on a real block and answers the modal windows they raise. The block, the saved
// list and CWebUrlManager are separate places a change has to reach, so the tests compare them
// with one another.
class DlgWebUrlConfigTest : public coretest::ProgramFolderTest
{
protected:
    void SetUp() override
    {
        // Windows, colours and fonts below need the GUI application, so it comes first.
        pelvar::EnsureGuiApplication();
        m_skin.Select(PELVAR_PROGRAM_DIR "Skin/", "blue");
        LoadSkinColors();
        LoadSkinFonts();
        CUser::GetInstance().SetUser("X_00112233AABB", "", "");
        // Drops an instance left from an earlier user, so that Open creates one for the user just
        // set.
        CDataCustomNews::DeleteInstance();
        CWebUrlManager::GetInstance()->ClearUserUrls();
        // Fourteen recommendations, "r0" .. "r13".
        std::string xml = "<?xml version=\"1.0\" encoding=\"GBK\"?>\n<adviceurl>\n";
        // Two more than the twelve cells, so the test can tell what is read from what is offered.
        for (int i = 0; i < 14; ++i)
            xml += "<url name=\"r" + std::to_string(i) + "\" address=\"http://r" +
                   std::to_string(i) + ".example/\"/>\n";
        xml += "</adviceurl>\n";
        // The recommendations are written signed, like the other .xdat lists.
        testsupport::WriteFileBytes(m_app.path() / "adviceurl.xdat",
                                    SignXdatText(xml.c_str()).GetString());
        // Answers modal windows in place of a user, as the tests would otherwise wait for one. It
        // captures this fixture, so TearDown removes it first.
        m_answerer = std::make_unique<pelvar::ScopedModalAnswerer>(
            [this](const pelvar::ModalRequest& request, INT_PTR& result)
            {
                // The configuration dialog run modally: the test's m_drive acts in it, then it is
                // closed with IDCANCEL. Additions made in it hold all the same, because they take
                // effect at once and not on closing.
                if (auto* pConfig = dynamic_cast<CDlgWebUrlConfig*>(CWnd::FromHandle(request.hwnd)))
                {
                    if (m_drive)
                        m_drive(*pConfig);
                    result = IDCANCEL;
                    return true;
                }
                auto* pWarning = dynamic_cast<CDlgWarning*>(CWnd::FromHandle(request.hwnd));
                // Other modal windows are recorded by their text; one that is not a CDlgWarning
                // leaves "?", which makes a comparison with the expected warnings fail.
                m_warnings.push_back(pWarning ? pWarning->GetText().GetString() : "?");
                // The box is ticked before the answer is given, so the dialog can still read it
                // when it closes. Warnings without a check box are left alone.
                if (pWarning && pWarning->m_bShowCheck && m_bTickBox)
                    ::SendMessage(::GetDlgItem(request.hwnd, IDC_WARNING_CHECK), BM_SETCHECK,
                                  BST_CHECKED, 0);
                // IDOK also serves as the yes to the delete question.
                result = IDOK;
                return true;
            });
    }
    void TearDown() override
    {
        // Taken down from the inside out: the answerer, then the dialog, the block that owns it
        // and the block's parent. The shared instances and the tab list follow once no window uses
        // them.
        m_answerer.reset();
        if (m_pDlg && ::IsWindow(m_pDlg->GetSafeHwnd()))
            m_pDlg->DestroyWindow();
        m_pDlg.reset();
        m_pBlock.reset();
        m_pParent.reset();
        CSubObjectManager::DestroyInstance();
        CDataCustomNews::DeleteInstance();
        CWebUrlManager::GetInstance()->ClearUserUrls();
        CUser::GetInstance().SetUser("", "", "");
        m_skin.Restore();
        LoadSkinColors();
        LoadSkinFonts();
    }
    // The program folder of the other web-block tests comes back after the suite: the folder
    // fixture's own destructor, which runs after ours, empties it.
    static void TearDownTestSuite() { pelvar::SetAppPathOverride(webblockstest::Folder().c_str()); }

    // The dialog, modeless, owned by a real block (its pages cannot start here: no WqBrowser).
    CDlgWebUrlConfig& Open(const CString& strList)
    {
        // The list is saved before the block is created, because the block takes its tabs from the
        // saved data. A test that calls Open again first destroys the dialog's window and resets
        // the block, since the parent is replaced here.
        EXPECT_TRUE(CDataCustomNews::CreateInstance()->Save("url", strList));
        m_pParent = std::make_unique<CWnd>();
        m_pParent->CreateEx(0, AfxRegisterWndClass(0), "", WS_POPUP | WS_VISIBLE, 0, 0, 900, 420,
                            nullptr, 0);
        m_pBlock = std::make_unique<CBlockBrowser>();
        EXPECT_TRUE(m_pBlock->CreateBlock(m_pParent.get(), 1000));
        m_pBlock->SetRect(CRect(0, 0, 900, 400));
        m_pDlg = std::make_unique<CDlgWebUrlConfig>(m_pBlock.get());
        EXPECT_TRUE(m_pDlg->Create(CDlgWebUrlConfig::IDD, m_pBlock.get()));
        return *m_pDlg;
    }
    // Puts text in a box as a user would; for an empty string the box goes back to showing its
    // prompt, which is how an untouched box looks.
    void Type(CXEditPrompt& edit, const char* pszText)
    {
        if (*pszText == '\0')
            edit.ShowPrompt();
        else
            edit.SetWindowText(pszText);
    }
    // The names in the manager's order, copied so that they stay valid when a later change removes
    // the items.
    std::vector<std::string> Names() const
    {
        std::vector<WebUrlItem*> items;
        CWebUrlManager::GetInstance()->GetAllUrls(items);
        std::vector<std::string> names;
        for (WebUrlItem* pItem : items)
            names.emplace_back(pItem->name.GetString());
        return names;
    }
    CString Status() const
    {
        CString strText;
        m_pDlg->GetDlgItem(CDlgWebUrlConfig::IDC_URL_STATUS)->GetWindowText(strText);
        return strText;
    }

    testsupport::ProgramSkin m_skin;
    std::unique_ptr<pelvar::ScopedModalAnswerer> m_answerer;
    // Texts of the warnings in the order they appeared; tests clear it between steps.
    std::vector<std::string> m_warnings;
    // While set, the answerer ticks the check box of a warning that has one.
    bool m_bTickBox = false;
    // What the user does in a configuration dialog run modally.
    std::function<void(CDlgWebUrlConfig&)> m_drive;
    std::unique_ptr<CWnd> m_pParent;
    std::unique_ptr<CBlockBrowser> m_pBlock;
    std::unique_ptr<CDlgWebUrlConfig> m_pDlg;
};

TEST_F(DlgWebUrlConfigTest, TypedTabsAreRefusedInOrderAndAddedOtherwise)
{
    CDlgWebUrlConfig& dlg = Open(DlgWebUrlList(2));
    struct Case
    {
        const char* name;
        const char* url;
        const char* warning; // null: added
    };
    // The order of the checks shows in the first row: name empty and address wrong, yet the
    // address is what is complained of. An empty address fails that same check. A name of blanks
    // counts as empty, "TAB1" collides with "tab1" because case is ignored, and the last address
    // is stored without its blanks.
    const Case cases[] = {
        {"", "nodot", "网址输入不正确，请重新输入。"}, // before the empty check
        {"abc", "", "网址输入不正确，请重新输入。"},
        {"", "www.a.com", "名称或网址不允许为空。请重新输入"},
        {"  ", "www.a.com", "名称或网址不允许为空。请重新输入"},
        {"TAB1", "www.b.com", "该名称已经存在，请换一个名称。"},
        {"新浪", " www.c.com ", nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.name) + " / " + c.url);
        // The warnings of the previous row must not count for this one.
        m_warnings.clear();
        Type(dlg.GetNameEdit(), c.name);
        Type(dlg.GetUrlEdit(), c.url);
        // Taken before OnAdd, so a refusal can be shown to leave the list as it was.
        const auto before = Names();
        dlg.OnAdd();
        if (c.warning)
        {
            EXPECT_EQ(m_warnings, std::vector<std::string>{c.warning});
            EXPECT_EQ(Names(), before);
            continue;
        }
        EXPECT_TRUE(m_warnings.empty());
        // The two tabs from Open plus the new one; the refused rows have added nothing.
        ASSERT_EQ(Names().size(), 3u);
        EXPECT_EQ(Names().back(), c.name);
        EXPECT_EQ(CWebUrlManager::GetInstance()->FindUrlByName(c.name)->url, "www.c.com");
        EXPECT_EQ(Status(), CString("添加[") + c.name + "]成功");
        // After a success both boxes return to their prompts, ready for the next entry.
        EXPECT_TRUE(dlg.GetNameEdit().IsPrompting());
        EXPECT_TRUE(dlg.GetUrlEdit().IsPrompting());
        // The block has the new tab and saved it.
        EXPECT_EQ(m_pBlock->GetEntries().size(), 3u);
        CString strSaved;
        // Read back from the local file, so the tab is known to be saved and not just held in
        // memory.
        ASSERT_TRUE(CDataCustomNews::GetInstance()->ReadLocal("url", strSaved));
        EXPECT_NE(strSaved.Find(c.name), -1);
    }
}

// The status line says what the last change did for five seconds; a later change starts the five
// seconds again.
TEST_F(DlgWebUrlConfigTest, TheStatusLineClearsFiveSecondsAfterTheLastChange)
{
    // Installed before the dialog opens, so that its timer runs on this clock and the five seconds
    // pass without waiting.
    pelvar::ManualClock clock;
    pelvar::ScopedClock scoped(clock);
    CDlgWebUrlConfig& dlg = Open(DlgWebUrlList(2));
    Type(dlg.GetNameEdit(), "one");
    Type(dlg.GetUrlEdit(), "www.one.com");
    dlg.OnAdd();
    ASSERT_EQ(Status(), "添加[one]成功");
    clock.Advance(3000);
    pelvar::ProcessPendingEvents();
    Type(dlg.GetNameEdit(), "two");
    Type(dlg.GetUrlEdit(), "www.two.com");
    dlg.OnAdd();
    ASSERT_EQ(Status(), "添加[two]成功");
    // The second addition was at 3000, so its text is due to go at 8000. At 7999 it is still
    // there, although five seconds from the first addition ended at 5000; one more millisecond
    // clears it.
    clock.Advance(4999);
    pelvar::ProcessPendingEvents();
    EXPECT_EQ(Status(), "添加[two]成功");
    clock.Advance(1);
    pelvar::ProcessPendingEvents();
    EXPECT_EQ(Status(), "");
}

TEST_F(DlgWebUrlConfigTest, TheTwentiethPassesTheTwentyFirstIsRefused)
{
    CDlgWebUrlConfig& dlg = Open(DlgWebUrlList(19));
    // The list holds 19, so this makes 20 and passes; the next call finds 20 and returns null with
    // a warning.
    EXPECT_NE(dlg.AddUrl("http://x/", "twenty"), nullptr);
    EXPECT_TRUE(m_warnings.empty());
    EXPECT_EQ(dlg.AddUrl("http://y/", "more"), nullptr);
    EXPECT_EQ(m_warnings, std::vector<std::string>{"网址数量已经达到最大值。"});
    EXPECT_EQ(Names().size(), 20u);
    m_warnings.clear();
    // Emptied so that the limit cannot be what refuses the next call, which is about the empty
    // address. AddUrl words that refusal differently from OnAdd.
    CWebUrlManager::GetInstance()->ClearUserUrls();
    EXPECT_EQ(dlg.AddUrl("", "empty"), nullptr);
    EXPECT_EQ(m_warnings, std::vector<std::string>{"名称或者网址不允许为空，请重新输入。"});
}

TEST_F(DlgWebUrlConfigTest, TwelveRecommendationsAreOfferedAndAddedOnesMarked)
{
    // The tab is called "R3" and has an address of its own, so "r3" can be marked through its name
    // alone, with case ignored.
    CDlgWebUrlConfig& dlg = Open("{\"UserData\":[{\"name\":\"R3\",\"url\":\"http://mine/\"}]}");
    // All fourteen are read; the loop below covers the twelve cells.
    ASSERT_EQ(dlg.GetAdvice().size(), 14u);
    CImage* pAdd = CResourceManager::getInstance()->GetAppImage("custom_addtab_bk");
    CImage* pDel = CResourceManager::getInstance()->GetAppImage("custom_deltab_bk");
    ASSERT_NE(pAdd, nullptr);
    // Cells are a fifth of the five-frame strip high, in a 4 x 3 grid.
    CRect rc0, rc1, rc4;
    // Cells 0 and 1 give the column step and cells 0 and 4 the row step, as cell 4 starts the
    // second row. The gaps are 18 across and 12 down.
    dlg.GetCell(0)->GetWindowRect(&rc0);
    dlg.GetCell(1)->GetWindowRect(&rc1);
    dlg.GetCell(4)->GetWindowRect(&rc4);
    EXPECT_EQ(rc0.Height(), pAdd->GetHeight() / 5);
    EXPECT_EQ(rc0.Width(), pAdd->GetWidth());
    EXPECT_EQ(rc1.left - rc0.left, pAdd->GetWidth() + 18);
    EXPECT_EQ(rc4.top - rc0.top, pAdd->GetHeight() / 5 + 12);
    for (int j = 0; j < CDlgWebUrlConfig::kCellCount; ++j)
    {
        const AdviceUrlItem* pRecord = dlg.GetCellRecord(j);
        ASSERT_NE(pRecord, nullptr) << j;
        EXPECT_EQ(pRecord->name, CString("r") + std::to_string(j).c_str());
        EXPECT_TRUE(dlg.GetCell(j)->GetStyle() & WS_VISIBLE);
        // A listed recommendation shows the delete image, the others the add image.
        EXPECT_EQ(dlg.GetCellImage(j), j == 3 ? pDel : pAdd) << j; // "R3" is listed
        CString strText;
        dlg.GetCell(j)->GetWindowText(strText);
        EXPECT_EQ(strText, pRecord->name);
    }
}

TEST_F(DlgWebUrlConfigTest, NameIsCutAtEightBytesOnACharacterBoundary)
{
    // A character is kept if it ends within the first eight bytes. "a新浪财经" is 1 + 4 * 2 = 9 bytes:
    // after "财" 7 are used, the next character would need bytes 8 and 9, and so the result has 7
    // bytes, not 8.
    const struct
    {
        const char* typed;
        const char* kept;
    } cases[] = {
        {"新浪财经", "新浪财经"}, // four double-byte characters stay whole
        {"abcdefg新", "abcdefg"}, // a double-byte character cannot start at byte 8
        {"abcdefgh", "abcdefgh"},
        {"abcdefghij", "abcdefgh"},
        {"新浪财经网", "新浪财经"},
        {"a新浪财经", "a新浪财"},
        {"ab", "ab"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CDlgWebUrlConfig::CutTabName(c.typed), c.kept) << c.typed;

    // In the dialog: the box takes the cut and the add button waits for both boxes.
    CDlgWebUrlConfig& dlg = Open(DlgWebUrlList(1));
    CWnd* pAdd = dlg.GetDlgItem(CDlgWebUrlConfig::IDC_URL_ADD);
    // Both boxes are still at their prompts, and a prompt does not count as text.
    EXPECT_FALSE(pAdd->IsWindowEnabled());
    dlg.GetNameEdit().SetWindowText("abcdefg新");
    // The handler cuts the text in the box itself, so the user sees what will be stored.
    dlg.OnChangeName();
    CString strName;
    dlg.GetNameEdit().GetWindowText(strName);
    EXPECT_EQ(strName, "abcdefg");
    // The name alone is not enough; the address is still missing.
    EXPECT_FALSE(pAdd->IsWindowEnabled());
    dlg.GetUrlEdit().SetWindowText("www.a.com");
    dlg.OnChangeUrl();
    EXPECT_TRUE(pAdd->IsWindowEnabled());
}

TEST_F(DlgWebUrlConfigTest, DeletingARecommendationAsksOnlyWhileTheSwitchSaysSo)
{
    for (int nSwitch : {1, 0})
    {
        SCOPED_TRACE(nSwitch);
        CString strValue;
        strValue.Format("%d", nSwitch);
        // Written before Open, as the dialog takes the switch from the profile.
        WriteProfileString("System", "BrowserUrlDeleteWarning", strValue);
        CDlgWebUrlConfig& dlg = Open(DlgWebUrlList(1));
        EXPECT_EQ(dlg.GetDeleteWarning(), nSwitch);
        // Adding r0 through its cell: no question, the block has it.
        dlg.OnClickAdvice(dlg.GetCell(0));
        EXPECT_TRUE(m_warnings.empty());
        ASSERT_EQ(Names(), (std::vector<std::string>{"tab0", "r0"}));
        EXPECT_EQ(m_pBlock->GetEntries().size(), 2u);
        EXPECT_EQ(dlg.GetAdvice()[0].added, 1);
        EXPECT_EQ(Status(), "添加[r0]成功");

        // Deleting it: asked only with the switch at 0; ticking "不再提示" writes 1.
        m_bTickBox = true;
        dlg.OnClickAdvice(dlg.GetCell(0));
        m_bTickBox = false;
        if (nSwitch == 1)
            EXPECT_TRUE(m_warnings.empty());
        else
            EXPECT_EQ(m_warnings, std::vector<std::string>{"您是否要删除[r0]"});
        // The deletion reaches the manager, the block and the record's added mark alike, whether
        // or not a question came first.
        EXPECT_EQ(Names(), std::vector<std::string>{"tab0"});
        EXPECT_EQ(m_pBlock->GetEntries().size(), 1u);
        EXPECT_EQ(dlg.GetAdvice()[0].added, 0);
        EXPECT_EQ(Status(), "删除[r0]成功");
        // Both rounds end at 1: the first because it started there, the second because the tick
        // was stored. The dialog's own copy follows at once.
        EXPECT_EQ(GetProfileInt("System", "BrowserUrlDeleteWarning", -1), 1u);
        EXPECT_EQ(dlg.GetDeleteWarning(), 1);
        m_warnings.clear();
        // The window and the block go before the next round's Open replaces the parent; clearing
        // the list lets that round start from "tab0" alone.
        m_pDlg->DestroyWindow();
        m_pBlock.reset();
        CWebUrlManager::GetInstance()->ClearUserUrls();
    }
}

TEST_F(DlgWebUrlConfigTest, TheAddButtonRunsTheDialogOpensTheFirstTabAndCountsTheUse)
{
    // Opened just to get a block with one tab; its dialog is closed at once, as the block is to
    // open its own.
    CDlgWebUrlConfig& first = Open(DlgWebUrlList(1));
    first.DestroyWindow();
    // The user deleted the only tab: the strip is empty.
    m_pBlock->SendMessage(WM_BLOCKBROWSER_URL,
                          reinterpret_cast<WPARAM>(m_pBlock->GetEntries().front()), 0);
    ASSERT_TRUE(m_pBlock->GetEntries().empty());
    ASSERT_EQ(m_pBlock->GetCurrentEntry(), nullptr);
    std::vector<int> actions;
    // Collects the recorded actions in a local vector, so the sink is removed again before the
    // test ends.
    SetUsageRecordSinkForTest([&](int nAction, int) { actions.push_back(nAction); });
    // Run by the answerer inside the dialog that the click opens.
    m_drive = [this](CDlgWebUrlConfig& dlg)
    {
        dlg.GetNameEdit().SetWindowText("港股");
        dlg.GetUrlEdit().SetWindowText("hk.example");
        dlg.OnAdd();
    };
    // A click on the add button.
    const CPoint pt = CRect(m_pBlock->GetAddButton().GetRect()).CenterPoint();
    const LPARAM lp = MAKELPARAM(pt.x, pt.y);
    // Move, press and release, as a real click would arrive. The dialog runs modally within the
    // click, so once these calls return it has been driven and closed.
    m_pBlock->SendMessage(WM_MOUSEMOVE, 0, lp);
    m_pBlock->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, lp);
    m_pBlock->SendMessage(WM_LBUTTONUP, 0, lp);
    SetUsageRecordSinkForTest({});
    EXPECT_EQ(actions, std::vector<int>{kBlockBrowserConfigAction});
    // With no tab open before, the first one is opened and its button selected when the dialog
    // closes.
    ASSERT_NE(m_pBlock->GetCurrentEntry(), nullptr);
    EXPECT_EQ(m_pBlock->GetCurrentEntry()->name, "港股");
    EXPECT_TRUE(m_pBlock->GetTabButton(0).IsSelected());
    CString strSaved;
    ASSERT_TRUE(CDataCustomNews::GetInstance()->ReadLocal("url", strSaved));
    EXPECT_NE(strSaved.Find("hk.example"), -1);
}

TEST_F(DlgWebUrlConfigTest, ScreenshotsOfTheDialogAndTheStripInEachTemplate)
{
    for (const char* pszTemplate : {"blue", "black", "white"})
    {
        // Template, colours and fonts are switched before Open, so the new windows are built with
        // them.
        m_skin.Select(PELVAR_PROGRAM_DIR "Skin/", pszTemplate);
        LoadSkinColors();
        LoadSkinFonts();
        CDlgWebUrlConfig& dlg = Open("{\"UserData\":[{\"name\":\"r1\",\"url\":\"http://r1/\"},"
                                     "{\"name\":\"新浪财经\",\"url\":\"http://s/\"}]}");
        dlg.ShowWindow(SW_SHOW);
        // Paints at once, child windows included, so the picture is complete when it is saved.
        dlg.RedrawWindow(nullptr, nullptr,
                         RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        pelvar::ProcessPendingEvents();
        EXPECT_TRUE(pelvar::SaveWindowPng(
            dlg.GetSafeHwnd(),
            testsupport::ScreenshotPath(
                (std::string("webtabs-dialog-") + pszTemplate + ".png").c_str())));
        m_pBlock->SetVisible(TRUE);
        m_pBlock->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        EXPECT_TRUE(pelvar::SaveWindowPng(
            m_pBlock->GetSafeHwnd(),
            testsupport::ScreenshotPath(
                (std::string("webtabs-strip-") + pszTemplate + ".png").c_str())));
        // The strip's band is "color_ex32".
        EXPECT_EQ(pelvar::GetWindowPixel(m_pBlock->GetSafeHwnd(), 2, 2),
                  CResourceManager::getInstance()->GetAppColor("color_ex32"));
        // Dialog and block are rebuilt for each template, so nothing made with the previous
        // colours is carried over.
        m_pDlg->DestroyWindow();
        m_pBlock.reset();
        CWebUrlManager::GetInstance()->ClearUserUrls();
    }
}

} // namespace
