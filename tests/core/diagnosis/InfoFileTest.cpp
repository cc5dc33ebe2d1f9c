#include "core/diagnosis/InfoFile.h"
#include "tests/core/diagnosis/DoctorStoreSupport.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace infofiletest
{

using doctorstore::MakeDocument;
using doctorstore::ScopedStore;
using doctorstore::StoredDocument;
using doctorstore::TextOfFormSize;
using doctorstore::WriteDocument;

constexpr ULONGLONG kRecord = 4194304 + 4 * 4096; // R of the default geometry
constexpr ULONGLONG kDataArea = 32 + 4 * 4096;    // the first chunk's blocks

UINT32 U32At(const std::string& bytes, size_t at)
{
    UINT32 v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | static_cast<BYTE>(bytes[at + static_cast<size_t>(i)]);
    return v;
}

void PutU32At(std::string& bytes, size_t at, UINT32 v)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + static_cast<size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

std::string Header(UINT32 nBlock, UINT32 nChunk)
{
    std::string h(32, '\0');
    std::memcpy(h.data(), "WQ_INFO", 7);
    PutU32At(h, 12, nBlock);
    PutU32At(h, 16, nChunk);
    return h;
}

CString Read(INT32 nGoodsID, INT32 nType, int* pResult = nullptr)
{
    CSortArray<CNewsIndex> keys;
    CNewsIndex key;
    key.nGoodsID = nGoodsID;
    key.nType = nType;
    keys.Add(key);
    CStringArray texts;
    CSortArray<CNewsIndex> found;
    const int result = CInfoFile::GetInstance().ReadStrings(texts, found, keys);
    if (pResult != nullptr)
        *pResult = result;
    return texts.GetSize() == 1 ? texts[0] : CString("<none>");
}

// The free lists of a chunk, each sorted, to compare what a reopening rebuilds.
std::vector<std::vector<DWORD>> FreeLists(const CInfoFileChunk& chunk, int nClasses)
{
    std::vector<std::vector<DWORD>> lists;
    for (int j = 0; j < nClasses; ++j)
    {
        std::vector<DWORD> list;
        for (INT_PTR i = 0; i < chunk.GetFreeList(j).GetSize(); ++i)
            list.push_back(chunk.GetFreeList(j)[i]);
        std::sort(list.begin(), list.end());
        lists.push_back(list);
    }
    return lists;
}

// Runs in a folder of its own: the opening check writes the dumps of bad entries into the
// current folder.
class CurrentFolder
{
public:
    explicit CurrentFolder(const std::filesystem::path& dir)
        : m_old(std::filesystem::current_path())
    {
        std::filesystem::current_path(dir);
    }
    ~CurrentFolder() { std::filesystem::current_path(m_old); }

private:
    std::filesystem::path m_old;
};

TEST(InfoFileOpenTest, MissingOrUnusableFilesBecomeAnEmptyStore)
{
    struct Case
    {
        const char* what;
        bool create;
        std::string bytes;
        UINT32 block;
        UINT32 chunk;
    };
    std::string cutChunk = Header(1024, 65536) + std::string(10, '\0');
    std::string noZero = Header(1024, 4194304);
    noZero[7] = 'X';
    std::string badGeometry = Header(1024, 512);
    // A chunk whose first block says "following": the structure is broken.
    const ULONGLONG smallRecord = 65536 + 4 * 64;
    std::string brokenChunk = Header(1024, 65536) + std::string(smallRecord, '\0');
    PutU32At(brokenChunk, 32, 0xFFFFFFFF);
    const std::vector<Case> cases = {
        {"missing", false, "", 1024, 4194304},
        {"empty", true, "", 1024, 4194304},
        {"garbage", true, std::string(100, '\x5A'), 1024, 4194304},
        {"magic without its zero byte", true, noZero + std::string(kRecord, '\0'), 1024, 4194304},
        {"chunk smaller than a block", true, badGeometry, 1024, 4194304},
        // A valid header keeps its geometry.
        {"length not 32 + n x R", true, cutChunk, 1024, 65536},
        {"broken chunk", true, brokenChunk, 1024, 65536},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        testsupport::TempDir dir;
        const std::filesystem::path file = dir.path() / "DoctorInfo.dat";
        if (c.create)
            testsupport::WriteFileBytes(file, c.bytes);
        ASSERT_EQ(CInfoFile::GetInstance().Open(file.string().c_str()), 0);
        EXPECT_EQ(CInfoFile::GetInstance().GetEntryCount(), 0);
        EXPECT_EQ(CInfoFile::GetInstance().GetChunkCount(), 0);
        CInfoFile::GetInstance().Close();
        EXPECT_EQ(testsupport::ReadFileBytes(file), Header(c.block, c.chunk));
    }
}

TEST(InfoFileOpenTest, AValidHeaderAloneIsNotRewritten)
{
    testsupport::TempDir dir;
    const std::filesystem::path file = dir.path() / "DoctorInfo.dat";
    std::string header = Header(2048, 65536);
    header[8] = '\x11'; // reserved bytes are not checked, and not written over
    header[31] = '\x22';
    testsupport::WriteFileBytes(file, header);
    ASSERT_EQ(CInfoFile::GetInstance().Open(file.string().c_str()), 0);
    EXPECT_EQ(CInfoFile::GetInstance().GetBlockSize(), 2048u);
    EXPECT_EQ(CInfoFile::GetInstance().GetChunkSize(), 65536u);
    CInfoFile::GetInstance().Close();
    EXPECT_EQ(testsupport::ReadFileBytes(file), header);
}

TEST(InfoFileOpenTest, AClosedStoreRefusesAndFindsNothing)
{
    CInfoFile& store = CInfoFile::GetInstance();
    store.Close();
    EXPECT_EQ(store.Open(nullptr), -1);
    testsupport::TempDir dir;
    // A folder cannot be opened as the file.
    EXPECT_EQ(store.Open(dir.path().string().c_str()), -1);
    EXPECT_FALSE(store.IsOpen());
    const StoredDocument doc = MakeDocument(600000, 10000, "{}");
    EXPECT_EQ(WriteDocument(doc), -1);
    CString text = "kept";
    EXPECT_EQ(store.ReadCompanyText(600000, text), -1);
    EXPECT_TRUE(text.IsEmpty());
    int result = 0;
    Read(600000, 10000, &result);
    EXPECT_EQ(result, 100);
}

TEST(InfoFileWriteTest, EntriesTakeTheSmallestAlignedRun)
{
    ScopedStore store;
    ASSERT_TRUE(store.Opened());
    CInfoFile& file = CInfoFile::GetInstance();

    // The first write appends one chunk.
    const StoredDocument one = MakeDocument(600001, 40000, TextOfFormSize(1024 - 32, 'a'));
    ASSERT_EQ(WriteDocument(one), 0);
    EXPECT_EQ(std::filesystem::file_size(store.Path()), 32 + kRecord);
    ASSERT_EQ(file.GetChunkCount(), 1);

    struct Case
    {
        const char* what;
        INT32 goods;
        UINT stored;
        int block; // where the entry lands
        int blocks;
    };
    // After block 0 went to the first entry, the free runs are 1, 2, 4, 8, ...
    const std::vector<Case> cases = {
        {"S + 32 = B + 1: two blocks at an even block", 600002, 1024 - 32 + 1, 2, 2},
        {"one byte: one block", 600003, 5, 1, 1},
        {"S + 32 = 3 B: four blocks", 600004, 3 * 1024 - 32, 4, 4},
    };
    const CInfoFileChunk& chunk = *file.GetChunk(0);
    EXPECT_EQ(chunk.GetTableValue(0), 600001u);
    EXPECT_EQ(chunk.GetTableValue(1), 0u);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const StoredDocument doc = MakeDocument(c.goods, 40000, TextOfFormSize(c.stored));
        ASSERT_EQ(WriteDocument(doc), 0);
        EXPECT_EQ(chunk.GetTableValue(c.block), static_cast<UINT32>(c.goods));
        for (int b = c.block + 1; b < c.block + c.blocks; ++b)
            EXPECT_EQ(chunk.GetTableValue(b), 0xFFFFFFFFu);
        EXPECT_EQ(Read(c.goods, 40000), CString(TextOfFormSize(c.stored)));
    }

    // On disk: the key at the entry's first block, the table entries written.
    const std::string bytes = testsupport::ReadFileBytes(store.Path());
    EXPECT_EQ(U32At(bytes, 32 + 4 * 2), 600002u);
    EXPECT_EQ(U32At(bytes, 32 + 4 * 3), 0xFFFFFFFFu);
    EXPECT_EQ(U32At(bytes, kDataArea + 2 * 1024), 600002u);
    EXPECT_EQ(U32At(bytes, kDataArea + 2 * 1024 + 4), 40000u);
    EXPECT_EQ(U32At(bytes, kDataArea + 2 * 1024 + 8), 1024u - 32 + 1);
    EXPECT_EQ(U32At(bytes, kDataArea + 2 * 1024 + 28), 0u);
    EXPECT_EQ(file.GetChunkCount(), 1);
}

