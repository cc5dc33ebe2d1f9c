#pragma once
// Processes and the shell's "open": CreateProcess on posix_spawn with an argument vector (never
// a shell), process handles in the kernel handle table (signalled when the process has ended),
// and ShellExecute, which hands URLs and documents to the desktop's opener.
//
// A process's main thread id is its process id, so dwThreadId names the UI thread of our own
// programs (the target of PostThreadMessage across processes).
#include "platform/win/base/WinDef.h"

#include <functional>
#include <string>
#include <vector>

typedef struct _STARTUPINFO
{
    DWORD cb;
    LPSTR lpReserved;
    LPSTR lpDesktop;
    LPSTR lpTitle;
    DWORD dwX;
    DWORD dwY;
    DWORD dwXSize;
    DWORD dwYSize;
    DWORD dwXCountChars;
    DWORD dwYCountChars;
    DWORD dwFillAttribute;
    DWORD dwFlags;
    WORD wShowWindow;
    WORD cbReserved2;
    LPBYTE lpReserved2;
    HANDLE hStdInput;
    HANDLE hStdOutput;
    HANDLE hStdError;
} STARTUPINFO, *LPSTARTUPINFO;
typedef STARTUPINFO STARTUPINFOA;

typedef struct _PROCESS_INFORMATION
{
    HANDLE hProcess;
    HANDLE hThread;
    DWORD dwProcessId;
    DWORD dwThreadId;
} PROCESS_INFORMATION, *PPROCESS_INFORMATION, *LPPROCESS_INFORMATION;

#define STARTF_USESHOWWINDOW 0x00000001
#define CREATE_NEW_CONSOLE 0x00000010
#define CREATE_NO_WINDOW 0x08000000
#define DETACHED_PROCESS 0x00000008
#define NORMAL_PRIORITY_CLASS 0x00000020
#define PROCESS_TERMINATE 0x0001
#define PROCESS_QUERY_INFORMATION 0x0400
#ifndef STILL_ACTIVE
#define STILL_ACTIVE 259u
#endif
#define ERROR_BAD_FORMAT 11L
#define ERROR_NO_ASSOCIATION 1155L

// The command line is split as Windows programs split theirs (quotes group, a backslash escapes
// a quote); with no application name its first word is the program, and an unquoted program path
// with spaces is found by trying ever longer prefixes that name an executable file, as Windows
// does. A program without a separator is looked up in PATH. lpEnvironment (a block of
// "name=value" strings ended by an empty one) replaces the environment when given. Start-up
// information, security attributes, handle inheritance and creation flags are accepted and not
// applied: the child inherits no descriptors but its standard input, output and error.
BOOL CreateProcess(LPCSTR lpApplicationName, LPSTR lpCommandLine,
                   LPSECURITY_ATTRIBUTES lpProcessAttributes,
                   LPSECURITY_ATTRIBUTES lpThreadAttributes, BOOL bInheritHandles,
                   DWORD dwCreationFlags, LPVOID lpEnvironment, LPCSTR lpCurrentDirectory,
                   LPSTARTUPINFO lpStartupInfo, LPPROCESS_INFORMATION lpProcessInformation);
#define CreateProcessA CreateProcess
// STILL_ACTIVE while the process runs; its exit status after; 128 + the signal number when a
// signal ended it (the code given to TerminateProcess when that was the signal's cause).
BOOL GetExitCodeProcess(HANDLE hProcess, LPDWORD lpExitCode);
// Kills the process (SIGKILL); its exit code becomes uExitCode.
BOOL TerminateProcess(HANDLE hProcess, UINT uExitCode);
DWORD GetProcessId(HANDLE hProcess);
// A short wait: returns 0 once the process listens for window messages (it has created its
// windows), or after at most a second when it never does (a program without windows);
// WAIT_TIMEOUT when dwMilliseconds ran out first, WAIT_FAILED when the process has ended or the
// handle is not a process.
DWORD WaitForInputIdle(HANDLE hProcess, DWORD dwMilliseconds);
// Whether the handle is open (the flags are always 0).
BOOL GetHandleInformation(HANDLE hObject, LPDWORD lpdwFlags);

