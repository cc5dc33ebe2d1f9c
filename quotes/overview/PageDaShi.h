#pragma once
// CPageDaShi ("page_dashi"): the market overview around index 000300. Its layout holds the index
// list "IndexInfoGrid-01" (a blockIndexInfoGrid), the index's K-line chart "index_kline-01" and
// the overview blocks (title, position gauge, capital flows, the main-force sample blocks, the
// index commentary). The page stays on 000300: a goods typed here opens the chart page instead.
// The chart keys go to the K-line block, and a double click or Enter in the index list opens the
// chart page with the list as the context's group, so that paging there walks the same indices.
#include "platform/wqframe/Page.h"

// The one goods of the page: the index 000300 of Shanghai.
#define DASHI_GOODS_ID 300

class CPageDaShi : public CPage
{
    DECLARE_DYNAMIC(CPageDaShi)
public:
    CPageDaShi() = default;

    // Takes no goods (0): the page controller opens the chart page for it.
    int SetGoods(DWORD dwGoodsID) override;
    BOOL CreatePage(CWnd* pParent, const CString& strLayoutPath) override;
    BOOL HandleKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) override;
    BOOL HandleKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags) override;

    // Opens the chart page of the goods, the visible index list's group as the context's.
    void OnOpenGoodsChart(DWORD dwGoodsID);

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};

CPage* NewPageDaShi();
// Enters the page and its overview blocks into the page registry.
struct PageRegistry;
void RegisterOverviewPage(PageRegistry& registry);
