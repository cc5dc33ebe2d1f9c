/*
 * Paints tabs and strip buttons and answers the strip's questions about sizes. The base style
 * fixes the order of painting, background before content and frame before glyph, and calls virtual
 * slots for the parts, so a derived style changes the look by overriding slots. Metrics that a
 * style leaves alone go through the stub to the defaults object handed in with the call. The
 * skinned style at the end fills the slots from two images and two text colours held in public
 * members, and skips the image painting while those images are not loaded.
 */
#include "ui/tabs/PageTabStyle.h"

#include "ui/dialogs/DialogExt.h"

#include <algorithm>

// ---- PageTabRecalcStub ----

int PageTabRecalcStub::GetBorderWidth(CPageTab* pTab, IPageTabRecalc* pBase)
{
    // The defaults object is passed on as its own base. It must not be a stub that still forwards
    // this question, or the call would recurse without end; the same holds for the other
    // forwarding methods.
    return pBase->GetBorderWidth(pTab, pBase);
}

CRect PageTabRecalcStub::GetStripMargins(CPageTab* pTab, IPageTabRecalc* pBase)
{
    return pBase->GetStripMargins(pTab, pBase);
}

CRect PageTabRecalcStub::GetPageMargins(CPageTab* pTab, IPageTabRecalc* pBase)
{
    return pBase->GetPageMargins(pTab, pBase);
}

CRect PageTabRecalcStub::GetItemSpacing(CPageTab* pTab, IPageTabRecalc* pBase)
{
    return pBase->GetItemSpacing(pTab, pBase);
}

CRect PageTabRecalcStub::GetItemPadding(CPageTab* pTab, IPageTabRecalc* pBase)
{
    return pBase->GetItemPadding(pTab, pBase);
}

int PageTabRecalcStub::GetImageTextGap(CPageTab* pTab, IPageTabRecalc* pBase)
{
    return pBase->GetImageTextGap(pTab, pBase);
}

int PageTabRecalcStub::GetItemExtraWidth(CPageTab* pTab, IPageTabRecalc* pBase, PageTabItem* pItem)
{
    return pBase->GetItemExtraWidth(pTab, pBase, pItem);
}

int PageTabRecalcStub::GetMinItemWidth(CPageTab* pTab, IPageTabRecalc* pBase)
{
    return pBase->GetMinItemWidth(pTab, pBase);
}

CRect PageTabRecalcStub::GetPrevButtonSpacing(CPageTab* pTab, IPageTabRecalc* pBase)
{
    return pBase->GetPrevButtonSpacing(pTab, pBase);
}

CRect PageTabRecalcStub::GetNextButtonSpacing(CPageTab* pTab, IPageTabRecalc* pBase)
{
    return pBase->GetNextButtonSpacing(pTab, pBase);
}

CRect PageTabRecalcStub::GetMenuButtonSpacing(CPageTab* pTab, IPageTabRecalc* pBase)
{
    return pBase->GetMenuButtonSpacing(pTab, pBase);
}

CRect PageTabRecalcStub::GetCloseButtonSpacing(CPageTab* pTab, IPageTabRecalc* pBase)
{
    return pBase->GetCloseButtonSpacing(pTab, pBase);
}

// ---- PageTabStyle_base ----

void PageTabStyle_base::DrawItem(CPageTab* pTab, CDC* pDC, PageTabItem* pItem, CRgn* pClip)
{
    // The slots take the rectangle by reference and may change it, as DrawItemContent does, so
    // each gets a fresh copy and pItem->rcItem stays untouched.
    CRect rc(pItem->rcItem);
    DrawItemBackground(pTab, pDC, pItem, rc, pClip);
    CRect rcContent(pItem->rcItem);
    DrawItemContent(pTab, pDC, pItem, rcContent, pClip);
}

