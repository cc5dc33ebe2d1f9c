#include "shell/dialogs/ShellDialogs.h"

#include "shell/dialogs/DlgAbout.h"
#include "shell/dialogs/DlgClose.h"
#include "shell/connect/DlgConnectInfo.h"
#include "shell/dialogs/DlgHelp.h"
#include "shell/app/ShellHooks.h"

void RegisterShellDialogs(ShellHooks& hooks)
{
    hooks.showAboutDialog = []
    {
        CDlgAbout dlg(AfxGetMainWnd());
        dlg.DoModal();
    };
    hooks.showLocalHelp = [] { ShowLocalHelpDialog(AfxGetMainWnd()); };
    hooks.runCloseDialog = [](CWnd* pParent, int& nChoice) -> INT_PTR
    {
        CDlgClose dlg(pParent);
        const INT_PTR nResult = dlg.DoModal();
        if (nResult == IDOK)
            nChoice = dlg.GetChoice();
        return nResult;
    };
    hooks.createConnectInfo = [](CWnd* pFrame) -> CWnd*
    {
        auto* pDlg = new CDlgConnectInfo;
        if (!pDlg->CreateHidden(pFrame))
        {
            delete pDlg;
            return nullptr;
        }
        return pDlg;
    };
}
