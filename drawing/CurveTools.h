#pragma once
// The curve and shape tools: circle, ellipse, half-ellipse arc, Fibonacci arcs, sine wave,
// parabola, logarithmic spiral and the curve through three points. Curves are recomputed from
// the anchors at every paint; a curve the anchors do not define draws nothing.
#include "drawing/LineTools.h"

#include <vector>

// The circle around A through B; hit near its outline only.
class CCircleTool : public CBoxTool
{
public:
    CBoxTool* Clone() const override { return new CCircleTool(*this); }
    BOOL HitBody(int x, int y) override;
    void DrawShape(CDC* pDC, CPen* pPen, CPen* pDotPen, int nLabels, int nDragging) override;
    const char* ClassName() const override { return "CircleTool"; }
    const char* DisplayName() const override { return "圆形"; }
};

// The ellipse around A with half-axes of the move's width and height; hit anywhere inside.
class CEllipseTool : public CBoxTool
{
public:
    CBoxTool* Clone() const override { return new CEllipseTool(*this); }
    BOOL HitBody(int x, int y) override;
    void DrawShape(CDC* pDC, CPen* pPen, CPen* pDotPen, int nLabels, int nDragging) override;
    const char* ClassName() const override { return "EllipseTool"; }
    const char* DisplayName() const override { return "椭圆"; }
};

// Half an ellipse from A through B, B at the end of an axis, to A's mirror image.
class CArcTool : public CBoxTool
{
public:
    CBoxTool* Clone() const override { return new CArcTool(*this); }
    BOOL HitBody(int x, int y) override;
    void DrawShape(CDC* pDC, CPen* pPen, CPen* pDotPen, int nLabels, int nDragging) override;
    const char* ClassName() const override { return "ArcTool"; }
    const char* DisplayName() const override { return "圆弧"; }
};

// Half circles around B on A's side at the speed-resistance ratios of |A-B|.
class CF_ArcTool : public CSZTool
{
public:
    CBoxTool* Clone() const override { return new CF_ArcTool(*this); }
    BOOL HitBody(int x, int y) override;
    void DrawShape(CDC* pDC, CPen* pPen, CPen* pDotPen, int nLabels, int nDragging) override;
    const char* ClassName() const override { return "F_ArcTool"; }
    const char* DisplayName() const override { return "斐波拉契圆弧"; }
};

// The sine wave across the plot with a zero crossing at B and a peak or trough at A.
class CSinLineTool : public CBoxTool
{
public:
    CBoxTool* Clone() const override { return new CSinLineTool(*this); }
    // Within 3 px of the polyline of the recorded points.
    BOOL HitBody(int x, int y) override;
    void DrawShape(CDC* pDC, CPen* pPen, CPen* pDotPen, int nLabels, int nDragging) override;
    const char* ClassName() const override { return "SinLineTool"; }
    const char* DisplayName() const override { return "正弦线"; }
};

// The parabola with its vertex at A through B.
class CPWXTool : public CBoxTool
{
public:
    CBoxTool* Clone() const override { return new CPWXTool(*this); }
    BOOL HitBody(int x, int y) override;
    void DrawShape(CDC* pDC, CPen* pPen, CPen* pDotPen, int nLabels, int nDragging) override;
    const char* ClassName() const override { return "PWXTool"; }
    const char* DisplayName() const override { return "抛物线"; }
};

// The logarithmic spiral around B through A.
class CDSLXTool : public CJNXTool
{
public:
    CBoxTool* Clone() const override { return new CDSLXTool(*this); }
    void DrawShape(CDC* pDC, CPen* pPen, CPen* pDotPen, int nLabels, int nDragging) override;
    const char* ClassName() const override { return "DSLXTool"; }
    const char* DisplayName() const override { return "对数螺旋线"; }

    // The angle in degrees the spiral starts from.
    double StartAngle() const;
};

// The parabola through three points, from the left one of A and B to 1024 px right of the
// plot's left edge.
class CSDQXTool : public CTriangleTool
{
public:
    CBoxTool* Clone() const override { return new CSDQXTool(*this); }
    const char* ClassName() const override { return "SDQXTool"; }
    const char* DisplayName() const override { return "三点曲线"; }
    void DrawItem(int i, CDC* pDC, CPen* pPen, CPen* pDotPen, int nLabels, int nDragging) override;
};
