// The windowless grid: page geometry, scrolling by wheel, keys and its scroll bar,
// column resizing and moving, row dragging, and painting only through the owner.
#include "platform/win/mfc/AfxWin.h"
#include "platform/win/user/GuiApplication.h"
#include "platform/win/user/GuiTesting.h"
#include "platform/win/gdi/Image.h"
#include "tests/support/TestSupport.h"
#include "ui/xml/GridUI.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

namespace
{

struct Event
{
    std::string what;
    int a = 0, b = 0;
    bool operator==(const Event&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Event& e)
{
    return os << e.what << "(" << e.a << "," << e.b << ")";
}

// Remembers what the grid reports and paints cells in plain colours.
class RecordingOwner : public IGridCallback
{
public:
    void DrawGridBack(CGridUI*, CDC* pDC, int l, int t, int r, int b) override
    {
        Fill(pDC, {l, t, r, b}, RGB(16, 16, 24));
    }
    void DrawRowBack(CGridUI*, CDC* pDC, int nRow, int l, int t, int r, int b,
                     bool bSelected) override
    {
        rowsDrawn.push_back(nRow);
        Fill(pDC, {l, t, r, b - 1}, bSelected ? RGB(60, 60, 120) : RGB(16, 16, 24));
    }
    void DrawCell(CGridUI*, CDC* pDC, int nRow, int nCol, int l, int t, int r, int b) override
    {
        cells.push_back({nRow, nCol, RECT{l, t, r, b}});
        Fill(pDC, {l, t + 3, l + (r - l) * (1 + (nRow * 7 + nCol * 3) % 9) / 10, b - 3},
             nCol == 0 ? RGB(220, 200, 60)
                       : ((nRow + nCol) % 2 ? RGB(230, 40, 40) : RGB(40, 200, 80)));
    }
    void DrawTitleBack(CGridUI*, CDC* pDC, int l, int t, int r, int b) override
    {
        Fill(pDC, {l, t, r, b}, RGB(40, 40, 56));
    }
    void DrawTitleCell(CGridUI*, CDC* pDC, int nCol, int l, int t, int r, int b) override
    {
        titles.push_back(nCol);
        Fill(pDC, {l, t + 6, r, b - 6}, RGB(150, 150, 170));
    }
    void OnSelectRow(CGridUI*, int nRow, int nCol, int, int) override
    {
        events.push_back({"select", nRow, nCol});
    }
    void OnDblClickRow(CGridUI*, int nRow, int nCol, int, int) override
    {
        events.push_back({"dblclick", nRow, nCol});
    }
    void OnClickTitle(CGridUI*, int nCol, int, int) override { events.push_back({"title", nCol}); }
    void OnMoveColumn(CGridUI*, int nFrom, int nTo) override
    {
        events.push_back({"movecol", nFrom, nTo});
    }
    void OnMoveRow(CGridUI*, int nFrom, int nTo) override
    {
        events.push_back({"moverow", nFrom, nTo});
    }
    void OnFirstRowChanged(CGridUI*, int nFirst, int nPerPage) override
    {
        events.push_back({"first", nFirst, nPerPage});
    }
    void OnSelRowRect(const RECT* pRect) override
    {
        selRowTop = pRect != nullptr ? pRect->top : -1;
    }
    void OnHoverCell(CGridUI*, int nPageRow, int nCol, int, int) override
    {
        events.push_back({"hover", nPageRow, nCol});
    }

