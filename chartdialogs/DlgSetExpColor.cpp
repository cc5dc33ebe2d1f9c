/*
 * Builds one row of controls per drawn line inside the scroll box's inner window, taking sizes and
 * styles from the template's model controls. A row is known by its number k alone: DrawnLine looks
 * the line up again on each use, and the control ids are computed from k. Changes in the rows come
 * back as two messages from the inner window, and the handlers pass them to CChartPane, which gets
 * the pane and k. SetAsDefault turns pending widths and colours into the line's own and copies
 * them to the indicator library; RestoreDefault drops them. The inner window's notifications must
 * be off while BuildRows fills the rows.
 */
#include "chartdialogs/DlgSetExpColor.h"

#include "chart/indicators/QNIndClass.h"
#include "chart/pane/ChartPane.h"
#include "chartdialogs/DlgSetParam.h"
#include "core/base/ShellServices.h"
#include "platform/win/controls/ColorDialog.h"

#include <algorithm>

IMPLEMENT_DYNAMIC(CDlgSetExpColor, CDialogExt)

BEGIN_MESSAGE_MAP(CDlgSetExpColor, CDialogExt)
ON_MESSAGE(WM_SCROLLBOX_VALUE_CHANGED, OnWidthChanged)
ON_MESSAGE(WM_SCROLLBOX_ROW_CLICKED, OnRowClicked)
ON_WM_CTLCOLOR()
ON_WM_SIZE()
ON_WM_DESTROY()
END_MESSAGE_MAP()

namespace dlgsetexpcolor
{

constexpr COLORREF kStaticTextColor = RGB(100, 100, 100);

// Type 2 gets no row, yet DrawnLine still counts it for the colour index, so the two tests must
// stay separate.
bool IsDrawnLine(const CQNExp& line)
{
    return line.m_nDrawType > 0 && line.m_nDrawType != 2;
}

COLORREF* CustomColors()
{
    // Static because the colour chooser writes the user's custom colours back through
    // lpCustColors: they last from one opening to the next while the program runs. The chooser
    // expects exactly 16 entries.
    static COLORREF s_colors[16] = {
        RGB(0, 0, 0),       RGB(0, 0, 128),    RGB(0, 128, 0),    RGB(64, 128, 128),
        RGB(160, 0, 0),     RGB(128, 0, 128),  RGB(192, 128, 64), RGB(192, 192, 192),
        RGB(128, 128, 128), RGB(0, 128, 255),  RGB(0, 255, 96),   RGB(0, 255, 255),
        RGB(255, 96, 96),   RGB(255, 96, 255), RGB(255, 255, 64), RGB(255, 255, 255)};
    return s_colors;
}

// Gives the control's rectangle in the dialog's client coordinates, or an empty one when the
// dialog has no such control, so that its width and height then count as 0.
CRect ClientRectOf(CWnd* pDlg, int nID)
{
    CRect rc;
    if (CWnd* pWnd = pDlg->GetDlgItem(nID))
    {
        pWnd->GetWindowRect(&rc);
        pDlg->ScreenToClient(&rc);
    }
    return rc;
}

} // namespace dlgsetexpcolor

// Frees the row objects if the window went away without OnDestroy or OnCancel doing so. After
// either of them the list is already empty and this does nothing.
CDlgSetExpColor::~CDlgSetExpColor()
{
    DestroyRows();
}

const COLORREF* CDlgSetExpColor::GetCustomColors()
{
    return dlgsetexpcolor::CustomColors();
}

// Walks the expressions with two counters: one for drawn lines, compared with k, and one for lines
// of a type above 0, which gives the colour index. With draw types 1, 2, 0, 3, k = 0 finds the
// first line with index 0, and k = 1 finds the fourth with index 2, because type 2 takes an index
// but no row. The pointer goes into the indicator's own array, so it is looked up afresh instead
// of being kept.
CQNExp* CDlgSetExpColor::DrawnLine(int k, int* pColorIndex) const
{
    if (m_pPane == nullptr || m_pPane->m_pInd == nullptr || k < 0)
        return nullptr;
    CQNIndBase* pInd = m_pPane->m_pInd;
    int nDrawn = 0;
    int nColored = 0;
    for (INT_PTR i = 0; i < pInd->m_aExp.GetSize(); ++i)
    {
        CQNExp& line = pInd->m_aExp[i];
        // The counter moves only for drawn lines, since && stops before it for the others.
        if (dlgsetexpcolor::IsDrawnLine(line) && nDrawn++ == k)
        {
            if (pColorIndex)
                *pColorIndex = nColored;
            return &line;
        }
        if (line.m_nDrawType > 0)
            ++nColored;
    }
    return nullptr;
}

