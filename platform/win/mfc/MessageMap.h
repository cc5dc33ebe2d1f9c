/*
 * Builds the tables that turn a raw window message into a typed member-function call. An entry
 * macro makes one AFX_MSGMAP_ENTRY row: what to match (message, code, id range) plus the address
 * of a thunk instantiated on the handler. Thunks share one signature, so rows for handlers of
 * unlike types fit in one array. On dispatch a MsgCall goes to the thunk, which cuts up wParam and
 * lParam, and Invoke casts the target and makes the call; the result returns as an LRESULT, or
 * through MsgCall::handled for the _EX forms. Tables are function-local statics, closed by a zero
 * row and linked to the base class by function pointer.
 */
#pragma once
// Message maps: a static table per class, chained to the base class's table, built with the
// MFC macro spelling (DECLARE_MESSAGE_MAP, BEGIN_MESSAGE_MAP, ON_WM_PAINT, ON_COMMAND, ...).
//
// Each entry holds a small function generated for the handler named by the macro; it cracks
// the message parameters and calls the member function with them. A handler whose parameters
// cannot take what the message carries does not compile.
#include <type_traits>
#include <utility>

#include "platform/win/base/Geometry.h"
#include "platform/win/user/WinUser.h"

// Declarations are enough here because the thunks only pass pointers to these classes. Where a map
// is written, CCmdTarget and the handler's class must be complete, since the static_cast in Invoke
// has to see the inheritance.
class CCmdTarget;
class CWnd;
class CDC;
class CScrollBar;
class CCmdUI;

// MFC's own window messages.
#define WM_SIZEPARENT 0x0361
// These numbers lie below WM_USER (0x0400), so they cannot collide with a window class's own
// WM_USER + n messages.
#define WM_SETMESSAGESTRING 0x0362
#define WM_IDLEUPDATECMDUI 0x0363
#define WM_INITIALUPDATE 0x0364
#define WM_COMMANDHELP 0x0365
#define WM_HELPHITTEST 0x0366
#define WM_EXITHELPMODE 0x0367
#define WM_RECALCPARENT 0x0368
#define WM_SIZECHILD 0x0369
#define WM_KICKIDLE 0x036A
#define WM_QUERYCENTERWND 0x036B
#define WM_DISABLEMODAL 0x036C
#define WM_FLOATSTATUS 0x036D
#define WM_ACTIVATETOPLEVEL 0x036E
// Notifications a control gets back from its parent (ON_NOTIFY_REFLECT and friends).
#define WM_REFLECT_BASE 0xBC00
// The one message number that ON_WM_CTLCOLOR maps all WM_CTLCOLOR* messages onto.
#define WM_CTLCOLOR 0x0019
// The codes follow the order of the WM_CTLCOLOR* messages, so a message minus WM_CTLCOLORMSGBOX
// gives its code: WM_CTLCOLORSTATIC is 0x0138 - 0x0132 = 6.
#define CTLCOLOR_MSGBOX 0
#define CTLCOLOR_EDIT 1
#define CTLCOLOR_LISTBOX 2
#define CTLCOLOR_BTN 3
#define CTLCOLOR_DLG 4
#define CTLCOLOR_SCROLLBAR 5
#define CTLCOLOR_STATIC 6
// Equal to BN_CLICKED, which is also 0, so ON_COMMAND and ON_BN_CLICKED for the same id produce
// the same row, and a menu item and a button can share a handler.
#define CN_COMMAND 0
// Becomes 0xFFFFFFFF. The code in a real WM_COMMAND is only 16 bits wide, so it can never equal
// this value and an update row is not mistaken for a command row.
#define CN_UPDATE_COMMAND_UI ((UINT)(-1))
#define CN_NOTIFY ((UINT)(-2)) // not used: WM_NOTIFY entries carry their code
#define afx_msg

