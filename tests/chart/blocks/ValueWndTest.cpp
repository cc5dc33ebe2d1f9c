// The chart's value bar: the minute and K-line lists as drawn (recorded on the window's DC), its
// size from the skin, the close button, dragging by the rest of the window, keys handed to the
// chart, and a screenshot of the layered window with its keyed-out corners.
#include "chart/blocks/BarRecords.h"
#include "chart/blocks/ValueWnd.h"
#include "core/base/SystemInfo.h"
#include "core/goods/Goods.h"
#include "core/goods/GoodsTable.h"
#include "platform/win/user/GuiApplication.h"
#include "platform/win/user/GuiTesting.h"
#include "platform/win/gdi/Image.h"
#include "platform/wqframe/ResourceManager.h"
#include "tests/support/ProgramSkin.h"
#include "tests/support/RecordingWindow.h"
#include "tests/support/TestSupport.h"
#include "ui/xml/ButtonUI.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace valuewndtest
{

// The day as yyyymmdd. Minute bars carry yymmddhhmm instead: 2512151030 is 10:30 on this same day.
constexpr int kServerDate = 20251215;
constexpr DWORD kStock = 600000;
constexpr DWORD kFund = 510050; // Shanghai fund: three decimals
constexpr DWORD kIndex = 1;     // Shanghai composite

// The chart block's window: keeps what reaches it.
class OwnerWnd : public testsupport::RecordingWindow<CWnd>
{
public:
    // Other window messages are dropped, so the tests can count what arrived and rely on its
    // index.
    OwnerWnd()
    {
        filter = testsupport::OnlyMessages({WM_VALUEWND_CLOSED, WM_KEYDOWN, WM_KEYUP, WM_CHAR});
    }
};

class ValueWndTest : public ::testing::Test
{
protected:
    // The server date is a global of the program, so the old value is kept for TearDown. Create
    // makes the bar and LoadSkin then gives it its size, which the row arithmetic below depends
    // on.
    void SetUp() override
    {
        pelvar::EnsureGuiApplication();
        m_skin.Select(PELVAR_PROGRAM_DIR "Skin/", "blue");
        m_nOldDate = CSystemInfo::GetInstance().m_nCurDate;
        CSystemInfo::GetInstance().m_nCurDate = kServerDate;
        ASSERT_TRUE(m_owner.CreateEx(0, nullptr, "chart", WS_POPUP | WS_VISIBLE, 0, 0, 600, 400,
                                     nullptr, nullptr));
        ASSERT_TRUE(m_value.Create(&m_owner));
        m_value.LoadSkin();
    }
    // The bar goes before its owner. The goods table is destroyed last, because m_pGoods of the
    // bar points to goods obtained from it.
    void TearDown() override
    {
        m_value.DestroyWindow();
        m_owner.DestroyWindow();
        pelvar::ProcessPendingEvents();
        CSystemInfo::GetInstance().m_nCurDate = m_nOldDate;
        DestroyGoodsTable();
    }

    // The pointer is good only until TearDown destroys the table.
    CGoods* Goods(DWORD dwID) { return GetGoodsTable()->GetGoods(dwID, TRUE); }

    // PaintContent draws on a client DC here, so most tests can check the list without ever
    // showing the window.
    std::vector<pelvar::DrawCall> Paint()
    {
        const HWND hWnd = m_value.GetSafeHwnd();
        pelvar::StartDrawRecording(hWnd);
        {
            CClientDC dc(&m_value);
            m_value.PaintContent(&dc);
        }
        std::vector<pelvar::DrawCall> calls = pelvar::TakeDrawRecording(hWnd);
        pelvar::StopDrawRecording(hWnd);
        return calls;
    }
    // The texts drawn in list row i of n (the list starts 16 pixels down, ends 4 above the
    // bottom), in drawing order.
    std::vector<pelvar::DrawCall> Row(const std::vector<pelvar::DrawCall>& calls, int i, int n)
    {
        CRect rc;
        m_value.GetClientRect(&rc);
        // n has to match the list drawn: 6 rows for minutes, 9 for K-lines. The division drops the
        // remainder. A client height of 200 with 6 rows gives 180 / 6 = 30, so row 3 runs from 106
        // to 136. A text belongs to a row only if its whole rectangle fits in it.
        const int h = (rc.Height() - 20) / n;
        const int top = 16 + i * h;
        std::vector<pelvar::DrawCall> row;
        for (const pelvar::DrawCall& c : calls)
            if (c.op == "DrawText" && c.rect.top >= top && c.rect.bottom <= top + h)
                row.push_back(c);
        return row;
    }
    // Text and colour must match in the same draw call; the right text in one call and the right
    // colour in another do not count.
    static bool Has(const std::vector<pelvar::DrawCall>& row, const std::string& text, COLORREF clr)
    {
        return std::any_of(row.begin(), row.end(),
                           [&](const pelvar::DrawCall& c)
                           { return c.text == text && c.color == clr; });
    }
    static bool HasText(const std::vector<pelvar::DrawCall>& calls, const std::string& text)
    {
        return std::any_of(calls.begin(), calls.end(),
                           [&](const pelvar::DrawCall& c) { return c.text == text; });
    }
    static COLORREF Skin(const char* pszKey)
    {
        return CResourceManager::getInstance()->GetAppColor(pszKey);
    }
    // The average equals the price, so rows 1 and 2 show the same number. Volume and amount are
    // fixed and differ from each other, so that swapped rows would be noticed. Fields not named
    // here are zero.
    static MinuteBar MakeMinute(uint32_t dwTime, double dPrice)
    {
        MinuteBar bar{};
        bar.dwTime = dwTime;
        bar.dPrice = dPrice;
        bar.dAverage = dPrice;
        bar.dVolume = 1234;
        bar.dAmount = 5678;
        return bar;
    }

    testsupport::ProgramSkin m_skin;
    int m_nOldDate = 0;
    OwnerWnd m_owner;
    CValueWnd m_value;
};

TEST_F(ValueWndTest, TakesTheBackgroundsSizeAndPutsTheCloseButtonTopRight)
{
    CImage* pBack = CResourceManager::getInstance()->GetAppImage("chart_valuebar_dynamic");
    CImage* pClose = CResourceManager::getInstance()->GetAppImage("chart_valuebar_close");
    ASSERT_NE(nullptr, pBack);
    ASSERT_NE(nullptr, pClose);
    CRect rc;
    m_value.GetClientRect(&rc);
    EXPECT_EQ(pBack->GetWidth(), rc.Width());
    EXPECT_EQ(pBack->GetHeight(), rc.Height());
    const CRect rcClose(m_value.GetCloseButton()->GetRect());
    // The button keeps 1 pixel from the right edge and 4 from the top. It is as wide as its image
    // but only a quarter as high.
    EXPECT_EQ(
        CRect(rc.Width() - pClose->GetWidth() - 1, 4, rc.Width() - 1, 4 + pClose->GetHeight() / 4),
        rcClose);
    EXPECT_EQ(m_owner.GetSafeHwnd(), m_value.GetOwnerWnd());
    // Create leaves the bar hidden; whoever needs it on screen shows it.
    EXPECT_FALSE(m_value.IsWindowVisible());
}

TEST_F(ValueWndTest, APriceAtTheReferenceIsEqualEverywhere)
{
    m_value.m_pGoods = Goods(kStock);
    // The reference decides both the colours and the change: a price equal to it is neither rise
    // nor fall, and its change is 0.00 without a sign.
    m_value.m_dRefPrice = 10;
    const MinuteBar bar = MakeMinute(2512151030u, 10);
    m_value.SetMinuteBar(&bar);
    const std::vector<pelvar::DrawCall> calls = Paint();
    EXPECT_TRUE(Has(Row(calls, 0, 6), "时间", Skin("stockcode")));
    EXPECT_TRUE(Has(Row(calls, 0, 6), "10:30", Skin("text")));
    EXPECT_TRUE(Has(Row(calls, 1, 6), "10.00", Skin("equal")));
    EXPECT_TRUE(Has(Row(calls, 2, 6), "10.00", Skin("equal")));
    EXPECT_TRUE(Has(Row(calls, 3, 6), "0.00", Skin("equal")));
    // The percent sign is a draw call of its own, so the number is looked for without it.
    EXPECT_TRUE(Has(Row(calls, 3, 6), "%", Skin("equal")));
    EXPECT_TRUE(Has(Row(calls, 4, 6), "1234", Skin("volume")));
    EXPECT_TRUE(Has(Row(calls, 5, 6), "5678", Skin("amount")));

    // Above the reference: rise colours and the change.
    const MinuteBar up = MakeMinute(2512151031u, 10.5);
    m_value.SetMinuteBar(&up);
    const std::vector<pelvar::DrawCall> rise = Paint();
    EXPECT_TRUE(Has(Row(rise, 1, 6), "10.50", Skin("rise")));
    // (10.5 - 10) / 10 is 5 percent, and a rise gets a plus sign.
    EXPECT_TRUE(Has(Row(rise, 3, 6), "+5.00", Skin("rise")));
}

TEST_F(ValueWndTest, PricesFollowTheGoodsDecimalsAndAMissingGoodsShowsDashes)
{
    m_value.m_pGoods = Goods(kFund);
    m_value.m_dRefPrice = 2.5;
    // The third decimal tells the cases apart: with a stock's two decimals this price would lose
    // its last digit.
    const MinuteBar bar = MakeMinute(2512151030u, 2.512);
    m_value.SetMinuteBar(&bar);
    EXPECT_TRUE(HasText(Row(Paint(), 1, 6), "2.512"));

    // The bar set above stays in place; only the goods are taken away, and the numbers must give
    // way to dashes.
    m_value.m_pGoods = nullptr;
    const std::vector<pelvar::DrawCall> none = Paint();
    EXPECT_TRUE(HasText(Row(none, 1, 6), "---"));
    EXPECT_FALSE(HasText(Row(none, 2, 6), "2.512"));

    // A null bar changes nothing.
    m_value.SetMinuteBar(nullptr);
    // The time of the last real bar is still there.
    EXPECT_EQ(2512151030u, m_value.GetMinuteBar().dwTime);
}

TEST_F(ValueWndTest, SeveralDaysShowTheDayOfAnEarlierBar)
{
    // The first two cases share a kind and differ in the day, the first and the last share the
    // time and differ in the kind. Both the kind and the server date therefore have to be looked
    // at. Of the date only the day of the month is shown: 2511051030 gives "05/10:30".
    struct Case
    {
        short kind;
        uint32_t time;
        const char* text;
    } cases[] = {
        {6, 2511051030u, "05/10:30"}, // the 5th of an earlier month
        {6, 2512151030u, "10:30"},    // today
        {2, 2511051030u, "10:30"},    // one day's minutes never show the day
    };
    m_value.m_pGoods = Goods(kStock);
    for (const Case& c : cases)
    {
        m_value.m_nDataKind = c.kind;
        const MinuteBar bar = MakeMinute(c.time, 10);
        m_value.SetMinuteBar(&bar);
        EXPECT_TRUE(HasText(Row(Paint(), 0, 6), c.text)) << c.text;
    }
}

TEST_F(ValueWndTest, KLineListWithDatesAndTurnoverOnlyForNonIndexes)
{
    m_value.m_nMode = CValueWnd::MODE_KLINE;
    // SetUp loaded the skin for the minute list, so it is loaded again once the mode has changed.
    m_value.LoadSkin();
    m_value.m_dRefPrice = 10;
    DayBar bar{};
    // For the daily bars here the time is a plain yyyymmdd. The minute-period bars further down
    // use yymmddhhmm in the same field; 2512151030 fits an unsigned 32-bit number but not a signed
    // one.
    bar.dwTime = 20251212;
    bar.dOpen = 10;
    bar.dHigh = 11;
    bar.dLow = 9.5;
    bar.dClose = 10.2;
    bar.dVolume = 5000;
    bar.dAmount = 5100000;
    // The bar is set before the goods, so the first check shows that a bar alone is not enough for
    // the list.
    m_value.SetKLineBar(&bar);

    // Without goods nothing of the list is drawn.
    m_value.m_pGoods = nullptr;
    EXPECT_FALSE(HasText(Paint(), "日期"));

    m_value.m_pGoods = Goods(kStock);
    m_value.m_nDataKind = 4;
    std::vector<pelvar::DrawCall> calls = Paint();
    EXPECT_TRUE(HasText(Row(calls, 0, 9), "25/12/12"));
    // Each price is compared with the reference of 10 by itself, so one bar shows three colours:
    // the open of 10 is equal, the high of 11 a rise, the low of 9.5 a fall.
    EXPECT_TRUE(Has(Row(calls, 1, 9), "10.00", Skin("equal")));
    EXPECT_TRUE(Has(Row(calls, 2, 9), "11.00", Skin("rise")));
    EXPECT_TRUE(Has(Row(calls, 3, 9), "9.50", Skin("fall")));
    // The change is taken from the close: (10.2 - 10) / 10 is 2 percent.
    EXPECT_TRUE(Has(Row(calls, 5, 9), "+2.00", Skin("rise")));
    EXPECT_TRUE(HasText(Row(calls, 8, 9), "换手率"));
    EXPECT_TRUE(HasText(Row(calls, 8, 9), "0.00%")); // no circulating shares known

    m_value.m_pGoods = Goods(kIndex);
    calls = Paint();
    // Searched in the whole drawing, not in a row, so the check does not depend on how an index's
    // list is divided.
    EXPECT_TRUE(HasText(calls, "金额"));
    EXPECT_FALSE(HasText(calls, "换手率"));

    // Minute-period bars: a bar of the server date shows its time alone, others the day too.
    m_value.m_pGoods = Goods(kStock);
    m_value.m_nDataKind = 3;
    bar.dwTime = 2512151030u;
    m_value.SetKLineBar(&bar);
    EXPECT_TRUE(HasText(Row(Paint(), 0, 9), "10:30"));
    // Same kind and same hour, but three days before the server date, so the day is put in front.
    bar.dwTime = 2512121030u;
    m_value.SetKLineBar(&bar);
    EXPECT_TRUE(HasText(Row(Paint(), 0, 9), "12/10:30"));
}

TEST_F(ValueWndTest, DraggedByAnyPointButTheCloseButtonWhichHidesAndTellsTheChart)
{
    // Moved away from the screen's origin, so client and screen coordinates differ and a mix-up of
    // the two would show.
    m_value.SetWindowPos(nullptr, 200, 100, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_SHOWWINDOW);
    const CRect rcClose(m_value.GetCloseButton()->GetRect());
    CPoint ptClose = rcClose.CenterPoint();
    CPoint ptScreen = ptClose;
    m_value.ClientToScreen(&ptScreen);
    // WM_NCHITTEST takes screen coordinates. HTCLIENT lets the mouse messages through to the close
    // button; HTCAPTION makes Windows treat the point as a title bar and move the window.
    EXPECT_EQ(HTCLIENT, m_value.SendMessage(WM_NCHITTEST, 0, MAKELPARAM(ptScreen.x, ptScreen.y)));
    CPoint ptBody(20, 60);
    m_value.ClientToScreen(&ptBody);
    EXPECT_EQ(HTCAPTION, m_value.SendMessage(WM_NCHITTEST, 0, MAKELPARAM(ptBody.x, ptBody.y)));

    // The mouse messages, unlike the hit test, take client coordinates.
    const LPARAM lp = MAKELPARAM(ptClose.x, ptClose.y);
    m_value.SendMessage(WM_MOUSEMOVE, 0, lp);
    m_value.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, lp);
    m_value.SendMessage(WM_LBUTTONUP, 0, lp);
    EXPECT_FALSE(m_value.IsWindowVisible());
    // The bar is hidden when the release returns, but the owner's notice is waited for, as it may
    // still be in the queue.
    ASSERT_TRUE(pelvar::PumpUntil([&] { return !m_owner.Of(WM_VALUEWND_CLOSED).empty(); }));
    EXPECT_EQ(0u, m_owner.Of(WM_VALUEWND_CLOSED)[0].wParam);
}

