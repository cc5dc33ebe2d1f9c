/*
 * Runs the file helpers against real files, in a temporary folder that each test makes for itself.
 * Input files are laid down and results inspected mostly through the raw byte helpers, so the
 * routines under test are not merely checked against each other. The failure tests look at two
 * things: what the caller's output holds afterwards, and what is left in the folder. Most paths
 * are built as the folder string plus a bare name, which needs that string to end in a separator.
 */
#include "core/base/FileRoutines.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <csignal>
#include <ctime>
#include <set>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/resource.h>

namespace fs = std::filesystem;
using testsupport::ReadFileBytes;
using testsupport::TempDir;
using testsupport::WriteFileBytes;

TEST(FileRoutinesTest, ReadWholeFile)
{
    TempDir dir;
    // The length is given explicitly because a constructor taking only the pointer would stop at
    // the zero byte after "a". The comparison below then shows that the zero byte does not cut the
    // CString short.
    const std::string bytes("a\0b浦发\r\n", 10);
    WriteFileBytes(dir.path() / "data.bin", bytes);
    // A non-empty start value shows that a read replaces the output and does not append to it.
    CString text = "old";
    ASSERT_TRUE(ReadWholeFile(CString(dir.str().c_str()) + "data.bin", text));
    EXPECT_EQ(bytes, text.StdString());

    WriteFileBytes(dir.path() / "empty.txt", "");
    struct Case
    {
        CString path;
        const char* why;
    };
    // An empty file counts as a failure just like a missing one, so the result alone does not tell
    // a caller which of the two it met.
    const Case failures[] = {
        {"", "empty path"},
        {CString(dir.str().c_str()) + "missing.txt", "missing file"},
        {CString(dir.str().c_str()) + "empty.txt", "empty file"},
        {CString(dir.str().c_str()), "a folder"},
    };
    for (const Case& c : failures)
    {
        // Set again for each case, so that the empty text below proves this very call cleared it.
        text = "old";
        EXPECT_FALSE(ReadWholeFile(c.path, text)) << c.why;
        EXPECT_TRUE(text.IsEmpty()) << c.why;
    }
}

TEST(FileRoutinesTest, WriteWholeFileCreatesFoldersAndReplacesWhole)
{
    TempDir dir;
    // Backslash path into folders that do not exist yet.
    const CString path = CString(dir.str().c_str()) + "UserData\\张三\\zxg.json";
    ASSERT_TRUE(WriteWholeFile(path, "{\"a\":1}"));
    EXPECT_EQ("{\"a\":1}",
              ReadFileBytes(dir.path() / "UserData" / "\xE5\xBC\xA0\xE4\xB8\x89" / "zxg.json"));

    // A shorter text replaces the longer one entirely, and no temporary file stays behind.
    ASSERT_TRUE(WriteWholeFile(path, "{}"));
    CString back;
    // Reading through the same backslash path shows that both routines turn it into the same place
    // on disk.
    ASSERT_TRUE(ReadWholeFile(path, back));
    EXPECT_EQ(CString("{}"), back);
    int files = 0;
    for (const auto& entry :
         fs::directory_iterator(dir.path() / "UserData" / "\xE5\xBC\xA0\xE4\xB8\x89"))
    {
        (void)entry;
        ++files;
    }
    EXPECT_EQ(1, files);

    EXPECT_FALSE(WriteWholeFile("", "x"));
}

TEST(FileRoutinesTest, FailedWriteLeavesTheOldContent)
{
    // A write that fails half-way (here: the file size limit, as a full disk would) must not
    // leave the file cut short.
    TempDir dir;
    WriteFileBytes(dir.path() / "settings.ini", "old content");
    const CString path = CString(dir.str().c_str()) + "settings.ini";
    struct rlimit old;
    ASSERT_EQ(0, ::getrlimit(RLIMIT_FSIZE, &old));
    // By default SIGXFSZ ends the process when a write passes the limit. With the signal ignored,
    // the write call returns an error that WriteWholeFile can report.
    auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    // Only the soft limit is lowered, so the old value can be set again afterwards without special
    // rights. Four bytes are far fewer than the new text needs.
    small.rlim_cur = 4;
    ASSERT_EQ(0, ::setrlimit(RLIMIT_FSIZE, &small));
    // The result is kept and the limit lifted before anything is checked, because a failing check
    // prints a message and that output could itself run into the limit.
    const bool written = WriteWholeFile(path, "new content, longer than the limit");
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previousHandler);
    EXPECT_FALSE(written);
    EXPECT_EQ("old content", ReadFileBytes(dir.path() / "settings.ini"));
    int files = 0;
    for (const auto& entry : fs::directory_iterator(dir.path()))
    {
        (void)entry;
        ++files;
    }
    EXPECT_EQ(1, files); // the temporary file is gone
}

