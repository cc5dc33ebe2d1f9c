#include "watchlist/UserDataKinds.h"

#include "core/cloud/CloudLog.h"
#include "drawing/DataDrawTool.h"
#include "platform/win/kernel/FileSystem.h"
#include "screening/DataXuanGu.h"
#include "trade/DataTradePlan.h"
#include "trade/DataUserTrade.h"
#include "watchlist/DataZiXuanGu.h"
#include "webblocks/DataCustomNews.h"

#include <memory>

namespace
{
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
    for (const UserDataKind& kind : kUserDataKinds)
        if (kind.nKind == nKind)
            return &kind;
    return nullptr;
}

CDataInterface* GetUserDataInstance(int nKind)
{
    const UserDataKind* pKind = FindUserDataKind(nKind);
    return pKind ? pKind->instance() : nullptr;
}

// The stand-in -----------------------------------------------------------------------------------

CDataStandIn::CDataStandIn(const UserDataIdentity& identity, int nKind, const char* pszSubFolder)
    : CDataInterface(identity.bLocalOnly, nKind),
      m_strFolder(identity.strFolder + pszSubFolder + "\\")
{
}

void CDataStandIn::Download(const char* pszWhat)
{
    if (IsDataLocalOnly())
        return;
    // The watchlist's periodic keep-alive is no download.
    if (pszWhat != nullptr && CString(pszWhat) == "vexoskey_sync_clock")
        return;
    SetLoadedAndReport();
}

void CDataStandIn::Command(const char* /*pszCommand*/) {}

BOOL CDataStandIn::HasLocalData()
{
    WIN32_FIND_DATA data{};
    HANDLE hFind = FindFirstFile(m_strFolder + "*", &data);
    if (hFind == INVALID_HANDLE_VALUE)
        return FALSE;
    BOOL bFile = FALSE;
    do
        bFile = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
    while (!bFile && FindNextFile(hFind, &data));
    FindClose(hFind);
    return bFile;
}

BOOL CDataStandIn::MergeFrom(CDataInterface* /*pTwin*/)
{
    CString strKind;
    strKind.Format("kind %d: the guest's data stays in the guest's folder", GetDataKind());
    LogCloudLine("user data not merged, no store of the kind yet", strKind);
    return FALSE;
}
