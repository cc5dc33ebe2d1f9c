#pragma once
// The light-weight drawing items of the floating popup (CDlgFloat): texts, images, image buttons
// with visual states that report every change by a posted message, and the nine-part frame with
// an optional pointing arrow. Items draw into the popup's memory DC; the popup owns them.
#include "platform/win/mfc/AfxWin.h"
#include "platform/win/gdi/Image.h"

class CDlgFloat;

// The first field of every item; lookups test the code, not the class.
enum : DWORD
{
    FLOAT_ITEM_TEXT = 0x81002,
    FLOAT_ITEM_IMAGE = 0x81003,
    FLOAT_ITEM_BUTTON = 0x81005,
    FLOAT_ITEM_FRAME = 0x81006,
};

class CFloatItem
{
public:
    CFloatItem(DWORD dwKind, CDlgFloat* pOwner);
    virtual ~CFloatItem();
    CFloatItem(const CFloatItem&) = default;
    CFloatItem& operator=(const CFloatItem&) = default;

    // Draws into pDC (the popup's memory DC); bInvalidate also invalidates the rect in the popup.
    virtual void Draw(CDC* pDC, BOOL bInvalidate) = 0;

    // Moves the rect's top-left to (x, y), keeping its size.
    void MoveTo(int x, int y) { m_rect.OffsetRect(x - m_rect.left, y - m_rect.top); }
    // Invalidates the rect in the owner's window (when there is one).
    void InvalidateInOwner() const;

    DWORD m_dwKind;
    CRect m_rect;     // client coordinates of the popup
    int m_nWidth = 0; // face size; one frame of a button's strip
    int m_nHeight = 0;
    BOOL m_bVisible = TRUE; // invisible items are neither drawn nor hit
    CDlgFloat* m_pOwner;
};

class CFloatText : public CFloatItem
{
public:
    explicit CFloatText(CDlgFloat* pOwner = nullptr) : CFloatItem(FLOAT_ITEM_TEXT, pOwner) {}

    // Stores the text, clears the wrap flag and measures it on pDC, else on the owner's memory
    // DC (with the title font when flagged), else 6 x 12 pixels per character.
    void SetText(LPCTSTR lpszText, CDC* pDC = nullptr);
    void Draw(CDC* pDC, BOOL bInvalidate) override;

    COLORREF m_clrText = 0;
    CString m_strText;
    BOOL m_bWrap = FALSE;      // word-wrapped inside rect instead of one line at its top-left
    BOOL m_bTitleFont = FALSE; // drawn with the popup's title font
};

class CFloatImage : public CFloatItem
{
public:
    explicit CFloatImage(CDlgFloat* pOwner = nullptr) : CFloatItem(FLOAT_ITEM_IMAGE, pOwner) {}

    // The item takes the image's size at (x, y).
    void SetImage(CImage* pImage, int y, int x);
    // The whole image stretched to the rect, the colour key left out.
    void Draw(CDC* pDC, BOOL bInvalidate) override;

    CImage* m_pImage = nullptr; // not owned
};

class CFloatButton : public CFloatItem
{
public:
    enum
    {
        GROUP_PUSH = 0,
        GROUP_CHECK = 1,
        GROUP_RADIO_FIRST = 2,
        GROUP_RADIO_LAST = 5,
    };
    enum
    {
        STATE_NONE = 0, // only before the first image is set
        STATE_NORMAL = 1,
        STATE_HOVER = 2,
        STATE_PRESSED = 3, // pressed push button, checked group button
        STATE_DISABLED = 4,
        STATE_LEFT = 5, // normal after the cursor left
        STATE_RCLICK = 6,
    };
    enum
    {
        LABEL_CENTRE = 0,
        LABEL_ABOVE = 1,
        LABEL_BELOW = 2,
        LABEL_LEFT = 3,
        LABEL_RIGHT = 4,
    };

    explicit CFloatButton(CDlgFloat* pOwner = nullptr);

