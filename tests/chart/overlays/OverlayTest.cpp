// Overlay marks over a hand-made day chart: which marks the manager makes, where the layouts put
// them (clamps, hidden marks, marks without a bar), what the mouse does to their hover states
// and what they paint, checked in the pixels of an image.
#include "chart/blocks/BlockChart.h"
#include "chart/overlays/OverlayCQ.h"
#include "chart/overlays/OverlayItem.h"
#include "chart/overlays/OverlayMine.h"
#include "chart/overlays/OverlayTradePlan.h"
#include "chart/pane/ChartPane.h"
#include "core/base/ShellServices.h"
#include "core/base/SystemInfo.h"
#include "platform/win/gdi/Image.h"
#include "platform/wqframe/ResourceManager.h"
#include "tests/chart/ChartTestSupport.h"
#include "tests/support/ProgramSkin.h"
#include "ui/popups/DlgFloatTip.h"
#include "ui/popups/FloatTipSet.h"

#include <gtest/gtest.h>

#include <functional>
#include <typeinfo>
#include <vector>

namespace overlaytest
{

class MarkChart : public CBlockChart
{
public:
    BOOL IsMinuteChart() const override { return m_nDataType == 2; }
    void OnValueDataChanged(DWORD) override {}
    void OnDataUpdate(CData*) override {}
    void OnDataDelete(CData*) override {}
    void ShowSystemTips(const CString& strText, const CRect& rc) override
    {
        m_strSystemTip = strText;
        m_rcSystemTip = rc;
    }
    void ShowChiCangTip(const CString& strText, const CRect& rc) override
    {
        m_strChiCangTip = strText;
        m_rcChiCangTip = rc;
    }

    CString m_strSystemTip;
    CRect m_rcSystemTip;
    CString m_strChiCangTip;
    CRect m_rcChiCangTip;
};

// The plot is 202 x 100 at the image's corner with twenty bars 10 pixels wide: bar i stands at
// x = 6 + 10 i, and a price v lies on row 100 - v.
constexpr int kPlotW = 202;
constexpr int kPlotH = 100;
constexpr COLORREF kBack = RGB(1, 2, 3);

int BarX(int i)
{
    return 6 + 10 * i;
}

// Day i of the chart.
MINUTEKEY Day(int i)
{
    return 20250102u + static_cast<MINUTEKEY>(i);
}

class OverlayTest : public charttest::LibraryFixture
{
protected:
    OverlayTest()
    {
        m_skin.Select(PELVAR_PROGRAM_DIR "Skin/", "blue");
        LoadSkinColors();
        LoadChartImages();
        EXPECT_TRUE(m_image.Create(240, 110, 32));
        m_pDC = CDC::FromHandle(m_image.GetDC());
        Clear();
        CSystemInfo& info = CSystemInfo::GetInstance();
        m_saved = {info.m_bShowMine, info.m_bShowReport, info.m_bShowCQ, info.m_bShowEvent};
        info.m_bShowMine = info.m_bShowReport = info.m_bShowCQ = info.m_bShowEvent = 1;
        m_manager.SetChart(&m_chart);
        m_events.SetChart(&m_chart);
    }
    ~OverlayTest() override
    {
        CSystemInfo& info = CSystemInfo::GetInstance();
        info.m_bShowMine = m_saved[0];
        info.m_bShowReport = m_saved[1];
        info.m_bShowCQ = m_saved[2];
        info.m_bShowEvent = m_saved[3];
        m_manager.Clear();
        m_events.Clear();
        m_image.ReleaseDC();
        SetChartImage("chart_bigevent_normal", nullptr);
        m_skin.Restore();
        LoadSkinColors();
        LoadChartImages();
    }

    void Clear() { m_pDC->FillSolidRect(0, 0, 240, 110, kBack); }
    COLORREF Px(int x, int y) const { return m_image.GetPixel(x, y); }
    static COLORREF Skin(const char* pszKey) { return GetSkinColor(pszKey) & 0xFFFFFF; }
    // Pixels of a colour inside a rectangle.
    int Count(const CRect& rc, COLORREF clr) const
    {
        int n = 0;
        for (int y = rc.top; y < rc.bottom; ++y)
            for (int x = rc.left; x < rc.right; ++x)
                n += Px(x, y) == clr ? 1 : 0;
        return n;
    }
    bool Untouched(const CRect& rc) const { return Count(rc, kBack) == rc.Width() * rc.Height(); }

