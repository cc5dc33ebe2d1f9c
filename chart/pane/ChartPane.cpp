#include "chart/pane/ChartPane.h"

#include "chart/blocks/BlockChart.h"
#include "core/base/DrawRoutines.h"
#include "platform/tavix/QNIndBase.h"
#include "platform/wqframe/ResourceManager.h"

namespace chartpane
{

COLORREF PaneColor(const char* pszKey)
{
    return CResourceManager::getInstance()->GetAppColor(pszKey);
}

} // namespace chartpane

CChartPane::CChartPane(BOOL bPricePane, BOOL bMinute, CBlockChart* pBlock)
    : m_axePrice(bPricePane, bMinute), m_axeLine(), m_axePercent(bPricePane, bMinute),
      m_bMinute(bMinute ? 1 : 0), m_bPricePane(bPricePane ? 1 : 0), m_pBlock(pBlock)
{
    m_axePrice.m_pChart = pBlock;
    m_axeLine.m_pChart = pBlock;
    m_axePercent.m_pChart = pBlock;
    m_axePercent.m_nDecimals = 1;
    m_axePercent.m_nType = AXE_PERCENT_REF;
    if (IsMinuteChart())
        m_axePercent.m_bLabelsRight = true;
}

CChartPane::~CChartPane()
{
    delete m_pInd;
    m_pInd = nullptr;
}

void CChartPane::SetRect(int nLeft, int nTop, int nRight, int nBottom)
{
    m_rcPane.SetRect(nLeft, nTop, nRight, nBottom);
    RecalcLayout();
}

void CChartPane::RecalcLayout()
{
    CRect rc(m_rcPane);
    if (HasTitleStrip())
        rc.top += m_nTitleHeight;
    m_axePrice.SetRect(rc);
    m_axeLine.SetRect(rc);
    m_axePercent.SetRect(rc);
}

void CChartPane::SetLabelWidths(int nLeft, int nRight)
{
    m_nLeftLabelWidth = nLeft;
    m_nRightLabelWidth = nRight;
    const bool bBox = nLeft != 0 || nRight != 0;
    for (CAxeY* pAxe : {&m_axePrice, &m_axePercent})
    {
        pAxe->m_nLeftLabelWidth = nLeft;
        pAxe->m_nRightLabelWidth = nRight;
        pAxe->m_bUnitBox = bBox;
    }
    RecalcLayout();
}

BOOL CChartPane::IsMinuteChart() const
{
    return m_pBlock ? m_pBlock->IsMinuteChart() : (m_bMinute ? TRUE : FALSE);
}

BOOL CChartPane::IsMainPane() const
{
    return m_pBlock ? m_pBlock->IsMainPane(this) : FALSE;
}

void CChartPane::DrawBackground(CDC* pDC)
{
    if (pDC == nullptr || m_pBlock == nullptr)
        return;
    pDC->FillSolidRect(&m_axePrice.m_rcPlot, chartpane::PaneColor("chart_background"));
    if (HasTitleStrip() && m_bPricePane)
    {
        const CRect rc(m_rcPane.left, m_rcPane.top + 1, m_rcPane.right,
                       m_rcPane.top + m_nTitleHeight - 1);
        pDC->FillSolidRect(&rc, chartpane::PaneColor("chart_head_background"));
    }
}

void CChartPane::DrawTimeLine(const TimeLabel& label, CDC* pDC)
{
    if (pDC == nullptr || m_pBlock == nullptr)
        return;
    CPen pen(PS_SOLID, 1, chartpane::PaneColor("line"));
    CPen* pOld = pDC->SelectObject(&pen);
    const int nTop = m_axePrice.m_rcPlot.top;
    const int nBottom = m_axePrice.m_rcPlot.bottom;
    if (label.nStyle == 1)
        DrawDashLine(label.x, nTop, label.x, nBottom, 1, 3, pDC);
    else if (label.nStyle == 2)
        DrawDashLine(label.x, nTop, label.x, nBottom, 3, 1, pDC);
    else
    {
        pDC->MoveTo(label.x, nTop);
        pDC->LineTo(label.x, nBottom);
    }
    pDC->SelectObject(pOld);
}

void DrawPolyline(COLORREF clr, int nWidth, const POINT* pPoints, CDC* pDC, int nCount)
{
    if (pDC == nullptr || pPoints == nullptr || nCount <= 0)
        return;
    CPen pen(PS_SOLID, nWidth, clr);
    CPen* pOld = pDC->SelectObject(&pen);
    pDC->Polyline(pPoints, nCount);
    pDC->SelectObject(pOld);
}
