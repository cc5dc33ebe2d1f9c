/*
 * Fills a scrolling box with a parameter description in which edits and spin buttons sit at the
 * placeholders. Setup creates the inner window and records the sizes; LoadParams needs it to have
 * run and returns early without an inner window. LoadParams uses a multi-line template edit as its
 * measuring tool: it pads and wraps the text there, asks it for character positions and puts the
 * controls at those points in the inner window. Changes in the rows reach the inner window's
 * OnCommand, which stores the text and sends the row to the notify window. The outer window owns
 * the created controls and drives the scroller with the content height found by LoadParams.
 */
#include "ui/controls/ScrollBoxCtrl.h"

#include "core/text/NumberFormat.h"
#include "ui/controls/StaticExt.h"
#include "ui/draw/WindowClass.h"

#include <algorithm>
#include <cmath>

namespace
{

const char kPlaceholder[] = "PARAM#";
const int kPlaceholderLength = 6;
const int kPaddedLength = 9; // a placeholder with its digit, padded with blanks
// Room left between a spin button and the text after its placeholder.
const int kRoomGap = 2;
const COLORREF kRowTextColor = RGB(0x64, 0x64, 0x64);

bool IsDigit(char ch)
{
    return ch >= '0' && ch <= '9';
}

// Fills the rectangle of a background request (a child's window rectangle in screen
// coordinates, wanted at the DC's origin) with the brush.
LRESULT FillBackgroundRequest(WPARAM wParam, LPARAM lParam, CBrush& brush)
{
    // Only the size of the rectangle counts: (100,50)-(180,70) fills (0,0)-(80,20) of the given
    // DC.
    const auto* pRect = reinterpret_cast<const RECT*>(lParam);
    CRect rc(0, 0, pRect->right - pRect->left, pRect->bottom - pRect->top);
    ::FillRect(reinterpret_cast<HDC>(wParam), &rc, static_cast<HBRUSH>(brush.GetSafeHandle()));
    return 1;
}

// Sets the text colour for every kind of control but hands out a brush only for statics and
// buttons. For others, such as edits, null tells the caller to go on to its base class. The brush
// stays the caller's property.
HBRUSH RowColors(CDC* pDC, UINT nCtlColor, CBrush& brush)
{
    pDC->SetTextColor(kRowTextColor);
    if (nCtlColor == CTLCOLOR_STATIC || nCtlColor == CTLCOLOR_BTN)
        return static_cast<HBRUSH>(brush.GetSafeHandle());
    return nullptr;
}

} // namespace

// ---- CScrollBoxStatic ----

IMPLEMENT_DYNAMIC(CScrollBoxStatic, CStatic)

BEGIN_MESSAGE_MAP(CScrollBoxStatic, CStatic)
ON_MESSAGE(WM_ERASEBKGND, OnEraseBackground)
ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

CScrollBoxStatic::CScrollBoxStatic()
{
    m_brush.CreateSolidBrush(::GetSysColor(COLOR_BACKGROUND));
}

CScrollBoxStatic::~CScrollBoxStatic() = default;

BOOL CScrollBoxStatic::PreCreateWindow(CREATESTRUCT& cs)
{
    UseWindowClassCopy(cs, "ScrollBoxStatic");
    return CStatic::PreCreateWindow(cs);
}

// SendMessage returns only after the receiver has handled the message, so OnCommand stores the
// text before it calls this. The receiver can then read GetLastText while handling it. With no
// notify window the change is dropped silently.
void CScrollBoxStatic::Notify(UINT nMsg, WPARAM wParam)
{
    if (m_pNotifyWnd != nullptr && m_pNotifyWnd->IsWindow())
        m_pNotifyWnd->SendMessage(nMsg, wParam, 0);
}

