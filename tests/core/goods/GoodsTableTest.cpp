/*
 * Checks the table of goods records: lookup by id, the versioned record format, the goods file,
 * the character lists and the fundamentals that feed share counts. FillRecord gives a goods
 * recognisable values, Write and Read carry them through a buffer or file, and ExpectRecord
 * compares what a given version should have kept. The goods table and the fundamentals table are
 * reached through global accessors. A test that reloads must therefore call DestroyGoodsTable
 * first and fetch the table again, as the old pointer is no longer valid.
 */
#include "tests/core/GoodsTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

using goodstest::GoodsFixture;
using goodstest::SetName;

namespace
{

// Every stored field gets a distinct value, so that a field read into the wrong place shows.
void FillRecord(CGoods& g)
{
    int n = 1;
    // The k-th call returns 7 * k, so the values depend on the order of the lines below. The
    // version-9 load test relies on m_nLast being the 18th call, 126; a call added or removed
    // above it changes that number.
    auto next = [&n]() { return n++ * 7; };
    g.m_cQuoteLevel = 1;
    g.m_dwExtra1 = next();
    SetName(g, "测试股票");
    g.m_nPreClose = next();
    g.m_xFloatShares = next();
    g.m_xTotalShares = next();
    g.m_nLimitUp = next();
    g.m_nLimitDown = next();
    g.m_dwExtra2 = next();
    g.m_nClose2 = next();
    g.m_nCloseWeek = next();
    g.m_nClose5 = next();
    g.m_xAvgVolume5 = next();
    g.m_xVolume4 = next();
    // Negative here and in a few later fields, so that a lost sign shows after reading.
    g.m_xMainNet4 = -next();
    g.m_nNominalPrice = next();
    g.m_nOpen = next();
    g.m_nHigh = next();
    g.m_nLow = next();
    g.m_nLast = next();
    // More than 32 bits can hold, so the volume is tested beyond the plain integer range.
    g.m_xVolume = 5000000000LL;
    g.m_xAmount = next();
    g.m_nTradeCount = next();
    for (int& p : g.m_pnPrice)
        p = next();
    for (XInt32& x : g.m_pxVolume)
        x = next();
    g.m_nAvgBidPrice = next();
    g.m_nAvgAskPrice = next();
    g.m_xTotalBidVolume = next();
    g.m_xTotalAskVolume = next();
    g.m_xInnerVolume = next();
    g.m_xCurVolume = next();
    g.m_cStatus = -1;
    g.m_nEarlierPrice = next();
    g.m_nStrength = -next();
    g.m_queue.m_nUpdateCount = next();
    g.m_queue.m_dwBuyTime = 9300000;
    // One price level with one order makes the queue non-empty, so its nested arrays take part in
    // the round trip.
    CHisOrderQueue level;
    level.m_dwPrice = 10230;
    level.m_cSide = 1;
    level.m_arrVolume.Add(400);
    g.m_queue.m_arrBuy.Add(level);
    g.m_strEnglishName = "TEST";
    std::memcpy(g.m_szPrefix, "XR", 2);
    g.m_cTradeState = 3;
    g.m_nIndustry = 12;
    g.m_pcDayCount[0] = 1;
    g.m_pcDayCount[1] = 2;
    g.m_pcDayCount[2] = 3;
    g.m_nClose10 = next();
    g.m_nClose20 = next();
    g.m_nPreSettle = next();
    g.m_xPreOpenInterest = next();
    g.m_xOpenInterest = next();
    g.m_xCurOIChange = -next();
    g.m_nSettle = next();
    g.m_cBuyStreak = 4;
    g.m_nPriceFactor = 100;
    for (int i = 0; i < 8; ++i)
        g.m_pdScore[i] = i + 0.25;
    std::memcpy(g.m_szRating, "买入评级", 8);
    g.m_nGrade = -3;
    g.m_pdwSysBlock[0] = 0x11;
    // Only the top bit is set, which would show a block word cut short on the way.
    g.m_pdwSysBlock[3] = 0x80000000;
    g.m_nRegion = 9;
    g.m_nBarDownloadDate = 20240315;
}

// The fields a record of version v carries, equal to the source; the others as new.
void ExpectRecord(const CGoods& src, const CGoods& got, int v)
{
    // A default-constructed goods supplies the expected value of some fields that an older record
    // lacks, so those expectations follow the constructor.
    const CGoods fresh;
    // Yields the source value when version v already carries the field and the default otherwise.
    // For the nominal price, introduced in version 10, a version-9 record expects 0 and a
    // version-10 record expects 98. The first argument must match the version at which Read and
    // Write begin to handle the field.
    auto pick = [v](int from, auto a, auto b) { return v >= from ? a : b; };
    EXPECT_EQ(got.m_cQuoteLevel, src.m_cQuoteLevel);
    EXPECT_EQ(got.m_dwExtra1, pick(10, src.m_dwExtra1, fresh.m_dwExtra1));
    EXPECT_STREQ(got.GetName(), src.GetName());
    EXPECT_EQ(got.m_nPreClose, src.m_nPreClose);
    EXPECT_EQ(got.m_nLimitUp, src.m_nLimitUp);
    EXPECT_EQ(got.m_nLimitDown, src.m_nLimitDown);
    EXPECT_EQ(got.m_dwExtra2, src.m_dwExtra2);
    EXPECT_EQ(got.m_nClose5, src.m_nClose5);
    EXPECT_EQ(got.m_xVolume4.GetRawData(), src.m_xVolume4.GetRawData());
    EXPECT_EQ(got.m_xMainNet4.GetValue(), pick(3, src.m_xMainNet4.GetValue(), INT64(0)));
    EXPECT_EQ(got.m_nNominalPrice, pick(10, src.m_nNominalPrice, 0));
    EXPECT_EQ(got.m_nLast, src.m_nLast);
    EXPECT_EQ(got.m_xVolume.GetRawData(), src.m_xVolume.GetRawData());
    EXPECT_EQ(got.m_nTradeCount, src.m_nTradeCount);
    for (int i = 0; i < 20; ++i)
    {
        EXPECT_EQ(got.m_pnPrice[i], src.m_pnPrice[i]);
        EXPECT_EQ(got.m_pxVolume[i].GetRawData(), src.m_pxVolume[i].GetRawData());
    }
    EXPECT_EQ(got.m_xCurVolume.GetRawData(), src.m_xCurVolume.GetRawData());
    EXPECT_EQ(got.m_cStatus, src.m_cStatus);
    EXPECT_EQ(got.m_nStrength, src.m_nStrength);
    EXPECT_EQ(got.m_queue.m_nUpdateCount, pick(2, src.m_queue.m_nUpdateCount, 0));
    EXPECT_EQ(got.m_queue.m_arrBuy.GetSize(), pick(2, INT_PTR(1), INT_PTR(0)));
    EXPECT_STREQ(got.m_strEnglishName, pick(11, src.m_strEnglishName, CString()));
    EXPECT_STREQ(got.GetPrefix(), pick(11, src.GetPrefix(), CString()));
    EXPECT_EQ(got.m_cTradeState, pick(11, src.m_cTradeState, fresh.m_cTradeState));
    EXPECT_EQ(got.m_nIndustry, pick(16, src.m_nIndustry, short(0)));
    EXPECT_EQ(got.m_pcDayCount[2], pick(16, src.m_pcDayCount[2], BYTE(0)));
    EXPECT_EQ(got.m_nClose20, pick(16, src.m_nClose20, 0));
    EXPECT_EQ(got.m_nPreSettle, pick(20, src.m_nPreSettle, 0));
    EXPECT_EQ(got.m_xCurOIChange.GetValue(), pick(20, src.m_xCurOIChange.GetValue(), INT64(0)));
    EXPECT_EQ(got.m_nSettle, pick(21, src.m_nSettle, 0));
    EXPECT_EQ(got.m_cBuyStreak, pick(23, src.m_cBuyStreak, BYTE(0)));
    EXPECT_EQ(got.m_nPriceFactor, pick(24, src.m_nPriceFactor, 0));
    EXPECT_DOUBLE_EQ(got.m_pdScore[7], pick(25, src.m_pdScore[7], 0.0));
    EXPECT_STREQ(got.GetRatingText(), pick(25, src.GetRatingText(), CString()));
    EXPECT_EQ(got.m_nGrade, pick(25, src.m_nGrade, 0));
    EXPECT_EQ(got.m_pdwSysBlock[3], pick(26, src.m_pdwSysBlock[3], DWORD(0)));
    EXPECT_EQ(got.m_nRegion, pick(27, src.m_nRegion, short(0)));
    EXPECT_EQ(got.m_nBarDownloadDate, pick(28, src.m_nBarDownloadDate, 0));
}

// The goods is left unfilled so that names, strings and queues add the same length in both
// versions compared. The difference between versions 9 and 10 is then just the two new 4-byte
// fields.
UINT RecordSize(int v)
{
    CGoods g;
    g.m_cMarket = 0;
    g.m_dwCode = 600000;
    CBuffer buf;
    g.Write(buf, v);
    return buf.GetBufferLen();
}

// Keeps the order in which GetAllGoods delivers the records, so comparing the result also checks
// the sorting by id.
std::vector<DWORD> Ids(CGoodsTable* pTable)
{
    CArray<CGoods*, CGoods*> arr;
    pTable->GetAllGoods(arr);
    std::vector<DWORD> ids;
    for (INT_PTR i = 0; i < arr.GetSize(); ++i)
        ids.push_back(arr[i]->GetID());
    return ids;
}

// A goods file written by hand: version, count, then the given goods of the given version.
std::string GoodsFileBytes(int nVersion, int nCount, const std::vector<DWORD>& ids)
{
    CBuffer buf;
    buf.WriteShort(nVersion);
    // The count is written as given and is not taken from the ids, which lets tests build files
    // whose header disagrees with their contents.
    buf.WriteInt(nCount);
    for (DWORD id : ids)
    {
        CGoods g;
        // Splits the id the way the table does: 1000002 becomes market 1 and code 2.
        g.m_cMarket = static_cast<signed char>(id / 1000000);
        g.m_dwCode = id % 1000000;
        FillRecord(g);
        buf.WriteInt(static_cast<INT32>(id));
        g.Write(buf, nVersion);
    }
    return std::string(reinterpret_cast<const char*>(buf.GetBuffer()), buf.GetBufferLen());
}

} // namespace

