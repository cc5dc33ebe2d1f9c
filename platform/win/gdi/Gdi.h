/*
 * Supplies the constants, structures and function declarations on which drawing code is built,
 * with names and values matching the Win32 GDI ones. Handles tie the calls together: an object is
 * created from a description, selected into a DC, used by the drawing functions, deselected and
 * finally deleted. Much of the drawing state, such as colours, modes, origins and clipping, lives
 * in the DC and not in the call arguments. The structures are filled by the caller or by query
 * functions and have fixed layouts, so fields must not be reordered.
 */
#pragma once
// The GDI drawing API as the program uses it: device contexts, pens, brushes, fonts, bitmaps,
// regions, lines, rectangles and text. A DC draws into a window's backing image or into a
// memory bitmap. Geometry follows GDI: rectangles are half-open (right and bottom outside),
// lines leave out their last point. Text is GBK.
#include "platform/win/base/WinDef.h"
#include "platform/win/base/Geometry.h"

// ---- stock objects ----
#define WHITE_BRUSH 0
#define LTGRAY_BRUSH 1
#define GRAY_BRUSH 2
#define DKGRAY_BRUSH 3
#define BLACK_BRUSH 4
#define NULL_BRUSH 5
// Two names for one index, so comparisons cannot tell them apart.
#define HOLLOW_BRUSH NULL_BRUSH
#define WHITE_PEN 6
#define BLACK_PEN 7
#define NULL_PEN 8
#define OEM_FIXED_FONT 10
#define ANSI_FIXED_FONT 11
#define ANSI_VAR_FONT 12
#define SYSTEM_FONT 13
#define DEVICE_DEFAULT_FONT 14
#define DEFAULT_PALETTE 15
#define SYSTEM_FIXED_FONT 16
#define DEFAULT_GUI_FONT 17
// Takes its colour from SetDCBrushColor, so a single stock brush can serve many colours without
// creating and deleting objects. DC_PEN works the same way with SetDCPenColor.
#define DC_BRUSH 18
#define DC_PEN 19

// ---- object types ----
#define OBJ_PEN 1
#define OBJ_BRUSH 2
#define OBJ_DC 3
#define OBJ_PAL 5
#define OBJ_FONT 6
#define OBJ_BITMAP 7
#define OBJ_REGION 8
// GetObjectType reports memory DCs with this code and not OBJ_DC, so a test for a DC of either
// sort has to check both.
#define OBJ_MEMDC 10
#define OBJ_EXTPEN 11

// ---- pens and brushes ----
#define PS_SOLID 0
#define PS_DASH 1
#define PS_DOT 2
#define PS_DASHDOT 3
#define PS_DASHDOTDOT 4
#define PS_NULL 5
#define PS_INSIDEFRAME 6
// The dash lengths come from the cStyle and pstyle arguments of ExtCreatePen.
#define PS_USERSTYLE 7
#define PS_ALTERNATE 8
// An extended pen style packs four fields into one DWORD, and the masks take them apart.
// PS_GEOMETRIC | PS_JOIN_MITER | PS_ENDCAP_FLAT | PS_DASH is 0x00012201, and masking that with
// PS_STYLE_MASK gives 1, PS_DASH.
#define PS_STYLE_MASK 0x0000000F
// Zero-valued members of a field are its defaults and cannot be found with a plain & test; mask
// the field and compare.
#define PS_ENDCAP_ROUND 0x00000000
#define PS_ENDCAP_SQUARE 0x00000100
#define PS_ENDCAP_FLAT 0x00000200
#define PS_ENDCAP_MASK 0x00000F00
#define PS_JOIN_ROUND 0x00000000
#define PS_JOIN_BEVEL 0x00001000
#define PS_JOIN_MITER 0x00002000
#define PS_JOIN_MASK 0x0000F000
#define PS_COSMETIC 0x00000000
#define PS_GEOMETRIC 0x00010000
#define PS_TYPE_MASK 0x000F0000

#define BS_SOLID 0
#define BS_NULL 1
#define BS_HOLLOW BS_NULL
#define BS_HATCHED 2
#define BS_PATTERN 3
#define BS_DIBPATTERN 5
// Goes into lbHatch of a LOGBRUSH whose style is BS_HATCHED, or to CreateHatchBrush.
#define HS_HORIZONTAL 0
#define HS_VERTICAL 1
#define HS_FDIAGONAL 2
#define HS_BDIAGONAL 3
#define HS_CROSS 4
#define HS_DIAGCROSS 5

