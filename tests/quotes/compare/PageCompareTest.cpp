// The two-stock chart comparison and its interval statistics: period keys both ways, the views
// and item groups, the key tables, the page's messages and usage records; the statistics
// columns from fixture charts (K-line and minute), the balance price, the market's change with
// the index series given back, the arrows' range rules, and the dialog run by the page over two
// fixture charts, with screenshots.
#include "core/base/AppPath.h"
#include "core/base/ShellServices.h"
#include "core/goods/Goods.h"
#include "core/goods/GoodsTable.h"
#include "core/series/DayData.h"
#include "core/text/NumberFormat.h"
#include "platform/win/user/GuiTesting.h"
#include "platform/wqc/EventLoop.h"
#include "platform/wqframe/ResourceManager.h"
#include "quotes/compare/CompareWnd.h"
#include "quotes/compare/DlgCompareStat.h"
#include "quotes/compare/PageCompare.h"
#include "quotes/f10/PageF10.h"
#include "shell/frame/BlockBlank.h"
#include "shell/frame/BlockTab.h"
#include "core/text/TextRoutines.h"
#include "shell/pages/ChartSurface.h"
#include "shell/app/UAClient.h"
#include "shell/pages/PageRegistry.h"
#include "shell/pages/XPageFactory.h"
#include "tests/quotes/panels/PanelTestSupport.h"
#include "tests/quotes/QuotesTestSupport.h"
#include "ui/dialogs/MessageBox.h"
#include "ui/xml/TabUI.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace pagecomparetest
{

// Runs the real compare page and its statistics dialog against chart blocks that only remember
// what they are told. The fixture saves the page registry, swaps the two chart block creators for
// its own, and opens the page in a 1000 x 640 window; tests then drive it with keys and window
// messages and read the results back from the charts, the recorded page jumps and the usage list.
// Statistics tests fill the charts with bars, call Prepare on a dialog with an interval and
// compare its cells with hand-worked figures. The goods table, registry, skin and application path
// are process-wide, so set-up and tear-down have to mirror each other.
class TestApp : public CWinApp
{
};

// A chart block holding given bars: what the page and the dialog ask of a chart is answered
// from them, and what they ask it to do is kept.
class FixtureChart : public CBlockWnd, public IChartSurface
{
public:
    // The data type comes from the creator functions, 4 for a K-line block and 2 for a minute
    // block; the page may change it later through SetDataType.
    FixtureChart(CPage* pPage, CPageItem* pItem, short nDataType)
        : CBlockWnd(pPage, pItem), m_nDataType(nDataType)
    {
    }

    // Bars and their valid range (the whole buffer unless narrowed).
    void SetBars(std::vector<CFDay> bars)
    {
        m_bars = std::move(bars);
        // Both ends of the range are reset here, so a test that narrows it must do so after
        // SetBars. An empty vector gives the range 0 to 0, for which FindBarByTime answers -1.
        m_nBegin = 0;
        m_nEnd = static_cast<int>(m_bars.size());
    }

    DWORD GetChartGoodsID() const override { return m_dwGoodsID; }
    short GetChartDataType() const override { return m_nDataType; }
    short GetChartPeriod() const override { return m_nPeriod; }
    BOOL HasDataSeries() const override { return m_bSeries; }
    int GetBarCount() const override { return static_cast<int>(m_bars.size()); }
    // The index is checked against the whole buffer and not against the valid range. The
    // statistics rely on that when they read the close of the bar just before the first valid one.
    BOOL GetStatBar(int nIndex, CFDay& bar) const override
    {
        // Cleared before the index check, so a refused index leaves a default bar and not the
        // values of an earlier call.
        bar = CFDay();
        if (nIndex < 0 || nIndex >= GetBarCount())
            return FALSE;
        bar = m_bars[static_cast<size_t>(nIndex)];
        return TRUE;
    }
    // A negative start is turned into 0 and stored, which is why this getter cannot be const.
    int GetBeginIndex() override { return m_nBegin < 0 ? (m_nBegin = 0) : m_nBegin; }
    int GetEndIndex() override { return m_nEnd < 0 ? (m_nEnd = 0) : m_nEnd; }
    // Finds the first valid bar at or after t. A time past the end gives the last valid bar and
    // not -1, so an interval beyond the data collapses onto one bar: with only the first two day
    // bars, 20261203 and 20261207 both give index 1. The dialog tests use this to produce a stock
    // that does not span the interval.
    int FindBarByTime(MINUTEKEY t) override
    {
        if (m_bars.empty() || t == 0 || m_nBegin >= m_nEnd)
            return -1;
        for (int i = m_nBegin; i < m_nEnd; ++i)
            if (m_bars[static_cast<size_t>(i)].m_dwTime >= t)
                return i;
        return m_nEnd - 1;
    }
    // The valid range is half open, so m_nEnd itself is already outside and gives 0.
    MINUTEKEY GetTime(int i) const override
    {
        return i >= m_nBegin && i < m_nEnd ? m_bars[static_cast<size_t>(i)].m_dwTime : 0;
    }
    double GetChartRefPrice() const override { return m_dRef; }
    void SetDataType(short nDataType, short nPeriod) override
    {
        m_nDataType = nDataType;
        m_nPeriod = nPeriod;
        ++m_nTypeSets;
    }
    // Both bar indexes are inclusive. They are kept for the tests and for Draw, which paints the
    // band from them.
    void SetStatRangeRect(int nFirst, int nLast, const RECT& rcBand) override
    {
        m_nStatFirst = nFirst;
        m_nStatLast = nLast;
        m_rcBand = rcBand;
        // Reached only when the window exists, since a repaint needs a window handle.
        if (::IsWindow(m_hWnd))
            Invalidate(FALSE);
    }
    // The value -1 means no band, both for Draw and for the tests. The counter also shows a clear
    // on a chart that had no band to lose, which the indexes alone could not tell.
    void ClearStatRange() override
    {
        m_nStatFirst = m_nStatLast = -1;
        ++m_nClears;
    }
    void SetMultiDay(BOOL bOn) override { m_bMultiDay = bOn; }

    // The key is recorded before the answer is given, so a key the chart refuses still appears in
    // the list.
    BOOL HandleKeyDown(UINT nChar, UINT, UINT) override
    {
        downs.push_back(nChar);
        return bHandlesKeys;
    }
    BOOL HandleKeyUp(UINT nChar, UINT, UINT) override
    {
        ups.push_back(nChar);
        return bHandlesKeys;
    }

    // The closes as a line over the valid range, the statistics band over it.
    void Draw(CDC* pDC) override
    {
        CRect rc;
        GetClientRect(&rc);
        pDC->FillSolidRect(&rc, GetSkinColor("background"));
        if (m_bars.empty())
            return;
        // The vertical scale comes from the closes alone; highs and lows of the bars play no part
        // in the picture.
        double dLow = m_bars[0].m_dClose, dHigh = dLow;
        for (const CFDay& bar : m_bars)
        {
            dLow = std::min(dLow, bar.m_dClose);
            dHigh = std::max(dHigh, bar.m_dClose);
        }
        // When all closes are equal the span would be 0; 1 keeps the division in yOf defined and
        // puts the line at the bottom margin.
        const double dSpan = dHigh > dLow ? dHigh - dLow : 1;
        const int n = static_cast<int>(m_bars.size());
        // Spreads the bars over the width less 10 pixels on either side. With five bars and a
        // width of 220 the bars stand 200 / 4 = 50 pixels apart; max(1, n - 1) avoids dividing by
        // zero for a single bar.
        auto xOf = [&](int i) { return rc.left + 10 + (rc.Width() - 20) * i / std::max(1, n - 1); };
        auto yOf = [&](double d)
        { return rc.bottom - 20 - static_cast<int>((rc.Height() - 40) * (d - dLow) / dSpan); };
        // Painted before the line, because a solid fill afterwards would cover it. The extra 1 on
        // the right edge includes the last bar's own column, so a band over one bar is still a
        // pixel wide.
        if (m_nStatFirst >= 0)
            pDC->FillSolidRect(CRect(xOf(m_nStatFirst), rc.top, xOf(m_nStatLast) + 1, rc.bottom),
                               GetSkinColor("high_background"));
        CPen pen(PS_SOLID, 1, GetSkinColor("rise"));
        CPen* pOld = pDC->SelectObject(&pen);
        pDC->MoveTo(xOf(0), yOf(m_bars[0].m_dClose));
        for (int i = 1; i < n; ++i)
            pDC->LineTo(xOf(i), yOf(m_bars[static_cast<size_t>(i)].m_dClose));
        // The old pen goes back before the local one is destroyed, since GDI does not delete a pen
        // that is still selected in a device context.
        pDC->SelectObject(pOld);
    }

    std::vector<CFDay> m_bars;
    short m_nDataType;
    short m_nPeriod = 0;
    // Set to FALSE by a test to make the dialog fill the first rows only, although bars are
    // present.
    BOOL m_bSeries = TRUE;
    // First valid bar, and below it the index after the last valid one. Tests set the start
    // directly to stand for a chart whose early bars are not valid.
    int m_nBegin = 0;
    int m_nEnd = 0;
    // Reference price for the colours of the price cells: with 10.50 a close of 10.80 is shown as
    // a rise and a low of 10.10 as a fall.
    double m_dRef = 0;
    int m_nStatFirst = -1;
    int m_nStatLast = -1;
    RECT m_rcBand{};
    int m_nClears = 0;
    int m_nTypeSets = 0;
    BOOL m_bMultiDay = FALSE;
    // The answer to both key handlers. It starts as FALSE, so a page over these charts reports
    // chart keys as not handled until a test changes it.
    BOOL bHandlesKeys = FALSE;
    std::vector<UINT> downs;
    std::vector<UINT> ups;
};

// Has the signature of a block creator, so that it can take the place of the registered
// "blockkline" entry. Type 4 is the one whose periods 1 to 4 map to the keys 103 to 106.
CBlockWnd* NewFixtureKLine(CPage* pPage, CPageItem* pItem)
{
    return new FixtureChart(pPage, pItem, 4);
}

// Registered for "blockdynamic"; type 2 is the one the page treats as minutes, with the keys 101
// and 102.
CBlockWnd* NewFixtureDynamic(CPage* pPage, CPageItem* pItem)
{
    return new FixtureChart(pPage, pItem, 2);
}

// The time key is yyyymmdd for day bars and yymmddhhmm for minutes. Volume counts hands of 100
// shares and the amount is in money, so 1000 hands at 10.20 make 1,020,000.
CFDay Bar(DWORD dwTime, double dOpen, double dHigh, double dLow, double dClose, double dVolume,
          double dAmount)
{
    CFDay bar;
    bar.m_dwTime = dwTime;
    bar.m_dOpen = dOpen;
    bar.m_dHigh = dHigh;
    bar.m_dLow = dLow;
    bar.m_dClose = dClose;
    bar.m_dVolume = dVolume;
    bar.m_dAmount = dAmount;
    return bar;
}

// Five day bars; each bar's main-force flow nets 100 (bought 100 + 50, sold 30 + 20).
std::vector<CFDay> DayBars()
{
    // There is a gap between December 4 and 7, so a step of one bar is not a step of one day:
    // moving an end back from the 7th must give the 4th.
    std::vector<CFDay> bars = {
        Bar(20261201, 10.00, 10.50, 9.80, 10.20, 1000, 1020000),
        Bar(20261202, 10.20, 10.80, 10.10, 10.60, 2000, 2120000),
        Bar(20261203, 10.60, 11.00, 10.40, 10.90, 3000, 3270000),
        Bar(20261204, 10.90, 11.20, 10.70, 10.80, 4000, 4360000),
        Bar(20261207, 10.80, 10.90, 10.30, 10.50, 5000, 5300000),
    };
    // Bought 150 less sold 50 gives the 100 per bar, so an interval of three bars must show 300 in
    // the net flow row.
    for (CFDay& bar : bars)
    {
        bar.m_pdFlow[CHART_FLOW_IN1] = 100;
        bar.m_pdFlow[CHART_FLOW_IN2] = 50;
        bar.m_pdFlow[CHART_FLOW_OUT1] = 30;
        bar.m_pdFlow[CHART_FLOW_OUT2] = 20;
    }
    return bars;
}

// Minutes of one day (yymmddhhmm keys) with the given prices, volume 100 and amount 1000 x
// price x 100 each.
std::vector<CFDay> Minutes(const std::vector<double>& prices)
{
    std::vector<CFDay> bars;
    for (size_t i = 0; i < prices.size(); ++i)
    {
        // The index is simply added to 09:31, so the keys are real clock times for up to 29
        // prices; the thirtieth would end in 60. The literal is unsigned because 2,612,160,931
        // exceeds the largest 32-bit signed value.
        const DWORD dwTime = 2612160931u + static_cast<DWORD>(i);
        // The amount is price x 100 hands x 100 shares, so a minute at 10.00 carries 100,000 and
        // its average price is again 10.00.
        bars.push_back(
            Bar(dwTime, prices[i], prices[i], prices[i], prices[i], 100, prices[i] * 100 * 100));
    }
    return bars;
}

// Expected texts go through FormatVolume, so the tests do not fix which unit it picks for a size.
// A fraction in d is cut off by the cast.
CString VolumeText(double d, const char* pszWord)
{
    CString strNumber, strUnit;
    FormatVolume(static_cast<__int64>(d), strNumber, strUnit);
    return strNumber + strUnit + pszWord;
}

// The balance price written out plainly from its steps, beside the dialog's.
double PlainBalancePrice(const std::vector<CFDay>& bars, double dShares, const CGoods* pGoods)
{
    // Needs at least one bar, since the first is read without a check. Its high, low and volume
    // are the starting values; later bars replace the high or low only with positive prices, so a
    // bar without a high does not disturb the range.
    double hi = bars[0].m_dHigh, lo = bars[0].m_dLow, top = bars[0].m_dVolume;
    for (size_t i = 1; i < bars.size(); ++i)
    {
        if (bars[i].m_dHigh > 0 && bars[i].m_dHigh > hi)
            hi = bars[i].m_dHigh;
        if (bars[i].m_dLow > 0 && bars[i].m_dLow < lo)
            lo = bars[i].m_dLow;
        if (bars[i].m_dVolume > top)
            top = bars[i].m_dVolume;
    }
    // The number of chips in circulation: seven times the largest volume, limited to 90 x dShares
    // when the shares are known. For the wave bars the largest volume is 1370, giving 9590; with
    // dShares at 100 the limit of 9000 takes over.
    double total = 7 * top;
    if (dShares > 0 && 90 * dShares < total)
        total = 90 * dShares;
    // Large totals are scaled down in steps of ten. A largest volume of 1.37e8 gives a total of
    // 9.59e8, which is above 1e8 but not above 1e9, so s is 100. The scale cancels out in r and
    // multiplies all chips alike, so it does not move the balance level beyond rounding.
    double s = 1;
    if (total > 1e10)
        s = 10000;
    else if (total > 1e9)
        s = 1000;
    else if (total > 1e8)
        s = 100;
    else if (total > 1e7)
        s = 10;
    // From here prices are whole thousandths, rounded by the added 0.5, so that the levels are
    // exact integers.
    const long long h1000 = static_cast<long long>(hi * 1000 + 0.5);
    const long long l1000 = static_cast<long long>(lo * 1000 + 0.5);
    // A range with one price has no levels to spread chips over and gives no balance price.
    if (h1000 <= l1000)
        return 0;
    // Rounds the range divided by 100 upwards, so that at most 100 levels cover it. From 10.10 to
    // 11.20 the range is 1100: step = 1099 / 100 + 1 = 11 and n = 1099 / 11 + 1 = 100, the levels
    // running from 10.100 to 11.189. The high itself is not a level.
    const long long step = (h1000 - l1000 - 1) / 100 + 1;
    long long n = (h1000 - l1000 - 1) / step + 1;
    if (n > 100)
        n = 100;
    std::vector<double> above(static_cast<size_t>(n)), below(static_cast<size_t>(n));
    for (size_t i = 0; i < bars.size(); ++i)
    {
        long long a = static_cast<long long>(pGoods->GetAveragePrice(bars[i]) * 1000 + 0.5);
        const long long h = static_cast<long long>(bars[i].m_dHigh * 1000 + 0.5);
        const long long l = static_cast<long long>(bars[i].m_dLow * 1000 + 0.5);
        // An average outside its own bar cannot be the centre of the bar's chips, so the middle of
        // low and high is used instead.
        if (a > h || a < l)
            a = (l + h) / 2;
        // The width follows the farther edge of the bar, which therefore lies 1.3 widths from the
        // average. The f suffix matters: 1.3f widened to double differs from 1.3 in about the
        // eighth digit, enough to tip a rounded weight.
        const double sigma = static_cast<double>(h - a > a - l ? h - a : a - l) / 1.3f;
        std::vector<long long> w(static_cast<size_t>(n));
        long long sum = 0;
        for (long long k = 0; k < n; ++k)
        {
            const double d = static_cast<double>(l1000 + k * step - a) / sigma;
            // Whole-number weights on a bell curve: 100 at the average, 37 one width away and 18
            // at the farther edge. Without a positive average or width all levels weigh 100; a bar
            // with a high of 0 ends here, because its midpoint lies above the high and below the
            // low and the width turns negative.
            w[k] = (a <= 0 || sigma <= 0) ? 100 : static_cast<long long>(100 * exp(-d * d) + 0.5);
            sum += w[k];
        }
        // A bar may round to weight 0 on all levels; it is skipped, as its volume could not be
        // divided by the sum.
        if (sum <= 0)
            continue;
        // The price that separates the two sides is the previous bar's close; the first bar has
        // none before it and uses its own open.
        const double ref = i == 0 ? bars[i].m_dOpen : bars[i - 1].m_dClose;
        // The part of all chips that changes hands in this bar. The bar with the largest volume
        // has r = 1/7 when the shares set no limit.
        const double r = (bars[i].m_dVolume / s) / (total / s);
        for (long long k = 0; k < n; ++k)
        {
            // Spreads the bar's volume over the levels by weight, so the additions of one bar sum
            // to its scaled volume.
            const double add = w[k] * (bars[i].m_dVolume / s) / sum;
            // At a level just the side chosen by the reference price is thinned by 1 - r; the
            // other side's chips stay untouched. For this reason the two vectors cannot be merged
            // into one without changing the result.
            if ((l1000 + k * step) / 1000.0 > ref)
                above[k] = above[k] * (1 - r) + add;
            else
                below[k] = below[k] * (1 - r) + add;
        }
    }
    double all = 0;
    for (long long k = 0; k < n; ++k)
        all += above[k] + below[k];
    double run = 0;
    for (long long k = 0; k < n; ++k)
    {
        run += above[k] + below[k];
        // The balance price is the lowest level at which the chips counted from below reach half
        // of them all, in other words the median cost.
        if (run >= all / 2)
            return l1000 + k * step > 0 ? (l1000 + k * step) / 1000.0 : 0;
    }
    // Reached when no level passed the test above, as with zero volume: r becomes 0 / 0, which is
    // not a number, it spreads to all the sums, and a comparison with it is false.
    return 0;
}

// Goods of the tests: two Shanghai shares, a Shenzhen share, the two indexes, a three-decimal
// fund.
constexpr DWORD kLeftID = 600001;
constexpr DWORD kRightID = 600002;
// Shenzhen goods have 1000000 added to the six-digit code, so this is 000001 and the index 1399001
// is 399001. Plain 1 is the Shanghai index.
constexpr DWORD kShenzhenID = 1000001;
// Used both as a stock the page must refuse on the right side and as goods whose prices are
// written with three decimals.
constexpr DWORD kFundID = 510050;

// Shared by the page tests and the statistics tests through the two aliases further down. Each
// test gets its own instance, but the state it changes in SetUp belongs to the process and has to
// be put back in TearDown.
class CompareFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        pelvar::EnsureGuiApplication();
        wqc::EnsureEventLoop();
        // Points the application path at a temporary directory holding copies of the three layout
        // files, so the page is built from the source tree's layouts without touching an installed
        // configuration.
        pelvar::SetAppPathOverride(m_dir.str().c_str());
        for (const char* pszFile :
             {"page_compare.xml", "compare_leftcmd.xml", "compare_rightcmd.xml"})
            testsupport::WriteFileBytes(
                m_dir.path() / "Config" / pszFile,
                testsupport::ReadFileBytes(std::string(PELVAR_SOURCE_DIR "data/Config/") +
                                           pszFile));
        SelectTemplate("blue");
        // The share counts matter: the left stock gives a turnover, while the right one with 0
        // must leave its shares and turnover cells empty.
        AddGoods(kLeftID, "左股", 200000000);
        AddGoods(kRightID, "右股", 0);
        AddGoods(kShenzhenID, "深股", 50000000);
        AddGoods(kFundID, "基金", 0);
        AddGoods(1, "上证指数", 0);
        AddGoods(1399001, "深证成指", 0);
        // Copied before the compare page is registered and the creators are replaced, so that
        // restoring it undoes both.
        m_savedRegistry = GetPageRegistry();
        RegisterComparePage();
        // Must follow the registration and precede OpenPage, because the page's blocks are made by
        // whichever creators the registry holds at that time.
        GetPageRegistry().blockCreators["blockkline"] = &NewFixtureKLine;
        GetPageRegistry().blockCreators["blockdynamic"] = &NewFixtureDynamic;
        // The sink captures this fixture, so TearDown has to remove it before the object goes
        // away.
        SetUsageRecordSinkForTest(
            [this](int nAction, int nExtra) {
                usage.push_back({nAction, nExtra});
            });
        // Visible from the start, because IsWindowVisible on a child block is true only when all
        // its parents are visible too.
        ASSERT_TRUE(m_main.CreateEx(0, nullptr, "main", WS_POPUP | WS_VISIBLE, 0, 0, 1000, 640,
                                    nullptr, nullptr));
        m_app.m_pMainWnd = &m_main;
        m_pFactory = std::make_unique<CXPageFactory>(&m_main);
    }
    // Undoes SetUp from the inside out: waiting events run while the page still exists, then the
    // page goes before its factory and the main window. Changing the order could deliver a late
    // message to an object already deleted.
    void TearDown() override
    {
        pelvar::ProcessPendingEvents();
        delete m_pPage;
        m_pPage = nullptr;
        m_pFactory.reset();
        // The notice box is a single shared instance that a test may have left open, so its window
        // is closed here and does not carry over into the next test.
        if (CMessageBox* pBox = CMessageBox::GetInstance(); ::IsWindow(pBox->GetSafeHwnd()))
            pBox->DestroyWindow();
        m_app.m_pMainWnd = nullptr;
        m_main.DestroyWindow();
        // Puts back the saved copy, whose creators are the ones from before the fixture charts
        // were installed.
        GetPageRegistry() = m_savedRegistry;
        SetUsageRecordSinkForTest(nullptr);
        m_skin.Restore();
        // The colours and fonts are loaded values, so they must be read again after the skin
        // itself is back.
        LoadSkinColors();
        LoadSkinFonts();
        CViewBackgroundPainter::getInstance()->OnSkinChanged();
        DestroyGoodsTable();
        pelvar::SetAppPathOverride("");
    }
    // May be called again during a test to change the look. Colours, fonts and cursors are loaded
    // after the skin is selected and the background painter is told last; an open page still needs
    // its own OnChangeSkin.
    void SelectTemplate(const char* pszTemplate)
    {
        m_skin.Select(PELVAR_PROGRAM_DIR "Skin/", pszTemplate);
        LoadSkinColors();
        LoadSkinFonts();
        LoadSkinCursors();
        CViewBackgroundPainter::getInstance()->OnSkinChanged();
    }
    static CGoods* AddGoods(DWORD dwID, const char* pszName, INT64 nFloatShares)
    {
        CGoods* pGoods = GetGoodsTable()->GetGoods(dwID, TRUE);
        std::strncpy(pGoods->m_szName, pszName, sizeof(pGoods->m_szName));
        pGoods->m_xFloatShares = nFloatShares;
        // Runs after the fields are set, and before the goods are used by the page or a chart.
        pGoods->Classify();
        return pGoods;
    }
    // Page parameters are texts, so IDs are passed and compared in this form.
    static CString IdText(DWORD id)
    {
        CString str;
        str.Format("%u", static_cast<unsigned>(id));
        return str;
    }
    // The first call builds the page; later calls reuse it and only give it a new context and new
    // parameters, so a page pointer kept by a test stays valid. Returns null when the factory
    // makes some other page type, hence the ASSERT_NE after it in the tests.
    CPageCompare* OpenPage(short nDataType, short nPeriod, DWORD dwLeft = kLeftID,
                           DWORD dwRight = kRightID)
    {
        // The context is filled before SetParams, because the page takes its period and view from
        // there and the parameters carry just the two stocks.
        m_context.m_nDataType = nDataType;
        m_context.m_nPeriod = nPeriod;
        m_context.SetCurGoodsID(dwLeft);
        if (m_pPage == nullptr)
        {
            CString strLayout;
            CPage* pPage = m_pFactory->CreatePage("page_compare", strLayout);
            auto* pTyped = dynamic_cast<CPageCompare*>(pPage);
            EXPECT_NE(pTyped, nullptr);
            if (pTyped == nullptr)
            {
                // Not yet stored in m_pPage, so TearDown would not free it.
                delete pPage;
                return nullptr;
            }
            m_pPage = pTyped;
            pPage->Attach(nullptr, &m_context, m_pFactory.get(), "page_compare");
            EXPECT_TRUE(pPage->CreatePage(&m_main, strLayout));
            pPage->SetRect(CRect(0, 0, 1000, 640));
            pPage->ShowWindow(SW_SHOW);
        }
        m_pPage->SetParams({{"left_goodsid", IdText(dwLeft)}, {"right_goodsid", IdText(dwRight)}});
        pelvar::ProcessPendingEvents();
        return m_pPage;
    }
    // Gives null when the block is absent or is not a fixture chart. The page must be open, as
    // m_pPage is used unchecked.
    FixtureChart* Chart(const char* pszName) const
    {
        return dynamic_cast<FixtureChart*>(m_pPage->GetBlockByName(pszName));
    }
    // The period tabs sit inside the left command bar's layout, not among the page's blocks, so
    // they are found in two steps; either may fail and give null.
    CTabUI* PeriodTabs() const
    {
        auto* pCmd = dynamic_cast<CBlockWidgets*>(m_pPage->GetBlockByName("compare_leftcmd"));
        return pCmd ? dynamic_cast<CTabUI*>(pCmd->GetWindowUI().FindControl("charttabcmd"))
                    : nullptr;
    }
    // An empty text stands for no tab control or no selection, so a comparison with a tab name
    // fails without a crash.
    CString SelectedTab() const
    {
        CTabUI* pTab = PeriodTabs();
        return pTab && pTab->GetSelectedItem() ? pTab->GetSelectedItem()->GetName() : CString();
    }
    bool Visible(const char* pszName) const
    {
        CBlockWnd* pBlock = m_pPage->GetBlockByName(pszName);
        return pBlock != nullptr && pBlock->IsWindowVisible();
    }

    // One usage record as the page reported it: the action number and the extra value that came
    // with it.
    struct Usage
    {
        int nAction;
        int nExtra;
    };
    std::vector<Usage> usage;
    testsupport::TempDir m_dir;
    testsupport::ProgramSkin m_skin;
    TestApp m_app;
    quotestest::GotoRecordingWindow m_main;
    CXContext m_context;
    PageRegistry m_savedRegistry;
    std::unique_ptr<CXPageFactory> m_pFactory;
    // Owned by the fixture and deleted by hand in TearDown, at the point where window and factory
    // still exist.
    CPageCompare* m_pPage = nullptr;
};

