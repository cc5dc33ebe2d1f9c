/*
 * Collects what the user types into a short upper-case code and drives a popup list of matches
 * from it. Bytes enter through OnChar, or from the popup through InputChar and InsertChar;
 * InsertChar joins double-byte characters, AppendBytes sets the text and UpdateResultList shows
 * and fills the list. Changes the edit control makes itself come in through OnChange, which
 * m_bQuietChange mutes while the code sets the text. m_bCue tells the cue from typed text, and
 * ResetInput goes back to the cue and gives the focus to the main window. The list is made in
 * OnCreate, so its data is attached after Create.
 */
#include "shell/keyboard/InputEdit.h"

#include "platform/win/gdi/Image.h"
#include "shell/keyboard/InputResultListDlg.h"
#include "shell/app/ShellMessages.h"

BOOL g_InputBoxActive = FALSE;
HWND g_hActiveInputEdit = nullptr;

namespace
{

// Must equal the initial m_crBack: the brush is made from this colour, but the text colour is
// worked out from m_crBack.
constexpr COLORREF kInputEditBack = RGB(219, 220, 220);
// The list opens relative to the edit: for an edit from x 100 to 200 with its bottom at y 50, it
// stands at (95, 52), 130 wide and 184 high.
constexpr int kListLeftOffset = 5;
constexpr int kListTopOffset = 2;
constexpr int kListExtraWidth = 30;
constexpr int kListHeight = 184;

HWND InputEditMainWindow()
{
    return CWnd::SafeHwnd(AfxGetMainWnd());
}

bool IsInputLetterOrDigit(BYTE b)
{
    return (b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z');
}

// A GBK trail byte: 0x40-0xFE without 0x7F.
bool IsInputTrailByte(BYTE b)
{
    return b >= 0x40 && b <= 0xFE && b != 0x7F;
}

// Typed text stands out from the box's ground: black on a light ground, white on a dark one (the
// skins' boxes are dark; black typed over them could not be read).
COLORREF InputEditTypedColour(COLORREF clrBack)
{
    // Weighted brightness from 0 to 255. The default ground (219, 220, 220) gives 219701 / 1000 =
    // 219, so typed text is black on it.
    const int nLuma =
        (GetRValue(clrBack) * 299 + GetGValue(clrBack) * 587 + GetBValue(clrBack) * 114) / 1000;
    return nLuma >= 128 ? RGB(0, 0, 0) : RGB(255, 255, 255);
}

// The length of the last character of a GBK text: 2 for a double-byte character.
int LastCharLength(const CString& str)
{
    const int n = str.GetLength();
    // The scan starts at the front because a trail byte can look like a letter or a lead byte, so
    // the last byte alone does not tell the character's length. For 'A', 0xB0, 0xA1 on a GBK
    // system it steps 1, then 2, and returns 2. An empty text gives 0.
    int i = 0;
    int nLast = 0;
    while (i < n)
    {
        // A lead byte with nothing after it counts as one byte, so the scan never runs past the
        // end.
        nLast = (IsDBCSLeadByte(static_cast<BYTE>(str[i])) && i + 1 < n) ? 2 : 1;
        i += nLast;
    }
    return nLast;
}

} // namespace

IMPLEMENT_DYNAMIC(CInputEdit, CEdit)

BEGIN_MESSAGE_MAP(CInputEdit, CEdit)
ON_WM_CREATE()
ON_WM_CTLCOLOR_REFLECT()
ON_WM_CHAR()
ON_WM_KEYDOWN()
ON_WM_LBUTTONDOWN()
ON_WM_MBUTTONDOWN()
ON_WM_RBUTTONDOWN()
ON_WM_SETFOCUS()
ON_WM_KILLFOCUS()
ON_WM_WINDOWPOSCHANGED()
ON_CONTROL_REFLECT(EN_CHANGE, OnChange)
END_MESSAGE_MAP()

CInputEdit::CInputEdit() : m_strCue("股票代码/拼音")
{
    m_brBack.CreateSolidBrush(kInputEditBack);
    g_InputBoxActive = FALSE;
    g_hActiveInputEdit = nullptr;
}

CInputEdit::~CInputEdit()
{
    if (g_hActiveInputEdit != nullptr && g_hActiveInputEdit == m_hWnd)
    {
        g_InputBoxActive = FALSE;
        g_hActiveInputEdit = nullptr;
    }
    // The edit owns the list it made in OnCreate; the window is destroyed before the object that
    // handles its messages.
    if (m_pResultList != nullptr)
    {
        if (::IsWindow(m_pResultList->GetSafeHwnd()))
            m_pResultList->DestroyWindow();
        delete m_pResultList;
        m_pResultList = nullptr;
    }
}

int CInputEdit::OnCreate(LPCREATESTRUCT lpCreateStruct)
{
    if (CEdit::OnCreate(lpCreateStruct) == -1)
        return -1;
    SetFont(CFont::FromHandle(static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT))));
    SetTextQuietly(m_strCue);
    m_pResultList = new CInputResultListDlg(this);
    // Without its list the box still works as a plain edit, which is why the other methods test
    // m_pResultList for null.
    if (!m_pResultList->Create(CInputResultListDlg::IDD, GetParent()))
    {
        delete m_pResultList;
        m_pResultList = nullptr;
    }
    return 0;
}

