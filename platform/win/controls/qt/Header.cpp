// "SysHeader32": a row of column titles, drawn with GDI (or by the parent with WM_DRAWITEM for
// HDF_OWNERDRAW items). A click on a title with HDS_BUTTONS tells the parent (HDN_ITEMCLICK);
// dragging a divider resizes the item on its left, asking the parent first (HDN_BEGINTRACK)
// and telling it of each change (HDN_ITEMCHANGING/HDN_ITEMCHANGED, HDN_TRACK, HDN_ENDTRACK).
// The list view keeps its column widths here.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/win/controls/qt/Control.h"
#include "platform/win/gdi/qt/GdiCore.h"

namespace pelvar::win
{

namespace
{

// How far from a divider the mouse may be to grab it.
constexpr int kDividerGrip = 4;
// Text keeps this far from the item's edges.
constexpr int kTextMargin = 6;
constexpr int kSortMark = 8; // width of the sort triangle

// One column. Its index in m_items is also its place from left to right; no left edge is stored,
// so changing one width moves all the items after it.
struct HeaderItem
{
    std::string text; // GBK
    int width = 0;
    int fmt = HDF_LEFT | HDF_STRING;
    LPARAM data = 0;
    int image = 0;
    // The handle is stored and handed back as given; the control does not delete it.
    HBITMAP bitmap = nullptr;
};

// A mouse press starts either a divider drag (m_tracking) or a title press (m_pressed), and both
// hold the mouse capture until release. The parent may destroy the window or change the items
// while it handles a notification, so code that goes on to use the items afterwards checks Alive()
// or Valid() again.
class HeaderControl : public Control
{
public:
    explicit HeaderControl(HWND h) : Control(h) {}
    LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

private:
    int Count() const { return static_cast<int>(m_items.size()); }
    bool Valid(int i) const { return i >= 0 && i < Count(); }
    RECT ItemRect(int i) const;
    int HitTest(POINT pt, UINT& flags) const;
    void Paint();
    LRESULT Insert(int index, const HDITEM* item);
    BOOL Get(int index, HDITEM* item) const;
    // Changes an item as HDM_SETITEM does: the parent may refuse (HDN_ITEMCHANGING).
    BOOL Set(int index, const HDITEM& item);
    LRESULT NotifyHeader(UINT code, int index, HDITEM* item, int button = 0);
    void EndTrack(bool apply);