// ---- DC modes ----
#define TRANSPARENT 1
#define OPAQUE 2
// The code minus one is a four-bit truth table with the pen as 1100 and the destination as 1010.
// R2_XORPEN is 7, and 6 is 0110, their exclusive or; R2_COPYPEN is 13, and 12 is 1100, the pen
// alone.
#define R2_BLACK 1
#define R2_NOTMERGEPEN 2
#define R2_MASKNOTPEN 3
#define R2_NOTCOPYPEN 4
#define R2_MASKPENNOT 5
#define R2_NOT 6
#define R2_XORPEN 7
#define R2_NOTMASKPEN 8
#define R2_MASKPEN 9
#define R2_NOTXORPEN 10
#define R2_NOP 11
#define R2_MERGENOTPEN 12
#define R2_COPYPEN 13
#define R2_MERGEPENNOT 14
#define R2_MERGEPEN 15
#define R2_WHITE 16
#define MM_TEXT 1
// Polygon fill modes: ALTERNATE fills between odd and even crossings, WINDING wherever the winding
// count is not zero. They differ only where outlines overlap or cross.
#define ALTERNATE 1
#define WINDING 2
#define BLACKONWHITE 1
#define WHITEONBLACK 2
// Drops surplus rows and columns when shrinking, which keeps the original colours; HALFTONE
// averages and so produces new ones.
#define COLORONCOLOR 3
#define HALFTONE 4
#define STRETCH_DELETESCANS COLORONCOLOR

// ---- raster operations ----
#define SRCCOPY 0x00CC0020
#define SRCPAINT 0x00EE0086
#define SRCAND 0x008800C6
#define SRCINVERT 0x00660046
#define SRCERASE 0x00440328
#define NOTSRCCOPY 0x00330008
#define NOTSRCERASE 0x001100A6
#define MERGECOPY 0x00C000CA
#define MERGEPAINT 0x00BB0226
#define PATCOPY 0x00F00021
#define PATPAINT 0x00FB0A09
#define PATINVERT 0x005A0049
#define DSTINVERT 0x00550009
#define BLACKNESS 0x00000042
#define WHITENESS 0x00FF0062

// ---- text ----
#define DT_TOP 0x00000000
// Zero, like DT_TOP: these name the default alignment and cannot be tested with &.
#define DT_LEFT 0x00000000
#define DT_CENTER 0x00000001
#define DT_RIGHT 0x00000002
// Vertical centring and DT_BOTTOM take effect only together with DT_SINGLELINE.
#define DT_VCENTER 0x00000004
#define DT_BOTTOM 0x00000008
#define DT_WORDBREAK 0x00000010
#define DT_SINGLELINE 0x00000020
#define DT_EXPANDTABS 0x00000040
// In DrawText this flag makes bits 8 to 15 of the format the tab width, so the flags that occupy
// those bits, from DT_NOCLIP to DT_END_ELLIPSIS, cannot be combined with it.
#define DT_TABSTOP 0x00000080
#define DT_NOCLIP 0x00000100
#define DT_EXTERNALLEADING 0x00000200
// Measures instead of drawing: the rectangle is adjusted to the text and nothing reaches the DC.
#define DT_CALCRECT 0x00000400
// Without it an & in the text is taken as a mnemonic prefix, and && is needed to show one
// ampersand.
#define DT_NOPREFIX 0x00000800
#define DT_INTERNAL 0x00001000
#define DT_EDITCONTROL 0x00002000
#define DT_PATH_ELLIPSIS 0x00004000
#define DT_END_ELLIPSIS 0x00008000
// Lets the shortened text be written back into the caller's buffer, which must be writable; it has
// an effect only with an ellipsis flag.
#define DT_MODIFYSTRING 0x00010000
#define DT_RTLREADING 0x00020000
#define DT_WORD_ELLIPSIS 0x00040000
#define DT_NOFULLWIDTHCHARBREAK 0x00080000
#define DT_HIDEPREFIX 0x00100000
#define DT_PREFIXONLY 0x00200000

