#include "tallyr/TallyrApp.h"

#include "core/base/Debugger.h"
#include "platform/win/kernel/Path.h"
#include "platform/win/kernel/Thread.h"
#include "tallyr/UADlg.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

UINT GetTallyrExitMessage()
{
    static const UINT uMessage = ::RegisterWindowMessage("WM_UA_EXIT");
    return uMessage;
}

// The process --------------------------------------------------------------------------------

CUAProcess::CUAProcess(HWND hParent, const CString& strIniFile) : m_hParent(hParent)
{
    // The owner is asked only once our window is up: UbPelvar waits for that window and
    // answers nothing before it appears.
    if (m_hParent == nullptr || !CreateUploaderWindow(strIniFile))
        return;
    if (!::IsWindow(m_hParent))
    {
        m_pDlg->DestroyWindow();
        m_pDlg.reset();
        return;
    }
    ::SetParent(m_pDlg->m_hWnd, m_hParent);
    m_bRunning = TRUE;
}

BOOL CUAProcess::CreateUploaderWindow(const CString& strIniFile)
{
    try
    {
        m_pDlg = std::make_unique<CUADlg>(strIniFile);
        if (!m_pDlg->CreateHidden())
        {
            m_pDlg.reset();
            return FALSE;
        }
        CString strTitle;
        strTitle.Format("Tallyr_%d", static_cast<int>(::GetCurrentProcessId()));
        m_pDlg->SetWindowText(strTitle);
        // Wakes the loop now and then to see whether the owner is still there.
        m_pDlg->SetTimer(CUADlg::kOwnerTimer, CUADlg::kOwnerPeriod, nullptr);
        return TRUE;
    }
    catch (...)
    {
        if (m_pDlg && ::IsWindow(m_pDlg->m_hWnd))
            m_pDlg->DestroyWindow();
        m_pDlg.reset();
        return FALSE;
    }
}

CUAProcess::~CUAProcess()
{
    if (CWinApp* pApp = AfxGetApp(); pApp != nullptr && m_pDlg && pApp->m_pMainWnd == m_pDlg.get())
        pApp->m_pMainWnd = nullptr;
    // Destroyed first, so that its last upload runs.
    if (m_pDlg && ::IsWindow(m_pDlg->m_hWnd))
        m_pDlg->DestroyWindow();
    m_pDlg.reset();
}

void CUAProcess::RunMessageLoop()
{
    if (!m_bRunning || !m_pDlg)
        return;
    if (CWinApp* pApp = AfxGetApp())
        pApp->m_pMainWnd = m_pDlg.get();
    const HWND hDlg = m_pDlg->m_hWnd;
    MSG msg{};
    while (m_bRunning)
    {
        if (!::IsWindow(hDlg) || !::IsWindow(m_hParent))
            break;
        if (!::GetMessage(&msg, nullptr, 0, 0))
            break;
        if (msg.message == GetTallyrExitMessage())
            break;
        // The owner is asked on the timer's tick only: each look is a round trip to it.
        if (msg.message == WM_TIMER && msg.hwnd == hDlg && msg.wParam == CUADlg::kOwnerTimer)
            continue;
        if (::IsWindow(hDlg) && m_pDlg->PreTranslateMessage(&msg))
            continue;
        ::TranslateMessage(&msg);
        ::DispatchMessage(&msg);
    }
}

// The application ------------------------------------------------------------------------------

CTallyrApp::CTallyrApp() : CWinApp("Tallyr") {}

BOOL CTallyrApp::InitInstance()
{
    RunUploader();
    return FALSE;
}

CString CTallyrApp::GetSettingsPath()
{
    char szModule[MAX_PATH + 1] = {0};
    ::GetModuleFileName(nullptr, szModule, MAX_PATH);
    // The folder of the program's own path, separator included (lead-byte aware: a GBK trail
    // byte 0x5C is not a separator).
    const CString strModule(szModule);
    const int nName = static_cast<int>(::PathFindFileName(szModule) - szModule);
    CString strPath;
    strPath.Format("%s%s", static_cast<const char*>(strModule.Left(nName)), "ua.ini");
    return strPath;
}

bool CTallyrApp::IsUploaderModeArgument(const std::string& strArg)
{
    CString strMode(strArg.c_str());
    strMode.Replace('-', ' ');
    strMode.Trim();
    return strMode.CompareNoCase("ua") == 0;
}

HWND CTallyrApp::ParseOwnerArgument(const std::string& strArg)
{
    std::string strDigits;
    for (const char ch : strArg)
        if (ch != '-')
            strDigits += ch;
    if (strDigits.empty())
        return nullptr;
    char* pEnd = nullptr;
    errno = 0;
    const unsigned long long nHandle = std::strtoull(strDigits.c_str(), &pEnd, 10);
    // A text that is not wholly a number, or does not fit, names no window.
    if (pEnd == nullptr || *pEnd != '\0' || errno == ERANGE)
        return nullptr;
    return reinterpret_cast<HWND>(static_cast<uintptr_t>(nHandle));
}

bool CTallyrApp::RunUploader()
{
    // The uploader's log ends with it: lines still queued at the end are not waited for.
    CDebugger::GetInstance().SetDrainOnStop(FALSE);
    const CString strIni = GetSettingsPath();
    FILE* pFile = pelvar::OpenStdFile(strIni, "rb");
    if (pFile == nullptr)
        return false;
    std::fclose(pFile);
    if (m_arrArgs.size() <= 2)
        return false;
    if (!IsUploaderModeArgument(m_arrArgs[1]))
        return false;
    const HWND hParent = ParseOwnerArgument(m_arrArgs[2]);
    if (hParent == nullptr)
        return true;
    {
        CUAProcess process(hParent, strIni);
        process.RunMessageLoop();
    }
    return true;
}
