/*
 * Holds one shared position-line state and tells the main window only when nValue changes.
 */
#include "shell/app/NewCWXManager.h"

#include "platform/win/mfc/AfxWin.h"
#include "shell/app/ShellMessages.h"

CNewCWXManager* CNewCWXManager::GetInstance()
{
    static CNewCWXManager s_instance;
    return &s_instance;
}

void CNewCWXManager::UpdatePosition(int nValue, int nPrevValue, int nRising)
{
    // Only nValue is compared: a call that differs just in nPrevValue or nRising is dropped whole,
    // leaving both stored fields stale.
    if (nValue == m_nValue)
        return;
    m_nValue = nValue;
    m_nPrevValue = nPrevValue;
    m_nRising = nRising;
    if (HWND hMain = CWnd::SafeHwnd(AfxGetMainWnd()))
        ::PostMessage(hMain, WM_PELVAR_POSITIONLINE, static_cast<WPARAM>(nValue),
                      static_cast<LPARAM>(nPrevValue));
}

void CNewCWXManager::Reset()
{
    m_nValue = -1;
    m_nPrevValue = -1;
    m_nRising = 1;
}
