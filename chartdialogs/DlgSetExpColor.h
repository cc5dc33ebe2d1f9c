#pragma once
// CDlgSetExpColor: the line page of the indicator usage and settings dialog. One row per drawn
// line of the pane's indicator (draw type above 0 and not 2): a check box that switches the
// line on or off, its width and its colour. Every change applies at once to the pane as the
// line's pending width or colour; "设为默认值" writes them into the indicator's formula.
#include "platform/win/mfc/AfxWin.h"
#include "ui/controls/MyColorButton.h"
#include "ui/controls/ScrollBoxCtrl.h"
#include "ui/dialogs/DialogExt.h"

#include <vector>

class CChartPane;
class CQNExp;

class CDlgSetExpColor : public CDialogExt
{
    DECLARE_DYNAMIC(CDlgSetExpColor)
public:
    enum
    {
        IDD = 3034,
        IDC_BOX = 1003,
        IDC_TITLE_LINE = 1238,
        IDC_TITLE_WIDTH = 1236,
        IDC_TITLE_COLOR = 1237,
        IDC_MODEL_CHECK = 1068,
        IDC_MODEL_LABEL = 1270,
        IDC_MODEL_EDIT = 1347,
        IDC_MODEL_SPIN = 1348,
        IDC_MODEL_COLOR = 1173,
        IDC_SET_DEFAULT = 1048,
        IDC_RESTORE_DEFAULT = 1047,
        // Row k: its check box, and its width edit, spin and colour button.
        IDC_FIRST_CHECK = 1138,
        IDC_FIRST_WIDTH = 570, // + 4k
        IDC_FIRST_SPIN = 571,  // + 4k
        IDC_FIRST_COLOR = 572, // + 4k
    };

    CDlgSetExpColor() = default;
    ~CDlgSetExpColor() override;

    void SetPane(CChartPane* pPane) { m_pPane = pPane; }
    CChartPane* GetPane() const { return m_pPane; }
    int GetRowCount() const { return m_nRows; }

    // The custom colours the colour chooser offers.
    static const COLORREF* GetCustomColors();

    void SetAsDefault();
    void RestoreDefault();

    BOOL OnInitDialog() override;

protected:
    void OnOK() override {}
    void OnCancel() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

    afx_msg LRESULT OnWidthChanged(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnRowClicked(WPARAM wParam, LPARAM lParam);
    afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()

private:
    void BuildRows();
    void DestroyRows();
    // The k-th drawn line of the pane's indicator and the number of lines with a draw type
    // above 0 before it (its colour index); null past the last.
    CQNExp* DrawnLine(int k, int* pColorIndex = nullptr) const;
    void ChooseRowColor(int k);
    void ToggleRow(int k);

    CChartPane* m_pPane = nullptr;
    CScrollBoxCtrl m_box;
    std::vector<CWnd*> m_rows; // owned, children of the box's inner window
    int m_nRows = 0;
    CBrush m_brEdit;
};
