#pragma once
// What the pane's drawing routines share: skin colours by key, a keeper that owns the pens and
// brushes of one routine and selects the DC's own objects back before freeing them, and the bar
// walk over the shown, valid bars.
#include "chart/blocks/BlockChart.h"
#include "chart/pane/ChartPane.h"
#include "platform/tavix/QNExp.h"
#include "platform/win/mfc/AfxWin.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace panedraw
{

COLORREF SkinColor(const char* pszKey);

// Owns the GDI objects a routine makes and restores the DC's pen, brush, font, text colour and
// background mode when it goes, before its own objects are freed.
class DcKeeper
{
public:
    explicit DcKeeper(CDC* pDC);
    ~DcKeeper();
    DcKeeper(const DcKeeper&) = delete;
    DcKeeper& operator=(const DcKeeper&) = delete;

    // A solid pen or brush owned here (a width below 1 draws 1 pixel, as GDI does).
    CPen* Pen(int nWidth, COLORREF clr);
    CBrush* Brush(COLORREF clr);
    void Use(CPen* pPen) { m_pDC->SelectObject(pPen); }
    void Use(CBrush* pBrush) { m_pDC->SelectObject(pBrush); }
    void UseFont(CFont* pFont)
    {
        if (pFont)
            m_pDC->SelectObject(pFont);
    }
    void NoBrush() { m_pDC->SelectObject(::GetStockObject(NULL_BRUSH)); }
    CDC* DC() const { return m_pDC; }

private:
    CDC* m_pDC;
    HGDIOBJ m_hPen;
    HGDIOBJ m_hBrush;
    HGDIOBJ m_hFont;
    COLORREF m_clrText;
    int m_nBkMode;
    std::vector<std::unique_ptr<CPen>> m_pens;
    std::vector<std::unique_ptr<CBrush>> m_brushes;
};

// The bars a routine walks: first drawn .. end drawn within the valid range, bounded by the
// buffer's count and, for indicator output, from the line's begin index on and within its
// value array.
struct BarWalk
{
    int nBegin = 0;
    int nEnd = 0;
    bool Empty() const { return nBegin >= nEnd; }
};
BarWalk WalkBars(CBlockChart& block, int nLineBegin = 0, const CQNExp* pValues = nullptr);

// Half the body width of a bar: trunc(bar width / 2.75).
int HalfBody(CBlockChart& block);

// Whether a value array can be drawn from.
inline bool HasValues(const CQNExp* p)
{
    return p != nullptr && p->HasData() && p->GetSize() > 0;
}
// A condition argument holds at a bar when its value is above 0.
inline bool Holds(const CQNExp* p, int i)
{
    const double v = p->GetValue(i);
    return std::isfinite(v) && v > 0;
}
// trunc(v + 0.5) as an int, 0 for what is not finite or out of the int range.
int RoundedInt(double v);

// One polyline that is drawn in pieces: a move starts a segment, further points extend it; a
// segment of one point is a single pixel in the given colour when asked for.
class SegmentPath
{
public:
    SegmentPath(CDC* pDC, COLORREF clr) : m_pDC(pDC), m_clr(clr) {}
    ~SegmentPath() { Flush(); }
    SegmentPath(const SegmentPath&) = delete;
    SegmentPath& operator=(const SegmentPath&) = delete;
    // Starts a new segment at the point; bLonePixel marks it to show as one pixel if it stays
    // alone.
    void Start(int x, int y, bool bLonePixel);
    void Add(int x, int y);
    bool Open() const { return !m_points.empty(); }
    void Flush();

private:
    CDC* m_pDC;
    COLORREF m_clr;
    std::vector<POINT> m_points;
    bool m_bLonePixel = false;
};

// What the K-line block computes beside its bars that the pane draws from.
// The block's selected screening signal formula; null when it has none.
CXG_IndTest* SelectedFormula(CBlockChart& block);
// Whether back-test results are attached to the chart, and whether one lies at a bar.
bool HasTestResults(CBlockChart& block);
bool HasTestResultAt(CBlockChart& block, int i);
// The signature colouring switch; whether the block has signature signals, and a bar's signal
// byte (1 buy, 255 sell, 2 held, 0 none).
bool SignatureMode(CBlockChart& block);
bool HasSignals(CBlockChart& block);
BYTE SignalAt(CBlockChart& block, int i);
// Whether the signature calculator gave bar i a verdict: only such bars are signature bars.
bool SignatureJudged(CBlockChart& block, int i);
// The towers of K-line type 5: direction (1 up) and three prices per bar, nCount bars.
struct TowerSeries
{
    const BYTE* pDir = nullptr;
    const double* pPrice1 = nullptr;
    const double* pPrice2 = nullptr;
    const double* pPrice3 = nullptr;
    int nCount = 0;
};
TowerSeries Towers(CBlockChart& block);

// The rise and fall pens (one pixel) and brushes of the candles, made through the keeper.
struct RiseFallTools
{
    CPen* pRisePen;
    CPen* pFallPen;
    CBrush* pRise;
    CBrush* pFall;
};

inline RiseFallTools MakeRiseFallTools(DcKeeper& keep)
{
    const COLORREF clrRise = SkinColor("chart_rise");
    const COLORREF clrFall = SkinColor("chart_fall");
    return {keep.Pen(1, clrRise), keep.Pen(1, clrFall), keep.Brush(clrRise), keep.Brush(clrFall)};
}

} // namespace panedraw
