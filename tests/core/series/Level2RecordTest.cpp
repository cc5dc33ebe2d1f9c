// Tick, level-2 trade, level-2 order and price-volume replies: hand-written streams, the sum
// and count checks, stored forms, and seeded random lists through encoder and decoder.
#include "core/wire/BitCodeTables.h"
#include "core/wire/BitStream.h"
#include "testkit/codec/BitWriter.h"
#include "core/goods/Goods.h"
#include "core/series/Level2Record.h"
#include "testkit/codec/Level2Encoder.h"
#include "platform/wqc/Buffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

namespace bc = bitcode;

namespace
{

// Ties a finished bit stream to a reader for it. Members are initialised in declaration order, so
// the buffer must stay above the stream, which is built on its address. The stream is created
// while the buffer is still empty; the constructor body fills the buffer afterwards.
struct Reply
{
    explicit Reply(const CBitWriter& w)
    {
        const std::vector<BYTE> bytes = w.GetBytes();
        buffer.Write(bytes.data(), static_cast<UINT>(bytes.size()));
    }
    CBuffer buffer;
    CBitStream stream{&buffer};
};

// Writes one value through a code table and reports the value if the table cannot encode it. The
// ASSERT leaves only this helper, so the calling test goes on with that field missing and its
// later checks will fail too.
void Val(CBitWriter& w, const BitCodeTable& t, INT32 v)
{
    ASSERT_TRUE(EncodeValue(w, t, v)) << v;
}

// Holds two instruments with different price factors. The streams carry prices divided by the
// factor, so a decoded price must be multiplied back: 100 in the stream is 1000 for m_stock and
// 100 for m_future.
class Level2RecordTest : public ::testing::Test
{
protected:
    Level2RecordTest()
    {
        m_stock.m_cMarket = MARKET_SH;
        m_stock.m_dwCode = 600000; // price factor 10
        m_future.m_cMarket = MARKET_IF;
        m_future.m_dwCode = 1; // price factor 1
    }
    CGoods m_stock;
    CGoods m_future;
};

// Two ticks as literal bytes, derived from the code tables bit by bit (not by the encoder,
// which shares the decoder's reading of the tables). Price factor 10.
//   010110101101001000 time 93000 | T3 10+8: 10 01100100 -> 100: price 1000
//   T11 110+8: 110 00000111 -> deal 7 | T5 0+4 (x100): 0 0011 -> 300 volume | 01 direction 0
//   T2 0 -> 3 seconds: 93003 | T4 10+2s: 10 11 -> -1: price 990 | T8 00 -> deal 7 + 1 = 8
//   T5 0 0101 -> 500 volume | 10 direction 1
//   sum 11111110 = 254: the bytes 4-16 of each stored tick: 1000 (0xE8 0x03), 300 (0x2C 0x01),
//   7, 0 and 990 (0xDE 0x03), 500 (0xF4 0x01), 8, 1, carries dropped.
TEST_F(Level2RecordTest, DecodesTicksWrittenFromTheTables)
{
    // The two ticks and the sum take 46 + 14 + 8 = 68 bits; the remaining bits of the 12 bytes are
    // zero padding after the reply.
    const BYTE kTicks[] = {0x5A, 0xD2, 0x26, 0x4C, 0x0E, 0x35, 0x61, 0x6F, 0xE0, 0x00, 0x00, 0x00};
    CBitStream stream(kTicks, sizeof(kTicks));
    std::vector<CBargain> out;
    // The number of records is not part of the stream, which opens directly with the first time,
    // so the caller has to pass it.
    ASSERT_EQ(0, DecodeTicks(stream, &m_stock, 2, out));
    ASSERT_EQ(2u, out.size());
    EXPECT_EQ(93000u, out[0].m_dwTime);
    EXPECT_EQ(1000u, out[0].m_dwPrice);
    EXPECT_EQ(7u, out[0].m_dwDeal);
    EXPECT_EQ(300, out[0].m_xVolume.GetValue());
    EXPECT_EQ(0, out[0].m_cDirection);
    // The first tick carries a full time, price and deal number; this one is rebuilt from
    // differences against it, so an error in the first would show here as well.
    EXPECT_EQ(93003u, out[1].m_dwTime);
    EXPECT_EQ(990u, out[1].m_dwPrice);
    EXPECT_EQ(8u, out[1].m_dwDeal);
    EXPECT_EQ(500, out[1].m_xVolume.GetValue());
    EXPECT_EQ(1, out[1].m_cDirection);
}

// Two level-2 trades, derived from the code tables bit by bit. Price factor 10.
//   010110101101001000 time 93000 | T13 0+4: 0 0001 -> place 1 | T3 10 01100100 -> price 1000
//   T11 110+8: 110 00110010 -> trade 50 | T10 1101+8: 1101 11001000 -> 200 | 10 direction 1
//   T9 0 -> 0 seconds: 93000, place 2 | T4 0 -> price 1000 | T12 0 -> trade 50 + 1 = 51
//   T10 0+4 (1 + d, x100): 0 0010 -> 300 | 00 direction -1
//   sum 11001011 = 203: bytes 4-11 and 18 of each stored trade: 1000 (0xE8 0x03), 200, 1 and
//   1000, 300 (0x2C 0x01), -1 (0xFF), carries dropped.
TEST_F(Level2RecordTest, DecodesTradesWrittenFromTheTables)
{
    // The first trade takes 58 bits, the second only 10 because time, price and trade number are
    // coded against the first, and the sum takes 8: 76 bits in total, then padding.
    const BYTE kTrades[] = {0x5A, 0xD2, 0x03, 0x32, 0x63, 0x2D, 0xC8, 0x80, 0x8C, 0xB0, 0x00, 0x00};
    CBitStream stream(kTrades, sizeof(kTrades));
    std::vector<CTrade> out;
    ASSERT_EQ(0, DecodeTrades(stream, &m_stock, 2, out));
    ASSERT_EQ(2u, out.size());
    EXPECT_EQ(93000u, out[0].m_dwTime);
    EXPECT_EQ(1, out[0].m_wPlace);
    EXPECT_EQ(1000u, out[0].m_dwPrice);
    EXPECT_EQ(50u, out[0].m_dwTradeNo);
    EXPECT_EQ(200u, out[0].m_dwVolume);
    EXPECT_EQ(1, out[0].m_cDirection);
    EXPECT_EQ(93000u, out[1].m_dwTime);
    // The place is in the stream for the first trade only. Zero seconds have passed since then, so
    // the decoder counts on from 1 to 2.
    EXPECT_EQ(2, out[1].m_wPlace);
    EXPECT_EQ(1000u, out[1].m_dwPrice);
    EXPECT_EQ(51u, out[1].m_dwTradeNo);
    EXPECT_EQ(300u, out[1].m_dwVolume);
    EXPECT_EQ(-1, out[1].m_cDirection);
}

// Three level-2 orders, derived from the code tables bit by bit; the second, of kind 2, has no
// price and leaves the price chain where it was. Price factor 10.
//   010110101101001000 time 93000 | T13 0 0001 -> place 1 | 00000 kind 0
//   T3 10 01100100 -> price 1000 | T10 1101 11001000 -> 200
//   T9 10 -> 1 second: 93001, place 1 | 00010 kind 2 | T10 0 0010 -> 300
//   T9 0 -> 93001, place 2 | 00001 kind 1 | T4 10+2s: 10 01 -> price 100 + 1 = 1010
//   T10 0 0000 -> 100
//   sum 01011010 = 90: bytes 0-3, 10-13 and 14 of each stored order and 6-9 of the priced ones:
//   93000 (0x48 0x6B 0x01), 200, 0, 1000 (0xE8 0x03); 93001 (0x49 0x6B 0x01), 300 (0x2C 0x01),
//   2; 93001, 100, 1, 1010 (0xF2 0x03), carries dropped.
TEST_F(Level2RecordTest, DecodesOrdersWrittenFromTheTables)
{
    // The three orders take 50, 12 and 15 bits and the sum 8, so 85 bits are used. The middle
    // order is short because no price follows its kind.
    const BYTE kOrders[] = {0x5A, 0xD2, 0x02, 0x09, 0x93, 0x72, 0x21, 0x08, 0x19, 0x02, 0xD0, 0x00};
    CBitStream stream(kOrders, sizeof(kOrders));
    std::vector<COrder> out;
    ASSERT_EQ(0, DecodeOrders(stream, &m_stock, 3, out));
    ASSERT_EQ(3u, out.size());
    // The second row expects price 0, the value left when the kind carries no price. The places
    // run 1, 1, 2: the move to 93001 restarts the count and the third order shares that second.
    const struct
    {
        DWORD dwTime;
        WORD wPlace;
        BYTE cKind;
        DWORD dwPrice;
        DWORD dwVolume;
    } kExpected[] = {{93000, 1, 0, 1000, 200}, {93001, 1, 2, 0, 300}, {93001, 2, 1, 1010, 100}};
    for (size_t i = 0; i < 3; ++i)
    {
        // Adds the record index to failures in this loop, which would otherwise not tell which
        // order differed.
        SCOPED_TRACE(i);
        EXPECT_EQ(kExpected[i].dwTime, out[i].m_dwTime);
        EXPECT_EQ(kExpected[i].wPlace, out[i].m_wPlace);
        EXPECT_EQ(kExpected[i].cKind, out[i].m_cKind);
        EXPECT_EQ(kExpected[i].dwPrice, out[i].m_dwPrice);
        EXPECT_EQ(kExpected[i].dwVolume, out[i].m_dwVolume);
    }
}

// Two price-volume rows, derived from the code tables bit by bit. Price factor 10.
//   T14 1110+8: 1110 01011010 -> 10 + 90 = 100: price 1000 | T15 10+12: 10 000111110100 -> 500
//   T16 110+4: 110 0011 -> 3 | T15 10 000000000000 -> 0 | T16 0+8: 0 00000100 -> 16 + 4 = 20
//   T14 0 -> 100 + 1: price 1010 | T15 10 001010111100 -> 700 | T16 110 0101 -> 5
//   T15 10 000001100100 -> 100 | T16 110 0000 -> 0
//   sum 00010011 = 19: all 20 bytes of both rows: 1000 (0xE8 0x03), 500 (0xF4 0x01), 3, 0, 20
//   and 1010 (0xF2 0x03), 700 (0xBC 0x02), 5, 100, 0, carries dropped.
TEST_F(Level2RecordTest, DecodesPriceVolumeRowsWrittenFromTheTables)
{
    // The rows take 56 and 43 bits and the sum 8, so 107 of the 128 bits are used. After its
    // price, a row holds two volume and count pairs in turn.
    const BYTE kRows[] = {0xE5, 0xA8, 0x7D, 0x31, 0xC0, 0x00, 0x04, 0x45,
                          0x79, 0x96, 0x06, 0x4C, 0x02, 0x60, 0x00, 0x00};
    CBitStream stream(kRows, sizeof(kRows));
    std::vector<CTradePV> out;
    ASSERT_EQ(0, DecodePVRows(stream, &m_stock, 2, out));
    ASSERT_EQ(2u, out.size());
    EXPECT_EQ(1000u, out[0].m_dwPrice);
    EXPECT_EQ(500, out[0].m_xVolume1.GetValue());
    EXPECT_EQ(3u, out[0].m_dwCount1);
    EXPECT_EQ(0, out[0].m_xVolume2.GetValue());
    EXPECT_EQ(20u, out[0].m_dwCount2);
    EXPECT_EQ(1010u, out[1].m_dwPrice);
    EXPECT_EQ(700, out[1].m_xVolume1.GetValue());
    EXPECT_EQ(5u, out[1].m_dwCount1);
    EXPECT_EQ(100, out[1].m_xVolume2.GetValue());
    EXPECT_EQ(0u, out[1].m_dwCount2);
}

// Builds the records field by field through the code tables, then checks the decoder with a right
// and a wrong sum. The expected prices follow from the factor 10: 1000 gives 10000, and a
// difference of 2 gives 1002, hence 10020.
TEST_F(Level2RecordTest, TicksAndTheirSum)
{
    CBitWriter w;
    w.WriteBits(93000, 18);
    Val(w, bc::T3, 1000);
    Val(w, bc::T11, 5000);
    ASSERT_TRUE(EncodeXInt(w, bc::T5, XInt32(300)));
    // The two direction bits hold the direction plus one, so 2 means 1 here and the 0 written for
    // the second tick means -1.
    w.WriteBits(2, 2); // direction 1
    Val(w, bc::T2, 3);
    Val(w, bc::T4, 2);
    Val(w, bc::T8, 1);
    ASSERT_TRUE(EncodeXInt(w, bc::T5, XInt32(7)));
    w.WriteBits(0, 2); // direction -1
    // The times of a and b are left unset because the tick sum does not cover the time.
    CBargain a;
    a.m_dwPrice = 10000;
    a.m_xVolume = 300;
    a.m_dwDeal = 5000;
    a.m_cDirection = 1;
    CBargain b;
    b.m_dwPrice = 10020;
    b.m_xVolume = 7;
    b.m_dwDeal = 5001;
    b.m_cDirection = -1;
    // The reply's sum is the total of the record sums modulo 256; the cast drops the carries, as
    // the decoder's comparison expects.
    const BYTE sum = static_cast<BYTE>(GetBargainRecordCheckSum(a) + GetBargainRecordCheckSum(b));

    // The first pass appends the right sum, the second one that is too large by 1. Everything
    // before the sum is identical, so the sum alone decides the result.
    for (int bad = 0; bad < 2; ++bad)
    {
        // Works on a copy, since appending to w itself would leave the first pass's sum in front
        // of the second's.
        CBitWriter full = w;
        full.WriteBits(static_cast<BYTE>(sum + bad), 8);
        Reply reply(full);
        std::vector<CBargain> out(1); // a record already held stays
        if (bad)
        {
            EXPECT_EQ(-5, DecodeTicks(reply.stream, &m_stock, 2, out));
            // The sum comes after the records, so they have been read by the time it fails; the
            // list must still hold just the one record it started with.
            EXPECT_EQ(1u, out.size());
            continue;
        }
        ASSERT_EQ(0, DecodeTicks(reply.stream, &m_stock, 2, out));
        // Decoded records are appended: one held before plus two new ones, which is why the checks
        // below start at index 1.
        ASSERT_EQ(3u, out.size());
        EXPECT_EQ(93000u, out[1].m_dwTime);
        EXPECT_EQ(10000u, out[1].m_dwPrice);
        EXPECT_EQ(5000u, out[1].m_dwDeal);
        EXPECT_EQ(300, out[1].m_xVolume.GetValue());
        EXPECT_EQ(1, out[1].m_cDirection);
        EXPECT_EQ(93003u, out[2].m_dwTime);
        EXPECT_EQ(10020u, out[2].m_dwPrice);
        EXPECT_EQ(5001u, out[2].m_dwDeal);
        EXPECT_EQ(-1, out[2].m_cDirection);
    }
}

// Places count trades within one second. Starting at 4, the second trade gets 5; the new second
// restarts at 1, followed by 2.
TEST_F(Level2RecordTest, TradesNumberTheirPlaceWithinASecond)
{
    std::vector<CTrade> in(4);
    // Times are decimal hours, minutes and seconds. From 95958 to 100001 is 3 seconds, although
    // the plain numbers differ by 4043, so this step catches a coder that subtracts them directly.
    const DWORD times[4] = {95958, 95958, 100001, 100001};
    for (int i = 0; i < 4; ++i)
    {
        in[i].m_dwTime = times[i];
        // Prices stay multiples of the factor 10, because the stream carries only whole units of
        // it.
        in[i].m_dwPrice = static_cast<DWORD>(125000 + 10 * i);
        in[i].m_dwVolume = static_cast<DWORD>(100 * (i + 1));
        in[i].m_dwTradeNo = static_cast<DWORD>(70 + i);
        in[i].m_cDirection = static_cast<signed char>(i % 2);
    }
    in[0].m_wPlace = 4;
    in[1].m_wPlace = 5;
    in[2].m_wPlace = 1;
    in[3].m_wPlace = 2;
    CBitWriter w;
    ASSERT_TRUE(EncodeTrades(w, m_stock, in));
    Reply reply(w);
    std::vector<CTrade> out;
    ASSERT_EQ(0, DecodeTrades(reply.stream, &m_stock, 4, out));
    ASSERT_EQ(4u, out.size());
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(in[i].m_dwTime, out[i].m_dwTime);
        EXPECT_EQ(in[i].m_wPlace, out[i].m_wPlace);
        EXPECT_EQ(in[i].m_dwPrice, out[i].m_dwPrice);
        EXPECT_EQ(in[i].m_dwTradeNo, out[i].m_dwTradeNo);
    }
    // A place that the times cannot give is refused by the encoder.
    in[3].m_wPlace = 7;
    CBitWriter w2;
    // With the time of in[2] repeated, the only place in[3] can have is 2. The stream has no field
    // for a later place, so accepting 7 would silently bring back a different record.
    EXPECT_FALSE(EncodeTrades(w2, m_stock, in));
}