// ---------------------------------------------------------------------------------------------
// The page

TEST(PageCompareKeys, PeriodKeysBothWays)
{
    struct Case
    {
        short nDataType;
        short nPeriod;
        WORD wKey;
        const char* pszTab;
    };
    // Pairs that are not listed as a period fall back to key 103 with an empty tab name. The key
    // alone cannot tell 4,1 from such a pair; the empty name can. For type 2 a period of 5 gives
    // the same result as 1.
    const Case cases[] = {
        {2, 0, 101, "dynamic_day"},
        {2, 1, 102, "multi_day"},
        {2, 5, 102, "multi_day"},
        {4, 1, 103, "kline_day"},
        {4, 2, 104, "kline_week"},
        {4, 3, 105, "kline_month"},
        {4, 4, 106, "kline_quarter"},
        {3, 5, 107, "kline_5"},
        {3, 15, 108, "kline_15"},
        {3, 30, 109, "kline_30"},
        {3, 60, 110, "kline_60"},
        {3, 10, 103, ""},
        {4, 5, 103, ""},
        {4, 0, 103, ""},
        {7, 1, 103, ""},
        {13, 0, 103, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.nDataType << "," << c.nPeriod);
        EXPECT_EQ(CPageCompare::PeriodKeyFromDataType(c.nDataType, c.nPeriod), c.wKey);
        EXPECT_EQ(CPageCompare::PeriodTabName(c.nDataType, c.nPeriod), CString(c.pszTab));
    }
}

