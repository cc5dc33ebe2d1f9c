/*
 * Checks the store of block groups, from its file on disk to the bit-coded statistic rows of a
 * reply. The groups sit in a list that outlives the fixture, so it is emptied around each test.
 * File tests save, damage and reload that list and compare text dumps of it. Row tests build bit
 * streams, with the encoder or by hand, and decode them against an array of earlier rows; a
 * relative row needs the previous row of its code there, so the order of decoding matters.
 */
#include "core/base/AppPath.h"
#include "core/wire/BitStream.h"
#include "testkit/codec/BitWriter.h"
#include "core/groups/BlockGroups.h"
#include "testkit/codec/BlockGroupsEncoder.h"
#include "platform/win/kernel/Path.h"
#include "platform/wqc/Buffer.h"
#include "tests/core/GoodsTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

using goodstest::GoodsFixture;

namespace
{

class BlockGroupsTest : public GoodsFixture
{
protected:
    // Clearing at both ends keeps a group left by one test from being found by the next, or by
    // tests elsewhere in the same process.
    BlockGroupsTest() { FreeBlockGroups(); }
    ~BlockGroupsTest() override { FreeBlockGroups(); }

    std::filesystem::path FilePath() const { return pelvar::NativePath(GetGroupFilePath()); }

    static void MakeBlock(DWORD dwCode, const char* pszName, INT64 nBase)
    {
        CGroup* p = FindOrCreateBlockGroup(dwCode);
        p->m_strName = pszName;
        // Values differ in size and sign from slot to slot, so a swapped or shifted word shows up:
        // base 3 gives 3, -6, 9, -12.
        for (int i = 0; i < GROUP_STAT_COUNT; i++)
            p->m_pxStat[i] = nBase * (i + 1) * (i % 2 ? -1 : 1);
        p->m_pxStat[23] = XInt32::kMax; // a packed word, kept as it is
    }

