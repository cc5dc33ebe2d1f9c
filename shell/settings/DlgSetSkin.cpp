/*
 * Builds a fixed set of skin radio buttons and keeps the preview picture in step with the one
 * chosen. OnInitDialog takes the picture's corner from a placeholder, makes the buttons and marks
 * the template in use. A click runs from OnCommand to OnSkinClicked, which moves the check and
 * calls LoadPreview; that resizes the picture's rectangle and invalidates it for DrawBackground.
 * Choosing a skin here changes m_strSelected and the picture, while the switch itself is left to
 * whoever reads GetSelectedTemplate.
 */
#include "shell/settings/DlgSetSkin.h"

#include "core/base/AppPath.h"
#include "core/base/ShellServices.h"
#include "platform/wqframe/ResourceManager.h"
#include "shell/app/UAClient.h"

namespace dlgsetskin
{

// The first button's place; each next one lies its height and 10 pixels lower.
constexpr int kButtonLeft = 64;
constexpr int kButtonTop = 24;
constexpr int kButtonWidth = 60;
constexpr int kButtonHeight = 20;
constexpr int kButtonGap = 10;

} // namespace dlgsetskin

BEGIN_MESSAGE_MAP(CDlgSetSkin, CDialogExt)
ON_WM_SHOWWINDOW()
END_MESSAGE_MAP()

const std::vector<CDlgSetSkin::SkinChoice>& CDlgSetSkin::GetSkinChoices()
{
    // An id outside IDC_FIRST_SKIN to IDC_LAST_SKIN would get a button whose clicks OnCommand
    // passes by. The third string also names the preview file, so "blue" leads to demo\blue.png.
    static const std::vector<SkinChoice> choices = {
        {20001, "深海蓝", "blue"}, {20002, "经典黑", "black"}, {20003, "清雅白", "white"}};
    return choices;
}

CDlgSetSkin::CDlgSetSkin() : CDialogExt(IDD, nullptr) {}

CDlgSetSkin::~CDlgSetSkin()
{
    for (CButton* pButton : m_buttons)
    {
        if (::IsWindow(pButton->GetSafeHwnd()))
            pButton->DestroyWindow();
        delete pButton;
    }
}

CString CDlgSetSkin::GetPreviewPath(const CString& strTemplate)
{
    CString s;
    s.Format("%sdemo\\%s.png", GetSkinRootPath().GetString(), strTemplate.GetString());
    return s;
}

BOOL CDlgSetSkin::OnInitDialog()
{
    CDialogExt::OnInitDialog();
    if (CWnd* pMark = GetDlgItem(IDC_PREVIEW))
    {
        CRect rc;
        pMark->GetWindowRect(&rc);
        ScreenToClient(&rc);
        // Just the placeholder's top left corner counts; the size stays zero until LoadPreview
        // knows the picture's.
        m_rcPreview.SetRect(rc.left, rc.top, rc.left, rc.top);
    }
    m_strSelected = CResourceManager::getInstance()->GetTemplateName();

    HFONT hFont = static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT));
    int y = dlgsetskin::kButtonTop;
    for (const SkinChoice& choice : GetSkinChoices())
    {
        auto* pButton = new CButton;
        // Stored before Create, so that the destructor also deletes a button whose window could
        // not be made.
        m_buttons.push_back(pButton);
        const CRect rc(dlgsetskin::kButtonLeft, y,
                       dlgsetskin::kButtonLeft + dlgsetskin::kButtonWidth,
                       y + dlgsetskin::kButtonHeight);
        // The tops come out as 24, 54 and 84; a button that fails to create leaves its gap.
        y += dlgsetskin::kButtonHeight + dlgsetskin::kButtonGap;
        if (!pButton->Create(choice.pszCaption, WS_CHILD | WS_VISIBLE | BS_RADIOBUTTON, rc, this,
                             choice.nId))
            continue;
        pButton->SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(hFont), FALSE);
        FitCheckBox(pButton);
        if (m_strSelected.CompareNoCase(choice.pszTemplate) == 0)
        {
            pButton->SetCheck(BST_CHECKED);
            LoadPreview(choice.pszTemplate);
        }
    }
    return TRUE;
}

BOOL CDlgSetSkin::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT nId = LOWORD(wParam);
    // The buttons are made at run time, so a range of ids is tested here instead of one message
    // map entry for each.
    if (HIWORD(wParam) == BN_CLICKED && nId >= IDC_FIRST_SKIN && nId <= IDC_LAST_SKIN)
    {
        OnSkinClicked(nId);
        return TRUE;
    }
    return CDialogExt::OnCommand(wParam, lParam);
}

void CDlgSetSkin::OnSkinClicked(UINT nId)
{
    const SkinChoice* pChoice = nullptr;
    for (const SkinChoice& choice : GetSkinChoices())
        if (choice.nId == nId)
            pChoice = &choice;
    CButton* pClicked = static_cast<CButton*>(GetDlgItem(static_cast<int>(nId)));
    if (pChoice == nullptr || pClicked == nullptr)
        return;
    m_strSelected = pChoice->pszTemplate;
    if (pClicked->GetCheck() == BST_CHECKED)
        return;
    // BS_RADIOBUTTON does not check itself or clear its neighbours, so the page moves the mark by
    // hand.
    for (CButton* pButton : m_buttons)
        if (::IsWindow(pButton->GetSafeHwnd()) && pButton->GetCheck() == BST_CHECKED)
            pButton->SetCheck(BST_UNCHECKED);
    pClicked->SetCheck(BST_CHECKED);
    LoadPreview(m_strSelected);
}

void CDlgSetSkin::LoadPreview(const CString& strTemplate)
{
    const CRect rcOld = m_rcPreview;
    m_imgPreview.Destroy();
    // LoadImageFile premultiplies, for the alpha blend of the paint.
    if (LoadImageFile(m_imgPreview, GetPreviewPath(strTemplate)))
    {
        m_rcPreview.right = m_rcPreview.left + m_imgPreview.GetWidth();
        m_rcPreview.bottom = m_rcPreview.top + m_imgPreview.GetHeight();
    }
    else
    {
        // A picture that fails to load leaves an empty rectangle at the same corner, and
        // DrawBackground draws nothing.
        m_rcPreview.right = m_rcPreview.left;
        m_rcPreview.bottom = m_rcPreview.top;
    }
    if (!::IsWindow(m_hWnd))
        return;
    CRect rcDirty;
    // The old area is included so that a smaller picture leaves no rest of a larger one: 300x200
    // followed by 200x250 repaints 300x250.
    rcDirty.UnionRect(&rcOld, &m_rcPreview);
    InvalidateRect(&rcDirty, TRUE);
}

void CDlgSetSkin::DrawBackground(CDC* pDC)
{
    if (m_imgPreview.IsNull())
        return;
    m_imgPreview.AlphaBlend(pDC->GetSafeHdc(), m_rcPreview.left, m_rcPreview.top);
}

void CDlgSetSkin::OnShowWindow(BOOL bShow, UINT nStatus)
{
    CDialogExt::OnShowWindow(bShow, nStatus);
    if (bShow)
        CountUserAction(kUsageShown, 0);
}
