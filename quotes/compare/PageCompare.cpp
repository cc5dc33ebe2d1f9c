/*
 * Shows two stocks in paired charts and keeps both sides on one view and period. Opening goes
 * through SetParams, which takes the period from the page context, applies it with SetPeriodKey
 * and then loads the stocks, normally with SetGoods. Later input arrives as keys or window
 * messages, which change the period or the right stock, open the picker or jump to another page.
 * The view set by SetPeriodKey decides which pair of charts gets keys and statistics. A jump hands
 * a heap parameter map to the main window in a posted message.
 */
#include "quotes/compare/PageCompare.h"

#include "quotes/compare/CompareWnd.h"
#include "quotes/compare/DlgCompareStat.h"
#include "quotes/grid/NewsTitleBlock.h"
#include "quotes/compare/PageF10Compare.h"
#include "shell/frame/BlockTab.h"
#include "shell/pages/ChartSurface.h"
#include "shell/pages/PageRegistry.h"
#include "shell/app/ShellMessages.h"
#include "shell/app/UAClient.h"
#include "shell/pages/XContext.h"
#include "ui/dialogs/MessageBox.h"
#include "ui/xml/TabUI.h"

#include <cstdlib>
#include <new>

IMPLEMENT_DYNAMIC(CPageCompare, CPage)

namespace pagecompare
{

// One row ties a period key to its tab name and to the pair of data type and period that the
// charts and the page context take.
struct PeriodRow
{
    WORD wKey;
    const char* pszTab;
    short nDataType;
    short nPeriod;
};

// The keys run from 101 to 110 without a gap. The F8 branch of HandleKeyUp relies on this when it
// adds 1 to the current key, and on KEY_KLINE_60 being the last one.
const PeriodRow kPeriods[] = {
    {101, "dynamic_day", 2, 0}, {102, "multi_day", 2, 1},   {103, "kline_day", 4, 1},
    {104, "kline_week", 4, 2},  {105, "kline_month", 4, 3}, {106, "kline_quarter", 4, 4},
    {107, "kline_5", 3, 5},     {108, "kline_15", 3, 15},   {109, "kline_30", 3, 30},
    {110, "kline_60", 3, 60},
};

// The pointer leads into the static table and stays valid. A key outside 101 to 110, such as 111,
// gives null.
const PeriodRow* RowOfKey(WORD wKey)
{
    for (const PeriodRow& row : kPeriods)
        if (row.wKey == wKey)
            return &row;
    return nullptr;
}

const char* const kLeftDynamic = "compare_leftdynamic";
const char* const kRightDynamic = "compare_rightdynamic";
const char* const kLeftKLine = "compare_leftkline";
const char* const kRightKLine = "compare_rightkline";
const char* const kLeftCmd = "compare_leftcmd";
const char* const kRightCmd = "compare_rightcmd";
const char* const kPeriodTabs = "charttabcmd";

// A missing parameter and a text that does not start with a number both give 0, which
// IsAcceptedGoods refuses, so SetParams treats either as no right stock. Parsing stops at the
// first character that is not a digit: "600000x" gives 600000.
DWORD ParamGoodsId(const PageParamMap& params, const char* pszKey)
{
    auto it = params.find(pszKey);
    if (it == params.end())
        return 0;
    return static_cast<DWORD>(std::strtoul(it->second.GetString(), nullptr, 10));
}

CString IntText(int n)
{
    CString str;
    str.Format("%d", n);
    return str;
}

// The page name travels as a bare pointer and is read after this call has returned, so callers
// must pass a string that lives on, such as a literal. The map must come from new. After a
// successful post it belongs to the receiver; without a main window, or when the post fails, it is
// deleted here. Either way the caller must not touch it again.
void PostGotoPage(const char* pszPage, PageParamMap* pParams)
{
    HWND hMain = CWnd::SafeHwnd(AfxGetMainWnd());
    if (!hMain || !::PostMessage(hMain, WM_PELVAR_GOTOPAGE, reinterpret_cast<WPARAM>(pszPage),
                                 reinterpret_cast<LPARAM>(pParams)))
        delete pParams;
}

// Casts across from the block class to the chart interface. The result is null for a null block as
// well as for a block that is no chart, so callers need to test just the result.
IChartSurface* SurfaceOf(CBlockWnd* pBlock)
{
    return dynamic_cast<IChartSurface*>(pBlock);
}

} // namespace pagecompare

