#pragma once
// CBlockUserXGCondition ("blockuserxgcondition"): the left-hand block of the my-conditions tab.
// One 30-px row per saved condition set, in the order of the user store. A click selects a row
// and has the page run its set (3557); a folded row unfolds into its conditions grouped by
// category, the folder icon folds it again; the delete icon of the selected row removes the set
// after a question (3558 to the page first). Hovering a shown condition opens the value pop-up
// so that its value can be changed in place. 3178 (user data reloaded) rebuilds the rows folded.
#include "platform/wqframe/Page.h"
#include "screening/blocks/CondDisplay.h"
#include "ui/xml/ScrollBarUI.h"

#include <map>
#include <memory>
#include <vector>

class CImage;
class CXGCondSet;

class CBlockUserXGCondition : public CBlockWnd, public IScrollListener
{
    DECLARE_DYNAMIC(CBlockUserXGCondition)
public:
    static constexpr int kRowHeight = 30;
    static constexpr int kLineHeight = 20;

    CBlockUserXGCondition(CPage* pPage, CPageItem* pItem);
    ~CBlockUserXGCondition() override;

    void OnSkinChanged() override;
    LRESULT DoMessage(UINT nMsg, WPARAM wParam, LPARAM lParam) override;
    void MouseMove(UINT nFlags, CPoint pt) override;
    void MouseLeave() override;
    void MouseHover(UINT nFlags, CPoint pt) override;
    void LButtonDown(UINT nFlags, CPoint pt) override;
    void LButtonUp(UINT nFlags, CPoint pt) override;
    void Draw(CDC* pDC) override;
    void SetRect(const CRect& rc) override;
    void OnScroll(CScrollBarUI* pBar, int nPos) override;

    // The page changed a saved set: its row (by name) is selected and unfolded with the set.
    void ShowSet(const CXGCondSet& set);
    // The page saved a set: a folded row for the store's last set below the last row.
    void AppendLatest();
    // One folded row per saved set; the selected index is kept.
    void Reload();
    // The set's conditions as entries grouped by category (categories in order of their first
    // item); false, with nothing added, when an item names a condition of no known category.
    bool BuildEntries(const CXGCondSet& set, CCondGroupDisplay& row) const;
    // Places the rows from that one down and their entries in lines of 20 px.
    void Layout(int nStartRow);
    void UpdateScrollBar();

    const std::vector<std::unique_ptr<CCondGroupDisplay>>& GetRows() const { return m_rows; }
    int GetSelected() const { return m_nSelected; }
    bool IsScrollBarShown() const { return m_bScrollShown; }
    int GetScrollOffset() const { return m_nOffset; }
    const CScrollBarUI& GetScrollBar() const { return m_scrollBar; }
    // The delete zone and the folder icon's zone of a row, client coordinates.
    CRect DeleteZone(const CCondGroupDisplay& row) const;
    CRect FolderZone(const CCondGroupDisplay& row) const;
    // The category caption of a condition name; empty for none.
    CString CategoryOf(const CString& strCondition) const;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
    DECLARE_MESSAGE_MAP()

private:
    static bool IsUnfolded(const CCondGroupDisplay& row) { return !row.items.empty(); }
    void CreateRows();
    // The scroll bar for content ending at nContentBottom (client coordinates).
    void ApplyScrollRule(int nContentBottom);
    void PlaceScrollBar(const CRect& rcClient);
    CCondDisplayExt* EntryAt(CPoint pt) const;
    void HidePopup();
    void PostRun(const CString& strName);
    void PostToPage(UINT nMsg, WPARAM wParam, LPARAM lParam);
    void LoadSkinImages();
    void RepaintNow();

    std::vector<std::unique_ptr<CCondGroupDisplay>> m_rows;
    std::map<CString, CString> m_categories;
    CImage* m_pDelete = nullptr;
    CImage* m_pFolded = nullptr;
    CImage* m_pUnfolded = nullptr;
    int m_nSelected = -1;
    CScrollBarUI m_scrollBar;
    bool m_bScrollShown = false;
    int m_nOffset = 0;
};

CBlockWnd* NewBlockUserXGCondition(CPage* pPage, CPageItem* pItem);
