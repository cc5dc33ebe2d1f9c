/*
 * Implements a top-level frame window that hosts one view in the pane AFX_IDW_PANE_FIRST.
 * LoadFrame leads to Create, whose context pointer travels through window creation to OnCreate,
 * and there the view is made and fitted to the client area. InitialUpdateFrame is the step after
 * creation: it picks the active view, sends the initial update and shows the frame. m_pViewActive
 * then steers focus and commands until the window is destroyed, after which the frame deletes
 * itself.
 */
#include "platform/win/mfc/FrameWnd.h"

#include "platform/win/gdi/Dc.h"
#include "platform/win/mfc/View.h"
#include "platform/win/mfc/WinApp.h"

namespace pelvar::afx
{
LPCTSTR AfxFrameOrViewClassName();
}

IMPLEMENT_DYNCREATE(CFrameWnd, CWnd)

const CRect CFrameWnd::rectDefault(CW_USEDEFAULT, CW_USEDEFAULT, 0, 0);

CFrameWnd::CFrameWnd() = default;

CFrameWnd::~CFrameWnd() = default;

BOOL CFrameWnd::PreCreateWindow(CREATESTRUCT& cs)
{
    // LoadFrame passes a null class name, so its frames get their class here; a name given by the
    // caller is kept.
    if (!cs.lpszClass)
        cs.lpszClass = pelvar::afx::AfxFrameOrViewClassName();
    return TRUE;
}

BOOL CFrameWnd::Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle,
                       const RECT& rect, CWnd* pParentWnd, LPCTSTR, DWORD dwExStyle,
                       CCreateContext* pContext)
{
    // The default rectangle's width is not a difference of its sides (that would overflow).
    const int x = rect.left, y = rect.top;
    // CW_USEDEFAULT is the smallest int, so rectDefault would compute 0 minus that value. Other
    // rectangles are subtracted normally: left 100 and right 500 give a width of 400.
    int w = CW_USEDEFAULT, h = CW_USEDEFAULT;
    if (rect.left != CW_USEDEFAULT)
    {
        w = rect.right - rect.left;
        h = rect.bottom - rect.top;
    }
    return CreateEx(dwExStyle, lpszClassName, lpszWindowName, dwStyle, x, y, w, h,
                    CWnd::SafeHwnd(pParentWnd), nullptr, pContext);
}

BOOL CFrameWnd::LoadFrame(UINT nIDResource, DWORD dwDefaultStyle, CWnd* pParentWnd,
                          CCreateContext* pContext)
{
    m_nIDHelp = nIDResource;
    // The title comes from the string resource of the frame when there is one; until the
    // resources provide it, the application name stands in.
    LPCTSTR title = AfxGetAppName();
    // FWS_ADDTOTITLE is a framework flag, not a window style of the system, so it is masked out
    // before creation.
    return Create(nullptr, title, dwDefaultStyle & ~FWS_ADDTOTITLE, rectDefault, pParentWnd,
                  nullptr, 0, pContext);
}

int CFrameWnd::OnCreate(LPCREATESTRUCT lpcs)
{
    if (CWnd::OnCreate(lpcs) == -1)
        return -1;
    auto* pContext = static_cast<CCreateContext*>(lpcs->lpCreateParams);
    // The client must exist before RecalcLayout, which finds the pane by its id. Returning -1
    // makes the creation of the whole frame fail.
    if (!OnCreateClient(lpcs, pContext))
        return -1;
    RecalcLayout();
    return 0;
}

BOOL CFrameWnd::OnCreateClient(LPCREATESTRUCT, CCreateContext* pContext)
{
    // A missing context or view class is not an error: the frame is simply created without a view.
    if (pContext && pContext->m_pNewViewClass)
        return CreateView(pContext, AFX_IDW_PANE_FIRST) != nullptr;
    return TRUE;
}

CWnd* CFrameWnd::CreateView(CCreateContext* pContext, UINT nID)
{
    if (!pContext || !pContext->m_pNewViewClass)
        return nullptr;
    CObject* obj = pContext->m_pNewViewClass->CreateObject();
    auto* pView = dynamic_cast<CWnd*>(obj);
    if (!pView)
    {
        // The class made an object that is not a window, or none at all. No window will ever
        // delete it, so it is freed here; deleting null does nothing.
        delete obj;
        return nullptr;
    }
    // An empty rectangle is enough, since RecalcLayout sizes the view once OnCreateClient has
    // returned.
    CRect r(0, 0, 0, 0);
    if (!pView->Create(nullptr, nullptr, AFX_WS_DEFAULT_VIEW, r, this, nID, pContext))
        return nullptr; // the view deleted itself in PostNcDestroy
    return pView;
}

