/*
 * Runs a row of indicator tabs that switches indicators on the page's K-line chart. RebuildTabs
 * turns m_tabs into controls, puts the names that do not fit into m_overflow, and marks the tabs
 * the chart shows. A tab click, a menu choice or SelectIndicator goes through ApplyIndicator,
 * which picks what must give way and sends the page one message. What is shown is asked of the
 * chart each time rather than kept here. SetParamers has to run before the list is used, because
 * it chooses the file and loads it.
 */
#include "chartdialogs/BlockIndTabNew.h"

#include "chart/blocks/BlockIndTab.h"
#include "chart/blocks/BlockKLine.h"
#include "chart/blocks/ChartLayoutFile.h"
#include "chart/indicators/QNIndClass.h"
#include "chartdialogs/DlgIndExtention.h"
#include "core/base/AppPath.h"
#include "core/base/Debugger.h"
#include "platform/win/mfc/WinApp.h"
#include "platform/wqc/Buffer.h"
#include "platform/wqframe/ResourceManager.h"
#include "shell/usercenter/DlgUserHome.h"
#include "shell/pages/PageRegistry.h"
#include "shell/app/UAClient.h"
#include "shell/usercenter/WebPageHosts.h"
#include "ui/controls/NewMenu.h"
#include "ui/xml/ButtonUI.h"

#include <algorithm>
#include <map>
#include <new>

IMPLEMENT_DYNAMIC(CBlockIndTabNew, CBlockWnd)

namespace blockindtabnew
{

// Posted to the bar by the overflow and edit buttons' clicks.
constexpr UINT kMsgOverflow = WM_APP + 346;
constexpr UINT kMsgEditTabs = WM_APP + 347;

// This name leads the default list and each list built from the picker. ApplyIndicator adds it
// without a library lookup, so it pushes nothing else off the chart.
constexpr const char* kSignature = "MLX";
constexpr const char* kUserCenterPage = "/VexoUserCenter/VexoUserCenter/mryk";

using Attributes = std::map<CString, CString>;

CString Pair(const char* pszFormat, int a)
{
    CString str;
    str.Format(pszFormat, a);
    return str;
}

// What every control of the row has; the buttons add their selected text colour and font.
Attributes Common(const char* pszId, int x, int nWidth, const char* pszImage, bool bButton)
{
    Attributes attrs{{"id", pszId},
                     {"pos", Pair("%d,0", x)},
                     {"size", Pair("%d,19", nWidth)},
                     {"text_mode", "center"},
                     {"background_image_mode", "0"},
                     {"background_image", pszImage},
                     {"text_color", "x_title"}};
    if (bButton)
    {
        attrs["text_color_selected"] = "high_sel_text_ex";
        attrs["text_font_selected"] = "text";
    }
    return attrs;
}

// Case is ignored, so "macd" and "MACD" are one indicator for the list checks, the tab lookup and
// the menu ticks.
bool SameName(const CString& a, const CString& b)
{
    return a.CompareNoCase(b) == 0;
}

bool Contains(const std::vector<CString>& names, const CString& strName)
{
    return std::any_of(names.begin(), names.end(),
                       [&](const CString& s) { return SameName(s, strName); });
}

// The library's record of an indicator, or null when it does not know it.
const CQNInd* FindInLibrary(const CString& strName)
{
    // The result points into the library's own array. Use it at once and do not keep it across
    // anything that may change that array.
    CQNIndClass& library = CQNIndClass::GetInstance();
    const int i = library.FindInd(strName);
    return i >= 0 && i < library.m_arrInd.GetSize() ? &library.m_arrInd[i] : nullptr;
}

} // namespace blockindtabnew

BEGIN_MESSAGE_MAP(CBlockIndTabNew, CBlockWnd)
ON_WM_CREATE()
ON_WM_MOUSEMOVE()
ON_WM_MOUSELEAVE()
ON_WM_MOUSEHOVER()
ON_MESSAGE(WM_INITMENUPOPUP, OnInitMenuPopupMsg)
ON_MESSAGE(blockindtabnew::kMsgOverflow, OnOverflowMsg)
ON_MESSAGE(blockindtabnew::kMsgEditTabs, OnEditTabsMsg)
END_MESSAGE_MAP()

