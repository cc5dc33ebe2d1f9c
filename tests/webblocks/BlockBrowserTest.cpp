// The custom web tabs block: the strip's layout as a table, the drop-down of hidden tabs, and
// with real WqBrowser processes the pages behind the tabs: started once and navigated once, kept
// while other tabs show, stopped on deletion, reload and destruction, started again after their
// process died, and a reload while a process starts.
#include "webblocks/BlockBrowser.h"

#include "core/base/AppPath.h"
#include "core/base/ShellServices.h"
#include "core/base/User.h"
#include "platform/win/kernel/Process.h"
#include "platform/win/user/GuiApplication.h"
#include "platform/win/user/GuiTesting.h"
#include "platform/wqframe/ResourceManager.h"
#include "tests/core/CoreTestSupport.h"
#include "tests/support/ProgramSkin.h"
#include "tests/webblocks/WebBlocksTestSupport.h"
#include "webblocks/DataCustomNews.h"
#include "webblocks/SubObject.h"
#include "webblocks/WebUrlManager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace
{

// "name|path;name|path" as a list text on the test service.
CString BlockBrowserList(const std::vector<std::pair<std::string, std::string>>& tabs)
{
    CString strText = "{\"UserData\":[";
    for (size_t i = 0; i < tabs.size(); ++i)
        strText += (i ? "," : "") +
                   CWebUrlManager::FormatEntry(tabs[i].first.c_str(),
                                               webblockstest::Url(tabs[i].second.c_str()).c_str());
    return strText + "]}";
}

class BlockBrowserParent : public CWnd
{
public:
    BlockBrowserParent(int x, int width)
    {
        CreateEx(0, AfxRegisterWndClass(0), "", WS_POPUP | WS_VISIBLE, x, 0, width, 420, nullptr,
                 0);
    }
    ~BlockBrowserParent() override
    {
        if (::IsWindow(m_hWnd))
            DestroyWindow();
    }
};

// A guest's program folder (local list only), the built skins, the manager emptied.
class BlockBrowserTest : public coretest::ProgramFolderTest
{
protected:
    void SetUp() override
    {
        pelvar::EnsureGuiApplication();
        m_skin.Select(PELVAR_PROGRAM_DIR "Skin/", "blue");
        LoadSkinColors();
        LoadSkinFonts();
        CUser::GetInstance().SetUser("X_00112233AABB", "", "");
        CDataCustomNews::DeleteInstance();
        CWebUrlManager::GetInstance()->ClearUserUrls();
    }
    void TearDown() override
    {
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

    // The stored list the block starts from.
    void StoreList(const CString& strText)
    {
        CDataCustomNews* pData = CDataCustomNews::CreateInstance();
        ASSERT_TRUE(pData->Save("url", strText));
    }
    void StoreEntries(int n)
    {
        std::vector<std::pair<std::string, std::string>> tabs;
        for (int i = 0; i < n; ++i)
            tabs.emplace_back("t" + std::to_string(i),
                              "/webblock/info.html?t=" + std::to_string(i));
        StoreList(BlockBrowserList(tabs));
    }
    CBlockBrowser& Make(int nClientWidth, int x = 0)
    {
        m_pParent = std::make_unique<BlockBrowserParent>(x, nClientWidth);
        m_pBlock = std::make_unique<CBlockBrowser>();
        EXPECT_TRUE(m_pBlock->CreateBlock(m_pParent.get(), 1000));
        m_pBlock->SetRect(CRect(0, 0, nClientWidth, 400));
        m_pBlock->SetVisible(TRUE);
        return *m_pBlock;
    }
    std::vector<std::string> VisibleTabs() const
    {
        std::vector<std::string> names;
        for (int i = 0; i < CBlockBrowser::kTabCount; ++i)
            if (m_pBlock->GetTabButton(i).IsVisible())
                names.emplace_back(m_pBlock->GetTabButton(i).GetText().GetString());
        return names;
    }
    void Click(CPoint pt)
    {
        const LPARAM lp = MAKELPARAM(pt.x, pt.y);
        m_pBlock->SendMessage(WM_MOUSEMOVE, 0, lp);
        m_pBlock->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, lp);
        m_pBlock->SendMessage(WM_LBUTTONUP, 0, lp);
    }
    void ClickTab(int n) { Click(CRect(m_pBlock->GetTabButton(n).GetRect()).CenterPoint()); }

    testsupport::ProgramSkin m_skin;
    std::unique_ptr<BlockBrowserParent> m_pParent;
    std::unique_ptr<CBlockBrowser> m_pBlock;
};

TEST_F(BlockBrowserTest, StripShowsTheTabsThatFitAndListsTheRest)
{
    struct Case
    {
        int nEntries;
        int nStripWidth;
        bool bMore;
        int nVisible;
        int nAddLeft; // from the strip's left edge
    };
    const Case cases[] = {
        {20, 2046, true, 19, 2046 - 36}, // 20 x 100 + 46 is not less than 2046
        {20, 2047, false, 20, 2010},     // all twenty and the add button
        {3, 300, true, 2, 300 - 36},     // "more" at 233: tabs 0 and 1 only
        {3, 347, false, 3, 310},         // 346 < 347: all three
        {0, 300, false, 0, 10},          // no tabs: the add button alone
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.nEntries) + " entries in " + std::to_string(c.nStripWidth));
        CWebUrlManager::GetInstance()->ClearUserUrls();
        if (c.nEntries == 0)
        {
            StoreList("{\"UserData\":[]}");
            testsupport::WriteFileBytes(
                pelvar::NativePath(CUser::GetInstance().GetUserDataPath() + "defaultURL.dat"), "");
        }
        else
            StoreEntries(c.nEntries);
        // The strip is the client area less 4 pixels at the left and 8 at the right.
        CBlockBrowser& block = Make(c.nStripWidth + 12);
        const CRect rcStrip = block.GetStripRect();
        ASSERT_EQ(rcStrip.Width(), c.nStripWidth);
        EXPECT_EQ(block.GetMoreButton().IsVisible(), c.bMore);
        EXPECT_EQ(block.GetVisibleCount(), c.nVisible);
        EXPECT_EQ(static_cast<int>(VisibleTabs().size()), c.nVisible);
        EXPECT_TRUE(block.GetAddButton().IsVisible());
        EXPECT_EQ(block.GetAddButton().GetRect().left - rcStrip.left, c.nAddLeft);
        if (c.bMore)
        {
            EXPECT_EQ(block.GetMoreButton().GetRect().left - rcStrip.left, c.nStripWidth - 67);
        }
        for (int i = 0; i < c.nVisible; ++i)
            EXPECT_EQ(CRect(block.GetTabButton(i).GetRect()),
                      CRect(rcStrip.left + i * 100, block.GetTabButton(i).GetRect().top,
                            rcStrip.left + (i + 1) * 100, rcStrip.bottom));
        m_pBlock.reset();
        CSubObjectManager::DestroyInstance();
    }
}

