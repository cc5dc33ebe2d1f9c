#pragma once
// CBlockBlank: the block of names the factory does not know; it shows only the background.
#include "platform/wqframe/Page.h"

class CBlockBlank : public CBlockWnd
{
    DECLARE_DYNAMIC(CBlockBlank)
public:
    CBlockBlank(CPage* pPage, CPageItem* pItem) : CBlockWnd(pPage, pItem) {}
    void Draw(CDC* pDC) override;
};