namespace pelvar::afx
{

// One dispatched message as the generated handler functions see it.
struct MsgCall
{
    UINT message;
    // Raw bits whose meaning depends on the message: a handle, a pointer, a flag or two packed
    // 16-bit words. The thunk named in the row decides how they are read, so a row with the wrong
    // thunk misreads them.
    WPARAM wParam;
    LPARAM lParam;
    // Also carries the control type code that CtlColor and CtlColorReflect pass on as their last
    // argument, so it has to be filled in for those messages too.
    UINT nID;         // commands and notifications
    NMHDR* pNMHDR;    // WM_NOTIFY
    // A notification handler writes its answer here. When the handler returns void, Notify itself
    // returns 0, so the thunk's return value does not carry the answer.
    LRESULT* pResult; // WM_NOTIFY result
    // Written only by the four _EX thunks. Other thunks leave it as the caller set it, so it has
    // meaning only after a SigCommandEx row was called.
    BOOL handled;     // _EX handlers report whether they handled the command
};

using Thunk = LRESULT (*)(CCmdTarget* target, MsgCall& call);

// Left undefined on purpose of the specializations below: a handler type that matches neither,
// such as a noexcept member function, stops the build. Class is the class that declares the
// handler, which may be a base of the one owning the map.
template <class T> struct MemberOf;
template <class C, class R, class... A> struct MemberOf<R (C::*)(A...)>
{
    using Class = C;
    using Result = R;
};
// Const is part of a member function's type, so const handlers need their own specialization.
template <class C, class R, class... A> struct MemberOf<R (C::*)(A...) const>
{
    using Class = C;
    using Result = R;
};

// Widens any handler result to LRESULT, so a BOOL of TRUE becomes 1 and a brush handle keeps its
// address bits.
template <class R> LRESULT ToResult(R r)
{
    // A pointer cannot be static_cast to an integer, and an integer needs no reinterpret_cast.
    // With if constexpr only the branch that fits R is compiled.
    if constexpr (std::is_pointer_v<R>)
        return reinterpret_cast<LRESULT>(r);
    else
        return static_cast<LRESULT>(r);
}

// Calls the handler with the cracked arguments; a void handler yields 0.
template <auto F, class... Args> LRESULT Invoke(CCmdTarget* t, Args&&... args)
{
    using C = typename MemberOf<decltype(F)>::Class;
    // A downcast with no run-time check: the target must really be an object of class C. That
    // holds when the row came from the target's own map or one of its base maps. The cast also
    // adjusts the address if CCmdTarget is not at the start of C.
    C* obj = static_cast<C*>(t);
    // A void call cannot be passed as an argument to ToResult, so void handlers need a branch of
    // their own.
    if constexpr (std::is_void_v<typename MemberOf<decltype(F)>::Result>)
    {
        (obj->*F)(std::forward<Args>(args)...);
        return 0;
    }
    else
        return ToResult((obj->*F)(std::forward<Args>(args)...));
}

// Cracking helpers, implemented with the window classes (Wnd.cpp).
CWnd* WndFromHandle(HWND h);
CDC* DcFromHandle(HDC h);
inline CPoint PointOf(LPARAM l)
{
    // The GET_ macros sign-extend each word, which matters for points left of or above the origin:
    // 0x0014FFF6 gives (-10, 20), where LOWORD would give 65526.
    return CPoint(GET_X_LPARAM(l), GET_Y_LPARAM(l));
}

// ---- generated handlers, by the shape of the message ----
template <auto F> LRESULT V(CCmdTarget* t, MsgCall&)
{
    // Drops both parameters but keeps the result, so it serves void handlers such as OnPaint as
    // well as OnGetDlgCode, whose return value Windows reads. ON_COMMAND and ON_CONTROL use it
    // too.
    return Invoke<F>(t);
}
template <auto F> LRESULT Create(CCmdTarget* t, MsgCall& c)
{
    // The handler's int goes back to Windows unchanged; -1 from OnCreate makes the window creation
    // fail.
    return Invoke<F>(t, reinterpret_cast<LPCREATESTRUCT>(c.lParam));
}
template <auto F> LRESULT EraseBkgnd(CCmdTarget* t, MsgCall& c)
{
    // A nonzero result tells Windows that the background has been erased.
    return Invoke<F>(t, DcFromHandle(reinterpret_cast<HDC>(c.wParam)));
}
template <auto F> LRESULT Size(CCmdTarget* t, MsgCall& c)
{
    // The words are read unsigned because a client size is never negative; Move has to read its
    // words signed.
    return Invoke<F>(t, static_cast<UINT>(c.wParam), static_cast<int>(LOWORD(c.lParam)),
                     static_cast<int>(HIWORD(c.lParam)));
}
template <auto F> LRESULT Move(CCmdTarget* t, MsgCall& c)
{
    // Positions can be negative, for example on a monitor to the left of the primary one, hence
    // the signed extraction.
    return Invoke<F>(t, GET_X_LPARAM(c.lParam), GET_Y_LPARAM(c.lParam));
}
template <auto F> LRESULT ShowWindow(CCmdTarget* t, MsgCall& c)
{
    return Invoke<F>(t, static_cast<BOOL>(c.wParam), static_cast<UINT>(c.lParam));
}
template <auto F> LRESULT Timer(CCmdTarget* t, MsgCall& c)
{
    // The timer id keeps its full pointer width, so an id made from an address survives on 64-bit
    // Windows.
    return Invoke<F>(t, static_cast<UINT_PTR>(c.wParam));
}
template <auto F> LRESULT Mouse(CCmdTarget* t, MsgCall& c)
{
    // The first argument is the set of key and button flags; the point is in client coordinates.
    return Invoke<F>(t, static_cast<UINT>(c.wParam), PointOf(c.lParam));
}
template <auto F> LRESULT MouseWheel(CCmdTarget* t, MsgCall& c)
{
    // The high word is a signed wheel distance. Going through short keeps its direction: 0xFF88
    // becomes -120, not 65416. The point is in screen coordinates here, unlike in Mouse.
    return Invoke<F>(t, static_cast<UINT>(LOWORD(c.wParam)), static_cast<short>(HIWORD(c.wParam)),
                     PointOf(c.lParam));
}
template <auto F> LRESULT Key(CCmdTarget* t, MsgCall& c)
{
    // The low word of lParam is the repeat count and the high word holds the scan code and key
    // flags: 0x001E0001 gives a count of 1 and flags of 0x1E.
    return Invoke<F>(t, static_cast<UINT>(c.wParam), static_cast<UINT>(LOWORD(c.lParam)),
                     static_cast<UINT>(HIWORD(c.lParam)));
}
template <auto F> LRESULT WndW(CCmdTarget* t, MsgCall& c)
{
    // For the focus messages this is the other window involved, and Windows passes a null handle
    // when there is none.
    return Invoke<F>(t, WndFromHandle(reinterpret_cast<HWND>(c.wParam)));
}
template <auto F> LRESULT WndL(CCmdTarget* t, MsgCall& c)
{
    // Same as WndW, but for messages that carry the window in lParam, such as WM_CAPTURECHANGED,
    // where it is the window gaining the capture.
    return Invoke<F>(t, WndFromHandle(reinterpret_cast<HWND>(c.lParam)));
}
template <auto F> LRESULT SetCursor(CCmdTarget* t, MsgCall& c)
{
    // The hit-test code is sign-extended before it becomes a UINT, so HTERROR (-2) arrives as
    // 0xFFFFFFFE and compares equal to (UINT)HTERROR. Without the short cast it would arrive as
    // 0x0000FFFE.
    return Invoke<F>(t, WndFromHandle(reinterpret_cast<HWND>(c.wParam)),
                     static_cast<UINT>(static_cast<short>(LOWORD(c.lParam))),
                     static_cast<UINT>(HIWORD(c.lParam)));
}
template <auto F> LRESULT NcHitTest(CCmdTarget* t, MsgCall& c)
{
    // The point is in screen coordinates, and the handler's result is the hit-test code Windows
    // acts on.
    return Invoke<F>(t, PointOf(c.lParam));
}
template <auto F> LRESULT NcMouse(CCmdTarget* t, MsgCall& c)
{
    // Has the shape of Mouse, but wParam is a hit-test code rather than key flags and the point is
    // in screen coordinates.
    return Invoke<F>(t, static_cast<UINT>(c.wParam), PointOf(c.lParam));
}
template <auto F> LRESULT MinMax(CCmdTarget* t, MsgCall& c)
{
    // The handler answers by editing the structure in place; the pointer is good only while the
    // message is being handled.
    return Invoke<F>(t, reinterpret_cast<MINMAXINFO*>(c.lParam));
}
template <auto F> LRESULT SysCommand(CCmdTarget* t, MsgCall& c)
{
    // Windows uses the low four bits of wParam internally and they are passed through here, so a
    // handler must mask with 0xFFF0 before comparing with an SC_ value.
    return Invoke<F>(t, static_cast<UINT>(c.wParam), c.lParam);
}
template <auto F> LRESULT Activate(CCmdTarget* t, MsgCall& c)
{
    // The argument order differs from the packing: activation state from the low word, then the
    // other window from lParam, then the minimized flag from the high word.
    return Invoke<F>(t, static_cast<UINT>(LOWORD(c.wParam)),
                     WndFromHandle(reinterpret_cast<HWND>(c.lParam)),
                     static_cast<BOOL>(HIWORD(c.wParam)));
}
template <auto F> LRESULT ActivateApp(CCmdTarget* t, MsgCall& c)
{
    // lParam is the id of the thread that owns the other application's window, which fits a DWORD.
    return Invoke<F>(t, static_cast<BOOL>(c.wParam), static_cast<DWORD>(c.lParam));
}
template <auto F> LRESULT Bool(CCmdTarget* t, MsgCall& c)
{
    // Serves WM_NCACTIVATE, WM_ENABLE and WM_ENDSESSION. Whatever lParam holds is dropped, so a
    // handler that needs it must use ON_MESSAGE.
    return Invoke<F>(t, static_cast<BOOL>(c.wParam));
}
template <auto F> LRESULT MouseActivate(CCmdTarget* t, MsgCall& c)
{
    // wParam is the top-level parent of the window under the mouse. The hit-test code is
    // sign-extended as in SetCursor, and the high word is the mouse message that caused the
    // activation.
    return Invoke<F>(t, WndFromHandle(reinterpret_cast<HWND>(c.wParam)),
                     static_cast<UINT>(static_cast<short>(LOWORD(c.lParam))),
                     static_cast<UINT>(HIWORD(c.lParam)));
}
template <auto F> LRESULT CtlColor(CCmdTarget* t, MsgCall& c)
{
    // The handler returns a brush handle, which ToResult converts so that Windows can paint the
    // control's background with it.
    return Invoke<F>(t, DcFromHandle(reinterpret_cast<HDC>(c.wParam)),
                     WndFromHandle(reinterpret_cast<HWND>(c.lParam)), c.nID);
}
template <auto F> LRESULT CtlColorReflect(CCmdTarget* t, MsgCall& c)
{
    // Has no window argument because the reflected message is handled by the control itself.
    return Invoke<F>(t, DcFromHandle(reinterpret_cast<HDC>(c.wParam)), c.nID);
}
template <auto F> LRESULT Scroll(CCmdTarget* t, MsgCall& c)
{
    // The position has only 16 bits: a thumb at 70000 arrives as 4464, so long ranges need
    // GetScrollInfo. For a window's own scroll bars lParam is 0. CScrollBar is only declared here,
    // which rules out static_cast; reinterpret_cast adjusts no address, so CWnd has to sit at the
    // start of CScrollBar.
    return Invoke<F>(
        t, static_cast<UINT>(LOWORD(c.wParam)), static_cast<UINT>(HIWORD(c.wParam)),
        reinterpret_cast<CScrollBar*>(WndFromHandle(reinterpret_cast<HWND>(c.lParam))));
}
template <auto F> LRESULT WindowPos(CCmdTarget* t, MsgCall& c)
{
    // Shared by the CHANGING and CHANGED messages. Edits to the structure affect the move only in
    // the first, since in the second it has already happened.
    return Invoke<F>(t, reinterpret_cast<WINDOWPOS*>(c.lParam));
}
template <auto F> LRESULT CopyData(CCmdTarget* t, MsgCall& c)
{
    // wParam is the sending window. The data belongs to the sender and is valid only during the
    // call, so a handler that needs it later must copy it.
    return Invoke<F>(t, WndFromHandle(reinterpret_cast<HWND>(c.wParam)),
                     reinterpret_cast<COPYDATASTRUCT*>(c.lParam));
}
template <auto F> LRESULT DrawItem(CCmdTarget* t, MsgCall& c)
{
    // wParam is the control id, or 0 when the item belongs to a menu.
    return Invoke<F>(t, static_cast<int>(c.wParam), reinterpret_cast<LPDRAWITEMSTRUCT>(c.lParam));
}
template <auto F> LRESULT MeasureItem(CCmdTarget* t, MsgCall& c)
{
    // The handler replies by writing the item's size into the structure.
    return Invoke<F>(t, static_cast<int>(c.wParam),
                     reinterpret_cast<LPMEASUREITEMSTRUCT>(c.lParam));
}
template <auto F> LRESULT ContextMenu(CCmdTarget* t, MsgCall& c)
{
    // When the menu is opened from the keyboard lParam is -1, which unpacks to the point (-1, -1);
    // the handler must then choose a position itself.
    return Invoke<F>(t, WndFromHandle(reinterpret_cast<HWND>(c.wParam)), PointOf(c.lParam));
}
template <auto F> LRESULT NcCalcSize(CCmdTarget* t, MsgCall& c)
{
    // When wParam is FALSE, lParam points to a single RECT, so the handler may touch only rgrc[0],
    // which lies at the start of the structure.
    return Invoke<F>(t, static_cast<BOOL>(c.wParam),
                     reinterpret_cast<NCCALCSIZE_PARAMS*>(c.lParam));
}
template <auto F> LRESULT HotKey(CCmdTarget* t, MsgCall& c)
{
    // The low word holds the modifiers and the high word the virtual key: 0x00700002 is
    // MOD_CONTROL with VK_F1.
    return Invoke<F>(t, static_cast<UINT>(c.wParam), static_cast<UINT>(LOWORD(c.lParam)),
                     static_cast<UINT>(HIWORD(c.lParam)));
}
template <auto F> LRESULT Sizing(CCmdTarget* t, MsgCall& c)
{
    // The handler may change the rectangle in place to limit the drag. WM_MOVING uses this thunk
    // too, but its wParam names no edge.
    return Invoke<F>(t, static_cast<UINT>(c.wParam), reinterpret_cast<LPRECT>(c.lParam));
}
template <auto F> LRESULT StyleChanged(CCmdTarget* t, MsgCall& c)
{
    // wParam is GWL_STYLE (-16) or GWL_EXSTYLE (-20); the cast to int brings the negative value
    // back.
    return Invoke<F>(t, static_cast<int>(c.wParam), reinterpret_cast<LPSTYLESTRUCT>(c.lParam));
}
template <auto F> LRESULT SettingChange(CCmdTarget* t, MsgCall& c)
{
    // The string names the changed area and may be null, so handlers must test it before
    // comparing.
    return Invoke<F>(t, static_cast<UINT>(c.wParam), reinterpret_cast<LPCTSTR>(c.lParam));
}
template <auto F> LRESULT Message(CCmdTarget* t, MsgCall& c)
{
    // Nothing is cracked: the handler gets both raw parameters and interprets them itself.
    return Invoke<F>(t, c.wParam, c.lParam);
}
template <auto F> LRESULT CommandRange(CCmdTarget* t, MsgCall& c)
{
    // Passes the id so that one handler can tell which command of the range was chosen.
    return Invoke<F>(t, c.nID);
}
template <auto F> LRESULT CommandEx(CCmdTarget* t, MsgCall& c)
{
    // The answer goes into handled and the thunk returns 0, so the caller must not read the return
    // value as the outcome. A void handler would compile here too, and would report FALSE.
    c.handled = static_cast<BOOL>(Invoke<F>(t, c.nID));
    return 0;
}
template <auto F> LRESULT Notify(CCmdTarget* t, MsgCall& c)
{
    return Invoke<F>(t, c.pNMHDR, c.pResult);
}
template <auto F> LRESULT NotifyRange(CCmdTarget* t, MsgCall& c)
{
    // Unlike Notify, passes the control id first, since a range handler serves several controls.
    return Invoke<F>(t, c.nID, c.pNMHDR, c.pResult);
}
template <auto F> LRESULT NotifyEx(CCmdTarget* t, MsgCall& c)
{
    // Passes the id even for a single control, which lets ON_NOTIFY_EX and ON_NOTIFY_EX_RANGE
    // share this thunk.
    c.handled = static_cast<BOOL>(Invoke<F>(t, c.nID, c.pNMHDR, c.pResult));
    return 0;
}
template <auto F> LRESULT NotifyReflectEx(CCmdTarget* t, MsgCall& c)
{
    // Leaves out the id because the receiver is the control that sent the notification.
    c.handled = static_cast<BOOL>(Invoke<F>(t, c.pNMHDR, c.pResult));
    return 0;
}
template <auto F> LRESULT ControlReflectEx(CCmdTarget* t, MsgCall& c)
{
    c.handled = static_cast<BOOL>(Invoke<F>(t));
    return 0;
}
template <auto F> LRESULT UpdateUI(CCmdTarget*, MsgCall&)
{
    // The handler appears only as the template argument, so it is type-checked by the macro's cast
    // but never run.
    return 0;
}

// Entry kinds.
enum : UINT_PTR
{
    // The closing row of a table also has 0 here, so nSig cannot be used to detect the end.
    SigMessage = 0,    // window message, nID and nCode 0
    SigRegistered = 1, // ON_REGISTERED_MESSAGE: pRegistered holds the message number
    SigCommand = 2,    // WM_COMMAND / WM_NOTIFY entries with a code and an id range
    SigCommandEx = 3,  // _EX forms: the handler says whether it handled the command
    SigUpdateUI = 4,   // ON_UPDATE_COMMAND_UI: kept, never called
};

} // namespace pelvar::afx

