#pragma once
// The quote grid's seams to the libraries above it, one group per library that fills it: the
// watchlist (membership, adding and removing a goods, the delete confirmation and the row toolbar)
// and the positions (the check of a simulated buy). Each library registers its group as one
// piece. Each member the program leaves empty has a stand-in here: the watchlist calls act on the
// group file "自选股" of "自定义板块", the confirmation is the program's message box with its
// "不再提醒" check box, the row toolbar is a null toolbar (no window, shows nothing), and every
// trade passes the check.
#include "core/base/UserTradeData.h"
#include "platform/win/mfc/AfxWin.h"
#include "platform/win/base/String.h"

#include <functional>
#include <memory>
#include <vector>

// Buttons of the watchlist row toolbar, in the numbers the toolbar knows them by.
enum
{
    ROWTOOL_ALARM = 1,
    ROWTOOL_NOTE = 2,
    ROWTOOL_ADD = 3,
    ROWTOOL_DELETE = 4,
    ROWTOOL_BUY = 5,
    ROWTOOL_SELL = 6,
};

// Messages a toolbar button posts to its owner block (goods id in wParam).
#define WM_ZXG_TOOL_ALARM 34273
#define WM_ZXG_TOOL_NOTE 34274
#define WM_ZXG_TOOL_DELETE 34275
#define WM_ZXG_TOOL_ADD 34277
#define WM_ZXG_TOOL_TRADE 34279

// The refusal of a simulated buy during a holding period.
#define TRADE_REFUSED_HOLDING "出货期间不允许买入"

// The watchlist row toolbar: a popup over a grid row with buttons for the row's goods.
class IGridRowToolbar
{
public:
    virtual ~IGridRowToolbar() = default;
    // Makes it, hidden, for an owner window.
    virtual BOOL CreatePopup(CWnd* pOwner) = 0;
    virtual void LoadSkin() = 0;
    // Shows the buttons in the order given for a goods, placed at a screen point.
    virtual void ShowAt(CWnd* pOwnerBlock, DWORD dwGoodsID, int x, int y,
                        const std::vector<int>& arrButtons) = 0;
    // Hides it and forgets its owner unless the mouse cursor is inside it.
    virtual void HideIfMouseOutside() = 0;
    // Hides it and forgets its owner wherever the cursor is: its grid went out of view.
    virtual void Dismiss() = 0;
};

struct GridSeams
{
    // Watchlist, alarms and cloud sync.
    struct Watchlist
    {
        // The row toolbar of a grid block, made with the block's window.
        std::function<std::unique_ptr<IGridRowToolbar>()> createRowToolbar;
        std::function<BOOL(DWORD dwGoodsID)> contains;
        // Nonzero when the goods was added or removed.
        std::function<BOOL(DWORD dwGoodsID)> add;
        std::function<BOOL(DWORD dwGoodsID, int nFlag)> remove;
        // The delete confirmation run modally: 1 for "确定".
        std::function<int()> confirmDelete;
    } watchlist;

    // Positions, brokers and trade plans.
    struct Positions
    {
        // Nonzero when the trade would be accepted; otherwise strMessage tells why.
        std::function<BOOL(const CUserTradeData& trade, CString& strMessage)> checkTrade;
    } positions;
};

// The one set of the process.
GridSeams& GetGridSeams();

// Every member of every group by its name ("grid.watchlist.contains") and whether it is set.
void ForEachGridSeam(const std::function<void(const char* pszName, bool bSet)>& visit);

// The calls through the seams, or through their stand-ins.
std::unique_ptr<IGridRowToolbar> CreateGridRowToolbar();
BOOL IsInWatchlist(DWORD dwGoodsID);
BOOL AddToWatchlist(DWORD dwGoodsID);
BOOL RemoveFromWatchlist(DWORD dwGoodsID, int nFlag);
int ConfirmWatchlistDelete();
BOOL CheckUserTrade(const CUserTradeData& trade, CString& strMessage);

// The stand-in confirmation's memory of a ticked "不再提醒" (for this run of the program).
void ResetWatchlistDeleteReminder();
