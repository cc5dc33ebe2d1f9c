/*
 * Implements owner drawing, item text, tooltip tools, date conversion and bitmap buttons for the
 * control wrappers, and the dialog data exchange. Owner-draw requests reflected by the parent
 * arrive in the OnChildNotify overrides, which turn them into virtual DrawItem and MeasureItem
 * calls. The DDX functions get the control from the CDataExchange, then read or write it as
 * m_bSaveAndValidate says, and the DDV checks run on the value just read. A bad entry goes through
 * FailWith; m_bFailed, which each DDX and DDV call looks at first, then stops the calls behind it.
 */
#include "platform/win/controls/StdControls.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <vector>

// The second argument has to be the real base class, since run-time type checks walk that chain:
// CBitmapButton names CButton, so it also counts as a CButton. Each line pairs with a
// DECLARE_DYNAMIC in the header.
IMPLEMENT_DYNAMIC(CStatic, CWnd)
IMPLEMENT_DYNAMIC(CProgressCtrl, CWnd)
IMPLEMENT_DYNAMIC(CSpinButtonCtrl, CWnd)
IMPLEMENT_DYNAMIC(CButton, CWnd)
IMPLEMENT_DYNAMIC(CEdit, CWnd)
IMPLEMENT_DYNAMIC(CListBox, CWnd)
IMPLEMENT_DYNAMIC(CComboBox, CWnd)
IMPLEMENT_DYNAMIC(CHeaderCtrl, CWnd)
IMPLEMENT_DYNAMIC(CListCtrl, CWnd)
IMPLEMENT_DYNAMIC(CToolTipCtrl, CWnd)
IMPLEMENT_DYNAMIC(CBitmapButton, CButton)
IMPLEMENT_DYNAMIC(CDateTimeCtrl, CWnd)
IMPLEMENT_DYNAMIC(CRichEditCtrl, CWnd)

namespace
{

// Owner-drawn controls draw their own items when the parent reflects the request; false leaves
// the message to CWnd.
template <class T> bool ReflectDrawItem(T& control, UINT message, LPARAM lParam, LRESULT* pResult)
{
    // Tested before the cast, because lParam points to a DRAWITEMSTRUCT for this message only.
    if (message != WM_DRAWITEM)
        return false;
    // DrawItem is virtual, so an override in a derived class gets the call. Without one the empty
    // base version runs, and the message still counts as handled.
    control.DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
    if (pResult)
        *pResult = TRUE;
    return true;
}

// Owner-drawn lists and combo boxes also measure their items.
template <class T>
bool ReflectItemMessage(T& control, UINT message, LPARAM lParam, LRESULT* pResult)
{
    if (ReflectDrawItem(control, message, lParam, pResult))
        return true;
    if (message != WM_MEASUREITEM)
        return false;
    // The override writes the item's size into the record itself, so nothing has to be copied back
    // here.
    control.MeasureItem(reinterpret_cast<LPMEASUREITEMSTRUCT>(lParam));
    if (pResult)
        *pResult = TRUE;
    return true;
}

} // namespace

// CButton has no MeasureItem, so a measure request goes on to CWnd.
BOOL CButton::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    if (ReflectDrawItem(*this, message, lParam, pResult))
        return TRUE;
    return CWnd::OnChildNotify(message, wParam, lParam, pResult);
}

BOOL CListBox::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    if (ReflectItemMessage(*this, message, lParam, pResult))
        return TRUE;
    return CWnd::OnChildNotify(message, wParam, lParam, pResult);
}

BOOL CComboBox::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    if (ReflectItemMessage(*this, message, lParam, pResult))
        return TRUE;
    return CWnd::OnChildNotify(message, wParam, lParam, pResult);
}

void CListBox::GetText(int nIndex, CString& rString) const
{
    int len = GetTextLen(nIndex);
    // A bad index gives LB_ERR (-1). Let through, it would make a buffer of -1 + 1 = 0 bytes;
    // instead the string is emptied, so no older text survives in it.
    if (len < 0)
    {
        rString.Empty();
        return;
    }
    // LB_GETTEXT is given no buffer size, so the room must be right beforehand: an item of 5
    // characters needs 6 with the ending zero.
    std::vector<char> buf(static_cast<size_t>(len) + 1);
    // buf.data() is a char*, which picks the overload that sends LB_GETTEXT and not this one
    // again.
    GetText(nIndex, buf.data());
    rString = buf.data();
}

// Works as CListBox::GetText does, with the CB_ messages: length first, then the text; a bad index
// empties rString.
void CComboBox::GetLBText(int nIndex, CString& rString) const
{
    int len = GetLBTextLen(nIndex);
    if (len < 0)
    {
        rString.Empty();
        return;
    }
    std::vector<char> buf(static_cast<size_t>(len) + 1);
    GetLBText(nIndex, buf.data());
    rString = buf.data();
}

// ---- list view and its header ----

