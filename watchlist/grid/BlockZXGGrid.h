#pragma once
// CBlockZXGGrid: the quote grid of the user's watchlist ("blockzxggrid"). Besides the quote
// grid it shows per row whether the goods has an alarm, notes or a trade plan (the mark column,
// a click opens the matching dialog), keeps the user's order (rows dragged into place, sent to
// the cloud as "orderzxg~"; the name column's title brings that order back), removes the
// selected goods with the Delete key after CDlgZXGDelAlarm, and reloads when the watchlist
// (3175) or the alarm records (3179) change.
#include "quotes/grid/BlockGrid.h"

#include <set>
#include <vector>

// The mark column and the column whose title restores the user's order (as field ids).
constexpr short ZXG_MARK_FIELD = static_cast<short>(55543);
constexpr short ZXG_ORDER_FIELD = static_cast<short>(65535);

// The row toolbar's buy and sell, passed on to the page (goods id / 1 buy, 2 sell).
#define WM_ZXG_TRADE 3093
// The trade-plan mark clicked: the page opens the goods' chart with its plan (goods id / 0).
#define WM_ZXG_OPEN_PLAN 3062
// The alarm records changed.
#define WM_ZXG_ALARMS_CHANGED 3179

// Icons of the marks.
#define IDI_ZXG_MARK_ALARM 360
#define IDI_ZXG_MARK_NOTE 361
#define IDI_ZXG_MARK_PLAN 636

class CBlockZXGGrid : public CBlockGrid
{
public:
    enum
    {
        MARK_ALARM = 1,
        MARK_NOTE = 2,
        MARK_PLAN = 4,
    };
    static constexpr int kMarkSize = 12;
    static constexpr int kMarkStep = 15;

    CBlockZXGGrid(CPage* pPage, CPageItem* pItem);
    ~CBlockZXGGrid() override;

    BOOL PreTranslateMessage(MSG* pMsg) override;
    void OnSkinChanged() override;
    LRESULT DoMessage(UINT nMsg, WPARAM wParam, LPARAM lParam) override;
    BOOL HandleKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags) override;
    void AdjustCellColor(int nFieldID, DWORD dwGoodsID, CFieldValueText& text) override;
    BOOL OnRequestGridData(CDS_GridData* pRequest) override;
    // The rows, and their marks with them.
    void SetRows(const CArray<CGoods*, CGoods*>& arrGoods) override;
    void OnSockDataRefreshed(CNetworkData* pData) override;

    void DrawCell(CGridUI*, CDC* pDC, int nRow, int nCol, int l, int t, int r, int b) override;
    void OnSelectRow(CGridUI*, int nRow, int nCol, int x, int y) override;
    void OnClickTitle(CGridUI*, int nCol, int x, int y) override;
    void OnMoveColumn(CGridUI*, int nFrom, int nTo) override;
    void OnMoveRow(CGridUI*, int nFrom, int nTo) override;

    // Whether the block shows the group "自选股" of "自定义板块".
    BOOL IsWatchlistGroup() const;
    // The watchlist taken again from its file, in the user's order when wParam is 0.
    void ReloadWatchlist(WPARAM wParam);
    // The marks of every row again (the trade plans read again from their store).
    void RebuildMarks();
    // The hit boxes of the mark cell of a page row: alarm, note, plan (empty when unmarked).
    void GetMarkBoxes(int nPageRow, int nCol, RECT boxes[3]) const;
    // The order text of the group's goods ("sh600000~0|sz000001~1"), the dragged goods marked 1;
    // goods outside markets 0 and 1 and of kinds 5 and 6 are left out.
    CString BuildOrderText(DWORD dwDragged) const;

    std::vector<WORD> m_arrMarks;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    // The row toolbar's alarm, note and trade buttons; TRUE when taken.
    BOOL OnZXGToolbarMessage(UINT nMsg, WPARAM wParam, LPARAM lParam);
    // The marks from the records held, the plans from the set read last.
    void RebuildMarksFromRecords();
    void ReadPlanGoods();
    void RunAlarmDialog(DWORD dwGoodsID);
    void RunNoteDialog(DWORD dwGoodsID);

    // The goods with a trade plan: read from their store when the watchlist or the records
    // change, not at every quote reply.
    std::set<DWORD> m_planGoods;
};

// The creator of the page factory ("blockzxggrid").
CBlockWnd* NewBlockZXGGrid(CPage* pPage, CPageItem* pItem);

// The delete confirmation of the grids: nonzero for go on. Asks with CDlgZXGDelAlarm unless its
// "不再提醒" was ticked (kept with the settings across runs).
int ConfirmZXGGridDelete();
