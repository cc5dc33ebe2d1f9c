// The owner-drawn list: visible rows painted through the owner in pixels, clicks and double
// clicks turned into rows and columns under scrolling, the keys that move the selection and
// the page, the wheel, the scroll bar and the locked repaint, and the focus notice to the
// parent.
#include "ui/controls/ListCtrlExt.h"

#include "platform/win/user/GuiApplication.h"
#include "platform/win/user/GuiTesting.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include <utility>
#include <vector>

namespace
{

const COLORREF kSelected = RGB(40, 80, 200);

COLORREF RowColor(int nRow)
{
    return RGB(100 + nRow * 10, 200, 100);
}

// Paints each row in a colour of its own (the selected one blue) and a dark bar in every cell;
// records what it was asked.
class CRecordingOwner : public IListItemCallback
{
public:
    std::vector<std::pair<int, CRect>> rows;
    std::vector<std::pair<int, CRect>> cells; // column, cell
    std::vector<std::pair<int, int>> clicks;
    std::vector<std::pair<int, int>> dblClicks;

    void DrawItem(CDC* pDC, int nRow, const CRect& rcRow, BOOL bSelected) override
    {
        rows.emplace_back(nRow, rcRow);
        pDC->FillSolidRect(&rcRow, bSelected ? kSelected : RowColor(nRow));
    }
    void DrawSubItem(CDC* pDC, int nRow, int nColumn, const CRect& rcCell, BOOL) override
    {
        cells.emplace_back(nColumn, rcCell);
        pDC->FillSolidRect(rcCell.left, rcCell.bottom - 3, rcCell.Width(), 2, RGB(0, 0, 0));
        CString strText;
        strText.Format("行%d列%d", nRow, nColumn);
        pDC->SetTextColor(RGB(255, 255, 255));
        pDC->DrawText(strText, CRect(rcCell), DT_SINGLELINE | DT_VCENTER | DT_LEFT);
    }
    void OnItemClick(int nRow, int nColumn) override { clicks.emplace_back(nRow, nColumn); }
    void OnItemDblClick(int nRow, int nColumn) override { dblClicks.emplace_back(nRow, nColumn); }
    void Clear()
    {
        rows.clear();
        cells.clear();
        clicks.clear();
        dblClicks.clear();
    }
};

// The list's parent, counting the focus notices the list sends it.
class CParentWnd : public CWnd
{
public:
    int m_nKillFocusNotices = 0;

protected:
    LRESULT OnKillFocusNotice(WPARAM wParam, LPARAM lParam)
    {
        if (wParam == 0 && lParam == 0)
            ++m_nKillFocusNotices;
        return 0;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CParentWnd, CWnd)
ON_MESSAGE(WM_KILLFOCUS, OnKillFocusNotice)
END_MESSAGE_MAP()

class ListCtrlExtTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_parent.CreateEx(0, AfxRegisterWndClass(0), "", WS_POPUP | WS_VISIBLE, 0, 0,
                                      300, 200, nullptr, nullptr));
        ASSERT_TRUE(m_list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_NOCOLUMNHEADER,
                                  CRect(0, 0, 200, 100), &m_parent, 100));
        m_list.m_vecColWidth = {60, 80, 60};
        m_list.m_pCallback = &m_owner;
        SetRows(10);
        pelvar::ProcessPendingEvents();
    }
    void SetRows(int nRows)
    {
        m_list.DeleteAllItems();
        for (int i = 0; i < nRows; ++i)
            m_list.InsertItem(i, "");
    }
    void TearDown() override
    {
        m_list.DestroyWindow();
        m_parent.DestroyWindow();
        pelvar::ProcessPendingEvents();
    }
    void Repaint()
    {
        m_owner.Clear();
        ::RedrawWindow(m_list.m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        pelvar::ProcessPendingEvents();
    }
    void Key(UINT vk)
    {
        m_list.SendMessage(WM_KEYDOWN, vk, 0);
        pelvar::ProcessPendingEvents();
    }

    CParentWnd m_parent;
    CListCtrlExt m_list;
    CRecordingOwner m_owner;
};