using PageCompareTest = CompareFixture;

// Opens one page three times with different contexts, so it also checks that a later opening
// replaces the view left by the earlier one.
TEST_F(PageCompareTest, OpeningTakesTheViewFromTheContext)
{
    // Several days of minutes: the multi-day tab, both minute charts in multi-day mode.
    CPageCompare* pPage = OpenPage(2, 1);
    ASSERT_NE(pPage, nullptr);
    EXPECT_EQ(pPage->GetPeriodKey(), 102);
    EXPECT_EQ(SelectedTab(), CString("multi_day"));
    EXPECT_EQ(pPage->GetView(), CPageCompare::VIEW_MINUTE);
    EXPECT_EQ(pPage->GetActiveGroup(), CPageCompare::GROUP_MINUTE_PERIODS);
    EXPECT_TRUE(Visible("compare_leftdynamic"));
    EXPECT_TRUE(Visible("compare_rightdynamic"));
    EXPECT_FALSE(Visible("compare_leftkline"));
    for (const char* pszName : {"compare_leftdynamic", "compare_rightdynamic"})
    {
        SCOPED_TRACE(pszName);
        EXPECT_EQ(Chart(pszName)->m_nDataType, 2);
        EXPECT_EQ(Chart(pszName)->m_nPeriod, 1);
        EXPECT_TRUE(Chart(pszName)->m_bMultiDay);
    }
    // The left chart of the visible view becomes the active block, here and again after the change
    // to K-lines.
    EXPECT_EQ(pPage->GetActiveBlock(), Chart("compare_leftdynamic"));
    // Both sides' blocks show their stock.
    EXPECT_EQ(Chart("compare_leftkline")->m_dwGoodsID, kLeftID);
    EXPECT_EQ(Chart("compare_leftdynamic")->m_dwGoodsID, kLeftID);
    EXPECT_EQ(Chart("compare_rightkline")->m_dwGoodsID, kRightID);
    EXPECT_EQ(Chart("compare_rightdynamic")->m_dwGoodsID, kRightID);

    // A pair without a key: the day K-line, the tab selection left as it was.
    OpenPage(3, 10);
    EXPECT_EQ(pPage->GetPeriodKey(), 103);
    EXPECT_EQ(SelectedTab(), CString("multi_day"));
    EXPECT_EQ(pPage->GetView(), CPageCompare::VIEW_KLINE);
    EXPECT_EQ(pPage->GetActiveGroup(), CPageCompare::GROUP_KLINE_PERIODS);
    EXPECT_TRUE(Visible("compare_leftkline"));
    EXPECT_FALSE(Visible("compare_leftdynamic"));
    // The fallback is written back to the context, 3,10 becoming 4,1, so the context agrees with
    // what the charts show.
    EXPECT_EQ(m_context.m_nDataType, 4);
    EXPECT_EQ(m_context.m_nPeriod, 1);
    EXPECT_EQ(Chart("compare_rightkline")->m_nDataType, 4);
    EXPECT_EQ(Chart("compare_rightkline")->m_nPeriod, 1);
    EXPECT_EQ(pPage->GetActiveBlock(), Chart("compare_leftkline"));

    // Today's minutes from the context: today only.
    OpenPage(2, 0);
    EXPECT_EQ(pPage->GetPeriodKey(), 101);
    EXPECT_EQ(SelectedTab(), CString("dynamic_day"));
    EXPECT_FALSE(Chart("compare_rightdynamic")->m_bMultiDay);
}

