/*
 * Shows the deals of one goods as a list that flows down several column groups. A change of goods
 * drops the old CBargainData, takes a reference to the new one, listens to it and asks it for
 * ticks; its updates come back through OnDataUpdate to OnTicksChanged, which moves the visible
 * range, measures the columns and repaints. The range from m_nTopRow up to but not including
 * m_nEndRow is shared by scrolling, requests, hit tests and drawing, and a top of -1 asks
 * ClampVisibleRange for the newest page. The base class handles data and rows, while
 * CBlockBargain2 adds the header, the margins and the keys.
 */
#include "quotes/panels/BlockBargain.h"

#include "core/base/DrawRoutines.h"
#include "core/base/ShellServices.h"
#include "core/goods/Goods.h"
#include "core/goods/GoodsID.h"
#include "core/goods/GoodsTable.h"
#include "core/quotes/FieldDraw.h"
#include "core/series/Level2Data.h"
#include "platform/win/gdi/Image.h"
#include "platform/wqframe/ResourceManager.h"

#include <algorithm>
#include <cstdlib>
#include <new>

IMPLEMENT_DYNAMIC(CBlockBargain, CBlockScrollWnd)
IMPLEMENT_DYNAMIC(CBlockBargain2, CBlockBargain)

namespace blockbargain
{

// A selection is remembered by the tick's m_dwDeal, so "none" has to be a value of that same type.
constexpr DWORD kNoSelection = 0xFFFFFFFF;
// Pixels between column groups, counted when the groups are worked out.
constexpr int kGroupSpacing = 12;
// A group is at least this many widths of "a" wide.
constexpr int kMinGroupChars = 20;
constexpr UINT kCellFormat = DT_RIGHT | DT_VCENTER | DT_SINGLELINE;

CString Decimal(INT64 n)
{
    CString str;
    str.Format("%lld", static_cast<long long>(n));
    return str;
}

// The right edges of a row's cells in column group g, from its left edge x.
struct CellEdges
{
    int nTime;
    int nPrice;
    int nVolume;
    int nOpened;
    int nClosed;
    int nLast;
};

} // namespace blockbargain

// Names a futures tick by its opened and closed contracts. The zero tests come first, so 0 and 0
// gives "双平". A buy with 7 opened and 3 closed is "多开"; with 3 opened and 7 closed it is "空平", and
// the same numbers on a sell give "空开" and "多平".
const char* BargainNature(int nOpened, int nClosed, BOOL bBuy)
{
    if (nOpened == 0)
        return "双平";
    if (nClosed == 0)
        return "双开";
    if (nOpened == nClosed)
        return bBuy ? "多换" : "空换";
    if (nOpened > nClosed)
        return bBuy ? "多开" : "空开";
    return bBuy ? "空平" : "多平";
}

// ---------------------------------------------------------------------------------------------
// CBlockBargain

CBlockBargain::CBlockBargain(CPage* pPage, CPageItem* pItem) : CBlockScrollWnd(pPage, pItem)
{
    m_pTitleImage = CResourceManager::getInstance()->GetAppImage("blockbargain_title");
}

CBlockBargain::~CBlockBargain()
{
    // Only the reference goes: the request is the series' own and ends with its last listener,
    // so another window that follows the same ticks keeps receiving them.
    DetachSeries();
}

void CBlockBargain::DetachSeries()
{
    // The member is cleared before the listener is removed, so a callback during the removal finds
    // no series here and does nothing. Removal has to come before Release, since the object may be
    // gone after it.
    CBargainData* p = m_pData;
    m_pData = nullptr;
    m_nSeenUpdate = -1;
    if (!p)
        return;
    // The last listener to leave ends the series' request; the last release saves and deletes it.
    p->RemoveDataListener(this);
    p->Release();
}

CGoods* CBlockBargain::FindGoods() const
{
    // Looked up afresh on each call and null without a table, without a goods ID or for a goods
    // the table does not give, so callers have to test the result.
    CGoodsTable* pTable = GetGoodsTable();
    return pTable && m_dwGoodsID != 0 ? pTable->GetGoods(m_dwGoodsID, FALSE) : nullptr;
}

BOOL CBlockBargain::IsFutures() const
{
    return GetGoodsMarket(m_dwGoodsID) == MARKET_IF;
}

BOOL CBlockBargain::IsHongKong() const
{
    return GetGoodsMarket(m_dwGoodsID) == MARKET_HK;
}

// For a future m_dwDeal holds the open interest in the packed form XInt32 decodes; for other goods
// it is the plain running number of deals. Arithmetic on counts should go through here, while the
// selection compares the raw field.
INT64 CBlockBargain::CountOf(const CBargain& tick) const
{
    if (!IsFutures())
        return tick.m_dwDeal;
    XInt32 x;
    x.SetRawData(tick.m_dwDeal);
    return x.GetValue();
}

