/*
 * Keeps the chosen conditions as a list of entries and draws them as a wrapping strip of labels.
 * AddEntry and RemoveEntry change the list and then run Layout, which measures the labels, stores
 * each entry's text and icon rectangles, sizes the block and posts its height to the page. Draw
 * and LButtonUp use those stored rectangles, so a change of the list has to be followed by Layout.
 * A click on a delete icon leaves the list as it is and only posts a request, whereas the clear
 * button empties the list at once and tells the page.
 */
#include "screening/blocks/BlockXGSelectCondition.h"

#include "platform/win/gdi/Image.h"
#include "platform/wqframe/ResourceManager.h"
#include "screening/XGCondItem.h"
#include "screening/XGCondManager.h"
#include "screening/controls/XGMessages.h"

#include <cstdlib>
#include <new>

IMPLEMENT_DYNAMIC(CBlockXGSelectCondition, CBlockWnd)

namespace blockxgselcondition
{

constexpr const char* kCustomUnit = "自定义";
constexpr COLORREF kButtonText = 0x080808;
constexpr COLORREF kIconKey = 0x5E0305;

} // namespace blockxgselcondition

CBlockWnd* NewBlockXGSelectCondition(CPage* pPage, CPageItem* pItem)
{
    // Gives null when the allocation fails, so the caller has to test the result.
    return new (std::nothrow) CBlockXGSelectCondition(pPage, pItem);
}

CBlockXGSelectCondition::CBlockXGSelectCondition(CPage* pPage, CPageItem* pItem)
    : CBlockWnd(pPage, pItem), m_save(this), m_clear(this)
{
    m_save.SetText("保存");
    m_clear.SetText("清除");
    for (CButtonUI* pButton : {&m_save, &m_clear})
    {
        pButton->SetAttribute("text_mode", "center");
        for (const char* pszAttribute :
             {"text_font", "text_font_hover", "text_font_selected", "text_font_disable"})
            pButton->SetAttribute(pszAttribute, "smalltext");
    }
    m_save.SetClickHandler(this, &CBlockXGSelectCondition::OnSave);
    m_clear.SetClickHandler(this, &CBlockXGSelectCondition::OnClear);
    LoadSkinImages();
}

CBlockXGSelectCondition::~CBlockXGSelectCondition()
{
    ClearEntries();
    // The window goes first, while the buttons its handlers use still exist; the members are
    // destroyed only after this body.
    if (::IsWindow(m_hWnd))
        DestroyWindow();
}

// The image pointers are borrowed from the resource manager, so they are fetched again on a skin
// change and not deleted here. Layout and Draw test them for null.
void CBlockXGSelectCondition::LoadSkinImages()
{
    CResourceManager* pSkin = CResourceManager::getInstance();
    m_pDelete = pSkin->GetAppImage("xuangu_selcond_unit_del");
    m_pButton = pSkin->GetAppImage("xuangu_selcond_btn");
    for (CButtonUI* pButton : {&m_save, &m_clear})
    {
        pButton->SetAttribute("background_image", "xuangu_selcond_btn");
        pButton->OnSkinChanged();
        // Set after OnSkinChanged, so this colour holds whatever the button loaded there.
        pButton->SetTextColor(blockxgselcondition::kButtonText);
    }
}

void CBlockXGSelectCondition::OnSkinChanged()
{
    CBlockWnd::OnSkinChanged();
    LoadSkinImages();
    if (::IsWindow(m_hWnd) && IsWindowVisible())
        Invalidate(FALSE);
}

// Mode 0 keeps one value per category, mode 1 several. In mode 0, with "PE : 10" shown, adding PE
// 20 leaves just "PE : 20", and adding PE 20 once more leaves no PE entry. A custom range does not
// count as a repeat, so a new range takes the place of the old one.
int CBlockXGSelectCondition::AddEntry(const CXGCondItem& item)
{
    const CString strCate = item.GetCate();
    const CString strUnit = item.GetUnit();
    const bool bCustom = strUnit == blockxgselcondition::kCustomUnit;
    bool bAdd = true;
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it)
    {
        CCondDisplayExt& entry = **it;
        if (entry.name != strCate)
            continue;
        if (entry.text == strUnit && !bCustom)
            bAdd = false;
        if (item.m_cSelMode == 0 || (item.m_cSelMode == 1 && entry.text == strUnit))
        {
            // The erase invalidates both the iterator and the reference to the entry, so the loop
            // has to end here.
            m_entries.erase(it);
            break;
        }
    }
    if (bAdd)
    {
        auto pEntry = std::make_unique<CCondDisplayExt>();
        pEntry->name = strCate;
        pEntry->text = strUnit;
        if (!bCustom)
            pEntry->display.Format("%s : %s", strCate.GetString(), strUnit.GetString());
        else
        {
            // Scaling affects the label alone: with a scale of 100, the values 250 and 1000 show
            // as 2.5~10.0. A scale of 0 is taken as 1, which avoids a division by zero.
            int nScale = CXGCondManager::GetInstance().GetUnitScale(strCate);
            if (nScale == 0)
                nScale = 1;
            pEntry->display.Format("%s : %.1f~%.1f", strCate.GetString(),
                                   atof(item.GetValue1()) / nScale,
                                   atof(item.GetValue2()) / nScale);
        }
        m_entries.push_back(std::move(pEntry));
    }
    Layout();
    return bAdd ? 1 : 0;
}

