/*
 * Holds the data side of a chart block: the bar buffer with its side arrays, the mapping between
 * bar indexes, times and pixel columns, and the feeding of the signature, tower and formula
 * calculators. AllocBars sizes the buffer by the current data type, and the readers decode it by
 * that same type, so type and buffer must agree. Drawn, valid and total ranges are kept apart:
 * geometry starts from the first drawn bar, while readers and calculators are bounded by the valid
 * range and the count. Series, panes, formulas and floating windows are held by raw pointers and
 * released in the destructor.
 */
#include "chart/blocks/BlockChart.h"

#include "chart/blocks/TipMulti.h"
#include "chart/blocks/ValueWnd.h"
#include "chart/indicators/MLXSignal.h"
#include "chart/pane/ChartDateRow.h"
#include "chart/indicators/XGIndTest.h"
#include "chart/pane/ChartPane.h"
#include "core/goods/GoodsTable.h"
#include "platform/tavix/QNIndBase.h"
#include "ui/xml/ButtonUI.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace blockchart
{

// A double column or index as an int, kept inside the int range.
int ToInt(double d)
{
    // NaN compares false with everything, so clamp would pass it on, and converting it to int is
    // undefined.
    if (std::isnan(d))
        return 0;
    // The cast truncates toward zero; the limits of two billion lie just inside the int range of
    // about 2.147 billion.
    return static_cast<int>(std::clamp(d, -2.0e9, 2.0e9));
}

} // namespace blockchart

CBlockChart::CBlockChart(CPage* pPage, CPageItem* pItem)
    : CBlockWnd(pPage, pItem), m_pDateRow(new CChartDateRow(this)),
      m_pZoomOut(std::make_unique<CButtonUI>(this)), m_pZoomIn(std::make_unique<CButtonUI>(this)),
      m_pWatchlist(std::make_unique<CButtonUI>(this))
{
    m_axeX.m_pChart = this;
    // Each layer starts as a 1 by 1 bitmap, so it exists before the block has a size.
    for (CDibMgr* pDib : {&m_dibStatic, &m_dibExtra, &m_dibLive})
        pDib->Create(static_cast<HDC>(nullptr), 1, 1);
    m_pZoomOut->SetAttribute("sizetocontent", "true");
    m_pZoomIn->SetAttribute("sizetocontent", "true");
    m_pZoomOut->SetAttribute("background_image", "chart_zoomout");
    m_pZoomIn->SetAttribute("background_image", "chart_zoomin");
    m_pZoomOut->SetClickHandler(this, &CBlockChart::OnZoomOutClick);
    m_pZoomIn->SetClickHandler(this, &CBlockChart::OnZoomInClick);
    m_pWatchlist->SetClickHandler(this, &CBlockChart::OnWatchlistClick);
    // Stays hidden until RefreshWatchlistButton finds a chart type and goods it applies to.
    m_pWatchlist->SetVisible(false);
}

// Takes the block out of everything that could still call it before its panes, formulas and bars
// are freed. The order matters: callbacks arriving later would reach a half-destroyed object.
CBlockChart::~CBlockChart()
{
    if (m_pTip)
    {
        // The window is destroyed while its C++ object is still whole; only then is the object
        // deleted.
        if (m_pTip->GetSafeHwnd())
            m_pTip->DestroyWindow();
        delete m_pTip;
        m_pTip = nullptr;
    }
    if (m_pValueWnd)
    {
        if (m_pValueWnd->GetSafeHwnd())
            m_pValueWnd->DestroyWindow();
        delete m_pValueWnd;
        m_pValueWnd = nullptr;
    }
    FreeCursor();
    CValueDataManager::GetInstance().RemoveCallback(this);
    if (m_pSeries)
    {
        // The listener goes first, so that cancelling and releasing the series cannot notify this
        // block.
        m_pSeries->RemoveDataListener(this);
        m_pSeries->CancelAndRelease();
        m_pSeries = nullptr;
    }
    RemoveExtraSeries();
    for (CChartPane* pPane : m_panes)
        delete pPane;
    m_panes.clear();
    m_pMainPane = nullptr;
    // Passing null deletes the owned main formula and drops a selection that points to it.
    SetMainFormula(nullptr);
    RemoveSignalFormulas();
    FreeBars();
    delete m_pDateRow;
    m_pDateRow = nullptr;
}

