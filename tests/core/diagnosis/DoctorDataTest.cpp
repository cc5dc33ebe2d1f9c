/*
 * Covers the path of diagnosis data from server replies into goods, suspension records and stored
 * documents. Some tests feed hand-built bodies straight into the request objects to reach exact
 * layouts, limits and cut replies; others run a local quote server with the test kit's doctor
 * service, pump the event loop and compare with the figures of one shared market. The last test
 * needs no connection and checks that the served documents can be read by their parsing functions.
 * Goods table, suspension manager, network slot and local store are process-wide, hence the
 * clearing around tests.
 */
#include "core/text/Compress.h"
#include "core/diagnosis/DoctorData.h"
#include "core/diagnosis/DoctorDocuments.h"
#include "core/diagnosis/DoctorRequest.h"
#include "core/diagnosis/InfoFile.h"
#include "core/goods/GoodsID.h"
#include "core/wire/PacketIds.h"
#include "core/base/SystemInfo.h"
#include "core/diagnosis/TingPaiManager.h"
#include "platform/wqc/EventLoop.h"
#include "platform/wqc/Network.h"
#include "testkit/DoctorService.h"
#include "tests/core/GoodsTestSupport.h"
#include "tests/core/diagnosis/DoctorStoreSupport.h"
#include "tests/core/RequestTestSupport.h"
#include "testkit/MarketShared.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

using testkit::BodyWriter;

namespace
{

// Puts the eight bytes of a double into the body as they lie in memory; memcpy does this without
// breaking the aliasing rules.
std::string F64(double d)
{
    std::string out(8, '\0');
    memcpy(out.data(), &d, 8);
    return out;
}

const testkit::Market& DoctorMarket()
{
    // Built on first use and then shared; it is const, so no test can change the figures another
    // one compares with.
    static const testkit::Market market(3, 20261216);
    return market;
}

// The suspension manager is a singleton, so it is deleted before and after every test; records or
// a version stamp left by one test would otherwise change the next one's requests.
class DoctorDataTest : public goodstest::GoodsFixture
{
protected:
    void SetUp() override
    {
        wqc::EnsureEventLoop();
        CTingPaiManager::DeleteInstance();
    }
    void TearDown() override
    {
        CTingPaiManager::DeleteInstance();
        // Tests that feed bytes directly leave the slot empty. It is filled here when a test
        // stopped at a failed ASSERT before its own release; the pump afterwards runs events that
        // are still queued.
        if (*GetDSNetworkSlot() != nullptr)
            INetwork::ReleaseNetwork(GetDSNetworkSlot());
        wqc::PumpEvents();
    }

    // TRUE creates a missing goods. The checks look up with FALSE instead, so that they cannot
    // create what they are looking for.
    static CGoods* Goods(DWORD id) { return GetGoodsTable()->GetGoods(id, TRUE); }

    // A scores record.
    static std::string Score(DWORD id, double first, const std::string& grade4)
    {
        // One record takes 72 bytes: a 4-byte id, eight doubles running from first to first + 7,
        // and four grade bytes. The grade must be passed with exactly four bytes or the following
        // record shifts.
        BodyWriter w;
        w.I32(static_cast<int32_t>(id));
        for (int k = 0; k < 8; ++k)
            w.Bytes(F64(first + k));
        return w.Bytes(grade4).Data();
    }

    // A suspension-list chunk.
    static std::string Chunk(int version, const std::string& document, size_t offset, size_t n)
    {
        // After the kind come the version, the size of the whole document, 0 for the first chunk
        // or 1 for a later one, the chunk's length and its bytes. The length is written as given
        // while substr stops at the end of the document, so offset + n must stay within it for a
        // correct chunk.
        return BodyWriter()
            .I16(1)
            .I32(version)
            .I32(static_cast<int32_t>(document.size()))
            .I32(offset == 0 ? 0 : 1)
            .I32(static_cast<int32_t>(n))
            .Bytes(document.substr(offset, n))
            .Data();
    }
};

// The first entry has no end, so its suspension stays open; the second has both ends. Times are
// written as year, month, day, hour and minute.
const std::string kDocument = R"({"root": [{"data": [
    {"S": "600001", "B": "201306030930", "R": "重大事项"},
    {"S": "1000002", "B": "201306030930", "E": "201306051500", "R": "x"}
]}]})";

} // namespace