// A save killed before its rename leaves its temporary; the next run's first save of the file
// removes it, and leaves the temporaries of other files alone.
TEST(FileRoutinesTest, WriteWholeFileRemovesTemporariesOfInterruptedSaves)
{
    TempDir dir;
    // Both forms of temporary name, with and without a leading dot, have to be recognised as
    // belonging to mlxtips.xml.
    const std::vector<std::string> stale = {"mlxtips.xml.4100-0.tmp", ".mlxtips.xml.4101-2.tmp"};
    for (const std::string& name : stale)
    {
        WriteFileBytes(dir.path() / name, "<half");
        struct timespec times[2] = {{0, 0}, {0, 0}};
        // Both the access and the modification time go back one hour, so the files look like old
        // leftovers and not like a save still under way.
        times[0].tv_sec = times[1].tv_sec = ::time(nullptr) - 3600;
        ASSERT_EQ(0, ::utimensat(AT_FDCWD, (dir.path() / name).c_str(), times, 0));
    }
    WriteFileBytes(dir.path() / "help.xml.4100-0.tmp", "other");
    ASSERT_TRUE(WriteWholeFile(CString(dir.str().c_str()) + "mlxtips.xml", "<tips/>"));
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir.path()))
        names.insert(entry.path().filename().string());
    EXPECT_EQ((std::set<std::string>{"mlxtips.xml", "help.xml.4100-0.tmp"}), names);
    EXPECT_EQ("<tips/>", ReadFileBytes(dir.path() / "mlxtips.xml"));
}

TEST(FileRoutinesTest, FileNamesAndExistence)
{
    struct Case
    {
        const char* path;
        bool keep;
        const char* name;
    };
    // Either separator ends the folder part, even when both occur in one path. Only the last
    // extension is dropped, so "y.tar.gz" gives "y.tar", and a dot at the very start is not taken
    // for an extension. A path ending in a separator has an empty name.
    const Case cases[] = {
        {"C:\\a\\b\\file.txt", false, "file"},
        {"C:\\a\\b\\file.txt", true, "file.txt"},
        {"/opt/x/Skin\\blue\\theme.ini", false, "theme"},
        {"/opt/x/y.tar.gz", false, "y.tar"},
        {"/opt/x/.hidden", false, ".hidden"},
        {"plain", false, "plain"},
        {"dir\\", false, ""},
        {"深圳\\股票.dat", false, "股票"},
    };
    for (const Case& c : cases)
    {
        CString name;
        // The returned length counts bytes, not characters.
        EXPECT_EQ(static_cast<int>(strlen(c.name)), GetFileNameFromPath(c.path, name, c.keep));
        EXPECT_EQ(CString(c.name), name) << c.path;
    }
    CStringArray paths, titles;
    paths.Add("a\\b.txt");
    paths.Add("c/d.json");
    // Titles come out in the order of the paths, without folder or extension, and the return value
    // is their number.
    EXPECT_EQ(2, ExtractFileTitles(paths, titles));
    EXPECT_EQ(CString("b"), titles[0]);
    EXPECT_EQ(CString("d"), titles[1]);

    TempDir dir;
    WriteFileBytes(dir.path() / "f.txt", "x");
    EXPECT_TRUE(IsFileExist(CString(dir.str().c_str()) + "f.txt"));
    EXPECT_TRUE(IsFileExist(CString(dir.str().c_str()) + "F.TXT")); // resolved case-insensitively
    // A folder is not a file, even though the path exists.
    EXPECT_FALSE(IsFileExist(CString(dir.str().c_str())));
    EXPECT_FALSE(IsFileExist(CString(dir.str().c_str()) + "g.txt"));
    EXPECT_FALSE(IsFileExist(""));
}
