// The chart block as a window, driven by messages: parameters, pane layout, the layers a mouse
// move rebuilds, the time label, range drags with their cursor confinement, double-clicks,
// page broadcasts between two charts, the statistics band and the buttons; the floating
// windows going when the chart leaves the screen.
#include "chart/blocks/BlockChart.h"
#include "watchlist/dialogs/DlgZXGTip.h"
#include "chart/blocks/TipMulti.h"
#include "chart/blocks/ValueWnd.h"
#include "chart/pane/ChartDateRow.h"
#include "chart/pane/ChartPane.h"
#include "core/base/ShellServices.h"
#include "core/groups/Group.h"
#include "core/groups/GroupFile.h"
#include "core/groups/RecentlyViewed.h"
#include "platform/win/user/GuiApplication.h"
#include "platform/win/user/GuiTesting.h"
#include "platform/win/mfc/WinApp.h"
#include "shell/app/UAClient.h"
#include "shell/app/ShellMessages.h"
#include "tests/core/GoodsTestSupport.h"
#include "tests/support/GotoRecorder.h"
#include "tests/support/ProgramSkin.h"
#include "tests/support/RecordingWindow.h"
#include "tests/support/TestSupport.h"
#include "ui/xml/ButtonUI.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace blockchartwndtest
{

constexpr DWORD kStock = 600000;
constexpr DWORD kOtherStock = 600036;
constexpr int kWidth = 600;
constexpr int kHeight = 400;
constexpr int kBars = 50;
constexpr UINT kStealCapture = WM_USER + 77;

using Got = testsupport::Message;

// A chart that records what the base hands its subclasses.
class SpyChart : public CBlockChart
{
public:
    explicit SpyChart(CPage* pPage = nullptr) : CBlockChart(pPage, nullptr) {}
    void OnValueDataChanged(DWORD) override {}
    void OnDataUpdate(CData*) override {}
    void OnDataDelete(CData*) override {}
    void DrawPanes(CDC* pDC) override
    {
        ++panesDrawn;
        CBlockChart::DrawPanes(pDC);
    }
    void OnRangeSelected(int nFirst, int nLast) override { ranges.emplace_back(nFirst, nLast); }
    void ZoomOut() override { ++zoomOuts; }
    void ZoomIn() override { ++zoomIns; }
    void _RequestData() override
    {
        ++requests;
        CBlockChart::_RequestData();
    }

    int panesDrawn = 0;
    int zoomOuts = 0;
    int zoomIns = 0;
    int requests = 0;
    std::vector<std::pair<int, int>> ranges;
};

// A page that keeps what its blocks post and hands its broadcasts to the charts it knows; it
// frees range records as their receiver must.
class RecordingPage : public testsupport::RecordingWindow<CPage>
{
public:
    RecordingPage() { filter = testsupport::MessagesIn(3000, 3200); }
    LRESULT DoMessage(UINT nMsg, WPARAM wParam, LPARAM lParam) override
    {
        broadcasts.push_back({nMsg, wParam, lParam});
        for (CBlockChart* pChart : charts)
            pChart->DoMessage(nMsg, wParam, lParam);
        return 0;
    }

    std::vector<Got> broadcasts;
    std::vector<ChartRangeRecord> records;
    std::vector<CBlockChart*> charts;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        const LRESULT lResult = RecordingWindow::WindowProc(message, wParam, lParam);
        if (message == WM_CHART_RANGE)
        {
            auto* pRecord = reinterpret_cast<ChartRangeRecord*>(wParam);
            records.push_back(*pRecord);
            delete pRecord;
        }
        return lResult;
    }
};

// The main window: keeps the page requests and frees their maps.
using MainWnd = testsupport::GotoRecordingWindow;