TEST_F(DoctorDataTest, ScoresSetGradeLevelsFromTheGradeMap)
{
    // Only four of the five goods in the body are created, leaving 600999 unknown on purpose.
    Goods(600000);
    Goods(600001);
    Goods(600002);
    Goods(600003);
    BodyWriter body;
    body.I16(5);
    body.Bytes(Score(600000, 10, std::string("B\0\0\0", 4)));
    body.Bytes(Score(600001, 20, std::string("X\0\0\0", 4)));
    body.Bytes(Score(600002, 30, "ABCD")); // no terminator
    body.Bytes(Score(600003, 40, std::string("A+\0\0", 4)));
    body.Bytes(Score(600999, 50, std::string("A\0\0\0", 4))); // not in the table

    CDS_DoctorScoresData scores;
    scores.SetStatus(2);
    EXPECT_EQ(2, requesttest::Feed(scores, body.Data()));

    struct Case
    {
        DWORD id;
        const char* rating;
        int grade;
        double first;
    };
    // A rating outside the grade map keeps its text but gets level 0. ABCD fills all four bytes,
    // so its text has to be ended by the goods and not by the reply.
    const Case cases[] = {
        {600000, "B", 8, 10},
        {600001, "X", 0, 20},
        {600002, "ABCD", 0, 30},
        {600003, "A+", 12, 40},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.id);
        const CGoods* g = GetGoodsTable()->GetGoods(c.id, FALSE);
        EXPECT_EQ(CString(c.rating), g->GetRatingText());
        EXPECT_EQ(c.grade, g->m_nGrade);
        // The first and the last score together, 10 and 17 for 600000, show that all eight doubles
        // were read from the right place.
        EXPECT_DOUBLE_EQ(c.first, g->m_pdScore[0]);
        EXPECT_DOUBLE_EQ(c.first + 7, g->m_pdScore[7]);
        // Nothing beyond the grade's four bytes is written.
        for (size_t k = strlen(c.rating); k < sizeof(g->m_szRating); ++k)
            EXPECT_EQ(0, g->m_szRating[k]);
    }
    EXPECT_EQ(nullptr, GetGoodsTable()->GetGoods(600999, FALSE)) << "skipped, not created";

    // A cut reply throws and keeps what was applied.
    CGoods* g = GetGoodsTable()->GetGoods(600000, FALSE);
    // The marker 1 would become 8 if the grade B were applied. The cut leaves 30 of the record's
    // 72 bytes, the id, three doubles and two bytes of the fourth, so reading stops before the
    // grade.
    g->m_nGrade = 1;
    std::string cut = BodyWriter().I16(1).Data() + Score(600000, 1, "B   ").substr(0, 30);
    EXPECT_ANY_THROW(requesttest::Feed(scores, cut));
    EXPECT_EQ(1, g->m_nGrade);
}

TEST_F(DoctorDataTest, QuoteFiguresScaleAmountsByMarket)
{
    struct Case
    {
        DWORD id;
        int factor;
    };
    // The factor follows the id's range and not just its first digit: 5500001 gives 1, while
    // 5501001 gives 100.
    const Case cases[] = {
        {600000, 100}, {1399001, 1}, {1000001, 100}, {1100005, 1},
        {16, 1},       {4002612, 1}, {5500001, 1},   {5500001 + 1000, 100},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(c.factor, CDS_DoctorHQData::GetAmountFactor(c.id));
    }

    Goods(600000);
    Goods(1399001);
    BodyWriter body;
    body.I16(3);
    // Each record holds the id, three amounts, the price, two net-buy figures and two closes, 60
    // bytes in all. 601999 is not in the table, so its record has to be read over without creating
    // a goods.
    for (DWORD id : {600000u, 1399001u, 601999u})
    {
        body.I32(static_cast<int32_t>(id));
        body.Bytes(F64(1234.9)).Bytes(F64(-5.5)).Bytes(F64(7));
        body.Bytes(F64(12.3456)).Bytes(F64(3e10)).Bytes(F64(-1234567.9));
        body.I32(11000).I32(12000);
    }
    CDS_DoctorHQData hq;
    // The request starts at status 1 here and at 2 in the scores test; both end at 2 once a reply
    // is read.
    hq.SetStatus(1);
    EXPECT_EQ(2, requesttest::Feed(hq, body.Data()));

    const CGoods* sh = GetGoodsTable()->GetGoods(600000, FALSE);
    // The fraction is cut before the factor is applied: 1234.9 becomes 1234 and then 123400, where
    // multiplying first would give 123490. Negative amounts are cut towards zero, so -5.5 gives
    // -500.
    EXPECT_EQ(123400, sh->m_pxDoctorAmount[0].GetValue());
    EXPECT_EQ(-500, sh->m_pxDoctorAmount[1].GetValue());
    EXPECT_EQ(700, sh->m_pxDoctorAmount[2].GetValue());
    // Prices are kept in thousandths and cut, not rounded: 12.3456 gives 12345.
    EXPECT_EQ(12345, sh->m_nDoctorPrice);
    // Net-buy bases in whole yuan, far beyond 32 bits.
    EXPECT_EQ(30000000000LL, sh->m_pxDoctorNetBuy[0].GetValue());
    // Net-buy figures take no factor although 600000 has one of 100; just the fraction is dropped.
    EXPECT_EQ(-1234567, sh->m_pxDoctorNetBuy[1].GetValue());
    EXPECT_EQ(11000, sh->m_nClose10);
    EXPECT_EQ(12000, sh->m_nClose20);
    const CGoods* sz = GetGoodsTable()->GetGoods(1399001, FALSE);
    // With factor 1 the same 1234.9 stays 1234.
    EXPECT_EQ(1234, sz->m_pxDoctorAmount[0].GetValue());
    EXPECT_EQ(nullptr, GetGoodsTable()->GetGoods(601999, FALSE));

    // Values beyond every range saturate instead of overflowing.
    BodyWriter huge;
    huge.I16(1).I32(600000);
    huge.Bytes(F64(1e300)).Bytes(F64(-1e300)).Bytes(F64(0)).Bytes(F64(1e300));
    huge.Bytes(F64(-1e300)).Bytes(F64(std::nan(""))).I32(0).I32(0);
    requesttest::Feed(hq, huge.Data());
    // Converting a double outside the target's range to an integer is undefined in C++, so the
    // limits have to be applied before the conversion.
    EXPECT_EQ(XInt32::kMax, sh->m_pxDoctorAmount[0].GetValue());
    EXPECT_EQ(XInt32::kMin, sh->m_pxDoctorAmount[1].GetValue());
    EXPECT_EQ(INT_MAX, sh->m_nDoctorPrice);
    EXPECT_EQ(XInt32::kMin, sh->m_pxDoctorNetBuy[0].GetValue());
    // A NaN compares false with every limit and would slip through a plain clamp, so it needs its
    // own way to 0.
    EXPECT_EQ(0, sh->m_pxDoctorNetBuy[1].GetValue());

    // A price in thousandths stays on its thousandth although the real number lies just below.
    const struct
    {
        double price;
        int kept;
    } prices[] = {{1.001, 1001}, {1.015, 1015}, {10.23, 10230}, {12.3456, 12345}};
    // A product just under 1001 would be cut to 1000, so 1.001 needs a small correction. Rounding
    // to the nearest would be wrong too, since 12.3456 must give 12345 and not 12346.
    for (const auto& c : prices)
    {
        SCOPED_TRACE(c.price);
        BodyWriter one;
        one.I16(1).I32(600000).Bytes(F64(0)).Bytes(F64(0)).Bytes(F64(0)).Bytes(F64(c.price));
        one.Bytes(F64(0)).Bytes(F64(0)).I32(0).I32(0);
        requesttest::Feed(hq, one.Data());
        EXPECT_EQ(c.kept, sh->m_nDoctorPrice);
    }
}

