#pragma once
// The one clock of the process. GetTickCount, GetLocalTime, CTime::GetCurrentTime and the window
// timers all read it, so tests can replace it with a manual clock and move time without sleeping.
#include <cstdint>
#include <functional>

namespace pelvar
{

class IClock
{
public:
    virtual ~IClock() = default;
    // Milliseconds since an arbitrary start; never goes back.
    virtual uint64_t TickMs() = 0;
    // Wall-clock time in milliseconds since 1970-01-01 UTC.
    virtual int64_t UnixMs() = 0;
};

// The system clock (steady ticks, real wall time).
IClock& SystemClock();

// The clock in force: the system clock unless a test installed another.
IClock& Clock();

// Installs a clock (nullptr puts the system clock back). Not owned.
void SetClock(IClock* clock);

// Called after a manual clock moved, so that timer services can fire what became due.
// One listener at a time; the window layer installs it.
void SetClockAdvanceListener(std::function<void()> listener);
void NotifyClockAdvanced();

// A clock that moves only when told to.
class ManualClock : public IClock
{
public:
    explicit ManualClock(uint64_t tickMs = 1000, int64_t unixMs = 1765000000000)
        : m_tick(tickMs), m_unix(unixMs)
    {
    }
    uint64_t TickMs() override { return m_tick; }
    int64_t UnixMs() override { return m_unix; }
    // Moves both ticks and wall time forward, then tells the timer services.
    void Advance(uint64_t ms)
    {
        m_tick += ms;
        m_unix += static_cast<int64_t>(ms);
        NotifyClockAdvanced();
    }
    void SetUnixMs(int64_t unixMs) { m_unix = unixMs; }

private:
    uint64_t m_tick;
    int64_t m_unix;
};

// Installs a clock for the life of the object.
class ScopedClock
{
public:
    explicit ScopedClock(IClock& clock) { SetClock(&clock); }
    ~ScopedClock() { SetClock(nullptr); }
    ScopedClock(const ScopedClock&) = delete;
    ScopedClock& operator=(const ScopedClock&) = delete;
};

} // namespace pelvar