    static std::string Describe()
    {
        std::string s;
        CArray<CGroup*, CGroup*>& groups = GetBlockGroups();
        for (INT_PTR i = 0; i < groups.GetSize(); i++)
        {
            const CGroup* p = groups[i];
            s += std::to_string(p->m_dwGroupID) + ":" + p->m_strName.GetString() + ":" +
                 p->m_strCategory.GetString();
            // Raw words are written rather than numbers, so a value that comes back rounded or
            // packed differently is noticed when two dumps are compared.
            for (const XInt32& x : p->m_pxStat)
                s += "," + std::to_string(x.GetRawData());
            s += "\n";
        }
        return s;
    }
};

TEST_F(BlockGroupsTest, CategoryFollowsTheCode)
{
    EXPECT_EQ(FindBlockGroup(1001), nullptr);
    CGroup* p = FindOrCreateBlockGroup(1001);
    EXPECT_EQ(p, FindOrCreateBlockGroup(1001));
    EXPECT_EQ(GetBlockGroups().GetSize(), 1);
    EXPECT_EQ(p->m_dwGroupID, 1001u);
    EXPECT_EQ(p->m_strCategory, GROUP_CATEGORY_CONCEPT);
    EXPECT_EQ(FindOrCreateBlockGroup(2005)->m_strCategory, GROUP_CATEGORY_INDUSTRY);
    EXPECT_EQ(FindOrCreateBlockGroup(3001)->m_strCategory, GROUP_CATEGORY_REGION);
    EXPECT_EQ(FindOrCreateBlockGroup(4001)->m_strCategory, GROUP_CATEGORY_CONCEPT);
    // The low 8 bits of code / 1000: 259 is 3.
    EXPECT_EQ(FindOrCreateBlockGroup(259000)->m_strCategory, GROUP_CATEGORY_REGION);
    EXPECT_EQ(FindBlockGroup(2005)->m_dwGroupID, 2005u);
}

TEST_F(BlockGroupsTest, FileRoundTrip)
{
    MakeBlock(1001, "概念一", 3);
    MakeBlock(2002, "行业二", 1000);
    MakeBlock(3003, "", 0);
    ASSERT_TRUE(SaveBlockGroups());
    const std::string saved = Describe();

    const std::string bytes = testsupport::ReadFileBytes(FilePath());
    // The head must be there before its bytes are indexed: a two-byte version and a four-byte
    // count, low byte first. The whole file then has 6 + 3 * 102 + 12 = 324 bytes, as the two
    // Chinese names take 6 bytes each.
    ASSERT_GE(bytes.size(), 6u);
    EXPECT_EQ(bytes[0], 3); // version
    EXPECT_EQ(bytes[1], 0);
    EXPECT_EQ(bytes[2], 3); // count
    // Entry: code, name (u16 count + bytes), 24 words.
    EXPECT_EQ(bytes.size(), 6u + 3 * (4 + 2 + 96) + 6 + 6);

    FreeBlockGroups();
    EXPECT_EQ(LoadBlockGroups(), 3);
    EXPECT_EQ(Describe(), saved);
}

// Loading stops at the first entry that is not complete, so the return value is the number of
// whole entries before the damage.
TEST_F(BlockGroupsTest, DamagedFilesKeepWhatWasWhole)
{
    MakeBlock(1001, "first", 3);
    MakeBlock(1002, "second", 5);
    ASSERT_TRUE(SaveBlockGroups());
    const std::string whole = testsupport::ReadFileBytes(FilePath());
    const std::string firstOnly = [&]
    {
        FreeBlockGroups();
        MakeBlock(1001, "first", 3);
        return Describe();
    }();

    struct Case
    {
        const char* pszWhat;
        std::string bytes;
        int nTaken;
    };
    std::string bigCount = whole;
    // The high byte of the count is changed, so the head promises far more entries than the data
    // holds; the loader must stop at the end of the data and still return the two real ones.
    bigCount[5] = 0x7F; // count 0x7F000002
    std::string hugeName = whole;
    // The second entry (after the 6-byte head and the 107-byte first entry): its name count
    // becomes the 0xFFFF escape, so that its first name bytes are read as a huge count.
    hugeName[6 + 107 + 4] = '\xFF';
    // 107 is made up of 4 bytes for the code, 2 for the name count, 5 for the name and 96 for the
    // words; the further 4 and 5 step over the second entry's code to its name count.
    hugeName[6 + 107 + 5] = '\xFF';
    // The whole file has 6 + 107 + 108 = 221 bytes. Cutting 10 leaves the second entry's last
    // words incomplete; cutting at 118 leaves its code and just one byte of its name count.
    const Case cases[] = {
        {"empty", "", 0},
        {"header cut", whole.substr(0, 4), 0},
        {"second entry cut in its values", whole.substr(0, whole.size() - 10), 1},
        {"second entry cut in its name", whole.substr(0, 6 + 107 + 5), 1},
        {"count beyond the data", bigCount, 2},
        {"damaged name count", hugeName, 1},
        {"garbage", std::string(7, '\xEE'), 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pszWhat);
        FreeBlockGroups();
        testsupport::WriteFileBytes(FilePath(), c.bytes);
        EXPECT_EQ(LoadBlockGroups(), c.nTaken);
        if (c.nTaken == 1)
        {
            EXPECT_EQ(Describe(), firstOnly);
        }
        EXPECT_LE(GetBlockGroups().GetSize(), 2);
    }

    // A load adds to the groups there are and leaves the others alone.
    FreeBlockGroups();
    MakeBlock(3009, "kept", 1);
    testsupport::WriteFileBytes(FilePath(), whole.substr(0, whole.size() - 10));
    // The result counts entries taken from the file, not groups in the list: 1 here, while the
    // list then holds 2.
    EXPECT_EQ(LoadBlockGroups(), 1);
    EXPECT_EQ(GetBlockGroups().GetSize(), 2);
    EXPECT_EQ(FindBlockGroup(3009)->m_strName, "kept");
}

TEST_F(BlockGroupsTest, FailedSaveLeavesTheOldFile)
{
    MakeBlock(1001, "first", 3);
    ASSERT_TRUE(SaveBlockGroups());
    const std::string before = testsupport::ReadFileBytes(FilePath());
    // The file's place is taken by a folder: nothing can be written.
    const std::filesystem::path blocked = m_app.path() / "Dat" / "blocked";
    // The inner folder makes blocked non-empty, so it cannot simply be deleted to make way for the
    // file.
    std::filesystem::create_directories(blocked / "inner");
    MakeBlock(1002, "second", 3);
    EXPECT_FALSE(SaveBlockGroups(GetAppPath() + "Dat\\blocked"));
    EXPECT_TRUE(std::filesystem::is_directory(blocked / "inner"));
    EXPECT_EQ(testsupport::ReadFileBytes(FilePath()), before);
}

TEST_F(BlockGroupsTest, StatisticsTakeTheirFactors)
{
    CGroupValue row;
    row.m_dwCode = 2005;
    for (int i = 0; i < GROUP_STAT_COUNT; i++)
        row.m_pxValue[i] = 7;
    // Slot 18 holds a packed word, so it is set raw and must come out unscaled.
    row.m_pxValue[18].SetRawData(600000);
    row.m_pxValue[2] = 0;
    const CString name = "行业五";
    CGroup* p = ApplyBlockStatRow(row, &name);
    ASSERT_EQ(p, FindBlockGroup(2005));
    EXPECT_EQ(p->m_strName, name);
    EXPECT_EQ(p->m_strCategory, GROUP_CATEGORY_INDUSTRY);
    // An input of 7 shows the factor directly: 1000000 for slots 0 and 1, and 10000 for 3, 4, 5,
    // 22 and 23. Slot 2 was given 0 and must stay 0.
    const INT64 expected[GROUP_STAT_COUNT] = {
        7000000, 7000000, 0, 70000, 70000, 70000, 7,      7, 7, 7, 7,     7,
        7,       7,       7, 7,     7,     7,     600000, 7, 7, 7, 70000, 70000,
    };
    for (int i = 0; i < GROUP_STAT_COUNT; i++)
        EXPECT_EQ(p->GetStatValue(i).GetValue(), expected[i]) << i;

    // Without names the name stays.
    ApplyBlockStatRow(row, nullptr);
    EXPECT_EQ(p->m_strName, name);

    const int kinds[] = {22, 22, 2, 3,  2,  2,  15, 21, 21, 21, 6,  6,
                         16, 16, 5, 14, 12, 13, 19, 19, 19, 19, 33, 33};
    for (int i = 0; i < GROUP_STAT_COUNT; i++)
        EXPECT_EQ(GetGroupStatFormatType(i), kinds[i]) << i;
    EXPECT_EQ(GetGroupStatFormatType(-1), 0);
    EXPECT_EQ(GetGroupStatFormatType(24), 0);
}

// Rows of the related-groups reply.
class BlockStatRowTest : public BlockGroupsTest
{
protected:
    static CGroupValue Row(DWORD dwCode, std::initializer_list<std::pair<int, INT64>> values)
    {
        CGroupValue row;
        row.m_dwCode = dwCode;
        for (const auto& [index, value] : values)
        {
            // Slots 18 to 21 carry packed words, so their numbers are stored as they are; a plain
            // assignment would go through the conversion of XInt32 instead.
            if (index >= 18 && index <= 21)
                row.m_pxValue[index].SetRawData(static_cast<DWORD>(value));
            else
                row.m_pxValue[index] = value;
        }
        return row;
    }

