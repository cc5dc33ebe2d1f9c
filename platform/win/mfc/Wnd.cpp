/*
 * Ties CWnd objects to window handles and routes messages to them. Each thread maps handles to
 * attached objects, and to temporary wrappers that are dropped at idle time. CreateEx arms a hook
 * that attaches the object before WM_NCCREATE arrives; from then on a message goes from AfxWndProc
 * through AfxCallWndProc, WindowProc and OnWndMsg to the message map, or else to DefWindowProc.
 * Command, notify and colour messages are offered first to the control they came from. A window's
 * life ends in OnNcDestroy, which detaches the object and calls PostNcDestroy.
 */
#include "platform/win/mfc/Wnd.h"

#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/win/gdi/Dc.h"
#include "platform/win/gdi/GdiObject.h"
#include "platform/win/user/GuiApplication.h"
#include "platform/win/user/MenuTable.h"
#include "platform/win/mfc/WinApp.h"

IMPLEMENT_DYNCREATE(CWnd, CCmdTarget)

namespace
{

// The permanent map does not own its objects, which leave it through Detach. The temporary map
// owns its wrappers.
struct WndMaps
{
    std::unordered_map<HWND, CWnd*> permanent;
    std::unordered_map<HWND, std::unique_ptr<CWnd>> temporary;
};

WndMaps& Maps()
{
    // Since the maps are per thread, a window attached on one thread is unknown on another:
    // FromHandle gives a temporary wrapper there, not the attached object.
    thread_local WndMaps maps;
    return maps;
}

thread_local _AFX_THREAD_STATE t_threadState;
// The object waiting for its window, set from HookWindowCreate until the hook picks it up.
thread_local CWnd* t_pWndInit = nullptr;
thread_local HHOOK t_createHook = nullptr;

LRESULT CALLBACK CbtFilterHook(int code, WPARAM wParam, LPARAM lParam)
{
    if (code == HCBT_CREATEWND && t_pWndInit)
    {
        CWnd* pWnd = t_pWndInit;
        // Cleared at once, so that windows created while this one is being made are not attached
        // to the same object. The null also tells UnhookWindowCreate that the attach took place.
        t_pWndInit = nullptr;
        HWND hWnd = reinterpret_cast<HWND>(wParam);
        // Attached before the procedure is swapped, because AfxWndProc finds its object through
        // the permanent map. PreSubclassWindow thus sees a valid m_hWnd while the old procedure is
        // still in place.
        pWnd->Attach(hWnd);
        pWnd->PreSubclassWindow();
        auto old = reinterpret_cast<WNDPROC>(
            ::SetWindowLongPtr(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&AfxWndProc)));
        // AfxWndProc must not become its own super procedure, or DefWindowProc would call straight
        // back into it without end.
        if (old != &AfxWndProc)
            *pWnd->GetSuperWndProcAddr() = old;
    }
    return CallNextHookEx(t_createHook, code, wParam, lParam);
}

void HookWindowCreate(CWnd* pWnd)
{
    // Installed at the first creation on the thread and then kept; with no object waiting it just
    // passes calls on.
    if (!t_createHook)
        t_createHook = SetWindowsHookEx(WH_CBT, CbtFilterHook, nullptr, GetCurrentThreadId());
    t_pWndInit = pWnd;
}

// True when the hook attached the window (creation got that far).
bool UnhookWindowCreate()
{
    if (t_pWndInit)
    {
        t_pWndInit = nullptr;
        return false;
    }
    return true;
}

void OnWindowDestroyed(HWND h)
{
    WndMaps& m = Maps();
    auto t = m.temporary.find(h);
    // The system can reuse a handle value, and a wrapper left behind would then stand for the
    // wrong window.
    if (t != m.temporary.end())
    {
        t->second->m_hWnd = nullptr;
        m.temporary.erase(t);
    }
    // A window whose WM_NCDESTROY handler did not reach CWnd::OnNcDestroy is detached here.
    auto p = m.permanent.find(h);
    if (p != m.permanent.end())
    {
        CWnd* pWnd = p->second;
        m.permanent.erase(p);
        if (pWnd->m_hWnd == h)
            pWnd->m_hWnd = nullptr;
    }
}

BOOL PreTranslateFilter(MSG* pMsg)
{
    if (CWinApp* app = AfxGetApp())
        return app->PreTranslateMessage(pMsg);
    return AfxInternalPreTranslateMessage(pMsg);
}

BOOL IdleHandler(long count)
{
    if (CWinApp* app = AfxGetApp())
        return app->OnIdle(count);
    pelvar::afx::DeleteTempMaps();
    return FALSE;
}

// Returns the pointer it was given, so the name must outlive its use; the callers pass literals. A
// class that is already registered keeps its first style and brush.
LPCTSTR RegisterNamed(const char* name, UINT style, HBRUSH brush)
{
    WNDCLASS wc{};
    if (GetClassInfo(AfxGetInstanceHandle(), name, &wc))
        return name;
    wc.style = style;
    // The class itself uses the plain default procedure; AfxWndProc is put in window by window, by
    // the creation hook or SubclassWindow.
    wc.lpfnWndProc = ::DefWindowProc;
    wc.hInstance = AfxGetInstanceHandle();
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.hbrBackground = brush;
    wc.lpszClassName = name;
    RegisterClass(&wc);
    return name;
}

} // namespace

