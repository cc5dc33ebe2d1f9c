#pragma once
// CDlgZXGTip: the watchlist popup of a chart's watchlist button, in its least form: a goods in
// the watchlist is removed after the grid's delete confirmation; any other goods is added, and
// where the "added" note would stand (under the rectangle's top-left corner) is kept.
#include "platform/win/mfc/AfxWin.h"

class CDlgZXGTip
{
public:
    static CDlgZXGTip* GetInstance();

    // rcScreen: the chart's window on the screen, less its title row. 1 when the watchlist
    // changed.
    BOOL ShowForGoods(DWORD dwGoodsID, const CRect& rcScreen);

    // Where the last "added" note was placed; empty before any.
    const CRect& GetLastPlacement() const { return m_rcLast; }
    int GetAddCount() const { return m_nAdds; }
    int GetRemoveCount() const { return m_nRemoves; }

private:
    CDlgZXGTip() = default;
    CRect m_rcLast;
    int m_nAdds = 0;
    int m_nRemoves = 0;
};
