/*
 * Asks for a name and lets OK through only when the name passes the checks. The edit starts with
 * m_strName; typed characters are filtered before the edit gets them, and OnOK reads the text back
 * and has CheckName judge it. A refused text stays in m_strName too, so a caller can rely on it
 * only after IDOK.
 */
#include "screening/dialogs/DlgInputCondName.h"

#include "screening/XGCondItem.h"
#include "screening/XGUserCondManager.h"
#include "ui/dialogs/DlgWarning.h"

IMPLEMENT_DYNAMIC(CDlgInputCondName, CDialogExt)

namespace dlginputcondname
{

bool HasControlCharacter(const CString& str)
{
    // The cast matters where char is signed: byte 0xCE of a Chinese character would be -50 and
    // count as a control character.
    for (int i = 0; i < str.GetLength(); ++i)
        if (static_cast<unsigned char>(str[i]) < 0x20 || str[i] == 0x7F)
            return true;
    return false;
}

} // namespace dlginputcondname

CDlgInputCondName::CDlgInputCondName(const CXGCondSet* pSet, CWnd* pParent)
    : CDialogExt(IDD_XG_INPUT_COND_NAME, pParent), m_pSet(pSet)
{
}

BOOL CDlgInputCondName::OnInitDialog()
{
    CDialogExt::OnInitDialog();
    m_prompt.SubclassDlgItem(IDC_XG_COND_NAME_PROMPT, this);
    m_limit.SubclassDlgItem(IDC_XG_COND_NAME_LIMIT, this);
    SetDlgItemText(IDC_XG_COND_NAME_EDIT, m_strName);
    if (CWnd* pEdit = GetDlgItem(IDC_XG_COND_NAME_EDIT))
        pEdit->SetFocus();
    // FALSE keeps the focus just set on the edit; TRUE would let the dialog manager choose the
    // control.
    return FALSE;
}

BOOL CDlgInputCondName::PreTranslateMessage(MSG* pMsg)
{
    // Swallows the press of Alt alone, before the dialog can act on it.
    if (pMsg->message == WM_SYSKEYDOWN && pMsg->wParam == VK_MENU)
        return TRUE;
    if (IsTypingRefused(pMsg))
        return TRUE;
    return CDialogExt::PreTranslateMessage(pMsg);
}

bool CDlgInputCondName::RefusesTypedChar(UINT nChar, int nHeldBytes)
{
    // With 59 bytes held one more is let in; with 60 only backspace passes.
    return nChar != VK_BACK && nHeldBytes >= kMaxTypedBytes;
}

bool CDlgInputCondName::IsTypingRefused(const MSG* pMsg)
{
    if (pMsg == nullptr || pMsg->message != WM_CHAR)
        return false;
    CWnd* pEdit = GetDlgItem(IDC_XG_COND_NAME_EDIT);
    return pEdit != nullptr && pMsg->hwnd == pEdit->GetSafeHwnd() &&
           RefusesTypedChar(static_cast<UINT>(pMsg->wParam), pEdit->GetWindowTextLength());
}

CString CDlgInputCondName::CheckName(const CString& strName, bool& bSameConditions) const
{
    // Cleared first, so that a refused name never leaves the flag set from an earlier check.
    bSameConditions = false;
    if (strName.IsEmpty())
        return "条件名称不能为空，请重新输入";
    if (dlginputcondname::HasControlCharacter(strName))
        return "条件名称不能含有控制字符，请重新输入";
    CXGCondSet saved;
    CXGUserCondManager& user = CXGUserCondManager::GetInstance();
    if (user.FindSet(strName, saved))
        return "该条件已存在，请重新输入！";
    if (m_pSet != nullptr && user.HasSameConditions(*m_pSet))
        bSameConditions = true;
    return "";
}

INT_PTR CDlgInputCondName::Warn(const CString& strText)
{
    CDlgWarning warning(this);
    warning.SetText(strText);
    return warning.DoModal();
}

void CDlgInputCondName::OnOK()
{
    GetDlgItemText(IDC_XG_COND_NAME_EDIT, m_strName);
    bool bSame = false;
    const CString strRefusal = CheckName(m_strName, bSame);
    if (!strRefusal.IsEmpty())
    {
        Warn(strRefusal);
        // Returning without the base OnOK keeps the dialog open for another try.
        return;
    }
    if (bSame && Warn("已有相同的条件被保存。") != IDOK)
        return;
    CDialogExt::OnOK();
}
