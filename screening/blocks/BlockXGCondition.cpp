/*
 * Shows one kind of built-in stock-picking conditions as captioned groups and sends the condition
 * the user picks to the page. The xgtype parameter chooses the groups from a fixed table; OnCreate
 * builds them, or SetParamers if none exist by then. Layout gives them rectangles in client
 * coordinates with the scroll offset already applied, and both drawing and hit testing rely on
 * these. A group's mode decides what the mouse does: hovering opens the shared value pop-up,
 * clicking posts a condition, and a slider posts one when its range is released. MarkChosen and
 * Reset bring highlighting and sliders back in line with the conditions in force.
 */
#include "screening/blocks/BlockXGCondition.h"

#include "platform/win/gdi/Image.h"
#include "platform/wqframe/ResourceManager.h"
#include "screening/XGCondManager.h"
#include "screening/controls/RangeSlider.h"
#include "screening/controls/XGMessages.h"
#include "screening/dialogs/DlgPop.h"
#include "ui/popups/FloatTipSet.h"

#include <cmath>
#include <new>

IMPLEMENT_DYNAMIC(CBlockXGCondition, CBlockWnd)

BEGIN_MESSAGE_MAP(CBlockXGCondition, CBlockWnd)
ON_WM_CREATE()
END_MESSAGE_MAP()

namespace blockxgcondition
{

// One captioned group of the catalogue. The texts are lookup keys as well as labels: in a pop-up
// or slider group an item names a condition set, while in a click group the caption names the set
// and the items its conditions.
struct GroupSpec
{
    // Compared with xgtype. The table uses 1, 2 and 3, so another value gives a block without
    // groups.
    int nType;
    const char* pszCaption;
    // Copied into CCondGroupDisplay::mode, which selects the placement in Layout and the reaction
    // to the mouse.
    BYTE mode;
    std::vector<const char*> items;
};

const std::vector<GroupSpec>& Catalogue()
{
    // Made at the first call and kept until the program ends. The order of the entries is their
    // order on screen.
    static const std::vector<GroupSpec> s_groups = {
        {1, "形态条件", 1, {"量能巨变", "MACD金叉", "52周新高", "小步上扬", "深跌回弹"}},
        {2, "选择范围", 0, {"市场", "行业", "地区", "概念"}},
        {2, "股本结构", 0, {"总股本", "流通股本", "总市值", "流通市值"}},
        {2, "估值成长", 0, {"市盈率", "市净率", "净资产收益率", "每股收益", "破净资产"}},
        {2,
         "机构资金",
         0,
         {"大单比率", "主力强买", "主力净买", "净买占比", "股东人(户)数", "主力增仓榜",
          "今日阴线且资金流入", "大单比率连续递增", "超级资金趋势向上"}},
        {2,
         "技术走势",
         0,
         {"股价", "涨跌幅", "换手率", "量比", "股价创阶段新高", "股价创阶段新低", "持续放量",
          "成交地量"}},
        {3, "选择范围", 0, {"市场", "行业", "地区", "概念"}},
        {3, "综合评级", 1, {"A+", "A", "A-", "B+", "B", "B-", "C+", "C", "C-", "D+", "D", "D-"}},
        {3,
         "六维单选",
         2,
         {"公司运营", "消息评测", "行业背景", "个股走势", "板块走势", "机构动向"}},
    };
    return s_groups;
}

// The two groups with special treatment are recognised by caption, so these texts must stay equal
// to the ones in the catalogue.
constexpr const char* kRatingGroup = "综合评级";
constexpr const char* kDimensionGroup = "六维单选";
// Given to the sliders as their unit. OnRangeChanged searches the slider's set for the unit text,
// so it is a key and not just a label.
constexpr const char* kCustomUnit = "自定义";
// Shared by all sliders; OnRangeChanged tells them apart by window handle.
constexpr UINT kSliderId = 2000;
constexpr int kRowHeight = 30;
// A slider window of 58 px plus 4 px below it, the last two of which Draw uses for the separator
// lines.
constexpr int kSliderRow = 62;
constexpr const char* kExplainText =
    "六大维度：是从股票的走势和质地进行深入剖析。将个股及行业走势情况分别做优劣评分，再从个股质地入"
    "手进行更深度的分析——公司行业背景及运营情况；机构对该股的操作动向；市场、行业、公司等消息对个股"
    "的影响...等多方面进行细致的评分。给广大投资者提供更为直观的分值及深入浅出的操作建议。";

} // namespace blockxgcondition

