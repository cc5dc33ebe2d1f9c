// The trade-plan mark on a day K-line: where the box lies (reaching past the last bar), which
// lines and edges a point hits, the tip, what a running and an ended plan paint, the limits of a
// drag and the drag itself through the mark manager in the plan edit mode.
#include "chart/blocks/BarRecords.h"
#include "chart/blocks/BlockKLine.h"
#include "chart/overlays/OverlayTradePlan.h"
#include "chart/pane/ChartPane.h"
#include "trade/TradePlanManager.h"
#include "trade/dialogs/TradePlanDlg.h"
#include "core/base/ShellServices.h"
#include "core/base/SystemInfo.h"
#include "core/goods/Goods.h"
#include "core/goods/GoodsTable.h"
#include "core/series/DayData.h"
#include "platform/win/user/GuiApplication.h"
#include "platform/win/user/GuiTesting.h"
#include "platform/win/gdi/Image.h"
#include "platform/wqframe/ResourceManager.h"
#include "tests/chart/ChartTestSupport.h"
#include "tests/support/ProgramSkin.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace tradeplanmarktest
{

constexpr DWORD kGoods = 600000;
constexpr int kBars = 160;

// Day i of the chart: consecutive numbers stand for dates here.
int Day(int i)
{
    return 20240101 + (i / 28) * 100 + i % 28;
}

COLORREF PlanColor(const char* pszKey)
{
    return CResourceManager::getInstance()->GetAppColor(pszKey);
}

class PlanKLine : public CBlockKLine
{
public:
    void _RequestData() override {}
    void ShowSystemTips(const CString& strText, const CRect& rc) override
    {
        tip = strText;
        tipRect = rc;
        ++tips;
    }
    CString tip;
    CRect tipRect;
    int tips = 0;
};

class PlanApp : public CWinApp
{
};

class TradePlanMarkTest : public charttest::LibraryFixture
{
protected:
    void SetUp() override
    {
        pelvar::EnsureGuiApplication();
        m_skin.Select(PELVAR_PROGRAM_DIR "Skin/", "blue");
        LoadSkinColors();
        LoadSkinFonts();
        LoadChartImages();
        CQNInd ma = charttest::MakeInd("MA", "MA1:MA(CLOSE,5);");
        ma.m_bMainChart = TRUE;
        Library().m_arrInd.Add(ma);
        Library().m_arrInd.Add(charttest::MakeInd("VOL", "VOLUME:VOL,VOLSTICK;"));
        GetGoodsTable()->GetGoods(kGoods, TRUE);
        CSystemInfo& info = CSystemInfo::GetInstance();
        m_bSavedShow = info.m_bShowTradePlan;
        info.m_bShowTradePlan = 1;
        ClearPlans();
        ASSERT_TRUE(
            m_host.CreateEx(0, nullptr, "host", WS_POPUP, 0, 0, 800, 500, nullptr, nullptr));
        m_chart.SetParamers({{"charttype", "0"}});
        ASSERT_TRUE(m_chart.CreateBlock(&m_host, 101));
        m_chart.SetGoods(kGoods);
        m_chart.SetRect(CRect(0, 0, 800, 500));
        FillBars();
    }
    void TearDown() override
    {
        m_chart.DestroyWindow();
        m_host.DestroyWindow();
        ClearPlans();
        CSystemInfo::GetInstance().m_bShowTradePlan = m_bSavedShow;
        m_skin.Restore();
        LoadSkinColors();
        LoadSkinFonts();
        LoadChartImages();
    }
    static void ClearPlans()
    {
        CTradePlanManager::GetInstance()->RemovePlans();
        CTradePlanManager::GetInstance()->ClearDraftPlan();
        CTradePlanManager::GetInstance()->LoadPlans(0);
        CTradePlanDlg::GetInstance()->SetGoodsId(0);
    }
    // kBars day bars with closes from 10 up by 0.01, 150 of them shown.
    void FillBars()
    {
        m_chart.AllocBars(kBars);
        for (int i = 0; i < kBars; ++i)
        {
            DayBar bar{};
            bar.dwTime = static_cast<uint32_t>(Day(i));
            bar.dClose = 10 + 0.01 * i;
            bar.dOpen = bar.dClose - 0.02;
            bar.dHigh = bar.dClose + 0.3;
            bar.dLow = bar.dClose - 0.3;
            bar.dVolume = 1000;
            chartbars::WriteDayBar(m_chart.GetBars(), i, bar);
        }
        m_chart.m_nBarsShown = 150;
        m_chart.m_nEndDrawn = kBars;
        m_chart.ClampWindow();
        m_chart.UpdateView();
    }
    static CTradePlanData Plan(int nStartBar, int nDays, double p, double tp, double sl,
                               int bActive = 1)
    {
        CTradePlanData plan;
        plan.SetValues(static_cast<int>(kGoods), "", "", bActive, p, tp, sl, Day(nStartBar), nDays);
        return plan;
    }
    // A mark of the plan, laid out in the price pane.
    COverlayTradePlan* Mark(const CTradePlanData& plan)
    {
        auto* pMark = static_cast<COverlayTradePlan*>(m_chart.GetTradePlanMarks().CreateItem(
            static_cast<MINUTEKEY>(plan.m_nStartDate), OVERLAY_TRADEPLAN));
        pMark->SetPlan(plan);
        pMark->Layout(&m_chart, Plot());
        return pMark;
    }
    CRect Plot() const { return m_chart.GetMainPane()->m_axePrice.m_rcPlot; }

    testsupport::ProgramSkin m_skin;
    PlanApp m_app2;
    CWnd m_host;
    PlanKLine m_chart;
    int m_bSavedShow = 1;
};

TEST_F(TradePlanMarkTest, BoxRunsFromTheStartDayToTheEndOfTheHoldingPeriod)
{
    const int nLast = kBars - 1;
    const int nBarWidth = static_cast<int>(m_chart.GetBarWidth());
    ASSERT_GT(nBarWidth, 0);
    // Twenty days from the last bar reach twenty bar widths right of it.
    COverlayTradePlan* pLate = Mark(Plan(nLast, 20, 11.5, 11.9, 11.2));
    ASSERT_TRUE(pLate->m_bLaidOut);
    EXPECT_EQ(m_chart.IndexToX(nLast), pLate->m_rc.left);
    EXPECT_EQ(std::min(m_chart.IndexToX(nLast) + 20 * nBarWidth, static_cast<int>(Plot().right)),
              pLate->m_rc.right);
    // Inside the bars the right edge is the end bar's column.
    COverlayTradePlan* pInside = Mark(Plan(100, 20, 11.5, 11.9, 11.2));
    EXPECT_EQ(m_chart.IndexToX(100), pInside->m_rc.left);
    EXPECT_EQ(m_chart.IndexToX(120), pInside->m_rc.right);
    EXPECT_EQ(m_chart.MainValueToY(11.9), pInside->m_rc.top);
    EXPECT_EQ(m_chart.MainValueToY(11.2), pInside->m_rc.bottom);
    EXPECT_EQ(m_chart.MainValueToY(11.5), pInside->m_nCostY);
    // A take-profit above the scale is clipped to the plot; the cost row is not.
    COverlayTradePlan* pHigh = Mark(Plan(100, 20, 50, 100, 40));
    EXPECT_EQ(Plot().top, pHigh->m_rc.top);
    EXPECT_EQ(m_chart.MainValueToY(50), pHigh->m_nCostY);

    // Other bars, the switch off or no bars: nothing laid out.
    CSystemInfo::GetInstance().m_bShowTradePlan = 0;
    pInside->Layout(&m_chart, Plot());
    EXPECT_FALSE(pInside->m_bLaidOut);
    EXPECT_TRUE(pInside->m_rc.IsRectEmpty());
    CSystemInfo::GetInstance().m_bShowTradePlan = 1;
    m_chart.m_nPeriod = 2;
    pInside->Layout(&m_chart, Plot());
    EXPECT_FALSE(pInside->m_bLaidOut);
    m_chart.m_nPeriod = 1;
    m_chart.FreeBars();
    pInside->Layout(&m_chart, Plot());
    EXPECT_FALSE(pInside->m_bLaidOut);
}

TEST_F(TradePlanMarkTest, HandlesLieWithinTwoPixelsOfTheLinesAndEdges)
{
    COverlayTradePlan mark;
    mark.m_rc.SetRect(100, 50, 300, 150);
    mark.m_nCostY = 110;
    struct Case
    {
        int x, y, handle;
    } cases[] = {
        {200, 50, PLAN_HANDLE_TAKEPROFIT}, {200, 48, PLAN_HANDLE_TAKEPROFIT},
        {200, 53, PLAN_HANDLE_NONE},       {200, 152, PLAN_HANDLE_STOPLOSS},
        {200, 108, PLAN_HANDLE_COST},      {200, 112, PLAN_HANDLE_COST},
        {98, 100, PLAN_HANDLE_LEFT},       {302, 100, PLAN_HANDLE_RIGHT},
        {303, 100, PLAN_HANDLE_NONE},      {200, 100, PLAN_HANDLE_NONE}, // inside, off the lines
        {100, 50, PLAN_HANDLE_NONE}, // the corner lies on neither line's inner part
        {101, 50, PLAN_HANDLE_TAKEPROFIT}, {100, 51, PLAN_HANDLE_LEFT},
    };
    for (const Case& c : cases)
    {
        int nHandle = -1;
        EXPECT_EQ(c.handle != PLAN_HANDLE_NONE, mark.HitHandle(c.x, c.y, nHandle))
            << c.x << "," << c.y;
        EXPECT_EQ(c.handle, nHandle) << c.x << "," << c.y;
        EXPECT_EQ(c.handle != PLAN_HANDLE_NONE, mark.HitTest(CPoint(c.x, c.y)) != FALSE);
    }
}

TEST_F(TradePlanMarkTest, TipNamesTheOutcomeAndCutsTheNote)
{
    COverlayTradePlan mark;
    mark.SetPlan(Plan(10, 20, 11.5, 12.5, 11));
    EXPECT_STREQ("交易计划\r\n止盈：12.50   止损：11.00\r\n买入：11.50   周期：20日",
                 mark.GetTipText());

    CTradePlanData ended = Plan(10, 20, 11.5, 12.5, 11, 0);
    ended.m_cDone = static_cast<signed char>(255);
    ended.m_nEndType = 1;
    ended.m_dEndPrice = 10.9;
    ended.m_strNote = "第一行\r\n第二行";
    mark.SetPlan(ended);
    EXPECT_STREQ("交易计划  【放弃-止损】\r\n止盈：12.50   止损：11.00\r\n买入：11.50   "
                 "周期：20日\r\n卖出：10.90\r\n\r\n标注：第一行\r\n第二行",
                 mark.GetTipText());
    ended.m_cDone = 1;
    ended.m_nEndType = 2;
    ended.m_strNote.Empty();
    mark.SetPlan(ended);
    EXPECT_EQ(0, mark.GetTipText().Find("交易计划  【执行-止时】"));

    // A long note: five lines, none splitting a character even where an odd byte shifts them.
    CString strNote = "a";
    for (int i = 0; i < 100; ++i)
        strNote += "涨";
    ended.m_strNote = strNote;
    mark.SetPlan(ended);
    const CString strTip = mark.GetTipText();
    const int nAt = strTip.Find("标注：");
    ASSERT_GE(nAt, 0);
    CString strRest = strTip.Mid(nAt + 6);
    int nLines = 0;
    CString strJoined;
    while (!strRest.IsEmpty())
    {
        const int nBreak = strRest.Find("\r\n");
        const CString strLine = nBreak >= 0 ? strRest.Left(nBreak) : strRest;
        strRest = nBreak >= 0 ? strRest.Mid(nBreak + 2) : CString();
        ++nLines;
        EXPECT_LE(strLine.GetLength(), 31);
        // Whole characters: after the odd first byte every line holds pairs.
        EXPECT_EQ(nLines == 1 ? 1 : 0, strLine.GetLength() % 2) << nLines;
        strJoined += strLine;
    }
    EXPECT_EQ(5, nLines);
    EXPECT_EQ(0, strNote.Find(strJoined));
}

TEST_F(TradePlanMarkTest, RunningAndEndedPlansPaint)
{
    CImage image;
    ASSERT_TRUE(image.Create(800, 500, 32));
    CDC* pDC = CDC::FromHandle(image.GetDC());
    const COLORREF kBack = RGB(1, 2, 3);
    pDC->FillSolidRect(0, 0, 800, 500, kBack);
    auto count = [&](const CRect& rc, COLORREF clr)
    {
        int n = 0;
        for (int y = std::max(0, static_cast<int>(rc.top)); y < rc.bottom; ++y)
            for (int x = std::max(0, static_cast<int>(rc.left)); x < rc.right; ++x)
                n += image.GetPixel(x, y) == (clr & 0xFFFFFF) ? 1 : 0;
        return n;
    };
    const COLORREF clrTakeProfit = PlanColor("color_ex25");
    COverlayTradePlan* pWide = Mark(Plan(60, 30, 10.8, 11.4, 10.6));
    COverlayTradePlan* pNarrow = Mark(Plan(20, 2, 10.3, 10.9, 10.1));
    ASSERT_GT(pWide->m_rc.Width(), 59);
    ASSERT_LE(pNarrow->m_rc.Width(), 59);
    pWide->Draw(&m_chart, pDC);
    pNarrow->Draw(&m_chart, pDC);
    const CRect rcWide = pWide->m_rc;
    EXPECT_GT(count(CRect(rcWide.left + 1, rcWide.top + 1, rcWide.right, rcWide.bottom),
                    PlanColor("color_ex29")),
              0);
    // The take-profit label lies 7 to 21 pixels above the line; only the wide box has one.
    EXPECT_GT(
        count(CRect(rcWide.left, rcWide.top - 21, rcWide.right, rcWide.top - 7), clrTakeProfit), 0);
    const CRect rcNarrow = pNarrow->m_rc;
    EXPECT_EQ(0, count(CRect(rcNarrow.left - 40, rcNarrow.top - 21, rcNarrow.right + 40,
                             rcNarrow.top - 7),
                       clrTakeProfit));

    // Ended: the held part is filled unless the plan was abandoned.
    CTradePlanData done = Plan(100, 30, 11.2, 11.8, 10.9, 0);
    done.m_nEndType = 0;
    done.m_cDone = 1;
    done.m_nEndDate = Day(115);
    CTradePlanData abandoned = done;
    abandoned.m_nStartDate = Day(135);
    abandoned.m_nEndDate = Day(140);
    abandoned.m_cDone = static_cast<signed char>(255);
    abandoned.m_dTakeProfit = 12.0;
    abandoned.m_dStopLoss = 11.1;
    abandoned.m_dStartPrice = 11.5;
    COverlayTradePlan* pDone = Mark(done);
    COverlayTradePlan* pAbandoned = Mark(abandoned);
    pDone->Draw(&m_chart, pDC);
    pAbandoned->Draw(&m_chart, pDC);
    const COLORREF clrHeld = PlanColor("color_ex30");
    EXPECT_EQ(m_chart.IndexToX(115), pDone->m_nEndX);
    EXPECT_GT(
        count(CRect(pDone->m_rc.left + 1, pDone->m_rc.top + 1, pDone->m_nEndX, pDone->m_rc.bottom),
              clrHeld),
        0);
    // Nothing filled past the end of the held part.
    EXPECT_EQ(0, count(CRect(pDone->m_nEndX + 1, pDone->m_rc.top + 1, pDone->m_rc.right - 1,
                             pDone->m_rc.bottom),
                       clrHeld));
    EXPECT_EQ(0, count(pAbandoned->m_rc, clrHeld));
    // A take-profit end draws the top line in the take-profit colour.
    EXPECT_GT(count(CRect(pDone->m_rc.left, pDone->m_rc.top, pDone->m_nEndX, pDone->m_rc.top + 1),
                    clrTakeProfit),
              0);
    image.ReleaseDC();

    // Another ex-rights mode draws nothing: the prices belong to mode 2.
    CImage other;
    ASSERT_TRUE(other.Create(800, 500, 32));
    CDC* pOther = CDC::FromHandle(other.GetDC());
    pOther->FillSolidRect(0, 0, 800, 500, kBack);
    m_chart.m_byExRights = 0;
    pWide->Draw(&m_chart, pOther);
    m_chart.m_byExRights = 2;
    int nTouched = 0;
    for (int y = 0; y < 500; y += 2)
        for (int x = 0; x < 800; x += 2)
            nTouched += other.GetPixel(x, y) != kBack ? 1 : 0;
    EXPECT_EQ(0, nTouched);
    other.ReleaseDC();

    // The chart with both kinds, as the window paints it.
    m_chart.SetTradePlanEditMode(TRUE);
    m_chart.ShowWindow(SW_SHOWNOACTIVATE);
    m_host.ShowWindow(SW_SHOWNOACTIVATE);
    m_chart.Invalidate(FALSE);
    pelvar::ProcessPendingEvents();
    ::UpdateWindow(m_chart.GetSafeHwnd());
    EXPECT_TRUE(pelvar::SaveWindowPng(m_chart.GetSafeHwnd(),
                                      testsupport::ScreenshotPath("kline-tradeplans.png")));
}

TEST_F(TradePlanMarkTest, EdgeLabelsStayWithinThePlotWhereTheBoxIsCut)
{
    // The chart drawn 100 pixels in from the left of a wider image, so that what would fall
    // beyond either edge of the plot is seen.
    constexpr int kShift = 100;
    constexpr int kWidth = 1100;
    CImage image;
    ASSERT_TRUE(image.Create(kWidth, 500, 32));
    CDC* pDC = CDC::FromHandle(image.GetDC());
    pDC->FillSolidRect(0, 0, kWidth, 500, RGB(1, 2, 3));
    pDC->SetViewportOrg(kShift, 0);
    const COLORREF clrCost = PlanColor("color_ex27") & 0xFFFFFF;
    auto count = [&](int x1, int x2, int y1, int y2)
    {
        int n = 0;
        for (int y = std::max(0, y1); y < std::min(500, y2); ++y)
            for (int x = std::max(-kShift, x1); x < std::min(kWidth - kShift, x2); ++x)
                n += image.GetPixel(x + kShift, y) == clrCost ? 1 : 0;
        return n;
    };
    const CRect plot = Plot();
    ASSERT_LE(plot.right, kWidth - kShift - 100);
    // Sixty days from thirty bars before the last run far past the plot: the box is cut at its
    // right edge, and "周期 60日" is drawn whole left of it instead of half beyond it.
    COverlayTradePlan* pLong = Mark(Plan(kBars - 30, 60, 11.2, 11.8, 10.6));
    ASSERT_EQ(plot.right, pLong->m_rc.right);
    pLong->Draw(&m_chart, pDC);
    const int cyLong = (pLong->m_rc.top + pLong->m_rc.bottom) / 2;
    EXPECT_EQ(0, count(plot.right, kWidth - kShift, cyLong - 21, cyLong - 7));
    EXPECT_GT(count(plot.right - 80, plot.right, cyLong - 21, cyLong - 7), 0);
    // A plan that started before the first bar shown: its "买入" label stays right of the
    // plot's left edge.
    COverlayTradePlan* pEarly = Mark(Plan(2, 60, 10.4, 11.0, 9.8));
    ASSERT_EQ(plot.left, pEarly->m_rc.left);
    pEarly->Draw(&m_chart, pDC);
    const int cyEarly = (pEarly->m_rc.top + pEarly->m_rc.bottom) / 2;
    EXPECT_EQ(0, count(plot.left - 80, plot.left, cyEarly - 21, cyEarly - 7));
    EXPECT_GT(count(plot.left, plot.left + 80, cyEarly - 21, cyEarly - 7), 0);
    image.ReleaseDC();
}

TEST_F(TradePlanMarkTest, HoverShowsTheTipOnlyOnALineOrEdge)
{
    COverlayTradePlan* pMark = Mark(Plan(60, 30, 10.8, 11.4, 10.6));
    COverlayItemManager& marks = m_chart.GetTradePlanMarks();
    const CRect rc = pMark->m_rc;
    const int cx = (rc.left + rc.right) / 2;
    // Inside the box, away from every line: no tip.
    const int yMid = (rc.top + pMark->m_nCostY) / 2;
    ASSERT_GT(std::abs(yMid - rc.top), 2);
    ASSERT_GT(std::abs(yMid - pMark->m_nCostY), 2);
    EXPECT_FALSE(marks.OnMouseMove(0, cx, yMid));
    EXPECT_EQ(0, m_chart.tips);
    EXPECT_TRUE(marks.OnMouseMove(0, cx, rc.top + 1));
    EXPECT_EQ(1, m_chart.tips);
    EXPECT_EQ(0, m_chart.tip.Find("交易计划\r\n止盈：11.40"));
    CRect rcWant(rc);
    rcWant.InflateRect(3, 3);
    EXPECT_EQ(rcWant, m_chart.tipRect);
}

// The drag's limits on a plan p = 11.5, tp = 12.5, sl = 11 (other values where given): each
// case drags one handle to a price or a column and checks the plan reached, whether the drag
// ended, and that the manager holds the plan as the one being made.
TEST_F(TradePlanMarkTest, DragKeepsThePlanWithinItsLimits)
{
    CTradePlanDlg::GetInstance()->SetGoodsId(static_cast<int>(kGoods));
    enum Target
    {
        PRICE,  // the handle's row at a price
        BAR,    // the edge at a bar's column
        RIGHTS, // the right edge that many bar widths right of the last bar
        PANE,   // the right edge 3 pixels left of the pane's right
    };
    struct Case
    {
        const char* name;
        int handle;
        Target target;
        double to;
        double p, tp, sl;
        bool ended;
        double wantP, wantTp, wantSl; // 0: near the dragged price
        // With the plan starting at bar 150 with 5 days; -1: the bar widths right of the last
        // bar (159) and the 9 + 2 days to it.
        int wantDays;
    };
    const double p = 11.5;
    const Case cases[] = {
        {"take-profit above twice the cost", PLAN_HANDLE_TAKEPROFIT, PRICE, 30, p, 12.5, 11, true,
         p, 2 * p, 11, 5},
        {"take-profit under cost / 0.98", PLAN_HANDLE_TAKEPROFIT, PRICE, 11.6, p, 12.5, 11, true, p,
         p / 0.98, 11, 5},
        {"take-profit within the limits", PLAN_HANDLE_TAKEPROFIT, PRICE, 12.0, p, 12.5, 11, false,
         p, 0, 11, 5},
        {"stop-loss under 0.8 of the cost", PLAN_HANDLE_STOPLOSS, PRICE, 8, p, 12.5, 11, true, p,
         12.5, 0.8 * p, 5},
        {"stop-loss over cost / 1.02", PLAN_HANDLE_STOPLOSS, PRICE, 11.4, p, 12.5, 11, true, p,
         12.5, p / 1.02, 5},
        {"cost over 0.98 of the take-profit", PLAN_HANDLE_COST, PRICE, 12.4, p, 12.5, 11, true,
         0.98 * 12.5, 12.5, 11, 5},
        {"cost under 1.02 of the stop-loss", PLAN_HANDLE_COST, PRICE, 11.1, p, 12.5, 11, true,
         1.02 * 11, 12.5, 11, 5},
        {"cost raised lifts the stop-loss to 0.8 of it", PLAN_HANDLE_COST, PRICE, 12, p, 13, 9,
         false, 0, 13, -0.8, 5},
        {"cost lowered brings the take-profit to twice it", PLAN_HANDLE_COST, PRICE, 10.5, p, 22,
         8.5, false, 0, -2, 8.5, 5},
        {"left edge onto the right edge", PLAN_HANDLE_LEFT, BAR, 156, p, 12.5, 11, true, p, 12.5,
         11, 2},
        {"left edge far left", PLAN_HANDLE_LEFT, BAR, 10, p, 12.5, 11, true, p, 12.5, 11, 120},
        {"left edge a few bars left", PLAN_HANDLE_LEFT, BAR, 146, p, 12.5, 11, false, p, 12.5, 11,
         9},
        {"right edge left of the last bar", PLAN_HANDLE_RIGHT, BAR, 153, p, 12.5, 11, true, p, 12.5,
         11, 159 - 150 + 2},
        {"right edge past the last bar", PLAN_HANDLE_RIGHT, RIGHTS, 3, p, 12.5, 11, false, p, 12.5,
         11, -1},
        {"right edge at the pane's edge", PLAN_HANDLE_RIGHT, PANE, 0, p, 12.5, 11, true, p, 12.5,
         11, -1},
    };
    CTradePlanManager* pManager = CTradePlanManager::GetInstance();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_chart.m_nTradePlanMargin = 0;
        m_chart.ClampWindow();
        m_chart.UpdateView();
        m_chart.GetTradePlanMarks().Clear();
        // The plan being made widens the price scale as the chart shows it.
        pManager->SetDraftPlan(Plan(150, 5, c.p, c.tp, c.sl));
        m_chart.UpdateView();
        COverlayTradePlan* pMark = Mark(Plan(150, 5, c.p, c.tp, c.sl));
        ASSERT_TRUE(pMark->m_bLaidOut);
        pMark->m_nDragHandle = c.handle;
        double dTarget = c.to;
        switch (c.target)
        {
        case PRICE:
        {
            const int y = m_chart.MainValueToY(c.to);
            dTarget = m_chart.MainYToValue(y);
            if (c.handle == PLAN_HANDLE_TAKEPROFIT)
                pMark->m_rc.top = y;
            else if (c.handle == PLAN_HANDLE_STOPLOSS)
                pMark->m_rc.bottom = y;
            else
                pMark->m_nCostY = y;
            break;
        }
        case BAR:
            (c.handle == PLAN_HANDLE_LEFT ? pMark->m_rc.left : pMark->m_rc.right) =
                m_chart.IndexToX(static_cast<int>(c.to));
            break;
        case RIGHTS:
            pMark->m_rc.right = m_chart.IndexToX(kBars - 1) +
                                static_cast<int>(std::lround(c.to * m_chart.GetBarWidth()));
            break;
        case PANE:
            pMark->m_rc.right = m_chart.GetMainPaneRect().right - 3;
            break;
        }
        const double dBarWidth = m_chart.GetBarWidth();
        const int nRight = pMark->m_rc.right;
        const int xLast = m_chart.IndexToX(kBars - 1);
        EXPECT_EQ(c.ended, pMark->ApplyDrag(&m_chart));
        EXPECT_EQ(c.ended, pMark->m_nDragHandle == PLAN_HANDLE_NONE);
        const CTradePlanData& plan = pMark->m_plan;
        const double dTol = 1e-9;
        auto want = [&](double dWant, double dDragged)
        {
            if (dWant == 0)
                return dTarget;
            if (dWant < 0)
                return -dWant * dDragged; // a multiple of the dragged cost
            return dWant;
        };
        EXPECT_NEAR(want(c.wantP, 0), plan.m_dStartPrice, dTol);
        EXPECT_NEAR(want(c.wantTp, plan.m_dStartPrice), plan.m_dTakeProfit, dTol);
        EXPECT_NEAR(want(c.wantSl, plan.m_dStartPrice), plan.m_dStopLoss, dTol);
        const int nWantDays =
            c.wantDays >= 0 ? c.wantDays : static_cast<int>((nRight - xLast) / dBarWidth + 9 + 2);
        EXPECT_EQ(nWantDays, plan.m_nPeriod);
        // Only a drag to the pane's edge makes room for more bars.
        EXPECT_EQ(c.target == PANE ? 5 : 0, m_chart.m_nTradePlanMargin);
        if (c.handle == PLAN_HANDLE_LEFT && !c.ended)
        {
            EXPECT_EQ(Day(146), plan.m_nStartDate);
        }
        const CTradePlanData& draft = pManager->GetDraftPlan();
        EXPECT_EQ(static_cast<int>(kGoods), draft.m_nGoodsId);
        EXPECT_DOUBLE_EQ(plan.m_dStartPrice, draft.m_dStartPrice);
        EXPECT_DOUBLE_EQ(plan.m_dTakeProfit, draft.m_dTakeProfit);
        EXPECT_DOUBLE_EQ(plan.m_dStopLoss, draft.m_dStopLoss);
        EXPECT_EQ(plan.m_nPeriod, draft.m_nPeriod);
        EXPECT_EQ(plan.m_nStartDate, draft.m_nStartDate);
    }

    // A chart narrower than its border has bars of width 0: the drag ends, the days stay.
    m_chart.m_nTradePlanMargin = 0;
    m_chart.GetTradePlanMarks().Clear();
    COverlayTradePlan* pMark = Mark(Plan(150, 5, p, 12.5, 11));
    m_chart.m_rcChart.right = m_chart.m_rcChart.left + 2;
    ASSERT_EQ(0.0, m_chart.GetBarWidth());
    pMark->m_nDragHandle = PLAN_HANDLE_RIGHT;
    pMark->m_rc.right += 40;
    EXPECT_TRUE(pMark->ApplyDrag(&m_chart));
    EXPECT_EQ(5, pMark->m_plan.m_nPeriod);
}

