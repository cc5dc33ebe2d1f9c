/*
 * Switches a goods in or out of the watchlist through one shared object, which counts the changes
 * that succeeded.
 */
#include "chart/blocks/DlgZXGTip.h"

#include "quotes/grid/GridSeams.h"

CDlgZXGTip* CDlgZXGTip::GetInstance()
{
    static CDlgZXGTip tip;
    return &tip;
}

BOOL CDlgZXGTip::ShowForGoods(DWORD dwGoodsID, const CRect& rcScreen)
{
    if (dwGoodsID == 0)
        return FALSE;
    if (IsInWatchlist(dwGoodsID))
    {
        // The question comes first; a refusal or a failed removal leaves the counters alone.
        if (ConfirmWatchlistDelete() != 1 || !RemoveFromWatchlist(dwGoodsID, 1))
            return FALSE;
        ++m_nRemoves;
        return TRUE;
    }
    if (!AddToWatchlist(dwGoodsID))
        return FALSE;
    ++m_nAdds;
    m_rcLast = CRect(rcScreen.left, rcScreen.top, rcScreen.left + 200, rcScreen.top + 60);
    return TRUE;
}
