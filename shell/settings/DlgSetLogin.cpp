/*
 * Edits the login server list and the proxy settings on working copies and stores them on Apply.
 * TakeServers copies the entries of CServerListManager, and the edit, add and speed test handlers
 * work on the copies and on the chosen row. Apply first checks the proxy input and works out
 * whether anything changed against CSystemInfo. Then CommitServers carries the copies into the
 * manager's list, and the settings and the list are saved. The combo box rows, m_servers and
 * m_originals share one index, so every change of the list has to keep them in step.
 */
#include "shell/settings/DlgSetLogin.h"

#include "core/base/Debugger.h"
#include "core/base/SystemInfo.h"
#include "platform/wqframe/ResourceManager.h"
#include "shell/settings/DlgHost.h"
#include "shell/connect/DlgTestSpeed.h"
#include "shell/app/UAClient.h"
#include "ui/dialogs/DlgTxt.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>

namespace dlgsetlogin
{

// The row is the index in the proxy type combo box; the first column is the code without
// credentials, the second the code with them. Row 2 gives 102 or 103. Rows 3 and 4 have the same
// code twice, so credentials make no difference there.
constexpr int kLabelIds[] = {351, 352, 353, 354, 355, 356, 357, 358};
constexpr int kProxyCodes[5][2] = {{0, 0}, {104, 105}, {102, 103}, {100, 100}, {101, 101}};

// The port text as a number: what atoi reads, kept within int (a longer run of digits would
// overflow it); 0 when the text starts with no number.
long ReadPort(const CString& strText)
{
    // strtol sets errno on overflow but does not reset it on success, so an old ERANGE would
    // otherwise be taken for an overflow here.
    errno = 0;
    const long nValue = std::strtol(strText.GetString(), nullptr, 10);
    // 100000 lies above the largest port, so Apply's range check refuses the text just as it
    // refuses -1. "8080x" is read as 8080.
    if (errno == ERANGE)
        return nValue < 0 ? -1 : 100000;
    return nValue;
}

} // namespace dlgsetlogin

const char* const CDlgSetLogin::kProxyTypeTexts[5] = {"不使用代理", "HTTP1.1代理", "SOCKS5代理",
                                                      "SOCKS4代理", "SOCKS4A代理"};

BEGIN_MESSAGE_MAP(CDlgSetLogin, CDialogExt)
ON_WM_SHOWWINDOW()
ON_CONTROL(CBN_SELCHANGE, IDC_SERVER, OnServerChanged)
ON_CONTROL(CBN_SELCHANGE, IDC_PROXY_TYPE, OnProxyTypeChanged)
ON_BN_CLICKED(IDC_PREFERRED, OnPreferred)
ON_BN_CLICKED(IDC_EDIT_SERVER, OnEditServer)
ON_BN_CLICKED(IDC_ADD_SERVER, OnAddServer)
END_MESSAGE_MAP()

int CDlgSetLogin::ProxyCodeOf(int nIndex, BOOL bCredentials)
{
    if (nIndex < 0 || nIndex >= static_cast<int>(std::size(dlgsetlogin::kProxyCodes)))
        return 0;
    return dlgsetlogin::kProxyCodes[nIndex][bCredentials ? 1 : 0];
}

// Searches both columns, so 104 and 105 both give row 1. An unknown code gives row 0, no proxy.
int CDlgSetLogin::ProxyIndexOf(int nCode)
{
    for (int i = 0; i < static_cast<int>(std::size(dlgsetlogin::kProxyCodes)); ++i)
        if (dlgsetlogin::kProxyCodes[i][0] == nCode || dlgsetlogin::kProxyCodes[i][1] == nCode)
            return i;
    return 0;
}

CString CDlgSetLogin::FormatServerLine(const ServerIPAddress& server)
{
    CString s;
    if (!server.m_strName.IsEmpty())
        s = server.m_strName + " " + server.m_strAddress;
    else
        s = server.m_strAddress;
    CString strPort;
    strPort.Format(":%d", static_cast<int>(server.m_nPort));
    return s + strPort;
}

