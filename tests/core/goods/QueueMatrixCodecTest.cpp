#include "core/wire/BitCodeTables.h"
#include "testkit/codec/BitWriter.h"
#include "core/goods/QueueMatrix.h"
#include "testkit/codec/QueueMatrixEncoder.h"
#include "tests/core/SeriesTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include <string>
#include <vector>

namespace bc = bitcode;

namespace
{

using seriestest::Prices;

// An order-queue update written bit by bit, as a server would.
class Update
{
public:
    Update(bool bFactor10, bool bFlagLimited)
    {
        w.WriteBits(bFactor10 ? 1 : 0, 1);
        w.WriteBits(bFlagLimited ? 1 : 0, 1);
    }
    Update& Bits(DWORD v, int n)
    {
        w.WriteBits(v, n);
        return *this;
    }
    Update& Value(const BitCodeTable& t, INT32 v)
    {
        EXPECT_TRUE(EncodeValue(w, t, v)) << v;
        return *this;
    }
    // A whole queue time: the T17 escape with hhmmss, then the hundredths.
    Update& Time(DWORD t) { return Bits(0b111, 3).Bits(t / 100, 18).Value(bc::T18, t % 100); }
    Update& Unchanged() { return Bits(0, 1); }
    // A side's head: base time, the side's time, its level count.
    Update& Side(DWORD base, DWORD time, int nLevels)
    {
        Bits(1, 1).Bits(base / 100, 18).Value(bc::T18, base % 100);
        return Time(time).Value(bc::T19, nLevels);
    }
    // A level's flag and price step.
    Update& Level(int flag, INT32 step) { return Bits(flag, 1).Value(bc::T20, step); }
    // A body: time, order count, volumes, then the detail bit (the detail follows when set).
    Update& Body(DWORD time, int count, const std::vector<DWORD>& volumes, bool bDetail)
    {
        Bits(1, 1).Time(time).Value(bc::T19, count).Value(bc::T19, (INT32)volumes.size());
        for (DWORD v : volumes)
            Value(bc::T21, static_cast<INT32>(v));
        return Bits(bDetail ? 1 : 0, 1);
    }
    Update& NoBody() { return Bits(0, 1); }
    Update& Detail(int a, int b, int c, const std::vector<int>& list,
                   const std::vector<COrderStatus>& statuses)
    {
        Value(bc::T21, a).Value(bc::T21, b).Value(bc::T21, c).Bits((DWORD)list.size(), 4);
        for (int v : list)
            Value(bc::T21, v);
        Value(bc::T19, static_cast<INT32>(statuses.size()));
        for (const COrderStatus& s : statuses)
            Value(bc::T21, static_cast<INT32>(s.m_dwVolume)).Bits(s.m_nStatus, 3);
        return *this;
    }
    Update& Sum(BYTE s) { return Bits(s, 8); }

    int Apply(CQueueMatrix& m) const
    {
        const std::vector<BYTE> b = w.GetBytes();
        CBitStream s(b.data(), static_cast<UINT>(b.size()));
        return DecodeQueueMatrix(m, s);
    }

    CBitWriter w;
};

CHisOrderQueue Level(BYTE side, DWORD price, DWORD time, int count, std::vector<DWORD> volumes)
{
    CHisOrderQueue e;
    e.m_dwTime = time;
    e.m_dwPrice = price;
    e.m_cSide = side;
    e.m_nOrderCount = count;
    for (DWORD v : volumes)
        e.m_arrVolume.Add(v);
    return e;
}

void SetDetail(CHisOrderQueue& e, int a, int b, int c, std::vector<int> list,
               std::vector<COrderStatus> statuses)
{
    e.m_cDetailFlag = 1;
    e.m_pnDetail[0] = a;
    e.m_pnDetail[1] = b;
    e.m_pnDetail[2] = c;
    e.m_nDetailCount = static_cast<int>(list.size());
    for (size_t i = 0; i < list.size(); ++i)
        e.m_pnDetailList[i] = list[i];
    for (const COrderStatus& s : statuses)
        e.m_arrStatus.Add(s);
}

// Every field of a stored matrix, as the goods file keeps it.
std::string Stored(const CQueueMatrix& m)
{
    CBuffer buf(4096, TRUE);
    m.Write(buf);
    return std::string(reinterpret_cast<const char*>(buf.GetBuffer()), buf.GetBufferLen());
}

// A held state: buy 10.23 (best, with detail) and 10.22, sell 10.24 and 10.26.
void Held(CQueueMatrix& m)
{
    m.m_dwBuyTime = 9300000;
    m.m_dwSellTime = 9300050;
    CHisOrderQueue b0 = Level(1, 10230, 9300000, 5, {100, 200});
    SetDetail(b0, 1, 2, 3, {7, 8}, {{100, 1}, {200, 2}});
    m.m_arrBuy.Add(b0);
    m.m_arrBuy.Add(Level(1, 10220, 9295900, 2, {300}));
    m.m_arrSell.Add(Level(2, 10240, 9300050, 4, {400}));
    m.m_arrSell.Add(Level(2, 10260, 9295000, 1, {500}));
}

} // namespace

