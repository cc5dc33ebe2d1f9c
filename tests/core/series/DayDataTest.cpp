#include "core/wire/BitCodeTables.h"
#include "testkit/codec/BitWriter.h"
#include "core/series/DayData.h"
#include "core/series/DayRecord.h"
#include "testkit/codec/DayEncoder.h"
#include "core/goods/FHSP.h"
#include "core/goods/Goods.h"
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

#include <algorithm>
#include <climits>
#include <map>
#include <string>
#include <vector>

using testkit::BodyWriter;

namespace
{

using seriestest::Bytes;
using seriestest::Stream;

// A bar with every field set; seed varies the fields.
CDay Bar(DWORD key, DWORD close, INT64 volume, int seed = 0)
{
    CDay d;
    d.m_dwTime = key;
    d.m_dwClose = close;
    d.m_xVolume = volume;
    if (volume <= 0)
    {
        d.m_dwOpen = d.m_dwHigh = d.m_dwLow = close;
        return d;
    }
    d.m_dwHigh = close + 50 + 10 * static_cast<DWORD>(seed);
    d.m_dwLow = close - 30;
    d.m_dwOpen = close - 10;
    d.m_xAmount = volume * close / 10 + seed;
    d.m_dwCount = 100 + static_cast<DWORD>(seed);
    d.m_xVolume2 = volume / 2;
    d.m_nCountA = 3 + seed;
    d.m_nCountB = 4;
    for (int i = 0; i < 12; ++i)
        d.m_pxFlow[i] = (i + 1) * 1000 + seed;
    return d;
}

std::string Stored(const CDay& d)
{
    BYTE b[CDay::kSize];
    StoreDataRecord(d, b);
    return std::string(b, b + sizeof b);
}

void ExpectSameBar(const CDay& a, const CDay& b)
{
    EXPECT_EQ(Stored(a), Stored(b)) << "bar " << a.m_dwTime;
}

CGoods* MakeGoods(CGoods& g, int market, DWORD code)
{
    g.m_cMarket = static_cast<signed char>(market);
    g.m_dwCode = code;
    return &g;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// The record

TEST(DayRecord, StoredFormIsTheFixedLayout)
{
    CDay d = Bar(20261216, 10000, 500, 1);
    d.m_sValueC = -2;
    d.m_sValueD = 7;
    d.m_dwSpare = 0xA1B2C3D4;
    const std::string s = Stored(d);
    auto u32 = [&](int at)
    {
        return static_cast<DWORD>(static_cast<BYTE>(s[at])) |
               static_cast<DWORD>(static_cast<BYTE>(s[at + 1])) << 8 |
               static_cast<DWORD>(static_cast<BYTE>(s[at + 2])) << 16 |
               static_cast<DWORD>(static_cast<BYTE>(s[at + 3])) << 24;
    };
    EXPECT_EQ(20261216u, u32(0));
    EXPECT_EQ(d.m_dwOpen, u32(4));
    EXPECT_EQ(d.m_dwHigh, u32(8));
    EXPECT_EQ(d.m_dwLow, u32(12));
    EXPECT_EQ(10000u, u32(16));
    EXPECT_EQ(101u, u32(20));
    EXPECT_EQ(d.m_xVolume.GetRawData(), u32(24));
    EXPECT_EQ(d.m_xAmount.GetRawData(), u32(28));
    EXPECT_EQ(d.m_xVolume2.GetRawData(), u32(32));
    EXPECT_EQ(4u, u32(36));
    EXPECT_EQ(4u, u32(40));
    // Groups at 44, 56, 68 and 80, three values each.
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(d.m_pxFlow[i].GetRawData(), u32(44 + 4 * i)) << i;
    EXPECT_EQ(0xFFFEu, u32(92) & 0xFFFF);
    EXPECT_EQ(7u, u32(92) >> 16);
    EXPECT_EQ(0xA1B2C3D4u, u32(96));

    CDay back;
    LoadDataRecord(reinterpret_cast<const BYTE*>(s.data()), back);
    ExpectSameBar(d, back);
}

TEST(DayRecord, ByteSumCountsOnlyTheFieldsABarCarries)
{
    auto sum = [](const CDay& d, std::initializer_list<std::pair<int, int>> ranges)
    {
        const std::string s = Stored(d);
        BYTE b = 0;
        for (auto [from, to] : ranges)
            for (int i = from; i <= to; ++i)
                b = static_cast<BYTE>(b + static_cast<BYTE>(s[i]));
        return b;
    };
    CDay full = Bar(20261216, 12340, 777, 2);
    full.m_sValueC = 300;
    full.m_dwSpare = 0x01020304;
    EXPECT_EQ(sum(full, {{0, 95}}), CheckDayRecordSum(full));

    // Without volume: key, close, volume, C and D only.
    CDay flat = full;
    flat.m_xVolume = 0;
    EXPECT_EQ(sum(flat, {{0, 3}, {16, 19}, {24, 27}, {36, 95}}), CheckDayRecordSum(flat));

    // Counts adding up to 0: no flow groups.
    CDay noFlow = full;
    noFlow.m_nCountA = 5;
    noFlow.m_nCountB = -5;
    EXPECT_EQ(sum(noFlow, {{0, 35}, {92, 95}}), CheckDayRecordSum(noFlow));

    // The spare word never counts.
    CDay spare = full;
    spare.m_dwSpare = 0xFFFFFFFF;
    EXPECT_EQ(CheckDayRecordSum(full), CheckDayRecordSum(spare));
}

TEST(DayRecord, PeriodBarOfARawBar)
{
    CFDay f;
    MakeFDay(20261216, 10500, 11000, 10000, 10800, 123456789012LL, 4000, 77, f);
    EXPECT_EQ(20261216u, f.m_dwTime);
    EXPECT_EQ(77u, f.m_dwCount);
    EXPECT_DOUBLE_EQ(10.5, f.m_dOpen);
    EXPECT_DOUBLE_EQ(10.8, f.m_dClose);
    EXPECT_DOUBLE_EQ(123456789012.0, f.m_dAmount);
    // Prices above the signed range are read as unsigned.
    MakeFDay(1, 0x90000000u, 0, 0, 0, 0, 0, 0, f);
    EXPECT_DOUBLE_EQ(0x90000000u / 1000.0, f.m_dOpen);

    // A futures bar: prices in tenths, the count word is the open interest.
    CDay d = Bar(20261216, 38000, 10, 0);
    d.m_dwCount = XInt32(5000000).GetRawData();
    MakeFDay(d, 10, TRUE, f);
    EXPECT_DOUBLE_EQ(3800.0, f.m_dClose);
    EXPECT_DOUBLE_EQ(5000000.0, f.m_dOpenInterest);
    EXPECT_EQ(0u, f.m_dwCount);
    EXPECT_DOUBLE_EQ(12000.0, f.m_pdFlow[11]);
}

// One day bar as literal bytes, derived from the code tables bit by bit (not by the encoder,
// which shares the decoder's reading of the tables). Price factor 10.
//   T1 0 -> 1 bar | 1 plain (amount without prediction, values C and D sent)
//   T31 1111+16 raw: 1111 0011111011001000 -> day 16072 after 1980-01-01: 2024-01-02
//   T3 10+8: 10 10010110 -> 150: close 1500 | T34 1110+12: 1110 001100100000 -> 800 volume
//   T25 0+4: 0 0101 -> high 150 + 5 = 1550 | 0 0011 -> low 150 - 3 = 1470
//   0 0100 -> open 147 + 4 = 1510 | T26 00+16s: 00 0010111011100000 -> 12000 amount
//   T35 110+8: 110 00001001 -> count 9 | T34 1111 -> 0 further volume | 0 no flow groups
//   T30 0+10: 0 0000000111 -> C 7 | 0 0000000000 -> D 0
//   sum 11010101 = 213: the bytes of 20240102 (0xE6 0xD6 0x34 0x01), 1500 (0xDC 0x05), 800
//   (0x20 0x03), 1510 (0xE6 0x05), 1550 (0x0E 0x06), 1470 (0xBE 0x05), 9, 12000 (0xE0 0x2E),
//   and C 7, carries dropped.
TEST(DayRecord, DecodesADayBarWrittenFromTheTables)
{
    const BYTE kBars[] = {0x7C, 0xFB, 0x22, 0x96, 0xE3, 0x20, 0x28, 0xC8,
                          0x17, 0x70, 0x60, 0x9F, 0x00, 0x70, 0x01, 0xAA};
    CGoods stock;
    CBitStream stream(kBars, sizeof(kBars));
    CSortArray<CDay> bars;
    ASSERT_EQ(1, DecodeBars(stream, MakeGoods(stock, MARKET_SH, 600000), bars, BAR_KIND_DAY));
    ASSERT_EQ(1, bars.GetSize());
    const CDay& d = bars[0];
    EXPECT_EQ(20240102u, d.m_dwTime);
    EXPECT_EQ(1500u, d.m_dwClose);
    EXPECT_EQ(1550u, d.m_dwHigh);
    EXPECT_EQ(1470u, d.m_dwLow);
    EXPECT_EQ(1510u, d.m_dwOpen);
    EXPECT_EQ(800, d.m_xVolume.GetValue());
    EXPECT_EQ(12000, d.m_xAmount.GetValue());
    EXPECT_EQ(9u, d.m_dwCount);
    EXPECT_EQ(0, d.m_xVolume2.GetValue());
    EXPECT_EQ(7, d.m_sValueC);
    EXPECT_EQ(0, d.m_sValueD);
}

// Two five-minute bars as literal bytes, derived from the code tables bit by bit; the first has
// no volume, the second's amount is exactly the prediction. Price factor 10.
//   T1 10+7: 10 0000000 -> 2 bars | 0 amount predicted, no values C and D
//   T32 11110+16 raw: 11110 0011111011001000 -> day 16072: 2024-01-02, the time restarts
//   1 step: T33 11+12 raw: 11 001000111111 -> 575 minutes: 09:35 | T3 10 01100100 -> close 1000
//   T34 1111 -> volume 0: open, high and low take the close | 0 no flow groups
//   T32 0 -> same day | 0 the default step 5: 09:40 | T24 0 0010 -> close 102: 1020
//   T34 1110+12: 1110 000000101000 -> 40 | T25 0 0011 -> high 1050 | 0 0001 -> low 1010
//   0 0010 -> open 1030 | T26 00 0000000000000000 -> the prediction (1050 + 1010) / 2 x 10 x 40
//   = 412000 | T35 110+8: 110 00000100 -> count 4 | T34 1111 -> 0 | 0 no flow groups
//   sum 10100011 = 163: 2401020935 (0x07 0xAC 0x1C 0x8F), 1000 (0xE8 0x03); 2401020940 (0x0C
//   0xAC 0x1C 0x8F), 1020 (0xFC 0x03), 40, 1030 (0x06 0x04), 1050 (0x1A 0x04), 1010 (0xF2
//   0x03), 4, 412000 (0x60 0x49 0x06), carries dropped.
TEST(DayRecord, DecodesMinuteBarsWrittenFromTheTables)
{
    const BYTE kBars[] = {0x80, 0x3C, 0x7D, 0x91, 0xC8, 0xFE, 0x64, 0xF0, 0x2E, 0x02,
                          0x81, 0x84, 0x40, 0x00, 0x06, 0x04, 0xF5, 0x18, 0x00, 0x00};
    CGoods stock;
    CBitStream stream(kBars, sizeof(kBars));
    CSortArray<CDay> bars;
    ASSERT_EQ(2, DecodeBars(stream, MakeGoods(stock, MARKET_SH, 600000), bars, BAR_KIND_MIN5));
    ASSERT_EQ(2, bars.GetSize());
    EXPECT_EQ(2401020935u, bars[0].m_dwTime);
    EXPECT_EQ(1000u, bars[0].m_dwClose);
    EXPECT_EQ(1000u, bars[0].m_dwOpen);
    EXPECT_EQ(1000u, bars[0].m_dwHigh);
    EXPECT_EQ(1000u, bars[0].m_dwLow);
    EXPECT_EQ(0, bars[0].m_xAmount.GetValue());
    EXPECT_EQ(2401020940u, bars[1].m_dwTime);
    EXPECT_EQ(1020u, bars[1].m_dwClose);
    EXPECT_EQ(1050u, bars[1].m_dwHigh);
    EXPECT_EQ(1010u, bars[1].m_dwLow);
    EXPECT_EQ(1030u, bars[1].m_dwOpen);
    EXPECT_EQ(40, bars[1].m_xVolume.GetValue());
    EXPECT_EQ(412000, bars[1].m_xAmount.GetValue());
    EXPECT_EQ(4u, bars[1].m_dwCount);
}

TEST(DayRecord, BarsRoundTripInEveryKind)
{
    CGoods stock, future, fund;
    MakeGoods(stock, 1, 600000); // price factor 10
    MakeGoods(future, 4, 2612);  // factor 1, prices in tenths
    MakeGoods(fund, 0, 510050);  // three decimals: factor 1
    struct Case
    {
        const char* name;
        CGoods* goods;
        int kind;
        std::vector<CDay> bars;
    };
    std::vector<CDay> days = {Bar(19900101, 1000, 5), Bar(20211231, 980000, 1000000000, 3),
                              Bar(20220104, 20, 0), Bar(20220105, 30, 1)};
    // Minute keys from 2022 on pass the signed range.
    std::vector<CDay> min1 = {Bar(2612150931u, 10000, 10), Bar(2612150932u, 10010, 0),
                              Bar(2612151130u, 10020, 20), Bar(2612151301u, 9990, 30),
                              Bar(2612160931u, 10500, 40)};
    std::vector<CDay> min5 = {Bar(2612151000u, 10000, 10), Bar(2612151005u, 10000, 10),
                              Bar(2612151500u, 10000, 10), Bar(2612160935u, 10000, 10)};
    std::vector<CDay> min30 = {Bar(1912311000u, 12340, 10), Bar(1912311030u, 12350, 10),
                               Bar(2001021000u, 12360, 10)};
    std::vector<CDay> fundBars = {Bar(20261215, 1234, 10), Bar(20261216, 1237, 10)};
    std::vector<CDay> futureBars = {Bar(2612150916u, 38002, 10), Bar(2612151515u, 38000, 12)};
    for (CDay& d : futureBars)
        d.m_dwCount = XInt32(7000000).GetRawData();
    const Case cases[] = {
        {"day", &stock, BAR_KIND_DAY, days},
        {"one-minute", &stock, BAR_KIND_MIN1, min1},
        {"five-minute", &stock, BAR_KIND_MIN5, min5},
        {"thirty-minute before 2022", &stock, BAR_KIND_MIN30, min30},
        {"three decimals", &fund, BAR_KIND_DAY, fundBars},
        {"futures", &future, BAR_KIND_MIN1, futureBars},
    };
    for (const Case& c : cases)
        for (BOOL bPlain : {FALSE, TRUE})
        {
            SCOPED_TRACE(std::string(c.name) + (bPlain ? " plain" : " predicted"));
            std::vector<CDay> bars = c.bars;
            if (bPlain)
                for (CDay& d : bars)
                {
                    d.m_sValueC = -3;
                    d.m_sValueD = 1025;
                }
            CBitWriter w;
            ASSERT_TRUE(EncodeBars(w, *c.goods, bars, c.kind, bPlain));
            Stream s(w);
            CSortArray<CDay> arr;
            ASSERT_EQ(static_cast<int>(bars.size()), DecodeBars(s.stream, c.goods, arr, c.kind));
            ASSERT_EQ(static_cast<INT_PTR>(bars.size()), arr.GetSize());
            for (size_t i = 0; i < bars.size(); ++i)
                ExpectSameBar(bars[i], arr[static_cast<int>(i)]);
        }

    // A bar held with the same key is replaced, others stay.
    CSortArray<CDay> arr;
    arr.Add(Bar(20211230, 5, 5));
    arr.Add(Bar(20220104, 999, 5));
    CBitWriter w;
    ASSERT_TRUE(EncodeBars(w, stock, days, BAR_KIND_DAY, FALSE));
    Stream s(w);
    ASSERT_EQ(4, DecodeBars(s.stream, &stock, arr, BAR_KIND_DAY));
    ASSERT_EQ(5, arr.GetSize());
    EXPECT_EQ(20211230u, arr[1].m_dwTime);
    ExpectSameBar(days[2], arr[3]);
}

TEST(DayRecord, MinuteBarsRestartTheirTimeOnANewDay)
{
    CGoods stock;
    MakeGoods(stock, 1, 600000);
    // 09:31 on a new day: the minute time starts at 00:00, so the step (571) is sent.
    CBitWriter w;
    ASSERT_TRUE(EncodeBars(w, stock, {Bar(2612160931u, 10000, 10)}, BAR_KIND_MIN1, FALSE));
    Stream s(w);
    EXPECT_EQ(1u, ReadCount(s.stream));
    EXPECT_EQ(0u, ReadBits(1, s.stream, TRUE)); // amount predicted
    EXPECT_EQ(DayNumberOfDate(20261216), DecodeValue(s.stream, bitcode::T32));
    EXPECT_EQ(1u, ReadBits(1, s.stream, TRUE)); // an explicit step
    EXPECT_EQ(571, DecodeValue(s.stream, bitcode::T33));

    // No bars: the count 0 and nothing else.
    CBitWriter empty;
    ASSERT_TRUE(EncodeBars(empty, stock, {}, BAR_KIND_DAY, FALSE));
    Stream e(empty);
    CSortArray<CDay> arr;
    EXPECT_EQ(0, DecodeBars(e.stream, &stock, arr, BAR_KIND_DAY));
}

TEST(DayRecord, DamagedRepliesChangeNothing)
{
    CGoods stock;
    MakeGoods(stock, 1, 600000);
    const std::vector<CDay> bars = {Bar(20261214, 10000, 10, 1), Bar(20261215, 10100, 20, 2),
                                    Bar(20261216, 10200, 30, 3)};
    CBitWriter w;
    ASSERT_TRUE(EncodeBars(w, stock, bars, BAR_KIND_DAY, TRUE));
    const std::vector<BYTE> good = w.GetBytes();
    CSortArray<CDay> held;
    held.Add(Bar(20261215, 5000, 5));

    // Every cut of the stream short of its end.
    const size_t nBits = static_cast<size_t>(w.GetBitCount());
    for (size_t cut = 0; cut + 8 < nBits; cut += 8)
    {
        std::vector<BYTE> bytes(good.begin(), good.begin() + static_cast<long>(cut / 8));
        CBitStream s(bytes.data(), static_cast<UINT>(bytes.size()));
        CSortArray<CDay> arr = held;
        EXPECT_EQ(-2, DecodeBars(s, &stock, arr, BAR_KIND_DAY)) << "cut at byte " << cut / 8;
        ASSERT_EQ(1, arr.GetSize());
        ExpectSameBar(held[0], arr[0]);
    }

    // A wrong sum: -5, nothing merged.
    std::vector<BYTE> bad = good;
    const size_t sumAt = (nBits - 8) / 8; // the sum starts on a byte boundary only by chance
    bad[sumAt] ^= static_cast<BYTE>(0xFF >> ((nBits - 8) % 8));
    CBitStream s(bad.data(), static_cast<UINT>(bad.size()));
    CSortArray<CDay> arr = held;
    EXPECT_EQ(-5, DecodeBars(s, &stock, arr, BAR_KIND_DAY));
    EXPECT_EQ(1, arr.GetSize());

    // A count far beyond what the reply holds.
    CBitWriter huge;
    ASSERT_TRUE(WriteCount(huge, 0x7FFFFFFF));
    huge.WriteBits(0, 32);
    Stream h(huge);
    EXPECT_EQ(-2, DecodeBars(h.stream, &stock, arr, BAR_KIND_DAY));

    // A minute bar of a date no minute key can name (day number 0: 1980).
    CBitWriter old;
    ASSERT_TRUE(WriteCount(old, 1));
    old.WriteBits(0, 1);
    ASSERT_TRUE(EncodeValue(old, bitcode::T32, 0));
    old.WriteBits(0, 64);
    Stream o(old);
    EXPECT_EQ(-2, DecodeBars(o.stream, &stock, arr, BAR_KIND_MIN1));
    EXPECT_EQ(1, arr.GetSize());
}

// ---------------------------------------------------------------------------------------------
// The series

namespace
{

class DayDataTest : public goodstest::GoodsFixture
{
protected:
    DayDataTest()
    {
        wqc::EnsureEventLoop();
        for (int kind : {BAR_KIND_DAY, BAR_KIND_MIN1, BAR_KIND_MIN5, BAR_KIND_MIN30})
            GetBarFile(kind).SetPath(GetL2DataPath() + kFiles[kind - 1]);
        info.m_nCurDate = 20261216;
        info.m_nValueDate = 20261216;
        MakeGoods(goods, 1, 600000);
        SetCustomDayCount(0);
        SetCustomMinutePeriod(0);
    }
    ~DayDataTest() override
    {
        INetwork** slot = GetDSNetworkSlot();
        if (*slot)
            INetwork::ReleaseNetwork(slot);
        wqc::PumpEvents();
        for (int kind : {BAR_KIND_DAY, BAR_KIND_MIN1, BAR_KIND_MIN5, BAR_KIND_MIN30})
            GetBarFile(kind).SetPath("");
        SetCustomDayCount(0);
        SetCustomMinutePeriod(0);
    }

    static constexpr const char* kFiles[4] = {"Day.dat", "Min1.dat", "Min5.dat", "Min30.dat"};

    // Feeds a reply to the series' pending request; the status it left.
    static int Feed(CData* p, const std::string& body)
    {
        CDS_NetworkDataProxy* request = p->m_pRequest;
        request->AddRef();
        const int status = requesttest::Feed(*request, body);
        request->Release();
        return status;
    }

    // A reply: with a head (total, drop key) when dropKey is given.
    std::string Reply(const std::vector<CDay>& bars, int kind, bool withHead = true,
                      DWORD dropKey = 0, DWORD total = 100)
    {
        CBitWriter w;
        w.WriteBits(withHead ? 1 : 0, 1);
        if (withHead)
        {
            w.WriteBits(0, 1);
            EXPECT_TRUE(WriteCount(w, total));
            w.WriteBits(dropKey, 32);
            w.WriteBits(1, 1);
            EXPECT_TRUE(WriteCount(w, 9));
        }
        EXPECT_TRUE(EncodeBars(w, goods, bars, kind, FALSE));
        return Bytes(w);
    }

    // The request body the series writes.
    static std::string Request(CData* p)
    {
        p->RequestFrom(0, TRUE);
        CBuffer out(1024, TRUE);
        EXPECT_TRUE(p->m_pRequest->WriteRequest(out));
        EXPECT_EQ(26801, p->m_pRequest->GetPacketID());
        return std::string(reinterpret_cast<const char*>(out.GetBuffer()) + 16,
                           out.GetBufferLen() - 16);
    }

    static std::vector<CDay> Days(DWORD first, int n, DWORD close = 10000)
    {
        std::vector<CDay> bars;
        for (const DWORD d : testkit::Market::TradingDays(first, 20991231))
        {
            if (static_cast<int>(bars.size()) == n)
                break;
            bars.push_back(Bar(d, close + 10 * static_cast<DWORD>(bars.size()), 100));
        }
        return bars;
    }

    CNewDayData* Series(int type, int period, int adjust = 0, DWORD online = 1)
    {
        return static_cast<CNewDayData*>(goods.GetData(type, period, adjust, online));
    }

    CSystemInfo& info = CSystemInfo::GetInstance();
    CGoods goods;
};

} // namespace

TEST_F(DayDataTest, BarFilesByPeriod)
{
    struct Case
    {
        int type, period, kind, depth, depthFutures;
        CDataFile<CDay>* file;
    } cases[] = {
        {4, 1, BAR_KIND_DAY, 0, 0, &info.m_fileDay},
        {4, -1, BAR_KIND_DAY, 0, 0, &info.m_fileDay},
        {3, 0, BAR_KIND_MIN1, 2160, 2430, &info.m_fileMin1},
        {3, 1, BAR_KIND_MIN1, 2160, 2430, &info.m_fileMin1},
        {3, 7, BAR_KIND_MIN1, 2160, 2430, &info.m_fileMin1},
        {3, 5, BAR_KIND_MIN5, 1152, 1296, &info.m_fileMin5},
        {3, 15, BAR_KIND_MIN5, 1152, 1296, &info.m_fileMin5},
        {3, 30, BAR_KIND_MIN30, 2392, 2691, &info.m_fileMin30},
        {3, 60, BAR_KIND_MIN30, 2392, 2691, &info.m_fileMin30},
        {3, -1, BAR_KIND_MIN1, 2160, 2430, &info.m_fileMin1}, // M = 0 counts as 1
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.type) + "/" + std::to_string(c.period));
        const int kind = GetBarKind(c.type, c.period);
        EXPECT_EQ(c.kind, kind);
        EXPECT_EQ(c.file, &GetBarFile(kind));
        EXPECT_EQ(c.depth, GetBarFileDepth(kind, 1));
        EXPECT_EQ(c.depthFutures, GetBarFileDepth(kind, 4));
    }
    // The user's minute period picks the file of the custom series.
    SetCustomMinutePeriod(15);
    EXPECT_EQ(BAR_KIND_MIN5, GetBarKind(3, -1));
    SetCustomMinutePeriod(90);
    EXPECT_EQ(BAR_KIND_MIN30, GetBarKind(3, -1));