// Returns null when there is no memory for the block.
CBlockWnd* NewBlockXGCondition(CPage* pPage, CPageItem* pItem)
{
    return new (std::nothrow) CBlockXGCondition(pPage, pItem);
}

CBlockXGCondition::CBlockXGCondition(CPage* pPage, CPageItem* pItem) : CBlockWnd(pPage, pItem)
{
    // The bar stays hidden until Layout finds more content than the client area can hold.
    m_scrollBar.m_bVisible = 0;
    OnSkinChanged();
    CFloatTipSet::EnsureInstance();
}

CBlockXGCondition::~CBlockXGCondition()
{
    // The tip set is the application's: only this block's bubbles go with it.
    CFloatTipSet::RemoveOwner(CFloatTipSet::Instance, this);
    // The pop-up is shared and keeps the owner set in MouseHover, so it has to drop this block
    // before the block is gone.
    CDlgPop::ForgetOwner(this);
    // The sliders are child windows. Their objects go first, while the parent window still exists,
    // because destroying the parent would destroy the children's windows underneath them.
    m_sliders.clear();
    if (::IsWindow(m_hWnd))
        DestroyWindow();
}

void CBlockXGCondition::SetParamers(const PageParamMap& params)
{
    CBlockWnd::SetParamers(params);
    auto it = params.find("xgtype");
    // A value that is not a number becomes 0, which matches no group of the catalogue.
    if (it != params.end())
        m_nXGType = atoi(it->second);
    // A page gives the parameters after the window is made: the catalogue of the kind comes now.
    if (::IsWindow(m_hWnd) && m_groups.empty())
    {
        // Reached only with no groups, as BuildCatalogue appends: a later xgtype does not replace
        // groups already built. New items have no rectangles until Layout has run.
        BuildCatalogue();
        Layout();
    }
}

int CBlockXGCondition::OnCreate(LPCREATESTRUCT lpCreateStruct)
{
    if (CBlockWnd::OnCreate(lpCreateStruct) == -1)
        return -1;
    BuildCatalogue();
    // The bar is painted and fed with mouse input by this block, so it works on the block's window
    // and reports a new position through OnScroll.
    m_scrollBar.m_hWnd = m_hWnd;
    m_scrollBar.m_pListener = this;
    return 0;
}

// Appends the groups of the current kind without clearing the list, so it must be called with
// m_groups empty. Rectangles are left to Layout.
void CBlockXGCondition::BuildCatalogue()
{
    for (const blockxgcondition::GroupSpec& spec : blockxgcondition::Catalogue())
    {
        if (spec.nType != m_nXGType)
            continue;
        auto pGroup = std::make_unique<CCondGroupDisplay>();
        pGroup->name = spec.pszCaption;
        pGroup->mode = spec.mode;
        for (const char* pszItem : spec.items)
        {
            auto pItem = std::make_unique<CCondDisplay>();
            pItem->text = pszItem;
            pGroup->items.push_back(std::move(pItem));
        }
        // A slider needs the block's window as its parent; without one the group would get its
        // items but no sliders.
        if (spec.mode == CCondGroupDisplay::MODE_SLIDER && ::IsWindow(m_hWnd))
            for (const char* pszItem : spec.items)
            {
                auto pSlider = std::make_unique<CRangeSlider>();
                // When a slider cannot be created its item still stays in the group: GetSlider
                // then returns null and Layout leaves the row without a control.
                if (!pSlider->Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP | 0x1, CRect(), this,
                                     blockxgcondition::kSliderId))
                    continue;
                pSlider->SetHistogramMode(TRUE);
                if (CFont* pFont = CResourceManager::getInstance()->GetAppFont("smalltext"))
                    pSlider->SendMessage(WM_SETFONT,
                                         reinterpret_cast<WPARAM>(pFont->GetSafeHandle()), TRUE);
                // The full span from 0 to 10 is also the neutral state to which MarkChosen and
                // Reset return a slider.
                pSlider->m_dMin = 0;
                pSlider->m_dMax = 10;
                pSlider->NormalizeRange();
                pSlider->m_dLow = 0;
                pSlider->m_dHigh = 10;
                pSlider->NormalizeRange();
                pSlider->Invalidate(FALSE);
                pSlider->SetNameUnit(pszItem, blockxgcondition::kCustomUnit);
                // The key is the item's own text, which is how Layout gets from a row to its
                // slider.
                m_sliders[pszItem] = std::move(pSlider);
            }
        m_groups.push_back(std::move(pGroup));
    }
}

