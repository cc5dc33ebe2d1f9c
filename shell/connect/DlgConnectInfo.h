#pragma once
// CDlgConnectInfo: the communication status list, a hidden tool window of the main window made
// and destroyed with it. Nothing fills it yet; its list has one untitled column.
#include "platform/win/controls/StdControls.h"
#include "ui/dialogs/DialogExt.h"

class CDlgConnectInfo : public CDialogExt
{
public:
    enum
    {
        IDD = 680,
        IDC_LIST = 681,
    };

    CDlgConnectInfo() : CDialogExt(IDD) {}

    // Creates the window hidden (the template is not visible).
    BOOL CreateHidden(CWnd* pParent);
    CListCtrl& GetList() { return m_list; }

protected:
    BOOL OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override { ShowWindow(SW_HIDE); }

    CListCtrl m_list;
};
