#pragma once
// CSkinWin: the skin of a standard dialog's frame. Attached to a "#32770" with a caption, it
// takes the caption bits from the window's style and paints caption, border and caption
// buttons itself from the theme file's images, answering every non-client message.
#include "shell/skin/SubclassWnd.h"

class CSkinWin : public CSubclassWnd
{
    DECLARE_DYNAMIC(CSkinWin)
public:
    CSkinWin();
    ~CSkinWin() override;

    // Loads the six images ("caption", "ButtonMax", "ButtonMin", "ButtonClose",
    // "ButtonRestore", "ButtonHelp") and the colours; FALSE at the first image that does not
    // load, leaving the skin unloaded.
    BOOL LoadSkin(LPCTSTR lpszThemePath) override;
    // With a window (only while loaded): attaches and takes the style facts, replaces the
    // caption by its own frame. With none: detaches.
    BOOL Attach(HWND hWnd) override;
    LRESULT HandleMessage(UINT nMsg, WPARAM wParam, LPARAM lParam) override;

    // A caption button's rectangle in window coordinates (HTCLOSE, HTMAXBUTTON, HTMINBUTTON,
    // HTHELP); empty when the window has no such button.
    CRect GetButtonRect(int nHit) const;
    // The hit code of a point in window coordinates, 0 where the default answer counts.
    int HitTest(CPoint ptWindow) const;

    CBitmap m_bmpCaption, m_bmpMax, m_bmpMin, m_bmpClose, m_bmpRestore, m_bmpHelp;
    BOOL m_bSkinLoaded = FALSE;
    int m_nCaptionHeight = 0;
    int m_nLeftBorder = 2, m_nRightBorder = 2, m_nBottomBorder = 2;
    COLORREF m_clrCaptionText = 0, m_clrCaptionGrayText = 0, m_clrFace = 0,
             m_clrTransparent = RGB(255, 0, 255);
    int m_nPressedHit = 0;
    int m_nLastHoverHit = -1;
    BOOL m_bTracking = FALSE;
    int m_nHoverState = 0;
    BOOL m_bThickFrame = FALSE, m_bMinBox = FALSE, m_bMaxBox = FALSE, m_bContextHelp = FALSE,
         m_bSysMenu = FALSE, m_bCloseEnabled = FALSE, m_bHasCaption = FALSE;
    BOOL m_bAttached = FALSE;
    // -1 none, 1 maximise, 2 minimise: the one of the two boxes the window lacks.
    int m_nDisabledButton = -1;
    HICON m_hIcon = nullptr;
    CFont m_fontCaption;
    CString m_strCaption;
    HRGN m_hRgn = nullptr;
    BOOL m_bActive = FALSE;
    COLORREF m_clrBorderInner = 0, m_clrBorderOuter = 0;
    int m_nBorderWidth = 2;
    int m_nDblClkToggle = 0;

private:
    void FreeSkin();
    void SetRoundRegion();
    // The caption button the mouse is over (0 none), drawn hovered or pressed.
    int m_nHotButton = 0;
    BOOL ButtonExists(int nHit) const;
    BOOL ButtonEnabled(int nHit);
    CBitmap* ButtonImage(int nHit) const;
    void PaintNonClient();
    void ComposeCaption(HDC hDC, int cx);
    void DrawButton(HDC hDC, int nHit, int nFrame);
    void DrawBorder(HDC hDC, int cx, int cy);
    void ShowSystemMenu();
    CRect WindowRect() const;
};
