#pragma once
// Helpers of the tests of the tools built on the three-anchor base: a test chart whose loaded
// bars can be narrowed or whose bars have no width, objects drawn with the mouse, and the draw
// recording read as lines and texts.
#include "tests/drawing/DrawTestPanel.h"

#include "core/text/JsonModel.h"
#include "drawing/TriangleTool.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace threeanchortest
{

// The test chart with a choice of which bars count as loaded, and with a flat mode where every
// bar lies at one x.
class CNarrowPanel : public drawingtest::CTestDrawPanel
{
public:
    CNarrowPanel(int nFirstShown = 0, double dBarWidth = 8.0)
        : CTestDrawPanel(nFirstShown, dBarWidth)
    {
    }

    bool IsBarRangeValid(int nFrom, int nTo) override
    {
        return GetBarCount() > 0 && nFrom >= m_nLoadedFrom && nTo < m_nLoadedTo &&
               nTo < GetBarCount();
    }
    int XToBar(int x) override { return m_bFlat ? 40 : CTestDrawPanel::XToBar(x); }
    int BarToX(int nBar) override { return m_bFlat ? 200 : CTestDrawPanel::BarToX(nBar); }
    double GetBarWidth() override { return m_bFlat ? 0.0 : CTestDrawPanel::GetBarWidth(); }

    int m_nLoadedFrom = 0;
    int m_nLoadedTo = INT_MAX;
    bool m_bFlat = false;
};

// A line of the recording: its two ends and colour.
struct RecordedLine
{
    POINT from;
    POINT to;
    COLORREF color;
};

inline std::vector<RecordedLine> LinesOf(const std::vector<pelvar::DrawCall>& calls)
{
    std::vector<RecordedLine> out;
    for (const pelvar::DrawCall& c : calls)
        if (c.op == "Line" && c.points.size() == 2)
            out.push_back(RecordedLine{c.points[0], c.points[1], c.color});
    return out;
}

inline std::vector<std::string> TextsOf(const std::vector<pelvar::DrawCall>& calls)
{
    std::vector<std::string> out;
    for (const pelvar::DrawCall& c : calls)
        if (c.op == "TextOut" || c.op == "DrawText")
            out.push_back(c.text);
    return out;
}

// One press, drag and release of the mouse.
inline void DragStep(CDrawTool& tool, CWnd* pWnd, POINT from, POINT to)
{
    tool.OnLButtonDown(pWnd, from.x, from.y);
    tool.OnMouseMove(MK_LBUTTON, to.x, to.y);
    tool.OnLButtonUp(pWnd);
}

// A three-anchor object drawn A to B, then a second drag from near C to C.
inline void DrawThreeAnchors(CBoxTool& tool, CWnd* pWnd, POINT a, POINT b, POINT c)
{
    DragStep(tool, pWnd, a, b);
    DragStep(tool, pWnd, POINT{c.x - 16, c.y + 20}, c);
}

// Item points set straight, as the object keeps them on screen.
inline void SetItem(CTriangleTool& tool, int i, int x1, int y1, int x2, int y2)
{
    if (static_cast<int>(tool.Items().size()) <= i)
        tool.Items().resize(i + 1);
    CLineItem& item = tool.Items()[i];
    item.x1 = x1;
    item.y1 = y1;
    item.x2 = x2;
    item.y2 = y2;
}

inline json::Object ParseMembers(const CString& strMembers)
{
    json::Object object;
    json::Reader::Read(object, std::string("{") + strMembers.GetString() + "}");
    return object;
}

} // namespace threeanchortest
