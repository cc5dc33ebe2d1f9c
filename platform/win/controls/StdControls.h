#pragma once
// The MFC wrappers of the standard controls (CEdit, CButton, CStatic, CComboBox, CListBox) and
// dialog data exchange (DDX_*, DDV_*). Each wrapper only sends the control's messages.
#include "platform/win/base/Collections.h"
#include "platform/win/controls/Controls.h"
#include "platform/win/gdi/Gdi.h"
#include "platform/win/gdi/GdiObject.h"
#include "platform/win/base/String.h"
#include "platform/win/kernel/Time.h"
#include "platform/win/mfc/Wnd.h"

class CProgressCtrl : public CWnd
{
    // Needs its IMPLEMENT_DYNAMIC in the .cpp, with the same base class as in the declaration
    // above; the other wrappers follow the same rule.
    DECLARE_DYNAMIC(CProgressCtrl)
public:
    CProgressCtrl() = default;
    using CWnd::Create;
    // The window class is fixed here, so callers give only style, place, parent and ID. The using
    // line keeps CWnd's own Create callable, which this overload would otherwise hide.
    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
    {
        return CWnd::Create(PROGRESS_CLASS, nullptr, dwStyle, rect, pParentWnd, nID);
    }
    void SetRange(short nLower, short nUpper)
    {
        // Both limits share one LPARAM, 16 bits each: 0 to 100 goes out as 0x00640000. Larger
        // ranges need SetRange32.
        SendMessage(PBM_SETRANGE, 0, MAKELPARAM(nLower, nUpper));
    }
    void SetRange32(int nLower, int nUpper) { SendMessage(PBM_SETRANGE32, nLower, nUpper); }
    void GetRange(int& nLower, int& nUpper) const
    {
        // The message's return value holds just one limit, so both are taken from the record.
        PBRANGE range{};
        ::SendMessage(m_hWnd, PBM_GETRANGE, FALSE, reinterpret_cast<LPARAM>(&range));
        nLower = range.iLow;
        nUpper = range.iHigh;
    }
    int GetPos() const { return static_cast<int>(::SendMessage(m_hWnd, PBM_GETPOS, 0, 0)); }
    // SetPos, OffsetPos and StepIt return the position before the move, and SetStep the former
    // step. StepIt moves by the step SetStep gave.
    int SetPos(int nPos) { return static_cast<int>(SendMessage(PBM_SETPOS, nPos, 0)); }
    int OffsetPos(int nPos) { return static_cast<int>(SendMessage(PBM_DELTAPOS, nPos, 0)); }
    int SetStep(int nStep) { return static_cast<int>(SendMessage(PBM_SETSTEP, nStep, 0)); }
    int StepIt() { return static_cast<int>(SendMessage(PBM_STEPIT, 0, 0)); }
    // Returns the former colour, so it can be put back later.
    COLORREF SetBarColor(COLORREF clr)
    {
        return static_cast<COLORREF>(SendMessage(PBM_SETBARCOLOR, 0, clr));
    }
    COLORREF SetBkColor(COLORREF clr)
    {
        return static_cast<COLORREF>(SendMessage(PBM_SETBKCOLOR, 0, clr));
    }
};

class CSpinButtonCtrl : public CWnd
{
    DECLARE_DYNAMIC(CSpinButtonCtrl)
public:
    CSpinButtonCtrl() = default;
    using CWnd::Create;
    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
    {
        return CWnd::Create(UPDOWN_CLASS, nullptr, dwStyle, rect, pParentWnd, nID);
    }
    void SetRange32(int nLower, int nUpper) { SendMessage(UDM_SETRANGE32, nLower, nUpper); }
    // The control writes straight into the caller's two ints, whose addresses go in WPARAM and
    // LPARAM.
    void GetRange32(int& nLower, int& nUpper) const
    {
        ::SendMessage(m_hWnd, UDM_GETRANGE32, reinterpret_cast<WPARAM>(&nLower),
                      reinterpret_cast<LPARAM>(&nUpper));
    }
    // Only the low 16 bits of the position travel: 70000 would go out as 4464. Use SetPos32 for
    // such values.
    int SetPos(int nPos)
    {
        return static_cast<int>(SendMessage(UDM_SETPOS, 0, MAKELPARAM(nPos, 0)));
    }
    // UDM_GETPOS answers with the position in the low word and an error mark in the high word, and
    // both are handed on. GetPos32 gives the full number and reports the error apart.
    int GetPos() const { return static_cast<int>(::SendMessage(m_hWnd, UDM_GETPOS, 0, 0)); }
    int SetPos32(int nPos) { return static_cast<int>(SendMessage(UDM_SETPOS32, 0, nPos)); }
    // lpbError may be null when the caller doesn't care whether the value could be read.
    int GetPos32(LPBOOL lpbError = nullptr) const
    {
        return static_cast<int>(
            ::SendMessage(m_hWnd, UDM_GETPOS32, 0, reinterpret_cast<LPARAM>(lpbError)));
    }
    // A null pWndBuddy takes the buddy away. The former one comes back through FromHandle, whose
    // result in MFC may be a temporary wrapper: use it at once and don't store it.
    CWnd* SetBuddy(CWnd* pWndBuddy)
    {
        return CWnd::FromHandle(reinterpret_cast<HWND>(SendMessage(
            UDM_SETBUDDY, reinterpret_cast<WPARAM>(pWndBuddy ? pWndBuddy->m_hWnd : nullptr), 0)));
    }
    CWnd* GetBuddy() const
    {
        return CWnd::FromHandle(reinterpret_cast<HWND>(::SendMessage(m_hWnd, UDM_GETBUDDY, 0, 0)));
    }
};

class CStatic : public CWnd
{
    DECLARE_DYNAMIC(CStatic)
public:
    CStatic() = default;
    using CWnd::Create;
    // Labels created without an ID all share the default one, so a label that must be found by ID
    // needs its own.
    BOOL Create(LPCTSTR lpszText, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd,
                UINT nID = 0xFFFF)
    {
        return CWnd::Create("Static", lpszText, dwStyle, rect, pParentWnd, nID);
    }
    // Returns the bitmap shown before. The message deletes neither, so the caller still has to
    // free what it made, and not while the control shows it.
    HBITMAP SetBitmap(HBITMAP hBitmap)
    {
        return reinterpret_cast<HBITMAP>(
            SendMessage(STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(hBitmap)));
    }
    HBITMAP GetBitmap() const
    {
        return reinterpret_cast<HBITMAP>(::SendMessage(m_hWnd, STM_GETIMAGE, IMAGE_BITMAP, 0));
    }
    HICON SetIcon(HICON hIcon)
    {
        return reinterpret_cast<HICON>(
            SendMessage(STM_SETICON, reinterpret_cast<WPARAM>(hIcon), 0));
    }
    HICON GetIcon() const
    {
        return reinterpret_cast<HICON>(::SendMessage(m_hWnd, STM_GETICON, 0, 0));
    }
};

