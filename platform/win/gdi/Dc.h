/*
 * Declares a thin object layer over the GDI functions, with one handle per object and nearly all
 * methods forwarding straight to the global function of the same name. A DC enters an object
 * through Attach, CreateCompatibleDC or a window DC constructor, and leaves through Detach,
 * DeleteDC or the destructor. Arguments given as wrappers are turned into raw handles by the
 * SafeHdc and SafeHandle helpers, and results from GDI are passed back unchanged or as small value
 * types. Settings made on the DC stay in force for later drawing calls, so callers restore what
 * they change.
 */
#pragma once
// CDC and the window DC helpers CPaintDC, CClientDC, CWindowDC.
#include "platform/win/gdi/GdiObject.h"
#include "platform/win/base/String.h"

class CWnd;

// An object holding a handle treats it as its own and deletes it on destruction. Wrappers obtained
// from FromHandle are the exception: they belong to the temporary map and should not be stored
// beyond the current use.
class CDC : public CObject
{
    DECLARE_DYNCREATE(CDC)
public:
    // Starts without a DC. The dynamic creation macros rely on this constructor to make an object
    // by class.
    CDC() = default;
    ~CDC() override;

    // Null means no DC. Assigning it directly bypasses the handle maps, so use Attach and Detach
    // to change it.
    HDC m_hDC = nullptr;
    // Kept equal to m_hDC by Attach, Detach and the temporary map code; the methods here pass
    // m_hDC, for queries as well.
    HDC m_hAttribDC = nullptr;
    // Lets the object stand in for an HDC in direct GDI calls. It hands out the handle without
    // giving up ownership.
    operator HDC() const { return SafeHdc(this); }
    HDC GetSafeHdc() const { return SafeHdc(this); }
    // Accepts a null pointer and returns a null handle, so an optional source DC can be passed on
    // without a test at the call.
    static HDC SafeHdc(const CDC* p);

    // Returns null only for a null handle. The caller never owns the result, and repeated calls on
    // one thread give the same pointer while its map entry lasts.
    static CDC* FromHandle(HDC hDC);
    // Invalidates the temporary wrappers of the calling thread only. The DCs behind them stay
    // alive.
    static void DeleteTempMap();
    BOOL Attach(HDC hDC);
    // Passes ownership to the caller, who must then release the handle the way it was obtained.
    HDC Detach();
    // A null pDC asks GDI for a memory DC compatible with the screen. Ownership goes to this
    // object, so the destructor deletes the new DC.
    BOOL CreateCompatibleDC(CDC* pDC);
    // Meant for DCs that were created; those obtained from a window go back through EndPaint or
    // ReleaseDC instead.
    BOOL DeleteDC();
    CWnd* GetWindow() const;

    // The leading :: matters in these forwarders: without it the name would find the member itself
    // and not the GDI function.
    int SaveDC() { return ::SaveDC(m_hDC); }
    // Takes the number SaveDC returned, or a negative count relative to the current state: -1
    // undoes the latest save. States saved after the restored one are dropped.
    BOOL RestoreDC(int nSavedDC) { return ::RestoreDC(m_hDC, nSavedDC); }
    int GetDeviceCaps(int nIndex) const { return ::GetDeviceCaps(m_hDC, nIndex); }

    // ---- objects ----
    CPen* SelectObject(CPen* pPen);
    // Keep the returned brush and select it again before the new one is destroyed, because a GDI
    // object must not be deleted while a DC has it selected. The same holds for the other object
    // overloads.
    CBrush* SelectObject(CBrush* pBrush);
    CFont* SelectObject(CFont* pFont);
    CBitmap* SelectObject(CBitmap* pBitmap);
    // A region is not held by the DC like a pen: GDI copies it into the clipping area. The result
    // is therefore a region complexity code, with nothing to select back later.
    int SelectObject(CRgn* pRgn);
    CGdiObject* SelectObject(CGdiObject* pObject);
    // Works on raw handles and creates no wrapper, so the result stays usable after DeleteTempMap.
    HGDIOBJ SelectObject(HGDIOBJ hObject) { return ::SelectObject(m_hDC, hObject); }
    // Stock objects belong to the system, so the caller need not delete them.
    CGdiObject* SelectStockObject(int nIndex);
    CPen* GetCurrentPen() const;
    CBrush* GetCurrentBrush() const;
    CFont* GetCurrentFont() const;
    CBitmap* GetCurrentBitmap() const;

