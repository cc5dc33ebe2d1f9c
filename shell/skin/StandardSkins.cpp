#include "shell/skin/StandardSkins.h"

#include "shell/skin/SkinButton.h"
#include "shell/skin/SkinWin.h"

#include <vector>

namespace
{

// UI thread only: the hook is a thread hook and the skins live on that thread's windows.
HHOOK g_hStandardSkinHook = nullptr;
HBRUSH g_hStandardSkinFaceBrush = nullptr;
COLORREF g_clrStandardSkinFace = 0;

// The system dialogs that keep their own look, by title.
bool IsSystemDialogTitle(const CString& strTitle)
{
    for (const char* pszTitle : {"颜色", "打开", "保存", "浏览文件夹"})
        if (strTitle == pszTitle)
            return true;
    return false;
}

CString WindowTitle(HWND hWnd)
{
    CString strTitle;
    CWnd::FromHandle(hWnd)->GetWindowText(strTitle);
    return strTitle;
}

int ButtonSkinKind(DWORD dwStyle)
{
    switch (dwStyle & 0x0F)
    {
    case 0:
    case 1:
    case 8:
        return CSubclassWnd::KIND_PUSHBUTTON;
    case 2:
    case 3:
    case 5:
    case 6:
    case 10:
    case 13:
    case 14:
        return CSubclassWnd::KIND_CHECKBOX;
    case 4:
    case 9:
    case 11:
    case 12:
        return CSubclassWnd::KIND_RADIOBUTTON;
    }
    return CSubclassWnd::KIND_GROUPBOX;
}

// A skin made for the window: listed first, then loaded and attached. One that cannot attach
// (a dialog frame whose theme lacks an image) is not kept: it would never be detached, and so
// never be freed before shut-down.
BOOL ListAndAttach(CSubclassWnd* pSkin, HWND hWnd)
{
    CObList& list = GetSkinObjectList();
    list.AddHead(pSkin);
    const BOOL bLoaded = pSkin->LoadSkin(GetSkinThemePath());
    BOOL bAttached = FALSE;
    if (pSkin->IsKindOf(RUNTIME_CLASS(CSkinWin)))
        bAttached = bLoaded && pSkin->Attach(hWnd);
    else
        bAttached = pSkin->Attach(hWnd);
    if (!bAttached)
    {
        if (POSITION pos = list.Find(pSkin))
            list.RemoveAt(pos);
        delete pSkin;
    }
    return bAttached;
}

// Links detached by their window's destruction leave the list at once, so every dialog and
// message box does not add objects until shut-down.
void ReleaseStandardSkin(CSubclassWnd* pLink)
{
    CObList& list = GetSkinObjectList();
    if (POSITION pos = list.Find(pLink))
    {
        list.RemoveAt(pos);
        delete pLink;
    }
}

} // namespace

CObList& GetSkinObjectList()
{
    static CObList list;
    return list;
}

CString& GetSkinThemePath()
{
    static CString strPath;
    return strPath;
}

LRESULT CALLBACK StandardSkinHookProc(int nCode, WPARAM wParam, LPARAM lParam)
{
    if (nCode >= 0 && lParam != 0)
    {
        const auto* pCall = reinterpret_cast<const CWPSTRUCT*>(lParam);
        if (pCall->message == WM_CREATE)
            AttachStandardSkin(pCall->hwnd);
    }
    return ::CallNextHookEx(g_hStandardSkinHook, nCode, wParam, lParam);
}

void InstallStandardSkins(const CString& strThemePath)
{
    GetSkinThemePath() = strThemePath;
    SetSubclassReleaseHandler(&ReleaseStandardSkin);
    if (g_hStandardSkinHook == nullptr)
        g_hStandardSkinHook = ::SetWindowsHookEx(WH_CALLWNDPROC, &StandardSkinHookProc, nullptr,
                                                 ::GetCurrentThreadId());
}