// A failed allocation gives null instead of an exception, so the caller has to test the result.
CPage* NewPageCompare()
{
    return new (std::nothrow) CPageCompare;
}

// The name entered here is the one the F10 comparison posts to come back to this page, so the two
// must stay equal.
void RegisterComparePage()
{
    GetPageRegistry().pageCreators["page_compare"] = &NewPageCompare;
}

// The page owns the picker that CreatePage obtained. It may still be null here, which delete
// accepts.
CPageCompare::~CPageCompare()
{
    delete m_pPicker;
    m_pPicker = nullptr;
}

// Shares the rule of the F10 comparison, because the two pages hand their stocks to each other and
// have to agree on which ones they take.
bool CPageCompare::IsAcceptedGoods(DWORD dwGoodsID)
{
    return CPageF10Compare::IsAcceptedGoods(dwGoodsID);
}

WORD CPageCompare::PeriodKeyFromDataType(short nDataType, short nPeriod)
{
    // Data type 2 has two keys: period 0 is 101 and any other period is 102, so (2, 3) gives 102
    // without a row of its own. The other data types need an exact row: (3, 15) gives 108, while
    // (3, 7) finds none and falls through to 103.
    if (nDataType == 2)
        return nPeriod == 0 ? KEY_DYNAMIC_DAY : KEY_MULTI_DAY;
    for (const pagecompare::PeriodRow& row : pagecompare::kPeriods)
        if (row.nDataType != 2 && row.nDataType == nDataType && row.nPeriod == nPeriod)
            return row.wKey;
    return KEY_KLINE_DAY;
}

CString CPageCompare::PeriodTabName(short nDataType, short nPeriod)
{
    if (nDataType != 2 && nDataType != 3 && nDataType != 4)
        return CString();
    const WORD wKey = PeriodKeyFromDataType(nDataType, nPeriod);
    // The row is never null, since PeriodKeyFromDataType answers only keys of the table. The
    // fallback key must be told from a real match, though: (4, 1) is the row of 103 and gives
    // "kline_day", while (3, 7) also gets 103 but differs from that row and gives an empty name.
    const pagecompare::PeriodRow* pRow = pagecompare::RowOfKey(wKey);
    // Data types 3 and 4 name a tab only with a period of the table.
    if (nDataType != 2 && (pRow->nDataType != nDataType || pRow->nPeriod != nPeriod))
        return CString();
    return pRow->pszTab;
}

BOOL CPageCompare::CreatePage(CWnd* pParent, const CString& strLayoutPath)
{
    const BOOL bCreated = CPage::CreatePage(pParent, strLayoutPath);
    // The test keeps a repeated call from replacing the picker, which would leak the first one.
    if (m_pPicker == nullptr)
        m_pPicker = CCompareWnd::MakeFor(this);
    return bCreated;
}

void CPageCompare::SetParams(const PageParamMap& params)
{
    if (params.empty())
        return;
    auto* pContext = dynamic_cast<CXContext*>(GetContext());
    // Without such a context the page opens with data type 2 and period 0, which is key 101.
    const short nDataType = pContext != nullptr ? pContext->m_nDataType : 2;
    const short nPeriod = pContext != nullptr ? pContext->m_nPeriod : 0;
    // The tab is selected without a notice because SetPeriodKey follows directly. A notice would
    // come back as WM_COMPARE_PERIOD and be counted as an action of the user.
    if (auto* pCmd = dynamic_cast<CBlockWidgets*>(GetBlockByName(pagecompare::kLeftCmd)))
        if (auto* pTab =
                dynamic_cast<CTabUI*>(pCmd->GetWindowUI().FindControl(pagecompare::kPeriodTabs)))
            pTab->SelectTab(PeriodTabName(nDataType, nPeriod), false);
    SetPeriodKey(PeriodKeyFromDataType(nDataType, nPeriod));
    m_dwLeftGoodsID = pagecompare::ParamGoodsId(params, "left_goodsid");
    m_dwRightGoodsID = pagecompare::ParamGoodsId(params, "right_goodsid");
    // Tested here because SetGoods returns at once for a stock that is not accepted, and the left
    // side would then keep its earlier stock as well.
    if (!IsAcceptedGoods(m_dwRightGoodsID))
    {
        // Opened without a right stock (the F10 comparison passes 0 then): the left side
        // shows the new left stock and the right side none, rather than the stocks of an
        // earlier opening.
        m_dwRightGoodsID = 0;
        SetSideGoods("left_compare", m_dwLeftGoodsID);
        SetSideGoods("right_compare", 0);
        return;
    }
    SetGoods(m_dwRightGoodsID);
}