#define TA_NOUPDATECP 0
// Text output then starts at the current position, ignores the x and y arguments, and moves the
// position past the text.
#define TA_UPDATECP 1
#define TA_LEFT 0
#define TA_RIGHT 2
// Contains the TA_RIGHT bit (6 = 4 + 2), and TA_BASELINE contains TA_BOTTOM (24 = 16 + 8). Mask
// the whole field and compare, as in (align & TA_CENTER) == TA_CENTER, before testing for the
// smaller value.
#define TA_CENTER 6
#define TA_TOP 0
#define TA_BOTTOM 8
#define TA_BASELINE 24
#define TA_RTLREADING 256
#define ETO_OPAQUE 0x0002
#define ETO_CLIPPED 0x0004

// ---- fonts ----
#define LF_FACESIZE 32
#define FW_DONTCARE 0
#define FW_THIN 100
#define FW_EXTRALIGHT 200
#define FW_LIGHT 300
#define FW_NORMAL 400
#define FW_REGULAR 400
#define FW_MEDIUM 500
#define FW_SEMIBOLD 600
#define FW_BOLD 700
#define FW_EXTRABOLD 800
#define FW_HEAVY 900
#define ANSI_CHARSET 0
#define DEFAULT_CHARSET 1
#define SYMBOL_CHARSET 2
#define GB2312_CHARSET 134
#define CHINESEBIG5_CHARSET 136
#define OEM_CHARSET 255
#define OUT_DEFAULT_PRECIS 0
#define OUT_STRING_PRECIS 1
#define OUT_CHARACTER_PRECIS 2
#define OUT_STROKE_PRECIS 3
#define OUT_TT_PRECIS 4
#define OUT_DEVICE_PRECIS 5
#define OUT_RASTER_PRECIS 6
#define OUT_TT_ONLY_PRECIS 7
#define OUT_OUTLINE_PRECIS 8
#define CLIP_DEFAULT_PRECIS 0
#define CLIP_CHARACTER_PRECIS 1
#define CLIP_STROKE_PRECIS 2
#define DEFAULT_QUALITY 0
#define DRAFT_QUALITY 1
#define PROOF_QUALITY 2
#define NONANTIALIASED_QUALITY 3
#define ANTIALIASED_QUALITY 4
#define CLEARTYPE_QUALITY 5
#define DEFAULT_PITCH 0
#define FIXED_PITCH 1
#define VARIABLE_PITCH 2
// The family sits in the upper four bits and the pitch in the lower two, so both fit in
// lfPitchAndFamily: FIXED_PITCH | FF_MODERN is 0x31.
#define FF_DONTCARE (0 << 4)
#define FF_ROMAN (1 << 4)
#define FF_SWISS (2 << 4)
#define FF_MODERN (3 << 4)
#define FF_SCRIPT (4 << 4)
#define FF_DECORATIVE (5 << 4)

// ---- regions ----
#define ERROR 0
#define NULLREGION 1
#define SIMPLEREGION 2
#define COMPLEXREGION 3
#define RGN_ERROR ERROR
#define RGN_AND 1
#define RGN_OR 2
#define RGN_XOR 3
#define RGN_DIFF 4
#define RGN_COPY 5
#define RDH_RECTANGLES 1

typedef struct _RGNDATAHEADER
{
    // The size of this header alone, without the rectangles after it.
    DWORD dwSize;
    DWORD iType;
    DWORD nCount;
    // Bytes taken by the rectangle data, not by the header and data together.
    DWORD nRgnSize;
    RECT rcBound;
} RGNDATAHEADER, *PRGNDATAHEADER;

// The header followed by nCount RECTs.
typedef struct _RGNDATA
{
    RGNDATAHEADER rdh;
    // Marks where the rectangles start; the real length varies. Allocate the header size plus
    // nCount * sizeof(RECT), as sizeof(RGNDATA) leaves no room for them.
    char Buffer[1];
} RGNDATA, *PRGNDATA, *LPRGNDATA;

// ---- bitmaps, DIBs, blending, gradients ----
#define BI_RGB 0L
#define BI_BITFIELDS 3L
#define DIB_RGB_COLORS 0
#define DIB_PAL_COLORS 1
#define AC_SRC_OVER 0x00
#define AC_SRC_ALPHA 0x01
#define GRADIENT_FILL_RECT_H 0x00000000
#define GRADIENT_FILL_RECT_V 0x00000001
#define GRADIENT_FILL_TRIANGLE 0x00000002
#define DI_MASK 0x0001
#define DI_IMAGE 0x0002
#define DI_NORMAL 0x0003
// Equal to DI_MASK | DI_IMAGE (1 | 2), so an icon is drawn with both its mask and its picture.
#define DI_COMPAT 0x0004
#define DI_DEFAULTSIZE 0x0008
#define IMAGE_BITMAP 0
#define IMAGE_ICON 1
#define IMAGE_CURSOR 2
#define LR_DEFAULTCOLOR 0x00000000
#define LR_MONOCHROME 0x00000001
#define LR_LOADFROMFILE 0x00000010
#define LR_LOADTRANSPARENT 0x00000020
#define LR_DEFAULTSIZE 0x00000040
#define LR_CREATEDIBSECTION 0x00002000
#define LR_SHARED 0x00008000

