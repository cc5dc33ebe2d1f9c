// The scrollable block base: its layout with and without the scroll bar, the scroll range, and
// scrolling by messages, keys and the wheel. Driven by messages on Qt's offscreen platform.
#include "quotes/panels/BlockScrollWnd.h"
#include "tests/quotes/panels/PanelTestSupport.h"

#include <gtest/gtest.h>

namespace blockscrolltest
{

// Rows of a count the test sets; paints and scroll steps counted.
class CountingList : public CBlockScrollWnd
{
public:
    CountingList(CPage* pPage) : CBlockScrollWnd(pPage, nullptr) {}
    int GetRowCount() override { return m_nRows; }
    void OnScrolled() override { ++m_nScrolled; }
    void Draw(CDC* pDC) override
    {
        ++m_nPaints;
        CBlockScrollWnd::Draw(pDC);
    }
    int m_nRows = 0;
    int m_nScrolled = 0;
    int m_nPaints = 0;
};

class BlockScrollWndTest : public paneltest::PanelFixture
{
protected:
    void TearDown() override
    {
        delete m_pList;
        m_pList = nullptr;
        PanelFixture::TearDown();
    }
    // A list of nRows rows whose rows area holds nPageRows rows (of the header's height).
    CountingList* Make(int nRows, int nPageRows, int nWidth = 300)
    {
        m_pList = new CountingList(&m_page);
        m_pList->m_nRows = nRows;
        m_nRowHeight = GetDigitFontSize("normalint").cy + 2;
        EXPECT_GT(m_nRowHeight, 2);
        Place(m_pList, CRect(0, 0, nWidth, m_nRowHeight * (nPageRows + 1)));
        m_pList->UpdateScrollRange(TRUE);
        pelvar::ProcessPendingEvents();
        return m_pList;
    }
    void Scroll(UINT nCode) { m_pList->SendMessage(WM_VSCROLL, MAKEWPARAM(nCode, 0), 0); }
    CRect BarRect() const
    {
        CRect rc;
        m_pList->m_scrollBar.GetWindowRect(&rc);
        m_pList->ScreenToClient(&rc);
        return rc;
    }