// Gives the stock to all blocks collected from the item, not just to the chart in view.
// SetPeriodKey depends on this: it switches between the charts without setting their goods.
void CPageCompare::SetSideGoods(const char* pszItem, DWORD dwGoodsID)
{
    auto* pSet = dynamic_cast<CItemSet*>(GetPageItemByName(pszItem));
    if (pSet == nullptr)
        return;
    std::vector<CBlockWnd*> blocks;
    pSet->GetAllBlocks(blocks);
    for (CBlockWnd* pBlock : blocks)
        pBlock->SetGoods(dwGoodsID);
}

int CPageCompare::SetGoods(DWORD dwGoodsID)
{
    if (!IsAcceptedGoods(dwGoodsID))
        return 0;
    // The left side is loaded from the stored id on each call, because SetParams only stores that
    // id and leaves the loading to this method.
    SetSideGoods("left_compare", m_dwLeftGoodsID);
    m_dwRightGoodsID = dwGoodsID;
    SetSideGoods("right_compare", m_dwRightGoodsID);
    return 0;
}

void CPageCompare::SetPeriodKey(WORD wKey)
{
    using namespace pagecompare;
    // Cleared before the key is checked, so an unknown key still drops the focus block, while
    // view, period and context stay as they were.
    SetActiveBlock(nullptr);
    const PeriodRow* pRow = RowOfKey(wKey);
    if (pRow == nullptr)
        return;
    m_wPeriodKey = wKey;
    m_wPeriodKeyCopy = wKey;
    // The new pair is written back to the context because OpenChart and the next SetParams read
    // the period from there and not from m_wPeriodKey.
    auto* pContext = dynamic_cast<CXContext*>(GetContext());
    if (pRow->nDataType == 2)
    {
        // Both sides get the same calls, which keeps them comparable. Key 102 has the row (2, 1),
        // so each chart gets period 1 and multi-day on; key 101 gives period 0 and switches
        // multi-day off again.
        for (const char* pszName : {kLeftDynamic, kRightDynamic})
            if (IChartSurface* pChart = SurfaceOf(GetBlockByName(pszName)))
            {
                pChart->SetDataType(2, pRow->nPeriod);
                pChart->SetMultiDay(wKey == KEY_MULTI_DAY);
            }
        SetActiveBlock(GetBlockByName(kLeftDynamic));
        if (pContext != nullptr)
        {
            pContext->m_nDataType = 2;
            pContext->m_nPeriod = pRow->nPeriod;
        }
        // The two numbers serve different readers: GetViewChart picks the chart pair by m_nView,
        // and the zoom message picks its chart by m_nPeriodGroup. They must change together.
        m_nView = VIEW_MINUTE;
        m_nPeriodGroup = GROUP_MINUTE_PERIODS;
        SetGroupActive(VIEW_MINUTE);
        SetGroupActive(GROUP_MINUTE_PERIODS);
        return;
    }
    if (pContext != nullptr)
    {
        pContext->m_nDataType = pRow->nDataType;
        pContext->m_nPeriod = pRow->nPeriod;
    }
    SetActiveBlock(GetBlockByName(kLeftKLine));
    for (const char* pszName : {kLeftKLine, kRightKLine})
        if (IChartSurface* pChart = SurfaceOf(GetBlockByName(pszName)))
            pChart->SetDataType(pRow->nDataType, pRow->nPeriod);
    m_nView = VIEW_KLINE;
    m_nPeriodGroup = GROUP_KLINE_PERIODS;
    SetGroupActive(VIEW_KLINE);
    SetGroupActive(GROUP_KLINE_PERIODS);
}

// The answer depends on m_nView, so a pointer kept across SetPeriodKey may name a chart of the
// other view.
CBlockWnd* CPageCompare::GetViewChart(bool bLeft) const
{
    using namespace pagecompare;
    if (m_nView == VIEW_KLINE)
        return GetBlockByName(bLeft ? kLeftKLine : kRightKLine);
    return GetBlockByName(bLeft ? kLeftDynamic : kRightDynamic);
}