class GoodsTableTest : public GoodsFixture
{
protected:
    std::filesystem::path GoodsFile() const { return m_app.path() / "Dat" / "Goods5.dat"; }
};

TEST_F(GoodsTableTest, FindOrCreateKeepsOneRecordPerIdInOrder)
{
    CGoodsTable* pTable = GetGoodsTable();
    EXPECT_EQ(pTable->GetGoods(600000, FALSE), nullptr);
    CGoods* pFirst = pTable->GetGoods(600000, TRUE);
    ASSERT_NE(pFirst, nullptr);
    // A repeated request must return the same object, because callers keep the pointer. pFirst is
    // used again below, after more goods were added.
    EXPECT_EQ(pTable->GetGoods(600000, TRUE), pFirst);
    EXPECT_EQ(pTable->GetGoods(600000, FALSE), pFirst);
    // The ids come out of order and 600000 is repeated, so the check that follows covers both
    // sorting and the absence of duplicates.
    for (DWORD id : {1399001u, 1u, 2001001u, 1000001u, 600000u})
        pTable->GetGoods(id, TRUE);
    EXPECT_EQ(Ids(pTable), (std::vector<DWORD>{1, 600000, 1000001, 1399001, 2001001}));
    EXPECT_EQ(pFirst->m_cMarket, 0);
    EXPECT_EQ(pFirst->m_dwCode, 600000u);
    CGoods* pIndex = pTable->GetGoods(1399001, FALSE);
    EXPECT_EQ(pIndex->m_cMarket, 1);
    EXPECT_EQ(pIndex->m_dwCode, 399001u);
    EXPECT_EQ(pIndex->m_cTradeState, -1);
    // Ids that no market and code can make are refused.
    EXPECT_EQ(pTable->GetGoods(0x80000001u, TRUE), nullptr);
    // This would be market 200, above the 127 that the signed market byte can hold.
    EXPECT_EQ(pTable->GetGoods(200000000u, TRUE), nullptr);
}

