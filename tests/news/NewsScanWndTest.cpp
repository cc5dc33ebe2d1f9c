// The three search strips of the news list blocks in the program's "blue" skin, driven by the
// messages their children and the keyboard wizard send them; what they tell their parent is
// read back from a recording parent.
#include "core/base/ShellServices.h"
#include "core/goods/Goods.h"
#include "core/goods/GoodsTable.h"
#include "news/NewsScanWnd.h"
#include "platform/win/kernel/Clock.h"
#include "platform/win/user/GuiApplication.h"
#include "platform/win/user/GuiTesting.h"
#include "shell/app/ShellMessages.h"
#include "shell/keyboard/KeyBoardData.h"
#include "shell/skin/StandardSkins.h"
#include "tests/support/ProgramSkin.h"
#include "tests/support/RecordingWindow.h"
#include "tests/support/TestSupport.h"
#include "ui/dialogs/MessageBox.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace newsscantest
{

class ScanTestApp : public CWinApp
{
};

// Each test gets its own skin, goods table, parent window and main window. The strip under test is
// a local of the test body, so it is destroyed before TearDown destroys the parent it was created
// in. What the strip posts lands in m_parent, and the key it hands on lands in m_main.
class NewsScanWndTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        pelvar::EnsureGuiApplication();
        m_skin.Select(PELVAR_PROGRAM_DIR "Skin/", "blue");
        // The two loaders take no skin name, so the skin has to be selected before them. TearDown
        // keeps the same order: Restore first, then both loaders again, or the colours and fonts
        // of "blue" would stay behind for later tests.
        LoadSkinColors();
        LoadSkinFonts();
        m_parent.filter =
            testsupport::OnlyMessages({WM_NEWSSCAN_SEARCH, WM_NEWSSCAN_TYPE, WM_NEWSSCAN_GOODS});
        ASSERT_TRUE(m_parent.CreateEx(0, AfxRegisterWndClass(0), "parent", WS_POPUP | WS_VISIBLE,
                                      100, 100, 640, 200, nullptr, 0));
        m_main.filter = testsupport::OnlyMessages({WM_KEYDOWN, WM_KEYUP});
        ASSERT_TRUE(m_main.CreateEx(0, AfxRegisterWndClass(0), "main", WS_POPUP, 0, 0, 200, 100,
                                    nullptr, 0));
        m_app.m_pMainWnd = &m_main;
        // The names have to be in the table before a test picks these goods, because the strip's
        // entry shows code and name together. The four ids cover the kinds the strip tells apart:
        // a stock, two indexes and a concept block. 1999999 is left out on purpose, as a test uses
        // it as the unknown goods.
        Named(600036, "招商银行");
        Named(1, "上证指数");
        Named(1399001, "深证成指");
        Named(2001005, "锂电池");
    }
    void TearDown() override
    {
        // The message box is one shared instance, so a test that stopped at a failed assertion
        // could leave it open for the next one. The IsWindow check covers the usual case, where no
        // box was opened or the test has closed it already.
        CMessageBox* pBox = CMessageBox::GetInstance();
        if (pBox->IsWindow())
            pBox->DestroyWindow();
        // Messages still queued are delivered while both windows exist. The main window pointer is
        // then cleared before m_main goes, so the application object does not point to a destroyed
        // window.
        pelvar::ProcessPendingEvents();
        m_app.m_pMainWnd = nullptr;
        m_main.DestroyWindow();
        m_parent.DestroyWindow();
        DestroyGoodsTable();
        m_skin.Restore();
        LoadSkinColors();
        LoadSkinFonts();
    }

    static void Named(DWORD id, const char* pszName)
    {
        CGoods* p = GetGoodsTable()->GetGoods(id, TRUE);
        // The field is zeroed first, so a name shorter than the field is followed by zeros. A name
        // as long as the field or longer is cut by bytes and leaves no terminator, so keep test
        // names shorter than m_szName.
        std::memset(p->m_szName, 0, sizeof(p->m_szName));
        std::memcpy(p->m_szName, pszName, std::min(std::strlen(pszName), sizeof(p->m_szName)));
    }
    // Places a strip as its block does: across the parent, at its height.
    template <class T> void Place(T& wnd)
    {
        // A failed ASSERT in this helper returns from the helper alone, and the test body goes on.
        // The height is the strip's own constant, and the paint test relies on it when it looks
        // for the bottom line at row 47 or 69.
        ASSERT_TRUE(wnd.Create(&m_parent));
        wnd.MoveWindow(0, 0, 600, T::kHeight);
        pelvar::ProcessPendingEvents();
    }
    // A pick of the keyboard wizard, as its list posts it.
    static void Pick(CWnd& wnd, DWORD dwGoodsID)
    {
        // The record is allocated here and not deleted here; it goes to the receiver along with
        // the message. SendMessage returns after the strip has handled the pick, so its state can
        // be read at once, while its notice to the parent is posted and needs Posted().
        auto* pPick = new InputResult_t;
        pPick->nType = 3;
        pPick->dwGoodsID = dwGoodsID;
        // The code is padded to seven digits: 600036 becomes "0600036" and 1 becomes "0000001",
        // while 1399001 already fills the width.
        pPick->strCode.Format("%07lu", static_cast<unsigned long>(dwGoodsID));
        wnd.SendMessage(WM_PELVAR_KEYBOARDPICK, reinterpret_cast<WPARAM>(pPick), 0);
    }
    // Press and release go to the same point, the middle of the rectangle in client coordinates.
    // For a button at (260, 16, 312, 37) that is (286, 26), since the halves are rounded down.
    static void Click(CWnd& wnd, const RECT& rc)
    {
        const LPARAM at = MAKELPARAM((rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2);
        wnd.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, at);
        wnd.SendMessage(WM_LBUTTONUP, 0, at);
    }
    // Sends the notification a button would send, without touching the button. The check marks a
    // test reads afterwards were therefore set by the strip's own handler and not by a real click.
    static void Command(CWnd& wnd, int nID)
    {
        wnd.SendMessage(WM_COMMAND, MAKEWPARAM(nID, BN_CLICKED), 0);
    }
    // Pumps the queue first, because the strip posts its notices. The list is not emptied between
    // calls, so tests compare running totals: one switch gives {1}, the next one {1, 1}.
    std::vector<WPARAM> Posted(UINT nMsg)
    {
        pelvar::ProcessPendingEvents();
        return m_parent.WParamsOf(nMsg);
    }
    static CString EntryText(CInputEditBox& box)
    {
        CString str;
        box.m_edit.GetWindowText(str);
        return str;
    }

    ScanTestApp m_app;
    testsupport::ProgramSkin m_skin;
    testsupport::RecordingWindow<CWnd> m_parent;
    testsupport::RecordingWindow<CWnd> m_main;
};

