/*
 * Shows the user's saved condition sets as a scrolling list of rows that unfold into their
 * conditions, and lets the user run, fold or delete a set. CreateRows makes a folded row for each
 * saved set, and a click or ShowSet fills a row through BuildEntries. Layout then places rows and
 * entries, UpdateScrollBar fits the bar, and Draw paints. Layout, hit tests and Draw share the
 * same rectangles, already shifted by m_nOffset, so a change to a row's entries or to the offset
 * needs a Layout. Runs and deletions are told to the page by posted messages.
 */
#include "screening/blocks/BlockUserXGCondition.h"

#include "platform/win/gdi/Image.h"
#include "platform/wqframe/ResourceManager.h"
#include "screening/XGCondManager.h"
#include "screening/XGUserCondManager.h"
#include "screening/controls/XGMessages.h"
#include "screening/dialogs/DlgPop.h"
#include "ui/dialogs/DlgWarning.h"

#include <algorithm>
#include <cstdlib>
#include <new>

IMPLEMENT_DYNAMIC(CBlockUserXGCondition, CBlockWnd)

BEGIN_MESSAGE_MAP(CBlockUserXGCondition, CBlockWnd)
ON_WM_CREATE()
END_MESSAGE_MAP()

namespace blockuserxgcondition
{

// DoMessage answers this message by building the rows anew from the saved sets.
constexpr UINT kUserDataLoaded = 3178;
// The colour that DrawIcon leaves out as transparent. A COLORREF holds blue, green, red from the
// high byte down, so this is red 0x05, green 0x03, blue 0x5E.
constexpr COLORREF kIconKey = 0x5E0305;
constexpr const char* kPatternCategory = "形态条件";
constexpr const char* kCustomUnit = "自定义";
constexpr int kScrollWidth = 16;

// One caption of an unfolded row and the conditions gathered under it. The pointers refer to
// string literals, which live as long as the program.
struct CategorySpec
{
    const char* pszCaption;
    std::vector<const char*> conditions;
};

// The constructor turns this table round into a map from condition to caption. The names must
// equal the items' m_strCate exactly: a single condition missing here makes BuildEntries refuse
// the whole set that uses it.
const std::vector<CategorySpec>& Categories()
{
    static const std::vector<CategorySpec> s_categories = {
        {"形态条件", {"形态条件"}},
        {"选择范围", {"市场", "行业", "地区", "概念"}},
        {"股本结构", {"总股本", "流通股本", "总市值", "流通市值"}},
        {"估值成长", {"市盈率", "市净率", "净资产收益率", "每股收益", "破净资产"}},
        {"机构资金",
         {"大单比率", "主力强买", "主力净买", "净买占比", "股东人(户)数", "主力增仓榜",
          "今日阴线且资金流入", "大单比率连续递增", "超级资金趋势向上"}},
        {"技术走势",
         {"股价", "涨跌幅", "换手率", "量比", "股价创阶段新高", "股价创阶段新低", "持续放量",
          "成交地量"}},
        {"综合评级", {"综合评级"}},
        {"六维单选", {"公司运营", "消息评测", "行业背景", "个股走势", "板块走势", "机构动向"}},
    };
    return s_categories;
}

// A missing image counts as 0 wide, which callers use to skip it or to get an empty zone.
int ImageWidth(CImage* pImage)
{
    return pImage != nullptr && !pImage->IsNull() ? pImage->GetWidth() : 0;
}

// Draws the first of an image's nFrames stacked frames, centred on the row vertically.
void DrawIcon(CDC* pDC, CImage* pImage, int nFrames, int x, const RECT& rcRow)
{
    if (pImage == nullptr || pImage->IsNull())
        return;
    const int cx = pImage->GetWidth();
    // The height of one frame: an image 64 high with 4 frames gives 16, and in a row 30 high it is
    // drawn 7 below the row's top.
    const int cy = pImage->GetHeight() / nFrames;
    const int y = rcRow.top + (rcRow.bottom - rcRow.top - cy) / 2;
    pImage->TransparentBlt(pDC->GetSafeHdc(), x, y, cx, cy, 0, 0, cx, cy, kIconKey);
}

} // namespace blockuserxgcondition