    // ---- attributes ----
    COLORREF SetTextColor(COLORREF crColor) { return ::SetTextColor(m_hDC, crColor); }
    COLORREF GetTextColor() const { return ::GetTextColor(m_hDC); }
    COLORREF SetBkColor(COLORREF crColor) { return ::SetBkColor(m_hDC, crColor); }
    COLORREF GetBkColor() const { return ::GetBkColor(m_hDC); }
    // TRANSPARENT leaves the background alone behind text and the gaps of styled pens; OPAQUE
    // fills it with the background colour.
    int SetBkMode(int nBkMode) { return ::SetBkMode(m_hDC, nBkMode); }
    int GetBkMode() const { return ::GetBkMode(m_hDC); }
    int SetROP2(int nDrawMode) { return ::SetROP2(m_hDC, nDrawMode); }
    int GetROP2() const { return ::GetROP2(m_hDC); }
    UINT SetTextAlign(UINT nFlags) { return ::SetTextAlign(m_hDC, nFlags); }
    UINT GetTextAlign() const { return ::GetTextAlign(m_hDC); }
    int SetMapMode(int nMapMode) { return ::SetMapMode(m_hDC, nMapMode); }
    int GetMapMode() const { return ::GetMapMode(m_hDC); }
    int SetStretchBltMode(int nStretchMode) { return ::SetStretchBltMode(m_hDC, nStretchMode); }
    int SetPolyFillMode(int nPolyFillMode) { return ::SetPolyFillMode(m_hDC, nPolyFillMode); }
    int SetTextCharacterExtra(int nCharExtra) { return ::SetTextCharacterExtra(m_hDC, nCharExtra); }
    // Affects drawing only while the stock DC_BRUSH is selected or used.
    COLORREF SetDCBrushColor(COLORREF crColor) { return ::SetDCBrushColor(m_hDC, crColor); }
    COLORREF SetDCPenColor(COLORREF crColor) { return ::SetDCPenColor(m_hDC, crColor); }
    CPoint SetViewportOrg(int x, int y);
    CPoint SetViewportOrg(POINT point) { return SetViewportOrg(point.x, point.y); }
    // Moves relative to the present origin and returns the origin before the move, which
    // SetViewportOrg can take to undo it.
    CPoint OffsetViewportOrg(int nWidth, int nHeight);
    CPoint GetViewportOrg() const;
    CPoint SetWindowOrg(int x, int y);
    CPoint SetWindowOrg(POINT point) { return SetWindowOrg(point.x, point.y); }
    CPoint GetWindowOrg() const;
    CPoint SetBrushOrg(int x, int y);
    CPoint SetBrushOrg(POINT point) { return SetBrushOrg(point.x, point.y); }
    CPoint GetCurrentPosition() const;

    // ---- clipping ----
    int IntersectClipRect(int x1, int y1, int x2, int y2)
    {
        return ::IntersectClipRect(m_hDC, x1, y1, x2, y2);
    }
    int IntersectClipRect(LPCRECT r)
    {
        return ::IntersectClipRect(m_hDC, r->left, r->top, r->right, r->bottom);
    }
    int ExcludeClipRect(int x1, int y1, int x2, int y2)
    {
        return ::ExcludeClipRect(m_hDC, x1, y1, x2, y2);
    }
    int ExcludeClipRect(LPCRECT r)
    {
        return ::ExcludeClipRect(m_hDC, r->left, r->top, r->right, r->bottom);
    }
    // Replaces the clipping region, and a null region handle removes it. The region is copied, so
    // the caller still owns pRgn.
    int SelectClipRgn(CRgn* pRgn)
    {
        return ::SelectClipRgn(m_hDC, static_cast<HRGN>(CGdiObject::SafeHandle(pRgn)));
    }
    // nMode is one of the RGN_ codes and combines pRgn with the present clipping region; RGN_COPY
    // replaces it.
    int SelectClipRgn(CRgn* pRgn, int nMode)
    {
        return ::ExtSelectClipRgn(m_hDC, static_cast<HRGN>(CGdiObject::SafeHandle(pRgn)), nMode);
    }
    int GetClipBox(LPRECT lpRect) const { return ::GetClipBox(m_hDC, lpRect); }
    BOOL RectVisible(LPCRECT lpRect) const { return ::RectVisible(m_hDC, lpRect); }

