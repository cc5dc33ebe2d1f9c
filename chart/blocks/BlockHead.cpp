/*
 * Shows one goods as a strip: name, code, last price and change, then columns of labelled values,
 * with buttons for the previous goods, the next goods and the watchlist. SetGoods chooses the
 * columns, Layout cuts the client area into rectangles, and Draw looks the goods up and fetches
 * texts and colours through GetFieldText. Mouse input is handed to the buttons, whose handlers
 * post to the page or open the watchlist tip. The rectangles depend on the parameters and on the
 * button pictures' sizes, so Layout has to follow a change of either. The creator and the
 * registration at the end let pages build the block by name.
 */
#include "chart/blocks/BlockHead.h"

#include "chart/blocks/BlockIndTab.h"
#include "chart/blocks/BlockSmallChartHead.h"
#include "chart/blocks/ChartSplitterLines.h"
#include "watchlist/dialogs/DlgZXGTip.h"
#include "core/base/DrawRoutines.h"
#include "core/base/ShellServices.h"
#include "core/goods/Goods.h"
#include "core/goods/GoodsID.h"
#include "core/goods/GoodsTable.h"
#include "core/groups/Group.h"
#include "core/groups/GroupFile.h"
#include "core/diagnosis/TingPaiManager.h"
#include "core/quotes/FieldText.h"
#include "platform/wqframe/ResourceManager.h"
#include "shell/pages/PageRegistry.h"
#include "ui/xml/ButtonUI.h"

#include <algorithm>
#include <new>

IMPLEMENT_DYNAMIC(CBlockHead, CValueDataBlock)

namespace blockhead
{

// Colour of a value the formatter gives no colour for.
constexpr COLORREF kPlainValueColor = 0xF1FFFF;

// One column of the strip: two labels, each with the field number GetFieldText takes, where
// negative numbers are ordinary fields too. BuildColumns leaves rows without bIndex out for
// index-like goods, so nIndexWidth counts only where bIndex is set.
struct ColumnDef
{
    const char* pszLabel1;
    int nField1;
    const char* pszLabel2;
    int nField2;
    int nWidth;
    int nIndexWidth;
    bool bIndex; // shown for index-like goods
};

// Labels end with one space: the value follows the label's width and 8 pixels.
const ColumnDef kColumns[] = {
    {"成交量 ", 500, "成交额 ", 501, 120, 120, true},
    {"换手 ", -162, "均价 ", -101, 90, 100, true},
    {"市盈率 ", -161, "流通股 ", 505, 105, 110, false},
    {"开 ", 1, "昨 ", 0, 95, 100, true},
    {"高 ", 2, "低 ", 3, 83, 100, true},
    {"内盘 ", 506, "外盘 ", -500, 90, 100, false},
    {"5日换手 ", -163, "5日涨幅 ", -142, 115, 115, false},
    {"涨停 ", 8, "跌停 ", 9, 85, 80, false},
};

constexpr int kFieldCircShares = 505;
constexpr int kFieldName = -1;
constexpr int kFieldLast = 4;
constexpr int kFieldChange = -120;
constexpr int kFieldChangePct = -140;

// The circulating shares keep one digit behind the decimal point.
CString CutAfterFirstDecimal(const CString& strText)
{
    // Cuts and does not round: "12.39" has its dot at 2 and gives "12.3". A text without a dot, or
    // with at most one digit behind it, comes back unchanged.
    const int nDot = strText.Find('.');
    if (nDot < 0 || nDot + 2 >= strText.GetLength())
        return strText;
    return strText.Left(nDot + 2);
}

// Text and unit of a field with its colour; "---" where the goods has no value.
CString FieldValue(const CGoods* pGoods, int nField, COLORREF& clr)
{
    CString strText, strUnit;
    clr = kPlainValueColor;
    // The formatter writes to a colour of its own, so when it fails clr still holds the plain
    // colour.
    COLORREF clrField = kPlainValueColor;
    // On failure a text the formatter left is shown as it is, without the unit; only an empty one
    // becomes the placeholder.
    if (!GetFieldText(pGoods, nField, strText, strUnit, clrField))
        return strText.IsEmpty() ? CString(g_szPlaceholder) : strText;
    clr = clrField;
    // Cut before the unit is added, or the unit would be cut off with the digits.
    if (nField == kFieldCircShares)
        strText = CutAfterFirstDecimal(strText);
    return strText + strUnit;
}

int LetterWidth(CDC* pDC, CFont* pFont)
{
    // The width is that of the font selected, so pFont goes into the DC for the measurement and
    // the previous font is put back. With a null pFont the DC's current font is measured.
    CFont* pOld = pFont ? pDC->SelectObject(pFont) : nullptr;
    TEXTMETRIC tm{};
    pDC->GetTextMetrics(&tm);
    if (pOld)
        pDC->SelectObject(pOld);
    return tm.tmAveCharWidth;
}

bool IsTrue(const CString& strValue)
{
    return strValue.CompareNoCase("true") == 0;
}

} // namespace blockhead

