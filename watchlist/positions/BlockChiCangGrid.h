#pragma once
// CBlockChiCangGrid: the quote grid of the positions view ("blockchicanggrid"): one row per held
// stock with the quote columns of its column file and five columns computed from the holding
// (market value, shares, cost, gain in percent and in yuan), a trade-plan mark and the name
// column whose row toolbar offers sell and buy. The rows follow the trade store (3180); a sort
// by a computed column is made here and sent as an explicit list, any other by the server.
#include "core/base/UserTradeData.h"
#include "quotes/grid/BlockGrid.h"

#include <map>
#include <vector>

// Column ids of the computed columns, the plan mark and the operations (name) column.
constexpr short CHICANG_FIELD_VALUE = -8204;
constexpr short CHICANG_FIELD_SHARES = -8203;
constexpr short CHICANG_FIELD_COST = -8202;
constexpr short CHICANG_FIELD_GAIN_PERCENT = -8201;
constexpr short CHICANG_FIELD_GAIN = -8200;
constexpr short CHICANG_FIELD_PLAN = -9993;

// The holdings changed (wParam 1: the store was synchronised; lParam 0: the sort is reset).
#define WM_CHICANG_CHANGED 3180
// Fresh quotes of the held stocks arrived: the page passes it on to the profit chart.
#define WM_CHICANG_QUOTES 3095
// The row toolbar's buy or sell, passed on to the page (goods id / 1 buy, 2 sell).
#define WM_CHICANG_TRADE 3093
// The plan mark clicked (goods id / 0).
#define WM_CHICANG_OPEN_PLAN 3062
// A trade plan or the watchlist changed.
#define WM_CHICANG_PLANS_CHANGED 3179
// The goods shown when the grid has no row: the CSI 300.
constexpr DWORD CHICANG_EMPTY_GOODS = 300;

class CBlockChiCangGrid : public CBlockGrid
{
public:
    enum
    {
        FLAG_PLAN = 4,
    };
    static constexpr int kPlanIconSize = 12;

    CBlockChiCangGrid(CPage* pPage, CPageItem* pItem);
    ~CBlockChiCangGrid() override;

    void SetParamers(const PageParamMap& params) override;
    LRESULT DoMessage(UINT nMsg, WPARAM wParam, LPARAM lParam) override;
    BOOL HandleKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags) override;
    void OnSkinChanged() override;
    void Draw(CDC* pDC) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;

    BOOL OnRequestGridData(CDS_GridData* pRequest) override;
    void NotifySelGoods() override;
    void OnSockDataRefreshed(CNetworkData* pData) override;

    void DrawCell(CGridUI*, CDC* pDC, int nRow, int nCol, int l, int t, int r, int b) override;
    void OnHoverCell(CGridUI*, int nPageRow, int nCol, int x, int y) override;
    void OnSelectRow(CGridUI*, int nRow, int nCol, int x, int y) override;
    void OnClickTitle(CGridUI*, int nCol, int x, int y) override;
    void OnMoveColumn(CGridUI*, int nFrom, int nTo) override;
    void OnMoveRow(CGridUI*, int, int) override {}

    // The rows again from the trade store, in the order of the sort column.
    void RebuildRows();
    // The plan flag of every row again.
    void RefreshPlanFlags();

    // A computed column's value for a holding and its goods (price: latest, else previous
    // close); 0 for another column.
    static double ComputedValue(short nField, const CChiCangData& holding, const CGoods& goods);
    static bool IsComputedField(short nField) { return nField >= -8204 && nField <= -8200; }
    // A computed column's text.
    static CString ComputedText(short nField, double dValue);
    // The buttons of the row toolbar for a goods: sell, and buy unless the goods is in its
    // selling phase.
    static std::vector<int> ToolbarButtons(DWORD dwGoodsID);

    std::map<DWORD, CChiCangData> m_holdings;
    std::vector<WORD> m_arrFlags;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void OnHoldingsChanged(WPARAM wParam, LPARAM lParam);
    void DrawEmptyView(CDC* pDC);
    // The column's field id; 0 outside the columns.
    short FieldOf(int nCol) const;
};

// The creator of the page factory ("blockchicanggrid").
CBlockWnd* NewBlockChiCangGrid(CPage* pPage, CPageItem* pItem);
