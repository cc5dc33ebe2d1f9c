/*
 * Starts child processes for CreateProcess and the shell calls, and tracks them as kernel objects
 * behind handles. Command lines are split into GBK argument vectors, which StartProcess converts
 * to UTF-8 and spawns; a detached Reap thread per child then records the exit code. The exit and
 * termination fields of a ProcessObject are shared between that thread and the API functions and
 * are touched under KernelLock. The shell calls first decide whether a target is a URL, a program
 * or a document, then go through RunShellVector, where an installed runner can take the place of a
 * real start.
 */
#include "platform/win/kernel/Process.h"

#include "platform/win/kernel/KernelObject.h"
#include "platform/win/kernel/Path.h"
#include "platform/win/kernel/ShellFolder.h"
#include "platform/win/kernel/Sync.h"
#include "platform/win/base/TextCodec.h"
#include "platform/win/kernel/Thread.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <mutex>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#ifndef ERROR_DIRECTORY
#define ERROR_DIRECTORY 267L
#endif

namespace pelvar
{

namespace
{

// A started child. The reaper thread learns of its end without reaping it first, so a pid
// that TerminateProcess signals is never one the system has handed out again.
class ProcessObject : public KernelObject
{
public:
    explicit ProcessObject(pid_t pid) : m_pid(pid) {}
    // Once the child has ended the object stays signalled, so any number of waits succeed.
    bool CanAcquire(DWORD, uint64_t) const override { return m_exited; }

