#include "core/wire/BitCodeTables.h"
#include "core/wire/BitStream.h"
#include "core/goods/QuoteFieldReaders.h"
#include "testkit/codec/BitWriter.h"
#include "platform/wqc/Buffer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <random>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

namespace
{

// Bytes written by hand as a bit string ('0'/'1', anything else ignored), padded with zero
// bits to whole 32-bit words as a server sends a stream.
std::vector<BYTE> Bits(std::string_view bits)
{
    std::vector<BYTE> out;
    int n = 0;
    for (char c : bits)
    {
        if (c != '0' && c != '1')
            continue;
        if (n % 8 == 0)
            out.push_back(0);
        if (c == '1')
            out.back() |= static_cast<BYTE>(0x80 >> (n % 8));
        ++n;
    }
    out.resize((out.size() + 3) / 4 * 4, 0);
    return out;
}

void Fill(CBuffer& buffer, const std::vector<BYTE>& bytes)
{
    if (!bytes.empty())
        buffer.Write(bytes.data(), static_cast<UINT>(bytes.size()));
}

const BitCodeTable& Table(int n)
{
    const BitCodeTable* t = bitcode::TableByNumber(n);
    if (!t)
        throw std::runtime_error("no table");
    return *t;
}

// The int code a call throws, or 0.
template <typename F> int CodeOf(F&& f)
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

// Values decoded from streams written by hand, one per kind and per table shape.
TEST(BitStreamTest, DecodesHandWrittenStreams)
{
    struct Case
    {
        int table;
        const char* bits;
        INT32 value;
        bool escape;
        int used;
    };
    const Case cases[] = {
        // T1, the count code.
        {1, "0", 1, false, 1},
        {1, "10 0000000", 2, false, 9},
        {1, "10 1111111", 129, false, 9},
        {1, "110 000000000000", 130, false, 15},
        {1, "1110 0000000000000000", 4226, false, 20},
        {1, "1111 00010010001101000101011001111000", 0x12345678, true, 36},
        // T24, signed with bases running outwards.
        {24, "0 1000", -8, false, 5},
        {24, "0 0111", 7, false, 5},
        {24, "10 011111", 39, false, 8},
        {24, "10 100000", -40, false, 8},
        {24, "10 000000", 8, false, 8},
        {24, "10 111111", -9, false, 8},
        {24, "110 01111111", 167, false, 11},
        {24, "1110 1000000000000000", -32936, false, 20},
        // T40, signed hundreds and plain signed values.
        {40, "0 111111", -100, false, 7},
        {40, "0 011111", 3100, false, 7},
        {40, "10 00000000", 3200, false, 10},
        {40, "10 10000000", -16000, false, 10},
        {40, "11100 000000000001", 1, false, 17},
        {40, "11101 1111111111111111", -2049, false, 21},
        // T4: a constant and 2-bit signed values.
        {4, "0", 0, false, 1},
        {4, "10 11", -1, false, 4},
        {4, "110 0111", 9, false, 7},
        {4, "110 1000", -10, false, 7},
        // T5 and T10: unsigned hundreds.
        {5, "0 0011", 300, false, 5},
        {5, "10 00000001", 1700, false, 10},
        {5, "1100 000000000001", 27300, false, 16},
        {5, "1101 000000000101", 5, false, 16},
        {5, "11110 000000000000000000000001", 69633, false, 29},
        {10, "0 0000", 100, false, 5},
        {10, "10 0000001", 1800, false, 9},
        // T8: two-bit constants, a five-bit constant.
        {8, "00", 1, false, 2},
        {8, "01", 2, false, 2},
        {8, "11110", 0, false, 5},
        {8, "111110 00000000000001", 340, false, 20},
        // T34: the escape is not the last entry.
        {34, "1111", 0, false, 4},
        {34, "1110 000000000111", 7, false, 16},
        {34, "0 000000000000000000000001", 69633, false, 25},
        {34, "110 11111111111111111111111111111111", -1, true, 35},
        // T43 to T45: the order book's ladder and its marker.
        {43, "00", 0, false, 2},
        {43, "100", 1, false, 3},
        {43, "101", 2, false, 3},
        {43, "01 0010", 5, false, 6},
        {44, "0", 1, false, 1},
        {44, "1110", 999999, false, 4},
        {45, "00", 999999, false, 2},
        {45, "01", 0, false, 2},
        {45, "10 1111", -1, false, 6},
        {45, "110 01111111", 135, false, 11},
        // Wide signed data, short escapes.
        {26, "01 100000000000000000000000", -8421376, false, 26},
        {48, "1 11111111", 255, true, 9},
        {48, "0 00011", 3, false, 6},
        {12, "11 000000000000000000000001", 1, true, 26},
        {3, "0 0000000000000000", 256, false, 17},
        {17, "0", 3, false, 1},
        {17, "110", 0, false, 3},
        {18, "11 1100011", 99, true, 9},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "T" << c.table << " " << c.bits);
        CBuffer buffer;
        Fill(buffer, Bits(c.bits));
        CBitStream stream(&buffer);
        INT32 value = 12345;
        int used = -1;
        const BitCode* entry = DecodeValue(stream, Table(c.table), value, used);
        ASSERT_NE(nullptr, entry);
        EXPECT_EQ(c.value, value);
        EXPECT_EQ(c.escape, IsEscape(entry));
        EXPECT_EQ(c.used, used);
        EXPECT_EQ(c.used, stream.GetPosition());
    }
}

TEST(BitStreamTest, TheBitOrderIsHighBitFirst)
{
    // Written out in bytes: T24 "0 1000" and T1 "10 0000000".
    const BYTE minus8[] = {0x40, 0x00, 0x00, 0x00};
    const BYTE two[] = {0x80, 0x00, 0x00, 0x00};
    CBuffer a;
    a.Write(minus8, 4);
    CBitStream sa(&a);
    EXPECT_EQ(-8, DecodeValue(sa, bitcode::T24));
    CBuffer b;
    b.Write(two, 4);
    CBitStream sb(&b);
    EXPECT_EQ(2, DecodeValue(sb, bitcode::T1));

    const BYTE word[] = {0xA5, 0x0F, 0x80, 0x01};
    CBitStream s(word, 4);
    EXPECT_EQ(0x5u, ReadBits(3, s, TRUE));     // 101
    EXPECT_EQ(0x0Au, ReadBits(6, s, TRUE));    // 001010
    EXPECT_EQ(0x1Fu, ReadBits(8, s, TRUE));    // 0001 1111 (across the byte)
    EXPECT_EQ(0x0001u, ReadBits(15, s, TRUE)); // the rest
    EXPECT_EQ(32, s.GetPosition());
}

// A width above 32 writes zeros in front of the value instead of shifting past the word.
TEST(BitStreamTest, WriterPadsWideFieldsWithZeros)
{
    CBitWriter w;
    w.WriteBits(0xFFFFFFFFu, 40);
    w.WriteBits(0, 24);
    const std::vector<BYTE> bytes = w.GetBytes();
    ASSERT_GE(bytes.size(), 8u);
    const BYTE want[] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(bytes[i], want[i]) << i;
}

// An escape of 32 data bits after a 4-bit code is 36 bits: two words leave the buffer, and the
// plain field after the stream is read from the third.
TEST(BitStreamTest, StreamTakesWholeWordsFromTheBuffer)
{
    const BYTE bytes[] = {0xF1, 0x23, 0x45, 0x67, 0x80, 0x00, 0x00, 0x00, 0x0D, 0x0C, 0x0B, 0x0A};
    CBuffer buffer;
    buffer.Write(bytes, sizeof(bytes));
    {
        CBitStream stream(&buffer);
        XInt32 out;
        EXPECT_EQ(36, DecodeXInt(out, stream, bitcode::T1));
        EXPECT_EQ(0x12345678u, out.GetRawData());
        EXPECT_EQ(4u, buffer.GetBufferLen());
    }
    EXPECT_EQ(0x0A0B0C0D, buffer.ReadInt());

    // 32 bits take one word, the 33rd a second.
    CBuffer words;
    Fill(words, Bits("1111 1111 1111 1111 1111 1111 1111 1111 1 0000000 00000000 00000000 "
                     "00000000 00000000 00000000 00000000 00000000"));
    CBitStream stream(&words);
    EXPECT_EQ(12u, words.GetBufferLen());
    EXPECT_EQ(0xFFFFFFFFu, ReadBits(32, stream, TRUE));
    EXPECT_EQ(8u, words.GetBufferLen());
    EXPECT_EQ(1u, ReadBits(1, stream, TRUE));
    EXPECT_EQ(4u, words.GetBufferLen());
}

// The look-ahead of a code may see into the next word; the word is taken only when the code
// or its data bits reach into it.
TEST(BitStreamTest, LookAheadDoesNotTakeAWord)
{
    CBuffer buffer;
    Fill(buffer, Bits("1111111 11111111 11111111 11111111 0")); // 31 ones, then T1's "0"
    buffer.WriteInt(7);
    {
        CBitStream stream(&buffer);
        EXPECT_EQ(0x7FFFFFFFu, ReadBits(31, stream, TRUE));
        EXPECT_EQ(4u, buffer.GetBufferLen());
        EXPECT_EQ(1, DecodeValue(stream, bitcode::T1));
        EXPECT_EQ(4u, buffer.GetBufferLen());
    }
    EXPECT_EQ(7, buffer.ReadInt());

    // Looking without advancing changes nothing.
    CBuffer look;
    Fill(look, Bits("1010 1100"));
    CBitStream s(&look);
    EXPECT_EQ(0xACu, ReadBits(8, s, FALSE));
    EXPECT_EQ(4u, look.GetBufferLen());
    EXPECT_EQ(0, s.GetPosition());
    EXPECT_EQ(0xAu, ReadBits(4, s, TRUE));
    EXPECT_EQ(0xCu, ReadBits(4, s, TRUE));
}

TEST(BitStreamTest, CodeAcrossAWordBoundary)
{
    // 29 bits, then T24 "0 1000" across the boundary, then a plain field.
    CBuffer buffer;
    buffer.WriteInt(-3); // a field before the stream
    Fill(buffer, Bits("00000000 00000000 00000000 00000 01000"));
    buffer.WriteShort(0x1234);
    EXPECT_EQ(-3, buffer.ReadInt());
    {
        CBitStream stream(&buffer);
        EXPECT_EQ(0u, ReadBits(29, stream, TRUE));
        EXPECT_EQ(-8, DecodeValue(stream, bitcode::T24));
        EXPECT_EQ(34, stream.GetPosition());
        EXPECT_EQ(2u, buffer.GetBufferLen());
    }
    EXPECT_EQ(0x1234, buffer.ReadShort());
}

