/*
 * Sends the screening query of a tab, shows the matching stocks in a quote grid and shows their
 * number in a strip with a button. SetScreenType picks the kind of query, _RequestData makes the
 * request and OnRequestGridData fills it before it goes out. Two kinds carry pattern ids or smart
 * conditions to the server; the third screens the goods here and asks by an explicit list.
 * OnSockDataRefreshed posts the total of a reply to the page, and the strip takes its number
 * through SetCount, with -1 for nothing to say.
 */
#include "screening/grid/BlockXuanguGrid.h"

#include "core/base/Debugger.h"
#include "core/goods/Goods.h"
#include "platform/win/gdi/Image.h"
#include "platform/wqc/Network.h"
#include "platform/wqframe/ResourceManager.h"
#include "screening/grid/XuanguLocalScreen.h"
#include "screening/pages/PageXuangu.h"
#include "shell/app/UAClient.h"
#include "shell/pages/XContext.h"

#include <algorithm>
#include <cstdlib>
#include <new>

IMPLEMENT_DYNAMIC(CBlockXuanguGrid, CBlockGrid)
IMPLEMENT_DYNAMIC(CBlockXuanguResult, CBlockWnd)

namespace xuangugrid
{

// Sort ids below this one are the default order (no column chosen).
constexpr int kFirstColumnSort = -7999;
// Upper limit of the rows one request asks for: a grid showing 30 rows asks for 30, one showing
// 250 asks for 200.
constexpr int kMaxRows = 200;

COLORREF Colour(const char* pszKey)
{
    return CResourceManager::getInstance()->GetAppColor(pszKey);
}

CFont* Font(const char* pszKey)
{
    return CResourceManager::getInstance()->GetAppFont(pszKey);
}

// Both ranges include their ends, so 120 is an extra field and 121 is not. One such column is
// enough to set m_cExtraColumns in the request.
bool IsExtraField(int nFieldID)
{
    return (nFieldID >= 101 && nFieldID <= 120) || (nFieldID >= 601 && nFieldID <= 620);
}

} // namespace xuangugrid

// Clears the target first, so the same object can be filled again for each query. Items of one
// category keep their order in the set.
void FillSmartConditions(const CXGCondSet& set, CXGZNCond& cond)
{
    cond.Clear();
    // Records that a market item was met, not that the mask has bits: the default mask goes in
    // only when the set has no market item at all.
    bool bMarket = false;
    for (const CXGCondItem& item : set.m_arrItems)
    {
        if (item.m_strCate == "市场")
        {
            bMarket = true;
            // Several markets add up in one mask: the values 2 and 8192 give 0x2002.
            cond.m_nMarketMask |= atoi(item.m_strValue1);
        }
        else if (item.m_strCate == "行业")
            cond.m_arrIndustry.push_back(static_cast<WORD>(atoi(item.m_strValue1)));
        else if (item.m_strCate == "地区")
            cond.m_arrRegion.push_back(static_cast<WORD>(atoi(item.m_strValue1)));
        else if (item.m_strCate == "概念")
            cond.m_arrConcept.push_back(static_cast<WORD>(atoi(item.m_strValue1)));
        else
        {
            CXGZNCond::CRange range;
            range.m_nCondID = static_cast<short>(item.m_nID);
            range.m_cOperator = item.m_cCondType;
            range.m_nValue1 = atoi(item.m_strValue1);
            range.m_nValue2 = atoi(item.m_strValue2);
            cond.m_arrRange.push_back(range);
        }
    }
    if (!bMarket)
        cond.m_nMarketMask = XG_DEFAULT_MARKET_MASK;
}

// Gives one id for each item, so id i belongs to item i; text that is no number gives 0 and is not
// left out.
std::vector<int> PatternIdsOf(const CXGCondSet& set)
{
    std::vector<int> ids;
    for (const CXGCondItem& item : set.m_arrItems)
        ids.push_back(atoi(item.m_strValue1));
    return ids;
}

