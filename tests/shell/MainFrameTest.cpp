// The main window: rows, edges and sizes, the routing of page messages, keys and the wheel, and
// the default custom groups of start-up.
#include "core/base/AppPath.h"
#include "core/base/ShellServices.h"
#include "core/goods/GroupFile.h"
#include "platform/win/GuiApplication.h"
#include "platform/win/GuiTesting.h"
#include "platform/wqframe/ResourceManager.h"
#include "shell/MainFrame.h"
#include "shell/PelvarApp.h"
#include "shell/ShellHooks.h"
#include "shell/ShellMessages.h"
#include "shell/ViewStock.h"
#include "shell/XPageController.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

namespace
{

// Takes the place of the real pages, so tests can see what the frame passes on without any page
// content.
class RecordingPage : public CPage
{
public:
    LRESULT DoMessage(UINT nMsg, WPARAM, LPARAM) override
    {
        messages.push_back(nMsg);
        return 0;
    }
    // Returning FALSE hands the key back to the frame, which the Esc test depends on: a page that
    // took the key would keep the frame from going back.
    BOOL HandleKeyDown(UINT nChar, UINT, UINT) override
    {
        keys.push_back(nChar);
        return FALSE; // nobody takes a key here
    }
    int SetGoods(DWORD dwGoodsID) override
    {
        goods.push_back(dwGoodsID);
        return 1;
    }
    std::vector<UINT> messages;
    std::vector<UINT> keys;
    std::vector<DWORD> goods;
};

// Matches the plain function pointer kept in the page creators. The tests never delete the page it
// returns; they reach it through the frame's page controller.
CPage* NewRecordingPage()
{
    return new RecordingPage;
}

const char kLayout[] = "<page><item name=\"body\" class=\"blocknone\"/></page>";

class MainFrameTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Order matters here. The program folder has to point to the temporary directory, and
        // layouts and creators have to exist, before LoadFrame, because the frame opens a page of
        // its own: page_zxg is found later although no test goes to it.
        pelvar::EnsureGuiApplication();
        pelvar::SetAppPathOverride(m_dir.str().c_str());
        for (const char* name : {"page_zxg", "page_chart", "page_hangqing"})
        {
            testsupport::WriteFileBytes(m_dir.path() / "Config" / (std::string(name) + ".xml"),
                                        kLayout);
            GetShellHooks().pageCreators[name] = &NewRecordingPage;
        }
        m_pFrame = new CMainFrame;
        m_app.m_pMainWnd = m_pFrame;
        ASSERT_TRUE(m_pFrame->LoadFrame(128, 13598720));
        m_pFrame->ShowWindow(SW_SHOWNORMAL);
        // Page and Current use the controller without checking it. A fatal failure in SetUp keeps
        // the test body from running, while TearDown still does.
        ASSERT_NE(m_pFrame->GetPageController(), nullptr);
    }
    void TearDown() override
    {
        // A test may have destroyed the frame already, or SetUp may have stopped early, hence both
        // checks. The main window pointer, the creators and the folder override outlive the frame
        // and would otherwise reach the next test.
        if (m_pFrame && ::IsWindow(m_pFrame->GetSafeHwnd()))
            m_pFrame->DestroyWindow(); // deletes the frame
        m_app.m_pMainWnd = nullptr;
        GetShellHooks().pageCreators.clear();
        pelvar::SetAppPathOverride("");
    }
    // Gives null when no page of that name is held, so tests can also use it to ask whether a page
    // was opened.
    RecordingPage* Page(const char* name)
    {
        return dynamic_cast<RecordingPage*>(m_pFrame->GetPageController()->FindPage(name));
    }
    RecordingPage* Current()
    {
        return dynamic_cast<RecordingPage*>(m_pFrame->GetPageController()->GetCurrentPage());
    }
    // Calls the frame's filter directly, without the message queue. TRUE means that the frame has
    // dealt with the message, FALSE that it would go on to normal dispatch.
    BOOL Translate(UINT nMsg, WPARAM wParam, LPARAM lParam = 0)
    {
        MSG msg{};
        msg.hwnd = m_pFrame->GetSafeHwnd();
        msg.message = nMsg;
        msg.wParam = wParam;
        msg.lParam = lParam;
        return m_pFrame->PreTranslateMessage(&msg);
    }
    void Pump()
    {
        // The condition is never met, so messages are handled until the limit of 50 runs out.
        pelvar::PumpUntil([] { return false; }, 50);
    }

    testsupport::TempDir m_dir;
    CWinApp m_app;
    // Not deleted through this pointer, as the frame deletes itself when its window is destroyed.
    // A test that destroys it must set the pointer to null, or TearDown would use a dead object.
    CMainFrame* m_pFrame = nullptr;
};