// Returns null for a caption without a slider; ownership stays with m_sliders.
CRangeSlider* CBlockXGCondition::GetSlider(const CString& strCaption) const
{
    auto it = m_sliders.find(strCaption);
    return it == m_sliders.end() ? nullptr : it->second.get();
}

void CBlockXGCondition::SetRect(const CRect& rc)
{
    CBlockWnd::SetRect(rc);
    // A result of 1 means that no scrolling is needed and the offset was set to 0, but the
    // rectangles were still computed with the old offset. The second pass places them from the
    // top.
    if (::IsWindow(m_hWnd) && Layout() == 1)
        Layout();
}

void CBlockXGCondition::SetVisible(BOOL bVisible)
{
    CBlockWnd::SetVisible(bVisible);
    // The call names no owner, unlike RemoveOwner in the destructor, so it addresses the tip set
    // as a whole.
    if (!bVisible)
        CFloatTipSet::HideAll(CFloatTipSet::Instance);
}

// Places captions, items and slider windows from top to bottom, then decides on the scroll bar
// from the height reached. Returns 0 with the bar shown and 1 without it; after a 1 the caller
// must run it again if the offset was not 0 before. It needs the block's window for measuring
// text.
int CBlockXGCondition::Layout()
{
    CRect rcClient;
    GetClientRect(&rcClient);
    CRect rcWork(rcClient.left + 20, rcClient.top, rcClient.right - 5, rcClient.bottom - 20);
    // m_nOffset is zero or negative, so scrolling down by 100 moves the whole content up by 100.
    rcWork.OffsetRect(0, m_nOffset);
    const int left = rcWork.left;
    const int right = rcWork.right;
    int nBottom = 0;
    // With a client area at most 25 px wide or 20 px high nothing is placed and the earlier
    // rectangles remain.
    CDC* pDC = rcWork.IsRectEmpty() ? nullptr : GetDC();
    if (pDC != nullptr)
    {
        CResourceManager* pSkin = CResourceManager::getInstance();
        CFont* pOld = nullptr;
        if (CFont* pFont = pSkin->GetAppFont("smalltext"))
            pOld = pDC->SelectObject(pFont);
        // Without a caption image the header has no height and the items start at the caption's
        // own top.
        const int nCaptionHeight = m_pCaptionBack != nullptr && !m_pCaptionBack->IsNull()
                                       ? m_pCaptionBack->GetHeight()
                                       : 0;
        int y = rcWork.top;
        for (auto& pGroup : m_groups)
        {
            const int nCaptionWidth = pDC->GetTextExtent(pGroup->name).cx;
            pGroup->header = CRect(left, y, left + nCaptionWidth + 4, y + nCaptionHeight);
            // The explain icon sits at the right end of this caption. The rectangle serves Draw
            // for the icon, and MouseMove for the tip.
            if (pGroup->name == blockxgcondition::kDimensionGroup)
                m_rcExplain = CRect(right - 30, y + 2, right - 10, pGroup->header.bottom);
            y = pGroup->header.bottom;
            // Fallback height for a mode that none of the branches below handles; they each
            // replace it.
            int nNext = y + 26;
            pGroup->itemsArea = CRect(left, y, right, y);
            if (pGroup->mode != CCondGroupDisplay::MODE_SLIDER &&
                pGroup->name == blockxgcondition::kRatingGroup)
            {
                const int half = (right - left) / 2;
                int j = 0;
                int nRows = 0;
                int nTop = y;
                for (auto& pItem : pGroup->items)
                {
                    // Six ratings to a row: the seventh starts the second row, so twelve ratings
                    // take two rows, 60 px.
                    if (j > 5)
                    {
                        ++nRows;
                        nTop += blockxgcondition::kRowHeight;
                        j = 0;
                    }
                    // Ratings stand in threes, 30 px apart, the second three starting at the
                    // middle. With a width of 400, half is 200: j = 2 gives 60, and j = 3 gives
                    // 110 + 90 = 200.
                    const int x = left + (j / 3) * (half - 90) + j * 30;
                    const int cx = pDC->GetTextExtent(pItem->text).cx;
                    pItem->rect = CRect(x, nTop, x + cx, nTop + blockxgcondition::kRowHeight);
                    ++j;
                }
                // nRows counts the wraps, not the rows, hence the added one; an empty group still
                // takes one row.
                nNext = y + (nRows + 1) * blockxgcondition::kRowHeight;
            }
            else if (pGroup->mode == CCondGroupDisplay::MODE_POPUP ||
                     pGroup->mode == CCondGroupDisplay::MODE_CLICK)
            {
                const int nColumn = (right - left) / 4;
                int t = 0;
                int nRows = 0;
                int nTop = y;
                for (auto& pItem : pGroup->items)
                {
                    if (t > 3)
                    {
                        ++nRows;
                        nTop += blockxgcondition::kRowHeight;
                        t = 0;
                    }
                    const int cx = pDC->GetTextExtent(pItem->text).cx;
                    const int x = left + t * nColumn;
                    pItem->rect = CRect(x, nTop, x + cx, nTop + blockxgcondition::kRowHeight);
                    // A text that leaves less than 20 px of its column takes two columns. With
                    // columns of 100 px, a text of 90 px moves the next item on by two, one of 80
                    // px by one.
                    t += cx + 20 > nColumn ? 2 : 1;
                }
                nNext = y + (nRows + 1) * blockxgcondition::kRowHeight;
            }
            else if (pGroup->mode == CCondGroupDisplay::MODE_SLIDER)
            {
                for (auto& pItem : pGroup->items)
                {
                    pItem->rect = CRect(left, y, right, y + blockxgcondition::kSliderRow);
                    if (CRangeSlider* pSlider = GetSlider(pItem->text))
                    {
                        // The control ends 28 px before the right edge, while the row's rectangle
                        // and its separator lines run the full width.
                        pSlider->MoveWindow(left, y, right - 28 - left, 58, TRUE);
                        CWordArray arrCounts;
                        int nLargest = 0;
                        int nLow = 0;
                        int nHigh = 0;
                        // Layout also runs on each scroll step, so the distribution is fetched
                        // again then; if that fails the slider keeps the one it has.
                        if (CXGCondManager::GetInstance().GetStockData(pItem->text, arrCounts,
                                                                       nLargest, nLow, nHigh))
                            pSlider->SetDistribution(nLargest, arrCounts);
                    }
                    // Slider rows advance y itself, so nNext simply takes it over after the loop.
                    y += blockxgcondition::kSliderRow;
                }
                nNext = y;
            }
            pGroup->itemsArea.bottom = nNext;
            y = nNext;
        }
        nBottom = y;
        if (pOld != nullptr)
            pDC->SelectObject(pOld);
        ReleaseDC(pDC);
    }

    // nBottom includes the offset; subtracting it gives the true content height. With an offset of
    // -100 and nBottom at 380 the content is 480 high, so a client height of 400 needs the bar.
    const bool bNeeded = nBottom - m_nOffset > rcClient.Height();
    const bool bWasShown = m_bScrollShown;
    if (bNeeded != m_bScrollShown)
    {
        m_bScrollShown = bNeeded;
        m_scrollBar.m_bVisible = bNeeded ? 1 : 0;
        // Repaints the strip where the bar was, or will be, under its present rectangle.
        InvalidateRect(&m_scrollBar.m_rc, FALSE);
    }
    if (!bNeeded)
    {
        // Content that fits must start at the top; the rectangles follow only in the next pass,
        // which the 1 asks for.
        m_nOffset = 0;
        return 1;
    }
    // The height that does not fit plus 20 px: content of 480 in a client area of 400 gives 100.
    const int nMax = nBottom - m_nOffset - rcClient.Height() + 20;
    // A bar that has just appeared starts at the top, in step with the zero offset left while it
    // was hidden.
    if (!bWasShown)
        m_scrollBar.m_si.nPos = 0;
    if (m_scrollBar.m_si.nMax != nMax || !bWasShown)
    {
        m_scrollBar.m_si.nMax = nMax;
        m_scrollBar.m_si.nPage = static_cast<UINT>(rcClient.Height());
        m_scrollBar.UpdateThumb();
    }
    // Width of the bar when the skin has no background image for it.
    int nWidth = 16;
    if (CImage* pBack = CResourceManager::getInstance()->GetAppImage("window_scrollv_bk"))
        if (!pBack->IsNull())
            nWidth = pBack->GetWidth();
    m_scrollBar.SetRect(
        CRect(rcClient.right - nWidth, rcClient.top, rcClient.right, rcClient.bottom));
    // The thumb depends on the bar's rectangle, so it is computed again after SetRect even if the
    // range stayed the same.
    m_scrollBar.UpdateThumb();
    return 0;
}

