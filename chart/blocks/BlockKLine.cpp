// The K-line block's data path: requests to the goods' bar series, the bar buffer and its
// loading, the window of bars with zoom and margin, the time-axis labels and the indicators.
#include "chart/blocks/BlockKLine.h"

#include "chart/blocks/TipMulti.h"
#include "chart/blocks/ValueWnd.h"
#include "chart/pane/ChartDateRow.h"
#include "chart/pane/ChartPane.h"
#include "core/base/Debugger.h"
#include "core/goods/Goods.h"
#include "core/goods/GoodsTable.h"
#include "core/series/DayData.h"
#include "drawing/DrawToolManager.h"
#include "platform/tavix/QNIndBase.h"
#include "platform/wqc/Buffer.h"
#include "platform/wqframe/ResourceManager.h"

#include <algorithm>
#include <cstring>

namespace blockkline
{

// A reply's bar total above this is not believed: it would size a buffer of gigabytes.
constexpr long long kMaxBarTotal = 1000000;

bool IsPeriodBars(short nDataType)
{
    return nDataType == 3 || nDataType == 4;
}

// The market is the part of the id above its last six digits: 1399001 gives 1, and an id below one
// million gives 0.
int MarketOf(DWORD dwGoodsID)
{
    return static_cast<int>(dwGoodsID / 1000000);
}

} // namespace blockkline

// ---- Requests -------------------------------------------------------------------------------

void CBlockKLine::TakeStamps(CGoods* pGoods)
{
    // Without a goods the stamps become 0, the same value StampsChanged compares with in that
    // case.
    for (int k = 0; k < 3; ++k)
        m_pnGoodsStamp[k] = pGoods ? pGoods->m_pnUpdateCount[k] : 0;
}

// Tells whether the series' counter or one of the goods' three counters has moved since the stamps
// were taken. A missing series counts as changed.
bool CBlockKLine::StampsChanged(CGoods* pGoods) const
{
    if (m_pSeries == nullptr || m_pSeries->m_nUpdateCount != m_nSeriesStamp)
        return true;
    for (int k = 0; k < 3; ++k)
        if (m_pnGoodsStamp[k] != (pGoods ? pGoods->m_pnUpdateCount[k] : 0))
            return true;
    return false;
}

// The callers hold the goods' lock, so the prices read here belong together. A null goods leaves
// the earlier prices standing.
void CBlockKLine::ReadGoodsPrices(CGoods* pGoods, bool bFromValue)
{
    if (pGoods == nullptr)
        return;
    double dPrevious = pGoods->m_nPreClose;
    // Market 4 measures its change from the previous settlement price, and falls back to the
    // previous close while that price is still 0.
    if (blockkline::MarketOf(m_dwGoodsID) == 4 && pGoods->m_nPreSettle != 0)
        dPrevious = pGoods->m_nPreSettle;
    // The stored prices are whole numbers: 1234 with a divisor of 100 becomes 12.34. The lower
    // bound of 1 prevents a division by zero.
    const int nDivisor = std::max(1, pGoods->GetPriceDivisor());
    m_dRefPrice = dPrevious / nDivisor;
    // Only the quote path may replace a reference price that is practically zero, taking value 0
    // of the goods instead.
    if (bFromValue && m_dRefPrice < 0.0001)
        m_dRefPrice = pGoods->GetDoubleValue(0);
    m_dDayHigh = pGoods->GetDoubleValue(2);
    m_dDayLow = pGoods->GetDoubleValue(3);
}

