// Messages: sending, the posted-message queues, message loops, hooks, subclassing chains.
#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QObject>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <sys/syscall.h>
#include <unistd.h>

#include "platform/win/kernel/Clock.h"
#include "platform/win/user/GuiApplication.h"
#include "platform/win/user/qt/WinCore.h"

namespace pelvar::win
{

namespace
{

// A message sent from another thread to a window of the UI thread; the sender waits.
struct CrossSend
{
    // SendMessage fills in the window, message and both parameters, and ProcessCrossSends reads
    // only these four.
    MSG msg;
    LRESULT result = 0;
    // Set under m together with result. The sender waits on this flag and not on the bare signal,
    // so a spurious wake-up or an answer that came early does no harm.
    bool done = false;
    std::mutex m;
    std::condition_variable cv;
};

// One queue per thread, handed out as a shared_ptr so that it can be used after g_queuesLock is
// released. Other threads sleep on cv, while the UI thread sleeps in Qt's event loop and has to be
// woken through WakeQueue.
struct ThreadQueue
{
    std::mutex m;
    std::condition_variable cv;
    std::deque<MSG> posted;
    // Shared between the waiting sender and the UI thread, so the record lives until both have let
    // go of it.
    std::deque<std::shared_ptr<CrossSend>> sent;
    // Quit is a flag and not a queued message: WM_QUIT is made up from it when a reader finds
    // nothing else to return.
    bool quit = false;
    int quitCode = 0;
};

// Guards the map only. The contents of each queue are guarded by that queue's own mutex.
std::mutex g_queuesLock;
std::map<DWORD, std::shared_ptr<ThreadQueue>> g_queues;
// Zero until InitDispatcher runs. Atomic because other threads read it whenever they look for the
// UI queue.
std::atomic<DWORD> g_uiThreadId{0};

// The static local registers the number once, even when several threads post their first wake-up
// at the same moment.
QEvent::Type WakeEventType()
{
    static QEvent::Type t = static_cast<QEvent::Type>(QEvent::registerEventType());
    return t;
}

QEvent::Type PaintEventType()
{
    static QEvent::Type t = static_cast<QEvent::Type>(QEvent::registerEventType());
    return t;
}

// Counts the GetMessage, PeekMessage and WaitMessage calls now running on the UI thread. While it
// is above zero the dispatcher leaves posted messages in the queue, because the code that pumps
// wants to fetch them itself.
int g_manualPumpDepth = 0;
// True while a paint event is on its way, so that many requests end in one event.
bool g_paintScheduled = false;
// A paint request arrived while code pumped its own loop and was not run (EndManualPump renews
// it). Renewing one that was not spent posted a paint on every peek: a loop that peeks and then
// waits never slept.
bool g_paintSpentInPump = false;
BOOL (*g_messageFilter)(MSG*) = nullptr;
BOOL (*g_idleHandler)(long) = nullptr;
DWORD g_lastMessageTime = 0;
POINT g_lastMessagePos{0, 0};
// Depth of window procedures now running for a sent message. It is a count because a procedure can
// send again from inside.
int g_inSend = 0;

// Modal loops opened by the Win32 dialog functions pass their messages to WH_MSGFILTER.
std::vector<int> g_msgFilterCodes;

// Qt delivers posted events on the thread this object belongs to, so whatever another thread asks
// for through a wake-up is carried out on the UI thread.
class Dispatcher : public QObject
{
public:
    bool event(QEvent* e) override;
};

Dispatcher* g_dispatcher = nullptr;

// Returns null only when the thread has no queue and create is false.
std::shared_ptr<ThreadQueue> QueueOf(DWORD tid, bool create)
{
    std::lock_guard<std::mutex> lock(g_queuesLock);
    auto it = g_queues.find(tid);
    if (it != g_queues.end())
        return it->second;
    if (!create)
        return nullptr;
    auto q = std::make_shared<ThreadQueue>();
    g_queues[tid] = q;
    return q;
}

std::shared_ptr<ThreadQueue> UiQueue()
{
    return QueueOf(g_uiThreadId.load(), true);
}

// Answers the waiting senders one by one until the list is empty, including sends that arrive
// meanwhile. The queue lock is dropped before the window procedure runs, since that procedure may
// post or send and would need the same lock.
void ProcessCrossSends()
{
    auto q = UiQueue();
    for (;;)
    {
        std::shared_ptr<CrossSend> s;
        {
            std::lock_guard<std::mutex> lock(q->m);
            if (q->sent.empty())
                return;
            s = q->sent.front();
            q->sent.pop_front();
        }
        LRESULT r = 0;
        // If the window has gone since the send was queued, the result stays 0, but the record is
        // still completed below: the sender would otherwise wait forever.
        if (WindowRec* w = Win(s->msg.hwnd))
        {
            ++g_inSend;
            r = CallProc(w, s->msg.message, s->msg.wParam, s->msg.lParam);
            --g_inSend;
        }
        std::lock_guard<std::mutex> lock(s->m);
        s->result = r;
        s->done = true;
        s->cv.notify_all();
    }
}

// A window handle of -1 accepts only messages without a window, null accepts any, and another
// handle accepts that window and its children. The range is inclusive: 0x100 to 0x108 lets 0x102
// through and rejects 0x109.
bool MatchesFilter(const MSG& m, HWND hwnd, UINT lo, UINT hi)
{
    if (hwnd == reinterpret_cast<HWND>(static_cast<LONG_PTR>(-1)))
    {
        if (m.hwnd)
            return false;
    }
    else if (hwnd && m.hwnd != hwnd && !IsChild(hwnd, m.hwnd))
        return false;
    if (lo == 0 && hi == 0)
        return true;
    return m.message >= lo && m.message <= hi;
}

// Declared ahead because its body needs TimerMessageRetrieved, which lives outside the unnamed
// namespace.
void NoteRetrieved(const MSG& m);

// Takes the first queued message that matches; the UI thread's queue also yields WM_QUIT and
// WM_PAINT when nothing else is there.
bool Retrieve(ThreadQueue& q, LPMSG out, HWND hwnd, UINT lo, UINT hi, bool remove, bool ui)
{
    {
        std::lock_guard<std::mutex> lock(q.m);
        for (auto it = q.posted.begin(); it != q.posted.end(); ++it)
        {
            if (!MatchesFilter(*it, hwnd, lo, hi))
                continue;
            *out = *it;
            if (remove)
                q.posted.erase(it);
            break;
        }
    }
    // Callers must clear *out before the call, since a nonzero field here is the sign that the
    // scan above copied a message.
    if (out->message || out->hwnd)
    {
        // A mere peek leaves the WM_TIMER in the queue, so its timer must not be told yet.
        if (remove)
            NoteRetrieved(*out);
        return true;
    }
    {
        std::lock_guard<std::mutex> lock(q.m);
        // Quit waits for the whole queue to drain: a posted message that the filter rejects still
        // holds it back.
        if (q.quit && q.posted.empty())
        {
            *out = MSG{};
            out->message = WM_QUIT;
            out->wParam = static_cast<WPARAM>(q.quitCode);
            if (remove)
                q.quit = false;
            return true;
        }
    }
    if (ui && (lo == 0 || (WM_PAINT >= lo && WM_PAINT <= hi)))
    {
        // A depth-first walk with its own stack. Children are pushed in reverse, so for A, B, C
        // the pushes are C, B, A and A is looked at first. Skipping a hidden window skips
        // everything below it.
        std::vector<HWND> stack;
        for (HWND t : TopLevels())
        {
            // A child is reached only through its visible parents: its own flags decide.
            stack.assign(1, t);
            while (!stack.empty())
            {
                HWND h = stack.back();
                stack.pop_back();
                WindowRec* w = WinOnUiThread(h);
                if (!w || !(h == t ? IsVisibleChain(w) : IsShownItself(w)))
                    continue;
                // Finding a WM_PAINT does not use it up. The update region stays until the window
                // validates it or DispatchMessage clears it, so the same window is reported again
                // until then.
                if ((!w->update.isEmpty() || w->internalPaint) && !PaintHeld(w) &&
                    (!hwnd || hwnd == h || IsChild(hwnd, h)))
                {
                    *out = MSG{};
                    out->hwnd = h;
                    out->message = WM_PAINT;
                    // No one posted this message, so it is stamped with the time of retrieval.
                    out->time = static_cast<DWORD>(pelvar::Clock().TickMs());
                    return true;
                }
                for (auto it = w->children.rbegin(); it != w->children.rend(); ++it)
                    stack.push_back(*it);
            }
        }
    }
    return false;
}

} // namespace

// Marks the posted timer message as taken so the timer may fire again.
void TimerMessageRetrieved(HWND hwnd, UINT_PTR id);

namespace
{
void NoteRetrieved(const MSG& m)
{
    if (m.message == WM_TIMER)
        TimerMessageRetrieved(m.hwnd, m.wParam);
}
} // namespace

// Sent messages are answered on every wake-up, even while some code pumps its own loop, because
// another thread is blocked on them. Posted messages are run here only when nobody pumps.
bool Dispatcher::event(QEvent* e)
{
    if (e->type() == WakeEventType())
    {
        ProcessCrossSends();
        // Runs what is queued now (not what these messages post: that gets its own wake-up),
        // so that Qt's input and painting interleave with a busy queue.
        auto q = UiQueue();
        size_t n;
        {
            std::lock_guard<std::mutex> lock(q->m);
            n = q->posted.size();
        }
        for (size_t i = 0; i < n && g_manualPumpDepth == 0; ++i)
        {
            MSG msg{};
            {
                std::lock_guard<std::mutex> lock(q->m);
                // A message run earlier in this loop may have pumped for itself and emptied the
                // queue, so n is only an upper bound.
                if (q->posted.empty())
                    break;
                // Taken out before it runs and with the lock released afterwards, so its handler
                // can post, peek or open a loop without meeting the same message again.
                msg = q->posted.front();
                q->posted.pop_front();
            }
            NoteRetrieved(msg);
            PumpOne(msg);
        }
        if (WidgetEventDepth() == 0)
            FlushZombieWidgets();
        return true;
    }
    if (e->type() == PaintEventType())
    {
        // Cleared before painting, so a request made during PaintAll posts a new event and is not
        // lost.
        g_paintScheduled = false;
        if (g_manualPumpDepth == 0)
            PaintAll();
        else
            g_paintSpentInPump = true;
        return true;
    }
    return QObject::event(e);
}

// Must run on the thread that is to be the UI thread, since its id is recorded here. The id comes
// first because UiQueue looks the queue up by it, and the dispatcher comes last because other
// functions take its presence as the sign that messages can be delivered. Later calls do nothing.
void InitDispatcher()
{
    if (g_dispatcher)
        return;
    g_uiThreadId = GetCurrentThreadId();
    UiQueue();
    g_dispatcher = new Dispatcher();
}

// May be called from any thread: postEvent is thread-safe and takes ownership of the event. Before
// InitDispatcher it does nothing.
void WakeQueue()
{
    if (g_dispatcher)
        QCoreApplication::postEvent(g_dispatcher, new QEvent(WakeEventType()));
}

int ManualPumpDepth()
{
    return g_manualPumpDepth;
}

// Leaving a GetMessage/PeekMessage loop: the wake-ups and paint requests spent while it pumped
// are renewed for what it left behind.
void EndManualPump()
{
    // Only the outermost pump renews anything, as an outer loop still running will look at the
    // queue itself.
    if (--g_manualPumpDepth > 0)
        return;
    bool left;
    {
        auto q = UiQueue();
        std::lock_guard<std::mutex> lock(q->m);
        // Wake-ups that arrived during the pump ran no posted messages, so without a new one the
        // messages left here would sit until something else woke the queue.
        left = !q->posted.empty();
    }
    if (left)
        WakeQueue();
    if (g_paintSpentInPump)
    {
        g_paintSpentInPump = false;
        SchedulePaint();
    }
}

// Low priority lets wake-ups already waiting in Qt's queue go first, so their messages can change
// more of the windows before one paint covers it all.
void SchedulePaint()
{
    if (g_paintScheduled || !g_dispatcher)
        return;
    g_paintScheduled = true;
    QCoreApplication::postEvent(g_dispatcher, new QEvent(PaintEventType()), Qt::LowEventPriority);
}

bool PaintPending()
{
    return g_paintScheduled;
}

// Takes a filter and returns the one it replaces, so the caller can put the old one back.
BOOL (*SetMessageFilterInternal(BOOL (*filter)(MSG*)))(MSG*)
{
    BOOL (*old)(MSG*) = g_messageFilter;
    g_messageFilter = filter;
    return old;
}

void SetIdleHandlerInternal(BOOL (*h)(long))
{
    g_idleHandler = h;
}

// Calls the handler with 0, 1, 2 and so on until it returns FALSE. The limit of 16 calls brings
// control back to the event loop even if the handler always asks for more.
void RunIdle()
{
    if (!g_idleHandler)
        return;
    for (long n = 0; n < 16 && g_idleHandler(n); ++n)
    {
    }
}

// A stack, because modal loops nest: the innermost loop's code is the one PumpOne uses.
void PushMsgFilterCode(int code)
{
    g_msgFilterCodes.push_back(code);
}

void PopMsgFilterCode()
{
    if (!g_msgFilterCodes.empty())
        g_msgFilterCodes.pop_back();
}

// The order matters: hooks see the message first and may change it through the pointer, then the
// modal loop's filter and the application's filter may each swallow it. Only what is left is
// translated and dispatched.
void PumpOne(MSG& msg)
{
    if (HooksInstalled(WH_GETMESSAGE))
        CallHooks(WH_GETMESSAGE, HC_ACTION, PM_REMOVE, reinterpret_cast<LPARAM>(&msg));
    // A negative code on top of the stack switches WH_MSGFILTER off for that loop, even if an
    // outer loop pushed a valid one.
    if (!g_msgFilterCodes.empty() && g_msgFilterCodes.back() >= 0 &&
        CallMsgFilter(&msg, g_msgFilterCodes.back()))
        return;
    if (g_messageFilter && g_messageFilter(&msg))
        return;
    TranslateMessage(&msg);
    DispatchMessage(&msg);
}

// While some code pumps, input is queued so that its GetMessage or PeekMessage returns it. No
// wake-up is needed: those calls search the queue after processing events, and EndManualPump wakes
// for what remains.
void DeliverInput(MSG& msg)
{
    if (g_manualPumpDepth > 0)
    {
        auto q = UiQueue();
        std::lock_guard<std::mutex> lock(q->m);
        q->posted.push_back(msg);
        return;
    }
    PumpOne(msg);
}

// Posts into the UI queue from the UI thread without a wake (the caller pumps).
void PostInternal(const MSG& msg)
{
    auto q = UiQueue();
    {
        std::lock_guard<std::mutex> lock(q->m);
        q->posted.push_back(msg);
    }
    // This lets the dispatcher run the message if no loop fetches it.
    WakeQueue();
}

// Drops ticks that are queued but not yet fetched. Both window and id must match, so the same id
// on another window keeps its message, and the rest stay in order.
void RemoveQueuedTimer(HWND hwnd, UINT_PTR id)
{
    auto q = UiQueue();
    std::lock_guard<std::mutex> lock(q->m);
    q->posted.erase(std::remove_if(q->posted.begin(), q->posted.end(),
                                   [&](const MSG& m) {
                                       return m.message == WM_TIMER && m.hwnd == hwnd &&
                                              m.wParam == id;
                                   }),
                    q->posted.end());
}

// ---- window procedures ----

LRESULT CallProc(WindowRec* w, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // The record is read before the call and not touched afterwards, because the procedure may
    // destroy the window. Callers must look it up again with Win before using it further.
    HWND h = w->hwnd;
    WNDPROC proc = w->proc;
    if (!proc)
        return DefWindowProc(h, msg, wParam, lParam);
    return proc(h, msg, wParam, lParam);
}

// ---- hooks ----

namespace
{

struct HookRec
{
    HHOOK handle;
    int id;
    HOOKPROC proc;
};

std::vector<HookRec> g_hooks; // newest first per kind
uintptr_t g_nextHook = 0x7000;

} // namespace

bool HooksInstalled(int idHook)
{
    for (const HookRec& h : g_hooks)
        if (h.id == idHook)
            return true;
    return false;
}

// Calls just the newest hook of this kind. Older ones run only if that hook passes the call on
// through CallNextHookEx. The list is not touched after the call, so a hook may remove itself
// while it runs.
LRESULT CallHooks(int idHook, int code, WPARAM wParam, LPARAM lParam)
{
    for (const HookRec& h : g_hooks)
        if (h.id == idHook)
            return h.proc(code, wParam, lParam);
    return 0;
}

// ---- comctl32-style subclassing ----

namespace
{

// One entry for each subclass procedure now running on this thread. DefSubclassProc reads it to
// learn where in the chain to go on.
struct SubclassFrame
{
    HWND hwnd;
    size_t next; // index into the chain (from the newest end) of the next procedure
};
thread_local std::vector<SubclassFrame> t_subclassFrames;

// The index counts from the newest entry, which is stored last. With three entries, index 0 runs
// subclasses[2], index 2 runs subclasses[0], and index 3 falls through to the procedure the window
// had before it was subclassed.
LRESULT CallSubclassAt(HWND h, size_t index, UINT msg, WPARAM wp, LPARAM lp)
{
    WindowRec* w = Win(h);
    if (!w)
        return 0;
    if (index >= w->subclasses.size())
    {
        WNDPROC next = w->subclassNext;
        return next ? next(h, msg, wp, lp) : DefWindowProc(h, msg, wp, lp);
    }
    // A copy, because the procedure may add or remove subclasses and so move the vector's contents
    // while it runs.
    SubclassEntry e = w->subclasses[w->subclasses.size() - 1 - index];
    // Pushed before the call so that a DefSubclassProc made inside it continues with the next
    // older entry.
    t_subclassFrames.push_back({h, index + 1});
    LRESULT r = e.proc(h, msg, wp, lp, e.id, e.refData);
    t_subclassFrames.pop_back();
    return r;
}

// Stands in as the window's procedure while it has subclasses. The entries are dropped only after
// the chain has seen WM_NCDESTROY, and the window is looked up again because the chain may have
// removed it.
LRESULT CALLBACK SubclassMasterProc(HWND h, UINT msg, WPARAM wp, LPARAM lp)
{
    LRESULT r = CallSubclassAt(h, 0, msg, wp, lp);
    if (msg == WM_NCDESTROY)
    {
        if (WindowRec* w = Win(h))
            w->subclasses.clear();
    }
    return r;
}

} // namespace

} // namespace pelvar::win

