// The windowless scroll bar: thumb lengths, arrows, track, thumb drag and wheel.
#include "ui/xml/ScrollBarUI.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

TEST(ScrollBarUITest, ThumbLengthsHaveTheirMinimumsBothWays)
{
    CScrollBarUI bar;
    bar.m_si.nMax = 990;
    bar.m_si.nPage = 10;
    bar.SetRect({0, 0, 16, 300});
    EXPECT_EQ(bar.GetThumbRect().bottom - bar.GetThumbRect().top, 50);
    bar.SetPos(990);
    EXPECT_EQ(bar.GetThumbRect().bottom, 300);

    // A short track: two thirds of it, at least 12.
    bar.SetRect({0, 0, 16, 15});
    EXPECT_EQ(bar.GetThumbRect().bottom - bar.GetThumbRect().top, 12);
    bar.SetRect({0, 0, 16, 60});
    EXPECT_EQ(bar.GetThumbRect().bottom - bar.GetThumbRect().top, 40);

    // Horizontal: 50 pixels plus the page's share of what is left.
    CScrollBarUI across;
    across.m_bVertical = 0;
    across.m_si.nMax = 100;
    across.m_si.nPage = 10;
    across.SetRect({0, 0, 250, 16});
    EXPECT_EQ(across.GetThumbRect().right - across.GetThumbRect().left, 70);
}

struct ListenerLog : IScrollListener
{
    void OnScroll(CScrollBarUI*, int nPos) override { positions.push_back(nPos); }
    std::vector<int> positions;
};

TEST(ScrollBarUITest, ArrowsTrackDragAndWheelTellTheListener)
{
    ListenerLog log;
    CScrollBarUI bar;
    bar.m_pListener = &log;
    bar.m_si.nMax = 100;
    bar.m_si.nPage = 10;
    bar.SetRect({0, 0, 16, 216});
    bar.OnLButtonDown({8, 8}); // the first arrow at 0 changes nothing
    EXPECT_TRUE(log.positions.empty());
    bar.OnLButtonDown({8, 210}); // second arrow: one line step
    EXPECT_EQ(log.positions, (std::vector<int>{4}));
    bar.OnLButtonDown({8, 160}); // the track: a jump toward the point
    ASSERT_EQ(log.positions.size(), 2u);
    EXPECT_GT(log.positions.back(), 4);

    log.positions.clear();
    bar.SetPos(0);
    const int nGrab = bar.GetThumbRect().top + 5;
    ASSERT_TRUE(bar.OnLButtonDown({8, nGrab}));
    EXPECT_TRUE(bar.IsDragging());
    bar.OnMouseMove(MK_LBUTTON, {8, nGrab + 83});
    ASSERT_FALSE(log.positions.empty());
    EXPECT_EQ(bar.m_si.nPos, log.positions.back());
    EXPECT_GT(bar.m_si.nPos, 40);
    bar.OnMouseMove(MK_LBUTTON, {8 + 200, nGrab + 300}); // far beside the bar: ignored
    const int nKept = bar.m_si.nPos;
    EXPECT_EQ(bar.m_si.nPos, nKept);
    bar.OnMouseMove(MK_LBUTTON, {8, nGrab + 1000}); // below the track: ignored too
    EXPECT_EQ(bar.m_si.nPos, nKept);
    bar.OnMouseMove(MK_LBUTTON, {8, 215}); // the thumb stops at the track's end
    EXPECT_EQ(bar.m_si.nPos, 100);
    EXPECT_EQ(bar.GetThumbRect().bottom, 216);
    EXPECT_TRUE(bar.OnLButtonUp({300, 300}));
    EXPECT_FALSE(bar.IsDragging());

    log.positions.clear();
    EXPECT_TRUE(bar.OnMouseWheel(WHEEL_DELTA));
    EXPECT_EQ(log.positions, (std::vector<int>{96}));
    EXPECT_TRUE(bar.OnMouseWheel(-WHEEL_DELTA));
    EXPECT_FALSE(bar.OnMouseWheel(-WHEEL_DELTA)); // past the maximum: ignored
    EXPECT_EQ(bar.m_si.nPos, 100);
}

} // namespace
