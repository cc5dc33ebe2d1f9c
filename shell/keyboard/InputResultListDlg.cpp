/*
 * Shows the matches for the typed text in a popup and hands the chosen one to the owner window.
 * SetResult runs CKeyBoardData::Match and gives the grid its row count; the grid then calls back
 * here to draw rows and report clicks, and each row is read through GetResultAt. Clicks and Enter
 * both end in PickItem, which posts a heap copy and hides the list. When the popup has the focus,
 * PreTranslateMessage sends typed keys back to the edit, so the text is kept in one place. The
 * edit and the keyboard data are borrowed.
 */
#include "shell/keyboard/InputResultListDlg.h"

#include "core/base/ShellServices.h"
#include "platform/wqframe/DibMgr.h"
#include "shell/keyboard/InputEdit.h"
#include "shell/app/ShellMessages.h"

#include <algorithm>

namespace
{

HWND ResultListMainWindow()
{
    return CWnd::SafeHwnd(AfxGetMainWnd());
}

// The numeric keypad's digits type digits.
bool IsNumpadDigit(UINT nKey)
{
    return nKey >= VK_NUMPAD0 && nKey <= VK_NUMPAD9;
}

} // namespace

IMPLEMENT_DYNAMIC(CInputResultListDlg, CDialog)

BEGIN_MESSAGE_MAP(CInputResultListDlg, CDialog)
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_SIZE()
ON_WM_MOUSEMOVE()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_LBUTTONDBLCLK()
ON_WM_MOUSEWHEEL()
ON_WM_KILLFOCUS()
END_MESSAGE_MAP()

CInputResultListDlg::CInputResultListDlg(CInputEdit* pEdit) : CDialog(IDD), m_pEdit(pEdit)
{
    // Just the keys are set here; LoadSkin passes them to the resource manager, so it has to run
    // before the first painting.
    m_clrGridLine.strKey = "testspeed_gridline";
    m_clrGridSel.strKey = "testspeed_gridsel";
    m_clrGridBorder.strKey = "testspeed_gridborder";
}

CInputResultListDlg::~CInputResultListDlg() = default;

BOOL CInputResultListDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    ModifyStyleEx(WS_EX_CLIENTEDGE, 0, SWP_FRAMECHANGED);
    ModifyStyle(0, WS_BORDER, SWP_FRAMECHANGED);
    // The grid needs its window and callback before it is skinned and laid out.
    m_Grid.Init(m_hWnd, this);
    LoadSkin();
    m_Grid.m_bShowHeader = 0;
    m_Grid.ShowScrollButtons(false);
    m_Grid.m_nRowHeight = kRowHeight;
    // The sizes sent before Init were skipped by OnSize, so the first layout is done here.
    CRect rc;
    GetClientRect(&rc);
    LayOutGrid(rc.Width(), rc.Height());
    return TRUE;
}

void CInputResultListDlg::LoadSkin()
{
    CResourceManager* pSkin = CResourceManager::getInstance();
    pSkin->GetAppColor(m_clrGridLine);
    pSkin->GetAppColor(m_clrGridSel);
    pSkin->GetAppColor(m_clrGridBorder);
    CScrollBarUI& bar = m_Grid.m_scrollBar;
    bar.m_pBack = pSkin->GetAppImage("window_scrollv_dlgbk");
    bar.m_pThumb = pSkin->GetAppImage("window_scrollv_dlgthumb");
    bar.m_pArrow1 = pSkin->GetAppImage("window_scrollv_dlgup");
    bar.m_pArrow2 = pSkin->GetAppImage("window_scrollv_dlgdown");
    bar.m_pGrip = pSkin->GetAppImage("window_scrollv_dlgmark");
    // The bar takes its width from the skin's image; without one it keeps the width it had.
    if (bar.m_pBack != nullptr && !bar.m_pBack->IsNull())
        bar.m_rc.right = bar.m_rc.left + bar.m_pBack->GetWidth();
    if (::IsWindow(m_hWnd))
        Invalidate();
}