void CBlockKLine::_RequestData()
{
    if (!m_bVisible)
        return;
    CGoods* pGoods = GetCurGoods();
    if (pGoods == nullptr)
        return;
    if (m_nChartType == 4)
    {
        // The comparison index depends on the market of the goods, so after a change of goods the
        // index of the other market is removed before the right one is added.
        const DWORD dwIndex = blockkline::MarketOf(m_dwGoodsID) == 1 ? 1399001 : 1;
        if (!m_arrExtra.empty() && m_arrExtra.front().nGoodsID != static_cast<int>(dwIndex))
            RemoveExtraSeries();
        AddExtraSeries(dwIndex, m_nDataType, m_nPeriod, m_byExRights);
    }
    if (m_nChartType == 0 && m_arrNews.GetSize() == 0)
        RequestNews();
    CBlockChart::_RequestData();
    CData* pSeries = nullptr;
    {
        // The lock covers the stamps, the prices and the lookup of the series; listeners are
        // changed after it is released.
        CSingleLock lock(&pGoods->m_lock, TRUE);
        TakeStamps(pGoods);
        ReadGoodsPrices(pGoods, false);
        pSeries = pGoods->GetData(m_nDataType, m_nPeriod, m_byExRights, 1);
    }
    if (pSeries != m_pSeries)
    {
        if (m_pSeries)
        {
            // The listener is taken off while the block still holds its reference, since the
            // series may not outlive the Release.
            m_pSeries->RemoveDataListener(this);
            m_pSeries->Release();
        }
        m_pSeries = pSeries;
        m_nSeriesStamp = -1; // the bars it holds already are loaded on attachment
        // LoadBars compares this pointer to decide whether it may skip bars. Clearing it forces a
        // full comparison, even if a new series has the address of an old one.
        m_pLoadedSeries = nullptr;
        if (m_pSeries)
            m_pSeries->AddDataListener(this);
    }
    else if (pSeries)
    {
        pSeries->Release(); // the count GetData added: the block holds one already
    }
    if (m_pSeries)
        m_pSeries->RequestFrom(GetRequestCount(), TRUE);
}

void CBlockKLine::RequestNews()
{
    // Titles are asked for only by chart type 0 with data type 4 and period 1, and only once a
    // goods is set.
    if (m_nChartType != 0 || m_nDataType != 4 || m_nPeriod != 1 || m_dwGoodsID == 0)
        return;
    if (m_pNews == nullptr)
        m_pNews = new news::CNewsTitleData_Socket(this, 102);
    CBuffer body;
    body.Initialize(16, TRUE);
    body.WriteInt(static_cast<INT32>(m_dwGoodsID));
    body.WriteShort(1);
    body.WriteShort(2000);
    m_pNews->Request(body);
}

void CBlockKLine::OnNewsTitleUpdated()
{
    if (m_pNews)
        m_pNews->GetTitles(m_arrNews);
    // Both kinds of marks are rebuilt before the repaint, so that the window shows the new titles
    // at once.
    RebuildMarks();
    RebuildTradePlanMarks();
    if (::IsWindow(m_hWnd))
    {
        Invalidate(FALSE);
        ::UpdateWindow(m_hWnd);
    }
}

int CBlockKLine::GetRequestCount()
{
    // Counts the bars from the first drawn one to the newest, with 20 more for chart types 0 and
    // 6, and returns the number negated. With 500 bars and the first drawn at 400, type 0 gives
    // -120 and type 1 gives -100. The result never asks for fewer bars than the window shows,
    // which also covers an empty chart.
    int n = 0;
    if (m_nCount > 0)
        n = m_nChartType == 0 || m_nChartType == 6 ? m_nCount + 20 - m_nFirstDrawn
                                                   : m_nCount - m_nFirstDrawn;
    return -std::max(n, m_nBarsShown);
}

// ---- Bar buffer -----------------------------------------------------------------------------

void CBlockKLine::AllocBars(int nCount)
{
    // The capacity is counted in 64 bits: a count near the int range must not wrap.
    if (nCount < 0 || static_cast<long long>(nCount) + 100 > blockkline::kMaxBarTotal + 100)
        nCount = 0;
    CBlockChart::AllocBars(nCount);
    // No valid begin equals -1, so the next LoadBars takes the bars as moved and compares every
    // one with the new buffer.
    m_nLoadedBegin = -1;
    // The indicators' buffers follow the capacity of the bar buffer, as both are addressed by the
    // same bar index.
    for (CChartPane* pPane : m_panes)
        if (pPane->m_pInd)
            pPane->m_pInd->Alloc(m_nCapacity);
}