TEST(BitStreamTest, ShortAndDamagedStreamsThrow)
{
    // Nothing at all.
    {
        CBuffer empty;
        CBitStream s(&empty);
        EXPECT_EQ(CBitStream::ErrNoData, CodeOf([&] { DecodeValue(s, bitcode::T1); }));
        EXPECT_EQ(CBitStream::ErrNoData, CodeOf([&] { ReadBits(1, s, TRUE); }));
    }
    // The escape's 32 data bits run past the only word.
    {
        CBuffer b;
        Fill(b, Bits("1111 0000"));
        CBitStream s(&b);
        EXPECT_EQ(CBitStream::ErrNoData, CodeOf([&] { DecodeValue(s, bitcode::T1); }));
    }
    // Four bits left: a one-bit code still decodes, a longer value runs out.
    {
        CBuffer b;
        Fill(b, Bits("00000000 00000000 00000000 0000 0000"));
        CBitStream s(&b);
        ReadBits(28, s, TRUE);
        EXPECT_EQ(1, DecodeValue(s, bitcode::T1));
        EXPECT_EQ(CBitStream::ErrNoData, CodeOf([&] { DecodeValue(s, bitcode::T24); }));
    }
    // Bytes that are not a whole word are not taken.
    {
        const BYTE two[] = {0x00, 0x00};
        CBuffer b;
        b.Write(two, 2);
        CBitStream s(&b);
        EXPECT_EQ(0u, ReadBits(8, s, FALSE));
        EXPECT_EQ(CBitStream::ErrNoData, CodeOf([&] { ReadBits(24, s, FALSE); }));
        EXPECT_EQ(CBitStream::ErrNoData, CodeOf([&] { ReadBits(1, s, TRUE); }));
        EXPECT_EQ(2u, b.GetBufferLen());
    }
    // Codes the table does not have.
    for (auto [table, bits] : {std::pair{30, "111"}, std::pair{32, "11111"}})
    {
        CBuffer b;
        Fill(b, Bits(bits));
        CBitStream s(&b);
        EXPECT_EQ(CBitStream::ErrNoCode, CodeOf([&] { DecodeValue(s, Table(table)); }));
    }
    // No table, no entries, no buffer.
    {
        CBuffer b;
        Fill(b, Bits("0"));
        CBitStream s(&b);
        INT32 v = 0;
        int used = 0;
        EXPECT_EQ(CBitStream::ErrNoCode, CodeOf([&] { DecodeValue(s, nullptr, 5, v, used); }));
        EXPECT_EQ(CBitStream::ErrNoCode,
                  CodeOf([&] { DecodeValue(s, bitcode::T1.pCodes, 0, v, used); }));
        CBitStream none(nullptr);
        EXPECT_EQ(CBitStream::ErrNoBuffer, CodeOf([&] { ReadBits(3, none, TRUE); }));
        EXPECT_EQ(CBitStream::ErrNoBuffer, CodeOf([&] { DecodeValue(none, bitcode::T1); }));
    }
    // A bit count outside 1-32 reads nothing.
    {
        CBuffer b;
        Fill(b, Bits("1"));
        CBitStream s(&b);
        EXPECT_EQ(0u, ReadBits(0, s, TRUE));
        EXPECT_EQ(0u, ReadBits(33, s, TRUE));
        EXPECT_EQ(0, s.GetPosition());
        EXPECT_EQ(1u, ReadBits(1, s, TRUE));
    }
}

TEST(BitStreamTest, MemoryBlockStreams)
{
    const std::vector<BYTE> bytes = Bits("10 0000011 0 1000"); // T1 5, T24 -8
    CBitStream s(bytes.data(), 2);
    EXPECT_EQ(5, DecodeValue(s, bitcode::T1));
    EXPECT_EQ(-8, DecodeValue(s, bitcode::T24));
    EXPECT_EQ(14, s.GetPosition());
    EXPECT_EQ(CBitStream::ErrNoData, CodeOf([&] { ReadBits(3, s, TRUE); }));
    EXPECT_EQ(0u, ReadBits(2, s, TRUE));

    // An owned block is freed with the stream (the sanitizer build checks).
    BYTE* owned = new BYTE[4]{0xFF, 0xFF, 0xFF, 0xFF};
    CBitStream own(owned, 4, CBitStream::ModeOwnBlock);
    EXPECT_EQ(0xFFFFFFFFu, ReadBits(32, own, TRUE));

    CBitStream missing(nullptr, 8);
    EXPECT_EQ(CBitStream::ErrNoData, CodeOf([&] { ReadBits(1, missing, TRUE); }));
}

TEST(BitStreamTest, DecodeXIntAddsToThePreviousUnlessEscaped)
{
    const XInt32 previous(1000);
    {
        // T24 "0 1011" is -5.
        CBuffer b;
        Fill(b, Bits("0 1011"));
        CBitStream s(&b);
        XInt32 out(77);
        EXPECT_EQ(5, DecodeXInt(out, s, bitcode::T24, &previous));
        EXPECT_EQ(995, out.GetValue());
    }
    {
        // T38's escape carries a raw word (2^28 packed: 0x21000000) whatever came before.
        CBuffer b;
        Fill(b, Bits("111 00100001000000000000000000000000"));
        CBitStream s(&b);
        XInt32 out;
        EXPECT_EQ(35, DecodeXInt(out, s, bitcode::T38, &previous));
        EXPECT_EQ(0x21000000u, out.GetRawData());
        EXPECT_EQ(INT64(1) << 28, out.GetValue());
    }
    {
        // Without a previous value, and with the out value as its own previous.
        CBuffer b;
        Fill(b, Bits("0 1011 0 0011"));
        CBitStream s(&b);
        XInt32 out(1000);
        DecodeXInt(out, s, bitcode::T24, &out);
        EXPECT_EQ(995, out.GetValue());
        DecodeXInt(out, s, bitcode::T24);
        EXPECT_EQ(3, out.GetValue());
    }
    {
        // A failed read leaves 0.
        CBuffer b;
        CBitStream s(&b);
        XInt32 out(55);
        EXPECT_EQ(CBitStream::ErrNoData,
                  CodeOf([&] { DecodeXInt(out, s, bitcode::T24, &previous); }));
        EXPECT_EQ(0u, out.GetRawData());
    }
}

// Every table is prefix-free and well formed, so the first match is the only match.
TEST(BitCodeTablesTest, TablesArePrefixFree)
{
    for (int n = 1; n <= 48; ++n)
    {
        SCOPED_TRACE(n);
        const BitCodeTable& t = Table(n);
        ASSERT_GE(t.nCount, 2);
        ASSERT_LE(t.nCount, 8);
        for (int i = 0; i < t.nCount; ++i)
        {
            const BitCode& a = t.pCodes[i];
            EXPECT_GE(a.nCodeLen, 1);
            EXPECT_LE(a.nCodeLen, 16);
            EXPECT_EQ(0, a.wCode >> a.nCodeLen);
            EXPECT_LE(a.nDataBits, 32);
            EXPECT_NE(nullptr, std::strchr("CDIHhO", a.cKind));
            for (int j = 0; j < t.nCount; ++j)
            {
                const BitCode& b = t.pCodes[j];
                if (i == j || b.nCodeLen < a.nCodeLen)
                    continue;
                EXPECT_NE(a.wCode, b.wCode >> (b.nCodeLen - a.nCodeLen))
                    << "code " << i << " is a prefix of code " << j;
            }
        }
    }
    EXPECT_EQ(nullptr, bitcode::TableByNumber(0));
    EXPECT_EQ(nullptr, bitcode::TableByNumber(49));
}

namespace
{

// Values an entry can stand for at its edges and inside (escapes: the raw range).
std::vector<INT64> EdgeValues(const BitCode& e)
{
    const int n = e.nDataBits;
    const INT64 dmax = n >= 32 ? 0xFFFFFFFFLL : (INT64(1) << n) - 1;
    const INT64 smin = n > 0 ? -(INT64(1) << (n - 1)) : 0;
    const INT64 smax = n > 0 ? (INT64(1) << (n - 1)) - 1 : 0;
    const INT64 b = e.nBase;
    std::vector<INT64> v;
    switch (e.cKind)
    {
    case 'C':
        v = {b};
        break;
    case 'D':
        v = {b, b + 1, b + dmax / 2, b + dmax - 1, b + dmax};
        break;
    case 'I':
        v = {b, b + 1, b + smax, -b - 1, -b + smin, -b + smin + 1};
        break;
    case 'H':
        v = {b * 100, (b + 1) * 100, (b + dmax) * 100};
        break;
    case 'h':
        v = {b * 100, (b + smax) * 100, (-b - 1) * 100, (-b + smin) * 100};
        break;
    case 'O':
        v = {0, 1, dmax};
        if (n >= 32)
            v = {0, 1, -1, INT32_MIN, INT32_MAX};
        break;
    }
    std::vector<INT64> out;
    for (INT64 x : v)
        if (x >= INT32_MIN && x <= INT32_MAX)
            out.push_back(x);
    return out;
}

INT32 DecodeOne(const std::vector<BYTE>& bytes, const BitCodeTable& table, const BitCode** pEntry,
                int* pUsed = nullptr)
{
    CBuffer buffer;
    Fill(buffer, bytes);
    CBitStream stream(&buffer);
    INT32 v = 0;
    int used = 0;
    *pEntry = DecodeValue(stream, table, v, used);
    if (pUsed)
        *pUsed = used;
    return v;
}

} // namespace

