/*
 * Keeps 240 minute slots per goods in m_points, turns them into two lines of relative change and
 * paints those. _RequestData fills the slots through temporary minute series held in m_pending,
 * and OnDataNotify copies the replies and releases the series once each has answered. Later quotes
 * change the slots in place through UpdateCloseAndPriceData. After each change the order is the
 * same: FillPreviousCloses, then the line calculations, then CalcValueAxis, which reads both lines
 * and asks for a repaint. The lines wait while a series is pending or a goods has no previous
 * close.
 */
#include "watchlist/positions/BlockAssetsIncome.h"

#include "core/base/Debugger.h"
#include "core/base/ShellServices.h"
#include "core/base/SystemInfo.h"
#include "core/goods/Goods.h"
#include "core/goods/GoodsTable.h"
#include "core/series/MinuteData.h"
#include "platform/wqc/Network.h"
#include "platform/wqframe/ResourceManager.h"
#include "trade/DataUserTrade.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace
{
// 3180 arrives through DoMessage, 3095 through WindowProc.
constexpr UINT kIncomeHoldingsChanged = 3180;
constexpr UINT kIncomeQuotesRefreshed = 3095;

COLORREF IncomeColour(const char* pszKey)
{
    return CResourceManager::getInstance()->GetAppColor(pszKey);
}

CFont* IncomeFont(const char* pszKey)
{
    return CResourceManager::getInstance()->GetAppFont(pszKey);
}

bool IncomeConnected()
{
    // Both the slot and the pointer in it can be null before a network exists, which counts as not
    // connected.
    INetwork** ppNet = GetDSNetworkSlot();
    return ppNet && *ppNet && (*ppNet)->GetState() == WQC_STATE_CONNECTED;
}
} // namespace

CBlockAssetsIncome::CBlockAssetsIncome(CPage* pPage, CPageItem* pItem) : CBlockWnd(pPage, pItem)
{
    // The calculations write to the lines by slot index without resizing them, so both need their
    // full length from the start.
    ResetLines();
}

CBlockAssetsIncome::~CBlockAssetsIncome()
{
    // Takes this block off the series' listener lists and out of the quote callbacks, which would
    // otherwise keep a pointer to a destroyed object.
    _DeleteSocketData();
}

void CBlockAssetsIncome::ResetLines()
{
    m_lineChiCang.assign(kMinutes, LinePoint{});
    m_line300.assign(kMinutes, LinePoint{});
}

void CBlockAssetsIncome::SetParamers(const PageParamMap& params)
{
    CBlockWnd::SetParamers(params);
}

void CBlockAssetsIncome::SetRect(const CRect& rc)
{
    // The areas are relative to the block's own top left corner. A block of 400 by 300 gets a
    // chart from (45, 55) to (380, 280); the margins left and below hold the percent and time
    // labels.
    CBlockWnd::SetRect(rc);
    const int L = 0, T = 0, R = rc.Width(), B = rc.Height();
    m_rcTitle = RECT{L + 10, T, R, T + 35};
    m_rcLegend = RECT{R - 170, T + 35, R - 10, T + 53};
    m_rcChart = RECT{L + 45, T + 55, R - 20, B - 20};
}

int CBlockAssetsIncome::CurrentMinute() const
{
    // The clock is HHMMSS, so 93100 becomes 931, comparable with the nTime of the points.
    return CSystemInfo::GetInstance().m_nCurTime / 100;
}

// ---- Requests ------------------------------------------------------------------------------

