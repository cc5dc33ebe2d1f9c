#pragma once
// CDlgIndExtention: the modal picker in which the user chooses the indicators the indicator tab
// bar offers, and their order. The chosen ones stand as small buttons in rows of six at the
// top (drag to reorder, the right end deletes); below them category tabs, a two-column grid of
// the category's indicators with a check box each, a search box and OK. The caller hands it the
// current list and, after OK, reads the new one and whether it changed.
#include "platform/win/mfc/AfxWin.h"
#include "platform/win/gdi/Image.h"
#include "shell/keyboard/InputEdit.h"
#include "ui/dialogs/DialogExt.h"
#include "ui/xml/ButtonUI.h"
#include "ui/xml/GridUI.h"
#include "ui/xml/TabUI.h"

#include <memory>
#include <utility>
#include <vector>

class CKeyBoardData;
class DialogTemplate;

class CDlgIndExtention : public CDialogExt, public IGridCallback
{
    DECLARE_DYNAMIC(CDlgIndExtention)
public:
    enum
    {
        kMaxSelected = 20,
        kPerRow = 6,
        kClientWidth = 530,
        IDC_FOCUS_PARK = 1111,
        // Usage records: a search pick, OK, a release over a chosen indicator.
        kUsageSearchPick = 3449,
        kUsageOK = 3450,
        kUsageDrop = 3452,
    };

    explicit CDlgIndExtention(CWnd* pParent = nullptr);
    ~CDlgIndExtention() override;

    // Before the run: the chosen indicators, in order (no limit applied, nothing changed).
    void SetSelected(const CStringArray& arrCodes);
    void GetSelected(CStringArray& arrCodes) const;
    BOOL IsChanged() const { return m_bChanged; }

    // Runs from the dialog's own template; -1 without one. The picker stays out of the list of
    // open modal dialogs that a logout cancels.
    INT_PTR DoModal() override;

    // A code chosen: refused (message box) when twenty are chosen already.
    BOOL AddSelected(const CString& strCode);
    // A code dropped; with bConfirm the user is asked first unless the do-not-ask box was
    // ticked earlier in this run. FALSE when declined or not chosen.
    BOOL RemoveSelected(const CString& strCode, BOOL bConfirm);
    // Moves the chosen button at index nFrom so that it stands before the one that held index
    // nSlot (at the end for the list's length); slots nFrom and nFrom + 1 leave it in place.
    void MoveSelected(int nFrom, int nSlot);

    // The category shown, and its indicators (code, name) in catalogue order.
    const CString& GetCategory() const { return m_strCategory; }
    const std::vector<std::pair<CString, CString>>& GetCells() const { return m_cells; }
    int GetSelectedCount() const { return static_cast<int>(m_selected.size()); }
    CButtonUI* GetSelectedButton(int i) const { return m_selected[i].get(); }
    int FindSelected(const CString& strCode) const;
    POINT GetHoverCell() const { return m_ptHover; }
    CGridUI& GetGrid() { return *m_pGrid; }
    CTabUI& GetTab() { return *m_pTab; }
    CButtonUI& GetOKButton() { return *m_pOK; }
    CInputEdit& GetSearchEdit() { return m_search.m_edit; }
    BOOL IsDragging() const { return m_bDragging; }
    // The category tab of a code selected (with notification) when it is not the current one.
    void ShowCategoryOf(const CString& strCode);

    BOOL OnInitDialog() override;

    // IGridCallback
    void DrawGridBack(CGridUI* pGrid, CDC* pDC, int l, int t, int r, int b) override;
    void DrawCell(CGridUI* pGrid, CDC* pDC, int nRow, int nCol, int l, int t, int r,
                  int b) override;
    void OnSelectRow(CGridUI* pGrid, int nRow, int nCol, int x, int y) override;
    void OnMouseMoveCell(CGridUI* pGrid, int nPageRow, int nCol, int x, int y) override;

protected:
    void OnOK() override;
    void OnOkClick(CButtonUI* pButton);
    void OnCategorySelected(CTabUI* pTab, CTabItemUI* pItem);
    void LayoutSelected();
    void LoadCategory(const CString& strCategory);
    void Paint(CDC* pDC);
    int SelectedAt(POINT pt) const;

    afx_msg void OnPaint();
    afx_msg LRESULT OnEraseBkgndMsg(WPARAM wParam, LPARAM lParam);
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
    afx_msg void OnMouseMove(UINT nFlags, CPoint point);
    afx_msg BOOL OnMouseWheel(UINT nFlags, short zDelta, CPoint pt);
    afx_msg void OnNcLButtonDown(UINT nHitTest, CPoint point);
    afx_msg LRESULT OnSearchPick(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnSearchEscape(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    DialogTemplate* m_pTemplate = nullptr;
    std::vector<std::unique_ptr<CButtonUI>> m_selected;
    BOOL m_bChanged = FALSE;
    CString m_strCategory;
    std::vector<std::pair<CString, CString>> m_cells;
    std::unique_ptr<CTabUI> m_pTab;
    std::unique_ptr<CGridUI> m_pGrid;
    POINT m_ptHover{-1, -1}; // (column, row)
    std::unique_ptr<CButtonUI> m_pOK;
    CInputEditBox m_search;
    CKeyBoardData* m_pKeyData = nullptr;
    COLORREF m_clrFocus = 0;
    CImage* m_pCheckImage = nullptr;
    CImage* m_pBackImage = nullptr;
    CImage* m_pSearchImage = nullptr;
    CButtonUI* m_pPressed = nullptr;
    CButtonUI* m_pDropTarget = nullptr;
    CPoint m_ptMouse;
    BOOL m_bDragging = FALSE;
    CImage m_imgDrag;
    CButton m_btnFocusPark;
};

// Runs the picker over the chosen indicators; TRUE (and the new list) after an OK that changed
// them. The indicator tab bar calls it.
BOOL PickIndicators(CWnd* pParent, CStringArray& arrCodes);