using namespace pelvar::win;

// Local windows all report the UI thread, whichever thread asks. A window of another process is
// asked through ForeignCall, and its process id is stored only if a thread id came back.
DWORD GetWindowThreadProcessId(HWND hWnd, LPDWORD lpdwProcessId)
{
    if (IsForeignWindow(hWnd))
    {
        const DWORD tid = static_cast<DWORD>(ForeignCall(kCallThreadId, hWnd, 0, nullptr));
        if (tid && lpdwProcessId)
            *lpdwProcessId = ForeignProcessId(hWnd);
        return tid;
    }
    if (!IsLiveWindow(hWnd))
        return 0;
    if (lpdwProcessId)
        *lpdwProcessId = static_cast<DWORD>(::getpid());
    return g_uiThreadId.load();
}

// A window of another process goes through ForeignSend. From a thread other than the UI thread the
// call is queued and waited for, and on the UI thread the window procedure is called directly.
LRESULT SendMessage(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam)
{
    if (hWnd == HWND_BROADCAST)
    {
        // Works on a copy of the list and tests each window again, since handling the message in
        // one window may destroy others.
        std::vector<HWND> tops = TopLevels();
        for (HWND t : tops)
            if (Win(t))
                SendMessage(t, Msg, wParam, lParam);
        return 0;
    }
    if (IsForeignWindow(hWnd))
        return ForeignSend(hWnd, Msg, wParam, lParam, false, nullptr);
    if (!IsUiThread())
    {
        // Tested before queueing, because without a dispatcher nobody would answer and the wait
        // below would not end.
        if (!IsLiveWindow(hWnd) || !g_dispatcher)
            return 0;
        auto s = std::make_shared<CrossSend>();
        s->msg.hwnd = hWnd;
        s->msg.message = Msg;
        s->msg.wParam = wParam;
        s->msg.lParam = lParam;
        auto q = UiQueue();
        {
            std::lock_guard<std::mutex> lock(q->m);
            q->sent.push_back(s);
        }
        // The record must be in the queue before the wake-up, or the UI thread could look too
        // early and find nothing.
        WakeQueue();
        std::unique_lock<std::mutex> lock(s->m);
        s->cv.wait(lock, [&] { return s->done; });
        return s->result;
    }
    WindowRec* w = Win(hWnd);
    if (!w)
    {
        SetLastError(1400);
        return 0;
    }
    bool hooks = HooksInstalled(WH_CALLWNDPROC);
    if (hooks)
    {
        // The fields run in the opposite order to this function's parameters. The hook gets this
        // copy, and the call below uses the original values whatever it writes there.
        CWPSTRUCT cwp{lParam, wParam, Msg, hWnd};
        CallHooks(WH_CALLWNDPROC, HC_ACTION, 1, reinterpret_cast<LPARAM>(&cwp));
        // The hook may have destroyed the window, so the old pointer cannot be used.
        w = Win(hWnd);
        if (!w)
            return 0;
    }
    ++g_inSend;
    LRESULT r = CallProc(w, Msg, wParam, lParam);
    --g_inSend;
    // Asked afresh, as the procedure may have installed or removed hooks. The hook sees the result
    // in a copy and cannot change what is returned.
    if (HooksInstalled(WH_CALLWNDPROCRET))
    {
        CWPRETSTRUCT ret{r, lParam, wParam, Msg, hWnd};
        CallHooks(WH_CALLWNDPROCRET, HC_ACTION, 1, reinterpret_cast<LPARAM>(&ret));
    }
    return r;
}