namespace pelvar::afx
{

void HookWindowCreateFor(CWnd* pWnd)
{
    HookWindowCreate(pWnd);
}

bool UnhookWindowCreateFor()
{
    return UnhookWindowCreate();
}

CWnd* WndFromHandle(HWND h)
{
    return CWnd::FromHandle(h);
}

void InitWindowLayer()
{
    // Shared by all threads, so the handlers are installed once per process and later calls return
    // at once.
    static bool done = false;
    if (done)
        return;
    done = true;
    pelvar::EnsureGuiApplication();
    pelvar::SetMessageFilter(&PreTranslateFilter);
    pelvar::SetWindowDestroyedListener(&OnWindowDestroyed);
    pelvar::SetIdleHandler(&IdleHandler);
}

void DeleteTempMaps()
{
    WndMaps& m = Maps();
    // A wrapper does not own its window; with the handle cleared, its destructor has nothing to
    // destroy.
    for (auto& kv : m.temporary)
        kv.second->m_hWnd = nullptr;
    m.temporary.clear();
    CDC::DeleteTempMap();
    CGdiObject::DeleteTempMap();
}

// Has no background brush, so default erasing paints nothing, whereas the frame and view class is
// erased in the window colour.
LPCTSTR AfxWndClassName()
{
    return RegisterNamed("AfxWnd", CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW, nullptr);
}

LPCTSTR AfxFrameOrViewClassName()
{
    return RegisterNamed("AfxFrameOrView", CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW,
                         reinterpret_cast<HBRUSH>(static_cast<intptr_t>(COLOR_WINDOW + 1)));
}

} // namespace pelvar::afx

HINSTANCE AfxGetInstanceHandle()
{
    return GetModuleHandle(nullptr);
}

HINSTANCE AfxGetResourceHandle()
{
    return GetModuleHandle(nullptr);
}

// The class name is built from the arguments, so equal arguments share one window class and a
// different style, cursor, brush or icon gets its own.
LPCTSTR AfxRegisterWndClass(UINT nClassStyle, HCURSOR hCursor, HBRUSH hbrBackground, HICON hIcon)
{
    // Keeps the names for the whole run, as callers receive a pointer into them. Elements of a
    // std::set do not move when others are inserted.
    static std::set<std::string> names;
    char buf[128];
    std::snprintf(buf, sizeof buf, "Afx:%p:%x:%p:%p:%p", static_cast<void*>(AfxGetInstanceHandle()),
                  nClassStyle, static_cast<void*>(hCursor), static_cast<void*>(hbrBackground),
                  static_cast<void*>(hIcon));
    // When the name is already there, insert gives back the existing element.
    const std::string& name = *names.insert(buf).first;
    WNDCLASS wc{};
    if (!GetClassInfo(AfxGetInstanceHandle(), name.c_str(), &wc))
    {
        wc.style = nClassStyle;
        wc.lpfnWndProc = ::DefWindowProc;
        wc.hInstance = AfxGetInstanceHandle();
        wc.hIcon = hIcon;
        wc.hCursor = hCursor;
        wc.hbrBackground = hbrBackground;
        wc.lpszClassName = name.c_str();
        RegisterClass(&wc);
    }
    return name.c_str();
}

_AFX_THREAD_STATE* AfxGetThreadState()
{
    return &t_threadState;
}

const MSG* AfxGetCurrentMessage()
{
    return &t_threadState.m_lastSentMsg;
}

// Records the message for the time of the call, because Default and the reflection to child
// controls read it from the thread state instead of taking it as arguments.
LRESULT AfxCallWndProc(CWnd* pWnd, HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam)
{
    _AFX_THREAD_STATE* pState = AfxGetThreadState();
    // A handler may send further messages, which overwrite the record; putting the outer one back
    // lets the handler still call Default afterwards. Only thread state is touched, so this also
    // works when the handler has deleted pWnd.
    struct Restore
    {
        _AFX_THREAD_STATE* pState;
        MSG saved;
        ~Restore() { pState->m_lastSentMsg = saved; }
    } restore{pState, pState->m_lastSentMsg};
    pState->m_lastSentMsg.hwnd = hWnd;
    pState->m_lastSentMsg.message = nMsg;
    pState->m_lastSentMsg.wParam = wParam;
    pState->m_lastSentMsg.lParam = lParam;
    return pWnd->WindowProc(nMsg, wParam, lParam);
}

LRESULT CALLBACK AfxWndProc(HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam)
{
    // Only attached objects receive messages. Those that arrive after Detach get the default
    // treatment.
    CWnd* pWnd = CWnd::FromHandlePermanent(hWnd);
    if (!pWnd || pWnd->m_hWnd != hWnd)
        return ::DefWindowProc(hWnd, nMsg, wParam, lParam);
    return AfxCallWndProc(pWnd, hWnd, nMsg, wParam, lParam);
}

// ---- CWnd ----

const CWnd CWnd::wndTop(HWND_TOP);
// These objects wrap special z-order values, not real windows, and serve as pWndInsertAfter in
// SetWindowPos.
const CWnd CWnd::wndBottom(HWND_BOTTOM);
const CWnd CWnd::wndTopMost(HWND_TOPMOST);
const CWnd CWnd::wndNoTopMost(HWND_NOTOPMOST);

CWnd::CWnd() = default;

// Stores the handle without a map entry, so the destructor of such an object leaves the window
// alone.
CWnd::CWnd(HWND hWnd) : m_hWnd(hWnd) {}

CWnd::~CWnd()
{
    // Only an attached object destroys its window. By now virtual calls reach CWnd's own versions,
    // so a PostNcDestroy in a derived class that deletes the object does not run a second time.
    if (m_hWnd && FromHandlePermanent(m_hWnd) == this)
        DestroyWindow();
}

HWND CWnd::SafeHwnd(const CWnd* pWnd)
{
    return pWnd ? pWnd->m_hWnd : nullptr;
}