TEST_F(BlockBrowserTest, MoreListsTheHiddenTabsAndOpensLeftwardsAtTheScreenEdge)
{
    StoreEntries(3);
    const int nScreen = ::GetSystemMetrics(SM_CXSCREEN);
    // The "more" button's right edge (4 + 300 - 46 in the block) 20 pixels from the screen's
    // right edge.
    CBlockBrowser& block = Make(312, nScreen - 20 - (4 + 300 - 46));
    block._ShowTabList();
    CWebTabListWnd& list = block.GetTabList();
    ASSERT_EQ(list.GetRowCount(), 1u);
    EXPECT_EQ(list.GetRowEntry(0)->name, "t2");
    EXPECT_TRUE(list.IsWindowVisible());
    CRect rcMore(block.GetMoreButton().GetRect());
    block.ClientToScreen(&rcMore);
    CRect rcList;
    list.GetWindowRect(&rcList);
    CImage* pRow = CResourceManager::getInstance()->GetAppImage("custom_tab_menu");
    ASSERT_NE(pRow, nullptr);
    EXPECT_EQ(rcList.top, rcMore.bottom);
    ASSERT_EQ(rcMore.right, nScreen - 20);
    EXPECT_EQ(rcList.left, rcMore.right - pRow->GetWidth());
    EXPECT_EQ(rcList.Height(), pRow->GetHeight() / 5 + 2);

    // Picking the row opens that entry (posted by the row, handled by the block).
    list.SendMessage(WM_WEBBUTTON_CLICKED, reinterpret_cast<WPARAM>(list.GetRow(0)), 0);
    pelvar::ProcessPendingEvents();
    ASSERT_NE(block.GetCurrentEntry(), nullptr);
    EXPECT_EQ(block.GetCurrentEntry()->name, "t2");
    EXPECT_FALSE(list.IsWindowVisible());
    // The list's delete icon deletes the entry and saves the list.
    block._ShowTabList();
    ASSERT_EQ(list.GetRowCount(), 1u);
    list.SendMessage(WM_WEBBUTTON_INNER_CLICKED, reinterpret_cast<WPARAM>(list.GetRow(0)), 0);
    pelvar::ProcessPendingEvents();
    ASSERT_EQ(block.GetEntries().size(), 2u);
    ASSERT_NE(block.GetCurrentEntry(), nullptr);
    EXPECT_EQ(block.GetCurrentEntry()->name, "t1"); // the new last one
    CString strSaved;
    ASSERT_TRUE(CDataCustomNews::GetInstance()->ReadLocal("url", strSaved));
    EXPECT_EQ(strSaved.Find("\"t2\""), -1);
    EXPECT_NE(strSaved.Find("\"t1\""), -1);
}

