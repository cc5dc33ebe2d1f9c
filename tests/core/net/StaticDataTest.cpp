#include "core/base/AppPath.h"
#include "core/groups/BlockGroups.h"
#include "core/text/Compress.h"
#include "core/net/DlgDownload.h"
#include "core/diagnosis/DoctorData.h"
#include "core/groups/GroupFile.h"
#include "core/wire/PacketIds.h"
#include "core/net/StaticData.h"
#include "core/diagnosis/TingPaiManager.h"
#include "core/base/Debugger.h"
#include "platform/sigil/MD5Coder.h"
#include "platform/win/kernel/DebugOutput.h"
#include "platform/win/kernel/Path.h"
#include "platform/wqc/EventLoop.h"
#include "platform/wqc/Network.h"
#include "testkit/DoctorService.h"
#include "testkit/StaticDataService.h"
#include "testkit/UpdateSigner.h"
#include "tests/core/GoodsTestSupport.h"
#include "tests/core/RequestTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

using requesttest::FrameMessage;
using testkit::BodyWriter;
using testkit::StaticDataService;

namespace
{

constexpr DWORD kTradingDate = 20261216;

// One synthetic market for all tests: its histories are made once.
const testkit::Market& SharedMarket()
{
    static const testkit::Market market(7, kTradingDate);
    return market;
}

// The first Shanghai A share of the market.
DWORD FirstShare()
{
    for (const testkit::MarketGoods& g : SharedMarket().Goods())
        if (g.cls == testkit::GoodsClass::AShare && GetGoodsMarket(g.id) == MARKET_SH)
            return g.id;
    return 0;
}

// A fresh program folder and stores, a quote server with the static and diagnosis services,
// and the shared data-server connection linked to it.
class StaticDownloadTest : public goodstest::GoodsFixture
{
protected:
    void SetUp() override
    {
        wqc::EnsureEventLoop();
        std::filesystem::create_directories(m_app.path() / "Temp");
        std::filesystem::remove(m_app.path() / "Temp");
        ResetAll();
        ResetVersions();

        ASSERT_TRUE(server.Start());
        INetwork** slot = GetDSNetworkSlot();
        if (*slot == nullptr)
            *slot = INetwork::CreateNetwork(1);
        net = *slot;
        ASSERT_NE(nullptr, net);
        net->Connect("127.0.0.1", server.Port(), 0);
        wqc::PumpUntil([&] { return net->GetState() != WQC_STATE_CONNECTING; });
        ASSERT_EQ(WQC_STATE_CONNECTED, net->GetState());
        frame.Clear();
    }

    void TearDown() override
    {
        CDlgDownload::DeleteInstance();
        CTingPaiManager::DeleteInstance();
        INetwork::ReleaseNetwork(GetDSNetworkSlot());
        wqc::PumpEvents();
        server.Stop();
        ResetAll();
    }

    // The settings' version pairs as after a login to the test server, nothing held locally.
    void ResetVersions()
    {
        CSystemInfo& info = CSystemInfo::GetInstance();
        const testkit::StaticVersions v = statics.Versions();
        info.m_nFhspDate = v.fhsp[0];
        info.m_nFhspTime = v.fhsp[1];
        info.m_nJbmDate = v.jbm[0];
        info.m_nJbmTime = v.jbm[1];
        info.m_nGroupSvrDate = v.group[0];
        info.m_nGroupSvrTime = v.group[1];
        info.m_nGroupDate = info.m_nGroupTime = 0;
        info.m_nDoctorHYDate = 0;
        info.m_mapDoctorHY.clear();
    }

    static void ResetAll()
    {
        ResetStores();
        FreeBlockGroups();
        SetGoodsTableDownloaded(FALSE);
        CDlgDownload::DeleteInstance();
        CTingPaiManager::DeleteInstance();
    }

    // Runs the chain until the queue is empty and nothing is in flight.
    bool RunChain()
    {
        StartStaticDownloads();
        return WaitIdle();
    }
    bool WaitIdle()
    {
        CDlgDownload* dialog = CDlgDownload::GetInstance();
        return wqc::PumpUntil(
            [&] { return dialog->GetCurrentPacketID() == 0 && dialog->GetQueueCount() == 0; },
            30000);
    }

    // The 21420 types the server received, in order (21301 counts as 0).
    std::vector<int> StaticRequests() const
    {
        std::vector<int> types;
        for (const testkit::QuotePacket& p : server.Received())
        {
            if (p.flags & wqc::kHeadFlagCancel)
                continue;
            if (p.packetId == PACKET_GOODSTABLE)
                types.push_back(0);
            else if (p.packetId == PACKET_FHSP && !p.body.empty())
                types.push_back(static_cast<unsigned char>(p.body[0]));
        }
        return types;
    }

    int Count(UINT msg, WPARAM wParam = 0)
    {
        const std::vector<FrameMessage>& m = frame.Messages();
        return static_cast<int>(std::count_if(m.begin(), m.end(),
                                              [&](const FrameMessage& f)
                                              { return f.msg == msg && f.wParam == wParam; }));
    }