BOOL IsHeadIndexLike(DWORD dwGoodsID)
{
    const int nMarket = GetGoodsMarket(dwGoodsID);
    // Markets 3 and 4 count as a whole; in other markets the code decides.
    return IsBlockIndexCode(dwGoodsID) || nMarket == 4 || nMarket == 3 || IsIndexCode(dwGoodsID);
}

CBlockHead::CBlockHead(CPage* pPage, CPageItem* pItem)
    : CValueDataBlock(pPage, pItem), m_pPrev(std::make_unique<CButtonUI>(this)),
      m_pNext(std::make_unique<CButtonUI>(this)), m_pWatchlist(std::make_unique<CButtonUI>(this))
{
    m_strColorKey = "chart_head_background";
    m_pPrev->SetClickHandler(this, &CBlockHead::OnPrevClick);
    m_pNext->SetClickHandler(this, &CBlockHead::OnNextClick);
    m_pWatchlist->SetClickHandler(this, &CBlockHead::OnWatchlistClick);
    m_pWatchlist->SetVisible(false);
    // The page lays a block out before any skin change reaches it: the buttons take their
    // pictures' size now.
    LoadButtonImages();
}

// Defined here, where ButtonUI.h is included: the unique_ptr members need the complete CButtonUI
// to delete it.
CBlockHead::~CBlockHead() = default;

void CBlockHead::SetParamers(const PageParamMap& params)
{
    CBlockWnd::SetParamers(params);
    // A parameter that is not given keeps the present setting. This one is on for any text but
    // "false", while jumptochart below is on for "true" alone.
    if (params.count("showprevnext"))
        m_bShowPrevNext = _GetParameter("showprevnext").CompareNoCase("false") != 0;
    if (params.count("pricebar_drawstyle"))
        m_nDrawStyle = _GetParameter("pricebar_drawstyle").CompareNoCase("small") == 0
                           ? HEAD_STYLE_SMALL
                           : HEAD_STYLE_NORMAL;
    if (params.count("jumptochart"))
        m_bJumpToChart = blockhead::IsTrue(_GetParameter("jumptochart"));
    // The watchlist button's visibility depends on the draw style, and the rectangles depend on
    // all three parameters, so both are brought up to date after the last one is read.
    UpdateWatchlistButton();
    Layout();
}

std::vector<CBlockHead::Column> CBlockHead::BuildColumns(DWORD dwGoodsID)
{
    std::vector<Column> columns;
    if (dwGoodsID == 0)
        return columns;
    const bool bIndex = IsHeadIndexLike(dwGoodsID) != FALSE;
    for (const blockhead::ColumnDef& def : blockhead::kColumns)
    {
        // Index-like goods keep four of the eight columns, 120 + 100 + 100 + 100 = 420 pixels
        // wide; other goods get all eight, 783 pixels.
        if (bIndex && !def.bIndex)
            continue;
        Column column;
        column.rows.emplace_back(def.pszLabel1, def.nField1);
        column.rows.emplace_back(def.pszLabel2, def.nField2);
        column.nWidth = bIndex ? def.nIndexWidth : def.nWidth;
        columns.push_back(std::move(column));
    }
    return columns;
}