void CBlockChart::SetDataType(short nDataType, short nPeriod)
{
    m_nDataType = nDataType;
    m_nPeriod = nPeriod;
    // What the log recorded belongs to the old kind of bars, so it is cleared before data of the
    // new kind is requested.
    m_pBarLog->Reset();
    _RequestData();
}

double CBlockChart::GetBarWidth()
{
    if (m_nBarsShown == 0)
        m_nBarsShown = 1;
    // For example, a K-line chart 602 pixels wide showing 100 bars gives (602 - 2) / 100 = 6.0
    // pixels a bar. The width stays fractional so that rounding does not add up across the chart.
    const int nWidth = m_rcChart.right - m_rcChart.left - (IsMinuteChart() ? 0 : 2);
    return nWidth / static_cast<double>(static_cast<unsigned int>(m_nBarsShown));
}

BOOL CBlockChart::IsMainPane(const CChartPane* pPane) const
{
    return m_pMainPane != nullptr && pPane == m_pMainPane;
}

// Replaces the buffer and drops the old bars; nothing is carried over. The data type must be set
// beforehand, since it decides the record size. A negative count or a type without records leaves
// the chart empty, as FreeBars left it.
void CBlockChart::AllocBars(int nCount)
{
    FreeBars();
    m_pBarLog->Reset();
    const int nSize = chartbars::RecordSize(m_nDataType);
    if (nCount < 0 || nSize == 0)
        return;
    // The 100 spare records leave room for bars appended later without a new allocation; a count
    // of 240 gives a capacity of 340.
    m_nCapacity = nCount + 100;
    const size_t nCapacity = static_cast<size_t>(m_nCapacity);
    m_pBars = new unsigned char[nCapacity * static_cast<size_t>(nSize)]();
    m_nCount = nCount;
    m_nValidBegin = 0;
    m_nValidEnd = nCount;
    m_nFirstDrawn = 0;
    m_nEndDrawn = nCount;
    // The side arrays stay null for ticks, and the tower series stays unbound from the FreeBars
    // call above.
    if (m_nDataType == 13)
        return; // ticks: the records alone
    m_pBarValues = new double[nCapacity]();
    m_pBarFlags = new BYTE[nCapacity]();
    m_calcMLX.Alloc(m_nCapacity);
    m_calcTWR.SetBars(m_pBars, m_nCapacity);
    // The tower series learns from the log which bars a push changed.
    m_calcTWR.SetBarLog(m_pBarLog);
}

void CBlockChart::FreeBars()
{
    // The cast back to the type used in AllocBars is needed, because deleting through a void
    // pointer is undefined.
    delete[] static_cast<unsigned char*>(m_pBars);
    delete[] m_pBarValues;
    delete[] m_pBarFlags;
    m_pBars = nullptr;
    m_pBarValues = nullptr;
    m_pBarFlags = nullptr;
    m_nCapacity = 0;
    m_nCount = 0;
    m_nFirstDrawn = 0;
    m_nEndDrawn = 0;
    m_nValidBegin = 0;
    m_nValidEnd = 0;
    // The tower series reads the buffer in place: it must not keep the freed one.
    m_calcTWR.SetBars(nullptr, 0);
}

// The block owns the pane through m_panes. Later price panes do not displace the main one.
CChartPane* CBlockChart::AddPane(BOOL bPricePane, BOOL bMinute)
{
    CChartPane* pPane = new CChartPane(bPricePane, bMinute, this);
    m_panes.push_back(pPane);
    if (bPricePane && m_pMainPane == nullptr)
        m_pMainPane = pPane;
    return pPane;
}

// The added 0.5 aims at the middle of the bar's column. With 6 pixels a bar, first drawn bar 20
// and left edge 75, bar 22 lies at 6 * 2.5 + 75 + 1 = 91.
int CBlockChart::IndexToX(int nBar)
{
    const double w = GetBarWidth();
    return blockchart::ToInt(w * (nBar - m_nFirstDrawn + 0.5)) + m_rcChart.left + 1;
}

// The inverse of IndexToX: with the same numbers, x = 91 gives 15 / 6 + 20 = 22.5, cut to bar 22.
// Columns beside the bars are pulled to the nearest valid bar, so the result does not tell whether
// x was inside the chart.
int CBlockChart::XToIndex(int x)
{
    const double w = GetBarWidth();
    int i = w > 0 ? blockchart::ToInt((x - m_rcChart.left - 1) / w + m_nFirstDrawn) : m_nFirstDrawn;
    if (i < m_nValidBegin)
        i = m_nValidBegin;
    else if (i > m_nValidEnd - 1)
        i = m_nValidEnd - 1;
    return i;
}

