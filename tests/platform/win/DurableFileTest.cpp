#include "platform/win/kernel/DurableFile.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>

namespace fs = std::filesystem;
using testsupport::ReadFileBytes;
using testsupport::TempDir;
using testsupport::WriteFileBytes;

namespace
{

// Sets the file's modification time to the given number of seconds before now.
void AgeDurableTestFile(const fs::path& path, int seconds)
{
    struct timespec times[2];
    ::clock_gettime(CLOCK_REALTIME, &times[0]);
    times[0].tv_sec -= seconds;
    times[1] = times[0];
    ASSERT_EQ(0, ::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW));
}

std::set<std::string> EntriesOf(const fs::path& folder)
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

} // namespace

TEST(DurableFile, OwnTemporaryNames)
{
    struct Case
    {
        const char* entry;
        bool ours;
    };
    const Case cases[] = {
        {".pelvar.config.1234-0.tmp", true},   {".pelvar.config.1-99.tmp", true},
        {"pelvar.config.1234-7.tmp", true}, // the text writer's names of before
        {".pelvar.config.tmp", false},         {".pelvar.config.12a4-0.tmp", false},
        {".pelvar.config.1234-.tmp", false},   {".pelvar.config.-5.tmp", false},
        {".pelvar.config.1234.tmp", false},    {".pelvar.config.1234-0.tmp.bak", false},
        {".pelvar.configx.1234-0.tmp", false}, {".pelvar.conf.1234-0.tmp", false},
        {"..pelvar.config.1234-0.tmp", false}, {"pelvar.config", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.ours, pelvar::IsOwnTemporaryName(c.entry, "pelvar.config")) << c.entry;
}

// Saves killed between their write and their rename leave temporaries named after their pid;
// the first save of the file in a later run removes them, and nothing else beside it.
TEST(DurableFile, FirstSaveRemovesStaleTemporariesOfThatFileOnly)
{
    TempDir dir;
    const fs::path target = dir.path() / "Goods5.dat";
    WriteFileBytes(target, "old");
    const std::vector<std::string> stale = {".Goods5.dat.31337-0.tmp", ".Goods5.dat.31338-12.tmp",
                                            "Goods5.dat.4242-3.tmp"};
    for (const std::string& name : stale)
    {
        WriteFileBytes(dir.path() / name, std::string(1000, 'x'));
        AgeDurableTestFile(dir.path() / name, 3600);
    }
    // Kept: newer than this run's start (another instance saving right now), not our pattern,
    // a temporary of another file, and entries that are not plain files.
    const std::vector<std::string> kept = {".Goods5.dat.31339-1.tmp", ".Goods5.dat.tmp",
                                           ".Goods5.dat.x-1.tmp", ".Sys2.daf.31337-0.tmp",
                                           "notes.txt"};
    for (const std::string& name : kept)
    {
        WriteFileBytes(dir.path() / name, "keep");
        if (name != ".Goods5.dat.31339-1.tmp")
            AgeDurableTestFile(dir.path() / name, 3600);
    }
    fs::create_directory(dir.path() / ".Goods5.dat.31340-0.tmp");
    AgeDurableTestFile(dir.path() / ".Goods5.dat.31340-0.tmp", 3600);
    fs::create_symlink(dir.path() / "notes.txt", dir.path() / ".Goods5.dat.31341-0.tmp");
    AgeDurableTestFile(dir.path() / ".Goods5.dat.31341-0.tmp", 3600);

    ASSERT_TRUE(pelvar::ReplaceFileContents(target.string(), "new", 3, pelvar::WriteMode::Durable));
    EXPECT_EQ("new", ReadFileBytes(target));

    std::set<std::string> expected(kept.begin(), kept.end());
    expected.insert({"Goods5.dat", ".Goods5.dat.31340-0.tmp", ".Goods5.dat.31341-0.tmp"});
    EXPECT_EQ(expected, EntriesOf(dir.path()));
    EXPECT_EQ("keep", ReadFileBytes(dir.path() / "notes.txt"));
}

// The sweep follows a link to the file it replaces: the temporaries lie beside the target.
TEST(DurableFile, StaleTemporariesBesideALinkedTargetGo)
{
    TempDir dir;
    fs::create_directory(dir.path() / "real");
    WriteFileBytes(dir.path() / "real" / "groups.dat", "old");
    fs::create_symlink(dir.path() / "real" / "groups.dat", dir.path() / "groups.dat");
    WriteFileBytes(dir.path() / "real" / ".groups.dat.777-0.tmp", "half");
    AgeDurableTestFile(dir.path() / "real" / ".groups.dat.777-0.tmp", 600);

    ASSERT_TRUE(pelvar::ReplaceFileContents((dir.path() / "groups.dat").string(), "new", 3,
                                            pelvar::WriteMode::Replace));
    EXPECT_EQ(std::set<std::string>{"groups.dat"}, EntriesOf(dir.path() / "real"));
    EXPECT_EQ("new", ReadFileBytes(dir.path() / "real" / "groups.dat"));
}

// Many files saved into one folder, as a skin is unpacked: each first save clears the stale
// temporaries of its own file only, and a folder removed and made again under the same path
// is looked at anew (what an earlier run left there goes too). New files take the permissions
// asked for, less the umask.
TEST(DurableFile, SavesIntoOneFolderAndIntoAFolderMadeAgain)
{
    TempDir dir;
    const fs::path folder = dir.path() / "blue";
    const auto fill = [&](const std::vector<std::string>& names)
    {
        fs::create_directories(folder);
        for (const std::string& name : names)
        {
            WriteFileBytes(folder / ("." + name + ".4242-0.tmp"), "half");
            AgeDurableTestFile(folder / ("." + name + ".4242-0.tmp"), 600);
        }
    };
    const std::vector<std::string> first = {"a.bmp", "b.bmp", "c.bmp"};
    fill(first);
    WriteFileBytes(folder / ".kept.bmp.4242-0.tmp", "other file");
    AgeDurableTestFile(folder / ".kept.bmp.4242-0.tmp", 600);
    for (const std::string& name : first)
        ASSERT_TRUE(pelvar::ReplaceFileContents((folder / name).string(), name.data(), name.size(),
                                                pelvar::WriteMode::Replace));
    EXPECT_EQ((std::set<std::string>{"a.bmp", "b.bmp", "c.bmp", ".kept.bmp.4242-0.tmp"}),
              EntriesOf(folder));

    fs::remove_all(folder);
    const std::vector<std::string> second = {"d.bmp", "e.bmp"};
    fill(second);
    const mode_t old = ::umask(027);
    for (const std::string& name : second)
        ASSERT_TRUE(pelvar::ReplaceFileContents((folder / name).string(), name.data(), name.size(),
                                                pelvar::WriteMode::Replace, 0666));
    ::umask(old);
    EXPECT_EQ((std::set<std::string>{"d.bmp", "e.bmp"}), EntriesOf(folder));
    EXPECT_EQ("e.bmp", ReadFileBytes(folder / "e.bmp"));
    struct stat st;
    ASSERT_EQ(0, ::stat((folder / "d.bmp").c_str(), &st));
    EXPECT_EQ(0640u, st.st_mode & 07777u);
}
