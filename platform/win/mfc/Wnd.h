/*
 * Wraps a Win32 window in a C++ object: CWnd holds the handle, and most members forward straight
 * to the system call of the same name. A message runs from the window procedure through
 * AfxCallWndProc, which records it per thread, into the virtual WindowProc, OnWndMsg and finally
 * DefWindowProc. Default handlers rely on that record, because Default() takes its message from
 * there and not from the handler's arguments. Functions that return a CWnd* go through the handle
 * map, so the result may be a short-lived temporary. CDataExchange carries the direction and
 * outcome of one transfer between a dialog's members and its controls.
 */
#pragma once
// CWnd: the C++ object of a window. Its window procedure (AfxWndProc) dispatches every message
// through the message map of the most derived class, then to the window's original procedure.
#include "platform/win/mfc/CmdTarget.h"
#include "platform/win/gdi/Gdi.h"
#include "platform/win/base/String.h"

// These types appear below only as pointers, so declarations are enough and their headers need not
// be included here.
class CDC;
class CFont;
class CMenu;
class CFrameWnd;
class CDataExchange;
struct tagDLGTEMPLATE;
struct CCreateContext;

// Window procedure of every window that has a CWnd.
LRESULT CALLBACK AfxWndProc(HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam);
// Registers (once) a window class with these attributes and returns its name.
LPCTSTR AfxRegisterWndClass(UINT nClassStyle, HCURSOR hCursor = nullptr,
                            HBRUSH hbrBackground = nullptr, HICON hIcon = nullptr);
HINSTANCE AfxGetInstanceHandle();
HINSTANCE AfxGetResourceHandle();
// The message being handled on this thread (what CWnd::Default passes on).
const MSG* AfxGetCurrentMessage();

// The per-thread state of the window layer: the record of the message being sent to a window
// procedure now. AfxCallWndProc saves it, stores its message and restores it on return, so a
// message sent from inside a handler leaves the outer message in place afterwards; other
// window procedures of the program may do the same to make CWnd::Default see their message.
struct _AFX_THREAD_STATE
{
    // Starts zeroed, so hwnd is null until a first message is stored. If a WM_SIZE handler sends
    // WM_SETTEXT, the record holds WM_SETTEXT during the inner call and WM_SIZE again once it
    // returns.
    MSG m_lastSentMsg{};
};
_AFX_THREAD_STATE* AfxGetThreadState();

// The pane identifiers form an inclusive block of 256 values, 0xE900 to 0xE9FF; the size box at
// 0xEA20 lies outside it, so a range test on panes does not catch it.
#define AFX_IDW_PANE_FIRST 0xE900
#define AFX_IDW_PANE_LAST 0xE9FF
#define AFX_IDW_SIZE_BOX 0xEA20
// WS_CHILD means a window made with this style needs a parent, and WS_VISIBLE shows it without a
// separate ShowWindow call.
#define AFX_WS_DEFAULT_VIEW (WS_CHILD | WS_VISIBLE | WS_BORDER)

// Many members share their name with a Win32 function. The :: prefix in their bodies selects the
// system function; without it the name would resolve to the member itself.
class CWnd : public CCmdTarget
{
    DECLARE_DYNCREATE(CWnd)
public:
    CWnd();
    // Explicit on purpose: with the conversion to HWND below, an implicit conversion from HWND
    // would make comparing a CWnd with a raw handle ambiguous.
    explicit CWnd(HWND hWnd);
    ~CWnd() override;

    // Null while the object has no window. The forwarding members pass it on unchecked, and Win32
    // gives null a meaning of its own in places: InvalidateRect then redraws all windows, and
    // PostMessage posts to the calling thread. Make sure a window exists before calling them.
    HWND m_hWnd = nullptr;
    // MFC code calls these on null pointers; the check lives out of line so that it stays.
    operator HWND() const { return SafeHwnd(this); }
    HWND GetSafeHwnd() const { return SafeHwnd(this); }
    // Static, so the pointer is an ordinary argument that can be tested. Inside a member function
    // the compiler may assume that this is not null and drop the test.
    static HWND SafeHwnd(const CWnd* pWnd);
    // Compares handles, not objects: two CWnd objects for one window are equal, and so are two
    // that have no window.
    bool operator==(const CWnd& wnd) const { return m_hWnd == wnd.m_hWnd; }
    bool operator!=(const CWnd& wnd) const { return m_hWnd != wnd.m_hWnd; }

