#pragma once
// UbPelvar's side of the browser processes: each custom web tab shows its page in a WqBrowser
// process whose page window lives inside our tabs block window. We start the process, find its
// page window ("SUB_PROCESS_DLG_<pid>", else by the property "browser_prop", the user data or
// the title in another case), navigate it with a WM_COPYDATA record, move and show it with
// the ordinary window functions, and end it with the thread message "SUB_OBJECT_MSG_EXIT".
// CSubObjectManager owns every handle.
#include "platform/win/base/String.h"
#include "platform/win/user/WinUser.h"

#include <map>
#include <memory>

// The registered thread message that ends a browser process.
UINT GetSubObjectExitMessageId();

// The navigate record: dwData, and its fixed size (the address, a zero, zero-filled).
constexpr ULONG_PTR kSubObjectNavigateData = 1;
constexpr DWORD kSubObjectNavigateBytes = 1024;

// The handle of one page window of another process.
class CSubObject
{
public:
    // Takes the process handle: it is closed with the object.
    CSubObject(DWORD dwProcessId, HWND hWnd, HWND hParent, HANDLE hProcess, DWORD dwThreadId);
    // Asks the process to end while its window is there (it is not waited for).
    virtual ~CSubObject();
    CSubObject(const CSubObject&) = delete;
    CSubObject& operator=(const CSubObject&) = delete;

    // FALSE, doing nothing, once the page window is gone.
    virtual BOOL Show(int nCmdShow);
    virtual BOOL MoveTo(const RECT& rect, BOOL bRepaint);
    virtual BOOL Move(int x, int y, int nWidth, int nHeight, BOOL bRepaint);

    DWORD GetProcessId() const { return m_dwProcessId; }
    HWND GetWindow() const { return m_hWnd; }
    HWND GetParentWindow() const { return m_hParent; }
    HANDLE GetProcessHandle() const { return m_hProcess; }
    DWORD GetThreadId() const { return m_dwThreadId; }
    // The window is no longer this handle's (its process is gone and its id in use again).
    void ForgetWindow() { m_hWnd = nullptr; }

protected:
    DWORD m_dwProcessId = 0;
    HWND m_hWnd = nullptr;
    HWND m_hParent = nullptr;
    HANDLE m_hProcess = nullptr;
    DWORD m_dwThreadId = 0;
};

class CSubHtmlObject : public CSubObject
{
public:
    using CSubObject::CSubObject;

    // Sends the address to the page (null: nothing). An address over 1023 bytes does not fit
    // the record: it is refused with a log line rather than cut into another address. FALSE
    // when nothing was sent.
    virtual BOOL Navigate(const char* pszUrl);
};

// The search record of EnumSubProcessWindowProc.
struct SubProcessWindowSearch
{
    HWND hFound = nullptr;
    CString strTitle;
    DWORD dwProcessId = 0;
};
// Accepts a child window whose "browser_prop", else user data, equals the process id, else
// whose title (at most 63 characters) equals the title in any case; the first one ends the
// enumeration. lParam: a SubProcessWindowSearch (null ends it at once).
BOOL CALLBACK EnumSubProcessWindowProc(HWND hWnd, LPARAM lParam);

class CSubObjectManager
{
public:
    static CSubObjectManager* GetInstance();
    // Deletes every handle (ending their processes) and the manager; nothing without one.
    static void DestroyInstance();
    static BOOL HasInstance();

    void SetParentWindow(HWND hParent) { m_hParent = hParent; }
    HWND GetParentWindow() const { return m_hParent; }

    // Starts WqBrowser of the program folder under the parent window and returns the handle
    // of its page window (owned here), or null when the process does not start, does not get
    // idle within 10 s or shows no page window within about 5 s more.
    CSubHtmlObject* CreateSubHtmlObject();
    void RemoveSubObject(DWORD dwProcessId);
    void RemoveAll();
    CSubObject* FindSubObject(DWORD dwProcessId) const;
    size_t GetCount() const { return m_mapObjects.size(); }

    // "SUB_PROCESS_DLG_<pid>".
    static CString GetSubProcessTitle(DWORD dwProcessId);
    // The program started: "WqBrowser" in the program folder.
    static CString GetProgramPath();

private:
    CSubObjectManager() = default;

    HWND m_hParent = nullptr;
    std::map<DWORD, std::unique_ptr<CSubObject>> m_mapObjects;
};