    // Width = image width, height = image height / frames; the rect keeps its top-left. Without
    // an image the rect collapses and the frame count becomes 0. State 0 becomes 1.
    void SetImage(CImage* pImage, BYTE nFrames, int nGroup);
    // The label below the button, measured with the popup's text font.
    void SetText(LPCTSTR lpszText, COLORREF clrText);
    // Forced: stores a different state and redraws. Otherwise the state rules of the buttons
    // (disabled and checked group buttons keep their state ...); notifies when bNotify.
    BOOL SetState(int nState, BOOL bForce, BOOL bNotify);
    // Posts (message, parameter, state) to the target unless disabled or without a target.
    void PostCommand(int nState) const;
    void Draw(CDC* pDC, BOOL bInvalidate) override;

    BOOL IsRadio() const { return m_nGroup >= GROUP_RADIO_FIRST && m_nGroup <= GROUP_RADIO_LAST; }
    BOOL IsGroupButton() const { return m_nGroup >= GROUP_CHECK && m_nGroup <= GROUP_RADIO_LAST; }
    BOOL IsChecked() const { return IsGroupButton() && m_nState == STATE_PRESSED; }
    // Visible, enabled, not empty and pt within the rect, edges included.
    BOOL IsHit(POINT pt) const;
    // The strip frame (1-based) the state shows.
    int GetFrameIndex() const;
    // Redraws into the owner's memory DC without invalidating.
    void Redraw();

    CImage* m_pImage = nullptr; // not owned
    BYTE m_nFrames = 0;
    int m_nGroup = GROUP_PUSH;
    int m_nState = STATE_NONE;
    int m_nLabelPlace = LABEL_CENTRE;
    CFloatText m_label;
    HWND m_hTarget = nullptr;
    UINT m_nMessage = 0;
    WPARAM m_wParam = 0;
};

class CFloatFrame : public CFloatItem
{
public:
    enum
    {
        IMAGE_TOP_LEFT = 0,
        IMAGE_TOP,
        IMAGE_TOP_RIGHT,
        IMAGE_LEFT,
        IMAGE_CENTRE,
        IMAGE_RIGHT,
        IMAGE_BOTTOM_LEFT,
        IMAGE_BOTTOM,
        IMAGE_BOTTOM_RIGHT,
        IMAGE_COUNT
    };
    // Arrow codes: a side plus a position along it.
    enum
    {
        ARROW_QUARTER = 1,
        ARROW_MIDDLE = 2,
        ARROW_THREE_QUARTERS = 4,
        ARROW_LEFT = 0x10,
        ARROW_RIGHT = 0x20,
        ARROW_TOP = 0x40,
        ARROW_BOTTOM = 0x80,
    };

    explicit CFloatFrame(CDlgFloat* pOwner = nullptr);

    // One image, drawn at its own size at (0, 0); no arrow.
    void SetImage(CImage* pImage);
    // A nine-part frame for a window of the given size: the rect is the window inset by the
    // margins (negative right and bottom margins inset it), further by the arrow's side.
    void SetFrameImages(const RECT& rcMargins, SIZE size, CImage* const pImages[IMAGE_COUNT],
                        CImage* pArrow, int nArrowCode);
    // A nine-part frame re-fitted to a new window size; FALSE when the rect stays the same.
    BOOL SetSize(int cy, int cx);
    void Draw(CDC* pDC, BOOL bInvalidate) override;

    // Whether the code is one of the twelve accepted arrow codes.
    static BOOL IsValidArrowCode(int nCode);
    // The offset of a window carrying this frame so that its arrow touches an anchor of the
    // given size centred on a point; (0, 0) without an arrow.
    CPoint GetArrowOffset(int nAnchorWidth, int nAnchorHeight) const;
    BOOL IsNinePart() const { return m_pImage == nullptr; }

    int m_nExtraWidth = 0; // centre column and middle row stretched beyond their images
    int m_nExtraHeight = 0;
    CRect m_rcInsets;
    CRect m_rcMargins;
    CImage* m_pImage = nullptr; // single image; not owned
    CImage* m_pImages[IMAGE_COUNT] = {};
    CImage* m_pArrow = nullptr;
    int m_nArrowCode = 0;
    int m_nArrowX = 0;
    int m_nArrowY = 0;
    // Pixels the arrow is moved along its side from where its code puts it (kept within the
    // frame), so that a bubble slid back onto the screen still points at its anchor.
    int m_nArrowShift = 0;

    void SetArrowShift(int nShift);

protected:
    void SetArrow(CImage* pArrow, int nArrowCode);
    void RectFromInsets();
    void ComputeExtras();

    CSize m_size; // the window size the frame was fitted to
};
