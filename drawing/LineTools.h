#pragma once
// The line, ray and fan tools: the segment, the trend line across the plot, the ray, the arrow
// line, the horizontal and vertical lines, the Gann and speed-resistance fans, the symmetric
// angle lines and the vanishing-point construction.
#include "drawing/RatioTools.h"

#include <vector>

// The segment A-B; it keeps the segment it last drew, left end first.
class CLineTool : public CBoxTool
{
public:
    CBoxTool* Clone() const override { return new CLineTool(*this); }
    // Within 3 px of the kept segment.
    BOOL HitBody(int x, int y) override;
    void DrawShape(CDC* pDC, CPen* pPen, CPen* pDotPen, int nLabels, int nDragging) override;
    const char* ClassName() const override { return "LineTool"; }
    const char* DisplayName() const override { return "线段"; }

    RECT GetSegment() const { return RECT{m_xl, m_yl, m_xr, m_yr}; }

protected:
    // Keeps the segment and draws it directly, with the slope while dragging.
    void DrawSegment(CDC* pDC, CPen* pPen, int xl, int yl, int xr, int yr, int nLabels,
                     int nDragging);

    int m_xl = 0;
    int m_yl = 0;
    int m_xr = 0;
    int m_yr = 0;
};

// The line through A and B from the plot's left edge to its right; full height when vertical.
class CQSLineTool : public CLineTool
{
public:
    CBoxTool* Clone() const override { return new CQSLineTool(*this); }
    void DrawShape(CDC* pDC, CPen* pPen, CPen* pDotPen, int nLabels, int nDragging) override;
    const char* ClassName() const override { return "QSLineTool"; }
    const char* DisplayName() const override { return "趋势线"; }
};

// The ray from A through B to the plot's edge.
class CSHEXIANTool : public CJNXTool
{
public:
    CBoxTool* Clone() const override { return new CSHEXIANTool(*this); }
    void DrawShape(CDC* pDC, CPen* pPen, CPen* pDotPen, int nLabels, int nDragging) override;
    const char* ClassName() const override { return "SHEXIANTool"; }
    const char* DisplayName() const override { return "射线"; }
};

// A-B with a head at B. Drawn directly: only its anchor handles select it.
class CJianTouTool : public CBoxTool
{
public:
    CBoxTool* Clone() const override { return new CJianTouTool(*this); }
    void DrawShape(CDC* pDC, CPen* pPen, CPen* pDotPen, int nLabels, int nDragging) override;
    const char* ClassName() const override { return "JianTouTool"; }
    const char* DisplayName() const override { return "箭头线"; }
};

// The full-height line through B, labelled with B's bar number.
class CChuiZhiTool : public CBoxTool
{
public:
    CBoxTool* Clone() const override { return new CChuiZhiTool(*this); }
    // One handle, at B.
    void DrawHandles(CDC* pDC) override;
    void DrawShape(CDC* pDC, CPen* pPen, CPen* pDotPen, int nLabels, int nDragging) override;
    const char* ClassName() const override { return "ChuiZhiTool"; }
    const char* DisplayName() const override { return "垂直线"; }
};

// The full-width line through B, labelled with its price; a click makes it.
class CShuiPingTool : public CChuiZhiTool
{
public:
    CBoxTool* Clone() const override { return new CShuiPingTool(*this); }
    BOOL IsBigEnough() override { return TRUE; }
    void DrawShape(CDC* pDC, CPen* pPen, CPen* pDotPen, int nLabels, int nDragging) override;
    const char* ClassName() const override { return "ShuiPingTool"; }
    const char* DisplayName() const override { return "水平线"; }
};

// The Gann fan: rays from A to the plot's edge at 1, 2, 4 and 8 times and a half, a quarter
// and an eighth of the slope A-B.
class CGanTool : public CBoxTool
{
public:
    CBoxTool* Clone() const override { return new CGanTool(*this); }
    // Within 3 px of a ray from A to a kept end.
    BOOL HitBody(int x, int y) override;
    void DrawShape(CDC* pDC, CPen* pPen, CPen* pDotPen, int nLabels, int nDragging) override;
    const char* ClassName() const override { return "GanTool"; }
    const char* DisplayName() const override { return "甘氏线"; }

    int GetCount() const { return m_nCount; }
    POINT GetEnd(int i) const { return m_ptEnds[i]; }

protected:
    // The edge the rays run to and the rise to it of the slope A-B; false for a vertical A-B,
    // which draws its one ray itself.
    bool FanEdge(CDC* pDC, CPen* pPen, int& nEdge, int& f);
    void FanRay(CDC* pDC, CPen* pPen, int x, int y);

    int m_nCount = 0;
    POINT m_ptEnds[7]{};
};

// The speed-resistance fan: the ray through B and rays at its ratios, held at single precision.
class CSZTool : public CGanTool
{
public:
    CSZTool();
    CBoxTool* Clone() const override { return new CSZTool(*this); }
    void DrawShape(CDC* pDC, CPen* pPen, CPen* pDotPen, int nLabels, int nDragging) override;
    const char* ClassName() const override { return "SZTool"; }
    const char* DisplayName() const override { return "速度阻力线"; }

protected:
    double m_dRatios[5];
};

// Symmetric angle lines: A-B, the vertical from A to B's level and B mirrored about A.
class CDCJDLineTool : public CGanTool
{
public:
    CDCJDLineTool() { m_nCount = 3; }
    CBoxTool* Clone() const override { return new CDCJDLineTool(*this); }
    void DrawShape(CDC* pDC, CPen* pPen, CPen* pDotPen, int nLabels, int nDragging) override;
    const char* ClassName() const override { return "DCJDLineTool"; }
    const char* DisplayName() const override { return "对称角度线"; }
};

// The vanishing point: A-B and two lines to the apex of the triangle with 105 degrees at the
// left anchor and 45 at the right.
class CJXDTool : public CJNXTool
{
public:
    CBoxTool* Clone() const override { return new CJXDTool(*this); }
    void DrawShape(CDC* pDC, CPen* pPen, CPen* pDotPen, int nLabels, int nDragging) override;
    const char* ClassName() const override { return "JXDTool"; }
    const char* DisplayName() const override { return "解消点"; }

    // The apex for the anchors; false when they coincide and there is none.
    static bool Apex(int xA, int yA, int xB, int yB, POINT& ptApex);
};