void CInputResultListDlg::LayOutGrid(int cx, int cy)
{
    // One pixel is left free on each side for the frame of DrawGridBack: a client area of 130 by
    // 184 gives a column of 128 and a grid of (1, 1, 129, 183). The lower bounds keep a tiny
    // window from giving negative widths or an inverted rectangle.
    m_Grid.SetColumnWidths({std::max(0, cx - 2)});
    m_Grid.SetRect(CRect(1, 1, std::max(1, cx - 1), std::max(1, cy - 1)));
}

void CInputResultListDlg::OnSize(UINT nType, int cx, int cy)
{
    CDialog::OnSize(nType, cx, cy);
    // WM_SIZE also comes while the dialog is being created, before OnInitDialog has set up the
    // grid.
    if (m_Grid.m_hWnd != nullptr)
        LayOutGrid(cx, cy);
}

int CInputResultListDlg::GetResultCount() const
{
    return m_pKeyBoardData != nullptr ? static_cast<int>(m_pKeyBoardData->m_arrResult.GetSize())
                                      : 0;
}

const InputResult_t* CInputResultListDlg::GetResultAt(int nRow) const
{
    // Also catches -1, the grid's "no selection". The pointer leads into the result array, so it
    // must not be kept across the next Match.
    if (nRow < 0 || nRow >= GetResultCount())
        return nullptr;
    return &m_pKeyBoardData->m_arrResult[nRow];
}

void CInputResultListDlg::SetResult(const CString& strInput)
{
    if (m_pKeyBoardData != nullptr)
        m_pKeyBoardData->Match(strInput);
    // The grid knows its rows by number alone, so the count has to follow every Match before the
    // layout is worked out.
    m_Grid.m_nRowCount = GetResultCount();
    m_Grid.RecalcLayout();
    // With the first row selected, Enter picks it without any arrow key. When there are no
    // results, GetResultAt turns row 0 down.
    m_Grid.SetCurSel(0);
    m_Grid.ScrollToTop();
    m_Grid.RecalcLayout();
    Invalidate();
    UpdateWindow();
}

void CInputResultListDlg::PickItem(int nRow)
{
    if (m_pKeyBoardData == nullptr)
        return;
    // Emptied first, so that a row without a result does not leave the previous pick behind; in
    // that case the list also stays open.
    m_CurResult = InputResult_t();
    const InputResult_t* pResult = GetResultAt(nRow);
    if (pResult == nullptr)
        return;
    m_CurResult = *pResult;
    // The message is handled later, when another Match may have changed the array, so it carries
    // its own copy.
    auto* pPick = new InputResult_t(m_CurResult);
    HWND hTarget = m_pNotifyWnd != nullptr && ::IsWindow(m_pNotifyWnd->GetSafeHwnd())
                       ? m_pNotifyWnd->GetSafeHwnd()
                       : ResultListMainWindow();
    // Once posted, the copy belongs to the receiving window, which must delete it; if there is no
    // target or the posting fails, it is freed here.
    if (hTarget == nullptr ||
        !::PostMessage(hTarget, WM_PELVAR_KEYBOARDPICK, reinterpret_cast<WPARAM>(pPick), 0))
        delete pPick;
    m_Grid.SetCurSel(-1);
    // Reaches OnKillFocus later with a null window, which counts as leaving: the edit is then told
    // as well and goes back to its cue.
    PostMessage(WM_KILLFOCUS, 0, 0);
    ShowWindow(SW_HIDE);
}

void CInputResultListDlg::PickCurrent()
{
    PickItem(m_Grid.GetCurSel());
}

void CInputResultListDlg::OnOK()
{
    // The base OnOK is not called because it would end the dialog; the list is hidden and used
    // again.
    PickCurrent();
}

void CInputResultListDlg::OnCancel()
{
    // Hides the list without touching the typed text.
    ShowWindow(SW_HIDE);
}