    // Twenty day bars (high 60, low 40 unless the function changes them) on the main chart,
    // with a price pane scaled 100 .. 0 over the plot.
    void FillDays(const std::function<void(int, DayBar&)>& fill = nullptr)
    {
        m_chart.m_nDataType = 4;
        m_chart.m_nPeriod = 1;
        m_chart.m_nChartType = 0;
        m_chart.AllocBars(20);
        for (int i = 0; i < 20; ++i)
        {
            DayBar bar{};
            bar.dwTime = Day(i);
            bar.dOpen = bar.dClose = 50;
            bar.dHigh = 60;
            bar.dLow = 40;
            bar.dVolume = 100;
            if (fill)
                fill(i, bar);
            chartbars::WriteDayBar(m_chart.GetBars(), i, bar);
        }
        m_chart.m_rcChart.SetRect(0, 0, kPlotW, kPlotH);
        m_chart.m_nBarsShown = 20;
        m_chart.m_nFirstDrawn = 0;
        m_chart.m_nEndDrawn = 20;
        if (m_chart.GetMainPane() == nullptr)
        {
            CChartPane* pPane = m_chart.AddPane(TRUE, FALSE);
            pPane->m_bTitleShown = 0;
            pPane->SetLabelWidths(0, 0);
            pPane->SetRect(0, 0, kPlotW, kPlotH);
            pPane->m_axePrice.m_rcPlot.SetRect(0, 0, kPlotW, kPlotH);
            pPane->m_axePrice.m_dMax = 100;
            pPane->m_axePrice.m_dMin = 0;
        }
    }

    const CRect m_rcPlot{0, 0, kPlotW, kPlotH};
    testsupport::ProgramSkin m_skin;
    CImage m_image;
    CDC* m_pDC = nullptr;
    std::vector<int> m_saved;
    MarkChart m_chart;
    COverlayItemManager m_manager;
    COverlayBigEventManager m_events;
};

TEST(OverlayManager, CreatesTheMarkOfEachKindAndOnePositionMarkPerDate)
{
    struct Case
    {
        int nKind;
        const std::type_info* pType; // null: no mark
        bool bLaidOut;               // the flag a new mark starts with
    };
    const Case cases[] = {
        {OVERLAY_MINE, &typeid(COverlayMine), false},
        {OVERLAY_REPORT, &typeid(COverlayReport), false},
        {OVERLAY_CQ, &typeid(COverlayCQ), true},
        {OVERLAY_BIGEVENT, &typeid(COverlayBigEvent), false},
        {OVERLAY_CHICANG, &typeid(COverlayChiCang), true},
        {OVERLAY_TRADEPLAN, &typeid(COverlayTradePlan), true},
        {5, nullptr, false},
        {6, nullptr, false},
        {-1, nullptr, false},
    };
    COverlayItemManager manager;
    size_t nMarks = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.nKind);
        COverlayItem* pItem = manager.CreateItem(20250106, c.nKind);
        if (c.pType == nullptr)
        {
            EXPECT_EQ(nullptr, pItem);
            continue;
        }
        ASSERT_NE(nullptr, pItem);
        ++nMarks;
        EXPECT_EQ(*c.pType, typeid(*pItem));
        EXPECT_EQ(c.nKind, pItem->m_nKind);
        EXPECT_EQ(20250106u, pItem->m_dwTime);
        EXPECT_EQ(c.bLaidOut, pItem->m_bLaidOut);
        EXPECT_TRUE(pItem->m_rc.IsRectEmpty());
        EXPECT_EQ(OVERLAY_NORMAL, pItem->m_nHover);
    }
    ASSERT_EQ(nMarks, manager.GetItems().size());

    // A second position mark of a date is the first one; another date makes a new one.
    COverlayItem* pFirst = manager.CreateItem(20250106, OVERLAY_CHICANG);
    EXPECT_EQ(nMarks, manager.GetItems().size());
    EXPECT_EQ(typeid(COverlayChiCang), typeid(*pFirst));
    EXPECT_NE(pFirst, manager.CreateItem(20250107, OVERLAY_CHICANG));
    EXPECT_EQ(nMarks + 1, manager.GetItems().size());

    manager.Clear();
    EXPECT_TRUE(manager.GetItems().empty());
    EXPECT_EQ(nullptr, manager.GetHot());
    EXPECT_EQ(nullptr, manager.GetCaptured());
}

TEST(OverlayManager, KindsFollowTheChartSwitches)
{
    CSystemInfo& info = CSystemInfo::GetInstance();
    int* const switches[] = {&info.m_bShowMine, &info.m_bShowReport, &info.m_bShowCQ,
                             &info.m_bShowTradePlan, &info.m_bShowEvent};
    const int kinds[] = {OVERLAY_MINE, OVERLAY_REPORT, OVERLAY_CQ, OVERLAY_TRADEPLAN,
                         OVERLAY_BIGEVENT};
    std::vector<int> saved;
    for (int* p : switches)
        saved.push_back(*p);
    for (int i = 0; i < 5; ++i)
    {
        SCOPED_TRACE(kinds[i]);
        for (int* p : switches)
            *p = 1;
        EXPECT_TRUE(IsOverlayKindShown(kinds[i]));
        *switches[i] = 0;
        EXPECT_FALSE(IsOverlayKindShown(kinds[i]));
        // The other kinds keep their own switches.
        EXPECT_TRUE(IsOverlayKindShown(kinds[(i + 1) % 5]));
    }
    for (int* p : switches)
        *p = 0;
    EXPECT_TRUE(IsOverlayKindShown(OVERLAY_CHICANG));
    EXPECT_FALSE(IsOverlayKindShown(5));
    EXPECT_FALSE(IsOverlayKindShown(6));
    for (int i = 0; i < 5; ++i)
        *switches[i] = saved[i];
}