TEST_F(Level2RecordTest, OrdersWithoutAPriceLeaveThePriceChainAlone)
{
    CBitWriter w;
    // The first time is written in 18 plain bits, which reach 262143 and so hold times up to
    // 235959.
    w.WriteBits(93000, 18);
    Val(w, bc::T13, 1);
    w.WriteBits(0, 5); // kind 0, first price
    Val(w, bc::T3, 500);
    Val(w, bc::T10, 100);
    Val(w, bc::T9, 0); // same second
    w.WriteBits(2, 5); // kind 2: no price
    Val(w, bc::T10, 300);
    Val(w, bc::T9, 1);
    w.WriteBits(1, 5); // kind 1: coded against 500
    // The difference is taken from the last priced order, not from the one just before: 500 + 3 =
    // 503, times 10 gives 5030. Had the order of kind 2 reset the chain to 0, this would come out
    // as 30.
    Val(w, bc::T4, 3);
    Val(w, bc::T10, 200);
    // The records are filled completely, times included, because the order sum covers the time,
    // unlike the tick and trade sums.
    COrder o[3];
    o[0].m_dwTime = 93000;
    o[0].m_wPlace = 1;
    o[0].m_dwPrice = 5000;
    o[0].m_dwVolume = 100;
    o[1].m_dwTime = 93000;
    o[1].m_wPlace = 2;
    o[1].m_cKind = 2;
    o[1].m_dwVolume = 300;
    o[2].m_dwTime = 93001;
    o[2].m_wPlace = 1;
    o[2].m_cKind = 1;
    o[2].m_dwPrice = 5030;
    o[2].m_dwVolume = 200;
    w.WriteBits(static_cast<BYTE>(GetOrderRecordCheckSum(o[0]) + GetOrderRecordCheckSum(o[1]) +
                                  GetOrderRecordCheckSum(o[2])),
                8);
    Reply reply(w);
    std::vector<COrder> out;
    ASSERT_EQ(0, DecodeOrders(reply.stream, &m_stock, 3, out));
    ASSERT_EQ(3u, out.size());
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(o[i].m_dwTime, out[i].m_dwTime) << i;
        EXPECT_EQ(o[i].m_wPlace, out[i].m_wPlace) << i;
        EXPECT_EQ(o[i].m_dwPrice, out[i].m_dwPrice) << i;
        EXPECT_EQ(o[i].m_dwVolume, out[i].m_dwVolume) << i;
        EXPECT_EQ(o[i].m_cKind, out[i].m_cKind) << i;
    }
}

