/*
 * Works out two columns of interval figures, one per chart, and paints them as a table below the
 * arrow buttons. Prepare stores the charts and the interval as two times, then Recalculate resets
 * the cells and sends each chart through the K-line or the minute calculation. Both start with
 * BeginColumn, which turns the times into that chart's own bar indexes and sums the bars, and both
 * fill their common rows through FillRange. An arrow changes one stored time in MoveEdge and runs
 * the calculation again. Painting reads finished cells, so Prepare has to run before the dialog is
 * shown.
 */
#include "quotes/compare/DlgCompareStat.h"

#include "core/base/ShellServices.h"
#include "core/goods/Goods.h"
#include "core/goods/GoodsID.h"
#include "core/goods/GoodsTable.h"
#include "core/series/DayData.h"
#include "core/series/IntervalStats.h"
#include "core/text/NumberFormat.h"
#include "platform/wqframe/DibMgr.h"
#include "platform/wqframe/ResourceManager.h"
#include "core/text/TextRoutines.h"
#include "shell/pages/ChartSurface.h"

#include <algorithm>
#include <cmath>

namespace dlgcomparestat
{

// Indexed by the ROW_ constants, so a new row needs its label at the same position here. Row 0 has
// no label because it holds the stock names.
const char* const kRowLabels[CDlgCompareStat::kRows] = {
    "",        "统计个数:", "前收价:", "收盘价:",       "涨跌幅:",   "最高价:",
    "最低价:", "均价:",     "换手率:", "成交量:",       "成交金额:", "资金净流:",
    "流通股:", "振幅:",     "平衡价:", "大盘同期涨跌:",
};

// Button places from the client rectangle's left and top.
constexpr int kArrowX[4] = {150, 158, 303, 311};
constexpr int kArrowY = 11;
// Same order as m_pArrows and as the handler table in OnInitDialog: start earlier, start later,
// end earlier, end later.
const char* const kArrowImages[4] = {"window_arrow_left", "window_arrow_right", "window_arrow_left",
                                     "window_arrow_right"};

// The frame inside the client rectangle and the table under the header.
constexpr int kFrameTop = 5;
// The strip left free below the frame also holds the mismatch message, which Paint gives this same
// height.
constexpr int kFrameBottom = 25;
constexpr int kFrameSide = 15;
// 16 rows of 23 pixels make 368; Paint measures this up from the frame's bottom, and what remains
// above is the header.
constexpr int kTableHeight = CDlgCompareStat::kRows * CDlgCompareStat::kRowHeight;

const CGoods* FindGoods(DWORD dwGoodsID)
{
    CGoodsTable* pTable = GetGoodsTable();
    // Id 0 and a table that does not exist yet both give null, which callers treat as a stock
    // without name or shares.
    return pTable != nullptr && dwGoodsID != 0 ? pTable->GetGoods(dwGoodsID, FALSE) : nullptr;
}

CString PriceText(double dPrice, DWORD dwGoodsID)
{
    CString str;
    str.Format(IsThreeDecimalPrice(dwGoodsID) ? "%.03f" : "%.02f", dPrice);
    return str;
}

COLORREF RiseColor()
{
    return GetSkinColor("rise");
}

COLORREF PriceColor(double dPrice, double dRef)
{
    // Equal prices give 0, which is not meant as black: Paint replaces it with the skin's text
    // colour.
    if (dPrice > dRef)
        return RiseColor();
    if (dPrice < dRef)
        return CDlgCompareStat::kFallColor;
    return 0;
}

COLORREF ChangeColor(double dChange)
{
    return PriceColor(dChange, 0);
}

void SetPrice(CDlgCompareStat::Cell& cell, double dPrice, DWORD dwGoodsID, double dRef)
{
    cell.strText = PriceText(dPrice, dwGoodsID);
    cell.strUnit.Empty();
    cell.clr = PriceColor(dPrice, dRef);
}

void SetEmpty(CDlgCompareStat::Cell& cell)
{
    cell.strText.Empty();
    cell.strUnit.Empty();
    cell.clr = 0;
}

void SetPercent(CDlgCompareStat::Cell& cell, double dValue, const char* pszFormat, bool bColored)
{
    // The format brings its own percent sign: 5 with "%.02f%%" becomes "5.00%", so the unit stays
    // empty.
    cell.strText.Format(pszFormat, dValue);
    cell.strUnit.Empty();
    cell.clr = bColored ? ChangeColor(dValue) : 0;
}

// A number with FormatVolume's unit and a word after it.
void SetVolume(CDlgCompareStat::Cell& cell, double dValue, const char* pszWord)
{
    CString strUnit;
    FormatVolume(static_cast<__int64>(dValue), cell.strText, strUnit);
    cell.strUnit = strUnit + pszWord;
    cell.clr = 0;
}

// The shared figures of a range.
using intervalstats::CirculatingShares;

// The bars nStart .. nEnd (nStart <= nEnd) as the chart gives them.
std::vector<CFDay> ReadBars(const IChartSurface& chart, int nStart, int nEnd)
{
    // Element 0 is bar nStart, so bars 10 to 14 give five elements. A reversed range would turn
    // the size negative before the cast; BeginColumn rejects such spans before calling. A bar the
    // chart cannot deliver keeps its default values.
    std::vector<CFDay> bars(static_cast<size_t>(nEnd - nStart + 1));
    for (int i = nStart; i <= nEnd; ++i)
        chart.GetStatBar(i, bars[static_cast<size_t>(i - nStart)]);
    return bars;
}

// The cells both views fill alike: the first and last price and the change between them (empty
// unless bChange), the range's high, low, amplitude, volume and net flow, and the turnover.
void FillRange(CDlgCompareStat::Cell* pColumn, double dFirst, double dLast, bool bChange,
               const intervalstats::RangeSums& sums, double dShares, DWORD dwID, double dRef)
{
    SetPrice(pColumn[CDlgCompareStat::ROW_PREV_CLOSE], dFirst, dwID, dRef);
    SetPrice(pColumn[CDlgCompareStat::ROW_CLOSE], dLast, dwID, dRef);
    // The caller decides bChange because dFirst is the divisor. From 10.00 to 10.50 the result is
    // (1.05 - 1) * 100, shown as 5.00%.
    if (bChange)
        SetPercent(pColumn[CDlgCompareStat::ROW_CHANGE], (dLast / dFirst - 1) * 100, "%.02f%%",
                   true);
    else
        SetEmpty(pColumn[CDlgCompareStat::ROW_CHANGE]);
    SetPrice(pColumn[CDlgCompareStat::ROW_HIGH], sums.dHigh, dwID, dRef);
    SetPrice(pColumn[CDlgCompareStat::ROW_LOW], sums.dLow, dwID, dRef);
    // Amplitude is measured against the range's low, not a previous close: high 11 and low 10 give
    // 10.00%. A low of 0 would divide by zero, so the cell is emptied.
    if (sums.dLow != 0)
        SetPercent(pColumn[CDlgCompareStat::ROW_AMPLITUDE], (sums.dHigh / sums.dLow - 1) * 100,
                   "%.02f%%", false);
    else
        SetEmpty(pColumn[CDlgCompareStat::ROW_AMPLITUDE]);
    SetVolume(pColumn[CDlgCompareStat::ROW_VOLUME], std::trunc(sums.dVolume), "手");
    SetVolume(pColumn[CDlgCompareStat::ROW_NET_FLOW], sums.dNet, "");
    // Volume is in lots of 100 shares, so the factor 10000 is 100 for shares per lot times 100 for
    // percent. 5,000 lots of 100,000,000 shares give 0.500%.
    if (dShares > 0)
        SetPercent(pColumn[CDlgCompareStat::ROW_TURNOVER], sums.dVolume / dShares * 10000,
                   "%.03f%%", false);
    else
        SetEmpty(pColumn[CDlgCompareStat::ROW_TURNOVER]);
}

// Colours the skin colour cache does not hold, from the skin itself.
COLORREF SkinColor(const char* pszKey)
{
    return CResourceManager::getInstance()->GetAppColor(pszKey);
}

HFONT GuiFont()
{
    // A stock object belongs to the system, so nobody has to delete this handle.
    return static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT));
}

} // namespace dlgcomparestat