    // ---- the handle map ----
    // The CWnd of a window: the permanent one when it has one, else a temporary object that
    // lives until the window is destroyed.
    static CWnd* FromHandle(HWND hWnd);
    // Use this to learn whether a window has a lasting C++ object of its own. A pointer from
    // FromHandle may be a temporary that idle-time cleanup deletes, so don't store it.
    static CWnd* FromHandlePermanent(HWND hWnd);
    BOOL Attach(HWND hWndNew);
    HWND Detach();
    // Takes over an existing window: its messages go through this object's map first, then to
    // the procedure it had.
    virtual BOOL SubclassWindow(HWND hWnd);
    BOOL SubclassDlgItem(UINT nID, CWnd* pParent);
    HWND UnsubclassWindow();

    // ---- creation ----
    virtual BOOL Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle,
                        const RECT& rect, CWnd* pParentWnd, UINT nID,
                        CCreateContext* pContext = nullptr);
    // nIDorHMenu follows CreateWindowEx: for a child window it carries the control identifier cast
    // to HMENU, for other windows a menu handle. A derived class that overrides one CreateEx hides
    // the other overload unless it adds a using declaration.
    virtual BOOL CreateEx(DWORD dwExStyle, LPCTSTR lpszClassName, LPCTSTR lpszWindowName,
                          DWORD dwStyle, int x, int y, int nWidth, int nHeight, HWND hWndParent,
                          HMENU nIDorHMenu, LPVOID lpParam = nullptr);
    virtual BOOL CreateEx(DWORD dwExStyle, LPCTSTR lpszClassName, LPCTSTR lpszWindowName,
                          DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID,
                          LPVOID lpParam = nullptr);
    // Windows lets only the thread that created a window destroy it. The call sends WM_DESTROY and
    // WM_NCDESTROY before it returns, so the handlers for both run inside it.
    virtual BOOL DestroyWindow();
    // A modeless dialog window for this object from DLGTEMPLATE bytes.
    BOOL CreateDlgIndirect(const tagDLGTEMPLATE* lpDialogTemplate, CWnd* pParentWnd,
                           HINSTANCE hInst = nullptr);

    // ---- the overridables of the message path ----
    virtual BOOL PreCreateWindow(CREATESTRUCT& cs);
    virtual void PreSubclassWindow() {}
    // First virtual stop of a message. An override sees messages before the message map does and
    // must call the base version for those it doesn't finish itself.
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    // TRUE means the message was handled and *pResult holds the value to return; FALSE lets it go
    // on to DefWindowProc.
    virtual BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
    virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    // TRUE means the message is used up and must be neither translated nor dispatched.
    virtual BOOL PreTranslateMessage(MSG* pMsg);
    virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
    virtual BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult);
    // Called on the child, not the parent: a notification sent to the parent is reflected here so
    // that a control can handle its own messages.
    virtual BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
    // The last call for a window, and the usual place for a heap object to delete itself. The base
    // version does nothing, so objects on the stack or inside other objects are left alone.
    virtual void PostNcDestroy() {}
    // Lets code holding a plain CWnd* recognise a frame window without a cast.
    virtual BOOL IsFrameWnd() const { return FALSE; }
    virtual void DoDataExchange(CDataExchange*) {}
    // Sends on the recorded message with its original parameters. A handler that changes its own
    // arguments, such as cx in OnSize, doesn't change what the default procedure receives.
    LRESULT Default();
    BOOL ReflectChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
    static BOOL ReflectLastMsg(HWND hWndChild, LRESULT* pResult = nullptr);
    // PreTranslateMessage of the window of the message and its parents up to hWndStop.
    static BOOL WalkPreTranslateTree(HWND hWndStop, MSG* pMsg);
    // Gives the address of the member, not its value, so the caller can store a procedure through
    // it as well as read one.
    WNDPROC* GetSuperWndProcAddr() { return &m_pfnSuper; }
    // TRUE copies from the controls to the members, FALSE from the members to the controls.
    // DoDataExchange does the copying, so the base class, whose version is empty, moves nothing.
    BOOL UpdateData(BOOL bSaveAndValidate = TRUE);

    // ---- window state ----
    DWORD GetStyle() const;
    DWORD GetExStyle() const;
    // As in MFC, a non-zero nFlags also calls SetWindowPos with those flags. Changes to border or
    // caption bits need SWP_FRAMECHANGED, because Windows caches the frame.
    BOOL ModifyStyle(DWORD dwRemove, DWORD dwAdd, UINT nFlags = 0);
    BOOL ModifyStyleEx(DWORD dwRemove, DWORD dwAdd, UINT nFlags = 0);
    static BOOL ModifyStyle(HWND hWnd, DWORD dwRemove, DWORD dwAdd, UINT nFlags);
    static BOOL ModifyStyleEx(HWND hWnd, DWORD dwRemove, DWORD dwAdd, UINT nFlags);
    LONG_PTR GetWindowLongPtr(int nIndex) const { return ::GetWindowLongPtr(m_hWnd, nIndex); }
    LONG_PTR SetWindowLongPtr(int nIndex, LONG_PTR v)
    {
        // Returns the previous value. Zero can mean either failure or an old value of zero; clear
        // the last error first and read it afterwards to tell them apart.
        return ::SetWindowLongPtr(m_hWnd, nIndex, v);
    }
    // The result says whether the window was visible before, not whether the call worked.
    // EnableWindow likewise returns non-zero if the window was disabled before.
    BOOL ShowWindow(int nCmdShow) { return ::ShowWindow(m_hWnd, nCmdShow); }
    BOOL IsWindowVisible() const { return ::IsWindowVisible(m_hWnd); }
    BOOL IsWindowEnabled() const { return ::IsWindowEnabled(m_hWnd); }
    BOOL EnableWindow(BOOL bEnable = TRUE) { return ::EnableWindow(m_hWnd, bEnable); }
    BOOL IsIconic() const { return ::IsIconic(m_hWnd); }
    BOOL IsZoomed() const { return ::IsZoomed(m_hWnd); }
    BOOL IsChild(const CWnd* pWnd) const { return ::IsChild(m_hWnd, CWnd::SafeHwnd(pWnd)); }
    BOOL IsWindow() const { return ::IsWindow(m_hWnd); }
    // Turning redraw back on doesn't repaint what changed meanwhile, so invalidate the window
    // afterwards.
    void SetRedraw(BOOL bRedraw = TRUE) { ::SendMessage(m_hWnd, WM_SETREDRAW, bRedraw, 0); }
    void SetFont(CFont* pFont, BOOL bRedraw = TRUE);
    CFont* GetFont() const;
    int GetDlgCtrlID() const { return ::GetDlgCtrlID(m_hWnd); }
    int SetDlgCtrlID(int nID) { return static_cast<int>(::SetWindowLongPtr(m_hWnd, GWLP_ID, nID)); }

    // ---- geometry ----
    void MoveWindow(int x, int y, int nWidth, int nHeight, BOOL bRepaint = TRUE)
    {
        ::MoveWindow(m_hWnd, x, y, nWidth, nHeight, bRepaint);
    }
    void MoveWindow(LPCRECT lpRect, BOOL bRepaint = TRUE)
    {
        // Turns edges into a position and size: {10, 20, 110, 70} becomes x 10, y 20, width 100,
        // height 50. For a child window the coordinates are relative to the parent's client area,
        // for a top-level window to the screen.
        MoveWindow(lpRect->left, lpRect->top, lpRect->right - lpRect->left,
                   lpRect->bottom - lpRect->top, bRepaint);
    }
    BOOL SetWindowPos(const CWnd* pWndInsertAfter, int x, int y, int cx, int cy, UINT nFlags);
    // The special places for SetWindowPos.
    static const CWnd wndTop;
    // These objects stand for z-order markers, not real windows; pass their addresses as
    // pWndInsertAfter and call nothing else on them.
    static const CWnd wndBottom;
    static const CWnd wndTopMost;
    static const CWnd wndNoTopMost;
    void GetClientRect(LPRECT lpRect) const { ::GetClientRect(m_hWnd, lpRect); }
    void GetWindowRect(LPRECT lpRect) const { ::GetWindowRect(m_hWnd, lpRect); }
    void ClientToScreen(LPPOINT lpPoint) const { ::ClientToScreen(m_hWnd, lpPoint); }
    void ClientToScreen(LPRECT lpRect) const;
    void ScreenToClient(LPPOINT lpPoint) const { ::ScreenToClient(m_hWnd, lpPoint); }
    void ScreenToClient(LPRECT lpRect) const;
    void MapWindowPoints(CWnd* pwndTo, LPPOINT lpPoint, UINT nCount) const
    {
        ::MapWindowPoints(m_hWnd, CWnd::SafeHwnd(pwndTo), lpPoint, nCount);
    }
    // Treats the RECT as two consecutive POINTs, left/top and right/bottom, hence the count of 2.
    // That count also lets Windows keep left and right in order when one of the windows is
    // mirrored.
    void MapWindowPoints(CWnd* pwndTo, LPRECT lpRect) const
    {
        ::MapWindowPoints(m_hWnd, CWnd::SafeHwnd(pwndTo), reinterpret_cast<LPPOINT>(lpRect), 2);
    }
    void CenterWindow(CWnd* pAlternateOwner = nullptr);
    BOOL BringWindowToTop() { return ::BringWindowToTop(m_hWnd); }
    // Takes client coordinates, while WindowFromPoint below takes screen coordinates.
    CWnd* ChildWindowFromPoint(POINT point) const;
    static CWnd* WindowFromPoint(POINT point);

    // ---- painting ----
    void Invalidate(BOOL bErase = TRUE) { ::InvalidateRect(m_hWnd, nullptr, bErase); }
    void InvalidateRect(LPCRECT lpRect, BOOL bErase = TRUE)
    {
        ::InvalidateRect(m_hWnd, lpRect, bErase);
    }
    void ValidateRect(LPCRECT lpRect) { ::ValidateRect(m_hWnd, lpRect); }
    // Sends WM_PAINT at once, ahead of the queue, but only if something is invalid. InvalidateRect
    // alone just marks the area and leaves painting for later.
    void UpdateWindow() { ::UpdateWindow(m_hWnd); }
    BOOL RedrawWindow(LPCRECT lpRectUpdate = nullptr, HRGN hrgnUpdate = nullptr,
                      UINT flags = RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE)
    {
        return ::RedrawWindow(m_hWnd, lpRectUpdate, hrgnUpdate, flags);
    }
    // Call it before BeginPaint, which empties the update region.
    BOOL GetUpdateRect(LPRECT lpRect, BOOL bErase = FALSE)
    {
        return ::GetUpdateRect(m_hWnd, lpRect, bErase);
    }
    void ScrollWindow(int xAmount, int yAmount, LPCRECT lpRect = nullptr,
                      LPCRECT lpClipRect = nullptr)
    {
        ::ScrollWindow(m_hWnd, xAmount, yAmount, lpRect, lpClipRect);
    }
    int SetScrollPos(int nBar, int nPos, BOOL bRedraw = TRUE)
    {
        return ::SetScrollPos(m_hWnd, nBar, nPos, bRedraw);
    }
    int GetScrollPos(int nBar) const { return ::GetScrollPos(m_hWnd, nBar); }
    void SetScrollRange(int nBar, int nMinPos, int nMaxPos, BOOL bRedraw = TRUE)
    {
        ::SetScrollRange(m_hWnd, nBar, nMinPos, nMaxPos, bRedraw);
    }
    void GetScrollRange(int nBar, LPINT lpMinPos, LPINT lpMaxPos) const
    {
        ::GetScrollRange(m_hWnd, nBar, lpMinPos, lpMaxPos);
    }
    BOOL SetScrollInfo(int nBar, LPSCROLLINFO lpScrollInfo, BOOL bRedraw = TRUE)
    {
        // The system call returns the scroll box position, not success, so 0 is a valid answer.
        // Position 37 gives a true result directly; position 0 falls through to IsWindow and is
        // still true for a living window.
        return ::SetScrollInfo(m_hWnd, nBar, lpScrollInfo, bRedraw) != 0 || ::IsWindow(m_hWnd);
    }
    BOOL GetScrollInfo(int nBar, LPSCROLLINFO lpScrollInfo, UINT nMask = SIF_ALL) const
    {
        if (lpScrollInfo == nullptr)
            return FALSE;
        // Overwrites the caller's mask, so choose the fields with nMask. cbSize is not touched
        // here and must be set by the caller.
        lpScrollInfo->fMask = nMask;
        return ::GetScrollInfo(m_hWnd, nBar, lpScrollInfo);
    }
    CDC* GetDC();
    CDC* GetWindowDC();
    // Each GetDC or GetWindowDC needs a matching ReleaseDC on the same thread.
    int ReleaseDC(CDC* pDC);
    // For WM_PAINT handling only, paired with EndPaint. It validates the update region; while that
    // stays invalid, Windows keeps producing WM_PAINT.
    CDC* BeginPaint(LPPAINTSTRUCT lpPaint);
    void EndPaint(LPPAINTSTRUCT lpPaint) { ::EndPaint(m_hWnd, lpPaint); }

    // ---- text ----
    void SetWindowText(LPCTSTR lpszString) { ::SetWindowText(m_hWnd, lpszString); }
    // nMaxCount includes the terminating null, but the result doesn't: a buffer of 6 holds "Hello"
    // and returns 5.
    int GetWindowText(LPTSTR lpszStringBuf, int nMaxCount) const
    {
        return ::GetWindowText(m_hWnd, lpszStringBuf, nMaxCount);
    }
    void GetWindowText(CString& rString) const;
    int GetWindowTextLength() const { return ::GetWindowTextLength(m_hWnd); }

    // ---- family ----
    CWnd* GetParent() const { return FromHandle(::GetParent(m_hWnd)); }
    CWnd* SetParent(CWnd* pWndNewParent)
    {
        // Returns the former parent. Windows doesn't adjust WS_CHILD or WS_POPUP here, so a move
        // to or from the desktop needs a style change too.
        return FromHandle(::SetParent(m_hWnd, CWnd::SafeHwnd(pWndNewParent)));
    }
    CWnd* GetOwner() const;
    void SetOwner(CWnd* pOwnerWnd)
    {
        ::SetWindowLongPtr(m_hWnd, GWLP_HWNDPARENT,
                           reinterpret_cast<LONG_PTR>(CWnd::SafeHwnd(pOwnerWnd)));
    }
    CWnd* GetTopLevelParent() const;
    CWnd* GetTopLevelOwner() const;
    CFrameWnd* GetParentFrame() const;
    CFrameWnd* GetTopLevelFrame() const;
    CWnd* GetWindow(UINT nCmd) const { return FromHandle(::GetWindow(m_hWnd, nCmd)); }
    CWnd* GetNextWindow(UINT nFlag = GW_HWNDNEXT) const
    {
        return FromHandle(::GetWindow(m_hWnd, nFlag));
    }
    CWnd* GetTopWindow() const { return FromHandle(::GetTopWindow(m_hWnd)); }
    CWnd* GetDlgItem(int nID) const { return FromHandle(::GetDlgItem(m_hWnd, nID)); }
    CMenu* GetSystemMenu(BOOL bRevert) const;
    UINT IsDlgButtonChecked(int nIDButton) const { return ::IsDlgButtonChecked(m_hWnd, nIDButton); }
    void CheckDlgButton(int nIDButton, UINT nCheck) { ::CheckDlgButton(m_hWnd, nIDButton, nCheck); }
    void CheckRadioButton(int nIDFirstButton, int nIDLastButton, int nIDCheckButton)
    {
        ::CheckRadioButton(m_hWnd, nIDFirstButton, nIDLastButton, nIDCheckButton);
    }
    // Yields the raw handle without looking up or creating a CWnd. phWnd is written
    // unconditionally and must not be null.
    void GetDlgItem(int nID, HWND* phWnd) const { *phWnd = ::GetDlgItem(m_hWnd, nID); }
    void SetDlgItemText(int nID, LPCTSTR lpszString) { ::SetDlgItemText(m_hWnd, nID, lpszString); }
    int GetDlgItemText(int nID, LPTSTR lpStr, int nMaxCount) const
    {
        return static_cast<int>(::GetDlgItemText(m_hWnd, nID, lpStr, nMaxCount));
    }
    int GetDlgItemText(int nID, CString& rString) const;
    void SetDlgItemInt(int nID, UINT nValue, BOOL bSigned = TRUE)
    {
        ::SetDlgItemInt(m_hWnd, nID, nValue, bSigned);
    }
    UINT GetDlgItemInt(int nID, BOOL* lpTrans = nullptr, BOOL bSigned = TRUE) const
    {
        // Signed values come back as UINT: the text "-5" gives 4294967291, which the caller casts
        // to int. Only lpTrans tells a real 0 from text that isn't a number.
        return ::GetDlgItemInt(m_hWnd, nID, lpTrans, bSigned);
    }
    LRESULT SendDlgItemMessage(int nID, UINT message, WPARAM wParam = 0, LPARAM lParam = 0)
    {
        return ::SendDlgItemMessage(m_hWnd, nID, message, wParam, lParam);
    }
    CWnd* GetNextDlgTabItem(CWnd* pWndCtl, BOOL bPrevious = FALSE) const
    {
        return FromHandle(::GetNextDlgTabItem(m_hWnd, CWnd::SafeHwnd(pWndCtl), bPrevious));
    }

    // ---- focus, activation, capture ----
    CWnd* SetFocus() { return FromHandle(::SetFocus(m_hWnd)); }
    // Focus, capture and active window belong to the calling thread's input queue, so these
    // getters give null when another thread has them. GetForegroundWindow looks across the whole
    // desktop.
    static CWnd* GetFocus() { return FromHandle(::GetFocus()); }
    CWnd* SetCapture() { return FromHandle(::SetCapture(m_hWnd)); }
    static CWnd* GetCapture() { return FromHandle(::GetCapture()); }
    CWnd* SetActiveWindow() { return FromHandle(::SetActiveWindow(m_hWnd)); }
    static CWnd* GetActiveWindow() { return FromHandle(::GetActiveWindow()); }
    BOOL SetForegroundWindow() { return ::SetForegroundWindow(m_hWnd); }
    static CWnd* GetForegroundWindow() { return FromHandle(::GetForegroundWindow()); }
    BOOL FlashWindow(BOOL bInvert) { return ::FlashWindow(m_hWnd, bInvert); }

    // ---- messages and timers ----
    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const
    {
        return ::SendMessage(m_hWnd, message, wParam, lParam);
    }
    BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const
    {
        // Returns before the message is handled, so a pointer in the parameters must outlive this
        // call. SendMessage waits and can take pointers to locals.
        return ::PostMessage(m_hWnd, message, wParam, lParam);
    }
    void SendMessageToDescendants(UINT message, WPARAM wParam = 0, LPARAM lParam = 0,
                                  BOOL bDeep = TRUE, BOOL bOnlyPerm = FALSE);
    UINT_PTR SetTimer(UINT_PTR nIDEvent, UINT nElapse,
                      void(CALLBACK* lpfnTimer)(HWND, UINT, UINT_PTR, DWORD) = nullptr)
    {
        // Without a callback the timer arrives as WM_TIMER and reaches OnTimer. Reusing an
        // identifier on the same window replaces the running timer.
        return ::SetTimer(m_hWnd, nIDEvent, nElapse, lpfnTimer);
    }
    BOOL KillTimer(UINT_PTR nIDEvent) { return ::KillTimer(m_hWnd, nIDEvent); }
    int MessageBox(LPCTSTR lpszText, LPCTSTR lpszCaption = nullptr, UINT nType = MB_OK);
    HICON SetIcon(HICON hIcon, BOOL bBigIcon)
    {
        // The flag goes out as the icon type, where ICON_BIG is 1 and ICON_SMALL is 0, so pass
        // exactly TRUE or FALSE. The result is the previous icon.
        return reinterpret_cast<HICON>(
            SendMessage(WM_SETICON, bBigIcon, reinterpret_cast<LPARAM>(hIcon)));
    }
    // On success the system owns hRgn, and the caller must no longer use or delete it.
    // GetWindowRgn instead copies into a region the caller already created.
    int SetWindowRgn(HRGN hRgn, BOOL bRedraw) { return ::SetWindowRgn(m_hWnd, hRgn, bRedraw); }
    int GetWindowRgn(HRGN hRgn) const { return ::GetWindowRgn(m_hWnd, hRgn); }

    BOOL SendChildNotifyLastMsg(LRESULT* pResult = nullptr);

    // Tool tips of a window are shown through the one system tip window (CXSystemTip), which
    // the window feeds itself; enabling only records that the window wants them. Returns the
    // previous setting.
    BOOL EnableToolTips(BOOL bEnable = TRUE)
    {
        const BOOL bOld = m_bToolTipsEnabled;
        // Reduces any non-zero argument to TRUE, so the stored and returned settings can be
        // compared with TRUE.
        m_bToolTipsEnabled = bEnable ? TRUE : FALSE;
        return bOld;
    }
    BOOL AreToolTipsEnabled() const { return m_bToolTipsEnabled; }

