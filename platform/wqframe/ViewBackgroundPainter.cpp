/*
 * Fills the area behind the pages with the skin's background colour, fetched on first use and kept
 * until the skin changes.
 */
#include "platform/wqframe/ViewBackgroundPainter.h"

#include "platform/wqframe/ResourceManager.h"

#include <algorithm>

CViewBackgroundPainter* CViewBackgroundPainter::getInstance()
{
    static CViewBackgroundPainter s_instance;
    return &s_instance;
}

void CViewBackgroundPainter::Resize(int cx, int cy, CWnd* pView)
{
    m_size = CSize(std::max(cx, 0), std::max(cy, 0));
    m_hView = CWnd::SafeHwnd(pView);
}

void CViewBackgroundPainter::OnSkinChanged()
{
    // Marks the colour as unread, so the next Fill asks the resource manager again; the template
    // must be changed before this call.
    m_clr = CLR_INVALID;
    if (m_hView && ::IsWindow(m_hView))
        ::InvalidateRect(m_hView, nullptr, FALSE);
}

COLORREF CViewBackgroundPainter::GetColor()
{
    if (m_clr == CLR_INVALID)
        m_clr = CResourceManager::getInstance()->GetAppColor("background");
    return m_clr;
}

void CViewBackgroundPainter::Fill(CDC* pDC, const CRect& rc)
{
    if (pDC)
        pDC->FillSolidRect(&rc, GetColor());
}
