/*
 * Draws the parts a floating popup is made of and keeps each part's rectangle in step with its
 * content. Setting a text or an image sizes the rect, and Draw later paints into the DC it is
 * given, doing nothing for a null DC or an invisible item. Buttons add state rules: an accepted
 * change redraws the matching strip frame into the owner's memory DC and can post the new state to
 * a target window. The frame builds its rect from window size, margins and arrow, then computes
 * the stretch amounts that its Draw relies on. Images are borrowed pointers, so they must outlive
 * their use here.
 */
#include "ui/popups/FloatItems.h"

#include <algorithm>

#include "core/base/DrawRoutines.h"
#include "ui/popups/DlgFloat.h"

namespace
{

// A missing or empty image counts as zero pixels, so the sums in ComputeExtras and the frame's
// Draw need no checks of their own.
int ImageWidth(const CImage* pImage)
{
    return pImage != nullptr && !pImage->IsNull() ? pImage->GetWidth() : 0;
}

int ImageHeight(const CImage* pImage)
{
    return pImage != nullptr && !pImage->IsNull() ? pImage->GetHeight() : 0;
}

// Copies an image at its own size.
void CopyImage(CDC* pDC, CImage* pImage, int x, int y)
{
    if (pImage != nullptr && !pImage->IsNull())
        pImage->BitBlt(pDC->GetSafeHdc(), x, y, pImage->GetWidth(), pImage->GetHeight(), 0, 0,
                       SRCCOPY);
}

// Stretches the whole image into the rectangle.
void StretchImage(CDC* pDC, CImage* pImage, int x, int y, int cx, int cy)
{
    // A frame smaller than its corners gives the middle parts a zero or negative size. These are
    // skipped, because the Windows StretchBlt would mirror the image for a negative one.
    if (pImage != nullptr && !pImage->IsNull() && cx > 0 && cy > 0)
        pImage->StretchBlt(pDC->GetSafeHdc(), x, y, cx, cy, 0, 0, pImage->GetWidth(),
                           pImage->GetHeight(), SRCCOPY);
}

} // namespace

// ---------------------------------------------------------------------------------------------

CFloatItem::CFloatItem(DWORD dwKind, CDlgFloat* pOwner) : m_dwKind(dwKind), m_pOwner(pOwner) {}

CFloatItem::~CFloatItem() = default;

void CFloatItem::InvalidateInOwner() const
{
    // An item can exist before the popup's window does, so the handle is tested first. FALSE keeps
    // the background from being erased before the repaint.
    if (m_pOwner != nullptr && ::IsWindow(m_pOwner->GetSafeHwnd()))
        ::InvalidateRect(m_pOwner->GetSafeHwnd(), &m_rect, FALSE);
}

// ---------------------------------------------------------------------------------------------

void CFloatText::SetText(LPCTSTR lpszText, CDC* pDC)
{
    m_strText = lpszText != nullptr ? lpszText : "";
    // The size below is that of a single line. A caller that wants wrapping has to set the flag
    // and a larger rect after this call, not before it.
    m_bWrap = FALSE;
    if (m_strText.IsEmpty())
    {
        // Without text the rect collapses onto its top-left corner. Draw and the button's label
        // code both skip an empty rect.
        m_nWidth = m_nHeight = 0;
        m_rect.SetRect(m_rect.left, m_rect.top, m_rect.left, m_rect.top);
        return;
    }
    CDC* pMeasureDC = pDC;
    if (pMeasureDC == nullptr && m_pOwner != nullptr)
        pMeasureDC = m_pOwner->GetMemDC();
    CSize size;
    if (pMeasureDC != nullptr)
    {
        // The extent depends on the selected font. Without the title flag, the font already
        // selected in the DC decides the size, so it should be the one used for drawing later.
        CFont* pTitleFont =
            m_bTitleFont && m_pOwner != nullptr ? m_pOwner->GetTitleFont() : nullptr;
        CFont* pOldFont = pTitleFont != nullptr ? pMeasureDC->SelectObject(pTitleFont) : nullptr;
        size = pMeasureDC->GetTextExtent(m_strText);
        if (pTitleFont != nullptr)
            pMeasureDC->SelectObject(pOldFont);
    }
    else
        size = CSize(m_strText.GetLength() * 6, 12); // no DC yet: a fixed cell per character
    m_nWidth = size.cx;
    m_nHeight = size.cy;
    m_rect.SetRect(m_rect.left, m_rect.top, m_rect.left + size.cx, m_rect.top + size.cy);
}