void CBlockAssetsIncome::_RequestData()
{
    if (!IsVisible() || !IncomeConnected())
        return;
    std::vector<CChiCangData> holdings;
    if (CDataUserTrade* pStore = CDataUserTrade::GetInstance())
        pStore->GetHoldings(holdings);
    // Without holdings the line keeps its times and drops to zero, so what was drawn becomes a
    // flat line.
    if (holdings.empty())
        for (LinePoint& p : m_lineChiCang)
            p.dValue = 0;
    m_arrived.clear();
    // The index joins the local copy of the holdings as an entry without shares, so it is
    // requested even when nothing is held.
    CChiCangData index;
    index.m_dwGoodsID = kIndexID;
    holdings.push_back(index);
    CValueDataManager::GetInstance().AddCallback(kIndexID, this);
    std::vector<CMinuteData*> made;
    for (const CChiCangData& holding : holdings)
    {
        CGoods* pGoods = GetGoodsTable()->GetGoods(holding.m_dwGoodsID, FALSE);
        if (!pGoods)
            continue;
        // The share count is set here, once per request; replies and quotes later change only
        // times, prices and closes.
        MinutePoint blank;
        blank.nShares = holding.m_nShares;
        m_points[holding.m_dwGoodsID].assign(kMinutes, blank);
        auto* pSeries =
            static_cast<CMinuteData*>(CGoods::CreateData(DATA_TYPE_MINUTE, pGoods, 0, 0));
        if (!pSeries)
            continue;
        // A private series of its own, asked for on the shared connection.
        pSeries->m_dwOnline = 1;
        // The whole list is built before the first request goes out. OnDataNotify compares the
        // answers with the size of m_pending, so a reply during a half-built list would look like
        // the last one. The second loop walks its own copy because notifications can change
        // m_pending.
        m_pending.push_back(pSeries);
        made.push_back(pSeries);
    }
    for (CMinuteData* pSeries : made)
    {
        pSeries->AddDataListener(this);
        pSeries->RequestFrom(0, TRUE);
    }
    // Goods no longer held lose their slots; otherwise they would still count in the holdings
    // line, and a missing close of theirs would hold back both lines.
    for (auto it = m_points.begin(); it != m_points.end();)
    {
        const DWORD dwID = it->first;
        const bool bListed =
            std::any_of(holdings.begin(), holdings.end(),
                        [dwID](const CChiCangData& h) { return h.m_dwGoodsID == dwID; });
        it = bListed ? std::next(it) : m_points.erase(it);
    }
}

void CBlockAssetsIncome::DropPending()
{
    // m_pending is emptied before the first release, so a callback during the loop cannot
    // invalidate the iteration. The listener goes first, then the reference.
    std::vector<CMinuteData*> pending;
    pending.swap(m_pending);
    for (CMinuteData* pSeries : pending)
    {
        pSeries->RemoveDataListener(this);
        pSeries->Release();
    }
}

// Returns the block to its state before a request, except for the axis and m_nLastDate, which
// stay. It can be called repeatedly and without a window.
void CBlockAssetsIncome::_DeleteSocketData()
{
    DropPending();
    m_arrived.clear();
    m_points.clear();
    ResetLines();
    if (m_bRetryArmed && ::IsWindow(m_hWnd))
        KillTimer(kRetryTimer);
    m_bRetryArmed = false;
    if (CValueDataManager* pManager = CValueDataManager::GetExisting())
        pManager->RemoveCallback(this);
}

LRESULT CBlockAssetsIncome::DoMessage(UINT nMsg, WPARAM wParam, LPARAM)
{
    // A wParam of 0 clears and reloads, another value only clears. A hidden block ignores the
    // message and asks for data when it is shown.
    if (nMsg == kIncomeHoldingsChanged && IsVisible())
    {
        _DeleteSocketData();
        if (wParam == 0)
            _RequestData();
    }
    return 0;
}

// ---- Replies -------------------------------------------------------------------------------

void CBlockAssetsIncome::OnDataDelete(CData* pData)
{
    // The series is going away by itself, so its pointer is only forgotten in both lists and not
    // released.
    m_arrived.erase(std::remove(m_arrived.begin(), m_arrived.end(), pData), m_arrived.end());
    m_pending.erase(std::remove(m_pending.begin(), m_pending.end(), pData), m_pending.end());
}

