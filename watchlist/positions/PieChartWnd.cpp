/*
 * Turns a set of named values into pie slices, paints them with GDI+ and finds the slice under a
 * mouse point from the same shapes. AddSlice feeds RecalcAngles, which sets the fractions and
 * angles that Draw, HitTest and GetLegend read; Regroup and AssignColours may reshape and recolour
 * the set in between. The chart owns the slices in m_slices, so pointers it hands out die with
 * Clear, the destructor or a Regroup that merges them. Attach has to start GDI+ before Draw or
 * HitTest creates GDI+ objects, and SetRect has to supply the rectangle both work in.
 */
#include "watchlist/positions/PieChartWnd.h"

#include <algorithm>
#include <memory>

using namespace Gdiplus;

namespace
{
// PaletteColour reads each row as red, green, blue. Its index wraps at kPaletteSize, so the number
// of rows and that constant must change together.
const BYTE kPiePalette[CPieChartWnd::kPaletteSize][3] = {
    {0, 131, 175},  {238, 177, 74},  {150, 201, 230}, {111, 148, 0},  {195, 59, 59},
    {207, 201, 81}, {85, 180, 151},  {124, 197, 230}, {172, 177, 42}, {230, 155, 64},
    {124, 31, 31},  {124, 197, 230}, {220, 177, 33},  {226, 91, 27},  {202, 74, 48}};

bool PieRectEmpty(const RECT& rc)
{
    return rc.right <= rc.left || rc.bottom <= rc.top;
}
} // namespace

CPieChartWnd::CPieChartWnd() : m_clrHighlight(Color::MakeARGB(255, 107, 230, 255)) {}

CPieChartWnd::~CPieChartWnd()
{
    for (auto& [id, pSlice] : m_slices)
        delete pSlice;
    m_slices.clear();
    // The token is nonzero only after a successful start, so a chart that was never attached skips
    // the shutdown.
    if (m_gdiToken)
        GdiplusShutdown(m_gdiToken);
    m_gdiToken = 0;
    m_pHost = nullptr;
    m_rect = RECT{0, 0, 0, 0};
}

int CPieChartWnd::Attach(CWnd* pHost)
{
    // The token doubles as the "started" flag: a second Attach, or a retry after an unusable host
    // window, does not start GDI+ again.
    if (!m_gdiToken)
    {
        GdiplusStartupInput input;
        if (GdiplusStartup(&m_gdiToken, &input, nullptr) != Ok)
        {
            m_gdiToken = 0;
            return 0;
        }
    }
    if (!pHost || !::IsWindow(pHost->GetSafeHwnd()))
        return 0;
    m_pHost = pHost;
    return 1;
}

void CPieChartWnd::SetSizeRatios(float fWidth, float fHeight)
{
    // Only ratios strictly between 0 and 1 are taken; a width ratio of 1.0 or 0 gives the default
    // 0.56.
    m_fWidthRatio = fWidth > 0 && fWidth < 1 ? fWidth : kDefaultWidthRatio;
    m_fHeightRatio = fHeight > 0 && fHeight < 1 ? fHeight : kDefaultHeightRatio;
}

void CPieChartWnd::SetStartAngle(float fDegrees)
{
    // Full turns are taken off, so 750 becomes 30. Negative angles stay as given.
    while (fDegrees >= 360)
        fDegrees -= 360;
    m_fStartAngle = fDegrees;
    Update();
}

void CPieChartWnd::SetTilt(float fDegrees)
{
    m_fTilt = std::clamp(fDegrees, 0.0f, 89.0f);
    Update();
}

// Scales each channel down in proportion to its own value, so black stays black. With an amount of
// 120, a channel of 200 loses 200 / 255 * 120 = 94.1 and becomes 105. The result is opaque
// whatever alpha came in.
ARGB CPieChartWnd::Darken(ARGB clr, float fAmount)
{
    const Color c(clr);
    auto channel = [fAmount](BYTE v)
    { return static_cast<BYTE>(std::max(0, static_cast<int>(v - v / 255.0f * fAmount))); };
    return Color::MakeARGB(255, channel(c.GetR()), channel(c.GetG()), channel(c.GetB()));
}

