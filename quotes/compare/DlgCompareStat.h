#pragma once
// CDlgCompareStat: the interval statistics of the two-stock comparison page ("比一比统计").
// When a range is dragged on one of the page's charts, the dialog lists fifteen figures of that
// interval for both stocks side by side (bars, previous close, close, change, high, low,
// average price, turnover, volume, amount, net capital flow, circulating shares, amplitude,
// balance price, the market's change), computed from the bars the two charts already hold:
// day-type bars in the K-line view, minute records in the minute view. Four arrow buttons move
// the interval's start and end bar by bar (bars found in the left chart).
//
// The K-line chart has an interval statistics dialog of its own; this one only compares.
#include "core/series/DayRecord.h"
#include "core/series/IntervalStats.h"
#include "platform/win/mfc/AfxWin.h"
#include "platform/win/mfc/Dialog.h"
#include "ui/xml/ButtonUI.h"

#include <memory>
#include <vector>

class CGoods;
class IChartSurface;

#define IDD_COMPARE_STAT 366

class CDlgCompareStat : public CDialog
{
public:
    enum : int
    {
        kRows = 16,
        kCells = 16,
        kWidth = 350,
        kHeight = 450,
        kRowHeight = 23,
    };
    // Rows of both columns.
    enum : int
    {
        ROW_NAME = 0,
        ROW_COUNT,
        ROW_PREV_CLOSE,
        ROW_CLOSE,
        ROW_CHANGE,
        ROW_HIGH,
        ROW_LOW,
        ROW_AVERAGE,
        ROW_TURNOVER,
        ROW_VOLUME,
        ROW_AMOUNT,
        ROW_NET_FLOW,
        ROW_SHARES,
        ROW_AMPLITUDE,
        ROW_BALANCE,
        ROW_MARKET,
    };
    static constexpr COLORREF kFallColor = RGB(0, 190, 0);

    struct Cell
    {
        CString strText;
        CString strUnit;
        COLORREF clr = 0;
    };

    explicit CDlgCompareStat(CWnd* pParent = nullptr);
    ~CDlgCompareStat() override;

    // Stores the two charts (same kind) and the interval, recalculates and runs the dialog
    // modally; the range was drawn on the left chart when bDrawnOnLeft.
    INT_PTR Setup(IChartSurface* pLeft, IChartSurface* pRight, BOOL bDrawnOnLeft,
                  const RECT& rcRange, DWORD dwStart, DWORD dwEnd);
    // Setup without running the dialog.
    void Prepare(IChartSurface* pLeft, IChartSurface* pRight, BOOL bDrawnOnLeft,
                 const RECT& rcRange, DWORD dwStart, DWORD dwEnd);

    // Every cell "-", the header anew, both columns from their charts.
    void Recalculate();
    void CalcKLineColumn(IChartSurface* pChart, Cell* pColumn);
    void CalcMinuteColumn(IChartSurface* pChart, Cell* pColumn);

    // The close of the bar before the start bar, or the start bar's open at the chart's start.
    static double GetPrevClose(const IChartSurface& chart, int nStart);
    // The price at which the interval's chips, spread over a price grid bar by bar from each
    // bar's average price and turnover, divide in half; 0 when there is none.
    static double BalancePrice(const CFDay* pBars, int nCount, double dShares,
                               const CGoods* pGoods);
    // The index's change over the interval ("%.02f%%(沪)" or "(深)") for a stock of the goods
    // table, from the index's shared series of that data type and period; the cell is left as
    // it is when the index, its series or the interval's bars are missing.
    void FormatMarketChange(const CGoods& goods, short nDataType, short nPeriod, Cell& cell) const;

    // The arrows: the new start or end bar of the left chart, when the move is allowed.
    void OnStartEarlier();
    void OnStartLater();
    void OnEndEarlier();
    void OnEndLater();

    // State, for the page and tests.
    DWORD GetStartTime() const { return m_dwStart; }
    DWORD GetEndTime() const { return m_dwEnd; }
    const Cell& GetLeftCell(int nRow) const { return m_left[nRow]; }
    const Cell& GetRightCell(int nRow) const { return m_right[nRow]; }
    const CString& GetMismatch() const { return m_strMismatch; }
    const Cell& GetStartHeader() const { return m_startHeader; }
    const Cell& GetEndHeader() const { return m_endHeader; }
    IChartSurface* GetDrawnChart() const { return m_pDrawn; }
    CButtonUI& GetArrow(int i) { return *m_pArrows[i]; }
    // The labels of the rows.
    static const char* RowLabel(int nRow);

protected:
    BOOL OnInitDialog() override;
    afx_msg void OnPaint();
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    DECLARE_MESSAGE_MAP()

private:
    // What a column's figures come from.
    struct Column
    {
        const CGoods* pGoods = nullptr;
        int nStart = 0;
        int nEnd = 0;
        double dShares = 0;
        DWORD dwID = 0;
        double dRef = 0;
        std::vector<CFDay> bars; // nStart .. nEnd
        intervalstats::RangeSums sums;
    };
    // Start and end index in the chart, the rows every column starts with, the bars and their
    // sums by the prices given; false when the column stops there (no chart among them).
    bool BeginColumn(IChartSurface* pChart, Cell* pColumn, intervalstats::RangePrices prices,
                     Column& column);
    // Moves the start (bStart) or end to bar nIndex of the left chart when the rule allows it.
    void MoveEdge(bool bStart, int nDelta);
    void Paint(CDC* pDC, const CRect& rcClient);

    DWORD m_dwStart = 0;
    DWORD m_dwEnd = 0;
    IChartSurface* m_pLeft = nullptr;
    IChartSurface* m_pRight = nullptr;
    IChartSurface* m_pDrawn = nullptr;
    CString m_strMismatch;
    CRect m_rcRange{0, 0, 0, 0};
    Cell m_startHeader;
    Cell m_endHeader;
    Cell m_left[kCells];
    Cell m_right[kCells];
    // Start earlier, start later, end earlier, end later.
    std::unique_ptr<CButtonUI> m_pArrows[4];
    BOOL m_bTracking = FALSE;
};