TEST_F(NewsScanWndTest, AFreshStripSearchesTheYearUpToTheEndPickersDay)
{
    // 2025-12-06 13:46:40 in Shanghai.
    pelvar::ManualClock clock(1000, 1765000000000);
    // The clock is replaced before the strip is made, because the end picker's day is expected to
    // come from it. The scope object is declared before the strip and so outlives it.
    pelvar::ScopedClock scoped(clock);
    CNewsScanWnd scan;
    Place(scan);
    double dtBegin = 0;
    double dtEnd = 0;
    scan.GetDates(dtBegin, dtEnd);
    EXPECT_DOUBLE_EQ(std::floor(dtEnd), static_cast<double>(COleDateTime(2025, 12, 6, 0, 0, 0)));
    // The begin is a whole day, 365 days before the end's day.
    EXPECT_DOUBLE_EQ(dtBegin, std::floor(dtEnd) - 365);
    int nBegin = 0;
    int nEnd = 0;
    scan.GetDateRange(nBegin, nEnd);
    // The range comes back as year, month and day packed into one number. No 29 February lies in
    // the 365 days before 2025-12-06, so the begin falls on the same calendar day a year earlier;
    // a span across a leap day would begin one day later in the calendar.
    EXPECT_EQ(nBegin, 20241206);
    EXPECT_EQ(nEnd, 20251206);
    EXPECT_EQ(scan.GetTitle(), CString("新闻资讯"));
    EXPECT_EQ(scan.GetNewsRadio().GetCheck(), BST_CHECKED);
    EXPECT_EQ(scan.GetNoticeRadio().GetCheck(), BST_UNCHECKED);

    // Both dates given are taken as they are; a 0 among them gives the year again.
    const double dtA = COleDateTime(2013, 7, 1, 0, 0, 0);
    const double dtB = COleDateTime(2013, 7, 29, 0, 0, 0);
    scan.SetDates(dtA, dtB);
    scan.GetDateRange(nBegin, nEnd);
    EXPECT_EQ(nBegin, 20130701);
    EXPECT_EQ(nEnd, 20130729);
    scan.SetDates(0, dtB);
    scan.GetDateRange(nBegin, nEnd);
    EXPECT_EQ(nBegin, 20120729);
    EXPECT_EQ(nEnd, 20130729);

    // A strip without its window has no dates.
    CNewsScanWnd unmade;
    // Both variables still hold 20120729 and 20130729 from the check above, so the zeros show that
    // the call writes them and does not just leave them alone.
    unmade.GetDateRange(nBegin, nEnd);
    EXPECT_EQ(nBegin, 0);
    EXPECT_EQ(nEnd, 0);
}

