/*
 * Checks today's and past days' minute records in two layers. The first half works on the codec
 * alone: records are stored as fixed bytes or encoded to a bit stream, decoded into a sorted array
 * and compared, with literal byte arrays to catch a mistake that encoder and decoder share. The
 * second half works on the series that a goods hands out: a reply is fed to the series' pending
 * request, or comes through a test server, and the test then looks at its minutes, counters and
 * file. These tests share the CSystemInfo singleton, so the fixture sets its date and minute file
 * path before each one.
 */
#include "core/wire/BitCodeTables.h"
#include "testkit/codec/BitWriter.h"
#include "core/goods/Goods.h"
#include "core/series/MinuteData.h"
#include "core/series/MinuteRecord.h"
#include "testkit/codec/MinuteEncoder.h"
#include "core/wire/NetworkDataProxy.h"
#include "core/goods/QuoteFieldCodec.h"
#include "testkit/codec/QuoteFieldEncoder.h"
#include "core/base/ShellServices.h"
#include "core/base/SystemInfo.h"
#include "platform/wqc/Buffer.h"
#include "platform/wqc/EventLoop.h"
#include "platform/wqc/Network.h"
#include "testkit/Market.h"
#include "testkit/QuoteServer.h"
#include "testkit/SeriesService.h"
#include "tests/core/GoodsTestSupport.h"
#include "tests/core/RequestTestSupport.h"
#include "tests/core/SeriesTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using testkit::BodyWriter;

namespace
{

using seriestest::Bytes;
using seriestest::Stream;

// Derives all fields from four inputs, so that neighbouring fields differ and a swapped pair
// shows. Minute(931, 10230, 1200, 1) gives second price 10228, third 10250, fourth 10209, amount
// 1200 * 10230 / 1000 + 1 = 12277, 51 trades, A 600 and B 400. The volume is an INT64, so the
// product is formed in 64 bits.
CMinute Minute(WORD time, int price, INT64 volume, int seed)
{
    CMinute m;
    m.m_wTime = time;
    m.m_nPrice = price;
    m.m_nPrice2 = price - 3 + seed;
    m.m_nPrice3 = price + 20;
    m.m_nPrice4 = price - 20 - seed;
    m.m_xVolume = volume;
    m.m_xAmount = volume * price / 1000 + seed;
    m.m_dwTradeCount = static_cast<DWORD>(50 + seed);
    m.m_xValueA = volume / 2;
    m.m_xValueB = volume / 3;
    return m;
}

// Compares the stored forms, so one check covers whatever StoreDataRecord writes and nothing it
// leaves out. The strings are built from pointer ranges because the records hold zero bytes, which
// would end a C string early.
void ExpectSameMinute(const CMinute& a, const CMinute& b)
{
    BYTE x[CMinute::kSize], y[CMinute::kSize];
    StoreDataRecord(a, x);
    StoreDataRecord(b, y);
    EXPECT_EQ(std::string(x, x + sizeof x), std::string(y, y + sizeof y)) << "minute " << a.m_wTime;
}

// The amount is a parameter of its own, not derived from volume and price, because a past-day
// minute may carry a negative one.
CHisMin HisMin(WORD time, int price, int price2, INT64 volume, INT64 amount)
{
    CHisMin m;
    m.m_wTime = time;
    m.m_nPrice = price;
    m.m_nPrice2 = price2;
    m.m_xVolume = volume;
    m.m_xAmount = amount;
    return m;
}

// Holds the two kinds of goods the codec tells apart. DecodeMinutes takes the goods as well as the
// stream, since the same bits are read differently for an index future than for a stock. No
// network, file or event loop is involved here.
class MinuteRecordTest : public ::testing::Test
{
protected:
    MinuteRecordTest()
    {
        stock.m_cMarket = 1;
        stock.m_dwCode = 600000; // price factor 10
        future.m_cMarket = 4;
        future.m_dwCode = 1;
    }
    CGoods stock;
    CGoods future;
};

} // namespace

// Pins byte offsets and byte order, which a round trip alone would not: if store and load moved a
// field together, they would still agree with each other. Minutes already on disk depend on these
// positions.
TEST_F(MinuteRecordTest, StoredFormIsTheFixedLayout)
{
    CMinute m = Minute(931, 10230, 1200, 1);
    m.m_pFlow[1].m_pdwCount1[2] = 0x11223344;
    m.m_xD2.SetRawData(0xA1B2C3D4);
    m.m_sValueG = -2;
    BYTE b[CMinute::kSize];
    StoreDataRecord(m, b);
    // 931 is 0x03A3, with the low byte first.
    EXPECT_EQ(0x03A3, b[0] | b[1] << 8);
    EXPECT_EQ(10230, b[2] | b[3] << 8 | b[4] << 16 | b[5] << 24);
    // The second flow block's m_pdwCount1 starts at byte 134. Element 2 lies two DWORDs further
    // on, at 142 to 145, so the low byte 0x44 comes first and 0x11 last.
    EXPECT_EQ(0x44, b[134 + 8]);
    EXPECT_EQ(0x11, b[134 + 11]);
    // SetRawData put the packed 32 bits in directly, so the file must hold that raw form, not the
    // number it stands for.
    EXPECT_EQ(0xD4, b[242]);
    EXPECT_EQ(0xA1, b[245]);
    // -2 as a 16-bit two's complement value is 0xFFFE, which is stored as FE FF.
    EXPECT_EQ(0xFE, b[252]);
    EXPECT_EQ(0xFF, b[253]);
    CMinute back;
    LoadDataRecord(b, back);
    ExpectSameMinute(m, back);
}