// Gives null when there is no memory for the object, as new is called with nothrow.
CBlockWnd* NewBlockUserXGCondition(CPage* pPage, CPageItem* pItem)
{
    return new (std::nothrow) CBlockUserXGCondition(pPage, pItem);
}

// Only the icons and the category map are set up here; what needs a window waits for OnCreate.
CBlockUserXGCondition::CBlockUserXGCondition(CPage* pPage, CPageItem* pItem)
    : CBlockWnd(pPage, pItem)
{
    m_scrollBar.m_bVisible = 0;
    for (const blockuserxgcondition::CategorySpec& spec : blockuserxgcondition::Categories())
        for (const char* pszCondition : spec.conditions)
            m_categories[pszCondition] = spec.pszCaption;
    LoadSkinImages();
}

CBlockUserXGCondition::~CBlockUserXGCondition()
{
    // The popup is shared and was given this block by SetOwners in MouseHover, so it must drop the
    // pointer before the block is gone.
    CDlgPop::ForgetOwner(this);
    m_rows.clear();
    if (::IsWindow(m_hWnd))
        DestroyWindow();
}

int CBlockUserXGCondition::OnCreate(LPCREATESTRUCT lpCreateStruct)
{
    if (CBlockWnd::OnCreate(lpCreateStruct) == -1)
        return -1;
    // The bar has no window of its own here: it works on this block's window and reports a new
    // position through OnScroll.
    m_scrollBar.m_hWnd = m_hWnd;
    m_scrollBar.m_pListener = this;
    return 0;
}

// Empty for a condition that is not in the table, which BuildEntries takes as a refusal.
CString CBlockUserXGCondition::CategoryOf(const CString& strCondition) const
{
    const auto it = m_categories.find(strCondition);
    return it == m_categories.end() ? CString() : it->second;
}

void CBlockUserXGCondition::LoadSkinImages()
{
    CResourceManager* pSkin = CResourceManager::getInstance();
    m_pDelete = pSkin->GetAppImage("xuangu_selcond_unit_del");
    m_pFolded = pSkin->GetAppImage("xuangu_folder_plus");
    m_pUnfolded = pSkin->GetAppImage("xuangu_folder_minus");
}

// Does nothing before the window exists. The scroll bar's images are set only here, while the
// block's own icons were already loaded by the constructor.
void CBlockUserXGCondition::OnSkinChanged()
{
    if (!::IsWindow(m_hWnd))
        return;
    LoadSkinImages();
    CResourceManager* pSkin = CResourceManager::getInstance();
    m_scrollBar.m_pBack = pSkin->GetAppImage("window_scrollv_bk");
    m_scrollBar.m_pThumb = pSkin->GetAppImage("window_scrollv_thumb");
    m_scrollBar.m_pArrow1 = pSkin->GetAppImage("window_scrollv_up");
    m_scrollBar.m_pArrow2 = pSkin->GetAppImage("window_scrollv_down");
    m_scrollBar.m_pGrip = pSkin->GetAppImage("window_scrollv_mark");
    // The right edge stays and the left one moves, so the bar takes the width of its background;
    // without an image the old width stays.
    if (const int nWidth = blockuserxgcondition::ImageWidth(m_scrollBar.m_pBack))
        m_scrollBar.m_rc.left = m_scrollBar.m_rc.right - nWidth;
    if (IsWindowVisible())
        Invalidate(FALSE);
}

// Throws away the old rows with their entries, so every set is folded again. With no window or an
// empty client area the list stays empty, and SetRect tries again at the next size.
void CBlockUserXGCondition::CreateRows()
{
    m_rows.clear();
    if (!::IsWindow(m_hWnd))
        return;
    CRect rc;
    GetClientRect(&rc);
    if (rc.IsRectEmpty())
        return;
    int y = rc.top;
    for (const CXGCondSet& set : CXGUserCondManager::GetInstance().GetSets())
    {
        auto pRow = std::make_unique<CCondGroupDisplay>();
        pRow->name = set.m_strName;
        pRow->header = CRect(rc.left, y, rc.right, y + kRowHeight);
        // A folded row has an items area of no height, so its bottom is also the header's bottom,
        // where the next row starts.
        pRow->itemsArea = CRect(rc.left, y + kRowHeight, rc.right, y + kRowHeight);
        y += kRowHeight;
        m_rows.push_back(std::move(pRow));
    }
}