// The byte order is blue, green, red, the reverse of a COLORREF, whose lowest byte is red. Copying
// one into the other as a DWORD swaps red and blue.
typedef struct tagRGBQUAD
{
    BYTE rgbBlue;
    BYTE rgbGreen;
    BYTE rgbRed;
    BYTE rgbReserved;
} RGBQUAD;

typedef struct tagBITMAPINFOHEADER
{
    // Set by the caller to sizeof(BITMAPINFOHEADER) before the structure is passed on.
    DWORD biSize;
    LONG biWidth;
    LONG biHeight; // positive: bottom-up rows; negative: top-down
    WORD biPlanes;
    // Together with biWidth it fixes the row length, which is rounded up to a multiple of four
    // bytes: five pixels of 24 bits are 15 bytes and take 16.
    WORD biBitCount;
    DWORD biCompression;
    // May be zero for BI_RGB, where the size follows from the other fields.
    DWORD biSizeImage;
    LONG biXPelsPerMeter;
    LONG biYPelsPerMeter;
    DWORD biClrUsed;
    DWORD biClrImportant;
} BITMAPINFOHEADER, *PBITMAPINFOHEADER, *LPBITMAPINFOHEADER;

typedef struct tagBITMAPINFO
{
    BITMAPINFOHEADER bmiHeader;
    RGBQUAD bmiColors[1];
} BITMAPINFO, *PBITMAPINFO, *LPBITMAPINFO;

typedef struct _BLENDFUNCTION
{
    BYTE BlendOp;
    BYTE BlendFlags;
    // Scales the whole source on top of any alpha per pixel: 255 leaves it as it is, 0 makes it
    // invisible.
    BYTE SourceConstantAlpha;
    // AC_SRC_ALPHA here uses the alpha of the pixels. Pure red at alpha 128 must then be stored
    // with a red value of 128, not 255.
    BYTE AlphaFormat;
} BLENDFUNCTION, *PBLENDFUNCTION;

typedef USHORT COLOR16;

typedef struct _TRIVERTEX
{
    LONG x;
    LONG y;
    // Colour channels have 16 bits with the usual 8-bit value in the upper byte, so 0x80 becomes
    // 0x8000. Assigning the 8-bit value unshifted gives almost black.
    COLOR16 Red;
    COLOR16 Green;
    COLOR16 Blue;
    COLOR16 Alpha;
} TRIVERTEX, *PTRIVERTEX;

typedef struct _GRADIENT_RECT
{
    // Indexes into the vertex array passed to GradientFill, not coordinates. Several rectangles or
    // triangles can share vertices this way.
    ULONG UpperLeft;
    ULONG LowerRight;
} GRADIENT_RECT, *PGRADIENT_RECT;

typedef struct _GRADIENT_TRIANGLE
{
    ULONG Vertex1;
    ULONG Vertex2;
    ULONG Vertex3;
} GRADIENT_TRIANGLE, *PGRADIENT_TRIANGLE;

typedef struct _ICONINFO
{
    // TRUE describes an icon and FALSE a cursor; the hotspot fields count only for a cursor.
    BOOL fIcon;
    DWORD xHotspot;
    DWORD yHotspot;
    // When hbmColor is null this bitmap is twice the image height, with the AND mask in the upper
    // half and the XOR mask in the lower.
    HBITMAP hbmMask;
    HBITMAP hbmColor;
} ICONINFO, *PICONINFO;

// ---- device capabilities ----
#define HORZSIZE 4
#define VERTSIZE 6
#define HORZRES 8
#define VERTRES 10
#define BITSPIXEL 12
#define PLANES 14
#define NUMCOLORS 24
// Pixels per logical inch, used with LOGPIXELSY to turn point sizes into pixels: 9 points at 96
// per inch are 9 * 96 / 72 = 12 pixels.
#define LOGPIXELSX 88
#define LOGPIXELSY 90

