/*
 * Runs the multi-chart page: it passes the page parameters to two widget bars and a chart grid,
 * and turns window messages from the bars and popups into changes of that grid. WindowProc is the
 * entry for these messages. Period, size and group choices go to the grid block; period and group
 * are also stored in the page context, while the last size and period are kept in members that
 * SetParams can send again. A choice on the head bar leads to another page through a message to
 * the main window. The page owns both popups from CreatePage until its window is destroyed.
 */
#include "chartdialogs/multiview/PageMultiView.h"

#include "chartdialogs/multiview/BlockMultiView.h"
#include "chartdialogs/multiview/DlgMultiPic.h"
#include "core/base/Debugger.h"
#include "core/groups/Group.h"
#include "shell/frame/BlockTab.h"
#include "shell/pages/PageRegistry.h"
#include "shell/app/ShellMessages.h"
#include "shell/pages/XContext.h"
#include "ui/xml/TabUI.h"

IMPLEMENT_DYNAMIC(CPageMultiView, CPage)

namespace pagemultiview
{

constexpr const char* kHeadBar = "mutilview_tab1";
constexpr const char* kWidgetBar = "mutilview_tab2";
constexpr const char* kGridBlock = "blockmultiview";
constexpr const char* kSubTabControl = "gridsubtab";

// Groups of the sub-tabs: tables 201 to 204, rows from 1. The first row of 204 is the user's
// block of main indices; every other group is a system block.
constexpr int kFirstTable = 201;
constexpr int kTableRows = 6;
// Unused places are null, and GetMultiViewSubTabGroup rejects them like a value outside the
// tables.
const char* const kSubTabGroups[][kTableRows] = {
    {"A股板块", "沪A股", "深A股", "中小板", "创业板", "沪深B"},
    {"综合板块", "行业板块", "概念板块", "地区板块", nullptr, nullptr},
    {"A股板块", "沪A股", "深A股", "中小板", "创业板", "沪深B"},
    {"主要指数", "沪市指数", "深市指数", nullptr, nullptr, nullptr},
};

// The page a sender number names; null for an unknown sender.
const char* SenderPage(int nSender)
{
    switch (nSender)
    {
    case 1:
        return "page_zxg";
    case 2:
        return "page_hangqing";
    case 3:
        return "page_xuangu";
    default:
        return nullptr;
    }
}

CString SelectedName(CTabUI* pTab)
{
    CTabItemUI* pItem = pTab ? pTab->GetSelectedItem() : nullptr;
    return pItem ? pItem->GetName() : CString();
}

// The bar's tab control of that name, when the message's control is it.
CTabUI* KnownTab(CBlockWidgets* pBar, const CString& strName, WPARAM wParam)
{
    if (pBar == nullptr || strName.IsEmpty())
        return nullptr;
    auto* pTab = dynamic_cast<CTabUI*>(pBar->GetWindowUI().FindControl(strName));
    return pTab && reinterpret_cast<WPARAM>(pTab) == wParam ? pTab : nullptr;
}

// The screen rectangle of a bar's control; empty when the bar or control is missing.
CRect ControlScreenRect(CBlockWidgets* pBar, const char* pszName)
{
    CRect rc;
    CControlUI* pControl = pBar ? pBar->GetWindowUI().FindControl(pszName) : nullptr;
    if (pControl == nullptr || !pBar->GetSafeHwnd())
        return rc;
    rc = pControl->GetRect();
    // The control's rectangle is relative to the bar, while the popups compare their anchor with
    // the cursor in screen coordinates.
    pBar->ClientToScreen(&rc);
    return rc;
}

} // namespace pagemultiview

