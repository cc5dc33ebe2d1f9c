/*
 * Wraps each kind of GDI handle in a class whose Create methods pass the new handle straight to
 * CGdiObject::Attach, so a GDI call that fails with a null handle comes back as FALSE. Queries and
 * edits hand the stored handle back to GDI through the conversion operators. The derived classes
 * add no data: the handle in the base is their whole state. A Create method expects an object that
 * holds no handle, since Attach overwrites the stored one without deleting it.
 */
#pragma once
// The MFC GDI object wrappers: CGdiObject, CPen, CBrush, CFont, CBitmap, CRgn. An object owns
// its handle and deletes it; FromHandle gives a temporary wrapper for a handle it does not own.
#include "platform/win/gdi/Gdi.h"
#include "platform/win/base/Object.h"
#include "platform/win/user/WinUser.h"

class CDC;

class CGdiObject : public CObject
{
    DECLARE_DYNCREATE(CGdiObject)
public:
    CGdiObject() = default;
    // Virtual, so that the temporary map, which holds CGdiObject pointers, destroys the real
    // class.
    ~CGdiObject() override;

    // Null means empty. Set it through Attach and Detach, which keep the handle map in step;
    // FromHandle finds the object by that map, not by this field.
    HGDIOBJ m_hObject = nullptr;
    operator HGDIOBJ() const { return SafeHandle(this); }
    HGDIOBJ GetSafeHandle() const { return SafeHandle(this); }
    // Static, so that a null pointer can be asked for its handle; a member call through null is
    // undefined in C++.
    static HGDIOBJ SafeHandle(const CGdiObject* p);

    // Gives null for a null handle. The result may be a temporary wrapper, so keep the handle
    // rather than the pointer.
    static CGdiObject* FromHandle(HGDIOBJ hObject);
    // Clears the calling thread's temporaries only, as the maps are thread_local. The GDI handles
    // themselves stay alive.
    static void DeleteTempMap();
    // Returns FALSE for null and leaves the object as it was. After success the destructor deletes
    // the handle.
    BOOL Attach(HGDIOBJ hObject);
    // Gives up the handle without deleting it, so the caller becomes its owner. Returns null when
    // the object is empty.
    HGDIOBJ Detach();
    BOOL DeleteObject();
    int GetObject(int nCount, LPVOID lpObject) const
    {
        // The global prefix is needed: inside the class the plain name finds this method and hides
        // the GDI function.
        return ::GetObject(m_hObject, nCount, lpObject);
    }
    UINT GetObjectType() const { return static_cast<UINT>(::GetObjectType(m_hObject)); }
    // Stock handles are shared, so several objects may attach the same one; the map then names the
    // last to do so.
    BOOL CreateStockObject(int nIndex) { return Attach(::GetStockObject(nIndex)); }
    // Compares handles, not contents; two empty objects are equal.
    bool operator==(const CGdiObject& o) const { return m_hObject == o.m_hObject; }
    bool operator!=(const CGdiObject& o) const { return m_hObject != o.m_hObject; }
};

class CPen : public CGdiObject
{
    DECLARE_DYNCREATE(CPen)
public:
    CPen() = default;
    // A constructor cannot return the BOOL, so test the handle for null to learn whether the pen
    // was made.
    CPen(int nPenStyle, int nWidth, COLORREF crColor) { CreatePen(nPenStyle, nWidth, crColor); }
    // The cast relies on the handle being a pen, for which MakeTemp builds a CPen.
    static CPen* FromHandle(HPEN hPen) { return static_cast<CPen*>(CGdiObject::FromHandle(hPen)); }
    // Closer than the base class's HGDIOBJ conversion, so the object can go where GDI wants an
    // HPEN without a cast.
    operator HPEN() const { return static_cast<HPEN>(GetSafeHandle()); }
    BOOL CreatePen(int nPenStyle, int nWidth, COLORREF crColor)
    {
        return Attach(::CreatePen(nPenStyle, nWidth, crColor));
    }
    BOOL CreatePenIndirect(LPLOGPEN lpLogPen) { return Attach(::CreatePenIndirect(lpLogPen)); }
    int GetLogPen(LOGPEN* pLogPen) { return GetObject(sizeof(LOGPEN), pLogPen); }
};

