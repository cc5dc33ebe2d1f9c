/*
 * Checks the corporate-action events behind ex-rights prices, from one event's arithmetic up to a
 * whole price history. Events built in code go into the shared store through AddFHSP, are read
 * back per goods through GetFHSPList, and pass through the file and download formats. The last
 * test lets CGoods::AdjustToExRights chain the stored events for a goods. That step also depends
 * on the system's value date, which is global state, so the fixture saves it and puts it back.
 */
#include "tests/core/GoodsTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using goodstest::GoodsFixture;

namespace
{

// Amounts are per ten shares in millionths, and the rights price is in thousandths. A cash value
// of 5000000 is therefore 5 per ten shares, or 0.50 a share, and a price of 5000 is 5.00.
CFHSP Event(DWORD id, DWORD date, INT64 cash, INT64 bonus = 0, INT64 capital = 0, INT64 rights = 0,
            DWORD price = 0)
{
    CFHSP e;
    e.m_dwGoodsID = id;
    e.m_dwDate = date;
    e.m_nCash = cash;
    e.m_nBonus = bonus;
    e.m_nCapital = capital;
    e.m_nRights = rights;
    e.m_dwRightsPrice = price;
    return e;
}

std::vector<DWORD> Dates(const CSortArray<CFHSP>& arr)
{
    std::vector<DWORD> out;
    for (INT_PTR i = 0; i < arr.GetSize(); ++i)
        out.push_back(arr[i].m_dwDate);
    return out;
}

} // namespace

class FHSPTest : public GoodsFixture
{
protected:
    // The value date lives in a singleton that outlasts the test, so it is captured before a test
    // can change it. Without the restore in the destructor, later tests would adjust prices
    // against a leftover date.
    FHSPTest() : m_nSavedDate(CSystemInfo::GetInstance().m_nValueDate) {}
    ~FHSPTest() override { CSystemInfo::GetInstance().m_nValueDate = m_nSavedDate; }
    void SetTradeDate(int nDate) { CSystemInfo::GetInstance().m_nValueDate = nDate; }

    int m_nSavedDate;
};

TEST_F(FHSPTest, MapOfOneEvent)
{
    struct Case
    {
        const char* what;
        CFHSP e;
        int nMode;
        double dMultiplier;
        double dAddend;
    };
    // Mode 2 maps a price before the event to one after it, and mode 1 maps it back, each as price
    // * multiplier + addend. In "everything", ten shares gain 1 + 1 + 2, giving a divisor of 1.4;
    // the 0.2 rights a share at 4.00 add 0.8 and the cash takes 0.2. Rights at price 0 mean an
    // expansion to that many shares, so 15 gives 1 / 1.5 and not 1 / 2.5.
    const Case cases[] = {
        {"cash 5 per 10", Event(600000, 20200101, 5000000), 2, 1.0, -0.5},
        {"cash 5 per 10, mode 1", Event(600000, 20200101, 5000000), 1, 1.0, 0.5},
        {"10 bonus per 10", Event(600000, 20200101, 0, 10000000), 2, 0.5, 0.0},
        {"10 bonus per 10, mode 1", Event(600000, 20200101, 0, 10000000), 1, 2.0, 0.0},
        {"bonus and capitalisation", Event(600000, 20200101, 0, 3000000, 2000000), 2, 1 / 1.5, 0.0},
        {"rights 3 per 10 at 5.00", Event(600000, 20200101, 0, 0, 0, 3000000, 5000), 2, 1 / 1.3,
         1.5 / 1.3},
        {"rights 3 per 10 at 5.00, mode 1", Event(600000, 20200101, 0, 0, 0, 3000000, 5000), 1, 1.3,
         -1.5},
        {"expansion to 15", Event(600000, 20200101, 0, 0, 0, 15000000, 0), 2, 1 / 1.5, 0.0},
        {"everything", Event(600000, 20200101, 2000000, 1000000, 1000000, 2000000, 4000), 2,
         1 / 1.4, (0.8 - 0.2) / 1.4},
        {"negative cash counts nothing", Event(600000, 20200101, -5000000), 2, 1.0, 0.0},
    };
    for (const Case& c : cases)
    {
        // Starting from 99 makes a call that leaves an output unwritten fail, since no row expects
        // that value.
        double m = 99;
        double a = 99;
        c.e.GetAdjustment(c.nMode, m, a);
        EXPECT_NEAR(m, c.dMultiplier, 1e-12) << c.what;
        EXPECT_NEAR(a, c.dAddend, 1e-12) << c.what;
    }
    // 10.00 before a cash dividend of 0.50 a share is 9.50 after it.
    double m = 0;
    double a = 0;
    Event(600000, 20200101, 5000000).GetAdjustment(2, m, a);
    EXPECT_NEAR(10.0 * m + a, 9.5, 1e-12);
    // Other modes write nothing.
    m = 7;
    a = 8;
    Event(600000, 20200101, 5000000).GetAdjustment(3, m, a);
    EXPECT_EQ(m, 7);
    EXPECT_EQ(a, 8);
}

