// The reply readers of the request classes, each fed a reply body as the connection feeds it.
// Input: a byte naming the request, a byte of options (bit 0: the body comes twice, as a
// repeated push would; bits 1-4: the type of a news list or body), the goods id (u32) the request
// is about (of a news body: its owner and news id),
// then the body. The request is written first, as it is before a real reply arrives, so that
// sequence numbers and the fields sent match what the reader checks.
#include "core/groups/BlockGroups.h"
#include "core/net/CheckUpdateData.h"
#include "core/net/ClockData.h"
#include "core/goods/Data.h"
#include "core/diagnosis/DoctorData.h"
#include "core/diagnosis/DoctorSynGroupData.h"
#include "core/goods/FHSP.h"
#include "core/goods/Goods.h"
#include "core/goods/GoodsJBM.h"
#include "core/goods/GoodsTable.h"
#include "core/quotes/GridData.h"
#include "core/quotes/GroupRelateData.h"
#include "core/net/LoginData.h"
#include "core/quotes/MultiGridData.h"
#include "core/news/NewsContent.h"
#include "core/news/NewsTitleData.h"
#include "core/wire/NetworkDataProxy.h"
#include "core/base/ShellServices.h"
#include "core/net/StaticData.h"
#include "core/quotes/ValueData.h"
#include "core/quotes/XuanGuStockData.h"
#include "fuzz/FuzzSupport.h"
#include "fuzz/Replies.h"
#include "platform/wqc/Buffer.h"
#include "platform/wqc/EventLoop.h"
#include "platform/wqc/Network.h"

#include <cstring>
#include <exception>
#include <functional>
#include <string>