#define GDI_ERROR (0xFFFFFFFFL)
// The cast through LONG_PTR widens -1 to pointer size first, so all bits of the handle are set on
// 64-bit builds too.
#define HGDI_ERROR ((HANDLE)(LONG_PTR)-1)

typedef struct tagLOGPEN
{
    UINT lopnStyle;
    // Only x carries the pen width; y is ignored.
    POINT lopnWidth;
    COLORREF lopnColor;
} LOGPEN, *LPLOGPEN;

typedef struct tagLOGBRUSH
{
    UINT lbStyle;
    COLORREF lbColor;
    // Its meaning follows lbStyle: an HS_ value for BS_HATCHED, a bitmap handle for BS_PATTERN.
    // The pointer-sized type is needed to hold the handle.
    ULONG_PTR lbHatch;
} LOGBRUSH, *LPLOGBRUSH;

typedef struct tagLOGFONT
{
    // Negative asks for a character height and positive for a cell height, which includes internal
    // leading; zero takes a default size. Twelve pixels of character height are therefore given as
    // -12.
    LONG lfHeight;
    LONG lfWidth;
    // In tenths of a degree, so 900 turns the text line by 90 degrees.
    LONG lfEscapement;
    LONG lfOrientation;
    LONG lfWeight;
    BYTE lfItalic;
    BYTE lfUnderline;
    BYTE lfStrikeOut;
    BYTE lfCharSet;
    BYTE lfOutPrecision;
    BYTE lfClipPrecision;
    BYTE lfQuality;
    BYTE lfPitchAndFamily;
    // The 32 bytes include the terminating zero. That leaves 31, enough for 15 two-byte GBK
    // characters.
    CHAR lfFaceName[LF_FACESIZE];
} LOGFONT, *PLOGFONT, *LPLOGFONT;

typedef struct tagTEXTMETRIC
{
    // The sum of ascent and descent. External leading is not included, so lines are spaced by
    // both: 13 + 3 gives a height of 16, and a leading of 1 makes the step 17.
    LONG tmHeight;
    LONG tmAscent;
    LONG tmDescent;
    LONG tmInternalLeading;
    LONG tmExternalLeading;
    LONG tmAveCharWidth;
    LONG tmMaxCharWidth;
    LONG tmWeight;
    LONG tmOverhang;
    LONG tmDigitizedAspectX;
    LONG tmDigitizedAspectY;
    BYTE tmFirstChar;
    BYTE tmLastChar;
    BYTE tmDefaultChar;
    BYTE tmBreakChar;
    BYTE tmItalic;
    BYTE tmUnderlined;
    BYTE tmStruckOut;
    BYTE tmPitchAndFamily;
    BYTE tmCharSet;
} TEXTMETRIC, *PTEXTMETRIC, *LPTEXTMETRIC;

typedef struct tagBITMAP
{
    LONG bmType;
    LONG bmWidth;
    LONG bmHeight;
    // Bytes from one row to the next, padding included. Step through rows with this and not with
    // width times pixel size.
    LONG bmWidthBytes;
    WORD bmPlanes;
    WORD bmBitsPixel;
    LPVOID bmBits;
} BITMAP, *PBITMAP, *LPBITMAP;

typedef struct tagDRAWTEXTPARAMS
{
    // Must be set to sizeof(DRAWTEXTPARAMS) before calling DrawTextEx.
    UINT cbSize;
    int iTabLength;
    int iLeftMargin;
    int iRightMargin;
    // Written by DrawTextEx with the number of characters it processed; the other fields are
    // input.
    UINT uiLengthDrawn;
} DRAWTEXTPARAMS, *LPDRAWTEXTPARAMS;

// ---- objects ----
HGDIOBJ GetStockObject(int i);
// The caller owns the new pen, as with the other Create functions here, and releases it with
// DeleteObject.
HPEN CreatePen(int iStyle, int cWidth, COLORREF color);
HPEN CreatePenIndirect(const LOGPEN* plpen);
HPEN ExtCreatePen(DWORD iPenStyle, DWORD cWidth, const LOGBRUSH* plbrush, DWORD cStyle,
                  const DWORD* pstyle);
HBRUSH CreateSolidBrush(COLORREF color);
HBRUSH CreateHatchBrush(int iHatch, COLORREF color);
HBRUSH CreateBrushIndirect(const LOGBRUSH* plbrush);
HBRUSH CreatePatternBrush(HBITMAP hbm);
HFONT CreateFontIndirect(const LOGFONT* lplf);
HFONT CreateFont(int cHeight, int cWidth, int cEscapement, int cOrientation, int cWeight,
                 DWORD bItalic, DWORD bUnderline, DWORD bStrikeOut, DWORD iCharSet,
                 DWORD iOutPrecision, DWORD iClipPrecision, DWORD iQuality, DWORD iPitchAndFamily,
                 LPCTSTR pszFaceName);
