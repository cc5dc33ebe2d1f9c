#pragma once
// The two per-thread window hooks that serve every tab strip: the keyboard hook, through which a
// strip sees Esc while it drags a tab, and the focus hook, through which a strip learns that the
// keyboard focus entered or left it or one of its descendants. Each is installed for the thread
// that uses it first and kept until the process ends; its registry is guarded by a critical
// section that is held while notifications run.
#include "platform/win/user/WinUser.h"

class KeyboardHook
{
public:
    class Notify
    {
    public:
        virtual ~Notify() = default;
        // A key went down (the hook's virtual key and key flags).
        virtual void OnKeyDown(UINT nVirtKey, LPARAM lKeyFlags) = 0;
    };

    // False when memory ran out; the notify is then not registered.
    static bool Register(Notify* pNotify);
    static void Unregister(Notify* pNotify);
    static bool IsRegistered(Notify* pNotify);
};

class ActivityHook
{
public:
    class INotify
    {
    public:
        virtual ~INotify() = default;
        // The focus entered (bInside true, hWnd the window that got it) or left the watched
        // window or one of its descendants.
        virtual void OnActivity(bool bInside, HWND hWnd) = 0;
    };

    // Watches hWnd and its descendants for pNotify. False when memory ran out.
    static bool Register(INotify* pNotify, HWND hWnd);
    static void Unregister(INotify* pNotify);
    static bool IsRegistered(INotify* pNotify);
};