TEST_F(NewsScanWndTest, ARangeEndingBeforeItBeginsIsRefusedAndOneDayIsSearched)
{
    CNewsScanWnd scan;
    scan.SetParams({{"scanwnd_search_image", "scanwnd_search_image"},
                    {"scanwnd_close_image", "scanwnd_close_image"},
                    {"scanwnd_titlel_image", "scanwnd_titlel_image"},
                    {"scanwnd_titlem_image", "scanwnd_titlem_image"},
                    {"scanwnd_titler_image", "scanwnd_titler_image"}});
    Place(scan);
    const CRect rcSearch(scan.GetSearchButton().GetRect());
    // An empty rectangle would send the clicks below to a point with no button, and the check that
    // nothing was posted would then pass without testing the refusal.
    ASSERT_FALSE(rcSearch.IsRectEmpty());
    EXPECT_EQ(rcSearch.left, 412);
    EXPECT_EQ(rcSearch.top, 40);
    // The close button keeps 10 pixels to the right edge.
    EXPECT_EQ(scan.GetCloseButton().GetRect().right, 590);
    EXPECT_EQ(scan.GetTitleBarRect(), CRect(0, 0, 600, 26));

    // 2013-07-30 to 2013-07-29: the notice, no search.
    scan.SetDates(COleDateTime(2013, 7, 30, 0, 0, 0), COleDateTime(2013, 7, 29, 0, 0, 0));
    Click(scan, rcSearch);
    EXPECT_TRUE(Posted(WM_NEWSSCAN_SEARCH).empty());
    CMessageBox* pBox = CMessageBox::GetInstance();
    ASSERT_TRUE(pBox->IsWindow());
    EXPECT_EQ(pBox->GetText(), CString("开始日期需小于结束日期"));
    // Centred on the strip.
    CRect rcStrip;
    CRect rcBox;
    scan.GetWindowRect(&rcStrip);
    pBox->GetWindowRect(&rcBox);
    // One pixel is allowed because the centres are whole numbers, and an odd difference in size
    // cannot be split evenly.
    EXPECT_LE(std::abs(rcBox.CenterPoint().x - rcStrip.CenterPoint().x), 1);
    EXPECT_LE(std::abs(rcBox.CenterPoint().y - rcStrip.CenterPoint().y), 1);
    // The box has to be gone before the next click, as the check after it reads IsWindow() to show
    // that the one-day search opened no new notice.
    pBox->DestroyWindow();

    // One day, even with the begin later in that day than the end: searched.
    scan.SetDates(COleDateTime(2013, 7, 29, 15, 0, 0), COleDateTime(2013, 7, 29, 9, 30, 0));
    // The begin is 15:00 and the end 9:30, so comparing full times would refuse this range. It is
    // searched because both fall on 2013-07-29.
    Click(scan, rcSearch);
    EXPECT_EQ(Posted(WM_NEWSSCAN_SEARCH), std::vector<WPARAM>{0});
    EXPECT_FALSE(pBox->IsWindow());

    // The close button hands Escape to the main window.
    Click(scan, scan.GetCloseButton().GetRect());
    pelvar::ProcessPendingEvents();
    EXPECT_EQ(m_main.WParamsOf(WM_KEYDOWN), std::vector<WPARAM>{VK_ESCAPE});
    EXPECT_EQ(Posted(WM_NEWSSCAN_SEARCH).size(), 1u);
}