CBlockIndTabNew::CBlockIndTabNew(CPage* pPage, CPageItem* pItem) : CBlockWnd(pPage, pItem) {}

CBlockIndTabNew::~CBlockIndTabNew()
{
    // Last chance to write a list that is still marked modified, such as defaults that were never
    // saved or a list whose earlier write failed.
    SaveTabList();
    delete m_pTip;
    m_pTip = nullptr;
}

const std::vector<CString>& CBlockIndTabNew::DefaultTabs()
{
    static const std::vector<CString> s_defaults{"MLX", "VOL", "MACD", "KDJ",  "ARBR", "CR", "DMA",
                                                 "EMV", "RSI", "MA",   "BOLL", "EMA",  "SAR"};
    return s_defaults;
}

// ---------------------------------------------------------------------------------------------
// The tab list

void CBlockIndTabNew::SetParamers(const PageParamMap& params)
{
    CBlockWnd::SetParamers(params);
    auto it = params.find("charttype");
    if (it != params.end())
        m_nChartType = atoi(it->second);
    it = params.find("maxind");
    if (it != params.end())
        m_nMaxInd = atoi(it->second);
    // Loading comes last because GetTabListPath depends on the chart type read above. With the old
    // type the list would come from the other chart's file.
    InitTabList();
}

void CBlockIndTabNew::InitTabList()
{
    m_tabs.clear();
    if (LoadTabList())
        return;
    m_tabs = DefaultTabs();
    // Marking the defaults as modified gets them written by the next save, at the latest in the
    // destructor. The assignment above also replaces anything a failed read left in m_tabs.
    m_bModified = TRUE;
}

CString CBlockIndTabNew::GetTabListPath() const
{
    return m_nChartType == 7 ? GetQJChartsFilePath(1) : GetChartsFilePath(1);
}

BOOL CBlockIndTabNew::LoadTabList()
{
    const CString strPath = GetTabListPath();
    const chartlayout::TabListResult result = chartlayout::ReadIndicatorTabs(strPath, m_tabs);
    if (result == chartlayout::TabListResult::Damaged)
        CDebugger::GetInstance().Log(CDebugger::LEVEL_WARN,
                                     "CBlockIndTabNew::LoadTabList: %s is damaged: the default "
                                     "tabs are used\r\n",
                                     strPath.GetString());
    // Any result but Read sends InitTabList to the defaults; only a damaged file is logged.
    return result == chartlayout::TabListResult::Read;
}

void CBlockIndTabNew::SaveTabList()
{
    if (!m_bModified)
        return;
    CBuffer buf(1024, TRUE);
    // The layout is the count followed by each name in row order. ReadIndicatorTabs reads this
    // same file, so a change of format has to be made on both sides.
    buf.WriteInt(static_cast<INT32>(m_tabs.size()));
    for (const CString& strName : m_tabs)
        buf.WriteStringLong(strName);
    const CString strPath = GetTabListPath();
    if (!buf.FileWrite(strPath))
    {
        // The flag stays, so that the next change or the destruction tries again.
        CDebugger::GetInstance().Log(CDebugger::LEVEL_WARN,
                                     "CBlockIndTabNew::SaveTabList: %s cannot be written\r\n",
                                     strPath.GetString());
        return;
    }
    m_bModified = FALSE;
}

bool CBlockIndTabNew::IsListed(const CString& strName) const
{
    return blockindtabnew::Contains(m_tabs, strName);
}