BOOL CInputResultListDlg::PreTranslateMessage(MSG* pMsg)
{
    const UINT nKey = static_cast<UINT>(pMsg->wParam);
    switch (pMsg->message)
    {
    case WM_KEYUP:
        m_Grid.OnKeyUp(nKey);
        return TRUE;
    // A key pressed here is not typed twice: WM_KEYDOWN returns TRUE below and so is never
    // translated into a WM_CHAR.
    case WM_CHAR:
        // Through the box's filter, as typed characters everywhere.
        if (m_pEdit != nullptr)
            m_pEdit->InputChar(nKey);
        return TRUE;
    case WM_KEYDOWN:
        if (m_pEdit == nullptr)
            return TRUE;
        // Key codes of digits and letters equal their upper-case characters and go in as they are.
        // Keypad digits are shifted: VK_NUMPAD7 - VK_NUMPAD0 = 7 gives '7'. Escape hides the list
        // but keeps the text, and keys that type nothing, such as the arrows, go to the grid.
        if (nKey == VK_BACK)
            m_pEdit->DeleteChar();
        else if (nKey == VK_ESCAPE)
            ShowWindow(SW_HIDE);
        else if (IsNumpadDigit(nKey))
            m_pEdit->InsertChar('0' + (nKey - VK_NUMPAD0));
        else if ((nKey >= '0' && nKey <= '9') || (nKey >= 'A' && nKey <= 'Z'))
            m_pEdit->InsertChar(nKey);
        else if (nKey == VK_DIVIDE || nKey == VK_OEM_2)
            m_pEdit->InsertChar('/');
        else
            m_Grid.OnKeyDown(nKey);
        return TRUE;
    default:
        break;
    }
    return CDialog::PreTranslateMessage(pMsg);
}

void CInputResultListDlg::OnKillFocus(CWnd* pNewWnd)
{
    CDialog::OnKillFocus(pNewWnd);
    // Back to the box the user types in is not leaving.
    if (pNewWnd != nullptr &&
        (pNewWnd->GetSafeHwnd() == m_hWnd ||
         (m_pEdit != nullptr && pNewWnd->GetSafeHwnd() == m_pEdit->GetSafeHwnd())))
        return;
    // The edit gets the window that took the focus, so its own OnKillFocus decides as if it had
    // lost the focus itself.
    if (m_pEdit != nullptr && ::IsWindow(m_pEdit->GetSafeHwnd()))
        m_pEdit->SendMessage(WM_KILLFOCUS, reinterpret_cast<WPARAM>(CWnd::SafeHwnd(pNewWnd)), 0);
    ShowWindow(SW_HIDE);
}

BOOL CInputResultListDlg::OnEraseBkgnd(CDC*)
{
    // OnPaint covers the whole client area, so erasing first would just flicker.
    return TRUE;
}