TEST_F(PageCompareTest, ARefusedRightStockLeavesThePageAsItWas)
{
    CPageCompare* pPage = OpenPage(4, 1);
    ASSERT_NE(pPage, nullptr);
    // Covers no stock, both indexes, the fund and two numbers outside the accepted ranges. 699999
    // is refused here while 699998 is accepted below, which fixes the upper edge of the Shanghai
    // range.
    for (DWORD dwRefused : {0u, 1u, 1399001u, kFundID, 699999u, 1200001u})
    {
        SCOPED_TRACE(dwRefused);
        EXPECT_EQ(pPage->SetGoods(dwRefused), 0);
        EXPECT_EQ(pPage->GetRightGoodsID(), kRightID);
        EXPECT_EQ(Chart("compare_rightkline")->m_dwGoodsID, kRightID);
    }
    // Opened again without an accepted right stock: the new left stock, no right one.
    OpenPage(4, 1, kShenzhenID, 0);
    // Opening differs from SetGoods here: a refused right stock does not keep the earlier one, as
    // that one belonged to the comparison before.
    EXPECT_EQ(pPage->GetLeftGoodsID(), kShenzhenID);
    EXPECT_EQ(pPage->GetRightGoodsID(), 0u);
    EXPECT_EQ(Chart("compare_leftkline")->m_dwGoodsID, kShenzhenID);
    EXPECT_EQ(Chart("compare_leftdynamic")->m_dwGoodsID, kShenzhenID);
    EXPECT_EQ(Chart("compare_rightkline")->m_dwGoodsID, 0u);
    OpenPage(4, 1);
    // 600000 and 699998 are not among the goods the fixture adds, so acceptance does not depend on
    // having added them first.
    for (DWORD dwAccepted : {600000u, 699998u, 1000001u, 1300001u})
    {
        SCOPED_TRACE(dwAccepted);
        pPage->SetGoods(dwAccepted);
        EXPECT_EQ(pPage->GetRightGoodsID(), dwAccepted);
        EXPECT_EQ(Chart("compare_rightdynamic")->m_dwGoodsID, dwAccepted);
        EXPECT_EQ(Chart("compare_leftkline")->m_dwGoodsID, kLeftID);
    }
}

TEST_F(PageCompareTest, KeysStepAndToggleTheViews)
{
    CPageCompare* pPage = OpenPage(4, 1);
    ASSERT_NE(pPage, nullptr);
    // F8 steps the K-line periods and wraps from 110 to 103, through the tab's own message.
    const WORD steps[] = {104, 105, 106, 107, 108, 109, 110, 103};
    // Eight steps lead from 103 round to 103 again. The key works through a message, so the new
    // period is awaited by pumping events and cannot be read straight after the key.
    for (WORD wKey : steps)
    {
        EXPECT_TRUE(pPage->HandleKeyUp(VK_F8, 1, 0));
        ASSERT_TRUE(wqc::PumpUntil([&] { return pPage->GetPeriodKey() == wKey; })) << wKey;
    }
    EXPECT_EQ(SelectedTab(), CString("kline_day"));
    // At least one record per step, and it also guards the back() that follows. The action number
    // is 3302 plus the period key, here 3405.
    ASSERT_GE(usage.size(), 8u);
    EXPECT_EQ(usage.back().nAction, 3302 + 103);

    // F5 in the K-line view: today's minutes, the focus on the left minute chart.
    EXPECT_TRUE(pPage->HandleKeyUp(VK_F5, 1, 0));
    // No pumping here: F5 changes the view within the call, unlike F8.
    EXPECT_EQ(pPage->GetPeriodKey(), 101);
    EXPECT_EQ(SelectedTab(), CString("dynamic_day"));
    EXPECT_EQ(::GetFocus(), Chart("compare_leftdynamic")->GetSafeHwnd());
    // F8 from the minute view goes to the day K-line.
    EXPECT_TRUE(pPage->HandleKeyUp(VK_F8, 1, 0));
    ASSERT_TRUE(wqc::PumpUntil([&] { return pPage->GetPeriodKey() == 103; }));
    // Enter toggles as F5 does, both ways.
    EXPECT_TRUE(pPage->HandleKeyDown(VK_RETURN, 1, 0));
    EXPECT_EQ(pPage->GetPeriodKey(), 101);
    EXPECT_TRUE(pPage->HandleKeyDown(VK_RETURN, 1, 0));
    EXPECT_EQ(pPage->GetPeriodKey(), 103);
    EXPECT_EQ(::GetFocus(), Chart("compare_leftkline")->GetSafeHwnd());

    // Tab steps as F8 does; with Alt held it is left to the system.
    FixtureChart* pLeft = Chart("compare_leftkline");
    // Alt+Tab must not step the period, so the key is still 103 after all events have run.
    pelvar::SimulateKey(VK_TAB, true, nullptr, pelvar::MK_ALT);
    pelvar::SimulateKey(VK_TAB, false, nullptr, pelvar::MK_ALT);
    pelvar::ProcessPendingEvents();
    EXPECT_EQ(pPage->GetPeriodKey(), 103);
    // Simulated keys go to the window with the focus, so without it on the left chart the Tab
    // presses below would prove nothing.
    ASSERT_EQ(::GetFocus(), pLeft->GetSafeHwnd());
    pelvar::SimulateKey(VK_TAB, true);
    pelvar::SimulateKey(VK_TAB, false);
    ASSERT_TRUE(wqc::PumpUntil([&] { return pPage->GetPeriodKey() == 104; }));
}

