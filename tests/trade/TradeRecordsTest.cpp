// The simulated trades as positions: the check of a new trade, the holdings with their buy cost
// and the splits after a buy, the trade lists, the exact record text on disk and in the cloud,
// a sync that brings another machine's trade, a trade saved while the cloud could not be
// reached, a record name that is no goods id, and a disk that refuses the save.
#include "tests/core/cloud/CloudTestSupport.h"

#include "core/base/SystemInfo.h"
#include "core/goods/FHSP.h"
#include "core/goods/GoodsTable.h"
#include "core/text/Checksum.h"
#include "tests/support/TestSupport.h"
#include "trade/DataUserTrade.h"

#include <gtest/gtest.h>

namespace
{

using cloudtest::CloudTest;
using cloudtest::kToken;
using cloudtest::kUid;

// SetUp asks the goods table for the first two ids with TRUE; kUnknown is left out, so tests can
// use it for a goods the table does not know.
constexpr DWORD kGoods = 600000;
constexpr DWORD kOther = 1000001;
constexpr DWORD kUnknown = 7777777;

// Side 1 is a buy and 2 a sell. The goods id stays unset: AddTrade takes it as its own argument,
// while CheckTrade reads it from the trade, so a test must fill in m_dwGoodsID before calling
// CheckTrade.
CUserTradeData Trade(int nDate, BYTE bySide, int nVolume, double dPrice = 10.0)
{
    CUserTradeData trade;
    trade.m_nDate = nDate;
    trade.m_bySide = bySide;
    trade.m_nQuantity = nVolume;
    trade.m_dPrice = dPrice;
    return trade;
}

// The goods table, the split store and the system info outlive a single test, so whatever is
// changed in the last two has to be undone in TearDown.
class TradeRecordsTest : public CloudTest
{
protected:
    void SetUp() override
    {
        CloudTest::SetUp();
        GetGoodsTable()->GetGoods(kGoods, TRUE);
        GetGoodsTable()->GetGoods(kOther, TRUE);
        m_nSavedValueDate = CSystemInfo::GetInstance().m_nValueDate;
        // Pins "today", since a split counts only up to this day: 20261210 lies before it and
        // 20261220 after it.
        CSystemInfo::GetInstance().m_nValueDate = 20261216;
    }
    void TearDown() override
    {
        GetFHSPStore().Clear();
        CSystemInfo::GetInstance().m_nValueDate = m_nSavedValueDate;
        CloudTest::TearDown();
    }
    // A second folder with the same user id and token plays another machine of the account: its
    // local files are separate, the cloud records are shared.
    UserDataIdentity Identity(BOOL bLocalOnly, const std::string& folder = kUid) const
    {
        UserDataIdentity identity;
        identity.strUserId = kUid;
        identity.strToken = bLocalOnly ? "" : kToken;
        identity.strFolder = Root(folder);
        identity.bLocalOnly = bLocalOnly;
        return identity;
    }
    // The split goes into the shared store and stays there until Clear, so two calls without a
    // Clear between them would add up.
    static void Split(DWORD dwGoods, DWORD dwDate)
    {
        CFHSP split;
        split.m_dwGoodsID = dwGoods;
        split.m_dwDate = dwDate;
        split.m_nCapital = 10 * 1000000; // ten more for every ten held
        AddFHSP(split);
    }

