// "tooltips_class32": a pop-up that shows a short text for a tool (a window, or a rectangle of
// one) while the mouse rests on it. The owner relays its mouse messages (TTM_RELAYEVENT, or the
// tooltip subclasses the tool's window with TTF_SUBCLASS); resting on a tool for the initial
// delay shows the tip near the cursor, the auto-pop delay or a click hides it, and moving to
// another tool shows that one after the shorter reshow delay. The delays are window timers, so
// they run on pelvar::Clock() and tests move them with a manual clock. A callback text is asked
// of the tool's window with TTN_GETDISPINFO each time the tip shows.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/win/user/Resource.h"
#include "platform/win/controls/qt/Control.h"

namespace pelvar::win
{

namespace
{

// Keeps a list of tools and runs the tip through two window timers. Relay turns mouse messages
// into m_tool, the index under the mouse, and starts the show timer; when it fires, Show fetches
// the text with TextOf, sizes the window in Layout, places it and starts the pop timer, which ends
// in Hide. m_tool and m_shown are indexes into m_tools, with -1 for none, so removing a tool has
// to correct both. TextOf, Show and Hide send WM_NOTIFY to the tool's window, whose handler may
// change the tools or destroy the tooltip, hence the checks with Alive() and the fresh lookups.
constexpr UINT_PTR kShowTimer = 1;
constexpr UINT_PTR kPopTimer = 2;
// Milliseconds. The other two defaults derive from it: 500 / 5 = 100 for the reshow delay and 500
// * 10 = 5000 for the auto-pop delay.
constexpr int kDefaultInitial = 500;
constexpr int kCursorHeight = 20; // the tip shows below the cursor's arrow
// Space between the one-pixel frame and the text, on top of m_margin. Layout adds it and Paint
// takes it off again, so both must use the same values.
constexpr int kPadX = 3;
constexpr int kPadY = 2;

// One registered tool. The pair of hwnd and id identifies it, and TTM_ADDTOOL refuses a second
// tool with the same pair. The text has one of three sources: callback, textId or text, and
// SetFromInfo clears the ones not in use.
struct Tool
{
    UINT flags = 0;
    // The window that receives the notifications and, without TTF_IDISHWND, the one whose client
    // area rect refers to.
    HWND hwnd = nullptr;
    // With TTF_IDISHWND this is the tool's window handle, otherwise a number the owner chose.
    UINT_PTR id = 0;
    RECT rect{};
    HINSTANCE hinst = nullptr;
    bool callback = false;
    UINT textId = 0; // a string resource instead of a text
    std::string text;
    LPARAM lParam = 0;
};

LRESULT CALLBACK ToolSubclassProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                  DWORD_PTR);

class ToolTipControl : public Control
{
public:
    explicit ToolTipControl(HWND h) : Control(h) {}
    LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

private:
    int Find(HWND hwnd, UINT_PTR id) const;
    // Gives -1 for a null pointer too, so a caller that finds an index of 0 or more may read ti
    // without a check of its own.
    int FindTool(const TOOLINFO* ti) const { return ti ? Find(ti->hwnd, ti->uId) : -1; }
    void SetFromInfo(Tool& tool, const TOOLINFO& ti);
    void FillInfo(const Tool& tool, TOOLINFO* ti) const;
    int ToolAt(HWND hwnd, POINT pt) const;
    void Relay(const MSG& m);
    std::string TextOf(int index);
    void Show();
    void Hide();
    void Layout();
    void Paint();
    void SetDelay(WPARAM which, int ms);
    void Subclass(const Tool& tool, bool on);
    // The window whose mouse messages matter for the tool, which with TTF_IDISHWND can differ from
    // the window that is notified.
    static HWND SubclassTarget(const Tool& tool)
    {
        return (tool.flags & TTF_IDISHWND) ? reinterpret_cast<HWND>(tool.id) : tool.hwnd;
    }
    LRESULT Notify(const Tool& tool, UINT code);