    // A 15-minute series keeps its bars in "Min5.dat" and reads at most 1152 of them back.
    std::vector<CDay> bars;
    for (int day = 0; day < 30; ++day)
        for (WORD t : testkit::Market::MinuteTimes(1))
            if (t % 5 == 0)
                bars.push_back(Bar(MakeMinuteKey(261101 + static_cast<DWORD>(day), t), 10000, 10));
    ASSERT_EQ(0, info.m_fileMin5.Write(goods.GetID(), bars.data(), static_cast<int>(bars.size())));
    CNewDayData* p = Series(3, 15);
    EXPECT_EQ(BAR_KIND_MIN5, p->m_wKind);
    ASSERT_EQ(1152, p->m_arrDay.GetSize());
    EXPECT_EQ(bars.back().m_dwTime, p->m_arrDay[1151].m_dwTime);
    // Three five-minute bars to a period bar.
    EXPECT_EQ(1152 / 3, p->m_arrFDay.GetSize());
    p->Release();
}

TEST_F(DayDataTest, RequestSummarisesTheCachedBarsOlderThanToday)
{
    // The file holds three past bars and today's.
    std::vector<CDay> bars = {Bar(20261211, 10000, 10, 1), Bar(20261214, 10100, 20, 2),
                              Bar(20261215, 10200, 30, 3), Bar(20261216, 10300, 40, 4)};
    ASSERT_EQ(0, info.m_fileDay.Write(goods.GetID(), bars.data(), 4));
    CNewDayData* p = Series(4, 2);
    ASSERT_EQ(4, p->m_arrDay.GetSize());
    const BYTE sum = static_cast<BYTE>(CheckDayRecordSum(bars[0]) + CheckDayRecordSum(bars[1]) +
                                       CheckDayRecordSum(bars[2]));
    EXPECT_EQ(BodyWriter()
                  .I32(1600000)
                  .I16(4)
                  .I16(2)
                  .I16(1)
                  .I32(0)
                  .I32(3)
                  .I32(20261211)
                  .I32(20261215)
                  .U8(sum)
                  .Data(),
              Request(p));
    p->CancelAndRelease();

    // The user's day count: period 0xFFFF, |N| days.
    SetCustomDayCount(-5);
    p = Series(4, -1);
    EXPECT_EQ(BodyWriter().I32(1600000).I16(4).I16(-1).I16(5).Data(), Request(p).substr(0, 10));
    p->CancelAndRelease();

    // Minute bars: today is the server date's keys; M stands for -1; an empty cache sends 0s.
    SetCustomMinutePeriod(0);
    std::vector<CDay> minutes = {Bar(2612151500u, 10000, 10), Bar(2612160931u, 10000, 10)};
    ASSERT_EQ(0, info.m_fileMin1.Write(goods.GetID(), minutes.data(), 2));
    p = Series(3, -1);
    EXPECT_EQ(BodyWriter()
                  .I32(1600000)
                  .I16(3)
                  .I16(1)
                  .I16(1)
                  .I32(0)
                  .I32(1)
                  .I32(static_cast<int32_t>(2612151500u))
                  .I32(static_cast<int32_t>(2612151500u))
                  .U8(CheckDayRecordSum(minutes[0]))
                  .Data(),
              Request(p));
    p->CancelAndRelease();
    p = Series(3, 30);
    EXPECT_EQ(
        BodyWriter().I32(1600000).I16(3).I16(30).I16(1).I32(0).I32(0).I32(0).I32(0).U8(0).Data(),
        Request(p));
    p->CancelAndRelease();

    // Local-only series and the blocks 4000-4999 write nothing.
    p = Series(4, 1, 0, 0);
    p->RequestFrom(0, TRUE);
    EXPECT_EQ(nullptr, p->m_pRequest);
    p->Release();
}

