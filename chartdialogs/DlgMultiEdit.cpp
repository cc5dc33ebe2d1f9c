/*
 * Fills a dialog with one rich edit that shows the caller's text under the caller's title. Text,
 * title and read-only flag are read once, in OnInitDialog, so they must be set before the dialog
 * is created. As a child it does not end itself: Enter does nothing, and Escape is passed to the
 * parent as a posted WM_CLOSE.
 */
#include "chartdialogs/DlgMultiEdit.h"

#include "chartdialogs/DlgSetParam.h"

IMPLEMENT_DYNAMIC(CDlgMultiEdit, CDialogExt)

BEGIN_MESSAGE_MAP(CDlgMultiEdit, CDialogExt)
ON_WM_SIZE()
END_MESSAGE_MAP()

BOOL CDlgMultiEdit::OnInitDialog()
{
    CDialogExt::OnInitDialog();
    if (!IsChildDialog())
        CenterWindow();
    SetWindowText(m_strTitle);
    if (m_edit.SubclassDlgItem(IDC_TEXT, this))
    {
        CHARFORMAT cf{};
        cf.cbSize = sizeof(cf);
        cf.dwMask = CFM_COLOR;
        // The skin's text colour: black would vanish on the dark skins' edit background.
        cf.crTextColor = SkinDialogColor("text");
        // The default format goes in before the text, so the text arrives in the skin's colour.
        m_edit.SetDefaultCharFormat(cf);
        m_edit.SetWindowText(m_strText);
        m_edit.SendMessage(EM_SETBKGNDCOLOR, 0,
                           static_cast<LPARAM>(SkinDialogColor("edit_background")));
        if (m_bReadOnly)
            m_edit.SetReadOnly(TRUE);
        FitEdit();
        m_edit.SetFocus();
        m_edit.SetSel(0, 0);
    }
    // FALSE keeps the focus set above; TRUE would let the dialog manager give it to the first
    // control in tab order.
    return FALSE;
}

// WM_SIZE can arrive before OnInitDialog has subclassed the edit, hence the window test.
// OnInitDialog calls this itself to make up for a size missed that way.
void CDlgMultiEdit::FitEdit()
{
    if (!m_edit.IsWindow())
        return;
    CRect rcClient;
    GetClientRect(&rcClient);
    m_edit.MoveWindow(&rcClient);
}

void CDlgMultiEdit::OnSize(UINT nType, int cx, int cy)
{
    CDialogExt::OnSize(nType, cx, cy);
    FitEdit();
}

void CDlgMultiEdit::OnOK()
{
    // A viewer inside another dialog: Enter in the text must not end it.
    if (!IsChildDialog())
        CDialogExt::OnOK();
}

void CDlgMultiEdit::OnCancel()
{
    if (CWnd* pParent = GetParent(); pParent && IsChildDialog())
        pParent->PostMessage(WM_CLOSE, 0, 0);
    else
        CDialogExt::OnCancel();
}
