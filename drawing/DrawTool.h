#pragma once
// CDrawTool: the mouse protocol every drawing tool follows (press, drag, release), the one
// device context all tools draw their previews on, and CSelectTool, the tool that moves an
// existing object or one of its anchors.
#include "drawing/DrawToolsPanel.h"
#include "platform/win/gdi/Dc.h"
#include "platform/win/gdi/GdiObject.h"

class CWnd;
class CBoxTool;

// The device context of the preview being drawn, with its solid and dotted pen in the skin
// colour "pic_tool", its clip region (the plot rectangle) and the pen and font that were
// selected before the drag. At most one tool holds it, from a press to the end of its drag.
class CDrawToolDC
{
public:
    CDrawToolDC() = default;
    ~CDrawToolDC();
    CDrawToolDC(const CDrawToolDC&) = delete;
    CDrawToolDC& operator=(const CDrawToolDC&) = delete;

    bool IsAttached() const { return m_pDC != nullptr; }
    // Takes the chart's back buffer, or a window DC of pWnd when the chart has none.
    void Attach(IDrawToolsPanel* pPanel, CWnd* pWnd);
    // Gives the context back (a window DC to the window it came from).
    void Release(CWnd* pWnd);
    // A fresh preview: the pens and clip of the plot rectangle, the solid pen and the font
    // "smallint" selected (what was selected remembered), the text colour given.
    void BeginPreview(IDrawToolsPanel* pPanel, COLORREF clrText);
    // The remembered pen (when it is still a live pen) and font back; pens and clip deleted.
    void EndPreview();
    // The clip region selected for one preview step and taken off after it.
    void SelectClip();
    void UnselectClip();

    CDC* GetDC() { return m_pDC; }
    CPen* GetSolidPen() { return &m_penSolid; }
    CPen* GetDotPen() { return &m_penDot; }

private:
    void DeleteObjects();

    // The chart's back buffer (not owned) or m_dcWindow.
    CDC* m_pDC = nullptr;
    CDC m_dcWindow;
    HWND m_hWndDC = nullptr;
    CPen m_penSolid;
    CPen m_penDot;
    CRgn m_rgnClip;
    HGDIOBJ m_hOldPen = nullptr;
    HGDIOBJ m_hOldFont = nullptr;
};

// The program's one preview context.
CDrawToolDC& GetDrawToolDC();

class CDrawTool
{
public:
    CDrawTool() = default;
    virtual ~CDrawTool() = default;

    // Attaches the shared DC and starts the drag at (x, y).
    virtual void OnLButtonDown(CWnd* pWnd, int x, int y);
    // Drags to (x, y) while the shared DC is held and the point lies in the plot.
    virtual void OnMouseMove(UINT nFlags, int x, int y);
    // Ends the drag and gives the shared DC back.
    virtual void OnLButtonUp(CWnd* pWnd);
    virtual int IsMultiStep() { return 0; }
    virtual int IsComplete() { return 1; }
    virtual void BeginDrag(int /*x*/, int /*y*/) {}
    virtual void DragTo(UINT /*nFlags*/, int /*x*/, int /*y*/) {}
    virtual void EndDrag() {}

    IDrawToolsPanel* GetManager() const { return m_pManager; }

protected:
    bool IsInPlot(int x, int y) const;

    IDrawToolsPanel* m_pManager = nullptr;
};

class CSelectTool : public CDrawTool
{
public:
    explicit CSelectTool(IDrawToolsPanel* pManager);

    void OnMouseMove(UINT nFlags, int x, int y) override;
    int IsMultiStep() override { return m_nStepMode; }
    int IsComplete() override { return 1; }
    void BeginDrag(int x, int y) override;
    void DragTo(UINT nFlags, int x, int y) override;
    void EndDrag() override;

    void SetManager(IDrawToolsPanel* pManager) { m_pManager = pManager; }
    // The object the drags act on (not owned) and its part: 1 first anchor, 2 second, 3 body.
    void Select(CBoxTool* pObject, int nPart);
    CBoxTool* GetSelected() const { return m_pSelected; }
    int GetPart() const { return m_nPart; }
    void SetPart(int nPart) { m_nPart = nPart; }

private:
    void DrawSelected();

    int m_nStepMode = 0;
    CBoxTool* m_pSelected = nullptr;
    int m_nPart = 0;
    POINT m_ptPress{};
    int m_nPressX1 = 0;
    int m_nPressY1 = 0;
    int m_nPressX2 = 0;
    int m_nPressY2 = 0;
};