TEST_F(TradePlanMarkTest, EditModeDragsThePlanBeingMadeThroughTheMarks)
{
    CTradePlanManager* pManager = CTradePlanManager::GetInstance();
    CTradePlanDlg* pDlg = CTradePlanDlg::GetInstance();
    pDlg->SetGoodsId(static_cast<int>(kGoods));
    pManager->SetDraftPlan(Plan(150, 5, 11.5, 12.5, 11));
    m_chart.RefreshPendingPlan();
    COverlayTradePlan* pMark = m_chart.GetTradePlanMarks().GetDraftPlan();
    ASSERT_TRUE(pMark->m_bDraft);
    ASSERT_TRUE(pMark->m_bLaidOut);
    // The edit mode lasts only on day bars in ex-rights mode 2.
    m_chart.m_byExRights = 0;
    m_chart.SetTradePlanEditMode(TRUE);
    EXPECT_FALSE(m_chart.IsTradePlanEditMode());
    m_chart.m_byExRights = 2;
    m_chart.SetTradePlanEditMode(TRUE);
    ASSERT_TRUE(m_chart.IsTradePlanEditMode());

    COverlayItemManager& marks = m_chart.GetTradePlanMarks();
    const int cx = (pMark->m_rc.left + pMark->m_rc.right) / 2;
    // Over a line the cursor shows the line's arrows.
    EXPECT_TRUE(marks.OnMouseMove(0, cx, pMark->m_rc.top));
    EXPECT_EQ(kPlanLineCursor, pMark->m_nCursor);
    EXPECT_EQ(0, m_chart.tips);
    ASSERT_TRUE(marks.OnLButtonDown(MK_LBUTTON, cx, pMark->m_rc.top));
    EXPECT_EQ(PLAN_HANDLE_TAKEPROFIT, pMark->m_nDragHandle);
    // Each step rescales the chart: the price of a row is taken before the step.
    const int y = m_chart.MainValueToY(12.2);
    const double dAtY = m_chart.MainYToValue(y);
    EXPECT_TRUE(marks.OnMouseMove(MK_LBUTTON, cx, y));
    EXPECT_NEAR(dAtY, pManager->GetDraftPlan().m_dTakeProfit, 1e-9);
    EXPECT_EQ(PLAN_HANDLE_TAKEPROFIT, pMark->m_nDragHandle);
    // The release applies the point and tells the dialog whether a limit ended the drag.
    const int yUp = m_chart.MainValueToY(12.3);
    const double dAtUp = m_chart.MainYToValue(yUp);
    EXPECT_TRUE(marks.OnLButtonUp(0, cx, yUp));
    EXPECT_EQ(PLAN_HANDLE_NONE, pMark->m_nDragHandle);
    EXPECT_EQ(0, pDlg->m_nLastApply);
    EXPECT_NEAR(dAtUp, pDlg->GetShownPlan().m_dTakeProfit, 1e-9);

    // A move past the limit ends the drag and has the dialog correct the plan.
    ASSERT_TRUE(marks.OnLButtonDown(MK_LBUTTON, cx, pMark->m_rc.bottom));
    EXPECT_EQ(PLAN_HANDLE_STOPLOSS, pMark->m_nDragHandle);
    EXPECT_TRUE(marks.OnMouseMove(MK_LBUTTON, cx, m_chart.MainValueToY(11.45)));
    EXPECT_EQ(PLAN_HANDLE_NONE, pMark->m_nDragHandle);
    EXPECT_EQ(1, pDlg->m_nLastApply);
    EXPECT_NEAR(11.5 / 1.02, pMark->m_plan.m_dStopLoss, 1e-9);
    // The dialog moved the stop-loss, too close to the cost, back to 0.95 of it.
    EXPECT_NEAR(11.5 * 0.95, pManager->GetDraftPlan().m_dStopLoss, 1e-9);
    marks.OnLButtonUp(0, cx, 0);
}

