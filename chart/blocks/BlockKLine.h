#pragma once
// CBlockKLine: the period-bar chart block: day, week, month, quarter, half-year and year bars and
// N-minute bars of one goods, drawn as a price pane with indicator panes stacked under it. It
// asks the goods' shared bar series for the bars it shows, copies them into the base's bar
// buffer on every update, keeps the window of bars on screen (zoom, right margin, following the
// newest bar), labels the time axis and has the panes' indicators computed after every change.
// Only the bars that changed are noted in the base's bar log, so a pushed bar costs the
// indicators an update, not a recomputation.
//
// Its chart type (parameter "charttype") says where it sits: 0 main chart of the chart page,
// 1 small chart, 2 multi-chart cell, 3 and 5 plain, 4 with the market index, 6 layout never
// saved, 7 panorama, 8 position indicator, 9 positions chart. The layout of its panes comes from
// the chart layout file of its chart type or the default layout (ChartLayoutFile.h).
#include "chart/blocks/BlockChart.h"
#include "chart/overlays/OverlayItem.h"
#include "chart/pane/ChartPane.h"
#include "core/news/NewsTitleData.h"
#include "platform/win/user/Menu.h"

#include <array>
#include <memory>

class CButtonUI;
class CNewDayData;
class CDlgDrawToolMenu;
class CDrawToolManager;
class CKLineDrawHost;
class IDrawChartHost;
class CTipMulti;
class CTradePlanData;

// Messages the K-line block hears: a drawing-tool command of the page, and the end of the text
// tool's editing.
#define WM_KLINE_DRAWTOOL_COMMAND 3466
#define WM_KLINE_TEXT_EDIT_ENDED 34151

class CBlockKLine : public CBlockChart, public news::IUpdateNewsTitleDataListener
{
public:
    // Bars on screen after a period change (and a goods change of a multi-chart cell), and
    // after a goods change of the small charts (chart types 1, 4 and 9).
    static constexpr int kDefaultBarsShown = 100;
    static constexpr int kSmallChartBarsShown = 80;

    CBlockKLine(CPage* pPage = nullptr, CPageItem* pItem = nullptr);
    ~CBlockKLine() override;

    // Page-framework operations.
    // The base's keys, then "klinetype" and "enablexmove"; reads the chart layout.
    void SetParamers(const PageParamMap& params) override;
    // The base, then the ex-rights button's image and the tip bubbles anew.
    void OnSkinChanged() override;
    // 1 when anything changed: the same goods with the same ex-rights mode returns 0 at once.
    int SetGoods(DWORD dwGoodsID) override;
    // Asks the series again: a link lost and found again sends the pushes on the new one.
    void OnAfterLogin(int nFlag) override;
    // 3063 from the page: the data type (wParam) and period (lParam) to show.
    LRESULT DoMessage(UINT nMsg, WPARAM wParam, LPARAM lParam) override;
    void _RequestData() override;
    void _DeleteSocketData() override;
    void Draw(CDC* pDC) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    void SetRect(const CRect& rc) override;
    void SetVisible(BOOL bVisible) override;
    void LeaveScreen() override;

    // Chart-block operations.
    // Ignored when either is 0; a new pair goes back to 100 bars at the newest bar.
    void SetDataType(short nDataType, short nPeriod) override;
    void ZoomOut() override;
    void ZoomIn() override;
    // (chart width - 2) / (bars shown + right margin).
    double GetBarWidth() override;
    void DrawPanes(CDC* pDC) override;
    void DrawExtra(CDC* pDC) override;
    void DrawOverlays(CDC* pDC) override;
    void CalcTimeAxis() override;
    // The series' held bars to valid begin on; the blank records before it zeroed. Notes the
    // first bar that differs from what the buffer held in the bar log.
    void LoadBars(int bInvalidate, int = 0, int = 0, int = 0) override;
    int GetRequestCount() override;
    void AllocBars(int nCount) override;
    void UpdateValueWnd() override;
    // Whether any pane's scale moved; nothing for an empty or inverted range.
    virtual int _CalcInd(int nBegin, int nEnd);
    void SetChartType(int nChartType) override;

