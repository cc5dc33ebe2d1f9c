/*
 * Exercises CBuffer as a byte queue: fields are appended at the end and taken from the front, and
 * the length counts just the bytes not read yet. Byte images pin the stored layout, round trips
 * pin the read side, and failure cases check that a thrown int code leaves the unread bytes as
 * they were. The file tests store those bytes and load them back, also with several threads
 * writing one path. Within a case the order of calls matters, since reads, skips and deletes shift
 * what the next call sees.
 */
#include "platform/wqc/Buffer.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <thread>
#include <vector>
#include <cstring>
#include <functional>
#include <limits>
#include <string>

namespace
{

// Copies the unread bytes without consuming them. The length is passed because the data may hold
// zero bytes, where a plain C string would end.
std::string Bytes(const CBuffer& b)
{
    return std::string(reinterpret_cast<const char*>(b.GetBuffer()), b.GetBufferLen());
}

// Runs f, which must throw an int; returns the code (0 when nothing was thrown).
template <typename F> int ThrownCode(F f)
{
    try
    {
        f();
    }
    catch (int code)
    {
        return code;
    }
    return 0;
}

} // namespace

// The fields take 1 + 2 + 4 + 8 + 4 = 19 bytes with no padding between them.
TEST(Buffer, NumbersAreLittleEndianFieldByField)
{
    CBuffer b;
    b.WriteChar(0x1AB); // only the low byte
    b.WriteShort(-2);
    b.WriteInt(0x01020304);
    b.WriteInt64(0x0102030405060708LL);
    b.WriteXInt(XInt32(5));
    EXPECT_EQ(Bytes(b), std::string("\xAB\xFE\xFF\x04\x03\x02\x01\x08\x07\x06\x05\x04\x03\x02\x01"
                                    "\x05\x00\x00\x00",
                                    19));
}

// Reads must follow the order of the writes, as the stream carries no type marks. The 51 bytes
// written exceed the first size of 16, so the storage grows while keeping earlier fields.
TEST(Buffer, EveryTypeRoundTrips)
{
    CBuffer b(16, TRUE); // grows past its first size
    const unsigned char raw[5] = {0, 1, 0xff, 0x80, 0x7f};
    b.WriteChar(-128);
    b.WriteChar(255);
    b.WriteShort(std::numeric_limits<short>::min());
    b.WriteShort(65535);
    b.WriteInt(std::numeric_limits<INT32>::min());
    b.WriteInt(-1);
    b.WriteInt64(std::numeric_limits<INT64>::max());
    b.WriteFloat(-1.5f);
    b.WriteDouble(3.141592653589793);
    b.WriteDouble(std::numeric_limits<double>::quiet_NaN());
    // Packing drops low bits: 12345678901 needs exponent 2 and is held as 48225308 * 256 =
    // 12345678848, so the check below compares raw words, not the original number.
    b.WriteXInt(XInt32(12345678901LL));
    b.Write(raw, sizeof raw);
    b.Write(nullptr, 0);
    EXPECT_EQ(b.GetBufferLen(), 1u + 1 + 2 + 2 + 4 + 4 + 8 + 4 + 8 + 8 + 4 + 5);

    EXPECT_EQ(b.ReadChar(), -128);
    EXPECT_EQ(b.ReadByte(), 255);
    EXPECT_EQ(b.ReadShort(), std::numeric_limits<short>::min());
    EXPECT_EQ(b.ReadWord(), 65535);
    EXPECT_EQ(b.ReadInt(), std::numeric_limits<INT32>::min());
    EXPECT_EQ(b.ReadDWord(), 0xFFFFFFFFu);
    EXPECT_EQ(b.ReadInt64(), std::numeric_limits<INT64>::max());
    EXPECT_EQ(b.ReadFloat(), -1.5f);
    EXPECT_EQ(b.ReadDouble(), 3.141592653589793);
    // NaN compares unequal to itself, so EXPECT_EQ would fail even on a correct round trip.
    EXPECT_TRUE(std::isnan(b.ReadDouble()));
    EXPECT_EQ(b.ReadXInt().GetRawData(), XInt32(12345678901LL).GetRawData());
    unsigned char back[5] = {};
    b.Read(back, sizeof back);
    EXPECT_EQ(std::memcmp(back, raw, sizeof raw), 0);
    EXPECT_EQ(b.GetBufferLen(), 0u);
}

