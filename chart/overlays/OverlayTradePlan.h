#pragma once
// The trade-plan mark: one trade plan of the goods drawn over the price pane of a day K-line as
// a box from its start day to the end of its holding period, take-profit on top, stop-loss at
// the bottom and the cost as a dashed line inside. A running plan is filled and labelled; an
// ended one shows the part of the period that was held. In the K-line's plan edit mode the plan
// being made is reshaped by dragging its lines and edges; every step goes back to the plan
// manager and the make-a-plan dialog. Outside the edit mode a line or edge shows the plan's tip.
#include "chart/overlays/OverlayItem.h"
#include "trade/TradePlanManager.h"

// The time key of the plan being made, which has no date of its own yet.
constexpr MINUTEKEY kDraftPlanTime = static_cast<MINUTEKEY>(-100);

// Drag handles.
enum : int
{
    PLAN_HANDLE_NONE = 0,
    PLAN_HANDLE_TAKEPROFIT = 1,
    PLAN_HANDLE_STOPLOSS = 2,
    PLAN_HANDLE_COST = 3,
    PLAN_HANDLE_LEFT = 4,
    PLAN_HANDLE_RIGHT = 5,
};

// Cursor resources: up and down arrows for the lines, left and right arrows for the edges.
constexpr UINT kPlanLineCursor = 345;
constexpr UINT kPlanEdgeCursor = 349;

// Whether the block shows day bars (data type 4, period 1) with "showtradeplan" on.
bool IsTradePlanChart(CBlockChart* pChart);

class COverlayTradePlan : public COverlayItem
{
public:
    explicit COverlayTradePlan(MINUTEKEY dwTime = 0);

    void SetPlan(const CTradePlanData& plan) { m_plan = plan; }

    // HitHandle with its handle dropped: a point inside the box away from its lines misses.
    BOOL HitTest(CPoint pt) override;
    void Draw(CBlockChart* pChart, CDC* pDC) override;
    void Layout(CBlockChart* pChart, const CRect& rcPlot) override;
    void OnMouseMove(CBlockChart* pChart, UINT nFlags, int x, int y) override;
    void OnLButtonDown(CBlockChart* pChart, UINT nFlags, int x, int y) override;
    void OnLButtonUp(CBlockChart* pChart, UINT nFlags, int x, int y) override;

    // The first line or edge within 2 pixels of the point: take-profit, stop-loss, cost, left,
    // right (PLAN_HANDLE_*); false and PLAN_HANDLE_NONE when none.
    bool HitHandle(int x, int y, int& nHandle) const;
    // Turns the held handle's new row or column into the plan within the drag's limits, stores
    // the plan as the one being made and updates the block's view. True when a limit ended the
    // drag (the handle is then 0).
    bool ApplyDrag(CBlockChart* pChart);
    // "交易计划", the outcome, the prices, the holding days and the note (5 lines of 30 bytes).
    CString GetTipText() const;

    CTradePlanData m_plan;
    int m_nCostY = 0;    // row of the start price
    int m_nEndX = 0;     // column of the end date's bar
    int m_nPlotLeft = 0; // the plot's columns, which the edge labels stay within
    int m_nPlotRight = 0;
    int m_nDragHandle = PLAN_HANDLE_NONE;
    // The cursor the mark last set: 0 the arrow, else a cursor resource.
    UINT m_nCursor = 0;

private:
    bool IsRunning() const { return m_plan.m_bActive != 0; }
    // The handle takes the point: a row for the lines, a column for the edges.
    void MoveHandle(int x, int y);
    void ShowCursor(UINT nResource);
    // Ends the drag: no handle, the arrow.
    void Stop();
    void DrawRunning(CBlockChart* pChart, CDC* pDC, bool bEdit);
    void DrawEnded(CDC* pDC);
};