BOOL CInputEdit::IsReadOnly() const
{
    return (GetStyle() & ES_READONLY) != 0;
}

BOOL CInputEdit::IsResultListVisible() const
{
    return m_pResultList != nullptr && ::IsWindow(m_pResultList->GetSafeHwnd()) &&
           m_pResultList->IsWindowVisible();
}

void CInputEdit::SetTextQuietly(const char* pszText)
{
    // SetWindowText sends EN_CHANGE before it returns, so the flag has to cover the call. The old
    // value is put back rather than FALSE, so that a nested call does not end the outer one's
    // silence.
    const BOOL bOld = m_bQuietChange;
    m_bQuietChange = TRUE;
    SetWindowText(pszText);
    m_bQuietChange = bOld;
}

void CInputEdit::SetInputText(const CString& strText)
{
    if (m_bCue && strText.IsEmpty())
        return;
    // Being given the cue's own text leaves m_bCue as it is, so a shown cue still counts as a cue
    // and not as input.
    if (strText != m_strCue)
        m_bCue = FALSE;
    // A text the program shows (the goods of a page) is no typing: no list, no typing marker.
    SetTextQuietly(strText);
}

void CInputEdit::CloseResultList()
{
    // ResetInput hides the list by way of OnKillFocus, which does not run when the box had no
    // focus to lose; hence the hiding below.
    ResetInput();
    if (m_pResultList != nullptr && ::IsWindow(m_pResultList->GetSafeHwnd()))
        m_pResultList->ShowWindow(SW_HIDE);
}

bool CInputEdit::IsTypedChar(BYTE b)
{
    return IsInputLetterOrDigit(b) || b == '/' || b >= 128;
}

void CInputEdit::InputChar(UINT nChar)
{
    // Larger values are refused before the cast: 0x141 cut to a byte would be typed as 'A'.
    if (nChar > 0xFF)
        return;
    const BYTE b = static_cast<BYTE>(nChar);
    // The byte after a lead byte is its trail byte, which may look like any of 0x40-0x7E.
    if (IsTypedChar(b) || (m_szPending[0] != 0 && IsInputTrailByte(b)))
        InsertChar(b);
}

void CInputEdit::AppendBytes(const char* pszBytes)
{
    CString strText;
    // The cue is window text too; reading it here would put the typed bytes behind it.
    if (!m_bCue)
        GetWindowText(strText);
    strText += pszBytes;
    // The whole text is set at once, so an empty box (or one showing the cue) is replaced.
    SetTextQuietly(strText);
    // Setting the window text puts the caret at the start, so it is moved behind the last
    // character.
    SetSel(strText.GetLength(), strText.GetLength());
}