void CBlockAssetsIncome::OnDataNotify(CData* pData, int nNotified)
{
    if (nNotified != 1 || !pData)
        return;
    auto* pSeries = dynamic_cast<CMinuteData*>(pData);
    const DWORD dwID = pData->m_pGoods ? pData->m_pGoods->GetID() : 0;
    if (pSeries && pData->m_sDataType == DATA_TYPE_MINUTE)
    {
        const auto it = m_points.find(dwID);
        if (it != m_points.end())
        {
            // Slots past the end of the reply lose time and price but keep their shares. With 30
            // minutes received, slots 0 to 29 are filled and 30 to 239 are marked as having no
            // data; minutes beyond 240 are ignored.
            const INT_PTR nCount = pSeries->m_arrMinute.GetSize();
            for (int i = 0; i < kMinutes; ++i)
            {
                MinutePoint& point = it->second[i];
                if (i < nCount)
                {
                    point.nTime = pSeries->m_arrMinute[i].m_wTime;
                    point.nPrice = pSeries->m_arrMinute[i].m_nPrice;
                }
                else
                    point.nTime = point.nPrice = 0;
            }
        }
    }
    if (std::find(m_pending.begin(), m_pending.end(), pData) != m_pending.end())
    {
        // An empty index reply later than 09:31:00 does not count as an answer, so the set stays
        // incomplete and the lines wait for the retry. Up to that time an empty reply is accepted
        // like any other.
        const bool bEmptyIndex = dwID == kIndexID && pSeries &&
                                 CSystemInfo::GetInstance().m_nCurTime > 93100 &&
                                 pSeries->m_arrMinute.GetSize() == 0;
        if (bEmptyIndex)
        {
            CDebugger::GetInstance().Log(CDebugger::LEVEL_DEBUG,
                                         "\r\nNo 300 Min Data, Need Request Again!");
            // Asked again after a pause: a server without the index's minutes yet would
            // otherwise be asked at once, over and over.
            if (::IsWindow(m_hWnd) && !m_bRetryArmed)
            {
                SetTimer(kRetryTimer, kRetryMs, nullptr);
                m_bRetryArmed = true;
            }
        }
        else
        {
            // With two stocks and the index, three different series must have answered; a second
            // push from one of them changes nothing.
            if (std::find(m_arrived.begin(), m_arrived.end(), pData) == m_arrived.end())
                m_arrived.push_back(pData);
            if (m_arrived.size() == m_pending.size())
            {
                // The minutes are already copied to m_points, so the series can go. pData may be
                // gone after this, and nothing below uses it.
                m_arrived.clear();
                DropPending();
            }
        }
    }
    // FillPreviousCloses stands first so that it stores the closes known so far even while series
    // are pending.
    if (FillPreviousCloses() && m_pending.empty())
    {
        Calc300Line();
        CalcChiCangLine();
        CalcValueAxis();
    }
}

void CBlockAssetsIncome::OnRetryTimer()
{
    if (::IsWindow(m_hWnd))
        KillTimer(kRetryTimer);
    // The timer fires once per arming. The flag is cleared before the new request so that another
    // empty reply can arm it again.
    m_bRetryArmed = false;
    for (CMinuteData* pSeries : m_pending)
        if (pSeries->m_pGoods && pSeries->m_pGoods->GetID() == kIndexID)
            pSeries->RequestFrom(0, TRUE);
}

void CBlockAssetsIncome::OnChiCangQuoteRefreshed()
{
    std::vector<DWORD> ids;
    // The index is left out because its quotes come through OnValueDataChanged.
    for (const auto& [dwID, points] : m_points)
        if (dwID != kIndexID && GetGoodsTable()->GetGoods(dwID, FALSE))
            ids.push_back(dwID);
    for (DWORD dwID : ids)
        UpdateCloseAndPriceData(dwID);
    if (FillPreviousCloses() && m_pending.empty())
    {
        // The index line does not depend on the holdings' quotes, so only the holdings line is
        // recalculated, then the shared axis.
        CalcChiCangLine();
        CalcValueAxis();
    }
}

void CBlockAssetsIncome::OnValueDataChanged(DWORD dwGoodsID)
{
    if (dwGoodsID != kIndexID)
        return;
    const int nDate = CSystemInfo::GetInstance().m_nCurDate;
    const int nLast = m_nLastDate;
    // The new date is stored before the reload, so a further call during it does not see a change
    // of day again. A stored 0 means no date is known yet and causes no reload.
    m_nLastDate = nDate;
    if (nLast != 0 && nLast != nDate)
    {
        _DeleteSocketData();
        _RequestData();
        return;
    }
    UpdateCloseAndPriceData(kIndexID);
    if (FillPreviousCloses() && m_pending.empty())
    {
        // An index quote moves only the index line here; the holdings line follows with the next
        // 3095 or minute reply.
        Calc300Line();
        CalcValueAxis();
    }
}

