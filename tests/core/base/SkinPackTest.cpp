// Skin packs: unpacking into the template folder, removal, and packs that try to write
// elsewhere or end early.
#include "core/base/SkinPack.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace
{

struct Entry
{
    std::string stored;
    std::string bytes;
    // The size written into the head; the length of bytes when negative.
    int64_t claimedSize = -1;
};

void PutUint32(std::string& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

std::string MakePack(const std::vector<Entry>& entries, int32_t count)
{
    std::string pack;
    PutUint32(pack, static_cast<uint32_t>(count));
    for (const Entry& e : entries)
    {
        std::string head = e.stored;
        head.resize(260, '\0');
        pack += head;
        PutUint32(pack, static_cast<uint32_t>(e.claimedSize < 0 ? e.bytes.size() : e.claimedSize));
        pack += e.bytes;
    }
    return pack;
}

std::string MakePack(const std::vector<Entry>& entries)
{
    return MakePack(entries, static_cast<int32_t>(entries.size()));
}

// Every regular file below a folder, as paths relative to it.
std::vector<std::string> FilesBelow(const fs::path& root)
{
    std::vector<std::string> files;
    if (!fs::exists(root))
        return files;
    for (const auto& item : fs::recursive_directory_iterator(root))
        if (item.is_regular_file())
            files.push_back(fs::relative(item.path(), root).generic_string());
    std::sort(files.begin(), files.end());
    return files;
}

class SkinPackTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SkinPack::RemoveUnpacked();
        SkinPack::SetWarningSink([this](const char* text) { m_warnings.push_back(text); });
        fs::create_directories(skin());
    }
    void TearDown() override
    {
        SkinPack::SetWarningSink(nullptr);
        SkinPack::RemoveUnpacked();
    }

    fs::path skin() const { return m_dir.path() / "program" / "Skin"; }
    CString Base(const char* pszTemplate) const
    {
        return CString((skin().string() + "\\").c_str()) + pszTemplate;
    }
    void WritePack(const char* pszTemplate, const std::string& bytes)
    {
        testsupport::WriteFileBytes(skin() / (std::string(pszTemplate) + ".skn"), bytes);
    }

    testsupport::TempDir m_dir;
    std::vector<std::string> m_warnings;
};

} // namespace

TEST_F(SkinPackTest, UnpacksEveryEntryBelowTheTemplateFolderCreatingFolders)
{
    WritePack("blue", MakePack({{"blue\\skin.ini", "[Color]\r\n"},
                                {"Skin\\blue\\image\\window\\theme.ini", "[Colours]\r\n"},
                                {"blue/image/btn.png", std::string("\x89PNG\0\1", 6)}}));
    const CString strResult = SkinPack::Unpack(Base("blue"), "skn");

    EXPECT_EQ(testsupport::ReadFileBytes(skin() / "blue" / "skin.ini"), "[Color]\r\n");
    EXPECT_EQ(testsupport::ReadFileBytes(skin() / "blue" / "image" / "window" / "theme.ini"),
              "[Colours]\r\n");
    EXPECT_EQ(testsupport::ReadFileBytes(skin() / "blue" / "image" / "btn.png"),
              std::string("\x89PNG\0\1", 6));
    EXPECT_EQ(strResult, Base("blue") + "/image");
    EXPECT_EQ(SkinPack::GetUnpackedFolder(), Base("blue") + "\\");
    EXPECT_TRUE(m_warnings.empty());
}

