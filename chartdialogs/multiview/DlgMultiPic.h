#pragma once
// The multi-chart page's two popups, hidden under their bar buttons until shown:
//
//   CDlgMultiPicRadioGroup  the period chooser (dialog 583): six radio items, a click on another
//                           item hides it and posts 1025 (data type, period) to the page
//   CDlgMultiPicSetting     the grid-size chooser (dialog 582) around a CMultiPicSelGridView, on
//                           which the user drags the rows and columns; the release hides it and
//                           posts 1026 (rows, columns) to the page
//
// Both are layered windows whose background pictures are transparent where they hold the
// colour RGB(5, 3, 94). Each hides itself when the focus goes anywhere but to it or its button.
#include "platform/win/mfc/AfxWin.h"
#include "platform/win/mfc/Dialog.h"

#include <map>

class CImage;

// The grid window tells its popup of a drag (wParam 0) and of the release (1).
#define WM_MULTIPIC_GRID_SELECT 34869
// The grid asks its popup for its background: wParam a DC, lParam a RECT in the popup's client
// coordinates, copied to the DC's origin.
#define WM_MULTIPIC_COPY_BACKGROUND 34269

// The key colour of both popups' pictures.
constexpr COLORREF kMultiPicColorKey = RGB(5, 3, 94);

class CDlgMultiPicRadioGroup : public CDialog
{
    DECLARE_DYNAMIC(CDlgMultiPicRadioGroup)
public:
    enum
    {
        IDD = 583
    };
    enum
    {
        STATE_NORMAL = 1,
        STATE_HOVER = 2,
        STATE_SELECTED = 4,
    };
    static constexpr int kItemCount = 6;

    struct Item
    {
        int nIndex = 0;
        int nState = STATE_NORMAL;
        CRect rcRadio;
        CImage* pRadio = nullptr;
        CRect rcText;
        CString strText;
    };

    explicit CDlgMultiPicRadioGroup(CWnd* pPage);
    ~CDlgMultiPicRadioGroup() override;

    BOOL OnInitDialog() override;
    // The old selected item becomes normal and nIndex the selected one (no message).
    void SelectItem(int nIndex);
    int GetItemCount() const { return static_cast<int>(m_items.size()); }
    int GetSelectedItem() const { return m_nSelected; }
    int GetHoverItem() const { return m_nHover; }
    const Item* GetItem(int nIndex) const;
    // The screen rectangle of the button the popup hangs under.
    void SetAnchorRect(const CRect& rc) { m_rcAnchor = rc; }
    void OnSkinChanged();
    void LayoutItems();
    // The item under a client point, or -1.
    int ItemAt(CPoint pt) const;

protected:
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg void OnMouseMove(UINT nFlags, CPoint point);
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message);
    afx_msg void OnKillFocus(CWnd* pNewWnd);
    DECLARE_MESSAGE_MAP()

private:
    void LoadImages();
    void SetItemState(int nIndex, int nState);

    CWnd* m_pPage;
    CImage* m_pBack = nullptr;
    CImage* m_pRadio = nullptr;
    std::map<int, Item> m_items;
    int m_nSelected = 0;
    int m_nHover = -1;
    CRect m_rcAnchor;
};

class CMultiPicSelGridView : public CWnd
{
    DECLARE_DYNAMIC(CMultiPicSelGridView)
public:
    CMultiPicSelGridView() = default;
    ~CMultiPicSelGridView() override = default;

    // A visible child of the popup on rc with the control id.
    BOOL Create(CWnd* pParent, const CRect& rc, UINT nID, int nCols, int nRows, int nGap);
    void LoadImage();

    // The area the cells fill, and one cell's rectangle (client coordinates).
    CRect GetCellArea() const;
    CRect GetCellRect(int nCol, int nRow) const;
    // The cell under a client point; false outside the cells.
    bool CellAt(CPoint pt, int& nCol, int& nRow) const;

    void SetSelection(int nCol, int nRow)
    {
        m_nSelCol = nCol;
        m_nSelRow = nRow;
    }
    int GetSelCol() const { return m_nSelCol; }
    int GetSelRow() const { return m_nSelRow; }
    bool IsDragging() const { return m_bDragging; }

protected:
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnMouseMove(UINT nFlags, CPoint point);
    afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
    afx_msg BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message);
    afx_msg void OnKillFocus(CWnd* pNewWnd);
    DECLARE_MESSAGE_MAP()

private:
    CImage* m_pImage = nullptr;
    int m_nCols = 6;
    int m_nRows = 4;
    int m_nGap = 2;
    bool m_bDragging = false;
    int m_nSelCol = -1;
    int m_nSelRow = -1;
};

class CDlgMultiPicSetting : public CDialog
{
    DECLARE_DYNAMIC(CDlgMultiPicSetting)
public:
    enum
    {
        IDD = 582
    };
    // The grid the popup offers.
    static constexpr int kGridCols = 6;
    static constexpr int kGridRows = 4;

    explicit CDlgMultiPicSetting(CWnd* pPage);
    ~CDlgMultiPicSetting() override;

    BOOL OnInitDialog() override;
    void OnSkinChanged();
    void SetAnchorRect(const CRect& rc) { m_rcAnchor = rc; }
    CMultiPicSelGridView* GetGrid() const { return m_pGrid; }
    int GetRows() const { return m_nRows; }
    int GetCols() const { return m_nCols; }
    // The size label's text for the grid's selection: "%d行 X %d列".
    CString GetSizeText() const;
    // The bands of the size label and of the hint (client coordinates).
    CRect GetLabelRect() const;
    CRect GetHintRect() const;

protected:
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg void OnShowWindow(BOOL bShow, UINT nStatus);
    afx_msg void OnKillFocus(CWnd* pNewWnd);
    afx_msg void OnDestroy();
    afx_msg LRESULT OnGridSelect(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnCopyBackground(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    CWnd* m_pPage;
    CImage* m_pBack = nullptr;
    CMultiPicSelGridView* m_pGrid = nullptr;
    int m_nRows = 2;
    int m_nCols = 3;
    CRect m_rcAnchor;
};