int CBlockBargain::GroupLeft(int g) const
{
    const int nGroups = std::max(m_nGroups, 1);
    // Interpolates between the edges instead of adding up a rounded width. Three groups over 0 to
    // 100 start at 0, 33 and 66, and g = 3 gives exactly 100, so rounding never accumulates.
    return static_cast<int>((INT64(g) * m_rcRows.right + INT64(nGroups - g) * m_rcRows.left) /
                            nGroups);
}

int CBlockBargain::GetRowHeight()
{
    return GetDigitFontSize("normalint").cy + 2;
}

int CBlockBargain::SetGoods(DWORD dwGoodsID)
{
    // Setting the same goods again does nothing, which keeps the scroll position and the
    // selection. The base takes the new ID first because ResetAndRequest works with it.
    if (dwGoodsID != m_dwGoodsID)
    {
        CBlockWnd::SetGoods(dwGoodsID);
        ResetAndRequest();
    }
    return 1;
}

void CBlockBargain::ResetAndRequest()
{
    // The old goods' series is let go first: nothing of it is asked for or shown again.
    DetachSeries();
    // Stands in only until _RequestData finds the goods and takes its reference price.
    m_nRefPrice = 1000;
    m_nRowCount = 0;
    m_nTopRow = 0;
    m_nEndRow = 0;
    // A selection belongs to the goods it was made on.
    m_dwSelectedCount = blockbargain::kNoSelection;
    m_bFollowNewest = FALSE;
    // The header of a future has a line of its own for the column names.
    Layout();
    if (m_bShow)
        _RequestData();
}

// Takes the series for the current goods and shows what it already holds before asking for more.
// The listener is added ahead of the request, so that an answer cannot arrive unheard. A hidden
// block does nothing here; WindowProc or OnAfterLogin asks later.
void CBlockBargain::_RequestData()
{
    if (!m_bShow)
        return;
    _DeleteSocketData();
    CGoods* pGoods = FindGoods();
    if (!pGoods)
        return;
    // Prices are coloured against the previous close, but for a future against the previous
    // settlement when there is one. OnTicksChanged repeats this choice on each update, so the two
    // places must agree.
    m_nRefPrice = pGoods->m_nPreClose;
    if (pGoods->m_cMarket == MARKET_IF && pGoods->m_nPreSettle > 0)
        m_nRefPrice = pGoods->m_nPreSettle;

    // GetData hands out a reference that DetachSeries gives back later. If the series is not of
    // the expected type, the reference is returned at once through the untyped pointer.
    CData* p = pGoods->GetData(DATA_TYPE_TICK, 0, 0, 1);
    m_pData = dynamic_cast<CBargainData*>(p);
    if (!m_pData)
    {
        if (p)
            p->Release();
        return;
    }
    // What the series holds now is about to be shown, so OnTicksChanged should react only to
    // updates after this count.
    m_nSeenUpdate = m_pData->m_nUpdateCount;
    m_nRowCount = m_pData->GetTotalCount();
    ScanMaxima();
    // The newest ticks fill the last page.
    m_nTopRow = -1;
    ClampVisibleRange();
    UpdateScrollRange(TRUE);
    // Run again so that m_nEndRow fits whatever top row the scroll range update has left.
    ClampVisibleRange();

    m_pData->AddDataListener(this);
    // Tested again because OnDataDelete clears m_pData if the series goes away while the listener
    // is being added.
    if (m_pData)
        m_pData->RequestFrom(RequestStart(), TRUE);
}

void CBlockBargain::_DeleteSocketData()
{
    DetachSeries();
    if (::IsWindow(m_hWnd) && m_bShow)
    {
        Invalidate(TRUE);
        ::UpdateWindow(m_hWnd);
    }
}

void CBlockBargain::OnAfterLogin(int nFlag)
{
    CBlockWnd::OnAfterLogin(nFlag);
    // The lost link ended the request: the new one asks again, and the list keeps what it
    // shows until the answer comes.
    if (!::IsWindow(m_hWnd) || !m_bShow)
        return;
    if (m_pData)
        m_pData->RequestFrom(RequestStart(), TRUE);
    else
        _RequestData();
}

void CBlockBargain::OnSkinChanged()
{
    CBlockScrollWnd::OnSkinChanged();
    m_pTitleImage = CResourceManager::getInstance()->GetAppImage("blockbargain_title");
    // The new skin may bring a title image of another height and other font sizes, and both decide
    // where the rows start.
    if (::IsWindow(m_hWnd))
        Layout();
}

LRESULT CBlockBargain::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The framework asks a block for its data when it comes into view.
    if (message == WM_SHOWWINDOW && wParam && !m_pData && m_bShow)
    {
        const LRESULT lResult = CBlockScrollWnd::WindowProc(message, wParam, lParam);
        _RequestData();
        return lResult;
    }
    return CBlockScrollWnd::WindowProc(message, wParam, lParam);
}

LRESULT CBlockBargain::DoMessage(UINT nMsg, WPARAM wParam, LPARAM lParam)
{
    return OnPageMessage(nMsg, wParam, lParam);
}

