/*
 * Runs a screening page of four tabs, each with its own condition set in m_sets, picked by the
 * active group of one page item. Gestures arrive as messages in WindowProc; a handler changes the
 * active tab's set, brings that tab's blocks in line and has its grid run the query through
 * SetScreenType. The grid is given just a type number there, so the set is changed first;
 * GetCurrentChosenSet hands out a copy of it. Blocks are looked up by name at the time of use and
 * checked for null. Found rows are copied to the page context before the chart or multi-chart page
 * is requested.
 */
#include "screening/pages/PageXuangu.h"

#include "core/base/AppPath.h"
#include "core/base/Debugger.h"
#include "core/text/TextRoutines.h"
#include "screening/DataXuanGu.h"
#include "screening/XGCondManager.h"
#include "screening/XGUserCondManager.h"
#include "screening/blocks/BlockUserXGCondition.h"
#include "screening/blocks/BlockXGCondition.h"
#include "screening/blocks/BlockXGSelectCondition.h"
#include "screening/controls/XGMessages.h"
#include "screening/dialogs/DlgInputCondName.h"
#include "screening/grid/BlockXuanguGrid.h"
#include "shell/app/ShellMessages.h"
#include "shell/app/UAClient.h"
#include "shell/frame/BlockTab.h"
#include "shell/pages/XContext.h"
#include "ui/dialogs/DlgTxt.h"
#include "ui/dialogs/DlgWarning.h"
#include "ui/xml/TabUI.h"

#include <memory>
#include <new>

IMPLEMENT_DYNAMIC(CPageXuangu, CPage)

namespace pagexuangu
{

constexpr const char* kGroupItem = "group_xuangu";
constexpr const char* kTabBlock = "blocktab_xuangu";
constexpr const char* kTabControl = "xuangutab";
constexpr const char* kUserBlock = "blockuserxgcondition_mycond";
constexpr UINT kTabSelected = 3059;
constexpr UINT kOpenGoods = 3091;
constexpr int kNameBytesShown = 16;

// The block name suffix of a tab group; null for none.
const char* SuffixOf(int nGroup)
{
    switch (nGroup)
    {
    case CPageXuangu::kGroupSimple:
        return "jiandan";
    case CPageXuangu::kGroupSmart:
        return "zhineng";
    case CPageXuangu::kGroupDiagnosis:
        return "zhenduan";
    case CPageXuangu::kGroupMine:
        return "mycond";
    default:
        return nullptr;
    }
}

// Categories whose values are set anew rather than taken back by a second click.
bool IsReplacedCategory(const CString& strCate)
{
    // Captions are compared whole. For these, OnAddCondition passes a value already in the set to
    // AddItemWithLimit again instead of removing it.
    for (const char* psz :
         {"自定义", "公司运营", "消息评测", "行业背景", "个股走势", "板块走势", "机构动向"})
        if (strCate == psz)
            return true;
    return false;
}

CString Decimal(long nValue)
{
    CString str;
    // long can be wider than int on some platforms; the cast gives %d the int it expects.
    str.Format("%d", static_cast<int>(nValue));
    return str;
}

// Posts 2050 with the page and its parameters to the main window; the map is freed there, or
// here when the post fails.
void PostGotoPage(const char* pszPage, PageParamMap* pParams)
{
    // The message carries the pointer pszPage, not its text, so the string must still exist when
    // the message is handled. Both callers pass literals, which do.
    HWND hMain = CWnd::SafeHwnd(AfxGetMainWnd());
    if (!hMain || !::PostMessage(hMain, WM_PELVAR_GOTOPAGE, reinterpret_cast<WPARAM>(pszPage),
                                 reinterpret_cast<LPARAM>(pParams)))
        delete pParams;
}

CString UserFolder()
{
    CDataXuanGu* pData = CDataXuanGu::GetInstance();
    return pData ? pData->GetFolder() : CString();
}

} // namespace pagexuangu

CPage* NewPageXuangu()
{
    return new (std::nothrow) CPageXuangu;
}

CPageXuangu::CPageXuangu()
{
    // The types 1 to 3 match what RunCurrentQuery derives from groups 101 to 103. m_sets[3] gets
    // none here, because a loaded saved set brings its own.
    m_sets[0].m_cType = 1;
    m_sets[1].m_cType = 2;
    m_sets[2].m_cType = 3;
}

CPageXuangu::~CPageXuangu()
{
    if (::IsWindow(m_flyTip.GetSafeHwnd()))
        m_flyTip.DestroyWindow();
}