HBITMAP CreateCompatibleBitmap(HDC hdc, int cx, int cy);
HBITMAP CreateBitmap(int nWidth, int nHeight, UINT nPlanes, UINT nBitCount, const void* lpBits);
// Only BI_RGB DIBs of 32 bits (alpha kept) and 24 bits. *ppvBits points at the rows in the
// order biHeight asks for; they stay valid while the bitmap lives.
HBITMAP CreateDIBSection(HDC hdc, const BITMAPINFO* pbmi, UINT usage, void** ppvBits,
                         HANDLE hSection, DWORD offset);
// 32- and 24-bit BI_RGB only. With lpvBits null, fills in the header (size, bit count 32).
int GetDIBits(HDC hdc, HBITMAP hbm, UINT start, UINT cLines, LPVOID lpvBits, LPBITMAPINFO lpbmi,
              UINT usage);
// Scan lines are counted from the bottom row for a bottom-up DIB, so start 0 means the lowest row
// there.
int SetDIBits(HDC hdc, HBITMAP hbm, UINT start, UINT cLines, const void* lpBits,
              const BITMAPINFO* lpbmi, UINT ColorUse);
LONG GetBitmapBits(HBITMAP hbit, LONG cb, LPVOID lpvBits);
LONG SetBitmapBits(HBITMAP hbm, DWORD cb, const void* pvBits);
BOOL GetBitmapDimensionEx(HBITMAP hbit, LPSIZE lpsize);
// Deselect the object from its DC first by selecting the previous one again.
BOOL DeleteObject(HGDIOBJ ho);
// Returns the replaced object, which the caller keeps for restoring. For a region it returns a
// complexity code instead, and HGDI_ERROR on failure.
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ h);
HGDIOBJ GetCurrentObject(HDC hdc, UINT type);
// pv receives the description matching the handle type, such as BITMAP, LOGFONT or LOGPEN, and c
// is the size of that buffer.
int GetObject(HANDLE h, int c, LPVOID pv);
DWORD GetObjectType(HGDIOBJ h);

// ---- device contexts ----
HDC CreateCompatibleDC(HDC hdc);
BOOL DeleteDC(HDC hdc);
int SaveDC(HDC hdc);
BOOL RestoreDC(HDC hdc, int nSavedDC);
int GetDeviceCaps(HDC hdc, int index);
COLORREF SetTextColor(HDC hdc, COLORREF color);
COLORREF GetTextColor(HDC hdc);
COLORREF SetBkColor(HDC hdc, COLORREF color);
COLORREF GetBkColor(HDC hdc);
int SetBkMode(HDC hdc, int mode);
int GetBkMode(HDC hdc);
int SetROP2(HDC hdc, int rop2);
int GetROP2(HDC hdc);
UINT SetTextAlign(HDC hdc, UINT align);
UINT GetTextAlign(HDC hdc);
int SetMapMode(HDC hdc, int iMode);
int GetMapMode(HDC hdc);
int SetStretchBltMode(HDC hdc, int mode);
int SetPolyFillMode(HDC hdc, int mode);
COLORREF SetDCBrushColor(HDC hdc, COLORREF color);
COLORREF SetDCPenColor(HDC hdc, COLORREF color);
// lppt receives the origin before the change and may be null when that is not wanted.
BOOL SetViewportOrgEx(HDC hdc, int x, int y, LPPOINT lppt);
BOOL GetViewportOrgEx(HDC hdc, LPPOINT lppoint);
BOOL OffsetViewportOrgEx(HDC hdc, int x, int y, LPPOINT lppt);
BOOL SetWindowOrgEx(HDC hdc, int x, int y, LPPOINT lppt);
BOOL GetWindowOrgEx(HDC hdc, LPPOINT lppoint);
BOOL SetBrushOrgEx(HDC hdc, int x, int y, LPPOINT lppt);
BOOL GetCurrentPositionEx(HDC hdc, LPPOINT lppt);