LRESULT CBlockBargain::OnPageMessage(UINT nMsg, WPARAM wParam, LPARAM lParam)
{
    if (nMsg == WM_BARGAIN_SELECTED)
    {
        // A wParam of 1 comes from OnTicksChanged, which repaints by itself right after selecting;
        // repainting here too would draw the list twice for each tick.
        if (wParam != 1 && m_bShow && ::IsWindow(m_hWnd))
        {
            Invalidate(TRUE);
            ::UpdateWindow(m_hWnd);
        }
        return 0;
    }
    return CBlockWnd::DoMessage(nMsg, wParam, lParam);
}

// ---- The visible range and the requests ----------------------------------------------------

int CBlockBargain::RequestStart() const
{
    // A complete series is asked by index, from one tick before the top row, because that row
    // needs its predecessor for the arrow and the differences: a top of 200 asks from 199.
    // Otherwise the start is negative, a page plus that one tick: -61 for 60 rows.
    if (m_pData && m_pData->m_bComplete && m_pData->GetTotalCount() > 0)
        return std::max(m_nTopRow - 1, 0);
    return -(m_nPageRows + 1);
}

void CBlockBargain::ClampVisibleRange()
{
    // With 130 ticks and 60 rows a top of -1 becomes 70 and the end 130; with 20 ticks it becomes
    // 0 and 20. A top of 0 or more is kept as it is.
    if (m_nTopRow < 0)
        m_nTopRow = std::max(m_nRowCount - m_nPageRows, 0);
    m_nEndRow = std::min(m_nTopRow + m_nPageRows, m_nRowCount);
}

void CBlockBargain::OnScrolled()
{
    ClampVisibleRange();
    // Scrolling asks by index only, so the negative start of an incomplete series becomes 0.
    if (m_pData)
        m_pData->RequestFrom(std::max(RequestStart(), 0), FALSE);
}

void CBlockBargain::ScanMaxima()
{
    // The maxima start from 0 each time and cover only the loaded records, so columns can shrink
    // as well as grow. Records are indexed by tick number, which is why the loop begins at
    // GetFirst and not at 0.
    m_nMaxPrice = 0;
    m_nMaxVolume = 0;
    m_nMaxCount = 0;
    if (m_pData && m_pData->GetRecords())
    {
        const CBargain* pRecords = m_pData->GetRecords();
        for (int i = std::max(m_pData->GetFirst(), 0); i < m_pData->GetEnd(); ++i)
        {
            const CBargain& r = pRecords[i];
            m_nMaxPrice = std::max(m_nMaxPrice, static_cast<int>(r.m_dwPrice));
            m_nMaxVolume = std::max(m_nMaxVolume, r.m_xVolume.GetValue());
            m_nMaxCount = std::max(m_nMaxCount, CountOf(r));
        }
    }
    // Without a laid-out rows area there is nothing to divide into groups, so the columns wait.
    if (!m_rcRows.IsRectEmpty())
        CalcColumns();
}

// Turns the largest values into column widths, then works out how many groups and rows fit. Before
// the window exists it measures on the screen's DC, and without any DC the earlier widths stay. If
// the page size changes, the visible range, the scroll bar and the request follow.
void CBlockBargain::CalcColumns()
{
    const BOOL bWindow = ::IsWindow(m_hWnd);
    HDC hDC = ::GetDC(bWindow ? m_hWnd : nullptr);
    if (hDC)
    {
        CDC dc;
        dc.Attach(hDC);
        CFont* pOld = nullptr;
        if (CFont* pFont = GetSkinFont("normalint"))
            pOld = dc.SelectObject(pFont);
        auto width = [&dc](const CString& str)
        { return static_cast<int>(dc.GetTextExtent(str).cx); };

        m_nPriceWidth = GetPriceTextWidth(&dc, m_nMaxPrice, GetPriceFormatMode(m_dwGoodsID)) + 10;
        m_nTimeWidth = width("00:00") + 2;
        if (IsFutures())
        {
            m_nVolumeWidth = width(blockbargain::Decimal(m_nMaxVolume));
            m_nLastWidth = width("性质") + 2;
        }
        else
        {
            // The volume is measured in hundreds, rounded: 12345 becomes 123 and 12350 becomes
            // 124. The deal column is measured with the largest running total, which is at least
            // as wide as the differences usually shown in it.
            m_nVolumeWidth = width(blockbargain::Decimal((m_nMaxVolume + 50) / 100)) + 10;
            m_nLastWidth = IsHongKong() ? 0 : width(blockbargain::Decimal(m_nMaxCount));
        }
        // The old font goes back before the DC is released, and Detach keeps the CDC object from
        // deleting a handle that has to be released instead.
        if (pOld)
            dc.SelectObject(pOld);
        ::ReleaseDC(bWindow ? m_hWnd : nullptr, dc.Detach());
    }

    const BOOL bFutures = IsFutures();
    const int nContent = bFutures ? 3 * m_nVolumeWidth + m_nPriceWidth + m_nLastWidth + m_nTimeWidth
                                  : m_nPriceWidth + m_nLastWidth + m_nVolumeWidth + m_nTimeWidth;
    const int nRowsWidth = std::max(m_rcRows.Width(), 0);
    const int nGroupWidth =
        std::max(nContent, blockbargain::kMinGroupChars * GetDigitFontSize("normalint").cx);
    // With 600 pixels and a group width of 180, 600 / 192 gives 3 groups of 200. The 20 pixels
    // left in each are shared by the 3 gaps between a stock's four columns, 6 apiece; a future has
    // six columns and so 5 gaps. A gap never falls below 4, and there is at least one group.
    const int nGroups = std::max(nRowsWidth / (nGroupWidth + blockbargain::kGroupSpacing), 1);
    m_nGap = std::max((nRowsWidth / nGroups - nContent) / (bFutures ? 5 : 3), 4);
    const int nRowsPerGroup = std::max(m_rcRows.Height() / std::max<int>(m_nRowHeight, 1), 1);

    // The usual case on a new tick: the grid is the same, so the range and the scroll bar need no
    // work.
    if (nGroups == m_nGroups && nRowsPerGroup == m_nRowsPerGroup)
    {
        m_nPageRows = nGroups * nRowsPerGroup;
        return;
    }
    // These three must be read before the page size changes, since RequestStart and the range
    // depend on it. A list that showed the last tick keeps showing it after a resize.
    const BOOL bLastVisible = m_nEndRow == m_nRowCount;
    const int nOldTop = m_nTopRow;
    const int nOldStart = RequestStart();
    m_nGroups = nGroups;
    m_nRowsPerGroup = nRowsPerGroup;
    m_nPageRows = nGroups * nRowsPerGroup;
    if (bLastVisible)
        m_nTopRow = -1;
    ClampVisibleRange();
    UpdateScrollRange(FALSE);
    ClampVisibleRange();
    // Asks again only when the new page needs other ticks. For an incomplete series a larger page
    // alone changes the start.
    if (m_pData && (m_nTopRow != nOldTop || RequestStart() != nOldStart))
        m_pData->RequestFrom(RequestStart(), FALSE);
}

