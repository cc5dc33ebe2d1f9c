#pragma once
// CDlgAbout: the about box: the product with its version, the build, a copyright line and our
// address over the skinned background, the program's icon and a short splitter line.
#include "ui/controls/StaticExt.h"
#include "ui/dialogs/DialogExt.h"

class CDlgAbout : public CDialogExt
{
public:
    enum
    {
        IDD = 100,
        IDC_PRODUCT = 513,
        IDC_BUILD_LABEL = 514,
        IDC_BUILD = 515,
        IDC_COPYRIGHT = 516,
        IDC_ADDRESS = 517,
    };

    explicit CDlgAbout(CWnd* pParent = nullptr);

    // The build text as the box shows it: its first 8 characters, a shorter one whole.
    static CString ShownBuildText(const CString& strBuild);
    // The product name of the program's string table.
    static CString ProductName();

    // The build text shown; the program's own unless set before the window is made.
    CString m_strBuild;

    void DrawBackground(CDC* pDC) override;

protected:
    BOOL OnInitDialog() override;

    CStaticExt m_statics[5];
};
