#pragma once
// IDrawPaletteHost: the chart the drawing palettes belong to, as the palettes see it: the chart
// whose drawing manager takes their commands, the window they are placed beside, the goods on
// show, the chart's overlay switches and the page that shows a trade plan. The chart library
// implements it; the palettes never see the block.
#include "platform/win/base/WinDef.h"

class CWnd;
class IDrawChartHost;

class IDrawPaletteHost
{
public:
    // Overlay numbers of the chart's display switches.
    enum
    {
        OVERLAY_MINE = 0,
        OVERLAY_REPORTS = 1,
        OVERLAY_NOTES = 2,
        OVERLAY_TRADE_PLANS = 3,
        OVERLAY_BIG_EVENTS = 4,
        OVERLAY_DRAWINGS = 5,
        OVERLAY_COUNT = 6,
    };

    virtual ~IDrawPaletteHost() = default;

    // The chart whose drawing manager the palettes command.
    virtual IDrawChartHost* GetPaletteChart() = 0;
    // The window the palettes belong to and stand beside; null before it exists.
    virtual CWnd* GetPaletteOwner() = 0;
    // Whether the owner is a K-line chart (the trade-plan button serves only those).
    virtual bool IsKLineOwner() = 0;
    // The goods the chart shows.
    virtual DWORD GetPaletteGoodsId() = 0;
    // The display switch of an overlay.
    virtual bool IsOverlayOn(int nOverlay) = 0;
    // Switches an overlay on (bOff 0) or off (bOff 1) as the chart's own switch message does.
    virtual void SwitchOverlay(int nOverlay, int bOff) = 0;
    // The window of the chart's page; null when the chart has none.
    virtual CWnd* GetPalettePage() = 0;
};
