// Window data: text, dialog item text and numbers, properties and window longs.
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/win/user/qt/WinCore.h"
#include "platform/win/user/qt/WinWidget.h"

using namespace pelvar::win;

// Keeps the data a window carries: its text, named properties, styles and window longs. Text
// travels by message to the window procedure, while properties and longs are read and written
// straight in the WindowRec that Win looks up. The dialog item functions find the control with
// GetDlgItem and then go through the plain text or message functions. For windows of other
// processes, the getters of text, properties and longs ask through ForeignCall, and the setters
// work on the records Win finds. A message handler may destroy the window, so a record used after
// SendMessage has to be looked up again.
BOOL SetWindowText(HWND hWnd, LPCTSTR lpString)
{
    if (!Win(hWnd))
        return FALSE;
    // A null string is sent as an empty one, so the window procedure gets a pointer it can read.
    return SendMessage(hWnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(lpString ? lpString : ""))
               ? TRUE
               : FALSE;
}

int GetWindowText(HWND hWnd, LPTSTR lpString, int nMaxCount)
{
    if (IsForeignWindow(hWnd) && lpString && nMaxCount > 0)
    {
        std::string text;
        ForeignCall(kCallGetText, hWnd, 0, &text);
        // One place is kept for the terminator: "Hello" with nMaxCount 4 copies "Hel", puts the 0
        // at index 3 and returns 3.
        const int n = std::min<int>(static_cast<int>(text.size()), nMaxCount - 1);
        std::memcpy(lpString, text.data(), static_cast<size_t>(n));
        lpString[n] = 0;
        return n;
    }
    if (!Win(hWnd) || !lpString || nMaxCount <= 0)
        return 0;
    // Terminated before the message, so a window procedure that writes nothing still leaves the
    // caller an empty string.
    lpString[0] = 0;
    return static_cast<int>(
        SendMessage(hWnd, WM_GETTEXT, nMaxCount, reinterpret_cast<LPARAM>(lpString)));
}

int GetWindowTextLength(HWND hWnd)
{
    // The same request as for the text, but with no string to fill: its result is taken as the
    // length.
    if (IsForeignWindow(hWnd))
        return static_cast<int>(ForeignCall(kCallGetText, hWnd, 0, nullptr));
    if (!Win(hWnd))
        return 0;
    return static_cast<int>(SendMessage(hWnd, WM_GETTEXTLENGTH, 0, 0));
}

BOOL SetDlgItemText(HWND hDlg, int id, LPCTSTR lpString)
{
    return SetWindowText(GetDlgItem(hDlg, id), lpString);
}

UINT GetDlgItemText(HWND hDlg, int id, LPTSTR lpString, int cchMax)
{
    HWND c = GetDlgItem(hDlg, id);
    if (!c)
    {
        // The buffer is emptied even when the control is missing, which GetDlgItemInt needs: it
        // parses the buffer without looking at the returned length.
        if (lpString && cchMax > 0)
            lpString[0] = 0;
        return 0;
    }
    return static_cast<UINT>(GetWindowText(c, lpString, cchMax));
}

BOOL SetDlgItemInt(HWND hDlg, int id, UINT uValue, BOOL bSigned)
{
    char buf[32];
    // The same bits print differently: 0xFFFFFFFF gives "-1" when signed and "4294967295" when
    // not.
    if (bSigned)
        snprintf(buf, sizeof buf, "%d", static_cast<int>(uValue));
    else
        snprintf(buf, sizeof buf, "%u", uValue);
    return SetDlgItemText(hDlg, id, buf);
}

// Reads the control's text as a decimal number, with blanks and tabs allowed on both sides. On
// failure it returns 0, which a real 0 also gives, so a caller that must tell them apart needs
// lpTranslated.
UINT GetDlgItemInt(HWND hDlg, int id, BOOL* lpTranslated, BOOL bSigned)
{
    char buf[64];
    GetDlgItemText(hDlg, id, buf, sizeof buf);
    char* p = buf;
    while (*p == ' ' || *p == '\t')
        ++p;
    char* end = nullptr;
    // strtoll and strtoull set errno on overflow but do not clear it on success, so an old error
    // would make a good number fail.
    errno = 0;
    long long v = bSigned ? strtoll(p, &end, 10) : static_cast<long long>(strtoull(p, &end, 10));
    while (end && (*end == ' ' || *end == '\t'))
        ++end;
    // Something must have been parsed, nothing but blanks may follow it, and the value must fit 32
    // bits: "12 " passes, while "12x" and an empty text fail. The check for '-' is needed beside
    // the range, because strtoull negates modulo 2^64: "-18446744073709551615" comes out as 1,
    // which is in range.
    bool ok = end && end != p && *end == 0 && errno == 0 &&
              (bSigned ? (v >= INT32_MIN && v <= INT32_MAX) : (v >= 0 && v <= UINT32_MAX)) &&
              (bSigned || *p != '-');
    if (lpTranslated)
        *lpTranslated = ok ? TRUE : FALSE;
    return ok ? static_cast<UINT>(v) : 0;
}