void CInputEdit::InsertChar(UINT nChar)
{
    if (nChar == 0 || nChar > 0xFF)
        return;
    BYTE b = static_cast<BYTE>(nChar);
    int nLen = 0;
    if (m_bCue)
    {
        m_szPending[0] = m_szPending[1] = 0;
        // OnSetFocus runs inside this call, so the cue is normally gone before the next statement.
        SetFocus();
        // Taking the focus clears the cue; a box that held the focus already is cleared here.
        ClearCue();
        nLen = 0;
    }
    else
        nLen = GetWindowTextLength();
    // The limit counts bytes, not characters: a full box ignores further bytes, lead bytes
    // included.
    if (nLen >= kMaxInputBytes)
        return;
    m_bCue = FALSE;

    if (m_szPending[0] != 0)
    {
        // Tested before the upper-casing below: a trail byte of 0x61 turned into 0x41 would make
        // another character.
        if (IsInputTrailByte(b))
        {
            // The character counts two bytes: it is typed only when both fit.
            char szChar[3] = {m_szPending[0], static_cast<char>(b), 0};
            // The pending byte is used up whether or not the character fits. At 10 bytes, 10 + 2 =
            // 12 fits; at 11 bytes the lead byte was still accepted, but 13 is too long and both
            // bytes are dropped.
            m_szPending[0] = m_szPending[1] = 0;
            if (nLen + 2 <= kMaxInputBytes)
            {
                AppendBytes(szChar);
                UpdateResultList();
            }
            return;
        }
        // Not a trail byte: the lone lead byte is dropped and the byte stands for itself.
        m_szPending[0] = 0;
    }
    if (b < 128)
    {
        // Matching compares case, and the command codes are in upper case: "lo" has to arrive as
        // "LO" to find its command.
        if (b >= 'a' && b <= 'z')
            b = static_cast<BYTE>(b - 'a' + 'A');
        const char sz[2] = {static_cast<char>(b), 0};
        AppendBytes(sz);
        UpdateResultList();
        return;
    }
    // The first half of a double-byte character is held back: neither the text nor the list
    // changes until the next byte comes.
    m_szPending[0] = static_cast<char>(b);
    m_szPending[1] = 0;
}

void CInputEdit::DeleteChar()
{
    if (m_bCue)
        return;
    CString strText;
    GetWindowText(strText);
    // Deleting the last character leaves an empty box that keeps the focus; one more Backspace
    // ends up here and gives the input up.
    if (strText.IsEmpty())
    {
        ResetInput();
        return;
    }
    // A Chinese character goes as a whole, never leaving its lead byte behind.
    strText = strText.Left(strText.GetLength() - LastCharLength(strText));
    SetTextQuietly(strText);
    SetSel(strText.GetLength(), strText.GetLength());
    UpdateResultList();
}

void CInputEdit::ResetInput()
{
    // The SetFocus below sends WM_KILLFOCUS to this edit, whose handler calls ResetInput again;
    // the flag stops that second run.
    if (m_bResetting)
        return;
    m_bResetting = TRUE;
    m_szPending[0] = m_szPending[1] = 0;
    m_bCue = TRUE;
    SetTextQuietly(m_strCue);
    SetSel(m_strCue.GetLength(), m_strCue.GetLength());
    Invalidate();
    // A marker that names another box is left alone, since that box is still being typed in.
    if (g_hActiveInputEdit == m_hWnd || g_hActiveInputEdit == nullptr)
    {
        g_InputBoxActive = FALSE;
        g_hActiveInputEdit = nullptr;
    }
    // The focus goes last, when the text, cue and marker are already reset, because OnKillFocus
    // runs within this call.
    if (HWND hMain = InputEditMainWindow())
        ::SetFocus(hMain);
    m_bResetting = FALSE;
}

void CInputEdit::UpdateResultList()
{
    if (m_bCue || m_pResultList == nullptr || !::IsWindow(m_pResultList->GetSafeHwnd()))
        return;
    g_InputBoxActive = TRUE;
    g_hActiveInputEdit = m_hWnd;
    CString strText;
    GetWindowText(strText);
    // The list may hold the focus when Backspace empties the text, so the box takes it back for
    // the next key.
    if (strText.IsEmpty())
    {
        m_pResultList->ShowWindow(SW_HIDE);
        SetFocus();
        return;
    }
    // The list is placed just when it opens; while it is open, OnWindowPosChanged moves it along
    // with the box.
    if (!m_pResultList->IsWindowVisible())
    {
        CRect rc;
        GetWindowRect(&rc);
        // SWP_NOACTIVATE leaves the focus in the box, so typing goes on there.
        m_pResultList->SetWindowPos(&CWnd::wndTop, rc.left - kListLeftOffset,
                                    rc.bottom + kListTopOffset, rc.Width() + kListExtraWidth,
                                    kListHeight, SWP_NOACTIVATE | SWP_SHOWWINDOW);
    }
    // Comes after the showing, because SetResult paints at once and a hidden window would not be
    // painted.
    m_pResultList->SetResult(strText);
}