    std::vector<Tool> m_tools;
    bool m_active = true;
    // Stays set after the tip is hidden by a click or the pop timer. That is why further moves
    // inside the same tool do not bring the tip back.
    int m_tool = -1;    // the tool under the mouse (from relayed messages)
    int m_shown = -1;   // the tool whose tip is showing
    POINT m_cursor{};   // screen position of the last relayed mouse message
    std::string m_text; // what the tip shows
    int m_initial = kDefaultInitial;
    int m_reshow = kDefaultInitial / 5;
    int m_autopop = kDefaultInitial * 10;
    // Zero or less means one line of any length; a positive value turns on word wrapping.
    int m_maxWidth = -1;
    RECT m_margin{};
    COLORREF m_back = CLR_DEFAULT;
    COLORREF m_fore = CLR_DEFAULT;
};

int ToolTipControl::Find(HWND hwnd, UINT_PTR id) const
{
    for (size_t i = 0; i < m_tools.size(); ++i)
        if (m_tools[i].hwnd == hwnd && m_tools[i].id == id)
            return static_cast<int>(i);
    return -1;
}

// Overwrites every field of the tool, so nothing of an earlier registration remains.
void ToolTipControl::SetFromInfo(Tool& tool, const TOOLINFO& ti)
{
    tool.flags = ti.uFlags;
    tool.hwnd = ti.hwnd;
    tool.id = ti.uId;
    tool.rect = ti.rect;
    tool.hinst = ti.hinst;
    // The structure has grown by a trailing pointer, so callers with the shorter size are accepted
    // as having lParam. For anything smaller the field is not read and 0 is kept.
    tool.lParam = ti.cbSize >= sizeof(TOOLINFO) - sizeof(void*) ? ti.lParam : 0;
    // The callback marker is a special pointer value and must be recognised before lpszText is
    // read as a string.
    tool.callback = ti.lpszText == LPSTR_TEXTCALLBACK;
    tool.textId = 0;
    tool.text.clear();
    if (tool.callback || !ti.lpszText)
        return;
    if (IS_INTRESOURCE(ti.lpszText))
        tool.textId = static_cast<UINT>(reinterpret_cast<ULONG_PTR>(ti.lpszText));
    else
        tool.text = ti.lpszText;
}

void ToolTipControl::FillInfo(const Tool& tool, TOOLINFO* ti) const
{
    if (!ti)
        return;
    ti->uFlags = tool.flags;
    ti->hwnd = tool.hwnd;
    ti->uId = tool.id;
    ti->rect = tool.rect;
    ti->hinst = tool.hinst;
    // The same size limit as in SetFromInfo, so that nothing is written past the end of a shorter
    // structure.
    if (ti->cbSize >= sizeof(TOOLINFO) - sizeof(void*))
        ti->lParam = tool.lParam;
    if (tool.callback)
    {
        ti->lpszText = LPSTR_TEXTCALLBACK;
    }
    else if (ti->lpszText && !IS_INTRESOURCE(ti->lpszText) && ti->lpszText != LPSTR_TEXTCALLBACK)
    {
        // The caller's buffer is taken to hold 80 characters, as the display record's does.
        size_t n = std::min<size_t>(tool.text.size(), 79);
        std::memcpy(ti->lpszText, tool.text.data(), n);
        ti->lpszText[n] = 0;
    }
}

// pt is in client coordinates of hwnd. The first match in the order of adding wins, so of two
// overlapping rectangles the one added earlier gets the tip.
int ToolTipControl::ToolAt(HWND hwnd, POINT pt) const
{
    for (size_t i = 0; i < m_tools.size(); ++i)
    {
        const Tool& t = m_tools[i];
        // A tool that is a whole window matches on the handle alone; its rect and the point play
        // no part.
        if (t.flags & TTF_IDISHWND)
        {
            if (reinterpret_cast<HWND>(t.id) == hwnd)
                return static_cast<int>(i);
        }
        else if (t.hwnd == hwnd && PtInRect(&t.rect, pt))
        {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// Returns the handler's answer, or 0 if the tool's window is gone. Show reads 0 as leave to place
// the tip itself.
LRESULT ToolTipControl::Notify(const Tool& tool, UINT code)
{
    NMHDR hdr{};
    hdr.hwndFrom = m_hwnd;
    hdr.idFrom = tool.id;
    hdr.code = code;
    return tool.hwnd && IsWindow(tool.hwnd)
               ? SendMessage(tool.hwnd, WM_NOTIFY, tool.id, reinterpret_cast<LPARAM>(&hdr))
               : 0;
}

std::string ToolTipControl::TextOf(int index)
{
    // A copy, because the handler that is asked below may add or remove tools and so move the
    // entries of m_tools.
    Tool tool = m_tools[static_cast<size_t>(index)];
    auto load = [](HINSTANCE inst, UINT id)
    {
        // Zeroed first, so a string that cannot be loaded gives empty text, which Show and
        // TTM_UPDATE treat as nothing to show.
        char buf[1024] = {};
        LoadString(inst, id, buf, sizeof buf);
        return std::string(buf);
    };
    if (tool.textId)
        return load(tool.hinst, tool.textId);
    if (!tool.callback)
        return tool.text;
    NMTTDISPINFO nm{};
    nm.hdr.hwndFrom = m_hwnd;
    nm.hdr.idFrom = tool.id;
    nm.hdr.code = TTN_GETDISPINFO;
    // Points at the record's own buffer, so a handler may either write there or put another
    // pointer or a resource number in its place. The comparison below tells these answers apart.
    nm.lpszText = nm.szText;
    nm.uFlags = tool.flags;
    nm.lParam = tool.lParam;
    if (tool.hwnd && IsWindow(tool.hwnd))
        SendMessage(tool.hwnd, WM_NOTIFY, tool.id, reinterpret_cast<LPARAM>(&nm));
    if (!Alive())
        return {};
    std::string text;
    // strnlen stops at the end of the buffer if the handler filled all of it without a terminating
    // zero.
    if (nm.lpszText == nm.szText)
        text.assign(nm.szText, strnlen(nm.szText, sizeof nm.szText));
    else if (nm.lpszText && IS_INTRESOURCE(nm.lpszText))
        text = load(nm.hinst, static_cast<UINT>(reinterpret_cast<ULONG_PTR>(nm.lpszText)));
    else if (nm.lpszText && nm.lpszText != LPSTR_TEXTCALLBACK)
        text = nm.lpszText;
    // The answer may ask to keep the text, so that the tool is not asked again.
    const int again = Find(tool.hwnd, tool.id);
    if ((nm.uFlags & TTF_DI_SETITEM) && again >= 0)
    {
        Tool& kept = m_tools[static_cast<size_t>(again)];
        kept.callback = false;
        kept.textId = 0;
        kept.text = text;
    }
    return text;
}

// Follows the mouse from one tool to the next. Clicks are handled even while the tooltip is
// inactive; moves then leave m_tool and m_cursor alone.
void ToolTipControl::Relay(const MSG& m)
{
    switch (m.message)
    {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
        // A click ends the tip; it comes back only after the mouse moves to another tool.
        KillTimer(m_hwnd, kShowTimer);
        Hide();
        return;
    case WM_MOUSEMOVE:
        break;
    default:
        return;
    }
    if (!m_active)
        return;
    // Through short, so that positions left of or above the window, as under mouse capture, stay
    // negative.
    POINT pt{static_cast<short>(LOWORD(m.lParam)), static_cast<short>(HIWORD(m.lParam))};
    m_cursor = pt;
    ClientToScreen(m.hwnd, &m_cursor);
    const int old = m_tool;
    m_tool = ToolAt(m.hwnd, pt);
    if (m_tool == old)
    {
        // Moving within the tool keeps a showing tip up for another auto-pop delay.
        if (m_shown >= 0)
            SetTimer(m_hwnd, kPopTimer, static_cast<UINT>(m_autopop), nullptr);
        return;
    }
    // Passing over a spot with no tool drops the tip and sets m_tool to -1, so the next tool waits
    // for the full initial delay again.
    if (m_tool < 0)
    {
        KillTimer(m_hwnd, kShowTimer);
        Hide();
    }
    else if (old < 0 || m_shown < 0)
    {
        SetTimer(m_hwnd, kShowTimer, static_cast<UINT>(m_initial), nullptr);
    }
    else
    {
        // Going straight from a tool with a visible tip to another one: the old tip goes at once
        // and the new one waits just for the reshow delay.
        Hide();
        SetTimer(m_hwnd, kShowTimer, static_cast<UINT>(m_reshow), nullptr);
    }
}

// Reached from the show timer and from TTM_POPUP. The tip window is measured, then placed, then
// made visible, so it does not appear at an old place or size.
void ToolTipControl::Show()
{
    // Window timers repeat until they are killed, so without this the tip would be shown again
    // after each delay.
    KillTimer(m_hwnd, kShowTimer);
    if (!m_active || m_tool < 0 || m_tool >= static_cast<int>(m_tools.size()))
        return;
    const int index = m_tool;
    std::string text = TextOf(index);
    // The text callback may have destroyed the tooltip or shortened the list, so the index is
    // checked once more.
    if (!Alive() || index >= static_cast<int>(m_tools.size()))
        return;
    if (text.empty())
    {
        Hide();
        return;
    }
    m_text = std::move(text);
    m_shown = index;
    // Comes before TTN_SHOW, so that a handler that places the tip finds its final size, and the
    // centring below can use the real width.
    Layout();
    const Tool& tool = m_tools[static_cast<size_t>(index)];
    // A TTN_SHOW handler that answers non-zero has placed the tip itself.
    if (Notify(tool, TTN_SHOW) == 0 && Alive())
    {
        RECT rc;
        GetWindowRect(m_hwnd, &rc);
        // The tip's top left corner goes below the pointer: a cursor at (200, 100) gives (200,
        // 120).
        POINT at{m_cursor.x, m_cursor.y + kCursorHeight};
        if (tool.flags & TTF_CENTERTIP)
        {
            RECT r = tool.rect;
            if (tool.flags & TTF_IDISHWND)
                GetClientRect(reinterpret_cast<HWND>(tool.id), &r);
            // The centre is worked out in client coordinates of this window and then turned into
            // screen coordinates. A tool from 10 to 110 has its centre at 60; a tip 40 wide then
            // starts 20 to the left of it, two pixels below the tool.
            HWND in = (tool.flags & TTF_IDISHWND) ? reinterpret_cast<HWND>(tool.id) : tool.hwnd;
            POINT bottom{(r.left + r.right) / 2, r.bottom};
            ClientToScreen(in, &bottom);
            at = POINT{bottom.x - (rc.right - rc.left) / 2, bottom.y + 2};
        }
        SetWindowPos(m_hwnd, HWND_TOPMOST, at.x, at.y, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
    }
    if (!Alive())
        return;
    // Shown without activation, so the window the user works in keeps the focus.
    ShowWindow(m_hwnd, SW_SHOWNOACTIVATE);
    Invalidate();
    SetTimer(m_hwnd, kPopTimer, static_cast<UINT>(m_autopop), nullptr);
}

// May be called when no tip is up; it then just stops the pop timer.
void ToolTipControl::Hide()
{
    KillTimer(m_hwnd, kPopTimer);
    if (m_shown < 0)
        return;
    const int shown = m_shown;
    // Cleared before TTN_POP is sent, so that a handler which hides the tip again returns early
    // and does not cause a second TTN_POP.
    m_shown = -1;
    if (shown < static_cast<int>(m_tools.size()))
        Notify(m_tools[static_cast<size_t>(shown)], TTN_POP);
    if (Alive())
        ShowWindow(m_hwnd, SW_HIDE);
}

// Sizes the window to m_text without moving it. DT_CALCRECT makes DrawText measure and draw
// nothing.
void ToolTipControl::Layout()
{
    HDC hdc = GetDC(m_hwnd);
    HGDIOBJ old = SelectObject(hdc, FontHandle());
    UINT flags = DT_CALCRECT | DT_NOCLIP | ((Style() & TTS_NOPREFIX) ? DT_NOPREFIX : 0);
    RECT r{0, 0, 0, 0};
    if (m_maxWidth > 0)
    {
        // The maximum width covers text, padding and margins: 200 without margins leaves 200 - 6 =
        // 194 for the text. At least 1 is kept, so large margins cannot turn the width negative.
        r.right = std::max(1, m_maxWidth - 2 * kPadX - m_margin.left - m_margin.right);
        flags |= DT_WORDBREAK;
    }
    else
    {
        flags |= DT_SINGLELINE;
    }
    DrawText(hdc, m_text.c_str(), -1, &r, flags);
    SelectObject(hdc, old);
    ReleaseDC(m_hwnd, hdc);
    // The final 2 is the frame, one pixel on each side. Text of 50x13 without margins gives a
    // window of 58x19.
    const int w = (r.right - r.left) + 2 * kPadX + m_margin.left + m_margin.right + 2;
    const int h = (r.bottom - r.top) + 2 * kPadY + m_margin.top + m_margin.bottom + 2;
    SetWindowPos(m_hwnd, nullptr, 0, 0, w, h, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void ToolTipControl::Paint()
{
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(m_hwnd, &ps);
    RECT rc;
    GetClientRect(m_hwnd, &rc);
    HBRUSH back = CreateSolidBrush(m_back == CLR_DEFAULT ? GetSysColor(COLOR_INFOBK) : m_back);
    FillRect(hdc, &rc, back);
    DeleteObject(back);
    FrameRect(hdc, &rc, GetSysColorBrush(COLOR_WINDOWFRAME));
    RECT text = rc;
    // Undoes the sums of Layout: in a window 58 wide, 4 pixels come off each side and the 50
    // measured ones remain. The font and the wrapping flags must match Layout as well, or the text
    // would not fit.
    text.left += 1 + kPadX + m_margin.left;
    text.right -= 1 + kPadX + m_margin.right;
    text.top += 1 + kPadY + m_margin.top;
    text.bottom -= 1 + kPadY + m_margin.bottom;
    HGDIOBJ old = SelectObject(hdc, FontHandle());
    SetBkMode(hdc, TRANSPARENT);
    SetTextColor(hdc, m_fore == CLR_DEFAULT ? GetSysColor(COLOR_INFOTEXT) : m_fore);
    UINT flags = ((Style() & TTS_NOPREFIX) ? DT_NOPREFIX : 0) |
                 (m_maxWidth > 0 ? DT_WORDBREAK : DT_SINGLELINE);
    DrawText(hdc, m_text.c_str(), -1, &text, flags);
    SelectObject(hdc, old);
    EndPaint(m_hwnd, &ps);
}

// A negative time restores the default of the chosen delay. TTDT_AUTOMATIC sets all three in
// proportion: 1000 gives 1000, 200 and 10000.
void ToolTipControl::SetDelay(WPARAM which, int ms)
{
    const bool reset = ms < 0;
    switch (which)
    {
    case TTDT_AUTOMATIC:
    {
        const int t = reset ? kDefaultInitial : ms;
        m_initial = t;
        m_reshow = t / 5;
        m_autopop = t * 10;
        break;
    }
    case TTDT_INITIAL:
        m_initial = reset ? kDefaultInitial : ms;
        break;
    case TTDT_RESHOW:
        m_reshow = reset ? kDefaultInitial / 5 : ms;
        break;
    case TTDT_AUTOPOP:
        m_autopop = reset ? kDefaultInitial * 10 : ms;
        break;
    }
}

// Starts or stops listening on the tool's window. For removal, tool must be the element of m_tools
// itself and still be in the list, because it is told from the others by its address.
void ToolTipControl::Subclass(const Tool& tool, bool on)
{
    if (!(tool.flags & TTF_SUBCLASS))
        return;
    HWND target = SubclassTarget(tool);
    if (!target || !IsWindow(target))
        return;
    // The tooltip's own handle serves as the subclass id. Several tooltips can thus listen on one
    // window, and ToolSubclassProc learns from the id which one to send to.
    const auto key = reinterpret_cast<UINT_PTR>(m_hwnd);
    if (on)
    {
        // Setting the same procedure and id again does not add a second subclass, so two tools on
        // one window need no count.
        SetWindowSubclass(target, ToolSubclassProc, key, 0);
        return;
    }
    for (const Tool& other : m_tools)
        if (&other != &tool && (other.flags & TTF_SUBCLASS) && SubclassTarget(other) == target)
            return; // another tool still listens on that window
    RemoveWindowSubclass(target, ToolSubclassProc, key);
}

LRESULT ToolTipControl::WndProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg)
    {
    case WM_NCCREATE:
        // A tooltip is always a pop-up of its owner, whatever style it was made with.
        if (WindowRec* w = Win(m_hwnd))
            w->style = (w->style & ~(WS_CHILD | WS_BORDER | WS_DLGFRAME)) | WS_POPUP;
        return Default(msg, wParam, lParam);
    case WM_PAINT:
        Paint();
        return 0;
    case WM_NCHITTEST:
        // Lets the mouse through to the window below, so that a tip under the cursor does not cut
        // off the tool's mouse messages.
        return HTTRANSPARENT;
    case WM_MOUSEACTIVATE:
        return MA_NOACTIVATE;
    case WM_TIMER:
        if (wParam == kShowTimer)
            Show();
        else if (wParam == kPopTimer)
            Hide();
        return 0;
    case WM_DESTROY:
        // The whole list is going, so there is no need to ask whether another tool shares the
        // window, as Subclass does.
        for (const Tool& t : m_tools)
            if (t.flags & TTF_SUBCLASS)
                if (HWND target = SubclassTarget(t); target && IsWindow(target))
                    RemoveWindowSubclass(target, ToolSubclassProc,
                                         reinterpret_cast<UINT_PTR>(m_hwnd));
        return Default(msg, wParam, lParam);
    case TTM_ACTIVATE:
        m_active = wParam != 0;
        if (!m_active)
        {
            KillTimer(m_hwnd, kShowTimer);
            Hide();
            // Forgets the tool, so that after a new activation the next move counts as entering it
            // and starts the delay.
            m_tool = -1;
        }
        return 0;
    case TTM_ADDTOOL:
    {
        auto* ti = reinterpret_cast<const TOOLINFO*>(lParam);
        if (!ti || Find(ti->hwnd, ti->uId) >= 0)
            return FALSE;
        Tool tool;
        SetFromInfo(tool, *ti);
        m_tools.push_back(tool);
        Subclass(m_tools.back(), true);
        return TRUE;
    }
    case TTM_DELTOOL:
    {
        const int i = FindTool(reinterpret_cast<const TOOLINFO*>(lParam));
        if (i < 0)
            return 0;
        // Hidden while the entry still exists, since Hide needs it to send TTN_POP.
        if (i == m_shown)
            Hide();
        Subclass(m_tools[static_cast<size_t>(i)], false);
        m_tools.erase(m_tools.begin() + i);
        // Indexes past the removed tool move down by one.
        auto fix = [i](int& v)
        {
            if (v == i)
                v = -1;
            else if (v > i)
                --v;
        };
        fix(m_tool);
        fix(m_shown);
        return 0;
    }
    case TTM_NEWTOOLRECT:
    {
        auto* ti = reinterpret_cast<const TOOLINFO*>(lParam);
        const int i = FindTool(ti);
        if (i >= 0)
            m_tools[static_cast<size_t>(i)].rect = ti->rect;
        return 0;
    }
    case TTM_SETTOOLINFO:
    {
        auto* ti = reinterpret_cast<const TOOLINFO*>(lParam);
        const int i = FindTool(ti);
        if (i >= 0)
        {
            // The old registration is undone with the old flags and window before SetFromInfo
            // overwrites them; afterwards they could no longer be found.
            Subclass(m_tools[static_cast<size_t>(i)], false);
            SetFromInfo(m_tools[static_cast<size_t>(i)], *ti);
            Subclass(m_tools[static_cast<size_t>(i)], true);
        }
        return 0;
    }
    case TTM_GETTOOLINFO:
    {
        auto* ti = reinterpret_cast<TOOLINFO*>(lParam);
        const int i = FindTool(ti);
        if (i < 0)
            return FALSE;
        FillInfo(m_tools[static_cast<size_t>(i)], ti);
        return TRUE;
    }
    case TTM_ENUMTOOLS:
        if (wParam >= m_tools.size())
            return FALSE;
        FillInfo(m_tools[wParam], reinterpret_cast<TOOLINFO*>(lParam));
        return TRUE;
    // Reports the tool whose tip is visible, not the one under the mouse, so it is FALSE while a
    // delay is still running.
    case TTM_GETCURRENTTOOL:
        if (m_shown < 0)
            return FALSE;
        FillInfo(m_tools[static_cast<size_t>(m_shown)], reinterpret_cast<TOOLINFO*>(lParam));
        return TRUE;
    case TTM_GETTOOLCOUNT:
        return static_cast<LRESULT>(m_tools.size());
    case TTM_HITTEST:
    {
        auto* hit = reinterpret_cast<TTHITTESTINFO*>(lParam);
        if (!hit)
            return FALSE;
        const int i = ToolAt(hit->hwnd, hit->pt);
        if (i < 0)
            return FALSE;
        // Set for the caller, because FillInfo writes lParam just for a large enough cbSize.
        hit->ti.cbSize = sizeof(TOOLINFO);
        FillInfo(m_tools[static_cast<size_t>(i)], &hit->ti);
        return TRUE;
    }
    case TTM_GETTEXT:
    {
        auto* ti = reinterpret_cast<TOOLINFO*>(lParam);
        const int i = FindTool(ti);
        if (!ti || !ti->lpszText || IS_INTRESOURCE(ti->lpszText))
            return 0;
        // The buffer size, with 80 when the caller gives none. One place is kept for the
        // terminating zero: with room for 10, a text of 12 is cut to 9, and 9 is returned. For a
        // callback tool this asks the tool's window.
        const size_t room = wParam ? wParam : 80;
        std::string text = i >= 0 ? TextOf(i) : std::string();
        size_t n = std::min(text.size(), room - 1);
        std::memcpy(ti->lpszText, text.data(), n);
        ti->lpszText[n] = 0;
        return static_cast<LRESULT>(n);
    }
    case TTM_UPDATETIPTEXT:
    {
        auto* ti = reinterpret_cast<const TOOLINFO*>(lParam);
        const int i = FindTool(ti);
        if (i < 0)
            return 0;
        // Replaces the text source alone; flags, rectangle and lParam stay as registered.
        Tool& tool = m_tools[static_cast<size_t>(i)];
        tool.hinst = ti->hinst;
        tool.callback = ti->lpszText == LPSTR_TEXTCALLBACK;
        tool.textId = 0;
        tool.text.clear();
        if (ti->lpszText && !tool.callback)
        {
            if (IS_INTRESOURCE(ti->lpszText))
                tool.textId = static_cast<UINT>(reinterpret_cast<ULONG_PTR>(ti->lpszText));
            else
                tool.text = ti->lpszText;
        }
        if (i == m_shown)
            SendMessage(m_hwnd, TTM_UPDATE, 0, 0);
        return 0;
    }
    case TTM_UPDATE:
        if (m_shown >= 0)
        {
            // Refreshes a visible tip in place: it is measured and painted anew, but not moved,
            // and the pop timer runs on.
            std::string text = TextOf(m_shown);
            if (!Alive())
                return 0;
            if (text.empty())
            {
                Hide();
                return 0;
            }
            m_text = std::move(text);
            Layout();
            Invalidate();
        }
        return 0;
    case TTM_RELAYEVENT:
        if (auto* m = reinterpret_cast<const MSG*>(lParam); m && m->hwnd)
            Relay(*m);
        return 0;
    case TTM_POP:
        Hide();
        return 0;
    case TTM_POPUP:
        // Shows the tip at once for the tool under the mouse; Show also stops a delay that is
        // still running.
        if (m_tool >= 0)
            Show();
        return 0;
    case TTM_SETDELAYTIME:
        // The time is a signed 16-bit number, so -1 arrives as negative and 32767 ms is the
        // longest delay.
        SetDelay(wParam, static_cast<int>(static_cast<short>(LOWORD(lParam))));
        return 0;
    case TTM_GETDELAYTIME:
        switch (wParam)
        {
        case TTDT_RESHOW:
            return m_reshow;
        case TTDT_AUTOPOP:
            return m_autopop;
        default:
            return m_initial;
        }
    case TTM_SETMAXTIPWIDTH:
    {
        const int old = m_maxWidth;
        m_maxWidth = static_cast<int>(lParam);
        return old;
    }
    case TTM_GETMAXTIPWIDTH:
        return m_maxWidth;
    case TTM_SETMARGIN:
        if (lParam)
            m_margin = *reinterpret_cast<const RECT*>(lParam);
        return 0;
    case TTM_GETMARGIN:
        if (lParam)
            *reinterpret_cast<RECT*>(lParam) = m_margin;
        return 0;
    case TTM_SETTIPBKCOLOR:
        // CLR_DEFAULT brings back the system colour, which is looked up at each paint.
        m_back = static_cast<COLORREF>(wParam);
        Invalidate();
        return 0;
    case TTM_SETTIPTEXTCOLOR:
        m_fore = static_cast<COLORREF>(wParam);
        Invalidate();
        return 0;
    case TTM_GETTIPBKCOLOR:
        return m_back == CLR_DEFAULT ? GetSysColor(COLOR_INFOBK) : m_back;
    case TTM_GETTIPTEXTCOLOR:
        return m_fore == CLR_DEFAULT ? GetSysColor(COLOR_INFOTEXT) : m_fore;
    case TTM_WINDOWFROMPOINT:
        return reinterpret_cast<LRESULT>(
            lParam ? WindowFromPoint(*reinterpret_cast<const POINT*>(lParam)) : nullptr);
    }
    return Control::WndProc(msg, wParam, lParam);
}

// TTF_SUBCLASS: the tool's window hands its mouse messages to the tooltip before its own
// procedure sees them.
LRESULT CALLBACK ToolSubclassProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                  DWORD_PTR)
{
    // The range covers moves and the left, right and middle buttons, and leaves out the wheel.
    // Relay ignores the double clicks in it.
    if ((msg >= WM_MOUSEFIRST && msg <= WM_MBUTTONUP) || msg == WM_MOUSELEAVE)
    {
        HWND tip = reinterpret_cast<HWND>(id);
        // The tooltip may already be gone while the subclass is still in place.
        if (IsWindow(tip))
        {
            MSG m{};
            m.hwnd = hwnd;
            m.message = msg;
            m.wParam = wParam;
            m.lParam = lParam;
            if (msg == WM_MOUSELEAVE)
            {
                // Leaving the window is a move to no tool.
                m.message = WM_MOUSEMOVE;
                m.lParam = MAKELPARAM(static_cast<WORD>(-30000), static_cast<WORD>(-30000));
            }
            SendMessage(tip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&m));
        }
    }
    // Passed on in every case, so the tool's window still handles its own mouse messages.
    return DefSubclassProc(hwnd, msg, wParam, lParam);
}

} // namespace

void RegisterToolTipClass()
{
    RegisterControlClass(TOOLTIPS_CLASS, ControlProc<ToolTipControl>, CS_DBLCLKS | CS_SAVEBITS,
                         IDC_ARROW);
}

} // namespace pelvar::win
