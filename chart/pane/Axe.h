#pragma once
// Chart axes: an axis maps values to pixels inside its plot rectangle and back. CAxeY is the
// vertical value axis of a pane (linear, percent of a base, logarithmic, or percent change
// against the reference) that also draws its labels, unit box, grid rows and reference line;
// CAxeX is the horizontal bar axis of a chart block.
#include "platform/win/mfc/AfxWin.h"

#include <vector>

class CBlockWnd;
class CFont;

// Scale types of an axis.
enum
{
    AXE_LINEAR = 0,
    AXE_PERCENT = 1,    // percent of the percent base
    AXE_LOG = 2,        // natural logarithm
    AXE_PERCENT_REF = 3 // percent change against the reference value
};

// Grid-line styles: 1 and 2 are dotted, others solid.
enum
{
    GRIDLINE_SOLID = 0,
    GRIDLINE_DOTTED = 1,
    GRIDLINE_DOTTED2 = 2
};

// The rows (or columns) a value axis collects while it draws its labels, painted afterwards.
struct CGridLineList
{
    struct Entry
    {
        int nPos;
        COLORREF clr;
        int nStyle;
    };
    bool bHorizontal = true;
    std::vector<Entry> entries;
    CRect rcGrid;
};

// Paints the list: rows from grid left to grid right, columns from grid top to grid bottom, each
// in its colour with a 1-pixel pen, dotted (1 drawn, 3 left out) for styles 1 and 2.
void DrawGridLineList(const CGridLineList& list, CDC* pDC);

// A fixed-point value (x 1000, or x 10 for price kind 2) as integer part with the point in pFont
// and fraction digits in pFractionFont, vertically centred in rc shrunk by 2 pixels left and
// right: from the left edge when bLeft, else against the right edge. Returns the width drawn.
int DrawAxisValueLabel(CDC* pDC, COLORREF clr, CFont* pFont, CFont* pFractionFont, INT64 nValue,
                       int nPriceKind, BOOL bLeft, const RECT& rc);

class CAxe
{
public:
    CAxe() = default;
    CAxe(const CAxe&) = delete;
    CAxe& operator=(const CAxe&) = delete;

    // The row or column of a value; with bClamp inside the plot rectangle.
    virtual int ValueToPixel(double dValue, BOOL bClamp) = 0;
    virtual double PixelToValue(int nPos) = 0;
    virtual int GetLength() = 0;
    virtual void DrawLabels(CDC* pDC);
    virtual void SetRect(const CRect& rc);
    virtual ~CAxe() = default;

    int ValueToPixelClamped(double dValue) { return ValueToPixel(dValue, TRUE); }
    // The pixel of a / b * c, clamped.
    int ScaledValueToPixel(double a, double b, double c) { return ValueToPixel(a / b * c, TRUE); }

    // Grid step, label step, grid steps per label and divisor from the range, the type, the
    // decimals and the plot height. Called after max, min and the bases are set.
    void CalcGridStep();
    // The printf format of a label value.
    CString GetLabelFormat() const;

    // The range actually mapped: a max or min that is not finite counts as 0.5 .. 1.5.
    void GetSafeRange(double& dMax, double& dMin) const;

    CBlockWnd* m_pChart = nullptr; // asked only for its current goods id
    double m_dRefValue = 0;
    double m_dGridStep = 0;
    double m_dMax = 1.0;
    double m_dMin = 0;
    double m_dPercentBase = 0;
    CRect m_rcPlot;
    int m_nType = AXE_LINEAR;
    int m_bReversed = 0;
    double m_dPercentMax = 1.5;
    double m_dPercentMin = 0.5;
    int m_nDecimals = 0;
    unsigned int m_nDivisor = 1;
    double m_dLabelStep = 0;
    int m_nGridPerLabel = 1;
};

class CAxeY : public CAxe
{
public:
    CAxeY();
    explicit CAxeY(BOOL bMainPane, BOOL bMinuteChart);

    int ValueToPixel(double dValue, BOOL bClamp) override;
    double PixelToValue(int nPos) override;
    int GetLength() override { return m_rcPlot.bottom - m_rcPlot.top; }
    // Labels, unit box, reference label, grid rows and reference line; nothing without a chart
    // whose goods the goods table knows.
    void DrawLabels(CDC* pDC) override;
    // The whole pane: the plot is what the two label columns leave.
    void SetRect(const CRect& rc) override;
    ~CAxeY() override = default;

    const CGridLineList& GetGridLines() const { return m_gridLines; }

    bool m_bLabelsRight = false;
    int m_bMainPane = 0;
    int m_bMinuteChart = 0;
    CGridLineList m_gridLines;
    CRect m_rcPane;
    bool m_bUnitBox = true;
    int m_nLeftLabelWidth = 75;
    int m_nRightLabelWidth = 0;

private:
    struct LabelContext;
    void DrawOneLabel(CDC* pDC, LabelContext& ctx, double dValue, double dShown, int nRow,
                      int nWalk);
    void WalkEven(CDC* pDC, LabelContext& ctx);
    void Walk125(CDC* pDC, LabelContext& ctx);
};

class CAxeX : public CAxe
{
public:
    int ValueToPixel(double dValue, BOOL bClamp) override;
    double PixelToValue(int nPos) override;
    // The plot height, as the value axis answers.
    int GetLength() override { return m_rcPlot.bottom - m_rcPlot.top; }
};
