// Dialogs: templates, the dialog class, modal loops, keyboard navigation, message boxes.
#include <QApplication>
#include <QEventLoop>

#include <algorithm>
#include <string>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>

#include "platform/win/controls/Controls.h"
#include "platform/win/user/DialogTemplate.h"
#include "platform/win/user/GuiApplication.h"
#include "platform/win/user/GuiTesting.h"
#include "platform/win/user/Resource.h"
#include "platform/win/gdi/qt/GdiCore.h"
#include "platform/win/user/qt/WinCore.h"
#include "platform/win/user/qt/WinWidget.h"

namespace pelvar::win
{

bool QuitPending(int* code);
void PushMsgFilterCode(int code);
void PopMsgFilterCode();

namespace
{

// Guards the template map and the loader. The modal counters and the per-dialog maps below are
// used without it.
std::mutex g_templatesLock;
std::map<UINT, pelvar::DialogTemplate> g_templates;
// Asked only for ids that are not in g_templates.
std::function<bool(UINT, pelvar::DialogTemplate&)> g_templateLoader;
int g_modalDepth = 0;
// A counter, not a flag: each modal loop compares it with the value at its own start, so a request
// ends the loops running now, needs no reset and does not touch later ones.
int g_endAllGeneration = 0;
std::map<HWND, HWND> g_dialogFocus; // last focused control per dialog
// Default button ids set through DM_SETDEFID; no entry means none was set. WM_NCDESTROY removes
// the entry, so that a later window with the same handle value cannot inherit it.
std::map<HWND, int> g_defIds;

void EnsureDialogClass()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    WNDCLASS wc{};
    wc.style = CS_DBLCLKS | CS_SAVEBITS;
    wc.lpfnWndProc = DefDlgProc;
    wc.cbWndExtra = DLGWINDOWEXTRA;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    // The class name Windows itself gives to dialogs, so code that recognises dialogs by class
    // finds these too.
    wc.lpszClassName = "#32770";
    RegisterClass(&wc);
}

// Size in pixels of the font's average character, the base of all dialog units. A null font means
// the system font.
SIZE BaseUnits(HFONT font)
{
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font ? font : GetStockObject(SYSTEM_FONT));
    const char* abc = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    SIZE sz{};
    GetTextExtentPoint32(dc, abc, 52, &sz);
    TEXTMETRIC tm{};
    GetTextMetrics(dc, &tm);
    // The font must be out of the context before that is deleted; it still belongs to the caller.
    SelectObject(dc, old);
    DeleteDC(dc);
    // Average width of the 52 letters, rounded: 364 pixels give 364 / 26 = 14, then (14 + 1) / 2 =
    // 7.
    SIZE r{(sz.cx / 26 + 1) / 2, tm.tmHeight};
    // If measuring yields nothing, 8 by 16 keeps the units above zero; otherwise every control
    // would shrink to no size.
    if (r.cx <= 0)
        r.cx = 8;
    if (r.cy <= 0)
        r.cy = 16;
    return r;
}

// Looks at the control's own style bits only, not at those of its parents. False for a handle that
// no longer exists.
bool IsTabStop(HWND h)
{
    WindowRec* w = Win(h);
    return w && (w->style & WS_TABSTOP) && (w->style & WS_VISIBLE) && !(w->style & WS_DISABLED);
}

void FocusFirst(HWND dlg)
{
    HWND first = GetNextDlgTabItem(dlg, nullptr, FALSE);
    SetFocus(first ? first : dlg);
}

} // namespace

int ModalDepth()
{
    return g_modalDepth;
}

// The wake-up is needed because the loops sleep until an event arrives and would notice the new
// generation only then. Loops ended this way return -1.
void EndAllModalLoops()
{
    ++g_endAllGeneration;
    WakeQueue();
}

void RunModalLoopFor(HWND dlg)
{
    pelvar::RunModalDialogLoop(dlg, MSGF_DIALOGBOX);
}

} // namespace pelvar::win

using namespace pelvar::win;