// The rectangle has to be set before UpdateThumb, which works out the thumb for it.
void CBlockUserXGCondition::PlaceScrollBar(const CRect& rcClient)
{
    m_scrollBar.SetRect(CRect(rcClient.right - blockuserxgcondition::kScrollWidth, rcClient.top,
                              rcClient.right, rcClient.bottom));
    m_scrollBar.UpdateThumb();
}

// Takes the bottom of the last row as it stands now, scrolled. When the bar is not needed it
// resets the offset but does not move the rows; that is left to the caller.
void CBlockUserXGCondition::ApplyScrollRule(int nContentBottom)
{
    if (!::IsWindow(m_hWnd))
        return;
    CRect rc;
    GetClientRect(&rc);
    // The offset is zero or negative, so taking it away undoes the scrolling: a bottom of 300 at
    // offset -40 means 340 of content. In a client area 200 high the bar is needed, with a range
    // of 140.
    const bool bNeeded = nContentBottom - m_nOffset > rc.Height();
    if (bNeeded != m_bScrollShown)
    {
        m_bScrollShown = bNeeded;
        m_scrollBar.m_bVisible = bNeeded ? 1 : 0;
        InvalidateRect(&m_scrollBar.m_rc, FALSE);
    }
    if (!bNeeded)
    {
        m_nOffset = 0;
        return;
    }
    const int nMax = nContentBottom - m_nOffset - rc.Height();
    if (m_scrollBar.m_si.nMax != nMax)
    {
        m_scrollBar.m_si.nMax = nMax;
        m_scrollBar.m_si.nPage = static_cast<UINT>(rc.Height());
    }
    PlaceScrollBar(rc);
}

void CBlockUserXGCondition::Reload()
{
    CreateRows();
    ApplyScrollRule(m_rows.empty() ? 0 : m_rows.back()->itemsArea.bottom);
}

// The block may get its window before it has a usable size, so this is also where the rows are
// first made.
void CBlockUserXGCondition::SetRect(const CRect& rc)
{
    CBlockWnd::SetRect(rc);
    if (!::IsWindow(m_hWnd))
        return;
    if (m_rows.empty())
    {
        Reload();
        return;
    }
    // Rows span the block: a wider or narrower block takes them along, so that the delete
    // icon at the right end stays inside.
    CRect rcClient;
    GetClientRect(&rcClient);
    // Rows share the same right edge, so the first one stands for all of them.
    if (!rcClient.IsRectEmpty() && m_rows.front()->header.right != rcClient.right)
    {
        for (auto& pRow : m_rows)
        {
            pRow->header.left = pRow->itemsArea.left = rcClient.left;
            pRow->header.right = pRow->itemsArea.right = rcClient.right;
        }
        // The width decides where entries wrap, so the lines and the heights of unfolded rows must
        // be worked out again.
        Layout(0);
    }
    const int nOffset = m_nOffset;
    ApplyScrollRule(m_rows.back()->itemsArea.bottom);
    // A block grown past its content drops the bar: the rows scrolled out of sight come back.
    if (m_nOffset != nOffset)
        Layout(0);
}