BOOL CPageCompare::KeyToViewCharts(UINT nChar, UINT nRepCnt, UINT nFlags, bool bDown)
{
    BOOL bHandled = FALSE;
    // The loop goes on after a chart has handled the key, since both charts have to follow it.
    for (bool bLeft : {true, false})
        if (CBlockWnd* pChart = GetViewChart(bLeft))
            if (bDown ? pChart->HandleKeyDown(nChar, nRepCnt, nFlags)
                      : pChart->HandleKeyUp(nChar, nRepCnt, nFlags))
                bHandled = TRUE;
    return bHandled;
}

BOOL CPageCompare::HandleKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    switch (nChar)
    {
    case VK_LEFT:
    case VK_RIGHT:
    {
        // Left and right go to a single chart: the active block if there is one, otherwise the
        // block under the mouse pointer.
        if (CBlockWnd* pFocus = GetActiveBlock())
            return pFocus->HandleKeyDown(nChar, nRepCnt, nFlags);
        CPoint pt;
        ::GetCursorPos(&pt);
        ScreenToClient(&pt);
        // Windows answers the page itself for a point on no child and null for a point outside the
        // page. Both end with a null block, and the key then counts as handled without any effect.
        HWND hChild = ::ChildWindowFromPoint(GetSafeHwnd(), pt);
        auto* pBlock =
            hChild != GetSafeHwnd() ? dynamic_cast<CBlockWnd*>(CWnd::FromHandle(hChild)) : nullptr;
        if (pBlock == nullptr)
            return TRUE;
        return pBlock->HandleKeyDown(nChar, nRepCnt, nFlags);
    }
    case VK_UP:
    case VK_DOWN:
    case VK_SPACE:
    case VK_ESCAPE:
        return KeyToViewCharts(nChar, nRepCnt, nFlags, true);
    // Enter switches the view when the key goes down, by way of the F5 branch. Its release reaches
    // the default branch of HandleKeyUp, so it does not switch back.
    case VK_RETURN:
        HandleKeyUp(VK_F5, nRepCnt, nFlags);
        return TRUE;
    default:
        return FALSE;
    }
}

// With bNotify true the tab reports the change and the page then sets the period in answer. With
// false only the tab moves, for callers that have already set the period.
void CPageCompare::SelectPeriodTab(WORD wKey, bool bNotify)
{
    auto* pCmd = dynamic_cast<CBlockWidgets*>(GetBlockByName(pagecompare::kLeftCmd));
    if (pCmd == nullptr)
        return;
    const pagecompare::PeriodRow* pRow = pagecompare::RowOfKey(wKey);
    if (pRow != nullptr)
        if (auto* pTab =
                dynamic_cast<CTabUI*>(pCmd->GetWindowUI().FindControl(pagecompare::kPeriodTabs)))
            pTab->SelectTab(pRow->pszTab, bNotify);
    if (::IsWindow(pCmd->GetSafeHwnd()))
        pCmd->Invalidate(FALSE);
}

BOOL CPageCompare::HandleKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    switch (nChar)
    {
    case VK_F5:
    {
        // Switches the view and does not remember the period left behind: key 102 leads to 103,
        // key 108 to 101, and the next F5 from there to 103 rather than back to 108.
        SetPeriodKey(m_nView == VIEW_MINUTE ? KEY_KLINE_DAY : KEY_DYNAMIC_DAY);
        // SetPeriodKey has just made the left chart of the new view the active block, so the
        // keyboard focus moves there.
        if (CBlockWnd* pFocus = GetActiveBlock(); pFocus && ::IsWindow(pFocus->GetSafeHwnd()))
            pFocus->SetFocus();
        SelectPeriodTab(m_wPeriodKey, false);
        return TRUE;
    }
    case VK_TAB:
        // Alt+Tab switches between windows in Windows, so it must not step the period as well.
        if (::GetKeyState(VK_MENU) & 0x8000)
            return FALSE;
        [[fallthrough]];
    case VK_F8:
    {
        // Steps through the K-line keys 103 to 110 and wraps around: 104 gives 105, while 110
        // gives 111 and so 103. From the minute view 101 gives 102, which is below 103 and is
        // raised to it.
        WORD wKey = static_cast<WORD>(m_wPeriodKey + 1);
        if (wKey > KEY_KLINE_60 || wKey < KEY_KLINE_DAY)
            wKey = KEY_KLINE_DAY;
        // The tab tells the page of the change itself (3069).
        SelectPeriodTab(wKey, true);
        return TRUE;
    }
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN:
        return KeyToViewCharts(nChar, nRepCnt, nFlags, false);
    default:
        return FALSE;
    }
}