// Scans from the front and, unlike FindBarByTime, answers -1 when every valid bar is earlier than
// t. The column may lie outside the chart when the bar found is not among those drawn.
int CBlockChart::TimeToX(MINUTEKEY t)
{
    if (m_pBars == nullptr)
        return -1;
    for (int i = m_nValidBegin; i < m_nValidEnd; ++i)
        if (GetTime(i) >= t)
            return IndexToX(i);
    return -1;
}

MINUTEKEY CBlockChart::TimeAtX(int x)
{
    if (m_pBars == nullptr)
        return 0;
    int i = XToIndex(x);
    if (i < m_nValidBegin)
        i = m_nValidBegin;
    else if (i > m_nValidEnd - 1)
        i = m_nValidEnd - 1;
    // The index can be negative when there are no valid bars; the time is then 0.
    return i >= 0 ? GetTime(i) : 0;
}

int CBlockChart::FindBarByTime(MINUTEKEY t)
{
    if (m_pBars == nullptr || t == 0 || m_nValidBegin < 0 || m_nValidBegin >= m_nValidEnd)
        return -1;
    // Minute keys from 2022 on pass INT32_MAX: times compare unsigned.
    int nLow = m_nValidBegin;
    // With times 10, 20 and 30, t = 25 moves the low end past 20 and gives index 2; t = 99 also
    // ends at index 2. A caller that needs an exact match must compare the time itself. The bars
    // must be in ascending time order.
    int nHigh = m_nValidEnd - 1; // the last bar is the answer when every other one is earlier
    while (nLow < nHigh)
    {
        const int nMid = nLow + (nHigh - nLow) / 2;
        if (RecordTime(nMid) < t)
            nLow = nMid + 1;
        else
            nHigh = nMid;
    }
    return nLow;
}

CRect CBlockChart::GetMainPaneRect() const
{
    return m_pMainPane ? CRect(m_pMainPane->m_rcPane) : CRect();
}

int CBlockChart::MainValueToY(double dValue)
{
    return m_pMainPane ? m_pMainPane->m_axePrice.ValueToPixel(dValue, FALSE) : -1;
}

double CBlockChart::MainYToValue(int y)
{
    return m_pMainPane ? m_pMainPane->m_axePrice.PixelToValue(y) : -1;
}

MINUTEKEY CBlockChart::GetTime(int i) const
{
    // The valid end itself is let through, and the count check keeps that extra index inside the
    // filled records. With a valid range of 0 to 5 and a count of 8, index 5 still answers and
    // index 6 gives 0.
    if (m_pBars == nullptr || i < m_nValidBegin || i > m_nValidEnd || i >= m_nCount)
        return 0;
    return RecordTime(i);
}

BOOL CBlockChart::GetStatBar(int nIndex, CFDay& bar) const
{
    // The output is cleared first, so a caller that gets FALSE holds an empty bar and not its
    // previous one.
    bar = CFDay();
    // Checks against the count, not the valid range, so bars outside the valid range can be read
    // too.
    if (m_pBars == nullptr || nIndex < 0 || nIndex >= m_nCount)
        return FALSE;
    if (m_nDataType == 3 || m_nDataType == 4)
    {
        chartbars::FromDayBar(chartbars::ReadDayBar(m_pBars, nIndex), bar);
        return TRUE;
    }
    if (m_nDataType != 2 && m_nDataType != 6)
        return FALSE;
    const MinuteBar minute = chartbars::ReadMinuteBar(m_pBars, nIndex);
    bar.m_dwTime = minute.dwTime;
    // A minute record holds a single price, which stands for all four prices of the bar.
    bar.m_dOpen = bar.m_dHigh = bar.m_dLow = bar.m_dClose = minute.dPrice;
    bar.m_dVolume = minute.dVolume;
    bar.m_dAmount = minute.dAmount;
    // The two larger order classes' amounts, bought and sold.
    bar.m_pdFlow[CHART_FLOW_IN1] = minute.dAmounts1[2];
    bar.m_pdFlow[CHART_FLOW_IN2] = minute.dAmounts1[3];
    bar.m_pdFlow[CHART_FLOW_OUT1] = minute.dAmounts2[2];
    bar.m_pdFlow[CHART_FLOW_OUT2] = minute.dAmounts2[3];
    return TRUE;
}

