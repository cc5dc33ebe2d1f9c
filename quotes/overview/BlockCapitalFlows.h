#pragma once
// CBlockCapitalFlows ("blockcapitalflows"): the main force's net money flow of the block's goods
// over its last ten trading days, one column a day around a zero line (CStockDotGraphSample),
// with value, date and weekday as tips. The days come from the goods' day-bar series through
// CMajorCapitalFlows; an answer of fewer than two days is asked again once, two seconds later
// (what the series already holds when the block attaches is drawn but is no answer).
// A goods change empties the graph at once.
#include "core/goods/Data.h"
#include "core/series/MajorCapitalFlows.h"
#include "platform/wqframe/Page.h"
#include "quotes/overview/StockDotGraphSample.h"

#include <memory>

// Days the block shows.
#define CAPITALFLOWS_DAYS 10
// The one retry of a short answer.
#define CAPITALFLOWS_RETRY_TIMER 2000
#define CAPITALFLOWS_RETRY_MS 2000

class CBlockCapitalFlows : public CBlockWnd, public IDataListener
{
    DECLARE_DYNAMIC(CBlockCapitalFlows)
public:
    CBlockCapitalFlows(CPage* pPage = nullptr, CPageItem* pItem = nullptr);
    ~CBlockCapitalFlows() override;

    int SetGoods(DWORD dwGoodsID) override;
    void OnSkinChanged() override;
    void OnAfterLogin(int nFlag) override;
    void MouseMove(UINT nFlags, CPoint pt) override;
    void MouseHover(UINT nFlags, CPoint pt) override;
    void _RequestData() override;
    void Draw(CDC* pDC) override;
    void SetRect(const CRect& rc) override;

    // Takes the days the series holds and draws them.
    void OnDataUpdate(CData* pData) override;
    // After an answer of the series: fewer than two days start the one retry.
    void OnDataNotify(CData* pData, int nNotified) override;
    void OnDataDelete(CData* pData) override;

    virtual void BuildGraph();
    virtual void DeleteGraph();
    virtual void ResetData();

    // ---- State, read by tests ----
    std::unique_ptr<CStockDotGraphSample> m_pGraph;
    std::unique_ptr<CMajorCapitalFlows> m_pFlows;
    DWORD m_dwRetryGoodsID = 0;

protected:
    // The last update was taken (OnDataNotify follows it).
    BOOL m_bTaken = FALSE;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void OnRetryTimer();
};

CBlockWnd* NewBlockCapitalFlows(CPage* pPage, CPageItem* pItem);
