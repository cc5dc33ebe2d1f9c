#pragma once
// Marks that tie news to bars: the information mine (a small diamond at the top of the price
// pane over a bar with news), the periodic-report icon above the bar's high and the big-event
// icon below its low, shown with its title as a tip and selectable.
#include "chart/overlays/OverlayItem.h"

class COverlayMine : public COverlayItem
{
public:
    COverlayMine();

    void Draw(CBlockChart* pChart, CDC* pDC) override;
    void Layout(CBlockChart* pChart, const CRect& rcPlot) override;
    // Hot while the point lies in the rectangle.
    void OnMouseMove(CBlockChart* pChart, UINT nFlags, int x, int y) override;

    news::CNewsTitle m_title; // the news item the mark stands for
    // The time of the bar the mark sits on, set by the manager's layout; 0 until then.
    MINUTEKEY m_dwPlaceTime = 0;

protected:
    // Clears the layout; the bar of the placement time and its centre column when the mark can
    // be placed at all (a chart, a plot, a bar), else -1.
    int BeginLayout(CBlockChart* pChart, const CRect& rcPlot, int& x);
};

// Report kinds, from the words of the report's title.
enum : int
{
    REPORT_YEAR = 0,
    REPORT_HALF = 1,
    REPORT_QUARTER = 2,
    REPORT_QUARTER_YEAR = 3,
    REPORT_QUARTER_HALF = 4,
};

class COverlayReport : public COverlayMine
{
public:
    COverlayReport() { m_nKind = OVERLAY_REPORT; }

    void Draw(CBlockChart* pChart, CDC* pDC) override;
    void Layout(CBlockChart* pChart, const CRect& rcPlot) override;
    void OnMouseMove(CBlockChart*, UINT, int, int) override {}

    int m_nReportKind = REPORT_YEAR;
};

class COverlayBigEvent : public COverlayMine
{
public:
    COverlayBigEvent() { m_nKind = OVERLAY_BIGEVENT; }

    void Draw(CBlockChart* pChart, CDC* pDC) override;
    void Layout(CBlockChart* pChart, const CRect& rcPlot) override;
    // The event's title as the chart's system tip over the mark.
    void OnMouseMove(CBlockChart* pChart, UINT nFlags, int x, int y) override;
};