TEST_F(OverlayTest, WithoutAChartTheManagerDoesNothing)
{
    FillDays();
    COverlayItemManager manager;
    COverlayItem* pMine = manager.CreateItem(Day(3), OVERLAY_MINE);
    manager.Layout(m_rcPlot);
    EXPECT_FALSE(pMine->m_bLaidOut);
    manager.Draw(m_pDC);
    EXPECT_TRUE(Untouched(CRect(0, 0, 240, 110)));
    EXPECT_EQ(nullptr, manager.HitTest(BarX(3), 5));
    EXPECT_FALSE(manager.OnMouseMove(0, BarX(3), 5));
    EXPECT_FALSE(manager.OnLButtonDown(0, BarX(3), 5));
    EXPECT_FALSE(manager.OnLButtonUp(0, BarX(3), 5));
}

TEST_F(OverlayTest, OnlyTheFirstMineOfABarIsLaidOut)
{
    FillDays();
    auto* pFirst = static_cast<COverlayMine*>(m_manager.CreateItem(Day(2), OVERLAY_MINE));
    auto* pSecond = static_cast<COverlayMine*>(m_manager.CreateItem(Day(2), OVERLAY_MINE));
    auto* pReport = static_cast<COverlayMine*>(m_manager.CreateItem(Day(2), OVERLAY_REPORT));
    auto* pThird = static_cast<COverlayMine*>(m_manager.CreateItem(Day(2), OVERLAY_MINE));
    auto* pOther = static_cast<COverlayMine*>(m_manager.CreateItem(Day(5), OVERLAY_MINE));
    m_manager.Layout(m_rcPlot);

    EXPECT_TRUE(pFirst->m_bLaidOut);
    EXPECT_EQ(CRect(BarX(2) - 4, 2, BarX(2) + 4, 10), pFirst->m_rc);
    EXPECT_EQ(Day(2), pFirst->m_dwPlaceTime);
    EXPECT_FALSE(pSecond->m_bLaidOut);
    EXPECT_EQ(Day(2), pSecond->m_dwPlaceTime);
    // A report between them does not break the run of the bar's mines.
    EXPECT_TRUE(pReport->m_bLaidOut);
    EXPECT_FALSE(pThird->m_bLaidOut);
    EXPECT_TRUE(pOther->m_bLaidOut);
    EXPECT_EQ(CRect(BarX(5) - 4, 2, BarX(5) + 4, 10), pOther->m_rc);

    // Drawn, the hidden mines add nothing: the first mine's pixels are all there is at bar 2.
    m_manager.Draw(m_pDC);
    const int nAtBar2 = Count(CRect(BarX(2) - 6, 0, BarX(2) + 7, 14), Skin("stockcode"));
    EXPECT_GT(nAtBar2, 0);
    Clear();
    pFirst->Draw(&m_chart, m_pDC);
    EXPECT_EQ(nAtBar2, Count(CRect(BarX(2) - 6, 0, BarX(2) + 7, 14), Skin("stockcode")));
}

TEST_F(OverlayTest, MarksWithoutABarKeepOrLoseTheirLayoutByKind)
{
    FillDays([](int, DayBar& b) { b.dLow = 50; });
    COverlayItem* pMine = m_manager.CreateItem(Day(4), OVERLAY_MINE);
    COverlayItem* pEvent = m_manager.CreateItem(Day(4), OVERLAY_BIGEVENT);
    COverlayItem* pCQ = m_manager.CreateItem(Day(4), OVERLAY_CQ);
    auto* pPos = static_cast<COverlayChiCang*>(m_manager.CreateItem(Day(4), OVERLAY_CHICANG));
    CUserTradeData trade;
    trade.m_nDate = static_cast<int>(Day(4));
    trade.m_bySide = 1;
    pPos->AddTrade(trade);
    m_manager.Layout(m_rcPlot);
    const CRect rcMine = pMine->m_rc;
    const CRect rcEvent = pEvent->m_rc;
    for (COverlayItem* pItem : m_manager.GetItems())
        EXPECT_TRUE(pItem->m_bLaidOut) << pItem->m_nKind;

    // The bars go: news marks stay where they were, ex-rights and position marks hide.
    m_chart.FreeBars();
    m_manager.Layout(m_rcPlot);
    EXPECT_TRUE(pMine->m_bLaidOut);
    EXPECT_EQ(rcMine, pMine->m_rc);
    EXPECT_TRUE(pEvent->m_bLaidOut);
    EXPECT_EQ(rcEvent, pEvent->m_rc);
    EXPECT_FALSE(pCQ->m_bLaidOut);
    EXPECT_TRUE(pCQ->m_rc.IsRectEmpty());
    EXPECT_FALSE(pPos->m_bLaidOut);

    // An empty plot lays nothing out.
    FillDays();
    m_manager.Layout(CRect());
    for (COverlayItem* pItem : m_manager.GetItems())
        EXPECT_FALSE(pItem->m_bLaidOut) << pItem->m_nKind;
}

