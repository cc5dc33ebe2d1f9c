/*
 * Checks CFile and CStdioFile against real files: how opening fails, how the position and length
 * move, what the open modes do to existing contents, and how lines are read and written. Files are
 * prepared and verified with plain byte helpers, so a test compares what the class reports with
 * what is really on disk. CFile reports errors in two ways, by a return value with a filled
 * CFileException or by throwing a pointer to one, and both are covered.
 */
#include "platform/win/kernel/File.h"
#include "platform/win/kernel/Path.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace
{

// Each test runs in a new temporary folder; P() gives program paths for the classes under test,
// while Read() and Write() use exact on-disk names.
class FileTest : public ::testing::Test
{
protected:
    CString P(const char* rel) const { return m_root + rel; }
    std::string Read(const std::string& rel) const
    {
        return testsupport::ReadFileBytes(m_tmp.path() / rel);
    }
    void Write(const std::string& rel, const std::string& bytes) const
    {
        testsupport::WriteFileBytes(m_tmp.path() / rel, bytes);
    }

    // Declared before m_root because m_root's initialiser reads it.
    testsupport::TempDir m_tmp;
    CString m_root = pelvar::ProgramPath(m_tmp.str());
};

// Runs fn and returns the cause of the CFileException it throws (-1: none thrown).
template <class Fn> int CauseOf(Fn fn)
{
    try
    {
        fn();
    }
    catch (CFileException* e)
    {
        // The cause is copied first because Delete() frees the exception, which is caught by
        // pointer and belongs to the handler.
        const int cause = e->m_cause;
        e->Delete();
        return cause;
    }
    return -1;
}

} // namespace

TEST_F(FileTest, OpenFailuresReportTheirCause)
{
    fs::create_directories(m_tmp.path() / "Folder");
    // Each row pairs the portable cause with the system error behind it. Opening a folder as a
    // file is "access denied", and an empty path is a bad path, not a missing file.
    struct Case
    {
        const char* path;
        UINT flags;
        int cause;
        LONG osError;
    } cases[] = {
        {"missing.dat", CFile::modeRead, CFileException::fileNotFound, ERROR_FILE_NOT_FOUND},
        {"nodir\\x.dat", CFile::modeCreate | CFile::modeWrite, CFileException::badPath,
         ERROR_PATH_NOT_FOUND},
        {"folder", CFile::modeRead, CFileException::accessDenied, ERROR_ACCESS_DENIED},
        {"", CFile::modeRead, CFileException::badPath, ERROR_PATH_NOT_FOUND},
    };
    for (const Case& c : cases)
    {
        CFile f;
        CFileException e;
        // The empty case must bypass P(), which would turn "" into the temporary folder itself and
        // test something else.
        EXPECT_FALSE(f.Open(*c.path ? P(c.path) : CString(), c.flags, &e)) << c.path;
        EXPECT_EQ(e.m_cause, c.cause) << c.path;
        EXPECT_EQ(e.m_lOsError, c.osError) << c.path;
        EXPECT_EQ(f.m_hFile, CFile::hFileNull);
    }

    // The constructor has no return value to report failure with, so it throws where Open returns
    // FALSE.
    EXPECT_EQ(CauseOf([&] { CFile f(P("missing.dat"), CFile::modeRead); }),
              CFileException::fileNotFound);
    try
    {
        CFile f(P("missing.dat"), CFile::modeRead | CFile::shareDenyWrite);
        FAIL() << "no exception";
    }
    catch (CFileException* e)
    {
        char text[256];
        EXPECT_TRUE(e->GetErrorMessage(text, sizeof text));
        EXPECT_NE(strstr(text, "missing.dat"), nullptr) << text;
        EXPECT_STREQ(e->m_strFileName, P("missing.dat"));
        e->Delete();
    }
}

