#pragma once
// CDlgSetting: the modal settings dialog. A tab strip over the template's placeholder holds four
// pages: general (CDlgSetGeneral), network (CDlgSetLogin), skin (CDlgSetSkin) and the broker
// page of the positions subsystem (through the trade group of the shell's seams; an empty page
// without it). OK applies the pages in a fixed order, switches the skin when another one was chosen
// and asks the main window to reconnect when the network settings changed. A process-wide mark
// keeps a second settings dialog from opening while one runs.
#include "shell/settings/DlgSetGeneral.h"
#include "shell/settings/DlgSetLogin.h"
#include "shell/settings/DlgSetSkin.h"
#include "ui/dialogs/DialogExt.h"
#include "ui/tabs/WqPageTab.h"

#include <memory>

class CDlgSetting : public CDialogExt
{
public:
    enum
    {
        IDD = 331,
        IDC_PLACEHOLDER = 332,
        IDC_TABSTRIP = 3001,
        IDD_AUTHORIZE = 520,
    };
    enum
    {
        TAB_GENERAL = 0,
        TAB_NETWORK = 1,
        TAB_SKIN = 2,
        TAB_AUTHORIZE = 3,
    };
    // Posted to the main window after a confirmed network change: reconnect to the load balancer.
    static constexpr UINT WM_RECONNECT_LB = 2032;
    // OK and Cancel sit in this band at the bottom of the client area, below the strip.
    static constexpr int kButtonBand = 40;

    explicit CDlgSetting(CWnd* pParent = nullptr);
    ~CDlgSetting() override;

    // IDCANCEL at once, showing nothing, while a settings dialog is open; otherwise marks one
    // as open for as long as it runs. IDOK means OK.
    INT_PTR DoModal() override;
    static BOOL IsOpen();

    // Whether the network page found a change on its last successful apply.
    BOOL IsNetworkChanged() const { return m_pageLogin.IsChanged(); }

    // The skin switch of OK: the pack of the template unpacked, the resource manager switched,
    // the skin caches filled again and the main window's skin-change step run, in this order.
    // A template whose pack cannot be read and that has no folder of an earlier run is refused
    // (FALSE): the skin in use stays, and so does the setting.
    static BOOL SwitchSkin(const CString& strTemplate);

    CWqPageTab& GetTabStrip() { return m_tab; }
    CDlgSetGeneral& GetGeneralPage() { return m_pageGeneral; }
    CDlgSetLogin& GetLoginPage() { return m_pageLogin; }
    CDlgSetSkin& GetSkinPage() { return m_pageSkin; }
    CDialog* GetAuthorizePage() const { return m_pPageAuthorize.get(); }

    // Set by the caller before DoModal.
    int m_nFirstTab = TAB_GENERAL;
    BOOL m_bSuppressReconnect = FALSE;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;

    // The pages' windows, children of the strip; FALSE when the strip could not be made.
    BOOL CreatePages();

    CWqPageTab m_tab;
    CDlgSetGeneral m_pageGeneral;
    CDlgSetLogin m_pageLogin;
    CDlgSetSkin m_pageSkin;
    std::unique_ptr<CDialog> m_pPageAuthorize;
    BOOL m_bPagesMade = FALSE;
};