void CFloatText::Draw(CDC* pDC, BOOL bInvalidate)
{
    if (pDC == nullptr || !m_bVisible || m_rect.IsRectEmpty() || m_strText.IsEmpty())
        return;
    pDC->SetTextColor(m_clrText);
    CFont* pTitleFont = m_bTitleFont && m_pOwner != nullptr ? m_pOwner->GetTitleFont() : nullptr;
    CFont* pOldFont = pTitleFont != nullptr ? pDC->SelectObject(pTitleFont) : nullptr;
    if (m_bWrap && m_rect.Width() > 0 && m_rect.Height() > 0)
    {
        // DrawText takes a rectangle it may modify, so it gets a copy. DT_EDITCONTROL leaves out a
        // last line that fits only in part, so the rect has to be high enough for every wrapped
        // line.
        CRect rc = m_rect;
        pDC->DrawText(m_strText, &rc, DT_WORDBREAK | DT_EXTERNALLEADING | DT_EDITCONTROL);
    }
    else
        pDC->TextOut(m_rect.left, m_rect.top, m_strText);
    if (pTitleFont != nullptr)
        pDC->SelectObject(pOldFont);
    if (bInvalidate)
        InvalidateInOwner();
}

// ---------------------------------------------------------------------------------------------

void CFloatImage::SetImage(CImage* pImage, int y, int x)
{
    m_pImage = pImage;
    m_nWidth = ImageWidth(pImage);
    m_nHeight = ImageHeight(pImage);
    // A null or empty image gives an empty rect at (x, y), which Draw skips. Note the parameter
    // order: y comes before x.
    m_rect.SetRect(x, y, x + m_nWidth, y + m_nHeight);
}

void CFloatImage::Draw(CDC* pDC, BOOL bInvalidate)
{
    if (pDC == nullptr || !m_bVisible || m_pImage == nullptr || m_pImage->IsNull() ||
        m_rect.IsRectEmpty())
        return;
    const CRect rcSrc(0, 0, m_pImage->GetWidth(), m_pImage->GetHeight());
    DrawTransparentImage(rcSrc, m_rect, m_pImage, pDC);
    if (bInvalidate)
        InvalidateInOwner();
}

// ---------------------------------------------------------------------------------------------

CFloatButton::CFloatButton(CDlgFloat* pOwner)
    : CFloatItem(FLOAT_ITEM_BUTTON, pOwner), m_label(pOwner)
{
}

void CFloatButton::SetImage(CImage* pImage, BYTE nFrames, int nGroup)
{
    m_pImage = pImage;
    if (pImage != nullptr && !pImage->IsNull())
    {
        // A strip given without a count is one frame (a count of 0 would divide by zero).
        m_nFrames = nFrames > 0 ? nFrames : 1;
        m_nWidth = pImage->GetWidth();
        // The frames lie one below the other: a strip 80 pixels high with 4 frames gives a face
        // height of 20. The division drops any remainder.
        m_nHeight = pImage->GetHeight() / m_nFrames;
        m_rect.SetRect(m_rect.left, m_rect.top, m_rect.left + m_nWidth, m_rect.top + m_nHeight);
    }
    else
    {
        // A frame count of zero makes Draw return early, and the collapsed rect makes IsHit fail.
        m_nFrames = 0;
        m_nWidth = m_nHeight = 0;
        m_rect.SetRect(m_rect.left, m_rect.top, m_rect.left, m_rect.top);
    }
    m_nGroup = nGroup;
    // Only the first call moves the button out of STATE_NONE. Later calls keep the state, so
    // exchanging the image does not uncheck a group button.
    if (m_nState == STATE_NONE)
        m_nState = STATE_NORMAL;
}

