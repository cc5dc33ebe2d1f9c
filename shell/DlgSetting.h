#pragma once
// CDlgSetting: the modal settings dialog, for now the container alone (caption, OK and Cancel,
// and the place of the tab pages), with the process-wide mark that a settings dialog is open,
// so that its callers (the speed test's failure report, the network block, the login frame)
// never stack a second one.
#include "ui/dialogs/DialogExt.h"

class CDlgSetting : public CDialogExt
{
public:
    enum
    {
        IDD = 331,
        IDC_PLACEHOLDER = 332,
    };
    enum
    {
        TAB_GENERAL = 0,
        TAB_NETWORK = 1,
        TAB_SKIN = 2,
        TAB_AUTHORIZE = 3,
    };

    explicit CDlgSetting(CWnd* pParent = nullptr);
    ~CDlgSetting() override;

    // IDCANCEL at once, showing nothing, while a settings dialog is open; otherwise marks one
    // as open for as long as it runs. IDOK means OK.
    INT_PTR DoModal() override;
    static BOOL IsOpen();

    // Whether the network settings were changed and confirmed (the dialog then asks for the
    // reconnection itself). Always FALSE until the network page exists.
    BOOL IsNetworkChanged() const { return m_bNetworkChanged; }

    // Set by the caller before DoModal.
    int m_nFirstTab = TAB_GENERAL;
    BOOL m_bSuppressReconnect = FALSE;

protected:
    BOOL m_bNetworkChanged = FALSE;
};
