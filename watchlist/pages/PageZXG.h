#pragma once
// CPageZXG: the watchlist home page "page_zxg". Its layout brings a tab strip ("mytab1", tab
// control "zxggridtab"), the lists under the tabs ("mygrid11" the watchlist, "mygrid12" the
// recently viewed goods, "mygrid13"), the small chart header, minute and K-line charts of the
// selected goods (item groups 1000 and 1001), its capital flows and news, and the grid-arrow
// splitter "vline"; every block is optional. The page wires them: a selected row sets the goods
// of the charts and the news, a double click opens the chart page, tabs switch item groups, and
// the blocks' buttons open the add-stocks dialog, the multi-chart page, the trade dialogs and the
// user center.
#include "platform/wqframe/Page.h"

class CBlockGrid;
class CBlockTab;

// Messages the page handles (wParam / lParam).
constexpr UINT WM_ZXG_TAB_SELECTED = 3059;      // tab control / group id
constexpr UINT WM_ZXG_ADD_STOCKS = 3060;        // - / -
constexpr UINT WM_ZXG_OPEN_MULTIVIEW = 3061;    // - / -
constexpr UINT WM_ZXG_OPEN_WITH_PLAN = 3062;    // goods id / -
constexpr UINT WM_ZXG_SET_DATATYPE = 3063;      // data type / period
constexpr UINT WM_ZXG_CHART_VARIANT = 1054;     // 1 minute, 2 day K-line
constexpr UINT WM_ZXG_OPEN_CHART_NOSYNC = 3027; // goods id / -
constexpr UINT WM_ZXG_RUN_TRADE = 3093;         // goods id / 1 buy, 2 sell
constexpr UINT WM_ZXG_TRADE_HISTORY = 3094;     // - / -
constexpr UINT WM_ZXG_TO_INCOME = 3095;         // passed on to "blockshouyi"
constexpr UINT WM_ZXG_USER_CENTER = 3096;       // - / -

class CPageZXG : public CPage
{
    DECLARE_DYNAMIC(CPageZXG)
public:
    static CPage* Create();

    BOOL CreatePage(CWnd* pParent, const CString& strLayoutPath) override;
    void SetParams(const PageParamMap& params) override;
    // The page follows its own lists: a goods picked elsewhere changes nothing here.
    int SetGoods(DWORD) override { return 0; }
    int OnInputHotKey(const CString& strCode) override;
    // The context's goods and group become those of the list the user sees.
    virtual void SyncContextFromGrid();

    const CString& GetCurrentTab() const { return m_strTab; }

    // The news type of a goods: 701 indices, 805 blocks, 700 stocks.
    static int NewsTypeOf(DWORD dwGoodsID);

    // The user center's page for the page's help (3096 and the first view of group 103).
    static CString UserCenterHelpAddress();

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    // Shows the user center at the address (modal over the main window).
    virtual void ShowUserCenterPage(const CString& strAddress);

private:
    void OnTabSelected(WPARAM wParam, int nGroup);
    void RefreshRecent();
    void OnSelGoods(DWORD dwGoodsID);
    void OnOpenChart(DWORD dwGoodsID, BOOL bSync);
    void OnOpenWithPlan(DWORD dwGoodsID);
    void OnChartVariant(int n);
    void OnOpenMultiView();
    void OnArrow(int y);
    void OnNewsTitleActivated(WPARAM wParam);
    void OnRunTrade(DWORD dwGoodsID, int nDirection);
    CBlockTab* TabBlock() const;
    CBlockGrid* Grid(const char* pszName) const;

    CString m_strTab = "zxg";
};
