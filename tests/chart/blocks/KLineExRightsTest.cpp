// The K-line block's ex-rights modes and button (with its log lines), the marks rebuilt from
// dividends, news and big events, the trade-plan marks, the mark tips, the skin change and the
// block messages about marks and display switches.
#include "chart/blocks/BarRecords.h"
#include "chart/blocks/BlockKLine.h"
#include "chart/blocks/TipMulti.h"
#include "chart/overlays/OverlayCQ.h"
#include "chart/overlays/OverlayMine.h"
#include "chart/overlays/OverlayTradePlan.h"
#include "chart/pane/ChartPane.h"
#include "trade/TradePlanManager.h"
#include "core/base/AppPath.h"
#include "core/base/Debugger.h"
#include "core/base/ShellServices.h"
#include "core/base/SystemInfo.h"
#include "trade/DataTradePlan.h"
#include "trade/DataUserTrade.h"
#include "core/goods/FHSP.h"
#include "core/goods/GoodsTable.h"
#include "core/news/NewsContent.h"
#include "platform/win/kernel/DebugOutput.h"
#include "platform/win/user/GuiApplication.h"
#include "platform/win/user/GuiTesting.h"
#include "platform/win/kernel/Profile.h"
#include "platform/wqc/EventLoop.h"
#include "platform/wqframe/ResourceManager.h"
#include "testkit/Market.h"
#include "testkit/QuoteServer.h"
#include "testkit/SeriesService.h"
#include "tests/chart/ChartTestSupport.h"
#include "tests/core/RequestTestSupport.h"
#include "tests/support/ProgramSkin.h"
#include "tests/support/RecordingWindow.h"
#include "tests/support/TestSupport.h"
#include "ui/popups/DlgFloatTip.h"
#include "ui/popups/FloatTipSet.h"
#include "ui/xml/ButtonUI.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace klineexrightstest
{

// The marks tests expect report and big-event marks for this id, so it has to be goods that the
// chart treats as an A share.
constexpr DWORD kStock = 600000;

// Counts the requests for bars instead of sending them. Nothing is fetched, so a chart holds just
// what Fill wrote until its own code drops the bars, and a test can tell a reload from a no-op by
// the counter.
class CQKLine : public CBlockKLine
{
public:
    using CBlockKLine::CBlockKLine;
    void _RequestData() override { ++requests; }
    int requests = 0;
};

class CQApp : public CWinApp
{
};

// A page that keeps the messages its blocks hand it.
using SpyPage = testsupport::RecordingPage<CPage>;

// Gives the tests the blue skin, a small indicator library, a few goods, the mark switches turned
// on and a host window. Most of that lives in singletons shared by the whole process, so TearDown
// puts back what SetUp and the tests changed.
class KLineExRightsTest : public charttest::LibraryFixture
{
protected:
    void SetUp() override
    {
        pelvar::EnsureGuiApplication();
        // The skin is selected before the colours, fonts and images are loaded, because the three
        // loaders take theirs from the selected skin. TearDown repeats the same sequence after
        // restoring the old one.
        m_skin.Select(PELVAR_PROGRAM_DIR "Skin/", "blue");
        LoadSkinColors();
        LoadSkinFonts();
        LoadChartImages();
        CQNInd ma = charttest::MakeInd("MA", "MA1:MA(CLOSE,5);");
        ma.m_bMainChart = TRUE;
        Library().m_arrInd.Add(ma);
        Library().m_arrInd.Add(charttest::MakeInd("VOL", "VOLUME:VOL,VOLSTICK;"));
        for (DWORD id : {kStock, 1u, 1399001u, 1000001u, 2000001u})
            GetGoodsTable()->GetGoods(id, TRUE);
        CSystemInfo& info = CSystemInfo::GetInstance();
        // The order here is a contract with TearDown, which reads the values back by index: the
        // five display switches at 0 to 4 and the current date at 5. A new entry must be added in
        // both places.
        m_saved = {info.m_bShowMine,  info.m_bShowReport,    info.m_bShowCQ,
                   info.m_bShowEvent, info.m_bShowTradePlan, info.m_nCurDate};
        // With the switches on, a missing mark points to the rule under test and not to a setting
        // left over from elsewhere. Tests that need a switch off turn it off themselves.
        info.m_bShowMine = info.m_bShowReport = info.m_bShowCQ = info.m_bShowEvent = 1;
        info.m_bShowTradePlan = 1;
        ASSERT_TRUE(
            m_host.CreateEx(0, nullptr, "host", WS_POPUP, 0, 0, 800, 500, nullptr, nullptr));
    }
    void TearDown() override
    {
        // The charts are child windows of the host, so they go first. Each window is destroyed
        // while its C++ object still exists, and the objects are freed by the clear that follows.
        for (auto& pChart : m_charts)
            if (pChart->GetSafeHwnd())
                pChart->DestroyWindow();
        m_charts.clear();
        m_host.DestroyWindow();
        CSystemInfo& info = CSystemInfo::GetInstance();
        info.m_bShowMine = m_saved[0];
        info.m_bShowReport = m_saved[1];
        info.m_bShowCQ = m_saved[2];
        info.m_bShowEvent = m_saved[3];
        info.m_bShowTradePlan = m_saved[4];
        info.m_nCurDate = m_saved[5];
        // The plan manager and the two data stores are singletons. A plan or draft left in them
        // would add trade-plan marks to the charts of a later test.
        CTradePlanManager::GetInstance()->RemovePlans();
        CTradePlanManager::GetInstance()->ClearDraftPlan();
        CTradePlanManager::GetInstance()->LoadPlans(0);
        CDataUserTrade::DeleteInstance();
        CDataTradePlan::DeleteInstance();
        m_skin.Restore();
        LoadSkinColors();
        LoadSkinFonts();
        LoadChartImages();
    }

    // A created chart of the type, shown, with the goods.
    CQKLine& Make(const char* pszChartType, DWORD dwGoodsID, CPage* pPage = nullptr)
    {
        // The vector owns the charts through pointers, so a reference returned earlier stays valid
        // when a later Make call grows the vector.
        m_charts.push_back(std::make_unique<CQKLine>(pPage, nullptr));
        CQKLine& chart = *m_charts.back();
        chart.SetParamers({{"charttype", pszChartType}});
        // The chart is already in the vector, so the first one gets control id 102, the next 103,
        // and siblings under the host do not share an id. The check is an EXPECT because a fatal
        // ASSERT cannot be used in a function that returns a value.
        EXPECT_TRUE(chart.CreateBlock(&m_host, 101 + static_cast<int>(m_charts.size())));
        chart.SetVisible(TRUE);
        chart.SetRect(CRect(0, 0, 800, 500));
        chart.SetGoods(dwGoodsID);
        return chart;
    }
    // Bars of the days given (yyyymmdd), all shown.
    static void Fill(CQKLine& chart, const std::vector<DWORD>& days)
    {
        // Memory for the bars is allocated for the exact number of days before the loop writes bar
        // i at index i.
        chart.AllocBars(static_cast<int>(days.size()));
        for (size_t i = 0; i < days.size(); ++i)
        {
            DayBar bar{};
            bar.dwTime = days[i];
            // Closes climb by 0.01 a bar: bar 0 closes at 10.00 and bar 29 at 10.29, with the high
            // and low 0.3 to either side. The price range is therefore small but not empty.
            bar.dClose = 10 + 0.01 * static_cast<double>(i);
            bar.dOpen = bar.dClose;
            bar.dHigh = bar.dClose + 0.3;
            bar.dLow = bar.dClose - 0.3;
            bar.dVolume = 1000;
            chartbars::WriteDayBar(chart.GetBars(), static_cast<int>(i), bar);
        }
        // The window is as wide as the series and ends at its last bar. It is clamped before the
        // view is laid out, so the layout works from a valid range.
        chart.m_nBarsShown = static_cast<int>(days.size());
        chart.m_nEndDrawn = chart.GetCount();
        chart.ClampWindow();
        chart.UpdateView();
    }
    // Makes ascending day keys with 28 to a month and no regard for weekends. From 20240102, index
    // 27 is 20240129, index 28 steps to 20240202 and index 35 is 20240209. The month is not
    // carried into the year, so a series starting in January must stay within 12 * 28 = 336 days.
    static std::vector<DWORD> Days(DWORD dwFirst, int n)
    {
        std::vector<DWORD> days;
        for (int i = 0; i < n; ++i)
            days.push_back(dwFirst + static_cast<DWORD>(i / 28 * 100 + i % 28));
        return days;
    }
    // Builds a title whose date text agrees with its numeric date: 20240105 splits into 2024, 1
    // and 5 and becomes "2024-01-05 09:30:00". The id doubles as the sequence number, so titles
    // given distinct ids also differ in sequence.
    static news::CNewsTitle Title(const char* pszTitle, int nDate, UINT nId = 0)
    {
        news::CNewsTitle title;
        title.m_nType = 102;
        title.m_strTitle = pszTitle;
        title.m_nDate = nDate;
        title.m_nNewsId = nId;
        title.m_nSeq = static_cast<int>(nId);
        title.m_strDateTime.Format("%04d-%02d-%02d 09:30:00", nDate / 10000, nDate / 100 % 100,
                                   nDate % 100);
        return title;
    }
    // Returns the times of the marks of one kind, in the manager's own order. The cast to int
    // wraps minute keys above INT32_MAX, such as 2406120000 to -1888847296, so an expected value
    // must be cast the same way.
    static std::vector<int> Kinds(COverlayItemManager& marks, int nKind)
    {
        std::vector<int> found;
        for (COverlayItem* pItem : marks.GetItems())
            if (pItem->m_nKind == nKind)
                found.push_back(static_cast<int>(pItem->m_dwTime));
        return found;
    }

    testsupport::ProgramSkin m_skin;
    CQApp m_app2;
    CWnd m_host;
    // Charts made by Make stay alive until TearDown, so a test that loops over cases has the
    // earlier charts still open beside the current one.
    std::vector<std::unique_ptr<CQKLine>> m_charts;
    std::vector<int> m_saved;
};

TEST_F(KLineExRightsTest, ButtonSwitchesBetweenTradedAndAdjustedBars)
{
    CQKLine& chart = Make("0", kStock);
    CButtonUI* pButton = chart.GetExRightsButton();
    EXPECT_EQ(2, chart.GetCQType());
    EXPECT_TRUE(pButton->IsSelected());
    // Mode 0 goes to 2, and both other modes go to 0. The case from 1 shows that the click is not
    // a plain swap of two values.
    struct Case
    {
        int from;
        int to;
    } cases[] = {{2, 0}, {0, 2}, {1, 0}};
    for (const Case& c : cases)
    {
        chart.SetCQType(c.from);
        // The bars are filled after the mode is set, since changing the mode drops them. The
        // counter is then cleared so that it counts the click's requests alone.
        Fill(chart, Days(20240102, 30));
        chart.requests = 0;
        chart.OnBtnClickCQ(pButton);
        EXPECT_EQ(c.to, chart.GetCQType()) << c.from;
        EXPECT_EQ(c.to == 2, pButton->IsSelected()) << c.from;
        // The new mode's series is asked for; the old bars are gone.
        EXPECT_GE(chart.requests, 1) << c.from;
        EXPECT_EQ(0, chart.m_nValidEnd) << c.from;
    }
    // The button's own click takes the same road.
    chart.SetCQType(0);
    // The point (5, 475) used below lies inside this rectangle. The button needs a place and
    // visibility to take the mouse, and both the press and the release to count as clicked.
    pButton->SetPos(CRect(2, 470, 20, 486));
    pButton->SetVisible(true);
    pButton->OnLButtonDown(MK_LBUTTON, CPoint(5, 475));
    pButton->OnLButtonUp(0, CPoint(5, 475));
    EXPECT_EQ(2, chart.GetCQType());
}

TEST_F(KLineExRightsTest, SameModeReloadsOnlyWithoutBarsAndBadModesAreRefused)
{
    CQKLine& chart = Make("0", kStock);
    Fill(chart, Days(20240102, 30));
    chart.requests = 0;
    chart.SetCQType(2);
    // The chart starts in mode 2, so this call asks for the mode it already has while bars are
    // present: no request goes out and the 30 bars stay.
    EXPECT_EQ(0, chart.requests);
    EXPECT_EQ(30, chart.m_nValidEnd);
    // Values outside 0 to 2 leave the mode, the bars and the request counter as they were.
    for (int nBad : {3, 4, 255, -1})
    {
        chart.SetCQType(nBad);
        EXPECT_EQ(2, chart.GetCQType()) << nBad;
        EXPECT_EQ(0, chart.requests) << nBad;
    }
    // Now the mode is the same but there are no bars, and the same call has to ask for the series
    // once. This lets a chart that lost its data recover without a change of mode.
    chart.FreeBars();
    chart.SetCQType(2);
    EXPECT_EQ(1, chart.requests);
    EXPECT_TRUE(chart.GetExRightsButton()->IsSelected());

    // Message 11: from another block the mode follows, from the block itself nothing happens.
    Fill(chart, Days(20240102, 30));
    chart.requests = 0;
    // wParam carries the new mode and lParam the sending block. A block ignores its own message,
    // so a mode passed round the page does not come back to its origin as a second change.
    chart.DoMessage(11, 0, reinterpret_cast<LPARAM>(&chart));
    EXPECT_EQ(2, chart.GetCQType());
    EXPECT_EQ(0, chart.requests);
    EXPECT_EQ(30, chart.m_nValidEnd);
    // The address of a local variable stands for another block. It works because the sender is
    // just compared with the chart and not used as an object, so the message handling must not
    // dereference it.
    int nOther = 0;
    chart.DoMessage(11, 0, reinterpret_cast<LPARAM>(&nOther));
    EXPECT_EQ(0, chart.GetCQType());
    EXPECT_FALSE(chart.GetExRightsButton()->IsSelected());
}

TEST_F(KLineExRightsTest, PanoramaDayChartTellsItsPageTheNewMode)
{
    SpyPage page;
    // The first case meets both conditions, chart type "7" and period 1. The other two break one
    // condition each, so a failure names the condition that was lost.
    struct Case
    {
        const char* chartType;
        short period;
        bool told;
    } cases[] = {{"7", 1, true}, {"7", 2, false}, {"0", 1, false}};
    for (const Case& c : cases)
    {
        CQKLine& chart = Make(c.chartType, kStock, &page);
        chart.SetDataType(4, c.period);
        // Cleared after the set-up, so that the count below covers the click and nothing the chart
        // may have sent while it was being prepared.
        page.messages.clear();
        chart.OnBtnClickCQ(chart.GetExRightsButton());
        ASSERT_EQ(c.told ? 1u : 0u, page.messages.size()) << c.chartType << "/" << c.period;
        if (c.told)
        {
            // The chart was in mode 2, so the click leads to mode 0 and that is the wParam
            // expected. Passing the chart itself as lParam lets it recognise and ignore the
            // message if the page sends it back.
            EXPECT_EQ(11u, page.messages[0].msg);
            EXPECT_EQ(0u, page.messages[0].wParam);
            EXPECT_EQ(reinterpret_cast<LPARAM>(&chart), page.messages[0].lParam);
        }
        // A click made by the program (no button) tells nobody.
        page.messages.clear();
        // This click still changes the mode, from 0 back to 2. With a null button the page is not
        // told, even in the case where the button's click was reported.
        chart.OnBtnClickCQ(nullptr);
        EXPECT_TRUE(page.messages.empty());
    }
}

namespace
{

// Clicks the ex-rights button 0 -> 2 -> 0 and 1 -> 0 with every log on and exits 0 when the
// two lines of each click were logged, 1 when one is missing, 2 when nothing was logged.
[[noreturn]] void ClickWithLoggingAndExit(const std::filesystem::path& debuggerIni, CWnd& host)
{
    // The settings are written before the chart below logs anything, so that its first line is
    // already captured.
    testsupport::WriteFileBytes(debuggerIni, "[Debugger]\r\nLevel=0\r\nPosition=1\r\n");
    // The sink holds its own shared references to the text and the mutex, so both stay valid for
    // as long as the sink is installed. The mutex covers lines that arrive from a thread other
    // than this one.
    auto captured = std::make_shared<std::string>();
    auto lock = std::make_shared<std::mutex>();
    pelvar::SetDebugOutputSink(
        [captured, lock](const char* text)
        {
            std::lock_guard<std::mutex> guard(*lock);
            *captured += text ? text : "";
        });
    {
        // The inner scope destroys the chart before the logger is stopped, so anything logged
        // during its destruction still reaches the captured text.
        CQKLine chart;
        chart.SetParamers({{"charttype", "0"}});
        chart.CreateBlock(&host, 150);
        chart.SetGoods(kStock);
        // A new chart is in mode 2, so this is a real change and gives the first expected line.
        // The two clicks then run 0 to 2 and 2 to 0, and the later switch to 1 prepares the click
        // from 1 to 0.
        chart.SetCQType(0);
        chart.OnBtnClickCQ(chart.GetExRightsButton());
        chart.OnBtnClickCQ(chart.GetExRightsButton());
        chart.SetCQType(1);
        chart.OnBtnClickCQ(chart.GetExRightsButton());
        chart.DestroyWindow();
    }
    // The logger has to finish its pending lines before the text is read; otherwise the last lines
    // could be missing and the result would depend on timing.
    CDebugger::GetInstance().StopAndWait();
    std::lock_guard<std::mutex> guard(*lock);
    if (captured->empty())
        std::_Exit(2);
    // A click gives its old mode, then its new one, and SetCQType follows with a line of its own.
    // The search below demands order but not adjacency, so other lines may stand between these.
    const char* const expected[] = {
        "[CBlockKLine::SetCQType]===> new ChuQuan Type:0\r\n",
        "[CBlockKLine::OnBtnClickCQ]===> Old ChuQuan Type:0\r\n",
        "[CBlockKLine::OnBtnClickCQ]===> new ChuQuan Type:2\r\n",
        "[CBlockKLine::SetCQType]===> new ChuQuan Type:2\r\n",
        "[CBlockKLine::OnBtnClickCQ]===> Old ChuQuan Type:2\r\n",
        "[CBlockKLine::OnBtnClickCQ]===> new ChuQuan Type:0\r\n",
        "[CBlockKLine::SetCQType]===> new ChuQuan Type:1\r\n",
        "[CBlockKLine::OnBtnClickCQ]===> Old ChuQuan Type:1\r\n",
        "[CBlockKLine::OnBtnClickCQ]===> new ChuQuan Type:0\r\n",
    };
    size_t at = 0;
    for (const char* pszLine : expected)
    {
        at = captured->find(pszLine, at);
        if (at == std::string::npos)
        {
            std::fprintf(stderr, "not logged in order: %s\n", pszLine);
            std::fflush(nullptr);
            std::_Exit(1);
        }
        // Moving one past the match forces a repeated line to be found a second time. The click's
        // "new ChuQuan Type:0" is listed twice, and without this step one occurrence could satisfy
        // both entries if nothing lay between them.
        ++at;
    }
    // _Exit runs no destructors or exit handlers and need not flush the streams, so they are
    // flushed by hand. The exit code alone carries the result to the parent.
    std::fflush(nullptr);
    std::_Exit(0);
}

} // namespace

// Run in a child process so that the logger can be switched on for it alone.
TEST_F(KLineExRightsTest, ButtonClicksAreLoggedWithTheOldAndTheNewMode)
{
    // In this style the child starts the test program afresh and runs this test up to the death
    // statement, instead of continuing from a forked copy. The child therefore builds its own
    // fixture and does not inherit a half-copied set of threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The empty pattern matches whatever the child prints, so the exit code decides alone.
    EXPECT_EXIT(ClickWithLoggingAndExit(m_app.path() / "Debugger.ini", m_host),
                ::testing::ExitedWithCode(0), "");
}

TEST_F(KLineExRightsTest, MarksFollowTheGoodsAndTheBars)
{
    // The last dividend below is dated 20261217, one day after this current date. It is expected
    // in none of the cases, which shows that dividends still to come get no mark.
    CSystemInfo::GetInstance().m_nCurDate = 20261216;
    for (DWORD dwGoods : {kStock, 1u, 1399001u})
        for (DWORD dwDate : {20090610u, 20120612u, 20240612u, 20261217u})
        {
            CFHSP record;
            record.m_dwGoodsID = dwGoods;
            record.m_dwDate = dwDate;
            record.m_nCash = 1000000;
            AddFHSP(record);
        }
    // The dates are compared as a list, so the order of the marks counts too. The day charts show
    // the three past dividends; the minute chart drops the one of 2009 and shows no report marks,
    // although the same two report titles are supplied.
    struct Case
    {
        DWORD goods;
        short dataType, period;
        std::vector<int> cq;
        size_t reports;
    } cases[] = {
        {kStock, 4, 1, {20090610, 20120612, 20240612}, 2},
        // Minute bars: from 2010 on, at the day's minute key (2024's lies above INT32_MAX).
        {kStock, 3, 5, {1206120000, static_cast<int>(2406120000u)}, 0},
        // The two indexes never get report marks.
        {1, 4, 1, {20090610, 20120612, 20240612}, 0},
        {1399001, 4, 1, {20090610, 20120612, 20240612}, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.goods);
        CQKLine& chart = Make("0", c.goods);
        chart.SetDataType(c.dataType, c.period);
        // Emptied first so that the two titles below are the only source of report marks. The
        // marks do not follow the array by themselves, hence the explicit rebuild after both the
        // data type and the news are set.
        chart.m_arrNews.RemoveAll();
        chart.m_arrNews.Add(Title("公布2024年半年报", 20240605));
        chart.m_arrNews.Add(Title("公布2023年年度报告", 20240410));
        chart.RebuildMarks();
        EXPECT_EQ(c.cq, Kinds(chart.GetNewsMarks(), OVERLAY_CQ));
        EXPECT_EQ(c.reports, Kinds(chart.GetNewsMarks(), OVERLAY_REPORT).size());
    }
}

TEST_F(KLineExRightsTest, BigEventsOnlyForASharesAndNeverForReports)
{
    // The expectation hangs on the goods alone, since all four charts get the same four titles.
    // Goods 2000001 and 1 must end with no event marks at all.
    struct Case
    {
        DWORD goods;
        bool marks;
    } cases[] = {{kStock, true}, {1000001, true}, {2000001, false}, {1, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.goods);
        CQKLine& chart = Make("0", c.goods);
        chart.m_arrBigEvents.RemoveAll();
        // The second and third titles speak of an annual and a third-quarter report and are left
        // out of the event marks. That leaves 20240105 and 20240115 for the goods that take marks.
        chart.m_arrBigEvents.Add(Title("股东大会通过重组", 20240105, 11));
        chart.m_arrBigEvents.Add(Title("公布年度报告", 20240110, 12));
        chart.m_arrBigEvents.Add(Title("三季报业绩大增", 20240112, 13));
        chart.m_arrBigEvents.Add(Title("高管增持", 20240115, 14));
        chart.RebuildMarks();
        std::vector<int> marks = Kinds(chart.GetEventMarks(), OVERLAY_BIGEVENT);
        // Sorted because the order in which the rebuild creates the marks is not part of what is
        // checked here.
        std::sort(marks.begin(), marks.end());
        EXPECT_EQ(c.marks ? std::vector<int>({20240105, 20240115}) : std::vector<int>(), marks);
        if (c.marks)
        {
            // Without a current one, the last of the list becomes it and the selected one.
            const news::CNewsTitle& last = chart.m_arrBigEvents[chart.m_arrBigEvents.GetSize() - 1];
            EXPECT_EQ(last.m_nNewsId, chart.m_curBigEvent.m_nNewsId);
            EXPECT_EQ(static_cast<MINUTEKEY>(last.m_nDate),
                      chart.GetEventMarks().GetSelectedTime());
            // A current event survives the next rebuild.
            chart.m_curBigEvent = chart.m_arrBigEvents[0];
            chart.RebuildMarks();
            EXPECT_EQ(chart.m_arrBigEvents[0].m_nNewsId, chart.m_curBigEvent.m_nNewsId);
            EXPECT_EQ(static_cast<MINUTEKEY>(chart.m_arrBigEvents[0].m_nDate),
                      chart.GetEventMarks().GetSelectedTime());
        }
    }
}

TEST_F(KLineExRightsTest, BigEventMessageSelectsOnAnActiveChartAndTheSwitchHidesItsTip)
{
    CQKLine& chart = Make("0", kStock);
    Fill(chart, Days(20240102, 40));
    chart.m_arrBigEvents.RemoveAll();
    chart.m_arrBigEvents.Add(Title("股东大会通过重组", 20240105, 11));
    chart.m_arrBigEvents.Add(Title("高管增持", 20240115, 14));
    // The current event is set before the rebuild, which would otherwise choose the last of the
    // list. Element 0 is thus the known starting selection, and element 1 the one a message has to
    // select.
    chart.m_curBigEvent = chart.m_arrBigEvents[0];
    chart.RebuildMarks();
    chart.UpdateView();
    // The other event is the one the messages select.
    const news::CNewsTitle first = chart.m_arrBigEvents[0];
    const news::CNewsTitle second = chart.m_arrBigEvents[1];
    CTipMulti* pTip = chart.GetEventTip();
    int nOther = 0;
    const LPARAM other = reinterpret_cast<LPARAM>(&nOther);

    // Each of the first four cases breaks one condition, and the current event must stay the
    // first. The successful case has to come last: it moves the selection, and a refused case
    // after it would no longer find the first event current.
    struct Case
    {
        const char* name;
        BOOL active;
        int showEvent;
        UINT id;
        LPARAM sender;
        bool selected;
    } cases[] = {
        {"not active", FALSE, 1, second.m_nNewsId, other, false},
        {"events hidden", TRUE, 0, second.m_nNewsId, other, false},
        {"from the block itself", TRUE, 1, second.m_nNewsId, reinterpret_cast<LPARAM>(&chart),
         false},
        {"unknown id", TRUE, 1, 99, other, false},
        {"selected", TRUE, 1, second.m_nNewsId, other, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        chart.SetActiveStatus(c.active);
        CSystemInfo::GetInstance().m_bShowEvent = c.showEvent;
        // wParam is the news id and lParam the sender. The tip's visibility is checked together
        // with the selection, so a refused message must not open the tip either.
        chart.DoMessage(3088, c.id, c.sender);
        const news::CNewsTitle& want = c.selected ? second : first;
        EXPECT_EQ(want.m_nNewsId, chart.m_curBigEvent.m_nNewsId);
        EXPECT_EQ(static_cast<MINUTEKEY>(want.m_nDate), chart.GetEventMarks().GetSelectedTime());
        EXPECT_EQ(c.selected, pTip->IsWindowVisible() != FALSE);
    }
    // The selected event's tip shows its title at the mark.
    ASSERT_GE(pTip->m_arLines.GetSize(), 1);
    EXPECT_STREQ(second.m_strTitle, pTip->m_arLines[0]);
    EXPECT_EQ(&chart, pTip->GetOwnerBlock());

    // Switch 4 off hides the tip and is saved with the other switches.
    chart.DoMessage(3089, 4, 1);
    EXPECT_EQ(0, CSystemInfo::GetInstance().m_bShowEvent);
    EXPECT_FALSE(pTip->IsWindowVisible());
    CSystemInfo& info = CSystemInfo::GetInstance();
    // The default of -1 differs from both switch values, so a key that was not written cannot pass
    // for a saved 0.
    EXPECT_EQ(0, ::GetPrivateProfileInt("chart", "showevent", -1, GetConfigFilePath()));
    struct Switch
    {
        int number;
        int* flag;
    } switches[] = {{0, &info.m_bShowMine},  {1, &info.m_bShowReport},
                    {2, &info.m_bShowCQ},    {3, &info.m_bShowTradePlan},
                    {4, &info.m_bShowEvent}, {5, &info.m_bShowDrawLines}};
    // Each switch is turned off and then on again, so both directions are checked against the flag
    // it belongs to, and the loop leaves the six flags at 1.
    for (const Switch& s : switches)
    {
        chart.DoMessage(3089, static_cast<WPARAM>(s.number), 1);
        EXPECT_EQ(0, *s.flag) << s.number;
        chart.DoMessage(3089, static_cast<WPARAM>(s.number), 0);
        EXPECT_EQ(1, *s.flag) << s.number;
    }
}

TEST_F(KLineExRightsTest, BigEventTipShowsTheCachedArticleShortened)
{
    CQKLine& chart = Make("0", kStock);
    chart.m_curBigEvent = Title("股东大会通过重组方案", 20240105, 11);
    // The article is cached under the same title that the chart holds as its current event, which
    // is how the tip can find it without a request.
    news::CNewsContentData cache(nullptr, 2);
    cache.SetTitle(chart.m_curBigEvent);
    // The text starts with blanks and holds a break tag in upper and in lower case, so one article
    // covers the removal of all three.
    cache.m_content.m_strContent =
        "   本次重组方案<BR/>经股东大会审议通过，公司将发行股份购买资产，交易完成后主营业务将"
        "发生变化。<br/>后续事项以公告为准。";
    ASSERT_TRUE(cache.SaveCache());
    CTipMulti* pTip = chart.GetEventTip();
    chart.ShowBigEventTip(CRect(100, 100, 118, 118));
    // The four lines are the title, two lines of text and the closing line for the details.
    ASSERT_EQ(4, pTip->m_arLines.GetSize());
    EXPECT_STREQ("股东大会通过重组方案", pTip->m_arLines[0]);
    // Lines as wide as the title (20 bytes), the blanks and breaks gone.
    EXPECT_STREQ("本次重组方案经股东大", pTip->m_arLines[1]);
    // The title's ten characters take 20 bytes, so each text line holds ten characters as well.
    // The text is longer than the two lines allow; the second is cut after its tenth character and
    // the dots are added beyond the width.
    EXPECT_STREQ("会审议通过，公司将发...", pTip->m_arLines[2]);
    EXPECT_STREQ("              详细", pTip->m_arLines[3]);
    EXPECT_TRUE(pTip->IsWindowVisible());
    EXPECT_TRUE(pTip->IsHideTimerRunning());

    // Without an article the title stands alone; an empty rectangle hides the tip.
    chart.m_curBigEvent = Title("高管增持", 20240115, 14);
    chart.ShowBigEventTip(CRect(100, 100, 118, 118));
    ASSERT_EQ(1, pTip->m_arLines.GetSize());
    // Hiding also empties the lines, so the next event's tip does not start with the text of the
    // last one.
    chart.ShowBigEventTip(CRect());
    EXPECT_FALSE(pTip->IsWindowVisible());
    EXPECT_EQ(0, pTip->m_arLines.GetSize());
}

TEST_F(KLineExRightsTest, TradePlanMarksFromThePlansOfTheGoods)
{
    // The plans are kept in the (local) store, which 3178 reads again.
    CDataTradePlan::CreateInstance();
    CTradePlanManager* pManager = CTradePlanManager::GetInstance();
    // Plans differ just in their date and active flag, the two values that the cases below depend
    // on; goods and prices are the same for all.
    auto plan = [](int nDate, int bActive)
    {
        CTradePlanData p;
        p.SetValues(static_cast<int>(kStock), "", "", bActive, 10.2, 10.8, 10.0, nDate, 10);
        return p;
    };
    // One plan is inactive and one active. The chart types that show both and the one that shows
    // only running plans then give different lists.
    pManager->AddPlan(plan(20240103, 0));
    pManager->AddPlan(plan(20240110, 1));
    struct Case
    {
        const char* chartType;
        short period;
        int show;
        std::vector<int> plans;
    } cases[] = {
        {"0", 1, 1, {20240103, 20240110}},
        {"9", 1, 1, {20240110}}, // the positions chart shows running plans only
        {"0", 2, 1, {}},
        {"0", 1, 0, {}},
        {"1", 1, 1, {}},
    };
    // The switch is set before the chart is made, and the bars from 20240102 on cover both plan
    // dates, so an empty list comes from the case's own setting and not from a missing day. No
    // draft exists yet, so no case may reserve room on the right.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.chartType) + "/" + std::to_string(c.period));
        CSystemInfo::GetInstance().m_bShowTradePlan = c.show;
        CQKLine& chart = Make(c.chartType, kStock);
        chart.SetDataType(4, c.period);
        Fill(chart, Days(20240102, 40));
        chart.RebuildTradePlanMarks();
        EXPECT_EQ(c.plans, Kinds(chart.GetTradePlanMarks(), OVERLAY_TRADEPLAN));
        EXPECT_EQ(0, chart.m_nTradePlanMargin);
    }
    // The message steps below need trade-plan marks on, whatever the last case of the table used.
    CSystemInfo::GetInstance().m_bShowTradePlan = 1;

    // 3178: the store changed; the plan being made adds a mark and room for its period.
    CQKLine& chart = Make("0", kStock);
    Fill(chart, Days(20240102, 40));
    pManager->AddPlan(plan(20240120, 1));
    // Index 35 is the day 20240209, five bars before the end of the 40. The draft is placed near
    // the right edge on purpose, so that its period can run past the last bar.
    CTradePlanData draft = plan(Days(20240102, 40)[35], 1);
    draft.m_nPeriod = 12;
    pManager->SetDraftPlan(draft);
    chart.DoMessage(3178, 0, 0);
    // The draft is not counted as a plan: the manager holds 3, while the chart shows 4 marks. The
    // draft's mark is the last and carries a special time instead of its day.
    EXPECT_EQ(3, pManager->GetPlanCount());
    const std::vector<int> marks = Kinds(chart.GetTradePlanMarks(), OVERLAY_TRADEPLAN);
    ASSERT_EQ(4u, marks.size());
    EXPECT_EQ(static_cast<int>(kDraftPlanTime), marks.back());
    // The room is counted in bars: the draft starts at bar 35 and lasts 12, so with 40 bars drawn
    // it needs 35 + 12 - 40 = 7 more.
    EXPECT_EQ(35 + 12 - chart.m_nEndDrawn, chart.m_nTradePlanMargin);
    // The page's refresh of the plan being made keeps the mark and recomputes the room.
    draft.m_nPeriod = 2;
    pManager->SetDraftPlan(draft);
    chart.RefreshPendingPlan();
    EXPECT_EQ(4u, Kinds(chart.GetTradePlanMarks(), OVERLAY_TRADEPLAN).size());
    EXPECT_EQ(2, chart.GetTradePlanMarks().GetDraftPlan()->m_plan.m_nPeriod);
    // With a period of 2 the draft ends within the bars, since 35 + 2 - 40 is -3. The room stops
    // at 0 and does not turn negative.
    EXPECT_EQ(0, chart.m_nTradePlanMargin);
    // Switch 3 off: no trade-plan marks and no room for them.
    chart.DoMessage(3089, 3, 1);
    EXPECT_TRUE(chart.GetTradePlanMarks().GetItems().empty());
    EXPECT_EQ(0, chart.m_nTradePlanMargin);
}

TEST_F(KLineExRightsTest, PositionsTipOnlyOnThePositionsDayChart)
{
    // The shared tip set has to exist before the loop, which goes through its instance pointer
    // directly.
    CFloatTipSet::EnsureInstance();
    struct Case
    {
        const char* chartType;
        short period;
        bool shown;
    } cases[] = {{"9", 1, true}, {"9", 2, false}, {"0", 1, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.chartType);
        CQKLine& chart = Make(c.chartType, kStock);
        chart.SetDataType(4, c.period);
        const CRect rc(40, 40, 48, 48);
        chart.ShowChiCangTip("2024.1.5 \r\n买入  10.50元  1000股", rc);
        // The search is by chart and rectangle. Charts of earlier cases are still alive with the
        // same rectangle, so leaving out the chart would let the first case's tip answer for the
        // later ones.
        EXPECT_EQ(c.shown, CFloatTipSet::Instance->Find(&chart, nullptr, &rc) != nullptr);
    }
}

TEST_F(KLineExRightsTest, SkinChangeLoadsTheMarkAndButtonImages)
{
    // SetUp has already loaded the images, so these two are removed first. Finding them again
    // shows that the skin change itself loaded them.
    for (const char* pszKey : {"chart_report_half", "chart_bigevent_normal"})
        SetChartImage(pszKey, nullptr);
    CQKLine& chart = Make("0", kStock);
    chart.OnSkinChanged();
    for (const char* pszKey : {"chart_report_half", "chart_report_year", "chart_report_quarterhalf",
                               "chart_report_quarteryear", "chart_report_quarter",
                               "chart_bigevent_selected", "chart_bigevent_normal"})
        EXPECT_NE(nullptr, GetChartImage(pszKey)) << pszKey;

    // Every skin item of the marks resolves in each template.
    for (const char* pszTemplate : {"blue", "black", "white"})
    {
        SCOPED_TRACE(pszTemplate);
        // The resources are looked up again after each selection, so every template is tested on
        // its own. TearDown restores the skin that was active before the test.
        m_skin.Select(PELVAR_PROGRAM_DIR "Skin/", pszTemplate);
        CResourceManager* pRes = CResourceManager::getInstance();
        for (int i = 25; i <= 31; ++i)
        {
            CString strKey;
            strKey.Format("color_ex%d", i);
            EXPECT_NE(SKIN_COLOR_UNSET, pRes->GetAppColor(strKey)) << strKey;
        }
        for (const char* pszImage : {"chart_tradeplan_updown", "chart_tradeplan_leftright",
                                     "chart_chuquan", "chart_ind_explain", "chart_indset"})
        {
            CImage* pImage = pRes->GetAppImage(pszImage);
            // An entry may be found and yet hold no picture, so the image is checked as well as
            // the pointer.
            EXPECT_TRUE(pImage != nullptr && !pImage->IsNull()) << pszImage;
        }
    }
}

TEST_F(KLineExRightsTest, GoodsTableMessageRebuildsTheMarks)
{
    CQKLine& chart = Make("0", kStock);
    // A chart without dividend records has no ex-rights marks. The record is added after this, so
    // the mark found at the end can come only from the rebuild that message 3180 starts.
    EXPECT_TRUE(Kinds(chart.GetNewsMarks(), OVERLAY_CQ).empty());
    CSystemInfo::GetInstance().m_nCurDate = 20261216;
    CFHSP record;
    record.m_dwGoodsID = kStock;
    record.m_dwDate = 20240612;
    record.m_nCash = 1000000;
    AddFHSP(record);
    chart.DoMessage(3180, 0, 0);
    EXPECT_EQ(std::vector<int>({20240612}), Kinds(chart.GetNewsMarks(), OVERLAY_CQ));
}

// ---- Against the test server ------------------------------------------------------------------

class KLineExRightsServerTest : public KLineExRightsTest
{
protected:
    // The client side is released while the server still runs, then the server stops, and the base
    // class takes down the windows and shared state last.
    void TearDown() override
    {
        requesttest::ReleaseDSNetwork();
        m_server.Stop();
        KLineExRightsTest::TearDown();
    }

    // The market's date is the same as the current date set in the test, so the client and the
    // server agree on which dividends are past. The order of these members matters: the series
    // service holds references to the other two and must be built after them and destroyed before
    // them.
    testkit::Market m_market{7, 20261216};
    testkit::QuoteServer m_server;
    testkit::SeriesService m_service{m_server, m_market};
};

// A real chart of a stock that paid dividends: adjusted bars with the ex-rights marks, then the
// button's click to the bars as traded and back.
TEST_F(KLineExRightsServerTest, ButtonSwitchesTheServedBarsBetweenTheModes)
{
    const DWORD id =
        requesttest::FirstGoods(m_market,
                                [this](const testkit::MarketGoods& g)
                                {
                                    // The stock must have a dividend dated after its first bar.
                                    // Without one, the first bar would cost the same in both modes
                                    // and the price comparison below would prove nothing. The
                                    // check for empty bars guards the call to front().
                                    if (g.cls != testkit::GoodsClass::AShare || g.suspended)
                                        return false;
                                    const auto bars = m_market.DayBars(g.id);
                                    for (const CFHSP& r : m_market.Dividends(g.id))
                                        if (!bars.empty() && r.m_dwDate > bars.front().date)
                                            return true;
                                    return false;
                                });
    ASSERT_NE(0u, id);
    ASSERT_NE(GetGoodsTable()->GetGoods(id, TRUE), nullptr);
    CSystemInfo::GetInstance().m_nCurDate = 20261216;
    const std::vector<CFHSP> dividends = m_market.Dividends(id);
    for (const CFHSP& record : dividends)
        AddFHSP(record);
    ASSERT_TRUE(m_server.Start());
    ASSERT_TRUE(requesttest::ConnectDSNetwork(m_server.Port()));
    // The host was created hidden, and a child of a hidden window is not painted, so the
    // screenshots need it shown. It is shown without taking the focus.
    m_host.ShowWindow(SW_SHOWNOACTIVATE);

    // This is the real block and not the counting one, because its requests have to reach the test
    // server.
    CBlockKLine chart;
    chart.SetParamers({{"charttype", "0"}});
    ASSERT_TRUE(chart.CreateBlock(&m_host, 160));
    chart.SetVisible(TRUE);
    chart.SetRect(CRect(0, 0, 800, 500));
    chart.OnSkinChanged();
    chart.SetGoods(id);
    const size_t nBars = m_market.DayBars(id).size();
    // The bars arrive through the event loop, so the test runs the loop until the count matches
    // the server's series. Anything read before that would be an empty or partial chart.
    ASSERT_TRUE(wqc::PumpUntil([&] { return chart.GetCount() == static_cast<int>(nBars); }));
    // Every bar on screen; one mark per dividend within them, at the bottom of the price pane.
    chart.m_nBarsShown = chart.GetCount();
    chart.ClampWindow();
    chart.UpdateView();
    size_t nShown = 0;
    // Marks exist for all dividends, but only those laid out have a place on the screen. The two
    // counts are therefore checked apart: at least one laid out, and as many marks in total as
    // there are dividends.
    for (COverlayItem* pItem : chart.GetNewsMarks().GetItems())
        if (pItem->m_nKind == OVERLAY_CQ && pItem->m_bLaidOut)
            ++nShown;
    EXPECT_GE(nShown, 1u);
    EXPECT_EQ(dividends.size(), Kinds(chart.GetNewsMarks(), OVERLAY_CQ).size());
    // The first bar's adjusted close is kept to compare the modes: it must change after the first
    // click and return after the second.
    const double dAdjusted = chart.GetClose(0);
    auto shoot = [&](const char* pszName)
    {
        // The chart is repainted at once before the picture is taken, so the file shows the
        // current mode and not the last painted one.
        chart.Invalidate(FALSE);
        pelvar::ProcessPendingEvents();
        ::UpdateWindow(chart.GetSafeHwnd());
        EXPECT_TRUE(
            pelvar::SaveWindowPng(chart.GetSafeHwnd(), testsupport::ScreenshotPath(pszName)));
    };
    shoot("kline-exrights-mode2.png");

    chart.OnBtnClickCQ(chart.GetExRightsButton());
    EXPECT_EQ(0, chart.GetCQType());
    // The click dropped the old bars, so a full count means that the series of the new mode has
    // arrived. Both modes have the same number of bars, which is why the price has to tell them
    // apart.
    ASSERT_TRUE(wqc::PumpUntil([&] { return chart.GetCount() == static_cast<int>(nBars); }));
    // The first bar lies before every dividend: as traded it differs from its adjusted price.
    EXPECT_NE(dAdjusted, chart.GetClose(0));
    EXPECT_FALSE(chart.GetExRightsButton()->IsSelected());
    shoot("kline-exrights-mode0.png");

    chart.OnBtnClickCQ(chart.GetExRightsButton());
    ASSERT_TRUE(wqc::PumpUntil([&] { return chart.GetCount() == static_cast<int>(nBars); }));
    EXPECT_EQ(2, chart.GetCQType());
    EXPECT_DOUBLE_EQ(dAdjusted, chart.GetClose(0));
    // This chart is a local object that TearDown does not know of, so its window is destroyed
    // here, before the object goes out of scope and before the host is taken down.
    chart.DestroyWindow();
}

} // namespace klineexrightstest