int CBlockHead::SetGoods(DWORD dwGoodsID)
{
    // The same goods is skipped only if its columns were built. A goods whose record was not found
    // has none, so setting it again repeats the lookup.
    if (dwGoodsID == m_dwGoodsID && (dwGoodsID == 0 || !m_arrColumns.empty()))
        return 1;
    _DeleteSocketData();
    CBlockWnd::SetGoods(dwGoodsID);
    CGoodsTable* pTable = GetGoodsTable();
    m_pGoods = dwGoodsID != 0 && pTable ? pTable->GetGoods(dwGoodsID, FALSE) : nullptr;
    // The whole condition before the question mark selects 40. DrawPriceBar uses the gap between
    // the space kept for the name and the price.
    m_nNameGap = CGoods::IsIndex(dwGoodsID) || IsBlockIndexCode(dwGoodsID) ? 40 : 20;
    // Without a record there are no columns, so DrawFields draws nothing.
    m_arrColumns = m_pGoods ? BuildColumns(dwGoodsID) : std::vector<Column>();
    m_nMaxRows = 0;
    for (const Column& column : m_arrColumns)
        m_nMaxRows = std::max(m_nMaxRows, static_cast<int>(column.rows.size()));
    UpdateWatchlistButton();
    // A hidden block asks for no data.
    if (m_bVisible)
        _RequestData();
    UpdateWindow();
    return 1;
}

LRESULT CBlockHead::DoMessage(UINT nMsg, WPARAM wParam, LPARAM lParam)
{
    if (nMsg == WM_CHART_WATCHLIST_CHANGED)
        UpdateWatchlistButton();
    // The message still goes on to the base after the button is refreshed.
    return CBlockWnd::DoMessage(nMsg, wParam, lParam);
}

void CBlockHead::OnSkinChanged()
{
    CBlockWnd::OnSkinChanged();
    LoadButtonImages();
    // Last, because the new pictures may have changed the button sizes Layout reads.
    Layout();
}

void CBlockHead::LoadButtonImages()
{
    m_pPrev->SetAttribute("sizetocontent", "true");
    // The picture is named first, then loaded by OnSkinChanged, and only then can SizeToContent
    // take its size.
    m_pPrev->SetAttribute("background_image", "chart_head_prevgoods");
    m_pPrev->OnSkinChanged();
    m_pPrev->SizeToContent();
    m_pNext->SetAttribute("sizetocontent", "true");
    m_pNext->SetAttribute("background_image", "chart_head_nextgoods");
    m_pNext->OnSkinChanged();
    m_pNext->SizeToContent();
    m_pWatchlist->SetAttribute("sizetocontent", "true");
    UpdateWatchlistButton();
}

void CBlockHead::UpdateWatchlistButton()
{
    // Goods 0 counts as not in the watchlist, without a search of the groups.
    const bool bIn =
        m_dwGoodsID != 0 && IsGoodsInGroup(GROUP_CATEGORY_USER, GROUP_NAME_WATCHLIST, m_dwGoodsID);
    // The picture shows what a click is for: removing a goods that is in the watchlist, adding one
    // that is not.
    m_pWatchlist->SetAttribute("background_image", bIn ? "chart_head_delzxg" : "chart_head_addzxg");
    m_pWatchlist->OnSkinChanged();
    m_pWatchlist->SizeToContent();
    // The small style has no room for it; without goods it would have nothing to add.
    m_pWatchlist->SetVisible(m_nDrawStyle == HEAD_STYLE_NORMAL && m_dwGoodsID != 0);
    if (::IsWindow(m_hWnd))
        Invalidate(FALSE);
}

// ---- Layout ---------------------------------------------------------------------------------

void CBlockHead::SetRect(const CRect& rc)
{
    CBlockWnd::SetRect(rc);
    Layout();
}