void PageTabStyle_base::DrawItemContent(CPageTab* pTab, CDC* pDC, PageTabItem* pItem, CRect& rc,
                                        CRgn* pClip)
{
    const CRect rcPadding = pTab->GetRecalc()->GetItemPadding(pTab, pTab->GetDefaultRecalc());
    rc.DeflateRect(rcPadding.left, rcPadding.top, rcPadding.right, rcPadding.bottom);
    // Measured with the font now selected in pDC, so the tab's font must be selected before this
    // call or the centring will be off.
    const int cxText = pDC->GetTextExtent(pItem->strText).cx;
    if (pItem->nImage >= 0 && pTab->GetItemImageList(pItem) != nullptr)
    {
        const int cxImage = pTab->GetItemImageSize(pItem).cx;
        const int nGap = pTab->GetRecalc()->GetImageTextGap(pTab, pTab->GetDefaultRecalc());
        // Image, gap and text are centred as one block. In a width of 100, with a 16 pixel image,
        // a gap of 4 and text of 40, d is 60: the image starts 20 pixels in and the text 40. A
        // block that does not fit starts at the left edge, and the text is cut with an ellipsis.
        const int d = cxImage + nGap + cxText;
        if (d < rc.Width())
            rc.left += (rc.Width() - d) / 2;
        DrawItemImage(pTab, pDC, pItem, rc, pClip);
        rc.left += cxImage + nGap;
    }
    else if (cxText < rc.Width())
        rc.left += (rc.Width() - cxText) / 2;
    // Only the text moves, since the image is already drawn. It is centred vertically in what
    // remains, so taking 6 off the top lowers it by 3 pixels. The rectangle can now be empty, for
    // instance when the image used up the width, and then no text is drawn.
    rc.top += 6;
    if (!rc.IsRectEmpty())
        DrawItemText(pTab, pDC, pItem, rc, pClip);
}

void PageTabStyle_base::DrawItemImage(CPageTab* pTab, CDC* pDC, PageTabItem* pItem, CRect& rc,
                                      CRgn*)
{
    CImageList* pList = pTab->GetItemImageList(pItem);
    if (pList == nullptr)
        return;
    // Centres the image vertically, with an odd spare pixel going above it: in a row from 0 to 32
    // an image 16 high starts at 8 and one 15 high at 9.
    const int cy = pTab->GetItemImageSize(pItem).cy;
    ::ImageList_Draw(pList->GetSafeHandle(), pItem->nImage, pDC->GetSafeHdc(), rc.left,
                     (rc.top + rc.bottom - cy + 1) / 2, ILD_TRANSPARENT);
}

void PageTabStyle_base::DrawItemText(CPageTab* pTab, CDC* pDC, PageTabItem* pItem, CRect& rc, CRgn*)
{
    // The colour stays set in pDC afterwards. DT_VCENTER in the next call works only together with
    // DT_SINGLELINE.
    pDC->SetTextColor(GetItemTextColor(pTab, pItem));
    pDC->DrawText(pItem->strText, &rc, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS);
}

void PageTabStyle_base::DrawCloseButton(CPageTab* pTab, CDC* pDC, const CRect& rc, bool bHot,
                                        bool bPressed)
{
    DrawButtonFrame(pTab, pDC, rc, bHot, bPressed);
    DrawGlyph(pTab, pDC, rc, CPageTab::GLYPH_CLOSE, bHot, bPressed);
}

void PageTabStyle_base::DrawMenuButton(CPageTab* pTab, CDC* pDC, const CRect& rc, bool bHot,
                                       bool bPressed, bool bEnabled)
{
    // The frame is not told about bEnabled, so here and in the previous and next buttons the
    // enabled state shows only in the choice of glyph.
    DrawButtonFrame(pTab, pDC, rc, bHot, bPressed);
    DrawGlyph(pTab, pDC, rc, bEnabled ? CPageTab::GLYPH_MENU_OVERFLOW : CPageTab::GLYPH_MENU, bHot,
              bPressed);
}

void PageTabStyle_base::DrawPrevButton(CPageTab* pTab, CDC* pDC, const CRect& rc, bool bHot,
                                       bool bPressed, bool bEnabled)
{
    DrawButtonFrame(pTab, pDC, rc, bHot, bPressed);
    DrawGlyph(pTab, pDC, rc, bEnabled ? CPageTab::GLYPH_PREV : CPageTab::GLYPH_PREV_DISABLED, bHot,
              bPressed);
}

void PageTabStyle_base::DrawNextButton(CPageTab* pTab, CDC* pDC, const CRect& rc, bool bHot,
                                       bool bPressed, bool bEnabled)
{
    DrawButtonFrame(pTab, pDC, rc, bHot, bPressed);
    DrawGlyph(pTab, pDC, rc, bEnabled ? CPageTab::GLYPH_NEXT : CPageTab::GLYPH_NEXT_DISABLED, bHot,
              bPressed);
}

