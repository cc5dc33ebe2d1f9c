#include "platform/wqc/EventLoop.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

namespace wqc
{

void EnsureEventLoop()
{
    if (QCoreApplication::instance())
        return;
    static int argc = 1;
    static char name[] = "pelvar";
    static char* argv[] = {name, nullptr};
    new QCoreApplication(argc, argv); // lives as long as the process
}

bool PumpUntil(const std::function<bool()>& done, int maxMs)
{
    QDeadlineTimer deadline(maxMs);
    // Wakes the blocking wait below now and then, so the deadline is seen without spinning.
    QTimer waker;
    waker.start(20);
    while (!done())
    {
        if (deadline.hasExpired())
            return done();
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

void PumpEvents()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

} // namespace wqc
