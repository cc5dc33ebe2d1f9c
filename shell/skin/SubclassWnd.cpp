/*
 * Puts a chain of link objects in front of a window's own procedure and sends its messages through
 * them. The map gives the newest link for a window handle; SubclassWndProc enters there, and the
 * base HandleMessage walks m_pNext until the last link calls the procedure saved when the chain
 * was started. WM_NCDESTROY takes the chain apart, and its links wait in a shared list until the
 * outermost SubclassWndProc call ends, when they go to the release handler.
 */
#include "shell/skin/SubclassWnd.h"

#include <vector>

IMPLEMENT_DYNAMIC(CSubclassWnd, CObject)

namespace
{
// UI thread only, as the chains are.
SubclassReleaseHandler g_pfnSubclassRelease = nullptr;
int g_nSubclassProcDepth = 0;
std::vector<CSubclassWnd*> g_subclassReleased;

void ReportReleasedLinks()
{
    while (!g_subclassReleased.empty())
    {
        // Swapped out first: a handler that destroys another skinned window re-enters this
        // function, which must neither report a link twice nor change the vector being walked.
        std::vector<CSubclassWnd*> links;
        links.swap(g_subclassReleased);
        for (CSubclassWnd* pLink : links)
            if (g_pfnSubclassRelease != nullptr)
                g_pfnSubclassRelease(pLink);
    }
}
} // namespace

void SetSubclassReleaseHandler(SubclassReleaseHandler pfnHandler)
{
    g_pfnSubclassRelease = pfnHandler;
    if (pfnHandler == nullptr)
        g_subclassReleased.clear();
}

CSubclassWndMap& GetSubclassWndMap()
{
    static CSubclassWndMap map;
    return map;
}

CSubclassWnd* CSubclassWndMap::Head(HWND hWnd) const
{
    void* pHead = nullptr;
    if (!Lookup(hWnd, pHead))
        return nullptr;
    return static_cast<CSubclassWnd*>(pHead);
}

// In a destructor the virtual call reaches this class's own Attach, not an override. It keeps the
// map and the chain from pointing at a deleted link.
CSubclassWnd::~CSubclassWnd()
{
    if (IsAttached())
        Attach(nullptr);
}

BOOL CSubclassWnd::AttachWnd(CWnd* pWnd)
{
    return Attach(pWnd != nullptr ? pWnd->GetSafeHwnd() : nullptr);
}

BOOL CSubclassWnd::Attach(HWND hWnd)
{
    if (hWnd != nullptr)
    {
        // A link in a chain leaves it before it joins another (or the same one again).
        if (IsAttached())
        {
            // Finds the chain by m_hWnd and may write m_pfnPrevWndProc back to the window, so both
            // must still hold their old values here.
            RemoveFromChain();
            m_pfnPrevWndProc = nullptr;
        }
        m_hWnd = hWnd;
        m_bAttachedOnce = 1;
        AddToChain();
        return TRUE;
    }
    if (IsAttached())
    {
        RemoveFromChain();
        m_pfnPrevWndProc = nullptr;
    }
    m_hWnd = nullptr;
    return TRUE;
}

BOOL CSubclassWnd::IsAttached() const
{
    return m_hWnd != nullptr;
}

BOOL CSubclassWnd::LoadSkin(LPCTSTR)
{
    return FALSE;
}

LRESULT CSubclassWnd::HandleMessage(UINT nMsg, WPARAM wParam, LPARAM lParam)
{
    if (m_pNext != nullptr)
        return m_pNext->HandleMessage(nMsg, wParam, lParam);
    if (m_pfnPrevWndProc == nullptr)
        return ::DefWindowProc(m_hWnd, nMsg, wParam, lParam);
    return ::CallWindowProc(m_pfnPrevWndProc, m_hWnd, nMsg, wParam, lParam);
}

// The message comes from the thread state that SubclassWndProc filled. The qualified call skips
// the override, which would otherwise call itself again.
LRESULT CSubclassWnd::CallDefault()
{
    const MSG& msg = AfxGetThreadState()->m_lastSentMsg;
    return CSubclassWnd::HandleMessage(msg.message, msg.wParam, msg.lParam);
}

// Each newcomer copies the saved procedure from the head, so whichever link is left last can call
// it and restore it. Only the first link replaces the window's procedure.
void CSubclassWnd::AddToChain()
{
    CSubclassWndMap& map = GetSubclassWndMap();
    CSubclassWnd* pHead = map.Head(m_hWnd);
    m_pNext = pHead;
    map.SetAt(m_hWnd, this);
    if (pHead != nullptr)
        m_pfnPrevWndProc = pHead->m_pfnPrevWndProc;
    else
        m_pfnPrevWndProc = reinterpret_cast<WNDPROC>(
            ::SetWindowLongPtr(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&SubclassWndProc)));
}

void CSubclassWnd::RemoveFromChain()
{
    CSubclassWndMap& map = GetSubclassWndMap();
    CSubclassWnd* pHead = map.Head(m_hWnd);
    if (pHead == this)
    {
        if (m_pNext != nullptr)
            map.SetAt(m_hWnd, m_pNext);
        else
        {
            map.RemoveKey(m_hWnd);
            ::SetWindowLongPtr(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnPrevWndProc));
        }
        m_pNext = nullptr;
        return;
    }
    // Not the head: with C, B, A in the chain, removing B joins C to A, and neither the map nor
    // the window changes.
    for (CSubclassWnd* pLink = pHead; pLink != nullptr; pLink = pLink->m_pNext)
    {
        if (pLink->m_pNext == this)
        {
            pLink->m_pNext = m_pNext;
            m_pNext = nullptr;
            return;
        }
    }
}

LRESULT CALLBACK SubclassWndProc(HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam)
{
    _AFX_THREAD_STATE* pState = AfxGetThreadState();
    // Handlers may send further messages; the copy restores the outer message for its CallDefault.
    const MSG saved = pState->m_lastSentMsg;
    pState->m_lastSentMsg.hwnd = hWnd;
    pState->m_lastSentMsg.message = nMsg;
    pState->m_lastSentMsg.wParam = wParam;
    pState->m_lastSentMsg.lParam = lParam;

    ++g_nSubclassProcDepth;
    LRESULT lResult = 0;
    CSubclassWndMap& map = GetSubclassWndMap();
    CSubclassWnd* pHead = map.Head(hWnd);
    if (pHead == nullptr)
        lResult = ::DefWindowProc(hWnd, nMsg, wParam, lParam);
    else if (nMsg == WM_NCDESTROY)
    {
        // Every link lets go before the window's own procedure sees its last message.
        const WNDPROC pfnPrev = pHead->m_pfnPrevWndProc;
        // Each detach makes the next link the head, and the last one removes the map entry, which
        // ends the loop.
        while (CSubclassWnd* pLink = map.Head(hWnd))
        {
            pLink->Attach(nullptr);
            if (g_pfnSubclassRelease != nullptr)
                g_subclassReleased.push_back(pLink);
        }
        lResult = pfnPrev != nullptr ? ::CallWindowProc(pfnPrev, hWnd, nMsg, wParam, lParam)
                                     : ::DefWindowProc(hWnd, nMsg, wParam, lParam);
    }
    else
        lResult = pHead->HandleMessage(nMsg, wParam, lParam);

    pState->m_lastSentMsg = saved;
    if (--g_nSubclassProcDepth == 0)
        ReportReleasedLinks();
    return lResult;
}