BOOL CScrollBoxStatic::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const int nID = LOWORD(wParam);
    const UINT nCode = HIWORD(wParam);
    // Ids below the first edit, such as the label's, give a negative index and are kept out by the
    // test below, so the remainders that follow are never negative.
    const int i = nID - IDC_SCROLLBOX_FIRST_EDIT;
    CWnd* pControl = GetDlgItem(nID);
    // The text of a control that is gone reads as empty.
    auto keepText = [&]
    {
        if (pControl != nullptr)
            pControl->GetWindowText(m_strLastText);
        else
            m_strLastText.Empty();
    };
    if (i >= 0)
    {
        if (nCode == EN_CHANGE)
        {
            if (m_nRowMode == 1)
            {
                // Columns 2 to 4 are value edits. The receiver gets the index and not the row: i =
                // 7 is row 1, column 2, and 7 is sent.
                if (i % 5 > 1)
                {
                    keepText();
                    Notify(WM_SCROLLBOX_VALUE_CHANGED, static_cast<WPARAM>(i));
                }
            }
            else if (m_nRowMode == 2)
            {
                // Here the row itself is sent: i = 5 has remainder 1 and reports row 5 / 4 = 1.
                if (i % 4 == 1)
                {
                    keepText();
                    Notify(WM_SCROLLBOX_VALUE_CHANGED, static_cast<WPARAM>(i / 4));
                }
            }
            else if (i % 2 == 0)
            {
                // Even indexes are the edits that LoadParams creates, odd ones their spin buttons.
                // Id 573 gives i = 4, hence parameter 2 counted from 0.
                keepText();
                Notify(WM_SCROLLBOX_VALUE_CHANGED, static_cast<WPARAM>(i / 2));
            }
        }
        else if (nCode == BN_CLICKED)
        {
            if (m_nRowMode == 1)
            {
                if (i % 5 == 1)
                {
                    // The check state takes the place of the text, so the receiver reads a check
                    // box through GetLastText just as it reads an edit.
                    m_strLastText = IsDlgButtonChecked(nID) ? "1" : "0";
                    Notify(WM_SCROLLBOX_VALUE_CHANGED, static_cast<WPARAM>(i));
                }
            }
            else if (m_nRowMode == 2)
            {
                // Ids above the bound are sent unchanged, the other buttons as rows. The largest
                // row possible is 141 (id 1136, i = 567), so the two ranges of wParam do not
                // overlap.
                if (nID > 1137)
                    Notify(WM_SCROLLBOX_ROW_CLICKED, static_cast<WPARAM>(nID));
                else if (i % 4 == 3)
                    Notify(WM_SCROLLBOX_ROW_CLICKED, static_cast<WPARAM>(i / 4));
            }
        }
    }
    return CStatic::OnCommand(wParam, lParam);
}

// Mapped with ON_MESSAGE because ON_WM_ERASEBKGND passes on only the DC, and lParam is needed
// here. A plain erase message has lParam 0 and goes to the default handling.
LRESULT CScrollBoxStatic::OnEraseBackground(WPARAM wParam, LPARAM lParam)
{
    if (lParam != 0)
        return FillBackgroundRequest(wParam, lParam, m_brush);
    return Default();
}

HBRUSH CScrollBoxStatic::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor)
{
    // The rows are coloured as the box colours its own controls.
    if (HBRUSH hBrush = RowColors(pDC, nCtlColor, m_brush))
        return hBrush;
    return CStatic::OnCtlColor(pDC, pWnd, nCtlColor);
}

// ---- CScrollBoxCtrl ----

IMPLEMENT_DYNAMIC(CScrollBoxCtrl, CWnd)

BEGIN_MESSAGE_MAP(CScrollBoxCtrl, CWnd)
ON_WM_HSCROLL()
ON_WM_VSCROLL()
ON_MESSAGE(WM_ERASEBKGND, OnEraseBackground)
ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

CScrollBoxCtrl::CScrollBoxCtrl()
{
    RegisterWindowClass();
    m_brush.CreateSolidBrush(::GetSysColor(COLOR_BACKGROUND));
}

CScrollBoxCtrl::~CScrollBoxCtrl()
{
    // The array holds bare pointers and frees nothing itself, so the controls have to go here,
    // while the inner window member still exists.
    DeleteControls();
}

void CScrollBoxCtrl::RegisterWindowClass()
{
    RegisterPlainWindowClass("MFCScrollBoxCtrl");
}

// Leaves the array empty, so LoadParams can call it before each rebuild and the destructor once
// more. A control whose window has already gone with its parent is only deleted.
void CScrollBoxCtrl::DeleteControls()
{
    for (INT_PTR i = 0; i < m_aControls.GetSize(); ++i)
    {
        auto* pWnd = static_cast<CWnd*>(m_aControls[i]);
        if (pWnd->IsWindow())
            pWnd->DestroyWindow();
        delete pWnd;
    }
    m_aControls.RemoveAll();
}