BOOL CHeaderCtrl::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    if (ReflectDrawItem(*this, message, lParam, pResult))
        return TRUE;
    return CWnd::OnChildNotify(message, wParam, lParam, pResult);
}

BOOL CListCtrl::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    if (ReflectItemMessage(*this, message, lParam, pResult))
        return TRUE;
    return CWnd::OnChildNotify(message, wParam, lParam, pResult);
}

CHeaderCtrl* CListCtrl::GetHeaderCtrl() const
{
    HWND h = reinterpret_cast<HWND>(::SendMessage(m_hWnd, LVM_GETHEADER, 0, 0));
    if (!h)
        return nullptr;
    if (auto* own = dynamic_cast<CHeaderCtrl*>(CWnd::FromHandlePermanent(h)))
        return own;
    m_headerHandle.m_hWnd = h; // not attached: the window stays the list's
    // The pointer is to a member of this list, set again by each call that gets here. Callers must
    // not delete it or keep it longer than the list.
    return &m_headerHandle;
}

int CListCtrl::InsertColumn(int nCol, LPCTSTR lpszColumnHeading, int nFormat, int nWidth,
                            int nSubItem)
{
    LVCOLUMN column{};
    column.mask = LVCF_TEXT | LVCF_FMT;
    column.pszText = const_cast<LPSTR>(lpszColumnHeading);
    column.fmt = nFormat;
    // -1 means not given: the mask bit stays off, so the control doesn't take the zero in cx for a
    // wanted width. nSubItem below works the same way.
    if (nWidth != -1)
    {
        column.mask |= LVCF_WIDTH;
        column.cx = nWidth;
    }
    if (nSubItem != -1)
    {
        column.mask |= LVCF_SUBITEM;
        column.iSubItem = nSubItem;
    }
    return InsertColumn(nCol, &column);
}

// Fills the fields and lets nMask decide, as the control looks only at those whose LVIF_ bit is
// set. That is why the shorter overloads can pass 0 for what they don't use.
int CListCtrl::InsertItem(UINT nMask, int nItem, LPCTSTR lpszItem, UINT nState, UINT nStateMask,
                          int nImage, LPARAM lParam)
{
    LVITEM item{};
    item.mask = nMask;
    item.iItem = nItem;
    item.state = nState;
    item.stateMask = nStateMask;
    item.pszText = const_cast<LPSTR>(lpszItem);
    item.iImage = nImage;
    item.lParam = lParam;
    return InsertItem(&item);
}

// SetItemData comes through here with LVIF_PARAM alone; its null text is then ignored and the item
// keeps the text it has.
BOOL CListCtrl::SetItem(int nItem, int nSubItem, UINT nMask, LPCTSTR lpszItem, int nImage,
                        UINT nState, UINT nStateMask, LPARAM lParam)
{
    LVITEM item{};
    item.mask = nMask;
    item.iItem = nItem;
    item.iSubItem = nSubItem;
    item.state = nState;
    item.stateMask = nStateMask;
    item.pszText = const_cast<LPSTR>(lpszItem);
    item.iImage = nImage;
    item.lParam = lParam;
    return SetItem(&item);
}

// LVM_SETITEMTEXT takes the item's index in wParam and needs no mask. Sub-item 0 is the item's own
// label.
BOOL CListCtrl::SetItemText(int nItem, int nSubItem, LPCTSTR lpszText)
{
    LVITEM item{};
    item.iSubItem = nSubItem;
    item.pszText = const_cast<LPSTR>(lpszText);
    return Int(LVM_SETITEMTEXT, static_cast<WPARAM>(nItem), reinterpret_cast<LPARAM>(&item));
}

// Returns the number of characters copied, without the ending zero; the CString overload depends
// on that count to see whether the text was cut.
int CListCtrl::GetItemText(int nItem, int nSubItem, LPTSTR lpszText, int nLen) const
{
    LVITEM item{};
    item.iSubItem = nSubItem;
    item.pszText = lpszText;
    item.cchTextMax = nLen;
    return Int(LVM_GETITEMTEXT, static_cast<WPARAM>(nItem), reinterpret_cast<LPARAM>(&item));
}

CString CListCtrl::GetItemText(int nItem, int nSubItem) const
{
    // Grow the buffer until the text fits with room to spare.
    std::vector<char> buf(256);
    // A count of size - 1 may mean a cut text, so it is read again with four times the room: 255
    // characters fill the first buffer and come back whole from the second, of 1024 bytes. Growth
    // ends at 16777216 bytes, after eight steps, and what fits there is returned.
    for (;;)
    {
        int n = GetItemText(nItem, nSubItem, buf.data(), static_cast<int>(buf.size()));
        if (n < static_cast<int>(buf.size()) - 1 || buf.size() >= (1u << 24))
            return CString(buf.data());
        buf.resize(buf.size() * 4);
    }
}