namespace
{

// One reply as the connection hands it over: a reader may end with a buffer's int code or an
// exception, which the connection logs and answers by ending the request (status 3).
void Deliver(CNetworkData& request, const std::string& body)
{
    const BYTE head[16] = {};
    CBuffer buffer;
    buffer.Write(body.data(), static_cast<UINT>(body.size()));
    try
    {
        request.ReadReply(head, buffer);
    }
    catch (int)
    {
        request.SetStatus(3);
    }
    catch (const std::exception&)
    {
        request.SetStatus(3);
    }
}

void Exchange(CNetworkData& request, const std::string& body, bool bTwice)
{
    CBuffer out(1024, TRUE);
    request.WriteRequest(out);
    Deliver(request, body);
    if (bTwice && request.GetStatus() == 2)
        Deliver(request, body);
}

template <class T> void Plain(DWORD, const std::string& body, bool bTwice)
{
    T request;
    Exchange(request, body, bTwice);
}

// A series of the goods asking from its start; the reply goes to its pending request.
void Series(CGoods& goods, CData* p, const std::string& body, bool bTwice)
{
    if (p == nullptr)
        return;
    p->RequestFrom(0, TRUE);
    if (CDS_NetworkDataProxy* request = p->m_pRequest)
    {
        request->AddRef();
        Exchange(*request, body, bTwice);
        request->Release();
    }
    p->CancelAndRelease();
    (void)goods;
}

struct FuzzNewsListener : news::IUpdateNewsTitleDataListener
{
    void OnNewsTitleUpdated() override {}
};

// A news list provider of the type, asking for the goods' list as the chart's marks do; the
// reply goes to it as its request object hands it over while the list stays open.
void NewsList(int nType, DWORD dwGoodsID, const std::string& body, bool bTwice)
{
    FuzzNewsListener listener;
    news::CNewsTitleData_Socket provider(&listener, nType);
    provider.m_nId = static_cast<int>(dwGoodsID);
    provider.m_nStart = 1;
    provider.m_nCount = 1000;
    BYTE head[16] = {};
    CBuffer out(1024, TRUE);
    provider.WriteRequest(head, out);
    int nStatus = 2;
    for (int i = 0; i < (bTwice ? 2 : 1) && nStatus == 2; ++i)
    {
        CBuffer buffer;
        buffer.Write(body.data(), static_cast<UINT>(body.size()));
        nStatus = provider.ReadReply(head, buffer);
    }
    CSortArray<news::CNewsTitle> shown(1);
    provider.GetTitles(shown);
}

struct FuzzBodyListener : news::IUpdateNewsContentDataListener
{
    void OnNewsContentUpdated() override {}
};

// A body provider of the type asking for one item of the goods (its owner, and its news id of
// the packed types); the replies go to it as its request object hands them over, and what they
// completed is written to the cache.
void NewsBody(int nType, DWORD dwGoodsID, const std::string& body, bool bTwice)
{
    FuzzBodyListener listener;
    news::CNewsContentData_Socket provider(&listener);
    news::CNewsTitle item;
    item.m_nType = nType;
    item.m_nOwnerId = static_cast<int>(dwGoodsID);
    item.m_nNewsId = dwGoodsID;
    item.m_nBodyPos = fuzzreplies::kNewsBodyLocator;
    item.m_nBodyLen = fuzzreplies::kNewsBodyLength;
    item.m_strTitle = "fuzz";
    provider.SetTitle(item);
    BYTE head[16] = {};
    CBuffer out(64, TRUE);
    provider.WriteRequest(head, out);
    int nStatus = 2;
    for (int i = 0; i < (bTwice ? 2 : 1) && nStatus == 2; ++i)
    {
        CBuffer buffer;
        buffer.Write(body.data(), static_cast<UINT>(body.size()));
        nStatus = provider.ReadReply(head, buffer);
    }
    news::CNewsContent content;
    provider.GetContent(content);
}

// The screening distribution: a reply it refuses leaves the cache as it was.
void XuanGuDistribution(const std::string& body, bool bTwice)
{
    CXuanGuDistributionCache cache;
    CXuanGuStockData first;
    first.m_nID = 18;
    first.m_arrCounts.Add(3);
    cache.Merge({first});
    CDS_XuanGuStockDistributionData request(&cache);
    CBuffer out(64, TRUE);
    request.WriteRequest(out);
    for (int i = 0; i < (bTwice ? 2 : 1); ++i)
    {
        const int nBefore = cache.GetCount();
        CXuanGuStockData before;
        cache.Find(18, before);
        request.SetStatus(2);
        Deliver(request, body);
        CXuanGuStockData after;
        if (request.GetStatus() == 3 &&
            (cache.GetCount() != nBefore || !cache.Find(18, after) ||
             after.m_arrCounts.GetSize() != before.m_arrCounts.GetSize()))
            __builtin_trap();
    }
}

void RunRequest(int nKind, int nOptions, DWORD dwGoodsID, const std::string& body, bool bTwice)
{
    using fuzzreplies::Kind;
    CGoods goods;
    goods.m_cMarket = static_cast<signed char>(GetGoodsMarket(dwGoodsID));
    goods.m_dwCode = GetGoodsCode(dwGoodsID);
    switch (static_cast<Kind>(nKind))
    {
    case Kind::CheckUpdate:
        Plain<CDS_CheckUpdateData>(dwGoodsID, body, bTwice);
        break;
    case Kind::Clock:
        Plain<CDS_ClockData>(dwGoodsID, body, bTwice);
        break;
    case Kind::DoctorInfo:
    {
        CDS_DoctorInfoData request;
        CNewsIndex key;
        key.nGoodsID = static_cast<INT32>(dwGoodsID);
        key.nType = 1;
        request.m_arrKeys.Add(key);
        Exchange(request, body, bTwice);
        break;
    }
    case Kind::Doctor:
        Plain<CDS_DoctorData>(dwGoodsID, body, bTwice);
        break;
    case Kind::DoctorScores:
        Plain<CDS_DoctorScoresData>(dwGoodsID, body, bTwice);
        break;
    case Kind::DoctorHQ:
    {
        CDS_DoctorHQData request;
        request.m_arrIDs.Add(dwGoodsID);
        Exchange(request, body, bTwice);
        break;
    }
    case Kind::DoctorSynGroup:
        Plain<CDS_DoctorSynGroupData>(dwGoodsID, body, bTwice);
        break;
    case Kind::Grid:
        Plain<CDS_GridData>(dwGoodsID, body, bTwice);
        break;
    case Kind::XGGrid:
        Plain<CDS_XGGridData>(dwGoodsID, body, bTwice);
        break;
    case Kind::GroupRelate:
    {
        CDS_GroupRelateData request;
        request.m_dwGoodsID = dwGoodsID;
        for (short f : fuzzreplies::kGroupRelateFields)
            request.m_arrField.Add(CGroupField{f});
        Exchange(request, body, bTwice);
        break;
    }
    case Kind::TestSpeed:
        Plain<CDS_L2LBTestSpeedData>(dwGoodsID, body, bTwice);
        break;
    case Kind::L2Login:
        Plain<CDS_L2LBLoginData>(dwGoodsID, body, bTwice);
        break;
    case Kind::Login:
        Plain<CDS_LoginData>(dwGoodsID, body, bTwice);
        break;
    case Kind::MultiGrid:
    {
        CDS_MultiGridData request;
        std::vector<CMultiGridCellSpec> specs(4);
        for (size_t i = 0; i < specs.size(); ++i)
            specs[i].m_nSortField = static_cast<short>(4 + i);
        request.SetCells(2, 2, specs);
        Exchange(request, body, bTwice);
        break;
    }
    case Kind::GoodsTable:
        Plain<CDS_GoodsTableData>(dwGoodsID, body, bTwice);
        break;
    case Kind::XuanGuDistribution:
        XuanGuDistribution(body, bTwice);
        break;
    case Kind::Dividends:
        Plain<CDS_FHSPData>(dwGoodsID, body, bTwice);
        break;
    case Kind::Fundamentals:
        Plain<CDS_JBMData>(dwGoodsID, body, bTwice);
        break;
    case Kind::BlockGroups:
        Plain<CDS_BKGroupData>(dwGoodsID, body, bTwice);
        break;
    case Kind::BlockNames:
        Plain<CDS_BKHYInfoData>(dwGoodsID, body, bTwice);
        break;
    case Kind::DoctorIndustries:
        Plain<CDS_DoctorHYData>(dwGoodsID, body, bTwice);
        break;
    case Kind::Update:
        Plain<CDS_UpdateData>(dwGoodsID, body, bTwice);
        break;
    case Kind::Value:
    {
        CDS_ValueData request;
        request.AddGoods(dwGoodsID);
        Exchange(request, body, bTwice);
        break;
    }
    case Kind::NewsList:
        NewsList(fuzzreplies::NewsTypeOf(fuzzreplies::kNewsListTypes, nOptions), dwGoodsID, body,
                 bTwice);
        break;
    case Kind::NewsPacked:
        NewsList(fuzzreplies::NewsTypeOf(fuzzreplies::kNewsPackedTypes, nOptions), dwGoodsID, body,
                 bTwice);
        break;
    case Kind::NewsBody:
        NewsBody(fuzzreplies::NewsTypeOf(fuzzreplies::kNewsBodyTypes, nOptions), dwGoodsID, body,
                 bTwice);
        break;
    case Kind::HisMinute:
        Series(goods, CGoods::CreateHisMinData(&goods, fuzzreplies::kHisMinuteDate), body, bTwice);
        break;
    default:
    {
        const fuzzreplies::SeriesKey& key = fuzzreplies::SeriesOf(static_cast<Kind>(nKind));
        Series(goods, goods.GetData(key.type, key.period, 0, 1), body, bTwice);
        break;
    }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    fuzz::EnsureProgramFolder();
    fuzz::Input in(pData, nSize);
    const int nKind = in.Byte() % static_cast<int>(fuzzreplies::Kind::Count);
    const int nOptions = in.Byte();
    const bool bTwice = (nOptions & 1) != 0;
    DWORD dwGoodsID = 0;
    for (int i = 0; i < 4; ++i)
        dwGoodsID |= static_cast<DWORD>(in.Byte()) << (8 * i);
    RunRequest(nKind, nOptions, dwGoodsID, in.RestString(), bTwice);

    // What the replies left behind goes, so that one input does not change the next: the
    // data-server connection the series made, the goods table and the stores replies fill.
    if (INetwork** slot = GetDSNetworkSlot(); *slot)
        INetwork::ReleaseNetwork(slot);
    wqc::PumpEvents();
    DestroyGoodsTable();
    FreeBlockGroups();
    GetFHSPStore().Clear();
    GetGoodsJBMTable().m_arrJBM.RemoveAll();
    return 0;
}