// ---- regions and clipping ----
HRGN CreateRectRgn(int x1, int y1, int x2, int y2);
HRGN CreateRectRgnIndirect(const RECT* lprect);
BOOL SetRectRgn(HRGN hrgn, int left, int top, int right, int bottom);
// hrgnDst must already exist and is overwritten; it may be one of the sources. RGN_COPY uses
// hrgnSrc1 only.
int CombineRgn(HRGN hrgnDst, HRGN hrgnSrc1, HRGN hrgnSrc2, int iMode);
int OffsetRgn(HRGN hrgn, int x, int y);
int GetRgnBox(HRGN hrgn, LPRECT lprc);
BOOL PtInRegion(HRGN hrgn, int x, int y);
BOOL RectInRegion(HRGN hrgn, const RECT* lprect);
BOOL EqualRgn(HRGN hrgn1, HRGN hrgn2);
HRGN CreateEllipticRgn(int x1, int y1, int x2, int y2);
HRGN CreateEllipticRgnIndirect(const RECT* lprect);
HRGN CreateRoundRectRgn(int x1, int y1, int x2, int y2, int w, int h);
// iMode ALTERNATE or WINDING.
HRGN CreatePolygonRgn(const POINT* pptl, int cPoint, int iMode);
// pc holds the point count of one polygon after another, and pptl their points in the same order.
HRGN CreatePolyPolygonRgn(const POINT* pptl, const INT* pc, int cPoly, int iMode);
// From RDH_RECTANGLES data; the transform must be null.
HRGN ExtCreateRegion(const void* lpx, DWORD nCount, const RGNDATA* lpData);
// Size needed with lpRgnData null; else fills in the header and the rectangles.
DWORD GetRegionData(HRGN hrgn, DWORD nCount, LPRGNDATA lpRgnData);
BOOL InvertRgn(HDC hdc, HRGN hrgn);
BOOL PaintRgn(HDC hdc, HRGN hrgn);
// Shapes a window: outside the region (window coordinates) it shows nothing and takes no
// mouse input. The system owns the region afterwards; null removes the shape.
int SetWindowRgn(HWND hWnd, HRGN hRgn, BOOL bRedraw);
// Copies the window's region into hRgn: ERROR when the window has none.
int GetWindowRgn(HWND hWnd, HRGN hRgn);
int SelectClipRgn(HDC hdc, HRGN hrgn);
// iMode values other than RGN_COPY need a region; with RGN_COPY a null hrgn resets the clipping to
// its default.
int ExtSelectClipRgn(HDC hdc, HRGN hrgn, int mode);
int IntersectClipRect(HDC hdc, int left, int top, int right, int bottom);
int ExcludeClipRect(HDC hdc, int left, int top, int right, int bottom);
int GetClipBox(HDC hdc, LPRECT lprect);
// Whether any part of the rectangle (logical units) lies within the DC's clipping region: the
// region itself, not its bounding box.
BOOL RectVisible(HDC hdc, const RECT* lprect);
// The result is not a complexity code: 1 means hrgn received a copy, 0 that no clipping region is
// set and -1 an error. hrgn must be an existing region.
int GetClipRgn(HDC hdc, HRGN hrgn);
BOOL FillRgn(HDC hdc, HRGN hrgn, HBRUSH hbr);
BOOL FrameRgn(HDC hdc, HRGN hrgn, HBRUSH hbr, int w, int h);

// ---- lines and shapes ----
BOOL MoveToEx(HDC hdc, int x, int y, LPPOINT lppt);
BOOL LineTo(HDC hdc, int x, int y);
BOOL Polyline(HDC hdc, const POINT* apt, int cpt);
BOOL PolylineTo(HDC hdc, const POINT* apt, DWORD cpt);
// The counts are DWORDs here, whereas PolyPolygon takes INTs.
BOOL PolyPolyline(HDC hdc, const POINT* apt, const DWORD* asz, DWORD csz);
BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom);
BOOL Ellipse(HDC hdc, int left, int top, int right, int bottom);
BOOL RoundRect(HDC hdc, int left, int top, int right, int bottom, int width, int height);
BOOL Polygon(HDC hdc, const POINT* apt, int cpt);
BOOL PolyPolygon(HDC hdc, const POINT* apt, const INT* asz, int csz);
// Arcs run counter-clockwise from the radial through (xr1, yr1) to the one through (xr2, yr2).
BOOL Arc(HDC hdc, int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4);
BOOL Pie(HDC hdc, int left, int top, int right, int bottom, int xr1, int yr1, int xr2, int yr2);
BOOL Chord(HDC hdc, int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4);
// Dotted and drawn by XOR: drawing it twice restores the pixels.
BOOL DrawFocusRect(HDC hDC, const RECT* lprc);
int FillRect(HDC hDC, const RECT* lprc, HBRUSH hbr);
// The frame is one unit wide, is drawn with a brush and lies inside the rectangle.
int FrameRect(HDC hDC, const RECT* lprc, HBRUSH hbr);
BOOL InvertRect(HDC hDC, const RECT* lprc);
COLORREF SetPixel(HDC hdc, int x, int y, COLORREF color);
COLORREF GetPixel(HDC hdc, int x, int y);
BOOL PatBlt(HDC hdc, int x, int y, int w, int h, DWORD rop);
BOOL BitBlt(HDC hdc, int x, int y, int cx, int cy, HDC hdcSrc, int x1, int y1, DWORD rop);
BOOL StretchBlt(HDC hdcDest, int xDest, int yDest, int wDest, int hDest, HDC hdcSrc, int xSrc,
                int ySrc, int wSrc, int hSrc, DWORD rop);