TEST_F(Level2RecordTest, StoredFormsAndTheBytesTheirSumsCover)
{
    COrder o;
    o.m_dwTime = 0x01020304;
    o.m_wPlace = 0x0506;
    o.m_dwPrice = 0x0708090A;
    o.m_dwVolume = 0x0B0C0D0E;
    o.m_cKind = 3;
    BYTE b[COrder::kSize];
    StoreDataRecord(o, b);
    // The stored form is packed, with low bytes first: time in 4 bytes, place in 2, price in 4,
    // volume in 4, kind in 1. The input bytes are all different outside the kind, so a swapped or
    // shifted field shows up.
    const BYTE expect[COrder::kSize] = {4, 3, 2, 1, 6, 5, 0xA, 9, 8, 7, 0xE, 0xD, 0xC, 0xB, 3};
    EXPECT_EQ(0, memcmp(expect, b, sizeof(b)));
    // Kind 3 carries no price: its bytes 6-9 are left out; the place is never summed.
    EXPECT_EQ(static_cast<BYTE>(1 + 2 + 3 + 4 + 0xB + 0xC + 0xD + 0xE + 3),
              GetOrderRecordCheckSum(o));
    o.m_cKind = 1;
    EXPECT_EQ(static_cast<BYTE>(1 + 2 + 3 + 4 + 0xB + 0xC + 0xD + 0xE + 1 + 7 + 8 + 9 + 0xA),
              GetOrderRecordCheckSum(o));
    // Loads the bytes stored while the kind was still 3. The price comes back all the same: a kind
    // without a price affects the sum, not the stored form.
    COrder back;
    LoadDataRecord(b, back);
    EXPECT_EQ(o.m_dwPrice, back.m_dwPrice);
    EXPECT_EQ(o.m_wPlace, back.m_wPlace);

    // The fields outside the sum are filled with 0xFF. Modulo 256 such a byte counts as -1, so
    // including even one would move the result away from 4 + 8 + 2 = 14.
    CTrade t;
    t.m_dwTime = 0xFFFFFFFF;
    t.m_dwPrice = 0x01010101;
    t.m_dwVolume = 0x02020202;
    t.m_dwTradeNo = 0xFFFFFFFF;
    t.m_wPlace = 0xFFFF;
    t.m_cDirection = 2;
    EXPECT_EQ(static_cast<BYTE>(4 + 8 + 2), GetTradeRecordCheckSum(t));

    CBargain k;
    k.m_dwTime = 0xFFFFFFFF;
    k.m_dwPrice = 1;
    // Sets the raw 32 bits, since the sum runs over the stored form of the volume and not over its
    // expanded value. Only one byte is nonzero here, as in the price and the deal number.
    k.m_xVolume.SetRawData(0x00000100);
    k.m_dwDeal = 0x01000000;
    k.m_cDirection = -1;
    // The direction -1 is summed as the byte 0xFF, so 3 + 255 = 258 and the carry is dropped,
    // leaving 2.
    EXPECT_EQ(static_cast<BYTE>(1 + 1 + 1 + 0xFF), GetBargainRecordCheckSum(k));
}