// The user's minute period picks the bar kind; when it changes, the bars of the old kind are
// not sent as cached nor written into the new kind's file.
TEST_F(DayDataTest, CustomMinutePeriodKeepsEachKindInItsFile)
{
    const std::vector<CDay> ones = {Bar(2612150931u, 10000, 10), Bar(2612150932u, 10010, 10)};
    ASSERT_EQ(0, info.m_fileMin1.Write(goods.GetID(), ones.data(), 2));
    CNewDayData* p = Series(3, -1);
    EXPECT_EQ(BAR_KIND_MIN1, p->m_wKind);
    ASSERT_EQ(2, p->m_arrDay.GetSize());

    SetCustomMinutePeriod(15);
    EXPECT_EQ(
        BodyWriter().I32(1600000).I16(3).I16(15).I16(1).I32(0).I32(0).I32(0).I32(0).U8(0).Data(),
        Request(p));
    EXPECT_EQ(BAR_KIND_MIN5, p->m_wKind);
    EXPECT_EQ(0, p->m_arrDay.GetSize());
    ASSERT_EQ(2, Feed(p, Reply({Bar(2612150935u, 10000, 10), Bar(2612150940u, 10000, 10)},
                               BAR_KIND_MIN5)));
    CArray<CDay, const CDay&> stored;
    ASSERT_EQ(0, info.m_fileMin5.Read(goods.GetID(), stored));
    EXPECT_EQ(2, stored.GetSize());
    ASSERT_EQ(0, info.m_fileMin1.Read(goods.GetID(), stored));
    ASSERT_EQ(2, stored.GetSize());
    ExpectSameBar(ones[1], stored[1]);
    // Three five-minute bars to the period: both fall into the 09:45 bar.
    EXPECT_EQ(1, p->m_arrFDay.GetSize());
    p->CancelAndRelease();
}