// Copies the held bars of the series into the buffer and finds the first one that differs, so that
// later calculations start there. m_nCount and the valid range must be set beforehand, as
// RefreshBars does.
void CBlockKLine::LoadBars(int bInvalidate, int, int, int)
{
    auto* pDay = dynamic_cast<CNewDayData*>(m_pSeries);
    if (pDay == nullptr || m_pBars == nullptr || GetCurGoods() == nullptr ||
        !blockkline::IsPeriodBars(m_nDataType))
        return;
    const int nBegin = std::max(0, m_nValidBegin);
    // The held bars are cut to the room behind nBegin, so the copy cannot run past m_nCount.
    const int nHeld = std::min(static_cast<int>(pDay->m_arrFDay.GetSize()), m_nCount - nBegin);
    int nFirstChanged = INT_MAX;
    // Between two rebuilds of the series its bars change only at the end: the bars before the
    // last one copied stand, and a push compares the newest bars alone.
    int nCompareFrom = 0;
    if (nBegin != m_nLoadedBegin)
    {
        // The bars moved in the buffer: every bar may differ, the blank ones are zeroed.
        std::memset(m_pBars, 0, static_cast<size_t>(nBegin) * sizeof(DayBar));
        nFirstChanged = 0;
        m_nLoadedBegin = nBegin;
    }
    else if (pDay == m_pLoadedSeries && pDay->m_nRebuildCount == m_nLoadedRebuild &&
             nHeld >= m_nLoadedHeld)
    {
        // The last copied bar is compared again because it may still be moving. With 250 bars
        // loaded before and 251 now, only indexes 249 and 250 are looked at.
        nCompareFrom = std::max(0, m_nLoadedHeld - 1);
    }
    m_pLoadedSeries = pDay;
    m_nLoadedRebuild = pDay->m_nRebuildCount;
    m_nLoadedHeld = std::max(0, nHeld);
    for (int i = nCompareFrom; i < nHeld; ++i)
    {
        const DayBar bar = chartbars::ToDayBar(pDay->m_arrFDay[i]);
        auto* pSlot =
            static_cast<unsigned char*>(m_pBars) + static_cast<size_t>(nBegin + i) * sizeof(DayBar);
        // Bars are compared as raw bytes, and an equal bar is left alone, so a push that changes
        // nothing leaves nFirstChanged at INT_MAX.
        if (std::memcmp(pSlot, &bar, sizeof(DayBar)) != 0)
        {
            std::memcpy(pSlot, &bar, sizeof(DayBar));
            nFirstChanged = std::min(nFirstChanged, nBegin + i);
        }
    }
    if (nFirstChanged != INT_MAX)
        StoreBarsChanged(nFirstChanged);
    const int nEnd = std::min(m_nValidEnd, m_nCount);
    // A change at the very first bar, or a range that begins elsewhere, leaves the calculator
    // nothing to keep, so it is loaded in full.
    if (nFirstChanged == 0 || m_calcMLX.GetRangeBegin() != nBegin)
    {
        LoadSignatureBars();
    }
    else
    {
        // The calculator holds the records before the first changed bar already.
        m_calcMLX.SetRange(nBegin, nEnd);
        const bool bFuture = blockkline::MarketOf(m_dwGoodsID) == 4;
        // With no bar changed, INT_MAX is cut to nEnd and the loop does not run. Market 4 passes 0
        // in place of the bar's count.
        for (int i = std::max(nBegin, std::min(nFirstChanged, nEnd)); i < nEnd; ++i)
        {
            const DayBar bar = chartbars::ReadDayBar(m_pBars, i);
            m_calcMLX.SetBar(i, bar.dwTime, bFuture ? 0 : bar.dwCount, bar.dOpen, bar.dHigh,
                             bar.dLow, bar.dClose, bar.dAmount, bar.dVolume);
        }
    }
    if (bInvalidate && ::IsWindow(m_hWnd))
        Invalidate(FALSE);
}

