// A chart pane's indicator: taking it from the library by name with the stored line colours,
// rebuilding it, computing it over the block's bars with the position line of the
// position-indicator chart, the dialogs' edits, and the value range the pane works out.
#include "chart/blocks/BlockChart.h"
#include "chart/indicators/IndColorThickManager.h"
#include "chart/indicators/XGIndTest.h"
#include "chart/pane/ChartPane.h"
#include "trade/TradePlanManager.h"
#include "core/series/DayData.h"
#include "core/base/SystemInfo.h"
#include "core/goods/GoodsTable.h"
#include "platform/tavix/QNIndBase.h"
#include "platform/win/user/GuiApplication.h"
#include "shell/app/NewCWXManager.h"
#include "tests/chart/ChartTestSupport.h"
#include "tests/support/RecordingWindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

namespace paneindicatortest
{

using charttest::MakeInd;

class PaneChart : public CBlockChart
{
public:
    explicit PaneChart(BOOL bMinute = FALSE) : m_bMinute(bMinute) {}
    BOOL IsMinuteChart() const override { return m_bMinute; }
    void OnValueDataChanged(DWORD) override {}
    void OnDataUpdate(CData*) override {}
    void OnDataDelete(CData*) override {}
    // Keeps the area each paint was asked for.
    void Draw(CDC* pDC) override
    {
        CRect rc;
        pDC->GetClipBox(&rc);
        painted.push_back(rc);
    }
    std::vector<CRect> painted;

private:
    BOOL m_bMinute;
};

// The main window: keeps the position-line messages.
class PositionWatcher : public testsupport::RecordingWindow<CWnd>
{
public:
    PositionWatcher() { filter = testsupport::OnlyMessages({3125}); }
};

class PaneApp : public CWinApp
{
};

class PaneIndicatorTest : public charttest::LibraryFixture
{
protected:
    PaneIndicatorTest()
    {
        CIndColorThickManager::GetInstance().m_map.clear();
        Add(MakeInd("MA", "MA1:MA(CLOSE,N);"), TRUE);
        Add(MakeInd("VOLX", "VOLUME:VOL,VOLSTICK;MA1:MA(VOL,N);MA2:MA(VOL,N*2);"), FALSE);
        Add(MakeInd("DOUBLE", "D:CLOSE*2;"), TRUE);
        CQNInd rsi = MakeInd("RSIX", "R:CLOSE*10;");
        rsi.m_strAxe = "0,50,100";
        Add(rsi, FALSE);
        CQNInd position = MakeInd("POS", "P:CLOSE*2;");
        position.m_strExp = "仓位";
        Add(position, FALSE);
    }
    ~PaneIndicatorTest() override { CIndColorThickManager::GetInstance().m_map.clear(); }

    static void Add(CQNInd ind, BOOL bMainChart)
    {
        ind.m_bMainChart = bMainChart;
        Library().m_arrInd.Add(ind);
    }