CDlgSetLogin::CDlgSetLogin() : CDialogExt(IDD, nullptr) {}

CDlgSetLogin::~CDlgSetLogin() = default;

BOOL CDlgSetLogin::OnInitDialog()
{
    CDialogExt::OnInitDialog();
    for (int nId : dlgsetlogin::kLabelIds)
    {
        m_labels.push_back(std::make_unique<CStaticExt>());
        m_labels.back()->SubclassDlgItem(nId, this);
    }
    m_cbServer.SubclassDlgItem(IDC_SERVER, this);
    m_cbProxyType.SubclassDlgItem(IDC_PROXY_TYPE, this);

    // Has to come before TakeServers, which copies what the manager holds at that moment.
    CServerListManager::GetInstance().Load();
    for (const char* pszText : kProxyTypeTexts)
        m_cbProxyType.AddString(pszText);

    const CSystemInfo& info = CSystemInfo::GetInstance();
    CString strPort;
    strPort.Format("%d", info.m_nProxyPort);
    SetDlgItemText(IDC_PROXY_PORT, strPort);
    SetDlgItemText(IDC_PROXY_ADDRESS, info.m_strProxyAddress);
    SetDlgItemText(IDC_PROXY_NAME, info.m_strProxyName);
    SetDlgItemText(IDC_PROXY_PASSWORD, info.m_strProxyPassword);
    // The stored code counts only while the proxy is switched on. Apply later compares against
    // m_bUseProxy as set here to see whether the proxy was switched on or off.
    const int nIndex = info.m_bUseProxy ? ProxyIndexOf(info.m_nProxyType) : 0;
    m_cbProxyType.SetCurSel(nIndex);
    m_bUseProxy = nIndex > 0 ? TRUE : FALSE;
    EnableProxyEdits(nIndex);

    TakeServers();
    // Looks for the stored server by address, ignoring letter case, and port. Without a match the
    // -1 is turned into the first row by FillServerCombo.
    m_nChosen = -1;
    for (size_t i = 0; i < m_servers.size(); ++i)
    {
        const ServerIPAddress* pServer = m_servers[i];
        if (pServer->m_strAddress.CompareNoCase(info.m_strLBAddress) == 0 &&
            static_cast<int>(pServer->m_nPort) == info.m_nLBPort)
        {
            m_nChosen = static_cast<int>(i);
            break;
        }
    }
    FillServerCombo();
    return TRUE;
}

void CDlgSetLogin::DrawBackground(CDC* pDC)
{
    CImage* pSplitter = CResourceManager::getInstance()->GetAppImage("window_splitter_long");
    if (pSplitter != nullptr && !pSplitter->IsNull())
        pSplitter->Draw(pDC->GetSafeHdc(), 24, 74);
}

void CDlgSetLogin::OnShowWindow(BOOL bShow, UINT nStatus)
{
    CDialogExt::OnShowWindow(bShow, nStatus);
    if (bShow)
        CountUserAction(kUsageShown, 0);
}

// Rebuilds the three parallel vectors: m_copies owns the working copies, m_servers points to them,
// and m_originals points to the manager's own entries. Earlier pointers from m_servers are invalid
// after this call.
void CDlgSetLogin::TakeServers()
{
    std::vector<ServerIPAddress*> all;
    CServerListManager::GetInstance().GetAllServers(all);
    m_copies.clear();
    m_originals.clear();
    m_servers.clear();
    for (ServerIPAddress* pServer : all)
    {
        m_copies.push_back(std::make_unique<ServerIPAddress>(*pServer));
        m_originals.push_back(pServer);
        m_servers.push_back(m_copies.back().get());
    }
}

