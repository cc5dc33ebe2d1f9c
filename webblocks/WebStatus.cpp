/*
 * Moves a web block's page aside while a status text stands in its place, and draws that text; the
 * device context gets its mode, font and colour back.
 */
#include "webblocks/WebStatus.h"

#include "core/base/ShellServices.h"

namespace webstatus
{

void PlacePage(CDHtmlDialog* pBrowser, CRect rc, const CRect& rcClient, bool bStatus)
{
    if (bStatus)
    {
        const int nHeight = rc.Height();
        // With a client bottom of 300 and a page 200 high, the page lands at 301 to 501.
        rc.top = rcClient.bottom + 1;
        rc.bottom = rc.top + nHeight;
    }
    pBrowser->MoveWindow(&rc, TRUE);
}

void DrawStatus(CDC* pDC, const CRect& rcClient, const CString& strStatus, const char* pszFont)
{
    if (strStatus.IsEmpty())
        return;
    CRect rc = rcClient;
    const int nOldMode = pDC->SetBkMode(TRANSPARENT);
    CFont* pOldFont = nullptr;
    if (CFont* pFont = GetSkinFont(pszFont))
        pOldFont = pDC->SelectObject(pFont);
    const COLORREF clrOld = pDC->SetTextColor(GetSkinColor("text"));
    pDC->DrawText(strStatus, &rc, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    pDC->SetTextColor(clrOld);
    if (pOldFont)
        pDC->SelectObject(pOldFont);
    pDC->SetBkMode(nOldMode);
}

} // namespace webstatus