void CPageCompare::ShowPicker()
{
    if (m_pPicker == nullptr || !::IsWindow(m_pPicker->GetSafeHwnd()))
        return;
    m_pPicker->LoadSkin();
    // The ids are copied at each opening, because either stock may have changed since the last
    // one.
    m_pPicker->m_dwPrimaryGoodsID = m_dwLeftGoodsID;
    m_pPicker->m_dwSecondGoodsID = m_dwRightGoodsID;
    m_pPicker->RequestRelatedGoods();
    CBlockWnd* pCmd = GetBlockByName(pagecompare::kRightCmd);
    if (pCmd == nullptr || !::IsWindow(pCmd->GetSafeHwnd()))
        return;
    CRect rc;
    pCmd->GetWindowRect(&rc);
    // Places the picker by the command block in screen coordinates; SWP_NOSIZE makes the two zeros
    // count for nothing. For a block with left 500, top 100 and bottom 130 the picker goes to
    // (546, 132), and ShowAt gets the rectangle (560, 102, 610, 130).
    m_pPicker->SetWindowPos(nullptr, rc.left + 46, rc.bottom + 2, 0, 0,
                            SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    m_pPicker->ShowAt(CRect(rc.left + 60, rc.top + 2, rc.left + 110, rc.bottom));
}

void CPageCompare::OpenChart(DWORD dwGoodsID)
{
    auto* pParams = new (std::nothrow) PageParamMap;
    if (pParams == nullptr)
        return;
    // The chart page is to open with the period shown here. A context of (2, 1) gives multidynamic
    // 1; (2, 0) and (4, 1) give 0, since the flag needs data type 2 together with a period other
    // than 0.
    auto* pContext = dynamic_cast<CXContext*>(GetContext());
    const short nDataType = pContext != nullptr ? pContext->m_nDataType : 2;
    const short nPeriod = pContext != nullptr ? pContext->m_nPeriod : 0;
    (*pParams)["goodsid"] = pagecompare::IntText(static_cast<int>(dwGoodsID));
    (*pParams)["datatype"] = pagecompare::IntText(nDataType);
    (*pParams)["period"] = pagecompare::IntText(nPeriod);
    (*pParams)["multidynamic"] = pagecompare::IntText(nDataType == 2 && nPeriod != 0 ? 1 : 0);
    pagecompare::PostGotoPage("page_chart", pParams);
}

void CPageCompare::OnPicked(DWORD dwGoodsID)
{
    if (dwGoodsID == 0)
        return;
    // The page's own left stock is refused: both sides would show one stock.
    if (dwGoodsID == m_dwLeftGoodsID)
    {
        CMessageBox::GetInstance()->Popup("提示", "与现有股票相同", 8, 8, 8, 8);
        return;
    }
    CountUserAction(UA_COMPARE_PICKED, 0);
    SetGoods(dwGoodsID);
}

void CPageCompare::OnNewsActivated(CBlockWnd* pActive)
{
    std::vector<CBlockWnd*> blocks;
    GetBlocksByClassName("blocknewstitle", blocks);
    for (CBlockWnd* pBlock : blocks)
        if (auto* pNews = dynamic_cast<INewsTitleBlock*>(pBlock))
        {
            // Marks and unmarks in one pass, so that no second block keeps the mark. A null
            // pActive clears it everywhere.
            pNews->SetActiveMark(pBlock == pActive);
            if (::IsWindow(pBlock->GetSafeHwnd()))
                pBlock->Invalidate(FALSE);
        }
}

// Takes over the record and deletes it at the end, even when neither chart of the view can be
// reached. The caller must not use it afterwards.
void CPageCompare::ShowIntervalStatistics(ChartRangeRecord* pRecord, CBlockWnd* pChart)
{
    if (pRecord == nullptr)
        return;
    CBlockWnd* pLeftBlock = GetViewChart(true);
    CBlockWnd* pRightBlock = GetViewChart(false);
    IChartSurface* pLeft = pagecompare::SurfaceOf(pLeftBlock);
    IChartSurface* pRight = pagecompare::SurfaceOf(pRightBlock);
    if (pLeft != nullptr || pRight != nullptr)
    {
        // One of the two surfaces may be null here. The third argument tells on which side the
        // range was drawn; a chart other than the left one counts as the right.
        CDlgCompareStat dlg(this);
        const RECT rcRange{pRecord->nLeft, pRecord->nTop, pRecord->nRight, pRecord->nBottom};
        dlg.Setup(pLeft, pRight, pChart == pLeftBlock, rcRange,
                  static_cast<DWORD>(pRecord->nTimeLeft), static_cast<DWORD>(pRecord->nTimeRight));
        for (IChartSurface* pSurface : {pLeft, pRight})
            if (pSurface != nullptr)
                pSurface->ClearStatRange();
    }
    delete pRecord;
}

LRESULT CPageCompare::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message)
    {
    case WM_SHOWWINDOW:
        // A wParam of 0 means that the page is being hidden. The picker is hidden along with it,
        // and the message still goes on to the base class.
        if (wParam == 0 && m_pPicker != nullptr && ::IsWindow(m_pPicker->GetSafeHwnd()))
            m_pPicker->ShowWindow(SW_HIDE);
        break;
    case WM_COMPARE_OPEN_CHART:
        OpenChart(static_cast<DWORD>(wParam));
        return 0;
    case WM_COMPARE_OPEN_LEFT_CHART:
        OpenChart(m_dwLeftGoodsID);
        return 0;
    case WM_COMPARE_SHOW_PICKER:
        ShowPicker();
        return 0;
    case WM_COMPARE_PICKED:
        OnPicked(static_cast<DWORD>(wParam));
        return 0;
    case WM_COMPARE_PERIOD:
        // Each key has its own usage number, the base plus the key: 103 is counted as 3302 + 103 =
        // 3405.
        CountUserAction(UA_COMPARE_PERIOD_BASE + static_cast<int>(lParam), 0);
        SetPeriodKey(static_cast<WORD>(lParam));
        return 0;
    case WM_COMPARE_OPEN_F10:
    {
        CountUserAction(UA_COMPARE_F10, 0);
        // Without a right stock the map carries "0" for it, and the F10 comparison then fills its
        // left side only.
        auto* pParams = new (std::nothrow) PageParamMap;
        if (pParams != nullptr)
        {
            (*pParams)["left_goodsid"] = pagecompare::IntText(static_cast<int>(m_dwLeftGoodsID));
            (*pParams)["right_goodsid"] = pagecompare::IntText(static_cast<int>(m_dwRightGoodsID));
            pagecompare::PostGotoPage("page_f10compare", pParams);
        }
        return 0;
    }
    case WM_COMPARE_CHART_CLICKED:
        // The clicked chart becomes the active block and so the target of the left and right arrow
        // keys in HandleKeyDown.
        SetActiveBlock(reinterpret_cast<CBlockWnd*>(wParam));
        return 1;
    case WM_COMPARE_CHART_ZOOM:
    {
        using namespace pagecompare;
        // The zoom is passed on as an arrow key, up for 1 and down for any other value, and goes
        // to the right chart alone.
        CBlockWnd* pRight =
            GetBlockByName(m_nPeriodGroup == GROUP_KLINE_PERIODS ? kRightKLine : kRightDynamic);
        if (pRight != nullptr)
            pRight->HandleKeyDown(wParam == 1 ? VK_UP : VK_DOWN, 1, 0);
        return 0;
    }
    case WM_COMPARE_CHART_RANGE:
        // The record changes hands here: ShowIntervalStatistics frees it, so the sender must not.
        ShowIntervalStatistics(reinterpret_cast<ChartRangeRecord*>(wParam),
                               reinterpret_cast<CBlockWnd*>(lParam));
        return 0;
    case WM_NEWSTITLE_ACTIVATED:
        OnNewsActivated(reinterpret_cast<CBlockWnd*>(wParam));
        return 0;
    case WM_COMPARE_OPEN_DIAGNOSIS:
        // An id of 0 is dropped before it is counted or a page is opened.
        if (wParam != 0)
        {
            CountUserAction(UA_COMPARE_DIAGNOSIS, static_cast<int>(wParam));
            auto* pParams = new (std::nothrow) PageParamMap;
            if (pParams != nullptr)
            {
                (*pParams)["goodsid"] = pagecompare::IntText(static_cast<int>(wParam));
                (*pParams)["doctordetail_tabid"] = pagecompare::IntText(static_cast<int>(lParam));
                pagecompare::PostGotoPage("page_doctordetail", pParams);
            }
        }
        return 0;
    default:
        break;
    }
    return CPage::WindowProc(message, wParam, lParam);
}
