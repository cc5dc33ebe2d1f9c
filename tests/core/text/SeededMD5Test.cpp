/*
 * Checks that seed 0 gives ordinary MD5 and that another seed changes the digest repeatably.
 * SeededDigestHex runs Init, Update and Final over the data in pieces of a chosen size and then
 * reads the digest out of the context, so the tests also show that the result does not depend on
 * how the data are cut.
 */
#include "core/text/SeededMD5.h"
#include "platform/sigil/MD5Coder.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

std::string SeededDigestHex(UINT32 seed, const std::string& data, size_t chunk)
{
    SEEDED_MD5_CTX context;
    SeededMD5Init(seed, &context);
    // A chunk of 0 would never advance. Empty data skip Update altogether, so Final must work
    // straight after Init.
    for (size_t pos = 0; pos < data.size(); pos += chunk)
    {
        const size_t n = std::min(chunk, data.size() - pos);
        SeededMD5Update(&context, reinterpret_cast<const BYTE*>(data.data() + pos),
                        static_cast<UINT32>(n));
    }
    SeededMD5Final(&context);
    static const char hex[] = "0123456789abcdef";
    std::string out;
    for (BYTE b : context.digest)
    {
        out += hex[b >> 4];
        out += hex[b & 15];
    }
    return out;
}

} // namespace

TEST(SeededMD5Test, SeedZeroIsPlainMd5)
{
    // RFC 1321 test suite, and lengths around the padding boundaries against our MD5 coder.
    EXPECT_EQ("d41d8cd98f00b204e9800998ecf8427e", SeededDigestHex(0, "", 1));
    EXPECT_EQ("900150983cd24fb0d6963f7d28e17f72", SeededDigestHex(0, "abc", 1));
    EXPECT_EQ("57edf4a22be3c955ac49da2e2107b67a",
              SeededDigestHex(0,
                              "1234567890123456789012345678901234567890"
                              "1234567890123456789012345678901234567890",
                              7));
    // 55 bytes plus the 0x80 mark and the 8-byte length just fill a 64-byte block; 56 need a
    // second one. 119 and 120 repeat this one block later.
    for (size_t length : {55u, 56u, 63u, 64u, 65u, 119u, 120u, 1000u})
    {
        std::string data(length, '\0');
        for (size_t i = 0; i < length; ++i)
            data[i] = static_cast<char>(i * 31 + 7);
        // Pieces of 13 do not divide 64, so updates straddle block borders.
        EXPECT_EQ(std::string(CMD5Coder::EncodeMD5(data.data(), data.size()).GetString()),
                  SeededDigestHex(0, data, 13))
            << length;
    }
}

TEST(SeededMD5Test, SeedChangesTheDigestDeterministically)
{
    const std::string data = "broker list";
    const std::string seeded = SeededDigestHex(SEEDED_MD5_BROKER_SEED, data, 4);
    EXPECT_NE(SeededDigestHex(0, data, 4), seeded);
    EXPECT_EQ(seeded, SeededDigestHex(SEEDED_MD5_BROKER_SEED, data, 100));
    EXPECT_NE(seeded, SeededDigestHex(SEEDED_MD5_BROKER_SEED + 1, data, 4));
}
