#pragma once
// CDlgSchedule: the small progress window of long local jobs: a caption the owner sets before
// creating it, a status line and a progress bar. Modeless; the owner destroys it when done.
#include "platform/win/controls/StdControls.h"
#include "ui/controls/StaticExt.h"
#include "ui/dialogs/DialogExt.h"

class CDlgSchedule : public CDialogExt
{
public:
    enum
    {
        IDD = 673,
        IDC_STATUS = 674,
        IDC_PROGRESS = 675,
    };

    CDlgSchedule() : CDialogExt(IDD) {}

    // Creates the window hidden, centred on its parent.
    BOOL CreateHidden(CWnd* pParent);
    // The status line, repainted at once.
    void SetStatusText(const CString& strText);
    void SetRange(int nLower, int nUpper);
    void SetPos(int nPos);

    CString m_strCaption;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override {}

    CProgressCtrl m_progress;
    CStaticExt m_stStatus;
};
