// The plain title line, cross-hair and value label of a pane.
#include "chart/blocks/BlockChart.h"
#include "chart/pane/ChartPane.h"
#include "core/base/DrawRoutines.h"
#include "platform/wqframe/ResourceManager.h"

void CChartPane::DrawTitle(CChartPane* pPane, CDC* pDC, int nBar)
{
    if (pPane == nullptr || pDC == nullptr || !pPane->HasTitleStrip())
        return;
    CResourceManager* pRes = CResourceManager::getInstance();
    const CRect& rcPlot = pPane->m_axePrice.m_rcPlot;
    CRect rcTitle(rcPlot.left + 2, pPane->m_rcPane.top, rcPlot.right,
                  pPane->m_rcPane.top + pPane->m_nTitleHeight);
    CString strText = pPane->m_strIndName;
    if (CBlockChart* pBlock = pPane->m_pBlock; pBlock != nullptr && pPane->IsMainPane())
    {
        if (nBar < 0)
            nBar = pBlock->GetEndIndex() - 1;
        if (nBar >= pBlock->GetBeginIndex() && nBar < pBlock->GetEndIndex())
        {
            CString strClose;
            strClose.Format("%s%.2f", strText.IsEmpty() ? "" : "  ", pBlock->GetClose(nBar));
            strText += strClose;
        }
    }
    if (strText.IsEmpty())
        return;
    CFont* pOldFont = pDC->SelectObject(pRes->GetAppFont("smalltext"));
    const COLORREF clrOld = pDC->SetTextColor(pRes->GetAppColor("title"));
    const int nOldMode = pDC->SetBkMode(TRANSPARENT);
    pDC->DrawText(strText, &rcTitle, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    pDC->SetBkMode(nOldMode);
    pDC->SetTextColor(clrOld);
    pDC->SelectObject(pOldFont);
}

void CChartPane::DrawCrossHair(CChartPane* pPane, CDC* pDC, int x, int y)
{
    if (pPane == nullptr || pDC == nullptr)
        return;
    const CRect& rcPlot = pPane->m_axePrice.m_rcPlot;
    if (rcPlot.IsRectEmpty())
        return;
    CPen pen(PS_DOT, 1, CResourceManager::getInstance()->GetAppColor("text"));
    CPen* pOldPen = pDC->SelectObject(&pen);
    if (x >= rcPlot.left && x < rcPlot.right)
    {
        pDC->MoveTo(x, rcPlot.top);
        pDC->LineTo(x, rcPlot.bottom);
    }
    if (y >= rcPlot.top && y < rcPlot.bottom)
    {
        pDC->MoveTo(rcPlot.left, y);
        pDC->LineTo(rcPlot.right, y);
    }
    pDC->SelectObject(pOldPen);
}

void CChartPane::DrawValueLabel(CDC* pDC, CChartPane* pPane, int y, double dValue)
{
    if (pPane == nullptr || pDC == nullptr || pPane->m_nLeftLabelWidth <= 0)
        return;
    const CRect& rcPlot = pPane->m_axePrice.m_rcPlot;
    if (y < rcPlot.top || y >= rcPlot.bottom)
        return;
    CResourceManager* pRes = CResourceManager::getInstance();
    const CRect rcBox(rcPlot.left - pPane->m_nLeftLabelWidth, y - 8, rcPlot.left, y + 8);
    DrawFramedBox(pDC, rcBox.left, rcBox.top, rcBox.right, rcBox.bottom);
    CString strValue;
    strValue.Format("%.2f", dValue);
    CFont* pOldFont = pDC->SelectObject(pRes->GetAppFont("smallint"));
    const COLORREF clrOld = pDC->SetTextColor(pRes->GetAppColor("text"));
    const int nOldMode = pDC->SetBkMode(TRANSPARENT);
    CRect rcText(rcBox);
    rcText.DeflateRect(2, 0);
    pDC->DrawText(strValue, &rcText, DT_RIGHT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    pDC->SetBkMode(nOldMode);
    pDC->SetTextColor(clrOld);
    pDC->SelectObject(pOldFont);
}