    // ---- drawing ----
    CPoint MoveTo(int x, int y);
    // Goes through the two-coordinate overload to return the previous position.
    CPoint MoveTo(POINT point) { return MoveTo(point.x, point.y); }
    BOOL LineTo(int x, int y) { return ::LineTo(m_hDC, x, y); }
    BOOL LineTo(POINT point) { return ::LineTo(m_hDC, point.x, point.y); }
    BOOL Polyline(const POINT* lpPoints, int nCount) { return ::Polyline(m_hDC, lpPoints, nCount); }
    // Starts at the current position and leaves it at the last point, whereas Polyline neither
    // uses nor moves it.
    BOOL PolylineTo(const POINT* lpPoints, int nCount)
    {
        return ::PolylineTo(m_hDC, lpPoints, static_cast<DWORD>(nCount));
    }
    BOOL Polygon(const POINT* lpPoints, int nCount) { return ::Polygon(m_hDC, lpPoints, nCount); }
    BOOL Rectangle(int x1, int y1, int x2, int y2) { return ::Rectangle(m_hDC, x1, y1, x2, y2); }
    BOOL Rectangle(LPCRECT r) { return ::Rectangle(m_hDC, r->left, r->top, r->right, r->bottom); }
    BOOL Ellipse(int x1, int y1, int x2, int y2) { return ::Ellipse(m_hDC, x1, y1, x2, y2); }
    BOOL Ellipse(LPCRECT r) { return ::Ellipse(m_hDC, r->left, r->top, r->right, r->bottom); }
    BOOL RoundRect(int x1, int y1, int x2, int y2, int x3, int y3)
    {
        return ::RoundRect(m_hDC, x1, y1, x2, y2, x3, y3);
    }
    // The point holds the full width and height of the corner ellipse, not its radii: (10, 10)
    // rounds with a radius of 5.
    BOOL RoundRect(LPCRECT r, POINT point)
    {
        return ::RoundRect(m_hDC, r->left, r->top, r->right, r->bottom, point.x, point.y);
    }
    // lpPoints holds the polygons one after another and lpPolyCounts their sizes. Counts {3, 4}
    // with nCount 2 need seven points.
    BOOL PolyPolygon(const POINT* lpPoints, const INT* lpPolyCounts, int nCount)
    {
        return ::PolyPolygon(m_hDC, lpPoints, lpPolyCounts, nCount);
    }
    BOOL Arc(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4)
    {
        return ::Arc(m_hDC, x1, y1, x2, y2, x3, y3, x4, y4);
    }
    // The start and end points need not lie on the ellipse; they only fix the directions of the
    // two radials from its centre.
    BOOL Arc(LPCRECT r, POINT ptStart, POINT ptEnd)
    {
        return ::Arc(m_hDC, r->left, r->top, r->right, r->bottom, ptStart.x, ptStart.y, ptEnd.x,
                     ptEnd.y);
    }
    BOOL Pie(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4)
    {
        return ::Pie(m_hDC, x1, y1, x2, y2, x3, y3, x4, y4);
    }
    BOOL Pie(LPCRECT r, POINT ptStart, POINT ptEnd)
    {
        return ::Pie(m_hDC, r->left, r->top, r->right, r->bottom, ptStart.x, ptStart.y, ptEnd.x,
                     ptEnd.y);
    }
    BOOL Chord(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4)
    {
        return ::Chord(m_hDC, x1, y1, x2, y2, x3, y3, x4, y4);
    }
    void DrawFocusRect(LPCRECT lpRect) { ::DrawFocusRect(m_hDC, lpRect); }
    BOOL DrawIcon(int x, int y, HICON hIcon) { return ::DrawIcon(m_hDC, x, y, hIcon); }
    BOOL DrawIcon(POINT point, HICON hIcon) { return ::DrawIcon(m_hDC, point.x, point.y, hIcon); }
    BOOL InvertRgn(CRgn* pRgn)
    {
        return ::InvertRgn(m_hDC, static_cast<HRGN>(CGdiObject::SafeHandle(pRgn)));
    }
    BOOL PaintRgn(CRgn* pRgn)
    {
        return ::PaintRgn(m_hDC, static_cast<HRGN>(CGdiObject::SafeHandle(pRgn)));
    }
    void FillRect(LPCRECT lpRect, CBrush* pBrush)
    {
        ::FillRect(m_hDC, lpRect, static_cast<HBRUSH>(CGdiObject::SafeHandle(pBrush)));
    }
    void FrameRect(LPCRECT lpRect, CBrush* pBrush)
    {
        ::FrameRect(m_hDC, lpRect, static_cast<HBRUSH>(CGdiObject::SafeHandle(pBrush)));
    }
    void InvertRect(LPCRECT lpRect) { ::InvertRect(m_hDC, lpRect); }
    // As MFC does it: through the background colour, which stays set afterwards.
    void FillSolidRect(LPCRECT lpRect, COLORREF clr);
    // Takes a size, not a right and bottom edge: (10, 20, 30, 40) fills up to but not including x
    // = 40 and y = 60.
    void FillSolidRect(int x, int y, int cx, int cy, COLORREF clr);
    void Draw3dRect(LPCRECT lpRect, COLORREF clrTopLeft, COLORREF clrBottomRight);
    // Draws a one-pixel frame inside the given size. Swapping the two colours turns a raised look
    // into a sunken one.
    void Draw3dRect(int x, int y, int cx, int cy, COLORREF clrTopLeft, COLORREF clrBottomRight);
    BOOL FillRgn(CRgn* pRgn, CBrush* pBrush)
    {
        return ::FillRgn(m_hDC, static_cast<HRGN>(CGdiObject::SafeHandle(pRgn)),
                         static_cast<HBRUSH>(CGdiObject::SafeHandle(pBrush)));
    }
    // nWidth is the thickness of the vertical strokes and nHeight that of the horizontal ones.
    BOOL FrameRgn(CRgn* pRgn, CBrush* pBrush, int nWidth, int nHeight)
    {
        return ::FrameRgn(m_hDC, static_cast<HRGN>(CGdiObject::SafeHandle(pRgn)),
                          static_cast<HBRUSH>(CGdiObject::SafeHandle(pBrush)), nWidth, nHeight);
    }
    COLORREF SetPixel(int x, int y, COLORREF crColor) { return ::SetPixel(m_hDC, x, y, crColor); }
    COLORREF SetPixel(POINT point, COLORREF crColor)
    {
        return ::SetPixel(m_hDC, point.x, point.y, crColor);
    }
    COLORREF GetPixel(int x, int y) const { return ::GetPixel(m_hDC, x, y); }
    COLORREF GetPixel(POINT point) const { return ::GetPixel(m_hDC, point.x, point.y); }
    BOOL PatBlt(int x, int y, int nWidth, int nHeight, DWORD dwRop)
    {
        return ::PatBlt(m_hDC, x, y, nWidth, nHeight, dwRop);
    }
    // nWidth and nHeight apply to source and destination alike; StretchBlt is the one that scales.
    // Raster operations without a source, such as BLACKNESS, can go with a null pSrcDC.
    BOOL BitBlt(int x, int y, int nWidth, int nHeight, CDC* pSrcDC, int xSrc, int ySrc, DWORD dwRop)
    {
        return ::BitBlt(m_hDC, x, y, nWidth, nHeight, CDC::SafeHdc(pSrcDC), xSrc, ySrc, dwRop);
    }
    BOOL StretchBlt(int x, int y, int nWidth, int nHeight, CDC* pSrcDC, int xSrc, int ySrc,
                    int nSrcWidth, int nSrcHeight, DWORD dwRop)
    {
        return ::StretchBlt(m_hDC, x, y, nWidth, nHeight, CDC::SafeHdc(pSrcDC), xSrc, ySrc,
                            nSrcWidth, nSrcHeight, dwRop);
    }

