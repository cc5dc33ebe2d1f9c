#pragma once
// CDlgMultiEdit: a small text viewer (or editor) in a rich edit that fills the dialog. The
// indicator usage dialog shows an indicator's usage text in it, read-only, as a child.
#include "platform/win/mfc/AfxWin.h"
#include "ui/dialogs/DialogExt.h"

class CChartPane;

class CDlgMultiEdit : public CDialogExt
{
    DECLARE_DYNAMIC(CDlgMultiEdit)
public:
    enum
    {
        IDD = 3009,
        IDC_TEXT = 1050,
        IDC_EDIT = 1185,
    };

    CDlgMultiEdit() = default;

    CString m_strText;
    CString m_strTitle;
    BOOL m_bReadOnly = FALSE;
    CChartPane* m_pPane = nullptr;

    CRichEditCtrl& GetRichEdit() { return m_edit; }

    BOOL OnInitDialog() override;

protected:
    void OnOK() override;
    void OnCancel() override;
    afx_msg void OnSize(UINT nType, int cx, int cy);
    DECLARE_MESSAGE_MAP()

private:
    void FitEdit();

    CRichEditCtrl m_edit;
};