// Moves each channel towards 255 in proportion to the room left, so white stays white. With an
// amount of 10, a channel of 200 gains 55 / 255 * 10 = 2.2 and becomes 202.
ARGB CPieChartWnd::Lighten(ARGB clr, float fAmount)
{
    const Color c(clr);
    auto channel = [fAmount](BYTE v) {
        return static_cast<BYTE>(std::min(255, static_cast<int>(v + (255 - v) / 255.0f * fAmount)));
    };
    return Color::MakeARGB(255, channel(c.GetR()), channel(c.GetG()), channel(c.GetB()));
}

// The double modulo keeps negative indices inside the table: -1 gives row 14, and 15 wraps to row
// 0.
ARGB CPieChartWnd::PaletteColour(int nIndex)
{
    const BYTE* p = kPiePalette[((nIndex % kPaletteSize) + kPaletteSize) % kPaletteSize];
    return Color::MakeARGB(255, p[0], p[1], p[2]);
}

void CPieChartWnd::SetDarkenAmount(float fAmount)
{
    m_fDarken = fAmount;
    for (auto& [id, pSlice] : m_slices)
        pSlice->m_clrDark = Darken(pSlice->m_clrBase, m_fDarken);
    Update();
}

void CPieChartWnd::SetLightenAmount(float fAmount)
{
    m_fLighten = fAmount;
    for (auto& [id, pSlice] : m_slices)
    {
        pSlice->m_fLighten = fAmount;
        pSlice->m_clrLight = Lighten(pSlice->m_clrBase, fAmount);
    }
    Update();
}

// The name is the unique key, while the text is what the legend shows. The test is written as
// !(dValue > 0) so that NaN is refused along with zero and negative values. Every slice added
// changes the shares of the others, hence the full recalculation.
TPieSlice* CPieChartWnd::AddSlice(const CString& strName, const CString& strText, ARGB clr,
                                  double dValue)
{
    if (strName.IsEmpty() || !(dValue > 0))
        return nullptr;
    for (const auto& [id, pSlice] : m_slices)
        if (pSlice->m_strName == strName)
            return nullptr;
    auto* pSlice = new TPieSlice;
    pSlice->m_dValue = dValue;
    pSlice->m_fDarken = m_fDarken;
    pSlice->m_fLighten = m_fLighten;
    pSlice->m_clrBase = clr;
    pSlice->m_clrDark = Darken(clr, m_fDarken);
    pSlice->m_clrLight = Lighten(clr, m_fLighten);
    pSlice->m_strName = strName;
    pSlice->m_strText = strText;
    pSlice->m_nID = m_nNextID++;
    m_slices[pSlice->m_nID] = pSlice;
    m_dTotal += dValue;
    RecalcAngles();
    Update();
    return pSlice;
}

void CPieChartWnd::Clear()
{
    for (auto& [id, pSlice] : m_slices)
        delete pSlice;
    m_slices.clear();
    m_dTotal = 0;
    m_nNextID = 0;
    Update();
}

// Lays the slices end to end in id order. Values 30 and 10 give fractions 0.75 and 0.25, sweeps of
// 270 and 90 degrees, and starts at 0 and 270. With no total the old angles stay, which avoids a
// division by zero.
void CPieChartWnd::RecalcAngles()
{
    if (m_dTotal <= 0)
        return;
    float fStart = 0;
    for (auto& [id, pSlice] : m_slices)
    {
        pSlice->m_fFraction = static_cast<float>(pSlice->m_dValue / m_dTotal);
        pSlice->m_fSweep = pSlice->m_fFraction * 360;
        pSlice->m_fDrawnSweep = pSlice->m_fSweep;
        pSlice->m_fStart = fStart;
        fStart += pSlice->m_fSweep;
    }
}