    // Series and quote listeners.
    void OnDataUpdate(CData* pData) override;
    void OnDataDelete(CData* pData) override;
    void OnValueDataChanged(DWORD dwGoodsID) override;
    // The news provider's titles changed.
    void OnNewsTitleUpdated() override;

    // Bars kept free right of the newest bar: 0 on chart types 3 and 5, else bars shown / 20
    // when above 9, else 6.
    int GetRightMargin() const;
    // Window of bars: end drawn 0 or past the count becomes the count; first drawn bars shown
    // before it, or 0 with end drawn min(bars shown, count).
    void ClampWindow();
    // The view after a change of data or window: time axis, panes' ranges, axis, cross-hair,
    // value window and indicators.
    void UpdateView();
    // The quick repaint: the live layer from the extra layer with the cross-hair time label and
    // the pane titles, copied to the DC.
    void RedrawTopLayer(CDC* pDC);

    // The chart layout of the chart type (file or default) into panes; Self\L2SysInd.dat.
    void ReadChartLayout();
    // The panes to the chart type's layout file (nothing for chart type 6); false when the file
    // could not be written (the old one stays).
    bool WriteChartLayout();
    // The layout file of the chart type; empty for chart type 6.
    CString GetLayoutFilePath() const;
    // Whether the chart type's layout is read from its file.
    bool ReadsLayoutFile() const;
    void BuildDefaultLayout();

    // The marks from their data (news titles, dividend and split records, the positions
    // chart's trades), laid out in the price pane; only while the window exists.
    void RebuildMarks();
    void RebuildTradePlanMarks();
    // Every mark manager gets the price pane's plot (the chart rectangle without panes).
    void LayoutMarks();
    COverlayItemManager& GetNewsMarks() { return m_newsMarks; }
    COverlayItemManager& GetTradePlanMarks() { return m_tradePlanMarks; }
    COverlayBigEventManager& GetEventMarks() { return m_eventMarks; }
    COverlayItemManager& GetPositionMarks() { return m_positionMarks; }

    // ---- Ex-rights modes, trade plans, mark tips (BlockKLineCQ.cpp, BlockKLineMarks.cpp) ----
    // The ex-rights mode (0 as traded, 1 and 2 the two adjustments): modes of 3 and above are
    // refused; the current mode reloads only while no bars are loaded.
    void SetCQType(int nType);
    BYTE GetCQType() const { return m_byExRights; }
    // The ex-rights button's click: 0 becomes 2, anything else 0.
    void OnBtnClickCQ(CButtonUI* pButton);
    // No marks, news titles, bars or ranges; the calculators and panes bound to the goods anew.
    void ResetExRights(DWORD dwGoodsID);
    // The plan being made (the manager's) into its mark, with the margin it needs.
    void RefreshPendingPlan();
    void RefreshTradePlans();
    // On only for the main chart's day bars in ex-rights mode 2; reads off elsewhere.
    BOOL IsTradePlanEditMode() const;
    void SetTradePlanEditMode(BOOL bOn);
    // The current big event's tip at the rectangle (client coordinates); an empty rectangle or
    // an open news reader hides it.
    void ShowBigEventTip(const CRect& rc);
    // Messages 11, 3088, 3089, 3178 and 3180; true when the base must not see the message.
    bool DoMarkMessage(UINT nMsg, WPARAM wParam, LPARAM lParam, LRESULT& lResult);
    // The positions chart's day-bars tip of a position mark.
    void ShowChiCangTip(const CString& strText, const CRect& rc) override;
    // The bar where the plan's holding period ends (from bar 0 without a start date).
    int DraftPlanEndBar(const CTradePlanData& plan);
    // The mark images into the chart image table.
    void ReloadMarkSkin();
    // The page's big events of the goods: taken, with the marks rebuilt and repainted, when
    // they differ from the block's.
    void SetBigEvents(const CSortArray<news::CNewsTitle>& arrEvents);
    // The goods' big events (the page hands them) and the one whose tip shows.
    CSortArray<news::CNewsTitle> m_arrBigEvents{0};
    news::CNewsTitle m_curBigEvent;

