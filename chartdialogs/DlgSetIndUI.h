#pragma once
// CDlgSetIndUI: the modal usage and settings dialog of one pane's indicator. The usage text on
// top; below it, side by side, the parameter page and the line page acting on the pane at once.
// The lower part folds away with a small button. The position indicator opens it as its
// explanation only (mode 1): a taller text area and no pages.
#include "chartdialogs/DlgMultiEdit.h"
#include "chartdialogs/DlgSetExpColor.h"
#include "chartdialogs/DlgSetParam.h"
#include "platform/win/mfc/AfxWin.h"
#include "ui/dialogs/DialogExt.h"
#include "ui/xml/ButtonUI.h"

#include <memory>

class CBlockChart;
class CChartPane;

class CDlgSetIndUI : public CDialogExt
{
    DECLARE_DYNAMIC(CDlgSetIndUI)
public:
    enum
    {
        IDD = 112,
        kWidth = 500,
        kHeight = 400,
        kFoldedHeight = 212,
        kDescriptionOnly = 1,
    };

    explicit CDlgSetIndUI(CWnd* pParent = nullptr);
    ~CDlgSetIndUI() override;

    void SetPane(CChartPane* pPane) { m_pPane = pPane; }
    void SetMode(int nMode) { m_nMode = nMode; }
    int GetMode() const { return m_nMode; }
    CChartPane* GetPane() const { return m_pPane; }

    CDlgSetParam& GetParamPage() { return m_dlgParam; }
    CDlgSetExpColor& GetColorPage() { return m_dlgColor; }
    CDlgMultiEdit& GetUsageView() { return m_dlgUsage; }
    CButtonUI& GetExpandButton() { return *m_pExpand; }
    CButtonUI& GetFoldButton() { return *m_pFold; }
    const CRect& GetTextRect() const { return m_rcText; }
    const CRect& GetParamRect() const { return m_rcParam; }
    const CRect& GetColorRect() const { return m_rcColor; }

    // The fold and expand buttons' clicks.
    void Fold();
    void Expand();

    BOOL OnInitDialog() override;
    void DrawBackground(CDC* pDC) override;

protected:
    void OnOK() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    afx_msg void OnPaint();
    DECLARE_MESSAGE_MAP()

private:
    void ResizeTo(int nHeight);

    CChartPane* m_pPane = nullptr;
    int m_nMode = 0;
    CDlgSetParam m_dlgParam;
    CDlgSetExpColor m_dlgColor;
    CDlgMultiEdit m_dlgUsage;
    std::unique_ptr<CButtonUI> m_pExpand;
    std::unique_ptr<CButtonUI> m_pFold;
    COLORREF m_clrBackFrom = 0;
    COLORREF m_clrBorder = 0;
    CImage* m_pSepImage = nullptr;
    CRect m_rcText;
    CRect m_rcParam;
    CRect m_rcColor;
    BOOL m_bTracking = FALSE;
};

// Opens the usage and settings dialog of the pane's indicator modally over the chart; the
// position indicator's opens as its explanation only. The chart blocks reach it through their
// dialog seam.
void ShowIndicatorSettings(CBlockChart* pChart, CChartPane* pPane, bool bDescriptionOnly);