TEST_F(DoctorDataTest, SuspensionDocumentInThreeChunksIsParsedOnce)
{
    CDS_DoctorData request;
    request.SetStatus(2);
    CTingPaiManager& manager = CTingPaiManager::GetInstance();
    // The division may leave a remainder; the last chunk runs to the end of the document, so no
    // byte is lost.
    const size_t third = kDocument.size() / 3;
    EXPECT_EQ(2, requesttest::Feed(request, Chunk(9, kDocument, 0, third)));
    EXPECT_EQ(2, requesttest::Feed(request, Chunk(9, kDocument, third, third)));
    // Two chunks are in and the total is not reached, so the incomplete text must not have been
    // parsed yet.
    EXPECT_TRUE(manager.GetRecords().empty());
    EXPECT_EQ(2, requesttest::Feed(request,
                                   Chunk(9, kDocument, 2 * third, kDocument.size() - 2 * third)));
    ASSERT_EQ(2u, manager.GetRecords().size());
    // The collected text is freed once it is parsed, while the version stays for the next request.
    EXPECT_TRUE(request.m_strText.IsEmpty());
    EXPECT_EQ(9, request.m_nVersion);

    // Another kind changes nothing.
    EXPECT_EQ(2, requesttest::Feed(request, BodyWriter().I16(0).Data()));
    EXPECT_EQ(2u, manager.GetRecords().size());
}

TEST_F(DoctorDataTest, SuspensionChunksBeyondTheTotalOrOverTheCapAreDropped)
{
    CTingPaiManager& manager = CTingPaiManager::GetInstance();
    CDS_DoctorData request;
    request.SetStatus(2);

    // A total over the cap allocates nothing and keeps nothing.
    std::string big = BodyWriter()
                          .I16(1)
                          .I32(1)
                          .I32(CDS_DoctorData::kMaxDocument + 1)
                          .I32(0)
                          .I32(4)
                          .Bytes("{\"ro")
                          .Data();
    // Four bytes of text follow although the header announces one byte more than the limit, so the
    // announced total alone must lead to the refusal.
    EXPECT_EQ(2, requesttest::Feed(request, big));
    EXPECT_TRUE(request.m_strText.IsEmpty());

    // A chunk that would run past the total drops the text; the next document is whole.
    const size_t half = kDocument.size() / 2;
    // The two added spaces make the second half two bytes too long for the total in the header.
    const std::string longer = kDocument + "  ";
    requesttest::Feed(request, Chunk(1, kDocument, 0, half));
    // The first 10 bytes of a normal chunk are kept, which are kind, version and total (2 + 4 +
    // 4). A continuation mark, the larger length and the longer text are then put behind them.
    requesttest::Feed(request, Chunk(1, kDocument, 0, half).substr(0, 10) +
                                   BodyWriter()
                                       .I32(1)
                                       .I32(static_cast<int32_t>(longer.size() - half))
                                       .Bytes(longer.substr(half))
                                       .Data());
    EXPECT_TRUE(request.m_strText.IsEmpty());
    EXPECT_TRUE(manager.GetRecords().empty());
    // The dropped text must not leave anything behind: a new first chunk and its second half give
    // the two records again.
    requesttest::Feed(request, Chunk(1, kDocument, 0, half));
    requesttest::Feed(request, Chunk(1, kDocument, half, kDocument.size() - half));
    EXPECT_EQ(2u, manager.GetRecords().size());

    // A chunk length beyond the reply is refused before it is read.
    std::string cut = BodyWriter().I16(1).I32(1).I32(100).I32(0).I32(90).Bytes("abc").Data();
    // The total of 100 is acceptable, but the chunk claims 90 bytes and 3 are there. Unlike a cut
    // scores reply, this must not throw.
    EXPECT_NO_THROW(requesttest::Feed(request, cut));
    EXPECT_TRUE(request.m_strText.IsEmpty());
}

