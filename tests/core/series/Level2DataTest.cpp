// The tick, level-2 trade and level-2 order lists: the window a reply makes, cached windows,
// refused replies, and the synthetic market's lists through the test server.
#include "testkit/codec/BitWriter.h"
#include "core/goods/Goods.h"
#include "core/series/Level2Data.h"
#include "core/series/Level2Record.h"
#include "testkit/codec/Level2Encoder.h"
#include "core/wire/NetworkDataProxy.h"
#include "core/base/ShellServices.h"
#include "core/base/SystemInfo.h"
#include "platform/wqc/Buffer.h"
#include "platform/wqc/EventLoop.h"
#include "platform/wqc/Network.h"
#include "platform/wqc/PacketHead.h"
#include "testkit/ListSeriesService.h"
#include "testkit/Market.h"
#include "testkit/QuoteServer.h"
#include "tests/core/GoodsTestSupport.h"
#include "tests/core/RequestTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using testkit::BodyWriter;

namespace
{

// Seconds of the day as HHMMSS.
DWORD Hms(int s)
{
    // Second 34200 gives 93000, and 39199 gives 10 * 10000 + 53 * 100 + 19 = 105319.
    return static_cast<DWORD>(s / 3600 * 10000 + s % 3600 / 60 * 100 + s % 60);
}

// What tells the three kinds apart in the tests: record i of a made-up day, its encoder, its
// file.
template <class T> struct Kind;

template <> struct Kind<CBargain>
{
    using Data = CBargainData;
    static constexpr int kType = DATA_TYPE_TICK;
    static constexpr WORD kPacket = 22229;
    // The record depends on nothing but i, so a test can build record i again at any time and
    // compare it with what a series holds. Record 4800 has time 105000, price 10050, volume 100,
    // deal 4801 and direction -1.
    static CBargain Make(int i)
    {
        CBargain r;
        r.m_dwTime = Hms(34200 + i);
        r.m_dwPrice = static_cast<DWORD>(10000 + i % 7 * 10);
        r.m_xVolume = 100 * (i % 5 + 1);
        r.m_dwDeal = static_cast<DWORD>(i + 1);
        r.m_cDirection = i % 2 ? 1 : -1;
        return r;
    }
    static BOOL Encode(CBitWriter& w, const CGoods& g, const std::vector<CBargain>& r)
    {
        return EncodeTicks(w, g, r);
    }
    // The cache file kept in the CSystemInfo singleton. The tests write to it to plant a window
    // and read it to see what a released series has saved.
    static CDataFile<CBargain>& File() { return CSystemInfo::GetInstance().m_fileBargain; }
};

template <> struct Kind<CTrade>
{
    using Data = CTradeData;
    static constexpr int kType = DATA_TYPE_TRADE;
    static constexpr WORD kPacket = 22029;
    // Works as for the ticks, with the trade number i + 1 telling apart records whose price and
    // volume repeat.
    static CTrade Make(int i)
    {
        CTrade r;
        r.m_dwTime = Hms(34200 + i);
        r.m_dwPrice = static_cast<DWORD>(10000 + i % 7 * 10);
        r.m_dwVolume = static_cast<DWORD>(100 * (i % 5 + 1));
        r.m_dwTradeNo = static_cast<DWORD>(i + 1);
        r.m_wPlace = 1;
        r.m_cDirection = i % 2 ? 1 : -1;
        return r;
    }
    static BOOL Encode(CBitWriter& w, const CGoods& g, const std::vector<CTrade>& r)
    {
        return EncodeTrades(w, g, r);
    }
    static CDataFile<CTrade>& File() { return CSystemInfo::GetInstance().m_fileTrade; }
};

template <> struct Kind<COrder>
{
    using Data = COrderData;
    static constexpr int kType = DATA_TYPE_ORDER;
    static constexpr WORD kPacket = 23129;
    static COrder Make(int i)
    {
        COrder r;
        r.m_dwTime = Hms(34200 + i);
        r.m_wPlace = 1;
        r.m_cKind = static_cast<BYTE>(i % 3);
        // HasPrice asks the record itself, so the place and the kind are set before this line;
        // keep that order. A record without a price carries 0, and i % 3 runs through the kinds 0,
        // 1 and 2.
        r.m_dwPrice = r.HasPrice() ? static_cast<DWORD>(10000 + i % 7 * 10) : 0;
        r.m_dwVolume = static_cast<DWORD>(100 * (i % 5 + 1));
        return r;
    }
    static BOOL Encode(CBitWriter& w, const CGoods& g, const std::vector<COrder>& r)
    {
        return EncodeOrders(w, g, r);
    }
    static CDataFile<COrder>& File() { return CSystemInfo::GetInstance().m_fileOrder; }
};

// Turns a record into the bytes it has when stored, so that one string comparison covers what is
// kept of it, for each of the three kinds.
template <class T> std::string Stored(const T& r)
{
    BYTE b[T::kSize];
    StoreDataRecord(r, b);
    return std::string(b, b + sizeof b);
}

// Records [from, to) of the made-up day.
template <class T> std::vector<T> Day(int from, int to)
{
    std::vector<T> out;
    for (int i = from; i < to; ++i)
        out.push_back(Kind<T>::Make(i));
    return out;
}

// A snapshot head that names no window. The reader then takes first and end to be the total, and
// as bAppend is not set, the records lie just before it: a total of 5000 with 200 records fills
// 4800 to 5000.
CListReplyHead Head(DWORD total)
{
    CListReplyHead h;
    h.bHead = TRUE;
    h.dwTotal = total;
    return h;
}

// A snapshot head that names the window [first, end) the records join: after its end with bAppend,
// before its first without. Total 5002 and window 4700 to 5000 with two appended records give a
// window up to 5002.
CListReplyHead Range(DWORD total, DWORD first, DWORD end, BOOL bAppend)
{
    CListReplyHead h = Head(total);
    h.bRange = TRUE;
    h.dwFirst = first;
    h.dwEnd = end;
    h.bAppend = bAppend;
    return h;
}

// A head without a total or a window: the records join whatever window the series holds, at its
// end or before its first. The count n matters only for a reply that announces records without
// carrying them, as ListReply sets it otherwise.
CListReplyHead Push(BOOL bAppend, DWORD n = 0)
{
    CListReplyHead h;
    h.bAppend = bAppend;
    h.dwCount = n;
    return h;
}

// A reply body: goods id, head (its count taken from the records when there are any), records.
template <class T>
std::string ListReply(const CGoods& goods, CListReplyHead head, const std::vector<T>& records)
{
    // An empty list leaves the count as the caller set it, which lets a test announce records that
    // do not follow.
    if (!records.empty())
        head.dwCount = static_cast<DWORD>(records.size());
    CBitWriter w;
    EXPECT_TRUE(WriteListReplyHead(w, head));
    if (!records.empty())
    {
        EXPECT_TRUE(Kind<T>::Encode(w, goods, records));
    }
    const std::vector<BYTE> b = w.GetBytes();
    return BodyWriter()
        .I32(static_cast<int32_t>(goods.GetID()))
        .Bytes(std::string(b.begin(), b.end()))
        .Data();
}

// Counts update calls, including the one made when it is registered.
struct Level2Listener : IDataListener
{
    void OnDataUpdate(CData*) override { ++updates; }
    void OnDataDelete(CData*) override {}
    int updates = 0;
};

// Points the three cache files at the test's data folder and sets up goods 1600000. The files
// belong to a singleton that outlives the fixture, so the destructor sets their paths again.
class Level2DataFixture : public goodstest::GoodsFixture
{
protected:
    Level2DataFixture()
    {
        wqc::EnsureEventLoop();
        info.m_fileBargain.SetPath(GetL2DataPath() + "Bargain.dat");
        info.m_fileTrade.SetPath(GetL2DataPath() + "Trade.dat");
        info.m_fileOrder.SetPath(GetL2DataPath() + "Order.dat");
        goods.m_cMarket = 1;
        goods.m_dwCode = 600000;
    }
    ~Level2DataFixture() override
    {
        INetwork** slot = GetDSNetworkSlot();
        if (*slot)
            INetwork::ReleaseNetwork(slot);
        wqc::PumpEvents();
        info.m_fileBargain.SetPath("");
        info.m_fileTrade.SetPath("");
        info.m_fileOrder.SetPath("");
    }