BEGIN_MESSAGE_MAP(CDlgCompareStat, CDialog)
ON_WM_PAINT()
END_MESSAGE_MAP()

CDlgCompareStat::CDlgCompareStat(CWnd* pParent) : CDialog(IDD_COMPARE_STAT, pParent)
{
    // Made here rather than in OnInitDialog because WindowProc and GetArrow use the buttons
    // without checking for null.
    for (auto& pArrow : m_pArrows)
        pArrow = std::make_unique<CButtonUI>(this);
}

CDlgCompareStat::~CDlgCompareStat() = default;

const char* CDlgCompareStat::RowLabel(int nRow)
{
    return nRow >= 0 && nRow < kRows ? dlgcomparestat::kRowLabels[nRow] : "";
}

void CDlgCompareStat::Prepare(IChartSurface* pLeft, IChartSurface* pRight, BOOL bDrawnOnLeft,
                              const RECT& rcRange, DWORD dwStart, DWORD dwEnd)
{
    m_pLeft = pLeft;
    m_pRight = pRight;
    // The chart pointers are borrowed and must stay valid while the dialog is open, since each
    // arrow click reads the charts again. The drawn side is kept for GetDrawnChart; the figures do
    // not depend on it.
    m_pDrawn = bDrawnOnLeft ? pLeft : pRight;
    m_rcRange = rcRange;
    m_dwStart = dwStart;
    m_dwEnd = dwEnd;
    Recalculate();
}