TEST_F(DoctorDataTest, SuspensionListFromTheServerAtItsMinuteBoundaries)
{
    testkit::QuoteServer server;
    testkit::DoctorService doctor(server, DoctorMarket());
    doctor.SetSuspensionDocument(kDocument, 77);
    // One byte more than a third makes the server send the document in three pieces, the last one
    // shorter.
    doctor.SetChunkSize(kDocument.size() / 3 + 1);
    ASSERT_TRUE(server.Start());
    INetwork** slot = GetDSNetworkSlot();
    if (*slot == nullptr)
        *slot = INetwork::CreateNetwork(1);
    (*slot)->Connect("127.0.0.1", server.Port(), 0);

    CTingPaiManager& manager = CTingPaiManager::GetInstance();
    // The manager makes and keeps its own request, so the test waits for the records and not for a
    // request object of its own.
    ASSERT_TRUE(manager.RequestData());
    ASSERT_NE(nullptr, manager.GetPendingRequest());
    ASSERT_TRUE(wqc::PumpUntil([&] { return !manager.GetRecords().empty(); }));
    // The stamp is the version the service was given along with the document.
    EXPECT_EQ(77u, manager.GetStamp());
    EXPECT_EQ(2, manager.GetPendingRequest()->GetStatus()) << "stays registered";

    Goods(600001);
    struct Case
    {
        int id;
        DWORD date;
        DWORD time;
        bool suspended;
    };
    // The first minute counts as suspended and the end minute does not: 929 is free and 930 is
    // not, 1459 is suspended and 1500 is free again. 600001 has no end and is still suspended the
    // next day; 1000003 is in no record.
    const Case cases[] = {
        {600001, 20130603, 929, false},   {600001, 20130603, 930, true},
        {600001, 20130604, 1000, true},   {1000002, 20130605, 1459, true},
        {1000002, 20130605, 1500, false}, {1000003, 20130604, 1000, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.id << " " << c.date << " " << c.time);
        EXPECT_EQ(c.suspended, manager.IsSuspendedAt(c.id, c.date, c.time) != FALSE);
    }

    // After the next login the request carries the stamp; the server has nothing newer.
    const std::vector<CTingPaiRecord> before = manager.GetRecords();
    ASSERT_TRUE(manager.RequestData());
    // Waits for the second request to arrive at the server. Packets flagged as cancel share the
    // packet id and are left out of the count.
    ASSERT_TRUE(wqc::PumpUntil(
        [&]
        {
            int n = 0;
            for (const testkit::QuotePacket& p : server.Received())
                n += p.packetId == PACKET_DOCTOR && !(p.flags & wqc::kHeadFlagCancel);
            return n == 2;
        }));
    // Each match overwrites the one before, so this ends up as the body of the second request.
    std::string lastBody;
    for (const testkit::QuotePacket& p : server.Received())
        if (p.packetId == PACKET_DOCTOR && !(p.flags & wqc::kHeadFlagCancel))
            lastBody = p.body;
    // The body is the kind followed by the stamp 77 of the document already held.
    EXPECT_EQ(BodyWriter().I16(1).I32(77).Data(), lastBody);
    // The condition is never true, so this simply pumps for the whole time and gives an unwanted
    // reply the chance to arrive before the records are counted.
    wqc::PumpUntil([] { return false; }, 200);
    EXPECT_EQ(before.size(), manager.GetRecords().size());

    // The client side goes first and its remaining events are run, and only then is the server
    // stopped.
    INetwork::ReleaseNetwork(slot);
    wqc::PumpEvents();
    server.Stop();
}