void PageTabStyle_base::DrawGlyph(CPageTab* pTab, CDC* pDC, const CRect& rc, int nGlyph, bool bHot,
                                  bool bPressed)
{
    // Tries three ways in turn: a drawn arrow when there is no image list, the glyph's mask filled
    // with the style's colour, and the list's image in its own colours when the mask cannot be had
    // or a drawing step cannot be set up.
    CImageList* pList = pTab->GetButtonImageList();
    if (pList == nullptr || pList->GetSafeHandle() == nullptr)
    {
        DrawArrowGlyph(pTab, pDC, rc, nGlyph, bHot, bPressed);
        return;
    }
    const HIMAGELIST hList = pList->GetSafeHandle();
    bool bDone = false;
    if (HICON hIcon = ::ImageList_GetIcon(hList, nGlyph, ILD_NORMAL))
    {
        // The list's own mask handle is only tested for null, to learn whether the list has masks.
        // The bitmaps that GetIconInfo returns are copies owned by this method, which is why they
        // are deleted below, as is the icon.
        IMAGEINFO imageInfo{};
        ICONINFO iconInfo{};
        if (::ImageList_GetImageInfo(hList, nGlyph, &imageInfo) && imageInfo.hbmMask != nullptr &&
            ::GetIconInfo(hIcon, &iconInfo))
        {
            BITMAP bm{};
            if (iconInfo.hbmMask != nullptr && ::GetObject(iconInfo.hbmMask, sizeof(bm), &bm))
            {
                // The glyph is cut to the button, not scaled, so it never paints outside rc.
                const int cx = std::min(static_cast<int>(bm.bmWidth), rc.Width());
                const int cy = std::min(static_cast<int>(bm.bmHeight), rc.Height());
                // The mask is black where the glyph is: stamp it black, then OR the glyph in the
                // colour on top. The work is done in colour bitmaps so that no monochrome
                // conversion picks up the target's text colour.
                CDC dcMask;
                CDC dcCopy;
                CDC dcGlyph;
                CBitmap bmCopy;
                CBitmap bmGlyph;
                if (cx > 0 && cy > 0 && dcMask.CreateCompatibleDC(pDC) &&
                    dcCopy.CreateCompatibleDC(pDC) && dcGlyph.CreateCompatibleDC(pDC) &&
                    bmCopy.CreateCompatibleBitmap(pDC, cx, cy) &&
                    bmGlyph.CreateCompatibleBitmap(pDC, cx, cy))
                {
                    HGDIOBJ hOldMask = ::SelectObject(dcMask.GetSafeHdc(), iconInfo.hbmMask);
                    CBitmap* pOldCopy = dcCopy.SelectObject(&bmCopy);
                    CBitmap* pOldGlyph = dcGlyph.SelectObject(&bmGlyph);
                    // Copying from a monochrome bitmap to a colour one turns 0 bits into the
                    // target DC's text colour and 1 bits into its background colour. These two
                    // settings therefore keep the mask's black and white as they are.
                    dcCopy.SetTextColor(RGB(0, 0, 0));
                    dcCopy.SetBkColor(RGB(255, 255, 255));
                    dcCopy.BitBlt(0, 0, cx, cy, &dcMask, 0, 0, SRCCOPY);
                    pDC->BitBlt(rc.left, rc.top, cx, cy, &dcCopy, 0, 0, SRCAND);
                    // Inverted, the mask is white on the glyph and black around it. MERGECOPY then
                    // ANDs it with the brush, leaving the glyph colour on black. In the final OR,
                    // black changes nothing, while the glyph pixels, already stamped to 0, take
                    // exactly the brush colour, say RGB(206, 212, 221).
                    dcCopy.PatBlt(0, 0, cx, cy, DSTINVERT);
                    CBrush brush(GetGlyphColor(pTab, bHot, bPressed));
                    CBrush* pOldBrush = dcGlyph.SelectObject(&brush);
                    dcGlyph.BitBlt(0, 0, cx, cy, &dcCopy, 0, 0, MERGECOPY);
                    pDC->BitBlt(rc.left, rc.top, cx, cy, &dcGlyph, 0, 0, SRCPAINT);
                    // The old objects go back first, because GDI does not delete a bitmap or brush
                    // properly while it is selected in a DC, and all of these are deleted soon
                    // after.
                    dcGlyph.SelectObject(pOldBrush);
                    dcGlyph.SelectObject(pOldGlyph);
                    dcCopy.SelectObject(pOldCopy);
                    ::SelectObject(dcMask.GetSafeHdc(), hOldMask);
                    bDone = true;
                }
            }
            if (iconInfo.hbmMask != nullptr)
                ::DeleteObject(iconInfo.hbmMask);
            if (iconInfo.hbmColor != nullptr)
                ::DeleteObject(iconInfo.hbmColor);
        }
        ::DestroyIcon(hIcon);
    }
    if (!bDone)
        ::ImageList_Draw(hList, nGlyph, pDC->GetSafeHdc(), rc.left, rc.top, ILD_TRANSPARENT);
}

