#include "platform/wqc/EventLoop.h"

#include "platform/win/GuiApplication.h"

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