// The entry macros fill this by position, so the order of the fields must not change without
// changing every macro that writes a row.
struct AFX_MSGMAP_ENTRY
{
    UINT nMessage;
    UINT nCode;
    // First id of an inclusive range that ends at nLastID. Single-id macros store the id in both:
    // ON_COMMAND(100, fn) gives 100 to 100. Window message and reflected rows leave both at 0.
    UINT nID;
    UINT nLastID;
    UINT_PTR nSig;
    // Set by every entry macro; null only in the closing row.
    pelvar::afx::Thunk pfn;
    // The address of the variable, not its value, so the number is looked up when the row is read
    // and the table does not depend on when the message was registered.
    const UINT* pRegistered;
};

struct AFX_MSGMAP
{
    // A function rather than a table pointer, so the link to the base table is resolved only when
    // followed and needs no initialization order between source files.
    const AFX_MSGMAP* (*pfnGetBaseMap)();
    // No count is stored; a walk has to stop at the zero row that END_MESSAGE_MAP adds.
    const AFX_MSGMAP_ENTRY* lpEntries;
};

// The virtual function finds the map of the object's real class, while the static one names the
// map of a given class. The static one is protected so that a derived map can take its address as
// the base link. The macro ends in private, so members declared after it are private unless a new
// access label follows.
#define DECLARE_MESSAGE_MAP()                                                                      \
protected:                                                                                         \
    static const AFX_MSGMAP* GetThisMessageMap();                                                  \
    const AFX_MSGMAP* GetMessageMap() const override;                                              \
                                                                                                   \