TEST_F(DayDataTest, ReplyKeyDropsOlderBarsAndTheSeriesIsSaved)
{
    CNewDayData* p = Series(4, 1);
    const std::vector<CDay> old = Days(20261130, 5); // 1130 .. 1204
    p->RequestFrom(0, TRUE);
    ASSERT_EQ(2, Feed(p, Reply(old, BAR_KIND_DAY, true, 0, 5)));
    ASSERT_EQ(5, p->m_arrDay.GetSize());
    EXPECT_EQ(1, p->m_nUpdateCount);
    EXPECT_EQ(1, p->m_bComplete);
    EXPECT_EQ(20261216, goods.m_nBarDownloadDate);
    EXPECT_EQ(9u, p->m_dwReplyNumber);

    // Key 20261203: the three bars before it go before the new ones merge.
    const std::vector<CDay> fresh = Days(20261207, 2, 20000);
    ASSERT_EQ(2, Feed(p, Reply(fresh, BAR_KIND_DAY, true, 20261203, 4)));
    ASSERT_EQ(4, p->m_arrDay.GetSize());
    EXPECT_EQ(20261203u, p->m_arrDay[0].m_dwTime);
    EXPECT_EQ(20261208u, p->m_arrDay[3].m_dwTime);
    EXPECT_EQ(4, p->GetReadyCount());
    CFDay last;
    ASSERT_TRUE(p->GetLastDay(last));
    EXPECT_DOUBLE_EQ(20.01, last.m_dClose);
    double price = 0;
    ASSERT_TRUE(p->GetPriceByDate(20261207, price));
    EXPECT_DOUBLE_EQ(19.99, price);
    EXPECT_FALSE(p->GetPriceByDate(20261130, price));

    // A reply without a head only merges.
    ASSERT_EQ(2, Feed(p, Reply({Bar(20261209, 30000, 5)}, BAR_KIND_DAY, false)));
    EXPECT_EQ(5, p->m_arrDay.GetSize());
    EXPECT_EQ(3, p->m_nUpdateCount);

    // Saved after each reply: a new series reads them from "Day.dat".
    info.m_fileDay.SetPath(GetL2DataPath() + "Day.dat");
    CGoods again;
    MakeGoods(again, 1, 600000);
    auto* q = static_cast<CNewDayData*>(again.GetData(4, 1, 0, 1));
    ASSERT_EQ(5, q->m_arrDay.GetSize());
    ExpectSameBar(p->m_arrDay[4], q->m_arrDay[4]);
    q->Release();
    p->CancelAndRelease();
}