TEST_F(BlockBrowserTest, AnotherGuestReloadsTheLocalListALoggedInUserWaitsForItsDownload)
{
    StoreEntries(2);
    CBlockBrowser& block = Make(900);
    ASSERT_EQ(block.GetEntries().size(), 2u);
    // The list file changes under the block (another guest's session wrote it).
    StoreEntries(3);
    block.OnUserChanged(); // the same guest: nothing
    EXPECT_EQ(block.GetEntries().size(), 2u);
    CUser::GetInstance().SetUser("X_99887766CCDD", "", "");
    block.OnUserChanged();
    ASSERT_EQ(block.GetEntries().size(), 3u);
    EXPECT_EQ(block.GetCurrentEntry(), block.GetEntries().front());
    StoreEntries(1);
    CUser::GetInstance().SetUser("10001", "", "");
    block.OnUserChanged();
    EXPECT_EQ(block.GetEntries().size(), 3u);
}

TEST_F(BlockBrowserTest, ASkinChangeRepaintsTheBandAndWhatChildrenGetBehindThem)
{
    StoreEntries(1);
    CBlockBrowser& block = Make(400);
    const auto bandPixel = [&]
    {
        block.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        return pelvar::GetWindowPixel(block.GetSafeHwnd(), 300, 3);
    };
    // What a child asking for the background under its screen rectangle gets.
    const auto childBackground = [&]
    {
        CImage image;
        EXPECT_TRUE(image.Create(20, 10, 32));
        CRect rc(300, 2, 320, 12);
        block.ClientToScreen(&rc);
        EXPECT_EQ(block.SendMessage(WM_ERASEBKGND, reinterpret_cast<WPARAM>(image.GetDC()),
                                    reinterpret_cast<LPARAM>(&rc)),
                  1);
        image.ReleaseDC();
        return image.GetPixel(5, 5);
    };
    const COLORREF clrBlue = CResourceManager::getInstance()->GetAppColor("color_ex32");
    EXPECT_EQ(bandPixel(), clrBlue);
    EXPECT_EQ(childBackground(), clrBlue);
    m_skin.Select(PELVAR_PROGRAM_DIR "Skin/", "white");
    LoadSkinColors();
    block.OnSkinChanged();
    const COLORREF clrWhite = CResourceManager::getInstance()->GetAppColor("color_ex32");
    ASSERT_NE(clrWhite, clrBlue);
    EXPECT_EQ(bandPixel(), clrWhite);
    EXPECT_EQ(childBackground(), clrWhite); // the kept background was made again
}