// Goods are found by their id without a search: ids at the edges of the index's pages of
// codes, of the code range and of the market range each find their own record and no other.
TEST_F(GoodsTableTest, EveryIdFindsItsOwnRecordAtTheIndexEdges)
{
    CGoodsTable* pTable = GetGoodsTable();
    // Codes are indexed in pages of 512, so 511 and 512 fall on different pages, as do 1023 and
    // 1024. Market 127 is the highest. The list is ascending because it also serves as the
    // expected order further down.
    const std::vector<DWORD> ids = {0,       1,       511,       512,       513,
                                    1023,    1024,    999999,    1000000,   1000511,
                                    1000512, 5500001, 126999999, 127000000, 127999999};
    std::vector<CGoods*> made;
    for (DWORD id : ids)
    {
        // The lookup without creation comes first, to show that no earlier id in the list already
        // answers for this one.
        EXPECT_EQ(pTable->GetGoods(id, FALSE), nullptr) << id;
        made.push_back(pTable->GetGoods(id, TRUE));
        ASSERT_NE(made.back(), nullptr) << id;
        EXPECT_EQ(made.back()->GetID(), id);
    }
    // A second pass, made once all records exist, shows that later insertions neither moved nor
    // replaced the earlier ones.
    for (size_t i = 0; i < ids.size(); ++i)
    {
        EXPECT_EQ(pTable->GetGoods(ids[i], FALSE), made[i]) << ids[i];
        EXPECT_EQ(pTable->GetGoods(ids[i], TRUE), made[i]) << ids[i];
    }
    // Neighbours of the entered ids name no goods.
    for (DWORD id : {2u, 510u, 514u, 1025u, 999998u, 1000001u, 127999998u})
        EXPECT_EQ(pTable->GetGoods(id, FALSE), nullptr) << id;
    // One past the last valid id, 127999999. Lookups that don't create must refuse it as well,
    // before it is used as an index.
    EXPECT_EQ(pTable->GetGoods(128000000u, FALSE), nullptr);
    EXPECT_EQ(pTable->GetGoods(0xFFFFFFFFu, FALSE), nullptr);
    EXPECT_EQ(Ids(pTable), ids);
    EXPECT_EQ(pTable->GetCount(), static_cast<INT_PTR>(ids.size()));
}