TEST_F(ListCtrlExtTest, PaintsTheVisibleRowsAndTheirCells)
{
    Repaint();
    // 100 pixels of 22-pixel rows: 4 rows, each with its three cells inset by 2 pixels.
    ASSERT_EQ(m_owner.rows.size(), 4u);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(m_owner.rows[i].first, i);
        EXPECT_EQ(m_owner.rows[i].second, CRect(0, 22 * i, 200, 22 * (i + 1)));
    }
    ASSERT_EQ(m_owner.cells.size(), 12u);
    EXPECT_EQ(m_owner.cells[0].second, CRect(2, 0, 58, 22));
    EXPECT_EQ(m_owner.cells[1].second, CRect(62, 0, 138, 22));
    EXPECT_EQ(m_owner.cells[5].first, 2);
    EXPECT_EQ(m_owner.cells[5].second, CRect(142, 22, 198, 44));

    // In pixels: row 0 selected, rows 1-3 in their colours, the cells' bars, white below.
    const HWND h = m_list.m_hWnd;
    EXPECT_EQ(pelvar::GetWindowPixel(h, 0, 2), kSelected);
    EXPECT_EQ(pelvar::GetWindowPixel(h, 0, 22 + 2), RowColor(1));
    EXPECT_EQ(pelvar::GetWindowPixel(h, 199, 66 + 21), RowColor(3));
    EXPECT_EQ(pelvar::GetWindowPixel(h, 1, 22 + 20), RowColor(1)); // left of the first cell
    EXPECT_EQ(pelvar::GetWindowPixel(h, 2, 22 + 20), RGB(0, 0, 0));
    EXPECT_EQ(pelvar::GetWindowPixel(h, 57, 22 + 20), RGB(0, 0, 0));
    EXPECT_EQ(pelvar::GetWindowPixel(h, 60, 22 + 20), RowColor(1)); // between two cells
    EXPECT_EQ(pelvar::GetWindowPixel(h, 62, 22 + 20), RGB(0, 0, 0));
    EXPECT_EQ(pelvar::GetWindowPixel(h, 100, 95), RGB(255, 255, 255));
    pelvar::SaveWindowPng(m_parent.m_hWnd, testsupport::ScreenshotPath("list.png"));

    // Scrolled by 5: rows 5 to 8 from the top.
    m_list.ScrollTo(5);
    Repaint();
    ASSERT_EQ(m_owner.rows.size(), 4u);
    EXPECT_EQ(m_owner.rows[0].first, 5);
    EXPECT_EQ(m_owner.rows[0].second.top, 0);
    EXPECT_EQ(pelvar::GetWindowPixel(h, 0, 2), RowColor(5));
}

TEST_F(ListCtrlExtTest, OnlyExistingRowsArePaintedAndClicked)
{
    SetRows(2);
    Repaint();
    ASSERT_EQ(m_owner.rows.size(), 2u);
    EXPECT_EQ(pelvar::GetWindowPixel(m_list.m_hWnd, 5, 50), RGB(255, 255, 255));
    // A click in the empty third row selects and reports nothing.
    pelvar::SimulateMouse(m_list.m_hWnd, WM_LBUTTONDOWN, POINT{30, 50});
    pelvar::SimulateMouse(m_list.m_hWnd, WM_LBUTTONUP, POINT{30, 50});
    pelvar::ProcessPendingEvents();
    EXPECT_TRUE(m_owner.clicks.empty());
    EXPECT_EQ(m_list.m_nSel, 0);
    // Without an owner nothing is drawn but the white background.
    m_list.m_pCallback = nullptr;
    Repaint();
    EXPECT_EQ(pelvar::GetWindowPixel(m_list.m_hWnd, 5, 5), RGB(255, 255, 255));
}

TEST_F(ListCtrlExtTest, ClicksFindRowAndColumnUnderScrolling)
{
    struct Case
    {
        int nScroll;
        POINT pt;
        int nRow;
        int nColumn;
    };
    const Case cases[] = {
        {0, {30, 30}, 1, 0},  {5, {30, 30}, 6, 0}, {5, {100, 30}, 6, 1},
        {5, {170, 70}, 8, 2}, {0, {60, 5}, 0, 0}, // between two cells: column 0
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.nScroll << " " << c.pt.x << "," << c.pt.y);
        m_list.ScrollTo(c.nScroll);
        m_owner.Clear();
        pelvar::SimulateMouse(m_list.m_hWnd, WM_LBUTTONDOWN, c.pt);
        pelvar::SimulateMouse(m_list.m_hWnd, WM_LBUTTONUP, c.pt);
        pelvar::ProcessPendingEvents();
        ASSERT_EQ(m_owner.clicks.size(), 1u);
        EXPECT_EQ(m_owner.clicks[0], std::make_pair(c.nRow, c.nColumn));
        EXPECT_EQ(m_list.m_nSel, c.nRow);
    }
    // The selection is painted.
    Repaint();
    EXPECT_EQ(pelvar::GetWindowPixel(m_list.m_hWnd, 0, 2), kSelected);
    EXPECT_EQ(pelvar::GetWindowPixel(m_list.m_hWnd, 0, 22 + 2), RowColor(1));

    // A double click reports the row and column to OnItemDblClick.
    m_list.ScrollTo(3);
    m_owner.Clear();
    pelvar::SimulateMouse(m_list.m_hWnd, WM_LBUTTONDBLCLK, POINT{100, 50});
    pelvar::ProcessPendingEvents();
    ASSERT_EQ(m_owner.dblClicks.size(), 1u);
    EXPECT_EQ(m_owner.dblClicks[0], std::make_pair(5, 1));
}