void CBlockHead::Layout()
{
    // Before the window exists the area comes from the size of m_rect, moved to the origin because
    // all rectangles here are client coordinates.
    CRect rc(0, 0, m_rect.Width(), m_rect.Height());
    if (::IsWindow(m_hWnd))
        GetClientRect(&rc);
    // The wider margin makes room for the previous button left of the name. In the normal style
    // with both buttons the price bar runs from 60 to 250, the next button starts at 270 and the
    // fields at 310; without them the bar runs from 20 to 210 and the fields start at 230.
    const int m = m_bShowPrevNext ? 60 : 20;
    const int nNameLeft = rc.left + m;
    const int nBarWidth = m_nDrawStyle == HEAD_STYLE_SMALL ? 160 : 190;
    m_rcPriceBar = CRect(nNameLeft, rc.top + 4, nNameLeft + nBarWidth, rc.top + 44);
    // With the jump off the rectangle is empty, so PtInRect fails and the mouse methods need no
    // special case.
    m_rcName = m_bJumpToChart ? CRect(nNameLeft + 6, rc.top + 4, nNameLeft + 85, rc.top + 28)
                              : CRect(0, 0, 0, 0);
    m_rcFields = CRect(m_rcPriceBar.right + (m_nDrawStyle == HEAD_STYLE_SMALL ? 5 : m), rc.top + 4,
                       rc.right - 10, rc.top + 54);
    // In a narrow window the right edge would lie left of the left one. It is pulled up to give an
    // empty rectangle, which DrawFields skips.
    if (m_rcFields.right < m_rcFields.left)
        m_rcFields.right = m_rcFields.left;

    // Previous and next around the name and price, centred in the 40 pixels from top + 4.
    const CRect rcPrev(m_pPrev->GetRect());
    // A picture 24 pixels high gets its top at 4 + (40 - 24) / 2 = 12.
    const int nPrevTop = rc.top + 4 + (40 - rcPrev.Height()) / 2;
    // The button ends 10 pixels before the name: 20 pixels wide with the name at 60, it covers 30
    // to 50.
    m_pPrev->SetPos(CRect(nNameLeft - 10 - rcPrev.Width(), nPrevTop, nNameLeft - 10,
                          nPrevTop + rcPrev.Height()));
    const CRect rcNext(m_pNext->GetRect());
    const int nNextTop = rc.top + 4 + (40 - rcNext.Height()) / 2;
    m_pNext->SetPos(CRect(m_rcPriceBar.right + 20, nNextTop,
                          m_rcPriceBar.right + 20 + rcNext.Width(), nNextTop + rcNext.Height()));
    const CRect rcWatch(m_pWatchlist->GetRect());
    // Starts one pixel below the bottom of the jump area (top + 28), so a click on this button
    // does not open the chart.
    m_pWatchlist->SetPos(CRect(nNameLeft + 50, rc.top + 29, nNameLeft + 50 + rcWatch.Width(),
                               rc.top + 29 + rcWatch.Height()));
    // Only these two follow m_bShowPrevNext; the watchlist button's visibility is set in
    // UpdateWatchlistButton.
    m_pPrev->SetVisible(m_bShowPrevNext != FALSE);
    m_pNext->SetVisible(m_bShowPrevNext != FALSE);
    m_pPrev->Invalidate();
    m_pNext->Invalidate();
}

// ---- Painting -------------------------------------------------------------------------------

void CBlockHead::Draw(CDC* pDC)
{
    if (!pDC)
        return;
    CBlockWnd::Draw(pDC);
    // Found again for every paint: a reloaded goods table may hold a new record.
    CGoodsTable* pTable = GetGoodsTable();
    m_pGoods = m_dwGoodsID != 0 && pTable ? pTable->GetGoods(m_dwGoodsID, FALSE) : nullptr;
    // Texts are drawn without filling their cells, which would paint over the background; the old
    // mode is restored at the end.
    const int nOldMode = pDC->SetBkMode(TRANSPARENT);
    DrawFields(pDC);
    if (m_nDrawStyle == HEAD_STYLE_SMALL)
        DrawPriceBarSmall(pDC);
    else
        DrawPriceBar(pDC);
    for (CButtonUI* pButton : {m_pPrev.get(), m_pNext.get(), m_pWatchlist.get()})
        if (pButton->IsVisible())
            pButton->Paint(pDC);
    pDC->SetBkMode(nOldMode);
}