// Mode 0 removes the category's first entry whatever its value, mode 1 needs the same value too,
// and higher modes remove nothing. The result is 1 even when no entry matched.
int CBlockXGSelectCondition::RemoveEntry(const CXGCondItem& item)
{
    if (item.m_cSelMode <= 1)
        for (auto it = m_entries.begin(); it != m_entries.end(); ++it)
            if ((*it)->name == item.GetCate() &&
                (item.m_cSelMode == 0 || (*it)->text == item.GetUnit()))
            {
                m_entries.erase(it);
                break;
            }
    Layout();
    return 1;
}

void CBlockXGSelectCondition::ClearEntries()
{
    m_entries.clear();
}

// The height goes to the block and to the page's layout item of the same name. The item is changed
// only if it holds this very block, so a namesake keeps its size.
void CBlockXGSelectCondition::ApplyHeight(bool bShown, int nHeight)
{
    SetFixedSize(nHeight);
    if (m_pPage != nullptr)
        if (CItemSet* pRoot = m_pPage->GetRootSet())
            if (CPageItem* pEntry = pRoot->FindItem(m_strName))
                if (pEntry->GetBlock() == this)
                    pEntry->SetFixedSize(nHeight);
    SetVisible(bShown ? TRUE : FALSE);
}

int CBlockXGSelectCondition::Layout()
{
    if (!::IsWindow(m_hWnd))
        return 0;
    CRect rc;
    GetClientRect(&rc);
    const int nIconWidth = m_pDelete != nullptr && !m_pDelete->IsNull() ? m_pDelete->GetWidth() : 0;
    // The icon is as high as a quarter of its image, and Draw takes the top quarter: an image of
    // 48 pixels gives an icon of 12.
    const int nIconHeight =
        m_pDelete != nullptr && !m_pDelete->IsNull() ? m_pDelete->GetHeight() / 4 : 0;
    int nLineStep = 8;
    int nLines = 0;
    if (CDC* pDC = GetDC())
    {
        CFont* pOld = nullptr;
        // This has to be the font Draw selects, because the widths measured here decide where each
        // icon follows its label.
        if (CFont* pFont = CResourceManager::getInstance()->GetAppFont("normaltext"))
            pOld = pDC->SelectObject(pFont);
        const int nTextHeight = pDC->GetTextExtent("我").cy;
        nLineStep = nTextHeight + 8;
        const int nIconRoom = nIconWidth + 15;
        const int nLeft = rc.left + 100;
        const int W = rc.right - nLeft;
        // 0 marks the start of a row; otherwise this is the right edge of the previous entry,
        // where the next one begins.
        int nPrevRight = 0;
        for (auto& pEntry : m_entries)
        {
            const int cx = pDC->GetTextExtent(pEntry->display).cx;
            if (nPrevRight + cx + nIconRoom >= W)
            {
                ++nLines;
                nPrevRight = 0;
            }
            const int nTop = rc.top + 5 + nLines * nLineStep;
            const int nBottom = nTop + nTextHeight;
            const int x = nPrevRight == 0 ? nLeft : nPrevRight;
            // Label, icon and a gap of 15 pixels form one entry: a label of 60 with an icon of 12
            // takes 87 pixels, the icon lying from 60 to 72.
            pEntry->rect = CRect(x, nTop, x + cx + nIconRoom, nBottom);
            const int c = (nTop + nBottom) / 2;
            pEntry->iconRect = CRect(x + cx, c - nIconHeight / 2, x + cx + nIconWidth,
                                     c - nIconHeight / 2 + nIconHeight);
            nPrevRight = pEntry->rect.right;
        }
        if (pOld != nullptr)
            pDC->SelectObject(pOld);
        ReleaseDC(pDC);
    }
    UpdateWindow();

    int nHeight = 0;
    if (m_entries.empty())
    {
        m_save.SetPos(CRect());
        m_clear.SetPos(CRect());
        ApplyHeight(false, 0);
    }
    else
    {
        // nLines counts row breaks, so one row gives 0; the 2 covers that row and the row of
        // buttons. With text 16 pixels high the step is 24 and a single row needs 24 * 2 + 10 =
        // 58.
        nHeight = nLineStep * (nLines + 2) + 10;
        const int w = m_pButton != nullptr && !m_pButton->IsNull() ? m_pButton->GetWidth() : 64;
        const int h4 =
            m_pButton != nullptr && !m_pButton->IsNull() ? m_pButton->GetHeight() / 4 : 22;
        // Measured from the present bottom edge, before ApplyHeight asks for the new height.
        // SetRect runs Layout again when the rectangle changes, and the buttons follow.
        const CRect rcClear(rc.right - 25 - w, rc.bottom - h4 - 5, rc.right - 25, rc.bottom - 5);
        m_clear.SetPos(rcClear);
        m_save.SetPos(CRect(rcClear.left - 10 - w, rcClear.top, rcClear.left - 10, rcClear.bottom));
        ApplyHeight(true, nHeight);
    }
    PostToPage(WM_XG_SELECTION_HEIGHT, static_cast<WPARAM>(nHeight), 0);
    return nHeight;
}

