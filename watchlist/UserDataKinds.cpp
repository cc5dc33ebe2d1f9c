/*
 * Maps a kind bit to the functions that make, find and delete its data object, so that callers can
 * handle the kinds in a loop without knowing their classes. Lookups go through FindUserDataKind,
 * and a kind without a row in the table does not exist for them.
 */
#include "watchlist/UserDataKinds.h"

#include "drawing/DataDrawTool.h"
#include "screening/DataXuanGu.h"
#include "trade/DataTradePlan.h"
#include "trade/DataUserTrade.h"
#include "watchlist/DataZiXuanGu.h"
#include "webblocks/DataCustomNews.h"

namespace
{
// The lambdas capture nothing, so they convert to plain function pointers, and their stated return
// type turns each class's pointer into a CDataInterface pointer. Row order carries no meaning, as
// rows are found by nKind, which must be unique.
const UserDataKind kUserDataKinds[] = {
    {USERDATA_DRAWTOOL,
     [](const UserDataIdentity& identity) -> CDataInterface*
     { return new CDataDrawTool(identity); },
     []() -> CDataInterface* { return CDataDrawTool::GetInstance(); },
     []() -> CDataInterface* { return CDataDrawTool::CreateInstance(); },
     CDataDrawTool::DeleteInstance},
    {USERDATA_TRADEPLAN,
     [](const UserDataIdentity& identity) -> CDataInterface*
     { return new CDataTradePlan(identity); },
     []() -> CDataInterface* { return CDataTradePlan::GetInstance(); },
     []() -> CDataInterface* { return CDataTradePlan::CreateInstance(); },
     CDataTradePlan::DeleteInstance},
    {USERDATA_ZIXUANGU,
     [](const UserDataIdentity& identity) -> CDataInterface*
     { return new CDataZiXuanGu(identity); },
     []() -> CDataInterface* { return CDataZiXuanGu::GetInstance(); },
     []() -> CDataInterface* { return CDataZiXuanGu::CreateInstance(); },
     CDataZiXuanGu::DeleteInstance},
    {USERDATA_CUSTOMNEWS,
     [](const UserDataIdentity& identity) -> CDataInterface*
     { return new CDataCustomNews(identity); },
     []() -> CDataInterface* { return CDataCustomNews::GetInstance(); },
     []() -> CDataInterface* { return CDataCustomNews::CreateInstance(); },
     CDataCustomNews::DeleteInstance},
    {USERDATA_XUANGU,
     [](const UserDataIdentity& identity) -> CDataInterface* { return new CDataXuanGu(identity); },
     []() -> CDataInterface* { return CDataXuanGu::GetInstance(); },
     []() -> CDataInterface* { return CDataXuanGu::CreateInstance(); },
     CDataXuanGu::DeleteInstance},
    {USERDATA_USERTRADE,
     [](const UserDataIdentity& identity) -> CDataInterface*
     { return new CDataUserTrade(identity); },
     []() -> CDataInterface* { return CDataUserTrade::GetInstance(); },
     []() -> CDataInterface* { return CDataUserTrade::CreateInstance(); },
     CDataUserTrade::DeleteInstance},
};
} // namespace

const UserDataKind* FindUserDataKind(int nKind)
{
    // Only a single kind matches: 3, drawings and trade plans joined, gives null. The row returned
    // is static and must not be deleted.
    for (const UserDataKind& kind : kUserDataKinds)
        if (kind.nKind == nKind)
            return &kind;
    return nullptr;
}

CDataInterface* GetUserDataInstance(int nKind)
{
    // Null means either an unknown kind or an object not made yet; nothing is created here. A
    // pointer obtained here dangles after the row's deleteInstance, so look it up again after
    // anything that may release the objects.
    const UserDataKind* pKind = FindUserDataKind(nKind);
    return pKind ? pKind->instance() : nullptr;
}
