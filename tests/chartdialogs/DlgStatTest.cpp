// The interval statistics dialog: K-line figures on a fixture of bars (first price, amplitude,
// turnover, balance price, the market index's change), minute figures of an index, the arrows'
// limits moving the chart's band, and the dialog as it shows in the three skin templates.
#include "chart/blocks/BlockChart.h"
#include "chart/blocks/ChartDialogSeam.h"
#include "chartdialogs/DlgHisDynamic.h"
#include "chartdialogs/DlgStat.h"
#include "core/base/ShellServices.h"
#include "core/goods/Goods.h"
#include "core/goods/GoodsTable.h"
#include "core/series/DayData.h"
#include "core/text/NumberFormat.h"
#include "platform/win/user/GuiApplication.h"
#include "platform/win/user/GuiTesting.h"
#include "platform/win/mfc/WinApp.h"
#include "chartdialogs/ChartDialogsSeam.h"
#include "tests/core/GoodsTestSupport.h"
#include "tests/support/ProgramSkin.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace dlgstattest
{

// Shanghai ids are the plain code, Shenzhen ids the six-digit code with a 1 in front: 000001
// becomes 1000001. This keeps the Shanghai index, id 1, apart from the Shenzhen share with the
// same digits.
constexpr DWORD kShanghai = 600000;
constexpr DWORD kShenzhen = 1000001;
constexpr DWORD kIndexSH = 1;
constexpr DWORD kIndexSZ = 1399001;

// A chart without a data feed. The data callbacks do nothing, so the bars written by a test stay
// as they are.
class StatChart : public CBlockChart
{
public:
    void OnValueDataChanged(DWORD) override {}
    void OnDataUpdate(CData*) override {}
    void OnDataDelete(CData*) override {}
    // Data type 2 stands for minutes in these tests and type 4 for days.
    BOOL IsMinuteChart() const override { return m_nDataType == 2; }
};

// A large number with FormatVolume's unit.
CString Large(__int64 n)
{
    // Expected texts go through the program's own formatter, so a test checks the sum and the
    // suffix and not the choice of unit.
    CString strNumber, strUnit;
    FormatVolume(n, strNumber, strUnit);
    return strNumber + strUnit;
}

// Adds nothing to CWinApp; one instance lives in the fixture for the length of a test.
class StatApp : public CWinApp
{
};

// One day in short form for the tables below; MakeDayChart turns it into a full DayBar.
struct Bar
{
    // Open, high, low, close and volume. The volume is in lots of 100 shares.
    double o, h, l, c, v;
};

// Holds one chart and at most one dialog working on it. A test fills the chart first, serves an
// index if it wants a market change, and then asks Dialog for the figures of a range.
class DlgStatTest : public goodstest::GoodsFixture
{
protected:
    void SetUp() override
    {
        pelvar::EnsureGuiApplication();
        Select("blue");
        // The one instrument with circulating shares, and so the one with a turnover rate. The
        // zeros of the others are used to test the empty fields.
        AddGoods(kShanghai, "浦发银行", 100000000);
        AddGoods(kShenzhen, "平安银行", 0);
        AddGoods(kIndexSH, "上证指数", 0);
        AddGoods(kIndexSZ, "深证成指", 0);
    }
    void TearDown() override
    {
        // ServeIndex collected these series from the goods; each is released once here.
        for (CData* pData : m_series)
            pData->Release();
        // Most tests create no window, hence the checks. The chart is a child of the host and goes
        // first.
        if (m_chart.GetSafeHwnd())
            m_chart.DestroyWindow();
        if (m_host.GetSafeHwnd())
            m_host.DestroyWindow();
        m_skin.Restore();
        LoadSkinColors();
        LoadSkinFonts();
    }
    void Select(const char* pszTemplate)
    {
        // The template is selected before the reload, which reads colours and fonts from the
        // current skin.
        m_skin.Select(PELVAR_PROGRAM_DIR "Skin/", pszTemplate);
        LoadSkinColors();
        LoadSkinFonts();
    }
    static CGoods* AddGoods(DWORD dwID, const char* pszName, INT64 nFloatShares)
    {
        CGoods* pGoods = GetGoodsTable()->GetGoods(dwID, TRUE);
        std::strncpy(pGoods->m_szName, pszName, sizeof(pGoods->m_szName));
        pGoods->m_xFloatShares = nFloatShares;
        pGoods->Classify();
        return pGoods;
    }
    // Dates are yyyymmdd numbers, so plain addition holds within the month: day 0 is 20241202 and
    // day 4 is 20241206. An index of 30 or more would leave December.
    static DWORD DayOf(int i) { return 20241202u + static_cast<DWORD>(i); }
    // Day bars on the chart (amount = volume x close x 100, so that the average price of a bar
    // is its close; flows in 3 and 1 per bar).
    void MakeDayChart(DWORD dwGoodsID, const std::vector<Bar>& bars)
    {
        m_chart.m_nDataType = 4;
        m_chart.m_nPeriod = 1;
        m_chart.m_dwGoodsID = dwGoodsID;
        // The first bar's close is the reference that decides the colours. For kBars it is 10.20,
        // so a low of 9.80 counts as a fall and a price of exactly 10.20 as neutral.
        m_chart.m_dRefPrice = bars.front().c;
        // Room has to be allocated before WriteDayBar fills the bars by index.
        m_chart.AllocBars(static_cast<int>(bars.size()));
        for (size_t i = 0; i < bars.size(); ++i)
        {
            // Zeroed, so the flows that are not set below add nothing to the net flow.
            DayBar day{};
            day.dwTime = DayOf(static_cast<int>(i));
            day.dOpen = bars[i].o;
            day.dHigh = bars[i].h;
            day.dLow = bars[i].l;
            day.dClose = bars[i].c;
            day.dVolume = bars[i].v;
            day.dAmount = bars[i].v * bars[i].c * 100;
            day.dFlow[CHART_FLOW_IN1] = 2;
            day.dFlow[CHART_FLOW_IN2] = 1;
            day.dFlow[CHART_FLOW_OUT2] = 1;
            chartbars::WriteDayBar(m_chart.GetBars(), static_cast<int>(i), day);
        }
        // The ends are exclusive: five bars give 0 to 5, and the last usable index is 4.
        m_chart.m_nValidBegin = 0;
        m_chart.m_nValidEnd = static_cast<int>(bars.size());
        m_chart.m_nFirstDrawn = 0;
        m_chart.m_nEndDrawn = static_cast<int>(bars.size());
        m_chart.m_nBarsShown = static_cast<int>(bars.size());
    }
    // The index's day series with closes at the fixture's days (0 for none).
    void ServeIndex(DWORD dwIndex, const std::vector<double>& closes)
    {
        CGoods* pIndex = GetGoodsTable()->GetGoods(dwIndex, FALSE);
        // The same data type and period as the day chart. The series comes with a reference that
        // TearDown gives back.
        auto* pSeries = dynamic_cast<CNewDayData*>(pIndex->GetData(4, 1, 2, 0));
        // A failed ASSERT leaves this helper and not the calling test, which carries on with the
        // failure recorded.
        ASSERT_NE(pSeries, nullptr);
        m_series.push_back(pSeries);
        // The series belongs to the goods and may already hold bars; the dates served here must be
        // the only ones found.
        pSeries->m_arrFDay.RemoveAll();
        for (size_t i = 0; i < closes.size(); ++i)
        {
            // The day is left out altogether, so a lookup for its date finds nothing, which
            // differs from finding a bar with a price of 0.
            if (closes[i] == 0)
                continue;
            CFDay bar;
            bar.m_dwTime = DayOf(static_cast<int>(i));
            // The open lies 10 below the close, so a figure based on the open can be told from one
            // based on the close.
            bar.m_dOpen = closes[i] - 10;
            bar.m_dClose = closes[i];
            pSeries->m_arrFDay.Add(bar);
        }
    }
    CDlgStat& Dialog(int nStart, int nEnd, int bKLine = 1)
    {
        // Replaces the previous dialog. A reference returned by an earlier call is dead from here
        // on, so a test has to finish with one range before asking for the next.
        m_pDlg = std::make_unique<CDlgStat>(&m_chart);
        m_pDlg->m_pGoods = GetGoodsTable()->GetGoods(m_chart.m_dwGoodsID, FALSE);
        m_pDlg->m_nDataType = m_chart.m_nDataType;
        m_pDlg->m_nPeriod = m_chart.m_nPeriod;
        m_pDlg->m_dRefPrice = m_chart.m_dRefPrice;
        // Both ends are inclusive bar indices; 1 and 3 cover three bars.
        m_pDlg->m_nStart = nStart;
        m_pDlg->m_nEnd = nEnd;
        m_pDlg->m_bKLine = bKLine;
        // Comes after the fields it works from. No window is created: the figures can be read from
        // the object alone.
        m_pDlg->Recalculate();
        return *m_pDlg;
    }

    testsupport::ProgramSkin m_skin;
    StatApp m_winApp;
    CWnd m_host;
    StatChart m_chart;
    std::unique_ptr<CDlgStat> m_pDlg;
    std::vector<CData*> m_series;
};

// The balance price written from the rules, level by level, as a person would work it.
double HandBalance(const std::vector<Bar>& bars, double dShares)
{
    // L starts at a huge value so that the first bar's low replaces it.
    double H = 0, L = 1e300, V = 0;
    for (const Bar& b : bars)
    {
        H = std::max(H, b.h);
        L = std::min(L, b.l);
        V = std::max(V, b.v);
    }
    // Capacity: seven times the largest volume, capped by the shares if they are known. For all of
    // kBars it is 7 x 60000 = 420000, far below the cap of 9000000000.
    double U = 7 * V;
    if (dShares > 0)
        U = std::min(U, 90 * dShares);
    // Scales large capacities down. Volume and capacity are divided by the same S, so the share
    // kept from bar to bar is unaffected.
    const double S = U > 1e10 ? 10000 : U > 1e9 ? 1000 : U > 1e8 ? 100 : U > 1e7 ? 10 : 1;
    const double C = U / S;
    // Prices become whole thousandths, rounded to the nearest, so that levels are exact integers:
    // 9.80 turns into 9800.
    const long long l = static_cast<long long>(std::floor(L * 1000 + 0.5));
    const long long h = static_cast<long long>(std::floor(H * 1000 + 0.5));
    // Chooses the spacing that gives at most 100 levels. For 9800 to 11200, 1399 / 100 + 1 = 14.
    const long long step = (h - l - 1) / 100 + 1;
    // Here 1399 / 14 + 1 = 100 levels, from 9800 to 11186; the highest price itself is not a
    // level. With h equal to l the result is 0 levels.
    const long long n = std::min<long long>((h - l - 1) / step + 1, 100);
    // Two piles per level: A takes volume while the level lies above the reference price, B while
    // it lies at or below it.
    std::vector<double> A(n), B(n);
    for (size_t i = 0; i < bars.size(); ++i)
    {
        const Bar& b = bars[i];
        // The fixture's amounts make the average price the close.
        long long a = static_cast<long long>(std::floor(b.c * 1000 + 0.5));
        const long long hi = static_cast<long long>(std::floor(b.h * 1000 + 0.5));
        const long long lo = static_cast<long long>(std::floor(b.l * 1000 + 0.5));
        // An average outside the bar's own range is replaced by the middle of that range.
        if (a > hi || a < lo)
            a = (hi + lo) / 2;
        // The width comes from the farther of the two extremes. In the first bar of kBars the
        // close 10200 is 300 below the high and 400 above the low, giving 400 / 1.3, or about 308.
        const double sigma = static_cast<double>(std::max(hi - a, a - lo)) / 1.3f;
        std::vector<double> w(n);
        double W = 0;
        for (long long k = 0; k < n; ++k)
        {
            const double z = static_cast<double>(l + k * step - a) / sigma;
            // A bell curve rounded to whole weights: 100 at the average price and 18 at the
            // farther extreme, where z is 1.3. A bar without width gets equal weights, which
            // avoids dividing by zero.
            w[k] = (a > 0 && sigma > 0) ? std::floor(100 * std::exp(-z * z) + 0.5) : 100;
            W += w[k];
        }
        // The reference is the close before. The first bar of the range has none within the range
        // and uses its own open.
        const double r = i == 0 ? b.o : bars[i - 1].c;
        const double v = b.v / S;
        for (long long k = 0; k < n; ++k)
        {
            // Bound to one pile only, so just that pile fades and grows at this level while the
            // other keeps its amount.
            double& X = static_cast<double>(l + k * step) / 1000 > r ? A[k] : B[k];
            // New volume is spread by weight, and what was there shrinks by the bar's share of the
            // capacity. A bar of 60000 against 420000 keeps about 85.7 percent of the old amount.
            X = v * w[k] / W + (100 - 100 * v / C) * X / 100;
        }
    }
    double T = 0;
    for (long long k = 0; k < n; ++k)
        T += A[k] + B[k];
    double run = 0;
    for (long long k = 0; k < n; ++k)
    {
        run += A[k] + B[k];
        // Going up from the lowest level, the first one at which half of the total is reached is
        // the balance price.
        if (run >= 0.5 * T)
            return static_cast<double>(l + k * step) / 1000;
    }
    // Reached when there are no levels, or when the sums are not numbers and each comparison
    // fails.
    return 0;
}

// The range's low of 9.80 is in bar 0, its high of 11.20 in bar 2 and the largest volume in bar 3.
// The closes differ from one another, so a wrong base bar changes the expected figures.
const std::vector<Bar> kBars = {
    {10.00, 10.50, 9.80, 10.20, 30000},  {10.20, 10.80, 10.10, 10.70, 50000},
    {10.70, 11.20, 10.60, 11.00, 40000}, {11.00, 11.10, 10.40, 10.50, 60000},
    {10.50, 10.90, 10.30, 10.80, 20000},
};

// ---- K-line figures -----------------------------------------------------------------------------

TEST_F(DlgStatTest, KLineFiguresOfARange)
{
    MakeDayChart(kShanghai, kBars);
    // The 0 leaves day 3 out of the index, which the last two cases need.
    ServeIndex(kIndexSH, {3000, 3030, 3060, 0, 3120});
    // Amplitude is measured against the low: (11.20 - 9.80) / 9.80 = 14.29%. The market change is
    // the end day's close over the close before the start: for 1..2 it is 3060 / 3000, or 2.00%,
    // and for 0..2 it is 3060 / 2990, or 2.34%.
    const struct
    {
        int nStart, nEnd;
        const char* first;  // first price: bar 0's open at start 0, else the close before
        const char* change; // last close against the first price
        const char* high;
        const char* low;
        const char* amplitude;
        const char* market; // the index from the same base bar to the end bar
    } cases[] = {
        // Start 0: from the index's open of the first day (3000 - 10).
        {0, 2, "10.00", "10.00%", "11.20", "9.80", "14.29%", "2.34%"},
        {1, 2, "10.20", "7.84%", "11.20", "10.10", "10.89%", "2.00%"},
        {2, 2, "10.70", "2.80%", "11.20", "10.60", "5.66%", "0.99%"},
        // The index lacks the base day (bar 3): no market change.
        {4, 4, "10.50", "2.86%", "10.90", "10.30", "5.83%", ""},
        // ... or the end day.
        {1, 3, "10.20", "2.94%", "11.20", "10.10", "10.89%", ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.nStart << ".." << c.nEnd);
        CDlgStat& dlg = Dialog(c.nStart, c.nEnd);
        // The label reads the same at start 0, although the price shown there is the bar's open.
        EXPECT_EQ(CString("前收价:"), dlg.GetFirstLabel());
        EXPECT_EQ(CString(c.first), dlg.GetFieldText(IDC_STAT_FIRST_PRICE));
        EXPECT_EQ(CString(c.change), dlg.GetFieldText(IDC_STAT_CHANGE));
        EXPECT_EQ(CString(c.high), dlg.GetFieldText(IDC_STAT_HIGH));
        EXPECT_EQ(CString(c.low), dlg.GetFieldText(IDC_STAT_LOW));
        EXPECT_EQ(CString(c.amplitude), dlg.GetFieldText(IDC_STAT_AMPLITUDE));
        EXPECT_EQ(CString(c.market), dlg.GetFieldText(IDC_STAT_MARKET));
        CString strCount;
        strCount.Format("%d", c.nEnd - c.nStart + 1);
        EXPECT_EQ(strCount, dlg.GetFieldText(IDC_STAT_COUNT));
        // Bar 0 is 2 December, so the last digit of the date is 2 plus the start index. This works
        // for a single digit only.
        EXPECT_EQ(CString("2024-12-0") + CString(char('2' + c.nStart)),
                  dlg.GetFieldText(IDC_STAT_START_TIME));
    }
    // Sums and rates over bars 0 .. 2: 120000 lots of 100 million shares.
    CDlgStat& dlg = Dialog(0, 2);
    EXPECT_EQ(Large(120000) + "手", dlg.GetFieldText(IDC_STAT_VOLUME));
    EXPECT_EQ(Large(100000000) + "股", dlg.GetFieldText(IDC_STAT_SHARES));
    // 120000 lots are 12000000 shares, 12 percent of the 100000000 in circulation.
    EXPECT_EQ(CString("12.000%"), dlg.GetFieldText(IDC_STAT_TURNOVER));
    EXPECT_EQ(Large(6), dlg.GetFieldText(IDC_STAT_NET_FLOW)); // (2 + 1 - 1) x 3
    // The average price is the amount over the volume in hundreds.
    CString strAverage;
    // The value is 10.675, halfway between two cents, so a typed literal would hang on how the
    // double happens to round.
    strAverage.Format("%.02f", (30000 * 10.2 + 50000 * 10.7 + 40000 * 11.0) * 100 / 120000 / 100);
    EXPECT_EQ(strAverage, dlg.GetFieldText(IDC_STAT_AVERAGE));
    // Rises in the skin's rise colour, falls in green, the reference price itself black.
    EXPECT_EQ(GetSkinColor("rise"), dlg.GetFieldColor(IDC_STAT_CHANGE));
    EXPECT_EQ(CDlgStat::kFallColor, dlg.GetFieldColor(IDC_STAT_LOW));
    // The first price of range 1..2 is bar 0's close, 10.20, which equals the reference. This call
    // also ends the life of dlg, so it has to stay last.
    EXPECT_EQ(0u, Dialog(1, 2).GetFieldColor(IDC_STAT_FIRST_PRICE));
}

// Compares the dialog with an independent calculation over the whole chart, an inner range and a
// single bar.
TEST_F(DlgStatTest, BalancePriceAsWorkedByHand)
{
    MakeDayChart(kShanghai, kBars);
    for (auto [nStart, nEnd] : {std::pair{0, 4}, {1, 3}, {2, 2}})
    {
        // The end bar is included, hence the extra 1 for the exclusive iterator.
        const std::vector<Bar> range(kBars.begin() + nStart, kBars.begin() + nEnd + 1);
        const double dHand = HandBalance(range, 100000000);
        // A hand result of 0 means that no price was found, and comparing it as text would prove
        // nothing.
        ASSERT_GT(dHand, 0);
        CString strHand;
        strHand.Format("%.02f", dHand);
        EXPECT_EQ(strHand, Dialog(nStart, nEnd).GetFieldText(IDC_STAT_BALANCE))
            << nStart << ".." << nEnd;
    }
}

TEST_F(DlgStatTest, UncomputableFiguresStayEmpty)
{
    // Lowest low equal to highest high: no price levels.
    MakeDayChart(kShenzhen, {{10, 10, 10, 10, 500}, {10, 10, 10, 10, 800}});
    // The reference is good until the next call of Dialog below, so the flat bars are checked
    // completely first.
    CDlgStat& flat = Dialog(0, 1);
    EXPECT_EQ(CString(), flat.GetFieldText(IDC_STAT_BALANCE));
    // No circulating shares: no shares, no turnover.
    EXPECT_EQ(CString(), flat.GetFieldText(IDC_STAT_SHARES));
    EXPECT_EQ(CString(), flat.GetFieldText(IDC_STAT_TURNOVER));

    // Every volume 0: no capacity, so no balance price (rather than a spread of NaN), no
    // average and no amount.
    MakeDayChart(kShenzhen, {{10, 10.5, 9.5, 10.2, 0}, {10.2, 10.8, 10, 10.6, 0}});
    // Capacity is seven times the largest volume, here 0, and would be the divisor of each step.
    // The volume itself is a valid sum and still appears as 0.
    CDlgStat& idle = Dialog(0, 1);
    EXPECT_EQ(CString(), idle.GetFieldText(IDC_STAT_BALANCE));
    EXPECT_EQ(CString(), idle.GetFieldText(IDC_STAT_AVERAGE));
    EXPECT_EQ(CString(), idle.GetFieldText(IDC_STAT_AMOUNT));
    EXPECT_EQ(CString("0手"), idle.GetFieldText(IDC_STAT_VOLUME));

    // A range beyond the bars computes nothing.
    CDlgStat& outside = Dialog(1, 5);
    // The chart has two bars, so an end index of 5 lies outside and even the count stays blank.
    EXPECT_EQ(CString(), outside.GetFieldText(IDC_STAT_COUNT));
}

// Both indices are served with different movements, so looking up the wrong one gives a visibly
// different percentage.
TEST_F(DlgStatTest, MarketChangeFollowsTheGoodsExchange)
{
    ServeIndex(kIndexSH, {3000, 3300, 3600, 3000, 3000});
    ServeIndex(kIndexSZ, {10000, 10100, 10200, 10000, 10000});
    MakeDayChart(kShenzhen, kBars);
    // Start 0: from the index's open of the first day (10000 - 10) to the close of day 2.
    CString strExpected;
    strExpected.Format("%.02f%%", (10200.0 / 9990 - 1) * 100);
    EXPECT_EQ(strExpected, Dialog(0, 2).GetFieldText(IDC_STAT_MARKET));
    // Shenzhen: 10100 / 10000 is 1.00%. The same range gives 10.00% below once the chart shows the
    // Shanghai share, from 3300 / 3000.
    EXPECT_EQ(CString("1.00%"), Dialog(1, 1).GetFieldText(IDC_STAT_MARKET));
    MakeDayChart(kShanghai, kBars);
    EXPECT_EQ(CString("10.00%"), Dialog(1, 1).GetFieldText(IDC_STAT_MARKET));
    // From day 1's close of 3300 down to 3000 on day 3, hence the fall colour.
    EXPECT_EQ(CDlgStat::kFallColor, Dialog(2, 3).GetFieldColor(IDC_STAT_MARKET));
}

// ---- Minute figures
// -------------------------------------------------------------------------------

TEST_F(DlgStatTest, MinuteFiguresOfAnIndex)
{
    m_chart.m_nDataType = 2;
    m_chart.m_nPeriod = 1;
    m_chart.m_dwGoodsID = kIndexSH;
    m_chart.m_dRefPrice = 3000;
    m_chart.AllocBars(4);
    for (int i = 0; i < 4; ++i)
    {
        MinuteBar minute{};
        // Written as yymmddhhmm, so bar 0 is 9:31 and bar 3 is 9:34. Adding the index works as
        // long as the hour is not passed.
        minute.dwTime = 2412020931u + static_cast<uint32_t>(i);
        minute.dPrice = 3000 + 10 * i;
        minute.dVolume = 1000;
        minute.dAmount = 1234560;
        // 30 in and 10 out leave 20 per bar, which makes the 60 expected for three bars.
        minute.dAmounts1[2] = 30;
        minute.dAmounts2[3] = 10;
        chartbars::WriteMinuteBar(m_chart.GetBars(), i, minute);
    }
    m_chart.m_nValidEnd = 4;
    m_chart.m_nEndDrawn = 4;
    CDlgStat& dlg = Dialog(1, 3, 0);
    EXPECT_EQ(CString("开盘价:"), dlg.GetFirstLabel());
    EXPECT_FALSE(dlg.IsBalanceShown());
    EXPECT_EQ(CString("9:32"), dlg.GetFieldText(IDC_STAT_START_TIME));
    EXPECT_EQ(CString("9:34"), dlg.GetFieldText(IDC_STAT_END_TIME));
    // In minute mode the first price is bar 1's own, not that of the bar before it as in the
    // K-line figures.
    EXPECT_EQ(CString("3010.00"), dlg.GetFieldText(IDC_STAT_FIRST_PRICE));
    EXPECT_EQ(CString("3030.00"), dlg.GetFieldText(IDC_STAT_LAST_PRICE));
    // The index's amount is divided by ten and, with a lot of one, multiplied again: the sum.
    CString strAmount, strUnit;
    FormatVolume(3 * 1234560LL, strAmount, strUnit);
    EXPECT_EQ(strAmount + strUnit, dlg.GetFieldText(IDC_STAT_AMOUNT));
    EXPECT_EQ(CString("60"), dlg.GetFieldText(IDC_STAT_NET_FLOW));
    EXPECT_EQ(CString(), dlg.GetFieldText(IDC_STAT_MARKET));
}

// ---- Arrows and the dialog on screen ------------------------------------------------------------

TEST_F(DlgStatTest, ArrowsMoveTheRangeWithinTheChart)
{
    MakeDayChart(kShanghai, kBars);
    // Set after MakeDayChart, which puts the first shown bar back to 0. The chart now starts at
    // bar 1, although bar 0 is valid.
    m_chart.m_nFirstDrawn = 1;
    CDlgStat& dlg = Dialog(1, 3);
    EXPECT_FALSE(dlg.StepStartEarlier()); // at the first shown bar
    EXPECT_TRUE(dlg.StepEndLater());
    EXPECT_EQ(4, dlg.m_nEnd);
    // The chart's band follows the dialog at each accepted step.
    EXPECT_EQ(4, m_chart.m_nStatLast);
    EXPECT_FALSE(dlg.StepEndLater()); // at the last valid bar
    EXPECT_EQ(CString("4"), dlg.GetFieldText(IDC_STAT_COUNT));
    // From end 4 down to 1, where the range has shrunk to a single bar.
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(dlg.StepEndEarlier());
    EXPECT_FALSE(dlg.StepEndEarlier()); // start = end
    EXPECT_FALSE(dlg.StepStartLater());
    EXPECT_EQ(1, m_chart.m_nStatFirst);
    EXPECT_EQ(1, m_chart.m_nStatLast);
    EXPECT_TRUE(dlg.StepEndLater());
    EXPECT_TRUE(dlg.StepStartLater());
    EXPECT_EQ(2, m_chart.m_nStatFirst);
    // The start is now bar 2, whose first price is the close of bar 1.
    EXPECT_EQ(CString("10.70"), dlg.GetFieldText(IDC_STAT_FIRST_PRICE));
}

TEST_F(DlgStatTest, TheDialogThroughTheChartSeam)
{
    // The seam is global, so it is filled here and emptied again at the end of the test.
    GetChartDialogSeam() = MakeChartDialogSeam();
    ASSERT_NE(GetChartDialogSeam().showRangeStatistics, nullptr);
    // The chart needs a real parent window here, because the dialog is opened for it and shown on
    // screen.
    ASSERT_TRUE(m_host.CreateEx(0, nullptr, "host", WS_POPUP | WS_VISIBLE, 0, 0, 600, 400, nullptr,
                                nullptr));
    ASSERT_TRUE(m_chart.CreateBlock(&m_host, 101));
    m_chart.SetRect(CRect(0, 0, 600, 400));
    ServeIndex(kIndexSH, {3000, 3030, 3060, 3090, 3120});
    for (const char* pszTemplate : {"blue", "black", "white"})
    {
        SCOPED_TRACE(pszTemplate);
        Select(pszTemplate);
        // K-line comes first on purpose: the minute branch does not set the goods, the reference
        // price or the first shown bar and takes them over from MakeDayChart.
        for (int bKLine : {1, 0})
        {
            if (bKLine)
            {
                MakeDayChart(kShanghai, kBars);
            }
            else
            {
                m_chart.m_nDataType = 2;
                m_chart.AllocBars(5);
                for (int i = 0; i < 5; ++i)
                {
                    MinuteBar minute{};
                    minute.dwTime = 2412021000u + static_cast<uint32_t>(i);
                    minute.dPrice = 10 + 0.01 * i;
                    minute.dVolume = 100;
                    minute.dAmount = 100000;
                    chartbars::WriteMinuteBar(m_chart.GetBars(), i, minute);
                }
                m_chart.m_nValidEnd = m_chart.m_nEndDrawn = 5;
            }
            CString strCaption;
            // Values that no band can have, so the checks below fail if the dialog did not open.
            int nBandFirst = -1;
            int nAfterClick = -1;
            bool bLabelsInside = true;
            pelvar::ScopedModalAnswerer answer(
                [&](const pelvar::ModalRequest& r, INT_PTR& result)
                {
                    auto* pDlg = dynamic_cast<CDlgStat*>(CWnd::FromHandle(r.hwnd));
                    // Only the statistics dialog is handled; another request is left unanswered by
                    // this handler.
                    if (r.id != IDD_DLG_STAT || pDlg == nullptr)
                        return false;
                    pDlg->GetWindowText(strCaption);
                    // Read before anything is clicked: the band is already on the chart when the
                    // dialog opens.
                    nBandFirst = m_chart.m_nStatFirst;
                    pDlg->ShowWindow(SW_SHOW);
                    // Paints the dialog and its children at once, so that the picture does not
                    // depend on later paint messages.
                    pDlg->RedrawWindow(nullptr, nullptr,
                                       RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
                    pelvar::ProcessPendingEvents();
                    CRect rcClient;
                    pDlg->GetClientRect(&rcClient);
                    for (int nID = 8001; nID <= 8015; ++nID)
                    {
                        CRect rc;
                        // GetWindowRect gives screen coordinates, which are converted before the
                        // comparison with the client area.
                        pDlg->GetDlgItem(nID)->GetWindowRect(&rc);
                        pDlg->ScreenToClient(&rc);
                        // Collects the result over the fifteen labels: one that sticks out on the
                        // right or at the bottom turns it false for good.
                        bLabelsInside &= rc.right <= rcClient.right && rc.bottom <= rcClient.bottom;
                    }
                    EXPECT_TRUE(pelvar::SaveWindowPng(
                        r.hwnd, testsupport::ScreenshotPath((std::string("interval_stat_") +
                                                             (bKLine ? "kline_" : "minute_") +
                                                             pszTemplate + ".png")
                                                                .c_str())));
                    // A click on "start one bar later" moves the band's start.
                    const RECT rcArrow = pDlg->GetArrow(1).GetRect();
                    const LPARAM lp = MAKELPARAM((rcArrow.left + rcArrow.right) / 2,
                                                 (rcArrow.top + rcArrow.bottom) / 2);
                    // The move comes first, as with a real mouse, so the arrow is hovered before
                    // it is pressed.
                    pDlg->SendMessage(WM_MOUSEMOVE, 0, lp);
                    pDlg->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, lp);
                    pDlg->SendMessage(WM_LBUTTONUP, 0, lp);
                    // Taken while the dialog is still open, so it shows that the click itself
                    // moved the band and not the closing.
                    nAfterClick = m_chart.m_nStatFirst;
                    result = IDCANCEL;
                    return true;
                });
            // The bars are passed with the later one first. The band must still run from 1 to 3,
            // so the order of the two ends does not matter to the caller.
            GetChartDialogSeam().showRangeStatistics(&m_chart, 3, 1);
            EXPECT_EQ(CString(bKLine ? "区域统计" : "盘口揭密"), strCaption);
            EXPECT_EQ(1, nBandFirst);
            EXPECT_EQ(2, nAfterClick);
            EXPECT_TRUE(bLabelsInside);
            // The band stays on the chart after the dialog closed.
            EXPECT_EQ(2, m_chart.m_nStatFirst);
            EXPECT_EQ(3, m_chart.m_nStatLast);
        }
    }
    // Restores the empty seam, so that later tests do not open real dialogs through it.
    GetChartDialogSeam() = ChartDialogSeam();
}

} // namespace dlgstattest