// On the UI thread the message is handled before this returns. Other threads post it, so they do
// not wait for the window.
BOOL SendNotifyMessage(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam)
{
    if (IsUiThread())
    {
        SendMessage(hWnd, Msg, wParam, lParam);
        return TRUE;
    }
    return PostMessage(hWnd, Msg, wParam, lParam);
}

LRESULT SendMessageTimeout(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam, UINT, UINT,
                           PDWORD_PTR lpdwResult)
{
    LRESULT r = 0;
    if (IsForeignWindow(hWnd))
    {
        bool delivered = false;
        r = ForeignSend(hWnd, Msg, wParam, lParam, false, &delivered);
        if (!delivered)
            return 0;
    }
    else if (!IsLiveWindow(hWnd))
        return 0;
    else
        r = SendMessage(hWnd, Msg, wParam, lParam);
    // The window's answer goes here, while the return value only tells whether the message was
    // delivered: an answer of 0 still returns 1.
    if (lpdwResult)
        *lpdwResult = static_cast<DWORD_PTR>(r);
    return 1;
}

BOOL PostMessage(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam)
{
    if (!hWnd)
        return PostThreadMessage(GetCurrentThreadId(), Msg, wParam, lParam);
    if (hWnd == HWND_BROADCAST)
    {
        // A broadcast post is accepted only on the UI thread. There it returns TRUE without
        // looking at the result for each window.
        if (!IsUiThread())
            return FALSE;
        std::vector<HWND> tops = TopLevels();
        for (HWND t : tops)
            PostMessage(t, Msg, wParam, lParam);
        return TRUE;
    }
    if (IsForeignWindow(hWnd))
    {
        // The flag set to true asks for a post where SendMessage passes false, and delivered
        // becomes this function's result.
        bool delivered = false;
        ForeignSend(hWnd, Msg, wParam, lParam, true, &delivered);
        return delivered ? TRUE : FALSE;
    }
    if (!IsLiveWindow(hWnd) || !g_dispatcher)
    {
        SetLastError(1400);
        return FALSE;
    }
    MSG m{};
    m.hwnd = hWnd;
    m.message = Msg;
    m.wParam = wParam;
    m.lParam = lParam;
    m.time = static_cast<DWORD>(pelvar::Clock().TickMs());
    auto q = UiQueue();
    {
        std::lock_guard<std::mutex> lock(q->m);
        q->posted.push_back(m);
    }
    WakeQueue();
    return TRUE;
}