TEST_F(ListCtrlExtTest, KeysMoveTheSelectionAndThePage)
{
    // Up on the first visible row: the row a page above, and one page up.
    m_list.ScrollTo(5);
    m_list.m_nSel = 5;
    Key(VK_UP);
    EXPECT_EQ(m_list.m_nSel, 1);
    EXPECT_EQ(m_list.GetScrollPosition(), 1);
    // Near the top the selection stays on a row.
    m_list.ScrollTo(2);
    m_list.m_nSel = 2;
    Key(VK_UP);
    EXPECT_EQ(m_list.m_nSel, 0);
    EXPECT_EQ(m_list.GetScrollPosition(), 0);
    Key(VK_UP);
    EXPECT_EQ(m_list.m_nSel, 0);

    // Down inside the page moves the selection; past its last row, to the next page.
    Key(VK_DOWN);
    EXPECT_EQ(m_list.m_nSel, 1);
    m_list.m_nSel = 3;
    Key(VK_DOWN);
    EXPECT_EQ(m_list.m_nSel, 4);
    EXPECT_EQ(m_list.GetScrollPosition(), 4);
    // Never past the last row, and the last row comes into view.
    for (int i = 0; i < 6; ++i)
        Key(VK_DOWN);
    EXPECT_EQ(m_list.m_nSel, 9);
    EXPECT_EQ(m_list.GetScrollPosition(), 6);

    // Enter double-clicks the selection in column 0.
    m_owner.Clear();
    Key(VK_RETURN);
    ASSERT_EQ(m_owner.dblClicks.size(), 1u);
    EXPECT_EQ(m_owner.dblClicks[0], std::make_pair(9, 0));

    // Page keys post scroll requests.
    Key(VK_HOME);
    EXPECT_EQ(m_list.GetScrollPosition(), 0);
    Key(VK_NEXT);
    EXPECT_EQ(m_list.GetScrollPosition(), 4);
    Key(VK_NEXT);
    EXPECT_EQ(m_list.GetScrollPosition(), 6);
    Key(VK_PRIOR);
    EXPECT_EQ(m_list.GetScrollPosition(), 2);
    Key(VK_END);
    EXPECT_EQ(m_list.GetScrollPosition(), 6);
    Repaint();
    EXPECT_EQ(m_owner.rows.back().first, 9);
}

TEST_F(ListCtrlExtTest, ScrollRequestsAndTheWheelStayInRange)
{
    struct Case
    {
        int nFrom;
        UINT nCode;
        UINT nPos;
        int nExpected;
    };
    const Case cases[] = {
        {0, SB_LINEDOWN, 0, 1},   {0, SB_LINEUP, 0, 0},        {5, SB_LINEDOWN, 0, 6},
        {6, SB_LINEDOWN, 0, 6},   {1, SB_PAGEDOWN, 0, 5},      {5, SB_PAGEDOWN, 0, 6},
        {3, SB_PAGEUP, 0, 0},     {4, SB_TOP, 0, 0},           {0, SB_BOTTOM, 0, 6},
        {0, SB_THUMBTRACK, 3, 3}, {0, SB_THUMBPOSITION, 9, 6},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.nFrom << " " << c.nCode << " " << c.nPos);
        m_list.ScrollTo(c.nFrom);
        m_list.SendMessage(WM_VSCROLL, MAKEWPARAM(c.nCode, c.nPos), 0);
        EXPECT_EQ(m_list.GetScrollPosition(), c.nExpected);
    }
    // One row per notch, never past the last page nor above the first.
    m_list.SetFocus();
    m_list.ScrollTo(4);
    pelvar::SimulateWheel(m_list.m_hWnd, POINT{50, 50}, -120);
    pelvar::ProcessPendingEvents();
    EXPECT_EQ(m_list.GetScrollPosition(), 5);
    pelvar::SimulateWheel(m_list.m_hWnd, POINT{50, 50}, -360);
    pelvar::ProcessPendingEvents();
    EXPECT_EQ(m_list.GetScrollPosition(), 6);
    pelvar::SimulateWheel(m_list.m_hWnd, POINT{50, 50}, 240);
    pelvar::ProcessPendingEvents();
    EXPECT_EQ(m_list.GetScrollPosition(), 4);
    pelvar::SimulateWheel(m_list.m_hWnd, POINT{50, 50}, 1200);
    pelvar::ProcessPendingEvents();
    EXPECT_EQ(m_list.GetScrollPosition(), 0);
}

