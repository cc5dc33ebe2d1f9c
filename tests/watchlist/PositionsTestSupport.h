#pragma once
// What the tests of the positions view share: stocks made up in the goods table with a name, an
// industry, a previous close and a price, and a guest's trade store holding them.
#include "core/base/User.h"
#include "core/goods/Goods.h"
#include "core/goods/GoodsID.h"
#include "core/goods/GoodsTable.h"
#include "trade/DataUserTrade.h"

#include <gtest/gtest.h>

#include <cstring>

namespace positionstest
{

// A stock of the goods table; prices in yuan (0 leaves the field unset).
inline CGoods* MakeStock(DWORD dwID, const char* pszName, double dPrevClose, double dPrice,
                         short nIndustry = 0)
{
    CGoods* pGoods = GetGoodsTable()->GetGoods(dwID, TRUE);
    std::memset(pGoods->m_szName, 0, sizeof(pGoods->m_szName));
    std::memcpy(pGoods->m_szName, pszName,
                std::min(std::strlen(pszName), sizeof(pGoods->m_szName)));
    const int nDivisor = GetPriceDivisor(dwID);
    pGoods->m_nPreClose = static_cast<int>(dPrevClose * nDivisor + 0.5);
    pGoods->m_nLast = static_cast<int>(dPrice * nDivisor + 0.5);
    pGoods->m_nIndustry = nIndustry;
    return pGoods;
}

// An industry block of the goods table named as given (industry n is goods 2002000 + n).
inline void MakeIndustry(short nIndustry, const char* pszName)
{
    MakeStock(2002000 + static_cast<DWORD>(nIndustry), pszName, 0, 0);
}

// The guest's trade store, made afresh.
inline CDataUserTrade* MakeGuestStore()
{
    CUser::GetInstance().SetUser("X_guest", "", "");
    CDataUserTrade::DeleteInstance();
    return CDataUserTrade::CreateInstance();
}

// One trade added to the store; fatal when it is refused.
inline void Trade(DWORD dwID, int nSide, double dPrice, int nShares, int nDate = 20261201)
{
    CDataUserTrade* pStore = CDataUserTrade::GetInstance();
    ASSERT_NE(pStore, nullptr);
    CUserTradeData trade;
    trade.m_dwGoodsID = dwID;
    trade.m_nDate = nDate;
    trade.m_dPrice = dPrice;
    trade.m_bySide = static_cast<BYTE>(nSide);
    trade.m_nQuantity = nShares;
    ASSERT_TRUE(pStore->AddTrade(dwID, trade)) << dwID;
}

} // namespace positionstest