private:

// Opens the function and the array that the entry macros fill. ThisClass and TheBaseClass let
// those macros work without being told the class. Because the rows sit inside a member function,
// they can take the address of protected and private handlers. The base named here must have a map
// of its own.
#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                                     \
    const AFX_MSGMAP* theClass::GetMessageMap() const                                              \
    {                                                                                              \
        return GetThisMessageMap();                                                                \
    }                                                                                              \
    const AFX_MSGMAP* theClass::GetThisMessageMap()                                                \
    {                                                                                              \
        typedef theClass ThisClass;                                                                \
        typedef baseClass TheBaseClass;                                                            \
        static_assert(sizeof(ThisClass) > 0);                                                      \
        static const AFX_MSGMAP_ENTRY _messageEntries[] = {

// Adds the zero row, which also keeps a map with no entries valid, then closes the array and the
// function. Both tables are static, so the returned pointer stays good for the whole run.
#define END_MESSAGE_MAP()                                                                          \
    {                                                                                              \
        0, 0, 0, 0, 0, nullptr, nullptr                                                            \
    }                                                                                              \
    }                                                                                              \
    ;                                                                                              \
    static const AFX_MSGMAP messageMap = {&TheBaseClass::GetThisMessageMap, &_messageEntries[0]};  \
    return &messageMap;                                                                            \
    }