// One minute of today as literal bytes, derived from the code tables bit by bit (not by the
// encoder, which shares the decoder's reading of the tables). Price factor 10.
//   1 replace | T22 10+4: 10 0000 -> 1 minute | X1 1 (plain amount), X2 0, X3 0
//   T23 111+16 raw: 111 0000001000111011 -> 571 minutes after 00:00: 09:31
//   T3 10+8: 10 11001000 -> 200: price 2000 | T24 0+4s: 0 1101 -> -3: second price 1997
//   T6 0+12: 0 000100101100 -> 300 volume
//   T26 01+24s: 01 000000000110100111111100 -> 27132 + 32768 = 59900 amount
//   T27 0+8: 0 00001100 -> 12 trades | T24 0 0000 -> third price 2000 | 0 0010 -> fourth 2002
//   T34 1111 -> A 0 | T34 1110+12: 1110 000000000101 -> B 5
//   sum 00100100 = 36: the bytes of 931 (0xA3 0x03), 2000 (0xD0 0x07), 300 (0x2C 0x01), 59900
//   (0xFC 0xE9), 12, 1997 (0xCD 0x07), 2000, 2002 (0xD2 0x07) and 5, carries dropped.
TEST_F(MinuteRecordTest, DecodesAMinuteWrittenFromTheTables)
{
    // The fields above add up to 130 bits, so the sum byte ends two bits into the seventeenth
    // byte; the zeros after it are filler. Changing the width of one field shifts every bit behind
    // it.
    const BYTE kMinutes[] = {0xC1, 0x38, 0x11, 0xDD, 0x90, 0xD0, 0x96, 0x20, 0x0D, 0x3F,
                             0x80, 0xC0, 0x0B, 0xF8, 0x01, 0x49, 0x00, 0x00, 0x00, 0x00};
    CBitStream stream(kMinutes, sizeof(kMinutes));
    CSortArray<CMinute> arr;
    ASSERT_EQ(1, DecodeMinutes(stream, &stock, arr));
    ASSERT_EQ(1, arr.GetSize());
    const CMinute& m = arr[0];
    EXPECT_EQ(931, m.m_wTime);
    EXPECT_EQ(2000, m.m_nPrice);
    EXPECT_EQ(1997, m.m_nPrice2);
    EXPECT_EQ(300, m.m_xVolume.GetValue());
    EXPECT_EQ(59900, m.m_xAmount.GetValue());
    EXPECT_EQ(12u, m.m_dwTradeCount);
    EXPECT_EQ(2000, m.m_nPrice3);
    EXPECT_EQ(2002, m.m_nPrice4);
    EXPECT_EQ(0, m.m_xValueA.GetValue());
    EXPECT_EQ(5, m.m_xValueB.GetValue());
}

// Two minutes of a past day as literal bytes, derived from the code tables bit by bit; the
// second carries a negative amount.
//   1 f = 10 | T3 10+8: 10 10010110 -> P 150 | T24 0 0010 -> 152 | T24 0 1111 -> 149
//   T22 10+4: 10 0001 -> 2 minutes
//   T23 111+16 raw: 111 0000001000111011 -> 09:31 | T24 0 0001 -> 151: price 1510
//   T24 0 0101 -> second price 1500 + 5 = 1505 | T6 0+12: 0 000001100100 -> 100
//   1 positive | T26 00+16s: 00 0011101011111100 -> 15100
//   T23 0 -> 1 minute: 09:32 | T24 0 1111 -> 150: 1500 | T24 0 1110 -> 1505 - 2 = 1503
//   T6 0 000011001000 -> 200 | 0 negative | T26 00 0111010100110000 -> 30000, negated
//   sum 10111101 = 189: the 18 stored bytes of each: 931 (0xA3 0x03), 1510 (0xE6 0x05), 1505
//   (0xE1 0x05), 100, 15100 (0xFC 0x3A) and 932 (0xA4 0x03), 1500 (0xDC 0x05), 1503 (0xDF
//   0x05), 200, -30000 (0xD0 0x8A 0xFF 0x1F), carries dropped.
TEST_F(MinuteRecordTest, DecodesPastDayMinutesWrittenFromTheTables)
{
    // These fields take 139 bits, ending three bits into the eighteenth byte. The second price is
    // a difference from the previous minute's second price, not from the price beside it: 1505 - 2
    // = 1503. The first minute has no predecessor and starts from the head price 1500.
    const BYTE kDay[] = {0xD2, 0xC2, 0x7C, 0x3C, 0x08, 0xEC, 0x25, 0x03, 0x24, 0x3A,
                         0xFC, 0x3D, 0xC0, 0xC8, 0x0E, 0xA6, 0x17, 0xA0, 0x00, 0x00};
    CBitStream stream(kDay, sizeof(kDay));
    int pnHead[3] = {};
    CSortArray<CHisMin> arr;
    ASSERT_EQ(2, DecodeHisMinutes(stream, pnHead, arr));
    // The head prices travel divided by the factor 10: 150 becomes 1500, and the other two are
    // differences from it, 152 and 149, giving 1520 and 1490.
    EXPECT_EQ(1500, pnHead[0]);
    EXPECT_EQ(1520, pnHead[1]);
    EXPECT_EQ(1490, pnHead[2]);
    ASSERT_EQ(2, arr.GetSize());
    EXPECT_EQ(931, arr[0].m_wTime);
    EXPECT_EQ(1510, arr[0].m_nPrice);
    EXPECT_EQ(1505, arr[0].m_nPrice2);
    EXPECT_EQ(100, arr[0].m_xVolume.GetValue());
    EXPECT_EQ(15100, arr[0].m_xAmount.GetValue());
    EXPECT_EQ(932, arr[1].m_wTime);
    EXPECT_EQ(1500, arr[1].m_nPrice);
    EXPECT_EQ(1503, arr[1].m_nPrice2);
    EXPECT_EQ(200, arr[1].m_xVolume.GetValue());
    EXPECT_EQ(-30000, arr[1].m_xAmount.GetValue());
}

