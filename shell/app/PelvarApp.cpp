#include "shell/app/PelvarApp.h"

#include "core/base/AppPath.h"
#include "core/base/CrashDump.h"
#include "core/base/Debugger.h"
#include "core/base/ShippedFiles.h"
#include "core/base/SignedXml.h"
#include "core/base/SystemInfo.h"
#include "core/groups/BlockGroups.h"
#include "core/goods/FHSP.h"
#include "core/goods/GoodsJBM.h"
#include "core/goods/GoodsTable.h"
#include "core/groups/GroupFile.h"
#include "core/net/DlgDownload.h"
#include "platform/win/kernel/Crash.h"
#include "platform/win/kernel/FileSystem.h"
#include "platform/win/kernel/Path.h"
#include "platform/win/user/Resource.h"
#include "platform/win/kernel/Sync.h"
#include "platform/wqc/HttpClient.h"
#include "platform/win/controls/StdControls.h"
#include "platform/wqframe/ResourceManager.h"
#include "platform/wqframe/XSystemTip.h"
#include "core/diagnosis/TingPaiManager.h"
#include "ui/controls/ScrollBoxCtrl.h"
#include "ui/dialogs/DlgNewsContent.h"
#include "shell/frame/MainFrame.h"
#include "shell/app/ShellSeams.h"
#include "shell/dialogs/ShellDialogs.h"
#include "shell/usercenter/UserHomeTip.h"
#include "core/base/SkinPack.h"
#include "shell/skin/StandardSkins.h"

#include <initializer_list>
#include <vector>

namespace
{

const char* const kCustomCategory = "自定义板块";

void SaveIds(const char* pszName, std::initializer_list<DWORD> ids)
{
    CArray<DWORD, DWORD> arr;
    for (DWORD id : ids)
        arr.Add(id);
    SaveGroupIds(kCustomCategory, pszName, arr);
}

// A start-up or shut-down step of a library above the shell; nothing when it has none.
void RunSeamStep(const std::function<void()>& step)
{
    if (step)
        step();
}

} // namespace

BEGIN_MESSAGE_MAP(CPelvarApp, CWinApp)
ON_COMMAND(CPelvarApp::kAboutCommand, OnAppAbout)
END_MESSAGE_MAP()

CPelvarApp::CPelvarApp() : CWinApp("UbPelvar") {}

void CPelvarApp::OnAppAbout()
{
    ShowAboutDialog();
}

void CPelvarApp::LoadCoreStores()
{
    LoadFHSPData();
    LoadGoodsJBM(GetGoodsJBMTable());
    CGoodsTable* pGoods = GetGoodsTable();
    pGoods->LoadHZ();
    pGoods->LoadDYZ();
    pGoods->Load();
    LoadBlockGroups();
}

void CPelvarApp::CreateDefaultGroups()
{
    if (GroupExists(kCustomCategory, "自选股"))
        DeleteGroupFile(kCustomCategory, "自选股");
    CreateGroupFile(kCustomCategory, "自选股");
    if (IsGroupFileEmpty(kCustomCategory, "最近浏览"))
        SaveIds("最近浏览", {1, 1399001});
    if (!GroupExists(kCustomCategory, "常用指数"))
        SaveIds("常用指数", {1399006, 1, 1399001, 300, 1399005});
    if (!GroupExists(kCustomCategory, "重点指数"))
        SaveIds("重点指数", {16, 10, 1, 12, 11, 13});
    if (!GroupExists(kCustomCategory, "主要指数"))
        SaveIds("主要指数",
                {1, 1399001, 300, 1399005, 1399006, 1399106, 2, 3, 1399003, 9, 10, 16, 1399004});
}

BOOL CPelvarApp::TakeSingleInstance()
{
    m_hMutex = ::CreateMutex(nullptr, FALSE, kMutexName);
    if (m_hMutex != nullptr && ::GetLastError() != ERROR_ALREADY_EXISTS)
        return TRUE;
    char szTitle[256] = {0};
    ::LoadString(AfxGetResourceHandle(), kTitleStringId, szTitle, sizeof(szTitle));
    if (HWND hWnd = ::FindWindow(nullptr, szTitle))
    {
        if (::IsIconic(hWnd))
            ::ShowWindow(hWnd, SW_RESTORE);
        else if (!::IsWindowVisible(hWnd))
            ::ShowWindow(hWnd, SW_SHOW);
        ::SetForegroundWindow(::GetLastActivePopup(hWnd));
    }
    if (m_hMutex != nullptr)
        ::CloseHandle(m_hMutex);
    m_hMutex = nullptr;
    return FALSE;
}

