// The K-line block: goods and period changes, the period caption, the request count, the bar
// buffer filled from the goods' series and following the newest bar, zoom and margin, the
// time-axis labels, and the whole road against the test server with a pushed bar.
#include "chart/blocks/BlockKLine.h"
#include "chart/blocks/ChartDialogSeam.h"
#include "chart/indicators/MLXSignal.h"
#include "chart/pane/ChartDateRow.h"
#include "chart/overlays/OverlayMine.h"
#include "chart/pane/ChartPane.h"
#include "core/base/SystemInfo.h"
#include "core/goods/FHSP.h"
#include "core/base/ShellServices.h"
#include "core/goods/Goods.h"
#include "core/goods/GoodsTable.h"
#include "core/groups/RecentlyViewed.h"
#include "core/quotes/ValueDataManager.h"
#include "core/series/DayData.h"
#include "platform/tavix/QNIndBase.h"
#include "platform/win/user/GuiApplication.h"
#include "platform/win/user/GuiTesting.h"
#include "platform/wqc/EventLoop.h"
#include "platform/wqframe/ResourceManager.h"
#include "shell/pages/XContext.h"
#include "testkit/Market.h"
#include "testkit/QuoteServer.h"
#include "testkit/SeriesService.h"
#include "tests/chart/ChartTestSupport.h"
#include "tests/core/RequestTestSupport.h"
#include "tests/support/ProgramSkin.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <numeric>
#include <string>
#include <vector>

namespace blockklinetest
{

// The tests pair this goods with index 1 and the Shenzhen one below with index 1399001; an index
// chart picks its extra series by that market.
constexpr DWORD kStock = 600000;
constexpr DWORD kSTStock = 600001;
constexpr DWORD kShenzhen = 1000001;
constexpr DWORD kFuture = 4000001;

// A K-line block that counts its requests.
class SpyKLine : public CBlockKLine
{
public:
    // Counts calls, not replies: the count moves before the base class runs, so a call is counted
    // whatever the base then does with it.
    void _RequestData() override
    {
        ++requests;
        CBlockKLine::_RequestData();
    }
    // Gives null both when the block holds no series and when the series is of another class, so
    // tests assert the pointer before using it. Changing the period can change the series, so
    // fetch it again after SetDataType.
    CNewDayData* Series() const { return dynamic_cast<CNewDayData*>(m_pSeries); }
    int requests = 0;
};

class KLineApp : public CWinApp
{
};

// Gives each test a skin, two indicators and named goods, and puts the shared state back
// afterwards. Tests drive the block without a server: Make sets the chart type and goods, and
// Serve writes bars straight into the series and announces them as a reply would.
class BlockKLineTest : public charttest::LibraryFixture
{
protected:
    // The GUI application comes first, then the skin, and only then the colours and fonts that are
    // loaded from it. The indicators decide the panes: MA is the main chart and becomes pane 0,
    // VOL becomes pane 1, and tests index panes and lines by that order.
    void SetUp() override
    {
        pelvar::EnsureGuiApplication();
        m_skin.Select(PELVAR_PROGRAM_DIR "Skin/", "blue");
        LoadSkinColors();
        LoadSkinFonts();
        Add(charttest::MakeInd("MA", "MA1:MA(CLOSE,5);"), TRUE);
        Add(charttest::MakeInd("VOL", "VOLUME:VOL,VOLSTICK;MA1:MA(VOL,5);"), FALSE);
        // The names matter to the block: the "*ST" prefix is what halves the price limit in a test
        // below. Asking for the goods with TRUE here lets later tests look them up with FALSE and
        // use the result directly.
        for (auto [id, name] : {std::pair<DWORD, const char*>{kStock, "浦发银行"},
                                {kSTStock, "*ST邯钢"},
                                {kShenzhen, "平安银行"},
                                {kFuture, "IF当月"},
                                {1, "上证指数"},
                                {1399001, "深证成指"}})
            goodstest::SetName(*GetGoodsTable()->GetGoods(id, TRUE), name);
        // Tests replace single hooks with their own lambdas, so the whole seam is copied here and
        // written back in TearDown; otherwise one test's hooks would still be called in the next.
        m_savedHooks = GetChartDialogSeam();
    }
    void TearDown() override
    {
        GetChartDialogSeam() = m_savedHooks;
        CValueDataManager::GetInstance().Clear();
        CRecentlyViewed::GetInstance().Unload();
        // The colours and fonts were loaded from the test's skin, so they must be loaded again
        // after the old skin is back, not before.
        m_skin.Restore();
        LoadSkinColors();
        LoadSkinFonts();
    }

    // The indicator is taken by value, so the main-chart flag is set on this copy before it goes
    // into the library.
    static void Add(CQNInd ind, BOOL bMainChart)
    {
        ind.m_bMainChart = bMainChart;
        Library().m_arrInd.Add(ind);
    }
    // A chart of the type with its default layout and a goods.
    static void Make(SpyKLine& chart, const char* pszChartType, DWORD dwGoodsID)
    {
        // The type must be set before the goods: SetGoods looks at the chart type to force the
        // number of bars shown and the ex-rights mode, and it sends the first request.
        chart.SetParamers({{"charttype", pszChartType}});
        chart.SetGoods(dwGoodsID);
    }
    // The series holds n day bars from 2024-01-01 on (closes 10, 10.1, ...), the server's total
    // is nTotal (the held count for -1); the update is announced.
    static void Serve(SpyKLine& chart, int n, long long nTotal = -1, double dLastClose = 0)
    {
        CNewDayData* pDay = chart.Series();
        ASSERT_NE(pDay, nullptr);
        pDay->m_arrFDay.RemoveAll();
        ++pDay->m_nRebuildCount; // served anew, as a reply rebuilds them
        // Closes rise by 0.1 and volumes by 1, so a bar's values follow from its index: bar 149
        // closes at 24.9 and bar 200 has a volume of 1200. Tests compute their expected numbers
        // from this.
        for (int i = 0; i < n; ++i)
        {
            CFDay bar;
            bar.m_dwTime = charttest::DayAfter(2024, 1, 1, i);
            // Only the last bar takes dLastClose, and 0 means no replacement. Serving one bar more
            // therefore returns the formerly last bar to its regular close.
            bar.m_dClose = i + 1 == n && dLastClose != 0 ? dLastClose : 10 + 0.1 * i;
            bar.m_dOpen = bar.m_dClose - 0.05;
            bar.m_dHigh = bar.m_dClose + 0.2;
            bar.m_dLow = bar.m_dClose - 0.2;
            bar.m_dVolume = 1000 + i;
            bar.m_dAmount = bar.m_dVolume * bar.m_dClose;
            pDay->m_arrFDay.Add(bar);
        }
        // The total is compared as long long and cut to INT_MAX before the cast, so an oversized
        // argument cannot wrap to a negative count.
        pDay->m_nTotalCount =
            static_cast<int>(nTotal < 0 ? n : std::min<long long>(nTotal, INT_MAX));
        // The stamp has to move before the listeners are told; a notification with unchanged
        // stamps makes the chart load nothing.
        ++pDay->m_nUpdateCount;
        pDay->NotifyDataListeners();
    }
    static double LastValue(const CChartPane* pPane, int nLine, int nBar)
    {
        return pPane->m_pInd->m_aExp[nLine].GetValue(nBar);
    }