// An empty or null rectangle leaves the window where it is and takes its present client area. A
// later call moves the inner window instead of creating a second one. The sizes stored here are
// not followed up when the window is resized, so call it again after that.
void CScrollBoxCtrl::Setup(const RECT* pRect)
{
    if (!::IsWindow(m_hWnd))
        return;
    ModifyStyleEx(0, WS_EX_CONTROLPARENT);
    m_scroller.ResetScroll(this);
    if (pRect != nullptr && !::IsRectEmpty(pRect))
    {
        MoveWindow(pRect);
        m_rcClient.SetRect(0, 0, pRect->right - pRect->left, pRect->bottom - pRect->top);
    }
    else
        GetClientRect(&m_rcClient);
    m_bSetup = TRUE;
    // The content starts as large as the visible area; LoadParams later replaces the height, while
    // the width stays.
    m_nContentWidth = m_rcClient.Width();
    m_nContentHeight = m_rcClient.Height();
    CRect rcInner = m_rcClient;
    rcInner.right -= ::GetSystemMetrics(SM_CYVSCROLL) - 2;
    if (m_inner.IsWindow())
        m_inner.MoveWindow(&rcInner);
    else
        m_inner.CreateEx(WS_EX_CONTROLPARENT, "Static", "", WS_CHILD | WS_VISIBLE | WS_TABSTOP,
                         rcInner, this, IDC_SCROLLBOX_INNER);
    m_nInnerWidth = rcInner.Width();
}

void CScrollBoxCtrl::ResetScroll()
{
    m_scroller.ResetScroll(this);
}

// Compares the stored content size with the stored client size, so it has to run after either one
// changes, as at the end of LoadParams.
void CScrollBoxCtrl::UpdateScrollRange()
{
    m_scroller.UpdateRange(this, m_nContentWidth, m_nContentHeight, m_rcClient.Width(),
                           m_rcClient.Height());
}

