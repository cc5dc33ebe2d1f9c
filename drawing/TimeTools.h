#pragma once
// The time and cycle tools: full-height lines at bar distances measured from the anchors
// (symmetric lines, period lines, the Fibonacci time cycle, Fibonacci lines, free Fibonacci
// time lines, the cycle ruler) and the time ruler that prints the bars between two anchors.
// Distances are counted in bars, so the lines follow the bars when the chart scrolls or zooms.
// Every walk across the plot ends at the plot's right edge, at the last loaded bar, when x
// stops advancing and after as many steps as the plot is wide.
#include "drawing/TriangleTool.h"

#include <vector>

// Full-height lines at A, B and B mirrored about A.
class CDCLineTool : public CBoxTool
{
public:
    CDCLineTool();
    CBoxTool* Clone() const override { return new CDCLineTool(*this); }
    void DrawShape(CDC* pDC, CPen* pPen, CPen* pDotPen, int nLabels, int nDragging) override;
    const char* ClassName() const override { return "DCLineTool"; }
    const char* DisplayName() const override { return "对称线"; }

    // The x of each solid line of the last drawing.
    const std::vector<int>& GetPositions() const { return m_arrPositions; }

protected:
    // The point's x within 3 px of a line of the last drawing, at any height.
    BOOL HitPositions(int x) const;

    std::vector<int> m_arrPositions;
};

// Lines every P bars from A, P being the bars from A to B; P is kept, so B follows the period.
class CPeriodLineTool : public CDCLineTool
{
public:
    CBoxTool* Clone() const override { return new CPeriodLineTool(*this); }
    BOOL HitBody(int x, int /*y*/) override { return HitPositions(x); }
    void DrawShape(CDC* pDC, CPen* pPen, CPen* pDotPen, int nLabels, int nDragging) override;
    void ScreenToData(int nWhich) override;
    void DataToScreen(int nWhich) override;
    const char* ClassName() const override { return "PeriodLineTool"; }
    const char* DisplayName() const override { return "周期线"; }
    int ReadJson(const json::Object* pObject) override;
    void WriteJson(CString& strText) const override;

    int GetPeriod() const { return m_nPeriod; }

protected:
    // The first bar of the walk and the step; false when nothing is drawn (a period of 0
    // erases the drag text first).
    bool PeriodStart(CDC* pDC, int nDragging, int& nFirst, int& nStep);
    // The period while dragging, beside the first line.
    void DrawDragText(CDC* pDC, int x, int nStep);

    short m_nPeriod = 0;
};

// The Fibonacci time cycle: solid lines for the first three periods, dotted lines at the
// Fibonacci ratios of the period.
class CF_SJZQTool : public CPeriodLineTool
{
public:
    CBoxTool* Clone() const override { return new CF_SJZQTool(*this); }
    void DrawShape(CDC* pDC, CPen* pPen, CPen* pDotPen, int nLabels, int nDragging) override;
    const char* ClassName() const override { return "F_SJZQTool"; }
    const char* DisplayName() const override { return "斐波拉契时间周期"; }
};

// Lines at Fibonacci bar offsets from B; A plays no part.
class CF_PerLineTool : public CDCLineTool
{
public:
    CBoxTool* Clone() const override { return new CF_PerLineTool(*this); }
    // One handle, at B.
    void DrawHandles(CDC* pDC) override;
    BOOL HitBody(int x, int /*y*/) override { return HitPositions(x); }
    void DrawShape(CDC* pDC, CPen* pPen, CPen* pDotPen, int nLabels, int nDragging) override;
    const char* ClassName() const override { return "F_PerLineTool"; }
    const char* DisplayName() const override { return "斐波拉契线"; }
};

// The time ruler: the bars between A and B printed on a ruler at B's height.
class CSJCTool : public CBoxTool
{
public:
    CBoxTool* Clone() const override { return new CSJCTool(*this); }
    void DrawShape(CDC* pDC, CPen* pPen, CPen* pDotPen, int nLabels, int nDragging) override;
    const char* ClassName() const override { return "SJCTool"; }
    const char* DisplayName() const override { return "时间尺"; }
};

// Free Fibonacci time lines: lines at A, B and C and at the Fibonacci sums of the bar
// distances A-B and A-C.
class CZyfsxTool : public CTriangleTool
{
public:
    CBoxTool* Clone() const override { return new CZyfsxTool(*this); }
    // 1 around A, 2 around B or C, 3 the body.
    int HitTest(int x, int y) override;
    const char* ClassName() const override { return "ZyfsxTool"; }
    const char* DisplayName() const override { return "自由费氏线"; }
    void DrawItem(int i, CDC* pDC, CPen* pPen, CPen* pDotPen, int nLabels, int nDragging) override;
};

// The cycle ruler: the cycle A-B measured again from C at 0.382, 0.618 and whole cycles.
class CZQCTool : public CTriangleTool
{
public:
    CBoxTool* Clone() const override { return new CZQCTool(*this); }
    const char* ClassName() const override { return "ZQCTool"; }
    const char* DisplayName() const override { return "周期尺"; }
    void DrawItem(int i, CDC* pDC, CPen* pPen, CPen* pDotPen, int nLabels, int nDragging) override;
};
