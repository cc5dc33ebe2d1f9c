/*
 * Wraps the dialogs in plain functions, so that callers need no dialog class.
 */
#include "shell/dialogs/ShellDialogs.h"

#include "shell/connect/DlgConnectInfo.h"
#include "shell/dialogs/DlgAbout.h"
#include "shell/dialogs/DlgClose.h"

void ShowAboutDialog()
{
    CDlgAbout dlg(AfxGetMainWnd());
    dlg.DoModal();
}

INT_PTR RunCloseQuestion(CWnd* pParent, int& nChoice)
{
    CDlgClose dlg(pParent);
    const INT_PTR nResult = dlg.DoModal();
    // Cancel leaves the caller's nChoice as it was.
    if (nResult == IDOK)
        nChoice = dlg.GetChoice();
    return nResult;
}

CWnd* CreateConnectInfoWindow(CWnd* pFrame)
{
    auto* pDlg = new CDlgConnectInfo;
    if (!pDlg->CreateHidden(pFrame))
    {
        // No window took over the object, so it is freed here.
        delete pDlg;
        return nullptr;
    }
    return pDlg;
}