    struct Cell
    {
        int row, col;
        RECT rc;
    };
    std::vector<Event> events;
    std::vector<int> rowsDrawn;
    std::vector<int> titles;
    std::vector<Cell> cells;
    int selRowTop = -2;

private:
    static void Fill(CDC* pDC, RECT rc, COLORREF clr)
    {
        if (rc.right > rc.left && rc.bottom > rc.top)
            pDC->FillSolidRect(&rc, clr);
    }
};

class GridUITest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_host.CreateEx(0, AfxRegisterWndClass(0), "", WS_POPUP, 0, 0, 400, 300,
                                    nullptr, nullptr));
        m_grid.Init(m_host.m_hWnd, &m_owner);
    }
    void TearDown() override { m_host.DestroyWindow(); }

    // A grid of 300 x (header + rows area) with rows of 20 pixels.
    void Layout(int nRows, int nAreaHeight, int nHeader = 20)
    {
        m_grid.m_nHeaderHeight = nHeader;
        m_grid.m_nRowHeight = 20;
        m_grid.m_nRowCount = nRows;
        m_grid.SetColumnWidths({60, 50, 50, 50, 50});
        m_grid.SetRect({0, 0, 300, nHeader + nAreaHeight});
        m_owner.events.clear();
    }

    CWnd m_host;
    RecordingOwner m_owner;
    CGridUI m_grid;
};

TEST_F(GridUITest, RowsFillTheAreaAndTheBarShowsOnlyWhenRowsDoNotFit)
{
    Layout(25, 210);
    EXPECT_EQ(m_grid.GetRowsPerPage(), 10);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(m_grid.GetRowRect(i).bottom - m_grid.GetRowRect(i).top, 21) << i;
    EXPECT_EQ(m_grid.GetRowRect(9).bottom, 230);
    EXPECT_EQ(m_grid.m_scrollBar.m_si.nMax, 15);
    EXPECT_EQ(m_grid.m_scrollBar.m_si.nPage, 10u);
    EXPECT_TRUE(m_grid.m_scrollBar.m_bVisible);
    // The rows end at the bar, which runs from below the header to the bottom.
    EXPECT_EQ(m_grid.m_scrollBar.m_rc.top, 20);
    EXPECT_EQ(m_grid.GetRowRect(0).right, m_grid.m_scrollBar.m_rc.left);

    Layout(8, 210);
    EXPECT_EQ(m_grid.m_scrollBar.m_si.nMax, 8);
    EXPECT_FALSE(m_grid.m_scrollBar.m_bVisible);
    EXPECT_EQ(m_grid.GetRowRect(0).right, 300);
    const RECT rcOff = m_grid.GetRowRect(10);
    EXPECT_TRUE(::IsRectEmpty(&rcOff));
}

TEST_F(GridUITest, WheelScrollsFourRowsANotchAndStopsAtTheLastPage)
{
    Layout(100, 200);
    ASSERT_EQ(m_grid.GetRowsPerPage(), 10);
    m_grid.OnMouseWheel(-3 * WHEEL_DELTA);
    EXPECT_EQ(m_grid.GetFirstRow(), 12);
    EXPECT_EQ(m_owner.events.back(), (Event{"first", 12, 10}));

    m_grid.m_scrollBar.SetPos(88);
    m_grid.OnScroll(nullptr, 88);
    m_grid.OnMouseWheel(-WHEEL_DELTA);
    EXPECT_EQ(m_grid.GetFirstRow(), 90);
    m_grid.OnMouseWheel(30 * WHEEL_DELTA);
    EXPECT_EQ(m_grid.GetFirstRow(), 0);
    EXPECT_EQ(m_grid.m_scrollBar.m_si.nPos, 0);
}

TEST_F(GridUITest, PageKeysWrapAroundAndEndWithoutAWholeRowDoesNothing)
{
    Layout(25, 200);
    // The last page is a full one ending on the last row.
    m_grid.OnKeyUp(VK_PRIOR);
    EXPECT_EQ(m_grid.GetFirstRow(), 15);
    EXPECT_EQ(m_grid.GetCurSel(), 15);
    m_grid.OnKeyUp(VK_NEXT);
    EXPECT_EQ(m_grid.GetFirstRow(), 0);
    m_grid.OnKeyUp(VK_NEXT);
    EXPECT_EQ(m_grid.GetFirstRow(), 10);
    m_grid.OnKeyUp(VK_NEXT);
    EXPECT_EQ(m_grid.GetFirstRow(), 15);
    m_grid.OnKeyUp(VK_END);
    EXPECT_EQ(m_grid.GetFirstRow(), 15);
    m_grid.OnKeyUp(VK_HOME);
    EXPECT_EQ(m_grid.GetFirstRow(), 0);

    // A rows area lower than one row: no page to go to, and no division by zero.
    Layout(25, 15);
    ASSERT_EQ(m_grid.GetRowsPerPage(), 0);
    m_grid.OnKeyUp(VK_END);
    m_grid.OnKeyUp(VK_PRIOR);
    EXPECT_EQ(m_grid.GetFirstRow(), 0);
}