// Returns null when memory runs out instead of throwing, so the caller has to test the result; the
// same holds for NewBlockXuanguResult.
CBlockWnd* NewBlockXuanguGrid(CPage* pPage, CPageItem* pItem)
{
    return new (std::nothrow) CBlockXuanguGrid(pPage, pItem);
}

CBlockWnd* NewBlockXuanguResult(CPage* pPage, CPageItem* pItem)
{
    return new (std::nothrow) CBlockXuanguResult(pPage, pItem);
}

// ---- CBlockXuanguGrid -----------------------------------------------------------------------

CBlockXuanguGrid::CBlockXuanguGrid(CPage* pPage, CPageItem* pItem) : CBlockGrid(pPage, pItem) {}

// Without an "xgtype" parameter the type stays as it was; in a new grid that is 0, with which
// _RequestData sends nothing.
void CBlockXuanguGrid::SetParamers(const PageParamMap& params)
{
    // The type first: the base may ask for data while it reads its own parameters.
    if (auto it = params.find("xgtype"); it != params.end())
        m_nXGType = atoi(it->second);
    CBlockGrid::SetParamers(params);
}

// The cast also gives null for a missing page or one of another class, and callers take that as no
// query and no hint text.
const CXGCondSet* CBlockXuanguGrid::GetPageSet() const
{
    auto* pPage = dynamic_cast<CPageXuangu*>(m_pPage);
    return pPage ? pPage->GetCurrentCondSet() : nullptr;
}

void CBlockXuanguGrid::SetScreenType(int nType)
{
    // Types 1 to 3 are counted as actions 3201 to 3203. Another type is still stored, but
    // _RequestData then turns it away.
    if (nType >= 1 && nType <= 3)
        CountUserAction(3200 + nType, 0);
    m_nXGType = nType;
    // Moved to the top before the request is made, because a query sorted by a column takes its
    // start row from the grid.
    m_grid.ScrollToTop();
    m_grid.SetCurSel(0);
    _RequestData();
}

void CBlockXuanguGrid::_RequestData()
{
    auto* pContext = dynamic_cast<CXContext*>(m_pContext);
    if (!pContext || !IsVisible() || !pContext->m_pNetwork)
        return;
    // The saved-sets grid has no kind of query until a saved set is run: asked without one,
    // the server would list goods that no condition chose.
    if (m_nXGType < XG_MODE_CONDITION_IDS || m_nXGType > XG_MODE_RESULT_LIST)
        return;
    // Dropped only after the checks above, so a call that is turned away leaves the earlier
    // request alone.
    _DeleteSocketData();
    auto* pRequest = new (std::nothrow) CDS_XGGridData;
    if (!pRequest)
        return;
    pRequest->m_nMode = m_nXGType;
    m_pRequest = pRequest;
    // This reference is the grid's own. The one the object starts with is meant for the
    // connection, and is released below when nothing is sent.
    m_pRequest->AddRef();
    m_pRequest->AddListener(this);
    // Must be set before OnRequestGridData, which reads the flag and puts it back to 0.
    m_bFullRequest = 1;
    if (OnRequestGridData(m_pRequest))
        pContext->m_pNetwork->Send(m_pRequest);
    else
    {
        CDebugger::GetInstance().Log(CDebugger::LEVEL_INFO,
                                     "CBlockGrid::_RequestData.OnRequestGridData 返回false\r\n");
        // No connection took the reference a new request carries for it; the rows stay.
        m_pRequest->Release();
    }
}