// Appends a name and saves the list, but does not touch the controls: the caller runs RebuildTabs.
// An empty or already listed name changes nothing and returns FALSE. With kMaxTabs names already
// there, the last one makes room, so the size stays the same.
BOOL CBlockIndTabNew::AddTab(const CString& strName)
{
    if (strName.IsEmpty() || IsListed(strName))
        return FALSE;
    if (m_tabs.size() >= kMaxTabs)
    {
        const CString strLast = m_tabs.back();
        // Only an indicator the chart shows is taken off it; the chart is not asked (nor its
        // layout written) for one it does not show.
        if (blockindtabnew::Contains(GetChartIndicators(), strLast))
            SendSwitch(CString(), strLast);
        m_tabs.pop_back();
    }
    m_tabs.push_back(strName);
    m_bModified = TRUE;
    SaveTabList();
    return TRUE;
}

// Replaces the list and the row without saving. A caller that wants the list kept must set
// m_bModified and call SaveTabList, as OnEditTabsClick does.
void CBlockIndTabNew::SetTabs(const std::vector<CString>& tabs)
{
    m_tabs = tabs;
    RebuildTabs();
}

// ---------------------------------------------------------------------------------------------
// The row

void CBlockIndTabNew::RebuildTabs()
{
    using blockindtabnew::Common;
    // The whole row is built anew each time, so the overflow names start empty as well. Without a
    // window the width is 0: no tab is shown, every name lands in m_overflow and no overflow
    // button is made.
    m_overflow.clear();
    CRect rcClient(0, 0, 0, 0);
    if (::IsWindow(m_hWnd))
        GetClientRect(&rcClient);
    const int W = rcClient.Width();
    const int n = static_cast<int>(m_tabs.size());

    std::vector<CString> names;
    // These two vectors run in parallel: entry i of names is the control's kind and entry i of
    // attrs its attributes. Push to both together, and only then adjust attrs.back().
    std::vector<blockindtabnew::Attributes> attrs;
    names.emplace_back("label");
    attrs.push_back(Common("IndTitle", 0, kTitleWidth, "chart_ind_title", false));
    attrs.back()["text"] = "指标";
    attrs.back()["text_font"] = "text";

    int nShown = 0;
    bool bOverflow = false;
    if (n >= 1 && W >= 1)
    {
        const int m = W - kFixedWidth;
        // Counts the whole tabs that fit. If some are left over, the overflow button needs at
        // least kEditWidth, so one more tab is given up when the remainder is smaller. With 13
        // tabs and o = 5, a large enough remainder shows 5 and puts 8 in the menu; a smaller one
        // shows 4 and leaves 9. With o = 0 the result cannot become -1, because m has already
        // passed the kEditWidth test.
        const int o = m / kTabWidth;
        if (m < kEditWidth)
        {
            // Too narrow for a tab and an overflow button beside it: every tab is in the menu.
            nShown = 0;
            bOverflow = true;
        }
        else if (o < n)
        {
            nShown = m < kTabWidth * o + kEditWidth ? o - 1 : o;
            bOverflow = true;
        }
        else
            nShown = n;
    }
    for (int i = 0; i < n; ++i)
    {
        if (i >= nShown)
        {
            m_overflow.push_back(m_tabs[i]);
            continue;
        }
        names.emplace_back("checkbutton");
        attrs.push_back(
            Common(m_tabs[i], kTitleWidth + kTabWidth * i, kTabWidth, "chart_ind_btn", true));
        // Only the caption differs here. The control's id stays the indicator's own name, which
        // clicks, lookups and the saved file rely on.
        attrs.back()["text"] = m_tabs[i] == blockindtabnew::kSignature ? "Marlune线" : m_tabs[i];
        attrs.back()["text_font"] = "text";
    }
    if (bOverflow)
    {
        // From the last tab to the edit button; on a bar too narrow for that, a small button
        // still ends at the edit button, over the title.
        const int nRight = W - kEditWidth;
        int nLeft = kTitleWidth + kTabWidth * nShown;
        // For example, nRight = 10 gives nLeft = 0 and a button 10 wide. Where nRight - 16 is at
        // least kTitleWidth, the button starts right after the title as usual.
        if (nShown == 0)
            nLeft = std::min(nLeft, std::max(0, nRight - 16));
        names.emplace_back("extimgbutton");
        attrs.push_back(
            Common("ExtInd", nLeft, std::max(0, nRight - nLeft), "chart_ind_extbtn", true));
        attrs.back()["background_image_mode"] = "squared";
        attrs.back()["text"] = "";
        attrs.back()["text_font"] = "hei_14_bold";
        attrs.back()["ext_image"] = "chart_ind_extimg";
    }
    names.emplace_back("button");
    attrs.push_back(Common("IndModify", W - kEditWidth, kEditWidth, "chart_ind_addbtn", true));
    attrs.back()["text"] = "";
    attrs.back()["text_font"] = "hei_14_bold";

    m_window.SetHost(this);
    m_window.BuildControls(std::move(names), std::move(attrs));

    // Handlers and selection belong to the controls just built, so both are set again after every
    // BuildControls. FindControl finds no "ExtInd" when all tabs fit, hence the check.
    if (auto* pExt = dynamic_cast<CButtonUI*>(m_window.FindControl("ExtInd")))
        pExt->SetClickHandler(this, &CBlockIndTabNew::OnExtButtonClick);
    if (auto* pModify = dynamic_cast<CButtonUI*>(m_window.FindControl("IndModify")))
        pModify->SetClickHandler(this, &CBlockIndTabNew::OnModifyButtonClick);
    for (int i = 0; i < nShown; ++i)
        if (CButtonUI* pTab = GetTabButton(m_tabs[i]))
            pTab->SetClickHandler(this, &CBlockIndTabNew::OnTabClick);

    // The selection is taken from the chart, so a rebuild after a resize or a list change cannot
    // show a stale state. Shown indicators without a visible tab are passed over.
    for (const CString& strName : GetChartIndicators())
        if (CButtonUI* pTab = GetTabButton(strName))
        {
            pTab->SetSelected(true);
            pTab->Invalidate();
        }
    m_window.SetPos(rcClient);
    if (::IsWindow(m_hWnd))
        Invalidate(FALSE);
}