// Paints background, captions and item texts at the places Layout computed, with no offset of its
// own. The sliders paint themselves as child windows; only their separator lines are drawn here.
void CBlockXGCondition::Draw(CDC* pDC)
{
    CRect rcClient;
    GetClientRect(&rcClient);
    CResourceManager* pSkin = CResourceManager::getInstance();
    pDC->FillSolidRect(&rcClient, pSkin->GetAppColor("qkt_blue"));
    pDC->SetBkMode(TRANSPARENT);
    CFont* pOld = nullptr;
    CImage* pExplain = pSkin->GetAppImage("chart_ind_explain");
    for (auto& pGroup : m_groups)
    {
        if (CFont* pFont = pSkin->GetAppFont("normaltext"))
        {
            CFont* p = pDC->SelectObject(pFont);
            // Only the first selection returns the font the DC came with; later ones return fonts
            // chosen here, which must not overwrite it.
            if (pOld == nullptr)
                pOld = p;
        }
        const CRect rcHeader = pGroup->header;
        if (m_pCaptionBack != nullptr && !m_pCaptionBack->IsNull())
            m_pCaptionBack->Draw(
                pDC->GetSafeHdc(),
                CRect(rcClient.left, rcHeader.top, rcClient.right,
                      rcHeader.top + m_pCaptionBack->GetHeight()),
                CRect(0, 0, m_pCaptionBack->GetWidth(), m_pCaptionBack->GetHeight()));
        pDC->SetTextColor(pSkin->GetAppColor("volume"));
        // Layout measured the caption in the small font but it is drawn in the normal one, so it
        // gets 30 px more room.
        CRect rcCaption(rcHeader.left, rcHeader.top, rcHeader.right + 30, rcHeader.bottom);
        pDC->DrawText(pGroup->name, &rcCaption, DT_SINGLELINE | DT_VCENTER | DT_LEFT);
        if (CFont* pFont = pSkin->GetAppFont("smalltext"))
            pDC->SelectObject(pFont);
        if (pGroup->name == blockxgcondition::kDimensionGroup && pExplain != nullptr &&
            !pExplain->IsNull())
            pExplain->Draw(pDC->GetSafeHdc(), m_rcExplain.left, m_rcExplain.top,
                           pExplain->GetWidth(), pExplain->GetHeight() / 4, 0, 0,
                           pExplain->GetWidth(), pExplain->GetHeight() / 4);
        for (auto& pItem : pGroup->items)
        {
            const CRect rc = pItem->rect;
            if (pGroup->mode == CCondGroupDisplay::MODE_SLIDER)
            {
                pDC->FillSolidRect(rc.left, rc.bottom - 2, rc.Width(), 1,
                                   pSkin->GetAppColor("border_line_dark"));
                pDC->FillSolidRect(rc.left, rc.bottom - 1, rc.Width(), 1,
                                   pSkin->GetAppColor("border_line_light"));
                continue;
            }
            // The state is set by MarkChosen and Reset; 1 stands for an item among the chosen
            // conditions.
            pDC->SetTextColor(
                pSkin->GetAppColor(pItem->state == 1 ? "stockname" : "not_main_theme_text"));
            CRect rcText = rc;
            pDC->DrawText(pItem->text, &rcText, DT_SINGLELINE | DT_VCENTER | DT_LEFT);
        }
    }
    if (pOld != nullptr)
        pDC->SelectObject(pOld);
    // Drawn last so that the bar lies above captions and items reaching under it.
    if (m_bScrollShown)
        m_scrollBar.Draw(pDC);
}