// The server counts raw bars; a chart of month or sixty-minute bars counts period bars, so that
// the held bars fill the end of its window instead of following blank ones.
TEST_F(DayDataTest, PeriodTotalCountsPeriodBars)
{
    struct Case
    {
        const char* name;
        int type;
        int period;
        int kind;
        int held;   // raw bars sent
        int total;  // raw bars the server says it has
        int expect; // -1: as many as the period bars held
    } cases[] = {
        {"days, all held", 4, 1, BAR_KIND_DAY, 40, 40, 40},
        {"days, older ones on the server", 4, 1, BAR_KIND_DAY, 40, 100, 100},
        {"months, all held", 4, 3, BAR_KIND_DAY, 120, 120, -1},
        {"sixty minutes of thirty-minute bars", 3, 60, BAR_KIND_MIN30, 40, 40, 20},
        {"sixty minutes, half on the server", 3, 60, BAR_KIND_MIN30, 40, 80, 40},
    };
    for (const Case& c : cases)
    {
        CNewDayData* p = Series(c.type, c.period);
        std::vector<CDay> bars;
        if (c.kind == BAR_KIND_DAY)
            bars = Days(20260601, c.held);
        else
            for (const DWORD d : testkit::Market::TradingDays(20261201, 20261231))
                for (const DWORD t : {1000u, 1030u, 1100u, 1130u, 1330u, 1400u, 1430u, 1500u})
                    if (static_cast<int>(bars.size()) < c.held)
                        bars.push_back(Bar(MakeMinuteKey(d % 1000000, t), 10000, 100));
        p->RequestFrom(0, TRUE);
        ASSERT_EQ(2, Feed(p, Reply(bars, c.kind, true, 0, static_cast<DWORD>(c.total)))) << c.name;
        ASSERT_EQ(c.held, p->m_arrDay.GetSize()) << c.name;
        EXPECT_EQ(c.total, p->GetTotalCount()) << c.name; // requests still count raw bars
        const int expect = c.expect < 0 ? static_cast<int>(p->m_arrFDay.GetSize()) : c.expect;
        EXPECT_EQ(expect, p->GetPeriodTotalCount()) << c.name;
        EXPECT_LE(p->GetReadyCount(), p->GetPeriodTotalCount()) << c.name;
        p->CancelAndRelease();
    }
}

TEST_F(DayDataTest, TruncatedOrGarbageRepliesAreRefusedSafely)
{
    CNewDayData* p = Series(4, 1);
    p->RequestFrom(0, TRUE);
    ASSERT_EQ(2, Feed(p, Reply(Days(20261130, 5), BAR_KIND_DAY)));
    ASSERT_EQ(5, p->m_arrDay.GetSize());
    const std::string before = Stored(p->m_arrDay[4]);

    // The head asks to drop everything, but the bars after it are cut off.
    const std::string whole = Reply(Days(20261207, 3), BAR_KIND_DAY, true, 0xFFFFFFFF);
    std::vector<std::string> bad = {std::string(),           whole.substr(0, 4),
                                    whole.substr(0, 12),     whole.substr(0, whole.size() - 4),
                                    std::string(64, '\xFF'), std::string(64, '\x55')};
    std::string flipped = whole;
    flipped[flipped.size() / 2] ^= 0x10;
    bad.push_back(flipped);
    for (const std::string& body : bad)
    {
        SCOPED_TRACE(body.size());
        EXPECT_EQ(2, Feed(p, body));
        ASSERT_EQ(5, p->m_arrDay.GetSize());
        EXPECT_EQ(before, Stored(p->m_arrDay[4]));
        EXPECT_EQ(1, p->m_nUpdateCount);
    }
    p->CancelAndRelease();
}

TEST_F(DayDataTest, CustomDayCountGroupsFromEitherEnd)
{
    const std::vector<CDay> bars = Days(20261116, 12);
    ASSERT_EQ(0, info.m_fileDay.Write(goods.GetID(), bars.data(), 12));
    info.m_nValueDate = 0;
    info.m_nCurDate = 20261216;
    auto keys = [](CNewDayData* p)
    {
        std::vector<DWORD> out;
        for (INT_PTR i = 0; i < p->m_arrFDay.GetSize(); ++i)
            out.push_back(p->m_arrFDay[i].m_dwTime);
        return out;
    };
    // N = -5: the newest five, the five before, the oldest two.
    SetCustomDayCount(-5);
    CNewDayData* p = Series(4, -1);
    ASSERT_EQ(3, p->m_arrFDay.GetSize());
    EXPECT_EQ((std::vector<DWORD>{bars[1].m_dwTime, bars[6].m_dwTime, bars[11].m_dwTime}), keys(p));
    EXPECT_DOUBLE_EQ(bars[7].m_dwOpen / 1000.0, p->m_arrFDay[2].m_dOpen);
    EXPECT_DOUBLE_EQ(500, p->m_arrFDay[2].m_dVolume);
    EXPECT_DOUBLE_EQ(200, p->m_arrFDay[0].m_dVolume);
    p->Release();

    // N = 5: the oldest five, the next five, the newest two.
    SetCustomDayCount(5);
    p = Series(4, -1, 1);
    ASSERT_EQ(3, p->m_arrFDay.GetSize());
    EXPECT_EQ((std::vector<DWORD>{bars[4].m_dwTime, bars[9].m_dwTime, bars[11].m_dwTime}), keys(p));
    EXPECT_DOUBLE_EQ(bars[0].m_dwOpen / 1000.0, p->m_arrFDay[0].m_dOpen);
    EXPECT_DOUBLE_EQ(200, p->m_arrFDay[2].m_dVolume);
    p->Release();

    // N = 0: every raw bar its own.
    SetCustomDayCount(0);
    p = Series(4, -1, 2);
    EXPECT_EQ(12, p->m_arrFDay.GetSize());
    p->Release();
}

