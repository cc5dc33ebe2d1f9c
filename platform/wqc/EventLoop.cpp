/*
 * Passes each call straight to its pelvar counterpart and keeps no state of its own.
 */
#include "platform/wqc/EventLoop.h"

#include "platform/win/user/GuiApplication.h"

namespace wqc
{

void EnsureEventLoop()
{
    pelvar::EnsureGuiApplication();
}

bool PumpUntil(const std::function<bool()>& done, int maxMs)
{
    return pelvar::PumpUntil(done, maxMs);
}

void PumpEvents()
{
    pelvar::ProcessPendingEvents();
}

} // namespace wqc