    testsupport::ProgramSkin m_skin;
    KLineApp m_winApp;
    ChartDialogSeam m_savedHooks;
};

// ---- Goods --------------------------------------------------------------------------------

TEST_F(BlockKLineTest, SameGoodsAndModeChangeNothing)
{
    // SetGoods returns 1 for a change and 0 for none, and only a change sends a request. The
    // comparison covers the goods and the page's ex-rights mode together.
    SpyKLine chart;
    CXContext context;
    context.m_dwExRights = 2;
    chart.SetContext(&context);
    Make(chart, "0", kStock);
    EXPECT_EQ(1, chart.requests);
    ASSERT_NE(chart.Series(), nullptr);
    EXPECT_EQ(0, chart.SetGoods(kStock));
    EXPECT_EQ(1, chart.requests);
    // Another ex-rights mode of the page is a change, for the same goods.
    context.m_dwExRights = 1;
    EXPECT_EQ(1, chart.SetGoods(kStock));
    EXPECT_EQ(2, chart.requests);
    // The new mode must reach both the block and the series it asks for, or the bars would be
    // adjusted differently from what the chart believes.
    EXPECT_EQ(1, chart.m_byExRights);
    EXPECT_EQ(1, chart.Series()->m_cAdjust);
}

// Types 1, 4 and 9 force 80 bars and ex-rights mode 2 although the page says 0. Type 2 forces 100
// bars but keeps the page's mode, and types 0 and 3 leave both alone.
TEST_F(BlockKLineTest, SmallChartsForceBarsAndExRightsMode)
{
    const struct
    {
        const char* type;
        int nShown;
        BYTE byMode;
    } cases[] = {{"0", 55, 0}, {"1", 80, 2}, {"2", 100, 0},
                 {"3", 55, 0}, {"4", 80, 2}, {"9", 80, 2}};
    for (const auto& c : cases)
    {
        SpyKLine chart;
        CXContext context;
        context.m_dwExRights = 0;
        chart.SetContext(&context);
        chart.SetParamers({{"charttype", c.type}});
        // 55 is none of the forced counts, so a kept value can be told from a forced one.
        chart.m_nBarsShown = 55;
        ASSERT_EQ(1, chart.SetGoods(kStock)) << c.type;
        EXPECT_EQ(c.nShown, chart.m_nBarsShown) << c.type;
        EXPECT_EQ(c.byMode, chart.m_byExRights) << c.type;
    }
}

// Going back to the ordinary stock must restore 0.1, which shows that the ratio is set anew with
// each of these goods changes and not just lowered once.
TEST_F(BlockKLineTest, SpecialTreatmentHalvesTheLimit)
{
    SpyKLine chart;
    Make(chart, "0", kSTStock);
    EXPECT_DOUBLE_EQ(0.05, chart.GetCalcMLX().GetLimitRatio());
    chart.SetGoods(kStock);
    EXPECT_DOUBLE_EQ(0.1, chart.GetCalcMLX().GetLimitRatio());
}

// A future refers to its previous settlement price and falls back to the previous close when the
// settlement is 0; a stock uses the previous close. The raw integers scale by goods: 38500 becomes
// 3850.0 for the future, 10500 becomes 10.5 for the stock.
TEST_F(BlockKLineTest, ReferencePriceOfTheGoods)
{
    CGoods* pFuture = GetGoodsTable()->GetGoods(kFuture, FALSE);
    pFuture->m_nPreClose = 38000;
    pFuture->m_nPreSettle = 38500;
    CGoods* pStock = GetGoodsTable()->GetGoods(kStock, FALSE);
    pStock->m_nPreClose = 10500;
    {
        SpyKLine chart;
        // Before any goods the chart has a band of 0.5 to 1.5 around a reference of 1, so the
        // price range is not empty and the reference is not zero.
        EXPECT_DOUBLE_EQ(1.0, chart.m_dRefPrice); // before any goods
        EXPECT_DOUBLE_EQ(1.5, chart.m_dDayHigh);
        EXPECT_DOUBLE_EQ(0.5, chart.m_dDayLow);
        Make(chart, "0", kFuture);
        EXPECT_DOUBLE_EQ(3850.0, chart.m_dRefPrice); // the settlement price, in tenths
        chart.SetGoods(kStock);
        EXPECT_DOUBLE_EQ(10.5, chart.m_dRefPrice);
    }
    // The settlement is cleared after the first chart is gone, and a new chart reads the goods
    // afresh: 38000 gives 3800.0.
    pFuture->m_nPreSettle = 0;
    SpyKLine chart;
    Make(chart, "0", kFuture);
    EXPECT_DOUBLE_EQ(3800.0, chart.m_dRefPrice);
}

TEST_F(BlockKLineTest, IndexChartFollowsTheGoodsMarketIndex)
{
    SpyKLine chart;
    Make(chart, "4", kShenzhen);
    ASSERT_EQ(1u, chart.GetExtraSeries().size());
    EXPECT_EQ(1399001, chart.GetExtraSeries().front().nGoodsID);
    // The size must stay 1 after the change: the new market's index replaces the old one and is
    // not added beside it.
    chart.SetGoods(kStock);
    ASSERT_EQ(1u, chart.GetExtraSeries().size());
    EXPECT_EQ(1, chart.GetExtraSeries().front().nGoodsID);
    // Other chart types draw no index.
    SpyKLine plain;
    Make(plain, "0", kShenzhen);
    EXPECT_TRUE(plain.GetExtraSeries().empty());
}

// ---- Data type ------------------------------------------------------------------------------

TEST_F(BlockKLineTest, NewPeriodGoesBackToTheNewestHundredBars)
{
    // The window is first shrunk to 40 bars and scrolled back to end at 150 of 300, so that both
    // the reset count and the return to the newest bar can be seen.
    SpyKLine chart;
    Make(chart, "1", kStock);
    Serve(chart, 300);
    chart.m_nBarsShown = 40;
    chart.m_nEndDrawn = 150;
    // Setting the end by hand leaves the first drawn bar stale; ClampWindow brings it in line with
    // the end and the number of bars shown.
    chart.ClampWindow();
    chart.SetDataType(4, 2);
    EXPECT_EQ(100, chart.m_nBarsShown); // also on the small chart
    EXPECT_EQ(2, chart.m_nPeriod);
    ASSERT_NE(chart.Series(), nullptr);
    EXPECT_EQ(2, chart.Series()->m_sPeriod);
    // The old period's bars are dropped at once, so nothing is drawn in the new period until its
    // own series is served.
    EXPECT_EQ(0, chart.GetCount());
    Serve(chart, 120);
    // With 100 bars shown the window runs from 120 - 100 = 20 up to, but not including, 120.
    // m_nEndDrawn is one past the last drawn bar.
    EXPECT_EQ(120, chart.m_nEndDrawn);
    EXPECT_EQ(20, chart.m_nFirstDrawn);
}

// A pair with a zero in either half is dropped whole, so the initial pair 4 and 1 stays. Without
// goods a valid pair is only stored: no request goes out and the zoom is kept, unlike the reset to
// 100 bars when goods are set.
TEST_F(BlockKLineTest, ZeroPairsAreIgnoredAndNoGoodsStoresThePair)
{
    SpyKLine chart;
    chart.SetParamers({{"charttype", "0"}});
    chart.SetDataType(0, 2);
    chart.SetDataType(3, 0);
    EXPECT_EQ(4, chart.m_nDataType);
    EXPECT_EQ(1, chart.m_nPeriod);
    chart.m_nBarsShown = 30;
    chart.SetDataType(3, 15);
    EXPECT_EQ(3, chart.m_nDataType);
    EXPECT_EQ(15, chart.m_nPeriod);
    EXPECT_EQ(30, chart.m_nBarsShown);
    EXPECT_EQ(0, chart.requests);
    // The goods then asks for the stored pair.
    chart.SetGoods(kStock);
    ASSERT_NE(chart.Series(), nullptr);
    EXPECT_EQ(3, chart.Series()->m_sDataType);
    EXPECT_EQ(15, chart.Series()->m_sPeriod);
}

// Lives outside the test so that the captureless hook lambda can reach it, and is reset at the
// start of the test that uses it.
int g_hides = 0;

// The hide hook runs for each period other than 4 and 1, even when the pair has not changed. The
// counts go 0, 1, 2 for the repeated pair, 3 for minute bars, and stay at 3 on the return to day
// bars.
TEST_F(BlockKLineTest, HistoryPopupStaysOnlyForDayBars)
{
    g_hides = 0;
    GetChartDialogSeam().hideHistoryChart = [] { ++g_hides; };
    SpyKLine chart;
    Make(chart, "0", kStock);
    chart.SetDataType(4, 1);
    EXPECT_EQ(0, g_hides);
    chart.SetDataType(4, 2);
    EXPECT_EQ(1, g_hides);
    chart.SetDataType(4, 2); // unchanged, still hidden
    EXPECT_EQ(2, g_hides);
    chart.SetDataType(3, 5);
    EXPECT_EQ(3, g_hides);
    chart.SetDataType(4, 1);
    EXPECT_EQ(3, g_hides);
}

int g_afterLogins = 0;
bool g_popupShown = false;

// After a login the series is asked again on the new link, and a shown history popup gets the
// link too.
TEST_F(BlockKLineTest, LoginAsksTheSeriesAgain)
{
    g_afterLogins = 0;
    g_popupShown = false;
    ChartDialogSeam& hooks = GetChartDialogSeam();
    // The visibility hook reads the flag when it is called, so the test can show the popup between
    // two logins without replacing the hook.
    hooks.isHistoryChartVisible = [] { return g_popupShown; };
    hooks.historyChartAfterLogin = [](CXContext*) { ++g_afterLogins; };
    SpyKLine chart;
    Make(chart, "0", kStock);
    CNewDayData* pSeries = chart.Series();
    ASSERT_NE(pSeries, nullptr);
    chart.OnAfterLogin(1);
    // One request came from setting the goods, the second from the login.
    EXPECT_EQ(2, chart.requests);
    EXPECT_EQ(pSeries, chart.Series()); // the same shared series, asked again
    // One listener after the second request means the block did not register itself with the
    // shared series twice, which would load each update twice.
    EXPECT_EQ(1, pSeries->GetListenerCount());
    EXPECT_EQ(0, g_afterLogins);
    g_popupShown = true;
    chart.OnAfterLogin(1);
    EXPECT_EQ(1, g_afterLogins);
}

// The message carries the data type in its first parameter and the period in its second, and the
// block answers 1 when it has taken them.
TEST_F(BlockKLineTest, PageHandsTheDataTypeThroughItsBroadcast)
{
    SpyKLine chart;
    Make(chart, "0", kStock);
    EXPECT_EQ(1, chart.DoMessage(WM_CHART_SET_DATATYPE, 3, 30));
    EXPECT_EQ(3, chart.m_nDataType);
    EXPECT_EQ(30, chart.m_nPeriod);
}

// ---- Requests and bars ----------------------------------------------------------------------

TEST_F(BlockKLineTest, PeriodCaptionUnderTheChartOfTheSmallChartTypes)
{
    CWnd host;
    ASSERT_TRUE(host.CreateEx(0, nullptr, "host", WS_POPUP, 0, 0, 500, 400, nullptr, nullptr));
    pelvar::StartDrawRecording(host.GetSafeHwnd());
    // Only the low 24 bits are compared, here and on the recorded colour, so anything kept in the
    // top byte does not count.
    const COLORREF clrText = CResourceManager::getInstance()->GetAppColor("text") & 0xFFFFFF;
    struct Caption
    {
        short nDataType;
        short nPeriod;
        const char* pszCaption; // empty: none drawn
    };
    // Day-type data (4) has captions for periods 1 to 4 and minute data (3) for 5, 15, 30 and 60.
    // Other periods and data types must draw no text at all, not an empty or wrong one.
    const Caption captions[] = {
        {4, 1, "日K"},   {4, 2, "周K"}, {4, 3, "月K"}, {4, 4, "季线"},  {4, 5, ""},
        {4, 6, ""},      {4, -1, ""},   {3, 5, "5分"}, {3, 15, "15分"}, {3, 30, "30分"},
        {3, 60, "60分"}, {3, 1, ""},    {3, -1, ""},   {2, 0, ""},      {13, 0, ""},
    };
    const struct
    {
        const char* pszType;
        bool bCaption;
    } types[] = {{"0", false}, {"1", true},  {"2", true}, {"4", true},
                 {"6", true},  {"7", false}, {"9", true}};
    for (const auto& type : types)
        for (const Caption& c : captions)
        {
            SCOPED_TRACE(::testing::Message() << "chart type " << type.pszType << ", data type "
                                              << c.nDataType << ", period " << c.nPeriod);
            SpyKLine chart;
            // The data type and period are written straight into the fields, since SetDataType
            // ignores pairs with a zero and the table holds some.
            chart.SetParamers({{"charttype", type.pszType}});
            chart.m_nDataType = c.nDataType;
            chart.m_nPeriod = c.nPeriod;
            chart.m_rcChart = CRect(60, 10, 400, 300);
            // Called for its side effect: it empties the recording, so the texts collected below
            // come from this round's DrawExtra alone.
            pelvar::TakeDrawRecording(host.GetSafeHwnd());
            {
                // The inner block ends the device context before the recording is taken.
                CClientDC dc(&host);
                chart.DrawExtra(&dc);
            }
            std::vector<pelvar::DrawCall> texts;
            for (const pelvar::DrawCall& call : pelvar::TakeDrawRecording(host.GetSafeHwnd()))
                if (call.op == "TextOut")
                    texts.push_back(call);
            if (!type.bCaption || *c.pszCaption == '\0')
            {
                // The streamed front() is evaluated only when the expectation fails, that is when
                // there is at least one text, so it does not touch an empty vector.
                EXPECT_TRUE(texts.empty()) << texts.front().text;
                continue;
            }
            ASSERT_EQ(1u, texts.size());
            EXPECT_EQ(c.pszCaption, texts[0].text);
            // The chart's rectangle is (60, 10, 400, 300), so the caption starts left of the chart
            // at 25 and three pixels below its bottom edge.
            EXPECT_EQ(25, texts[0].rect.left);
            EXPECT_EQ(303, texts[0].rect.top);
            EXPECT_EQ(clrText, texts[0].color & 0xFFFFFF);
        }
    pelvar::StopDrawRecording(host.GetSafeHwnd());
    host.DestroyWindow();
}

// The count is negative and covers at least the bars shown. For type 3 it is the larger of the
// window and the bars from the first drawn to the end: 300 - 150 = 150 beats 100. Types 0 and 6
// ask for 20 more in the same place. From bar 290 only 10 bars remain, so the window of 50
// decides.
TEST_F(BlockKLineTest, RequestCount)
{
    const struct
    {
        const char* type;
        int nCount;
        int nFirst;
        int nShown;
        int nExpected;
    } cases[] = {
        {"0", 300, 200, 100, -120}, {"6", 300, 200, 100, -120}, {"3", 300, 200, 100, -100},
        {"3", 300, 150, 100, -150}, {"0", 0, 0, 100, -100},     {"0", 300, 290, 50, -50},
    };
    for (const auto& c : cases)
    {
        SpyKLine chart;
        chart.SetParamers({{"charttype", c.type}});
        // The window fields are set by hand, with no goods and no bar buffer, so the result
        // depends on these numbers and the chart type alone.
        chart.m_nCount = c.nCount;
        chart.m_nFirstDrawn = c.nFirst;
        chart.m_nBarsShown = c.nShown;
        EXPECT_EQ(c.nExpected, chart.GetRequestCount()) << c.type << " " << c.nFirst;
    }
}

TEST_F(BlockKLineTest, BufferFollowsTheSeries)
{
    SpyKLine chart;
    Make(chart, "0", kStock);
    Serve(chart, 150);
    EXPECT_EQ(150, chart.GetCount());
    // The buffer is sized with 100 bars to spare, so appended bars fit without a new allocation:
    // 150 bars give 250, and 300 bars later give 400.
    EXPECT_EQ(250, chart.GetCapacity());
    EXPECT_EQ(0, chart.m_nValidBegin);
    EXPECT_EQ(150, chart.m_nEndDrawn);
    EXPECT_EQ(50, chart.m_nFirstDrawn);
    EXPECT_DOUBLE_EQ(10 + 0.1 * 149, chart.GetClose(149));

    // More bars on the server than held: the held ones are the newest, blanks before them.
    Serve(chart, 150, 200);
    EXPECT_EQ(200, chart.GetCount());
    EXPECT_EQ(250, chart.GetCapacity()); // still room
    // 200 on the server less 150 held leaves 50 blanks in front. m_nValidBegin is the first real
    // bar, so held bar 0 sits at index 50, and the blanks read as 0 in price and time.
    EXPECT_EQ(50, chart.m_nValidBegin);
    EXPECT_EQ(0.0, chart.GetClose(49));
    EXPECT_EQ(0u, chart.GetTime(10));
    EXPECT_DOUBLE_EQ(10.0, chart.GetClose(50));
    EXPECT_EQ(200, chart.m_nEndDrawn);

    // 300 bars no longer fit the 250, so the buffer grows; the total equals the bars held again,
    // so the blanks disappear.
    Serve(chart, 300);
    EXPECT_EQ(400, chart.GetCapacity());
    EXPECT_EQ(0, chart.m_nValidBegin);

    // A total that would size a buffer of gigabytes counts as the bars held; so does one below.
    Serve(chart, 50, INT_MAX);
    EXPECT_EQ(50, chart.GetCount());
    // A total of 10 with 60 bars held would make the number of blanks negative, so the 60 held
    // bars count.
    Serve(chart, 60, 10);
    EXPECT_EQ(60, chart.GetCount());
    EXPECT_EQ(0, chart.m_nValidBegin);
}

TEST_F(BlockKLineTest, MonthBarsOfAllTheServersDaysLeaveNoBlankBars)
{
    SpyKLine chart;
    Make(chart, "0", kStock);
    // Fetch the series only after this call, because it is the month series that must be filled,
    // not the day series Make asked for.
    chart.SetDataType(4, 3);
    CNewDayData* pMonths = chart.Series();
    ASSERT_NE(pMonths, nullptr);
    // The server's 400 days, all of them held: the server's total counts days.
    pMonths->m_arrDay.RemoveAll();
    for (int i = 0; i < 400; ++i)
    {
        CDay day;
        day.m_dwTime = charttest::DayAfter(2024, 1, 1, i);
        day.m_dwOpen = day.m_dwHigh = day.m_dwLow = day.m_dwClose = 10000 + 10 * i;
        day.m_xVolume = 100;
        pMonths->m_arrDay.Add(day);
    }
    // The days are folded into month bars in m_arrFDay, the array the chart reads. 400 days from
    // 2024-01-01 end on 2025-02-03, which makes 14 months.
    pMonths->BuildPeriodBars();
    pMonths->m_nTotalCount = 400;
    ++pMonths->m_nUpdateCount;
    pMonths->NotifyDataListeners();
    const int nMonths = static_cast<int>(pMonths->m_arrFDay.GetSize());
    // Guards the test's own input: the month count must be far below 400 for the comparison to
    // mean anything. Taking 400 as a count of bars would put 386 blanks before the 14 months.
    ASSERT_GT(nMonths, 12);
    ASSERT_LT(nMonths, 20);
    EXPECT_EQ(nMonths, chart.GetCount());
    EXPECT_EQ(0, chart.m_nValidBegin);
    EXPECT_EQ(0, chart.m_nFirstDrawn);
    EXPECT_EQ(nMonths, chart.m_nEndDrawn);
    EXPECT_NE(0u, chart.GetTime(0));
}

// The chart follows when its window ended at the newest bar before the update: 150 becomes 151 and
// the first drawn bar moves from 50 to 51. A window ending at 120 of 151 stays at 20 to 120 when
// bar 152 arrives.
TEST_F(BlockKLineTest, NewBarsFollowOnlyAChartAtTheNewestBar)
{
    SpyKLine chart;
    Make(chart, "0", kStock);
    Serve(chart, 150);
    Serve(chart, 151);
    EXPECT_EQ(151, chart.m_nEndDrawn);
    EXPECT_EQ(51, chart.m_nFirstDrawn);
    // Scrolled back: the window stays where the user put it.
    chart.m_nEndDrawn = 120;
    chart.ClampWindow();
    Serve(chart, 152);
    EXPECT_EQ(120, chart.m_nEndDrawn);
    EXPECT_EQ(20, chart.m_nFirstDrawn);
}

TEST_F(BlockKLineTest, UnchangedStampsLoadNothing)
{
    SpyKLine chart;
    Make(chart, "0", kStock);
    Serve(chart, 100);
    CNewDayData* pDay = chart.Series();
    // Changes the bar behind the chart's back, without moving a counter, so an unchanged close in
    // the chart proves that it skipped the load.
    pDay->m_arrFDay[99].m_dClose = 55;
    pDay->NotifyDataListeners(); // the series' stamp did not move
    EXPECT_DOUBLE_EQ(10 + 0.1 * 99, chart.GetClose(99));
    ++pDay->m_nUpdateCount;
    pDay->NotifyDataListeners();
    EXPECT_DOUBLE_EQ(55.0, chart.GetClose(99));
    // A moved goods counter is a change too.
    pDay->m_arrFDay[99].m_dClose = 56;
    // Here the series' own stamp stays still and only the goods' counter moves; the chart has to
    // compare both before it decides to skip.
    ++GetGoodsTable()->GetGoods(kStock, FALSE)->m_pnUpdateCount[2];
    pDay->NotifyDataListeners();
    EXPECT_DOUBLE_EQ(56.0, chart.GetClose(99));
}

// The indicators follow a changed last bar through the bar log, to the value a fresh chart
// computes from the same bars.
TEST_F(BlockKLineTest, ChangedLastBarUpdatesTheIndicators)
{
    SpyKLine chart;
    Make(chart, "0", kStock);
    Serve(chart, 200);
    ASSERT_EQ(2u, chart.GetPanes().size());
    const CChartPane* pPrice = chart.GetPanes()[0];
    const CChartPane* pVolume = chart.GetPanes()[1];
    // The closes rise evenly, so the mean of bars 195 to 199 equals the mean of the two outer
    // ones: (29.5 + 29.9) / 2 = 29.7.
    EXPECT_NEAR((10 + 0.1 * 195 + 10 + 0.1 * 199) / 2, LastValue(pPrice, 0, 199), 1e-9);
    Serve(chart, 200, -1, 30.0);
    // Bar 199 returns from 30.0 to its regular 29.9 while the new bar 200 closes at 31.0, so the
    // indicators must take up two changed bars, not just the appended one.
    Serve(chart, 201, -1, 31.0);
    EXPECT_DOUBLE_EQ(1200.0, LastValue(pVolume, 0, 200));
    SpyKLine fresh;
    Make(fresh, "0", kStock);
    Serve(fresh, 201, -1, 31.0);
    // The range starts before the changed bars and reaches the end, so it also covers five-bar
    // means that mix untouched and changed bars. The comparison is exact, without a tolerance.
    for (int i = 190; i <= 200; ++i)
    {
        EXPECT_EQ(LastValue(fresh.GetPanes()[0], 0, i), LastValue(pPrice, 0, i)) << i;
        EXPECT_EQ(LastValue(fresh.GetPanes()[1], 1, i), LastValue(pVolume, 1, i)) << i;
    }
}

// A wandering price whose signature signals buy and sell and whose towers turn, with volumes
// that now and then exceed their recent mean.
CFDay WavyDayBar(int i, double dCloseShift = 0)
{
    CFDay bar;
    bar.m_dwTime = charttest::DayAfter(2024, 1, 1, i);
    bar.m_dClose = 10 + 2 * std::sin(i / 9.0) + 0.3 * std::sin(i * 1.7) + 0.01 * i + dCloseShift;
    // The open is derived from the shifted close, and high and low from both, so a shift moves the
    // whole bar and keeps its body and its high above its low. The volume does not depend on the
    // shift.
    bar.m_dOpen = bar.m_dClose - 0.2 * std::sin(i * 0.7 + 1);
    bar.m_dHigh = std::max(bar.m_dOpen, bar.m_dClose) + 0.1;
    bar.m_dLow = std::min(bar.m_dOpen, bar.m_dClose) - 0.1;
    // Volumes lie between 800 and 1299 and jump where the remainder wraps: bar 13 has 800 + 481 =
    // 1281, bar 14 has 800 + 518 % 500 = 818.
    bar.m_dVolume = 800 + (i * 37) % 500;
    bar.m_dAmount = bar.m_dVolume * bar.m_dClose;
    return bar;
}

// Raises the rebuild count as well as the update count, so the chart takes the bars whole. The
// total equals the number of bars, so no blanks are put in front.
void ServeDayBarsWhole(SpyKLine& chart, const std::vector<CFDay>& bars)
{
    CNewDayData* pDay = chart.Series();
    ASSERT_NE(pDay, nullptr);
    pDay->m_arrFDay.RemoveAll();
    ++pDay->m_nRebuildCount;
    for (const CFDay& bar : bars)
        pDay->m_arrFDay.Add(bar);
    pDay->m_nTotalCount = static_cast<int>(bars.size());
    ++pDay->m_nUpdateCount;
    pDay->NotifyDataListeners();
}

bool SameBits(double a, double b)
{
    // Comparing the bytes lets two identical NaN values count as equal, which == would not, and
    // tells 0.0 from -0.0.
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Everything a push recomputes, against a chart that loaded the same bars whole: the
// indicators' lines, the signature signals, the tower series and the time axis.
void ExpectSameAsWhole(SpyKLine& pushed, SpyKLine& whole, const std::string& what)
{
    // The sizes are asserted before anything is indexed by them. A failed assertion leaves only
    // this helper; the calling test goes on with its next step, so the step's name is part of each
    // message.
    const int n = whole.GetCount();
    ASSERT_EQ(n, pushed.GetCount()) << what;
    ASSERT_EQ(whole.GetPanes().size(), pushed.GetPanes().size()) << what;
    for (size_t p = 0; p < whole.GetPanes().size(); ++p)
    {
        const CQNIndBase* pWant = whole.GetPanes()[p]->m_pInd;
        const CQNIndBase* pGot = pushed.GetPanes()[p]->m_pInd;
        ASSERT_EQ(pWant->m_aExp.GetSize(), pGot->m_aExp.GetSize()) << what;
        // The scales the panes are drawn with.
        const CChartPane& want = *whole.GetPanes()[p];
        const CChartPane& got = *pushed.GetPanes()[p];
        // The scales are compared exactly: a push that updates the lines but keeps an old maximum
        // or minimum would draw right values at wrong heights.
        EXPECT_EQ(want.m_axePrice.m_dMax, got.m_axePrice.m_dMax) << what << ": pane " << p;
        EXPECT_EQ(want.m_axePrice.m_dMin, got.m_axePrice.m_dMin) << what << ": pane " << p;
        EXPECT_EQ(want.m_axeLine.m_dMax, got.m_axeLine.m_dMax) << what << ": pane " << p;
        EXPECT_EQ(want.m_axeLine.m_dMin, got.m_axeLine.m_dMin) << what << ": pane " << p;
        for (INT_PTR k = 0; k < pWant->m_aExp.GetSize(); ++k)
            for (int i = 0; i < n; ++i)
                ASSERT_TRUE(SameBits(pWant->m_aExp[k].GetValue(i), pGot->m_aExp[k].GetValue(i)))
                    << what << ": pane " << p << " line " << k << " bar " << i;
    }
    const CCalcMLX& mlxWant = whole.GetCalcMLX();
    const CCalcMLX& mlxGot = pushed.GetCalcMLX();
    // The result count is checked first because the per-bar arrays are only meaningful up to it.
    ASSERT_EQ(mlxWant.m_nResult, mlxGot.m_nResult) << what;
    for (int i = 0; i < n; ++i)
    {
        ASSERT_EQ(mlxWant.m_pFlag[i], mlxGot.m_pFlag[i]) << what << ": bar " << i;
        ASSERT_EQ(mlxWant.m_pBuy[i], mlxGot.m_pBuy[i]) << what << ": bar " << i;
        ASSERT_EQ(mlxWant.m_pSell[i], mlxGot.m_pSell[i]) << what << ": bar " << i;
        ASSERT_EQ(mlxWant.m_pHold[i], mlxGot.m_pHold[i]) << what << ": bar " << i;
    }
    // Nothing is left past the newest bar from a longer or other history.
    for (int i = n; i < pushed.GetCapacity(); ++i)
    {
        ASSERT_EQ(0, mlxGot.m_pFlag[i]) << what << ": bar " << i;
        ASSERT_EQ(0, pushed.GetCalcTWR().m_pDir[i]) << what << ": bar " << i;
        ASSERT_EQ(0.0, pushed.GetCalcTWR().m_pPrice1[i]) << what << ": bar " << i;
    }
    const CCalcTWR& twrWant = whole.GetCalcTWR();
    const CCalcTWR& twrGot = pushed.GetCalcTWR();
    ASSERT_EQ(twrWant.m_nResult, twrGot.m_nResult) << what;
    for (int i = 0; i < n; ++i)
    {
        ASSERT_EQ(twrWant.m_pDir[i], twrGot.m_pDir[i]) << what << ": bar " << i;
        ASSERT_TRUE(SameBits(twrWant.m_pPrice1[i], twrGot.m_pPrice1[i])) << what << ": " << i;
        ASSERT_TRUE(SameBits(twrWant.m_pPrice2[i], twrGot.m_pPrice2[i])) << what << ": " << i;
        ASSERT_TRUE(SameBits(twrWant.m_pPrice3[i], twrGot.m_pPrice3[i])) << what << ": " << i;
    }
    EXPECT_EQ(whole.m_nFirstDrawn, pushed.m_nFirstDrawn) << what;
    EXPECT_EQ(whole.m_nEndDrawn, pushed.m_nEndDrawn) << what;
    EXPECT_EQ(whole.GetTimeAxis().m_dMin, pushed.GetTimeAxis().m_dMin) << what;
    EXPECT_EQ(whole.GetTimeAxis().m_dMax, pushed.GetTimeAxis().m_dMax) << what;
    // The labels are compared by position, time, style and text, since an appended bar shifts the
    // window and can move or drop a label even when the other bars are unchanged.
    const auto& labelsWant = whole.GetDateRow()->m_labels;
    const auto& labelsGot = pushed.GetDateRow()->m_labels;
    ASSERT_EQ(labelsWant.size(), labelsGot.size()) << what;
    for (size_t k = 0; k < labelsWant.size(); ++k)
    {
        EXPECT_EQ(labelsWant[k].x, labelsGot[k].x) << what << ": label " << k;
        EXPECT_EQ(labelsWant[k].dwTime, labelsGot[k].dwTime) << what << ": label " << k;
        EXPECT_EQ(labelsWant[k].nStyle, labelsGot[k].nStyle) << what << ": label " << k;
        EXPECT_EQ(labelsWant[k].strText, labelsGot[k].strText) << what << ": label " << k;
    }
}

// Pushes that move the newest bar or append one update only the tail of the bars, the
// signature signals and the towers; each step must leave the chart as a chart that loaded the
// same bars whole. A rebuilt series (another bar changed in the middle) is taken whole again.
TEST_F(BlockKLineTest, PushedBarsLeaveTheChartAsLoadedWhole)
{
    std::vector<CFDay> bars;
    for (int i = 0; i < 240; ++i)
        bars.push_back(WavyDayBar(i));
    SpyKLine pushed;
    Make(pushed, "0", kStock);
    // The rectangle has to be set before the bars are served, because the time axis and its labels
    // are laid out by the chart's width. The whole chart below gets the same one.
    pushed.m_rcChart = CRect(75, 0, 900, 500);
    ServeDayBarsWhole(pushed, bars);
    ASSERT_EQ(240, pushed.GetCount());
    enum Kind
    {
        kLast,    // the newest bar moves
        kNew,     // a bar is appended
        kRebuilt, // the series is built anew with an older bar changed
    };
    // The steps run on one chart and build on each other, so a leftover of an earlier push shows
    // up later. Moving the bar up, down and back checks that a signal or a tower turn made by a
    // push is also taken away again.
    const struct
    {
        Kind kind;
        double dShift; // added to the close of the changed or new bar
        const char* what;
    } steps[] = {
        {kLast, 0.05, "the newest bar a little up"},
        {kLast, 3.0, "the newest bar far up: a buy or a turn of the tower"},
        {kLast, -4.0, "the newest bar far down: a sell, the tower turns down"},
        {kLast, 0.0, "the newest bar back"},
        {kNew, 2.5, "a new bar far up"},
        {kNew, -3.0, "a new bar far down"},
        {kLast, 4.0, "the new bar pulled up"},
        {kLast, 4.0, "the same bar again"},
        {kRebuilt, 1.5, "an older bar changed in a rebuild"},
        {kLast, -1.0, "the newest bar after the rebuild"},
        {kNew, 0.7, "a new bar after the rebuild"},
    };
    int nBuys = 0, nSells = 0, nTurns = 0;
    for (const auto& step : steps)
    {
        CNewDayData* pDay = pushed.Series();
        ASSERT_NE(pDay, nullptr);
        const int n = static_cast<int>(bars.size());
        if (step.kind == kLast)
        {
            // The bar is computed afresh from its index, so the shifts do not add up: a shift of
            // 0.0 gives back the original bar.
            bars.back() = WavyDayBar(n - 1, step.dShift);
            pDay->m_arrFDay[n - 1] = bars.back();
        }
        else if (step.kind == kNew)
        {
            bars.push_back(WavyDayBar(n, step.dShift));
            pDay->m_arrFDay.Add(bars.back());
            // The total grows with the bars; left behind, it would fall below the number held.
            pDay->m_nTotalCount = n + 1;
        }
        else
        {
            // The middle bar lies far outside the tail that a push updates. Only the raised
            // rebuild count below tells the chart that it must load the bars whole.
            bars[n / 2] = WavyDayBar(n / 2, step.dShift);
            pDay->m_arrFDay[n / 2] = bars[n / 2];
            ++pDay->m_nRebuildCount;
        }
        ++pDay->m_nUpdateCount;
        // By now the bars, the total and the counters must all be in place, because the chart
        // reads the series during this call.
        pDay->NotifyDataListeners();
        // The signal text's copy of the signals, taken from the pushed chart's calculator.
        const CMLXSignal signal = CMLXSignal::GetInstance();

        // This chart computes its own signals, so the shared signal object had to be copied by
        // value before it was made; otherwise the comparison below would test the whole chart
        // against itself.
        SpyKLine whole;
        Make(whole, "0", kStock);
        whole.m_rcChart = pushed.m_rcChart;
        ServeDayBarsWhole(whole, bars);
        ExpectSameAsWhole(pushed, whole, step.what);
        const CCalcMLX& mlxWhole = whole.GetCalcMLX();
        const auto nBars = static_cast<size_t>(whole.GetCount());
        ASSERT_EQ(nBars, signal.m_arrBuy.size()) << step.what;
        EXPECT_EQ(std::vector<double>(mlxWhole.m_pBuy, mlxWhole.m_pBuy + nBars), signal.m_arrBuy)
            << step.what;
        EXPECT_EQ(std::vector<double>(mlxWhole.m_pSell, mlxWhole.m_pSell + nBars), signal.m_arrSell)
            << step.what;
        EXPECT_EQ(std::vector<double>(mlxWhole.m_pHold, mlxWhole.m_pHold + nBars), signal.m_arrHold)
            << step.what;
        const CCalcMLX& mlx = whole.GetCalcMLX();
        for (int i = 0; i < whole.GetCount(); ++i)
        {
            // 1 stands for a buy and 255 for a sell. The sums run over the full history at each
            // step, so the same signal is counted repeatedly; only whether they are above zero
            // matters.
            nBuys += mlx.GetSignal(i) == 1;
            nSells += mlx.GetSignal(i) == 255;
            // A tower bar counts as a turn when its third price differs from its first.
            nTurns += whole.GetCalcTWR().m_pPrice3[i] != whole.GetCalcTWR().m_pPrice1[i];
        }
        // The pushed chart is the one on the screen again: the next push carries its copy on.
        pushed.UpdateView();
    }
    // The bars exercise what the pushes must carry on: positions and turning towers.
    EXPECT_GT(nBuys, 0);
    EXPECT_GT(nSells, 0);
    EXPECT_GT(nTurns, 0);
}

// ---- Zoom, margin, time axis -----------------------------------------------------------------

TEST_F(BlockKLineTest, ZoomSteps)
{
    // Zooming in keeps two thirds, rounded down, 26 giving 17, and stops at 25 bars or fewer.
    // Zooming out takes half as many again, 100 giving 150, but no more than a tenth above the
    // bars held: 120 bars limit it to 132. If that limit is below the present number, as with 80
    // or 0 bars, nothing changes.
    const struct
    {
        bool bOut;
        int nCount;
        int nShown;
        int nExpected;
    } cases[] = {
        {false, 300, 26, 17},  {false, 300, 25, 25}, {false, 300, 1, 1},  {true, 120, 100, 132},
        {true, 300, 100, 150}, {true, 80, 100, 100}, {true, 0, 100, 100},
    };
    for (const auto& c : cases)
    {
        SpyKLine chart;
        chart.SetParamers({{"charttype", "0"}});
        // The count is set without a buffer behind it; the zoom works from the numbers alone here.
        chart.m_nCount = c.nCount;
        chart.m_nBarsShown = c.nShown;
        if (c.bOut)
            chart.ZoomOut();
        else
            chart.ZoomIn();
        EXPECT_EQ(c.nExpected, chart.m_nBarsShown) << c.nShown << (c.bOut ? " out" : " in");
    }
}

TEST_F(BlockKLineTest, ZoomCentresOnTheCrossHair)
{
    SpyKLine chart;
    Make(chart, "0", kStock);
    Serve(chart, 200);
    // With the cross hair on, the window is laid around its bar: 100 bars shrink to 66, half of
    // that is 33, so it ends at 50 + 33 = 83 and starts at 83 - 66 = 17.
    chart.m_bCrossHair = 1;
    chart.m_nCrossBar = 50;
    chart.ZoomIn();
    EXPECT_EQ(66, chart.m_nBarsShown);
    EXPECT_EQ(83, chart.m_nEndDrawn);
    EXPECT_EQ(17, chart.m_nFirstDrawn);
}

TEST_F(BlockKLineTest, RightMarginAndBarWidth)
{
    // The margin is counted in bars. It is 6 below 200 bars shown and a twentieth from there on,
    // so 200 gives 10 and 300 gives 15, while 199 still gives 6. Types 3 and 5 have none.
    const struct
    {
        const char* type;
        int nShown;
        int nMargin;
    } cases[] = {{"0", 100, 6}, {"0", 200, 10}, {"0", 300, 15}, {"0", 199, 6},
                 {"3", 200, 0}, {"5", 100, 0},  {"2", 100, 6}};
    for (const auto& c : cases)
    {
        SpyKLine chart;
        chart.SetParamers({{"charttype", c.type}});
        chart.m_nBarsShown = c.nShown;
        // The rectangle is 602 wide and 600 of it is shared out. The margin takes part in the
        // division, so 200 bars with a margin of 10 are each 600 / 210 pixels wide.
        chart.m_rcChart = CRect(75, 0, 677, 300);
        EXPECT_EQ(c.nMargin, chart.GetRightMargin()) << c.type << " " << c.nShown;
        EXPECT_DOUBLE_EQ(600.0 / (c.nShown + c.nMargin), chart.GetBarWidth());
    }
}

TEST_F(BlockKLineTest, DayAxisLabelsYearsAndMonths)
{
    struct Want
    {
        const char* text;
        int nStyle;
    };
    // Fills a chart by hand with day bars from 1 November of the year and returns the labels as
    // text and style: 2 for a label with a year, 1 for a month alone. The pairs are copied out
    // because the chart ends with the call.
    auto labels = [&](const char* pszType, int nBars, int nYear)
    {
        SpyKLine chart;
        chart.SetParamers({{"charttype", pszType}});
        // The goods is written into the field instead of going through SetGoods, so no request is
        // sent and no series can replace the bars written below.
        chart.m_dwGoodsID = kStock;
        chart.m_nDataType = 4;
        // The buffer must exist before the bars are written into it by index.
        chart.AllocBars(nBars);
        for (int i = 0; i < nBars; ++i)
        {
            DayBar bar{};
            bar.dwTime = charttest::DayAfter(nYear, 11, 1, i);
            bar.dClose = 10;
            chartbars::WriteDayBar(chart.GetBars(), i, bar);
        }
        chart.m_nBarsShown = nBars;
        chart.m_rcChart = CRect(75, 0, 675, 300);
        // The window has to be settled before the axis is computed, since the labels are placed
        // for the bars drawn.
        chart.ClampWindow();
        chart.CalcTimeAxis();
        std::vector<std::pair<std::string, int>> got;
        for (const TimeLabel& label : chart.GetDateRow()->m_labels)
            got.emplace_back(label.strText.GetString(), label.nStyle);
        return got;
    };
    using Got = std::vector<std::pair<std::string, int>>;
    // 100 days from 1 November run to 8 February, which touches four months. Type 3 leaves the
    // month out of its year labels.
    EXPECT_EQ((Got{{"2023/11", 2}, {"12", 1}, {"2024/1", 2}, {"2", 1}}), labels("0", 100, 2023));
    EXPECT_EQ((Got{{"2023", 2}, {"12", 1}, {"2024", 2}, {"2", 1}}), labels("3", 100, 2023));
    // A thousand bars in 600 pixels: every year keeps its label, most months are left out.
    Got years;
    int nMonths = 0;
    // 1000 days from 2019-11-01 end in July 2022, so four years and 33 months are touched. Four of
    // those months can carry the year labels, and fewer than 17 of the other 29 may be labelled.
    for (const auto& label : labels("0", 1000, 2019))
    {
        if (label.second == 2)
            years.push_back(label);
        else
            ++nMonths;
    }
    // A year's label lands on its first bar the previous label leaves free.
    ASSERT_EQ(4u, years.size());
    // Only the year and the slash are compared, because the month after them depends on which bar
    // the previous label left free.
    for (size_t k = 0; k < years.size(); ++k)
        EXPECT_EQ(std::to_string(2019 + k) + "/", years[k].first.substr(0, 5)) << k;
    EXPECT_LT(nMonths, 17);
}

// ---- Marks ------------------------------------------------------------------------------------

// The news marks from the news titles (report marks with their kind from the title's words)
// and the ex-rights marks from the dividend records up to the trading date.
TEST_F(BlockKLineTest, MarksFromNewsAndDividends)
{
    CSystemInfo& info = CSystemInfo::GetInstance();
    // The trading date is shared by the whole program, so it is kept and put back at the end of
    // the test.
    const int nSavedDate = info.m_nCurDate;
    info.m_nCurDate = 20261216;
    // One record before 2010, one after it, and one a day past the trading date, so each limit on
    // the ex-rights marks has a record that it must drop.
    for (DWORD dwDate : {20050610u, 20240612u, 20261217u})
    {
        CFHSP record;
        record.m_dwGoodsID = kStock;
        record.m_dwDate = dwDate;
        record.m_nCash = 1000000;
        AddFHSP(record);
    }
    CWnd host;
    ASSERT_TRUE(host.CreateEx(0, nullptr, "host", WS_POPUP, 0, 0, 600, 400, nullptr, nullptr));
    SpyKLine chart;
    chart.SetParamers({{"charttype", "0"}});
    ASSERT_TRUE(chart.CreateBlock(&host, 101));
    chart.SetGoods(kStock);
    // The titles mix words on purpose: a title naming both the quarter and the half-year or yearly
    // report must get the combined kind, not the kind of whichever word is found first. The first
    // title gets a news mark but no report mark.
    const struct
    {
        const char* title;
        int nReportKind; // -1: no report mark
    } titles[] = {
        {"公司动态", -1},
        {"公布2024年第一季度报告及半年报摘要", REPORT_QUARTER_HALF},
        {"公布季报与年度报告", REPORT_QUARTER_YEAR},
        {"公布2024年半年报", REPORT_HALF},
        {"公布2023年年报", REPORT_YEAR},
        {"公布三季报", REPORT_QUARTER},
        {"公布分红方案", REPORT_YEAR}, // no word: the mark's own kind
    };
    // Clears whatever setting the goods put there, so the marks come from the titles below alone.
    chart.m_arrNews.RemoveAll();
    int nDay = 1;
    for (const auto& t : titles)
    {
        news::CNewsTitle title;
        title.m_nType = 102;
        title.m_strTitle = t.title;
        title.m_nDate = 20240600 + nDay;
        // The day is raised here, after m_nDate has used it, so both forms of the date name the
        // same day. Swapping the two lines would part them.
        title.m_strDateTime.Format("2024-06-%02d 09:30:00", nDay++);
        chart.m_arrNews.Add(title);
    }
    chart.RebuildMarks();
    std::vector<int> reports;
    int nMines = 0;
    std::vector<MINUTEKEY> cq;
    // The marks share one list, so the kind is checked before an item is cast to the report class.
    for (COverlayItem* pItem : chart.GetNewsMarks().GetItems())
    {
        if (pItem->m_nKind == OVERLAY_MINE)
            ++nMines;
        else if (pItem->m_nKind == OVERLAY_REPORT)
            reports.push_back(static_cast<COverlayReport*>(pItem)->m_nReportKind);
        else if (pItem->m_nKind == OVERLAY_CQ)
            cq.push_back(pItem->m_dwTime);
    }
    // Each of the seven titles gives a news mark; six of them give a report mark as well.
    EXPECT_EQ(7, nMines);
    std::vector<int> expected;
    for (const auto& t : titles)
        if (t.nReportKind >= 0)
            expected.push_back(t.nReportKind);
    // Both sides are sorted because the order of the report marks is not part of the test. The
    // ex-rights marks are left unsorted, so their rising order is checked.
    std::sort(reports.begin(), reports.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(expected, reports);
    EXPECT_EQ((std::vector<MINUTEKEY>{20050610u, 20240612u}), cq); // none after the trading day

    // Minute bars: ex-rights marks from 2010 on, at the day's minute key; no news marks.
    chart.SetDataType(3, 5);
    cq.clear();
    for (COverlayItem* pItem : chart.GetNewsMarks().GetItems())
    {
        EXPECT_EQ(OVERLAY_CQ, pItem->m_nKind);
        cq.push_back(pItem->m_dwTime);
    }
    // The minute key is year, month, day, hour and minute with two digits each: 2024-06-12 at
    // 00:00 is 2406120000. It exceeds a signed 32-bit integer, hence the unsigned constant. The
    // 2005 record falls before 2010 and is gone.
    EXPECT_EQ((std::vector<MINUTEKEY>{2406120000u}), cq);
    info.m_nCurDate = nSavedDate;
    // The chart is a child of the host window, so it goes first.
    chart.DestroyWindow();
    host.DestroyWindow();
}

// ---- Against the test server ------------------------------------------------------------------

class BlockKLineServerTest : public BlockKLineTest
{
protected:
    void TearDown() override
    {
        // The client's connection is released while the server is still running, and the shared
        // data is cleared by the base class last, when no more replies can arrive.
        requesttest::ReleaseDSNetwork();
        m_server.Stop();
        BlockKLineTest::TearDown();
    }

    // The service is built from the server and the market, so it must stay declared after both:
    // members are constructed in this order.
    testkit::Market m_market{7, 20261216};
    testkit::QuoteServer m_server;
    testkit::SeriesService m_service{m_server, m_market};
};

TEST_F(BlockKLineServerTest, DayChartComputesItsPanesAndFollowsPushes)
{
    // Takes the first A share that is not suspended and whose number divided by 1000000 is 1, as
    // for 1000001. A suspended one might have no bar today to push.
    const DWORD id = requesttest::FirstGoods(
        m_market, [](const testkit::MarketGoods& g)
        { return g.cls == testkit::GoodsClass::AShare && !g.suspended && g.id / 1000000 == 1; });
    ASSERT_NE(0u, id);
    ASSERT_NE(GetGoodsTable()->GetGoods(id, TRUE), nullptr);
    // The server has to be started before its port is read and used for the connection.
    ASSERT_TRUE(m_server.Start());
    ASSERT_TRUE(requesttest::ConnectDSNetwork(m_server.Port()));

    CWnd host;
    ASSERT_TRUE(
        host.CreateEx(0, nullptr, "host", WS_POPUP | WS_VISIBLE, 0, 0, 800, 500, nullptr, nullptr));
    SpyKLine chart;
    // The window is created, shown, sized and given its skin before the goods is set, because the
    // goods sends the request and its reply lays out the panes.
    chart.SetParamers({{"charttype", "0"}});
    ASSERT_TRUE(chart.CreateBlock(&host, 101));
    chart.SetVisible(TRUE);
    chart.SetRect(CRect(0, 0, 800, 500));
    chart.OnSkinChanged();
    chart.SetGoods(id);
    const std::vector<testkit::DayBar> bars = m_market.DayBars(id);
    // The reply comes in through the event loop, so the test has to keep it running while it
    // waits; a plain loop on the count would never see it change.
    ASSERT_TRUE(wqc::PumpUntil([&] { return chart.GetCount() == static_cast<int>(bars.size()); }));
    const int nLast = chart.GetCount() - 1;
    EXPECT_EQ(chart.GetCount(), chart.m_nEndDrawn);
    EXPECT_EQ(bars.back().date, chart.GetTime(nLast));
    ASSERT_EQ(2u, chart.GetPanes().size());
    double dSum = 0;
    // Recomputes the five-bar mean from the chart's own closes; the tolerance covers the rounding
    // of a sum taken in another order.
    for (int i = nLast - 4; i <= nLast; ++i)
        dSum += chart.GetClose(i);
    EXPECT_NEAR(dSum / 5, LastValue(chart.GetPanes()[0], 0, nLast), 1e-9);
    EXPECT_DOUBLE_EQ(chart.GetVolume(nLast), LastValue(chart.GetPanes()[1], 0, nLast));
    EXPECT_FALSE(chart.GetDateRow()->m_labels.empty());
    // Lets outstanding events run before the window is painted and saved, so the picture shows the
    // finished layout.
    pelvar::ProcessPendingEvents();
    ::UpdateWindow(chart.GetSafeHwnd());
    EXPECT_TRUE(
        pelvar::SaveWindowPng(chart.GetSafeHwnd(), testsupport::ScreenshotPath("kline-day.png")));

    // Later in the day the server pushes today's bar again: the chart stays at it.
    const double dCloseBefore = chart.GetClose(nLast);
    // The stamp is noted before the push, so the wait below ends only on an update that came after
    // this point.
    const int nStamp = chart.Series()->m_nUpdateCount;
    // The clock is moved to 14:00 before the push, so today's bar is made for a later time and its
    // close differs from the one loaded first.
    m_clock.SetUnixMs(testkit::Market::UnixMsAt(20261216, 140000));
    ASSERT_EQ(1, m_service.PushBars());
    ASSERT_TRUE(wqc::PumpUntil([&] { return chart.m_nSeriesStamp > nStamp; }));
    EXPECT_EQ(chart.GetCount(), chart.m_nEndDrawn);
    EXPECT_NE(dCloseBefore, chart.GetClose(nLast));
    // nLast is still the right index because the push changes today's bar in place; the mean must
    // now include its new close.
    dSum = 0;
    for (int i = nLast - 4; i <= nLast; ++i)
        dSum += chart.GetClose(i);
    EXPECT_NEAR(dSum / 5, LastValue(chart.GetPanes()[0], 0, nLast), 1e-9);

    // Scrolled back, a push leaves the window alone.
    chart.m_nEndDrawn = nLast - 30;
    chart.ClampWindow();
    // Taken from the chart and not from the series: what matters is that the chart has loaded the
    // second push, or the unchanged window below would prove nothing.
    const int nStamp2 = chart.m_nSeriesStamp;
    m_clock.SetUnixMs(testkit::Market::UnixMsAt(20261216, 143000));
    ASSERT_EQ(1, m_service.PushBars());
    ASSERT_TRUE(wqc::PumpUntil([&] { return chart.m_nSeriesStamp > nStamp2; }));
    EXPECT_EQ(nLast - 30, chart.m_nEndDrawn);
    pelvar::ProcessPendingEvents();
    ::UpdateWindow(chart.GetSafeHwnd());
    EXPECT_TRUE(pelvar::SaveWindowPng(chart.GetSafeHwnd(),
                                      testsupport::ScreenshotPath("kline-day-scrolled.png")));
    chart.DestroyWindow();
    host.DestroyWindow();
}

} // namespace blockklinetest