// A whole buy side of one level as literal bytes, derived from the code tables bit by bit
// (not by the encoder, which shares the decoder's reading of the tables).
//   0 f = 1 | 0 sums not flag-limited | 1 buy side follows
//   000000000000000000 and T18 0 -> base time 0 (fits any state)
//   T17 111+18 raw: 111 010110101101001000 -> 93000, above 15: whole | T18 10 -> 1: 9300001
//   T19 0+4: 0 0001 -> 1 level | 1 flag | T20 110+8: 110 01001111 -> 21 + 79 = 100: price 100
//   1 body | T17 111 010110101101001000, T18 0 -> time 9300000 | T19 0 0010 -> 2 orders
//   T19 0 0010 -> 2 volumes | T21 0+4 (x100): 0 0011 -> 300 | 0 0101 -> 500 | 0 no detail
//   sum 10110101 = 181: the side's time 9300001 (0x21 0xE8 0x8D) and the level's price 100,
//   time 9300000 (0x20 0xE8 0x8D), order count 2, volume count 2, 300 (0x2C 0x01) and 500
//   (0xF4 0x01), its detail all zero, carries dropped
//   0 sell side unchanged
TEST(QueueMatrixCodecTest, DecodesAnUpdateWrittenFromTheTables)
{
    const BYTE kUpdate[] = {0x20, 0x00, 0x03, 0xAD, 0x69, 0x10, 0x79, 0x3F,
                            0xD6, 0xB4, 0x80, 0x84, 0x32, 0xAD, 0x40, 0x00};
    CQueueMatrix m;
    CBitStream stream(kUpdate, sizeof(kUpdate));
    ASSERT_EQ(0, DecodeQueueMatrix(m, stream));
    EXPECT_EQ(1, m.m_nUpdateCount);
    EXPECT_EQ(9300001u, m.m_dwBuyTime);
    EXPECT_EQ(0, m.m_arrSell.GetSize());
    ASSERT_EQ(1, m.m_arrBuy.GetSize());
    const CHisOrderQueue& e = m.m_arrBuy[0];
    EXPECT_EQ(100u, e.m_dwPrice);
    EXPECT_EQ(1, e.m_cSide);
    EXPECT_EQ(1, e.m_cDetailFlag);
    EXPECT_EQ(9300000u, e.m_dwTime);
    EXPECT_EQ(2, e.m_nOrderCount);
    ASSERT_EQ(2, e.m_arrVolume.GetSize());
    EXPECT_EQ(300u, e.m_arrVolume[0]);
    EXPECT_EQ(500u, e.m_arrVolume[1]);
}

TEST(QueueMatrixCodecTest, QueueTimeIsSecondsAfterTheBaseOrAWholeTime)
{
    struct Case
    {
        const char* what;
        DWORD base;
        DWORD code;
        int codeBits;
        DWORD hundredths; // as T18: 0 -> "0", 1 -> "10", else the escape
        DWORD want;
    };
    const Case cases[] = {
        {"code 0 is three seconds on", 9300325, 0b0, 1, 0, 9300600},
        {"code 110 is the base second", 9300325, 0b110, 3, 1, 9300301},
        {"four data bits", 9300000, (0b10 << 4) | 12, 6, 0, 9301200},
        {"no wrap at midnight", 23595950, 0b0, 1, 0, 24000200},
        {"a whole time", 9300000, (0b111u << 18) | 101502, 21, 57, 10150257},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        CBitWriter w;
        w.WriteBits(c.code, c.codeBits);
        ASSERT_TRUE(EncodeValue(w, bc::T18, static_cast<INT32>(c.hundredths)));
        const std::vector<BYTE> b = w.GetBytes();
        CBitStream s(b.data(), static_cast<UINT>(b.size()));
        EXPECT_EQ(c.want, ReadQueueTime(s, c.base));
    }
}