// ---- Updates ------------------------------------------------------------------------------

void CBlockBargain::OnDataUpdate(CData* pData)
{
    // The comparison drops late notices from a series this block has already let go.
    if (pData && pData == m_pData)
        OnTicksChanged();
}

void CBlockBargain::OnDataDelete(CData* pData)
{
    if (pData && pData == m_pData)
    {
        // The series is being deleted, so the pointer is only forgotten; a Release here would
        // touch a dying object.
        m_pData = nullptr;
        m_nSeenUpdate = -1;
    }
}

void CBlockBargain::OnTicksChanged()
{
    // The update count tells whether anything is new, so repeated notices for one change cost no
    // repaint.
    if (!m_pData || m_pData->m_nUpdateCount == m_nSeenUpdate)
        return;
    m_nSeenUpdate = m_pData->m_nUpdateCount;
    if (const CGoods* pGoods = FindGoods())
    {
        m_nRefPrice = pGoods->m_nPreClose;
        if (pGoods->m_cMarket == MARKET_IF && pGoods->m_nPreSettle > 0)
            m_nRefPrice = pGoods->m_nPreSettle;
    }

    // The old values are kept because the test for following compares the old count with the old
    // end. For an empty list both are 0, so the first ticks open on the newest page.
    const int nOldCount = m_nRowCount;
    const int nOldTop = m_nTopRow;
    m_nRowCount = m_pData->GetTotalCount();
    // While the last tick was visible the list follows the newest one.
    if (nOldCount == m_nEndRow)
        m_nTopRow = -1;
    ClampVisibleRange();
    if (m_nRowCount != nOldCount)
    {
        UpdateScrollRange(TRUE);
        ClampVisibleRange();
    }
    if (m_nTopRow != nOldTop)
        m_scrollBar.SetScrollPos(m_nTopRow, TRUE);

    // A hidden block keeps its range up to date but does no measuring, selecting or painting.
    if (!m_bShow)
        return;
    const int nFirst = m_pData->GetFirst();
    const int nEnd = m_pData->GetEnd();
    // m_nEndRow is exclusive, hence the different comparisons. With ticks 100 to 199 loaded,
    // GetEnd is 200 and a page from 140 to 200 has both ends loaded. If neither end is loaded,
    // nothing more is done for this update.
    const BOOL bTopLoaded = m_nTopRow >= nFirst && m_nTopRow < nEnd;
    const BOOL bEndLoaded = m_nEndRow > nFirst && m_nEndRow <= nEnd;
    if (!bTopLoaded && !bEndLoaded)
        return;
    ScanMaxima();
    // After a click on the newest tick the selection moves on with each new one. The wParam of 1
    // marks this automatic move for OnPageMessage.
    if (m_bFollowNewest && nEnd > nFirst && m_pData->GetRecords())
    {
        const CBargain* pRecords = m_pData->GetRecords();
        SelectTick(pRecords[nEnd - 1], nEnd - 2 >= nFirst ? &pRecords[nEnd - 2] : nullptr, 1);
    }
    if (::IsWindow(m_hWnd))
    {
        Invalidate(TRUE);
        ::UpdateWindow(m_hWnd);
    }
}

