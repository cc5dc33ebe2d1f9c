#include "core/base/UserTradeData.h"

#include <memory>

namespace usertradedata
{

std::unique_ptr<CDataUserTrade>& Slot()
{
    static std::unique_ptr<CDataUserTrade> s_pStore;
    return s_pStore;
}

} // namespace usertradedata

CDataUserTrade* CDataUserTrade::GetInstance()
{
    return usertradedata::Slot().get();
}

CDataUserTrade* CDataUserTrade::CreateInstance()
{
    auto& pStore = usertradedata::Slot();
    if (!pStore)
        pStore = std::make_unique<CDataUserTrade>();
    return pStore.get();
}

void CDataUserTrade::DeleteInstance()
{
    usertradedata::Slot().reset();
}

int CDataUserTrade::GetTrades(DWORD dwGoodsID, std::vector<CUserTradeData>& arrTrades) const
{
    arrTrades.clear();
    auto it = m_mapTrades.find(dwGoodsID);
    if (it == m_mapTrades.end())
        return 0;
    arrTrades = it->second;
    return static_cast<int>(arrTrades.size());
}

void CDataUserTrade::AddTrade(DWORD dwGoodsID, const CUserTradeData& trade)
{
    m_mapTrades[dwGoodsID].push_back(trade);
}