TEST(QueueMatrixCodecTest, ByteSumsCoverTheNamedFields)
{
    CHisOrderQueue e = Level(1, 0x0102, 9300325, 3, {100, 0x1FF});
    // price 1+2, time 0x8DE965 -> 0x65+0xE9+0x8D, count 3, two volumes: 2, 100, 0xFF+1.
    const int body = 3 + (0x65 + 0xE9 + 0x8D) + 3 + 2 + 100 + 0x100;
    EXPECT_EQ(body & 0xFF, GetQueueEntryCheckSum(e, FALSE));
    SetDetail(e, 1, 2, -1, {5, 6}, {{7, 0x103}});
    // values 1, 2 and -1 (four 0xFF), count 2, list 5+6, one status: 1, volume 7, low byte 3.
    const int detail = 1 + 2 + 4 * 0xFF + 2 + 11 + 1 + 7 + 3;
    EXPECT_EQ((body + detail) & 0xFF, GetQueueEntryCheckSum(e, TRUE));
    e.m_cSide = 2;
    e.m_cDetailFlag = 0;
    EXPECT_EQ((body + detail) & 0xFF, GetQueueEntryCheckSum(e, TRUE)) << "side and flag not summed";

    // The side: its time, then the levels, the detail of the first only; with the flag limit
    // the sum stops before the first level of flag 0.
    CQueueMatrix m;
    m.m_dwSellTime = 0x01000001; // bytes 1 + 1
    CHisOrderQueue a = Level(2, 100, 0, 0, {});
    SetDetail(a, 9, 0, 0, {}, {});
    CHisOrderQueue b = Level(2, 200, 0, 0, {});
    SetDetail(b, 50, 0, 0, {}, {}); // a detail below the best level is not summed
    b.m_cDetailFlag = 0;
    CHisOrderQueue c = Level(2, 300, 0, 0, {});
    c.m_cDetailFlag = 1;
    m.m_arrSell.Add(a);
    m.m_arrSell.Add(b);
    m.m_arrSell.Add(c);
    EXPECT_EQ((2 + (100 + 9) + 200 + (0x2C + 0x01)) & 0xFF, GetQueueSideCheckSum(m, 2, FALSE));
    EXPECT_EQ(2 + (100 + 9), GetQueueSideCheckSum(m, 2, TRUE));
    m.m_arrSell[0].m_cDetailFlag = 0;
    EXPECT_EQ(2, GetQueueSideCheckSum(m, 2, TRUE)) << "the time alone";
    EXPECT_EQ(0, GetQueueSideCheckSum(m, 1, TRUE));
}

TEST(QueueMatrixCodecTest, UpdateWithoutSidesOnlyCounts)
{
    CQueueMatrix m;
    Held(m);
    m.m_nUpdateCount = 7;
    const std::string before = Stored(m);
    ASSERT_EQ(0, Update(true, false).Unchanged().Unchanged().Apply(m));
    EXPECT_EQ(8, m.m_nUpdateCount);
    m.m_nUpdateCount = 7;
    EXPECT_EQ(before, Stored(m));
}