// Sends the same five minutes in each form and compares whole records. What a form does not carry
// must be left at its default in the input, and what the decoder works out itself is filled into
// the expected record before the comparison.
TEST_F(MinuteRecordTest, TodaysMinutesRoundTripInEveryForm)
{
    struct Case
    {
        const char* what;
        bool futures;
        CMinuteForm form;
    };
    // The four flags are, in order, replace, plain amount, extra fields and order flow. The
    // futures case sets all of them although its minutes fill neither the extra fields nor the
    // flow blocks, so those must come back at their defaults.
    const Case cases[] = {
        {"predicted amount", false, {TRUE, FALSE, FALSE, FALSE}},
        {"plain amount", false, {TRUE, TRUE, FALSE, FALSE}},
        {"extra fields", false, {TRUE, FALSE, TRUE, FALSE}},
        {"order flow", false, {TRUE, TRUE, TRUE, TRUE}},
        {"index futures", true, {TRUE, TRUE, TRUE, TRUE}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::vector<CMinute> minutes;
        // The step from 1130 to 1301 crosses the lunch break, so times coded as distances must
        // skip it. 1500 is the closing minute.
        WORD times[] = {931, 932, 1130, 1301, 1500};
        for (int i = 0; i < 5; ++i)
        {
            // The prices swing both ways, to exercise negative and positive differences: 10000,
            // 9970, 10140, 9910, 10280. All are multiples of 10, the stock's price factor.
            CMinute m = Minute(times[i], 10000 + 10 * i * (i % 2 ? -3 : 7), 1000 * (i + 1), i);
            if (c.futures)
            {
                // For index futures this field holds the raw bits of an XInt32 instead of a plain
                // trade count. The other prices and values A and B are set to zero in both what is
                // sent and what is expected.
                m.m_dwTradeCount = XInt32(500000 + 37 * i).GetRawData();
                m.m_nPrice2 = m.m_nPrice3 = m.m_nPrice4 = 0;
                m.m_xValueA = m.m_xValueB = 0;
            }
            if (c.form.bExtra && !c.futures)
            {
                m.m_nValueE = 300 - 7 * i;
                m.m_sValueF = static_cast<short>(i);
                m.m_sValueG = static_cast<short>(-i);
            }
            if (c.form.bOrderFlow && !c.futures)
            {
                for (int k = 0; k < 2; ++k)
                {
                    COrderFlowBlock& b = m.m_pFlow[k];
                    // Classes 1 to 3 get known sums, on which the expected values further down
                    // rest: counts 3 + 4 + 5 and 2 + 3 + 4, buy volume 60, sell volume 120, buy
                    // amount 6000, sell amount 12000.
                    for (int j = 1; j < 4; ++j)
                    {
                        b.m_pdwCount1[j] = 2 + j;
                        b.m_pdwCount2[j] = 1 + j;
                        b.m_pxBuyVolume[j] = 10 * j;
                        b.m_pxSellVolume[j] = 20 * j;
                        b.m_pxBuyAmount[j] = 1000 * j;
                        b.m_pxSellAmount[j] = 2000 * j;
                    }
                    b.m_pdwCount1[0] = 7;
                }
                // These class 0 values, and the count of 7 above, are not replaced in the expected
                // record, so they have to travel in the message. The remaining class 0 values are
                // left unset because the decoder derives them.
                m.m_pFlow[0].m_pdwCount2[0] = 4;
                m.m_pFlow[1].m_pxBuyVolume[0] = 100;
                m.m_pFlow[1].m_pxBuyAmount[0] = 9000;
                m.m_xC1 = 11;
                m.m_xC2 = 12;
                m.m_xD1 = 13;
                m.m_xD2 = 14;
            }
            minutes.push_back(m);
        }
        const CGoods& goods = c.futures ? future : stock;
        CBitWriter w;
        ASSERT_TRUE(EncodeMinutes(w, goods, minutes, c.form));
        Stream s(w);
        CSortArray<CMinute> arr;
        arr.Add(Minute(900, 1, 1, 0)); // emptied by the leading bit
        ASSERT_EQ(5, DecodeMinutes(s.stream, &goods, arr));
        ASSERT_EQ(5, arr.GetSize());
        for (int i = 0; i < 5; ++i)
        {
            CMinute expected = minutes[i];
            if (c.form.bOrderFlow && !c.futures)
            {
                // What the decoder derives for class 0.
                const INT64 v = expected.m_xVolume, a = expected.m_xAmount;
                // In the first block, class 0 is what the other classes leave of the minute's
                // total. The first minute has volume 1000 and amount 10000, so buy volume is 940,
                // sell volume 880 and buy amount 4000. The sell amount is 10000 - 12000 = -2000:
                // amounts are not held at zero.
                COrderFlowBlock& f = expected.m_pFlow[0];
                f.m_pxBuyVolume[0] = v - 60;
                f.m_pxSellVolume[0] = v - 120;
                f.m_pxBuyAmount[0] = a - 6000;
                f.m_pxSellAmount[0] = a - 12000;
                COrderFlowBlock& g = expected.m_pFlow[1];
                // Both sides' counts in the second block are taken from the trade count, 7 + 12 +
                // 9 = 28 in all. The first minute has 50 trades and so leaves 22. Unlike the
                // amounts, this unsigned rest stops at 0, as it would otherwise wrap to a huge
                // number.
                const DWORD counts = 7 + (3 + 4 + 5) + (2 + 3 + 4);
                g.m_pdwCount2[0] =
                    expected.m_dwTradeCount >= counts ? expected.m_dwTradeCount - counts : 0;
                // In the second block the buy side of class 0 travels, and the sell side is the
                // rest after all buys and the other sells. For the first minute that is 1000 - 100
                // - 60 - 120 = 720.
                g.m_pxSellVolume[0] = v - 100 - 60 - 120;
                g.m_pxSellAmount[0] = a - 9000 - 6000 - 12000;
            }
            ExpectSameMinute(expected, arr[i]);
        }
    }
}

// The steps build on each other: the first message fills the array, the second merges into it, and
// the faulty messages are then tried on a copy of the result, which must keep its three minutes
// throughout.
TEST_F(MinuteRecordTest, MergeBitKeepsHeldMinutesAndDamageIsReported)
{
    std::vector<CMinute> first = {Minute(931, 10000, 100, 0), Minute(932, 10010, 200, 1)};
    CBitWriter w1;
    ASSERT_TRUE(EncodeMinutes(w1, stock, first, CMinuteForm{}));
    CSortArray<CMinute> arr;
    {
        Stream s(w1);
        ASSERT_EQ(2, DecodeMinutes(s.stream, &stock, arr));
    }
    // Without the leading bit: 932 overwritten, 933 added.
    std::vector<CMinute> second = {Minute(932, 10020, 250, 2), Minute(933, 10030, 300, 3)};
    CMinuteForm merge;
    merge.bReplace = FALSE;
    CBitWriter w2;
    ASSERT_TRUE(EncodeMinutes(w2, stock, second, merge));
    {
        Stream s(w2);
        ASSERT_EQ(2, DecodeMinutes(s.stream, &stock, arr));
    }
    // 931 was absent from the second message and keeps its price. The array is ordered by time, so
    // the merged minutes stand at indexes 1 and 2.
    ASSERT_EQ(3, arr.GetSize());
    EXPECT_EQ(10000, arr[0].m_nPrice);
    EXPECT_EQ(10020, arr[1].m_nPrice);
    EXPECT_EQ(933, arr[2].m_wTime);

    // A wrong byte sum: -5, and nothing of the reply is taken.
    std::vector<BYTE> bytes = w2.GetBytes();
    {
        // Find the sum byte: the last 8 bits written before the padding.
        const int bits = w2.GetBitCount();
        // The sum need not begin on a byte boundary. Bits are written from the high end of each
        // byte, so with 130 bits it would start at bit 122, which is byte 15, mask 0x80 >> 2 =
        // 0x20. Flipping that one bit changes the sum by 128 and leaves the minutes readable.
        const int at = bits - 8;
        bytes[at / 8] ^= static_cast<BYTE>(0x80 >> (at % 8));
    }
    CSortArray<CMinute> held = arr;
    CBitStream bad(bytes.data(), static_cast<UINT>(bytes.size()));
    EXPECT_EQ(-5, DecodeMinutes(bad, &stock, held));
    ASSERT_EQ(3, held.GetSize());
    EXPECT_EQ(10020, held[1].m_nPrice);

    // Cut short, or a count no day has: -2, nothing taken; a replacing reply empties nothing.
    CBitWriter w3;
    ASSERT_TRUE(EncodeMinutes(w3, stock, second, CMinuteForm{}));
    std::vector<BYTE> cut = w3.GetBytes();
    // Four bytes keep the leading replace bit but end long before the sum. The array may therefore
    // be emptied only after the whole message has been read and checked.
    cut.resize(4);
    CBitStream shortStream(cut.data(), static_cast<UINT>(cut.size()));
    EXPECT_EQ(-2, DecodeMinutes(shortStream, &stock, held));
    EXPECT_EQ(3, held.GetSize());
    CBitWriter w4;
    w4.WriteBits(1, 1);
    // One more than the 24 * 60 = 1440 minutes of a day.
    ASSERT_TRUE(EncodeValue(w4, bitcode::T22, 1441));
    w4.WriteBits(0, 24);
    Stream tooMany(w4);
    EXPECT_EQ(-2, DecodeMinutes(tooMany.stream, &stock, held));
    EXPECT_EQ(3, held.GetSize());
}

// Covers what only the past-day form has: three head prices, a sign for the amount and a time step
// over the lunch break. The last minute has no trades, so zero volume and amount must survive as
// well.
TEST_F(MinuteRecordTest, PastDayMinutesCarryTheirSignAndTime)
{
    const int head[3] = {9980, 10010, 10100};
    const std::vector<CHisMin> minutes = {
        HisMin(1130, 10000, 10003, 500, 5000000),
        HisMin(1301, 10010, 10001, 700, -7000000), // 11:30 plus 91 minutes
        HisMin(1302, 10020, 10011, 0, 0),
    };
    CBitWriter w;
    ASSERT_TRUE(EncodeHisMinutes(w, 10, head, minutes));
    Stream s(w);
    int got[3] = {};
    CSortArray<CHisMin> arr;
    ASSERT_EQ(3, DecodeHisMinutes(s.stream, got, arr));
    EXPECT_EQ(std::vector<int>(head, head + 3), std::vector<int>(got, got + 3));
    ASSERT_EQ(3, arr.GetSize());
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(minutes[i].m_wTime, arr[i].m_wTime);
        EXPECT_EQ(minutes[i].m_nPrice, arr[i].m_nPrice);
        EXPECT_EQ(minutes[i].m_nPrice2, arr[i].m_nPrice2);
        EXPECT_EQ(minutes[i].m_xVolume.GetRawData(), arr[i].m_xVolume.GetRawData());
        EXPECT_EQ(minutes[i].m_xAmount.GetValue(), arr[i].m_xAmount.GetValue());
    }
    EXPECT_LT(arr[1].m_xAmount.GetValue(), 0);

    CMultiHisMin day;
    CBitWriter wd;
    ASSERT_TRUE(EncodeMultiHisDay(wd, 20261215, 10, head, minutes));
    Stream sd(wd);
    ASSERT_EQ(3, DecodeMultiHisDay(day, sd.stream));
    // A day of the multi-day series keeps its date without the century: 20261215 % 1000000 =
    // 261215. Code that looks a day up must use this short form.
    EXPECT_EQ(261215u, day.m_dwDate);
    EXPECT_EQ(10010u, day.m_pdwHead[1]);
}