TEST_F(DoctorDataTest, DocumentsAndQuoteFiguresFromTheServer)
{
    // Documents from the network are also written to the local store, which has to be open before
    // the first one arrives.
    doctorstore::ScopedStore store;
    ASSERT_TRUE(store.Opened());
    const testkit::Market& market = DoctorMarket();
    testkit::QuoteServer server;
    testkit::DoctorService doctor(server, market);
    ASSERT_TRUE(server.Start());
    INetwork* net = INetwork::CreateNetwork(0);
    ASSERT_TRUE(net->Connect("127.0.0.1", server.Port(), 0));
    // Connecting finishes on the event loop, so the sends below wait for the connected state.
    ASSERT_TRUE(wqc::PumpUntil([&] { return net->GetState() == WQC_STATE_CONNECTED; }));

    DWORD share = 0;
    for (const testkit::MarketGoods& g : market.Goods())
        if (g.cls == testkit::GoodsClass::AShare)
        {
            share = g.id;
            break;
        }

    // A document the test adds: text, goods id and type, and the local store keeps it.
    doctor.SetDocument(share, 10001, "{\"root\":[{\"top\":[{\"data\":[{\"info\":\"a\"}]}]}]}");
    // The object is counted by references. The test takes its own so that it can read the fields
    // after the network is done with the request; the Release further down gives it back.
    auto* info = new CDS_DoctorInfoData;
    info->AddRef();
    CNewsIndex key;
    key.nGoodsID = static_cast<INT32>(share);
    key.nType = 10001;
    info->m_arrKeys.Add(key);
    net->Send(info);
    // The text starts empty, so its filling marks the arrival of the reply.
    ASSERT_TRUE(wqc::PumpUntil([&] { return !info->m_strText.IsEmpty(); }));
    EXPECT_EQ(CString(doctor.DocumentText(share, 10001).c_str()), info->m_strText);
    EXPECT_EQ(static_cast<int>(share), info->m_nGoodsID);
    EXPECT_EQ(10001, info->m_nType);
    CString stored;
    EXPECT_EQ(0, CInfoFile::GetInstance().ReadCompanyText(share, stored));
    EXPECT_EQ(info->m_strText, stored);

    // A goods the server does not know: no document.
    info->m_arrKeys.RemoveAll();
    // The same request object is sent again with only the goods changed; the type 10001 is still
    // in the key.
    key.nGoodsID = 699999;
    info->m_arrKeys.Add(key);
    const size_t before = server.Received().size();
    net->Send(info);
    // The text of the first document is still there at this point, so its clearing is what shows
    // the new result.
    ASSERT_TRUE(wqc::PumpUntil([&] { return info->m_strText.IsEmpty(); }));
    EXPECT_EQ(0, info->m_nGoodsID);
    EXPECT_EQ(0, info->m_nType);
    // Shows that the question really reached the server and was not answered on the client's side.
    EXPECT_GT(server.Received().size(), before);
    info->SetStatus(4);
    info->Release();

    // Quote figures of the goods asked for.
    GetGoodsTable()->GetGoods(share, TRUE);
    auto* hq = new CDS_DoctorHQData;
    hq->AddRef();
    hq->m_arrIDs.Add(share);
    // An unknown goods goes along to show that it is sent like any other and does not disturb the
    // figures of the first.
    hq->m_arrIDs.Add(699999);
    net->Send(hq);
    testkit::Quote q;
    ASSERT_TRUE(market.GetQuote(share, q));
    const CGoods* g = GetGoodsTable()->GetGoods(share, FALSE);
    // The second close is the last field of a record, so a value there means the fields before it
    // have been filled.
    ASSERT_TRUE(wqc::PumpUntil([&] { return g->m_nClose20 != 0; }));
    EXPECT_EQ(q.close10, g->m_nClose10);
    EXPECT_EQ(q.close20, g->m_nClose20);
    // The bases are the days before today, newest first, as the market's day bars hold them.
    std::vector<testkit::DayBar> bars = market.DayBars(share, 0, market.TradingDate() - 1);
    // The market gives its bars oldest first; after reversing, index 0 is the last trading day
    // before today.
    std::reverse(bars.begin(), bars.end());
    // The loop and the price check read up to index 29, which takes at least 30 bars.
    ASSERT_GT(bars.size(), 29u);
    int64_t volume10 = 0, volume30 = 0, net20 = 0;
    // The sums are one day shorter than their names say: 9 bars for volume10, 19 for net20 and 29
    // for volume30. The net figure is the buys less the sells of the amount classes 2 and 3.
    for (size_t k = 0; k < 29; ++k)
    {
        volume10 += k < 9 ? bars[k].volume : 0;
        volume30 += bars[k].volume;
        net20 += k < 19 ? bars[k].buyAmount[2] + bars[k].buyAmount[3] - bars[k].sellAmount[2] -
                              bars[k].sellAmount[3]
                        : 0;
    }
    // The base price is the close of the thirtieth day back, one day further than the longest sum
    // reaches.
    EXPECT_EQ(bars[29].close, g->m_nDoctorPrice);
    const double factor = CDS_DoctorHQData::GetAmountFactor(share);
    // The goods keeps whole multiples of the factor, so the exact volume may differ by up to one
    // factor.
    EXPECT_NEAR(static_cast<double>(volume10), g->m_pxDoctorAmount[0].GetValue(), factor);
    EXPECT_NEAR(static_cast<double>(volume30), g->m_pxDoctorAmount[2].GetValue(), factor);
    // The expected sum goes through XInt32 as well, so both sides carry whatever precision that
    // type keeps.
    EXPECT_EQ(XInt32(net20).GetValue(), g->m_pxDoctorNetBuy[1].GetValue());
    bool sawBody = false;
    // Packets with an empty body are passed over. The others must hold the count 2 and both ids in
    // the order they were added.
    for (const testkit::QuotePacket& p : server.Received())
        if (p.packetId == PACKET_DOCTORHQ && !p.body.empty())
        {
            sawBody = true;
            EXPECT_EQ(BodyWriter().I16(2).I32(static_cast<int32_t>(share)).I32(699999).Data(),
                      p.body);
        }
    EXPECT_TRUE(sawBody);
    hq->SetStatus(4);
    hq->Release();

    INetwork::ReleaseNetwork(&net);
    wqc::PumpEvents();
    server.Stop();
}