// Prefers the attached object, then an existing wrapper, and makes a new wrapper only for a live
// window. As the caller cannot tell which it got, the pointer should not be stored: a wrapper goes
// at idle time or with its window.
CWnd* CWnd::FromHandle(HWND hWnd)
{
    if (!hWnd)
        return nullptr;
    if (CWnd* p = FromHandlePermanent(hWnd))
        return p;
    WndMaps& m = Maps();
    auto it = m.temporary.find(hWnd);
    if (it != m.temporary.end())
        return it->second.get();
    if (!::IsWindow(hWnd))
        return nullptr;
    auto temp = std::make_unique<CWnd>(hWnd);
    CWnd* raw = temp.get();
    m.temporary.emplace(hWnd, std::move(temp));
    return raw;
}

CWnd* CWnd::FromHandlePermanent(HWND hWnd)
{
    if (!hWnd)
        return nullptr;
    WndMaps& m = Maps();
    auto it = m.permanent.find(hWnd);
    return it == m.permanent.end() ? nullptr : it->second;
}

BOOL CWnd::Attach(HWND hWndNew)
{
    if (!hWndNew)
        return FALSE;
    // Makes sure the destroy listener is in place before the first entry is added, as it removes
    // entries whose windows die.
    pelvar::afx::InitWindowLayer();
    WndMaps& m = Maps();
    auto t = m.temporary.find(hWndNew);
    if (t != m.temporary.end())
    {
        // The attached object takes the wrapper's place, and pointers to the wrapper become
        // invalid here.
        t->second->m_hWnd = nullptr;
        m.temporary.erase(t);
    }
    m.permanent[hWndNew] = this;
    m_hWnd = hWndNew;
    return TRUE;
}

HWND CWnd::Detach()
{
    HWND h = m_hWnd;
    if (h)
    {
        WndMaps& m = Maps();
        auto it = m.permanent.find(h);
        // A temporary wrapper can hold the same handle, and detaching it must not remove the
        // attached object's entry.
        if (it != m.permanent.end() && it->second == this)
            m.permanent.erase(it);
    }
    m_hWnd = nullptr;
    return h;
}

// Takes over an existing window in the same order as CbtFilterHook: attach, PreSubclassWindow,
// then swap the procedure. The old procedure is kept in m_pfnSuper, so unhandled messages still
// reach the control's own code.
BOOL CWnd::SubclassWindow(HWND hWnd)
{
    if (!Attach(hWnd))
        return FALSE;
    PreSubclassWindow();
    auto old = reinterpret_cast<WNDPROC>(
        ::SetWindowLongPtr(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&AfxWndProc)));
    if (old != &AfxWndProc)
        m_pfnSuper = old;
    return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT nID, CWnd* pParent)
{
    HWND h = ::GetDlgItem(CWnd::SafeHwnd(pParent), static_cast<int>(nID));
    return h ? SubclassWindow(h) : FALSE;
}

HWND CWnd::UnsubclassWindow()
{
    // Put back before Detach, which clears the m_hWnd needed here.
    if (m_pfnSuper)
        ::SetWindowLongPtr(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnSuper));
    m_pfnSuper = nullptr;
    return Detach();
}

BOOL CWnd::PreCreateWindow(CREATESTRUCT& cs)
{
    // Overrides can change any field of cs before the window is made; one that names a class
    // itself keeps this default out.
    if (!cs.lpszClass)
        cs.lpszClass = pelvar::afx::AfxWndClassName();
    return TRUE;
}

BOOL CWnd::Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                  CWnd* pParentWnd, UINT nID, CCreateContext* pContext)
{
    // A child window has no menu, so Windows takes its id through the menu parameter.
    return CreateEx(0, lpszClassName, lpszWindowName, dwStyle | WS_CHILD, rect.left, rect.top,
                    rect.right - rect.left, rect.bottom - rect.top, CWnd::SafeHwnd(pParentWnd),
                    reinterpret_cast<HMENU>(static_cast<UINT_PTR>(nID)), pContext);
}

BOOL CWnd::CreateEx(DWORD dwExStyle, LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle,
                    const RECT& rect, CWnd* pParentWnd, UINT nID, LPVOID lpParam)
{
    return CreateEx(dwExStyle, lpszClassName, lpszWindowName, dwStyle, rect.left, rect.top,
                    rect.right - rect.left, rect.bottom - rect.top, CWnd::SafeHwnd(pParentWnd),
                    reinterpret_cast<HMENU>(static_cast<UINT_PTR>(nID)), lpParam);
}

BOOL CWnd::CreateEx(DWORD dwExStyle, LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle,
                    int x, int y, int nWidth, int nHeight, HWND hWndParent, HMENU nIDorHMenu,
                    LPVOID lpParam)
{
    pelvar::afx::InitWindowLayer();
    CREATESTRUCT cs{};
    cs.dwExStyle = dwExStyle;
    cs.lpszClass = lpszClassName;
    cs.lpszName = lpszWindowName;
    cs.style = static_cast<LONG>(dwStyle);
    cs.x = x;
    cs.y = y;
    cs.cx = nWidth;
    cs.cy = nHeight;
    cs.hwndParent = hWndParent;
    cs.hMenu = nIDorHMenu;
    cs.hInstance = AfxGetInstanceHandle();
    cs.lpCreateParams = lpParam;
    if (!PreCreateWindow(cs))
    {
        // A class that deletes itself in PostNcDestroy is freed on this path too, so the caller
        // must not use the object after FALSE.
        PostNcDestroy();
        return FALSE;
    }
    // Armed directly before the call, because the next window created on this thread takes the
    // waiting object.
    HookWindowCreate(this);
    HWND hWnd = ::CreateWindowEx(cs.dwExStyle, cs.lpszClass, cs.lpszName,
                                 static_cast<DWORD>(cs.style), cs.x, cs.y, cs.cx, cs.cy,
                                 cs.hwndParent, cs.hMenu, cs.hInstance, cs.lpCreateParams);
    if (!UnhookWindowCreate())
    {
        // The window was never made: nothing called PostNcDestroy.
        PostNcDestroy();
        return FALSE;
    }
    // The handle can be null although the hook attached the object, for instance when OnCreate
    // returned -1. The window's destruction has then already run PostNcDestroy, so 'this' may be
    // gone and only the local is read.
    return hWnd != nullptr;
}