TEST_F(PageCompareTest, ChartKeysReachBothChartsOfTheView)
{
    CPageCompare* pPage = OpenPage(4, 1);
    ASSERT_NE(pPage, nullptr);
    FixtureChart* pLeft = Chart("compare_leftkline");
    FixtureChart* pRight = Chart("compare_rightkline");
    FixtureChart* pMinute = Chart("compare_rightdynamic");

    // Neither chart takes Up: the page does not either; when they do, it is handled.
    EXPECT_FALSE(pPage->HandleKeyDown(VK_UP, 1, 0));
    // Both charts start to accept keys only now, so the Up before this was refused by the page yet
    // recorded by the charts; that is why both lists begin with VK_UP.
    pLeft->bHandlesKeys = pRight->bHandlesKeys = TRUE;
    EXPECT_TRUE(pPage->HandleKeyDown(VK_DOWN, 1, 0));
    EXPECT_TRUE(pPage->HandleKeyUp(VK_LEFT, 1, 0));
    EXPECT_EQ(pLeft->downs, (std::vector<UINT>{VK_UP, VK_DOWN}));
    EXPECT_EQ(pRight->downs, (std::vector<UINT>{VK_UP, VK_DOWN}));
    EXPECT_EQ(pRight->ups, (std::vector<UINT>{VK_LEFT}));
    EXPECT_TRUE(pMinute->downs.empty());
    // Left and Right go to the focus block only.
    EXPECT_TRUE(pPage->HandleKeyDown(VK_RIGHT, 1, 0));
    // The left chart is the active block at this point. The right one keeps its two earlier keys,
    // so Right did not reach it.
    EXPECT_EQ(pLeft->downs.back(), static_cast<UINT>(VK_RIGHT));
    EXPECT_EQ(pRight->downs.size(), 2u);
    // A click on the right chart makes it the focus block.
    EXPECT_EQ(pPage->SendMessage(WM_COMPARE_CHART_CLICKED, reinterpret_cast<WPARAM>(pRight), 0), 1);
    EXPECT_EQ(pPage->GetActiveBlock(), pRight);

    // A zoom step of the left chart zooms the right one the same way.
    pRight->downs.clear();
    pPage->SendMessage(WM_COMPARE_CHART_ZOOM, 1, 0);
    // The direction is signed but WPARAM is not, so -1 travels as its unsigned image. A value of 1
    // becomes an Up key and -1 a Down key.
    pPage->SendMessage(WM_COMPARE_CHART_ZOOM, static_cast<WPARAM>(-1), 0);
    EXPECT_EQ(pRight->downs, (std::vector<UINT>{VK_UP, VK_DOWN}));
    // In the minute view the right minute chart zooms.
    OpenPage(2, 0);
    // The message names no chart; the page picks the right one of the view in use, so the K-line
    // chart must not be the target now.
    pPage->SendMessage(WM_COMPARE_CHART_ZOOM, 1, 0);
    EXPECT_EQ(pMinute->downs, (std::vector<UINT>{VK_UP}));
}

TEST_F(PageCompareTest, PickedStocksAndThePagesItOpens)
{
    CPageCompare* pPage = OpenPage(2, 1);
    ASSERT_NE(pPage, nullptr);
    ASSERT_NE(pPage->GetPicker(), nullptr);
    // The left stock is refused with the notice (though the context shows another stock).
    m_context.SetCurGoodsID(kShenzhenID);
    pPage->SendMessage(WM_COMPARE_PICKED, kLeftID, 0);
    EXPECT_EQ(CMessageBox::GetInstance()->GetText(), CString("与现有股票相同"));
    EXPECT_EQ(pPage->GetRightGoodsID(), kRightID);
    // A refused pick leaves no usage record; the first one comes with the accepted stock below.
    EXPECT_TRUE(usage.empty());
    // Another stock is counted and becomes the right one.
    pPage->SendMessage(WM_COMPARE_PICKED, kShenzhenID, 0);
    EXPECT_EQ(pPage->GetRightGoodsID(), kShenzhenID);
    EXPECT_EQ(Chart("compare_rightdynamic")->m_dwGoodsID, kShenzhenID);
    ASSERT_EQ(usage.size(), 1u);
    EXPECT_EQ(usage[0].nAction, 3418);

    m_main.gotos.clear();
    usage.clear();
    pPage->SendMessage(WM_COMPARE_OPEN_F10, 0, 0);
    pPage->SendMessage(WM_COMPARE_OPEN_LEFT_CHART, 0, 0);
    pPage->SendMessage(WM_COMPARE_OPEN_CHART, kShenzhenID, 0);
    pPage->SendMessage(WM_COMPARE_OPEN_DIAGNOSIS, kShenzhenID, 3);
    // A diagnosis without a stock opens nothing, so five messages make four page jumps.
    pPage->SendMessage(WM_COMPARE_OPEN_DIAGNOSIS, 0, 3);
    pelvar::ProcessPendingEvents();
    ASSERT_EQ(m_main.gotos.size(), 4u);
    EXPECT_EQ(m_main.gotos[0].page, CString("page_f10compare"));
    EXPECT_EQ(m_main.gotos[0].params, (PageParamMap{{"left_goodsid", IdText(kLeftID)},
                                                    {"right_goodsid", IdText(kShenzhenID)}}));
    // The chart page gets the context's own pair, 2 and 1, and "multidynamic" is 1 because that
    // pair means several days.
    const PageParamMap chart = {
        {"goodsid", IdText(kLeftID)}, {"datatype", "2"}, {"period", "1"}, {"multidynamic", "1"}};
    EXPECT_EQ(m_main.gotos[1].page, CString("page_chart"));
    EXPECT_EQ(m_main.gotos[1].params, chart);
    EXPECT_EQ(m_main.gotos[2].params.at("goodsid"), IdText(kShenzhenID));
    EXPECT_EQ(m_main.gotos[3].page, CString("page_doctordetail"));
    EXPECT_EQ(m_main.gotos[3].params,
              (PageParamMap{{"goodsid", IdText(kShenzhenID)}, {"doctordetail_tabid", "3"}}));
    // Four pages were opened but just two of the openings are counted; the second record carries
    // the stock's ID as its extra value.
    ASSERT_EQ(usage.size(), 2u);
    EXPECT_EQ(usage[0].nAction, 3420);
    EXPECT_EQ(usage[1].nAction, 1803);
    EXPECT_EQ(usage[1].nExtra, static_cast<int>(kShenzhenID));

    // A K-line context opens the chart without several days.
    m_main.gotos.clear();
    OpenPage(3, 15);
    pPage->SendMessage(WM_COMPARE_OPEN_LEFT_CHART, 0, 0);
    pelvar::ProcessPendingEvents();
    ASSERT_EQ(m_main.gotos.size(), 1u);
    EXPECT_EQ(m_main.gotos[0].params.at("datatype"), CString("3"));
    EXPECT_EQ(m_main.gotos[0].params.at("multidynamic"), CString("0"));

    // Hiding the page hides the picker.
    CCompareWnd* pPicker = pPage->GetPicker();
    // Shown first and asserted visible, so that the check after hiding the page cannot pass on a
    // picker that was never open.
    pPage->SendMessage(WM_COMPARE_SHOW_PICKER, 0, 0);
    ASSERT_TRUE(pPicker->IsWindowVisible());
    pPage->ShowWindow(SW_HIDE);
    EXPECT_FALSE(pPicker->IsWindowVisible());
}

// ---------------------------------------------------------------------------------------------
// The statistics

using CompareStatTest = CompareFixture;