// The kind argument is the name of a thunk template above: ON_WM_SIZE() becomes a row with
// Size<&ThisClass::OnSize>. The trailing comma belongs to the row, so map entries are written
// without separators.
#define PELVAR_MSG(msg, kind, fn)                                                                  \
    {(msg), 0, 0, 0, pelvar::afx::SigMessage, &pelvar::afx::kind<&ThisClass::fn>, nullptr},

// ---- window messages (MFC handler names and signatures) ----
#define ON_WM_CREATE() PELVAR_MSG(WM_CREATE, Create, OnCreate)
// The ON_WM_ macros fix the handler's name, so the class must declare a member of exactly that
// name.
#define ON_WM_DESTROY() PELVAR_MSG(WM_DESTROY, V, OnDestroy)
#define ON_WM_NCDESTROY() PELVAR_MSG(WM_NCDESTROY, V, OnNcDestroy)
#define ON_WM_CLOSE() PELVAR_MSG(WM_CLOSE, V, OnClose)
#define ON_WM_PAINT() PELVAR_MSG(WM_PAINT, V, OnPaint)
#define ON_WM_NCPAINT() PELVAR_MSG(WM_NCPAINT, V, OnNcPaint)
#define ON_WM_ERASEBKGND() PELVAR_MSG(WM_ERASEBKGND, EraseBkgnd, OnEraseBkgnd)
#define ON_WM_SIZE() PELVAR_MSG(WM_SIZE, Size, OnSize)
#define ON_WM_SIZING() PELVAR_MSG(WM_SIZING, Sizing, OnSizing)
#define ON_WM_MOVE() PELVAR_MSG(WM_MOVE, Move, OnMove)
#define ON_WM_MOVING() PELVAR_MSG(WM_MOVING, Sizing, OnMoving)
#define ON_WM_SHOWWINDOW() PELVAR_MSG(WM_SHOWWINDOW, ShowWindow, OnShowWindow)
#define ON_WM_TIMER() PELVAR_MSG(WM_TIMER, Timer, OnTimer)
#define ON_WM_MOUSEMOVE() PELVAR_MSG(WM_MOUSEMOVE, Mouse, OnMouseMove)
#define ON_WM_LBUTTONDOWN() PELVAR_MSG(WM_LBUTTONDOWN, Mouse, OnLButtonDown)
#define ON_WM_LBUTTONUP() PELVAR_MSG(WM_LBUTTONUP, Mouse, OnLButtonUp)
#define ON_WM_LBUTTONDBLCLK() PELVAR_MSG(WM_LBUTTONDBLCLK, Mouse, OnLButtonDblClk)
#define ON_WM_RBUTTONDOWN() PELVAR_MSG(WM_RBUTTONDOWN, Mouse, OnRButtonDown)
#define ON_WM_RBUTTONUP() PELVAR_MSG(WM_RBUTTONUP, Mouse, OnRButtonUp)
#define ON_WM_RBUTTONDBLCLK() PELVAR_MSG(WM_RBUTTONDBLCLK, Mouse, OnRButtonDblClk)
#define ON_WM_MBUTTONDOWN() PELVAR_MSG(WM_MBUTTONDOWN, Mouse, OnMButtonDown)
#define ON_WM_MBUTTONUP() PELVAR_MSG(WM_MBUTTONUP, Mouse, OnMButtonUp)
#define ON_WM_MBUTTONDBLCLK() PELVAR_MSG(WM_MBUTTONDBLCLK, Mouse, OnMButtonDblClk)
#define ON_WM_MOUSEWHEEL() PELVAR_MSG(WM_MOUSEWHEEL, MouseWheel, OnMouseWheel)
#define ON_WM_MOUSEHWHEEL() PELVAR_MSG(WM_MOUSEHWHEEL, MouseWheel, OnMouseHWheel)
#define ON_WM_MOUSEHOVER() PELVAR_MSG(WM_MOUSEHOVER, Mouse, OnMouseHover)
#define ON_WM_MOUSELEAVE() PELVAR_MSG(WM_MOUSELEAVE, V, OnMouseLeave)
#define ON_WM_KEYDOWN() PELVAR_MSG(WM_KEYDOWN, Key, OnKeyDown)
#define ON_WM_KEYUP() PELVAR_MSG(WM_KEYUP, Key, OnKeyUp)
#define ON_WM_SYSKEYDOWN() PELVAR_MSG(WM_SYSKEYDOWN, Key, OnSysKeyDown)
#define ON_WM_SYSKEYUP() PELVAR_MSG(WM_SYSKEYUP, Key, OnSysKeyUp)
#define ON_WM_CHAR() PELVAR_MSG(WM_CHAR, Key, OnChar)
#define ON_WM_SYSCHAR() PELVAR_MSG(WM_SYSCHAR, Key, OnSysChar)
#define ON_WM_SETFOCUS() PELVAR_MSG(WM_SETFOCUS, WndW, OnSetFocus)
#define ON_WM_KILLFOCUS() PELVAR_MSG(WM_KILLFOCUS, WndW, OnKillFocus)
#define ON_WM_SETCURSOR() PELVAR_MSG(WM_SETCURSOR, SetCursor, OnSetCursor)
#define ON_WM_CAPTURECHANGED() PELVAR_MSG(WM_CAPTURECHANGED, WndL, OnCaptureChanged)
#define ON_WM_CANCELMODE() PELVAR_MSG(WM_CANCELMODE, V, OnCancelMode)
#define ON_WM_NCHITTEST() PELVAR_MSG(WM_NCHITTEST, NcHitTest, OnNcHitTest)
#define ON_WM_NCMOUSEMOVE() PELVAR_MSG(WM_NCMOUSEMOVE, NcMouse, OnNcMouseMove)
#define ON_WM_NCLBUTTONDOWN() PELVAR_MSG(WM_NCLBUTTONDOWN, NcMouse, OnNcLButtonDown)
#define ON_WM_NCLBUTTONUP() PELVAR_MSG(WM_NCLBUTTONUP, NcMouse, OnNcLButtonUp)
#define ON_WM_NCLBUTTONDBLCLK() PELVAR_MSG(WM_NCLBUTTONDBLCLK, NcMouse, OnNcLButtonDblClk)
#define ON_WM_NCRBUTTONDOWN() PELVAR_MSG(WM_NCRBUTTONDOWN, NcMouse, OnNcRButtonDown)
#define ON_WM_NCRBUTTONUP() PELVAR_MSG(WM_NCRBUTTONUP, NcMouse, OnNcRButtonUp)
#define ON_WM_NCCALCSIZE() PELVAR_MSG(WM_NCCALCSIZE, NcCalcSize, OnNcCalcSize)
#define ON_WM_NCACTIVATE() PELVAR_MSG(WM_NCACTIVATE, Bool, OnNcActivate)
#define ON_WM_GETMINMAXINFO() PELVAR_MSG(WM_GETMINMAXINFO, MinMax, OnGetMinMaxInfo)
#define ON_WM_SYSCOMMAND() PELVAR_MSG(WM_SYSCOMMAND, SysCommand, OnSysCommand)
#define ON_WM_ACTIVATE() PELVAR_MSG(WM_ACTIVATE, Activate, OnActivate)
#define ON_WM_ACTIVATEAPP() PELVAR_MSG(WM_ACTIVATEAPP, ActivateApp, OnActivateApp)
#define ON_WM_MOUSEACTIVATE() PELVAR_MSG(WM_MOUSEACTIVATE, MouseActivate, OnMouseActivate)
#define ON_WM_ENABLE() PELVAR_MSG(WM_ENABLE, Bool, OnEnable)
// The row holds WM_CTLCOLOR, not the number Windows sends, so it matches only after the
// WM_CTLCOLOR* message has been mapped and its type put in nID.
#define ON_WM_CTLCOLOR() PELVAR_MSG(WM_CTLCOLOR, CtlColor, OnCtlColor)
#define ON_WM_HSCROLL() PELVAR_MSG(WM_HSCROLL, Scroll, OnHScroll)
#define ON_WM_VSCROLL() PELVAR_MSG(WM_VSCROLL, Scroll, OnVScroll)
#define ON_WM_WINDOWPOSCHANGING() PELVAR_MSG(WM_WINDOWPOSCHANGING, WindowPos, OnWindowPosChanging)
#define ON_WM_WINDOWPOSCHANGED() PELVAR_MSG(WM_WINDOWPOSCHANGED, WindowPos, OnWindowPosChanged)
#define ON_WM_COPYDATA() PELVAR_MSG(WM_COPYDATA, CopyData, OnCopyData)
#define ON_WM_DRAWITEM() PELVAR_MSG(WM_DRAWITEM, DrawItem, OnDrawItem)
#define ON_WM_MEASUREITEM() PELVAR_MSG(WM_MEASUREITEM, MeasureItem, OnMeasureItem)
#define ON_WM_CONTEXTMENU() PELVAR_MSG(WM_CONTEXTMENU, ContextMenu, OnContextMenu)
#define ON_WM_GETDLGCODE() PELVAR_MSG(WM_GETDLGCODE, V, OnGetDlgCode)
#define ON_WM_HOTKEY() PELVAR_MSG(WM_HOTKEY, HotKey, OnHotKey)
#define ON_WM_STYLECHANGED() PELVAR_MSG(WM_STYLECHANGED, StyleChanged, OnStyleChanged)
#define ON_WM_STYLECHANGING() PELVAR_MSG(WM_STYLECHANGING, StyleChanged, OnStyleChanging)
#define ON_WM_SETTINGCHANGE() PELVAR_MSG(WM_SETTINGCHANGE, SettingChange, OnSettingChange)
#define ON_WM_SYSCOLORCHANGE() PELVAR_MSG(WM_SYSCOLORCHANGE, V, OnSysColorChange)
#define ON_WM_TIMECHANGE() PELVAR_MSG(WM_TIMECHANGE, V, OnTimeChange)
#define ON_WM_ENTERSIZEMOVE() PELVAR_MSG(WM_ENTERSIZEMOVE, V, OnEnterSizeMove)
#define ON_WM_EXITSIZEMOVE() PELVAR_MSG(WM_EXITSIZEMOVE, V, OnExitSizeMove)
// The result matters here: returning FALSE objects to the end of the session.
#define ON_WM_QUERYENDSESSION() PELVAR_MSG(WM_QUERYENDSESSION, V, OnQueryEndSession)
#define ON_WM_ENDSESSION() PELVAR_MSG(WM_ENDSESSION, Bool, OnEndSession)
#define ON_WM_CTLCOLOR_REFLECT()                                                                   \
    {WM_CTLCOLOR + WM_REFLECT_BASE,                                                                \
     0,                                                                                            \
     0,                                                                                            \
     0,                                                                                            \
     pelvar::afx::SigMessage,                                                                      \
     &pelvar::afx::CtlColorReflect<&ThisClass::CtlColor>,                                          \
     nullptr},

