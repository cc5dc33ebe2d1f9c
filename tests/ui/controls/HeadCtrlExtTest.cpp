// The skinned list header: flat background, centred titles, two bottom lines, its own height.
#include "platform/win/mfc/AfxWin.h"
#include "platform/win/user/GuiApplication.h"
#include "platform/win/user/GuiTesting.h"
#include "ui/controls/HeadCtrlExt.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// Builds a header with three 80-pixel columns in a popup parent, records the text calls of one
// forced repaint, and checks those calls and then single pixels of the result. The last part calls
// the layout directly with a height set by hand and reads the answer back from the caller's
// structures.
TEST(HeadCtrlExtTest, PaintsFlatWithTwoBottomLinesAndKeepsItsHeight)
{
    CWnd parent;
    ASSERT_TRUE(parent.CreateEx(0, AfxRegisterWndClass(0), "", WS_POPUP | WS_VISIBLE, 0, 0, 300,
                                100, nullptr, nullptr));
    CHeadCtrlExt header;
    ASSERT_TRUE(header.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 300, 20), &parent, 7));
    const char* titles[] = {"代码", "名称", "最新价"};
    for (int i = 0; i < 3; ++i)
    {
        HDITEM item{};
        item.mask = HDI_TEXT | HDI_WIDTH | HDI_FORMAT;
        item.cxy = 80;
        item.fmt = HDF_STRING;
        // pszText is a non-const pointer because the same structure also serves for reading items
        // back, hence the cast.
        item.pszText = const_cast<char*>(titles[i]);
        header.InsertItem(i, &item);
    }
    // Recording has to be on before the forced repaint, or the list of calls would miss it.
    pelvar::StartDrawRecording(header.m_hWnd);
    ::RedrawWindow(header.m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    pelvar::ProcessPendingEvents();
    std::vector<pelvar::DrawCall> texts;
    for (const pelvar::DrawCall& c : pelvar::TakeDrawRecording(header.m_hWnd))
        if (c.op == "DrawText")
            texts.push_back(c);
    pelvar::StopDrawRecording(header.m_hWnd);
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[1].text, "名称");
    EXPECT_EQ(texts[1].rect.left, 80); // the item's rectangle ...
    EXPECT_EQ(texts[1].rect.top, 2);   // ... two pixels down
    EXPECT_EQ(texts[1].color, RGB(0, 0, 0));

    EXPECT_EQ(pelvar::GetWindowPixel(header.m_hWnd, 2, 3), RGB(236, 233, 216));
    // The items end at 3 * 80 = 240, so x = 290 shows that the lines also run under the empty
    // part; rows 18 and 19 are the last two of the 20-pixel header.
    EXPECT_EQ(pelvar::GetWindowPixel(header.m_hWnd, 290, 18), RGB(198, 193, 180));
    EXPECT_EQ(pelvar::GetWindowPixel(header.m_hWnd, 290, 19), RGB(255, 255, 255));

    // The layout gives the header its own height and starts the rest below it.
    RECT rcRest{0, 0, 300, 100};
    WINDOWPOS pos{};
    // HDLAYOUT holds only pointers, so Layout's results appear in rcRest and pos.
    HDLAYOUT layout{&rcRest, &pos};
    header.m_nHeight = 24;
    header.Layout(&layout);
    EXPECT_EQ(pos.cy, 24);
    EXPECT_EQ(rcRest.top, 24);
    header.DestroyWindow();
    parent.DestroyWindow();
}

} // namespace