// Finds the item under a client point. Text items react only over the width of their text, slider
// items over the whole row. On false both output pointers are left untouched.
bool CBlockXGCondition::FindItemAt(CPoint pt, CCondGroupDisplay*& pGroup,
                                   CCondDisplay*& pItem) const
{
    for (const auto& g : m_groups)
        for (const auto& item : g->items)
            if (::PtInRect(&item->rect, pt))
            {
                pGroup = g.get();
                pItem = item.get();
                return true;
            }
    return false;
}

void CBlockXGCondition::HidePopup()
{
    CDlgPop& pop = CDlgPop::GetInstance();
    if (::IsWindow(pop.GetSafeHwnd()) && pop.IsWindowVisible())
        pop.Hide();
}

// Posts a message whose lParam is a heap CXGCondItem. A successful post hands the object to the
// receiver; with no page window or a failed post it is deleted here. Passing a pointer to
// something else in lParam would break that delete.
void CBlockXGCondition::PostToPage(UINT nMsg, WPARAM wParam, LPARAM lParam)
{
    HWND hPage = m_pPage != nullptr ? m_pPage->GetSafeHwnd() : nullptr;
    if (hPage == nullptr || !::PostMessage(hPage, nMsg, wParam, lParam))
        delete reinterpret_cast<CXGCondItem*>(lParam);
}

