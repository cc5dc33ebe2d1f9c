// The main window: rows, edges and sizes, the routing of page messages, keys and the wheel, and
// the default custom groups of start-up.
#include "core/base/AppPath.h"
#include "core/base/ShellServices.h"
#include "core/base/SystemInfo.h"
#include "core/base/User.h"
#include "core/groups/GroupFile.h"
#include "platform/win/user/GuiApplication.h"
#include "platform/win/user/GuiTesting.h"
#include "platform/win/gdi/Image.h"
#include "platform/win/user/Menu.h"
#include "platform/wqframe/ResourceManager.h"
#include "shell/keyboard/InputEdit.h"
#include "shell/frame/MainFrame.h"
#include "shell/frame/ViewStatus.h"
#include "shell/connect/SpeedTestManager.h"
#include "shell/app/PelvarApp.h"
#include "shell/app/ShellSeams.h"
#include "shell/app/ShellMessages.h"
#include "shell/dialogs/DlgHelp.h"
#include "shell/pages/PageRegistry.h"
#include "shell/pages/ViewStock.h"
#include "shell/settings/DlgSetting.h"
#include "shell/usercenter/DlgOpening.h"
#include "shell/usercenter/UserCenterWindows.h"
#include "shell/usercenter/UserHomeTip.h"
#include "shell/pages/XPageController.h"
#include "tests/support/RecordingWindow.h"
#include "tests/support/TestSupport.h"
#include "ui/dialogs/DlgNewsContent.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <vector>

namespace
{

// A page that keeps the messages, keys, goods and wheel turns the main window hands it.
class RecordingPage : public testsupport::RecordingPage<CPage>
{
public:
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
    BOOL HandleMouseWheel(UINT, short, CPoint) override
    {
        ++wheels;
        return TRUE;
    }
    int wheels = 0;
    std::vector<UINT> keys;
    std::vector<DWORD> goods;
};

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
        pelvar::EnsureGuiApplication();
        pelvar::SetAppPathOverride(m_dir.str().c_str());
        for (const char* name : {"page_zxg", "page_chart", "page_hangqing"})
        {
            testsupport::WriteFileBytes(m_dir.path() / "Config" / (std::string(name) + ".xml"),
                                        kLayout);
            GetPageRegistry().pageCreators[name] = &NewRecordingPage;
        }
        InstallSeams();
        MakeFrame();
    }
    void MakeFrame()
    {
        m_pFrame = new CMainFrame;
        m_app.m_pMainWnd = m_pFrame;
        ASSERT_TRUE(m_pFrame->LoadFrame(128, 13598720));
        m_pFrame->ShowWindow(SW_SHOWNORMAL);
        ASSERT_NE(m_pFrame->GetPageController(), nullptr);
    }
    void TearDown() override
    {
        DestroyFrame();
        GetShellSeams() = ShellSeams();
        GetPageRegistry() = PageRegistry();
        pelvar::SetAppPathOverride("");
    }
    // Destroys the frame (which deletes it) as something other than the application's main
    // window: destroying that one posts the quit that ends the application's loop, and that
    // quit, left in the queue, would end the modal loops of whatever test runs next.
    void DestroyFrame()
    {
        m_app.m_pMainWnd = nullptr;
        if (m_pFrame && ::IsWindow(m_pFrame->GetSafeHwnd()))
            m_pFrame->DestroyWindow();
        m_pFrame = nullptr;
    }
    // The libraries' side of the main window, recording what it is asked.
    void InstallSeams()
    {
        ShellSeams& seams = GetShellSeams();
        seams.chartDialogs.downloadSignatureTips = [this] { calls.push_back("signature tips"); };
        seams.chartDialogs.releaseFrameWindows = [this] { calls.push_back("tips window"); };
        seams.web.placeTriggerTip = [this] { ++placings; };
        seams.web.isInputFocused = [this] { return webInput; };
        seams.trade.isPlanDialogVisible = [this] { return tradePlan; };
        seams.trade.launchBrokerPrograms = [this](int nStart)
        {
            calls.push_back(nStart ? "start brokers" : "ask brokers");
            return brokers;
        };
        seams.watchlist.runAction = [this](const char* s) { calls.push_back(s); };
        seams.watchlist.releaseSyncedUserData = [this] { calls.push_back("synced data"); };
    }
    bool Called(const char* name) const
    {
        return std::find(calls.begin(), calls.end(), name) != calls.end();
    }
    RecordingPage* Page(const char* name)
    {
        return dynamic_cast<RecordingPage*>(m_pFrame->GetPageController()->FindPage(name));
    }
    RecordingPage* Current()
    {
        return dynamic_cast<RecordingPage*>(m_pFrame->GetPageController()->GetCurrentPage());
    }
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
        pelvar::PumpUntil([] { return false; }, 50);
    }

    testsupport::TempDir m_dir;
    CWinApp m_app;
    CMainFrame* m_pFrame = nullptr;
    std::vector<std::string> calls;
    int placings = 0;
    BOOL webInput = FALSE, tradePlan = FALSE;
    int brokers = 0;
};