TEST_F(DoctorDataTest, ThreeDocumentsOfOneRequestAreStoredForTheNextRun)
{
    doctorstore::ScopedStore store;
    ASSERT_TRUE(store.Opened());
    const testkit::Market& market = DoctorMarket();
    testkit::QuoteServer server;
    testkit::DoctorService doctor(server, market);
    ASSERT_TRUE(server.Start());
    ASSERT_TRUE(requesttest::ConnectDSNetwork(server.Port()));

    std::vector<DWORD> shares;
    // Takes the first two A shares in the market's order; the request's sorting by goods relies on
    // nothing here but the expected list below needs the first id to be the smaller one.
    for (const testkit::MarketGoods& g : market.Goods())
        if (g.cls == testkit::GoodsClass::AShare && shares.size() < 2)
            shares.push_back(g.id);
    ASSERT_EQ(shares.size(), 2u);
    // The keys are deliberately not in sending order: the two of the first goods go out as 50000
    // and then 10000, before the second goods' 40000.
    const std::vector<CDoctorRequest::Key> keys = {
        {static_cast<INT32>(shares[0]), 10000},
        {static_cast<INT32>(shares[0]), 50000},
        {static_cast<INT32>(shares[1]), 40000},
    };
    struct Listener : ISockDataListener
    {
        std::vector<std::pair<int, int>> replies;
        void OnSockDataRefreshed(CNetworkData* pData) override
        {
            // The cast holds because this listener is only handed to document requests. Goods and
            // type are copied at once, giving a list of what arrived in which order.
            auto* pInfo = static_cast<CDS_DoctorInfoData*>(pData);
            replies.emplace_back(pInfo->m_nGoodsID, pInfo->m_nType);
        }
    } listener;
    {
        // The inner block ends the request before the store is reopened; the listener is declared
        // outside and so outlives it.
        CDoctorRequest request;
        ASSERT_TRUE(request.Send(&listener, keys));
        ASSERT_TRUE(wqc::PumpUntil([&] { return listener.replies.size() == 3; }));
        // Sent in the index's order: goods ascending, type descending.
        EXPECT_EQ(listener.replies,
                  (std::vector<std::pair<int, int>>{
                      {keys[1].first, 50000}, {keys[0].first, 10000}, {keys[2].first, 40000}}));
    }

    // Reopening stands for the next program start: what is read from here on has to come from what
    // was saved.
    ASSERT_TRUE(store.Reopen());
    EXPECT_EQ(CInfoFile::GetInstance().GetEntryCount(), 3);
    // The sorted array brings the keys into the index's order, so asked[i], found[i] and texts[i]
    // belong together although the keys were added in another order.
    CSortArray<CNewsIndex> asked;
    for (const CDoctorRequest::Key& key : keys)
    {
        CNewsIndex index;
        index.nGoodsID = key.first;
        index.nType = key.second;
        asked.Add(index);
    }
    CStringArray texts;
    CSortArray<CNewsIndex> found;
    ASSERT_EQ(CInfoFile::GetInstance().ReadStrings(texts, found, asked), 0);
    ASSERT_EQ(texts.GetSize(), 3);
    for (INT_PTR i = 0; i < asked.GetSize(); ++i)
        EXPECT_EQ(texts[i],
                  CString(doctor.DocumentText(static_cast<DWORD>(asked[i].nGoodsID), asked[i].nType)
                              .c_str()));
    // What the blocks take out of the stored documents: asked goods ascending, type descending.
    ASSERT_EQ(found[0].nType, 50000);
    // The texts are known only by position, so the type is asserted before each one is handed to
    // its parsing function.
    CStringArray trend;
    EXPECT_EQ(ParseStockTrend(texts[0], trend), 0);
    ASSERT_EQ(trend.GetSize(), 4);
    // Find returning 0 means that the line begins with this text, not merely that it holds it.
    EXPECT_TRUE(trend[1].Find("近5日") == 0) << trend[1].GetString();
    ASSERT_EQ(found[1].nType, 10000);
    CString company, summary;
    CStringArray results, dates, values;
    EXPECT_EQ(ParseCompanyOperation(texts[1], company, results, summary, dates, values), 0);
    EXPECT_EQ(company.Find(market.Find(shares[0])->name.c_str()), 0) << company.GetString();
    EXPECT_EQ(dates.GetSize(), 4);
    ASSERT_EQ(found[2].nType, 40000);
    CString summarize, howToDo, con, score, industry, techText, techTitle, textureText,
        textureTitle;
    EXPECT_EQ(ParseDoctorRating(texts[2], summarize, howToDo, con, score, industry, techText,
                                techTitle, textureText, textureTitle),
              0);
    char expected[16];
    // The document carries the score as text with two decimals, so the expected value is formatted
    // the same way.
    snprintf(expected, sizeof(expected), "%.2f",
             testkit::DoctorService::ScoreOf(shares[1], testkit::DoctorService::kOverallScore));
    EXPECT_STREQ(score.GetString(), expected);

    // Without a connection nothing goes out.
    requesttest::ReleaseDSNetwork();
    CDoctorRequest idle;
    // Send reports the failure and leaves no request object behind, so there is nothing to wait
    // for or to release.
    EXPECT_FALSE(idle.Send(&listener, keys));
    EXPECT_EQ(idle.Get(), nullptr);
    server.Stop();
}