TEST_F(OverlayTest, LayoutsPlaceEachKindAroundItsBar)
{
    // Bar 3: high 85 (15 rows under the top), low 5 (near the bottom); bar 8: high 70, low 50.
    FillDays(
        [](int i, DayBar& b)
        {
            if (i == 3)
            {
                b.dHigh = 85;
                b.dLow = 5;
            }
            if (i == 8)
            {
                b.dHigh = 70;
                b.dLow = 50;
            }
        });
    struct Case
    {
        int nKind;
        int nBar;
        bool bLaidOut;
        CRect rc;
    };
    const Case cases[] = {
        // A report needs 20 rows over the bar's high.
        {OVERLAY_REPORT, 3, false, CRect()},
        {OVERLAY_REPORT, 8, true, CRect(BarX(8) - 9, 10, BarX(8) + 9, 28)},
        // Big events sit 28 rows under the low, clamped 2 pixels above the bottom.
        {OVERLAY_BIGEVENT, 3, true, CRect(BarX(3) - 9, 80, BarX(3) + 9, 98)},
        {OVERLAY_BIGEVENT, 8, true, CRect(BarX(8) - 9, 60, BarX(8) + 9, 78)},
        // Position dots 18 rows under the low, clamped the same way.
        {OVERLAY_CHICANG, 3, true, CRect(BarX(3) - 4, 90, BarX(3) + 4, 98)},
        {OVERLAY_CHICANG, 8, true, CRect(BarX(8) - 4, 60, BarX(8) + 4, 68)},
        // Ex-rights marks at the bottom of the plot.
        {OVERLAY_CQ, 8, true, CRect(BarX(8) - 4, 90, BarX(8) + 4, 98)},
        // Mines at the top.
        {OVERLAY_MINE, 8, true, CRect(BarX(8) - 4, 2, BarX(8) + 4, 10)},
        // Marks wider than the room left of bar 0 (x = 6).
        {OVERLAY_BIGEVENT, 0, false, CRect()},
        {OVERLAY_REPORT, 0, false, CRect()},
        {OVERLAY_CQ, 0, true, CRect(2, 90, 10, 98)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "kind " << c.nKind << " bar " << c.nBar);
        m_manager.Clear();
        COverlayItem* pItem = m_manager.CreateItem(Day(c.nBar), c.nKind);
        if (c.nKind == OVERLAY_CHICANG)
        {
            CUserTradeData trade;
            trade.m_nDate = static_cast<int>(Day(c.nBar));
            static_cast<COverlayChiCang*>(pItem)->AddTrade(trade);
        }
        m_manager.Layout(m_rcPlot);
        EXPECT_EQ(c.bLaidOut, pItem->m_bLaidOut);
        EXPECT_EQ(c.rc, pItem->m_rc);
    }

    // A mine whose bar centre lies left of the plot is not laid out; one at the right end may
    // reach past it by its half width.
    m_manager.Clear();
    COverlayItem* pLeft = m_manager.CreateItem(Day(2), OVERLAY_MINE);
    COverlayItem* pIn = m_manager.CreateItem(Day(3), OVERLAY_MINE);
    COverlayItem* pRight = m_manager.CreateItem(Day(19), OVERLAY_MINE);
    m_manager.Layout(CRect(BarX(2) + 1, 0, BarX(19) - 3, kPlotH));
    EXPECT_FALSE(pLeft->m_bLaidOut);
    EXPECT_TRUE(pIn->m_bLaidOut);
    EXPECT_TRUE(pRight->m_bLaidOut);
    m_manager.Layout(CRect(BarX(2) + 1, 0, BarX(19) - 5, kPlotH));
    EXPECT_FALSE(pRight->m_bLaidOut);
}

TEST_F(OverlayTest, AMinuteNewsMarkOf2024LandsOnItsBar)
{
    // Minute keys from 2022 on lie above INT32_MAX.
    m_chart.m_nDataType = 2;
    m_chart.m_nPeriod = 0;
    m_chart.AllocBars(4);
    const MINUTEKEY keys[4] = {2401020930u, 2401020931u, 2401020932u, 2401020933u};
    for (int i = 0; i < 4; ++i)
    {
        MinuteBar bar{};
        bar.dwTime = keys[i];
        bar.dPrice = 10;
        bar.dAverage = 10;
        chartbars::WriteMinuteBar(m_chart.GetBars(), i, bar);
    }
    m_chart.m_rcChart.SetRect(0, 0, 200, 100);
    m_chart.m_nBarsShown = 4;
    auto* pMine = static_cast<COverlayMine*>(m_manager.CreateItem(2401020932u, OVERLAY_MINE));
    pMine->m_title.m_nType = 101;
    pMine->m_title.m_strTitle = "公告";
    pMine->m_title.m_strDateTime = "2024-01-02 09:32:10";
    m_manager.Layout(CRect(0, 0, 200, 100));
    ASSERT_TRUE(pMine->m_bLaidOut);
    EXPECT_EQ(2401020932u, pMine->m_dwPlaceTime);
    EXPECT_EQ(m_chart.IndexToX(2) - 4, pMine->m_rc.left);

    CSortArray<news::CNewsTitle> titles;
    m_manager.CollectMineTitles(2401020932u, titles);
    ASSERT_EQ(1, titles.GetSize());
    EXPECT_STREQ("公告", titles[0].m_strTitle);
    titles.RemoveAll();
    m_manager.CollectMineTitles(2401020931u, titles);
    EXPECT_EQ(0, titles.GetSize());
}