TEST_F(GridUITest, ArrowKeysMoveTheSelectionAndScrollAtThePageEdges)
{
    Layout(12, 200);
    m_grid.SetCurSel(8);
    m_grid.OnKeyDown(VK_DOWN);
    EXPECT_EQ(m_grid.GetCurSel(), 9);
    EXPECT_EQ(m_grid.GetFirstRow(), 0);
    m_grid.OnKeyDown(VK_DOWN); // from the page's last row: the page moves
    EXPECT_EQ(m_grid.GetCurSel(), 10);
    EXPECT_EQ(m_grid.GetFirstRow(), 1);
    EXPECT_EQ(m_owner.events.back(), (Event{"first", 1, 10}));
    EXPECT_EQ(m_grid.m_scrollBar.m_si.nPos, 1);
    m_grid.OnKeyUp(VK_DOWN);
    EXPECT_EQ(m_owner.events.back(), (Event{"select", 10, 0}));

    m_grid.OnKeyDown(VK_DOWN);
    m_grid.OnKeyDown(VK_DOWN); // the last row: nothing below
    EXPECT_EQ(m_grid.GetCurSel(), 11);
    EXPECT_EQ(m_grid.GetFirstRow(), 2);

    m_grid.SetCurSel(2);
    m_grid.OnKeyDown(VK_UP); // on the page's first row: the page moves up
    EXPECT_EQ(m_grid.GetCurSel(), 1);
    EXPECT_EQ(m_grid.GetFirstRow(), 1);
}

TEST_F(GridUITest, PressSelectsADataRowAndDoubleClickReportsIt)
{
    Layout(5, 200);
    EXPECT_TRUE(m_grid.OnLButtonDown(MK_LBUTTON, {70, 20 + 2 * 20 + 5}));
    EXPECT_EQ(m_grid.GetCurSel(), 2);
    EXPECT_EQ(m_owner.events.back(), (Event{"select", 2, 1}));
    EXPECT_EQ(m_owner.selRowTop, 60);
    // A row of the page that holds no data takes no press.
    EXPECT_FALSE(m_grid.OnLButtonDown(MK_LBUTTON, {70, 20 + 7 * 20 + 5}));
    EXPECT_EQ(m_grid.GetCurSel(), 2);
    EXPECT_TRUE(m_grid.OnLButtonDblClk({10, 20 + 4 * 20 + 1}));
    EXPECT_EQ(m_owner.events.back(), (Event{"dblclick", 4, 0}));
}

TEST_F(GridUITest, ColumnEdgeDragResizesDownToTenPixels)
{
    Layout(5, 200);
    m_grid.m_bHeaderInteractive = 1;
    m_grid.SetColumnWidths({60, 35, 50});
    // Column 1 ends at x 95.
    ASSERT_TRUE(m_grid.OnLButtonDown(MK_LBUTTON, {94, 10}));
    EXPECT_TRUE(m_grid.IsResizing());
    m_grid.OnMouseMove(MK_LBUTTON, {64, 10});
    m_grid.OnLButtonUp(0, {64, 10});
    std::vector<int> widths;
    m_grid.GetColumnWidths(widths);
    EXPECT_EQ(widths, (std::vector<int>{60, 10, 50}));
    EXPECT_FALSE(m_grid.IsResizing());
    EXPECT_TRUE(m_owner.events.empty()); // a resize is no title click

    ASSERT_TRUE(m_grid.OnLButtonDown(MK_LBUTTON, {58, 10}));
    m_grid.OnLButtonUp(0, {58 + 25, 10});
    m_grid.GetColumnWidths(widths);
    EXPECT_EQ(widths[0], 85);
}

