// Every class of the time, construction and wave families: drawn with the mouse, saved,
// rebuilt by the factory from its class name and drawn again the same; and a screenshot of a
// chart in the program's skin with one object of each family.
#include "tests/drawing/ThreeAnchorTestSupport.h"

#include "drawing/ConstructionTools.h"
#include "drawing/DrawToolFactory.h"
#include "drawing/TimeTools.h"
#include "drawing/WaveTools.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{

using drawingtest::DrawingTest;
using threeanchortest::DragStep;
using threeanchortest::DrawThreeAnchors;
using threeanchortest::ParseMembers;

// An object of the class drawn as its palette or a user would: one drag for the two-anchor
// tools and the waves, two for the others.
std::unique_ptr<CBoxTool> FamiliesDraw(const char* pszClass, IDrawToolsPanel& panel, CWnd* pWnd)
{
    std::unique_ptr<CBoxTool> pTool(MakeToolByClassName(pszClass));
    if (pTool == nullptr)
        return nullptr;
    pTool->SetManager(&panel);
    const POINT a{85, 230};
    const POINT b{165, 170};
    const POINT c{245, 250};
    if (dynamic_cast<C3LANGTool*>(pTool.get()) != nullptr ||
        dynamic_cast<CTriangleTool*>(pTool.get()) == nullptr)
        DragStep(*pTool, pWnd, a, b);
    else
        DrawThreeAnchors(*pTool, pWnd, a, b, c);
    return pTool;
}

std::string FamiliesRecording(CBoxTool& tool, CDC& dc, HWND hWnd)
{
    pelvar::TakeDrawRecording(hWnd);
    tool.Draw(&dc, FALSE);
    std::string out;
    for (const pelvar::DrawCall& call : pelvar::TakeDrawRecording(hWnd))
    {
        out += call.op + " " + call.text;
        for (const POINT& pt : call.points)
            out += " " + std::to_string(pt.x) + "," + std::to_string(pt.y);
        out += "\n";
    }
    return out;
}

class ThreeAnchorFamiliesTest : public DrawingTest
{
};

TEST_F(ThreeAnchorFamiliesTest, EachClassSavesAndReloadsToTheSameDrawing)
{
    const struct
    {
        const char* pszClass;
        const char* pszName;
    } classes[] = {
        {"DCLineTool", "对称线"},
        {"PeriodLineTool", "周期线"},
        {"F_SJZQTool", "斐波拉契时间周期"},
        {"F_PerLineTool", "斐波拉契线"},
        {"SJCTool", "时间尺"},
        {"ZyfsxTool", "自由费氏线"},
        {"ZQCTool", "周期尺"},
        {"TriangleTool", "三角形"},
        {"NewPXXTool", "平行线"},
        {"PxsbxTool", "平行四边形"},
        {"ZLXTool", "栅栏形线"},
        {"DDTDTool", "多通道线"},
        {"ADLYCXTool", "安德鲁音叉线"},
        {"3LANGTool", "三浪线"},
        {"5LANGTool", "五浪线"},
        {"8LANGTool", "八浪线"},
        {"MJBLTool", "面积比例"},
        {"TJXTool", "头肩形"},
        {"WTMDTool", "W头M底"},
        {"BoLangTool", "波浪尺"},
    };
    for (const auto& c : classes)
    {
        SCOPED_TRACE(c.pszClass);
        auto pTool = FamiliesDraw(c.pszClass, m_panel, &m_wnd);
        ASSERT_NE(pTool, nullptr);
        EXPECT_STREQ(pTool->ClassName(), c.pszClass);
        EXPECT_STREQ(pTool->DisplayName(), c.pszName);
        EXPECT_TRUE(pTool->IsComplete());
        EXPECT_FALSE(GetDrawToolDC().IsAttached());
        const std::string drawn = FamiliesRecording(*pTool, m_dc, m_wnd.m_hWnd);
        EXPECT_NE(drawn.find("Line"), std::string::npos);
        CString strText;
        pTool->WriteJson(strText);

        const json::Object object = ParseMembers(strText);
        CString strName;
        ASSERT_TRUE(ReadDrawJsonString(object, "dt", strName));
        std::unique_ptr<CBoxTool> pBack(MakeToolByClassName(strName));
        ASSERT_NE(pBack, nullptr);
        ASSERT_EQ(pBack->ReadJson(&object), 1);
        pBack->SetManager(&m_panel);
        EXPECT_EQ(FamiliesRecording(*pBack, m_dc, m_wnd.m_hWnd), drawn);
        CString strAgain;
        pBack->WriteJson(strAgain);
        EXPECT_EQ(strAgain, strText);
        // A copy draws the same too.
        std::unique_ptr<CBoxTool> pCopy(pBack->Clone());
        EXPECT_EQ(FamiliesRecording(*pCopy, m_dc, m_wnd.m_hWnd), drawn);
    }
}

