// The stock distribution cache: the 34001 request against the test kit's screening service,
// replies merged by category id, the file "XuanGuData.dat" written only after a reply and read
// back first-record-wins, and damaged replies and files that leave the cache as it was.
#include "core/base/ShellServices.h"
#include "core/quotes/XuanGuStockData.h"
#include "core/wire/PacketIds.h"
#include "platform/wqc/Buffer.h"
#include "screening/XGCondManager.h"
#include "testkit/Market.h"
#include "testkit/ScreeningService.h"
#include "tests/core/CoreTestSupport.h"
#include "tests/core/RequestTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <tuple>
#include <string>
#include <vector>

namespace
{

using testkit::ScreeningDistribution;
using testkit::ScreeningService;

// Counts are signed here, while the cache holds them as unsigned 16-bit words, so a count of -1
// comes back as 65535.
ScreeningDistribution Distribution(int16_t id, int32_t low, int32_t high,
                                   std::vector<int16_t> counts)
{
    ScreeningDistribution d;
    d.id = id;
    d.low = low;
    d.high = high;
    d.counts = std::move(counts);
    return d;
}

// The number of counts stands once in the head of the body and holds for all its records, so the
// tests give each record a list of exactly nCounts entries.
std::string Body(const std::vector<ScreeningDistribution>& records, int nCounts)
{
    return ScreeningService::DistributionBody(records, nCounts);
}

// The cache as "id:low-high max [counts]" lines.
std::vector<std::string> Dump(CXuanGuDistributionCache& cache)
{
    // Works on a copy of the cache, which comes in id order whatever the order of arrival;
    // expected lists must be written in that order too.
    std::vector<std::string> out;
    const CSortArray<CXuanGuStockData> all = cache.Copy();
    for (INT_PTR i = 0; i < all.GetSize(); ++i)
    {
        std::string line = std::to_string(all[i].m_nID) + ":" + std::to_string(all[i].m_nLow) +
                           "-" + std::to_string(all[i].m_nHigh) + " " +
                           std::to_string(all[i].m_nMaximum) + " [";
        for (INT_PTR j = 0; j < all[i].m_arrCounts.GetSize(); ++j)
            line += (j ? "," : "") + std::to_string(all[i].m_arrCounts[j]);
        out.push_back(line + "]");
    }
    return out;
}

// Decodes a body into the cache without a server. The result is the request's final status: the
// tests expect 5 for a reply that was taken and 3 for one that could not be read.
int FeedReply(CXuanGuDistributionCache& cache, const std::string& body)
{
    CDS_XuanGuStockDistributionData request(&cache);
    return requesttest::Feed(request, body);
}

std::string
FileBytes(const std::vector<std::tuple<int16_t, int32_t, int32_t, int32_t, std::vector<uint16_t>>>&
              records,
          int32_t nDeclared)
{
    // Layout: a 4-byte record count, then for each record a 2-byte id, four 4-byte numbers (low,
    // high, maximum, number of counts) and 2 bytes per count. A record with one count takes 2 + 16
    // + 2 = 20 bytes. The record count is passed separately, so a test can announce more records
    // than follow.
    CBuffer buffer;
    buffer.WriteInt(nDeclared);
    for (const auto& [id, low, high, maximum, counts] : records)
    {
        buffer.WriteShort(id);
        buffer.WriteInt(low);
        buffer.WriteInt(high);
        buffer.WriteInt(maximum);
        buffer.WriteInt(static_cast<INT32>(counts.size()));
        for (uint16_t c : counts)
            buffer.WriteShort(c);
    }
    return std::string(reinterpret_cast<const char*>(buffer.GetBuffer()), buffer.GetBufferLen());
}

class DistributionCacheTest : public coretest::ProgramFolderTest
{
protected:
    CString Folder() const { return CString(m_app.str().c_str()); }
    std::filesystem::path DataFile() const { return m_app.path() / "XuanGuData.dat"; }
};

TEST_F(DistributionCacheTest, TheRequestGoesToTheServiceAndItsReplyIsCached)
{
    wqc::EnsureEventLoop();
    const testkit::Market market(7, 20261215);
    testkit::QuoteServer server;
    ScreeningService service(server, market);
    ASSERT_TRUE(server.Start());

    CXGCondManager manager;
    // Not connected: nothing is sent.
    EXPECT_FALSE(manager.RequestStockDistribution());
    ASSERT_TRUE(requesttest::ConnectDSNetwork(server.Port()));
    ASSERT_TRUE(manager.RequestStockDistribution());
    // A true result above means only that the request was sent; the reply arrives while the loop
    // is pumped.
    ASSERT_TRUE(wqc::PumpUntil([&] { return manager.GetCache().GetCount() > 0; }));

    std::vector<std::string> bodies;
    for (const testkit::QuotePacket& p : server.Received())
        if (p.packetId == PACKET_XUANGUDATA)
            bodies.push_back(p.body);
    ASSERT_EQ(bodies.size(), 1u);
    // The length is given because the literal starts with zero bytes and would otherwise make an
    // empty string. The last two bytes are 0x6e, 110, low byte first.
    EXPECT_EQ(bodies[0], std::string("\0\0\0\0\0\0\x6e\0", 8));

    const std::vector<ScreeningDistribution> served = service.Distributions();
    EXPECT_EQ(manager.GetCache().GetCount(), static_cast<int>(served.size()));
    CWordArray counts;
    int nMaximum = -1, nLow = 0, nHigh = 0;
    ASSERT_TRUE(manager.GetStockData("量比", counts, nMaximum, nLow, nHigh));
    const ScreeningDistribution* ratio = nullptr;
    // The name asked for above belongs to category id 18, so the served record is looked up by
    // that id and not by its position.
    for (const ScreeningDistribution& d : served)
        if (d.id == 18)
            ratio = &d;
    ASSERT_NE(ratio, nullptr);
    EXPECT_EQ(nLow, ratio->low);
    EXPECT_EQ(nHigh, ratio->high);
    ASSERT_EQ(counts.GetSize(), ScreeningService::kBuckets);
    // Starts at zero and compares signed values, as the cache does, so negative counts never
    // become the maximum.
    int nLargest = 0;
    for (int i = 0; i < ScreeningService::kBuckets; ++i)
    {
        EXPECT_EQ(counts[i], static_cast<WORD>(ratio->counts[static_cast<size_t>(i)]));
        nLargest = std::max<int>(nLargest, ratio->counts[static_cast<size_t>(i)]);
    }
    EXPECT_EQ(nMaximum, nLargest);
    // "市场" has no category id.
    nMaximum = -1;
    EXPECT_FALSE(manager.GetStockData("市场", counts, nMaximum, nLow, nHigh));
    EXPECT_EQ(nMaximum, -1);

    // A lost link leaves the cache; the next login asks again.
    const std::vector<std::string> before = Dump(manager.GetCache());
    service.SetReplyBody(Body({Distribution(18, 1, 2, {5})}, 1));
    // Stalled first, so that the request is out but unanswered when the connections are dropped.
    server.SetStalled(true);
    ASSERT_TRUE(manager.RequestStockDistribution());
    // The condition never holds, so this just keeps the loop running for the whole wait.
    wqc::PumpUntil([] { return false; }, 200);
    server.SetStalled(false);
    server.DropConnections();
    wqc::PumpUntil([] { return false; }, 200);
    EXPECT_EQ(Dump(manager.GetCache()), before);
    ASSERT_TRUE(requesttest::ConnectDSNetwork(server.Port()));
    ASSERT_TRUE(manager.RequestStockDistribution());
    // Record 18 is still cached from the first reply, so a successful lookup alone proves nothing.
    // The high value 2 comes from the replacement body and shows that the new reply has arrived.
    ASSERT_TRUE(wqc::PumpUntil(
        [&] { return manager.GetStockData("量比", counts, nMaximum, nLow, nHigh) && nHigh == 2; }));
    requesttest::ReleaseDSNetwork();
    server.Stop();
}

TEST_F(DistributionCacheTest, RepliesMergeByIdAndASecondReplyReplacesARecordWhole)
{
    CXuanGuDistributionCache cache;
    EXPECT_EQ(FeedReply(cache, Body({Distribution(18, 0, 500, {3, -2, 7}),
                                     Distribution(7, 100, 900, {1, 1, 1})},
                                    3)),
              5);
    // Id 18 is replaced, 9 is added and 7 stays although this reply lacks it. The maximum of 18
    // drops from 7 to 4, so it is worked out from the new counts and not carried over.
    EXPECT_EQ(FeedReply(cache, Body({Distribution(18, 10, 20, {0, 4, 0}),
                                     Distribution(9, -5, 5, {2, 0, 0})},
                                    3)),
              5);
    EXPECT_EQ(Dump(cache), (std::vector<std::string>{"7:100-900 1 [1,1,1]", "9:-5-5 2 [2,0,0]",
                                                     "18:10-20 4 [0,4,0]"}));
    // Counts are compared as signed numbers: a count above 32767 is no maximum.
    EXPECT_EQ(FeedReply(cache, Body({Distribution(16, 0, 1, {-1, 3})}, 2)), 5);
    CXuanGuStockData record;
    ASSERT_TRUE(cache.Find(16, record));
    EXPECT_EQ(record.m_nMaximum, 3);
    // The count keeps its bits even though it is passed over for the maximum; compared as
    // unsigned, it would have won with 65535.
    EXPECT_EQ(record.m_arrCounts[0], 0xFFFF);
}

TEST_F(DistributionCacheTest, NoCountsGiveAnEmptyListAndMaximumZero)
{
    CXuanGuDistributionCache cache;
    // A record without counts is still stored with its range, so Find must succeed below.
    FeedReply(cache, Body({Distribution(11, 3, 4, {})}, 0));
    CXuanGuStockData record;
    ASSERT_TRUE(cache.Find(11, record));
    EXPECT_EQ(record.m_arrCounts.GetSize(), 0);
    EXPECT_EQ(record.m_nMaximum, 0);
}

TEST_F(DistributionCacheTest, TheFileIsWrittenAtExitOnlyAfterAReplyOneWithoutRecordsIncluded)
{
    CXGCondManager manager;
    manager.SaveCache(Folder());
    EXPECT_FALSE(std::filesystem::exists(DataFile()));

    // A file from an earlier run: read at start-up, not written again without a reply.
    testsupport::WriteFileBytes(DataFile(), FileBytes({{7, 1, 2, 3, {3, 1}}}, 1));
    manager.LoadCache(Folder());
    EXPECT_EQ(Dump(manager.GetCache()), (std::vector<std::string>{"7:1-2 3 [3,1]"}));
    // Text that no save would produce, so any write by the next SaveCache would show.
    testsupport::WriteFileBytes(DataFile(), "changed by hand");
    manager.SaveCache(Folder());
    EXPECT_EQ(testsupport::ReadFileBytes(DataFile()), "changed by hand");

    // A reply with n = 0 marks the cache changed: the unchanged cache is written.
    EXPECT_EQ(FeedReply(manager.GetCache(), Body({}, 4)), 5);
    manager.SaveCache(Folder());
    // The same bytes as the file loaded at the start: loading and saving a record changes nothing
    // in it.
    EXPECT_EQ(testsupport::ReadFileBytes(DataFile()), FileBytes({{7, 1, 2, 3, {3, 1}}}, 1));

    // And read back by the next run as it was.
    FeedReply(manager.GetCache(), Body({Distribution(18, -1, 9, {0, 6})}, 2));
    manager.SaveCache(Folder());
    CXGCondManager next;
    next.LoadCache(Folder());
    EXPECT_EQ(Dump(next.GetCache()), Dump(manager.GetCache()));
    // Loading does not count as a change; otherwise every run would rewrite the file without a
    // reply.
    EXPECT_FALSE(next.GetCache().IsChanged());
}

TEST_F(DistributionCacheTest, AFileHoldingAnIdTwiceKeepsTheFirst)
{
    // The announced 3 counts the repeated id as well. Id 3 stands after the repeat to show that
    // reading goes on past it. This is the reverse of replies, where the later record wins.
    testsupport::WriteFileBytes(
        DataFile(), FileBytes({{9, 1, 2, 5, {5}}, {9, 7, 8, 6, {6}}, {3, 0, 0, 0, {}}}, 3));
    CXGCondManager manager;
    manager.LoadCache(Folder());
    EXPECT_EQ(Dump(manager.GetCache()), (std::vector<std::string>{"3:0-0 0 []", "9:1-2 5 [5]"}));
}

TEST_F(DistributionCacheTest, DamagedRepliesKeepThePreviousDistributions)
{
    const std::string sound =
        Body({Distribution(7, 0, 9, {1, 2}), Distribution(8, 0, 9, {3, 4})}, 2);
    std::string countsPastTheBytes = sound;
    // In the head the number of records n starts at byte 4 and the number of counts m at byte 6,
    // low byte first. Setting one byte is enough here, as the high bytes are zero.
    countsPastTheBytes[6] = 100; // m = 100
    std::string recordsPastTheBytes = sound;
    recordsPastTheBytes[4] = 3; // n = 3
    std::string negativeCounts = sound;
    // Both bytes 0xFF make m = -1 as a signed 16-bit number.
    negativeCounts[6] = '\xFF';
    negativeCounts[7] = '\xFF';
    const std::pair<const char*, std::string> cases[] = {
        {"empty", ""},
        {"head cut", sound.substr(0, 6)},
        {"last record cut", sound.substr(0, sound.size() - 1)},
        {"counts past the bytes", countsPastTheBytes},
        {"records past the bytes", recordsPastTheBytes},
        {"negative counts", negativeCounts},
    };
    for (const auto& [name, body] : cases)
    {
        SCOPED_TRACE(name);
        CXuanGuDistributionCache cache;
        // The same id as the first record of the sound body but another range: if a damaged reply
        // were applied in part, 7 would change from 5-6 to 0-9. A reply is taken whole or not at
        // all.
        FeedReply(cache, Body({Distribution(7, 5, 6, {9})}, 1));
        const std::vector<std::string> before = Dump(cache);
        EXPECT_EQ(FeedReply(cache, body), 3);
        EXPECT_EQ(Dump(cache), before);
    }
}

TEST_F(DistributionCacheTest, DamagedFilesGiveTheWholeRecordsBeforeTheDamage)
{
    const std::string two = FileBytes({{7, 1, 2, 3, {3}}, {8, 4, 5, 6, {6, 1}}}, 2);
    std::string hugeCount = FileBytes({{7, 1, 2, 3, {3}}, {8, 4, 5, 6, {6, 1}}}, 2);
    // Past the 4-byte record count and the first record's 20 bytes, the second record's number of
    // counts fills its bytes 14 to 17. Setting the outer two gives 0x7F00007F, which is still
    // positive, so a check for negative numbers alone does not catch it.
    hugeCount[4 + 20 + 14] = '\x7F'; // the second record's count: far past the bytes
    hugeCount[4 + 20 + 17] = '\x7F';
    // Unlike a reply, a damaged file still gives the records before the damage. With the last byte
    // cut, record 8 is dropped altogether, although its range and first count can be read. A
    // negative record count gives nothing, even with a whole record behind it.
    const struct
    {
        const char* name;
        std::string bytes;
        std::vector<std::string> kept;
    } cases[] = {
        {"sound", two, {"7:1-2 3 [3]", "8:4-5 6 [6,1]"}},
        {"more records announced", FileBytes({{7, 1, 2, 3, {3}}}, 1000000), {"7:1-2 3 [3]"}},
        {"last record cut", two.substr(0, two.size() - 1), {"7:1-2 3 [3]"}},
        {"a count past the bytes", hugeCount, {"7:1-2 3 [3]"}},
        {"a negative record count", FileBytes({{7, 1, 2, 3, {3}}}, -1), {}},
        {"too short for a count", std::string("\x01\x00", 2), {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        testsupport::WriteFileBytes(DataFile(), c.bytes);
        CXGCondManager manager;
        manager.LoadCache(Folder());
        EXPECT_EQ(Dump(manager.GetCache()), c.kept);
        // Reading a damaged file does not mark the cache changed, so without a later reply
        // SaveCache leaves that file as it is.
        EXPECT_FALSE(manager.GetCache().IsChanged());
    }
}

} // namespace