TEST_F(DayDataTest, AdjustmentKeepsTheOldestOrTheNewestPrices)
{
    // Bars on 1130 .. 1204; a cash dividend of 1 yuan a share on 1202 and a 10-for-10 bonus
    // issue on 1201.
    const std::vector<CDay> bars = Days(20261130, 5);
    ASSERT_EQ(0, info.m_fileDay.Write(goods.GetID(), bars.data(), 5));
    CFHSP cash;
    cash.m_dwGoodsID = goods.GetID();
    cash.m_dwDate = 20261202;
    cash.m_nCash = 10000000;
    CFHSP bonus;
    bonus.m_dwGoodsID = goods.GetID();
    bonus.m_dwDate = 20261201;
    bonus.m_nBonus = 10000000;
    AddFHSP(cash);
    AddFHSP(bonus);
    CFHSP later; // after the newest bar: never applied
    later.m_dwGoodsID = goods.GetID();
    later.m_dwDate = 20261210;
    later.m_nCash = 50000000;
    AddFHSP(later);

    auto close = [&](int i) { return bars[static_cast<size_t>(i)].m_dwClose / 1000.0; };
    auto volume = [&](CNewDayData* p, int i) { return p->m_arrFDay[i].m_dVolume; };
    // None: as traded.
    CNewDayData* none = Series(4, 1, 0);
    ASSERT_EQ(5, none->m_arrFDay.GetSize());
    for (int i = 0; i < 5; ++i)
        EXPECT_DOUBLE_EQ(close(i), none->m_arrFDay[i].m_dClose);

    // Newest kept (2): the ex-dates and later stay; before each event p -> (p - cash) / S.
    CNewDayData* newest = Series(4, 1, 2);
    ASSERT_EQ(5, newest->m_arrFDay.GetSize());
    EXPECT_DOUBLE_EQ(close(4), newest->m_arrFDay[4].m_dClose);
    EXPECT_DOUBLE_EQ(close(3), newest->m_arrFDay[3].m_dClose);     // 1203
    EXPECT_DOUBLE_EQ(close(2), newest->m_arrFDay[2].m_dClose);     // 1202: the ex-date
    EXPECT_DOUBLE_EQ(close(1) - 1, newest->m_arrFDay[1].m_dClose); // 1201
    // The oldest bar: across the bonus issue, then the dividend.
    EXPECT_NEAR(close(0) / 2 - 1, newest->m_arrFDay[0].m_dClose, 1e-9);
    EXPECT_DOUBLE_EQ(200, volume(newest, 0));
    EXPECT_DOUBLE_EQ(100, volume(newest, 1));

    // Oldest kept (1): before the first event nothing moves; later p -> S p + cash.
    CNewDayData* oldest = Series(4, 1, 1);
    EXPECT_DOUBLE_EQ(close(0), oldest->m_arrFDay[0].m_dClose);
    EXPECT_DOUBLE_EQ(close(1) * 2, oldest->m_arrFDay[1].m_dClose);
    EXPECT_NEAR((close(2) + 1) * 2, oldest->m_arrFDay[2].m_dClose, 1e-9);
    EXPECT_NEAR((close(4) + 1) * 2, oldest->m_arrFDay[4].m_dClose, 1e-9);
    EXPECT_DOUBLE_EQ(50, volume(oldest, 4));
    // Raw prices stay raw.
    double price = 0;
    ASSERT_TRUE(oldest->GetPriceByDate(20261204, price));
    EXPECT_DOUBLE_EQ(bars[4].m_dwOpen / 1000.0, price);

    // A bar driven below 0.0005 shows 0.
    CFHSP huge;
    huge.m_dwGoodsID = goods.GetID();
    huge.m_dwDate = 20261204;
    huge.m_nCash = 100000000000LL;
    AddFHSP(huge);
    none->Release();
    newest->Release();
    oldest->Release();
    CNewDayData* wiped = Series(4, 1, 2);
    EXPECT_EQ(0.0, wiped->m_arrFDay[0].m_dClose);
    EXPECT_EQ(0.0, wiped->m_arrFDay[3].m_dOpen);
    EXPECT_DOUBLE_EQ(close(4), wiped->m_arrFDay[4].m_dClose);
    wiped->Release();

    // An event on the day after the oldest bar moves the oldest bar too.
    CGoods other;
    MakeGoods(other, 1, 600001);
    ASSERT_EQ(0, info.m_fileDay.Write(other.GetID(), bars.data(), 2));
    CFHSP split = bonus;
    split.m_dwGoodsID = other.GetID();
    AddFHSP(split);
    auto* two = static_cast<CNewDayData*>(other.GetData(4, 1, 2, 1));
    ASSERT_EQ(2, two->m_arrFDay.GetSize());
    EXPECT_DOUBLE_EQ(close(0) / 2, two->m_arrFDay[0].m_dClose);
    EXPECT_DOUBLE_EQ(close(1), two->m_arrFDay[1].m_dClose);
    two->Release();
}

TEST_F(DayDataTest, TodaysBarFollowsTheQuote)
{
    const std::vector<CDay> bars = Days(20261214, 2); // Monday and Tuesday
    ASSERT_EQ(0, info.m_fileDay.Write(goods.GetID(), bars.data(), 2));
    goods.m_nOpen = 10500;
    goods.m_nHigh = 10600;
    goods.m_nLow = 10400;
    goods.m_nLast = 10550;
    goods.m_xVolume = 12300;
    goods.m_xAmount = 130000000;
    goods.m_nTradeCount = 77;
    CNewDayData* day = Series(4, 1);
    CNewDayData* week = Series(4, 2);
    CNewDayData* minutes = Series(3, 5);
    ASSERT_EQ(3, day->m_arrFDay.GetSize());
    ASSERT_EQ(1, week->m_arrFDay.GetSize());
    EXPECT_DOUBLE_EQ(323, week->m_arrFDay[0].m_dVolume);
    EXPECT_DOUBLE_EQ(10.55, week->m_arrFDay[0].m_dClose);
    const int before = minutes->m_nUpdateCount;

    // The quote moves on: the day bar is replaced, the week bar changes by the difference.
    goods.m_nLast = 10700;
    goods.m_nHigh = 10700;
    goods.m_xVolume = 20000;
    goods.PushTodayBar();
    ASSERT_EQ(3, day->m_arrFDay.GetSize());
    EXPECT_DOUBLE_EQ(10.7, day->m_arrFDay[2].m_dClose);
    EXPECT_DOUBLE_EQ(200, day->m_arrFDay[2].m_dVolume);
    ASSERT_EQ(1, week->m_arrFDay.GetSize());
    EXPECT_DOUBLE_EQ(400, week->m_arrFDay[0].m_dVolume);
    EXPECT_DOUBLE_EQ(10.7, week->m_arrFDay[0].m_dHigh);
    EXPECT_EQ(1, day->m_nUpdateCount);
    EXPECT_EQ(before, minutes->m_nUpdateCount);
    day->Release();
    week->Release();
    minutes->Release();
}

// With the oldest prices kept, today's bar moves with the events before it, also when it is
// merged without a rebuild.
TEST_F(DayDataTest, TodaysBarIsAdjustedLikeTheOthers)
{
    const std::vector<CDay> bars = Days(20261214, 2);
    ASSERT_EQ(0, info.m_fileDay.Write(goods.GetID(), bars.data(), 2));
    CFHSP cash;
    cash.m_dwGoodsID = goods.GetID();
    cash.m_dwDate = 20261215;
    cash.m_nCash = 10000000;
    AddFHSP(cash);
    goods.m_nLast = 10550;
    goods.m_xVolume = 12300;
    CNewDayData* p = Series(4, 1, 1);
    ASSERT_EQ(3, p->m_arrFDay.GetSize());
    EXPECT_DOUBLE_EQ(10.0, p->m_arrFDay[0].m_dClose);
    EXPECT_DOUBLE_EQ(11.01, p->m_arrFDay[1].m_dClose);
    EXPECT_DOUBLE_EQ(11.55, p->m_arrFDay[2].m_dClose);
    goods.m_nLast = 10600;
    goods.PushTodayBar();
    ASSERT_EQ(3, p->m_arrFDay.GetSize());
    EXPECT_DOUBLE_EQ(11.6, p->m_arrFDay[2].m_dClose);
    EXPECT_DOUBLE_EQ(123, p->m_arrFDay[2].m_dVolume);
    p->Release();
}