// One class for push buttons, check boxes, radio buttons and group boxes; the BS_ bits in dwStyle
// decide which it is.
class CButton : public CWnd
{
    DECLARE_DYNAMIC(CButton)
public:
    CButton() = default;
    using CWnd::Create;
    BOOL Create(LPCTSTR lpszCaption, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
    {
        return CWnd::Create("Button", lpszCaption, dwStyle, rect, pParentWnd, nID);
    }
    // 0 is unchecked, 1 checked and 2 the third state of a three-state box. SetCheck takes the
    // same values.
    int GetCheck() const { return static_cast<int>(::SendMessage(m_hWnd, BM_GETCHECK, 0, 0)); }
    void SetCheck(int nCheck) { SendMessage(BM_SETCHECK, static_cast<WPARAM>(nCheck), 0); }
    // A set of bits, with pressed and focused beside the check state, so test it with a mask and
    // don't compare it whole.
    UINT GetState() const { return static_cast<UINT>(::SendMessage(m_hWnd, BM_GETSTATE, 0, 0)); }
    void SetState(BOOL bHighlight) { SendMessage(BM_SETSTATE, bHighlight, 0); }
    // The low 16 bits of a window's style belong to its class and the high ones are the general
    // WS_ bits: 0x50010009 gives 0x0009.
    UINT GetButtonStyle() const { return static_cast<UINT>(GetStyle() & 0xFFFF); }
    void SetButtonStyle(UINT nStyle, BOOL bRedraw = TRUE)
    {
        SendMessage(BM_SETSTYLE, nStyle, static_cast<LPARAM>(bRedraw));
    }
    HBITMAP SetBitmap(HBITMAP hBitmap)
    {
        return reinterpret_cast<HBITMAP>(
            SendMessage(BM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(hBitmap)));
    }
    HBITMAP GetBitmap() const
    {
        return reinterpret_cast<HBITMAP>(::SendMessage(m_hWnd, BM_GETIMAGE, IMAGE_BITMAP, 0));
    }
    // Uses the same message as SetBitmap; the image type in WPARAM tells the control which kind of
    // handle it gets.
    HICON SetIcon(HICON hIcon)
    {
        return reinterpret_cast<HICON>(
            SendMessage(BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(hIcon)));
    }
    // Sent, not posted: the parent's handler for the click has run by the time this returns.
    void Click() { SendMessage(BM_CLICK, 0, 0); }
    // Owner-drawn buttons: the parent reflects WM_DRAWITEM here.
    virtual void DrawItem(LPDRAWITEMSTRUCT) {}

protected:
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
};

class CEdit : public CWnd
{
    DECLARE_DYNAMIC(CEdit)
public:
    CEdit() = default;
    using CWnd::Create;
    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
    {
        return CWnd::Create("Edit", nullptr, dwStyle, rect, pParentWnd, nID);
    }
    // 0 and -1 select the whole text; a start of -1 removes the selection.
    void SetSel(int nStartChar, int nEndChar, BOOL bNoScroll = FALSE)
    {
        SendMessage(EM_SETSEL, static_cast<WPARAM>(nStartChar), nEndChar);
        // Comes after EM_SETSEL, which doesn't scroll by itself, so that the new caret position is
        // the one brought into view.
        if (!bNoScroll)
            SendMessage(EM_SCROLLCARET, 0, 0);
    }
    // The start is in the low word and the end in the high one. They are read as signed, so
    // 0xFFFF0000 means 0 and -1, the whole text.
    void SetSel(DWORD dwSelection, BOOL bNoScroll = FALSE)
    {
        SetSel(static_cast<short>(LOWORD(dwSelection)), static_cast<short>(HIWORD(dwSelection)),
               bNoScroll);
    }
    // Fetches both ends at full width through pointers. The packed GetSel below has 16 bits for
    // each, too few for positions over 65535.
    void GetSel(int& nStartChar, int& nEndChar) const
    {
        DWORD s = 0, e = 0;
        ::SendMessage(m_hWnd, EM_GETSEL, reinterpret_cast<WPARAM>(&s),
                      reinterpret_cast<LPARAM>(&e));
        nStartChar = static_cast<int>(s);
        nEndChar = static_cast<int>(e);
    }
    DWORD GetSel() const { return static_cast<DWORD>(::SendMessage(m_hWnd, EM_GETSEL, 0, 0)); }
    // Inserts at the caret when nothing is selected. The user can undo the change only if bCanUndo
    // is TRUE.
    void ReplaceSel(LPCTSTR lpszNewText, BOOL bCanUndo = FALSE)
    {
        SendMessage(EM_REPLACESEL, bCanUndo, reinterpret_cast<LPARAM>(lpszNewText));
    }
    // The limit holds for what the user types or pastes: it neither cuts text already there nor
    // stops SetWindowText. 0 stands for the control's largest limit.
    void LimitText(int nChars = 0) { SendMessage(EM_LIMITTEXT, static_cast<WPARAM>(nChars), 0); }
    void SetLimitText(UINT nMax) { SendMessage(EM_SETLIMITTEXT, nMax, 0); }
    UINT GetLimitText() const
    {
        return static_cast<UINT>(::SendMessage(m_hWnd, EM_GETLIMITTEXT, 0, 0));
    }
    BOOL SetReadOnly(BOOL bReadOnly = TRUE)
    {
        return static_cast<BOOL>(SendMessage(EM_SETREADONLY, bReadOnly, 0));
    }
    // The cast through BYTE stops a char above 127 from widening as a negative number. 0 shows the
    // text plainly again.
    void SetPasswordChar(TCHAR ch) { SendMessage(EM_SETPASSWORDCHAR, static_cast<BYTE>(ch), 0); }
    // The control sets this flag when the user edits. Clear it with SetModify(FALSE) after saving,
    // or it stays set.
    BOOL GetModify() const { return static_cast<BOOL>(::SendMessage(m_hWnd, EM_GETMODIFY, 0, 0)); }
    void SetModify(BOOL bModified = TRUE) { SendMessage(EM_SETMODIFY, bModified, 0); }
    int GetLineCount() const
    {
        return static_cast<int>(::SendMessage(m_hWnd, EM_GETLINECOUNT, 0, 0));
    }
    // Lines as shown (a wrapped paragraph is several); -1 selects the caret's line.
    int LineIndex(int nLine = -1) const
    {
        return static_cast<int>(::SendMessage(m_hWnd, EM_LINEINDEX, static_cast<WPARAM>(nLine), 0));
    }
    // Goes from a character's index to its line, the reverse of LineIndex.
    int LineFromChar(int nIndex = -1) const
    {
        return static_cast<int>(
            ::SendMessage(m_hWnd, EM_LINEFROMCHAR, static_cast<WPARAM>(nIndex), 0));
    }
    int LineLength(int nLine = -1) const
    {
        return static_cast<int>(
            ::SendMessage(m_hWnd, EM_LINELENGTH, static_cast<WPARAM>(nLine), 0));
    }
    // The character's top-left in client coordinates; (-1, -1) past the end of the text.
    CPoint PosFromChar(UINT nChar) const
    {
        const auto r = static_cast<DWORD>(::SendMessage(m_hWnd, EM_POSFROMCHAR, nChar, 0));
        if (r == 0xFFFFFFFFu)
            return CPoint(-1, -1);
        // The words are signed because text scrolled out of view has negative coordinates: a high
        // word of 0xFFF0 is 16 pixels above the top.
        return CPoint(static_cast<short>(LOWORD(r)), static_cast<short>(HIWORD(r)));
    }
    BOOL CanUndo() const { return static_cast<BOOL>(::SendMessage(m_hWnd, EM_CANUNDO, 0, 0)); }
    BOOL Undo() { return static_cast<BOOL>(SendMessage(EM_UNDO, 0, 0)); }
    void EmptyUndoBuffer() { SendMessage(EM_EMPTYUNDOBUFFER, 0, 0); }
    // EM_LINESCROLL wants the characters in WPARAM and the lines in LPARAM, the reverse of the
    // parameter order here.
    void LineScroll(int nLines, int nChars = 0) { SendMessage(EM_LINESCROLL, nChars, nLines); }
    void SetMargins(UINT nLeft, UINT nRight)
    {
        // With both flags set, both margins change, the left taken from the low word and the right
        // from the high one.
        SendMessage(EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, MAKELONG(nLeft, nRight));
    }
    // Deletes the selection and leaves the clipboard alone; Cut copies it there first.
    void Clear() { SendMessage(WM_CLEAR, 0, 0); }
    void Copy() { SendMessage(WM_COPY, 0, 0); }
    void Cut() { SendMessage(WM_CUT, 0, 0); }
    void Paste() { SendMessage(WM_PASTE, 0, 0); }
};

// Items go by zero-based index, and failures come back as the control's own negative codes (LB_ERR
// is -1), so test results before using them as an index.
class CListBox : public CWnd
{
    DECLARE_DYNAMIC(CListBox)
public:
    CListBox() = default;
    using CWnd::Create;
    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
    {
        return CWnd::Create("ListBox", nullptr, dwStyle, rect, pParentWnd, nID);
    }
    // In a sorted list the item lands at its place in the order, so use the returned index for
    // SetItemData. InsertString doesn't sort, and -1 there appends.
    int AddString(LPCTSTR lpszItem) { return Str(LB_ADDSTRING, 0, lpszItem); }
    int InsertString(int nIndex, LPCTSTR lpszItem)
    {
        return Str(LB_INSERTSTRING, nIndex, lpszItem);
    }
    // Items behind the deleted one move up by one, so a loop deleting several should run from the
    // highest index down.
    int DeleteString(UINT nIndex) { return Int(LB_DELETESTRING, nIndex, 0); }
    void ResetContent() { SendMessage(LB_RESETCONTENT, 0, 0); }
    int GetCount() const { return Int(LB_GETCOUNT, 0, 0); }
    // For single-selection lists. With multiple selection, use GetSel for one item or GetSelCount
    // and GetSelItems for all of them.
    int GetCurSel() const { return Int(LB_GETCURSEL, 0, 0); }
    // -1 clears the selection; the answer is then LB_ERR although nothing went wrong.
    int SetCurSel(int nSelect) { return Int(LB_SETCURSEL, nSelect, 0); }
    int GetSel(int nIndex) const { return Int(LB_GETSEL, nIndex, 0); }
    // For multiple-selection lists. LB_SETSEL has the flag in WPARAM and the index in LPARAM;
    // index -1 means all items.
    int SetSel(int nIndex, BOOL bSelect = TRUE) { return Int(LB_SETSEL, bSelect, nIndex); }
    int GetSelCount() const { return Int(LB_GETSELCOUNT, 0, 0); }
    // rgIndex must have room for nMaxItems ints; GetSelCount tells how many are needed.
    int GetSelItems(int nMaxItems, LPINT rgIndex) const
    {
        return Int(LB_GETSELITEMS, nMaxItems, reinterpret_cast<LPARAM>(rgIndex));
    }
    // Nothing tells the control how large the buffer is: it needs GetTextLen(nIndex) + 1
    // characters. The CString overload sees to that itself.
    int GetText(int nIndex, LPTSTR lpszBuffer) const
    {
        return Int(LB_GETTEXT, nIndex, reinterpret_cast<LPARAM>(lpszBuffer));
    }
    void GetText(int nIndex, CString& rString) const;
    int GetTextLen(int nIndex) const { return Int(LB_GETTEXTLEN, nIndex, 0); }
    // Sends directly and not through Int, which would cut a 64-bit pointer to 32 bits.
    DWORD_PTR GetItemData(int nIndex) const
    {
        return static_cast<DWORD_PTR>(::SendMessage(m_hWnd, LB_GETITEMDATA, nIndex, 0));
    }
    int SetItemData(int nIndex, DWORD_PTR dwItemData)
    {
        return Int(LB_SETITEMDATA, nIndex, static_cast<LPARAM>(dwItemData));
    }
    void* GetItemDataPtr(int nIndex) const { return reinterpret_cast<void*>(GetItemData(nIndex)); }
    // Only the pointer is stored, so the object must outlive the item and the caller frees it.
    int SetItemDataPtr(int nIndex, void* pData)
    {
        return SetItemData(nIndex, reinterpret_cast<DWORD_PTR>(pData));
    }
    // Matches items that begin with lpszItem, ignoring case. The search starts behind nStartAfter
    // and wraps round; -1 starts at the first item. FindStringExact wants the whole text.
    int FindString(int nStartAfter, LPCTSTR lpszItem) const
    {
        return Str(LB_FINDSTRING, nStartAfter, lpszItem);
    }
    int FindStringExact(int nIndexStart, LPCTSTR lpszFind) const
    {
        return Str(LB_FINDSTRINGEXACT, nIndexStart, lpszFind);
    }
    // Finds as FindString does and also selects the item found.
    int SelectString(int nStartAfter, LPCTSTR lpszItem)
    {
        return Str(LB_SELECTSTRING, nStartAfter, lpszItem);
    }
    int GetTopIndex() const { return Int(LB_GETTOPINDEX, 0, 0); }
    int SetTopIndex(int nIndex) { return Int(LB_SETTOPINDEX, nIndex, 0); }
    int GetItemHeight(int nIndex) const { return Int(LB_GETITEMHEIGHT, nIndex, 0); }
    int SetItemHeight(int nIndex, UINT cyItemHeight)
    {
        return Int(LB_SETITEMHEIGHT, nIndex, MAKELPARAM(cyItemHeight, 0));
    }
    int GetItemRect(int nIndex, LPRECT lpRect) const
    {
        return Int(LB_GETITEMRECT, nIndex, reinterpret_cast<LPARAM>(lpRect));
    }
    int GetCaretIndex() const { return Int(LB_GETCARETINDEX, 0, 0); }
    int SetCaretIndex(int nIndex, BOOL bScroll = TRUE)
    {
        return Int(LB_SETCARETINDEX, nIndex, bScroll);
    }
    // Called from OnChildNotify for owner-drawn lists. A derived class overrides this and
    // MeasureItem; the empty versions leave the items unpainted and unmeasured.
    virtual void DrawItem(LPDRAWITEMSTRUCT) {}
    virtual void MeasureItem(LPMEASUREITEMSTRUCT) {}

protected:
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

private:
    // Narrowing to int suits counts, indexes and error codes. Item data can be a pointer and must
    // not pass through here.
    int Int(UINT msg, WPARAM w, LPARAM l) const
    {
        return static_cast<int>(::SendMessage(m_hWnd, msg, w, l));
    }
    int Str(UINT msg, WPARAM w, LPCTSTR s) const
    {
        return Int(msg, w, reinterpret_cast<LPARAM>(s));
    }
};

class CComboBox : public CWnd
{
    DECLARE_DYNAMIC(CComboBox)
public:
    CComboBox() = default;
    using CWnd::Create;
    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
    {
        return CWnd::Create("ComboBox", nullptr, dwStyle, rect, pParentWnd, nID);
    }
    // As in a list box, a sorted combo chooses the place itself, so take the item's index from the
    // result.
    int AddString(LPCTSTR lpszString) { return Str(CB_ADDSTRING, 0, lpszString); }
    int InsertString(int nIndex, LPCTSTR lpszString)
    {
        return Str(CB_INSERTSTRING, nIndex, lpszString);
    }
    int DeleteString(UINT nIndex) { return Int(CB_DELETESTRING, nIndex, 0); }
    void ResetContent() { SendMessage(CB_RESETCONTENT, 0, 0); }
    int GetCount() const { return Int(CB_GETCOUNT, 0, 0); }
    int GetCurSel() const { return Int(CB_GETCURSEL, 0, 0); }
    // -1 clears the selection and with it the text in the edit field.
    int SetCurSel(int nSelect) { return Int(CB_SETCURSEL, nSelect, 0); }
    // The buffer must hold GetLBTextLen(nIndex) + 1 characters, because the message carries no
    // size.
    int GetLBText(int nIndex, LPTSTR lpszText) const
    {
        return Int(CB_GETLBTEXT, nIndex, reinterpret_cast<LPARAM>(lpszText));
    }
    void GetLBText(int nIndex, CString& rString) const;
    int GetLBTextLen(int nIndex) const { return Int(CB_GETLBTEXTLEN, nIndex, 0); }
    // Bypasses Int, like the list box version, so that a stored pointer keeps all its bits.
    DWORD_PTR GetItemData(int nIndex) const
    {
        return static_cast<DWORD_PTR>(::SendMessage(m_hWnd, CB_GETITEMDATA, nIndex, 0));
    }
    int SetItemData(int nIndex, DWORD_PTR dwItemData)
    {
        return Int(CB_SETITEMDATA, nIndex, static_cast<LPARAM>(dwItemData));
    }
    void* GetItemDataPtr(int nIndex) const { return reinterpret_cast<void*>(GetItemData(nIndex)); }
    int SetItemDataPtr(int nIndex, void* pData)
    {
        return SetItemData(nIndex, reinterpret_cast<DWORD_PTR>(pData));
    }
    int FindString(int nStartAfter, LPCTSTR lpszString) const
    {
        return Str(CB_FINDSTRING, nStartAfter, lpszString);
    }
    int FindStringExact(int nIndexStart, LPCTSTR lpszFind) const
    {
        return Str(CB_FINDSTRINGEXACT, nIndexStart, lpszFind);
    }
    // Selects the first item that begins with the text. With no match it gives CB_ERR and the
    // selection stays; DDX_CBString relies on that answer.
    int SelectString(int nStartAfter, LPCTSTR lpszString)
    {
        return Str(CB_SELECTSTRING, nStartAfter, lpszString);
    }
    void ShowDropDown(BOOL bShowIt = TRUE) { SendMessage(CB_SHOWDROPDOWN, bShowIt, 0); }
    BOOL GetDroppedState() const { return Int(CB_GETDROPPEDSTATE, 0, 0); }
    int SetDroppedWidth(UINT nWidth) { return Int(CB_SETDROPPEDWIDTH, nWidth, 0); }
    int GetDroppedWidth() const { return Int(CB_GETDROPPEDWIDTH, 0, 0); }
    // Index -1 means the field that shows the selection and not an item in the list, so the sign
    // has to survive the cast.
    int SetItemHeight(int nIndex, UINT cyItemHeight)
    {
        return Int(CB_SETITEMHEIGHT, static_cast<WPARAM>(nIndex),
                   static_cast<LPARAM>(cyItemHeight));
    }
    int GetItemHeight(int nIndex) const
    {
        return Int(CB_GETITEMHEIGHT, static_cast<WPARAM>(nIndex), 0);
    }
    BOOL LimitText(int nMaxChars) { return Int(CB_LIMITTEXT, nMaxChars, 0); }
    // Packs the start in the low word and the end in the high one; take them apart with LOWORD and
    // HIWORD.
    DWORD GetEditSel() const
    {
        return static_cast<DWORD>(::SendMessage(m_hWnd, CB_GETEDITSEL, 0, 0));
    }
    BOOL SetEditSel(int nStartChar, int nEndChar)
    {
        // Both ends share one LPARAM: 0 and -1 become 0xFFFF0000, which selects the whole field.
        return Int(CB_SETEDITSEL, 0, MAKELPARAM(nStartChar, nEndChar));
    }
    virtual void DrawItem(LPDRAWITEMSTRUCT) {}
    virtual void MeasureItem(LPMEASUREITEMSTRUCT) {}

protected:
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

private:
    int Int(UINT msg, WPARAM w, LPARAM l) const
    {
        return static_cast<int>(::SendMessage(m_hWnd, msg, w, l));
    }
    int Str(UINT msg, WPARAM w, LPCTSTR s) const
    {
        return Int(msg, w, reinterpret_cast<LPARAM>(s));
    }
};

// ---- list view and its header ----

class CHeaderCtrl : public CWnd
{
    DECLARE_DYNAMIC(CHeaderCtrl)
public:
    CHeaderCtrl() = default;
    using CWnd::Create;
    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
    {
        return CWnd::Create(WC_HEADER, nullptr, dwStyle, rect, pParentWnd, nID);
    }
    int GetItemCount() const { return Int(HDM_GETITEMCOUNT, 0, 0); }
    // The mask in the record decides which of its fields count. The answer is the new item's
    // index, or -1 on failure.
    int InsertItem(int nPos, HDITEM* phdi)
    {
        return Int(HDM_INSERTITEM, static_cast<WPARAM>(nPos), reinterpret_cast<LPARAM>(phdi));
    }
    BOOL DeleteItem(int nPos) { return Int(HDM_DELETEITEM, static_cast<WPARAM>(nPos), 0); }
    BOOL GetItem(int nPos, HDITEM* pHeaderItem) const
    {
        return Int(HDM_GETITEM, static_cast<WPARAM>(nPos), reinterpret_cast<LPARAM>(pHeaderItem));
    }
    BOOL SetItem(int nPos, HDITEM* pHeaderItem)
    {
        return Int(HDM_SETITEM, static_cast<WPARAM>(nPos), reinterpret_cast<LPARAM>(pHeaderItem));
    }
    BOOL GetItemRect(int nIndex, LPRECT lpRect) const
    {
        return Int(HDM_GETITEMRECT, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(lpRect));
    }
    // Moves nothing: the header works out where it belongs in the given rectangle and fills the
    // record's WINDOWPOS, which the caller then applies.
    BOOL Layout(HDLAYOUT* pHeaderLayout)
    {
        return Int(HDM_LAYOUT, 0, reinterpret_cast<LPARAM>(pHeaderLayout));
    }
    // Returns the item under the point, or -1, and notes in the record's flags which part was hit.
    int HitTest(LPHDHITTESTINFO pHeaderHitTestInfo)
    {
        return Int(HDM_HITTEST, 0, reinterpret_cast<LPARAM>(pHeaderHitTestInfo));
    }
    // Owner-drawn items (HDF_OWNERDRAW): the parent reflects WM_DRAWITEM here.
    virtual void DrawItem(LPDRAWITEMSTRUCT) {}

protected:
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

private:
    int Int(UINT msg, WPARAM w, LPARAM l) const
    {
        return static_cast<int>(::SendMessage(m_hWnd, msg, w, l));
    }
};

class CListCtrl : public CWnd
{
    DECLARE_DYNAMIC(CListCtrl)
public:
    CListCtrl() = default;
    using CWnd::Create;
    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
    {
        return CWnd::Create(WC_LISTVIEW, nullptr, dwStyle, rect, pParentWnd, nID);
    }

