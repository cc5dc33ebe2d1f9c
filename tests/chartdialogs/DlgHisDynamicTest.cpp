// The in-memory dialog template's bytes, and the history minute popup: made hidden through the
// main view's seam, its titles, goods switches, a past day from the test server and what the
// charts' seam does with it.
#include "chart/blocks/BlockDynamic.h"
#include "chart/blocks/ChartDialogSeam.h"
#include "chartdialogs/DialogTemplate.h"
#include "chartdialogs/DlgHisDynamic.h"
#include "core/base/SystemInfo.h"
#include "core/series/MinuteData.h"
#include "platform/win/user/GuiApplication.h"
#include "platform/win/user/GuiTesting.h"
#include "platform/win/mfc/WinApp.h"
#include "platform/wqc/EventLoop.h"
#include "chartdialogs/ChartDialogsSeam.h"
#include "testkit/Market.h"
#include "testkit/QuoteServer.h"
#include "testkit/SeriesService.h"
#include "tests/core/GoodsTestSupport.h"
#include "tests/core/RequestTestSupport.h"
#include "tests/support/ProgramSkin.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace dlghisdynamictest
{

// Puts the word together from single bytes, low byte first, so the offset need not be aligned.
WORD WordAt(const DialogTemplate& t, int at)
{
    const BYTE* p = t.GetBytes();
    return static_cast<WORD>(p[at] | p[at + 1] << 8);
}

DWORD DwordAt(const DialogTemplate& t, int at)
{
    return static_cast<DWORD>(WordAt(t, at)) | static_cast<DWORD>(WordAt(t, at + 2)) << 16;
}

// The UTF-16 units from an offset up to and including the terminator.
std::vector<WORD> UnitsAt(const DialogTemplate& t, int at)
{
    // The loop also ends at the template's length, so a missing terminator cannot lead to a read
    // past the end. The result then lacks its final 0 and fails the comparison.
    std::vector<WORD> units;
    for (; at + 1 < t.GetLength(); at += 2)
    {
        units.push_back(WordAt(t, at));
        if (units.back() == 0)
            break;
    }
    return units;
}

TEST(DialogTemplateTest, BytesFollowTheDialogTemplateLayout)
{
    // A null face and an empty face must give the same result, a template with no font part at
    // all. Captions go in as narrow text and are expected as UTF-16 units, so the two GBK
    // characters become two units and a terminator.
    struct Case
    {
        const char* what;
        const char* pszFace;
        const char* pszCaption;
        std::vector<WORD> caption; // with its terminator
        bool bFont;
    };
    const Case cases[] = {
        {"face and caption", "Tahoma", "AB", {'A', 'B', 0}, true},
        {"no face", nullptr, "AB", {'A', 'B', 0}, false},
        {"empty face", "", "x", {'x', 0}, false},
        {"empty caption", "Tahoma", "", {0}, true},
        {"GBK caption", nullptr, "走势", {0x8D70, 0x52BF, 0}, false},
    };
    const DWORD dwStyle = WS_CAPTION | WS_SYSMENU | DS_CENTER;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // DS_SETFONT is left out of the style passed in, because the template has to add it
        // itself, and only when there is a face. With the flag but no font part, a reader would
        // take the bytes after the caption for a font.
        DialogTemplate t(c.pszFace, c.pszCaption, dwStyle, 490, 330);
        // The 18-byte header.
        EXPECT_EQ(c.bFont ? (dwStyle | DS_SETFONT) : dwStyle, DwordAt(t, 0));
        // Extended style at 4, item count at 8, x and y at 10 and 12, then width and height at 14
        // and 16: two DWORDs and five WORDs make the 18 bytes.
        EXPECT_EQ(0u, DwordAt(t, 4));
        EXPECT_EQ(0, WordAt(t, 8));
        EXPECT_EQ(0, WordAt(t, 10));
        EXPECT_EQ(0, WordAt(t, 12));
        EXPECT_EQ(490, WordAt(t, 14));
        EXPECT_EQ(330, WordAt(t, 16));
        // No menu, the standard class, the caption.
        EXPECT_EQ(0, WordAt(t, 18));
        EXPECT_EQ(0, WordAt(t, 20));
        EXPECT_EQ(c.caption, UnitsAt(t, 22));
        // The caption starts after the header and the menu and class words, 18 + 2 + 2 = 22. "AB"
        // with its terminator takes 6 bytes, so the caption ends at 28.
        int nEnd = 22 + 2 * static_cast<int>(c.caption.size());
        if (c.bFont)
        {
            // The font part is the point size followed directly by the face name. For "AB" it
            // starts at 28 and adds 2 + 14 bytes, so the template ends at 44.
            EXPECT_EQ(8, WordAt(t, nEnd));
            const std::vector<WORD> face{'T', 'a', 'h', 'o', 'm', 'a', 0};
            EXPECT_EQ(face, UnitsAt(t, nEnd + 2));
            nEnd += 2 + 2 * static_cast<int>(face.size());
        }
        // An exact length shows that nothing, padding included, follows the last part.
        EXPECT_EQ(nEnd, t.GetLength());
        EXPECT_GE(t.GetCapacity(), t.GetLength());

        // The platform reads the same template back.
        pelvar::DialogTemplate parsed;
        ASSERT_TRUE(pelvar::ParseDialogTemplate(t.GetTemplate(), parsed));
        EXPECT_EQ(490, parsed.cx);
        EXPECT_EQ(330, parsed.cy);
        EXPECT_EQ(std::string(c.pszCaption), parsed.caption);
        EXPECT_TRUE(parsed.items.empty());
        if (c.bFont)
        {
            EXPECT_EQ("Tahoma", parsed.fontFace);
            EXPECT_EQ(8, parsed.pointSize);
        }
    }
}