double CBlockChart::GetClose(int i) const
{
    if (m_pBars == nullptr || i < m_nValidBegin || i > m_nValidEnd || i >= m_nCount)
        return 0;
    return RecordValue(i, 3);
}

double CBlockChart::GetOpen(int i) const
{
    return InValid(i) ? RecordValue(i, 0) : 0;
}

double CBlockChart::GetHigh(int i) const
{
    return InValid(i) ? RecordValue(i, 1) : 0;
}

double CBlockChart::GetLow(int i) const
{
    return InValid(i) ? RecordValue(i, 2) : 0;
}

double CBlockChart::GetVolume(int i) const
{
    return InValid(i) ? RecordValue(i, 4) : 0;
}

MINUTEKEY CBlockChart::RecordTime(int i) const
{
    // Ticks are decoded here, as the formula engine has no part in reading them.
    if (m_nDataType == 13)
        return i >= 0 ? chartbars::ReadTickBar(m_pBars, i).dwTime : 0;
    return CQNIndBase::GetTime(m_pBars, i, m_nDataType);
}

// The field numbers are 0 open, 1 high, 2 low, 3 close and 4 volume. The index is not checked here
// against the valid range; the public readers do that before calling.
double CBlockChart::RecordValue(int i, int nField) const
{
    if (m_nDataType == 13)
    {
        const TickBar tick = chartbars::ReadTickBar(m_pBars, i);
        return nField == 4 ? tick.dVolume : tick.dPrice;
    }
    switch (nField)
    {
    case 0:
        return CQNIndBase::GetOpen(m_pBars, i, m_nDataType);
    case 1:
        return CQNIndBase::GetHigh(m_pBars, i, m_nDataType);
    case 2:
        return CQNIndBase::GetLow(m_pBars, i, m_nDataType);
    case 3:
        return CQNIndBase::GetClose(m_pBars, i, m_nDataType);
    default:
        return CQNIndBase::GetVolume(m_pBars, i, m_nDataType);
    }
}

double CBlockChart::GetAveragePrice(int i) const
{
    if (!InValid(i))
        return 0;
    // Only these two record kinds carry an average; data type 6 shares the minute record but gets
    // 0 here.
    if (m_nDataType == 2)
        return chartbars::ReadMinuteBar(m_pBars, i).dAverage;
    if (m_nDataType == 5)
        return chartbars::ReadHisMinBar(m_pBars, i).dAverage;
    return 0;
}

int CBlockChart::GetFirstDrawn()
{
    if (m_nFirstDrawn < 0)
        m_nFirstDrawn = 0;
    return m_nFirstDrawn;
}

int CBlockChart::GetEndDrawn()
{
    if (m_nEndDrawn < 0)
        m_nEndDrawn = 0;
    return m_nEndDrawn;
}

int CBlockChart::GetBeginIndex()
{
    if (m_nValidBegin < 0)
        m_nValidBegin = 0;
    return m_nValidBegin;
}

int CBlockChart::GetEndIndex()
{
    if (m_nValidEnd < 0)
        m_nValidEnd = 0;
    return m_nValidEnd;
}

int CBlockChart::SignaturePeriodCode(short nDataType, short nPeriod)
{
    if (nDataType == 3)
        return 6;
    if (nDataType != 4)
        return 0;
    if (nPeriod >= 1 && nPeriod <= 4)
        return nPeriod;
    // With data type 4, a period of 3 stays 3, -1 becomes 10, and 0 or 7 becomes 5.
    return nPeriod == -1 ? 10 : 5;
}

void CBlockChart::ResetCalculators()
{
    double dLimitRatio = 0.1;
    // The lookup does not create the goods; one that the table lacks keeps the ratio of 0.1.
    if (CGoods* pGoods = GetGoodsTable()->GetGoods(m_dwGoodsID, FALSE))
    {
        if (pGoods->GetName().Find("ST") >= 0)
            dLimitRatio = 0.05;
    }
    m_pBarLog->Reset();
    m_calcMLX.SetGoods(static_cast<int>(m_dwGoodsID), dLimitRatio);
    m_calcMLX.SetPeriod(SignaturePeriodCode(m_nDataType, m_nPeriod));
    // The signature range stays empty until LoadSignatureBars fills it, so that call must come
    // between this one and CalcSignatures.
    m_calcMLX.SetRange(0, 0);
    m_calcMLX.Change();
    m_calcTWR.SetDataType(m_nDataType, m_nPeriod);
    m_calcTWR.SetRange(m_nValidBegin, m_nValidEnd);
    m_calcTWR.Change();
}