TEST_F(Level2RecordTest, CountsAndDamagedRepliesAddNothing)
{
    std::vector<CTradePV> rows(3);
    for (int i = 0; i < 3; ++i)
    {
        rows[i].m_dwPrice = static_cast<DWORD>(10000 + 10 * i);
        rows[i].m_xVolume1 = 100 * i;
        rows[i].m_dwCount1 = static_cast<DWORD>(i);
        rows[i].m_xVolume2 = 50 * i;
        rows[i].m_dwCount2 = 2;
    }
    CBitWriter w;
    ASSERT_TRUE(EncodePVRows(w, m_stock, rows));
    {
        Reply reply(w);
        std::vector<CTradePV> out;
        // A count of zero and missing goods both give -1. One reply serves the three refused calls
        // because none of them may move the stream; the position check below confirms that.
        EXPECT_EQ(-1, DecodePVRows(reply.stream, &m_stock, 0, out));
        EXPECT_EQ(-1, DecodePVRows(reply.stream, nullptr, 3, out));
        // More records than the stream has bits for: refused before anything is sized.
        EXPECT_EQ(-2, DecodePVRows(reply.stream, &m_stock, 1 << 30, out));
        EXPECT_EQ(0, reply.stream.GetPosition());
        EXPECT_TRUE(out.empty());
    }
    {
        // Cut short: the rows decoded before the end are not handed on.
        std::vector<BYTE> bytes = w.GetBytes();
        bytes.resize(8);
        CBuffer buffer;
        buffer.Write(bytes.data(), static_cast<UINT>(bytes.size()));
        // Reply takes a whole writer, so the shortened bytes need a buffer and stream set up by
        // hand.
        CBitStream stream(&buffer);
        std::vector<CTradePV> out;
        // Running out of bits midway gives -2, the same code as a count that is too large from the
        // start.
        EXPECT_EQ(-2, DecodePVRows(stream, &m_stock, 3, out));
        EXPECT_TRUE(out.empty());
    }
    {
        // Decodes the uncut stream as a counter-check: the refusals above come from the arguments
        // and the cut, not from rows that could never be decoded.
        Reply reply(w);
        std::vector<CTradePV> out;
        ASSERT_EQ(0, DecodePVRows(reply.stream, &m_stock, 3, out));
        ASSERT_EQ(3u, out.size());
        EXPECT_EQ(10020u, out[2].m_dwPrice);
        EXPECT_EQ(100, out[2].m_xVolume2.GetValue());
    }
}