    int m_nSavedValueDate = 0;
};

// The held shares are worked out from the kept trades. 9,999,900 + 100 is exactly the limit of
// 10,000,000 and passes, 101 more is refused, yet a first buy of 50,000,000 passes because nothing
// is held. After buying 1200 and selling 200, 1000 remain: selling 1000 passes, 1001 does not, and
// buying stays blocked until the holding is sold out. A sell dated before the buy finds no shares
// to sell.
TEST_F(TradeRecordsTest, CheckTradeRefusesWithTheTextsTheCallersCompare)
{
    struct Case
    {
        const char* name;
        std::vector<CUserTradeData> kept;
        DWORD goods;
        CUserTradeData trade;
        BOOL ok;
        const char* message;
    } cases[] = {
        {"unknown goods", {}, kUnknown, Trade(20261210, 1, 100), FALSE, "无相关股票信息"},
        {"first buy of any size", {}, kGoods, Trade(20261210, 1, 50000000), TRUE, ""},
        {"9,999,900 held, 100 more",
         {Trade(20261201, 1, 9999900)},
         kGoods,
         Trade(20261210, 1, 100),
         TRUE,
         ""},
        {"9,999,900 held, 101 more",
         {Trade(20261201, 1, 9999900)},
         kGoods,
         Trade(20261210, 1, 101),
         FALSE,
         "最大可持有1000万股，请修正买入股数"},
        {"buy after a partial sell",
         {Trade(20261201, 1, 1200), Trade(20261202, 2, 200)},
         kGoods,
         Trade(20261210, 1, 100),
         FALSE,
         "出货期间不允许买入"},
        {"buy after a sell-out",
         {Trade(20261201, 1, 1000), Trade(20261202, 2, 1000)},
         kGoods,
         Trade(20261210, 1, 100),
         TRUE,
         ""},
        {"sell of all 1000",
         {Trade(20261201, 1, 1200), Trade(20261202, 2, 200)},
         kGoods,
         Trade(20261210, 2, 1000),
         TRUE,
         ""},
        {"sell of 1001 of 1000",
         {Trade(20261201, 1, 1200), Trade(20261202, 2, 200)},
         kGoods,
         Trade(20261210, 2, 1001),
         FALSE,
         "可卖出股数不足"},
        {"sell before the buy's day",
         {Trade(20261205, 1, 1000)},
         kGoods,
         Trade(20261204, 2, 100),
         FALSE,
         "可卖出股数不足"},
        {"sell without records", {}, kGoods, Trade(20261210, 2, 100), FALSE, "可卖出股数不足"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The cases share one folder, so records left by the case before would count as held
        // shares. They must go before the store is built.
        std::filesystem::remove_all(RootPath() / "UTrade");
        CDataUserTrade store(Identity(TRUE));
        for (const CUserTradeData& kept : c.kept)
            ASSERT_TRUE(store.AddTrade(c.goods, kept));
        CUserTradeData trade = c.trade;
        trade.m_dwGoodsID = c.goods;
        // A passing check has to empty the text, not just leave it alone; the old content would
        // show the difference.
        CString strMessage = "stale";
        EXPECT_EQ(store.CheckTrade(trade, strMessage), c.ok);
        EXPECT_STREQ(strMessage, c.message);
    }
}

TEST_F(TradeRecordsTest, HoldingsCarryTheBuyCostAndFollowSplitsAfterTheBuy)
{
    CDataUserTrade store(Identity(TRUE));
    ASSERT_TRUE(store.AddTrade(kGoods, Trade(20261201, 1, 1000, 10.0)));
    ASSERT_TRUE(store.AddTrade(kGoods, Trade(20261202, 1, 1000, 12.0)));
    CChiCangData holding;
    ASSERT_TRUE(store.GetHolding(kGoods, holding));
    EXPECT_EQ(holding.m_nShares, 2000);
    // The average price is (1000 * 10.0 + 1000 * 12.0) / 2000 = 11.0, and the buy cost adds 0.15
    // percent: 11.0 * 1.0015 = 11.0165.
    EXPECT_NEAR(holding.m_dCostPrice, 11.0165, 1e-9);

    // A sell keeps the average cost.
    ASSERT_TRUE(store.AddTrade(kGoods, Trade(20261203, 2, 500, 13.0)));
    ASSERT_TRUE(store.GetHolding(kGoods, holding));
    EXPECT_EQ(holding.m_nShares, 1500);
    EXPECT_NEAR(holding.m_dCostPrice, 11.0165, 1e-9);

    // Sold out: no holding in the list, a zero one asked for alone.
    ASSERT_TRUE(store.AddTrade(kGoods, Trade(20261204, 2, 1500, 13.0)));
    ASSERT_TRUE(store.AddTrade(kOther, Trade(20261201, 1, 300, 5.0)));
    std::vector<CChiCangData> holdings;
    ASSERT_TRUE(store.GetHoldings(holdings));
    ASSERT_EQ(holdings.size(), 1u);
    EXPECT_EQ(holdings[0].m_dwGoodsID, kOther);
    // A sold-out goods still has records, so the call succeeds with zeros; for kUnknown, which has
    // none, it fails.
    ASSERT_TRUE(store.GetHolding(kGoods, holding));
    EXPECT_EQ(holding.m_nShares, 0);
    EXPECT_EQ(holding.m_dCostPrice, 0.0);
    EXPECT_FALSE(store.GetHolding(kUnknown, holding));

    // The holding is 300 shares bought at 5.0 on 20261201. A split counts only when it falls after
    // the buy's day and not after today: then 300 becomes 600 and the cost 5.0075 becomes 2.50375,
    // so the total cost stays the same.
    struct Case
    {
        DWORD splitDate;
        int shares;
        double cost;
    } cases[] = {
        {20261210, 600, 2.5 * 1.0015}, // after the buy, not after today: doubled, halved
        {20261201, 300, 5.0 * 1.0015}, // on the buy's day
        {20261220, 300, 5.0 * 1.0015}, // after today
    };
    for (const Case& c : cases)
    {
        // Without this the split of the first case would still double the shares in the two that
        // follow.
        GetFHSPStore().Clear();
        Split(kOther, c.splitDate);
        ASSERT_TRUE(store.GetHolding(kOther, holding)) << c.splitDate;
        EXPECT_EQ(holding.m_nShares, c.shares) << c.splitDate;
        EXPECT_NEAR(holding.m_dCostPrice, c.cost, 1e-9) << c.splitDate;
    }
    // The split counts in the sell limit too.
    GetFHSPStore().Clear();
    Split(kOther, 20261210);
    // Only 300 shares were bought, so a sell of 600 passes only because the split of 20261210
    // comes before the sell's day.
    CUserTradeData sell = Trade(20261215, 2, 600);
    sell.m_dwGoodsID = kOther;
    CString strMessage;
    EXPECT_TRUE(store.CheckTrade(sell, strMessage)) << strMessage.GetString();
}

TEST_F(TradeRecordsTest, AGoodsTheTableLacksIsLeftOutOfTheHoldingsAndTheRestStay)
{
    // Records of a goods the table does not know, before a known one.
    {
        // AddTrade accepts the goods id that CheckTrade refuses, so such records can reach the
        // disk. The writer is gone before the next store is built, which therefore has to take its
        // records from the files.
        CDataUserTrade writer(Identity(TRUE));
        ASSERT_TRUE(writer.AddTrade(kUnknown, Trade(20261201, 1, 100)));
        ASSERT_TRUE(writer.AddTrade(kGoods, Trade(20261201, 1, 200)));
    }
    CDataUserTrade store(Identity(TRUE));
    ASSERT_TRUE(store.EnumRecords(nullptr, 0));
    std::vector<CChiCangData> holdings;
    EXPECT_TRUE(store.GetHoldings(holdings));
    ASSERT_EQ(holdings.size(), 1u);
    EXPECT_EQ(holdings[0].m_dwGoodsID, kGoods);
    EXPECT_EQ(holdings[0].m_nShares, 200);
}

TEST_F(TradeRecordsTest, TradeListsRunNewestDayFirstAndOldestFirstWithinADay)
{
    CDataUserTrade store(Identity(TRUE));
    ASSERT_TRUE(store.AddTrade(kGoods, Trade(20261201, 1, 100)));
    ASSERT_TRUE(store.AddTrade(kGoods, Trade(20261202, 1, 200)));
    ASSERT_TRUE(store.AddTrade(kGoods, Trade(20261202, 2, 50)));
    ASSERT_TRUE(store.AddTrade(kOther, Trade(20261202, 1, 300)));
    ASSERT_TRUE(store.AddTrade(kOther, Trade(20261203, 2, 300)));

    std::vector<CUserTradeData> list;
    // Goods 0 asks for the trades of all goods. The second argument is a mask of sides: 1 for
    // buys, 2 for sells, 3 for both.
    ASSERT_TRUE(store.GetTradeList(0, 3, list));
    // The trade number starts again at 0 for each goods and day: the two trades of kGoods on
    // 20261202 get 0 and 1, while that day's kOther trade has 0 of its own.
    struct Want
    {
        DWORD goods;
        int date, tnum;
    } want[] = {{kOther, 20261203, 0},
                {kOther, 20261202, 0},
                {kGoods, 20261202, 0},
                {kGoods, 20261202, 1},
                {kGoods, 20261201, 0}};
    ASSERT_EQ(list.size(), std::size(want));
    for (size_t i = 0; i < list.size(); ++i)
    {
        EXPECT_EQ(list[i].m_dwGoodsID, want[i].goods) << i;
        EXPECT_EQ(list[i].m_nDate, want[i].date) << i;
        EXPECT_EQ(list[i].m_nTnum, want[i].tnum) << i;
    }
    ASSERT_TRUE(store.GetTradeList(kGoods, 2, list));
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].m_nQuantity, 50);
    ASSERT_TRUE(store.GetTradeList(kGoods, 1, list));
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].m_nDate, 20261202);
    // The list still holds two trades from the call before, so a failing call has to clear it too.
    EXPECT_FALSE(store.GetTradeList(kUnknown, 3, list));
    EXPECT_TRUE(list.empty());
    std::vector<DWORD> goods;
    ASSERT_TRUE(store.GetTradeGoodsIds(goods));
    EXPECT_EQ(goods, (std::vector<DWORD>{kGoods, kOther}));
}

