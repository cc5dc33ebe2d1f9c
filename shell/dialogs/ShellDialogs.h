#pragma once
// The shell's own small dialogs behind the hooks of the caption row and the main window: the
// about box, the close question, the product help and the communication status list.
struct ShellHooks;

void RegisterShellDialogs(ShellHooks& hooks);