// ---- Lines ---------------------------------------------------------------------------------

bool CBlockAssetsIncome::FillPreviousCloses()
{
    // One goods without a positive close makes the result false, yet the others are still filled.
    // An empty map gives true, and the line calculations then return at once for lack of the
    // index.
    bool bAll = true;
    for (auto& [dwID, points] : m_points)
    {
        CGoods* pGoods = GetGoodsTable()->GetGoods(dwID, FALSE);
        const int nClose = pGoods ? static_cast<int>(pGoods->GetValue(0)) : 0;
        if (nClose <= 0)
        {
            bAll = false;
            continue;
        }
        for (MinutePoint& point : points)
            if (point.nTime != 0)
                point.nPreClose = nClose;
    }
    return bAll;
}

void CBlockAssetsIncome::UpdateCloseAndPriceData(DWORD dwGoodsID)
{
    const auto it = m_points.find(dwGoodsID);
    CGoods* pGoods = GetGoodsTable()->GetGoods(dwGoodsID, FALSE);
    if (it == m_points.end() || !pGoods)
        return;
    const int nClose = static_cast<int>(pGoods->GetValue(0));
    if (nClose == 0)
    {
        CDebugger::GetInstance().Log(CDebugger::LEVEL_DEBUG,
                                     "\r\n_UpdateCloseAndPriceData %d No Close!",
                                     static_cast<int>(dwGoodsID));
        return;
    }
    const int nMinute = static_cast<int>(pGoods->m_dwTime / 100);
    std::vector<MinutePoint>& points = it->second;
    for (int i = 0; i < kMinutes; ++i)
    {
        // A quote from a new minute opens the next free slot. If slot 29 holds 1000 and the quote
        // is from 10:01:30, slot 30 becomes 1001; slot 31 stays empty because 1001 is not earlier
        // than 1001. Slot 0 is never opened here, so a goods needs at least one minute from a
        // reply first.
        if (points[i].nTime == 0 && i > 0 && points[i - 1].nTime != 0 &&
            points[i - 1].nTime < nMinute)
            points[i].nTime = nMinute;
        if (points[i].nTime != 0)
            points[i].nPreClose = nClose;
        // Only the slot of the quote's own minute takes the current price; earlier minutes keep
        // theirs.
        if (points[i].nTime == nMinute)
            points[i].nPrice = static_cast<int>(pGoods->GetValue(4));
    }
}

void CBlockAssetsIncome::Calc300Line()
{
    CGoods* pIndex = GetGoodsTable()->GetGoods(kIndexID, FALSE);
    const auto it = m_points.find(kIndexID);
    if (!pIndex || it == m_points.end())
        return;
    const double p = static_cast<double>(pIndex->GetValue(0));
    if (p == 0)
        return;
    const int nNow = CurrentMinute();
    for (int i = 0; i < kMinutes; ++i)
    {
        const MinutePoint& point = it->second[i];
        // A minute is drawn only when the clock has left it: at 10:01:40 the slot 1001 is still
        // skipped, from 10:02 it counts. A close of 4000000 and a price of 4020000 give 0.005,
        // that is 0.5%. Skipped slots keep their earlier value.
        if (point.nTime != 0 && point.nPrice != 0 && point.nTime < nNow)
            m_line300[i] = LinePoint{point.nTime, point.nPrice / p - 1};
    }
}

