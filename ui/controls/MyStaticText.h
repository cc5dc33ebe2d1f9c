#pragma once
// CMyStaticText: a static text with an optional icon, a hover colour, a shadow and an underline,
// that tells its parent when pressed (WM_MYSTATIC_CLICKED). CMyButtonText: a button that tells
// its parent of clicks of styles with bit 0x2 (WM_MYBUTTON_CHECK_CLICKED) or bit 0x4
// (WM_MYBUTTON_RADIO_CLICKED) and can be transparent.
#include "ui/controls/MyScrollWnd.h"

// Style flags of CMyStaticText.
enum
{
    MST_UNDERLINE = 0x01,
    MST_VCENTER = 0x02,
    MST_BOTTOM = 0x04,
    MST_SHADOW = 0x08,
    MST_ALWAYS_HOVER = 0x10,
    MST_TRACK_HOVER = 0x20,
    MST_LARGE_ICON = 0x40,
    MST_HCENTER = 0x80
};

// Background colours with a meaning of their own.
constexpr COLORREF MST_BACK_NONE = 0xFF00FF;
constexpr COLORREF MST_BACK_FROM_DC = 0xFF01FF;

class CMyStaticText : public CStaticExt
{
    DECLARE_DYNAMIC(CMyStaticText)
public:
    CMyStaticText(COLORREF clrNormal, COLORREF clrHover, UINT nStyle,
                  COLORREF clrBack = MST_BACK_NONE);
    ~CMyStaticText() override;

    // The icon is owned from now on; null or -1: none.
    void SetIcon(HICON hIcon);
    void SetDisabledColor(COLORREF clr) { m_clrDisabled = clr; }
    // On: the skinned static's background is drawn first.
    void SetBaseDrawing(BOOL bOn) { m_bBaseDrawing = bOn; }
    BOOL IsHovered() const { return m_bHovered; }
    COLORREF GetBackColor() const { return m_clrBack; }

protected:
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg void OnMouseMove(UINT nFlags, CPoint point);
    afx_msg void OnMouseLeave();
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);

    COLORREF m_clrNormal;
    COLORREF m_clrHover;
    UINT m_nStyle;
    COLORREF m_clrDisabled = 0x606060;
    COLORREF m_clrBack;
    HICON m_hIcon = nullptr;
    BOOL m_bTracking = FALSE;
    BOOL m_bHovered = FALSE;
    BOOL m_bBaseDrawing = FALSE;

    DECLARE_MESSAGE_MAP()
};

class CMyButtonText : public CButton
{
    DECLARE_DYNAMIC(CMyButtonText)
public:
    explicit CMyButtonText(const CString& strText = CString(), COLORREF clrBack = MST_BACK_NONE);

    CString m_strText;
    COLORREF m_clrBack;

protected:
    afx_msg HBRUSH CtlColor(CDC* pDC, UINT nCtlColor);
    afx_msg void OnClicked();

    DECLARE_MESSAGE_MAP()
};
