#include "watchlist/dialogs/DlgZXGDelAlarm.h"

#include "core/base/SystemInfo.h"

CDlgZXGDelAlarm::CDlgZXGDelAlarm(CWnd* pParent) : CDialogExt(IDD, pParent) {}

BOOL CDlgZXGDelAlarm::OnInitDialog()
{
    CDialogExt::OnInitDialog();
    ModifyStyle(0, WS_CLIPCHILDREN | WS_CLIPSIBLINGS);
    m_question.SubclassDlgItem(IDC_QUESTION, this);
    LoadSkin();
    // The check box starts unticked: a tick is a decision made in this dialog.
    return FALSE;
}

void CDlgZXGDelAlarm::OnOK()
{
    CSystemInfo::GetInstance().m_bZXGGridDelNoWarn =
        IsDlgButtonChecked(IDC_NO_WARN) == BST_CHECKED ? 1 : 0;
    CDialogExt::OnOK();
}

BOOL CDlgZXGDelAlarm::PreTranslateMessage(MSG* pMsg)
{
    // Enter does not answer for the user; Alt keys do nothing here.
    if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_RETURN)
        return TRUE;
    if (pMsg->message == WM_SYSKEYDOWN || pMsg->message == WM_SYSKEYUP)
        return TRUE;
    return CDialogExt::PreTranslateMessage(pMsg);
}