    // "MLineTip.ini" in the user's data folder, section given.
    static int ReadLineTipIni(LPCSTR lpszKey, LPCSTR lpszSection);
    static void WriteLineTipIni(LPCSTR lpszSection, LPCSTR lpszKey, int nValue);

    // The caption of a data type and period ("日K", "5分" ...); empty for other pairs.
    static CString PeriodCaption(short nDataType, short nPeriod);

    // ---- Pane buttons and indicator switching.
    // Button i serves pane i from the top (ten at most), 2 pixels left of the pane's right
    // edge on its top; shown for a pane with a formula (chart type 8: only the position
    // indicator's pane). None on chart types 1, 2, 4, 6, 7 and 9. The ex-rights button goes to
    // the date row's left end.
    void PlacePaneButtons();
    // The buttons' image and click for the chart type (the explanation on chart type 8).
    void RefreshPaneButtonImages();
    void OnPaneButtonClick(CButtonUI* pButton);
    void OnPaneExplainClick(CButtonUI* pButton);
    CButtonUI* GetPaneButton(int i) const;
    // The tab bar's change: "MLX" on either side only switches the signature colouring;
    // otherwise the name to remove leaves the price pane (price-pane indicators) or its lowest
    // pane, the name to add goes to the price pane or a new pane at the bottom. The layout is
    // written in every case.
    void SwitchIndicator(const CString& strAdd, const CString& strRemove);
    // K-line type 4 (on) or 1, kept in "MLXStatus".
    void SetSignatureMode(BOOL bOn);
    // The panes' indicator names from the top (the price pane's only while "showma" is on),
    // then "MLX" while the signature colouring is on.
    void GetPaneIndNames(CStringArray& arrNames) const;

    // ---- Drawing tools.
    // The block as the drawing manager sees it.
    IDrawChartHost* GetDrawHost() const;
    // The drawing manager when it is this block's; null otherwise.
    CDrawToolManager* GetDrawManager() const;
    // The drawings switch to the manager and the record of the goods and period loaded.
    void ReloadDrawings();
    // The drawing palette, made on the first request; null before.
    CDlgDrawToolMenu* GetDrawMenu() const { return m_pDrawMenu.get(); }
    // Makes the palette when there is none and shows it beside the chart.
    void ShowDrawPalette();
    // The preview of the object being drawn or moved over the clean chart.
    void RedrawDrawingPreview();

    // ---- Keys and mouse.
    // Chart types 0, 2, 6, 7 and 8: Left and Right move the cross-hair (scrolling one bar at
    // the window's ends), Home and End put it on the first and last drawn bar, Up and Down
    // zoom, Escape hides a shown history popup, else the cross-hair; Space switches the price
    // pane's lines and tells the page, returning FALSE so that the page hears it too.
    BOOL HandleKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) override;
    // End, Home and the arrows on chart types 0, 6, 7 and 8: the window clamped and redrawn.
    BOOL HandleKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags) override;
    void MouseMove(UINT nFlags, CPoint pt) override;
    void MouseLeave() override;
    void MouseHover(UINT nFlags, CPoint pt) override;
    // Presses start the drags: the date row scrolls (with "enablexmove"), a pane's lower
    // border moves (chart types 0, 6 and 7), else the marks, buttons and the base.
    void LButtonDown(UINT nFlags, CPoint pt) override;
    // A release ends a drag; a moved border changes only the panes' rectangles, so the next
    // layout brings the weights' heights back. The next data update repaints the window.
    void LButtonUp(UINT nFlags, CPoint pt) override;
    // The menu over a selected range: "区间统计" (the statistics dialog) or "放大" (the
    // window becomes the range).
    void OnRangeSelected(int nStart, int nEnd) override;
    // The pane whose lower border band (bottom - 1 to bottom + 2) holds the point, the last
    // pane excepted; -1 for none.
    int BorderPaneAt(CPoint pt) const;
    // Where a border drag may go: 30 pixels inside the outer edges of its two panes.
    CRect BorderDragLimits() const;
    int m_nDragAnchor = 0;
    int m_nBorderPane = -1;
    CChartPane* m_pBorderUpper = nullptr;
    CChartPane* m_pBorderLower = nullptr;
    CPoint m_ptBorderPress;

    // Fields the tests and the page read.
    int m_nDragMode = -1;
    int m_nTradePlanMargin = 0;
    BOOL m_bEnableXMove = FALSE;
    BOOL m_bRepaintPending = FALSE;
    short m_nPriceScaleType = 0;
    // The series' stamp and the goods' update counters at the last request or update.
    int m_nSeriesStamp = -1;
    int m_pnGoodsStamp[3] = {-1, -1, -1};
    // Where the last load put the first held bar.
    int m_nLoadedBegin = -1;
    // The series, its rebuild count and the bars held at the last load of the buffer.
    const CNewDayData* m_pLoadedSeries = nullptr;
    int m_nLoadedRebuild = 0;
    int m_nLoadedHeld = 0;
    // Set by _CalcInd once the panes calculated their indicators and with them their scales.
    bool m_bPaneScalesFresh = false;
    news::CNewsTitleData_Socket* m_pNews = nullptr;
    CSortArray<news::CNewsTitle> m_arrNews{0};
    CButtonUI* GetExRightsButton() const { return m_pExRights.get(); }
    CTipMulti* GetPaneTip() const { return m_pPaneTip; }
    CTipMulti* GetEventTip() const { return m_pEventTip; }

