/*
 * Draws six figures of the current goods and, for an index, a ranked list of boards beneath them,
 * and lets a board be opened by a click. The base class owns the request and calls back:
 * OnGoodsChanged decides whether the list is wanted, OnRequestMade places it once a request
 * exists. Both lead to Layout, whose rectangles and row limit Draw and SectorAt share. The mouse
 * handlers rely on SectorAt alone, so its geometry has to match what Draw paints.
 */
#include "quotes/overview/BlockIndexInfoSample.h"

#include "core/base/ShellServices.h"
#include "core/goods/Goods.h"
#include "core/quotes/FieldDraw.h"
#include "core/base/DrawRoutines.h"
#include "platform/wqframe/ResourceManager.h"

#include <algorithm>
#include <cstdlib>
#include <new>

IMPLEMENT_DYNAMIC(CBlockIndexInfoSample, CBlockMainForceRanking)

namespace indexinfosample
{

constexpr int kSampleArrowCursor = 0;
constexpr int kSampleHandCursor = 8;

// Takes the skin's cursor for the slot and falls back to the system hand or arrow when the skin
// has none.
void SetSampleCursor(int nSlot)
{
    HCURSOR hCursor = GetSkinCursorSlot(nSlot);
    if (!hCursor)
        hCursor = ::LoadCursor(nullptr, nSlot == kSampleHandCursor ? IDC_HAND : IDC_ARROW);
    ::SetCursor(hCursor);
}

COLORREF SampleColor(const char* pszKey)
{
    return CResourceManager::getInstance()->GetAppColor(pszKey);
}

// The goods' own value (0) or the caller's drawn into the rectangle.
void DrawValue(CDC* pDC, const RECT& rc, DWORD dwGoodsID, short nFieldID, INT64 nValue = 0)
{
    CField field;
    field.m_rect = rc;
    field.m_nID = static_cast<int>(dwGoodsID);
    field.m_nFieldID = nFieldID;
    DrawFieldValue(pDC, &field, nValue);
}

} // namespace indexinfosample

using namespace indexinfosample;

// The order is the layout: Draw puts even indexes in the left column and odd ones in the right, so
// entries 0 and 1 share the top row.
const CBlockIndexInfoSample::Figure CBlockIndexInfoSample::s_figures[6] = {
    {"委卖", 503},      {"上涨家数", -201}, {"委买", 502},
    {"平盘家数", -203}, {"换手", -162},     {"下跌家数", -202},
};

CBlockIndexInfoSample::CBlockIndexInfoSample(CPage* pPage, CPageItem* pItem)
    : CBlockMainForceRanking(pPage, pItem)
{
}

// The flag is read in OnGoodsChanged, so a value set after the goods takes effect at the next
// change of goods. Text that is no number reads as 0, which leaves the list enabled.
void CBlockIndexInfoSample::SetParamers(const PageParamMap& params)
{
    CBlockMainForceRanking::SetParamers(params);
    if (params.count("disablestaticdata"))
        m_nDisableStaticData = atoi(params.at("disablestaticdata"));
}

BOOL CBlockIndexInfoSample::DescribeCells(CDS_MultiGridData& request)
{
    // One cell, sorted descending, so row 0 is the largest net buy. The rest of the class reads
    // m_arrCell[0] for this reason.
    return request.SetCells(1, 1, {MainForceCell(-1, "主力净买")});
}

void CBlockIndexInfoSample::OnGoodsChanged()
{
    m_strTitle = "板块概况 （净买金额）";
    // The base calls this after it has asked for the new ranking. A new layout is needed only when
    // the list appears or goes, because the rectangles do not depend on which goods is shown.
    const BOOL bShowList = CGoods::IsIndex(m_dwCurGoodsID) && m_nDisableStaticData == 0;
    if (bShowList != m_bShowList)
    {
        m_bShowList = bShowList;
        if (::IsWindow(m_hWnd) && m_bShow)
            Layout();
    }
}

void CBlockIndexInfoSample::OnRequestMade()
{
    // The list has its place once there is a request to fill it.
    Layout();
    if (::IsWindow(m_hWnd))
        Invalidate(FALSE);
}