BOOL AttachStandardSkin(HWND hWnd)
{
    char szClass[64] = {};
    ::GetClassName(hWnd, szClass, sizeof(szClass));
    const CString strClass(szClass);
    const DWORD dwStyle = static_cast<DWORD>(::GetWindowLong(hWnd, GWL_STYLE));
    if (strClass.CompareNoCase("#32770") == 0)
    {
        if ((dwStyle & WS_CAPTION) != WS_CAPTION || IsSystemDialogTitle(WindowTitle(hWnd)))
            return FALSE;
        return ListAndAttach(new CSkinWin, hWnd);
    }
    if (strClass.CompareNoCase("Button") == 0)
    {
        if (::GetWindowTextLength(hWnd) == 0)
            return FALSE;
        if (const HWND hParent = ::GetParent(hWnd);
            hParent != nullptr && IsSystemDialogTitle(WindowTitle(hParent)))
            return FALSE;
        auto* pSkin = new CSkinButton;
        pSkin->m_nKind = ButtonSkinKind(dwStyle);
        return ListAndAttach(pSkin, hWnd);
    }
    if (strClass.CompareNoCase("msctls_progress32") == 0)
        return ListAndAttach(new CSkinProgress, hWnd);
    return FALSE;
}

void ApplySkinTheme(const CString& strThemePath)
{
    GetSkinThemePath() = strThemePath;
    CObList& list = GetSkinObjectList();
    std::vector<HWND> frames;
    for (POSITION pos = list.GetHeadPosition(); pos != nullptr;)
    {
        auto* pSkin = static_cast<CSubclassWnd*>(list.GetNext(pos));
        if (pSkin->m_nKind != CSubclassWnd::KIND_PUSHBUTTON &&
            pSkin->m_nKind != CSubclassWnd::KIND_DIALOG)
            continue;
        pSkin->LoadSkin(strThemePath);
        if (pSkin->m_hWnd != nullptr && ::IsWindowVisible(pSkin->m_hWnd))
            ::SendMessage(pSkin->m_hWnd, WM_SIZE, 0, 0);
        if (pSkin->m_nKind == CSubclassWnd::KIND_DIALOG && pSkin->m_hWnd != nullptr)
            frames.push_back(pSkin->m_hWnd);
    }
    // Sent after the loop: a dialog that reloads its own skin may make or destroy windows,
    // and with them change the list.
    for (HWND hFrame : frames)
        if (::IsWindow(hFrame))
            ::SendMessage(hFrame, WM_STANDARD_SKIN_CHANGED, 0, 0);
}

void RemoveStandardSkins()
{
    if (g_hStandardSkinHook != nullptr)
    {
        ::UnhookWindowsHookEx(g_hStandardSkinHook);
        g_hStandardSkinHook = nullptr;
    }
    CObList& list = GetSkinObjectList();
    CObList skins;
    skins.AddTail(&list);
    list.RemoveAll();
    for (POSITION pos = skins.GetHeadPosition(); pos != nullptr;)
    {
        auto* pSkin = static_cast<CSubclassWnd*>(skins.GetNext(pos));
        if (pSkin->IsAttached())
        {
            if (pSkin->m_nKind == CSubclassWnd::KIND_DIALOG && ::IsWindow(pSkin->m_hWnd))
                ::SetWindowLong(pSkin->m_hWnd, GWL_STYLE,
                                ::GetWindowLong(pSkin->m_hWnd, GWL_STYLE) | WS_CAPTION);
            pSkin->Attach(nullptr);
        }
        delete pSkin;
    }
    if (g_hStandardSkinFaceBrush != nullptr)
    {
        ::DeleteObject(g_hStandardSkinFaceBrush);
        g_hStandardSkinFaceBrush = nullptr;
    }
}

HBRUSH GetStandardSkinFaceBrush(COLORREF clrFace)
{
    // Made again for another colour: after a skin change dialogs take the new theme's face.
    if (g_hStandardSkinFaceBrush != nullptr && g_clrStandardSkinFace != clrFace)
    {
        ::DeleteObject(g_hStandardSkinFaceBrush);
        g_hStandardSkinFaceBrush = nullptr;
    }
    if (g_hStandardSkinFaceBrush == nullptr)
    {
        g_hStandardSkinFaceBrush = ::CreateSolidBrush(clrFace);
        g_clrStandardSkinFace = clrFace;
    }
    return g_hStandardSkinFaceBrush;
}