void CBlockKLine::RefreshBars()
{
    if (m_pSeries == nullptr)
        return;
    auto* pDay = dynamic_cast<CNewDayData*>(m_pSeries);
    const int nHeld = pDay ? static_cast<int>(pDay->m_arrFDay.GetSize())
                           : std::max(0, m_pSeries->GetReadyCount());
    // Counted in the chart's own bars: the server's total of raw bars would leave blank bars
    // before a month's or a sixty-minute chart's held bars.
    long long nTotal = pDay ? pDay->GetPeriodTotalCount() : m_pSeries->GetTotalCount();
    // A total that is too large, or smaller than what is held, is replaced by the held number, so
    // the valid range below always fits the count.
    if (nTotal > blockkline::kMaxBarTotal || nTotal < nHeld)
    {
        CDebugger::GetInstance().Log(CDebugger::LEVEL_WARN,
                                     "CBlockKLine::OnDataUpdate: goods %u reports %lld bars, "
                                     "%d held: the held bars count\r\n",
                                     static_cast<unsigned>(m_dwGoodsID), nTotal, nHeld);
        nTotal = nHeld;
    }
    const int nOldCount = m_nCount;
    const int nOldFirst = m_nFirstDrawn;
    const int nOldEnd = m_nEndDrawn;
    const int nCount = static_cast<int>(nTotal);
    // The buffer is only replaced when the count outgrows it or none exists. The drawn window is
    // put back afterwards, because the tests below and ClampWindow start from it.
    if (nCount != nOldCount && (nCount > m_nCapacity || m_pBars == nullptr))
    {
        AllocBars(nCount);
        m_nFirstDrawn = nOldFirst;
        m_nEndDrawn = nOldEnd;
    }
    if (nCount < nOldCount)
        NoteBarsChanged(nCount);
    m_nCount = nCount;
    m_nValidEnd = nCount;
    // The held bars sit at the end of the buffer: with a total of 1000 and 300 held, indexes 700
    // to 999 are valid and those before are blank until more arrive.
    m_nValidBegin = std::max(0, nCount - nHeld);
    // The chart that showed the newest bar keeps showing it.
    if (nOldEnd == nOldCount)
        m_nEndDrawn = m_nCount;
    LoadBars(FALSE);
}

void CBlockKLine::OnDataUpdate(CData* pData)
{
    if (pData == nullptr)
        return;
    if (pData != m_pSeries)
    {
        // An extra series (the market index) moved: the panes show it as it is.
        if (::IsWindow(m_hWnd))
            Invalidate(FALSE);
        return;
    }
    CGoods* pGoods = GetCurGoods();
    // A notice that brings no new counter values ends here, without copying or drawing.
    if (!StampsChanged(pGoods))
        return;
    m_nSeriesStamp = pData->m_nUpdateCount;
    if (pGoods)
    {
        CSingleLock lock(&pGoods->m_lock, TRUE);
        TakeStamps(pGoods);
        ReadGoodsPrices(pGoods, false);
    }
    // The order matters: RefreshBars sets the count, ClampWindow fits the drawn window to it, and
    // UpdateView then calculates labels and scales for that window.
    RefreshBars();
    ClampWindow();
    UpdateView();
    UpdateValueWnd();
    if (::IsWindow(m_hWnd) && IsWindowVisible())
    {
        // The panes changed with the bars: the layers are built again, the live one on top.
        CClientDC dc(this);
        Draw(&dc);
    }
    if (m_bRepaintPending)
    {
        m_bRepaintPending = FALSE;
        if (::IsWindow(m_hWnd))
        {
            Invalidate(FALSE);
            ::UpdateWindow(m_hWnd);
        }
    }
}