TEST_F(SkinPackTest, ASecondUnpackRemovesTheFirstFolderButKeepsPacksInside)
{
    WritePack("blue", MakePack({{"blue\\skin.ini", "b"}, {"blue\\image\\a.png", "a"}}));
    WritePack("black", MakePack({{"black\\skin.ini", "k"}}));
    SkinPack::Unpack(Base("blue"), "skn");
    testsupport::WriteFileBytes(skin() / "blue" / "keep" / "old.skn", "pack");

    SkinPack::Unpack(Base("black"), "skn");
    EXPECT_EQ(FilesBelow(skin() / "blue"), std::vector<std::string>{"keep/old.skn"});
    EXPECT_EQ(testsupport::ReadFileBytes(skin() / "black" / "skin.ini"), "k");
    // The packs beside the folders are never touched.
    EXPECT_TRUE(fs::exists(skin() / "blue.skn"));

    SkinPack::RemoveUnpacked();
    EXPECT_FALSE(fs::exists(skin() / "black"));
    EXPECT_TRUE(SkinPack::GetUnpackedFolder().IsEmpty());
}

// The folder's removal goes through links as entries of its own: a link in it to a folder
// elsewhere is removed, never what that folder holds.
TEST_F(SkinPackTest, RemovingTheFolderRemovesLinksNotWhatTheyPointAt)
{
    WritePack("blue", MakePack({{"blue\\skin.ini", "b"}, {"blue\\image\\a.png", "a"}}));
    WritePack("black", MakePack({{"black\\skin.ini", "k"}}));
    SkinPack::Unpack(Base("blue"), "skn");
    const fs::path outside = skin().parent_path() / "user-pictures";
    testsupport::WriteFileBytes(outside / "portrait.png", "mine");
    fs::create_directory_symlink(outside, skin() / "blue" / "image" / "linked");
    fs::create_symlink(outside / "portrait.png", skin() / "blue" / "portrait.png");

    SkinPack::Unpack(Base("black"), "skn");
    EXPECT_FALSE(fs::exists(skin() / "blue"));
    EXPECT_EQ(testsupport::ReadFileBytes(outside / "portrait.png"), "mine");
    SkinPack::RemoveUnpacked();
    EXPECT_FALSE(fs::exists(skin() / "black"));
}

TEST_F(SkinPackTest, AMissingPackSaysSoAndLeavesAnEarlierRunsFolder)
{
    testsupport::WriteFileBytes(skin() / "white" / "skin.ini", "earlier run");
    EXPECT_EQ(SkinPack::Unpack(Base("white"), "skn"), CString(SkinPack::kMissingPack));
    EXPECT_EQ(testsupport::ReadFileBytes(skin() / "white" / "skin.ini"), "earlier run");
    EXPECT_EQ(CString(SkinPack::kMissingPack), CString("skn文件路径错误"));
}

TEST_F(SkinPackTest, AFileThatCannotBeWrittenIsSkippedAndTheRestGoesOn)
{
    // "a" is written as a file, so "a\b.png" has no folder to go into.
    WritePack("blue",
              MakePack({{"blue\\a", "file"}, {"blue\\a\\b.png", "x"}, {"blue\\c.png", "c"}}));
    SkinPack::Unpack(Base("blue"), "skn");
    EXPECT_EQ(FilesBelow(skin() / "blue"), (std::vector<std::string>{"a", "c.png"}));
    ASSERT_EQ(m_warnings.size(), 1u);
    EXPECT_NE(m_warnings[0].find("cannot be written"), std::string::npos);
}

TEST_F(SkinPackTest, AFailedWriteLeavesTheFileOfAnEarlierRunWhole)
{
    // A run that ended without removing its folder left a whole file; this run's copy cannot
    // be written in full (the disk fills after a few bytes).
    testsupport::WriteFileBytes(skin() / "blue" / "skin.ini", "[Color]\r\nback=1\r\n");
    WritePack("blue", MakePack({{"blue\\skin.ini", "[Color]\r\nback=2\r\nfore=3\r\n"},
                                {"blue\\c.png", "c"}}));
    {
        testsupport::FileSizeLimit limit(8);
        ASSERT_TRUE(limit.Ok());
        SkinPack::Unpack(Base("blue"), "skn");
    }
    EXPECT_EQ(testsupport::ReadFileBytes(skin() / "blue" / "skin.ini"), "[Color]\r\nback=1\r\n");
    EXPECT_EQ(FilesBelow(skin() / "blue"), (std::vector<std::string>{"c.png", "skin.ini"}));
    ASSERT_EQ(m_warnings.size(), 1u);
    EXPECT_NE(m_warnings[0].find("cannot be written"), std::string::npos);
}

