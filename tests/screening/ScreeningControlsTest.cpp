// The range slider, the value pop-up, the naming dialog and the fly tip of the screening page,
// driven through their message entry points offscreen.
#include "platform/win/gdi/Image.h"
#include "screening/XGUserCondManager.h"
#include "screening/controls/RangeSlider.h"
#include "screening/dialogs/DlgFlyTip.h"
#include "screening/dialogs/DlgInputCondName.h"
#include "screening/dialogs/DlgPop.h"
#include "ui/dialogs/DlgWarning.h"
#include "tests/screening/ScreeningUiSupport.h"

#include <cmath>
#include <functional>

namespace screeningcontrolstest
{

using screeningui::ScreeningUiTest;

// A parent keeping what its slider tells it; the background request is answered with a fill.
class SliderParent : public testsupport::RecordingWindow<CWnd>
{
public:
    SliderParent()
    {
        const UINT nRange = CRangeSlider::GetRangeMessage();
        filter = [nRange](UINT n) { return n == nRange || n == WM_XG_RANGE_RELEASED; };
    }
};

class RangeSliderTest : public ScreeningUiTest
{
protected:
    void SetUp() override
    {
        ScreeningUiTest::SetUp();
        ASSERT_TRUE(m_parent.CreateEx(0, nullptr, "parent", WS_CHILD | WS_VISIBLE, 0, 0, 600, 200,
                                      m_main.GetSafeHwnd(), nullptr));
        ASSERT_TRUE(m_slider.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP, CRect(0, 0, 400, 58),
                                    &m_parent, 2000));
        m_slider.SetHistogramMode(TRUE);
        m_slider.SetNameUnit("公司运营", "自定义");
        m_slider.SetRange(0, 10);
        m_slider.SetSelection(2, 5);
        PaintNow();
        m_parent.messages.clear();
    }
    void TearDown() override
    {
        m_slider.DestroyWindow();
        m_parent.DestroyWindow();
        ScreeningUiTest::TearDown();
    }
    void PaintNow()
    {
        ::RedrawWindow(m_slider.GetSafeHwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    }
    // A drag of one thumb from its centre to x.
    void Drag(int nPart, int x)
    {
        const CPoint ptFrom =
            (nPart == 0 ? m_slider.m_rcLowThumb : m_slider.m_rcHighThumb).CenterPoint();
        m_slider.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(ptFrom.x, ptFrom.y));
        m_slider.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x, ptFrom.y));
        m_slider.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(x, ptFrom.y));
        PaintNow();
    }
    // The drawing calls of one paint straight into a DC of the slider's window (the paint
    // handler's own goes through an off-screen buffer).
    std::vector<pelvar::DrawCall> RecordPaint()
    {
        pelvar::StartDrawRecording(m_slider.GetSafeHwnd());
        {
            CClientDC dc(&m_slider);
            m_slider.Paint(&dc);
        }
        auto calls = pelvar::TakeDrawRecording(m_slider.GetSafeHwnd());
        pelvar::StopDrawRecording(m_slider.GetSafeHwnd());
        return calls;
    }
    std::vector<WPARAM> RangeReports() const
    {
        return m_parent.WParamsOf(CRangeSlider::GetRangeMessage());
    }

    SliderParent m_parent;
    CRangeSlider m_slider;
};

TEST_F(RangeSliderTest, ThumbsStopAtEachOtherAndReleaseReportsTheUnitOnce)
{
    ASSERT_GT(m_slider.m_nTrackWidth, 0);
    const CImage* pUp = CResourceManager::getInstance()->GetAppImage("xuangu_rangeslider_up");
    ASSERT_NE(pUp, nullptr);
    EXPECT_EQ(m_slider.m_nThumbWidth, pUp->GetWidth()); // the image decides the thumb

    Drag(0, 390); // far past the high thumb
    EXPECT_DOUBLE_EQ(m_slider.m_dLow, 5.0);
    EXPECT_DOUBLE_EQ(m_slider.m_dHigh, 5.0);
    const auto released = m_parent.Of(WM_XG_RANGE_RELEASED);
    ASSERT_EQ(released.size(), 1u);
    EXPECT_STREQ(reinterpret_cast<const char*>(released[0].wParam), "自定义");
    EXPECT_EQ(reinterpret_cast<HWND>(released[0].lParam), m_slider.GetSafeHwnd());
    EXPECT_EQ(RangeReports(), std::vector<WPARAM>{0});

    m_slider.SetSelection(2, 5);
    PaintNow();
    Drag(1, 0); // far before the low thumb
    EXPECT_DOUBLE_EQ(m_slider.m_dHigh, 2.0);
    EXPECT_DOUBLE_EQ(m_slider.m_dLow, 2.0);

    // A press between the thumbs starts nothing: no release notice.
    m_parent.messages.clear();
    m_slider.SetSelection(2, 8);
    PaintNow();
    const int xBetween = (m_slider.m_rcLowThumb.right + m_slider.m_rcHighThumb.left) / 2;
    m_slider.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(xBetween, 20));
    m_slider.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(xBetween, 20));
    EXPECT_TRUE(m_parent.Of(WM_XG_RANGE_RELEASED).empty());
}