TEST(MainFrameGeometryTest, EdgeZones)
{
    // Right and bottom edges lie outside the rectangle, so the last point inside is 1099, 799. The
    // zones are four pixels deep: 103 still belongs to the left and top edges and 104 no longer
    // does, while on the right 1096 is already in. Corners win over sides, and points just
    // outside, such as x 99 or 1100, give 0.
    const CRect rc(100, 100, 1100, 800);
    struct Case
    {
        CPoint pt;
        LRESULT normal;
    };
    const Case cases[] = {
        {{100, 100}, HTTOPLEFT},
        {{1099, 103}, HTTOPRIGHT},
        {{103, 799}, HTBOTTOMLEFT},
        {{1096, 796}, HTBOTTOMRIGHT},
        {{500, 101}, HTTOP},
        {{500, 798}, HTBOTTOM},
        {{102, 400}, HTLEFT},
        {{1097, 400}, HTRIGHT},
        {{104, 104}, 0},
        {{600, 400}, 0},
        {{99, 400}, 0},
        {{1100, 400}, 0},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(CMainFrame::HitTestEdges(rc, c.pt, FALSE), c.normal) << c.pt.x << "," << c.pt.y;
        // While maximised the zones give nowhere; elsewhere the default hit test.
        EXPECT_EQ(CMainFrame::HitTestEdges(rc, c.pt, TRUE), c.normal ? HTNOWHERE : 0)
            << c.pt.x << "," << c.pt.y;
    }
}

TEST_F(MainFrameTest, ThreeRowsAndTheMinimumSize)
{
    m_pFrame->MoveWindow(0, 0, 1000, 700);
    Pump();
    CRect rcClient;
    m_pFrame->GetClientRect(&rcClient);
    CWnd* pStock = m_pFrame->GetViewStock();
    ASSERT_NE(pStock, nullptr);
    CRect rcStock;
    pStock->GetWindowRect(&rcStock);
    // The window rectangle is in screen coordinates; after conversion its top can be compared
    // directly with the caption height. The stock view gets the client height less 123, which the
    // rows above and below it take up.
    m_pFrame->ScreenToClient(&rcStock);
    EXPECT_EQ(rcStock.top, CMainFrame::kCaptionHeight);
    EXPECT_EQ(rcStock.Height(), rcClient.Height() - 123);

    // Zeroed first, so the values checked afterwards can only come from the frame's handler.
    MINMAXINFO mmi{};
    m_pFrame->SendMessage(WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi));
    EXPECT_EQ(mmi.ptMinTrackSize.x, 960);
    EXPECT_EQ(mmi.ptMinTrackSize.y, 657);
    EXPECT_GT(mmi.ptMaxTrackSize.x, 4);
    // The skin caches were filled at creation.
    EXPECT_NE(GetSkinCursorSlot(0), nullptr);
    EXPECT_EQ(GetMainFrameHwnd(), m_pFrame->GetSafeHwnd());
    // Destroying the frame must also clear the global window handle, or other code would go on
    // sending to a window that is gone.
    m_pFrame->DestroyWindow(); // deletes the frame
    m_pFrame = nullptr;
    EXPECT_EQ(GetMainFrameHwnd(), nullptr);
}