// Packs that try to write outside the template folder or end early: nothing lands outside,
// and each leaves one warning.
TEST_F(SkinPackTest, HostilePacksWriteNothingOutsideTheTemplateFolder)
{
    const std::string good = "ok";
    struct Case
    {
        const char* name;
        std::string pack;
        std::vector<std::string> inside; // files below Skin\blue afterwards
    };
    const std::string absolute = (m_dir.path() / "evil.txt").string();
    const Case cases[] = {
        {"parent folder in the rest",
         MakePack({{"blue\\..\\..\\evil.txt", "x"}, {"blue\\ok.png", good}}),
         {"ok.png"}},
        {"parent folder with slashes", MakePack({{"blue/../evil.txt", "x"}}), {}},
        {"parent folder deeper down", MakePack({{"blue\\image\\..\\..\\..\\evil.txt", "x"}}), {}},
        {"absolute path", MakePack({{absolute, "x"}}), {}},
        {"second root", MakePack({{"blue\\\\evil.txt", "x"}}), {}},
        {"drive", MakePack({{"blue\\C:\\evil.txt", "x"}}), {}},
        {"name inside a longer name", MakePack({{"blueevil.txt", "x"}}), {}},
        {"folder only", MakePack({{"blue\\image\\", "x"}}), {}},
        {"size past the end",
         MakePack({{"blue\\ok.png", good}, {"blue\\big.png", "abc", 1000}, {"blue\\no.png", "y"}}),
         {"ok.png"}},
        {"size near 4 GiB", MakePack({{"blue\\big.png", "abc", 0xFFFFFFF0LL}}), {}},
        {"count beyond the entries", MakePack({{"blue\\ok.png", good}}, 3), {"ok.png"}},
        {"cut inside a head",
         MakePack({{"blue\\ok.png", good}}, 2) + std::string(100, 'b'),
         {"ok.png"}},
        {"count -1", MakePack({{"blue\\no.png", "x"}}, -1), {}},
        {"count 0", MakePack({{"blue\\no.png", "x"}}, 0), {}},
        {"shorter than a count", std::string("\x01\x00", 2), {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_warnings.clear();
        WritePack("blue", c.pack);
        SkinPack::Unpack(Base("blue"), "skn");
        EXPECT_EQ(FilesBelow(skin() / "blue"), c.inside);
        // Outside the template folder there is the pack and nothing else.
        std::vector<std::string> all{"program/Skin/blue.skn"};
        for (const std::string& file : c.inside)
            all.push_back("program/Skin/blue/" + file);
        EXPECT_EQ(FilesBelow(m_dir.path()), all);
        EXPECT_EQ(m_warnings.size(), 1u);
        SkinPack::RemoveUnpacked();
    }
}

// A "SkinTemplate" setting names a folder inside "Skin", never a path.
TEST(SkinPackTemplate, OnlyPlainNamesAreUsed)
{
    const std::pair<const char*, const char*> cases[] = {
        {"black", "black"}, {"white", "white"}, {"", "blue"},
        {"..", "blue"},     {".", "blue"},      {"..\\x", "blue"},
        {"a/b", "blue"},    {"C:x", "blue"},    {"my skin", "my skin"},
    };
    for (const auto& [setting, chosen] : cases)
        EXPECT_EQ(SkinPack::ChooseTemplate(setting), CString(chosen)) << setting;
}

// The folder a clean unpacking wrote is kept aside when the skin changes or the program ends,
// and taken back, unwritten, while its pack and its files stay as they were.
namespace
{

// A second name for a file outside the skin folder: the file the folder holds later is the
// same file (not one written anew) exactly when it is this name's file.
struct Probe
{
    Probe(const fs::path& file, const fs::path& probe) : probe(probe)
    {
        fs::create_hard_link(file, probe);
    }
    bool SameFile(const fs::path& file) const
    {
        std::error_code ec;
        return fs::equivalent(file, probe, ec);
    }
    fs::path probe;
};

const std::vector<Entry> kBlueEntries = {{"blue\\skin.ini", "[Color]\r\nback=1\r\n"},
                                         {"blue\\image\\window\\theme.ini", "[Colours]\r\n"},
                                         {"blue\\image\\btn.png", std::string("\x89PNG\0\1", 6)}};
const std::vector<std::string> kBlueFiles = {"image/btn.png", "image/window/theme.ini", "skin.ini"};

} // namespace

TEST_F(SkinPackTest, AnUnchangedPacksFolderIsTakenBackUnwrittenAcrossSwitchesAndRuns)
{
    WritePack("blue", MakePack(kBlueEntries));
    WritePack("black", MakePack({{"black\\skin.ini", "k"}}));
    const CString strFirst = SkinPack::Unpack(Base("blue"), "skn");
    const fs::path theme = skin() / "blue" / "image" / "window" / "theme.ini";
    const Probe probe(theme, m_dir.path() / "theme-probe");

    // A switch leaves no "blue" folder in "Skin", as before.
    SkinPack::Unpack(Base("black"), "skn");
    EXPECT_FALSE(fs::exists(skin() / "blue"));
    EXPECT_EQ(SkinPack::Unpack(Base("blue"), "skn"), strFirst);
    EXPECT_FALSE(fs::exists(skin() / "black"));
    EXPECT_EQ(FilesBelow(skin() / "blue"), kBlueFiles);
    EXPECT_TRUE(probe.SameFile(theme));

    // The program's end leaves no folder either; the next run takes it back.
    SkinPack::RemoveUnpacked();
    EXPECT_FALSE(fs::exists(skin() / "blue"));
    EXPECT_EQ(SkinPack::Unpack(Base("blue"), "skn"), strFirst);
    EXPECT_TRUE(probe.SameFile(theme));
    EXPECT_EQ(testsupport::ReadFileBytes(skin() / "blue" / "skin.ini"), "[Color]\r\nback=1\r\n");

    // A run that ended without leaving the folder: it is used where it stands.
    SkinPack::RemoveUnpacked();
    SkinPack::Unpack(Base("blue"), "skn");
    const CString strKeptAway = SkinPack::GetUnpackedFolder();
    EXPECT_EQ(SkinPack::Unpack(Base("blue"), "skn"), strFirst);
    EXPECT_EQ(SkinPack::GetUnpackedFolder(), strKeptAway);
    EXPECT_TRUE(probe.SameFile(theme));
    EXPECT_TRUE(m_warnings.empty());
}

// Whatever happened to the pack, the kept folder or its record, the folder in use afterwards
// holds exactly the pack's files with the pack's bytes.
TEST_F(SkinPackTest, AChangedPackOrADamagedKeptFolderIsUnpackedAgain)
{
    const fs::path kept = skin() / ".kept" / "blue";
    const fs::path record = skin() / ".kept" / "blue.rec";
    struct Case
    {
        const char* name;
        std::function<void()> spoil; // runs while "blue" is kept aside
        std::string skinIni;         // skin.ini's bytes expected afterwards
    };
    const std::string original = "[Color]\r\nback=1\r\n";
    const Case cases[] = {
        {"the pack rewritten",
         [&]
         {
             std::vector<Entry> entries = kBlueEntries;
             entries[0].bytes = "[Color]\r\nback=2\r\n";
             WritePack("blue", MakePack(entries));
         },
         "[Color]\r\nback=2\r\n"},
        {"a file missing", [&] { fs::remove(kept / "image" / "btn.png"); }, original},
        {"a file cut", [&] { fs::resize_file(kept / "skin.ini", 3); }, original},
        {"a file changed in place, same size",
         [&]
         {
             // Past the file system's clock tick, as any edit by hand is.
             std::this_thread::sleep_for(std::chrono::milliseconds(20));
             std::fstream f(kept / "skin.ini", std::ios::in | std::ios::out | std::ios::binary);
             f.seekp(0);
             f.put('X');
         },
         original},
        {"a file added", [&] { testsupport::WriteFileBytes(kept / "extra", "x"); }, original},
        {"a file became a link",
         [&]
         {
             testsupport::WriteFileBytes(skin() / "elsewhere.png", "other");
             fs::remove(kept / "image" / "btn.png");
             fs::create_symlink(skin() / "elsewhere.png", kept / "image" / "btn.png");
         },
         original},
        {"the record cut",
         [&]
         {
             const std::string text = testsupport::ReadFileBytes(record);
             testsupport::WriteFileBytes(record, text.substr(0, text.size() / 2));
         },
         original},
        {"the record gone", [&] { fs::remove(record); }, original},
        {"the kept folder gone", [&] { fs::remove_all(kept); }, original},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        fs::remove_all(skin());
        fs::create_directories(skin());
        WritePack("blue", MakePack(kBlueEntries));
        SkinPack::Unpack(Base("blue"), "skn");
        SkinPack::RemoveUnpacked();
        ASSERT_TRUE(fs::exists(kept / "skin.ini"));
        c.spoil();

        SkinPack::Unpack(Base("blue"), "skn");
        EXPECT_EQ(FilesBelow(skin() / "blue"), kBlueFiles);
        EXPECT_EQ(testsupport::ReadFileBytes(skin() / "blue" / "skin.ini"), c.skinIni);
        EXPECT_EQ(testsupport::ReadFileBytes(skin() / "blue" / "image" / "btn.png"),
                  std::string("\x89PNG\0\1", 6));
        EXPECT_EQ(fs::symlink_status(skin() / "blue" / "image" / "btn.png").type(),
                  fs::file_type::regular);
        EXPECT_TRUE(fs::exists(skin() / "elsewhere.png") ==
                    (std::string(c.name) == "a file became a link"));
        SkinPack::RemoveUnpacked();
    }
    EXPECT_TRUE(m_warnings.empty());
}

// The folder in use changed while the program ran (a file edited by hand): at the switch it is
// removed as before instead of kept, and its pack is unpacked anew next time.
TEST_F(SkinPackTest, AFolderChangedWhileInUseIsNotKept)
{
    WritePack("blue", MakePack(kBlueEntries));
    WritePack("black", MakePack({{"black\\skin.ini", "k"}}));
    SkinPack::Unpack(Base("blue"), "skn");
    testsupport::WriteFileBytes(skin() / "blue" / "skin.ini", "[Color]\r\nback=9\r\n");
    SkinPack::Unpack(Base("black"), "skn");
    EXPECT_FALSE(fs::exists(skin() / "blue"));
    EXPECT_FALSE(fs::exists(skin() / ".kept" / "blue"));
    SkinPack::Unpack(Base("blue"), "skn");
    EXPECT_EQ(testsupport::ReadFileBytes(skin() / "blue" / "skin.ini"), "[Color]\r\nback=1\r\n");
}

// A pack with a complaint is unpacked as before but never kept: its folder goes at the end.
TEST_F(SkinPackTest, AnUnpackingWithAWarningIsNotKept)
{
    WritePack("blue", MakePack({{"blue\\ok.png", "ok"}, {"blue\\..\\evil.txt", "x"}}));
    SkinPack::Unpack(Base("blue"), "skn");
    EXPECT_EQ(FilesBelow(skin() / "blue"), std::vector<std::string>{"ok.png"});
    SkinPack::RemoveUnpacked();
    EXPECT_EQ(FilesBelow(m_dir.path()), std::vector<std::string>{"program/Skin/blue.skn"});
}