TEST(MainFrameGeometryTest, EdgeZones)
{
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
    m_pFrame->ScreenToClient(&rcStock);
    EXPECT_EQ(rcStock.top, CMainFrame::kCaptionHeight);
    EXPECT_EQ(rcStock.Height(), rcClient.Height() - 123);

    MINMAXINFO mmi{};
    m_pFrame->SendMessage(WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi));
    EXPECT_EQ(mmi.ptMinTrackSize.x, 960);
    EXPECT_EQ(mmi.ptMinTrackSize.y, 657);
    EXPECT_GT(mmi.ptMaxTrackSize.x, 4);
    // The skin caches were filled at creation.
    EXPECT_NE(GetSkinCursorSlot(0), nullptr);
    EXPECT_EQ(GetMainFrameHwnd(), m_pFrame->GetSafeHwnd());
    DestroyFrame();
    EXPECT_EQ(GetMainFrameHwnd(), nullptr);
}

// The page shown last and the window's place are kept in the user's settings (section
// "Desktop") at exit and taken at the next start; a place the screen does not hold, a window too
// small and a page that is not a caption button's are refused.
TEST_F(MainFrameTest, TheLastPageAndTheWindowPlaceComeBackAtTheNextStart)
{
    const CString strFile = GetConfigFilePath();
    const auto read = [&](const char* pszKey)
    {
        char sz[128] = {};
        ::GetPrivateProfileString("Desktop", pszKey, "", sz, sizeof(sz), strFile);
        return std::string(sz);
    };
    const auto start = [this]
    {
        m_pFrame = new CMainFrame;
        m_app.m_pMainWnd = m_pFrame;
        ASSERT_TRUE(m_pFrame->LoadFrame(128, 13598720));
        m_pFrame->ShowWindow(SW_SHOWNORMAL);
    };
    const auto windowRect = [this]
    {
        CRect rc;
        m_pFrame->GetWindowRect(&rc);
        return rc;
    };
    const CRect rcFirst = windowRect(); // where a start without settings puts it

    m_pFrame->SendMessage(WM_PELVAR_GOTOPAGE, reinterpret_cast<WPARAM>("page_hangqing"), 0);
    ASSERT_EQ(Current(), Page("page_hangqing"));
    // Within the test screen (800 wide) and away from where the start put it.
    m_pFrame->SetWindowPos(nullptr, 0, 40, 800, 680, SWP_NOZORDER | SWP_NOACTIVATE);
    ASSERT_NE(windowRect(), rcFirst);
    DestroyFrame();
    EXPECT_EQ(read("LastPage"), "page_hangqing");
    EXPECT_EQ(read("WindowPlace"), "0,40,800,720");

    start();
    EXPECT_EQ(windowRect(), CRect(0, 40, 800, 720));
    EXPECT_STREQ(m_pFrame->TakeStartPage(), "page_hangqing");
    EXPECT_STREQ(m_pFrame->TakeStartPage(), "page_zxg") << "a later login opens the watchlist";
    DestroyFrame();

    struct Case
    {
        const char* place;
        const char* page;
    };
    const Case refused[] = {
        {"5000,5000,6000,5700", "page_chart"}, // off the screen; a page that needs goods
        {"-3000,20,-2000,720", "page_nosuch"},   {"30,20,130,80", ""}, // too small to work in
        {"30,20,1030", "../page_zxg"},                                 // not four numbers
        {"garbage", "page_hangqing page_dashi"},                       // not a place; not one page
    };
    for (const Case& c : refused)
    {
        ASSERT_TRUE(::WritePrivateProfileString("Desktop", "WindowPlace", c.place, strFile));
        ASSERT_TRUE(::WritePrivateProfileString("Desktop", "LastPage", c.page, strFile));
        start();
        EXPECT_EQ(windowRect(), rcFirst) << c.place;
        EXPECT_STREQ(m_pFrame->TakeStartPage(), "page_zxg") << c.page;
        DestroyFrame();
    }
    start(); // for the fixture's end
}

TEST_F(MainFrameTest, PageMessagesReachTheCurrentOrEveryPage)
{
    auto* pChartParams = new PageParamMap{{"goodsid", "1"}};
    m_pFrame->SendMessage(WM_PELVAR_GOTOPAGE, reinterpret_cast<WPARAM>("page_chart"),
                          reinterpret_cast<LPARAM>(pChartParams)); // freed by the handler
    m_pFrame->SendMessage(WM_PELVAR_GOTOPAGE, reinterpret_cast<WPARAM>("page_hangqing"), 0);
    m_pFrame->SendMessage(WM_PELVAR_GOTOPAGE, 0, 0); // no name: nothing
    ASSERT_EQ(Current(), Page("page_hangqing"));
    ASSERT_NE(Page("page_chart"), nullptr);

    EXPECT_TRUE(Translate(3130, 0));
    EXPECT_TRUE(Translate(3180, 0));
    auto count = [](RecordingPage* p, UINT n) { return static_cast<int>(p->Of(n).size()); };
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
    Translate(WM_KEYDOWN, VK_F4);
    Pump();
    ASSERT_EQ(Current(), Page("page_chart"));
    EXPECT_EQ(Current()->GetParams().at("goodsid"), "1399001");

    // An Esc the chart page does not take goes back.
    EXPECT_TRUE(Translate(WM_KEYDOWN, VK_ESCAPE));
    EXPECT_EQ(Page("page_chart")->keys.back(), static_cast<UINT>(VK_ESCAPE));
    EXPECT_EQ(Current(), Page("page_hangqing"));
    // A letter is not routed as a key.
    EXPECT_FALSE(Translate(WM_KEYDOWN, 'A'));
}