TEST_F(FHSPTest, EventText)
{
    struct Case
    {
        CFHSP e;
        const char* pszText;
    };
    // Amounts print without trailing zeros, so 2500000 becomes 2.5 and a price of 12345 becomes
    // 12.345. Rights at price 0 take the expansion wording, and an event without amounts keeps
    // just the date and the per-ten-shares lead.
    const Case cases[] = {
        {Event(600000, 20120618, 2500000, 0, 3000000), "2012/06/18(每十股红利2.5元,转3股)"},
        {Event(600000, 20080505, 0, 10000000), "2008/05/05(每十股送10股)"},
        {Event(600000, 19990701, 1230000, 0, 0, 3000000, 5000),
         "1999/07/01(每十股红利1.23元,配3股,配股价5元)"},
        {Event(600000, 20010102, 0, 0, 0, 3000000, 12345),
         "2001/01/02(每十股配3股,配股价12.345元)"},
        {Event(600000, 20150909, 0, 0, 0, 15000000, 0), "2015/09/09(每十股扩15股)"},
        {Event(600000, 20150909, 0), "2015/09/09(每十股)"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(c.e.GetText(), c.pszText);
}

TEST_F(FHSPTest, StoreKeepsOneEventPerGoodsAndDate)
{
    AddFHSP(Event(1000002, 20200601, 1000000));
    AddFHSP(Event(600000, 20190601, 1000000));
    AddFHSP(Event(600000, 20180601, 2000000));
    AddFHSP(Event(600000, 20190601, 3000000)); // replaces
    CSortArray<CFHSP> list;
    GetFHSPList(600000, list);
    EXPECT_EQ(Dates(list), (std::vector<DWORD>{20180601, 20190601}));
    EXPECT_EQ(list[1].m_nCash, 3000000);
    GetFHSPList(1000002, list);
    EXPECT_EQ(Dates(list), (std::vector<DWORD>{20200601}));
    // The list still holds the previous goods' event here, so a size of 0 also shows that
    // GetFHSPList empties its output.
    GetFHSPList(1, list);
    EXPECT_EQ(list.GetSize(), 0);
    EXPECT_EQ(GetFHSPStore().m_arrAll.GetSize(), 3);
    // Goods 1000002 was added first but stands last, because the store is ordered by goods id and
    // then by date.
    EXPECT_EQ(GetFHSPStore().m_arrAll[2].m_dwGoodsID, 1000002u);
}

TEST_F(FHSPTest, FileRoundTripAndDamagedFiles)
{
    GetFHSPStore().m_dwVersion1 = 5;
    GetFHSPStore().m_dwVersion2 = 6;
    AddFHSP(Event(600000, 20190601, 1000000, 2000000, 3000000, 4000000, 5000));
    AddFHSP(Event(600000, 20200601, 7000000));
    AddFHSP(Event(1000002, 20200601, 8000000));
    ASSERT_TRUE(SaveFHSPData());
    const std::filesystem::path file = m_app.path() / "L2Data" / "fhspL2.dat";
    const std::string bytes = testsupport::ReadFileBytes(file);
    // The header is a 2-byte short and three 4-byte integers, 14 bytes in all; each event then
    // takes 36 bytes.
    ASSERT_EQ(bytes.size(), 14u + 3 * 36u);

    GetFHSPStore().Clear();
    ASSERT_TRUE(LoadFHSPData());
    EXPECT_EQ(GetFHSPStore().m_dwVersion1, 5u);
    EXPECT_EQ(GetFHSPStore().m_dwVersion2, 6u);
    CSortArray<CFHSP> list;
    GetFHSPList(600000, list);
    ASSERT_EQ(list.GetSize(), 2);
    EXPECT_EQ(list[0].m_nBonus, 2000000);
    EXPECT_EQ(list[0].m_nRights, 4000000);
    EXPECT_EQ(list[0].m_dwRightsPrice, 5000u);

    // Cut inside the last record: the two before stay.
    GetFHSPStore().Clear();
    // Five bytes are less than one 36-byte record, so only the third event is damaged, while the
    // count in the header still says 3.
    testsupport::WriteFileBytes(file, bytes.substr(0, bytes.size() - 5));
    LoadFHSPData();
    EXPECT_EQ(GetFHSPStore().m_arrAll.GetSize(), 2);

    // The same goods and date listed twice keeps one event, the later.
    CBuffer buf;
    // The header is written by hand because AddFHSP replaces duplicates, so a file with the same
    // key twice can't come from the store.
    buf.WriteShort(1);
    buf.WriteInt(0);
    buf.WriteInt(0);
    buf.WriteInt(2);
    Event(600000, 20190601, 1000000).Write(buf);
    Event(600000, 20190601, 9000000).Write(buf);
    ASSERT_TRUE(buf.FileWrite(GetL2DataPath() + "fhspL2.dat"));
    GetFHSPStore().Clear();
    LoadFHSPData();
    GetFHSPList(600000, list);
    ASSERT_EQ(list.GetSize(), 1);
    EXPECT_EQ(list[0].m_nCash, 9000000);
}

TEST_F(FHSPTest, DownloadRecordIsTakenFieldByField)
{
    CBuffer buf;
    buf.WriteInt(600000);
    buf.WriteInt(20210707);
    buf.WriteInt64(5000000);
    buf.WriteInt64(1000000);
    buf.WriteInt64(2000000);
    buf.WriteInt64(3000000);
    buf.WriteInt(6500);
    buf.WriteInt(1);
    buf.WriteInt(2);
    buf.WriteInt(-1); // reserved
    // This marker follows the record. Reading 42 afterwards proves that ReadDownloadRecord
    // consumed the reserved integer too, and nothing beyond it.
    buf.WriteInt(42);
    CFHSP e;
    e.ReadDownloadRecord(buf);
    EXPECT_EQ(e.m_dwGoodsID, 600000u);
    EXPECT_EQ(e.m_nCapital, 2000000);
    EXPECT_EQ(e.m_dwRightsPrice, 6500u);
    EXPECT_EQ(e.m_dwValue2, 2u);
    EXPECT_EQ(buf.ReadInt(), 42);
}

TEST_F(FHSPTest, AdjustingAPastPriceToTodaysBasis)
{
    // An event counts when its date is later than the price's date and not later than this trading
    // date. The 20200801 bonus is therefore left out at first.
    SetTradeDate(20200701);
    AddFHSP(Event(600000, 20180601, 0, 10000000)); // 10 bonus per 10
    AddFHSP(Event(600000, 20190601, 5000000));     // cash 0.50
    AddFHSP(Event(600000, 20200801, 0, 10000000)); // announced, not yet happened

    struct Case
    {
        DWORD dwDate;
        double dPrice;
        DWORD dwVolume;
        double dAdjPrice;
        DWORD dwAdjVolume;
    };
    const Case cases[] = {
        {20200630, 10.0, 1000, 10.0, 1000}, // after every past event
        {20190601, 10.0, 1000, 10.0, 1000}, // on the day of the newest past event
        {20190531, 10.0, 1000, 9.5, 1000},  // before the dividend
        {20180531, 20.0, 1000, 9.5, 2000},  // before both: halved, then the dividend
        {20170101, 20.0, 1001, 9.5, 2002},
    };
    for (const Case& c : cases)
    {
        double dPrice = 0;
        DWORD dwVolume = 0;
        // For 20180531 the bonus halves 20.0 to 10.0 and the dividend then takes 0.5, leaving 9.5.
        // The opposite order would give 9.75. Volume doubles with the bonus and ignores the cash,
        // so 1001 becomes 2002.
        CGoods::AdjustToExRights(600000, c.dwDate, c.dwVolume, c.dPrice, dPrice, dwVolume);
        EXPECT_NEAR(dPrice, c.dAdjPrice, 1e-9) << c.dwDate;
        EXPECT_EQ(dwVolume, c.dwAdjVolume) << c.dwDate;
    }

    // A goods without events keeps its values.
    double dPrice = 0;
    DWORD dwVolume = 0;
    CGoods::AdjustToExRights(1, 20000101, 77, 3.25, dPrice, dwVolume);
    EXPECT_EQ(dPrice, 3.25);
    EXPECT_EQ(dwVolume, 77u);

    // Once the trading date passes the announced event, it counts.
    SetTradeDate(20200801);
    // The trading date now equals the bonus date, which is enough. A price of 20200630 is past
    // both older events, so only this bonus applies: 10.0 halves to 5.0 and 1000 doubles to 2000.
    CGoods::AdjustToExRights(600000, 20200630, 1000, 10.0, dPrice, dwVolume);
    EXPECT_NEAR(dPrice, 5.0, 1e-9);
    EXPECT_EQ(dwVolume, 2000u);
}
