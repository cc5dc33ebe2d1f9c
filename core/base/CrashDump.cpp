/*
 * Writes a text report beside the program when an unhandled exception reaches the registered
 * filter. InstallCrashDumpFilter first gathers what is unsuitable to work out during a crash
 * (paths, UTC offset, a primed stack walk) into globals, then registers CrashDumpFilter and
 * remembers the filter it replaces. On a crash the filter names and opens the file, WriteReport
 * fills it section by section, and the earlier filter, if there is one, has the last word.
 * RestoreCrashDumpFilter puts that earlier filter back.
 */
#include "core/base/CrashDump.h"

#include "platform/win/kernel/Clock.h"

#include <atomic>
#include <csignal>
#include <cstring>
#include <ctime>
#include <execinfo.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

// The report is written from a signal handler: only async-signal-safe calls (open, write,
// read, close, readlink, backtrace after it was primed) and no heap, locks or stdio.

namespace
{

constexpr size_t kPathSize = 4096;

// Prepared at installation: the program's path and the prefix of the report's path.
char g_programPath[kPathSize];
// Empty when the program's path could not be read; CrashDumpFilter then writes no report.
char g_dumpPrefix[kPathSize];
std::atomic<long> g_utcOffsetSeconds{0};
std::atomic<bool> g_prepared{false};
std::atomic<LPTOP_LEVEL_EXCEPTION_FILTER> g_previousFilter{nullptr};

// A small fixed buffer of text built without the heap.
class Text
{
public:
    // Text that does not fit is cut off, and one byte is kept back so the buffer stays terminated.
    void Add(const char* s)
    {
        while (*s && m_len + 1 < sizeof(m_buf))
            m_buf[m_len++] = *s++;
        m_buf[m_len] = '\0';
    }
    void AddChar(char c)
    {
        const char s[2] = {c, '\0'};
        Add(s);
    }
    // Digits come out lowest first, so they are collected and then added in reverse. The loop runs
    // at least once, so 0 gives "0"; width pads with zeros, so 7 at width 2 gives "07".
    void AddDecimal(unsigned long long value, int width = 0)
    {
        char digits[24];
        int n = 0;
        do
        {
            digits[n++] = static_cast<char>('0' + value % 10);
            value /= 10;
        } while (value != 0);
        for (int i = n; i < width; ++i)
            AddChar('0');
        while (n > 0)
            AddChar(digits[--n]);
    }
    void AddSigned(long long value)
    {
        if (value < 0)
        {
            AddChar('-');
            // Negating as unsigned also works for the smallest long long, whose positive
            // counterpart does not fit the signed type.
            AddDecimal(0 - static_cast<unsigned long long>(value));
        }
        else
            AddDecimal(static_cast<unsigned long long>(value));
    }
    // Width counts the digits after "0x": 0x1f at width 8 gives "0x0000001f".
    void AddHex(unsigned long long value, int width = 1)
    {
        static const char hex[] = "0123456789abcdef";
        char digits[20];
        int n = 0;
        do
        {
            digits[n++] = hex[value & 15];
            value >>= 4;
        } while (value != 0);
        Add("0x");
        for (int i = n; i < width; ++i)
            AddChar('0');
        while (n > 0)
            AddChar(digits[--n]);
    }
    void AddPointer(const void* p)
    {
        AddHex(reinterpret_cast<uintptr_t>(p), static_cast<int>(sizeof(void*) * 2));
    }
    const char* Get() const { return m_buf; }
    size_t Length() const { return m_len; }

private:
    // Room for a path of full length plus the fixed words, date and numbers added around it.
    char m_buf[kPathSize + 256] = {};
    size_t m_len = 0;
};

// write may take only part of the data, so the loop goes on from where it stopped. An error ends
// it quietly, and the caller is not told.
void WriteAll(int fd, const char* data, size_t length)
{
    while (length > 0)
    {
        const ssize_t n = ::write(fd, data, length);
        if (n <= 0)
            return;
        data += n;
        length -= static_cast<size_t>(n);
    }
}

void WriteText(int fd, const Text& text)
{
    WriteAll(fd, text.Get(), text.Length());
}

const char* SignalName(int sig)
{
    switch (sig)
    {
    case SIGSEGV:
        return "SIGSEGV";
    case SIGBUS:
        return "SIGBUS";
    case SIGFPE:
        return "SIGFPE";
    case SIGILL:
        return "SIGILL";
    case SIGABRT:
        return "SIGABRT";
    default:
        return "signal";
    }
}

// Civil date of a day count since 1970-01-01.
void CivilFromDays(long long days, int& year, int& month, int& day)
{
    // Moves day 0 from 1970-01-01 to 0000-03-01. With years starting in March the leap day is the
    // last day of a year, which keeps the month arithmetic regular.
    days += 719468;
    // An era is 400 years, or 146097 days. Division truncates towards zero, so negative counts are
    // shifted first to round down.
    const long long era = (days >= 0 ? days : days - 146096) / 146097;
    const long long doe = days - era * 146097;
    // Takes out the leap days before dividing by 365. For 1970-01-01 the day of the era is 135080,
    // which gives year 369 of era 4 and, on the next line, day 306 of that year.
    const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Months count from March as 0. Day 306 gives (1530 + 2) / 153 = 10, which is January, and the
    // next line gives day 1.
    const long long mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    // January and February belong to the March year before, so they add one: 369 + 1600 + 1 =
    // 1970.
    year = static_cast<int>(yoe + era * 400 + (month <= 2));
}

struct LocalTime
{
    int year, month, day, hour, minute, second;
};

// Local time from the process clock and the offset taken at installation: converting with
// the C library's time zone code could deadlock inside a crash.
LocalTime NowLocal()
{
    long long seconds = pelvar::Clock().UnixMs() / 1000 + g_utcOffsetSeconds.load();
    long long days = seconds / 86400;
    long long rest = seconds % 86400;
    // Before 1970 the remainder is negative. One second before the epoch leaves -1, which becomes
    // 86399 on the day before, or 23:59:59.
    if (rest < 0)
    {
        rest += 86400;
        --days;
    }
    LocalTime t{};
    CivilFromDays(days, t.year, t.month, t.day);
    t.hour = static_cast<int>(rest / 3600);
    t.minute = static_cast<int>(rest % 3600 / 60);
    t.second = static_cast<int>(rest % 60);
    return t;
}

void Prepare()
{
    const ssize_t n = ::readlink("/proc/self/exe", g_programPath, kPathSize - 1);
    // readlink does not terminate its text, so it is done here; the call above left a byte for it.
    // A failure gives an empty path.
    g_programPath[n > 0 ? n : 0] = '\0';
    // Folder and base name: the report lies beside the program.
    std::strcpy(g_dumpPrefix, g_programPath);
    char* slash = std::strrchr(g_dumpPrefix, '/');
    char* base = slash != nullptr ? slash + 1 : g_dumpPrefix;
    // Only the file name is searched, so a dot in a folder name is left alone: "/opt/v1.2/app"
    // stays whole and "/opt/app.bin" becomes "/opt/app". A leading dot is part of the name and is
    // kept.
    char* dot = std::strrchr(base, '.');
    if (dot != nullptr && dot != base)
        *dot = '\0';

    std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    // Seconds to add to UTC, as they stand at this moment; NowLocal uses this value from then on.
    g_utcOffsetSeconds = local.tm_gmtoff;

    // The first stack walk loads the unwinder; do it now, not inside a crash.
    void* frames[4];
    ::backtrace(frames, 4);
    // Set last, when all that the filter relies on is in place.
    g_prepared = true;
}

// Writes each section as soon as it is built, so if a later step fails the earlier sections are
// already in the file. The caller opens and closes fd.
void WriteReport(int fd, const PEXCEPTION_POINTERS info, const LocalTime& t)
{
    Text text;
    text.Add("UbPelvar crash report\nProgram: ");
    text.Add(g_programPath);
    text.Add("\nTime: ");
    text.AddDecimal(static_cast<unsigned>(t.year), 4);
    text.AddChar('-');
    text.AddDecimal(static_cast<unsigned>(t.month), 2);
    text.AddChar('-');
    text.AddDecimal(static_cast<unsigned>(t.day), 2);
    text.AddChar(' ');
    text.AddDecimal(static_cast<unsigned>(t.hour), 2);
    text.AddChar(':');
    text.AddDecimal(static_cast<unsigned>(t.minute), 2);
    text.AddChar(':');
    text.AddDecimal(static_cast<unsigned>(t.second), 2);
    text.Add("\nProcess: ");
    text.AddDecimal(static_cast<unsigned long long>(::getpid()));
    text.Add("  Thread: ");
    text.AddDecimal(static_cast<unsigned long long>(::syscall(SYS_gettid)));
    text.AddChar('\n');
    WriteText(fd, text);

    // The exception information, its record and its context may each be null; a missing part is
    // left out of the report.
    const PEXCEPTION_RECORD record = info ? info->ExceptionRecord : nullptr;
    const PCONTEXT context = info ? info->ContextRecord : nullptr;
    Text fault;
    if (context != nullptr)
    {
        fault.Add("Signal: ");
        fault.AddSigned(context->Signal);
        fault.Add(" (");
        fault.Add(SignalName(context->Signal));
        fault.Add(")  code ");
        fault.AddSigned(context->SignalCode);
        fault.Add("\nFault address: ");
        fault.AddPointer(context->FaultAddress);
        fault.Add("\nInstruction: ");
        fault.AddPointer(context->InstructionPointer);
        fault.Add("\nStack pointer: ");
        fault.AddPointer(context->StackPointer);
        fault.AddChar('\n');
    }
    if (record != nullptr)
    {
        fault.Add("Exception code: ");
        fault.AddHex(record->ExceptionCode, 8);
        fault.AddChar('\n');
    }
    if (info == nullptr)
        fault.Add("No exception information.\n");
    WriteText(fd, fault);

    // The length is given by hand and must follow the text: 8 bytes here, without the terminator.
    WriteAll(fd, "\nStack:\n", 8);
    void* frames[128];
    const int count = ::backtrace(frames, 128);
    ::backtrace_symbols_fd(frames, count, fd);

    // The memory map resolves the addresses above to files and offsets.
    WriteAll(fd, "\nMemory map:\n", 13);
    // Copied in blocks from a stack buffer. If the map cannot be opened, the report ends after its
    // heading.
    const int maps = ::open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (maps >= 0)
    {
        char buf[4096];
        ssize_t n;
        while ((n = ::read(maps, buf, sizeof(buf))) > 0)
            WriteAll(fd, buf, static_cast<size_t>(n));
        ::close(maps);
    }
}

} // namespace

