#pragma once
// CViewBackgroundPainter: the background behind and between the pages, in the skin's background
// colour; the page host view tells it its size and skin changes.
#include "platform/win/mfc/AfxWin.h"

class CViewBackgroundPainter
{
public:
    static CViewBackgroundPainter* getInstance();
    void Resize(int cx, int cy, CWnd* pView);
    void OnSkinChanged();
    // Fills rc of a DC with the background.
    void Fill(CDC* pDC, const CRect& rc);
    COLORREF GetColor();
    CSize GetSize() const { return m_size; }

private:
    CViewBackgroundPainter() = default;
    CSize m_size;
    HWND m_hView = nullptr;
    COLORREF m_clr = CLR_INVALID;
};