    const testkit::Market& market = SharedMarket();
    testkit::QuoteServer server;
    testkit::StaticDataService statics{server, market};
    testkit::DoctorService doctor{server, market};
    requesttest::MainFrameRecorder frame;
    INetwork* net = nullptr;
};

// A 21420 (or 21301) chunk.
std::string StaticChunk(BYTE flags, DWORD total, const std::string& bytes, bool withPair = true)
{
    BodyWriter w;
    w.U8(flags);
    if (flags & 1)
    {
        w.I32(static_cast<int32_t>(total));
        if (withPair)
            w.I32(20261216).I32(150000);
    }
    w.I16(static_cast<int16_t>(bytes.size())).Bytes(bytes);
    return w.Data();
}

} // namespace

// ---------------------------------------------------------------------------------------------
// The chain against the test server

TEST_F(StaticDownloadTest, ChainQueuesByVersionPairsAndKeepsOneRequestInFlight)
{
    // The goods table is held back by the server until the test lets it go.
    std::vector<std::string> goodsChunks =
        StaticDataService::Chunks(StaticDataService::PackGoodsTable(market), 1024);
    ASSERT_GT(goodsChunks.size(), 2u);
    server.Handle(PACKET_GOODSTABLE,
                  [](testkit::QuoteSession& session, const testkit::QuotePacket& request)
                  { session.Subscribe(request); });

    StartStaticDownloads();
    CDlgDownload* dialog = CDlgDownload::GetInstance();
    EXPECT_EQ(PACKET_GOODSTABLE, dialog->GetCurrentPacketID());
    EXPECT_EQ(5, dialog->GetQueueCount()) << "dividends, fundamentals, blocks, names, industries";
    ASSERT_TRUE(wqc::PumpUntil([&] { return server.SubscriptionCount(PACKET_GOODSTABLE) == 1; }));
    wqc::PumpUntil([] { return false; }, 300);
    EXPECT_EQ(std::vector<int>{0}, StaticRequests()) << "nothing else while the table is out";

    // Chunk by chunk, with progress; the next download starts only after the last one.
    for (size_t i = 0; i + 1 < goodsChunks.size(); ++i)
    {
        const size_t before = server.Received().size();
        server.Push(PACKET_GOODSTABLE, [&](const testkit::QuotePacket&) { return goodsChunks[i]; });
        wqc::PumpUntil([&] { return dialog->GetPos() >= static_cast<int>((i + 1) * 1024 >> 10); });
        EXPECT_EQ(before, server.Received().size());
        EXPECT_EQ(PACKET_GOODSTABLE, dialog->GetCurrentPacketID());
        // Whole kilobytes: the text says the update is complete once they reach the total.
        if (i == 0)
        {
            EXPECT_NE(-1, dialog->GetText().Find("正在下载股票代码：共 "))
                << dialog->GetText().GetString();
        }
    }
    server.Push(PACKET_GOODSTABLE, [&](const testkit::QuotePacket&) { return goodsChunks.back(); });
    ASSERT_TRUE(WaitIdle());

    EXPECT_EQ((std::vector<int>{0, 1, 2, 5, 12, 15}), StaticRequests());
    EXPECT_FALSE(dialog->IsShown());
    EXPECT_TRUE(IsGoodsTableDownloaded());

    // Each 21420 request carries the local pair (all zeros here) after its type.
    for (const testkit::QuotePacket& p : server.Received())
    {
        if (p.packetId == PACKET_FHSP && !(p.flags & wqc::kHeadFlagCancel))
        {
            EXPECT_EQ(std::string(8, '\0'), p.body.substr(1)) << int(p.body[0]);
        }
    }
}