TEST_F(TradeRecordsTest, TheRecordIsWrittenByteExactLocallyAndInTheCloud)
{
    CDataUserTrade store(Identity(FALSE));
    for (double dPrice : {10.0, 10.5, 9.875})
        ASSERT_TRUE(store.AddTrade(kGoods, Trade(20261201, 1, 100, dPrice)));
    // Prices carry three decimals, lines end in CR LF and the last trade has no comma. The digest
    // is taken over exactly this text, brackets included, so a change of one byte in the format
    // changes m5 as well.
    const std::string data =
        "[\r\n"
        "{\"ver\":1,\"date\":20261201,\"tnum\":0,\"price\":10.000,\"bs\":1,\"vol\":100},\r\n"
        "{\"ver\":1,\"date\":20261201,\"tnum\":1,\"price\":10.500,\"bs\":1,\"vol\":100},\r\n"
        "{\"ver\":1,\"date\":20261201,\"tnum\":2,\"price\":9.875,\"bs\":1,\"vol\":100}\r\n"
        "]";
    const std::string digest = GetMD5Hex(CString(data.c_str())).GetString();
    const std::string want =
        "{\"utgoodsid\":\"600000\",\"m5\":\"" + digest + "\",\"dat\":" + data + "}\r\n";
    EXPECT_EQ(ReadLocal("UTrade/600000.json"), want);
    // The upload runs while messages are pumped. The record is read as soon as the index is there,
    // so the test relies on the record being stored before the index.
    ASSERT_TRUE(wqc::PumpUntil([&] { return PortalValue("utrade", "utindex").has_value(); }));
    EXPECT_EQ(PortalValue("utrade", "600000").value_or(""), want);
    EXPECT_NE(PortalValue("utrade", "utindex")->find(digest), std::string::npos);
}