void CBlockKLine::OnDataDelete(CData* pData)
{
    if (pData == m_pSeries)
    {
        // The pointer is dropped without Release or removal of the listener, as the series itself
        // is going away. Extra series keep their entry with a null pointer.
        m_pSeries = nullptr;
        m_pLoadedSeries = nullptr;
        // Without bars nothing drawn now could be placed: only the object being drawn goes.
        if (CDrawToolManager* pManager = GetDrawManager())
            pManager->CancelDrawing(GetDrawHost());
    }
    for (ExtraSeries& extra : m_arrExtra)
        if (extra.pSeries == pData)
            extra.pSeries = nullptr;
}

void CBlockKLine::OnValueDataChanged(DWORD dwGoodsID)
{
    if (!::IsWindow(m_hWnd) || dwGoodsID != m_dwGoodsID || m_nDataType == 5)
        return;
    CGoods* pGoods = GetCurGoods();
    if (pGoods == nullptr)
        return;
    {
        CSingleLock lock(&pGoods->m_lock, TRUE);
        // Passing true lets the quote supply a reference price when the previous close is missing.
        ReadGoodsPrices(pGoods, true);
    }
    ClampWindow();
    UpdateView();
    UpdateValueWnd();
    const int nOldEnd = m_nEndDrawn;
    RefreshBars();
    // RefreshBars moves the end only for a chart that showed the newest bar; its first drawn bar
    // must then be moved along.
    if (m_nEndDrawn != nOldEnd)
        ClampWindow();
    UpdateView();
}

// ---- Window of bars -------------------------------------------------------------------------

void CBlockKLine::ClampWindow()
{
    // An end of 0 means not yet placed and, like an end past the data, goes to the newest bar.
    // With 300 bars and 100 shown the window becomes 200 to 300.
    if (m_nEndDrawn == 0 || m_nEndDrawn > m_nCount)
        m_nEndDrawn = m_nCount;
    m_nFirstDrawn = m_nEndDrawn - m_nBarsShown;
    // Too few bars before the end put the window at the start: 60 bars with 100 shown give 0 to
    // 60.
    if (m_nFirstDrawn < 0)
    {
        m_nFirstDrawn = 0;
        m_nEndDrawn = std::min(m_nBarsShown, m_nCount);
    }
}

int CBlockKLine::GetRightMargin() const
{
    if (m_nChartType == 3 || m_nChartType == 5)
        return 0;
    // One twentieth of the shown bars plus the trade plan's margin, but results up to 9 all become
    // 6. Without a plan margin, 200 bars give 10 and 180 give 6.
    const int m = m_nBarsShown / 20 + m_nTradePlanMargin;
    return m > 9 ? m : 6;
}

double CBlockKLine::GetBarWidth()
{
    // The margin counts as empty bars: a chart 1002 wide with 100 bars and a margin of 6 gives
    // 1000 / 106, about 9.43 per bar. The result stays fractional so that rounding does not add up
    // across the chart.
    const double dWidth = m_rcChart.right - m_rcChart.left - 2;
    int nDivisor = m_nBarsShown + GetRightMargin();
    if (nDivisor == 0)
        nDivisor = 1;
    return dWidth / nDivisor;
}

