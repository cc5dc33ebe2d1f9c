#pragma once
// Marks of the K-line chart: the ex-rights mark at the bottom of the price pane under a bar on
// which the goods paid a dividend or split its shares, and the position dot under the bar of a
// day with simulated trades, whose tip lists the day's trades.
#include "chart/overlays/OverlayItem.h"
#include "core/base/UserTradeData.h"
#include "core/goods/FHSP.h"

#include <vector>

class COverlayCQ : public COverlayItem
{
public:
    COverlayCQ() { m_nKind = OVERLAY_CQ; }

    void Draw(CBlockChart* pChart, CDC* pDC) override;
    void Layout(CBlockChart* pChart, const CRect& rcPlot) override;

    void AddRecord(const CFHSP& record) { m_arrRecords.push_back(record); }
    // Copies the mark's records into the list (the ex-rights tip).
    void GetRecords(std::vector<CFHSP>& arrRecords) const { arrRecords = m_arrRecords; }

    std::vector<CFHSP> m_arrRecords;
};

// Sides of a trading day.
enum : BYTE
{
    CHICANG_BUY = 1,
    CHICANG_SELL = 2,
};

class COverlayChiCang : public COverlayItem
{
public:
    COverlayChiCang() { m_nKind = OVERLAY_CHICANG; }

    void Draw(CBlockChart* pChart, CDC* pDC) override;
    void Layout(CBlockChart* pChart, const CRect& rcPlot) override;
    // Over the dot: the day's trades in the chart's positions tip; elsewhere every tip bubble
    // goes.
    void OnMouseMove(CBlockChart* pChart, UINT nFlags, int x, int y) override;

    // Appends a copy, merges its side (a side other than a buy is a sell) and takes its date.
    void AddTrade(const CUserTradeData& trade);
    // "2013.5.2 \r\n买入  10.50元  1000股", one more line for every further trade.
    CString GetTipText() const;

    int m_nTradeDate = 0; // yyyymmdd, 0 until a trade is added
    BYTE m_bySides = 0;   // CHICANG_BUY | CHICANG_SELL
    std::vector<CUserTradeData> m_arrTrades;
};