// Rebuilds the map from the largest value down, with new ids from 0. The first slice below
// fMinFraction, or else the sixth, becomes the rest, and all smaller ones are merged into it. With
// no minimum, 50, 20, 10, 8, 6, 4, 2 keep five slices and the 4 takes in the 2 to make 6; a
// minimum of 0.07 makes the 6 the rest, which grows to 12. A rest that merges nothing keeps its
// own name.
void CPieChartWnd::Regroup(float fMinFraction)
{
    std::vector<TPieSlice*> left;
    for (auto& [id, pSlice] : m_slices)
        left.push_back(pSlice);
    m_slices.clear();
    TPieSlice* pRest = nullptr;
    int nInserted = 0;
    while (!left.empty())
    {
        // The largest left; among equal values the later one.
        size_t nBest = 0;
        for (size_t i = 1; i < left.size(); ++i)
            if (left[i]->m_dValue >= left[nBest]->m_dValue)
                nBest = i;
        TPieSlice* pSlice = left[nBest];
        left.erase(left.begin() + static_cast<std::ptrdiff_t>(nBest));
        const bool bToRest =
            (fMinFraction > 0 && pSlice->m_fFraction < fMinFraction) || nInserted >= 5;
        if (bToRest && pRest)
        {
            // The first line of the details must be written before the text is replaced and the
            // fraction grows, as it records the slice that became the rest.
            if (pRest->m_strDetails.IsEmpty())
                pRest->m_strDetails.Format("%s%s%.2f％", pRest->m_strText.GetString(),
                                           m_strSeparator.GetString(), pRest->m_fFraction * 100.0);
            CString strLine;
            strLine.Format("\r\n%s%s%.2f％", pSlice->m_strText.GetString(),
                           m_strSeparator.GetString(), pSlice->m_fFraction * 100.0);
            pRest->m_strDetails += strLine;
            pRest->m_strName = "其它";
            pRest->m_strText = "其它";
            pRest->m_dValue += pSlice->m_dValue;
            pRest->m_fFraction += pSlice->m_fFraction;
            delete pSlice;
            continue;
        }
        pSlice->m_nID = nInserted++;
        m_slices[pSlice->m_nID] = pSlice;
        if (bToRest)
            pRest = pSlice;
    }
    // Ids now run from 0 to nInserted - 1, so a later AddSlice continues behind them and cannot
    // overwrite a slice in the map.
    m_nNextID = nInserted;
    RecalcAngles();
    Update();
}

void CPieChartWnd::AssignColours()
{
    int nIndex = 0;
    for (auto& [id, pSlice] : m_slices)
    {
        pSlice->m_clrBase = PaletteColour(nIndex++);
        pSlice->m_clrLight = Lighten(pSlice->m_clrBase, pSlice->m_fLighten);
        pSlice->m_clrDark = Darken(pSlice->m_clrBase, pSlice->m_fDarken);
    }
}

// Repaints the whole host, since the chart has no window of its own. Without a visible host or
// with an empty rectangle nothing happens, so slices can be filled in beforehand.
void CPieChartWnd::Update()
{
    if (m_pHost && ::IsWindow(m_pHost->GetSafeHwnd()) && m_pHost->IsWindowVisible() &&
        !PieRectEmpty(m_rect))
        m_pHost->Invalidate(TRUE);
}

// The larger of the two scaled sides wins, with 32 pixels as the least, and the square is centred.
// With the default ratios, 400 x 300 gives max(224, 210) = 224, placed at left 88 and top 38.
RECT CPieChartWnd::GetPieSquare() const
{
    const int w = m_rect.right - m_rect.left;
    const int h = m_rect.bottom - m_rect.top;
    const int s = std::max(32, static_cast<int>(std::max(w * m_fWidthRatio, h * m_fHeightRatio)));
    const int left = w / 2 - s / 2;
    const int top = h / 2 - s / 2;
    return RECT{left, top, left + s, top + s};
}

void CPieChartWnd::Draw(CDC* pDC)
{
    if (PieRectEmpty(m_rect) || !pDC)
        return;
    const int w = m_rect.right - m_rect.left;
    const int h = m_rect.bottom - m_rect.top;
    // The pie is composed on a transparent bitmap and copied in one step, so the host's background
    // shows around it and half-drawn slices do not appear. Coordinates here start at 0, 0;
    // m_rect's offset is added only in the final copy.
    Bitmap bitmap(w, h, PixelFormat32bppARGB);
    {
        Graphics g(&bitmap);
        g.SetSmoothingMode(SmoothingModeHighQuality);
        const RECT sq = GetPieSquare();
        const RectF square(static_cast<REAL>(sq.left), static_cast<REAL>(sq.top),
                           static_cast<REAL>(sq.right - sq.left),
                           static_cast<REAL>(sq.bottom - sq.top));
        for (const auto& [id, pSlice] : m_slices)
        {
            const REAL fStart = m_fStartAngle + pSlice->m_fStart;
            const BYTE a = static_cast<BYTE>(pSlice->m_nAlpha);
            const Color top(a, Color(pSlice->m_clrBase).GetR(), Color(pSlice->m_clrBase).GetG(),
                            Color(pSlice->m_clrBase).GetB());
            const Color bottom(a, Color(pSlice->m_clrDark).GetR(), Color(pSlice->m_clrDark).GetG(),
                               Color(pSlice->m_clrDark).GetB());
            LinearGradientBrush brush(square, top, bottom, LinearGradientModeVertical);
            GraphicsPath path;
            path.AddPie(square, fStart, pSlice->m_fDrawnSweep);
            g.FillPath(&brush, &path);
            Pen pen(Color(pSlice->m_clrBase), 0.8f);
            g.DrawPath(&pen, &path);
            if (pSlice->m_bHighlighted)
            {
                const Color hl(m_clrHighlight);
                SolidBrush fill(Color(100, hl.GetR(), hl.GetG(), hl.GetB()));
                g.FillPath(&fill, &path);
                Pen outline(hl, 1.0f);
                g.DrawPath(&outline, &path);
            }
        }
    }
    Graphics screen(pDC->GetSafeHdc());
    screen.DrawImage(&bitmap, static_cast<INT>(m_rect.left), static_cast<INT>(m_rect.top));
}