BOOL CDlgSetExpColor::OnInitDialog()
{
    CDialogExt::OnInitDialog();
    m_brEdit.CreateSolidBrush(SkinDialogColor("edit_background"));
    if (m_box.SubclassDlgItem(IDC_BOX, this))
    {
        m_box.ModifyStyle(WS_BORDER, 0);
        m_box.ModifyStyleEx(WS_EX_STATICEDGE | WS_EX_CLIENTEDGE, 0);
        const CRect rcBox = dlgsetexpcolor::ClientRectOf(this, IDC_BOX);
        m_box.Setup(&rcBox);
        m_box.GetInner().SetRowMode(2);
        CBrush& brInner = m_box.GetInner().GetBrush();
        // The old brush is released first, as the brush object holds one handle at a time.
        brInner.DeleteObject();
        brInner.CreateSolidBrush(SkinDialogColor("edit_background"));
    }
    for (int nID : {static_cast<int>(IDC_TITLE_LINE), static_cast<int>(IDC_TITLE_WIDTH),
                    static_cast<int>(IDC_TITLE_COLOR)})
        if (CWnd* pTitle = GetDlgItem(nID))
            pTitle->ModifyStyle(SS_LEFT | SS_RIGHT, SS_CENTER);
    if (m_pPane && m_pPane->m_pInd)
    {
        CString strTitle;
        strTitle.Format("设置 %s 颜色、线宽", static_cast<const char*>(m_pPane->m_pInd->m_strName));
        SetWindowText(strTitle);
    }
    BuildRows();
    return TRUE;
}

// Destroys each window before deleting its object. The window test covers controls that have
// already gone with their parent. Clearing the list makes a second call harmless, which the
// overlapping calls from OnCancel, OnDestroy and the destructor rely on.
void CDlgSetExpColor::DestroyRows()
{
    for (CWnd* pWnd : m_rows)
    {
        if (pWnd->IsWindow())
            pWnd->DestroyWindow();
        delete pWnd;
    }
    m_rows.clear();
    m_nRows = 0;
}

