/*
 * Converts between Unix seconds, 100 ns FILETIME counts, SYSTEMTIME fields and DATE day numbers,
 * and builds the Win32 time calls, CTime and COleDateTime on these conversions. Current times come
 * from pelvar::Clock(), and divisions that may meet times before 1970 round down, so that the
 * remainder stays positive. CTime holds UTC seconds and converts them to local time when a field
 * is read. COleDateTime holds calendar fields without a zone, so its arithmetic takes no account
 * of daylight saving; it goes through a linear day count because negative DATE values do not run
 * in order.
 */
#include "platform/win/kernel/Time.h"

#include "platform/win/kernel/Clock.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <thread>

namespace
{

constexpr int64_t kSecondsPerDay = 24 * 3600;
// 100 ns intervals between 1601-01-01 and 1970-01-01.
constexpr int64_t kFileTimeUnixOffset = 116444736000000000LL;

// Days since 1970-01-01 of a proleptic Gregorian date (month 1-12).
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d)
{
    // The year is counted from March, so that the leap day comes last: January and February belong
    // to the year before.
    y -= m <= 2;
    // An era is 400 years. Subtracting 399 first rounds negative years down: year -1 falls in era
    // -1, not 0.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // The day within the March-based year: 1 March gives 0 and 1 January gives 306.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // An era has 146097 days, and 719468 days lie between 0000-03-01 and 1970-01-01. For
    // 1970-01-01 the era is 4 and doe is 135080: 584388 + 135080 - 719468 = 0.
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

void CivilFromDays(int64_t z, int& y, int& m, int& d)
{
    // The inverse of DaysFromCivil, again counting from 0000-03-01. Day 0 gives era 4, doe 135080,
    // yoe 369 and doy 306, hence month index 10 and 1970-01-01.
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // The leap days passed so far are taken out before dividing by 365; without this the last days
    // of a year could fall into the next one.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    // January and February go back to the following calendar year, undoing the shift to March.
    y = static_cast<int>(static_cast<int64_t>(yoe) + era * 400 + (m <= 2));
}

bool IsLeap(int y)
{
    // 2000 is a leap year, 1900 is not.
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

int DaysInMonth(int y, int m)
{
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month indexes the table, so callers must have checked that it is 1 to 12.
    return m == 2 && IsLeap(y) ? 29 : days[m - 1];
}

// Splits seconds since 1970 (UTC) into calendar fields, without a zone.
void SplitUtc(int64_t secs, struct tm& t)
{
    int64_t days = secs / kSecondsPerDay;
    int64_t rem = secs % kSecondsPerDay;
    // Division truncates toward zero, so times before 1970 need a step back: -1 gives day -1 and
    // 86399 seconds, which is 1969-12-31 23:59:59.
    if (rem < 0)
    {
        rem += kSecondsPerDay;
        --days;
    }
    std::memset(&t, 0, sizeof t);
    int y, m, d;
    CivilFromDays(days, y, m, d);
    t.tm_year = y - 1900;
    t.tm_mon = m - 1;
    t.tm_mday = d;
    t.tm_hour = static_cast<int>(rem / 3600);
    t.tm_min = static_cast<int>(rem / 60 % 60);
    t.tm_sec = static_cast<int>(rem % 60);
    // 1970-01-01 was a Thursday.
    t.tm_wday = static_cast<int>(((days % 7) + 11) % 7);
    // Counted from zero, as struct tm wants: 1 January gives 0 and 1 February gives 31.
    t.tm_yday = static_cast<int>(days - DaysFromCivil(y, 1, 1));
}

void TmToSystemTime(const struct tm& t, int ms, SYSTEMTIME& st)
{
    // struct tm counts years from 1900 and months from 0, SYSTEMTIME uses the full year and months
    // from 1. The milliseconds come separately because struct tm has none.
    st.wYear = static_cast<WORD>(t.tm_year + 1900);
    st.wMonth = static_cast<WORD>(t.tm_mon + 1);
    st.wDayOfWeek = static_cast<WORD>(t.tm_wday);
    st.wDay = static_cast<WORD>(t.tm_mday);
    st.wHour = static_cast<WORD>(t.tm_hour);
    st.wMinute = static_cast<WORD>(t.tm_min);
    st.wSecond = static_cast<WORD>(t.tm_sec);
    st.wMilliseconds = static_cast<WORD>(ms);
}

int64_t FloorDiv(int64_t a, int64_t b)
{
    // Rounds down where plain division rounds toward zero: -1 / 1000 gives -1, leaving 999 ms as
    // the remainder rather than -1.
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

// The offset of local time from UTC, in seconds, at a UTC instant.
int64_t LocalOffsetAt(int64_t utcSeconds)
{
    time_t tt = static_cast<time_t>(utcSeconds);
    struct tm lt;
    if (!localtime_r(&tt, &lt))
        return 0;
    // Positive east of Greenwich: one hour ahead of UTC gives 3600.
    return lt.tm_gmtoff;
}

} // namespace

namespace pelvar
{

int64_t FileTimeToUnixSeconds(const FILETIME& ft)
{
    const int64_t v =
        static_cast<int64_t>((static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime);
    // Rounding down puts an instant 100 ns before 1970 in second -1, so a fraction taken from the
    // result is never negative.
    return FloorDiv(v - kFileTimeUnixOffset, 10000000);
}

FILETIME UnixToFileTime(int64_t seconds, int64_t nanoseconds)
{
    // One second is 10000000 units of 100 ns; what is left of the nanoseconds below 100 is
    // dropped.
    const uint64_t v =
        static_cast<uint64_t>(seconds * 10000000 + nanoseconds / 100 + kFileTimeUnixOffset);
    FILETIME ft;
    ft.dwLowDateTime = static_cast<DWORD>(v);
    ft.dwHighDateTime = static_cast<DWORD>(v >> 32);
    return ft;
}

std::string FormatTm(const char* format, const struct tm& t)
{
    if (!format || !*format)
        return std::string();
    // The Microsoft run-time writes "%#d" for a day without leading zero; glibc spells it "%-d".
    std::string fmt;
    for (const char* p = format; *p; ++p)
    {
        // An escaped percent sign is copied as a pair, so that the second half of "%%#d" is not
        // mistaken for the start of "%#".
        if (p[0] == '%' && p[1] == '%')
        {
            fmt += "%%";
            ++p;
        }
        else if (p[0] == '%' && p[1] == '#')
        {
            fmt += "%-";
            ++p;
        }
        else
            fmt += *p;
    }
    std::string out(fmt.size() * 4 + 64, '\0');
    for (;;)
    {
        const size_t n = strftime(out.data(), out.size(), fmt.c_str(), &t);
        // strftime returns 0 both for a buffer that is too small and for a result that is truly
        // empty, such as "%p" in a locale without such text. The buffer therefore grows fourfold
        // until something is written or it exceeds 65536 bytes, and then the result is empty.
        if (n > 0 || out.size() > 65536)
        {
            out.resize(n);
            return out;
        }
        out.resize(out.size() * 4);
    }
}

} // namespace pelvar

void GetLocalTime(LPSYSTEMTIME lpSystemTime)
{
    if (!lpSystemTime)
        return;
    // The clock is read once, so that the seconds and the milliseconds belong to the same instant.
    const int64_t ms = pelvar::Clock().UnixMs();
    const time_t secs = static_cast<time_t>(FloorDiv(ms, 1000));
    struct tm t;
    localtime_r(&secs, &t);
    TmToSystemTime(t, static_cast<int>(ms - static_cast<int64_t>(secs) * 1000), *lpSystemTime);
}

void GetSystemTime(LPSYSTEMTIME lpSystemTime)
{
    if (!lpSystemTime)
        return;
    const int64_t ms = pelvar::Clock().UnixMs();
    const int64_t secs = FloorDiv(ms, 1000);
    struct tm t;
    SplitUtc(secs, t);
    TmToSystemTime(t, static_cast<int>(ms - secs * 1000), *lpSystemTime);
}

void GetSystemTimeAsFileTime(LPFILETIME lpFileTime)
{
    if (!lpFileTime)
        return;
    const int64_t ms = pelvar::Clock().UnixMs();
    const int64_t secs = FloorDiv(ms, 1000);
    *lpFileTime = pelvar::UnixToFileTime(secs, (ms - secs * 1000) * 1000000);
}

DWORD GetTickCount()
{
    // The cut to 32 bits makes the value wrap after about 49.7 days; a difference taken in DWORD
    // arithmetic stays right across one wrap.
    return static_cast<DWORD>(pelvar::Clock().TickMs());
}

ULONGLONG GetTickCount64()
{
    return pelvar::Clock().TickMs();
}

DWORD timeGetTime()
{
    return static_cast<DWORD>(pelvar::Clock().TickMs());
}

BOOL QueryPerformanceCounter(LARGE_INTEGER* lpPerformanceCount)
{
    if (!lpPerformanceCount)
        return FALSE;
    lpPerformanceCount->QuadPart = static_cast<LONGLONG>(pelvar::Clock().TickMs());
    return TRUE;
}

BOOL QueryPerformanceFrequency(LARGE_INTEGER* lpFrequency)
{
    if (!lpFrequency)
        return FALSE;
    // Must match QueryPerformanceCounter, which counts milliseconds: 1000 counts to the second.
    lpFrequency->QuadPart = 1000;
    return TRUE;
}

void Sleep(DWORD dwMilliseconds)
{
    // Zero gives up the rest of the time slice without a timed wait. Neither branch consults
    // pelvar::Clock().
    if (dwMilliseconds == 0)
        std::this_thread::yield();
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(dwMilliseconds));
}

BOOL SystemTimeToFileTime(const SYSTEMTIME* st, LPFILETIME lpFileTime)
{
    // The month is checked before DaysInMonth uses it as an index. FILETIME starts in 1601, and
    // 30827 is the last full year that fits a signed 64-bit count. The day of the week is not
    // looked at.
    if (!st || !lpFileTime || st->wYear < 1601 || st->wYear > 30827 || st->wMonth < 1 ||
        st->wMonth > 12 || st->wDay < 1 || st->wDay > DaysInMonth(st->wYear, st->wMonth) ||
        st->wHour > 23 || st->wMinute > 59 || st->wSecond > 59 || st->wMilliseconds > 999)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const int64_t days = DaysFromCivil(st->wYear, st->wMonth, st->wDay);
    const int64_t secs = days * kSecondsPerDay + st->wHour * 3600 + st->wMinute * 60 + st->wSecond;
    *lpFileTime = pelvar::UnixToFileTime(secs, int64_t(st->wMilliseconds) * 1000000);
    return TRUE;
}

BOOL FileTimeToSystemTime(const FILETIME* lpFileTime, LPSYSTEMTIME st)
{
    // With the top bit set the count would turn negative as a signed number, so it is refused.
    if (!lpFileTime || !st || (lpFileTime->dwHighDateTime & 0x80000000u))
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const int64_t v = static_cast<int64_t>(
        (static_cast<uint64_t>(lpFileTime->dwHighDateTime) << 32) | lpFileTime->dwLowDateTime);
    const int64_t secs = pelvar::FileTimeToUnixSeconds(*lpFileTime);
    // After the whole seconds are taken off, 0 to 9999999 units remain, which gives 0 to 999 ms.
    const int64_t ms = (v - kFileTimeUnixOffset - secs * 10000000) / 10000;
    struct tm t;
    SplitUtc(secs, t);
    TmToSystemTime(t, static_cast<int>(ms), *st);
    return TRUE;
}

BOOL FileTimeToLocalFileTime(const FILETIME* lpFileTime, LPFILETIME lpLocalFileTime)
{
    if (!lpFileTime || !lpLocalFileTime)
        return FALSE;
    const uint64_t v =
        (static_cast<uint64_t>(lpFileTime->dwHighDateTime) << 32) | lpFileTime->dwLowDateTime;
    const int64_t offset = LocalOffsetAt(pelvar::FileTimeToUnixSeconds(*lpFileTime));
    // A negative offset wraps when cast to unsigned, but the sum wraps back, so zones west of
    // Greenwich are subtracted correctly.
    const uint64_t r = v + static_cast<uint64_t>(offset * 10000000);
    lpLocalFileTime->dwLowDateTime = static_cast<DWORD>(r);
    lpLocalFileTime->dwHighDateTime = static_cast<DWORD>(r >> 32);
    return TRUE;
}

BOOL LocalFileTimeToFileTime(const FILETIME* lpLocalFileTime, LPFILETIME lpFileTime)
{
    if (!lpLocalFileTime || !lpFileTime)
        return FALSE;
    const uint64_t v = (static_cast<uint64_t>(lpLocalFileTime->dwHighDateTime) << 32) |
                       lpLocalFileTime->dwLowDateTime;
    const int64_t local = pelvar::FileTimeToUnixSeconds(*lpLocalFileTime);
    // The offset at the guessed instant, corrected once for a change of offset in between.
    int64_t offset = LocalOffsetAt(local);
    // Take a zone going from +1 to +2 hours at 01:00 UTC, and local time 01:30 that day. The first
    // lookup reads 01:30 as UTC and finds +2; the second, at 23:30 UTC the day before, finds +1,
    // giving 00:30 UTC.
    offset = LocalOffsetAt(local - offset);
    const uint64_t r = v - static_cast<uint64_t>(offset * 10000000);
    lpFileTime->dwLowDateTime = static_cast<DWORD>(r);
    lpFileTime->dwHighDateTime = static_cast<DWORD>(r >> 32);
    return TRUE;
}

LONG CompareFileTime(const FILETIME* a, const FILETIME* b)
{
    // The two halves are joined so that the high word decides first. Neither pointer may be null.
    const uint64_t va = (static_cast<uint64_t>(a->dwHighDateTime) << 32) | a->dwLowDateTime;
    const uint64_t vb = (static_cast<uint64_t>(b->dwHighDateTime) << 32) | b->dwLowDateTime;
    return va < vb ? -1 : (va > vb ? 1 : 0);
}

// ---- CTimeSpan ----------------------------------------------------------------------------

namespace
{

// Expands the span codes shared by CTimeSpan and COleDateTimeSpan.
std::string FormatSpan(const char* format, LONGLONG days, LONG hours, LONG minutes, LONG seconds)
{
    std::string out;
    if (!format)
        return out;
    char buf[32];
    for (const char* p = format; *p; ++p)
    {
        // A single percent sign at the end of the format is copied as it stands.
        if (*p != '%' || !p[1])
        {
            out += *p;
            continue;
        }
        switch (*++p)
        {
        case '%':
            out += '%';
            break;
        case 'D':
            // Days are written without padding, the other fields with at least two digits: "%D
            // %H:%M:%S" gives "1 02:03:04" for a day, two hours, three minutes and four seconds.
            snprintf(buf, sizeof buf, "%lld", static_cast<long long>(days));
            out += buf;
            break;
        case 'H':
            snprintf(buf, sizeof buf, "%02d", static_cast<int>(hours));
            out += buf;
            break;
        case 'M':
            snprintf(buf, sizeof buf, "%02d", static_cast<int>(minutes));
            out += buf;
            break;
        case 'S':
            snprintf(buf, sizeof buf, "%02d", static_cast<int>(seconds));
            out += buf;
            break;
        default:
            // An unknown code is passed through together with its percent sign.
            out += '%';
            out += *p;
            break;
        }
    }
    return out;
}

} // namespace

CString CTimeSpan::Format(const char* pFormat) const
{
    return FormatSpan(pFormat, GetDays(), GetHours(), GetMinutes(), GetSeconds());
}

// ---- CTime --------------------------------------------------------------------------------

CTime CTime::GetCurrentTime()
{
    return CTime(static_cast<time_t>(FloorDiv(pelvar::Clock().UnixMs(), 1000)));
}

CTime::CTime(int nYear, int nMonth, int nDay, int nHour, int nMin, int nSec, int nDST)
{
    struct tm t;
    std::memset(&t, 0, sizeof t);
    t.tm_year = nYear - 1900;
    t.tm_mon = nMonth - 1;
    t.tm_mday = nDay;
    t.tm_hour = nHour;
    t.tm_min = nMin;
    t.tm_sec = nSec;
    // A negative value leaves it to mktime to find out whether daylight saving applies.
    t.tm_isdst = nDST < 0 ? -1 : (nDST > 0 ? 1 : 0);
    // mktime reads the fields as local time and carries excess over: 32 January becomes 1
    // February. If it fails, -1 is stored.
    m_time = mktime(&t);
}

CTime::CTime(const SYSTEMTIME& st, int nDST)
{
    // A year before 1900 gives time 0, the start of 1970 in UTC, without calling mktime.
    // Milliseconds are not used.
    if (st.wYear < 1900)
        m_time = 0;
    else
        *this = CTime(st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond, nDST);
}

// A FILETIME counts in UTC, so the daylight saving argument has no effect. Fractions of a second
// are rounded down.
CTime::CTime(const FILETIME& ft, int /*nDST*/) : m_time(pelvar::FileTimeToUnixSeconds(ft)) {}

struct tm CTime::Local() const
{
    struct tm t;
    // When the conversion fails the fields are all zero, so GetYear returns 1900 and GetDay
    // returns 0.
    if (!localtime_r(&m_time, &t))
        std::memset(&t, 0, sizeof t);
    return t;
}

struct tm* CTime::GetLocalTm(struct tm* ptm) const
{
    if (!ptm)
        return nullptr;
    return localtime_r(&m_time, ptm);
}

struct tm* CTime::GetGmtTm(struct tm* ptm) const
{
    if (!ptm)
        return nullptr;
    return gmtime_r(&m_time, ptm);
}

bool CTime::GetAsSystemTime(SYSTEMTIME& st) const
{
    struct tm t;
    // Unlike the single getters, this reports a failed conversion and leaves st untouched. The
    // milliseconds are 0 because m_time holds whole seconds.
    if (!localtime_r(&m_time, &t))
        return false;
    TmToSystemTime(t, 0, st);
    return true;
}

int CTime::GetYear() const
{
    return Local().tm_year + 1900;
}

int CTime::GetMonth() const
{
    return Local().tm_mon + 1;
}

int CTime::GetDay() const
{
    return Local().tm_mday;
}

int CTime::GetHour() const
{
    return Local().tm_hour;
}

int CTime::GetMinute() const
{
    return Local().tm_min;
}

int CTime::GetSecond() const
{
    return Local().tm_sec;
}

int CTime::GetDayOfWeek() const
{
    // Counts from 1 for Sunday to 7 for Saturday.
    return Local().tm_wday + 1;
}

CString CTime::Format(const char* pFormat) const
{
    return pelvar::FormatTm(pFormat, Local());
}

CString CTime::FormatGmt(const char* pFormat) const
{
    struct tm t;
    if (!gmtime_r(&m_time, &t))
        std::memset(&t, 0, sizeof t);
    return pelvar::FormatTm(pFormat, t);
}

// ---- COleDateTimeSpan ---------------------------------------------------------------------

void COleDateTimeSpan::SetDateTimeSpan(LONG lDays, int nHours, int nMins, int nSecs)
{
    // The parts are not range-checked: 36 hours simply add 1.5 days.
    m_span = lDays + (nHours + (nMins + nSecs / 60.0) / 60.0) / 24.0;
    m_status = valid;
}

LONGLONG COleDateTimeSpan::RoundedSeconds() const
{
    // Many times have no exact double form, so cutting off could turn one hour into 59 minutes and
    // 59 seconds. The getters all start from this rounded total and therefore agree with one
    // another.
    return static_cast<LONGLONG>(std::llround(m_span * kSecondsPerDay));
}

LONG COleDateTimeSpan::GetDays() const
{
    return static_cast<LONG>(RoundedSeconds() / kSecondsPerDay);
}

LONG COleDateTimeSpan::GetHours() const
{
    // For 1.25 days the total is 108000 seconds, or 30 hours, which leaves 6. For -1.25 days
    // GetDays gives -1 and this gives -6, since the remainder keeps the sign.
    return static_cast<LONG>(RoundedSeconds() / 3600 % 24);
}

LONG COleDateTimeSpan::GetMinutes() const
{
    return static_cast<LONG>(RoundedSeconds() / 60 % 60);
}

LONG COleDateTimeSpan::GetSeconds() const
{
    return static_cast<LONG>(RoundedSeconds() % 60);
}

CString COleDateTimeSpan::Format(const char* pFormat) const
{
    return FormatSpan(pFormat, GetDays(), GetHours(), GetMinutes(), GetSeconds());
}

COleDateTimeSpan COleDateTimeSpan::operator+(const COleDateTimeSpan& s) const
{
    COleDateTimeSpan r(m_span + s.m_span);
    // Here invalid wins over null, whereas the COleDateTime operators let null win.
    if (m_status != valid || s.m_status != valid)
        r.m_status = (m_status == invalid || s.m_status == invalid) ? invalid : null;
    return r;
}

COleDateTimeSpan COleDateTimeSpan::operator-(const COleDateTimeSpan& s) const
{
    return *this + (-s);
}

// ---- COleDateTime -------------------------------------------------------------------------

namespace
{

// Days between 1899-12-30 (DATE 0) and 1970-01-01.
constexpr int64_t kOleEpochDays = 25569;
constexpr int kOleMinYear = 100;
constexpr int kOleMaxYear = 9999;

// DATE stores days before 1899-12-30 as a negative whole part with a positive time fraction
// (-1.25 is 1899-12-29 06:00). The linear form counts plainly, so it can be added to.
double ToLinear(DATE dt)
{
    if (dt >= 0)
        return dt;
    // For -1.25 the whole part is -1 and the time of day 0.25, giving -0.75. Values between -1 and
    // 0 have whole part 0, so -0.5 means the same moment as 0.5.
    const double whole = std::ceil(dt);
    return whole + (whole - dt);
}

DATE FromLinear(double linear)
{
    if (linear >= 0)
        return linear;
    // The way back: -0.75 rounds down to -1 with 0.25 left over, giving -1.25.
    const double whole = std::floor(linear);
    const double frac = linear - whole;
    if (frac == 0)
        return whole;
    return whole - frac;
}

// Whole seconds since 1899-12-30 00:00, rounded to the nearest second.
int64_t LinearSeconds(DATE dt)
{
    // Going through the linear form keeps the seconds in time order before 1899-12-30 as well:
    // -1.25 gives -64800.
    return static_cast<int64_t>(std::llround(ToLinear(dt) * kSecondsPerDay));
}

bool DateInRange(DATE dt)
{
    // 0100-01-01 .. 9999-12-31 23:59:59.
    return dt >= -657434.0 && dt < 2958466.0;
}

} // namespace

COleDateTime COleDateTime::GetCurrentTime()
{
    return COleDateTime(static_cast<time_t>(FloorDiv(pelvar::Clock().UnixMs(), 1000)));
}

COleDateTime::COleDateTime(time_t timeSrc)
{
    struct tm t;
    if (!localtime_r(&timeSrc, &t))
    {
        m_dt = 0;
        m_status = invalid;
        return;
    }
    // The local fields are fixed at this point; a later change of time zone does not alter the
    // stored date.
    SetDateTime(t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
}

COleDateTime::COleDateTime(const SYSTEMTIME& st)
{
    SetDateTime(st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond);
}

COleDateTime::COleDateTime(const FILETIME& ft)
{
    FILETIME local;
    SYSTEMTIME st;
    // The second call runs only if the first has filled in local. Milliseconds are dropped below.
    if (!FileTimeToLocalFileTime(&ft, &local) || !FileTimeToSystemTime(&local, &st))
    {
        m_dt = 0;
        m_status = invalid;
        return;
    }
    SetDateTime(st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond);
}

int COleDateTime::SetDateTime(int nYear, int nMonth, int nDay, int nHour, int nMin, int nSec)
{
    // Nothing is carried over, in contrast to CTime: 31 April makes the date invalid. The month is
    // tested before DaysInMonth indexes its table with it.
    if (nYear < kOleMinYear || nYear > kOleMaxYear || nMonth < 1 || nMonth > 12 || nDay < 1 ||
        nDay > DaysInMonth(nYear, nMonth) || nHour < 0 || nHour > 23 || nMin < 0 || nMin > 59 ||
        nSec < 0 || nSec > 59)
    {
        m_dt = 0;
        m_status = invalid;
        return 1;
    }
    const int64_t days = DaysFromCivil(nYear, nMonth, nDay) + kOleEpochDays;
    const double frac = (nHour * 3600 + nMin * 60 + nSec) / double(kSecondsPerDay);
    // For 1899-12-29 06:00 days is -1 and frac 0.25; the linear -0.75 becomes the DATE -1.25.
    m_dt = FromLinear(static_cast<double>(days) + frac);
    m_status = valid;
    return 0;
}

bool COleDateTime::Split(struct tm& t) const
{
    // The getters and both Format methods rely on this check, so t is used only after a true
    // result.
    if (m_status != valid || !DateInRange(m_dt))
        return false;
    // Moves the count from 1899-12-30 to 1970, where SplitUtc starts: DATE 25569 becomes second 0.
    // No zone is applied, despite that function's name.
    SplitUtc(LinearSeconds(m_dt) - kOleEpochDays * kSecondsPerDay, t);
    return true;
}

bool COleDateTime::GetAsSystemTime(SYSTEMTIME& st) const
{
    struct tm t;
    if (!Split(t))
        return false;
    TmToSystemTime(t, 0, st);
    return true;
}

int COleDateTime::GetYear() const
{
    struct tm t;
    // The getters return -1 when the date is not valid or is out of range.
    return Split(t) ? t.tm_year + 1900 : -1;
}

int COleDateTime::GetMonth() const
{
    struct tm t;
    return Split(t) ? t.tm_mon + 1 : -1;
}

int COleDateTime::GetDay() const
{
    struct tm t;
    return Split(t) ? t.tm_mday : -1;
}

int COleDateTime::GetHour() const
{
    struct tm t;
    return Split(t) ? t.tm_hour : -1;
}

int COleDateTime::GetMinute() const
{
    struct tm t;
    return Split(t) ? t.tm_min : -1;
}

int COleDateTime::GetSecond() const
{
    struct tm t;
    return Split(t) ? t.tm_sec : -1;
}

int COleDateTime::GetDayOfWeek() const
{
    struct tm t;
    return Split(t) ? t.tm_wday + 1 : -1;
}

int COleDateTime::GetDayOfYear() const
{
    struct tm t;
    // Counts from 1, so 1 January gives 1.
    return Split(t) ? t.tm_yday + 1 : -1;
}

CString COleDateTime::Format(const char* pFormat) const
{
    // A null date prints as empty text; one that cannot be split prints a fixed message.
    if (m_status == null)
        return CString();
    struct tm t;
    if (!Split(t))
        return CString("Invalid DateTime");
    return pelvar::FormatTm(pFormat, t);
}

CString COleDateTime::Format(DWORD dwFlags, LCID /*lcid*/) const
{
    if (m_status == null)
        return CString();
    struct tm t;
    if (!Split(t))
        return CString("Invalid DateTime");
    const bool midnight = t.tm_hour == 0 && t.tm_min == 0 && t.tm_sec == 0;
    // Year -1, month 11, day 30 is 1899-12-30, the day a DATE falls on when it holds only a time.
    const bool noDate = t.tm_year == -1 && t.tm_mon == 11 && t.tm_mday == 30;
    // So 0.5 prints "12:00:00", 25569 prints "1/1/1970" and 25569.5 prints both parts. DATE 0
    // still prints its date, as the text would otherwise be empty.
    bool showDate = !noDate || midnight;
    bool showTime = !midnight;
    // The flags override this choice; if both are set, the date wins.
    if (dwFlags & VAR_DATEVALUEONLY)
        showDate = true, showTime = false;
    else if (dwFlags & VAR_TIMEVALUEONLY)
        showDate = false, showTime = true;
    char buf[64];
    std::string out;
    if (showDate)
    {
        snprintf(buf, sizeof buf, "%d/%d/%d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday);
        out = buf;
    }
    if (showTime)
    {
        snprintf(buf, sizeof buf, "%d:%02d:%02d", t.tm_hour, t.tm_min, t.tm_sec);
        if (!out.empty())
            out += ' ';
        out += buf;
    }
    return out;
}

namespace
{

// Reads 1..maxDigits decimal digits.
bool ReadNumber(const char*& p, int maxDigits, int& value)
{
    int n = 0;
    value = 0;
    while (*p >= '0' && *p <= '9' && n < maxDigits)
    {
        value = value * 10 + (*p - '0');
        ++p;
        ++n;
    }
    // Another digit after the last one allowed is an error, so "123" read with a limit of 2 fails
    // instead of being split. p has moved even then, so callers give up on failure.
    return n > 0 && !(*p >= '0' && *p <= '9');
}

void SkipBlanks(const char*& p)
{
    while (*p == ' ' || *p == '\t')
        ++p;
}

bool ParseTimePart(const char*& p, int& h, int& mi, int& s)
{
    // Seconds are optional and stay 0 when absent. Ranges are not checked here but later, by
    // SetDateTime.
    s = 0;
    if (!ReadNumber(p, 2, h) || *p != ':')
        return false;
    ++p;
    if (!ReadNumber(p, 2, mi))
        return false;
    if (*p == ':')
    {
        ++p;
        if (!ReadNumber(p, 2, s))
            return false;
    }
    return true;
}

} // namespace

bool COleDateTime::ParseDateTime(const char* lpszDate, DWORD dwFlags, LCID /*lcid*/)
{
    // Set at the start, so that each early return leaves the object invalid.
    m_dt = 0;
    m_status = invalid;
    if (!lpszDate)
        return false;
    const char* p = lpszDate;
    SkipBlanks(p);
    // Text with only a time keeps this default day, which is DATE 0: "06:00" gives 0.25.
    int y = 1899, mo = 12, d = 30, h = 0, mi = 0, s = 0;

    // A date starts with a number followed by '-' or '/'; a time with a number and ':'.
    const char* q = p;
    // The number is read ahead through q, so that p still points at it if it turns out to be the
    // hour.
    int first;
    if (!ReadNumber(q, 4, first))
        return false;
    if (*q == '-' || *q == '/')
    {
        const char sep = *q;
        y = first;
        p = q + 1;
        // The order is year, month, day, and both separators must be the same: "2024-03/01" is
        // refused, and so is "3/4/2024", whose last number is too long for a day.
        if (!ReadNumber(p, 2, mo) || *p != sep)
            return false;
        ++p;
        if (!ReadNumber(p, 2, d))
            return false;
        SkipBlanks(p);
        if (*p)
        {
            if (!ParseTimePart(p, h, mi, s))
                return false;
        }
    }
    else
    {
        if (!ParseTimePart(p, h, mi, s))
            return false;
    }
    SkipBlanks(p);
    // Anything left over, such as "PM", makes the whole text fail.
    if (*p)
        return false;
    if (dwFlags & VAR_DATEVALUEONLY)
        h = mi = s = 0;
    else if (dwFlags & VAR_TIMEVALUEONLY)
        y = 1899, mo = 12, d = 30;
    return SetDateTime(y, mo, d, h, mi, s) == 0;
}

COleDateTime COleDateTime::operator+(const COleDateTimeSpan& span) const
{
    COleDateTime r;
    if (m_status != valid || span.m_status != COleDateTimeSpan::valid)
    {
        // Null wins over invalid when the two operands differ.
        r.m_status = (m_status == null || span.m_status == COleDateTimeSpan::null) ? null : invalid;
        return r;
    }
    // For -1.25 plus half a day, -0.75 + 0.5 = -0.25, which becomes -1.75, or 1899-12-29 18:00.
    // Adding to the raw value would give -0.75, which is 18:00 a day later.
    r.m_dt = FromLinear(ToLinear(m_dt) + span.m_span);
    if (!DateInRange(r.m_dt))
    {
        r.m_dt = 0;
        r.m_status = invalid;
    }
    return r;
}

COleDateTime COleDateTime::operator-(const COleDateTimeSpan& span) const
{
    return *this + (-span);
}

COleDateTimeSpan COleDateTime::operator-(const COleDateTime& date) const
{
    // The linear form matters here too: from -1.25 to 0.25 is exactly one day, while the raw
    // values differ by 1.5.
    COleDateTimeSpan r(ToLinear(m_dt) - ToLinear(date.m_dt));
    if (m_status != valid || date.m_status != valid)
        r.m_status = (m_status == null || date.m_status == null) ? COleDateTimeSpan::null
                                                                 : COleDateTimeSpan::invalid;
    return r;
}

bool COleDateTime::operator<(const COleDateTime& d) const
{
    // Raw values would put -1.75 (18:00) before -1.25 (06:00) of the same day. The status is not
    // considered.
    return ToLinear(m_dt) < ToLinear(d.m_dt);
}
