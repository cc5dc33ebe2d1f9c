#pragma once
// CDlgSetParam: the parameter page of the indicator usage and settings dialog. One row per
// parameter of the pane's indicator; every change applies at once to the pane and is kept for
// the current goods. Its buttons make the values the indicator's defaults, restore the
// defaults, store the values for all goods, or drop the values kept for this goods.
#include "platform/win/mfc/AfxWin.h"
#include "ui/controls/ScrollBoxCtrl.h"
#include "ui/dialogs/DialogExt.h"

class CChartPane;
class CQNInd;
class CXG_IndTest;

class CDlgSetParam : public CDialogExt
{
    DECLARE_DYNAMIC(CDlgSetParam)
public:
    enum
    {
        IDD = 163,
        IDC_BOX = 1003,
        IDC_TITLE_NAME = 1239,
        IDC_TITLE_VALUE = 1240,
        IDC_MODEL_LABEL = 1182,
        IDC_MODEL_MULTI = 1013,
        IDC_MODEL_EDIT = 1045,
        IDC_MODEL_SPIN = 1046,
        IDC_SET_DEFAULT = 1048,
        IDC_RESTORE_DEFAULT = 1047,
        IDC_APPLY_ALL = 1049,
        IDC_CANCEL_GOODS = 1050,
    };

    CDlgSetParam() = default;
    ~CDlgSetParam() override;

    // Before the window is made: the pane, and the screening formula the K-line block holds
    // apart from its panes when that is what the pane shows (null otherwise).
    void SetPane(CChartPane* pPane) { m_pPane = pPane; }
    void SetKLineInd(CXG_IndTest* pFormula) { m_pKLineInd = pFormula; }
    CChartPane* GetPane() const { return m_pPane; }

    // The indicator edited: the separately held formula's, else the pane's; null without one.
    CQNInd* GetEditedInd() const;
    BOOL IsChanged() const { return m_bChanged; }

    // The button actions (also reached through their buttons).
    void SetAsDefault();
    void RestoreDefault();
    void ApplyToAllGoods();
    void CancelGoodsSettings();

    // The description the rows are built from: each parameter's line with its edit's place.
    static CString BuildDescription(const CQNInd& ind);

    BOOL OnInitDialog() override;

protected:
    void OnOK() override {}
    void OnCancel() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

    afx_msg LRESULT OnRowValueChanged(WPARAM wParam, LPARAM lParam);
    afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()

private:
    void BuildRows();
    CString RowText(int nIndex) const;
    // Puts a value into row i: spin at the value truncated, edit formatted short. The edit's
    // change comes back as a row change.
    void ShowRowValue(int nIndex, double dValue);

    CChartPane* m_pPane = nullptr;
    CXG_IndTest* m_pKLineInd = nullptr;
    BOOL m_bChanged = FALSE;
    CScrollBoxCtrl m_box;
    CStatic m_modelLabel;
    CEdit m_modelMulti;
    CEdit m_modelEdit;
    CSpinButtonCtrl m_modelSpin;
    CBrush m_brEdit;
};

// Numbers as the indicator rows read them: a text that is not a number reads as 0.
double ReadRowNumber(const CString& strText);
// A colour of the skin store by key (the indicator dialogs' keys are not in the colour cache).
COLORREF SkinDialogColor(const char* pszKey);
// Shows "保存失败" when a save of an indicator or parameter file failed (the old file stays).
void ReportIndicatorSave(BOOL bSaved);