// Appends to row.items and does not clear them, so the caller passes a row without entries.
// Returns false with the row untouched when an item has no category.
bool CBlockUserXGCondition::BuildEntries(const CXGCondSet& set, CCondGroupDisplay& row) const
{
    // All categories are looked up before anything is built; this is what makes the refusal leave
    // no half-filled row.
    std::vector<CString> categories;
    for (const CXGCondItem& item : set.m_arrItems)
    {
        const CString strCategory = CategoryOf(item.m_strCate);
        if (strCategory.IsEmpty())
            return false;
        categories.push_back(strCategory);
    }
    std::vector<std::unique_ptr<CCondDisplayExt>> entries;
    std::vector<bool> shown(categories.size(), false);
    CXGCondManager& catalogue = CXGCondManager::GetInstance();
    // Groups by category in order of first appearance. Items of categories A, B, A give caption A,
    // items 1 and 3, caption B, item 2; "shown" keeps item 3 from starting a second group.
    for (size_t first = 0; first < categories.size(); ++first)
    {
        if (shown[first])
            continue;
        const CString& strCategory = categories[first];
        auto pCaption = std::make_unique<CCondDisplayExt>();
        pCaption->name = strCategory;
        entries.push_back(std::move(pCaption));
        for (size_t i = first; i < categories.size(); ++i)
        {
            if (categories[i] != strCategory)
                continue;
            shown[i] = true;
            const CXGCondItem& item = set.m_arrItems[i];
            auto pEntry = std::make_unique<CCondDisplayExt>();
            // Pattern items get no name, since their category is the caption already above them;
            // only the unit is shown.
            if (strCategory != blockuserxgcondition::kPatternCategory)
            {
                pEntry->name = item.m_strCate;
                if (item.m_strUnit == blockuserxgcondition::kCustomUnit)
                {
                    int nScale = catalogue.GetUnitScale(item.m_strCate);
                    // A scale of 0 would divide by zero. With a scale of 100, stored limits "1250"
                    // and "3000" are shown as "12.5~30.0".
                    if (nScale == 0)
                        nScale = 1;
                    pEntry->text.Format("%.1f~%.1f", atof(item.m_strValue1) / nScale,
                                        atof(item.m_strValue2) / nScale);
                }
                else
                    pEntry->text = item.m_strUnit;
            }
            else
                pEntry->text = item.m_strUnit;
            entries.push_back(std::move(pEntry));
        }
    }
    // Makes "name:text" out of both parts, or the single part without a colon. Captions have a
    // name and no text, and Layout and Draw tell them apart by that.
    for (auto& pEntry : entries)
    {
        if (pEntry->name.IsEmpty())
            pEntry->display = pEntry->text;
        else if (pEntry->text.IsEmpty())
            pEntry->display = pEntry->name;
        else
            pEntry->display = pEntry->name + ":" + pEntry->text;
        row.items.push_back(std::move(pEntry));
    }
    return true;
}

// Places the rows from nStartRow down and the entries inside them, then repaints. Rows above are
// not touched, so their rectangles must already be right; row 0 as the start does everything.
void CBlockUserXGCondition::Layout(int nStartRow)
{
    // Layout(0) on an empty list ends here too, and the repaint clears what was shown before.
    if (!::IsWindow(m_hWnd) || nStartRow < 0 || nStartRow >= static_cast<int>(m_rows.size()))
    {
        RepaintNow();
        return;
    }
    CRect rcClient;
    GetClientRect(&rcClient);
    CDC* pDC = GetDC();
    if (pDC == nullptr)
        return;
    CFont* pOld = nullptr;
    // Widths depend on the font, so this must be the one in which Draw writes the entries.
    if (CFont* pFont = CResourceManager::getInstance()->GetAppFont("smalltext"))
        pOld = pDC->SelectObject(pFont);
    // Only row 0 takes the offset; the other rows follow from the bottom of the one before. A
    // start further down relies on a header top that already includes the offset.
    int y = nStartRow == 0 ? rcClient.top + m_nOffset : m_rows[nStartRow]->header.top;
    for (size_t r = static_cast<size_t>(nStartRow); r < m_rows.size(); ++r)
    {
        CCondGroupDisplay& row = *m_rows[r];
        const int nHeight = row.header.bottom - row.header.top;
        row.header.top = y;
        row.header.bottom = y + nHeight;
        const int left = row.header.left;
        int nLines = 0;
        int nPrevRight = 0;
        bool bAfterCaption = false;
        for (auto& pItem : row.items)
        {
            auto* pEntry = static_cast<CCondDisplayExt*>(pItem.get());
            const int cx = pDC->GetTextExtent(pEntry->display).cx;
            // A caption opens a new line at indent 20; the first value after it stays on that line
            // at indent 77.
            const bool bCaption = pEntry->text.IsEmpty();
            int x = 0;
            if (bCaption)
            {
                ++nLines;
                x = left + 20;
            }
            else if (bAfterCaption || nLines == 0)
            {
                nLines = std::max(nLines, 1);
                x = left + 77;
            }
            else if (row.header.right < nPrevRight + cx + 30)
            {
                ++nLines;
                x = left + 77;
            }
            else
                x = nPrevRight + 30;
            const int nLineTop = row.header.bottom + (nLines - 1) * kLineHeight;
            pEntry->rect = CRect(x, nLineTop, x + cx, nLineTop + kLineHeight);
            if (!bCaption)
                nPrevRight = x + cx;
            bAfterCaption = bCaption;
        }
        // The area is as high as its lines, and a row without entries gets none, which pulls the
        // rows below up again.
        row.itemsArea = CRect(left, row.header.bottom, row.header.right,
                              row.header.bottom + kLineHeight * nLines);
        y = row.itemsArea.bottom;
    }
    if (pOld != nullptr)
        pDC->SelectObject(pOld);
    ReleaseDC(pDC);
    RepaintNow();
}

