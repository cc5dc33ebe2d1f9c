// The rich edit: coloured runs painted in their colours on its own background, positions and
// the limit in characters, and change notifications as its event mask asks.
#include "platform/win/controls/StdControls.h"
#include "tests/platform/wingui/GuiTestSupport.h"
#include "tests/support/TestSupport.h"

using namespace guitest;

namespace
{

class RichEditTest : public GuiTest
{
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        parent = Track(CreateTestWindow(WS_POPUP | WS_VISIBLE, 30, 30, 360, 200, nullptr,
                                        [this](HWND, UINT m, WPARAM w, LPARAM, LRESULT& r)
                                        {
                                            if (m != WM_COMMAND)
                                                return false;
                                            notes.push_back(HIWORD(w));
                                            r = 0;
                                            return true;
                                        }));
        ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE | ES_MULTILINE, CRect(10, 10, 330, 150),
                                CWnd::FromHandle(parent), 1050));
    }
    void TearDown() override
    {
        edit.DestroyWindow();
        GuiTest::TearDown();
    }
    // Appends a run of text in a colour and size, the way a log view builds its lines.
    void Append(const char* text, COLORREF colour, int twips = 0)
    {
        const long end = static_cast<long>(edit.GetWindowTextLength()) + 8;
        edit.SetSel(end, end); // past the end: the caret goes to the end
        CHARFORMAT cf{};
        cf.cbSize = sizeof cf;
        cf.dwMask = CFM_COLOR | (twips ? CFM_SIZE : 0);
        cf.crTextColor = colour;
        cf.yHeight = twips;
        edit.SetSelectionCharFormat(cf);
        edit.ReplaceSel(text);
    }
    int Count(WORD code) const
    {
        return static_cast<int>(std::count(notes.begin(), notes.end(), code));
    }

    HWND parent = nullptr;
    CRichEditCtrl edit;
    std::vector<WORD> notes;
};

bool NearHue(COLORREF a, COLORREF b)
{
    return std::abs(GetRValue(a) - GetRValue(b)) < 40 &&
           std::abs(GetGValue(a) - GetGValue(b)) < 40 && std::abs(GetBValue(a) - GetBValue(b)) < 40;
}

TEST_F(RichEditTest, ColouredRunsArePaintedInTheirColours)
{
    const COLORREF back = RGB(255, 250, 220), red = RGB(230, 0, 0), green = RGB(0, 150, 0),
                   blue = RGB(0, 0, 230);
    CHARFORMAT cf{};
    cf.cbSize = sizeof cf;
    cf.dwMask = CFM_COLOR;
    cf.crTextColor = RGB(0, 0, 0);
    ASSERT_TRUE(edit.SetDefaultCharFormat(cf));
    EXPECT_EQ(edit.SetBackgroundColor(FALSE, back), GetSysColor(COLOR_WINDOW));
    edit.SetReadOnly(TRUE);
    Append("上涨", red, 360);
    Append("平盘", green, 360);
    Append("下跌", blue, 360);
    Append("\r\n成交", RGB(0, 0, 0), 360);
    edit.Invalidate();
    pelvar::ProcessPendingEvents();
    ASSERT_TRUE(
        pelvar::SaveWindowPng(edit.m_hWnd, testsupport::ScreenshotPath("pelvar-richedit.png")));

    EXPECT_EQ(pelvar::GetWindowPixel(edit.m_hWnd, 300, 130), back);
    // Each run is drawn in its colour, left to right in the first line.
    int firstX[3] = {-1, -1, -1};
    int counts[3] = {};
    const COLORREF colours[3] = {red, green, blue};
    for (int x = 0; x < 320; ++x)
        for (int y = 0; y < 40; ++y)
        {
            const COLORREF c = pelvar::GetWindowPixel(edit.m_hWnd, x, y);
            for (int i = 0; i < 3; ++i)
                if (NearHue(c, colours[i]))
                {
                    ++counts[i];
                    if (firstX[i] < 0)
                        firstX[i] = x;
                }
        }
    for (int i = 0; i < 3; ++i)
        EXPECT_GT(counts[i], 40) << i;
    EXPECT_LT(firstX[0], firstX[1]);
    EXPECT_LT(firstX[1], firstX[2]);
    // The runs are large: two characters of 24 pixels each.
    EXPECT_GE(firstX[1] - firstX[0], 40);

    // The format of a run reads back.
    edit.SetSel(2, 3);
    CHARFORMAT got{};
    got.cbSize = sizeof got;
    edit.GetSelectionCharFormat(got);
    EXPECT_EQ(got.crTextColor, green);
    EXPECT_FALSE(got.dwEffects & CFE_AUTOCOLOR);
    EXPECT_EQ(got.yHeight, 360);
    CHARFORMAT def{};
    def.cbSize = sizeof def;
    edit.GetDefaultCharFormat(def);
    EXPECT_EQ(def.crTextColor, RGB(0, 0, 0));
}

TEST_F(RichEditTest, PositionsAndTheLimitCountCharacters)
{
    edit.SetWindowText("涨跌\r\n幅度");
    EXPECT_EQ(edit.GetLineCount(), 2);
    edit.SetSel(0, 2);
    EXPECT_EQ(std::string(edit.GetSelText().GetString()), "涨跌");
    CString part;
    edit.GetTextRange(1, 5, part);
    EXPECT_EQ(std::string(part.GetString()), "跌\r幅度"); // a line end is one character
    long s = 0, e = 0;
    edit.SetSel(0, -1);
    edit.GetSel(s, e);
    EXPECT_EQ(s, 0);
    EXPECT_EQ(e, 5);

    // The limit counts characters, Chinese or not.
    edit.SetWindowText("");
    edit.LimitText(6);
    edit.ReplaceSel("备注内容很长超过限制");
    CString text;
    edit.GetWindowText(text);
    EXPECT_EQ(std::string(text.GetString()), "备注内容很长");
    EXPECT_EQ(Count(EN_MAXTEXT), 1);
}

TEST_F(RichEditTest, ChangesAreToldOnlyAsTheEventMaskAsks)
{
    edit.SetFocus();
    ::SendMessage(edit.m_hWnd, WM_CHAR, 'a', 1);
    edit.SetWindowText("x");
    EXPECT_EQ(Count(EN_CHANGE), 0);
    EXPECT_EQ(Count(EN_UPDATE), 0);
    EXPECT_EQ(edit.SetEventMask(ENM_CHANGE), static_cast<DWORD>(ENM_NONE));
    ::SendMessage(edit.m_hWnd, WM_CHAR, 'b', 1);
    EXPECT_EQ(Count(EN_CHANGE), 1);
    EXPECT_EQ(Count(EN_UPDATE), 0);
    // Read-only refuses typing but not the program's text.
    edit.SetReadOnly(TRUE);
    ::SendMessage(edit.m_hWnd, WM_CHAR, 'c', 1);
    edit.SetWindowText("只读");
    CString text;
    edit.GetWindowText(text);
    EXPECT_EQ(std::string(text.GetString()), "只读");
    EXPECT_EQ(Count(EN_CHANGE), 2);
}

} // namespace
