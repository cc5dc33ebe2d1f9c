#pragma once
// CPageHangQing ("page_hangqing"): the market-wide quote lists. A head tab strip ("mytab")
// chooses one of four group tabs (101 stocks, 102 boards, 103 main force, 104 indices), each
// with its sub-tab strip ("sys_tab", "bk_tab", "zl_tab", "zs_tab") whose items choose the board
// that the tab's grid ("hq_grid_201" to "hq_grid_204") shows; beside them the related boards or
// the selected board's members, a small chart area (item groups 1000 minute, 1001 day-K), a
// news list and the splitter "vline" whose arrow marks the selected row. The page follows the
// selected goods, opens the chart and the multi-chart pages and answers the quote-list hot-key
// codes ("60", "61", "63", "69", "6/", "1", "3", "9", "/").
#include "platform/wqframe/Page.h"

#include <map>

class CBlockGrid;
class CBlockTab;
class CTabUI;

// Messages the page handles (wParam, lParam).
#define WM_HQ_HEADTAB_CHANGED 3059 // sending tab control, group tab id
#define WM_HQ_SUBTAB_CHANGED 3249  // sending tab control, type * 10 + item
#define WM_HQ_OPEN_MULTIVIEW 3061  // -, -
#define WM_HQ_CHART_VARIANT 1054   // 1 minute, 2 day-K
#define WM_HQ_SET_DATATYPE 3063    // data type, period
#define WM_HQ_OPEN_CHART 3027      // goods id, 0
#define WM_HQ_OPEN_GOODS_F10 3082  // goods id, F10 section
#define WM_HQ_OPEN_DIAGNOSIS 3602  // goods id, stock doctor tab group

// The board of a sub-tab item: the fixed tables of types 201 to 204, items numbered from 1.
// FALSE for a type without a table or an item outside it.
BOOL GetSystemTabGroup(int nType, int nItem, CString& strCategory, CString& strName);

class CPageHangQing : public CPage
{
    DECLARE_DYNAMIC(CPageHangQing)
public:
    CPageHangQing();
    ~CPageHangQing() override = default;

    BOOL CreatePage(CWnd* pParent, const CString& strLayoutPath) override;
    void SetParams(const PageParamMap& params) override;
    int OnInputHotKey(const CString& strCode) override;
    // A goods picked in the code box: the blocks follow it, and the answer 0 lets the chart page
    // open it, as on every page that shows lists rather than one goods.
    int SetGoods(DWORD dwGoodsID) override;

    // The context's current goods and goods group become those of the visible quote grid.
    void SyncContextWithGrid();

    std::map<CString, CString> m_mapHotKey;
    CString m_strHeadTabName = "gridtab";
    CString m_strHeadTabSel = "zhangdie";
    CString m_strWidgetTabName = "gridzdtab";
    CString m_strWidgetTabSel = "sh_sz_a";
    int m_nCurGroup = 101;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    void OnHeadTabChanged(WPARAM wParam, int nTabID);
    void OnSubTabChanged(WPARAM wParam, int nValue);
    void OnOpenMultiView();
    void OnArrow(int y);
    void OnSelGoods(DWORD dwGoodsID);
    void OnOpenChart(DWORD dwGoodsID, BOOL bSync);
    void OnChartVariant(int n);
    void OnNewsTitleActivated(WPARAM wParam);
    // The goods' F10 page on a section; the stock doctor's detail page on a tab group.
    void OnOpenGoodsF10(DWORD dwGoodsID, int nSection);
    void OnOpenDiagnosis(DWORD dwGoodsID, int nTabGroup);

private:
    // The tab control a posted wParam names, when it is still one of this page's.
    CTabUI* KnownTabControl(WPARAM wParam) const;
    CBlockTab* TabBlock(const char* pszName) const;
    CBlockGrid* QuoteGrid(int nType) const;
    // The quote grid of the current group tab becomes the block the keys go to.
    void GridTakesKeys();
};

CPage* NewPageHangQing();