// ---- Selection ----------------------------------------------------------------------------

void CBlockBargain::SelectTick(const CBargain& tick, const CBargain* /*pPrev*/, WPARAM wParam)
{
    if (!m_bSelection)
        return;
    // Stored before the page is told, so a repaint caused by the message already shows the new
    // selection. DrawTickRow finds the row by this count, not by its position, so the mark
    // survives scrolling.
    m_dwSelectedCount = tick.m_dwDeal;
    if (m_pPage)
        m_pPage->DoMessage(WM_BARGAIN_SELECTED, wParam, 0);
}

void CBlockBargain::LButtonUp(UINT /*nFlags*/, CPoint pt)
{
    if (pt.y < m_rcRows.top || m_nRowCount == 0 || !m_pData || !m_pData->GetRecords())
        return;
    const int nGroupWidth = m_rcRows.Width() / std::max(m_nGroups, 1);
    if (nGroupWidth <= 0 || m_nRowHeight <= 0 || pt.x < m_rcRows.left)
        return;
    const int g = (pt.x - m_rcRows.left) / nGroupWidth;
    const int nLine = (pt.y - m_rcRows.top) / m_nRowHeight;
    // Integer division can leave a few pixels at the right edge and a part of a row at the bottom;
    // clicks there belong to no tick.
    if (g >= m_nGroups || nLine >= m_nRowsPerGroup)
        return;
    const int nTick = m_nTopRow + g * m_nRowsPerGroup + nLine;
    const int nFirst = m_pData->GetFirst();
    const int nEnd = m_pData->GetEnd();
    // A visible row may still be waiting for its data, so the loaded range is checked as well as
    // the page.
    if (nTick >= m_nEndRow || nTick < nFirst || nTick >= nEnd)
        return;
    const CBargain* pRecords = m_pData->GetRecords();
    // Only a click on the last loaded tick turns following on; a click on an older one turns it
    // off.
    m_bFollowNewest = nTick == nEnd - 1;
    SelectTick(pRecords[nTick], nTick - 1 >= nFirst ? &pRecords[nTick - 1] : nullptr, 2);
    if (::IsWindow(m_hWnd))
    {
        Invalidate(TRUE);
        ::UpdateWindow(m_hWnd);
    }
}

// ---- Drawing ------------------------------------------------------------------------------