LONG WINAPI CrashDumpFilter(PEXCEPTION_POINTERS pExceptionInfo)
{
    // Stays this way unless the report file was opened and closed without error.
    LONG result = EXCEPTION_CONTINUE_SEARCH;
    if (!g_prepared)
        Prepare();
    if (g_dumpPrefix[0] != '\0')
    {
        const LocalTime t = NowLocal();
        Text path;
        // Gives names such as "app_20240305_090807.dmp" beside the program.
        path.Add(g_dumpPrefix);
        path.AddChar('_');
        path.AddDecimal(static_cast<unsigned>(t.year), 4);
        path.AddDecimal(static_cast<unsigned>(t.month), 2);
        path.AddDecimal(static_cast<unsigned>(t.day), 2);
        path.AddChar('_');
        path.AddDecimal(static_cast<unsigned>(t.hour), 2);
        path.AddDecimal(static_cast<unsigned>(t.minute), 2);
        path.AddDecimal(static_cast<unsigned>(t.second), 2);
        path.Add(".dmp");
        // A second report within the same second has the same name and replaces the first.
        const int fd = ::open(path.Get(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd >= 0)
        {
            WriteReport(fd, pExceptionInfo, t);
            if (::close(fd) == 0)
                result = EXCEPTION_EXECUTE_HANDLER;
        }
    }
    // When an earlier filter exists its answer is returned in place of result, whether or not a
    // report was written.
    const LPTOP_LEVEL_EXCEPTION_FILTER previous = g_previousFilter.load();
    if (previous != nullptr)
        return previous(pExceptionInfo);
    return result;
}

void InstallCrashDumpFilter()
{
    // Must come before the registration, so that a crash right after it finds the paths and the
    // offset ready.
    Prepare();
    g_previousFilter = ::SetUnhandledExceptionFilter(CrashDumpFilter);
}

// The exchange also forgets the stored filter, so a second call registers null, which means the
// system's default handling.
void RestoreCrashDumpFilter()
{
    ::SetUnhandledExceptionFilter(g_previousFilter.exchange(nullptr));
}
