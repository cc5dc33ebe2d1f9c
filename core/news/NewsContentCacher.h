#pragma once
// news::CNewsContentCacher: the one prefetcher of news bodies. The list blocks hand it the items
// on view; its worker thread fetches their bodies one at a time, newest first, into the body
// cache (NewsContent.h), so that an opened article shows at once. Once a run, 15 minutes after
// it started, the thread also deletes cache files older than 30 days, when the last clean-up is
// 5 or more days old.
//
// The thread only chooses the next item and keeps the time: the body provider is created,
// asked, replaced and deleted on the user-interface thread (a posted message), where its HTTP
// answers arrive too, so no answer ever runs on a provider that is being replaced or deleted.
//
// Also here: the registry of heap news items that windows post to each other
// (NewNewsTitleInQueue, GetNewsTitleQueue).
#include "core/news/NewsContent.h"
#include "core/threads/MyThread.h"
#include "core/threads/SafeQueue.h"

#include <atomic>
#include <vector>

namespace news
{

class CNewsContentCacher : public CMyThread, public IUpdateNewsContentDataListener
{
public:
    // A body not answered within this time is given up.
    static constexpr DWORD kGiveUpMs = 5000;
    // Sleeps of the thread while it waits for an answer and while the queue is empty.
    static constexpr DWORD kWaitingPollMs = 50;
    static constexpr DWORD kIdlePollMs = 20;
    // The clean-up runs this long after the thread started.
    static constexpr DWORD kClearDelayMs = 900000;
    // Cache files older than this many whole days go; the clean-up runs when the last one is
    // at least kClearEveryDays old.
    static constexpr int kKeepDays = 30;
    static constexpr int kClearEveryDays = 5;

    // The prefetcher, made and its thread started on first call (on the user-interface thread).
    static CNewsContentCacher* GetInstance();
    // At shut-down: stops the thread and deletes the prefetcher with its provider.
    static void DeleteInstance();

    CNewsContentCacher();
    // Stops the thread; the provider and the queue go with the object.
    ~CNewsContentCacher() override;

    // Queues the items (an item queued already is not queued twice).
    void AddTitles(const std::vector<CNewsTitle>& arTitles);
    void AddTitles(const CSortArray<CNewsTitle>& arTitles);
    int GetQueuedCount();

    // Makes the window that takes the thread's picks on this (the user-interface) thread.
    // GetInstance does it; a test that drives the passes itself calls it.
    BOOL CreateReceiver();
    // Starts the thread (GetInstance does it).
    BOOL StartThread();

    // The start of the thread's work: nothing waits, the clean-up is still to come.
    void BeginRun();
    // One pass of the thread's loop; the milliseconds to sleep before the next.
    DWORD RunPass();
    // Deletes old body files when the last clean-up is old enough (see above).
    void ClearOldCache();

    // The item the thread picked last, fetched on the user-interface thread: the provider
    // replaced when its type differs, then asked.
    void FetchPicked();

    // IUpdateNewsContentDataListener: an answer ends the wait.
    void OnNewsContentUpdated() override;
    void OnNewsContentRefreshed() override {}

    bool IsWaiting() const { return m_bWaiting.load() != 0; }
    CNewsContentData* GetProvider() const { return m_pProvider; }
    bool HasCleared() const { return m_bCleared; }

protected:
    UINT Run() override;

private:
    static LRESULT CALLBACK ReceiverProc(HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam);

    CMyMutex m_queueLock;
    CSortArray<CNewsTitle> m_arQueue{0};
    // The item picked for the user-interface thread, and whether one waits there.
    CMyMutex m_pickLock;
    CNewsTitle m_picked;
    bool m_bPicked = false;
    HWND m_hReceiver = nullptr;

    // The provider lives on the user-interface thread alone.
    CNewsContentData* m_pProvider = nullptr;
    std::atomic<int> m_bWaiting{0};
    std::atomic<DWORD> m_dwRequestTick{0};
    // The thread's own.
    DWORD m_dwStartTick = 0;
    bool m_bCleared = false;
};

// The registry of heap news items posted between windows: a receiver takes an item out
// before using it and deletes it; what is left is deleted at exit.
CSafeQueue<CNewsTitle>& GetNewsTitleQueue();
// A new empty item on the heap, already registered; the caller fills and posts it.
CNewsTitle* NewNewsTitleInQueue();

} // namespace news