// Returns null for a name that sits in the overflow menu or is not listed at all, so callers have
// to check. The pointer should not be held over a RebuildTabs.
CButtonUI* CBlockIndTabNew::GetTabButton(const CString& strName)
{
    // Only the tabs: the title and the two buttons have names no indicator has.
    for (CControlUI* pControl : m_window.GetControls())
        if (pControl->GetType() == UI_KIND_CHECK &&
            blockindtabnew::SameName(pControl->GetName(), strName))
            return dynamic_cast<CButtonUI*>(pControl);
    return nullptr;
}

// Gives a copy of the names, in the order the chart reports them. Callers can therefore loop over
// it while SendSwitch changes the chart. Without a page or a K-line block the result is empty,
// which reads as nothing shown.
std::vector<CString> CBlockIndTabNew::GetChartIndicators() const
{
    std::vector<CString> names;
    if (m_pPage == nullptr)
        return names;
    auto* pKLine = dynamic_cast<CBlockKLine*>(
        m_pPage->GetBlockByName(m_nChartType == 7 ? "qj_mainkline" : "main_kline"));
    if (pKLine == nullptr)
        return names;
    CStringArray arr;
    pKLine->GetPaneIndNames(arr);
    for (INT_PTR i = 0; i < arr.GetSize(); ++i)
        names.push_back(arr[i]);
    return names;
}

void CBlockIndTabNew::SendSwitch(const CString& strAdd, const CString& strRemove)
{
    if (m_pPage == nullptr || !::IsWindow(m_pPage->GetSafeHwnd()))
        return;
    // The message carries bare pointers into the two strings. It must be sent, not posted, so that
    // they stay alive until the handler returns. An empty string means nothing to add or nothing
    // to remove.
    m_pPage->SendMessage(WM_CHART_SWITCH_INDICATOR, reinterpret_cast<WPARAM>(strAdd.GetString()),
                         reinterpret_cast<LPARAM>(strRemove.GetString()));
}

