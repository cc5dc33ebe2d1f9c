#pragma once
// CDlgClose: the question what closing the main panel does: hide it to the notification area
// or exit, and whether to ask again. OK stores the answer in the settings ("CloseType",
// "CheckOnce"), written with them when the program exits; Cancel stores nothing.
#include "ui/controls/StaticExt.h"
#include "ui/dialogs/DialogExt.h"

class CDlgClose : public CDialogExt
{
public:
    enum
    {
        IDD = 589,
        IDC_LABEL = 590,
        IDC_HIDE = 591,
        IDC_EXIT = 592,
        IDC_NOASK = 593,
    };

    explicit CDlgClose(CWnd* pParent = nullptr);

    // The choice after OK: 1 exit the program, 0 hide the main window.
    int GetChoice() const { return m_nChoice; }

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;

    CStaticExt m_stLabel;
    int m_nChoice = 0;
};