// Throws all rows away and makes them again from the indicator's present state; opening, resizing
// and RestoreDefault all come through here.
void CDlgSetExpColor::BuildRows()
{
    if (!m_box.IsWindow())
        return;
    CScrollBoxStatic& inner = m_box.GetInner();
    // Filling the width edits below would otherwise be reported as width changes, and
    // OnWidthChanged would store each shown width as a pending one.
    inner.SetNotifyWnd(nullptr);
    DestroyRows();
    using dlgsetexpcolor::ClientRectOf;
    const CRect rcBox = ClientRectOf(this, IDC_BOX);
    const CRect rcCheck = ClientRectOf(this, IDC_MODEL_CHECK);
    const CRect rcEdit = ClientRectOf(this, IDC_MODEL_EDIT);
    const CRect rcSpin = ClientRectOf(this, IDC_MODEL_SPIN);
    const CRect rcColor = ClientRectOf(this, IDC_MODEL_COLOR);
    const CRect rcTitleLine = ClientRectOf(this, IDC_TITLE_LINE);
    const CRect rcTitleWidth = ClientRectOf(this, IDC_TITLE_WIDTH);
    const CRect rcTitleColor = ClientRectOf(this, IDC_TITLE_COLOR);
    // A model's style without its disabled and hidden state, so the rows look like the template
    // but are always usable. A missing model gives 0.
    auto styleOf = [this](int nID)
    {
        CWnd* pModel = GetDlgItem(nID);
        return pModel ? (pModel->GetStyle() & ~(WS_DISABLED | WS_VISIBLE)) : 0;
    };
    CFont* pFont = GetFont();
    const int nRowStep = rcEdit.Height() + 4;
    // Columns under their titles, in the inner window's coordinates.
    const int xCheck = std::max(2, rcTitleLine.left - rcBox.left);
    // Centres the edit and its spin, taken as one block, under the width title. With the title's
    // centre at 150, the box's left at 1, an edit 30 wide and a spin 16 wide, the edit starts at
    // 150 - 1 - 23 = 126.
    const int xWidth =
        rcTitleWidth.CenterPoint().x - rcBox.left - (rcEdit.Width() + rcSpin.Width()) / 2;
    const int xColor = rcTitleColor.CenterPoint().x - rcBox.left - rcColor.Width() / 2;
    // The check box reaches to 4 pixels before the width column but is not made narrower than its
    // model. With xCheck 2 and xWidth 126 that is up to 120 pixels.
    const int cxCheck = std::max(rcCheck.Width(), xWidth - 4 - xCheck);

    int y = 2;
    // There is no count to loop to: the first k without a line ends the rows.
    for (int k = 0;; ++k)
    {
        int nColorIndex = 0;
        CQNExp* pLine = DrawnLine(k, &nColorIndex);
        if (pLine == nullptr)
            break;
        const int nWidth = pLine->GetThick(1);
        const int nEditTop = y;
        const int nCheckTop = y + (rcEdit.Height() - rcCheck.Height()) / 2;
        // A line without a name is shown by its expression.
        CString strTitle = pLine->m_strName.IsEmpty() ? pLine->m_strExp : pLine->m_strName;

        auto* pCheck = new CButton;
        // The low four bits hold the button type and are cleared before the new type goes in.
        // BS_CHECKBOX does not flip itself on a click, so the mark changes only when the code sets
        // it; ToggleRow depends on that.
        pCheck->Create(strTitle,
                       (styleOf(IDC_MODEL_CHECK) & ~0xF) | BS_CHECKBOX | BS_LEFTTEXT | WS_CHILD |
                           WS_VISIBLE | WS_TABSTOP,
                       CRect(xCheck, nCheckTop, xCheck + cxCheck, nCheckTop + rcCheck.Height()),
                       &inner, IDC_FIRST_CHECK + k);
        pCheck->SetFont(pFont, FALSE);
        // Width 0 is the switched-off state, so the mark follows from the width and needs no flag
        // of its own.
        pCheck->SetCheck(nWidth != 0 ? BST_CHECKED : BST_UNCHECKED);
        m_rows.push_back(pCheck);

        auto* pEdit = new CEdit;
        // Edit, spin and colour ids step by 4 per row, so the three series do not meet: row 2 has
        // 578, 579 and 580. Check box ids step by 1, row 2 being 1140.
        pEdit->CreateEx(
            0, "Edit", "", styleOf(IDC_MODEL_EDIT) | WS_CHILD | WS_VISIBLE | WS_TABSTOP,
            CRect(xWidth, nEditTop, xWidth + rcEdit.Width(), nEditTop + rcEdit.Height()), &inner,
            IDC_FIRST_WIDTH + 4 * k);
        pEdit->SetFont(pFont, FALSE);
        CString strWidth;
        strWidth.Format("%d", nWidth);
        pEdit->SetWindowText(strWidth);
        m_rows.push_back(pEdit);

        auto* pSpin = new CSpinButtonCtrl;
        const int xSpin = xWidth + rcEdit.Width();
        pSpin->CreateEx(0, UPDOWN_CLASS, "", styleOf(IDC_MODEL_SPIN) | WS_CHILD | WS_VISIBLE,
                        CRect(xSpin, nEditTop, xSpin + rcSpin.Width(), nEditTop + rcEdit.Height()),
                        &inner, IDC_FIRST_SPIN + 4 * k);
        pSpin->SetBuddy(pEdit);
        // Type 10 may go up to 100, the other types up to 9.
        pSpin->SetRange32(0, pLine->m_nDrawType == 10 ? 100 : 9);
        // The position comes after the range, because an up-down control limits a position to the
        // range it has at that moment.
        pSpin->SetPos32(nWidth);
        m_rows.push_back(pSpin);

        // Colour sticks take their colours from the bars: no colour of their own.
        if (pLine->m_nDrawType != 3)
        {
            auto* pColor = new CMyColorButton;
            const int nColorTop = y + (rcEdit.Height() - rcColor.Height()) / 2;
            pColor->Create(
                "",
                (styleOf(IDC_MODEL_COLOR) & ~0xF) | BS_OWNERDRAW | WS_CHILD | WS_VISIBLE |
                    WS_TABSTOP,
                CRect(xColor, nColorTop, xColor + rcColor.Width(), nColorTop + rcColor.Height()),
                &inner, IDC_FIRST_COLOR + 4 * k);
            // The index counts type 2 lines too, so it can be larger than k.
            pColor->SetColor(pLine->GetColor(nColorIndex, 1));
            m_rows.push_back(pColor);
        }
        ++m_nRows;
        y += nRowStep;
    }
    // y already stands one step below the last row. With a step of 24, three rows leave y at 74
    // and the content is 76 high.
    const int nContentHeight = y + 2;
    // The inner window leaves room for the vertical scroll bar and is at least as tall as the box,
    // so a few rows do not leave part of the box uncovered.
    inner.SetWindowPos(nullptr, 0, 0, rcBox.Width() - ::GetSystemMetrics(SM_CYVSCROLL) + 2,
                       std::max(nContentHeight, rcBox.Height()), SWP_NOMOVE | SWP_NOZORDER);
    m_box.ResetScroll();
    m_box.UpdateScrollRange();
    // Turned on last, when the edits hold their starting values; from here a change is a real one.
    inner.SetNotifyWnd(this);
}