TEST_F(BlockBrowserTest, TypedCharactersGoToTheMainWindow)
{
    struct App : CWinApp
    {
    } app;
    struct Main : CWnd
    {
        std::vector<WPARAM> chars;
        LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
        {
            if (message == WM_CHAR)
            {
                chars.push_back(wParam);
                return 0;
            }
            return CWnd::WindowProc(message, wParam, lParam);
        }
    } main;
    ASSERT_TRUE(
        main.CreateEx(0, AfxRegisterWndClass(0), "main", WS_POPUP, 0, 0, 10, 10, nullptr, 0));
    app.m_pMainWnd = &main;
    StoreEntries(1);
    CBlockBrowser& block = Make(400);
    block.SendMessage(WM_CHAR, '6', 0);
    block.SendMessage(WM_CHAR, '0', 0);
    pelvar::ProcessPendingEvents();
    EXPECT_EQ(main.chars, (std::vector<WPARAM>{'6', '0'}));
    app.m_pMainWnd = nullptr;
    main.DestroyWindow();
}

// The real WqBrowser in the program folder.
class BlockBrowserProcessTest : public BlockBrowserTest
{
protected:
    void SetUp() override
    {
        BlockBrowserTest::SetUp();
        const std::filesystem::path program(std::string(CSubObjectManager::GetProgramPath()));
        std::error_code error;
        std::filesystem::create_hard_link(PELVAR_WQBROWSER, program, error);
        if (error)
            std::filesystem::copy_file(PELVAR_WQBROWSER, program);
    }
    // How often the service was asked for a tab's page.
    static int Loads(const std::string& tab)
    {
        int n = 0;
        for (const auto& request : webblockstest::Service().Requests())
            if (request.path == "/webblock/info.html" && request.params.count("t") &&
                request.params.at("t") == tab)
                ++n;
        return n;
    }
    static bool PageShows(CSubObject* pPage)
    {
        return pPage != nullptr && ::IsWindow(pPage->GetWindow()) &&
               ::IsWindowVisible(pPage->GetWindow());
    }
    WebUrlItem* Entry(const char* pszName) const
    {
        for (WebUrlItem* pEntry : m_pBlock->GetEntries())
            if (pEntry->name == pszName)
                return pEntry;
        return nullptr;
    }
};

TEST_F(BlockBrowserProcessTest, PagesStartOnceAndFollowSelectionAndDeletion)
{
    const std::string run = std::to_string(::GetCurrentProcessId()) + "x" +
                            std::to_string(reinterpret_cast<uintptr_t>(this) & 0xFFFF);
    const std::string a = "a" + run, b = "b" + run, c = "c" + run;
    StoreList(BlockBrowserList({{"A", "/webblock/info.html?t=" + a},
                                {"B", "/webblock/info.html?t=" + b},
                                {"C", "/webblock/info.html?t=" + c}}));
    CBlockBrowser& block = Make(900);
    // The first tab opens at creation: one process, one navigation, shown below the strip.
    ASSERT_EQ(block.GetPageCount(), 1u);
    CSubObject* pPageA = block.GetCurrentPage();
    ASSERT_TRUE(PageShows(pPageA));
    ASSERT_TRUE(webblockstest::Wait([&] { return Loads(a) == 1; }));

    ClickTab(1);
    ASSERT_EQ(block.GetCurrentEntry(), Entry("B"));
    CSubObject* pPageB = block.GetCurrentPage();
    ASSERT_NE(pPageB, pPageA);
    EXPECT_TRUE(PageShows(pPageB));
    EXPECT_FALSE(::IsWindowVisible(pPageA->GetWindow()));
    ASSERT_TRUE(webblockstest::Wait([&] { return Loads(b) == 1; }));
    EXPECT_TRUE(block.GetTabButton(1).IsSelected());
    EXPECT_FALSE(block.GetTabButton(0).IsSelected());

    // Back to A: its page shows again, not loaded again, no new process.
    ClickTab(0);
    EXPECT_EQ(block.GetCurrentPage(), pPageA);
    EXPECT_TRUE(PageShows(pPageA));
    EXPECT_EQ(block.GetPageCount(), 2u);
    webblockstest::Settle(500);
    EXPECT_EQ(Loads(a), 1);

    // The dialog deletes the current tab: its process ends and B, now in its place, shows.
    const HWND hPageA = pPageA->GetWindow();
    block.SendMessage(WM_BLOCKBROWSER_URL, reinterpret_cast<WPARAM>(Entry("A")), 0);
    ASSERT_EQ(block.GetEntries().size(), 2u);
    EXPECT_EQ(block.GetCurrentEntry(), Entry("B"));
    EXPECT_EQ(block.GetCurrentPage(), pPageB);
    EXPECT_TRUE(PageShows(pPageB));
    EXPECT_TRUE(pelvar::PumpUntil([&] { return !::IsWindow(hPageA); }, 10000));
    CString strSaved;
    ASSERT_TRUE(CDataCustomNews::GetInstance()->ReadLocal("url", strSaved));
    EXPECT_EQ(strSaved.Find("\"A\""), -1);

    // Deleting another tab keeps the current page.
    block.SendMessage(WM_BLOCKBROWSER_URL, reinterpret_cast<WPARAM>(Entry("C")), 0);
    EXPECT_EQ(block.GetCurrentPage(), pPageB);
    EXPECT_EQ(block.GetPageCount(), 1u);

    // The block's end ends every process.
    const HWND hPageB = pPageB->GetWindow();
    block.DestroyWindow();
    EXPECT_FALSE(CSubObjectManager::HasInstance());
    EXPECT_TRUE(pelvar::PumpUntil([&] { return !::IsWindow(hPageB); }, 10000));
}

