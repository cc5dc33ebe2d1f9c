/*
 * Puts a previous button, a row of page tabs and a next button in the middle of an area the host
 * sets, and shows them only when there is more than one page. SetArea merely stores the rectangle,
 * so it has to come before SetPageCount, which rebuilds the tabs and ends in Layout, or be
 * followed by a Layout call. Layout also stores the two button rectangles by which presses and
 * releases are later routed.
 */
#include "news/NewsPager.h"

#include <utility>

namespace newspager
{
// Width of one page-number tab, height of the strip, and the buttons' span beside it.
constexpr int kTabWidth = 20;
constexpr int kTabHeight = 20;
// Both distances count from the edge of the tab row, so a button is 70 - 25 = 45 pixels wide.
constexpr int kButtonNear = 25;
constexpr int kButtonFar = 70;

CString ParamOf(const PageParamMap& params, const char* pszKey)
{
    const auto it = params.find(pszKey);
    return it == params.end() ? CString() : it->second;
}
} // namespace newspager

CNewsPage::CNewsPage(CWnd* pHost, Callbacks callbacks) : m_tabs(pHost), m_prev(pHost), m_next(pHost)
{
    // An empty function gets no handler: calling an empty std::function would throw on the click.
    if (callbacks.onPrev)
        m_prev.SetClickHandler([fn = callbacks.onPrev](CButtonUI*) { fn(); });
    if (callbacks.onNext)
        m_next.SetClickHandler([fn = callbacks.onNext](CButtonUI*) { fn(); });
    if (callbacks.onTab)
        m_tabs.SetClickHandler([fn = std::move(callbacks.onTab)](CTabUI*, CTabItemUI* pItem)
                               { fn(pItem); });
    m_tabs.SetVisible(false);
    m_prev.SetVisible(false);
    m_next.SetVisible(false);
}

CNewsPage::~CNewsPage() = default;

void CNewsPage::SetParams(const PageParamMap& params)
{
    using newspager::ParamOf;
    // Hidden until the next Layout, which shows the three again if the page count is above 1.
    m_tabs.SetVisible(false);
    m_prev.SetVisible(false);
    m_next.SetVisible(false);
    m_prev.SetAttribute("background_image", ParamOf(params, "prevpage_image"));
    m_prev.SetAttribute("background_image_mode", ParamOf(params, "prevpage_image_mode"));
    m_prev.SetAttribute("text_mode", "center");
    m_prev.SetAttribute("sizetocontent", "true");
    m_next.SetAttribute("background_image", ParamOf(params, "nextpage_image"));
    m_next.SetAttribute("background_image_mode", ParamOf(params, "nextpage_image_mode"));
    m_next.SetAttribute("text_mode", "center");
    m_next.SetAttribute("sizetocontent", "true");
    // The images and colours named above are looked up in the skin now, not only at the next
    // skin change: unresolved, they would paint as the skin's magenta.
    OnSkinChanged();
}

void CNewsPage::SetPageCount(int nCount)
{
    m_nPageCount = nCount;
    // The old tabs go first, or a second call would append its numbers to those of the last list.
    m_tabs.RemoveAll();
    for (int i = 0; i < nCount; ++i)
    {
        CString strNo;
        strNo.Format("%d", i + 1);
        m_tabs.AddItem(strNo, "", newspager::kTabWidth, i, 3);
    }
    m_tabs.OnSkinChanged();
    Layout();
}

void CNewsPage::SetCurPage(int nIndex)
{
    m_tabs.SetCurSel(nIndex);
    // Shows the tabs alone; the buttons' visibility is left as Layout set it.
    m_tabs.SetVisible(m_nPageCount > 1);
}

void CNewsPage::Layout()
{
    using namespace newspager;
    const bool bShow = m_nPageCount > 1;
    const int nTabsWidth = m_nPageCount * kTabWidth;
    RECT rcTabs;
    // Centres the row: in an area from 0 to 400, three pages take 60 pixels and run from 170 to
    // 230. The buttons then span 100 to 145 and 255 to 300.
    rcTabs.left = m_rcArea.left + (m_rcArea.right - m_rcArea.left - nTabsWidth) / 2;
    rcTabs.right = rcTabs.left + nTabsWidth;
    rcTabs.top = m_rcArea.top + (m_rcArea.bottom - m_rcArea.top - kTabHeight) / 2;
    rcTabs.bottom = rcTabs.top + kTabHeight;
    m_tabs.SetPos(rcTabs);
    m_tabs.SetVisible(bShow);

    const int nMid = (rcTabs.top + rcTabs.bottom) / 2;
    auto place = [nMid](CButtonUI& button, int nLeft, int nRight, RECT& rcOut)
    {
        const RECT& rcOld = button.GetRect();
        // A button keeps the height it already has and gets the tab height while it has none.
        // Adding the full height to the top edge keeps odd heights whole: 21 around a middle of 50
        // gives 40 to 61.
        int nHeight = rcOld.bottom - rcOld.top;
        if (nHeight <= 0)
            nHeight = kTabHeight;
        rcOut = RECT{nLeft, nMid - nHeight / 2, nRight, nMid - nHeight / 2 + nHeight};
        button.SetPos(rcOut);
    };
    place(m_prev, rcTabs.left - kButtonFar, rcTabs.left - kButtonNear, m_rcPrev);
    place(m_next, rcTabs.right + kButtonNear, rcTabs.right + kButtonFar, m_rcNext);
    m_prev.SetVisible(bShow);
    m_next.SetVisible(bShow);
}

void CNewsPage::OnSkinChanged()
{
    m_tabs.SetColors("title", "title", "title", "");
    m_tabs.SetFonts("normaltext", "normaltext", "normaltextb", "");
    m_tabs.OnSkinChanged();
    m_prev.OnSkinChanged();
    m_next.OnSkinChanged();
}

void CNewsPage::Paint(CDC* pDC)
{
    if (m_tabs.IsVisible())
        m_tabs.Paint(pDC);
    if (m_prev.IsVisible())
        m_prev.Paint(pDC);
    if (m_next.IsVisible())
        m_next.Paint(pDC);
}

void CNewsPage::OnMouseMove(UINT nFlags, POINT pt)
{
    m_prev.OnMouseMove(nFlags, pt);
    m_next.OnMouseMove(nFlags, pt);
    m_tabs.OnMouseMove(nFlags, pt);
}

void CNewsPage::OnLButtonDown(UINT nFlags, POINT pt)
{
    // A press goes to one control only; whatever misses both button rectangles is left to the
    // tabs.
    if (::PtInRect(&m_rcPrev, pt))
        m_prev.OnLButtonDown(nFlags, pt);
    else if (::PtInRect(&m_rcNext, pt))
        m_next.OnLButtonDown(nFlags, pt);
    else
        m_tabs.OnLButtonDown(nFlags, pt);
}

void CNewsPage::OnLButtonUp(UINT nFlags, POINT pt)
{
    // Routed by where the release happens, not by where the press began.
    if (::PtInRect(&m_rcPrev, pt))
        m_prev.OnLButtonUp(nFlags, pt);
    else if (::PtInRect(&m_rcNext, pt))
        m_next.OnLButtonUp(nFlags, pt);
    else
        m_tabs.OnLButtonUp(nFlags, pt);
}

void CNewsPage::OnMouseLeave()
{
    m_prev.OnMouseLeave();
    m_next.OnMouseLeave();
    m_tabs.OnMouseLeave();
}