LRESULT CDlgSetExpColor::OnWidthChanged(WPARAM wParam, LPARAM)
{
    const int k = static_cast<int>(wParam);
    if (DrawnLine(k) == nullptr)
        return 0;
    const int nWidth = static_cast<int>(ReadRowNumber(m_box.GetInner().GetLastText()));
    CChartPane::SetLineThick(m_pPane, k, nWidth);
    // Typing 0 clears the mark and any other number sets it, so edit and check box agree whichever
    // was used.
    if (auto* pCheck = static_cast<CButton*>(m_box.GetInner().GetDlgItem(IDC_FIRST_CHECK + k)))
        pCheck->SetCheck(nWidth != 0 ? BST_CHECKED : BST_UNCHECKED);
    return 0;
}

// One message serves two kinds of click. A value from IDC_FIRST_CHECK up is a check box id, so
// 1140 toggles row 2; a smaller value is the row number itself, so 2 opens the colour chooser for
// row 2.
LRESULT CDlgSetExpColor::OnRowClicked(WPARAM wParam, LPARAM)
{
    const int nWhat = static_cast<int>(wParam);
    if (nWhat >= IDC_FIRST_CHECK)
        ToggleRow(nWhat - IDC_FIRST_CHECK);
    else
        ChooseRowColor(nWhat);
    return 0;
}

// Only writes the new width into the row's controls. The pane and the check mark follow through
// OnWidthChanged, so there is one path that applies a width.
void CDlgSetExpColor::ToggleRow(int k)
{
    if (DrawnLine(k) == nullptr)
        return;
    CScrollBoxStatic& inner = m_box.GetInner();
    auto* pCheck = static_cast<CButton*>(inner.GetDlgItem(IDC_FIRST_CHECK + k));
    if (pCheck == nullptr)
        return;
    // The mark still shows the state before the click. Switching on gives width 1, not the width
    // the line had before it was switched off.
    const int nWidth = pCheck->GetCheck() == BST_CHECKED ? 0 : 1;
    if (auto* pSpin = static_cast<CSpinButtonCtrl*>(inner.GetDlgItem(IDC_FIRST_SPIN + 4 * k)))
        pSpin->SetPos32(nWidth);
    // The edit's change arrives as the width change that applies it.
    if (CWnd* pEdit = inner.GetDlgItem(IDC_FIRST_WIDTH + 4 * k))
        pEdit->SetWindowText(nWidth ? "1" : "0");
}

// Rows of draw type 3 have no colour button, so the lookup below finds nothing and the call ends
// there. Cancelling the chooser leaves line and button as they were.
void CDlgSetExpColor::ChooseRowColor(int k)
{
    if (DrawnLine(k) == nullptr)
        return;
    auto* pButton =
        static_cast<CMyColorButton*>(m_box.GetInner().GetDlgItem(IDC_FIRST_COLOR + 4 * k));
    if (pButton == nullptr)
        return;
    CColorDialog dlg(pButton->GetColor(), CC_FULLOPEN | CC_RGBINIT, this);
    dlg.m_cc.lpCustColors = dlgsetexpcolor::CustomColors();
    if (dlg.DoModal() != IDOK)
        return;
    CChartPane::SetLineColor(m_pPane, k, dlg.GetColor());
    pButton->SetColor(dlg.GetColor());
}