TEST_F(RangeSliderTest, KeysStepBothValuesOrWithShiftOnlyTheHighOne)
{
    const double s = 10.0 / m_slider.m_nTrackWidth;
    m_slider.SendMessage(WM_KEYDOWN, VK_RIGHT, 0);
    EXPECT_NEAR(m_slider.m_dLow, 2 + s, s / 2);
    EXPECT_NEAR(m_slider.m_dHigh, 5 + s, s / 2);
    pelvar::SimulateKey(VK_SHIFT, true);
    const double dLow = m_slider.m_dLow;
    m_slider.SendMessage(WM_KEYDOWN, VK_RIGHT, 0);
    pelvar::SimulateKey(VK_SHIFT, false);
    EXPECT_DOUBLE_EQ(m_slider.m_dLow, dLow);
    EXPECT_NEAR(m_slider.m_dHigh, 5 + 2 * s, s / 2);
    EXPECT_EQ(RangeReports(), (std::vector<WPARAM>{2, 1}));
    EXPECT_EQ(m_slider.SendMessage(WM_GETDLGCODE, 0, 0), DLGC_WANTARROWS);
}

// Limits and geometry that give no scale: nothing divides by them and the face still paints.
struct DegenerateCase
{
    const char* name;
    double dMin, dMax;
    int cx;      // slider width (a narrow one leaves no track)
    int largest; // largest count of the histogram
};

TEST_F(RangeSliderTest, DegenerateScalesPaintAndIgnoreDragsAndKeys)
{
    const DegenerateCase cases[] = {
        {"equal limits", 4, 4, 400, 50},
        {"no track", 0, 10, 100, 50},
        {"largest count 1", 0, 10, 400, 1},
    };
    for (const DegenerateCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_slider.MoveWindow(0, 0, c.cx, 58, FALSE);
        m_slider.m_dMin = c.dMin;
        m_slider.m_dMax = c.dMax;
        m_slider.m_dLow = c.dMin;
        m_slider.m_dHigh = c.dMax;
        CWordArray counts;
        for (WORD w : {0, 1, 1, 0})
            counts.Add(static_cast<WORD>(std::min<int>(w, c.largest)));
        m_slider.SetDistribution(c.largest, counts);
        PaintNow();
        const auto calls = RecordPaint();
        EXPECT_FALSE(calls.empty());
        for (const auto& call : calls)
        {
            EXPECT_LT(std::abs(call.rect.left), 100000) << call.op;
        }
        const double dLow = m_slider.m_dLow;
        const double dHigh = m_slider.m_dHigh;
        m_slider.SendMessage(WM_KEYDOWN, VK_RIGHT, 0);
        if (c.dMax <= c.dMin || m_slider.m_nTrackWidth <= 0)
        {
            Drag(1, 0);
            EXPECT_DOUBLE_EQ(m_slider.m_dLow, dLow);
            EXPECT_DOUBLE_EQ(m_slider.m_dHigh, dHigh);
        }
        EXPECT_TRUE(std::isfinite(m_slider.m_dLow) && std::isfinite(m_slider.m_dHigh));
    }
    // Equal limits show both thumbs disabled.
    m_slider.m_dMin = m_slider.m_dMax = 4;
    const CImage* pDisabled =
        CResourceManager::getInstance()->GetAppImage("xuangu_rangeslider_disable");
    EXPECT_EQ(m_slider.GetThumbImage(0), pDisabled);
    EXPECT_EQ(m_slider.GetThumbImage(1), pDisabled);
}