TEST_F(GridUITest, HeaderPressBecomesAColumnMoveAtFifteenPixels)
{
    Layout(5, 200);
    m_grid.m_bHeaderInteractive = 1;
    m_grid.m_bColumnMovable = 1;
    m_grid.m_nFixedColumns = 1;
    m_grid.m_nFirstScrollColumn = 1;

    // Column 1 spans 60..110.

    m_grid.OnLButtonDown(MK_LBUTTON, {70, 10});
    m_grid.OnLButtonUp(0, {70, 10});
    EXPECT_EQ(m_owner.events, (std::vector<Event>{{"title", 1}}));

    m_owner.events.clear();
    m_grid.OnLButtonDown(MK_LBUTTON, {70, 10});
    m_grid.OnMouseMove(MK_LBUTTON, {84, 10});
    EXPECT_FALSE(m_grid.IsMovingColumn());
    m_grid.OnLButtonUp(0, {84, 10});
    EXPECT_EQ(m_owner.events, (std::vector<Event>{{"title", 1}}));

    m_owner.events.clear();
    m_grid.SetColumnWidths({60, 50, 70, 50, 50});
    m_grid.OnLButtonDown(MK_LBUTTON, {70, 10});
    m_grid.OnMouseMove(MK_LBUTTON, {85, 10});
    EXPECT_TRUE(m_grid.IsMovingColumn());
    {
        // The ghost of the moved column darkens the header under the pointer.
        CImage canvas;
        ASSERT_TRUE(canvas.Create(300, 220, 32));
        m_grid.Draw(CDC::FromHandle(canvas.GetDC()));
        canvas.ReleaseDC();
        EXPECT_EQ(canvas.GetPixel(200, 2), RGB(40, 40, 56));
        const COLORREF under = canvas.GetPixel(85, 2);
        EXPECT_LT(GetRValue(under), 40);
    }
    m_grid.OnMouseMove(MK_LBUTTON, {130, 10});
    m_grid.OnLButtonUp(0, {130, 10});
    EXPECT_EQ(m_owner.events, (std::vector<Event>{{"movecol", 1, 2}}));
    std::vector<int> widths;
    m_grid.GetColumnWidths(widths);
    EXPECT_EQ(widths, (std::vector<int>{60, 70, 50, 50, 50}));

    // A move ending on a fixed column changes nothing.
    m_owner.events.clear();
    m_grid.OnLButtonDown(MK_LBUTTON, {90, 10});
    m_grid.OnMouseMove(MK_LBUTTON, {20, 10});
    m_grid.OnLButtonUp(0, {20, 10});
    EXPECT_TRUE(m_owner.events.empty());
    EXPECT_FALSE(m_grid.IsMovingColumn());
}

TEST_F(GridUITest, DraggedRowLandsOnTheRowUnderTheRelease)
{
    Layout(6, 200);
    m_grid.m_bRowDraggable = 1;
    ASSERT_TRUE(m_grid.OnLButtonDown(MK_LBUTTON, {30, 20 + 1 * 20 + 5}));
    EXPECT_TRUE(m_grid.OnMouseMove(MK_LBUTTON, {30, 20 + 3 * 20 + 5}));
    EXPECT_TRUE(m_grid.IsDraggingRow());
    m_grid.OnLButtonUp(0, {30, 20 + 4 * 20 + 5});
    EXPECT_EQ(m_owner.events.back(), (Event{"moverow", 1, 4}));
    EXPECT_EQ(m_grid.GetCurSel(), 4);
    EXPECT_FALSE(m_grid.IsDraggingRow());

    // Below the last row that holds data no drag starts.
    m_owner.events.clear();
    m_grid.OnLButtonDown(MK_LBUTTON, {30, 20 + 2 * 20 + 5});
    EXPECT_FALSE(m_grid.OnMouseMove(MK_LBUTTON, {30, 20 + 8 * 20 + 5}));
    EXPECT_FALSE(m_grid.IsDraggingRow());
    m_grid.OnLButtonUp(0, {30, 20 + 8 * 20 + 5});
}