void CPageXuangu::SetParams(const PageParamMap& params)
{
    // After the base class has the parameters, "head_tab_selected" picks a tab by name. If the
    // strip is missing, or the name is absent or empty, the selected tab stays as it is.
    CPage::SetParams(params);
    auto* pTabBlock = dynamic_cast<CBlockTab*>(GetBlockByName(pagexuangu::kTabBlock));
    const auto it = params.find("head_tab_selected");
    if (!pTabBlock || it == params.end() || it->second.IsEmpty())
        return;
    if (auto* pTab =
            dynamic_cast<CTabUI*>(pTabBlock->GetWindowUI().FindControl(pagexuangu::kTabControl)))
        pTab->SelectTab(it->second, true);
}

BOOL CPageXuangu::CreatePage(CWnd* pParent, const CString& strLayoutPath)
{
    if (!CPage::CreatePage(pParent, strLayoutPath))
        return FALSE;
    CXGCondManager& catalogue = CXGCondManager::GetInstance();
    // The catalogue is one shared instance, so it is read only while empty. The user's saved sets
    // are loaded for each page created, provided there is a user folder.
    if (catalogue.GetCount() == 0)
        catalogue.Load(GetAppPath());
    const CString strFolder = pagexuangu::UserFolder();
    if (!strFolder.IsEmpty())
        CXGUserCondManager::GetInstance().Load(strFolder);
    // The tip is created with this page as its parent, so it has to wait until the base class has
    // made the page's window.
    if (!::IsWindow(m_flyTip.GetSafeHwnd()))
        m_flyTip.Create(this);
    return TRUE;
}

void CPageXuangu::OnChangeSkin()
{
    CPage::OnChangeSkin();
    CDlgPop::GetInstance().LoadSkin();
    if (::IsWindow(m_flyTip.GetSafeHwnd()))
        m_flyTip.Invalidate(FALSE);
}

int CPageXuangu::GetCurrentGroup() const
{
    auto* pSet = dynamic_cast<CItemSet*>(GetPageItemByName(pagexuangu::kGroupItem));
    return pSet ? pSet->GetActiveGroup() : 0;
}

CXGCondSet& CPageXuangu::GetSet(int nGroup)
{
    // Groups 101 to 103 map to indexes 0 to 2. Any other number, 104 and 0 included, gives the
    // saved sets' entry 3, so the index stays in range.
    if (nGroup >= kGroupSimple && nGroup <= kGroupDiagnosis)
        return m_sets[nGroup - kGroupSimple];
    return m_sets[3];
}

CXGCondSet* CPageXuangu::GetCurrentCondSet()
{
    // Without this test GetCurrentGroup would answer 0, and GetSet would turn that into the saved
    // tab's set.
    if (!GetPageItemByName(pagexuangu::kGroupItem))
        return nullptr;
    return &GetSet(GetCurrentGroup());
}

const CXGCondSet* CPageXuangu::GetCurrentCondSet() const
{
    // The cast lets both overloads share one lookup, which changes no member; the result becomes
    // const again on return.
    return const_cast<CPageXuangu*>(this)->GetCurrentCondSet();
}

bool CPageXuangu::GetCurrentChosenSet(CXGCondSet& set) const
{
    // The caller gets a copy, so later changes on the page do not reach it. On false its set is
    // left untouched.
    const CXGCondSet* pSet = GetCurrentCondSet();
    if (!pSet)
        return false;
    set = *pSet;
    return true;
}

CBlockWnd* CPageXuangu::BlockOfTab(const char* pszKind, bool bMineToo) const
{
    int nGroup = GetCurrentGroup();
    // The block name is the kind plus the tab's suffix: "blockxuangugrid_" in group 102 gives
    // "blockxuangugrid_zhineng". SuffixOf answers null outside 101 to 104, so such groups must end
    // here, either with null or, when bMineToo is set, as the saved tab.
    if (nGroup < kGroupSimple || nGroup > kGroupDiagnosis)
    {
        if (!bMineToo)
            return nullptr;
        nGroup = kGroupMine;
    }
    return GetBlockByName(CString(pszKind) + pagexuangu::SuffixOf(nGroup));
}

CBlockXGSelectCondition* CPageXuangu::GetSelConditionBlock() const
{
    return dynamic_cast<CBlockXGSelectCondition*>(BlockOfTab("blockxgselcondition_", false));
}

CBlockXGCondition* CPageXuangu::GetConditionBlock() const
{
    return dynamic_cast<CBlockXGCondition*>(BlockOfTab("blockxgcondition_", false));
}

CBlockXuanguResult* CPageXuangu::GetResultBlock() const
{
    return dynamic_cast<CBlockXuanguResult*>(BlockOfTab("blockxuanguresult_", true));
}