    // Encodes code and row; decodes them back through a reply buffer.
    static int RoundTrip(const CGroupValue& row, const CGroupValue* pPrevious,
                         const std::vector<short>& fields, CSortArray<CGroupValue>& rows,
                         CGroupValue& out)
    {
        CBitWriter writer;
        EXPECT_TRUE(EncodeBlockCode(writer, row.m_dwCode));
        // The encoder is handed the previous row, while the decoder finds its own in rows by code.
        // Both must hold the same values, or the differences are added to the wrong base.
        EXPECT_TRUE(EncodeBlockStatRow(writer, row, pPrevious, fields.data(),
                                       static_cast<int>(fields.size())));
        CBuffer buf;
        writer.FlushTo(buf);
        buf.WriteInt(0x12345678); // a plain field after the stream
        CBitStream stream(&buf);
        DWORD dwCode = 0;
        EXPECT_EQ(DecodeBlockCode(stream, dwCode), 0);
        EXPECT_EQ(dwCode, row.m_dwCode);
        const int r = DecodeBlockStatRow(stream, dwCode, fields.data(),
                                         static_cast<int>(fields.size()), rows, out);
        // The plain field is read only after a success: it then proves that the decoder used up
        // the stream exactly and left the buffer at the field behind it.
        if (r == 0)
        {
            EXPECT_EQ(buf.ReadInt(), 0x12345678);
        }
        return r;
    }