BOOL PostThreadMessage(DWORD idThread, UINT Msg, WPARAM wParam, LPARAM lParam)
{
    // A thread that is not ours is the main thread of another of our processes.
    const std::string task = "/proc/self/task/" + std::to_string(idThread);
    // Linux lists each thread of the process as a directory there, so for id 4321 the test is
    // whether /proc/self/task/4321 exists.
    if (idThread && ::access(task.c_str(), F_OK) != 0)
    {
        if (ForeignPostThread(idThread, Msg, wParam, lParam))
            return TRUE;
        SetLastError(1444); // ERROR_INVALID_THREAD_ID
        return FALSE;
    }
    return PostLocalThreadMessage(idThread, Msg, wParam, lParam);
}

namespace pelvar::win
{
// Only the UI queue is created on demand. Another thread must already have one, which it gets by
// its own first call of GetMessage, PeekMessage, WaitMessage or PostQuitMessage; until then
// posting to it fails.
BOOL PostLocalThreadMessage(DWORD idThread, UINT Msg, WPARAM wParam, LPARAM lParam)
{
    std::shared_ptr<ThreadQueue> q = QueueOf(idThread, idThread == g_uiThreadId.load());
    if (!q)
    {
        SetLastError(1444); // ERROR_INVALID_THREAD_ID
        return FALSE;
    }
    MSG m{};
    m.message = Msg;
    m.wParam = wParam;
    m.lParam = lParam;
    m.time = static_cast<DWORD>(pelvar::Clock().TickMs());
    {
        std::lock_guard<std::mutex> lock(q->m);
        q->posted.push_back(m);
    }
    // Wakes a thread blocked in GetMessage or WaitMessage. The UI thread does not sleep on cv,
    // hence the separate wake-up below.
    q->cv.notify_all();
    if (idThread == g_uiThreadId.load())
        WakeQueue();
    return TRUE;
}

} // namespace pelvar::win