BOOL CWnd::DestroyWindow()
{
    if (!m_hWnd)
        return FALSE;
    HWND h = m_hWnd;
    // Found out beforehand, because the object may no longer exist after the call.
    bool permanent = FromHandlePermanent(h) == this;
    BOOL r = ::DestroyWindow(h);
    // 'this' may be gone now when it was permanent (PostNcDestroy may delete it).
    if (!permanent)
        m_hWnd = nullptr;
    return r;
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT lResult = 0;
    if (!OnWndMsg(message, wParam, lParam, &lResult))
        lResult = DefWindowProc(message, wParam, lParam);
    return lResult;
}

// Returns TRUE when a handler took the message; FALSE makes WindowProc run the default. Commands
// and notifications are not looked up here by message number but go through OnCommand and
// OnNotify, which match them by control id and code.
BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    LRESULT lResult = 0;
    if (message == WM_COMMAND)
    {
        if (!OnCommand(wParam, lParam))
            return FALSE;
        lResult = 1;
    }
    else if (message == WM_NOTIFY)
    {
        auto* pNMHDR = reinterpret_cast<NMHDR*>(lParam);
        if (!pNMHDR || !pNMHDR->hwndFrom || !OnNotify(wParam, lParam, &lResult))
            return FALSE;
    }
    else
    {
        UINT lookup = message;
        UINT ctlColor = 0;
        // The separate colour messages share one map entry and are told apart by their offset:
        // WM_CTLCOLORSTATIC (0x138) less WM_CTLCOLORMSGBOX (0x132) gives 6, which is
        // CTLCOLOR_STATIC.
        if (message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC)
        {
            lookup = WM_CTLCOLOR;
            ctlColor = message - WM_CTLCOLORMSGBOX;
        }
        const AFX_MSGMAP_ENTRY* e = pelvar::afx::FindMessageEntry(GetMessageMap(), lookup, 0, 0);
        if (!e)
            return FALSE;
        pelvar::afx::MsgCall call{message, wParam, lParam, ctlColor, nullptr, nullptr, TRUE};
        lResult = e->pfn(this, call);
    }
    if (pResult)
        *pResult = lResult;
    return TRUE;
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // For a window made by CreateEx this is the class procedure that the hook replaced.
    if (m_pfnSuper)
        return ::CallWindowProc(m_pfnSuper, m_hWnd, message, wParam, lParam);
    return ::DefWindowProc(m_hWnd, message, wParam, lParam);
}

// Replays the recorded message, so changes a handler made to its own arguments have no effect
// here. It is meant to be called while a message is being handled.
LRESULT CWnd::Default()
{
    const MSG* m = AfxGetCurrentMessage();
    return DefWindowProc(m->message, m->wParam, m->lParam);
}

BOOL CWnd::PreTranslateMessage(MSG*)
{
    return FALSE;
}

// Goes from the message's window outwards and stops at the first object that takes the message.
// hWndStop still gets its turn, as the test follows its call; with a null stop the walk runs to
// the top.
BOOL CWnd::WalkPreTranslateTree(HWND hWndStop, MSG* pMsg)
{
    for (HWND hWnd = pMsg->hwnd; hWnd; hWnd = ::GetParent(hWnd))
    {
        CWnd* pWnd = FromHandlePermanent(hWnd);
        if (pWnd && pWnd->PreTranslateMessage(pMsg))
            return TRUE;
        if (hWnd == hWndStop)
            break;
    }
    return FALSE;
}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam)
{
    UINT nID = LOWORD(wParam);
    HWND hWndCtrl = reinterpret_cast<HWND>(lParam);
    int nCode = HIWORD(wParam);
    // Windows puts 0 or 1 in the high word for a menu or an accelerator; both become CN_COMMAND,
    // so one map entry serves the two.
    if (!hWndCtrl)
        nCode = CN_COMMAND; // a menu or an accelerator
    else
    {
        // The control that sent the command may handle it itself, and then this window's own map
        // is not searched.
        if (ReflectLastMsg(hWndCtrl))
            return TRUE;
        if (nID == 0)
            return FALSE;
    }
    return OnCmdMsg(nID, nCode, nullptr, nullptr);
}

BOOL CWnd::OnNotify(WPARAM, LPARAM lParam, LRESULT* pResult)
{
    auto* pNMHDR = reinterpret_cast<NMHDR*>(lParam);
    HWND hWndCtrl = pNMHDR->hwndFrom;
    UINT nID = static_cast<UINT>(pNMHDR->idFrom);
    int nCode = static_cast<int>(pNMHDR->code);
    if (ReflectLastMsg(hWndCtrl, pResult))
        return TRUE;
    AFX_NOTIFY notify{pResult, pNMHDR};
    // The low word carries the notification code and the high word WM_NOTIFY, which keeps it
    // distinct from a WM_COMMAND code of the same value.
    return OnCmdMsg(nID, MAKELONG(nCode, WM_NOTIFY), &notify, nullptr);
}

// Only attached controls are asked, since a temporary wrapper is a plain CWnd without handlers of
// the control's own.
BOOL CWnd::ReflectLastMsg(HWND hWndChild, LRESULT* pResult)
{
    CWnd* pWnd = FromHandlePermanent(hWndChild);
    if (!pWnd)
        return FALSE;
    return pWnd->SendChildNotifyLastMsg(pResult);
}

BOOL CWnd::SendChildNotifyLastMsg(LRESULT* pResult)
{
    // The child receives the message its parent is handling at the moment, so this works only
    // inside that handling.
    const MSG* m = AfxGetCurrentMessage();
    return OnChildNotify(m->message, m->wParam, m->lParam, pResult);
}

