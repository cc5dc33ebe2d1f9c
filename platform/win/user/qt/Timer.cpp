// Window timers and mouse hover, driven by the one clock. With the system clock a Qt timer
// wakes the loop when the next timer is due; a manual clock fires them when it advances.
#include <QCoreApplication>
#include <QTimer>

#include <algorithm>
#include <mutex>

#include "platform/win/kernel/Clock.h"
#include "platform/win/user/qt/WinCore.h"

namespace pelvar::win
{

// Turns due timers into WM_TIMER messages on the UI thread. SetTimer records a timer, and Rearm
// sets one single-shot Qt timer for the earliest deadline, mouse hover included. FireDueTimers
// then posts the messages and marks their timers pending, and TimerMessageRetrieved clears the
// mark and arms again. Until InitTimerService has run, Rearm does nothing.
void PostInternal(const MSG& msg);
void RemoveQueuedTimer(HWND hwnd, UINT_PTR id);
void CheckHover(uint64_t now, uint64_t* nextDue);

namespace
{

struct TimerRec
{
    HWND hwnd;
    UINT_PTR id;
    UINT elapse;
    TIMERPROC proc;
    uint64_t due;
    bool pending; // a WM_TIMER for it waits in the queue
};

// Has no lock: SetTimer, KillTimer and FireDueTimers turn other threads away.
std::vector<TimerRec> g_timers;
UINT_PTR g_nextThreadTimer = 0x7FF0;
QTimer* g_wake = nullptr;

// The pointer leads into g_timers, so it must not be kept across an insertion or removal.
TimerRec* Find(HWND h, UINT_PTR id)
{
    for (TimerRec& t : g_timers)
        if (t.hwnd == h && t.id == id)
            return &t;
    return nullptr;
}

void Rearm()
{
    if (!g_wake)
        return;
    uint64_t now = pelvar::Clock().TickMs();
    uint64_t next = UINT64_MAX;
    // Pending timers are left out: FireDueTimers skips them, so an overdue one would wake the loop
    // again and again with a delay of 0.
    for (const TimerRec& t : g_timers)
        if (!t.pending)
            next = std::min(next, t.due);
    CheckHover(now, &next);
    if (next == UINT64_MAX)
    {
        g_wake->stop();
        return;
    }
    // The comparison keeps an overdue deadline from wrapping the unsigned subtraction. The cap
    // fits Qt's int; a wake that comes early because of it finds nothing due and arms again.
    uint64_t delay = next > now ? next - now : 0;
    g_wake->start(static_cast<int>(std::min<uint64_t>(delay, 0x7FFFFFFF)));
}

} // namespace

void InitTimerService()
{
    if (g_wake)
        return;
    g_wake = new QTimer();
    g_wake->setSingleShot(true);
    g_wake->setTimerType(Qt::PreciseTimer);
    QObject::connect(g_wake, &QTimer::timeout, [] { FireDueTimers(); });
    pelvar::SetClockAdvanceListener(
        []
        {
            // The clock may be advanced from any thread; timers belong to the UI thread.
            if (IsUiThread())
                FireDueTimers();
            else if (QCoreApplication::instance() && g_wake)
                QMetaObject::invokeMethod(
                    g_wake, [] { FireDueTimers(); }, Qt::QueuedConnection);
        });
}

void FireDueTimers()
{
    if (!IsUiThread())
        return;
    uint64_t now = pelvar::Clock().TickMs();
    for (TimerRec& t : g_timers)
    {
        if (t.pending || t.due > now)
            continue;
        t.pending = true;
        // The next deadline counts from now, so missed periods merge into one message: a 100 ms
        // timer due at 1000 but reached at 1350 fires once and is next due at 1450.
        t.due = now + t.elapse;
        MSG m{};
        m.hwnd = t.hwnd;
        m.message = WM_TIMER;
        m.wParam = t.id;
        m.lParam = reinterpret_cast<LPARAM>(t.proc);
        m.time = static_cast<DWORD>(now);
        PostInternal(m);
    }
    Rearm();
}

void TimerMessageRetrieved(HWND hwnd, UINT_PTR id)
{
    if (TimerRec* t = Find(hwnd, id))
    {
        t->pending = false;
        Rearm();
    }
}

bool RunTimerProc(const MSG* m)
{
    TimerRec* t = Find(m->hwnd, m->wParam);
    // A queued message may outlive its timer or carry a procedure since replaced, so the procedure
    // runs only if the record still holds the same one.
    if (!t || reinterpret_cast<LPARAM>(t->proc) != m->lParam || !t->proc)
        return false;
    // The procedure may set or kill timers, which can move or remove the record; t must not be
    // used after this call.
    t->proc(m->hwnd, WM_TIMER, m->wParam, static_cast<DWORD>(pelvar::Clock().TickMs()));
    return true;
}

void CancelTimersOf(HWND h)
{
    g_timers.erase(std::remove_if(g_timers.begin(), g_timers.end(),
                                  [&](const TimerRec& t) { return t.hwnd == h; }),
                   g_timers.end());
}

void RearmTimers()
{
    Rearm();
}

} // namespace pelvar::win

using namespace pelvar::win;

UINT_PTR SetTimer(HWND hWnd, UINT_PTR nIDEvent, UINT uElapse, TIMERPROC lpTimerFunc)
{
    if (!IsUiThread())
        return 0;
    if (hWnd && !Win(hWnd))
    {
        SetLastError(1400);
        return 0;
    }
    // Intervals below 10 ms are raised to 10, so 0 cannot make a timer that is due at once
    // forever.
    uElapse = std::clamp<UINT>(uElapse, 10u, 0x7FFFFFFFu);
    uint64_t due = pelvar::Clock().TickMs() + uElapse;
    if (!hWnd)
    {
        TimerRec* existing = nIDEvent ? Find(nullptr, nIDEvent) : nullptr;
        if (existing)
        {
            existing->elapse = uElapse;
            existing->proc = lpTimerFunc;
            existing->due = due;
            Rearm();
            return nIDEvent;
        }
        // With no window, an id that names no existing timer is replaced by a fresh one, and the
        // caller must use the returned id.
        do
        {
            ++g_nextThreadTimer;
        } while (Find(nullptr, g_nextThreadTimer));
        nIDEvent = g_nextThreadTimer;
    }
    else if (TimerRec* t = Find(hWnd, nIDEvent))
    {
        t->elapse = uElapse;
        t->proc = lpTimerFunc;
        t->due = due;
        Rearm();
        return nIDEvent ? nIDEvent : 1;
    }
    g_timers.push_back(TimerRec{hWnd, nIDEvent, uElapse, lpTimerFunc, due, false});
    Rearm();
    // A window timer may have id 0, but a return of 0 means failure, so 1 is returned while the
    // record keeps 0.
    return hWnd && nIDEvent == 0 ? 1 : nIDEvent;
}

BOOL KillTimer(HWND hWnd, UINT_PTR uIDEvent)
{
    if (!IsUiThread())
        return FALSE;
    auto it = std::find_if(g_timers.begin(), g_timers.end(),
                           [&](const TimerRec& t) { return t.hwnd == hWnd && t.id == uIDEvent; });
    if (it == g_timers.end())
        return FALSE;
    g_timers.erase(it);
    // A WM_TIMER already posted would otherwise still reach the program after the kill.
    RemoveQueuedTimer(hWnd, uIDEvent);
    Rearm();
    return TRUE;
}