// Fills the request from the grid's state and the page's set; FALSE means it must not be sent. For
// locally screened conditions it also replaces the grid's rows.
BOOL CBlockXuanguGrid::OnRequestGridData(CDS_GridData* pBase)
{
    auto* pRequest = dynamic_cast<CDS_XGGridData*>(pBase);
    if (!pRequest)
        return FALSE;
    pRequest->m_nMode = m_nXGType;
    const CXGCondSet* pSet = GetPageSet();
    if (!pSet)
        return FALSE;
    if (m_group.m_strCategory == GROUP_CATEGORY_SYSTEM && m_group.m_strName == "自定义指数")
        return FALSE;
    pRequest->m_group = m_group;
    // A sort id of -8000 counts as the default order, -7999 already as a column. The default order
    // starts at row 0 and sends the goods set each time.
    const bool bDefault = m_group.m_nSortField < xuangugrid::kFirstColumnSort;
    if (bDefault)
    {
        pRequest->m_nSortField = GROUP_SORT_BY_VALUE;
        pRequest->m_cDirection = 0;
        pRequest->m_nStart = 0;
    }
    else
    {
        pRequest->m_nSortField = m_group.m_nSortField;
        pRequest->m_cDirection = static_cast<BYTE>(m_group.m_cDirection);
        pRequest->m_nStart = static_cast<short>(m_grid.GetFirstRow());
    }
    const bool bFull = m_bFullRequest || bDefault;
    pRequest->m_cSendGoodsSet = bFull ? 1 : 0;
    pRequest->m_cByGroupID = m_bServerGroup ? 1 : 0;
    if (m_nXGType == XG_MODE_RESULT_LIST)
    {
        // The screening rewrites the goods of m_group, and the rows are taken from them. The group
        // is then copied into the request again, since the copy made above still holds the goods
        // from before.
        ScreenGoodsLocally(*pSet, m_group);
        SetRows(m_group.m_arrGoods);
        pRequest->m_group = m_group;
        pRequest->m_arrGoods = m_arrRows;
        pRequest->m_cExplicitList = 1;
        // The number of rows is known here without waiting for a reply, so the grid is laid out at
        // once; the values of the former rows no longer fit and go.
        m_grid.m_nRowCount = static_cast<int>(m_arrRows.size());
        m_grid.RecalcLayout();
        m_arrValues.RemoveAll();
    }
    else if (bFull)
    {
        pRequest->m_arrGoods.clear();
        // Empty rows are skipped, so the list sent can be shorter than m_arrRows.
        for (CGoods* pGoods : m_arrRows)
            if (pGoods)
                pRequest->m_arrGoods.push_back(pGoods);
        m_arrValues.RemoveAll();
    }
    pRequest->m_nRows = static_cast<short>(std::min(m_grid.GetRowsPerPage(), xuangugrid::kMaxRows));
    pRequest->m_cExtraColumns = 0;
    for (const CGridColumn& column : m_arrColumns)
        if (xuangugrid::IsExtraField(column.m_nFieldID))
            pRequest->m_cExtraColumns = 1;
    // Cleared only once the request is filled: a FALSE return above leaves the flag set, and the
    // next request is still a full one.
    m_bFullRequest = 0;
    if (m_nXGType == XG_MODE_CONDITION_IDS)
    {
        // Kept in the member as well, so that GetPatternIds gives what the last query was filled
        // with.
        m_arrPatternIds = PatternIdsOf(*pSet);
        pRequest->m_arrCondID = m_arrPatternIds;
    }
    else if (m_nXGType == XG_MODE_CONDITION_BLOCK)
    {
        FillSmartConditions(*pSet, m_cond);
        pRequest->m_cond = m_cond;
    }
    return TRUE;
}

void CBlockXuanguGrid::OnSockDataRefreshed(CNetworkData* pData)
{
    // A reply to any request but the current one is dropped before the base sees it.
    if (!m_pRequest || pData != m_pRequest)
        return;
    // Read before the base handles the reply, so the post below does not depend on m_pRequest
    // still being there. A reply with no pages leaves the last total as it was.
    const bool bPage = m_pRequest->m_wPages > 0;
    const short nTotal = m_pRequest->m_nTotal;
    CBlockGrid::OnSockDataRefreshed(pData);
    if (bPage)
    {
        m_nTotal = nTotal;
        PostToPage(WM_XG_RESULT_COUNT, static_cast<WPARAM>(static_cast<int>(nTotal)),
                   reinterpret_cast<LPARAM>(this));
    }
}

