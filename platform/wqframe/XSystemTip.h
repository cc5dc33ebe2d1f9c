#pragma once
// CXSystemTip: the one system tip window. A window asks for a tip text over a rectangle of its
// client area while the mouse is there; the tip shows below the cursor and goes away when the
// mouse leaves the rectangle, on any click, wheel or key anywhere in the program, when its window
// is hidden (another page) and after kAutoHideMs. A tip gone by a click, a key or its time does
// not come back over the same rectangle until the mouse has left it.
#include "platform/win/base/String.h"
#include "platform/win/user/WinUser.h"

class CWnd;

class CXSystemTip
{
public:
    static CXSystemTip* GetInstance();
    static void DestroyXSystemTip();

    // Makes the tip window, owned by pFrame; nDelay is kept for callers that read it back.
    BOOL CreateTipsWnd(CWnd* pFrame, int nDelay);
    // Shows strText below the cursor for rc (client coordinates of hWnd); an empty text hides
    // the tip of that window.
    void ShowSystemTips(HWND hWnd, const CString& strText, const RECT& rc);
    void ShowSystemTips(CWnd* pWnd, const CString& strText, const RECT& rc);
    // Forgets the tips of a window and hides the tip shown for it.
    void DelSystemTips(HWND hWnd);
    void DelSystemTips(CWnd* pWnd);
    // Mouse moves out of the tip's rectangle, clicks, the wheel, keys and the mouse leaving
    // hide the tip.
    void RelayEvent(const MSG* pMsg);

    HWND GetTipHwnd() const { return m_hTip; }
    BOOL IsTipVisible() const;
    CString GetTipText() const { return m_strText; }
    int GetDelay() const { return m_nDelay; }

    // How long a tip stays while the mouse rests on its rectangle.
    static constexpr DWORD kAutoHideMs = 5000;
    // How often a shown tip looks whether its window is still shown and the mouse still there.
    static constexpr UINT kCheckMs = 200;

private:
    CXSystemTip() = default;
    ~CXSystemTip();
    BOOL EnsureWindow();
    void Hide();
    // Hides the tip and keeps it from coming back until the mouse leaves its rectangle.
    void Dismiss();
    // The tool's rectangle in screen coordinates; FALSE when its window is gone.
    BOOL ToolScreenRect(HWND hWnd, const RECT& rc, RECT& rcScreen) const;
    void OnMouseInput(UINT nMsg, POINT ptScreen);
    void OnCheckTimer();
    void Unhook();
    static LRESULT CALLBACK TipProc(HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK MouseHook(int nCode, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK KeyboardHook(int nCode, WPARAM wParam, LPARAM lParam);

    HWND m_hTip = nullptr;
    HWND m_hOwner = nullptr; // window whose tip is shown
    RECT m_rcTool{};
    CString m_strText;
    int m_nDelay = 200;
    DWORD m_dwShownTick = 0;
    // The tool whose tip a click, a key or the time took away.
    HWND m_hDismissed = nullptr;
    RECT m_rcDismissed{};
    HHOOK m_hMouseHook = nullptr;
    HHOOK m_hKeyboardHook = nullptr;
};