// Takes the mouse capture on a message and notes whether the cursor was still confined then.
class CaptureThief : public CWnd
{
public:
    RECT clipAfter{};
    bool stole = false;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == kStealCapture)
        {
            ::SetCapture(m_hWnd);
            ::GetClipCursor(&clipAfter);
            stole = true;
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

class TestApp : public CWinApp
{
};

bool IsCursorFree()
{
    RECT rc{};
    ::GetClipCursor(&rc);
    return rc.left == -32768 && rc.top == -32768 && rc.right == 32767 && rc.bottom == 32767;
}

// Everything waiting in the thread's queue is handled.
void Drain()
{
    MSG msg;
    while (::PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
        ::DispatchMessage(&msg);
}

class BlockChartWndTest : public goodstest::GoodsFixture
{
protected:
    void SetUp() override
    {
        pelvar::EnsureGuiApplication();
        m_skin.Select(PELVAR_PROGRAM_DIR "Skin/", "blue");
        LoadSkinColors();
        LoadSkinFonts();
        ASSERT_NE(GetGoodsTable()->GetGoods(kStock, TRUE), nullptr);
        ASSERT_NE(GetGoodsTable()->GetGoods(kOtherStock, TRUE), nullptr);
        ASSERT_TRUE(m_main.CreateEx(0, nullptr, "main", WS_POPUP | WS_VISIBLE, 0, 0, 900, 700,
                                    nullptr, nullptr));
        m_app.m_pMainWnd = &m_main;
        ASSERT_TRUE(m_page.CreateEx(0, nullptr, "page", WS_POPUP | WS_VISIBLE, 0, 0, 900, 700,
                                    nullptr, nullptr));
        SetUsageRecordSinkForTest([this](int nAction, int nExtra)
                                  { m_usage.emplace_back(nAction, nExtra); });
    }
    void TearDown() override
    {
        SetUsageRecordSinkForTest(nullptr);
        ::ReleaseCapture();
        ::ClipCursor(nullptr);
        Drain();
        m_page.DestroyWindow();
        m_app.m_pMainWnd = nullptr;
        m_main.DestroyWindow();
        CRecentlyViewed::GetInstance().Unload();
        m_skin.Restore();
        LoadSkinColors();
        LoadSkinFonts();
    }

    // A laid-out chart of 50 day bars (one per column of 10 pixels): a price pane of weight 30
    // over a pane of weight 10, labels 50 wide at the left and 48 at the right.
    void Build(SpyChart& chart, CWnd* pParent, const PageParamMap& extra = {})
    {
        PageParamMap params{{"leftaxelablewidth", "50"}, {"rightaxelablewidth", "48"}};
        for (const auto& [key, value] : extra)
            params[key] = value;
        chart.SetParamers(params);
        chart.AddPane(TRUE, FALSE)->m_nWeight = 30;
        chart.AddPane(FALSE, FALSE)->m_nWeight = 10;
        chart.m_nDataType = 4;
        chart.AllocBars(kBars);
        // Trading days from Tuesday 2024-01-02 on, the calendar's, weekends included.
        std::chrono::sys_days day = std::chrono::year_month_day(
            std::chrono::year(2024), std::chrono::January, std::chrono::day(2));
        for (int i = 0; i < kBars; ++i, day += std::chrono::days(1))
        {
            const std::chrono::year_month_day ymd(day);
            DayBar bar{};
            bar.dwTime = static_cast<DWORD>(static_cast<int>(ymd.year()) * 10000 +
                                            static_cast<unsigned>(ymd.month()) * 100 +
                                            static_cast<unsigned>(ymd.day()));
            bar.dClose = 10 + (i % 7) * 0.3 + i * 0.05;
            bar.dOpen = i % 2 ? bar.dClose - 0.4 : bar.dClose + 0.3;
            bar.dHigh = std::max(bar.dOpen, bar.dClose) + 0.2;
            bar.dLow = std::min(bar.dOpen, bar.dClose) - 0.2;
            bar.dVolume = 1000;
            chartbars::WriteDayBar(chart.GetBars(), i, bar);
        }
        chart.m_nBarsShown = kBars;
        ASSERT_TRUE(chart.CreateBlock(pParent, 100 + static_cast<UINT>(m_nextID++)));
        chart.SetVisible(TRUE);
        chart.SetRect(CRect(0, 0, kWidth, kHeight));
        chart.OnSkinChanged();
        ::UpdateWindow(chart.GetSafeHwnd());
    }

    // A point in the price pane at the centre of a bar.
    static CPoint BarPoint(SpyChart& chart, int nBar, int y = 100)
    {
        return CPoint(chart.IndexToX(nBar), y);
    }

    static void Press(CWnd& wnd, UINT msg, CPoint pt)
    {
        wnd.SendMessage(msg, msg == WM_LBUTTONDOWN ? MK_LBUTTON : 0, MAKELPARAM(pt.x, pt.y));
    }

    // A drag as the tracking loop reads it: the move and release wait in the queue when the
    // button goes down.
    static void Drag(SpyChart& chart, CPoint from, CPoint to)
    {
        ::PostMessage(chart.GetSafeHwnd(), WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(to.x, to.y));
        ::PostMessage(chart.GetSafeHwnd(), WM_LBUTTONUP, 0, MAKELPARAM(to.x, to.y));
        Press(chart, WM_LBUTTONDOWN, from);
    }

    testsupport::ProgramSkin m_skin;
    TestApp m_app;
    MainWnd m_main;
    RecordingPage m_page;
    std::vector<std::pair<int, int>> m_usage;
    int m_nextID = 0;
};

TEST_F(BlockChartWndTest, ParametersKeepMembersForEmptyValuesAndReadSwitchesStrictly)
{
    SpyChart chart;
    chart.SetParamers({{"charttype", "6"},
                       {"datatype", "3"},
                       {"period", "15"},
                       {"showma", "2"},
                       {"showdatetime", "TRUE"},
                       {"leftaxelablewidth", "60"}});
    EXPECT_EQ(6, chart.m_nChartType);
    EXPECT_EQ(3, chart.m_nDataType);
    EXPECT_EQ(15, chart.m_nPeriod);
    EXPECT_EQ(1, chart.m_bShowMA);
    EXPECT_EQ(1, chart.m_bShowDateRow);
    EXPECT_EQ(60, chart.m_nLeftLabelWidth);
    // Present but empty: every member stays.
    chart.SetParamers({{"charttype", ""},
                       {"datatype", ""},
                       {"leftaxelablewidth", ""},
                       {"showzoombtn", ""},
                       {"dbclicktochart", ""},
                       {"showdatetime", ""}});
    EXPECT_EQ(6, chart.m_nChartType);
    EXPECT_EQ(3, chart.m_nDataType);
    EXPECT_EQ(60, chart.m_nLeftLabelWidth);
    EXPECT_EQ(1, chart.m_bShowZoom);
    EXPECT_EQ(0, chart.m_bDblClickToChart);
    chart.SetParamers({{"showdatetime", "0"}});
    EXPECT_EQ(0, chart.m_bShowDateRow);

    struct Case
    {
        const char* zoom;
        int zoomOn;
        const char* dbl;
        int dblOn;
    };
    const Case cases[] = {
        {"false", 0, "true", 1}, {"FALSE", 0, "True", 1},   {"0", 1, "1", 0},
        {"no", 1, "yes", 0},     {"False ", 1, "true ", 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.zoom) + " / " + c.dbl);
        SpyChart one;
        one.m_bShowZoom = 0;        // set to on before the value is read
        one.m_bDblClickToChart = 1; // set to off before the value is read
        one.SetParamers({{"showzoombtn", c.zoom}, {"dbclicktochart", c.dbl}});
        EXPECT_EQ(c.zoomOn, one.m_bShowZoom);
        EXPECT_EQ(c.dblOn, one.m_bDblClickToChart);
    }
}

TEST_F(BlockChartWndTest, WatchlistButtonOnMultiChartCellsShowsWhetherTheGoodsIsListed)
{
    CArray<DWORD, DWORD> ids;
    ids.Add(kStock);
    ASSERT_TRUE(SaveGroupIds(GROUP_CATEGORY_USER, GROUP_NAME_WATCHLIST, ids));

    SpyChart chart;
    Build(chart, &m_main, {{"charttype", "2"}});
    CButtonUI* pButton = chart.GetWatchlistButton();
    EXPECT_FALSE(pButton->IsVisible()); // no goods yet
    chart.SetGoods(kStock);
    ASSERT_TRUE(pButton->IsVisible());
    EXPECT_EQ(CString("chart_head_delzxg"), pButton->GetBackImageItem().strKey);
    EXPECT_EQ(CRect(50, 0, 80, 20), CRect(pButton->GetRect()));
    chart.SetGoods(kOtherStock);
    EXPECT_EQ(CString("chart_head_addzxg"), pButton->GetBackImageItem().strKey);

    // A click adds the goods; the button then offers to remove it.
    const CRect rcButton(pButton->GetRect());
    const CPoint pt = rcButton.CenterPoint();
    Press(chart, WM_LBUTTONDOWN, pt);
    Press(chart, WM_LBUTTONUP, pt);
    EXPECT_TRUE(IsGoodsInGroup(GROUP_CATEGORY_USER, GROUP_NAME_WATCHLIST, kOtherStock));
    EXPECT_EQ(CString("chart_head_delzxg"), pButton->GetBackImageItem().strKey);
    CRect rcWindow;
    chart.GetWindowRect(&rcWindow);
    // The popup tells of it at the chart's top-left under its title row.
    CDlgZXGTip* pTip = CDlgZXGTip::FindInstance();
    ASSERT_NE(pTip, nullptr);
    CRect rcTip;
    pTip->GetWindowRect(&rcTip);
    EXPECT_TRUE(pTip->IsWindowVisible());
    EXPECT_EQ(CDlgZXGTip::MODE_ADDED, pTip->GetMode());
    EXPECT_EQ(rcWindow.TopLeft() + CPoint(0, 20), rcTip.TopLeft());
    CDlgZXGTip::DeleteInstance();

    // Other chart types have none.
    SpyChart main;
    Build(main, &m_main, {{"charttype", "0"}});
    main.SetGoods(kStock);
    EXPECT_FALSE(main.GetWatchlistButton()->IsVisible());
}

TEST_F(BlockChartWndTest, LayoutSplitsByWeightTakesLabelsOffAndPlacesButtonsAndDateRow)
{
    SpyChart chart;
    Build(chart, &m_main);
    const auto& panes = chart.GetPanes();
    ASSERT_EQ(2u, panes.size());
    // Date row 16 high under a chart of 384 rows: 384 x 30 / 40 = 288 for the price pane.
    EXPECT_EQ(CRect(0, 0, kWidth, 288), panes[0]->m_rcPane);
    EXPECT_EQ(CRect(0, 288, kWidth, 384), panes[1]->m_rcPane);
    EXPECT_EQ(CRect(50, 0, kWidth - 48, 384), chart.m_rcChart);
    EXPECT_EQ(CRect(50, 384, kWidth - 48, 400), chart.GetDateRow()->GetRect());
    EXPECT_TRUE(chart.GetDateRow()->IsVisible());
    EXPECT_EQ(CRect(50, 0, kWidth - 48, 384), chart.GetTimeAxis().m_rcPlot);
    // The K-line's zoom buttons keep out of the price labels; 1 pixel apart.
    const CRect rcOut(chart.GetZoomOutButton()->GetRect());
    const CRect rcIn(chart.GetZoomInButton()->GetRect());
    EXPECT_EQ(kWidth - 20, rcOut.right);
    EXPECT_EQ(0, rcOut.top);
    EXPECT_GT(rcOut.Width(), 0);
    EXPECT_EQ(rcOut.left - 1, rcIn.right);
    // Every layer has the client's size.
    for (const CDibMgr* pDib :
         {&chart.GetStaticLayer(), &chart.GetExtraLayer(), &chart.GetLiveLayer()})
        EXPECT_EQ(CSize(kWidth, kHeight), CSize(pDib->GetWidth(), pDib->GetHeight()));

    // Weights summing to 0: every pane spans the whole chart; no date row.
    SpyChart flat;
    flat.SetParamers({{"showdatetime", "0"}, {"charttype", "6"}});
    flat.AddPane(TRUE, FALSE)->m_nWeight = 0;
    flat.AddPane(FALSE, FALSE)->m_nWeight = 0;
    ASSERT_TRUE(flat.CreateBlock(&m_main, 300));
    flat.SetVisible(TRUE);
    flat.SetRect(CRect(0, 0, kWidth, kHeight));
    for (CChartPane* pPane : flat.GetPanes())
        EXPECT_EQ(CRect(0, 0, kWidth, kHeight), pPane->m_rcPane);
    EXPECT_FALSE(flat.GetDateRow()->IsVisible());
    // Chart type 6 puts them at the edge, 4 pixels apart.
    const CRect rcOut6(flat.GetZoomOutButton()->GetRect());
    EXPECT_EQ(kWidth - 2, rcOut6.right);
    EXPECT_EQ(rcOut6.left - 4, CRect(flat.GetZoomInButton()->GetRect()).right);
    // Switched off, they are hidden.
    SpyChart noZoom;
    Build(noZoom, &m_main, {{"showzoombtn", "false"}});
    EXPECT_FALSE(noZoom.GetZoomOutButton()->IsVisible());
    EXPECT_FALSE(noZoom.GetZoomInButton()->IsVisible());
}

TEST_F(BlockChartWndTest, MouseMoveRebuildsOnlyTheLiveLayerAndTheCrossHairSnapsToBars)
{
    SpyChart chart;
    Build(chart, &m_main);
    chart.SetGoods(kStock);
    chart.Invalidate(FALSE);
    ::UpdateWindow(chart.GetSafeHwnd());
    ASSERT_GT(chart.panesDrawn, 0);
    chart.panesDrawn = 0;

    const CPoint pt(chart.IndexToX(20) + 3, 150);
    Press(chart, WM_MOUSEMOVE, pt);
    EXPECT_EQ(0, chart.panesDrawn);
    EXPECT_EQ(20, chart.m_nHoverBar);
    EXPECT_DOUBLE_EQ(chart.GetClose(20), chart.m_dHoverClose);
    EXPECT_EQ(pt, chart.m_ptMouse);
    EXPECT_EQ(1, chart.m_bMouseInside);
    // The live layer got the time label at the bottom; the layer under it did not.
    bool bDiffers = false;
    for (int x = pt.x - 30; x < pt.x + 30 && !bDiffers; ++x)
        bDiffers = ::GetPixel(chart.GetLiveLayer().GetSafeHdc(), x, kHeight - 8) !=
                   ::GetPixel(chart.GetExtraLayer().GetSafeHdc(), x, kHeight - 8);
    EXPECT_TRUE(bDiffers);

    // With the value window shown the cross-hair goes to the bar's centre, still without
    // drawing the panes.
    chart.ShowCrossHair(true, chart.IndexToX(5), 120);
    ASSERT_TRUE(chart.GetValueWnd()->IsWindowVisible());
    Press(chart, WM_MOUSEMOVE, CPoint(chart.IndexToX(30) + 4, 140));
    EXPECT_EQ(1, chart.m_bCrossHair);
    EXPECT_EQ(30, chart.m_nCrossBar);
    EXPECT_EQ(CPoint(chart.IndexToX(30), 140), chart.m_ptMouse);
    EXPECT_EQ(0, chart.panesDrawn);
    EXPECT_TRUE(pelvar::SaveWindowPng(chart.GetSafeHwnd(),
                                      testsupport::ScreenshotPath("chart_block_crosshair.png")));

    // The value window closing turns the cross-hair off.
    chart.SendMessage(WM_VALUEWND_CLOSED, 0, 0);
    EXPECT_EQ(0, chart.m_bCrossHair);
    Press(chart, WM_MOUSELEAVE, CPoint());
    EXPECT_EQ(-1, chart.m_nHoverBar);
    EXPECT_EQ(CPoint(-1, -1), chart.m_ptMouse);
    EXPECT_EQ(0, chart.m_bMouseInside);
}

// The wheel over the chart switches the goods with the mouse still inside: no time label is
// left on the date axis until the mouse moves again.
TEST_F(BlockChartWndTest, GoodsChangeLeavesNoTimeLabelUntilTheMouseMoves)
{
    SpyChart chart;
    Build(chart, &m_main);
    chart.SetGoods(kStock);
    const CPoint pt(chart.IndexToX(20) + 3, 150);
    Press(chart, WM_MOUSEMOVE, pt);
    ASSERT_EQ(20, chart.m_nHoverBar);
    auto labelShown = [&]
    {
        for (int x = 0; x < kWidth; ++x)
            if (::GetPixel(chart.GetLiveLayer().GetSafeHdc(), x, kHeight - 8) !=
                ::GetPixel(chart.GetExtraLayer().GetSafeHdc(), x, kHeight - 8))
                return true;
        return false;
    };
    ASSERT_TRUE(labelShown());

    chart.SetGoods(kOtherStock);
    chart.Invalidate(FALSE);
    ::UpdateWindow(chart.GetSafeHwnd());
    EXPECT_EQ(1, chart.m_bMouseInside);
    EXPECT_FALSE(labelShown());

    Press(chart, WM_MOUSEMOVE, pt);
    EXPECT_TRUE(labelShown());
}

TEST_F(BlockChartWndTest, TimeLabelTextsByDataType)
{
    SpyChart chart;
    chart.m_nDataType = 4;
    EXPECT_EQ(CString("2024/01/05,五"), chart.FormatCrossTime(20240105));
    EXPECT_EQ(CString("2024/01/07,日"), chart.FormatCrossTime(20240107));
    EXPECT_EQ(CString("2024/02/31,"), chart.FormatCrossTime(20240231)); // no such day
    EXPECT_EQ(CString("2023/02/29,"), chart.FormatCrossTime(20230229));
    EXPECT_EQ(CString("2024/02/29,四"), chart.FormatCrossTime(20240229));
    chart.m_nDataType = 3;
    EXPECT_EQ(CString("02/09:31"), chart.FormatCrossTime(2401020931u));
    chart.m_nDataType = 13;
    EXPECT_EQ(CString(), chart.FormatCrossTime(2401020931u));
}

TEST_F(BlockChartWndTest, RangeDragSelectsBarsFromTheFirstDrawnAndIgnoresShortOrOutsideDrags)
{
    SpyChart chart;
    Build(chart, &m_main);
    const double w = chart.GetBarWidth();
    ASSERT_DOUBLE_EQ(10.0, w);

    Drag(chart, BarPoint(chart, 4), BarPoint(chart, 9, 180));
    ASSERT_EQ(1u, chart.ranges.size());
    EXPECT_EQ(std::make_pair(4, 9), chart.ranges[0]);
    EXPECT_TRUE(chart.GetTracker().m_rect.IsRectEmpty());
    EXPECT_EQ(nullptr, ::GetCapture());
    EXPECT_TRUE(IsCursorFree());

    // A band without height selects nothing; leftwards works as rightwards.
    Drag(chart, BarPoint(chart, 12), BarPoint(chart, 7));
    EXPECT_EQ(1u, chart.ranges.size());
    Drag(chart, BarPoint(chart, 12), BarPoint(chart, 7, 150));
    ASSERT_EQ(2u, chart.ranges.size());
    EXPECT_EQ(std::make_pair(7, 12), chart.ranges[1]);

    // One bar width plus one pixel is not enough, nor staying on one bar.
    const CPoint from = BarPoint(chart, 2);
    Drag(chart, from, CPoint(from.x + 11, from.y + 20));
    Drag(chart, CPoint(from.x - 4, from.y), CPoint(from.x + 4, from.y + 30));
    EXPECT_EQ(2u, chart.ranges.size());
    Drag(chart, from, CPoint(from.x + 12, from.y + 20));
    ASSERT_EQ(3u, chart.ranges.size());
    EXPECT_EQ(std::make_pair(2, 3), chart.ranges[2]);

    // A drag from the plot's left edge, before the first drawn bar, starts at that bar.
    chart.m_nFirstDrawn = 3;
    const int nPlotLeft = chart.GetPanes()[0]->m_axePrice.m_rcPlot.left;
    Drag(chart, CPoint(nPlotLeft, 100), CPoint(chart.IndexToX(8), 150));
    ASSERT_EQ(4u, chart.ranges.size());
    EXPECT_EQ(std::make_pair(3, 8), chart.ranges[3]);
    chart.m_nFirstDrawn = 0;

    // A press right of the last drawn bar, or in no pane, starts nothing.
    chart.m_nEndDrawn = 20;
    Drag(chart, BarPoint(chart, 25), BarPoint(chart, 10));
    Drag(chart, CPoint(20, 100), BarPoint(chart, 10)); // in the label column
    Drain();
    EXPECT_EQ(4u, chart.ranges.size());
    EXPECT_EQ(nullptr, ::GetCapture());
    EXPECT_TRUE(IsCursorFree());
}

TEST_F(BlockChartWndTest, LayoutFreeChartPostsItsRangeRecordToThePage)
{
    SpyChart chart(&m_page);
    m_page.charts.push_back(&chart);
    Build(chart, &m_page, {{"charttype", "6"}});
    Drag(chart, BarPoint(chart, 5, 60), BarPoint(chart, 11, 200));
    Drain();
    EXPECT_TRUE(chart.ranges.empty());
    ASSERT_EQ(1u, m_page.records.size());
    const ChartRangeRecord& r = m_page.records[0];
    EXPECT_EQ(chart.IndexToX(5), r.nLeft);
    EXPECT_EQ(chart.IndexToX(11), r.nRight);
    EXPECT_EQ(60, r.nTop);
    EXPECT_EQ(200, r.nBottom);
    EXPECT_EQ(20240107, r.nTimeLeft);
    EXPECT_EQ(20240113, r.nTimeRight);
    ASSERT_EQ(1u, m_page.Of(WM_CHART_RANGE).size());
    EXPECT_EQ(reinterpret_cast<LPARAM>(&chart), m_page.Of(WM_CHART_RANGE)[0].lParam);
    // The press itself told the page.
    ASSERT_FALSE(m_page.Of(WM_CHART_CLICKED).empty());
    EXPECT_EQ(reinterpret_cast<WPARAM>(&chart), m_page.Of(WM_CHART_CLICKED)[0].wParam);
}

TEST_F(BlockChartWndTest, CancelledDragsRestoreTheStartBand)
{
    SpyChart chart;
    Build(chart, &m_main);
    struct Cancel
    {
        const char* name;
        UINT msg;
        WPARAM wParam;
    };
    const Cancel cancels[] = {{"escape", WM_KEYDOWN, VK_ESCAPE},
                              {"right click", WM_RBUTTONDOWN, 0}};
    for (const Cancel& c : cancels)
    {
        SCOPED_TRACE(c.name);
        const HWND hWnd = chart.GetSafeHwnd();
        ::PostMessage(hWnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(300, 200));
        ::PostMessage(hWnd, WM_KEYDOWN, 'A', 0); // other keys are dropped
        ::PostMessage(hWnd, c.msg, c.wParam, MAKELPARAM(300, 200));
        ::PostMessage(hWnd, WM_LBUTTONUP, 0, MAKELPARAM(320, 220));
        CRectTrackerEx tracker;
        EXPECT_EQ(0, CRectTrackerEx::TrackRubberBand(&chart, &tracker, 100, 80));
        EXPECT_EQ(CRect(100, 80, 100, 80), tracker.m_rect);
        EXPECT_FALSE(tracker.IsDrawn());
        EXPECT_EQ(nullptr, ::GetCapture());
        Drain();

        // Through the block: nothing selected, the cursor free.
        ::PostMessage(hWnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(300, 200));
        ::PostMessage(hWnd, c.msg, c.wParam, MAKELPARAM(300, 200));
        Press(chart, WM_LBUTTONDOWN, BarPoint(chart, 3));
        EXPECT_TRUE(chart.ranges.empty());
        EXPECT_TRUE(IsCursorFree());
    }

    // A completed drag answers 1 and ends where the button came up.
    ::PostMessage(chart.GetSafeHwnd(), WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(200, 150));
    ::PostMessage(chart.GetSafeHwnd(), WM_LBUTTONUP, 0, MAKELPARAM(250, 160));
    CRectTrackerEx tracker;
    EXPECT_EQ(1, CRectTrackerEx::TrackRubberBand(&chart, &tracker, 100, 80));
    EXPECT_EQ(CRect(100, 80, 250, 160), tracker.m_rect);

    // Another window holding the capture: no tracking at all.
    CaptureThief other;
    ASSERT_TRUE(other.CreateEx(0, nullptr, "other", WS_POPUP | WS_VISIBLE, 700, 0, 50, 50, nullptr,
                               nullptr));
    ::SetCapture(other.GetSafeHwnd());
    EXPECT_EQ(0, CRectTrackerEx::TrackRubberBand(&chart, &tracker, 10, 10));
    EXPECT_EQ(other.GetSafeHwnd(), ::GetCapture());
    ::ReleaseCapture();
    other.DestroyWindow();
}

TEST_F(BlockChartWndTest, CursorIsFreedAsSoonAsTheCaptureIsTakenAway)
{
    SpyChart chart;
    Build(chart, &m_main);
    CaptureThief thief;
    ASSERT_TRUE(thief.CreateEx(0, nullptr, "thief", WS_POPUP | WS_VISIBLE, 700, 0, 50, 50, nullptr,
                               nullptr));
    const HWND hWnd = chart.GetSafeHwnd();
    ::PostMessage(hWnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(300, 200));
    ::PostMessage(thief.GetSafeHwnd(), kStealCapture, 0, 0);
    ::PostMessage(hWnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(350, 200));
    ::PostMessage(hWnd, WM_LBUTTONUP, 0, MAKELPARAM(350, 200));
    Press(chart, WM_LBUTTONDOWN, BarPoint(chart, 3));
    ASSERT_TRUE(thief.stole);
    EXPECT_EQ(-32768, thief.clipAfter.left);
    EXPECT_EQ(32767, thief.clipAfter.right);
    EXPECT_EQ(thief.GetSafeHwnd(), ::GetCapture());
    ::ReleaseCapture();
    Drain();
    thief.DestroyWindow();
}

TEST_F(BlockChartWndTest, DoubleClickOpensTheChartThroughThePageOrTheMainWindow)
{
    SpyChart inPage(&m_page);
    Build(inPage, &m_page, {{"dbclicktochart", "true"}});
    inPage.m_nPeriod = 1;
    inPage.SetGoods(kStock);
    Press(inPage, WM_LBUTTONDBLCLK, BarPoint(inPage, 10));
    Drain();
    std::vector<Got> opens;
    for (const Got& g : m_page.messages)
        if (g.msg == WM_CHART_SET_DATATYPE || g.msg == WM_CHART_OPEN_GOODS)
            opens.push_back(g);
    ASSERT_EQ(2u, opens.size());
    EXPECT_EQ(static_cast<UINT>(WM_CHART_SET_DATATYPE), opens[0].msg);
    EXPECT_EQ(4u, opens[0].wParam);
    EXPECT_EQ(1, opens[0].lParam);
    EXPECT_EQ(static_cast<UINT>(WM_CHART_OPEN_GOODS), opens[1].msg);
    EXPECT_EQ(kStock, opens[1].wParam);
    EXPECT_EQ(2, opens[1].lParam);
    // Outside every pane nothing is opened.
    m_page.messages.clear();
    Press(inPage, WM_LBUTTONDBLCLK, CPoint(10, 100));
    Drain();
    EXPECT_TRUE(m_page.Of(WM_CHART_OPEN_GOODS).empty());

    SpyChart alone;
    Build(alone, &m_main, {{"dbclicktochart", "true"}});
    alone.m_nPeriod = 2;
    alone.SetGoods(kOtherStock);
    Press(alone, WM_LBUTTONDBLCLK, BarPoint(alone, 10));
    Drain();
    ASSERT_EQ(1u, m_main.gotos.size());
    EXPECT_EQ(CString("page_chart"), m_main.gotos[0].page);
    const PageParamMap expected{{"goodsid", "600036"}, {"datatype", "4"}, {"period", "2"}};
    EXPECT_EQ(expected, m_main.gotos[0].params);
    // A goods the table lacks opens nothing.
    alone.SetGoods(999999);
    Press(alone, WM_LBUTTONDBLCLK, BarPoint(alone, 10));
    Drain();
    EXPECT_EQ(1u, m_main.gotos.size());

    // Without the switch a double-click puts the cross-hair on the bar under the mouse.
    SpyChart plain;
    Build(plain, &m_main);
    plain.GetTimeAxis().m_dMin = 0;    // what the subclasses' time axis holds: bar indexes
    plain.GetTimeAxis().m_dMax = 50.2; // 502 columns, 10 to a bar
    Press(plain, WM_LBUTTONDBLCLK, CPoint(plain.IndexToX(17) + 2, 90));
    EXPECT_EQ(1, plain.m_bCrossHair);
    EXPECT_EQ(17, plain.m_nCrossBar);
    EXPECT_TRUE(plain.GetValueWnd()->IsWindowVisible());
}

TEST_F(BlockChartWndTest, PageBroadcastsBetweenTwoCharts)
{
    SpyChart first(&m_page);
    SpyChart second(&m_page);
    m_page.charts = {&first, &second};
    Build(first, &m_page);
    Build(second, &m_page);

    // The second shows its value window; the first showing its own makes the second drop it.
    second.ShowCrossHair(true, second.IndexToX(3), 100);
    ASSERT_TRUE(second.GetValueWnd()->IsWindowVisible());
    first.ShowCrossHair(true, first.IndexToX(8), 100);
    EXPECT_TRUE(first.GetValueWnd()->IsWindowVisible());
    EXPECT_FALSE(second.GetValueWnd()->IsWindowVisible());
    EXPECT_EQ(0, second.m_bCrossHair);
    EXPECT_EQ(1, first.m_bCrossHair);
    ASSERT_FALSE(m_page.broadcasts.empty());
    EXPECT_EQ(static_cast<UINT>(CHART_DO_VALUEWND_SHOWN), m_page.broadcasts.back().msg);

    // Another chart's range: bars at or past end drawn are ignored.
    second.m_nEndDrawn = 10;
    const LPARAM range = MAKELPARAM(4, 12);
    second.DoMessage(CHART_DO_STAT_RANGE, reinterpret_cast<WPARAM>(&first), range);
    EXPECT_EQ(4, second.m_nStatFirst);
    EXPECT_EQ(-1, second.m_nStatLast);
    EXPECT_EQ(second.IndexToX(4), second.GetTracker().m_rect.left);
    second.DoMessage(CHART_DO_STAT_RANGE, reinterpret_cast<WPARAM>(&first), MAKELPARAM(6, 9));
    EXPECT_EQ(6, second.m_nStatFirst);
    EXPECT_EQ(9, second.m_nStatLast);
    EXPECT_EQ(second.IndexToX(9), second.GetTracker().m_rect.right);
    // Its own message changes nothing.
    second.DoMessage(CHART_DO_STAT_RANGE, reinterpret_cast<WPARAM>(&second), MAKELPARAM(1, 2));
    EXPECT_EQ(6, second.m_nStatFirst);
}

TEST_F(BlockChartWndTest, StatisticsBandSetClearAndIgnoredRanges)
{
    SpyChart chart;
    Build(chart, &m_main);
    chart.SetStatRangeRect(2, 6, CRect(0, 40, 0, 90));
    EXPECT_EQ(CRect(chart.IndexToX(2), 40, chart.IndexToX(6), 90), chart.GetTracker().m_rect);
    EXPECT_EQ(2, chart.m_nStatFirst);
    EXPECT_EQ(6, chart.m_nStatLast);

    const CRect rcBefore(chart.GetTracker().m_rect);
    chart.SetStatRange(-1, 3);
    chart.SetStatRange(3, -1);
    chart.SetStatRangeRect(4, 4, CRect(0, 0, 100, 100));
    chart.SetStatRangeRect(-1, 4, CRect(0, 0, 100, 100));
    EXPECT_EQ(rcBefore, chart.GetTracker().m_rect);
    EXPECT_EQ(2, chart.m_nStatFirst);
    EXPECT_EQ(6, chart.m_nStatLast);

    // The band paints over the chart in the inverted background.
    ::UpdateWindow(chart.GetSafeHwnd());
    const COLORREF clrBand = chart.GetTracker().m_clrBand;
    EXPECT_EQ(RGB(255, 255, 255) - CResourceManager::getInstance()->GetAppColor("chart_background"),
              clrBand);
    chart.Invalidate(FALSE);
    ::UpdateWindow(chart.GetSafeHwnd());
    EXPECT_EQ(clrBand, pelvar::GetWindowPixel(chart.GetSafeHwnd(), chart.IndexToX(2) - 1, 60));
    EXPECT_TRUE(pelvar::SaveWindowPng(chart.GetSafeHwnd(),
                                      testsupport::ScreenshotPath("chart_block_band.png")));

    chart.ClearStatRange();
    EXPECT_TRUE(chart.GetTracker().m_rect.IsRectEmpty());
    EXPECT_EQ(2, chart.m_nStatFirst);
    EXPECT_EQ(6, chart.m_nStatLast);
    // The emptied band keeps its rows for the next range.
    chart.SetStatRange(7, 9);
    EXPECT_EQ(CRect(chart.IndexToX(7), 40, chart.IndexToX(9), 90), chart.GetTracker().m_rect);
}

TEST_F(BlockChartWndTest, GoodsSwitchAndZoomButtons)
{
    SpyChart chart(&m_page);
    Build(chart, &m_page);
    EXPECT_EQ(0, chart.SetGoods(kStock));
    EXPECT_EQ(kStock, CRecentlyViewed::GetInstance().GetGoodsIDs()[0]);
    chart.m_nCrossBar = 7;
    chart.requests = 0;
    EXPECT_EQ(0, chart.SetGoods(kStock));
    EXPECT_EQ(7, chart.m_nCrossBar);
    EXPECT_EQ(0, chart.requests);
    EXPECT_EQ(0, chart.SetGoods(kOtherStock));
    EXPECT_EQ(-1, chart.m_nCrossBar);
    EXPECT_EQ(kOtherStock, chart.m_dwGoodsID);

    const CPoint ptOut = CRect(chart.GetZoomOutButton()->GetRect()).CenterPoint();
    const CPoint ptIn = CRect(chart.GetZoomInButton()->GetRect()).CenterPoint();
    Press(chart, WM_LBUTTONDOWN, ptOut);
    Press(chart, WM_LBUTTONUP, ptOut);
    Press(chart, WM_LBUTTONDOWN, ptIn);
    Press(chart, WM_LBUTTONUP, ptIn);
    Drain();
    EXPECT_EQ(1, chart.zoomOuts);
    EXPECT_EQ(1, chart.zoomIns);
    const std::vector<std::pair<int, int>> usage{{UA_CHART_ZOOM_OUT, 0}, {UA_CHART_ZOOM_IN, 0}};
    EXPECT_EQ(usage, m_usage);
    const std::vector<Got> zooms = m_page.Of(WM_CHART_ZOOM);
    ASSERT_EQ(2u, zooms.size());
    EXPECT_EQ(static_cast<WPARAM>(-1), zooms[0].wParam);
    EXPECT_EQ(1u, zooms[1].wParam);
    EXPECT_TRUE(chart.ranges.empty()); // a button press starts no drag
}

TEST_F(BlockChartWndTest, HiddenBlockRequestsNoQuotesAndDropsItsPopups)
{
    SpyChart chart;
    Build(chart, &m_main);
    chart.SetGoods(kStock);
    chart._RequestData();
    EXPECT_TRUE(CValueDataManager::GetInstance().IsRegistered(kStock, &chart));
    chart.AddExtraSeries(999999, 4, 1, 0); // a goods the table lacks: a record without series
    ASSERT_EQ(1u, chart.GetExtraSeries().size());
    EXPECT_EQ(nullptr, chart.GetExtraSeries()[0].pSeries);
    chart._DeleteSocketData();
    EXPECT_FALSE(CValueDataManager::GetInstance().IsRegistered(kStock, &chart));

    chart.ShowCrossHair(true, chart.IndexToX(3), 100);
    ASSERT_TRUE(chart.GetValueWnd()->IsWindowVisible());
    chart.SetVisible(FALSE);
    EXPECT_FALSE(chart.GetValueWnd()->IsWindowVisible());
    chart._RequestData();
    EXPECT_FALSE(CValueDataManager::GetInstance().IsRegistered(kStock, &chart));
    chart.RemoveExtraSeries();
    EXPECT_TRUE(chart.GetExtraSeries().empty());
}

// The value window and the tip are popups of the main window: they stand over whatever the
// screen shows unless the chart takes them away when it leaves the screen, whichever way it
// leaves. Back on the screen they stay away until the user turns the cross-hair on again.
TEST_F(BlockChartWndTest, LeavingTheScreenTakesTheFloatingWindowsAndTheCrossHairAway)
{
    struct Case
    {
        const char* name;
        std::function<void(CWnd& page, CWnd& chart)> leave;
        std::function<void(CWnd& page, CWnd& chart)> back;
    };
    const Case cases[] = {
        {"page hidden", [](CWnd& page, CWnd&) { page.ShowWindow(SW_HIDE); },
         [](CWnd& page, CWnd&) { page.ShowWindow(SW_SHOW); }},
        {"main window minimised", [this](CWnd&, CWnd&) { m_main.ShowWindow(SW_MINIMIZE); },
         [this](CWnd&, CWnd&) { m_main.ShowWindow(SW_RESTORE); }},
        {"main window hidden", [this](CWnd&, CWnd&) { m_main.ShowWindow(SW_HIDE); },
         [this](CWnd&, CWnd&) { m_main.ShowWindow(SW_SHOW); }},
        {"chart hidden", [](CWnd&, CWnd& chart) { chart.ShowWindow(SW_HIDE); },
         [](CWnd&, CWnd& chart) { chart.ShowWindow(SW_SHOW); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CWnd page;
        ASSERT_TRUE(
            page.Create(nullptr, "page", WS_CHILD | WS_VISIBLE, CRect(0, 0, 900, 700), &m_main, 1));
        SpyChart chart;
        Build(chart, &page);
        chart.GetTimeAxis().m_dMin = 0; // bar indexes, 10 columns to a bar, as a subclass has
        chart.GetTimeAxis().m_dMax = 50.2;
        chart.ShowCrossHair(true, chart.IndexToX(30), 100);
        CTipMulti* pTip = chart.GetTip();
        pTip->m_arLines.Add("tip");
        pTip->ShowAt(TRUE, &chart, 300, 300);
        ASSERT_TRUE(chart.GetValueWnd()->IsWindowVisible());
        ASSERT_TRUE(pTip->IsWindowVisible());

        c.leave(page, chart);
        EXPECT_FALSE(chart.GetValueWnd()->IsWindowVisible());
        EXPECT_FALSE(pTip->IsWindowVisible());
        EXPECT_EQ(0, chart.m_bCrossHair);
        EXPECT_EQ(-1, chart.m_nCrossBar);

        // Back: nothing floats, and the mouse over the chart does not bring the values back.
        c.back(page, chart);
        ASSERT_TRUE(chart.IsWindowVisible());
        EXPECT_FALSE(chart.GetValueWnd()->IsWindowVisible());
        Press(chart, WM_MOUSEMOVE, CPoint(chart.IndexToX(20), 120));
        EXPECT_EQ(0, chart.m_bCrossHair);
        EXPECT_FALSE(chart.GetValueWnd()->IsWindowVisible());
        // The user's cross-hair brings them.
        Press(chart, WM_LBUTTONDBLCLK, CPoint(chart.IndexToX(12), 120));
        EXPECT_EQ(1, chart.m_bCrossHair);
        EXPECT_TRUE(chart.GetValueWnd()->IsWindowVisible());
        page.DestroyWindow();
    }
}

// A chart whose window goes before the chart itself takes its floating windows with it.
TEST_F(BlockChartWndTest, ADestroyedChartWindowLeavesNoFloatingWindows)
{
    SpyChart chart;
    Build(chart, &m_main);
    chart.ShowCrossHair(true, chart.IndexToX(30), 100);
    CTipMulti* pTip = chart.GetTip();
    pTip->m_arLines.Add("tip");
    pTip->ShowAt(TRUE, &chart, 300, 300);
    ASSERT_TRUE(chart.GetValueWnd()->IsWindowVisible());
    chart.DestroyWindow();
    EXPECT_FALSE(chart.GetValueWnd()->IsWindowVisible());
    EXPECT_FALSE(pTip->IsWindowVisible());
}

} // namespace blockchartwndtest