void CFrameWnd::RecalcLayout(BOOL)
{
    CWnd* pane = GetDlgItem(AFX_IDW_PANE_FIRST);
    if (!pane)
        return;
    CRect rc;
    GetClientRect(&rc);
    // The client rectangle starts at 0,0 and a child is placed in its parent's client coordinates,
    // so it can be used unchanged.
    pane->MoveWindow(&rc);
}

void CFrameWnd::ActivateFrame(int nCmdShow)
{
    // -1 means the caller has no preference: a minimized frame is restored, any other is shown as
    // it is.
    if (nCmdShow == -1)
        nCmdShow = IsIconic() ? SW_RESTORE : SW_SHOW;
    ShowWindow(nCmdShow);
    BringWindowToTop();
}

void CFrameWnd::InitialUpdateFrame(void*, BOOL bMakeVisible)
{
    if (!GetActiveView())
    {
        CWnd* pane = GetDlgItem(AFX_IDW_PANE_FIRST);
        // The first pane becomes active only if it is a CView, and without notification. This
        // precedes the initial update, so the views' handlers already run with an active view set,
        // and the frame is shown only after they have finished.
        if (auto* view = dynamic_cast<CView*>(pane))
            SetActiveView(view, FALSE);
    }
    SendMessageToDescendants(WM_INITIALUPDATE, 0, 0, TRUE, TRUE);
    if (bMakeVisible)
        ActivateFrame();
}

void CFrameWnd::SetActiveView(CView* pViewNew, BOOL bNotify)
{
    CView* pViewOld = m_pViewActive;
    if (pViewNew == pViewOld)
        return;
    // Cleared while the old view is told it is losing activation, so the frame names no active
    // view during that call. The old view hears first, then the new one, and selecting the current
    // view again notifies nobody.
    m_pViewActive = nullptr;
    if (pViewOld && bNotify)
        pViewOld->OnActivateView(FALSE, pViewNew, pViewOld);
    m_pViewActive = pViewNew;
    if (pViewNew && bNotify)
        pViewNew->OnActivateView(TRUE, pViewNew, pViewOld);
}

// Offers a command to the active view, then the frame, then the application; the first to return
// TRUE ends the search, so a view can override the frame's handling.
BOOL CFrameWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    if (CView* view = GetActiveView())
        if (view->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
            return TRUE;
    if (CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    if (CWinApp* app = AfxGetApp())
        if (app->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
            return TRUE;
    return FALSE;
}

void CFrameWnd::OnSize(UINT nType, int cx, int cy)
{
    CWnd::OnSize(nType, cx, cy);
    // A minimized frame has an empty client area, and a layout then would shrink the view to
    // nothing.
    if (nType != SIZE_MINIMIZED)
        RecalcLayout();
}

void CFrameWnd::OnSetFocus(CWnd* pOldWnd)
{
    // Keyboard input belongs to the view, so the frame passes the focus on whenever it receives
    // it.
    if (CView* view = GetActiveView())
        view->SetFocus();
    else
        CWnd::OnSetFocus(pOldWnd);
}

void CFrameWnd::OnClose()
{
    DestroyWindow();
}

void CFrameWnd::OnDestroy()
{
    // WM_DESTROY reaches the parent before its children, so the pointer is dropped while the view
    // still exists and later messages cannot follow it to a deleted view.
    m_pViewActive = nullptr;
    CWnd::OnDestroy();
}

BOOL CFrameWnd::OnEraseBkgnd(CDC* pDC)
{
    // The view covers the client area; erasing under it would only flicker.
    if (GetDlgItem(AFX_IDW_PANE_FIRST))
        return TRUE;
    return CWnd::OnEraseBkgnd(pDC);
}

void CFrameWnd::PostNcDestroy()
{
    // The frame must therefore be allocated with new, and nothing may touch it once its window is
    // gone.
    delete this;
}

BEGIN_MESSAGE_MAP(CFrameWnd, CWnd)
ON_WM_CREATE()
ON_WM_SIZE()
ON_WM_SETFOCUS()
ON_WM_CLOSE()
ON_WM_DESTROY()
ON_WM_ERASEBKGND()
END_MESSAGE_MAP()