protected:
    afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
    afx_msg void OnLButtonDblClk(UINT nFlags, CPoint point);
    afx_msg void OnKillFocus(CWnd* pNewWnd);
    afx_msg void OnShowWindow(BOOL bShow, UINT nStatus);
    afx_msg void OnCaptureChanged(CWnd* pWnd);
    afx_msg LRESULT OnDrawToolCommand(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnTextEditEnded(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    // Reference price, day high and low from the goods (the caller holds its lock).
    void ReadGoodsPrices(CGoods* pGoods, bool bFromValue);
    // Count, capacity, valid range and the bars from the series.
    void RefreshBars();
    // The stamps the next update compares with.
    void TakeStamps(CGoods* pGoods);
    bool StampsChanged(CGoods* pGoods) const;
    // Applies a new number of bars shown (zoom).
    void ApplyZoom(unsigned int nShown);
    void RequestNews();
    void HideTips();
    // The small digit's width of the skin, for the time labels' room.
    int DigitWidth();
    void CalcDayAxis(std::vector<TimeLabel>& labels);
    void CalcMinuteAxis(std::vector<TimeLabel>& labels);
    // The bar under column x without clamping to the valid bars.
    int RawIndexAt(int x);

    // Input helpers.
    void KeepTradePlanEditMode();
    int BarColumn(int nBar);
    void PutCursorAt(int x, int y);
    void MoveCrossHairByKey(bool bLeft);
    bool DateRowHit(CPoint pt) const;
    void ShowPaneTip(CPoint pt);
    void ShowMarkTip(COverlayItem* pMark);
    void OpenMark(COverlayItem* pMark);
    void RedrawTopLayerNow();
    void DrawBorderGuide(int y);
    void EndDrag();
    void RepaintNow();
    CMenu m_rangeMenu;

    // The pane a pane button serves; null when it has gone.
    CChartPane* PaneOfButton(const CButtonUI* pButton) const;

    // News, report and ex-rights marks; trade plans; big events; the positions chart's trades.
    COverlayItemManager m_newsMarks;
    COverlayItemManager m_tradePlanMarks;
    COverlayBigEventManager m_eventMarks;
    COverlayItemManager m_positionMarks;
    std::array<std::unique_ptr<CButtonUI>, 10> m_paneButtons;
    std::unique_ptr<CButtonUI> m_pExRights;
    CTipMulti* m_pPaneTip = nullptr;
    CTipMulti* m_pEventTip = nullptr;
    int m_nDigitWidth = 0;
    BOOL m_bTradePlanEdit = FALSE;
    std::unique_ptr<CKLineDrawHost> m_pDrawHost;
    // After the host, so that it goes first: the palettes command through the host.
    std::unique_ptr<CDlgDrawToolMenu> m_pDrawMenu;
};

// The creator of the page factory ("blockkline").
CBlockWnd* NewBlockKLine(CPage* pPage, CPageItem* pItem);