    pid_t m_pid;
    // Set by Reap under KernelLock, before the pid is given back to the system; while it is false
    // under that lock, m_pid still belongs to this child.
    bool m_exited = false;
    DWORD m_exitCode = STILL_ACTIVE;
    // Records that TerminateProcess asked for the end, so that Reap can report the requested code
    // rather than one derived from SIGKILL.
    bool m_terminated = false;
    DWORD m_terminateCode = 0;
};

// Runs on its own thread, one per child. Holding the object by value keeps it alive after the
// caller has closed the handles.
void Reap(std::shared_ptr<ProcessObject> p)
{
    siginfo_t info{};
    // WNOWAIT leaves the ended child as a zombie, which keeps its pid reserved until the waitpid
    // below. A signal that interrupts the wait only repeats it.
    while (::waitid(P_PID, static_cast<id_t>(p->m_pid), &info, WEXITED | WNOWAIT) != 0 &&
           errno == EINTR)
    {
    }
    {
        std::lock_guard<std::mutex> lock(KernelLock());
        // An exit with 3 gives 3; a kill after TerminateProcess(h, 7) gives 7; another signal
        // gives 128 plus its number, such as 139 for SIGSEGV (11).
        if (info.si_code == CLD_EXITED)
            p->m_exitCode = static_cast<DWORD>(info.si_status);
        else if (p->m_terminated && info.si_status == SIGKILL)
            p->m_exitCode = p->m_terminateCode;
        else
            p->m_exitCode = 128u + static_cast<DWORD>(info.si_status);
        // The code is stored first and under the same lock, so whoever sees the flag also sees the
        // final code.
        p->m_exited = true;
        KernelNotify();
    }
    int status = 0;
    // This frees the pid for reuse, so it must follow m_exited: TerminateProcess checks that flag
    // under the lock before it signals.
    while (::waitpid(p->m_pid, &status, 0) < 0 && errno == EINTR)
    {
    }
}

std::shared_ptr<ProcessObject> LookupProcess(HANDLE h)
{
    auto p = LookupHandleAs<ProcessObject>(h);
    if (!p)
        ::SetLastError(ERROR_INVALID_HANDLE);
    return p;
}

bool IsLeadByte(unsigned char c)
{
    return c >= 0x81 && c <= 0xFE;
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

// Translates the error number that posix_spawn returns; numbers not listed become
// ERROR_INVALID_PARAMETER.
DWORD ErrorFromErrno(int e)
{
    switch (e)
    {
    case ENOENT:
        return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
        return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
        return ERROR_ACCESS_DENIED;
    case ENOEXEC:
        return ERROR_BAD_FORMAT;
    case ENOMEM:
        return ERROR_NOT_ENOUGH_MEMORY;
    default:
        return ERROR_INVALID_PARAMETER;
    }
}

std::mutex& RunnerLock()
{
    // Never destroyed, so a call made while static objects are being torn down still finds a live
    // mutex.
    static auto* lock = new std::mutex;
    return *lock;
}

ShellRunner& Runner()
{
    static auto* runner = new ShellRunner;
    return *runner;
}

} // namespace

// Gives GBK arguments with quotes and escapes resolved. Null or blank input gives an empty vector;
// otherwise element 0 is the program name, parsed by simpler rules than the rest.
std::vector<std::string> SplitCommandLineArgs(const char* commandLine)
{
    std::vector<std::string> out;
    if (!commandLine)
        return out;
    const char* p = commandLine;
    while (IsBlank(*p))
        ++p;
    if (!*p)
        return out;
    // The program name: up to the closing quote, or the first blank; backslashes are plain.
    std::string arg;
    if (*p == '"')
    {
        ++p;
        while (*p && *p != '"')
            arg += *p++;
        if (*p == '"')
            ++p;
    }
    else
        while (*p && !IsBlank(*p))
            arg += *p++;
    out.push_back(arg);
    for (;;)
    {
        while (IsBlank(*p))
            ++p;
        if (!*p)
            break;
        std::string a;
        bool quoted = false;
        // Blanks inside quotes belong to the argument, and an unclosed quote runs to the end of
        // the line. An empty pair of quotes still enters the loop and yields an empty argument.
        while (*p && (quoted || !IsBlank(*p)))
        {
            if (IsLeadByte(static_cast<unsigned char>(*p)) && p[1])
            {
                // A GBK trail byte may be '\\': it escapes nothing.
                a += p[0];
                a += p[1];
                p += 2;
            }
            else if (*p == '\\')
            {
                size_t n = 0;
                while (*p == '\\')
                    ++n, ++p;
                // Backslashes are special only before a quote: two and a quote give one backslash
                // and leave the quote as a delimiter for the next pass, three and a quote give one
                // backslash and a literal quote. Elsewhere all are kept, as in C:\dir.
                if (*p == '"')
                {
                    a.append(n / 2, '\\');
                    if (n % 2)
                        a += *p++;
                }
                else
                    a.append(n, '\\');
            }
            else if (*p == '"')
            {
                // Inside quotes, a doubled quote is one literal quote and the quoted stretch goes
                // on: "a""b" gives a"b.
                if (quoted && p[1] == '"')
                {
                    a += '"';
                    p += 2;
                }
                else
                {
                    quoted = !quoted;
                    ++p;
                }
            }
            else
                a += *p++;
        }
        out.push_back(a);
    }
    return out;
}

// Writes the arguments so that SplitCommandLineArgs reads them back; the two must keep the same
// rules for quotes, backslashes and double-byte characters.
std::string JoinCommandLineArgs(const std::vector<std::string>& args)
{
    std::string out;
    for (size_t i = 0; i < args.size(); ++i)
    {
        const std::string& a = args[i];
        if (i)
            out += ' ';
        // An empty argument needs quotes too, or it would vanish between two blanks.
        const bool quote = a.empty() || a.find_first_of(" \t\"") != std::string::npos;
        if (i == 0)
        {
            // A program name cannot hold a quote; it is quoted only when it has blanks.
            out += quote ? "\"" + a + "\"" : a;
            continue;
        }
        if (!quote)
        {
            out += a;
            continue;
        }
        out += '"';
        size_t slashes = 0;
        for (size_t k = 0; k < a.size(); ++k)
        {
            const unsigned char c = static_cast<unsigned char>(a[k]);
            // Both bytes are copied together, so a trail byte equal to '\\' is not counted as an
            // escape.
            if (IsLeadByte(c) && k + 1 < a.size())
            {
                out += a[k];
                out += a[++k];
                slashes = 0;
                continue;
            }
            if (c == '\\')
                ++slashes;
            else if (c == '"')
            {
                // The n backslashes before the quote are already written; n + 1 more make 2n + 1,
                // which reads back as n and a literal quote. With one backslash, two are added
                // here.
                out.append(slashes + 1, '\\');
                slashes = 0;
            }
            else
                slashes = 0;
            out += a[k];
        }
        // Backslashes at the end are doubled, otherwise the last one would escape the closing
        // quote.
        out.append(slashes, '\\');
        out += '"';
    }
    return out;
}

// Takes GBK arguments and returns once the child is spawned, without waiting for its end. A null
// or empty folder keeps the current one, and a null envp passes on this process's environment.
BOOL StartProcess(const std::vector<std::string>& argv, const char* folder,
                  LPPROCESS_INFORMATION pi, const char* const* envp)
{
    if (argv.empty() || argv[0].empty())
    {
        ::SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::string program;
    // Only a bare name is searched for; a name with a separator is used as a path.
    if (argv[0].find_first_of("\\/") == std::string::npos)
    {
        char found[MAX_PATH];
        if (!::SearchPath(nullptr, argv[0].c_str(), nullptr, sizeof found, found, nullptr))
        {
            ::SetLastError(ERROR_FILE_NOT_FOUND);
            return FALSE;
        }
        program = NativePath(found);
    }
    else
        program = NativePath(argv[0].c_str());
    std::string cwd;
    if (folder && *folder)
    {
        cwd = NativePath(folder);
        struct stat st;
        // Checked before the spawn so that a bad folder gets its own error, which RunShellVector
        // turns into SE_ERR_PNF.
        if (::stat(cwd.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        {
            ::SetLastError(ERROR_DIRECTORY);
            return FALSE;
        }
    }
    std::vector<std::string> args;
    args.reserve(argv.size());
    args.push_back(program);
    for (size_t i = 1; i < argv.size(); ++i)
        args.push_back(GbkToUtf8(argv[i]));
    std::vector<char*> cargs;
    // These pointers lead into the strings of args, which must not change or go away before
    // posix_spawn returns.
    for (std::string& a : args)
        cargs.push_back(a.data());
    cargs.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!cwd.empty())
        posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
    // Nothing of ours leaks into the child but its standard streams.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    // A blocked mask and ignored signals would be inherited across exec; the child starts with
    // nothing blocked and default handling. Neither setting takes effect without its flag in
    // setflags.
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = 0;
    const int rc = ::posix_spawn(&pid, program.c_str(), &actions, &attr, cargs.data(),
                                 envp ? const_cast<char* const*>(envp) : environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    // posix_spawn returns the error number itself, so errno is not consulted.
    if (rc != 0)
    {
        ::SetLastError(ErrorFromErrno(rc));
        return FALSE;
    }
    auto object = std::make_shared<ProcessObject>(pid);
    // Started even when the caller wants no handles, since otherwise the ended child would stay a
    // zombie.
    std::thread(Reap, object).detach();
    if (pi)
    {
        // Both handles refer to the same object, so a wait on hThread is a wait for the process.
        // The caller has to close each of them.
        pi->hProcess = RegisterHandle(object);
        pi->hThread = RegisterHandle(object);
        pi->dwProcessId = static_cast<DWORD>(pid);
        pi->dwThreadId = static_cast<DWORD>(pid);
    }
    return TRUE;
}

// An empty runner switches back to real process starts.
void SetShellRunner(ShellRunner runner)
{
    std::lock_guard<std::mutex> lock(RunnerLock());
    Runner() = std::move(runner);
}

std::string DesktopOpener()
{
    return "xdg-open";
}

// For pid 42 this is "wnd-42.sock" in the runtime folder, or an empty string when there is no such
// folder. WaitForInputIdle watches for this socket.
std::string WindowChannelPath(DWORD pid)
{
    const std::string folder = RuntimeFolder();
    if (folder.empty())
        return std::string();
    return folder + "/wnd-" + std::to_string(pid) + ".sock";
}

} // namespace pelvar

using pelvar::ProcessObject;

BOOL CreateProcess(LPCSTR lpApplicationName, LPSTR lpCommandLine, LPSECURITY_ATTRIBUTES,
                   LPSECURITY_ATTRIBUTES, BOOL, DWORD, LPVOID lpEnvironment,
                   LPCSTR lpCurrentDirectory, LPSTARTUPINFO, LPPROCESS_INFORMATION pi)
{
    std::vector<std::string> argv = pelvar::SplitCommandLineArgs(lpCommandLine);
    if (lpApplicationName && *lpApplicationName)
    {
        // The command line's first word is then only what the program sees as its name.
        if (argv.empty())
            argv.push_back(lpApplicationName);
        else
            argv[0] = lpApplicationName;
    }
    else if (!argv.empty() && lpCommandLine)
    {
        const char* p = lpCommandLine;
        while (*p == ' ' || *p == '\t')
            ++p;
        if (*p != '"' && argv[0].find_first_of("\\/") != std::string::npos &&
            !pelvar::IsExecutableFile(argv[0].c_str()))
        {
            // "C:\Program Files\x.exe -a": the longest blank-separated prefix naming a program.
            std::string prefix = argv[0];
            // Words are added one at a time, and the first prefix that is an executable file wins.
            // "/opt/My App/run -a" splits into "/opt/My", "App/run" and "-a"; at k = 1 the first
            // two join, and "-a" remains the only argument.
            for (size_t k = 1; k < argv.size(); ++k)
            {
                prefix += ' ' + argv[k];
                if (pelvar::IsExecutableFile(prefix.c_str()))
                {
                    argv.erase(argv.begin() + 1, argv.begin() + static_cast<long>(k) + 1);
                    argv[0] = prefix;
                    break;
                }
            }
        }
    }
    if (argv.empty())
    {
        ::SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::vector<std::string> env;
    std::vector<const char*> envp;
    if (lpEnvironment)
    {
        // The block is a run of NUL-terminated strings that ends with an empty one.
        for (const char* e = static_cast<const char*>(lpEnvironment); *e; e += std::strlen(e) + 1)
            env.push_back(pelvar::GbkToUtf8(e));
        // Pointers are taken only after env is complete, because a growing vector moves its
        // strings and would leave earlier pointers dangling.
        for (const std::string& e : env)
            envp.push_back(e.c_str());
        envp.push_back(nullptr);
    }
    return pelvar::StartProcess(argv, lpCurrentDirectory, pi,
                                lpEnvironment ? envp.data() : nullptr);
}

// Gives STILL_ACTIVE until Reap has recorded the end.
BOOL GetExitCodeProcess(HANDLE hProcess, LPDWORD lpExitCode)
{
    auto p = pelvar::LookupProcess(hProcess);
    if (!p || !lpExitCode)
        return FALSE;
    std::lock_guard<std::mutex> lock(pelvar::KernelLock());
    *lpExitCode = p->m_exitCode;
    return TRUE;
}

BOOL TerminateProcess(HANDLE hProcess, UINT uExitCode)
{
    auto p = pelvar::LookupProcess(hProcess);
    if (!p)
        return FALSE;
    // Held across the check and the kill, so Reap cannot mark and release the pid in between.
    std::lock_guard<std::mutex> lock(pelvar::KernelLock());
    if (p->m_exited)
    {
        ::SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    // Stored before the signal goes out, for Reap to find. Success means only that the signal was
    // sent; the child's end shows later through the handle.
    p->m_terminated = true;
    p->m_terminateCode = uExitCode;
    return ::kill(p->m_pid, SIGKILL) == 0 ? TRUE : FALSE;
}

DWORD GetProcessId(HANDLE hProcess)
{
    // The current process has no ProcessObject, so its handle has to be recognized before the
    // lookup.
    if (hProcess == GetCurrentProcess())
        return GetCurrentProcessId();
    auto p = pelvar::LookupProcess(hProcess);
    return p ? static_cast<DWORD>(p->m_pid) : 0;
}

DWORD WaitForInputIdle(HANDLE hProcess, DWORD dwMilliseconds)
{
    auto p = pelvar::LookupProcess(hProcess);
    if (!p)
        return WAIT_FAILED;
    const std::string channel = pelvar::WindowChannelPath(static_cast<DWORD>(p->m_pid));
    // Polling lasts one second at most. A timeout of 300 ends in WAIT_TIMEOUT after 300 ms, while
    // 5000 gives up after 1000 ms and returns 0 as if the child were ready.
    const DWORD cap = std::min<DWORD>(dwMilliseconds, 1000);
    const auto start = std::chrono::steady_clock::now();
    for (;;)
    {
        {
            // Locked only for the check: holding it through the sleep would keep Reap from
            // recording the exit.
            std::lock_guard<std::mutex> lock(pelvar::KernelLock());
            if (p->m_exited)
                return WAIT_FAILED;
        }
        struct stat st;
        if (!channel.empty() && ::stat(channel.c_str(), &st) == 0 && S_ISSOCK(st.st_mode))
            return 0;
        const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(
                                std::chrono::steady_clock::now() - start)
                                .count();
        if (waited >= cap)
            return cap < dwMilliseconds || dwMilliseconds > 1000 ? 0 : WAIT_TIMEOUT;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

BOOL GetHandleInformation(HANDLE hObject, LPDWORD lpdwFlags)
{
    // Only tells whether the handle is known; the flags reported are always 0.
    if (!pelvar::LookupHandle(hObject))
        return FALSE;
    if (lpdwFlags)
        *lpdwFlags = 0;
    return TRUE;
}

// ---- shell -----------------------------------------------------------------------------------

namespace
{

bool IsUrl(const char* s)
{
    if (!s)
        return false;
    static const char* const schemes[] = {"http://", "https://", "ftp://", "file://", "mailto:"};
    for (const char* scheme : schemes)
        if (strncasecmp(s, scheme, std::strlen(scheme)) == 0)
            return true;
    return false;
}

bool IsBrowserName(const char* s)
{
    return s && (strcasecmp(s, "IEXPLORE") == 0 || strcasecmp(s, "iexplore.exe") == 0);
}

// The native absolute path of an existing file named by the program (relative names are
// looked up in the folder, then the working folder, then, for bare names, in PATH).
std::string ResolveTarget(const char* file, const char* folder)
{
    std::vector<std::string> candidates;
    const std::string name = file;
    const bool absolute = !name.empty() && (name[0] == '/' || name[0] == '\\');
    if (!absolute && folder && *folder)
    {
        std::string dir = folder;
        if (dir.back() != '/') // ('\\' may be the second byte of a GBK character)
            dir += '/';
        candidates.push_back(dir + name);
    }
    candidates.push_back(name);
    for (const std::string& c : candidates)
    {
        std::string native = pelvar::NativePath(c.c_str());
        struct stat st;
        if (::stat(native.c_str(), &st) != 0)
            continue;
        // Made absolute here, since the result may be started from another working folder, where a
        // relative path would point elsewhere.
        if (native[0] != '/')
        {
            char cwd[4096];
            if (!::getcwd(cwd, sizeof cwd))
                return std::string();
            native = std::string(cwd) + "/" + native;
        }
        return native;
    }
    if (name.find_first_of("\\/") == std::string::npos)
    {
        char found[MAX_PATH];
        if (::SearchPath(nullptr, file, nullptr, sizeof found, found, nullptr))
            return pelvar::NativePath(found);
    }
    return std::string();
}

// Returns 42 on success and an SE_ERR code otherwise; callers take values above 32 as success.
// When wantProcess is set, a real start hands the process handle to the caller, who must close it.
int RunShellVector(const std::vector<std::string>& argv, const char* folder, bool wantProcess,
                   HANDLE* process)
{
    pelvar::ShellRunner runner;
    {
        // The runner is copied and the lock released before the call, so a runner may itself call
        // SetShellRunner without deadlock.
        std::lock_guard<std::mutex> lock(pelvar::RunnerLock());
        runner = pelvar::Runner();
    }
    if (runner)
        return runner(argv, folder) ? 42 : SE_ERR_FNF;
    PROCESS_INFORMATION pi{};
    if (!pelvar::StartProcess(argv, folder, &pi))
    {
        const DWORD e = ::GetLastError();
        return e == ERROR_ACCESS_DENIED ? SE_ERR_ACCESSDENIED
               : e == ERROR_DIRECTORY   ? SE_ERR_PNF
                                        : SE_ERR_FNF;
    }
    ::CloseHandle(pi.hThread);
    // Closing the handle does not end the child; Reap keeps the object until the process is over.
    if (wantProcess && process)
        *process = pi.hProcess;
    else
        ::CloseHandle(pi.hProcess);
    return 42;
}

} // namespace

BOOL ShellExecuteEx(SHELLEXECUTEINFO* info)
{
    if (!info || !info->lpFile || !*info->lpFile)
    {
        ::SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    info->hProcess = nullptr;
    // Every failure after the argument check leaves its code in hInstApp as well as in the last
    // error.
    auto fail = [&](int code)
    {
        info->hInstApp = reinterpret_cast<HINSTANCE>(static_cast<intptr_t>(code));
        ::SetLastError(code == SE_ERR_NOASSOC ? ERROR_NO_ASSOCIATION : static_cast<DWORD>(code));
        return FALSE;
    };
    const char* verb = info->lpVerb;
    // A missing or empty verb means open; verbs other than open and explore are refused.
    if (verb && *verb && strcasecmp(verb, "open") != 0 && strcasecmp(verb, "explore") != 0)
        return fail(SE_ERR_NOASSOC);
    const std::string opener = pelvar::DesktopOpener();
    std::vector<std::string> argv;
    bool program = false;
    if (IsUrl(info->lpFile))
        argv = {opener, info->lpFile};
    else if (IsBrowserName(info->lpFile))
    {
        // A browser name is only a way to open a URL: the named program is not started, the URL
        // goes to the desktop's opener.
        if (!IsUrl(info->lpParameters))
            return fail(SE_ERR_FNF);
        argv = {opener, info->lpParameters};
    }
    else
    {
        const std::string target = ResolveTarget(info->lpFile, info->lpDirectory);
        if (target.empty())
            return fail(SE_ERR_FNF);
        // Back to GBK, because StartProcess expects GBK arguments and converts them itself.
        const CString gbkTarget = pelvar::ProgramPath(target);
        struct stat st;
        // A regular file with execute permission is started directly; folders and documents go to
        // the opener.
        program = ::stat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
                  ::access(target.c_str(), X_OK) == 0;
        if (program)
        {
            // The parameters are split as the program's own command line would be.
            const std::string line =
                std::string("x ") + (info->lpParameters ? info->lpParameters : "");
            // The leading "x" takes the program-name slot, so the parameters get the full quoting
            // rules; the real target then replaces it.
            argv = pelvar::SplitCommandLineArgs(line.c_str());
            argv[0] = gbkTarget.GetString();
        }
        else
            argv = {opener, gbkTarget.GetString()};
    }
    HANDLE process = nullptr;
    // A process handle is given only for a program started directly, because for a document it
    // would belong to the opener.
    const int code = RunShellVector(argv, info->lpDirectory,
                                    program && (info->fMask & SEE_MASK_NOCLOSEPROCESS), &process);
    if (code <= 32)
        return fail(code);
    info->hInstApp = reinterpret_cast<HINSTANCE>(static_cast<intptr_t>(code));
    info->hProcess = process;
    return TRUE;
}

HINSTANCE ShellExecute(HWND hwnd, LPCSTR lpOperation, LPCSTR lpFile, LPCSTR lpParameters,
                       LPCSTR lpDirectory, INT nShowCmd)
{
    SHELLEXECUTEINFO info{};
    info.cbSize = sizeof info;
    info.hwnd = hwnd;
    info.lpVerb = lpOperation;
    info.lpFile = lpFile;
    info.lpParameters = lpParameters;
    info.lpDirectory = lpDirectory;
    info.nShow = nShowCmd;
    // The return value is not needed: a failure leaves a code of 32 or less in hInstApp, and an
    // empty file name leaves the initial 0. With no mask set there is no process handle to close.
    ShellExecuteEx(&info);
    return info.hInstApp;
}