// The dialog's new plan starts on the goods' last day bar and turns the plan marks on.
TEST_F(TradePlanMarkTest, NewPlanStartsOnTheLastDayBar)
{
    CGoods* pGoods = GetGoodsTable()->GetGoods(kGoods, TRUE);
    auto* pDays = dynamic_cast<CNewDayData*>(pGoods->GetData(4, 1, 2, 1));
    ASSERT_NE(nullptr, pDays);
    for (int i = 0; i < 3; ++i)
    {
        CFDay bar;
        bar.m_dwTime = static_cast<DWORD>(Day(i));
        bar.m_dOpen = bar.m_dHigh = bar.m_dLow = bar.m_dClose = 10 + i;
        pDays->m_arrFDay.Add(bar);
    }
    CSystemInfo::GetInstance().m_bShowTradePlan = 0;
    CTradePlanDlg* pDlg = CTradePlanDlg::GetInstance();
    pDlg->SetGoodsId(static_cast<int>(kGoods));
    pDlg->ResetNewPlan();
    pDays->Release();
    EXPECT_EQ(1, CSystemInfo::GetInstance().m_bShowTradePlan);
    const CTradePlanData& draft = CTradePlanManager::GetInstance()->GetDraftPlan();
    EXPECT_EQ(static_cast<int>(kGoods), draft.m_nGoodsId);
    EXPECT_EQ(Day(2), draft.m_nStartDate);
    EXPECT_DOUBLE_EQ(12, draft.m_dStartPrice);
    EXPECT_DOUBLE_EQ(12 * 1.2, draft.m_dTakeProfit);
    EXPECT_DOUBLE_EQ(12 * 0.95, draft.m_dStopLoss);
    EXPECT_EQ(20, draft.m_nPeriod);
    EXPECT_EQ(1, draft.m_bActive);
}

} // namespace tradeplanmarktest