// Each entry of each table, written with its own code, reads back as the value it was written
// for; and the encoder, given that value, writes something that reads back the same.
TEST(BitCodeTablesTest, EveryEntryRoundTrips)
{
    for (int n = 1; n <= 48; ++n)
    {
        const BitCodeTable& t = Table(n);
        for (int i = 0; i < t.nCount; ++i)
        {
            const BitCode& e = t.pCodes[i];
            for (INT64 x : EdgeValues(e))
            {
                SCOPED_TRACE(testing::Message() << "T" << n << " entry " << i << " value " << x);
                const INT32 value = static_cast<INT32>(x);
                // Through this very entry.
                DWORD d = 0;
                const BitCodeTable one = {&e, 1};
                const BitCode* found = FindCode(one, value, d, true);
                ASSERT_EQ(&e, found);
                CBitWriter w;
                WriteCode(w, e, d);
                const BitCode* read = nullptr;
                int used = 0;
                EXPECT_EQ(value, DecodeOne(w.GetBytes(), t, &read, &used));
                EXPECT_EQ(&e, read);
                EXPECT_EQ(e.nCodeLen + e.nDataBits, used);
                // Through the encoder's own choice.
                CBitWriter best;
                ASSERT_TRUE(EncodeValue(best, t, value));
                EXPECT_LE(best.GetBitCount(), e.nCodeLen + e.nDataBits);
                EXPECT_EQ(value, DecodeOne(best.GetBytes(), t, &read));
            }
        }
    }
}

// Every value of a dense range that a table can code comes back; what it cannot code is
// refused without writing anything.
TEST(BitCodeTablesTest, DenseRangeRoundTrips)
{
    for (int n = 1; n <= 48; ++n)
    {
        SCOPED_TRACE(n);
        const BitCodeTable& t = Table(n);
        int coded = 0;
        // Every value near 0, then a sparser walk through the wider entries.
        for (INT32 v = -5000; v <= 75000; v += (v < 5000 ? 1 : 7))
        {
            CBitWriter w;
            if (!EncodeValue(w, t, v))
            {
                EXPECT_EQ(0, w.GetBitCount());
                continue;
            }
            ++coded;
            const BitCode* read = nullptr;
            ASSERT_EQ(v, DecodeOne(w.GetBytes(), t, &read)) << v;
        }
        EXPECT_GT(coded, 0);
    }
    CBitWriter w;
    EXPECT_FALSE(EncodeValue(w, bitcode::T2, -1)); // no negatives, an 18-bit unsigned escape
    EXPECT_FALSE(EncodeValue(w, bitcode::T48, 256));
    EXPECT_EQ(0, w.GetBitCount());
}

// Many values of mixed tables in one stream, followed by plain fields.
TEST(BitCodeTablesTest, MixedStreamRoundTrips)
{
    std::mt19937 rng(20240611);
    struct Item
    {
        int table;
        INT32 value;
    };
    std::vector<Item> items;
    CBitWriter w;
    while (items.size() < 5000)
    {
        const int n = std::uniform_int_distribution<int>(1, 48)(rng);
        const int scale = std::uniform_int_distribution<int>(0, 30)(rng);
        INT32 v = static_cast<INT32>(static_cast<INT64>(rng()) >> scale);
        if (rng() & 1)
            v = -v;
        if (rng() % 4 == 0)
            v = v / 100 * 100;
        if (EncodeValue(w, Table(n), v))
            items.push_back({n, v});
    }
    CBuffer buffer;
    w.FlushTo(buffer);
    EXPECT_EQ(0u, buffer.GetBufferLen() % 4);
    buffer.WriteInt(-77);
    {
        CBitStream s(&buffer);
        for (const Item& item : items)
            ASSERT_EQ(item.value, DecodeValue(s, Table(item.table)));
    }
    EXPECT_EQ(-77, buffer.ReadInt());
    EXPECT_EQ(0u, buffer.GetBufferLen());
}

TEST(BitCodeTablesTest, DeltasAndXIntsRoundTrip)
{
    // Differences: a near target is coded against its base, a far one escapes as itself.
    const std::pair<INT32, INT32> deltas[] = {{10000, 10000}, {10005, 10000}, {9960, 10000},
                                              {50000, 10000}, {-20, 3},       {0, 2000000000}};
    for (auto [target, base] : deltas)
    {
        SCOPED_TRACE(testing::Message() << target << " from " << base);
        CBitWriter w;
        ASSERT_TRUE(EncodeDelta(w, bitcode::T24, target, base));
        const BitCode* read = nullptr;
        const INT32 v = DecodeOne(w.GetBytes(), bitcode::T24, &read);
        EXPECT_EQ(target, IsEscape(read) ? v : v + base);
    }

    // XInt32 words come back bit for bit, with and without a previous value.
    const INT64 values[] = {0,           5,           -1,           999,          1 << 28,
                            12345678901, -9876543210, XInt32::kMax, XInt32::kMin, 4096};
    for (int n : {6, 7, 26, 38, 39, 41, 12})
    {
        for (INT64 x : values)
        {
            for (INT64 prev : {INT64(-1), INT64(0), INT64(1000), INT64(12345678000)})
            {
                SCOPED_TRACE(testing::Message() << "T" << n << " " << x << " after " << prev);
                const XInt32 value(x);
                const XInt32 previous(prev);
                const XInt32* pPrev = prev < 0 ? nullptr : &previous;
                CBitWriter w;
                if (!EncodeXInt(w, Table(n), value, pPrev))
                {
                    // Only a short escape may be unable to carry a word.
                    const BitCodeTable& t = Table(n);
                    EXPECT_LT(t.pCodes[t.nCount - 1].nDataBits, 32);
                    continue;
                }
                CBuffer buffer;
                Fill(buffer, w.GetBytes());
                CBitStream s(&buffer);
                XInt32 out;
                DecodeXInt(out, s, Table(n), pPrev);
                EXPECT_EQ(value.GetRawData(), out.GetRawData());
            }
        }
    }
}

