#pragma once
// CBlockChart: the common base of the K-line and minute chart blocks. It owns one goods' bar
// buffer and a stack of panes, and turns bar indexes, times and pixel columns into each other
// for everything drawn on a chart: parameters, pane layout, layered painting, the page's
// broadcasts between charts, the mouse with its cross-hair, range drag and buttons. What differs
// between the chart kinds sits behind its own virtual slots.
#include "chart/blocks/BarRecords.h"
#include "chart/blocks/RectTrackerEx.h"
#include "chart/pane/Axe.h"
#include "core/quotes/ValueDataManager.h"
#include "core/goods/Data.h"
#include "core/goods/TradingMinutes.h"
#include "platform/tavix/CalcMLX.h"
#include "platform/tavix/BarLog.h"
#include "platform/tavix/CalcTWR.h"
#include "platform/wqframe/DibMgr.h"
#include "platform/wqframe/Page.h"
#include "shell/pages/ChartSurface.h"

#include <memory>
#include <vector>

class CButtonUI;
class CChartDateRow;
class CChartPane;
class CGoods;
class CTipMulti;
class CValueWnd;
class CXG_IndTest;

// Messages of a chart block to its page (posted).
#define WM_CHART_OPEN_GOODS 3027   // wParam goods id, lParam 1 minute chart, 2 K-line
#define WM_CHART_SET_DATATYPE 3063 // wParam data type, lParam period; before 3027
#define WM_CHART_CLICKED 3085      // wParam the block
#define WM_CHART_ZOOM 3086         // wParam -1 zoom out, 1 zoom in
#define WM_CHART_RANGE 3087 // wParam a heap ChartRangeRecord the receiver frees, lParam block
// Page broadcasts a chart block hears through DoMessage.
#define CHART_DO_VALUEWND_SHOWN 12 // wParam the block that showed its value window
#define CHART_DO_STAT_RANGE 13     // wParam the block; lParam first (low 16 bits), last (high)
// Usage records of the zoom buttons.
#define UA_CHART_ZOOM_OUT 3413
#define UA_CHART_ZOOM_IN 3414

// The bar range a layout-free chart (chart type 6) hands its page (ChartRangeRecord) lies
// beside the chart surface in shell/pages/ChartSurface.h.

// A series drawn over the price pane beside the chart's own bars (another goods' day bars).
struct ExtraSeries
{
    int nGoodsID = 0;
    CData* pSeries = nullptr;
    IDataListener* pListener = nullptr;
};

