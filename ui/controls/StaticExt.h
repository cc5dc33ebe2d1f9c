#pragma once
// CStaticExt: a static text that shows its parent's background (parent-background capture) with
// its text, icon or bitmap drawn transparently over it, in the skin's button text colours.
// CColorStatic: a static in fixed colours whose text and background can blink between two
// colours each.
#include "platform/win/mfc/AfxWin.h"
#include "platform/win/gdi/Image.h"

class CStaticExt : public CStatic
{
    DECLARE_DYNAMIC(CStaticExt)
public:
    CStaticExt();
    ~CStaticExt() override;

    // The button text colours of the current skin's "theme.ini"; the background is captured
    // again.
    void LoadSkin();
    // Resizes a window (neither moved nor reordered) to the extent of its text.
    static void FitWindowToText(CWnd* pWnd);

    // A colour other than 0 replaces the text colour.
    void SetOverrideTextColor(COLORREF clr) { m_clrOverride = clr; }
    // The font to draw with; null: the window's font.
    void SetTextFont(CFont* pFont) { m_pFont = pFont; }
    COLORREF GetTextColor() const { return m_clrText; }
    COLORREF GetDisabledTextColor() const { return m_clrDisabledText; }

    virtual void DrawBackground(CDC* pDC);

protected:
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;

    // The text with the colour and font of the static, transparently, in the format its style
    // asks for.
    void DrawStaticText(CDC* pDC, COLORREF clrText);
    UINT GetTextFormat() const;

    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg void OnPaint();
    afx_msg void OnWindowPosChanged(WINDOWPOS* lpwndpos);
    afx_msg LRESULT OnSetText(WPARAM wParam, LPARAM lParam);

    COLORREF m_clrText = 0;
    COLORREF m_clrDisabledText = 0;
    COLORREF m_clrOverride = 0;
    CImage m_imgBackground;
    CString m_strName;
    CFont* m_pFont = nullptr;

    DECLARE_MESSAGE_MAP()
};

class CColorStatic : public CStaticExt
{
    DECLARE_DYNAMIC(CColorStatic)
public:
    CColorStatic();
    ~CColorStatic() override;

    // The background colour; -1 the system's button face colour.
    void SetBkColor(COLORREF clr);
    void SetTextColor(COLORREF clr);
    // Blinking: the two colours the background alternates between while its flag is on (the
    // text's two stay the text colour of construction). The timer is started by the owner with
    // the stored id; each tick toggles the phases.
    void SetBlinkBkColors(COLORREF clr1, COLORREF clr2);
    void BlinkText(BOOL bBlink) { m_bTextBlink = bBlink; }
    void BlinkBackground(BOOL bBlink) { m_bBkBlink = bBlink; }
    void SetBlinkTimerID(UINT_PTR nID) { m_nTimerID = nID; }
    UINT_PTR GetBlinkTimerID() const { return m_nTimerID; }
    // Told with nMsg (control id as wParam) whenever a blinking part enters its second phase.
    void SetNotifyWindow(CWnd* pWnd, UINT nMsg = WM_USER)
    {
        m_pNotifyWnd = pWnd;
        m_nNotifyMsg = nMsg;
    }
    int GetTextBlinkPhase() const { return m_nTextPhase; }
    int GetBkBlinkPhase() const { return m_nBkPhase; }

protected:
    afx_msg void OnPaint();
    afx_msg HBRUSH CtlColor(CDC* pDC, UINT nCtlColor);
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg void OnDestroy();

    UINT_PTR m_nTimerID = 0;
    COLORREF m_clrColorText;
    COLORREF m_clrBlinkText[2];
    BOOL m_bTextBlink = FALSE;
    int m_nTextPhase = 0;
    COLORREF m_clrBk;
    COLORREF m_clrBlinkBk[2];
    BOOL m_bBkBlink = FALSE;
    int m_nBkPhase = 0;
    CBrush m_brBk;
    CBrush m_brBlinkBk[2];
    CWnd* m_pNotifyWnd = nullptr;
    UINT m_nNotifyMsg = WM_USER;

    DECLARE_MESSAGE_MAP()
};
