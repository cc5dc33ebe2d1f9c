#pragma once
// CSplitterLineGridArrow ("splitterlinegridarrow"): a splitter line beside a quote grid that
// marks the grid's selected row with an arrow at the row's height; -1 hides the arrow.
#include "platform/wqframe/Page.h"

class CImage;

class CSplitterLineGridArrow : public CSplitterLine
{
public:
    CSplitterLineGridArrow(CPage* pPage, CPageItem* pItem);

    void Draw(CDC* pDC) override;
    void OnSkinChanged() override;
    // y in screen coordinates (made the page window's client y), or -1 to hide the arrow; the
    // line is drawn again.
    void SetArrowY(int y);
    int GetArrowY() const { return m_nArrowY; }

    int m_nArrowY = -1;
    CImage* m_pArrow = nullptr;
    CImage* m_pBack = nullptr;
};

CSplitterLine* NewSplitterLineGridArrow(CPage* pPage, CPageItem* pItem);
