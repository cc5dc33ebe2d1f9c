#pragma once
// CDlgHelp: the product description, the local page "Help\help_index.html" of the program
// folder in the look of the current skin ("?style=gray" for the black template, else
// "?style=default"). Dropped files and data are refused.
#include "core/base/DisabledDropTarget.h"
#include "platform/web/DHtmlDialog.h"

class CDlgHelp : public CDHtmlDialog
{
    DECLARE_DYNAMIC(CDlgHelp)
public:
    enum
    {
        IDD = 352,
        kWidth = 732,
        kHeight = 579,
        kUsageAction = 3611,
    };

    explicit CDlgHelp(CWnd* pParent = nullptr);

    // The page address for a skin template (the comparison is exact: "Black" is not black).
    static CString BuildHelpAddress(const CString& strAppPath, const CString& strTemplate);

    // The drop target the page's host gets: it accepts nothing.
    HRESULT GetDropTarget(IDropTarget* pDropTarget, IDropTarget** ppDropTarget);

    BOOL OnInitDialog() override;

    // The skin template whose look the page takes; the current one unless set before the
    // window is made.
    CString m_strTemplate;

protected:
    CDisabledDropTarget m_dropTarget;
};

// Runs the help dialog modally; when the web view cannot start, logs an ERROR line and shows
// nothing.
void ShowLocalHelpDialog(CWnd* pParent);