TEST(RangeSliderValues, BoxesCutToOneDecimalAndBarsKeepAPixelFloor)
{
    EXPECT_EQ(CRangeSlider::FormatBoxValue(3.97), "3.9");
    EXPECT_EQ(CRangeSlider::FormatBoxValue(-3.97), "-3.9");
    EXPECT_EQ(CRangeSlider::FormatBoxValue(8.91), "8.9");
    EXPECT_EQ(CRangeSlider::FormatBoxValue(NAN), "0.0");
    struct
    {
        int count, largest, height, expected;
    } bars[] = {
        {0, 100, 25, 1},  {1, 100, 25, 1}, {100, 100, 25, 25}, {10, 100, 25, 12},
        {1, 1, 25, 1},    {0, 0, 25, 1},   {500, 100, 25, 25}, // a damaged count stays inside
        {100, 100, 0, 1},
    };
    for (const auto& b : bars)
        EXPECT_EQ(CRangeSlider::BarHeight(b.count, b.largest, b.height), b.expected)
            << b.count << "/" << b.largest;
}

TEST_F(RangeSliderTest, HistogramBarsAndBoxTextsAreDrawn)
{
    m_slider.SetSelection(3.97, 8.91);
    CWordArray counts;
    for (WORD w : {0, 1, 10, 100})
        counts.Add(w);
    m_slider.SetDistribution(100, counts);
    PaintNow();
    const auto calls = RecordPaint();
    std::vector<int> heights;
    bool bLow = false;
    bool bHigh = false;
    const COLORREF clrBar = CResourceManager::getInstance()->GetAppColor("frame_active");
    for (const auto& call : calls)
    {
        if (call.op == "FillRect" && call.color == clrBar)
            heights.push_back(call.rect.bottom - call.rect.top);
        bLow = bLow || call.text == "3.9";
        bHigh = bHigh || call.text == "8.9";
    }
    ASSERT_EQ(heights.size(), 4u);
    EXPECT_EQ(heights[0], 1);
    EXPECT_EQ(heights[1], 1);
    EXPECT_EQ(heights[3], m_slider.m_rcHistogram.Height());
    EXPECT_TRUE(bLow);
    EXPECT_TRUE(bHigh);
}

// ---- the value pop-up ----

class DlgPopTest : public ScreeningUiTest
{
protected:
    void SetUp() override
    {
        ScreeningUiTest::SetUp();
        ASSERT_TRUE(m_block.CreateEx(0, nullptr, "block", WS_CHILD | WS_VISIBLE, 10, 10, 600, 400,
                                     m_page.GetSafeHwnd(), nullptr));
    }
    void TearDown() override
    {
        CDlgPop::ForgetOwner(&m_block);
        m_block.DestroyWindow();
        ScreeningUiTest::TearDown();
    }
    CDlgPop& Open(const char* pszCategory, int nSource = 0, const char* pszSetName = "")
    {
        CDlgPop& pop = CDlgPop::GetInstance();
        pop.Hide();
        CXGCondSet set;
        EXPECT_TRUE(CXGCondManager::GetInstance().FindSet(pszCategory, set)) << pszCategory;
        pop.SetOwners(&m_page, &m_block);
        pop.SetConditionSet(set);
        pop.SetSource(nSource, nSource == 1 ? CString(pszSetName) : CString(pszCategory));
        pop.ShowAt(CRect(200, 20, 240, 50), 13);
        return pop;
    }

    CWnd m_block;
};

TEST_F(DlgPopTest, OneChoiceAndACustomRangeOpenOnTheSlider)
{
    SetDistribution("公司运营", 0, 10, {1, 2, 3});
    CDlgPop& pop = Open("公司运营"); // only "自定义"
    EXPECT_TRUE(pop.IsRangeMode());
    EXPECT_EQ(pop.GetContentHeight(), 50);
    ASSERT_NE(pop.GetSlider(), nullptr);
    EXPECT_TRUE(pop.GetSlider()->IsWindowVisible());
    EXPECT_EQ(pop.GetSlider()->m_arrCounts.GetSize(), 3);

    CDlgPop& list = Open("总股本"); // four ranges and "自定义"
    EXPECT_FALSE(list.IsRangeMode());
    EXPECT_TRUE(list.HasListButton());
    EXPECT_EQ(list.GetChoices().size(), 4u);
    EXPECT_TRUE(list.GetButton(CDlgPop::BTN_CUSTOM).IsVisible());
    // The window is layered with the key colour.
    EXPECT_NE(list.GetExStyle() & WS_EX_LAYERED, 0u);
}