TEST(InfoFileWriteTest, ARewriteKeepsTheNewerAndMergesTheFreedBuddies)
{
    ScopedStore store;
    ASSERT_TRUE(store.Opened());
    CInfoFile& file = CInfoFile::GetInstance();
    ASSERT_EQ(WriteDocument(MakeDocument(600001, 40000, "old")), 0);
    ASSERT_EQ(WriteDocument(MakeDocument(600001, 30000, "other type")), 0);
    // Two blocks: lands at 2; the old block 0 then merges with nothing (1 is taken).
    ASSERT_EQ(WriteDocument(MakeDocument(600001, 40000, TextOfFormSize(1500))), 0);
    const CInfoFileChunk& chunk = *file.GetChunk(0);
    EXPECT_EQ(chunk.GetTableValue(0), 0u);
    EXPECT_EQ(chunk.GetTableValue(2), 600001u);
    EXPECT_EQ(file.GetEntryCount(), 2);
    EXPECT_EQ(Read(600001, 40000), TextOfFormSize(1500));
    EXPECT_EQ(Read(600001, 30000), CString("other type"));

    // Rewriting the other type frees block 1: it merges with block 0 into one run of two.
    ASSERT_EQ(WriteDocument(MakeDocument(600001, 30000, TextOfFormSize(3000))), 0);
    EXPECT_EQ(chunk.GetTableValue(4), 600001u);
    EXPECT_EQ(chunk.GetFreeList(0).GetSize(), 0);
    ASSERT_GE(chunk.GetFreeList(1).GetSize(), 1);
    EXPECT_EQ(chunk.GetFreeList(1)[0], 0u);
    EXPECT_EQ(Read(600001, 30000), TextOfFormSize(3000));

    // What the reopening check rebuilds from the table is what the merges left.
    const int classes = 13;
    const auto before = FreeLists(chunk, classes);
    ASSERT_TRUE(store.Reopen());
    ASSERT_EQ(file.GetChunkCount(), 1);
    EXPECT_EQ(FreeLists(*file.GetChunk(0), classes), before);
    EXPECT_EQ(file.GetEntryCount(), 2);
    EXPECT_EQ(Read(600001, 40000), TextOfFormSize(1500));
}

