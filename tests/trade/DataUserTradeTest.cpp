// The synced simulated trades: every local record loads into memory by goods, a trade added is
// numbered within its day and saved so that a new store reads it back, strict JSON kinds, and a
// guest's store writes locally and sends nothing.
#include "tests/core/cloud/CloudTestSupport.h"

#include "tests/support/DamagedFiles.h"
#include "tests/support/TestSupport.h"
#include "trade/DataUserTrade.h"

#include <gtest/gtest.h>

namespace
{

using cloudtest::CloudTest;
using cloudtest::kToken;
using cloudtest::kUid;

// Checks CDataUserTrade against record files under UTrade and against the portal that the
// CloudTest base provides. Trades get in either as files written by WriteRecord and WriteIndex or
// through AddTrade, and come out through GetTrades, often on a second store that shares nothing
// with the first but the folder or the cloud copy. Uploads and downloads finish while events are
// pumped, so those tests wait for a visible result before they look further. The local-only flag
// of Identity decides whether a store may use the network.
class DataUserTradeTest : public CloudTest
{
protected:
    // Every store of a test gets the same user and folder, so a second store finds the files of
    // the first. A local-only identity still carries a user id and a token, so a store that stays
    // silent does so because of the flag and not for want of a login.
    UserDataIdentity Identity(BOOL bLocalOnly = FALSE) const
    {
        UserDataIdentity identity;
        identity.strUserId = kUid;
        identity.strToken = kToken;
        identity.strFolder = Root();
        identity.bLocalOnly = bLocalOnly;
        return identity;
    }
    // A record file and its index entry, as the store writes them.
    void WriteRecord(const std::string& goods, const std::string& items)
    {
        // The items go between the brackets unchecked, so a caller can pass several records with
        // their commas, or a value that is no object at all.
        WriteLocal("UTrade/" + goods + ".json", "{\"utgoodsid\":\"" + goods +
                                                    "\",\"m5\":\"x\",\"dat\":[\r\n" + items +
                                                    "\r\n]}\r\n");
    }
    void WriteIndex(const std::vector<std::string>& goods)
    {
        std::string text = "{\"utidx\":[\r\n";
        // The comma goes before each entry except the first: two goods give two objects with one
        // separator and no trailing comma.
        for (size_t i = 0; i < goods.size(); ++i)
            text += (i ? ",\r\n" : "") + std::string("{\"utgoodsid\":\"") + goods[i] +
                    "\",\"m5\":\"x\"}";
        WriteLocal("UTrade/utidx.json", text + "\r\n]}\r\n");
    }
};

TEST_F(DataUserTradeTest, EnumRecordsLoadsEveryLocalRecordByGoods)
{
    WriteRecord("600000", "{\"ver\":1,\"date\":20261201,\"tnum\":0,\"price\":10.500,\"bs\":1,"
                          "\"vol\":300},\r\n{\"ver\":1,\"date\":20261203,\"tnum\":0,"
                          "\"price\":11.000,\"bs\":2,\"vol\":100}");
    // A price without a fraction keeps its value; a record that is no object is skipped.
    WriteRecord("1000001", "{\"ver\":1,\"date\":20261202,\"tnum\":1,\"price\":12,\"bs\":1,"
                           "\"vol\":200},\r\n7");
    WriteIndex({"600000", "1000001"});

    CDataUserTrade store(Identity());
    EXPECT_EQ(store.GetDataKind(), USERDATA_USERTRADE);
    ASSERT_TRUE(store.EnumRecords(nullptr, 0));

    std::vector<CUserTradeData> trades;
    // The same vector serves all three calls. It must be replaced and not appended to: 2 trades,
    // then 1, then none for a goods without a record.
    ASSERT_EQ(store.GetTrades(600000, trades), 2);
    EXPECT_EQ(trades[0].m_dwGoodsID, 600000u);
    EXPECT_EQ(trades[0].m_nDate, 20261201);
    EXPECT_DOUBLE_EQ(trades[0].m_dPrice, 10.5);
    EXPECT_EQ(trades[0].m_bySide, 1);
    EXPECT_EQ(trades[0].m_nQuantity, 300);
    EXPECT_EQ(trades[1].m_bySide, 2);
    // The record's array has two elements, but the bare 7 is not counted.
    ASSERT_EQ(store.GetTrades(1000001, trades), 1);
    EXPECT_EQ(trades[0].m_nTnum, 1);
    EXPECT_DOUBLE_EQ(trades[0].m_dPrice, 12.0);
    EXPECT_EQ(store.GetTrades(2, trades), 0);
    EXPECT_TRUE(trades.empty());
    EXPECT_TRUE(store.HasLocalData());
}

TEST_F(DataUserTradeTest, TradesInMemoryWinOverTheFile)
{
    CDataUserTrade store(Identity(TRUE));
    CUserTradeData trade;
    trade.m_nDate = 20261210;
    trade.m_dPrice = 9.0;
    trade.m_bySide = 1;
    trade.m_nQuantity = 100;
    // Adding also saves the record and its index entry, so the file written next replaces one the
    // store knows.
    store.AddTrade(600000, trade);
    // The file now says something else: what memory holds stays.
    WriteRecord("600000", "{\"ver\":1,\"date\":20260101,\"tnum\":0,\"price\":1.000,\"bs\":1,"
                          "\"vol\":1}");
    ASSERT_TRUE(store.EnumRecords(nullptr, 0));
    std::vector<CUserTradeData> trades;
    // One trade and not two: the file's trade of 20260101 is neither taken instead nor merged in.
    ASSERT_EQ(store.GetTrades(600000, trades), 1);
    EXPECT_EQ(trades[0].m_nDate, 20261210);
}

TEST_F(DataUserTradeTest, AddedTradesAreNumberedInTheirDayAndReadBack)
{
    {
        // The inner scope destroys this store before the next one is made, so what is read back
        // below comes from the files.
        CDataUserTrade store(Identity(TRUE));
        CUserTradeData trade;
        trade.m_dPrice = 10.25;
        trade.m_bySide = 1;
        trade.m_nQuantity = 100;
        // The days come out of order and 20261203 comes twice. GetTrades must return them sorted
        // by day, and the second trade of 20261203 gets number 1 while every first trade of a day
        // gets 0. One object is reused with only its date changed, so the store has to assign the
        // number itself.
        for (int nDate : {20261203, 20261201, 20261203, 20261202})
        {
            trade.m_nDate = nDate;
            store.AddTrade(600000, trade);
        }
        std::vector<CUserTradeData> trades;
        ASSERT_EQ(store.GetTrades(600000, trades), 4);
        const int kDates[] = {20261201, 20261202, 20261203, 20261203};
        const int kNumbers[] = {0, 0, 0, 1};
        for (int i = 0; i < 4; ++i)
        {
            EXPECT_EQ(trades[i].m_nDate, kDates[i]) << i;
            EXPECT_EQ(trades[i].m_nTnum, kNumbers[i]) << i;
        }
    }
    // A guest's store writes the record and its index and sends nothing.
    EXPECT_TRUE(LocalExists("UTrade/600000.json"));
    EXPECT_TRUE(LocalExists("UTrade/utidx.json"));
    EXPECT_TRUE(m_service.Requests().empty());

    CDataUserTrade reread(Identity(TRUE));
    ASSERT_TRUE(reread.EnumRecords(nullptr, 0));
    std::vector<CUserTradeData> trades;
    ASSERT_EQ(reread.GetTrades(600000, trades), 4);
    // The number within the day survives the file: the last of the four is still the second trade
    // of 20261203.
    EXPECT_EQ(trades[3].m_nTnum, 1);
    EXPECT_DOUBLE_EQ(trades[3].m_dPrice, 10.25);
    EXPECT_EQ(trades[3].m_nQuantity, 100);
}

TEST_F(DataUserTradeTest, ASignedInUsersTradeIsUploaded)
{
    CDataUserTrade store(Identity(FALSE));
    CUserTradeData trade;
    trade.m_nDate = 20261201;
    trade.m_dPrice = 8.5;
    trade.m_bySide = 2;
    trade.m_nQuantity = 500;
    store.AddTrade(1000002, trade);
    // The wait is for the index, and the record is read right after it without a wait of its own,
    // so the test relies on the record reaching the portal no later than the index.
    ASSERT_TRUE(wqc::PumpUntil([&] { return PortalValue("utrade", "utindex").has_value(); }));
    const auto record = PortalValue("utrade", "1000002");
    ASSERT_TRUE(record.has_value());
    EXPECT_NE(record->find("\"bs\":2"), std::string::npos) << *record;
    // Prices are written with three decimals, so 8.5 becomes 8.500.
    EXPECT_NE(record->find("\"price\":8.500"), std::string::npos) << *record;
    ExpectNoTokenInLog();
}

TEST_F(DataUserTradeTest, DownloadTakesInTheCloudsGoodsAndSetsLoaded)
{
    CDataUserTrade source(Identity(FALSE));
    CUserTradeData trade;
    trade.m_nDate = 20261130;
    trade.m_dPrice = 3.25;
    trade.m_bySide = 1;
    trade.m_nQuantity = 1000;
    source.AddTrade(600036, trade);
    ASSERT_TRUE(wqc::PumpUntil([&] { return PortalValue("utrade", "utindex").has_value(); }));
    // With the local folder gone, the new store can get the trade only from the cloud copy that
    // the source store uploaded.
    std::filesystem::remove_all(RootPath() / "UTrade");

    CDataUserTrade store(Identity(FALSE));
    store.Download(nullptr);
    // Download returns before the data is in; IsLoaded turns true once it has finished.
    ASSERT_TRUE(wqc::PumpUntil([&] { return store.IsLoaded() != FALSE; }));
    std::vector<CUserTradeData> trades;
    ASSERT_EQ(store.GetTrades(600036, trades), 1);
    EXPECT_DOUBLE_EQ(trades[0].m_dPrice, 3.25);
}

// A damaged trade record with a sound index entry counted as current: the positions silently
// lacked the goods after a login although its cloud copy was sound. It is fetched again.
TEST_F(DataUserTradeTest, ADamagedTradeRecordIsFetchedAgainAtLogin)
{
    CDataUserTrade source(Identity(FALSE));
    CUserTradeData trade;
    trade.m_nDate = 20261130;
    trade.m_dPrice = 3.25;
    trade.m_bySide = 1;
    trade.m_nQuantity = 1000;
    source.AddTrade(600000, trade);
    ASSERT_TRUE(wqc::PumpUntil([&] { return PortalValue("utrade", "utindex").has_value(); }));
    // Lets the source store finish its remaining requests before the file is read as the sound
    // copy and then damaged.
    wqc::PumpUntil([&] { return source.GetPendingRequests().empty(); });
    const std::filesystem::path file = RootPath() / "UTrade" / "600000.json";
    std::filesystem::path kept = file;
    // The suffix is appended to the whole name, giving 600000.json.damaged beside the record.
    kept += ".damaged";
    const std::string sound = testsupport::ReadFileBytes(file);
    // An empty file would give no meaningful damaged copies and nothing to compare the restored
    // record with.
    ASSERT_FALSE(sound.empty());
    for (const auto& damage : testsupport::DamagedCopiesOf(sound))
    {
        SCOPED_TRACE(damage.kind);
        // Removes the copy kept in the round before, so the last check can only find the one made
        // in this round.
        std::filesystem::remove(kept);
        // Only the record is overwritten; its index entry stays as it was, so the damage shows in
        // the record's content alone.
        testsupport::WriteFileBytes(file, damage.bytes);
        CDataUserTrade store(Identity(FALSE));
        store.Download(nullptr);
        ASSERT_TRUE(wqc::PumpUntil([&] { return store.IsLoaded() != FALSE; }));
        std::vector<CUserTradeData> trades;
        EXPECT_EQ(store.GetTrades(600000, trades), 1);
        // The fetched record must equal the earlier file byte for byte, and the damaged bytes must
        // have been set aside first.
        EXPECT_EQ(testsupport::ReadFileBytes(file), sound);
        EXPECT_TRUE(testsupport::ReadFileBytes(kept) == damage.bytes);
    }
}

TEST_F(DataUserTradeTest, ProcessWideStoreIsEmptyUntilMadeAndAfterDeletion)
{
    // The instance belongs to the process, so one left by an earlier test is dropped before the
    // empty state is checked.
    CDataUserTrade::DeleteInstance();
    EXPECT_EQ(CDataUserTrade::GetInstance(), nullptr);
    CDataUserTrade* pStore = CDataUserTrade::CreateInstance();
    ASSERT_NE(pStore, nullptr);
    // A second call hands back the existing store and makes no new one.
    EXPECT_EQ(CDataUserTrade::CreateInstance(), pStore);
    EXPECT_EQ(CDataUserTrade::GetInstance(), pStore);
    // Made before any login: a guest's store, which never reaches the network.
    EXPECT_TRUE(pStore->IsDataLocalOnly());
    CDataUserTrade::DeleteInstance();
    EXPECT_EQ(CDataUserTrade::GetInstance(), nullptr);
}

} // namespace
