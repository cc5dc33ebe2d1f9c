#pragma once
// IDrawChartHost: the K-line chart as the drawing manager serves it. Beside the coordinates
// every drawn object asks for (IDrawToolsPanel), the manager needs the chart's window, what
// kind of chart it is, the record its drawings belong to, its cross-hair, its repaint and its
// drawing palette. The chart library implements it; the drawing library never sees the block.
#include "drawing/DrawToolsPanel.h"

class CWnd;

class IDrawChartHost : public IDrawToolsPanel
{
public:
    // The chart's window; null before it is made.
    virtual CWnd* GetChartWnd() = 0;
    // The chart type (0 the chart page's main chart) and whether it lays bars out as minutes;
    // only a main chart of period bars is served.
    virtual int GetDrawChartType() = 0;
    virtual bool IsMinuteStyleChart() = 0;
    // The data type and period whose record the drawings are.
    virtual int GetDrawDataType() = 0;
    virtual int GetDrawPeriod() = 0;
    // The cross-hair is on: moves are the chart's.
    virtual bool IsCrossHairShown() = 0;
    // The whole chart painted again (the manager's Paint included).
    virtual void RepaintChart() = 0;
    // The drawing palette, when the chart has one, lets its pressed-in buttons go.
    virtual void ReleasePaletteButtons() = 0;
};