void CFloatButton::SetText(LPCTSTR lpszText, COLORREF clrText)
{
    m_label.m_pOwner = m_pOwner;
    m_label.m_bTitleFont = FALSE;
    // SetText keeps the label's top-left while sizing it, so any corner would do here; Draw moves
    // the label to its real place.
    m_label.MoveTo(0, 0);
    CMyMemDC* pDC = m_pOwner != nullptr ? m_pOwner->GetMemDC() : nullptr;
    CFont* pFont = m_pOwner != nullptr ? m_pOwner->GetTextFont() : nullptr;
    // The label has no title font, so SetText measures with whatever the DC has selected. The
    // popup's text font is put in for that time and the old one restored below.
    CFont* pOldFont = pDC != nullptr && pFont != nullptr ? pDC->SelectObject(pFont) : nullptr;
    m_label.SetText(lpszText, pDC);
    if (pOldFont != nullptr)
        pDC->SelectObject(pOldFont);
    m_label.m_clrText = clrText;
    m_nLabelPlace = LABEL_BELOW;
}

BOOL CFloatButton::SetState(int nState, BOOL bForce, BOOL bNotify)
{
    // The forced path skips the rules below and posts nothing, whatever bNotify says. It is also
    // the way out of STATE_DISABLED, which the unforced path refuses to leave.
    if (bForce)
    {
        if (nState == m_nState)
            return FALSE;
        m_nState = nState;
        Redraw();
        return TRUE;
    }
    if (nState == STATE_NONE || m_nState == STATE_DISABLED)
        return FALSE;
    if (IsGroupButton() && m_nState == STATE_PRESSED)
    {
        // A checked group button only answers a press, which unchecks it.
        if (nState != STATE_PRESSED)
            return FALSE;
        // A check button in state 3 that receives another 3 continues as a request for 1, which is
        // then stored, redrawn and, with bNotify, posted as 1. Hover and leave were refused above,
        // so moving the cursor cannot remove the check.
        nState = STATE_NORMAL;
    }
    if (nState == m_nState)
        return FALSE;
    if (m_nState == STATE_NORMAL && nState == STATE_LEFT)
        return FALSE; // never hovered: nothing to leave
    // Both states show frame 1, so the change is stored without a redraw or a message, and the
    // caller is told that nothing changed.
    if (m_nState == STATE_LEFT && nState == STATE_NORMAL)
    {
        m_nState = STATE_NORMAL;
        return FALSE;
    }
    // The state has to be stored before Redraw, which picks the frame from it. PostCommand reads
    // it as well and stays silent for STATE_DISABLED, so disabling a button is not announced.
    m_nState = nState;
    Redraw();
    if (bNotify)
        PostCommand(nState);
    return TRUE;
}

void CFloatButton::PostCommand(int nState) const
{
    // Message number 0 means no command is set. Posting only queues the message, so SetState does
    // not wait for the handler.
    if (m_nState == STATE_DISABLED || m_nMessage == 0 || m_hTarget == nullptr ||
        !::IsWindow(m_hTarget))
        return;
    ::PostMessage(m_hTarget, m_nMessage, m_wParam, static_cast<LPARAM>(nState));
}

BOOL CFloatButton::IsHit(POINT pt) const
{
    // Unlike PtInRect, this takes in the right and bottom edges: a rect from 10 to 30 is also hit
    // at 30. Two buttons that touch therefore share their common edge.
    return m_bVisible && m_nState != STATE_DISABLED && !m_rect.IsRectEmpty() &&
           pt.x >= m_rect.left && pt.x <= m_rect.right && pt.y >= m_rect.top &&
           pt.y <= m_rect.bottom;
}

