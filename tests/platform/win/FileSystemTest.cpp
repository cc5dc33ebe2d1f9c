/*
 * Exercises the Win32-style directory, attribute, delete, copy, move and find calls, and CFileFind
 * on top of a folder walk, against real files in a temporary folder. Calls under test get
 * backslash paths from P(), often in a different letter case, while setup and verification go
 * through std::filesystem with the exact spelling on disk. That split shows whether a call found
 * the existing entry or made a second one beside it. Steps inside a test build on the files left
 * by earlier steps, so their order matters.
 */
#include "platform/win/kernel/FileFind.h"
#include "platform/win/kernel/FileSystem.h"
#include "platform/win/kernel/Path.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fcntl.h>
#include <sys/stat.h>
#include <vector>

namespace fs = std::filesystem;

namespace
{

using testsupport::U8;

// GoogleTest builds a new fixture object for each test, so each one starts with its own empty
// folder and nothing carries over between tests.
class FileSystemTest : public ::testing::Test
{
protected:
    // A program path below the temporary folder.
    CString P(const char* rel) const { return m_root + rel; }
    // Takes a '/' path in the exact spelling on disk and bypasses the calls under test, so a wrong
    // case mapping there cannot hide itself here.
    std::string Read(const std::string& rel) const
    {
        return testsupport::ReadFileBytes(m_tmp.path() / rel);
    }
    void Write(const std::string& rel, const std::string& bytes) const
    {
        testsupport::WriteFileBytes(m_tmp.path() / rel, bytes);
    }

    // Must stay declared before m_root: members are initialised in declaration order, and m_root
    // is computed from this folder's path.
    testsupport::TempDir m_tmp;
    CString m_root = pelvar::ProgramPath(m_tmp.str());
};

// Has to be read straight after the failing call, since a later call may overwrite the thread's
// last error.
DWORD Error()
{
    return GetLastError();
}

} // namespace

