#include "chart/pane/ChartDateRow.h"

#include "platform/wqframe/ResourceManager.h"

#include <algorithm>

void CChartDateRow::Draw(CDC* pDC)
{
    if (pDC == nullptr || !m_bVisible || m_rect.IsRectEmpty())
        return;
    CResourceManager* pRes = CResourceManager::getInstance();
    pDC->FillSolidRect(&m_rect, pRes->GetAppColor("chart_background"));
    if (m_labels.empty())
        return;
    CFont* pOldFont = pDC->SelectObject(pRes->GetAppFont("smallint"));
    const COLORREF clrOld = pDC->SetTextColor(pRes->GetAppColor("datetime"));
    const int nOldMode = pDC->SetBkMode(TRANSPARENT);
    int nRightmost = m_rect.left;
    for (size_t i = 0; i < m_labels.size(); ++i)
    {
        const TimeLabel& label = m_labels[i];
        const CSize size = pDC->GetTextExtent(label.strText);
        int x = i == 0 ? label.x : label.x - size.cx / 2;
        x = std::min(x, static_cast<int>(m_rect.right) - size.cx);
        // A label that would overlap the one before is left out.
        if (x < nRightmost)
            continue;
        pDC->TextOut(x, m_rect.top + (m_rect.Height() - size.cy) / 2, label.strText);
        nRightmost = x + size.cx + 4;
    }
    pDC->SetBkMode(nOldMode);
    pDC->SetTextColor(clrOld);
    pDC->SelectObject(pOldFont);
}