TEST(InfoFileWriteTest, AFailedRewriteKeepsTheStoredDocument)
{
    ScopedStore store;
    ASSERT_TRUE(store.Opened());
    CInfoFile& file = CInfoFile::GetInstance();
    ASSERT_EQ(WriteDocument(MakeDocument(600001, 10000, "kept")), 0);

    // Larger than a chunk.
    const StoredDocument huge = MakeDocument(600001, 10000, TextOfFormSize(5 * 1024 * 1024));
    EXPECT_EQ(WriteDocument(huge), -1);
    CString text;
    EXPECT_EQ(file.ReadCompanyText(600001, text), 0);
    EXPECT_EQ(text, CString("kept"));

    // A whole chunk's run needs a second chunk, which the full disk refuses.
    const StoredDocument big = MakeDocument(600001, 10000, TextOfFormSize(3 * 1024 * 1024));
    {
        testsupport::FileSizeLimit limit(std::filesystem::file_size(store.Path()) + 4096);
        ASSERT_TRUE(limit.Ok());
        EXPECT_EQ(WriteDocument(big), -1);
    }
    EXPECT_EQ(file.GetChunkCount(), 1);
    EXPECT_EQ(file.ReadCompanyText(600001, text), 0);
    EXPECT_EQ(text, CString("kept"));
    // With room it goes in, and the old blocks are given back.
    EXPECT_EQ(WriteDocument(big), 0);
    EXPECT_EQ(file.GetChunkCount(), 2);
    EXPECT_EQ(file.GetChunk(0)->GetTableValue(0), 0u);
    ASSERT_TRUE(store.Reopen());
    EXPECT_EQ(file.GetEntryCount(), 1);
    EXPECT_EQ(file.ReadCompanyText(600001, text), 0);
    EXPECT_EQ(text, TextOfFormSize(3 * 1024 * 1024));
}

