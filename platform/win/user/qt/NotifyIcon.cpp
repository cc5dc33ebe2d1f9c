// Tray icons on QSystemTrayIcon.
#include <QGuiApplication>
#include <QIcon>
#include <QPixmap>
#include <QSystemTrayIcon>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>

#include "platform/win/user/GuiApplication.h"
#include "platform/win/user/NotifyIcon.h"
#include "platform/win/user/qt/WinCore.h"

using namespace pelvar::win;

namespace
{

// Keeps the tray icons a program makes through Shell_NotifyIcon in one list and shows them through
// QSystemTrayIcon. A call finds its record by window and id, Take copies the flagged fields into
// it, and Apply passes the record on to Qt. In the other direction Qt's signals run through
// Deliver, which looks the record up again and posts the program's callback message to the owning
// window. Records are kept even where there is no tray, so the list can still be read and events
// simulated.
struct TrayIcon
{
    pelvar::TrayIconState state{};
    std::unique_ptr<QSystemTrayIcon> qt;
};

// Records are held by pointer, so what Find returns stays good while the list grows and ends only
// when that icon is erased.
std::vector<std::unique_ptr<TrayIcon>> g_icons;

TrayIcon* Find(HWND hwnd, UINT id)
{
    for (auto& t : g_icons)
        if (t->state.hwnd == hwnd && t->state.id == id)
            return t.get();
    return nullptr;
}

// A text field of at most n bytes that need not be terminated.
std::string Field(const char* p, size_t n)
{
    return std::string(p, strnlen(p, n));
}

// The end argument is the offset just past a field. A caller with an older, shorter record sets a
// smaller cbSize, and fields beyond it must not be read.
bool Has(const NOTIFYICONDATA* d, size_t end)
{
    return d->cbSize >= end;
}

void Notify(const pelvar::TrayIconState& s, UINT mouseMsg)
{
    // Posted rather than sent, so the program's handler runs from its message loop and not inside
    // Qt's signal.
    if (s.callbackMessage && IsWindow(s.hwnd))
        PostMessage(s.hwnd, s.callbackMessage, s.id, mouseMsg);
}

void Deliver(HWND hwnd, UINT id, UINT mouseMsg)
{
    TrayIcon* t = Find(hwnd, id);
    if (!t)
        return;
    switch (mouseMsg)
    {
    // Qt reports a click as one event, while programs may wait for the press or the release, so
    // one click becomes a down and up pair.
    case WM_LBUTTONUP:
        Notify(t->state, WM_LBUTTONDOWN);
        Notify(t->state, WM_LBUTTONUP);
        break;
    case WM_RBUTTONUP:
        Notify(t->state, WM_RBUTTONDOWN);
        Notify(t->state, WM_RBUTTONUP);
        break;
    default:
        Notify(t->state, mouseMsg);
    }
}

QIcon IconFor(const TrayIcon&)
{
    // The program's icons are not images yet here: the tray shows the application's icon, or a
    // plain square.
    QIcon icon = QGuiApplication::windowIcon();
    if (icon.isNull())
    {
        QPixmap pm(16, 16);
        pm.fill(QColor(0xC0, 0x30, 0x30));
        icon = QIcon(pm);
    }
    return icon;
}

void Apply(TrayIcon& t, bool balloon)
{
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        return; // no tray here: kept, not shown
    // Made at the first Apply that finds a tray, so an icon added without one can still appear at
    // a later NIM_MODIFY.
    if (!t.qt)
    {
        t.qt = std::make_unique<QSystemTrayIcon>();
        const HWND hwnd = t.state.hwnd;
        const UINT id = t.state.id;
        // The handlers capture the window and id, not the record; Deliver then does nothing when
        // the icon is no longer in the list.
        QObject::connect(t.qt.get(), &QSystemTrayIcon::activated,
                         [hwnd, id](QSystemTrayIcon::ActivationReason r)
                         {
                             if (r == QSystemTrayIcon::Trigger)
                                 Deliver(hwnd, id, WM_LBUTTONUP);
                             else if (r == QSystemTrayIcon::DoubleClick)
                                 Deliver(hwnd, id, WM_LBUTTONDBLCLK);
                             else if (r == QSystemTrayIcon::Context)
                                 Deliver(hwnd, id, WM_RBUTTONUP);
                         });
        QObject::connect(t.qt.get(), &QSystemTrayIcon::messageClicked,
                         [hwnd, id] { Deliver(hwnd, id, NIN_BALLOONUSERCLICK); });
    }
    t.qt->setIcon(IconFor(t));
    t.qt->setToolTip(FromGbk(t.state.tip.c_str()));
    t.qt->show();
    t.state.shown = true;
    // The text stays in the record, but the balloon opens only for a call that brought it, so a
    // later change of tip does not show it again.
    if (balloon && !t.state.balloonText.empty())
    {
        QSystemTrayIcon::MessageIcon kind = QSystemTrayIcon::NoIcon;
        // The low four bits hold the icon kind. NIIF_INFO with NIIF_NOSOUND is 0x11, and masking
        // leaves 1, the information icon.
        switch (t.state.balloonFlags & 0x0F)
        {
        case NIIF_INFO:
            kind = QSystemTrayIcon::Information;
            break;
        case NIIF_WARNING:
            kind = QSystemTrayIcon::Warning;
            break;
        case NIIF_ERROR:
            kind = QSystemTrayIcon::Critical;
            break;
        }
        t.qt->showMessage(FromGbk(t.state.balloonTitle.c_str()),
                          FromGbk(t.state.balloonText.c_str()), kind);
    }
}

// Takes the fields the flags name, as far as the record's size reaches.
bool Take(TrayIcon& t, const NOTIFYICONDATA* d)
{
    const UINT f = d->uFlags;
    if (f & NIF_MESSAGE)
        t.state.callbackMessage = d->uCallbackMessage;
    if (f & NIF_ICON)
        t.state.icon = d->hIcon;
    if (f & NIF_TIP)
    {
        // In the oldest record layout the tip has 64 bytes; reading the full field there would run
        // past the caller's record.
        const bool v1 = !Has(d, offsetof(NOTIFYICONDATA, szTip) + sizeof d->szTip);
        t.state.tip = Field(d->szTip, v1 ? 64 : sizeof d->szTip);
    }
    // dwInfoFlags is the last balloon field, four bytes long, so a record that reaches its end
    // holds the text and title too.
    const bool balloon = (f & NIF_INFO) && Has(d, offsetof(NOTIFYICONDATA, dwInfoFlags) + 4);
    if (balloon)
    {
        t.state.balloonText = Field(d->szInfo, sizeof d->szInfo);
        t.state.balloonTitle = Field(d->szInfoTitle, sizeof d->szInfoTitle);
        t.state.balloonFlags = d->dwInfoFlags;
    }
    return balloon;
}

} // namespace