LRESULT SendDlgItemMessage(HWND hDlg, int id, UINT Msg, WPARAM wParam, LPARAM lParam)
{
    HWND c = GetDlgItem(hDlg, id);
    return c ? SendMessage(c, Msg, wParam, lParam) : 0;
}

namespace
{

std::string PropKey(LPCTSTR s)
{
    // An integer atom is a small number in place of a pointer and must not be read as a string.
    // Atom 5 gets the key "#5".
    if (IS_INTRESOURCE(s))
        return "#" + std::to_string(reinterpret_cast<ULONG_PTR>(s));
    return FoldName(s);
}

} // namespace

BOOL SetProp(HWND hWnd, LPCTSTR lpString, HANDLE hData)
{
    WindowRec* w = Win(hWnd);
    if (!w || !lpString)
        return FALSE;
    std::string k = PropKey(lpString);
    // An existing key has its value replaced, so the list holds one entry per key and GetProp and
    // RemoveProp can stop at the first match.
    for (auto& p : w->props)
        if (p.first == k)
        {
            p.second = hData;
            return TRUE;
        }
    w->props.emplace_back(k, hData);
    return TRUE;
}

HANDLE GetProp(HWND hWnd, LPCTSTR lpString)
{
    if (IsForeignWindow(hWnd))
    {
        if (!lpString || IS_INTRESOURCE(lpString))
            return nullptr; // atoms are per process
        ForeignCallMore more;
        more.name = lpString;
        return reinterpret_cast<HANDLE>(ForeignCall(kCallGetProp, hWnd, 0, nullptr, more));
    }
    WindowRec* w = Win(hWnd);
    if (!w || !lpString)
        return nullptr;
    std::string k = PropKey(lpString);
    for (auto& p : w->props)
        if (p.first == k)
            return p.second;
    return nullptr;
}

HANDLE RemoveProp(HWND hWnd, LPCTSTR lpString)
{
    WindowRec* w = Win(hWnd);
    if (!w || !lpString)
        return nullptr;
    std::string k = PropKey(lpString);
    for (auto it = w->props.begin(); it != w->props.end(); ++it)
        if (it->first == k)
        {
            // The handle is saved before the erase makes the iterator invalid. It goes back to the
            // caller and is not freed here.
            HANDLE h = it->second;
            w->props.erase(it);
            return h;
        }
    return nullptr;
}

LONG_PTR GetWindowLongPtr(HWND hWnd, int nIndex)
{
    if (IsForeignWindow(hWnd))
        return ForeignCall(kCallGetWindowLong, hWnd, nIndex, nullptr);
    WindowRec* w = Win(hWnd);
    if (!w)
    {
        SetLastError(1400);
        return 0;
    }
    switch (nIndex)
    {
    case GWLP_WNDPROC:
        return reinterpret_cast<LONG_PTR>(w->proc);
    case GWLP_HINSTANCE:
        return reinterpret_cast<LONG_PTR>(w->hInstance);
    case GWLP_HWNDPARENT:
        // One index serves two relations: a child reports its parent, another window its owner.
        return reinterpret_cast<LONG_PTR>((w->style & WS_CHILD) ? w->parent : w->owner);
    case GWL_STYLE:
        // Going through LONG extends the sign, so a style with the top bit set, such as
        // 0x80000000, comes back as -2147483648.
        return static_cast<LONG_PTR>(static_cast<LONG>(w->style));
    case GWL_EXSTYLE:
        return static_cast<LONG_PTR>(static_cast<LONG>(w->exStyle));
    case GWLP_USERDATA:
        return w->userData;
    case GWLP_ID:
        return w->id;
    }
    // The dialog indexes are not negative and would also match offsets into the extra bytes, so
    // for a dialog they are tried first.
    if (w->isDialog)
    {
        if (nIndex == DWLP_MSGRESULT)
            return w->dlgMsgResult;
        if (nIndex == DWLP_DLGPROC)
            return reinterpret_cast<LONG_PTR>(w->dlgProc);
        if (nIndex == DWLP_USER)
            return w->dlgUser;
    }
    // Extra bytes are read at the widest size that fits. With 12 bytes, an 8-byte LONG_PTR and a
    // 4-byte LONG, index 4 reads eight bytes, index 8 reads four, and index 9 is an error. memcpy
    // is used because the index need not be aligned.
    if (nIndex >= 0 && static_cast<size_t>(nIndex) + sizeof(LONG_PTR) <= w->extra.size())
    {
        LONG_PTR v;
        std::memcpy(&v, w->extra.data() + nIndex, sizeof v);
        return v;
    }
    if (nIndex >= 0 && static_cast<size_t>(nIndex) + sizeof(LONG) <= w->extra.size())
    {
        LONG v;
        std::memcpy(&v, w->extra.data() + nIndex, sizeof v);
        return v;
    }
    SetLastError(1413); // ERROR_INVALID_INDEX
    return 0;
}

