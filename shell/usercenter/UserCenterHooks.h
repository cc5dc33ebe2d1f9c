#pragma once
// The opening page, the user-center tip window and the user center behind the main window's
// hooks: made with the main window, placed with it, told of logins, and message 3055.
struct ShellHooks;

void RegisterUserCenterWindows(ShellHooks& hooks);
