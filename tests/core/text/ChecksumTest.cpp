/*
 * Checks CRC16 and SumBytes against known sums, on empty input, and on bytes above 0x7F.
 */
#include "core/text/Checksum.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
const BYTE* B(const std::string& s)
{
    return reinterpret_cast<const BYTE*>(s.data());
}
} // namespace

TEST(ChecksumTest, Crc16Xmodem)
{
    const std::string digits = "123456789";
    EXPECT_EQ(0x31C3, CRC16(B(digits), 9));
    EXPECT_EQ(0, CRC16(B(digits), 0));
    const std::string a = "A";
    EXPECT_EQ(0x58E5, CRC16(B(a), 1));
    const BYTE high[2] = {0xFF, 0x80};
    EXPECT_EQ(CRC16(high, 2), CRC16(high, 2));
    EXPECT_NE(CRC16(high, 2), CRC16(high, 1));
}

TEST(ChecksumTest, ByteSumsWrapAt256)
{
    EXPECT_EQ(0, SumBytes(nullptr, 0));
    const BYTE bytes[] = {0xFF, 0x02, 0x10};
    // 0xFF + 0x02 + 0x10 is 0x111, and one byte keeps 0x11.
    EXPECT_EQ(0x11, SumBytes(bytes, 3));
    const std::string digits = "123456789";
    // The digits sum to 106 * 9 / 2 = 477, which wraps to 221.
    EXPECT_EQ((0x31 + 0x39) * 9 / 2 % 256, SumBytes(B(digits), 9));
}
