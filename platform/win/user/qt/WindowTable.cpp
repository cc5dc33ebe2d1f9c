// The window and class tables.
#include <QApplication>
#include <QThread>

#include <atomic>
#include <map>
#include <mutex>
#include <unordered_set>

#include "platform/win/user/GuiApplication.h"
#include "platform/win/user/qt/WinCore.h"
#include "platform/win/user/qt/WinWidget.h"

namespace pelvar::win
{

namespace
{

// Windows are created and used on the UI thread; other threads only ask whether a handle is
// alive (to post to it), under this lock.
std::mutex g_tableLock;
// Each record is owned here under its own hwnd. Changes are made under g_tableLock on the UI
// thread, so lookups on that thread can read without it.
std::unordered_map<HWND, std::unique_ptr<WindowRec>> g_windows;
std::vector<HWND> g_topLevels;

std::mutex g_classLock;
std::map<std::string, std::shared_ptr<ClassRec>> g_classes;
// Atoms stay in the low word, which lets IS_INTRESOURCE tell one from a name pointer: the first
// class gets 0xC000, the next 0xC001.
ATOM g_nextAtom = 0xC000;

} // namespace

// False as long as no application object exists, so Win() finds no window before then.
bool IsUiThread()
{
    QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

// The pointer is borrowed from the table and dies with RemoveWindowRecord; keep the handle, not
// the pointer, across code that may destroy windows.
WindowRec* Win(HWND h)
{
    if (!h || !IsUiThread())
        return nullptr;
    return WinOnUiThread(h);
}

// Checks neither the thread nor takes the lock, so the caller must already be on the UI thread.
WindowRec* WinOnUiThread(HWND h)
{
    auto it = g_windows.find(h);
    if (it == g_windows.end() || !it->second)
        return nullptr;
    return it->second.get();
}

// Hands out no record, because off the UI thread the window may be destroyed as soon as the lock
// is released.
bool IsLiveWindow(HWND h)
{
    if (!h)
        return false;
    std::lock_guard<std::mutex> lock(g_tableLock);
    auto it = g_windows.find(h);
    return it != g_windows.end();
}

std::vector<HWND>& TopLevels()
{
    return g_topLevels;
}

WindowRec* AddWindowRecord(std::unique_ptr<WindowRec> rec)
{
    static uintptr_t nextHandle = 0x10020;
    // Handles only go up, so a stale one does not come to name a newer window: the first is
    // 0x10024, then 0x10028.
    nextHandle += 4;
    rec->hwnd = reinterpret_cast<HWND>(nextHandle);
    // Taken before the move below empties rec; the record itself keeps its address inside the map.
    WindowRec* raw = rec.get();
    std::lock_guard<std::mutex> lock(g_tableLock);
    g_windows.emplace(raw->hwnd, std::move(rec));
    return raw;
}

void RemoveWindowRecord(HWND h)
{
    // Declared outside the locked block so that the record is destroyed after the unlock. Its
    // destructor may then ask about handles without locking the same mutex twice, and the handle
    // is already gone from the table.
    std::unique_ptr<WindowRec> dead;
    {
        std::lock_guard<std::mutex> lock(g_tableLock);
        auto it = g_windows.find(h);
        if (it == g_windows.end())
            return;
        dead = std::move(it->second);
        g_windows.erase(it);
    }
}

// A copy in no particular order, so the caller can create or destroy windows while walking it;
// look each handle up again before use.
std::vector<HWND> AllWindows()
{
    std::vector<HWND> out;
    out.reserve(g_windows.size());
    for (auto& kv : g_windows)
        out.push_back(kv.first);
    return out;
}

// Adds up positions through the parents until the first window without WS_CHILD, whose client
// offset is added last. A child at (10,20) in a top-level window at (100,50) with client offset
// (8,30) gives (118,100).
QPoint ScreenOrigin(const WindowRec* w)
{
    QPoint p;
    while (w)
    {
        p += w->rect.topLeft();
        if (!(w->style & WS_CHILD))
        {
            p += ClientOffset(w);
            break;
        }
        // A parent that cannot be found ends the walk, and the sum so far is returned.
        w = Win(w->parent);
    }
    return p;
}

QPoint WindowOrigin(const WindowRec* w)
{
    // For a top-level window the offset added by ScreenOrigin cancels out, leaving the corner of
    // its rect.
    return ScreenOrigin(w) - ClientOffset(w);
}

// A window counts as visible only if it and its ancestors up to the top-level one have WS_VISIBLE
// and redraw on. A child whose chain breaks before a top-level window is not visible.
bool IsVisibleChain(const WindowRec* w)
{
    while (w)
    {
        if (!(w->style & WS_VISIBLE) || !w->redraw)
            return false;
        if (!(w->style & WS_CHILD))
            return true;
        w = Win(w->parent);
    }
    return false;
}

// Ignores the parents, so a child of a hidden window can still answer true here while
// IsVisibleChain answers false.
bool IsShownItself(const WindowRec* w)
{
    return (w->style & WS_VISIBLE) && w->redraw;
}

// A child whose parent is gone is returned as its own top; an unknown handle gives null.
HWND TopLevelOf(HWND h)
{
    WindowRec* w = Win(h);
    while (w && (w->style & WS_CHILD))
    {
        WindowRec* p = Win(w->parent);
        if (!p)
            break;
        w = p;
    }
    return w ? w->hwnd : nullptr;
}

// ---- classes ----

std::shared_ptr<ClassRec> FindClass(LPCTSTR name)
{
    std::lock_guard<std::mutex> lock(g_classLock);
    // Must be tested before the text lookup: an atom is a small number in a pointer, and FoldName
    // would read it as an address.
    if (IS_INTRESOURCE(name))
    {
        ATOM atom = static_cast<ATOM>(reinterpret_cast<ULONG_PTR>(name));
        // The map is keyed by folded name, so an atom needs a scan.
        for (auto& kv : g_classes)
            if (kv.second->atom == atom)
                return kv.second;
        return nullptr;
    }
    auto it = g_classes.find(FoldName(name));
    return it == g_classes.end() ? nullptr : it->second;
}

ATOM RegisterClassRecord(std::shared_ptr<ClassRec> cls)
{
    // Held over both the duplicate check and the insert, so two threads cannot register the same
    // name.
    std::lock_guard<std::mutex> lock(g_classLock);
    // The folded name must stay unchanged while registered, since lookup and removal both depend
    // on it.
    cls->key = FoldName(cls->name.c_str());
    if (g_classes.count(cls->key))
    {
        SetLastError(1410); // ERROR_CLASS_ALREADY_EXISTS
        return 0;
    }
    cls->atom = g_nextAtom++;
    // A negative count gives no extra bytes; otherwise they start as zero.
    cls->extra.assign(std::max(0, cls->cbClsExtra), 0);
    g_classes[cls->key] = cls;
    return cls->atom;
}

bool UnregisterClassRecord(LPCTSTR name)
{
    std::shared_ptr<ClassRec> cls = FindClass(name);
    if (!cls)
        return false;
    // Windows hold their class by shared pointer, so comparing pointers finds one still in use.
    for (auto& kv : g_windows)
        if (kv.second && kv.second->cls == cls)
        {
            SetLastError(1412); // ERROR_CLASS_HAS_WINDOWS
            return false;
        }
    // Taken only now because FindClass above locks the same mutex, which cannot be locked twice by
    // one thread.
    std::lock_guard<std::mutex> lock(g_classLock);
    g_classes.erase(cls->key);
    return true;
}

} // namespace pelvar::win

using namespace pelvar::win;

ATOM RegisterClass(const WNDCLASS* wc)
{
    if (!wc || !wc->lpszClassName || IS_INTRESOURCE(wc->lpszClassName))
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    auto cls = std::make_shared<ClassRec>();
    cls->name = wc->lpszClassName;
    cls->style = wc->style;
    cls->proc = wc->lpfnWndProc;
    cls->cbClsExtra = wc->cbClsExtra;
    cls->cbWndExtra = wc->cbWndExtra;
    cls->hInstance = wc->hInstance;
    cls->hIcon = wc->hIcon;
    cls->hCursor = wc->hCursor;
    cls->hbrBackground = wc->hbrBackground;
    // Only a text menu name is kept; a resource number becomes an empty name.
    cls->menuName = (wc->lpszMenuName && !IS_INTRESOURCE(wc->lpszMenuName)) ? wc->lpszMenuName : "";
    return RegisterClassRecord(cls);
}

ATOM RegisterClassEx(const WNDCLASSEX* wc)
{
    if (!wc)
        return 0;
    // Filled by position, so the order must match the fields of WNDCLASS.
    WNDCLASS c{wc->style, wc->lpfnWndProc, wc->cbClsExtra,    wc->cbWndExtra,   wc->hInstance,
               wc->hIcon, wc->hCursor,     wc->hbrBackground, wc->lpszMenuName, wc->lpszClassName};
    ATOM a = RegisterClass(&c);
    if (a)
    {
        // WNDCLASS has no small icon, so it is set on the stored record after registration.
        if (auto cls = FindClass(wc->lpszClassName))
            cls->hIconSm = wc->hIconSm;
    }
    return a;
}

BOOL UnregisterClass(LPCTSTR lpClassName, HINSTANCE)
{
    // The instance is ignored: classes live in one table for the whole process.
    return UnregisterClassRecord(lpClassName) ? TRUE : FALSE;
}

BOOL GetClassInfo(HINSTANCE, LPCTSTR lpClassName, LPWNDCLASS wc)
{
    auto cls = FindClass(lpClassName);
    if (!cls || !wc)
    {
        SetLastError(1411); // ERROR_CLASS_DOES_NOT_EXIST
        return FALSE;
    }
    wc->style = cls->style;
    wc->lpfnWndProc = cls->proc;
    wc->cbClsExtra = cls->cbClsExtra;
    wc->cbWndExtra = cls->cbWndExtra;
    wc->hInstance = cls->hInstance;
    wc->hIcon = cls->hIcon;
    wc->hCursor = cls->hCursor;
    wc->hbrBackground = cls->hbrBackground;
    wc->lpszMenuName = nullptr;
    // Points into the class record, not a copy, so it must not be used after the class is gone.
    wc->lpszClassName = cls->name.c_str();
    return TRUE;
}

BOOL GetClassInfoEx(HINSTANCE hInstance, LPCTSTR lpszClass, LPWNDCLASSEX wcx)
{
    WNDCLASS wc;
    if (!wcx || !GetClassInfo(hInstance, lpszClass, &wc))
        return FALSE;
    wcx->style = wc.style;
    wcx->lpfnWndProc = wc.lpfnWndProc;
    wcx->cbClsExtra = wc.cbClsExtra;
    wcx->cbWndExtra = wc.cbWndExtra;
    wcx->hInstance = wc.hInstance;
    wcx->hIcon = wc.hIcon;
    wcx->hCursor = wc.hCursor;
    wcx->hbrBackground = wc.hbrBackground;
    wcx->lpszMenuName = wc.lpszMenuName;
    wcx->lpszClassName = wc.lpszClassName;
    wcx->hIconSm = FindClass(lpszClass)->hIconSm;
    return TRUE;
}

int GetClassName(HWND hWnd, LPTSTR buf, int nMaxCount)
{
    if (IsForeignWindow(hWnd) && buf && nMaxCount > 0)
    {
        std::string name;
        ForeignCall(kCallClassName, hWnd, 0, &name);
        const int n = std::min<int>(static_cast<int>(name.size()), nMaxCount - 1);
        std::memcpy(buf, name.data(), static_cast<size_t>(n));
        buf[n] = 0;
        return n;
    }
    WindowRec* w = Win(hWnd);
    if (!w || !buf || nMaxCount <= 0)
        return 0;
    // Leaves one place for the terminating zero: "Button" into a buffer of 4 gives "But" and
    // returns 3.
    int n = std::min<int>(static_cast<int>(w->cls->name.size()), nMaxCount - 1);
    std::memcpy(buf, w->cls->name.data(), n);
    buf[n] = 0;
    return n;
}

ULONG_PTR GetClassLongPtr(HWND hWnd, int nIndex)
{
    WindowRec* w = Win(hWnd);
    if (!w)
        return 0;
    ClassRec& c = *w->cls;
    switch (nIndex)
    {
    case GCLP_HBRBACKGROUND:
        return reinterpret_cast<ULONG_PTR>(c.hbrBackground);
    case GCLP_HCURSOR:
        return reinterpret_cast<ULONG_PTR>(c.hCursor);
    case GCLP_HICON:
        return reinterpret_cast<ULONG_PTR>(c.hIcon);
    case GCLP_HICONSM:
        return reinterpret_cast<ULONG_PTR>(c.hIconSm);
    case GCLP_HMODULE:
        return reinterpret_cast<ULONG_PTR>(c.hInstance);
    case GCLP_WNDPROC:
        return reinterpret_cast<ULONG_PTR>(c.proc);
    case GCL_STYLE:
        return c.style;
    case GCL_CBWNDEXTRA:
        return c.cbWndExtra;
    case GCL_CBCLSEXTRA:
        return c.cbClsExtra;
    default:
        // A non-negative index is a byte offset into the class's extra bytes. With 16 bytes and
        // 8-byte values, offset 8 is the last that fits. The copy goes through memcpy because the
        // offset need not be aligned.
        if (nIndex >= 0 && nIndex + sizeof(ULONG_PTR) <= c.extra.size())
        {
            ULONG_PTR v;
            std::memcpy(&v, c.extra.data() + nIndex, sizeof v);
            return v;
        }
    }
    return 0;
}

ULONG_PTR SetClassLongPtr(HWND hWnd, int nIndex, LONG_PTR v)
{
    WindowRec* w = Win(hWnd);
    if (!w)
        return 0;
    // Read before the switch overwrites it, as the old value is the result.
    ULONG_PTR old = GetClassLongPtr(hWnd, nIndex);
    // A reference to the shared record, so the change reaches every window of the class.
    ClassRec& c = *w->cls;
    switch (nIndex)
    {
    case GCLP_HBRBACKGROUND:
        c.hbrBackground = reinterpret_cast<HBRUSH>(v);
        break;
    case GCLP_HCURSOR:
        c.hCursor = reinterpret_cast<HCURSOR>(v);
        break;
    case GCLP_HICON:
        c.hIcon = reinterpret_cast<HICON>(v);
        break;
    case GCLP_HICONSM:
        c.hIconSm = reinterpret_cast<HICON>(v);
        break;
    case GCLP_WNDPROC:
        c.proc = reinterpret_cast<WNDPROC>(v);
        break;
    case GCL_STYLE:
        c.style = static_cast<UINT>(v);
        break;
    default:
        // The module and the two extra-byte counts have no case above; their negative indexes end
        // here and return 0 unchanged.
        if (nIndex >= 0 && nIndex + sizeof(ULONG_PTR) <= c.extra.size())
            std::memcpy(c.extra.data() + nIndex, &v, sizeof v);
        else
            return 0;
    }
    return old;
}

HINSTANCE GetModuleHandle(LPCTSTR)
{
    // Only the address matters: it is a non-null handle, the same on every call whatever name is
    // asked for.
    static char module;
    return reinterpret_cast<HINSTANCE>(&module);
}