// Splits the value into a table number and a last digit for the row. 2013 gives table 201 and row
// 3, "深A股"; 2041 gives the first row of table 204, the one user group; 2025 meets an empty place
// and fails. The output strings are written only on success.
bool GetMultiViewSubTabGroup(int nValue, CString& strCategory, CString& strName)
{
    const int nTable = nValue / 10 - pagemultiview::kFirstTable;
    const int nRow = nValue % 10;
    if (nValue < 0 || nTable < 0 ||
        nTable >= static_cast<int>(std::size(pagemultiview::kSubTabGroups)) || nRow < 1 ||
        nRow > pagemultiview::kTableRows)
        return false;
    const char* pszName = pagemultiview::kSubTabGroups[nTable][nRow - 1];
    if (pszName == nullptr)
        return false;
    strName = pszName;
    strCategory = (nTable == 3 && nRow == 1) ? GROUP_CATEGORY_USER : GROUP_CATEGORY_SYSTEM;
    return true;
}

// Data type 2 ignores the period, while types 3 and 4 need a known one: 3 with 30 gives "30分", 3
// with 15 an empty text.
CString GetMultiViewPeriodText(short nDataType, short nPeriod)
{
    switch (nDataType)
    {
    case 2:
        return "分时";
    case 3:
        return nPeriod == 30 ? "30分" : (nPeriod == 60 ? "60分" : "");
    case 4:
        return nPeriod == 1 ? "日K" : (nPeriod == 2 ? "周K" : (nPeriod == 3 ? "月K" : ""));
    case 5:
        return "历史分时";
    default:
        return "";
    }
}

CPageMultiView::CPageMultiView() = default;

CPageMultiView::~CPageMultiView()
{
    // Does nothing if WM_DESTROY has already removed the popups; otherwise it frees them here.
    DestroyPopups();
}

CPage* NewPageMultiView()
{
    return new CPageMultiView;
}

// Called for WM_DESTROY and again from the destructor, so it must bear being run twice.
void CPageMultiView::DestroyPopups()
{
    for (CDialog* pPopup :
         {static_cast<CDialog*>(m_pPeriodPopup), static_cast<CDialog*>(m_pGridPopup)})
    {
        // The window goes while the object is still whole, so that WM_DESTROY reaches the popup's
        // own handler; CDlgMultiPicSetting frees its grid there.
        if (pPopup && pPopup->GetSafeHwnd())
            pPopup->DestroyWindow();
        delete pPopup;
    }
    // The cleared pointers make a second call harmless and let later messages see that the popups
    // are gone.
    m_pPeriodPopup = nullptr;
    m_pGridPopup = nullptr;
}

BOOL CPageMultiView::CreatePage(CWnd* pParent, const CString& strLayoutPath)
{
    // Without a page window there is no parent for the popups, so they stay uncreated.
    if (!CPage::CreatePage(pParent, strLayoutPath))
        return FALSE;
    // The page passes itself twice: to the constructor as the target of the posted choices and to
    // Create as the parent window.
    m_pPeriodPopup = new CDlgMultiPicRadioGroup(this);
    m_pPeriodPopup->Create(CDlgMultiPicRadioGroup::IDD, this);
    m_pGridPopup = new CDlgMultiPicSetting(this);
    m_pGridPopup->Create(CDlgMultiPicSetting::IDD, this);
    // The page's keys and wheel go to the grid.
    if (CBlockMultiView* pGrid = GetGridBlock())
        SetActiveBlock(pGrid);
    return TRUE;
}

// Null when the layout has no block of that name or the block has another type; callers check for
// it.
CBlockMultiView* CPageMultiView::GetGridBlock() const
{
    return dynamic_cast<CBlockMultiView*>(GetBlockByName(pagemultiview::kGridBlock));
}

CBlockWidgets* CPageMultiView::GetHeadBar() const
{
    return dynamic_cast<CBlockWidgets*>(GetBlockByName(pagemultiview::kHeadBar));
}

CBlockWidgets* CPageMultiView::GetWidgetBar() const
{
    return dynamic_cast<CBlockWidgets*>(GetBlockByName(pagemultiview::kWidgetBar));
}