namespace
{

// The catalogue in its written notation: code + data bits -> value; +n: n data bits d, +ns:
// n data bits as a signed s; s ± b: the signed rule with base b; raw: an escape.
const char8_t kCatalogue[] =
    u8"T1 | 0 → 1 · 10+7 → 2 + d · 110+12 → 130 + d · 1110+16 → 4226 + d · 1111+32 → raw\n"
    u8"T2 | 0 → 3 · 10+4 → d · 110 → 6 · 1110+8 → 16 + d · 1111+18 → raw\n"
    u8"T3 | 0+16 → 256 + d · 10+8 → d · 110+24 → 65792 + d · 111+32 → raw\n"
    u8"T4 | 0 → 0 · 10+2s → s · 110+4s → s ± 2 · 1110+8s → s ± 10 · 11110+16s → s ± 138 · 11111+32 "
    u8"→ raw\n"
    u8"T5 | 0+4 → d × 100 · 10+8 → (16 + d) × 100 · 1100+12 → (272 + d) × 100 · 1101+12 → d · "
    u8"1110+16 → 4096 + d · 11110+24 → 69632 + d · 11111+32 → raw\n"
    u8"T6 | 0+12 → d · 10+16 → 4096 + d · 110+24 → 69632 + d · 111+32 → raw\n"
    u8"T7 | 0+12s → s · 10+16s → s ± 2048 · 110+24s → s ± 34816 · 111+32 → raw\n"
    u8"T8 | 00 → 1 · 01 → 2 · 10+4 → 3 + d · 110+6 → 19 + d · 1110+8 → 83 + d · 11110 → 0 · "
    u8"111110+14 → 339 + d · 111111+32 → raw\n"
    u8"T9 | 0 → 0 · 10 → 1 · 110+3 → 2 + d · 1110+6 → 10 + d · 11110+12 → 74 + d · 11111+18 → raw\n"
    u8"T10 | 0+4 → (1 + d) × 100 · 10+7 → (17 + d) × 100 · 1100+10 → (145 + d) × 100 · 1101+8 → d "
    u8"· 1110+12 → 256 + d · 11110+16 → 4352 + d · 11111+32 → raw\n"
    u8"T11 | 0+16 → 4352 + d · 10+12 → 256 + d · 110+8 → d · 1110+20 → 69888 + d · 11110+24 → "
    u8"1118464 + d · 11111+32 → raw\n"
    u8"T12 | 0 → 1 · 10+6 → d · 11+24 → raw\n"
    u8"T13 | 0+4 → d · 10+8 → 16 + d · 11+16 → raw\n"
    u8"T14 | 0 → 1 · 10+3 → 2 + d · 110+16 → 266 + d · 1110+8 → 10 + d · 1111+32 → raw\n"
    u8"T15 | 0+16 → 4096 + d · 10+12 → d · 110+20 → 69632 + d · 111+32 → raw\n"
    u8"T16 | 0+8 → 16 + d · 10+12 → 272 + d · 110+4 → d · 1110+16 → 4368 + d · 1111+24 → raw\n"
    u8"T17 | 0 → 3 · 10+4 → d · 110 → 0 · 111+18 → raw\n"
    u8"T18 | 0 → 0 · 10 → 1 · 11+7 → raw\n"
    u8"T19 | 0+4 → d · 10+6 → 16 + d · 110+8 → 80 + d · 111+32 → raw\n"
    u8"T20 | 0+2 → 1 + d · 10+4 → 5 + d · 110+8 → 21 + d · 111+32 → raw\n"
    u8"T21 | 0+4 → d × 100 · 10+8 → (16 + d) × 100 · 1100+14 → (272 + d) × 100 · 1101+12 → d · "
    u8"1110+16 → 4096 + d · 11110+20 → 69632 + d · 11111+32 → raw\n"
    u8"T22 | 0 → 0 · 10+4 → 1 + d · 110+8 → 17 + d · 111+16 → raw\n"
    u8"T23 | 0 → 1 · 10+5 → 2 + d · 110+8 → 34 + d · 111+16 → raw\n"
    u8"T24 | 0+4s → s · 10+6s → s ± 8 · 110+8s → s ± 40 · 1110+16s → s ± 168 · 1111+32 → raw\n"
    u8"T25 | 0+4 → d · 10+6 → 16 + d · 110+8 → 80 + d · 1110+16 → 336 + d · 1111+32 → raw\n"
    u8"T26 | 00+16s → s · 01+24s → s ± 32768 · 10+28s → s ± 8421376 · 11+32 → raw\n"
    u8"T27 | 0+8 → d · 10+12 → 256 + d · 110+16 → 4352 + d · 1110+24 → 69888 + d · 1111+32 → raw\n"
    u8"T28 | 00+8s → s · 01+11s → s ± 128 · 10+13s → s ± 1152 · 11+32 → raw\n"
    u8"T29 | 0+3s → s · 10+6s → s ± 4 · 110+10s → s ± 36 · 1110+14s → s ± 548 · 1111+32 → raw\n"
    u8"T30 | 0+10 → d · 10+12 → 1024 + d · 110+16 → raw\n"
    u8"T31 | 0 → 1 · 10 → 3 · 1100 → 2 · 1101+4 → 4 + d · 1110+8 → 20 + d · 1111+16 → raw\n"
    u8"T32 | 0 → 0 · 10 → 1 · 110 → 3 · 11100+4 → d · 11101+8 → 16 + d · 11110+16 → raw\n"
    u8"T33 | 0+5 → d · 10+8 → 32 + d · 11+12 → raw\n"
    u8"T34 | 0+24 → 69632 + d · 10+16 → 4096 + d · 110+32 → raw · 1110+12 → d · 1111 → 0\n"
    u8"T35 | 0+16 → 4352 + d · 10+12 → 256 + d · 110+8 → d · 1110+24 → 69888 + d · 1111+32 → raw\n"
    u8"T36 | 0+12 → d · 10+24 → 4096 + d · 11+32 → raw\n"
    u8"T37 | 0 → 3 · 10+4 → d · 110 → 6 · 111+18 → raw\n"
    u8"T38 | 0+24 → 69632 + d · 10+16 → 4096 + d · 110+12 → d · 111+32 → raw\n"
    u8"T39 | 0+8 → (16 + d) × 100 · 10+4 → d × 100 · 110+12 → (272 + d) × 100 · 11100+12 → d · "
    u8"11101+16 → 4096 + d · 11110+24 → 69632 + d · 11111+32 → raw\n"
    u8"T40 | 0+6s → s × 100 · 10+8s → (s ± 32) × 100 · 110+12s → (s ± 160) × 100 · 11100+12s → s · "
    u8"11101+16s → s ± 2048 · 11110+24s → s ± 34816 · 11111+32 → raw\n"
    u8"T41 | 00+4s → s · 01+8s → s ± 8 · 100+12s → s ± 136 · 101+16s → s ± 2184 · 110+24s → s ± "
    u8"34952 · 111+32 → raw\n"
    u8"T42 | 0+12 → 256 + d · 10+8 → d · 110+16 → 4352 + d · 1110+24 → 69888 + d · 1111+32 → raw\n"
    u8"T43 | 00 → 0 · 01+4 → 3 + d · 100 → 1 · 101 → 2 · 110+6 → 19 + d · 1110+10 → 83 + d · "
    u8"1111+32 → raw\n"
    u8"T44 | 0 → 1 · 10+4 → 2 + d · 110+16 → 18 + d · 1110 → 999999 · 1111+32 → raw\n"
    u8"T45 | 00 → 999999 · 01 → 0 · 10+4s → s · 110+8s → s ± 8 · 111+32 → raw\n"
    u8"T46 | 0 → 2 · 10+3 → 3 + d · 110+8 → 11 + d · 111+32 → raw\n"
    u8"T47 | 0+6 → d · 10+8 → 64 + d · 11+16 → raw\n"
    u8"T48 | 0+5 → d · 1+8 → raw\n";

std::string Replace(std::string s, const std::string& from, const std::string& to)
{
    for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
        s.replace(at, from.size(), to);
    return s;
}

std::string Ascii(const char8_t* u8)
{
    return std::string(reinterpret_cast<const char*>(u8));
}

BitCode ParseEntry(const std::string& text)
{
    static const std::regex lhsRe(R"(^\s*([01]+)(?:\+(\d+)(s?))?\s*$)");
    const size_t arrow = text.find("->");
    const std::string lhs = text.substr(0, arrow);
    std::string rhs = text.substr(arrow + 2);
    rhs = std::regex_replace(rhs, std::regex(R"(^\s+|\s+$)"), "");
    std::smatch m;
    if (!std::regex_match(lhs, m, lhsRe))
        throw std::runtime_error("bad code " + lhs);
    BitCode e{};
    e.wCode = static_cast<WORD>(std::stoi(m[1].str(), nullptr, 2));
    e.nCodeLen = static_cast<BYTE>(m[1].length());
    e.nDataBits = static_cast<BYTE>(m[2].matched ? std::stoi(m[2].str()) : 0);
    std::smatch r;
    if (rhs == "raw")
        e.cKind = 'O';
    else if (std::regex_match(rhs, r, std::regex(R"((\d+))")))
        e.cKind = 'C', e.nBase = std::stoi(r[1]);
    else if (rhs == "d")
        e.cKind = 'D';
    else if (std::regex_match(rhs, r, std::regex(R"((\d+) \+ d)")))
        e.cKind = 'D', e.nBase = std::stoi(r[1]);
    else if (rhs == "s")
        e.cKind = 'I';
    else if (std::regex_match(rhs, r, std::regex(R"(s \+- (\d+))")))
        e.cKind = 'I', e.nBase = std::stoi(r[1]);
    else if (rhs == "d * 100")
        e.cKind = 'H';
    else if (std::regex_match(rhs, r, std::regex(R"(\((\d+) \+ d\) \* 100)")))
        e.cKind = 'H', e.nBase = std::stoi(r[1]);
    else if (rhs == "s * 100")
        e.cKind = 'h';
    else if (std::regex_match(rhs, r, std::regex(R"(\(s \+- (\d+)\) \* 100)")))
        e.cKind = 'h', e.nBase = std::stoi(r[1]);
    else
        throw std::runtime_error("bad value " + rhs);
    const bool signedBits = m[3].length() > 0;
    if (signedBits != (e.cKind == 'I' || e.cKind == 'h') && e.nDataBits > 0)
        throw std::runtime_error("sign of " + text);
    return e;
}

} // namespace

// The compiled tables are the catalogue as written, entry for entry and in order.
TEST(BitCodeTablesTest, TablesMatchTheWrittenCatalogue)
{
    std::string text = Ascii(kCatalogue);
    text = Replace(text, Ascii(u8" → "), " -> ");
    text = Replace(text, Ascii(u8" · "), ";");
    text = Replace(text, Ascii(u8"±"), "+-");
    text = Replace(text, Ascii(u8"×"), "*");
    size_t start = 0;
    int tables = 0;
    while (start < text.size())
    {
        const size_t end = text.find('\n', start);
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        const size_t bar = line.find(" | ");
        const int n = std::stoi(line.substr(1, bar - 1));
        SCOPED_TRACE(line.substr(0, bar));
        std::vector<BitCode> written;
        std::string rest = line.substr(bar + 3);
        for (size_t at = 0; at <= rest.size();)
        {
            size_t semi = rest.find(';', at);
            if (semi == std::string::npos)
                semi = rest.size();
            written.push_back(ParseEntry(rest.substr(at, semi - at)));
            at = semi + 1;
        }
        const BitCodeTable& t = Table(n);
        ASSERT_EQ(static_cast<int>(written.size()), t.nCount);
        for (int i = 0; i < t.nCount; ++i)
        {
            const BitCode& a = written[i];
            const BitCode& b = t.pCodes[i];
            EXPECT_EQ(a.wCode, b.wCode) << i;
            EXPECT_EQ(a.nCodeLen, b.nCodeLen) << i;
            EXPECT_EQ(a.cKind, b.cKind) << i;
            EXPECT_EQ(a.nDataBits, b.nDataBits) << i;
            EXPECT_EQ(a.nBase, b.nBase) << i;
        }
        EXPECT_EQ(n, ++tables);
    }
    EXPECT_EQ(48, tables);
}

namespace
{

// 0 to nMost random bytes.
std::vector<BYTE> RandomBytes(std::mt19937& rng, size_t nMost)
{
    std::vector<BYTE> bytes(rng() % (nMost + 1));
    for (BYTE& b : bytes)
        b = static_cast<BYTE>(rng());
    return bytes;
}

// The reader over a reply buffer as the format defines it, bit by bit: words are taken whole
// when a read moves into them, a look may see into the next word (or what there is of it).
struct ModelReader
{
    std::vector<BYTE> bytes;
    size_t pos = 0;   // bits read
    size_t words = 0; // words taken

    bool Bit(size_t i) const { return (bytes[i / 8] >> (7 - i % 8)) & 1; }
    // The bits, or -1 when the stream would throw ErrNoData.
    INT64 Read(int n, bool bAdvance)
    {
        const size_t have = words * 32 - pos;
        const size_t unread = bytes.size() - words * 4;
        if (size_t(n) > have && size_t(n) - have > 8 * std::min<size_t>(unread, 4))
            return -1;
        DWORD v = 0;
        for (int i = 0; i < n; ++i)
            v = (v << 1) | (Bit(pos + i) ? 1u : 0u);
        if (bAdvance)
        {
            if (size_t(n) > have)
            {
                if (unread < 4)
                    return -1;
                ++words;
            }
            pos += n;
        }
        return v;
    }
};

// A reply buffer of up to 28 random bytes, a stream over it and the model of its reading.
struct RandomReply
{
    explicit RandomReply(std::mt19937& rng)
    {
        model.bytes = RandomBytes(rng, 28);
        Fill(buffer, model.bytes);
    }

    // The buffer, position and bits left of the stream are where the model stands.
    testing::AssertionResult StandsAsTheModel() const
    {
        const size_t nUnread = model.bytes.size() - model.words * 4;
        const INT64 nLeft = INT64(model.words * 32 - model.pos + nUnread * 8);
        if (buffer.GetBufferLen() == nUnread && stream.GetPosition() == INT64(model.pos) &&
            stream.GetBitsLeft() == nLeft)
            return testing::AssertionSuccess();
        return testing::AssertionFailure()
               << "unread " << buffer.GetBufferLen() << " (model " << nUnread << "), position "
               << stream.GetPosition() << " (" << model.pos << "), bits left "
               << stream.GetBitsLeft() << " (" << nLeft << ")";
    }

    ModelReader model;
    CBuffer buffer;
    CBitStream stream{&buffer};
};

// n bits of a block from bit pos on, read one by one.
DWORD BitsAt(const std::vector<BYTE>& bytes, size_t pos, int n)
{
    DWORD v = 0;
    for (int i = 0; i < n; ++i)
        v = (v << 1) | ((bytes[(pos + i) / 8] >> (7 - (pos + i) % 8)) & 1u);
    return v;
}

} // namespace