TEST_F(MainFrameTest, PageMessagesReachTheCurrentOrEveryPage)
{
    // Allocated with new because the handler takes ownership, so it must not be deleted here. The
    // page name needs no such care: SendMessage returns only after the handler has run.
    auto* pChartParams = new PageParamMap{{"goodsid", "1"}};
    m_pFrame->SendMessage(WM_PELVAR_GOTOPAGE, reinterpret_cast<WPARAM>("page_chart"),
                          reinterpret_cast<LPARAM>(pChartParams)); // freed by the handler
    m_pFrame->SendMessage(WM_PELVAR_GOTOPAGE, reinterpret_cast<WPARAM>("page_hangqing"), 0);
    // A null name must leave the current page as it is, which the next check confirms.
    m_pFrame->SendMessage(WM_PELVAR_GOTOPAGE, 0, 0); // no name: nothing
    ASSERT_EQ(Current(), Page("page_hangqing"));
    ASSERT_NE(Page("page_chart"), nullptr);

    // Message 3130 goes to the current page alone, 3180 to each page held, including page_zxg,
    // which is not on show. In both cases the frame reports the message as handled.
    EXPECT_TRUE(Translate(3130, 0));
    EXPECT_TRUE(Translate(3180, 0));
    auto count = [](RecordingPage* p, UINT n)
    { return std::count(p->messages.begin(), p->messages.end(), n); };
    EXPECT_EQ(count(Page("page_hangqing"), 3130), 1);
    EXPECT_EQ(count(Page("page_chart"), 3130), 0);
    EXPECT_EQ(count(Page("page_hangqing"), 3180), 1);
    EXPECT_EQ(count(Page("page_chart"), 3180), 1);
    EXPECT_EQ(count(Page("page_zxg"), 3180), 1);
    // Messages outside the ranges take the ordinary path.
    EXPECT_FALSE(Translate(3124, 0));
    EXPECT_FALSE(Translate(3225, 0));
}

TEST_F(MainFrameTest, F4OpensTheChartAndAnUntakenEscGoesBack)
{
    m_pFrame->SendMessage(WM_PELVAR_GOTOPAGE, reinterpret_cast<WPARAM>("page_hangqing"), 0);
    ASSERT_EQ(Current(), Page("page_hangqing"));
    // From any page F4 leads to the chart; with no goods chosen the parameter is the text 1399001.
    // The queue is pumped before the new page is checked.
    Translate(WM_KEYDOWN, VK_F4);
    Pump();
    ASSERT_EQ(Current(), Page("page_chart"));
    EXPECT_EQ(Current()->GetParams().at("goodsid"), "1399001");

    // An Esc the chart page does not take goes back.
    EXPECT_TRUE(Translate(WM_KEYDOWN, VK_ESCAPE));
    // The page sees Esc first, and only because it declines does the frame return to
    // page_hangqing, the page F4 was pressed on.
    EXPECT_EQ(Page("page_chart")->keys.back(), static_cast<UINT>(VK_ESCAPE));
    EXPECT_EQ(Current(), Page("page_hangqing"));
    // A letter is not routed as a key.
    EXPECT_FALSE(Translate(WM_KEYDOWN, 'A'));
}

TEST_F(MainFrameTest, DestroyedWheelWindowIsDroppedAtTheNextWheel)
{
    auto* pWnd = new CWnd;
    ASSERT_TRUE(pWnd->CreateEx(0, nullptr, "web", WS_CHILD | WS_VISIBLE, 10, 70, 100, 100,
                               m_pFrame->GetSafeHwnd(), nullptr));
    // Registering the same window twice must leave one entry.
    m_pFrame->RegisterWheelWindow(pWnd);
    m_pFrame->RegisterWheelWindow(pWnd);
    EXPECT_EQ(m_pFrame->GetWheelWindowCount(), 1u);
    // Lies inside the child window, which covers 10 to 110 across and 70 to 170 down. Wheel
    // messages carry screen coordinates, so the point is converted first.
    CPoint pt(20, 80);
    m_pFrame->ClientToScreen(&pt);
    // Over the listed window: it scrolls itself.
    EXPECT_FALSE(Translate(WM_MOUSEWHEEL, MAKEWPARAM(0, 120), MAKELPARAM(pt.x, pt.y)));
    EXPECT_EQ(m_pFrame->GetWheelWindowCount(), 1u);
    // The list is not told of the destruction; the dead entry goes when the next wheel message
    // arrives. The object therefore has to live until then, and is deleted only after the count
    // has dropped to 0.
    pWnd->DestroyWindow();
    Translate(WM_MOUSEWHEEL, MAKEWPARAM(0, 120), MAKELPARAM(pt.x, pt.y));
    EXPECT_EQ(m_pFrame->GetWheelWindowCount(), 0u);
    delete pWnd;
}