CBlockXuanguGrid* CPageXuangu::GetResultGrid() const
{
    return dynamic_cast<CBlockXuanguGrid*>(BlockOfTab("blockxuangugrid_", true));
}

void CPageXuangu::RunCurrentQuery()
{
    const int nGroup = GetCurrentGroup();
    // The saved tab is left out because its type comes from the loaded set, not from the group
    // number; its handlers call SetScreenType themselves.
    if (nGroup < kGroupSimple || nGroup > kGroupDiagnosis)
        return;
    // Group 101 gives type 1 and group 103 gives type 3, the same numbers the constructor stores
    // in the sets.
    if (CBlockXuanguGrid* pGrid = GetResultGrid())
        pGrid->SetScreenType(nGroup - kGroupSimple + 1);
}

void CPageXuangu::OnGroupChanged(WPARAM wParam, int nGroup)
{
    if (nGroup <= 0)
        return;
    // The strip's own notification names its selected tab; anything else names nothing.
    if (auto* pTabBlock = dynamic_cast<CBlockTab*>(GetBlockByName(pagexuangu::kTabBlock)))
    {
        auto* pTab =
            dynamic_cast<CTabUI*>(pTabBlock->GetWindowUI().FindControl(pagexuangu::kTabControl));
        // wParam is only compared with the tab control's address, never followed, so other senders
        // may put anything there. The remembered name later goes out as "head_tab_selected".
        if (pTab && wParam == reinterpret_cast<WPARAM>(pTab) && pTab->GetSelectedItem())
            m_strSelectedTab = pTab->GetSelectedItem()->GetName();
    }
    SetGroupActive(nGroup);
    // Groups 101 to 104 are counted as actions 1701 to 1704.
    if (nGroup >= kGroupSimple && nGroup <= kGroupMine)
        CountUserAction(nGroup + 1600, 0);
}

void CPageXuangu::OnAddCondition(CXGCondItem* pItem)
{
    // The handler owns the posted item from here on, so it is freed on every return, the early
    // ones included.
    std::unique_ptr<CXGCondItem> item(pItem);
    CXGCondSet* pSet = GetCurrentCondSet();
    if (!item || !pSet)
        return;
    const int nGroup = GetCurrentGroup();
    const CString strCate = item->m_strCate;
    const CString strUnit = item->m_strUnit;
    bool bRemoval = false;
    // A second click on a value already in the set takes it out again, except in the replaced
    // categories, which go on to the adding branch.
    if (pSet->HasItem(strCate, strUnit) && !pagexuangu::IsReplacedCategory(strCate))
    {
        if (!pSet->HasOtherUnit(strCate, strUnit) && nGroup == kGroupMine)
            return; // a saved set keeps at least one value of each of its categories
        pSet->RemoveItem(strCate, strUnit);
        bRemoval = true;
    }
    else if (!pSet->AddItemWithLimit(*item, kMaxConditions))
    {
        ShowDlgTxt("", "选股条件超过8个");
        return;
    }
    // GetSelConditionBlock answers null on the saved tab, so this part serves groups 101 to 103
    // and the part below serves 104.
    if (CBlockXGSelectCondition* pSel = GetSelConditionBlock())
    {
        if (CBlockXGCondition* pCatalogue = GetConditionBlock())
            pCatalogue->MarkChosen(*pSet);
        // Showing the strip changes the room left for the other blocks, hence the new layout.
        if (!pSel->IsVisible())
        {
            pSel->SetVisible(TRUE);
            ReSize();
        }
        if (bRemoval)
            pSel->RemoveEntry(*item);
        else
            pSel->AddEntry(*item);
        RunCurrentQuery();
    }
    auto* pUserBlock = dynamic_cast<CBlockUserXGCondition*>(GetBlockByName(pagexuangu::kUserBlock));
    if (nGroup == kGroupMine && pUserBlock)
    {
        // On the saved tab an edit goes straight to the stored set, without the save dialog. The
        // query then runs with the type the set was saved under, not one taken from the group.
        CXGUserCondManager::GetInstance().ReplaceSet(*pSet);
        pUserBlock->ShowSet(*pSet);
        if (CBlockXuanguGrid* pGrid = GetResultGrid())
            pGrid->SetScreenType(pSet->m_cType);
    }
}