// Reads of every width, looks and advances mixed, over buffers of every length up to a few
// words (whole words and ragged tails): the same bits, the same words taken from the buffer and
// the same failures as the format's own bit-by-bit reading, up to and past the last bit.
TEST(BitStreamTest, ReadsMatchTheBitByBitReadingAtEveryBoundary)
{
    std::mt19937 rng(20261215);
    for (int round = 0; round < 3000; ++round)
    {
        RandomReply reply(rng);
        ModelReader& model = reply.model;
        CBitStream& stream = reply.stream;
        const size_t nBytes = model.bytes.size();
        for (int step = 0; step < 40; ++step)
        {
            // Mostly odd widths, sometimes the whole 32 bits or a single one.
            const int pick = static_cast<int>(rng() % 10);
            const int n = pick == 0 ? 32 : pick == 1 ? 1 : static_cast<int>(rng() % 32) + 1;
            const bool bAdvance = rng() % 4 != 0;
            SCOPED_TRACE(testing::Message() << "bytes " << nBytes << " step " << step << " n " << n
                                            << (bAdvance ? " read" : " look"));
            const INT64 want = model.Read(n, bAdvance);
            const int code = CodeOf(
                [&]
                {
                    const DWORD got = ReadBits(n, stream, bAdvance);
                    EXPECT_EQ(want, INT64(got));
                });
            EXPECT_EQ(want < 0 ? CBitStream::ErrNoData : 0, code);
            ASSERT_TRUE(reply.StandsAsTheModel());
        }
    }
}

// The same over a memory block, which has no words: any bit up to the last can be read, and the
// stream refuses past it.
TEST(BitStreamTest, BlockReadsMatchTheBitByBitReading)
{
    std::mt19937 rng(7);
    for (int round = 0; round < 2000; ++round)
    {
        const std::vector<BYTE> bytes = RandomBytes(rng, 20);
        const size_t nBytes = bytes.size();
        CBitStream stream(bytes.data(), static_cast<UINT>(nBytes));
        size_t pos = 0;
        for (int step = 0; step < 30; ++step)
        {
            const int n = static_cast<int>(rng() % 32) + 1;
            const bool bAdvance = rng() % 4 != 0;
            SCOPED_TRACE(testing::Message() << "bytes " << nBytes << " at " << pos << " n " << n);
            if (pos + n > nBytes * 8)
            {
                EXPECT_EQ(CBitStream::ErrNoData, CodeOf([&] { ReadBits(n, stream, bAdvance); }));
                continue;
            }
            EXPECT_EQ(BitsAt(bytes, pos, n), ReadBits(n, stream, bAdvance));
            if (bAdvance)
                pos += n;
            ASSERT_EQ(INT64(pos), stream.GetPosition());
            ASSERT_EQ(INT64(nBytes * 8 - pos), stream.GetBitsLeft());
        }
    }
}

// A cursor opened anywhere in a stream reads on from the stream's position: the same bits and
// failures as the format's bit-by-bit reading, and once closed the stream stands where its own
// reads would have left it (position, words taken from the buffer, bits left), so reads through
// the stream and through cursors can take turns.
TEST(BitStreamTest, CursorReadsTakeTurnsWithTheStream)
{
    std::mt19937 rng(151);
    for (int round = 0; round < 3000; ++round)
    {
        RandomReply reply(rng);
        ModelReader& model = reply.model;
        CBitStream& stream = reply.stream;
        const size_t nBytes = model.bytes.size();
        for (int turn = 0; turn < 8; ++turn)
        {
            const bool bCursor = turn % 2 == 1;
            std::optional<CBitCursor> cursor;
            if (bCursor)
                cursor.emplace(stream);
            for (int step = static_cast<int>(rng() % 6); step > 0; --step)
            {
                const int n = static_cast<int>(rng() % 32) + 1;
                // The cursor only reads; the stream sometimes only looks.
                const bool bAdvance = bCursor || rng() % 3 != 0;
                SCOPED_TRACE(testing::Message() << "bytes " << nBytes << " turn " << turn << " n "
                                                << n << (bCursor ? " cursor" : ""));
                const INT64 want = model.Read(n, bAdvance);
                const int code = CodeOf(
                    [&]
                    {
                        const DWORD got = bCursor ? cursor->Read(n) : ReadBits(n, stream, bAdvance);
                        EXPECT_EQ(want, INT64(got));
                    });
                EXPECT_EQ(want < 0 ? CBitStream::ErrNoData : 0, code);
            }
            cursor.reset();
            ASSERT_TRUE(reply.StandsAsTheModel()) << "turn " << turn;
        }
    }
}

// The same over memory blocks, from any bit of the block.
TEST(BitStreamTest, CursorOverABlockReadsFromAnyBit)
{
    std::mt19937 rng(8);
    for (int round = 0; round < 2000; ++round)
    {
        const std::vector<BYTE> bytes = RandomBytes(rng, 20);
        const size_t nBytes = bytes.size();
        CBitStream stream(bytes.data(), static_cast<UINT>(nBytes));
        size_t pos = 0;
        for (int turn = 0; turn < 8; ++turn)
        {
            std::optional<CBitCursor> cursor;
            if (turn % 2)
                cursor.emplace(stream);
            for (int step = static_cast<int>(rng() % 5); step > 0; --step)
            {
                const int n = static_cast<int>(rng() % 32) + 1;
                SCOPED_TRACE(testing::Message()
                             << "bytes " << nBytes << " at " << pos << " n " << n);
                auto read = [&] { return cursor ? cursor->Read(n) : ReadBits(n, stream, TRUE); };
                if (pos + n > nBytes * 8)
                {
                    EXPECT_EQ(CBitStream::ErrNoData, CodeOf(read));
                    continue;
                }
                EXPECT_EQ(BitsAt(bytes, pos, n), read());
                pos += n;
            }
            cursor.reset();
            ASSERT_EQ(INT64(pos), stream.GetPosition());
            ASSERT_EQ(INT64(nBytes * 8 - pos), stream.GetBitsLeft());
        }
    }
    // No block, no buffer: nothing to read, each says so as the stream does.
    CBitStream none(nullptr, 0);
    CBitCursor a(none);
    EXPECT_EQ(CBitStream::ErrNoData, CodeOf([&] { a.Read(1); }));
    CBitStream noBuffer(static_cast<CBuffer*>(nullptr));
    CBitCursor b(noBuffer);
    EXPECT_EQ(CBitStream::ErrNoBuffer, CodeOf([&] { b.Read(1); }));
    EXPECT_EQ(CBitStream::ErrNoBuffer, CodeOf([&] { DecodeValue(b, bitcode::T1); }));
}

// A stream of mixed values cut after every byte: each value read before the cut is the one
// written, the first value that needs a missing bit fails with ErrNoData, and nothing is read
// from past the cut.
TEST(BitCodeTablesTest, StreamCutAnywhereFailsAtTheCut)
{
    std::mt19937 rng(99);
    std::vector<std::pair<int, INT32>> items;
    CBitWriter w;
    std::vector<int> ends; // bits after each item
    while (items.size() < 60)
    {
        const int n = std::uniform_int_distribution<int>(1, 48)(rng);
        const INT32 v = static_cast<INT32>(static_cast<INT64>(rng()) >> (rng() % 32));
        if (EncodeValue(w, Table(n), v))
        {
            items.push_back({n, v});
            ends.push_back(w.GetBitCount());
        }
    }
    const std::vector<BYTE> all = w.GetBytes();
    for (size_t cut = 0; cut <= all.size(); ++cut)
    {
        SCOPED_TRACE(cut);
        // The cut bytes, then bytes that must never be read as part of a value.
        std::vector<BYTE> bytes(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(cut));
        CBitStream stream(bytes.data(), static_cast<UINT>(cut));
        size_t i = 0;
        for (; i < items.size() && ends[i] <= static_cast<int>(cut * 8); ++i)
            ASSERT_EQ(items[i].second, DecodeValue(stream, Table(items[i].first)));
        if (i < items.size())
        {
            const int code = CodeOf([&] { DecodeValue(stream, Table(items[i].first)); });
            // Too few bits for the code itself may also read as a code the table lacks.
            EXPECT_TRUE(code == CBitStream::ErrNoData || code == CBitStream::ErrNoCode) << code;
        }
        // The same cut through a reply buffer (padded to whole words, as a server sends it).
        CBuffer buffer;
        std::vector<BYTE> padded = bytes;
        padded.resize((padded.size() + 3) / 4 * 4, 0);
        if (!padded.empty())
            buffer.Write(padded.data(), static_cast<UINT>(padded.size()));
        CBitStream words(&buffer);
        for (size_t k = 0; k < i; ++k)
            ASSERT_EQ(items[k].second, DecodeValue(words, Table(items[k].first)));
    }
}

namespace
{

// What reading two values in a row through a table gives: each value, entry and bit count,
// or the code the read threw.
struct TwoReads
{
    INT32 pValue[2] = {};
    const BitCode* pEntry[2] = {};
    int pBits[2] = {};
    int nThrown = 0;
    int nPosition = 0;

    bool operator==(const TwoReads&) const = default;
};

TwoReads ReadTwo(CBitStream& stream, const BitCodeTable& table)
{
    TwoReads r;
    r.nThrown = CodeOf(
        [&]
        {
            for (int i = 0; i < 2; ++i)
                r.pEntry[i] = DecodeValue(stream, table, r.pValue[i], r.pBits[i]);
        });
    r.nPosition = stream.GetPosition();
    return r;
}

// Two values read through a cursor on the stream give the values the stream gave, the same
// escapes and failure, and leave the stream at the same position.
void ExpectCursorReads(CBitStream& stream, const BitCodeTable& table, const TwoReads& want)
{
    INT32 pValue[2] = {};
    bool pEscape[2] = {};
    int nThrown = 0;
    {
        CBitCursor cursor(stream);
        nThrown = CodeOf(
            [&]
            {
                for (int i = 0; i < 2; ++i)
                    pValue[i] = cursor.Decode(table, pEscape[i]);
            });
    }
    ASSERT_EQ(want.nThrown, nThrown);
    for (int i = 0; i < 2; ++i)
    {
        if (!want.pEntry[i])
            break;
        EXPECT_EQ(want.pValue[i], pValue[i]) << i;
        EXPECT_EQ(IsEscape(want.pEntry[i]), pEscape[i]) << i;
    }
    // A stream that fails on a value's data has taken its code; a cursor takes neither.
    if (!nThrown)
    {
        EXPECT_EQ(want.nPosition, stream.GetPosition());
    }
}

} // namespace