    // Feeds a reply to the series' pending request; the status it left.
    static int Feed(CData* p, const std::string& body)
    {
        CDS_NetworkDataProxy* request = p->m_pRequest;
        // A refused reply makes the series let go of its request, which this reference keeps alive
        // until the status has been read.
        request->AddRef();
        const int status = requesttest::Feed(*request, body);
        request->Release();
        return status;
    }

    // The request body the series writes.
    static std::string RequestBody(CData* p)
    {
        CBuffer out(1024, TRUE);
        EXPECT_TRUE(p->m_pRequest->WriteRequest(out));
        EXPECT_EQ(p->m_wPacketID, p->m_pRequest->GetPacketID());
        // The body starts after the first 16 bytes of the written request.
        return std::string(reinterpret_cast<const char*>(out.GetBuffer()) + 16,
                           out.GetBufferLen() - 16);
    }

    // GetRecords is indexed by the record's place in the day, not by its place in the window: with
    // a window from 4800, the first record held is at [4800]. Reading below GetFirst would
    // therefore reach slots that have not been filled.
    template <class T> static void ExpectHeld(const CListData<T>& p, int from, int to)
    {
        for (int i = from; i < to; ++i)
            ASSERT_EQ(Stored(Kind<T>::Make(i)), Stored(p.GetRecords()[i])) << "record " << i;
    }