// Every document the test kit serves is read by its extraction and names what the market holds:
// the goods, its industry, the home lists' A shares.
TEST(DoctorServiceDocumentsTest, EachTypeReadsThroughItsExtraction)
{
    const testkit::Market& market = DoctorMarket();
    // The server is needed to build the service but is not started; the documents are asked for by
    // direct calls.
    testkit::QuoteServer server;
    const testkit::DoctorService doctor(server, market);
    const testkit::MarketGoods* share = nullptr;
    const testkit::MarketGoods* index = nullptr;
    for (const testkit::MarketGoods& g : market.Goods())
    {
        // The share must belong to an industry, because the industry documents and names below are
        // looked up through it.
        if (share == nullptr && g.cls == testkit::GoodsClass::AShare && g.industry != 0)
            share = &g;
        if (index == nullptr && g.cls == testkit::GoodsClass::Index)
            index = &g;
    }
    ASSERT_NE(share, nullptr);
    ASSERT_NE(index, nullptr);
    const DWORD id = share->id;
    // Industry documents are kept under the industry's number added to a base, not under a goods
    // id.
    const DWORD industryKey = testkit::DoctorService::kIndustryKeyBase + share->industry;
    const CString name(share->name.c_str());
    auto text = [&](DWORD key, int32_t type)
    { return CString(doctor.DocumentText(key, type).c_str()); };

    CString company, summary;
    CStringArray results, dates, values;
    EXPECT_EQ(ParseCompanyOperation(text(id, 10000), company, results, summary, dates, values), 0);
    EXPECT_EQ(company.Find(name), 0);
    EXPECT_EQ(summary.Find(name), 0);
    EXPECT_EQ(results.GetSize(), 2);
    EXPECT_EQ(dates.GetSize(), 4);
    EXPECT_EQ(values.GetSize(), 4);
    CString industryText, less, more, added, quit, revenue, cash, profit;
    EXPECT_EQ(ParseIndustryKeyword(text(id, 10000), industryText), 0);
    EXPECT_FALSE(industryText.IsEmpty());
    EXPECT_EQ(ParseIndustryCompare(text(id, 10000), less, more, added, quit), 0);
    // The shares of the industry below and above the goods, the goods left out.
    size_t members = 0;
    // The count includes the goods itself while the two compared groups leave it out, hence the +
    // 1. With five shares in the industry and one below the goods, the text must say 1 and 3.
    for (const testkit::MarketGoods& g : market.Goods())
        members += g.cls == testkit::GoodsClass::AShare && g.industry == share->industry;
    EXPECT_EQ(static_cast<size_t>(atoi(less) + atoi(more)) + 1, members);
    EXPECT_EQ(ParseGrowthItems(text(id, 10000), revenue, cash, profit), 0);
    EXPECT_TRUE(revenue.Right(1) == "%" && profit.Right(1) == "%" && !cash.IsEmpty());

    CString newsSummary;
    CStringArray newsDates, descriptions, infos, ids;
    EXPECT_EQ(ParseStockNews(text(id, 20000), newsSummary, newsDates, descriptions, infos, ids), 0);
    EXPECT_EQ(newsDates.GetSize(), 3);
    EXPECT_EQ(descriptions.GetSize(), 3);
    EXPECT_EQ(infos[0].Find(name), 0);
    EXPECT_EQ(ids.GetSize(), 3);

    CString position, evaluation, current, future;
    EXPECT_EQ(ParseIndustryBackground(text(id, 30000), position, evaluation, current, future), 0);
    EXPECT_EQ(position.Find(name), 0);
    // Four line breaks are expected, counted over the text's own buffer.
    EXPECT_EQ(
        std::count(evaluation.GetString(), evaluation.GetString() + evaluation.GetLength(), '\n'),
        4);
    EXPECT_FALSE(current.IsEmpty() || future.IsEmpty());

    CString summarize, howToDo, con, score, industryType, techText, techTitle, textureText,
        textureTitle;
    EXPECT_EQ(ParseDoctorRating(text(id, 40000), summarize, howToDo, con, score, industryType,
                                techText, techTitle, textureText, textureTitle),
              0);
    // The exact comparison holds only as long as the score has no more than the two decimals its
    // text carries.
    EXPECT_EQ(atof(score),
              testkit::DoctorService::ScoreOf(id, testkit::DoctorService::kOverallScore));
    // The industry is itself a goods of the block market, so its name comes from the market and
    // not from a second list in the test.
    EXPECT_EQ(industryType,
              CString(market.Find(MakeGoodsID(MARKET_BLOCK, industryKey))->name.c_str()));
    EXPECT_FALSE(techTitle.IsEmpty() || textureTitle.IsEmpty());
    EXPECT_EQ(std::count(techText.GetString(), techText.GetString() + techText.GetLength(), '\n'),
              2);
    // The picker's list is still there, the goods among its industry's shares.
    EXPECT_NE(text(id, 40000).Find("\"GoodStock\""), -1);
    EXPECT_NE(doctor.RelatedStocks(id).find(share->name), std::string::npos);

    CStringArray trend;
    EXPECT_EQ(ParseStockTrend(text(id, 50000), trend), 0);
    EXPECT_EQ(trend.GetSize(), 4);

    CStringArray industryDates, effects, titles, newsIds;
    // From here the industry's key is used; the same type under the goods id has no document, as
    // the list of missing keys below checks.
    EXPECT_EQ(ParseIndustryNews(text(industryKey, 60000), industryDates, effects, titles, newsIds),
              0);
    EXPECT_EQ(titles.GetSize(), 3);
    EXPECT_EQ(industryDates.GetSize(), 3);
    CString sector;
    EXPECT_EQ(ParseSectorTrend(text(industryKey, 70000), sector), 0);
    EXPECT_FALSE(sector.IsEmpty());

    CString institutions;
    CStringArray tradeDates, netCapitals, capitalTypes, capitals, endDates, rates;
    EXPECT_EQ(ParseInstitutions(text(id, 80000), institutions, tradeDates, netCapitals,
                                capitalTypes, capitals, endDates, rates),
              0);
    EXPECT_EQ(tradeDates.GetSize(), 10);
    EXPECT_EQ(netCapitals.GetSize(), 10);
    EXPECT_EQ(capitalTypes.GetSize(), 4);
    EXPECT_EQ(endDates.GetSize(), 4);
    // The dates run oldest first, so the tenth must be the day of the market's latest bar.
    EXPECT_EQ(atoi(tradeDates[9]), static_cast<int>(market.DayBars(id).back().date));

    // The home lists: three lists of six A shares of the market, by their six-digit codes.
    std::vector<DoctorHomeList> lists;
    // Asserted along with the sizes, because the loops below index into the lists.
    ASSERT_TRUE(ParseDoctorHomeLists(text(testkit::DoctorService::kHomeListsKey, 90000), lists));
    ASSERT_EQ(lists.size(), 3u);
    const char* const kTypes[] = {"RisenTexture", "MedicalStar", "MostHot"};
    for (size_t i = 0; i < lists.size(); ++i)
    {
        SCOPED_TRACE(kTypes[i]);
        EXPECT_STREQ(lists[i].strType.GetString(), kTypes[i]);
        ASSERT_EQ(lists[i].groups.size(), 1u);
        ASSERT_EQ(lists[i].groups[0].size(), testkit::DoctorService::kHomeListRows);
        for (const DoctorHomeEntry& row : lists[i].groups[0])
        {
            const int code = atoi(row.strCode);
            ASSERT_EQ(row.strCode.GetLength(), 6);
            // atoi drops leading zeros, so 000002 becomes 2 and then the goods id 1000002, while
            // 600000 stays as it is. The length is therefore checked on the text, not on the
            // number.
            const DWORD goods = static_cast<DWORD>(code < 600000 ? code + 1000000 : code);
            const testkit::MarketGoods* g = market.Find(goods);
            ASSERT_NE(g, nullptr) << row.strCode.GetString();
            EXPECT_EQ(g->cls, testkit::GoodsClass::AShare);
            EXPECT_EQ(row.strName, CString(g->name.c_str()));
        }
    }

    // Keys without a document, and one a test gives.
    struct Missing
    {
        const char* what;
        DWORD key;
        int32_t type;
    };
    // The type 10001 is missing for this goods here, but is served further down once a test has
    // set it.
    const Missing missing[] = {
        {"an index has no company document", index->id, 10000},
        {"an unknown goods", 699999, 40000},
        {"an unknown type", id, 10001},
        {"a goods id is no industry", id, 60000},
        {"an industry of no shares", testkit::DoctorService::kIndustryKeyBase + 999, 70000},
        {"the home lists under another key", id, 90000},
    };
    for (const Missing& m : missing)
        EXPECT_TRUE(doctor.DocumentText(m.key, m.type).empty()) << m.what;
    EXPECT_FALSE(doctor.DocumentText(index->id, 40000).empty()) << "every goods has its rating";
    // A second service takes the documents set by the test, so the one used above keeps its built
    // documents.
    testkit::QuoteServer other;
    testkit::DoctorService given(other, market);
    given.SetDocument(id, 10001, "{}");
    // A document that was set replaces the built one even when it is empty, which lets a test take
    // a document away.
    given.SetDocument(id, 40000, "");
    EXPECT_EQ(given.DocumentText(id, 10001), "{}");
    EXPECT_TRUE(given.DocumentText(id, 40000).empty());
}
