#pragma once
// CChartPane: one horizontal band of a chart block. It owns three value axes (the price axis
// with its labels on the left, the line axis the indicator's lines are drawn on, and the percent
// axis), one indicator, its rectangle, a title strip and a height weight. The first pane of a
// block is its price pane; in a minute chart the second is the lower pane, which has no title.
// A plain class: made only by CBlockChart::AddPane and deleted by its block.
#include "chart/pane/Axe.h"
#include "platform/win/mfc/AfxWin.h"

#include <vector>

class CBlockChart;
struct ExtraSeries;
class CQNExp;
class CQNIndBase;
class CXG_IndTest;

// One label of a chart's time axis: its column, style (1 plain, 2 strong: a day boundary), time
// key and text.
struct TimeLabel
{
    int x = 0;
    int nStyle = 1;
    DWORD dwTime = 0;
    CString strText;
};

class CChartPane
{
public:
    CChartPane(BOOL bPricePane, BOOL bMinute, CBlockChart* pBlock);
    ~CChartPane();
    CChartPane(const CChartPane&) = delete;
    CChartPane& operator=(const CChartPane&) = delete;

    // Stores the pane rectangle and lays the axes out in it.
    void SetRect(int nLeft, int nTop, int nRight, int nBottom);
    // The axes get the pane rectangle less the title strip where one applies.
    void RecalcLayout();
    // Label columns of the price and percent axes; their unit boxes only while a column exists.
    void SetLabelWidths(int nLeft, int nRight);

    BOOL IsMinuteChart() const;
    BOOL IsMainPane() const;
    BOOL IsMinuteLowerPane() const { return m_bMinute && !m_bPricePane; }
    // Whether the title strip takes the top of the pane.
    BOOL HasTitleStrip() const
    {
        return !IsMinuteLowerPane() && m_bTitleShown && m_nTitleHeight > 0;
    }
    // The price axis's row of a value, unclamped.
    int ValueToPixel(double dValue) { return m_axePrice.ValueToPixel(dValue, FALSE); }
    CString GetIndName() const { return m_strIndName; }

    // Takes the library's indicator of that name (the same name changes nothing); an unknown
    // name is kept without indicator. Stored line colours apply on chart type 0 only.
    void SetIndicator(const CString& strName);
    // Rebuilds the indicator under the current name, always, sized to the block's capacity.
    void ReloadIndicator();
    // Idle ranges, the goods handed to the indicator, label decimals and main-pane flags.
    void ResetGoods(DWORD dwGoodsID);
    void ResetGoods();
    // Computes the indicator over the block's bars; 1 when the price range moved.
    int CalcInd(int nBegin, int nEnd);

    // Edits of the indicator dialogs; each applied edit recomputes or restyles and redraws the
    // pane. A parameter value with bCheck must differ from the current one and lie within the
    // parameter's range.
    static void SetIndParamValue(BOOL bCheck, double dValue, CChartPane* pPane, int nIndex);
    // A parameter of a screening signal formula on a period-bar chart (data types 3 and 4):
    // refused when equal to the current value or outside the parameter's range; otherwise
    // stored for the goods (and in the formula's own values when it keeps that parameter), the
    // formula tested again over the block's bars and the pane redrawn.
    static void SetKLineIndParamValue(CXG_IndTest* pFormula, double dValue, int nIndex,
                                      CChartPane* pPane);
    // Width of the n-th drawn line (draw type above 0 and not 2); refused above 100.
    static void SetLineThick(CChartPane* pPane, int n, int nWidth);
    static void SetLineColor(CChartPane* pPane, int n, COLORREF clr);

    // The value range of what the pane shows, handed to the axes.
    void CalcScale();
    void ApplyScale();

    // The range of an extra series over the shown bars: high, low, the series' open and the
    // chart's open at the first bar of the same time. 1 when such bars were found.
    int GetExtraSeriesRange(const ExtraSeries& extra, double& dHigh, double& dLow,
                            double& dSeriesBase, double& dMainBase);

    // The block's window invalidated over the pane and updated at once.
    void Redraw();

    // The plot in "chart_background"; the price pane's title strip in "chart_head_background".
    void DrawBackground(CDC* pDC);
    // A vertical line at the label's column across the price axis's plot in "line": dotted for
    // style 1, dashed for style 2, solid otherwise.
    void DrawTimeLine(const TimeLabel& label, CDC* pDC);