TEST_F(FileSystemTest, DirectoriesAndTheirErrors)
{
    EXPECT_TRUE(CreateDirectory(P("One"), nullptr));
    EXPECT_FALSE(CreateDirectory(P("ONE"), nullptr));
    EXPECT_EQ(Error(), static_cast<DWORD>(ERROR_ALREADY_EXISTS)) << "another spelling is the same";
    EXPECT_FALSE(CreateDirectory(P("missing\\two"), nullptr));
    EXPECT_EQ(Error(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
    // Two rules at once: a trailing separator is accepted, and "one" leads into the existing
    // "One". The name passes as a narrow string but must appear on disk in UTF-8, which the next
    // line checks.
    EXPECT_TRUE(CreateDirectory(P("one\\数据\\"), nullptr));
    EXPECT_TRUE(fs::is_directory(m_tmp.path() / "One" / U8(u8"数据")));

    // Every folder up to the last separator; the file name after it is left alone.
    EXPECT_TRUE(MakeSureDirectoryPathExists(P("ONE\\a\\B/c\\file.txt")));
    EXPECT_TRUE(fs::is_directory(m_tmp.path() / "One" / "a" / "B" / "c"));
    EXPECT_FALSE(fs::exists(m_tmp.path() / "One" / "a" / "B" / "c" / "file.txt"));
    // With a trailing separator the last part counts as a folder too, so "d" is created; "one",
    // "A" and "b" resolve to One, a and B, which leaves "d" as the only new folder.
    EXPECT_TRUE(MakeSureDirectoryPathExists(P("one\\A\\b\\d\\")));
    EXPECT_TRUE(fs::is_directory(m_tmp.path() / "One" / "a" / "B" / "d")) << "existing spellings";
    EXPECT_FALSE(fs::exists(m_tmp.path() / "one"));
    // A plain file in the middle of a path cannot act as a folder, so creating "sub" below it has
    // to fail.
    Write("One/plain", "x");
    EXPECT_FALSE(MakeSureDirectoryPathExists(P("One\\plain\\sub\\")));

    // "a" still holds "B" here, and removal works on empty folders only.
    EXPECT_FALSE(RemoveDirectory(P("one\\a")));
    EXPECT_EQ(Error(), static_cast<DWORD>(ERROR_DIR_NOT_EMPTY));
    EXPECT_FALSE(RemoveDirectory(P("one\\plain")));
    EXPECT_EQ(Error(), static_cast<DWORD>(ERROR_DIRECTORY));
    EXPECT_TRUE(RemoveDirectory(P("one\\A\\b\\D")));
    EXPECT_FALSE(fs::exists(m_tmp.path() / "One" / "a" / "B" / "d"));

    // Compared for equality, not by mask: a folder reports just the directory bit and an ordinary
    // file just the archive bit.
    EXPECT_EQ(GetFileAttributes(P("one")), static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
    EXPECT_EQ(GetFileAttributes(P("one\\PLAIN")), static_cast<DWORD>(FILE_ATTRIBUTE_ARCHIVE));
    // The error tells which part is missing: the last name in an existing folder gives "file not
    // found", a missing parent folder gives "path not found".
    EXPECT_EQ(GetFileAttributes(P("one\\nothing")), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(Error(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(GetFileAttributes(P("none\\nothing")), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(Error(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
    EXPECT_TRUE(SetFileAttributes(P("one\\plain"), FILE_ATTRIBUTE_READONLY));
    EXPECT_TRUE(GetFileAttributes(P("one\\plain")) & FILE_ATTRIBUTE_READONLY);
    // Setting NORMAL replaces the earlier attributes, so it is the way to clear the read-only bit
    // again.
    EXPECT_TRUE(SetFileAttributes(P("one\\plain"), FILE_ATTRIBUTE_NORMAL));
    EXPECT_FALSE(GetFileAttributes(P("one\\plain")) & FILE_ATTRIBUTE_READONLY);
}

TEST_F(FileSystemTest, DeleteCopyAndMove)
{
    Write("a.txt", "alpha");
    Write("b.txt", "bravo");
    fs::create_directories(m_tmp.path() / "dir");

    EXPECT_FALSE(DeleteFile(P("nothing.txt")));
    EXPECT_EQ(Error(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_FALSE(DeleteFile(P("nodir\\nothing.txt")));
    EXPECT_EQ(Error(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
    EXPECT_FALSE(DeleteFile(P("dir")));
    EXPECT_EQ(Error(), static_cast<DWORD>(ERROR_ACCESS_DENIED));

    // The last argument TRUE means fail if the destination exists; dir\c.txt does not yet, so the
    // copy goes ahead, with A.TXT resolved to a.txt.
    EXPECT_TRUE(CopyFile(P("A.TXT"), P("dir\\c.txt"), TRUE));
    EXPECT_EQ(Read("dir/c.txt"), "alpha");
    EXPECT_EQ(fs::last_write_time(m_tmp.path() / "dir/c.txt"),
              fs::last_write_time(m_tmp.path() / "a.txt"))
        << "the copy keeps the last-write time";
    // DIR\C.TXT names the dir/c.txt made above. TRUE therefore refuses it, while FALSE overwrites
    // its contents and leaves its spelling alone.
    EXPECT_FALSE(CopyFile(P("b.txt"), P("DIR\\C.TXT"), TRUE));
    EXPECT_EQ(Error(), static_cast<DWORD>(ERROR_FILE_EXISTS));
    EXPECT_TRUE(CopyFile(P("b.txt"), P("DIR\\C.TXT"), FALSE));
    EXPECT_EQ(Read("dir/c.txt"), "bravo");
    EXPECT_FALSE(fs::exists(m_tmp.path() / "dir" / "C.TXT")) << "the existing file was written";
    EXPECT_FALSE(CopyFile(P("a.txt"), P("A.txt"), FALSE));
    EXPECT_EQ(Error(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    EXPECT_EQ(Read("a.txt"), "alpha") << "a copy onto itself must not empty the file";
    EXPECT_FALSE(CopyFile(P("dir"), P("dir2"), FALSE));

    EXPECT_FALSE(MoveFile(P("a.txt"), P("b.txt")));
    EXPECT_EQ(Error(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    // Without the replace flag the move onto b.txt was refused just before; with it, b.txt takes
    // over "alpha" and a.txt disappears.
    EXPECT_TRUE(MoveFileEx(P("a.txt"), P("B.TXT"), MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(Read("b.txt"), "alpha");
    EXPECT_FALSE(fs::exists(m_tmp.path() / "a.txt"));
    EXPECT_FALSE(MoveFileEx(P("b.txt"), P("dir"), MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(Error(), static_cast<DWORD>(ERROR_ACCESS_DENIED)) << "a folder is not replaced";

    // Another spelling of the same name renames it.
    EXPECT_TRUE(MoveFile(P("b.txt"), P("B.Txt")));
    // The destination resolves to the source itself, which must not count as an existing file in
    // the way. Both spellings are checked because a case-sensitive disk could hold the two side by
    // side.
    EXPECT_TRUE(fs::exists(m_tmp.path() / "B.Txt"));
    EXPECT_FALSE(fs::exists(m_tmp.path() / "b.txt"));

    // A folder moves with its contents; c.txt last received "bravo" from the overwriting copy
    // above.
    EXPECT_TRUE(MoveFile(P("dir"), P("数据")));
    EXPECT_EQ(Read(U8(u8"数据/c.txt")), "bravo");
    EXPECT_FALSE(MoveFile(P("nothing"), P("x")));
    EXPECT_EQ(Error(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST_F(FileSystemTest, FindFirstFileWildcards)
{
    Write("a.txt", "1");
    Write("B.TXT", "22");
    Write("readme", "333");
    Write(U8(u8"数据.dat"), "4444");
    fs::create_directories(m_tmp.path() / "sub");

    struct Case
    {
        const char* pattern;
        std::vector<const char*> names;
    } cases[] = {
        {"*", {".", "..", "a.txt", "B.TXT", "readme", "sub", "数据.dat"}},
        {"*.*", {".", "..", "a.txt", "B.TXT", "readme", "sub", "数据.dat"}},
        {"*.txt", {"a.txt", "B.TXT"}},
        {"?.TXT", {"a.txt", "B.TXT"}},
        {"b.*", {"B.TXT"}},
        {"readme.*", {"readme"}},
        {"re*me", {"readme"}},
        {"数据.*", {"数据.dat"}},
        {"??.dat", {"数据.dat"}},
        {"SUB", {"sub"}},
    };
    for (const Case& c : cases)
    {
        WIN32_FIND_DATA data;
        HANDLE h = FindFirstFile(P(c.pattern), &data);
        ASSERT_NE(h, INVALID_HANDLE_VALUE) << c.pattern;
        std::vector<CString> got;
        // FindFirstFile has already filled data with the first match, so the entry is taken before
        // asking for the next; a plain while loop would lose it.
        do
            got.push_back(data.cFileName);
        while (FindNextFile(h, &data));
        // Checked before FindClose, which could change the last error.
        EXPECT_EQ(Error(), static_cast<DWORD>(ERROR_NO_MORE_FILES));
        EXPECT_TRUE(FindClose(h));
        std::vector<CString> expected(c.names.begin(), c.names.end());
        EXPECT_EQ(got, expected) << c.pattern;
    }

    WIN32_FIND_DATA data;
    HANDLE h = FindFirstFile(P("数据.dat"), &data);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(data.nFileSizeLow, 4u);
    EXPECT_EQ(data.dwFileAttributes, static_cast<DWORD>(FILE_ATTRIBUTE_ARCHIVE));
    FindClose(h);
    h = FindFirstFile(P("SUB"), &data);
    EXPECT_EQ(data.dwFileAttributes, static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
    FindClose(h);

    // An existing folder without a match and a missing folder both return the invalid handle; only
    // the error code tells them apart.
    EXPECT_EQ(FindFirstFile(P("nothing*"), &data), INVALID_HANDLE_VALUE);
    EXPECT_EQ(Error(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(FindFirstFile(P("nodir\\*"), &data), INVALID_HANDLE_VALUE);
    EXPECT_EQ(Error(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
}

TEST_F(FileSystemTest, CFileFindWalksEntriesWithPathsAndTimes)
{
    Write("Dat/Goods5.dat", "12345");
    Write("Dat/Group2.dat", "12");
    fs::create_directories(m_tmp.path() / "Dat" / "old");
    // The first element is the access time, the second the modification time. A fixed value lets
    // the time read back below be compared exactly.
    const struct timespec times[2] = {{1709602215, 0}, {1709602215, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, (m_tmp.path() / "Dat/Goods5.dat").c_str(), times, 0), 0);

    CFileFind finder;
    // FindFile only starts the search. FindNextFile then loads an entry and returns whether
    // another follows, so the loop body must still handle the entry loaded by the call that
    // returns FALSE.
    BOOL working = finder.FindFile(P("dat\\*.*"));
    ASSERT_TRUE(working);
    // The root keeps the caller's spelling "dat" although the disk has "Dat", and the full paths
    // compared below are built on it.
    EXPECT_STREQ(finder.GetRoot(), m_root + "dat\\");
    std::vector<CString> files, folders;
    while (working)
    {
        working = finder.FindNextFile();
        if (finder.IsDots())
            continue;
        if (finder.IsDirectory())
        {
            folders.push_back(finder.GetFileName());
            continue;
        }
        files.push_back(finder.GetFilePath());
        if (finder.GetFileName() == "Goods5.dat")
        {
            EXPECT_EQ(finder.GetLength(), 5u);
            EXPECT_STREQ(finder.GetFileTitle(), "Goods5");
            CTime written;
            ASSERT_TRUE(finder.GetLastWriteTime(written));
            EXPECT_EQ(written.GetTime(), 1709602215);
            EXPECT_TRUE(finder.IsArchived());
        }
    }
    EXPECT_EQ(files,
              (std::vector<CString>{m_root + "dat\\Goods5.dat", m_root + "dat\\Group2.dat"}));
    EXPECT_EQ(folders, std::vector<CString>{"old"});
    EXPECT_FALSE(finder.FindNextFile()) << "stays at the end";

    EXPECT_FALSE(finder.FindFile(P("dat\\*.xml")));
    EXPECT_FALSE(finder.FindFile(P("nothing\\*")));
    // A failed search must not leave the name of an entry from the earlier walk behind.
    EXPECT_STREQ(finder.GetFileName(), "");
}