TEST_F(GoodsTableTest, RecordRoundTripsInEveryVersion)
{
    // Covers each version that adds fields and, for most of them, the one just before, so that a
    // field tied to the wrong version shows on one side of the step.
    for (int v : {1, 2, 3, 9, 10, 11, 15, 16, 20, 21, 22, 23, 24, 25, 26, 27, 28})
    {
        CGoods src;
        src.m_cMarket = 0;
        src.m_dwCode = 600000;
        FillRecord(src);
        CBuffer buf;
        src.Write(buf, v);
        CGoods got;
        got.m_cMarket = 0;
        got.m_dwCode = 600000;
        got.Read(buf, v);
        // Read must consume exactly what Write produced. Records follow one another in the goods
        // file without a length, so a leftover byte would shift every record after it.
        EXPECT_EQ(buf.GetBufferLen(), 0u) << "version " << v;
        // ExpectRecord doesn't print the version itself, so the trace names it when one of its
        // checks fails.
        SCOPED_TRACE("version " + std::to_string(v));
        ExpectRecord(src, got, v);
    }
    // Version 10 added the extra word and the nominal price, nothing else.
    EXPECT_EQ(RecordSize(10) - RecordSize(9), 8u);
}

TEST_F(GoodsTableTest, LaterIndustryNumberOfVersion27Stands)
{
    CGoods src;
    src.m_cMarket = 0;
    src.m_dwCode = 600000;
    FillRecord(src);
    src.m_nIndustry = 12;
    CBuffer buf;
    // A version-26 record ends where the later fields begin. Appending the two shorts of version
    // 27 and the date of version 28 by hand gives a version-28 record whose two industry numbers
    // differ, 12 and then 31.
    src.Write(buf, 26);
    buf.WriteShort(31); // industry again, as a later version writes it
    buf.WriteShort(9);  // region
    buf.WriteInt(20240102);
    CGoods got;
    got.m_cMarket = 0;
    got.m_dwCode = 600000;
    got.Read(buf, 28);
    // The industry number is stored twice from version 27 on, and the one read last wins.
    EXPECT_EQ(got.m_nIndustry, 31);
    EXPECT_EQ(got.m_nRegion, 9);
    EXPECT_EQ(got.m_nBarDownloadDate, 20240102);
}