void CBlockAssetsIncome::CalcChiCangLine()
{
    const auto itIndex = m_points.find(kIndexID);
    if (m_points.empty() || itIndex == m_points.end())
        return;
    const int nNow = CurrentMinute();
    // Slots are matched by position, not by time, so slot i must mean the same minute for the
    // index and each stock. The first slot without an index time ends the line.
    for (int i = 0; i < kMinutes; ++i)
    {
        const int nTime = itIndex->second[i].nTime;
        if (nTime == 0)
            break;
        double dBase = 0, dValue = 0;
        for (auto& [dwID, points] : m_points)
        {
            // A stock without data in this slot is left out of both sums, so it does not appear as
            // a loss.
            if (dwID == kIndexID || points[i].nTime == 0)
                continue;
            MinutePoint& point = points[i];
            // A minute without a price counts as unchanged from the previous close, and that price
            // is stored in the slot.
            if (point.nPrice == 0)
                point.nPrice = point.nPreClose;
            // The sums are weighted by shares. 100 shares from 10000 to 10200 and 300 from 20000
            // to 19900 give a base of 7000000 and a value of 6990000, so about -0.0014. The cast
            // comes before the multiplication because price times shares can exceed an int.
            dBase += static_cast<double>(point.nPreClose) * point.nShares;
            dValue += static_cast<double>(point.nPrice) * point.nShares;
        }
        const double dResult = dBase > 0.000001 && dValue > 0.000001 ? dValue / dBase - 1 : 0;
        if (nTime < nNow)
            m_lineChiCang[i] = LinePoint{nTime, dResult};
    }
}

std::vector<double> CBlockAssetsIncome::CalcAxisTicks(double dMin, double dMax, int nMost)
{
    std::vector<double> ticks;
    if (dMax < dMin)
        return ticks;
    // Works in hundredths of a percent. A span below 1 is widened to 1 around its centre, which
    // also keeps the logarithm defined when both ends are equal.
    double hi = dMax * 10000, lo = dMin * 10000;
    if (hi - lo < 1)
    {
        const double d = (1 - (hi - lo)) / 2;
        hi += d;
        lo -= d;
    }
    // The span is 100 to just under 1000 units, and the smallest multiple that fits nMost becomes
    // the step. For -0.008 to 0.008 the span is 160 and the unit 1; with nMost 5, 25 gives 7 and
    // is too fine, 50 gives 4 and is taken.
    const double unit = std::pow(10.0, static_cast<int>(std::log10(hi - lo)) - 2);
    double step = 0;
    for (double m : {1.0, 2.0, 2.5, 5.0, 10.0, 20.0, 25.0, 50.0, 100.0, 200.0, 250.0, 500.0})
        if (static_cast<int>((hi - lo) / (unit * m)) + 1 <= nMost)
        {
            step = unit * m;
            break;
        }
    // Reached when nMost is too small for even the largest multiple.
    if (step <= 0)
        return ticks;
    // Starts below lo and runs until a tick has passed hi, so the ticks enclose the range. With lo
    // -80, hi 80 and step 50 they run from -100 to 100, returned as -0.01 to 0.01. If lo is itself
    // a multiple of the step, the axis starts one full step lower.
    const double first = (std::ceil(lo / step) - 1) * step;
    for (double t = first;; t += step)
    {
        ticks.push_back(t / 10000);
        if (t > hi)
            break;
    }
    return ticks;
}

void CBlockAssetsIncome::CalcValueAxis()
{
    // Starting from 0 keeps the zero line inside the axis even when both lines lie on one side of
    // it.
    double dMax = 0, dMin = 0;
    for (const auto* pLine : {&m_lineChiCang, &m_line300})
        for (const LinePoint& p : *pLine)
            if (p.nTime != 0)
            {
                dMax = std::max(dMax, p.dValue);
                dMin = std::min(dMin, p.dValue);
            }
    // Small movements get a fixed range, so they are not blown up to full height. Its ticks reach
    // from -1% to 1%, which covers the values that lead here.
    if (std::fabs(dMax) < 0.01 && std::fabs(dMin) < 0.01)
    {
        dMax = 0.008;
        dMin = -0.008;
    }
    m_ticks = CalcAxisTicks(dMin, dMax, 5);
    if (!m_ticks.empty())
    {
        // The outer ticks become the range used by YOf, so the first and last grid lines lie on
        // the chart's edges.
        dMax = m_ticks.back();
        dMin = m_ticks.front();
    }
    m_dMax = dMax;
    m_dMin = dMin;
    if (::IsWindow(m_hWnd))
        Invalidate(FALSE);
}

// ---- Painting ------------------------------------------------------------------------------