INT_PTR CDlgCompareStat::Setup(IChartSurface* pLeft, IChartSurface* pRight, BOOL bDrawnOnLeft,
                               const RECT& rcRange, DWORD dwStart, DWORD dwEnd)
{
    Prepare(pLeft, pRight, bDrawnOnLeft, rcRange, dwStart, dwEnd);
    return DoModal();
}

void CDlgCompareStat::Recalculate()
{
    // The column calculations may stop early, so a "-" that survives marks a row that was not
    // reached, while an empty cell marks one that was reached but has no value.
    for (int i = 0; i < kCells; ++i)
    {
        m_left[i] = Cell{"-", "", 0};
        m_right[i] = Cell{"-", "", 0};
    }
    // A message of an earlier interval would name a stock that now spans this one.
    m_strMismatch.Empty();
    // The left chart's type picks the calculation for both columns, which is why the two charts
    // must be of the same kind.
    const int nDataType = m_pLeft != nullptr ? m_pLeft->GetChartDataType() : 0;
    m_startHeader = Cell{"开始时间: " + FormatBarTime(m_dwStart, nDataType), "", 0};
    m_endHeader = Cell{"结束时间: " + FormatBarTime(m_dwEnd, nDataType), "", 0};
    if (m_pLeft == nullptr)
        return;
    if (nDataType == 2)
    {
        CalcMinuteColumn(m_pLeft, m_left);
        CalcMinuteColumn(m_pRight, m_right);
    }
    else
    {
        CalcKLineColumn(m_pLeft, m_left);
        CalcKLineColumn(m_pRight, m_right);
    }
}

