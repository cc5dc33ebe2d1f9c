#pragma once
// CDlgFloatTip: the tip bubble. A float popup with a bold title line and a word-wrapped content
// text inside a nine-part frame, usually with an arrow that points at the thing it explains.
// A bubble belongs to an owner window and to a rectangle (its anchor) or a key within it; the
// shared set of bubbles (ui/popups/FloatTipSet.h) shows and hides it as the cursor moves.
#include "ui/popups/DlgFloat.h"

// The skin keys a bubble is painted with; a null key yields no image.
struct TipSkinKeys
{
    const char* pszArrowBottom;
    const char* pszArrowLeft;
    const char* pszArrowTop;
    const char* pszArrowRight;
    const char* pszBottomLeft;
    const char* pszBottomMid;
    const char* pszBottomRight;
    const char* pszMidLeft;
    const char* pszCentre;
    const char* pszMidRight;
    const char* pszTopLeft;
    const char* pszTopMid;
    const char* pszTopRight;
    const char* pszClose; // close button strip, 2 frames
    const char* pszTitleColour;
    const char* pszContentColour;

    // The program's ordinary bubbles, and the lighter ones of the help texts.
    static const TipSkinKeys Default;
    static const TipSkinKeys Study;
};

class CDlgFloatTip : public CDlgFloat
{
    DECLARE_DYNAMIC(CDlgFloatTip)
public:
    enum
    {
        SPACING = 16,       // room around the texts before arrow and close button
        WRAP_WIDTH = 300,   // the content wraps at this width
        TEXT_POINTS = 100,  // content font, tenths of a point
        TITLE_HEIGHT = -12, // title font
        TITLE_WIDTH = 6,
    };

    CDlgFloatTip();
    ~CDlgFloatTip() override;

    // Stores the texts (an empty content becomes a single blank), arrow code, close flag,
    // anchor (empty when null), key (empty when null) and skin (the default one when null), then
    // creates the hidden popup owned by pParent.
    virtual BOOL CreateTip(LPCTSTR lpszContent, LPCTSTR lpszTitle, int nArrowCode, BOOL bClose,
                           CWnd* pParent, const RECT* pAnchor, LPCTSTR lpszKey,
                           const TipSkinKeys* pSkin);

    void BuildItems() override;
    BOOL SetupWindow() override;
    void OnFloatDestroy() override;
    void LayoutItems(int cx, int cy) override;
    CFont* CreateTextFont() override;
    CFont* CreateTitleFont() override;
    BOOL PopupFor(CWnd* pOwner, const RECT* pHitRect, LPCTSTR lpszContent,
                  LPCTSTR lpszTitle) override;
    void PopupShow() override;
    BOOL PopupSetTexts(LPCTSTR lpszContent, LPCTSTR lpszTitle) override;

    // Builds the items anew and fits the window to them (new texts, another skin).
    void Rebuild();
    // Moves the bubble so that its arrow points at (x, y) of the owner's client area, for an
    // anchor of the stored size; only with an owner window and a non-empty anchor.
    void PlaceAt(CWnd* pOwner, int x, int y);
    // PlaceAt the centre of the anchor, for its owner.
    void PlaceAtAnchor();

    const CString& GetTitle() const { return m_strTitle; }
    const CString& GetContent() const { return m_strContent; }
    const CString& GetKey() const { return m_strKey; }
    const CRect& GetAnchor() const { return m_rcAnchor; }
    // A bubble on show moves along with a new anchor.
    void SetAnchor(const RECT& rcAnchor);
    int GetArrowCode() const { return m_nArrowCode; }
    BOOL HasClose() const { return m_bClose; }
    const TipSkinKeys& GetSkinKeys() const { return m_skin; }
    int GetSpacingX() const { return m_nSpacingX; }
    int GetSpacingY() const { return m_nSpacingY; }
    int GetTipWidth() const { return m_nWidth; }
    int GetTipHeight() const { return m_nHeight; }
    CFloatText* GetTitleItem() const { return m_pTitle; }
    CFloatText* GetContentItem() const { return m_pContent; }

protected:
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg LRESULT OnFloatClose(WPARAM wParam, LPARAM lParam);
    afx_msg void OnKillFocus(CWnd* pNewWnd);
    afx_msg void OnMouseMove(UINT nFlags, CPoint point);

    CFloatText* m_pTitle = nullptr;   // in the item list
    CFloatText* m_pContent = nullptr; // in the item list
    int m_nSpacingX = 0;
    int m_nSpacingY = 0;
    int m_nWidth = 0;
    int m_nHeight = 0;
    CString m_strTitle;
    CString m_strContent = " ";
    int m_nArrowCode = 0;
    BOOL m_bClose = FALSE;
    TipSkinKeys m_skin = TipSkinKeys::Default;
    // The arrow code a placement chose instead of m_nArrowCode (0: none chosen).
    int m_nPlacedArrowCode = 0;
    CRect m_rcAnchor; // in the owner's client coordinates
    CString m_strKey;

    // Rebuilds with the arrow on another side when it changes, and slides the arrow along its
    // side by nShift pixels.
    void UseArrow(int nArrowCode, int nShift);

    DECLARE_MESSAGE_MAP()
};