// ---- shell ----
#define SE_ERR_FNF 2
#define SE_ERR_PNF 3
#define SE_ERR_ACCESSDENIED 5
#define SE_ERR_OOM 8
#define SE_ERR_NOASSOC 31
#define SEE_MASK_DEFAULT 0x00000000
#define SEE_MASK_NOCLOSEPROCESS 0x00000040
#define SEE_MASK_FLAG_NO_UI 0x00000400
#define SEE_MASK_NOASYNC 0x00000100

typedef struct _SHELLEXECUTEINFO
{
    DWORD cbSize;
    ULONG fMask;
    HWND hwnd;
    LPCSTR lpVerb;
    LPCSTR lpFile;
    LPCSTR lpParameters;
    LPCSTR lpDirectory;
    int nShow;
    HINSTANCE hInstApp;
    void* lpIDList;
    LPCSTR lpClass;
    HANDLE hkeyClass;
    DWORD dwHotKey;
    HANDLE hIcon;
    HANDLE hProcess;
} SHELLEXECUTEINFO, *LPSHELLEXECUTEINFO;

// The verb "open" (or none) of:
//   - a URL (scheme "http", "https", "ftp", "mailto", "file"): the desktop's opener with the URL;
//   - the browser's name ("IEXPLORE", "iexplore.exe") with a URL as parameters: the same;
//   - an executable program: the program itself with the parameters split into arguments;
//   - any other existing file or folder: the desktop's opener with its path.
// Other verbs, and files that do not exist, fail. Nothing passes through a shell: the opener
// gets the target as one argument. Returns a value above 32 on success, else an SE_ERR_ code.
HINSTANCE ShellExecute(HWND hwnd, LPCSTR lpOperation, LPCSTR lpFile, LPCSTR lpParameters,
                       LPCSTR lpDirectory, INT nShowCmd);
#define ShellExecuteA ShellExecute
// As ShellExecute; with SEE_MASK_NOCLOSEPROCESS, hProcess is the started process (null when
// the opener was asked, because the opener hands the target on and ends).
BOOL ShellExecuteEx(SHELLEXECUTEINFO* pExecInfo);
#define ShellExecuteExA ShellExecuteEx

namespace pelvar
{

// Splits a command line as Windows programs do (the first word by the program-name rule).
std::vector<std::string> SplitCommandLineArgs(const char* commandLine);
// Joins arguments into a command line that SplitCommandLineArgs splits back to them.
std::string JoinCommandLineArgs(const std::vector<std::string>& args);

// Starts argv[0] (a program path, or a bare name looked up in PATH) with the arguments as they
// are, in the folder when given (all GBK). Fills in the process information like CreateProcess.
BOOL StartProcess(const std::vector<std::string>& argv, const char* folder,
                  LPPROCESS_INFORMATION pi, const char* const* envp = nullptr);

// The argument vector ShellExecute runs (GBK); by default "xdg-open" and the target. Tests
// replace the runner to see the vector without starting anything; the runner returns whether
// the start succeeded. An empty function restores the default.
using ShellRunner = std::function<bool(const std::vector<std::string>& argv, const char* folder)>;
void SetShellRunner(ShellRunner runner);
// The desktop's opener program ("xdg-open").
std::string DesktopOpener();

// The socket on which the process pid listens for window messages of our other processes.
std::string WindowChannelPath(DWORD pid);

// The number by which our other processes name a window of this process (its foreign handle,
// docs/ipc.md), for a command line or a message; 0 for null. A foreign handle stays as it is.
uint64_t CrossProcessWindowHandle(HWND hWnd);

// Window messages whose parameters mean something only inside this process (pointers to heap
// records): the window channel drops them when another process sends or posts them, telling
// the sink (message, sender's process id). The program names them at start-up.
void RefuseForeignMessage(UINT nMsg);
using ForeignMessageSink = std::function<void(UINT nMsg, DWORD dwSenderPid)>;
void SetForeignMessageSink(ForeignMessageSink sink);

} // namespace pelvar