TEST(QueueMatrixCodecTest, FirstStateBuildsBothSidesFromSteps)
{
    // Buy: 9870 whole (x10 by the factor bit), then steps of 1 and 4 down; sell: 9872 whole,
    // then 3 up.
    CQueueMatrix want;
    want.m_dwBuyTime = 9300325;
    CHisOrderQueue b0 = Level(1, 98700, 9300300, 12, {500, 1200});
    SetDetail(b0, 300, 7, 0, {1, 2, 3}, {{500, 5}});
    want.m_arrBuy.Add(b0);
    want.m_arrBuy.Add(Level(1, 98690, 9300325, 3, {100})); // its detail is not kept
    want.m_arrBuy.Add(Level(1, 98650, 9300000, 1, {}));
    want.m_dwSellTime = 9300400;
    CHisOrderQueue s0 = Level(2, 98720, 9300400, 2, {300});
    s0.m_cDetailFlag = 1; // flagged, but its body carried no detail
    want.m_arrSell.Add(s0);
    want.m_arrSell.Add(Level(2, 98750, 9300400, 1, {70000}));

    Update u(true, false);
    u.Side(0, 9300325, 3);
    u.Level(1, 9870).Body(9300300, 12, {500, 1200}, true).Detail(300, 7, 0, {1, 2, 3}, {{500, 5}});
    u.Level(0, 1).Body(9300325, 3, {100}, true).Detail(9, 9, 9, {4}, {{1, 1}});
    u.Level(0, 4).Body(9300000, 1, {}, false);
    u.Sum(GetQueueSideCheckSum(want, 1, FALSE));
    u.Side(0, 9300400, 2);
    u.Level(1, 9872).Body(9300400, 2, {300}, false);
    u.Level(0, 3).Body(9300400, 1, {70000}, false);
    u.Sum(GetQueueSideCheckSum(want, 2, FALSE));

    CQueueMatrix m;
    ASSERT_EQ(0, u.Apply(m));
    want.m_nUpdateCount = 1;
    EXPECT_EQ(Stored(want), Stored(m));
    EXPECT_EQ(0, m.m_arrBuy[1].m_nDetailCount);
    EXPECT_EQ(0, m.m_arrBuy[1].m_arrStatus.GetSize());
    EXPECT_EQ(0, m.m_arrBuy[1].m_pnDetail[0]);
}

TEST(QueueMatrixCodecTest, LevelsGoWhenALaterPriceMatchesOrTheCountShrinks)
{
    CQueueMatrix m;
    Held(m);
    CQueueMatrix want;
    // Buy: only 10.22 is named; 10.23 before it has gone; its body stays, the best level's
    // detail follows at once.
    want.m_dwBuyTime = 9300100;
    CHisOrderQueue b0 = Level(1, 10220, 9295900, 2, {300});
    SetDetail(b0, 4, 5, 6, {}, {{300, 7}});
    want.m_arrBuy.Add(b0);
    // Sell: 10.24 kept, 10.25 new between; 10.26 beyond the count goes.
    want.m_dwSellTime = 9300200;
    CHisOrderQueue s0 = Level(2, 10240, 9300050, 4, {400});
    SetDetail(s0, 0, 0, 0, {}, {});
    want.m_arrSell.Add(s0);
    want.m_arrSell.Add(Level(2, 10250, 9300200, 9, {900}));

    Update u(false, false);
    u.Side(9300000, 9300100, 1);
    u.Level(1, 10220).NoBody().Detail(4, 5, 6, {}, {{300, 7}});
    u.Sum(GetQueueSideCheckSum(want, 1, FALSE));
    u.Side(0, 9300200, 2);
    u.Level(1, 10240).NoBody().Detail(0, 0, 0, {}, {});
    u.Level(0, 10).Body(9300200, 9, {900}, false);
    u.Sum(GetQueueSideCheckSum(want, 2, FALSE));
    ASSERT_EQ(0, u.Apply(m));
    want.m_nUpdateCount = 1;
    EXPECT_EQ(Stored(want), Stored(m));
}

TEST(QueueMatrixCodecTest, RunningPriceAtZeroTakesTheNextStepWhole)
{
    CQueueMatrix want;
    want.m_dwBuyTime = 9300000;
    want.m_arrBuy.Add(Level(1, 5, 9300000, 1, {}));
    want.m_arrBuy.Add(Level(1, 0, 9300000, 1, {}));
    want.m_arrBuy.InsertAt(2, Level(1, 7, 9300000, 1, {}));
    Update u(false, false);
    u.Side(0, 9300000, 3);
    u.Level(0, 5).Body(9300000, 1, {}, false);
    u.Level(0, 5).Body(9300000, 1, {}, false);
    u.Level(0, 7).Body(9300000, 1, {}, false);
    u.Sum(GetQueueSideCheckSum(want, 1, FALSE)).Unchanged();
    CQueueMatrix m;
    ASSERT_EQ(0, u.Apply(m));
    EXPECT_EQ((std::vector<DWORD>{5, 0, 7}), Prices(m.m_arrBuy));
}