// Messages already posted are still delivered first, since readers look at the flag only after the
// queue. A second call before the quit is fetched replaces the exit code.
void PostQuitMessage(int nExitCode)
{
    bool ui = IsUiThread();
    auto q = ui ? UiQueue() : QueueOf(GetCurrentThreadId(), true);
    {
        std::lock_guard<std::mutex> lock(q->m);
        q->quit = true;
        q->quitCode = nExitCode;
    }
    q->cv.notify_all();
    if (ui)
    {
        WakeQueue();
        EndAllModalLoops();
    }
}

namespace pelvar::win
{
// Reports a quit without using it up; ClearQuit does that. The code is written even when the
// answer is false, so it means something only together with true.
bool QuitPending(int* code)
{
    auto q = UiQueue();
    std::lock_guard<std::mutex> lock(q->m);
    if (code)
        *code = q->quitCode;
    return q->quit && q->posted.empty();
}

void ClearQuit()
{
    auto q = UiQueue();
    std::lock_guard<std::mutex> lock(q->m);
    q->quit = false;
}
} // namespace pelvar::win

BOOL GetMessage(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax)
{
    if (!lpMsg)
        return -1;
    // Other threads see just their own posted messages and quit: no paints, timers or Qt events.
    // Quit here needs only that no message matches the filter, not that the queue is empty.
    if (!IsUiThread())
    {
        auto q = QueueOf(GetCurrentThreadId(), true);
        std::unique_lock<std::mutex> lock(q->m);
        for (;;)
        {
            for (auto it = q->posted.begin(); it != q->posted.end(); ++it)
                if (MatchesFilter(*it, hWnd, wMsgFilterMin, wMsgFilterMax))
                {
                    *lpMsg = *it;
                    q->posted.erase(it);
                    return TRUE;
                }
            if (q->quit)
            {
                *lpMsg = MSG{};
                lpMsg->message = WM_QUIT;
                lpMsg->wParam = static_cast<WPARAM>(q->quitCode);
                q->quit = false;
                return FALSE;
            }
            // The wait releases the lock so that others can post, and every wake-up searches the
            // queue again from the start.
            q->cv.wait(lock);
        }
    }
    auto q = UiQueue();
    // Raised before any event is processed, so that messages and input arriving below stay in the
    // queue for this caller.
    ++g_manualPumpDepth;
    for (;;)
    {
        // Sent messages go first because their senders are blocked. Timers come before the search
        // so that a tick they queue can be found in the same round.
        ProcessCrossSends();
        FireDueTimers();
        *lpMsg = MSG{};
        if (Retrieve(*q, lpMsg, hWnd, wMsgFilterMin, wMsgFilterMax, true, true))
            break;
        // Reached only when nothing matched, so idle work runs just before the thread goes to
        // sleep.
        RunIdle();
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    EndManualPump();
    g_lastMessageTime = lpMsg->time;
    return lpMsg->message == WM_QUIT ? FALSE : TRUE;
}

BOOL PeekMessage(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax, UINT wRemoveMsg)
{
    if (!lpMsg)
        return FALSE;
    bool remove = (wRemoveMsg & PM_REMOVE) != 0;
    if (!IsUiThread())
    {
        auto q = QueueOf(GetCurrentThreadId(), true);
        std::lock_guard<std::mutex> lock(q->m);
        for (auto it = q->posted.begin(); it != q->posted.end(); ++it)
            if (MatchesFilter(*it, hWnd, wMsgFilterMin, wMsgFilterMax))
            {
                *lpMsg = *it;
                if (remove)
                    q->posted.erase(it);
                return TRUE;
            }
        if (q->quit)
        {
            *lpMsg = MSG{};
            lpMsg->message = WM_QUIT;
            lpMsg->wParam = static_cast<WPARAM>(q->quitCode);
            if (remove)
                q->quit = false;
            return TRUE;
        }
        return FALSE;
    }
    auto q = UiQueue();
    ++g_manualPumpDepth;
    ProcessCrossSends();
    // PM_NOYIELD skips Qt's events only; sent messages and due timers are still handled.
    if (!(wRemoveMsg & PM_NOYIELD))
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    FireDueTimers();
    *lpMsg = MSG{};
    bool got = Retrieve(*q, lpMsg, hWnd, wMsgFilterMin, wMsgFilterMax, remove, true);
    // Comes after the search, so a message that was only peeked at, or did not match, gets a new
    // wake-up and does not stay stranded.
    EndManualPump();
    return got ? TRUE : FALSE;
}

// On the UI thread this returns after any batch of Qt events, with or without a message for the
// caller, who has to peek and wait again. Other threads return only for a posted message or a
// quit.
BOOL WaitMessage()
{
    if (!IsUiThread())
    {
        auto q = QueueOf(GetCurrentThreadId(), true);
        std::unique_lock<std::mutex> lock(q->m);
        q->cv.wait(lock, [&] { return !q->posted.empty() || q->quit; });
        return TRUE;
    }
    ++g_manualPumpDepth;
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    EndManualPump();
    return TRUE;
}

BOOL InSendMessage()
{
    return g_inSend > 0 ? TRUE : FALSE;
}

DWORD GetMessageTime()
{
    return g_lastMessageTime;
}

DWORD GetMessagePos()
{
    // x goes into the low word and y into the high word: 100 and 200 give 0x00C80064. Readers must
    // take the halves as signed, since coordinates can be negative.
    return MAKELONG(static_cast<short>(g_lastMessagePos.x), static_cast<short>(g_lastMessagePos.y));
}

DWORD GetQueueStatus(UINT)
{
    auto q = UiQueue();
    std::lock_guard<std::mutex> lock(q->m);
    return q->posted.empty() ? 0 : QS_POSTMESSAGE;
}

namespace pelvar::win
{
// Windows runs the timer procedure of a WM_TIMER message instead of the window procedure.
bool RunTimerProc(const MSG* m);
} // namespace pelvar::win

LRESULT DispatchMessage(const MSG* lpMsg)
{
    if (!lpMsg)
        return 0;
    // Recorded before the handler runs, so that GetMessageTime and GetMessagePos describe the
    // message being handled.
    g_lastMessageTime = lpMsg->time;
    g_lastMessagePos = lpMsg->pt;
    // A timer with a procedure in lParam never reaches the window procedure, so it works without a
    // window too.
    if (lpMsg->message == WM_TIMER && lpMsg->lParam)
    {
        RunTimerProc(lpMsg);
        return 0;
    }
    if (!lpMsg->hwnd)
        return 0;
    // The window may have been destroyed while the message was queued; the message is then
    // dropped.
    WindowRec* w = Win(lpMsg->hwnd);
    if (!w)
        return 0;
    LRESULT r = CallProc(w, lpMsg->message, lpMsg->wParam, lpMsg->lParam);
    if (lpMsg->message == WM_PAINT)
    {
        // A window that does not validate would be painted forever.
        if (WindowRec* pw = Win(lpMsg->hwnd))
        {
            pw->update = QRegion();
            pw->internalPaint = false;
            pw->erase = false;
        }
    }
    return r;
}

// The number comes from the name alone (case folded), so every process of ours gets the same
// one without asking the others. Two names of one process that meet on a number are told apart
// by taking the next free one (an order-dependent rarity the program's names do not hit).
UINT RegisterWindowMessage(LPCTSTR lpString)
{
    // One lock covers both maps, which must always hold the same pairs.
    static std::mutex lock;
    static std::map<std::string, UINT> names;
    static std::map<UINT, std::string> numbers;
    if (!lpString || !*lpString)
        return 0;
    std::lock_guard<std::mutex> g(lock);
    std::string k = FoldName(lpString);
    auto it = names.find(k);
    if (it != names.end())
        return it->second;
    uint32_t h = 2166136261u; // FNV-1a
    for (unsigned char c : k)
        h = (h ^ c) * 16777619u;
    // Maps the hash into 0xC000 to 0xFFFF, mixing in its upper bits first. For h = 0x00010005 the
    // shift gives 4, the xor gives 0x00010001, the remainder is 1 and the number is 0xC001.
    UINT n = 0xC000 + (h ^ (h >> 14)) % 0x4000;
    // Steps past numbers held by other names and wraps from 0xFFFF to 0xC000. It ends as long as
    // one of the 16384 numbers is free.
    while (numbers.count(n))
        n = n == 0xFFFF ? 0xC000 : n + 1;
    names[k] = n;
    numbers[n] = k;
    return n;
}

HHOOK SetWindowsHookEx(int idHook, HOOKPROC lpfn, HINSTANCE, DWORD)
{
    if (!lpfn)
        return nullptr;
    // Handles are just rising numbers, 0x7004 first and then 0x7008, so an old handle does not
    // come to mean a newer hook.
    g_nextHook += 4;
    HHOOK h = reinterpret_cast<HHOOK>(g_nextHook);
    // Inserting at the front is what makes CallHooks find the newest hook first.
    g_hooks.insert(g_hooks.begin(), HookRec{h, idHook, lpfn});
    return h;
}

BOOL UnhookWindowsHookEx(HHOOK hhk)
{
    auto it = std::find_if(g_hooks.begin(), g_hooks.end(),
                           [&](const HookRec& r) { return r.handle == hhk; });
    if (it == g_hooks.end())
        return FALSE;
    g_hooks.erase(it);
    return TRUE;
}

// Finds the caller by its handle and calls the next older hook of the same kind, passing over
// other kinds. A handle already removed ends the chain with 0.
LRESULT CallNextHookEx(HHOOK hhk, int nCode, WPARAM wParam, LPARAM lParam)
{
    auto it = std::find_if(g_hooks.begin(), g_hooks.end(),
                           [&](const HookRec& r) { return r.handle == hhk; });
    if (it == g_hooks.end())
        return 0;
    int id = it->id;
    for (++it; it != g_hooks.end(); ++it)
        if (it->id == id)
            return it->proc(nCode, wParam, lParam);
    return 0;
}

// TRUE means a hook took the message, and PumpOne then does not dispatch it.
BOOL CallMsgFilter(LPMSG lpMsg, int nCode)
{
    if (!lpMsg || !HooksInstalled(WH_MSGFILTER))
        return FALSE;
    return CallHooks(WH_MSGFILTER, nCode, 0, reinterpret_cast<LPARAM>(lpMsg)) ? TRUE : FALSE;
}

LRESULT CallWindowProc(WNDPROC lpPrevWndFunc, HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam)
{
    if (!lpPrevWndFunc)
        return 0;
    return lpPrevWndFunc(hWnd, Msg, wParam, lParam);
}

BOOL SetWindowSubclass(HWND hWnd, SUBCLASSPROC pfnSubclass, UINT_PTR uIdSubclass,
                       DWORD_PTR dwRefData)
{
    WindowRec* w = Win(hWnd);
    if (!w || !pfnSubclass)
        return FALSE;
    // Procedure and id together name a subclass. Setting the same pair again only changes its data
    // and keeps its place in the chain.
    for (SubclassEntry& e : w->subclasses)
        if (e.proc == pfnSubclass && e.id == uIdSubclass)
        {
            e.refData = dwRefData;
            return TRUE;
        }
    // The master procedure can still be in place with an empty list, when the last subclass was
    // removed while a subclass procedure was running. Saving it as the next procedure then would
    // make it call itself without end.
    if (w->subclasses.empty() && w->proc != SubclassMasterProc)
    {
        w->subclassNext = w->proc;
        w->proc = SubclassMasterProc;
    }
    w->subclasses.push_back({pfnSubclass, uIdSubclass, dwRefData});
    return TRUE;
}

BOOL GetWindowSubclass(HWND hWnd, SUBCLASSPROC pfnSubclass, UINT_PTR uIdSubclass,
                       DWORD_PTR* pdwRefData)
{
    WindowRec* w = Win(hWnd);
    if (!w)
        return FALSE;
    for (SubclassEntry& e : w->subclasses)
        if (e.proc == pfnSubclass && e.id == uIdSubclass)
        {
            if (pdwRefData)
                *pdwRefData = e.refData;
            return TRUE;
        }
    return FALSE;
}

BOOL RemoveWindowSubclass(HWND hWnd, SUBCLASSPROC pfnSubclass, UINT_PTR uIdSubclass)
{
    WindowRec* w = Win(hWnd);
    if (!w)
        return FALSE;
    for (size_t i = 0; i < w->subclasses.size(); ++i)
    {
        SubclassEntry& e = w->subclasses[i];
        if (e.proc != pfnSubclass || e.id != uIdSubclass)
            continue;
        // With three entries, removing i = 1 gives fromNewest 1. The newest entry's frame has next
        // 1 and keeps it, which now means the oldest entry. The removed entry's own frame has next
        // 2, which drops to 1 and so still means the oldest.
        size_t fromNewest = w->subclasses.size() - 1 - i;
        w->subclasses.erase(w->subclasses.begin() + static_cast<long>(i));
        // Frames running inside the chain keep pointing at the same next procedure.
        for (SubclassFrame& f : t_subclassFrames)
            if (f.hwnd == hWnd && f.next > fromNewest)
                --f.next;
        // The original procedure returns only when no subclass procedure is running on this thread
        // and nobody has since put another procedure on top. Otherwise the master stays and passes
        // messages straight on to the saved one.
        if (w->subclasses.empty() && w->proc == SubclassMasterProc && t_subclassFrames.empty())
        {
            w->proc = w->subclassNext;
            w->subclassNext = nullptr;
        }
        return TRUE;
    }
    return FALSE;
}

LRESULT DefSubclassProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    // Searched from the newest frame, because a procedure may send its window another message and
    // so start the chain again inside itself. The innermost run is the one to continue.
    for (auto it = t_subclassFrames.rbegin(); it != t_subclassFrames.rend(); ++it)
        if (it->hwnd == hWnd)
            return CallSubclassAt(hWnd, it->next, uMsg, wParam, lParam);
    // Called outside any subclass procedure of this window, it goes to the saved procedure and
    // skips the whole chain.
    WindowRec* w = Win(hWnd);
    if (w && w->subclassNext)
        return w->subclassNext(hWnd, uMsg, wParam, lParam);
    return DefWindowProc(hWnd, uMsg, wParam, lParam);
}

// ---- application-level loops ----

namespace pelvar
{

MessageFilter SetMessageFilter(MessageFilter filter)
{
    return SetMessageFilterInternal(filter);
}

void SetIdleHandler(BOOL (*onIdle)(long count))
{
    SetIdleHandlerInternal(onIdle);
}

// Does not fetch messages itself: the pump depth stays untouched, so Dispatcher::event runs them
// inside processEvents. Returns the code given to PostQuitMessage.
int RunMessageLoop()
{
    EnsureGuiApplication();
    int code = 0;
    for (;;)
    {
        if (QuitPending(&code))
        {
            // Uses the quit up, so that a loop started later does not end at once.
            ClearQuit();
            return code;
        }
        ProcessCrossSends();
        FireDueTimers();
        if (WidgetEventDepth() == 0)
            FlushZombieWidgets();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        // Asked again because the events just run may have posted the quit, and the loop should
        // end before idle work and the blocking wait.
        if (QuitPending(&code))
        {
            ClearQuit();
            return code;
        }
        RunIdle();
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
}

} // namespace pelvar
