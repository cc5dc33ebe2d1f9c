/*
 * Presets the two radio buttons from the close type in the shared settings and puts the user's
 * answer back there on OK.
 */
#include "shell/dialogs/DlgClose.h"

#include "core/base/SystemInfo.h"
#include "shell/dialogs/DlgAbout.h"

CDlgClose::CDlgClose(CWnd* pParent) : CDialogExt(IDD, pParent) {}

BOOL CDlgClose::OnInitDialog()
{
    ModifyStyle(0, WS_CLIPCHILDREN | WS_CLIPSIBLINGS);
    CDialogExt::OnInitDialog();
    SetWindowText(CDlgAbout::ProductName());
    m_stLabel.SubclassDlgItem(IDC_LABEL, this);
    const BOOL bExit = CSystemInfo::GetInstance().m_nCloseType == 1;
    CheckRadioButton(IDC_HIDE, IDC_EXIT, bExit ? IDC_EXIT : IDC_HIDE);
    // Starts clear each time, whatever m_bCheckOnce holds.
    CheckDlgButton(IDC_NOASK, BST_UNCHECKED);
    for (int nId : {IDC_HIDE, IDC_EXIT, IDC_NOASK})
        FitCheckBox(GetDlgItem(nId));
    CenterWindow();
    return TRUE;
}

void CDlgClose::OnOK()
{
    CSystemInfo& info = CSystemInfo::GetInstance();
    // The buttons are read before the base class ends the dialog. Anything but a checked exit
    // button counts as hide.
    m_nChoice = IsDlgButtonChecked(IDC_EXIT) == BST_CHECKED ? 1 : 0;
    info.m_nCloseType = m_nChoice;
    info.m_bCheckOnce = IsDlgButtonChecked(IDC_NOASK) == BST_CHECKED ? 1 : 0;
    CDialogExt::OnOK();
}