TEST_F(GridUITest, PaintsOnlyThroughTheOwnerAndSkipsScrolledColumns)
{
    Layout(30, 200);
    m_grid.m_nFixedColumns = 1;
    m_grid.m_nFirstScrollColumn = 2; // column 1 is scrolled out
    m_grid.SetCurSel(50);            // beyond the rows: reset while painting
    CImage canvas;
    ASSERT_TRUE(canvas.Create(300, 220, 32));
    CDC* pDC = CDC::FromHandle(canvas.GetDC());
    m_grid.Draw(pDC);
    canvas.ReleaseDC();

    EXPECT_EQ(m_owner.rowsDrawn, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(m_grid.GetCurSel(), 0);
    // Header: the fixed column and the scrolled ones that fit before the bar.
    EXPECT_EQ(m_owner.titles, (std::vector<int>{0, 2, 3, 4}));
    bool bSawColumnOne = false;
    for (const auto& cell : m_owner.cells)
        bSawColumnOne |= cell.col == 1;
    EXPECT_FALSE(bSawColumnOne);
    ASSERT_FALSE(m_owner.cells.empty());
    // Cells lie 2 pixels in from their column: column 2 starts right after column 0.
    const auto& second = m_owner.cells[1];
    EXPECT_EQ(second.col, 2);
    EXPECT_EQ(second.rc.left, 62);
    EXPECT_EQ(second.rc.right, 108);

    // Without an owner nothing of the rows is asked for.
    CGridUI bare;
    bare.Init(m_host.m_hWnd, nullptr);
    bare.SetColumnWidths({50});
    bare.m_nRowCount = 3;
    bare.SetRect({0, 0, 100, 100});
    canvas.GetDC();
    bare.Draw(pDC);
    canvas.ReleaseDC();
}

TEST_F(GridUITest, ScreenshotOfThirtyRowsWithTheBar)
{
    Layout(30, 240, 24);
    m_grid.m_nFixedColumns = 1;
    m_grid.m_nFirstScrollColumn = 1;
    CImage thumb, back;
    ASSERT_TRUE(thumb.Create(12, 20, 32));
    ASSERT_TRUE(back.Create(16, 16, 32));
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 12; ++x)
            thumb.SetPixel(x, y, (y < 3 || y >= 17) ? RGB(90, 90, 130) : RGB(130, 130, 180));
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            back.SetPixel(x, y, RGB(30, 30, 44));
    m_grid.m_scrollBar.m_pThumb = &thumb;
    m_grid.m_scrollBar.m_pBack = &back;
    m_grid.SetRect({0, 0, 300, 264});
    m_grid.OnMouseWheel(-2 * WHEEL_DELTA);
    m_grid.SetCurSel(10);

    CImage canvas;
    ASSERT_TRUE(canvas.Create(300, 264, 32));
    CDC* pDC = CDC::FromHandle(canvas.GetDC());
    m_grid.Draw(pDC);
    canvas.ReleaseDC();
    const std::string path = testsupport::ScreenshotPath("grid.png");
    EXPECT_TRUE(SUCCEEDED(canvas.Save(path.c_str())));

    // The bar's thumb sits at the position of row 8 of a maximum of 18.
    const RECT& rcBar = m_grid.m_scrollBar.m_rc;
    EXPECT_EQ(rcBar.left, 284);
    const RECT& rcThumb = m_grid.m_scrollBar.GetThumbRect();
    EXPECT_EQ(canvas.GetPixel(290, (rcThumb.top + rcThumb.bottom) / 2), RGB(130, 130, 180));
    EXPECT_EQ(canvas.GetPixel(290, rcBar.top + 1), RGB(30, 30, 44));
    // The selected row (on the page's third row) has its own background.
    EXPECT_EQ(canvas.GetPixel(m_grid.GetRowRect(2).right - 2, m_grid.GetRowRect(2).top + 1),
              RGB(60, 60, 120));
}

