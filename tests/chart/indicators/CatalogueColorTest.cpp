// The indicator catalogue and the store of line colours and widths.
#include "chart/indicators/AvailableIndManager.h"
#include "chart/indicators/IndColorThickManager.h"
#include "platform/tavix/QNIndBase.h"
#include "platform/wqc/Buffer.h"
#include "tests/core/CoreTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace
{

// Codes are case-sensitive, and an unknown or empty code gives an empty category, not an error.
TEST(CatalogueTest, CategoriesOfCodesMatchedExactly)
{
    CAvailableIndManager catalogue;
    catalogue.BuildCatalogue();
    const struct
    {
        const char* pszCode;
        const char* pszCategory;
    } cases[] = {{"SRMI", "其他"}, {"MACD", "趋向"}, {"macd", ""}, {"ABJB", "特色"},
                 {"OBV", "量能"},  {"BOLL", "压力"}, {"", ""},     {"DMI_QL", "趋向"}};
    for (const auto& c : cases)
        EXPECT_EQ(CString(c.pszCategory), catalogue.GetIndCategory(c.pszCode)) << c.pszCode;

    // 63 codes, each under the category it is recorded with; KD and KDJ share their name.
    EXPECT_EQ(63u, catalogue.m_mapCodeCategory.size());
    // The sum of all categories equals the number of codes, and each listed code leads back to the
    // category it is listed in. Together this shows that no code is missing from the lists or
    // stands in two of them.
    size_t nListed = 0;
    for (const auto& [strCategory, names] : catalogue.m_mapCategories)
    {
        nListed += names.size();
        for (const auto& entry : names)
            EXPECT_EQ(strCategory, catalogue.GetIndCategory(entry.first));
    }
    EXPECT_EQ(63u, nListed);
    EXPECT_EQ(5u, catalogue.m_mapCategories.size());
    const auto& trend = catalogue.m_mapCategories.at("趋向");
    // Names are not unique, so only the code can serve as a key.
    EXPECT_EQ(trend.at("KD"), trend.at("KDJ"));
    EXPECT_EQ(CString("指数平滑异同平均线"), trend.at("MACD"));
    // The blank at the end is part of the stored name.
    EXPECT_EQ(CString("ZIG ZAG (之字转向) "), catalogue.m_mapCategories.at("其他").at("ZIG"));
    // Building twice changes nothing.
    catalogue.BuildCatalogue();
    EXPECT_EQ(63u, catalogue.m_mapCodeCategory.size());
}

TEST(CatalogueTest, EachCategoryHoldsExactlyItsCodes)
{
    CAvailableIndManager catalogue;
    catalogue.BuildCatalogue();
    // The codes of each category, in the table's order.
    const struct
    {
        const char* pszCategory;
        // The lists hold 4, 12, 10, 5 and 32 codes, 63 in all, the total the test above expects. A
        // new code has to be added here and counted there.
        std::vector<std::string> codes;
    } categories[] = {
        {"特色", {"ABJB", "BHLCT", "LTSH", "QSDD"}},
        {"趋向",
         {"DMA", "DMI_QL", "EMA", "MA", "MACD", "SAR", "BIAS", "KD", "KDJ", "ROC", "RSI", "WR"}},
        {"量能", {"ARBR", "CR", "OBV", "VR", "WVAD", "PSY", "ASI", "PVT", "SOBV", "TAPI"}},
        {"压力", {"BBIBOLL", "BOLL", "CDP", "ENV", "MIKE"}},
        {"其他", {"AMOUNT", "VOL",  "EMV",  "VOSC",  "VSTD",  "ABI",  "OBOS", "ADTM",
                  "AD",     "ATR",  "MI",   "MICD",  "RC",    "RCCD", "SRMI", "BBI",
                  "DDI",    "DMI",  "MTM",  "TRIX",  "VMACD", "ZIG",  "SI",   "SLOWKD",
                  "SRDM",   "VROC", "VRSI", "B3612", "CCI",   "DBCD", "DPO",  "LWR"}},
    };
    for (const auto& category : categories)
    {
        SCOPED_TRACE(category.pszCategory);
        const auto it = catalogue.m_mapCategories.find(category.pszCategory);
        // ASSERT, because the iterator is used right below; a missing category ends the test with
        // its name in the trace.
        ASSERT_NE(it, catalogue.m_mapCategories.end());
        std::vector<std::string> listed;
        for (const auto& entry : it->second)
            listed.push_back(entry.first.GetString());
        std::vector<std::string> expected = category.codes;
        // Digits come before letters in byte order, so "B3612" precedes "BBI".
        std::sort(expected.begin(), expected.end()); // the map's byte order
        EXPECT_EQ(expected, listed);
        for (const std::string& code : category.codes)
            EXPECT_EQ(CString(category.pszCategory), catalogue.GetIndCategory(code.c_str()))
                << code;
    }
}

class ColorStoreTest : public coretest::ProgramFolderTest
{
protected:
    // Builds the record that SetIndColors takes. An entry holds a flag for the colour, a flag for
    // the width, the colour and the width; a value counts only if its flag is set.
    static CIndColorThick Record(const char* pszName, std::vector<CColorThick> entries)
    {
        CIndColorThick record;
        record.m_strName = pszName;
        record.m_arrEntry = std::move(entries);
        return record;
    }
    std::filesystem::path File() const { return AppFile("L2Data/Charts.ict"); }
};

TEST_F(ColorStoreTest, RoundTripThroughTheFileBesideTheChartLayout)
{
    // The store writes the path with a backslash and File() with a slash; both have to name the
    // same file, or the checks on disk would look in the wrong place.
    EXPECT_EQ(GetAppPath() + "L2Data\\Charts.ict", CIndColorThickManager::GetFilePath());
    CIndColorThickManager store;
    store.SetIndColors(0, Record("MACD", {{1, 0, RGB(255, 0, 0), 1}, {0, 1, 0, 3}}));
    // A negative width has to survive the file, so it must be read back as a signed number.
    store.SetIndColors(0, Record("KDJ", {{1, 1, RGB(1, 2, 3), -2}}));
    // A record without entries is still a record: it is the third one counted after loading.
    store.SetIndColors(0, Record("EMPTY", {}));
    ASSERT_EQ(1, store.Save());
    ASSERT_TRUE(std::filesystem::exists(File()));

    CIndColorThickManager loaded;
    ASSERT_EQ(1, loaded.Load());
    EXPECT_EQ(3u, loaded.m_map.size());
    // Loading fills the map without marking the store as changed.
    EXPECT_FALSE(loaded.m_bChanged);
    CIndColorThick record;
    ASSERT_EQ(1, loaded.GetIndColors("MACD", record));
    EXPECT_EQ(CString("MACD"), record.m_strName);
    EXPECT_EQ((std::vector<CColorThick>{{1, 0, RGB(255, 0, 0), 1}, {0, 1, 0, 3}}),
              record.m_arrEntry);
    // The same record is filled again, and the entries of the new indicator replace the old ones.
    ASSERT_EQ(1, loaded.GetIndColors("KDJ", record));
    EXPECT_EQ(-2, record.m_arrEntry[0].m_nThick);
    EXPECT_EQ(0, loaded.GetIndColors("NONE", record));
}

TEST_F(ColorStoreTest, NothingIsWrittenWithoutAStoredChoice)
{
    CIndColorThickManager store;
    EXPECT_EQ(1, store.Load()); // no file: an empty store
    // Other chart types and nameless records store nothing.
    store.SetIndColors(1, Record("MACD", {{1, 0, 1, 1}}));
    store.SetIndColors(7, Record("MACD", {{1, 0, 1, 1}}));
    store.SetIndColors(0, Record("", {{1, 0, 1, 1}}));
    EXPECT_TRUE(store.m_map.empty());
    // Having nothing to save counts as success, and no empty file is left behind.
    EXPECT_EQ(1, store.Save());
    EXPECT_FALSE(std::filesystem::exists(File()));
}

TEST_F(ColorStoreTest, LaterDuplicateWinsAndDamageKeepsTheRecordsBefore)
{
    // Writes one record as it lies in the file: name, entry count, then for each entry two flag
    // bytes, the colour as an int and the width as a short. The count of records comes before the
    // first one.
    auto write = [](CBuffer& buf, const char* pszName, int nEntries, int nColor)
    {
        buf.WriteString(pszName);
        buf.WriteInt(nEntries);
        for (int i = 0; i < nEntries; ++i)
        {
            buf.WriteChar(1);
            buf.WriteChar(0);
            buf.WriteInt(nColor);
            buf.WriteShort(2);
        }
    };
    CBuffer buf;
    buf.WriteInt(3);
    write(buf, "MACD", 1, 11);
    write(buf, "KDJ", 2, 22);
    write(buf, "MACD", 1, 33);
    const std::string whole(reinterpret_cast<const char*>(buf.GetBuffer()), buf.GetBufferLen());
    testsupport::WriteFileBytes(File(), whole);
    CIndColorThickManager store;
    ASSERT_EQ(1, store.Load());
    CIndColorThick record;
    ASSERT_EQ(1, store.GetIndColors("MACD", record));
    // The first MACD record had 11; the third record replaced it.
    EXPECT_EQ(33u, record.m_arrEntry[0].m_crColor);

    // Cut inside the last record; an entry count beyond the bytes; a record count beyond them.
    CBuffer big;
    // Two records are announced. The second claims 100000000 entries and has none, so the count
    // has to be held against the bytes left before it is relied on.
    big.WriteInt(2);
    write(big, "MACD", 1, 11);
    big.WriteString("KDJ");
    big.WriteInt(100000000);
    CBuffer many;
    many.WriteInt(100000);
    write(many, "MACD", 1, 11);
    const struct
    {
        std::string bytes;
        size_t nKept;
    } cases[] = {
        {whole.substr(0, whole.size() - 3), 2},
        {std::string(reinterpret_cast<const char*>(big.GetBuffer()), big.GetBufferLen()), 1},
        {std::string(reinterpret_cast<const char*>(many.GetBuffer()), many.GetBufferLen()), 1},
    };
    for (const auto& c : cases)
    {
        // Load reports the damage with 0 but keeps what it read before it.
        testsupport::WriteFileBytes(File(), c.bytes);
        CIndColorThickManager damaged;
        EXPECT_EQ(0, damaged.Load());
        EXPECT_EQ(c.nKept, damaged.m_map.size());
        // The colour is 11 in each case: in the cut file the later MACD record with 33 is the
        // damaged one, so it must not replace the first even in part.
        EXPECT_EQ(11u, damaged.m_map.at("MACD").m_arrEntry[0].m_crColor);
    }
}

TEST_F(ColorStoreTest, FailedSaveReturnsZeroAndKeepsTheOldFile)
{
    // A directory in the file's place makes opening it for writing fail.
    std::filesystem::create_directories(File());
    CIndColorThickManager store;
    store.SetIndColors(0, Record("MACD", {{1, 0, 1, 1}}));
    EXPECT_EQ(0, store.Save());
    EXPECT_TRUE(std::filesystem::is_directory(File()));
}

// Only drawn lines take entries: volume sticks and hidden lines are skipped both ways.
TEST(IndColorThickTest, EntriesFollowTheDrawnLines)
{
    CQNIndBase ind;
    ind.m_strName = "X";
    for (short nType : {1, 2, 0, 3, 1})
    {
        CQNExp line;
        line.m_nDrawType = nType;
        line.m_crNewColor = RGB(nType, 0, 0);
        line.m_bNewColor = TRUE;
        ind.m_aExp.Add(line);
    }
    CIndColorThick record;
    ASSERT_TRUE(CIndColorThick::FromIndicator(ind, record));
    ASSERT_EQ(3u, record.m_arrEntry.size());
    EXPECT_EQ(RGB(3, 0, 0), record.m_arrEntry[1].m_crColor);

    // Three entries on an indicator with two drawn lines: the first two apply.
    CQNIndBase two;
    // Drawn are the lines at 1 and 3. They take the first and the second entry, and the third
    // finds no line.
    for (short nType : {2, 1, 0, 4})
    {
        CQNExp line;
        line.m_nDrawType = nType;
        two.m_aExp.Add(line);
    }
    CIndColorThick stored;
    stored.m_arrEntry = {{1, 1, RGB(9, 0, 0), 4}, {1, 0, RGB(8, 0, 0), 5}, {1, 1, 7, 6}};
    stored.ApplyTo(two);
    EXPECT_FALSE(two.m_aExp[0].m_bNewColor);
    EXPECT_TRUE(two.m_aExp[1].m_bNewColor);
    EXPECT_EQ(RGB(9, 0, 0), two.m_aExp[1].m_crNewColor);
    EXPECT_EQ(4, two.m_aExp[1].m_nNewThick);
    EXPECT_FALSE(two.m_aExp[2].m_bNewColor);
    EXPECT_EQ(RGB(8, 0, 0), two.m_aExp[3].m_crNewColor);
    // The second entry carries a width of 5, but its flag is 0, so the line keeps its own width.
    EXPECT_FALSE(two.m_aExp[3].m_bNewThick);

    // No drawn line: nothing to store.
    CQNIndBase sticks;
    CQNExp stick;
    stick.m_nDrawType = 2;
    sticks.m_aExp.Add(stick);
    // With only a stick the function returns false, which tells the caller that there is no record
    // to store.
    EXPECT_FALSE(CIndColorThick::FromIndicator(sticks, record));
}

} // namespace
