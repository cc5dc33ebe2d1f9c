#pragma once
// CXSystemTip: the one system tip window. A window asks for a tip text over a rectangle of its
// client area while the mouse is there; the tip shows below the cursor and goes away when the
// mouse leaves the rectangle or the window is clicked (the window relays its messages).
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

private:
    CXSystemTip() = default;
    ~CXSystemTip();
    BOOL EnsureWindow();
    void Hide();
    static LRESULT CALLBACK TipProc(HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam);

    HWND m_hTip = nullptr;
    HWND m_hOwner = nullptr; // window whose tip is shown
    RECT m_rcTool{};
    CString m_strText;
    int m_nDelay = 200;
};
