#pragma once
// The unhandled-exception filter: the hook through which the program reports its own crash.
//
// Installing a filter installs handlers for SIGSEGV, SIGBUS, SIGFPE, SIGILL and SIGABRT (an
// uncaught C++ exception ends in abort) that run on an alternate signal stack, so a stack
// overflow is reported too. The handler builds an EXCEPTION_POINTERS record and calls the
// filter once (a second crash while it runs ends the process at once). Its answer:
//   EXCEPTION_EXECUTE_HANDLER     the crash was dealt with: the process ends (_exit 128+signal);
//   EXCEPTION_CONTINUE_SEARCH     the default action follows (the signal is raised again);
//   EXCEPTION_CONTINUE_EXECUTION  treated as CONTINUE_SEARCH: a faulting instruction cannot
//                                 simply be resumed here.
// Threads started through CreateThread/AfxBeginThread get their own alternate stack; other
// threads crash into the filter too, only without stack-overflow protection.
#include "platform/win/base/WinDef.h"

#define EXCEPTION_EXECUTE_HANDLER 1
#define EXCEPTION_CONTINUE_SEARCH 0
#define EXCEPTION_CONTINUE_EXECUTION (-1)

#define EXCEPTION_ACCESS_VIOLATION 0xC0000005u
#define EXCEPTION_IN_PAGE_ERROR 0xC0000006u
#define EXCEPTION_ILLEGAL_INSTRUCTION 0xC000001Du
#define EXCEPTION_INT_DIVIDE_BY_ZERO 0xC0000094u
#define EXCEPTION_FLT_INVALID_OPERATION 0xC0000090u
#define EXCEPTION_STACK_OVERFLOW 0xC00000FDu
// What abort() (and so an uncaught C++ exception) reports.
#define STATUS_FATAL_APP_EXIT 0x40000015u
#define EXCEPTION_NONCONTINUABLE 0x1u
#define EXCEPTION_MAXIMUM_PARAMETERS 15

typedef struct _EXCEPTION_RECORD
{
    DWORD ExceptionCode;
    DWORD ExceptionFlags;
    struct _EXCEPTION_RECORD* ExceptionRecord;
    PVOID ExceptionAddress; // the faulting instruction, when known
    DWORD NumberParameters;
    // Access violations: [0] 0 read / 1 write (0 here: the kind is not known), [1] the address.
    ULONG_PTR ExceptionInformation[EXCEPTION_MAXIMUM_PARAMETERS];
} EXCEPTION_RECORD, *PEXCEPTION_RECORD;

// The processor state of the crash, as this platform knows it.
typedef struct _CONTEXT
{
    int Signal;         // SIGSEGV, SIGABRT, ...
    int SignalCode;     // si_code
    PVOID FaultAddress; // si_addr: the bad address (SIGSEGV/SIGBUS) or instruction
    PVOID InstructionPointer;
    PVOID StackPointer;
    PVOID UserContext; // the ucontext_t of the signal
} CONTEXT, *PCONTEXT;

typedef struct _EXCEPTION_POINTERS
{
    PEXCEPTION_RECORD ExceptionRecord;
    PCONTEXT ContextRecord;
} EXCEPTION_POINTERS, *PEXCEPTION_POINTERS, *LPEXCEPTION_POINTERS;

typedef LONG(WINAPI* PTOP_LEVEL_EXCEPTION_FILTER)(PEXCEPTION_POINTERS ExceptionInfo);
typedef PTOP_LEVEL_EXCEPTION_FILTER LPTOP_LEVEL_EXCEPTION_FILTER;

// Installs the filter (NULL puts the signal handlers that were there before back) and returns
// the previous filter.
LPTOP_LEVEL_EXCEPTION_FILTER SetUnhandledExceptionFilter(LPTOP_LEVEL_EXCEPTION_FILTER lpFilter);

// The process error mode: SEM_FAILCRITICALERRORS (1) and the rest are kept and given back, but
// change nothing, since the system here shows no message box for a failing drive or a missing
// medium. Returns the previous mode.
#define SEM_FAILCRITICALERRORS 0x0001
#define SEM_NOGPFAULTERRORBOX 0x0002
#define SEM_NOOPENFILEERRORBOX 0x8000
UINT SetErrorMode(UINT uMode);
UINT GetErrorMode();

namespace pelvar
{
// Gives the calling thread an alternate signal stack (once per thread; freed when it ends).
void PrepareThreadForCrashes();
} // namespace pelvar