TEST_F(ListCtrlExtTest, TheScrollBarFollowsTheRowsThePageAndThePosition)
{
    auto expectBar = [&](int nMax, UINT nPage, int nPos)
    {
        SCROLLINFO si{};
        si.cbSize = sizeof(si);
        ASSERT_TRUE(m_list.GetScrollInfo(SB_VERT, &si));
        EXPECT_EQ(si.nMin, 0);
        EXPECT_EQ(si.nMax, nMax);
        EXPECT_EQ(si.nPage, nPage);
        EXPECT_EQ(si.nPos, nPos);
        EXPECT_EQ(m_list.GetScrollPosition(), nPos);
    };
    // Ten rows, four of them a page.
    expectBar(9, 4, 0);
    m_list.ScrollTo(5);
    expectBar(9, 4, 5);
    m_list.ScrollTo(50);
    expectBar(9, 4, 6);
    // Rows go: the position stays within the last page.
    m_list.DeleteItem(9);
    expectBar(8, 4, 5);
    SetRows(3);
    expectBar(2, 3, 0);
    // A taller list has a longer page and scrolls less far.
    SetRows(10);
    m_list.ScrollTo(6);
    m_list.SetWindowPos(nullptr, 0, 0, 200, 150, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    expectBar(9, 6, 4);
    Repaint();
    ASSERT_EQ(m_owner.rows.size(), 6u);
    EXPECT_EQ(m_owner.rows.front().first, 4);
    EXPECT_EQ(m_owner.rows.back().first, 9);
}

// A scroll request or a wheel notch runs the list view's own handling with window updates
// locked, then the list is painted once at its new position and the lock is given back.
TEST_F(ListCtrlExtTest, ScrollingPaintsOnceWithUpdatesLockedMeanwhile)
{
    Repaint();
    m_owner.Clear();
    m_list.SendMessage(WM_VSCROLL, MAKEWPARAM(SB_LINEDOWN, 0), 0);
    pelvar::ProcessPendingEvents();
    EXPECT_EQ(m_list.GetScrollPos(SB_VERT), 1);
    ASSERT_EQ(m_owner.rows.size(), 4u); // one paint of the four visible rows
    EXPECT_EQ(m_owner.rows[0].first, 1);
    EXPECT_EQ(pelvar::GetWindowPixel(m_list.m_hWnd, 0, 2), RowColor(1));

    // The list holds no lock now: its parent can be locked, and then the list's scrolling
    // waits for the parent to be unlocked before it shows.
    ASSERT_TRUE(::LockWindowUpdate(m_parent.m_hWnd));
    m_owner.Clear();
    m_list.SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-2 * WHEEL_DELTA)),
                       MAKELPARAM(50, 50));
    pelvar::ProcessPendingEvents();
    EXPECT_EQ(m_list.GetScrollPosition(), 3);
    EXPECT_TRUE(m_owner.rows.empty());
    EXPECT_EQ(pelvar::GetWindowPixel(m_list.m_hWnd, 0, 2), RowColor(1));
    EXPECT_TRUE(::LockWindowUpdate(nullptr));
    pelvar::ProcessPendingEvents();
    ASSERT_EQ(m_owner.rows.size(), 4u);
    EXPECT_EQ(m_owner.rows[0].first, 3);
    EXPECT_EQ(pelvar::GetWindowPixel(m_list.m_hWnd, 0, 2), RowColor(3));
}

TEST_F(ListCtrlExtTest, LosingTheFocusTellsTheParent)
{
    CEdit edit;
    ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE, CRect(0, 150, 100, 170), &m_parent, 101));
    m_list.SetFocus();
    pelvar::ProcessPendingEvents();
    EXPECT_EQ(m_parent.m_nKillFocusNotices, 0);
    edit.SetFocus();
    pelvar::ProcessPendingEvents();
    EXPECT_EQ(m_parent.m_nKillFocusNotices, 1);
    edit.DestroyWindow();
}

TEST(ListCtrlExtHeaderTest, HeaderIsSubclassedUnlessThereIsNone)
{
    CWnd parent;
    ASSERT_TRUE(parent.CreateEx(0, AfxRegisterWndClass(0), "", WS_POPUP | WS_VISIBLE, 0, 0, 300,
                                200, nullptr, nullptr));
    CListCtrlExt withHeader;
    ASSERT_TRUE(
        withHeader.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT, CRect(0, 0, 200, 100), &parent, 1));
    ASSERT_NE(withHeader.m_header.m_hWnd, nullptr);
    EXPECT_EQ(withHeader.m_header.m_hWnd,
              reinterpret_cast<HWND>(withHeader.SendMessage(LVM_GETHEADER, 0, 0)));
    CListCtrlExt without;
    ASSERT_TRUE(without.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_NOCOLUMNHEADER,
                               CRect(0, 100, 200, 200), &parent, 2));
    EXPECT_EQ(without.m_header.m_hWnd, nullptr);
    withHeader.DestroyWindow();
    without.DestroyWindow();
    parent.DestroyWindow();
}

} // namespace
