#pragma once
// The status a web block shows in place of its page while it loads or has nothing to show.
#include "platform/web/DHtmlDialog.h"

namespace webstatus
{

// Puts the page at rc; while a status shows, out of sight below the client area at the same
// size, so that the page keeps laying out.
void PlacePage(CDHtmlDialog* pBrowser, CRect rc, const CRect& rcClient, bool bStatus);
// Draws the status centred on one line over the client area in the skin's text colour.
void DrawStatus(CDC* pDC, const CRect& rcClient, const CString& strStatus, const char* pszFont);

} // namespace webstatus