// The strip shows previous and next buttons without a button image list when its fitted row
// overflows: they get a drawn triangle pointing their way, filled while they can scroll and
// outlined when they cannot.
void PageTabStyle_base::DrawArrowGlyph(CPageTab* pTab, CDC* pDC, const CRect& rc, int nGlyph,
                                       bool bHot, bool bPressed)
{
    const bool bPrev = nGlyph == CPageTab::GLYPH_PREV || nGlyph == CPageTab::GLYPH_PREV_DISABLED;
    const bool bNext = nGlyph == CPageTab::GLYPH_NEXT || nGlyph == CPageTab::GLYPH_NEXT_DISABLED;
    // A quarter of the shorter side, so the triangle is 2 * half wide and 4 * half high and fits
    // the button. In a 20 by 20 button at the origin half is 5: the previous arrow has its tip at
    // (10 - 5, 10) and its base at x 15, from y 0 to 20. Below 4 pixels half is 0 and nothing is
    // drawn; the close and menu glyphs have no drawn form either.
    const int half = std::min(rc.Width(), rc.Height()) / 4;
    if ((!bPrev && !bNext) || half < 1)
        return;
    const bool bEnabled = nGlyph == CPageTab::GLYPH_PREV || nGlyph == CPageTab::GLYPH_NEXT;
    const CPoint centre = rc.CenterPoint();
    const int tip = bPrev ? centre.x - half : centre.x + half;
    const int base = bPrev ? centre.x + half : centre.x - half;
    const POINT points[3] = {
        {tip, centre.y}, {base, centre.y - 2 * half}, {base, centre.y + 2 * half}};
    const COLORREF colour = GetGlyphColor(pTab, bHot, bPressed);
    CPen pen(PS_SOLID, 1, colour);
    CBrush brush(colour);
    // Plain handles are used because the brush may be a stock object. NULL_BRUSH leaves the inside
    // unpainted, which gives the outlined form. Both old handles are restored before the pen and
    // brush are destroyed at the end of the method.
    const HDC hdc = pDC->GetSafeHdc();
    const HGDIOBJ hOldPen = ::SelectObject(hdc, pen.GetSafeHandle());
    const HGDIOBJ hOldBrush =
        ::SelectObject(hdc, bEnabled ? brush.GetSafeHandle() : ::GetStockObject(NULL_BRUSH));
    pDC->Polygon(points, 3);
    ::SelectObject(hdc, hOldBrush);
    ::SelectObject(hdc, hOldPen);
}

// ---- PageTabStyle_Tarnel ----

PageTabStyle_Tarnel::~PageTabStyle_Tarnel()
{
    m_imgTab.Destroy();
    m_imgSeparator.Destroy();
}

COLORREF PageTabStyle_Tarnel::GetStyleColorA()
{
    return ::GetSysColor(COLOR_BTNSHADOW);
}

COLORREF PageTabStyle_Tarnel::GetStyleColorB()
{
    return ::GetSysColor(COLOR_BTNSHADOW);
}

COLORREF PageTabStyle_Tarnel::GetStyleColorD()
{
    return ::GetSysColor(COLOR_BTNFACE);
}

COLORREF PageTabStyle_Tarnel::GetStyleColorE()
{
    return ::GetSysColor(COLOR_WINDOW);
}

COLORREF PageTabStyle_Tarnel::GetStyleColorF(CPageTab*)
{
    return ::GetSysColor(COLOR_WINDOW);
}