TEST(ThreeAnchorScreenshotTest, OneObjectOfEachFamilyOnAChart)
{
    testsupport::ProgramSkin skin(PELVAR_PROGRAM_DIR "Skin/", "blue");
    CWnd wnd;
    ASSERT_TRUE(wnd.CreateEx(0, AfxRegisterWndClass(0), "", WS_POPUP | WS_VISIBLE, 0, 0, 480, 340,
                             nullptr, nullptr));
    drawingtest::CTestDrawPanel panel;
    std::vector<std::unique_ptr<CBoxTool>> objects;
    auto add = [&](CBoxTool* pTool) -> CBoxTool*
    {
        pTool->SetManager(&panel);
        objects.emplace_back(pTool);
        return pTool;
    };
    // A Fibonacci time cycle from bar 3, a period of 7 bars.
    CBoxTool* pCycle = add(new CF_SJZQTool());
    pCycle->Move(panel.BarToX(3), 60, 1, 0, 0, 0, 0, 0, 0);
    pCycle->Move(panel.BarToX(10), 60, 2, 0, 0, 0, 0, 0, 0);
    pCycle->ScreenToData(0);
    // A vertical parallel line: the first line on bar 30, its parallel through bar 44.
    auto* pParallel = static_cast<CTriangleTool*>(add(new CNewPXXTool()));
    threeanchortest::SetItem(*pParallel, 0, panel.BarToX(30), 80, panel.BarToX(30), 150);
    threeanchortest::SetItem(*pParallel, 1, panel.BarToX(40), 200, panel.BarToX(44), 220);
    pParallel->ScreenToData(0);
    // A triangle and a pitchfork.
    auto* pTriangle = static_cast<CTriangleTool*>(add(new CTriangleTool()));
    threeanchortest::SetItem(*pTriangle, 0, panel.BarToX(2), 290, panel.BarToX(12), 230);
    threeanchortest::SetItem(*pTriangle, 1, panel.BarToX(16), 300, panel.BarToX(20), 300);
    pTriangle->ScreenToData(0);
    auto* pFork = static_cast<CTriangleTool*>(add(new CADLYCXTool()));
    threeanchortest::SetItem(*pFork, 0, panel.BarToX(14), 120, panel.BarToX(22), 60);
    threeanchortest::SetItem(*pFork, 1, panel.BarToX(24), 150, panel.BarToX(26), 150);
    pFork->ScreenToData(0);
    // Five waves from bar 32 and a wave ruler.
    auto* pWaves = static_cast<C3LANGTool*>(add(new C5LANGTool()));
    threeanchortest::SetItem(*pWaves, 0, panel.BarToX(31), 280, panel.BarToX(33), 250);
    pWaves->BuildWaves();
    pWaves->ScreenToData(0);
    auto* pRuler = static_cast<CTriangleTool*>(add(new CBoLangTool()));
    threeanchortest::SetItem(*pRuler, 0, panel.BarToX(4), 200, panel.BarToX(8), 170);
    threeanchortest::SetItem(*pRuler, 1, panel.BarToX(9), 190, panel.BarToX(10), 190);
    pRuler->ScreenToData(0);
    pelvar::ProcessPendingEvents();
    {
        CClientDC dc(&wnd);
        panel.PaintChart(&dc);
        for (auto& pObject : objects)
            pObject->Draw(&dc, FALSE);
    }
    pelvar::ProcessPendingEvents();
    // The vertical parallel shows from the plot's top to its bottom in the tools' colour.
    const COLORREF clrTool = GetDrawToolColor();
    const int xParallel = pParallel->GetItems()[1].x2;
    EXPECT_TRUE(testsupport::Near(pelvar::GetWindowPixel(wnd.m_hWnd, xParallel, 30), clrTool));
    EXPECT_TRUE(testsupport::Near(pelvar::GetWindowPixel(wnd.m_hWnd, xParallel, 310), clrTool));
    const int xFirst = pParallel->GetItems()[0].x1;
    EXPECT_TRUE(testsupport::Near(pelvar::GetWindowPixel(wnd.m_hWnd, xFirst, 300), clrTool));
    const std::string path = testsupport::ScreenshotPath("drawing-three-anchor-blue.png");
    EXPECT_TRUE(pelvar::SaveWindowPng(wnd.m_hWnd, path));
    wnd.DestroyWindow();
}

} // namespace