void CPelvarApp::InitPlatform()
{
    // 2. Critical errors fail without a system message box; the crash report writer, keeping
    // the filter it replaces.
    ::SetErrorMode(SEM_FAILCRITICALERRORS);
    InstallCrashDumpFilter();

    // 3. The log writer reads "Debugger.ini" on construction.
    CDebugger& debugger = CDebugger::GetInstance();
    debugger.Log(CDebugger::LEVEL_INFO, "CPelvarApp::InitInstance: start\r\n");

    // 4. The common controls, the control container, the HTTP client and both rich edits.
    INITCOMMONCONTROLSEX icc{};
    icc.dwSize = sizeof(icc);
    icc.dwICC = ICC_WIN95_CLASSES;
    ::InitCommonControlsEx(&icc);
    AfxEnableControlContainer();
    IHttpClient::Initial();
    AfxInitRichEdit2();
    CWinApp::InitInstance();
    AfxInitRichEdit();

    // 5. The scroll box control's window class.
    CScrollBoxCtrl::RegisterWindowClass();
}

BOOL CPelvarApp::InitInstance()
{
    // 1. One copy only.
    if (!TakeSingleInstance())
        return FALSE;
    m_bStarted = TRUE;

    // 2. to 5.
    InitPlatform();

    // 6. to 8.
    CreateDefaultGroups();
    CSystemInfo& info = CSystemInfo::GetInstance();
    info.Load();
    const CString strSelf = GetAppPath() + "Self";
    if (!PathFileExists(strSelf))
        CreateDirectory(strSelf, nullptr);

    // The shipped indicator file and skin packs as the build wrote them: a damaged
    // installation is told once, and the skin falls back below.
    const std::vector<CString> damaged = FindDamagedShippedFiles(GetAppPath());
    if (!damaged.empty())
        ::MessageBox(nullptr, FormatDamagedInstallationMessage(damaged), GetXdatModuleName(),
                     MB_OK | MB_ICONERROR);

    // 9. The indicator files.
    const ShellSeams& seams = GetShellSeams();
    RunSeamStep(seams.chart.loadIndicatorFiles);

    // 10. The skin; a missing pack leaves the folder as it is and start-up goes on.
    const StartSkin skin = ChooseStartSkin(
        GetSkinRootPath(), SkinPack::ChooseTemplate(info.m_strSkinTemplate), damaged);
    const CString& strTemplate = skin.strTemplate;
    if (skin.bUnpack)
        SkinPack::Unpack(GetSkinRootPath() + strTemplate, "skn");
    CResourceManager* pManager = CResourceManager::getInstance();
    pManager->SetResourcePath(GetSkinRootPath());
    pManager->ChangeTemplate(strTemplate);

    // 11. to 18. Each loader logs its own failures; start-up goes on whatever they return.
    RunSeamStep(seams.diagnosis.openStore);
    LoadCoreStores();
    RunSeamStep(seams.chart.loadCatalogueAndColors);
    RunSeamStep(seams.screening.loadDistributionCache);
    RunSeamStep(seams.news.loadReadMarks);
    RunSeamStep(seams.chartDialogs.loadSignatureTips);

    // 19. The main window.
    auto* pFrame = new CMainFrame;
    m_pMainWnd = pFrame;
    if (!pFrame->LoadFrame(128, 13598720))
    {
        m_pMainWnd = nullptr;
        return FALSE;
    }
    pFrame->ShowWindow(SW_SHOWMAXIMIZED);
    pFrame->UpdateWindow();
    pFrame->PostMessage(2028, 0, 0);
    return TRUE;
}

int CPelvarApp::ExitInstance()
{
    if (m_bStarted)
    {
        const ShellSeams& seams = GetShellSeams();
        RunSeamStep(seams.chart.saveIndicatorColors);
        RemoveStandardSkins();
        CDebugger::GetInstance().Log(CDebugger::LEVEL_INFO, "CPelvarApp::ExitInstance\r\n");
        CDebugger::GetInstance().StopAndWait();
        // This run counts among today's: the next start today shows no first-day opening page.
        ++CSystemInfo::GetInstance().m_nLoginTimesOneDay;
        CSystemInfo::GetInstance().Save();
        CUserHomeTipManager::SaveProcessTips();
        RunSeamStep(seams.news.stopPrefetcher);
        RunSeamStep(seams.diagnosis.closeStore);
        SaveBlockGroups();
        FreeBlockGroups();
        GetGoodsTable()->Save();
        DestroyGoodsTable();
        RunSeamStep(seams.screening.saveDistributionCache);
        CXSystemTip::DestroyXSystemTip();
        // The popups that outlive the main window, where they exist.
        CTingPaiManager::DeleteInstance();
        CDlgNewsContent::DestroyInstance();
        CDlgDownload::DeleteInstance();
        RunSeamStep(seams.web.deleteTriggerTip);
        RunSeamStep(seams.watchlist.deleteTipPopup);
        m_arrGoods.RemoveAll();
        SkinPack::RemoveUnpacked();
        if (m_hMutex != nullptr)
            ::CloseHandle(m_hMutex);
        m_hMutex = nullptr;
        RestoreCrashDumpFilter();
    }
    return CWinApp::ExitInstance();
}