void CDlgSetLogin::FillServerCombo()
{
    // Rebuilds the rows from m_servers; the box must keep them in the order added, because its row
    // is used as the index.
    m_cbServer.ResetContent();
    for (const ServerIPAddress* pServer : m_servers)
        m_cbServer.AddString(FormatServerLine(*pServer));
    const int nCount = static_cast<int>(m_servers.size());
    // With servers present some row is always chosen: -1 becomes 0, and 5 of 3 servers becomes 2.
    // Only an empty list leaves -1, which clears the selection.
    m_nChosen = nCount == 0 ? -1 : std::clamp(m_nChosen, 0, nCount - 1);
    m_cbServer.SetCurSel(m_nChosen);
}

void CDlgSetLogin::EnableProxyEdits(int nIndex)
{
    const BOOL bProxy = nIndex != 0;
    for (int nId : {IDC_PROXY_ADDRESS, IDC_PROXY_PORT})
        if (CWnd* pEdit = GetDlgItem(nId))
            pEdit->EnableWindow(bProxy);
    // Name and password need both a proxy and a type that uses credentials; the edits are disabled
    // but keep their text.
    for (int nId : {IDC_PROXY_NAME, IDC_PROXY_PASSWORD})
        if (CWnd* pEdit = GetDlgItem(nId))
            pEdit->EnableWindow(bProxy && UsesCredentials(nIndex));
}

void CDlgSetLogin::OnServerChanged()
{
    m_nChosen = m_cbServer.GetCurSel();
}

void CDlgSetLogin::OnProxyTypeChanged()
{
    // Without a selection the box returns -1, which is treated as row 0, no proxy.
    EnableProxyEdits(std::max(0, m_cbProxyType.GetCurSel()));
}

void CDlgSetLogin::OnPreferred()
{
    CDlgTestSpeed dlg(this);
    dlg.SetServers(m_servers);
    if (dlg.DoModal() != IDOK)
        return;
    // The speed test got m_servers itself, so its row is an index into the same vector.
    const int nRow = dlg.GetChosenIndex();
    if (nRow < 0 || nRow >= static_cast<int>(m_servers.size()))
        return;
    m_nChosen = nRow;
    m_cbServer.SetCurSel(m_nChosen);
}

void CDlgSetLogin::OnEditServer()
{
    if (m_nChosen < 0 || m_nChosen >= static_cast<int>(m_servers.size()))
        return;
    // This is the working copy; the manager's entry changes only when CommitServers runs.
    ServerIPAddress& server = *m_servers[m_nChosen];
    CDlgHost dlg(this);
    dlg.m_strName = server.m_strName;
    dlg.m_strAddress = server.m_strAddress;
    dlg.m_nPort = server.m_nPort;
    dlg.m_nProtocol = server.m_nProtocol;
    if (dlg.DoModal() != IDOK)
        return;
    server.m_strName = dlg.m_strName;
    server.m_strAddress = dlg.m_strAddress;
    server.m_nPort = dlg.m_nPort;
    server.m_nProtocol = dlg.m_nProtocol;
    FillServerCombo();
}

void CDlgSetLogin::OnAddServer()
{
    CDlgHost dlg(this);
    // A new host starts on the first port choice: with none chosen it would be stored as 0.
    dlg.m_nPort = CDlgHost::kPorts[0];
    dlg.m_nProtocol = 0;
    if (dlg.DoModal() != IDOK)
        return;
    // As the list's AddServer will do on apply: a name that exists (letter case ignored)
    // updates that entry, any other goes in front of the user's servers.
    ServerIPAddress* pSame = nullptr;
    for (ServerIPAddress* pServer : m_servers)
        if (pServer->m_strName.CompareNoCase(dlg.m_strName) == 0)
        {
            pSame = pServer;
            break;
        }
    if (pSame != nullptr)
    {
        pSame->m_strAddress = dlg.m_strAddress;
        pSame->m_nPort = dlg.m_nPort;
        pSame->m_nProtocol = dlg.m_nProtocol;
    }
    else
    {
        auto pNew = std::make_unique<ServerIPAddress>();
        pNew->m_nId = 0;
        pNew->m_strName = dlg.m_strName;
        pNew->m_strAddress = dlg.m_strAddress;
        pNew->m_nPort = dlg.m_nPort;
        pNew->m_nProtocol = dlg.m_nProtocol;
        pNew->m_nKind = CServerListManager::KIND_USER;
        // All three vectors get the new entry at the front to stay aligned. The raw pointer has to
        // be taken before the move below empties pNew. The null original marks an entry the
        // manager does not know yet.
        m_servers.insert(m_servers.begin(), pNew.get());
        m_originals.insert(m_originals.begin(), nullptr);
        m_copies.insert(m_copies.begin(), std::move(pNew));
    }
    m_nChosen = 0;
    FillServerCombo();
}

