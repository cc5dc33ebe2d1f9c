#pragma once
// CSubclassWnd: one link of a chain of objects that take over a window's messages without the
// window's own code knowing. Links stand in front of the window's procedure, newest first; each
// passes on what it does not consume, the last one to the window's own procedure. The skins of
// standard windows (buttons, progress bars, dialog frames) are such links.
#include "platform/win/mfc/AfxWin.h"
#include "platform/win/base/Collections.h"

class CSubclassWnd : public CObject
{
    DECLARE_DYNAMIC(CSubclassWnd)
public:
    // The skin kinds of the standard-window skins.
    enum : int
    {
        KIND_PUSHBUTTON = 0,
        KIND_CHECKBOX = 1,
        KIND_RADIOBUTTON = 2,
        KIND_GROUPBOX = 3,
        KIND_DIALOG = 9,
        KIND_PROGRESS = 13,
    };

    CSubclassWnd() = default;
    ~CSubclassWnd() override;
    CSubclassWnd(const CSubclassWnd&) = delete;
    CSubclassWnd& operator=(const CSubclassWnd&) = delete;

    virtual BOOL AttachWnd(CWnd* pWnd);
    // With a window: puts this link at the head of the window's chain. With none: takes it out
    // of its chain. Callers detach before attaching to another window.
    virtual BOOL Attach(HWND hWnd);
    virtual BOOL IsAttached() const;
    // The base has no skin to load.
    virtual BOOL LoadSkin(LPCTSTR lpszThemePath);
    // Passes the message to the next link, or from the last one to the window's procedure.
    virtual LRESULT HandleMessage(UINT nMsg, WPARAM wParam, LPARAM lParam);
    // Passes on the message now being handled, as the base HandleMessage does.
    virtual LRESULT CallDefault();

    HWND m_hWnd = nullptr;
    int m_nKind = 0;
    int m_bAttachedOnce = 0;
    WNDPROC m_pfnPrevWndProc = nullptr;
    CSubclassWnd* m_pNext = nullptr;

private:
    void AddToChain();
    void RemoveFromChain();
};

// Window handle to the head of its chain. A window is listed exactly while a link is attached.
class CSubclassWndMap : public CMapPtrToPtr
{
public:
    CSubclassWndMap() : CMapPtrToPtr(10) {}
    CSubclassWnd* Head(HWND hWnd) const;
};

CSubclassWndMap& GetSubclassWndMap();

// The procedure of every window with a chain.
LRESULT CALLBACK SubclassWndProc(HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam);

// Receives each link that its window's WM_NCDESTROY detached, once no link procedure runs any
// more (so a link whose handler destroyed its own window is not deleted under it). Its owner
// may delete it then. One receiver; null stops the reports.
using SubclassReleaseHandler = void (*)(CSubclassWnd* pLink);
void SetSubclassReleaseHandler(SubclassReleaseHandler pfnHandler);