int CFloatButton::GetFrameIndex() const
{
    // The normal, left and right-click states all keep frame 1, as does a disabled button whose
    // strip has fewer than four frames.
    int nFrame = 1;
    if (m_nState == STATE_HOVER)
        nFrame = 2;
    else if (m_nState == STATE_PRESSED)
        nFrame = 3;
    else if (m_nState == STATE_DISABLED && m_nFrames >= 4)
        nFrame = 4;
    // A short strip falls back to its last frame: a pressed button with 2 frames shows frame 2.
    // The lower bound keeps the index at 1 even when there are no frames.
    return std::max(1, std::min<int>(nFrame, m_nFrames));
}

void CFloatButton::Redraw()
{
    CMyMemDC* pDC = m_pOwner != nullptr ? m_pOwner->GetMemDC() : nullptr;
    if (pDC == nullptr)
        return;
    // The memory DC's own bitmap is selected so that the drawing lands in it, and the previous one
    // is put back afterwards. The screen shows the change only once the window is repainted.
    CBitmap* pOld = pDC->SelectObject(pDC->GetBitmap());
    Draw(pDC, FALSE);
    pDC->SelectObject(pOld);
}

void CFloatButton::Draw(CDC* pDC, BOOL bInvalidate)
{
    if (pDC == nullptr || !m_bVisible || m_pImage == nullptr || m_pImage->IsNull() ||
        m_nFrames == 0)
        return;
    const int nFrame = GetFrameIndex();
    // With a face 20 pixels high, frame 2 covers the strip's rows from 20 up to 40.
    const CRect rcSrc(0, m_nHeight * (nFrame - 1), m_nWidth, m_nHeight * nFrame);
    const CRect rcDest(m_rect.left, m_rect.top, m_rect.left + m_nWidth, m_rect.top + m_nHeight);
    DrawTransparentImage(rcSrc, rcDest, m_pImage, pDC);

    if (m_label.m_bVisible && !m_label.m_rect.IsRectEmpty() && !m_label.m_strText.IsEmpty())
    {
        const int lw = m_label.m_rect.Width();
        const int lh = m_label.m_rect.Height();
        // The label's place is worked out at each draw, so it follows a button that was moved. For
        // a button at top 10 with a face height of 20 and a label 12 high, the gap is 3 and a
        // label below starts at 10 + 20 + 3 = 33.
        const int nGap = lh / 4;
        const int xCentre = m_rect.left + (m_nWidth - lw) / 2;
        const int yCentre = m_rect.top + (m_nHeight - lh) / 2;
        switch (m_nLabelPlace)
        {
        case LABEL_CENTRE:
            m_label.MoveTo(xCentre, yCentre);
            break;
        case LABEL_ABOVE:
            m_label.MoveTo(xCentre, m_rect.top - lh - nGap);
            break;
        case LABEL_BELOW:
            m_label.MoveTo(xCentre, m_rect.top + m_nHeight + nGap);
            break;
        case LABEL_LEFT:
            m_label.MoveTo(m_rect.left - lw - nGap, yCentre);
            break;
        case LABEL_RIGHT:
            m_label.MoveTo(m_rect.right + nGap, yCentre);
            break;
        default:
            m_label.MoveTo(0, 0);
            break;
        }
        m_label.Draw(pDC, bInvalidate);
    }
    if (bInvalidate)
        InvalidateInOwner();
}

// ---------------------------------------------------------------------------------------------

CFloatFrame::CFloatFrame(CDlgFloat* pOwner) : CFloatItem(FLOAT_ITEM_FRAME, pOwner) {}

void CFloatFrame::SetImage(CImage* pImage)
{
    std::fill(std::begin(m_pImages), std::end(m_pImages), nullptr);
    m_pImage = pImage;
    m_nWidth = ImageWidth(pImage);
    m_nHeight = ImageHeight(pImage);
    m_rect.SetRect(0, 0, m_nWidth, m_nHeight);
    m_nExtraWidth = m_nExtraHeight = 0;
    m_rcInsets.SetRectEmpty();
    m_rcMargins.SetRectEmpty();
    // Draw paints an arrow over a single image too, so one left from an earlier nine-part frame
    // has to go. The arrow shift is kept and applies again when the frame next gets an arrow.
    m_pArrow = nullptr;
    m_nArrowCode = m_nArrowX = m_nArrowY = 0;
    m_size = CSize(0, 0);
}

