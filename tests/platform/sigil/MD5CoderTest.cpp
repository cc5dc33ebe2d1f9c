/*
 * Checks the MD5 digests that CMD5Coder gives for raw bytes, hex text and CString input. Hex
 * passes a string by pointer and explicit length and feeds the table of known digests. The other
 * tests compare the entry points with each other: raw output against hex output, and text input
 * against the same bytes given by pointer and size.
 */
#include "platform/sigil/MD5Coder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace
{

std::string Hex(const std::string& text)
{
    // 32 hex digits plus the terminator, which the conversion to std::string on return relies on.
    char hex[33];
    CMD5Coder::EncodeMD5Hex(text.data(), text.size(), hex);
    return hex;
}

} // namespace

TEST(MD5Coder, Rfc1321TestSuite)
{
    const struct
    {
        const char* text;
        const char* digest;
    } cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Hex(c.text), c.digest) << '"' << c.text << '"';
}

TEST(MD5Coder, RawDigestMatchesHexAndHandlesBinaryBytes)
{
    const unsigned char bytes[] = {0x00, 0xff, 0x80, 0x00, 0x7f};
    BYTE raw[16];
    CMD5Coder::EncodeMD5Raw(bytes, sizeof bytes, raw);
    char hex[33];
    CMD5Coder::EncodeMD5Hex(bytes, sizeof bytes, hex);
    char fromRaw[33];
    // Each pass writes two digits and a terminator that the next pass overwrites; the last
    // terminator lands on index 32, the buffer's final byte.
    for (int i = 0; i < 16; ++i)
        std::snprintf(fromRaw + 2 * i, 3, "%02x", raw[i]);
    EXPECT_STREQ(hex, fromRaw);
    // The zero bytes count: a digest of the first byte only differs.
    BYTE first[16];
    CMD5Coder::EncodeMD5Raw(bytes, 1, first);
    EXPECT_NE(std::memcmp(raw, first, 16), 0);
}

TEST(MD5Coder, TextFormsHashTheGbkBytes)
{
    EXPECT_EQ(CMD5Coder::EncodeMD5(CString("abc")), CString("900150983cd24fb0d6963f7d28e17f72"));
    const CString chinese("中文"); // GBK D6 D0 CE C4
    // Two bytes per character show that the literal arrived as GBK; as UTF-8 it would be six, and
    // the comparisons below would hash different bytes.
    ASSERT_EQ(chinese.GetLength(), 4);
    const unsigned char gbk[] = {0xD6, 0xD0, 0xCE, 0xC4};
    EXPECT_EQ(CMD5Coder::EncodeMD5(chinese), CMD5Coder::EncodeMD5(gbk, sizeof gbk));
    BYTE a[16], b[16];
    CMD5Coder::EncodeMD5Raw(chinese, a);
    CMD5Coder::EncodeMD5Raw(gbk, sizeof gbk, b);
    EXPECT_EQ(std::memcmp(a, b, 16), 0);
}