TEST(DlgPopLayout, TwentyChoicesOfFortyPixelsWrapInRowsOfFive)
{
    std::vector<int> widths(20, 40);
    std::vector<CDlgPop::Choice> choices(20);
    int W = 325;
    int nRows = 0;
    EXPECT_TRUE(CDlgPop::PlaceChoices(widths, 12, 13, W, nRows, choices));
    EXPECT_EQ(nRows, 4);
    for (int i = 0; i < 20; ++i)
    {
        EXPECT_EQ(choices[i].rect.left, 10 + (i % 5) * 55) << i;
        EXPECT_EQ(choices[i].rect.top, 13 + (i / 5) * 25) << i;
        EXPECT_EQ(choices[i].rect.Width(), 40);
    }
    // One row: no wrap.
    std::vector<CDlgPop::Choice> few(3);
    W = 390;
    EXPECT_FALSE(CDlgPop::PlaceChoices({40, 30, 20}, 12, 13, W, nRows, few));
    EXPECT_EQ(nRows, 1);
}

TEST_F(DlgPopTest, ConfirmOnAnInvertedSliderSendsNegatedScaledBounds)
{
    CDlgPop& pop = Open("总股本");
    ASSERT_EQ(CXGCondManager::GetInstance().GetUnitScale("总股本"), 10000);
    pop.OnCustom();
    EXPECT_TRUE(pop.IsRangeMode());
    EXPECT_TRUE(pop.GetButton(CDlgPop::BTN_CONFIRM).IsVisible());
    CRangeSlider& slider = *pop.GetSlider();
    slider.m_dMin = 0;
    slider.m_dMax = 10;
    slider.SetSelection(2, 5);
    pop.m_bInverted = true;
    pop.OnConfirm();
    pop.m_bInverted = false;
    pelvar::ProcessPendingEvents();
    const auto items = m_page.Items();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].GetCate(), "总股本");
    EXPECT_EQ(items[0].GetUnit(), "自定义");
    EXPECT_EQ(items[0].GetValue1(), "-50000");
    EXPECT_EQ(items[0].GetValue2(), "-20000");
    EXPECT_FALSE(pop.IsWindowVisible());
}

TEST_F(DlgPopTest, AChoiceFromASavedSetNamesTheSetFirst)
{
    CDlgPop& pop = Open("总股本", 1, "我的条件");
    ASSERT_FALSE(pop.GetChoices().empty());
    const CDlgPop::Choice choice = pop.GetChoices()[1];
    const CPoint pt = choice.rect.CenterPoint();
    pop.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(pt.x, pt.y));
    pop.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(pt.x, pt.y));
    pelvar::ProcessPendingEvents();
    const std::vector<UINT> ids = m_page.Ids();
    ASSERT_EQ(ids, (std::vector<UINT>{WM_XG_SAVED_SET_SOURCE, WM_XG_CONDITION_CHOSEN}));
    EXPECT_EQ(*reinterpret_cast<CString*>(m_page.messages[0].lParam), "我的条件");
    EXPECT_EQ(m_page.Items()[0].GetUnit(), choice.caption);
    EXPECT_FALSE(pop.IsWindowVisible());
    EXPECT_EQ(pop.GetSource(), 0);
}

// A choice clicked with the mouse, as a user does: the press and release reach the pop-up
// through the window system and the choice goes to the page.
TEST_F(DlgPopTest, AChoiceClickedWithTheMouseGoesToThePage)
{
    CDlgPop& pop = Open("总股本");
    ASSERT_EQ(pop.GetChoices().size(), 4u);
    const CDlgPop::Choice choice = pop.GetChoices()[2];
    const CPoint pt = choice.rect.CenterPoint();
    const HWND hPop = pop.GetSafeHwnd();
    pelvar::SimulateMouse(hPop, WM_MOUSEMOVE, pt);
    pelvar::SimulateMouse(hPop, WM_LBUTTONDOWN, pt);
    pelvar::SimulateMouse(hPop, WM_LBUTTONUP, pt);
    pelvar::ProcessPendingEvents();
    const auto items = m_page.Items();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].GetUnit(), choice.caption);
    EXPECT_FALSE(pop.IsWindowVisible());
}