TEST_F(OverlayTest, CollectMineTitlesTakesTheMinesOfOneBarSortedAndOnce)
{
    FillDays();
    auto add = [&](MINUTEKEY t, int nKind, const char* pszTime, const char* pszTitle)
    {
        auto* pMine = static_cast<COverlayMine*>(m_manager.CreateItem(t, nKind));
        pMine->m_title.m_nType = 101;
        pMine->m_title.m_strDateTime = pszTime;
        pMine->m_title.m_strTitle = pszTitle;
    };
    add(Day(3), OVERLAY_MINE, "2025-01-05 10:00:00", "后");
    add(Day(3), OVERLAY_MINE, "2025-01-05 09:00:00", "前");
    add(Day(3), OVERLAY_MINE, "2025-01-05 09:00:00", "前");     // the same item twice
    add(Day(3), OVERLAY_REPORT, "2025-01-05 08:00:00", "报告"); // not a mine
    add(Day(4), OVERLAY_MINE, "2025-01-06 09:00:00", "次日");
    CSortArray<news::CNewsTitle> titles;
    m_manager.CollectMineTitles(Day(3), titles);
    ASSERT_EQ(2, titles.GetSize());
    EXPECT_STREQ("前", titles[0].m_strTitle);
    EXPECT_STREQ("后", titles[1].m_strTitle);
}

TEST_F(OverlayTest, AHotMineIsLargerAndTheHotMarkIsDrawnLast)
{
    FillDays();
    COverlayItem* pMine = m_manager.CreateItem(Day(5), OVERLAY_MINE);
    m_manager.Layout(m_rcPlot);
    const CRect rcAround(BarX(5) - 8, 0, BarX(5) + 9, 16);
    m_manager.Draw(m_pDC);
    const int nNormal = Count(rcAround, Skin("stockcode"));
    EXPECT_GT(nNormal, 0);

    // The mouse over it makes it hot and larger; moving away shrinks it again.
    EXPECT_TRUE(m_manager.OnMouseMove(0, BarX(5), 6));
    EXPECT_EQ(pMine, m_manager.GetHot());
    EXPECT_EQ(OVERLAY_HOT, pMine->m_nHover);
    Clear();
    m_manager.Draw(m_pDC);
    EXPECT_GT(Count(rcAround, Skin("stockcode")), nNormal);
    EXPECT_FALSE(m_manager.OnMouseMove(0, BarX(5), 50));
    EXPECT_EQ(OVERLAY_NORMAL, pMine->m_nHover);
    Clear();
    m_manager.Draw(m_pDC);
    EXPECT_EQ(nNormal, Count(rcAround, Skin("stockcode")));

    // Two position dots on one spot: the first of the list lies on top, until the other is hot.
    m_manager.Clear();
    auto* pBuy = static_cast<COverlayChiCang*>(m_manager.CreateItem(Day(7), OVERLAY_CHICANG));
    auto* pSell = static_cast<COverlayChiCang*>(m_manager.CreateItem(Day(8), OVERLAY_CHICANG));
    CUserTradeData trade;
    trade.m_nDate = static_cast<int>(Day(7));
    trade.m_bySide = 1;
    pBuy->AddTrade(trade);
    trade.m_nDate = static_cast<int>(Day(8));
    trade.m_bySide = 0;
    pSell->AddTrade(trade);
    m_manager.Layout(m_rcPlot);
    pSell->m_rc = pBuy->m_rc;
    const CPoint centre = pBuy->m_rc.CenterPoint();
    Clear();
    m_manager.Draw(m_pDC);
    EXPECT_EQ(Skin("rise"), Px(centre.x, centre.y));
    EXPECT_EQ(pSell, m_manager.HitTest(centre.x, centre.y)); // tried from the last
    Clear();
    m_manager.Draw(m_pDC);
    EXPECT_EQ(Skin("fall"), Px(centre.x, centre.y));
}

