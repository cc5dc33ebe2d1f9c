/*
 * Checks the block file behind CDataFile by its answers and by the raw bytes on disk. The first
 * 128 blocks of 8192 bytes are the header, with 48-byte entries from offset 256; a goods' records
 * lie in later blocks, which begin with the number of the next one. Bars makes records, WriteBars
 * and ExpectBars store and verify them, and U32At and PutU32At inspect or damage the bytes. Damage
 * is written while no file object is open, and a new object then has to cope with it.
 */
#include "core/base/DataFile.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <vector>

// A bar-sized record for the typed interface: 100 bytes, key and a fill byte.
struct TestBar
{
    DWORD dwKey = 0;
    BYTE cFill = 0;
};

// The size on disk, which is not sizeof(TestBar). After the 4-byte link, (8192 - 4) / 100 gives
// the 81 records a block that the tests count on. A specialization has to stand in a namespace
// enclosing its template, so this cannot move into the unnamed one.
template <> struct DataFileRecord<TestBar>
{
    static constexpr int kSize = 100;
};

// The key goes low byte first over the fill, which is left in bytes 4 to 99. LoadDataRecord takes
// the fill from byte 99, so a record cut short shows when it is read back.
void StoreDataRecord(const TestBar& r, BYTE* p)
{
    std::memset(p, r.cFill, 100);
    p[0] = static_cast<BYTE>(r.dwKey);
    p[1] = static_cast<BYTE>(r.dwKey >> 8);
    p[2] = static_cast<BYTE>(r.dwKey >> 16);
    p[3] = static_cast<BYTE>(r.dwKey >> 24);
}

void LoadDataRecord(const BYTE* p, TestBar& r)
{
    // The top byte is widened before the shift; as an int, 0x80 or more would run into the sign
    // bit.
    r.dwKey = p[0] | p[1] << 8 | p[2] << 16 | static_cast<DWORD>(p[3]) << 24;
    r.cFill = p[99];
}

namespace
{

constexpr DWORD kBlock = 8192;
constexpr DWORD kMiB = 1024 * 1024;

DWORD U32At(const std::string& bytes, size_t at)
{
    // Goes through BYTE because char may be signed: 0xA1 would otherwise widen to 0xFFFFFFA1 and
    // set the bits of the bytes above.
    return static_cast<BYTE>(bytes[at]) | static_cast<BYTE>(bytes[at + 1]) << 8 |
           static_cast<BYTE>(bytes[at + 2]) << 16 |
           static_cast<DWORD>(static_cast<BYTE>(bytes[at + 3])) << 24;
}

void PutU32At(std::string& bytes, size_t at, DWORD v)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<char>(v >> (8 * i));
}

// The running key shows a record's place, and the fill shows which write it came from.
std::vector<TestBar> Bars(int n, DWORD firstKey, BYTE fill)
{
    std::vector<TestBar> v(n);
    for (int i = 0; i < n; ++i)
        v[i] = {firstKey + static_cast<DWORD>(i), fill};
    return v;
}

// gtest makes a new fixture object for each test, so each has its own folder and its data blocks
// start at 128.
class DataFileTest : public ::testing::Test
{
protected:
    std::filesystem::path File() const { return m_dir.path() / "L2Data" / "Day.dat"; }
    CString Path() const { return (m_dir.str() + "L2Data/Day.dat").c_str(); }
    std::string Bytes() const { return testsupport::ReadFileBytes(File()); }

    // Writes n bars and checks that they read back.
    void WriteBars(CDataFile<TestBar>& file, DWORD goods, int n, DWORD firstKey, BYTE fill)
    {
        const std::vector<TestBar> bars = Bars(n, firstKey, fill);
        ASSERT_EQ(0, file.Write(goods, bars.data(), n));
        ExpectBars(file, goods, n, firstKey, fill);
    }
    // A failed ASSERT leaves this helper, not the test that called it, which goes on with the
    // failure recorded.
    static void ExpectBars(CDataFile<TestBar>& file, DWORD goods, int n, DWORD firstKey, BYTE fill)
    {
        CArray<TestBar, const TestBar&> arr;
        ASSERT_EQ(0, file.Read(goods, arr));
        ASSERT_EQ(n, arr.GetSize());
        for (int i = 0; i < n; ++i)
        {
            ASSERT_EQ(firstKey + static_cast<DWORD>(i), arr[i].dwKey) << i;
            ASSERT_EQ(fill, arr[i].cFill) << i;
        }
    }
    static DataFileEntry Entry(const CDataFileBase& file, DWORD goods)
    {
        DataFileEntry e;
        EXPECT_TRUE(file.GetEntry(goods, e)) << goods;
        return e;
    }