void CBlockKLine::UpdateView()
{
    CalcTimeAxis();
    for (CChartPane* pPane : m_panes)
    {
        pPane->m_dRefPrice = m_dRefPrice;
        pPane->m_dDayHigh = m_dDayHigh;
        pPane->m_dDayLow = m_dDayLow;
        pPane->m_axePrice.m_dRefValue = m_dRefPrice;
        pPane->m_axeLine.m_dRefValue = m_dRefPrice;
        pPane->m_axePercent.m_dRefValue = m_dRefPrice;
    }
    // The horizontal range and the reference prices are set before _CalcInd, so the panes
    // calculate with the current window.
    m_axeX.m_dMax = m_nEndDrawn;
    m_axeX.m_dMin = m_nFirstDrawn;
    if (m_bCrossHair)
        UpdateValueWnd();
    // The panes with an indicator calculated their scales with it just now, and a changed
    // range laid the panes out with them: what stands is applied, not calculated again.
    m_bPaneScalesFresh = false;
    // A non-zero result means _CalcInd has laid out the panes already. Otherwise each pane applies
    // its scale here, and those without an indicator or a block calculate it first.
    if (!_CalcInd(m_nValidBegin, m_nValidEnd))
    {
        for (CChartPane* pPane : m_panes)
        {
            if (!m_bPaneScalesFresh || pPane->m_pInd == nullptr || pPane->m_pBlock == nullptr)
                pPane->CalcScale();
            pPane->ApplyScale();
        }
    }
    m_bPaneScalesFresh = false;
    // The cross-hair stays on its bar when the window moves: with a width of 10, bar 205 and first
    // bar 200, it goes to 55 + 1 right of the chart's left edge, the middle of the bar.
    if (m_bCrossHair && InValid(m_nCrossBar))
        m_ptMouse.x = static_cast<int>(GetBarWidth() * (m_nCrossBar - m_nFirstDrawn + 0.5)) +
                      m_rcChart.left + 1;
    LayoutMarks();
}

void CBlockKLine::HideTips()
{
    if (m_pTip && m_pTip->GetSafeHwnd())
        m_pTip->Hide();
    if (m_pPaneTip && m_pPaneTip->GetSafeHwnd())
        m_pPaneTip->Hide();
    if (m_pEventTip && m_pEventTip->GetSafeHwnd())
        m_pEventTip->Hide();
}

void CBlockKLine::ApplyZoom(unsigned int nShown)
{
    if (nShown == static_cast<unsigned int>(m_nBarsShown))
        return;
    m_nBarsShown = static_cast<int>(nShown);
    if (m_bCrossHair && InValid(m_nCrossBar))
        m_nEndDrawn = m_nCrossBar + m_nBarsShown / 2; // the zoom centres on the cross-hair
    const int nOldFirst = m_nFirstDrawn;
    const int nOldEnd = m_nEndDrawn;
    ClampWindow();
    if (m_nFirstDrawn != nOldFirst || m_nEndDrawn != nOldEnd)
    {
        // Older bars are asked for only when ClampWindow has moved an edge of the window.
        if (m_pSeries)
            m_pSeries->RequestFrom(GetRequestCount(), FALSE);
    }
    UpdateView();
    HideTips();
    if (::IsWindow(m_hWnd))
    {
        Invalidate(TRUE);
        ::UpdateWindow(m_hWnd);
    }
}

void CBlockKLine::ZoomOut()
{
    if (m_nCount <= 0)
        return;
    const auto nShown = static_cast<unsigned int>(m_nBarsShown);
    unsigned int n = nShown * 3 / 2;
    // Zooming out stops at 110 percent of the bars: 100 shown of 120 would become 150 but gets
    // 132. The next line keeps the present number when that cap is lower, so zooming out never
    // zooms in.
    n = std::min(n, static_cast<unsigned int>(m_nCount) * 11 / 10);
    n = std::max(n, nShown);
    ApplyZoom(n);
}

void CBlockKLine::ZoomIn()
{
    const auto nShown = static_cast<unsigned int>(m_nBarsShown);
    // Each step keeps two thirds, so 26 become 17; at 25 or fewer the number stays.
    unsigned int n = nShown > 25 ? nShown * 2 / 3 : nShown;
    if (n == 0)
        n = 1;
    ApplyZoom(n);
}

// ---- Indicators -----------------------------------------------------------------------------