    CSystemInfo& info = CSystemInfo::GetInstance();
    CGoods goods;
};

template <class T> class Level2ListTest : public Level2DataFixture
{
};

using Kinds = ::testing::Types<CBargain, CTrade, COrder>;
// Each TYPED_TEST of this suite runs once for each record type. The fixture is a template base
// there, which is why the tests reach its members through this->.
TYPED_TEST_SUITE(Level2ListTest, Kinds);

} // namespace

// A snapshot head with its window as literal bytes, derived from the count code T1 bit by bit.
//   1 head | T1 1110+16: 1110 0000001100000110 -> 4226 + 774 = 5000 total | 1 window:
//   1110 0000001000111110 -> 4226 + 574 = 4800 first | 1110 0000001100000110 -> 5000 end
//   0 before the first | T1 110+12: 110 000001000110 -> 130 + 70 = 200 records
TEST(ListReplyHeadTest, DecodesAHeadWrittenFromTheTable)
{
    const BYTE kHead[] = {0xF0, 0x18, 0x37, 0x80, 0x8F, 0xB8, 0x0C, 0x19, 0x81, 0x18, 0x00, 0x00};
    CBitStream s(kHead, sizeof(kHead));
    CListReplyHead head;
    ReadListReplyHead(s, head);
    EXPECT_TRUE(head.bHead);
    EXPECT_EQ(5000u, head.dwTotal);
    EXPECT_TRUE(head.bRange);
    EXPECT_EQ(4800u, head.dwFirst);
    EXPECT_EQ(5000u, head.dwEnd);
    EXPECT_FALSE(head.bAppend);
    EXPECT_EQ(200u, head.dwCount);
}

// Writes heads of each form and reads them back. 130 and 4226 are the base values of the two
// longer codes worked out above, so these fields sit right where a longer code begins, and
// 0xFFFFFFFF is the largest total a DWORD can hold.
TEST(ListReplyHeadTest, EveryFormRoundTripsZeroesIncluded)
{
    const CListReplyHead heads[] = {
        Push(TRUE, 0),
        Push(FALSE, 3),
        Head(0),
        Head(5000),
        Range(5000, 0, 4800, TRUE),
        Range(0xFFFFFFFF, 130, 4226, FALSE),
    };
    for (const CListReplyHead& h : heads)
    {
        CBitWriter w;
        ASSERT_TRUE(WriteListReplyHead(w, h));
        const std::vector<BYTE> b = w.GetBytes();
        CBitStream s(b.data(), static_cast<UINT>(b.size()));
        CListReplyHead back;
        ReadListReplyHead(s, back);
        EXPECT_EQ(h.bHead, back.bHead);
        EXPECT_EQ(h.dwTotal, back.dwTotal);
        EXPECT_EQ(h.bRange, back.bRange);
        // A head written without a window does not read back as 0 to 0: both ends come back as the
        // total, the place where records of such a snapshot are put.
        EXPECT_EQ(h.bRange ? h.dwFirst : h.dwTotal, back.dwFirst);
        EXPECT_EQ(h.bRange ? h.dwEnd : h.dwTotal, back.dwEnd);
        EXPECT_EQ(h.bAppend, back.bAppend);
        EXPECT_EQ(h.dwCount, back.dwCount);
    }
    // One bit, one code: a push of one record with nothing else takes 3 bits.
    CBitWriter w;
    ASSERT_TRUE(WriteListReplyHead(w, Push(TRUE, 1)));
    // One bit says that there is no snapshot head, one tells the side, and the count 1 takes a
    // single bit.
    EXPECT_EQ(3, w.GetBitCount());
}

