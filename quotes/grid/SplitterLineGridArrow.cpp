/*
 * Draws the line, its background and an arrow whose height is kept in the page's client
 * coordinates. SetArrowY converts and stores the height and asks for a redraw; Draw then uses it
 * with the skin images fetched by OnSkinChanged.
 */
#include "quotes/grid/SplitterLineGridArrow.h"

#include "platform/win/gdi/Image.h"
#include "platform/wqframe/ResourceManager.h"

#include <new>

CSplitterLineGridArrow::CSplitterLineGridArrow(CPage* pPage, CPageItem* pItem)
    : CSplitterLine(pPage, pItem)
{
    // Fetches the images at once, so the first Draw need not wait for a skin change.
    OnSkinChanged();
}

void CSplitterLineGridArrow::OnSkinChanged()
{
    CSplitterLine::OnSkinChanged();
    CResourceManager* pManager = CResourceManager::getInstance();
    m_pArrow = pManager->GetAppImage("grid_arrowmark");
    m_pBack = pManager->GetAppImage("grid_arrowmarkbk");
}

void CSplitterLineGridArrow::Draw(CDC* pDC)
{
    if (!pDC || m_rect.IsRectEmpty())
        return;
    CSplitterLine::Draw(pDC);
    if (!m_bVisible)
        return;
    if (m_pBack && !m_pBack->IsNull())
        m_pBack->Draw(pDC->GetSafeHdc(), RECT(m_rect));
    // The arrow sits at the right edge, centred on the row: with an 11 pixel image and height 200
    // its top is 195.
    if (m_nArrowY >= 0 && m_pArrow && !m_pArrow->IsNull())
    {
        const int cx = m_pArrow->GetWidth();
        const int cy = m_pArrow->GetHeight();
        m_pArrow->Draw(pDC->GetSafeHdc(), m_rect.right - cx, m_nArrowY - cy / 2, cx, cy);
    }
}

void CSplitterLineGridArrow::SetArrowY(int y)
{
    // With the client area starting at screen y 120, a y of 300 becomes 180. A point above the
    // client area turns negative, which Draw treats as hidden.
    if (y >= 0 && m_pPage && ::IsWindow(m_pPage->GetSafeHwnd()))
    {
        POINT pt{0, y};
        m_pPage->ScreenToClient(&pt);
        y = pt.y;
    }
    else if (y < 0)
        y = -1;
    m_nArrowY = y;
    Redraw();
}

CSplitterLine* NewSplitterLineGridArrow(CPage* pPage, CPageItem* pItem)
{
    return new (std::nothrow) CSplitterLineGridArrow(pPage, pItem);
}