void CBlockIndexInfoSample::SetRect(const CRect& rc)
{
    CBlockMainForceRanking::SetRect(rc);
    Layout();
}

CRect CBlockIndexInfoSample::ClientRect() const
{
    return CRect(0, 0, m_rect.Width(), m_rect.Height());
}

void CBlockIndexInfoSample::Layout()
{
    const CRect rc = ClientRect();
    // Without a list the figures own the whole block, and the emptied title keeps Draw from
    // painting a list heading.
    if (!ShowsList())
    {
        m_rcFigures = rc;
        m_rcTitle.SetRectEmpty();
        m_rcList.SetRectEmpty();
        return;
    }
    const int h = GetDigitFontSize("normalint").cy;
    const int H = GetDigitFontSize("largeint").cy;
    // Three rows with their spacing and a margin: with h = 16 the band is 3 * 19 + 12 = 69 high,
    // and the last figure ends at 2 * 18 + 5 + 21 = 62.
    m_rcFigures = CRect(rc.left, rc.top, rc.right, rc.top + 3 * (h + 3) + 12);
    m_rcTitle = CRect(rc.left, m_rcFigures.bottom, rc.right, m_rcFigures.bottom + H + 3);
    m_rcList = CRect(rc.left, m_rcTitle.bottom, rc.right, rc.bottom);
    // The inner max keeps the divisor above zero if the font reports no height, and the clamp
    // keeps the limit between 1 and the rows requested.
    m_nFitRows = std::clamp((rc.Height() - m_rcTitle.Height()) / std::max(h + 6, 1), 1,
                            INDEXINFOSAMPLE_MAX_ROWS);
}

int CBlockIndexInfoSample::ListRows() const
{
    // Returning 0 here is what lets callers index cell 0 once they have a row below this count.
    if (!m_pRequest || m_pRequest->m_arrCell.empty())
        return 0;
    return std::min<int>(m_pRequest->m_arrCell[0].m_nRows, m_nFitRows);
}

int CBlockIndexInfoSample::ColumnWidth() const
{
    const CRect rc = ClientRect();
    // The 30 is a margin of 15 on each side: a width of 330 gives three columns of 100, from 15 to
    // 315.
    return (rc.Width() - 30) / 3;
}