// The short codes' values taken straight from a table's direct entries agree with the decoding
// by the entry, found by the search in table order, for every code of every table: every
// 12-bit start (so every short code with all its data, escapes and codes longer than the
// prefix), random bits after it, streams cut short, over memory and over a reply buffer.
TEST(BitCodeTablesTest, DirectEntriesAgreeWithTheSearch)
{
    std::mt19937 rng(7);
    for (int n = 1; n <= 48; ++n)
    {
        const BitCodeTable& t = Table(n);
        ASSERT_NE(nullptr, t.pDirect);
        const BitCodeTable search = {t.pCodes, t.nCount};
        for (int b = 0; b < 256; ++b)
        {
            const BitCodeDirect& x = t.pDirect[b];
            const BYTE k = t.pByPrefix[b];
            // An entry found by the 8 bits has its rule; the others take the search.
            const bool bFound = k != kPrefixSearch && k != kPrefixNoCode;
            EXPECT_EQ(bFound, x.nTotal != BitCodeDirect::kDirectNone) << "T" << n << " byte " << b;
            if (x.nBits == BitCodeDirect::kDirectNone)
                continue;
            // A direct value is the whole of a code and its data within the 8 bits.
            ASSERT_TRUE(bFound);
            const BitCode& e = t.pCodes[k - 1];
            EXPECT_EQ(e.nCodeLen + e.nDataBits, x.nBits) << "T" << n << " byte " << b;
            EXPECT_EQ(e.wCode, b >> (8 - e.nCodeLen)) << "T" << n << " byte " << b;
        }
        for (int start = 0; start < 4096; ++start)
        {
            for (size_t nBytes : {size_t(1), size_t(2), size_t(3), size_t(12)})
            {
                std::vector<BYTE> bytes(12);
                for (BYTE& c : bytes)
                    c = static_cast<BYTE>(rng());
                bytes[0] = static_cast<BYTE>(start >> 4);
                bytes[1] = static_cast<BYTE>((start << 4) | (bytes[1] & 0x0F));
                bytes.resize(nBytes);
                SCOPED_TRACE(testing::Message()
                             << "T" << n << " start " << start << " bytes " << nBytes);
                CBitStream fast(bytes.data(), static_cast<UINT>(nBytes));
                CBitStream slow(bytes.data(), static_cast<UINT>(nBytes));
                const TwoReads want = ReadTwo(slow, search);
                ASSERT_TRUE(ReadTwo(fast, t) == want);
                CBitStream byCursor(bytes.data(), static_cast<UINT>(nBytes));
                ExpectCursorReads(byCursor, t, want);
                CBitStream bySearch(bytes.data(), static_cast<UINT>(nBytes));
                ExpectCursorReads(bySearch, search, want);
                if (nBytes % 4 == 0)
                {
                    CBuffer a, b;
                    Fill(a, bytes);
                    Fill(b, bytes);
                    CBitStream fastWords(&a);
                    CBitStream slowWords(&b);
                    const TwoReads wantWords = ReadTwo(slowWords, search);
                    ASSERT_TRUE(ReadTwo(fastWords, t) == wantWords);
                    EXPECT_EQ(a.GetBufferLen(), b.GetBufferLen());
                    CBuffer c;
                    Fill(c, bytes);
                    CBitStream cursorWords(&c);
                    ExpectCursorReads(cursorWords, t, wantWords);
                    if (!wantWords.nThrown)
                    {
                        EXPECT_EQ(a.GetBufferLen(), c.GetBufferLen());
                    }
                }
            }
        }
    }
}

// A table read with its rules known at compile time (bitcode::ruled) gives what the reading
// that looks at every flag gives, for every table: every 16-bit start (every code of up to 16
// bits with the data that follows), random bits after it, data cut short; the values, the
// escapes, a failure and where the reader stands after (the next 32 bits read the same).
TEST(BitCodeTablesTest, RuledReadsAgreeWithTheFlagByFlagRead)
{
    std::mt19937 rng(11);
    auto check = [&](int n, auto ruled)
    {
        const BitCodeTable& t = Table(n);
        ASSERT_EQ(&t, &ruled.table);
        auto read = [](CBitReader& reader, auto table, INT32& nValue, bool& bEscape, DWORD& dwNext)
        {
            return CodeOf(
                [&]
                {
                    nValue = DecodeValue(reader, table, &bEscape);
                    dwNext = reader.Read(32);
                });
        };
        for (int start = 0; start < 65536; ++start)
        {
            const size_t nBytes = start % 61 == 0 ? size_t(4) : size_t(12);
            std::vector<BYTE> bytes(nBytes);
            for (BYTE& c : bytes)
                c = static_cast<BYTE>(rng());
            bytes[0] = static_cast<BYTE>(start >> 8);
            bytes[1] = static_cast<BYTE>(start);
            INT32 pValue[2] = {};
            bool pEscape[2] = {};
            DWORD pNext[2] = {};
            CBitReader byFlags(bytes.data(), nBytes);
            CBitReader byRules(bytes.data(), nBytes);
            const int nWant = read(byFlags, t, pValue[0], pEscape[0], pNext[0]);
            ASSERT_EQ(nWant, read(byRules, ruled, pValue[1], pEscape[1], pNext[1]))
                << "T" << n << " start " << start;
            ASSERT_EQ(pValue[0], pValue[1]) << "T" << n << " start " << start;
            ASSERT_EQ(pEscape[0], pEscape[1]) << "T" << n << " start " << start;
            ASSERT_EQ(pNext[0], pNext[1]) << "T" << n << " start " << start;
        }
    };
#define PELVAR_CHECK_RULED(n) check(n, bitcode::ruled::T##n);
    PELVAR_CHECK_RULED(1)
    PELVAR_CHECK_RULED(2)
    PELVAR_CHECK_RULED(3) PELVAR_CHECK_RULED(4) PELVAR_CHECK_RULED(5) PELVAR_CHECK_RULED(
        6) PELVAR_CHECK_RULED(7) PELVAR_CHECK_RULED(8) PELVAR_CHECK_RULED(9) PELVAR_CHECK_RULED(10)
        PELVAR_CHECK_RULED(11) PELVAR_CHECK_RULED(12) PELVAR_CHECK_RULED(13) PELVAR_CHECK_RULED(14)
            PELVAR_CHECK_RULED(15) PELVAR_CHECK_RULED(16) PELVAR_CHECK_RULED(17) PELVAR_CHECK_RULED(
                18) PELVAR_CHECK_RULED(19) PELVAR_CHECK_RULED(20) PELVAR_CHECK_RULED(21)
                PELVAR_CHECK_RULED(22) PELVAR_CHECK_RULED(23) PELVAR_CHECK_RULED(24)
                    PELVAR_CHECK_RULED(25) PELVAR_CHECK_RULED(26) PELVAR_CHECK_RULED(27)
                        PELVAR_CHECK_RULED(28) PELVAR_CHECK_RULED(29) PELVAR_CHECK_RULED(30)
                            PELVAR_CHECK_RULED(31) PELVAR_CHECK_RULED(32) PELVAR_CHECK_RULED(33)
                                PELVAR_CHECK_RULED(34) PELVAR_CHECK_RULED(35) PELVAR_CHECK_RULED(36)
                                    PELVAR_CHECK_RULED(37) PELVAR_CHECK_RULED(38)
                                        PELVAR_CHECK_RULED(39) PELVAR_CHECK_RULED(40)
                                            PELVAR_CHECK_RULED(41) PELVAR_CHECK_RULED(42)
                                                PELVAR_CHECK_RULED(43) PELVAR_CHECK_RULED(44)
                                                    PELVAR_CHECK_RULED(45) PELVAR_CHECK_RULED(46)
                                                        PELVAR_CHECK_RULED(47)
                                                            PELVAR_CHECK_RULED(48)
#undef PELVAR_CHECK_RULED
}

// A reader that takes a table's short codes before it looks at the window's fill reads what
// the reader that tops the window up first reads, wherever the window stands: after every
// count of bits read before the value (so that the valid bits end inside a code, inside its
// data or past it, and the bits after them are zeros or data already loaded), with the data
// cut at every word.
// f(bytes, nBytes, nBefore) over rounds of nSize random bytes: every length of whole words, and
// every count of bits read before (up to the data's end, or to one bit before it).
template <typename F>
void ForEveryStartAndCut(std::mt19937& rng, int nRounds, size_t nSize, bool bToTheEnd, F&& f)
{
    for (int round = 0; round < nRounds; ++round)
    {
        std::vector<BYTE> bytes(nSize);
        for (BYTE& c : bytes)
            c = static_cast<BYTE>(rng());
        for (size_t nBytes = 4; nBytes <= bytes.size(); nBytes += 4)
            for (int nBefore = 0; nBefore < 8 * static_cast<int>(nBytes) + (bToTheEnd ? 1 : 0);
                 ++nBefore)
                f(bytes, nBytes, nBefore);
    }
}

// read(reader) through a reader over the first nBytes after nBefore bits read seven at a time:
// what it threw, or 0.
template <typename F>
int CodeAfter(const std::vector<BYTE>& bytes, size_t nBytes, int nBefore, F&& read)
{
    CBitReader reader(bytes.data(), nBytes);
    return CodeOf(
        [&]
        {
            for (int left = nBefore; left > 0; left -= 7)
                reader.Read(std::min(left, 7));
            read(reader);
        });
}

// f(bytes, nBytes, 0) for every 16-bit start of 8 random bytes, over 4 and over 8 of them.
template <typename F> void ForEverySixteenBitStart(std::mt19937& rng, F&& f)
{
    for (int start = 0; start < 65536; ++start)
    {
        std::vector<BYTE> bytes(8);
        for (BYTE& c : bytes)
            c = static_cast<BYTE>(rng());
        bytes[0] = static_cast<BYTE>(start >> 8);
        bytes[1] = static_cast<BYTE>(start);
        for (size_t nBytes : {size_t(4), size_t(8)})
            f(bytes, nBytes, 0);
    }
}