TEST_F(DayDataTest, TodaysBarOfTheQuote)
{
    CDay bar;
    EXPECT_FALSE(goods.MakeTodayBar(bar)); // nothing traded
    goods.m_nLast = 10550;
    goods.m_nHigh = 10500; // below the last: raised
    goods.m_xVolume = 12345;
    goods.m_xAmount = 130000999;
    goods.m_nTradeCount = 77;
    goods.m_xInnerVolume = 5000;
    COrderFlowBlock& flow = goods.m_queue.m_pFlow[0];
    for (int i = 0; i < 4; ++i)
    {
        flow.m_pdwCount1[i] = 1;
        flow.m_pdwCount2[i] = 2;
        flow.m_pxBuyVolume[i] = 100 * (i + 1);
        flow.m_pxSellVolume[i] = 200 * (i + 1);
        flow.m_pxBuyAmount[i] = 1000 * (i + 1);
        flow.m_pxSellAmount[i] = 3000 * (i + 1);
    }
    ASSERT_TRUE(goods.MakeTodayBar(bar));
    EXPECT_EQ(20261216u, bar.m_dwTime);
    EXPECT_EQ(10550u, bar.m_dwOpen);
    EXPECT_EQ(10550u, bar.m_dwHigh);
    EXPECT_EQ(10550u, bar.m_dwLow);
    EXPECT_EQ(77u, bar.m_dwCount);
    EXPECT_EQ(123, bar.m_xVolume.GetValue());
    EXPECT_EQ(130000, bar.m_xAmount.GetValue());
    EXPECT_EQ(50, bar.m_xVolume2.GetValue());
    EXPECT_EQ(4, bar.m_nCountA);
    EXPECT_EQ(8, bar.m_nCountB);
    EXPECT_EQ(2, bar.m_pxFlow[0].GetValue()); // class 1 buy volume in hands
    EXPECT_EQ(8, bar.m_pxFlow[5].GetValue()); // class 3 sell volume
    EXPECT_EQ(2, bar.m_pxFlow[6].GetValue()); // class 1 buy amount in thousands
    EXPECT_EQ(12, bar.m_pxFlow[11].GetValue());

    // Futures: the open interest in the count word, amounts as they are.
    CGoods future;
    MakeGoods(future, 4, 2612);
    future.m_nLast = 38000;
    future.m_xVolume = 10;
    future.m_xAmount = 999;
    future.m_xOpenInterest = 123456789;
    ASSERT_TRUE(future.MakeTodayBar(bar));
    EXPECT_EQ(XInt32(123456789).GetRawData(), bar.m_dwCount);
    EXPECT_EQ(10, bar.m_xVolume.GetValue());
    EXPECT_EQ(999, bar.m_xAmount.GetValue());
}

TEST_F(DayDataTest, PeriodBarsForTheChartEngineAndAveragePrice)
{
    std::vector<CFDay> days(6);
    const DWORD dates[6] = {20261130, 20261201, 20261204, 20261207, 20261208, 20261214};
    for (int i = 0; i < 6; ++i)
    {
        MakeFDay(dates[i], 10000 + 100 * i, 10500 + 100 * i, 9500 + 100 * i, 10200 + 100 * i, 1000,
                 10, 1, days[i]);
        days[i].m_pdFlow[7] = 1;
    }
    std::vector<CFDay> weeks;
    ASSERT_EQ(3, goods.BuildPeriodBars(6, 4, days.data(), 0, 6, weeks, 4, 2));
    EXPECT_EQ(20261204u, weeks[0].m_dwTime);
    EXPECT_DOUBLE_EQ(10.0, weeks[0].m_dOpen);
    EXPECT_DOUBLE_EQ(10.4, weeks[0].m_dClose);
    EXPECT_DOUBLE_EQ(10.7, weeks[0].m_dHigh);
    EXPECT_DOUBLE_EQ(9.5, weeks[0].m_dLow);
    EXPECT_DOUBLE_EQ(30, weeks[0].m_dVolume);
    EXPECT_DOUBLE_EQ(3, weeks[0].m_pdFlow[7]);
    EXPECT_EQ(3u, weeks[0].m_dwCount);
    // A window of the source; an end past the count is held to it.
    ASSERT_EQ(2, goods.BuildPeriodBars(6, 4, days.data(), 3, 99, weeks, 4, 2));
    EXPECT_DOUBLE_EQ(20, weeks[0].m_dVolume);

    // Minute bars wanted from day bars: the period bars of the local file.
    const std::vector<CDay> minutes = {Bar(2612160931u, 10000, 10), Bar(2612160932u, 10000, 10),
                                       Bar(2612160933u, 10000, 10)};
    ASSERT_EQ(0, info.m_fileMin1.Write(goods.GetID(), minutes.data(), 3));
    ASSERT_EQ(1, goods.BuildPeriodBars(6, 4, days.data(), 0, 6, weeks, 3, 3));
    EXPECT_EQ(2612160933u, weeks[0].m_dwTime);
    EXPECT_DOUBLE_EQ(30, weeks[0].m_dVolume);
    EXPECT_EQ(0, goods.m_arrData.GetSize());

    CFDay bar;
    MakeFDay(1, 0, 11000, 9000, 10000, 20000, 100, 0, bar);
    goods.m_cKind = 0;
    EXPECT_DOUBLE_EQ(10.0, goods.GetAveragePrice(bar));
    goods.m_cKind = 1;
    EXPECT_DOUBLE_EQ(2.0, goods.GetAveragePrice(bar));
    goods.m_cKind = 7;
    EXPECT_DOUBLE_EQ(20.0, goods.GetAveragePrice(bar));
    bar.m_dVolume = 0;
    EXPECT_DOUBLE_EQ(10.0, goods.GetAveragePrice(bar));
}

TEST_F(DayDataTest, LoadTakesOnlyUsableBars)
{
    std::vector<CDay> bars = {Bar(20261210, 10004, 10), Bar(20261211, 0, 10),
                              Bar(20261214, 10000, 0), Bar(20261215, 10016, 10),
                              Bar(20261217, 10000, 10)}; // after the server date
    ASSERT_EQ(0, info.m_fileDay.Write(goods.GetID(), bars.data(), 5));
    CNewDayData* p = Series(4, 1);
    ASSERT_EQ(2, p->m_arrDay.GetSize());
    // Price factor 10: prices rounded to tens.
    EXPECT_EQ(10000u, p->m_arrDay[0].m_dwClose);
    EXPECT_EQ(10020u, p->m_arrDay[1].m_dwClose);
    EXPECT_EQ(2, p->GetTotalCount());
    p->Release();

    // Funds of 1160000-1169999 keep bars without volume; three decimals are not rounded.
    CGoods fund;
    MakeGoods(fund, 1, 160706);
    ASSERT_EQ(0, info.m_fileDay.Write(fund.GetID(), bars.data(), 5));
    auto* q = static_cast<CNewDayData*>(fund.GetData(4, 1, 0, 1));
    ASSERT_EQ(3, q->m_arrDay.GetSize());
    EXPECT_EQ(10004u, q->m_arrDay[0].m_dwClose);
    q->Release();
}

TEST_F(DayDataTest, LongSeriesAskForNothing)
{
    for (int type : {101, 102, 103})
    {
        CData* p = goods.GetData(type, 1, 0, 1);
        ASSERT_NE(nullptr, p) << type;
        p->RequestFrom(0, TRUE);
        CBuffer out(1024, TRUE);
        out.Write("0123456789abcdef", 16);
        BYTE head[16] = {};
        EXPECT_FALSE(p->WriteRequest(head, out));
        EXPECT_EQ(16u, out.GetBufferLen());
        CBuffer in;
        EXPECT_EQ(5, p->ReadReply(head, in));
        EXPECT_EQ(nullptr, p->m_pRequest);
        p->Release();
    }
    EXPECT_EQ(11719, goods.GetData(103, 5, 0, 1)->m_wPacketID);
    auto* min1 = static_cast<CLongMin1Data*>(goods.GetData(102, 5, 0, 1));
    EXPECT_EQ(11721, min1->m_wPacketID);
    EXPECT_TRUE(min1->IsSameBar(2612160931u, 2612160935u));
    EXPECT_FALSE(min1->IsSameBar(2612160935u, 2612160936u));
    auto* day = static_cast<CDayData*>(goods.GetData(101, 1, 0, 1));
    EXPECT_TRUE(day->IsSameBar(20261216, 20261216));
    EXPECT_FALSE(day->IsSameBar(20261215, 20261216));
    while (goods.m_arrData.GetSize() > 0)
        goods.m_arrData[0]->Release();
}