    // ---- Painting (PaneDraw.cpp, PaneLines.cpp, PanePrice.cpp, PaneExtras.cpp). Every routine
    // draws inside the price axis's plot and leaves the DC's pen, brush, font and text colour as
    // it found them; without a block, bars or the value arrays it needs it draws nothing.

    // The plot's frame, then the content: the minute chart's price pane itself, others by Draw.
    void Paint(CDC* pDC);
    // The content of the plot, layer by layer: extra series, indicator lines and drawing
    // functions, the bars and the price pane's marks.
    void Draw(CDC* pDC);
    // Translucent fills under the close line (alpha 0x33) and under a line (alpha 0x64).
    static void DrawCloseArea(CChartPane* pPane, CDC* pDC, COLORREF clrTop, COLORREF clrBottom);
    static void DrawBand(CChartPane* pPane, CDC* pDC, COLORREF clrTop, COLORREF clrBottom,
                         const CQNExp* pValues);

    // Line draw types 1 to 10 (values on the line axis from the begin index on).
    void DrawLine(CDC* pDC, COLORREF clr, int nWidth, const CQNExp* pValues, int nBegin);
    void DrawVolStick(CDC* pDC, const CQNExp* pValues);
    void DrawColorSticks(CDC* pDC, int nWidth, const CQNExp* pValues, int nBegin);
    void DrawSticks(CDC* pDC, COLORREF clr, int nWidth, const CQNExp* pValues, int nBegin);
    void DrawDots(CDC* pDC, COLORREF clr, int nWidth, const CQNExp* pValues, int nBegin);
    void DrawDiscs(CDC* pDC, COLORREF clr, int nWidth, const CQNExp* pValues, int nBegin);
    void DrawCrosses(CDC* pDC, COLORREF clr, int nWidth, const CQNExp* pValues, int nBegin);
    void DrawSticksAndLine(CDC* pDC, COLORREF clr, int nWidth, const CQNExp* pValues, int nBegin);
    void DrawGradientColumns(CDC* pDC, int nWidth, const CQNExp* pValues, int nBegin);
    void DrawPercentBand(CDC* pDC, COLORREF clr, int nWidth, const CQNExp* pValues, int nBegin);
    // Drawing functions: their arguments in the formula's order.
    void DrawIcons(CDC* pDC, COLORREF clr, const CQNExp* pCond, const CQNExp* pPrice,
                   const CQNExp* pIcon, int nBegin);
    void DrawFreeLines(CDC* pDC, COLORREF clr, int nWidth, const CQNExp* pStartCond,
                       const CQNExp* pStartPrice, const CQNExp* pEndCond, const CQNExp* pEndPrice,
                       const CQNExp* pExtension, int nBegin);
    void DrawTexts(CDC* pDC, COLORREF clr, const CQNExp* pCond, const CQNExp* pPrice,
                   const CString& strText, int nBegin);
    void DrawPartLine(CDC* pDC, COLORREF clr, int nWidth, const CQNExp* pCond, const CQNExp* pPrice,
                      int nBegin);
    void DrawStickLines(CDC* pDC, COLORREF clr, int nWidth, const CQNExp* pCond,
                        const CQNExp* pPrice1, const CQNExp* pPrice2, const CQNExp* pStickWidth,
                        const CQNExp* pEmpty, int nBegin);
    void DrawRings(CDC* pDC, COLORREF clr, int nWidth, const CQNExp* pCond, const CQNExp* pPrice,
                   int nBegin);
    // Arguments nFirst .. nEnd - 1 of the list: price, pixel length, then (condition, colour).
    void DrawPixelBars(CDC* pDC, COLORREF clr, int nWidth, const CArray<CQNExp>& args, int nFirst,
                       int nEnd, int nBegin);

    // Price drawings.
    void DrawCandles(CDC* pDC);
    void DrawSignalCandles(CDC* pDC);
    void DrawOhlcBars(CDC* pDC);
    void DrawCloseLine(CDC* pDC);
    void DrawVolumeCandles(CDC* pDC);
    void DrawTowerBars(CDC* pDC);
    void DrawTickMarks(CDC* pDC);
    // nSeries 0 the close, -101 the average price.
    void DrawMinutePriceLine(CDC* pDC, int nWidth, int nSeries);
    void DrawMinuteCloseLine(CDC* pDC);
    void DrawMinuteVolume(CDC* pDC);