    // ---- columns ----
    int InsertColumn(int nCol, const LVCOLUMN* pColumn)
    {
        return Int(LVM_INSERTCOLUMN, static_cast<WPARAM>(nCol), reinterpret_cast<LPARAM>(pColumn));
    }
    // Without nWidth or nSubItem (-1) the matching field is left out of the request.
    int InsertColumn(int nCol, LPCTSTR lpszColumnHeading, int nFormat = LVCFMT_LEFT,
                     int nWidth = -1, int nSubItem = -1);
    BOOL DeleteColumn(int nCol) { return Int(LVM_DELETECOLUMN, static_cast<WPARAM>(nCol), 0); }
    BOOL GetColumn(int nCol, LVCOLUMN* pColumn) const
    {
        return Int(LVM_GETCOLUMN, static_cast<WPARAM>(nCol), reinterpret_cast<LPARAM>(pColumn));
    }
    BOOL SetColumn(int nCol, const LVCOLUMN* pColumn)
    {
        return Int(LVM_SETCOLUMN, static_cast<WPARAM>(nCol), reinterpret_cast<LPARAM>(pColumn));
    }
    int GetColumnWidth(int nCol) const
    {
        return Int(LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(nCol), 0);
    }
    // The width travels in the low word, so the special values LVSCW_AUTOSIZE and
    // LVSCW_AUTOSIZE_USEHEADER (-1 and -2) go out as 0xFFFF and 0xFFFE.
    BOOL SetColumnWidth(int nCol, int cx)
    {
        return Int(LVM_SETCOLUMNWIDTH, static_cast<WPARAM>(nCol), MAKELPARAM(cx, 0));
    }
    // The list's header; the wrapper subclassing it when there is one.
    CHeaderCtrl* GetHeaderCtrl() const;