TEST_F(BlockBrowserProcessTest, ReloadStopsEveryPageAndTheFirstEntryAddedOpens)
{
    StoreList(
        BlockBrowserList({{"A", "/webblock/info.html?t=ra"}, {"B", "/webblock/info.html?t=rb"}}));
    CBlockBrowser& block = Make(900);
    ClickTab(1);
    ASSERT_EQ(block.GetPageCount(), 2u);
    std::vector<HWND> oldPages;
    for (WebUrlItem* pEntry : block.GetEntries())
        oldPages.push_back(block.GetPageOf(pEntry)->GetWindow());

    // A download replaced the list (notices 1 and 2): every page goes, the first tab opens.
    ASSERT_TRUE(CWebUrlManager::GetInstance()->LoadJson(
        BlockBrowserList({{"N", "/webblock/info.html?t=rn"}, {"B", "/webblock/info.html?t=rb"}})));
    ASSERT_EQ(block.GetEntries().size(), 2u);
    EXPECT_EQ(block.GetCurrentEntry(), Entry("N"));
    EXPECT_EQ(block.GetPageCount(), 1u);
    EXPECT_TRUE(PageShows(block.GetCurrentPage()));
    for (HWND hOld : oldPages)
        EXPECT_TRUE(pelvar::PumpUntil([&] { return !::IsWindow(hOld); }, 10000));

    // An empty list: no page; the first entry added opens at once.
    ASSERT_TRUE(CWebUrlManager::GetInstance()->LoadJson(""));
    while (!block.GetEntries().empty())
        block.SendMessage(WM_BLOCKBROWSER_URL, reinterpret_cast<WPARAM>(block.GetEntries()[0]), 0);
    EXPECT_EQ(block.GetCurrentPage(), nullptr);
    EXPECT_EQ(block.GetPageCount(), 0u);
    ASSERT_NE(CWebUrlManager::GetInstance()->AddUserUrl(
                  "new", webblockstest::Url("/webblock/info.html?t=rnew").c_str()),
              nullptr);
    ASSERT_NE(block.GetCurrentEntry(), nullptr);
    EXPECT_EQ(block.GetCurrentEntry()->name, "new");
    EXPECT_TRUE(PageShows(block.GetCurrentPage()));
}

