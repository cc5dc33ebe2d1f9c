/*
 * Checks how Windows style paths in GBK, with backslashes and any letter case, are mapped to
 * native UTF-8 paths, and how the shell path, module, temporary and current folder functions
 * report them back. Most tests build a small tree in a temporary folder, take its program form
 * from ProgramPath and append the path under test. Two hazards recur: a GBK trail byte can equal
 * the backslash, and names on disk must be matched without regard to case. The module name
 * override and the current directory belong to the whole process, so the test that changes them
 * sets them again afterwards.
 */
#include "platform/win/kernel/FileSystem.h"
#include "platform/win/kernel/Path.h"
#include "platform/win/base/TextCodec.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

namespace fs = std::filesystem;

namespace
{

using testsupport::U8;

// A UTF-8 name as the disk holds it.
} // namespace

// Narrow literals in this file are GBK; "誠" is D5 5C, its trail byte the backslash.
TEST(Path, ResolvesEachComponentIgnoringCaseAndConvertsGbkNames)
{
    testsupport::TempDir tmp;
    const fs::path root = tmp.path();
    testsupport::WriteFileBytes(root / "Data" / "Config" / "Layout.xml", "x");
    testsupport::WriteFileBytes(root / U8(u8"数据") / "Sub" / "a.txt", "x");
    testsupport::WriteFileBytes(root / U8(u8"誠信") / "x.txt", "x");
    // Two folders that differ only in case need a case-sensitive file system. An exact match wins,
    // so "abc" stays "abc", while "Abc" matches neither exactly and resolves to "ABC".
    fs::create_directories(root / "both" / "ABC");
    fs::create_directories(root / "both" / "abc");
    const std::string base = tmp.str();
    const CString prog = pelvar::ProgramPath(base);

    // Components found on disk take the spelling of the disk. From the first missing one on, the
    // given spelling stays: "data\\missing\\Deep\\X" becomes "Data/missing/Deep/X". The "." and
    // ".." parts are kept, not folded away.
    struct Case
    {
        const char* program; // below the folder, GBK
        std::string native;  // below the folder, UTF-8
    } cases[] = {
        {"Data/Config/Layout.xml", "Data/Config/Layout.xml"},
        {"DATA\\config\\LAYOUT.XML", "Data/Config/Layout.xml"},
        {"data\\CONFIG\\new.txt", "Data/Config/new.txt"},
        {"data\\missing\\Deep\\X", "Data/missing/Deep/X"},
        {"Data\\", "Data/"},
        {"数据\\SUB\\A.TXT", U8(u8"数据/Sub/a.txt")},
        {"誠信\\X.TXT", U8(u8"誠信/x.txt")},
        {"both\\Abc", "both/ABC"},
        {"both\\abc", "both/abc"},
        {"Data\\.\\config\\..\\CONFIG", "Data/./Config/../Config"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pelvar::NativePath(prog + c.program), base + c.native) << c.program;

    EXPECT_EQ(pelvar::NativePath(""), "");
    EXPECT_EQ(pelvar::NativePath(static_cast<const char*>(nullptr)), "");
    EXPECT_EQ(pelvar::ResolveUtf8Path("relative\\x"), "relative/x");
    // The opposite direction: UTF-8 from the disk comes back as GBK, ready to be joined with the
    // narrow literals here.
    EXPECT_STREQ(pelvar::ProgramPath(base + U8(u8"数据/Sub")), prog + "数据/Sub");
}

TEST(Path, ShellPathFunctionsSkipGbkTrailBytes)
{
    // The edge cases are a dot in a folder name, which starts no extension, a closing separator,
    // which stays with the last name as "b/", and a file directly below the root, where removing
    // the name must leave "/".
    struct Case
    {
        const char* path;
        const char* fileName;
        const char* extension;
        const char* withoutSpec;
    } cases[] = {
        {"/a/b/c.txt", "c.txt", ".txt", "/a/b"},
        {"/a\\b\\c.txt", "c.txt", ".txt", "/a\\b"},
        {"/data/誠.txt", "誠.txt", ".txt", "/data"},
        {"/data/誠信", "誠信", "", "/data"},
        {"name.tar.gz", "name.tar.gz", ".gz", ""},
        {"/a.b/noext", "noext", "", "/a.b"},
        {"/a/b/", "b/", "", "/a/b"},
        {"/x", "x", "", "/"},
    };
    for (const Case& c : cases)
    {
        EXPECT_STREQ(PathFindFileName(c.path), c.fileName) << c.path;
        EXPECT_STREQ(PathFindExtension(c.path), c.extension) << c.path;
        char buf[MAX_PATH];
        // PathRemoveFileSpec cuts the string in place, so it needs a writable copy.
        strcpy(buf, c.path);
        EXPECT_TRUE(PathRemoveFileSpec(buf));
        EXPECT_STREQ(buf, c.withoutSpec) << c.path;
    }
    // Nothing can be removed from the bare root, and the return value says so.
    char root[MAX_PATH] = "/";
    EXPECT_FALSE(PathRemoveFileSpec(root));

    // The text ends in the bytes D5 5C. The first call must append a second 5C, and the next call
    // must see that one as a real separator and add nothing.
    char buf[MAX_PATH] = "/data/誠";
    ASSERT_NE(PathAddBackslash(buf), nullptr);
    EXPECT_STREQ(buf, "/data/誠\\") << "the trail byte does not count as an ending separator";
    PathAddBackslash(buf);
    EXPECT_STREQ(buf, "/data/誠\\");
    strcpy(buf, "/data/");
    PathAddBackslash(buf);
    EXPECT_STREQ(buf, "/data/");
    strcpy(buf, "/data/file.bak.txt");
    // Only the last extension goes, so ".bak" stays.
    PathRemoveExtension(buf);
    EXPECT_STREQ(buf, "/data/file.bak");
}

TEST(Path, ExistenceChecksResolveCase)
{
    testsupport::TempDir tmp;
    testsupport::WriteFileBytes(tmp.path() / "Skin" / "theme.ini", "x");
    const CString prog = pelvar::ProgramPath(tmp.str());
    EXPECT_TRUE(PathFileExists(prog + "skin\\THEME.ini"));
    EXPECT_TRUE(PathIsDirectory(prog + "SKIN"));
    EXPECT_FALSE(PathIsDirectory(prog + "SKIN\\theme.ini"));
    EXPECT_FALSE(PathFileExists(prog + "skin\\other.ini"));
    EXPECT_FALSE(PathFileExists(""));

    // The file is opened under another spelling and its content read, which proves that the
    // resolved path reaches the right file.
    FILE* f = pelvar::OpenStdFile(prog + "SKIN\\Theme.INI", "rb");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(fgetc(f), 'x');
    fclose(f);
    EXPECT_EQ(pelvar::OpenStdFile(prog + "nofolder\\x", "rb"), nullptr);
    // The missing folder is reported, not just the missing file. The error is read straight after
    // the failed call, before another call can replace it.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
}

TEST(Path, SystemFoldersAreNativeAbsolutePaths)
{
    char buf[MAX_PATH];
    const DWORD n = GetModuleFileName(nullptr, buf, MAX_PATH);
    ASSERT_GT(n, 0u);
    EXPECT_EQ(n, strlen(buf));
    EXPECT_EQ(buf[0], '/');
    // This is the name of the test executable, so renaming the build target means changing this
    // line too.
    EXPECT_STREQ(PathFindFileName(buf), "test_platform_win");

    char small[8];
    // A cut name returns the full buffer size, 8, instead of a length, and leaves 7 characters and
    // the terminator.
    EXPECT_EQ(GetModuleFileName(nullptr, small, sizeof small), sizeof small);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(strlen(small), sizeof small - 1) << "cut and terminated";

    pelvar::SetModuleFileNameOverride(U8(u8"/opt/程序/UbPelvar"));
    GetModuleFileName(nullptr, buf, MAX_PATH);
    EXPECT_STREQ(buf, "/opt/程序/UbPelvar") << "in GBK";
    pelvar::SetModuleFileNameOverride("");

    // With no buffer the result counts the terminator, on success it does not. For "/tmp/" that
    // would be 6 and then 5, with the closing slash at index 4, which is needed - 2.
    const DWORD needed = GetTempPath(0, nullptr);
    ASSERT_GT(needed, 1u);
    ASSERT_EQ(GetTempPath(MAX_PATH, buf), needed - 1);
    EXPECT_EQ(buf[needed - 2], '/');

    testsupport::TempDir tmp;
    char before[MAX_PATH];
    // Remembered so that the last line can leave the temporary folder again; later tests would
    // otherwise start inside it.
    ASSERT_GT(GetCurrentDirectory(MAX_PATH, before), 0u);
    const CString prog = pelvar::ProgramPath(tmp.str());
    ASSERT_TRUE(CreateDirectory(prog + "Work", nullptr));
    // Entered as "WORK" but created as "Work"; the name reported below must be the one on disk.
    ASSERT_TRUE(SetCurrentDirectory(prog + "WORK"));
    const DWORD length = GetCurrentDirectory(MAX_PATH, buf);
    EXPECT_EQ(length, strlen(buf));
    EXPECT_STREQ(PathFindFileName(buf), "Work");
    EXPECT_EQ(GetCurrentDirectory(2, buf), length + 1) << "too small: the size needed";
    ASSERT_TRUE(SetCurrentDirectory(before));
}