// The buffer holds three bytes and each call in the table asks for 4 or 8. One buffer can serve
// the whole table just because a failed read takes nothing; otherwise later cases would start with
// fewer than 3 bytes.
TEST(Buffer, OverReadThrowsPastEndAndKeepsThePosition)
{
    CBuffer b;
    b.WriteShort(0x1234);
    b.WriteChar(0x56);

    struct Case
    {
        const char* what;
        std::function<void(CBuffer&)> read;
    };
    const Case cases[] = {
        {"ReadInt", [](CBuffer& x) { x.ReadInt(); }},
        {"ReadXInt", [](CBuffer& x) { x.ReadXInt(); }},
        {"ReadInt64", [](CBuffer& x) { x.ReadInt64(); }},
        {"ReadDouble", [](CBuffer& x) { x.ReadDouble(); }},
        {"Read 4",
         [](CBuffer& x)
         {
             char t[4];
             x.Read(t, 4);
         }},
        {"SkipData 4", [](CBuffer& x) { x.SkipData(4); }},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(ThrownCode([&] { c.read(b); }), CBuffer::ErrPastEnd) << c.what;
        EXPECT_EQ(b.GetBufferLen(), 3u) << c.what << " must not move the read position";
    }
    // What is there can still be read after the failures.
    EXPECT_EQ(b.ReadShort(), 0x1234);
    EXPECT_EQ(b.ReadChar(), 0x56);
    EXPECT_EQ(ThrownCode([&] { b.ReadChar(); }), CBuffer::ErrPastEnd);
    EXPECT_EQ(b.GetBufferLen(), 0u);
    EXPECT_EQ(ThrownCode([&] { b.SkipData(0); }), 0) << "skipping nothing at the end is fine";
}

// A count can be written first and filled in later. Offsets run from the first unread byte, so +4
// is the placeholder only before the first ReadInt; afterwards the same offset would hit the 3.
TEST(Buffer, GetBufferShowsUnreadBytesAndCanBePatched)
{
    CBuffer b;
    b.WriteInt(1);
    b.WriteInt(0); // placeholder count
    b.WriteInt(3);
    const INT32 count = 42;
    std::memcpy(b.GetBuffer() + 4, &count, 4);
    EXPECT_EQ(b.ReadInt(), 1);
    EXPECT_EQ(b.GetBufferLen(), 8u);
    EXPECT_EQ(b.ReadInt(), 42);
    b.SkipData(4);
    EXPECT_EQ(b.GetBufferLen(), 0u);
}

// Of the bytes 0 to 9 the skip removes 0 and 1, and Delete(3) removes 2, 3 and 4, leaving 5 to 9.
// Delete returns how many bytes it dropped, capped at what is unread, whereas SkipData throws when
// asked for too much.
TEST(Buffer, DeleteDropsUnreadBytesFromTheFront)
{
    CBuffer b;
    for (int i = 0; i < 10; ++i)
        b.WriteChar(i);
    b.SkipData(2);
    EXPECT_EQ(b.Delete(3), 3u);
    EXPECT_EQ(b.GetBufferLen(), 5u);
    EXPECT_EQ(b.ReadChar(), 5);
    b.WriteChar(10); // appends behind what is left
    EXPECT_EQ(Bytes(b), std::string("\x06\x07\x08\x09\x0a"));
    EXPECT_EQ(b.Delete(100), 5u) << "never drops more than is there";
    EXPECT_EQ(b.GetBufferLen(), 0u);
    EXPECT_EQ(b.Delete(1), 0u);
}