TEST_F(BlockBrowserProcessTest, ATabWhoseProcessDiedStartsANewOne)
{
    StoreList(
        BlockBrowserList({{"A", "/webblock/info.html?t=ka"}, {"B", "/webblock/info.html?t=kb"}}));
    CBlockBrowser& block = Make(900);
    CSubObject* pDead = block.GetCurrentPage();
    ASSERT_NE(pDead, nullptr);
    const DWORD dwDeadPid = pDead->GetProcessId();
    ASSERT_TRUE(TerminateProcess(pDead->GetProcessHandle(), 9));
    ASSERT_EQ(WaitForSingleObject(pDead->GetProcessHandle(), 5000), WAIT_OBJECT_0);
    ASSERT_TRUE(pelvar::PumpUntil([&] { return !::IsWindow(pDead->GetWindow()); }, 10000));
    ClickTab(1);
    ClickTab(0);
    CSubObject* pNew = block.GetCurrentPage();
    ASSERT_NE(pNew, nullptr);
    EXPECT_NE(pNew->GetProcessId(), dwDeadPid);
    EXPECT_TRUE(PageShows(pNew));
    EXPECT_EQ(block.GetPageCount(), 2u);
    EXPECT_EQ(CSubObjectManager::GetInstance()->FindSubObject(dwDeadPid), nullptr);
}

TEST_F(BlockBrowserProcessTest, ATabWhosePageCannotStartShowsAnEmptyFrame)
{
    StoreList(
        BlockBrowserList({{"A", "/webblock/info.html?t=fa"}, {"B", "/webblock/info.html?t=fb"}}));
    CBlockBrowser& block = Make(900);
    CSubObject* pPageA = block.GetCurrentPage();
    ASSERT_TRUE(PageShows(pPageA));
    // The program is gone: B's page cannot start. A's page must not stay under B's tab.
    std::filesystem::remove(std::string(CSubObjectManager::GetProgramPath()));
    ClickTab(1);
    EXPECT_EQ(block.GetCurrentEntry(), Entry("B"));
    EXPECT_EQ(block.GetCurrentPage(), nullptr);
    EXPECT_EQ(block.GetPageOf(Entry("B")), nullptr);
    EXPECT_FALSE(::IsWindowVisible(pPageA->GetWindow()));
    // A still works.
    ClickTab(0);
    EXPECT_EQ(block.GetCurrentPage(), pPageA);
    EXPECT_TRUE(PageShows(pPageA));
}

// The list replaced while a page process starts (starting pumps our messages): the entry being
// opened is freed under the start, which must neither use it nor keep the new process.
TEST_F(BlockBrowserProcessTest, AReloadDuringAProcessStartDropsThatProcess)
{
    StoreList(
        BlockBrowserList({{"A", "/webblock/info.html?t=sa"}, {"B", "/webblock/info.html?t=sb"}}));
    CBlockBrowser& block = Make(900);
    ASSERT_EQ(block.GetPageCount(), 1u);
    // A window that reloads the list on a posted message: the start of B's process handles it
    // while it waits for the page window.
    struct Reloader : CWnd
    {
        int nReloads = 0;
        size_t nProcessesThen = 0;
        LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
        {
            if (message == WM_APP)
            {
                ++nReloads;
                nProcessesThen = CSubObjectManager::GetInstance()->GetCount();
                CWebUrlManager::GetInstance()->LoadJson(BlockBrowserList(
                    {{"X", "/webblock/info.html?t=sx"}, {"Y", "/webblock/info.html?t=sy"}}));
                return 0;
            }
            return CWnd::WindowProc(message, wParam, lParam);
        }
    } reloader;
    ASSERT_TRUE(reloader.CreateEx(0, AfxRegisterWndClass(0), "", WS_POPUP, 0, 0, 1, 1, nullptr, 0));
    reloader.PostMessage(WM_APP, 0, 0);
    ClickTab(1);
    pelvar::ProcessPendingEvents();
    EXPECT_EQ(reloader.nReloads, 1);
    // Handled inside the start (B's handle not made yet) when the start had to wait for the page
    // window; a busy machine can have the window there at the first look, and the reload then
    // comes after the start. Either way the end must be the same.
    EXPECT_LE(reloader.nProcessesThen, 2u);
    // Whenever the reload came, the block ends with the new list's first page only.
    ASSERT_EQ(block.GetEntries().size(), 2u);
    EXPECT_EQ(block.GetCurrentEntry(), Entry("X"));
    EXPECT_EQ(block.GetPageCount(), 1u);
    EXPECT_TRUE(PageShows(block.GetCurrentPage()));
    EXPECT_TRUE(pelvar::PumpUntil([] { return CSubObjectManager::GetInstance()->GetCount() == 1u; },
                                  10000));
    reloader.DestroyWindow();
}

} // namespace