void CBlockHead::DrawFields(CDC* pDC)
{
    if (m_rcFields.IsRectEmpty() || m_arrColumns.empty())
        return;
    CResourceManager* pSkin = CResourceManager::getInstance();
    CFont* pLabelFont = pSkin->GetAppFont("smalltext");
    CFont* pValueFont = pSkin->GetAppFont("smallint");
    const COLORREF clrLabel = pSkin->GetAppColor("title");
    CFont* pOldFont = pDC->SelectObject(pLabelFont);
    const COLORREF clrOld = pDC->GetTextColor();
    int x = m_rcFields.left;
    for (const Column& column : m_arrColumns)
    {
        // A column is shown whole or not at all, and the first that does not fit ends the row even
        // if a later one is narrower. With 300 pixels, columns of 120 and 90 fit and the next of
        // 105 would reach 315, so two are shown. The order in kColumns is thus the order of
        // importance.
        if (x + column.nWidth > m_rcFields.right)
            break;
        const int nRows = static_cast<int>(column.rows.size());
        // Keeps the division below from a zero row count.
        if (nRows == 0)
        {
            x += column.nWidth;
            continue;
        }
        const int nHeight = m_rcFields.Height();
        const int nRowHeight = nHeight / nRows;
        // Pixels left over go one each to the upper rows: 50 pixels make two rows of 25, and would
        // make three rows of 17, 17 and 16.
        int nExtra = nHeight % nRows;
        int y = m_rcFields.top;
        for (const auto& [strLabel, nField] : column.rows)
        {
            const int h = nRowHeight + (nExtra > 0 ? 1 : 0);
            if (nExtra > 0)
                --nExtra;
            // Selected again for each row, because the value before it was drawn in the other font
            // and colour.
            pDC->SelectObject(pLabelFont);
            pDC->SetTextColor(clrLabel);
            pDC->TextOut(x, y, strLabel);
            // Measured while the label font is still selected; in the value font the width would
            // be wrong and the value misplaced.
            const int nLabelWidth = pDC->GetTextExtent(strLabel).cx;
            COLORREF clrValue = blockhead::kPlainValueColor;
            const CString strValue = blockhead::FieldValue(m_pGoods, nField, clrValue);
            pDC->SelectObject(pValueFont);
            pDC->SetTextColor(clrValue);
            pDC->TextOut(x + nLabelWidth + 8, y - 1, strValue);
            y += h;
        }
        x += column.nWidth;
    }
    pDC->SetTextColor(clrOld);
    if (pOldFont)
        pDC->SelectObject(pOldFont);
}

