// The date-time picker: values set and read back, the range, field editing by keys and digits,
// the drop-down calendar, and DTN_DATETIMECHANGE for the user's changes only.
#include "platform/win/controls/StdControls.h"
#include "tests/platform/wingui/GuiTestSupport.h"
#include "tests/support/TestSupport.h"

using namespace guitest;

namespace
{

class DateTimeTest : public GuiTest
{
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        parent = Track(CreateTestWindow(WS_POPUP | WS_VISIBLE, 30, 30, 320, 240, nullptr,
                                        [this](HWND, UINT m, WPARAM, LPARAM l, LRESULT& r)
                                        {
                                            if (m != WM_NOTIFY)
                                                return false;
                                            auto* hdr = reinterpret_cast<NMHDR*>(l);
                                            codes.push_back(hdr->code);
                                            if (hdr->code == DTN_DATETIMECHANGE)
                                                changes.push_back(
                                                    reinterpret_cast<NMDATETIMECHANGE*>(l)->st);
                                            r = 0;
                                            return true;
                                        }));
        ASSERT_TRUE(picker.Create(WS_CHILD | WS_VISIBLE | WS_BORDER, CRect(10, 10, 130, 32),
                                  CWnd::FromHandle(parent), 608));
    }
    void TearDown() override
    {
        picker.DestroyWindow();
        GuiTest::TearDown();
    }
    std::string Text() const
    {
        char buf[64] = {};
        ::GetWindowText(picker.m_hWnd, buf, sizeof buf);
        return buf;
    }
    static int Ymd(const SYSTEMTIME& st) { return st.wYear * 10000 + st.wMonth * 100 + st.wDay; }
    int Value() const
    {
        SYSTEMTIME st{};
        EXPECT_EQ(picker.GetTime(&st), static_cast<DWORD>(GDT_VALID));
        return Ymd(st);
    }
    void Key(UINT vk) { ::SendMessage(picker.m_hWnd, WM_KEYDOWN, vk, 0); }
    void Char(char c) { ::SendMessage(picker.m_hWnd, WM_CHAR, static_cast<unsigned char>(c), 0); }
    int Count(UINT code) const
    {
        return static_cast<int>(std::count(codes.begin(), codes.end(), code));
    }

    HWND parent = nullptr;
    CDateTimeCtrl picker;
    std::vector<UINT> codes;
    std::vector<SYSTEMTIME> changes;
};

TEST_F(DateTimeTest, ValuesRoundTripAndStayInTheRange)
{
    ASSERT_TRUE(picker.SetTime(COleDateTime(2024, 3, 5, 0, 0, 0)));
    EXPECT_EQ(Value(), 20240305);
    EXPECT_EQ(Text(), "2024/3/5");
    COleDateTime ole;
    ASSERT_TRUE(picker.GetTime(ole));
    EXPECT_EQ(ole.GetYear(), 2024);
    EXPECT_EQ(ole.GetMonth(), 3);
    EXPECT_EQ(ole.GetDay(), 5);
    CTime t;
    ASSERT_EQ(picker.GetTime(t), static_cast<DWORD>(GDT_VALID));
    EXPECT_EQ(t.GetDayOfWeek(), 3); // a Tuesday
    SYSTEMTIME st{};
    picker.GetTime(&st);
    EXPECT_EQ(st.wDayOfWeek, 2);

    // Dates that do not exist are refused and leave the value.
    SYSTEMTIME bad{2023, 2, 0, 29, 0, 0, 0, 0};
    EXPECT_FALSE(picker.SetTime(&bad));
    EXPECT_EQ(Value(), 20240305);
    // No date needs DTS_SHOWNONE.
    EXPECT_FALSE(picker.SetTime(static_cast<const SYSTEMTIME*>(nullptr)));

    const COleDateTime lo(2024, 1, 10, 0, 0, 0), hi(2024, 6, 30, 0, 0, 0);
    ASSERT_TRUE(picker.SetRange(&lo, &hi));
    COleDateTime gotLo, gotHi;
    EXPECT_EQ(picker.GetRange(&gotLo, &gotHi), static_cast<DWORD>(GDTR_MIN | GDTR_MAX));
    EXPECT_EQ(gotLo.GetDay(), 10);
    EXPECT_EQ(gotHi.GetMonth(), 6);
    EXPECT_TRUE(picker.SetTime(COleDateTime(2023, 12, 1, 0, 0, 0)));
    EXPECT_EQ(Value(), 20240110);
    EXPECT_TRUE(picker.SetTime(COleDateTime(2025, 1, 1, 0, 0, 0)));
    EXPECT_EQ(Value(), 20240630);
    // A bound after the other is refused.
    EXPECT_FALSE(picker.SetRange(&hi, &lo));
    // Setting values never tells the parent.
    EXPECT_TRUE(changes.empty());

    picker.SetFormat("yyyy-MM-dd ddd");
    EXPECT_EQ(Text(), "2024-06-30 周日");
}