class CBrush : public CGdiObject
{
    DECLARE_DYNCREATE(CBrush)
public:
    CBrush() = default;
    // Explicit, so that a plain colour number does not turn into a brush by itself.
    explicit CBrush(COLORREF crColor) { CreateSolidBrush(crColor); }
    // The hatch style comes first and the colour second; with one argument the number is the
    // colour.
    CBrush(int nIndex, COLORREF crColor) { CreateHatchBrush(nIndex, crColor); }
    static CBrush* FromHandle(HBRUSH hBrush)
    {
        return static_cast<CBrush*>(CGdiObject::FromHandle(hBrush));
    }
    operator HBRUSH() const { return static_cast<HBRUSH>(GetSafeHandle()); }
    BOOL CreateSolidBrush(COLORREF crColor) { return Attach(::CreateSolidBrush(crColor)); }
    BOOL CreateHatchBrush(int nIndex, COLORREF crColor)
    {
        return Attach(::CreateHatchBrush(nIndex, crColor));
    }
    BOOL CreateBrushIndirect(const LOGBRUSH* lpLogBrush)
    {
        return Attach(::CreateBrushIndirect(lpLogBrush));
    }
    // CBitmap is defined further down, and the body has to see it as a CGdiObject, so the body is
    // in the source file.
    BOOL CreatePatternBrush(class CBitmap* pBitmap);
    BOOL CreateSysColorBrush(int nIndex) { return Attach(::GetSysColorBrush(nIndex)); }
    int GetLogBrush(LOGBRUSH* pLogBrush) { return GetObject(sizeof(LOGBRUSH), pLogBrush); }
};

class CFont : public CGdiObject
{
    DECLARE_DYNCREATE(CFont)
public:
    CFont() = default;
    static CFont* FromHandle(HFONT hFont)
    {
        return static_cast<CFont*>(CGdiObject::FromHandle(hFont));
    }
    operator HFONT() const { return static_cast<HFONT>(GetSafeHandle()); }
    BOOL CreateFontIndirect(const LOGFONT* lpLogFont)
    {
        return Attach(::CreateFontIndirect(lpLogFont));
    }
    BOOL CreateFont(int nHeight, int nWidth, int nEscapement, int nOrientation, int nWeight,
                    BYTE bItalic, BYTE bUnderline, BYTE cStrikeOut, BYTE nCharSet,
                    BYTE nOutPrecision, BYTE nClipPrecision, BYTE nQuality, BYTE nPitchAndFamily,
                    LPCTSTR lpszFacename)
    {
        return Attach(::CreateFont(nHeight, nWidth, nEscapement, nOrientation, nWeight, bItalic,
                                   bUnderline, cStrikeOut, nCharSet, nOutPrecision, nClipPrecision,
                                   nQuality, nPitchAndFamily, lpszFacename));
    }
    // nPointSize in tenths of a point, at 96 pixels per inch.
    BOOL CreatePointFont(int nPointSize, LPCTSTR lpszFaceName, CDC* pDC = nullptr);
    // Here lfHeight carries tenths of a point, with either sign, and pDC has no effect on the
    // size.
    BOOL CreatePointFontIndirect(const LOGFONT* lpLogFont, CDC* pDC = nullptr);
    int GetLogFont(LOGFONT* pLogFont) { return GetObject(sizeof(LOGFONT), pLogFont); }
};

class CBitmap : public CGdiObject
{
    DECLARE_DYNCREATE(CBitmap)
public:
    CBitmap() = default;
    static CBitmap* FromHandle(HBITMAP hBitmap)
    {
        return static_cast<CBitmap*>(CGdiObject::FromHandle(hBitmap));
    }
    operator HBITMAP() const { return static_cast<HBITMAP>(GetSafeHandle()); }
    // CDC is only declared in this header, so the body is in the source file.
    BOOL CreateCompatibleBitmap(CDC* pDC, int nWidth, int nHeight);
    BOOL CreateBitmap(int nWidth, int nHeight, UINT nPlanes, UINT nBitcount, const void* lpBits)
    {
        return Attach(::CreateBitmap(nWidth, nHeight, nPlanes, nBitcount, lpBits));
    }
    int GetBitmap(BITMAP* pBitMap) { return GetObject(sizeof(BITMAP), pBitMap); }
    // From the image resources (platform/win/gdi/ImageResource.h).
    BOOL LoadBitmap(UINT nIDResource)
    {
        // MAKEINTRESOURCE carries the number inside a string pointer, so both overloads reach the
        // same GDI call.
        return Attach(::LoadBitmap(nullptr, MAKEINTRESOURCE(nIDResource)));
    }
    BOOL LoadBitmap(LPCTSTR lpszResourceName)
    {
        return Attach(::LoadBitmap(nullptr, lpszResourceName));
    }
    // The buffer must have room for dwCount bytes; the result is the number of bytes copied.
    DWORD GetBitmapBits(DWORD dwCount, LPVOID lpBits) const
    {
        return static_cast<DWORD>(::GetBitmapBits(*this, static_cast<LONG>(dwCount), lpBits));
    }
    DWORD SetBitmapBits(DWORD dwCount, const void* lpBits)
    {
        return static_cast<DWORD>(::SetBitmapBits(*this, dwCount, lpBits));
    }
};

