/*
 * Prefetches article bodies by splitting the work between a worker thread and the thread that owns
 * a message-only window. The worker's RunPass takes an item off the queue, skips it if its body
 * file exists, and otherwise leaves a copy in m_picked and posts a message. ReceiverProc then runs
 * FetchPicked, which asks the provider. The answer comes back through OnNewsContentUpdated, which
 * clears m_bWaiting and so lets the worker pick again. Queue and pick have a lock each, while the
 * waiting flag and its tick are atomics.
 */
#include "core/news/NewsContentCacher.h"

#include "core/base/AppPath.h"
#include "core/base/Debugger.h"
#include "core/base/SystemInfo.h"
#include "core/text/DateRoutines.h"
#include "platform/win/kernel/Clock.h"
#include "platform/win/kernel/FileSystem.h"
#include "platform/win/mfc/Wnd.h"
#include "platform/win/kernel/Path.h"
#include "platform/win/kernel/Time.h"
#include "platform/win/user/WinUser.h"

#include <chrono>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace news
{

namespace
{

constexpr UINT kCacherPickedMessage = WM_USER + 1;
constexpr const char* kCacherClassName = "PelvarNewsBodyCacher";

CNewsContentCacher* g_pNewsCacher = nullptr;

// Seconds since 1970 of a file's last write.
__int64 CacherWriteSeconds(const std::filesystem::file_time_type& when)
{
    // The file clock has its own epoch, so the time must be moved to the system clock before its
    // seconds can be compared with CTime values.
    const auto sys = std::chrono::file_clock::to_sys(when);
    return std::chrono::duration_cast<std::chrono::seconds>(sys.time_since_epoch()).count();
}

// Deletes the body files below the folder that are older than the days kept. Links are
// neither followed nor deleted: only the cache's own files go.
void ClearCacheFolder(const std::filesystem::path& folder, __int64 tNow, int nKeepDays)
{
    // A folder that is missing or cannot be read gives an error here instead of an exception, and
    // is left alone.
    std::error_code error;
    std::filesystem::directory_iterator it(folder, error);
    if (error)
        return;
    for (; it != std::filesystem::directory_iterator(); it.increment(error))
    {
        if (error)
            return;
        const std::filesystem::path path = it->path();
        // symlink_status describes the link itself, so a link to a folder is neither a directory
        // nor a regular file and is skipped by the tests below.
        const std::filesystem::file_status status = std::filesystem::symlink_status(path, error);
        if (error)
            continue;
        if (std::filesystem::is_directory(status))
        {
            ClearCacheFolder(path, tNow, nKeepDays);
            continue;
        }
        if (!std::filesystem::is_regular_file(status) || path.extension() != ".dat")
            continue;
        const std::filesystem::file_time_type when = std::filesystem::last_write_time(path, error);
        if (error)
            continue;
        const __int64 tWritten = CacherWriteSeconds(when);
        // A file stamped now or in the future stays. With 30 days kept, a file of 30 days stays
        // and one of 31 goes.
        if (tWritten >= tNow || GetDaysBetween(tNow, tWritten) <= nKeepDays)
            continue;
        CDebugger::GetInstance().Log(CDebugger::LEVEL_DEBUG,
                                     "###############清理过期的新闻cache: %s\r\n",
                                     path.string().c_str());
        // The next increment sets error anew, so a failed removal does not end the walk.
        std::filesystem::remove(path, error); // a file that cannot go stays
    }
}

} // namespace

CNewsContentCacher* CNewsContentCacher::GetInstance()
{
    if (g_pNewsCacher == nullptr)
        g_pNewsCacher = new CNewsContentCacher;
    // The receiver must exist before the thread starts, because RunPass reads m_hReceiver without
    // a lock and drops its pick when there is none.
    if (g_pNewsCacher->GetThreadHandle() == INVALID_HANDLE_VALUE)
    {
        g_pNewsCacher->CreateReceiver();
        g_pNewsCacher->StartThread();
    }
    return g_pNewsCacher;
}

void CNewsContentCacher::DeleteInstance()
{
    // The global is cleared first, so that it does not point at an object being destroyed.
    CNewsContentCacher* pCacher = g_pNewsCacher;
    g_pNewsCacher = nullptr;
    delete pCacher;
}

CNewsContentCacher::CNewsContentCacher() = default;

// The thread is stopped before anything else goes, since it uses the queue, the locks and the
// window. Clearing the window's user data makes ReceiverProc ignore messages that arrive during
// DestroyWindow, which Windows allows only on the thread that created the window.
CNewsContentCacher::~CNewsContentCacher()
{
    StopAndWait();
    if (m_hReceiver != nullptr)
    {
        ::SetWindowLongPtr(m_hReceiver, GWLP_USERDATA, 0);
        ::DestroyWindow(m_hReceiver);
        m_hReceiver = nullptr;
    }
    delete m_pProvider;
    m_pProvider = nullptr;
}

BOOL CNewsContentCacher::CreateReceiver()
{
    if (m_hReceiver != nullptr)
        return TRUE;
    WNDCLASS wc{};
    // The class is registered once per process; a later receiver finds it and goes straight to
    // creating its window.
    if (!::GetClassInfo(AfxGetInstanceHandle(), kCacherClassName, &wc))
    {
        wc.lpfnWndProc = &CNewsContentCacher::ReceiverProc;
        wc.hInstance = AfxGetInstanceHandle();
        wc.lpszClassName = kCacherClassName;
        ::RegisterClass(&wc);
    }
    m_hReceiver = ::CreateWindowEx(0, kCacherClassName, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                   AfxGetInstanceHandle(), nullptr);
    if (m_hReceiver == nullptr)
        return FALSE;
    ::SetWindowLongPtr(m_hReceiver, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    return TRUE;
}

LRESULT CALLBACK CNewsContentCacher::ReceiverProc(HWND hWnd, UINT nMsg, WPARAM wParam,
                                                  LPARAM lParam)
{
    if (nMsg == kCacherPickedMessage)
    {
        auto* pCacher =
            reinterpret_cast<CNewsContentCacher*>(::GetWindowLongPtr(hWnd, GWLP_USERDATA));
        // The pointer is null for messages that arrive before CreateReceiver has stored it or
        // after the destructor has cleared it.
        if (pCacher != nullptr)
            pCacher->FetchPicked();
        return 0;
    }
    return ::DefWindowProc(hWnd, nMsg, wParam, lParam);
}

BOOL CNewsContentCacher::StartThread()
{
    if (!Start(THREAD_PRIORITY_NORMAL, CREATE_SUSPENDED))
        return FALSE;
    ::ResumeThread(GetThreadHandle());
    return TRUE;
}

void CNewsContentCacher::AddTitles(const std::vector<CNewsTitle>& arTitles)
{
    // One lock covers the whole batch, so the worker cannot take an item out halfway through.
    CMyMutexLock lock(m_queueLock);
    for (const CNewsTitle& item : arTitles)
        m_arQueue.Add(item);
}

void CNewsContentCacher::AddTitles(const CSortArray<CNewsTitle>& arTitles)
{
    CMyMutexLock lock(m_queueLock);
    for (INT_PTR i = 0; i < arTitles.GetSize(); ++i)
        m_arQueue.Add(arTitles[i]);
}

int CNewsContentCacher::GetQueuedCount()
{
    CMyMutexLock lock(m_queueLock);
    return static_cast<int>(m_arQueue.GetSize());
}

UINT CNewsContentCacher::Run()
{
    BeginRun();
    // The waits are on the stop event, so that a stop ends a sleep at once.
    DWORD dwSleep = 0;
    // The first wait has a zero timeout: a stop set already ends the run without a pass, otherwise
    // the first pass starts at once.
    while (::WaitForSingleObject(m_hStopEvent, dwSleep) != WAIT_OBJECT_0)
        dwSleep = RunPass();
    m_bStop = 1;
    return 0;
}

void CNewsContentCacher::BeginRun()
{
    m_bWaiting = 0;
    m_dwRequestTick = 0;
    m_dwStartTick = ::GetTickCount();
    m_bCleared = false;
}

DWORD CNewsContentCacher::RunPass()
{
    const DWORD dwNow = ::GetTickCount();
    // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFF00 to 0x00000100
    // gives 512 ms.
    if (!m_bCleared && dwNow - m_dwStartTick > kClearDelayMs)
    {
        // Set before the work, so the clean-up is tried once per run even if it returns early.
        m_bCleared = true;
        ClearOldCache();
    }
    if (m_bWaiting.load() != 0)
    {
        // A request made at tick 10000 is still waited for at 14999 and given up at 15000.
        if (dwNow - m_dwRequestTick.load() < kGiveUpMs)
            return kWaitingPollMs;
        m_bWaiting = 0; // given up
    }

    CNewsTitle item;
    {
        CMyMutexLock lock(m_queueLock);
        if (m_arQueue.GetSize() == 0)
            return kIdlePollMs;
        // The item is copied out and removed under the lock; the slower file checks below run
        // without it, so AddTitles is not held up.
        item = m_arQueue[0];
        m_arQueue.RemoveAt(0);
    }

    // Asking for the path makes the cache folders.
    CNewsContentData probe(nullptr, 0);
    probe.SetTitle(item);
    const CString strPath = probe.GetCachePath();
    if (!strPath.IsEmpty() && !::PathIsDirectory(strPath) && ::PathFileExists(strPath))
        return kIdlePollMs;
    // Socket bodies are not prefetched, and some types have no body at all.
    if (NewsContentKindOf(item.m_nType) != 1)
        return 0;

    {
        CMyMutexLock lock(m_pickLock);
        m_picked = item;
        // After a request is given up, a new pick may overwrite one not yet fetched.
        m_bPicked = true;
    }
    // Tick and flag are set before the message is posted. Set afterwards, the flag could overwrite
    // the clearing done by a quick answer and stall the queue until the time limit.
    m_dwRequestTick = dwNow;
    m_bWaiting = 1;
    if (m_hReceiver == nullptr || !::PostMessage(m_hReceiver, kCacherPickedMessage, 0, 0))
        m_bWaiting = 0; // nobody to fetch it: the item is dropped
    return 0;
}

void CNewsContentCacher::FetchPicked()
{
    CNewsTitle item;
    {
        CMyMutexLock lock(m_pickLock);
        // Two messages can be pending for one pick, when a later pick replaced an earlier one; the
        // second message finds nothing to do.
        if (!m_bPicked)
            return;
        item = m_picked;
        m_bPicked = false;
    }
    if (m_pProvider != nullptr && m_pProvider->m_title.m_nType != item.m_nType)
    {
        delete m_pProvider;
        m_pProvider = nullptr;
    }
    if (m_pProvider == nullptr)
        m_pProvider = CreateNewsContentData(item.m_nType, this);
    if (m_pProvider == nullptr)
    {
        // No provider means no answer will come, so the wait ends here and not after kGiveUpMs.
        m_bWaiting = 0;
        return;
    }
    m_pProvider->SetTitle(item);
    if (m_pProvider->m_nKind == 1)
        m_pProvider->Request();
}

// Called from inside the provider's own reply handler, so the provider must not be deleted here;
// FetchPicked replaces it later, from a separate message.
void CNewsContentCacher::OnNewsContentUpdated()
{
    if (m_pProvider == nullptr)
        return;
    m_dwRequestTick = ::GetTickCount();
    m_bWaiting = 0;
}

void CNewsContentCacher::ClearOldCache()
{
    CSystemInfo& info = CSystemInfo::GetInstance();
    const __int64 tNow = CTime::GetCurrentTime().GetTime();
    // A date that is no date makes the clean-up due.
    const __int64 tLast = DateToTime(info.m_nLastClearNewsCacheDate);
    // A last clean-up 4 days ago returns below; one 5 days ago goes on.
    const int nDays = tLast < 0 ? INT_MAX : GetDaysBetween(tNow, tLast);
    if (nDays < kClearEveryDays)
        return;
    // The date is kept as a number, 5 March 2024 as 20240305. It is stored before the folder is
    // looked at, so a run that finds no folder counts too.
    info.m_nLastClearNewsCacheDate = atoi(CTime::GetCurrentTime().Format("%Y%m%d"));
    CString strRoot = GetNewsCachePath();
    if (!strRoot.IsEmpty() && !pelvar::IsPathSeparator(strRoot[strRoot.GetLength() - 1]))
        strRoot += "\\";
    const std::filesystem::path root(pelvar::NativePath(strRoot));
    std::error_code error;
    // The cache folder itself must be a folder, not a link to one elsewhere (asked without the
    // trailing separator, which would follow a link).
    const std::filesystem::path folder = root.has_filename() ? root : root.parent_path();
    // A missing folder or an empty path is not a directory either, so both end here.
    if (!std::filesystem::is_directory(std::filesystem::symlink_status(folder, error)))
        return;
    ClearCacheFolder(root, tNow, kKeepDays);
}

// ---------------------------------------------------------------------------------------------

CSafeQueue<CNewsTitle>& GetNewsTitleQueue()
{
    static CSafeQueue<CNewsTitle> queue;
    return queue;
}

// The item is registered before the caller sees it, so one that is never taken out still has an
// owner.
CNewsTitle* NewNewsTitleInQueue()
{
    auto* pItem = new CNewsTitle;
    GetNewsTitleQueue().Push(pItem);
    return pItem;
}

} // namespace news
