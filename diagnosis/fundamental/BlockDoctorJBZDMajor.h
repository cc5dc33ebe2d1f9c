#pragma once
// CBlockDoctorJBZD_Major ("blockdoctorjbzd_major"): the institutions tab of the fundamental
// diagnosis. The institutions document (80000) gives the headline and the institutions' share
// of the stock per quarter (the latest 12); the company document (10000) how many institutions
// quit, entered, added or reduced; the goods' quote fields their net buying today and over 5,
// 10 and 20 days (kept current by the value-data service, the 10- and 20-day bases from the
// diagnosis quote request); the goods' day bars the main-capital net inflow of the last 12 days.
#include "core/quotes/ValueDataManager.h"
#include "core/series/MajorCapitalFlows.h"
#include "core/goods/Data.h"
#include "diagnosis/fundamental/BlockDoctorJBZD.h"
#include "diagnosis/fundamental/StockDotGraph.h"

class CBlockDoctorJBZD_Major : public CBlockDoctorJBZD,
                               public IDataListener,
                               public IValueDataCallback
{
    DECLARE_DYNAMIC(CBlockDoctorJBZD_Major)
public:
    // Counts of institutions: quit, newly entered, increased, reduced.
    class CMajorInOut
    {
    public:
        virtual ~CMajorInOut() = default;
        CRect m_rcArea;
        CRect m_rcTitle;
        CRect m_rcTable;
        CArray<int, int> m_arrCounts;
    };
    // Institutions' net buying in yuan: today, 5, 10 and 20 days.
    class CMajorCG
    {
    public:
        virtual ~CMajorCG() = default;
        CRect m_rcArea;
        CRect m_rcTitle;
        CRect m_rcTable;
        CArray<INT64, INT64> m_arrAmounts;
    };

    static constexpr int kQuarters = 12;
    static constexpr int kFlowDays = 12;

    CBlockDoctorJBZD_Major(CPage* pPage, CPageItem* pItem);
    ~CBlockDoctorJBZD_Major() override;

    void _RequestData() override;
    void _DeleteSocketData() override;
    void OnSockDataRefreshed(CNetworkData* pData) override;
    void ShowDocument(DWORD dwGoodsID, int nType, const CString& strText) override;
    void ShowStatus(BOOL bNoData) override;
    void MouseMove(UINT nFlags, CPoint pt) override;
    void OnDataUpdate(CData* pData) override;
    void OnDataDelete(CData* pData) override;
    void OnValueDataChanged(DWORD dwGoodsID) override;

    // The net-buy rows from the goods table.
    void RefreshNetBuy();
    // The amount text of a net-buy row and the colour key it is drawn in.
    static CString AmountText(INT64 nAmount);
    static const char* AmountColourKey(INT64 nAmount);

    const CMajorInOut& GetInOut() const { return m_inOut; }
    const CMajorCG& GetNetBuy() const { return m_netBuy; }
    CStockDotGraph& GetHoldingsGraph() { return m_holdingsGraph; }
    CStockDotGraph& GetFlowGraph() { return m_flowGraph; }
    const CArray<CMajorCGValues, const CMajorCGValues&>& GetHoldings() const
    {
        return m_arrHoldings;
    }
    CMajorCapitalFlows& GetCapitalFlows() { return m_flows; }
    CDS_DoctorHQData* GetPendingQuotes() const { return m_quotes.Get(); }

protected:
    std::vector<CDoctorRequest::Key> WantedDocuments() const override;
    int HeadlineDocumentType() const override;
    void ClearDocument(int nType) override;
    void LayoutBody(int cx, int cy) override;
    void DrawBody(CDC* pDC) override;
    void LoadBodySkin() override;

private:
    void PlaceHoldingsPlot();
    void PlaceFlowPlot();
    void DrawInOut(CDC* pDC);
    void DrawNetBuy(CDC* pDC);
    void InvalidateArea(const CRect& rc);

    CMajorInOut m_inOut;
    CMajorCG m_netBuy;
    CStockDotGraph m_holdingsGraph;
    CStockDotGraph m_flowGraph;
    CArray<CMajorCGValues, const CMajorCGValues&> m_arrHoldings;
    CMajorCapitalFlows m_flows;
    CDoctorQuoteRequest m_quotes;
    bool m_bCallback = false;
    CRect m_rcHoldingsArea;
    CRect m_rcFlowArea;
    int m_nWidth = 0;
};

CBlockWnd* NewBlockDoctorJBZD_Major(CPage* pPage, CPageItem* pItem);
