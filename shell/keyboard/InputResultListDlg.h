#pragma once
// CInputResultListDlg: the popup list of the keyboard wizard's matches under a code box. It
// draws its rows with the grid control and picks on a click, a double click or Enter (through
// the edit); a pick goes to the owner window as a heap copy in message 2070.
#include "platform/win/mfc/AfxWin.h"
#include "platform/wqframe/ResourceManager.h"
#include "shell/keyboard/KeyBoardData.h"
#include "ui/controls/ListCtrlExt.h"
#include "ui/xml/GridUI.h"

class CInputEdit;

class CInputResultListDlg : public CDialog, public IListItemCallback, public IGridCallback
{
    DECLARE_DYNAMIC(CInputResultListDlg)
public:
    enum : UINT
    {
        IDD = 315
    };
    enum : int
    {
        kRowHeight = 20
    };
    static constexpr COLORREF kSelectedBack = RGB(32, 64, 196);
    static constexpr COLORREF kSelectedText = RGB(192, 192, 192);

    explicit CInputResultListDlg(CInputEdit* pEdit);
    ~CInputResultListDlg() override;

    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    void OnOK() override;
    void OnCancel() override;

    void LoadSkin();
    // Matches the text and shows the results from the top, the first selected.
    void SetResult(const CString& strInput);
    void PickItem(int nRow);
    void PickCurrent();
    int GetResultCount() const;
    // The result of a row; null outside the results or without keyboard data.
    const InputResult_t* GetResultAt(int nRow) const;

    // IListItemCallback
    void DrawItem(CDC* pDC, int nRow, const CRect& rcRow, BOOL bSelected) override;
    void DrawSubItem(CDC* pDC, int nRow, int nColumn, const CRect& rcCell, BOOL bSelected) override;
    void OnItemClick(int nRow, int nColumn) override;
    void OnItemDblClick(int nRow, int nColumn) override;

    // IGridCallback
    void DrawGridBack(CGridUI*, CDC* pDC, int l, int t, int r, int b) override;
    void DrawRowBack(CGridUI*, CDC* pDC, int nRow, int l, int t, int r, int b,
                     bool bSelected) override;
    void DrawCell(CGridUI*, CDC* pDC, int nRow, int nCol, int l, int t, int r, int b) override;
    void OnSelectRow(CGridUI*, int nRow, int nCol, int x, int y) override;
    void OnDblClickRow(CGridUI*, int nRow, int nCol, int x, int y) override;
    void OnFirstRowChanged(CGridUI*, int nFirstRow, int nRowsPerPage) override;
    CString GetColumnTitle(int nCol) override;

    CInputEdit* m_pEdit;
    CKeyBoardData* m_pKeyBoardData = nullptr; // the owner's, borrowed
    CWnd* m_pNotifyWnd = nullptr;             // null: the application's main window
    InputResult_t m_CurResult;
    _tagColorItem m_clrGridLine;
    _tagColorItem m_clrGridSel;
    _tagColorItem m_clrGridBorder;
    CGridUI m_Grid;

protected:
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnMouseMove(UINT nFlags, CPoint point);
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
    afx_msg void OnLButtonDblClk(UINT nFlags, CPoint point);
    afx_msg BOOL OnMouseWheel(UINT nFlags, short zDelta, CPoint pt);
    afx_msg void OnKillFocus(CWnd* pNewWnd);
    DECLARE_MESSAGE_MAP()

private:
    void LayOutGrid(int cx, int cy);
    void DrawResultText(CDC* pDC, int nRow, const RECT& rc, bool bSelected) const;
};
