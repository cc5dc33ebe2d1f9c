/*
 * Hosts an XML layout as the whole face of an MFC dialog. Creation rounds the window, loads the
 * layout, binds the caption buttons by name and then resolves the skin. After that each message
 * goes to the layout's controls first and to MFC second, so OnSize can read a caption rectangle
 * that is already placed. Painting goes through a memory bitmap: the layout first, then the
 * subclass's DrawClient over it.
 */
#include "ui/xml/DialogExt2.h"

IMPLEMENT_DYNAMIC(CDialogExt2, CDialog)

BEGIN_MESSAGE_MAP(CDialogExt2, CDialog)
ON_WM_CREATE()
ON_WM_SIZE()
ON_WM_PAINT()
ON_MESSAGE(WM_SKINCHANGED, OnSkinChangedMessage)
END_MESSAGE_MAP()

CDialogExt2::CDialogExt2(CWnd* pParentWnd) : CDialog(IDD_DIALOG_EXT2, pParentWnd) {}

CDialogExt2::~CDialogExt2() = default;

void CDialogExt2::OnSkinChanged()
{
    m_dialogUI.OnSkinChanged();
    if (::IsWindow(m_hWnd))
        Invalidate(FALSE);
}

void CDialogExt2::DrawClient(CDC*, const RECT&) {}

bool CDialogExt2::LoadLayout()
{
    // The host is set before loading, so the layout already knows its window while the resource is
    // read.
    m_dialogUI.SetHost(this);
    return m_dialogUI.LoadResourceDialog(static_cast<UINT>(m_nLayoutID)) != 0;
}

LRESULT CDialogExt2::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The relay's result is dropped: CDialog handles the message whether or not a control used it.
    LRESULT lIgnored = 0;
    RelayMessage(message, wParam, lParam, lIgnored, &m_dialogUI);
    return CDialog::WindowProc(message, wParam, lParam);
}

int CDialogExt2::OnCreate(LPCREATESTRUCT lpCreateStruct)
{
    if (CDialog::OnCreate(lpCreateStruct) == -1)
        return -1;
    CRect rcWindow;
    GetWindowRect(&rcWindow);
    // The system owns the region once SetWindowRgn succeeds, so it is not deleted here.
    SetWindowRgn(::CreateRoundRectRgn(0, 0, rcWindow.Width(), rcWindow.Height(), 5, 5), TRUE);
    LoadLayout();
    struct Binding
    {
        const char* pszName;
        void (CDialogExt2::*pfn)(CButtonUI*);
    };
    const Binding bindings[] = {{"window_close", &CDialogExt2::OnCaptionClose},
                                {"window_max", &CDialogExt2::OnCaptionMax},
                                {"window_restore", &CDialogExt2::OnCaptionRestore},
                                {"window_min", &CDialogExt2::OnCaptionMin}};
    for (const Binding& binding : bindings)
    {
        // The cast gives null both for a name the layout lacks and for a control that is no
        // button, so a layout may leave out any caption button.
        if (auto* pButton = dynamic_cast<CButtonUI*>(m_dialogUI.FindControl(binding.pszName)))
            pButton->SetClickHandler(this, binding.pfn);
    }
    // Comes after loading, because only then are there controls whose skin keys can be resolved.
    OnSkinChanged();
    return 0;
}

void CDialogExt2::OnSize(UINT nType, int cx, int cy)
{
    CDialog::OnSize(nType, cx, cy);
    SetWindowRgn(::CreateRoundRectRgn(0, 0, cx, cy, 5, 5), FALSE);
    const CCaptionUI* pCaption = m_dialogUI.GetCaptionBar();
    // Without a caption bar the client area starts at the top. With a caption from 0 to 30 and a
    // size of 400 by 300, m_rcClient becomes {0, 30, 400, 300}.
    const int nCaption =
        pCaption != nullptr ? pCaption->GetRect().bottom - pCaption->GetRect().top : 0;
    m_rcClient = RECT{0, nCaption, cx, cy};
}

void CDialogExt2::OnPaint()
{
    CPaintDC dc(this);
    CRect rcWindow;
    GetClientRect(&rcWindow);
    CRect rcClip;
    dc.GetClipBox(&rcClip);
    if (rcClip.IsRectEmpty())
        rcClip = rcWindow;
    CDC dcMem;
    dcMem.CreateCompatibleDC(&dc);
    CBitmap bitmap;
    bitmap.CreateCompatibleBitmap(&dc, rcWindow.Width(), rcWindow.Height());
    CBitmap* pOldBitmap = dcMem.SelectObject(&bitmap);
    CRgn rgnClip;
    rgnClip.CreateRectRgnIndirect(&rcClip);
    dcMem.SelectClipRgn(&rgnClip);
    dcMem.SetBkMode(TRANSPARENT);
    m_dialogUI.Paint(&dcMem);
    DrawClient(&dcMem, m_rcClient);
    dcMem.SelectClipRgn(nullptr);
    // The copy covers the whole client area, but the paint DC is clipped to the update region, so
    // parts of the bitmap left undrawn do not reach the screen.
    dc.BitBlt(0, 0, rcWindow.Width(), rcWindow.Height(), &dcMem, 0, 0, SRCCOPY);
    // The bitmap must be out of the DC before its destructor deletes it.
    dcMem.SelectObject(pOldBitmap);
}

LRESULT CDialogExt2::OnSkinChangedMessage(WPARAM, LPARAM)
{
    OnSkinChanged();
    return 0;
}

void CDialogExt2::OnCaptionClose(CButtonUI*)
{
    // Posted, not sent, so the button's click handler has returned before the window starts to
    // close.
    PostMessage(WM_SYSCOMMAND, SC_CLOSE, 0);
}

void CDialogExt2::OnCaptionMax(CButtonUI*)
{
    PostMessage(WM_SYSCOMMAND, SC_MAXIMIZE, 0);
    if (CControlUI* pRestore = m_dialogUI.FindControl("window_restore"))
        pRestore->SetVisible(true);
    if (CControlUI* pMax = m_dialogUI.FindControl("window_max"))
        pMax->SetVisible(false);
}

void CDialogExt2::OnCaptionRestore(CButtonUI*)
{
    PostMessage(WM_SYSCOMMAND, SC_RESTORE, 0);
    if (CControlUI* pRestore = m_dialogUI.FindControl("window_restore"))
        pRestore->SetVisible(false);
    if (CControlUI* pMax = m_dialogUI.FindControl("window_max"))
        pMax->SetVisible(true);
}

void CDialogExt2::OnCaptionMin(CButtonUI*)
{
    PostMessage(WM_SYSCOMMAND, SC_MINIMIZE, 0);
}