TEST_F(FileTest, ReadPastTheEndSeekAndSetLength)
{
    CFile f;
    ASSERT_TRUE(
        f.Open(P("data.bin"), CFile::modeCreate | CFile::modeReadWrite | CFile::typeBinary));
    f.Write("0123456789", 10);
    EXPECT_EQ(f.GetLength(), 10u);
    EXPECT_EQ(f.GetPosition(), 10u);

    f.SeekToBegin();
    char buf[32] = {};
    EXPECT_EQ(f.Read(buf, 20), 10u) << "a read past the end returns what there is";
    EXPECT_EQ(std::string(buf, 10), "0123456789");
    EXPECT_EQ(f.Read(buf, 20), 0u);

    // Position trace: the length is 10, so -3 from the end is 7; reading "78" moves to 9, and -4
    // from there gives 5. That 5 is what the failed seek below must leave untouched.
    EXPECT_EQ(f.Seek(-3, CFile::end), 7u);
    EXPECT_EQ(f.Read(buf, 2), 2u);
    EXPECT_EQ(std::string(buf, 2), "78");
    EXPECT_EQ(f.Seek(-4, CFile::current), 5u);
    EXPECT_EQ(CauseOf([&] { f.Seek(-1, CFile::begin); }), CFileException::badSeek);
    EXPECT_EQ(f.GetPosition(), 5u) << "a failed seek does not move";

    // Past the end: the gap reads back as zeros.
    EXPECT_EQ(f.Seek(4, CFile::end), 14u);
    f.Write("X", 1);
    EXPECT_EQ(f.GetLength(), 15u);
    // The length 15 is given explicitly because a string built from the literal alone would stop
    // at the first zero byte. The file is still open, so the write must already be visible to
    // another reader.
    EXPECT_EQ(Read("data.bin"), std::string("0123456789\0\0\0\0X", 15));

    // Shrinking to 4 drops "456789" for good: growing to 6 again brings back two zero bytes, not
    // "45".
    f.SetLength(4);
    EXPECT_EQ(f.GetLength(), 4u);
    f.SetLength(6);
    EXPECT_EQ(Read("data.bin"), std::string("0123\0\0", 6));
    EXPECT_EQ(f.SeekToEnd(), 6u);
    f.Flush();
    f.Close();
    EXPECT_EQ(f.m_hFile, CFile::hFileNull);
}

TEST_F(FileTest, CreateTruncateKeepAndAccessModes)
{
    Write("keep.txt", "original");
    {
        // modeCreate alone would empty the file; modeNoTruncate keeps its 8 bytes. Writing starts
        // at offset 0, so without SeekToEnd the "+" would replace the "o". The block closes the
        // file before it is read back.
        CFile f(P("KEEP.TXT"), CFile::modeCreate | CFile::modeNoTruncate | CFile::modeWrite);
        EXPECT_EQ(f.GetLength(), 8u);
        f.SeekToEnd();
        f.Write("+", 1);
    }
    EXPECT_EQ(Read("keep.txt"), "original+");
    EXPECT_FALSE(fs::exists(m_tmp.path() / "KEEP.TXT")) << "the existing spelling was opened";
    {
        CFile f(P("keep.txt"), CFile::modeCreate | CFile::modeWrite);
        EXPECT_EQ(f.GetLength(), 0u);
    }
    EXPECT_EQ(Read("keep.txt"), "");

    Write("ro.txt", "abc");
    CFile f(P("ro.txt"), CFile::modeRead | CFile::shareDenyNone);
    EXPECT_EQ(CauseOf([&] { f.Write("x", 1); }), CFileException::accessDenied);
    EXPECT_STREQ(f.GetFileName(), "ro.txt");
    EXPECT_STREQ(f.GetFileTitle(), "ro");
    EXPECT_STREQ(f.GetFilePath(), P("ro.txt"));

    CFileStatus status;
    // Asked for as RO.TXT, the status still reports the spelling found on disk.
    ASSERT_TRUE(CFile::GetStatus(P("RO.TXT"), status));
    EXPECT_EQ(status.m_size, 3u);
    EXPECT_EQ(status.m_attribute & CFile::directory, 0);
    EXPECT_STREQ(status.m_szFullName, m_root + "ro.txt");
    EXPECT_FALSE(CFile::GetStatus(P("none.txt"), status));

    // f is still open on ro.txt here, so the rename has to work while a reader holds the file.
    CFile::Rename(P("ro.txt"), P("moved.txt"));
    EXPECT_EQ(Read("moved.txt"), "abc");
    EXPECT_EQ(CauseOf([&] { CFile::Rename(P("ro.txt"), P("x.txt")); }),
              CFileException::fileNotFound);
    CFile::Remove(P("MOVED.TXT"));
    EXPECT_FALSE(fs::exists(m_tmp.path() / "moved.txt"));
    EXPECT_EQ(CauseOf([&] { CFile::Remove(P("moved.txt")); }), CFileException::fileNotFound);
}

