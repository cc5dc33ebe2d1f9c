#pragma once
// Asking the main window for another page from wherever the request starts: the page and its
// parameters travel with 2050 (WM_PELVAR_GOTOPAGE), which the main window answers later.
#include "platform/wqframe/Page.h"

// Posts 2050 with a heap map (or none) to the main window, which frees it; a post that fails
// (no main window) frees it here.
void PostGotoPage(const char* pszPage, PageParamMap* pParams);