// ---- any message, registered messages ----
#define ON_MESSAGE(message, memberFxn)                                                             \
    {(message), 0, 0, 0, pelvar::afx::SigMessage, &pelvar::afx::Message<&ThisClass::memberFxn>,    \
     nullptr},
// The real number is known only at run time, so nMessage holds just 0xC000, the start of the
// registered range, and matching must use SigRegistered and pRegistered. The argument must be a
// UINT variable that outlives the table, not a constant.
#define ON_REGISTERED_MESSAGE(nMessageVariable, memberFxn)                                         \
    {0xC000,                                                                                       \
     0,                                                                                            \
     0,                                                                                            \
     0,                                                                                            \
     pelvar::afx::SigRegistered,                                                                   \
     &pelvar::afx::Message<&ThisClass::memberFxn>,                                                 \
     &(nMessageVariable)},
#define ON_THREAD_MESSAGE(message, memberFxn) ON_MESSAGE(message, memberFxn)

// ---- commands and control notifications ----
#define ON_COMMAND(id, memberFxn)                                                                  \
    {WM_COMMAND,                                                                                   \
     CN_COMMAND,                                                                                   \
     (UINT)(id),                                                                                   \
     (UINT)(id),                                                                                   \
     pelvar::afx::SigCommand,                                                                      \
     &pelvar::afx::V<&ThisClass::memberFxn>,                                                       \
     nullptr},
