/*
 * Turns two check boxes into a bit mask kept in a member, so GetChoice still answers after the
 * dialog's window has gone.
 */
#include "drawing/DlgDrawToolRemove.h"

IMPLEMENT_DYNAMIC(CDlgDrawToolRemove, CDialogExt)

CDlgDrawToolRemove::CDlgDrawToolRemove(CWnd* pParent) : CDialogExt(IDD, pParent) {}

CDlgDrawToolRemove::~CDlgDrawToolRemove() = default;

BOOL CDlgDrawToolRemove::OnInitDialog()
{
    CDialogExt::OnInitDialog();
    // Clears a choice left over from an earlier run of the same object.
    m_nChoice = CHOICE_NONE;
    CheckDlgButton(IDC_LINES, BST_CHECKED);
    CheckDlgButton(IDC_NOTES, BST_CHECKED);
    for (int nId : {IDC_LINES, IDC_NOTES})
        if (CWnd* pBox = GetDlgItem(nId))
            FitCheckBox(pBox);
    return TRUE;
}

void CDlgDrawToolRemove::OnOK()
{
    // The boxes are read before the base OnOK, because IsDlgButtonChecked needs the live controls.
    m_nChoice = (IsDlgButtonChecked(IDC_LINES) == BST_CHECKED ? CHOICE_LINES : 0) |
                (IsDlgButtonChecked(IDC_NOTES) == BST_CHECKED ? CHOICE_NOTES : 0);
    CDialogExt::OnOK();
}

void CDlgDrawToolRemove::OnCancel()
{
    m_nChoice = CHOICE_NONE;
    CDialogExt::OnCancel();
}