int CBlockAssetsIncome::XOf(int i) const
{
    // Each slot is drawn at its centre: in a chart 480 wide a slot takes 2 pixels and slot 0 lies
    // 1 pixel from the left edge.
    const double dStep = static_cast<double>(m_rcChart.right - m_rcChart.left) / kMinutes;
    return m_rcChart.left + static_cast<int>(dStep * i + dStep / 2);
}

int CBlockAssetsIncome::YOf(double dValue) const
{
    const int nHeight = m_rcChart.bottom - m_rcChart.top;
    // Without a usable range or height the middle is returned, which avoids a division by zero.
    // Otherwise the maximum is at the top: for -0.01 to 0.01 between 55 and 280, the value 0 lands
    // on 167.
    if (std::fabs(m_dMax - m_dMin) <= 0.0001 || nHeight <= 0)
        return (m_rcChart.top + m_rcChart.bottom) / 2;
    return m_rcChart.top + static_cast<int>((m_dMax - dValue) / (m_dMax - m_dMin) * nHeight);
}

void CBlockAssetsIncome::DrawLine(CDC* pDC, int x1, int y1, int x2, int y2, COLORREF clr) const
{
    // Horizontal lines lie one pixel below the y given.
    if (y1 == y2)
    {
        ++y1;
        ++y2;
    }
    CPen pen(PS_SOLID, 1, clr);
    CPen* pOld = pDC->SelectObject(&pen);
    pDC->MoveTo(x1, y1);
    pDC->LineTo(x2, y2);
    // The old pen goes back before the local one is destroyed, since a GDI object must not be
    // deleted while selected.
    pDC->SelectObject(pOld);
}

void CBlockAssetsIncome::DrawPolyline(CDC* pDC, const std::vector<LinePoint>& line, int nWidth,
                                      COLORREF clr) const
{
    std::vector<POINT> points;
    // Empty slots are skipped, so the line runs straight across a gap. A single point draws
    // nothing.
    for (int i = 0; i < static_cast<int>(line.size()); ++i)
        if (line[i].nTime != 0)
            points.push_back(POINT{XOf(i), YOf(line[i].dValue)});
    if (points.size() < 2)
        return;
    CPen pen(PS_SOLID, nWidth, clr);
    CPen* pOld = pDC->SelectObject(&pen);
    pDC->Polyline(points.data(), static_cast<int>(points.size()));
    pDC->SelectObject(pOld);
}

