/*
 * Shows the local help page in a web view. ShowLocalHelpDialog first asks whether a web view can
 * start, then runs the dialog, whose OnInitDialog builds the page address from the program folder
 * and the template name.
 */
#include "shell/dialogs/DlgHelp.h"

#include "core/base/AppPath.h"
#include "core/base/Debugger.h"
#include "platform/wqframe/ResourceManager.h"
#include "shell/app/UAClient.h"

IMPLEMENT_DYNAMIC(CDlgHelp, CDHtmlDialog)

CDlgHelp::CDlgHelp(CWnd* pParent)
    : CDHtmlDialog(IDD, 0, pParent),
      m_strTemplate(CResourceManager::getInstance()->GetTemplateName())
{
}

CString CDlgHelp::BuildHelpAddress(const CString& strAppPath, const CString& strTemplate)
{
    // No separator is added, so strAppPath must end with a backslash.
    return strAppPath + "Help\\help_index.html" +
           (strTemplate == "black" ? "?style=gray" : "?style=default");
}

HRESULT CDlgHelp::GetDropTarget(IDropTarget*, IDropTarget** ppDropTarget)
{
    if (ppDropTarget == nullptr)
        return E_POINTER;
    *ppDropTarget = &m_dropTarget;
    return S_OK;
}

BOOL CDlgHelp::OnInitDialog()
{
    // Set before the base class initialises the dialog, so that the address is there by then.
    m_strCurrentUrl = BuildHelpAddress(GetAppPath(), m_strTemplate);
    const BOOL bResult = CDHtmlDialog::OnInitDialog();
    SetWindowPos(nullptr, 0, 0, kWidth, kHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    CountUserAction(kUsageAction, 0);
    return bResult;
}

void ShowLocalHelpDialog(CWnd* pParent)
{
    if (!CDHtmlDialog::CanStartWebView())
    {
        CDebugger::GetInstance().Log(CDebugger::LEVEL_ERROR,
                                     "CDlgHelp: the web view cannot start, no help page\r\n");
        return;
    }
    CDlgHelp dlg(pParent);
    // DoModal answers -1 when no dialog window came into being.
    if (dlg.DoModal() == -1)
        CDebugger::GetInstance().Log(CDebugger::LEVEL_ERROR,
                                     "CDlgHelp: the help dialog could not be made\r\n");
}
