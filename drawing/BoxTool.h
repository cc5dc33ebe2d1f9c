#pragma once
// CBoxTool: the base of every drawn object, and the rectangle itself ("BoxTool", "矩形"). An
// object keeps its two anchors as chart data (bar time and price), which is what is saved and
// what survives scrolling and zooming, and as screen points, which are computed from the data
// before every paint. Only segments drawn through DrawLine can be hit.
#include "core/text/JsonModel.h"
#include "drawing/DrawTool.h"
#include "platform/win/base/String.h"

#include <vector>

class CBoxTool : public CDrawTool
{
public:
    CBoxTool();
    ~CBoxTool() override = default;

    int IsMultiStep() override { return m_nStepMode; }
    void BeginDrag(int x, int y) override;
    void DragTo(UINT nFlags, int x, int y) override;
    void EndDrag() override;

    // A new object of the same class with every field copied.
    virtual CBoxTool* Clone() const;
    // The final drawing, in the inverse colour when selected.
    virtual void Draw(CDC* pDC, BOOL bSelected);
    // More than 5 pixels between the anchors one way or the other.
    virtual BOOL IsBigEnough();
    virtual void DrawHandles(CDC* pDC);
    // 1 and 2 the anchors' squares, 3 the body, 0 nothing.
    virtual int HitTest(int x, int y);
    virtual BOOL HitBody(int x, int y);
    virtual void Move(int x, int y, int nPart, int x1, int y1, int x2, int y2, int dx, int dy);
    virtual void GetAnchors(int& x1, int& y1, int& x2, int& y2) const;
    // The anchors a move that starts with a press at (x, y) acts on; objects of several parts
    // pick the part here.
    virtual void GetAnchorsAt(int /*x*/, int /*y*/, int& x1, int& y1, int& x2, int& y2)
    {
        GetAnchors(x1, y1, x2, y2);
    }
    // Draws a segment and records it for the hit test.
    virtual void DrawLine(CDC* pDC, CPen* pPen, int x1, int y1, int x2, int y2);
    virtual void ResetColor();
    virtual void DrawShape(CDC* pDC, CPen* pPen, CPen* pDotPen, int nLabels, int nDragging);
    // From (x1, y1) through (x2, y2) to the plot's edge (straight down when x1 = x2).
    virtual void RayToEdge(int x1, int y1, int x2, int y2, CDC* pDC, CPen* pPen, int nLabels,
                           int nDragging);
    // The part of the line through both points that lies in the plot.
    virtual void FullLine(int x1, int y1, int x2, int y2, CDC* pDC, CPen* pPen, int nLabels,
                          int nDragging);
    // which: 0 both anchors, 1 the first, 2 the second.
    virtual void ScreenToData(int nWhich);
    virtual void DataToScreen(int nWhich);
    virtual const char* ClassName() const { return "BoxTool"; }
    virtual const char* DisplayName() const { return "矩形"; }
    virtual void SetManager(IDrawToolsPanel* pManager) { m_pManager = pManager; }
    // Reads a saved item; 1, or 0 for a null object. Missing or mistyped members read as 0.
    virtual int ReadJson(const json::Object* pObject);
    // The saved members without braces; subclasses append theirs, each after a comma.
    virtual void WriteJson(CString& strText) const;
    // The slope between the anchors, drawn above and left of the first.
    virtual void SlopeLabel(CDC* pDC);

    // The slope label's text for the current anchors.
    CString SlopeText();
    // End points of the segments of the last drawing, two per segment.
    const std::vector<POINT>& GetDrawnSegments() const { return m_arrSegments; }
    void ClearLabelRect() { ::SetRectEmpty(&m_rcLabel); }
    const RECT& GetLabelRect() const { return m_rcLabel; }

    // The anchors as data, for the tools built on this base and for tests.
    void SetData(int nTime1, double dPrice1, int nTime2, double dPrice2);
    int GetTime1() const { return m_nTime1; }
    int GetTime2() const { return m_nTime2; }
    double GetPrice1() const { return m_dPrice1; }
    double GetPrice2() const { return m_dPrice2; }
    COLORREF GetColor() const { return m_clrColor; }
    void SetColor(COLORREF clr) { m_clrColor = clr; }
    short GetVersion() const { return m_nVersion; }
    int GetLineWidth() const { return m_nLineWidth; }
    int GetLineStyle() const { return m_nLineStyle; }
    void SetLine(int nStyle, int nWidth)
    {
        m_nLineStyle = nStyle;
        m_nLineWidth = nWidth;
    }

protected:
    // One preview step on the shared DC, clipped to the plot.
    void DrawPreview(int nDragging);
    bool GetPlot(RECT& rect) const;

    int m_nStepMode = 0;
    int m_nLineWidth = 1;
    int m_nLineStyle = PS_SOLID;
    int m_x1 = 0;
    int m_y1 = 0;
    int m_x2 = 0;
    int m_y2 = 0;
    RECT m_rcLabel{};
    int m_nTime1 = 0;
    int m_nTime2 = 0;
    double m_dPrice1 = 0.0;
    double m_dPrice2 = 0.0;
    COLORREF m_clrColor;
    short m_nVersion = 3;
    std::vector<POINT> m_arrSegments;
};

// The distance from (x, y) to the segment (x1, y1)-(x2, y2), in real arithmetic.
double PointToSegmentDistance(double x, double y, double x1, double y1, double x2, double y2);

// Members of a saved item. An integer reads only from a number without a fraction that fits an
// int, a real from any number; anything else (a string "12" too) is refused: false and 0.
bool ReadDrawJsonInt(const json::Object& object, const char* pszName, int& nOut);
bool ReadDrawJsonReal(const json::Object& object, const char* pszName, double& dOut);
// A string member; false and empty text otherwise.
bool ReadDrawJsonString(const json::Object& object, const char* pszName, CString& strOut);

// The skin colour "pic_tool", the colour of tools and of objects without a saved colour.
COLORREF GetDrawToolColor();