TEST_F(StaticDownloadTest, EveryKindAppliesItsData)
{
    const DWORD share = FirstShare();
    ASSERT_TRUE(RunChain());
    // The scores request follows the goods table; wait for its answer.
    ASSERT_TRUE(wqc::PumpUntil(
        [&]
        {
            const CGoods* g = GetGoodsTable()->GetGoods(share, FALSE);
            return g && g->m_nGrade != 0;
        }));

    // Goods table: named and classified as the market names and classifies them.
    EXPECT_EQ(static_cast<INT_PTR>(market.Goods().size()), GetGoodsTable()->GetCount());
    for (const testkit::MarketGoods& g : market.Goods())
    {
        const CGoods* p = GetGoodsTable()->GetGoods(g.id, FALSE);
        ASSERT_NE(nullptr, p) << g.id;
        EXPECT_EQ(g.name, std::string(p->m_szName, strnlen(p->m_szName, sizeof(p->m_szName))))
            << g.id;
        EXPECT_EQ(g.kind, p->m_cKind) << g.id;
        EXPECT_EQ(g.category, p->m_dwCategory) << g.id;
    }
    EXPECT_EQ(1, Count(WM_GOODS_TABLE_READY));

    // Dividends: the store holds the market's events, takes the pair and is saved.
    const testkit::StaticVersions v = statics.Versions();
    size_t nEvents = 0;
    for (const testkit::MarketGoods& g : market.Goods())
        if (g.cls == testkit::GoodsClass::AShare)
            nEvents += market.Dividends(g.id).size();
    ASSERT_GT(nEvents, 0u);
    EXPECT_EQ(static_cast<INT_PTR>(nEvents), GetFHSPStore().m_arrAll.GetSize());
    EXPECT_EQ(static_cast<DWORD>(v.fhsp[0]), GetFHSPStore().m_dwVersion1);
    EXPECT_EQ(static_cast<DWORD>(v.fhsp[1]), GetFHSPStore().m_dwVersion2);
    EXPECT_TRUE(std::filesystem::exists(AppFile("L2Data/fhspL2.dat")));

    // Fundamentals: table, goods shares, pair and file.
    CGoodsJBM expected = {};
    ASSERT_TRUE(market.Fundamentals(share, expected));
    CGoodsJBM held = {};
    LookupJBM(share, held);
    EXPECT_EQ(expected.m_dwDate, held.m_dwDate);
    EXPECT_EQ(expected.m_pxItems[0].GetRawData(), held.m_pxItems[0].GetRawData());
    EXPECT_EQ(expected.m_pxItems[0].GetValue(),
              GetGoodsTable()->GetGoods(share, FALSE)->m_xTotalShares.GetValue());
    EXPECT_EQ(static_cast<DWORD>(v.jbm[0]), GetGoodsJBMTable().m_dwVersion1);
    EXPECT_TRUE(std::filesystem::exists(AppFile("L2Data/jbmL2.dat")));

    // Blocks: group files under their categories, the pair taken.
    const CSystemInfo& info = CSystemInfo::GetInstance();
    EXPECT_EQ(v.group[0], info.m_nGroupDate);
    EXPECT_EQ(v.group[1], info.m_nGroupTime);
    int nFiles = 0;
    for (DWORD id : market.Blocks())
    {
        const testkit::MarketGoods* b = market.Find(id);
        const DWORD code = GetGoodsCode(id);
        const CString category = code < 2000   ? GROUP_CATEGORY_CONCEPT
                                 : code < 3000 ? GROUP_CATEGORY_INDUSTRY
                                               : GROUP_CATEGORY_REGION;
        CArray<DWORD, DWORD> ids;
        GetGroupGoodsIds(category, b->name.c_str(), ids);
        const std::vector<DWORD> members = market.BlockMembers(id);
        EXPECT_EQ(std::vector<DWORD>(ids.GetData(), ids.GetData() + ids.GetSize()), members)
            << code;
        nFiles += GroupExists(category, b->name.c_str()) ? 1 : 0;

        // Block names.
        const CGroup* group = FindBlockGroup(code);
        ASSERT_NE(nullptr, group) << code;
        EXPECT_EQ(CString(b->name.c_str()), group->m_strName);
    }
    EXPECT_EQ(static_cast<int>(market.Blocks().size()), nFiles);
    EXPECT_TRUE(std::filesystem::is_directory(AppFile("Group") /
                                              pelvar::NativePath(GROUP_CATEGORY_CONCEPT)));
    EXPECT_EQ(1, Count(WM_BLOCK_DOWNLOAD, 2));

    // Diagnosis industries.
    EXPECT_EQ(v.doctorHY, info.m_nDoctorHYDate);
    const testkit::MarketGoods* shareGoods = market.Find(share);
    ASSERT_NE(nullptr, shareGoods);
    ASSERT_EQ(1u, info.m_mapDoctorHY.count(static_cast<int>(share)));
    EXPECT_EQ(2000 + shareGoods->industry, info.m_mapDoctorHY.at(static_cast<int>(share)));

    // One 3035 per 21420 download that carried data.
    EXPECT_EQ(5, Count(WM_STATIC_DOWNLOAD_DONE));

    // Scores arrived for the goods the table now holds.
    const CGoods* g = GetGoodsTable()->GetGoods(share, FALSE);
    EXPECT_EQ(CString(testkit::DoctorService::GradeOf(share).c_str()), g->GetRatingText());
    EXPECT_DOUBLE_EQ(testkit::DoctorService::DimensionScoreOf(share, 3), g->m_pdScore[3]);
}

