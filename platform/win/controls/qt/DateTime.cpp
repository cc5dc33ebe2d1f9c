// "SysDateTimePick32": a date (or time) shown as fields of a format ("yyyy/M/d" by default),
// edited a field at a time: click or Left/Right choose the field, Up/Down step it, digits type
// it. DTS_UPDOWN adds an up-down at the right; otherwise a drop button opens a month calendar
// whose day click picks the date. The value stays inside the range of DTM_SETRANGE. Every change
// the user makes is told to the parent with DTN_DATETIMECHANGE; values the program sets are not.
// Drawn with GDI.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/win/kernel/Time.h"
#include "platform/win/controls/qt/Control.h"

namespace pelvar::win
{

namespace
{

constexpr int kMinYear = 1601;
constexpr int kMaxYear = 9999;

// A month outside 1 to 12 gives 0 days. The century rule makes February 2000 29 days long and
// February 1900 28.
int DaysInMonth(int y, int m)
{
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (m == 2 && ((y % 4 == 0 && y % 100 != 0) || y % 400 == 0))
        return 29;
    return (m >= 1 && m <= 12) ? days[m - 1] : 0;
}

// 0 = Sunday.
int DayOfWeek(int y, int m, int d)
{
    static const int t[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
    // January and February count as the end of the previous year, so a leap day falls after them.
    // For 1 March 2024 the sum is 2024 + 506 - 20 + 5 + 2 + 1 = 2518, and 2518 % 7 = 5, a Friday.
    // The month must be 1 to 12, as it indexes the table.
    if (m < 3)
        y -= 1;
    return (y + y / 4 - y / 100 + y / 400 + t[m - 1] + d) % 7;
}

bool ValidTime(const SYSTEMTIME& st)
{
    // The order matters: the month is checked before DaysInMonth uses it. The weekday and the
    // milliseconds are not looked at, since Normalize sets both.
    return st.wYear >= kMinYear && st.wYear <= kMaxYear && st.wMonth >= 1 && st.wMonth <= 12 &&
           st.wDay >= 1 && st.wDay <= DaysInMonth(st.wYear, st.wMonth) && st.wHour < 24 &&
           st.wMinute < 60 && st.wSecond < 60;
}

// Packs the date and time into one number that sorts like the time itself. Each multiplier is
// larger than the part added after it (months below 13, days below 32), so parts cannot spill into
// one another. Differences between keys are not durations. Weekday and milliseconds are left out,
// so values differing only there compare equal.
long long Key(const SYSTEMTIME& st)
{
    return ((((static_cast<long long>(st.wYear) * 13 + st.wMonth) * 32 + st.wDay) * 24 + st.wHour) *
                60 +
            st.wMinute) *
               60 +
           st.wSecond;
}

void Normalize(SYSTEMTIME& st)
{
    // The day is cut to the month's length before the weekday is worked out from it: 31 April
    // becomes 30 April with that day's weekday. Year and month must already be valid.
    st.wDay = static_cast<WORD>(std::min<int>(st.wDay, DaysInMonth(st.wYear, st.wMonth)));
    st.wDayOfWeek = static_cast<WORD>(DayOfWeek(st.wYear, st.wMonth, st.wDay));
    st.wMilliseconds = 0;
}

// This file's literals are UTF-8; what the window shows is GBK.
std::string Gbk(const char* utf8)
{
    return ToGbk(QString::fromUtf8(utf8));
}

// Indexed by wDayOfWeek, so Sunday has to stay first, in step with DayOfWeek.
const char* const kWeekdays[] = {"日", "一", "二", "三", "四", "五", "六"};
const char* const kMonths[] = {"一", "二", "三", "四", "五",   "六",
                               "七", "八", "九", "十", "十一", "十二"};

// One piece of the format: a run of one letter, or literal text. The rectangle is filled in by
// Paint, and clicks are tested against it. A day field of three or more letters shows the
// weekday's name, which follows from the date and so cannot be edited.
struct Field
{
    char kind = 0; // 'y', 'M', 'd', 'H', 'h', 'm', 's', 't'; 0 for literal text
    int count = 0; // letters in the format
    std::string literal;
    RECT rect{};
    bool Editable() const { return kind != 0 && !(kind == 'd' && count >= 3); }
};

// "yyyy/M/d" becomes five fields: y with count 4, "/", M with count 1, "/", d with count 1.
// Literal fields keep their place in the list, so an index such as m_field counts them too.
std::vector<Field> ParseFormat(const std::string& f)
{
    std::vector<Field> out;
    auto literal = [&](const std::string& s)
    {
        if (s.empty())
            return;
        // Neighbouring literal pieces are joined, so quoted text followed by plain text makes a
        // single field.
        if (!out.empty() && out.back().kind == 0)
            out.back().literal += s;
        else
            out.push_back(Field{0, 0, s, {}});
    };
    for (size_t i = 0; i < f.size();)
    {
        const char c = f[i];
        if (c == '\'')
        {
            // Quoted text is taken as it stands, letters such as y or d included. A quote that is
            // not closed runs to the end of the format.
            size_t end = f.find('\'', i + 1);
            if (end == std::string::npos)
                end = f.size();
            literal(f.substr(i + 1, end - i - 1));
            i = end + 1;
            continue;
        }
        if (std::string("yMdHhmst").find(c) != std::string::npos)
        {
            // The whole run of one letter makes one field; its length later selects the form, such
            // as "5" for M and "05" for MM.
            size_t j = i;
            while (j < f.size() && f[j] == c)
                ++j;
            out.push_back(Field{c, static_cast<int>(j - i), {}, {}});
            i = j;
            continue;
        }
        // A GBK lead byte keeps its trail byte with it.
        size_t len = (static_cast<unsigned char>(c) >= 0x81 && i + 1 < f.size()) ? 2 : 1;
        literal(f.substr(i, len));
        i += len;
    }
    return out;
}

// Holds the value, the parsed format and the field being edited. Edits by the user go through
// UserChange, which clamps and notifies; the messages a program sends set the value directly and
// stay silent. Notifications run the parent's code, which may destroy the window, so code that
// follows one tests Alive().
class DateTimeControl : public Control
{
public:
    explicit DateTimeControl(HWND h) : Control(h) {}
    LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
    // The calendar's pick (a day of the shown month); false when outside the range.
    bool Pick(const SYSTEMTIME& day);
    void CalendarClosed();
    const SYSTEMTIME& Value() const { return m_time; }
    // Compares the time of day as well as the date. On the first allowed day, a time earlier than
    // the minimum's is therefore out of range.
    bool InRange(const SYSTEMTIME& st) const
    {
        return !((m_rangeFlags & GDTR_MIN) && Key(st) < Key(m_min)) &&
               !((m_rangeFlags & GDTR_MAX) && Key(st) > Key(m_max));
    }

private:
    void SetFormat(const char* format);
    std::string FieldText(const Field& f) const;
    std::string Text() const;
    void SyncWindowText();
    void Clamp(SYSTEMTIME& st) const;
    // Applies a value the user made and tells the parent.
    void UserChange(SYSTEMTIME st);
    void Step(int delta);
    void TypeDigit(int digit);
    void MoveField(int direction);
    int FirstEditable() const;
    int ButtonWidth() const;
    void Paint();
    void DropDown();

    SYSTEMTIME m_time{};
    bool m_none = false; // DTS_SHOWNONE: no date
    // Tells which of m_min and m_max are in force; a bound whose flag is clear is ignored.
    DWORD m_rangeFlags = 0;
    SYSTEMTIME m_min{};
    SYSTEMTIME m_max{};
    std::string m_format;
    std::vector<Field> m_fields;
    // Index into m_fields, or -1 when no field is chosen. SetFormat resets it when the new format
    // has no editable field at that index.
    int m_field = -1;
    int m_typed = 0;      // digits typed into the current field
    int m_typedCount = 0; // how many
    bool m_focus = false;
    // The open calendar, null while none is shown. Clearing it before the popup is destroyed
    // suppresses DTN_CLOSEUP, as CalendarClosed returns early on null.
    HWND m_calendar = nullptr;
};

// ---- the drop-down month calendar ----

constexpr int kCellW = 24;
constexpr int kCellH = 18;
// Also the width of the two arrow squares in the header; Paint and the click test both rely on it.
constexpr int kHeadH = 22;

// The popup keeps the mouse captured while open, so a click anywhere reaches it and one outside
// can close it. It holds the picker as a window handle and looks the object up at each use, so a
// picker that has gone shows up as null.
class CalendarPopup : public Control
{
public:
    explicit CalendarPopup(HWND h) : Control(h) {}
    LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
    void Open(HWND picker, const SYSTEMTIME& shown)
    {
        m_picker = picker;
        m_year = shown.wYear;
        m_month = shown.wMonth;
    }

private:
    DateTimeControl* Picker() const { return ControlAs<DateTimeControl>(m_picker); }
    void Paint();
    void Close();
    void Turn(int months)
    {
        // Months are counted from year 0 so that turning carries across years: January 2024 less
        // one is 2024 * 12 - 1 = 24287, which splits into 2023 and remainder 11, that is December
        // 2023. A turn past the allowed years does nothing.
        int m = m_year * 12 + (m_month - 1) + months;
        if (m / 12 < kMinYear || m / 12 > kMaxYear)
            return;
        m_year = m / 12;
        m_month = m % 12 + 1;
        Invalidate();
    }
    // The day number of the top left cell, 1 or less. March 2024 starts on a Friday (5), so the
    // grid begins at -4 and column 5 holds day 1.
    int FirstCellDay() const { return 1 - DayOfWeek(m_year, m_month, 1); }

    HWND m_picker = nullptr;
    int m_year = 2000;
    int m_month = 1;
};

void CalendarPopup::Close()
{
    // Releasing the capture can bring WM_CAPTURECHANGED straight back here while m_picker is still
    // set. The nested call then does the closing, and this one finds m_picker null and the window
    // gone.
    if (GetCapture() == m_hwnd)
        ReleaseCapture();
    HWND picker = m_picker;
    // Cleared before the picker is told, so a capture change during the parent's DTN_CLOSEUP
    // handler does not start a second close.
    m_picker = nullptr;
    if (DateTimeControl* p = ControlAs<DateTimeControl>(picker))
        p->CalendarClosed();
    // The parent's handler may already have destroyed the picker, and this owned window along with
    // it.
    if (Alive())
        DestroyWindow(m_hwnd);
}

LRESULT CalendarPopup::WndProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg)
    {
    case WM_PAINT:
        Paint();
        return 0;
    case WM_MOUSEACTIVATE:
        // Activation stays where it was, so the picker keeps the focus while the calendar is
        // clicked.
        return MA_NOACTIVATE;
    case WM_LBUTTONDOWN:
    {
        // Read as signed, because captured clicks to the left of or above the popup have negative
        // coordinates and must count as outside.
        const int x = static_cast<short>(LOWORD(lParam));
        const int y = static_cast<short>(HIWORD(lParam));
        const QSize size = ClientSize();
        if (x < 0 || y < 0 || x >= size.width() || y >= size.height())
        {
            Close(); // a click outside cancels
            return 0;
        }
        if (y < kHeadH)
        {
            if (x < kHeadH)
                Turn(-1);
            else if (x >= size.width() - kHeadH)
                Turn(1);
            return 0;
        }
        const int row = (y - kHeadH - kCellH) / kCellH;
        // The weekday row needs its own test, because division rounds towards zero: at y = 30 the
        // row is (30 - 22 - 18) / 18 = 0, which would pass for the first week.
        if (y < kHeadH + kCellH || row > 5)
            return 0;
        // Works back from the cell to the day. In March 2024 a click at x = 130, y = 45 is row 0,
        // column 5, so -4 + 0 + 5 = 1. Cells before the first or after the last day are ignored
        // below.
        const int day = FirstCellDay() + row * 7 + x / kCellW;
        if (day < 1 || day > DaysInMonth(m_year, m_month))
            return 0;
        DateTimeControl* p = Picker();
        if (!p)
        {
            Close();
            return 0;
        }
        // Starts from the current value so that the time of day survives the pick. The weekday is
        // stale at this point, but InRange ignores it and UserChange works it out again.
        SYSTEMTIME st = p->Value();
        st.wYear = static_cast<WORD>(m_year);
        st.wMonth = static_cast<WORD>(m_month);
        st.wDay = static_cast<WORD>(day);
        if (!p->InRange(st))
            return 0; // days outside the range are shown grey and cannot be picked
        // The change is told first, then the close, as the system's picker does.
        p->Pick(st);
        // The parent's handler for the change may have closed the calendar or destroyed the
        // picker.
        if (Alive())
            Close();
        return 0;
    }
    case WM_KEYDOWN:
        // Escape also arrives from the picker itself: DTM_CLOSEMONTHCAL sends it here, so both
        // ways of closing share one path.
        if (wParam == VK_ESCAPE)
            Close();
        else if (wParam == VK_PRIOR || wParam == VK_NEXT)
            Turn(wParam == VK_PRIOR ? -1 : 1);
        return 0;
    case WM_CAPTURECHANGED:
        // A null m_picker means that the popup has not been opened yet or is already closing.
        // Otherwise, losing the capture to another window closes it, since outside clicks would no
        // longer arrive.
        if (m_picker && reinterpret_cast<HWND>(lParam) != m_hwnd)
            Close();
        return 0;
    }
    return Control::WndProc(msg, wParam, lParam);
}

void CalendarPopup::Paint()
{
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(m_hwnd, &ps);
    RECT rc;
    GetClientRect(m_hwnd, &rc);
    FillRect(hdc, &rc, GetSysColorBrush(COLOR_WINDOW));
    FrameRect(hdc, &rc, GetSysColorBrush(COLOR_WINDOWFRAME));
    HGDIOBJ oldFont = SelectObject(hdc, FontHandle());
    SetBkMode(hdc, TRANSPARENT);
    RECT head{1, 1, rc.right - 1, kHeadH};
    FillRect(hdc, &head, GetSysColorBrush(COLOR_BTNFACE));
    SetTextColor(hdc, GetSysColor(COLOR_BTNTEXT));
    char title[32];
    std::snprintf(title, sizeof title, "%d年%d月", m_year, m_month);
    DrawText(hdc, Gbk(title).c_str(), -1, &head,
             DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    RECT prev{1, 1, kHeadH, kHeadH}, next{rc.right - kHeadH, 1, rc.right - 1, kHeadH};
    DrawText(hdc, "<", -1, &prev, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    DrawText(hdc, ">", -1, &next, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    for (int i = 0; i < 7; ++i)
    {
        RECT cell{i * kCellW, kHeadH, (i + 1) * kCellW, kHeadH + kCellH};
        DrawText(hdc, Gbk(kWeekdays[i]).c_str(), -1, &cell, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
    DateTimeControl* p = Picker();
    // Without a picker the value is all zero; year 0 matches no shown year, so no day is
    // highlighted, and the days are drawn grey.
    const SYSTEMTIME value = p ? p->Value() : SYSTEMTIME{};
    const int first = FirstCellDay();
    const int days = DaysInMonth(m_year, m_month);
    // Six weeks cover the longest case: 31 days starting on a Saturday begin at -5, so day 31
    // lands in cell 36, which is row 5.
    for (int row = 0; row < 6; ++row)
        for (int col = 0; col < 7; ++col)
        {
            const int day = first + row * 7 + col;
            if (day < 1 || day > days)
                continue;
            RECT cell{col * kCellW, kHeadH + (row + 1) * kCellH, (col + 1) * kCellW,
                      kHeadH + (row + 2) * kCellH};
            // Built the same way as in the click handler, time of day included, so a day drawn
            // grey is one that a click refuses.
            SYSTEMTIME st = value;
            st.wYear = static_cast<WORD>(m_year);
            st.wMonth = static_cast<WORD>(m_month);
            st.wDay = static_cast<WORD>(day);
            const bool chosen =
                value.wYear == m_year && value.wMonth == m_month && value.wDay == day;
            if (chosen)
            {
                FillRect(hdc, &cell, GetSysColorBrush(COLOR_HIGHLIGHT));
                SetTextColor(hdc, GetSysColor(COLOR_HIGHLIGHTTEXT));
            }
            else
            {
                SetTextColor(hdc,
                             GetSysColor(p && p->InRange(st) ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
            }
            char text[12]; // room for any int, so the compiler can see nothing is cut
            std::snprintf(text, sizeof text, "%d", day);
            DrawText(hdc, text, -1, &cell, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        }
    SelectObject(hdc, oldFont);
    EndPaint(m_hwnd, &ps);
}

// ---- the picker ----

void DateTimeControl::SetFormat(const char* format)
{
    // Null and an empty string both select the default for the window's style.
    if (format && *format)
    {
        m_format = format;
    }
    else
    {
        const DWORD style = Style();
        // DTS_TIMEFORMAT has more than one bit and shares one with DTS_UPDOWN, so the whole mask
        // is compared. A plain bit test would turn a date picker with an up-down into a time
        // picker.
        if ((style & DTS_TIMEFORMAT) == DTS_TIMEFORMAT)
            m_format = "H:mm:ss";
        else if (style & DTS_LONGDATEFORMAT)
            m_format = Gbk("yyyy'年'M'月'd'日'");
        else
            m_format = "yyyy/M/d";
    }
    m_fields = ParseFormat(m_format);
    // The chosen field survives a new format if the same index is still editable; otherwise none
    // is chosen. The typed digits belonged to the old layout and are dropped either way.
    if (m_field >= static_cast<int>(m_fields.size()) ||
        (m_field >= 0 && !m_fields[static_cast<size_t>(m_field)].Editable()))
        m_field = -1;
    m_typedCount = 0;
    SyncWindowText();
    Invalidate();
}

std::string DateTimeControl::FieldText(const Field& f) const
{
    const SYSTEMTIME& t = m_time;
    char buf[32] = {};
    // Two or more letters pad to two digits: 5 gives "5" for one letter and "05" for two.
    auto num = [&](int v, int count)
    { std::snprintf(buf, sizeof buf, count >= 2 ? "%02d" : "%d", v); };
    switch (f.kind)
    {
    case 0:
        return f.literal; // the format's own text, GBK as the program gave it
    case 'y':
        // One or two letters show the last two digits, so 2024 gives "24"; three or more show all
        // four.
        if (f.count <= 2)
            num(t.wYear % 100, 2);
        else
            std::snprintf(buf, sizeof buf, "%04d", t.wYear);
        break;
    case 'M':
        if (f.count == 3)
            return std::to_string(t.wMonth) + Gbk("月");
        if (f.count >= 4)
            return Gbk(kMonths[(t.wMonth + 11) % 12]) + Gbk("月");
        num(t.wMonth, f.count);
        break;
    case 'd':
        // Reads the stored weekday, so a new m_time has to pass through Normalize before it is
        // shown.
        if (f.count == 3)
            return Gbk("周") + Gbk(kWeekdays[t.wDayOfWeek % 7]);
        if (f.count >= 4)
            return Gbk("星期") + Gbk(kWeekdays[t.wDayOfWeek % 7]);
        num(t.wDay, f.count);
        break;
    case 'H':
        num(t.wHour, f.count);
        break;
    case 'h':
        // On the twelve-hour clock, 0 and 12 both show as 12, and 13 shows as 1.
        num(t.wHour % 12 == 0 ? 12 : t.wHour % 12, f.count);
        break;
    case 'm':
        num(t.wMinute, f.count);
        break;
    case 's':
        num(t.wSecond, f.count);
        break;
    case 't':
        return Gbk(t.wHour < 12 ? "上午" : "下午");
    }
    return buf;
}

std::string DateTimeControl::Text() const
{
    std::string s;
    for (const Field& f : m_fields)
        s += FieldText(f);
    return s;
}

void DateTimeControl::SyncWindowText()
{
    // Written straight into the window record, because the control refuses WM_SETTEXT. With no
    // date the text is empty, although m_time keeps its last value.
    if (WindowRec* w = Win(m_hwnd))
        w->text = m_none ? std::string() : Text();
}

void DateTimeControl::Clamp(SYSTEMTIME& st) const
{
    // A value outside the range takes the whole bound, time of day included: with a minimum of 10
    // May at 08:00, 3 May at 12:00 becomes 10 May at 08:00.
    if ((m_rangeFlags & GDTR_MIN) && Key(st) < Key(m_min))
        st = m_min;
    if ((m_rangeFlags & GDTR_MAX) && Key(st) > Key(m_max))
        st = m_max;
    Normalize(st);
}

void DateTimeControl::UserChange(SYSTEMTIME st)
{
    // The day is cut to the month's length before the range is compared; otherwise 31 April would
    // rank above a maximum of 30 April.
    Normalize(st);
    Clamp(st);
    // An edit that ends at the same value, for example after clamping, is not reported. Coming
    // from "no date" it is, even when the stored date is unchanged.
    if (!m_none && Key(st) == Key(m_time))
    {
        Invalidate();
        return;
    }
    m_time = st;
    m_none = false;
    SyncWindowText();
    Invalidate();
    NMDATETIMECHANGE nm{};
    nm.nmhdr.code = DTN_DATETIMECHANGE;
    nm.dwFlags = GDT_VALID;
    nm.st = m_time;
    // Kept last because the parent may destroy the control or change its value or format in the
    // handler; the members are already consistent when it runs.
    NotifyNM(nm.nmhdr);
}

bool DateTimeControl::Pick(const SYSTEMTIME& day)
{
    if (!InRange(day))
        return false;
    UserChange(day);
    return true;
}

void DateTimeControl::CalendarClosed()
{
    // Already null when the picker is being destroyed, so the parent gets no DTN_CLOSEUP then.
    if (!m_calendar)
        return;
    m_calendar = nullptr;
    NMHDR hdr{};
    hdr.code = DTN_CLOSEUP;
    NotifyNM(hdr);
    if (Alive())
        Invalidate();
}

int DateTimeControl::FirstEditable() const
{
    for (size_t i = 0; i < m_fields.size(); ++i)
        if (m_fields[i].Editable())
            return static_cast<int>(i);
    return -1;
}

void DateTimeControl::MoveField(int direction)
{
    m_typedCount = 0;
    // With no field chosen, either direction selects the first editable one.
    if (m_field < 0)
    {
        m_field = FirstEditable();
        Invalidate();
        return;
    }
    // Steps over literals and weekday names. At either end the choice stays put rather than
    // wrapping round.
    for (int i = m_field + direction; i >= 0 && i < static_cast<int>(m_fields.size());
         i += direction)
        if (m_fields[static_cast<size_t>(i)].Editable())
        {
            m_field = i;
            break;
        }
    Invalidate();
}

// Up/Down on a field: days, months, hours ... wrap within their own span, as the system's
// picker does; years move on.
void DateTimeControl::Step(int delta)
{
    if (m_field < 0)
        m_field = FirstEditable();
    if (m_field < 0)
        return;
    m_typedCount = 0;
    SYSTEMTIME st = m_time;
    // Wraps v into lo..hi. The span is added before the second remainder because C++ keeps the
    // sign of a negative one: month 0 gives 1 + (-1 + 12) % 12 = 12, and month 13 gives 1.
    auto wrap = [](int v, int lo, int hi)
    { return lo + ((v - lo) % (hi - lo + 1) + (hi - lo + 1)) % (hi - lo + 1); };
    switch (m_fields[static_cast<size_t>(m_field)].kind)
    {
    case 'y':
        st.wYear = static_cast<WORD>(std::clamp(st.wYear + delta, kMinYear, kMaxYear));
        break;
    case 'M':
        // The new month may be shorter than the stored day; UserChange then cuts it, so 31 March
        // stepped up becomes 30 April.
        st.wMonth = static_cast<WORD>(wrap(st.wMonth + delta, 1, 12));
        break;
    case 'd':
        st.wDay = static_cast<WORD>(wrap(st.wDay + delta, 1, DaysInMonth(st.wYear, st.wMonth)));
        break;
    case 'H':
    case 'h':
        // Both hour forms step the stored 0 to 23 hour, so stepping up from 11 in a twelve-hour
        // field passes into the afternoon.
        st.wHour = static_cast<WORD>(wrap(st.wHour + delta, 0, 23));
        break;
    case 'm':
        st.wMinute = static_cast<WORD>(wrap(st.wMinute + delta, 0, 59));
        break;
    case 's':
        st.wSecond = static_cast<WORD>(wrap(st.wSecond + delta, 0, 59));
        break;
    case 't':
        // With two halves of the day, up and down come to the same thing: 14 becomes 2, and 2
        // becomes 14.
        st.wHour = static_cast<WORD>((st.wHour + 12) % 24);
        break;
    }
    UserChange(st);
}

// Digits fill the current field; it is done (and the next field chosen) when no further digit
// could follow.
void DateTimeControl::TypeDigit(int digit)
{
    if (m_field < 0)
        m_field = FirstEditable();
    if (m_field < 0)
        return;
    // This reference must not be used after UserChange below: the parent may set a new format in
    // its handler, which replaces m_fields.
    const Field& f = m_fields[static_cast<size_t>(m_field)];
    m_typed = m_typedCount ? m_typed * 10 + digit : digit;
    ++m_typedCount;
    SYSTEMTIME st = m_time;
    // The largest value the field can hold. It decides both whether a number is refused and
    // whether another digit could still follow.
    int max = 0;
    bool apply = true;
    switch (f.kind)
    {
    case 'y':
        max = 9999;
        if (f.count <= 2)
        {
            // The century is kept and the last two digits are replaced: typing 3 then 1 on 2024
            // gives 2003, then 2031.
            st.wYear = static_cast<WORD>(st.wYear / 100 * 100 + m_typed % 100);
            max = 99;
        }
        else
        {
            // A four-digit year is held back until its fourth digit. Applied earlier, a lone 2
            // would be clamped to the first allowed year and reported to the parent.
            apply = m_typedCount >= 4;
            if (apply)
                st.wYear = static_cast<WORD>(std::clamp(m_typed, kMinYear, kMaxYear));
        }
        break;
    case 'M':
        max = 12;
        // A leading 0 is not applied, but it is not above max either, so the field waits: 0 then 7
        // gives month 7.
        apply = m_typed >= 1 && m_typed <= 12;
        st.wMonth = static_cast<WORD>(m_typed);
        break;
    case 'd':
        // The limit follows the month and year now shown, so February 2023 accepts days up to 28.
        max = DaysInMonth(st.wYear, st.wMonth);
        apply = m_typed >= 1 && m_typed <= max;
        st.wDay = static_cast<WORD>(m_typed);
        break;
    case 'H':
    case 'h':
        max = 23;
        apply = m_typed <= 23;
        st.wHour = static_cast<WORD>(m_typed);
        break;
    case 'm':
    case 's':
        max = 59;
        apply = m_typed <= 59;
        (f.kind == 'm' ? st.wMinute : st.wSecond) = static_cast<WORD>(m_typed);
        break;
    default:
        // The morning or afternoon field takes no digits; it is changed by stepping.
        m_typedCount = 0;
        return;
    }
    // In a month field, 1 sets January, and a following 5 makes 15, which is refused with a beep.
    // January stays, and the next digit starts a new number.
    if (!apply && m_typed > max)
    {
        m_typedCount = 0; // a digit that cannot start a value is refused
        MessageBeep(0);
        return;
    }
    if (apply)
        UserChange(st);
    // UserChange notifies the parent, which may have destroyed this window.
    if (!Alive())
        return;
    // Moves on when a further digit would overshoot. In a month field, 3 is done at once (30 >
    // 12), while 1 waits (10 <= 12) and 12 is done (120 > 12). The count of 4 ends years such as
    // 0005, whose value stays small.
    if (m_typedCount >= 4 || m_typed * 10 > max)
    {
        const int field = m_field;
        MoveField(1);
        if (m_field == field)
            m_typedCount = 0;
    }
}

int DateTimeControl::ButtonWidth() const
{
    return GetSystemMetrics(SM_CXVSCROLL);
}

void DateTimeControl::DropDown()
{
    if (m_calendar)
        return;
    NMHDR hdr{};
    hdr.code = DTN_DROPDOWN;
    // Sent before the popup exists, so a range or value that the parent sets in its handler
    // already applies to the calendar.
    NotifyNM(hdr);
    if (!Alive())
        return;
    RECT rc;
    GetWindowRect(m_hwnd, &rc);
    // Seven columns wide; the height holds the header, the weekday row and six weeks, with 2
    // pixels over. The picker is the owner, so the popup goes when the picker does.
    HWND cal = CreateWindowEx(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, "PelvarDateDrop", "", WS_POPUP,
                              rc.left, rc.bottom, 7 * kCellW, kHeadH + 7 * kCellH + 2, m_hwnd,
                              nullptr, nullptr, nullptr);
    if (!cal)
        return;
    m_calendar = cal;
    SendMessage(cal, WM_SETFONT, reinterpret_cast<WPARAM>(FontHandle()), FALSE);
    // The month is set before the window is shown, so the first paint has it.
    if (auto* popup = ControlAs<CalendarPopup>(cal))
        popup->Open(m_hwnd, m_time);
    ShowWindow(cal, SW_SHOWNOACTIVATE);
    // The popup does not take activation, so the capture is what brings it clicks made elsewhere.
    SetCapture(cal);
}

LRESULT DateTimeControl::WndProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg)
    {
    case WM_CREATE:
        // The value is set before the format, because SetFormat builds the window text from it.
        GetLocalTime(&m_time);
        m_time.wMilliseconds = 0;
        SetFormat(nullptr);
        return Default(msg, wParam, lParam);
    case WM_DESTROY:
        if (m_calendar && IsWindow(m_calendar))
        {
            HWND cal = m_calendar;
            // Cleared first so that closing the popup during destruction is not reported to the
            // parent.
            m_calendar = nullptr;
            DestroyWindow(cal);
        }
        return Default(msg, wParam, lParam);
    case WM_PAINT:
        Paint();
        return 0;
    case WM_GETDLGCODE:
        // Asks a dialog to leave the arrow keys and characters to the control instead of using
        // them for navigation.
        return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFOCUS:
        m_focus = true;
        if (m_field < 0)
            m_field = FirstEditable();
        Invalidate();
        return 0;
    case WM_KILLFOCUS:
        m_focus = false;
        m_typedCount = 0;
        Invalidate();
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    {
        if (GetFocus() != m_hwnd)
            SetFocus(m_hwnd);
        // Taking the focus runs other windows' handlers, which may have destroyed or disabled this
        // control.
        if (!Alive() || (Style() & WS_DISABLED))
            return 0;
        const int x = static_cast<short>(LOWORD(lParam));
        const int y = static_cast<short>(HIWORD(lParam));
        const QSize size = ClientSize();
        if (x >= size.width() - ButtonWidth())
        {
            if (Style() & DTS_UPDOWN)
                Step(y < size.height() / 2 ? 1 : -1);
            else
                DropDown();
            return 0;
        }
        // Tests against the rectangles of the last paint, and by x alone, so a click above or
        // below the text still counts. A field not painted yet has an empty rectangle and cannot
        // match.
        for (size_t i = 0; i < m_fields.size(); ++i)
            if (m_fields[i].Editable() && x >= m_fields[i].rect.left && x < m_fields[i].rect.right)
            {
                m_field = static_cast<int>(i);
                m_typedCount = 0;
                Invalidate();
            }
        return 0;
    }
    case WM_KEYDOWN:
        switch (wParam)
        {
        case VK_LEFT:
            MoveField(-1);
            return 0;
        case VK_RIGHT:
            MoveField(1);
            return 0;
        case VK_UP:
        case VK_ADD:
            Step(1);
            return 0;
        case VK_DOWN:
        case VK_SUBTRACT:
            Step(-1);
            return 0;
        case VK_F4:
            if (!(Style() & DTS_UPDOWN))
                DropDown();
            return 0;
        }
        return 0;
    case WM_CHAR:
        if (wParam >= '0' && wParam <= '9')
            TypeDigit(static_cast<int>(wParam - '0'));
        return 0;
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH:
        // Brought up to date just before the default procedure answers.
        SyncWindowText();
        return Default(msg, wParam, lParam);
    case WM_SETTEXT:
        return FALSE; // the text follows the value
    case DTM_GETSYSTEMTIME:
        // With no date the caller's structure is left untouched.
        if (m_none)
            return GDT_NONE;
        if (!lParam)
            return GDT_ERROR;
        *reinterpret_cast<SYSTEMTIME*>(lParam) = m_time;
        return GDT_VALID;
    case DTM_SETSYSTEMTIME:
    {
        if (wParam == GDT_NONE)
        {
            // Clearing the date is accepted only with DTS_SHOWNONE. m_time is kept, so a later
            // edit continues from the last date.
            if (!(Style() & DTS_SHOWNONE))
                return FALSE;
            m_none = true;
            SyncWindowText();
            Invalidate();
            return TRUE;
        }
        if (!lParam)
            return FALSE;
        SYSTEMTIME st = *reinterpret_cast<const SYSTEMTIME*>(lParam);
        // An impossible date is refused, while a valid one outside the range is moved to the
        // nearer bound. The parent is not notified in either case.
        if (!ValidTime(st))
            return FALSE;
        Normalize(st);
        Clamp(st);
        m_time = st;
        m_none = false;
        m_typedCount = 0;
        SyncWindowText();
        Invalidate();
        return TRUE;
    }
    case DTM_GETRANGE:
        // The caller may pass null to learn just the flags; otherwise there must be room for two
        // values. An end that is not set comes back zeroed.
        if (lParam)
        {
            auto* range = reinterpret_cast<SYSTEMTIME*>(lParam);
            range[0] = (m_rangeFlags & GDTR_MIN) ? m_min : SYSTEMTIME{};
            range[1] = (m_rangeFlags & GDTR_MAX) ? m_max : SYSTEMTIME{};
        }
        return static_cast<LRESULT>(m_rangeFlags);
    case DTM_SETRANGE:
    {
        auto* range = reinterpret_cast<const SYSTEMTIME*>(lParam);
        DWORD flags = static_cast<DWORD>(wParam) & (GDTR_MIN | GDTR_MAX);
        // All checks come before the first store, so a refused call leaves the old range intact.
        // No flags at all removes the range, and then the pointer may be null.
        if (flags && !range)
            return FALSE;
        if (((flags & GDTR_MIN) && !ValidTime(range[0])) ||
            ((flags & GDTR_MAX) && !ValidTime(range[1])))
            return FALSE;
        if ((flags & GDTR_MIN) && (flags & GDTR_MAX) && Key(range[0]) > Key(range[1]))
            return FALSE;
        m_rangeFlags = flags;
        if (flags & GDTR_MIN)
        {
            m_min = range[0];
            Normalize(m_min);
        }
        if (flags & GDTR_MAX)
        {
            m_max = range[1];
            Normalize(m_max);
        }
        // The value moves inside the new range without telling the parent.
        Clamp(m_time);
        SyncWindowText();
        Invalidate();
        return TRUE;
    }
    case DTM_SETFORMAT:
        SetFormat(reinterpret_cast<const char*>(lParam));
        return TRUE;
    case DTM_GETMONTHCAL:
        return reinterpret_cast<LRESULT>(m_calendar);
    case DTM_CLOSEMONTHCAL:
        // Goes through the popup's Escape handling, so the capture is released and the parent gets
        // DTN_CLOSEUP as for a close by the user.
        if (m_calendar)
            SendMessage(m_calendar, WM_KEYDOWN, VK_ESCAPE, 0);
        return 0;
    }
    return Control::WndProc(msg, wParam, lParam);
}

void DateTimeControl::Paint()
{
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(m_hwnd, &ps);
    RECT rc;
    GetClientRect(m_hwnd, &rc);
    const DWORD style = Style();
    const bool disabled = style & WS_DISABLED;
    FillRect(hdc, &rc, GetSysColorBrush(disabled ? COLOR_BTNFACE : COLOR_WINDOW));
    WindowRec* w = Win(m_hwnd);
    if ((style & WS_BORDER) || (w && (w->exStyle & (WS_EX_CLIENTEDGE | WS_EX_STATICEDGE))))
    {
        FrameRect(hdc, &rc, GetSysColorBrush(COLOR_BTNSHADOW));
        // The rectangle shrinks by the frame, so the button and the text stay inside it.
        InflateRect(&rc, -1, -1);
    }
    // The button at the right: an up-down, or the drop arrow.
    RECT button{rc.right - ButtonWidth(), rc.top, rc.right, rc.bottom};
    FillRect(hdc, &button, GetSysColorBrush(COLOR_BTNFACE));
    FrameRect(hdc, &button, GetSysColorBrush(COLOR_BTNSHADOW));
    HGDIOBJ oldBrush =
        SelectObject(hdc, GetSysColorBrush(disabled ? COLOR_GRAYTEXT : COLOR_BTNTEXT));
    // With the null pen, Polygon fills the arrows without drawing an outline.
    HGDIOBJ oldPen = SelectObject(hdc, GetStockObject(NULL_PEN));
    const int cx = (button.left + button.right) / 2;
    if (style & DTS_UPDOWN)
    {
        const int mid = (button.top + button.bottom) / 2;
        POINT up[3] = {{cx - 3, mid - 2}, {cx + 4, mid - 2}, {cx, mid - 6}};
        POINT down[3] = {{cx - 3, mid + 2}, {cx + 4, mid + 2}, {cx, mid + 6}};
        Polygon(hdc, up, 3);
        Polygon(hdc, down, 3);
    }
    else
    {
        const int cy = (button.top + button.bottom) / 2;
        POINT arrow[3] = {{cx - 4, cy - 2}, {cx + 5, cy - 2}, {cx, cy + 3}};
        Polygon(hdc, arrow, 3);
    }
    SelectObject(hdc, oldPen);
    SelectObject(hdc, oldBrush);

    // The fields never run over the button.
    const int saved = SaveDC(hdc);
    IntersectClipRect(hdc, rc.left, rc.top, button.left, rc.bottom);
    HGDIOBJ oldFont = SelectObject(hdc, FontHandle());
    SetBkMode(hdc, TRANSPARENT);
    TEXTMETRIC tm{};
    GetTextMetrics(hdc, &tm);
    int x = rc.left + 2;
    // Centred by the font's height; a font taller than the control starts at the top edge instead
    // of above it.
    const int y = rc.top + std::max(0, (rc.bottom - rc.top - static_cast<int>(tm.tmHeight)) / 2);
    for (size_t i = 0; i < m_fields.size(); ++i)
    {
        Field& f = m_fields[i];
        const std::string text = FieldText(f);
        SIZE ext{};
        GetTextExtentPoint32(hdc, text.c_str(), static_cast<int>(text.size()), &ext);
        // Kept for the click test in WM_LBUTTONDOWN, so hits match the widths as drawn with the
        // current font.
        f.rect = RECT{x, y, x + ext.cx, y + static_cast<int>(tm.tmHeight)};
        const bool chosen = m_focus && static_cast<int>(i) == m_field && !m_none;
        if (chosen)
        {
            FillRect(hdc, &f.rect, GetSysColorBrush(COLOR_HIGHLIGHT));
            SetTextColor(hdc, GetSysColor(COLOR_HIGHLIGHTTEXT));
        }
        else
        {
            // With no date the last value is still drawn, in grey, although the window text is
            // empty.
            SetTextColor(hdc, GetSysColor(disabled || m_none ? COLOR_GRAYTEXT : COLOR_WINDOWTEXT));
        }
        TextOut(hdc, x, y, text.c_str(), static_cast<int>(text.size()));
        x += ext.cx;
    }
    SelectObject(hdc, oldFont);
    RestoreDC(hdc, saved);
    EndPaint(m_hwnd, &ps);
}

} // namespace

void RegisterDateTimeClass()
{
    // With CS_DBLCLKS a quick second click arrives as WM_LBUTTONDBLCLK. The control handles it
    // like a press, so rapid clicks on the up-down each make a step.
    RegisterControlClass(DATETIMEPICK_CLASS, ControlProc<DateTimeControl>, CS_DBLCLKS | CS_PARENTDC,
                         IDC_ARROW);
    // The picker's drop-down calendar.
    RegisterControlClass("PelvarDateDrop", ControlProc<CalendarPopup>, CS_SAVEBITS, IDC_ARROW);
}

} // namespace pelvar::win
