#pragma once
// CDlgSetGeneral: the general page of the settings dialog: start with the desktop session, what
// closing the main panel does, and the manual update check.
#include "ui/controls/StaticExt.h"
#include "ui/dialogs/DialogExt.h"

#include <string>

class CDlgSetGeneral : public CDialogExt
{
public:
    enum
    {
        IDD = 335,
        IDC_AUTOSTART = 336,
        IDC_UPDATE_LABEL = 337,
        IDC_CLOSE_LABEL = 338,
        IDC_CHECKUPDATE = 339,
        IDC_CLOSE_HIDE = 340,
        IDC_CLOSE_EXIT = 341,
    };
    // The usage record of each showing.
    static constexpr int kUsageShown = 1201;

    CDlgSetGeneral();

    // Stores the page's choices in the settings object. A change of the auto-start box writes or
    // removes the autostart entry; when the entry cannot be written the user is told and the
    // setting keeps its old value.
    void Apply();

    // The autostart entry "UbPelvar.desktop" in the user's autostart folder: written to start
    // the program file, or removed. FALSE when it could not be written (removing an entry that
    // is not there succeeds).
    static BOOL SetAutoStartEntry(BOOL bOn);
    // Its path (program form); empty when the user has no autostart folder.
    static CString GetAutoStartEntryPath();
    // The entry's text for a program file (native path, UTF-8); empty for a path that an entry
    // cannot name safely (control characters).
    static std::string BuildAutoStartEntry(const std::string& strProgram);

protected:
    BOOL OnInitDialog() override;
    void DrawBackground(CDC* pDC) override;

    afx_msg void OnShowWindow(BOOL bShow, UINT nStatus);
    afx_msg void OnCheckUpdate();

    CStaticExt m_stClose;
    CStaticExt m_stUpdate;

    DECLARE_MESSAGE_MAP()
};
