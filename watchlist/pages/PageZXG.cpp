#include "watchlist/pages/PageZXG.h"

#include "watchlist/dialogs/DlgZXGAddTemplate.h"

#include <new>

CPage* CPageZXG::Create()
{
    return new (std::nothrow) CPageZXG;
}

LRESULT CPageZXG::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_ZXG_ADD_STOCKS)
    {
        CDlgZXGAddTemplate dialog(this);
        dialog.DoModal();
        return 0;
    }
    return CPage::WindowProc(message, wParam, lParam);
}