// End to end: the synthetic market's bars through the test server; a second series sends its
// cached summary and gets only what is newer.
TEST_F(DayDataTest, BarsFromTheServer)
{
    testkit::Market market(7, 20261216);
    DWORD id = 0;
    id = requesttest::FirstGoods(
        market, [](const testkit::MarketGoods& g)
        { return g.cls == testkit::GoodsClass::AShare && !g.suspended && g.id / 1000000 == 1; });
    ASSERT_NE(0u, id);
    m_clock.SetUnixMs(testkit::Market::UnixMsAt(20261216, 100000));

    testkit::QuoteServer server;
    testkit::SeriesService service(server, market);
    ASSERT_TRUE(server.Start());
    ASSERT_TRUE(requesttest::ConnectDSNetwork(server.Port()));

    const std::vector<testkit::DayBar> expected = market.DayBars(id);
    ASSERT_GT(expected.size(), 100u);
    CGoods stock;
    MakeGoods(stock, static_cast<int>(id / 1000000), id % 1000000);
    {
        auto* p = static_cast<CNewDayData*>(stock.GetData(4, 1, 0, 1));
        p->RequestFrom(0, TRUE);
        ASSERT_TRUE(wqc::PumpUntil([&] { return p->m_nUpdateCount >= 1; }));
        ASSERT_EQ(static_cast<INT_PTR>(expected.size()), p->m_arrDay.GetSize());
        for (size_t i = 0; i < expected.size(); ++i)
        {
            const CDay& d = p->m_arrDay[static_cast<int>(i)];
            ASSERT_EQ(expected[i].date, d.m_dwTime);
            EXPECT_EQ(static_cast<DWORD>(expected[i].close), d.m_dwClose);
            EXPECT_EQ(static_cast<DWORD>(expected[i].low), d.m_dwLow);
            EXPECT_EQ(expected[i].volume / 100, d.m_xVolume.GetValue());
        }
        EXPECT_EQ(static_cast<int>(expected.size()), p->GetTotalCount());
        EXPECT_EQ(static_cast<INT_PTR>(expected.size()), p->m_arrFDay.GetSize());

        // The day goes on: the server pushes today's bar again.
        m_clock.SetUnixMs(testkit::Market::UnixMsAt(20261216, 140000));
        ASSERT_EQ(1, service.PushBars());
        ASSERT_TRUE(wqc::PumpUntil([&] { return p->m_nUpdateCount >= 2; }));
        EXPECT_EQ(market.DayBars(id).back().volume / 100,
                  p->m_arrDay[p->m_arrDay.GetSize() - 1].m_xVolume.GetValue());
        p->CancelAndRelease(); // saves
    }

    // A new run: the cached bars are summarised and only today's bar travels.
    info.m_fileDay.SetPath(GetL2DataPath() + "Day.dat");
    CGoods again;
    MakeGoods(again, stock.m_cMarket, stock.m_dwCode);
    auto* p = static_cast<CNewDayData*>(again.GetData(4, 2, 0, 1));
    ASSERT_EQ(static_cast<INT_PTR>(expected.size()), p->m_arrDay.GetSize());
    p->RequestFrom(0, TRUE);
    ASSERT_TRUE(wqc::PumpUntil([&] { return p->m_nUpdateCount >= 1; }));
    const std::vector<std::string> bodies = [&]
    {
        std::vector<std::string> out;
        for (const testkit::QuotePacket& q : server.Received())
            if (q.packetId == 26801 && !(q.flags & wqc::kHeadFlagCancel))
                out.push_back(q.body);
        return out;
    }();
    ASSERT_EQ(2u, bodies.size());
    EXPECT_EQ(BodyWriter()
                  .I32(static_cast<int32_t>(id))
                  .I16(4)
                  .I16(2)
                  .I16(1)
                  .I32(0)
                  .I32(static_cast<int32_t>(expected.size() - 1))
                  .I32(static_cast<int32_t>(expected.front().date))
                  .I32(static_cast<int32_t>(expected[expected.size() - 2].date))
                  .Data(),
              bodies[1].substr(0, 26));
    EXPECT_EQ(static_cast<INT_PTR>(expected.size()), p->m_arrDay.GetSize());
    // Week bars: the last one ends today.
    CFDay last;
    ASSERT_TRUE(p->GetLastDay(last));
    EXPECT_EQ(20261216u, last.m_dwTime);
    p->CancelAndRelease();

    // Five-minute bars of the minute days.
    auto* m5 = static_cast<CNewDayData*>(again.GetData(3, 15, 0, 1));
    m5->RequestFrom(0, TRUE);
    ASSERT_TRUE(wqc::PumpUntil([&] { return m5->m_nUpdateCount >= 1; }));
    const std::vector<CDay> five = service.Bars(id, BAR_KIND_MIN5);
    ASSERT_EQ(static_cast<INT_PTR>(five.size()), m5->m_arrDay.GetSize());
    EXPECT_GT(m5->m_arrDay[m5->m_arrDay.GetSize() - 1].m_dwTime, 2612160000u);
    ExpectSameBar(five.back(), m5->m_arrDay[m5->m_arrDay.GetSize() - 1]);
    m5->CancelAndRelease();
    server.Stop();
}

// A trader's sixty-minute chart holds months of bars, four a day, and the five-minute chart its
// weeks of 48 a day; each day's bars open at the day's open, close at its close and reach its
// high and low, on the trading days of the day bars alone.
TEST_F(DayDataTest, MinutePeriodBarsSpanMonthsAndAgreeWithTheDays)
{
    testkit::Market market(7, 20261216);
    const DWORD id = requesttest::FirstGoods(market,
                                             [&](const testkit::MarketGoods& g)
                                             {
                                                 return g.cls == testkit::GoodsClass::AShare &&
                                                        !g.suspended && g.id / 1000000 == 1 &&
                                                        market.DayBars(g.id).size() > 320;
                                             });
    ASSERT_NE(0u, id);
    m_clock.SetUnixMs(testkit::Market::UnixMsAt(20261216, 153000));
    testkit::QuoteServer server;
    testkit::SeriesService service(server, market);
    ASSERT_TRUE(server.Start());
    ASSERT_TRUE(requesttest::ConnectDSNetwork(server.Port()));
    std::map<DWORD, testkit::DayBar> dayBars;
    for (const testkit::DayBar& day : market.DayBars(id))
        dayBars[day.date] = day;

    struct Case
    {
        int period;
        size_t perDay;
        size_t atLeast;
    };
    for (const Case& c : {Case{60, 4, 200}, Case{5, 48, 48 * 20}})
    {
        SCOPED_TRACE(c.period);
        CGoods stock;
        MakeGoods(stock, static_cast<int>(id / 1000000), id % 1000000);
        auto* p = static_cast<CNewDayData*>(stock.GetData(3, c.period, 0, 1));
        p->RequestFrom(0, TRUE);
        ASSERT_TRUE(wqc::PumpUntil([&] { return p->m_nUpdateCount >= 1; }));
        const INT_PTR n = p->m_arrFDay.GetSize();
        EXPECT_GE(static_cast<size_t>(n), c.atLeast);
        std::map<DWORD, std::vector<CFDay>> byDay;
        for (INT_PTR i = 0; i < n; ++i)
            byDay[20000000 + p->m_arrFDay[i].m_dwTime / 10000].push_back(p->m_arrFDay[i]);
        EXPECT_EQ(20261216u, byDay.rbegin()->first);
        for (const auto& [date, bars] : byDay)
        {
            SCOPED_TRACE(date);
            ASSERT_EQ(1u, testkit::Market::TradingDays(date, date).size());
            ASSERT_EQ(1u, dayBars.count(date));
            const testkit::DayBar& day = dayBars[date];
            ASSERT_EQ(c.perDay, bars.size());
            EXPECT_DOUBLE_EQ(day.open / 1000.0, bars.front().m_dOpen);
            EXPECT_DOUBLE_EQ(day.close / 1000.0, bars.back().m_dClose);
            double high = 0, low = 1e9;
            for (const CFDay& b : bars)
            {
                high = std::max(high, b.m_dHigh);
                low = std::min(low, b.m_dLow);
            }
            EXPECT_DOUBLE_EQ(day.high / 1000.0, high);
            EXPECT_DOUBLE_EQ(day.low / 1000.0, low);
        }
        // No day of the day bars missing in between.
        EXPECT_EQ(byDay.size(), static_cast<size_t>(std::count_if(dayBars.begin(), dayBars.end(),
                                                                  [&](const auto& entry) {
                                                                      return entry.first >=
                                                                             byDay.begin()->first;
                                                                  })));
        p->CancelAndRelease();
    }
    server.Stop();
}
