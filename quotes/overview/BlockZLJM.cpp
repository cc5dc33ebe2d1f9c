/*
 * Draws two bar charts side by side from one ranking request, the largest net buys on the left and
 * the lowest values on the right. The base class makes the request and repaints on answers;
 * DescribeCells fixes which cell feeds which chart. Each Draw rebuilds the tip and click areas
 * while it paints the bars and labels, and the mouse handlers search those lists instead of
 * computing positions again. Pressing a label posts the board to the page.
 */
#include "quotes/overview/BlockZLJM.h"

#include "core/base/DrawRoutines.h"
#include "core/base/ShellServices.h"
#include "core/goods/Goods.h"
#include "core/goods/GoodsTable.h"
#include "platform/wqframe/ResourceManager.h"

#include <algorithm>
#include <cstdlib>
#include <new>

IMPLEMENT_DYNAMIC(CBlockZLJM, CBlockMainForceRanking)

namespace blockzljm
{

constexpr int kZljmArrowCursor = 0;
constexpr int kZljmHandCursor = 8;

// Uses the system hand or arrow when the skin supplies no cursor for the slot.
void SetZljmCursor(int nSlot)
{
    HCURSOR hCursor = GetSkinCursorSlot(nSlot);
    if (!hCursor)
        hCursor = ::LoadCursor(nullptr, nSlot == kZljmHandCursor ? IDC_HAND : IDC_ARROW);
    ::SetCursor(hCursor);
}

COLORREF ZljmColor(const char* pszKey)
{
    return CResourceManager::getInstance()->GetAppColor(pszKey);
}

// The name without its blanks (a name padded for alignment would wrap badly).
CString NameWithoutBlanks(const CGoods* pGoods)
{
    // A board missing from the goods table gets an empty label, while its bar is still drawn.
    CString str = pGoods ? pGoods->GetName() : CString();
    str.Remove(' ');
    str.Replace("　", "");
    return str;
}

} // namespace blockzljm

using namespace blockzljm;

CBlockZLJM::CBlockZLJM(CPage* pPage, CPageItem* pItem) : CBlockMainForceRanking(pPage, pItem) {}

// Both spaces narrow the drawing area in Draw; a missing parameter leaves its member unchanged.
void CBlockZLJM::SetParamers(const PageParamMap& params)
{
    CBlockMainForceRanking::SetParamers(params);
    if (params.count("frame_space_left"))
        m_nFrameSpaceLeft = atoi(params.at("frame_space_left"));
    if (params.count("frame_space_right"))
        m_nFrameSpaceRight = atoi(params.at("frame_space_right"));
}

BOOL CBlockZLJM::DescribeCells(CDS_MultiGridData& request)
{
    // The order matters: cell 0 is descending and becomes the left chart, cell 1 ascending and
    // becomes the right one, with its lowest value in row 0.
    return request.SetCells(2, 1, {MainForceCell(-1, "主力净买"), MainForceCell(1, "主力净卖")});
}

void CBlockZLJM::_DeleteSocketData()
{
    CBlockMainForceRanking::_DeleteSocketData();
    // A tip shows an amount from the request just released, so it goes too. The tip call is made
    // only while there is a window.
    if (::IsWindow(m_hWnd))
        DelSystemTips();
}

void CBlockZLJM::Draw(CDC* pDC)
{
    CBlockWnd::Draw(pDC);
    CRect rc(0, 0, m_rect.Width(), m_rect.Height());
    rc.left += m_nFrameSpaceLeft;
    rc.right -= m_nFrameSpaceRight;
    // What was drawn before goes: no tip or click stays over a picture that is gone.
    m_tips.clear();
    m_clicks.clear();
    // One maximum serves both charts, so their bars compare in height. It is also the divisor in
    // DrawCell, which is why 0 leads to the no-data text.
    const INT64 nMax = m_pRequest ? m_pRequest->GetMaxAbsValue() : 0;
    if (m_pRequest && m_pRequest->m_arrCell.size() >= 2 && m_pRequest->m_arrCell[0].m_nRows >= 1 &&
        nMax != 0)
    {
        // Each chart stops 10 short of the middle, leaving a gap of 20.
        const int m = (rc.left + rc.right) / 2;
        DrawCell(pDC, 0, CRect(rc.left, rc.top + 8, m - 10, rc.bottom - 8), "当日排名前三", nMax);
        DrawCell(pDC, 1, CRect(m + 10, rc.top + 8, rc.right, rc.bottom - 8), "当日排名后三", nMax);
    }
    else
        DrawNoDataText(nullptr, pDC, rc);
}

