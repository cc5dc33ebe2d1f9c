#include "platform/wqc/XInt32.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

namespace
{

// The low 29 bits of a raw word read as a signed 29-bit number.
int32_t LowSigned29(DWORD raw)
{
    int32_t m = static_cast<int32_t>(raw & 0x1FFFFFFFu);
    return (m & 0x10000000) ? m - (1 << 29) : m;
}

// Properties every packed value must keep: the sign in the low 29 bits, rounding toward zero,
// and a relative error below 2^-24 once the value leaves the exact range.
void ExpectPacked(INT64 v)
{
    SCOPED_TRACE(v);
    XInt32 x(v);
    const INT64 back = x;
    const int32_t low = LowSigned29(x.GetRawData());
    EXPECT_EQ(low > 0, v > 0);
    EXPECT_EQ(low < 0, v < 0);
    EXPECT_EQ(back > 0, v > 0);
    EXPECT_EQ(back < 0, v < 0);
    const INT64 clamped = v > XInt32::kMax ? XInt32::kMax : v < XInt32::kMin ? XInt32::kMin : v;
    if (clamped >= 0)
        EXPECT_LE(back, clamped);
    else
        EXPECT_GE(back, clamped);
    if (clamped >= XInt32::kMantissaMin && clamped <= XInt32::kMantissaMax)
        EXPECT_EQ(back, v) << "small values are exact";
    else
    {
        const double rel = static_cast<double>(clamped - back) / static_cast<double>(clamped);
        EXPECT_LT(rel, 1.0 / (1 << 24));
    }
}

} // namespace

TEST(XInt32, ExactRangeEdgesRoundTrip)
{
    const INT64 exact[] = {0, 1, -1, 15, 16, 100, XInt32::kMantissaMax - 1, XInt32::kMantissaMax,
                           XInt32::kMantissaMin, XInt32::kMantissaMin + 1,
                           // Beyond the 29-bit range but divisible by 16: still exact.
                           XInt32::kMantissaMax + 1, (XInt32::kMantissaMax + 1) * 16,
                           XInt32::kMantissaMax * 16, XInt32::kMin, XInt32::kMax};
    for (INT64 v : exact)
    {
        XInt32 x(v);
        EXPECT_EQ(static_cast<INT64>(x), v) << v;
        XInt32 y;
        y.SetRawData(x.GetRawData());
        EXPECT_EQ(y.GetValue(), v) << "raw word carries the value: " << v;
    }
    // Small values keep exponent 0: the raw word is the two's-complement value in 29 bits.
    EXPECT_EQ(XInt32(5).GetRawData(), 5u);
    EXPECT_EQ(XInt32(-1).GetRawData(), 0x1FFFFFFFu);
}

TEST(XInt32, FirstValuesBeyondTheExactRangeRoundTowardZero)
{
    const INT64 top = XInt32::kMantissaMax + 1; // 2^28 needs exponent 1
    EXPECT_EQ(static_cast<INT64>(XInt32(top + 1)), top);
    EXPECT_EQ(static_cast<INT64>(XInt32(top + 15)), top);
    EXPECT_EQ(static_cast<INT64>(XInt32(top + 16)), top + 16);
    EXPECT_EQ(static_cast<INT64>(XInt32(-top - 1)), -top);
    EXPECT_EQ(static_cast<INT64>(XInt32(-top - 17)), -top - 16);
}

TEST(XInt32, SignAndPrecisionOverTableOfVolumes)
{
    const INT64 table[] = {1,
                           2,
                           999,
                           1000000,
                           268435455,
                           268435456,
                           268435457,
                           999999999,
                           4294967295,
                           4294967296,
                           12345678901LL,
                           -12345678901LL,
                           98765432109876LL,
                           -98765432109876LL,
                           1LL << 40,
                           -(1LL << 40),
                           (1LL << 56) + 12345,
                           XInt32::kMax - 1,
                           XInt32::kMax + 1,
                           XInt32::kMin - 1,
                           std::numeric_limits<INT64>::max(),
                           std::numeric_limits<INT64>::min(),
                           -2,
                           -268435456,
                           -268435457,
                           -999999999};
    for (INT64 v : table)
        ExpectPacked(v);

    // 12,345,678,901 (a big day's amount) keeps 7 significant digits.
    const INT64 big = XInt32(12345678901LL);
    EXPECT_NEAR(static_cast<double>(big), 12345678901.0, 12345678901.0 / (1 << 24));

    std::mt19937_64 rng(20240607);
    for (int i = 0; i < 20000; ++i)
    {
        const int shift = 1 + static_cast<int>(rng() % 63);
        const INT64 v = static_cast<INT64>(rng() >> shift) * ((rng() & 1) ? 1 : -1);
        ExpectPacked(v);
    }
}

