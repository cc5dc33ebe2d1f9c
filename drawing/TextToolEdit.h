#pragma once
// CTextToolEdit: the small in-place box in which a text note placed on a K-line chart is typed.
// A multi-line edit child of the chart with a grey prompt while it is empty, a 40-byte limit
// (20 double-byte characters) and a three-line frame the chart paints around it. It tells the
// chart the end of editing with the notice below: wParam 0 commits (Enter, loss of focus),
// 1 cancels (Esc). One program-wide object; its window exists only while a note is typed.
#include "platform/win/mfc/AfxWin.h"

// The end-of-editing notice to the chart.
constexpr UINT WM_TEXT_TOOL_EDIT_ENDED = 34151;

class CTextToolEdit : public CEdit
{
    DECLARE_DYNAMIC(CTextToolEdit)
public:
    static constexpr UINT kControlId = 370;
    static constexpr int kTextLimit = 40;
    static constexpr COLORREF kTextColor = 0x040404;

    static CTextToolEdit* GetInstance();

    CTextToolEdit();
    ~CTextToolEdit() override;

    // A hidden child of the chart in rect with the caret shown at once; false without a chart
    // window.
    bool Create(CWnd* pChart, const RECT& rect);
    // The colours again from the skin.
    virtual void ApplySkin();
    // The frame around the box, in the chart's coordinates, while the box is visible.
    void DrawBorder(CDC* pDC, CWnd* pChart);

    COLORREF GetFrameColor() const { return m_clrFrame; }
    COLORREF GetBackColor() const { return m_clrBack; }
    COLORREF GetBorderColor() const { return m_clrBorder; }
    bool IsPromptShown() const { return m_bPromptShown; }
    CWnd* GetOwnerChart() const { return m_pOwner; }

    // The border colour of a background: 50 darker when every channel is at least 96, else 50
    // lighter with channels of 206 and more at 255.
    static COLORREF MakeBorderColor(COLORREF clrBack);
    // The prompt shown while the box is empty.
    static const char* GetPromptText();

protected:
    afx_msg void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags);
    afx_msg void OnKillFocus(CWnd* pNewWnd);
    afx_msg void OnPaint();
    afx_msg HBRUSH CtlColor(CDC* pDC, UINT nCtlColor);

    void PostNotice(WPARAM wParam);

    CWnd* m_pOwner = nullptr;
    UINT m_nNotice = WM_TEXT_TOOL_EDIT_ENDED;
    COLORREF m_clrText = kTextColor;
    COLORREF m_clrFrame = 0;
    COLORREF m_clrBack = 0;
    COLORREF m_clrBorder = 0;
    CBrush m_brBack;
    bool m_bPromptShown = false;
    CFont m_font;

    DECLARE_MESSAGE_MAP()
};