// ---------------------------------------------------------------------------------------------
// The series

namespace
{

// Gives each series test a goods, a minute file in the test's data folder and a fixed trading day.
// Both settings live in the CSystemInfo singleton and outlast the fixture, which is why the
// destructor clears the path again.
class MinuteDataTest : public goodstest::GoodsFixture
{
protected:
    MinuteDataTest()
    {
        wqc::EnsureEventLoop();
        info.m_fileMinute3.SetPath(GetL2DataPath() + "Minute3.dat");
        info.m_nCurDate = 20261216;
        goods.m_cMarket = 1;
        goods.m_dwCode = 600000;
    }
    ~MinuteDataTest() override
    {
        // Only the tests that start a server have a connection to release. The events still
        // pending are run while the goods is alive, as members are destroyed after this body.
        INetwork** slot = GetDSNetworkSlot();
        if (*slot)
            INetwork::ReleaseNetwork(slot);
        wqc::PumpEvents();
        info.m_fileMinute3.SetPath("");
    }

    // A reply of today's minutes for a goods.
    std::string MinuteReply(DWORD id, const std::vector<CMinute>& minutes, BOOL bReplace = TRUE)
    {
        // The encoder needs a goods to choose the form, so one is made from the id: 1600000 splits
        // into market 1 and code 600000. The body is the id, the date and then the coded minutes.
        CGoods g;
        g.m_cMarket = static_cast<signed char>(id / 1000000);
        g.m_dwCode = id % 1000000;
        CMinuteForm form;
        form.bReplace = bReplace;
        CBitWriter w;
        EXPECT_TRUE(EncodeMinutes(w, g, minutes, form));
        return BodyWriter().I32(static_cast<int32_t>(id)).I32(20261216).Bytes(Bytes(w)).Data();
    }
    // Feeds a reply to the series' pending request; the status it left.
    static int Feed(CData* p, const std::string& body)
    {
        CDS_NetworkDataProxy* request = p->m_pRequest;
        // A series may let go of its request while it handles the reply. The extra reference keeps
        // the object alive until the call has returned.
        request->AddRef();
        const int status = requesttest::Feed(*request, body);
        request->Release();
        return status;
    }