// Feeds one series a snapshot, pushes at both ends, an empty push and a snapshot that runs past
// its total, and checks after the replies that the window moved while each record kept its index.
TYPED_TEST(Level2ListTest, WindowGrowsAtBothEndsAndListenersSeeItWhenComplete)
{
    using K = Kind<TypeParam>;
    CData* data = this->goods.GetData(K::kType, 0, 0, 1);
    // The dynamic cast checks that GetData made the right kind of series; the later tests rely on
    // that and cast statically.
    auto* p = dynamic_cast<typename K::Data*>(data);
    ASSERT_NE(nullptr, p);
    EXPECT_EQ(K::kPacket, p->m_wPacketID);
    EXPECT_EQ(0, p->GetReadyCount());
    Level2Listener listener;
    p->AddDataListener(&listener);
    // Registering calls the listener at once, even with an empty list. The first reply therefore
    // brings the count to 2.
    ASSERT_EQ(1, listener.updates);

    p->RequestFrom(-200, FALSE);
    ASSERT_NE(nullptr, p->m_pRequest);
    // The body holds the goods id, the number asked for, and the first and end of the window
    // already held. A negative number asks for that many records up to the end of the day, and 0,
    // 0 says that nothing is held yet.
    EXPECT_EQ(BodyWriter().I32(1600000).I32(-200).I32(0).I32(0).Data(), this->RequestBody(p));

    // The day's last 200 records before an empty window.
    const CGoods& g = this->goods;
    ASSERT_EQ(2, this->Feed(p, ListReply(g, Head(5000), Day<TypeParam>(4800, 5000))));
    EXPECT_EQ(4800, p->GetFirst());
    EXPECT_EQ(5000, p->GetEnd());
    EXPECT_EQ(5000, p->GetTotalCount());
    // The ready count is the width of the window, 5000 - 4800, and not the total.
    EXPECT_EQ(200, p->GetReadyCount());
    EXPECT_EQ(1, p->m_bComplete);
    EXPECT_EQ(1, p->m_nUpdateCount);
    EXPECT_EQ(1, p->m_bModified);
    EXPECT_EQ(2, listener.updates);
    this->ExpectHeld(*p, 4800, 5000);

    // A push extends the window and the day.
    ASSERT_EQ(2, this->Feed(p, ListReply(g, Push(TRUE), Day<TypeParam>(5000, 5003))));
    // Appending three records moves the end from 5000 to 5003, and the total goes along because
    // the window reached the end of the day.
    EXPECT_EQ(5003, p->GetEnd());
    EXPECT_EQ(5003, p->GetTotalCount());
    EXPECT_EQ(3, listener.updates);
    this->ExpectHeld(*p, 4800, 5003);

    // Older records arrive before the window; a push without records moves nothing.
    ASSERT_EQ(2, this->Feed(p, ListReply(g, Push(FALSE), Day<TypeParam>(4700, 4800))));
    EXPECT_EQ(4700, p->GetFirst());
    ASSERT_EQ(2, this->Feed(p, ListReply(g, Push(TRUE), std::vector<TypeParam>())));
    EXPECT_EQ(5003, p->GetEnd());
    // Three replies with records have been counted; the empty push left status 2 but is no update.
    EXPECT_EQ(3, p->m_nUpdateCount);
    this->ExpectHeld(*p, 4700, 5003);

    // A snapshot whose records run past its own total: every record lands in the buffer, and
    // the listeners wait for a window that ends with the day.
    const int heard = listener.updates;
    ASSERT_EQ(
        2, this->Feed(p, ListReply(g, Range(5003, 4700, 5003, TRUE), Day<TypeParam>(5003, 5303))));
    // The 300 records go in from index 5003, so the end is 5303 while the total stays at the 5003
    // named in the head. Since end and total differ, the window does not count as ending with the
    // day.
    EXPECT_EQ(5303, p->GetEnd());
    EXPECT_EQ(5003, p->GetTotalCount());
    // The buffer has to reach the end of the window, as records are stored at their index in the
    // day.
    EXPECT_GE(p->m_store.m_nCapacity, 5303);
    EXPECT_EQ(heard, listener.updates);
    this->ExpectHeld(*p, 4700, 5303);

    p->RemoveDataListener(&listener);
    p->CancelAndRelease();
}

