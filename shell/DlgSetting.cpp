/*
 * Keeps the open mark in one flag shared by all instances, raised just around the modal loop, so a
 * second object's DoModal is refused too.
 */
#include "shell/DlgSetting.h"

namespace
{

bool g_bSettingDialogOpen = false;

} // namespace

CDlgSetting::CDlgSetting(CWnd* pParent) : CDialogExt(IDD, pParent) {}

CDlgSetting::~CDlgSetting() = default;

BOOL CDlgSetting::IsOpen()
{
    return g_bSettingDialogOpen ? TRUE : FALSE;
}

INT_PTR CDlgSetting::DoModal()
{
    if (g_bSettingDialogOpen)
        return IDCANCEL;
    g_bSettingDialogOpen = true;
    const INT_PTR nResult = CDialogExt::DoModal();
    g_bSettingDialogOpen = false;
    return nResult;
}
