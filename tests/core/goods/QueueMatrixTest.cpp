/*
 * Tests the stored form of a queue matrix: Write and Read against each other, Read against entries
 * written by hand, and Copy and Clear. MakeLevel and FillMatrix build one known matrix;
 * ExpectSameMatrix compares two through ExpectSameLevel. WriteEntry and WriteMatrixTail fill a
 * CBuffer in the order Read takes it: counter, buy time, buy count, buy entries, then the sell
 * side and the tables. Reading uses the buffer up, so a remaining length of 0 shows that the whole
 * stored form was taken, and the written size has to be checked before Read.
 */
#include "core/goods/QueueMatrix.h"
#include "tests/core/SeriesTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

using seriestest::Prices;

// The order count is the number of volumes plus 3, so it differs from the list's size: three
// volumes give 6, none give 3. A stored form that mixed up the two counts would fail the
// comparison. Detail and statuses are filled only with flag 1, as the stored form carries them
// only then.
CHisOrderQueue MakeLevel(BYTE side, DWORD price, std::vector<DWORD> volumes, BYTE flag = 0)
{
    CHisOrderQueue e;
    e.m_dwTime = 9300325;
    e.m_dwPrice = price;
    e.m_cSide = side;
    e.m_nOrderCount = static_cast<int>(volumes.size()) + 3;
    for (DWORD v : volumes)
        e.m_arrVolume.Add(v);
    e.m_cDetailFlag = flag;
    if (flag == 1)
    {
        e.m_pnDetail[0] = 11;
        e.m_pnDetail[1] = -12;
        e.m_pnDetail[2] = 13;
        e.m_nDetailCount = 3;
        e.m_pnDetailList[0] = 100;
        e.m_pnDetailList[1] = 200;
        e.m_pnDetailList[2] = 300;
        e.m_arrStatus.Add({500, 7});
        e.m_arrStatus.Add({600, 2});
    }
    return e;
}

// Levels are added in the order each side keeps, buys from the highest price and sells from the
// lowest. The table cells set here are the ones ExpectSameMatrix compares, so a new cell needs a
// line there too.
void FillMatrix(CQueueMatrix& m)
{
    m.m_nUpdateCount = 42;
    m.m_dwBuyTime = 9301500;
    m.m_dwSellTime = 9301625;
    m.m_arrBuy.Add(MakeLevel(1, 10230, {100, 200, 300}, 1));
    m.m_arrBuy.Add(MakeLevel(1, 10220, {400}));
    m.m_arrSell.Add(MakeLevel(2, 10240, {500, 600}, 1));
    m.m_arrSell.Add(MakeLevel(2, 10250, {}));
    m.m_pFlow[0].m_pdwCount1[2] = 77;
    m.m_pFlow[1].m_pxSellAmount[3] = 123456789;
    m.m_pSummary[0].m_nHead = 5;
    m.m_pSummary[1].m_pxD[24] = 987654;
    m.m_pSummary[1].m_pnTail[1] = -3;
}

void ExpectSameLevel(const CHisOrderQueue& a, const CHisOrderQueue& b)
{
    EXPECT_EQ(a.m_dwTime, b.m_dwTime);
    EXPECT_EQ(a.m_dwPrice, b.m_dwPrice);
    EXPECT_EQ(a.m_cSide, b.m_cSide);
    EXPECT_EQ(a.m_nOrderCount, b.m_nOrderCount);
    // A fatal assertion leaves only this helper, before the loop could index past a shorter list;
    // the caller goes on with the next level.
    ASSERT_EQ(a.m_arrVolume.GetSize(), b.m_arrVolume.GetSize());
    for (INT_PTR i = 0; i < a.m_arrVolume.GetSize(); ++i)
        EXPECT_EQ(a.m_arrVolume[i], b.m_arrVolume[i]);
    EXPECT_EQ(a.m_cDetailFlag, b.m_cDetailFlag);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(a.m_pnDetail[i], b.m_pnDetail[i]);
    EXPECT_EQ(a.m_nDetailCount, b.m_nDetailCount);
    for (int i = 0; i < a.m_nDetailCount; ++i)
        EXPECT_EQ(a.m_pnDetailList[i], b.m_pnDetailList[i]);
    ASSERT_EQ(a.m_arrStatus.GetSize(), b.m_arrStatus.GetSize());
    for (INT_PTR i = 0; i < a.m_arrStatus.GetSize(); ++i)
    {
        EXPECT_EQ(a.m_arrStatus[i].m_dwVolume, b.m_arrStatus[i].m_dwVolume);
        EXPECT_EQ(a.m_arrStatus[i].m_nStatus, b.m_arrStatus[i].m_nStatus);
    }
}