    // ---- items ----
    int GetItemCount() const { return Int(LVM_GETITEMCOUNT, 0, 0); }
    // Returns the index the item really got, which in a sorted list can differ from the one asked
    // for. Use that for SetItemText and SetItemData.
    int InsertItem(const LVITEM* pItem)
    {
        return Int(LVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(pItem));
    }
    // Goes through the image overload, so the item is given image 0 explicitly and not left
    // without one.
    int InsertItem(int nItem, LPCTSTR lpszItem) { return InsertItem(nItem, lpszItem, 0); }
    int InsertItem(int nItem, LPCTSTR lpszItem, int nImage)
    {
        return InsertItem(LVIF_TEXT | LVIF_IMAGE, nItem, lpszItem, 0, 0, nImage, 0);
    }
    int InsertItem(UINT nMask, int nItem, LPCTSTR lpszItem, UINT nState, UINT nStateMask,
                   int nImage, LPARAM lParam);
    BOOL DeleteItem(int nItem) { return Int(LVM_DELETEITEM, static_cast<WPARAM>(nItem), 0); }
    BOOL DeleteAllItems() { return Int(LVM_DELETEALLITEMS, 0, 0); }
    // The caller sets mask, iItem and iSubItem first, and for text also a buffer and its size.
    BOOL GetItem(LVITEM* pItem) const
    {
        return Int(LVM_GETITEM, 0, reinterpret_cast<LPARAM>(pItem));
    }
    BOOL SetItem(const LVITEM* pItem)
    {
        return Int(LVM_SETITEM, 0, reinterpret_cast<LPARAM>(pItem));
    }
    BOOL SetItem(int nItem, int nSubItem, UINT nMask, LPCTSTR lpszItem, int nImage, UINT nState,
                 UINT nStateMask, LPARAM lParam);
    BOOL SetItemText(int nItem, int nSubItem, LPCTSTR lpszText);
    CString GetItemText(int nItem, int nSubItem) const;
    int GetItemText(int nItem, int nSubItem, LPTSTR lpszText, int nLen) const;
    // Sets the lParam of the item itself (sub-item 0); the mask keeps text, image and state as
    // they are. SortItems hands this value to the comparison.
    BOOL SetItemData(int nItem, DWORD_PTR dwData)
    {
        return SetItem(nItem, 0, LVIF_PARAM, nullptr, 0, 0, 0, static_cast<LPARAM>(dwData));
    }
    DWORD_PTR GetItemData(int nItem) const;
    BOOL SetItemState(int nItem, UINT nState, UINT nMask);
    // Only the bits in nMask come back, so one state can be tested directly.
    UINT GetItemState(int nItem, UINT nMask) const
    {
        return static_cast<UINT>(
            ::SendMessage(m_hWnd, LVM_GETITEMSTATE, static_cast<WPARAM>(nItem), nMask));
    }
    // The search starts behind nItem, which is itself left out; -1 starts at the first item, and
    // -1 is also the answer when nothing matches.
    int GetNextItem(int nItem, int nFlags) const
    {
        return Int(LVM_GETNEXTITEM, static_cast<WPARAM>(nItem), MAKELPARAM(nFlags, 0));
    }
    UINT GetSelectedCount() const { return static_cast<UINT>(Int(LVM_GETSELECTEDCOUNT, 0, 0)); }
    // Positions are index + 1, so that no selection is a null position.
    POSITION GetFirstSelectedItemPosition() const
    {
        // If item 3 is the first one selected the position is 4. With none, -1 + 1 gives 0, the
        // null that ends the caller's loop.
        return reinterpret_cast<POSITION>(static_cast<INT_PTR>(1 + GetNextItem(-1, LVNI_SELECTED)));
    }
    int GetNextSelectedItem(POSITION& pos) const
    {
        // pos must not be null: a null gives index -1 and sets pos to the first selected item
        // again.
        const int index = static_cast<int>(reinterpret_cast<INT_PTR>(pos)) - 1;
        // Looks ahead before returning. With items 3 and 7 selected, pos 4 returns 3 and becomes
        // 8; the next call returns 7 and makes pos null.
        pos =
            reinterpret_cast<POSITION>(static_cast<INT_PTR>(1 + GetNextItem(index, LVNI_SELECTED)));
        return index;
    }
    int GetSelectionMark() const { return Int(LVM_GETSELECTIONMARK, 0, 0); }
    int SetSelectionMark(int iIndex) { return Int(LVM_SETSELECTIONMARK, 0, iIndex); }
    BOOL GetCheck(int nItem) const
    {
        // A check box is a state image, whose number sits in bits 12 to 15: checked is image 2, so
        // 0x2000 gives 2 - 1 = 1, and unchecked is image 1, so 0x1000 gives 0.
        return static_cast<BOOL>((GetItemState(nItem, LVIS_STATEIMAGEMASK) >> 12) - 1);
    }
    BOOL SetCheck(int nItem, BOOL fCheck = TRUE)
    {
        // The mask covers just the state image, so selection and focus stay. The boxes show only
        // with LVS_EX_CHECKBOXES set.
        return SetItemState(nItem, INDEXTOSTATEIMAGEMASK(fCheck ? 2 : 1), LVIS_STATEIMAGEMASK);
    }
    // Starts behind nStart; -1 searches from the first item.
    int FindItem(LVFINDINFO* pFindInfo, int nStart = -1) const
    {
        return Int(LVM_FINDITEM, static_cast<WPARAM>(nStart), reinterpret_cast<LPARAM>(pFindInfo));
    }
    // pfnCompare gets the two items' data, with dwData as its third argument, so each item needs
    // data that tells it from the others.
    BOOL SortItems(PFNLVCOMPARE pfnCompare, DWORD_PTR dwData)
    {
        return Int(LVM_SORTITEMS, static_cast<WPARAM>(dwData),
                   reinterpret_cast<LPARAM>(pfnCompare));
    }
    // The comparison gets the items' indexes instead of their data.
    BOOL SortItemsEx(PFNLVCOMPARE pfnCompare, DWORD_PTR dwData)
    {
        return Int(LVM_SORTITEMSEX, static_cast<WPARAM>(dwData),
                   reinterpret_cast<LPARAM>(pfnCompare));
    }
    // In a virtual list (LVS_OWNERDATA) this is the number of items. In others it only reserves
    // room and adds none.
    BOOL SetItemCountEx(int iCount)
    {
        return Int(LVM_SETITEMCOUNT, static_cast<WPARAM>(iCount), 0);
    }
    void SetItemCount(int nItems) { SetItemCountEx(nItems); }