TEST_F(GoodsTableTest, ReadingClassifiesAndTakesSharesFromTheFundamentals)
{
    CGoodsJBM jbm = {};
    jbm.m_dwGoodsID = 600000;
    jbm.m_pxItems[0] = 100000;
    jbm.m_pxItems[3] = 60000;
    jbm.m_pxItems[4] = 7000;
    // The fundamentals must be in the table before the goods is read, since Read looks them up by
    // goods id.
    GetGoodsJBMTable().m_arrJBM.Add(jbm);

    CGoods src;
    src.m_cMarket = 0;
    src.m_dwCode = 600000;
    FillRecord(src);
    SetName(src, "ST测试");
    CBuffer buf;
    src.Write(buf, 28);
    CGoods got;
    got.m_cMarket = 0;
    got.m_dwCode = 600000;
    got.Read(buf, 28);
    EXPECT_EQ(got.m_cKind, 1);
    EXPECT_EQ(got.m_dwCategory, 0x2u | 0x80u);
    // FillRecord stored 28 total shares and 21 float shares, so these values can only come from
    // items 0 and 3 of the fundamentals.
    EXPECT_EQ(got.m_xTotalShares.GetValue(), 100000);
    EXPECT_EQ(got.m_xFloatShares.GetValue(), 60000);
    EXPECT_EQ(got.m_jbm.m_pxItems[4].GetValue(), 7000);
    ASSERT_EQ(got.m_arrInitials.GetSize(), 1);
    // Latin letters of the name stand unchanged at the start of its initials.
    EXPECT_EQ(std::string(got.m_arrInitials[0]).substr(0, 2), "ST");
}

TEST_F(GoodsTableTest, SaveAndLoadTheGoodsFile)
{
    CGoodsTable* pTable = GetGoodsTable();
    for (DWORD id : {600000u, 1000001u, 3000700u})
        FillRecord(*pTable->GetGoods(id, TRUE));
    pTable->GetGoods(2000000, TRUE); // code 0: never written
    ASSERT_TRUE(pTable->Save());
    std::string bytes = testsupport::ReadFileBytes(GoodsFile());
    ASSERT_GE(bytes.size(), 6u);
    // The version is a short with its low byte first, so 28 is followed by 0. The count starts at
    // byte 2, and its value of 3 shows that the goods with code 0 isn't counted either.
    EXPECT_EQ(bytes[0], 28);
    EXPECT_EQ(bytes[1], 0);
    EXPECT_EQ(bytes[2], 3);

    DestroyGoodsTable();
    pTable = GetGoodsTable();
    ASSERT_TRUE(pTable->Load());
    EXPECT_EQ(Ids(pTable), (std::vector<DWORD>{600000, 1000001, 3000700}));
    CGoods* pGoods = pTable->GetGoods(3000700, FALSE);
    // Loading sets the save flag to 0. The next test depends on such goods still being written.
    EXPECT_EQ(pGoods->m_dwSave, 0u);
    CGoods expected;
    expected.m_cMarket = 3;
    expected.m_dwCode = 700;
    // FillRecord gives the same values on each call, so a freshly filled goods stands for the one
    // saved before the table was destroyed.
    FillRecord(expected);
    ExpectRecord(expected, *pGoods, 28);
}