void ExpectSameMatrix(const CQueueMatrix& a, const CQueueMatrix& b)
{
    EXPECT_EQ(a.m_nUpdateCount, b.m_nUpdateCount);
    EXPECT_EQ(a.m_dwBuyTime, b.m_dwBuyTime);
    EXPECT_EQ(a.m_dwSellTime, b.m_dwSellTime);
    // Equal price lists also mean equal level counts, so the loops below can index both matrices.
    ASSERT_EQ(Prices(a.m_arrBuy), Prices(b.m_arrBuy));
    ASSERT_EQ(Prices(a.m_arrSell), Prices(b.m_arrSell));
    for (INT_PTR i = 0; i < a.m_arrBuy.GetSize(); ++i)
        ExpectSameLevel(a.m_arrBuy[i], b.m_arrBuy[i]);
    for (INT_PTR i = 0; i < a.m_arrSell.GetSize(); ++i)
        ExpectSameLevel(a.m_arrSell[i], b.m_arrSell[i]);
    EXPECT_EQ(a.m_pFlow[0].m_pdwCount1[2], b.m_pFlow[0].m_pdwCount1[2]);
    EXPECT_EQ(a.m_pFlow[1].m_pxSellAmount[3].GetRawData(),
              b.m_pFlow[1].m_pxSellAmount[3].GetRawData());
    EXPECT_EQ(a.m_pSummary[0].m_nHead, b.m_pSummary[0].m_nHead);
    EXPECT_EQ(a.m_pSummary[1].m_pxD[24].GetRawData(), b.m_pSummary[1].m_pxD[24].GetRawData());
    EXPECT_EQ(a.m_pSummary[1].m_pnTail[1], b.m_pSummary[1].m_pnTail[1]);
}

// The stored entry form written by hand, so that a test can store what Write never would.
void WriteEntry(CBuffer& buf, BYTE flag, DWORD price, int nVolumes, int nDetail = 0,
                int nStatus = 0)
{
    // The fixed part takes 16 bytes: flag 1, time 4, price 4, side 1, order count 4, volume count
    // 2. Each volume adds 4.
    buf.WriteChar(flag);
    buf.WriteInt(9300000);
    buf.WriteInt(static_cast<INT32>(price));
    buf.WriteChar(1);
    buf.WriteInt(9);
    buf.WriteShort(nVolumes);
    for (int i = 0; i < nVolumes; ++i)
        buf.WriteInt(1000 + i);
    if (flag != 1)
        return;
    // Three values and the list count take 16 bytes, then come 4 per listed value, 2 for the
    // status count and 5 per status.
    buf.WriteInt(1);
    buf.WriteInt(2);
    buf.WriteInt(3);
    buf.WriteInt(nDetail);
    for (int i = 0; i < nDetail; ++i)
        buf.WriteInt(50 + i);
    buf.WriteShort(nStatus);
    for (int i = 0; i < nStatus; ++i)
    {
        buf.WriteInt(70 + i);
        buf.WriteChar(i);
    }
}