// Follows a window through the cache: planted in the file, loaded by a new series, extended at
// both ends, saved by the last release and read again.
TYPED_TEST(Level2ListTest, CachedWindowLoadsBeforeAnyReplyAndIsSavedBack)
{
    using K = Kind<TypeParam>;
    const std::vector<TypeParam> cached = Day<TypeParam>(4700, 5000);
    // Write takes the number of records and the day index of the first one, and returns 0 when it
    // succeeded.
    ASSERT_EQ(0, K::File().Write(1600000, cached.data(), 300, 4700));

    auto* p = static_cast<typename K::Data*>(this->goods.GetData(K::kType, 0, 0, 1));
    EXPECT_EQ(4700, p->GetFirst());
    EXPECT_EQ(5000, p->GetEnd());
    // Before any reply the total is taken from the end of the cached window, 4700 + 300.
    EXPECT_EQ(5000, p->GetTotalCount());
    EXPECT_EQ(300, p->GetReadyCount());
    this->ExpectHeld(*p, 4700, 5000);

    // The request names the held window; the server extends it.
    p->RequestFrom(-400, FALSE);
    EXPECT_EQ(BodyWriter().I32(1600000).I32(-400).I32(4700).I32(5000).Data(), this->RequestBody(p));
    // The head names the window the client said it holds and adds two records after it. The push
    // that follows puts 98 records before it, so the first goes from 4700 to 4602.
    ASSERT_EQ(2, this->Feed(p, ListReply(this->goods, Range(5002, 4700, 5000, TRUE),
                                         Day<TypeParam>(5000, 5002))));
    ASSERT_EQ(2, this->Feed(p, ListReply(this->goods, Push(FALSE), Day<TypeParam>(4602, 4700))));
    EXPECT_EQ(4602, p->GetFirst());
    EXPECT_EQ(5002, p->GetEnd());
    p->CancelAndRelease(); // the last release saves

    CArray<TypeParam, const TypeParam&> arr;
    DWORD dwStart = 0;
    ASSERT_EQ(0, K::File().Read(1600000, arr, &dwStart));
    EXPECT_EQ(4602u, dwStart);
    // The saved window covers 4602 to 5002, which is 400 records, so the last entry, 399, is
    // record 5001.
    ASSERT_EQ(400, arr.GetSize());
    EXPECT_EQ(Stored(K::Make(4602)), Stored(arr[0]));
    EXPECT_EQ(Stored(K::Make(5001)), Stored(arr[399]));

    // A local-only list reads the same window and never asks.
    auto* local = static_cast<typename K::Data*>(this->goods.GetData(K::kType, 0, 0, 0));
    EXPECT_EQ(4602, local->GetFirst());
    local->RequestFrom(-1000, TRUE);
    EXPECT_EQ(nullptr, local->m_pRequest);
    local->Release();

    // A new trading day empties the file.
    this->info.ResetIntradayFiles();
    auto* fresh = static_cast<typename K::Data*>(this->goods.GetData(K::kType, 0, 0, 1));
    // With the file emptied, a new series finds no window and starts at 0 again.
    EXPECT_EQ(0, fresh->GetEnd());
    fresh->Release();
}

TEST_F(Level2DataFixture, AbsurdCachedStartIndexIsRefused)
{
    const std::vector<CBargain> cached = Day<CBargain>(0, 10);
    // Ten records from kMaxListRecords - 5 would end five past the limit. The other start,
    // 0xFFFFFF00, is -256 when taken as a signed int, so a check made only after converting it
    // could miss it.
    for (DWORD start : {0xFFFFFF00u, static_cast<DWORD>(kMaxListRecords - 5)})
    {
        SCOPED_TRACE(start);
        ASSERT_EQ(0, info.m_fileBargain.Write(1600000, cached.data(), 10, start));
        auto* p = static_cast<CBargainData*>(goods.GetData(DATA_TYPE_TICK, 0, 0, 1));
        EXPECT_EQ(0, p->GetFirst());
        EXPECT_EQ(0, p->GetEnd());
        EXPECT_EQ(0, p->GetTotalCount());
        EXPECT_EQ(0, p->m_store.m_nCapacity) << "nothing reserved for it";
        p->Release();
    }
    // The largest window that fits is taken.
    ASSERT_EQ(0, info.m_fileBargain.Write(1600000, cached.data(), 10, kMaxListRecords - 10));
    // Start kMaxListRecords - 10 plus ten records ends exactly at the limit, which is still
    // allowed.
    CData* p = CGoods::CreateData(DATA_TYPE_TICK, &goods, 0, 0);
    EXPECT_EQ(kMaxListRecords, p->GetTotalCount());
    EXPECT_EQ(10, p->GetReadyCount());
    p->Release();
}