    testsupport::TempDir m_dir;
};

} // namespace

TEST_F(DataFileTest, NewFileIsAnEmptyHeaderWithRoomFor128Blocks)
{
    CDataFile<TestBar> file;
    file.SetPath(Path());
    ASSERT_TRUE(file.IsOpen());
    EXPECT_EQ(81, file.GetRecordsPerBlock());
    const std::string bytes = Bytes();
    // 128 blocks of 8192 bytes are exactly 1 MiB, all of it header, so room and blocks in use both
    // start at 128.
    ASSERT_EQ(kMiB, bytes.size());
    EXPECT_EQ(std::string("WQ_DataFile\0", 12), bytes.substr(0, 12));
    EXPECT_EQ(std::string(20, '\0'), bytes.substr(12, 20));
    EXPECT_EQ(1u, U32At(bytes, 32));
    EXPECT_EQ(128u, U32At(bytes, 36));
    EXPECT_EQ(128u, U32At(bytes, 40));
    EXPECT_EQ(0u, U32At(bytes, 44));

    CArray<TestBar, const TestBar&> arr;
    EXPECT_EQ(-1, file.Read(1600000, arr)) << "no entry";
    EXPECT_EQ(0, arr.GetSize());
}

TEST_F(DataFileTest, HundredBarsFillTwoBlocksAndLinkAThird)
{
    CDataFile<TestBar> file;
    file.SetPath(Path());
    // 81 records fill block 128, the other 19 go to 129, and 130 is linked already as an empty
    // block for later ones. That makes 131 blocks in use, while the file has grown by 64 blocks to
    // 192.
    WriteBars(file, 1600000, 100, 20260101, 0xA1);

    EXPECT_EQ(192u, file.GetRoom());
    EXPECT_EQ(131u, file.GetBlocksInUse());
    EXPECT_EQ(1u, file.GetEntryCount());
    const DataFileEntry e = Entry(file, 1600000);
    EXPECT_EQ(100u, e.dwCount);
    EXPECT_EQ(128u, e.dwFirst);
    EXPECT_EQ(129u, e.dwLastRecord);
    EXPECT_EQ(130u, e.dwLast);

    // What is on the disk: the grown file, the header, the entry and the two linked blocks.
    const std::string bytes = Bytes();
    ASSERT_EQ(192u * kBlock, bytes.size());
    EXPECT_EQ(192u, U32At(bytes, 36));
    EXPECT_EQ(131u, U32At(bytes, 40));
    EXPECT_EQ(1u, U32At(bytes, 44));
    // Goods, count, first block, block of the last record and last block of the chain, in the
    // order they lie on disk; the sixth field is 0 here.
    const DWORD entry[] = {1600000, 100, 128, 129, 130, 0};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(entry[i], U32At(bytes, 256 + 4 * i)) << "entry field " << i;
    EXPECT_EQ(129u, U32At(bytes, 128 * kBlock));
    EXPECT_EQ(20260101u, U32At(bytes, 128 * kBlock + 4));
    // Record i of a block starts at 4 + 100 * i. Index 80 is the last one in block 128; the
    // hundredth record has index 99 - 81 = 18 in block 129.
    EXPECT_EQ(20260101u + 80, U32At(bytes, 128 * kBlock + 4 + 80 * 100));
    EXPECT_EQ(130u, U32At(bytes, 129 * kBlock));
    EXPECT_EQ(20260101u + 81, U32At(bytes, 129 * kBlock + 4));
    EXPECT_EQ(20260101u + 99, U32At(bytes, 129 * kBlock + 4 + 18 * 100));
    EXPECT_EQ(std::string(kBlock, '\0'), bytes.substr(130 * kBlock, kBlock));

    // A second object reads it back from the disk.
    CDataFile<TestBar> again;
    again.SetPath(Path());
    ExpectBars(again, 1600000, 100, 20260101, 0xA1);
}