// ---- Random round trips ---------------------------------------------------------------------

class Gen
{
public:
    // Equal seeds repeat the same lists with the same standard library. The distributions may draw
    // differently in another one, so a seed from a failure message should be tried with the
    // library that reported it.
    explicit Gen(unsigned seed) : m_rng(seed) {}
    // Both ends are included.
    int Int(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(m_rng); }
    bool Chance(int percent) { return Int(0, 99) < percent; }
    // Gives the time of the next record from the previous one; 0 stands for no previous record.
    // About 3 in 100 times are drawn afresh between 90000 and 145959 and may therefore run
    // backwards.
    DWORD Time(DWORD prev)
    {
        if (prev == 0 || Chance(3))
            return static_cast<DWORD>(Int(9, 14) * 10000 + Int(0, 59) * 100 + Int(0, 59));
        // Advances in plain seconds so that minutes and hours carry over: 95958 is 35998 seconds,
        // 3 more make 36001, and the return line turns that into 100001. The chance of adding 0
        // gives runs of records within one second, which the place numbering needs.
        const int s = static_cast<int>(prev / 10000 * 3600 + prev / 100 % 100 * 60 + prev % 100) +
                      (Chance(40) ? 0 : Int(1, 400));
        return static_cast<DWORD>(s / 3600 * 10000 + s % 3600 / 60 * 100 + s % 60);
    }
    // Moves the previous price by up to 50 units, with a rare jump of 100000 to reach the wide
    // codes. It works in units of f and multiplies at the end, as a price between two units could
    // not survive the stream; max keeps it from going below zero.
    DWORD Price(DWORD prev, int f)
    {
        const int base = prev ? static_cast<int>(prev) / f : Int(100, 300000);
        return static_cast<DWORD>(std::max(0, base + Int(-50, 50) + (Chance(2) ? 100000 : 0)) * f);
    }
    // Mixes multiples of 100, which have a short code, with arbitrary values up to 1 << 24 and a
    // few far beyond 32 bits. The cast to INT64 comes before the multiplication, which would
    // overflow an int.
    INT64 Volume()
    {
        return Chance(50) ? Int(1, 500) * 100
                          : (Chance(90) ? Int(0, 1 << 24) : INT64(Int(1, 1 << 30)) * 997);
    }
    // Shared by all draws, so adding, removing or reordering one changes everything drawn after it
    // for the same seed.
    std::mt19937 m_rng;
};