    BOOL TransparentBlt(int xDest, int yDest, int nDestWidth, int nDestHeight, CDC* pSrcDC,
                        int xSrc, int ySrc, int nSrcWidth, int nSrcHeight, UINT clrTransparent)
    {
        return ::TransparentBlt(m_hDC, xDest, yDest, nDestWidth, nDestHeight, CDC::SafeHdc(pSrcDC),
                                xSrc, ySrc, nSrcWidth, nSrcHeight, clrTransparent);
    }
    BOOL AlphaBlend(int xDest, int yDest, int nDestWidth, int nDestHeight, CDC* pSrcDC, int xSrc,
                    int ySrc, int nSrcWidth, int nSrcHeight, BLENDFUNCTION blend)
    {
        return ::AlphaBlend(m_hDC, xDest, yDest, nDestWidth, nDestHeight, CDC::SafeHdc(pSrcDC),
                            xSrc, ySrc, nSrcWidth, nSrcHeight, blend);
    }
    // pMesh is untyped because dwMode decides its layout: GRADIENT_RECT entries for the two
    // rectangle modes, GRADIENT_TRIANGLE for the triangle mode. nMeshElements counts those
    // entries, not vertices.
    BOOL GradientFill(TRIVERTEX* pVertices, ULONG nVertices, void* pMesh, ULONG nMeshElements,
                      DWORD dwMode)
    {
        return ::GradientFill(m_hDC, pVertices, nVertices, pMesh, nMeshElements, dwMode);
    }