TEST(BitCodeTablesTest, ShortCodesFirstReadAsTheWindowFirstReadAnywhere)
{
    std::mt19937 rng(29);
    auto check = [&](int n, auto ruled)
    {
        const BitCodeTable& t = Table(n);
        ForEveryStartAndCut(
            rng, 40, 24, false,
            [&](const std::vector<BYTE>& bytes, size_t nBytes, int nBefore)
            {
                INT32 pValue[2] = {};
                bool pEscape[2] = {};
                DWORD pNext[2] = {};
                int pCode[2] = {};
                for (int k = 0; k < 2; ++k)
                {
                    pCode[k] = CodeAfter(bytes, nBytes, nBefore,
                                         [&](CBitReader& reader)
                                         {
                                             pValue[k] =
                                                 k == 0 ? DecodeValue(reader, t, &pEscape[k])
                                                        : DecodeValue(reader, ruled, &pEscape[k]);
                                             pNext[k] = reader.Read(9);
                                         });
                }
                ASSERT_EQ(pCode[0], pCode[1]) << "T" << n << " after " << nBefore;
                ASSERT_EQ(pValue[0], pValue[1]) << "T" << n << " after " << nBefore;
                ASSERT_EQ(pEscape[0], pEscape[1]) << "T" << n << " after " << nBefore;
                ASSERT_EQ(pNext[0], pNext[1]) << "T" << n << " after " << nBefore;
            });
    };
    // Tables whose short codes fill three quarters or more of the direct entries and tables
    // with fewer (T40 half, T39 and T41 a quarter, T38 and T26 none), as the rule picks them.
    static_assert(ShortCodesFirst(bitcode::codes::kT43) && ShortCodesFirst(bitcode::codes::kT24) &&
                  ShortCodesFirst(bitcode::codes::kT37) && ShortCodesFirst(bitcode::codes::kT46));
    static_assert(!ShortCodesFirst(bitcode::codes::kT40) &&
                  !ShortCodesFirst(bitcode::codes::kT38) &&
                  !ShortCodesFirst(bitcode::codes::kT26) &&
                  !ShortCodesFirst(bitcode::codes::kT39) && !ShortCodesFirst(bitcode::codes::kT41));
    check(43, bitcode::ruled::T43);
    check(24, bitcode::ruled::T24);
    check(40, bitcode::ruled::T40);
    check(37, bitcode::ruled::T37);
    check(46, bitcode::ruled::T46);
    check(45, bitcode::ruled::T45);
    check(39, bitcode::ruled::T39);
}

// A table whose direct entries are found by 10 bits (bitcode::wide) reads what the same table
// by 8 bits reads: every 16-bit start (every code of up to 16 bits with the data after it),
// random bits after it, after every count of bits read before the value (the valid bits ending
// inside its code, inside its data or past it) and over data cut at every word; the value, the
// escape, a failure and where the reader stands after (the next 9 bits read the same).
TEST(BitCodeTablesTest, WideDirectEntriesReadAsTheByteEntries)
{
    std::mt19937 rng(41);
    auto read = [](const std::vector<BYTE>& bytes, size_t nBytes, int nBefore, auto table,
                   INT32& nValue, bool& bEscape, DWORD& nNext)
    {
        return CodeAfter(bytes, nBytes, nBefore,
                         [&](CBitReader& reader)
                         {
                             nValue = DecodeValue(reader, table, &bEscape);
                             nNext = reader.Read(9);
                         });
    };
    auto check = [&](int n, auto wide)
    {
        const BitCodeTable& t = Table(n);
        auto same = [&](const std::vector<BYTE>& bytes, size_t nBytes, int nBefore)
        {
            INT32 pValue[2] = {};
            bool pEscape[2] = {};
            DWORD pNext[2] = {};
            const int nCode = read(bytes, nBytes, nBefore, t, pValue[0], pEscape[0], pNext[0]);
            ASSERT_EQ(nCode, read(bytes, nBytes, nBefore, wide, pValue[1], pEscape[1], pNext[1]))
                << "T" << n << " after " << nBefore << " of " << nBytes;
            ASSERT_EQ(pValue[0], pValue[1]) << "T" << n << " after " << nBefore;
            ASSERT_EQ(pEscape[0], pEscape[1]) << "T" << n << " after " << nBefore;
            ASSERT_EQ(pNext[0], pNext[1]) << "T" << n << " after " << nBefore;
        };
        ForEverySixteenBitStart(rng, same);
        ForEveryStartAndCut(rng, 30, 24, false, same);
    };
    check(39, bitcode::wide::T39);
    check(40, bitcode::wide::T40);
    check(41, bitcode::wide::T41);
    // The same entries read with the window topped up first.
    check(39, bitcode::wide::T39Flow);
    check(41, bitcode::wide::T41Flow);
}

// A field and the coded value after it read from one look (CBitReader::DecodeAfterHead) read what
// the field read alone and the value read after it read: every 16-bit start, random bits after
// it, after every count of bits read before them (the valid bits ending inside the field, the
// code, its data or past them) and over data cut at every word; the field, the value, the escape,
// a failure and where the reader stands after (the next 9 bits read the same). Tables by 10 bits
// and by 8, fields of 1 to 8 bits.
TEST(BitCodeTablesTest, AFieldAndTheValueAfterItReadAsOneByOne)
{
    std::mt19937 rng(43);
    auto check = [&](int nHead, auto table, bool bEveryStart)
    {
        auto same = [&](const std::vector<BYTE>& bytes, size_t nBytes, int nBefore)
        {
            DWORD pHead[2] = {};
            INT32 pValue[2] = {};
            bool pEscape[2] = {};
            DWORD pNext[2] = {};
            const int nCodeApart = CodeAfter(bytes, nBytes, nBefore,
                                             [&](CBitReader& reader)
                                             {
                                                 pHead[0] = reader.Read(nHead);
                                                 pValue[0] = DecodeValue(reader, table, &pEscape[0]);
                                                 pNext[0] = reader.Read(9);
                                             });
            const int nCodeTogether =
                CodeAfter(bytes, nBytes, nBefore,
                          [&](CBitReader& reader)
                          {
                              pValue[1] = DecodeAfterHead(reader, nHead, table, pHead[1], pEscape[1]);
                              pNext[1] = reader.Read(9);
                          });
            ASSERT_EQ(nCodeApart, nCodeTogether)
                << nHead << " bits after " << nBefore << " of " << nBytes;
            if (nCodeApart != 0)
                return;
            ASSERT_EQ(pHead[0], pHead[1]) << nHead << " bits after " << nBefore;
            ASSERT_EQ(pValue[0], pValue[1]) << nHead << " bits after " << nBefore;
            ASSERT_EQ(pEscape[0], pEscape[1]) << nHead << " bits after " << nBefore;
            ASSERT_EQ(pNext[0], pNext[1]) << nHead << " bits after " << nBefore;
        };
        if (bEveryStart)
            ForEverySixteenBitStart(rng, same);
        ForEveryStartAndCut(rng, 8, 24, false, same);
    };
    // The five-level book's slot index and its volume change, every start.
    check(4, bitcode::wide::T40, true);
    for (int nHead : {1, 2, 3, 5, 6, 7, 8})
        check(nHead, bitcode::wide::T40, false);
    for (int nHead : {1, 4, 8})
    {
        check(nHead, bitcode::wide::T39, false);
        check(nHead, bitcode::wide::T41, false);
        check(nHead, bitcode::ruled::T43, false);
        check(nHead, bitcode::ruled::T40, false);
    }
}

// A table read by its code classes (as whole records read it) reads what the table's own reader
// reads: every 16-bit start (every code with the data after it, escapes included), random bits
// after it, after every count of bits read before the value (the valid bits ending inside its
// code, inside its data or past it) and over data cut at every word: the value, the escape, a
// failure and where the reader stands after. The value's XInt32 word is the packed value's (or
// an escape's raw word) without the packing. The tables cover every rule the classes take:
// signed and not, times 100 for some or none, values without data bits, escapes of 32 bits and
// fewer, words that are the value itself, exact and not.
TEST(BitCodeTablesTest, CodeClassesReadAsTheTablesOwnReader)
{
    std::mt19937 rng(83);
    auto read = [](const std::vector<BYTE>& bytes, size_t nBytes, int nBefore, auto table,
                   INT32& nValue, bool& bEscape, DWORD& dwWord, DWORD& nNext)
    {
        return CodeAfter(bytes, nBytes, nBefore,
                         [&](CBitReader& reader)
                         {
                             CBitReader again = reader;
                             nValue = DecodeValue(reader, table, &bEscape);
                             dwWord = quotecodec::XInt(again, table).GetRawData();
                             nNext = reader.Read(9);
                         });
    };
    auto check = [&](int n, auto classes)
    {
        const BitCodeTable& t = Table(n);
        auto same = [&](const std::vector<BYTE>& bytes, size_t nBytes, int nBefore)
        {
            INT32 pValue[2] = {};
            bool pEscape[2] = {};
            DWORD pWord[2] = {};
            DWORD pNext[2] = {};
            const int nCode =
                read(bytes, nBytes, nBefore, t, pValue[0], pEscape[0], pWord[0], pNext[0]);
            ASSERT_EQ(nCode, read(bytes, nBytes, nBefore, classes, pValue[1], pEscape[1], pWord[1],
                                  pNext[1]))
                << "T" << n << " after " << nBefore << " of " << nBytes;
            if (nCode != 0)
                return;
            ASSERT_EQ(pValue[0], pValue[1]) << "T" << n << " after " << nBefore;
            ASSERT_EQ(pEscape[0], pEscape[1]) << "T" << n << " after " << nBefore;
            const DWORD dwWord =
                pEscape[0] ? static_cast<DWORD>(pValue[0]) : quotecodec::PackWord32(pValue[0]);
            ASSERT_EQ(dwWord, pWord[1]) << "T" << n << " after " << nBefore;
            ASSERT_EQ(pNext[0], pNext[1]) << "T" << n << " after " << nBefore;
        };
        ForEverySixteenBitStart(rng, same);
        ForEveryStartAndCut(rng, 20, 24, false, same);
    };
    namespace c = bitcode::codes;
    namespace r = bitcode::ruled;
    using bitcode::BitCodeClasses;
    using bitcode::BitCodeClassTable;
    // The tables of a whole record.
    check(24, bitcode::whole::T24);
    check(25, bitcode::whole::T25);
    check(26, bitcode::whole::T26);
    check(28, bitcode::whole::T28);
    check(38, bitcode::whole::T38);
    check(39, bitcode::whole::T39);
    check(42, bitcode::whole::T42);
    // Other rules: 'h' and 'I' (T40), 'C' beside signed and unsigned data (T45, T46, T43), an
    // escape of 18 bits (T37).
    check(40, BitCodeClassTable<c::kT40, r::T40>{});
    check(45, BitCodeClassTable<c::kT45, r::T45>{});
    check(46, BitCodeClassTable<c::kT46, r::T46>{});
    check(43, BitCodeClassTable<c::kT43, r::T43>{});
    check(37, BitCodeClassTable<c::kT37, r::T37>{});
    // The rules picked: T39 times 100 for some, unsigned, its words the values; T26 signed and
    // exact; T40 signed, some times 100, not all exact.
    static_assert(!BitCodeClasses<c::kT39>::bAllHundred && BitCodeClasses<c::kT39>::bAnyHundred &&
                  !BitCodeClasses<c::kT39>::bAnySigned && BitCodeClasses<c::kT39>::bWordIsValue);
    static_assert(BitCodeClasses<c::kT26>::bAllSigned && BitCodeClasses<c::kT26>::bExactWords &&
                  !BitCodeClasses<c::kT26>::bWordIsValue);
    static_assert(BitCodeClasses<c::kT45>::bAnyNoData && BitCodeClasses<c::kT45>::bAnySigned);
    static_assert(BitCodeClasses<c::kT40>::bAnyHundred && BitCodeClasses<c::kT40>::bAllSigned);
}