TEST_F(CompareStatTest, KLineColumnFromTheChartsBars)
{
    CPageCompare* pPage = OpenPage(4, 1, kLeftID, kShenzhenID);
    ASSERT_NE(pPage, nullptr);
    FixtureChart* pLeft = Chart("compare_leftkline");
    FixtureChart* pRight = Chart("compare_rightkline");
    pLeft->SetBars(DayBars());
    pLeft->m_dRef = 10.50;
    pRight->SetBars(DayBars());
    pRight->m_dRef = 11.00;

    // The index series the market change reads, with its reference count before.
    CGoods* pIndex = GetGoodsTable()->GetGoods(1, FALSE);
    CGoods* pShenzhen = GetGoodsTable()->GetGoods(1399001, FALSE);
    // GetData hands out the series with a reference the test must return, which the two Release
    // calls at the end do.
    auto* pSeries = dynamic_cast<CNewDayData*>(pIndex->GetData(4, 1, 2, 0));
    auto* pShenzhenSeries = dynamic_cast<CNewDayData*>(pShenzhen->GetData(4, 1, 2, 0));
    ASSERT_NE(pSeries, nullptr);
    ASSERT_NE(pShenzhenSeries, nullptr);
    // The bar of November 30 lies before the interval, so its close of 3000 is the base: 3060 /
    // 3000 - 1 = 2.00%.
    for (const CFDay& bar :
         {Bar(20261130, 3000, 3010, 2990, 3000, 1, 1), Bar(20261202, 3010, 3100, 3000, 3090, 1, 1),
          Bar(20261204, 3090, 3100, 3000, 3060, 1, 1)})
        pSeries->m_arrFDay.Add(bar);
    // The Shenzhen index falls over the same days, from its first bar's open.
    for (const CFDay& bar : {Bar(20261202, 10000, 10000, 9000, 9800, 1, 1),
                             Bar(20261204, 9800, 9800, 9000, 9500, 1, 1)})
        pShenzhenSeries->m_arrFDay.Add(bar);
    // Counted after the test took its own references. Prepare must leave both numbers as they are,
    // or the dialog would keep a series alive or free it too early.
    const int nRef = pSeries->m_nRef, nShenzhenRef = pShenzhenSeries->m_nRef;

    CDlgCompareStat dlg(pPage);
    const RECT rcBand{100, 20, 300, 400};
    // The third argument says that the interval was drawn on the left chart; with FALSE further
    // down it is the right one.
    dlg.Prepare(pLeft, pRight, TRUE, rcBand, 20261202, 20261204);
    EXPECT_EQ(dlg.GetDrawnChart(), pLeft);
    EXPECT_EQ(pSeries->m_nRef, nRef);
    EXPECT_EQ(pShenzhenSeries->m_nRef, nShenzhenRef);
    EXPECT_EQ(dlg.GetStartHeader().strText, CString("开始时间: 2026-12-02"));
    EXPECT_EQ(dlg.GetEndHeader().strText, CString("结束时间: 2026-12-04"));
    EXPECT_TRUE(dlg.GetMismatch().IsEmpty());
    // The charts show the band over bars 1 to 3.
    EXPECT_EQ(pLeft->m_nStatFirst, 1);
    EXPECT_EQ(pLeft->m_nStatLast, 3);
    EXPECT_EQ(pRight->m_rcBand.right, 300);

    // Price cells are coloured against the chart's reference price, here 10.50 on the left, and
    // change cells by their sign. A colour of 0 in the table marks rows without one.
    const COLORREF rise = GetSkinColor("rise");
    const COLORREF fall = CDlgCompareStat::kFallColor;
    struct Row
    {
        int nRow;
        CString strText;
        COLORREF clr;
    };
    // Bars 2 to 4 (Dec 2 to Dec 4): previous close 10.20 (bar 1's close), close 10.80.
    const std::vector<Row> left = {
        {CDlgCompareStat::ROW_NAME, "左股", 0},
        {CDlgCompareStat::ROW_COUNT, "3", 0},
        {CDlgCompareStat::ROW_PREV_CLOSE, "10.20", fall},
        {CDlgCompareStat::ROW_CLOSE, "10.80", rise},
        {CDlgCompareStat::ROW_CHANGE, "5.88%", rise},
        {CDlgCompareStat::ROW_HIGH, "11.20", rise},
        {CDlgCompareStat::ROW_LOW, "10.10", fall},
        // 9,750,000 / 9,000 hands / 100
        {CDlgCompareStat::ROW_AVERAGE, "10.83", rise},
        // 9,000 hands of 200,000,000 shares x 10000
        {CDlgCompareStat::ROW_TURNOVER, "0.450%", 0},
        {CDlgCompareStat::ROW_VOLUME, VolumeText(9000, "手"), 0},
        {CDlgCompareStat::ROW_AMOUNT, VolumeText(9750000, ""), 0},
        {CDlgCompareStat::ROW_NET_FLOW, "300", 0},
        {CDlgCompareStat::ROW_SHARES, VolumeText(200000000, "股"), 0},
        {CDlgCompareStat::ROW_AMPLITUDE, "10.89%", 0},
        {CDlgCompareStat::ROW_MARKET, "2.00%(沪)", rise},
    };
    for (const Row& r : left)
    {
        SCOPED_TRACE(r.nRow);
        const CDlgCompareStat::Cell& cell = dlg.GetLeftCell(r.nRow);
        EXPECT_EQ(cell.strText + cell.strUnit, r.strText);
        EXPECT_EQ(cell.clr, r.clr);
    }
    EXPECT_EQ(dlg.GetLeftCell(CDlgCompareStat::ROW_VOLUME).strUnit.Right(2), CString("手"));
    // The balance price lies within the interval's prices.
    const double dBalance = atof(dlg.GetLeftCell(CDlgCompareStat::ROW_BALANCE).strText);
    // Checked only for its range; the exact value is compared in the balance test, which has its
    // own calculation.
    EXPECT_GE(dBalance, 10.10);
    EXPECT_LE(dBalance, 11.20);

    // The right stock is a Shenzhen one: its own shares and reference, the Shenzhen index.
    EXPECT_EQ(dlg.GetRightCell(CDlgCompareStat::ROW_NAME).strText, CString("深股"));
    // The same close of 10.80 is a rise on the left, but a fall here against the reference price
    // of 11.00.
    EXPECT_EQ(dlg.GetRightCell(CDlgCompareStat::ROW_CLOSE).clr, fall);
    // The same 9,000 hands are 900,000 shares, and of 50,000,000 shares that is 1.800%.
    EXPECT_EQ(dlg.GetRightCell(CDlgCompareStat::ROW_TURNOVER).strText, CString("1.800%"));
    EXPECT_EQ(dlg.GetRightCell(CDlgCompareStat::ROW_MARKET).strText, CString("-5.00%(深)"));
    EXPECT_EQ(dlg.GetRightCell(CDlgCompareStat::ROW_MARKET).clr, fall);

    // From the chart's first bar the previous close is that bar's open.
    dlg.Prepare(pLeft, pRight, FALSE, rcBand, 20261201, 20261203);
    EXPECT_EQ(dlg.GetDrawnChart(), pRight);
    // There is no bar before index 0, so the open of 10.00 takes the place of the previous close,
    // and 10.90 / 10.00 - 1 gives 9.00%.
    EXPECT_EQ(dlg.GetLeftCell(CDlgCompareStat::ROW_PREV_CLOSE).strText, CString("10.00"));
    EXPECT_EQ(dlg.GetLeftCell(CDlgCompareStat::ROW_CHANGE).strText, CString("9.00%"));
    // The index lacks a bar of Dec 1: no market change.
    EXPECT_EQ(dlg.GetLeftCell(CDlgCompareStat::ROW_MARKET).strText, CString("-"));
    EXPECT_EQ(pSeries->m_nRef, nRef);
    pSeries->Release();
    pShenzhenSeries->Release();
}

TEST_F(CompareStatTest, ZerosLeaveTheirCellsEmpty)
{
    CPageCompare* pPage = OpenPage(4, 1);
    ASSERT_NE(pPage, nullptr);
    FixtureChart* pLeft = Chart("compare_leftkline");
    FixtureChart* pRight = Chart("compare_rightkline");
    // A first bar opening at 0, a bar with a zero low, no amount: the left stock has shares,
    // the right one none.
    std::vector<CFDay> bars = {Bar(20261201, 0, 10.5, 9.8, 10.2, 0, 0),
                               Bar(20261202, 10.2, 10.8, 0, 10.6, 0, 0)};
    pLeft->SetBars(bars);
    pRight->SetBars(bars);
    CDlgCompareStat dlg(pPage);
    dlg.Prepare(pLeft, pRight, TRUE, RECT{}, 20261201, 20261202);
    for (int nRow :
         {CDlgCompareStat::ROW_CHANGE, CDlgCompareStat::ROW_AVERAGE, CDlgCompareStat::ROW_AMOUNT,
          CDlgCompareStat::ROW_AMPLITUDE, CDlgCompareStat::ROW_BALANCE})
    {
        SCOPED_TRACE(nRow);
        EXPECT_EQ(dlg.GetLeftCell(nRow).strText + dlg.GetLeftCell(nRow).strUnit, CString(""));
    }
    // Shares but no volume: a turnover of 0.
    EXPECT_EQ(dlg.GetLeftCell(CDlgCompareStat::ROW_TURNOVER).strText, CString("0.000%"));
    // The number text stands on both sides, so what is really compared is the unit, which must
    // still be there for a volume of 0.
    EXPECT_EQ(dlg.GetLeftCell(CDlgCompareStat::ROW_VOLUME).strText + "手",
              dlg.GetLeftCell(CDlgCompareStat::ROW_VOLUME).strText +
                  dlg.GetLeftCell(CDlgCompareStat::ROW_VOLUME).strUnit);
    EXPECT_EQ(dlg.GetRightCell(CDlgCompareStat::ROW_SHARES).strText, CString(""));
    EXPECT_EQ(dlg.GetRightCell(CDlgCompareStat::ROW_TURNOVER).strText, CString(""));
}