void CBlockXGCondition::MouseMove(UINT nFlags, CPoint pt)
{
    // Windows ends hover tracking once it has sent the hover message, so it is requested again on
    // each move.
    TrackMouseEventHover();
    if (m_bScrollShown && m_scrollBar.OnMouseMove(nFlags, pt))
        return;
    CCondGroupDisplay* pGroup = nullptr;
    CCondDisplay* pItem = nullptr;
    if (FindItemAt(pt, pGroup, pItem))
    {
        // Over an item of a pop-up group an open pop-up stays, and MouseHover replaces its
        // content; over other items, or none, it closes.
        if (pGroup->mode != CCondGroupDisplay::MODE_POPUP)
        {
            HidePopup();
            return;
        }
    }
    else
        HidePopup();
    if (::PtInRect(&m_rcExplain, pt))
        CFloatTipSet::ShowTip(CFloatTipSet::Instance, this, "", blockxgcondition::kExplainText,
                              &m_rcExplain, 68, CFloatTipSet::KIND_TITLED, "xg_dimension_explain");
}

void CBlockXGCondition::TrackMouseEventHover()
{
    // Hovering means resting for 300 ms.
    TRACKMOUSEEVENT tme{sizeof(tme), TME_LEAVE | TME_HOVER, m_hWnd, 300};
    ::TrackMouseEvent(&tme);
}

// Does nothing, so leaving the block does not close a pop-up from here.
void CBlockXGCondition::MouseLeave() {}