    std::vector<HeaderItem> m_items;
    int m_pressed = -1;  // the title held down with HDS_BUTTONS
    int m_tracking = -1; // the item whose divider is dragged
    int m_trackStartX = 0;
    int m_trackStartWidth = 0;
    // The last width the parent let pass during the drag; EndTrack applies this one, not the mouse
    // position at release.
    int m_trackWidth = 0;
};

// Adds up the widths before the item: with widths 50, 80 and 30, item 1 spans 50 to 130. The index
// must be valid, as it is not checked here.
RECT HeaderControl::ItemRect(int i) const
{
    int left = 0;
    for (int k = 0; k < i; ++k)
        left += m_items[static_cast<size_t>(k)].width;
    return RECT{left, 0, left + m_items[static_cast<size_t>(i)].width, ClientSize().height()};
}

int HeaderControl::HitTest(POINT pt, UINT& flags) const
{
    const QSize size = ClientSize();
    flags = 0;
    if (pt.y < 0)
        flags |= HHT_ABOVE;
    if (pt.y >= size.height())
        flags |= HHT_BELOW;
    if (pt.x < 0)
        flags |= HHT_TOLEFT;
    if (pt.x >= size.width())
        flags |= HHT_TORIGHT;
    // Outside the window the flags tell the sides, two at once past a corner, and no item is
    // reported.
    if (flags)
        return -1;
    // A divider belongs to the item on its left; the last one wins where dividers crowd.
    int left = 0;
    // Dividers are tried before titles. With widths 50 and 0 both dividers lie at 50 and item 1
    // wins, so a column shrunk to nothing can be dragged open again.
    int divider = -1;
    for (int i = 0; i < Count(); ++i)
    {
        int right = left + m_items[static_cast<size_t>(i)].width;
        // The grip reaches to both sides: a divider at 100 is grabbed from 96 to 104, although 100
        // to 104 already lies over the next title.
        if (std::abs(pt.x - right) <= kDividerGrip)
            divider = i;
        left = right;
    }
    if (divider >= 0)
    {
        flags = HHT_ONDIVIDER;
        return divider;
    }
    // Reached only away from the dividers. An item of width 0 spans no pixels and cannot match
    // here.
    left = 0;
    for (int i = 0; i < Count(); ++i)
    {
        int right = left + m_items[static_cast<size_t>(i)].width;
        if (pt.x >= left && pt.x < right)
        {
            flags = HHT_ONHEADER;
            return i;
        }
        left = right;
    }
    flags = HHT_NOWHERE;
    return -1;
}

// Returns the parent's answer; callers that ask permission take anything but 0 as a refusal. The
// item pointer goes out as it is, so the parent can write to the caller's structure, and it is
// null for clicks.
LRESULT HeaderControl::NotifyHeader(UINT code, int index, HDITEM* item, int button)
{
    NMHEADER nm{};
    nm.hdr.code = code;
    nm.iItem = index;
    nm.iButton = button;
    nm.pitem = item;
    return NotifyNM(nm.hdr);
}

LRESULT HeaderControl::Insert(int index, const HDITEM* item)
{
    if (!item)
        return -1;
    // An index past the end appends and a negative one inserts in front; the index really used is
    // returned.
    index = std::clamp(index, 0, Count());
    HeaderItem h;
    // LPSTR_TEXTCALLBACK is a marker value, not the address of a string, so it must not be copied
    // from.
    if ((item->mask & HDI_TEXT) && item->pszText && item->pszText != LPSTR_TEXTCALLBACK)
        h.text = item->pszText;
    if (item->mask & HDI_WIDTH)
        h.width = std::max(0, item->cxy);
    if (item->mask & HDI_FORMAT)
        h.fmt = item->fmt;
    if (item->mask & HDI_LPARAM)
        h.data = item->lParam;
    if (item->mask & HDI_IMAGE)
        h.image = item->iImage;
    if (item->mask & HDI_BITMAP)
        h.bitmap = item->hbm;
    m_items.insert(m_items.begin() + index, std::move(h));
    Invalidate();
    return index;
}

BOOL HeaderControl::Get(int index, HDITEM* item) const
{
    if (!item || !Valid(index))
        return FALSE;
    const HeaderItem& h = m_items[static_cast<size_t>(index)];
    if (item->mask & HDI_WIDTH)
        item->cxy = h.width;
    if (item->mask & HDI_FORMAT)
        item->fmt = h.fmt;
    if (item->mask & HDI_LPARAM)
        item->lParam = h.data;
    if (item->mask & HDI_IMAGE)
        item->iImage = h.image;
    if (item->mask & HDI_BITMAP)
        item->hbm = h.bitmap;
    // Items are shown in index order, so the two numbers are the same; HDM_ORDERTOINDEX relies on
    // this too.
    if (item->mask & HDI_ORDER)
        item->iOrder = index;
    if ((item->mask & HDI_TEXT) && item->pszText && item->cchTextMax > 0)
    {
        // One byte is kept for the terminator: with cchTextMax 5, "Filename" comes back as "File".
        size_t n = std::min(h.text.size(), static_cast<size_t>(item->cchTextMax - 1));
        std::memcpy(item->pszText, h.text.data(), n);
        item->pszText[n] = '\0';
    }
    return TRUE;
}

BOOL HeaderControl::Set(int index, const HDITEM& item)
{
    if (!Valid(index))
        return FALSE;
    // The parent sees a copy, so what it writes there does not change the values stored below.
    HDITEM copy = item;
    if (NotifyHeader(HDN_ITEMCHANGING, index, &copy) != 0 || !Alive() || !Valid(index))
        return FALSE;
    // This reference is taken only after the notification, because an insert or delete by the
    // parent could move the vector's storage.
    HeaderItem& h = m_items[static_cast<size_t>(index)];
    if ((item.mask & HDI_TEXT) && item.pszText != LPSTR_TEXTCALLBACK)
        h.text = item.pszText ? item.pszText : "";
    if (item.mask & HDI_WIDTH)
        h.width = std::max(0, item.cxy);
    if (item.mask & HDI_FORMAT)
        h.fmt = item.fmt;
    if (item.mask & HDI_LPARAM)
        h.data = item.lParam;
    if (item.mask & HDI_IMAGE)
        h.image = item.iImage;
    if (item.mask & HDI_BITMAP)
        h.bitmap = item.hbm;
    Invalidate();
    // Filled again, since the parent may have altered the copy during HDN_ITEMCHANGING.
    copy = item;
    NotifyHeader(HDN_ITEMCHANGED, index, &copy);
    return TRUE;
}

// Ends a divider drag. With apply the parent gets HDN_ENDTRACK and the width is stored; without it
// the drag is dropped silently, and widths already set by full dragging stay.
void HeaderControl::EndTrack(bool apply)
{
    int i = m_tracking;
    // Cleared before the capture is released: losing the capture brings WM_CAPTURECHANGED, whose
    // handler would otherwise find the drag still running and cancel it.
    m_tracking = -1;
    if (GetCapture() == m_hwnd)
        ReleaseCapture();
    if (!apply || !Valid(i))
        return;
    HDITEM item{};
    item.mask = HDI_WIDTH;
    item.cxy = m_trackWidth;
    NotifyHeader(HDN_ENDTRACK, i, &item);
    // With HDS_FULLDRAG the item normally has this width already, and a second round of change
    // notifications is spared.
    if (Alive() && Valid(i) && m_items[static_cast<size_t>(i)].width != m_trackWidth)
    {
        item.cxy = m_trackWidth;
        Set(i, item);
    }
}

void HeaderControl::Paint()
{
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(m_hwnd, &ps);
    const QSize size = ClientSize();
    RECT all{0, 0, size.width(), size.height()};
    FillRect(hdc, &all, GetSysColorBrush(COLOR_BTNFACE));
    HGDIOBJ oldFont = SelectObject(hdc, FontHandle());
    SetBkMode(hdc, TRANSPARENT);
    SetTextColor(hdc, GetSysColor((Style() & WS_DISABLED) ? COLOR_GRAYTEXT : COLOR_BTNTEXT));
    HBRUSH light = GetSysColorBrush(COLOR_BTNHIGHLIGHT);
    HBRUSH shadow = GetSysColorBrush(COLOR_BTNSHADOW);
    for (int i = 0; i < Count(); ++i)
    {
        RECT rc = ItemRect(i);
        // Items run from left to right, so once one starts past the right edge the rest are out of
        // sight as well.
        if (rc.left >= all.right)
            break;
        const HeaderItem& h = m_items[static_cast<size_t>(i)];
        const bool pressed = i == m_pressed;
        if (h.fmt & HDF_OWNERDRAW)
        {
            DRAWITEMSTRUCT dis{};
            dis.CtlType = ODT_HEADER;
            dis.CtlID = static_cast<UINT>(Id());
            dis.itemID = static_cast<UINT>(i);
            dis.itemAction = ODA_DRAWENTIRE;
            dis.itemState = pressed ? ODS_SELECTED : 0;
            dis.hwndItem = m_hwnd;
            dis.hDC = hdc;
            dis.rcItem = rc;
            dis.itemData = static_cast<ULONG_PTR>(h.data);
            if (HWND p = NotifyTarget())
                SendMessage(p, WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
            // The parent's WM_DRAWITEM handler may have destroyed the window, so the items must
            // not be touched again.
            if (!Alive())
                return;
            continue;
        }
        // A raised face: light top and left, shadow right and bottom; pressed is sunk.
        RECT edge{rc.left, rc.top, rc.right, rc.top + 1};
        FillRect(hdc, &edge, pressed ? shadow : light);
        edge = RECT{rc.left, rc.top, rc.left + 1, rc.bottom};
        FillRect(hdc, &edge, pressed ? shadow : light);
        edge = RECT{rc.right - 1, rc.top, rc.right, rc.bottom};
        FillRect(hdc, &edge, pressed ? light : shadow);
        edge = RECT{rc.left, rc.bottom - 1, rc.right, rc.bottom};
        FillRect(hdc, &edge, pressed ? light : shadow);
        RECT text{rc.left + kTextMargin, rc.top, rc.right - kTextMargin, rc.bottom};
        if (h.fmt & (HDF_SORTUP | HDF_SORTDOWN))
        {
            // The sort mark: a small triangle at the right, pointing up or down.
            text.right -= kSortMark + kTextMargin;
            const int cx = rc.right - kTextMargin - kSortMark / 2 - 1;
            const int cy = (rc.top + rc.bottom) / 2;
            // dy turns the triangle over. For HDF_SORTUP with cy 10 the base lies at y 12 and the
            // tip at y 8; for HDF_SORTDOWN the base is at 8 and the tip at 12.
            const int half = kSortMark / 2, dy = (h.fmt & HDF_SORTUP) ? -1 : 1;
            POINT mark[3] = {{cx - half, cy - dy * 2}, {cx + half, cy - dy * 2}, {cx, cy + dy * 2}};
            HGDIOBJ oldBrush = SelectObject(hdc, shadow);
            HGDIOBJ oldPen = SelectObject(hdc, GetStockObject(NULL_PEN));
            Polygon(hdc, mark, 3);
            SelectObject(hdc, oldPen);
            SelectObject(hdc, oldBrush);
        }
        if (pressed)
            OffsetRect(&text, 1, 1);
        // The alignment is a value within a mask and HDF_LEFT is 0, so it is compared rather than
        // tested as a bit; left is what remains.
        UINT align = (h.fmt & HDF_JUSTIFYMASK) == HDF_RIGHT    ? DT_RIGHT
                     : (h.fmt & HDF_JUSTIFYMASK) == HDF_CENTER ? DT_CENTER
                                                               : DT_LEFT;
        DrawText(hdc, h.text.c_str(), static_cast<int>(h.text.size()), &text,
                 align | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
    }
    SelectObject(hdc, oldFont);
    EndPaint(m_hwnd, &ps);
}

LRESULT HeaderControl::WndProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg)
    {
    case WM_PAINT:
        Paint();
        return 0;
    case WM_SETCURSOR:
    {
        // WM_SETCURSOR carries no mouse position, so it is asked for and converted to client
        // coordinates.
        POINT pt;
        GetCursorPos(&pt);
        ScreenToClient(m_hwnd, &pt);
        UINT flags = 0;
        // During a drag the sizing cursor stays even when the mouse has left the divider.
        if (m_tracking >= 0 || (HitTest(pt, flags) >= 0 && (flags & HHT_ONDIVIDER)))
        {
            SetCursor(LoadCursor(nullptr, IDC_SIZEWE));
            return TRUE;
        }
        return Default(msg, wParam, lParam);
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    {
        // The casts to short keep the sign: a low word of 0xFFFB means -5, not 65531.
        POINT pt{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
        UINT flags = 0;
        int i = HitTest(pt, flags);
        if (i < 0)
            return 0;
        // A double click only notifies the parent; it starts neither a drag nor a press.
        if (msg == WM_LBUTTONDBLCLK)
        {
            NotifyHeader((flags & HHT_ONDIVIDER) ? HDN_DIVIDERDBLCLICK : HDN_ITEMDBLCLICK, i,
                         nullptr);
            return 0;
        }
        if (flags & HHT_ONDIVIDER)
        {
            HDITEM item{};
            item.mask = HDI_WIDTH;
            item.cxy = m_items[static_cast<size_t>(i)].width;
            if (NotifyHeader(HDN_BEGINTRACK, i, &item) != 0 || !Alive() || !Valid(i))
                return 0; // the parent keeps the width fixed
            m_tracking = i;
            m_trackStartX = pt.x;
            // The width is read again after HDN_BEGINTRACK, as the parent may have changed it
            // while answering.
            m_trackStartWidth = m_trackWidth = m_items[static_cast<size_t>(i)].width;
            SetCapture(m_hwnd);
            return 0;
        }
        // Without HDS_BUTTONS nothing is marked as pressed, and so the release sends no
        // HDN_ITEMCLICK.
        if (Style() & HDS_BUTTONS)
        {
            m_pressed = i;
            SetCapture(m_hwnd);
            Invalidate();
        }
        return 0;
    }
    case WM_MOUSEMOVE:
    {
        if (m_tracking < 0 || !(wParam & MK_LBUTTON))
            return 0;
        const int x = static_cast<short>(LOWORD(lParam));
        // Measured from the start of the drag, so rounding or refused steps do not add up. A width
        // of 100 grabbed at x 98 becomes 132 at x 130; at x -20 it would be -18 and is held at 0.
        int width = std::max(0, m_trackStartWidth + x - m_trackStartX);
        if (width == m_trackWidth)
            return 0;
        HDITEM item{};
        item.mask = HDI_WIDTH;
        item.cxy = width;
        // A refusal skips only this step: m_trackWidth keeps the last accepted width and the next
        // move asks again.
        if (NotifyHeader(HDN_TRACK, m_tracking, &item) != 0 || !Alive())
            return 0;
        m_trackWidth = width;
        // With full drag the columns follow the mouse; otherwise the width changes on release.
        if ((Style() & HDS_FULLDRAG) && Valid(m_tracking))
            Set(m_tracking, item);
        return 0;
    }
    case WM_LBUTTONUP:
    {
        if (m_tracking >= 0)
        {
            EndTrack(true);
            return 0;
        }
        if (m_pressed >= 0)
        {
            int i = m_pressed;
            // Cleared before the capture goes, as in EndTrack; the local copy still knows the
            // title for the click test.
            m_pressed = -1;
            if (GetCapture() == m_hwnd)
                ReleaseCapture();
            Invalidate();
            POINT pt{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
            UINT flags = 0;
            // It is a click only when the button comes up over the same title and off the
            // dividers; moving away first cancels it.
            if (HitTest(pt, flags) == i && (flags & HHT_ONHEADER))
                NotifyHeader(HDN_ITEMCLICK, i, nullptr);
        }
        return 0;
    }
    case WM_CAPTURECHANGED:
        // Capture passing to this same window is no loss. When another window takes it, the
        // release will not arrive here, so the drag or press is given up.
        if (reinterpret_cast<HWND>(lParam) != m_hwnd)
        {
            if (m_tracking >= 0)
                EndTrack(false);
            if (m_pressed >= 0)
            {
                m_pressed = -1;
                Invalidate();
            }
        }
        return 0;
    case WM_RBUTTONUP:
    {
        NMHDR hdr{};
        hdr.code = NM_RCLICK;
        NotifyNM(hdr);
        return 0;
    }
    case HDM_GETITEMCOUNT:
        return Count();
    case HDM_INSERTITEM:
        return Insert(static_cast<int>(wParam), reinterpret_cast<const HDITEM*>(lParam));
    case HDM_DELETEITEM:
    {
        int i = static_cast<int>(wParam);
        if (!Valid(i))
            return FALSE;
        // Deleting shifts the later indexes, so a running drag or press could end up on a
        // different item; both are dropped first.
        if (m_tracking >= 0)
            EndTrack(false);
        m_pressed = -1;
        m_items.erase(m_items.begin() + i);
        Invalidate();
        return TRUE;
    }
    case HDM_GETITEM:
        return Get(static_cast<int>(wParam), reinterpret_cast<HDITEM*>(lParam));
    case HDM_SETITEM:
    {
        const auto* item = reinterpret_cast<const HDITEM*>(lParam);
        return item ? Set(static_cast<int>(wParam), *item) : FALSE;
    }
    case HDM_GETITEMRECT:
    {
        auto* rc = reinterpret_cast<RECT*>(lParam);
        int i = static_cast<int>(wParam);
        if (!rc || !Valid(i))
            return FALSE;
        *rc = ItemRect(i);
        return TRUE;
    }
    case HDM_LAYOUT:
    {
        // The header takes a strip as high as its font plus a margin at the top of the rectangle.
        auto* layout = reinterpret_cast<HDLAYOUT*>(lParam);
        if (!layout || !layout->prc || !layout->pwpos)
            return FALSE;
        int height = 0;
        // A hidden header gets height 0, which leaves the caller's rectangle whole.
        if (!(Style() & HDS_HIDDEN))
        {
            height = 16;
            // A font 13 high gives a strip of 21; the 16 above holds when there is no font
            // information.
            if (GdiObject* o = ObjOf(FontHandle(), GdiType::Font); o && o->fontInfo)
                height = o->fontInfo->height + 8;
        }
        RECT& rc = *layout->prc;
        *layout->pwpos = WINDOWPOS{m_hwnd,
                                   nullptr,
                                   rc.left,
                                   rc.top,
                                   rc.right - rc.left,
                                   height,
                                   SWP_NOZORDER | SWP_NOACTIVATE};
        // Moved only after the position was filled in from the old top. What remains of the
        // rectangle is the space below the header.
        rc.top += height;
        return TRUE;
    }
    case HDM_HITTEST:
    {
        auto* ht = reinterpret_cast<HDHITTESTINFO*>(lParam);
        if (!ht)
            return -1;
        // Fills the caller's structure with item and flags; the item, or -1, is also the return
        // value.
        ht->iItem = HitTest(ht->pt, ht->flags);
        return ht->iItem;
    }
    case HDM_ORDERTOINDEX:
        return static_cast<LRESULT>(wParam);
    }
    return Control::WndProc(msg, wParam, lParam);
}

} // namespace

void RegisterHeaderClass()
{
    // CS_DBLCLKS is needed for WM_LBUTTONDBLCLK to be sent at all; without it the parent would get
    // no double-click notifications.
    RegisterControlClass(WC_HEADER, ControlProc<HeaderControl>, CS_DBLCLKS | CS_PARENTDC,
                         IDC_ARROW);
}

} // namespace pelvar::win