    // Day bars of a goods: closes 10, 10.5, 11, ... with highs 0.4 above and lows 0.4 below.
    static void FillDays(PaneChart& chart, DWORD dwGoodsID, int nCount)
    {
        chart.m_dwGoodsID = dwGoodsID;
        chart.m_nDataType = 4;
        chart.m_nPeriod = 1;
        chart.AllocBars(nCount);
        for (int i = 0; i < nCount; ++i)
        {
            DayBar bar{};
            bar.dwTime = 20250102u + static_cast<uint32_t>(i);
            bar.dClose = 10 + 0.5 * i;
            bar.dOpen = bar.dClose - 0.1;
            bar.dHigh = bar.dClose + 0.4;
            bar.dLow = bar.dClose - 0.4;
            bar.dVolume = 1000.0 * (i + 1);
            chartbars::WriteDayBar(chart.GetBars(), i, bar);
        }
        chart.m_bShowMA = 1;
    }
    // Minute bars all at one price.
    static void FillMinutes(PaneChart& chart, DWORD dwGoodsID, int nCount, double dPrice)
    {
        chart.m_dwGoodsID = dwGoodsID;
        chart.m_nDataType = 2;
        chart.m_nPeriod = 0;
        chart.AllocBars(nCount);
        for (int i = 0; i < nCount; ++i)
        {
            MinuteBar bar{};
            bar.dwTime = 2512150931u + static_cast<uint32_t>(i);
            bar.dPrice = dPrice;
            bar.dAverage = dPrice;
            bar.dVolume = 100.0 * (i + 1);
            chartbars::WriteMinuteBar(chart.GetBars(), i, bar);
        }
        chart.m_bShowMA = 1;
    }
    static CIndColorThick Colours()
    {
        CIndColorThick record;
        record.m_strName = "VOLX";
        record.m_arrEntry.push_back({1, 1, RGB(1, 2, 3), 3});
        record.m_arrEntry.push_back({1, 0, RGB(4, 5, 6), 0});
        return record;
    }
};

TEST_F(PaneIndicatorTest, SetIndicatorTakesTheLibrarysCopyOnce)
{
    GetGoodsTable()->GetGoods(600000, TRUE);
    CIndColorThickManager::GetInstance().m_map["VOLX"] = Colours();
    PaneChart chart;
    FillDays(chart, 600000, 30);
    CChartPane* pPane = chart.AddPane(FALSE, FALSE);
    pPane->SetIndicator("VOLX");
    ASSERT_NE(nullptr, pPane->m_pInd);
    CQNIndBase* pFirst = pPane->m_pInd;
    EXPECT_EQ(600000, pFirst->m_nGoodsID);
    EXPECT_EQ(4, pFirst->m_nDataType);
    ASSERT_EQ(3, pFirst->m_aExp.GetSize());
    // The volume sticks are no drawn line: the stored entries go to MA1 and MA2.
    EXPECT_FALSE(pFirst->m_aExp[0].m_bNewColor);
    EXPECT_TRUE(pFirst->m_aExp[1].m_bNewColor);
    EXPECT_EQ(RGB(1, 2, 3), pFirst->m_aExp[1].m_crNewColor);
    EXPECT_EQ(3, pFirst->m_aExp[1].GetThick());
    EXPECT_EQ(RGB(4, 5, 6), pFirst->m_aExp[2].m_crNewColor);
    EXPECT_FALSE(pFirst->m_aExp[2].m_bNewThick);
    EXPECT_EQ(-1, pPane->m_axePrice.m_nDecimals); // not the price pane

    // The same name changes nothing, not even colours changed since.
    CChartPane::SetLineColor(pPane, 0, RGB(9, 9, 9));
    pPane->SetIndicator("VOLX");
    EXPECT_EQ(pFirst, pPane->m_pInd);
    EXPECT_EQ(RGB(9, 9, 9), pPane->m_pInd->m_aExp[1].m_crNewColor);

    // Reloading rebuilds without the stored colours, sized to the bar capacity.
    pPane->ReloadIndicator();
    ASSERT_NE(nullptr, pPane->m_pInd);
    EXPECT_FALSE(pPane->m_pInd->m_aExp[1].m_bNewColor);
    EXPECT_EQ(chart.GetCapacity(), pPane->m_pInd->m_aExp[1].GetSize());

    // An unknown name keeps the name and no indicator.
    pPane->SetIndicator("NOSUCH");
    EXPECT_EQ(nullptr, pPane->m_pInd);
    EXPECT_EQ(CString("NOSUCH"), pPane->GetIndName());
}

TEST_F(PaneIndicatorTest, StoredColoursOnlyOnTheMainChartAndGoodsOnlyWhenKnown)
{
    CIndColorThickManager::GetInstance().m_map["VOLX"] = Colours();
    PaneChart cell;
    FillDays(cell, 600001, 10); // not in the goods table
    cell.m_nChartType = 2;
    CChartPane* pPane = cell.AddPane(FALSE, FALSE);
    pPane->SetIndicator("VOLX");
    ASSERT_NE(nullptr, pPane->m_pInd);
    EXPECT_FALSE(pPane->m_pInd->m_aExp[1].m_bNewColor);
    EXPECT_EQ(nullptr, static_cast<CQNInd*>(pPane->m_pInd)->GetGoods());
    // It still computes on the bars it is given.
    pPane->m_pInd->Alloc(cell.GetCapacity());
    pPane->CalcInd(0, 10);
    EXPECT_TRUE(pPane->m_pInd->m_aExp[1].m_bCalc);
}

TEST_F(PaneIndicatorTest, CalcIndReportsOnlyAMovedRange)
{
    GetGoodsTable()->GetGoods(600000, TRUE);
    PaneChart chart;
    FillDays(chart, 600000, 20);
    CChartPane* pPane = chart.AddPane(TRUE, FALSE);
    pPane->SetIndicator("MA");
    pPane->m_pInd->Alloc(chart.GetCapacity());
    EXPECT_EQ(2, pPane->m_axePrice.m_nDecimals);
    EXPECT_EQ(1, pPane->CalcInd(0, 20));
    // The parameter text was read before the expression: MA1 averages N = 5 closes.
    EXPECT_NEAR(14, pPane->m_pInd->m_aExp[0].GetValue(10), 1e-9);
    EXPECT_EQ(0, pPane->CalcInd(0, 20));
    // A bar changed inside the range: no report.
    DayBar bar = chartbars::ReadDayBar(chart.GetBars(), 5);
    bar.dClose += 0.1;
    chartbars::WriteDayBar(chart.GetBars(), 5, bar);
    pPane->m_pInd->Change();
    EXPECT_EQ(0, pPane->CalcInd(0, 20));
    // A new high moves it.
    bar.dHigh = 100;
    chartbars::WriteDayBar(chart.GetBars(), 5, bar);
    EXPECT_EQ(1, pPane->CalcInd(0, 20));
    EXPECT_EQ(5, pPane->m_nHighBar);
    EXPECT_EQ(0, pPane->m_nLowBar);
    // Without an indicator nothing is computed.
    pPane->SetIndicator("NOSUCH");
    EXPECT_EQ(0, pPane->CalcInd(0, 20));
}

TEST_F(PaneIndicatorTest, PositionLineFixAndItsMessage)
{
    pelvar::EnsureGuiApplication();
    PaneApp app;
    PositionWatcher main;
    ASSERT_TRUE(main.CreateEx(0, nullptr, "main", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr));
    app.m_pMainWnd = &main;
    CSystemInfo& info = CSystemInfo::GetInstance();
    const int nOldDate = info.m_nCurDate, nOldTime = info.m_nCurTime, nOldValue = info.m_nValueDate;
    struct Case
    {
        int date;
        int time;
        int value;    // the last value handed on
        int previous; // the value before it
    } cases[] = {
        {20251215, 92500, 39, 38},  // exactly 09:25:00: no fix
        {20251215, 100000, 38, 38}, // open: the last value is the one before it
        {20251215, 153000, 39, 38}, // exactly 15:30:00
        {20251212, 100000, 39, 38}, // another date
    };
    GetGoodsTable()->GetGoods(300, TRUE);
    for (const Case& c : cases)
    {
        CNewCWXManager::GetInstance()->Reset();
        main.messages.clear();
        info.m_nCurDate = c.date;
        info.m_nCurTime = c.time;
        info.m_nValueDate = 20251215;
        PaneChart chart;
        FillDays(chart, 300, 20); // closes 10 .. 19.5: values 20 .. 39
        chart.m_nChartType = 8;
        CChartPane* pPane = chart.AddPane(FALSE, FALSE);
        pPane->SetIndicator("POS");
        ASSERT_NE(nullptr, pPane->m_pInd);
        pPane->m_pInd->Alloc(chart.GetCapacity());
        pPane->CalcInd(0, 20);
        EXPECT_EQ(c.value, CNewCWXManager::GetInstance()->m_nValue) << c.time;
        EXPECT_EQ(c.previous, CNewCWXManager::GetInstance()->m_nPrevValue) << c.time;
        EXPECT_EQ(1, CNewCWXManager::GetInstance()->m_nRising) << c.time;
        // Once per change: the same value again posts nothing more.
        pPane->m_pInd->Change();
        pPane->CalcInd(0, 20);
        ASSERT_TRUE(pelvar::PumpUntil([&] { return !main.messages.empty(); }));
        pelvar::ProcessPendingEvents();
        ASSERT_EQ(1u, main.messages.size()) << c.time;
        EXPECT_EQ(static_cast<WPARAM>(c.value), main.messages[0].wParam);
    }
    // Another chart type or goods leaves the manager alone.
    CNewCWXManager::GetInstance()->Reset();
    PaneChart other;
    FillDays(other, 300, 20);
    other.m_nChartType = 0;
    CChartPane* pPane = other.AddPane(FALSE, FALSE);
    pPane->SetIndicator("POS");
    pPane->m_pInd->Alloc(other.GetCapacity());
    pPane->CalcInd(0, 20);
    EXPECT_EQ(-1, CNewCWXManager::GetInstance()->m_nValue);
    CNewCWXManager::GetInstance()->Reset();
    info.m_nCurDate = nOldDate;
    info.m_nCurTime = nOldTime;
    info.m_nValueDate = nOldValue;
    app.m_pMainWnd = nullptr;
    main.DestroyWindow();
}

TEST_F(PaneIndicatorTest, EditsRefuseWhatIsOutOfRange)
{
    GetGoodsTable()->GetGoods(600000, TRUE);
    PaneChart chart;
    FillDays(chart, 600000, 20);
    CChartPane* pPane = chart.AddPane(FALSE, FALSE);
    pPane->SetIndicator("VOLX");
    CQNIndBase* pInd = pPane->m_pInd;
    ASSERT_NE(nullptr, pInd);
    EXPECT_DOUBLE_EQ(5, pInd->GetParamValue(0));
    struct Case
    {
        BOOL check;
        double value;
        int index;
        double want;
    } cases[] = {
        {TRUE, 0, 0, 5},      // below the minimum 1
        {TRUE, 101, 0, 5},    // above the maximum 100
        {TRUE, 5, 0, 5},      // the current value
        {TRUE, 7, 1, 5},      // no such parameter
        {TRUE, 7, -1, 5},     // no such parameter
        {TRUE, 100, 0, 100},  // the maximum itself
        {FALSE, 250, 0, 250}, // without the check anything is stored
        {FALSE, 250, 0, 250},
    };
    for (const Case& c : cases)
    {
        CChartPane::SetIndParamValue(c.check, c.value, pPane, c.index);
        EXPECT_DOUBLE_EQ(c.want, pInd->GetParamValue(0)) << c.value;
    }
    // The applied edit recomputed the lines.
    EXPECT_TRUE(pInd->m_aExp[1].m_bCalc);

    // With a window each applied edit repaints the pane's rectangle at once, and only it.
    pelvar::EnsureGuiApplication();
    CWnd page;
    ASSERT_TRUE(
        page.CreateEx(0, nullptr, "page", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr, nullptr));
    ASSERT_TRUE(chart.CreateBlock(&page, 1));
    chart.SetWindowPos(nullptr, 0, 0, 400, 300, SWP_NOZORDER | SWP_SHOWWINDOW);
    pPane->SetRect(0, 100, 400, 200);
    chart.UpdateWindow();
    chart.painted.clear();
    CChartPane::SetIndParamValue(FALSE, 8, pPane, 0);
    ASSERT_EQ(1u, chart.painted.size());
    const CRect& rcPainted = chart.painted[0];
    EXPECT_TRUE(rcPainted == CRect(0, 100, 400, 200))
        << rcPainted.left << "," << rcPainted.top << "," << rcPainted.right << ","
        << rcPainted.bottom;
    CChartPane::SetLineColor(pPane, 5, RGB(1, 1, 1)); // no such line: no repaint
    EXPECT_EQ(1u, chart.painted.size());
    chart.DestroyWindow();
    page.DestroyWindow();

    CChartPane::SetLineThick(pPane, 0, 101);
    CChartPane::SetLineThick(pPane, 0, -1); // 65535 as unsigned 16-bit
    EXPECT_FALSE(pInd->m_aExp[1].m_bNewThick);
    CChartPane::SetLineThick(pPane, 1, 100);
    EXPECT_TRUE(pInd->m_aExp[2].m_bNewThick);
    EXPECT_EQ(100, pInd->m_aExp[2].GetThick());
    CChartPane::SetLineThick(pPane, 2, 3); // there is no third drawn line
    CChartPane::SetLineColor(pPane, 2, RGB(1, 1, 1));
    CChartPane::SetLineColor(pPane, 0, RGB(7, 8, 9));
    EXPECT_EQ(RGB(7, 8, 9), pInd->m_aExp[1].m_crNewColor);
    EXPECT_FALSE(pInd->m_aExp[0].m_bNewColor);
}

TEST_F(PaneIndicatorTest, SignalFormulaEditsTestAgainOnPeriodBars)
{
    GetGoodsTable()->GetGoods(600000, TRUE);
    PaneChart chart;
    FillDays(chart, 600000, 20);
    CChartPane* pPane = chart.AddPane(TRUE, FALSE);
    // The close crosses N + 10: at bar 11 for N 5, at bar 15 for N 7.
    auto make = [](BOOL bKeepsN)
    {
        auto* pFormula = new CXG_IndTest;
        pFormula->m_Ind = MakeInd("XGCROSS", "S:CROSS(CLOSE,N+10);");
        pFormula->m_Cond.m_strLine = "S"; // signals where S > 0
        pFormula->m_Cond.m_strValue1 = "0";
        if (bKeepsN)
            pFormula->SetParam("N", 5);
        return pFormula;
    };
    CXG_IndTest* pFormula = make(FALSE);
    CXG_IndTest* pKeeps = make(TRUE);
    chart.AddSignalFormula(pFormula);
    chart.SetMainFormula(pKeeps);
    chart.RunSignalFormulas();
    auto entry = [](const CXG_IndTest* p)
    { return p->m_arrResult.size() == 1 ? p->m_arrResult[0].m_nEntryIndex : -1; };
    ASSERT_EQ(11, entry(pFormula));
    ASSERT_EQ(11, entry(pKeeps));
    const std::vector<CXG_IndTest*> drawn = chart.GetSignalFormulas();
    ASSERT_EQ(2u, drawn.size()); // the main formula first
    EXPECT_EQ(pKeeps, drawn[0]);
    EXPECT_EQ(pFormula, drawn[1]);

    struct Case
    {
        double value;
        int index;
        int want;
    } cases[] = {
        {0, 0, 11},   // below the minimum 1
        {101, 0, 11}, // above the maximum 100
        {5, 0, 11},   // the current value
        {7, 1, 11},   // no such parameter
        {7, -1, 11},  // no such parameter
        {7, 0, 15},   // applied: stored for the goods and tested again
    };
    for (const Case& c : cases)
    {
        CChartPane::SetKLineIndParamValue(pFormula, c.value, c.index, pPane);
        EXPECT_EQ(c.want, entry(pFormula)) << c.value << " " << c.index;
    }
    EXPECT_DOUBLE_EQ(7, pFormula->m_Ind.GetParamValue(0));
    // A formula that keeps its own value of the parameter follows the edit too.
    CChartPane::SetKLineIndParamValue(pKeeps, 7, 0, pPane);
    EXPECT_EQ(15, entry(pKeeps));
    EXPECT_DOUBLE_EQ(7, pKeeps->FindParam("N")->m_dValue);

    // Nothing on minute data, without a formula or without a pane.
    chart.m_nDataType = 2;
    CChartPane::SetKLineIndParamValue(pFormula, 9, 0, pPane);
    EXPECT_EQ(15, entry(pFormula));
    chart.m_nDataType = 4;
    CChartPane::SetKLineIndParamValue(nullptr, 9, 0, pPane);
    CChartPane::SetKLineIndParamValue(pFormula, 9, 0, nullptr);
    EXPECT_EQ(15, entry(pFormula));

    // Only the main chart tests its formulas with the bars.
    chart.m_nChartType = 1;
    pFormula->m_arrResult.clear();
    chart.RunSignalFormulas();
    EXPECT_TRUE(pFormula->m_arrResult.empty());
    chart.m_nChartType = 0;
    chart.RunSignalFormulas();
    EXPECT_EQ(15, entry(pFormula));
    // Replacing the main formula deletes the old one and drops it as the selection.
    chart.m_pCurFormula = pKeeps;
    chart.SetMainFormula(nullptr);
    EXPECT_EQ(nullptr, chart.m_pCurFormula);
}

// ---------------------------------------------------------------------------------------------
// The value range.

TEST_F(PaneIndicatorTest, MinutePricePaneIsSymmetricAboutTheReference)
{
    struct Case
    {
        DWORD goods;
        double price;
        double dayHigh;
        double dayLow;
        double wantMax;
        double wantMin;
        int bars = 30;
        double ref = 10;
    } cases[] = {
        {600000, 10, 0, 0, 10.07, 9.93},             // all at the reference
        {510050, 10, 0, 0, 10.007, 9.993},           // three decimals
        {600000, 10, 10.2, 0, 10.2, 9.8},            // a day low of 0 is ignored
        {600000, 10, 10.2, 9.5, 10.5, 9.5},          // the larger side decides
        {600000, 10.3, 10.3, 10.1, 10.3001, 9.6999}, // flat bars opened by 0.0001 first
        // Before the minutes arrive: the known prices alone, not the empty pane's placeholder
        // (which made an index at 3,773 read from 3.26 to 7,543).
        {600000, 0, 0, 0, 10.07, 9.93, 0},
        {600000, 0, 10.2, 9.9, 10.2, 9.8, 0},
        {600000, 0, 3790, 3760, 3790, 3756, 0, 3773},
        // No reference either: nothing to mirror about, so no negative prices.
        {600000, 0, 0, 0, 1.5, 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        GetGoodsTable()->GetGoods(c.goods, TRUE);
        PaneChart chart(TRUE);
        FillMinutes(chart, c.goods, c.bars, c.price);
        CChartPane* pPane = chart.AddPane(TRUE, TRUE);
        pPane->m_dRefPrice = c.ref;
        pPane->m_dDayHigh = c.dayHigh;
        pPane->m_dDayLow = c.dayLow;
        pPane->SetRect(0, 0, 400, 200);
        pPane->CalcScale();
        EXPECT_NEAR(c.wantMax * 1.001, pPane->m_dMax, 1e-9) << c.price << " " << c.dayHigh;
        EXPECT_NEAR(c.wantMin * 0.9999, pPane->m_dMin, 1e-9) << c.price << " " << c.dayHigh;
        EXPECT_DOUBLE_EQ(c.ref, pPane->m_axePrice.m_dRefValue);
        EXPECT_DOUBLE_EQ(pPane->m_dMax, pPane->m_axePercent.m_dMax);
        EXPECT_DOUBLE_EQ(c.ref, pPane->m_axePercent.m_dRefValue);
    }
}

TEST_F(PaneIndicatorTest, RangesOfBarsLinesAxisListsAndMargins)
{
    GetGoodsTable()->GetGoods(600000, TRUE);
    PaneChart chart;
    FillDays(chart, 600000, 10); // highs 10.4 .. 14.9, lows 9.6 .. 14.1
    chart.m_nFirstDrawn = 2;
    chart.m_nEndDrawn = 8; // shown: bars 2 .. 7
    CChartPane* pPrice = chart.AddPane(TRUE, FALSE);
    pPrice->SetRect(0, 0, 400, 200);
    pPrice->m_dRefPrice = 20; // K-line: the reference does not widen the range
    pPrice->CalcScale();
    EXPECT_NEAR(13.9 * 1.001, pPrice->m_dMax, 1e-9);
    EXPECT_NEAR(10.6 * 0.9999, pPrice->m_dMin, 1e-9);
    EXPECT_EQ(7, pPrice->m_nHighBar);
    EXPECT_EQ(2, pPrice->m_nLowBar);
    EXPECT_NEAR(10.9, pPrice->m_dFirstBase, 1e-9);
    EXPECT_DOUBLE_EQ(5500, pPrice->m_dAverageVolume);
    EXPECT_DOUBLE_EQ(20, pPrice->m_axePrice.m_dRefValue);

    // A main-chart indicator widens the price range while "showma" is on.
    pPrice->SetIndicator("DOUBLE");
    pPrice->m_pInd->Alloc(chart.GetCapacity());
    pPrice->CalcInd(0, 10);
    EXPECT_NEAR(2 * 13.5 * 1.001, pPrice->m_dMax, 1e-9);
    EXPECT_NEAR(pPrice->m_dMax, pPrice->m_dLineMax, 1e-9);
    chart.m_bShowMA = 0;
    pPrice->CalcScale();
    EXPECT_NEAR(13.9 * 1.001, pPrice->m_dMax, 1e-9);

    // Volume sticks pull a lower pane's line minimum to 0.
    CChartPane* pVol = chart.AddPane(FALSE, FALSE);
    pVol->SetRect(0, 200, 400, 300);
    pVol->SetIndicator("VOLX");
    pVol->m_pInd->Alloc(chart.GetCapacity());
    pVol->CalcInd(0, 10);
    EXPECT_DOUBLE_EQ(0, pVol->m_dMin);
    EXPECT_DOUBLE_EQ(0, pVol->m_dLineMin);
    EXPECT_NEAR(8000 * 1.001, pVol->m_dMax, 1e-9);
    EXPECT_DOUBLE_EQ(0, pVol->m_axePrice.m_dRefValue);

    // An axis list fixes the line range whatever the values.
    CChartPane* pRsi = chart.AddPane(FALSE, FALSE);
    pRsi->SetRect(0, 300, 400, 400);
    pRsi->SetIndicator("RSIX");
    pRsi->m_pInd->Alloc(chart.GetCapacity());
    pRsi->CalcInd(0, 10);
    EXPECT_NEAR(100 * 1.001, pRsi->m_dMax, 1e-9);
    EXPECT_DOUBLE_EQ(0, pRsi->m_dMin);
    // ... and with the main-chart flag in the price pane it still replaces the bars' range.
    Library().m_arrInd[Library().FindInd("RSIX")].m_bMainChart = TRUE;
    chart.m_bShowMA = 1;
    pPrice->SetIndicator("RSIX");
    pPrice->m_pInd->Alloc(chart.GetCapacity());
    pPrice->CalcInd(0, 10);
    EXPECT_NEAR(100 * 1.001, pPrice->m_dMax, 1e-9);
    EXPECT_DOUBLE_EQ(0, pPrice->m_dMin);

    // A flat range is opened by 0.0001 before the margins.
    PaneChart flat;
    FillDays(flat, 600000, 1);
    CChartPane* pFlat = flat.AddPane(FALSE, FALSE);
    pFlat->SetRect(0, 0, 400, 100);
    pFlat->SetIndicator("RSIX");
    Library().m_arrInd[Library().FindInd("RSIX")].m_bMainChart = FALSE;
    pFlat->CalcScale();
    EXPECT_GT(pFlat->m_dMax - pFlat->m_dMin, 0.00009);
}

// The margins widen the range away from its middle whatever the sign of its ends: a line below
// zero (MACD in a falling market) keeps its highest and lowest values inside the plot.
TEST_F(PaneIndicatorTest, MarginsKeepEveryShownValueInsideThePlot)
{
    struct Case
    {
        const char* name;
        const char* formula;
    } cases[] = {
        {"above zero", "L:CLOSE/1000;"},
        {"across zero", "L:CLOSE-12;"},
        {"below zero", "L:CLOSE-20;"},
        {"a narrow band below zero", "L:CLOSE/1000-20;"},
    };
    GetGoodsTable()->GetGoods(600000, TRUE);
    for (const Case& c : cases)
    {
        Add(MakeInd("EDGE", c.formula), FALSE);
        PaneChart chart;
        FillDays(chart, 600000, 10); // closes 10 .. 14.5
        chart.AddPane(TRUE, FALSE)->SetRect(0, 0, 400, 200);
        CChartPane* pPane = chart.AddPane(FALSE, FALSE);
        pPane->SetRect(0, 200, 400, 300);
        pPane->SetIndicator("EDGE");
        ASSERT_NE(nullptr, pPane->m_pInd) << c.name;
        pPane->m_pInd->Alloc(chart.GetCapacity());
        pPane->CalcInd(0, 10);
        const CQNExp& line = pPane->m_pInd->m_aExp[0];
        const CRect& rc = pPane->m_axeLine.m_rcPlot;
        for (int i = 0; i < 10; ++i)
        {
            const double v = line.GetValue(i);
            for (CAxeY* pAxe : {&pPane->m_axeLine, &pPane->m_axePrice})
            {
                EXPECT_LE(v, pAxe->m_dMax) << c.name << " bar " << i;
                EXPECT_GE(v, pAxe->m_dMin) << c.name << " bar " << i;
            }
            const int y = pPane->m_axeLine.ValueToPixel(v, FALSE);
            EXPECT_GE(y, rc.top) << c.name << " bar " << i;
            EXPECT_LE(y, rc.bottom) << c.name << " bar " << i;
        }
        Library().m_arrInd.RemoveAt(Library().FindInd("EDGE"));
    }
}

TEST_F(PaneIndicatorTest, MinuteLowerPaneWithoutIndicatorShowsVolume)
{
    GetGoodsTable()->GetGoods(600000, TRUE);
    PaneChart chart(TRUE);
    FillMinutes(chart, 600000, 30, 10); // volumes 100 .. 3000
    chart.AddPane(TRUE, TRUE);
    CChartPane* pLower = chart.AddPane(FALSE, TRUE);
    pLower->SetRect(0, 200, 400, 300);
    pLower->ResetGoods();
    EXPECT_EQ(0, pLower->m_axePrice.m_nDecimals);
    pLower->CalcScale();
    EXPECT_NEAR(3000 * 1.001, pLower->m_dMax, 1e-9);
    EXPECT_DOUBLE_EQ(0, pLower->m_dMin);
}

TEST_F(PaneIndicatorTest, ExtraSeriesRescaledAtTheirFirstMatchedOpen)
{
    CGoods* pOther = GetGoodsTable()->GetGoods(1, TRUE);
    GetGoodsTable()->GetGoods(600000, TRUE);
    PaneChart chart;
    FillDays(chart, 600000, 10); // opens 9.9, 10.4, ...; highs 10.4 .. 14.9
    CChartPane* pPrice = chart.AddPane(TRUE, FALSE);
    pPrice->SetRect(0, 0, 400, 200);
    CNewDayData index;
    index.m_pGoods = pOther;
    // The index's bars from the chart's third bar on: open 1000, highs up to 1500, low 900.
    for (int i = 2; i < 10; ++i)
    {
        CFDay bar;
        bar.m_dwTime = 20250102u + static_cast<DWORD>(i);
        bar.m_dOpen = i == 2 ? 1000 : 1100;
        bar.m_dHigh = i == 9 ? 1500 : 1100;
        bar.m_dLow = i == 4 ? 900 : 1000;
        index.m_arrFDay.Add(bar);
    }
    chart.GetExtraSeries().push_back(ExtraSeries{1, &index, nullptr});
    double h = 0, l = 0, sb = 0, mb = 0;
    ASSERT_EQ(1, pPrice->GetExtraSeriesRange(chart.GetExtraSeries()[0], h, l, sb, mb));
    EXPECT_DOUBLE_EQ(1000, sb);
    EXPECT_NEAR(10.9, mb, 1e-9); // the chart's open at the same day
    EXPECT_DOUBLE_EQ(1500, h);
    EXPECT_DOUBLE_EQ(900, l);
    pPrice->CalcScale();
    EXPECT_NEAR(1500 * 10.9 / 1000 * 1.001, pPrice->m_dMax, 1e-9);
    EXPECT_NEAR(std::min(9.6, 900 * 10.9 / 1000) * 0.9999, pPrice->m_dMin, 1e-9);

    // A series whose first matched open is 0 is left out of the range.
    index.m_arrFDay[0].m_dOpen = 0;
    pPrice->CalcScale();
    EXPECT_NEAR(14.9 * 1.001, pPrice->m_dMax, 1e-9);
    // No goods, no series, or a minute chart: nothing found.
    index.m_pGoods = nullptr;
    EXPECT_EQ(0, pPrice->GetExtraSeriesRange(chart.GetExtraSeries()[0], h, l, sb, mb));
    chart.GetExtraSeries().clear();
}

TEST_F(PaneIndicatorTest, TradePlansWidenTheDailyRange)
{
    GetGoodsTable()->GetGoods(600000, TRUE);
    CSystemInfo& info = CSystemInfo::GetInstance();
    const int bOldShow = info.m_bShowTradePlan;
    info.m_bShowTradePlan = 1;
    CTradePlanManager* pPlans = CTradePlanManager::GetInstance();
    struct Case
    {
        const char* name;
        double takeProfit;
        double stopLoss;
        bool draft;
        double wantMax; // before the margins
        double wantMin;
    } cases[] = {
        {"no plan", 0, 0, false, 14.9, 9.6},
        {"take-profit above", 20, 9, false, 21, 9 * 0.95},
        // A plan inside the range still leaves 5 percent room both ways.
        {"inside the range", 14, 9.9, false, 14.9 * 1.05, 9.6 * 0.95},
        {"stop-loss of 0.01 ignored", 20, 0.01, false, 21, 9.6 * 0.95},
        {"the draft plan too", 30, 5, true, 31.5, 4.75},
    };
    for (const Case& c : cases)
    {
        pPlans->RemovePlans();
        pPlans->ClearDraftPlan();
        if (c.takeProfit > 0)
        {
            CTradePlanData plan;
            plan.m_nGoodsId = 600000;
            plan.m_bActive = 1;
            plan.m_dTakeProfit = c.takeProfit;
            plan.m_dStopLoss = c.stopLoss;
            if (c.draft)
                pPlans->SetDraftPlan(plan);
            else
                pPlans->AddPlan(plan);
        }
        PaneChart chart;
        FillDays(chart, 600000, 10);
        chart.m_byExRights = 2;
        CChartPane* pPrice = chart.AddPane(TRUE, FALSE);
        pPrice->SetRect(0, 0, 400, 200);
        pPrice->CalcScale();
        EXPECT_NEAR(c.wantMax * 1.001, pPrice->m_dMax, 1e-9) << c.name;
        EXPECT_NEAR(c.wantMin * 0.9999, pPrice->m_dMin, 1e-9) << c.name;
        EXPECT_NEAR(c.wantMax * 1.001, pPrice->m_dLineMax, 1e-9) << c.name;
        // Another ex-rights mode or chart type leaves the plan out.
        chart.m_byExRights = 0;
        pPrice->CalcScale();
        EXPECT_NEAR(14.9 * 1.001, pPrice->m_dMax, 1e-9) << c.name;
    }
    pPlans->RemovePlans();
    pPlans->ClearDraftPlan();
    info.m_bShowTradePlan = bOldShow;
}

} // namespace paneindicatortest

namespace paneindicatortest
{

// A bar of the appended series: closes that turn, so that averages change with every bar.
DayBar GrowingBar(int i, double dShift = 0)
{
    DayBar bar{};
    bar.dwTime = 20250102u + static_cast<uint32_t>(i);
    bar.dClose = 10 + (i % 9) * 0.37 + dShift;
    bar.dOpen = bar.dClose - 0.1;
    bar.dHigh = bar.dClose + 0.4;
    bar.dLow = bar.dClose - 0.4;
    bar.dVolume = 1000.0 * (i % 5 + 1);
    return bar;
}

TEST_F(PaneIndicatorTest, LinesAfterNotedAppendsAndEditsEqualAWholeComputation)
{
    GetGoodsTable()->GetGoods(600000, TRUE);
    constexpr int kStart = 40;
    constexpr int kEnd = 60;
    PaneChart live;
    live.m_dwGoodsID = 600000;
    live.m_nDataType = 4;
    live.m_nPeriod = 1;
    live.AllocBars(kEnd);
    for (int i = 0; i < kStart; ++i)
        chartbars::WriteDayBar(live.GetBars(), i, GrowingBar(i));
    live.m_nCount = live.m_nValidEnd = live.m_nEndDrawn = kStart;
    CChartPane* pPrice = live.AddPane(TRUE, FALSE);
    CChartPane* pVol = live.AddPane(FALSE, FALSE);
    pPrice->SetIndicator("MA");
    pVol->SetIndicator("VOLX");
    ASSERT_NE(nullptr, pPrice->m_pInd);
    ASSERT_NE(nullptr, pVol->m_pInd);
    pPrice->CalcInd(0, kStart);
    pVol->CalcInd(0, kStart);

    // The last bar moves, then bars come one by one, each noted where it starts.
    chartbars::WriteDayBar(live.GetBars(), kStart - 1, GrowingBar(kStart - 1, 0.5));
    live.NoteBarsChanged(kStart - 1);
    pPrice->CalcInd(0, kStart);
    pVol->CalcInd(0, kStart);
    for (int i = kStart; i < kEnd; ++i)
    {
        chartbars::WriteDayBar(live.GetBars(), i, GrowingBar(i));
        live.m_nCount = live.m_nValidEnd = live.m_nEndDrawn = i + 1;
        live.NoteBarsChanged(i);
        pPrice->CalcInd(0, i + 1);
        pVol->CalcInd(0, i + 1);
    }

    PaneChart whole;
    whole.m_dwGoodsID = 600000;
    whole.m_nDataType = 4;
    whole.m_nPeriod = 1;
    whole.AllocBars(kEnd);
    for (int i = 0; i < kEnd; ++i)
        chartbars::WriteDayBar(whole.GetBars(), i, GrowingBar(i, i == kStart - 1 ? 0.5 : 0));
    CChartPane* pWholePrice = whole.AddPane(TRUE, FALSE);
    CChartPane* pWholeVol = whole.AddPane(FALSE, FALSE);
    pWholePrice->SetIndicator("MA");
    pWholeVol->SetIndicator("VOLX");
    pWholePrice->CalcInd(0, kEnd);
    pWholeVol->CalcInd(0, kEnd);

    const std::pair<CChartPane*, CChartPane*> pairs[] = {{pPrice, pWholePrice}, {pVol, pWholeVol}};
    for (const auto& [pLive, pWhole] : pairs)
    {
        SCOPED_TRACE(static_cast<const char*>(pLive->m_strIndName));
        ASSERT_EQ(pWhole->m_pInd->m_aExp.GetSize(), pLive->m_pInd->m_aExp.GetSize());
        for (INT_PTR n = 0; n < pLive->m_pInd->m_aExp.GetSize(); ++n)
        {
            const CQNExp& a = pLive->m_pInd->m_aExp[n];
            const CQNExp& b = pWhole->m_pInd->m_aExp[n];
            for (int i = 0; i < kEnd; ++i)
            {
                const double va = a.GetValue(i);
                const double vb = b.GetValue(i);
                EXPECT_EQ(0, std::memcmp(&va, &vb, sizeof(double)))
                    << "line " << n << " bar " << i << ": " << va << " vs " << vb;
            }
        }
    }
    EXPECT_EQ(pWholePrice->m_axePrice.m_dMax, pPrice->m_axePrice.m_dMax);
    EXPECT_EQ(pWholePrice->m_axePrice.m_dMin, pPrice->m_axePrice.m_dMin);

    // A new buffer starts the log over: the lines follow the new bars at once.
    live.AllocBars(kEnd);
    for (int i = 0; i < kEnd; ++i)
        chartbars::WriteDayBar(live.GetBars(), i, GrowingBar(i, 1.0));
    pPrice->CalcInd(0, kEnd);
    const double dExpected = pWholePrice->m_pInd->m_aExp[0].GetValue(kEnd - 1) + 1.0;
    EXPECT_NEAR(dExpected, pPrice->m_pInd->m_aExp[0].GetValue(kEnd - 1), 1e-9);
}

} // namespace paneindicatortest
