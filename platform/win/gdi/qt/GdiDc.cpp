// Device contexts and their state: saving, attributes, origins.
#include "platform/win/gdi/qt/GdiCore.h"
#include "platform/win/user/qt/WinCore.h"

using namespace pelvar::win;

// Keeps the table-backed state of device contexts and answers the GDI calls that create, save,
// restore, query and change it. The calls turn the HDC into a DcRec through Dc and report failure
// when that finds none. Attributes live together in dc->st, so SaveDC can snapshot them by copying
// one struct and RestoreDC can put them all back. Nothing is painted here: the drawing code reads
// the colours, modes and origins from the same struct when it next runs.
HDC CreateCompatibleDC(HDC)
{
    return NewDc(DcKind::Memory, nullptr);
}

BOOL DeleteDC(HDC hdc)
{
    DcRec* dc = Dc(hdc);
    if (!dc)
        return FALSE;
    FreeDc(hdc);
    return TRUE;
}

// Pushes a copy of the whole state and returns the new depth, which is the level to pass to
// RestoreDC: the first save answers 1, and 0 means failure.
int SaveDC(HDC hdc)
{
    DcRec* dc = Dc(hdc);
    if (!dc)
        return 0;
    dc->saved.push_back(dc->st);
    return static_cast<int>(dc->saved.size());
}

// Goes back to a saved level and drops that level and those above it, so a level can be restored
// once. A refused level leaves the DC untouched.
BOOL RestoreDC(HDC hdc, int n)
{
    DcRec* dc = Dc(hdc);
    if (!dc || dc->saved.empty())
        return FALSE;
    // Negative n counts back from the newest save: with three saved, -1 gives level 3 and -3 gives
    // level 1. Zero stays 0 and is refused by the range check.
    int level = n < 0 ? static_cast<int>(dc->saved.size()) + n + 1 : n;
    if (level < 1 || level > static_cast<int>(dc->saved.size()))
        return FALSE;
    // Copied out first, because the resize destroys this entry.
    DcState s = dc->saved[level - 1];
    dc->saved.resize(level - 1);
    // A bitmap records the memory DC it is selected into, so a change of bitmap has to move that
    // mark from the current one to the restored one.
    if (dc->kind == DcKind::Memory && s.bitmap != dc->st.bitmap)
    {
        if (GdiObject* cur = Obj(dc->st.bitmap))
            cur->selectedInto = nullptr;
        // The saved handle may no longer name an object; the DC then falls back to its default
        // bitmap rather than keep a dead handle.
        if (GdiObject* b = Obj(s.bitmap))
            b->selectedInto = hdc;
        else
            s.bitmap = dc->defaultBitmap;
    }
    dc->st = s;
    return TRUE;
}

int GetDeviceCaps(HDC hdc, int index)
{
    switch (index)
    {
    case LOGPIXELSX:
    case LOGPIXELSY:
        return 96;
    case HORZRES:
        return GetSystemMetrics(SM_CXSCREEN);
    case VERTRES:
        return GetSystemMetrics(SM_CYSCREEN);
    case HORZSIZE:
        // Millimetres at the 96 dpi reported above: 25.4 / 96 is 254 / 960, so 1920 pixels give
        // 508. Multiplying first keeps the integer division from losing precision.
        return GetSystemMetrics(SM_CXSCREEN) * 254 / 960;
    case VERTSIZE:
        return GetSystemMetrics(SM_CYSCREEN) * 254 / 960;
    case BITSPIXEL:
    {
        // A memory DC has the depth of its selected bitmap; other DCs, and a memory DC without a
        // live bitmap, report 32.
        DcRec* dc = Dc(hdc);
        if (dc && dc->kind == DcKind::Memory)
            if (GdiObject* b = Obj(dc->st.bitmap))
                return b->bitsPixel;
        return 32;
    }
    case PLANES:
        return 1;
    case NUMCOLORS:
        return -1;
    }
    return 0;
}

// Defines a setter that stores v unchecked and returns the previous value, or 0 for an unknown DC.
#define DC_SETTER(name, field, type)                                                               \
    type name(HDC hdc, type v)                                                                     \
    {                                                                                              \
        DcRec* dc = Dc(hdc);                                                                       \
        if (!dc)                                                                                   \
            return 0;                                                                              \
        type old = dc->st.field;                                                                   \
        dc->st.field = v;                                                                          \
        return old;                                                                                \
    }

COLORREF SetTextColor(HDC hdc, COLORREF color)
{
    DcRec* dc = Dc(hdc);
    if (!dc)
        return CLR_INVALID;
    COLORREF old = dc->st.textColor;
    // Only the three colour bytes are kept, so a stored colour can't equal CLR_INVALID, the
    // failure answer.
    dc->st.textColor = color & 0xFFFFFF;
    return old;
}

COLORREF GetTextColor(HDC hdc)
{
    DcRec* dc = Dc(hdc);
    return dc ? dc->st.textColor : CLR_INVALID;
}

COLORREF SetBkColor(HDC hdc, COLORREF color)
{
    DcRec* dc = Dc(hdc);
    if (!dc)
        return CLR_INVALID;
    COLORREF old = dc->st.bkColor;
    dc->st.bkColor = color & 0xFFFFFF;
    return old;
}

