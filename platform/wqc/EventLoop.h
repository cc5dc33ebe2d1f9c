#pragma once
// The event loop that connections and the HTTP client run on, for tests and small tools that
// have no window layer. The program itself runs the loop of its application object.
#include <functional>

namespace wqc
{

// Creates a core application object when the process has none yet. Create a GUI application
// first when one is needed: there can be only one.
void EnsureEventLoop();

// Processes events until done() answers true or maxMs milliseconds (real time) have passed;
// returns done(). Waits for events rather than spinning.
bool PumpUntil(const std::function<bool()>& done, int maxMs = 10000);

// Processes the events that are waiting now.
void PumpEvents();

} // namespace wqc
