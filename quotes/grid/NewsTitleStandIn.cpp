/*
 * A left press posts the page this block's own address before the base handles the message;
 * creation uses nothrow new and gives null without memory.
 */
#include "quotes/grid/NewsTitleStandIn.h"

#include <new>

LRESULT CBlockNewsTitleStandIn::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_LBUTTONDOWN && m_pPage && ::IsWindow(m_pPage->GetSafeHwnd()))
        m_pPage->PostMessage(WM_NEWSTITLE_ACTIVATED, reinterpret_cast<WPARAM>(this), 0);
    return CBlockWnd::WindowProc(message, wParam, lParam);
}

CBlockWnd* NewBlockNewsTitleStandIn(CPage* pPage, CPageItem* pItem)
{
    return new (std::nothrow) CBlockNewsTitleStandIn(pPage, pItem);
}
