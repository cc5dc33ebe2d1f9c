/*
 * Shows the general settings, takes them over on Apply and starts an update check on request.
 * OnInitDialog fills the controls from the CSystemInfo singleton, and Apply writes them back
 * there. Auto-start also exists outside the settings, as a desktop entry file in the user's
 * startup folder, so Apply changes the file first and the setting only if that worked. The static
 * methods build, place and remove that file and need no dialog window.
 */
#include "shell/settings/DlgSetGeneral.h"

#include "core/base/AppPath.h"
#include "core/base/Debugger.h"
#include "core/base/SystemInfo.h"
#include "core/net/CheckUpdateData.h"
#include "platform/win/kernel/DurableFile.h"
#include "platform/win/kernel/Path.h"
#include "platform/win/kernel/ShellFolder.h"
#include "platform/wqc/Network.h"
#include "platform/wqframe/ResourceManager.h"
#include "shell/app/UAClient.h"
#include "ui/dialogs/DlgTxt.h"

namespace dlgsetgeneral
{

// Used for writing as well as for finding and removing the entry. With another name, an entry
// written earlier would no longer be found and would keep starting the program.
constexpr const char* kEntryName = "UbPelvar.desktop";

// One argument of an entry's Exec line: quoted, with the characters the quoting gives a meaning
// escaped, and "%" doubled (field codes).
std::string QuoteExecArgument(const std::string& strArg)
{
    // For the path /opt/a$b the result is "/opt/a\$b" with the quotes included; 50% becomes
    // "50%%".
    std::string out = "\"";
    for (const char c : strArg)
    {
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            out += '\\';
        if (c == '%')
            out += '%';
        out += c;
    }
    out += '"';
    return out;
}

// An entry value: a backslash is itself escaped in the file.
std::string EscapeEntryValue(const std::string& strValue)
{
    // Applied after the quoting, because a reader undoes the two layers in reverse order. The \$
    // from the quoting becomes \\$ in the file, and a single backslash in a path ends up as four.
    std::string out;
    for (const char c : strValue)
    {
        if (c == '\\')
            out += '\\';
        out += c;
    }
    return out;
}

} // namespace dlgsetgeneral

BEGIN_MESSAGE_MAP(CDlgSetGeneral, CDialogExt)
ON_WM_SHOWWINDOW()
ON_BN_CLICKED(IDC_CHECKUPDATE, OnCheckUpdate)
END_MESSAGE_MAP()

CDlgSetGeneral::CDlgSetGeneral() : CDialogExt(IDD, nullptr) {}

BOOL CDlgSetGeneral::OnInitDialog()
{
    CDialogExt::OnInitDialog();
    m_stClose.SubclassDlgItem(IDC_CLOSE_LABEL, this);
    m_stUpdate.SubclassDlgItem(IDC_UPDATE_LABEL, this);
    const CSystemInfo& info = CSystemInfo::GetInstance();
    CheckDlgButton(IDC_AUTOSTART, info.m_bAutoStart ? BST_CHECKED : BST_UNCHECKED);
    // Any close type other than 0 is shown as exit. The two ids have to stay adjacent, since
    // CheckRadioButton clears the whole range between them.
    CheckRadioButton(IDC_CLOSE_HIDE, IDC_CLOSE_EXIT,
                     info.m_nCloseType == 0 ? IDC_CLOSE_HIDE : IDC_CLOSE_EXIT);
    for (int nId : {IDC_AUTOSTART, IDC_CLOSE_HIDE, IDC_CLOSE_EXIT})
        FitCheckBox(GetDlgItem(nId));
    return TRUE;
}

void CDlgSetGeneral::DrawBackground(CDC* pDC)
{
    CImage* pSplitter = CResourceManager::getInstance()->GetAppImage("window_splitter_short");
    if (pSplitter == nullptr || pSplitter->IsNull())
        return;
    for (int y : {44, 140})
        pSplitter->Draw(pDC->GetSafeHdc(), 24, y);
}

void CDlgSetGeneral::OnShowWindow(BOOL bShow, UINT nStatus)
{
    CDialogExt::OnShowWindow(bShow, nStatus);
    // The message also arrives when the page is hidden; only a showing is counted.
    if (bShow)
        CountUserAction(kUsageShown, 0);
}