DWORD_PTR CListCtrl::GetItemData(int nItem) const
{
    // The zeroed record makes 0 the answer when GetItem fails without filling it, so a caller
    // can't tell that from item data of 0.
    LVITEM item{};
    item.mask = LVIF_PARAM;
    item.iItem = nItem;
    GetItem(&item);
    return static_cast<DWORD_PTR>(item.lParam);
}

// nMask names the bits to change and nState gives their new values; other bits stay. With nState 0
// and nMask LVIS_SELECTED the item is deselected.
BOOL CListCtrl::SetItemState(int nItem, UINT nState, UINT nMask)
{
    LVITEM item{};
    item.state = nState;
    item.stateMask = nMask;
    return Int(LVM_SETITEMSTATE, static_cast<WPARAM>(nItem), reinterpret_cast<LPARAM>(&item));
}

// ---- tooltips ----

BOOL CToolTipCtrl::Create(CWnd* pParentWnd, DWORD dwStyle)
{
    return CreateEx(pParentWnd, dwStyle, 0);
}

// WS_POPUP is added whatever style the caller gives. Place and size are left to defaults because a
// tooltip works them out when it shows.
BOOL CToolTipCtrl::CreateEx(CWnd* pParentWnd, DWORD dwStyle, DWORD dwStyleEx)
{
    return CWnd::CreateEx(dwStyleEx, TOOLTIPS_CLASS, nullptr, WS_POPUP | dwStyle, CW_USEDEFAULT,
                          CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CWnd::SafeHwnd(pParentWnd),
                          nullptr);
}

// Builds the key by which the control finds a tool: hwnd and uId together. A later call must give
// the same pWnd and nIDTool as AddTool did, or it names a different tool.
void CToolTipCtrl::FillInToolInfo(TOOLINFO& ti, CWnd* pWnd, UINT_PTR nIDTool)
{
    // Callers pass an uninitialised record, so the text, rectangle and module fields have to be
    // cleared here.
    ti = TOOLINFO{};
    ti.cbSize = sizeof ti;
    HWND hwnd = CWnd::SafeHwnd(pWnd);
    // For a button B in a dialog D, ID 0 gives hwnd D and uId B. Tool 5 of the dialog itself gives
    // hwnd D and uId 5.
    if (nIDTool == 0)
    {
        ti.hwnd = ::GetParent(hwnd);
        ti.uFlags = TTF_IDISHWND;
        ti.uId = reinterpret_cast<UINT_PTR>(hwnd);
    }
    else
    {
        ti.hwnd = hwnd;
        ti.uId = nIDTool;
    }
}

BOOL CToolTipCtrl::AddTool(CWnd* pWnd, LPCTSTR lpszText, LPCRECT lpRectTool, UINT_PTR nIDTool)
{
    TOOLINFO ti;
    FillInToolInfo(ti, pWnd, nIDTool);
    // A numbered tool without a rectangle would be left with an empty area, so it gets the client
    // area. With ID 0 the window itself is the area and the rectangle can stay zero.
    if (lpRectTool)
        ti.rect = *lpRectTool;
    else if (nIDTool != 0)
        ::GetClientRect(CWnd::SafeHwnd(pWnd), &ti.rect);
    ti.lpszText = const_cast<LPSTR>(lpszText);
    return static_cast<BOOL>(SendMessage(TTM_ADDTOOL, 0, reinterpret_cast<LPARAM>(&ti)));
}

BOOL CToolTipCtrl::AddTool(CWnd* pWnd, UINT nIDText, LPCRECT lpRectTool, UINT_PTR nIDTool)
{
    TOOLINFO ti;
    FillInToolInfo(ti, pWnd, nIDTool);
    if (lpRectTool)
        ti.rect = *lpRectTool;
    else if (nIDTool != 0)
        ::GetClientRect(CWnd::SafeHwnd(pWnd), &ti.rect);
    // For text from the string table the pointer field carries the resource ID and hinst the
    // module to load it from, so the two are set together.
    ti.hinst = AfxGetResourceHandle();
    ti.lpszText = reinterpret_cast<LPSTR>(static_cast<ULONG_PTR>(nIDText));
    return static_cast<BOOL>(SendMessage(TTM_ADDTOOL, 0, reinterpret_cast<LPARAM>(&ti)));
}

void CToolTipCtrl::DelTool(CWnd* pWnd, UINT_PTR nIDTool)
{
    TOOLINFO ti;
    FillInToolInfo(ti, pWnd, nIDTool);
    SendMessage(TTM_DELTOOL, 0, reinterpret_cast<LPARAM>(&ti));
}

void CToolTipCtrl::SetToolRect(CWnd* pWnd, UINT_PTR nIDTool, LPCRECT lpRect)
{
    TOOLINFO ti;
    FillInToolInfo(ti, pWnd, nIDTool);
    // With a null rectangle the zeros from FillInToolInfo are sent, which gives the tool an empty
    // area.
    if (lpRect)
        ti.rect = *lpRect;
    SendMessage(TTM_NEWTOOLRECT, 0, reinterpret_cast<LPARAM>(&ti));
}