TEST_F(NewsScanWndTest, APickedGoodsSetsTheNewsTypeByItsKind)
{
    CNewsScanWnd scan;
    Place(scan);
    struct Case
    {
        DWORD id;
        int nType;
        const char* pszTitle;
        bool bNoticeEnabled;
    };
    // Indexes (below 1000, 139xxxx, 5500xxx) are market tracking, concept blocks industry news;
    // a stock keeps the radio buttons' choice.
    const Case cases[] = {
        {1, 806, "盘面跟踪", false},       {1399001, 806, "盘面跟踪", false},
        {5500123, 806, "盘面跟踪", false}, {2001005, 805, "行业快讯", false},
        {600036, 700, "个股新闻", true},
    };
    size_t nPosts = 0;
    // The stock comes last on purpose. It follows a concept block that left type 805 and a
    // disabled announcement button, so the case shows that a stock enables the button again and
    // takes its type from the checked radio button. The count also shows one notice for each pick,
    // even where the type stays 806.
    for (const Case& c : cases)
    {
        Pick(scan, c.id);
        EXPECT_EQ(scan.GetGoodsID(), static_cast<int>(c.id)) << c.id;
        EXPECT_EQ(scan.GetNewsType(), c.nType) << c.id;
        EXPECT_EQ(scan.GetTitle(), CString(c.pszTitle)) << c.id;
        EXPECT_EQ(scan.GetNoticeRadio().IsWindowEnabled() != FALSE, c.bNoticeEnabled) << c.id;
        EXPECT_EQ(scan.GetNewsRadio().GetCheck(), BST_CHECKED) << c.id;
        EXPECT_EQ(Posted(WM_NEWSSCAN_GOODS).size(), ++nPosts) << c.id;
    }
    // The entry shows the goods as its cue, the code with its zeros.
    EXPECT_EQ(EntryText(scan.GetInputBox()), CString("600036 招商银行"));
    Pick(scan, 1399001);
    EXPECT_EQ(EntryText(scan.GetInputBox()), CString("399001 深证成指"));
    // A goods the table does not know shows the entry's own cue.
    scan.SetGoods(1999999);
    pelvar::ProcessPendingEvents();
    EXPECT_EQ(EntryText(scan.GetInputBox()), CString("股票代码/拼音"));

    // Announcements chosen, then a stock: its announcements.
    Pick(scan, 600036);
    Command(scan, CNewsScanWnd::IDC_RADIO_NOTICE);
    EXPECT_EQ(scan.GetNewsType(), 102);
    EXPECT_EQ(scan.GetTitle(), CString("个股公告"));
    // The same stock gave 700 in the table above. Now it gives 102, because the announcement
    // button is the checked one and a pick of a stock leaves that choice alone.
    Pick(scan, 600036);
    EXPECT_EQ(scan.GetNewsType(), 102);
    EXPECT_EQ(scan.GetTitle(), CString("个股公告"));
    EXPECT_EQ(scan.GetNoticeRadio().GetCheck(), BST_CHECKED);
    EXPECT_EQ(scan.GetNewsRadio().GetCheck(), BST_UNCHECKED);
    EXPECT_TRUE(scan.GetNoticeRadio().IsWindowEnabled());
}