// Carries the working copies into the manager's list and returns the manager's entry for the
// chosen row, or null when there is none. It ends by taking fresh copies, so callers must not use
// pointers from m_servers across this call.
ServerIPAddress* CDlgSetLogin::CommitServers()
{
    CServerListManager& manager = CServerListManager::GetInstance();
    const int nCount = static_cast<int>(m_servers.size());
    for (int i = 0; i < nCount; ++i)
    {
        ServerIPAddress* pOriginal = m_originals[i];
        const ServerIPAddress& copy = *m_servers[i];
        if (pOriginal == nullptr)
            continue;
        pOriginal->m_strName = copy.m_strName;
        pOriginal->m_strAddress = copy.m_strAddress;
        pOriginal->m_nPort = copy.m_nPort;
        pOriginal->m_nProtocol = copy.m_nProtocol;
    }
    // Runs backwards because each added server goes in front: with new servers A and B in rows 0
    // and 1, B is added first and then A, which leaves A before B.
    for (int i = nCount - 1; i >= 0; --i)
        if (m_originals[i] == nullptr)
        {
            const ServerIPAddress& copy = *m_servers[i];
            manager.AddServer(CServerListManager::KIND_USER, copy.m_strName, copy.m_strAddress,
                              copy.m_nPort, copy.m_nProtocol);
        }
    ServerIPAddress* pChosen = nullptr;
    if (m_nChosen >= 0 && m_nChosen < nCount)
    {
        pChosen = m_originals[m_nChosen];
        // A new server has no original, so the manager's entry for it is found by name, ignoring
        // letter case, as for adding.
        if (pChosen == nullptr)
        {
            std::vector<ServerIPAddress*> all;
            manager.GetAllServers(all);
            for (ServerIPAddress* pServer : all)
                if (pServer->m_strName.CompareNoCase(m_servers[m_nChosen]->m_strName) == 0)
                {
                    pChosen = pServer;
                    break;
                }
        }
    }
    // From here on the page shows the list itself again.
    TakeServers();
    // The rows may have moved through the additions, so the chosen row is looked up again by the
    // identity of the entry.
    for (size_t i = 0; i < m_originals.size(); ++i)
        if (m_originals[i] == pChosen)
            m_nChosen = static_cast<int>(i);
    return pChosen;
}