void CPageXuangu::OnRemoveCondition(CXGCondItem* pItem)
{
    std::unique_ptr<CXGCondItem> item(pItem);
    CXGCondSet* pSet = GetCurrentCondSet();
    if (!item || !pSet)
        return;
    const CString strCate = item->m_strCate;
    const CString strUnit = item->m_strUnit;
    // The search uses copies of the two captions because *item itself is handed to FindItem;
    // RemoveItem then gets the same keys whatever becomes of the item.
    if (pSet->FindItem(strCate, strUnit, *item))
        pSet->RemoveItem(strCate, strUnit);
    if (CBlockXGSelectCondition* pSel = GetSelConditionBlock())
    {
        pSel->RemoveEntry(*item);
        if (CBlockXGCondition* pCatalogue = GetConditionBlock())
            pCatalogue->MarkChosen(*pSet);
        RunCurrentQuery();
    }
}

void CPageXuangu::OnClearConditions()
{
    CXGCondSet* pSet = GetCurrentCondSet();
    // On the saved tab this lookup gives null, so nothing is cleared here; that tab's set is
    // emptied by OnClearUserCondition.
    CBlockXGCondition* pCatalogue = GetConditionBlock();
    if (!pSet || !pCatalogue)
        return;
    pSet->m_arrItems.clear();
    pCatalogue->Reset();
    RunCurrentQuery();
}

void CPageXuangu::OnResultCount(int nCount, LPARAM lSender)
{
    // With no sender the loop below does not run and the current tab's strip is used. A sender
    // that matches none of the four grids leaves pResult null, and its count is dropped.
    CBlockXuanguResult* pResult = lSender == 0 ? GetResultBlock() : nullptr;
    // The sender is only compared with the page's grids, never followed: it may be gone.
    for (int nGroup = kGroupSimple; lSender != 0 && nGroup <= kGroupMine; ++nGroup)
    {
        const CString strSuffix = pagexuangu::SuffixOf(nGroup);
        auto* pGrid =
            dynamic_cast<CBlockXuanguGrid*>(GetBlockByName("blockxuangugrid_" + strSuffix));
        if (pGrid != nullptr && reinterpret_cast<LPARAM>(pGrid) == lSender)
            pResult =
                dynamic_cast<CBlockXuanguResult*>(GetBlockByName("blockxuanguresult_" + strSuffix));
    }
    if (pResult)
        pResult->SetCount(nCount);
}

void CPageXuangu::OnRelayout()
{
    ReSize();
}

CString CPageXuangu::SavedTipText(const CString& strName)
{
    CString strShown = strName;
    // A name of exactly 16 bytes is shown whole; one of 17 is cut to its first line and gets the
    // three dots.
    if (strName.GetLength() > pagexuangu::kNameBytesShown)
    {
        CStringArray lines;
        SplitTextLines(strName, pagexuangu::kNameBytesShown - 1, 5, true, &lines);
        strShown = (lines.GetSize() > 0 ? lines[0] : CString()) + "...";
    }
    CString strText;
    strText.Format("您的选股条件“%s”已经保存在这里", static_cast<const char*>(strShown));
    return strText;
}

void CPageXuangu::OnSaveCondition()
{
    CXGCondSet* pSet = GetCurrentCondSet();
    if (!pSet)
        return;
    CDlgInputCondName dialog(pSet, this);
    if (dialog.DoModal() != IDOK)
        return;
    // pSet points into m_sets, so it stays valid while the dialog runs its own message loop. The
    // name must be in the set before AddSet stores it.
    pSet->m_strName = dialog.m_strName;
    if (!CXGUserCondManager::GetInstance().AddSet(*pSet))
    {
        CDlgWarning warning(this);
        warning.SetText("已有相同的条件被保存。");
        warning.DoModal();
        return;
    }
    if (::IsWindow(m_flyTip.GetSafeHwnd()))
    {
        m_flyTip.SetText(SavedTipText(pSet->m_strName));
        // A notice that goes by itself: it stands over the grid and the tabs otherwise.
        m_flyTip.m_bAutoHide = TRUE;
        CRect rc;
        // GetWindowRect gives screen coordinates, so the tip is placed 350 to the right of and 40
        // below the page's top left corner on the screen.
        GetWindowRect(&rc);
        m_flyTip.ShowAt(rc.left + 350, rc.top + 40);
    }
    const int nGroup = GetCurrentGroup();
    // Saves from groups 101 to 103 are counted as actions 3204 to 3206.
    if (nGroup >= kGroupSimple && nGroup <= kGroupDiagnosis)
        CountUserAction(nGroup + 3103, 0);
    if (auto* pUserBlock =
            dynamic_cast<CBlockUserXGCondition*>(GetBlockByName(pagexuangu::kUserBlock)))
        pUserBlock->AppendLatest();
}