void CPageMultiView::SetParams(const PageParamMap& params)
{
    // An empty map leaves the page as it is, including its sender and its parameters.
    if (params.empty())
        return;
    CPage::SetParams(params);
    // Text that is not a number gives 0, for which SenderPage knows no page; OnHeadTab then only
    // logs the choice.
    m_nSender = atoi(_GetParameter("sender"));

    if (CBlockWidgets* pHead = GetHeadBar())
    {
        PageParamMap head;
        head["window"] = _GetParameter("head_window_config");
        head["background_color"] = "bk_ground_level1_begin";
        pHead->SetParamers(head);
        const CString strTab = _GetParameter("head_tab_name");
        // The parameter names the control, so it may be empty or name something that is no tab;
        // both skip the selection.
        if (auto* pTab = strTab.IsEmpty()
                             ? nullptr
                             : dynamic_cast<CTabUI*>(pHead->GetWindowUI().FindControl(strTab)))
            pTab->SelectTab(_GetParameter("head_tab_selected"), false);
        pHead->SetControlState("btnaddzxg", 0);
        pHead->SetControlState("btndgtl", 0);
        pHead->SetControlState("multipic_listbtn", 1);
        pHead->SetControlState("multipic_gridbtn_sel", 1);
        pHead->SetRect(pHead->GetRect());
    }
    if (CBlockWidgets* pWidgets = GetWidgetBar())
    {
        PageParamMap widgets;
        widgets["window"] = _GetParameter("widget_window_config");
        widgets["background_color"] = "color_ex32";
        pWidgets->SetParamers(widgets);
        if (auto* pTab = dynamic_cast<CTabUI*>(
                pWidgets->GetWindowUI().FindControl(pagemultiview::kSubTabControl)))
            pTab->SelectTab(_GetParameter("widget_tab_selected"), false);
        pWidgets->SetRect(pWidgets->GetRect());
        pWidgets->SetControlState("period_change", 1);
        // Sender 3 is the one whose page also supplies a text for the label.
        if (m_nSender == 3)
        {
            pWidgets->SetControlState("text_label", 1);
            pWidgets->SetControlText("text_label", _GetParameter("label_text"));
        }
    }
    if (CBlockMultiView* pGrid = GetGridBlock())
    {
        // The group comes from the context, where OnSubTab also stores its choice, so new
        // parameters in the same context show the group chosen last.
        if (auto* pContext = dynamic_cast<CXContext*>(GetContext()))
            pGrid->SetGroup(pContext->m_group);
    }
    // A returning page shows its last grid size and period again.
    if (::IsWindow(m_hWnd))
    {
        // A zero count means there is no size to show again. SendMessage runs OnGrid through
        // WindowProc at once, so the grid has its size before the period is handled.
        if (m_nRows != 0 && m_nCols != 0)
            SendMessage(WM_MULTIVIEW_GRID, static_cast<WPARAM>(m_nRows),
                        static_cast<LPARAM>(m_nCols));
        if (m_nDataType != 0 && m_nPeriod != 0)
            SendMessage(WM_MULTIVIEW_PERIOD, static_cast<WPARAM>(m_nDataType),
                        static_cast<LPARAM>(m_nPeriod));
    }
}

void CPageMultiView::OnChangeSkin()
{
    CPage::OnChangeSkin();
    // The popups are windows of their own and fetch their pictures themselves, so the page has to
    // tell them of the change.
    if (m_pPeriodPopup)
        m_pPeriodPopup->OnSkinChanged();
    if (m_pGridPopup)
        m_pGridPopup->OnSkinChanged();
}

// Brings the popup, the grid, the button text and the context to the same period. It serves both
// the popup's posted choice and the resend from SetParams.
void CPageMultiView::OnPeriod(short nDataType, short nPeriod)
{
    // Stored before the grid is looked up, so the values are kept even when there is no grid to
    // apply them to.
    m_nDataType = nDataType;
    m_nPeriod = nPeriod;
    CBlockMultiView* pGrid = GetGridBlock();
    if (pGrid == nullptr)
        return;
    if (m_pPeriodPopup)
    {
        // Items 1 and 0 are "日K" and "分时" in the popup's table. SelectItem sends no message, so
        // this does not come back here as a new choice. A period picked in the popup is already
        // selected there.
        if (nDataType == 4 && nPeriod == 1 && m_pPeriodPopup->GetItemCount() > 1)
            m_pPeriodPopup->SelectItem(1);
        else if (nDataType == 2 && m_pPeriodPopup->GetItemCount() > 0)
            m_pPeriodPopup->SelectItem(0);
    }
    pGrid->SetPeriod(nDataType, nPeriod);
    if (CBlockWidgets* pWidgets = GetWidgetBar())
        pWidgets->SetControlText("period_change", GetMultiViewPeriodText(nDataType, nPeriod));
    if (auto* pContext = dynamic_cast<CXContext*>(GetContext()))
    {
        pContext->m_nDataType = nDataType;
        pContext->m_nPeriod = nPeriod;
    }
}

