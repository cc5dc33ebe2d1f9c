#pragma once
// The least of the user's simulated trades: one trade record (the positions chart's marks and the
// quote list's trade check read it) and the process-wide store the positions marks take a goods'
// trades from. The trade-records store with its files replaces this surface when it comes.
#include "platform/win/base/WinDef.h"

#include <map>
#include <vector>

class CUserTradeData
{
public:
    virtual ~CUserTradeData() = default;

    DWORD m_dwGoodsID = 0;
    int m_nDate = 0;     // yyyymmdd
    int m_nTnum = 0;     // the trade's number within its goods and day, from 0
    double m_dPrice = 0; // yuan
    BYTE m_bySide = 0;   // 1 buy, 2 sell (anything but 1 counts as a sell)
    int m_nQuantity = 0; // shares
};

class CDataUserTrade
{
public:
    // The store of the user's trades; null until the user's data exists (CreateInstance).
    static CDataUserTrade* GetInstance();
    static CDataUserTrade* CreateInstance();
    static void DeleteInstance();

    // The trades of a goods in the order they were added; 0 (and an empty list) when none.
    int GetTrades(DWORD dwGoodsID, std::vector<CUserTradeData>& arrTrades) const;
    void AddTrade(DWORD dwGoodsID, const CUserTradeData& trade);
    void RemoveAll() { m_mapTrades.clear(); }

private:
    std::map<DWORD, std::vector<CUserTradeData>> m_mapTrades;
};