void CDlgSetGeneral::Apply()
{
    // A page whose window was never created has no controls to read, and reading them as unchecked
    // would overwrite the settings.
    if (!::IsWindow(m_hWnd))
        return;
    CSystemInfo& info = CSystemInfo::GetInstance();
    // Both sides are brought to 0 or 1 before the comparison, so a stored value such as 2 does not
    // count as a change. The file is touched only when the box really differs from the setting.
    const int bAutoStart = IsDlgButtonChecked(IDC_AUTOSTART) == BST_CHECKED ? 1 : 0;
    if (bAutoStart != (info.m_bAutoStart ? 1 : 0))
    {
        if (SetAutoStartEntry(bAutoStart))
            info.m_bAutoStart = bAutoStart;
        else
        {
            // The setting must not claim an entry that is not there.
            ShowDlgTxt("", "添加开机启动失败！", CDlgTxt::TYPE_OK);
            // The box goes back to the stored value, so the next Apply does not try again unless
            // the user changes it.
            CheckDlgButton(IDC_AUTOSTART, info.m_bAutoStart ? BST_CHECKED : BST_UNCHECKED);
        }
    }
    info.m_nCloseType = IsDlgButtonChecked(IDC_CLOSE_HIDE) == BST_CHECKED ? 0 : 1;
}

void CDlgSetGeneral::OnCheckUpdate()
{
    INetwork* pNetwork = INetwork::CreateNetwork(1);
    if (pNetwork != nullptr && pNetwork->GetState() == WQC_STATE_CONNECTED)
    {
        // Asked by the user: the answer comes even when no newer build exists.
        auto* pRequest = new CDS_CheckUpdateData;
        pRequest->m_bAuto = 0;
        pNetwork->Send(pRequest);
    }
    else
        ShowDlgTxt("", "网络状态不佳，请稍后再试。", CDlgTxt::TYPE_OK);
    // Released on both paths, since an interface that exists but is not connected has been
    // obtained as well.
    if (pNetwork != nullptr)
        INetwork::ReleaseNetwork(&pNetwork);
}

CString CDlgSetGeneral::GetAutoStartEntryPath()
{
    char szFolder[MAX_PATH] = {};
    // The last argument is FALSE so that asking for the path never creates the folder.
    if (!::SHGetSpecialFolderPath(nullptr, szFolder, CSIDL_STARTUP, FALSE))
        return CString();
    return CString(szFolder) + "\\" + dlgsetgeneral::kEntryName;
}

std::string CDlgSetGeneral::BuildAutoStartEntry(const std::string& strProgram)
{
    if (strProgram.empty())
        return std::string();
    // A line break in the path would end the Exec line and start another key. The cast matters
    // where char is signed: the bytes of non-ASCII UTF-8 characters would be negative and be
    // refused as control characters.
    for (const char c : strProgram)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            return std::string();
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=UbPelvar\n"
           "Exec=" +
           dlgsetgeneral::EscapeEntryValue(dlgsetgeneral::QuoteExecArgument(strProgram)) +
           "\n"
           "Terminal=false\n"
           "X-GNOME-Autostart-enabled=true\n";
}

BOOL CDlgSetGeneral::SetAutoStartEntry(BOOL bOn)
{
    CDebugger& log = CDebugger::GetInstance();
    if (!bOn)
    {
        const CString strPath = GetAutoStartEntryPath();
        // Nothing to remove counts as success, so switching off works for a user without the
        // folder or after the file was deleted by hand.
        if (strPath.IsEmpty() || !::PathFileExists(strPath))
            return TRUE;
        if (!::DeleteFile(strPath))
        {
            log.Log(CDebugger::LEVEL_WARN, "CDlgSetGeneral: %s could not be removed\r\n",
                    static_cast<const char*>(strPath));
            return FALSE;
        }
        return TRUE;
    }
    char szFolder[MAX_PATH] = {};
    // Unlike the removal, writing needs the folder and asks for its creation. The directory test
    // catches a path that was returned without a usable folder behind it.
    if (!::SHGetSpecialFolderPath(nullptr, szFolder, CSIDL_STARTUP | CSIDL_FLAG_CREATE, TRUE) ||
        !::PathIsDirectory(szFolder))
    {
        log.Log(CDebugger::LEVEL_WARN, "CDlgSetGeneral: no autostart folder\r\n");
        return FALSE;
    }
    const std::string strEntry = BuildAutoStartEntry(pelvar::NativePath(GetAppExePath()));
    const CString strPath = CString(szFolder) + "\\" + dlgsetgeneral::kEntryName;
    // The empty test comes first, so a program path that cannot be expressed never replaces an
    // existing entry with an empty file.
    if (strEntry.empty() ||
        !pelvar::ReplaceFileContents(pelvar::NativePath(strPath), strEntry.data(), strEntry.size(),
                                     pelvar::WriteMode::Replace, 0644))
    {
        log.Log(CDebugger::LEVEL_WARN, "CDlgSetGeneral: %s could not be written\r\n",
                static_cast<const char*>(strPath));
        return FALSE;
    }
    return TRUE;
}
