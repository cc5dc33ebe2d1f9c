/*
 * Lets tab strips listen in on their thread's key presses and focus changes through two Windows
 * hooks. Each hook has one function-local state object holding the hook handle, a lock and a
 * registry of raw notify pointers. The public methods and the hook procedure all reach that state
 * through Keyboard() or Activity(), which install the hook on first use. A procedure filters the
 * event, tells the registered notifies under the lock and passes the event down the hook chain.
 * The registries own nothing, so a notify must be unregistered before it is destroyed.
 */
#include "ui/tabs/PageTabHooks.h"

#include "platform/win/kernel/Sync.h"

#include <map>
#include <new>
#include <set>
#include <vector>

namespace
{

// A notify may unregister itself or another one while it is told (a strip ends its drag on Esc),
// so each round works on a snapshot and skips whoever left the registry meanwhile.
template <typename Key> std::vector<Key> Snapshot(const std::set<Key>& registry)
{
    return std::vector<Key>(registry.begin(), registry.end());
}

template <typename Key, typename Value>
std::vector<Key> Snapshot(const std::map<Key, Value>& registry)
{
    std::vector<Key> keys;
    keys.reserve(registry.size());
    for (const auto& entry : registry)
        keys.push_back(entry.first);
    return keys;
}

struct KeyboardHookState
{
    HHOOK hHook = nullptr;
    CCriticalSection lock;
    std::set<KeyboardHook::Notify*> registry;

    ~KeyboardHookState()
    {
        if (hHook != nullptr)
            ::UnhookWindowsHookEx(hHook);
    }
};

LRESULT CALLBACK KeyboardHookProc(int nCode, WPARAM wParam, LPARAM lParam);

KeyboardHookState& Keyboard()
{
    static KeyboardHookState state;
    // Tested on each call, not just the first, so a failed installation is tried again the next
    // time anyone registers, unregisters or asks.
    if (state.hHook == nullptr)
        state.hHook =
            ::SetWindowsHookEx(WH_KEYBOARD, KeyboardHookProc, nullptr, ::GetCurrentThreadId());
    return state;
}

LRESULT CALLBACK KeyboardHookProc(int nCode, WPARAM wParam, LPARAM lParam)
{
    KeyboardHookState& state = Keyboard();
    // Bit 31 of lParam is set when a key is released, so only presses get through, auto-repeats
    // included. HC_ACTION leaves out messages that were merely peeked at and stay in the queue,
    // which would otherwise be told twice.
    if (nCode == HC_ACTION && (static_cast<DWORD>(lParam) & 0x80000000u) == 0)
    {
        // Critical sections are re-entrant for the owning thread, so a notify can call Register or
        // Unregister from inside OnKeyDown without deadlock.
        CSingleLock guard(&state.lock, TRUE);
        for (KeyboardHook::Notify* pNotify : Snapshot(state.registry))
            if (state.registry.count(pNotify) != 0)
                pNotify->OnKeyDown(static_cast<UINT>(wParam), lParam);
    }
    return ::CallNextHookEx(state.hHook, nCode, wParam, lParam);
}

struct ActivityHookState
{
    HHOOK hHook = nullptr;
    CCriticalSection lock;
    std::map<ActivityHook::INotify*, HWND> registry;

    ~ActivityHookState()
    {
        if (hHook != nullptr)
            ::UnhookWindowsHookEx(hHook);
    }
};

LRESULT CALLBACK ActivityHookProc(int nCode, WPARAM wParam, LPARAM lParam);

ActivityHookState& Activity()
{
    static ActivityHookState state;
    if (state.hHook == nullptr)
        state.hHook =
            ::SetWindowsHookEx(WH_CALLWNDPROC, ActivityHookProc, nullptr, ::GetCurrentThreadId());
    return state;
}

bool IsSelfOrAncestor(HWND hWatched, HWND hWnd)
{
    // GetParent returns the owner for a popup window, so focus in a popup owned by the watched
    // window or by a descendant counts as inside too. A null hWatched matches nothing, as the loop
    // ends before comparing null.
    for (HWND h = hWnd; h != nullptr; h = ::GetParent(h))
        if (h == hWatched)
            return true;
    return false;
}

LRESULT CALLBACK ActivityHookProc(int nCode, WPARAM wParam, LPARAM lParam)
{
    ActivityHookState& state = Activity();
    const auto* pMsg = reinterpret_cast<const CWPSTRUCT*>(lParam);
    if (nCode == HC_ACTION && pMsg != nullptr &&
        (pMsg->message == WM_SETFOCUS || pMsg->message == WM_KILLFOCUS))
    {
        // When focus moves between two children of a watched window, the notify hears false for
        // the loser and then true for the gainer, so a false alone does not prove that the focus
        // went elsewhere.
        const bool bInside = pMsg->message == WM_SETFOCUS;
        const HWND hWnd = pMsg->hwnd;
        CSingleLock guard(&state.lock, TRUE);
        for (ActivityHook::INotify* pNotify : Snapshot(state.registry))
        {
            // Looked up afresh instead of taken from the snapshot, so a window changed by an
            // earlier notify in this round is the one tested.
            auto it = state.registry.find(pNotify);
            if (it != state.registry.end() && IsSelfOrAncestor(it->second, hWnd))
                pNotify->OnActivity(bInside, bInside ? hWnd : nullptr);
        }
    }
    return ::CallNextHookEx(state.hHook, nCode, wParam, lParam);
}

} // namespace

bool KeyboardHook::Register(Notify* pNotify)
{
    KeyboardHookState& state = Keyboard();
    CSingleLock guard(&state.lock, TRUE);
    try
    {
        // A set keeps one entry per pointer: registering twice has no further effect, and a single
        // Unregister removes it.
        state.registry.insert(pNotify);
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
    return true;
}

void KeyboardHook::Unregister(Notify* pNotify)
{
    KeyboardHookState& state = Keyboard();
    CSingleLock guard(&state.lock, TRUE);
    state.registry.erase(pNotify);
}

bool KeyboardHook::IsRegistered(Notify* pNotify)
{
    KeyboardHookState& state = Keyboard();
    CSingleLock guard(&state.lock, TRUE);
    return state.registry.count(pNotify) != 0;
}

bool ActivityHook::Register(INotify* pNotify, HWND hWnd)
{
    ActivityHookState& state = Activity();
    CSingleLock guard(&state.lock, TRUE);
    try
    {
        // Each notify watches one window; registering it again replaces the window watched before.
        state.registry[pNotify] = hWnd;
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
    return true;
}

void ActivityHook::Unregister(INotify* pNotify)
{
    ActivityHookState& state = Activity();
    CSingleLock guard(&state.lock, TRUE);
    state.registry.erase(pNotify);
}

bool ActivityHook::IsRegistered(INotify* pNotify)
{
    ActivityHookState& state = Activity();
    CSingleLock guard(&state.lock, TRUE);
    return state.registry.count(pNotify) != 0;
}
