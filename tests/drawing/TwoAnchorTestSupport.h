#pragma once
// Helpers of the tests of the two-anchor line, ratio, statistics and curve tools: anchors set
// on screen, the figure drawn with a red solid and a green dotted pen, and the recording read
// as lines (solid and dotted told apart by colour) and texts.
#include "tests/drawing/ThreeAnchorTestSupport.h"

#include "drawing/BoxTool.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace twoanchortest
{

const COLORREF kSolid = RGB(255, 0, 0);
const COLORREF kDotted = RGB(0, 255, 0);

// The figure of one DrawShape call.
struct Figure
{
    std::vector<pelvar::DrawCall> calls;
    std::vector<threeanchortest::RecordedLine> lines;
    std::vector<std::string> texts;

    std::vector<threeanchortest::RecordedLine> LinesIn(COLORREF clr) const
    {
        std::vector<threeanchortest::RecordedLine> out;
        for (const auto& line : lines)
            if (line.color == clr)
                out.push_back(line);
        return out;
    }
    size_t Count(const std::string& op) const
    {
        size_t n = 0;
        for (const auto& call : calls)
            n += call.op == op ? 1 : 0;
        return n;
    }
};

// The anchors put straight on screen, as DataToScreen leaves them before a paint.
inline void SetAnchors(CBoxTool& tool, IDrawToolsPanel& panel, int x1, int y1, int x2, int y2)
{
    tool.SetManager(&panel);
    tool.Move(x1, y1, 1, 0, 0, 0, 0, 0, 0);
    tool.Move(x2, y2, 2, 0, 0, 0, 0, 0, 0);
}

inline Figure DrawTwoAnchor(CBoxTool& tool, CDC& dc, HWND hWnd, int nLabels = 1, int nDragging = 0)
{
    CPen solid(PS_SOLID, 1, kSolid);
    CPen dotted(PS_DOT, 1, kDotted);
    pelvar::TakeDrawRecording(hWnd);
    tool.DrawShape(&dc, &solid, &dotted, nLabels, nDragging);
    Figure figure;
    figure.calls = pelvar::TakeDrawRecording(hWnd);
    figure.lines = threeanchortest::LinesOf(figure.calls);
    figure.texts = threeanchortest::TextsOf(figure.calls);
    return figure;
}

// Whether a text of the figure begins with the prefix.
inline bool HasTextStarting(const Figure& figure, const std::string& strPrefix)
{
    for (const auto& text : figure.texts)
        if (text.rfind(strPrefix, 0) == 0)
            return true;
    return false;
}

} // namespace twoanchortest