COLORREF GetBkColor(HDC hdc)
{
    DcRec* dc = Dc(hdc);
    return dc ? dc->st.bkColor : CLR_INVALID;
}

int SetBkMode(HDC hdc, int mode)
{
    DcRec* dc = Dc(hdc);
    // Neither mode is 0, so a 0 result always means that nothing was changed.
    if (!dc || (mode != TRANSPARENT && mode != OPAQUE))
        return 0;
    int old = dc->st.bkMode;
    dc->st.bkMode = mode;
    return old;
}

int GetBkMode(HDC hdc)
{
    DcRec* dc = Dc(hdc);
    return dc ? dc->st.bkMode : 0;
}

int SetROP2(HDC hdc, int rop2)
{
    DcRec* dc = Dc(hdc);
    if (!dc || rop2 < R2_BLACK || rop2 > R2_WHITE)
        return 0;
    int old = dc->st.rop2;
    dc->st.rop2 = rop2;
    return old;
}

int GetROP2(HDC hdc)
{
    DcRec* dc = Dc(hdc);
    return dc ? dc->st.rop2 : 0;
}

DC_SETTER(SetTextAlign, textAlign, UINT)

UINT GetTextAlign(HDC hdc)
{
    DcRec* dc = Dc(hdc);
    return dc ? dc->st.textAlign : GDI_ERROR;
}

// MM_TEXT is the one mode in use: a logical unit is a pixel, and only the origins shift
// coordinates.
int SetMapMode(HDC hdc, int)
{
    return Dc(hdc) ? MM_TEXT : 0;
}

int GetMapMode(HDC hdc)
{
    return Dc(hdc) ? MM_TEXT : 0;
}

DC_SETTER(SetStretchBltMode, stretchMode, int)
DC_SETTER(SetPolyFillMode, polyFillMode, int)

COLORREF SetDCBrushColor(HDC hdc, COLORREF color)
{
    DcRec* dc = Dc(hdc);
    if (!dc)
        return CLR_INVALID;
    COLORREF old = dc->st.dcBrushColor;
    dc->st.dcBrushColor = color & 0xFFFFFF;
    return old;
}

COLORREF SetDCPenColor(HDC hdc, COLORREF color)
{
    DcRec* dc = Dc(hdc);
    if (!dc)
        return CLR_INVALID;
    COLORREF old = dc->st.dcPenColor;
    dc->st.dcPenColor = color & 0xFFFFFF;
    return old;
}

int SetTextCharacterExtra(HDC hdc, int extra)
{
    DcRec* dc = Dc(hdc);
    if (!dc)
        return 0x80000000;
    int old = dc->st.charExtra;
    dc->st.charExtra = extra;
    return old;
}

namespace
{
// Shared by the origin calls; field picks which point of the state to change, and offset adds to
// it instead of replacing it.
BOOL SetOrg(HDC hdc, QPoint DcState::*field, int x, int y, LPPOINT old, bool offset)
{
    DcRec* dc = Dc(hdc);
    if (!dc)
        return FALSE;
    QPoint& f = dc->st.*field;
    // Must come before the assignment, since f refers to the live value.
    if (old)
        *old = POINT{f.x(), f.y()};
    f = offset ? f + QPoint(x, y) : QPoint(x, y);
    return TRUE;
}
} // namespace

BOOL SetViewportOrgEx(HDC hdc, int x, int y, LPPOINT lppt)
{
    return SetOrg(hdc, &DcState::viewportOrg, x, y, lppt, false);
}

BOOL OffsetViewportOrgEx(HDC hdc, int x, int y, LPPOINT lppt)
{
    return SetOrg(hdc, &DcState::viewportOrg, x, y, lppt, true);
}

BOOL GetViewportOrgEx(HDC hdc, LPPOINT lppoint)
{
    DcRec* dc = Dc(hdc);
    if (!dc || !lppoint)
        return FALSE;
    *lppoint = POINT{dc->st.viewportOrg.x(), dc->st.viewportOrg.y()};
    return TRUE;
}

BOOL SetWindowOrgEx(HDC hdc, int x, int y, LPPOINT lppt)
{
    return SetOrg(hdc, &DcState::windowOrg, x, y, lppt, false);
}

BOOL GetWindowOrgEx(HDC hdc, LPPOINT lppoint)
{
    DcRec* dc = Dc(hdc);
    if (!dc || !lppoint)
        return FALSE;
    *lppoint = POINT{dc->st.windowOrg.x(), dc->st.windowOrg.y()};
    return TRUE;
}

BOOL SetBrushOrgEx(HDC hdc, int x, int y, LPPOINT lppt)
{
    return SetOrg(hdc, &DcState::brushOrg, x, y, lppt, false);
}

BOOL GetCurrentPositionEx(HDC hdc, LPPOINT lppt)
{
    DcRec* dc = Dc(hdc);
    if (!dc || !lppt)
        return FALSE;
    *lppt = POINT{dc->st.current.x(), dc->st.current.y()};
    return TRUE;
}