    // Price pane extras: other goods' bars rescaled to the chart, back-test marks, high and low.
    static void DrawExtraLine(CChartPane* pPane, CDC* pDC, const ExtraSeries& extra, COLORREF clr);
    static void DrawExtraBars(CChartPane* pPane, CDC* pDC, const ExtraSeries& extra, COLORREF clr);
    static void DrawExtraCandles(CChartPane* pPane, CDC* pDC, const ExtraSeries& extra,
                                 COLORREF clr);
    static void DrawTestMarks(CDC* pDC, CChartPane* pPane);
    static void DrawTestFocus(CChartPane* pPane, CDC* pDC, CXG_IndTest* pFormula);
    static void DrawHighLowMarks(CChartPane* pPane, CDC* pDC);

    // The title line (redrawn on every cross-hair move): on the price pane a caption (the
    // multi-chart cell's goods with volume, change and price; the extra series; the minute
    // chart's line names; the panorama chart's period) and the signal formulas' icons, then
    // the indicator's name, its parameters and each line's value at the bar (-1: the last valid
    // bar) with an arrow for the change from the bar before. One line, clipped at the strip's
    // right end.
    static void DrawTitle(CChartPane* pPane, CDC* pDC, int nBar);
    // Cross-hair lines in the inverse of the background: the vertical one at x (kept inside the
    // plot's columns) under the title strip, the horizontal one only for a row below the strip.
    static void DrawCrossHair(CChartPane* pPane, CDC* pDC, int x, int y);
    // The value of row y in a framed box over the left label column, kept inside the pane; the
    // row of the given value shows that value itself.
    static void DrawValueLabel(CDC* pDC, CChartPane* pPane, int y, double dValue);
    // The signature indicator's tip for the bar under the point, on the price rows between its
    // high and low: a head line with the bar's date, then one line per line of the signal text.
    // 1 with the lines appended, else 0 (only K-line charts of chart type 0, 7 or 8 on data
    // types 3 and 4).
    static int GetMLXTip(CChartPane* pPane, CPoint pt, CStringArray& arrLines);

    CAxeY m_axePrice;
    CAxeY m_axeLine;
    CAxeY m_axePercent;
    bool m_bShowPriceLabels = true;
    bool m_bShowPercentLabels = false;
    int m_nScaleType = 0;
    int m_bMinute = 0;
    int m_bPricePane = 0;
    CRect m_rcPane;
    double m_dMax = 0;
    double m_dMin = 0;
    double m_dAverageVolume = 0;
    double m_dRefPrice = 0;
    double m_dDayHigh = 0;
    double m_dDayLow = 0;
    double m_dFirstBase = 0;
    double m_dLineMax = 0;
    double m_dLineMin = 0;
    int m_nHighBar = 0;
    int m_nLowBar = 0;
    int m_nLeftLabelWidth = 0;
    int m_nRightLabelWidth = 0;
    CBlockChart* m_pBlock = nullptr;
    int m_nTitleHeight = 16;
    int m_bTitleShown = 1;
    CQNIndBase* m_pInd = nullptr;
    int m_nWeight = 0;
    // The trade marks of the K-line type 4 bars: a red "B" (resource 355) and a green "S" (354).
    CBitmap m_bmpBuy;
    CBitmap m_bmpSell;
    CString m_strIndName;

private:
    // Steps shared by SetIndicator and ReloadIndicator: a copy of the library's indicator, told
    // the block's data type, period and goods, with its texts parsed; FALSE when none.
    BOOL BuildIndicator();
    // The n-th drawn line of the indicator; null when there is none.
    CQNExp* GetDrawnLine(int n);
    void UpdatePositionLine();
    // Widens the price pane's range to the goods' trade plans (daily K-line, main chart).
    void WidenToTradePlans();
};

// The caption of a data type and period ("日K", "5分钟", "反5日" ...); empty for other types.
CString GetPeriodName(short nPeriod, short nDataType);

// A solid polyline of that colour and width; nothing without a DC or points.
void DrawPolyline(COLORREF clr, int nWidth, const POINT* pPoints, CDC* pDC, int nCount);
