#pragma once
// The crash report. The unhandled-exception filter writes, beside the program, a text report
// named "<program>_<yyyymmdd>_<hhmmss>.dmp" (signal, addresses, the stack trace and the
// process's memory map to resolve it), since there is no minidump format here.
#include "platform/win/kernel/Crash.h"

// The filter: writes the report (its result is EXCEPTION_EXECUTE_HANDLER when written, else
// EXCEPTION_CONTINUE_SEARCH), then, when the start-up replaced a filter, calls that one with
// the same pointers and returns its result instead. It never throws and takes no lock.
LONG WINAPI CrashDumpFilter(PEXCEPTION_POINTERS pExceptionInfo);

// The start-up: prepares the report (program path, time zone, stack walker), installs
// CrashDumpFilter and keeps the filter it replaced.
void InstallCrashDumpFilter();

// The shut-down: puts the filter that the start-up replaced back.
void RestoreCrashDumpFilter();