// The key colour around the bubble is see-through for the mouse as for the eye: the window
// system is given the bubble's shape, and the point over the key belongs to what lies under it.
TEST_F(DlgPopTest, TheKeyColourAroundTheBubbleLetsTheMouseThrough)
{
    CDlgPop& pop = Open("总股本");
    const HWND hPop = pop.GetSafeHwnd();
    ::RedrawWindow(hPop, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    pelvar::ProcessPendingEvents();
    CRect rcPop;
    pop.GetWindowRect(&rcPop);
    ASSERT_EQ(pelvar::GetWindowPixel(hPop, 0, 0), CDlgPop::kKeyColor);
    EXPECT_FALSE(pelvar::WindowShapeContains(hPop, 0, 0));
    EXPECT_NE(::WindowFromPoint(rcPop.TopLeft()), hPop);
    const CPoint ptChoice = pop.GetChoices()[0].rect.CenterPoint();
    ASSERT_NE(pelvar::GetWindowPixel(hPop, ptChoice.x, ptChoice.y), CDlgPop::kKeyColor);
    EXPECT_TRUE(pelvar::WindowShapeContains(hPop, ptChoice.x, ptChoice.y));
    EXPECT_EQ(::WindowFromPoint(rcPop.TopLeft() + ptChoice), hPop);
}

// Under a caption at the left of a block narrower than the bubble, the bubble keeps 4 pixels
// inside the block's left edge and hangs out on the right; a block partly off the screen
// leaves it within the monitor's work area. The arrow still points at the caption.
TEST_F(DlgPopTest, TheBubbleStaysOnTheScreenUnderALeftHandCaption)
{
    MONITORINFO mi{};
    mi.cbSize = sizeof(mi);
    ASSERT_TRUE(
        ::GetMonitorInfo(::MonitorFromWindow(m_main.GetSafeHwnd(), MONITOR_DEFAULTTONEAREST), &mi));
    const CRect rcWork(mi.rcWork);
    struct Case
    {
        int nBlockLeft;    // in the page, which lies at the work area's left
        int nExpectedLeft; // the bubble's, from the work area's left
    };
    for (const Case& c : {Case{0, 4}, Case{20, 24}, Case{-60, 0}})
    {
        m_block.MoveWindow(c.nBlockLeft, 10, 300, 400);
        CDlgPop& pop = Open("股价");
        CRect rcPop;
        pop.GetWindowRect(&rcPop);
        CRect rcBlock;
        m_block.GetWindowRect(&rcBlock);
        ASSERT_GT(rcPop.Width(), rcBlock.Width()) << c.nBlockLeft;
        EXPECT_EQ(rcPop.left - rcWork.left, c.nExpectedLeft) << c.nBlockLeft;
        EXPECT_LE(rcPop.right, rcWork.right) << c.nBlockLeft;
        // Open anchors at (200, 20)-(240, 50) of the block.
        EXPECT_EQ(rcPop.left + pop.GetArrowX(), rcBlock.left + 220) << c.nBlockLeft;
        // The custom range keeps the bubble on the screen as well.
        pop.OnCustom();
        pop.GetWindowRect(&rcPop);
        EXPECT_GE(rcPop.left, rcWork.left) << c.nBlockLeft;
        pop.Hide();
    }
}

TEST_F(DlgPopTest, ScreenshotShowsTheBubbleOverTheKeyColour)
{
    SetDistribution("总股本", 0, 40, {3, 30, 300, 3000, 300, 30, 3, 1, 0, 2});
    CDlgPop& pop = Open("总股本");
    pop.OnCustom();
    pop.GetSlider()->SetSelection(8, 30);
    ::RedrawWindow(pop.GetSafeHwnd(), nullptr, nullptr,
                   RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    pelvar::ProcessPendingEvents();
    const std::string path = testsupport::ScreenshotPath("screening-pop-blue.png");
    EXPECT_TRUE(pelvar::SaveWindowPng(pop.GetSafeHwnd(), path));
    // The corners outside the rounded frame and above the arrow are the key: see-through.
    CRect rc;
    pop.GetClientRect(&rc);
    EXPECT_EQ(pelvar::GetWindowPixel(pop.GetSafeHwnd(), 0, 0), CDlgPop::kKeyColor);
    EXPECT_EQ(pelvar::GetComposedWindowPixel(pop.GetSafeHwnd(), 0, 0) >> 24, 0u);
    EXPECT_EQ(pelvar::GetWindowPixel(pop.GetSafeHwnd(), rc.right - 1, 0), CDlgPop::kKeyColor);
    // The inside is the bubble's, opaque.
    EXPECT_NE(pelvar::GetWindowPixel(pop.GetSafeHwnd(), rc.Width() / 2, rc.Height() - 12),
              CDlgPop::kKeyColor);
    // Both thumbs stand on the slider where the selection puts them.
    CRangeSlider& slider = *pop.GetSlider();
    for (const CRect& rcThumb : {slider.m_rcLowThumb, slider.m_rcHighThumb})
    {
        const int y = slider.m_rcHistogram.bottom - 3;
        const COLORREF clr =
            pelvar::GetWindowPixel(slider.GetSafeHwnd(), rcThumb.CenterPoint().x, y);
        const COLORREF clrThumb = CResourceManager::getInstance()
                                      ->GetAppImage("xuangu_rangeslider_up")
                                      ->GetPixel(slider.m_nThumbWidth / 2, 11);
        EXPECT_EQ(clr, clrThumb);
    }
}

// ---- the naming dialog ----

// A naming dialog that stayed open after its OK is then closed by the answer: it ends with
// IDCANCEL, never with the OK its own OnOK would give.
constexpr INT_PTR kStayed = IDCANCEL;

class DlgInputCondNameTest : public ScreeningUiTest
{
protected:
    // Runs the dialog with the name typed; each warning is answered and its text kept.
    INT_PTR Run(CDlgInputCondName& dialog, const char* pszName, INT_PTR nWarningAnswer)
    {
        pelvar::ScopedModalAnswerer answerer(
            [&](const pelvar::ModalRequest& request, INT_PTR& result)
            {
                if (request.id == IDD_XG_INPUT_COND_NAME)
                {
                    ::SetDlgItemText(request.hwnd, IDC_XG_COND_NAME_EDIT, pszName);
                    ::SendMessage(request.hwnd, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                                  reinterpret_cast<LPARAM>(::GetDlgItem(request.hwnd, IDOK)));
                    result = 99; // ends, without a button, a dialog whose OK was refused
                    return true;
                }
                CString str;
                ::GetWindowText(::GetDlgItem(request.hwnd, 412), str.GetBuffer(256), 256);
                str.ReleaseBuffer();
                CDlgWarning* pWarning = dynamic_cast<CDlgWarning*>(CWnd::FromHandle(request.hwnd));
                m_warnings.push_back(pWarning ? pWarning->GetText() : str);
                result = nWarningAnswer;
                return true;
            });
        return dialog.DoModal();
    }
    std::vector<CString> m_warnings;
};

TEST_F(DlgInputCondNameTest, RefusalsWarnAndSameConditionsAskTheUser)
{
    CXGCondSet saved;
    saved.m_strName = "已存条件";
    CXGCondItem item;
    item.SetCateUnit("综合评级", "A");
    saved.AddItem(item);
    CXGUserCondManager& user = CXGUserCondManager::GetInstance();
    user.RemoveSet("已存条件");
    ASSERT_TRUE(user.AddSet(saved));

    struct Case
    {
        const char* name;
        INT_PTR warningAnswer;
        INT_PTR expected;
        const char* warning;
    } cases[] = {
        {"", IDOK, kStayed, "条件名称不能为空，请重新输入"},
        {"已存条件", IDOK, kStayed, "该条件已存在，请重新输入！"},
        {"新条件", IDCANCEL, kStayed, "已有相同的条件被保存。"},
        {"新条件", IDOK, IDOK, "已有相同的条件被保存。"},
        {"坏\t名", IDOK, kStayed, "条件名称不能含有控制字符，请重新输入"},
        {"   ", IDOK, IDOK, "已有相同的条件被保存。"}, // blanks are a name
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_warnings.clear();
        CDlgInputCondName dialog(&saved);
        EXPECT_EQ(Run(dialog, c.name, c.warningAnswer), c.expected);
        ASSERT_EQ(m_warnings.size(), 1u);
        EXPECT_EQ(m_warnings[0], c.warning);
        if (c.expected == IDOK)
        {
            EXPECT_EQ(dialog.m_strName, c.name);
        }
    }
    // Another set's conditions: no question.
    CXGCondSet other;
    item.SetCateUnit("综合评级", "B");
    other.AddItem(item);
    m_warnings.clear();
    CDlgInputCondName dialog(&other);
    EXPECT_EQ(Run(dialog, "新条件", IDOK), IDOK);
    EXPECT_TRUE(m_warnings.empty());
    user.RemoveSet("已存条件");
}

TEST_F(DlgInputCondNameTest, TheSixtyFirstTypedByteIsRefused)
{
    CDlgInputCondName dialog;
    struct
    {
        UINT ch;
        int held;
        bool refused;
    } cases[] = {
        {'b', 59, false},     {'b', 60, true},
        {0xB0, 60, true}, // a lead byte counts as one
        {VK_BACK, 60, false}, {VK_BACK, 200, false},
        {'c', 200, true}, // a paste made it longer: typing stays refused
    };
    for (const auto& c : cases)
        EXPECT_EQ(CDlgInputCondName::RefusesTypedChar(c.ch, c.held), c.refused)
            << c.ch << " after " << c.held;
    // In the dialog: the message of the edit is swallowed only at the limit, Alt always.
    bool bAt59 = true;
    bool bAt60 = false;
    bool bAlt = false;
    pelvar::ScopedModalAnswerer answerer(
        [&](const pelvar::ModalRequest& request, INT_PTR& result)
        {
            HWND hEdit = ::GetDlgItem(request.hwnd, IDC_XG_COND_NAME_EDIT);
            ::SetWindowText(hEdit, CString('a', 59));
            MSG msg{hEdit, WM_CHAR, 'b', 0, 0, {}};
            bAt59 = dialog.IsTypingRefused(&msg);
            ::SetWindowText(hEdit, CString('a', 60));
            bAt60 = dialog.IsTypingRefused(&msg);
            MSG alt{hEdit, WM_SYSKEYDOWN, VK_MENU, 0, 0, {}};
            bAlt = dialog.PreTranslateMessage(&alt) != FALSE;
            result = IDCANCEL;
            return true;
        });
    dialog.DoModal();
    EXPECT_FALSE(bAt59);
    EXPECT_TRUE(bAt60);
    EXPECT_TRUE(bAlt);
}

// ---- the fly tip ----

TEST_F(ScreeningUiTest, FlyTipWrapsAtFiveLinesAndHidesAfterItsTimer)
{
    CDlgFlyTip tip;
    ASSERT_TRUE(tip.Create(&m_page));
    EXPECT_NE(tip.GetExStyle() & WS_EX_LAYERED, 0u);
    CString strLong;
    for (int i = 0; i < 12; ++i)
        strLong += "条件已保存到我的条件";
    tip.SetText(strLong);
    CClientDC dc(&tip);
    dc.SelectObject(CResourceManager::getInstance()->GetAppFont("smalltext"));
    const auto lines = tip.SplitLines(&dc);
    EXPECT_EQ(lines.size(), 5u);
    const int nMaxBytes = 230 / dc.GetTextExtent("我").cx;
    for (const CString& line : lines)
        EXPECT_LE(line.GetLength(), nMaxBytes + 1);

    tip.m_bAutoHide = TRUE;
    tip.ShowAt(300, 200);
    EXPECT_TRUE(tip.IsWindowVisible());
    CRect rc;
    tip.GetWindowRect(&rc);
    EXPECT_EQ(rc.left, 194);
    EXPECT_EQ(rc.top, 200);
    // The timer's tick hides it (1500 ms by the program's clock).
    tip.SendMessage(WM_TIMER, CDlgFlyTip::kHideTimer, 0);
    EXPECT_FALSE(tip.IsWindowVisible());
}

} // namespace screeningcontrolstest
