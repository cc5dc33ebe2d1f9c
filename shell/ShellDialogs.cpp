/*
 * Fills four entries of the hook table with functions that build the dialogs when called, so the
 * shell can open them without knowing their classes.
 */
#include "shell/ShellDialogs.h"

#include "shell/DlgAbout.h"
#include "shell/DlgClose.h"
#include "shell/DlgConnectInfo.h"
#include "shell/DlgHelp.h"
#include "shell/ShellHooks.h"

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
        // The caller's nChoice is written only on IDOK and otherwise keeps its value.
        if (nResult == IDOK)
            nChoice = dlg.GetChoice();
        return nResult;
    };
    hooks.createConnectInfo = [](CWnd* pFrame) -> CWnd*
    {
        auto* pDlg = new CDlgConnectInfo;
        // A failed creation frees the object and answers null; otherwise the caller receives the
        // only pointer to it.
        if (!pDlg->CreateHidden(pFrame))
        {
            delete pDlg;
            return nullptr;
        }
        return pDlg;
    };
}
