/*
 * Gives the grid its row toolbar, watchlist and trade check operations through functions that
 * other code can set in one shared GridSeams object. Each call looks its function up afresh, so
 * one set later takes effect from the next call. While a function is unset, a built-in path serves
 * instead: the watchlist group on disk, a confirmation dialog, a toolbar that does nothing, or a
 * trade check that passes. ForEachGridSeam reports which functions are set.
 */
#include "quotes/grid/GridSeams.h"

#include "core/groups/Group.h"
#include "core/groups/GroupFile.h"
#include "ui/dialogs/DlgTxt.h"

namespace gridseams
{

// "不再提醒" ticked in the delete confirmation: no more asking until the program ends.
bool g_bNoDeleteReminder = false;

// The toolbar while the watchlist gives none: no window, nothing shown.
class CNullRowToolbar final : public IGridRowToolbar
{
public:
    // Reports success although no window is made, so a caller that checks the result carries on as
    // usual.
    BOOL CreatePopup(CWnd*) override { return TRUE; }
    void LoadSkin() override {}
    void ShowAt(CWnd*, DWORD, int, int, const std::vector<int>&) override {}
    void HideIfMouseOutside() override {}
    void Dismiss() override {}
};

// Every member is a std::function, all of one size: a member added to a group and not listed
// below fails here.
static_assert(sizeof(GridSeams::Watchlist) == 5 * sizeof(std::function<void()>));
static_assert(sizeof(GridSeams::Positions) == 1 * sizeof(std::function<void()>));
// The total, 5 + 1 = 6, also catches a whole new group, which the two checks above would miss.
static_assert(sizeof(GridSeams) == 6 * sizeof(std::function<void()>));

} // namespace gridseams

GridSeams& GetGridSeams()
{
    static GridSeams s_seams;
    return s_seams;
}

// Builds the name from the arguments, so watchlist and add give "grid.watchlist.add". It relies on
// variables called seams and visit where it is used, and converting the function to bool tells
// whether it is set without calling it.
#define PELVAR_GRID_SEAM(group, member)                                                            \
    visit("grid." #group "." #member, static_cast<bool>(seams.group.member))

void ForEachGridSeam(const std::function<void(const char* pszName, bool bSet)>& visit)
{
    const GridSeams& seams = GetGridSeams();
    PELVAR_GRID_SEAM(watchlist, createRowToolbar);
    PELVAR_GRID_SEAM(watchlist, contains);
    PELVAR_GRID_SEAM(watchlist, add);
    PELVAR_GRID_SEAM(watchlist, remove);
    PELVAR_GRID_SEAM(watchlist, confirmDelete);
    PELVAR_GRID_SEAM(positions, checkTrade);
}

#undef PELVAR_GRID_SEAM

std::unique_ptr<IGridRowToolbar> CreateGridRowToolbar()
{
    // The reference avoids copying the function. If it returns null, control falls through to the
    // toolbar that does nothing, so the result is never null.
    if (const auto& create = GetGridSeams().watchlist.createRowToolbar)
        if (std::unique_ptr<IGridRowToolbar> p = create())
            return p;
    return std::make_unique<gridseams::CNullRowToolbar>();
}

BOOL IsInWatchlist(DWORD dwGoodsID)
{
    if (const auto& contains = GetGridSeams().watchlist.contains)
        return contains(dwGoodsID);
    return IsGoodsInGroup(GROUP_CATEGORY_USER, GROUP_NAME_WATCHLIST, dwGoodsID);
}

BOOL AddToWatchlist(DWORD dwGoodsID)
{
    if (const auto& add = GetGridSeams().watchlist.add)
        return add(dwGoodsID);
    // Checked before the list is read, so id 0 or a stock already present returns FALSE without a
    // save.
    if (dwGoodsID == 0 || IsGoodsInGroup(GROUP_CATEGORY_USER, GROUP_NAME_WATCHLIST, dwGoodsID))
        return FALSE;
    CArray<DWORD, DWORD> arrIDs;
    GetGroupGoodsIds(GROUP_CATEGORY_USER, GROUP_NAME_WATCHLIST, arrIDs);
    // A list already holding GROUP_MAX_GOODS entries takes no more; one entry below that, the new
    // stock still fits at the end.
    if (arrIDs.GetSize() >= GROUP_MAX_GOODS)
        return FALSE;
    arrIDs.Add(dwGoodsID);
    return SaveGroupIds(GROUP_CATEGORY_USER, GROUP_NAME_WATCHLIST, arrIDs);
}

BOOL RemoveFromWatchlist(DWORD dwGoodsID, int nFlag)
{
    if (const auto& remove = GetGridSeams().watchlist.remove)
        return remove(dwGoodsID, nFlag);
    return RemoveGoodsFromGroupFile(GROUP_CATEGORY_USER, GROUP_NAME_WATCHLIST, dwGoodsID);
}

int ConfirmWatchlistDelete()
{
    if (const auto& confirm = GetGridSeams().watchlist.confirmDelete)
        return confirm();
    // Once the reminder is off, the answer is 1 without a dialog, until
    // ResetWatchlistDeleteReminder turns it on again. A confirmDelete function that is set
    // bypasses this flag.
    if (gridseams::g_bNoDeleteReminder)
        return 1;
    int nNoRemind = 0;
    const int nResult = ShowDlgTxt("提示", "确认从自选股中删除该股票吗？",
                                   CDlgTxt::TYPE_OK_CANCEL_CHECK, &nNoRemind);
    // Anything but OK returns here, before the tick is looked at, so a cancelled dialog cannot
    // silence later ones.
    if (nResult != IDOK)
        return 0;
    if (nNoRemind)
        gridseams::g_bNoDeleteReminder = true;
    return 1;
}

BOOL CheckUserTrade(const CUserTradeData& trade, CString& strMessage)
{
    if (const auto& check = GetGridSeams().positions.checkTrade)
        return check(trade, strMessage);
    strMessage.Empty();
    return TRUE;
}

void ResetWatchlistDeleteReminder()
{
    gridseams::g_bNoDeleteReminder = false;
}
