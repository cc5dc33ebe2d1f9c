#pragma once
// CBlockXGCondition ("blockxgcondition"): the left-hand block of a screening tab. It lists the
// conditions of one catalogue (parameter "xgtype": 1 patterns, 2 smart conditions, 3 diagnosis)
// under group captions and turns gestures into chosen conditions, posted to the page (3549) as
// heap CXGCondItem records the page frees: a click on a pattern or rating, a value picked in the
// value pop-up that hovering a smart caption opens, or a range released on one of the six
// diagnosis sliders. The page calls MarkChosen after every change of the tab's set.
#include "platform/wqframe/Page.h"
#include "screening/blocks/CondDisplay.h"
#include "ui/xml/ScrollBarUI.h"

#include <map>
#include <memory>
#include <vector>

class CImage;
class CRangeSlider;
class CXGCondSet;

class CBlockXGCondition : public CBlockWnd, public IScrollListener
{
    DECLARE_DYNAMIC(CBlockXGCondition)
public:
    CBlockXGCondition(CPage* pPage, CPageItem* pItem);
    ~CBlockXGCondition() override;

    void SetParamers(const PageParamMap& params) override;
    void OnSkinChanged() override;
    void MouseMove(UINT nFlags, CPoint pt) override;
    void MouseLeave() override;
    void MouseHover(UINT nFlags, CPoint pt) override;
    void LButtonDown(UINT nFlags, CPoint pt) override;
    void LButtonUp(UINT nFlags, CPoint pt) override;
    void Draw(CDC* pDC) override;
    LRESULT DoMessage(UINT nMsg, WPARAM wParam, LPARAM lParam) override;
    void SetRect(const CRect& rc) override;
    void SetVisible(BOOL bVisible) override;
    void OnScroll(CScrollBarUI* pBar, int nPos) override;

    // Highlights the captions the set holds; sliders the set does not name go back to 0..10.
    void MarkChosen(const CXGCondSet& chosen);
    // Nothing chosen any more.
    void Reset();

    // Fills the groups for the catalogue kind (once, at window creation).
    void BuildCatalogue();
    // Places captions and sliders; 1 when it hid the scroll bar (the caller lays out again).
    int Layout();
    // A slider released: posts its range as the category's custom condition.
    void OnRangeChanged(HWND hSlider);

    int GetXGType() const { return m_nXGType; }
    const std::vector<std::unique_ptr<CCondGroupDisplay>>& GetGroups() const { return m_groups; }
    CRangeSlider* GetSlider(const CString& strCaption) const;
    const CScrollBarUI& GetScrollBar() const { return m_scrollBar; }
    bool IsScrollBarShown() const { return m_bScrollShown; }
    int GetScrollOffset() const { return m_nOffset; }
    const RECT& GetExplainRect() const { return m_rcExplain; }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
    DECLARE_MESSAGE_MAP()

private:
    // The group and item under a point; false when none.
    bool FindItemAt(CPoint pt, CCondGroupDisplay*& pGroup, CCondDisplay*& pItem) const;
    void LoadSkinImages();
    void TrackMouseEventHover();
    void HidePopup();
    void PostToPage(UINT nMsg, WPARAM wParam, LPARAM lParam);

    std::vector<std::unique_ptr<CCondGroupDisplay>> m_groups;
    std::map<CString, std::unique_ptr<CRangeSlider>> m_sliders;
    int m_nXGType = 0;
    CImage* m_pCaptionBack = nullptr;
    CScrollBarUI m_scrollBar;
    bool m_bScrollShown = false;
    int m_nOffset = 0;
    RECT m_rcExplain{};
};

CBlockWnd* NewBlockXGCondition(CPage* pPage, CPageItem* pItem);