// End, Page Down, the wheel and the scroll bar all stop on one last page, and painting it asks
// the owner for no row at or past the count.
TEST_F(GridUITest, EndWheelPageDownAndTheBarAgreeOnTheLastPage)
{
    Layout(1000, 245);
    ASSERT_EQ(m_grid.GetRowsPerPage(), 12);
    ASSERT_EQ(m_grid.m_scrollBar.m_si.nMax, 988);
    CImage canvas;
    ASSERT_TRUE(canvas.Create(300, 265, 32));
    auto paint = [&]
    {
        m_owner.rowsDrawn.clear();
        m_owner.cells.clear();
        CDC* pDC = CDC::FromHandle(canvas.GetDC());
        m_grid.Draw(pDC);
        canvas.ReleaseDC();
    };

    m_grid.OnKeyUp(VK_END);
    EXPECT_EQ(m_grid.GetFirstRow(), 988);
    EXPECT_EQ(m_grid.m_scrollBar.m_si.nPos, 988);
    paint();
    ASSERT_FALSE(m_owner.rowsDrawn.empty());
    EXPECT_EQ(m_owner.rowsDrawn.front(), 988);
    EXPECT_EQ(m_owner.rowsDrawn.back(), 999);
    for (const auto& cell : m_owner.cells)
        EXPECT_LT(cell.row, 1000);

    m_grid.OnKeyUp(VK_HOME);
    m_grid.OnMouseWheel(-400 * WHEEL_DELTA);
    EXPECT_EQ(m_grid.GetFirstRow(), 988);
    m_grid.m_scrollBar.SetPos(984);
    m_grid.OnScroll(nullptr, 984);
    m_grid.OnKeyUp(VK_NEXT);
    EXPECT_EQ(m_grid.GetFirstRow(), 988);
    EXPECT_EQ(m_grid.m_scrollBar.m_si.nPos, 988);
    m_grid.OnKeyUp(VK_NEXT); // from the last page back to the first
    EXPECT_EQ(m_grid.GetFirstRow(), 0);
    m_grid.OnKeyUp(VK_PRIOR); // and from the first to the last
    EXPECT_EQ(m_grid.GetFirstRow(), 988);
    // A position past the last page, as an owner might hand it on, stops there too.
    m_grid.OnScroll(nullptr, 995);
    EXPECT_EQ(m_grid.GetFirstRow(), 988);

    // The list shrinks under a scrolled page: the page moves back onto rows that exist.
    m_grid.m_nRowCount = 20;
    m_grid.RecalcLayout();
    EXPECT_EQ(m_grid.GetFirstRow(), 8);
    paint();
    ASSERT_FALSE(m_owner.rowsDrawn.empty());
    EXPECT_EQ(m_owner.rowsDrawn.back(), 19);
    m_grid.m_nRowCount = 5;
    m_grid.RecalcLayout();
    EXPECT_EQ(m_grid.GetFirstRow(), 0);
    paint();
    EXPECT_EQ(m_owner.rowsDrawn, (std::vector<int>{0, 1, 2, 3, 4}));
}