int CBlockKLine::_CalcInd(int nBegin, int nEnd)
{
    // An empty or reversed range, or one longer than the bars held, calculates nothing and reports
    // no change, so UpdateView applies the scales itself.
    if (nEnd <= 0 || nEnd < nBegin || m_nCount < nEnd - nBegin)
        return 0;
    if (blockkline::IsPeriodBars(m_nDataType))
        CalcSignatures(nBegin, nEnd);
    int bChanged = 0;
    // The bitwise form runs CalcInd for every pane; a logical "or" would stop calling after the
    // first change.
    for (CChartPane* pPane : m_panes)
        bChanged |= pPane->CalcInd(nBegin, nEnd);
    m_bPaneScalesFresh = true;
    CDebugger::GetInstance().Log(CDebugger::LEVEL_DEBUG,
                                 "[CBlockKLine::_CalcInd] after calc pChart->CalcInd\r\n");
    if (m_nChartType == 0 && blockkline::IsPeriodBars(m_nDataType))
    {
        RunSignalFormulas();
        CDebugger::GetInstance().Log(CDebugger::LEVEL_DEBUG,
                                     "[CBlockKLine::_CalcInd] after calc p->Calc\r\n");
    }
    if (bChanged)
        LayoutPanes(true); // the scales were calculated with the indicators
    return bChanged;
}

// ---- Time axis ------------------------------------------------------------------------------

int CBlockKLine::DigitWidth()
{
    // Measured once and then kept. Without the font or a device context the width stays at 6, and
    // that value is kept too.
    if (m_nDigitWidth > 0)
        return m_nDigitWidth;
    int nWidth = 6;
    CDC dc;
    if (CFont* pFont = CResourceManager::getInstance()->GetAppFont("smallint");
        pFont && dc.CreateCompatibleDC(nullptr))
    {
        CFont* pOld = dc.SelectObject(pFont);
        const int w = dc.GetTextExtent("0").cx;
        dc.SelectObject(pOld);
        if (w > 0)
            nWidth = w;
    }
    m_nDigitWidth = nWidth;
    return nWidth;
}

int CBlockKLine::RawIndexAt(int x)
{
    const double w = GetBarWidth();
    if (w <= 0)
        return m_nFirstDrawn;
    // Inverse of the bar position: with a width of 10 and the chart's left edge at 0, x = 56 lies
    // in the sixth bar, m_nFirstDrawn + 5. The result is not limited to the drawn bars, so callers
    // check it.
    return static_cast<int>((x - m_rcChart.left - 1) / w) + m_nFirstDrawn;
}

void CBlockKLine::CalcDayAxis(std::vector<TimeLabel>& labels)
{
    const int i0 = std::max(m_nFirstDrawn, m_nValidBegin);
    const int nEnd = std::min(m_nEndDrawn, m_nValidEnd);
    const int nDigit = DigitWidth();
    int nNextX = INT_MIN;
    int nLastYear = -1;
    int nLastMonth = -1;
    // Moves i to the last bar that begins under the label just placed; the loop's own step then
    // goes on behind it.
    auto covered = [&](int& i)
    {
        while (i + 1 < nEnd && IndexToX(i + 1) < nNextX)
            ++i;
    };
    for (int i = i0; i < nEnd; ++i)
    {
        const int x = IndexToX(i);
        if (x >= m_rcChart.right)
            break;
        const DWORD t = GetTime(i);
        // The time is a decimal date: 20240315 gives year 2024 and month 3.
        const int nYear = static_cast<int>(t / 10000);
        const int nMonth = static_cast<int>(t / 100 % 100);
        if (nYear != nLastYear)
        {
            // The year is not noted yet for a bar left of the chart, so the first visible bar
            // still gets the label.
            if (x < m_rcChart.left)
                continue;
            TimeLabel label;
            // Style 2 marks a new year, or the very first bar. If earlier bars were cut off at the
            // left, the first label is a plain month of style 1.
            label.nStyle = !labels.empty() || i == i0 ? 2 : 1;
            if (label.nStyle == 2 && m_nChartType == 0)
                label.strText.Format("%d/%d", nYear, nMonth);
            else if (label.nStyle == 2)
                label.strText.Format("%d", nYear);
            else
                label.strText.Format("%d", nMonth);
            // A year label is pushed right when it would overlap the one before, while a month
            // label without room is dropped.
            label.x = std::max(x, nNextX);
            label.dwTime = t;
            nNextX = label.x + label.strText.GetLength() * nDigit + 8;
            labels.push_back(label);
            nLastYear = nYear;
            nLastMonth = nMonth;
            covered(i);
            continue;
        }
        if (nMonth != nLastMonth)
        {
            // Noted before the tests for room, so a month that is skipped is not tried again at
            // its later bars.
            nLastMonth = nMonth;
            if (x < m_rcChart.left || x < nNextX)
                continue;
            // On densely packed bars the column right of a bar belongs to the next one: the
            // month is left out there.
            const int nUnder = RawIndexAt(x + 1);
            const bool bOutside = nUnder < std::max(m_nFirstDrawn, m_nValidBegin) || nUnder >= nEnd;
            if (nUnder != i && !bOutside)
                continue;
            TimeLabel label;
            label.nStyle = 1;
            label.strText.Format("%d", nMonth);
            label.x = x;
            label.dwTime = t;
            nNextX = x + label.strText.GetLength() * nDigit + 4;
            labels.push_back(label);
            covered(i);
        }
    }
}