void CFloatFrame::SetFrameImages(const RECT& rcMargins, SIZE size,
                                 CImage* const pImages[IMAGE_COUNT], CImage* pArrow, int nArrowCode)
{
    m_pImage = nullptr;
    m_rcMargins = rcMargins;
    m_rcInsets = rcMargins;
    m_size = size;
    // The order matters: SetArrow reads the rect's size to place the arrow and then narrows the
    // rect, and ComputeExtras needs the final rect.
    RectFromInsets();
    for (int i = 0; i < IMAGE_COUNT; ++i)
        m_pImages[i] = pImages != nullptr ? pImages[i] : nullptr;
    SetArrow(pArrow, nArrowCode);
    ComputeExtras();
}

BOOL CFloatFrame::SetSize(int cy, int cx)
{
    if (!IsNinePart())
        return FALSE;
    // SetArrow only ever widens the insets, so each fit starts again from the plain margins.
    m_rcInsets = m_rcMargins;
    m_size = CSize(cx, cy);
    const CRect rcOld = m_rect;
    RectFromInsets();
    if (m_rect == rcOld)
        return FALSE;
    SetArrow(m_pArrow, m_nArrowCode);
    ComputeExtras();
    return TRUE;
}

BOOL CFloatFrame::IsValidArrowCode(int nCode)
{
    // Each code is one side (16, 32, 64 or 128) plus one position (1, 2 or 4): 36 is the right
    // side at three quarters. Combined positions such as 19 = 16 + 3 are refused, so SetArrow can
    // switch on the two halves separately.
    switch (nCode)
    {
    case 17:
    case 18:
    case 20:
    case 33:
    case 34:
    case 36:
    case 65:
    case 66:
    case 68:
    case 129:
    case 130:
    case 132:
        return TRUE;
    default:
        return FALSE;
    }
}

void CFloatFrame::SetArrow(CImage* pArrow, int nArrowCode)
{
    if (pArrow == nullptr || pArrow->IsNull())
    {
        // The insets stay as the caller set them, so the frame fills the whole area inside the
        // margins.
        m_pArrow = pArrow;
        m_nArrowCode = m_nArrowX = m_nArrowY = 0;
        return;
    }
    if (!IsValidArrowCode(nArrowCode))
    {
        m_pArrow = nullptr;
        m_nArrowCode = m_nArrowX = m_nArrowY = 0;
        RectFromInsets();
        return;
    }
    // This is the size before the arrow takes its share, so the position along a side is measured
    // on the rect inside the margins.
    const int W = m_rect.Width();
    const int H = m_rect.Height();
    const int aw = pArrow->GetWidth();
    const int ah = pArrow->GetHeight();
    auto along = [nArrowCode](int nLength)
    {
        // The code has been checked by now, so the default case can only be three quarters: 75 for
        // a length of 100.
        switch (nArrowCode & 0x0F)
        {
        case ARROW_QUARTER:
            return nLength / 4;
        case ARROW_MIDDLE:
            return nLength / 2;
        default:
            return 3 * nLength / 4;
        }
    };
    switch (nArrowCode & 0xF0)
    {
    case ARROW_LEFT:
        // The arrow sits 2 pixels inside the window. Where its width sets the inset, it overlaps
        // the frame by those 2 pixels, so no seam shows. With H = 100, a top inset of 5 and an
        // arrow 10 high, the quarter position gives y = 5 + 25 - 5 = 25, which centres the arrow
        // on 30.
        m_nArrowX = 2;
        m_nArrowY = m_rcInsets.top + along(H) - ah / 2;
        m_rcInsets.left = std::max<int>(m_rcInsets.left, aw);
        break;
    case ARROW_RIGHT:
        m_nArrowX = m_size.cx - aw - 2;
        m_nArrowY = m_rcInsets.top + along(H) - ah / 2;
        // Right and bottom insets are negative, so the larger one is the minimum: a margin of -3
        // and an arrow 12 wide give -12.
        m_rcInsets.right = std::min<int>(m_rcInsets.right, -aw);
        break;
    case ARROW_TOP:
        m_nArrowY = 2;
        m_nArrowX = m_rcInsets.left + along(W) - aw / 2;
        m_rcInsets.top = std::max<int>(m_rcInsets.top, ah);
        break;
    default: // bottom
        m_nArrowY = m_size.cy - ah - 2;
        m_nArrowX = m_rcInsets.left + along(W) - aw / 2;
        m_rcInsets.bottom = std::min<int>(m_rcInsets.bottom, -ah);
        break;
    }
    m_pArrow = pArrow;
    m_nArrowCode = nArrowCode;
    RectFromInsets();
    // The limits come from the rect after the arrow's inset, so this has to follow RectFromInsets.
    // For a rect from 0 to 200 and an arrow 20 wide, x stays within 4 to 176. The inner max keeps
    // the upper limit from falling below the lower one on a tiny frame, which std::clamp does not
    // allow.
    if (m_nArrowShift != 0)
    {
        // Along the side, but not past the frame's corners.
        const int nCorner = 4;
        if ((nArrowCode & 0xF0) == ARROW_TOP || (nArrowCode & 0xF0) == ARROW_BOTTOM)
            m_nArrowX =
                std::clamp<int>(m_nArrowX + m_nArrowShift, m_rect.left + nCorner,
                                std::max<int>(m_rect.left + nCorner, m_rect.right - nCorner - aw));
        else
            m_nArrowY =
                std::clamp<int>(m_nArrowY + m_nArrowShift, m_rect.top + nCorner,
                                std::max<int>(m_rect.top + nCorner, m_rect.bottom - nCorner - ah));
    }
}

