/*
 * Builds a hidden dialog around one report list, which OnInitDialog attaches, stretches over the
 * client area and gives its single column.
 */
#include "shell/connect/DlgConnectInfo.h"

BOOL CDlgConnectInfo::CreateHidden(CWnd* pParent)
{
    return Create(IDD, pParent);
}

BOOL CDlgConnectInfo::OnInitDialog()
{
    ModifyStyle(0, WS_CLIPCHILDREN | WS_CLIPSIBLINGS);
    CDialogExt::OnInitDialog();
    m_list.SubclassDlgItem(IDC_LIST, this);
    m_list.SetExtendedStyle(m_list.GetExtendedStyle() | LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
    CRect rcClient;
    GetClientRect(&rcClient);
    // At (10, 20), 10 pixels short of the right and bottom edges.
    const CRect rcList(10, 20, rcClient.right - 10, rcClient.bottom - 10);
    m_list.MoveWindow(&rcList);
    // Leaves room for a vertical scroll bar and 10 pixels more.
    m_list.InsertColumn(0, "", LVCFMT_LEFT, rcList.Width() - ::GetSystemMetrics(SM_CXVSCROLL) - 10);
    return TRUE;
}
