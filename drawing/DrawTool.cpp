/*
 * Runs the press, drag and release of a drawing tool on one shared device context, and implements
 * the tool that moves an existing object. A press attaches the context and calls BeginDrag, moves
 * inside the plot call DragTo, and the release calls EndDrag before the context goes back. The
 * select tool selects its preview pen and font in BeginDrag and restores the old ones in EndDrag,
 * so EndDrag has to run while the context is still attached.
 */
#include "drawing/DrawTool.h"

#include "drawing/BoxTool.h"
#include "platform/win/mfc/AfxWin.h"
#include "platform/wqframe/ResourceManager.h"

// The shared preview context -------------------------------------------------------------------

CDrawToolDC::~CDrawToolDC()
{
    if (m_pDC != nullptr)
        Release(nullptr);
    DeleteObjects();
}

CDrawToolDC& GetDrawToolDC()
{
    // Built on the first call and destroyed at program exit, when its destructor gives back a
    // context still held.
    static CDrawToolDC s_dc;
    return s_dc;
}

void CDrawToolDC::Attach(IDrawToolsPanel* pPanel, CWnd* pWnd)
{
    // A chart context without a handle counts as none. If the window yields no context either,
    // m_pDC is left as it was, null after a Release, and the tools then ignore moves and releases.
    CDC* pChartDC = pPanel != nullptr ? pPanel->GetChartDC() : nullptr;
    if (pChartDC != nullptr && pChartDC->GetSafeHdc() != nullptr)
        m_pDC = pChartDC;
    else
    {
        const HWND hWnd = pWnd != nullptr ? pWnd->GetSafeHwnd() : nullptr;
        const HDC hDC = hWnd != nullptr ? ::GetDC(hWnd) : nullptr;
        if (hDC == nullptr)
            return;
        m_dcWindow.Attach(hDC);
        m_hWndDC = hWnd;
        m_pDC = &m_dcWindow;
    }
    m_pDC->SetBkMode(TRANSPARENT);
}

void CDrawToolDC::Release(CWnd* /*pWnd*/)
{
    // Only a window DC has to be returned to the system; the chart's back buffer is just
    // forgotten.
    if (m_pDC == &m_dcWindow)
    {
        // A window DC goes back to the window it came from, whoever asks.
        ::ReleaseDC(m_hWndDC, m_dcWindow.Detach());
        m_hWndDC = nullptr;
    }
    m_pDC = nullptr;
}

void CDrawToolDC::DeleteObjects()
{
    m_penSolid.DeleteObject();
    m_penDot.DeleteObject();
    m_rgnClip.DeleteObject();
}

void CDrawToolDC::BeginPreview(IDrawToolsPanel* pPanel, COLORREF clrText)
{
    // Pens and region of an earlier preview go first, since the Create calls below fill the same
    // members.
    DeleteObjects();
    if (m_pDC == nullptr)
        return;
    // Without a panel the rectangle stays empty, and so does the clip region made from it.
    RECT rcPlot{};
    if (pPanel != nullptr)
        pPanel->GetPlotRect(rcPlot);
    m_rgnClip.CreateRectRgnIndirect(&rcPlot);
    const COLORREF clrTool = GetDrawToolColor();
    m_penSolid.CreatePen(PS_SOLID, 1, clrTool);
    m_penDot.CreatePen(PS_DOT, 1, clrTool);
    m_hOldPen = m_pDC->SelectObject(m_penSolid.GetSafeHandle());
    CFont* pFont = CResourceManager::getInstance()->GetAppFont("smallint");
    // Null when there is no such font, which tells EndPreview that no font was replaced.
    m_hOldFont = pFont != nullptr ? m_pDC->SelectObject(pFont->GetSafeHandle()) : nullptr;
    m_pDC->SetTextColor(clrText);
}

void CDrawToolDC::EndPreview()
{
    // The old pen and font go back before DeleteObjects, because GDI does not delete a pen that is
    // still selected. GetObjectType gives 0 for a handle that is no longer a GDI object, so a pen
    // deleted during the drag is not selected again.
    if (m_pDC != nullptr)
    {
        if (m_hOldPen != nullptr && ::GetObjectType(m_hOldPen) == OBJ_PEN)
            m_pDC->SelectObject(m_hOldPen);
        if (m_hOldFont != nullptr)
            m_pDC->SelectObject(m_hOldFont);
    }
    m_hOldPen = nullptr;
    m_hOldFont = nullptr;
    DeleteObjects();
}

void CDrawToolDC::SelectClip()
{
    if (m_pDC != nullptr && m_rgnClip.GetSafeHandle() != nullptr)
        m_pDC->SelectClipRgn(&m_rgnClip);
}