TEST_F(DataFileTest, ExactlyFilledBlockNamesTheFollowingBlockAsThatOfTheLastRecord)
{
    CDataFile<TestBar> file;
    file.SetPath(Path());
    // The records end with block 128, so dwLastRecord already names the empty block 129, where the
    // next one will go. With 82 records that place is used and 130 becomes the spare.
    WriteBars(file, 1600000, 81, 1, 0x11);
    const DataFileEntry e = Entry(file, 1600000);
    EXPECT_EQ(128u, e.dwFirst);
    EXPECT_EQ(129u, e.dwLastRecord);
    EXPECT_EQ(129u, e.dwLast);
    EXPECT_EQ(130u, file.GetBlocksInUse());

    // The next write, which keeps the stored records, goes on into that block.
    WriteBars(file, 1600000, 82, 1, 0x11);
    const DataFileEntry e2 = Entry(file, 1600000);
    EXPECT_EQ(129u, e2.dwLastRecord);
    EXPECT_EQ(130u, e2.dwLast);
}

TEST_F(DataFileTest, RewritesReuseTheChainOnlyWhenTheStoredRecordsStay)
{
    CDataFile<TestBar> file;
    file.SetPath(Path());
    WriteBars(file, 1600000, 100, 1000, 0x01); // 128, 129, 130
    WriteBars(file, 2000001, 50, 5000, 0x02);  // 131, 132
    EXPECT_EQ(133u, file.GetBlocksInUse());

    // Fewer of the same records keep the chain; a read gives only the new count.
    WriteBars(file, 1600000, 10, 1000, 0x01);
    EXPECT_EQ(133u, file.GetBlocksInUse());
    const DataFileEntry shorter = Entry(file, 1600000);
    EXPECT_EQ(10u, shorter.dwCount);
    EXPECT_EQ(130u, shorter.dwLast);

    // More records after the same ones extend the chain behind the other goods' blocks.
    WriteBars(file, 1600000, 300, 1000, 0x01);
    const DataFileEntry longer = Entry(file, 1600000);
    EXPECT_EQ(128u, longer.dwFirst);
    EXPECT_EQ(133u, longer.dwLastRecord);
    EXPECT_EQ(134u, longer.dwLast);
    ExpectBars(file, 2000001, 50, 5000, 0x02);

    // Records that change go to a new chain, so that a crash half-way leaves the old ones; the
    // old blocks stay unused.
    for (const auto& [fill, key] : {std::pair<BYTE, DWORD>{0x04, 3000}, {0x01, 1001}})
    {
        // The first round replaces keys from 1000 by keys from 3000, the second replaces those by
        // keys from 1001, so the stored records change in both. Each round takes one block for its
        // 20 records and one spare: blocks in use go from 135 to 137 to 139.
        SCOPED_TRACE(fill);
        const DWORD before = file.GetBlocksInUse();
        WriteBars(file, 1600000, 20, key, fill);
        const DataFileEntry changed = Entry(file, 1600000);
        EXPECT_EQ(before, changed.dwFirst);
        EXPECT_EQ(before, changed.dwLastRecord);
        EXPECT_EQ(before + 1, changed.dwLast);
        EXPECT_EQ(before + 2, file.GetBlocksInUse());
        ExpectBars(file, 2000001, 50, 5000, 0x02);
    }

    // Level-2 style start index and an empty write.
    std::vector<BYTE> none;
    // An entry without records still keeps its start index. Reading it succeeds with a count of 0,
    // unlike a goods without an entry, for which Read returns -1; n starts at -1 so that the 0
    // must have been written.
    ASSERT_EQ(0, file.WriteRecords(2000002, nullptr, 0, 77));
    int n = -1;
    DWORD start = 0;
    EXPECT_EQ(0, file.ReadRecords(2000002, none, n, start));
    EXPECT_EQ(0, n);
    EXPECT_EQ(77u, start);

    CDataFile<TestBar> again;
    again.SetPath(Path());
    EXPECT_EQ(3u, again.GetEntryCount());
    ExpectBars(again, 1600000, 20, 1001, 0x01);
    ExpectBars(again, 2000001, 50, 5000, 0x02);
}