TEST_F(MainFrameTest, AKeyThePageWasAskedIsNotDispatchedToItsBlockAgain)
{
    // A block window hands its keys to its page: a key the page was asked and did not take must
    // not reach it a second time through the focused block (Space would act twice).
    GetPageRegistry().blockCreators["blockfocus"] = [](CPage* pPage, CPageItem* pItem) -> CBlockWnd*
    { return new CBlockWnd(pPage, pItem); };
    testsupport::WriteFileBytes(m_dir.path() / "Config" / "page_chart.xml",
                                "<page><item name=\"body\" class=\"blockfocus\"/></page>");
    m_pFrame->SendMessage(WM_PELVAR_GOTOPAGE, reinterpret_cast<WPARAM>("page_chart"), 0);
    Pump();
    RecordingPage* pPage = Current();
    ASSERT_EQ(pPage, Page("page_chart"));
    CBlockWnd* pBlock = pPage->GetBlockByName("body");
    ASSERT_NE(pBlock, nullptr);
    ASSERT_TRUE(::IsWindow(pBlock->GetSafeHwnd()));

    pBlock->SetFocus();
    ASSERT_EQ(::GetFocus(), pBlock->GetSafeHwnd());
    EXPECT_TRUE(Translate(WM_KEYDOWN, VK_SPACE));
    EXPECT_TRUE(Translate(WM_KEYUP, VK_LEFT));
    EXPECT_EQ(pPage->keys, std::vector<UINT>{VK_SPACE});

    // Focus elsewhere: the key the page left goes its default way.
    m_pFrame->SetFocus();
    EXPECT_FALSE(Translate(WM_KEYDOWN, VK_SPACE));
}

TEST_F(MainFrameTest, DestroyedWheelWindowIsDroppedAtTheNextWheel)
{
    auto* pWnd = new CWnd;
    ASSERT_TRUE(pWnd->CreateEx(0, nullptr, "web", WS_CHILD | WS_VISIBLE, 10, 70, 100, 100,
                               m_pFrame->GetSafeHwnd(), nullptr));
    m_pFrame->RegisterWheelWindow(pWnd);
    m_pFrame->RegisterWheelWindow(pWnd);
    EXPECT_EQ(m_pFrame->GetWheelWindowCount(), 1u);
    CPoint pt(20, 80);
    m_pFrame->ClientToScreen(&pt);
    // Over the listed window: it scrolls itself.
    EXPECT_FALSE(Translate(WM_MOUSEWHEEL, MAKEWPARAM(0, 120), MAKELPARAM(pt.x, pt.y)));
    EXPECT_EQ(m_pFrame->GetWheelWindowCount(), 1u);
    pWnd->DestroyWindow();
    Translate(WM_MOUSEWHEEL, MAKEWPARAM(0, 120), MAKELPARAM(pt.x, pt.y));
    EXPECT_EQ(m_pFrame->GetWheelWindowCount(), 0u);
    delete pWnd;
}

TEST_F(MainFrameTest, AnUnregisteredWheelWindowLeavesTheWheelToThePage)
{
    m_pFrame->SendMessage(WM_PELVAR_GOTOPAGE, reinterpret_cast<WPARAM>("page_hangqing"), 0);
    RecordingPage* pPage = Current();
    ASSERT_EQ(pPage, Page("page_hangqing"));
    CWnd web, other;
    ASSERT_TRUE(web.CreateEx(0, nullptr, "web", WS_CHILD | WS_VISIBLE, 10, 70, 100, 100,
                             m_pFrame->GetSafeHwnd(), nullptr));
    ASSERT_TRUE(other.CreateEx(0, nullptr, "other", WS_CHILD | WS_VISIBLE, 200, 70, 100, 100,
                               m_pFrame->GetSafeHwnd(), nullptr));
    m_pFrame->RegisterWheelWindow(&web);
    m_pFrame->RegisterWheelWindow(&other);
    auto wheelAt = [&](int x, int y)
    {
        CPoint pt(x, y);
        m_pFrame->ClientToScreen(&pt);
        return Translate(WM_MOUSEWHEEL, MAKEWPARAM(0, 120), MAKELPARAM(pt.x, pt.y));
    };
    EXPECT_FALSE(wheelAt(20, 80));
    EXPECT_EQ(pPage->wheels, 0);

    m_pFrame->UnregisterWheelWindow(&web);
    m_pFrame->UnregisterWheelWindow(&web); // not listed any more: nothing
    m_pFrame->UnregisterWheelWindow(nullptr);
    EXPECT_EQ(m_pFrame->GetWheelWindowCount(), 1u);
    EXPECT_TRUE(wheelAt(20, 80));
    EXPECT_EQ(pPage->wheels, 1);
    // The other window still scrolls itself.
    EXPECT_FALSE(wheelAt(210, 80));
    EXPECT_EQ(pPage->wheels, 1);
    m_pFrame->UnregisterWheelWindow(&other);
    EXPECT_EQ(m_pFrame->GetWheelWindowCount(), 0u);
    other.DestroyWindow();
    web.DestroyWindow();
}