namespace
{

// Brings the widget in line with the style bits that differ from the old style. The record must
// already hold the new style.
void ApplyStyleChange(WindowRec* w, DWORD oldStyle)
{
    DWORD changed = oldStyle ^ w->style;
    if (changed & WS_VISIBLE && w->widget)
        w->widget->setVisible((w->style & WS_VISIBLE) != 0);
    if (changed & WS_DISABLED && w->widget)
        w->widget->setEnabled(!(w->style & WS_DISABLED));
}

void ApplyExStyleChange(WindowRec* w, DWORD oldEx)
{
    DWORD changed = oldEx ^ w->exStyle;
    if (!w->widget)
        return;
    if (changed & WS_EX_LAYERED)
    {
        w->widget->setAttribute(Qt::WA_TranslucentBackground, (w->exStyle & WS_EX_LAYERED) != 0);
        ResizeBacking(w);
        ApplyLayeredOpacity(w);
    }
    // The styles a top-level window gives the window system at its creation, given again when
    // they change after it (a flag change hides the native window: shown again if it was).
    const struct
    {
        DWORD exStyle;
        Qt::WindowType flag;
    } kSystemFlags[] = {
        {WS_EX_TRANSPARENT, Qt::WindowTransparentForInput},
        {WS_EX_NOACTIVATE, Qt::WindowDoesNotAcceptFocus},
    };
    for (const auto& f : kSystemFlags)
    {
        if (!(changed & f.exStyle) || (w->style & WS_CHILD))
            continue;
        // Read before the flag changes, because setWindowFlag hides the widget and the answer
        // would then be false.
        const bool vis = w->widget->isVisible();
        w->widget->setWindowFlag(f.flag, (w->exStyle & f.exStyle) != 0);
        if (vis)
            w->widget->show();
    }
}

} // namespace

LONG_PTR SetWindowLongPtr(HWND hWnd, int nIndex, LONG_PTR v)
{
    WindowRec* w = Win(hWnd);
    if (!w)
    {
        SetLastError(1400);
        return 0;
    }
    LONG_PTR old = GetWindowLongPtr(hWnd, nIndex);
    switch (nIndex)
    {
    case GWLP_WNDPROC:
        w->proc = reinterpret_cast<WNDPROC>(v);
        return old;
    case GWLP_HINSTANCE:
        w->hInstance = reinterpret_cast<HINSTANCE>(v);
        return old;
    case GWLP_HWNDPARENT:
        // For a child this index changes nothing. For other windows the new owner is taken through
        // TopLevelOf, so passing a control makes its top-level window the owner.
        if (!(w->style & WS_CHILD))
            w->owner = TopLevelOf(reinterpret_cast<HWND>(v));
        return old;
    case GWL_STYLE:
    case GWL_EXSTYLE:
    {
        STYLESTRUCT ss{static_cast<DWORD>(old), static_cast<DWORD>(v)};
        // The handler gets a pointer to ss and may change styleNew, so the style is stored from ss
        // afterwards and not from v.
        SendMessage(hWnd, WM_STYLECHANGING, static_cast<WPARAM>(nIndex),
                    reinterpret_cast<LPARAM>(&ss));
        if (!(w = Win(hWnd)))
            return old;
        if (nIndex == GWL_STYLE)
        {
            DWORD prev = w->style;
            // WS_CHILD cannot change after creation.
            w->style = (ss.styleNew & ~WS_CHILD) | (prev & WS_CHILD);
            ApplyStyleChange(w, prev);
        }
        else
        {
            DWORD prev = w->exStyle;
            // The topmost bit keeps its old value here, because it goes together with the place in
            // the z-order and PlaceInZOrder changes both.
            w->exStyle = (ss.styleNew & ~WS_EX_TOPMOST) | (prev & WS_EX_TOPMOST);
            ApplyExStyleChange(w, prev);
        }
        SendMessage(hWnd, WM_STYLECHANGED, static_cast<WPARAM>(nIndex),
                    reinterpret_cast<LPARAM>(&ss));
        return old;
    }
    case GWLP_USERDATA:
        w->userData = v;
        return old;
    case GWLP_ID:
        w->id = v;
        return old;
    }
    if (w->isDialog)
    {
        if (nIndex == DWLP_MSGRESULT)
        {
            w->dlgMsgResult = v;
            return old;
        }
        if (nIndex == DWLP_DLGPROC)
        {
            w->dlgProc = reinterpret_cast<DLGPROC>(v);
            return old;
        }
        if (nIndex == DWLP_USER)
        {
            w->dlgUser = v;
            return old;
        }
    }
    if (nIndex >= 0 && static_cast<size_t>(nIndex) + sizeof(LONG_PTR) <= w->extra.size())
    {
        std::memcpy(w->extra.data() + nIndex, &v, sizeof v);
        return old;
    }
    if (nIndex >= 0 && static_cast<size_t>(nIndex) + sizeof(LONG) <= w->extra.size())
    {
        // Where just four bytes are left, the low 32 bits of the value are stored.
        LONG l = static_cast<LONG>(v);
        std::memcpy(w->extra.data() + nIndex, &l, sizeof l);
        return old;
    }
    SetLastError(1413);
    return 0;
}