// Returns the pair that was sent, so the caller can bring its tabs into line: the added name
// first, the removed one second, either possibly empty. For an addition, the library record
// decides what has to go; a name the library does not know is added and nothing is removed.
std::pair<CString, CString> CBlockIndTabNew::ApplyIndicator(const CString& strName, bool bAdd)
{
    CString strAdd, strRemove;
    if (!bAdd)
        strRemove = strName;
    else
    {
        strAdd = strName;
        const CQNInd* pNew = strName == blockindtabnew::kSignature
                                 ? nullptr
                                 : blockindtabnew::FindInLibrary(strName);
        if (pNew != nullptr)
        {
            int nSubPanes = 0;
            for (const CString& strShown : GetChartIndicators())
            {
                // The signature colouring is no pane of the chart: it is never what goes.
                if (strShown == blockindtabnew::kSignature)
                    continue;
                const CQNInd* pShown = blockindtabnew::FindInLibrary(strShown);
                if (pShown == nullptr)
                    continue;
                // An indicator of the main chart replaces the first one of its kind that is shown.
                // Any other indicator counts the shown sub-panes and replaces the one that reaches
                // m_nMaxInd. With m_nMaxInd = 3 and VOL, MACD and KDJ shown as sub-panes in that
                // order, adding RSI removes KDJ; with only two shown, nothing goes.
                if (pNew->m_bMainChart)
                {
                    if (pShown->m_bMainChart)
                    {
                        strRemove = strShown;
                        break;
                    }
                }
                else if (!pShown->m_bMainChart && ++nSubPanes == m_nMaxInd)
                {
                    strRemove = strShown;
                    break;
                }
            }
        }
    }
    SendSwitch(strAdd, strRemove);
    return {strAdd, strRemove};
}

void CBlockIndTabNew::SetTabNormal(const CString& strName)
{
    if (strName.IsEmpty())
        return;
    if (CButtonUI* pTab = GetTabButton(strName))
        pTab->SetNormal();
}

// ---------------------------------------------------------------------------------------------
// Clicks

void CBlockIndTabNew::OnTabClick(CButtonUI* pButton)
{
    if (pButton == nullptr || pButton->GetType() != UI_KIND_CHECK)
        return;
    // The button has flipped its state already.
    const CString strName = pButton->GetName();
    const auto [strAdd, strRemove] = ApplyIndicator(strName, pButton->IsSelected());
    // When the click switched its own tab off, this is that same tab. When it switched one on, it
    // is the tab of the indicator that was replaced, or nothing if the name is empty.
    SetTabNormal(strRemove);
}

void CBlockIndTabNew::OnOverflowClick()
{
    CountUserAction(kUsageOverflow, 0);
    if (m_overflow.empty())
        return;
    const std::vector<CString> shown = GetChartIndicators();
    CNewMenu menu;
    if (!menu.CreatePopupMenu())
        return;
    // The command id carries the index into m_overflow, and OnCmdMsg turns it back into a name.
    // The order of m_overflow must not change between showing the menu and handling the choice.
    for (size_t i = 0; i < m_overflow.size(); ++i)
        menu.AppendMenu(MF_STRING |
                            (blockindtabnew::Contains(shown, m_overflow[i]) ? MF_CHECKED : 0),
                        kMenuFirstCommand + i, m_overflow[i]);
    CResourceManager* pSkin = CResourceManager::getInstance();
    CImage* pUp = pSkin->GetAppImage("viewcaptionbar_menuup");
    CImage* pOver = pSkin->GetAppImage("viewcaptionbar_menuover");
    if (pUp != nullptr && pOver != nullptr)
        CNewMenu::SetMenuSkin(pUp, pOver, pSkin->GetAppColor("menu_text"),
                              pSkin->GetAppColor("menu_text_sel"));
    // The skin picture's height serves as the item height to lift the menu. With 5 items of 22 and
    // a window top of 600, it opens at 600 - 110 + 20 = 510. Without the picture the height is 0
    // and the menu opens at 620.
    const int nItemHeight = pUp != nullptr && !pUp->IsNull() ? pUp->GetHeight() : 0;
    CRect rcWindow;
    GetWindowRect(&rcWindow);
    // Upwards over the chart.
    ::TrackPopupMenu(menu.GetSafeHmenu(), TPM_RIGHTBUTTON, rcWindow.right - 30,
                     rcWindow.top - static_cast<int>(m_overflow.size()) * nItemHeight + 20, 0,
                     m_hWnd, nullptr);
    menu.DestroyMenu();
    if (auto* pExt = dynamic_cast<CButtonUI*>(m_window.FindControl("ExtInd")))
    {
        pExt->SetNormal();
        pExt->Invalidate();
    }
}