void CBlockHead::DrawPriceBar(CDC* pDC)
{
    CResourceManager* pSkin = CResourceManager::getInstance();
    CFont* pLargeText = pSkin->GetAppFont("largetextb");
    CFont* pSmallInt = pSkin->GetAppFont("smallint");
    CFont* pOldFont = pDC->SelectObject(pLargeText);
    const COLORREF clrOld = pDC->GetTextColor();
    const CRect& bar = m_rcPriceBar;

    // The name's line height places the code below it, with or without a name.
    const int h = pDC->GetTextExtent("国").cy;
    if (m_pGoods)
    {
        pDC->SetTextColor(pSkin->GetAppColor("stockname"));
        pDC->TextOut(bar.left, bar.top, m_pGoods->GetName());
    }
    pDC->SelectObject(pSmallInt);
    pDC->SetTextColor(pSkin->GetAppColor("stockcode"));
    // Without a goods the placeholder stands where the code would be.
    pDC->TextOut(bar.left, bar.top + h + 10,
                 m_pGoods ? m_pGoods->GetCode() : CString(g_szPlaceholder));

    if (m_pGoods)
    {
        // Eight average letters of the large number font are kept free at the left for name and
        // code. With a letter of 12, a gap of 20 and the bar from 60 to 250, the price area runs
        // from 60 + 96 + 20 = 176 to 250.
        const int nLetter = blockhead::LetterWidth(pDC, pSkin->GetAppFont("largeint"));
        // A suspended goods gets the mark in place of price, change and percent.
        if (CTingPaiManager::GetInstance().IsSuspended(static_cast<int>(m_dwGoodsID)))
        {
            const CRect rc(bar.left + 8 * nLetter + 20, bar.top, bar.right, bar.bottom);
            DrawSuspendedMark(pDC, rc, DT_CENTER | DT_VCENTER | DT_SINGLELINE, TRUE);
        }
        else
        {
            const CRect rc(bar.left + 8 * nLetter + m_nNameGap, bar.top, bar.right, bar.bottom);
            COLORREF clr = 0;
            const CString strPrice = blockhead::FieldValue(m_pGoods, blockhead::kFieldLast, clr);
            pDC->SelectObject(pLargeText);
            pDC->SetTextColor(clr);
            // DrawText gets a copy because it takes a rectangle it may write to, and rc is needed
            // again for the second line.
            CRect rcPrice(rc);
            pDC->DrawText(strPrice, &rcPrice, DT_CENTER | DT_TOP | DT_SINGLELINE | DT_NOPREFIX);
            // Taken before the small font is selected, since it must be the height of the price
            // line.
            const int nPriceHeight = pDC->GetTextExtent(strPrice).cy;

            // The change ends 7 pixels left of the centre, the percent starts 7 right of it.
            pDC->SelectObject(pSmallInt);
            // For an area from 176 to 250 the centre is 213, so the change ends at 206 and the
            // percent starts at 220.
            const int xCentre = (rc.left + rc.right) / 2;
            const int y2 = rc.top + nPriceHeight + 6;
            const CString strChange = blockhead::FieldValue(m_pGoods, blockhead::kFieldChange, clr);
            pDC->SetTextColor(clr);
            pDC->TextOut(xCentre - 7 - pDC->GetTextExtent(strChange).cx, y2, strChange);
            const CString strPct = blockhead::FieldValue(m_pGoods, blockhead::kFieldChangePct, clr);
            pDC->SetTextColor(clr);
            pDC->TextOut(xCentre + 7, y2, strPct);
        }
    }
    pDC->SetTextColor(clrOld);
    if (pOldFont)
        pDC->SelectObject(pOldFont);
}

void CBlockHead::DrawPriceBarSmall(CDC* pDC)
{
    // The small style draws nothing at all without a goods, not even the placeholder.
    if (!m_pGoods)
        return;
    if (CTingPaiManager::GetInstance().IsSuspended(static_cast<int>(m_dwGoodsID)))
    {
        DrawSuspendedMark(pDC, m_rcPriceBar, DT_LEFT | DT_VCENTER | DT_SINGLELINE, FALSE);
        return;
    }
    CResourceManager* pSkin = CResourceManager::getInstance();
    CFont* pOldFont = pDC->SelectObject(pSkin->GetAppFont("normalintb"));
    const COLORREF clrOld = pDC->GetTextColor();
    int x = m_rcPriceBar.left;
    // The percent comes before the change here, the other way round from the normal style.
    const int fields[] = {blockhead::kFieldLast, blockhead::kFieldChangePct,
                          blockhead::kFieldChange};
    for (int i = 0; i < 3; ++i)
    {
        // Only the price is in the bold font; the font selected here stays for the third value as
        // well.
        if (i == 1)
            pDC->SelectObject(pSkin->GetAppFont("smallint"));
        COLORREF clr = 0;
        const CString strText = blockhead::FieldValue(m_pGoods, fields[i], clr);
        pDC->SetTextColor(clr);
        pDC->TextOut(x, m_rcPriceBar.top + (i == 0 ? 0 : 1), strText);
        // The next value starts 20 pixels after this one, measured in the font it was drawn in, so
        // the positions move with the length of the texts.
        x += pDC->GetTextExtent(strText).cx + 20;
    }
    pDC->SetTextColor(clrOld);
    if (pOldFont)
        pDC->SelectObject(pOldFont);
}

// ---- Mouse ----------------------------------------------------------------------------------

void CBlockHead::MouseMove(UINT nFlags, CPoint pt)
{
    if (m_bJumpToChart && m_rcName.PtInRect(pt))
        if (HCURSOR hCursor = GetSkinCursor(CHART_HEAD_JUMP_CURSOR))
            ::SetCursor(hCursor);
    if (::IsWindow(m_hWnd))
    {
        // Tracking ends when Windows has sent its message, so each move arms it again. Without the
        // leave message the buttons would not learn that the pointer has gone.
        TRACKMOUSEEVENT tme{sizeof(tme), TME_LEAVE | TME_HOVER, m_hWnd, 200};
        ::TrackMouseEvent(&tme);
    }
    m_pPrev->OnMouseMove(nFlags, pt);
    m_pNext->OnMouseMove(nFlags, pt);
    m_pWatchlist->OnMouseMove(nFlags, pt);
}

