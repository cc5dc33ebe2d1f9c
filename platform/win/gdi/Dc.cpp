/*
 * Wraps GDI device contexts in objects and keeps, per thread, the maps that lead from an HDC back
 * to its wrapper. Attach and Detach maintain the permanent map, while FromHandle falls back to
 * temporary wrappers that last until DeleteTempMap runs or the handle is attached. Drawing and
 * state calls go to GDI through m_hDC, and replaced GDI objects come back as wrappers. The window
 * variants acquire a DC in the constructor and must give it up in their own destructor, before the
 * base destructor would pass it to DeleteDC.
 */
#include "platform/win/gdi/Dc.h"

#include <memory>
#include <unordered_map>

#include "platform/win/mfc/Wnd.h"

IMPLEMENT_DYNCREATE(CDC, CObject)
IMPLEMENT_DYNAMIC(CPaintDC, CDC)
IMPLEMENT_DYNAMIC(CClientDC, CDC)
IMPLEMENT_DYNAMIC(CWindowDC, CDC)

namespace
{

struct DcMaps
{
    std::unordered_map<HDC, CDC*> permanent;
    // These wrappers only borrow their handles, so the handle fields are nulled before an entry is
    // destroyed; ~CDC would otherwise delete the DC.
    std::unordered_map<HDC, std::unique_ptr<CDC>> temporary;
};

DcMaps& DcHandleMaps()
{
    // Being thread-local, the maps need no lock, but a wrapper attached on one thread is not found
    // from another.
    thread_local DcMaps maps;
    return maps;
}

} // namespace

namespace pelvar::afx
{
CDC* DcFromHandle(HDC h)
{
    return CDC::FromHandle(h);
}
} // namespace pelvar::afx

CDC::~CDC()
{
    // Detach runs first, as the argument, so the map entry is gone before the handle value can be
    // reused.
    if (m_hDC)
        ::DeleteDC(Detach());
}

HDC CDC::SafeHdc(const CDC* p)
{
    return p ? p->m_hDC : nullptr;
}

CDC* CDC::FromHandle(HDC hDC)
{
    if (!hDC)
        return nullptr;
    DcMaps& m = DcHandleMaps();
    // The permanent map is searched first, so the caller gets back the very object that attached
    // the handle.
    auto p = m.permanent.find(hDC);
    if (p != m.permanent.end())
        return p->second;
    auto t = m.temporary.find(hDC);
    if (t != m.temporary.end())
        return t->second.get();
    auto dc = std::make_unique<CDC>();
    // Set directly instead of through Attach, which would register this borrowed handle as
    // permanent.
    dc->m_hDC = dc->m_hAttribDC = hDC;
    CDC* raw = dc.get();
    m.temporary.emplace(hDC, std::move(dc));
    return raw;
}

void CDC::DeleteTempMap()
{
    DcMaps& m = DcHandleMaps();
    for (auto& kv : m.temporary)
        kv.second->m_hDC = kv.second->m_hAttribDC = nullptr;
    m.temporary.clear();
}

// Expects an object that holds no DC, since the old m_hDC is overwritten without being released. A
// null handle is refused, which is how a failed create or get call shows up as FALSE.
BOOL CDC::Attach(HDC hDC)
{
    if (!hDC)
        return FALSE;
    DcMaps& m = DcHandleMaps();
    auto t = m.temporary.find(hDC);
    if (t != m.temporary.end())
    {
        // The temporary wrapper dies here without touching the DC, so pointers to it from an
        // earlier FromHandle must not be used afterwards.
        t->second->m_hDC = t->second->m_hAttribDC = nullptr;
        m.temporary.erase(t);
    }
    m.permanent[hDC] = this;
    m_hDC = m_hAttribDC = hDC;
    return TRUE;
}

HDC CDC::Detach()
{
    HDC h = m_hDC;
    if (h)
    {
        DcMaps& m = DcHandleMaps();
        auto it = m.permanent.find(h);
        // A later Attach of the same handle replaces the entry, so only an entry that still points
        // here is erased.
        if (it != m.permanent.end() && it->second == this)
            m.permanent.erase(it);
    }
    m_hDC = m_hAttribDC = nullptr;
    return h;
}

BOOL CDC::CreateCompatibleDC(CDC* pDC)
{
    return Attach(::CreateCompatibleDC(CDC::SafeHdc(pDC)));
}

BOOL CDC::DeleteDC()
{
    if (!m_hDC)
        return FALSE;
    // The object is empty afterwards even if GDI reports failure, because Detach has already
    // cleared it.
    return ::DeleteDC(Detach());
}

CWnd* CDC::GetWindow() const
{
    return CWnd::FromHandle(::WindowFromDC(m_hDC));
}

CPen* CDC::SelectObject(CPen* pPen)
{
    // GDI returns the object being replaced, which is of the same kind as the one selected, hence
    // the downcast.
    return static_cast<CPen*>(
        CGdiObject::FromHandle(::SelectObject(m_hDC, CGdiObject::SafeHandle(pPen))));
}

CBrush* CDC::SelectObject(CBrush* pBrush)
{
    return static_cast<CBrush*>(
        CGdiObject::FromHandle(::SelectObject(m_hDC, CGdiObject::SafeHandle(pBrush))));
}

CFont* CDC::SelectObject(CFont* pFont)
{
    return static_cast<CFont*>(
        CGdiObject::FromHandle(::SelectObject(m_hDC, CGdiObject::SafeHandle(pFont))));
}

CBitmap* CDC::SelectObject(CBitmap* pBitmap)
{
    return static_cast<CBitmap*>(
        CGdiObject::FromHandle(::SelectObject(m_hDC, CGdiObject::SafeHandle(pBitmap))));
}