TEST_F(MainFrameTest, TrayHotKeyAndSystemCommandsShowAndHide)
{
    const UINT tray = RegisterWindowMessage("Tray.{47BCDAC1-2E6F-4f9a-9A3F-68A3B97CE33F}");
    m_pFrame->ShowWindow(SW_MINIMIZE);
    ASSERT_TRUE(m_pFrame->IsIconic());
    m_pFrame->SendMessage(tray, 2, WM_LBUTTONDBLCLK); // not our icon
    EXPECT_TRUE(m_pFrame->IsIconic());
    m_pFrame->SendMessage(tray, 1, WM_LBUTTONDBLCLK);
    EXPECT_FALSE(m_pFrame->IsIconic());
    EXPECT_TRUE(m_pFrame->IsWindowVisible());

    m_pFrame->SendMessage(WM_COMMAND, 35102, 0);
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

// Handlers that run a notice, a question, a dialog or a menu: the frame is closed and deleted
// inside that loop (the dialog cancelled, WM_CLOSE to the frame), and the handler must not touch
// it afterwards (the sanitizer build shows a use after free; here the close must simply go
// through, and nothing is opened again over the closed frame).
TEST_F(MainFrameTest, FrameClosedDuringAHandlersModalLoop)
{
    const UINT tray = RegisterWindowMessage("Tray.{47BCDAC1-2E6F-4f9a-9A3F-68A3B97CE33F}");
    const auto send = [](UINT msg, WPARAM wParam, LPARAM lParam)
    { return [=](CMainFrame* pFrame) { pFrame->SendMessage(msg, wParam, lParam); }; };
    const auto key = [this](UINT nChar)
    { return [=, this](CMainFrame*) { Translate(WM_KEYDOWN, nChar); }; };
    // The speed test's report that no server answered: a notice, then the network settings.
    SpeedTestResult failed;
    failed.m_nState = SpeedTestResult::STATE_FAILED;
    failed.m_nServerId = 1;
    SpeedTestEntry entry;
    entry.m_pResult = &failed;
    const std::vector<SpeedTestEntry*> entries{&entry};
    const auto noServer = [&](CMainFrame* pFrame) { pFrame->OnSpeedTestAllComplete(entries); };
    struct Case
    {
        const char* name;
        std::function<void(CMainFrame*)> run;
        pelvar::ModalKind kind;
        int nth; // the loop of that kind in which the frame is closed (the earlier ones answered)
        INT_PTR closeResult = IDCANCEL; // the dialog's answer as the frame closes
    };
    using K = pelvar::ModalKind;
    const Case cases[] = {
        {"refused login", send(WM_DSLOGIN_FAILED, 0, 0), K::Dialog, 1},
        {"kicked out", send(42767, 2, 0), K::Dialog, 1},
        {"newer version", send(WM_UPDATE_CHECK, 0, 0x7FFFFFFF), K::Dialog, 1},
        {"no newer version", send(WM_UPDATE_CHECK, 0, 0), K::Dialog, 1},
        {"package ready", send(WM_UPDATE_CHECK, 1, 0), K::Dialog, 1},
        {"tray menu", send(tray, 1, WM_RBUTTONUP), K::Menu, 1},
        {"taskbar menu", send(0x313, 0, 0), K::Menu, 1},
        // A guest after the kick-out, the login dialog offered again.
        {"login dialog", send(2028, 0, 0), K::Dialog, 1},
        {"user center", send(3055, 0, 0), K::Dialog, 1},
        // Answered "close" while the window is closed from elsewhere.
        {"close question", send(WM_COMMAND, 35104, 0), K::Dialog, 1, IDOK},
        {"settings by F12", key(VK_F12), K::Dialog, 1},
        {"help by F1", key(VK_F1), K::Dialog, 1},
        {"network settings from the status row",
         [](CMainFrame* pFrame) {
             pFrame->GetViewStatus()->GetNetworkBlock().SendMessage(WM_LBUTTONDBLCLK, 0,
                                                                    MAKELPARAM(2, 2));
         },
         K::Dialog, 1},
        {"no server answered: the notice", noServer, K::Dialog, 1},
        {"no server answered: the settings", noServer, K::Dialog, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        if (m_pFrame == nullptr)
            MakeFrame();
        CUser::GetInstance().SetUser("bob", "token-b", "");
        CUser::GetInstance().SetUser("X_0011223344", "", "");
        CSystemInfo::GetInstance().m_bCheckOnce = 0;
        brokers = 0;
        const HWND hWnd = m_pFrame->GetSafeHwnd();
        int loops = 0, closedIn = 0;
        pelvar::ScopedModalAnswerer answerer(
            [&](const pelvar::ModalRequest& r, INT_PTR& result)
            {
                if (r.kind != pelvar::ModalKind::Dialog && r.kind != pelvar::ModalKind::Menu)
                    return false;
                result = r.kind == pelvar::ModalKind::Menu ? 0 : IDOK;
                if (r.kind != c.kind || ++loops != c.nth)
                    return true;
                closedIn = loops;
                // The main window closed from outside while the loop runs.
                m_app.m_pMainWnd = nullptr;
                ::SendMessage(hWnd, WM_CLOSE, 0, 0);
                m_pFrame = nullptr;
                result = r.kind == pelvar::ModalKind::Menu ? 0 : c.closeResult;
                return true;
            });
        c.run(m_pFrame);
        EXPECT_EQ(closedIn, c.nth);
        EXPECT_EQ(loops, c.nth) << "nothing opened over the closed frame";
        EXPECT_FALSE(::IsWindow(hWnd));
        if (m_pFrame != nullptr)
            DestroyFrame();
        Pump();
    }
    CUser::GetInstance().SetUser("", "", "");
    CUser::GetInstance().SetUser("", "", "");
}

TEST_F(MainFrameTest, FrameIsBlackOutsideAndSilverInsideInTheScreenshot)
{
    m_pFrame->MoveWindow(0, 0, 700, 500);
    HWND h = m_pFrame->GetSafeHwnd();
    ASSERT_TRUE(pelvar::PumpUntil(
        [&] { return pelvar::GetWindowFramePixel(h, 0, 0) == RGB(0, 0, 0); }, 2000));
    Pump();
    CRect rcWindow, rcClient;
    m_pFrame->GetWindowRect(&rcWindow);
    m_pFrame->GetClientRect(&rcClient);
    const int cx = rcWindow.Width(), cy = rcWindow.Height();
    EXPECT_EQ(rcClient.Width(), cx - 2 * CMainFrame::kFrameWidth);
    EXPECT_EQ(rcClient.Height(), cy - 2 * CMainFrame::kFrameWidth);
    CPoint origin(0, 0);
    m_pFrame->ClientToScreen(&origin);
    EXPECT_EQ(origin, rcWindow.TopLeft() + CPoint(2, 2));

    const std::string png = testsupport::ScreenshotPath("MainFrame.png");
    ASSERT_TRUE(pelvar::SaveWindowPng(h, png));
    CImage img;
    ASSERT_EQ(img.Load(png.c_str()), S_OK);
    ASSERT_EQ(img.GetWidth(), cx);
    ASSERT_EQ(img.GetHeight(), cy);
    const COLORREF black = RGB(0, 0, 0), silver = RGB(192, 192, 192);
    // Each side: the outer pixel black, the next one silver.
    const CPoint outer[] = {{0, 0},           {cx / 2, 0}, {cx - 1, cy / 2},
                            {cx / 2, cy - 1}, {0, cy / 2}, {cx - 1, cy - 1}};
    const CPoint inner[] = {{1, 1},           {cx / 2, 1}, {cx - 2, cy / 2},
                            {cx / 2, cy - 2}, {1, cy / 2}, {cx - 2, cy - 2}};
    for (const CPoint& pt : outer)
        EXPECT_EQ(img.GetPixel(pt.x, pt.y), black) << pt.x << "," << pt.y;
    for (const CPoint& pt : inner)
        EXPECT_EQ(img.GetPixel(pt.x, pt.y), silver) << pt.x << "," << pt.y;
    // Inside the frame the caption row begins.
    EXPECT_EQ(img.GetPixel(cx / 2, 2), GetSkinColor("bk_ground_level1_begin"));
}

TEST_F(MainFrameTest, CreationMakesThePopupsAndPlacesThemOnMoves)
{
    EXPECT_TRUE(Called("signature tips"));
    // The shell's own popups: the opening page and the user-center tip made hidden over the main
    // window, the communication list hidden.
    auto* pOpening = dynamic_cast<CDlgOpening*>(m_pFrame->GetOpeningWindow());
    auto* pTip = dynamic_cast<CDlgUserHomeTip*>(m_pFrame->GetUserHomeTip());
    ASSERT_NE(pOpening, nullptr);
    ASSERT_NE(pTip, nullptr);
    ASSERT_NE(m_pFrame->GetConnectInfo(), nullptr);
    EXPECT_EQ(CDlgOpening::GetMainOpening(), pOpening);
    EXPECT_EQ(CDlgUserHomeTip::GetMainTip(), pTip);
    EXPECT_FALSE(pTip->IsWindowVisible());
    EXPECT_FALSE(m_pFrame->GetConnectInfo()->IsWindowVisible());
    // The start time of this run, "%Y%m%d%H%M%S".
    const CString strStamp = CSystemInfo::GetInstance().m_strStartStamp;
    EXPECT_EQ(strStamp.GetLength(), 14);
    EXPECT_NE(strStamp, "20120917103820");

    // Over the page area: the client area less the caption and status rows; the tip at the
    // client area's top right.
    auto placed = [&]
    {
        CRect rcClient;
        m_pFrame->GetClientRect(&rcClient);
        m_pFrame->ClientToScreen(&rcClient);
        CRect rcOpening, rcTip;
        pOpening->GetWindowRect(&rcOpening);
        pTip->GetWindowRect(&rcTip);
        return rcOpening.left == rcClient.left &&
               rcOpening.top == rcClient.top + CDlgOpening::kTopMargin &&
               rcOpening.bottom == rcClient.bottom - CDlgOpening::kBottomMargin &&
               rcTip.left == rcClient.right - CDlgUserHomeTip::kRightOffset &&
               rcTip.top == rcClient.top + CDlgUserHomeTip::kTopOffset;
    };
    const int before = placings;
    m_pFrame->MoveWindow(30, 40, 1000, 700);
    EXPECT_GT(placings, before); // the trigger tip's library is asked too
    EXPECT_TRUE(placed());
    const int afterSize = placings;
    m_pFrame->SetWindowPos(nullptr, 60, 40, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    EXPECT_GT(placings, afterSize); // a move alone places them too
    EXPECT_TRUE(placed());

    // A click anywhere hides the opening window and tells it so: it is closed for good.
    pOpening->ShowWindow(SW_SHOWNA);
    EXPECT_FALSE(Translate(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5)));
    EXPECT_FALSE(pOpening->IsWindowVisible());
    EXPECT_EQ(GetOpeningWindowState(), CDlgOpening::STATE_CLOSED);
    // The popups are deleted with the frame (the leak check of the sanitizer build sees it), the
    // news reader with them; the libraries release what lives with the main window.
    CDlgNewsContent::GetInstance();
    DestroyFrame();
    EXPECT_EQ(CDlgOpening::GetMainOpening(), nullptr);
    EXPECT_EQ(CDlgUserHomeTip::GetMainTip(), nullptr);
    EXPECT_EQ(CDlgNewsContent::FindInstance(), nullptr);
    EXPECT_TRUE(Called("synced data"));
    EXPECT_TRUE(Called("tips window"));
}

TEST_F(MainFrameTest, AltF4StillClosesTheWindow)
{
    m_pFrame->SendMessage(WM_PELVAR_GOTOPAGE, reinterpret_cast<WPARAM>("page_hangqing"), 0);
    HWND h = m_pFrame->GetSafeHwnd();
    // Not routed: no chart opens, the key takes its default way.
    EXPECT_FALSE(Translate(WM_SYSKEYDOWN, VK_F4, static_cast<LPARAM>(KF_ALTDOWN) << 16));
    Pump();
    EXPECT_EQ(Current(), Page("page_hangqing"));
    m_pFrame->SetActiveWindow();
    m_pFrame->GetViewStock()->SetFocus();
    pelvar::SimulateKey(VK_F4, true, nullptr, pelvar::MK_ALT);
    pelvar::SimulateKey(VK_F4, false, nullptr, pelvar::MK_ALT);
    // Alt let go as a user does, the window already gone: the key state must not hold it down.
    pelvar::SimulateKey(VK_MENU, false);
    ASSERT_TRUE(pelvar::PumpUntil([&] { return !::IsWindow(h); }, 2000));
    m_pFrame = nullptr; // deleted with its window
    // The main window gone, the application's loop is told to end. The quit is taken here: left
    // in the queue it would end the modal loops of the next test.
    pelvar::ProcessPendingEvents();
    MSG msg{};
    EXPECT_TRUE(::PeekMessage(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
    // Alt, let go after the window went, is up for whatever comes next.
    EXPECT_EQ(::GetKeyState(VK_MENU) & 0x8000, 0);
}

TEST_F(MainFrameTest, CharactersGoToTheCaptionBoxUnlessAFieldHasThem)
{
    CInputEdit edit;
    ASSERT_TRUE(edit.CreateEx(0, "Edit", "", WS_CHILD | WS_VISIBLE, 10, 10, 80, 20,
                              m_pFrame->GetSafeHwnd(), nullptr));
    auto text = [&]
    {
        CString s;
        edit.GetWindowText(s);
        return std::string(s.GetString());
    };
    // Without a registered box a character is dropped.
    EXPECT_TRUE(Translate(WM_CHAR, '6'));
    m_pFrame->RegisterInputBox(&edit);
    m_pFrame->GetViewStock()->SetFocus();
    EXPECT_TRUE(Translate(WM_CHAR, '6'));
    EXPECT_EQ(text(), "6");
    EXPECT_EQ(::GetFocus(), edit.GetSafeHwnd());
    // Now the box has the focus: characters take their own way into it.
    EXPECT_FALSE(Translate(WM_CHAR, '0'));
    // The box starts again when it loses the focus; the next code character begins a new code.
    m_pFrame->GetViewStock()->SetFocus();
    EXPECT_TRUE(Translate(WM_CHAR, '/'));
    EXPECT_EQ(text(), "/");
    m_pFrame->GetViewStock()->SetFocus();
    EXPECT_TRUE(Translate(WM_CHAR, '*')); // dropped
    EXPECT_NE(::GetFocus(), edit.GetSafeHwnd());
    EXPECT_TRUE(Translate(WM_CHAR, 'a'));
    EXPECT_EQ(text(), "A"); // the box types codes in upper case

    struct Case
    {
        BOOL* flag;
        BOOL routed; // what PreTranslateMessage answers
    };
    for (Case c : {Case{&webInput, FALSE}, Case{&tradePlan, TRUE}, Case{&g_InputBoxActive, FALSE}})
    {
        m_pFrame->GetViewStock()->SetFocus();
        *c.flag = TRUE;
        EXPECT_EQ(Translate(WM_CHAR, '7'), c.routed);
        EXPECT_EQ(text().find('7'), std::string::npos); // never typed into the box
        EXPECT_NE(::GetFocus(), edit.GetSafeHwnd());
        *c.flag = FALSE;
    }
    m_pFrame->RegisterInputBox(nullptr);
    edit.DestroyWindow();
}

TEST_F(MainFrameTest, KeysTakeTheirDefaultWayInFieldsDisabledWindowsAndWebInputs)
{
    m_pFrame->SendMessage(WM_PELVAR_GOTOPAGE, reinterpret_cast<WPARAM>("page_hangqing"), 0);
    CWnd edit;
    ASSERT_TRUE(edit.CreateEx(0, "Edit", "", WS_CHILD | WS_VISIBLE, 10, 10, 80, 20,
                              m_pFrame->GetSafeHwnd(), nullptr));
    edit.SetFocus();
    EXPECT_FALSE(Translate(WM_KEYDOWN, VK_F4));
    EXPECT_FALSE(Translate(WM_KEYDOWN, VK_F6));
    Pump();
    EXPECT_EQ(Current(), Page("page_hangqing"));
    EXPECT_TRUE(Page("page_hangqing")->keys.empty());
    // A key release and Esc in a field are still routed: Esc reaches the page.
    Translate(WM_KEYUP, VK_F4);
    Translate(WM_KEYDOWN, VK_ESCAPE);
    ASSERT_FALSE(Page("page_hangqing")->keys.empty());
    EXPECT_EQ(Page("page_hangqing")->keys.back(), static_cast<UINT>(VK_ESCAPE));
    edit.DestroyWindow();
    m_pFrame->SendMessage(WM_PELVAR_GOTOPAGE, reinterpret_cast<WPARAM>("page_hangqing"), 0);

    m_pFrame->GetViewStock()->SetFocus();
    webInput = TRUE;
    EXPECT_FALSE(Translate(WM_KEYDOWN, VK_F4));
    webInput = FALSE;
    m_pFrame->EnableWindow(FALSE);
    EXPECT_FALSE(Translate(WM_KEYDOWN, VK_F4));
    m_pFrame->EnableWindow(TRUE);
    Pump();
    EXPECT_EQ(Current(), Page("page_hangqing"));

    // The trade-plan dialog takes every key but the arrows.
    tradePlan = TRUE;
    EXPECT_TRUE(Translate(WM_KEYDOWN, VK_F4));
    EXPECT_TRUE(Translate(WM_KEYDOWN, 'A'));
    EXPECT_FALSE(Translate(WM_KEYDOWN, VK_DOWN));
    tradePlan = FALSE;
    Pump();
    EXPECT_EQ(Current(), Page("page_hangqing"));
}

TEST_F(MainFrameTest, FunctionKeysHelpBrokersAndTheCaptionMarkAfterEsc)
{
    // The dialogs asked for, the settings by the tab they open on.
    pelvar::ScopedModalAnswerer answerer(
        [this](const pelvar::ModalRequest& r, INT_PTR& result)
        {
            if (r.kind != pelvar::ModalKind::Dialog)
                return false;
            std::string strDialog = "dialog " + std::to_string(r.id);
            if (auto* pSettings = dynamic_cast<CDlgSetting*>(CWnd::FromHandlePermanent(r.hwnd)))
                strDialog += " tab " + std::to_string(pSettings->m_nFirstTab);
            calls.push_back(strDialog);
            result = IDCANCEL;
            return true;
        });
    calls.clear();
    Translate(WM_KEYDOWN, VK_F1);
    EXPECT_EQ(calls, std::vector<std::string>{"dialog " + std::to_string(CDlgHelp::IDD)});
    // F12: no broker program can start, so the settings open on the broker tab.
    calls.clear();
    Translate(WM_KEYDOWN, VK_F12);
    const std::string strBrokerSettings = "dialog " + std::to_string(CDlgSetting::IDD) + " tab " +
                                          std::to_string(CDlgSetting::TAB_AUTHORIZE);
    EXPECT_EQ(calls, (std::vector<std::string>{"ask brokers", strBrokerSettings}));
    calls.clear();
    brokers = 1;
    Translate(WM_KEYDOWN, VK_F12);
    EXPECT_EQ(calls, (std::vector<std::string>{"ask brokers", "start brokers"}));

    m_pFrame->SendMessage(WM_PELVAR_GOTOPAGE, reinterpret_cast<WPARAM>("page_hangqing"), 0);
    m_pFrame->SendMessage(WM_PELVAR_GOTOPAGE, reinterpret_cast<WPARAM>("page_chart"), 0);
    EXPECT_TRUE(Translate(WM_KEYDOWN, VK_ESCAPE));
    // The caption's mark of the page shown: CaptionPaneTest.
    EXPECT_EQ(Current(), Page("page_hangqing"));
}

TEST_F(MainFrameTest, WheelPassesWhileTheNewsReaderShows)
{
    m_pFrame->SendMessage(WM_PELVAR_GOTOPAGE, reinterpret_cast<WPARAM>("page_hangqing"), 0);
    CPoint pt(300, 300);
    m_pFrame->ClientToScreen(&pt);
    EXPECT_TRUE(Translate(WM_MOUSEWHEEL, MAKEWPARAM(0, 120), MAKELPARAM(pt.x, pt.y)));
    EXPECT_EQ(Current()->wheels, 1);
    // The reader made but hidden changes nothing; shown, the wheel takes its default way.
    CDlgNewsContent* pReader = CDlgNewsContent::GetInstance();
    ASSERT_TRUE(pReader->IsWindow());
    EXPECT_TRUE(Translate(WM_MOUSEWHEEL, MAKEWPARAM(0, 120), MAKELPARAM(pt.x, pt.y)));
    EXPECT_EQ(Current()->wheels, 2);
    pReader->ShowWindow(SW_SHOWNA);
    EXPECT_FALSE(Translate(WM_MOUSEWHEEL, MAKEWPARAM(0, 120), MAKELPARAM(pt.x, pt.y)));
    EXPECT_EQ(Current()->wheels, 2);
    pReader->ShowWindow(SW_HIDE);
    EXPECT_TRUE(Translate(WM_MOUSEWHEEL, MAKEWPARAM(0, 120), MAKELPARAM(pt.x, pt.y)));
    EXPECT_EQ(Current()->wheels, 3);
}

TEST_F(MainFrameTest, WatchlistSyncTimerAndTheTrayWhileATradePlanShows)
{
    m_pFrame->SendMessage(WM_TIMER, 1200, 0);
    EXPECT_TRUE(Called("vexoskey_sync_clock"));
    // Without a connection the clock timer sends nothing and makes no request.
    m_pFrame->SendMessage(WM_TIMER, 5, 0);

    const UINT tray = RegisterWindowMessage("Tray.{47BCDAC1-2E6F-4f9a-9A3F-68A3B97CE33F}");
    m_pFrame->ShowWindow(SW_MINIMIZE);
    tradePlan = TRUE;
    m_pFrame->SendMessage(tray, 1, WM_LBUTTONDBLCLK);
    m_pFrame->SendMessage(WM_COMMAND, 694, 0);
    EXPECT_TRUE(m_pFrame->IsIconic());
    tradePlan = FALSE;
    m_pFrame->SendMessage(tray, 1, WM_LBUTTONDBLCLK);
    EXPECT_FALSE(m_pFrame->IsIconic());
}

TEST_F(MainFrameTest, SystemMenuEnablesRestoreOnlyWhileMaximised)
{
    CMenu menu;
    ASSERT_TRUE(menu.LoadMenu(35100));
    HMENU hPopup = ::GetSubMenu(menu.GetSafeHmenu(), 0);
    ASSERT_NE(hPopup, nullptr);
    auto grayed = [&](UINT id)
    { return (::GetMenuState(hPopup, id, MF_BYCOMMAND) & MF_GRAYED) != 0; };
    m_pFrame->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(hPopup), 0);
    EXPECT_TRUE(grayed(35101));
    EXPECT_FALSE(grayed(35103));
    EXPECT_FALSE(grayed(35102));
    m_pFrame->ShowWindow(SW_MAXIMIZE);
    m_pFrame->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(hPopup), 0);
    EXPECT_FALSE(grayed(35101));
    EXPECT_TRUE(grayed(35103));
    EXPECT_EQ(m_pFrame->GetLastPopupMenu(), hPopup);
}

// The members of a custom group, in their order.
std::vector<DWORD> CustomGroupIds(const char* pszName)
{
    CArray<DWORD, DWORD> arr;
    GetGroupGoodsIds("自定义板块", pszName, arr);
    std::vector<DWORD> v;
    for (int i = 0; i < arr.GetSize(); ++i)
        v.push_back(arr[i]);
    return v;
}

TEST(PelvarAppTest, DefaultCustomGroupsOfAFreshProgramFolderInTheirOrder)
{
    testsupport::TempDir dir;
    pelvar::SetAppPathOverride(dir.str().c_str());
    CPelvarApp::CreateDefaultGroups();
    const struct
    {
        const char* pszName;
        std::vector<DWORD> ids;
    } groups[] = {
        {"自选股", {}},
        {"最近浏览", {1, 1399001}},
        {"常用指数", {1399006, 1, 1399001, 300, 1399005}},
        {"重点指数", {16, 10, 1, 12, 11, 13}},
        {"主要指数",
         {1, 1399001, 300, 1399005, 1399006, 1399106, 2, 3, 1399003, 9, 10, 16, 1399004}},
    };
    for (const auto& group : groups)
    {
        EXPECT_TRUE(GroupExists("自定义板块", group.pszName)) << group.pszName;
        EXPECT_EQ(CustomGroupIds(group.pszName), group.ids) << group.pszName;
    }
    pelvar::SetAppPathOverride("");
}

TEST(PelvarAppTest, DefaultCustomGroups)
{
    testsupport::TempDir dir;
    pelvar::SetAppPathOverride(dir.str().c_str());
    const CString cat = "自定义板块";
    auto ids = [](const char* name) { return CustomGroupIds(name); };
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
    EXPECT_EQ(ids("主要指数"), (std::vector<DWORD>{1, 1399001, 300, 1399005, 1399006, 1399106, 2, 3,
                                                   1399003, 9, 10, 16, 1399004}));

    // Recently viewed is refilled only when its file is empty.
    CArray<DWORD, DWORD> recent;
    recent.Add(42);
    SaveGroupIds(cat, "最近浏览", recent);
    CPelvarApp::CreateDefaultGroups();
    EXPECT_EQ(ids("最近浏览"), (std::vector<DWORD>{42}));
    CreateGroupFile(cat, "最近浏览");
    CPelvarApp::CreateDefaultGroups();
    EXPECT_EQ(ids("最近浏览"), (std::vector<DWORD>{1, 1399001}));
    pelvar::SetAppPathOverride("");
}

} // namespace