TEST_F(CompareStatTest, IntervalsAStockDoesNotSpanOrOutsideTheValidRange)
{
    CPageCompare* pPage = OpenPage(4, 1);
    ASSERT_NE(pPage, nullptr);
    FixtureChart* pLeft = Chart("compare_leftkline");
    FixtureChart* pRight = Chart("compare_rightkline");
    pLeft->SetBars(DayBars());
    // The right stock's bars end before the interval: both ends fall on its last bar.
    std::vector<CFDay> early = DayBars();
    // Its last bar is December 2, so both ends of the interval from the 3rd to the 7th resolve to
    // index 1 and the stock has no span.
    early.resize(2);
    pRight->SetBars(early);
    CDlgCompareStat dlg(pPage);
    dlg.Prepare(pLeft, pRight, TRUE, RECT{}, 20261203, 20261207);
    EXPECT_EQ(dlg.GetMismatch(), CString("*右股:时间区间不匹配"));
    EXPECT_EQ(dlg.GetRightCell(CDlgCompareStat::ROW_NAME).strText, CString("右股"));
    EXPECT_EQ(dlg.GetRightCell(CDlgCompareStat::ROW_COUNT).strText, CString("0"));
    EXPECT_EQ(dlg.GetRightCell(CDlgCompareStat::ROW_SHARES).strText, CString(""));
    EXPECT_EQ(dlg.GetRightCell(CDlgCompareStat::ROW_CLOSE).strText, CString("-"));
    // A stock that does not span the interval gets no band, while the other stock's column is
    // filled as usual.
    EXPECT_EQ(pRight->m_nStatFirst, -1);
    EXPECT_EQ(dlg.GetLeftCell(CDlgCompareStat::ROW_COUNT).strText, CString("3"));

    // A one-bar interval counts as a span the stock lacks; when both fail the right one is
    // named.
    pRight->SetBars(DayBars());
    // Both ends are the same bar, which is the same condition as a stock whose data stop too
    // early.
    dlg.Prepare(pLeft, pRight, TRUE, RECT{}, 20261203, 20261203);
    EXPECT_EQ(dlg.GetMismatch(), CString("*右股:时间区间不匹配"));
    EXPECT_EQ(dlg.GetLeftCell(CDlgCompareStat::ROW_COUNT).strText, CString("0"));
    // The shares belong to the stock and not to the interval, so they are shown even though the
    // count is 0.
    EXPECT_EQ(dlg.GetLeftCell(CDlgCompareStat::ROW_SHARES).strText +
                  dlg.GetLeftCell(CDlgCompareStat::ROW_SHARES).strUnit,
              VolumeText(200000000, "股"));

    // A message goes once both stocks span the interval again.
    dlg.Prepare(pLeft, pRight, TRUE, RECT{}, 20261202, 20261203);
    EXPECT_TRUE(dlg.GetMismatch().IsEmpty());

    // The interval starts at the valid range: its first valid bar after the bar before it.
    pLeft->m_nBegin = 2;
    // December 1 lies before the valid range and the start moves to index 2, leaving December 3
    // and 4. The previous close of 10.60 comes from index 1, which is outside the valid range but
    // still in the buffer.
    dlg.Prepare(pLeft, pRight, TRUE, RECT{}, 20261201, 20261204);
    EXPECT_EQ(dlg.GetLeftCell(CDlgCompareStat::ROW_COUNT).strText, CString("2"));
    EXPECT_EQ(dlg.GetLeftCell(CDlgCompareStat::ROW_PREV_CLOSE).strText, CString("10.60"));
    // Without a data series: the first rows only.
    pLeft->m_nBegin = 0;
    // The count needs just the bar times, so it stays at 3 while the price rows turn to "-". The
    // other stock is not affected.
    pLeft->m_bSeries = FALSE;
    dlg.Prepare(pLeft, pRight, TRUE, RECT{}, 20261201, 20261203);
    EXPECT_EQ(dlg.GetLeftCell(CDlgCompareStat::ROW_COUNT).strText, CString("3"));
    EXPECT_EQ(dlg.GetLeftCell(CDlgCompareStat::ROW_CLOSE).strText, CString("-"));
    EXPECT_EQ(dlg.GetRightCell(CDlgCompareStat::ROW_CLOSE).strText, CString("10.90"));
    // Without bars: no interval at all.
    pLeft->m_bSeries = TRUE;
    pLeft->SetBars({});
    dlg.Prepare(pLeft, pRight, TRUE, RECT{}, 20261201, 20261203);
    EXPECT_EQ(dlg.GetLeftCell(CDlgCompareStat::ROW_COUNT).strText, CString("0"));
    EXPECT_EQ(dlg.GetMismatch(), CString("*左股:时间区间不匹配"));
    // No chart at all: every cell "-".
    dlg.Prepare(nullptr, nullptr, TRUE, RECT{}, 20261201, 20261203);
    EXPECT_EQ(dlg.GetLeftCell(CDlgCompareStat::ROW_NAME).strText, CString("-"));
}

TEST_F(CompareStatTest, MinuteColumn)
{
    CPageCompare* pPage = OpenPage(2, 0, kLeftID, kRightID);
    ASSERT_NE(pPage, nullptr);
    FixtureChart* pLeft = Chart("compare_leftdynamic");
    FixtureChart* pRight = Chart("compare_rightdynamic");
    // The first minute is the lowest of the interval.
    pLeft->SetBars(Minutes({10.00, 9.50, 10.20, 10.60, 10.40, 10.30}));
    pLeft->m_dRef = 10.00;
    pRight->SetBars(Minutes({5.0, 5.1, 5.2, 5.3, 5.4, 5.5}));
    // Set on the chart directly, because the page would refuse a fund as the right stock.
    pRight->SetGoods(kFundID);
    CDlgCompareStat dlg(pPage);
    dlg.Prepare(pLeft, pRight, TRUE, RECT{}, 2612160932u, 2612160935u);
    EXPECT_EQ(dlg.GetStartHeader().strText, CString("开始时间: ") + FormatBarTime(2612160932u, 2));
    EXPECT_EQ(dlg.GetLeftCell(CDlgCompareStat::ROW_COUNT).strText, CString("4"));
    EXPECT_EQ(dlg.GetLeftCell(CDlgCompareStat::ROW_PREV_CLOSE).strText, CString("9.50"));
    EXPECT_EQ(dlg.GetLeftCell(CDlgCompareStat::ROW_CLOSE).strText, CString("10.40"));
    EXPECT_EQ(dlg.GetLeftCell(CDlgCompareStat::ROW_CHANGE).strText, CString("9.47%"));
    EXPECT_EQ(dlg.GetLeftCell(CDlgCompareStat::ROW_HIGH).strText, CString("10.60"));
    EXPECT_EQ(dlg.GetLeftCell(CDlgCompareStat::ROW_LOW).strText, CString("9.50"));
    EXPECT_EQ(dlg.GetLeftCell(CDlgCompareStat::ROW_LOW).clr, CDlgCompareStat::kFallColor);
    // 400 hands; amount 100 x 100 x (9.5 + 10.2 + 10.6 + 10.4) = 407,000.
    EXPECT_EQ(dlg.GetLeftCell(CDlgCompareStat::ROW_VOLUME).strText +
                  dlg.GetLeftCell(CDlgCompareStat::ROW_VOLUME).strUnit,
              CString("400手"));
    // 407,000 / 400 hands / 100 shares is 10.175, shown with two decimals.
    EXPECT_EQ(dlg.GetLeftCell(CDlgCompareStat::ROW_AVERAGE).strText, CString("10.18"));
    // Balance price and market change are figures of the K-line view; for minutes both stay at
    // "-".
    EXPECT_EQ(dlg.GetLeftCell(CDlgCompareStat::ROW_BALANCE).strText, CString("-"));
    EXPECT_EQ(dlg.GetLeftCell(CDlgCompareStat::ROW_MARKET).strText, CString("-"));
    // A three-decimal goods.
    EXPECT_EQ(dlg.GetRightCell(CDlgCompareStat::ROW_PREV_CLOSE).strText, CString("5.100"));
    EXPECT_EQ(dlg.GetRightCell(CDlgCompareStat::ROW_HIGH).strText, CString("5.400"));

    // From the first minute on, the lowest price is the first minute's.
    dlg.Prepare(pLeft, pRight, TRUE, RECT{}, 2612160931u, 2612160933u);
    EXPECT_EQ(dlg.GetLeftCell(CDlgCompareStat::ROW_LOW).strText, CString("9.50"));
    // Now the first minute itself is the lowest, whereas before the lowest was the second, so a
    // search that skipped the first bar would fail here.
    pLeft->SetBars(Minutes({9.00, 9.50, 10.20}));
    dlg.Prepare(pLeft, pRight, TRUE, RECT{}, 2612160931u, 2612160933u);
    EXPECT_EQ(dlg.GetLeftCell(CDlgCompareStat::ROW_LOW).strText, CString("9.00"));
}