void CBlockHead::MouseLeave()
{
    m_pPrev->OnMouseLeave();
    m_pNext->OnMouseLeave();
    m_pWatchlist->OnMouseLeave();
    if (::IsWindow(m_hWnd))
        Invalidate(FALSE);
}

void CBlockHead::MouseHover(UINT nFlags, CPoint pt)
{
    m_pPrev->OnMouseHover(nFlags, pt);
    m_pNext->OnMouseHover(nFlags, pt);
    m_pWatchlist->OnMouseHover(nFlags, pt);
}

void CBlockHead::LButtonDown(UINT nFlags, CPoint pt)
{
    if (m_bJumpToChart && m_rcName.PtInRect(pt))
    {
        // The jump area comes first and ends the method, so the buttons do not see this press.
        PostToPage(WM_CHART_HEAD_OPEN_CHART, m_dwGoodsID, 0);
        return;
    }
    m_pPrev->OnLButtonDown(nFlags, pt);
    m_pNext->OnLButtonDown(nFlags, pt);
    m_pWatchlist->OnLButtonDown(nFlags, pt);
}

void CBlockHead::LButtonUp(UINT nFlags, CPoint pt)
{
    // All three buttons get the release wherever it happens, so one that was pressed hears of it
    // even if the pointer has moved off.
    m_pPrev->OnLButtonUp(nFlags, pt);
    m_pNext->OnLButtonUp(nFlags, pt);
    m_pWatchlist->OnLButtonUp(nFlags, pt);
}

void CBlockHead::PostToPage(UINT nMsg, WPARAM wParam, LPARAM lParam)
{
    if (m_pPage && ::IsWindow(m_pPage->GetSafeHwnd()))
        m_pPage->PostMessage(nMsg, wParam, lParam);
}

void CBlockHead::OnPrevClick(CButtonUI*)
{
    PostToPage(WM_CHART_HEAD_PREV_GOODS, 0, 0);
}

void CBlockHead::OnNextClick(CButtonUI*)
{
    PostToPage(WM_CHART_HEAD_NEXT_GOODS, 0, 0);
}

void CBlockHead::OnWatchlistClick(CButtonUI*)
{
    if (!m_pPage || !::IsWindow(m_pPage->GetSafeHwnd()) || !::IsWindow(m_hWnd))
        return;
    CRect rc(m_pWatchlist->GetRect());
    // The tip takes screen coordinates. A button at left 500 and top 100 on the screen gives a
    // rectangle starting at 410 and 116.
    ClientToScreen(&rc);
    rc.OffsetRect(-90, 0);
    rc.top += 16;
    CDlgZXGTip::GetInstance()->ShowForGoods(m_dwGoodsID, rc);
    // The goods may have entered or left the watchlist by now, so the picture is chosen again;
    // later changes arrive as WM_CHART_WATCHLIST_CHANGED.
    UpdateWatchlistButton();
}

CBlockWnd* NewBlockHead(CPage* pPage, CPageItem* pItem)
{
    // A failed allocation of the block gives null instead of an exception, but the buttons its
    // constructor makes can still throw.
    return new (std::nothrow) CBlockHead(pPage, pItem);
}

void RegisterChartHeadBlocks(PageRegistry& registry)
{
    // The names are the keys pages use to ask for a block; an entry already stored under the same
    // name is replaced. Splitters have a table of their own.
    registry.blockCreators["blockhead"] = &NewBlockHead;
    registry.blockCreators["blocksmallcharthead"] = &NewBlockSmallChartHead;
    registry.blockCreators["blockindtab"] = &NewBlockIndTab;
    registry.splitterCreators["splitterlinepic"] = &NewSplitterLinePic;
    registry.splitterCreators["titlesplitterline"] = &NewTitleSplitterLine;
}