void CBlockXGCondition::MouseHover(UINT, CPoint pt)
{
    CCondGroupDisplay* pGroup = nullptr;
    CCondDisplay* pItem = nullptr;
    if (FindItemAt(pt, pGroup, pItem) && pGroup->mode == CCondGroupDisplay::MODE_POPUP)
    {
        CXGCondSet set;
        // In these groups the item text is itself the name of a set, unlike in click groups, where
        // the group caption is.
        if (!CXGCondManager::GetInstance().FindSet(pItem->text, set))
            return;
        CDlgPop& pop = CDlgPop::GetInstance();
        pop.SetOwners(m_pPage, this);
        pop.SetConditionSet(set);
        pop.SetSource(0, pItem->text);
        pop.ShowAt(pItem->rect, 13);
        return;
    }
    HidePopup();
}

void CBlockXGCondition::LButtonDown(UINT, CPoint pt)
{
    if (m_bScrollShown)
        m_scrollBar.OnLButtonDown(pt);
}

// Chooses the clicked condition on release. The item's state is not touched here; the highlight
// changes through MarkChosen.
void CBlockXGCondition::LButtonUp(UINT, CPoint pt)
{
    if (m_bScrollShown)
    {
        // Read before the flag is cleared: a thumb drag that ends above an item must not choose
        // that item.
        const bool bDragging = m_scrollBar.IsDragging();
        m_scrollBar.m_bDragging = 0;
        if (bDragging || ::PtInRect(&m_scrollBar.m_rc, pt))
            return;
    }
    CCondGroupDisplay* pGroup = nullptr;
    CCondDisplay* pItem = nullptr;
    if (!FindItemAt(pt, pGroup, pItem) || pGroup->mode != CCondGroupDisplay::MODE_CLICK)
        return;
    CXGCondSet set;
    if (!CXGCondManager::GetInstance().FindSet(pGroup->name, set))
        return;
    CXGCondItem item;
    if (!set.FindItem(set.m_strName, pItem->text, item))
        return;
    // The page receives its own copy, as the local item is gone before the posted message is
    // handled.
    PostToPage(WM_XG_CONDITION_CHOSEN, 0, reinterpret_cast<LPARAM>(new CXGCondItem(item)));
}

// Turns a released slider range into a condition carrying the two limits and posts it to the page.
// An unknown handle, set or condition ends it without a message.
void CBlockXGCondition::OnRangeChanged(HWND hSlider)
{
    CRangeSlider* pSlider = nullptr;
    for (auto& [strCaption, p] : m_sliders)
        if (p->GetSafeHwnd() == hSlider)
            pSlider = p.get();
    if (pSlider == nullptr)
        return;
    // Cuts to one decimal, where formatting alone would round: 3.47 becomes 34.7, then 34, then
    // 3.4, and not 3.5.
    const double dMin = std::trunc(pSlider->m_dLow * 10) / 10;
    const double dMax = std::trunc(pSlider->m_dHigh * 10) / 10;
    CXGCondSet set;
    if (!CXGCondManager::GetInstance().FindSet(pSlider->m_strName, set))
        return;
    CXGCondItem item;
    if (!set.FindItem(set.m_strName, pSlider->m_strUnit, item))
        return;
    CString str;
    str.Format("%.1f", dMin);
    item.SetValue1(str);
    str.Format("%.1f", dMax);
    item.SetValue2(str);
    if (m_pPage != nullptr)
        PostToPage(WM_XG_CONDITION_CHOSEN, 0, reinterpret_cast<LPARAM>(new CXGCondItem(item)));
}

// Handles the two slider messages: the released range, with the slider's handle in lParam, and the
// request for a background, with a CDC in wParam and a RECT in lParam.
LRESULT CBlockXGCondition::DoMessage(UINT nMsg, WPARAM wParam, LPARAM lParam)
{
    if (nMsg == WM_XG_RANGE_RELEASED)
    {
        OnRangeChanged(reinterpret_cast<HWND>(lParam));
        return 0;
    }
    if (nMsg == WM_XG_SLIDER_BACKGROUND)
    {
        auto* pDC = reinterpret_cast<CDC*>(wParam);
        const auto* pRect = reinterpret_cast<const RECT*>(lParam);
        if (pDC != nullptr && pRect != nullptr)
            pDC->FillSolidRect(0, 0, pRect->right - pRect->left, pRect->bottom - pRect->top,
                               CResourceManager::getInstance()->GetAppColor("qkt_blue"));
        return 0;
    }
    return CBlockWnd::DoMessage(nMsg, wParam, lParam);
}