TEST(InfoFileWriteTest, KeysTheBlockTableCannotHoldAreRefused)
{
    ScopedStore store;
    ASSERT_TRUE(store.Opened());
    for (INT32 goods : {0, -1})
    {
        SCOPED_TRACE(goods);
        EXPECT_EQ(WriteDocument(MakeDocument(goods, 60000, "{}")), -1);
        int result = 0;
        Read(goods, 60000, &result);
        EXPECT_EQ(result, 100);
    }
    EXPECT_EQ(CInfoFile::GetInstance().GetChunkCount(), 0);
    EXPECT_EQ(std::filesystem::file_size(store.Path()), 32u);
}

TEST(InfoFileReopenTest, ADamagedEntryIsDroppedAndTheRestKept)
{
    ScopedStore store;
    ASSERT_TRUE(store.Opened());
    CurrentFolder here(store.Dir().path());
    const StoredDocument a = MakeDocument(600001, 40000, "first");
    const StoredDocument b = MakeDocument(600002, 40000, "second");
    const StoredDocument c = MakeDocument(600003, 40000, "third");
    for (const StoredDocument* d : {&a, &b, &c})
        ASSERT_EQ(WriteDocument(*d), 0);
    CInfoFile::GetInstance().Close();

    // One byte of the second text changed: its digest fails.
    std::string bytes = testsupport::ReadFileBytes(store.Path());
    bytes[kDataArea + 1024 + 32 + 4] = 'S';
    testsupport::WriteFileBytes(store.Path(), bytes);
    ASSERT_TRUE(store.Reopen());
    CInfoFile& file = CInfoFile::GetInstance();
    EXPECT_EQ(file.GetEntryCount(), 2);
    EXPECT_EQ(Read(600001, 40000), CString("first"));
    EXPECT_EQ(Read(600003, 40000), CString("third"));
    int result = 0;
    Read(600002, 40000, &result);
    EXPECT_EQ(result, 100);
    EXPECT_EQ(file.GetChunk(0)->GetTableValue(1), 0u);
    // Its key and bytes are kept aside for a look.
    const std::string dump = testsupport::ReadFileBytes(store.Dir().path() / "600002_40000.dat");
    ASSERT_EQ(dump.size(), 32 + b.bytes.size());
    EXPECT_EQ(U32At(dump, 0), 600002u);
    // The freed block is used again.
    ASSERT_EQ(WriteDocument(MakeDocument(600004, 40000, "fourth")), 0);
    EXPECT_EQ(file.GetChunk(0)->GetTableValue(1), 600004u);
}

TEST(InfoFileReopenTest, OfTwoEntriesOfOneKeyTheFirstWins)
{
    ScopedStore store;
    ASSERT_TRUE(store.Opened());
    ASSERT_EQ(WriteDocument(MakeDocument(600001, 40000, "first")), 0);
    ASSERT_EQ(WriteDocument(MakeDocument(600001, 30000, "later")), 0);
    CInfoFile::GetInstance().Close();
    // The second entry's key made the same as the first's (its digest covers the text only).
    std::string bytes = testsupport::ReadFileBytes(store.Path());
    PutU32At(bytes, kDataArea + 1024 + 4, 40000);
    testsupport::WriteFileBytes(store.Path(), bytes);
    ASSERT_TRUE(store.Reopen());
    EXPECT_EQ(CInfoFile::GetInstance().GetEntryCount(), 1);
    EXPECT_EQ(Read(600001, 40000), CString("first"));
    EXPECT_EQ(CInfoFile::GetInstance().GetChunk(0)->GetTableValue(1), 0u);
}