BOOL CWnd::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    return ReflectChildNotify(message, wParam, lParam, pResult);
}

BOOL CWnd::ReflectChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    switch (message)
    {
    case WM_HSCROLL:
    case WM_VSCROLL:
    case WM_PARENTNOTIFY:
    case WM_DRAWITEM:
    case WM_MEASUREITEM:
    case WM_DELETEITEM:
    case WM_VKEYTOITEM:
    case WM_CHARTOITEM:
    case WM_COMPAREITEM:
        // The offset lets the control's map tell a message reflected from its parent from one of
        // the same number sent to the control itself.
        return OnWndMsg(WM_REFLECT_BASE + message, wParam, lParam, pResult);
    case WM_COMMAND:
        // The id is 0 because a control's reflected entries match by code alone.
        if (OnCmdMsg(0, MAKELONG(HIWORD(wParam), WM_REFLECT_BASE + WM_COMMAND), nullptr, nullptr))
        {
            if (pResult)
                *pResult = 1;
            return TRUE;
        }
        return FALSE;
    case WM_NOTIFY:
    {
        auto* pNMHDR = reinterpret_cast<NMHDR*>(lParam);
        AFX_NOTIFY notify{pResult, pNMHDR};
        return OnCmdMsg(0, MAKELONG(static_cast<int>(pNMHDR->code), WM_REFLECT_BASE + WM_NOTIFY),
                        &notify, nullptr);
    }
    }
    if (message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC)
    {
        const AFX_MSGMAP_ENTRY* e =
            pelvar::afx::FindMessageEntry(GetMessageMap(), WM_REFLECT_BASE + WM_CTLCOLOR, 0, 0);
        if (!e)
            return FALSE;
        pelvar::afx::MsgCall call{message, wParam,  lParam, message - WM_CTLCOLORMSGBOX,
                                  nullptr, nullptr, TRUE};
        LRESULT brush = e->pfn(this, call);
        // A null brush counts as not handled, so the parent can still choose the colours.
        if (!brush)
            return FALSE;
        if (pResult)
            *pResult = brush;
        return TRUE;
    }
    return FALSE;
}

BOOL CWnd::UpdateData(BOOL bSaveAndValidate)
{
    // The flag carries the direction of the exchange; its steps report failure through m_bFailed,
    // which is read at the end.
    CDataExchange dx(this, bSaveAndValidate);
    DoDataExchange(&dx);
    return dx.m_bFailed ? FALSE : TRUE;
}

DWORD CWnd::GetStyle() const
{
    return static_cast<DWORD>(::GetWindowLongPtr(m_hWnd, GWL_STYLE));
}

DWORD CWnd::GetExStyle() const
{
    return static_cast<DWORD>(::GetWindowLongPtr(m_hWnd, GWL_EXSTYLE));
}

// FALSE means that nothing changed. A bit given in both masks ends up set, because adding comes
// after removing.
BOOL CWnd::ModifyStyle(HWND hWnd, DWORD dwRemove, DWORD dwAdd, UINT nFlags)
{
    DWORD style = static_cast<DWORD>(::GetWindowLongPtr(hWnd, GWL_STYLE));
    DWORD newStyle = (style & ~dwRemove) | dwAdd;
    if (style == newStyle)
        return FALSE;
    ::SetWindowLongPtr(hWnd, GWL_STYLE, static_cast<LONG>(newStyle));
    // The window stays where it is; extra flags such as SWP_FRAMECHANGED make the system apply the
    // new style to the frame.
    if (nFlags)
        ::SetWindowPos(hWnd, nullptr, 0, 0, 0, 0,
                       SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | nFlags);
    return TRUE;
}

BOOL CWnd::ModifyStyleEx(HWND hWnd, DWORD dwRemove, DWORD dwAdd, UINT nFlags)
{
    DWORD style = static_cast<DWORD>(::GetWindowLongPtr(hWnd, GWL_EXSTYLE));
    DWORD newStyle = (style & ~dwRemove) | dwAdd;
    if (style == newStyle)
        return FALSE;
    ::SetWindowLongPtr(hWnd, GWL_EXSTYLE, static_cast<LONG>(newStyle));
    if (nFlags)
        ::SetWindowPos(hWnd, nullptr, 0, 0, 0, 0,
                       SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | nFlags);
    return TRUE;
}

BOOL CWnd::ModifyStyle(DWORD dwRemove, DWORD dwAdd, UINT nFlags)
{
    return ModifyStyle(m_hWnd, dwRemove, dwAdd, nFlags);
}

BOOL CWnd::ModifyStyleEx(DWORD dwRemove, DWORD dwAdd, UINT nFlags)
{
    return ModifyStyleEx(m_hWnd, dwRemove, dwAdd, nFlags);
}

void CWnd::SetFont(CFont* pFont, BOOL bRedraw)
{
    ::SendMessage(m_hWnd, WM_SETFONT, reinterpret_cast<WPARAM>(CGdiObject::SafeHandle(pFont)),
                  bRedraw);
}

CFont* CWnd::GetFont() const
{
    return CFont::FromHandle(reinterpret_cast<HFONT>(::SendMessage(m_hWnd, WM_GETFONT, 0, 0)));
}

BOOL CWnd::SetWindowPos(const CWnd* pWndInsertAfter, int x, int y, int cx, int cy, UINT nFlags)
{
    return ::SetWindowPos(m_hWnd, pWndInsertAfter ? pWndInsertAfter->m_hWnd : nullptr, x, y, cx, cy,
                          nFlags);
}

