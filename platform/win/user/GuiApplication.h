#pragma once
// The one GUI application object of the process and its message loops.
// Tests and the program share it: EnsureGuiApplication creates it on first use.
#include <functional>

#include "platform/win/user/WinUser.h"

namespace pelvar
{

// Creates the process's QApplication once (static arguments); later calls do nothing.
// Without a display it picks Qt's offscreen platform. Device pixels are not scaled.
void EnsureGuiApplication();
bool GuiApplicationExists();
// True on Qt's offscreen platform (tests); activation then follows only our own calls.
bool IsOffscreenPlatform();

// Handles everything pending now (posted messages, timers that are due, input, painting)
// without waiting for more.
void ProcessPendingEvents();
// Pumps events until done() holds; gives up after maxMs of wall time as a guard against a
// hang. Returns done(). A limit of a second or more only bounds a hang, so it is stretched by
// the whole number in PELVAR_WAIT_SCALE (the tests of a sanitizer build and busy machines set
// it): a correct program then never fails for want of time. Shorter limits let pending work
// run before a check that nothing more happens, and stay as given.
bool PumpUntil(const std::function<bool()>& done, int maxMs = 5000);
// The program's main message loop; returns the code given to PostQuitMessage.
int RunMessageLoop();

// Hooks of the MFC layer.
// Called for every message a loop retrieves (posted or input), before it is translated and
// dispatched; TRUE swallows the message (PreTranslateMessage). Returns the filter it replaces.
using MessageFilter = BOOL (*)(MSG* msg);
MessageFilter SetMessageFilter(MessageFilter filter);
// Called after a window's record is gone (after WM_NCDESTROY).
void SetWindowDestroyedListener(void (*listener)(HWND hwnd));
// Called when a message loop has nothing left to do (OnIdle); count starts at 0 per idle period.
void SetIdleHandler(BOOL (*onIdle)(long count));

} // namespace pelvar