TEST(XInt32, EveryRawWordWithPositiveLowBitsHoldsAPositiveValue)
{
    // A stride over the whole 32-bit space, plus the edges of each exponent.
    for (uint64_t r = 0; r <= 0xFFFFFFFFull; r += 65521)
    {
        const DWORD raw = static_cast<DWORD>(r);
        XInt32 x;
        x.SetRawData(raw);
        const INT64 v = x;
        EXPECT_EQ(LowSigned29(raw) > 0, v > 0) << std::hex << raw;
        // Any stored word re-packs to the same value.
        EXPECT_EQ(static_cast<INT64>(XInt32(v)), v) << std::hex << raw;
    }
    for (DWORD e = 0; e < 8; ++e)
        for (DWORD m : {0x0000001u, 0x0FFFFFFFu, 0x10000000u, 0x1FFFFFFFu, 0u})
        {
            XInt32 x;
            x.SetRawData((e << 29) | m);
            EXPECT_EQ(LowSigned29(m) > 0, x.GetValue() > 0);
            EXPECT_EQ(LowSigned29(m) < 0, x.GetValue() < 0);
        }
}

TEST(XInt32, AssignmentAndAddition)
{
    XInt32 x;
    EXPECT_EQ(x.GetRawData(), 0u);
    x = 7000;
    for (int i = 0; i < 1000; ++i)
        x += 300;
    EXPECT_EQ(static_cast<INT64>(x), 307000) << "sums inside the exact range stay exact";

    XInt32 y = 12345678901LL;
    y += XInt32(5);
    EXPECT_GT(static_cast<INT64>(y), 12345678901LL - 1024);

    XInt32 z = XInt32::kMax;
    z += XInt32::kMax;
    EXPECT_EQ(static_cast<INT64>(z), XInt32::kMax) << "saturates instead of wrapping negative";
    z = XInt32::kMin;
    z += std::numeric_limits<INT64>::min();
    EXPECT_EQ(static_cast<INT64>(z), XInt32::kMin);
}

namespace
{

// The packing as docs/protocol.md defines it, one division per exponent tried: the raw words
// travel on the wire, so the packer must give exactly these bits.
DWORD PackByDivision(INT64 value)
{
    value = std::min(std::max(value, XInt32::kMin), XInt32::kMax);
    int e = 0;
    INT64 m = value;
    while (m > XInt32::kMantissaMax || m < XInt32::kMantissaMin)
    {
        ++e;
        m = value / (INT64(1) << (4 * e));
    }
    return (static_cast<DWORD>(e) << 29) | (static_cast<DWORD>(m) & 0x1FFFFFFFu);
}

} // namespace

// Around the edge of every exponent, on both signs, and over random magnitudes, the raw word is
// the one the definition gives.
TEST(XInt32, RawWordsMatchTheDefinitionAtEveryExponentEdge)
{
    std::vector<INT64> values = {0,
                                 1,
                                 -1,
                                 XInt32::kMax,
                                 XInt32::kMin,
                                 XInt32::kMax + 1,
                                 XInt32::kMin - 1,
                                 std::numeric_limits<INT64>::max(),
                                 std::numeric_limits<INT64>::min()};
    for (int e = 0; e <= 8; ++e)
        for (INT64 edge : {(XInt32::kMantissaMax + 1) << (4 * e), XInt32::kMantissaMin << (4 * e)})
            for (INT64 d = -20; d <= 20; ++d)
            {
                values.push_back(edge + d);
                values.push_back(edge + d * (INT64(1) << (4 * e)));
            }
    std::mt19937_64 rng(20261215);
    for (int i = 0; i < 200000; ++i)
    {
        const INT64 v = static_cast<INT64>(rng()) >> (rng() % 64);
        values.push_back(v);
    }
    for (INT64 v : values)
    {
        ASSERT_EQ(PackByDivision(v), XInt32(v).GetRawData()) << v;
        XInt32 x;
        x.SetRawData(PackByDivision(v));
        EXPECT_EQ(x.GetValue(), XInt32(v).GetValue()) << v;
    }
}