    CSystemInfo& info = CSystemInfo::GetInstance();
    CGoods goods;
};

} // namespace

// The totals are the trading minutes of a day: four hours make 240 for the stock, four and a half
// make 270 for the index future. They are known before any reply, so the series counts as complete
// from the start.
TEST_F(MinuteDataTest, TotalIsADayOfMinutesAndReadyNeverExceedsIt)
{
    CGoods future;
    future.m_cMarket = 4;
    future.m_dwCode = 1;
    CData* a = goods.GetData(DATA_TYPE_MINUTE, 0, 0, 1);
    CData* b = future.GetData(DATA_TYPE_MINUTE, 0, 0, 1);
    ASSERT_NE(nullptr, a);
    ASSERT_NE(nullptr, b);
    EXPECT_EQ(240, a->GetTotalCount());
    EXPECT_EQ(270, b->GetTotalCount());
    EXPECT_EQ(1, a->m_bComplete);
    EXPECT_EQ(20261216u, static_cast<CMinuteData*>(a)->m_dwDate);
    auto* minutes = static_cast<CMinuteData*>(a);
    for (int i = 0; i < 250; ++i)
        minutes->m_arrMinute.Add(Minute(static_cast<WORD>(i), 1000, 1, 0));
    // 250 minutes are held, yet the ready count stops at the total. The times 0 to 249 are not
    // real clock times; only their number matters here.
    EXPECT_EQ(240, a->GetReadyCount());
    // The made-up minutes are taken out before the last release, which is the point where a series
    // saves.
    minutes->m_arrMinute.RemoveAll();
    a->Release();
    b->Release();
}