protected:
    // Default handlers: each passes the current message on (Default()).
    afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
    afx_msg void OnDestroy();
    afx_msg void OnNcDestroy();
    afx_msg void OnClose();
    // A handler that paints for itself should use BeginPaint and EndPaint instead of Default(),
    // not both: the first to paint leaves the other an empty update region.
    afx_msg void OnPaint();
    afx_msg void OnNcPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnSizing(UINT nSide, LPRECT lpRect);
    afx_msg void OnMove(int x, int y);
    afx_msg void OnMoving(UINT nSide, LPRECT lpRect);
    afx_msg void OnShowWindow(BOOL bShow, UINT nStatus);
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg void OnMouseMove(UINT nFlags, CPoint point);
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
    afx_msg void OnLButtonDblClk(UINT nFlags, CPoint point);
    afx_msg void OnRButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnRButtonUp(UINT nFlags, CPoint point);
    afx_msg void OnRButtonDblClk(UINT nFlags, CPoint point);
    afx_msg void OnMButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnMButtonUp(UINT nFlags, CPoint point);
    afx_msg void OnMButtonDblClk(UINT nFlags, CPoint point);
    // pt is in screen coordinates, unlike the client coordinates of the button and move handlers.
    // zDelta counts in units of WHEEL_DELTA, 120 per notch.
    afx_msg BOOL OnMouseWheel(UINT nFlags, short zDelta, CPoint pt);
    afx_msg void OnMouseHWheel(UINT nFlags, short zDelta, CPoint pt);
    afx_msg void OnMouseHover(UINT nFlags, CPoint point);
    afx_msg void OnMouseLeave();
    afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
    afx_msg void OnKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags);
    afx_msg void OnSysKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
    afx_msg void OnSysKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags);
    afx_msg void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags);
    afx_msg void OnSysChar(UINT nChar, UINT nRepCnt, UINT nFlags);
    afx_msg void OnSetFocus(CWnd* pOldWnd);
    afx_msg void OnKillFocus(CWnd* pNewWnd);
    afx_msg BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message);
    afx_msg void OnCaptureChanged(CWnd* pWnd);
    afx_msg void OnCancelMode();
    afx_msg LRESULT OnNcHitTest(CPoint point);
    afx_msg void OnNcMouseMove(UINT nHitTest, CPoint point);
    afx_msg void OnNcLButtonDown(UINT nHitTest, CPoint point);
    afx_msg void OnNcLButtonUp(UINT nHitTest, CPoint point);
    afx_msg void OnNcLButtonDblClk(UINT nHitTest, CPoint point);
    afx_msg void OnNcRButtonDown(UINT nHitTest, CPoint point);
    afx_msg void OnNcRButtonUp(UINT nHitTest, CPoint point);
    // When bCalcValidRects is FALSE the message carries a single RECT, so only rgrc[0] may be
    // touched.
    afx_msg void OnNcCalcSize(BOOL bCalcValidRects, NCCALCSIZE_PARAMS* lpncsp);
    afx_msg BOOL OnNcActivate(BOOL bActive);
    afx_msg void OnGetMinMaxInfo(MINMAXINFO* lpMMI);
    // Windows uses the low four bits of nID itself; mask them before comparing. For example,
    // 0xF012 & 0xFFF0 gives 0xF010, which is SC_MOVE.
    afx_msg void OnSysCommand(UINT nID, LPARAM lParam);
    afx_msg void OnActivate(UINT nState, CWnd* pWndOther, BOOL bMinimized);
    afx_msg void OnActivateApp(BOOL bActive, DWORD dwThreadID);
    afx_msg int OnMouseActivate(CWnd* pDesktopWnd, UINT nHitTest, UINT message);
    afx_msg void OnEnable(BOOL bEnable);
    // The returned brush is used after the handler ends, so it must outlive the call; a local
    // brush object would be gone.
    afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
    // pScrollBar is null when the message comes from the window's own scroll bar. nPos carries
    // only 16 bits, so ranges above 65535 need GetScrollInfo.
    afx_msg void OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
    afx_msg void OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
    afx_msg void OnWindowPosChanging(WINDOWPOS* lpwndpos);
    // WM_SIZE and WM_MOVE are produced by the default handling of this message; without Default()
    // OnSize and OnMove aren't called.
    afx_msg void OnWindowPosChanged(WINDOWPOS* lpwndpos);
    afx_msg BOOL OnCopyData(CWnd* pWnd, COPYDATASTRUCT* pCopyDataStruct);
    afx_msg void OnDrawItem(int nIDCtl, LPDRAWITEMSTRUCT lpDrawItemStruct);
    afx_msg void OnMeasureItem(int nIDCtl, LPMEASUREITEMSTRUCT lpMeasureItemStruct);
    // pos is (-1, -1) when the menu was asked for from the keyboard, so pick a position in that
    // case.
    afx_msg void OnContextMenu(CWnd* pWnd, CPoint pos);
    afx_msg UINT OnGetDlgCode();
    afx_msg void OnHotKey(UINT nHotKeyId, UINT nKey1, UINT nKey2);
    afx_msg void OnStyleChanged(int nStyleType, LPSTYLESTRUCT lpStyleStruct);
    afx_msg void OnStyleChanging(int nStyleType, LPSTYLESTRUCT lpStyleStruct);
    afx_msg void OnSettingChange(UINT uFlags, LPCTSTR lpszSection);
    afx_msg void OnSysColorChange();
    afx_msg void OnTimeChange();
    afx_msg void OnEnterSizeMove();
    afx_msg void OnExitSizeMove();
    afx_msg BOOL OnQueryEndSession();
    afx_msg void OnEndSession(BOOL bEnding);

    // The procedure the window had before this object took over; null until there is one.
    WNDPROC m_pfnSuper = nullptr;
    BOOL m_bToolTipsEnabled = FALSE;

    DECLARE_MESSAGE_MAP()
    friend LRESULT AfxCallWndProc(CWnd* pWnd, HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam);
};

