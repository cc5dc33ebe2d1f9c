#pragma once
// Messages between the screening blocks, their pop-ups and the screening page.
#include "platform/win/base/WinDef.h"

// To the page: one condition chosen (lParam a heap CXGCondItem the page frees).
constexpr UINT WM_XG_CONDITION_CHOSEN = 3549;
// To the page: the chosen-conditions block's new height (wParam; 0 when it hid itself).
constexpr UINT WM_XG_SELECTION_HEIGHT = 3550;
// From a range slider to its parent when a thumb was released (wParam the unit text's
// characters, lParam the slider's window).
constexpr UINT WM_XG_RANGE_RELEASED = 3551;
// To the page: save the chosen conditions.
constexpr UINT WM_XG_SAVE_SELECTION = 3552;
// From a range slider to its parent during every paint: paint your background here (wParam
// the slider's off-screen CDC*, lParam a RECT* of the slider in the parent's client area).
constexpr UINT WM_XG_SLIDER_BACKGROUND = 3553;
// To the page: the chosen conditions were cleared.
constexpr UINT WM_XG_SELECTION_CLEARED = 3554;
// To the page: remove one chosen condition (lParam a heap CXGCondItem the page frees).
constexpr UINT WM_XG_REMOVE_CONDITION = 3555;
// To the page: load a saved set into the my-conditions tab (lParam its name, a heap CString the
// page frees) and, with wParam 1, run its query. The value pop-up sends it with 0 before a
// choice made in a saved set.
constexpr UINT WM_XG_SAVED_SET_SOURCE = 3557;
// To the page: the selected saved set is being deleted.
constexpr UINT WM_XG_CLEAR_USER_SET = 3558;