void CInputResultListDlg::OnPaint()
{
    // Made before the bitmap can fail: it marks the area as painted, without which WM_PAINT would
    // keep coming.
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    CDibMgr dib;
    if (!dib.Create(&dc, rc.Width(), rc.Height()))
        return;
    CDC* pDC = CDC::FromHandle(dib.GetSafeHdc());
    CFont* pFont = GetSkinFont("smallint");
    CFont* pOldFont = pFont != nullptr ? pDC->SelectObject(pFont) : nullptr;
    pDC->SetBkMode(TRANSPARENT);
    m_Grid.Draw(pDC);
    if (GetResultCount() == 0)
    {
        // Typed text that matches nothing says so, instead of an empty list that looks
        // unfinished.
        CRect rcText(rc.left, rc.top, rc.right, rc.top + kRowHeight);
        pDC->SetTextColor(RGB(0, 0, 0));
        pDC->DrawText("无匹配", &rcText, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
    // The font is taken out of the bitmap's device context again before that context goes away.
    if (pOldFont != nullptr)
        pDC->SelectObject(pOldFont);
    dib.DrawTo(&dc);
}

void CInputResultListDlg::OnMouseMove(UINT nFlags, CPoint point)
{
    m_Grid.OnMouseMove(nFlags, point);
}

void CInputResultListDlg::OnLButtonDown(UINT nFlags, CPoint point)
{
    // Takes the focus from the edit, which allows it for this window; from then on the keys arrive
    // in PreTranslateMessage. It comes first because the click may pick a row and hide the list.
    SetFocus();
    m_Grid.OnLButtonDown(nFlags, point);
}

void CInputResultListDlg::OnLButtonUp(UINT nFlags, CPoint point)
{
    m_Grid.OnLButtonUp(nFlags, point);
}

void CInputResultListDlg::OnLButtonDblClk(UINT, CPoint point)
{
    m_Grid.OnLButtonDblClk(point);
}

BOOL CInputResultListDlg::OnMouseWheel(UINT, short zDelta, CPoint)
{
    m_Grid.OnMouseWheel(zDelta);
    // TRUE marks the wheel as handled, so it does not go on to the parent window.
    return TRUE;
}

void CInputResultListDlg::DrawResultText(CDC* pDC, int nRow, const RECT& rc, bool bSelected) const
{
    const InputResult_t* pResult = GetResultAt(nRow);
    if (pResult == nullptr)
        return;
    pDC->SetBkMode(TRANSPARENT);
    pDC->SetTextColor(bSelected ? kSelectedText : RGB(0, 0, 0));
    // DrawText takes a rectangle it may write to, so the constant one is copied.
    RECT rcText = rc;
    pDC->DrawText(pResult->strShow, &rcText, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
}

// --- IListItemCallback ---

void CInputResultListDlg::DrawItem(CDC* pDC, int, const CRect& rcRow, BOOL bSelected)
{
    // Paints a ground for every row, unlike DrawRowBack, which leaves unselected rows on the
    // ground of DrawGridBack.
    pDC->FillSolidRect(&rcRow, bSelected ? kSelectedBack : RGB(255, 255, 255));
}

void CInputResultListDlg::DrawSubItem(CDC* pDC, int nRow, int, const CRect& rcCell, BOOL bSelected)
{
    DrawResultText(pDC, nRow, rcCell, bSelected != FALSE);
}

void CInputResultListDlg::OnItemClick(int nRow, int)
{
    PickItem(nRow);
}

void CInputResultListDlg::OnItemDblClick(int nRow, int)
{
    PickItem(nRow);
}

// --- IGridCallback ---

void CInputResultListDlg::DrawGridBack(CGridUI*, CDC* pDC, int l, int t, int r, int b)
{
    const CRect rc(l, t, r, b);
    pDC->FillSolidRect(&rc, m_clrGridLine.clrValue);
    // The frame lies one pixel outside the given area: for (1, 1, 129, 183) it is (0, 0, 130,
    // 184), the margin LayOutGrid left free.
    CRect rcFrame = rc;
    rcFrame.InflateRect(1, 1);
    CBrush brush(m_clrGridBorder.clrValue);
    pDC->FrameRect(&rcFrame, &brush);
}

void CInputResultListDlg::DrawRowBack(CGridUI*, CDC* pDC, int, int l, int t, int r, int b,
                                      bool bSelected)
{
    if (bSelected)
    {
        const CRect rc(l, t, r, b);
        pDC->FillSolidRect(&rc, kSelectedBack);
    }
}

void CInputResultListDlg::DrawCell(CGridUI* pGrid, CDC* pDC, int nRow, int, int l, int t, int r,
                                   int b)
{
    // This callback carries no selection flag, so the row is compared with the grid's current one.
    DrawResultText(pDC, nRow, RECT{l, t, r, b}, pGrid != nullptr && nRow == pGrid->GetCurSel());
}

// The grid reports keyboard moves at (-1, -1): only the mouse picks.
void CInputResultListDlg::OnSelectRow(CGridUI*, int nRow, int, int x, int y)
{
    if (x != -1 || y != -1)
        PickItem(nRow);
}

void CInputResultListDlg::OnDblClickRow(CGridUI*, int nRow, int, int x, int y)
{
    if (x != -1 || y != -1)
        PickItem(nRow);
}

void CInputResultListDlg::OnFirstRowChanged(CGridUI*, int, int)
{
    // The first row can change while there is no window to repaint.
    if (::IsWindow(m_hWnd))
        Invalidate();
}

CString CInputResultListDlg::GetColumnTitle(int)
{
    // The header is switched off in OnInitDialog, so the column needs no title.
    return CString();
}