    // ---- places ----
    BOOL EnsureVisible(int nItem, BOOL bPartialOK)
    {
        // With bPartialOK TRUE an item that is partly in view is left where it is.
        return Int(LVM_ENSUREVISIBLE, static_cast<WPARAM>(nItem), bPartialOK);
    }
    int GetTopIndex() const { return Int(LVM_GETTOPINDEX, 0, 0); }
    int GetCountPerPage() const { return Int(LVM_GETCOUNTPERPAGE, 0, 0); }
    BOOL Scroll(CSize size) { return Int(LVM_SCROLL, static_cast<WPARAM>(size.cx), size.cy); }
    BOOL GetItemRect(int nItem, LPRECT lpRect, UINT nCode) const
    {
        // The rectangle is input first: left carries the LVIR_ code for the part wanted, and the
        // control then overwrites all four sides. lpRect must not be null.
        lpRect->left = static_cast<LONG>(nCode);
        return Int(LVM_GETITEMRECT, static_cast<WPARAM>(nItem), reinterpret_cast<LPARAM>(lpRect));
    }
    BOOL GetSubItemRect(int iItem, int iSubItem, int nArea, CRect& ref) const
    {
        // As in GetItemRect, the request goes in through the rectangle: the column in top and the
        // part in left.
        ref.top = iSubItem;
        ref.left = nArea;
        return Int(LVM_GETSUBITEMRECT, static_cast<WPARAM>(iItem),
                   reinterpret_cast<LPARAM>(static_cast<RECT*>(&ref)));
    }
    int HitTest(LVHITTESTINFO* pHitTestInfo) const
    {
        return Int(LVM_HITTEST, 0, reinterpret_cast<LPARAM>(pHitTestInfo));
    }
    int HitTest(CPoint pt, UINT* pFlags = nullptr) const
    {
        LVHITTESTINFO ht{};
        ht.pt = pt;
        // The control writes the flags into ht, and they say where the point fell even when the
        // result is -1.
        int i = HitTest(&ht);
        if (pFlags)
            *pFlags = ht.flags;
        return i;
    }
    // Also fills in iSubItem, so the column under the point is known; HitTest gives only the item.
    int SubItemHitTest(LPLVHITTESTINFO pInfo)
    {
        return Int(LVM_SUBITEMHITTEST, 0, reinterpret_cast<LPARAM>(pInfo));
    }
    // Only marks the items for painting; they are redrawn with the next WM_PAINT.
    BOOL RedrawItems(int nFirst, int nLast)
    {
        return Int(LVM_REDRAWITEMS, static_cast<WPARAM>(nFirst), nLast);
    }
    BOOL Update(int nItem) { return Int(LVM_UPDATE, static_cast<WPARAM>(nItem), 0); }

