// Pop-up menus: tracked with a QMenu built from the menu table on a real display; on the
// offscreen platform the test hook answers (or the menu is dismissed).
#include <QAction>
#include <QMenu>

#include <cstdio>

#include "platform/win/GuiApplication.h"
#include "platform/win/GuiTesting.h"
#include "platform/win/MenuTable.h"
#include "platform/win/qt/WinCore.h"
#include "platform/win/qt/WinWidget.h"

using namespace pelvar::win;

namespace
{

// Shows one pop-up menu, waits for it to end and turns the pick into a command id.
// TrackPopupMenuEx offers the request to the test hook first; without an answer on a real display,
// Build copies the menu table into a QMenu, whose nested exec loop blocks until it closes. This
// pointer is set just while that loop runs, so it both refuses a second menu and gives EndMenu
// something to close.
QMenu* g_open = nullptr;

void Build(QMenu& q, HMENU h)
{
    pelvar::menu::MenuRec* m = pelvar::menu::Menu(h);
    if (!m)
        return;
    for (const pelvar::menu::MenuItem& it : m->items)
    {
        if (it.flags & MF_SEPARATOR)
        {
            q.addSeparator();
            continue;
        }
        QString text = FromGbk(it.text.c_str());
        // QMenu moves what follows a tab into its shortcut column; with a space, "Open\tF3" stays
        // one caption, "Open F3".
        text.replace(QLatin1Char('\t'), QLatin1Char(' '));
        if (it.flags & MF_POPUP)
        {
            QMenu* sub = q.addMenu(text);
            Build(*sub, it.sub);
            sub->setEnabled(!(it.flags & (MF_GRAYED | MF_DISABLED)));
            continue;
        }
        QAction* a = q.addAction(text);
        // The id travels back as the action's data. A sub-menu's own entry gets none, so
        // TrackPopupMenuEx can tell it from a command.
        a->setData(static_cast<uint>(it.id));
        a->setEnabled(!(it.flags & (MF_GRAYED | MF_DISABLED)));
        if (it.flags & MF_CHECKED)
        {
            a->setCheckable(true);
            a->setChecked(true);
        }
        if (it.flags & MF_DEFAULT)
        {
            QFont f = a->font();
            f.setBold(true);
            a->setFont(f);
        }
    }
}

// Whether a command is an enabled item of the menu or its sub-menus.
bool Enabled(HMENU h, UINT id)
{
    // MF_POPUP counts as refusal too, because such an entry opens a sub-menu and is no command.
    pelvar::menu::Found f = pelvar::menu::Locate(h, id, false);
    return f.menu && !(f.menu->items[f.index].flags & (MF_GRAYED | MF_DISABLED | MF_POPUP));
}

} // namespace

BOOL TrackPopupMenuEx(HMENU hMenu, UINT uFlags, int x, int y, HWND hwnd, LPTPMPARAMS)
{
    pelvar::EnsureGuiApplication();
    if (!pelvar::menu::Menu(hMenu) || g_open)
        return FALSE;
    bool notify = !(uFlags & TPM_NONOTIFY);
    if (notify && Win(hwnd))
    {
        SendMessage(hwnd, WM_ENTERMENULOOP, TRUE, 0);
        SendMessage(hwnd, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(hMenu), MAKELPARAM(0, 0));
    }
    UINT chosen = 0;
    pelvar::ModalRequest req{pelvar::ModalKind::Menu,        0,  hwnd,
                             pelvar::menu::ItemsText(hMenu), {}, uFlags};
    req.menu = hMenu;
    req.pt = POINT{x, y};
    INT_PTR answer = 0;
    if (pelvar::TryAnswerModal(req, answer))
    {
        // Only what a person could pick: an enabled command of this menu.
        UINT id = static_cast<UINT>(answer);
        chosen = (id && Enabled(hMenu, id)) ? id : 0;
    }
    else if (pelvar::IsOffscreenPlatform())
    {
        std::fprintf(stderr, "TrackPopupMenu without an answer on the offscreen platform: "
                             "dismissed\n");
    }
    else
    {
        QWidget* parent = nullptr;
        if (WindowRec* w = Win(TopLevelOf(hwnd)))
            parent = w->widget;
        QMenu menu(parent);
        Build(menu, hMenu);
        QPoint at(x, y);
        QSize size = menu.sizeHint();
        if (uFlags & TPM_RIGHTALIGN)
            at.rx() -= size.width();
        else if (uFlags & TPM_CENTERALIGN)
            at.rx() -= size.width() / 2;
        if (uFlags & TPM_BOTTOMALIGN)
            at.ry() -= size.height();
        else if (uFlags & TPM_VCENTERALIGN)
            at.ry() -= size.height() / 2;
        g_open = &menu;
        QAction* a = menu.exec(at);
        g_open = nullptr;
        if (a && a->data().isValid())
            chosen = a->data().toUInt();
    }
    // The window is looked up again because the menu ran a nested event loop, in which it may have
    // been destroyed.
    if (notify && Win(hwnd))
    {
        SendMessage(hwnd, WM_UNINITMENUPOPUP, reinterpret_cast<WPARAM>(hMenu), 0);
        SendMessage(hwnd, WM_EXITMENULOOP, TRUE, 0);
    }
    // With TPM_RETURNCMD the id itself is the result and no WM_COMMAND follows; 0 means nothing
    // was picked. Otherwise the command is posted, so it is handled after this call has returned.
    if (uFlags & TPM_RETURNCMD)
        return static_cast<BOOL>(chosen);
    if (chosen && Win(hwnd))
        PostMessage(hwnd, WM_COMMAND, MAKEWPARAM(chosen, 0), 0);
    return chosen ? TRUE : FALSE;
}

BOOL EndMenu()
{
    if (!g_open)
        return FALSE;
    // Closing ends the exec loop; TrackPopupMenuEx then clears g_open itself and sends its closing
    // messages.
    g_open->close();
    return TRUE;
}