void CBlockIndexInfoSample::Draw(CDC* pDC)
{
    CBlockWnd::Draw(pDC);
    CResourceManager* pManager = CResourceManager::getInstance();
    CFont* pOldFont = pDC->SelectObject(pManager->GetAppFont("normaltext"));
    const int nOldMode = pDC->SetBkMode(TRANSPARENT);
    const COLORREF clrOld = pDC->GetTextColor();
    const int h = GetDigitFontSize("normalint").cy;

    // The figures, in two columns of three rows.
    const int nMiddle = (m_rcFigures.left + m_rcFigures.right) / 2;
    for (int i = 0; i < 6; ++i)
    {
        // i / 2 is the row and i % 2 the column: index 3 lies in the second row on the right, 18 +
        // 5 = 23 below the top when h = 16.
        const int nTop = m_rcFigures.top + (i / 2) * (h + 2) + 5;
        const CRect rc = (i % 2 == 0)
                             ? CRect(m_rcFigures.left + 17, nTop, nMiddle - 23, nTop + h + 5)
                             : CRect(nMiddle + 23, nTop, m_rcFigures.right - 17, nTop + h + 5);
        pDC->SetTextColor(SampleColor("valueexplain"));
        CRect rcLabel = rc;
        pDC->DrawText(s_figures[i].pszLabel, &rcLabel, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
        DrawValue(pDC, rc, m_dwCurGoodsID, s_figures[i].nFieldID);
    }

    if (ShowsList() && !m_rcTitle.IsRectEmpty())
    {
        const CRect rcRule(m_rcTitle.left + 5, m_rcTitle.top, m_rcTitle.right - 5,
                           m_rcTitle.bottom);
        DrawBorderLine(pDC, rcRule, SampleColor("border_line_dark"),
                       SampleColor("border_line_light"), 1);
        DrawBorderLine(pDC, rcRule, SampleColor("border_line_dark"),
                       SampleColor("border_line_light"), 0);
        pDC->SetTextColor(SampleColor("text"));
        CRect rcText(m_rcTitle.left + 4, m_rcTitle.top + 4, m_rcTitle.right, m_rcTitle.bottom);
        pDC->DrawText(m_strTitle, &rcText, DT_LEFT | DT_VCENTER | DT_SINGLELINE);

        const CMultiGridCell* pCell =
            m_pRequest->m_arrCell.empty() ? nullptr : &m_pRequest->m_arrCell[0];
        const int nRows = ListRows();
        const int W = ColumnWidth();
        const int x = m_rcList.left + 15;
        int y = m_rcList.top + 6;
        for (int i = 0; pCell && i < nRows; ++i, y += h + 2)
        {
            // The row limit alone does not guarantee room, so a row that would cross the list's
            // bottom ends the loop.
            if (y + h + 2 > m_rcList.bottom)
                break;
            const DWORD dwID = pCell->m_pdwGoodsID[i];
            DrawValue(pDC, CRect(x, y, x + W, y + h + 2), dwID, -1);
            // The amount comes from the ranking itself, the value belonging to this row; name and
            // change are looked up by the goods id.
            DrawValue(pDC, CRect(x + W, y, x + 2 * W, y + h + 2), dwID, MAINFORCE_FIELD_NETBUY,
                      pCell->m_pnValue[i]);
            DrawValue(pDC, CRect(x + 2 * W, y, x + 3 * W - 3, y + h + 2), dwID, -140);
        }
    }
    pDC->SetTextColor(clrOld);
    pDC->SetBkMode(nOldMode);
    if (pOldFont)
        pDC->SelectObject(pOldFont);
}

// Repeats Draw's list geometry: left margin 15, first row 6 below the title, pitch h + 2. Change
// both together.
int CBlockIndexInfoSample::SectorAt(CPoint pt) const
{
    if (!ShowsList())
        return -1;
    const int h = GetDigitFontSize("normalint").cy;
    const int nTop = m_rcTitle.bottom + 6;
    const int x = ClientRect().left + 15;
    // Points above the first row must go before the division, which truncates towards zero: -5 /
    // 18 would otherwise give row 0.
    if (pt.y < nTop || pt.x < x || pt.x >= x + ColumnWidth())
        return -1;
    const int nRow = (pt.y - nTop) / std::max(h + 2, 1);
    return nRow < ListRows() ? nRow : -1;
}

void CBlockIndexInfoSample::MouseMove(UINT, CPoint pt)
{
    SetSampleCursor(SectorAt(pt) >= 0 ? kSampleHandCursor : kSampleArrowCursor);
}

void CBlockIndexInfoSample::LButtonDown(UINT, CPoint pt)
{
    // With the capture the release arrives here even if the pointer has left the window.
    if (::IsWindow(m_hWnd))
        SetCapture();
    if (SectorAt(pt) >= 0)
        m_bPressed = TRUE;
}

void CBlockIndexInfoSample::LButtonUp(UINT, CPoint pt)
{
    if (::GetCapture() == m_hWnd)
        ::ReleaseCapture();
    const int nRow = SectorAt(pt);
    // A row of 0 or more implies a request with a filled first cell, so the access below needs no
    // check of its own. The board is the one under the release.
    if (m_bPressed && nRow >= 0 && m_pPage && ::IsWindow(m_pPage->GetSafeHwnd()))
        ::PostMessage(m_pPage->GetSafeHwnd(), WM_OVERVIEW_OPENGOODS,
                      m_pRequest->m_arrCell[0].m_pdwGoodsID[nRow], 0);
    // Cleared on each release, so a later release without a press on a name opens nothing.
    m_bPressed = FALSE;
}

CBlockWnd* NewBlockIndexInfoSample(CPage* pPage, CPageItem* pItem)
{
    return new (std::nothrow) CBlockIndexInfoSample(pPage, pItem);
}
