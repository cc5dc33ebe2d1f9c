#pragma once
// CXContext: the one page context, through which every page and block reaches the current
// goods, the current goods group, the chart data type and period and the shared data-server
// connection.
#include "core/groups/Group.h"
#include "platform/wqframe/PageController.h"

class INetwork;

class CXContext : public CContext
{
public:
    CXContext() = default;
    ~CXContext() override = default;

    DWORD GetCurGoodsID() override { return m_dwCurGoodsID; }
    void SetCurGoodsID(DWORD dwGoodsID) override { m_dwCurGoodsID = dwGoodsID; }

    DWORD m_dwCurGoodsID = 0;
    CGroup m_group;                 // the goods group the pages show
    INetwork* m_pNetwork = nullptr; // the shared data-server connection; null before any login
    DWORD m_dwZXGGroupID = 1;       // item group the watchlist page activates when created
    short m_nDataType = 2;          // chart data type of the chart pages
    short m_nPeriod = 0;            // chart period belonging to the data type
    DWORD m_dwExRights = 2;         // ex-rights mode of the main K-line block
};
