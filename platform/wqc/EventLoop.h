#pragma once
// The event loop that connections and the HTTP client run on. It is the one application
// object of platform/win (GuiApplication.h); these are its calls under the names the network
// tests use, so tests that mix windows and connections share one loop.
#include <functional>

namespace wqc
{

// Creates the process's application object when there is none (pelvar::EnsureGuiApplication).
void EnsureEventLoop();

// Processes events until done() answers true or maxMs milliseconds (real time, a guard
// against a hang) have passed; returns done(). Waits for events rather than spinning.
bool PumpUntil(const std::function<bool()>& done, int maxMs = 10000);

// Processes the events that are waiting now.
void PumpEvents();

} // namespace wqc