void CPageXuangu::OnLoadUserCondition(BOOL bRun, CString* pName)
{
    // The posted name is owned here and freed on every return.
    std::unique_ptr<CString> name(pName);
    if (!name)
        return;
    CXGCondSet& mine = m_sets[3];
    // FindSet fills the saved tab's set even when bRun is false; only the query is left out then.
    if (!CXGUserCondManager::GetInstance().FindSet(*name, mine) || !bRun)
        return;
    if (auto* pGrid = dynamic_cast<CBlockXuanguGrid*>(GetBlockByName("blockxuangugrid_mycond")))
        pGrid->SetScreenType(mine.m_cType);
}

void CPageXuangu::OnClearUserCondition()
{
    m_sets[3].m_arrItems.clear();
    if (auto* pGrid = dynamic_cast<CBlockXuanguGrid*>(GetBlockByName("blockxuangugrid_mycond")))
        pGrid->Clear();
}

void CPageXuangu::SyncGroupToContext()
{
    // Without a page context or a result grid the context's group keeps its former goods.
    auto* pContext = dynamic_cast<CXContext*>(GetContext());
    CBlockXuanguGrid* pGrid = GetResultGrid();
    if (pContext && pGrid)
        pGrid->CopyRowsToGroup(pContext->m_group);
}

void CPageXuangu::OnShowMultiView()
{
    // The rows go into the context before the page change is posted, so they are already there
    // when that message is handled.
    SyncGroupToContext();
    auto* pParams = new (std::nothrow) PageParamMap;
    if (!pParams)
        return;
    (*pParams)["sender"] = "3";
    if (auto* pTabBlock = dynamic_cast<CBlockTab*>(GetBlockByName(pagexuangu::kTabBlock)))
    {
        (*pParams)["head_window_config"] = pTabBlock->GetWindowName();
        (*pParams)["head_tab_name"] = pagexuangu::kTabControl;
        (*pParams)["head_tab_selected"] = m_strSelectedTab;
    }
    (*pParams)["widget_window_config"] = "zxg_multivew_tab2.xml";
    if (CBlockXuanguGrid* pGrid = GetResultGrid())
        (*pParams)["label_text"] = pGrid->GetTitleText();
    pagexuangu::PostGotoPage("page_multiview", pParams);
}

void CPageXuangu::OnOpenChart(DWORD dwGoodsID)
{
    SyncGroupToContext();
    auto* pParams = new (std::nothrow) PageParamMap;
    if (!pParams)
        return;
    auto* pContext = dynamic_cast<CXContext*>(GetContext());
    (*pParams)["goodsid"] = pagexuangu::Decimal(static_cast<long>(dwGoodsID));
    (*pParams)["datatype"] = pagexuangu::Decimal(pContext ? pContext->m_nDataType : 0);
    (*pParams)["period"] = pagexuangu::Decimal(pContext ? pContext->m_nPeriod : 0);
    // PostGotoPage takes over the map; it must not be used or deleted after this call.
    pagexuangu::PostGotoPage("page_chart", pParams);
}

LRESULT CPageXuangu::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message)
    {
    case pagexuangu::kTabSelected:
        OnGroupChanged(wParam, static_cast<int>(lParam));
        return 0;
    case WM_XG_CONDITION_CHOSEN:
        OnAddCondition(reinterpret_cast<CXGCondItem*>(lParam));
        return 0;
    case WM_XG_SELECTION_HEIGHT:
        OnRelayout();
        return 0;
    case WM_XG_SAVE_SELECTION:
        OnSaveCondition();
        return 0;
    case WM_XG_SELECTION_CLEARED:
        OnClearConditions();
        return 0;
    case WM_XG_REMOVE_CONDITION:
        OnRemoveCondition(reinterpret_cast<CXGCondItem*>(lParam));
        return 0;
    case WM_XG_RESULT_COUNT:
        // Going through the signed INT_PTR keeps a negative count negative: a posted -1 arrives as
        // -1.
        OnResultCount(static_cast<int>(static_cast<INT_PTR>(wParam)), lParam);
        return 0;
    case WM_XG_SAVED_SET_SOURCE:
        OnLoadUserCondition(wParam != 0, reinterpret_cast<CString*>(lParam));
        return 0;
    case WM_XG_CLEAR_USER_SET:
        OnClearUserCondition();
        return 0;
    case WM_XG_SHOW_MULTIVIEW:
        OnShowMultiView();
        return 0;
    case pagexuangu::kOpenGoods:
        OnOpenChart(static_cast<DWORD>(wParam));
        return 0;
    default:
        return CPage::WindowProc(message, wParam, lParam);
    }
}