void CInputEdit::OnChange()
{
    // Reached for edits the control does itself, such as the Delete key, and for the emptying in
    // ClearCue.
    if (!m_bQuietChange)
        UpdateResultList();
}

BOOL CInputEdit::PreTranslateMessage(MSG* pMsg)
{
    const UINT nMsg = pMsg->message;
    if (nMsg == WM_KEYDOWN || nMsg == WM_KEYUP)
    {
        const UINT nKey = static_cast<UINT>(pMsg->wParam);
        // Returning TRUE keeps the key from being translated, so no WM_CHAR for Escape follows it.
        // The parent is told even when the cue is shown and there is nothing to reset.
        if (nKey == VK_ESCAPE)
        {
            if (!m_bCue)
            {
                if (GetWindowTextLength() > 0)
                    SetSel(0, -1);
                ResetInput();
            }
            if (CWnd* pParent = GetParent())
                pParent->PostMessage(WM_PELVAR_INPUTESCAPE, 0, 0);
            return TRUE;
        }
        // The arrows move the selection in the list while the focus and the caret stay in the box.
        if ((nKey == VK_UP || nKey == VK_DOWN) && IsResultListVisible())
        {
            if (nMsg == WM_KEYDOWN)
                m_pResultList->m_Grid.OnKeyDown(nKey);
            else
                m_pResultList->m_Grid.OnKeyUp(nKey);
            return TRUE;
        }
    }
    else if (nMsg == WM_MOUSEWHEEL && IsResultListVisible())
    {
        // The wheel message comes to the window with the focus, so the box passes it on to the
        // list.
        m_pResultList->PostMessage(nMsg, pMsg->wParam, pMsg->lParam);
        return TRUE;
    }
    return CEdit::PreTranslateMessage(pMsg);
}

void CInputEdit::OnChar(UINT nChar, UINT, UINT)
{
    if (IsReadOnly())
        return;
    // The base OnChar is not called: characters enter through InsertChar with its length limit,
    // and whatever matches no branch, such as a space, is swallowed.
    const BYTE b = static_cast<BYTE>(nChar);
    if (nChar == VK_BACK)
        DeleteChar();
    else if (IsTypedChar(b) || (m_szPending[0] != 0 && IsInputTrailByte(b)))
        InsertChar(b);
    else if (nChar == VK_RETURN)
    {
        // Enter without an open list does nothing and leaves the text in place.
        if (IsResultListVisible())
        {
            m_pResultList->PickCurrent();
            ResetInput();
        }
    }
    else if (nChar == VK_ESCAPE)
    {
        ResetInput();
        if (IsResultListVisible())
            m_pResultList->ShowWindow(SW_HIDE);
    }
}

// The change notification of the empty text marks the box as the one being typed in.
void CInputEdit::ClearCue()
{
    if (!m_bCue)
        return;
    // The flag falls before the text is set: EN_CHANGE arrives inside SetWindowText, and
    // UpdateResultList returns at once while m_bCue is set, so the box would not be marked. For
    // the same reason the quiet setter is not used.
    m_bCue = FALSE;
    SetWindowText("");
}

void CInputEdit::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    if (IsReadOnly())
        return;
    ClearCue();
    CEdit::OnKeyDown(nChar, nRepCnt, nFlags);
}

void CInputEdit::OnLButtonDown(UINT nFlags, CPoint point)
{
    if (IsReadOnly())
        return;
    ClearCue();
    CEdit::OnLButtonDown(nFlags, point);
}

void CInputEdit::OnMButtonDown(UINT nFlags, CPoint point)
{
    if (IsReadOnly())
        return;
    ClearCue();
    CEdit::OnMButtonDown(nFlags, point);
}

void CInputEdit::OnRButtonDown(UINT, CPoint)
{
    // No context menu.
    if (!IsReadOnly())
        ClearCue();
}

void CInputEdit::OnSetFocus(CWnd* pOldWnd)
{
    CEdit::OnSetFocus(pOldWnd);
    if (!IsReadOnly())
        ClearCue();
}

