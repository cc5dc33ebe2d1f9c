#pragma once
// CPageQuotePanels: the page registered as "page_chart" until the chart pages exist. It is built
// from "Config\page_chart.xml" (the bid/ask panel and the tick list beside the room the chart
// will take), takes the goods named by its "goodsid" parameter and hands it to its blocks, so
// that a goods picked anywhere shows its order book and ticks. The tick list takes the keys.
#include "platform/wqframe/Page.h"

class CPageQuotePanels : public CPage
{
    DECLARE_DYNAMIC(CPageQuotePanels)
public:
    CPageQuotePanels() = default;

    void SetParams(const PageParamMap& params) override;
    BOOL CreatePage(CWnd* pParent, const CString& strLayoutPath) override;
    int SetGoods(DWORD dwGoodsID) override;
};

// The creator of the page factory ("page_chart").
CPage* NewPageQuotePanels();
// Enters the bid/ask panel, the tick list and the stand-in chart page into the shell's tables.
void RegisterQuotePanels();