BOOL CBlockIndTabNew::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    // Takes only real commands whose id falls in the current overflow range; everything else goes
    // to the base class. The choice works as a toggle: a shown indicator is removed, any other is
    // added.
    if (nCode == 0 && pHandlerInfo == nullptr && nID >= kMenuFirstCommand &&
        nID < kMenuFirstCommand + m_overflow.size())
    {
        const CString strName = m_overflow[nID - kMenuFirstCommand];
        const bool bShown = blockindtabnew::Contains(GetChartIndicators(), strName);
        const auto [strAdd, strRemove] = ApplyIndicator(strName, !bShown);
        SetTabNormal(strRemove);
        return TRUE;
    }
    return CBlockWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

void CBlockIndTabNew::OnExtButtonClick(CButtonUI*)
{
    // Posting lets the click's own handling finish before the menu starts its modal loop. The edit
    // button does the same, as its dialog can end in a rebuild of the row that holds the clicked
    // button.
    if (::IsWindow(m_hWnd))
        PostMessage(blockindtabnew::kMsgOverflow, 0, 0);
}

LRESULT CBlockIndTabNew::OnOverflowMsg(WPARAM, LPARAM)
{
    OnOverflowClick();
    return 0;
}

void CBlockIndTabNew::OnModifyButtonClick(CButtonUI*)
{
    if (::IsWindow(m_hWnd))
        PostMessage(blockindtabnew::kMsgEditTabs, 0, 0);
}

LRESULT CBlockIndTabNew::OnEditTabsMsg(WPARAM, LPARAM)
{
    OnEditTabsClick();
    return 0;
}

void CBlockIndTabNew::OnEditTabsClick()
{
    CountUserAction(kUsageEdit, 0);
    CStringArray arrCodes;
    bool bSignatureSkipped = false;
    for (const CString& strName : m_tabs)
    {
        // The signature name is kept out of the picker and put back at the front below. A list of
        // MACD, MLX, KDJ reaches the picker as MACD, KDJ; if the user then changes it to KDJ, VOL,
        // the new list is MLX, KDJ, VOL.
        if (!bSignatureSkipped && strName == blockindtabnew::kSignature)
        {
            bSignatureSkipped = true;
            continue;
        }
        arrCodes.Add(strName);
    }
    CWnd* pParent = AfxGetMainWnd();
    CDlgIndExtention dlg(pParent != nullptr ? pParent : this);
    dlg.SetSelected(arrCodes);
    if (dlg.DoModal() != IDOK)
    {
        CountUserAction(kUsagePickerCancelled, 0);
        return;
    }
    if (!dlg.IsChanged())
        return;
    CStringArray arrChosen;
    dlg.GetSelected(arrChosen);
    std::vector<CString> tabs{blockindtabnew::kSignature};
    for (INT_PTR i = 0; i < arrChosen.GetSize(); ++i)
        tabs.push_back(arrChosen[i]);
    // Indicators that lost their tab are taken off the chart before the row is rebuilt, so that
    // RebuildTabs reads the chart's final state.
    for (const CString& strShown : GetChartIndicators())
        if (!blockindtabnew::Contains(tabs, strShown))
            SendSwitch(CString(), strShown);
    // The dialog ran its own message loop and the switches are handled synchronously, so the
    // window may be gone by now.
    if (!::IsWindow(m_hWnd))
        return;
    SetTabs(tabs);
    Invalidate(TRUE);
    m_bModified = TRUE;
    SaveTabList();
}

