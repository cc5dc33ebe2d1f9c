/*
 * Fills the about box as it opens and paints the parts that are no controls. The constructor
 * copies the program's build text into m_strBuild, and OnInitDialog writes it, shortened, into the
 * box, so a caller may replace it in between. The icon and the splitter line come with the
 * background instead.
 */
#include "shell/dialogs/DlgAbout.h"

#include "core/base/ShellServices.h"
#include "platform/wqframe/ResourceManager.h"
#include "shell/app/UAClient.h"

namespace
{
constexpr int kAboutIconId = 128;
constexpr int kAboutBuildLength = 8;
} // namespace

CDlgAbout::CDlgAbout(CWnd* pParent) : CDialogExt(IDD, pParent), m_strBuild(GetProgramBuildString())
{
}

CString CDlgAbout::ShownBuildText(const CString& strBuild)
{
    // A text of 12 characters keeps its first 8; one of 8 passes unchanged.
    return strBuild.GetLength() > kAboutBuildLength ? strBuild.Left(kAboutBuildLength) : strBuild;
}

CString CDlgAbout::ProductName()
{
    // Zeroed, so that a string that cannot be loaded gives an empty name.
    char szProduct[128] = {};
    ::LoadString(AfxGetResourceHandle(), 129, szProduct, sizeof(szProduct));
    return szProduct;
}

BOOL CDlgAbout::OnInitDialog()
{
    ModifyStyle(0, WS_CLIPCHILDREN | WS_CLIPSIBLINGS);
    CDialogExt::OnInitDialog();
    const CString strProduct = ProductName();
    SetWindowText("关于" + strProduct);
    static const int s_ids[] = {IDC_PRODUCT, IDC_BUILD_LABEL, IDC_BUILD, IDC_COPYRIGHT,
                                IDC_ADDRESS};
    for (int i = 0; i < 5; ++i)
        m_statics[i].SubclassDlgItem(s_ids[i], this);
    SetDlgItemText(IDC_PRODUCT, strProduct + GetProgramVersionLabel());
    SetDlgItemText(IDC_BUILD, ShownBuildText(m_strBuild));
    CenterWindow();
    return TRUE;
}

void CDlgAbout::DrawBackground(CDC* pDC)
{
    if (HICON hIcon = ::LoadIcon(AfxGetResourceHandle(), MAKEINTRESOURCE(kAboutIconId)))
        ::DrawIcon(pDC->GetSafeHdc(), 24, 15, hIcon);
    if (CImage* pLine = CResourceManager::getInstance()->GetAppImage("window_splitter_short"))
        if (!pLine->IsNull())
            pLine->Draw(pDC->GetSafeHdc(), 20, 60);
}
