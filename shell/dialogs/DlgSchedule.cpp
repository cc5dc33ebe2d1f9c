/*
 * Runs the progress window from creation to repaint. CreateHidden leads to OnInitDialog, which
 * attaches the controls; until then SetRange and SetPos do nothing.
 */
#include "shell/dialogs/DlgSchedule.h"

BOOL CDlgSchedule::CreateHidden(CWnd* pParent)
{
    return Create(IDD, pParent);
}

BOOL CDlgSchedule::OnInitDialog()
{
    ModifyStyle(0, WS_CLIPCHILDREN | WS_CLIPSIBLINGS);
    CDialogExt::OnInitDialog();
    m_progress.SubclassDlgItem(IDC_PROGRESS, this);
    // The status line lies on the dialog's own background.
    m_stStatus.SubclassDlgItem(IDC_STATUS, this);
    // Read only here, so a later change of m_strCaption does not show.
    SetWindowText(m_strCaption);
    CenterWindow();
    return TRUE;
}

void CDlgSchedule::SetStatusText(const CString& strText)
{
    if (CWnd* pStatus = GetDlgItem(IDC_STATUS))
    {
        pStatus->SetWindowText(strText);
        pStatus->Invalidate();
        // Without this the text would wait for the message loop, which a long job holds up.
        pStatus->UpdateWindow();
    }
}

void CDlgSchedule::SetRange(int nLower, int nUpper)
{
    if (m_progress.GetSafeHwnd())
        m_progress.SetRange32(nLower, nUpper);
}

void CDlgSchedule::SetPos(int nPos)
{
    if (m_progress.GetSafeHwnd())
        m_progress.SetPos(nPos);
}