BOOL Shell_NotifyIcon(DWORD dwMessage, PNOTIFYICONDATA d)
{
    if (!d || d->cbSize < NOTIFYICONDATA_V1_SIZE)
        return FALSE;
    pelvar::EnsureGuiApplication();
    TrayIcon* t = Find(d->hWnd, d->uID);
    switch (dwMessage)
    {
    case NIM_ADD:
    {
        // A second add for the same window and id fails and leaves the existing icon as it was.
        if (t)
            return FALSE;
        auto icon = std::make_unique<TrayIcon>();
        icon->state.hwnd = d->hWnd;
        icon->state.id = d->uID;
        const bool balloon = Take(*icon, d);
        Apply(*icon, balloon);
        g_icons.push_back(std::move(icon));
        return TRUE;
    }
    case NIM_MODIFY:
    {
        if (!t)
            return FALSE;
        Apply(*t, Take(*t, d));
        return TRUE;
    }
    case NIM_DELETE:
    {
        if (!t)
            return FALSE;
        // Erasing the record also destroys its QSystemTrayIcon, which takes the icon out of the
        // tray; t must not be used afterwards.
        g_icons.erase(std::find_if(g_icons.begin(), g_icons.end(),
                                   [t](const std::unique_ptr<TrayIcon>& p)
                                   { return p.get() == t; }));
        return TRUE;
    }
    case NIM_SETFOCUS:
    case NIM_SETVERSION:
        return t ? TRUE : FALSE;
    default:
        return FALSE;
    }
}

namespace pelvar
{

namespace
{
// Empty means that Qt is asked. A value changes only the answer of HasSystemTray, as Apply asks Qt
// directly.
std::optional<bool> g_trayForTesting;
}

bool HasSystemTray()
{
    if (g_trayForTesting)
        return *g_trayForTesting;
    EnsureGuiApplication();
    return QSystemTrayIcon::isSystemTrayAvailable();
}

void SetSystemTrayForTesting(std::optional<bool> present)
{
    g_trayForTesting = present;
}

std::vector<TrayIconState> TrayIcons()
{
    std::vector<TrayIconState> out;
    for (auto& t : g_icons)
        out.push_back(t->state);
    return out;
}

// Takes the same way as a real click. TRUE means the icon exists, not that a message was posted:
// an icon without a callback message posts none.
BOOL SimulateTrayEvent(HWND hwnd, UINT id, UINT mouseMsg)
{
    if (!Find(hwnd, id))
        return FALSE;
    Deliver(hwnd, id, mouseMsg);
    return TRUE;
}

} // namespace pelvar