TEST_F(DataFileTest, BlocksLeftBehindAreDroppedByCompaction)
{
    CDataFile<TestBar> file;
    file.SetPath(Path());
    WriteBars(file, 2000001, 50, 5000, 0x02);
    WriteBars(file, 1600000, 100, 1000, 0x00);
    ASSERT_EQ(0, file.WriteRecords(2000002, nullptr, 0, 77));
    // Each rewrite leaves three blocks behind; past 1024 of them the file is copied anew.
    DWORD most = 0;
    for (int i = 1; i <= 400; ++i)
    {
        // The fill differs from that of the round before, also where it wraps from 255 to 0, so
        // the stored records change and a new chain is needed. 400 rounds leave 1200 blocks
        // behind, enough to pass 1024 once but not twice.
        const std::vector<TestBar> bars = Bars(100, 1000, static_cast<BYTE>(i));
        ASSERT_EQ(0, file.Write(1600000, bars.data(), 100));
        most = std::max(most, file.GetBlocksInUse());
    }
    EXPECT_GT(most, 128u + 1024u);
    // The limit is passed after about 342 rounds; the remaining 58 or so leave some 174 blocks
    // behind, well under 256.
    EXPECT_LT(file.GetBlocksInUse(), 128u + 256u);
    EXPECT_LT(Bytes().size(), kMiB + 256u * kBlock);
    EXPECT_FALSE(std::filesystem::exists((Path() + ".compact").GetString()));

    // Every goods as it was, in the same entry order, also for a new reader.
    const auto expectAll = [](CDataFile<TestBar>& f)
    {
        EXPECT_EQ(3u, f.GetEntryCount());
        ExpectBars(f, 2000001, 50, 5000, 0x02);
        // 400 % 256 = 144 is the fill of the last round.
        ExpectBars(f, 1600000, 100, 1000, static_cast<BYTE>(400 % 256));
        std::vector<BYTE> none;
        int n = -1;
        DWORD start = 0;
        EXPECT_EQ(0, f.ReadRecords(2000002, none, n, start));
        EXPECT_EQ(77u, start);
    };
    expectAll(file);
    CDataFile<TestBar> again;
    again.SetPath(Path());
    expectAll(again);
}

TEST_F(DataFileTest, ResetLeavesAnEmptyOneMebibyteFile)
{
    CDataFile<TestBar> file;
    file.SetPath(Path());
    WriteBars(file, 1600000, 500, 1, 0x05);
    ASSERT_GT(Bytes().size(), kMiB);

    file.Reset();
    const std::string bytes = Bytes();
    ASSERT_EQ(kMiB, bytes.size());
    EXPECT_EQ(0u, U32At(bytes, 44));
    EXPECT_EQ(128u, U32At(bytes, 40));
    EXPECT_EQ(0u, file.GetEntryCount());
    CArray<TestBar, const TestBar&> arr;
    EXPECT_EQ(-1, file.Read(1600000, arr));
    WriteBars(file, 1600001, 3, 7, 0x06);
    // Block numbers start over as well: the first goods after a reset gets block 128, as in a new
    // file.
    EXPECT_EQ(128u, Entry(file, 1600001).dwFirst);
}