void CBlockChart::LoadSignatureBars()
{
    if (m_pBars == nullptr || (m_nDataType != 3 && m_nDataType != 4))
        return;
    // Clamped to the filled records, because ReadDayBar does not check an upper bound.
    const int nBegin = std::max(0, m_nValidBegin);
    const int nEnd = std::min(m_nValidEnd, m_nCount);
    m_calcMLX.SetRange(nBegin, nEnd);
    // Index futures carry their open interest in the second field; the signals read no such
    // word.
    const bool bFuture = m_dwGoodsID / 1000000 == 4;
    // Bars keep their buffer index in the calculator, so its results line up with the chart's bars
    // without an offset.
    for (int i = nBegin; i < nEnd; ++i)
    {
        const DayBar bar = chartbars::ReadDayBar(m_pBars, i);
        m_calcMLX.SetBar(i, bar.dwTime, bFuture ? 0 : bar.dwCount, bar.dOpen, bar.dHigh, bar.dLow,
                         bar.dClose, bar.dAmount, bar.dVolume);
    }
}

void CBlockChart::CalcSignatures(int nBegin, int nEnd)
{
    if (m_pBars == nullptr || (m_nDataType != 3 && m_nDataType != 4))
        return;
    m_calcMLX.Calc(nBegin, nEnd);
    // Published right after the calculation, so the signal text follows the values just computed.
    CMLXSignal::GetInstance().Update(m_calcMLX);
    // The tower series runs over the bars that hold data now: the range it was bound with at
    // the last reset may be empty.
    m_calcTWR.SetDataType(m_nDataType, m_nPeriod);
    m_calcTWR.SetRange(std::max(0, m_nValidBegin), std::min(m_nValidEnd, m_nCount));
    m_calcTWR.CalcTWR(nBegin, nEnd);
}

void CBlockChart::RunSignalFormula(CXG_IndTest* pFormula)
{
    if (pFormula == nullptr)
        return;
    // The formula is told the goods on each run, as the block may have changed goods since the
    // last one.
    pFormula->m_nGoodsID = static_cast<int>(m_dwGoodsID);
    pFormula->RunTest(m_pBars, std::max(0, m_nValidBegin), std::min(m_nValidEnd, m_nCount),
                      m_nDataType, m_nPeriod, m_nTestParam1, m_nTestParam2);
}

void CBlockChart::RunSignalFormulas()
{
    if (m_nChartType != 0 || (m_nDataType != 3 && m_nDataType != 4))
        return;
    RunSignalFormula(m_pMainFormula);
    for (CXG_IndTest* pFormula : m_arrFormulas)
        RunSignalFormula(pFormula);
}

// The list is a copy, but the formulas still belong to the block: the pointers dangle once
// SetMainFormula or RemoveSignalFormulas deletes them.
std::vector<CXG_IndTest*> CBlockChart::GetSignalFormulas() const
{
    std::vector<CXG_IndTest*> formulas;
    formulas.reserve(m_arrFormulas.size() + 1);
    if (m_pMainFormula)
        formulas.push_back(m_pMainFormula);
    formulas.insert(formulas.end(), m_arrFormulas.begin(), m_arrFormulas.end());
    return formulas;
}

void CBlockChart::SetMainFormula(CXG_IndTest* pFormula)
{
    // Setting the same formula again must stop here, or the code below would delete the object it
    // is about to store.
    if (pFormula == m_pMainFormula)
        return;
    // The selection is dropped before the delete, since m_pCurFormula would otherwise point to
    // freed memory.
    if (m_pCurFormula == m_pMainFormula)
        m_pCurFormula = nullptr;
    delete m_pMainFormula;
    m_pMainFormula = pFormula;
}

void CBlockChart::AddSignalFormula(CXG_IndTest* pFormula)
{
    // The list takes ownership and does not look for duplicates: a formula added twice would be
    // deleted twice.
    if (pFormula)
        m_arrFormulas.push_back(pFormula);
}

// Clears the list only; the main formula stays, and so does a selection that points to it.
void CBlockChart::RemoveSignalFormulas()
{
    for (CXG_IndTest* pFormula : m_arrFormulas)
    {
        if (m_pCurFormula == pFormula)
            m_pCurFormula = nullptr;
        delete pFormula;
    }
    m_arrFormulas.clear();
}