int CDC::SelectObject(CRgn* pRgn)
{
    return ::SelectClipRgn(m_hDC, static_cast<HRGN>(CGdiObject::SafeHandle(pRgn)));
}

CGdiObject* CDC::SelectObject(CGdiObject* pObject)
{
    return CGdiObject::FromHandle(::SelectObject(m_hDC, CGdiObject::SafeHandle(pObject)));
}

CGdiObject* CDC::SelectStockObject(int nIndex)
{
    return CGdiObject::FromHandle(::SelectObject(m_hDC, ::GetStockObject(nIndex)));
}

CPen* CDC::GetCurrentPen() const
{
    return static_cast<CPen*>(CGdiObject::FromHandle(::GetCurrentObject(m_hDC, OBJ_PEN)));
}

CBrush* CDC::GetCurrentBrush() const
{
    return static_cast<CBrush*>(CGdiObject::FromHandle(::GetCurrentObject(m_hDC, OBJ_BRUSH)));
}

CFont* CDC::GetCurrentFont() const
{
    return static_cast<CFont*>(CGdiObject::FromHandle(::GetCurrentObject(m_hDC, OBJ_FONT)));
}

CBitmap* CDC::GetCurrentBitmap() const
{
    return static_cast<CBitmap*>(CGdiObject::FromHandle(::GetCurrentObject(m_hDC, OBJ_BITMAP)));
}

CPoint CDC::SetViewportOrg(int x, int y)
{
    // Zeroed first, so a failed call returns (0, 0) rather than stack garbage.
    POINT old{};
    ::SetViewportOrgEx(m_hDC, x, y, &old);
    return old;
}

CPoint CDC::OffsetViewportOrg(int nWidth, int nHeight)
{
    POINT old{};
    ::OffsetViewportOrgEx(m_hDC, nWidth, nHeight, &old);
    return old;
}

CPoint CDC::GetViewportOrg() const
{
    POINT p{};
    ::GetViewportOrgEx(m_hDC, &p);
    return p;
}

CPoint CDC::SetWindowOrg(int x, int y)
{
    POINT old{};
    ::SetWindowOrgEx(m_hDC, x, y, &old);
    return old;
}

CPoint CDC::GetWindowOrg() const
{
    POINT p{};
    ::GetWindowOrgEx(m_hDC, &p);
    return p;
}

CPoint CDC::SetBrushOrg(int x, int y)
{
    POINT old{};
    ::SetBrushOrgEx(m_hDC, x, y, &old);
    return old;
}

CPoint CDC::GetCurrentPosition() const
{
    POINT p{};
    ::GetCurrentPositionEx(m_hDC, &p);
    return p;
}

CPoint CDC::MoveTo(int x, int y)
{
    POINT old{};
    ::MoveToEx(m_hDC, x, y, &old);
    return old;
}

void CDC::FillSolidRect(LPCRECT lpRect, COLORREF clr)
{
    ::SetBkColor(m_hDC, clr);
    ::ExtTextOut(m_hDC, 0, 0, ETO_OPAQUE, lpRect, nullptr, 0, nullptr);
}

void CDC::FillSolidRect(int x, int y, int cx, int cy, COLORREF clr)
{
    RECT r{x, y, x + cx, y + cy};
    FillSolidRect(&r, clr);
}

void CDC::Draw3dRect(LPCRECT r, COLORREF clrTopLeft, COLORREF clrBottomRight)
{
    Draw3dRect(r->left, r->top, r->right - r->left, r->bottom - r->top, clrTopLeft, clrBottomRight);
}

void CDC::Draw3dRect(int x, int y, int cx, int cy, COLORREF clrTopLeft, COLORREF clrBottomRight)
{
    // The light edges stop one pixel short, leaving the top-right and bottom-left corners to the
    // dark ones. With x = 10 and cx = 20 this covers columns 10 to 28.
    FillSolidRect(x, y, cx - 1, 1, clrTopLeft);
    FillSolidRect(x, y, 1, cy - 1, clrTopLeft);
    // A width of -1 steps back from the outer edge: with x = 10 and cx = 20 the rectangle runs
    // from 30 to 29, which means column 29. The fill therefore has to accept swapped edges.
    FillSolidRect(x + cx, y, -1, cy, clrBottomRight);
    FillSolidRect(x, y + cy, cx, -1, clrBottomRight);
}

CSize CDC::GetTextExtent(LPCTSTR lpszString, int nCount) const
{
    SIZE sz{};
    ::GetTextExtentPoint32(m_hDC, lpszString, nCount, &sz);
    return sz;
}

CPaintDC::CPaintDC(CWnd* pWnd) : m_hWnd(CWnd::SafeHwnd(pWnd)), m_ps{}
{
    Attach(::BeginPaint(m_hWnd, &m_ps));
}

CPaintDC::~CPaintDC()
{
    ::EndPaint(m_hWnd, &m_ps);
    // After EndPaint the handle is no longer ours; clearing it keeps ~CDC from calling DeleteDC.
    Detach();
}

CClientDC::CClientDC(CWnd* pWnd) : m_hWnd(CWnd::SafeHwnd(pWnd))
{
    Attach(::GetDC(m_hWnd));
}

CClientDC::~CClientDC()
{
    ::ReleaseDC(m_hWnd, Detach());
}

CWindowDC::CWindowDC(CWnd* pWnd) : m_hWnd(CWnd::SafeHwnd(pWnd))
{
    Attach(::GetWindowDC(m_hWnd));
}

CWindowDC::~CWindowDC()
{
    ::ReleaseDC(m_hWnd, Detach());
}