bool CDlgCompareStat::BeginColumn(IChartSurface* pChart, Cell* pColumn,
                                  intervalstats::RangePrices prices, Column& column)
{
    if (pChart == nullptr)
        return false;
    int& nStart = column.nStart;
    int& nEnd = column.nEnd;
    const CGoods*& pGoods = column.pGoods;
    double& dShares = column.dShares;
    // Each chart is searched by time because the same moment can have a different index in each
    // stock's series.
    nStart = pChart->FindBarByTime(m_dwStart);
    nEnd = pChart->FindBarByTime(m_dwEnd);
    const int nSpan = nEnd - nStart;
    pGoods = dlgcomparestat::FindGoods(pChart->GetChartGoodsID());
    dShares = dlgcomparestat::CirculatingShares(pGoods);
    if (pGoods != nullptr)
    {
        pColumn[ROW_NAME].strText = pGoods->GetName();
        // Both ends count, so bars 10 to 14 have a span of 4 and show 5. A span of 0 or less is
        // shown unchanged and ends the column just below.
        pColumn[ROW_COUNT].strText.Format("%d", nSpan > 0 ? nSpan + 1 : nSpan);
        if (dShares > 0)
            dlgcomparestat::SetVolume(pColumn[ROW_SHARES], dShares, "股");
        else
            dlgcomparestat::SetEmpty(pColumn[ROW_SHARES]);
    }
    if (nSpan <= 0)
    {
        // Name and count are already filled, so they stay visible beside the message. There is one
        // message for both columns; the right one is calculated last and replaces the left one's.
        m_strMismatch.Format("*%s:时间区间不匹配", pColumn[ROW_NAME].strText.GetString());
        return false;
    }
    // The end index is exclusive: with begin 5 and end 20 the usable bars are 5 to 19. These
    // checks come before the chart is told of the range and before any bar is read.
    if (!pChart->HasDataSeries() || pChart->GetBarCount() <= 0 || nEnd < 0 ||
        nEnd >= pChart->GetEndIndex() || nStart < pChart->GetBeginIndex())
        return false;
    // Runs on every recalculation, so after an arrow click the chart receives the new indexes
    // together with the originally drawn rectangle.
    pChart->SetStatRangeRect(nStart, nEnd, m_rcRange);
    column.dwID = pChart->GetChartGoodsID();
    column.dRef = pChart->GetChartRefPrice();
    column.bars = dlgcomparestat::ReadBars(*pChart, nStart, nEnd);
    column.sums =
        intervalstats::SumRange(column.bars.data(), static_cast<int>(column.bars.size()), prices);
    return true;
}

double CDlgCompareStat::GetPrevClose(const IChartSurface& chart, int nStart)
{
    CFDay bar;
    // The first bar has no predecessor, so its own open serves as the base. A result of 0 means no
    // bar was available, and the caller then leaves the change empty.
    if (nStart <= 0)
        return chart.GetStatBar(0, bar) ? bar.m_dOpen : 0;
    return chart.GetStatBar(nStart - 1, bar) ? bar.m_dClose : 0;
}

void CDlgCompareStat::CalcKLineColumn(IChartSurface* pChart, Cell* pColumn)
{
    using namespace dlgcomparestat;
    Column c;
    if (!BeginColumn(pChart, pColumn, intervalstats::RangePrices::HighLow, c))
        return;
    const double dPrev = GetPrevClose(*pChart, c.nStart);
    const double dClose = c.bars.back().m_dClose;
    // Both prices must be non-zero: a zero base would divide by zero, and a zero close would show
    // as a fall of 100%.
    FillRange(pColumn, dPrev, dClose, dClose != 0 && dPrev != 0, c.sums, c.dShares, c.dwID, c.dRef);
    if (c.sums.dAmount > 0)
        SetVolume(pColumn[ROW_AMOUNT], c.sums.dAmount, "");
    else
        SetEmpty(pColumn[ROW_AMOUNT]);
    // Amount per lot divided by 100 gives the price per share: 1,050,000 over 1,000 lots is 10.50.
    if (c.sums.dAmount != 0 && c.sums.dVolume != 0)
        SetPrice(pColumn[ROW_AVERAGE], c.sums.dAmount / c.sums.dVolume / 100, c.dwID, c.dRef);
    else
        SetEmpty(pColumn[ROW_AVERAGE]);

    const double dBalance =
        BalancePrice(c.bars.data(), static_cast<int>(c.bars.size()), c.dShares, c.pGoods);
    if (dBalance > 0)
        pColumn[ROW_BALANCE] = Cell{PriceText(dBalance, c.dwID), "", 0};
    else
        SetEmpty(pColumn[ROW_BALANCE]);

    // The type is read from the left chart for the right column too. A type of 3 or 4 implies that
    // m_pLeft is set, so the call below needs no further check; with other types the row keeps its
    // "-".
    const short nType = m_pLeft != nullptr ? m_pLeft->GetChartDataType() : 0;
    if (c.pGoods != nullptr && (nType == 3 || nType == 4))
        FormatMarketChange(*c.pGoods, nType, m_pLeft->GetChartPeriod(), pColumn[ROW_MARKET]);
}