void CDrawToolDC::UnselectClip()
{
    // A null region removes the context's whole clip, not just the one SelectClip set.
    if (m_pDC != nullptr)
        m_pDC->SelectClipRgn(nullptr);
}

// The mouse protocol ----------------------------------------------------------------------------

bool CDrawTool::IsInPlot(int x, int y) const
{
    if (m_pManager == nullptr)
        return false;
    RECT rcPlot{};
    m_pManager->GetPlotRect(rcPlot);
    const POINT pt{x, y};
    // PtInRect leaves out the right and bottom edges: in a plot from 0 to 100, x = 99 is inside
    // and x = 100 is not.
    return ::PtInRect(&rcPlot, pt) != FALSE;
}

void CDrawTool::OnLButtonDown(CWnd* pWnd, int x, int y)
{
    // A context still held from an earlier press is given back before a new one is attached.
    CDrawToolDC& toolDC = GetDrawToolDC();
    if (toolDC.IsAttached())
        toolDC.Release(pWnd);
    if (m_pManager != nullptr)
        m_pManager->SetDragging(1);
    toolDC.Attach(m_pManager, pWnd);
    BeginDrag(x, y);
}

void CDrawTool::OnMouseMove(UINT nFlags, int x, int y)
{
    if (GetDrawToolDC().IsAttached() && m_pManager != nullptr && IsInPlot(x, y))
        DragTo(nFlags, x, y);
}

void CDrawTool::OnLButtonUp(CWnd* pWnd)
{
    CDrawToolDC& toolDC = GetDrawToolDC();
    if (!toolDC.IsAttached() || m_pManager == nullptr)
        return;
    // EndDrag still draws on the context, so it comes before Release.
    EndDrag();
    toolDC.Release(pWnd);
    m_pManager->SetDragging(0);
}

// The select tool -------------------------------------------------------------------------------

CSelectTool::CSelectTool(IDrawToolsPanel* pManager)
{
    m_pManager = pManager;
}

void CSelectTool::Select(CBoxTool* pObject, int nPart)
{
    m_pSelected = pObject;
    m_nPart = pObject != nullptr ? nPart : 0;
}

void CSelectTool::OnMouseMove(UINT nFlags, int x, int y)
{
    // The select tool moves whatever manager it serves: no manager check here.
    if (!GetDrawToolDC().IsAttached())
        return;
    // With no manager the rectangle stays empty and contains no point, so no drag follows.
    RECT rcPlot{};
    if (m_pManager != nullptr)
        m_pManager->GetPlotRect(rcPlot);
    const POINT pt{x, y};
    if (::PtInRect(&rcPlot, pt))
        DragTo(nFlags, x, y);
}

void CSelectTool::DrawSelected()
{
    CDrawToolDC& toolDC = GetDrawToolDC();
    if (m_pSelected == nullptr || !toolDC.IsAttached())
        return;
    toolDC.SelectClip();
    m_pSelected->DrawShape(toolDC.GetDC(), toolDC.GetSolidPen(), toolDC.GetDotPen(), 0,
                           m_nPart == 2 ? 1 : 0);
    toolDC.UnselectClip();
}

void CSelectTool::BeginDrag(int x, int y)
{
    GetDrawToolDC().BeginPreview(m_pManager, GetDrawToolColor());
    DrawSelected();
    m_ptPress = POINT{x, y};
    if (m_pSelected != nullptr)
        m_pSelected->GetAnchorsAt(x, y, m_nPressX1, m_nPressY1, m_nPressX2, m_nPressY2);
}

void CSelectTool::DragTo(UINT /*nFlags*/, int x, int y)
{
    if (m_pSelected == nullptr)
        return;
    // An anchor takes the pointer's position itself, so the press data are passed as zeros.
    if (m_nPart == 1 || m_nPart == 2)
    {
        m_pSelected->Move(x, y, m_nPart, 0, 0, 0, 0, 0, 0);
        m_pSelected->ScreenToData(m_nPart);
        m_pSelected->DataToScreen(m_nPart);
    }
    else
    {
        // The body moves by the whole offset from the press, applied to the anchors saved there:
        // pressed at (100, 50) and now at (130, 45), it gets 30 and -5, however many moves came
        // between.
        m_pSelected->Move(x, y, m_nPart, m_nPressX1, m_nPressY1, m_nPressX2, m_nPressY2,
                          x - m_ptPress.x, y - m_ptPress.y);
        m_pSelected->ScreenToData(0);
        m_pSelected->DataToScreen(0);
    }
    DrawSelected();
}

void CSelectTool::EndDrag()
{
    DrawSelected();
    if (m_pSelected != nullptr)
        m_pSelected->ClearLabelRect();
    GetDrawToolDC().EndPreview();
}
