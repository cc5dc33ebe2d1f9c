// A window's own scroll bars: the state the program keeps in them (range, page, position).
// They are not drawn; windows that scroll draw their own bars or none.
#include <algorithm>

#include "platform/win/user/qt/WinCore.h"

namespace pelvar::win
{
namespace
{

// Stores and returns scroll bar state for the Win32 scroll functions, without drawing anything.
// Bar finds the SCROLLINFO inside the window's record, or null for an unknown window or a bar
// other than SB_HORZ and SB_VERT, and the public functions then return 0 or FALSE. The setters
// write through that pointer and finish with Clamp, so the getters can return the stored values as
// they are. The redraw argument is ignored.
SCROLLINFO* Bar(HWND hWnd, int nBar)
{
    WindowRec* w = Win(hWnd);
    if (w == nullptr || (nBar != SB_HORZ && nBar != SB_VERT))
        return nullptr;
    return &w->scroll[nBar];
}

// The position stays within the range less the page, as on Windows.
void Clamp(SCROLLINFO& si)
{
    // A page of 10 in 0 to 99 allows positions up to 90; a page of 0 or 1 allows the whole range.
    // The max keeps nTop from falling below nMin, which std::clamp requires.
    const int nPage = si.nPage > 0 ? static_cast<int>(si.nPage) - 1 : 0;
    const int nTop = std::max(si.nMin, si.nMax - nPage);
    si.nPos = std::clamp(si.nPos, si.nMin, nTop);
    si.nTrackPos = si.nPos;
}

} // namespace
} // namespace pelvar::win

using pelvar::win::Bar;
using pelvar::win::Clamp;

int SetScrollInfo(HWND hWnd, int nBar, LPCSCROLLINFO lpsi, BOOL)
{
    SCROLLINFO* si = Bar(hWnd, nBar);
    if (si == nullptr || lpsi == nullptr)
        return 0;
    // The order matters: the page is capped by the new range, and Clamp then needs both. It runs
    // even without SIF_POS, since a new range or page can push out the old position.
    if (lpsi->fMask & SIF_RANGE)
    {
        si->nMin = lpsi->nMin;
        si->nMax = std::max(lpsi->nMin, lpsi->nMax);
    }
    if (lpsi->fMask & SIF_PAGE)
        si->nPage = std::min<UINT>(lpsi->nPage, static_cast<UINT>(si->nMax - si->nMin + 1));
    if (lpsi->fMask & SIF_POS)
        si->nPos = lpsi->nPos;
    Clamp(*si);
    // The position after clamping, which may differ from the one requested; SetScrollPos returns
    // the previous one instead.
    return si->nPos;
}

BOOL GetScrollInfo(HWND hWnd, int nBar, LPSCROLLINFO lpsi)
{
    const SCROLLINFO* si = Bar(hWnd, nBar);
    if (si == nullptr || lpsi == nullptr)
        return FALSE;
    if (lpsi->fMask & SIF_RANGE)
    {
        lpsi->nMin = si->nMin;
        lpsi->nMax = si->nMax;
    }
    if (lpsi->fMask & SIF_PAGE)
        lpsi->nPage = si->nPage;
    if (lpsi->fMask & SIF_POS)
        lpsi->nPos = si->nPos;
    if (lpsi->fMask & SIF_TRACKPOS)
        lpsi->nTrackPos = si->nTrackPos;
    return TRUE;
}

int SetScrollPos(HWND hWnd, int nBar, int nPos, BOOL)
{
    SCROLLINFO* si = Bar(hWnd, nBar);
    if (si == nullptr)
        return 0;
    const int nOld = si->nPos;
    si->nPos = nPos;
    Clamp(*si);
    return nOld;
}

int GetScrollPos(HWND hWnd, int nBar)
{
    const SCROLLINFO* si = Bar(hWnd, nBar);
    // A missing bar also gives 0, so the result alone does not tell it from a real position 0.
    return si ? si->nPos : 0;
}

BOOL SetScrollRange(HWND hWnd, int nBar, int nMinPos, int nMaxPos, BOOL)
{
    SCROLLINFO* si = Bar(hWnd, nBar);
    if (si == nullptr)
        return FALSE;
    si->nMin = nMinPos;
    // A maximum below the minimum collapses the range to the minimum. The stored page is then
    // capped again: 50 becomes 10 for 0 to 9.
    si->nMax = std::max(nMinPos, nMaxPos);
    si->nPage = std::min<UINT>(si->nPage, static_cast<UINT>(si->nMax - si->nMin + 1));
    Clamp(*si);
    return TRUE;
}

BOOL GetScrollRange(HWND hWnd, int nBar, LPINT lpMinPos, LPINT lpMaxPos)
{
    const SCROLLINFO* si = Bar(hWnd, nBar);
    if (si == nullptr)
        return FALSE;
    if (lpMinPos)
        *lpMinPos = si->nMin;
    if (lpMaxPos)
        *lpMaxPos = si->nMax;
    return TRUE;
}
