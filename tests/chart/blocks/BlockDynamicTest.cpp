// The minute chart block: bar records from the minute series' stored bytes, the time axis of a
// trading day, the multi-day view against the test server, news marks with their tip and reader,
// and the keys.
#include "chart/blocks/BlockDynamic.h"
#include "chart/blocks/TipMulti.h"
#include "chart/blocks/ValueWnd.h"
#include "chart/overlays/OverlayMine.h"
#include "chart/pane/ChartDateRow.h"
#include "chart/pane/ChartPane.h"
#include "core/base/SystemInfo.h"
#include "core/goods/GoodsID.h"
#include "core/series/MinuteData.h"
#include "core/series/MinuteRecord.h"
#include "core/goods/TradingMinutes.h"
#include "platform/win/user/GuiApplication.h"
#include "platform/win/user/GuiTesting.h"
#include "platform/win/mfc/WinApp.h"
#include "platform/wqc/EventLoop.h"
#include "testkit/Market.h"
#include "testkit/QuoteServer.h"
#include "testkit/SeriesService.h"
#include "tests/core/GoodsTestSupport.h"
#include "tests/core/RequestTestSupport.h"
#include "tests/support/ProgramSkin.h"
#include "tests/support/TestSupport.h"
#include "ui/dialogs/DlgNewsContent.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace blockdynamictest
{

// A goods number is the market times 1000000 plus the code within it: 1600000 is code 600000 of
// market 1, 4000001 is code 1 of market 4, and 1 lies in market 0. The time axis test gets the
// market back by dividing by 1000000.
constexpr DWORD kStock = 1600000; // Shanghai 600000
constexpr DWORD kFuture = 4000001;
constexpr DWORD kIndex = 1;
// The day as YYMMDD. A minute key appends HHMM, so 10:15 on this day is 261216 * 10000 + 1015 =
// 2612161015, which fits a DWORD but not a signed 32-bit int.
constexpr DWORD kDay = 261216;

// The stored bytes of a minute with every level-2 word set to a pattern of its offset.
std::vector<BYTE> PatternedRecord(const CMinute& m)
{
    std::vector<BYTE> bytes(CMinute::kSize);
    // The minute is stored first and the pattern laid over it afterwards; in the other order the
    // store could overwrite the pattern. The bytes outside 38 to 245 keep what the minute stored.
    StoreDataRecord(m, bytes.data());
    for (int at = 38; at < 246; at += 4)
    {
        // Each word holds ten times its own offset, so the word at 38 unpacks to 380 and the one
        // at 242 to 2420. As no two words are equal, a field read from the wrong offset shows up
        // as a wrong value.
        XInt32 x(static_cast<INT64>(at) * 10);
        const DWORD raw = x.GetRawData();
        // Copied bytewise because offset 38 and those after it are not multiples of four, so a
        // DWORD pointer into the buffer would be misaligned.
        std::memcpy(bytes.data() + at, &raw, 4);
    }
    return bytes;
}

// Converts one and the same record for two goods, so that any difference between the bars comes
// from the goods' units: a price of 10230 becomes 10.23 for the stock and 1023 for the index
// future.
TEST(MinuteBarRecordTest, FieldsComeFromTheStoredOffsetsInTheGoodsUnits)
{
    CMinute m;
    m.m_wTime = 1015;
    m.m_nPrice = 10230;
    m.m_nPrice2 = 10180;
    m.m_nPrice3 = 10300;
    m.m_nPrice4 = 10100;
    m.m_xVolume = 120000;
    m.m_xAmount = 1234567;
    // Four different bytes, so that a swapped or shifted read of the count can't pass unnoticed.
    // The stock keeps the word as it is, while the future unpacks it as an XInt32.
    m.m_dwTradeCount = 0x01020304;
    m.m_xValueA = 5000;
    m.m_xValueB = 7000;
    m.m_nValueE = -250;
    m.m_sValueF = 7;
    m.m_sValueG = -2;
    struct Case
    {
        const char* what;
        DWORD dwGoodsID;
        double dDivisor;
    };
    const Case cases[] = {{"stock", kStock, 1000}, {"index future", kFuture, 10}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::vector<BYTE> bytes = PatternedRecord(m);
        const dynamicbars::Units units = dynamicbars::Units::Of(c.dwGoodsID);
        const double dVolumeUnit = GetVolumeUnit(c.dwGoodsID);
        const double dValueUnit = GetValueUnit(c.dwGoodsID);
        dynamicbars::Carry carry;
        // Every price in this record is non-zero, so the reference price of 10.0 must not appear
        // in any expected value.
        carry.Reset(10.0);
        const MinuteBar bar = dynamicbars::MinuteBarFromRecord(bytes.data(), kDay, units, carry);
        EXPECT_EQ(2612161015u, bar.dwTime);
        EXPECT_DOUBLE_EQ(10230 / c.dDivisor, bar.dPrice);
        EXPECT_DOUBLE_EQ(10180 / c.dDivisor, bar.dAverage);
        EXPECT_DOUBLE_EQ(120000 / dVolumeUnit, bar.dVolume);
        EXPECT_DOUBLE_EQ(1234567 / dValueUnit, bar.dAmount);
        EXPECT_DOUBLE_EQ(10300 / c.dDivisor, bar.dPrice2[0]);
        EXPECT_DOUBLE_EQ(10100 / c.dDivisor, bar.dPrice2[1]);
        EXPECT_DOUBLE_EQ(5000 / dVolumeUnit, bar.dVolume2[0]);
        EXPECT_DOUBLE_EQ(7000 / dVolumeUnit, bar.dVolume2[1]);
        if (c.dwGoodsID == kFuture)
        {
            // The count word of an index future is a packed number, read as a plain count.
            XInt32 x;
            x.SetRawData(0x01020304);
            EXPECT_DOUBLE_EQ(static_cast<double>(x.GetValue()), bar.dCount4);
            EXPECT_EQ(0u, bar.dwRawCount);
        }
        else
        {
            EXPECT_EQ(0x01020304u, bar.dwRawCount);
            EXPECT_DOUBLE_EQ(0, bar.dCount4);
        }
        // The level-2 groups as they are: counts as raw words, the rest unpacked and scaled.
        auto raw = [](int at) { return XInt32(static_cast<INT64>(at) * 10).GetRawData(); };
        auto value = [](int at) { return static_cast<double>(at) * 10; };
        // Twelve groups of four words follow one another, 16 bytes apart, from 38 to 214. With k =
        // 3 the last group ends on the word at 226.
        for (int k = 0; k < 4; ++k)
        {
            EXPECT_EQ(raw(38 + 4 * k), bar.dwCounts1[k]);
            EXPECT_EQ(raw(54 + 4 * k), bar.dwCounts2[k]);
            EXPECT_DOUBLE_EQ(value(70 + 4 * k) / dVolumeUnit, bar.dVolumes1[k]);
            EXPECT_DOUBLE_EQ(value(86 + 4 * k) / dVolumeUnit, bar.dVolumes2[k]);
            EXPECT_DOUBLE_EQ(value(102 + 4 * k) / dValueUnit, bar.dAmounts1[k]);
            EXPECT_DOUBLE_EQ(value(118 + 4 * k) / dValueUnit, bar.dAmounts2[k]);
            EXPECT_EQ(raw(134 + 4 * k), bar.dwCounts3[k]);
            EXPECT_EQ(raw(150 + 4 * k), bar.dwCounts4[k]);
            EXPECT_DOUBLE_EQ(value(166 + 4 * k) / dVolumeUnit, bar.dVolumes3[k]);
            EXPECT_DOUBLE_EQ(value(182 + 4 * k) / dVolumeUnit, bar.dVolumes4[k]);
            EXPECT_DOUBLE_EQ(value(198 + 4 * k) / dValueUnit, bar.dAmounts3[k]);
            EXPECT_DOUBLE_EQ(value(214 + 4 * k) / dValueUnit, bar.dAmounts4[k]);
        }
        EXPECT_DOUBLE_EQ(value(238) / dVolumeUnit, bar.dVolumes5[2]);
        EXPECT_DOUBLE_EQ(value(242) / dVolumeUnit, bar.dVolume6);
        // The stored -250 is a ratio in hundredths, hence -2.5; the sign has to survive the
        // conversion.
        EXPECT_DOUBLE_EQ(-2.5, bar.dRatio);
        EXPECT_EQ(7, bar.wShort1);
        // The stored short -2 is held unsigned in the bar, so its 16 bits read as 0xFFFE.
        EXPECT_EQ(0xFFFE, bar.wShort2);
    }
}

TEST(MinuteBarRecordTest, ZeroPricesCarryTheLastNonZeroOneFromTheReferencePrice)
{
    const dynamicbars::Units units = dynamicbars::Units::Of(kStock);
    // One carry serves all the steps, since it is the state under test: it remembers the last
    // non-zero value of each of the four price fields. Resetting it inside the loop would turn
    // every zero back into 9.87.
    dynamicbars::Carry carry;
    carry.Reset(9.87);
    struct Step
    {
        int nPrice, nAverage, nPriceA, nPriceB;
        double dPrice, dAverage, dPriceA, dPriceB;
    };
    const Step steps[] = {{0, 0, 0, 0, 9.87, 9.87, 9.87, 9.87},         // nothing traded yet
                          {10000, 0, 10100, 0, 10.0, 9.87, 10.1, 9.87}, // each field on its own
                          {0, 9950, 0, 9900, 10.0, 9.95, 10.1, 9.9},    // the last non-zero ones
                          {10020, 9960, 10110, 9890, 10.02, 9.96, 10.11, 9.89}};
    // The order of the steps matters. In the third, the zero price takes 10.0 from the second
    // step, while its average of 9950 replaces the carried 9.87 with 9.95; the fourth has no zeros
    // and carries nothing over.
    for (const Step& s : steps)
    {
        CMinute m;
        m.m_wTime = 931;
        m.m_nPrice = s.nPrice;
        m.m_nPrice2 = s.nAverage;
        m.m_nPrice3 = s.nPriceA;
        m.m_nPrice4 = s.nPriceB;
        BYTE bytes[CMinute::kSize];
        StoreDataRecord(m, bytes);
        const MinuteBar bar = dynamicbars::MinuteBarFromRecord(bytes, kDay, units, carry);
        EXPECT_DOUBLE_EQ(s.dPrice, bar.dPrice);
        EXPECT_DOUBLE_EQ(s.dAverage, bar.dAverage);
        EXPECT_DOUBLE_EQ(s.dPriceA, bar.dPrice2[0]);
        EXPECT_DOUBLE_EQ(s.dPriceB, bar.dPrice2[1]);
    }
}

TEST(MinuteBarRecordTest, PastDayMinutesFillTheirRecords)
{
    const dynamicbars::Units units = dynamicbars::Units::Of(kStock);
    dynamicbars::Carry carry;
    carry.Reset(5.0);
    CHisMin m;
    m.m_wTime = 1301;
    m.m_nPrice = 5120;
    m.m_nPrice2 = 0;
    m.m_xVolume = 3000;
    m.m_xAmount = 1536000;
    // The past day's own date goes into the key, not today's: 130502 and 1301 give 1305021301.
    const HisMinBar his = dynamicbars::HisMinBarFrom(m, 130502, units, carry);
    EXPECT_EQ(1305021301u, his.dwTime);
    EXPECT_DOUBLE_EQ(5.12, his.dPrice);
    EXPECT_DOUBLE_EQ(5.0, his.dAverage); // zero: the reference price
    EXPECT_DOUBLE_EQ(3000.0 / GetVolumeUnit(kStock), his.dVolume);
    // The amount is expected exactly as stored, with no value unit applied, unlike the amount of a
    // bar read from a minute record.
    EXPECT_DOUBLE_EQ(1536000, his.dLast);

    // In a multi-day buffer the value goes to one of two places by its sign.
    m.m_nPrice2 = 5100;
    MinuteBar bar = dynamicbars::MinuteBarFromHisMin(m, 261215, units, carry);
    EXPECT_EQ(2612151301u, bar.dwTime);
    EXPECT_DOUBLE_EQ(5.1, bar.dAverage);
    EXPECT_DOUBLE_EQ(1536000, bar.dAmounts1[3]);
    EXPECT_DOUBLE_EQ(0, bar.dAmounts2[3]);
    // A negative amount leaves the first place at zero and is kept as its magnitude in the second:
    // -42000 becomes 42000 in dAmounts2[3].
    m.m_xAmount = -42000;
    bar = dynamicbars::MinuteBarFromHisMin(m, 261215, units, carry);
    EXPECT_DOUBLE_EQ(0, bar.dAmounts1[3]);
    EXPECT_DOUBLE_EQ(42000, bar.dAmounts2[3]);
}

// Adds nothing to CWinApp; the fixture needs an application object whose main window it can point
// at the host.
class TestApp : public CWinApp
{
};

// A minute chart in a window of its own, with the index goods and a stock in the goods table.
class BlockDynamicTest : public goodstest::GoodsFixture
{
protected:
    // The GUI application and the event loop come first because the windows made later depend on
    // them. The skin is selected before its colours and fonts are loaded, and reloaded the same
    // way in TearDown.
    void SetUp() override
    {
        pelvar::EnsureGuiApplication();
        wqc::EnsureEventLoop();
        m_skin.Select(PELVAR_PROGRAM_DIR "Skin/", "blue");
        LoadSkinColors();
        LoadSkinFonts();
        // Both dates name the day whose last six digits are kDay, so the bars that FillToday
        // writes belong to today.
        CSystemInfo::GetInstance().m_nCurDate = 20261216;
        CSystemInfo::GetInstance().m_nValueDate = 20261216;
        ASSERT_NE(GetGoodsTable()->GetGoods(kIndex, TRUE), nullptr);
        ASSERT_NE(GetGoodsTable()->GetGoods(kStock, TRUE), nullptr);
        ASSERT_NE(GetGoodsTable()->GetGoods(kFuture, TRUE), nullptr);
        ASSERT_TRUE(m_host.CreateEx(0, nullptr, "host", WS_POPUP | WS_VISIBLE, 0, 0, 800, 500,
                                    nullptr, nullptr));
        m_app.m_pMainWnd = &m_host;
    }
    void TearDown() override
    {
        // The news reader is a single shared window that a test may have opened. It goes before
        // the host so that it doesn't outlive the chart it notifies.
        if (CDlgNewsContent::GetInstance())
            CDlgNewsContent::DestroyInstance();
        // Cleared before the host is destroyed, so the application never points at a window that
        // is gone.
        m_app.m_pMainWnd = nullptr;
        m_host.DestroyWindow();
        INetwork** slot = GetDSNetworkSlot();
        // Only the tests that connect to the test server fill this slot; for the others there is
        // nothing to release.
        if (*slot)
            INetwork::ReleaseNetwork(slot);
        // Runs whatever the closed windows and network left queued, so that it can't reach the
        // next test.
        wqc::PumpEvents();
        m_skin.Restore();
        LoadSkinColors();
        LoadSkinFonts();
    }

    // Call this inside ASSERT_NO_FATAL_FAILURE: a failed ASSERT in here returns from this helper
    // only, and the test would go on with a block that has no window. The caller destroys the
    // window itself.
    void Create(CBlockDynamic& block, int nChartType, int nWidth = 720)
    {
        CString str;
        str.Format("%d", nChartType);
        // The chart type is passed as text and set before CreateBlock, so that the block is
        // created as the requested type.
        block.SetParamers({{"charttype", str}});
        ASSERT_TRUE(block.CreateBlock(&m_host, 100));
        block.SetVisible(TRUE);
        block.SetRect(CRect(0, 0, nWidth, 400));
        block.OnSkinChanged();
    }

    // Today's minutes written straight into the buffer: a minute each from 09:31 on.
    static void FillToday(CBlockDynamic& block, int nMinutes)
    {
        block.AllocBars(nMinutes);
        for (int i = 0; i < nMinutes; ++i)
        {
            MinuteBar bar{};
            // Uses the minute table of market 1 whatever goods the block has. Index 0 is 09:31,
            // index 44 is 10:15 and index 89 is 11:00.
            bar.dwTime = MakeMinuteKey(kDay, static_cast<DWORD>(MinuteIndexToTime(i, 1)));
            // The price climbs from 10.00 to 10.40 in steps of 0.05 and starts again every nine
            // bars, so the line has some height to draw.
            bar.dPrice = 10 + (i % 9) * 0.05;
            bar.dAverage = 10.1;
            bar.dVolume = 100 + i;
            chartbars::WriteMinuteBar(block.GetBars(), i, bar);
        }
        // The valid and drawn ranges are half-open: with 60 minutes the last bar is 59 and both
        // ends are 60. The axis still spans a full day of 240 slots, so the rest of it stays
        // empty.
        block.m_nValidBegin = 0;
        block.m_nValidEnd = nMinutes;
        block.m_nBarsShown = 240;
        block.m_nFirstDrawn = 0;
        block.m_nEndDrawn = nMinutes;
    }

    // Takes the time as HHMMSS. 101542 splits into 101542 / 10000 = 10, 101542 / 100 % 100 = 15
    // and 101542 % 100 = 42; for 93130 the hour is padded to 09.
    static news::CNewsTitle Title(int nTime, const char* pszTitle)
    {
        news::CNewsTitle title;
        title.m_nType = CBlockDynamic::kNewsType;
        title.m_nDate = 20261216;
        title.m_nTime = nTime;
        title.m_strTitle = pszTitle;
        title.m_strDateTime.Format("2026-12-16 %02d:%02d:%02d", nTime / 10000, nTime / 100 % 100,
                                   nTime % 100);
        return title;
    }

    testsupport::ProgramSkin m_skin;
    TestApp m_app;
    CWnd m_host;
};

// Checks that the axis is built from the goods' trading minutes alone: with no bars at all it
// still spans the whole day and carries all its labels.
TEST_F(BlockDynamicTest, TimeAxisLabelsAWholeDayBeforeTheOpen)
{
    struct Case
    {
        const char* what;
        DWORD dwGoodsID;
        int nDayLength;
        bool bCloseAtRight;
    };
    const Case cases[] = {{"stock", kStock, 240, true}, {"index future", kFuture, 270, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        CBlockDynamic block;
        ASSERT_NO_FATAL_FAILURE(Create(block, 3));
        // Written straight into the member instead of through SetGoods, because this test has no
        // server to answer a request.
        block.m_dwGoodsID = c.dwGoodsID;
        block.m_nBarsShown = c.nDayLength;
        block.ShowLatest();
        EXPECT_EQ(c.nDayLength, block.GetDayLength());
        EXPECT_EQ(0, block.GetCount());
        EXPECT_EQ(c.nDayLength, block.m_nAxisTotal);

        const std::vector<TimeLabel>& labels = block.GetTimeLabels();
        ASSERT_EQ(5u, labels.size());
        EXPECT_EQ(2, labels[0].nStyle);
        EXPECT_EQ(block.m_rcChart.left, labels[0].x);
        const int market = static_cast<int>(c.dwGoodsID / 1000000);
        // The last minute of each trading hour, counted from zero. For the stock these are 10:30,
        // 11:30, 14:00 and 15:00; the future gets its times from its own market's table.
        const int indexes[] = {59, 119, 179, 239};
        for (int i = 0; i < 4; ++i)
        {
            SCOPED_TRACE(indexes[i]);
            EXPECT_EQ(1, labels[1 + i].nStyle);
            EXPECT_EQ(
                MakeMinuteKey(kDay, static_cast<DWORD>(MinuteIndexToTime(indexes[i], market))),
                labels[1 + i].dwTime);
            // The fourth label's position depends on the goods and is checked after the loop.
            // Index 239 closes the stock's 240-minute day and sits at the right edge, but the
            // future's day has 270 minutes, so there it is an ordinary column.
            if (i < 3)
            {
                EXPECT_EQ(block.IndexToX(indexes[i]), labels[1 + i].x);
            }
        }
        if (c.bCloseAtRight)
        {
            EXPECT_EQ(2612161500u, labels[4].dwTime);
            EXPECT_EQ(block.m_rcChart.right - 1, labels[4].x);
        }
        else
        {
            EXPECT_EQ(block.IndexToX(239), labels[4].x);
        }
        // The date row shows the same labels.
        ASSERT_EQ(labels.size(), block.GetDateRow()->m_labels.size());
        block.DestroyWindow();
    }
}

TEST_F(BlockDynamicTest, OnlyItsOwnPricePaneIsItsMainPane)
{
    CBlockDynamic block, other;
    ASSERT_NO_FATAL_FAILURE(Create(block, 0));
    ASSERT_NO_FATAL_FAILURE(Create(other, 0));
    // Without a second pane the loop below would check nothing and still pass.
    ASSERT_GE(block.GetPanes().size(), 2u);
    ASSERT_FALSE(other.GetPanes().empty());
    EXPECT_TRUE(block.IsOwnMainPane(block.GetPanes()[0]));
    for (size_t i = 1; i < block.GetPanes().size(); ++i)
        EXPECT_FALSE(block.IsOwnMainPane(block.GetPanes()[i])) << i;
    // Being the first pane is not enough: the pane has to belong to the chart that is asked. A
    // null pane is simply refused.
    EXPECT_FALSE(block.IsOwnMainPane(other.GetPanes()[0])) << "another chart's price pane";
    EXPECT_FALSE(block.IsOwnMainPane(nullptr));
    other.DestroyWindow();
    block.DestroyWindow();
}

TEST_F(BlockDynamicTest, NewsMarksSitOnTheirMinuteAndShareATip)
{
    CSystemInfo::GetInstance().m_bShowMine = 1;
    CBlockDynamic block;
    ASSERT_NO_FATAL_FAILURE(Create(block, 0));
    block.m_dwGoodsID = kStock;
    // Ninety bars reach from 09:31 to 11:00, so both minutes that have news, 09:31 and 10:15, have
    // a bar to sit on.
    FillToday(block, 90);
    block.m_dRefPrice = 10.1;
    block.ShowLatest();

    CSortArray<news::CNewsTitle> titles{0};
    // Added out of time order on purpose. The seconds are cut off, not rounded, so 10:15:42 and
    // 10:15:05 both get the key 2612161015.
    titles.Add(Title(101542, "第二条"));
    titles.Add(Title(101505, "第一条"));
    titles.Add(Title(93130, "开盘"));
    block.SetNewsTitles(titles);

    // One mine per title, keyed by the minute of its time.
    const std::vector<COverlayItem*>& marks = block.GetOverlays().GetItems();
    ASSERT_EQ(3u, marks.size());
    std::vector<COverlayItem*> at1015;
    for (COverlayItem* pMark : marks)
    {
        EXPECT_EQ(OVERLAY_MINE, pMark->m_nKind);
        if (pMark->m_dwTime == 2612161015u)
            at1015.push_back(pMark);
    }
    ASSERT_EQ(2u, at1015.size());
    const int nBar = block.FindBarByTime(2612161015u);
    // Makes sure the bar found is the very minute and not a neighbour, as the column checks below
    // rely on it.
    ASSERT_EQ(2612161015u, block.GetTime(nBar));
    // The two share one bar: only one of them is laid out, over the bar's column.
    const COverlayItem* pShown = at1015[0]->m_bLaidOut ? at1015[0] : at1015[1];
    // Exactly one of the two is laid out. Which one is left open, so the test picks it by its
    // flag.
    EXPECT_NE(at1015[0]->m_bLaidOut, at1015[1]->m_bLaidOut);
    ASSERT_FALSE(pShown->m_rc.IsRectEmpty());
    EXPECT_EQ(block.IndexToX(nBar), pShown->m_rc.CenterPoint().x);

    // Hovering shows one tip with both titles, the first line indented by two spaces.
    const CPoint pt = pShown->m_rc.CenterPoint();
    block.MouseHover(0, pt);
    CTipMulti* pTip = block.GetTip();
    ASSERT_NE(nullptr, pTip);
    EXPECT_TRUE(pTip->IsWindowVisible());
    EXPECT_EQ(&block, pTip->GetOwnerBlock());
    ASSERT_EQ(2, pTip->m_arLines.GetSize());
    ASSERT_EQ(2, pTip->m_arTitles.GetSize());
    std::vector<std::string> lines;
    for (INT_PTR i = 0; i < pTip->m_arLines.GetSize(); ++i)
        lines.emplace_back(static_cast<const char*>(pTip->m_arLines[i]));
    // Each line is the time part of its date-time text, two spaces and the title; only the
    // first is indented.
    EXPECT_EQ(0u, lines[0].rfind("  ", 0));
    EXPECT_NE(' ', lines[1][0]);
    // The order of the two titles in the tip is not fixed here. The indent is removed first, since
    // otherwise it would decide the sort.
    lines[0].erase(0, 2);
    std::sort(lines.begin(), lines.end());
    EXPECT_EQ("10:15:05  第一条", lines[0]);
    EXPECT_EQ("10:15:42  第二条", lines[1]);
    pTip->UpdateWindow();
    ::UpdateWindow(block.GetSafeHwnd());
    pelvar::ProcessPendingEvents();
    EXPECT_TRUE(pelvar::SaveWindowPng(block.GetSafeHwnd(),
                                      testsupport::ScreenshotPath("minute_chart_news.png")));
    EXPECT_TRUE(pelvar::SaveWindowPng(pTip->GetSafeHwnd(),
                                      testsupport::ScreenshotPath("minute_chart_news_tip.png")));
    // Away from every mark the tip goes.
    block.MouseHover(0, CPoint(pt.x, pt.y + 150));
    // The pointer moved straight down and is still over the same bar, so the tip depends on the
    // mark's rectangle and not on the column.
    EXPECT_FALSE(pTip->IsWindowVisible());

    // A click on the mark opens the reader with the minute's titles, from the first.
    block.LButtonDown(MK_LBUTTON, pt);
    block.LButtonUp(0, pt);
    CDlgNewsContent* pReader = CDlgNewsContent::GetInstance();
    ASSERT_TRUE(pReader->IsWindowVisible());
    // Only the titles of the clicked minute are handed over; the one of 09:31 stays out.
    ASSERT_EQ(2, pReader->GetTitles().GetSize());
    EXPECT_EQ(0, pReader->GetCurrentIndex());
    EXPECT_EQ(block.GetSafeHwnd(), pReader->GetNotifyWnd());
    // The press captured the mark and the release must let it go, or later mouse input would still
    // be sent to it.
    EXPECT_EQ(nullptr, block.GetOverlays().GetCaptured());

    // The chart kind without marks.
    CBlockDynamic plain;
    // This block never gets a window: the same titles that gave three marks above must give none
    // for this type, even before any layout.
    plain.SetParamers({{"charttype", "8"}});
    plain.m_dwGoodsID = kStock;
    plain.SetNewsTitles(titles);
    EXPECT_TRUE(plain.GetOverlays().GetItems().empty());
    block.DestroyWindow();
}

TEST_F(BlockDynamicTest, KeysByChartType)
{
    struct Case
    {
        int nChartType;
        bool bUpDown;
        bool bLeftRight;
        bool bEscapeUp;
    };
    // Type 2 lies between the others: it takes Left, Right and Escape on key-down, but neither Up
    // and Down nor Escape on key-up. Type 3 takes none of them.
    const Case cases[] = {{0, true, true, true},
                          {6, true, true, true},
                          {2, false, true, false},
                          {3, false, false, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.nChartType);
        CBlockDynamic block;
        ASSERT_NO_FATAL_FAILURE(Create(block, c.nChartType));
        block.m_dwGoodsID = kStock;
        FillToday(block, 60);
        block.ShowLatest();
        // A series that is there: the cursor keys need one.
        CMinuteData series;
        // The block only borrows this local series, which has to be taken away again before it
        // goes out of scope.
        block.m_pSeries = &series;

        EXPECT_EQ(c.bUpDown, block.HandleKeyDown(VK_UP, 1, 0) != FALSE);
        EXPECT_EQ(c.bUpDown, block.HandleKeyDown(VK_DOWN, 1, 0) != FALSE);

        EXPECT_EQ(c.bLeftRight, block.HandleKeyDown(VK_LEFT, 1, 0) != FALSE);
        if (c.bLeftRight)
        {
            EXPECT_EQ(59, block.m_nCrossBar); // no cursor yet: the last bar
            EXPECT_TRUE(block.m_bCrossHair);
            EXPECT_EQ(block.IndexToX(59), block.m_ptMouse.x);
            block.HandleKeyDown(VK_LEFT, 1, 0);
            EXPECT_EQ(58, block.m_nCrossBar);
            // The first Right goes from 58 to 59; the second finds no valid bar after it and
            // changes nothing, though the axis has 240 slots.
            block.HandleKeyDown(VK_RIGHT, 1, 0);
            block.HandleKeyDown(VK_RIGHT, 1, 0);
            EXPECT_EQ(59, block.m_nCrossBar); // the last valid bar stops it
            EXPECT_EQ(block.IndexToX(59), block.m_ptMouse.x);
        }
        else
        {
            EXPECT_FALSE(block.HandleKeyDown(VK_RIGHT, 1, 0));
            EXPECT_EQ(-1, block.m_nCrossBar);
        }

        // Escape on key-up clears the statistics range with the cross-hair.
        block.m_bCrossHair = 1;
        // Set directly, so that the result of Escape doesn't hang on what the keys before it did
        // with the cursor.
        block.m_nCrossBar = 20;
        block.m_nStatFirst = 10;
        block.m_nStatLast = 30;
        EXPECT_EQ(c.bEscapeUp, block.HandleKeyUp(VK_ESCAPE, 1, 0) != FALSE);
        if (c.bEscapeUp)
        {
            EXPECT_EQ(-1, block.m_nStatFirst);
            EXPECT_EQ(-1, block.m_nStatLast);
            EXPECT_FALSE(block.m_bCrossHair);
            EXPECT_EQ(-1, block.m_nCrossBar);
        }
        else
        {
            EXPECT_EQ(10, block.m_nStatFirst);
        }
        // Escape on key-down turns a shown cross-hair off, and without one is not taken.
        block.m_bCrossHair = 1;
        const bool bDownTaken = c.nChartType != 3;
        EXPECT_EQ(bDownTaken, block.HandleKeyDown(VK_ESCAPE, 1, 0) != FALSE);
        // For the types that took the first Escape the cross-hair is now off, so the key is left
        // for others. Type 3 still has its cross-hair and refuses the key all the same.
        EXPECT_FALSE(block.HandleKeyDown(VK_ESCAPE, 1, 0));
        // Locals are destroyed in reverse order, so the series dies before the block. Left in
        // place, the pointer would dangle while the block is torn down.
        block.m_pSeries = nullptr;
        block.DestroyWindow();
    }
}

// Against the test server: today's minutes and the past days of a stock of the market.
class BlockDynamicServerTest : public BlockDynamicTest
{
protected:
    void SetUp() override
    {
        BlockDynamicTest::SetUp();
        // Picks a stock of market 1 that is traded and not suspended, so that it has minutes for
        // today; an id of 0 means that the market has none.
        m_id = requesttest::FirstGoods(m_market,
                                       [](const testkit::MarketGoods& g) {
                                           return g.cls == testkit::GoodsClass::AShare &&
                                                  !g.suspended && g.id / 1000000 == 1;
                                       });
        ASSERT_NE(0u, m_id);
        // The simulated time is 10:00:00, which leaves today unfinished: the tests need a day that
        // is still growing.
        m_clock.SetUnixMs(testkit::Market::UnixMsAt(20261216, 100000));
        CGoods* pGoods = GetGoodsTable()->GetGoods(m_id, TRUE);
        ASSERT_NE(nullptr, pGoods);
        const std::vector<testkit::DayBar> days = m_market.DayBars(m_id, 20261216, 20261216);
        if (!days.empty())
            pGoods->m_nPreClose = days.back().preClose;
        m_service.LimitPastDays(3);
        // The server has to be running before its port can be asked for and connected to.
        ASSERT_TRUE(m_server.Start());
        ASSERT_TRUE(requesttest::ConnectDSNetwork(m_server.Port()));
    }
    void TearDown() override
    {
        // The base class releases the network connection first, so the client is gone before the
        // server it talks to stops.
        BlockDynamicTest::TearDown();
        m_server.Stop();
    }

    testkit::Market m_market{7, 20261216};
    testkit::QuoteServer m_server;
    // Built on the server and the market above it, so it must stay declared after them; it is then
    // also destroyed before them.
    testkit::SeriesService m_service{m_server, m_market};
    DWORD m_id = 0;
};

TEST_F(BlockDynamicServerTest, MultiDayViewShowsThePastDaysTheServerHolds)
{
    const std::vector<testkit::MinuteBar> today = m_market.Minutes(m_id, 20261216);
    ASSERT_FALSE(today.empty());
    CBlockDynamic block;
    ASSERT_NO_FATAL_FAILURE(Create(block, 0));
    EXPECT_EQ(1, block.SetGoods(m_id));
    ASSERT_TRUE(wqc::PumpUntil([&] { return block.GetCount() == static_cast<int>(today.size()); }));
    EXPECT_EQ(1, block.SetGoods(m_id)); // the same goods: nothing new

    block.SetMultiDay(TRUE);
    ASSERT_TRUE(wqc::PumpUntil([&] { return block.GetDaysAvailable() == 3; }));
    EXPECT_EQ(3, block.GetDaysHeld());
    EXPECT_EQ(3, block.m_nExtraDays);
    // Slots are counted in whole days: three past days and today give 4 * 240 = 960, although
    // today has filled only part of its 240. The bar count holds just the 720 past minutes plus
    // those of today.
    EXPECT_EQ(960, block.m_nBarsShown);
    EXPECT_EQ(720 + static_cast<int>(today.size()), block.GetCount());
    EXPECT_EQ(0, block.m_nValidBegin);
    EXPECT_EQ(block.GetCount(), block.m_nEndDrawn);
    // Today starts at slot 720; the slot before is the last minute of the day before.
    const std::vector<DWORD> past = m_service.PastDays();
    ASSERT_EQ(3u, past.size());
    EXPECT_EQ(MakeMinuteKey(kDay, today.front().time), block.GetTime(720));
    // The past days come newest first, while the buffer runs oldest first. So past[2] fills slots
    // 0 to 239, past[1] 240 to 479 and past[0] 480 to 719. The modulo turns a date such as
    // 20261215 into 261215.
    EXPECT_EQ(MakeMinuteKey(past[0] % 1000000, 1500), block.GetTime(719));
    EXPECT_EQ(MakeMinuteKey(past[2] % 1000000, 931), block.GetTime(0));
    const std::vector<testkit::MinuteBar> oldest = m_market.Minutes(m_id, past[2]);
    ASSERT_FALSE(oldest.empty());
    EXPECT_DOUBLE_EQ(oldest.front().close / 1000.0, block.GetClose(0));

    // The value window measures a past day's bar against that day's previous close.
    const std::vector<testkit::DayBar> dayBefore = m_market.DayBars(m_id, past[1], past[1]);
    ASSERT_FALSE(dayBefore.empty());
    // Slot 270 lies 30 minutes into the middle day, past[1], so the reference must be the previous
    // close from that day's own bar. At slot 720 today begins and the chart's own reference price
    // applies again.
    block.m_nCrossBar = 240 + 30;
    block.UpdateValueWnd();
    ASSERT_NE(nullptr, block.GetValueWnd());
    EXPECT_DOUBLE_EQ(dayBefore.back().preClose / 1000.0, block.GetValueWnd()->m_dRefPrice);
    EXPECT_EQ(block.GetTime(270), block.GetValueWnd()->GetMinuteBar().dwTime);
    block.m_nCrossBar = 720;
    block.UpdateValueWnd();
    EXPECT_DOUBLE_EQ(block.m_dRefPrice, block.GetValueWnd()->m_dRefPrice);

    // Zooming adds and removes whole days, never past what the server holds.
    block.ZoomIn();
    // Zooming in drops one day: 2 past days and today are 3 * 240 = 720 slots, and the first drawn
    // bar is 720 back from the count.
    EXPECT_EQ(2, block.m_nExtraDays);
    EXPECT_EQ(720, block.m_nBarsShown);
    EXPECT_EQ(block.GetCount() - 720, block.m_nFirstDrawn);
    block.ZoomOut();
    // The second step out would ask for a fourth past day. The server holds three, so the view
    // stays at 960 slots from bar 0.
    block.ZoomOut();
    EXPECT_EQ(3, block.m_nExtraDays);
    EXPECT_EQ(960, block.m_nBarsShown);
    EXPECT_EQ(0, block.m_nFirstDrawn);

    // A pushed minute extends today.
    m_clock.SetUnixMs(testkit::Market::UnixMsAt(20261216, 100500));
    const std::vector<testkit::MinuteBar> later = m_market.Minutes(m_id, 20261216);
    // Without a new minute the wait below would be satisfied at once and the push would prove
    // nothing.
    ASSERT_GT(later.size(), today.size());
    ASSERT_EQ(1, m_service.PushMinutes());
    ASSERT_TRUE(
        wqc::PumpUntil([&] { return block.GetCount() == 720 + static_cast<int>(later.size()); }));
    EXPECT_EQ(MakeMinuteKey(kDay, later.back().time), block.GetTime(block.GetCount() - 1));
    EXPECT_EQ(block.GetCount(), block.m_nEndDrawn);
    ::UpdateWindow(block.GetSafeHwnd());
    EXPECT_TRUE(pelvar::SaveWindowPng(block.GetSafeHwnd(),
                                      testsupport::ScreenshotPath("minute_chart_multiday.png")));
    block.DestroyWindow();
}

// A goods changed while the K-line was shown reaches the hidden minute chart without a request:
// shown again in the multi-day view, it asks for the new goods' days and measures them against
// the new goods' previous close, not the old goods'.
TEST_F(BlockDynamicServerTest, GoodsChangedWhileHiddenIsAskedForWhenShown)
{
    // Any other unsuspended A share will do, from whichever market; it only has to differ from the
    // fixture's stock.
    const DWORD dwOther = requesttest::FirstGoods(
        m_market, [&](const testkit::MarketGoods& g)
        { return g.cls == testkit::GoodsClass::AShare && !g.suspended && g.id != m_id; });
    ASSERT_NE(0u, dwOther);
    CGoods* pOther = GetGoodsTable()->GetGoods(dwOther, TRUE);
    ASSERT_NE(nullptr, pOther);
    const std::vector<testkit::DayBar> otherDays = m_market.DayBars(dwOther, 20261216, 20261216);
    ASSERT_FALSE(otherDays.empty());
    pOther->m_nPreClose = otherDays.back().preClose;
    // If both goods had the same previous close, the reference price check at the end could not
    // tell the new goods from the old.
    ASSERT_NE(GetGoodsTable()->GetGoods(m_id, FALSE)->m_nPreClose, pOther->m_nPreClose);
    const std::vector<testkit::MinuteBar> otherToday = m_market.Minutes(dwOther, 20261216);
    ASSERT_FALSE(otherToday.empty());

    CBlockDynamic block;
    ASSERT_NO_FATAL_FAILURE(Create(block, 0));
    block.SetGoods(m_id);
    block.SetMultiDay(TRUE);
    ASSERT_TRUE(wqc::PumpUntil([&] { return block.GetDaysAvailable() == 3; }));

    // The K-line takes the page: the minute chart is hidden while the goods changes.
    block.SetVisible(FALSE);
    block.SetMultiDay(FALSE);
    EXPECT_EQ(1, block.SetGoods(dwOther));
    // The multi-day tab: the view is set while still hidden, then the block is shown.
    block.SetMultiDay(TRUE);
    block.SetVisible(TRUE);
    ASSERT_NE(nullptr, block.GetMultiSeries());
    // Checked before any events are pumped: the series must already be the new goods' when the
    // block is shown, not only once a reply has arrived.
    EXPECT_EQ(pOther, block.GetMultiSeries()->m_pGoods);
    // The count covers three full past days and the new goods' minutes of today, so it is reached
    // only when both have arrived.
    ASSERT_TRUE(wqc::PumpUntil(
        [&] { return block.GetCount() == 720 + static_cast<int>(otherToday.size()); }));
    EXPECT_DOUBLE_EQ(pOther->m_nPreClose / 1000.0, block.m_dRefPrice);
    EXPECT_EQ(3, block.m_nExtraDays);
    EXPECT_EQ(block.GetCount(), block.m_nEndDrawn);
    EXPECT_DOUBLE_EQ(otherToday.back().close / 1000.0, block.GetClose(block.GetCount() - 1));
    block.DestroyWindow();
}

// A reply that holds fewer days than the view asks for lowers the extra days; the day count
// the server names is bounded by what can be asked for.
TEST_F(BlockDynamicServerTest, FewerDaysLowerTheExtraDays)
{
    // Replaces the limit of three set in SetUp, and does so before the block asks for anything.
    m_service.LimitPastDays(2);
    CBlockDynamic block;
    ASSERT_NO_FATAL_FAILURE(Create(block, 6));
    block.SetGoods(m_id);
    block.SetMultiDay(TRUE);
    ASSERT_TRUE(wqc::PumpUntil([&] { return block.GetDaysAvailable() == 2; }));
    EXPECT_EQ(2, block.m_nExtraDays);
    // Two past days and today make 3 * 240 = 720 slots. Leaving the view drops the extra days and
    // brings back the single day of 240.
    EXPECT_EQ(720, block.m_nBarsShown);
    block.SetMultiDay(FALSE);
    EXPECT_EQ(0, block.m_nExtraDays);
    EXPECT_EQ(240, block.m_nBarsShown);
    block.DestroyWindow();
}

} // namespace blockdynamictest