// The handler takes the id and returns BOOL, unlike an ON_COMMAND handler, which takes nothing.
#define ON_COMMAND_EX(id, memberFxn)                                                               \
    {WM_COMMAND,                                                                                   \
     CN_COMMAND,                                                                                   \
     (UINT)(id),                                                                                   \
     (UINT)(id),                                                                                   \
     pelvar::afx::SigCommandEx,                                                                    \
     &pelvar::afx::CommandEx<&ThisClass::memberFxn>,                                               \
     nullptr},
// Both ends are included, and the handler must accept a UINT id.
#define ON_COMMAND_RANGE(id, idLast, memberFxn)                                                    \
    {WM_COMMAND,                                                                                   \
     CN_COMMAND,                                                                                   \
     (UINT)(id),                                                                                   \
     (UINT)(idLast),                                                                               \
     pelvar::afx::SigCommand,                                                                      \
     &pelvar::afx::CommandRange<&ThisClass::memberFxn>,                                            \
     nullptr},
#define ON_CONTROL(wNotifyCode, id, memberFxn)                                                     \
    {WM_COMMAND, (UINT)(wNotifyCode),     (UINT)(id),                                              \
     (UINT)(id), pelvar::afx::SigCommand, &pelvar::afx::V<&ThisClass::memberFxn>,                  \
     nullptr},
#define ON_CONTROL_RANGE(wNotifyCode, id, idLast, memberFxn)                                       \
    {WM_COMMAND,     (UINT)(wNotifyCode),     (UINT)(id),                                          \
     (UINT)(idLast), pelvar::afx::SigCommand, &pelvar::afx::CommandRange<&ThisClass::memberFxn>,   \
     nullptr},
