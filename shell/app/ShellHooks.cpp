/*
 * Builds the table on first use, with every hook empty.
 */
#include "shell/app/ShellHooks.h"

ShellHooks& GetShellHooks()
{
    static ShellHooks s_hooks;
    return s_hooks;
}