TEST_F(MinuteDataTest, RepliesMergeAndAnotherGoodsEndsTheRequest)
{
    CData* p = goods.GetData(DATA_TYPE_MINUTE, 0, 0, 1);
    auto* minutes = static_cast<CMinuteData*>(p);
    p->RequestFrom(0, TRUE);
    ASSERT_NE(nullptr, p->m_pRequest);

    CBuffer out(1024, TRUE);
    ASSERT_TRUE(p->m_pRequest->WriteRequest(out));
    EXPECT_EQ(22829, p->m_pRequest->GetPacketID());
    // 16 bytes of packet head and 4 bytes of goods id. The body is therefore compared from offset
    // 16.
    ASSERT_EQ(20u, out.GetBufferLen());
    EXPECT_EQ(BodyWriter().I32(1600000).Data(),
              std::string(reinterpret_cast<const char*>(out.GetBuffer()) + 16, 4));

    EXPECT_EQ(
        2, Feed(p, MinuteReply(1600000, {Minute(931, 10000, 100, 0), Minute(932, 10010, 200, 1)})));
    EXPECT_EQ(2, minutes->m_arrMinute.GetSize());
    EXPECT_EQ(1, p->m_nUpdateCount);
    EXPECT_EQ(1, p->m_bModified);

    EXPECT_EQ(2, Feed(p, MinuteReply(1600000, {Minute(933, 10020, 300, 2)}, FALSE)));
    EXPECT_EQ(3, minutes->m_arrMinute.GetSize());
    EXPECT_EQ(2, p->m_nUpdateCount);

    // This reply asks to replace, but its id is 1600001. Status 5 comes back, and neither the
    // three minutes nor the update count changes, so a stray reply cannot wipe the series.
    EXPECT_EQ(5, Feed(p, MinuteReply(1600001, {Minute(934, 10020, 300, 2)}, TRUE)));
    EXPECT_EQ(3, minutes->m_arrMinute.GetSize());
    EXPECT_EQ(2, p->m_nUpdateCount);
    p->CancelAndRelease();
}

TEST_F(MinuteDataTest, MinutesSurviveARestartThroughTheMinuteFile)
{
    {
        CData* p = goods.GetData(DATA_TYPE_MINUTE, 0, 0, 1);
        p->RequestFrom(0, TRUE);
        ASSERT_EQ(2, Feed(p, MinuteReply(1600000, {Minute(931, 10000, 100, 0),
                                                   Minute(932, 10010, 200, 1)})));
        p->CancelAndRelease(); // the last release saves
    }
    // A new run: the file is opened again and a new series loads from it.
    info.m_fileMinute3.SetPath(GetL2DataPath() + "Minute3.dat");
    // A fresh goods object holds no series yet, so GetData has to make one, and that is when the
    // file is read.
    CGoods again;
    again.m_cMarket = 1;
    again.m_dwCode = 600000;
    auto* p = static_cast<CMinuteData*>(again.GetData(DATA_TYPE_MINUTE, 0, 0, 1));
    ASSERT_EQ(2, p->m_arrMinute.GetSize());
    ExpectSameMinute(Minute(932, 10010, 200, 1), p->m_arrMinute[1]);
    p->Release();

    // A series that received nothing does not write; a new trading day empties the file.
    info.ResetIntradayFiles();
    auto* q = static_cast<CMinuteData*>(again.GetData(DATA_TYPE_MINUTE, 0, 0, 1));
    EXPECT_EQ(0, q->m_arrMinute.GetSize());
    q->Release();
}

TEST_F(MinuteDataTest, PastDayRequestAndAnotherDateEndsIt)
{
    CData* p = CGoods::CreateHisMinData(&goods, 20261215);
    ASSERT_NE(nullptr, p);
    // A past-day series is not entered in the goods' list, so the goods will not hand it out
    // again; whoever created it holds it.
    EXPECT_EQ(0, goods.m_arrData.GetSize());
    EXPECT_EQ(240, p->GetTotalCount());
    p->RequestFrom(0, TRUE);
    CBuffer out(1024, TRUE);
    ASSERT_TRUE(p->m_pRequest->WriteRequest(out));
    EXPECT_EQ(26129, p->m_pRequest->GetPacketID());
    EXPECT_EQ(BodyWriter().I32(1600000).I32(20261215).Data(),
              std::string(reinterpret_cast<const char*>(out.GetBuffer()) + 16, 8));

    const int head[3] = {9980, 10010, 10100};
    CBitWriter w;
    ASSERT_TRUE(EncodeHisMinutes(w, 10, head, {HisMin(931, 10000, 10000, 5, 50)}));
    auto* his = static_cast<CHisMinData*>(p);
    // The right goods with the wrong date is refused as well. The series still has its request
    // afterwards, which is why the next reply can be fed through the same helper.
    EXPECT_EQ(5, Feed(p, BodyWriter().I32(1600000).I32(20261214).Bytes(Bytes(w)).Data()));
    EXPECT_EQ(0, his->m_arrMinute.GetSize());
    EXPECT_EQ(2, Feed(p, BodyWriter().I32(1600000).I32(20261215).Bytes(Bytes(w)).Data()));
    EXPECT_EQ(1, his->m_arrMinute.GetSize());
    EXPECT_EQ(10010, his->m_pnHeadPrice[1]);
    EXPECT_EQ(1, p->m_nUpdateCount);
    // A past day is not marked for saving, whereas today's minutes set this flag once a reply is
    // taken.
    EXPECT_EQ(0, p->m_bModified);
    p->CancelAndRelease();
}

