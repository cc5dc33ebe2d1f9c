/*
 * Runs dialogs from templates, both modal and modeless. Each creation path obtains a
 * DialogTemplate, hooks window creation so that the new window is tied to this C++ object, and
 * creates the window; WM_INITDIALOG then leads to OnInitDialog while creation is still in
 * progress. A modal run also disables the owner, loops until the dialog ends, and destroys the
 * window before returning. The result travels through m_nModalResult, which EndDialog sets and
 * DoModal reads.
 */
#include "platform/win/mfc/Dialog.h"

#include "platform/win/user/GuiApplication.h"
#include "platform/win/mfc/WinApp.h"

IMPLEMENT_DYNAMIC(CDialog, CWnd)

namespace
{

// The dialog procedure of MFC dialogs: the message map does the work; WM_INITDIALOG reaches
// OnInitDialog through the map's HandleInitDialog, which lands here through DefDlgProc.
INT_PTR CALLBACK AfxDlgProc(HWND hWnd, UINT message, WPARAM, LPARAM)
{
    if (message == WM_INITDIALOG)
    {
        auto* pDlg = dynamic_cast<CDialog*>(CWnd::FromHandlePermanent(hWnd));
        if (!pDlg)
            return TRUE;
        // The position is taken before OnInitDialog so that a move made there can be detected
        // afterwards.
        RECT before{};
        ::GetWindowRect(hWnd, &before);
        const INT_PTR result = pDlg->OnInitDialog();
        // A dialog that did not place itself comes up in the middle of its owner (of the work
        // area when it has none or the owner is not shown), not at its template's corner.
        RECT after{};
        // OnInitDialog may have destroyed the window, hence the IsWindow test first. Child and
        // already visible dialogs stay where they are. Only the top-left corner is compared: a
        // dialog still at (100,100) is centred even if it was resized, while one moved to
        // (120,100) is left alone.
        if (::IsWindow(hWnd) && !(::GetWindowLong(hWnd, GWL_STYLE) & (WS_CHILD | WS_VISIBLE)) &&
            ::GetWindowRect(hWnd, &after) && after.left == before.left && after.top == before.top)
            pDlg->CenterWindow();
        return result;
    }
    return FALSE;
}

} // namespace

namespace pelvar::afx
{
// The creation hook of CWnd::CreateEx, shared with CDialog.
void HookWindowCreateFor(CWnd* pWnd);
bool UnhookWindowCreateFor();
} // namespace pelvar::afx

CDialog::CDialog() = default;

CDialog::CDialog(UINT nIDTemplate, CWnd* pParentWnd)
    : m_nIDHelp(nIDTemplate), m_lpszTemplateName(MAKEINTRESOURCE(nIDTemplate)),
      m_pParentWnd(pParentWnd)
{
}

CDialog::CDialog(LPCTSTR lpszTemplateName, CWnd* pParentWnd)
    : m_lpszTemplateName(lpszTemplateName), m_pParentWnd(pParentWnd)
{
    // A numeric template ID travels inside the pointer value, and the same number serves as the
    // help ID.
    if (IS_INTRESOURCE(lpszTemplateName))
        m_nIDHelp = static_cast<UINT>(reinterpret_cast<uintptr_t>(lpszTemplateName));
}

CDialog::~CDialog()
{
    // The derived part of the object is already gone here, so virtual calls made during this
    // destruction no longer reach a derived class's overrides.
    if (m_hWnd)
        DestroyWindow();
}

// A template stored by InitModalIndirect takes precedence over the name. Numeric names are looked
// up, no name at all gives an empty template, and a string name fails.
BOOL CDialog::LoadTemplate(pelvar::DialogTemplate& out) const
{
    if (m_hasIndirect)
    {
        out = m_indirect;
        return TRUE;
    }
    if (m_lpszTemplateName && IS_INTRESOURCE(m_lpszTemplateName))
        return pelvar::FindDialogTemplate(
                   static_cast<UINT>(reinterpret_cast<uintptr_t>(m_lpszTemplateName)), out)
                   ? TRUE
                   : FALSE;
    if (!m_lpszTemplateName)
    {
        // A dialog made in code: an empty captioned popup the code fills and sizes itself.
        out = pelvar::DialogTemplate{};
        return TRUE;
    }
    return FALSE;
}