// Declared again at namespace scope because a friend declaration alone doesn't make the name
// visible to ordinary lookup.
LRESULT AfxCallWndProc(CWnd* pWnd, HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam);

// The scroll bar control; its messages come with the standard controls.
class CScrollBar : public CWnd
{
public:
    CScrollBar() = default;
};

// Data exchange between a dialog's members and its controls (DDX_* come with the controls).
class CDataExchange
{
public:
    CDataExchange(CWnd* pDlgWnd, BOOL bSaveAndValidate)
        : m_bSaveAndValidate(bSaveAndValidate), m_pDlgWnd(pDlgWnd)
    {
    }
    HWND PrepareCtrl(int nIDC);
    HWND PrepareEditCtrl(int nIDC);
    // Marks the exchange failed (the dialog stays open); MFC throws here, we record it.
    void Fail() { m_bFailed = TRUE; }
    BOOL m_bSaveAndValidate;
    // Borrowed, not owned: the dialog must outlive the exchange.
    CWnd* m_pDlgWnd;
    // Despite its name this holds a window handle, not a control identifier.
    HWND m_idLastControl = nullptr;
    BOOL m_bEditLastControl = FALSE;
    // Nothing in the class sets this back to FALSE, so use a new object for each exchange. As
    // Fail() doesn't throw, statements after it still run and the flag has to be checked.
    BOOL m_bFailed = FALSE;
};

namespace pelvar::afx
{
// Installs the MFC layer's hooks into the window layer (pre-translation, idle, handle maps).
void InitWindowLayer();
// Deletes temporary CWnd/CDC/CGdiObject wrappers (at idle time, as MFC does).
void DeleteTempMaps();
} // namespace pelvar::afx
