#pragma once
// CPageQuotePanels: the page registered as "page_chart" until the chart pages exist. It is built
// from "Config\page_chart.xml" (the bid/ask panel and the tick list beside the main K-line
// chart "main_kline", or today's minute chart "main_dynamic" when "datatype" is 2), takes the
// goods named by its "goodsid" parameter and hands it to its blocks, so that a goods picked
// anywhere shows its chart, order book and ticks; the data types 3 and 4 with their "period"
// go to the K-line chart first; F5 switches between the two charts. The tick list takes the keys;
// F10 and the code "10" open the goods' company information ("page_f10"). The compare button
// of its command bar ("btncompare" of a "blockwidgets", posting 3059) opens the second-stock
// picker under it; a stock picked there opens the two-stock comparison ("page_compare").
#include "platform/wqframe/Page.h"

class CCompareWnd;

class CPageQuotePanels : public CPage
{
    DECLARE_DYNAMIC(CPageQuotePanels)
public:
    CPageQuotePanels() = default;
    ~CPageQuotePanels() override;

    void SetParams(const PageParamMap& params) override;
    BOOL CreatePage(CWnd* pParent, const CString& strLayoutPath) override;
    int SetGoods(DWORD dwGoodsID) override;
    // F10 opens the company information of the goods shown, as does the code "10".
    BOOL HandleKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) override;
    int OnInputHotKey(const CString& strCode) override;

    CCompareWnd* GetPicker() const { return m_pPicker; }
    // The picker for the goods shown, under the compare button.
    void ShowPicker();

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    BOOL OpenF10();
    void OnPicked(DWORD dwGoodsID);

    CCompareWnd* m_pPicker = nullptr;
};

// The creator of the page factory ("page_chart").
CPage* NewPageQuotePanels();
// Enters the bid/ask panel, the tick list and the stand-in chart page into the shell's tables.
void RegisterQuotePanels();