HWND CDialog::PreModal()
{
    HWND parent = m_pParentWnd ? CWnd::SafeHwnd(m_pParentWnd) : nullptr;
    if (!parent)
        if (CWnd* main = AfxGetMainWnd())
            parent = CWnd::SafeHwnd(main);
    // The owner must be a top-level window: disabling just a child view would leave the rest of
    // its frame usable during the modal run.
    if (parent)
        parent = ::GetAncestor(parent, GA_ROOT);
    return parent;
}

BOOL CDialog::InitModalIndirect(const pelvar::DialogTemplate& dialogTemplate, CWnd* pParentWnd)
{
    // The template is copied, so the caller's may go away before DoModal runs.
    m_indirect = dialogTemplate;
    m_hasIndirect = true;
    m_pParentWnd = pParentWnd;
    return TRUE;
}

// Returns -1 when the template cannot be loaded or the window cannot be created, otherwise the
// value given to EndDialog or the loop's result.
INT_PTR CDialog::DoModal()
{
    pelvar::DialogTemplate t;
    if (!LoadTemplate(t))
        return -1;
    // The dialog must stay hidden until OnInitDialog has run; AfxDlgProc also skips centring for a
    // visible window.
    t.style &= ~WS_VISIBLE;
    pelvar::afx::InitWindowLayer();
    HWND parent = PreModal();
    bool enableParent = false;
    // Only an owner disabled by this call is enabled again at the end, so one that was already
    // disabled, say by an outer modal dialog, stays so.
    if (parent && ::IsWindowEnabled(parent))
    {
        ::EnableWindow(parent, FALSE);
        enableParent = true;
    }
    // Here -1 means that no result has been recorded yet.
    m_nModalResult = -1;
    pelvar::afx::HookWindowCreateFor(this);
    HWND h = pelvar::CreateDialogFromTemplate(t, parent, AfxDlgProc, reinterpret_cast<LPARAM>(this),
                                              AfxGetInstanceHandle());
    pelvar::afx::UnhookWindowCreateFor();
    // The handle comparison also fails when the window was destroyed during its own creation.
    if (h && m_hWnd == h)
    {
        if (!pelvar::AnswerModalDialog(h, m_nIDHelp) && ::IsWindow(h))
        {
            WPARAM unused = 0;
            (void)unused;
            ::ShowWindow(h, SW_SHOWNORMAL);
            INT_PTR r = pelvar::RunModalDialogLoop(h, -1);
            // A result recorded by CDialog::EndDialog wins; the loop's value fills in when the
            // dialog ended without going through it.
            if (m_nModalResult == -1)
                m_nModalResult = static_cast<int>(r);
        }
        else if (m_nModalResult == -1)
            m_nModalResult = IDCANCEL;
        if (m_hWnd)
            ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0,
                           SWP_HIDEWINDOW | SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE |
                               SWP_NOZORDER);
    }
    // The owner is enabled before the dialog is destroyed. Otherwise the system could not activate
    // it when the dialog disappears and might bring another window forward.
    if (enableParent)
        ::EnableWindow(parent, TRUE);
    if (parent && ::GetActiveWindow() == m_hWnd)
        ::SetActiveWindow(parent);
    if (m_hWnd)
        DestroyWindow();
    return m_nModalResult;
}

BOOL CDialog::Create(UINT nIDTemplate, CWnd* pParentWnd)
{
    return Create(MAKEINTRESOURCE(nIDTemplate), pParentWnd);
}

BOOL CDialog::Create(LPCTSTR lpszTemplateName, CWnd* pParentWnd)
{
    m_lpszTemplateName = lpszTemplateName;
    if (IS_INTRESOURCE(lpszTemplateName))
        m_nIDHelp = static_cast<UINT>(reinterpret_cast<uintptr_t>(lpszTemplateName));
    m_pParentWnd = pParentWnd;
    pelvar::DialogTemplate t;
    if (!LoadTemplate(t))
        return FALSE;
    return CreateIndirect(t, pParentWnd);
}

BOOL CDialog::CreateIndirect(const pelvar::DialogTemplate& dialogTemplate, CWnd* pParentWnd)
{
    pelvar::afx::InitWindowLayer();
    if (pParentWnd)
        m_pParentWnd = pParentWnd;
    HWND parent = pParentWnd ? CWnd::SafeHwnd(pParentWnd) : nullptr;
    // A child template gets no substitute parent; any other falls back to the main window as its
    // owner.
    if (!parent && !(dialogTemplate.style & WS_CHILD))
        if (CWnd* main = AfxGetMainWnd())
            parent = CWnd::SafeHwnd(main);
    pelvar::afx::HookWindowCreateFor(this);
    HWND h = pelvar::CreateDialogFromTemplate(
        dialogTemplate, parent, AfxDlgProc, reinterpret_cast<LPARAM>(this), AfxGetInstanceHandle());
    pelvar::afx::UnhookWindowCreateFor();
    return h != nullptr && m_hWnd == h;
}