TEST_F(DateTimeTest, KeysAndDigitsEditTheChosenFieldAndTellTheParent)
{
    picker.SetTime(COleDateTime(2024, 1, 31, 0, 0, 0));
    picker.SetFocus();
    Key(VK_RIGHT); // month
    Key(VK_UP);
    EXPECT_EQ(Value(), 20240229); // the day follows the shorter month
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(Ymd(changes[0]), 20240229);
    Key(VK_DOWN);
    Key(VK_DOWN);
    EXPECT_EQ(Value(), 20241229); // months wrap within the year
    Key(VK_RIGHT);                // day
    Char('0');
    Char('7');
    EXPECT_EQ(Value(), 20241207);
    Key(VK_LEFT);
    Key(VK_LEFT); // year
    for (char c : std::string("2019"))
        Char(c);
    EXPECT_EQ(Value(), 20191207);
    EXPECT_EQ(Ymd(changes.back()), 20191207);
    // A digit no other can follow completes the day; the next one starts it again.
    Key(VK_RIGHT);
    Key(VK_RIGHT);
    Char('4');
    EXPECT_EQ(Value(), 20191204);
    Char('5');
    EXPECT_EQ(Value(), 20191205);

    // The range holds for the user too.
    const COleDateTime lo(2019, 12, 1, 0, 0, 0), hi(2019, 12, 20, 0, 0, 0);
    picker.SetRange(&lo, &hi);
    const size_t before = changes.size();
    Key(VK_LEFT);
    Key(VK_LEFT);
    Key(VK_UP);
    EXPECT_EQ(Value(), 20191220);
    EXPECT_EQ(changes.size(), before + 1);
    Key(VK_UP); // already at the bound: no change, no notification
    EXPECT_EQ(changes.size(), before + 1);

    // The chosen field shows in the selection colours while focused.
    picker.Invalidate();
    pelvar::ProcessPendingEvents();
    int highlighted = 0;
    for (int x = 0; x < 120; ++x)
        highlighted += pelvar::GetWindowPixel(picker.m_hWnd, x, 11) == GetSysColor(COLOR_HIGHLIGHT);
    EXPECT_GT(highlighted, 5);
}

TEST_F(DateTimeTest, DropDownCalendarPicksADay)
{
    picker.SetTime(COleDateTime(2024, 3, 5, 0, 0, 0));
    const COleDateTime hi(2024, 3, 20, 0, 0, 0);
    picker.SetRange(nullptr, &hi);
    // The drop button is at the right edge.
    ::SendMessage(picker.m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(112, 10));
    HWND cal = reinterpret_cast<HWND>(::SendMessage(picker.m_hWnd, DTM_GETMONTHCAL, 0, 0));
    ASSERT_NE(cal, nullptr);
    EXPECT_TRUE(IsWindowVisible(cal));
    EXPECT_EQ(Count(DTN_DROPDOWN), 1);
    RECT pr, cr;
    GetWindowRect(picker.m_hWnd, &pr);
    GetWindowRect(cal, &cr);
    EXPECT_EQ(cr.top, pr.bottom);
    pelvar::ProcessPendingEvents();
    ASSERT_TRUE(pelvar::SaveWindowPng(cal, testsupport::ScreenshotPath("pelvar-date-drop.png")));

    // March 2024 starts on a Friday: day 22 is in the fourth row, past the range: refused.
    auto cell = [](int row, int col) { return MAKELPARAM(col * 24 + 12, 22 + (row + 1) * 18 + 9); };
    ::SendMessage(cal, WM_LBUTTONDOWN, MK_LBUTTON, cell(3, 5));
    EXPECT_TRUE(IsWindow(cal));
    EXPECT_EQ(Value(), 20240305);
    // Day 15: third row, Friday.
    ::SendMessage(cal, WM_LBUTTONDOWN, MK_LBUTTON, cell(2, 5));
    EXPECT_EQ(Value(), 20240315);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(Ymd(changes[0]), 20240315);
    EXPECT_FALSE(IsWindow(cal));
    EXPECT_EQ(Count(DTN_CLOSEUP), 1);
    // The change comes before the close.
    EXPECT_LT(std::find(codes.begin(), codes.end(), DTN_DATETIMECHANGE) - codes.begin(),
              std::find(codes.begin(), codes.end(), DTN_CLOSEUP) - codes.begin());

    // A click outside closes it without a change.
    ::SendMessage(picker.m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(112, 10));
    cal = reinterpret_cast<HWND>(::SendMessage(picker.m_hWnd, DTM_GETMONTHCAL, 0, 0));
    ASSERT_NE(cal, nullptr);
    ::SendMessage(cal, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(-20, -20));
    EXPECT_FALSE(IsWindow(cal));
    EXPECT_EQ(changes.size(), 1u);
    EXPECT_EQ(Count(DTN_CLOSEUP), 2);
}

} // namespace