// Here the series counts days instead of minutes. Each kind of goods goes through the same
// replies, because the length a day is padded to depends on the goods.
TEST_F(MinuteDataTest, SeveralDaysArePaddedAndReplacedByDate)
{
    CGoods future;
    future.m_cMarket = 4;
    future.m_dwCode = 1;
    struct Case
    {
        CGoods* goods;
        int minutes;
    };
    for (const Case& c : {Case{&goods, 240}, Case{&future, 270}})
    {
        SCOPED_TRACE(c.minutes);
        const DWORD id = c.goods->GetID();
        CData* p = c.goods->GetData(DATA_TYPE_MULTI_HIS_MINUTE, 0, 0, 1);
        auto* multi = static_cast<CMultiHisMinData*>(p);
        EXPECT_EQ(0, p->m_nRequestStart);
        EXPECT_EQ(0, p->m_bComplete);
        p->RequestFrom(5, FALSE);
        ASSERT_NE(nullptr, p->m_pRequest);

        const int head[3] = {100, 110, 120};
        // Builds a reply with one day of just two minutes, 10:00 and 10:01. The first bit says
        // whether the total number of days follows, which only the first reply does here.
        auto day = [&](DWORD date, int price, bool withTotal)
        {
            CBitWriter w;
            w.WriteBits(withTotal ? 1 : 0, 1);
            if (withTotal)
                WriteCount(w, 9);
            w.WriteBits(1, 1);
            EXPECT_TRUE(EncodeMultiHisDay(
                w, date, 1, head,
                {HisMin(1000, price, price, 1, 2), HisMin(1001, price, price, 1, 2)}));
            return BodyWriter().I32(static_cast<int32_t>(id)).Bytes(Bytes(w)).Data();
        };
        EXPECT_EQ(2, Feed(p, day(20261215, 100, true)));
        // Unlike today's minutes, this series does not know its total in advance. It takes 9 from
        // the reply and becomes complete then, although just one day is held.
        EXPECT_EQ(9, p->GetTotalCount());
        EXPECT_EQ(1, p->m_bComplete);
        ASSERT_EQ(1, multi->m_arrDay.GetSize());
        const CMultiHisMin& d = multi->m_arrDay[0];
        EXPECT_EQ(261215u, d.m_dwDate);
        ASSERT_EQ(c.minutes, d.m_arrMinute.GetSize()) << "padded to a whole day";
        const int at = d.m_arrMinute.Find(1000);
        ASSERT_GE(at, 0);
        EXPECT_EQ(100, d.m_arrMinute[at].m_nPrice);
        // The first slot lies before 10:00, so it comes from the padding: a time with zero price
        // and volume.
        const CHisMin& empty = d.m_arrMinute[0];
        EXPECT_EQ(0, empty.m_nPrice);
        EXPECT_EQ(0, empty.m_xVolume.GetValue());

        EXPECT_EQ(2, Feed(p, day(20261214, 100, false)));
        EXPECT_EQ(2, Feed(p, day(20261215, 300, false)));
        ASSERT_EQ(2, multi->m_arrDay.GetSize());
        // The days are kept in date order, not in order of arrival: the 14th came second but
        // stands first.
        EXPECT_EQ(261214u, multi->m_arrDay[0].m_dwDate);
        EXPECT_EQ(
            300, multi->m_arrDay[1].m_arrMinute[multi->m_arrDay[1].m_arrMinute.Find(1000)].m_nPrice)
            << "the same date replaces the day";
        EXPECT_EQ(2, p->GetReadyCount());

        // A day that cannot be read adds nothing; the listeners hear of it all the same.
        std::string cut = day(20261212, 100, false);
        cut.resize(8);
        EXPECT_EQ(2, Feed(p, cut));
        EXPECT_EQ(2, multi->m_arrDay.GetSize());
        EXPECT_EQ(3, p->m_nUpdateCount);

        // Another goods: the request is let go of, properly.
        CDS_NetworkDataProxy* request = p->m_pRequest;
        // Done without the Feed helper because the request is examined after the series has
        // dropped it. The reference taken here keeps it valid until then. Its target must be
        // cleared too, or it would still point at a series that may be gone.
        request->AddRef();
        EXPECT_EQ(
            5, requesttest::Feed(*request, day(20261213, 1, false).replace(0, 4, "\0\0\0\0", 4)));
        EXPECT_EQ(nullptr, p->m_pRequest);
        EXPECT_EQ(nullptr, request->GetTarget());
        request->Release();
        // No request is left to cancel, so a plain release is enough.
        p->Release();
    }
}

// For this series the argument of RequestFrom is a number of days. Asking for 3 while 5 are on the
// way changes nothing, since the running request covers them; asking for 8 needs a new one.
TEST_F(MinuteDataTest, SeveralDaysAskOnlyForMore)
{
    CData* p = goods.GetData(DATA_TYPE_MULTI_HIS_MINUTE, 0, 0, 1);
    p->RequestFrom(5, FALSE);
    CDS_NetworkDataProxy* first = p->m_pRequest;
    ASSERT_NE(nullptr, first);
    p->RequestFrom(3, FALSE);
    EXPECT_EQ(first, p->m_pRequest);
    EXPECT_EQ(5, p->m_nRequestStart);
    p->RequestFrom(8, FALSE);
    EXPECT_NE(first, p->m_pRequest);
    EXPECT_EQ(8, p->m_nRequestStart);
    CBuffer out(1024, TRUE);
    ASSERT_TRUE(p->m_pRequest->WriteRequest(out));
    EXPECT_EQ(26229, p->m_pRequest->GetPacketID());
    EXPECT_EQ(BodyWriter().I32(1600000).U8(8).Data(),
              std::string(reinterpret_cast<const char*>(out.GetBuffer()) + 16, 5));
    // The count travels in one byte: more than 255 days cannot be asked for.
    p->RequestFrom(300, FALSE);
    EXPECT_EQ(255, p->m_nRequestStart);
    p->CancelAndRelease();
}