    // ---- text ----
    BOOL TextOut(int x, int y, LPCTSTR lpszString, int nCount)
    {
        return ::TextOut(m_hDC, x, y, lpszString, nCount);
    }
    // Passes the stored length, so the text is not cut at an embedded zero byte.
    BOOL TextOut(int x, int y, const CString& str)
    {
        return ::TextOut(m_hDC, x, y, str, str.GetLength());
    }
    BOOL ExtTextOut(int x, int y, UINT nOptions, LPCRECT lpRect, LPCTSTR lpszString, UINT nCount,
                    LPINT lpDxWidths)
    {
        return ::ExtTextOut(m_hDC, x, y, nOptions, lpRect, lpszString, nCount, lpDxWidths);
    }
    BOOL ExtTextOut(int x, int y, UINT nOptions, LPCRECT lpRect, const CString& str,
                    LPINT lpDxWidths)
    {
        return ::ExtTextOut(m_hDC, x, y, nOptions, lpRect, str, static_cast<UINT>(str.GetLength()),
                            lpDxWidths);
    }
    // nCount may be -1 for zero-terminated text. With DT_CALCRECT nothing is drawn and lpRect is
    // changed to the size needed.
    int DrawText(LPCTSTR lpszString, int nCount, LPRECT lpRect, UINT nFormat)
    {
        return ::DrawText(m_hDC, lpszString, nCount, lpRect, nFormat);
    }
    // str is constant, so nFormat should not contain DT_MODIFYSTRING, which lets GDI write into
    // the text.
    int DrawText(const CString& str, LPRECT lpRect, UINT nFormat)
    {
        return ::DrawText(m_hDC, str, str.GetLength(), lpRect, nFormat);
    }
    // Measures with the font selected at the time of the call, so select the font first. The
    // result is (0, 0) if GDI fails.
    CSize GetTextExtent(LPCTSTR lpszString, int nCount) const;
    CSize GetTextExtent(const CString& str) const { return GetTextExtent(str, str.GetLength()); }
    CSize GetOutputTextExtent(LPCTSTR lpszString, int nCount) const
    {
        return GetTextExtent(lpszString, nCount);
    }
    CSize GetOutputTextExtent(const CString& str) const { return GetTextExtent(str); }
    BOOL GetTextMetrics(LPTEXTMETRIC lpMetrics) const { return ::GetTextMetrics(m_hDC, lpMetrics); }
    // nCount is the capacity of the buffer, including room for the terminating zero.
    int GetTextFace(int nCount, LPTSTR lpszFacename) const
    {
        return ::GetTextFace(m_hDC, nCount, lpszFacename);
    }
};

// BeginPaint/EndPaint for the life of the object.
class CPaintDC : public CDC
{
    DECLARE_DYNAMIC(CPaintDC)
public:
    explicit CPaintDC(CWnd* pWnd);
    ~CPaintDC() override;
    // Kept so that EndPaint gets the same window that BeginPaint was given.
    HWND m_hWnd;
    // Filled by BeginPaint and handed back unchanged to EndPaint. In between, rcPaint tells the
    // handler which area needs drawing.
    PAINTSTRUCT m_ps;
};

// GetDC/ReleaseDC for the life of the object.
class CClientDC : public CDC
{
    DECLARE_DYNAMIC(CClientDC)
public:
    explicit CClientDC(CWnd* pWnd);
    ~CClientDC() override;
    // ReleaseDC needs the window as well as the DC, so the handle is remembered here.
    HWND m_hWnd;
};

// Covers the whole window, title bar and borders included, with the origin at the window's
// top-left corner rather than that of the client area.
class CWindowDC : public CDC
{
    DECLARE_DYNAMIC(CWindowDC)
public:
    explicit CWindowDC(CWnd* pWnd);
    ~CWindowDC() override;
    HWND m_hWnd;
};
