// The read marks: what a mark is made of and how marks are ordered, the file written and read
// again, damaged and foreign files, and the marks following the signed-in user.
#include "core/base/User.h"
#include "core/news/NewsRecord.h"
#include "tests/core/CoreTestSupport.h"
#include "tests/support/DamagedFiles.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace newsrecordtest
{

namespace fs = std::filesystem;

// Drives the store of read marks through its public calls and compares the result with the raw
// bytes on disk. ReadItem builds the titles to mark, SignIn picks the user whose folder holds the
// mark file, and FileBytes with Int32Bytes check the layout without going through the store's own
// reader. SignIn has to come before Load, since the signed-in user decides which file is opened.
// The tests share the process-wide CUser, so the fixture saves it and puts it back.
news::CNewsTitle ReadItem(const char* pszTitle, const char* pszDateTime)
{
    news::CNewsTitle item;
    item.m_nType = 101;
    item.m_strTitle = pszTitle;
    item.m_strDateTime = pszDateTime;
    return item;
}

std::string FileBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Lowest byte first, whatever the machine's own order: 1 gives 01 00 00 00. The cast to unsigned
// makes it a plain logical shift, so -1 gives four FF bytes.
std::string Int32Bytes(int n)
{
    std::string out(4, '\0');
    for (int i = 0; i < 4; ++i)
        out[static_cast<size_t>(i)] = static_cast<char>(static_cast<unsigned>(n) >> (8 * i));
    return out;
}

// CUser outlives each test, so its name, token and nick name are read before the body runs and set
// again afterwards; otherwise a later test would start as alice or bob.
class NewsRecordTest : public coretest::ProgramFolderTest
{
protected:
    NewsRecordTest()
    {
        CUser& user = CUser::GetInstance();
        m_strName = user.GetUserName();
        m_strToken = user.GetToken();
        m_strNick = user.GetNickName();
    }
    ~NewsRecordTest() override { CUser::GetInstance().SetUser(m_strName, m_strToken, m_strNick); }
    // Signs the user in and makes the data folder; the path of the user's marks.
    fs::path SignIn(const char* pszName)
    {
        CUser::GetInstance().SetUser(pszName, "token", pszName);
        const fs::path folder = m_app.path() / "UserData" / pszName;
        // Does nothing when the folder is already there, so signing in a second time as alice
        // keeps her file.
        fs::create_directories(folder);
        return folder / "news_record.dat";
    }

    CString m_strName, m_strToken, m_strNick;
};

TEST_F(NewsRecordTest, MarksAreOrderedAndKeptOnce)
{
    SignIn("alice");
    news::CNewsRecord record;
    ASSERT_TRUE(record.Load());
    EXPECT_EQ(record.GetCount(), 0);
    const news::CNewsTitle morning = ReadItem("早盘", "2026-12-16 09:30:00");
    const news::CNewsTitle noon = ReadItem("午盘", "2026-12-16 11:30:00");
    const news::CNewsTitle sameTime = ReadItem("另一条", "2026-12-16 11:30:00");
    const news::CNewsTitle dateOnly = ReadItem("公告", "2026-12-15");

    // IsRead gives the position of the mark, or -1 when there is none; MarkRead gives the position
    // of the new mark, or -1 for a repeat.
    EXPECT_EQ(record.IsRead(morning), -1);
    EXPECT_EQ(record.MarkRead(morning), 0);
    EXPECT_EQ(record.MarkRead(noon), 0); // newest first
    EXPECT_EQ(record.MarkRead(morning), -1);
    EXPECT_NE(record.MarkRead(sameTime), -1); // equal date and time, another key
    // A date without a time counts as time 0, and the 15th is older than the three marks of the
    // 16th, hence the last index, 3.
    EXPECT_EQ(record.MarkRead(dateOnly), 3);
    EXPECT_EQ(record.GetCount(), 4);
    EXPECT_EQ(record.GetAt(3).m_nDate, 20261215);
    EXPECT_EQ(record.GetAt(3).m_nTime, 0);
    // 09:30:00 becomes 9 * 10000 + 30 * 100 = 93000. The morning mark is at 2 because both 11:30
    // marks come before it.
    EXPECT_EQ(record.GetAt(2).m_nTime, 93000);
    for (const news::CNewsTitle& item : {morning, noon, sameTime, dateOnly})
        EXPECT_NE(record.IsRead(item), -1);
    // Shares date and time with two marks, so it is the key, made from the title too, that tells
    // it apart.
    EXPECT_EQ(record.IsRead(ReadItem("未读", "2026-12-16 11:30:00")), -1);
    const news::CNewsRecordItem mark = news::CNewsRecordItem::FromTitle(noon);
    // GetKey stores the key on its first call, so it is asked of a copy that may change.
    news::CNewsTitle keyed = noon;
    EXPECT_EQ(std::string(mark.m_szKey), std::string(keyed.GetKey()));
}

TEST_F(NewsRecordTest, TheFileIsWrittenAndReadBack)
{
    const fs::path file = SignIn("alice");
    std::vector<news::CNewsRecordItem> written;
    {
        news::CNewsRecord record;
        ASSERT_TRUE(record.Load());
        record.MarkRead(ReadItem("甲", "2026-12-16 09:30:00"));
        record.MarkRead(ReadItem("乙", "2026-12-14 15:00:01"));
        record.MarkRead(ReadItem("丙", "2026-12-16 09:30:00"));
        // Two of the marks share a date and time and their mutual order is not fixed here, so the
        // store's own order is copied and serves as the expectation below.
        for (int i = 0; i < record.GetCount(); ++i)
            written.push_back(record.GetAt(i));
        record.Save();
    }
    const std::string bytes = FileBytes(file);
    // A header of two 32-bit numbers, then 41 bytes a mark: date 4, time 4, key 33. Three marks
    // make 8 + 123 = 131 bytes.
    ASSERT_EQ(bytes.size(), 8u + 3 * 41u);
    EXPECT_EQ(bytes.substr(0, 8), Int32Bytes(1) + Int32Bytes(3));
    EXPECT_EQ(bytes.substr(8, 8), Int32Bytes(written[0].m_nDate) + Int32Bytes(written[0].m_nTime));
    // The 33rd byte is the null after the 32 digits; the length is given so that std::string keeps
    // it.
    EXPECT_EQ(bytes.substr(16, 33), std::string(written[0].m_szKey, 33));

    news::CNewsRecord again;
    ASSERT_TRUE(again.Load());
    ASSERT_EQ(again.GetCount(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(again.GetAt(i) == written[static_cast<size_t>(i)]) << i;
}

TEST_F(NewsRecordTest, DamagedAndForeignFiles)
{
    const fs::path file = SignIn("alice");
    news::CNewsRecordItem a =
        news::CNewsRecordItem::FromTitle(ReadItem("甲", "2026-12-16 10:00:00"));
    news::CNewsRecordItem b =
        news::CNewsRecordItem::FromTitle(ReadItem("乙", "2026-12-15 10:00:00"));
    const auto record = [](const news::CNewsRecordItem& item)
    { return Int32Bytes(item.m_nDate) + Int32Bytes(item.m_nTime) + std::string(item.m_szKey, 33); };
    struct Row
    {
        const char* what;
        std::string bytes;
        bool loads;
        int count;
    };
    // Load returns FALSE when the version is not 1 or the 8 header bytes are not all there. With a
    // good header it returns TRUE and keeps the whole marks it can read: the cut row has 8 + 41 +
    // 20 bytes, so one survives. A negative count keeps none, though a mark follows it.
    const std::vector<Row> rows = {
        {"version 2", Int32Bytes(2) + Int32Bytes(1) + record(a), false, 0},
        {"six bytes", Int32Bytes(1) + "\x01", false, 0},
        {"empty file", "", false, 0},
        {"a count beyond the records", Int32Bytes(1) + Int32Bytes(5) + record(a) + record(b), true,
         2},
        {"cut in the middle of a record",
         Int32Bytes(1) + Int32Bytes(2) + record(a) + record(b).substr(0, 20), true, 1},
        {"a negative count", Int32Bytes(1) + Int32Bytes(-1) + record(a), true, 0},
    };
    fs::path kept = file;
    kept += ".damaged";
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        // Clears the copy left by the previous row, so one found below must come from this Load.
        fs::remove(kept);
        // The temporary stream closes at the end of the statement, before Load opens the file.
        std::ofstream(file, std::ios::binary | std::ios::trunc) << row.bytes;
        {
            news::CNewsRecord store;
            EXPECT_EQ(store.Load() != FALSE, row.loads);
            EXPECT_EQ(store.GetCount(), row.count);
            // Kept aside before anything replaces it.
            EXPECT_EQ(FileBytes(kept), row.bytes);
        }
        // Written again at exit, whole.
        const std::string bytes = FileBytes(file);
        ASSERT_GE(bytes.size(), 8u);
        EXPECT_EQ(bytes.substr(0, 8), Int32Bytes(1) + Int32Bytes(row.count));
        EXPECT_EQ(bytes.size(), 8u + 41u * static_cast<size_t>(row.count));
    }
}

// A damaged mark file used to be overwritten at exit with no copy kept, and one grown large was
// read mark by mark into the ordered array, at a cost that grows with the square of its size
// (the lists ask the store for every title they show). It costs the marks at most: moved aside,
// the whole marks before the damage kept, written again at once.
TEST_F(NewsRecordTest, ADamagedMarkFileCostsTheMarksAtMost)
{
    const fs::path file = SignIn("alice");
    const std::vector<news::CNewsTitle> items = {ReadItem("甲", "2026-12-16 09:30:00"),
                                                 ReadItem("乙", "2026-12-14 15:00:01"),
                                                 ReadItem("丙", "2026-12-13 09:30:00")};
    {
        news::CNewsRecord record;
        ASSERT_TRUE(record.Load());
        for (const news::CNewsTitle& item : items)
            record.MarkRead(item);
    }
    const std::string sound = FileBytes(file);
    fs::path kept = file;
    kept += ".damaged";
    // Paired with the damaged copies by index; the kind is not compared, so these rows must stay
    // in the helper's order.
    const struct
    {
        const char* kind;
        int marks; // the whole marks the damaged file still holds
    } expected[] = {{"cut", 1}, {"random", 0}, {"empty", 0}, {"very large", 3}};
    const auto damages = testsupport::DamagedCopiesOf(sound);
    ASSERT_EQ(damages.size(), std::size(expected));
    for (size_t i = 0; i < damages.size(); ++i)
    {
        SCOPED_TRACE(damages[i].kind);
        fs::remove(kept);
        testsupport::WriteFileBytes(file, damages[i].bytes);
        news::CNewsRecord store;
        store.Load();
        EXPECT_EQ(store.GetCount(), expected[i].marks);
        EXPECT_TRUE(FileBytes(kept) == damages[i].bytes);
        // Written again at once, whole, and the store still marks.
        EXPECT_EQ(FileBytes(file).size(), 8u + 41u * static_cast<size_t>(expected[i].marks));
        // items[0] is the newest and so the first mark in the file: if a single whole mark
        // survives, it is this one.
        EXPECT_EQ(store.IsRead(items[0]) >= 0, expected[i].marks > 0);
        EXPECT_NE(store.MarkRead(ReadItem("丁", "2026-12-17 10:00:00")), -1);
    }

    // Many marks out of order (oldest first) read in one sort.
    std::string many = Int32Bytes(1) + Int32Bytes(200000);
    // The date rises by one after each 1000 marks and the time runs from 0 to 999 within it, so no
    // two marks share both. The last, i = 199999, gets 20000101 + 199 and time 999. The dates are
    // plain numbers to order by, not calendar days.
    for (int i = 0; i < 200000; ++i)
    {
        char key[33] = {};
        // Pads to exactly 32 digits; with the null that snprintf adds, the key fills its 33 bytes.
        std::snprintf(key, sizeof key, "%032d", i);
        many += Int32Bytes(20000101 + i / 1000) + Int32Bytes(i % 1000) + std::string(key, 33);
    }
    testsupport::WriteFileBytes(file, many);
    news::CNewsRecord store;
    ASSERT_TRUE(store.Load());
    ASSERT_EQ(store.GetCount(), 200000);
    EXPECT_EQ(store.GetAt(0).m_nDate, 20000101 + 199);
    EXPECT_EQ(store.GetAt(199999).m_nDate, 20000101);
}

TEST_F(NewsRecordTest, MarksFollowTheSignedInUser)
{
    const fs::path aliceFile = SignIn("alice");
    const news::CNewsTitle first = ReadItem("甲", "2026-12-16 09:30:00");
    const news::CNewsTitle second = ReadItem("乙", "2026-12-16 10:30:00");
    news::CNewsRecord record;
    ASSERT_TRUE(record.Load());
    record.MarkRead(first);

    // The record is not told of the change; it finds out at its next call.
    const fs::path bobFile = SignIn("bob");
    EXPECT_EQ(record.IsRead(first), -1); // bob has not read it
    EXPECT_EQ(record.MarkRead(second), 0);
    // Save was not called for alice: her mark was written as the store moved on to bob.
    EXPECT_EQ(FileBytes(aliceFile).size(), 8u + 41u); // alice's mark went to her file
    record.Save();
    EXPECT_EQ(FileBytes(bobFile).size(), 8u + 41u);

    SignIn("alice");
    EXPECT_NE(record.IsRead(first), -1);
    EXPECT_EQ(record.IsRead(second), -1);
    EXPECT_EQ(record.GetPath(), news::CNewsRecord::CurrentUserFile());
}

TEST_F(NewsRecordTest, WithoutAUserNothingIsWritten)
{
    CUser::GetInstance().SetUser("", "", "");
    // With neither a name nor a data folder there is no place for a file; Load still succeeds and
    // marks are held in memory.
    CUser::GetInstance().m_strUserDataPath.Empty();
    news::CNewsRecord record;
    EXPECT_TRUE(record.Load());
    EXPECT_NE(record.MarkRead(ReadItem("甲", "2026-12-16 09:30:00")), -1);
    record.Save();
    // A relative path, so this looks in the working directory, where a bare file name without a
    // folder would land.
    EXPECT_FALSE(fs::exists("news_record.dat"));
}

} // namespace newsrecordtest