// Builds the same pie paths as Draw, so a change to the square or the angles must be made in both,
// or clicks would land on the wrong slice.
TPieSlice* CPieChartWnd::HitTest(CPoint pt) const
{
    if (m_slices.empty() || PieRectEmpty(m_rect))
        return nullptr;
    const RECT sq = GetPieSquare();
    const RectF square(static_cast<REAL>(sq.left), static_cast<REAL>(sq.top),
                       static_cast<REAL>(sq.right - sq.left),
                       static_cast<REAL>(sq.bottom - sq.top));
    for (const auto& [id, pSlice] : m_slices)
    {
        GraphicsPath path;
        path.AddPie(square, m_fStartAngle + pSlice->m_fStart, pSlice->m_fDrawnSweep);
        if (path.IsVisible(static_cast<INT>(pt.x), static_cast<INT>(pt.y)))
            return pSlice;
    }
    return nullptr;
}

void CPieChartWnd::Report(int nEvent, CPoint ptHost)
{
    // Slices are tested in drawing-rectangle coordinates, so the host point is shifted first: host
    // point 110, 60 in a rectangle at 100, 50 becomes 10, 10. A callback outside the pie still
    // gets the event, with a null slice.
    const CPoint pt(ptHost.x - m_rect.left, ptHost.y - m_rect.top);
    if (!m_pCallback || !(m_dwMask & static_cast<DWORD>(nEvent)))
        return;
    TPieSlice* pSlice = HitTest(pt);
    TPieSlice* pBack = m_pCallback->OnPieMouseTrack(nEvent, pSlice, pt);
    if (nEvent == IPieMouseTrackCallback::PIE_BUTTON_DOWN && pBack)
        pBack->m_bHighlighted = 1;
}

void CPieChartWnd::OnLButtonDown(CPoint pt)
{
    // Old highlights go before the event is reported, so at most the slice the callback returns is
    // highlighted, and a press beside the pie can clear the selection.
    for (auto& [id, pSlice] : m_slices)
        pSlice->m_bHighlighted = 0;
    Report(IPieMouseTrackCallback::PIE_BUTTON_DOWN, pt);
    Update();
}

void CPieChartWnd::OnLButtonUp(CPoint pt)
{
    Report(IPieMouseTrackCallback::PIE_BUTTON_UP, pt);
}

void CPieChartWnd::OnMouseMove(CPoint pt)
{
    Report(IPieMouseTrackCallback::PIE_MOUSE_MOVE, pt);
}

void CPieChartWnd::OnMouseHover(CPoint pt)
{
    Report(IPieMouseTrackCallback::PIE_MOUSE_HOVER, pt);
}

void CPieChartWnd::GetLegend(std::vector<TPieLegendItem>& items) const
{
    items.clear();
    for (const auto& [id, pSlice] : m_slices)
    {
        const Color c(pSlice->m_clrBase);
        items.push_back(TPieLegendItem{pSlice->m_strText, pSlice->m_fFraction,
                                       RGB(c.GetR(), c.GetG(), c.GetB())});
    }
}

CString CPieChartWnd::GetSliceName(const TPieSlice* pSlice)
{
    return pSlice ? pSlice->m_strName : CString();
}

std::vector<const TPieSlice*> CPieChartWnd::GetSlices() const
{
    std::vector<const TPieSlice*> out;
    for (const auto& [id, pSlice] : m_slices)
        out.push_back(pSlice);
    return out;
}