TEST_F(OverlayTest, MinesSwitchedOffAreNeitherHitNorDrawnWhilePositionMarksStay)
{
    FillDays();
    COverlayItem* pMine = m_manager.CreateItem(Day(5), OVERLAY_MINE);
    auto* pPos = static_cast<COverlayChiCang*>(m_manager.CreateItem(Day(9), OVERLAY_CHICANG));
    CUserTradeData trade;
    trade.m_nDate = static_cast<int>(Day(9));
    trade.m_bySide = 1;
    pPos->AddTrade(trade);
    m_manager.Layout(m_rcPlot);
    CSystemInfo::GetInstance().m_bShowMine = 0;

    EXPECT_EQ(nullptr, m_manager.HitTest(BarX(5), 6));
    EXPECT_FALSE(m_manager.OnLButtonDown(0, BarX(5), 6));
    const CPoint centre = pPos->m_rc.CenterPoint();
    EXPECT_EQ(pPos, m_manager.HitTest(centre.x, centre.y));
    m_manager.Draw(m_pDC);
    EXPECT_TRUE(Untouched(CRect(BarX(5) - 6, 0, BarX(5) + 7, 14)));
    EXPECT_EQ(Skin("rise"), Px(centre.x, centre.y));

    // A captured mark whose kind goes off is no longer handed out.
    CSystemInfo::GetInstance().m_bShowMine = 1;
    EXPECT_TRUE(m_manager.OnLButtonDown(0, BarX(5), 6));
    EXPECT_EQ(pMine, m_manager.GetCaptured());
    CSystemInfo::GetInstance().m_bShowMine = 0;
    EXPECT_EQ(nullptr, m_manager.GetCaptured());
    EXPECT_EQ(nullptr, m_manager.HitTest(BarX(5), 6));
    EXPECT_TRUE(m_manager.OnLButtonUp(0, BarX(5), 6));
    EXPECT_FALSE(m_manager.OnLButtonUp(0, BarX(5), 6));
}

TEST_F(OverlayTest, ASelectedBigEventStaysSelectedWhileTheMouseMoves)
{
    FillDays();
    COverlayItem* pFirst = m_events.CreateItem(Day(5), OVERLAY_BIGEVENT);
    COverlayItem* pSecond = m_events.CreateItem(Day(9), OVERLAY_BIGEVENT);
    static_cast<COverlayMine*>(pSecond)->m_title.m_strTitle = "重大事项";
    m_events.Layout(m_rcPlot);
    news::CNewsTitle title;
    title.m_nDate = static_cast<int>(Day(5));
    m_events.SetSelectedEvent(title);

    // Only the mark of the selected date can be selected.
    const CPoint atFirst = pFirst->m_rc.CenterPoint();
    const CPoint atSecond = pSecond->m_rc.CenterPoint();
    EXPECT_FALSE(m_events.SelectAt(atSecond.x, atSecond.y));
    EXPECT_TRUE(m_events.SelectAt(atFirst.x, atFirst.y));
    EXPECT_EQ(pFirst, m_events.GetSelected());
    EXPECT_EQ(OVERLAY_SELECTED, pFirst->m_nHover);
    // Pressing it again, or beside every mark, selects nothing more: the chart handles those.
    EXPECT_FALSE(m_events.SelectAt(atFirst.x, atFirst.y));
    EXPECT_FALSE(m_events.SelectAt(1, 1));
    EXPECT_EQ(pFirst, m_events.GetSelected());

    EXPECT_TRUE(m_events.OnMouseMove(0, atSecond.x, atSecond.y));
    EXPECT_EQ(OVERLAY_HOT, pSecond->m_nHover);
    EXPECT_EQ(OVERLAY_SELECTED, pFirst->m_nHover);
    // The event's title went to the chart's system tip over the mark.
    EXPECT_STREQ("重大事项", m_chart.m_strSystemTip);
    EXPECT_EQ(pSecond->m_rc, m_chart.m_rcSystemTip);
    EXPECT_FALSE(m_events.OnMouseMove(0, 1, 1));
    EXPECT_EQ(OVERLAY_NORMAL, pSecond->m_nHover);
    EXPECT_EQ(OVERLAY_SELECTED, pFirst->m_nHover);
    m_events.Draw(m_pDC);
    EXPECT_EQ(OVERLAY_SELECTED, pFirst->m_nHover);

    // A press on the selected mark captures it; on another mark it does not.
    EXPECT_FALSE(m_events.CaptureSelectedAt(atSecond.x, atSecond.y));
    EXPECT_TRUE(m_events.CaptureSelectedAt(atFirst.x, atFirst.y));
    EXPECT_EQ(pFirst, m_events.GetCaptured());
    EXPECT_TRUE(m_events.OnLButtonUp(0, atFirst.x, atFirst.y));

    // The selected rectangle only on a day K-line whose drawn bars hold the date.
    EXPECT_EQ(pFirst->m_rc, m_events.GetSelectedRect());
    m_chart.m_nFirstDrawn = 6;
    EXPECT_TRUE(m_events.GetSelectedRect().IsRectEmpty());
    m_chart.m_nFirstDrawn = 0;
    m_chart.m_nPeriod = 2;
    EXPECT_TRUE(m_events.GetSelectedRect().IsRectEmpty());
    m_chart.m_nPeriod = 1;

    // A new selected event forgets the selected mark; clearing forgets everything.
    m_events.SetSelectedEvent(title);
    EXPECT_EQ(nullptr, m_events.GetSelected());
    EXPECT_TRUE(m_events.SelectAt(atFirst.x, atFirst.y));
    m_events.Clear();
    EXPECT_EQ(nullptr, m_events.GetSelected());
    EXPECT_TRUE(m_events.GetSelectedRect().IsRectEmpty());
}

