#pragma once
// CMyColorButton: an owner-drawn swatch button showing a colour in a black frame, with an
// optional sample "Ａ" in a colour that stands out from it.
#include "platform/win/mfc/AfxWin.h"

class CMyColorButton : public CButton
{
    DECLARE_DYNAMIC(CMyColorButton)
public:
    CMyColorButton() = default;

    void SetColor(COLORREF clr)
    {
        m_clrColor = clr;
        if (::IsWindow(m_hWnd))
            Invalidate(FALSE);
    }
    COLORREF GetColor() const { return m_clrColor; }
    void ShowSample(BOOL bShow) { m_bShowSample = bShow; }

    void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override;
    // The colour the sample letter is drawn in: black on the middle grey, where the complement
    // would be the same grey, else the complement.
    static COLORREF GetSampleColor(COLORREF clr);

protected:
    COLORREF m_clrColor = 0;
    BOOL m_bShowSample = FALSE;
};