TEST(Buffer, FixedSizeBufferRefusesWritesBeyondItsSize)
{
    CBuffer b;
    // With 4 of 6 bytes used, a second int would need 8 and is refused, while a short fits
    // exactly. Reading the first int leaves 2 unread bytes, so another int fits: 2 + 4 = 6.
    b.Initialize(6, FALSE);
    b.WriteInt(1);
    EXPECT_EQ(ThrownCode([&] { b.WriteInt(2); }), CBuffer::ErrPastEnd);
    EXPECT_EQ(b.GetBufferLen(), 4u) << "a refused write adds nothing";
    b.WriteShort(2);
    EXPECT_EQ(b.ReadInt(), 1);
    b.WriteInt(3); // the read bytes make room
    EXPECT_EQ(b.ReadShort(), 2);
    EXPECT_EQ(b.ReadInt(), 3);

    b.Initialize(4, TRUE);
    for (int i = 0; i < 1000; ++i)
        b.WriteInt(i);
    EXPECT_EQ(b.GetBufferLen(), 4000u);
}

// Appending the buffer's own unread bytes: both the growing and the compacting write must copy
// them before the storage moves.
TEST(Buffer, WritingItsOwnBytesAppendsACopy)
{
    // The source pointer lies inside the buffer's own storage. Appending 16 bytes to themselves
    // gives 32, the same four ints twice, hence i % 4.
    CBuffer grow(4, TRUE);
    for (int i = 0; i < 4; ++i)
        grow.WriteInt(0x01020304 + i);
    grow.Write(grow.GetBuffer(), grow.GetBufferLen());
    ASSERT_EQ(grow.GetBufferLen(), 32u);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(grow.ReadInt(), 0x01020304 + i % 4);

    // After the first read, 8 and 9 are unread but still sit at the end of the 12 bytes. The new
    // int fits once they slide to the front, so the source at offset 4 is itself on the move; the
    // result must be 8, 9, 9.
    CBuffer fixed(12, FALSE);
    fixed.WriteInt(7);
    fixed.WriteInt(8);
    fixed.WriteInt(9);
    EXPECT_EQ(fixed.ReadInt(), 7); // one dead int at the front: room for one more
    fixed.Write(fixed.GetBuffer() + 4, 4);
    EXPECT_EQ(fixed.ReadInt(), 8);
    EXPECT_EQ(fixed.ReadInt(), 9);
    EXPECT_EQ(fixed.ReadInt(), 9);
}

TEST(Buffer, WholeFileWriteAndRead)
{
    testsupport::TempDir dir;
    const std::string path = dir.str() + "data.bin";
    CBuffer out(4096, TRUE);
    out.WriteInt(7);
    out.WriteInt(8);
    out.ReadInt(); // only the unread bytes are stored
    ASSERT_TRUE(out.FileWrite(path.c_str()));
    EXPECT_EQ(testsupport::ReadFileBytes(path), std::string("\x08\0\0\0", 4));

    CBuffer in(4096, TRUE);
    in.WriteInt(99); // replaced by the file
    ASSERT_TRUE(in.FileRead(path.c_str()));
    EXPECT_EQ(in.GetBufferLen(), 4u);
    EXPECT_EQ(in.ReadInt(), 8);

    // Rewriting replaces the old content whole, and leaves no temporary file behind.
    CBuffer shorter;
    shorter.WriteChar(1);
    ASSERT_TRUE(shorter.FileWrite(path.c_str()));
    EXPECT_EQ(testsupport::ReadFileBytes(path), std::string("\x01"));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                            std::filesystem::directory_iterator()),
              1);

    EXPECT_FALSE(in.FileRead((dir.str() + "missing.bin").c_str()));
    EXPECT_EQ(in.GetBufferLen(), 0u) << "a missing file reads as empty";
    EXPECT_FALSE(in.FileRead(dir.str().c_str())) << "a folder is no file";
    EXPECT_FALSE(out.FileWrite((dir.str() + "no/such/folder/x.bin").c_str()));

    // An empty buffer still makes a file, and reading it succeeds with length 0. The return value
    // tells an empty file from a missing one, as both leave the buffer empty.
    CBuffer empty;
    ASSERT_TRUE(empty.FileWrite(path.c_str()));
    ASSERT_TRUE(in.FileRead(path.c_str()));
    EXPECT_EQ(in.GetBufferLen(), 0u);
}