void CBlockBargain::DrawFuturesHeader(CDC* pDC)
{
    // The height is 0 for goods other than futures, which have no line of names.
    if (m_nTitleLineHeight <= 0)
        return;
    CRect rcStrip = m_rcHeader;
    rcStrip.top = std::max(m_rcHeader.bottom - m_nTitleLineHeight, m_rcHeader.top);
    static const char* const kNames[] = {"分笔", "价格", "量", "开", "平", "性质"};
    CPen pen(PS_SOLID, 1, GetSkinColor("frame_border"));
    CPen* pOldPen = pDC->SelectObject(&pen);
    for (int g = 0; g < m_nGroups; ++g)
    {
        const int x = GroupLeft(g) + 2;
        const int nRight = GroupRight(g) - 2;
        // These positions repeat the cell sums of DrawTickRow, where each cell is a gap plus its
        // width. A change to the columns there has to be made here too, or the names drift away
        // from the numbers.
        const int nClosedRight =
            x + m_nTimeWidth + m_nGap + m_nPriceWidth + 3 * (m_nGap + m_nVolumeWidth);
        const int lefts[] = {
            x,
            x + m_nTimeWidth + m_nGap,
            x + m_nTimeWidth + m_nGap + m_nPriceWidth + m_nGap,
            x + m_nTimeWidth + m_nGap + m_nPriceWidth + 2 * m_nGap + m_nVolumeWidth,
            x + m_nTimeWidth + m_nGap + m_nPriceWidth + 3 * m_nGap + 2 * m_nVolumeWidth,
            nClosedRight + m_nGap};
        const int widths[] = {m_nTimeWidth,   m_nPriceWidth,  m_nVolumeWidth,
                              m_nVolumeWidth, m_nVolumeWidth, nRight - (nClosedRight + m_nGap)};
        for (int i = 0; i < 6; ++i)
        {
            CRect rc(lefts[i], rcStrip.top, lefts[i] + std::max(widths[i], 0), rcStrip.bottom);
            pDC->DrawText(kNames[i], -1, &rc, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
            // A short line after each name, through the strip.
            const int xLine = std::min(rc.right + m_nGap / 2, nRight + 1);
            pDC->MoveTo(xLine, rcStrip.top + 3);
            pDC->LineTo(xLine, rcStrip.bottom - 3);
        }
    }
    pDC->SelectObject(pOldPen);
}

void CBlockBargain::DrawStockHeader(CDC*) {}

void CBlockBargain::DrawRows(CDC* pDC)
{
    if (m_nRowCount == 0)
    {
        DrawNoDataText(nullptr, pDC, m_rcRows);
        return;
    }
    if (!m_pData || !m_pData->GetRecords())
        return;
    const CBargain* pRecords = m_pData->GetRecords();
    const int nFirst = m_pData->GetFirst();
    const int nEnd = m_pData->GetEnd();
    auto loaded = [&](int n) { return n >= nFirst && n < nEnd; };
    // The tick before the page is usually loaded because RequestStart asks for it; without it the
    // first row has nothing to compare with.
    const CBargain* pPrev = loaded(m_nTopRow - 1) ? &pRecords[m_nTopRow - 1] : nullptr;
    const int nRowsPerGroup = std::max(m_nRowsPerGroup, 1);
    for (int nRow = std::max(m_nTopRow, 0); nRow < m_nEndRow; ++nRow)
    {
        if (!loaded(nRow))
        {
            // After a hole in the loaded ticks the next row must not be compared with one that is
            // not its direct predecessor.
            pPrev = nullptr;
            continue;
        }
        // The quotient is the group and the remainder the line within it, the reverse of the sum
        // in LButtonUp.
        const int g = (nRow - m_nTopRow) / nRowsPerGroup;
        const int k = (nRow - m_nTopRow) % nRowsPerGroup;
        const int y = m_rcRows.top + k * m_nRowHeight;
        const CRect rcRow(GroupLeft(g) + 2, y, GroupRight(g), y + m_nRowHeight);
        DrawTickRow(pDC, pRecords[nRow], pPrev, nRow == m_nTopRow, rcRow);
        pPrev = &pRecords[nRow];
    }
}

void CBlockBargain::DrawTickRow(CDC* pDC, const CBargain& tick, const CBargain* pPrev, BOOL bFirst,
                                const CRect& rcRow)
{
    const BOOL bFutures = IsFutures();
    const BOOL bHongKong = IsHongKong();
    const int x = rcRow.left;
    const int nLastRight = rcRow.right - 2;

    // Filled before any text, which would otherwise be covered. Futures and Hong Kong goods show
    // no selection.
    if (!bFutures && !bHongKong && tick.m_dwDeal == m_dwSelectedCount)
        pDC->FillSolidRect(rcRow.left + 1, rcRow.top, rcRow.Width() - 2, rcRow.Height(),
                           GetSkinColor("high_background"));

    // Time: the seconds alone for a second tick of the same minute, else hours and minutes
    // under a dotted line that marks the new minute.
    CFont* pOldFont = pDC->GetCurrentFont();
    const COLORREF clrOld = pDC->GetTextColor();
    pDC->SetTextColor(GetSkinColor("datetime"));
    CRect rcCell(x, rcRow.top, x + m_nTimeWidth, rcRow.bottom);
    CString strTime;
    // Times are hhmmss, so dividing by 100 leaves hour and minute. 93015 after 93002 is drawn as
    // ":15", after 92958 as "09:30". The page's first row shows the full time even within a
    // minute, but without the dotted line.
    if (!bFirst && pPrev && pPrev->m_dwTime / 100 == tick.m_dwTime / 100)
    {
        if (CFont* pFont = GetSkinFont("smallint"))
            pDC->SelectObject(pFont);
        strTime.Format(":%02d", static_cast<int>(tick.m_dwTime % 100));
    }
    else
    {
        if (CFont* pFont = GetSkinFont("normalint"))
            pDC->SelectObject(pFont);
        strTime.Format("%02d:%02d", static_cast<int>(tick.m_dwTime / 10000),
                       static_cast<int>(tick.m_dwTime / 100 % 100));
        if (!bFirst)
        {
            CPen pen(PS_SOLID, 1, GetSkinColor("pic_axe"));
            CPen* pOldPen = pDC->SelectObject(&pen);
            DrawDashLine(rcRow.left, rcRow.top, rcRow.right, rcRow.top, 1, 3, pDC);
            pDC->SelectObject(pOldPen);
        }
    }
    pDC->DrawText(strTime, &rcCell, blockbargain::kCellFormat);
    if (CFont* pFont = GetSkinFont("normalint"))
        pDC->SelectObject(pFont);

    // Price, coloured against the reference price, with a triangle against the predecessor.
    const int nPrice = static_cast<int>(tick.m_dwPrice);
    // Each cell starts where the last one ended and includes the gap on its left, so right-aligned
    // text keeps its distance.
    rcCell.left = rcCell.right;
    rcCell.right = rcCell.left + m_nGap + m_nPriceWidth;
    const char* pszPriceColor = nPrice > m_nRefPrice   ? "rise"
                                : nPrice < m_nRefPrice ? "fall"
                                                       : "equal";
    // The arrow compares with the previous tick and the colour with the reference price, so a
    // price can be in the rise colour and still point down. No predecessor or an equal price gives
    // no arrow.
    int nDirection = 0;
    if (pPrev && static_cast<int>(pPrev->m_dwPrice) != nPrice)
        nDirection = nPrice > static_cast<int>(pPrev->m_dwPrice) ? 1 : -1;
    DrawPriceWithArrow(pDC, nPrice, GetSkinColor(pszPriceColor), GetPriceFormatMode(m_dwGoodsID),
                       nDirection, rcCell);

    const BOOL bBuy = tick.m_cDirection >= 1;
    const COLORREF clrSide = GetSkinColor(bBuy ? "rise" : "fall");
    const INT64 nVolume = tick.m_xVolume.GetValue();
    rcCell.left = rcCell.right;
    if (bHongKong)
    {
        rcCell.right = nLastRight;
        DrawVolumeWithArrow(pDC, nVolume, m_dwGoodsID, bBuy ? 1 : -1, GetSkinColor("cur_volume"),
                            GetSkinFont("normalint"), GetSkinFont("smallint"), FALSE, rcCell);
    }
    else if (bFutures)
    {
        rcCell.right = rcCell.left + m_nGap + m_nVolumeWidth;
        DrawNumberText(pDC, nVolume, rcCell, clrSide);
        // The open interest's change splits the volume into opened and closed contracts.
        INT64 nPrevCount = pPrev ? CountOf(*pPrev) : 0;
        if (nPrevCount == 0)
            if (const CGoods* pGoods = FindGoods())
                nPrevCount = pGoods->m_xPreOpenInterest.GetValue();
        // A volume of 10 with d = 4 gives 15 / 2 = 7 opened and 7 / 2 = 3 closed. With d = 30 the
        // raw results 20 and -9 are clamped to 10 and 0.
        const INT64 d = CountOf(tick) - nPrevCount;
        // A change of the open interest beyond the tick's volume (a coarse or damaged feed)
        // opens or closes the whole volume, never a negative number of contracts.
        const INT64 nOpened =
            std::clamp<INT64>((nVolume + d + 1) / 2, 0, std::max<INT64>(nVolume, 0));
        const INT64 nClosed =
            std::clamp<INT64>((nVolume - d + 1) / 2, 0, std::max<INT64>(nVolume, 0));
        const COLORREF clrExplain = GetSkinColor("valueexplain");
        for (INT64 n : {nOpened, nClosed})
        {
            rcCell.left = rcCell.right;
            rcCell.right = rcCell.left + m_nGap + m_nVolumeWidth;
            DrawNumberText(pDC, n, rcCell, clrExplain);
        }
        rcCell.left = rcCell.right;
        rcCell.right = nLastRight;
        if (CFont* pFont = GetSkinFont("smalltext"))
            pDC->SelectObject(pFont);
        pDC->SetTextColor(clrSide);
        pDC->DrawText(BargainNature(static_cast<int>(nOpened), static_cast<int>(nClosed), bBuy), -1,
                      &rcCell, blockbargain::kCellFormat);
    }
    else
    {
        rcCell.right = rcCell.left + m_nGap + m_nVolumeWidth;
        DrawVolumeWithArrow(pDC, nVolume, m_dwGoodsID, bBuy ? 1 : -1, GetSkinColor("cur_volume"),
                            GetSkinFont("normalint"), GetSkinFont("smallint"), FALSE, rcCell);
        rcCell.left = rcCell.right;
        rcCell.right = nLastRight;
        // The counts are running totals, so the deals of one tick are a difference. A row without
        // a loaded predecessor shows its total.
        const INT64 nDeals = CountOf(tick) - (pPrev ? CountOf(*pPrev) : 0);
        DrawNumberText(pDC, nDeals, rcCell, GetSkinColor("valueexplain"));
    }
    pDC->SetTextColor(clrOld);
    if (pOldFont)
        pDC->SelectObject(pOldFont);
}

// ---------------------------------------------------------------------------------------------
// CBlockBargain2

CBlockBargain2::CBlockBargain2(CPage* pPage, CPageItem* pItem) : CBlockBargain(pPage, pItem) {}

void CBlockBargain2::SetParamers(const PageParamMap& params)
{
    CBlockWnd::SetParamers(params);
    const CString strLeft = _GetParameter("frame_space_left");
    const CString strRight = _GetParameter("frame_space_right");
    // An absent parameter keeps the current margin, while text that is not a number or a negative
    // one gives 0. Layout follows because the margins change the room for rows.
    if (!strLeft.IsEmpty())
        m_nMarginLeft = std::max(atoi(strLeft), 0);
    if (!strRight.IsEmpty())
        m_nMarginRight = std::max(atoi(strRight), 0);
    Layout();
}

void CBlockBargain2::Layout()
{
    // The header is the title image; a future adds a line of column names below it. The rows
    // and the scroll bar start under the whole header, so that a page holds only whole rows.
    const int nImage = m_pTitleImage && !m_pTitleImage->IsNull() ? m_pTitleImage->GetHeight() : 0;
    // Set before the layout, since the header height includes it and DrawFuturesHeader later uses
    // it to find its strip.
    m_nTitleLineHeight = IsFutures() ? GetRowHeight() : 0;
    LayoutWithHeader(nImage + m_nTitleLineHeight);
}

BOOL CBlockBargain2::HandleKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    UINT nCode = 0;
    switch (nChar)
    {
    case VK_PRIOR:
        nCode = SB_PAGEUP;
        break;
    case VK_NEXT:
        nCode = SB_PAGEDOWN;
        break;
    case VK_END:
        nCode = SB_BOTTOM;
        break;
    case VK_HOME:
        nCode = SB_TOP;
        break;
    case VK_UP:
        nCode = SB_LINEUP;
        break;
    case VK_DOWN:
        nCode = SB_LINEDOWN;
        break;
    default:
        return CBlockWnd::HandleKeyDown(nChar, nRepCnt, nFlags);
    }
    // Keys become scroll messages, so they take the same path as the scroll bar. The listed keys
    // count as handled even without a window.
    if (::IsWindow(m_hWnd))
        SendMessage(WM_VSCROLL, MAKEWPARAM(nCode, 0), 0);
    return TRUE;
}

