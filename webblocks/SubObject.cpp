/*
 * Runs browser processes whose page windows sit inside a window of ours, and keeps one handle
 * object for each, keyed by process id. CreateSubHtmlObject starts the process, waits for it,
 * finds its window and puts the handle in the map; the pointer it returns stays valid until the
 * entry is removed or replaced. Deleting a handle is what asks its process to end, so
 * RemoveSubObject, RemoveAll and DestroyInstance work through the destructor. SetParentWindow has
 * to come before the first creation, since the parent goes on the command line and is where the
 * search looks.
 */
#include "webblocks/SubObject.h"

#include "core/base/AppPath.h"
#include "core/base/Debugger.h"
#include "platform/win/kernel/Process.h"
#include "platform/win/kernel/Sync.h"
#include "platform/win/kernel/Thread.h"
#include "platform/win/kernel/Time.h"

#include <cstring>
#include <string>

UINT GetSubObjectExitMessageId()
{
    // Registering the same string gives the same id in every process, which is how the two sides
    // agree on it; the static keeps it to one registration.
    static const UINT uMessage = ::RegisterWindowMessage("SUB_OBJECT_MSG_EXIT");
    return uMessage;
}

// The handle ----------------------------------------------------------------------------------

CSubObject::CSubObject(DWORD dwProcessId, HWND hWnd, HWND hParent, HANDLE hProcess,
                       DWORD dwThreadId)
    : m_dwProcessId(dwProcessId), m_hWnd(hWnd), m_hParent(hParent), m_hProcess(hProcess),
      m_dwThreadId(dwThreadId)
{
}

CSubObject::~CSubObject()
{
    // After ForgetWindow the window is null and IsWindow fails, so nothing is posted to a thread
    // id that may belong to a newer process; the process handle is still closed below.
    if (::IsWindow(m_hWnd))
        ::PostThreadMessage(m_dwThreadId, GetSubObjectExitMessageId(), 0, 0);
    DWORD dwFlags = 0;
    if (m_hProcess != nullptr && ::GetHandleInformation(m_hProcess, &dwFlags))
        ::CloseHandle(m_hProcess);
}

BOOL CSubObject::Show(int nCmdShow)
{
    if (!::IsWindow(m_hWnd))
        return FALSE;
    return ::ShowWindow(m_hWnd, nCmdShow);
}

BOOL CSubObject::MoveTo(const RECT& rect, BOOL bRepaint)
{
    // A rectangle of 10, 20, 110, 70 becomes position 10, 20 and size 100 by 50; Move checks the
    // window.
    return Move(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, bRepaint);
}

BOOL CSubObject::Move(int x, int y, int nWidth, int nHeight, BOOL bRepaint)
{
    if (!::IsWindow(m_hWnd))
        return FALSE;
    return ::MoveWindow(m_hWnd, x, y, nWidth, nHeight, bRepaint);
}

BOOL CSubHtmlObject::Navigate(const char* pszUrl)
{
    if (pszUrl == nullptr)
        return FALSE;
    const size_t nLength = std::strlen(pszUrl);
    // At most 1023 bytes pass, so the last byte of the zero-filled buffer stays zero and ends the
    // address.
    if (nLength > kSubObjectNavigateBytes - 1)
    {
        CDebugger::GetInstance().Log(CDebugger::LEVEL_INFO,
                                     "CSubHtmlObject::Navigate: an address of %d bytes does "
                                     "not fit; not sent\r\n",
                                     static_cast<int>(nLength));
        return FALSE;
    }
    char szBuffer[kSubObjectNavigateBytes] = {0};
    std::memcpy(szBuffer, pszUrl, nLength);
    COPYDATASTRUCT cds{};
    cds.dwData = kSubObjectNavigateData;
    // The whole record is sent whatever the address's length. The buffer may live on the stack
    // because SendMessage returns only after the receiver has handled it.
    cds.cbData = kSubObjectNavigateBytes;
    cds.lpData = szBuffer;
    ::SendMessage(m_hWnd, WM_COPYDATA, reinterpret_cast<WPARAM>(m_hParent),
                  reinterpret_cast<LPARAM>(&cds));
    return TRUE;
}

// Finding the page window ---------------------------------------------------------------------

BOOL CALLBACK EnumSubProcessWindowProc(HWND hWnd, LPARAM lParam)
{
    auto* pSearch = reinterpret_cast<SubProcessWindowSearch*>(lParam);
    if (pSearch == nullptr)
        return FALSE;
    const uintptr_t nProp = reinterpret_cast<uintptr_t>(::GetProp(hWnd, "browser_prop"));
    CDebugger::GetInstance().Log(CDebugger::LEVEL_DEBUG, "EnumChildProc ID:%u, source:%u \r\n",
                                 static_cast<unsigned>(nProp),
                                 static_cast<unsigned>(pSearch->dwProcessId));
    // A window without the property reads as 0, which does not equal the id of a started process,
    // and so falls to the next test.
    bool bMatch = nProp == pSearch->dwProcessId;
    if (!bMatch)
        bMatch =
            ::GetWindowLongPtr(hWnd, GWL_USERDATA) == static_cast<LONG_PTR>(pSearch->dwProcessId);
    if (!bMatch)
    {
        char szTitle[64] = {0};
        ::GetWindowText(hWnd, szTitle, sizeof szTitle);
        bMatch = pSearch->strTitle.CompareNoCase(szTitle) == 0;
    }
    if (!bMatch)
        return TRUE;
    pSearch->hFound = hWnd;
    return FALSE;
}

// The manager ---------------------------------------------------------------------------------

