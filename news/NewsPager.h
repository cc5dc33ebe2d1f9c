#pragma once
// CNewsPage: the small pager at the bottom of a news list in page mode: a previous button, one
// page-number tab per page and a next button, all windowless controls hosted by the list block,
// which routes its mouse input to them and paints them.
#include "ui/xml/ButtonUI.h"
#include "ui/xml/TabUI.h"

#include "platform/wqframe/Page.h"

#include <functional>

class CNewsPage
{
public:
    // The callbacks of the three controls, called on the host's thread.
    struct Callbacks
    {
        std::function<void()> onPrev;
        std::function<void()> onNext;
        std::function<void(CTabItemUI*)> onTab;
    };

    CNewsPage(CWnd* pHost, Callbacks callbacks);
    virtual ~CNewsPage();
    CNewsPage(const CNewsPage&) = delete;
    CNewsPage& operator=(const CNewsPage&) = delete;

    // Hides everything and hands the two buttons their images from the block's parameters.
    void SetParams(const PageParamMap& params);
    // One tab per page, numbered from 1, then a layout.
    void SetPageCount(int nCount);
    // Selects the tab of the page without notification.
    void SetCurPage(int nIndex);
    void SetArea(const RECT& rc) { m_rcArea = rc; }
    void Layout();
    void OnSkinChanged();
    void Paint(CDC* pDC);

    void OnMouseMove(UINT nFlags, POINT pt);
    void OnLButtonDown(UINT nFlags, POINT pt);
    void OnLButtonUp(UINT nFlags, POINT pt);
    void OnMouseLeave();

    int GetPageCount() const { return m_nPageCount; }
    const RECT& GetArea() const { return m_rcArea; }
    CTabUI& GetTabs() { return m_tabs; }
    CButtonUI& GetPrevButton() { return m_prev; }
    CButtonUI& GetNextButton() { return m_next; }

private:
    RECT m_rcArea{};
    RECT m_rcPrev{};
    RECT m_rcNext{};
    CTabUI m_tabs;
    CButtonUI m_prev;
    CButtonUI m_next;
    int m_nPageCount = 0;
};