// Call after Layout, as it measures the rows where they stand. Unlike ApplyScrollRule it lays the
// rows out itself when the bar goes away.
void CBlockUserXGCondition::UpdateScrollBar()
{
    if (!::IsWindow(m_hWnd))
        return;
    CRect rc;
    GetClientRect(&rc);
    // Measured from the first header to the last bottom, so the offset cancels out: -40 to 300 and
    // 0 to 340 are both 340. In a client area 200 high the overflow is 140, the furthest scroll
    // position.
    const int nContent =
        m_rows.empty() ? 0 : m_rows.back()->itemsArea.bottom - m_rows.front()->header.top;
    const int nOverflow = nContent - rc.Height();
    const bool bNeeded = nOverflow > 0;
    if (bNeeded != m_bScrollShown)
    {
        m_bScrollShown = bNeeded;
        m_scrollBar.m_bVisible = bNeeded ? 1 : 0;
        InvalidateRect(&m_scrollBar.m_rc, FALSE);
    }
    if (!bNeeded)
    {
        m_nOffset = 0;
        Layout(0);
        return;
    }
    if (m_scrollBar.m_si.nMax != nOverflow)
    {
        m_scrollBar.m_si.nMax = nOverflow;
        m_scrollBar.m_si.nPage = static_cast<UINT>(rc.Height());
    }
    PlaceScrollBar(rc);
}

// UpdateWindow paints before returning and does not wait for the message queue. A hidden block is
// left alone.
void CBlockUserXGCondition::RepaintNow()
{
    if (::IsWindow(m_hWnd) && IsWindowVisible())
    {
        Invalidate(FALSE);
        UpdateWindow();
    }
}

// Selects and unfolds the first row of the set's name, using the conditions passed in and not the
// saved ones. A name without a row changes nothing.
void CBlockUserXGCondition::ShowSet(const CXGCondSet& set)
{
    for (size_t i = 0; i < m_rows.size(); ++i)
    {
        CCondGroupDisplay& row = *m_rows[i];
        if (row.name != set.m_strName)
            continue;
        m_nSelected = static_cast<int>(i);
        // Cleared first because BuildEntries appends. If it then refuses the set, the row stays
        // without entries.
        row.items.clear();
        BuildEntries(set, row);
        Layout(static_cast<int>(i));
        UpdateScrollBar();
        return;
    }
}

// Adds a folded row for the newest saved set only, so the earlier sets must already have their
// rows.
void CBlockUserXGCondition::AppendLatest()
{
    CXGCondSet set;
    if (!CXGUserCondManager::GetInstance().GetLastSet(set) || !::IsWindow(m_hWnd))
        return;
    CRect rc;
    GetClientRect(&rc);
    if (rc.IsRectEmpty())
        return;
    // The last bottom already includes the offset, so the new row fits on in a scrolled list
    // without a Layout.
    const int y = m_rows.empty() ? rc.top : m_rows.back()->itemsArea.bottom;
    auto pRow = std::make_unique<CCondGroupDisplay>();
    pRow->name = set.m_strName;
    pRow->header = CRect(rc.left, y, rc.right, y + kRowHeight);
    pRow->itemsArea = CRect(rc.left, y + kRowHeight, rc.right, y + kRowHeight);
    m_rows.push_back(std::move(pRow));
    UpdateScrollBar();
    RepaintNow();
}

