// A chart in the program's "blue" skin holding one object of every class the factory makes,
// each in a cell of its own, painted and grabbed for a look.
#include "tests/drawing/AllDrawClasses.h"
#include "tests/drawing/ThreeAnchorTestSupport.h"

#include "drawing/DrawToolFactory.h"
#include "drawing/NoteTools.h"
#include "drawing/WaveTools.h"
#include "tests/support/ProgramSkin.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace
{

TEST(AllDrawClassesShotTest, OneObjectOfEveryClassOnAChart)
{
    // Declared first and so destroyed last: the skin stays in force while the panel and objects
    // live and the tool colour is read.
    testsupport::ProgramSkin skin(PELVAR_PROGRAM_DIR "Skin/", "blue");
    CWnd wnd;
    ASSERT_TRUE(wnd.CreateEx(0, AfxRegisterWndClass(0), "", WS_POPUP | WS_VISIBLE, 0, 0, 960, 600,
                             nullptr, nullptr));
    threeanchortest::CNarrowPanel panel(0, 7.0);
    // The plot is 880 by 560 pixels, which is exactly eight cells of 110 across and eight of 70
    // down.
    panel.SetPlot(RECT{40, 20, 920, 580});
    // The limits start inverted so that the first bar replaces both.
    double dLow = 1e9;
    double dHigh = -1e9;
    for (int i = 0; i < std::min(panel.ShownBars(), panel.GetBarCount()); ++i)
    {
        dLow = std::min(dLow, panel.GetLow(i));
        dHigh = std::max(dHigh, panel.GetHigh(i));
    }
    panel.SetAxis(dLow, dHigh);
    // The objects hold a pointer to the panel, so they are declared after it and destroyed before
    // it.
    std::vector<std::unique_ptr<CBoxTool>> objects;
    int k = 0;
    for (const char* pszName : drawingtest::kAllDrawClasses)
    {
        std::unique_ptr<CBoxTool> pObject(MakeToolByClassName(pszName));
        ASSERT_NE(pObject, nullptr) << pszName;
        pObject->SetManager(&panel);
        // An 8 x 8 grid of cells, 110 by 70 pixels.
        const int x0 = 40 + (k % 8) * 110;
        const int y0 = 20 + (k / 8) * 70;
        const POINT a{x0 + 15, y0 + 55};
        const POINT b{x0 + 75, y0 + 15};
        const POINT c{x0 + 100, y0 + 50};
        if (auto* pWaves = dynamic_cast<C3LANGTool*>(pObject.get()))
        {
            threeanchortest::SetItem(*pWaves, 0, a.x, a.y, a.x + 6, a.y - 20);
            pWaves->BuildWaves();
        }
        else if (auto* pSteps = dynamic_cast<CTriangleTool*>(pObject.get()))
        {
            threeanchortest::SetItem(*pSteps, 0, a.x, a.y, b.x, b.y);
            // In the first cell c is (140, 70), so this item runs from (124, 90) to (140, 70).
            threeanchortest::SetItem(*pSteps, 1, c.x - 16, c.y + 20, c.x, c.y);
        }
        else
        {
            pObject->Move(a.x, a.y, 1, 0, 0, 0, 0, 0, 0);
            pObject->Move(b.x, b.y, 2, 0, 0, 0, 0, 0, 0);
        }
        if (auto* pText = dynamic_cast<CTextTool*>(pObject.get()))
            pText->SetText("文本");
        // Draw takes the anchors from the stored times and prices, so the screen points set above
        // must become data first.
        pObject->ScreenToData(0);
        objects.push_back(std::move(pObject));
        ++k;
    }
    pelvar::ProcessPendingEvents();
    {
        // The chart goes first because it would cover the objects. The inner scope releases the
        // device context before pixels are read back.
        CClientDC dc(&wnd);
        panel.PaintChart(&dc);
        for (auto& pObject : objects)
            pObject->Draw(&dc, FALSE);
    }
    pelvar::ProcessPendingEvents();
    // The horizontal line runs across the whole plot in the tools' colour.
    const COLORREF clrTool = GetDrawToolColor();
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    // Index 28 lies in column 4, row 3. Its y is read back, not computed from the cell, because
    // the anchor may have moved to fit a price.
    objects[28]->GetAnchors(x1, y1, x2, y2);
    ASSERT_STREQ(objects[28]->ClassName(), "ShuiPingTool");
    // The cell spans x 480 to 589, so pixels at 60 and 900 can only belong to a line that leaves
    // it on both sides.
    EXPECT_TRUE(testsupport::Near(pelvar::GetWindowPixel(wnd.m_hWnd, 60, y2), clrTool));
    EXPECT_TRUE(testsupport::Near(pelvar::GetWindowPixel(wnd.m_hWnd, 900, y2), clrTool));
    // Every cell's anchor region shows something of its object.
    int nCellsShown = 0;
    for (int n = 0; n < k; ++n)
    {
        const int x0 = 40 + (n % 8) * 110;
        const int y0 = 20 + (n / 8) * 70;
        bool bShown = false;
        // Both loops stop at the first matching pixel, so a full scan of 7700 pixels happens only
        // for a cell that shows nothing.
        for (int x = x0; x < x0 + 110 && !bShown; x += 1)
            for (int y = y0; y < y0 + 70 && !bShown; y += 1)
                bShown = testsupport::Near(pelvar::GetWindowPixel(wnd.m_hWnd, x, y), clrTool);
        nCellsShown += bShown ? 1 : 0;
    }
    EXPECT_EQ(nCellsShown, k);
    const std::string path = testsupport::ScreenshotPath("drawing-all-classes-blue.png");
    EXPECT_TRUE(pelvar::SaveWindowPng(wnd.m_hWnd, path));
    wnd.DestroyWindow();
}

} // namespace