// Works in three steps whose order matters: pending values become the line's own, the formula text
// is rebuilt from the indicator, and the library entry of the same name takes both over.
void CDlgSetExpColor::SetAsDefault()
{
    if (m_pPane == nullptr || m_pPane->m_pInd == nullptr)
        return;
    CQNIndBase* pInd = m_pPane->m_pInd;
    for (int k = 0;; ++k)
    {
        CQNExp* pLine = DrawnLine(k);
        if (pLine == nullptr)
            break;
        if (pLine->m_bNewThick)
            pLine->m_nThick = pLine->m_nNewThick;
        // A chosen colour also sets m_bColor, the flag that is copied to the library entry
        // together with the colour.
        if (pLine->m_bNewColor)
        {
            pLine->m_bColor = TRUE;
            pLine->m_crColor = pLine->m_crNewColor;
        }
    }
    CQNIndClass& library = CQNIndClass::GetInstance();
    library.BuildFormulaText(*pInd);
    const int nFound = library.FindInd(pInd->m_strName);
    // An indicator the library does not know keeps its new values in the pane only; nothing is
    // saved.
    if (nFound < 0)
        return;
    CQNInd& entry = library.m_arrInd[nFound];
    entry.m_strFormula = pInd->m_strFormula;
    // Panes that take the indicator later in this run draw the same as after a fresh load.
    for (INT_PTR i = 0; i < entry.m_aExp.GetSize() && i < pInd->m_aExp.GetSize(); ++i)
    {
        entry.m_aExp[i].m_nThick = pInd->m_aExp[i].m_nThick;
        entry.m_aExp[i].m_bColor = pInd->m_aExp[i].m_bColor;
        entry.m_aExp[i].m_crColor = pInd->m_aExp[i].m_crColor;
    }
    // Only entries with file id 1 or 2 are written out. For others the new default lasts as long
    // as the library in memory.
    if (entry.m_nFileID == 1 || entry.m_nFileID == 2)
        ReportIndicatorSave(library.SaveFileOf(entry));
}

// Clears the pending flags and leaves the line's own width and colour alone. BuildRows reports no
// changes while it fills the rows, so the pane has to be redrawn explicitly.
void CDlgSetExpColor::RestoreDefault()
{
    if (m_pPane == nullptr || m_pPane->m_pInd == nullptr)
        return;
    for (int k = 0;; ++k)
    {
        CQNExp* pLine = DrawnLine(k);
        if (pLine == nullptr)
            break;
        pLine->m_bNewThick = FALSE;
        pLine->m_bNewColor = FALSE;
    }
    BuildRows();
    m_pPane->Redraw();
}

BOOL CDlgSetExpColor::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (HIWORD(wParam) == BN_CLICKED)
    {
        if (LOWORD(wParam) == IDC_SET_DEFAULT)
        {
            SetAsDefault();
            return TRUE;
        }
        if (LOWORD(wParam) == IDC_RESTORE_DEFAULT)
        {
            RestoreDefault();
            return TRUE;
        }
    }
    return CDialogExt::OnCommand(wParam, lParam);
}

void CDlgSetExpColor::OnCancel()
{
    // The close is posted, so the parent acts on it after this method has returned. The base is
    // not called, since ending this modeless page would merely hide it.
    if (CWnd* pParent = GetParent())
        pParent->PostMessage(WM_CLOSE, 0, 0);
    m_box.GetInner().SetNotifyWnd(nullptr);
    DestroyRows();
}

HBRUSH CDlgSetExpColor::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor)
{
    HBRUSH hBrush = CDialogExt::OnCtlColor(pDC, pWnd, nCtlColor);
    // The low four bits of a static's style are its type; up to SS_RIGHT they are the left,
    // centred and right-aligned texts. Other statics keep the base class's brush.
    if (nCtlColor == CTLCOLOR_STATIC && pWnd && (pWnd->GetStyle() & 0xF) <= SS_RIGHT)
    {
        // Texts stand on the page's filled area.
        pDC->SetTextColor(dlgsetexpcolor::kStaticTextColor);
        pDC->SetBkMode(TRANSPARENT);
        return static_cast<HBRUSH>(m_brEdit.GetSafeHandle());
    }
    return hBrush;
}

// Stretches the box to the page's width less one pixel on each side. The columns are computed from
// the box's left edge and width, so the rows are made anew. Very small widths are skipped because
// they leave no usable box.
void CDlgSetExpColor::OnSize(UINT nType, int cx, int cy)
{
    CDialogExt::OnSize(nType, cx, cy);
    if (!m_box.IsWindow() || cx <= 4)
        return;
    CRect rcBox = dlgsetexpcolor::ClientRectOf(this, IDC_BOX);
    rcBox.left = 1;
    rcBox.right = cx - 1;
    m_box.Setup(&rcBox);
    BuildRows();
}

// The rows go while the inner window that holds them still exists, and with notifications off so
// that nothing reaches this page during its teardown.
void CDlgSetExpColor::OnDestroy()
{
    m_box.GetInner().SetNotifyWnd(nullptr);
    DestroyRows();
    CDialogExt::OnDestroy();
}