TEST_F(DataFileTest, DamagedFileIsMadeAnewOnOpen)
{
    // A good file with two goods, then one damage at a time.
    std::string good;
    {
        CDataFile<TestBar> file;
        file.SetPath(Path());
        WriteBars(file, 1600000, 100, 1, 0x07);
        WriteBars(file, 1600001, 100, 1, 0x08);
        good = Bytes();
    }
    struct Case
    {
        const char* what;
        void (*damage)(std::string& bytes);
    };
    // The good file has room 192 and 134 blocks in use; its entries lie at 256 and 256 + 48, for
    // blocks 128 to 130 and 131 to 133. Several values go just past a limit: 193 blocks in use
    // against a room of 192, a count of 244 against 3 * 81 = 243, and 21841 entries against (1 MiB
    // - 256) / 48 = 21840.
    const Case cases[] = {
        {"shorter than the header", [](std::string& b) { b.resize(kMiB - 1); }},
        {"wrong magic", [](std::string& b) { b[0] = 'X'; }},
        {"wrong version", [](std::string& b) { PutU32At(b, 32, 2); }},
        {"more entries than the header holds", [](std::string& b) { PutU32At(b, 44, 21841); }},
        {"blocks in use beyond the room", [](std::string& b) { PutU32At(b, 40, 193); }},
        {"room beyond the file", [](std::string& b) { PutU32At(b, 36, 256); }},
        {"entry names a header block", [](std::string& b) { PutU32At(b, 256 + 8, 5); }},
        {"entry names a block not in use", [](std::string& b) { PutU32At(b, 256 + 16, 140); }},
        {"entry count beyond its chain", [](std::string& b) { PutU32At(b, 256 + 4, 244); }},
        {"two goods share a chain", [](std::string& b) { PutU32At(b, 256 + 48 + 8, 128); }},
        {"goods entered twice", [](std::string& b) { PutU32At(b, 256 + 48, 1600000); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::string bytes = good;
        c.damage(bytes);
        testsupport::WriteFileBytes(File(), bytes);

        CDataFile<TestBar> file;
        file.SetPath(Path());
        ASSERT_TRUE(file.IsOpen());
        EXPECT_EQ(0u, file.GetEntryCount());
        EXPECT_EQ(kMiB, Bytes().size());
        // It works as a new file.
        WriteBars(file, 1600001, 5, 9, 0x09);
        EXPECT_EQ(128u, Entry(file, 1600001).dwFirst);
    }

    // The untouched file is used as it is.
    testsupport::WriteFileBytes(File(), good);
    CDataFile<TestBar> file;
    file.SetPath(Path());
    ExpectBars(file, 1600000, 100, 1, 0x07);
    ExpectBars(file, 1600001, 100, 1, 0x08);
}

TEST_F(DataFileTest, BrokenChainIsNeverWrittenThrough)
{
    struct Case
    {
        const char* what;
        DWORD next; // the new link of the first goods' first block
        bool viaRead;
    };
    // The changed link is that of block 128. 5 lies in the header, 131 is the first block of goods
    // 1600001, 128 is the block itself and would loop, 190 is within the room of 192 but past the
    // 134 blocks in use, and 0 ends the chain after 81 of the 100 records.
    const Case cases[] = {
        {"link into the header, write", 5, false},
        {"link into another goods' chain, write", 131, false},
        {"link backwards, read", 128, true},
        {"link beyond the chain, read", 190, true},
        {"cut chain, read", 0, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(File());
        {
            CDataFile<TestBar> file;
            file.SetPath(Path());
            WriteBars(file, 1600000, 100, 1, 0x0A); // 128, 129, 130
            WriteBars(file, 1600001, 100, 1, 0x0B); // 131, 132, 133
        }
        std::string bytes = Bytes();
        PutU32At(bytes, 128 * kBlock, c.next);
        testsupport::WriteFileBytes(File(), bytes);

        CDataFile<TestBar> file;
        file.SetPath(Path());
        // Opening accepts this file with both goods; the bad link comes to light when the chain is
        // used.
        ASSERT_EQ(2u, file.GetEntryCount()) << "the header itself is sound";
        if (c.viaRead)
        {
            CArray<TestBar, const TestBar&> arr;
            EXPECT_EQ(-1, file.Read(1600000, arr));
            EXPECT_EQ(0, arr.GetSize());
            EXPECT_EQ(0u, file.GetEntryCount()) << "the file was made anew";
        }
        else
        {
            // The write succeeds although the chain is broken, because the file is started over
            // first. That costs the other goods its records too, which is why one entry is left
            // and it begins at block 128.
            WriteBars(file, 1600000, 200, 50, 0x0C);
            EXPECT_EQ(1u, file.GetEntryCount()) << "the file was made anew";
            EXPECT_EQ(128u, Entry(file, 1600000).dwFirst);
        }
        const std::string after = Bytes();
        EXPECT_EQ(std::string("WQ_DataFile\0", 12), after.substr(0, 12));
        EXPECT_EQ(1u, U32At(after, 32));
    }
}

TEST_F(DataFileTest, FullHeaderRefusesNewGoodsOnly)
{
    // A header with all 21840 entries in use (empty chains), written by hand.
    std::string bytes(kMiB, '\0');
    std::memcpy(bytes.data(), "WQ_DataFile", 12);
    PutU32At(bytes, 32, 1);
    PutU32At(bytes, 36, 128);
    PutU32At(bytes, 40, 128);
    PutU32At(bytes, 44, 21840);
    // 256 + 21840 * 48 is exactly 1 MiB, so not one more entry fits. Fields not set here stay 0.
    for (DWORD i = 0; i < 21840; ++i)
        PutU32At(bytes, 256 + 48 * i, 1000000 + i);
    testsupport::WriteFileBytes(File(), bytes);

    CDataFile<TestBar> file;
    file.SetPath(Path());
    ASSERT_EQ(21840u, file.GetEntryCount());
    const std::vector<TestBar> bars = Bars(3, 1, 0x0D);
    // Goods 2000000 lies outside the ids 1000000 to 1021839 and would need a new entry. The goods
    // of the last entry has its place already, so the write after this one works.
    EXPECT_EQ(-1, file.Write(2000000, bars.data(), 3));
    WriteBars(file, 1000000 + 21839, 3, 1, 0x0D);
    EXPECT_EQ(21840u, file.GetEntryCount());
}

TEST_F(DataFileTest, FailedWriteGivesItsBlocksBack)
{
    CDataFile<TestBar> file;
    file.SetPath(Path());
    WriteBars(file, 1600000, 10, 1, 0x0E);   // 128, 129 in a file of 1 MiB + 64 blocks
    // 4900 records take 61 blocks, 130 to 190, and 191 is the spare; that uses up the room of 192.
    WriteBars(file, 1600001, 4900, 1, 0x0F); // 130 to 191
    const DWORD inUse = file.GetBlocksInUse();
    const DWORD room = file.GetRoom();
    ASSERT_EQ(inUse, room) << "the next block makes the file grow";

    // The file cannot grow: the write fails and takes nothing.
    struct rlimit old;
    ASSERT_EQ(0, getrlimit(RLIMIT_FSIZE, &old));
    // Writing past RLIMIT_FSIZE raises SIGXFSZ, which by default ends the process. With the signal
    // ignored, the system call fails with an error instead, and that is the failure wanted here.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    small.rlim_cur = static_cast<rlim_t>(Bytes().size());
    ASSERT_EQ(0, setrlimit(RLIMIT_FSIZE, &small));
    const std::vector<TestBar> bars = Bars(200, 100, 0x10);
    const int result = file.Write(1600002, bars.data(), 200);
    // Limit and handler belong to the whole process, so both go back before the results are
    // checked and before the next write, which has to grow the file.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(-1, result);
    EXPECT_EQ(inUse, file.GetBlocksInUse());
    EXPECT_EQ(room, file.GetRoom());
    DataFileEntry e;
    EXPECT_FALSE(file.GetEntry(1600002, e));

    // The next write takes the same blocks, and everything else is still there.
    WriteBars(file, 1600002, 200, 100, 0x10);
    // Block 192, the first one past the old end: the failed write has used up no number.
    EXPECT_EQ(inUse, Entry(file, 1600002).dwFirst);
    ExpectBars(file, 1600000, 10, 1, 0x0E);
    CDataFile<TestBar> again;
    again.SetPath(Path());
    ExpectBars(again, 1600001, 4900, 1, 0x0F);
    ExpectBars(again, 1600002, 200, 100, 0x10);
}

TEST_F(DataFileTest, FileThatCannotBeCreatedFailsEveryCall)
{
    // A directory that is not empty has the file's name, so the path can be neither opened for
    // writing nor cleared by a plain remove.
    std::filesystem::create_directories(m_dir.path() / "L2Data" / "Day.dat" / "sub");
    CDataFile<TestBar> file;
    file.SetPath(Path());
    EXPECT_FALSE(file.IsOpen());
    const std::vector<TestBar> bars = Bars(3, 1, 0);
    EXPECT_EQ(-1, file.Write(1600000, bars.data(), 3));
    CArray<TestBar, const TestBar&> arr;
    EXPECT_EQ(-1, file.Read(1600000, arr));
    file.Reset();
    EXPECT_FALSE(file.IsOpen());
}
