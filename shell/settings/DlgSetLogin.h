#pragma once
// CDlgSetLogin: the network page of the settings dialog: the login (load-balance) server from
// the server list, with the host dialog to edit or add one and the preferred-server dialog to
// measure them all, and the proxy every connection goes through. Edits and additions are made
// on copies of the list's entries and reach the server list only when the page applies, so
// that a cancelled settings dialog changes nothing.
#include "core/net/ServerListManager.h"
#include "ui/controls/ComboboxExt.h"
#include "ui/controls/StaticExt.h"
#include "ui/dialogs/DialogExt.h"

#include <memory>
#include <vector>

class CDlgSetLogin : public CDialogExt
{
public:
    enum
    {
        IDD = 350,
        IDC_PROXY_ADDRESS = 359,
        IDC_PROXY_PORT = 360,
        IDC_PROXY_NAME = 361,
        IDC_PROXY_PASSWORD = 362,
        IDC_SERVER = 363,
        IDC_PROXY_TYPE = 364,
        IDC_PREFERRED = 365,
        IDC_EDIT_SERVER = 366,
        IDC_ADD_SERVER = 367,
    };
    static constexpr int kUsageShown = 1202;

    // The proxy kinds in the order of the type list, and the codes they are stored as.
    static const char* const kProxyTypeTexts[5];
    // The stored code of a list index (with or without user name and password).
    static int ProxyCodeOf(int nIndex, BOOL bCredentials);
    // The list index of a stored code; 0 for a code of no kind.
    static int ProxyIndexOf(int nCode);
    // Whether a list index uses user name and password (HTTP 1.1 and SOCKS5).
    static BOOL UsesCredentials(int nIndex) { return nIndex == 1 || nIndex == 2; }

    CDlgSetLogin();
    ~CDlgSetLogin() override;

    // Validates and stores the page; 1 on success, 0 when the user must correct something (the
    // message is shown and the focus is on the field).
    BOOL Apply();
    BOOL IsChanged() const { return m_bChanged; }

    // The servers as the page shows them (copies until applied) and the chosen index.
    const std::vector<ServerIPAddress*>& GetServers() const { return m_servers; }
    int GetChosenIndex() const { return m_nChosen; }
    // The line of a server in the combo: "name address:port", or "address:port" without a name.
    static CString FormatServerLine(const ServerIPAddress& server);

    // Handed in and read back by the settings dialog; the page itself does not use it.
    BOOL m_bSuppressReconnect = FALSE;

protected:
    BOOL OnInitDialog() override;
    void DrawBackground(CDC* pDC) override;

    afx_msg void OnShowWindow(BOOL bShow, UINT nStatus);
    afx_msg void OnServerChanged();
    afx_msg void OnProxyTypeChanged();
    afx_msg void OnPreferred();
    afx_msg void OnEditServer();
    afx_msg void OnAddServer();

    // Copies of the manager's servers, in GetAllServers order.
    void TakeServers();
    void FillServerCombo();
    void EnableProxyEdits(int nIndex);
    // Writes the copies back into the manager: edited entries in place, added ones through
    // AddServer (oldest first, so the list ends in the page's order). Returns the manager's
    // record of the chosen copy, or null.
    ServerIPAddress* CommitServers();

    CComboboxExt m_cbServer;
    CComboboxExt m_cbProxyType;
    std::vector<std::unique_ptr<CStaticExt>> m_labels;
    // The page's copies and, beside each, the manager's record it copies (null: added here).
    std::vector<std::unique_ptr<ServerIPAddress>> m_copies;
    std::vector<ServerIPAddress*> m_originals;
    std::vector<ServerIPAddress*> m_servers;
    int m_nChosen = -1;
    BOOL m_bUseProxy = FALSE;
    BOOL m_bChanged = FALSE;

    DECLARE_MESSAGE_MAP()
};