    // ---- looks ----
    DWORD SetExtendedStyle(DWORD dwNewStyle)
    {
        // The 0 in WPARAM means no mask, so dwNewStyle replaces the whole set. To add one style,
        // pass GetExtendedStyle() with the new bit added. Returns the former set.
        return static_cast<DWORD>(SendMessage(LVM_SETEXTENDEDLISTVIEWSTYLE, 0, dwNewStyle));
    }
    DWORD GetExtendedStyle() const
    {
        return static_cast<DWORD>(::SendMessage(m_hWnd, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0));
    }
    // The trip through int keeps the 32 bits, so CLR_NONE (0xFFFFFFFF) comes back whole.
    COLORREF GetBkColor() const { return static_cast<COLORREF>(Int(LVM_GETBKCOLOR, 0, 0)); }
    BOOL SetBkColor(COLORREF cr) { return Int(LVM_SETBKCOLOR, 0, static_cast<LPARAM>(cr)); }
    COLORREF GetTextColor() const { return static_cast<COLORREF>(Int(LVM_GETTEXTCOLOR, 0, 0)); }
    BOOL SetTextColor(COLORREF cr) { return Int(LVM_SETTEXTCOLOR, 0, static_cast<LPARAM>(cr)); }
    COLORREF GetTextBkColor() const { return static_cast<COLORREF>(Int(LVM_GETTEXTBKCOLOR, 0, 0)); }
    // CLR_NONE lets the list's background show through behind the text.
    BOOL SetTextBkColor(COLORREF cr) { return Int(LVM_SETTEXTBKCOLOR, 0, static_cast<LPARAM>(cr)); }

    // Owner-drawn lists (LVS_OWNERDRAWFIXED): the parent reflects WM_DRAWITEM and
    // WM_MEASUREITEM here.
    virtual void DrawItem(LPDRAWITEMSTRUCT) {}
    virtual void MeasureItem(LPMEASUREITEMSTRUCT) {}

protected:
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

private:
    int Int(UINT msg, WPARAM w, LPARAM l) const
    {
        return static_cast<int>(::SendMessage(m_hWnd, msg, w, l));
    }
    // Stands for the header when no wrapper of its own subclasses it.
    mutable CHeaderCtrl m_headerHandle;
};

// ---- tooltips ----

class CToolTipCtrl : public CWnd
{
    DECLARE_DYNAMIC(CToolTipCtrl)
public:
    CToolTipCtrl() = default;
    using CWnd::Create;
    using CWnd::CreateEx;
    // A pop-up owned by pParentWnd (the tooltip is never a child window).
    BOOL Create(CWnd* pParentWnd, DWORD dwStyle = 0);
    BOOL CreateEx(CWnd* pParentWnd, DWORD dwStyle = 0, DWORD dwStyleEx = 0);
    // nIDTool 0: the tool is pWnd itself (TTF_IDISHWND, owned by its parent); otherwise a
    // rectangle of pWnd (the client area when none is given).
    BOOL AddTool(CWnd* pWnd, LPCTSTR lpszText = LPSTR_TEXTCALLBACK, LPCRECT lpRectTool = nullptr,
                 UINT_PTR nIDTool = 0);
    // Takes the text from the string table of the resource module by its ID.
    BOOL AddTool(CWnd* pWnd, UINT nIDText, LPCRECT lpRectTool = nullptr, UINT_PTR nIDTool = 0);
    void DelTool(CWnd* pWnd, UINT_PTR nIDTool = 0);
    // Only for numbered tools, whose area is a rectangle. Call it when the layout changes, as the
    // control keeps the old one.
    void SetToolRect(CWnd* pWnd, UINT_PTR nIDTool, LPCRECT lpRect);
    void UpdateTipText(LPCTSTR lpszText, CWnd* pWnd, UINT_PTR nIDTool = 0);
    void UpdateTipText(UINT nIDText, CWnd* pWnd, UINT_PTR nIDTool = 0);
    void GetText(CString& str, CWnd* pWnd, UINT_PTR nIDTool = 0) const;
    BOOL GetToolInfo(TOOLINFO& ti, CWnd* pWnd, UINT_PTR nIDTool = 0) const;
    void SetToolInfo(LPTOOLINFO lpToolInfo)
    {
        SendMessage(TTM_SETTOOLINFO, 0, reinterpret_cast<LPARAM>(lpToolInfo));
    }
    BOOL HitTest(CWnd* pWnd, CPoint pt, LPTOOLINFO lpToolInfo) const;
    int GetToolCount() const
    {
        return static_cast<int>(::SendMessage(m_hWnd, TTM_GETTOOLCOUNT, 0, 0));
    }
    // AddTool doesn't set TTF_SUBCLASS, so the tooltip doesn't see the mouse by itself: the window
    // must pass its mouse messages here, usually from PreTranslateMessage.
    void RelayEvent(LPMSG lpMsg)
    {
        SendMessage(TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(lpMsg));
    }
    // FALSE keeps tips from showing; the tools stay registered for a later TRUE.
    void Activate(BOOL bActivate) { SendMessage(TTM_ACTIVATE, bActivate, 0); }
    void Pop() { SendMessage(TTM_POP, 0, 0); }
    void Popup() { SendMessage(TTM_POPUP, 0, 0); }
    void Update() { SendMessage(TTM_UPDATE, 0, 0); }
    // All three delays from one (TTDT_AUTOMATIC), or one of them.
    void SetDelayTime(UINT nDelay) { SendMessage(TTM_SETDELAYTIME, TTDT_AUTOMATIC, nDelay); }
    // dwDuration picks the delay (a TTDT_ value) and iTime is in milliseconds, of which the low 16
    // bits are sent.
    void SetDelayTime(DWORD dwDuration, int iTime)
    {
        SendMessage(TTM_SETDELAYTIME, dwDuration, MAKELPARAM(iTime, 0));
    }
    int GetDelayTime(DWORD dwDuration) const
    {
        return static_cast<int>(::SendMessage(m_hWnd, TTM_GETDELAYTIME, dwDuration, 0));
    }
    // A maximum width is also what lets a tip break into several lines; -1 removes it. Returns the
    // former width.
    int SetMaxTipWidth(int iWidth)
    {
        return static_cast<int>(SendMessage(TTM_SETMAXTIPWIDTH, 0, iWidth));
    }
    int GetMaxTipWidth() const
    {
        return static_cast<int>(::SendMessage(m_hWnd, TTM_GETMAXTIPWIDTH, 0, 0));
    }
    void SetMargin(LPRECT lprc) { SendMessage(TTM_SETMARGIN, 0, reinterpret_cast<LPARAM>(lprc)); }
    void GetMargin(LPRECT lprc) const
    {
        ::SendMessage(m_hWnd, TTM_GETMARGIN, 0, reinterpret_cast<LPARAM>(lprc));
    }
    // The tooltip messages take the colour in WPARAM, unlike those of the progress bar and list
    // view.
    void SetTipBkColor(COLORREF clr) { SendMessage(TTM_SETTIPBKCOLOR, clr, 0); }
    void SetTipTextColor(COLORREF clr) { SendMessage(TTM_SETTIPTEXTCOLOR, clr, 0); }
    COLORREF GetTipBkColor() const
    {
        return static_cast<COLORREF>(::SendMessage(m_hWnd, TTM_GETTIPBKCOLOR, 0, 0));
    }
    COLORREF GetTipTextColor() const
    {
        return static_cast<COLORREF>(::SendMessage(m_hWnd, TTM_GETTIPTEXTCOLOR, 0, 0));
    }

private:
    // Used by each call that names a tool, so that all of them build the same key.
    static void FillInToolInfo(TOOLINFO& ti, CWnd* pWnd, UINT_PTR nIDTool);
};

// ---- common controls ----

// The standard controls are registered when the application starts, all of them, so this
// only answers that the classes asked for are there.
typedef struct tagINITCOMMONCONTROLSEX
{
    DWORD dwSize;
    // Which classes the caller wants, as ICC_ bits. The function below doesn't read it.
    DWORD dwICC;
} INITCOMMONCONTROLSEX, *LPINITCOMMONCONTROLSEX;
#define ICC_LISTVIEW_CLASSES 0x00000001
#define ICC_TREEVIEW_CLASSES 0x00000002
#define ICC_BAR_CLASSES 0x00000004
#define ICC_TAB_CLASSES 0x00000008
#define ICC_UPDOWN_CLASS 0x00000010
#define ICC_PROGRESS_CLASS 0x00000020
#define ICC_HOTKEY_CLASS 0x00000040
#define ICC_ANIMATE_CLASS 0x00000080
// The eight bits above together: 0x01 up to 0x80 add up to 0xFF.
#define ICC_WIN95_CLASSES 0x000000FF
inline BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* picce)
{
    // Fails only for a null record or one whose dwSize the caller didn't set, so dwSize has to be
    // filled in first.
    return picce != nullptr && picce->dwSize == sizeof(INITCOMMONCONTROLSEX);
}