// Ends a matrix with an empty sell side and zeroed tables: 192 + 824 = 1016 bytes, written as 254
// four-byte zeros.
void WriteMatrixTail(CBuffer& buf)
{
    buf.WriteInt(0); // sell time
    buf.WriteShort(0);
    for (int i = 0; i < (96 * 2 + 412 * 2) / 4; ++i)
        buf.WriteInt(0);
}

} // namespace

TEST(QueueMatrixTest, StoredFormRoundTripsAndHasItsDocumentedSize)
{
    CQueueMatrix m;
    FillMatrix(m);
    CBuffer buf;
    m.Write(buf);
    // Counter, two times, two counts, the two flow blocks and summary tables, then entries:
    // 10230 with 3 volumes and a detail of 3 values and 2 statuses, 10220 with one volume,
    // 10240 with 2 volumes and the same detail, 10250 with none.
    const UINT detail = 16 + 3 * 4 + 2 + 2 * 5;
    // The detail is 40 bytes, so the entries take 68 + 20 + 64 + 16 = 168; with 1032 for the rest
    // the total is 1200.
    const UINT expected =
        4 + 4 + 2 + 4 + 2 + 192 + 824 + (16 + 12 + detail) + (16 + 4) + (16 + 8 + detail) + 16;
    EXPECT_EQ(buf.GetBufferLen(), expected);

    CQueueMatrix back;
    back.Read(buf);
    EXPECT_EQ(buf.GetBufferLen(), 0u);
    ExpectSameMatrix(m, back);
}

TEST(QueueMatrixTest, ReadingSortsLevelsAndDropsARepeatedPrice)
{
    CBuffer buf;
    buf.WriteInt(1);
    buf.WriteInt(9300000);
    buf.WriteShort(4);
    WriteEntry(buf, 0, 10100, 1);
    WriteEntry(buf, 0, 10300, 2);
    WriteEntry(buf, 0, 10100, 3); // repeat: dropped
    WriteEntry(buf, 0, 10200, 0);
    WriteMatrixTail(buf);

    CQueueMatrix m;
    m.Read(buf);
    EXPECT_EQ(Prices(m.m_arrBuy), (std::vector<DWORD>{10300, 10200, 10100}));
    // The volume counts tell the entries apart: one volume means the first 10100 was kept, not the
    // repeat with three.
    EXPECT_EQ(m.m_arrBuy[2].m_arrVolume.GetSize(), 1);
    // The dropped entry's bytes must still be consumed, or the entries after it would be read from
    // the wrong place.
    EXPECT_EQ(buf.GetBufferLen(), 0u);
}

TEST(QueueMatrixTest, DetailIsReadOnlyWithFlagOneAndNeverBeyondItsRoom)
{
    CBuffer buf;
    buf.WriteInt(1);
    buf.WriteInt(9300000);
    buf.WriteShort(2);
    WriteEntry(buf, 1, 10300, 1, 15, 2); // a count of 15: five values read and dropped
    WriteEntry(buf, 2, 10200, 1);        // flag 2: no detail stored or read
    WriteMatrixTail(buf);

    CQueueMatrix m;
    m.Read(buf);
    ASSERT_EQ(m.m_arrBuy.GetSize(), 2);
    EXPECT_EQ(m.m_arrBuy[0].m_nDetailCount, QUEUE_DETAIL_LIST_SIZE);
    // The stored values run from 50 to 64, so slot 9 holds 59. The surplus has to be read past,
    // otherwise the status count would come from the middle of the list.
    EXPECT_EQ(m.m_arrBuy[0].m_pnDetailList[9], 59);
    ASSERT_EQ(m.m_arrBuy[0].m_arrStatus.GetSize(), 2);
    EXPECT_EQ(m.m_arrBuy[0].m_arrStatus[1].m_dwVolume, 71u);
    EXPECT_EQ(m.m_arrBuy[1].m_nDetailCount, 0);
    EXPECT_EQ(m.m_arrBuy[1].m_pnDetail[0], 0);
    EXPECT_EQ(buf.GetBufferLen(), 0u);

    // Written back, the count says what the list holds.
    CBuffer out;
    m.Write(out);
    CQueueMatrix again;
    again.Read(out);
    ExpectSameMatrix(m, again);
}

