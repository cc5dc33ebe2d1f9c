#pragma once
// CPageZXG: the watchlist home page "page_zxg", a page of its layout's blocks that also runs the
// add-stocks dialog on message 3060 (its login strip's button and the page's command).
#include "platform/wqframe/Page.h"

// Posted to the watchlist page: open the add-stocks dialog.
constexpr UINT WM_ZXG_ADD_STOCKS = 3060;

class CPageZXG : public CPage
{
public:
    static CPage* Create();

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};