double CDlgCompareStat::BalancePrice(const CFDay* pBars, int nCount, double dShares,
                                     const CGoods* pGoods)
{
    return intervalstats::BalancePrice(pBars, nCount, dShares, pGoods);
}

void CDlgCompareStat::FormatMarketChange(const CGoods& goods, short nDataType, short nPeriod,
                                         Cell& cell) const
{
    const bool bShenzhen = goods.m_cMarket == MARKET_SZ;
    double dChange = 0;
    // On failure the method returns before touching the cell, which therefore keeps the "-" from
    // Recalculate.
    if (!intervalstats::MarketIndexChange(intervalstats::MarketIndexOf(&goods), nDataType, nPeriod,
                                          m_dwStart, intervalstats::IndexBase::BeforeTime, false,
                                          m_dwEnd, dChange))
        return;
    cell.strText.Format("%.02f%%(%s)", dChange, bShenzhen ? "深" : "沪");
    cell.strUnit.Empty();
    cell.clr = dlgcomparestat::ChangeColor(dChange);
}

void CDlgCompareStat::CalcMinuteColumn(IChartSurface* pChart, Cell* pColumn)
{
    using namespace dlgcomparestat;
    Column c;
    if (!BeginColumn(pChart, pColumn, intervalstats::RangePrices::Close, c))
        return;
    const bool bIndex = CGoods::IsIndex(c.dwID) != FALSE;
    // Unlike the K-line column, the base is the close of the range's own first record, not the bar
    // before it, so the change covers just the records inside the interval.
    const double dFirst = c.bars.front().m_dClose;
    FillRange(pColumn, dFirst, c.bars.back().m_dClose, dFirst != 0, c.sums, c.dShares, c.dwID,
              c.dRef);
    // An index's amounts are counted in tens.
    const double dAmount = bIndex ? c.sums.dAmount / 10 : c.sums.dAmount;
    // Ids with volume unit 1 are scaled up by ten for display. An index sum of 5,000 is 500 after
    // the division above and shows as 5,000 again if its unit is 1.
    if (dAmount > 0)
        SetVolume(pColumn[ROW_AMOUNT], GetVolumeUnit(c.dwID) == 1 ? dAmount * 10 : dAmount, "");
    else
        SetEmpty(pColumn[ROW_AMOUNT]);
    // The small thresholds keep a near-zero volume out of the divisor. For an index the factor 10
    // undoes the division above: a sum of 2,000,000 over 100 gives 200,000 / 100 / 100 * 10 = 200.
    if (c.sums.dVolume > 0.0001 && dAmount > 0.0001)
        SetPrice(pColumn[ROW_AVERAGE], dAmount / c.sums.dVolume / 100 * (bIndex ? 10 : 1), c.dwID,
                 c.dRef);
    else
        SetEmpty(pColumn[ROW_AVERAGE]);
}

void CDlgCompareStat::MoveEdge(bool bStart, int nDelta)
{
    if (m_pLeft == nullptr)
        return;
    const int nBegin = std::max(0, m_pLeft->GetBeginIndex());
    const int nValidEnd = std::max(0, m_pLeft->GetEndIndex());
    const int nStart = m_pLeft->FindBarByTime(m_dwStart);
    const int nEnd = m_pLeft->FindBarByTime(m_dwEnd);
    // One edge moves while the other stays. The new index must lie within the left chart's valid
    // bars, whose end is exclusive; otherwise nothing changes.
    const int nIndex = (bStart ? nStart : nEnd) + nDelta;
    if (nIndex < nBegin || nIndex >= nValidEnd)
        return;
    // The start must stay before the end, so the interval keeps at least two bars: with start 10
    // and end 11, moving the start later is refused.
    if (bStart ? nIndex >= nEnd : nIndex <= nStart)
        return;
    (bStart ? m_dwStart : m_dwEnd) = m_pLeft->GetTime(nIndex);
    Recalculate();
    // Prepare can be used without showing the dialog, in which case there is no window to repaint.
    if (::IsWindow(m_hWnd))
    {
        Invalidate(TRUE);
        ::UpdateWindow(m_hWnd);
    }
}