    CountingList* m_pList = nullptr;
    int m_nRowHeight = 0;
};

TEST_F(BlockScrollWndTest, TheBarShowsOnlyWhileTheRowsDoNotFit)
{
    Make(5, 10);
    EXPECT_EQ(m_pList->m_nPageRows, 10);
    EXPECT_FALSE(m_pList->m_bScrollShown);
    EXPECT_EQ(BarRect().Width(), 0);
    EXPECT_EQ(BarRect().Height(), 0);
    EXPECT_EQ(m_pList->m_rcRows.Width(), 300); // the full width
    EXPECT_EQ(m_pList->m_nMaxTopRow, 0);
    EXPECT_FALSE(m_pList->HandleMouseWheel(0, -120, CPoint())); // the page's to use

    // More rows than fit: the bar takes 16 pixels at the right, under the header.
    m_pList->m_nRows = 50;
    m_pList->UpdateScrollRange(TRUE);
    EXPECT_TRUE(m_pList->m_bScrollShown);
    EXPECT_EQ(BarRect(), CRect(284, m_nRowHeight, 300, 11 * m_nRowHeight));
    EXPECT_EQ(m_pList->m_rcRows.right, 284);
    EXPECT_EQ(m_pList->m_nMaxTopRow, 40);
    int nMin = -1, nMax = -1;
    m_pList->m_scrollBar.GetRange(nMin, nMax);
    EXPECT_EQ(nMin, 0);
    EXPECT_EQ(nMax, 40);
    EXPECT_EQ(m_pList->m_scrollBar.GetPage(), 10);

    // Back to few rows: hidden again, and a top row past the new end comes back to 0.
    Scroll(SB_BOTTOM);
    m_pList->m_nRows = 8;
    m_pList->UpdateScrollRange(TRUE);
    EXPECT_FALSE(m_pList->m_bScrollShown);
    EXPECT_EQ(BarRect().Width(), 0);
    EXPECT_EQ(m_pList->m_nTopRow, 0);
    EXPECT_EQ(m_pList->m_rcRows.Width(), 300);

    // A work area no wider than the bar never shows it.
    delete m_pList;
    Make(50, 10, 16);
    EXPECT_FALSE(m_pList->m_bScrollShown);
}

TEST_F(BlockScrollWndTest, ARowsAreaLowerThanARowHoldsOnePageRow)
{
    m_pList = new CountingList(&m_page);
    m_pList->m_nRows = 3;
    const int nRow = GetDigitFontSize("normalint").cy + 2;
    Place(m_pList, CRect(0, 0, 200, nRow + nRow / 2));
    EXPECT_EQ(m_pList->m_nPageRows, 1);
    delete m_pList;
    m_pList = new CountingList(&m_page);
    Place(m_pList, CRect(0, 0, 200, 3)); // not even the header
    EXPECT_EQ(m_pList->m_nPageRows, 1);
    EXPECT_EQ(m_pList->m_rcRows.Height(), 0);
}

TEST_F(BlockScrollWndTest, WheelNotchesMoveWholeRows)
{
    Make(50, 10);
    Scroll(SB_BOTTOM);
    ASSERT_EQ(m_pList->m_nTopRow, 40);
    struct
    {
        short delta;
        int top;
    } const steps[] = {
        {240, 38},   // two notches up
        {-60, 38},   // less than a notch: nothing
        {60, 38},    //
        {-120, 39},  // one down
        {-1200, 40}, // clamped at the end
        {2400, 20},  //
        {32767, 0},  // clamped at the start
    };
    for (const auto& s : steps)
    {
        EXPECT_TRUE(m_pList->HandleMouseWheel(0, s.delta, CPoint()));
        EXPECT_EQ(m_pList->m_nTopRow, s.top) << s.delta;
        EXPECT_EQ(m_pList->m_scrollBar.GetScrollPos(), s.top) << s.delta;
    }
}

TEST_F(BlockScrollWndTest, ScrollCodesAndKeys)
{
    Make(50, 10);
    struct
    {
        UINT code;
        int top;
    } const codes[] = {
        {SB_LINEDOWN, 1}, {SB_PAGEDOWN, 11}, {SB_LINEUP, 10}, {SB_PAGEUP, 0},    {SB_LINEUP, 0},
        {SB_BOTTOM, 40},  {SB_LINEDOWN, 40}, {SB_TOP, 0},     {SB_ENDSCROLL, 0},
    };
    for (const auto& c : codes)
    {
        Scroll(c.code);
        EXPECT_EQ(m_pList->m_nTopRow, c.top) << c.code;
    }
    // A thumb position in the message, when no skinned bar sent it.
    m_pList->SendMessage(WM_VSCROLL, MAKEWPARAM(SB_THUMBTRACK, 17), 0);
    EXPECT_EQ(m_pList->m_nTopRow, 17);

    // Keys, without Ctrl: End, Home, and Up and Down by pages; others are not taken.
    struct
    {
        UINT vk;
        int top;
    } const keys[] = {{VK_END, 40}, {VK_UP, 30}, {VK_HOME, 0}, {VK_DOWN, 10}, {VK_DOWN, 20}};
    for (const auto& k : keys)
    {
        EXPECT_TRUE(m_pList->HandleKeyDown(k.vk, 1, 0));
        EXPECT_EQ(m_pList->m_nTopRow, k.top) << k.vk;
    }
    EXPECT_FALSE(m_pList->HandleKeyDown(VK_PRIOR, 1, 0));
    EXPECT_EQ(m_pList->m_nTopRow, 20);

    // With Ctrl held, Up and Down move single rows.
    m_pList->SetFocus();
    pelvar::SimulateKey(VK_CONTROL, true);
    pelvar::ProcessPendingEvents();
    ASSERT_TRUE(::GetKeyState(VK_CONTROL) & 0x8000);
    EXPECT_TRUE(m_pList->HandleKeyDown(VK_DOWN, 1, 0));
    EXPECT_EQ(m_pList->m_nTopRow, 21);
    EXPECT_TRUE(m_pList->HandleKeyDown(VK_UP, 1, 0));
    EXPECT_TRUE(m_pList->HandleKeyDown(VK_UP, 1, 0));
    EXPECT_EQ(m_pList->m_nTopRow, 19);
    pelvar::SimulateKey(VK_CONTROL, false);
    pelvar::ProcessPendingEvents();
    EXPECT_FALSE(::GetKeyState(VK_CONTROL) & 0x8000);
}

// A list longer than 65535 rows: the thumb's place comes from the skinned bar itself, whose
// position the 16 bits of the message cannot carry.
TEST_F(BlockScrollWndTest, ThumbTrackOfTheSkinnedBarReadsItsWholePosition)
{
    Make(100000, 10);
    m_pList->m_scrollBar.SetScrollPos(70000, FALSE);
    m_pList->SendMessage(WM_VSCROLL, MAKEWPARAM(SB_THUMBTRACK, 70000 & 0xFFFF),
                         reinterpret_cast<LPARAM>(m_pList->m_scrollBar.GetSafeHwnd()));
    EXPECT_EQ(m_pList->m_nTopRow, 70000);
}

TEST_F(BlockScrollWndTest, AStepThatDoesNotMoveDoesNotRepaint)
{
    Make(50, 10);
    Scroll(SB_PAGEDOWN);
    pelvar::ProcessPendingEvents();
    EXPECT_EQ(m_pList->m_nTopRow, 10);
    EXPECT_EQ(m_pList->m_nScrolled, 1);
    Scroll(SB_BOTTOM);
    pelvar::ProcessPendingEvents();
    const int nPaints = m_pList->m_nPaints;
    const int nScrolled = m_pList->m_nScrolled;
    ASSERT_GT(nPaints, 0);

    Scroll(SB_PAGEDOWN); // on the last page
    m_pList->HandleMouseWheel(0, -120, CPoint());
    pelvar::ProcessPendingEvents();
    EXPECT_EQ(m_pList->m_nTopRow, 40);
    EXPECT_EQ(m_pList->m_nPaints, nPaints);
    EXPECT_EQ(m_pList->m_nScrolled, nScrolled);

    // A step that moves paints at once, before the message returns.
    Scroll(SB_LINEUP);
    EXPECT_EQ(m_pList->m_nPaints, nPaints + 1);
}

} // namespace blockscrolltest