void CPageMultiView::OnGrid(int nRows, int nCols)
{
    // Remembered for SetParams even if the grid block is missing.
    m_nRows = nRows;
    m_nCols = nCols;
    if (CBlockMultiView* pGrid = GetGridBlock())
        pGrid->SetGrid(nRows, nCols);
}

// Handles a choice on the head bar by leaving the page: it collects the parameters and asks the
// main window to open the page this one was opened from.
void CPageMultiView::OnHeadTab(WPARAM wParam, int nValue)
{
    if (nValue <= 0 || wParam == 0)
        return;
    CBlockWidgets* pHead = GetHeadBar();
    CTabUI* pTab = pagemultiview::KnownTab(pHead, _GetParameter("head_tab_name"), wParam);
    if (pTab == nullptr)
        return;
    // The chosen name has to be read before the old tab is selected again below.
    const CString strChosen = pagemultiview::SelectedName(pTab);
    const CString strSelected = _GetParameter("head_tab_selected");
    // Choosing the tab that is already current needs no change of page.
    if (strChosen == strSelected)
        return;
    // The head bar shows the group of this page until the sender page opens the chosen one.
    pTab->SelectTab(strSelected, false);
    const char* pszSender = pagemultiview::SenderPage(m_nSender);
    if (pszSender == nullptr)
    {
        CDebugger::GetInstance().Log(CDebugger::LEVEL_INFO,
                                     "CPageMultiView: head tab %s chosen, no page to return to "
                                     "(sender %d)\r\n",
                                     strChosen.GetString(), m_nSender);
        return;
    }
    // The map must outlive this method because the message is posted. Once posting has succeeded,
    // this method no longer touches or frees it; if there is no main window or posting fails, it
    // is deleted here.
    auto* pParams = new PageParamMap;
    CString str;
    str.Format("%d", nValue);
    (*pParams)["default_groupid"] = str;
    (*pParams)["head_tab_selected"] = strChosen;
    for (const char* pszKey :
         {"head_tab_name", "widget_tab_selected", "widget_tab_name", "sub_tab"})
        (*pParams)[pszKey] = _GetParameter(pszKey);
    HWND hMain = CWnd::SafeHwnd(AfxGetMainWnd());
    if (!hMain || !::PostMessage(hMain, WM_PELVAR_GOTOPAGE, reinterpret_cast<WPARAM>(pszSender),
                                 reinterpret_cast<LPARAM>(pParams)))
        delete pParams;
}

// Turns the sub-tab's number into a group and hands it to the context and the grid. A number
// without a group changes nothing.
void CPageMultiView::OnSubTab(WPARAM wParam, int nValue)
{
    CString strCategory;
    CString strName;
    if (!GetMultiViewSubTabGroup(nValue, strCategory, strName))
        return;
    CGroup group;
    group.m_strCategory = strCategory;
    group.m_strName = strName;
    group.m_dwGroupID = GetGroupIdByName(strName);
    // Only system blocks have a mask looked up; the user's group gets 0.
    group.m_dwMask = strCategory == GROUP_CATEGORY_SYSTEM ? GetSystemBlockMask(strName) : 0;
    group.m_nSortField = -140;
    // As a signed char 255 becomes -1.
    group.m_cDirection = static_cast<signed char>(255);
    // Loaded before the group is assigned to the context and passed to the grid, so both receive
    // the filled one.
    group.LoadGoods();
    if (auto* pContext = dynamic_cast<CXContext*>(GetContext()))
        pContext->m_group = group;
    // A message from another control still changes the group but does not touch the parameter. The
    // name is stored under a key that OnHeadTab hands on to the sender page.
    if (CTabUI* pTab =
            pagemultiview::KnownTab(GetWidgetBar(), pagemultiview::kSubTabControl, wParam))
        _ChangeParameter("widget_tab_selected", pagemultiview::SelectedName(pTab));
    if (CBlockMultiView* pGrid = GetGridBlock())
        pGrid->SetGroup(group);
}

