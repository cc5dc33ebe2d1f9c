#pragma once
// CTriangleTool: the base of the objects drawn in several press-drag-release steps, and the
// triangle itself ("TriangleTool", "三角形"). The figure is a list of line items, one per step,
// each with its two points kept as screen points and as (time, price) data. The first press
// and drag make item 0 (the base line A-B); the next makes item 1, whose second point is the
// third anchor. Subclasses draw the items their own way.
#include "drawing/BoxTool.h"

#include <vector>

struct CLineItem
{
    int nIndex = 0;
    int x1 = 0;
    int y1 = 0;
    int x2 = 0;
    int y2 = 0;
    // Set when the item's step ended.
    int nDone = 0;
    int nTime1 = 0;
    int nTime2 = 0;
    double dPrice1 = 0.0;
    double dPrice2 = 0.0;

    // An item counts as present once its first point is set.
    bool HasStart() const { return x1 != 0 || y1 != 0; }
};

class CTriangleTool : public CBoxTool
{
public:
    CTriangleTool();
    ~CTriangleTool() override = default;

    // While item 0 is not done the press attaches the shared DC; later steps keep it.
    void OnLButtonDown(CWnd* pWnd, int x, int y) override;
    // The select tool's move test: no manager check.
    void OnMouseMove(UINT nFlags, int x, int y) override;
    // Ends the step; the shared DC goes back only when the last item is done.
    void OnLButtonUp(CWnd* pWnd) override;
    int IsComplete() override;
    void BeginDrag(int x, int y) override;
    void DragTo(UINT nFlags, int x, int y) override;
    void EndDrag() override;

    CBoxTool* Clone() const override { return new CTriangleTool(*this); }
    BOOL IsBigEnough() override { return TRUE; }
    void DrawHandles(CDC* pDC) override;
    // 1 an item's first point (item 1 has none), 2 a second point, 3 the body, 0 nothing.
    int HitTest(int x, int y) override;
    // Acts on the item the last press picked: part 1 its first point, part 2 its second;
    // any other part shifts every item from where it was at the press.
    void Move(int x, int y, int nPart, int x1, int y1, int x2, int y2, int dx, int dy) override;
    using CBoxTool::GetAnchors;
    // Item 0's points.
    void GetAnchors(int& x1, int& y1, int& x2, int& y2) const override;
    // Picks the item a move at the press point acts on and returns its points.
    void GetAnchorsAt(int x, int y, int& x1, int& y1, int& x2, int& y2) override;
    void DrawShape(CDC* pDC, CPen* pPen, CPen* pDotPen, int nLabels, int nDragging) override;
    void ScreenToData(int nWhich) override;
    void DataToScreen(int nWhich) override;
    const char* ClassName() const override { return "TriangleTool"; }
    const char* DisplayName() const override { return "三角形"; }
    int ReadJson(const json::Object* pObject) override;
    void WriteJson(CString& strText) const override;

    // One item of the figure; item 0 empties the recorded segments first.
    virtual void DrawItem(int i, CDC* pDC, CPen* pPen, CPen* pDotPen, int nLabels, int nDragging);
    // The step protocol per item: true for the first item not done, which acts like a
    // two-anchor object's drag; a done item is only redrawn.
    virtual bool BeginItem(int i, int x, int y);
    virtual bool DragItem(int i, int x, int y);
    virtual bool EndItem(int i);
    // which: 0 both points, 1 the first, 2 the second.
    virtual void ItemScreenToData(int i, int nWhich);
    virtual void ItemDataToScreen(int i, int nWhich);

    const std::vector<CLineItem>& GetItems() const { return m_arrItems; }
    std::vector<CLineItem>& Items() { return m_arrItems; }
    int GetSelectedItem() const { return m_nSelectedItem; }

protected:
    bool HasItem(int i) const { return i >= 0 && i < static_cast<int>(m_arrItems.size()); }
    // The done item i drawn again on the shared DC.
    void RedrawItem(int i);
    // The 7 x 7 square of a three-anchor object's point, where it meets the plot.
    bool HitItemSquare(int xPoint, int yPoint, int x, int y) const;

    std::vector<CLineItem> m_arrItems;
    // The item whose step a press began; moves before the next press leave the next item be,
    // so only the finished items show between the steps.
    int m_nStepItem = -1;
    // Every item's two points at the start of a move.
    std::vector<RECT> m_arrSavedRects;
    int m_nSelectedItem = -1;
};

// Bar difference of two bars as the saved forms keep it: a 16-bit signed number.
inline int DrawBarDiff(int nBarTo, int nBarFrom)
{
    return static_cast<short>(static_cast<unsigned short>(nBarTo - nBarFrom));
}

// A line drawn straight onto the DC, not recorded for hit tests.
void DrawDirectLine(CDC* pDC, CPen* pPen, int x1, int y1, int x2, int y2);
// A text with its top-left corner at (x, y), over what lies below it.
void DrawToolTextOut(CDC* pDC, int x, int y, const CString& strText);
// A text whose bottom edge lies on the plot's bottom and whose left edge is at x; returns the
// text's right end (x when nothing is drawn).
int DrawBottomText(CDC* pDC, const RECT& rcPlot, int x, const CString& strText);