// Encodes a list, decodes it and compares record by record. The failure messages name the seed,
// from which the list can be generated again.
template <class T, class Enc, class Dec, class Eq>
void RoundTrip(const CGoods& goods, const std::vector<T>& in, Enc enc, Dec dec, Eq eq,
               unsigned seed)
{
    CBitWriter w;
    ASSERT_TRUE(enc(w, goods, in)) << "seed " << seed;
    Reply reply(w);
    std::vector<T> out;
    ASSERT_EQ(0, dec(reply.stream, &goods, static_cast<int>(in.size()), out)) << "seed " << seed;
    // Must stop here on a mismatch, because the loop below indexes both lists by the size of the
    // input.
    ASSERT_EQ(in.size(), out.size());
    // The decoder must read exactly the bits written, sum included. An extra or missing bit could
    // otherwise hide in the padding of the last byte.
    EXPECT_EQ(w.GetBitCount(), reply.stream.GetPosition());
    // Stops at the first difference; since records are coded against earlier ones, later
    // mismatches would mostly be consequences of it.
    for (size_t i = 0; i < in.size(); ++i)
        ASSERT_TRUE(eq(in[i], out[i])) << "seed " << seed << " record " << i;
}

TEST_F(Level2RecordTest, RandomListsComeBackUnchanged)
{
    for (unsigned seed = 1; seed <= 60; ++seed)
    {
        Gen g(seed);
        const int n = g.Int(1, 300);
        // Both price factors are tried. The generator runs on between them, so the second
        // instrument gets different lists.
        for (const CGoods* pGoods : {&m_stock, &m_future})
        {
            const int f = pGoods->GetPriceFactor();
            std::vector<CBargain> ticks(n);
            std::vector<CTrade> trades(n);
            std::vector<COrder> orders(n);
            for (int i = 0; i < n; ++i)
            {
                CBargain& k = ticks[i];
                k.m_dwTime = g.Time(i ? ticks[i - 1].m_dwTime : 0);
                k.m_dwPrice = g.Price(i ? ticks[i - 1].m_dwPrice : 0, f);
                k.m_xVolume = g.Volume();
                // For m_future this field holds the raw form of an XInt32 drawn independently for
                // each tick. For m_stock it is a running number that grows by 0 to 500, so repeats
                // occur too.
                k.m_dwDeal = pGoods == &m_future ? XInt32(g.Int(0, 200000)).GetRawData()
                                                 : (i ? ticks[i - 1].m_dwDeal : 0) +
                                                       static_cast<DWORD>(g.Int(0, 500));
                // The range -1 to 2 covers all four values of the two direction bits.
                k.m_cDirection = static_cast<signed char>(g.Int(-1, 2));

                CTrade& t = trades[i];
                t.m_dwTime = g.Time(i ? trades[i - 1].m_dwTime : 0);
                // Follows the rule the encoder enforces: a free start, then 1 whenever the time
                // changes, even backwards, and otherwise one more than before. Any other place
                // would make the encoder refuse the list.
                t.m_wPlace = i == 0 ? static_cast<WORD>(g.Int(1, 40))
                                    : (t.m_dwTime != trades[i - 1].m_dwTime
                                           ? 1
                                           : static_cast<WORD>(trades[i - 1].m_wPlace + 1));
                t.m_dwPrice = g.Price(i ? trades[i - 1].m_dwPrice : 0, f);
                // The cast keeps the low 32 bits of the largest volumes, so the field still gets
                // values across its whole range.
                t.m_dwVolume = static_cast<DWORD>(g.Volume());
                t.m_dwTradeNo =
                    (i ? trades[i - 1].m_dwTradeNo : static_cast<DWORD>(g.Int(0, 99999))) +
                    static_cast<DWORD>(g.Int(0, 70));
                t.m_cDirection = static_cast<signed char>(g.Int(-1, 2));

                COrder& o = orders[i];
                o.m_dwTime = g.Time(i ? orders[i - 1].m_dwTime : 0);
                o.m_wPlace = i == 0 ? static_cast<WORD>(g.Int(1, 40))
                                    : (o.m_dwTime != orders[i - 1].m_dwTime
                                           ? 1
                                           : static_cast<WORD>(orders[i - 1].m_wPlace + 1));
                // Favours kinds 0 and 1 and otherwise goes up to 31, the largest value the five
                // kind bits can hold.
                o.m_cKind = static_cast<BYTE>(g.Chance(70) ? g.Int(0, 1) : g.Int(2, 31));
                // Prices are drawn afresh instead of near the last one, giving large differences
                // in both directions. Orders without a price must hold 0: the stored forms
                // compared later include the price, but the stream would not carry it.
                o.m_dwPrice = o.HasPrice() ? g.Price(0, f) : 0;
                o.m_dwVolume = static_cast<DWORD>(g.Volume());
            }
            std::vector<CTradePV> rows(n);
            // Row prices rise strictly, by at least one unit per row, matching the row code in
            // which the smallest step stands for plus one.
            DWORD price = static_cast<DWORD>(g.Int(100, 1000) * f);
            for (CTradePV& r : rows)
            {
                price += static_cast<DWORD>(g.Int(1, 300) * f);
                r.m_dwPrice = price;
                r.m_xVolume1 = g.Volume();
                r.m_dwCount1 = static_cast<DWORD>(g.Int(0, 100000));
                r.m_xVolume2 = g.Volume();
                r.m_dwCount2 = static_cast<DWORD>(g.Int(0, 300));
            }
            // Compares stored forms, so one lambda serves the four record types. The buffers are
            // larger than any of the records and start zeroed, which keeps the unused tail equal
            // in both.
            auto same = [](const auto& a, const auto& b)
            {
                BYTE x[32] = {};
                BYTE y[32] = {};
                StoreDataRecord(a, x);
                StoreDataRecord(b, y);
                return memcmp(x, y, sizeof(x)) == 0;
            };
            RoundTrip(*pGoods, ticks, EncodeTicks, DecodeTicks, same, seed);
            RoundTrip(*pGoods, trades, EncodeTrades, DecodeTrades, same, seed);
            RoundTrip(*pGoods, orders, EncodeOrders, DecodeOrders, same, seed);
            RoundTrip(*pGoods, rows, EncodePVRows, DecodePVRows, same, seed);
        }
    }
}

} // namespace
