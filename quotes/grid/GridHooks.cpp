/*
 * Carries out the grid's row toolbar, watchlist and trade check operations, each of which can be
 * replaced by a function in one shared GridHooks object. A hook that is set takes over the whole
 * operation; without it, the watchlist functions work on the user's watchlist group and the trade
 * check passes. The toolbar used by default has no window and only records how it was called.
 */
#include "quotes/grid/GridHooks.h"

#include "core/groups/Group.h"
#include "core/groups/GroupFile.h"
#include "ui/dialogs/DlgTxt.h"

namespace gridhooks
{

// "不再提醒" ticked in the delete confirmation: no more asking until the program ends.
bool g_bNoDeleteReminder = false;

} // namespace gridhooks

BOOL CRecordingRowToolbar::CreatePopup(CWnd* pOwner)
{
    m_pOwner = pOwner;
    m_bVisible = FALSE;
    return TRUE;
}

// Showing again while visible counts as another show and overwrites the recorded stock, position
// and buttons.
void CRecordingRowToolbar::ShowAt(CWnd* pOwnerBlock, DWORD dwGoodsID, int x, int y,
                                  const std::vector<int>& arrButtons)
{
    m_pOwner = pOwnerBlock;
    m_bVisible = TRUE;
    m_dwGoodsID = dwGoodsID;
    m_pt = {x, y};
    m_arrButtons = arrButtons;
    ++m_nShows;
}

void CRecordingRowToolbar::HideIfMouseOutside()
{
    // Without a window the mouse is never inside it.
    if (m_bVisible)
        ++m_nHides;
    m_bVisible = FALSE;
}

GridHooks& GetGridHooks()
{
    static GridHooks s_hooks;
    return s_hooks;
}

std::unique_ptr<IGridRowToolbar> CreateGridRowToolbar()
{
    // A hook that returns null also ends in the recording toolbar, so the caller always gets an
    // object.
    if (GetGridHooks().createRowToolbar)
        if (std::unique_ptr<IGridRowToolbar> p = GetGridHooks().createRowToolbar())
            return p;
    return std::make_unique<CRecordingRowToolbar>();
}

BOOL IsInWatchlist(DWORD dwGoodsID)
{
    if (GetGridHooks().isInWatchlist)
        return GetGridHooks().isInWatchlist(dwGoodsID);
    return IsGoodsInGroup(GROUP_CATEGORY_USER, GROUP_NAME_WATCHLIST, dwGoodsID);
}

BOOL AddToWatchlist(DWORD dwGoodsID)
{
    if (GetGridHooks().addToWatchlist)
        return GetGridHooks().addToWatchlist(dwGoodsID);
    // Id 0, a stock already listed and a full list are all refused with FALSE, and nothing is
    // saved.
    if (dwGoodsID == 0 || IsGoodsInGroup(GROUP_CATEGORY_USER, GROUP_NAME_WATCHLIST, dwGoodsID))
        return FALSE;
    CArray<DWORD, DWORD> arrIDs;
    GetGroupGoodsIds(GROUP_CATEGORY_USER, GROUP_NAME_WATCHLIST, arrIDs);
    if (arrIDs.GetSize() >= GROUP_MAX_GOODS)
        return FALSE;
    arrIDs.Add(dwGoodsID);
    return SaveGroupIds(GROUP_CATEGORY_USER, GROUP_NAME_WATCHLIST, arrIDs);
}

BOOL RemoveFromWatchlist(DWORD dwGoodsID, int nFlag)
{
    // nFlag matters only to the hook; the group file removal does not use it.
    if (GetGridHooks().removeFromWatchlist)
        return GetGridHooks().removeFromWatchlist(dwGoodsID, nFlag);
    return RemoveGoodsFromGroupFile(GROUP_CATEGORY_USER, GROUP_NAME_WATCHLIST, dwGoodsID);
}

int ConfirmWatchlistDelete()
{
    if (GetGridHooks().confirmWatchlistDelete)
        return GetGridHooks().confirmWatchlistDelete();
    if (gridhooks::g_bNoDeleteReminder)
        return 1;
    int nNoRemind = 0;
    const int nResult = ShowDlgTxt("提示", "确认从自选股中删除该股票吗？",
                                   CDlgTxt::TYPE_OK_CANCEL_CHECK, &nNoRemind);
    // The tick counts only together with OK: ticking it and then cancelling deletes nothing and
    // asks again next time.
    if (nResult != IDOK)
        return 0;
    if (nNoRemind)
        gridhooks::g_bNoDeleteReminder = true;
    return 1;
}

BOOL CheckUserTrade(const CUserTradeData& trade, CString& strMessage)
{
    if (GetGridHooks().checkTrade)
        return GetGridHooks().checkTrade(trade, strMessage);
    // The message is emptied so that text left from an earlier check does not stay with a passing
    // result.
    strMessage.Empty();
    return TRUE;
}

void ResetWatchlistDeleteReminder()
{
    gridhooks::g_bNoDeleteReminder = false;
}
