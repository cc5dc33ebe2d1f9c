#include "shell/frame/BlockBlank.h"

#include "platform/wqframe/ViewBackgroundPainter.h"

IMPLEMENT_DYNAMIC(CBlockBlank, CBlockWnd)

void CBlockBlank::Draw(CDC* pDC)
{
    // Nothing of its own: a block window has a picture of its own, so the page's background is
    // painted here to show through.
    CRect rc;
    GetClientRect(&rc);
    CViewBackgroundPainter::getInstance()->Fill(pDC, rc);
}