TEST_F(GoodsTableTest, SavingAfterAFewNewGoodsKeepsEveryLoadedGoods)
{
    testsupport::WriteFileBytes(GoodsFile(), GoodsFileBytes(28, 3, {1, 600000, 1000002}));
    CGoodsTable* pTable = GetGoodsTable();
    ASSERT_TRUE(pTable->Load());
    // This run meets one new goods only; the loaded ones have save flag 0.
    pTable->GetGoods(600036, TRUE);
    // Save must write the loaded goods together with the new one. If it went by the save flag
    // alone, the file would shrink to 600036.
    ASSERT_TRUE(pTable->Save());

    DestroyGoodsTable();
    pTable = GetGoodsTable();
    ASSERT_TRUE(pTable->Load());
    EXPECT_EQ(Ids(pTable), (std::vector<DWORD>{1, 600000, 600036, 1000002}));
}

TEST_F(GoodsTableTest, ARunWithoutGoodsLeavesTheOldFile)
{
    const std::string old = GoodsFileBytes(28, 1, {600000});
    testsupport::WriteFileBytes(GoodsFile(), old);
    GetGoodsTable()->GetGoods(2000000, TRUE); // code 0 only
    // With nothing to write, Save returns FALSE and must not touch the file, or a run that met no
    // goods would wipe out the stored list.
    EXPECT_FALSE(GetGoodsTable()->Save());
    EXPECT_EQ(testsupport::ReadFileBytes(GoodsFile()), old);
}

TEST_F(GoodsTableTest, ShortOrDamagedFilesKeepTheWholeRecordsBeforeTheDamage)
{
    const std::string full = GoodsFileBytes(28, 3, {1, 600000, 1000002});
    // Apart from the count, these are the same bytes as the beginning of full, so the length marks
    // where the third entry starts. Adding 4 then cuts just behind that entry's id.
    const std::string two = GoodsFileBytes(28, 2, {1, 600000});
    struct Case
    {
        const char* what;
        std::string bytes;
        std::vector<DWORD> expected;
    };
    // The header can't be relied on for the number of entries: loading stops at the first
    // incomplete record, whatever the count says. A negative count or a version outside 1 to 28
    // loads nothing.
    const Case cases[] = {
        {"count above the entries", GoodsFileBytes(28, 3, {1, 600000}), {1, 600000}},
        {"cut inside the third record", full.substr(0, full.size() - 10), {1, 600000}},
        {"cut right after the third id", full.substr(0, two.size() + 4), {1, 600000}},
        {"huge count", GoodsFileBytes(28, 0x7FFFFFFF, {1}), {1}},
        {"negative count", GoodsFileBytes(28, -5, {1}), {}},
        {"unknown version", GoodsFileBytes(29, 1, {1}), {}},
        {"version 0", GoodsFileBytes(0, 1, {1}), {}},
        {"just the version", full.substr(0, 2), {}},
        {"empty", std::string(), {}},
    };
    for (const Case& c : cases)
    {
        // Without this, goods loaded for the previous case would still be in the table and hide a
        // load that added nothing.
        DestroyGoodsTable();
        testsupport::WriteFileBytes(GoodsFile(), c.bytes);
        GetGoodsTable()->Load();
        EXPECT_EQ(Ids(GetGoodsTable()), c.expected) << c.what;
    }

    // A version-9 file loads with its own record form.
    DestroyGoodsTable();
    testsupport::WriteFileBytes(GoodsFile(), GoodsFileBytes(9, 2, {1, 600000}));
    ASSERT_TRUE(GetGoodsTable()->Load());
    EXPECT_EQ(Ids(GetGoodsTable()), (std::vector<DWORD>{1, 600000}));
    EXPECT_EQ(GetGoodsTable()->GetGoods(600000, FALSE)->m_nNominalPrice, 0);
    // The 18th value from FillRecord, 7 * 18 = 126. Reading the record in a newer form would
    // expect the extra word that version 9 lacks, and this field would be shifted.
    EXPECT_EQ(GetGoodsTable()->GetGoods(600000, FALSE)->m_nLast, 7 * 18);
}