namespace
{
CSubObjectManager* g_pSubObjectManager = nullptr;
constexpr DWORD kSubObjectIdleWait = 10000;
// 100 tries with 50 ms of sleep before each make the wait of about 5 s.
constexpr int kSubObjectFindTries = 100;
constexpr DWORD kSubObjectFindPause = 50;
} // namespace

CSubObjectManager* CSubObjectManager::GetInstance()
{
    if (g_pSubObjectManager == nullptr)
        g_pSubObjectManager = new CSubObjectManager();
    return g_pSubObjectManager;
}

void CSubObjectManager::DestroyInstance()
{
    if (g_pSubObjectManager == nullptr)
        return;
    g_pSubObjectManager->RemoveAll();
    delete g_pSubObjectManager;
    // A later GetInstance makes a fresh manager without a parent window, which must be set again.
    g_pSubObjectManager = nullptr;
}

BOOL CSubObjectManager::HasInstance()
{
    return g_pSubObjectManager != nullptr;
}

CString CSubObjectManager::GetSubProcessTitle(DWORD dwProcessId)
{
    CString strTitle;
    strTitle.Format("%s_%d", "SUB_PROCESS_DLG", static_cast<int>(dwProcessId));
    return strTitle;
}

CString CSubObjectManager::GetProgramPath()
{
    return GetAppPath() + "WqBrowser";
}

CSubHtmlObject* CSubObjectManager::CreateSubHtmlObject()
{
    CDebugger& log = CDebugger::GetInstance();
    const CString strFolder = GetAppPath();
    // Quoted where it must be: a program folder with a blank still starts.
    const std::string strCommand = pelvar::JoinCommandLineArgs(
        {std::string(GetProgramPath()), "-browser", "-2",
         "-" + std::to_string(pelvar::CrossProcessWindowHandle(m_hParent))});
    // CreateProcess takes a writable command line, so it gets a copy of its own.
    std::string strLine = strCommand;
    STARTUPINFO si{};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi{};
    if (!::CreateProcess(nullptr, strLine.data(), nullptr, nullptr, FALSE, 0, nullptr, strFolder,
                         &si, &pi))
    {
        log.Log(CDebugger::LEVEL_DEBUG, "Create Sub ProcessFailed:%d",
                static_cast<int>(::GetLastError()));
        return nullptr;
    }
    // For the failures after the start: both handles are ours until an object takes the process
    // handle. The process itself is not ended here.
    const auto giveUp = [&pi]() -> CSubHtmlObject*
    {
        ::CloseHandle(pi.hProcess);
        ::CloseHandle(pi.hThread);
        return nullptr;
    };
    // 0 means idle; a timeout and a failed wait both give up.
    if (::WaitForInputIdle(pi.hProcess, kSubObjectIdleWait) != 0)
        return giveUp();
    const CString strTitle = GetSubProcessTitle(pi.dwProcessId);
    HWND hFound = ::FindWindowEx(m_hParent, nullptr, nullptr, strTitle);
    for (int nTry = 0; hFound == nullptr && nTry < kSubObjectFindTries; ++nTry)
    {
        ::Sleep(kSubObjectFindPause);
        hFound = ::FindWindowEx(m_hParent, nullptr, nullptr, strTitle);
        if (hFound != nullptr)
            break;
        // One message of ours a try keeps our windows answering meanwhile.
        MSG msg{};
        if (::PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
        {
            ::TranslateMessage(&msg);
            ::DispatchMessage(&msg);
        }
    }
    if (hFound == nullptr)
    {
        // FindWindowEx looked at direct children by title only; this last search also goes down to
        // deeper children and knows the other marks.
        SubProcessWindowSearch search;
        search.strTitle = strTitle;
        search.dwProcessId = pi.dwProcessId;
        ::EnumChildWindows(m_hParent, EnumSubProcessWindowProc, reinterpret_cast<LPARAM>(&search));
        hFound = search.hFound;
    }
    // Not found: the process is left to end by itself when our window goes.
    if (hFound == nullptr)
        return giveUp();
    // From here the object owns the process handle, so only the thread handle is closed below.
    auto pObject = std::make_unique<CSubHtmlObject>(pi.dwProcessId, hFound, m_hParent, pi.hProcess,
                                                    pi.dwThreadId);
    CSubHtmlObject* pResult = pObject.get();
    // A process id in use again means the old handle's process is gone: the new one replaces
    // it, and the old handle must not end the new process through a window number met again.
    if (auto it = m_mapObjects.find(pi.dwProcessId); it != m_mapObjects.end())
        it->second->ForgetWindow();
    m_mapObjects[pi.dwProcessId] = std::move(pObject);
    ::CloseHandle(pi.hThread);
    return pResult;
}

void CSubObjectManager::RemoveSubObject(DWORD dwProcessId)
{
    auto it = m_mapObjects.find(dwProcessId);
    if (it == m_mapObjects.end())
        return;
    // The entry leaves the map before its handle is deleted, so a lookup during the destructor
    // cannot find an object that is going away.
    std::unique_ptr<CSubObject> pObject = std::move(it->second);
    m_mapObjects.erase(it);
    pObject.reset();
}

void CSubObjectManager::RemoveAll()
{
    std::map<DWORD, std::unique_ptr<CSubObject>> mapObjects;
    mapObjects.swap(m_mapObjects);
    mapObjects.clear();
}

CSubObject* CSubObjectManager::FindSubObject(DWORD dwProcessId) const
{
    auto it = m_mapObjects.find(dwProcessId);
    return it != m_mapObjects.end() ? it->second.get() : nullptr;
}