// A listed indicator is toggled, and one that is not listed gets a tab and is always switched on.
// The return value is 1 in every case, even for an empty name.
int CBlockIndTabNew::SelectIndicator(const CString& strName)
{
    if (strName.IsEmpty())
        return 1;
    std::pair<CString, CString> change;
    if (IsListed(strName))
        change = ApplyIndicator(strName, !blockindtabnew::Contains(GetChartIndicators(), strName));
    else
    {
        // The order matters. AddTab may take the dropped tab's indicator off the chart, and
        // ApplyIndicator should count the sub-panes after that. The rebuild in between creates the
        // button that is selected below.
        AddTab(strName);
        RebuildTabs();
        change = ApplyIndicator(strName, true);
    }
    SetTabNormal(change.second);
    // No click has flipped this button, so its selected state is set by hand. A name that ended up
    // in the overflow menu has no button and needs nothing.
    if (CButtonUI* pTab = change.first.IsEmpty() ? nullptr : GetTabButton(change.first))
        if (!pTab->IsSelected())
        {
            pTab->SetSelected(true);
            pTab->Invalidate();
        }
    return 1;
}

void CBlockIndTabNew::LButtonUp(UINT, CPoint pt)
{
    // The title is a plain label without a click handler, so a release on it is found by testing
    // the point against its rectangle.
    CControlUI* pTitle = m_window.FindControl("IndTitle");
    if (pTitle == nullptr || !::PtInRect(&pTitle->GetRect(), pt))
        return;
    CountUserAction(kUsageTitle, 0);
    OnEditTabsClick();
}

// ---------------------------------------------------------------------------------------------
// The signature-indicator tip

void CBlockIndTabNew::OnMouseHover(UINT, CPoint point)
{
    // The tip appears only over the signature tab, and not again while it is still visible. If
    // that tab is in the overflow menu there is no rectangle to test, and no tip.
    if (m_pTip == nullptr || !::IsWindow(m_pTip->GetSafeHwnd()) || m_pTip->IsWindowVisible())
        return;
    CButtonUI* pTab = GetTabButton(blockindtabnew::kSignature);
    if (pTab == nullptr)
        return;
    CRect rc(pTab->GetRect());
    if (!rc.PtInRect(point))
        return;
    // The hit test above needs client coordinates, while the tip is placed in screen coordinates,
    // so the conversion has to come after it.
    ClientToScreen(&rc);
    // One tip object is reused for every hover; without clearing, its lines would pile up.
    m_pTip->m_arLines.RemoveAll();
    m_pTip->m_arLines.Add("  Tarnel经典指标，提示买卖时机");
    m_pTip->m_arLines.Add("B点买入，S点卖出");
    m_pTip->m_arLines.Add("                  了解更多");
    m_pTip->StartHideTimer();
    m_pTip->m_bClickable = TRUE;
    m_pTip->m_pClickCallback = this;
    m_pTip->ShowAt(TRUE, this, rc.left + 10, rc.top + 10);
}

void CBlockIndTabNew::OnTipClick()
{
    if (m_pTip != nullptr)
        m_pTip->Hide();
    CWnd* pParent = AfxGetMainWnd();
    ShowUserCenterDialog(GetUserCenterHost() + blockindtabnew::kUserCenterPage,
                         pParent != nullptr ? pParent : this);
}

// ---------------------------------------------------------------------------------------------
// Window

int CBlockIndTabNew::OnCreate(LPCREATESTRUCT lpCreateStruct)
{
    if (CWnd::OnCreate(lpCreateStruct) == -1)
        return -1;
    delete m_pTip;
    m_pTip = new (std::nothrow) CTipMulti;
    // A tip that cannot be created does not stop the bar. m_pTip stays null, and the methods that
    // use it check for that.
    if (m_pTip != nullptr && !m_pTip->Create(this))
    {
        delete m_pTip;
        m_pTip = nullptr;
    }
    return 0;
}