TEST_F(StaticDownloadTest, SecondLoginAsksOnlyForWhatChanged)
{
    ASSERT_TRUE(RunChain());
    frame.Clear();
    const size_t before = StaticRequests().size();

    // Everything is current: the goods table and dividends are announced at once, only the
    // diagnosis industries are asked for, and their empty answer posts nothing.
    ASSERT_TRUE(RunChain());
    const std::vector<int> types = StaticRequests();
    EXPECT_EQ((std::vector<int>{15}), std::vector<int>(types.begin() + before, types.end()));
    EXPECT_EQ(1, Count(WM_GOODS_TABLE_READY));
    EXPECT_EQ(1, Count(WM_STATIC_DOWNLOAD_DONE));

    // New pairs at the server for fundamentals and blocks.
    testkit::StaticVersions v = statics.Versions();
    v.jbm[1] = 160000;
    v.group[0] = 20261217;
    statics.SetVersions(v);
    CSystemInfo& info = CSystemInfo::GetInstance();
    info.m_nJbmTime = v.jbm[1];
    info.m_nGroupSvrDate = v.group[0];
    ASSERT_TRUE(RunChain());
    const std::vector<int> after = StaticRequests();
    EXPECT_EQ((std::vector<int>{15, 2, 5, 12, 15}),
              std::vector<int>(after.begin() + before, after.end()));
    EXPECT_EQ(v.group[0], info.m_nGroupDate);
    EXPECT_EQ(160000u, GetGoodsJBMTable().m_dwVersion2);
}

TEST_F(StaticDownloadTest, CurrentGoodsTableEndsAtOnceAndTheChainGoesOn)
{
    ASSERT_TRUE(RunChain());
    SetGoodsTableDownloaded(FALSE);
    const size_t before = StaticRequests().size();
    frame.Clear();
    const INT_PTR count = GetGoodsTable()->GetCount();

    ASSERT_TRUE(RunChain());
    const std::vector<int> types = StaticRequests();
    EXPECT_EQ((std::vector<int>{0, 15}), std::vector<int>(types.begin() + before, types.end()));
    EXPECT_EQ(count, GetGoodsTable()->GetCount());
    EXPECT_EQ(0, Count(WM_GOODS_TABLE_READY)) << "an unchanged table is not announced";
}

// ---------------------------------------------------------------------------------------------
// Replies fed directly

TEST_F(StaticDownloadTest, TotalsAreCappedBeforeAnythingIsAllocated)
{
    CDS_GoodsTableData goods;
    CDS_JBMData jbm;
    for (CDS_StaticData* request :
         {static_cast<CDS_StaticData*>(&goods), static_cast<CDS_StaticData*>(&jbm)})
    {
        SCOPED_TRACE(request->m_nType);
        CDlgDownload::GetInstance()->RemoveAllRequest();
        request->SetStatus(2);
        const bool pair = request->m_nType != 0;
        // 40 MB announced: refused and ended at once (the connection drops what follows),
        // nothing kept of the chunk.
        EXPECT_EQ(3, requesttest::Feed(*request, StaticChunk(1, 40u << 20, "abcd", pair)));
        EXPECT_TRUE(request->IsRefused());
        EXPECT_EQ(nullptr, request->GetData());
    }
    EXPECT_EQ(0, GetGoodsTable()->GetCount());
    EXPECT_EQ(0, GetGoodsJBMTable().m_arrJBM.GetSize());
    EXPECT_FALSE(IsGoodsTableDownloaded());
    EXPECT_EQ(0, Count(WM_GOODS_TABLE_READY));
    EXPECT_EQ(0, Count(WM_STATIC_DOWNLOAD_DONE));

    // A refused first chunk that is also the last ends the same way.
    CDS_FHSPData fhsp;
    fhsp.SetStatus(2);
    EXPECT_EQ(3, requesttest::Feed(fhsp, StaticChunk(3, 0xFFFFFFFFu, "")));
}

TEST_F(StaticDownloadTest, ChunksBeyondTheTotalAreNotStored)
{
    const std::string packed = StaticDataService::Pack(std::string(168, '\0'));
    CDS_JBMData jbm;
    jbm.SetStatus(2);
    const DWORD total = static_cast<DWORD>(packed.size());
    EXPECT_EQ(2, requesttest::Feed(jbm, StaticChunk(1, total, packed.substr(0, 3))));
    // This chunk would run past the total: not stored, and the download is over.
    EXPECT_EQ(3, requesttest::Feed(jbm, StaticChunk(2, 0, packed)));
    EXPECT_EQ(3u, jbm.GetReceived());
    // A chunk whose length is not the rest of its reply is as damaged.
    CDS_JBMData longer;
    longer.SetStatus(2);
    std::string body = StaticChunk(1, total, packed.substr(0, 3));
    body += "zz";
    EXPECT_EQ(3, requesttest::Feed(longer, body));
    EXPECT_EQ(0u, longer.GetReceived());
    EXPECT_EQ(0, GetGoodsJBMTable().m_arrJBM.GetSize()) << "incomplete data is not applied";
    EXPECT_EQ(0u, GetGoodsJBMTable().m_dwVersion1);
}

