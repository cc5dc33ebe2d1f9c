/*
 * Finds text changes by polling: every timer tick reads the window text, compares it with the last
 * one seen and posts a message on a difference, so typed, pasted and set texts are noticed alike.
 * The cue is real window text, put in by the tick and taken out by a left click.
 */
#include "ui/controls/SubEdit.h"

IMPLEMENT_DYNAMIC(CSubEdit, CEdit)

BEGIN_MESSAGE_MAP(CSubEdit, CEdit)
ON_WM_LBUTTONUP()
ON_WM_RBUTTONDOWN()
ON_WM_RBUTTONUP()
ON_WM_TIMER()
ON_WM_KILLFOCUS()
END_MESSAGE_MAP()

CSubEdit::CSubEdit() : m_strCue("股票代码/拼音") {}

CSubEdit::~CSubEdit() = default;

void CSubEdit::OnLButtonUp(UINT nFlags, CPoint point)
{
    // The click takes the cue text away; what the user typed stays.
    CString strText;
    GetWindowText(strText);
    if (strText == m_strCue)
        SetWindowText(""); // the edit shows its caret itself while it has the focus
    CEdit::OnLButtonUp(nFlags, point);
}

void CSubEdit::OnRButtonDown(UINT, CPoint)
{
    // No context menu.
}

void CSubEdit::OnRButtonUp(UINT, CPoint) {}

void CSubEdit::OnTimer(UINT_PTR)
{
    CString strText;
    GetWindowText(strText);
    if (::GetFocus() != m_hWnd && strText.IsEmpty())
    {
        SetWindowText(m_strCue);
        // The emptied last text makes the test below see a change, so a cue that is not empty is
        // reported as well and then becomes the last text.
        m_strLast.Empty();
        strText = m_strCue;
    }
    if (strText != m_strLast)
    {
        if (m_pNotifyWnd != nullptr && m_pNotifyWnd->IsWindow())
            m_pNotifyWnd->PostMessage(WM_SUBEDIT_TEXT_CHANGED, reinterpret_cast<WPARAM>(this), 0);
        m_strLast = strText;
    }
}

void CSubEdit::OnKillFocus(CWnd* pNewWnd)
{
    CEdit::OnKillFocus(pNewWnd);
    CWnd* pParent = GetParent();
    CWnd* pGrandParent = pParent ? pParent->GetParent() : nullptr;
    if (pGrandParent == nullptr)
        return;
    // A null new window skips the group tests and counts as leaving.
    const HWND hNew = pNewWnd ? pNewWnd->GetSafeHwnd() : nullptr;
    if (hNew != nullptr)
    {
        if (hNew == m_hWnd || (pParent && hNew == pParent->m_hWnd))
            return;
        if (m_pPartnerWnd != nullptr && m_pPartnerWnd->IsWindow())
        {
            CWnd* pPartnerParent = m_pPartnerWnd->GetParent();
            if (hNew == pGrandParent->m_hWnd || hNew == m_pPartnerWnd->m_hWnd ||
                (pPartnerParent && hNew == pPartnerParent->m_hWnd))
                return;
        }
    }
    pGrandParent->SendMessage(WM_SUBEDIT_LEFT_GROUP, 0, 0);
}