TEST_F(OverlayTest, BigEventAndReportIconsComeFromTheChartImageTable)
{
    FillDays([](int, DayBar& b) { b.dHigh = 70; });
    COverlayItem* pEvent = m_events.CreateItem(Day(5), OVERLAY_BIGEVENT);
    auto* pReport = static_cast<COverlayReport*>(m_manager.CreateItem(Day(9), OVERLAY_REPORT));
    m_events.Layout(m_rcPlot);
    m_manager.Layout(m_rcPlot);
    ASSERT_TRUE(pEvent->m_bLaidOut);
    ASSERT_TRUE(pReport->m_bLaidOut);
    ASSERT_NE(nullptr, GetChartImage("chart_bigevent_normal"));
    ASSERT_NE(nullptr, GetChartImage("chart_report_quarterhalf"));

    m_events.Draw(m_pDC);
    EXPECT_FALSE(Untouched(pEvent->m_rc));
    // The selected image differs from the normal one.
    std::vector<COLORREF> normal;
    for (int x = pEvent->m_rc.left; x < pEvent->m_rc.left + 12; ++x)
        normal.push_back(Px(x, pEvent->m_rc.top + 6));
    news::CNewsTitle title;
    title.m_nDate = static_cast<int>(Day(5));
    m_events.SetSelectedEvent(title);
    Clear();
    m_events.DrawSelected(m_pDC);
    EXPECT_EQ(OVERLAY_SELECTED, pEvent->m_nHover);
    std::vector<COLORREF> selected;
    for (int x = pEvent->m_rc.left; x < pEvent->m_rc.left + 12; ++x)
        selected.push_back(Px(x, pEvent->m_rc.top + 6));
    EXPECT_NE(normal, selected);
    // An absent image draws nothing.
    SetChartImage("chart_bigevent_normal", nullptr);
    pEvent->m_nHover = OVERLAY_NORMAL;
    Clear();
    m_events.Draw(m_pDC);
    EXPECT_TRUE(Untouched(pEvent->m_rc));

    // Every report kind has its icon; another kind none.
    for (int nKind : {0, 1, 2, 3, 4})
    {
        SCOPED_TRACE(nKind);
        pReport->m_nReportKind = nKind;
        Clear();
        m_manager.Draw(m_pDC);
        EXPECT_FALSE(Untouched(pReport->m_rc));
    }
    pReport->m_nReportKind = 5;
    Clear();
    m_manager.Draw(m_pDC);
    EXPECT_TRUE(Untouched(pReport->m_rc));
    // Only the main chart shows reports.
    pReport->m_nReportKind = 0;
    m_chart.m_nChartType = 2;
    Clear();
    m_manager.Draw(m_pDC);
    EXPECT_TRUE(Untouched(pReport->m_rc));
}

TEST_F(OverlayTest, ExRightsGlyphFollowsTheModeAndIsLeftOutOnMinuteCharts)
{
    FillDays();
    COverlayItem* pCQ = m_manager.CreateItem(Day(5), OVERLAY_CQ);
    m_manager.Layout(m_rcPlot);
    ASSERT_TRUE(pCQ->m_bLaidOut);
    const CPoint c = pCQ->m_rc.CenterPoint(); // the glyph's top point
    const COLORREF datetime = Skin("datetime");

    // Prices as traded: a filled diamond around the centre in the mark colours.
    m_chart.m_byExRights = 0;
    m_manager.Draw(m_pDC);
    EXPECT_EQ(Skin("stockcode"), Px(c.x, c.y));
    EXPECT_EQ(Skin("little_border"), Px(c.x, c.y - 3));

    // Adjusted one way: a small diamond hanging from the centre; the other way: a down arrow
    // (a stem three wide under the centre, no diamond shoulder).
    m_chart.m_byExRights = 1;
    Clear();
    m_manager.Draw(m_pDC);
    EXPECT_EQ(datetime, Px(c.x, c.y + 3));
    EXPECT_EQ(datetime, Px(c.x + 2, c.y + 2));
    EXPECT_EQ(kBack, Px(c.x + 1, c.y));
    EXPECT_EQ(kBack, Px(c.x, c.y - 1));
    m_chart.m_byExRights = 2;
    Clear();
    m_manager.Draw(m_pDC);
    EXPECT_EQ(datetime, Px(c.x + 1, c.y));
    EXPECT_EQ(datetime, Px(c.x, c.y + 5));
    EXPECT_EQ(kBack, Px(c.x + 2, c.y + 2));

    // A minute chart shows no ex-rights marks; "showcq" off neither.
    m_chart.m_nDataType = 2;
    Clear();
    m_manager.Draw(m_pDC);
    EXPECT_TRUE(Untouched(CRect(c.x - 5, c.y - 6, c.x + 6, c.y + 8)));
    m_chart.m_nDataType = 4;
    CSystemInfo::GetInstance().m_bShowCQ = 0;
    Clear();
    m_manager.Draw(m_pDC);
    EXPECT_TRUE(Untouched(CRect(c.x - 5, c.y - 6, c.x + 6, c.y + 8)));

    // The records go to the caller's list.
    auto* pMark = static_cast<COverlayCQ*>(pCQ);
    CFHSP record;
    record.m_dwDate = Day(5);
    record.m_nCash = 2500000;
    pMark->AddRecord(record);
    std::vector<CFHSP> records(3);
    pMark->GetRecords(records);
    ASSERT_EQ(1u, records.size());
    EXPECT_EQ(2500000, records[0].m_nCash);
}

