#pragma once
// The skins of standard windows: a thread hook watches every window the user-interface thread
// creates and puts a skin link (shell/skin/SubclassWnd.h) in front of the dialogs with a caption,
// the buttons and the progress bars it recognises. The four system dialogs titled "颜色",
// "打开", "保存" and "浏览文件夹", and the buttons inside them, keep the system's look.
#include "platform/win/mfc/AfxWin.h"
#include "platform/win/base/Collections.h"

class CSubclassWnd;

// The program's skin-changed message: a dialog frame receives it after ApplySkinTheme.
constexpr UINT WM_STANDARD_SKIN_CHANGED = 3134;

// Every skin object made, newest first; the list owns them.
CObList& GetSkinObjectList();
// The theme file the skins load from.
CString& GetSkinThemePath();

// The WH_CALLWNDPROC procedure: a window's WM_CREATE passes it to AttachStandardSkin.
LRESULT CALLBACK StandardSkinHookProc(int nCode, WPARAM wParam, LPARAM lParam);
// Sets the theme path and installs the hook for the calling thread (once).
void InstallStandardSkins(const CString& strThemePath);
// Whether a skin was attached to the window, by its class (and for dialogs and buttons, their
// caption style and titles).
BOOL AttachStandardSkin(HWND hWnd);
// Stores the path; reloads the push buttons and dialog frames from it (resizing the visible
// ones) and sends the frames WM_STANDARD_SKIN_CHANGED.
void ApplySkinTheme(const CString& strThemePath);
// Removes the hook, detaches every skin (frames get their caption bits back), deletes them.
void RemoveStandardSkins();

// The brush of a dialog frame's background ("3DFace"), made with the colour of the first frame
// that asks and kept until RemoveStandardSkins.
HBRUSH GetStandardSkinFaceBrush(COLORREF clrFace);