void CDlgCompareStat::OnStartEarlier()
{
    MoveEdge(true, -1);
}

void CDlgCompareStat::OnStartLater()
{
    MoveEdge(true, 1);
}

void CDlgCompareStat::OnEndEarlier()
{
    MoveEdge(false, -1);
}

void CDlgCompareStat::OnEndLater()
{
    MoveEdge(false, 1);
}

BOOL CDlgCompareStat::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetWindowText("比一比统计");
    SetWindowPos(nullptr, 0, 0, kWidth, kHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    CRect rcClient;
    GetClientRect(&rcClient);
    // Must follow the order of m_pArrows, since the index alone pairs a button with its action.
    void (CDlgCompareStat::*const handlers[4])() = {
        &CDlgCompareStat::OnStartEarlier, &CDlgCompareStat::OnStartLater,
        &CDlgCompareStat::OnEndEarlier, &CDlgCompareStat::OnEndLater};
    for (int i = 0; i < 4; ++i)
    {
        CButtonUI& arrow = *m_pArrows[i];
        arrow.SetAttribute("sizetocontent", "true");
        arrow.SetAttribute("background_image", dlgcomparestat::kArrowImages[i]);
        arrow.OnSkinChanged();
        const int x = rcClient.left + dlgcomparestat::kArrowX[i];
        const int y = rcClient.top + dlgcomparestat::kArrowY;
        // The 1 by 1 rectangle just fixes the corner; SizeToContent follows to give the button its
        // size.
        arrow.SetPos(RECT{x, y, x + 1, y + 1});
        arrow.SizeToContent();
        auto pfn = handlers[i];
        // The handler pointer is captured by value because the table is a local that ends with
        // this method. Capturing this is enough for the dialog, as it owns the buttons.
        arrow.SetClickHandler([this, pfn](CButtonUI*) { (this->*pfn)(); });
    }
    return TRUE;
}

LRESULT CDlgCompareStat::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The arrows are drawn by the dialog and get their mouse input here. The message still goes on
    // to CDialog afterwards.
    RouteMouseToButtons(m_hWnd, m_bTracking, message, wParam, lParam, m_pArrows);
    return CDialog::WindowProc(message, wParam, lParam);
}

void CDlgCompareStat::OnPaint()
{
    // Constructed before any early return: it validates the update region, and without that
    // Windows would keep sending WM_PAINT.
    CPaintDC dc(this);
    CRect rcClient;
    GetClientRect(&rcClient);
    if (rcClient.IsRectEmpty())
        return;
    CDibMgr dib;
    if (!dib.Create(&dc, rcClient.Width(), rcClient.Height()))
        return;
    CDC* pMem = CDC::FromHandle(dib.GetSafeHdc());
    Paint(pMem, rcClient);
    // The arrows are painted onto the window after this copy, because the copy would otherwise
    // cover them.
    dib.DrawTo(&dc);
    for (auto& pArrow : m_pArrows)
        pArrow->Paint(&dc);
}

