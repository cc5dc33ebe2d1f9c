#pragma once
// CDlgWarning: the skinned warning dialog, with a check box the caller can offer so that the
// user silences the warning ("do not show again"); the caller reads the box's state back.
#include "ui/dialogs/DialogExt.h"
#include "ui/controls/StaticExt.h"

#define IDD_DLG_WARNING 410
#define IDC_WARNING_CHECK 411
#define IDC_WARNING_TEXT 412

class CDlgWarning : public CDialogExt
{
    DECLARE_DYNCREATE(CDlgWarning)
public:
    explicit CDlgWarning(CWnd* pParentWnd = nullptr);
    ~CDlgWarning() override;

    void SetText(const CString& strText) { m_strMessage = strText; }
    CString GetText() const { return m_strMessage; }

    // In: the box's first state (a warning already silenced ends at once with IDOK); out: its
    // state when the dialog ended with OK.
    int m_nCheck = 0;
    // The check box shows only when this is not 0.
    int m_bShowCheck = 0;
    // Screen rectangle to centre on; empty: where the template puts the dialog.
    RECT m_rcCenter{};

    const RECT& GetTextRect() const { return m_rcText; }

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnOK() override;

    afx_msg void OnPaint();

    CStaticExt m_staticText;
    CString m_strMessage;
    RECT m_rcText{};

    DECLARE_MESSAGE_MAP()
};
