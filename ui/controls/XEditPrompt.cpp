/*
 * Shows the prompt as the real text of the edit, with m_bPrompting telling it from content. While
 * the flag is set, the text and length handlers report an empty box and CtlColor uses the prompt
 * colour. Keys and mouse presses drop the prompt before the base class handles them, and losing
 * the focus with nothing entered brings it back.
 */
#include "ui/controls/XEditPrompt.h"

#include <cstring>

IMPLEMENT_DYNAMIC(CXEditPrompt, CEdit)

BEGIN_MESSAGE_MAP(CXEditPrompt, CEdit)
ON_WM_CTLCOLOR_REFLECT()
ON_WM_KEYDOWN()
ON_WM_LBUTTONDOWN()
ON_WM_RBUTTONDOWN()
ON_WM_MBUTTONDOWN()
ON_MESSAGE(WM_SETTEXT, OnSetText)
ON_MESSAGE(WM_GETTEXT, OnGetText)
ON_MESSAGE(WM_GETTEXTLENGTH, OnGetTextLength)
ON_WM_KILLFOCUS()
END_MESSAGE_MAP()

CXEditPrompt::CXEditPrompt() = default;

CXEditPrompt::~CXEditPrompt() = default;

void CXEditPrompt::PreSubclassWindow()
{
    CEdit::PreSubclassWindow();
    if (m_brWindow.m_hObject == nullptr)
        m_brWindow.CreateSolidBrush(::GetSysColor(COLOR_WINDOW));
    if (!(m_bPrompting && m_strPrompt.IsEmpty()))
        ::SendMessage(m_hWnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(m_strPrompt.GetString()));
    ::SendMessage(m_hWnd, EM_SETSEL, static_cast<WPARAM>(-1), 0);
    ::SendMessage(m_hWnd, EM_SCROLLCARET, 0, 0);
}

void CXEditPrompt::ShowPrompt()
{
    // OnSetText clears the flag only for a text other than the prompt and never sets it, so it has
    // to be set here.
    m_bPrompting = TRUE;
    if (!m_strPrompt.IsEmpty())
        SetWindowText(m_strPrompt);
    SetSel(-1, 0);
    Invalidate(TRUE);
}

void CXEditPrompt::StopPrompting()
{
    if (!m_bPrompting)
        return;
    // The flag goes first: while it is set, OnSetText swallows an empty text and the prompt would
    // stay in the box.
    m_bPrompting = FALSE;
    SetWindowText("");
}

HBRUSH CXEditPrompt::CtlColor(CDC* pDC, UINT)
{
    if (m_bPrompting)
        pDC->SetTextColor(m_clrPrompt);
    return static_cast<HBRUSH>(m_brWindow.m_hObject);
}

void CXEditPrompt::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    // WM_KEYDOWN comes before WM_CHAR, so the typed character enters an emptied box. Keys that
    // type nothing, such as the arrows, end the prompt too.
    StopPrompting();
    CEdit::OnKeyDown(nChar, nRepCnt, nFlags);
}

void CXEditPrompt::OnLButtonDown(UINT nFlags, CPoint point)
{
    StopPrompting();
    CEdit::OnLButtonDown(nFlags, point);
}

void CXEditPrompt::OnRButtonDown(UINT nFlags, CPoint point)
{
    StopPrompting();
    CEdit::OnRButtonDown(nFlags, point);
}

void CXEditPrompt::OnMButtonDown(UINT nFlags, CPoint point)
{
    StopPrompting();
    CEdit::OnMButtonDown(nFlags, point);
}

LRESULT CXEditPrompt::OnSetText(WPARAM, LPARAM lParam)
{
    const char* pszText = reinterpret_cast<const char*>(lParam);
    if (pszText == nullptr || (*pszText == 0 && m_bPrompting))
        return TRUE; // the prompt stays
    // The prompt's own text leaves the flag as it is, which lets ShowPrompt and PreSubclassWindow
    // set it through this handler.
    if (m_strPrompt != pszText)
        m_bPrompting = FALSE;
    return Default();
}

LRESULT CXEditPrompt::OnGetText(WPARAM wParam, LPARAM lParam)
{
    if (!m_bPrompting)
        return Default();
    // The prompt is no content.
    if (wParam > 0 && lParam != 0)
        reinterpret_cast<char*>(lParam)[0] = 0;
    return 0;
}

LRESULT CXEditPrompt::OnGetTextLength(WPARAM, LPARAM)
{
    return m_bPrompting ? 0 : Default();
}

void CXEditPrompt::OnKillFocus(CWnd* pNewWnd)
{
    CEdit::OnKillFocus(pNewWnd);
    if (m_bPrompting || GetWindowTextLength() == 0)
        ShowPrompt();
}