// A group of bits looked at at once and read with Skip gives what reading its bits one by one
// gives: the same bits, the same bits after them, and a failure exactly where reading one by one
// fails, after every count of bits read before the group (the valid bits ending before it,
// inside it or past it) over data cut at every word. The group is either read whole, or is a
// flag followed by a second flag when it is set (as the record decoders read theirs).
TEST(BitStreamTest, PeekedGroupsReadAsBitByBit)
{
    std::mt19937 rng(73);
    ForEveryStartAndCut(
        rng, 30, 20, true,
        [&](const std::vector<BYTE>& bytes, size_t nBytes, int nBefore)
        {
            for (int nLook : {2, 4, 5, 9, 32})
                for (const bool bWhole : {true, false})
                {
                    DWORD pGroup[2] = {};
                    DWORD pNext[2] = {};
                    int pCode[2] = {};
                    for (int k = 0; k < 2; ++k)
                    {
                        pCode[k] = CodeAfter(
                            bytes, nBytes, nBefore,
                            [&](CBitReader& reader)
                            {
                                if (k == 0)
                                {
                                    const DWORD g = reader.Peek(nLook);
                                    const int n =
                                        bWhole ? nLook : 1 + static_cast<int>(g >> (nLook - 1));
                                    reader.Skip(n);
                                    pGroup[k] = g >> (nLook - n);
                                }
                                else if (bWhole)
                                    for (int i = 0; i < nLook; ++i)
                                        pGroup[k] = pGroup[k] << 1 | reader.Read(1);
                                else
                                {
                                    pGroup[k] = reader.Read(1);
                                    if (pGroup[k])
                                        pGroup[k] = pGroup[k] << 1 | reader.Read(1);
                                }
                                pNext[k] = reader.Read(9);
                            });
                    }
                    SCOPED_TRACE(::testing::Message()
                                 << nBytes << " bytes, " << nBefore << " read before, look "
                                 << nLook << (bWhole ? ", whole" : ", flags"));
                    ASSERT_EQ(pCode[1], pCode[0]);
                    if (pCode[0] == 0)
                    {
                        ASSERT_EQ(pGroup[1], pGroup[0]);
                        ASSERT_EQ(pNext[1], pNext[0]);
                    }
                    else
                        ASSERT_EQ(CBitStream::ErrNoData, pCode[0]);
                }
        });
}

// The reads of a known width read what the bits say wherever the window stands: after every
// count of bits read before them (the window topped up from 8 whole bytes or from the data's last
// ones, its fill anywhere), with the data cut at every word. Read fails exactly where the data
// end; SkipIfNext takes its bits only when they are all there and match, PeekHeld looks only when
// 32 bits are there; the reader then stands where the bits taken leave it (the next 9 bits read
// the same, or fail where the data end).
TEST(BitStreamTest, FixedWidthReadsAsTheBitsWhereverTheWindowStands)
{
    enum How
    {
        ByRead,
        SkipTheBits,
        SkipOtherBits,
        HeldAndSkip,
    };
    std::mt19937 rng(59);
    ForEveryStartAndCut(
        rng, 12, 24, true,
        [&](const std::vector<BYTE>& bytes, size_t nBytes, int nBefore)
        {
            const size_t nTotal = 8 * nBytes;
            const size_t nAt = static_cast<size_t>(nBefore);
            for (const int n : {1, 5, 9, 28, 32})
                for (const How how : {ByRead, SkipTheBits, SkipOtherBits, HeldAndSkip})
                {
                    const bool bFits = nAt + n <= nTotal;
                    const DWORD bits = bFits ? BitsAt(bytes, nAt, n) : 0;
                    DWORD got = 0;
                    bool bTaken = false;
                    DWORD next = 0;
                    const int code = CodeAfter(bytes, nBytes, nBefore,
                                               [&](CBitReader& reader)
                                               {
                                                   if (how == ByRead)
                                                       got = reader.Read(n);
                                                   else if (how == HeldAndSkip)
                                                   {
                                                       bTaken = reader.PeekHeld(got);
                                                       if (bTaken)
                                                           reader.SkipHeld(n);
                                                   }
                                                   else
                                                       bTaken = reader.SkipIfNext(
                                                           how == SkipTheBits ? bits : bits ^ 1, n);
                                                   next = reader.Read(9);
                                               });
                    SCOPED_TRACE(::testing::Message()
                                 << nBytes << " bytes, " << nBefore << " read before, " << n
                                 << " bits, way " << static_cast<int>(how));
                    if (how == ByRead && !bFits)
                    {
                        ASSERT_EQ(CBitStream::ErrNoData, code);
                        continue;
                    }
                    size_t nAfter = nAt;
                    if (how == ByRead)
                    {
                        ASSERT_EQ(bits, got);
                        nAfter += n;
                    }
                    else if (how == HeldAndSkip)
                    {
                        ASSERT_EQ(nAt + 32 <= nTotal, bTaken);
                        if (bTaken)
                        {
                            ASSERT_EQ(BitsAt(bytes, nAt, 32), got);
                            nAfter += n;
                        }
                    }
                    else
                    {
                        ASSERT_EQ(how == SkipTheBits && bFits, bTaken);
                        if (bTaken)
                            nAfter += n;
                    }
                    if (nAfter + 9 > nTotal)
                        ASSERT_EQ(CBitStream::ErrNoData, code);
                    else
                    {
                        ASSERT_EQ(0, code);
                        ASSERT_EQ(BitsAt(bytes, nAfter, 9), next);
                    }
                }
        });
}

// A reader's moving state carried in two words (to a routine and back) reads on as the reader
// itself: after every count of bits read before (the window's fill anywhere from empty to full,
// a refill pending or not), with the data cut at every word, both through a reader made from the
// carried state and through one that took it from another reader; each fails where the data end.
TEST(BitStreamTest, CarriedStateReadsOnAsTheReader)
{
    std::mt19937 rng(37);
    // The rest read 13, 1 and 32 bits at a time, and by Peek and Skip, until the data end.
    auto rest = [](CBitReader& r, std::vector<DWORD>& got)
    {
        for (int i = 0;; ++i)
        {
            if (i % 4 == 3)
            {
                got.push_back(r.Peek(5));
                r.Skip(5);
            }
            else
                got.push_back(r.Read(i % 4 == 0 ? 13 : i % 4 == 1 ? 1 : 32));
        }
    };
    ForEveryStartAndCut(
        rng, 20, 24, true,
        [&](const std::vector<BYTE>& bytes, size_t nBytes, int nBefore)
        {
            std::vector<DWORD> pGot[3];
            int pCode[3] = {};
            for (int k = 0; k < 3; ++k)
                pCode[k] = CodeAfter(bytes, nBytes, nBefore,
                                     [&](CBitReader& reader)
                                     {
                                         if (k == 0)
                                             rest(reader, pGot[k]);
                                         else if (k == 1)
                                         {
                                             CBitReader carried = CBitReader::FromCarried(
                                                 reader.Carry(), reader.End(), reader.EndCode());
                                             rest(carried, pGot[k]);
                                         }
                                         else
                                         {
                                             // Through another reader's state and back, the end the
                                             // first's.
                                             CBitReader other(bytes.data() + 4, 4);
                                             other.TakeCarried(reader.Carry());
                                             CBitReader back = CBitReader::FromCarried(
                                                 other.Carry(), reader.End(), reader.EndCode());
                                             rest(back, pGot[k]);
                                         }
                                     });
            SCOPED_TRACE(::testing::Message() << nBytes << " bytes, " << nBefore << " read before");
            for (int k = 1; k < 3; ++k)
            {
                ASSERT_EQ(pCode[0], pCode[k]);
                ASSERT_EQ(pGot[0], pGot[k]);
            }
            ASSERT_EQ(CBitStream::ErrNoData, pCode[0]);
        });
}

// The rules are those of the tables' entries: each kind of rule is met (all, none, some), so
// that the reads above cover every specialised path.
TEST(BitCodeTablesTest, RulesFollowTheEntries)
{
    using R = BitCodeRules;
    // T39: 'H' and 'D' entries past 8 bits, none signed; T41: all signed but its 32-bit escape,
    // which reads alike either way; T40: 'h' and 'I' entries.
    EXPECT_EQ((BitCodeRules{R::None, R::Some, R::All}), RulesOf(bitcode::codes::kT39));
    EXPECT_EQ((BitCodeRules{R::All, R::None, R::All}), RulesOf(bitcode::codes::kT41));
    EXPECT_EQ((BitCodeRules{R::All, R::Some, R::All}), RulesOf(bitcode::codes::kT40));
    // An escape of fewer than 32 data bits reads them unsigned.
    constexpr BitCode kSignedWithShortEscape[] = {{0b0, 1, 'I', 12, 0}, {0b1, 1, 'O', 18, 0}};
    EXPECT_EQ(R::Some, RulesOf(kSignedWithShortEscape).nSigned);
}