void CBlockKLine::CalcMinuteAxis(std::vector<TimeLabel>& labels)
{
    const int i0 = std::max(m_nFirstDrawn, m_nValidBegin);
    const int nEnd = std::min(m_nEndDrawn, m_nValidEnd);
    const int nDigit = DigitWidth();
    int nNextX = INT_MIN;
    DWORD dwLastDay = 0;
    DWORD dwLastTime = 0;
    bool bTimeSinceDay = false;
    auto covered = [&](int& i)
    {
        while (i + 1 < nEnd && IndexToX(i + 1) < nNextX)
            ++i;
    };
    for (int i = i0; i < nEnd; ++i)
    {
        const int x = IndexToX(i);
        if (x > m_rcChart.right)
            break;
        const DWORD t = GetTime(i);
        // The time holds two digits each for year, month, day, hour and minute: 2403151030 is
        // labelled "3/15" as a date and "10:30" as a time.
        const DWORD dwDay = t / 10000;
        if (dwDay != dwLastDay)
        {
            // Noted even for a bar left of the chart, so a day that began out of sight gets no
            // date label, only times.
            dwLastDay = dwDay;
            if (x < m_rcChart.left)
                continue;
            TimeLabel label;
            // A date gets style 2 only if a time label was placed since the date before it.
            label.nStyle = bTimeSinceDay ? 2 : 1;
            label.strText.Format("%d/%02d", static_cast<int>(t / 1000000 % 100),
                                 static_cast<int>(t / 10000 % 100));
            label.x = std::max(x, nNextX);
            label.dwTime = t;
            nNextX = label.x + label.strText.GetLength() * nDigit + 6;
            labels.push_back(label);
            bTimeSinceDay = false;
            covered(i);
            continue;
        }
        const int nMinute = static_cast<int>(t % 100);
        // Times are labelled on full and half hours only, and left out where they would touch the
        // label before.
        if (nMinute % 30 != 0 || t == dwLastTime || x < m_rcChart.left || x < nNextX)
            continue;
        TimeLabel label;
        label.nStyle = 1;
        label.strText.Format("%d:%02d", static_cast<int>(t / 100 % 100), nMinute);
        label.x = x;
        label.dwTime = t;
        nNextX = x + label.strText.GetLength() * nDigit + 6;
        labels.push_back(label);
        dwLastTime = t;
        bTimeSinceDay = true;
        covered(i);
    }
}

void CBlockKLine::CalcTimeAxis()
{
    std::vector<TimeLabel> labels;
    if (m_pBars != nullptr && m_nDataType == 4)
        CalcDayAxis(labels);
    else if (m_pBars != nullptr && m_nDataType == 3)
        CalcMinuteAxis(labels);
    // Other data types, or a chart without a buffer, hand over an empty list, which clears the old
    // labels.
    m_pDateRow->m_labels = std::move(labels);
}
