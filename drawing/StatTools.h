#pragma once
// The bar statistics tools: a least-squares line fitted to the closes of the bars between the
// anchors (line, band, ray, channel) and the box over the highest high and lowest low with the
// range's turnover, rise, amplitude and means. They draw from the bars, not from the anchors'
// prices, and draw nothing when the anchors leave the loaded bars.
#include "drawing/LineTools.h"

#include <vector>

// The regression line over the closes between the anchors' bars.
class CXXHGLineTool : public CLineTool
{
public:
    CBoxTool* Clone() const override { return new CXXHGLineTool(*this); }
    void DrawShape(CDC* pDC, CPen* pPen, CPen* pDotPen, int nLabels, int nDragging) override;
    const char* ClassName() const override { return "XXHGLineTool"; }
    const char* DisplayName() const override { return "线性回归"; }

    // The fitted closes at the first and last bar and the largest distances of a high above
    // and of a low below the line; false, with nothing written, outside the loaded bars.
    virtual bool CalcRegression(int nFirst, int nLast, double& dStart, double& dEnd, double& dUp,
                                double& dDown);

    double GetStart() const { return m_dStart; }
    double GetEnd() const { return m_dEnd; }
    double GetUp() const { return m_dUp; }
    double GetDown() const { return m_dDown; }

protected:
    // The fit for the anchors' bars, start belonging to x1; false when nothing may be drawn.
    // Draws the dragging verticals when labels are off.
    bool FitAnchors(CDC* pDC, CPen* pPen, int nLabels);

    int m_nFirstBar = 0;
    int m_nLastBar = 0;
    double m_dStart = 0.0;
    double m_dEnd = 0.0;
    double m_dUp = 0.0;
    double m_dDown = 0.0;
};

// The regression line with the band through the farthest high and low.
class CHGDLineTool : public CXXHGLineTool
{
public:
    CBoxTool* Clone() const override { return new CHGDLineTool(*this); }
    BOOL HitBody(int x, int y) override;
    void DrawShape(CDC* pDC, CPen* pPen, CPen* pDotPen, int nLabels, int nDragging) override;
    const char* ClassName() const override { return "HGDLineTool"; }
    const char* DisplayName() const override { return "回归带"; }

protected:
    // The two bands from the fit, drawn directly with the solid pen.
    void DrawBands(CDC* pDC, CPen* pPen);
    BOOL HitBands(int x, int y) const;

    RECT m_rcUpper{};
    RECT m_rcLower{};
};

// The band with every segment extended dotted to the plot's right edge.
class CHGSXLineTool : public CHGDLineTool
{
public:
    CBoxTool* Clone() const override { return new CHGSXLineTool(*this); }
    BOOL HitBody(int x, int y) override;
    void DrawShape(CDC* pDC, CPen* pPen, CPen* pDotPen, int nLabels, int nDragging) override;
    const char* ClassName() const override { return "HGSXLineTool"; }
    const char* DisplayName() const override { return "回归射线"; }

protected:
    // The segment's right end carried on to the plot's right edge; false when it does not
    // run rightward.
    bool Extend(const RECT& rcSegment, POINT& ptEnd) const;
    // Extends the three segments (the middle one when bMiddle) with the pen.
    void DrawExtensions(CDC* pDC, CPen* pPen, bool bMiddle);
    BOOL HitExtensions(int x, int y, bool bMiddle) const;

    POINT m_ptMiddleEnd{};
    POINT m_ptUpperEnd{};
    POINT m_ptLowerEnd{};
    bool m_bMiddleExt = false;
    bool m_bUpperExt = false;
    bool m_bLowerExt = false;
};

// The up-down channel: the two bands extended solid, without the middle line.
class CSXTDTool : public CHGSXLineTool
{
public:
    CBoxTool* Clone() const override { return new CSXTDTool(*this); }
    BOOL HitBody(int x, int y) override;
    void DrawShape(CDC* pDC, CPen* pPen, CPen* pDotPen, int nLabels, int nDragging) override;
    const char* ClassName() const override { return "SXTDTool"; }
    const char* DisplayName() const override { return "上下通道"; }
};

// The statistics box.
class CXTXTool : public CBoxTool
{
public:
    CBoxTool* Clone() const override { return new CXTXTool(*this); }
    // Within 3 px of a side or of a mean line.
    BOOL HitBody(int x, int y) override;
    void DrawShape(CDC* pDC, CPen* pPen, CPen* pDotPen, int nLabels, int nDragging) override;
    const char* ClassName() const override { return "XTXTool"; }
    const char* DisplayName() const override { return "箱体形"; }

    // The box's text for the bars d..g ("--" for a figure with nothing to divide by).
    CString StatText(int d, int g, double& dHigh, double& dLow, double& dWMean, bool& bWMean,
                     double& dMean);
    const std::vector<POINT>& GetPoints() const { return m_arrPoints; }

protected:
    std::vector<POINT> m_arrPoints;
};