// The screen type is kept, so a later _RequestData runs the same kind of query again.
void CBlockXuanguGrid::Clear()
{
    _DeleteSocketData();
    m_arrRows.clear();
    m_group.m_arrGoods.RemoveAll();
    m_nTotal = 0;
    m_grid.m_nRowCount = 0;
    m_grid.RecalcLayout();
    PostToPage(WM_XG_RESULT_COUNT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(this));
    if (::IsWindow(m_hWnd))
        Invalidate(FALSE);
}

// Replaces the whole target group, not just its goods, and skips empty rows.
void CBlockXuanguGrid::CopyRowsToGroup(CGroup& group)
{
    m_group.m_arrGoods.RemoveAll();
    for (CGoods* pGoods : m_arrRows)
        if (pGoods)
            m_group.m_arrGoods.Add(pGoods);
    group = m_group;
}

CString CBlockXuanguGrid::GetTitleText()
{
    const COLORREF clr = xuangugrid::Colour("stockname");
    // A COLORREF holds blue in its high byte while the tag takes red first: RGB(255, 128, 0) is
    // 0x0080FF and becomes 0xFF8000.
    const unsigned nRgb = (GetRValue(clr) << 16) | (GetGValue(clr) << 8) | GetBValue(clr);
    CString str;
    // The first number counts the goods of m_group, which CopyRowsToGroup brings in line with the
    // rows, so call that first.
    str.Format("筛选结果：共计<c #%x %d/%d/>只股票", nRgb, m_group.GetGoodsCount(),
               m_pRequest ? m_nTotal : 0);
    return str;
}