TEST_F(GoodsTableTest, MissingListsAndFilesLeaveThingsEmpty)
{
    CGoodsTable* pTable = GetGoodsTable();
    // Load reports the missing file, and the table stays usable: the calls below find empty lists
    // and no goods.
    EXPECT_FALSE(pTable->Load());
    pTable->LoadHZ();
    pTable->LoadDYZ();
    EXPECT_EQ(pTable->GetHZList().GetSize(), 0);
    // With no list loaded, a character has no initial and the answer is 0.
    EXPECT_EQ(pTable->GetHZInitial(0xF6CE), 0);
    EXPECT_EQ(pTable->GetCount(), 0);
}

TEST_F(GoodsTableTest, ListsAreSearchedByWholeCharacters)
{
    // "X" + 0xB0A1 0xB0A2: the bytes A1 B0 in the middle are no character of the line.
    testsupport::WriteFileBytes(m_app.path() / "Dat" / "HZ.dat", "X\xB0\xA1\xB0\xA2\nY\xA1\xB0\n");
    // Each line starts with an initial, followed by its characters as two bytes, high byte first.
    // LoadHZ must run before GetHZInitial can find anything.
    GetGoodsTable()->LoadHZ();
    EXPECT_EQ(GetGoodsTable()->GetHZInitial(0xB0A2), 'X');
    // A search byte by byte would already match inside the X line, at the second byte of its first
    // character.
    EXPECT_EQ(GetGoodsTable()->GetHZInitial(0xA1B0), 'Y');
}

// ---------------------------------------------------------------------------------------------
// Fundamentals

TEST_F(GoodsTableTest, FundamentalsFileKeepsTheLaterRecordOfAGoods)
{
    CBuffer buf;
    buf.WriteShort(1);
    buf.WriteInt(11);
    buf.WriteInt(22);
    // The count promises four records, but only three whole ones and a 4-byte stub follow.
    buf.WriteInt(4); // one record short
    for (DWORD id : {1000001u, 600000u, 1000001u})
    {
        CGoodsJBM jbm = {};
        jbm.m_dwGoodsID = id;
        // The buffer length tells the two records of 1000001 apart: the first is built when only
        // the 14-byte header exists, the second at 14 + 2 * 168 = 350 bytes. They get 20230630 and
        // 20230930.
        jbm.m_dwDate = id == 600000 ? 20231231 : (buf.GetBufferLen() < 100 ? 20230630 : 20230930);
        jbm.m_pxItems[36] = 52000;
        jbm.Write(buf);
    }
    buf.WriteInt(7); // a damaged fourth record
    ASSERT_TRUE(buf.FileWrite(GetJbmFilePath()));

    CGoodsJBMTable& table = GetGoodsJBMTable();
    ASSERT_TRUE(LoadGoodsJBM(table));
    EXPECT_EQ(table.m_dwVersion1, 11u);
    EXPECT_EQ(table.m_dwVersion2, 22u);
    // Three whole records leave two entries, sorted by goods id, because the second record of
    // 1000001 replaces the first.
    ASSERT_EQ(table.m_arrJBM.GetSize(), 2);
    EXPECT_EQ(table.m_arrJBM[0].m_dwGoodsID, 600000u);
    EXPECT_EQ(table.m_arrJBM[1].m_dwDate, 20230930u);

    CGoodsJBM found;
    LookupJBM(1000001, found);
    EXPECT_EQ(found.m_dwDate, 20230930u);
    EXPECT_DOUBLE_EQ(found.GetFinanceValue(36), 52000);
    EXPECT_DOUBLE_EQ(found.GetFinanceValue(38), 0);
    // The variable still holds the record of 1000001, so the zeros below show that a failed lookup
    // clears its output.
    LookupJBM(1000002, found);
    EXPECT_EQ(found.m_dwGoodsID, 0u);
    EXPECT_EQ(found.m_pxItems[36].GetValue(), 0);

    ASSERT_TRUE(SaveGoodsJBM(table));
    // The stub and the replaced record are gone from the saved file: a 14-byte header and two
    // records of 168 bytes remain.
    EXPECT_EQ(std::filesystem::file_size(m_app.path() / "L2Data" / "jbmL2.dat"), 14u + 2 * 168u);
}