// Source pixels of colour crTransparent are left out.
BOOL TransparentBlt(HDC hdcDest, int xoriginDest, int yoriginDest, int wDest, int hDest, HDC hdcSrc,
                    int xoriginSrc, int yoriginSrc, int wSrc, int hSrc, UINT crTransparent);
// With AC_SRC_ALPHA the source holds premultiplied colours.
BOOL AlphaBlend(HDC hdcDest, int xoriginDest, int yoriginDest, int wDest, int hDest, HDC hdcSrc,
                int xoriginSrc, int yoriginSrc, int wSrc, int hSrc, BLENDFUNCTION ftn);
BOOL GradientFill(HDC hdc, PTRIVERTEX pVertex, ULONG nVertex, PVOID pMesh, ULONG nMesh,
                  ULONG ulMode);

// ---- icons and images ----
HICON CreateIconIndirect(PICONINFO piconinfo);
// The caller deletes the two bitmaps.
BOOL GetIconInfo(HICON hIcon, PICONINFO piconinfo);
// Yields a separate icon that the caller has to destroy.
HICON CopyIcon(HICON hIcon);
BOOL DrawIconEx(HDC hdc, int xLeft, int yTop, HICON hIcon, int cxWidth, int cyWidth,
                UINT istepIfAniCur, HBRUSH hbrFlickerFreeDraw, UINT diFlags);
BOOL DrawIcon(HDC hDC, int X, int Y, HICON hIcon);
HBITMAP LoadBitmap(HINSTANCE hInstance, LPCTSTR lpBitmapName);
// IMAGE_BITMAP, IMAGE_ICON or IMAGE_CURSOR, by resource id or (LR_LOADFROMFILE) from a file.
HANDLE LoadImage(HINSTANCE hInst, LPCTSTR name, UINT type, int cx, int cy, UINT fuLoad);

// ---- text ----
BOOL TextOut(HDC hdc, int x, int y, LPCTSTR lpString, int c);
// c is the length in GBK bytes, so a two-byte character counts twice. With ETO_OPAQUE and no text
// the call simply fills the rectangle with the background colour.
BOOL ExtTextOut(HDC hdc, int x, int y, UINT options, const RECT* lprect, LPCTSTR lpString, UINT c,
                const INT* lpDx);
int DrawText(HDC hdc, LPCTSTR lpchText, int cchText, LPRECT lprc, UINT format);
// Takes a writable string, unlike DrawText, since DT_MODIFYSTRING can change it.
int DrawTextEx(HDC hdc, LPTSTR lpchText, int cchText, LPRECT lprc, UINT format,
               LPDRAWTEXTPARAMS lpdtp);
BOOL GetTextExtentPoint32(HDC hdc, LPCTSTR lpString, int c, LPSIZE psizl);
// lpnFit receives how many characters fit into nMaxExtent, and lpnDx the running width up to each
// character, so it needs room for cchString entries. lpSize still measures the whole string.
BOOL GetTextExtentExPoint(HDC hdc, LPCTSTR lpszString, int cchString, int nMaxExtent, LPINT lpnFit,
                          LPINT lpnDx, LPSIZE lpSize);
BOOL GetTextMetrics(HDC hdc, LPTEXTMETRIC lptm);
int GetTextFace(HDC hdc, int c, LPTSTR lpName);
int SetTextCharacterExtra(HDC hdc, int extra);