// Places a popup at the upper right of the page, shows it and gives it the focus. bGrid must fit
// pPopup, since it chooses the offsets as well as the popup that receives the anchor.
void CPageMultiView::ShowPopup(CWnd* pPopup, BOOL bGrid)
{
    if (pPopup == nullptr || !pPopup->GetSafeHwnd())
        return;
    CRect rcPage;
    GetWindowRect(&rcPage);
    CRect rcPopup;
    pPopup->GetWindowRect(&rcPopup);
    // Aligned by its right edge: with the page ending at 1200 and a popup 200 wide, the grid popup
    // starts at 994 and the period popup at 996.
    const int nLeft = rcPage.right - rcPopup.Width() - (bGrid ? 6 : 4);
    const int nTop = rcPage.top + (bGrid ? 42 : 70);
    // SWP_NOSIZE makes the two zeros for the size irrelevant. Moving comes before showing, so the
    // popup does not appear in its old place first.
    pPopup->SetWindowPos(nullptr, nLeft, nTop, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    pPopup->ShowWindow(SW_SHOW);
    // It hides itself when the focus leaves it.
    pPopup->SetFocus();
    if (bGrid)
    {
        const CRect rc = pagemultiview::ControlScreenRect(GetHeadBar(), "multipic_gridbtn_sel");
        // An empty rectangle means the button was not found; the popup then keeps its former
        // anchor.
        if (!rc.IsRectEmpty())
            m_pGridPopup->SetAnchorRect(rc);
    }
    else
    {
        const CRect rc = pagemultiview::ControlScreenRect(GetWidgetBar(), "period_change");
        if (!rc.IsRectEmpty())
            m_pPeriodPopup->SetAnchorRect(rc);
    }
}

// Messages of the multi-chart page end here with 0; everything else goes on to CPage.
LRESULT CPageMultiView::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message)
    {
    case WM_MULTIVIEW_PERIOD:
        // The casts undo the packing done by the senders; period values such as 4 and 1 fit a
        // short.
        OnPeriod(static_cast<short>(wParam), static_cast<short>(lParam));
        return 0;
    case WM_MULTIVIEW_GRID:
        OnGrid(static_cast<int>(wParam), static_cast<int>(lParam));
        return 0;
    case WM_MULTIVIEW_HEADTAB:
        OnHeadTab(wParam, static_cast<int>(lParam));
        return 0;
    case WM_MULTIVIEW_SUBTAB:
        OnSubTab(wParam, static_cast<int>(lParam));
        return 0;
    case WM_MULTIVIEW_BACK:
        if (HWND hMain = CWnd::SafeHwnd(AfxGetMainWnd()))
            ::PostMessage(hMain, WM_PELVAR_GOBACK, 0, 0);
        return 0;
    case WM_MULTIVIEW_SHOW_GRID:
        ShowPopup(m_pGridPopup, TRUE);
        return 0;
    case WM_MULTIVIEW_SHOW_PERIOD:
        ShowPopup(m_pPeriodPopup, FALSE);
        return 0;
    case WM_DESTROY:
        // The popups go with the page window.
        DestroyPopups();
        // Leaves the switch so that CPage still receives WM_DESTROY, now with the popups gone.
        break;
    default:
        break;
    }
    return CPage::WindowProc(message, wParam, lParam);
}

// Enters the factories under the names by which the page and its grid block can be created; the
// page factory returns a new object whose window appears only with CreatePage.
void RegisterMultiView(PageRegistry& registry)
{
    registry.pageCreators["page_multiview"] = &NewPageMultiView;
    registry.blockCreators["blockmultiview"] = &NewBlockMultiView;
}