void CFloatFrame::SetArrowShift(int nShift)
{
    if (nShift == m_nArrowShift)
        return;
    m_nArrowShift = nShift;
    // Without a nine-part frame and an arrow the shift is only stored; the next SetArrow with a
    // valid arrow applies it.
    if (m_pArrow != nullptr && m_nArrowCode != 0 && IsNinePart())
    {
        m_rcInsets = m_rcMargins;
        RectFromInsets();
        SetArrow(m_pArrow, m_nArrowCode);
        ComputeExtras();
    }
}

void CFloatFrame::RectFromInsets()
{
    // Margins of (5, 5, -5, -5) in a window of 200 x 100 give the rect (5, 5, 195, 95), so the
    // face is 190 x 90.
    m_rect.SetRect(m_rcInsets.left, m_rcInsets.top, m_rcInsets.right + m_size.cx,
                   m_rcInsets.bottom + m_size.cy);
    m_nWidth = m_rect.Width();
    m_nHeight = m_rect.Height();
}

void CFloatFrame::ComputeExtras()
{
    // What the corners and the unstretched middle leave over goes to the middle: a rect 190 wide
    // with top images of 10, 20 and 10 leaves 150. Draw uses this one value in all three rows, so
    // the images of a column should have equal widths for the rows to line up.
    m_nExtraWidth = m_rect.Width() - ImageWidth(m_pImages[IMAGE_TOP_LEFT]) -
                    ImageWidth(m_pImages[IMAGE_TOP]) - ImageWidth(m_pImages[IMAGE_TOP_RIGHT]);
    m_nExtraHeight = m_rect.Height() - ImageHeight(m_pImages[IMAGE_TOP_LEFT]) -
                     ImageHeight(m_pImages[IMAGE_LEFT]) - ImageHeight(m_pImages[IMAGE_BOTTOM_LEFT]);
}