LRESULT CBlockUserXGCondition::DoMessage(UINT nMsg, WPARAM, LPARAM)
{
    if (nMsg == blockuserxgcondition::kUserDataLoaded)
    {
        Reload();
        if (::IsWindow(m_hWnd) && IsWindowVisible())
            Invalidate(FALSE);
    }
    return 0;
}

// Must cover the place where Draw puts the delete icon. With the right edge at 400 the zone is 375
// to 400, or 363 to 388 while the scroll bar is shown.
CRect CBlockUserXGCondition::DeleteZone(const CCondGroupDisplay& row) const
{
    const int R = m_bScrollShown ? row.header.right - 12 : row.header.right;
    return CRect(R - 25, row.header.top, R, row.header.bottom);
}

// The same 8 from the left as the icon in Draw. Without the image the zone has no width and cannot
// be hit, so a click there counts as one on the header.
CRect CBlockUserXGCondition::FolderZone(const CCondGroupDisplay& row) const
{
    const int x = row.header.left + 8;
    return CRect(x, row.header.top, x + blockuserxgcondition::ImageWidth(m_pFolded),
                 row.header.bottom);
}

// A posted WM_XG_SAVED_SET_SOURCE carries a CString from the heap, which passes to the receiver.
// If there is no page or the post fails, it is deleted here; for another message lParam is no such
// pointer and is left alone.
void CBlockUserXGCondition::PostToPage(UINT nMsg, WPARAM wParam, LPARAM lParam)
{
    HWND hPage = m_pPage != nullptr ? m_pPage->GetSafeHwnd() : nullptr;
    if ((hPage == nullptr || !::PostMessage(hPage, nMsg, wParam, lParam)) &&
        nMsg == WM_XG_SAVED_SET_SOURCE)
        delete reinterpret_cast<CString*>(lParam);
}

// The name is copied to the heap because the message is handled later, when the row it came from
// may be gone.
void CBlockUserXGCondition::PostRun(const CString& strName)
{
    PostToPage(WM_XG_SAVED_SET_SOURCE, 1, reinterpret_cast<LPARAM>(new CString(strName)));
}

void CBlockUserXGCondition::LButtonDown(UINT, CPoint pt)
{
    if (m_bScrollShown)
        m_scrollBar.OnLButtonDown(pt);
}

void CBlockUserXGCondition::LButtonUp(UINT, CPoint pt)
{
    if (m_bScrollShown)
    {
        // Read before the flag is cleared: a release that ends a drag belongs to the bar wherever
        // the pointer is, and must not click the row under it.
        const bool bDragging = m_scrollBar.IsDragging();
        m_scrollBar.m_bDragging = 0;
        if (bDragging || ::PtInRect(&m_scrollBar.m_rc, pt))
            return;
    }
    int nRow = -1;
    for (size_t i = 0; i < m_rows.size() && nRow < 0; ++i)
        if (::PtInRect(&m_rows[i]->header, pt))
            nRow = static_cast<int>(i);
    if (nRow < 0)
        return;
    CCondGroupDisplay& row = *m_rows[nRow];
    const CRect rcDelete = DeleteZone(row);
    // Only the selected row shows the delete icon, so in another row the same spot is an ordinary
    // click on the header.
    if (nRow == m_nSelected && rcDelete.PtInRect(pt))
    {
        CDlgWarning warning(this);
        warning.SetText("是否要删除该自定义条件？");
        if (warning.DoModal() != IDOK)
            return;
        PostToPage(WM_XG_CLEAR_USER_SET, 0, 0);
        // The saved set goes before the row, since row.name lives in the row that the next line
        // destroys.
        CXGUserCondManager::GetInstance().RemoveSet(row.name);
        m_rows.erase(m_rows.begin() + nRow);
        Layout(0);
        UpdateScrollBar();
        m_nSelected = -1;
        return;
    }
    m_nSelected = nRow;
    // A click anywhere on a folded header unfolds and runs the set. On an unfolded one the folder
    // icon folds it, and the rest of the header runs it again.
    if (!IsUnfolded(row))
    {
        CXGCondSet set;
        // The set is fetched at the moment of the click, so the row shows the conditions as last
        // saved. If it is no longer there, nothing is posted.
        if (CXGUserCondManager::GetInstance().FindSet(row.name, set))
        {
            BuildEntries(set, row);
            PostRun(row.name);
        }
    }
    else if (FolderZone(row).PtInRect(pt))
        row.items.clear();
    else
        PostRun(row.name);
    // Rows above keep their places, so the layout can start at the clicked one.
    Layout(nRow);
    UpdateScrollBar();
}