// Arrow images of three 16-pixel frames shorten the track; dragging the thumb to the track's end
// reaches the last page whatever the fraction of pixels per row.
TEST_F(GridUITest, ThumbDraggedToTheTrackEndReachesTheLastRowInEveryLayout)
{
    CImage arrow;
    ASSERT_TRUE(arrow.Create(16, 48, 32));
    m_grid.m_scrollBar.m_pArrow1 = &arrow;
    m_grid.m_scrollBar.m_pArrow2 = &arrow;
    struct Case
    {
        int nRows, nHeight;
    };
    for (const Case c : {Case{400, 333}, Case{240, 1000}, Case{240, 1234}, Case{1000, 265},
                         Case{37, 300}, Case{5000, 777}, Case{61, 401}, Case{37, 145},
                         Case{240, 104}, Case{61, 131}, Case{240, 330}, Case{61, 233}})
    {
        SCOPED_TRACE(::testing::Message() << c.nRows << " rows in " << c.nHeight << " px");
        m_grid.m_scrollBar.m_si.nPos = 0;
        Layout(c.nRows, c.nHeight - 20);
        const int nLast = c.nRows - m_grid.GetRowsPerPage();
        ASSERT_GT(nLast, 0);
        ASSERT_EQ(m_grid.m_scrollBar.m_si.nMax, nLast);
        const RECT rcTrack = m_grid.m_scrollBar.GetTrackRect();
        const RECT rcThumb = m_grid.m_scrollBar.GetThumbRect();
        const POINT ptGrab{(rcThumb.left + rcThumb.right) / 2, rcThumb.top + 2};
        ASSERT_TRUE(m_grid.OnLButtonDown(0, ptGrab));
        ASSERT_TRUE(m_grid.m_scrollBar.IsDragging());
        // Down the track in steps, as a mouse moves, to its last pixel.
        for (int y = ptGrab.y; y < rcTrack.bottom; y += 7)
            m_grid.OnMouseMove(MK_LBUTTON, {ptGrab.x, y});
        m_grid.OnMouseMove(MK_LBUTTON, {ptGrab.x, rcTrack.bottom - 1});
        EXPECT_EQ(m_grid.m_scrollBar.GetThumbRect().bottom, rcTrack.bottom);
        EXPECT_EQ(m_grid.GetFirstRow(), nLast);
        EXPECT_EQ(m_grid.m_scrollBar.m_si.nPos, nLast);
        m_grid.OnLButtonUp(0, {ptGrab.x, rcTrack.bottom - 1});
        EXPECT_EQ(m_grid.GetFirstRow(), nLast);
        // And back to the track's top reaches row 0.
        const RECT rcAtEnd = m_grid.m_scrollBar.GetThumbRect();
        ASSERT_TRUE(m_grid.OnLButtonDown(0, {ptGrab.x, rcAtEnd.top + 2}));
        m_grid.OnMouseMove(MK_LBUTTON, {ptGrab.x, rcTrack.top});
        m_grid.OnLButtonUp(0, {ptGrab.x, rcTrack.top});
        EXPECT_EQ(m_grid.GetFirstRow(), 0);
    }
}

TEST_F(GridUITest, ScreenshotOfTheLastPageOfAThousandRows)
{
    Layout(1000, 245);
    CImage thumb, back, arrow;
    ASSERT_TRUE(thumb.Create(12, 20, 32));
    ASSERT_TRUE(back.Create(16, 16, 32));
    ASSERT_TRUE(arrow.Create(16, 48, 32));
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 12; ++x)
            thumb.SetPixel(x, y, (y < 3 || y >= 17) ? RGB(90, 90, 130) : RGB(130, 130, 180));
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            back.SetPixel(x, y, RGB(30, 30, 44));
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 16; ++x)
            arrow.SetPixel(x, y,
                           (x > 4 && x < 11 && y % 16 > 5 && y % 16 < 11) ? RGB(200, 200, 220)
                                                                          : RGB(60, 60, 84));
    m_grid.m_scrollBar.m_pThumb = &thumb;
    m_grid.m_scrollBar.m_pBack = &back;
    m_grid.m_scrollBar.m_pArrow1 = &arrow;
    m_grid.m_scrollBar.m_pArrow2 = &arrow;
    m_grid.SetRect({0, 0, 300, 265});
    m_grid.OnKeyUp(VK_END);
    m_grid.SetCurSel(999);

    CImage canvas;
    ASSERT_TRUE(canvas.Create(300, 265, 32));
    CDC* pDC = CDC::FromHandle(canvas.GetDC());
    m_grid.Draw(pDC);
    canvas.ReleaseDC();
    EXPECT_TRUE(SUCCEEDED(canvas.Save(testsupport::ScreenshotPath("grid-last-page.png").c_str())));

    // The last row fills the page's last line, and the thumb sits on the track's end.
    EXPECT_EQ(canvas.GetPixel(m_grid.GetRowRect(11).right - 2, m_grid.GetRowRect(11).top + 1),
              RGB(60, 60, 120));
    const RECT rcTrack = m_grid.m_scrollBar.GetTrackRect();
    EXPECT_EQ(m_grid.m_scrollBar.GetThumbRect().bottom, rcTrack.bottom);
}

} // namespace