void CInputEdit::OnKillFocus(CWnd* pNewWnd)
{
    CEdit::OnKillFocus(pNewWnd);
    // The focus moving to the list is still typing: the list passes its keys back to this box. A
    // null window counts as leaving.
    if (m_pResultList != nullptr && pNewWnd != nullptr &&
        pNewWnd->GetSafeHwnd() == m_pResultList->GetSafeHwnd())
        return;
    ResetInput();
    if (::GetFocus() != m_hWnd && m_pResultList != nullptr &&
        ::IsWindow(m_pResultList->GetSafeHwnd()))
        m_pResultList->ShowWindow(SW_HIDE);
    // Posted rather than sent, so the parent hears of it after the focus change has finished.
    if (CWnd* pParent = GetParent())
        pParent->PostMessage(WM_KILLFOCUS, 0, 0);
}

void CInputEdit::OnWindowPosChanged(WINDOWPOS* lpwndpos)
{
    CEdit::OnWindowPosChanged(lpwndpos);
    if (m_pResultList == nullptr || !::IsWindow(m_pResultList->GetSafeHwnd()))
        return;
    CRect rc;
    GetWindowRect(&rc);
    // The list does not move with the edit by itself; just its position is changed, so its size
    // and stacking stay.
    m_pResultList->SetWindowPos(nullptr, rc.left, rc.bottom, 0, 0,
                                SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

HBRUSH CInputEdit::CtlColor(CDC* pDC, UINT)
{
    // The returned brush is used after this call ends, so it has to be a member and not a local
    // object.
    pDC->SetBkMode(TRANSPARENT);
    pDC->SetTextColor(m_bCue ? m_crCue : InputEditTypedColour(m_crBack));
    return static_cast<HBRUSH>(m_brBack.GetSafeHandle());
}

// ---------------------------------------------------------------------------------------------

CInputEditBox::CInputEditBox() = default;

CInputEditBox::~CInputEditBox() = default;

CRect CInputEditBox::GetEditRect() const
{
    // A frame (0, 0, 100, 30) with margins 5, 4, 5, 4 gives the edit (5, 4, 95, 26).
    return CRect(m_rcFrame.left + m_nMarginLeft, m_rcFrame.top + m_nMarginTop,
                 m_rcFrame.right - m_nMarginRight, m_rcFrame.bottom - m_nMarginBottom);
}

BOOL CInputEditBox::Create(CWnd* pParent, CKeyBoardData* pKeyBoardData, CWnd* pNotifyWnd)
{
    // The frame and margins should be set beforehand, or SetRect called later, as the edit is
    // placed from their present values.
    if (!m_edit.Create(WS_CHILD | WS_VISIBLE | ES_UPPERCASE, GetEditRect(), pParent,
                       CInputEdit::kControlId))
        return FALSE;
    // OnCreate has run by now, so a null list means its creation failed; the box counts as created
    // all the same.
    if (CInputResultListDlg* pList = m_edit.GetResultList())
    {
        pList->m_pKeyBoardData = pKeyBoardData;
        pList->m_pNotifyWnd = pNotifyWnd;
    }
    return TRUE;
}

void CInputEditBox::SetMargins(int nLeft, int nTop, int nRight, int nBottom)
{
    // The values are just stored; an edit that exists already moves at the next SetRect.
    m_nMarginLeft = nLeft;
    m_nMarginTop = nTop;
    m_nMarginRight = nRight;
    m_nMarginBottom = nBottom;
}

void CInputEditBox::SetRect(const CRect& rcFrame)
{
    m_rcFrame = rcFrame;
    if (::IsWindow(m_edit.GetSafeHwnd()))
    {
        m_edit.MoveWindow(GetEditRect());
        m_edit.Invalidate();
    }
}

void CInputEditBox::UpdateBackBrush()
{
    if (m_pBackImage == nullptr || m_pBackImage->IsNull())
        return;
    const COLORREF clr =
        m_pBackImage->GetPixel(m_pBackImage->GetWidth() / 2, m_pBackImage->GetHeight() / 2);
    // The old brush is released first, since the object holds a single handle. m_crBack must
    // change along with it, as CtlColor picks black or white text from it.
    m_edit.m_brBack.DeleteObject();
    m_edit.m_brBack.CreateSolidBrush(clr);
    m_edit.m_crBack = clr;
    if (::IsWindow(m_edit.GetSafeHwnd()))
        m_edit.Invalidate();
}