LRESULT CBlockXGCondition::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_MOUSEWHEEL)
    {
        if (m_bScrollShown)
            m_scrollBar.OnMouseWheel(GET_WHEEL_DELTA_WPARAM(wParam));
        // The wheel message goes on to DefWindowProc, which passes it to the parent window,
        // whether or not the bar used it.
        return DefWindowProc(message, wParam, lParam);
    }
    return CBlockWnd::WindowProc(message, wParam, lParam);
}

void CBlockXGCondition::OnScroll(CScrollBarUI*, int nPos)
{
    // The bar counts downwards from 0 while the offset shifts the content upwards, hence the sign.
    m_nOffset = -nPos;
    Layout();
    if (::IsWindow(m_hWnd) && IsWindowVisible())
    {
        Invalidate(FALSE);
        // The sliders are windows of their own and are invalidated one by one beside the block.
        for (auto& [strCaption, pSlider] : m_sliders)
            pSlider->Invalidate(FALSE);
    }
}

// Highlights the items whose text occurs in the chosen set. Sliders not in it go back to the full
// span; those in it keep their current range, as no limits are read from the set.
void CBlockXGCondition::MarkChosen(const CXGCondSet& chosen)
{
    for (auto& pGroup : m_groups)
        for (auto& pItem : pGroup->items)
        {
            pItem->state = chosen.ContainsText(pItem->text) ? 1 : 0;
            if (::IsWindow(m_hWnd))
                InvalidateRect(&pItem->rect, TRUE);
        }
    for (auto& [strCaption, pSlider] : m_sliders)
        if (!chosen.ContainsText(strCaption))
        {
            pSlider->m_dLow = 0;
            pSlider->m_dHigh = 10;
            pSlider->NormalizeRange();
            pSlider->Invalidate(FALSE);
        }
}

// Clears the highlights and returns the sliders to 0 to 10 without posting anything to the page.
void CBlockXGCondition::Reset()
{
    for (auto& pGroup : m_groups)
        for (auto& pItem : pGroup->items)
            pItem->state = 0;
    for (auto& [strCaption, pSlider] : m_sliders)
    {
        pSlider->m_dLow = 0;
        pSlider->m_dHigh = 10;
        pSlider->NormalizeRange();
        pSlider->Invalidate(FALSE);
    }
    if (::IsWindow(m_hWnd))
    {
        // Two passes for the same reason as in SetRect: the first may only have reset the offset.
        if (Layout() == 1)
            Layout();
        Invalidate(FALSE);
    }
}

// Fetches the image pointers again from the resource manager. The block does not free them.
void CBlockXGCondition::LoadSkinImages()
{
    CResourceManager* pSkin = CResourceManager::getInstance();
    m_pCaptionBack = pSkin->GetAppImage("xuangu_condname_bk");
    m_scrollBar.m_pBack = pSkin->GetAppImage("window_scrollv_bk");
    m_scrollBar.m_pThumb = pSkin->GetAppImage("window_scrollv_thumb");
    m_scrollBar.m_pArrow1 = pSkin->GetAppImage("window_scrollv_up");
    m_scrollBar.m_pArrow2 = pSkin->GetAppImage("window_scrollv_down");
    m_scrollBar.m_pGrip = pSkin->GetAppImage("window_scrollv_mark");
    // The right edge stays and the left one follows the width of the new background image.
    if (m_scrollBar.m_pBack != nullptr && !m_scrollBar.m_pBack->IsNull())
        m_scrollBar.m_rc.left = m_scrollBar.m_rc.right - m_scrollBar.m_pBack->GetWidth();
}

// Also called by the constructor, when there are no sliders yet and no window to repaint.
void CBlockXGCondition::OnSkinChanged()
{
    LoadSkinImages();
    for (auto& [strCaption, pSlider] : m_sliders)
        pSlider->LoadSkin();
    CFloatTipSet::RebuildAll(CFloatTipSet::Instance);
    if (::IsWindow(m_hWnd) && IsWindowVisible())
        Invalidate(FALSE);
}