void CBlockXGSelectCondition::SetRect(const CRect& rc)
{
    // Copied before the base call, which may replace m_rect. Layout itself asks for a new height,
    // so an unchanged rectangle must not start it again.
    const CRect rcOld = m_rect;
    CBlockWnd::SetRect(rc);
    if (::IsWindow(m_hWnd) && IsVisible() && !rc.IsRectEmpty() && rc != rcOld)
        Layout();
}

// Only the remove request carries a heap record. If there is no page window or the post fails,
// nobody will receive it, so it is deleted here; after a successful post it must not be touched.
void CBlockXGSelectCondition::PostToPage(UINT nMsg, WPARAM wParam, LPARAM lParam)
{
    HWND hPage = m_pPage != nullptr ? m_pPage->GetSafeHwnd() : nullptr;
    if ((hPage == nullptr || !::PostMessage(hPage, nMsg, wParam, lParam)) &&
        nMsg == WM_XG_REMOVE_CONDITION)
        delete reinterpret_cast<CXGCondItem*>(lParam);
}

void CBlockXGSelectCondition::OnSave(CButtonUI*)
{
    PostToPage(WM_XG_SAVE_SELECTION, 0, 0);
}

void CBlockXGSelectCondition::OnClear(CButtonUI*)
{
    // ClearEntries does not lay out, so Layout follows to hide the block. Its height message of 0
    // is posted before the cleared message.
    ClearEntries();
    Layout();
    PostToPage(WM_XG_SELECTION_CLEARED, 0, 0);
}

void CBlockXGSelectCondition::LButtonDown(UINT nFlags, CPoint pt)
{
    m_save.OnLButtonDown(nFlags, pt);
    m_clear.OnLButtonDown(nFlags, pt);
}

void CBlockXGSelectCondition::LButtonUp(UINT nFlags, CPoint pt)
{
    for (auto& pEntry : m_entries)
        if (::PtInRect(&pEntry->iconRect, pt))
        {
            // The entry stays until RemoveEntry is called. The record carries just category and
            // value text, not the bounds of a custom range.
            auto* pItem = new CXGCondItem;
            pItem->SetCateUnit(pEntry->name, pEntry->text);
            PostToPage(WM_XG_REMOVE_CONDITION, 0, reinterpret_cast<LPARAM>(pItem));
            break;
        }
    m_save.OnLButtonUp(nFlags, pt);
    m_clear.OnLButtonUp(nFlags, pt);
}

void CBlockXGSelectCondition::Draw(CDC* pDC)
{
    CRect rc;
    GetClientRect(&rc);
    CResourceManager* pSkin = CResourceManager::getInstance();
    pDC->FillSolidRect(&rc, pSkin->GetAppColor("color_ex52"));
    CFont* pOld = nullptr;
    if (CFont* pFont = pSkin->GetAppFont("normaltext"))
        pOld = pDC->SelectObject(pFont);
    pDC->SetBkMode(TRANSPARENT);
    const COLORREF clrText = pSkin->GetAppColor("not_main_theme_text");
    pDC->SetTextColor(clrText);
    CRect rcTitle(rc.left, rc.top + 5, rc.right, rc.bottom);
    pDC->DrawText("  您已经选择：", &rcTitle, DT_LEFT | DT_TOP | DT_SINGLELINE);
    for (auto& pEntry : m_entries)
    {
        CRect rcEntry = pEntry->rect;
        pDC->SetTextColor(clrText);
        pDC->DrawText(pEntry->display, &rcEntry, DT_SINGLELINE | DT_VCENTER | DT_LEFT);
        // The part up to the colon is drawn again over the whole label in another colour. Both
        // start at the same left edge in the same font, so the letters coincide.
        const int nColon = pEntry->display.Find(':');
        if (nColon >= 0)
        {
            pDC->SetTextColor(pSkin->GetAppColor("stockname"));
            rcEntry = pEntry->rect;
            pDC->DrawText(pEntry->display.Left(nColon + 1), &rcEntry,
                          DT_SINGLELINE | DT_VCENTER | DT_LEFT);
        }
        if (m_pDelete != nullptr && !m_pDelete->IsNull())
        {
            const CRect& rcIcon = pEntry->iconRect;
            m_pDelete->TransparentBlt(pDC->GetSafeHdc(), rcIcon.left, rcIcon.top,
                                      m_pDelete->GetWidth(), m_pDelete->GetHeight() / 4, 0, 0,
                                      m_pDelete->GetWidth(), m_pDelete->GetHeight() / 4,
                                      blockxgselcondition::kIconKey);
        }
    }
    if (!m_entries.empty())
    {
        m_save.Paint(pDC);
        m_clear.Paint(pDC);
    }
    if (pOld != nullptr)
        pDC->SelectObject(pOld);
}
