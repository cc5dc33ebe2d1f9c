/*
 * Places and paints two small marks tied to a bar of the K-line chart, and builds the trade list
 * shown for one of them. Layout turns the mark's date into a bar, the bar into an x position and
 * that into m_rc; Draw and the mouse handling then work from m_rc alone, so Layout has to run
 * again whenever the bars or the plot move. The position dot is first filled through AddTrade,
 * which sets the date that its Layout needs.
 */
#include "chart/overlays/OverlayCQ.h"

#include "chart/blocks/BlockChart.h"
#include "core/base/DrawRoutines.h"
#include "core/base/ShellServices.h"
#include "core/text/NumberFormat.h"
#include "platform/win/gdi/GdiObject.h"
#include "platform/wqframe/ResourceManager.h"
#include "ui/popups/FloatTipSet.h"

void COverlayCQ::Layout(CBlockChart* pChart, const CRect& r)
{
    // Cleared first, so that every early return leaves the mark unplaced and Draw skips it.
    m_bLaidOut = false;
    m_rc.SetRectEmpty();
    if (pChart == nullptr || r.IsRectEmpty())
        return;
    const int nBar = pChart->FindBarByTime(m_dwTime);
    if (nBar < 0)
        return;
    const int x = pChart->IndexToX(nBar);
    // The mark is placed only when it fits whole. With x = 50 and r.bottom = 300 it takes (46,
    // 290)-(54, 298), 8 by 8 pixels and 2 above the bottom.
    if (x - 4 >= r.left && r.right >= x + 4 && r.bottom - 10 >= r.top)
    {
        m_rc.SetRect(x - 4, r.bottom - 10, x + 4, r.bottom - 2);
        m_bLaidOut = true;
    }
}

void COverlayCQ::Draw(CBlockChart* pChart, CDC* pDC)
{
    if (!m_bLaidOut || !IsOverlayKindShown(OVERLAY_CQ) || m_rc.IsRectEmpty() || pChart == nullptr ||
        pDC == nullptr || pChart->m_nChartType != 0 || pChart->m_nDataType == 2)
        return;
    CPen pen(PS_SOLID, 1, GetSkinColor("little_border"));
    CBrush brush(GetSkinColor("stockcode"));
    CPen* pOldPen = pDC->SelectObject(&pen);
    CBrush* pOldBrush = pDC->SelectObject(&brush);
    const int cx = (m_rc.left + m_rc.right) / 2;
    const int cy = (m_rc.top + m_rc.bottom) / 2;
    if (pChart->m_byExRights != 0)
    {
        // Adjusted prices: a down arrow for the one direction, a small diamond for the other.
        const int nDirection = pChart->m_byExRights == 2 ? -1 : 0;
        DrawArrowGlyph(nDirection, GetSkinColor("datetime"), cx, cy, 3, 3, pDC);
    }
    else
    {
        const int nOldFill = pDC->SetPolyFillMode(ALTERNATE);
        DrawDiamondGlyph(pDC, cx, cy, m_rc.Width() / 2, m_rc.Height() / 2);
        pDC->SetPolyFillMode(nOldFill);
    }
    // The old objects go back before pen and brush are destroyed, since GDI does not delete an
    // object still selected into a DC.
    pDC->SelectObject(pOldBrush);
    pDC->SelectObject(pOldPen);
}

void COverlayChiCang::AddTrade(const CUserTradeData& trade)
{
    m_arrTrades.push_back(trade);
    // A record's side is 1 for a buy and anything else for a sell.
    m_bySides |= trade.m_bySide == CHICANG_BUY ? CHICANG_BUY : CHICANG_SELL;
    // The last trade added decides the date for the whole mark, both for its place and for the
    // date in the tip, so one mark should only get trades of one day.
    m_nTradeDate = trade.m_nDate;
}

void COverlayChiCang::Layout(CBlockChart* pChart, const CRect& r)
{
    m_bLaidOut = false;
    m_rc.SetRectEmpty();
    if (pChart == nullptr || r.IsRectEmpty() || m_nTradeDate <= 0)
        return;
    const int nBar = pChart->FindBarByTime(static_cast<MINUTEKEY>(m_nTradeDate));
    if (nBar < 0)
        return;
    const int x = pChart->IndexToX(nBar);
    if (x <= 0)
        return;
    // y is the bottom of the dot. With the low at 200 it is 218 and the dot spans 210 to 218,
    // leaving 10 pixels under the bar. If r.bottom is 215, y becomes 213 and the dot moves up to
    // 205 to 213.
    int y = pChart->MainValueToY(pChart->GetLow(nBar)) + 18;
    if (y > r.bottom)
        y = r.bottom - 2;
    if (x - 4 >= r.left && r.right >= x + 4)
    {
        m_rc.SetRect(x - 4, y - 8, x + 4, y);
        m_bLaidOut = true;
    }
}

void COverlayChiCang::Draw(CBlockChart*, CDC* pDC)
{
    if (pDC == nullptr || !m_bLaidOut || m_rc.IsRectEmpty())
        return;
    COLORREF clr;
    // The sides are merged bits: a day with both a buy and a sell holds 1 | 2 = 3 and takes the
    // third colour.
    if (m_bySides == CHICANG_BUY)
        clr = GetSkinColor("rise");
    else if (m_bySides == CHICANG_SELL)
        clr = GetSkinColor("fall");
    else
        clr = CResourceManager::getInstance()->GetAppColor("chicang_buysell");
    CBrush brush(clr);
    CBrush* pOldBrush = pDC->SelectObject(&brush);
    // Only the brush is chosen here; the outline uses the pen the DC already holds.
    pDC->Ellipse(&m_rc);
    pDC->SelectObject(pOldBrush);
}

CString COverlayChiCang::GetTipText() const
{
    CString strText;
    for (size_t i = 0; i < m_arrTrades.size(); ++i)
    {
        const CUserTradeData& trade = m_arrTrades[i];
        const char* pszSide = trade.m_bySide == CHICANG_BUY ? "买入" : "卖出";
        CString strNumber, strUnit;
        FormatVolume(trade.m_nQuantity, strNumber, strUnit);
        const CString strQuantity = strNumber + strUnit;
        CString strLine;
        // The date is printed once, on the first line: 20130502 gives 20130502 / 10000 = 2013, 502
        // / 100 = 5 and 20130502 % 100 = 2.
        if (i == 0)
            strLine.Format("%d.%d.%d \r\n%s  %.2f元  %s股", m_nTradeDate / 10000,
                           m_nTradeDate % 10000 / 100, m_nTradeDate % 100, pszSide, trade.m_dPrice,
                           static_cast<const char*>(strQuantity));
        else
            strLine.Format("\r\n%s  %.2f元  %s股", pszSide, trade.m_dPrice,
                           static_cast<const char*>(strQuantity));
        strText += strLine;
    }
    return strText;
}

void COverlayChiCang::OnMouseMove(CBlockChart* pChart, UINT, int x, int y)
{
    // The manager passes moves to the mark under the pointer or to the captured one, so the other
    // branch serves a captured dot the pointer has left.
    if (m_rc.PtInRect(CPoint(x, y)))
    {
        if (pChart)
            pChart->ShowChiCangTip(GetTipText(), m_rc);
    }
    else
        CFloatTipSet::HideAll(CFloatTipSet::Instance);
}