void CDlgCompareStat::Paint(CDC* pDC, const CRect& rcClient)
{
    using namespace dlgcomparestat;
    CRect rcFrame(rcClient.left + kFrameSide, rcClient.top + kFrameTop, rcClient.right - kFrameSide,
                  rcClient.bottom - kFrameBottom);
    pDC->FillSolidRect(&rcClient, SkinColor("dlg_background"));
    CPen pen(PS_SOLID, 1, SkinColor("user_border"));
    CBrush brush(SkinColor("edit_background"));
    CPen* pOldPen = pDC->SelectObject(&pen);
    CBrush* pOldBrush = pDC->SelectObject(&brush);
    pDC->RoundRect(&rcFrame, CPoint(5, 5));
    // The brush is needed for the frame alone, while the pen stays selected for the grid lines
    // below.
    pDC->SelectObject(pOldBrush);
    pDC->SetBkMode(TRANSPARENT);
    CFont* pGuiFont = CFont::FromHandle(GuiFont());
    CFont* pOldFont = pDC->SelectObject(pGuiFont);
    // Black in the table stands for the skin's text colour: the frame is the skin's edit
    // background, dark in the dark templates.
    const COLORREF clrText = GetSkinColor("text");
    auto textColor = [clrText](COLORREF clr) { return clr == 0 ? clrText : clr; };
    const UINT nLine = DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX;

    const int nTableTop = rcFrame.bottom - kTableHeight;
    pDC->SetTextColor(textColor(m_startHeader.clr));
    // The two header texts are 125 pixels wide and shortened with an ellipsis, which leaves room
    // for the arrow pairs beside them.
    CRect rcHead(rcFrame.left + 15, rcFrame.top, rcFrame.left + 140, nTableTop);
    pDC->DrawText(m_startHeader.strText, &rcHead, nLine | DT_END_ELLIPSIS);
    rcHead.OffsetRect(150, 0);
    pDC->SetTextColor(textColor(m_endHeader.clr));
    pDC->DrawText(m_endHeader.strText, &rcHead, nLine | DT_END_ELLIPSIS);

    // The separators are measured from the frame's right, the cell texts from its left. With a
    // frame 320 wide the lines fall at 100 and 210 and the texts start at 111 and 221, so a change
    // of width must adjust both.
    const int xLabelEnd = rcFrame.right - 220, xLeftEnd = rcFrame.right - 110;
    pDC->MoveTo(xLabelEnd, nTableTop);
    pDC->LineTo(xLabelEnd, rcFrame.bottom);
    pDC->MoveTo(xLeftEnd, nTableTop);
    pDC->LineTo(xLeftEnd, rcFrame.bottom);

    LOGFONT lf{};
    ::GetObject(GuiFont(), sizeof(lf), &lf);
    // A positive height asks GDI for the cell height, not the character height.
    lf.lfHeight = 16;
    lf.lfWeight = 700;
    CFont bold;
    bold.CreateFontIndirect(&lf);
    for (int r = 0; r < kRows; ++r)
    {
        const int y = nTableTop + kRowHeight * r;
        pDC->MoveTo(rcFrame.left, y);
        pDC->LineTo(rcFrame.right, y);
        pDC->SelectObject(r == ROW_NAME ? &bold : pGuiFont);
        CRect rcLabel(rcFrame.left + 15, y, xLabelEnd, y + kRowHeight);
        pDC->SetTextColor(clrText);
        pDC->DrawText(RowLabel(r), &rcLabel, nLine);
        CRect rcLeft(rcFrame.left + 111, y, xLeftEnd, y + kRowHeight);
        pDC->SetTextColor(textColor(m_left[r].clr));
        pDC->DrawText(m_left[r].strText + m_left[r].strUnit, &rcLeft, nLine);
        CRect rcRight(rcFrame.left + 221, y, rcFrame.right, y + kRowHeight);
        pDC->SetTextColor(textColor(m_right[r].clr));
        pDC->DrawText(m_right[r].strText + m_right[r].strUnit, &rcRight, nLine);
    }
    // Takes the bold font out of the context for certain before its local object is destroyed.
    pDC->SelectObject(pGuiFont);
    pDC->SetTextColor(RiseColor());
    CRect rcMessage(rcFrame.left, rcFrame.bottom, rcFrame.right, rcFrame.bottom + kFrameBottom);
    pDC->DrawText(m_strMismatch, &rcMessage, nLine);
    // The old font and pen go back before the local pen is destroyed, since GDI cannot delete an
    // object that is still selected.
    pDC->SelectObject(pOldFont);
    pDC->SelectObject(pOldPen);
}