    static void ExpectSameValues(const CGroupValue& a, const CGroupValue& b)
    {
        for (int i = 0; i < GROUP_STAT_COUNT; i++)
            EXPECT_EQ(a.m_pxValue[i].GetRawData(), b.m_pxValue[i].GetRawData()) << i;
    }
};

// A row written bit by bit: statistic 13 = 5 and 11 = -3, coded absolutely.
TEST_F(BlockStatRowTest, DecodesAHandWrittenRow)
{
    CBitWriter writer;
    writer.WriteBits(0b0, 1);     // T36: 12 bits
    writer.WriteBits(1001, 12);   // code 1001
    writer.WriteBits(0, 1);       // absolute
    writer.WriteBits(0b0, 1);     // 13: "0" + 10 bits
    writer.WriteBits(5, 10);      //
    writer.WriteBits(0b10, 2);    // 11: "10" + 15 signed bits, base 1024
    writer.WriteBits(0x7FFD, 15); // -3, so -3 - 1024
    // The checksum covers the raw words of the decoded values, not the bits of the stream, so it
    // needs -1027 with the base applied rather than the coded -3.
    const DWORD raw11 = XInt32(-1027).GetRawData();
    // Starts at 5 for statistic 13, whose raw word has 5 as its only non-zero byte; the cast then
    // keeps the sum to 8 bits.
    BYTE sum = 5;
    for (int i = 0; i < 4; i++)
        sum = static_cast<BYTE>(sum + ((raw11 >> (8 * i)) & 0xFF));
    writer.WriteBits(sum, 8);
    CBuffer buf;
    writer.FlushTo(buf);

    CBitStream stream(&buf);
    DWORD dwCode = 0;
    ASSERT_EQ(DecodeBlockCode(stream, dwCode), 0);
    EXPECT_EQ(dwCode, 1001u);
    CSortArray<CGroupValue> rows;
    CGroupValue row;
    // An empty field list still yields 13 and 11, which a row carries ahead of the listed
    // statistics.
    ASSERT_EQ(DecodeBlockStatRow(stream, dwCode, nullptr, 0, rows, row), 0);
    EXPECT_EQ(row.m_pxValue[13].GetValue(), 5);
    EXPECT_EQ(row.m_pxValue[11].GetValue(), -1027);
    ASSERT_EQ(rows.GetSize(), 1);
    EXPECT_EQ(rows[0].m_dwCode, 1001u);
}

// One value of each kind of code, written bit by bit from the code tables: statistics 13 and
// 11 take their shortest zero code, then index c its bits; the row is absolute unless a
// previous row of the block is stored (each previous value 1000).
TEST_F(BlockStatRowTest, CodesOfTheStatistics)
{
    struct Case
    {
        int c;
        bool bRelative;
        const char* pszBits; // code and data bits, blanks ignored
        INT64 nValue;        // of index c (its raw word for 18-21)
    };
    // Data bits are added to the base of their code, or lowered by it when negative: for index 6,
    // fifteen ones are -1, so -1 - 2048 = -2049. In a relative row the result is usually added to
    // 1000: index 16 gives 1000 + 36. Indexes 4 and 18 differ there: a 0 bit keeps the previous
    // value and a 1 bit brings a new one, such as 5 or 7.
    const Case cases[] = {
        {0, false, "10 00000000000000000000", 65536},
        {2, false, "0 0000000000000001", 4097},
        {3, false, "0 00000000000000000000", 65536},
        {6, false, "10 111111111111111", -2049},
        {7, false, "10 000000000000000000000001", 524289},
        {9, false, "0 000000000000000000000000", 1048576},
        {10, false, "110 000000000000001", 1281},
        {12, false, "110 0000000000000000", 4352},
        {14, false, "110 0000000000000000", 2176},
        {15, false, "10 000000011", 67},
        {18, false, "1 0010010010011111000000", 600000},
        {20, false, "0", 0},
        {22, false, "111 00000000000000010010001101000101", 0x12345},
        {1, true, "10 111111111111111", 1000 - 1025},
        {4, true, "0", 1000},
        {4, true, "1 10 0000000000000101", 5},
        {13, true, "110 0000000", 1009},
        {16, true, "1110 000000000000", 1036},
        {17, true, "10 111", 999},
        {18, true, "0", 1000},
        {18, true, "1 0000000000000000000111", 7},
        {23, true, "0 00000000000000", 2024},
    };
    for (const Case& t : cases)
    {
        SCOPED_TRACE(testing::Message() << t.c << " " << t.pszBits);
        CSortArray<CGroupValue> rows;
        if (t.bRelative)
        {
            CGroupValue prev;
            prev.m_dwCode = 1001;
            for (XInt32& x : prev.m_pxValue)
                x = 1000;
            // Stored under 1001, the code passed to the decoder below; under another code the
            // relative row would have no base.
            rows.Add(prev);
        }
        CBitWriter writer;
        writer.WriteBits(t.bRelative ? 1 : 0, 1);
        // 13 and 11, no change ("0"; "0" and 4 zero bits) or absolute zeros ("0" and 10 and 11
        // zero bits).
        if (t.bRelative)
            writer.WriteBits(0, 1 + 5);
        else
            writer.WriteBits(0, 11 + 12);
        for (const char* p = t.pszBits; *p; p++)
        {
            if (*p != ' ')
                writer.WriteBits(*p == '1', 1);
        }
        // 13 and 11 keep the previous 1000 or are zero, and both enter the checksum along with the
        // tested value. The case for 13 codes it twice, so its sum runs over 1000, 1000 and 1009.
        const XInt32 other = t.bRelative ? XInt32(1000) : XInt32(0);
        XInt32 value;
        if (t.c >= 18 && t.c <= 21)
            value.SetRawData(static_cast<DWORD>(t.nValue));
        else
            value = t.nValue;
        BYTE sum = 0;
        for (DWORD raw : {other.GetRawData(), other.GetRawData(), value.GetRawData()})
        {
            for (int i = 0; i < 4; i++)
                sum = static_cast<BYTE>(sum + (raw >> (8 * i)));
        }
        writer.WriteBits(sum, 8);
        CBuffer buf;
        writer.FlushTo(buf);
        CBitStream stream(&buf);
        const short fields[] = {static_cast<short>(t.c)};
        CGroupValue row;
        ASSERT_EQ(DecodeBlockStatRow(stream, 1001, fields, 1, rows, row), 0);
        EXPECT_EQ(row.m_pxValue[t.c].GetRawData(), value.GetRawData());
    }
}

TEST_F(BlockStatRowTest, AbsoluteThenRelativeRows)
{
    // The list gives the order in which values are coded, which need not be ascending. It names 22
    // of the 24 statistics, as 13 and 11 are coded without being listed.
    const std::vector<short> fields = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  14,
                                       15, 16, 17, 18, 19, 20, 21, 12, 10, 22, 23};
    const CGroupValue first =
        Row(1001,
            {{0, 123456},  {1, -98765},   {2, 4000},    {3, 70000},    {4, 0},    {5, 5000000000LL},
             {6, -2000},   {7, -600000},  {8, 1048575}, {9, 2000000},  {10, 255}, {11, -17000},
             {12, 300},    {13, 1500},    {14, -100},   {15, 63},      {16, 12},  {17, 700},
             {18, 600000}, {19, 1000001}, {20, 0},      {21, 2001001}, {22, 1},   {23, 99999999}});
    CSortArray<CGroupValue> rows;
    CGroupValue out;
    ASSERT_EQ(RoundTrip(first, nullptr, fields, rows, out), 0);
    ExpectSameValues(out, first);