void CBlockBargain2::Draw(CDC* pDC)
{
    if (!m_bShow)
        return;
    CBlockWnd::Draw(pDC);
    // Text is drawn without its own background so that the header and the selection show through;
    // the old mode, font, colour and pen all go back into the DC at the end.
    const int nOldMode = pDC->SetBkMode(TRANSPARENT);
    CRect rcClient;
    GetClientRect(&rcClient);
    if (m_pTitleImage && !m_pTitleImage->IsNull())
        m_pTitleImage->Draw(pDC->GetSafeHdc(),
                            CRect(0, 0, rcClient.Width(), m_pTitleImage->GetHeight()),
                            CRect(0, 0, m_pTitleImage->GetWidth(), m_pTitleImage->GetHeight()));

    CFont* pOldFont = pDC->GetCurrentFont();
    if (CFont* pFont = GetSkinFont("smalltext"))
        pDC->SelectObject(pFont);
    const COLORREF clrOld = pDC->SetTextColor(GetSkinColor("title"));
    CPen pen(PS_SOLID, 1, GetSkinColor("frame_border"));
    CPen* pOldPen = pDC->SelectObject(&pen);

    if (IsFutures())
        DrawFuturesHeader(pDC);
    else
        DrawStockHeader(pDC);
    // Starts at 1 because lines run only between groups, not along the left edge.
    for (int i = 1; i < m_nGroups; ++i)
    {
        const int x = GroupLeft(i);
        pDC->MoveTo(x, m_rcHeader.bottom);
        pDC->LineTo(x, m_rcRows.bottom);
    }
    // The pen is local, so it has to leave the DC before the method ends.
    pDC->SelectObject(pOldPen);
    DrawRows(pDC);

    pDC->SetTextColor(clrOld);
    if (pOldFont)
        pDC->SelectObject(pOldFont);
    pDC->SetBkMode(nOldMode);
}

