#pragma once
// CKLineDrawHost: the K-line block as the drawing manager sees it: the main pane's plot and
// value axis, the bar layout and the valid bars, the live layer as the back buffer the
// previews are drawn on, and the block's window. The block owns one and hands it to the
// manager in its place. It is also the chart the block's drawing palettes serve.
#include "drawing/DrawChartHost.h"
#include "drawing/DrawPaletteHost.h"
#include "platform/win/gdi/Dc.h"

class CBlockKLine;

class CKLineDrawHost : public IDrawChartHost, public IDrawPaletteHost
{
public:
    explicit CKLineDrawHost(CBlockKLine& block) : m_block(block) {}
    ~CKLineDrawHost() override;
    CKLineDrawHost(const CKLineDrawHost&) = delete;
    CKLineDrawHost& operator=(const CKLineDrawHost&) = delete;

    void GetPlotRect(RECT& rect) override;
    double YToPrice(int y) override;
    int PriceToY(double dPrice) override;
    int XToBar(int x) override;
    int BarToX(int nBar) override;
    int XToTime(int x) override;
    int TimeToX(int nTime) override;
    double GetOpen(int nBar) override;
    double GetClose(int nBar) override;
    double GetHigh(int nBar) override;
    double GetLow(int nBar) override;
    double GetVolume(int nBar) override;
    double GetBarWidth() override;
    int GetGoodsId() override;
    void SetDragging(int nFlag) override { m_nDragging = nFlag; }
    CDC* GetChartDC() override;
    bool IsBarRangeValid(int nFrom, int nTo) override;

    CWnd* GetChartWnd() override;
    int GetDrawChartType() override;
    bool IsMinuteStyleChart() override;
    int GetDrawDataType() override;
    int GetDrawPeriod() override;
    bool IsCrossHairShown() override;
    void RepaintChart() override;
    // The block's palettes, when it has made them, let their pressed-in buttons go.
    void ReleasePaletteButtons() override;

    // IDrawPaletteHost.
    IDrawChartHost* GetPaletteChart() override { return this; }
    CWnd* GetPaletteOwner() override;
    bool IsKLineOwner() override { return true; }
    DWORD GetPaletteGoodsId() override;
    bool IsOverlayOn(int nOverlay) override;
    void SwitchOverlay(int nOverlay, int bOff) override;
    CWnd* GetPalettePage() override;

private:
    // The block's display switch message: overlay number, 0 on or 1 off.
    static constexpr UINT kSwitchMessage = 3089;

    bool HasBars() const;

    CBlockKLine& m_block;
    // The live layer's context, kept as long as the block: a preview holds it from a press to
    // its release.
    CDC m_dcLive;
    int m_nDragging = 0;
};