TEST(QueueMatrixCodecTest, FlagLimitedSumStopsAtTheFirstUnflaggedLevel)
{
    CHisOrderQueue first = Level(2, 100, 9300000, 1, {10});
    first.m_cDetailFlag = 1;
    const DWORD t = 9300000; // 0x8DE820
    const BYTE limited = static_cast<BYTE>(0x20 + 0xE8 + 0x8D + GetQueueEntryCheckSum(first, TRUE));
    auto update = [&](BYTE sum)
    {
        Update u(false, true);
        u.Unchanged().Side(0, t, 2);
        u.Level(1, 100).Body(9300000, 1, {10}, true).Detail(0, 0, 0, {}, {});
        u.Level(0, 5).Body(9300000, 2, {20}, false);
        return u.Sum(sum);
    };
    CQueueMatrix m;
    ASSERT_EQ(0, update(limited).Apply(m));
    EXPECT_EQ((std::vector<DWORD>{100, 105}), Prices(m.m_arrSell));
    const BYTE whole = GetQueueSideCheckSum(m, 2, FALSE);
    ASSERT_NE(limited, whole);
    CQueueMatrix n;
    EXPECT_EQ(-5, update(whole).Apply(n));
}

TEST(QueueMatrixCodecTest, FailedUpdateChangesNothing)
{
    // A sound buy side first, so that a failure further on would show it half applied.
    auto goodBuy = [](Update& u)
    {
        CQueueMatrix want;
        Held(want);
        want.m_dwBuyTime = 9300900;
        want.m_arrBuy[0].ClearDetail();
        want.m_arrBuy[0].m_cDetailFlag = 0;
        u.Side(9300000, 9300900, 2);
        u.Level(0, 10230).NoBody().Detail(0, 0, 0, {}, {});
        u.Level(0, 10).NoBody();
        u.Sum(GetQueueSideCheckSum(want, 1, FALSE));
    };
    CQueueMatrix emptySell;
    emptySell.m_dwSellTime = 9300100;
    const BYTE wrongSum = static_cast<BYTE>(GetQueueSideCheckSum(emptySell, 2, FALSE) + 1);
    struct Case
    {
        const char* what;
        int result;
        std::function<void(Update&)> sell;
    };
    const std::vector<Case> cases = {
        {"a base time that is not held", -3, [](Update& u) { u.Side(9300049, 9300100, 0).Sum(0); }},
        {"a new price without its body", -3,
         [](Update& u) { u.Side(0, 9300100, 1).Level(0, 10230).NoBody(); }},
        {"a sum that does not match", -5,
         [&](Update& u) { u.Side(9300050, 9300100, 0).Sum(wrongSum); }},
        {"a stream cut short", -2, [](Update& u) { u.Side(0, 9300100, 3).Level(0, 10240); }},
        {"more levels than bits", -2, [](Update& u) { u.Side(0, 9300100, 0x7FFFFFFF); }},
        {"more volumes than bits", -2,
         [](Update& u)
         {
             u.Side(0, 9300100, 1).Level(0, 10240).Bits(1, 1).Time(9300100).Value(bc::T19, 1);
             u.Value(bc::T19, 100000000);
         }},
        {"more detail than room", -2,
         [](Update& u)
         {
             u.Side(0, 9300100, 1).Level(1, 10240).Body(9300100, 1, {}, true);
             u.Value(bc::T21, 0).Value(bc::T21, 0).Value(bc::T21, 0).Bits(11, 4);
             for (int i = 0; i < 11; ++i)
                 u.Value(bc::T21, i);
             u.Value(bc::T19, 0).Sum(0);
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Update u(false, false);
        goodBuy(u);
        c.sell(u);
        CQueueMatrix m;
        Held(m);
        m.m_nUpdateCount = 3;
        const std::string before = Stored(m);
        EXPECT_EQ(c.result, u.Apply(m));
        EXPECT_EQ(before, Stored(m));
    }
    // The same buy side with the sell side left out applies.
    Update u(false, false);
    goodBuy(u);
    u.Unchanged();
    CQueueMatrix m;
    Held(m);
    ASSERT_EQ(0, u.Apply(m));
    EXPECT_EQ(9300900u, m.m_dwBuyTime);
    EXPECT_EQ(0, m.m_arrBuy[0].m_cDetailFlag);
    EXPECT_EQ((std::vector<DWORD>{10230, 10220}), Prices(m.m_arrBuy));
    EXPECT_EQ(9300050u, m.m_dwSellTime);
}

TEST(QueueMatrixCodecTest, EncodedUpdatesBringTheClientToEachState)
{
    // A day's states: the first; the best bid's queue grows; the best bid and ask go, a bid
    // opens in the gap, the new best bid gets its detail; only the best ask's detail changes;
    // nothing changes.
    std::vector<std::unique_ptr<CQueueMatrix>> states;
    auto next = [&]()
    {
        auto m = std::make_unique<CQueueMatrix>();
        if (!states.empty())
            CQueueMatrix::Copy(*states.back(), *m);
        states.push_back(std::move(m));
        return states.back().get();
    };
    CQueueMatrix* s = next();
    s->m_dwBuyTime = s->m_dwSellTime = 9300000;
    s->m_arrBuy.Add(Level(1, 10230, 9295930, 5, {500, 1000, 70000}));
    s->m_arrBuy.Add(Level(1, 10220, 9295500, 3, {300}));
    s->m_arrBuy.Add(Level(1, 10210, 9290000, 1, {}));
    s->m_arrSell.Add(Level(2, 10240, 9300000, 2, {200, 4096}));
    s->m_arrSell.Add(Level(2, 10250, 9291000, 4, {100}));
    SetDetail(s->m_arrBuy[0], 5, 3, 71500, {500, 1000}, {{500, 1}, {1000, 7}});
    SetDetail(s->m_arrSell[0], 2, 2, 4296, {}, {{200, 0}});

    s = next();
    s->m_dwBuyTime = 9300312;
    s->m_arrBuy[0].m_dwTime = 9300312;
    s->m_nUpdateCount = 0;
    s->m_arrBuy[0].m_nOrderCount = 6;
    s->m_arrBuy[0].m_arrVolume.Add(123456789);

    s = next();
    s->m_dwBuyTime = s->m_dwSellTime = 9300400;
    s->m_arrBuy.RemoveAt(0);
    s->m_arrBuy.Add(Level(1, 10215, 9300400, 1, {100}));
    SetDetail(s->m_arrBuy[0], 3, 1, 300, {300}, {{300, 4}});
    s->m_arrSell.RemoveAt(0);
    SetDetail(s->m_arrSell[0], 4, 1, 100, {}, {});

    s = next();
    s->m_dwSellTime = 9300459;
    SetDetail(s->m_arrSell[0], 5, 1, 100, {1}, {{100, 2}});

    next();

    // A client that holds something else entirely takes the whole first state.
    CQueueMatrix client;
    Held(client);
    const CQueueMatrix* pFrom = nullptr;
    for (size_t i = 0; i < states.size(); ++i)
    {
        SCOPED_TRACE(i);
        CBitWriter w;
        ASSERT_TRUE(EncodeQueueMatrix(w, pFrom, *states[i]));
        const std::vector<BYTE> b = w.GetBytes();
        CBitStream stream(b.data(), static_cast<UINT>(b.size()));
        ASSERT_EQ(0, DecodeQueueMatrix(client, stream));
        states[i]->m_nUpdateCount = static_cast<int>(i) + 1;
        EXPECT_EQ(Stored(*states[i]), Stored(client));
        if (i == 1)
        {
            // Only what changed travels.
            CBitWriter whole;
            ASSERT_TRUE(EncodeQueueMatrix(whole, nullptr, *states[i]));
            EXPECT_LT(w.GetBitCount(), whole.GetBitCount());
        }
        if (i + 1 == states.size())
        {
            EXPECT_EQ(4, w.GetBitCount()) << "both sides left out";
        }
        pFrom = states[i].get();
    }
    // Prices in units of 1 go with the factor bit 0.
    CQueueMatrix odd;
    odd.m_arrSell.Add(Level(2, 10241, 9300000, 1, {}));
    odd.m_dwSellTime = 9300000;
    CBitWriter w;
    ASSERT_TRUE(EncodeQueueMatrix(w, nullptr, odd));
    EXPECT_EQ(0, w.GetBytes()[0] >> 7);
    CQueueMatrix back;
    const std::vector<BYTE> b = w.GetBytes();
    CBitStream stream(b.data(), static_cast<UINT>(b.size()));
    ASSERT_EQ(0, DecodeQueueMatrix(back, stream));
    EXPECT_EQ((std::vector<DWORD>{10241}), Prices(back.m_arrSell));
    // A side out of its price order cannot be coded.
    odd.m_arrSell.InsertAt(1, Level(2, 10231, 9300000, 1, {}));
    CBitWriter bad;
    EXPECT_FALSE(EncodeQueueMatrix(bad, nullptr, odd));
}
