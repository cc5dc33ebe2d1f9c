#pragma once
// IDrawToolsPanel: what a drawn object asks of the chart it lies on. The drawing manager
// implements it over the K-line chart it serves, so no object ever reaches the chart itself.
// All coordinates are the chart window's, y growing downward.
#include "platform/win/base/WinDef.h"

class CDC;

class IDrawToolsPanel
{
public:
    virtual ~IDrawToolsPanel() = default;

    // The chart's main pane; empty when the chart has none.
    virtual void GetPlotRect(RECT& rect) = 0;
    // The price at y on the main pane's value axis; -1.0 without a main pane.
    virtual double YToPrice(int y) = 0;
    // The y of a price on that axis; 0 without a main pane.
    virtual int PriceToY(double dPrice) = 0;
    // The bar under x, clamped into the valid bar range.
    virtual int XToBar(int x) = 0;
    // The x of a bar's centre.
    virtual int BarToX(int nBar) = 0;
    // The time of the bar under x; 0 when the chart has no bars.
    virtual int XToTime(int x) = 0;
    // The x of the first valid bar not earlier than the time; -1 when there is none.
    virtual int TimeToX(int nTime) = 0;
    // The bar's prices and volume; 0 outside the valid bar range.
    virtual double GetOpen(int nBar) = 0;
    virtual double GetClose(int nBar) = 0;
    virtual double GetHigh(int nBar) = 0;
    virtual double GetLow(int nBar) = 0;
    virtual double GetVolume(int nBar) = 0;
    // The width of one bar in pixels.
    virtual double GetBarWidth() = 0;
    virtual int GetGoodsId() = 0;
    // 1 while a tool holds the shared tool DC; stored only.
    virtual void SetDragging(int nFlag) = 0;
    // The chart's back-buffer device context; null when it has none.
    virtual CDC* GetChartDC() = 0;
    // The chart has bars, nFrom is not before the first valid bar and nTo is before the end.
    virtual bool IsBarRangeValid(int nFrom, int nTo) = 0;
};