TEST_F(GoodsTableTest, FinanceItemNamesAndScales)
{
    EXPECT_STREQ(GetFinanceFieldName(0), "总股本");
    EXPECT_STREQ(GetFinanceFieldName(36), "股东户数");
    EXPECT_STREQ(GetFinanceFieldName(37), "户均持股");
    EXPECT_STREQ(GetFinanceFieldName(38), "名称");
    EXPECT_STREQ(GetFinanceFieldName(102), "代码");
    EXPECT_STREQ(GetFinanceFieldName(103), "报告日期");
    CGoodsJBM jbm = {};
    jbm.m_pxItems[0] = 25000;
    jbm.m_pxItems[29] = 1250000;
    jbm.m_pxItems[32] = 4550;
    // Each item has its own scale. Item 0 is divided by 10000, so 25000 gives 2.5; item 29 by
    // 1000000, so 1250000 gives 1.25; item 32 by 100, so 4550 gives 45.5.
    EXPECT_DOUBLE_EQ(jbm.GetFinanceValue(0), 2.5);
    EXPECT_DOUBLE_EQ(jbm.GetFinanceValue(29), 1.25);
    EXPECT_DOUBLE_EQ(jbm.GetFinanceValue(32), 45.5);
    // An index below the first item gives 0 and must not reach the array.
    EXPECT_DOUBLE_EQ(jbm.GetFinanceValue(-1), 0);
}

TEST_F(GoodsTableTest, NewGoodsTakeTheirFundamentals)
{
    CGoodsJBM jbm = {};
    jbm.m_dwGoodsID = 900901;
    jbm.m_pxItems[0] = 1000;
    // Items 3 and 4 differ on purpose, so that taking float shares from the wrong one shows in the
    // last check.
    jbm.m_pxItems[3] = 300;
    jbm.m_pxItems[4] = 400;
    GetGoodsJBMTable().m_arrJBM.Add(jbm);
    // Creating the goods is what copies the fundamentals into it, so the record has to be in the
    // table by now.
    CGoods* pGoods = GetGoodsTable()->GetGoods(900901, TRUE);
    EXPECT_EQ(pGoods->m_jbm.m_pxItems[0].GetValue(), 1000);
    EXPECT_EQ(pGoods->m_xTotalShares.GetValue(), 1000);
    pGoods->Classify(); // B share: float shares are the B shares
    // Runs after Classify because the choice of item depends on the class: a B share takes item 4,
    // here 400, where the A share in the earlier test took item 3.
    pGoods->UpdateShares();
    EXPECT_EQ(pGoods->m_xFloatShares.GetValue(), 400);
}
