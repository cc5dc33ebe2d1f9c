// The clipboard: text between the program (GBK, CR LF) and the desktop (Unicode, LF).
#include <QClipboard>
#include <QGuiApplication>

#include <cstring>
#include <vector>

#include "platform/win/user/GuiApplication.h"
#include "platform/win/kernel/LocalMemory.h"
#include "platform/win/user/qt/WinCore.h"

using namespace pelvar::win;

namespace
{

// Win32 clipboard calls carried out on Qt's clipboard, for text only. OpenClipboard raises one
// process-wide flag, and setting, getting or emptying fails until it is up; asking whether a
// format is available needs no open. Outgoing text is decoded to a QString with LF line ends.
// Incoming text is expanded to CR LF, encoded for the format asked for and copied into a fresh
// global block, which stays on a list until the clipboard is closed or emptied.
bool g_open = false;
// The blocks GetClipboardData handed out; they live until the clipboard is closed.
std::vector<HGLOBAL> g_given;

QClipboard* Board()
{
    pelvar::EnsureGuiApplication();
    return QGuiApplication::clipboard();
}

void FreeGiven()
{
    for (HGLOBAL h : g_given)
        GlobalFree(h);
    g_given.clear();
}

// The size must already include the terminator, as nothing is appended here.
HANDLE Give(const void* data, size_t bytes)
{
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, bytes);
    if (!h)
        return nullptr;
    std::memcpy(GlobalLock(h), data, bytes);
    g_given.push_back(h);
    return h;
}

} // namespace

BOOL OpenClipboard(HWND)
{
    if (g_open)
    {
        SetLastError(5); // ERROR_ACCESS_DENIED: someone has it open
        return FALSE;
    }
    g_open = true;
    return TRUE;
}

BOOL CloseClipboard()
{
    if (!g_open)
        return FALSE;
    g_open = false;
    // Handles from GetClipboardData are dead after this, so callers must copy the text first.
    FreeGiven();
    return TRUE;
}

BOOL EmptyClipboard()
{
    if (!g_open)
        return FALSE;
    FreeGiven();
    Board()->clear();
    return TRUE;
}

HANDLE SetClipboardData(UINT uFormat, HANDLE hMem)
{
    if (!g_open || !hMem)
        return nullptr;
    const char* p = static_cast<const char*>(GlobalLock(hMem));
    const size_t size = GlobalSize(hMem);
    QString text;
    if (uFormat == CF_TEXT || uFormat == CF_OEMTEXT)
        text = FromGbk(p, static_cast<int>(strnlen(p, size)));
    else if (uFormat == CF_UNICODETEXT)
    {
        const auto* u = reinterpret_cast<const char16_t*>(p);
        size_t n = 0;
        // The block size bounds the scan, so unterminated text stops at its end: 10 bytes give at
        // most 5 units.
        while (n < size / 2 && u[n])
            ++n;
        text = QString::fromUtf16(u, static_cast<qsizetype>(n));
    }
    else
        return nullptr;
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    Board()->setText(text);
    GlobalFree(hMem); // the clipboard owns it now; its text is copied
    return hMem;
}

HANDLE GetClipboardData(UINT uFormat)
{
    if (!g_open)
        return nullptr;
    QString text = Board()->text();
    if (text.isEmpty())
        return nullptr;
    // Folding to LF first keeps an existing CR LF from growing into CR CR LF on the next line.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    if (uFormat == CF_TEXT || uFormat == CF_OEMTEXT)
    {
        const std::string gbk = ToGbk(text);
        return Give(gbk.c_str(), gbk.size() + 1);
    }
    // Two bytes a unit plus the terminator: "ab" takes 6 bytes.
    if (uFormat == CF_UNICODETEXT)
        return Give(text.utf16(), (static_cast<size_t>(text.size()) + 1) * 2);
    return nullptr;
}

BOOL IsClipboardFormatAvailable(UINT format)
{
    if (format != CF_TEXT && format != CF_OEMTEXT && format != CF_UNICODETEXT)
        return FALSE;
    return Board()->text().isEmpty() ? FALSE : TRUE;
}