void CBlockBargain2::DrawStockHeader(CDC* pDC)
{
    pDC->FillSolidRect(&m_rcHeader, GetSkinColor("chart_head_background"));
    const BOOL bHongKong = IsHongKong();
    const COLORREF clrLight = GetSkinColor("border_line_light");
    const COLORREF clrDark = GetSkinColor("border_line_dark");
    for (int g = 0; g < m_nGroups; ++g)
    {
        const int nRight = GroupRight(g) - 2;
        // The cells follow the same chain of widths and gaps as DrawTickRow, which puts each name
        // above its numbers. The right edge is set just below.
        CRect rc(GroupLeft(g) + 2, m_rcHeader.top, 0, m_rcHeader.bottom);
        rc.right = rc.left + m_nTimeWidth;
        pDC->DrawText("时间", -1, &rc, blockbargain::kCellFormat);
        rc.left = rc.right;
        rc.right = rc.left + m_nGap + m_nPriceWidth;
        pDC->DrawText("成交价", -1, &rc, blockbargain::kCellFormat);
        rc.left = rc.right;
        // A Hong Kong list has no deal column: its volume runs to the group's end.
        rc.right = bHongKong ? nRight : rc.left + m_nGap + m_nVolumeWidth;
        pDC->DrawText("手数", -1, &rc, blockbargain::kCellFormat);
        if (!bHongKong)
        {
            rc.left = rc.right;
            rc.right = std::min(nRight, m_rcRows.right);
            pDC->DrawText("笔", -1, &rc, blockbargain::kCellFormat);
        }
        // A dark and a light pixel side by side form the divider; the last group has none.
        if (g + 1 < m_nGroups)
        {
            const int x = GroupRight(g);
            pDC->FillSolidRect(x - 2, m_rcHeader.top, 1, m_rcHeader.Height(), clrDark);
            pDC->FillSolidRect(x - 1, m_rcHeader.top, 1, m_rcHeader.Height(), clrLight);
        }
    }
}

CBlockWnd* NewBlockBargain2(CPage* pPage, CPageItem* pItem)
{
    // Returns null when memory runs out instead of throwing.
    return new (std::nothrow) CBlockBargain2(pPage, pItem);
}