#define ON_BN_CLICKED(id, memberFxn) ON_CONTROL(BN_CLICKED, id, memberFxn)
#define ON_BN_DOUBLECLICKED(id, memberFxn) ON_CONTROL(BN_DOUBLECLICKED, id, memberFxn)
#define ON_BN_SETFOCUS(id, memberFxn) ON_CONTROL(BN_SETFOCUS, id, memberFxn)
#define ON_BN_KILLFOCUS(id, memberFxn) ON_CONTROL(BN_KILLFOCUS, id, memberFxn)
// Common control codes are negative numbers; the cast gives the form NMHDR::code has, so NM_CLICK
// (-2) is stored as 0xFFFFFFFE.
#define ON_NOTIFY(wNotifyCode, id, memberFxn)                                                      \
    {WM_NOTIFY,  (UINT)(wNotifyCode),     (UINT)(id),                                              \
     (UINT)(id), pelvar::afx::SigCommand, &pelvar::afx::Notify<&ThisClass::memberFxn>,             \
     nullptr},
#define ON_NOTIFY_RANGE(wNotifyCode, id, idLast, memberFxn)                                        \
    {WM_NOTIFY,      (UINT)(wNotifyCode),     (UINT)(id),                                          \
     (UINT)(idLast), pelvar::afx::SigCommand, &pelvar::afx::NotifyRange<&ThisClass::memberFxn>,    \
     nullptr},
#define ON_NOTIFY_EX(wNotifyCode, id, memberFxn)                                                   \
    {WM_NOTIFY,  (UINT)(wNotifyCode),       (UINT)(id),                                            \
     (UINT)(id), pelvar::afx::SigCommandEx, &pelvar::afx::NotifyEx<&ThisClass::memberFxn>,         \
     nullptr},
#define ON_NOTIFY_EX_RANGE(wNotifyCode, id, idLast, memberFxn)                                     \
    {WM_NOTIFY,      (UINT)(wNotifyCode),       (UINT)(id),                                        \
     (UINT)(idLast), pelvar::afx::SigCommandEx, &pelvar::afx::NotifyEx<&ThisClass::memberFxn>,     \
     nullptr},
// The message number is WM_NOTIFY moved up by the reflect base, 0x004E + 0xBC00 = 0xBC4E, which
// keeps it apart from notifications the window receives as a parent. The ids stay 0 because the
// control is the target itself.
#define ON_NOTIFY_REFLECT(wNotifyCode, memberFxn)                                                  \
    {WM_NOTIFY + WM_REFLECT_BASE,                                                                  \
     (UINT)(wNotifyCode),                                                                          \
     0,                                                                                            \
     0,                                                                                            \
     pelvar::afx::SigCommand,                                                                      \
     &pelvar::afx::Notify<&ThisClass::memberFxn>,                                                  \
     nullptr},
#define ON_NOTIFY_REFLECT_EX(wNotifyCode, memberFxn)                                               \
    {WM_NOTIFY + WM_REFLECT_BASE,                                                                  \
     (UINT)(wNotifyCode),                                                                          \
     0,                                                                                            \
     0,                                                                                            \
     pelvar::afx::SigCommandEx,                                                                    \
     &pelvar::afx::NotifyReflectEx<&ThisClass::memberFxn>,                                         \
     nullptr},
// Works like ON_NOTIFY_REFLECT for WM_COMMAND codes: 0x0111 + 0xBC00 = 0xBD11. The handler takes
// no arguments.
#define ON_CONTROL_REFLECT(wNotifyCode, memberFxn)                                                 \
    {WM_COMMAND + WM_REFLECT_BASE,                                                                 \
     (UINT)(wNotifyCode),                                                                          \
     0,                                                                                            \
     0,                                                                                            \
     pelvar::afx::SigCommand,                                                                      \
     &pelvar::afx::V<&ThisClass::memberFxn>,                                                       \
     nullptr},
#define ON_CONTROL_REFLECT_EX(wNotifyCode, memberFxn)                                              \
    {WM_COMMAND + WM_REFLECT_BASE,                                                                 \
     (UINT)(wNotifyCode),                                                                          \
     0,                                                                                            \
     0,                                                                                            \
     pelvar::afx::SigCommandEx,                                                                    \
     &pelvar::afx::ControlReflectEx<&ThisClass::memberFxn>,                                        \
     nullptr},
// Menus and toolbars ask for their command state through these; the entry is kept (and its
// handler type-checked) but there is no command-UI update pass.
#define ON_UPDATE_COMMAND_UI(id, memberFxn)                                                        \
    {WM_COMMAND,                                                                                   \
     CN_UPDATE_COMMAND_UI,                                                                         \
     (UINT)(id),                                                                                   \
     (UINT)(id),                                                                                   \
     pelvar::afx::SigUpdateUI,                                                                     \
     &pelvar::afx::UpdateUI<static_cast<void (ThisClass::*)(CCmdUI*)>(&ThisClass::memberFxn)>,     \
     nullptr},
// The cast picks the right overload and rejects a handler that is not void (CCmdUI*).
#define ON_UPDATE_COMMAND_UI_RANGE(id, idLast, memberFxn)                                          \
    {WM_COMMAND,                                                                                   \
     CN_UPDATE_COMMAND_UI,                                                                         \
     (UINT)(id),                                                                                   \
     (UINT)(idLast),                                                                               \
     pelvar::afx::SigUpdateUI,                                                                     \
     &pelvar::afx::UpdateUI<static_cast<void (ThisClass::*)(CCmdUI*)>(&ThisClass::memberFxn)>,     \
     nullptr},