void CToolTipCtrl::UpdateTipText(LPCTSTR lpszText, CWnd* pWnd, UINT_PTR nIDTool)
{
    TOOLINFO ti;
    FillInToolInfo(ti, pWnd, nIDTool);
    ti.lpszText = const_cast<LPSTR>(lpszText);
    SendMessage(TTM_UPDATETIPTEXT, 0, reinterpret_cast<LPARAM>(&ti));
}

void CToolTipCtrl::UpdateTipText(UINT nIDText, CWnd* pWnd, UINT_PTR nIDTool)
{
    TOOLINFO ti;
    FillInToolInfo(ti, pWnd, nIDTool);
    ti.hinst = AfxGetResourceHandle();
    ti.lpszText = reinterpret_cast<LPSTR>(static_cast<ULONG_PTR>(nIDText));
    SendMessage(TTM_UPDATETIPTEXT, 0, reinterpret_cast<LPARAM>(&ti));
}

void CToolTipCtrl::GetText(CString& str, CWnd* pWnd, UINT_PTR nIDTool) const
{
    TOOLINFO ti;
    FillInToolInfo(ti, pWnd, nIDTool);
    // Zeroed, so str comes out empty if the control writes nothing. The buffer has room for 255
    // characters and the ending zero, and its size goes with the message.
    char buf[256] = {};
    ti.lpszText = buf;
    ::SendMessage(m_hWnd, TTM_GETTEXT, sizeof buf, reinterpret_cast<LPARAM>(&ti));
    str = buf;
}

// The record is overwritten from the start, so nothing the caller put in ti counts. The null text
// pointer asks for the record without its text; GetText fetches that.
BOOL CToolTipCtrl::GetToolInfo(TOOLINFO& ti, CWnd* pWnd, UINT_PTR nIDTool) const
{
    FillInToolInfo(ti, pWnd, nIDTool);
    ti.lpszText = nullptr;
    return static_cast<BOOL>(
        ::SendMessage(m_hWnd, TTM_GETTOOLINFO, 0, reinterpret_cast<LPARAM>(&ti)));
}

BOOL CToolTipCtrl::HitTest(CWnd* pWnd, CPoint pt, LPTOOLINFO lpToolInfo) const
{
    // The point is in pWnd's client coordinates. On a miss lpToolInfo is not touched.
    TTHITTESTINFO hit{};
    hit.hwnd = CWnd::SafeHwnd(pWnd);
    hit.pt = pt;
    hit.ti.cbSize = sizeof(TOOLINFO);
    if (!::SendMessage(m_hWnd, TTM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)))
        return FALSE;
    if (lpToolInfo)
        *lpToolInfo = hit.ti;
    return TRUE;
}

// ---- rich edits ----

CString CRichEditCtrl::GetSelText() const
{
    // EM_GETSELTEXT takes no buffer size, so the selection is measured first: from 2 to 5 gives 3
    // * 4 + 1 = 13 bytes.
    CHARRANGE cr{};
    GetSel(cr);
    // Two bytes per character is the most GBK needs (a line end is one CR).
    std::vector<char> buf(
        static_cast<size_t>(std::max(0L, static_cast<long>(cr.cpMax - cr.cpMin))) * 4 + 1);
    ::SendMessage(m_hWnd, EM_GETSELTEXT, 0, reinterpret_cast<LPARAM>(buf.data()));
    return CString(buf.data());
}

int CRichEditCtrl::GetTextRange(int nFirst, int nLast, CString& refString) const
{
    // A negative or too large nLast means the end of the text. For ten plain letters, 4 and -1
    // become 4 to 10: six letters, in a buffer of 6 * 4 + 1 = 25 bytes.
    long last = nLast;
    if (last < 0 || last > GetTextLength())
        last = GetTextLength();
    // Tested after last is settled, so a start behind the end of the text is caught as well.
    if (nFirst < 0 || nFirst > last)
    {
        refString.Empty();
        return 0;
    }
    std::vector<char> buf(static_cast<size_t>(last - nFirst) * 4 + 1);
    TEXTRANGE tr{};
    tr.chrg.cpMin = nFirst;
    tr.chrg.cpMax = last;
    tr.lpstrText = buf.data();
    int n =
        static_cast<int>(::SendMessage(m_hWnd, EM_GETTEXTRANGE, 0, reinterpret_cast<LPARAM>(&tr)));
    refString = buf.data();
    return n;
}

// ---- date-time pickers ----

DWORD CDateTimeCtrl::GetTime(CTime& timeDest) const
{
    SYSTEMTIME st{};
    DWORD r = GetTime(&st);
    // With no date timeDest keeps its old value, so the caller has to look at the returned code.
    if (r == GDT_VALID)
        timeDest = CTime(st);
    return r;
}

