/*
 * Declares the image-list calls and wraps one list handle in a class that owns it. CImageList's
 * methods pass m_hImageList on to the matching ImageList_ functions, turning CBitmap objects into
 * plain handles on the way. Create drops the list held so far before it makes a new one, and the
 * destructor drops the last. Copying is deleted because two objects holding one handle would both
 * destroy it.
 */
#pragma once
// Image lists (comctl32) and MFC's CImageList: images of one size, drawn with their mask.
#include "platform/win/gdi/GdiObject.h"

class CDC;

#define ILC_MASK 0x00000001
#define ILC_COLOR 0x00000000
#define ILC_COLORDDB 0x000000FE
// From here to ILC_COLOR32 the value is the bit depth itself (0x18 is 24), so it can be ORed with
// ILC_MASK without the bits touching.
#define ILC_COLOR4 0x00000004
#define ILC_COLOR8 0x00000008
#define ILC_COLOR16 0x00000010
#define ILC_COLOR24 0x00000018
#define ILC_COLOR32 0x00000020
#define ILD_NORMAL 0x00000000
#define ILD_TRANSPARENT 0x00000001
#define ILD_MASK 0x00000010
#define ILD_IMAGE 0x00000020
// Separate bits from ILD_TRANSPARENT, so a blend can be ORed with it; ILD_FOCUS and ILD_SELECTED
// are these same two values.
#define ILD_BLEND25 0x00000002
#define ILD_BLEND50 0x00000004
#define ILD_FOCUS ILD_BLEND25
#define ILD_SELECTED ILD_BLEND50

typedef struct _IMAGEINFO
{
    HBITMAP hbmImage; // the list's own bitmaps: read them, do not delete them
    HBITMAP hbmMask;
    int Unused1;
    int Unused2;
    RECT rcImage;
} IMAGEINFO, *LPIMAGEINFO;

HIMAGELIST ImageList_Create(int cx, int cy, UINT flags, int cInitial, int cGrow);
BOOL ImageList_Destroy(HIMAGELIST himl);
int ImageList_GetImageCount(HIMAGELIST himl);
BOOL ImageList_GetIconSize(HIMAGELIST himl, int* cx, int* cy);
// A wide bitmap is cut into as many images as it holds; the mask's white pixels are
// transparent. Returns the index of the first image or -1.
int ImageList_Add(HIMAGELIST himl, HBITMAP hbmImage, HBITMAP hbmMask);
// Pixels of crMask are transparent.
int ImageList_AddMasked(HIMAGELIST himl, HBITMAP hbmImage, COLORREF crMask);
// i -1 appends.
int ImageList_ReplaceIcon(HIMAGELIST himl, int i, HICON hicon);
#define ImageList_AddIcon(himl, hicon) ImageList_ReplaceIcon(himl, -1, hicon)
BOOL ImageList_Remove(HIMAGELIST himl, int i);
HICON ImageList_GetIcon(HIMAGELIST himl, int i, UINT flags);
BOOL ImageList_GetImageInfo(HIMAGELIST himl, int i, IMAGEINFO* pImageInfo);
COLORREF ImageList_SetBkColor(HIMAGELIST himl, COLORREF clrBk);
BOOL ImageList_Draw(HIMAGELIST himl, int i, HDC hdcDst, int x, int y, UINT fStyle);

class CImageList : public CObject
{
public:
    CImageList() = default;
    ~CImageList() override { DeleteImageList(); }
    CImageList(const CImageList&) = delete;
    CImageList& operator=(const CImageList&) = delete;

    // Public, and destroyed by DeleteImageList whatever put it here: a handle stored directly must
    // not be destroyed elsewhere as well.
    HIMAGELIST m_hImageList = nullptr;
    operator HIMAGELIST() const { return m_hImageList; }
    HIMAGELIST GetSafeHandle() const { return m_hImageList; }

    BOOL Create(int cx, int cy, UINT nFlags, int nInitial, int nGrow)
    {
        // The old list goes first, so a failed creation leaves the object empty instead of still
        // holding the earlier list.
        DeleteImageList();
        m_hImageList = ImageList_Create(cx, cy, nFlags, nInitial, nGrow);
        return m_hImageList != nullptr;
    }
    // A strip bitmap from the image resources, cut into images cx wide.
    BOOL Create(UINT nBitmapID, int cx, int nGrow, COLORREF crMask);
    BOOL DeleteImageList()
    {
        BOOL ok = m_hImageList ? ImageList_Destroy(m_hImageList) : FALSE;
        // Clearing the handle makes a second call, such as the destructor's after an explicit
        // delete, do nothing and return FALSE.
        m_hImageList = nullptr;
        return ok;
    }
    int GetImageCount() const { return ImageList_GetImageCount(m_hImageList); }
    int Add(CBitmap* pbmImage, CBitmap* pbmMask)
    {
        return ImageList_Add(m_hImageList, static_cast<HBITMAP>(CGdiObject::SafeHandle(pbmImage)),
                             static_cast<HBITMAP>(CGdiObject::SafeHandle(pbmMask)));
    }
    int Add(CBitmap* pbmImage, COLORREF crMask)
    {
        return ImageList_AddMasked(m_hImageList,
                                   static_cast<HBITMAP>(CGdiObject::SafeHandle(pbmImage)), crMask);
    }
    // Index -1 appends, while Replace passes the caller's index to the same function.
    int Add(HICON hIcon) { return ImageList_ReplaceIcon(m_hImageList, -1, hIcon); }
    int Replace(int nImage, HICON hIcon)
    {
        return ImageList_ReplaceIcon(m_hImageList, nImage, hIcon);
    }
    BOOL Remove(int nImage) { return ImageList_Remove(m_hImageList, nImage); }
    HICON ExtractIcon(int nImage) { return ImageList_GetIcon(m_hImageList, nImage, ILD_NORMAL); }
    BOOL GetImageInfo(int nImage, IMAGEINFO* pImageInfo) const
    {
        return ImageList_GetImageInfo(m_hImageList, nImage, pImageInfo);
    }
    COLORREF SetBkColor(COLORREF cr) { return ImageList_SetBkColor(m_hImageList, cr); }
    BOOL Draw(CDC* pDC, int nImage, POINT pt, UINT nStyle);
};