void CBlockZLJM::DrawCell(CDC* pDC, int nCell, const CRect& rc, const char* pszTitle, INT64 nMax)
{
    if (rc.IsRectEmpty() || !m_pRequest || nCell >= static_cast<int>(m_pRequest->m_arrCell.size()))
        return;
    const CMultiGridCell& cell = m_pRequest->m_arrCell[static_cast<size_t>(nCell)];
    CResourceManager* pManager = CResourceManager::getInstance();
    CFont* pOldFont = pDC->SelectObject(pManager->GetAppFont("smalltext"));
    const int nOldMode = pDC->SetBkMode(TRANSPARENT);
    const COLORREF clrOld = pDC->SetTextColor(ZljmColor("text"));
    CRect rcTitle(rc.left + 6, rc.top, rc.right, rc.bottom);
    pDC->DrawText(pszTitle, &rcTitle, DT_LEFT | DT_TOP | DT_SINGLELINE);

    const CRect area(rc.left, rc.top + 24, rc.right, rc.bottom);
    const int s = GetDigitFontSize("smallint").cy;
    // From the bottom up: two lines of label, a space of 6, then the bars, with U the greatest bar
    // height. For an area from 24 to 200 and s = 12 the band starts at 174, the base is 168 and U
    // is 144.
    const int nBandTop = area.bottom - (2 * s + 2);
    const int nBase = nBandTop - 6;
    const int U = nBase - area.top;
    const int n = std::min<int>(cell.m_nRows, ZLJM_BARS);
    // n bars with n - 1 gaps of the same width make 2n - 1 parts between margins of 6: a width of
    // 162 with three bars gives 150 / 5 = 30. Without rows the division is skipped.
    const int B = n >= 1 ? (area.Width() - 12) / (2 * n - 1) : 0;
    if (n >= 1 && B >= 1)
    {
        pDC->SetTextColor(ZljmColor("equal"));
        CGoodsTable* pTable = GetGoodsTable();
        for (int k = 0; k < n; ++k)
        {
            // The buying chart from the largest on the left; the selling one ends with its
            // largest outflow on the right.
            const int nRow = nCell == 0 ? k : n - 1 - k;
            const INT64 v = cell.m_pnValue[nRow];
            const DWORD dwID = cell.m_pdwGoodsID[nRow];
            const int x = area.left + 6 + 2 * B * k;
            const INT64 nAbs = v < 0 ? -v : v;
            // The product of an amount and a height can exceed 64 bits, so it is formed in 128.
            // Half the maximum with U = 144 gives 72.
            int nHeight = U > 0 ? static_cast<int>(static_cast<__int128>(nAbs) * U / nMax) : 0;
            // Even a value of 0 keeps a bar one pixel high.
            nHeight = std::max(nHeight, 1);
            const CRect rcBar(x, nBase - nHeight, x + B, nBase);
            // The routine runs from its second colour at the left towards its first.
            if (v >= 0)
                DrawGradientLines(RGB(177, 36, 24), RGB(213, 56, 40), pDC, rcBar, FALSE);
            else
                DrawGradientLines(RGB(0, 137, 15), RGB(0, 196, 8), pDC, rcBar, FALSE);
            const CGoods* pGoods = pTable ? pTable->GetGoods(dwID, FALSE) : nullptr;
            CRect rcLabel(x, nBandTop, x + B, rc.bottom);
            CRect rcText = rcLabel;
            pDC->DrawText(NameWithoutBlanks(pGoods), &rcText,
                          DT_CENTER | DT_WORDBREAK | DT_EDITCONTROL | DT_EXTERNALLEADING);
            // The tip area is at least 12 high, so a very short bar can still be pointed at.
            m_tips.emplace_back(CRect(x, std::min(nBase - nHeight, nBase - 12), x + B, nBase),
                                FormatAmountYi(v));
            // The id is stored rather than the goods pointer, and ClickedGoods looks it up again
            // when it is needed.
            m_clicks.emplace_back(rcLabel, dwID);
        }
        DrawBorderLine(pDC, CRect(area.left, nBase, area.right, nBase + 2),
                       ZljmColor("little_border"), RGB(16, 16, 16), 0);
    }
    pDC->SetTextColor(clrOld);
    pDC->SetBkMode(nOldMode);
    if (pOldFont)
        pDC->SelectObject(pOldFont);
}

// Returns 0 both beside the labels and on a label whose board is not in the goods table; bOnItem
// tells the two apart.
DWORD CBlockZLJM::ClickedGoods(CPoint pt, BOOL& bOnItem) const
{
    bOnItem = FALSE;
    for (const auto& [rc, dwID] : m_clicks)
    {
        if (!rc.PtInRect(pt))
            continue;
        bOnItem = TRUE;
        CGoodsTable* pTable = GetGoodsTable();
        const CGoods* pGoods = pTable ? pTable->GetGoods(dwID, FALSE) : nullptr;
        return pGoods ? pGoods->GetID() : 0;
    }
    return 0;
}

void CBlockZLJM::MouseMove(UINT, CPoint pt)
{
    BOOL bOnItem = FALSE;
    if (ClickedGoods(pt, bOnItem) != 0)
    {
        SetZljmCursor(kZljmHandCursor);
        return;
    }
    // On a label without a known board the cursor is left as it is and no tip is looked for.
    if (bOnItem)
        return;
    SetZljmCursor(kZljmArrowCursor);
    // Labels lie below the bars' base line, so tips are searched only after the labels have been
    // ruled out.
    for (const auto& [rc, strText] : m_tips)
        if (rc.PtInRect(pt) && !strText.IsEmpty())
        {
            ShowSystemTips(strText, rc);
            break;
        }
}

void CBlockZLJM::LButtonDown(UINT, CPoint pt)
{
    BOOL bOnItem = FALSE;
    const DWORD dwID = ClickedGoods(pt, bOnItem);
    // A press beside the labels neither takes the mouse nor posts anything.
    if (dwID == 0)
        return;
    if (::IsWindow(m_hWnd))
        SetCapture();
    // The board opens on the press; the release only gives back the capture.
    if (m_pPage && ::IsWindow(m_pPage->GetSafeHwnd()))
        ::PostMessage(m_pPage->GetSafeHwnd(), WM_OVERVIEW_OPENGOODS, dwID, 0);
}

void CBlockZLJM::LButtonUp(UINT, CPoint)
{
    // The press took the mouse: it is given back here.
    if (::GetCapture() == m_hWnd)
        ::ReleaseCapture();
}

CBlockWnd* NewBlockZLJM(CPage* pPage, CPageItem* pItem)
{
    // Gives a null pointer instead of throwing when memory runs out, so the caller has to check
    // the result.
    return new (std::nothrow) CBlockZLJM(pPage, pItem);
}
