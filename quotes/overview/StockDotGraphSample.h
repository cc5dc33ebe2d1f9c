#pragma once
// CStockDotGraphSample: a column chart of daily values around a zero line (net inflow up in the
// rise colour, outflow down in the fall colour) under a title with its unit and legend, with a
// tip per day giving the value, the date and the weekday. The scale is symmetric around 0. A
// plain class: its owner block makes it anew whenever its size or its data change and hands it
// the mouse. The empty hooks are where a sibling graph adds grid lines or axes.
#include "core/series/MajorCapitalFlows.h"
#include "platform/win/base/Collections.h"
#include "platform/win/gdi/Dc.h"
#include "platform/win/base/Geometry.h"
#include "platform/win/base/String.h"

class CBlockWnd;

class CStockDotGraphSample
{
public:
    struct TipItem
    {
        CRect rc;
        CString strText;
        double dValue = 0;
    };

    explicit CStockDotGraphSample(CBlockWnd* pOwner);
    virtual ~CStockDotGraphSample();
    CStockDotGraphSample(const CStockDotGraphSample&) = delete;
    CStockDotGraphSample& operator=(const CStockDotGraphSample&) = delete;

    virtual int Init(int /*nFlag*/) { return 1; }
    // One tip item per value, when there are none yet.
    virtual void BuildTips();
    virtual void Draw(CDC* pDC);
    // Shows the tip of the first item under the point.
    virtual void OnMouseMove(CPoint pt);
    virtual void OnMouseHover(CPoint /*pt*/) {}
    virtual void DrawBackground(CDC* /*pDC*/, const CRect& /*rcPlot*/, int /*nFlag*/) {}
    virtual void DrawGrid(CDC* /*pDC*/) {}
    virtual void DrawBars(CDC* pDC);
    virtual void DrawAxis(CDC* /*pDC*/) {}
    virtual void DrawTitle(CDC* pDC);
    virtual void DrawNoData(CDC* pDC);
    virtual void DrawExtra(CDC* /*pDC*/) {}

    // The values' scale: the largest magnitude both ways (0 for none or zeros only).
    void ComputeScale();
    // The y of a value in the plot; a value other than 0 never lands on the middle row.
    int ValueToY(double dValue) const;
    // The x range of column i for the current number of values.
    void ColumnX(int i, int& nLeft, int& nRight) const;
    int Pitch() const;

    CBlockWnd* m_pOwner;
    int m_nSlotWidth = 0; // pitch reserved for one day; 0 not set
    CRect m_rcPlot;
    CRect m_rcTitle;
    double m_dMax = 0;
    double m_dMin = 0;
    CString m_strTitle;
    CPtrArray m_arrTips; // TipItem*, owned
    CArray<CMajorCapitalInOut, const CMajorCapitalInOut&> m_arrValues;

private:
    void FreeTips();
};

// "日" to "六" for a calendar date yyyymmdd, "?" for 0 or any date that is not one.
CString WeekdayText(DWORD dwDate);