// There are no ActiveX controls to host here: the control container has nothing to enable.
inline void AfxEnableControlContainer() {}

// ---- rich edits ----

// The rich edit classes are registered with the other controls; these only say so.
inline BOOL AfxInitRichEdit()
{
    return TRUE;
}
inline BOOL AfxInitRichEdit2()
{
    return TRUE;
}

class CRichEditCtrl : public CWnd
{
    DECLARE_DYNAMIC(CRichEditCtrl)
public:
    CRichEditCtrl() = default;
    using CWnd::Create;
    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
    {
        return CWnd::Create(RICHEDIT_CLASS, nullptr, dwStyle, rect, pParentWnd, nID);
    }
    // Positions count characters; (0, -1) selects everything, (-1, x) removes the selection.
    void SetSel(long nStartChar, long nEndChar)
    {
        // Sent as a record with full-width positions, not packed in 16-bit words.
        CHARRANGE cr{static_cast<LONG>(nStartChar), static_cast<LONG>(nEndChar)};
        SetSel(cr);
    }
    void SetSel(CHARRANGE& cr) { SendMessage(EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&cr)); }
    void GetSel(long& nStartChar, long& nEndChar) const
    {
        CHARRANGE cr{};
        GetSel(cr);
        nStartChar = cr.cpMin;
        nEndChar = cr.cpMax;
    }
    void GetSel(CHARRANGE& cr) const
    {
        ::SendMessage(m_hWnd, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&cr));
    }
    CString GetSelText() const;
    void ReplaceSel(LPCTSTR lpszNewText, BOOL bCanUndo = FALSE)
    {
        SendMessage(EM_REPLACESEL, bCanUndo, reinterpret_cast<LPARAM>(lpszNewText));
    }
    // In the format setters the record's dwMask names the attributes to apply; others stay as they
    // are. The default format serves text that has none of its own.
    BOOL SetDefaultCharFormat(CHARFORMAT& cf) { return CharFormat(SCF_DEFAULT, cf); }
    BOOL SetDefaultCharFormat(CHARFORMAT2& cf) { return CharFormat(SCF_DEFAULT, cf); }
    BOOL SetSelectionCharFormat(CHARFORMAT& cf) { return CharFormat(SCF_SELECTION, cf); }
    BOOL SetSelectionCharFormat(CHARFORMAT2& cf) { return CharFormat(SCF_SELECTION, cf); }
    // SCF_WORD widens the change to whole words: with nothing selected it formats the word the
    // caret is in.
    BOOL SetWordCharFormat(CHARFORMAT& cf) { return CharFormat(SCF_SELECTION | SCF_WORD, cf); }
    DWORD GetDefaultCharFormat(CHARFORMAT& cf) const { return GetFormat(SCF_DEFAULT, cf); }
    DWORD GetDefaultCharFormat(CHARFORMAT2& cf) const { return GetFormat(SCF_DEFAULT, cf); }
    // The returned mask holds the attributes that are the same throughout the selection. In text
    // that is partly bold the bold bit is missing, and its value means nothing.
    DWORD GetSelectionCharFormat(CHARFORMAT& cf) const { return GetFormat(SCF_SELECTION, cf); }
    DWORD GetSelectionCharFormat(CHARFORMAT2& cf) const { return GetFormat(SCF_SELECTION, cf); }
    // Returns the previous background colour.
    COLORREF SetBackgroundColor(BOOL bSysColor, COLORREF cr)
    {
        // With bSysColor set the system's window colour is used and cr is ignored.
        return static_cast<COLORREF>(SendMessage(EM_SETBKGNDCOLOR, bSysColor, cr));
    }
    BOOL SetReadOnly(BOOL bReadOnly = TRUE)
    {
        return static_cast<BOOL>(SendMessage(EM_SETREADONLY, bReadOnly, 0));
    }
    // EM_EXLIMITTEXT takes the limit in LPARAM, unlike CEdit's message.
    void LimitText(long nChars = 0) { SendMessage(EM_EXLIMITTEXT, 0, nChars); }
    long GetLimitText() const
    {
        return static_cast<long>(::SendMessage(m_hWnd, EM_GETLIMITTEXT, 0, 0));
    }
    // Replaces the whole mask and returns the old one. A rich edit sends the parent no EN_CHANGE
    // until ENM_CHANGE is in the mask, unlike a plain edit control.
    DWORD SetEventMask(DWORD dwEventMask)
    {
        return static_cast<DWORD>(SendMessage(EM_SETEVENTMASK, 0, dwEventMask));
    }
    DWORD GetEventMask() const
    {
        return static_cast<DWORD>(::SendMessage(m_hWnd, EM_GETEVENTMASK, 0, 0));
    }
    int GetTextRange(int nFirst, int nLast, CString& refString) const;
    long GetTextLength() const { return static_cast<long>(::GetWindowTextLength(m_hWnd)); }
    int GetLineCount() const
    {
        return static_cast<int>(::SendMessage(m_hWnd, EM_GETLINECOUNT, 0, 0));
    }
    void HideSelection(BOOL bHide, BOOL bPerm) { SendMessage(EM_HIDESELECTION, bHide, bPerm); }
    BOOL GetModify() const { return static_cast<BOOL>(::SendMessage(m_hWnd, EM_GETMODIFY, 0, 0)); }
    void SetModify(BOOL bModified = TRUE) { SendMessage(EM_SETMODIFY, bModified, 0); }
    BOOL CanUndo() const { return static_cast<BOOL>(::SendMessage(m_hWnd, EM_CANUNDO, 0, 0)); }
    BOOL Undo() { return static_cast<BOOL>(SendMessage(EM_UNDO, 0, 0)); }
    void EmptyUndoBuffer() { SendMessage(EM_EMPTYUNDOBUFFER, 0, 0); }
    void LineScroll(int nLines, int nChars = 0) { SendMessage(EM_LINESCROLL, nChars, nLines); }
    void Copy() { SendMessage(WM_COPY, 0, 0); }
    void Cut() { SendMessage(WM_CUT, 0, 0); }
    void Paste() { SendMessage(WM_PASTE, 0, 0); }
    void Clear() { SendMessage(WM_CLEAR, 0, 0); }

