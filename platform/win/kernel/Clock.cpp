/*
 * Routes time queries through one atomic pointer, falling back to a built-in clock while it is
 * null, and passes word of a moved clock to a single listener guarded by a mutex.
 */
#include "platform/win/kernel/Clock.h"

#include <atomic>
#include <chrono>
#include <mutex>

namespace pelvar
{

namespace
{

class SystemClockImpl : public IClock
{
public:
    uint64_t TickMs() override
    {
        using namespace std::chrono;
        return static_cast<uint64_t>(
            duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
    }
    int64_t UnixMs() override
    {
        using namespace std::chrono;
        return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    }
};

std::atomic<IClock*> g_clock{nullptr};
std::mutex g_listenerLock;
std::function<void()> g_listener;

} // namespace

IClock& SystemClock()
{
    static SystemClockImpl clock;
    return clock;
}

IClock& Clock()
{
    // Pairs with the release store in SetClock, so a thread that sees the new pointer also sees
    // the fully built clock behind it.
    IClock* c = g_clock.load(std::memory_order_acquire);
    return c ? *c : SystemClock();
}

void SetClock(IClock* clock)
{
    g_clock.store(clock, std::memory_order_release);
}

void SetClockAdvanceListener(std::function<void()> listener)
{
    std::lock_guard<std::mutex> lock(g_listenerLock);
    g_listener = std::move(listener);
}

void NotifyClockAdvanced()
{
    // The call is made on a copy with the lock released: a listener that itself called
    // SetClockAdvanceListener would otherwise deadlock on the non-recursive mutex.
    std::function<void()> listener;
    {
        std::lock_guard<std::mutex> lock(g_listenerLock);
        listener = g_listener;
    }
    if (listener)
        listener();
}

} // namespace pelvar