namespace pelvar
{

void RegisterDialogTemplate(UINT id, const DialogTemplate& t)
{
    std::lock_guard<std::mutex> lock(g_templatesLock);
    g_templates[id] = t;
}

void SetDialogTemplateLoader(std::function<bool(UINT id, DialogTemplate& out)> loader)
{
    std::lock_guard<std::mutex> lock(g_templatesLock);
    g_templateLoader = std::move(loader);
}

// Looks in three places in order: registered templates, the loader, then the program's resources.
// A registered template thus overrides a resource with the same id.
bool FindDialogTemplate(UINT id, DialogTemplate& out)
{
    std::function<bool(UINT, DialogTemplate&)> loader;
    {
        std::lock_guard<std::mutex> lock(g_templatesLock);
        auto it = g_templates.find(id);
        if (it != g_templates.end())
        {
            out = it->second;
            return true;
        }
        // Copied under the lock but called outside it, so a loader may register templates itself
        // without blocking on the mutex.
        loader = g_templateLoader;
    }
    if (loader && loader(id, out))
        return true;
    return LoadDialogResource(MAKEINTRESOURCE(id), out);
}

// Builds the window, its controls and the focus, and shows the dialog only if the template has
// WS_VISIBLE. Messages sent on the way can destroy the window, hence the repeated Win(h) tests;
// null is returned in that case.
HWND CreateDialogFromTemplate(const DialogTemplate& t, HWND hWndParent, DLGPROC proc, LPARAM param,
                              HINSTANCE hInstance)
{
    EnsureGuiApplication();
    EnsureDialogClass();
    HFONT font = nullptr;
    if ((t.style & DS_SETFONT) && !t.fontFace.empty())
    {
        LOGFONT lf{};
        // Points to pixels at 96 dpi, rounded: 9 points give (864 + 36) / 72 = 12. The minus sign
        // asks for character height rather than cell height.
        lf.lfHeight = -((t.pointSize * 96 + 36) / 72);
        lf.lfWeight = FW_NORMAL;
        lf.lfCharSet = DEFAULT_CHARSET;
        // The structure was zeroed, so copying at most LF_FACESIZE - 1 characters leaves the
        // terminator in place.
        std::strncpy(lf.lfFaceName, t.fontFace.c_str(), LF_FACESIZE - 1);
        font = CreateFontIndirect(&lf);
    }
    SIZE base = BaseUnits(font);
    // Horizontal units are quarters of the base width, vertical ones eighths of the base height,
    // both rounded. With a base of 6 by 13, a button of 50 by 14 units becomes 302 / 4 = 75 by 186
    // / 8 = 23 pixels.
    auto px = [&](int v, bool horz)
    { return horz ? (v * base.cx + 2) / 4 : (v * base.cy + 4) / 8; };
    int x = px(t.x, true), y = px(t.y, false), cx = px(t.cx, true), cy = px(t.cy, false);
    const char* cls = t.className.empty() ? "#32770" : t.className.c_str();
    // The template gives the client's size; a frame of the default procedure comes around it.
    const QMargins frame = DefaultDialogFrame(cls, t.style);
    cx += frame.left() + frame.right();
    cy += frame.top() + frame.bottom();
    HWND owner = hWndParent;
    if (!(t.style & WS_CHILD))
    {
        // A popup is owned by a top-level window, so a control handed in as parent is replaced by
        // the window that holds it. A child dialog keeps its parent as given.
        owner = hWndParent ? TopLevelOf(hWndParent) : nullptr;
        // Template coordinates count from the owner's client area unless DS_ABSALIGN makes them
        // screen coordinates.
        if (!(t.style & DS_ABSALIGN) && owner)
        {
            POINT o{0, 0};
            ClientToScreen(owner, &o);
            x += o.x;
            y += o.y;
        }
        // Centring replaces the position computed above, over a visible owner or else in the work
        // area. DS_CENTERMOUSE is treated like DS_CENTER.
        if (t.style & (DS_CENTER | DS_CENTERMOUSE))
        {
            RECT area;
            if (owner && IsWindowVisible(owner))
                GetWindowRect(owner, &area);
            else
                SystemParametersInfo(SPI_GETWORKAREA, 0, &area, 0);
            x = (area.left + area.right - cx) / 2;
            y = (area.top + area.bottom - cy) / 2;
        }
    }
    // Created hidden even for a visible template, so that the controls and WM_INITDIALOG come
    // before anything is shown.
    HWND h = CreateWindowEx(t.exStyle, cls, t.caption.c_str(), t.style & ~WS_VISIBLE, x, y, cx, cy,
                            owner, nullptr, hInstance, nullptr);
    if (!h)
    {
        // No window has taken over the font yet, so it has to be deleted here.
        if (font)
            DeleteObject(font);
        return nullptr;
    }
    WindowRec* w = Win(h);
    w->isDialog = true;
    // Set only after the window exists, so the dialog procedure does not see the messages of its
    // own window's creation.
    w->dlgProc = proc;
    // From here the window owns the font; DefDlgProc deletes it in WM_NCDESTROY.
    w->font = font;
    if (font)
        SendMessage(h, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    for (const DialogItemTemplate& item : t.items)
    {
        // Creating the previous control may have run code that destroyed the dialog.
        if (!Win(h))
            return nullptr;
        // The control's id travels in the menu argument, as is usual for child windows.
        // WS_EX_NOPARENTNOTIFY keeps the dialog from being told of each control.
        HWND c = CreateWindowEx(item.exStyle | WS_EX_NOPARENTNOTIFY, item.className.c_str(),
                                item.text.c_str(), item.style | WS_CHILD, px(item.x, true),
                                px(item.y, false), px(item.cx, true), px(item.cy, false), h,
                                reinterpret_cast<HMENU>(static_cast<intptr_t>(item.id)), hInstance,
                                nullptr);
        if (!c)
        {
            // Controls whose class is not available yet are left out rather than failing the
            // whole dialog.
            std::fprintf(stderr, "dialog: control %d of class \"%s\" could not be created\n",
                         item.id, item.className.c_str());
            continue;
        }
        if (font)
            SendMessage(c, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    }
    if (!Win(h))
        return nullptr;
    HWND first = GetNextDlgTabItem(h, nullptr, FALSE);
    // The procedure gets the first tab stop as wParam. A nonzero answer leaves setting the focus
    // to us; zero means the procedure has dealt with it.
    LRESULT focus = SendMessage(h, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), param);
    if (!Win(h))
        return nullptr;
    if (focus)
    {
        // Looked up again, since the procedure may have hidden, disabled or added controls.
        HWND target = GetNextDlgTabItem(h, nullptr, FALSE);
        // Remembered even while the dialog stays hidden: RunDialogBox takes the control from here
        // once it shows the window.
        g_dialogFocus[h] = target;
        if (t.style & WS_VISIBLE)
            SetFocus(target ? target : h);
    }
    if (t.style & WS_VISIBLE)
        ShowWindow(h, SW_SHOWNORMAL);
    // Showing sends messages too, so the window is checked a last time.
    return Win(h) ? h : nullptr;
}

// Handles events until the dialog has ended and returns the result given to EndDialog. It returns
// -1 if the window was destroyed, a quit is pending or all modal loops were told to end. Showing
// the dialog, disabling the owner and destroying the window are left to the caller.
INT_PTR RunModalDialogLoop(HWND dlg, int msgFilterCode)
{
    WindowRec* w = Win(dlg);
    if (!w)
        return -1;
    ++g_modalDepth;
    PushMsgFilterCode(msgFilterCode);
    int generation = g_endAllGeneration;
    QEventLoop loop;
    INT_PTR result = -1;
    for (;;)
    {
        // Looked up anew each round, because the events handled below may destroy the window and
        // its record.
        w = Win(dlg);
        if (!w)
            break;
        // Tested before waiting, so a dialog that ended before the loop began returns at once.
        if (w->dialogEnded)
        {
            result = w->dialogResult;
            break;
        }
        if (QuitPending(nullptr) || generation != g_endAllGeneration)
            break;
        FireDueTimers();
        // Held back while a widget's event is still being handled further up the stack, since this
        // loop may have been started from inside one.
        if (WidgetEventDepth() == 0)
            FlushZombieWidgets();
        // Sleeps until something happens. EndDialog and EndAllModalLoops wake the queue so that
        // the tests above run again.
        loop.processEvents(QEventLoop::WaitForMoreEvents);
    }
    // Each way out of the loop is a break, so the filter code and the depth are always taken back
    // here.
    PopMsgFilterCode();
    --g_modalDepth;
    return result;
}

// True means the dialog is settled and must not be shown or run; false means no answer was
// available and the caller runs the loop.
bool AnswerModalDialog(HWND dlg, UINT templateId)
{
    // A dialog that ended while it was being initialised is never shown: nobody answers it.
    if (WindowRec* w = Win(dlg); w && w->dialogEnded)
        return true;
    ModalRequest req{ModalKind::Dialog, templateId, dlg, {}, {}, 0};
    INT_PTR answer = 0;
    if (!TryAnswerModal(req, answer))
        return false;
    // OK and Cancel arrive as a click on the button, so the dialog's own handler runs as it would
    // for a user and can store its values.
    if (answer == IDOK || answer == IDCANCEL)
        SendMessage(dlg, WM_COMMAND, MAKEWPARAM(answer, BN_CLICKED),
                    reinterpret_cast<LPARAM>(GetDlgItem(dlg, static_cast<int>(answer))));
    // Ends the dialog with the answer if the handler did not, and for answers other than OK and
    // Cancel, which send no click.
    if (WindowRec* w = Win(dlg); w && !w->dialogEnded)
        EndDialog(dlg, answer);
    return true;
}

} // namespace pelvar

HWND CreateDialogParam(HINSTANCE hInstance, LPCTSTR lpTemplateName, HWND hWndParent,
                       DLGPROC lpDialogFunc, LPARAM dwInitParam)
{
    // Only numeric ids are supported; a template given by name yields null.
    if (!IS_INTRESOURCE(lpTemplateName))
        return nullptr;
    pelvar::DialogTemplate t;
    if (!pelvar::FindDialogTemplate(static_cast<UINT>(reinterpret_cast<uintptr_t>(lpTemplateName)),
                                    t))
    {
        SetLastError(1814); // ERROR_RESOURCE_NAME_NOT_FOUND
        return nullptr;
    }
    return pelvar::CreateDialogFromTemplate(t, hWndParent, lpDialogFunc, dwInitParam, hInstance);
}

namespace
{
INT_PTR RunDialogBox(pelvar::DialogTemplate t, UINT id, HINSTANCE hInstance, HWND hWndParent,
                     DLGPROC lpDialogFunc, LPARAM dwInitParam);
}

INT_PTR DialogBoxParam(HINSTANCE hInstance, LPCTSTR lpTemplateName, HWND hWndParent,
                       DLGPROC lpDialogFunc, LPARAM dwInitParam)
{
    if (!IS_INTRESOURCE(lpTemplateName))
        return -1;
    UINT id = static_cast<UINT>(reinterpret_cast<uintptr_t>(lpTemplateName));
    pelvar::DialogTemplate t;
    if (!pelvar::FindDialogTemplate(id, t))
    {
        SetLastError(1814);
        return -1;
    }
    // The id goes along so that AnswerModalDialog can pass it on with its request.
    return RunDialogBox(std::move(t), id, hInstance, hWndParent, lpDialogFunc, dwInitParam);
}

INT_PTR DialogBoxIndirectParam(HINSTANCE hInstance, LPCDLGTEMPLATE hDialogTemplate, HWND hWndParent,
                               DLGPROC lpDialogFunc, LPARAM dwInitParam)
{
    pelvar::DialogTemplate t;
    // A template in memory has no id, so 0 is passed in its place below.
    if (!pelvar::ParseDialogTemplate(hDialogTemplate, t))
        return -1;
    return RunDialogBox(std::move(t), 0, hInstance, hWndParent, lpDialogFunc, dwInitParam);
}

namespace
{
// The common path of the modal dialog functions: create hidden, disable the owner, take a ready
// answer or run the loop, then enable the owner and destroy the dialog. Returns -1 if the dialog
// could not be created.
INT_PTR RunDialogBox(pelvar::DialogTemplate t, UINT id, HINSTANCE hInstance, HWND hWndParent,
                     DLGPROC lpDialogFunc, LPARAM dwInitParam)
{
    bool visible = t.style & WS_VISIBLE;
    // Without this bit CreateDialogFromTemplate neither shows the window nor sets the focus, so a
    // dialog that is answered at once does not appear.
    t.style &= ~WS_VISIBLE;
    HWND owner = hWndParent ? TopLevelOf(hWndParent) : nullptr;
    HWND dlg = pelvar::CreateDialogFromTemplate(t, owner, lpDialogFunc, dwInitParam, hInstance);
    if (!dlg)
        return -1;
    bool ownerDisabled = false;
    // Noted so that the cleanup enables only an owner that was disabled here. An owner that was
    // already disabled is not touched by it.
    if (owner && IsWindowEnabled(owner))
    {
        EnableWindow(owner, FALSE);
        ownerDisabled = true;
    }
    INT_PTR result = -1;
    if (pelvar::AnswerModalDialog(dlg, id))
    {
        // No loop ran, so the result is read from the record, where EndDialog put it.
        if (WindowRec* w = Win(dlg))
            result = w->dialogResult;
    }
    else if (Win(dlg))
    {
        (void)visible;
        ShowWindow(dlg, SW_SHOWNORMAL);
        // Showing may already have ended the dialog, and then it must not take the focus.
        if (WindowRec* w = Win(dlg); w && !w->dialogEnded)
        {
            // Makes up for the focus that creation left out because the dialog was hidden.
            auto it = g_dialogFocus.find(dlg);
            if (it != g_dialogFocus.end() && Win(it->second))
                SetFocus(it->second);
        }
        result = pelvar::RunModalDialogLoop(dlg, MSGF_DIALOGBOX);
    }
    // Enabled while the dialog still exists. A disabled owner cannot be activated, and activation
    // would pass to some other window when the dialog goes.
    if (ownerDisabled && Win(owner))
        EnableWindow(owner, TRUE);
    if (Win(dlg))
    {
        if (owner && Win(owner) && GetActiveWindow() == dlg)
            SetActiveWindow(owner);
        DestroyWindow(dlg);
    }
    return result;
}
} // namespace

// Records the result, gives activation back to the owner and hides the dialog, but does not
// destroy it. The modal loop sees the mark and returns, and its caller destroys the window.
BOOL EndDialog(HWND hDlg, INT_PTR nResult)
{
    WindowRec* w = Win(hDlg);
    if (!w)
        return FALSE;
    w->dialogEnded = true;
    w->dialogResult = nResult;
    HWND owner = w->owner;
    // The owner is enabled before the dialog is hidden, so that it can take the activation.
    if (owner && Win(owner))
        EnableWindow(owner, TRUE);
    // Enabling the owner can run code that destroys the dialog, so the record is looked up again.
    // A dialog ended during WM_INITDIALOG is not visible yet and skips the hiding.
    if ((w = Win(hDlg)) != nullptr && (w->style & WS_VISIBLE))
    {
        bool wasActive = GetActiveWindow() == hDlg;
        SetWindowPos(hDlg, nullptr, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_HIDEWINDOW);
        if (wasActive && owner && IsWindowVisible(owner))
            SetActiveWindow(owner);
    }
    // The loop may be asleep waiting for events and would not see the mark otherwise.
    WakeQueue();
    return TRUE;
}

// Offers each message to the dialog procedure first and does the default work only when that
// returns 0.
LRESULT DefDlgProc(HWND hDlg, UINT Msg, WPARAM wParam, LPARAM lParam)
{
    WindowRec* w = Win(hDlg);
    if (!w)
        return 0;
    if (DLGPROC proc = w->dlgProc)
    {
        INT_PTR r = proc(hDlg, Msg, wParam, lParam);
        // The procedure may have destroyed the window, and the old pointer must not be used after
        // that.
        w = Win(hDlg);
        if (!w)
            return r;
        if (r)
        {
            // For these messages the procedure's return value is itself the answer, such as a
            // brush or a comparison result. For the others nonzero only says "handled", and the
            // real result is what was stored in dlgMsgResult.
            switch (Msg)
            {
            case WM_CTLCOLORMSGBOX:
            case WM_CTLCOLOREDIT:
            case WM_CTLCOLORLISTBOX:
            case WM_CTLCOLORBTN:
            case WM_CTLCOLORDLG:
            case WM_CTLCOLORSCROLLBAR:
            case WM_CTLCOLORSTATIC:
            case WM_COMPAREITEM:
            case WM_VKEYTOITEM:
            case WM_CHARTOITEM:
            case WM_QUERYDRAGICON:
            case WM_INITDIALOG:
                return r;
            default:
                return w->dlgMsgResult;
            }
        }
    }
    switch (Msg)
    {
    case WM_INITDIALOG:
        return 0;
    case WM_ERASEBKGND:
    {
        // The brush is asked for through WM_CTLCOLORDLG, which goes through the dialog procedure
        // and so lets it choose the background. Without an answer the system's dialog colour is
        // used.
        HDC hdc = reinterpret_cast<HDC>(wParam);
        auto br = reinterpret_cast<HBRUSH>(
            SendMessage(hDlg, WM_CTLCOLORDLG, wParam, reinterpret_cast<LPARAM>(hDlg)));
        if (!br)
            br = GetSysColorBrush(COLOR_3DFACE);
        RECT rc;
        GetClipBox(hdc, &rc);
        FillRect(hdc, &rc, br);
        return 1;
    }
    case WM_CLOSE:
    {
        // Closing becomes a click on Cancel and the handler decides what follows. A disabled
        // Cancel button blocks closing; without such a button the command is sent all the same.
        HWND cancel = GetDlgItem(hDlg, IDCANCEL);
        if (!cancel || IsWindowEnabled(cancel))
            PostMessage(hDlg, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                        reinterpret_cast<LPARAM>(cancel));
        return 0;
    }
    case WM_ACTIVATE:
        if (LOWORD(wParam) == WA_INACTIVE)
        {
            // Remembers the focused control on leaving, so that returning to the dialog continues
            // where the user was.
            HWND f = GetFocus();
            if (f && IsChild(hDlg, f))
                g_dialogFocus[hDlg] = f;
        }
        else
        {
            auto it = g_dialogFocus.find(hDlg);
            HWND f = GetFocus();
            // A focus already inside the dialog is left alone. Otherwise the remembered control
            // gets it, or the first tab stop if that control is gone.
            if (!(f && IsChild(hDlg, f)))
            {
                if (it != g_dialogFocus.end() && Win(it->second))
                    SetFocus(it->second);
                else
                    FocusFirst(hDlg);
            }
        }
        return 0;
    case WM_SETFOCUS:
    {
        // The dialog window passes the focus on to the remembered control. With none remembered it
        // keeps the focus itself.
        auto it = g_dialogFocus.find(hDlg);
        if (it != g_dialogFocus.end() && Win(it->second) && IsChild(hDlg, it->second))
            SetFocus(it->second);
        return 0;
    }
    case WM_NEXTDLGCTL:
    {
        HWND next;
        // A nonzero low word of lParam means that wParam is the control itself; otherwise wParam
        // gives the direction, nonzero for backwards.
        if (LOWORD(lParam))
            next = reinterpret_cast<HWND>(wParam);
        else
            next = GetNextDlgTabItem(hDlg, GetFocus(), wParam != 0);
        if (next)
            SetFocus(next);
        return 0;
    }
    case DM_GETDEFID:
    {
        auto it = g_defIds.find(hDlg);
        // The id goes in the low word and DC_HASDEFID in the high one; plain 0 means no default
        // was set, and IsDialogMessage then uses IDOK.
        return it == g_defIds.end() ? 0 : MAKELRESULT(it->second, DC_HASDEFID);
    }
    case DM_SETDEFID:
        g_defIds[hDlg] = static_cast<int>(wParam);
        return TRUE;
    case WM_NCDESTROY:
        // The last message of the window: what was kept under its handle goes here, together with
        // the font from the template.
        g_dialogFocus.erase(hDlg);
        g_defIds.erase(hDlg);
        if (w->font)
        {
            DeleteObject(w->font);
            w->font = nullptr;
        }
        return DefWindowProc(hDlg, Msg, wParam, lParam);
    case WM_SETFONT:
        // Not stored: w->font is deleted with the dialog, so it must not hold a font that belongs
        // to the sender. It also keeps MapDialogRect on the units the dialog was built with.
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(w->font);
    }
    return DefWindowProc(hDlg, Msg, wParam, lParam);
}

// Steps through the direct children that are visible, enabled tab stops, in child order and round
// the ends. Null if there are none.
HWND GetNextDlgTabItem(HWND hDlg, HWND hCtl, BOOL bPrevious)
{
    WindowRec* d = Win(hDlg);
    if (!d)
        return nullptr;
    std::vector<HWND> items;
    for (HWND c : d->children)
        if (IsTabStop(c))
            items.push_back(c);
    if (items.empty())
        return nullptr;
    auto it = std::find(items.begin(), items.end(), hCtl);
    // A null control, or one that is not in the list, gives no starting point, so the search
    // begins at the near end for its direction.
    if (!hCtl || it == items.end())
        return bPrevious ? items.back() : items.front();
    long i = it - items.begin();
    long n = static_cast<long>(items.size());
    // Adding n keeps the remainder from going negative: going back from 0 of 4 gives (0 + 4 - 1) %
    // 4 = 3.
    i = bPrevious ? (i + n - 1) % n : (i + 1) % n;
    return items[static_cast<size_t>(i)];
}

// Moves inside the group of a control and wraps round. A group runs from a child with WS_GROUP up
// to, but not including, the next one.
HWND GetNextDlgGroupItem(HWND hDlg, HWND hCtl, BOOL bPrevious)
{
    WindowRec* d = Win(hDlg);
    if (!d || !Win(hCtl))
        return nullptr;
    const std::vector<HWND>& kids = d->children;
    auto it = std::find(kids.begin(), kids.end(), hCtl);
    if (it == kids.end())
        return nullptr;
    size_t pos = static_cast<size_t>(it - kids.begin());
    size_t start = pos;
    // Stops at once if the control itself begins the group; the first child counts as a beginning
    // even without the style.
    while (start > 0 && !(Win(kids[start])->style & WS_GROUP))
        --start;
    size_t end = pos + 1;
    while (end < kids.size() && !(Win(kids[end])->style & WS_GROUP))
        ++end;
    size_t n = end - start;
    for (size_t k = 1; k < n; ++k)
    {
        // Positions are counted within the group. With start 2, four members and pos 2, the next
        // is 2 + 1 % 4 = 3 and the previous is 2 + 3 % 4 = 5. Hidden and disabled members are
        // passed over.
        size_t idx = bPrevious ? start + (pos - start + n - k) % n : start + (pos - start + k) % n;
        WindowRec* w = Win(kids[idx]);
        if (w && (w->style & WS_VISIBLE) && !(w->style & WS_DISABLED))
            return kids[idx];
    }
    // No other member can take the focus, so the control itself is returned; IsDialogMessage then
    // moves nothing.
    return hCtl;
}

// Returns TRUE for every message that belongs to the dialog, whether used for navigation or
// dispatched here. The caller must not dispatch it again; FALSE leaves it to the caller.
BOOL IsDialogMessage(HWND hDlg, LPMSG msg)
{
    if (!msg || !Win(hDlg) || (msg->hwnd != hDlg && !IsChild(hDlg, msg->hwnd)))
        return FALSE;
    if (msg->message == WM_KEYDOWN)
    {
        // The focused control is asked which keys it wants for itself. It gets the message too, so
        // it can decide key by key.
        LRESULT code = Win(msg->hwnd) ? SendMessage(msg->hwnd, WM_GETDLGCODE, msg->wParam,
                                                    reinterpret_cast<LPARAM>(msg))
                                      : 0;
        bool wantsAll = code & (DLGC_WANTALLKEYS | DLGC_WANTMESSAGE);
        switch (msg->wParam)
        {
        case VK_TAB:
            if (!(code & DLGC_WANTTAB) && !wantsAll)
            {
                bool back = GetKeyState(VK_SHIFT) & 0x8000;
                if (HWND next = GetNextDlgTabItem(hDlg, GetFocus(), back))
                    SetFocus(next);
                // The key is used up even if the dialog has no tab stop to go to.
                return TRUE;
            }
            break;
        case VK_LEFT:
        case VK_UP:
        case VK_RIGHT:
        case VK_DOWN:
            if (!(code & DLGC_WANTARROWS) && !wantsAll)
            {
                HWND f = GetFocus();
                if (f && IsChild(hDlg, f))
                {
                    HWND next = GetNextDlgGroupItem(hDlg, f,
                                                    msg->wParam == VK_LEFT || msg->wParam == VK_UP);
                    // Left and Up go backwards, Right and Down forwards. A group with no other
                    // usable member returns the same control, which must not be clicked again.
                    if (next && next != f)
                    {
                        SetFocus(next);
                        // Arrowing onto a radio button checks it, as a click would.
                        if (Win(next) &&
                            (SendMessage(next, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON))
                            SendMessage(next, BM_CLICK, 0, 0);
                    }
                }
                return TRUE;
            }
            break;
        case VK_RETURN:
            if (!wantsAll)
            {
                LRESULT def = SendMessage(hDlg, DM_GETDEFID, 0, 0);
                // Enter presses the default button whichever control has the focus; without one
                // set it stands for OK.
                int id = HIWORD(def) == DC_HASDEFID ? LOWORD(def) : IDOK;
                HWND btn = GetDlgItem(hDlg, id);
                // A disabled button swallows the key without a command. If no such button exists
                // the command is still sent, so the procedure can act on the id.
                if (!btn || IsWindowEnabled(btn))
                    SendMessage(hDlg, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                                reinterpret_cast<LPARAM>(btn));
                return TRUE;
            }
            break;
        case VK_ESCAPE:
            if (!wantsAll)
            {
                // Works like Enter but with IDCANCEL. MessageBoxProc depends on getting the
                // command even where the box has no Cancel button.
                HWND btn = GetDlgItem(hDlg, IDCANCEL);
                if (!btn || IsWindowEnabled(btn))
                    SendMessage(hDlg, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                                reinterpret_cast<LPARAM>(btn));
                return TRUE;
            }
            break;
        }
    }
    else if (msg->message == WM_CHAR)
    {
        LRESULT code = Win(msg->hwnd) ? SendMessage(msg->hwnd, WM_GETDLGCODE, msg->wParam,
                                                    reinterpret_cast<LPARAM>(msg))
                                      : 0;
        // The characters of Enter, Escape and Tab are dropped unless the control asked for them,
        // so that keys meant for navigation do not reach it as text.
        bool wantsAll = code & (DLGC_WANTALLKEYS | DLGC_WANTMESSAGE | DLGC_WANTCHARS);
        if (!wantsAll && (msg->wParam == '\r' || msg->wParam == 0x1B ||
                          (msg->wParam == '\t' && !(code & DLGC_WANTTAB))))
            return TRUE;
    }
    // Everything not used above takes the ordinary way to the window procedure.
    TranslateMessage(msg);
    DispatchMessage(msg);
    return TRUE;
}

BOOL MapDialogRect(HWND hDlg, LPRECT r)
{
    WindowRec* w = Win(hDlg);
    if (!w || !r)
        return FALSE;
    SIZE base = BaseUnits(w->font);
    // The same rounding as in CreateDialogFromTemplate, so mapped positions agree with those of
    // the controls. At a base width of 6, a right edge of 200 becomes 1202 / 4 = 300.
    r->left = (r->left * base.cx + 2) / 4;
    r->right = (r->right * base.cx + 2) / 4;
    r->top = (r->top * base.cy + 4) / 8;
    r->bottom = (r->bottom * base.cy + 4) / 8;
    return TRUE;
}

LONG GetDialogBaseUnits()
{
    // Units of the system font, width in the low word and height in the high one. For a dialog
    // with a font of its own, MapDialogRect gives the right values.
    SIZE base = BaseUnits(nullptr);
    return MAKELONG(base.cx, base.cy);
}

namespace
{

// The message box: a "#32770" dialog of a static text and a row of buttons, laid out in
// pixels when it starts. A click on a button ends it with the button's id.
struct MessageBoxLayout
{
    // Button ids from left to right.
    std::vector<int> buttons;
    // Index of the default button in buttons, not its id.
    size_t def = 0;
};

constexpr int kMsgBoxTextId = 0xFFFF;
// Pixels, not dialog units: WM_INITDIALOG places everything with them directly.
constexpr int kMsgBoxButtonWidth = 75, kMsgBoxButtonHeight = 23, kMsgBoxMargin = 14;

// What Escape and the close box answer, as on Windows: Cancel where the box has it, OK for a
// box of OK alone, nothing (0) for the others, which have no close box.
int MessageBoxEscapeAnswer(HWND dlg)
{
    if (GetDlgItem(dlg, IDCANCEL))
        return IDCANCEL;
    return GetDlgItem(dlg, IDOK) && !GetDlgItem(dlg, IDYES) && !GetDlgItem(dlg, IDRETRY) ? IDOK : 0;
}

INT_PTR CALLBACK MessageBoxProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg)
    {
    case WM_INITDIALOG:
    {
        // Points at a local variable of MessageBox. It is valid here because WM_INITDIALOG is sent
        // while the dialog is being created, and it is not kept.
        const auto* layout = reinterpret_cast<const MessageBoxLayout*>(lParam);
        HWND text = GetDlgItem(dlg, kMsgBoxTextId);
        // Measured whole, however long the text is.
        std::string buf(static_cast<size_t>(std::max(0, GetWindowTextLength(text))) + 1, '\0');
        GetWindowText(text, buf.data(), static_cast<int>(buf.size()));
        HDC dc = GetDC(text);
        // Measured in the dialog's own font; with another one the text might not fit its control.
        HGDIOBJ old =
            SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessage(dlg, WM_GETFONT, 0, 0)));
        // The text wraps at 360 pixels. DrawText only calculates here and writes the size it needs
        // back into rc.
        RECT rc{0, 0, 360, 0};
        DrawText(dc, buf.c_str(), -1, &rc, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
        SelectObject(dc, old);
        ReleaseDC(text, dc);
        const int n = static_cast<int>(layout->buttons.size());
        // Three buttons take 3 * 75 + 2 * 8 = 241 pixels.
        const int row = n * kMsgBoxButtonWidth + (n - 1) * 8;
        // The wider of text and button row sets the width. With a text of 100 by 16 over three
        // buttons, cx = 241 + 28 + 8 = 277 and cy = 14 + 16 + 16 + 23 + 10 = 79.
        const int cx = std::max<int>(rc.right, row) + 2 * kMsgBoxMargin + 8;
        const int cy = kMsgBoxMargin + std::max<int>(rc.bottom, 16) + 16 + kMsgBoxButtonHeight + 10;
        MoveWindow(text, kMsgBoxMargin + 4, kMsgBoxMargin, rc.right + 4, rc.bottom, FALSE);
        // The row is centred: with cx = 277 the first button starts at 18 and the second at 18 +
        // 83 = 101. Their top, 79 - 10 - 23 = 46, leaves 16 pixels below the text.
        for (int i = 0; i < n; ++i)
            if (HWND b = GetDlgItem(dlg, layout->buttons[i]))
                MoveWindow(b, (cx - row) / 2 + i * (kMsgBoxButtonWidth + 8),
                           cy - 10 - kMsgBoxButtonHeight, kMsgBoxButtonWidth, kMsgBoxButtonHeight,
                           FALSE);
        RECT rcWindow, rcClient;
        GetWindowRect(dlg, &rcWindow);
        GetClientRect(dlg, &rcClient);
        // The sizes so far are for the client area. The difference between window and client is
        // the frame, which is added before the box is centred.
        const int wx = cx + (rcWindow.right - rcWindow.left) - rcClient.right;
        const int wy = cy + (rcWindow.bottom - rcWindow.top) - rcClient.bottom;
        RECT area;
        HWND owner = GetWindow(dlg, GW_OWNER);
        if (owner && IsWindowVisible(owner))
            GetWindowRect(owner, &area);
        else
            SystemParametersInfo(SPI_GETWORKAREA, 0, &area, 0);
        SetWindowPos(dlg, nullptr, (area.left + area.right - wx) / 2,
                     (area.top + area.bottom - wy) / 2, wx, wy, SWP_NOZORDER | SWP_NOACTIVATE);
        if (HWND b = GetDlgItem(dlg, layout->buttons[layout->def]))
        {
            // Tells the dialog which button Enter presses; the focus alone does not.
            SendMessage(dlg, DM_SETDEFID, layout->buttons[layout->def], 0);
            SetFocus(b);
        }
        // FALSE because the focus is already set. TRUE would make CreateDialogFromTemplate
        // remember the first tab stop in place of the default button.
        return FALSE;
    }
    case WM_COMMAND:
        if (HIWORD(wParam) == BN_CLICKED && LOWORD(wParam) != kMsgBoxTextId)
        {
            // IDCANCEL also comes from Escape, even when there is no Cancel button. A box with OK
            // alone then answers IDOK, while Yes/No gets 0 and stays open.
            if (LOWORD(wParam) != IDCANCEL || GetDlgItem(dlg, IDCANCEL))
                EndDialog(dlg, LOWORD(wParam));
            else if (const int nEscape = MessageBoxEscapeAnswer(dlg))
                EndDialog(dlg, nEscape); // Escape
            return TRUE;
        }
        return FALSE;
    case WM_CLOSE:
        // TRUE is returned even when nothing ends, so DefDlgProc does not post a Cancel command of
        // its own.
        if (const int nEscape = MessageBoxEscapeAnswer(dlg))
            EndDialog(dlg, nEscape);
        return TRUE;
    }
    return FALSE;
}

} // namespace