class CBlockChart : public CBlockWnd,
                    public IValueDataCallback,
                    public IDataListener,
                    public IChartSurface
{
public:
    CBlockChart(CPage* pPage = nullptr, CPageItem* pItem = nullptr);
    ~CBlockChart() override;

    // The framework's virtuals.
    // Each key present with a value sets its member (see the key table in the source).
    void SetParamers(const PageParamMap& params) override;
    // The same id returns 0 at once; otherwise the goods is stored and the cross-hair and
    // value window go. The subclasses do the request.
    int SetGoods(DWORD dwGoodsID) override;
    void OnSkinChanged() override;
    LRESULT DoMessage(UINT nMsg, WPARAM wParam, LPARAM lParam) override;
    void MouseMove(UINT nFlags, CPoint pt) override;
    void MouseLeave() override;
    void MouseHover(UINT nFlags, CPoint pt) override;
    void LButtonDown(UINT nFlags, CPoint pt) override;
    void LButtonUp(UINT nFlags, CPoint pt) override;
    // Quote callbacks for the goods and every extra series' goods (only while shown).
    void _RequestData() override;
    void _DeleteSocketData() override;
    // The three layers built anew and the live one copied to the DC; the band over it.
    void Draw(CDC* pDC) override;
    void SetRect(const CRect& rc) override;
    void SetVisible(BOOL bVisible) override;

    // Own virtual operations, in slot order.
    void SetDataType(short nDataType, short nPeriod) override;
    virtual void ZoomOut() {}
    virtual void ZoomIn() {}
    // (chart width, less 2 unless a minute chart) / bars shown; bars shown 0 is first made 1.
    virtual double GetBarWidth();
    virtual BOOL IsMainPane(const CChartPane* pPane) const;
    virtual BOOL IsMinuteChart() const { return FALSE; }
    virtual int GetLeftLabelWidth() const { return 75; }
    virtual int GetRightLabelWidth() const { return 50; }
    // For each pane: background, axis labels, the main pane's overlays, frame and content, a
    // bottom line; then the date row and the zoom buttons.
    virtual void DrawPanes(CDC* pDC);
    virtual void DrawExtra(CDC*) {}
    virtual void DrawOverlays(CDC*) {}
    virtual void CalcTimeAxis() {}
    virtual void OnRangeSelected(int, int) {}
    virtual void LoadBars(int, int, int, int) {}
    // Minus the larger of (bars from first drawn to the end) and bars shown.
    virtual int GetRequestCount();
    virtual void ShowLatest() {}
    // The tip of a position mark listing its day's trades over the mark's rectangle; the
    // positions chart shows it.
    virtual void ShowChiCangTip(const CString&, const CRect&) {}

    // The bar buffer: zeroed room for nCount + 100 records of the data type's kind, count
    // nCount; valid range and drawn range reset to the whole buffer. Beside the records of
    // every kind but ticks (13) lie two zeroed side arrays of as many entries, one 8-byte value
    // and one byte per bar; the calculators are sized with them. FreeBars empties it all and
    // sets the counts and the four range ends to 0.
    virtual void AllocBars(int nCount);
    virtual void FreeBars();
    // The client rectangle, 16 pixels less at the bottom while the date row shows.
    virtual RECT* GetChartRect(RECT* pRect);
    virtual void UpdateValueWnd() {}
    // The block left the screen: hidden itself, its page or the main window hidden or
    // minimised, or its window destroyed. The windows it floats over the screen (value window,
    // tips) go, and with them the cross-hair: the values come back only when the user turns
    // the cross-hair on again. Subclasses add their own floating windows.
    virtual void LeaveScreen();
    // The log of changes to the bar buffer that the panes' indicators share: whoever changes
    // bars notes it here (an appended or edited bar from its index on; Reset for a new goods,
    // data type, period or buffer), so the indicators recompute only from there.
    const std::shared_ptr<tavix::BarLog>& GetBarLog() const { return m_pBarLog; }
    void NoteBarsChanged(int nFrom) { m_pBarLog->Changed(nFrom < 0 ? 0 : nFrom); }
    // The same, just after writing bars [nFrom, m_nCount): the log reads their prices while
    // they are still in the caches, so that the indicators of a long history computed after a
    // load read the log's columns instead of the records.
    void StoreBarsChanged(int nFrom)
    {
        m_pBarLog->Store(m_pBars, m_nDataType, m_nCount < m_nCapacity ? m_nCount : m_nCapacity,
                         nFrom < 0 ? 0 : nFrom);
    }
    double* GetBarValues() const { return m_pBarValues; }
    BYTE* GetBarFlags() const { return m_pBarFlags; }
    void* GetBars() const { return m_pBars; }
    int GetCapacity() const { return m_nCapacity; }
    int GetCount() const { return m_nCount; }

    // The signature calculator's period code of a data type and period: 6 for N-minute bars;
    // day bars 1 to 4 as they are, -1 (a day count of the settings) 10, other periods 5; 0 for
    // other data types.
    static int SignaturePeriodCode(short nDataType, short nPeriod);
    // Binds both calculators anew after a goods, data type or ex-rights change: the signature
    // calculator gets the goods with its price-limit ratio (0.05 for a name holding "ST", else
    // 0.1), the period code and an empty range; the tower series the data type, period and the
    // valid range; both forget their results.
    void ResetCalculators();
    // Hands the signature calculator the valid range and the record of every bar in it: time,
    // second field (0 for market 4), open, high, low, close, amount and volume. Day-bar
    // buffers (data types 3 and 4) only.
    void LoadSignatureBars();
    // Signature signals and tower series over (begin, end) for data types 3 and 4; the
    // signature results go to CMLXSignal for the signal text.
    void CalcSignatures(int nBegin, int nEnd);
    CCalcMLX& GetCalcMLX() { return m_calcMLX; }
    CCalcTWR& GetCalcTWR() { return m_calcTWR; }

    // The screening signal formulas (owned): the main one and the list, each tested over the
    // valid bars with the block's data type, period and the two back-test parameters. Only
    // the main chart (chart type 0) on period bars (data types 3 and 4) tests them.
    void RunSignalFormulas();
    // Runs one formula's back-test over the valid bars of the buffer (any chart type).
    void RunSignalFormula(CXG_IndTest* pFormula);
    // Every formula the block tests, for the price pane's marks: the main one first (when
    // there is one), then the list.
    std::vector<CXG_IndTest*> GetSignalFormulas() const;
    CXG_IndTest* GetMainFormula() const { return m_pMainFormula; }
    // Takes ownership; the old main formula is deleted (and the selection dropped with it).
    void SetMainFormula(CXG_IndTest* pFormula);
    void AddSignalFormula(CXG_IndTest* pFormula);
    void RemoveSignalFormulas();

    // A new pane at the bottom of the list (owned); the first one made as price pane becomes
    // the main pane.
    CChartPane* AddPane(BOOL bPricePane, BOOL bMinute);
    const std::vector<CChartPane*>& GetPanes() const { return m_panes; }
    std::vector<ExtraSeries>& GetExtraSeries() { return m_arrExtra; }
    CChartPane* GetMainPane() const { return m_pMainPane; }
    // The price pane's rectangle; empty without a price pane.
    CRect GetMainPaneRect() const;

    // Lays the panes out in the chart rectangle by their weights, then narrows it by the
    // label widths. bScalesCalculated: the panes with an indicator have just calculated their
    // scales (CChartPane::CalcInd) and nothing they read has changed since, so only the
    // others calculate theirs; a scale does not depend on the pane's rectangle.
    void LayoutPanes(bool bScalesCalculated = false);
    // Turns the cross-hair on at a point (snapped by the caller) or off; on, the value window
    // shows and the live layer is rebuilt and copied to the window at once.
    void ShowCrossHair(bool bShow, int x, int y);
    // Shows the watchlist button on chart type 2 with a goods, with the add or remove image.
    void RefreshWatchlistButton();
    // Follows another goods' shared series (once per goods, data type, period and flag).
    void AddExtraSeries(DWORD dwGoodsID, short nDataType, short nPeriod, BYTE byFlag);
    void RemoveExtraSeries();
    // The current goods from the goods table (never created); null when the table lacks it.
    CGoods* GetCurGoods() const;

    // The live layer: cross-hair lines, time label and pane titles over the extra layer.
    void DrawCrossValues(CDC* pDC);
    void DrawCrossTimeLabel(CDC* pDC);
    // nBar -1: the last valid bar.
    void DrawPaneTitles(CDC* pDC, int nBar);
    // The text under the mouse for a bar time: "hh:mm" on a minute chart, "MM/dd:hh" for
    // N-minute bars, "yyyy/MM/dd,<weekday>" for day bars (weekday empty for a date that is no
    // date), empty otherwise.
    CString FormatCrossTime(DWORD dwTime) const;

    // The statistics band over bars first .. last.
    void SetStatRange(int nFirst, int nLast);
    void SetStatRangeRect(int nFirst, int nLast, const RECT& rcBand) override;
    void ClearStatRange() override;

    CRectTrackerEx& GetTracker() { return m_tracker; }
    CAxeX& GetTimeAxis() { return m_axeX; }
    CChartDateRow* GetDateRow() const { return m_pDateRow; }
    CValueWnd* GetValueWnd() const { return m_pValueWnd; }
    CTipMulti* GetTip() const { return m_pTip; }
    CButtonUI* GetZoomOutButton() const { return m_pZoomOut.get(); }
    CButtonUI* GetZoomInButton() const { return m_pZoomIn.get(); }
    CButtonUI* GetWatchlistButton() const { return m_pWatchlist.get(); }
    const CDibMgr& GetStaticLayer() const { return m_dibStatic; }
    const CDibMgr& GetExtraLayer() const { return m_dibExtra; }
    const CDibMgr& GetLiveLayer() const { return m_dibLive; }

    // Geometry.
    int IndexToX(int nBar);
    int XToIndex(int x);
    // The column of the first valid bar whose time is at least t (unsigned); -1 when none.
    int TimeToX(MINUTEKEY t);
    MINUTEKEY TimeAtX(int x);
    // Lower bound of t among the valid bars but the last (unsigned times): the first bar whose
    // time is at least t, else the last valid bar; -1 without bars, for t 0 or an empty range.
    int FindBarByTime(MINUTEKEY t) override;
    int MainValueToY(double dValue);
    double MainYToValue(int y);

    // Bar readers: 0 outside the valid range (time and close also answer at valid end while it
    // is below the count). Ticks answer with their time and, for every price, their price.
    MINUTEKEY GetTime(int i) const override;
    double GetOpen(int i) const;
    double GetHigh(int i) const;
    double GetLow(int i) const;
    double GetClose(int i) const;
    double GetVolume(int i) const;
    double GetAveragePrice(int i) const;

    // A stored negative value is first reset to 0.
    int GetFirstDrawn();
    int GetEndDrawn();
    int GetBeginIndex() override;
    int GetEndIndex() override;

    // The rest of the chart surface (shell/pages/ChartSurface.h) for pages outside the chart
    // library.
    DWORD GetChartGoodsID() const override { return m_dwGoodsID; }
    short GetChartDataType() const override { return m_nDataType; }
    short GetChartPeriod() const override { return m_nPeriod; }
    BOOL HasDataSeries() const override { return m_pSeries != nullptr; }
    int GetBarCount() const override { return m_pBars != nullptr ? m_nCount : 0; }
    // Day-type records as they are, minute records (data types 2 and 6) as a bar of their
    // price; FALSE for other kinds.
    BOOL GetStatBar(int nIndex, CFDay& bar) const override;
    double GetChartRefPrice() const override { return m_dRefPrice; }

    // Bar buffer and its side arrays.
    void* m_pBars = nullptr;
    double* m_pBarValues = nullptr;
    BYTE* m_pBarFlags = nullptr;
    int m_nCapacity = 0;
    int m_nCount = 0;
    // Bar ranges (ends exclusive).
    int m_nFirstDrawn = 0;
    int m_nEndDrawn = 0;
    int m_nValidBegin = 0;
    int m_nValidEnd = 0;
    int m_nBarsShown = 0;
    int m_nCrossBar = -1;
    int m_nHoverBar = -1;
    // Prices.
    double m_dRefPrice = 0;
    double m_dDayHigh = 0;
    double m_dDayLow = 0;
    double m_dHoverClose = 0;
    // Parameters.
    int m_nLeftLabelWidth = 0;
    int m_nRightLabelWidth = 0;
    short m_nDataType = 0;
    short m_nPeriod = -1;
    int m_nChartType = 0;
    short m_nKLineType = 0;
    BYTE m_byExRights = 0;
    int m_bShowMA = 0;
    int m_bShowMine = 0;
    int m_bShowMaxMin = 0;
    int m_bShowDateRow = 1;
    int m_bShowZoom = 1;
    int m_bDblClickToChart = 0;
    // Geometry.
    CRect m_rcChart;
    // Statistics range.
    int m_nStatFirst = -1;
    int m_nStatLast = -1;
    // The attached series (the subclasses attach and request it).
    CData* m_pSeries = nullptr;
    // Mouse.
    CPoint m_ptMouse{-1, -1};
    int m_bMouseInside = 0;
    int m_bCrossHair = 0;
    int m_bSkipNextMove = 0;
    int m_bMouseCaptured = 0;
    // The selected signal formula (the main one or one of the list; not owned).
    CXG_IndTest* m_pCurFormula = nullptr;
    // The two back-test parameters handed to the formulas (long flag and holding bars), and
    // the reference value the test marks are coloured against; nothing sets them.
    int m_nTestParam1 = 0;
    int m_nTestParam2 = 0;
    double m_dSignalRef = 0;
    // Indicator calculators fed with the bar buffer.
    CCalcMLX m_calcMLX;
    CCalcTWR m_calcTWR;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
    afx_msg void OnLButtonDblClk(UINT nFlags, CPoint point);
    afx_msg LRESULT OnCrossHairMessage(WPARAM wParam, LPARAM lParam);
    afx_msg void OnCaptureChanged(CWnd* pWnd);
    DECLARE_MESSAGE_MAP()

protected:
    void OnZoomOutClick(CButtonUI* pButton);
    void OnZoomInClick(CButtonUI* pButton);
    void OnWatchlistClick(CButtonUI* pButton);
    // Where the block's messages go: the page window, else the parent.
    HWND MessageTarget() const;
    // The live layer from the extra layer, copied to the window through a window DC.
    void RebuildLiveLayer(bool bCrossValues);
    // Frees the cursor when the block confined it.
    void FreeCursor();

    // The time of record i of the buffer, of whatever kind (ticks included).
    MINUTEKEY RecordTime(int i) const;
    // A price or volume of record i: the engine's reader, a tick's own fields for ticks.
    double RecordValue(int i, int nField) const;

    // Whether i is a bar of the valid range (end exclusive) of a buffer.
    bool InValid(int i) const
    {
        return m_pBars != nullptr && i >= m_nValidBegin && i < m_nValidEnd;
    }

    std::vector<CChartPane*> m_panes;
    std::vector<ExtraSeries> m_arrExtra;
    CChartPane* m_pMainPane = nullptr;
    CXG_IndTest* m_pMainFormula = nullptr;
    std::vector<CXG_IndTest*> m_arrFormulas;
    std::shared_ptr<tavix::BarLog> m_pBarLog = std::make_shared<tavix::BarLog>();
    CAxeX m_axeX;
    CChartDateRow* m_pDateRow = nullptr;
    CRectTrackerEx m_tracker;
    CDibMgr m_dibStatic;
    CDibMgr m_dibExtra;
    CDibMgr m_dibLive;
    std::unique_ptr<CButtonUI> m_pZoomOut;
    std::unique_ptr<CButtonUI> m_pZoomIn;
    std::unique_ptr<CButtonUI> m_pWatchlist;
    CValueWnd* m_pValueWnd = nullptr;
    CTipMulti* m_pTip = nullptr;
    // Set while the block keeps the cursor inside a drag area.
    BOOL m_bCursorClipped = FALSE;
};