// Sends replies whose head or records cannot be right and checks that each is refused as a whole:
// window, total, counts, buffer and records stay as the first reply left them.
TEST_F(Level2DataFixture, RefusedRepliesKeepTheWindowAndEndTheRequest)
{
    auto* p = static_cast<CBargainData*>(goods.GetData(DATA_TYPE_TICK, 0, 0, 1));
    Level2Listener listener;
    p->AddDataListener(&listener);
    p->RequestFrom(-200, FALSE);
    ASSERT_EQ(2, Feed(p, ListReply(goods, Head(5000), Day<CBargain>(4800, 5000))));
    // Compared after each refusal, so a series that made room for an absurd window before checking
    // it would fail the test.
    const int capacity = p->m_store.m_nCapacity;

    // Records that cannot be read: the push is cut inside its records.
    std::string cut = ListReply(goods, Push(TRUE), Day<CBargain>(5000, 5003));
    // The goods id takes the first 4 bytes, which leaves 8 for the short head and the beginning of
    // the three records.
    cut.resize(12);
    CListReplyHead hugeTotal = Head(0xFFFFFFFF);
    // The end lies far beyond the total of 100. No records are needed, as the head alone must lead
    // to the refusal.
    CListReplyHead hugeEnd = Range(100, 0, 3000000, TRUE);
    struct Case
    {
        const char* what;
        std::string body;
    };
    // Several cases miss the limit by one: 4801 records before a window that starts at 4800, and
    // 101 records before a total of 100, would both put the first record at -1. The push of
    // kMaxListRecords would end 5000 past the limit, because the window already ends at 5000.
    const Case cases[] = {
        {"absurd total", ListReply(goods, hugeTotal, std::vector<CBargain>())},
        {"absurd end", ListReply(goods, hugeEnd, std::vector<CBargain>())},
        {"first after end", ListReply(goods, Range(5000, 4000, 3000, TRUE), Day<CBargain>(0, 1))},
        {"push past the longest day",
         ListReply(goods, Push(TRUE, kMaxListRecords), std::vector<CBargain>())},
        {"more records than there are before the window",
         ListReply(goods, Push(FALSE), Day<CBargain>(0, 4801))},
        {"a snapshot with more records than its total",
         ListReply(goods, Head(100), Day<CBargain>(0, 101))},
        {"damaged records", cut},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Each refusal ends the request, so every round has to ask again before it can feed a
        // reply.
        p->RequestFrom(0, TRUE);
        CDS_NetworkDataProxy* request = p->m_pRequest;
        ASSERT_NE(nullptr, request);
        request->AddRef();
        // Status 5 with no request left: the list series does not ask again by itself after a
        // refused reply.
        EXPECT_EQ(5, requesttest::Feed(*request, c.body));
        EXPECT_EQ(nullptr, p->m_pRequest) << "the request is let go of";
        EXPECT_EQ(nullptr, request->GetTarget());
        request->Release();
        EXPECT_EQ(4800, p->GetFirst());
        EXPECT_EQ(5000, p->GetEnd());
        EXPECT_EQ(5000, p->GetTotalCount());
        // Both counts are still those of the first good reply, however many refused ones came
        // after it.
        EXPECT_EQ(1, p->m_nUpdateCount);
        EXPECT_EQ(2, listener.updates);
        EXPECT_EQ(capacity, p->m_store.m_nCapacity);
        ExpectHeld(*p, 4800, 5000);
    }

    // Another goods ends the request and changes nothing either.
    p->RequestFrom(0, TRUE);
    CGoods other;
    other.m_cMarket = 1;
    // This goods has the id 1600001. Its records would extend the window if the series did not
    // compare the id.
    other.m_dwCode = 600001;
    EXPECT_EQ(5, Feed(p, ListReply(other, Push(TRUE), Day<CBargain>(5000, 5003))));
    EXPECT_EQ(5000, p->GetEnd());
    ExpectHeld(*p, 4800, 5000);

    p->RemoveDataListener(&listener);
    p->CancelAndRelease();
}

// ---------------------------------------------------------------------------------------------
// End to end: the synthetic market's lists through the test server, pushed as the market
// advances, cached over a restart and extended both ways.

namespace
{

// Compares a record of the synthetic market with the one the series decoded, field by field; there
// is one overload for each kind. For stocks the deal field is the plain deal count.
bool Same(const testkit::Tick& t, const CBargain& r)
{
    return t.time == r.m_dwTime && static_cast<DWORD>(t.price) == r.m_dwPrice &&
           t.volume == r.m_xVolume.GetValue() && t.dealCount == r.m_dwDeal &&
           t.direction == r.m_cDirection;
}
bool Same(const testkit::L2Trade& t, const CTrade& r)
{
    return t.time == r.m_dwTime && static_cast<DWORD>(t.price) == r.m_dwPrice &&
           t.volume == r.m_dwVolume && t.tradeNo == r.m_dwTradeNo && t.place == r.m_wPlace &&
           t.direction == r.m_cDirection;
}
bool Same(const testkit::L2Order& o, const COrder& r)
{
    return o.time == r.m_dwTime && o.place == r.m_wPlace &&
           static_cast<DWORD>(o.price) == r.m_dwPrice && o.volume == r.m_dwVolume &&
           o.kind == r.m_cKind;
}

// The pointer is not read. Its type alone picks the overload, so that a typed test can ask for its
// kind of list by passing a null pointer of the record type.
auto MarketDay(const testkit::Market& m, DWORD id, const CBargain*)
{
    return m.Ticks(id, m.TradingDate());
}
auto MarketDay(const testkit::Market& m, DWORD id, const CTrade*)
{
    return m.Trades(id, m.TradingDate());
}
auto MarketDay(const testkit::Market& m, DWORD id, const COrder*)
{
    return m.Orders(id, m.TradingDate());
}

} // namespace