TEST_F(ValueWndTest, KeysTravelOnToTheChart)
{
    m_value.SendMessage(WM_KEYDOWN, VK_DOWN, 1);
    m_value.SendMessage(WM_CHAR, 'a', 1);
    m_value.SendMessage(WM_KEYUP, VK_DOWN, 1);
    // Waits for at least three and then asks for exactly three, so a key handed on twice fails the
    // test. The order must hold too: down, character, up.
    ASSERT_TRUE(pelvar::PumpUntil([&] { return m_owner.messages.size() >= 3; }));
    ASSERT_EQ(3u, m_owner.messages.size());
    EXPECT_EQ(static_cast<UINT>(WM_KEYDOWN), m_owner.messages[0].msg);
    EXPECT_EQ(static_cast<WPARAM>(VK_DOWN), m_owner.messages[0].wParam);
    EXPECT_EQ(static_cast<UINT>(WM_CHAR), m_owner.messages[1].msg);
    EXPECT_EQ(static_cast<WPARAM>('a'), m_owner.messages[1].wParam);
    EXPECT_EQ(static_cast<UINT>(WM_KEYUP), m_owner.messages[2].msg);
}

TEST_F(ValueWndTest, ScreenshotHasTransparentCorners)
{
    m_value.m_pGoods = Goods(kStock);
    m_value.m_dRefPrice = 10;
    const MinuteBar bar = MakeMinute(2512151030u, 10.12);
    m_value.SetMinuteBar(&bar);
    m_value.SetWindowPos(nullptr, 100, 80, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_SHOWWINDOW);
    m_value.UpdateWindow();
    pelvar::ProcessPendingEvents();
    CRect rc;
    m_value.GetClientRect(&rc);
    const HWND hWnd = m_value.GetSafeHwnd();
    // The top byte is the alpha. Two opposite corners must be transparent, while a point in the
    // middle near the top is opaque.
    EXPECT_EQ(0u, pelvar::GetComposedWindowPixel(hWnd, 0, 0) >> 24);
    EXPECT_EQ(0u, pelvar::GetComposedWindowPixel(hWnd, rc.right - 1, rc.bottom - 1) >> 24);
    EXPECT_EQ(0xFFu, pelvar::GetComposedWindowPixel(hWnd, rc.Width() / 2, 8) >> 24);
    EXPECT_TRUE(pelvar::SaveWindowPng(hWnd, testsupport::ScreenshotPath("chart_valuebar.png")));

    // The window stays on screen; mode and kind are set before LoadSkin so that the skin is taken
    // for the daily list.
    m_value.m_nMode = CValueWnd::MODE_KLINE;
    m_value.m_nDataKind = 4;
    m_value.LoadSkin();
    DayBar day{};
    day.dwTime = 20251212;
    day.dOpen = 10;
    day.dHigh = 10.5;
    day.dLow = 9.8;
    day.dClose = 10.3;
    day.dVolume = 123456;
    day.dAmount = 126000000;
    m_value.SetKLineBar(&day);
    m_value.UpdateWindow();
    // Lets the pending drawing finish before the picture is saved.
    pelvar::ProcessPendingEvents();
    EXPECT_TRUE(
        pelvar::SaveWindowPng(hWnd, testsupport::ScreenshotPath("chart_valuebar_kline.png")));
}

} // namespace valuewndtest