BOOL CDialog::CreateIndirect(LPCDLGTEMPLATE lpDialogTemplate, CWnd* pParentWnd, void*)
{
    pelvar::DialogTemplate t;
    if (!pelvar::ParseDialogTemplate(lpDialogTemplate, t))
        return FALSE;
    return CreateIndirect(t, pParentWnd);
}

BOOL CDialog::InitModalIndirect(LPCDLGTEMPLATE lpDialogTemplate, CWnd* pParentWnd, void*)
{
    pelvar::DialogTemplate t;
    if (!pelvar::ParseDialogTemplate(lpDialogTemplate, t))
        return FALSE;
    return InitModalIndirect(t, pParentWnd);
}

namespace
{
INT_PTR CALLBACK PlainDlgProc(HWND, UINT message, WPARAM, LPARAM)
{
    // TRUE for WM_INITDIALOG lets the dialog manager set the initial focus; FALSE leaves the other
    // messages to default handling.
    return message == WM_INITDIALOG;
}
} // namespace

BOOL CWnd::CreateDlgIndirect(LPCDLGTEMPLATE lpDialogTemplate, CWnd* pParentWnd, HINSTANCE hInst)
{
    // A CDialog takes its own creation path so that AfxDlgProc calls its OnInitDialog; other
    // window classes get PlainDlgProc, which does not.
    if (auto* dlg = dynamic_cast<CDialog*>(this))
        return dlg->CreateIndirect(lpDialogTemplate, pParentWnd);
    pelvar::DialogTemplate t;
    if (!pelvar::ParseDialogTemplate(lpDialogTemplate, t))
        return FALSE;
    pelvar::afx::InitWindowLayer();
    pelvar::afx::HookWindowCreateFor(this);
    HWND h = pelvar::CreateDialogFromTemplate(t, CWnd::SafeHwnd(pParentWnd), PlainDlgProc, 0,
                                              hInst ? hInst : AfxGetInstanceHandle());
    pelvar::afx::UnhookWindowCreateFor();
    return h != nullptr && m_hWnd == h;
}

BOOL CDialog::OnInitDialog()
{
    // FALSE moves data from the members to the controls; OnOK passes TRUE for the opposite
    // direction.
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::OnOK()
{
    // When validation fails, the dialog stays open and no result is recorded.
    if (!UpdateData(TRUE))
        return;
    EndDialog(IDOK);
}

void CDialog::OnCancel()
{
    EndDialog(IDCANCEL);
}

void CDialog::EndDialog(int nResult)
{
    // Stored before the window is told to end, so DoModal finds the result even if the window no
    // longer exists by then.
    m_nModalResult = nResult;
    if (m_hWnd)
        ::EndDialog(m_hWnd, nResult);
}

void CDialog::OnClose()
{
    Default();
}

BOOL CDialog::PreTranslateMessage(MSG* pMsg)
{
    bool input = (pMsg->message >= WM_KEYFIRST && pMsg->message <= WM_KEYLAST) ||
                 (pMsg->message >= WM_MOUSEFIRST && pMsg->message <= WM_MOUSELAST);
    if (!input)
        return FALSE;
    // A dialog inside another window leaves the keys to its top-level dialog.
    if ((GetStyle() & (WS_CHILD | WS_POPUP)) == WS_CHILD)
        return FALSE;
    // A nonzero result means the message has already been processed and must not be dispatched
    // again.
    return ::IsDialogMessage(m_hWnd, pMsg);
}

LRESULT CDialog::HandleInitDialog(WPARAM, LPARAM)
{
    return Default();
}

// Command lookup starts at the most derived map, so a dialog class with its own IDOK entry handles
// the button before OnOK here.
BEGIN_MESSAGE_MAP(CDialog, CWnd)
ON_COMMAND(IDOK, OnOK)
ON_COMMAND(IDCANCEL, OnCancel)
ON_MESSAGE(WM_INITDIALOG, HandleInitDialog)
ON_WM_CLOSE()
END_MESSAGE_MAP()
