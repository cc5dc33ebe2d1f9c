/*
 * Hosts the settings pages in a tab strip and carries out their contents when OK is pressed.
 * DoModal guards the run with a process-wide flag, OnInitDialog has CreatePages build the strip
 * and pages, and OnOK depends on the success it recorded. Of the pages' results, the network
 * page's alone can stop OK, and the general page has been applied by then. SwitchSkin needs no
 * dialog object: it makes its checks before it changes anything, then goes from files to resource
 * manager to caches to main window.
 */
#include "shell/settings/DlgSetting.h"

#include "core/base/AppPath.h"
#include "core/base/Debugger.h"
#include "core/base/ShellServices.h"
#include "core/base/SystemInfo.h"
#include "platform/wqframe/ResourceManager.h"
#include "shell/frame/MainFrame.h"
#include "shell/app/ShellSeams.h"
#include "core/base/SkinPack.h"

#include <algorithm>

namespace
{

// A plain bool without a lock: the test and the set in DoModal exclude a second dialog for calls
// from one thread.
bool g_bSettingDialogOpen = false;

} // namespace

CDlgSetting::CDlgSetting(CWnd* pParent) : CDialogExt(IDD, pParent) {}

CDlgSetting::~CDlgSetting()
{
    // The pages go before the strip they are children of.
    if (m_pPageAuthorize != nullptr && ::IsWindow(m_pPageAuthorize->GetSafeHwnd()))
        m_pPageAuthorize->DestroyWindow();
    m_pPageAuthorize.reset();
}

BOOL CDlgSetting::IsOpen()
{
    return g_bSettingDialogOpen ? TRUE : FALSE;
}

INT_PTR CDlgSetting::DoModal()
{
    if (g_bSettingDialogOpen)
        return IDCANCEL;
    g_bSettingDialogOpen = true;
    INT_PTR nResult = IDCANCEL;
    try
    {
        nResult = CDialogExt::DoModal();
    }
    catch (...)
    {
        // Without this reset an exception would leave the mark set, and later calls would return
        // IDCANCEL until the program ends.
        g_bSettingDialogOpen = false;
        throw;
    }
    g_bSettingDialogOpen = false;
    return nResult;
}

BOOL CDlgSetting::OnInitDialog()
{
    ModifyStyle(0, WS_CLIPCHILDREN | WS_CLIPSIBLINGS);
    CDialogExt::OnInitDialog();
    // A failure does not close the dialog; it opens without pages, and OnOK then skips the apply
    // steps.
    m_bPagesMade = CreatePages();
    CenterWindow();
    return TRUE;
}

BOOL CDlgSetting::CreatePages()
{
    if (!m_tab.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0), this, IDC_TABSTRIP))
    {
        CDebugger::GetInstance().Log(CDebugger::LEVEL_ERROR,
                                     "CDlgSetting: the tab strip could not be made\r\n");
        return FALSE;
    }
    m_tab.LoadSkin(GetSkinWindowImagePath(CResourceManager::getInstance()->GetTemplateName()) +
                   "theme.ini");

    m_pageGeneral.Create(CDlgSetGeneral::IDD, &m_tab);
    m_pageSkin.Create(CDlgSetSkin::IDD, &m_tab);
    m_pageLogin.m_bSuppressReconnect = m_bSuppressReconnect;
    m_pageLogin.Create(CDlgSetLogin::IDD, &m_tab);
    // The dialog owns the page returned here through the unique_ptr. A null result leads to the
    // empty page below, just as an unset hook does.
    if (const auto& create = GetShellSeams().trade.createBrokerPage)
        m_pPageAuthorize.reset(create(this, &m_tab));
    if (m_pPageAuthorize == nullptr)
    {
        // Until the brokers' own page exists: an empty page in the dialog's skin.
        auto pEmpty = std::make_unique<CDialogExt>(IDD_AUTHORIZE, &m_tab);
        if (pEmpty->Create(IDD_AUTHORIZE, &m_tab))
            m_pPageAuthorize = std::move(pEmpty);
    }

    // The order of these calls must match the TAB_ constants, which are used as indexes for
    // SetActiveTab; the order in which the pages were created does not matter.
    m_tab.AddTab("常规", m_pageGeneral.GetSafeHwnd());
    m_tab.AddTab("网络设置", m_pageLogin.GetSafeHwnd());
    m_tab.AddTab("皮肤设置", m_pageSkin.GetSafeHwnd());
    // The tab is added even with a null window, so the strip has its fourth entry either way.
    m_tab.AddTab("委托设置", m_pPageAuthorize ? m_pPageAuthorize->GetSafeHwnd() : nullptr);

    if (CWnd* pPlaceholder = GetDlgItem(IDC_PLACEHOLDER))
        m_tab.MoveOverPlaceholder(pPlaceholder);
    CRect rcClient;
    GetClientRect(&rcClient);
    // A client area 400 pixels high leaves 360 for the strip. The max keeps the height from going
    // negative in a very low window.
    rcClient.bottom = std::max(rcClient.top, rcClient.bottom - kButtonBand);
    m_tab.MoveWindow(&rcClient);
    // An m_nFirstTab outside the tabs really added falls back to the general page.
    const int nFirst =
        m_nFirstTab >= 0 && m_nFirstTab < m_tab.GetTabCount() ? m_nFirstTab : TAB_GENERAL;
    m_tab.SetActiveTab(nFirst);
    m_tab.Recalc();
    return TRUE;
}

