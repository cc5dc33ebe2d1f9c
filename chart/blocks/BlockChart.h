#pragma once
// CBlockChart: the common base of the K-line and minute chart blocks. It owns one goods' bar
// buffer and a stack of panes, and turns bar indexes, times and pixel columns into each other
// for everything drawn on a chart. So far: the members the panes read, the bar buffer, the pane
// list and the geometry and bar readers; the window, painting and messages come later.
#include "chart/blocks/BarRecords.h"
#include "core/quotes/ValueDataManager.h"
#include "core/series/Data.h"
#include "core/text/TradingMinutes.h"
#include "platform/tavix/CalcMLX.h"
#include "platform/tavix/CalcTWR.h"
#include "platform/wqframe/Page.h"

#include <vector>

class CChartPane;
class CXG_IndTest;

// A series drawn over the price pane beside the chart's own bars (another goods' day bars).
struct ExtraSeries
{
    int nGoodsID = 0;
    CData* pSeries = nullptr;
    IDataListener* pListener = nullptr;
};

class CBlockChart : public CBlockWnd, public IValueDataCallback, public IDataListener
{
public:
    CBlockChart(CPage* pPage = nullptr, CPageItem* pItem = nullptr);
    ~CBlockChart() override;

    // Own virtual operations, in slot order.
    virtual void SetDataType(short nDataType, short nPeriod);
    virtual void ZoomOut() {}
    virtual void ZoomIn() {}
    // (chart width, less 2 unless a minute chart) / bars shown; bars shown 0 is first made 1.
    virtual double GetBarWidth();
    virtual BOOL IsMainPane(const CChartPane* pPane) const;
    virtual BOOL IsMinuteChart() const { return FALSE; }
    virtual int GetLeftLabelWidth() const { return 75; }
    virtual int GetRightLabelWidth() const { return 50; }

    // The bar buffer: zeroed room for nCount + 100 records of the data type's kind, count
    // nCount; valid range and drawn range reset to the whole buffer. FreeBars empties it.
    void AllocBars(int nCount);
    void FreeBars();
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
    std::vector<CXG_IndTest*> GetSignalFormulas() const { return m_arrFormulas; }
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

    // Geometry.
    int IndexToX(int nBar);
    int XToIndex(int x);
    // The column of the first valid bar whose time is at least t (unsigned); -1 when none.
    int TimeToX(MINUTEKEY t);
    MINUTEKEY TimeAtX(int x);
    // Lower bound of t among the valid bars but the last (unsigned times): the first bar whose
    // time is at least t, else the last valid bar; -1 without bars, for t 0 or an empty range.
    int FindBarByTime(MINUTEKEY t);
    int MainValueToY(double dValue);
    double MainYToValue(int y);

    // Bar readers: 0 outside the valid range (time and close also answer at valid end while it
    // is below the count).
    MINUTEKEY GetTime(int i) const;
    double GetOpen(int i) const;
    double GetHigh(int i) const;
    double GetLow(int i) const;
    double GetClose(int i) const;
    double GetVolume(int i) const;
    double GetAveragePrice(int i) const;

    // A stored negative value is first reset to 0.
    int GetFirstDrawn();
    int GetEndDrawn();
    int GetBeginIndex();
    int GetEndIndex();

    // Bar buffer.
    void* m_pBars = nullptr;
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
};