TEST_F(StaticDownloadTest, WrongRecordSizesApplyNothing)
{
    struct Case
    {
        const char* what;
        int type;
        size_t size;
        bool applied;
    };
    const Case cases[] = {
        {"fundamentals 169 bytes", 2, 169, false},
        {"fundamentals 168 bytes", 2, 168, true},
        {"dividends 57 bytes", 1, 57, false},
        {"dividends 112 bytes", 1, 112, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ResetStores();
        std::string records(c.size, '\0');
        // Records of goods 600000 (and a date for the dividends).
        for (size_t at = 0; at + 4 <= c.size; at += (c.type == 2 ? 168 : 56))
        {
            const std::string id = BodyWriter().I32(600000 + static_cast<int>(at)).Data();
            records.replace(at, 4, id);
            if (c.type == 1 && at + 8 <= c.size)
                records.replace(at + 4, 4, BodyWriter().I32(20260601).Data());
        }
        const std::string packed = StaticDataService::Pack(records);
        std::unique_ptr<CDS_FHSPData> request(c.type == 2 ? new CDS_JBMData : new CDS_FHSPData);
        request->SetStatus(2);
        EXPECT_EQ(4, requesttest::Feed(*request,
                                       StaticChunk(3, static_cast<DWORD>(packed.size()), packed)));
        const INT_PTR held =
            c.type == 2 ? GetGoodsJBMTable().m_arrJBM.GetSize() : GetFHSPStore().m_arrAll.GetSize();
        const DWORD version =
            c.type == 2 ? GetGoodsJBMTable().m_dwVersion1 : GetFHSPStore().m_dwVersion1;
        EXPECT_EQ(c.applied ? static_cast<INT_PTR>(c.size / (c.type == 2 ? 168 : 56)) : 0, held);
        EXPECT_EQ(c.applied ? 20261216u : 0u, version);
    }
}

TEST_F(StaticDownloadTest, ProgressReportsWholeKilobytes)
{
    CDS_GoodsTableData goods;
    goods.SetStatus(2);
    CDlgDownload* dialog = CDlgDownload::GetInstance();
    requesttest::Feed(goods, StaticChunk(1, 2048, std::string(1023, 'x'), false));
    EXPECT_STREQ("正在下载股票代码：共 2K 字节, 已下载 0K 字节...", dialog->GetText().GetString());
    EXPECT_EQ(0, dialog->GetPos());
    requesttest::Feed(goods, StaticChunk(0, 0, std::string(1, 'x')));
    EXPECT_STREQ("正在下载股票代码：共 2K 字节, 已下载 1K 字节...", dialog->GetText().GetString());

    CDS_BKGroupData blocks;
    blocks.SetStatus(2);
    requesttest::Feed(blocks, StaticChunk(1, 1000, "x"));
    EXPECT_STREQ("正在下载股票代码：共 2K 字节, 已下载 1K 字节...", dialog->GetText().GetString())
        << "a total below 1K changes nothing";
}

TEST_F(StaticDownloadTest, DamagedBlockContentKeepsWhatWasWrittenAndNotThePair)
{
    BodyWriter w;
    w.I16(2).String("甲概念").I16(2).I32(600000).I32(600001);
    w.String("乙概念").I16(5).I32(600002); // cut short
    const std::string packed = StaticDataService::Pack(w.Data());
    CDS_BKGroupData blocks;
    blocks.SetStatus(2);
    requesttest::Feed(blocks, StaticChunk(3, static_cast<DWORD>(packed.size()), packed));
    EXPECT_TRUE(GroupExists(GROUP_CATEGORY_CONCEPT, "甲概念"));
    EXPECT_FALSE(GroupExists(GROUP_CATEGORY_CONCEPT, "乙概念"));
    EXPECT_EQ(0, CSystemInfo::GetInstance().m_nGroupDate);

    // A name that would leave its folder writes nothing.
    BodyWriter bad;
    bad.I16(1).String("..\\..\\x").I16(1).I32(600000).I16(0).I16(0);
    const std::string badPacked = StaticDataService::Pack(bad.Data());
    CDS_BKGroupData second;
    second.SetStatus(2);
    requesttest::Feed(second, StaticChunk(3, static_cast<DWORD>(badPacked.size()), badPacked));
    EXPECT_FALSE(std::filesystem::exists(m_app.path() / "x.BLK"));
    EXPECT_EQ(20261216, CSystemInfo::GetInstance().m_nGroupDate);
}

TEST_F(StaticDownloadTest, CutIndustryTableKeepsTheOldVersion)
{
    CSystemInfo& info = CSystemInfo::GetInstance();
    info.m_nDoctorHYDate = 20200101;
    BodyWriter w;
    w.I32(20261216).I16(3).I32(600000).I32(2001).I32(600001).I32(2002);
    const std::string packed = StaticDataService::Pack(w.Data());
    CDS_DoctorHYData hy;
    hy.SetStatus(2);
    requesttest::Feed(hy, StaticChunk(3, static_cast<DWORD>(packed.size()), packed));
    EXPECT_EQ(2001, info.m_mapDoctorHY[600000]);
    EXPECT_EQ(2002, info.m_mapDoctorHY[600001]);
    EXPECT_EQ(20200101, info.m_nDoctorHYDate);
}

TEST_F(StaticDownloadTest, CutReplyEndsTheDownloadAndTheQueueMovesOn)
{
    server.Handle(PACKET_GOODSTABLE,
                  [](testkit::QuoteSession& session, const testkit::QuotePacket& request)
                  { session.Reply(request, BodyWriter().U8(1).I32(100).I16(50).Data()); });
    ASSERT_TRUE(RunChain());
    EXPECT_EQ((std::vector<int>{0, 1, 2, 5, 12, 15}), StaticRequests());
    EXPECT_EQ(0, GetGoodsTable()->GetCount());
    EXPECT_FALSE(IsGoodsTableDownloaded());
}

// A damaged reply ends its own download only: it is logged, nothing of it is applied, the queue
// goes on with the next download, and the next login asks for it again.
TEST_F(StaticDownloadTest, DamagedRepliesAreSkippedAndTheQueueGoesOn)
{
    struct Case
    {
        const char* name;
        uint16_t packetId;
        testkit::Hostile kind;
        uint32_t seed;
    };
    const Case cases[] = {
        {"random goods table", PACKET_GOODSTABLE, testkit::Hostile::RandomBytes, 5},
        {"short goods table", PACKET_GOODSTABLE, testkit::Hostile::ShortBody, 1},
        // The first body bytes (flags and total) overwritten by a goods id of 1.
        {"foreign goods in the first 21420", PACKET_FHSP, testkit::Hostile::ForeignGoods, 1},
        {"random 21420", PACKET_FHSP, testkit::Hostile::RandomBytes, 9},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ResetAll();
        ResetVersions();
        const size_t before = StaticRequests().size();
        testkit::HostileReplies h;
        h.packetId = c.packetId;
        h.kind = c.kind;
        h.seed = c.seed;
        h.goodsId = 1;
        server.SetHostile(h);
        const int damaged = server.HostileCount();
        ASSERT_TRUE(RunChain());
        EXPECT_EQ(damaged + 1, server.HostileCount());
        const std::vector<int> types = StaticRequests();
        EXPECT_EQ((std::vector<int>{0, 1, 2, 5, 12, 15}),
                  std::vector<int>(types.begin() + before, types.end()));
        if (c.packetId == PACKET_GOODSTABLE)
        {
            EXPECT_FALSE(IsGoodsTableDownloaded());
        }
        else
        {
            EXPECT_EQ(0u, GetFHSPStore().m_dwVersion1) << "the dividends' pair stays";
        }

        // The next login: asked again, and taken whole this time.
        server.SetHostile({});
        const size_t again = StaticRequests().size();
        ASSERT_TRUE(RunChain());
        const std::vector<int> next = StaticRequests();
        ASSERT_LT(again, next.size());
        EXPECT_EQ(c.packetId == PACKET_GOODSTABLE ? 0 : 1, next[again]);
        if (c.packetId == PACKET_GOODSTABLE)
        {
            EXPECT_TRUE(IsGoodsTableDownloaded());
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Update package

// The program folder trusts the test kit's key, as one made for tests does.
class UpdateDownloadTest : public StaticDownloadTest
{
protected:
    void SetUp() override
    {
        StaticDownloadTest::SetUp();
        testsupport::WriteFileBytes(AppFile("UpdateKey.pem"), signer.PublicKeyPem());
    }

    bool Download()
    {
        auto* request = new CDS_UpdateData;
        request->AddRef();
        CDlgDownload::GetInstance()->AddRequest(request);
        CDlgDownload::GetInstance()->SendNextRequest();
        const bool done = wqc::PumpUntil([&] { return request->GetStatus() >= 4; });
        status = request->GetStatus();
        held = request->GetData() != nullptr;
        request->Release();
        return done;
    }
    // Serves the package and downloads it; the package is dropped, the file already stored is
    // what it was and the main window hears nothing.
    void ExpectRefused(const std::string& package)
    {
        const std::string before = FileBytes();
        frame.Clear();
        statics.SetUpdatePackage({package, 20261215, 203000, false});
        ASSERT_TRUE(Download());
        EXPECT_EQ(4, status);
        EXPECT_FALSE(held) << "the package's bytes are dropped";
        EXPECT_TRUE(before == FileBytes()) << "the file stored before stays as it was";
        EXPECT_EQ(0, Count(WM_UPDATE_CHECK, 1));
    }
    std::filesystem::path UpdateFile() const { return AppFile("Temp/ubL2Update.exe"); }
    std::string FileBytes() const
    {
        std::ifstream in(UpdateFile(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    int status = 0;
    bool held = false;
    const testkit::UpdateSigner signer = testkit::UpdateSigner::TestKey();
};

namespace
{

std::string Payload(size_t size, int seed)
{
    std::string bytes(size, '\0');
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i * 7 + i / 251 + static_cast<size_t>(seed));
    return bytes;
}

// Packages that are not the publisher's, each with the reason the program logs.
struct ForeignPackage
{
    const char* name;
    std::string bytes;
    const char* reason;
};

std::vector<ForeignPackage> ForeignPackages(const testkit::UpdateSigner& signer,
                                            const std::string& payload)
{
    const std::string signature = signer.Signature(payload);
    std::string wrong = signature;
    wrong[5] = static_cast<char>(wrong[5] ^ 0x01);
    std::string altered = signer.Sign(payload);
    altered[payload.size() / 2] = static_cast<char>(altered[payload.size() / 2] ^ 0x20);
    return {
        {"wrong signature", payload + testkit::UpdateSigner::Trailer(wrong), "signature wrong"},
        {"truncated signature", payload + testkit::UpdateSigner::Trailer(signature.substr(0, 32)),
         "signature malformed"},
        {"signature of another key", testkit::UpdateSigner::NewKey().Sign(payload),
         "signature wrong"},
        {"altered after signing", altered, "signature wrong"},
        {"no signature", payload, "no signature"},
    };
}

} // namespace

TEST_F(UpdateDownloadTest, PackageIsKeptOnlyWithItsDigestAndSignatureAndNeverRun)
{
    const std::string bytes = signer.Sign(Payload(150000, 0));
    statics.SetChunkSize(65536);

    // No package: total 0 ends the request at once.
    ASSERT_TRUE(Download());
    EXPECT_EQ(5, status);
    EXPECT_FALSE(std::filesystem::exists(UpdateFile()));

    // A digest that does not match: discarded, nothing posted, even with a good signature.
    statics.SetUpdatePackage({bytes, 20261215, 203000, true});
    ASSERT_TRUE(Download());
    EXPECT_EQ(4, status);
    EXPECT_FALSE(std::filesystem::exists(UpdateFile()));
    EXPECT_EQ(0, Count(WM_UPDATE_CHECK, 1));

    // The right digest: stored with the package's time, the main window told.
    statics.SetUpdatePackage({bytes, 20261215, 203000, false});
    ASSERT_TRUE(Download());
    EXPECT_EQ(4, status);
    EXPECT_EQ(bytes, FileBytes());
    EXPECT_EQ(1, Count(WM_UPDATE_CHECK, 1));
    const auto when =
        std::chrono::file_clock::to_sys(std::filesystem::last_write_time(UpdateFile()));
    EXPECT_EQ(
        coretest::LocalUnixMs(2026, 12, 15, 20, 30, 0),
        std::chrono::duration_cast<std::chrono::milliseconds>(when.time_since_epoch()).count());
    EXPECT_EQ(std::filesystem::perms::none, std::filesystem::status(UpdateFile()).permissions() &
                                                std::filesystem::perms::owner_exec)
        << "the package is not made runnable";

    // The file is already complete: the request names it and the server says so.
    ASSERT_TRUE(Download());
    EXPECT_EQ(2, Count(WM_UPDATE_CHECK, 1));
    std::vector<testkit::QuotePacket> received = server.Received();
    received.erase(std::remove_if(received.begin(), received.end(),
                                  [](const testkit::QuotePacket& p)
                                  { return (p.flags & wqc::kHeadFlagCancel) != 0; }),
                   received.end());
    const testkit::QuotePacket& last = received.back();
    ASSERT_EQ(PACKET_UPDATE, last.packetId);
    BYTE digest[16];
    CMD5Coder::EncodeMD5Raw(bytes.data(), bytes.size(), digest);
    EXPECT_EQ(BodyWriter()
                  .I32(1)
                  .I32(static_cast<int32_t>(bytes.size()))
                  .I32(static_cast<int32_t>(bytes.size()))
                  .Bytes(std::string(reinterpret_cast<const char*>(digest), 16))
                  .Data(),
              last.body);

    // A damaged local file no longer passes: the server's flags 5 are not trusted alone.
    CDS_UpdateData stale;
    stale.SetStatus(2);
    std::ofstream(UpdateFile(), std::ios::binary | std::ios::trunc) << "changed";
    EXPECT_EQ(4, requesttest::Feed(stale, BodyWriter().U8(5).I32(0).Data()));
    EXPECT_EQ(2, Count(WM_UPDATE_CHECK, 1));
}

TEST_F(UpdateDownloadTest, OversizedPackageIsRefused)
{
    CDS_UpdateData update;
    update.SetStatus(2);
    EXPECT_EQ(2, requesttest::Feed(update, BodyWriter()
                                               .U8(2)
                                               .I32(20261215)
                                               .I32(0)
                                               .I32(0x7FFFFFFF)
                                               .Bytes(std::string(16, '\0'))
                                               .I32(4)
                                               .Bytes("abcd")
                                               .Data()));
    EXPECT_TRUE(update.IsRefused());
    EXPECT_EQ(nullptr, update.GetData());
    EXPECT_EQ(4, requesttest::Feed(update, BodyWriter().U8(4).I32(4).Bytes("abcd").Data()));
    EXPECT_FALSE(std::filesystem::exists(UpdateFile()));
    EXPECT_EQ(0, Count(WM_UPDATE_CHECK, 1));
}

// The digest arrives with the package and proves nothing about its maker: whatever is not
// signed by the update key is dropped, and the good package stored before stays.
TEST_F(UpdateDownloadTest, PackageNotSignedByTheUpdateKeyIsDroppedAndTheStoredOneKept)
{
    const std::string stored = signer.Sign(Payload(70000, 1));
    statics.SetChunkSize(30000);
    statics.SetUpdatePackage({stored, 20261215, 203000, false});
    ASSERT_TRUE(Download());
    ASSERT_TRUE(stored == FileBytes());

    for (const ForeignPackage& foreign : ForeignPackages(signer, Payload(70000, 2)))
    {
        SCOPED_TRACE(foreign.name);
        ExpectRefused(foreign.bytes);
    }

    // A program folder without a key file trusts the built-in key, not the test kit's.
    std::filesystem::remove(AppFile("UpdateKey.pem"));
    SCOPED_TRACE("test key against the built-in key");
    ExpectRefused(signer.Sign(Payload(70000, 3)));
}

// The server calls the local file complete (flags 5): the file is checked like a download and
// deleted when it is not the publisher's.
TEST_F(UpdateDownloadTest, CompleteLocalFileThatFailsTheCheckIsDeleted)
{
    for (const ForeignPackage& foreign : ForeignPackages(signer, Payload(5000, 4)))
    {
        SCOPED_TRACE(foreign.name);
        frame.Clear();
        statics.SetUpdatePackage({foreign.bytes, 20261215, 203000, false});
        testsupport::WriteFileBytes(UpdateFile(), foreign.bytes);
        const size_t before = server.Received().size();
        ASSERT_TRUE(Download());
        EXPECT_EQ(4, status);
        EXPECT_FALSE(std::filesystem::exists(UpdateFile()));
        EXPECT_EQ(0, Count(WM_UPDATE_CHECK, 1));
        // The file was offered whole, so the server sent nothing of it again.
        std::vector<testkit::QuotePacket> received = server.Received();
        received.erase(received.begin(), received.begin() + static_cast<std::ptrdiff_t>(before));
        received.erase(std::remove_if(received.begin(), received.end(),
                                      [](const testkit::QuotePacket& p)
                                      { return (p.flags & wqc::kHeadFlagCancel) != 0; }),
                       received.end());
        ASSERT_EQ(1u, received.size());
        const auto size = static_cast<int32_t>(foreign.bytes.size());
        EXPECT_EQ(BodyWriter().I32(1).I32(size).I32(size).Data(), received[0].body.substr(0, 12));
    }
}

namespace
{

// Downloads each foreign package, then offers each as a complete local file, with every log
// on; exits 0 when each refusal was logged with its reason, 1 otherwise (named on stderr).
[[noreturn]] void RunRefusalsWithLoggingAndExit(const std::filesystem::path& debuggerIni,
                                                const std::function<bool()>& download,
                                                testkit::StaticDataService& statics,
                                                const std::filesystem::path& updateFile,
                                                const std::vector<ForeignPackage>& packages)
{
    testsupport::WriteFileBytes(debuggerIni, "[Debugger]\r\nLevel=0\r\nPosition=1\r\n");
    auto captured = std::make_shared<std::string>();
    auto lock = std::make_shared<std::mutex>();
    pelvar::SetDebugOutputSink(
        [captured, lock](const char* text)
        {
            std::lock_guard<std::mutex> guard(*lock);
            *captured += text ? text : "";
        });
    std::vector<std::string> expected;
    for (const ForeignPackage& foreign : packages)
    {
        statics.SetUpdatePackage({foreign.bytes, 20261215, 203000, false});
        std::filesystem::remove(updateFile);
        download();
        expected.push_back(std::string("CDS_UpdateData: ") + foreign.reason +
                           ", package discarded (" + std::to_string(foreign.bytes.size()) + ")");
        testsupport::WriteFileBytes(updateFile, foreign.bytes);
        download();
        expected.push_back(std::string("CDS_UpdateData: ") + foreign.reason +
                           ", local update file deleted (" + std::to_string(foreign.bytes.size()) +
                           ")");
    }
    CDebugger::GetInstance().StopAndWait();
    std::lock_guard<std::mutex> guard(*lock);
    int missing = 0;
    for (const std::string& line : expected)
        if (captured->find(line) == std::string::npos)
        {
            std::fprintf(stderr, "not logged: %s\n", line.c_str());
            ++missing;
        }
    std::fflush(nullptr);
    std::_Exit(missing == 0 ? 0 : 1);
}

} // namespace

// Every refusal says in the log what was wrong. Run in a child process so that the logger can
// be switched on for it alone.
TEST_F(UpdateDownloadTest, EveryRefusalIsLoggedWithItsReason)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(RunRefusalsWithLoggingAndExit(
                    AppFile("Debugger.ini"), [this] { return Download(); }, statics, UpdateFile(),
                    ForeignPackages(signer, Payload(3000, 5))),
                ::testing::ExitedWithCode(0), "");
}
