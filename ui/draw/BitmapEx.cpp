/*
 * Builds a region that covers the pixels of a bitmap differing from a key colour. The pixels are
 * copied out as 32-bit rows, each row is cut into runs of other colours, and the runs go to
 * Windows as one list of rectangles. The new region belongs to the caller; null means that the
 * bitmap could not be read or the region not made.
 */
#include "ui/draw/BitmapEx.h"

#include <cstring>
#include <vector>

HRGN CBitmapEx::CreateRegion(COLORREF clrTransparent)
{
    BITMAP bm{};
    if (GetSafeHandle() == nullptr || GetBitmap(&bm) == 0 || bm.bmWidth <= 0 || bm.bmHeight <= 0)
        return nullptr;
    const int cx = bm.bmWidth;
    const int cy = bm.bmHeight;
    // Every bitmap of this layer is held at 32 bits per pixel, so the rows are read in that form
    // (top-down, blue-green-red plus a byte that is not compared).
    BITMAPINFO bmi{};
    bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bmi.bmiHeader.biWidth = cx;
    // A negative height asks for the top row first, so that y in the scan is also y in the region.
    bmi.bmiHeader.biHeight = -cy;
    bmi.bmiHeader.biPlanes = 1;
    bmi.bmiHeader.biBitCount = 32;
    bmi.bmiHeader.biCompression = BI_RGB;
    std::vector<DWORD> bits(static_cast<size_t>(cx) * static_cast<size_t>(cy));
    const HDC hScreen = ::GetDC(nullptr);
    // GetDIBits requires that the bitmap is not selected into a device context at this moment.
    const int nRows = ::GetDIBits(hScreen, static_cast<HBITMAP>(GetSafeHandle()), 0,
                                  static_cast<UINT>(cy), bits.data(), &bmi, DIB_RGB_COLORS);
    ::ReleaseDC(nullptr, hScreen);
    if (nRows != cy)
        return nullptr;

    // COLORREF holds red in the low byte, the DIB pixel holds blue there: RGB(255, 0, 128) is
    // 0x008000FF as a COLORREF and becomes 0x00FF0080 here.
    const DWORD dwKey = (static_cast<DWORD>(GetRValue(clrTransparent)) << 16) |
                        (static_cast<DWORD>(GetGValue(clrTransparent)) << 8) |
                        GetBValue(clrTransparent);
    std::vector<RECT> rects;
    rects.reserve(static_cast<size_t>(cy));
    for (int y = 0; y < cy; ++y)
    {
        const DWORD* pRow = bits.data() + static_cast<size_t>(y) * static_cast<size_t>(cx);
        int x = 0;
        while (x < cx)
        {
            while (x < cx && (pRow[x] & 0x00FFFFFF) == dwKey)
                ++x;
            const int nStart = x;
            while (x < cx && (pRow[x] & 0x00FFFFFF) != dwKey)
                ++x;
            // Right and bottom edges are exclusive. With key K, a row K K A A K B gives the runs 2
            // to 4 and 5 to 6; the test drops the empty run after trailing key pixels.
            if (x > nStart)
                rects.push_back(RECT{nStart, y, x, y + 1});
        }
    }

    std::vector<char> data(sizeof(RGNDATAHEADER) + rects.size() * sizeof(RECT));
    RGNDATA* pData = reinterpret_cast<RGNDATA*>(data.data());
    pData->rdh.dwSize = sizeof(RGNDATAHEADER);
    pData->rdh.iType = RDH_RECTANGLES;
    pData->rdh.nCount = static_cast<DWORD>(rects.size());
    pData->rdh.nRgnSize = static_cast<DWORD>(rects.size() * sizeof(RECT));
    pData->rdh.rcBound = RECT{0, 0, cx, cy};
    // A bitmap entirely in the key colour has no rectangles, and data() of an empty vector may be
    // null.
    if (!rects.empty())
        std::memcpy(pData->Buffer, rects.data(), rects.size() * sizeof(RECT));
    return ::ExtCreateRegion(nullptr, static_cast<DWORD>(data.size()), pData);
}