TEST(InfoFileReadTest, ReadStringsStopsAtTheFirstMissingKey)
{
    ScopedStore store;
    ASSERT_TRUE(store.Opened());
    CInfoFile& file = CInfoFile::GetInstance();
    auto keyOf = [](INT32 id, INT32 type)
    {
        CNewsIndex key;
        key.nGoodsID = id;
        key.nType = type;
        return key;
    };
    const StoredDocument one = MakeDocument(600881, 40000, "{\"a\":1}");
    const StoredDocument three = MakeDocument(600883, 40000, "{\"c\":3}");
    ASSERT_EQ(WriteDocument(one), 0);
    ASSERT_EQ(WriteDocument(three), 0);
    // An entry whose digest does not fit its bytes, and a packed one (no text).
    StoredDocument damaged = MakeDocument(600884, 40000, "{\"d\":4}");
    damaged.key.digest[0] ^= 0xFF;
    ASSERT_EQ(WriteDocument(damaged), 0);
    const BYTE junk[3] = {9, 9, 9};
    CNewsIndex packed = keyOf(600885, 40000);
    packed.nLength = 100;
    packed.nPacked = sizeof(junk);
    ASSERT_EQ(file.Write(packed, junk), 0);

    struct Case
    {
        const char* what;
        std::vector<CNewsIndex> keys;
        int result;
        std::vector<const char*> texts;
        int found;
    };
    const std::vector<Case> cases = {
        {"hit", {one.key}, 0, {"{\"a\":1}"}, 1},
        {"hit, miss, hit", {one.key, keyOf(600882, 40000), three.key}, 100, {"{\"a\":1}"}, 1},
        {"miss first", {keyOf(600880, 40000), one.key}, 100, {}, 0},
        {"another type of a stored goods", {keyOf(600881, 40001)}, 100, {}, 0},
        {"hit and hit", {one.key, three.key}, 0, {"{\"a\":1}", "{\"c\":3}"}, 2},
        {"digest fails", {damaged.key}, -1, {}, 1},
        {"digest fails, then a hit", {damaged.key, keyOf(600885, 40000)}, 0, {}, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        CSortArray<CNewsIndex> keys;
        for (const CNewsIndex& k : c.keys)
            keys.Add(k);
        CStringArray texts;
        texts.Add("kept");
        CSortArray<CNewsIndex> found;
        found.Add(keyOf(1, 1)); // emptied first
        EXPECT_EQ(file.ReadStrings(texts, found, keys), c.result);
        ASSERT_EQ(texts.GetSize(), 1 + static_cast<INT_PTR>(c.texts.size()));
        EXPECT_EQ(texts[0], CString("kept")); // appended to, not replaced
        for (size_t i = 0; i < c.texts.size(); ++i)
            EXPECT_EQ(texts[static_cast<INT_PTR>(i) + 1], CString(c.texts[i]));
        ASSERT_EQ(found.GetSize(), c.found);
        if (c.found > 0)
        {
            EXPECT_EQ(found[0].nGoodsID, c.keys[0].nGoodsID);
            EXPECT_EQ(found[0].nPacked, 0u);
        }
    }
    // The found key carries the stored length and digest.
    CSortArray<CNewsIndex> keys;
    keys.Add(keyOf(600881, 40000));
    CStringArray texts;
    CSortArray<CNewsIndex> found;
    ASSERT_EQ(file.ReadStrings(texts, found, keys), 0);
    EXPECT_TRUE(found[0].SameAs(one.key));
}

TEST(InfoFileReadTest, CompanyTextIsTheLargestCompanyType)
{
    ScopedStore store;
    ASSERT_TRUE(store.Opened());
    CInfoFile& file = CInfoFile::GetInstance();
    ASSERT_EQ(WriteDocument(MakeDocument(600001, 9999, "below")), 0);
    ASSERT_EQ(WriteDocument(MakeDocument(600001, 10001, "older company")), 0);
    ASSERT_EQ(WriteDocument(MakeDocument(600001, 10005, "company")), 0);
    ASSERT_EQ(WriteDocument(MakeDocument(600001, 20000, "news")), 0);
    ASSERT_EQ(WriteDocument(MakeDocument(600002, 20000, "news only")), 0);
    ASSERT_EQ(WriteDocument(MakeDocument(600000, 10000, "goods before")), 0);
    CString text;
    EXPECT_EQ(file.ReadCompanyText(600001, text), 0);
    EXPECT_EQ(text, CString("company"));
    text = "stale";
    EXPECT_EQ(file.ReadCompanyText(600002, text), 100);
    EXPECT_TRUE(text.IsEmpty());
    EXPECT_EQ(file.ReadCompanyText(600003, text), 100);
    ASSERT_TRUE(store.Reopen());
    EXPECT_EQ(file.ReadCompanyText(600001, text), 0);
    EXPECT_EQ(text, CString("company"));
    EXPECT_EQ(file.ReadCompanyText(600000, text), 0);
    EXPECT_EQ(text, CString("goods before"));
}

} // namespace infofiletest
