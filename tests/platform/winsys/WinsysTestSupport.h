#pragma once
// Set-up shared by the window tests of this folder.
#include "platform/win/user/GuiApplication.h"
#include "platform/win/user/WinUser.h"

#include <set>
#include <string>

namespace winsystest
{

// Starts the GUI application and registers the test's window class once per process.
inline void RegisterTestClass(const char* className, WNDPROC proc)
{
    pelvar::EnsureGuiApplication();
    static std::set<std::string> registered;
    if (!registered.insert(className).second)
        return;
    WNDCLASS wc{};
    wc.lpfnWndProc = proc;
    wc.lpszClassName = className;
    RegisterClass(&wc);
}

} // namespace winsystest