private:
    // Takes a CHARFORMAT2 as well, through a reference to its CHARFORMAT part. The control tells
    // the two apart by cbSize, which must be right in the caller's record, as it is passed on
    // unchanged.
    BOOL CharFormat(WPARAM scope, CHARFORMAT& cf)
    {
        return static_cast<BOOL>(
            SendMessage(EM_SETCHARFORMAT, scope, reinterpret_cast<LPARAM>(&cf)));
    }
    DWORD GetFormat(WPARAM scope, CHARFORMAT& cf) const
    {
        return static_cast<DWORD>(
            ::SendMessage(m_hWnd, EM_GETCHARFORMAT, scope, reinterpret_cast<LPARAM>(&cf)));
    }
};

// ---- date-time pickers ----

class CDateTimeCtrl : public CWnd
{
    DECLARE_DYNAMIC(CDateTimeCtrl)
public:
    CDateTimeCtrl() = default;
    using CWnd::Create;
    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
    {
        return CWnd::Create(DATETIMEPICK_CLASS, nullptr, dwStyle, rect, pParentWnd, nID);
    }
    // GDT_VALID with the value, or GDT_NONE (DTS_SHOWNONE and no date).
    DWORD GetTime(LPSYSTEMTIME pTimeDest) const
    {
        return static_cast<DWORD>(
            ::SendMessage(m_hWnd, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(pTimeDest)));
    }
    // Returns the same code as the overload above; timeDest is meaningful only with GDT_VALID.
    DWORD GetTime(CTime& timeDest) const;
    BOOL GetTime(COleDateTime& timeDest) const;
    // A null value means no date (DTS_SHOWNONE).
    BOOL SetTime(const SYSTEMTIME* pTimeNew = nullptr)
    {
        // WPARAM tells the control whether to read the record at all, so the null pointer that
        // goes with GDT_NONE is not followed.
        return static_cast<BOOL>(SendMessage(DTM_SETSYSTEMTIME, pTimeNew ? GDT_VALID : GDT_NONE,
                                             reinterpret_cast<LPARAM>(pTimeNew)));
    }
    BOOL SetTime(const CTime* pTimeNew);
    BOOL SetTime(const COleDateTime& timeNew);
    // Either bound may be null (no bound on that side).
    BOOL SetRange(const CTime* pMinRange, const CTime* pMaxRange);
    BOOL SetRange(const COleDateTime* pMinRange, const COleDateTime* pMaxRange);
    // The result holds GDTR_MIN and GDTR_MAX for the bounds that are set. Either pointer may be
    // null when only the other bound is wanted.
    DWORD GetRange(CTime* pMinRange, CTime* pMaxRange) const;
    DWORD GetRange(COleDateTime* pMinRange, COleDateTime* pMaxRange) const;
    // A null format goes back to the one that belongs to the control's style.
    BOOL SetFormat(LPCTSTR pstrFormat)
    {
        return static_cast<BOOL>(
            SendMessage(DTM_SETFORMAT, 0, reinterpret_cast<LPARAM>(pstrFormat)));
    }
    void CloseMonthCal() { SendMessage(DTM_CLOSEMONTHCAL, 0, 0); }
};

// ---- bitmap buttons ----

// An owner-drawn button showing one of up to four bitmaps: up, down (pressed), focused and
// disabled; the up bitmap stands in for any that is missing.
class CBitmapButton : public CButton
{
    DECLARE_DYNAMIC(CBitmapButton)
public:
    CBitmapButton() = default;
    // FALSE if a named bitmap can't be loaded. The button needs the BS_OWNERDRAW style, or its
    // parent is never asked to draw it.
    BOOL LoadBitmaps(LPCTSTR lpszBitmapResource, LPCTSTR lpszBitmapResourceSel = nullptr,
                     LPCTSTR lpszBitmapResourceFocus = nullptr,
                     LPCTSTR lpszBitmapResourceDisabled = nullptr);
    // For the last three an ID of 0 means no such bitmap.
    BOOL LoadBitmaps(UINT nIDBitmapResource, UINT nIDBitmapResourceSel = 0,
                     UINT nIDBitmapResourceFocus = 0, UINT nIDBitmapResourceDisabled = 0);
    // Sizes the button to the up bitmap.
    void SizeToContent();
    // Reached through CButton::OnChildNotify. It paints only the bitmap, so caption and focus
    // frame don't appear unless they are part of the picture.
    void DrawItem(LPDRAWITEMSTRUCT lpDIS) override;

    // The up bitmap, without which nothing is drawn or sized. The button owns all four and
    // replaces them on the next successful or failed load of their slot.
    CBitmap m_bitmap;
    CBitmap m_bitmapSel;
    CBitmap m_bitmapFocus;
    CBitmap m_bitmapDisabled;
};

// ---- dialog data exchange ----
// Each call does nothing once the exchange has failed (MFC stops at the first failure).
void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl);
// With m_bSaveAndValidate set the control's text goes into value, otherwise value goes into the
// control; the other DDX calls turn on the same flag.
void DDX_Text(CDataExchange* pDX, int nIDC, CString& value);
// The numeric overloads tell the user about text that isn't a number in range, and the exchange
// fails with value unchanged.
void DDX_Text(CDataExchange* pDX, int nIDC, int& value);
void DDX_Text(CDataExchange* pDX, int nIDC, UINT& value);
void DDX_Text(CDataExchange* pDX, int nIDC, long& value);
void DDX_Text(CDataExchange* pDX, int nIDC, double& value);
void DDX_Text(CDataExchange* pDX, int nIDC, float& value);
// value is the button's check state: 0, 1, or 2 for the third state.
void DDX_Check(CDataExchange* pDX, int nIDC, int& value);
void DDX_Radio(CDataExchange* pDX, int nIDC, int& value);
void DDX_CBIndex(CDataExchange* pDX, int nIDC, int& index);
// Reads the text shown, which in an editable combo need not be one of its items.
void DDX_CBString(CDataExchange* pDX, int nIDC, CString& value);
void DDX_LBIndex(CDataExchange* pDX, int nIDC, int& index);
// Loading selects the first item that begins with value; if none does, the selection stays as it
// was.
void DDX_LBString(CDataExchange* pDX, int nIDC, CString& value);
// Checks length when saving. When loading it instead limits what can be typed into the field
// handled just before.
void DDV_MaxChars(CDataExchange* pDX, const CString& value, int nChars);
// Both limits are allowed values: with 1 and 10, 10 passes and 11 fails. Place the call right
// after the field's DDX_Text, since a failure puts the focus on the control handled last.
void DDV_MinMaxInt(CDataExchange* pDX, int value, int minVal, int maxVal);
void DDV_MinMaxUInt(CDataExchange* pDX, UINT value, UINT minVal, UINT maxVal);
void DDV_MinMaxDouble(CDataExchange* pDX, const double& value, double minVal, double maxVal);