void CBlockXuanguGrid::Draw(CDC* pDC)
{
    if (m_pRequest && !m_arrRows.empty())
    {
        pDC->SetBkMode(TRANSPARENT);
        m_grid.Draw(pDC);
        return;
    }
    CRect rc;
    GetClientRect(&rc);
    pDC->FillSolidRect(&rc, xuangugrid::Colour("background"));
    const CXGCondSet* pSet = GetPageSet();
    if (!pSet)
        return;
    // The hint depends on whether the set holds conditions: with some it says that no stock
    // matches, with none it asks the user to choose.
    const CString strText = pSet->GetCount() > 0 ? "很抱歉，目前没有满足您选股条件的个股！"
                                                 : "选择左侧条件，即可浏览筛选后的结果。";
    CFont* pOld = nullptr;
    if (CFont* pFont = xuangugrid::Font("largetext"))
        pOld = pDC->SelectObject(pFont);
    pDC->SetBkMode(TRANSPARENT);
    pDC->SetTextColor(xuangugrid::Colour("stockname"));
    CString strHead = "温馨提示：";
    // The trailing spaces count in the centred width, so the visible words move left of the
    // middle.
    for (int i = 0; i < 36; ++i)
        strHead += ' ';
    // The heading ends 30 px above the middle: in an area 400 px high from top 0 its bottom is at
    // 170.
    CRect rcHead(rc.left, rc.top, rc.right, rc.top + rc.Height() / 2 - 30);
    pDC->DrawText(strHead, &rcHead, DT_CENTER | DT_BOTTOM | DT_SINGLELINE);
    CRect rcText = rc;
    pDC->DrawText(strText, &rcText, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    if (pOld)
        pDC->SelectObject(pOld);
}

// ---- CBlockXuanguResult ---------------------------------------------------------------------

CBlockXuanguResult::CBlockXuanguResult(CPage* pPage, CPageItem* pItem)
    : CBlockWnd(pPage, pItem), m_button(this)
{
    m_button.SetClickHandler(this, &CBlockXuanguResult::OnButton);
    // Matches the starting count of -1; SetCount enables the button once there is something to
    // open.
    m_button.SetDisabled(true);
}

CBlockXuanguResult::~CBlockXuanguResult()
{
    // Destroyed here, while the button and this class's overrides still exist for messages that
    // arrive during the destruction.
    if (::IsWindow(m_hWnd))
        DestroyWindow();
}

void CBlockXuanguResult::OnButton(CButtonUI*)
{
    // Posted, not sent, so the click is finished before the page changes its view.
    if (m_nCount > 0 && m_pPage && ::IsWindow(m_pPage->GetSafeHwnd()))
        m_pPage->PostMessage(WM_XG_SHOW_MULTIVIEW, 0, 0);
}

void CBlockXuanguResult::SetCount(int nCount)
{
    auto* pPage = dynamic_cast<CPageXuangu*>(m_pPage);
    const CXGCondSet* pSet = pPage ? pPage->GetCurrentCondSet() : nullptr;
    // A 0 with conditions chosen stays 0 and is drawn as "0只"; without conditions it becomes -1
    // and no text is drawn. The button is disabled in both cases.
    if (pSet && pSet->GetCount() == 0 && nCount == 0)
        nCount = -1;
    m_nCount = static_cast<short>(nCount);
    m_button.SetDisabled(m_nCount <= 0);
    m_button.Invalidate();
    if (::IsWindow(m_hWnd))
    {
        Invalidate(FALSE);
        ::UpdateWindow(m_hWnd);
    }
}

void CBlockXuanguResult::OnSkinChanged()
{
    CBlockWnd::OnSkinChanged();
    if (!::IsWindow(m_hWnd))
        return;
    m_button.SetHost(this);
    m_button.SetAttribute("background_image", "multipic_gridbtn");
    m_button.OnSkinChanged();
    m_button.SetDisabled(m_nCount <= 0);
    // Runs the placement again with the same rectangle, because the button's size comes from an
    // image that can differ between skins.
    SetRect(GetRect());
    Invalidate(FALSE);
}

void CBlockXuanguResult::SetRect(const CRect& rc)
{
    CBlockWnd::SetRect(rc);
    if (!::IsWindow(m_hWnd))
        return;
    CRect rcClient;
    GetClientRect(&rcClient);
    int w = 0, h = 0;
    if (CImage* pImage = CResourceManager::getInstance()->GetAppImage("multipic_gridbtn"))
    {
        w = pImage->GetWidth();
        h = pImage->GetHeight();
    }
    const int c = (rcClient.top + rcClient.bottom) / 2;
    // The button takes a quarter of the image's height, centred on c. With a client area of 200 by
    // 30 and an image of 60 by 80, c is 15 and the button spans x 135 to 195 and y 5 to 25.
    // Without an image the rectangle is empty.
    m_button.SetPos(
        CRect(rcClient.right - 5 - w, c - h / 8, rcClient.right - 5, c - h / 8 + h / 4));
}

void CBlockXuanguResult::LButtonDown(UINT nFlags, CPoint pt)
{
    m_button.OnLButtonDown(nFlags, pt);
}

void CBlockXuanguResult::LButtonUp(UINT nFlags, CPoint pt)
{
    m_button.OnLButtonUp(nFlags, pt);
}

void CBlockXuanguResult::Draw(CDC* pDC)
{
    CRect rc;
    GetClientRect(&rc);
    pDC->FillSolidRect(&rc, xuangugrid::Colour("background"));
    if (m_nCount >= 0)
    {
        pDC->SetBkMode(TRANSPARENT);
        struct Run
        {
            CString text;
            const char* pszFont;
            const char* pszColour;
        };
        CString strCount;
        strCount.Format("%d只", static_cast<int>(m_nCount));
        const Run runs[] = {{"  共选出", "normaltext", "not_main_theme_text"},
                            {strCount, "normaltextb", "stockname"},
                            {"股票", "normaltext", "not_main_theme_text"}};
        int x = rc.left;
        for (const Run& run : runs)
        {
            CFont* pOld = nullptr;
            if (CFont* pFont = xuangugrid::Font(run.pszFont))
                pOld = pDC->SelectObject(pFont);
            pDC->SetTextColor(xuangugrid::Colour(run.pszColour));
            CRect rcRun(x, rc.top, rc.right, rc.bottom);
            pDC->DrawText(run.text, &rcRun, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
            // Measured while the run's own font is still selected; after the old font is back, the
            // next run would start at the wrong place.
            x += pDC->GetTextExtent(run.text).cx;
            if (pOld)
                pDC->SelectObject(pOld);
        }
    }
    m_button.Paint(pDC);
}