// Checks everything before storing anything: FALSE means the proxy input was refused, a message
// was shown and neither the list nor the settings were touched. TRUE without a window means there
// was nothing to store.
BOOL CDlgSetLogin::Apply()
{
    if (!::IsWindow(m_hWnd))
        return TRUE;
    CSystemInfo& info = CSystemInfo::GetInstance();
    const int nIndex = std::max(0, m_cbProxyType.GetCurSel());
    const BOOL bWasProxy = m_bUseProxy;
    m_bUseProxy = nIndex != 0 ? TRUE : FALSE;
    // Starts with whether the proxy was switched on or off; the comparisons below can only turn it
    // to TRUE.
    m_bChanged = bWasProxy != m_bUseProxy ? TRUE : FALSE;

    CString strAddress, strPort, strName, strPassword;
    GetDlgItemText(IDC_PROXY_ADDRESS, strAddress);
    strAddress.Trim();
    GetDlgItemText(IDC_PROXY_PORT, strPort);
    strPort.Trim();
    const long nPort = dlgsetlogin::ReadPort(strPort);
    GetDlgItemText(IDC_PROXY_NAME, strName);
    GetDlgItemText(IDC_PROXY_PASSWORD, strPassword);
    // Only a name together with a password counts as credentials: SOCKS5 with just a name gets
    // 102, with both 103.
    const int nCode =
        ProxyCodeOf(nIndex, !strName.IsEmpty() && !strPassword.IsEmpty() ? TRUE : FALSE);

    const int nCount = static_cast<int>(m_servers.size());
    // Points to a working copy that CommitServers frees, so it serves only for the comparison
    // before that call.
    const ServerIPAddress* pChosen =
        m_nChosen >= 0 && m_nChosen < nCount ? m_servers[m_nChosen] : nullptr;

    if (m_bUseProxy)
    {
        if (strAddress.IsEmpty())
        {
            // The old state comes back because this Apply did not take place; the next one has to
            // compare with what is really in effect.
            m_bUseProxy = bWasProxy;
            ShowDlgTxt("", "请输入代理服务器IP地址。", CDlgTxt::TYPE_OK);
            GetDlgItem(IDC_PROXY_ADDRESS)->SetFocus();
            return FALSE;
        }
        // Above the largest port the connections would cut the number to another port.
        if (nPort < 1 || nPort > 65535)
        {
            m_bUseProxy = bWasProxy;
            ShowDlgTxt("", "您输入的代理服务器端口不规范，请检查。", CDlgTxt::TYPE_OK);
            CWnd* pEdit = GetDlgItem(IDC_PROXY_PORT);
            pEdit->SendMessage(EM_SETSEL, 0, -1);
            pEdit->SendMessage(EM_SCROLLCARET, 0, 0);
            pEdit->SetFocus();
            return FALSE;
        }
        // Compared while the settings still hold the old values; after they are stored below, no
        // difference could be found.
        if (!info.m_bUseProxy || info.m_strProxyAddress != strAddress ||
            info.m_nProxyPort != nPort || info.m_strProxyName != strName ||
            info.m_strProxyPassword != strPassword || info.m_nProxyType != nCode)
            m_bChanged = TRUE;
    }
    // Another server is a change with or without a proxy: stored but not compared, it would
    // wait for some later reconnection.
    if (pChosen != nullptr && (pChosen->m_strAddress != info.m_strLBAddress ||
                               static_cast<int>(pChosen->m_nPort) != info.m_nLBPort ||
                               pChosen->m_nProtocol != info.m_nLBProtocol))
        m_bChanged = TRUE;

    const ServerIPAddress* pRecord = CommitServers();
    info.m_bUseProxy = m_bUseProxy;
    if (pRecord != nullptr)
    {
        info.m_strLBAddress = pRecord->m_strAddress;
        info.m_nLBPort = pRecord->m_nPort;
        info.m_nLBProtocol = pRecord->m_nProtocol;
    }
    info.m_strProxyAddress = strAddress;
    // Without a proxy the port text was not checked, so it is limited here: -5 is stored as 0 and
    // 100000 as 65535.
    info.m_nProxyPort = static_cast<int>(std::max(0L, std::min(nPort, 65535L)));
    info.m_strProxyName = strName;
    info.m_strProxyPassword = strPassword;
    info.m_nProxyType = nCode;
    CServerListManager::GetInstance().Save();
    info.SaveLBServer();
    // CommitServers may have changed the order and the chosen row, so the box is filled again to
    // match.
    FillServerCombo();
    CDebugger::GetInstance().Log(
        CDebugger::LEVEL_INFO, "CDlgSetLogin: applied, proxy kind %d, server %s:%d, changed %d\r\n",
        nCode, static_cast<const char*>(info.m_strLBAddress), info.m_nLBPort, m_bChanged);
    return TRUE;
}