BOOL CDateTimeCtrl::GetTime(COleDateTime& timeDest) const
{
    SYSTEMTIME st{};
    // COleDateTime can say by its status that there is no date, so the value itself shows it as
    // well as the FALSE.
    if (GetTime(&st) != GDT_VALID)
    {
        timeDest.SetStatus(COleDateTime::null);
        return FALSE;
    }
    timeDest = COleDateTime(st);
    return TRUE;
}

BOOL CDateTimeCtrl::SetTime(const CTime* pTimeNew)
{
    // The cast picks the SYSTEMTIME overload; a bare nullptr would fit the CTime one equally and
    // not compile.
    if (!pTimeNew)
        return SetTime(static_cast<const SYSTEMTIME*>(nullptr));
    SYSTEMTIME st{};
    return pTimeNew->GetAsSystemTime(st) && SetTime(&st);
}

BOOL CDateTimeCtrl::SetTime(const COleDateTime& timeNew)
{
    if (timeNew.GetStatus() == COleDateTime::null)
        return SetTime(static_cast<const SYSTEMTIME*>(nullptr));
    SYSTEMTIME st{};
    // Only a null status clears the picker. An invalid one ends here with FALSE and no message
    // sent, so the shown date stays.
    return timeNew.GetStatus() == COleDateTime::valid && timeNew.GetAsSystemTime(st) &&
           SetTime(&st);
}

namespace
{

// DTM_SETRANGE takes a pair, minimum first, with flags for the halves that count. A bound that is
// null or can't be converted leaves its flag clear: with only pMax given, flags is GDTR_MAX and
// range[0] is ignored.
template <class T> BOOL SetPickerRange(CDateTimeCtrl& c, const T* pMin, const T* pMax)
{
    SYSTEMTIME range[2] = {};
    WPARAM flags = 0;
    if (pMin && pMin->GetAsSystemTime(range[0]))
        flags |= GDTR_MIN;
    if (pMax && pMax->GetAsSystemTime(range[1]))
        flags |= GDTR_MAX;
    return static_cast<BOOL>(c.SendMessage(DTM_SETRANGE, flags, reinterpret_cast<LPARAM>(range)));
}

} // namespace

BOOL CDateTimeCtrl::SetRange(const CTime* pMinRange, const CTime* pMaxRange)
{
    return SetPickerRange(*this, pMinRange, pMaxRange);
}

BOOL CDateTimeCtrl::SetRange(const COleDateTime* pMinRange, const COleDateTime* pMaxRange)
{
    return SetPickerRange(*this, pMinRange, pMaxRange);
}

DWORD CDateTimeCtrl::GetRange(CTime* pMinRange, CTime* pMaxRange) const
{
    SYSTEMTIME range[2] = {};
    auto flags =
        static_cast<DWORD>(::SendMessage(m_hWnd, DTM_GETRANGE, 0, reinterpret_cast<LPARAM>(range)));
    // A side without a bound gives a default CTime; the returned flags tell it from a real bound.
    if (pMinRange)
        *pMinRange = (flags & GDTR_MIN) ? CTime(range[0]) : CTime();
    if (pMaxRange)
        *pMaxRange = (flags & GDTR_MAX) ? CTime(range[1]) : CTime();
    return flags;
}

DWORD CDateTimeCtrl::GetRange(COleDateTime* pMinRange, COleDateTime* pMaxRange) const
{
    SYSTEMTIME range[2] = {};
    auto flags =
        static_cast<DWORD>(::SendMessage(m_hWnd, DTM_GETRANGE, 0, reinterpret_cast<LPARAM>(range)));
    // Here a missing bound is marked by the null status, and a null out pointer is skipped.
    auto put = [](COleDateTime* out, bool has, const SYSTEMTIME& st)
    {
        if (!out)
            return;
        *out = has ? COleDateTime(st) : COleDateTime();
        if (!has)
            out->SetStatus(COleDateTime::null);
    };
    put(pMinRange, flags & GDTR_MIN, range[0]);
    put(pMaxRange, flags & GDTR_MAX, range[1]);
    return flags;
}

// ---- bitmap buttons ----

namespace
{

// Loads a bitmap into a slot; an absent name leaves the slot empty and succeeds.
BOOL LoadSlot(CBitmap& slot, LPCTSTR name)
{
    // The old bitmap goes first so that a slot can be loaded again. A failed load therefore leaves
    // the slot empty, not with its former picture.
    slot.DeleteObject();
    return !name || slot.LoadBitmap(name);
}

} // namespace