TEST_F(OverlayTest, PositionDotsColourTheirSidesAndTipTheirTrades)
{
    FillDays();
    struct Case
    {
        std::vector<BYTE> sides;
        const char* pszColour; // skin colour of the dot
    };
    // A side other than 1 is a sell.
    const Case cases[] = {{{1}, "rise"},
                          {{1, 1}, "rise"},
                          {{0}, "fall"},
                          {{2, 0}, "fall"},
                          {{1, 2}, "chicang_buysell"},
                          {{0, 1}, "chicang_buysell"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pszColour);
        m_manager.Clear();
        auto* pPos = static_cast<COverlayChiCang*>(m_manager.CreateItem(Day(6), OVERLAY_CHICANG));
        for (BYTE side : c.sides)
        {
            CUserTradeData trade;
            trade.m_nDate = static_cast<int>(Day(6));
            trade.m_bySide = side;
            pPos->AddTrade(trade);
        }
        m_manager.Layout(m_rcPlot);
        Clear();
        m_manager.Draw(m_pDC);
        const CPoint centre = pPos->m_rc.CenterPoint();
        const COLORREF expected =
            CResourceManager::getInstance()->GetAppColor(c.pszColour) & 0xFFFFFF;
        EXPECT_EQ(expected, Px(centre.x, centre.y));
    }

    // The tip: the date on the first line, one line per trade.
    COverlayChiCang pos;
    CUserTradeData buy;
    buy.m_nDate = 20130502;
    buy.m_dPrice = 10.5;
    buy.m_bySide = 1;
    buy.m_nQuantity = 1000;
    pos.AddTrade(buy);
    EXPECT_STREQ("2013.5.2 \r\n买入  10.50元  1000股", pos.GetTipText());
    CUserTradeData sell = buy;
    sell.m_dPrice = 11.255;
    sell.m_bySide = 2;
    sell.m_nQuantity = 250000;
    pos.AddTrade(sell);
    EXPECT_STREQ("2013.5.2 \r\n买入  10.50元  1000股\r\n卖出  11.26元  25.00万股",
                 pos.GetTipText());
    EXPECT_EQ(3, pos.m_bySides);
    EXPECT_EQ(20130502, pos.m_nTradeDate);
}

TEST_F(OverlayTest, MovingOverAPositionMarkShowsItsTipAndMovingOffHidesEveryBubble)
{
    FillDays();
    auto* pPos = static_cast<COverlayChiCang*>(m_manager.CreateItem(Day(6), OVERLAY_CHICANG));
    CUserTradeData trade;
    trade.m_nDate = static_cast<int>(Day(6));
    trade.m_dPrice = 9;
    trade.m_bySide = 1;
    trade.m_nQuantity = 100;
    pPos->AddTrade(trade);
    m_manager.Layout(m_rcPlot);
    const CPoint centre = pPos->m_rc.CenterPoint();
    EXPECT_TRUE(m_manager.OnMouseMove(0, centre.x, centre.y));
    EXPECT_STREQ("2025.1.8 \r\n买入  9.00元  100股", m_chart.m_strChiCangTip);
    EXPECT_EQ(pPos->m_rc, m_chart.m_rcChiCangTip);

    // A bubble shows; the mark's own move off its dot hides it.
    CFloatTipSet::EnsureInstance();
    CRect rcAnchor(10, 10, 20, 20);
    CFloatTipSet::ShowTip(CFloatTipSet::Instance, nullptr, "", "持仓", &rcAnchor, 68, 2, nullptr);
    ASSERT_EQ(1, CFloatTipSet::Instance->GetCount());
    CDlgFloatTip* pTip = CFloatTipSet::Instance->GetAt(0);
    pTip->ShowWindow(SW_SHOWNOACTIVATE);
    ASSERT_TRUE(pTip->IsWindowVisible());
    pPos->OnMouseMove(&m_chart, 0, centre.x + 20, centre.y);
    EXPECT_EQ(nullptr, CFloatTipSet::Instance->GetCurrent());
    EXPECT_FALSE(pTip->IsWindowVisible());
    CFloatTipSet::DeleteInstance();
}

} // namespace overlaytest