void CBlockAssetsIncome::Draw(CDC* pDC)
{
    CRect rc;
    GetClientRect(&rc);
    // CalcValueAxis invalidates without erasing, so the whole background must be filled here.
    pDC->FillSolidRect(&rc, IncomeColour("gridback"));
    const int nOldMode = pDC->SetBkMode(TRANSPARENT);
    CResourceManager* pSkin = CResourceManager::getInstance();
    if (CImage* pTitle = pSkin->GetAppImage("dashi_title"); pTitle && !pTitle->IsNull())
        pTitle->Draw(pDC->GetSafeHdc(), rc.left, rc.top, rc.Width(), m_rcTitle.bottom - rc.top);
    CFont* pOld = pDC->SelectObject(IncomeFont("song_18"));
    pDC->SetTextColor(IncomeColour("stockname"));
    RECT rcTitle = m_rcTitle;
    pDC->DrawText("当日持仓总盈亏", &rcTitle, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    DrawLine(pDC, rc.right - 1, rc.top - 1, rc.right - 1, rc.bottom + 2,
             IncomeColour("border_line_dark"));

    // Legend.
    const RECT& lg = m_rcLegend;
    const int nMid = (lg.top + lg.bottom) / 2;
    {
        // Width and colour of both samples match the DrawPolyline calls at the end and must change
        // together with them.
        CPen pen(PS_SOLID, 2, IncomeColour("chicang_gg"));
        CPen* pOldPen = pDC->SelectObject(&pen);
        pDC->MoveTo(lg.left, nMid);
        pDC->LineTo(lg.left + 18, nMid);
        pDC->SelectObject(pOldPen);
    }
    {
        CPen pen(PS_SOLID, 1, IncomeColour("chart_close"));
        CPen* pOldPen = pDC->SelectObject(&pen);
        pDC->MoveTo(lg.left + 68, nMid);
        pDC->LineTo(lg.left + 86, nMid);
        pDC->SelectObject(pOldPen);
    }
    pDC->SelectObject(IncomeFont("smalltext"));
    pDC->SetTextColor(IncomeColour("text"));
    RECT rcHold{lg.left + 23, lg.top, lg.left + 68, lg.bottom};
    pDC->DrawText("持仓", &rcHold, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    RECT rcIndex{lg.left + 91, lg.top, lg.right, lg.bottom};
    pDC->DrawText("沪深300", &rcIndex, DT_LEFT | DT_VCENTER | DT_SINGLELINE);

    // Time axis.
    const RECT& ch = m_rcChart;
    const COLORREF clrBorder = IncomeColour("border");
    DrawLine(pDC, ch.left, ch.bottom, ch.right, ch.bottom, clrBorder);
    pDC->SelectObject(IncomeFont("smallint"));
    const CSize szLabel = pDC->GetTextExtent("10:00");
    // A quarter of the width is 60 slots. The midday break takes no room, so one quarter after
    // 11:30 is 14:00. The first label starts at the axis, the others are centred on their mark.
    const char* labels[] = {"9:30", "10:30", "11:30", "14:00", "15:00"};
    const int nQuarter = (ch.right - ch.left) / 4;
    for (int k = 0; k < 5; ++k)
    {
        const int x = ch.left + k * nQuarter;
        const int nLeft = k == 0 ? x : x - szLabel.cx / 2;
        RECT rcLabel{nLeft, ch.bottom + 4, nLeft + szLabel.cx, ch.bottom + 4 + szLabel.cy};
        pDC->DrawText(labels[k], &rcLabel, DT_RIGHT | DT_SINGLELINE);
    }

    // Value axis.
    if (!m_ticks.empty())
    {
        DrawLine(pDC, ch.left, ch.top - 2, ch.left, ch.bottom, clrBorder);
        for (double dTick : m_ticks)
        {
            const int y = YOf(dTick);
            DrawLine(pDC, ch.left + 1, y, ch.right, y, clrBorder);
            CString strLabel;
            // Ticks are fractions: 0.005 is shown as 0.5%.
            strLabel.Format("%.01f%%", dTick * 100);
            RECT rcLabel{rc.left, y + 8 - szLabel.cy, ch.left - 6, y + 8};
            pDC->DrawText(strLabel, &rcLabel, DT_RIGHT | DT_SINGLELINE);
        }
    }
    // The lines come after the grid so that they lie on top of it.
    DrawPolyline(pDC, m_lineChiCang, 2, IncomeColour("chicang_gg"));
    DrawPolyline(pDC, m_line300, 1, IncomeColour("chart_close"));
    // pOld is the font from before the first selection, so one call undoes the later font changes
    // too.
    if (pOld)
        pDC->SelectObject(pOld);
    pDC->SetBkMode(nOldMode);
}

LRESULT CBlockAssetsIncome::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message)
    {
    case WM_CREATE:
    {
        const LRESULT lResult = CBlockWnd::WindowProc(message, wParam, lParam);
        // Gives the empty chart its default axis from -1% to 1% before data arrives.
        CalcValueAxis();
        return lResult;
    }
    case kIncomeQuotesRefreshed:
        OnChiCangQuoteRefreshed();
        return 0;
    case WM_SHOWWINDOW:
        // The framework asks a block for its data when it comes into view: the positions tab
        // opened after the holdings arrived would otherwise leave the chart empty.
        if (wParam && m_pending.empty())
        {
            const LRESULT lResult = CBlockWnd::WindowProc(message, wParam, lParam);
            _RequestData();
            return lResult;
        }
        break;
    case WM_TIMER:
        if (wParam == kRetryTimer)
        {
            OnRetryTimer();
            return 0;
        }
        break;
    default:
        break;
    }
    return CBlockWnd::WindowProc(message, wParam, lParam);
}

CBlockWnd* NewBlockAssetsIncome(CPage* pPage, CPageItem* pItem)
{
    // Returns null instead of throwing when memory runs out.
    return new (std::nothrow) CBlockAssetsIncome(pPage, pItem);
}
