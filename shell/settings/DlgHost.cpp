/*
 * Shows the caller's four values in the controls and writes them back as the user confirms. Name,
 * address and port are read from the controls in OnOK, but the protocol is stored at each click on
 * a radio button. The caller should therefore use the values only after IDOK. Return is handled by
 * the dialog itself and leads from the name to the address and from there to OnOK.
 */
#include "shell/settings/DlgHost.h"

#include "core/base/AppPath.h"
#include "core/base/ShellServices.h"
#include "platform/wqframe/ResourceManager.h"
#include "ui/dialogs/DlgTxt.h"

#include <iterator>

BEGIN_MESSAGE_MAP(CDlgHost, CDialogExt)
ON_BN_CLICKED(IDC_HTTP, OnHttp)
ON_BN_CLICKED(IDC_TCP, OnTcp)
END_MESSAGE_MAP()

CDlgHost::CDlgHost(CWnd* pParent) : CDialogExt(IDD, pParent) {}

BOOL CDlgHost::OnInitDialog()
{
    ModifyStyle(0, WS_CLIPCHILDREN | WS_CLIPSIBLINGS);
    // The frame colour first: the base paints the background once it has loaded the skin.
    m_clrBorder = ReadThemeColor(
        "Colours", "UserBorder",
        GetSkinWindowImagePath(CResourceManager::getInstance()->GetTemplateName()) + "theme.ini",
        RGB(0, 0, 0));
    CDialogExt::OnInitDialog();
    for (int nId : {504, 506, 508, 510})
    {
        // Each label lives behind a pointer because its window stays attached to the object's
        // address: growth of the vector moves the pointers, not the labels.
        m_labels.push_back(std::make_unique<CStaticExt>());
        m_labels.back()->SubclassDlgItem(nId, this);
    }
    for (int nId : {IDC_NAME, IDC_ADDRESS})
        SendDlgItemMessage(nId, EM_LIMITTEXT, kMaxText, 0);
    SetDlgItemText(IDC_NAME, m_strName);
    SetDlgItemText(IDC_ADDRESS, m_strAddress);
    // Stays -1 for a port outside the list, which leaves the combo box without a selection. Port
    // 4000 gives 2, port 8080 gives -1.
    int nSelect = -1;
    for (size_t i = 0; i < std::size(kPorts); ++i)
    {
        CString s;
        s.Format("%u", static_cast<unsigned>(kPorts[i]));
        SendDlgItemMessage(IDC_PORT, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s.GetString()));
        if (kPorts[i] == m_nPort)
            nSelect = static_cast<int>(i);
    }
    SendDlgItemMessage(IDC_PORT, CB_SETCURSEL, static_cast<WPARAM>(nSelect), 0);
    CheckRadioButton(IDC_HTTP, IDC_TCP, m_nProtocol != 0 ? IDC_HTTP : IDC_TCP);
    for (int nId : {IDC_HTTP, IDC_TCP})
        FitCheckBox(GetDlgItem(nId));
    CenterWindow();
    return TRUE;
}

void CDlgHost::DrawBackground(CDC* pDC)
{
    for (int nId : {IDC_NAME, IDC_ADDRESS})
    {
        CWnd* pEdit = GetDlgItem(nId);
        if (pEdit == nullptr)
            continue;
        CRect rc;
        pEdit->GetWindowRect(&rc);
        ScreenToClient(&rc);
        // A window rectangle's right and bottom already lie one past its last pixel, so only left
        // and top are moved out by one to frame the edit.
        DrawRectOutline(rc.left - 1, pDC, rc.top - 1, rc.right, rc.bottom, m_clrBorder);
    }
}

BOOL CDlgHost::PreTranslateMessage(MSG* pMsg)
{
    if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_RETURN)
    {
        const HWND hFocus = ::GetFocus();
        CWnd* pName = GetDlgItem(IDC_NAME);
        CWnd* pAddress = GetDlgItem(IDC_ADDRESS);
        if (pName != nullptr && hFocus == pName->GetSafeHwnd() && pAddress != nullptr)
        {
            pAddress->SetFocus();
            pAddress->SendMessage(EM_SETSEL, 0, -1);
        }
        else if (pAddress != nullptr && hFocus == pAddress->GetSafeHwnd())
            OnOK();
        // Return is swallowed wherever the focus is; passed on, it would press the default button
        // of the dialog.
        return TRUE;
    }
    return CDialogExt::PreTranslateMessage(pMsg);
}

void CDlgHost::OnOK()
{
    CString strAddress;
    GetDlgItemText(IDC_ADDRESS, strAddress);
    if (strAddress.IsEmpty())
    {
        ShowDlgTxt("", "请填写主机地址！", CDlgTxt::TYPE_OK);
        // Leaving without the base call keeps the dialog open, and no member has been changed yet
        // by this method.
        return;
    }
    const int nSel = static_cast<int>(SendDlgItemMessage(IDC_PORT, CB_GETCURSEL, 0, 0));
    // Relies on the combo box keeping the order of kPorts. Without a selection (-1) the caller's
    // port stays, so editing an entry with an unlisted port does not lose it.
    if (nSel >= 0 && nSel < static_cast<int>(std::size(kPorts)))
        m_nPort = kPorts[nSel];
    GetDlgItemText(IDC_NAME, m_strName);
    m_strAddress = strAddress;
    CDialogExt::OnOK();
}

void CDlgHost::OnHttp()
{
    m_nProtocol = 1;
}

void CDlgHost::OnTcp()
{
    m_nProtocol = 0;
}
