#pragma once
// The skins of the system's buttons and progress bars: links of the subclassing chain that
// paint a "Button" (push button, check box, radio button, group box) or a "msctls_progress32"
// from the theme file's strip images, while the controls keep their own text and state.
#include "platform/win/gdi/Image.h"
#include "shell/skin/SubclassWnd.h"

class CSkinButton : public CSubclassWnd
{
    DECLARE_DYNAMIC(CSkinButton)
public:
    CSkinButton();
    ~CSkinButton() override;

    // Reads the kind's image ("Personality"), the two text colours ("Colours"); TRUE when an
    // image was loaded. The skin counts as loaded either way.
    BOOL LoadSkin(LPCTSTR lpszThemePath) override;
    LRESULT HandleMessage(UINT nMsg, WPARAM wParam, LPARAM lParam) override;

    // The strip frame that a push button shows now: disabled 3; pressed and hovered 2; pressed
    // or hovered 1; focused 4; otherwise 0. Check boxes and radio buttons add 4 times their
    // check state to the first four.
    int GetFrameIndex() const;

    CImage m_image;
    COLORREF m_clrText;
    COLORREF m_clrDisabledText;
    BOOL m_bSkinLoaded = FALSE;
    BOOL m_bHover = FALSE;
    BOOL m_bTracking = FALSE;
    BOOL m_bPressed = FALSE;
    BOOL m_bFocus = FALSE;
    BOOL m_bEnabled = TRUE;
    BOOL m_bDraggedOut = FALSE;
    int m_nCheck = 0;
    BOOL m_bRadioChecked = FALSE;
    // The flat face of a button whose kind has no image: "3DFace" with a "BorderOutterColor"
    // frame.
    COLORREF m_clrFace;
    COLORREF m_clrBorder;

protected:
    // The frames of the kind's strip; 0 for a group box.
    int FrameCount() const;
    void Repaint();
    void Paint();
    void Compose(CDC* pDC, const CRect& rcClient);
    void DrawFrame(CDC* pDC, const CRect& rcDest, int nFrame);
    void DrawFlatFace(CDC* pDC, const CRect& rcClient);
    void DrawButtonText(CDC* pDC, CRect rcText);
    void DrawGroupBox(CDC* pDC, const CRect& rcClient);
    void PaintParentBackground(HDC hDC);
    // Passes the message on with the control's redrawing switched off around it.
    LRESULT CallDefaultQuietly();
    void NotifyClicked();
    // A check box clicked: a three-state one steps on without telling the parent, a two-state
    // one flips and tells it.
    void ToggleCheck();
    BOOL IsThreeState() const;
};

class CSkinProgress : public CSubclassWnd
{
    DECLARE_DYNAMIC(CSkinProgress)
public:
    CSkinProgress();

    // Takes the background and thumb images of the current skin (the path is not used).
    BOOL LoadSkin(LPCTSTR lpszThemePath) override;
    LRESULT HandleMessage(UINT nMsg, WPARAM wParam, LPARAM lParam) override;

    // The thumb's width in a bar nWidth pixels wide: (position - lower) * width / (upper -
    // lower), the range forced to at least one step and the position into it.
    static int ThumbWidth(int nLower, int nUpper, int nPos, int nWidth);

    BOOL m_bSkinLoaded = FALSE;
    CImage* m_pImageBk = nullptr;
    CImage* m_pImageThumb = nullptr;
    BOOL m_bHorizontal = TRUE;
    int m_nUpper = 100;
    int m_nLower = 0;
    int m_nPos = 0;

protected:
    void Paint();
};