CPoint CFloatFrame::GetArrowOffset(int nAnchorWidth, int nAnchorHeight) const
{
    if (m_pArrow == nullptr || m_pArrow->IsNull() || m_nArrowCode == 0)
        return CPoint(0, 0);
    const int aw = m_pArrow->GetWidth();
    const int ah = m_pArrow->GetHeight();
    // Starting from the negated arrow position puts the arrow's own corner on the point; the cases
    // below then move it to the anchor's edge.
    CPoint pt(-m_nArrowX, -m_nArrowY);
    switch (m_nArrowCode & 0xF0)
    {
    case ARROW_LEFT:
        // Half the arrow's height centres it on the point. With an anchor 40 wide and the arrow at
        // x = 2, the offset is -2 + 20 = 18, so the arrow's left edge lands 20 right of the point,
        // on the anchor's right edge.
        pt.y -= ah / 2;
        pt.x += nAnchorWidth / 2;
        break;
    case ARROW_RIGHT:
        pt.y -= ah / 2;
        // Here the full arrow width is subtracted as well, so that its right edge meets the
        // anchor's left edge.
        pt.x += -(nAnchorWidth / 2) - aw;
        break;
    case ARROW_TOP:
        pt.x -= aw / 2;
        pt.y += nAnchorHeight / 2;
        break;
    default:
        pt.x -= aw / 2;
        pt.y += -(nAnchorHeight / 2) - ah;
        break;
    }
    return pt;
}

void CFloatFrame::Draw(CDC* pDC, BOOL bInvalidate)
{
    if (pDC == nullptr || !m_bVisible || m_rect.IsRectEmpty())
        return;
    if (m_pImage != nullptr)
        CopyImage(pDC, m_pImage, m_rect.left, m_rect.top);
    else if (m_pImages[IMAGE_TOP_LEFT] != nullptr && !m_pImages[IMAGE_TOP_LEFT]->IsNull())
    {
        CImage* const* p = m_pImages;
        const int nTop = ImageHeight(p[IMAGE_TOP_LEFT]);
        // The stretched height is what remains of the rect between the top and bottom rows,
        // because the extra height was computed from the same left-hand images.
        const int nMiddle = ImageHeight(p[IMAGE_LEFT]) + m_nExtraHeight;
        const int nBottom = ImageHeight(p[IMAGE_BOTTOM_LEFT]);
        const int x = m_rect.left;
        int y = m_rect.top;

        // Top row: corners copied, the middle stretched.
        int xm = x + ImageWidth(p[IMAGE_TOP_LEFT]);
        int wm = ImageWidth(p[IMAGE_TOP]) + m_nExtraWidth;
        CopyImage(pDC, p[IMAGE_TOP_LEFT], x, y);
        StretchImage(pDC, p[IMAGE_TOP], xm, y, wm, nTop);
        CopyImage(pDC, p[IMAGE_TOP_RIGHT], xm + wm, y);
        y += nTop;

        // Middle row: all three stretched.
        xm = x + ImageWidth(p[IMAGE_LEFT]);
        wm = ImageWidth(p[IMAGE_CENTRE]) + m_nExtraWidth;
        StretchImage(pDC, p[IMAGE_LEFT], x, y, ImageWidth(p[IMAGE_LEFT]), nMiddle);
        StretchImage(pDC, p[IMAGE_CENTRE], xm, y, wm, nMiddle);
        StretchImage(pDC, p[IMAGE_RIGHT], xm + wm, y, ImageWidth(p[IMAGE_RIGHT]), nMiddle);
        y += nMiddle;

        // Bottom row, like the top.
        xm = x + ImageWidth(p[IMAGE_BOTTOM_LEFT]);
        wm = ImageWidth(p[IMAGE_BOTTOM]) + m_nExtraWidth;
        CopyImage(pDC, p[IMAGE_BOTTOM_LEFT], x, y);
        StretchImage(pDC, p[IMAGE_BOTTOM], xm, y, wm, nBottom);
        CopyImage(pDC, p[IMAGE_BOTTOM_RIGHT], xm + wm, y);
    }
    // The arrow comes last because it overlaps the frame's edge and would otherwise be partly
    // painted over.
    if (m_pArrow != nullptr && m_nArrowCode != 0)
        CopyImage(pDC, m_pArrow, m_nArrowX, m_nArrowY);
    if (bInvalidate)
        InvalidateInOwner();
}
