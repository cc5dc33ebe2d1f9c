#pragma once
// CDlgTxt: the program's own modal message box: a skinned dialog with a title, a text, OK or
// OK and Cancel, and for type 3 the check box "不再提醒" whose state goes back to the caller.
// ShowDlgTxt runs the one box of the process.
#include "ui/dialogs/DialogExt.h"
#include "ui/controls/StaticExt.h"

class CDlgTxt : public CDialogExt
{
    DECLARE_DYNAMIC(CDlgTxt)
public:
    enum
    {
        IDD = 413,
        IDC_TEXT = 414,
        IDC_NO_REMIND = 1019,
    };
    enum
    {
        TYPE_OK = 1,              // OK only
        TYPE_OK_CANCEL = 2,       // OK and Cancel
        TYPE_OK_CANCEL_CHECK = 3, // OK, Cancel and the check box
    };

    explicit CDlgTxt(CWnd* pParent = nullptr);
    ~CDlgTxt() override;

    CString m_strTitle;
    CString m_strText;
    int m_nType = TYPE_OK;
    int* m_pCheck = nullptr; // where the check box's state goes on OK (type 3), or null
    CButton m_btnCancel;
    CButton m_btnOK;
    CButton m_chkNoRemind;
    CStaticExt m_stText;

    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

private:
    // Makes the text control and the box taller when the message needs more lines than the
    // template holds.
    void FitTextHeight(const CString& strShown);
};

// Shows the message box and returns IDOK or IDCANCEL; an empty title shows the product name.
// While a box is open it returns 0 at once; the message is not lost but shown (with OK only,
// as its answer can reach nobody) after the open box closes.
int ShowDlgTxt(LPCTSTR lpszTitle, LPCTSTR lpszText, int nType = CDlgTxt::TYPE_OK,
               int* pCheck = nullptr);

// The product name: string resource 128, "UbPelvar" when the resources lack it.
CString GetProductName();