// Treats the RECT as two adjacent POINTs, left/top and right/bottom, and converts each.
void CWnd::ClientToScreen(LPRECT lpRect) const
{
    ::ClientToScreen(m_hWnd, reinterpret_cast<LPPOINT>(lpRect));
    ::ClientToScreen(m_hWnd, reinterpret_cast<LPPOINT>(lpRect) + 1);
}

void CWnd::ScreenToClient(LPRECT lpRect) const
{
    ::ScreenToClient(m_hWnd, reinterpret_cast<LPPOINT>(lpRect));
    ::ScreenToClient(m_hWnd, reinterpret_cast<LPPOINT>(lpRect) + 1);
}

void CWnd::CenterWindow(CWnd* pAlternateOwner)
{
    RECT area;
    HWND center = pAlternateOwner ? pAlternateOwner->m_hWnd : nullptr;
    DWORD style = GetStyle();
    // Without an alternate, a child is centred on its parent and any other window on its owner.
    if (!center)
        center = (style & WS_CHILD) ? ::GetParent(m_hWnd) : ::GetWindow(m_hWnd, GW_OWNER);
    // A hidden or minimised window has no useful position, so the desktop's work area takes its
    // place.
    if (center && ::IsWindowVisible(center) && !::IsIconic(center))
        ::GetWindowRect(center, &area);
    else
        SystemParametersInfo(SPI_GETWORKAREA, 0, &area, 0);
    RECT me;
    ::GetWindowRect(m_hWnd, &me);
    int w = me.right - me.left, h = me.bottom - me.top;
    // An area from 0 to 1000 and a width of 300 give x = 350.
    int x = (area.left + area.right - w) / 2;
    int y = (area.top + area.bottom - h) / 2;
    // The position so far is in screen coordinates, but a child is placed relative to its parent's
    // client area.
    if (style & WS_CHILD)
    {
        POINT p{x, y};
        ::ScreenToClient(::GetParent(m_hWnd), &p);
        x = p.x;
        y = p.y;
    }
    ::SetWindowPos(m_hWnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

CWnd* CWnd::ChildWindowFromPoint(POINT point) const
{
    return FromHandle(::ChildWindowFromPoint(m_hWnd, point));
}

CWnd* CWnd::WindowFromPoint(POINT point)
{
    return FromHandle(::WindowFromPoint(point));
}

// Every device context obtained here has to be given back with ReleaseDC.
CDC* CWnd::GetDC()
{
    return CDC::FromHandle(::GetDC(m_hWnd));
}

CDC* CWnd::GetWindowDC()
{
    return CDC::FromHandle(::GetWindowDC(m_hWnd));
}

int CWnd::ReleaseDC(CDC* pDC)
{
    return ::ReleaseDC(m_hWnd, CDC::SafeHdc(pDC));
}

CDC* CWnd::BeginPaint(LPPAINTSTRUCT lpPaint)
{
    return CDC::FromHandle(::BeginPaint(m_hWnd, lpPaint));
}

void CWnd::GetWindowText(CString& rString) const
{
    int n = ::GetWindowTextLength(m_hWnd);
    // The length leaves out the terminator, hence n + 1 below. Windows may report more than it
    // then copies, so ReleaseBuffer trims the string to what arrived.
    char* buf = rString.GetBufferSetLength(n);
    int got = ::GetWindowText(m_hWnd, buf, n + 1);
    rString.ReleaseBuffer(got);
}

int CWnd::GetDlgItemText(int nID, CString& rString) const
{
    // Emptied first, so that a missing control does not leave the old text behind.
    rString.Empty();
    HWND h = ::GetDlgItem(m_hWnd, nID);
    if (!h)
        return 0;
    int n = ::GetWindowTextLength(h);
    char* buf = rString.GetBufferSetLength(n);
    int got = ::GetWindowText(h, buf, n + 1);
    rString.ReleaseBuffer(got);
    return got;
}

CWnd* CWnd::GetOwner() const
{
    return FromHandle(::GetWindow(m_hWnd, GW_OWNER) ? ::GetWindow(m_hWnd, GW_OWNER)
                                                    : ::GetParent(m_hWnd));
}

namespace
{
HWND ParentOwner(HWND h)
{
    if (::GetWindowLongPtr(h, GWL_STYLE) & WS_CHILD)
        return ::GetParent(h);
    return ::GetWindow(h, GW_OWNER);
}
} // namespace

// Climbs through parents for child windows and owners for the others, so a control in a dialog
// owned by the main window leads to the main window.
CWnd* CWnd::GetTopLevelParent() const
{
    if (!m_hWnd)
        return nullptr;
    HWND h = m_hWnd;
    for (HWND p; (p = ParentOwner(h)) != nullptr;)
        h = p;
    return FromHandle(h);
}

CWnd* CWnd::GetTopLevelOwner() const
{
    return GetTopLevelParent();
}

CFrameWnd* CWnd::GetParentFrame() const
{
    // The search starts at the parent, so a frame does not find itself.
    for (CWnd* p = GetParent(); p; p = p->GetParent())
        if (p->IsFrameWnd())
            return reinterpret_cast<CFrameWnd*>(p);
    return nullptr;
}

CFrameWnd* CWnd::GetTopLevelFrame() const
{
    CFrameWnd* frame =
        IsFrameWnd() ? reinterpret_cast<CFrameWnd*>(const_cast<CWnd*>(this)) : GetParentFrame();
    // Frames can be nested; the outermost one is returned.
    while (frame)
    {
        CFrameWnd* next = reinterpret_cast<CWnd*>(frame)->GetParentFrame();
        if (!next)
            break;
        frame = next;
    }
    return frame;
}

void CWnd::SendMessageToDescendants(UINT message, WPARAM wParam, LPARAM lParam, BOOL bDeep,
                                    BOOL bOnlyPerm)
{
    // The handles are collected first because a handler may destroy or reorder the siblings during
    // the walk; each is checked again before use.
    std::vector<HWND> kids;
    for (HWND c = ::GetTopWindow(m_hWnd); c; c = ::GetWindow(c, GW_HWNDNEXT))
        kids.push_back(c);
    for (HWND c : kids)
    {
        if (!::IsWindow(c))
            continue;
        if (bOnlyPerm)
        {
            // Calls the attached object directly, without going through the window's procedure;
            // windows with no object are passed over.
            if (CWnd* p = FromHandlePermanent(c))
                AfxCallWndProc(p, c, message, wParam, lParam);
        }
        else
            ::SendMessage(c, message, wParam, lParam);
        if (bDeep && ::IsWindow(c))
        {
            // A wrapper on the stack, outside both maps, which serves only to reach the next level
            // down.
            CWnd tmp(c);
            tmp.SendMessageToDescendants(message, wParam, lParam, bDeep, bOnlyPerm);
            tmp.m_hWnd = nullptr;
        }
    }
}

int CWnd::MessageBox(LPCTSTR lpszText, LPCTSTR lpszCaption, UINT nType)
{
    if (!lpszCaption)
        lpszCaption = AfxGetApp() ? AfxGetApp()->m_pszAppName : "";
    return ::MessageBox(m_hWnd, lpszText, lpszCaption ? lpszCaption : "", nType);
}

HWND CDataExchange::PrepareCtrl(int nIDC)
{
    HWND h = ::GetDlgItem(CWnd::SafeHwnd(m_pDlgWnd), nIDC);
    m_idLastControl = h;
    m_bEditLastControl = FALSE;
    return h;
}

HWND CDataExchange::PrepareEditCtrl(int nIDC)
{
    HWND h = PrepareCtrl(nIDC);
    // Set after PrepareCtrl, which clears it.
    m_bEditLastControl = TRUE;
    return h;
}

// ---- default handlers ----

#define PELVAR_DEFAULT_V(name, params)                                                             \
    void CWnd::name params                                                                         \
    {                                                                                              \
        Default();                                                                                 \
    }
// The handlers built from these macros do nothing but call Default, so an override that calls its
// base gets the system's action and result for the message as it arrived.
#define PELVAR_DEFAULT_R(type, name, params)                                                       \
    type CWnd::name params                                                                         \
    {                                                                                              \
        return (type)Default();                                                                    \
    }

PELVAR_DEFAULT_R(int, OnCreate, (LPCREATESTRUCT))
PELVAR_DEFAULT_V(OnDestroy, ())
PELVAR_DEFAULT_V(OnClose, ())
PELVAR_DEFAULT_V(OnPaint, ())
PELVAR_DEFAULT_V(OnNcPaint, ())
PELVAR_DEFAULT_R(BOOL, OnEraseBkgnd, (CDC*))
PELVAR_DEFAULT_V(OnSize, (UINT, int, int))
PELVAR_DEFAULT_V(OnSizing, (UINT, LPRECT))
PELVAR_DEFAULT_V(OnMove, (int, int))
PELVAR_DEFAULT_V(OnMoving, (UINT, LPRECT))
PELVAR_DEFAULT_V(OnShowWindow, (BOOL, UINT))
PELVAR_DEFAULT_V(OnTimer, (UINT_PTR))
PELVAR_DEFAULT_V(OnMouseMove, (UINT, CPoint))
PELVAR_DEFAULT_V(OnLButtonDown, (UINT, CPoint))
PELVAR_DEFAULT_V(OnLButtonUp, (UINT, CPoint))
PELVAR_DEFAULT_V(OnLButtonDblClk, (UINT, CPoint))
PELVAR_DEFAULT_V(OnRButtonDown, (UINT, CPoint))
PELVAR_DEFAULT_V(OnRButtonUp, (UINT, CPoint))
PELVAR_DEFAULT_V(OnRButtonDblClk, (UINT, CPoint))
PELVAR_DEFAULT_V(OnMButtonDown, (UINT, CPoint))
PELVAR_DEFAULT_V(OnMButtonUp, (UINT, CPoint))
PELVAR_DEFAULT_V(OnMButtonDblClk, (UINT, CPoint))
PELVAR_DEFAULT_R(BOOL, OnMouseWheel, (UINT, short, CPoint))
PELVAR_DEFAULT_V(OnMouseHWheel, (UINT, short, CPoint))
PELVAR_DEFAULT_V(OnMouseHover, (UINT, CPoint))
PELVAR_DEFAULT_V(OnMouseLeave, ())
PELVAR_DEFAULT_V(OnKeyDown, (UINT, UINT, UINT))
PELVAR_DEFAULT_V(OnKeyUp, (UINT, UINT, UINT))
PELVAR_DEFAULT_V(OnSysKeyDown, (UINT, UINT, UINT))
PELVAR_DEFAULT_V(OnSysKeyUp, (UINT, UINT, UINT))
PELVAR_DEFAULT_V(OnChar, (UINT, UINT, UINT))
PELVAR_DEFAULT_V(OnSysChar, (UINT, UINT, UINT))
PELVAR_DEFAULT_V(OnSetFocus, (CWnd*))
PELVAR_DEFAULT_V(OnKillFocus, (CWnd*))
PELVAR_DEFAULT_R(BOOL, OnSetCursor, (CWnd*, UINT, UINT))
PELVAR_DEFAULT_V(OnCaptureChanged, (CWnd*))
PELVAR_DEFAULT_V(OnCancelMode, ())
PELVAR_DEFAULT_R(LRESULT, OnNcHitTest, (CPoint))
PELVAR_DEFAULT_V(OnNcMouseMove, (UINT, CPoint))
PELVAR_DEFAULT_V(OnNcLButtonDown, (UINT, CPoint))
PELVAR_DEFAULT_V(OnNcLButtonUp, (UINT, CPoint))
PELVAR_DEFAULT_V(OnNcLButtonDblClk, (UINT, CPoint))
PELVAR_DEFAULT_V(OnNcRButtonDown, (UINT, CPoint))
PELVAR_DEFAULT_V(OnNcRButtonUp, (UINT, CPoint))
PELVAR_DEFAULT_V(OnNcCalcSize, (BOOL, NCCALCSIZE_PARAMS*))
PELVAR_DEFAULT_R(BOOL, OnNcActivate, (BOOL))
PELVAR_DEFAULT_V(OnGetMinMaxInfo, (MINMAXINFO*))
PELVAR_DEFAULT_V(OnSysCommand, (UINT, LPARAM))
PELVAR_DEFAULT_V(OnActivate, (UINT, CWnd*, BOOL))
PELVAR_DEFAULT_V(OnActivateApp, (BOOL, DWORD))
PELVAR_DEFAULT_R(int, OnMouseActivate, (CWnd*, UINT, UINT))
PELVAR_DEFAULT_V(OnEnable, (BOOL))
PELVAR_DEFAULT_V(OnWindowPosChanging, (WINDOWPOS*))
PELVAR_DEFAULT_V(OnWindowPosChanged, (WINDOWPOS*))
PELVAR_DEFAULT_R(BOOL, OnCopyData, (CWnd*, COPYDATASTRUCT*))
PELVAR_DEFAULT_V(OnContextMenu, (CWnd*, CPoint))
PELVAR_DEFAULT_R(UINT, OnGetDlgCode, ())
PELVAR_DEFAULT_V(OnHotKey, (UINT, UINT, UINT))
PELVAR_DEFAULT_V(OnStyleChanged, (int, LPSTYLESTRUCT))
PELVAR_DEFAULT_V(OnStyleChanging, (int, LPSTYLESTRUCT))
PELVAR_DEFAULT_V(OnSettingChange, (UINT, LPCTSTR))
PELVAR_DEFAULT_V(OnSysColorChange, ())
PELVAR_DEFAULT_V(OnTimeChange, ())
PELVAR_DEFAULT_V(OnEnterSizeMove, ())
PELVAR_DEFAULT_V(OnExitSizeMove, ())
PELVAR_DEFAULT_R(BOOL, OnQueryEndSession, ())
PELVAR_DEFAULT_V(OnEndSession, (BOOL))

// Owner-draw and colour messages go to the control that sent them first.
HBRUSH CWnd::OnCtlColor(CDC*, CWnd* pWnd, UINT)
{
    LRESULT r = 0;
    // r is used only when the control supplied a brush; otherwise the default colours apply.
    if (pWnd && ReflectLastMsg(pWnd->m_hWnd, &r))
        return reinterpret_cast<HBRUSH>(r);
    return reinterpret_cast<HBRUSH>(Default());
}

// Menu items go to the permanent CMenu of their menu (hwndItem holds the menu handle).
void CWnd::OnDrawItem(int, LPDRAWITEMSTRUCT lpDrawItemStruct)
{
    if (lpDrawItemStruct && lpDrawItemStruct->CtlType == ODT_MENU)
    {
        if (CMenu* pMenu =
                CMenu::FromHandlePermanent(reinterpret_cast<HMENU>(lpDrawItemStruct->hwndItem)))
        {
            // Menu items without an attached CMenu fall through to Default below.
            pMenu->DrawItem(lpDrawItemStruct);
            return;
        }
    }
    else if (lpDrawItemStruct && ReflectLastMsg(lpDrawItemStruct->hwndItem))
    {
        return;
    }
    Default();
}

void CWnd::OnMeasureItem(int nIDCtl, LPMEASUREITEMSTRUCT lpMeasureItemStruct)
{
    if (lpMeasureItemStruct && lpMeasureItemStruct->CtlType == ODT_MENU)
    {
        // WM_MEASUREITEM does not say which menu it is about, so the menu being measured is asked
        // for separately.
        if (CMenu* pMenu = CMenu::FromHandlePermanent(pelvar::menu::MenuBeingMeasured()))
        {
            pMenu->MeasureItem(lpMeasureItemStruct);
            return;
        }
    }
    else if (nIDCtl && ReflectLastMsg(::GetDlgItem(m_hWnd, nIDCtl)))
    {
        return;
    }
    Default();
}

void CWnd::OnHScroll(UINT, UINT, CScrollBar* pScrollBar)
{
    // pScrollBar is null when the window's own scroll bar moved, and there is no control to ask.
    if (pScrollBar && pScrollBar->SendChildNotifyLastMsg())
        return;
    Default();
}

void CWnd::OnVScroll(UINT, UINT, CScrollBar* pScrollBar)
{
    if (pScrollBar && pScrollBar->SendChildNotifyLastMsg())
        return;
    Default();
}

// The last message of a window. An override must call this version, or the steps below do not run.
void CWnd::OnNcDestroy()
{
    CWinApp* app = AfxGetApp();
    if (app && app->m_pMainWnd == this)
    {
        // Cleared so that AfxGetMainWnd does not hand out a dead object. Losing the main window
        // also ends the message loop.
        app->m_pMainWnd = nullptr;
        PostQuitMessage(0);
    }
    // The order matters: Default still needs the handle and the super procedure, Detach clears the
    // handle, and PostNcDestroy comes last because it may delete the object.
    Default();
    Detach();
    PostNcDestroy();
}

// Holds the handlers that do more than call Default; a derived class reaches them through the
// chain of maps unless it has its own entry.
BEGIN_MESSAGE_MAP(CWnd, CCmdTarget)
ON_WM_NCDESTROY()
ON_WM_CTLCOLOR()
ON_WM_DRAWITEM()
ON_WM_MEASUREITEM()
ON_WM_HSCROLL()
ON_WM_VSCROLL()
END_MESSAGE_MAP()