void CDlgSetting::OnOK()
{
    if (!m_bPagesMade)
    {
        CDialogExt::OnOK();
        return;
    }
    // 1. General: applied even when a later page refuses.
    m_pageGeneral.Apply();
    // 2. The skin chosen.
    const CString strTemplate = m_pageSkin.GetSelectedTemplate();
    // 3. Network: a refusal keeps the dialog open on its tab.
    if (!m_pageLogin.Apply())
    {
        m_tab.SetActiveTab(TAB_NETWORK);
        m_tab.Recalc();
        m_tab.Invalidate(TRUE);
        return;
    }
    // Read back for the reconnection test below and for the caller, who can look at it after
    // DoModal.
    m_bSuppressReconnect = m_pageLogin.m_bSuppressReconnect;
    // 4. Brokers.
    const auto& apply = GetShellSeams().trade.applyBrokerPage;
    if (m_pPageAuthorize != nullptr && apply)
        apply(m_pPageAuthorize.get());
    // 5. The skin, before the reconnection is asked for.
    if (!strTemplate.IsEmpty() && strTemplate != CSystemInfo::GetInstance().m_strSkinTemplate)
        SwitchSkin(strTemplate);
    // 6. The reconnection.
    if (!m_bSuppressReconnect && m_pageLogin.IsChanged())
        PostToMainFrame(WM_RECONNECT_LB, 0, 0);
    // A refused skin switch does not hold the dialog open: SwitchSkin logs the reason and its
    // result is not used here.
    CDialogExt::OnOK();
}

BOOL CDlgSetting::SwitchSkin(const CString& strTemplate)
{
    CDebugger& log = CDebugger::GetInstance();
    // A name that ChooseTemplate would replace by another is refused before it becomes part of a
    // path.
    if (SkinPack::ChooseTemplate(strTemplate) != strTemplate)
    {
        log.Log(CDebugger::LEVEL_WARN, "CDlgSetting: \"%s\" is not a skin template name\r\n",
                static_cast<const char*>(strTemplate));
        return FALSE;
    }
    const CString strBase = GetSkinRootPath() + strTemplate;
    // Unpacking removes the folder of the skin in use first: without a pack, and without a
    // folder of an earlier run, the switch would leave no skin at all.
    if (!::PathFileExists(strBase + ".skn") && !::PathIsDirectory(strBase))
    {
        log.Log(CDebugger::LEVEL_WARN,
                "CDlgSetting: the skin \"%s\" has no pack; the skin in use stays\r\n",
                static_cast<const char*>(strTemplate));
        return FALSE;
    }
    // Set after both refusals above, so a template turned down leaves the setting as it was.
    CSystemInfo::GetInstance().m_strSkinTemplate = strTemplate;
    SkinPack::Unpack(strBase, "skn");
    CResourceManager::getInstance()->ChangeTemplate(strTemplate);
    // The caches are filled after ChangeTemplate and before ApplySkin, so that the frame is
    // redrawn with the new skin's values.
    LoadSkinColors();
    LoadSkinFonts();
    LoadSkinCursors();
    LoadChartImages();
    // FromHandlePermanent makes no temporary wrapper, so a missing main window gives null here;
    // the repaint is then skipped and the switch still returns TRUE.
    if (auto* pFrame = dynamic_cast<CMainFrame*>(CWnd::FromHandlePermanent(GetMainFrameHwnd())))
    {
        pFrame->ApplySkin();
        pFrame->RedrawWindow(nullptr, nullptr,
                             RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_FRAME);
    }
    log.Log(CDebugger::LEVEL_INFO, "CDlgSetting: skin switched to \"%s\"\r\n",
            static_cast<const char*>(strTemplate));
    return TRUE;
}