TEST_F(TradeRecordsTest, ASyncedRecordIsReadAgainSoALocalTradeKeepsBoth)
{
    CDataUserTrade store(Identity(FALSE));
    store.Download(nullptr);
    ASSERT_TRUE(wqc::PumpUntil([&] { return store.IsLoaded() != FALSE; }));
    ASSERT_TRUE(store.AddTrade(kGoods, Trade(20261201, 1, 100)));
    // The first trade must be in the cloud before the other machine downloads, or that machine
    // would start from an empty record.
    ASSERT_TRUE(wqc::PumpUntil(
        [&]
        { return store.GetUploadQueue().empty() && PortalValue("utrade", "600000").has_value(); }));
    wqc::PumpUntil([&] { return store.GetPendingRequests().empty(); });
    {
        // Another machine of the account adds a sell to the record.
        CDataUserTrade other(Identity(FALSE, "machine2"));
        // The other store loads the cloud's record first, so its sell joins the buy in one record.
        other.Download(nullptr);
        ASSERT_TRUE(wqc::PumpUntil([&] { return other.IsLoaded() != FALSE; }));
        ASSERT_TRUE(other.AddTrade(kGoods, Trade(20261202, 2, 40)));
        // The key exists since the first upload, so waiting for it to appear would end at once;
        // the new volume shows that the second upload arrived.
        ASSERT_TRUE(wqc::PumpUntil(
            [&]
            { return PortalValue("utrade", "600000")->find("\"vol\":40") != std::string::npos; }));
        wqc::PumpUntil([&] { return other.GetPendingRequests().empty(); });
    }
    store.Download(nullptr);
    ASSERT_TRUE(wqc::PumpUntil([&] { return store.GetPendingRequests().empty(); }));
    std::vector<CUserTradeData> trades;
    ASSERT_EQ(store.GetTrades(kGoods, trades), 2);
    // This rewrites the whole record. Had the store kept its old copy from memory, the sell of 40
    // would be lost here.
    ASSERT_TRUE(store.AddTrade(kGoods, Trade(20261203, 1, 7)));
    const std::string text = ReadLocal("UTrade/600000.json");
    for (const char* pszVolume : {"\"vol\":100", "\"vol\":40", "\"vol\":7"})
        EXPECT_NE(text.find(pszVolume), std::string::npos) << pszVolume << "\n" << text;
}