// Writers of one file at the same time (the program's threads, or two programs): each write
// goes through a temporary of its own, so every write succeeds and the file ends as one of
// them, whole; durable writes keep a link a link and leave no temporary either.
TEST(Buffer, ConcurrentAndDurableWrites)
{
    testsupport::TempDir dir;
    const std::string path = dir.str() + "shared.bin";
    constexpr int kWriters = 6;
    constexpr int kRounds = 40;
    constexpr size_t kSize = 64 * 1024;
    std::atomic<int> failed{0};
    std::vector<std::thread> writers;
    for (int w = 0; w < kWriters; ++w)
        writers.emplace_back(
            [&, w]
            {
                // Each thread writes one letter of its own, so a file mixed from two writers would
                // show two letters. FileWrite does not use up the bytes, which lets one buffer
                // serve all 40 rounds.
                CBuffer data(kSize, TRUE);
                const std::string bytes(kSize, static_cast<char>('a' + w));
                data.Write(bytes.data(), static_cast<UINT>(bytes.size()));
                // Odd rounds write durably and even rounds do not, so both kinds compete for the
                // same path.
                for (int i = 0; i < kRounds; ++i)
                    if (!data.FileWrite(path.c_str(), (i & 1) ? TRUE : FALSE))
                        ++failed;
            });
    for (std::thread& t : writers)
        t.join();
    EXPECT_EQ(0, failed.load());
    const std::string last = testsupport::ReadFileBytes(path);
    ASSERT_EQ(kSize, last.size());
    EXPECT_EQ(std::string(kSize, last[0]), last);
    EXPECT_EQ(1, std::distance(std::filesystem::directory_iterator(dir.path()),
                               std::filesystem::directory_iterator()));

    std::filesystem::create_directory(dir.path() / "real");
    const std::filesystem::path link = dir.path() / "link.bin";
    // The target does not exist yet, so the write has to create it through the link. Replacing the
    // link by a plain file would fail the is_symlink check.
    std::filesystem::create_symlink(dir.path() / "real" / "target.bin", link);
    CBuffer one;
    one.WriteChar(5);
    ASSERT_TRUE(one.FileWrite(link.c_str(), TRUE));
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(std::string("\x05"),
              testsupport::ReadFileBytes((dir.path() / "real" / "target.bin").string()));
    EXPECT_EQ(1, std::distance(std::filesystem::directory_iterator(dir.path() / "real"),
                               std::filesystem::directory_iterator()));
}

// Counts are bytes, not characters: 中 is two GBK bytes, so its count is 2. WriteString uses a
// 2-byte count here and WriteStringLong a 4-byte one, giving 2 + 4 + 4 + 6 = 16 bytes.
TEST(Buffer, StringFormsAreDocumented)
{
    CBuffer b;
    b.WriteString(CString(""));
    b.WriteString(CString("ab"));
    b.WriteString(CString("中")); // GBK D6 D0
    b.WriteStringLong(CString("ab"));
    EXPECT_EQ(Bytes(b), std::string("\x00\x00"
                                    "\x02\x00"
                                    "ab"
                                    "\x02\x00\xD6\xD0"
                                    "\x02\x00\x00\x00"
                                    "ab",
                                    16));
}

// FF FF in the 2-byte count is an escape saying that a 4-byte count follows, so a length of 65535
// already needs the long form. The total is 2 + 65534 + 4 + 65534 + 4 = 131078 bytes for 65534,
// and 6 + 65535 + 4 + 65535 + 4 = 131084 for 65535.
TEST(Buffer, StringsRoundTripAcrossTheShortCountLimit)
{
    const int lengths[] = {0, 1, 65534, 65535, 65536, 200000};
    for (int n : lengths)
    {
        SCOPED_TRACE(n);
        CString text;
        for (int i = 0; i < n; ++i)
            text += static_cast<char>('a' + i % 26);
        CBuffer b;
        b.WriteString(text);
        b.WriteStringLong(text);
        b.WriteInt(7);
        EXPECT_EQ(b.GetBufferLen(), static_cast<UINT>((n < 65535 ? 2 : 6) + n + 4 + n + 4));
        EXPECT_EQ(b.ReadString(), text);
        EXPECT_EQ(b.ReadStringLong(), text);
        EXPECT_EQ(b.ReadInt(), 7) << "the field after the strings is intact";
    }
    // GBK text with embedded bytes that look like ASCII stays byte-exact.
    const CString mixed("股票|代码~[600000]\\");
    CBuffer b;
    b.WriteString(mixed);
    EXPECT_EQ(b.ReadString(), mixed);
}