TYPED_TEST(Level2ListTest, MarketListsFromTheServerAsTheMarketAdvances)
{
    using K = Kind<TypeParam>;
    testkit::Market market(7, 20261216);
    DWORD id = 0;
    id = requesttest::FirstGoods(
        market, [](const testkit::MarketGoods& g)
        { return g.cls == testkit::GoodsClass::AShare && !g.suspended && g.id / 1000000 == 1; });
    ASSERT_NE(0u, id);
    // Asks the market again at each call, so the list grows as the clock moves on.
    auto marketDay = [&] { return MarketDay(market, id, static_cast<const TypeParam*>(nullptr)); };
    // Checks that the window starts at from and ends with the day as the market has it now, and
    // then compares all records between them. A failed ASSERT leaves the lambda only.
    auto expectWindow = [&](const CListData<TypeParam>& p, int from, int to)
    {
        const auto day = marketDay();
        ASSERT_EQ(static_cast<int>(day.size()), to);
        ASSERT_EQ(from, p.GetFirst());
        ASSERT_EQ(to, p.GetEnd());
        for (int i = from; i < to; ++i)
            ASSERT_TRUE(Same(day[i], p.GetRecords()[i])) << "record " << i;
    };
    this->m_clock.SetUnixMs(testkit::Market::UnixMsAt(20261216, 140000));

    testkit::QuoteServer server;
    testkit::ListSeriesService service(server, market);
    ASSERT_TRUE(server.Start());
    ASSERT_TRUE(requesttest::ConnectDSNetwork(server.Port()));

    CGoods stock;
    stock.m_cMarket = static_cast<signed char>(id / 1000000);
    stock.m_dwCode = id % 1000000;
    // The end of the list at 14:00, kept outside the block because the second run works out its
    // expected window from it.
    int at14 = 0;
    {
        auto* p = static_cast<typename K::Data*>(stock.GetData(K::kType, 0, 0, 1));
        Level2Listener listener;
        p->AddDataListener(&listener);
        p->RequestFrom(-100, FALSE);
        // The first call comes from registering, the second with the window that ends with the
        // day.
        ASSERT_TRUE(wqc::PumpUntil([&] { return listener.updates >= 2; }));
        at14 = p->GetEnd();
        // The second run asks for records back to about at14 - 250, so the day has to be long
        // enough for that.
        ASSERT_GT(at14, 400);
        expectWindow(*p, at14 - 100, at14);

        // Five minutes later the server pushes what came since.
        this->m_clock.SetUnixMs(testkit::Market::UnixMsAt(20261216, 140500));
        ASSERT_EQ(1, service.PushLists());
        ASSERT_TRUE(wqc::PumpUntil([&] { return listener.updates >= 3; }));
        ASSERT_GT(p->GetEnd(), at14);
        // The first stays at at14 - 100, as the push only adds at the end.
        expectWindow(*p, at14 - 100, p->GetEnd());
        p->RemoveDataListener(&listener);
        p->CancelAndRelease(); // saved
    }

    // A new run: the cached window first, then the server adds what is new and what is older.
    CSystemInfo& info = CSystemInfo::GetInstance();
    // The files get their paths afresh and a new CGoods takes the place of the old one, so the
    // window found below has to come from the saved file.
    info.m_fileBargain.SetPath(GetL2DataPath() + "Bargain.dat");
    info.m_fileTrade.SetPath(GetL2DataPath() + "Trade.dat");
    info.m_fileOrder.SetPath(GetL2DataPath() + "Order.dat");
    this->m_clock.SetUnixMs(testkit::Market::UnixMsAt(20261216, 141000));
    CGoods again;
    again.m_cMarket = stock.m_cMarket;
    again.m_dwCode = stock.m_dwCode;
    auto* p = static_cast<typename K::Data*>(again.GetData(K::kType, 0, 0, 1));
    EXPECT_EQ(at14 - 100, p->GetFirst());
    const int cachedEnd = p->GetEnd();
    EXPECT_GT(cachedEnd, at14);
    // Asks for 150 records more than the cache holds before its end.
    const int wanted = cachedEnd - (at14 - 100) + 150;
    Level2Listener listener;
    p->AddDataListener(&listener);
    p->RequestFrom(-wanted, FALSE);
    ASSERT_TRUE(wqc::PumpUntil([&] { return listener.updates >= 2; }));
    const int end = p->GetEnd();
    EXPECT_GT(end, cachedEnd);
    // The start is counted back from the new end, not from the cached one, so it lies above at14 -
    // 250 by as many records as were added since.
    expectWindow(*p, end - wanted, end);
    std::vector<std::string> requests;
    for (const testkit::QuotePacket& r : server.Received())
        if (r.packetId == K::kPacket && !(r.flags & wqc::kHeadFlagCancel))
            requests.push_back(r.body);
    // One request from each run, with the cancel packets left out. The second names the cached
    // window, which lets the server send only what lies outside it.
    ASSERT_EQ(2u, requests.size());
    EXPECT_EQ(BodyWriter()
                  .I32(static_cast<int32_t>(id))
                  .I32(-wanted)
                  .I32(at14 - 100)
                  .I32(cachedEnd)
                  .Data(),
              requests[1]);
    p->RemoveDataListener(&listener);
    p->CancelAndRelease();
}