TEST_F(TradeRecordsTest, ATradeSavedWhileTheCloudFailedSurvivesTheNextSync)
{
    CDataUserTrade store(Identity(FALSE));
    ASSERT_TRUE(store.AddTrade(kGoods, Trade(20261201, 1, 100)));
    // The first trade has to reach the cloud before the fault is set, so that the later download
    // finds an older record there, not an empty cloud.
    ASSERT_TRUE(wqc::PumpUntil([&] { return PortalValue("utrade", "utindex").has_value(); }));
    wqc::PumpUntil([&] { return store.GetPendingRequests().empty(); });
    // The link is lost: the trade is saved locally and its upload given up.
    SetFault("set", "http500");
    ASSERT_TRUE(store.AddTrade(kGoods, Trade(20261202, 1, 55)));
    ASSERT_TRUE(wqc::PumpUntil([&] { return store.GetPendingRequests().empty(); }));
    EXPECT_EQ(PortalValue("utrade", "600000")->find("\"vol\":55"), std::string::npos);
    // The link is back: the download brings the cloud's older record, and the local trade is
    // put back and sent.
    SetFault("set", "");
    store.Download(nullptr);
    ASSERT_TRUE(wqc::PumpUntil([&] { return store.IsLoaded() != FALSE; }));
    std::vector<CUserTradeData> trades;
    ASSERT_EQ(store.GetTrades(kGoods, trades), 2);
    EXPECT_NE(ReadLocal("UTrade/600000.json").find("\"vol\":55"), std::string::npos);
    // The local file is already merged when the load ends, but the upload follows later and has to
    // be waited for.
    EXPECT_TRUE(wqc::PumpUntil(
        [&] { return PortalValue("utrade", "600000")->find("\"vol\":55") != std::string::npos; }));
}

TEST_F(TradeRecordsTest, ACloudRecordNamedOtherThanByAGoodsIdIsNeverWritten)
{
    // The name begins with the digits of a real goods id, so a number conversion that stops at the
    // first letter would take it for 600000.
    SetPortalValue("utrade", "utindex",
                   "{\"utindex\":[\r\n{\"utgoodsid\":\"600000x\",\"m5\":\"ab\"}\r\n]}\r\n");
    SetPortalValue("utrade", "600000x",
                   "{\"utgoodsid\":\"600000x\",\"m5\":\"ab\",\"dat\":[\r\n{\"ver\":1,\"date\":"
                   "20261201,\"tnum\":0,\"price\":1.000,\"bs\":1,\"vol\":1}\r\n]}\r\n");
    CDataUserTrade store(Identity(FALSE));
    store.Download(nullptr);
    ASSERT_TRUE(wqc::PumpUntil([&] { return store.IsLoaded() != FALSE; }));
    EXPECT_FALSE(LocalExists("UTrade/600000x.json"));
    std::vector<DWORD> goods;
    store.GetTradeGoodsIds(goods);
    EXPECT_TRUE(goods.empty());
}

TEST_F(TradeRecordsTest, AFailingDiskLeavesMemoryAndFileAsTheyWere)
{
    CDataUserTrade store(Identity(TRUE));
    ASSERT_TRUE(store.AddTrade(kGoods, Trade(20261201, 1, 100)));
    const std::string before = ReadLocal("UTrade/600000.json");
    {
        // The present file fits with 16 bytes to spare, but a second trade needs 69 more: 66 for
        // its text and 3 for the comma and line end. The save therefore fails, while reading stays
        // possible.
        testsupport::FileSizeLimit limit(before.size() + 16);
        ASSERT_TRUE(limit.Ok());
        EXPECT_FALSE(store.AddTrade(kGoods, Trade(20261202, 1, 200)));
    }
    EXPECT_EQ(ReadLocal("UTrade/600000.json"), before);
    std::vector<CUserTradeData> trades;
    // The refused trade must not stay in memory either, or the next successful save would write it
    // after the caller was told it failed.
    ASSERT_EQ(store.GetTrades(kGoods, trades), 1);
    EXPECT_EQ(trades[0].m_nQuantity, 100);
}

} // namespace