void CBlockIndTabNew::OnMouseMove(UINT nFlags, CPoint point)
{
    // A hover request is used up once it fires or the mouse leaves, so it is renewed on each move.
    TRACKMOUSEEVENT tme{sizeof(tme), TME_HOVER | TME_LEAVE, m_hWnd, kHoverMs};
    ::TrackMouseEvent(&tme);
    MouseMove(nFlags, point);
}

void CBlockIndTabNew::OnMouseLeave() {}

LRESULT CBlockIndTabNew::OnInitMenuPopupMsg(WPARAM wParam, LPARAM)
{
    Default();
    HMENU hMenu = reinterpret_cast<HMENU>(wParam);
    CNewMenu::SetMenuOpening(hMenu);
    // Only a menu with a permanent CNewMenu object behind its handle is rebuilt; for other menus
    // the cast gives null.
    if (auto* pMenu = dynamic_cast<CNewMenu*>(CMenu::FromHandlePermanent(hMenu)))
        pMenu->Rebuild();
    return 0;
}

LRESULT CBlockIndTabNew::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT lResult = 0;
    // The row's controls see each message first, and the block then handles it as well, whatever
    // the controls did with it.
    RelayMessage(message, wParam, lParam, lResult, &m_window);
    return CBlockWnd::WindowProc(message, wParam, lParam);
}

void CBlockIndTabNew::SetRect(const CRect& rc)
{
    CBlockWnd::SetRect(rc);
    if (!::IsWindow(m_hWnd))
        return;
    CRect rcClient;
    GetClientRect(&rcClient);
    // The width decides how many tabs fit, so a new size needs a full rebuild. An empty client
    // area is skipped and the existing controls stay.
    if (!rcClient.IsRectEmpty())
        RebuildTabs();
}

void CBlockIndTabNew::SetVisible(BOOL bVisible)
{
    CBlockWnd::SetVisible(bVisible);
    // Hiding the bar also takes down its tip, which may be missing if OnCreate could not make it.
    if (!bVisible && m_pTip != nullptr && ::IsWindow(m_pTip->GetSafeHwnd()))
        m_pTip->ShowWindow(SW_HIDE);
}

void CBlockIndTabNew::OnSkinChanged()
{
    if (!::IsWindow(m_hWnd))
        return;
    // The tip's pictures are the resource manager's, reloaded in place by a skin switch.
    if (m_pTip != nullptr && ::IsWindow(m_pTip->GetSafeHwnd()))
        m_pTip->Invalidate(FALSE);
    CBlockWnd::OnSkinChanged();
    m_window.OnSkinChanged();
    Invalidate(FALSE);
}

LRESULT CBlockIndTabNew::DoMessage(UINT nMsg, WPARAM wParam, LPARAM lParam)
{
    return CBlockWnd::DoMessage(nMsg, wParam, lParam);
}

void CBlockIndTabNew::Draw(CDC* pDC)
{
    if (pDC == nullptr)
        return;
    // The row's background where no control lies (between the last tab and the edit button).
    CBlockWnd::Draw(pDC);
    // Transparent mode keeps text from painting a box over the button pictures. The old mode is
    // put back because the device context belongs to the caller.
    const int nOldMode = pDC->SetBkMode(TRANSPARENT);
    m_window.Paint(pDC);
    pDC->SetBkMode(nOldMode);
}

CBlockWnd* NewBlockIndTabNew(CPage* pPage, CPageItem* pItem)
{
    // Gives null when memory runs out instead of throwing, so the code that uses this creator has
    // to check the result.
    return new (std::nothrow) CBlockIndTabNew(pPage, pItem);
}

void RegisterIndicatorTabBar(PageRegistry& registry)
{
    registry.blockCreators["blockindtabnew"] = &NewBlockIndTabNew;
}