// Builds the box as a hidden dialog, then takes a ready answer, the default on the offscreen
// platform, or what the user clicks. Returns the id of a button.
int MessageBox(HWND hWnd, LPCTSTR lpText, LPCTSTR lpCaption, UINT uType)
{
    pelvar::EnsureGuiApplication();
    UINT kind = uType & MB_TYPEMASK;
    MessageBoxLayout layout;
    switch (kind)
    {
    case MB_OKCANCEL:
        layout.buttons = {IDOK, IDCANCEL};
        break;
    case MB_ABORTRETRYIGNORE:
        layout.buttons = {IDABORT, IDRETRY, IDIGNORE};
        break;
    case MB_YESNOCANCEL:
        layout.buttons = {IDYES, IDNO, IDCANCEL};
        break;
    case MB_YESNO:
        layout.buttons = {IDYES, IDNO};
        break;
    case MB_RETRYCANCEL:
        layout.buttons = {IDRETRY, IDCANCEL};
        break;
    case MB_CANCELTRYCONTINUE:
        layout.buttons = {IDCANCEL, IDTRYAGAIN, IDCONTINUE};
        break;
    default:
        layout.buttons = {IDOK};
    }
    // The default button is encoded in steps of 0x100, so MB_DEFBUTTON2 gives index 1. A number
    // beyond the last button is cut to it: MB_DEFBUTTON3 on OK/Cancel gives min(2, 1) = 1.
    layout.def = std::min<size_t>((uType & MB_DEFMASK) >> 8, layout.buttons.size() - 1);
    // Looked up with at(), which throws for an unknown id, so each id used in the switch above
    // needs an entry here.
    static const std::map<int, const char*> names = {{IDOK, "\xc8\xb7\xb6\xa8"},
                                                     {IDCANCEL, "\xc8\xa1\xcf\xfb"},
                                                     {IDABORT, "\xd6\xd0\xd6\xb9"},
                                                     {IDRETRY, "\xd6\xd8\xca\xd4"},
                                                     {IDIGNORE, "\xba\xf6\xc2\xd4"},
                                                     {IDYES, "\xca\xc7"},
                                                     {IDNO, "\xb7\xf1"},
                                                     {IDTRYAGAIN, "\xd6\xd8\xca\xd4"},
                                                     {IDCONTINUE, "\xbc\xcc\xd0\xf8"}};

    // The box is a dialog like any other, so that the program's hooks see it being made.
    pelvar::DialogTemplate t;
    // A box that Escape cannot answer has no close box either.
    const bool bCloses =
        std::find(layout.buttons.begin(), layout.buttons.end(), IDCANCEL) != layout.buttons.end() ||
        layout.buttons == std::vector<int>{IDOK};
    // Without DS_SETFONT the face and size below would be ignored. WS_VISIBLE is absent on
    // purpose, as the box is shown only when someone is to answer it.
    t.style = WS_POPUP | WS_CAPTION | DS_MODALFRAME | DS_SETFONT | (bCloses ? WS_SYSMENU : 0);
    t.caption =
        lpCaption ? lpCaption : "\xb4\xed\xce\xf3"; // "错误", as Windows titles a box without one
    t.fontFace = "\xcb\xce\xcc\xe5";                // "宋体"
    t.pointSize = 9;
    // Placed in WM_INITDIALOG, once the text is measured.
    t.AddItem("Static", lpText ? lpText : "", SS_LEFT | SS_NOPREFIX, 0, 0, 0, 0, kMsgBoxTextId);
    // Only the first button begins a group, so the arrow keys go round the buttons and leave the
    // text out.
    for (size_t i = 0; i < layout.buttons.size(); ++i)
        t.AddItem("Button", names.at(layout.buttons[i]),
                  WS_TABSTOP | (i == layout.def ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON) |
                      (i == 0 ? WS_GROUP : 0),
                  0, 0, 0, 0, layout.buttons[i]);
    HWND owner = TopLevelOf(hWnd);
    HWND dlg = pelvar::CreateDialogFromTemplate(t, owner, MessageBoxProc,
                                                reinterpret_cast<LPARAM>(&layout), nullptr);
    // Destroys the box if it still exists and passes the answer through. Returns after this point
    // use it, except where no box was created.
    auto finish = [&](int answer)
    {
        if (Win(dlg))
            DestroyWindow(dlg);
        return answer;
    };

    pelvar::ModalRequest req{pelvar::ModalKind::MessageBox, 0,    dlg, lpText ? lpText : "",
                             lpCaption ? lpCaption : "",    uType};
    INT_PTR answer = 0;
    // Asked before the test for a missing window, so a prepared answer counts even if the box
    // could not be created.
    if (pelvar::TryAnswerModal(req, answer))
        return finish(static_cast<int>(answer));
    if (!dlg)
        return layout.buttons[layout.def];
    if (pelvar::IsOffscreenPlatform())
    {
        // Nobody can answer on the offscreen platform: the default button is taken.
        std::fprintf(stderr, "MessageBox without an answer, default button taken: %s\n",
                     lpText ? lpText : "");
        return finish(layout.buttons[layout.def]);
    }
    // EnableWindow returns whether the window was disabled before; FALSE means it was enabled. The
    // flag is thus set only if this call did the disabling, and only then is it undone below.
    const bool disabled = owner && IsWindowEnabled(owner) && EnableWindow(owner, FALSE) == FALSE;
    ShowWindow(dlg, SW_SHOWNORMAL);
    INT_PTR result = pelvar::RunModalDialogLoop(dlg, MSGF_DIALOGBOX);
    if (disabled && Win(owner))
        EnableWindow(owner, TRUE);
    if (owner && Win(owner) && GetActiveWindow() == dlg)
        SetActiveWindow(owner);
    // The loop ended without an answer, for instance because of a pending quit. Callers expect a
    // button id, so Cancel is returned where the box has it and the default button otherwise.
    if (result < 0)
        result = std::find(layout.buttons.begin(), layout.buttons.end(), IDCANCEL) !=
                         layout.buttons.end()
                     ? IDCANCEL
                     : layout.buttons[layout.def];
    return finish(static_cast<int>(result));
}