TEST_F(NewsScanWndTest, TheRadioButtonsSwitchOnlyWhenTheyChangeSomething)
{
    CNewsScanWnd scan;
    Place(scan);
    Command(scan, CNewsScanWnd::IDC_RADIO_NEWS); // on already
    EXPECT_TRUE(Posted(WM_NEWSSCAN_TYPE).empty());
    // A fresh strip has the news button checked but type 0, and a click on the checked button does
    // not turn that into 700. The type becomes 700 once the strip has been switched to
    // announcements and back.
    EXPECT_EQ(scan.GetNewsType(), 0);
    Command(scan, CNewsScanWnd::IDC_RADIO_NOTICE);
    Command(scan, CNewsScanWnd::IDC_RADIO_NOTICE);
    EXPECT_EQ(scan.GetNewsType(), 102);
    EXPECT_EQ(Posted(WM_NEWSSCAN_TYPE), std::vector<WPARAM>{1});
    Command(scan, CNewsScanWnd::IDC_RADIO_NEWS);
    EXPECT_EQ(scan.GetNewsType(), 700);
    EXPECT_EQ(scan.GetTitle(), CString("个股新闻"));
    EXPECT_EQ(Posted(WM_NEWSSCAN_TYPE), (std::vector<WPARAM>{1, 1}));

    // The title table for the types the page sets.
    const std::pair<int, const char*> titles[] = {{701, "今日新闻"}, {706, "今日新闻"},
                                                  {805, "行业快讯"}, {806, "盘面跟踪"},
                                                  {999, "新闻资讯"}, {102, "个股公告"}};
    for (const auto& [nType, pszTitle] : titles)
    {
        // SetNewsType and UpdateTitle are called as a pair before title and button are read. The
        // unlisted type 999 falls back to the general title of a fresh strip. Type 102 stands
        // last, so the announcement button has to come back from disabled.
        scan.SetNewsType(nType);
        scan.UpdateTitle();
        EXPECT_EQ(scan.GetTitle(), CString(pszTitle)) << nType;
        EXPECT_EQ(scan.GetNoticeRadio().IsWindowEnabled() != FALSE, nType == 102) << nType;
    }
}

TEST_F(NewsScanWndTest, TheWatchlistStripTellsOfARealSwitchOnly)
{
    CNewsScanWnd_ZX zx;
    Place(zx);
    EXPECT_EQ(zx.GetNewsRadio().GetCheck(), BST_CHECKED);
    Command(zx, CNewsScanWnd_ZX::IDC_RADIO_NOTICE);
    Command(zx, CNewsScanWnd_ZX::IDC_RADIO_NOTICE);
    EXPECT_EQ(zx.GetNewsType(), 710);
    EXPECT_EQ(zx.GetNoticeRadio().GetCheck(), BST_CHECKED);
    EXPECT_EQ(zx.GetNewsRadio().GetCheck(), BST_UNCHECKED);
    // This strip uses its own numbers: 710 for announcements, 707 for news, and 2 as the message's
    // wParam where the full strip sends 1. The parent can tell the two strips apart by that value.
    EXPECT_EQ(Posted(WM_NEWSSCAN_TYPE), std::vector<WPARAM>{2});
    zx.SelectType(1);
    EXPECT_EQ(zx.GetNewsType(), 707);
    EXPECT_EQ(Posted(WM_NEWSSCAN_TYPE), (std::vector<WPARAM>{2, 2}));
    // 3 is neither of the two choices, so nothing is posted and the count stays at the two real
    // switches.
    zx.SelectType(3);
    EXPECT_EQ(Posted(WM_NEWSSCAN_TYPE).size(), 2u);
}

TEST_F(NewsScanWndTest, TheRelatedStockStripIgnoresNoGoodsAndTellsOfAPick)
{
    CNewsScanWnd_GG gg;
    gg.SetParams({{"scanwnd_search_image", "scanwnd_search_image"}});
    Place(gg);
    EXPECT_EQ(CRect(gg.GetSearchButton().GetRect()), CRect(260, 16, 312, 37));
    Pick(gg, 0);
    EXPECT_EQ(gg.GetGoodsID(), 0);
    EXPECT_TRUE(Posted(WM_NEWSSCAN_GOODS).empty());
    Pick(gg, 600036);
    EXPECT_EQ(gg.GetGoodsID(), 600036);
    EXPECT_EQ(EntryText(gg.GetInputBox()), CString("600036 招商银行"));
    EXPECT_EQ(Posted(WM_NEWSSCAN_GOODS), std::vector<WPARAM>{0});
    // The search button with no wizard entry listed picks nothing.
    Click(gg, gg.GetSearchButton().GetRect());
    EXPECT_EQ(Posted(WM_NEWSSCAN_GOODS).size(), 1u);
}

