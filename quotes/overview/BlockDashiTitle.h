#pragma once
// CBlockDashiTitle ("blockdashititle"): the market overview's title bar, a widget window over a
// background picture (CBlockWidgets: parameters "window" and "background_image") whose three
// labels "dashi_tipprice", "dashi_tipzd" and "dashi_tipzdf" show the last price, the change and
// the change percent of the block's goods. The value-data service says when they changed; a skin
// change fills them again from the goods record, since it resolves the labels' colours anew.
#include "core/quotes/ValueDataManager.h"
#include "shell/frame/BlockTab.h"

// Usage action of a click on the title's name part (its leftmost pixels).
#define DASHITITLE_USAGE_CLICK 1901
#define DASHITITLE_CLICK_WIDTH 155

class CBlockDashiTitle : public CBlockWidgets, public IValueDataCallback
{
    DECLARE_DYNAMIC(CBlockDashiTitle)
public:
    CBlockDashiTitle(CPage* pPage = nullptr, CPageItem* pItem = nullptr);
    ~CBlockDashiTitle() override;

    int SetGoods(DWORD dwGoodsID) override;
    void _RequestData() override;
    void _DeleteSocketData() override;
    void OnSkinChanged() override;
    void LButtonUp(UINT nFlags, CPoint pt) override;

    // Refills the three labels from the goods record; other goods, and a goods the table does
    // not hold, change nothing.
    void OnValueDataChanged(DWORD dwGoodsID) override;
};

CBlockWnd* NewBlockDashiTitle(CPage* pPage, CPageItem* pItem);