void CScrollBoxCtrl::LoadParams(CWnd* pDlg, LPCTSTR lpszDescription, CQNIndBase* pIndicator,
                                CStatic* pTemplateStatic, CEdit* pTemplateMultiEdit,
                                CEdit* pTemplateEdit, CSpinButtonCtrl* pTemplateSpin)
{
    // A missing argument or inner window leaves the present rows and notify window untouched.
    if (pDlg == nullptr || pTemplateStatic == nullptr || pTemplateMultiEdit == nullptr ||
        pTemplateEdit == nullptr || pTemplateSpin == nullptr || !m_inner.IsWindow())
        return;
    DeleteControls();
    // Filling the new edits raises EN_CHANGE, which would reach the dialog as if the user had
    // typed. The notify window is put back as the last step.
    m_inner.SetNotifyWnd(nullptr);
    CFont* pFont = pDlg->GetFont();
    m_inner.SetFont(pFont, FALSE);

    int cxNine = 0;
    int nLineHeight = 0;
    {
        CClientDC dc(pDlg);
        CFont* pOld = dc.SelectObject(pFont);
        cxNine = dc.GetTextExtent("         ").cx;
        TEXTMETRIC tm{};
        dc.GetTextMetrics(&tm);
        nLineHeight = tm.tmHeight;
        dc.SelectObject(pOld);
    }
    const int nLimit = m_nInnerWidth - 5;

    // A placeholder's room holds its edit (as wide as the template edit and spin button) and
    // the spin button beside it: nine blanks, or as many more as that takes, so that neither
    // covers the text after the placeholder (its unit).
    CRect rcEdit, rcSpin;
    pTemplateEdit->GetWindowRect(&rcEdit);
    pTemplateSpin->GetWindowRect(&rcSpin);
    const int nRowWidth = rcEdit.Width() + 2 * rcSpin.Width() + kRoomGap;
    // Rounded up to whole blanks. With nine blanks 63 wide, an edit of 40 and a spin button of 16,
    // the row needs 40 + 32 + 2 = 74; (74 * 9 + 62) / 63 gives 11 blanks, a room of 77, where ten
    // would give only 70.
    int nPadded = kPaddedLength;
    if (cxNine > 0)
        nPadded = std::max(kPaddedLength, (nRowWidth * kPaddedLength + cxNine - 1) / cxNine);
    const int cxRoom = cxNine * nPadded / kPaddedLength;

    // Placeholders that would not fit on their line move whole to the next one; each is padded
    // to nine characters, the room of its edit.
    CString strText = lpszDescription ? lpszDescription : "";
    CEdit& edit = *pTemplateMultiEdit;
    edit.SetWindowText(strText);
    for (int n = strText.Find(kPlaceholder); n >= 0; n = strText.Find(kPlaceholder, n))
    {
        if (n + kPlaceholderLength >= strText.GetLength() ||
            !IsDigit(strText[n + kPlaceholderLength]))
        {
            // A marker without a digit after it is ordinary text and stays visible in the label.
            n += kPlaceholderLength;
            continue;
        }
        // Positions come from the text the edit holds at that moment, so every insertion is
        // written back before the next query. Blanks go in ahead of the placeholder until the edit
        // wraps it to the next line.
        CPoint pt = edit.PosFromChar(n);
        const int yStart = pt.y;
        // Bounded: an edit that does not wrap would never move it.
        for (int nGuard = 0; pt.x + cxRoom > nLimit && pt.y == yStart && nGuard < nLimit; ++nGuard)
        {
            strText.Insert(n, ' ');
            ++n;
            edit.SetWindowText(strText);
            pt = edit.PosFromChar(n);
        }
        // The marker and its digit are seven characters; with nPadded = 11 four blanks follow the
        // digit. Only one digit is read, so in "PARAM#12" the 2 stays as text after the room.
        for (int k = kPlaceholderLength + 1; k < nPadded; ++k)
            strText.Insert(n + kPlaceholderLength + 1, ' ');
        edit.SetWindowText(strText);
        n += nPadded;
    }

    // Every line break made explicit and followed by an empty line, the room of the edits.
    for (int nLine = edit.GetLineCount() - 1; nLine >= 1; --nLine)
    {
        // Going from the last line to the first keeps the start indexes of the earlier lines
        // valid, since the edit still holds the text without these insertions.
        const int nStart = edit.LineIndex(nLine);
        if (nStart <= 0 || nStart > strText.GetLength())
            continue;
        // A wrapped line gets two breaks, one to end it and one for the empty line: "ab cd"
        // wrapped before "cd" becomes "ab", empty line, "cd". A line that already ends in a break
        // gets just one more.
        const char chBefore = strText[nStart - 1];
        strText.Insert(nStart, "\r\n");
        if (chBefore != '\r' && chBefore != '\n')
            strText.Insert(nStart, "\r\n");
    }
    // The label gets a copy with the placeholders blanked out. strText keeps them, because the
    // loop that creates the rows searches for them again.
    CString strLabel = strText;
    for (int n = strLabel.Find(kPlaceholder); n >= 0; n = strLabel.Find(kPlaceholder, n))
    {
        if (n + kPlaceholderLength < strLabel.GetLength() &&
            IsDigit(strLabel[n + kPlaceholderLength]))
        {
            for (int k = 0; k < nPadded && n + k < strLabel.GetLength(); ++k)
                strLabel.SetAt(n + k, ' ');
            n += nPadded;
        }
        else
            n += kPlaceholderLength;
    }
    edit.SetWindowText(strText);

    // The label's lines centre on the rows of edits that stand in them, so that a value and
    // the text around it share one middle line.
    const int nLabelTop = std::max(0, (rcEdit.Height() - nLineHeight) / 2);
    auto* pLabel = new CStaticExt;
    // An earlier load leaves the templates disabled and hidden, so the disabled bit is removed and
    // visibility is added explicitly.
    const DWORD dwLabelStyle = (pTemplateStatic->GetStyle() & ~WS_DISABLED) | WS_CHILD | WS_VISIBLE;
    pLabel->Create(strLabel, dwLabelStyle, CRect(0, nLabelTop, nLimit, nLabelTop + 300), &m_inner,
                   IDC_SCROLLBOX_LABEL);
    pLabel->SetFont(pFont, FALSE);
    m_aControls.Add(pLabel);

    // An edit and a spin button at each placeholder of an existing parameter.
    const int nParams = pIndicator ? pIndicator->GetParamCount() : 0;
    bool bFirst = true;
    for (int n = strText.Find(kPlaceholder); n >= 0; n = strText.Find(kPlaceholder, n))
    {
        if (n + kPlaceholderLength >= strText.GetLength() ||
            !IsDigit(strText[n + kPlaceholderLength]))
        {
            n += kPlaceholderLength;
            continue;
        }
        const int d = strText[n + kPlaceholderLength] - '0';
        // Only the first placeholder in the text can give the focus to its edit. If its digit
        // names no parameter, no edit receives it.
        const bool bFirstFound = bFirst;
        bFirst = false;
        // "PARAM#0" and numbers beyond the parameter count get no controls; their room stays blank
        // in the label.
        if (d < 1 || d - 1 >= nParams)
        {
            n += nPadded;
            continue;
        }
        const int p = d - 1;
        const CQNParam param = pIndicator->m_aParam[p];
        const double dValue = pIndicator->GetParamValue(p);
        const CPoint pt = edit.PosFromChar(n);

        auto* pEdit = new CEdit;
        const CRect rcNewEdit(pt.x, pt.y, pt.x + rcEdit.Width() + rcSpin.Width(),
                              pt.y + rcEdit.Height());
        pEdit->CreateEx(pTemplateEdit->GetExStyle(), "Edit", "",
                        (pTemplateEdit->GetStyle() & ~WS_DISABLED) | WS_TABSTOP, rcNewEdit,
                        &m_inner, IDC_SCROLLBOX_FIRST_EDIT + 2 * p);
        pEdit->SetFont(pFont, FALSE);
        auto* pSpin = new CSpinButtonCtrl;
        const CRect rcNewSpin(rcNewEdit.right, pt.y, rcNewEdit.right + rcSpin.Width(),
                              pt.y + rcEdit.Height());
        pSpin->CreateEx(pTemplateSpin->GetExStyle(), UPDOWN_CLASS, "",
                        pTemplateSpin->GetStyle() & ~WS_DISABLED, rcNewSpin, &m_inner,
                        IDC_SCROLLBOX_FIRST_SPIN + 2 * p);
        // Widened to whole numbers so that the spin range covers the parameter's limits: 0.5 to
        // 9.5 becomes 0 to 10.
        pSpin->SetRange32(static_cast<int>(std::floor(param.m_dMin)),
                          static_cast<int>(std::ceil(param.m_dMax)));
        // The position drops the fraction, 2.7 becoming 2. The edit's text is set afterwards, so
        // the exact value is shown even if the spin button writes its position into the edit.
        pSpin->SetPos(static_cast<int>(dValue));
        pEdit->SetWindowText(FormatShortNumber(dValue));
        if (bFirstFound)
            pEdit->SetFocus();
        m_aControls.Add(pEdit);
        m_aControls.Add(pSpin);
        for (CWnd* pWnd : {static_cast<CWnd*>(pEdit), static_cast<CWnd*>(pSpin)})
        {
            // The style copied from a template hidden by an earlier load has no visible bit, so
            // each control is shown explicitly.
            pWnd->EnableWindow(TRUE);
            pWnd->ShowWindow(SW_SHOW);
        }
        n += nPadded;
    }

    // The rows lie in the label's empty lines: keep them above it.
    pLabel->SetWindowPos(&CWnd::wndBottom, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);

    // The last character that has a position (the line feed of a closing CR LF has none).
    int yLast = 0;
    for (int n = strText.GetLength() - 1; n >= 0 && n >= strText.GetLength() - 2; --n)
    {
        const CPoint pt = edit.PosFromChar(n);
        if (pt.y >= 0)
        {
            yLast = pt.y;
            break;
        }
    }
    // The inner window reaches 300 below the start of the last line, but scrolling counts only 30:
    // yLast = 200 gives a height of 500 and a content height of 230.
    m_inner.SetWindowPos(nullptr, 0, 0, m_nInnerWidth, yLast + 300, SWP_NOMOVE | SWP_NOZORDER);
    m_nContentHeight = yLast + 30;
    ResetScroll();
    UpdateScrollRange();
    for (CWnd* pTemplate : {static_cast<CWnd*>(pTemplateEdit), static_cast<CWnd*>(pTemplateSpin),
                            static_cast<CWnd*>(pTemplateMultiEdit)})
    {
        pTemplate->EnableWindow(FALSE);
        pTemplate->ShowWindow(SW_HIDE);
    }

    // The indicator's name tells an indicator without parameters from no indicator at all.
    if (m_aControls.GetSize() == 1 && pIndicator != nullptr && !pIndicator->m_strName.IsEmpty())
        pLabel->SetWindowText("本指标没有参数需要设置!");
    m_inner.SetNotifyWnd(pDlg);
}

void CScrollBoxCtrl::OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar)
{
    m_scroller.OnHScroll(this, nSBCode, nPos);
    CWnd::OnHScroll(nSBCode, nPos, pScrollBar);
}

void CScrollBoxCtrl::OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar)
{
    m_scroller.OnVScroll(this, nSBCode, nPos);
    CWnd::OnVScroll(nSBCode, nPos, pScrollBar);
}

// Unlike the inner window, a plain erase is done here too, over the whole client area; returning 1
// tells Windows that nothing is left to erase.
LRESULT CScrollBoxCtrl::OnEraseBackground(WPARAM wParam, LPARAM lParam)
{
    if (lParam != 0)
        return FillBackgroundRequest(wParam, lParam, m_brush);
    CRect rc;
    GetClientRect(&rc);
    ::FillRect(reinterpret_cast<HDC>(wParam), &rc, static_cast<HBRUSH>(m_brush.GetSafeHandle()));
    return 1;
}

HBRUSH CScrollBoxCtrl::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor)
{
    if (HBRUSH hBrush = RowColors(pDC, nCtlColor, m_brush))
        return hBrush;
    return CWnd::OnCtlColor(pDC, pWnd, nCtlColor);
}