class CRgn : public CGdiObject
{
    DECLARE_DYNCREATE(CRgn)
public:
    CRgn() = default;
    static CRgn* FromHandle(HRGN hRgn) { return static_cast<CRgn*>(CGdiObject::FromHandle(hRgn)); }
    operator HRGN() const { return static_cast<HRGN>(GetSafeHandle()); }
    // Takes two corners, not a corner and a size: 10, 10, 50, 40 is 40 wide and 30 high.
    BOOL CreateRectRgn(int x1, int y1, int x2, int y2)
    {
        return Attach(::CreateRectRgn(x1, y1, x2, y2));
    }
    BOOL CreateRectRgnIndirect(LPCRECT lpRect) { return Attach(::CreateRectRgnIndirect(lpRect)); }
    BOOL CreateEllipticRgn(int x1, int y1, int x2, int y2)
    {
        return Attach(::CreateEllipticRgn(x1, y1, x2, y2));
    }
    BOOL CreateEllipticRgnIndirect(LPCRECT lpRect)
    {
        return Attach(::CreateEllipticRgnIndirect(lpRect));
    }
    // The last pair, x3 and y3, is the width and height of the ellipse that rounds the corners.
    BOOL CreateRoundRectRgn(int x1, int y1, int x2, int y2, int x3, int y3)
    {
        return Attach(::CreateRoundRectRgn(x1, y1, x2, y2, x3, y3));
    }
    BOOL CreatePolygonRgn(const POINT* lpPoints, int nCount, int nMode)
    {
        return Attach(::CreatePolygonRgn(lpPoints, nCount, nMode));
    }
    // The polygons' points lie back to back in lpPoints, with nCount lengths in lpPolyCounts:
    // lengths 3 and 4 need 7 points.
    BOOL CreatePolyPolygonRgn(const POINT* lpPoints, const INT* lpPolyCounts, int nCount,
                              int nPolyFillMode)
    {
        return Attach(::CreatePolyPolygonRgn(lpPoints, lpPolyCounts, nCount, nPolyFillMode));
    }
    BOOL CreateFromData(const void* lpXForm, int nCount, const RGNDATA* pRgnData)
    {
        return Attach(::ExtCreateRegion(lpXForm, static_cast<DWORD>(nCount), pRgnData));
    }
    // By the GDI contract, a null buffer asks for the size needed, so call twice: once for the
    // size, once for the data.
    int GetRegionData(LPRGNDATA lpRgnData, int nDataSize) const
    {
        return static_cast<int>(::GetRegionData(*this, static_cast<DWORD>(nDataSize), lpRgnData));
    }
    void SetRectRgn(int x1, int y1, int x2, int y2) { ::SetRectRgn(*this, x1, y1, x2, y2); }
    void SetRectRgn(LPCRECT lpRect)
    {
        ::SetRectRgn(*this, lpRect->left, lpRect->top, lpRect->right, lpRect->bottom);
    }
    // Puts the result into this object's region, which must already exist; it may also be one of
    // the sources.
    int CombineRgn(const CRgn* pRgn1, const CRgn* pRgn2, int nCombineMode)
    {
        return ::CombineRgn(*this, static_cast<HRGN>(CGdiObject::SafeHandle(pRgn1)),
                            static_cast<HRGN>(CGdiObject::SafeHandle(pRgn2)), nCombineMode);
    }
    // RGN_COPY reads only the first source, so the second is null. This object must hold a region
    // beforehand, even an empty one.
    int CopyRgn(const CRgn* pRgnSrc)
    {
        return ::CombineRgn(*this, static_cast<HRGN>(CGdiObject::SafeHandle(pRgnSrc)), nullptr,
                            RGN_COPY);
    }
    int OffsetRgn(int x, int y) { return ::OffsetRgn(*this, x, y); }
    int OffsetRgn(POINT point) { return ::OffsetRgn(*this, point.x, point.y); }
    // Returns the kind of region, as GDI reports it, rather than a plain success flag; the box
    // goes to lpRect.
    int GetRgnBox(LPRECT lpRect) const { return ::GetRgnBox(*this, lpRect); }
    BOOL PtInRegion(int x, int y) const { return ::PtInRegion(*this, x, y); }
    BOOL PtInRegion(POINT point) const { return ::PtInRegion(*this, point.x, point.y); }
    BOOL RectInRegion(LPCRECT lpRect) const { return ::RectInRegion(*this, lpRect); }
    BOOL EqualRgn(const CRgn* pRgn) const
    {
        return ::EqualRgn(*this, static_cast<HRGN>(CGdiObject::SafeHandle(pRgn)));
    }
};