// The cast relies on BuildEntries, which puts only CCondDisplayExt objects into a row. The pointer
// is good until the row's entries are cleared or rebuilt.
CCondDisplayExt* CBlockUserXGCondition::EntryAt(CPoint pt) const
{
    for (const auto& pRow : m_rows)
        for (const auto& pItem : pRow->items)
            if (::PtInRect(&pItem->rect, pt))
                return static_cast<CCondDisplayExt*>(pItem.get());
    return nullptr;
}

void CBlockUserXGCondition::HidePopup()
{
    CDlgPop& pop = CDlgPop::GetInstance();
    if (::IsWindow(pop.GetSafeHwnd()) && pop.IsWindowVisible())
        pop.Hide();
}

void CBlockUserXGCondition::MouseMove(UINT nFlags, CPoint pt)
{
    // Windows sends one hover per request, so it is asked for again at each move; the pointer must
    // then rest for 300 milliseconds.
    TRACKMOUSEEVENT tme{sizeof(tme), TME_LEAVE | TME_HOVER, m_hWnd, 300};
    ::TrackMouseEvent(&tme);
    if (m_bScrollShown)
    {
        const bool bDragging = m_scrollBar.IsDragging();
        m_scrollBar.OnMouseMove(nFlags, pt);
        // While the thumb is dragged the pointer may cross entries, and these moves must not
        // affect the popup.
        if (bDragging)
            return;
    }
    if (EntryAt(pt) == nullptr)
        HidePopup();
}

void CBlockUserXGCondition::MouseLeave() {}

void CBlockUserXGCondition::MouseHover(UINT, CPoint pt)
{
    for (const auto& pRow : m_rows)
        for (const auto& pItem : pRow->items)
        {
            if (!::PtInRect(&pItem->rect, pt))
                continue;
            const auto* pEntry = static_cast<const CCondDisplayExt*>(pItem.get());
            CXGCondSet set;
            // Looks in the catalogue and not in the user's sets: the popup offers the choices of
            // the condition under the pointer, found by the entry's name.
            if (!CXGCondManager::GetInstance().FindSet(pEntry->name, set))
                return;
            CDlgPop& pop = CDlgPop::GetInstance();
            pop.SetOwners(m_pPage, this);
            pop.SetConditionSet(set);
            // Passes the row's name along, so that the popup knows which saved set the entry
            // belongs to.
            pop.SetSource(1, pRow->name);
            pop.ShowAt(pItem->rect, 10);
            return;
        }
    HidePopup();
}

// The wheel is taken out here and goes on to DefWindowProc without passing through
// CBlockWnd::WindowProc. It moves the list only while the bar is shown.
LRESULT CBlockUserXGCondition::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_MOUSEWHEEL)
    {
        if (m_bScrollShown)
            m_scrollBar.OnMouseWheel(GET_WHEEL_DELTA_WPARAM(wParam));
        return DefWindowProc(message, wParam, lParam);
    }
    return CBlockWnd::WindowProc(message, wParam, lParam);
}

void CBlockUserXGCondition::OnScroll(CScrollBarUI*, int nPos)
{
    // Positions count down from the top and the offset is their negative: position 120 puts the
    // first header 120 above the client area. The content height is unaffected, so UpdateScrollBar
    // keeps the same range.
    m_nOffset = -nPos;
    Layout(0);
    UpdateScrollBar();
    if (::IsWindow(m_hWnd) && IsWindowVisible())
        Invalidate(FALSE);
}

