#pragma once
// CStockDotGraph: the small bar chart of the fundamental diagnosis tabs. One series of dated
// values in one of three modes fixed at construction: 0 quarterly main business revenue (in
// 10 000 yuan), 1 daily main-capital net flow around a zero line, 2 the quarterly share held by
// institutions. The owner block fills the series of the mode, sets the plot and title
// rectangles, runs CalcRange, BuildTips and CalcStep once per new data set, paints it from its
// own Draw and hands it the mouse moves over the plot for the hover tips.
//
// Values are read from server text: the fill routines drop the ones that are not finite, and
// the grid is left out whenever its steps could not advance (no range, a plot no taller than
// the top margin, a step that is not a positive number); bars and labels are drawn all the
// same.
#include "core/series/MajorCapitalFlows.h"
#include "platform/win/base/Collections.h"
#include "platform/win/base/Geometry.h"
#include "platform/win/base/String.h"
#include "platform/win/gdi/Dc.h"

class CImage;
class CWnd;

// One quarter of revenue: date yyyymmdd (a quarter end), value in 10 000 yuan.
struct CCompanyGrow
{
    INT32 m_nDate = 0;
    double m_dValue = 0;
};

// One quarter of institutional holdings: date yyyymmdd, percent of the shares.
struct CMajorCGValues
{
    INT32 m_nDate = 0;
    double m_dValue = 0;
};

// The hit area of one bar and the text shown over it.
struct CDotGraphTip
{
    CRect m_rc;
    CString m_strText;
};

class CStockDotGraph
{
public:
    enum Mode
    {
        MODE_REVENUE = 0,
        MODE_CAPITAL = 1,
        MODE_HOLDINGS = 2,
    };
    static constexpr int kFrameImages = 9;
    // The text of an empty holdings graph.
    static constexpr const char* kNoHoldingsText = "该股没有基金关注！";

    CStockDotGraph(int nMode, CWnd* pOwner);
    virtual ~CStockDotGraph();
    CStockDotGraph(const CStockDotGraph&) = delete;
    CStockDotGraph& operator=(const CStockDotGraph&) = delete;

    virtual void Draw(CDC* pDC);
    // The range of the values: from 0 for positive data, symmetric around 0 as soon as one value
    // is negative, and always symmetric in mode 1.
    virtual void CalcRange();
    // One tip per value for the range of the moment; nothing while tips exist.
    virtual void BuildTips();
    // A quarter of the plot's height in steps, rounded to one significant digit.
    virtual void CalcStep();
    // The nine skin pieces stretched over the rectangle, or a plain fill without them.
    virtual void DrawFrame(CDC* pDC, const CRect& rc, BOOL bFill);
    virtual void DrawNoData(CDC* pDC, const CRect& rc, const CString& strText);
    virtual void DrawGrid(CDC* pDC);
    virtual void DrawBars(CDC* pDC);
    virtual void DrawXLabels(CDC* pDC);
    virtual void DrawTitle(CDC* pDC);
    virtual int ValueToY(double dValue);
    virtual void LoadSkin();
    // Shows the tip of the first bar under the point for the owner.
    virtual void OnMouseMove(UINT nFlags, CPoint point);

    void SetTitle(const CString& strTitle) { m_strTitle = strTitle; }
    // No data, no step, no tips (the owner's tip is taken away).
    void Clear();
    int GetColumnWidth(int nCount) const;

    // The series of each mode; values that are not finite are left out.
    void SetRevenue(const CArray<CCompanyGrow, const CCompanyGrow&>& arrValues);
    void SetCapitalFlows(const CArray<CMajorCapitalInOut, const CMajorCapitalInOut&>& arrValues);
    void SetHoldings(const CArray<CMajorCGValues, const CMajorCGValues&>& arrValues);

    int GetMode() const { return m_nMode; }
    // Elements of the mode's series.
    int GetCount() const;
    // Value and date of element i of the mode's series.
    double GetValue(int i) const;
    INT32 GetDate(int i) const;
    double GetMax() const { return m_dMax; }
    double GetMin() const { return m_dMin; }
    double GetStep() const { return m_dStep; }
    int GetTopMargin() const { return m_nTopMargin; }
    const CString& GetTitle() const { return m_strTitle; }
    int GetTipCount() const { return static_cast<int>(m_arrTips.GetSize()); }
    const CDotGraphTip& GetTip(int i) const
    {
        return *static_cast<const CDotGraphTip*>(m_arrTips[i]);
    }
    // The bar's horizontal extent in column i of n.
    void GetBarX(int i, int nCount, int& nLeft, int& nRight) const;
    // The y of the zero line of mode 1.
    int GetZeroLineY() const;

    // The texts the graph draws, for its labels and tips.
    static CString YLabelText(int nMode, double dValue);
    static CString XLabelText(int nMode, INT32 nDate);
    static CString TipText(int nMode, double dValue, bool bInflow);

    CRect m_rcPlot;
    CRect m_rcTitle;

private:
    void FreeTips();
    // Whether a mode-1 value at y lies on the inflow side of the zero line.
    bool IsInflowY(int y) const;
    // True when the grid's lines can be walked: a positive finite step, a range and a plot
    // taller than the top margin.
    bool CanWalkGrid() const;

    int m_nMode;
    CWnd* m_pOwner;
    double m_dMax = 0;
    double m_dMin = 0;
    double m_dStep = 0;
    const int m_nTopMargin = 8;
    CArray<CCompanyGrow, const CCompanyGrow&> m_arrRevenue;
    CArray<CMajorCapitalInOut, const CMajorCapitalInOut&> m_arrFlows;
    CArray<CMajorCGValues, const CMajorCGValues&> m_arrHoldings;
    CString m_strTitle;
    CImage* m_pFrame[kFrameImages] = {};
    CPtrArray m_arrTips; // CDotGraphTip*, owned
};