COLORREF PageTabStyle_Tarnel::GetItemTextColor(CPageTab* pTab, PageTabItem* pItem)
{
    // Only the active tab gets the selected colour; hot and disabled tabs share the normal one and
    // differ by their background frame alone.
    return pItem == pTab->GetActiveTab() ? m_clrSelText : m_clrText;
}

COLORREF PageTabStyle_Tarnel::GetGlyphColor(CPageTab*, bool bHot, bool bPressed)
{
    // Either flag is enough for black, so a button held down keeps its dark glyph even when the
    // pointer has left it.
    return bHot || bPressed ? RGB(0, 0, 0) : RGB(206, 212, 221);
}

int PageTabStyle_Tarnel::GetFixedHeight(CPageTab*, IPageTabRecalc*)
{
    // The height of one frame, the same quarter that DrawItemBackground cuts out: an image 128
    // high gives 32. Without an image the strip still gets a usable height.
    return m_imgTab.IsNull() ? 32 : m_imgTab.GetHeight() / 4;
}

void PageTabStyle_Tarnel::DrawItemBackground(CPageTab* pTab, CDC* pDC, PageTabItem* pItem,
                                             CRect& rc, CRgn*)
{
    if (m_imgTab.IsNull() || rc.IsRectEmpty())
        return;
    const int f = m_imgTab.GetHeight() / 4;
    // Each state is one whole frame, so an image whose height is not a multiple of four never
    // shows a row of the neighbouring frame.
    int nFrame = 0;
    // The order sets the priority: a disabled tab looks disabled even if it is active, and an
    // active tab does not change under the pointer.
    if (pItem->bDisabled)
        nFrame = 3;
    else if (pItem == pTab->GetActiveTab())
        nFrame = 2;
    else if (pItem == pTab->GetHotTab())
        nFrame = 1;
    // The last frame also takes the rows left over by the division. With a height of 130, f is 32:
    // the active frame covers rows 64 to 96 and the disabled one 96 to 130. The frame is stretched
    // to the tab's size plus 3 pixels, so it reaches past the tab's right edge.
    const int nSrcBottom = nFrame == 3 ? m_imgTab.GetHeight() : (nFrame + 1) * f;
    m_imgTab.AlphaBlend(pDC->GetSafeHdc(), rc.left, rc.top, rc.Width() + 3, rc.Height(), 0,
                        nFrame * f, m_imgTab.GetWidth(), nSrcBottom - nFrame * f);
}

void PageTabStyle_Tarnel::DrawButtonFrame(CPageTab*, CDC* pDC, const CRect& rc, bool bHot,
                                          bool bPressed)
{
    // An idle button has no frame, so the strip's background shows through around its glyph.
    if (!bHot && !bPressed)
        return;
    DrawRectOutline(rc.left, pDC, rc.top, rc.right - 1, rc.bottom - 1, RGB(229, 195, 101));
    // Shrunk by one pixel on each side so that the fill does not cover the outline just drawn. The
    // stronger fill needs both flags: a pressed button whose pointer has moved away gets the light
    // one.
    CRect rcInner(rc);
    rcInner.DeflateRect(1, 1);
    pDC->FillSolidRect(&rcInner, bHot && bPressed ? RGB(255, 232, 166) : RGB(255, 252, 244));
}

void PageTabStyle_Tarnel::DrawBackground(CPageTab* pTab, CDC* pDC)
{
    // The strip is asked to erase itself into pDC. WM_ERASEBKGND normally leaves lParam unused;
    // here it carries a pointer to the strip's rectangle in screen coordinates. The pointer refers
    // to a local variable, so the message must be sent, not posted, and a handler must not keep
    // it.
    CRect rcWindow;
    pTab->GetWindowRect(&rcWindow);
    pTab->SendMessage(WM_ERASEBKGND, reinterpret_cast<WPARAM>(pDC->GetSafeHdc()),
                      reinterpret_cast<LPARAM>(&rcWindow));
}

void PageTabStyle_Tarnel::DrawStripBackground(CPageTab*, CDC* pDC, const CRect& rcRow)
{
    // Without a loaded image or with an empty row nothing is painted, and what DrawBackground left
    // stays visible.
    if (!m_imgSeparator.IsNull() && !rcRow.IsRectEmpty())
        m_imgSeparator.Draw(pDC->GetSafeHdc(), rcRow);
}