    // The next row of the block comes as differences: some up, some down, some the same.
    CGroupValue second = first;
    second.m_pxValue[0] = 123460;
    second.m_pxValue[1] = -98000;
    second.m_pxValue[2] = 4010;
    second.m_pxValue[6] = -2100;
    second.m_pxValue[7] = 5;
    second.m_pxValue[10] = 250;
    second.m_pxValue[12] = 301;
    second.m_pxValue[16] = 11;
    second.m_pxValue[18].SetRawData(600001);
    second.m_pxValue[19].SetRawData(0);
    ASSERT_EQ(RoundTrip(second, &first, fields, rows, out), 0);
    ExpectSameValues(out, second);
    // The new row takes the old one's place, so the next difference for this block starts from its
    // latest values.
    ASSERT_EQ(rows.GetSize(), 1);
    ExpectSameValues(rows[0], second);

    // Another block starts from zeros.
    const CGroupValue other = Row(2002, {{13, 9}, {11, 1}});
    ASSERT_EQ(RoundTrip(other, nullptr, fields, rows, out), 0);
    ExpectSameValues(out, other);
    EXPECT_EQ(rows.GetSize(), 2);
}

TEST_F(BlockStatRowTest, BadRowsChangeNothing)
{
    const std::vector<short> fields = {0, 18};
    const CGroupValue row = Row(1001, {{0, 123456}, {18, 600000}, {13, 4}, {11, -4}});
    CBitWriter writer;
    ASSERT_TRUE(EncodeBlockCode(writer, row.m_dwCode));
    ASSERT_TRUE(EncodeBlockStatRow(writer, row, nullptr, fields.data(), 2));
    const std::vector<BYTE> bytes = writer.GetBytes();
    const int nBits = writer.GetBitCount();

    CSortArray<CGroupValue> rows;
    // Has the same code as the damaged rows but other values, so a decode that stored its result
    // before checking it would be seen.
    CGroupValue kept = Row(1001, {{0, 1}});
    rows.Add(kept);

    auto decode = [&](std::vector<BYTE> data)
    {
        CBuffer buf;
        buf.Write(data.data(), static_cast<UINT>(data.size()));
        CBitStream stream(&buf);
        DWORD dwCode = 0;
        int r = DecodeBlockCode(stream, dwCode);
        CGroupValue out;
        if (r == 0)
            r = DecodeBlockStatRow(stream, dwCode, fields.data(), 2, rows, out);
        return r;
    };

    // The last 8 bits are the sum: flip one of them.
    std::vector<BYTE> badSum = bytes;
    const int nSumBit = nBits - 1;
    // Bits fill a byte from the top, so bit n lies in byte n / 8 under the mask 0x80 >> (n % 8):
    // bit 13 is 0x04 of byte 1.
    badSum[nSumBit / 8] ^= static_cast<BYTE>(0x80 >> (nSumBit % 8));
    EXPECT_EQ(decode(badSum), -5);

    // Cut short: one word less than the row needs.
    std::vector<BYTE> cut(bytes.begin(), bytes.end() - 4);
    EXPECT_EQ(decode(cut), -2);
    EXPECT_EQ(decode({}), -2);

    // An index outside 0-23 in the field list.
    const short bad[] = {24};
    CBuffer buf;
    buf.Write(bytes.data(), static_cast<UINT>(bytes.size()));
    CBitStream stream(&buf);
    CGroupValue out;
    EXPECT_EQ(DecodeBlockStatRow(stream, 1001, bad, 1, rows, out), -3);

    ASSERT_EQ(rows.GetSize(), 1);
    ExpectSameValues(rows[0], kept);
    // The undamaged bytes decode and replace the kept row, which shows that the refusals came from
    // the damage and left the array usable.
    EXPECT_EQ(decode(bytes), 0);
    EXPECT_EQ(rows[0].m_pxValue[18].GetRawData(), 600000u);
}

} // namespace