TEST(QueueMatrixTest, DamagedCountsStopReadingAndKeepEarlierLevels)
{
    struct Case
    {
        const char* what;
        int nVolumes;
        int nDetail;
        int nStatus;
    };
    // Each row breaks one count and leaves the counts before it valid, so Read gets as far as the
    // broken one. 0x7FFFFFF0 values of 4 bytes wrap in 32 bits to 0xFFFFFFC0, so the size has to
    // be judged without that product overflowing.
    const Case cases[] = {
        {"negative volume count", -1, 0, 0},
        {"volume count beyond the data", 30000, 0, 0},
        {"negative detail count", 1, -4, 0},
        {"detail count beyond the data", 1, 0x7FFFFFF0, 0},
        {"status count beyond the data", 1, 1, 32000},
    };
    for (const Case& c : cases)
    {
        CBuffer buf;
        buf.WriteInt(1);
        buf.WriteInt(9300000);
        buf.WriteShort(2);
        WriteEntry(buf, 0, 10300, 2);
        // The damaged entry, written with counts its data do not have.
        buf.WriteChar(1);
        buf.WriteInt(9300000);
        buf.WriteInt(10200);
        buf.WriteChar(1);
        buf.WriteInt(9);
        buf.WriteShort(c.nVolumes);
        // Writes no volume for -1, one for a valid count of 1, and only four for 30000.
        for (int i = 0; i < std::max(c.nVolumes, 0) && i < 4; ++i)
            buf.WriteInt(1);
        buf.WriteInt(1);
        buf.WriteInt(2);
        buf.WriteInt(3);
        buf.WriteInt(c.nDetail);
        buf.WriteInt(4);
        buf.WriteShort(c.nStatus);
        buf.WriteInt(5);

        CQueueMatrix m;
        bool bThrown = false;
        try
        {
            m.Read(buf);
        }
        catch (int)
        {
            bThrown = true;
        }
        EXPECT_TRUE(bThrown) << c.what;
        // The damaged 10200 must not appear, not even partly filled, while the level read before
        // it stays.
        EXPECT_EQ(Prices(m.m_arrBuy), (std::vector<DWORD>{10300})) << c.what;
    }
}

TEST(QueueMatrixTest, ClearEmptiesEverythingAndCopyTakesEverything)
{
    CQueueMatrix m;
    FillMatrix(m);
    CQueueMatrix copy;
    CQueueMatrix::Copy(m, copy);
    ExpectSameMatrix(m, copy);
    // The copy owns its levels.
    m.m_arrBuy[0].m_arrVolume[0] = 1;
    // A copy sharing the volume array would show the 1 just written to the source.
    EXPECT_EQ(copy.m_arrBuy[0].m_arrVolume[0], 100u);
    EXPECT_EQ(copy.m_arrSell.GetDirection(), 0);

    m.Clear();
    EXPECT_EQ(m.m_nUpdateCount, 0);
    EXPECT_EQ(m.m_dwBuyTime, 0u);
    EXPECT_EQ(m.m_dwSellTime, 0u);
    EXPECT_EQ(m.m_arrBuy.GetSize(), 0);
    EXPECT_EQ(m.m_arrSell.GetSize(), 0);
    EXPECT_EQ(m.m_pFlow[0].m_pdwCount1[2], 0u);
    EXPECT_EQ(m.m_pSummary[1].m_pxD[24].GetValue(), 0);
    // The sides keep their order after a clear.
    m.m_arrSell.Add(MakeLevel(2, 10250, {}));
    // The lower price is added last, so it comes first only if Add still places levels by the
    // side's direction.
    m.m_arrSell.Add(MakeLevel(2, 10240, {}));
    EXPECT_EQ(Prices(m.m_arrSell), (std::vector<DWORD>{10240, 10250}));
}
