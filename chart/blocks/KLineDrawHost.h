#pragma once
// CKLineDrawHost: the K-line block as the drawing manager sees it: the main pane's plot and
// value axis, the bar layout and the valid bars, the live layer as the back buffer the
// previews are drawn on, and the block's window. The block owns one and hands it to the
// manager in its place.
#include "drawing/DrawChartHost.h"
#include "platform/win/gdi/Dc.h"

class CBlockKLine;

class CKLineDrawHost : public IDrawChartHost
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
    // The chart page's drawing palette is not hosted by the block: nothing is pressed in here.
    void ReleasePaletteButtons() override {}

private:
    bool HasBars() const;

    CBlockKLine& m_block;
    // The live layer's context, kept as long as the block: a preview holds it from a press to
    // its release.
    CDC m_dcLive;
    int m_nDragging = 0;
};