BOOL CBitmapButton::LoadBitmaps(LPCTSTR lpszBitmapResource, LPCTSTR lpszBitmapResourceSel,
                                LPCTSTR lpszBitmapResourceFocus, LPCTSTR lpszBitmapResourceDisabled)
{
    // The up bitmap is required: without it the other slots are not loaded and DrawItem paints
    // nothing.
    if (!lpszBitmapResource || !LoadSlot(m_bitmap, lpszBitmapResource))
    {
        m_bitmap.DeleteObject();
        return FALSE;
    }
    BOOL ok = LoadSlot(m_bitmapSel, lpszBitmapResourceSel);
    // LoadSlot stands to the left of && so that it runs even after an earlier failure: the focus
    // and disabled bitmaps still load when the pressed one is missing, and the result is FALSE.
    ok = LoadSlot(m_bitmapFocus, lpszBitmapResourceFocus) && ok;
    ok = LoadSlot(m_bitmapDisabled, lpszBitmapResourceDisabled) && ok;
    return ok;
}

BOOL CBitmapButton::LoadBitmaps(UINT nIDBitmapResource, UINT nIDBitmapResourceSel,
                                UINT nIDBitmapResourceFocus, UINT nIDBitmapResourceDisabled)
{
    auto name = [](UINT id) { return id ? MAKEINTRESOURCE(id) : nullptr; };
    return LoadBitmaps(MAKEINTRESOURCE(nIDBitmapResource), name(nIDBitmapResourceSel),
                       name(nIDBitmapResourceFocus), name(nIDBitmapResourceDisabled));
}