// Runs without the fixture, so it creates its goods in the table itself and has to destroy the
// table at the end.
TEST(CompareStatBalance, EqualsThePlainSteps)
{
    CGoodsTable* pTable = GetGoodsTable();
    CGoods* pGoods = pTable->GetGoods(600001, TRUE);
    pGoods->Classify();
    struct Case
    {
        const char* what;
        std::vector<CFDay> bars;
        double dShares;
    };
    std::vector<CFDay> wave;
    for (int i = 0; i < 60; ++i)
    {
        const double c = 10 + 2 * std::sin(i / 5.0);
        // The keys run on past the 31st and serve just as rising numbers. Prices swing between 8
        // and 12, volumes between 1000 and 1370, and the amount is chosen so that the average
        // price of a bar is its close.
        wave.push_back(Bar(20260101 + static_cast<DWORD>(i), c - 0.1, c + 0.3, c - 0.4, c,
                           1000 + 37 * (i % 11), (c * 100) * (1000 + 37 * (i % 11))));
    }
    std::vector<CFDay> big = wave;
    for (CFDay& bar : big)
    {
        // Volume and amount grow together, so the average prices stay the same and only the
        // scaling step for large totals comes into play.
        bar.m_dVolume *= 1e5;
        bar.m_dAmount *= 1e5;
    }
    std::vector<CFDay> odd = wave;
    odd[3].m_dAmount = odd[3].m_dVolume * 100 * 50; // average above the high
    odd[7].m_dHigh = 0;                             // no high
    // Each case leads through a different branch of the calculation: no share limit, the limit of
    // 90 x 100 = 9000 below 9590, a scale of 100, the midpoint and the flat weights, and a first
    // bar without a predecessor.
    const std::vector<Case> cases = {
        {"a wave", wave, 0},
        {"shares cap the chips", wave, 100},
        {"large volumes scale", big, 0},
        {"averages outside a bar and a bar without high", odd, 5e6},
        {"one bar", {wave[0]}, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const double dExpected = PlainBalancePrice(c.bars, c.dShares, pGoods);
        // Keeps the comparison meaningful, because two calculations that both gave up with 0 would
        // agree as well.
        EXPECT_GT(dExpected, 0);
        EXPECT_DOUBLE_EQ(CDlgCompareStat::BalancePrice(
                             c.bars.data(), static_cast<int>(c.bars.size()), c.dShares, pGoods),
                         dExpected);
    }
    // One price only, or no volume at all: no balance price.
    const std::vector<CFDay> flat = {Bar(20260101, 10, 10, 10, 10, 100, 100000)};
    EXPECT_EQ(CDlgCompareStat::BalancePrice(flat.data(), 1, 0, pGoods), 0);
    // Here the prices do have a range, so it is the volume of 0 alone that leaves no balance
    // price.
    const std::vector<CFDay> still = {Bar(20260101, 10, 11, 9, 10, 0, 0)};
    EXPECT_EQ(CDlgCompareStat::BalancePrice(still.data(), 1, 0, pGoods), 0);
    EXPECT_EQ(CDlgCompareStat::BalancePrice(nullptr, 0, 0, pGoods), 0);
    DestroyGoodsTable();
}

TEST_F(CompareStatTest, ArrowsKeepTheIntervalInsideTheValidRange)
{
    CPageCompare* pPage = OpenPage(4, 1);
    ASSERT_NE(pPage, nullptr);
    FixtureChart* pLeft = Chart("compare_leftkline");
    FixtureChart* pRight = Chart("compare_rightkline");
    pLeft->SetBars(DayBars());
    pLeft->m_nBegin = 1; // bars 1 to 4 valid
    pRight->SetBars(DayBars());
    CDlgCompareStat dlg(pPage);
    using Move = void (CDlgCompareStat::*)();
    // One press of an arrow: the interval before it, the method behind the arrow and the interval
    // expected after it.
    struct Case
    {
        const char* what;
        DWORD dwStart, dwEnd;
        Move move;
        DWORD dwNewStart, dwNewEnd;
    };
    // Two rules meet here: neither end leaves the valid bars, December 2 to 7, and at least two
    // bars remain, so neighbouring bars such as the 3rd and 4th cannot be brought closer.
    const Case cases[] = {
        {"start earlier", 20261203, 20261207, &CDlgCompareStat::OnStartEarlier, 20261202, 20261207},
        {"start earlier stops at the valid range", 20261202, 20261207,
         &CDlgCompareStat::OnStartEarlier, 20261202, 20261207},
        {"start later", 20261202, 20261207, &CDlgCompareStat::OnStartLater, 20261203, 20261207},
        {"start later stops before the end", 20261203, 20261204, &CDlgCompareStat::OnStartLater,
         20261203, 20261204},
        {"end earlier", 20261202, 20261207, &CDlgCompareStat::OnEndEarlier, 20261202, 20261204},
        {"end earlier stops after the start", 20261203, 20261204, &CDlgCompareStat::OnEndEarlier,
         20261203, 20261204},
        {"end later", 20261202, 20261203, &CDlgCompareStat::OnEndLater, 20261202, 20261204},
        {"end later stops at the last bar", 20261202, 20261207, &CDlgCompareStat::OnEndLater,
         20261202, 20261207},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        dlg.Prepare(pLeft, pRight, TRUE, RECT{}, c.dwStart, c.dwEnd);
        (dlg.*c.move)();
        EXPECT_EQ(dlg.GetStartTime(), c.dwNewStart);
        EXPECT_EQ(dlg.GetEndTime(), c.dwNewEnd);
    }
    // A move recalculates: the count follows.
    dlg.Prepare(pLeft, pRight, TRUE, RECT{}, 20261203, 20261204);
    // The end steps from the 4th to the 7th, the next bar, and the interval then holds three bars.
    dlg.OnEndLater();
    EXPECT_EQ(dlg.GetLeftCell(CDlgCompareStat::ROW_COUNT).strText, CString("3"));
    EXPECT_EQ(dlg.GetEndHeader().strText, CString("结束时间: 2026-12-07"));
}

TEST_F(CompareStatTest, TheRangeOfAChartRunsTheDialogOverBothCharts)
{
    CPageCompare* pPage = OpenPage(4, 1, kLeftID, kShenzhenID);
    ASSERT_NE(pPage, nullptr);
    FixtureChart* pLeft = Chart("compare_leftkline");
    FixtureChart* pRight = Chart("compare_rightkline");
    pLeft->SetBars(DayBars());
    pLeft->m_dRef = 10.5;
    std::vector<CFDay> right = DayBars();
    // Only the prices are scaled, so the two columns differ in the pictures.
    for (CFDay& bar : right)
    {
        bar.m_dOpen *= 0.6;
        bar.m_dHigh *= 0.6;
        bar.m_dLow *= 0.6;
        bar.m_dClose *= 0.6;
    }
    // Its last bar is December 3, where the interval starts, so both ends fall on index 2 and the
    // stock has no span.
    right.resize(3); // the right stock lacks the last bars
    pRight->SetBars(right);
    pRight->m_dRef = 6.5;

    // The whole run is repeated per skin, on the same page and charts, and leaves one picture for
    // each.
    for (const char* pszTemplate : {"blue", "black", "white"})
    {
        SCOPED_TRACE(pszTemplate);
        SelectTemplate(pszTemplate);
        pPage->OnChangeSkin();
        std::vector<UINT> asked;
        int nBandsDuring = 0;
        CString strTitle;
        CSize size;
        DWORD dwStartAfterClick = 0;
        // Answers the modal dialog in place of a user. It is called while the dialog runs, so that
        // is the moment to look at bands, title and size; a window of another type is left to
        // others by returning false.
        pelvar::ScopedModalAnswerer answer(
            [&](const pelvar::ModalRequest& r, INT_PTR& result)
            {
                asked.push_back(r.id);
                CWnd* pWnd = CWnd::FromHandle(r.hwnd);
                auto* pDlg = dynamic_cast<CDlgCompareStat*>(pWnd);
                if (pDlg == nullptr)
                    return false;
                CRect rc;
                pDlg->GetWindowRect(&rc);
                size = rc.Size();
                pDlg->GetWindowText(strTitle);
                // Counted before the click. Once the start is at December 2, the ends fall on two
                // different bars of the right stock as well.
                nBandsDuring = (pLeft->m_nStatFirst >= 0) + (pRight->m_nStatFirst >= 0);
                pDlg->ShowWindow(SW_SHOW);
                ::UpdateWindow(r.hwnd);
                EXPECT_TRUE(pelvar::SaveWindowPng(
                    r.hwnd, testsupport::ScreenshotPath(
                                (std::string("compare_stat_") + pszTemplate + ".png").c_str())));
                // A click on "start earlier" moves the start a bar back.
                const RECT rcArrow = pDlg->GetArrow(0).GetRect();
                // The middle of the first arrow, in client coordinates as mouse messages expect
                // them.
                const LPARAM lp = MAKELPARAM((rcArrow.left + rcArrow.right) / 2,
                                             (rcArrow.top + rcArrow.bottom) / 2);
                pDlg->SendMessage(WM_MOUSEMOVE, 0, lp);
                pDlg->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, lp);
                pDlg->SendMessage(WM_LBUTTONUP, 0, lp);
                dwStartAfterClick = pDlg->GetStartTime();
                // Closes the dialog, after which the page's SendMessage below can return.
                result = IDCANCEL;
                return true;
            });
        // Passed by pointer through the message and not deleted here: the receiving page takes it
        // over. The first four numbers are the band's rectangle, the last two the interval's
        // times.
        auto* pRecord = new ChartRangeRecord{120, 30, 260, 500, 20261203, 20261207};
        pPage->SendMessage(WM_COMPARE_CHART_RANGE, reinterpret_cast<WPARAM>(pRecord),
                           reinterpret_cast<LPARAM>(pRight));
        // Checks at once that exactly one dialog was opened and that it was the statistics one.
        EXPECT_EQ(asked, (std::vector<UINT>{IDD_COMPARE_STAT}));
        EXPECT_EQ(strTitle, CString("比一比统计"));
        EXPECT_EQ(size, CSize(CDlgCompareStat::kWidth, CDlgCompareStat::kHeight));
        // The left stock spans the interval and shows its band; the right one does not.
        EXPECT_EQ(nBandsDuring, 1);
        EXPECT_EQ(dwStartAfterClick, 20261202u);
        // Both bands go when the dialog closes.
        EXPECT_EQ(pLeft->m_nStatFirst, -1);
        // The counters run on through all three skins, so just a lower bound holds for each pass.
        EXPECT_GE(pLeft->m_nClears, 1);
        EXPECT_GE(pRight->m_nClears, 1);
    }
}

TEST_F(CompareStatTest, BlankChartsRunNoDialog)
{
    // The charts of the layout made as blank blocks, as in a program without the chart
    // library's blocks.
    GetPageRegistry().blockCreators["blockkline"] = [](CPage* pPage, CPageItem* pItem) -> CBlockWnd*
    { return new CBlockBlank(pPage, pItem); };
    GetPageRegistry().blockCreators["blockdynamic"] = GetPageRegistry().blockCreators["blockkline"];
    m_pFactory = std::make_unique<CXPageFactory>(&m_main);
    CPageCompare* pPage = OpenPage(4, 1);
    ASSERT_NE(pPage, nullptr);
    std::vector<UINT> asked;
    pelvar::ScopedModalAnswerer answer(
        [&](const pelvar::ModalRequest& r, INT_PTR& result)
        {
            // Any dialog is recorded and closed at once, so an unexpected one shows up as a failed
            // check and does not block the run.
            asked.push_back(r.id);
            result = IDCANCEL;
            return true;
        });
    // The record is handed over in the same way as with real charts, although no dialog can come
    // of it.
    pPage->SendMessage(
        WM_COMPARE_CHART_RANGE,
        reinterpret_cast<WPARAM>(new ChartRangeRecord{1, 2, 3, 4, 20261201, 20261202}),
        reinterpret_cast<LPARAM>(pPage->GetViewChart(true)));
    EXPECT_TRUE(asked.empty());
    // The keys and the period still work without charts.
    EXPECT_FALSE(pPage->HandleKeyDown(VK_UP, 1, 0));
    EXPECT_TRUE(pPage->HandleKeyUp(VK_F5, 1, 0));
    EXPECT_EQ(pPage->GetPeriodKey(), 101);
    // No result to compare: the step is there to show that a zoom without charts passes without a
    // crash.
    pPage->SendMessage(WM_COMPARE_CHART_ZOOM, 1, 0);
}

} // namespace pagecomparetest