TEST_F(FileTest, StdioFileLinesEndAtNewlineAndDropCarriageReturn)
{
    // Covers both line endings, an empty line and a last line without a newline, which still
    // counts as a line.
    Write("lines.txt", "first\r\nsecond\n\nlast line without end");
    CStdioFile f;
    ASSERT_TRUE(f.Open(P("lines.txt"), CFile::modeRead | CFile::typeText));
    CString line;
    std::vector<CString> lines;
    while (f.ReadString(line))
        lines.push_back(line);
    EXPECT_EQ(lines, (std::vector<CString>{"first", "second", "", "last line without end"}));
    // At the end the call returns FALSE and clears the string, so no earlier line lingers in it.
    EXPECT_FALSE(f.ReadString(line));
    EXPECT_TRUE(line.IsEmpty());

    // The buffer form keeps the '\n'; text mode turns "\r\n" into "\n", binary mode does not.
    char buf[8];
    f.SeekToBegin();
    EXPECT_STREQ(f.ReadString(buf, sizeof buf), "first\n");
    // A size of 4 leaves room for three characters and the terminator; the rest of the line,
    // "ond\n", comes with the next call.
    EXPECT_STREQ(f.ReadString(buf, 4), "sec") << "cut at the buffer size";
    EXPECT_STREQ(f.ReadString(buf, sizeof buf), "ond\n");
    f.Close();

    CStdioFile bin(P("lines.txt"), CFile::modeRead | CFile::typeBinary);
    // "first\r\n" is seven characters, which with the terminator just fills the 8-byte buffer.
    EXPECT_STREQ(bin.ReadString(buf, sizeof buf), "first\r\n");
    bin.Seek(-5, CFile::end);
    EXPECT_STREQ(bin.ReadString(buf, sizeof buf), "t end");
    EXPECT_EQ(bin.ReadString(buf, sizeof buf), nullptr);
}

TEST_F(FileTest, StdioFileWritesBytesAsGiven)
{
    {
        // The block matters: leaving it destroys the file object, which flushes its buffer before
        // the bytes are read from disk.
        CStdioFile f(P("out.txt"), CFile::modeCreate | CFile::modeWrite | CFile::typeText);
        f.WriteString("数据\n");
        f.WriteString("a\r\nb");
        f.Write("!", 1);
        // Four GBK bytes and a newline make 5, "a\r\nb" adds 4 and "!" adds 1. Text mode does not
        // expand "\n" here, or the count would be higher.
        EXPECT_EQ(f.GetLength(), 10u) << "GetLength sees buffered bytes";
    }
    EXPECT_EQ(Read("out.txt"), std::string("\xCA\xFD\xBE\xDD\na\r\nb!"));

    CStdioFile f(P("out.txt"), CFile::modeReadWrite);
    CString line;
    ASSERT_TRUE(f.ReadString(line));
    EXPECT_STREQ(line, "数据");
    // The first line takes 5 bytes, so the position is that of the next unread byte, however far
    // the stream has buffered ahead; the Read below must start there.
    EXPECT_EQ(f.GetPosition(), 5u);
    char c;
    EXPECT_EQ(f.Read(&c, 1), 1u);
    EXPECT_EQ(c, 'a');
}