TEST_F(NewsScanWndTest, TheStripsPaintTheirGradientAndBottomLine)
{
    // The radio buttons skinned as the program skins them: they ask the strip for the
    // background under them.
    InstallStandardSkins(PELVAR_PROGRAM_DIR "Skin/blue/image/window/theme.ini");
    // Declared before the strips, so it is destroyed after them and the skins stay installed while
    // the strips go away. As a destructor it also runs when an ASSERT leaves the test early.
    struct SkinsRemoved
    {
        ~SkinsRemoved() { RemoveStandardSkins(); }
    } skinsRemoved;
    CNewsScanWnd_ZX zx;
    CNewsScanWnd_GG gg;
    CNewsScanWnd scan;
    scan.SetParams({{"scanwnd_search_image", "scanwnd_search_image"},
                    {"scanwnd_close_image", "scanwnd_close_image"},
                    {"scanwnd_titlel_image", "scanwnd_titlel_image"},
                    {"scanwnd_titlem_image", "scanwnd_titlem_image"},
                    {"scanwnd_titler_image", "scanwnd_titler_image"}});
    Place(zx);
    Place(gg);
    Place(scan);
    // Picking a stock enables the announcement button, whose background is compared further down.
    Pick(scan, 600036);
    const COLORREF clrTop = GetSkinColor("bk_ground_level2_begin");
    const COLORREF clrBottom = GetSkinColor("bk_ground_level2_end");
    // With equal end colours a flat fill would pass the gradient checks below.
    ASSERT_NE(clrTop, clrBottom);
    for (CWnd* pWnd : {static_cast<CWnd*>(&zx), static_cast<CWnd*>(&gg)})
    {
        pWnd->ShowWindow(SW_SHOW);
        pWnd->BringWindowToTop();
        pWnd->UpdateWindow();
        pelvar::ProcessPendingEvents();
        const HWND h = pWnd->GetSafeHwnd();
        // Far right, where nothing stands on the gradient.
        EXPECT_EQ(pelvar::GetWindowPixel(h, 595, 0), clrTop);
        // Rows 46 and 47 hold the two border lines, so 45 is the lowest gradient row. It is near
        // the end colour but need not reach it, hence the tolerance of 8 per channel.
        const COLORREF clrLow = pelvar::GetWindowPixel(h, 595, 45);
        // Near the end colour at the bottom.
        EXPECT_LE(std::abs(GetRValue(clrLow) - GetRValue(clrBottom)), 8);
        EXPECT_LE(std::abs(GetGValue(clrLow) - GetGValue(clrBottom)), 8);
        EXPECT_LE(std::abs(GetBValue(clrLow) - GetBValue(clrBottom)), 8);
        EXPECT_EQ(pelvar::GetWindowPixel(h, 300, 47), GetSkinColor("no_main_them_border_line_1"));
        EXPECT_EQ(pelvar::GetWindowPixel(h, 300, 46), GetSkinColor("no_main_them_border_line_2"));
    }
    scan.BringWindowToTop();
    scan.UpdateWindow();
    pelvar::ProcessPendingEvents();
    EXPECT_EQ(pelvar::GetWindowPixel(scan.GetSafeHwnd(), 300, 69),
              GetSkinColor("no_main_them_border_line_1"));
    // Under the radio button's last column, the strip's gradient at that row.
    CRect rcRadio;
    scan.GetNoticeRadio().GetWindowRect(&rcRadio);
    scan.ScreenToClient(&rcRadio);
    // The gradient runs from top to bottom, so column 595 has the colour that belongs under the
    // button on the same row. The button's rectangle is first brought into the strip's client
    // coordinates to find that row.
    EXPECT_EQ(pelvar::GetWindowPixel(scan.GetNoticeRadio().GetSafeHwnd(), rcRadio.Width() - 1, 0),
              pelvar::GetWindowPixel(scan.GetSafeHwnd(), 595, rcRadio.top));
    testsupport::TempDir dir;
    ASSERT_TRUE(pelvar::SaveWindowPng(m_parent.GetSafeHwnd(), dir.str() + "scan.png"));
    // The picture is written to a temporary folder, so it is copied out when the environment
    // variable names a place to keep it. An earlier copy there is replaced.
    if (const char* pszKeep = std::getenv("PELVAR_KEEP_SHOTS"))
        std::filesystem::copy_file(dir.str() + "scan.png", std::string(pszKeep) + "/scan.png",
                                   std::filesystem::copy_options::overwrite_existing);
}

} // namespace newsscantest
