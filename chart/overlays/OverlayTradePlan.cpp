/*
 * Draws one trade plan as a box over the price pane and lets the user reshape it with the mouse.
 * Layout turns the plan's dates and prices into a clipped rectangle, a cost row and an end column,
 * and Draw does nothing until that has succeeded. While editing, a press picks a handle, a move
 * writes the mouse position into that geometry, and ApplyDrag converts it back into plan values,
 * clamps them and passes the plan to the manager. Reaching a limit clears the handle, and this is
 * how ApplyDrag reports that the drag is over.
 */
#include "chart/overlays/OverlayTradePlan.h"

#include "chart/blocks/BlockKLine.h"
#include "core/base/DrawRoutines.h"
#include "core/base/ShellServices.h"
#include "core/base/SystemInfo.h"
#include "core/series/DayData.h"
#include "core/text/TextRoutines.h"
#include "platform/win/gdi/GdiObject.h"
#include "platform/wqframe/ResourceManager.h"
#include "trade/dialogs/TradePlanDlg.h"
#include "ui/draw/SkinImage.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace overlaytradeplan
{

// The plan's colours come from the skin's resource table (they are not among the cached ones).
COLORREF PlanColor(const char* pszKey)
{
    return CResourceManager::getInstance()->GetAppColor(pszKey);
}

// Data type 4 with period 1 is the "kline_day" layout of the chart page. Layout adds the plan's
// length in days straight to a bar index, so one bar has to be one day.
bool ShowsDayBars(const CBlockChart* pChart)
{
    return pChart->m_nDataType == 4 && pChart->m_nPeriod == 1;
}

// The date of the last bar: the day series' newest bar, else the buffer's last valid bar; 0
// without bars.
MINUTEKEY LastBarTime(CBlockChart* pChart)
{
    // A day series is the only source when there is one: if it has no last day the result is 0 and
    // the bar buffer is not tried.
    if (auto* pDays = dynamic_cast<CNewDayData*>(pChart->m_pSeries))
    {
        CFDay last;
        return pDays->GetLastDay(last) ? last.m_dwTime : 0;
    }
    // The end of the valid range is exclusive: with a range of 10 to 50 the last bar is 49.
    if (pChart->m_pBars == nullptr || pChart->m_nValidEnd <= pChart->m_nValidBegin)
        return 0;
    return pChart->GetTime(pChart->m_nValidEnd - 1);
}

void SolidLine(CDC* pDC, COLORREF clr, int x1, int y1, int x2, int y2)
{
    CPen pen(PS_SOLID, 1, clr);
    CPen* pOld = pDC->SelectObject(&pen);
    pDC->MoveTo(x1, y1);
    pDC->LineTo(x2, y2);
    // The old pen goes back before the local pen is destroyed, because GDI cannot delete a pen
    // that is still selected into a device context.
    pDC->SelectObject(pOld);
}

void DashLine(CDC* pDC, COLORREF clr, int x1, int y1, int x2, int y2, int nDash)
{
    CPen pen(PS_SOLID, 1, clr);
    CPen* pOld = pDC->SelectObject(&pen);
    DrawDashLine(x1, y1, x2, y2, nDash, 1, pDC);
    pDC->SelectObject(pOld);
}

void DrawImageCentred(CDC* pDC, const char* pszKey, int cx, int cy)
{
    CImage* pImage = CResourceManager::getInstance()->GetAppImage(pszKey);
    // A missing picture costs only the handle's marker: the line is drawn separately and HitHandle
    // works from the geometry, so the handle can still be dragged.
    if (pImage == nullptr || pImage->IsNull())
        return;
    DrawImageAt(pImage, cx - pImage->GetWidth() / 2, pDC, cy - pImage->GetHeight() / 2);
}

// A label as wide as its text, centred on column cx, from row y1 to y2.
void DrawLabel(CDC* pDC, const CString& strText, COLORREF clr, int cx, int y1, int y2)
{
    CResourceManager* pRes = CResourceManager::getInstance();
    // The font is selected before measuring, since GetTextExtent uses the font currently in the
    // device context.
    CFont* pOldFont = pDC->SelectObject(pRes->GetAppFont("smalltext"));
    const int w = pDC->GetTextExtent(strText, strText.GetLength()).cx;
    // The right edge is built from the left edge plus w, so an odd width loses no pixel to the
    // halving: w = 35 at cx = 100 gives 83 to 118.
    CRect rc(cx - w / 2, y1, cx - w / 2 + w, y2);
    const COLORREF clrOld = pDC->SetTextColor(clr);
    const int nOldMode = pDC->SetBkMode(TRANSPARENT);
    pDC->DrawText(strText, &rc, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    pDC->SetBkMode(nOldMode);
    pDC->SetTextColor(clrOld);
    pDC->SelectObject(pOldFont);
}

// The centre column of a label at cx moved so that the whole label lies from nLeft to nRight:
// a plan whose box is cut at the plot's edge keeps its edge label readable.
int LabelCentreWithin(CDC* pDC, const CString& strText, int cx, int nLeft, int nRight)
{
    CFont* pOldFont = pDC->SelectObject(CResourceManager::getInstance()->GetAppFont("smalltext"));
    const int w = pDC->GetTextExtent(strText, strText.GetLength()).cx;
    pDC->SelectObject(pOldFont);
    // With less room than the label needs no position fits, and std::clamp requires its lower
    // bound not to exceed its upper one, so the column is returned unchanged.
    if (nRight - nLeft < w)
        return cx;
    // The label takes w / 2 columns left of its centre and the rest to the right. With w = 35, a
    // plot from 0 to 400 and cx = 395, the centre moves to 382 and the label covers 365 to 400.
    return std::clamp(cx, nLeft + w / 2, nRight - (w - w / 2));
}

void FillBox(CDC* pDC, const CRect& rc, COLORREF clr)
{
    // Clipping in Layout can leave a rectangle inverted or without area, and such a box is
    // skipped.
    if (rc.right > rc.left && rc.bottom > rc.top)
        pDC->FillSolidRect(&rc, clr);
}

} // namespace overlaytradeplan

// A null chart gives false. The setting is read at each call, so switching it takes effect at the
// next layout, draw or mouse event without touching the marks.
bool IsTradePlanChart(CBlockChart* pChart)
{
    return pChart != nullptr && overlaytradeplan::ShowsDayBars(pChart) &&
           CSystemInfo::GetInstance().m_bShowTradePlan != 0;
}

COverlayTradePlan::COverlayTradePlan(MINUTEKEY dwTime)
{
    m_nKind = OVERLAY_TRADEPLAN;
    m_dwTime = dwTime;
    // The draft flag is derived from the key once, here; changing m_dwTime afterwards does not
    // update it.
    m_bDraft = dwTime == kDraftPlanTime;
    m_plan.Reset();
}

// A hit leaves m_nHover as it is. A miss puts a hovered mark back to normal but keeps a selected
// one selected.
BOOL COverlayTradePlan::HitTest(CPoint pt)
{
    int nHandle = PLAN_HANDLE_NONE;
    if (HitHandle(pt.x, pt.y, nHandle))
        return TRUE;
    if (m_nHover != OVERLAY_SELECTED)
        m_nHover = OVERLAY_NORMAL;
    return FALSE;
}

bool COverlayTradePlan::HitHandle(int x, int y, int& nHandle) const
{
    // Both spans exclude their end points, so the empty rectangle that Layout leaves on an early
    // return has no inside and matches no handle.
    const bool bAcross = m_rc.left < x && x < m_rc.right;
    const bool bAlong = m_rc.top < y && y < m_rc.bottom;
    // The order decides near a corner: with the left edge at 100 and the top at 50, the point
    // (101, 51) is near both, and the take-profit line wins because it is tested first.
    if (std::abs(y - m_rc.top) <= 2 && bAcross)
        nHandle = PLAN_HANDLE_TAKEPROFIT;
    else if (std::abs(y - m_rc.bottom) <= 2 && bAcross)
        nHandle = PLAN_HANDLE_STOPLOSS;
    else if (std::abs(y - m_nCostY) <= 2 && bAcross)
        nHandle = PLAN_HANDLE_COST;
    else if (std::abs(x - m_rc.left) <= 2 && bAlong)
        nHandle = PLAN_HANDLE_LEFT;
    else if (std::abs(x - m_rc.right) <= 2 && bAlong)
        nHandle = PLAN_HANDLE_RIGHT;
    else
        nHandle = PLAN_HANDLE_NONE;
    return nHandle != PLAN_HANDLE_NONE;
}

void COverlayTradePlan::Layout(CBlockChart* pChart, const CRect& r)
{
    // The old layout is cleared before any test, so each early return leaves a mark that Draw
    // skips and HitHandle cannot hit.
    m_bLaidOut = false;
    m_rc.SetRectEmpty();
    if (pChart == nullptr || pChart->IsMinuteChart() || !IsTradePlanChart(pChart) ||
        r.IsRectEmpty())
        return;
    const MINUTEKEY dwLast = overlaytradeplan::LastBarTime(pChart);
    if (dwLast == 0)
        return;
    const int nLast = pChart->FindBarByTime(dwLast);
    const int nStart = pChart->FindBarByTime(static_cast<MINUTEKEY>(m_plan.m_nStartDate));
    // The holding period is counted in bars from the start bar: a start at bar 200 with a period
    // of 10 ends at bar 210. If the last bar is 205, the right edge lies five bar widths beyond
    // that bar's column.
    const int nEnd = nStart + m_plan.m_nPeriod;
    int left = pChart->TimeToX(static_cast<MINUTEKEY>(m_plan.m_nStartDate));
    int right = 0;
    if (nEnd <= nLast)
        right = pChart->IndexToX(nEnd);
    else // the holding period runs on into the room right of the bars
        right = pChart->TimeToX(dwLast) + static_cast<int>(pChart->GetBarWidth()) * (nEnd - nLast);
    // Rows grow downwards while prices grow upwards, so the higher take-profit price gives the top
    // of the box and the stop-loss its bottom.
    int top = pChart->MainValueToY(m_plan.m_dTakeProfit);
    int bottom = pChart->MainValueToY(m_plan.m_dStopLoss);
    // The cost row and the end column are not clipped like the box below, so they can lie outside
    // m_rc.
    m_nCostY = pChart->MainValueToY(m_plan.m_dStartPrice);
    m_nEndX = pChart->TimeToX(static_cast<MINUTEKEY>(m_plan.m_nEndDate));
    // Each side is only pulled inwards to the plot. A plan wholly left of the plot therefore ends
    // with right smaller than left and still counts as laid out; the two drawing methods each deal
    // with that case.
    left = std::max(left, static_cast<int>(r.left));
    top = std::max(top, static_cast<int>(r.top));
    right = std::min(right, static_cast<int>(r.right));
    bottom = std::min(bottom, static_cast<int>(r.bottom));
    m_rc.SetRect(left, top, right, bottom);
    m_nPlotLeft = r.left;
    m_nPlotRight = r.right;
    m_bLaidOut = true;
}

void COverlayTradePlan::Draw(CBlockChart* pChart, CDC* pDC)
{
    // Ex-rights mode 2 is required here as it is for editing in EditingKLine; the chart page asks
    // for it before a plan is made.
    if (pChart == nullptr || pDC == nullptr || pChart->IsMinuteChart() ||
        !IsTradePlanChart(pChart) || !m_bLaidOut || pChart->m_byExRights != 2)
        return;
    if (IsRunning())
    {
        // Only a K-line block has an edit mode. Any other chart block fails the cast and gets the
        // box without handle pictures.
        auto* pKLine = dynamic_cast<CBlockKLine*>(pChart);
        DrawRunning(pChart, pDC, pKLine != nullptr && pKLine->IsTradePlanEditMode());
    }
    else
        DrawEnded(pDC);
}

void COverlayTradePlan::DrawRunning(CBlockChart* pChart, CDC* pDC, bool bEdit)
{
    using namespace overlaytradeplan;
    const int left = m_rc.left;
    const int top = m_rc.top;
    const int bottom = m_rc.bottom;
    // A box clipped away sideways collapses to width 0 instead of being drawn backwards, so it
    // gets no fill and, further down, no labels.
    const int right = std::max(static_cast<int>(m_rc.right), left);
    const int cx = left + (right - left) / 2;
    const int cy = top + (bottom - top) / 2;
    // The fill comes first, because the lines, handle pictures and labels are drawn on top of it.
    FillBox(pDC, CRect(left, top, right, bottom), PlanColor("color_ex29"));
    const COLORREF clrLine = PlanColor("color_ex28");
    SolidLine(pDC, clrLine, left, top, right, top);
    if (bEdit)
        DrawImageCentred(pDC, "chart_tradeplan_updown", cx, top);
    for (const int x : {left, right})
    {
        SolidLine(pDC, clrLine, x, top, x, bottom);
        if (bEdit)
            DrawImageCentred(pDC, "chart_tradeplan_leftright", x, cy);
    }
    SolidLine(pDC, clrLine, left, bottom, right, bottom);
    if (bEdit)
        DrawImageCentred(pDC, "chart_tradeplan_updown", cx, bottom);
    DashLine(pDC, PlanColor("color_ex27"), left, m_nCostY, right, m_nCostY, 2);
    if (bEdit)
        DrawImageCentred(pDC, "chart_tradeplan_updown", cx, m_nCostY);

    // Labels appear only on the main chart and only when the box is at least 60 columns wide; at
    // 59 the method ends here.
    if (pChart->m_nChartType != 0 || right - left <= 59)
        return;
    const COLORREF clrCost = PlanColor("color_ex27");
    // Each label band is 14 rows high and 7 rows away from its line: with the top at 100 the
    // take-profit text stands from 79 to 93.
    DrawLabel(pDC, "止盈 " + m_plan.GetTakeProfitText(), PlanColor("color_ex25"), cx, top - 21,
              top - 7);
    DrawLabel(pDC, "止损 " + m_plan.GetStopLossText(), PlanColor("color_ex26"), cx, bottom + 7,
              bottom + 21);
    DrawLabel(pDC, "成本 " + m_plan.GetStartPriceText(), clrCost, cx, m_nCostY - 21, m_nCostY - 7);
    CString strText;
    // The month and day are the last four digits of the date number: a value ending in 0315 gives
    // 03 through / 100 % 100 and 15 through % 100.
    strText.Format("%02d-%02d 买入", m_plan.m_nStartDate / 100 % 100, m_plan.m_nStartDate % 100);
    DrawLabel(pDC, strText, clrCost,
              LabelCentreWithin(pDC, strText, left, m_nPlotLeft, m_nPlotRight), cy - 21, cy - 7);
    strText.Format("周期 %d日", m_plan.m_nPeriod);
    DrawLabel(pDC, strText, clrCost,
              LabelCentreWithin(pDC, strText, right, m_nPlotLeft, m_nPlotRight), cy - 21, cy - 7);
}

void COverlayTradePlan::DrawEnded(CDC* pDC)
{
    using namespace overlaytradeplan;
    const int left = m_rc.left;
    const int top = m_rc.top;
    const int right = m_rc.right;
    const int bottom = m_rc.bottom;
    // Unlike DrawRunning, which collapses an inverted width, this draws nothing at all when
    // clipping has left the box inverted in either direction.
    if (bottom < top || right < left)
        return;
    // This column divides the box into the held part, with solid lines, and the rest, with dashed
    // ones. An end date left of the visible box is pulled to the left edge, which gives the held
    // part no width.
    const int h = std::max(m_nEndX, left);
    // An abandoned plan held nothing worth a fill.
    if (static_cast<BYTE>(m_plan.m_cDone) != 255)
        FillBox(pDC, CRect(left, top, h, bottom), PlanColor("color_ex30"));
    const COLORREF clrEnded = PlanColor("color_ex31");
    // The line that ended the plan keeps its own colour: end type 0 colours the top, type 1 the
    // bottom, and any other type leaves both in the ended colour.
    const COLORREF clrTop = m_plan.m_nEndType == 0 ? PlanColor("color_ex25") : clrEnded;
    SolidLine(pDC, clrTop, left, top, h, top);
    DashLine(pDC, clrTop, h, top, right, top, 5);
    SolidLine(pDC, clrEnded, left, top, left, bottom);
    SolidLine(pDC, clrEnded, h, top, h, bottom);
    if (h < right)
        DashLine(pDC, clrEnded, right, top, right, bottom, 5);
    const COLORREF clrBottom = m_plan.m_nEndType == 1 ? PlanColor("color_ex26") : clrEnded;
    SolidLine(pDC, clrBottom, left, bottom, h, bottom);
    DashLine(pDC, clrBottom, h, bottom, right, bottom, 5);
    DashLine(pDC, clrEnded, left, m_nCostY, right, m_nCostY, 2);
}

// ---- Mouse ----------------------------------------------------------------------------------

namespace overlaytradeplan
{

// This is more than a query: a K-line that no longer qualifies is taken out of edit mode on the
// spot. A change to week bars, for example, ends the editing at the next mouse event over a
// running plan. The result is null for a null chart, another kind of block or a K-line outside
// edit mode.
CBlockKLine* EditingKLine(CBlockChart* pChart)
{
    auto* pKLine = dynamic_cast<CBlockKLine*>(pChart);
    if (pKLine == nullptr)
        return nullptr;
    // The edit mode lasts only on the main chart's day bars in ex-rights mode 2.
    if (!(pKLine->m_nChartType == 0 && ShowsDayBars(pKLine) && pKLine->m_byExRights == 2))
        pKLine->SetTradePlanEditMode(FALSE);
    return pKLine->IsTradePlanEditMode() ? pKLine : nullptr;
}

} // namespace overlaytradeplan

void COverlayTradePlan::ShowCursor(UINT nResource)
{
    // The requested resource is remembered even when the skin has no such cursor and the arrow is
    // shown in its place.
    m_nCursor = nResource;
    HCURSOR hCursor = nResource != 0 ? GetSkinCursor(nResource) : nullptr;
    if (hCursor == nullptr)
        hCursor = ::LoadCursor(nullptr, IDC_ARROW);
    ::SetCursor(hCursor);
}

// After this the remaining moves of the same press only hover, and the release is ignored, because
// both look at the cleared handle.
void COverlayTradePlan::Stop()
{
    m_nDragHandle = PLAN_HANDLE_NONE;
    ShowCursor(0);
}

// Only the geometry changes here, without any limit. The plan keeps its values until ApplyDrag
// reads the row or column back.
void COverlayTradePlan::MoveHandle(int x, int y)
{
    switch (m_nDragHandle)
    {
    case PLAN_HANDLE_TAKEPROFIT:
        m_rc.top = y;
        break;
    case PLAN_HANDLE_STOPLOSS:
        m_rc.bottom = y;
        break;
    case PLAN_HANDLE_COST:
        m_nCostY = y;
        break;
    case PLAN_HANDLE_LEFT:
        m_rc.left = x;
        break;
    case PLAN_HANDLE_RIGHT:
        m_rc.right = x;
        break;
    default:
        break;
    }
}

void COverlayTradePlan::OnLButtonDown(CBlockChart* pChart, UINT, int x, int y)
{
    if (!IsRunning() || overlaytradeplan::EditingKLine(pChart) == nullptr)
        return;
    // The result goes straight into the drag handle, so a press away from the lines also clears a
    // handle left over from an earlier drag.
    HitHandle(x, y, m_nDragHandle);
}

void COverlayTradePlan::OnMouseMove(CBlockChart* pChart, UINT nFlags, int x, int y)
{
    if (pChart == nullptr)
        return;
    if (IsRunning() && overlaytradeplan::EditingKLine(pChart) != nullptr)
    {
        // The flags must equal MK_LBUTTON exactly: with Ctrl or Shift also down the move is
        // treated as hovering, while the handle stays held.
        if (m_nDragHandle != PLAN_HANDLE_NONE && !pChart->IsMinuteChart() &&
            IsTradePlanChart(pChart) && nFlags == MK_LBUTTON)
        {
            MoveHandle(x, y);
            // The dialog hears of a move only when a limit ended the drag. OnLButtonUp will then
            // return early, so this is the last chance to tell it; otherwise the release does so.
            if (ApplyDrag(pChart))
                CTradePlanDlg::GetInstance()->UpdateFromDraftPlan(TRUE);
            return;
        }
        int nHandle = PLAN_HANDLE_NONE;
        HitHandle(x, y, nHandle);
        // The range test relies on the handle numbers: 1 to 3 are the horizontal lines, 4 and 5
        // the side edges.
        if (nHandle >= PLAN_HANDLE_TAKEPROFIT && nHandle <= PLAN_HANDLE_COST)
            ShowCursor(kPlanLineCursor);
        else if (nHandle != PLAN_HANDLE_NONE)
            ShowCursor(kPlanEdgeCursor);
        else
            ShowCursor(0);
        return;
    }
    int nHandle = PLAN_HANDLE_NONE;
    if (HitHandle(x, y, nHandle) && !pChart->IsMinuteChart() && IsTradePlanChart(pChart))
    {
        // The tip belongs to the whole box, grown by 3 pixels so that it includes the 2 pixel
        // reach of HitHandle outside the lines.
        CRect rc(m_rc);
        rc.InflateRect(3, 3);
        pChart->ShowSystemTips(GetTipText(), rc);
    }
}

void COverlayTradePlan::OnLButtonUp(CBlockChart* pChart, UINT, int x, int y)
{
    if (!IsRunning() || m_nDragHandle == PLAN_HANDLE_NONE ||
        overlaytradeplan::EditingKLine(pChart) == nullptr)
        return;
    // The release point is applied as one more drag step, since it may differ from the last move.
    MoveHandle(x, y);
    const bool bEnded = ApplyDrag(pChart);
    // The handle is cleared only after ApplyDrag, which needs it to choose the value to change.
    // The dialog gets TRUE when a limit ended the drag in this last step and FALSE for an ordinary
    // release.
    m_nDragHandle = PLAN_HANDLE_NONE;
    CTradePlanDlg::GetInstance()->UpdateFromDraftPlan(bEnded ? TRUE : FALSE);
}

// ---- Drag -----------------------------------------------------------------------------------

bool COverlayTradePlan::ApplyDrag(CBlockChart* pChart)
{
    // False here means that nothing was applied, so the callers do not take it for a drag ended by
    // a limit.
    if (m_nDragHandle == PLAN_HANDLE_NONE || pChart == nullptr || pChart->IsMinuteChart() ||
        !IsTradePlanChart(pChart))
        return false;
    CTradePlanData& plan = m_plan;
    const double p = plan.m_dStartPrice;
    CChartPane* pMain = pChart->GetMainPane();
    const double dMax = pMain ? pMain->m_dMax : 0;
    const double dMin = pMain ? pMain->m_dMin : 0;
    bool bGrowMargin = false;
    switch (m_nDragHandle)
    {
    // The take-profit is held between cost / 0.98 and twice the cost: with a cost of 10, a drag to
    // 25 is stored as 20 and one to 10.1 as about 10.20.
    case PLAN_HANDLE_TAKEPROFIT:
    {
        double v = pChart->MainYToValue(m_rc.top);
        if (v > 2 * p)
        {
            v = 2 * p;
            Stop();
        }
        if (v < p / 0.98)
        {
            v = p / 0.98;
            Stop();
        }
        plan.m_dTakeProfit = v;
        // The top one percent of the pane's range also ends the drag: with a maximum of 30, values
        // from 29.7 up do.
        if (v >= 0.99 * dMax)
            Stop();
        else
            ShowCursor(kPlanLineCursor);
        break;
    }
    // For a positive value the stop-loss is held between 0.8 times the cost and cost / 1.02: with
    // a cost of 10, that is 8 to about 9.80.
    case PLAN_HANDLE_STOPLOSS:
    {
        double v = pChart->MainYToValue(m_rc.bottom);
        if (v > 0)
        {
            if (v < 0.8 * p)
            {
                v = 0.8 * p;
                Stop();
            }
            if (v > p / 1.02)
            {
                v = p / 1.02;
                Stop();
            }
        }
        plan.m_dStopLoss = v;
        if (v > 0 && v <= dMin)
            Stop();
        else
            ShowCursor(kPlanLineCursor);
        break;
    }
    // The cost may push the other lines along. Raised from 10 to 12, it lifts a stop-loss of 9 to
    // 0.8 * 12 = 9.6; lowered from 10 to 9, it brings a take-profit of 20 down to 18.
    case PLAN_HANDLE_COST:
    {
        double v = pChart->MainYToValue(m_nCostY);
        // The cost stays between the other two lines: a take-profit of 20 and a stop-loss of 9
        // allow 9.18 to 19.6.
        if (v > 0.98 * plan.m_dTakeProfit)
        {
            v = 0.98 * plan.m_dTakeProfit;
            Stop();
        }
        if (v < 1.02 * plan.m_dStopLoss)
        {
            v = 1.02 * plan.m_dStopLoss;
            Stop();
        }
        plan.m_dStartPrice = v;
        ShowCursor(kPlanLineCursor);
        // The other two lines keep their distance from the new cost.
        if (0.8 * v > plan.m_dStopLoss)
            plan.m_dStopLoss = 0.8 * v;
        else if (2 * v < plan.m_dTakeProfit)
            plan.m_dTakeProfit = 2 * v;
        break;
    }
    case PLAN_HANDLE_LEFT:
    {
        // Moving the start keeps the end where it is, so the period changes by the bars passed: a
        // start at bar 100 with a period of 20, dragged to bar 95, gives 20 - (95 - 100) = 25.
        const MINUTEKEY dwNew = pChart->TimeAtX(m_rc.left);
        const int nDays =
            plan.m_nPeriod - (pChart->FindBarByTime(dwNew) -
                              pChart->FindBarByTime(static_cast<MINUTEKEY>(plan.m_nStartDate)));
        // Outside 2 to 120 days only the period is set, to the limit, and the start date stays as
        // it was.
        if (nDays < 2)
        {
            plan.m_nPeriod = 2;
            Stop();
        }
        else if (nDays > 120)
        {
            plan.m_nPeriod = 120;
            Stop();
        }
        else
        {
            plan.m_nStartDate = static_cast<int>(dwNew);
            // The edge snaps to the column of the bar it was resolved to.
            m_rc.left = pChart->TimeToX(dwNew);
            plan.m_nPeriod = nDays;
            ShowCursor(0);
        }
        break;
    }
    case PLAN_HANDLE_RIGHT:
    {
        const MINUTEKEY dwLast = overlaytradeplan::LastBarTime(pChart);
        // The negated comparison below also rejects a width that is not a number, which a plain
        // "less than" test would let through.
        const double dBarWidth = pChart->GetBarWidth();
        // Without bars, or with bars too narrow to count, the drag ends and the days stay.
        if (dwLast == 0 || !(dBarWidth >= 1e-6))
        {
            Stop();
            break;
        }
        const int nLast = pChart->FindBarByTime(dwLast);
        const int nStart = pChart->FindBarByTime(static_cast<MINUTEKEY>(plan.m_nStartDate));
        const int xl = pChart->TimeToX(dwLast);
        // An edge left of the last bar's column ends the drag with the plan's end two bars after
        // that bar: a start at bar 190 and a last bar of 200 give a period of 12.
        if (m_rc.right < xl)
        {
            plan.m_nPeriod = nLast - nStart + 2;
            Stop();
            break;
        }
        // The columns beyond the last bar are turned into bars and added: with a start at 190, a
        // last bar of 200 at column 500, a bar width of 8 and the edge at 540, this is 5 + 10 + 2
        // = 17. The cap of 120 is applied before the cast, so a huge quotient from very narrow
        // bars cannot overflow the int.
        const double dDays = (m_rc.right - xl) / dBarWidth + (nLast - nStart) + 2;
        plan.m_nPeriod = static_cast<int>(std::min(dDays, 120.0));
        // Within 7 columns of the pane's right side the drag ends and the block's plan margin is
        // raised by 5 further down.
        if (m_rc.right >= pChart->GetMainPaneRect().right - 7)
        {
            Stop();
            bGrowMargin = true;
        }
        else
            ShowCursor(kPlanEdgeCursor);
        break;
    }
    default:
        break;
    }
    // The plan is stored even when a limit has just ended the drag, so the manager holds the
    // clamped values.
    CTradePlanManager::GetInstance()->SetDraftPlan(plan);
    if (auto* pKLine = dynamic_cast<CBlockKLine*>(pChart))
    {
        if (bGrowMargin)
            pKLine->m_nTradePlanMargin += 5;
        // The margin is raised before this, so the clamping and the view update both run with its
        // new value.
        pKLine->ClampWindow();
        pKLine->UpdateView();
    }
    return m_nDragHandle == PLAN_HANDLE_NONE;
}

// ---- Tip ------------------------------------------------------------------------------------

CString COverlayTradePlan::GetTipText() const
{
    // The test also guards the array below: only end types 0 to 2 have a word in it, and any other
    // value gives a tip without outcome or selling price.
    const bool bEnded = m_plan.m_nEndType >= 0 && m_plan.m_nEndType <= 2;
    CString strTip = "交易计划";
    if (bEnded)
    {
        static const char* const kEndWords[] = {"止盈", "止损", "止时"};
        CString strOutcome;
        // The cast matters where char is signed: a stored 255 would then read as -1 and never
        // compare equal to 255.
        strOutcome.Format("  【%s-%s】", static_cast<BYTE>(m_plan.m_cDone) == 255 ? "放弃" : "执行",
                          kEndWords[m_plan.m_nEndType]);
        strTip += strOutcome;
    }
    CString strFigures;
    // Format takes a variable argument list, so each CString is cast to the plain pointer that %s
    // expects.
    strFigures.Format("\r\n止盈：%s   止损：%s\r\n买入：%s   周期：%d日",
                      static_cast<LPCSTR>(m_plan.GetTakeProfitText()),
                      static_cast<LPCSTR>(m_plan.GetStopLossText()),
                      static_cast<LPCSTR>(m_plan.GetStartPriceText()), m_plan.m_nPeriod);
    strTip += strFigures;
    if (bEnded)
        strTip += "\r\n卖出：" + m_plan.GetEndPriceText();
    if (!m_plan.m_strNote.IsEmpty())
    {
        strTip += "\r\n\r\n标注：";
        CStringArray arrLines;
        SplitTextLines(m_plan.m_strNote, 30, 5, true, &arrLines);
        for (INT_PTR i = 0; i < arrLines.GetSize(); ++i)
        {
            // A line break left at the end of a split line is removed, because the loop puts its
            // own between the lines.
            CString strLine = arrLines[i];
            strLine.TrimRight("\r\n");
            if (i > 0)
                strTip += "\r\n";
            strTip += strLine;
        }
    }
    return strTip;
}