// Paints from the rectangles Layout left behind and measures nothing itself.
void CBlockUserXGCondition::Draw(CDC* pDC)
{
    CRect rcClient;
    GetClientRect(&rcClient);
    CResourceManager* pSkin = CResourceManager::getInstance();
    pDC->FillSolidRect(&rcClient, pSkin->GetAppColor("qkt_blue"));
    CFont* pOld = nullptr;
    CFont* pSmall = pSkin->GetAppFont("smalltext");
    if (pSmall != nullptr)
        pOld = pDC->SelectObject(pSmall);
    pDC->SetBkMode(TRANSPARENT);
    const COLORREF clrRed = pSkin->GetAppColor("qkt_red");
    for (size_t i = 0; i < m_rows.size(); ++i)
    {
        const CCondGroupDisplay& row = *m_rows[i];
        const CRect rcHeader = row.header;
        // The name starts 25 in, to the right of the folder icon that is drawn at 8.
        CRect rcText(rcHeader.left + 25, rcHeader.top, rcHeader.right, rcHeader.bottom);
        if (static_cast<int>(i) == m_nSelected)
        {
            pDC->SetTextColor(pSkin->GetAppColor("stockname"));
            CFont* pBold = pSkin->GetAppFont("smalltextb");
            CFont* pPrev = pBold != nullptr ? pDC->SelectObject(pBold) : nullptr;
            pDC->DrawText(row.name, &rcText, DT_SINGLELINE | DT_VCENTER | DT_LEFT);
            if (pPrev != nullptr)
                pDC->SelectObject(pPrev);
            // The offsets 37 and 25 are the left edge of DeleteZone with and without the scroll
            // bar; change them together.
            blockuserxgcondition::DrawIcon(pDC, m_pDelete, 4,
                                           rcHeader.right - (m_bScrollShown ? 37 : 25), rcHeader);
        }
        else
        {
            pDC->SetTextColor(pSkin->GetAppColor("not_main_theme_text"));
            pDC->DrawText(row.name, &rcText, DT_SINGLELINE | DT_VCENTER | DT_LEFT);
        }
        // The line between two rows is a dark and a light pixel row at the top of the lower one,
        // so the first row has none.
        if (i > 0)
        {
            const int nWidth = rcClient.Width() - 5;
            pDC->FillSolidRect(rcClient.left, rcHeader.top, nWidth, 1,
                               pSkin->GetAppColor("border_line_dark"));
            pDC->FillSolidRect(rcClient.left, rcHeader.top + 1, nWidth, 1,
                               pSkin->GetAppColor("border_line_light"));
        }
        if (IsUnfolded(row))
        {
            const int x0 = rcHeader.left + 25;
            const int b = rcHeader.bottom;
            // A small triangle pointing up from the items area into the header. With the header's
            // left at 0 and its bottom at 30, the corners are (39,30), (44,25) and (49,30).
            const POINT pts[3] = {{x0 + 14, b}, {x0 + 19, b - 5}, {x0 + 24, b}};
            CPen pen(PS_SOLID, 1, clrRed);
            CBrush brush(clrRed);
            CPen* pOldPen = pDC->SelectObject(&pen);
            CBrush* pOldBrush = pDC->SelectObject(&brush);
            pDC->Polygon(pts, 3);
            // The old pen and brush must be back in the DC before the local ones are destroyed at
            // the end of the block.
            pDC->SelectObject(pOldBrush);
            pDC->SelectObject(pOldPen);
            pDC->FillSolidRect(CRect(row.itemsArea.left + 5, row.itemsArea.top, row.itemsArea.right,
                                     row.itemsArea.bottom),
                               clrRed);
            const COLORREF clrCaption = pSkin->GetAppColor("stockcode");
            const COLORREF clrValue = pSkin->GetAppColor("not_main_theme_text");
            for (const auto& pItem : row.items)
            {
                const auto* pEntry = static_cast<const CCondDisplayExt*>(pItem.get());
                pDC->SetTextColor(pEntry->text.IsEmpty() ? clrCaption : clrValue);
                CRect rcEntry = pEntry->rect;
                pDC->DrawText(pEntry->display, &rcEntry, DT_SINGLELINE | DT_VCENTER | DT_LEFT);
            }
        }
        blockuserxgcondition::DrawIcon(pDC, IsUnfolded(row) ? m_pUnfolded : m_pFolded, 1,
                                       rcHeader.left + 8, rcHeader);
    }
    if (pOld != nullptr)
        pDC->SelectObject(pOld);
    // Drawn last, because the rows reach the full width and would otherwise cover the bar.
    if (m_bScrollShown)
        m_scrollBar.Draw(pDC);
}