// End to end: the synthetic market's minutes through the test server, pushed as the market
// advances, and kept over a restart.
TEST_F(MinuteDataTest, TodaysMinutesFromTheServerAsTheMarketAdvances)
{
    testkit::Market market(7, 20261216);
    DWORD id = 0;
    id = requesttest::FirstGoods(
        market, [](const testkit::MarketGoods& g)
        { return g.cls == testkit::GoodsClass::AShare && !g.suspended && g.id / 1000000 == 1; });
    ASSERT_NE(0u, id);
    // The market shows only the minutes formed by this clock, so the clock is set before the
    // expected minutes are read and before the series asks.
    m_clock.SetUnixMs(testkit::Market::UnixMsAt(20261216, 100000));

    testkit::QuoteServer server;
    testkit::SeriesService service(server, market);
    ASSERT_TRUE(server.Start());
    ASSERT_TRUE(requesttest::ConnectDSNetwork(server.Port()));

    const std::vector<testkit::MinuteBar> expected10 = market.Minutes(id, 20261216);
    ASSERT_FALSE(expected10.empty());
    CGoods stock;
    stock.m_cMarket = static_cast<signed char>(id / 1000000);
    stock.m_dwCode = id % 1000000;
    {
        auto* p = static_cast<CMinuteData*>(stock.GetData(DATA_TYPE_MINUTE, 0, 0, 1));
        p->RequestFrom(0, TRUE);
        ASSERT_TRUE(wqc::PumpUntil([&] { return p->m_nUpdateCount >= 1; }));
        ASSERT_EQ(static_cast<INT_PTR>(expected10.size()), p->m_arrMinute.GetSize());
        EXPECT_EQ(expected10.back().time, p->m_arrMinute[p->m_arrMinute.GetSize() - 1].m_wTime);
        EXPECT_EQ(expected10.front().close, p->m_arrMinute[0].m_nPrice);

        // Five minutes later the server pushes what formed since.
        m_clock.SetUnixMs(testkit::Market::UnixMsAt(20261216, 100500));
        // Read after the clock has moved and before the push, so this list is what the server has
        // to bring the series up to. The first list stays as it was at 10:00.
        const std::vector<testkit::MinuteBar> expected15 = market.Minutes(id, 20261216);
        ASSERT_GT(expected15.size(), expected10.size());
        ASSERT_EQ(1, service.PushMinutes());
        ASSERT_TRUE(wqc::PumpUntil([&] { return p->m_nUpdateCount >= 2; }));
        ASSERT_EQ(static_cast<INT_PTR>(expected15.size()), p->m_arrMinute.GetSize());
        for (size_t i = 0; i < expected15.size(); ++i)
        {
            EXPECT_EQ(expected15[i].time, p->m_arrMinute[i].m_wTime);
            EXPECT_EQ(expected15[i].close, p->m_arrMinute[i].m_nPrice);
            EXPECT_EQ(expected15[i].volume, p->m_arrMinute[i].m_xVolume.GetValue());
        }
        p->CancelAndRelease();
    }

    // Restart: the minutes are there before anything is asked.
    info.m_fileMinute3.SetPath(GetL2DataPath() + "Minute3.dat");
    // The clock still stands at 10:05, so the market gives the same minutes that the released
    // series saved.
    CGoods again;
    again.m_cMarket = stock.m_cMarket;
    again.m_dwCode = stock.m_dwCode;
    auto* p = static_cast<CMinuteData*>(again.GetData(DATA_TYPE_MINUTE, 0, 0, 1));
    EXPECT_EQ(static_cast<INT_PTR>(market.Minutes(id, 20261216).size()), p->m_arrMinute.GetSize());
    p->Release();

    // Several past days: each one whole.
    auto* multi =
        static_cast<CMultiHisMinData*>(again.GetData(DATA_TYPE_MULTI_HIS_MINUTE, 0, 0, 1));
    multi->RequestFrom(2, TRUE);
    ASSERT_TRUE(wqc::PumpUntil([&] { return multi->m_arrDay.GetSize() == 2; }));
    EXPECT_EQ(static_cast<int>(service.PastDays().size()), multi->GetTotalCount());
    for (INT_PTR i = 0; i < multi->m_arrDay.GetSize(); ++i)
        EXPECT_EQ(240, multi->m_arrDay[i].m_arrMinute.GetSize());
    // PastDays begins with the newest day while the series ends with it, hence index 0 against
    // index 1. The remainder drops the century from the date.
    EXPECT_EQ(service.PastDays()[0] % 1000000, multi->m_arrDay[1].m_dwDate);
    multi->CancelAndRelease();
    // The service is declared after the server and so is destroyed before it. Stopping the server
    // here ends its work while the service still exists.
    server.Stop();
}