void CBitmapButton::SizeToContent()
{
    BITMAP bm{};
    if (!m_bitmap.GetSafeHandle() || !m_bitmap.GetBitmap(&bm))
        return;
    SetWindowPos(nullptr, 0, 0, bm.bmWidth, bm.bmHeight,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CBitmapButton::DrawItem(LPDRAWITEMSTRUCT lpDIS)
{
    if (!lpDIS || !m_bitmap.GetSafeHandle())
        return;
    const UINT state = lpDIS->itemState;
    CBitmap* bitmap = &m_bitmap;
    // Pressed comes before focused, and focused before disabled. A state without its bitmap falls
    // to the next test: a pressed button with the focus and no m_bitmapSel shows m_bitmapFocus if
    // there is one.
    if ((state & ODS_SELECTED) && m_bitmapSel.GetSafeHandle())
        bitmap = &m_bitmapSel;
    else if ((state & ODS_FOCUS) && m_bitmapFocus.GetSafeHandle())
        bitmap = &m_bitmapFocus;
    else if ((state & ODS_DISABLED) && m_bitmapDisabled.GetSafeHandle())
        bitmap = &m_bitmapDisabled;
    HDC mem = ::CreateCompatibleDC(lpDIS->hDC);
    // The old object is kept to be put back before the DC is deleted. Otherwise the bitmap would
    // still be selected there, and a bitmap can be in only one DC at a time.
    HGDIOBJ old = ::SelectObject(mem, static_cast<HBITMAP>(*bitmap));
    // The copy is one to one from the bitmap's top-left corner, so a bitmap larger than the item
    // is cut, not scaled.
    const RECT& rc = lpDIS->rcItem;
    ::BitBlt(lpDIS->hDC, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top, mem, 0, 0,
             SRCCOPY);
    ::SelectObject(mem, old);
    ::DeleteDC(mem);
}

// ---- data exchange ----

namespace
{

CString TextOf(HWND h)
{
    int len = ::GetWindowTextLength(h);
    std::vector<char> buf(static_cast<size_t>(len) + 1);
    ::GetWindowText(h, buf.data(), len + 1);
    return CString(buf.data());
}

// The exchange fails with the message the user sees; the control gets the focus back.
void FailWith(CDataExchange* pDX, const char* text)
{
    ::MessageBox(CWnd::SafeHwnd(pDX->m_pDlgWnd), text, "", MB_OK | MB_ICONEXCLAMATION);
    if (pDX->m_idLastControl)
    {
        ::SetFocus(pDX->m_idLastControl);
        // Selecting the whole text lets the user type straight over the bad entry.
        if (pDX->m_bEditLastControl)
            ::SendMessage(pDX->m_idLastControl, EM_SETSEL, 0, -1);
    }
    pDX->Fail();
}

// Shared by the numeric DDX_Text overloads: fmt writes the value out, parse reads it back. On a
// bad entry value keeps what it had, because it is assigned only after parse succeeds.
template <class T, class Parse>
void TextNumber(CDataExchange* pDX, int nIDC, T& value, const char* fmt, Parse parse)
{
    if (pDX->m_bFailed)
        return;
    HWND h = pDX->PrepareEditCtrl(nIDC);
    if (!h)
        return;
    if (pDX->m_bSaveAndValidate)
    {
        CString text = TextOf(h);
        // Blanks behind the number would fail the end-of-text test in the parsers, so they are cut
        // first.
        text.Trim();
        T parsed{};
        if (!parse(text.GetString(), parsed))
        {
            FailWith(pDX, "请输入一个数字。");
            return;
        }
        value = parsed;
    }
    else
    {
        CString text;
        text.Format(fmt, value);
        ::SetWindowText(h, text.GetString());
    }
}

// The whole text must be one decimal number: "12a" stops at the a and fails. Empty text is refused
// first, since strtol would read it as 0, and unsignedOnly refuses a minus, which strtol accepts.
bool ParseLong(const char* s, long& out, bool unsignedOnly)
{
    if (!*s || (unsignedOnly && *s == '-'))
        return false;
    char* end = nullptr;
    // strtol sets errno on overflow but doesn't clear it on success, so an old error would spoil a
    // good number.
    errno = 0;
    long v = std::strtol(s, &end, 10);
    if (errno || *end)
        return false;
    out = v;
    return true;
}

bool ParseDouble(const char* s, double& out)
{
    if (!*s)
        return false;
    char* end = nullptr;
    errno = 0;
    double v = std::strtod(s, &end);
    if (errno || *end)
        return false;
    out = v;
    return true;
}

} // namespace

// Attaches once, whichever way the exchange runs: with m_hWnd set, later exchanges skip the
// control.
void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl)
{
    if (pDX->m_bFailed || rControl.m_hWnd)
        return;
    HWND h = pDX->PrepareCtrl(nIDC);
    if (h)
        rControl.SubclassWindow(h);
}

void DDX_Text(CDataExchange* pDX, int nIDC, CString& value)
{
    if (pDX->m_bFailed)
        return;
    HWND h = pDX->PrepareEditCtrl(nIDC);
    if (!h)
        return;
    if (pDX->m_bSaveAndValidate)
        value = TextOf(h);
    else
        ::SetWindowText(h, value.GetString());
}

void DDX_Text(CDataExchange* pDX, int nIDC, int& value)
{
    TextNumber(pDX, nIDC, value, "%d",
               [](const char* s, int& out)
               {
                   long v = 0;
                   // Where long is wider than int, 3000000000 gets through ParseLong and is
                   // refused by this range test.
                   if (!ParseLong(s, v, false) || v < INT32_MIN || v > INT32_MAX)
                       return false;
                   out = static_cast<int>(v);
                   return true;
               });
}

void DDX_Text(CDataExchange* pDX, int nIDC, UINT& value)
{
    TextNumber(pDX, nIDC, value, "%u",
               [](const char* s, UINT& out)
               {
                   long v = 0;
                   if (!ParseLong(s, v, true) || v > static_cast<long>(UINT32_MAX))
                       return false;
                   out = static_cast<UINT>(v);
                   return true;
               });
}

void DDX_Text(CDataExchange* pDX, int nIDC, long& value)
{
    TextNumber(pDX, nIDC, value, "%ld",
               [](const char* s, long& out) { return ParseLong(s, out, false); });
}

void DDX_Text(CDataExchange* pDX, int nIDC, double& value)
{
    // Fifteen digits show 0.1 as 0.1; seventeen would show 0.10000000000000001.
    TextNumber(pDX, nIDC, value, "%.15g", ParseDouble);
}

void DDX_Text(CDataExchange* pDX, int nIDC, float& value)
{
    // Goes through a double so that ParseDouble serves here too. Seven digits hide the widening:
    // 0.1f is about 0.100000001 as a double and still shows as 0.1.
    double d = value;
    TextNumber(pDX, nIDC, d, "%.7g", ParseDouble);
    if (pDX->m_bSaveAndValidate && !pDX->m_bFailed)
        value = static_cast<float>(d);
}

void DDX_Check(CDataExchange* pDX, int nIDC, int& value)
{
    if (pDX->m_bFailed)
        return;
    HWND h = pDX->PrepareCtrl(nIDC);
    if (!h)
        return;
    if (pDX->m_bSaveAndValidate)
        value = static_cast<int>(::SendMessage(h, BM_GETCHECK, 0, 0));
    else
        ::SendMessage(h, BM_SETCHECK, static_cast<WPARAM>(value), 0);
}

// nIDC must be the group's first button. Among three radio buttons in a row, value 1 checks the
// second and clears the others; reading back gives -1 when none is checked.
void DDX_Radio(CDataExchange* pDX, int nIDC, int& value)
{
    if (pDX->m_bFailed)
        return;
    HWND first = pDX->PrepareCtrl(nIDC);
    if (!first)
        return;
    // The group runs from the first button to the next control with WS_GROUP.
    if (pDX->m_bSaveAndValidate)
        value = -1;
    int index = 0;
    for (HWND h = first; h; h = ::GetWindow(h, GW_HWNDNEXT), ++index)
    {
        // The first button normally has WS_GROUP itself, so only later controls can end the group.
        if (h != first && (::GetWindowLongPtr(h, GWL_STYLE) & WS_GROUP))
            break;
        if (!(::SendMessage(h, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON))
            continue;
        if (pDX->m_bSaveAndValidate)
        {
            if (::SendMessage(h, BM_GETCHECK, 0, 0) == BST_CHECKED)
                value = index;
        }
        else
        {
            ::SendMessage(h, BM_SETCHECK, index == value ? BST_CHECKED : BST_UNCHECKED, 0);
        }
    }
}

void DDX_CBIndex(CDataExchange* pDX, int nIDC, int& index)
{
    if (pDX->m_bFailed)
        return;
    HWND h = pDX->PrepareCtrl(nIDC);
    if (!h)
        return;
    // No selection is CB_ERR (-1) when read, and writing -1 clears the selection.
    if (pDX->m_bSaveAndValidate)
        index = static_cast<int>(::SendMessage(h, CB_GETCURSEL, 0, 0));
    else
        ::SendMessage(h, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

void DDX_CBString(CDataExchange* pDX, int nIDC, CString& value)
{
    if (pDX->m_bFailed)
        return;
    HWND h = pDX->PrepareCtrl(nIDC);
    if (!h)
        return;
    if (pDX->m_bSaveAndValidate)
    {
        value = TextOf(h);
        return;
    }
    // Select the item that starts with the value; an editable combo shows the value itself.
    if (::SendMessage(h, CB_SELECTSTRING, static_cast<WPARAM>(-1),
                      reinterpret_cast<LPARAM>(value.GetString())) == CB_ERR)
        ::SetWindowText(h, value.GetString());
}

void DDX_LBIndex(CDataExchange* pDX, int nIDC, int& index)
{
    if (pDX->m_bFailed)
        return;
    HWND h = pDX->PrepareCtrl(nIDC);
    if (!h)
        return;
    if (pDX->m_bSaveAndValidate)
        index = static_cast<int>(::SendMessage(h, LB_GETCURSEL, 0, 0));
    else
        ::SendMessage(h, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

void DDX_LBString(CDataExchange* pDX, int nIDC, CString& value)
{
    if (pDX->m_bFailed)
        return;
    HWND h = pDX->PrepareCtrl(nIDC);
    if (!h)
        return;
    if (pDX->m_bSaveAndValidate)
    {
        int i = static_cast<int>(::SendMessage(h, LB_GETCURSEL, 0, 0));
        // With nothing selected the value becomes empty, so the previous string is not mistaken
        // for a choice.
        if (i < 0)
        {
            value.Empty();
            return;
        }
        int len = static_cast<int>(::SendMessage(h, LB_GETTEXTLEN, static_cast<WPARAM>(i), 0));
        std::vector<char> buf(static_cast<size_t>(std::max(len, 0)) + 1);
        ::SendMessage(h, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(buf.data()));
        value = buf.data();
        return;
    }
    ::SendMessage(h, LB_SELECTSTRING, static_cast<WPARAM>(-1),
                  reinterpret_cast<LPARAM>(value.GetString()));
}

void DDV_MaxChars(CDataExchange* pDX, const CString& value, int nChars)
{
    if (pDX->m_bFailed)
        return;
    if (!pDX->m_bSaveAndValidate)
    {
        // When loading, the limit goes to the edit control prepared last, so this call must
        // directly follow the DDX_Text of the same field.
        if (pDX->m_idLastControl && pDX->m_bEditLastControl)
            ::SendMessage(pDX->m_idLastControl, EM_LIMITTEXT, static_cast<WPARAM>(nChars), 0);
        return;
    }
    if (value.GetLength() > nChars)
    {
        CString text;
        text.Format("输入的内容不能超过 %d 个字符。", nChars);
        FailWith(pDX, text.GetString());
    }
}

void DDV_MinMaxInt(CDataExchange* pDX, int value, int minVal, int maxVal)
{
    // Range checks apply only to a value just read from the dialog, so one loaded out of range is
    // shown without complaint.
    if (pDX->m_bFailed || !pDX->m_bSaveAndValidate)
        return;
    if (value < minVal || value > maxVal)
    {
        CString text;
        text.Format("请输入 %d 到 %d 之间的整数。", minVal, maxVal);
        FailWith(pDX, text.GetString());
    }
}

void DDV_MinMaxUInt(CDataExchange* pDX, UINT value, UINT minVal, UINT maxVal)
{
    if (pDX->m_bFailed || !pDX->m_bSaveAndValidate)
        return;
    if (value < minVal || value > maxVal)
    {
        CString text;
        text.Format("请输入 %u 到 %u 之间的整数。", minVal, maxVal);
        FailWith(pDX, text.GetString());
    }
}

void DDV_MinMaxDouble(CDataExchange* pDX, const double& value, double minVal, double maxVal)
{
    if (pDX->m_bFailed || !pDX->m_bSaveAndValidate)
        return;
    if (value < minVal || value > maxVal)
    {
        CString text;
        text.Format("请输入 %g 到 %g 之间的数。", minVal, maxVal);
        FailWith(pDX, text.GetString());
    }
}