TEST_F(MainFrameTest, TrayHotKeyAndSystemCommandsShowAndHide)
{
    // The same text gives the same message number throughout the system, so this reaches the
    // frame's tray handler. The text must match the one the frame registers.
    const UINT tray = RegisterWindowMessage("Tray.{47BCDAC1-2E6F-4f9a-9A3F-68A3B97CE33F}");
    m_pFrame->ShowWindow(SW_MINIMIZE);
    ASSERT_TRUE(m_pFrame->IsIconic());
    // The first parameter names the icon. Only 1 belongs to the frame; a double click reported for
    // 2 must not restore it.
    m_pFrame->SendMessage(tray, 2, WM_LBUTTONDBLCLK); // not our icon
    EXPECT_TRUE(m_pFrame->IsIconic());
    m_pFrame->SendMessage(tray, 1, WM_LBUTTONDBLCLK);
    EXPECT_FALSE(m_pFrame->IsIconic());
    EXPECT_TRUE(m_pFrame->IsWindowVisible());

    m_pFrame->SendMessage(WM_COMMAND, 35102, 0);
    // Minimising by command may take a moment, so the state is waited for instead of being checked
    // at once.
    EXPECT_TRUE(pelvar::PumpUntil([&] { return m_pFrame->IsIconic() != FALSE; }, 2000));
    m_pFrame->SendMessage(WM_COMMAND, 694, 0); // the tray menu's "show"
    EXPECT_FALSE(m_pFrame->IsIconic());

    // The hot key hides the visible window and shows the hidden one.
    EXPECT_TRUE(Translate(WM_HOTKEY, CMainFrame::kHotKeyId));
    EXPECT_FALSE(m_pFrame->IsWindowVisible());
    EXPECT_TRUE(Translate(WM_HOTKEY, CMainFrame::kHotKeyId));
    EXPECT_TRUE(m_pFrame->IsWindowVisible());
    EXPECT_FALSE(Translate(WM_HOTKEY, 1)); // not ours
}

TEST(PelvarAppTest, DefaultCustomGroups)
{
    testsupport::TempDir dir;
    // Has to come before any group is saved, so that the group files land in the temporary
    // directory and not in the real program folder.
    pelvar::SetAppPathOverride(dir.str().c_str());
    const CString cat = "自定义板块";
    auto ids = [&](const char* name)
    {
        CArray<DWORD, DWORD> arr;
        GetGroupGoodsIds(cat, name, arr);
        std::vector<DWORD> v;
        for (int i = 0; i < arr.GetSize(); ++i)
            v.push_back(arr[i]);
        return v;
    };
    // Two groups get content before start-up to show opposite rules: 自选股 loses its entry, 重点指数
    // keeps its 7.
    CArray<DWORD, DWORD> held;
    held.Add(600000);
    SaveGroupIds(cat, "自选股", held);
    CArray<DWORD, DWORD> mine;
    mine.Add(7);
    SaveGroupIds(cat, "重点指数", mine);

    CPelvarApp::CreateDefaultGroups();
    EXPECT_TRUE(GroupExists(cat, "自选股"));
    EXPECT_TRUE(ids("自选股").empty()); // emptied at every start
    EXPECT_EQ(ids("最近浏览"), (std::vector<DWORD>{1, 1399001}));
    EXPECT_EQ(ids("常用指数"), (std::vector<DWORD>{1399006, 1, 1399001, 300, 1399005}));
    EXPECT_EQ(ids("重点指数"), (std::vector<DWORD>{7})); // never overwritten
    EXPECT_EQ(ids("主要指数").size(), 13u);

    // Recently viewed is refilled only when its file is empty.
    CArray<DWORD, DWORD> recent;
    // With 42 in it the recently viewed group is left alone. CreateGroupFile then leaves it empty,
    // and the next start puts back 1 and 1399001.
    recent.Add(42);
    SaveGroupIds(cat, "最近浏览", recent);
    CPelvarApp::CreateDefaultGroups();
    EXPECT_EQ(ids("最近浏览"), (std::vector<DWORD>{42}));
    CreateGroupFile(cat, "最近浏览");
    CPelvarApp::CreateDefaultGroups();
    EXPECT_EQ(ids("最近浏览"), (std::vector<DWORD>{1, 1399001}));
    // The checks above are all of the EXPECT kind, so this line is reached even when one fails,
    // and the override does not leak into later tests.
    pelvar::SetAppPathOverride("");
}

} // namespace