// ErrPastEnd means that the count itself is incomplete, ErrBadLength that it is complete but
// promises more text than there is. The escaped case announces 65536 bytes and has 2. The long
// case announces 2147483647; there FF FF is no escape but the low half of the count.
TEST(Buffer, DamagedStringLengthThrowsBadLengthAndKeepsThePosition)
{
    struct Case
    {
        const char* what;
        std::string bytes;
        bool isLong;
        int code;
    };
    const Case cases[] = {
        {"count beyond the data",
         std::string("\x05\x00"
                     "abc",
                     5),
         false, CBuffer::ErrBadLength},
        {"escaped count beyond the data",
         std::string("\xFF\xFF\x00\x00\x01\x00"
                     "ab",
                     8),
         false, CBuffer::ErrBadLength},
        {"escape cut short", std::string("\xFF\xFF\x00", 3), false, CBuffer::ErrPastEnd},
        {"count cut short", std::string("\x01", 1), false, CBuffer::ErrPastEnd},
        {"long count beyond the data",
         std::string("\xFF\xFF\xFF\x7F"
                     "abc",
                     7),
         true, CBuffer::ErrBadLength},
        {"long count cut short", std::string("\x01\x00\x00", 3), true, CBuffer::ErrPastEnd},
    };
    for (const Case& c : cases)
    {
        CBuffer b;
        b.Write(c.bytes.data(), static_cast<UINT>(c.bytes.size()));
        EXPECT_EQ(ThrownCode([&] { c.isLong ? b.ReadStringLong() : b.ReadString(); }), c.code)
            << c.what;
        EXPECT_EQ(Bytes(b), c.bytes) << c.what << ": nothing taken";
    }
}

// After the short, 6 of 8 bytes are free. "abcde" needs 2 + 5 = 7 and must be refused before its
// count is stored; "abcd" needs exactly 6.
TEST(Buffer, FixedSizeBufferTakesAStringWholeOrNotAtAll)
{
    CBuffer b(8, FALSE);
    b.WriteShort(1);
    EXPECT_EQ(ThrownCode([&] { b.WriteString(CString("abcde")); }), CBuffer::ErrPastEnd);
    EXPECT_EQ(b.GetBufferLen(), 2u) << "no count without its text";
    b.WriteString(CString("abcd"));
    EXPECT_EQ(b.GetBufferLen(), 8u);
}

// Backslashes separate folders, GBK names become UTF-8, and letter case is ignored when looking
// for what exists, so "self" and "SELF" both have to reach the folder "Self".
TEST(Buffer, FilesTakeProgramPathsWithBackslashesChineseNamesAndAnyCase)
{
    testsupport::TempDir dir;
    std::filesystem::create_directories(dir.path() / "Self");
    CBuffer out;
    out.WriteString(CString("指标"));
    // The program writes "self\参数.dat" (GBK, backslash) into the folder "Self".
    const std::string path = dir.str() + "self\\参数.dat";
    ASSERT_TRUE(out.FileWrite(path.c_str()));
    EXPECT_TRUE(std::filesystem::exists(dir.path() / std::filesystem::path(u8"Self/参数.dat")))
        << "stored under the UTF-8 name in the existing folder";
    CBuffer in;
    ASSERT_TRUE(in.FileRead((dir.str() + "SELF\\参数.dat").c_str()));
    EXPECT_EQ(in.ReadString(), CString("指标"));
}