// Index futures carry their open interest in the deal field; indexes and futures have no
// level-2 lists, which the server answers with an empty day.
TEST_F(Level2DataFixture, FuturesTicksCarryTheirOpenInterest)
{
    testkit::Market market(7, 20261216);
    DWORD id = 0;
    id = requesttest::FirstGoods(market, [](const testkit::MarketGoods& g)
                                 { return g.cls == testkit::GoodsClass::Future; });
    ASSERT_NE(0u, id);
    m_clock.SetUnixMs(testkit::Market::UnixMsAt(20261216, 140000));
    testkit::QuoteServer server;
    testkit::ListSeriesService service(server, market);
    ASSERT_TRUE(server.Start());
    ASSERT_TRUE(requesttest::ConnectDSNetwork(server.Port()));

    CGoods future;
    future.m_cMarket = static_cast<signed char>(GetGoodsMarket(id));
    future.m_dwCode = GetGoodsCode(id);
    auto* ticks = static_cast<CBargainData*>(future.GetData(DATA_TYPE_TICK, 0, 0, 1));
    auto* trades = static_cast<CTradeData*>(future.GetData(DATA_TYPE_TRADE, 0, 0, 1));
    // Each series has its own listener, so the wait below ends only when both have been answered.
    Level2Listener a, b;
    ticks->AddDataListener(&a);
    trades->AddDataListener(&b);
    ticks->RequestFrom(-50, FALSE);
    trades->RequestFrom(-50, FALSE);
    ASSERT_TRUE(wqc::PumpUntil([&] { return a.updates >= 2 && b.updates >= 2; }));

    const std::vector<testkit::Tick> day = market.Ticks(id, 20261216);
    const int end = static_cast<int>(day.size());
    // The request asks for the last 50 ticks; a longer day makes sure that the window does not
    // simply start at 0.
    ASSERT_GT(end, 50);
    ASSERT_EQ(end - 50, ticks->GetFirst());
    ASSERT_EQ(end, ticks->GetEnd());
    for (int i = end - 50; i < end; ++i)
    {
        const CBargain& r = ticks->GetRecords()[i];
        EXPECT_EQ(day[i].time, r.m_dwTime);
        EXPECT_EQ(static_cast<DWORD>(day[i].price), r.m_dwPrice);
        EXPECT_EQ(day[i].volume, r.m_xVolume.GetValue());
        // The open interest is held in the deal field as the raw data of an XInt32, so the
        // expected value is packed in the same way before comparing. Reading the field as a plain
        // deal count would be wrong for futures.
        EXPECT_EQ(XInt32(day[i].openInterest).GetRawData(), r.m_dwDeal) << "record " << i;
    }
    EXPECT_EQ(0, trades->GetTotalCount());
    // An empty day is a full answer: the list is complete with a total of 0 and its listener has
    // been called.
    EXPECT_EQ(1, trades->m_bComplete);
    EXPECT_EQ(0, trades->GetReadyCount());

    ticks->RemoveDataListener(&a);
    trades->RemoveDataListener(&b);
    ticks->CancelAndRelease();
    trades->CancelAndRelease();
}