TEST(DialogTemplateTest, BufferGrowsByTwiceWhatDoesNotFit)
{
    // 18 header bytes; the menu word grows it to 18 + 4, the class word fits, the caption's
    // terminator grows it to 22 + 4.
    DialogTemplate t(nullptr, "", 0, 10, 10);
    // 18 for the header and 2 each for the menu, the class and the empty caption's terminator.
    EXPECT_EQ(24, t.GetLength());
    EXPECT_EQ(26, t.GetCapacity());
    const BYTE bytes[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    // 24 + 2 fills the 26 bytes exactly, which must not count as too small.
    t.Append(bytes, 2); // fits
    EXPECT_EQ(26, t.GetCapacity());
    // The buffer is full, so all 10 bytes do not fit and it grows by 20, to 46, while the length
    // becomes 36.
    t.Append(bytes, 10);
    EXPECT_EQ(46, t.GetCapacity());
    EXPECT_EQ(36, t.GetLength());
    EXPECT_EQ(0, WordAt(t, 22)); // what was written survives the move
    // Offset 35 is the last byte in use and holds the last of the ten appended.
    EXPECT_EQ(10, t.GetBytes()[35]);
    t.Release();
    EXPECT_EQ(nullptr, t.GetBytes());
}

// Gives the tests an application object whose m_pMainWnd can point at the fixture's view.
class TestApp : public CWinApp
{
};

constexpr DWORD kIndex = 1;

class DlgHisDynamicTest : public goodstest::GoodsFixture
{
protected:
    // The order matters: the GUI application and the event loop come before the first window, the
    // skin is selected before its colors and fonts are loaded, and the seams are in place before
    // the popup is made through them.
    void SetUp() override
    {
        pelvar::EnsureGuiApplication();
        wqc::EnsureEventLoop();
        m_skin.Select(PELVAR_PROGRAM_DIR "Skin/", "blue");
        LoadSkinColors();
        LoadSkinFonts();
        // This date decides what the popup treats as today: a request for 20261216 shows the
        // current day, and the other dates used here show history.
        CSystemInfo::GetInstance().m_nCurDate = 20261216;
        CSystemInfo::GetInstance().m_nValueDate = 20261216;
        m_clock.SetUnixMs(testkit::Market::UnixMsAt(20261216, 100000));
        // The division keeps ids from 1000000 to 1999999, the range that also holds 1999999, which
        // the title test uses as an unknown goods.
        m_id = requesttest::FirstGoods(m_market,
                                       [](const testkit::MarketGoods& g) {
                                           return g.cls == testkit::GoodsClass::AShare &&
                                                  !g.suspended && g.id / 1000000 == 1;
                                       });
        ASSERT_NE(0u, m_id);
        ASSERT_NE(nullptr, GetGoodsTable()->GetGoods(kIndex, TRUE));
        CGoods* pGoods = GetGoodsTable()->GetGoods(m_id, TRUE);
        ASSERT_NE(nullptr, pGoods);
        goodstest::SetName(*pGoods, "浦发银行");
        // The neighbouring id serves as a second goods to switch to. Only its id and name are
        // checked, so it needs no quotes.
        CGoods* pOther = GetGoodsTable()->GetGoods(m_id + 1, TRUE);
        ASSERT_NE(nullptr, pOther);
        goodstest::SetName(*pOther, "另一只");
        ASSERT_TRUE(m_view.CreateEx(0, nullptr, "view", WS_POPUP | WS_VISIBLE, 0, 0, 900, 600,
                                    nullptr, nullptr));
        m_app.m_pMainWnd = &m_view;
        // The seams are global, so a copy is kept before they are replaced and TearDown puts it
        // back.
        m_saved = GetShellSeams();
        GetShellSeams().chartDialogs = MakeChartDialogsSeam();
        GetChartDialogSeam() = MakeChartDialogSeam();
        // The main view makes the popup's window when it is made.
        GetShellSeams().chartDialogs.createHistoryChart(&m_view);
        m_pDlg = CDlgHisDynamic::GetInstance();
        ASSERT_NE(nullptr, m_pDlg->GetSafeHwnd());
    }
    void TearDown() override
    {
        // TearDown runs even if an assertion stopped SetUp early, when this function may not be
        // set. The popup has to go through the seam before the seams are restored, and while the
        // view it was made with still exists.
        if (GetShellSeams().chartDialogs.destroyHistoryChart)
            GetShellSeams().chartDialogs.destroyHistoryChart();
        GetShellSeams() = m_saved;
        GetChartDialogSeam() = ChartDialogSeam();
        m_app.m_pMainWnd = nullptr;
        m_view.DestroyWindow();
        // Only the server test connects, so in the other tests there may be no network to release.
        INetwork** slot = GetDSNetworkSlot();
        if (*slot)
            INetwork::ReleaseNetwork(slot);
        wqc::PumpEvents();
        // Restoring the skin does not by itself undo the loaded colors and fonts, so both are
        // loaded again for the tests that follow.
        m_skin.Restore();
        LoadSkinColors();
        LoadSkinFonts();
    }

    static CString Title(CWnd& wnd)
    {
        CString str;
        wnd.GetWindowText(str);
        return str;
    }

    testsupport::ProgramSkin m_skin;
    TestApp m_app;
    CWnd m_view;
    ShellSeams m_saved;
    // Built for the same day that SetUp makes the current date.
    testkit::Market m_market{7, 20261216};
    DWORD m_id = 0;
    CDlgHisDynamic* m_pDlg = nullptr;
};

TEST_F(DlgHisDynamicTest, MadeHiddenWithAHistoryChartOutsideAnyPage)
{
    EXPECT_FALSE(m_pDlg->IsWindowVisible());
    CRect rc;
    m_pDlg->GetWindowRect(&rc);
    EXPECT_EQ(CDlgHisDynamic::kWidth, rc.Width());
    EXPECT_EQ(CDlgHisDynamic::kHeight, rc.Height());
    EXPECT_TRUE(m_pDlg->GetStyle() & WS_CAPTION);
    CBlockDynamic* pBlock = m_pDlg->GetBlock();
    ASSERT_NE(nullptr, pBlock);
    // The block starts with data type 5, the one it has for a past day; showing the current day
    // changes it to 2.
    EXPECT_EQ(3, pBlock->m_nChartType);
    EXPECT_EQ(5, pBlock->m_nDataType);
    EXPECT_EQ(0, pBlock->m_bShowZoom);
    // With no page to belong to, the block works on the popup's own context, so the two must agree
    // on the data type.
    EXPECT_EQ(nullptr, pBlock->m_pPage);
    EXPECT_EQ(&m_pDlg->GetContext(), pBlock->m_pContext);
    EXPECT_EQ(5, m_pDlg->GetContext().m_nDataType);
    EXPECT_EQ(nullptr, pBlock->GetValueWnd());
    EXPECT_FALSE(GetChartDialogSeam().isHistoryChartVisible());
}

TEST_F(DlgHisDynamicTest, TitlesAndGoodsSwitchesInPlace)
{
    ChartDialogSeam& seam = GetChartDialogSeam();
    CBlockDynamic* pBlock = m_pDlg->GetBlock();
    // An unknown goods changes nothing, hidden or shown.
    seam.showHistoryChart(20130502, 1999999);
    EXPECT_FALSE(m_pDlg->IsWindowVisible());

    // The date equals the current date, so the title has no date and the block changes to data
    // type 2.
    seam.showHistoryChart(20261216, m_id);
    EXPECT_TRUE(seam.isHistoryChartVisible());
    EXPECT_STREQ("今日走势-浦发银行", Title(*m_pDlg));
    EXPECT_EQ(2, pBlock->m_nDataType);
    EXPECT_EQ(m_id, pBlock->m_dwGoodsID);
    EXPECT_EQ(m_id, m_pDlg->GetContext().GetCurGoodsID());
    EXPECT_TRUE(pBlock->IsWindowVisible());

    // The handle is kept to show that another goods and day reuse the same window instead of
    // making a new one.
    const HWND hWnd = m_pDlg->GetSafeHwnd();
    seam.showHistoryChart(20130502, m_id + 1);
    EXPECT_EQ(hWnd, m_pDlg->GetSafeHwnd());
    // The title splits 20130502 into year, month and day without leading zeros.
    EXPECT_STREQ("历史走势-另一只-2013年5月2日", Title(*m_pDlg));
    EXPECT_EQ(5, pBlock->m_nDataType);
    EXPECT_EQ(20130502, pBlock->m_nHistoryDate);
    EXPECT_EQ(m_id + 1, pBlock->m_dwGoodsID);

    // The date alone would switch the popup to the current day, but the unknown goods stops the
    // whole request: title, goods and visibility all stay.
    seam.showHistoryChart(20261216, 1999999);
    EXPECT_STREQ("历史走势-另一只-2013年5月2日", Title(*m_pDlg));
    EXPECT_EQ(m_id + 1, pBlock->m_dwGoodsID);
    EXPECT_TRUE(m_pDlg->IsWindowVisible());
}

TEST_F(DlgHisDynamicTest, ChartsHideItOnEscapeAndOnOtherDataTypes)
{
    ChartDialogSeam& seam = GetChartDialogSeam();
    // Escape with the popup hidden is the chart's own.
    EXPECT_FALSE(HideHistoryChartOnEscape());
    seam.showHistoryChart(20261215, m_id);
    ASSERT_TRUE(m_pDlg->IsWindowVisible());
    // TRUE tells the chart that the key was used up by hiding the popup. FALSE, as above, leaves
    // the key to the chart.
    EXPECT_TRUE(HideHistoryChartOnEscape());
    EXPECT_FALSE(m_pDlg->IsWindowVisible());

    struct Case
    {
        short nDataType;
        short nPeriod;
        bool bKept;
    };
    // Only data type 4 with period 1 keeps the popup. The same type with period 2 hides it, and so
    // does 5, although that is the data type of the popup's own block.
    const Case cases[] = {{4, 1, true}, {4, 2, false}, {3, 1, false}, {2, 0, false}, {5, 1, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.nDataType << "," << c.nPeriod);
        // Shown again in each round, because the case before may have hidden it and a hidden popup
        // would make the next result meaningless.
        seam.showHistoryChart(20261215, m_id);
        HistoryChartFollowDataType(c.nDataType, c.nPeriod);
        EXPECT_EQ(c.bKept, m_pDlg->IsWindowVisible() != FALSE);
    }
}

TEST_F(DlgHisDynamicTest, PastDayFromTheServer)
{
    testkit::QuoteServer server;
    testkit::SeriesService service(server, m_market);
    ASSERT_TRUE(server.Start());
    // The server has to be started first, since the connection uses its port.
    ASSERT_TRUE(requesttest::ConnectDSNetwork(server.Port()));
    const std::vector<DWORD> past = service.PastDays();
    ASSERT_FALSE(past.empty());
    const int nDate = static_cast<int>(past[0]);
    const std::vector<testkit::MinuteBar> minutes = m_market.Minutes(m_id, past[0]);
    ASSERT_FALSE(minutes.empty());

    GetChartDialogSeam().showHistoryChart(nDate, m_id);
    CBlockDynamic* pBlock = m_pDlg->GetBlock();
    // The answer comes in through the event loop, so the count reaches the number of minutes only
    // while events are pumped.
    ASSERT_TRUE(
        wqc::PumpUntil([&] { return pBlock->GetCount() == static_cast<int>(minutes.size()); }));
    // The key takes the date without its century: 20261215 % 1000000 would give 261215, joined
    // with the minute's time.
    EXPECT_EQ(MakeMinuteKey(past[0] % 1000000, minutes.front().time), pBlock->GetTime(0));
    // The market holds prices in thousandths and the chart in whole units, so 12345 there is
    // 12.345 here.
    EXPECT_DOUBLE_EQ(minutes.back().close / 1000.0, pBlock->GetClose(pBlock->GetCount() - 1));
    const std::vector<testkit::DayBar> day = m_market.DayBars(m_id, past[0], past[0]);
    ASSERT_FALSE(day.empty());
    // The reference price is the close before the day shown, not that day's own close.
    EXPECT_DOUBLE_EQ(day.back().preClose / 1000.0, pBlock->m_dRefPrice);
    ::UpdateWindow(pBlock->GetSafeHwnd());
    EXPECT_TRUE(pelvar::SaveWindowPng(m_pDlg->GetSafeHwnd(),
                                      testsupport::ScreenshotPath("history_minute_popup.png")));

    // A new login hands the popup the link, and its chart asks for the day again: a new
    // series, empty until the server answers.
    CXContext from;
    // Only the link is filled in; the popup has to keep its own goods and date to ask for the same
    // day again.
    from.m_pNetwork = *GetDSNetworkSlot();
    GetChartDialogSeam().historyChartAfterLogin(&from);
    EXPECT_EQ(from.m_pNetwork, m_pDlg->GetContext().m_pNetwork);
    // Checked before any events are pumped, so the answer cannot have come yet. An empty series
    // here also gives the wait below its meaning, as the old series would satisfy it at once.
    EXPECT_EQ(0, pBlock->GetCount());
    ASSERT_TRUE(
        wqc::PumpUntil([&] { return pBlock->GetCount() == static_cast<int>(minutes.size()); }));
    server.Stop();
}

} // namespace dlghisdynamictest
