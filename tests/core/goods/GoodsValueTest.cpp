// CGoods::GetValue over the field vocabulary: plain fields, the computed values and their
// guards, and the real-number view of them.
#include "core/goods/Fields.h"
#include "core/goods/Goods.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>

namespace
{

// Expected result for a diagnosis score that has no 64-bit integer value, such as NaN or a product
// beyond the range.
const INT64 kMin64 = std::numeric_limits<INT64>::min();

// Sets only what selects the rules of GetValue, the market and the code. The other fields stay as
// the constructor left them, which the row reading the rank of a new record depends on.
std::unique_ptr<CGoods> MakeGoods(int nMarket, DWORD dwCode)
{
    auto goods = std::make_unique<CGoods>();
    goods->m_cMarket = static_cast<signed char>(nMarket);
    goods->m_dwCode = dwCode;
    return goods;
}

// One row of a table. The setup runs after market and code are in place and may override anything;
// nExpected is in the integer unit of the field, for example 1000 for 10 %.
struct ValueCase
{
    const char* pszWhat;
    int nMarket;
    DWORD dwCode;
    std::function<void(CGoods&)> setup;
    int nFieldID;
    INT64 nExpected;
};

// Builds a fresh record for each row, so nothing set by one row can leak into the next. EXPECT_EQ
// lets the remaining rows run after a mismatch, and pszWhat tells which row failed.
void RunCases(const std::vector<ValueCase>& cases)
{
    for (const ValueCase& c : cases)
    {
        auto goods = MakeGoods(c.nMarket, c.dwCode);
        c.setup(*goods);
        EXPECT_EQ(goods->GetValue(c.nFieldID), c.nExpected) << c.pszWhat;
    }
}

// Passing 0 for either price stands for a price that does not exist yet, which the change fields
// must answer with 0.
void Price(CGoods& g, int nPreClose, int nLast)
{
    g.m_nPreClose = nPreClose;
    g.m_nLast = nLast;
}

} // namespace

// Rows pin the sign, slot or scale of a field. The five-day average shows the scaling: 12350
// shares are 123.5 hands of 100 and round to 124, while an index keeps 12350.
TEST(GoodsValueTest, PlainFieldsAndSentinels)
{
    RunCases({
        {"limit up stored as no limit reads 0", 0, 600000,
         [](CGoods& g) { g.m_nLimitUp = GOODS_NO_PRICE_LIMIT; }, FIELD_LIMITUP, 0},
        {"a real limit up", 0, 600000, [](CGoods& g) { g.m_nLimitUp = 11000; }, FIELD_LIMITUP,
         11000},
        {"prices read unsigned", 0, 600000, [](CGoods& g) { g.m_nLast = -1; }, FIELD_LAST,
         INT64(0xFFFFFFFF)},
        {"strength is signed", 0, 600000, [](CGoods& g) { g.m_nStrength = -7; }, FIELD_STRENGTH,
         -7},
        {"rank of a new record reads unsigned", 0, 600000, [](CGoods&) {}, FIELD_RANK,
         INT64(0xFFFFFFFF)},
        {"best ask is slot 110", 0, 600000, [](CGoods& g) { g.m_pnPrice[9] = 10010; },
         FIELD_ASKPRICE1, 10010},
        {"best bid volume is slot 611", 0, 600000, [](CGoods& g) { g.m_pxVolume[10] = 300; },
         FIELD_BIDVOLUME1, 300},
        {"stock amount unchanged", 0, 600000, [](CGoods& g) { g.m_xAmount = 5000; }, FIELD_AMOUNT,
         5000},
        {"futures amount x 1000", 4, 1, [](CGoods& g) { g.m_xAmount = 5000; }, FIELD_AMOUNT,
         5000000},
        {"daily change of open interest", 4, 1,
         [](CGoods& g)
         {
             // 1200 - 1500 = -300: the result has to stay signed although both inputs are
             // positive.
             g.m_xOpenInterest = 1200;
             g.m_xPreOpenInterest = 1500;
         },
         FIELD_DAYOICHANGE, -300},
        {"five-day average volume in hands, half up", 0, 600000,
         [](CGoods& g) { g.m_xAvgVolume5 = 12350; }, FIELD_AVGVOLUME5, 124},
        {"five-day average volume of an index unchanged", 0, 1,
         [](CGoods& g) { g.m_xAvgVolume5 = 12350; }, FIELD_AVGVOLUME5, 12350},
        {"block statistics skip the unread words", 2, 2001001,
         [](CGoods& g)
         {
             // Distinct values 100 to 107 reveal the word that is read: the expected 104 can only
             // come from index 4.
             for (int i = 0; i < 8; ++i)
                 g.m_pdwBlockStat[i] = 100 + i;
         },
         FIELD_BLOCKAVGSHARES, 104},
        {"code", 1, 2500, [](CGoods&) {}, FIELD_CODE, 2500},
        {"trading state signed", 0, 600000, [](CGoods& g) { g.m_cTradeState = -1; },
         FIELD_TRADESTATE, -1},
        {"direction byte signed", 4, 1, [](CGoods& g) { g.m_cStatus = -1; }, FIELD_DIRECTION, -1},
        {"trading line", 0, 600000, [](CGoods& g) { g.m_nTradingLine = -3; }, FIELD_TRADELINE, -3},
        {"grade signed", 0, 600000, [](CGoods& g) { g.m_nGrade = -2; }, FIELD_GRADE, -2},
    });
}

TEST(GoodsValueTest, UnknownIdsAndFundamentalsIds)
{
    auto goods = MakeGoods(0, 600000);
    // Price and volume are non-zero so that an unknown id which strayed into a real field would
    // not pass as 0.
    goods->m_nLast = 10000;
    goods->m_xVolume = 1000;
    goods->m_jbm.m_dwGoodsID = 600000;
    goods->m_jbm.m_dwDate = 20240331;
    goods->m_jbm.m_pxItems[0] = 123456;
    // Ids from 1000 map to the item at id - 1000, so 1037 reads index 37; the loop below shows
    // that 1038 no longer reads an item.
    goods->m_jbm.m_pxItems[37] = 77;
    for (int id : {18, 100, 121, 514, 519, 527, 600, 621, -3, -122, -151, -9995, -9997, -705})
        EXPECT_EQ(goods->GetValue(id), 0) << id;
    EXPECT_EQ(goods->GetValue(1000), 123456);
    EXPECT_EQ(goods->GetValue(1037), 77);
    EXPECT_EQ(goods->GetValue(FIELD_JBM_DATE), 20240331);
    // These ids answer 600000, the number set above both as the code of the record and as the
    // goods id in m_jbm.
    for (int id : {1038, 1101, 1102, 1104, 32767})
        EXPECT_EQ(goods->GetValue(id), 600000) << id;
}

// Changes are in hundredths of a percent. A move of 5 on 100000 is 0.005 %, exactly half a unit,
// and gives 1 or -1; a move of 4 gives 0. Without a last price the result is 0, not a fall of 100
// %.
TEST(GoodsValueTest, ChangesRoundAwayFromZeroSymmetrically)
{
    RunCases({
        {"+0.06 %", 0, 600000, [](CGoods& g) { Price(g, 10000, 10006); }, FIELD_CHANGEPCT, 6},
        {"-0.06 %", 0, 600000, [](CGoods& g) { Price(g, 10000, 9994); }, FIELD_CHANGEPCT, -6},
        {"half a hundredth rounds up", 0, 600000, [](CGoods& g) { Price(g, 100000, 100005); },
         FIELD_CHANGEPCT, 1},
        {"and down on the other side", 0, 600000, [](CGoods& g) { Price(g, 100000, 99995); },
         FIELD_CHANGEPCT, -1},
        {"below half a hundredth", 0, 600000, [](CGoods& g) { Price(g, 100000, 100004); },
         FIELD_CHANGEPCT, 0},
        {"limit up", 0, 600000, [](CGoods& g) { Price(g, 10000, 11000); }, FIELD_CHANGEPCT, 1000},
        {"no reference price", 0, 600000, [](CGoods& g) { Price(g, 0, 10000); }, FIELD_CHANGEPCT,
         0},
        {"no trade yet is no change", 0, 600000, [](CGoods& g) { Price(g, 10000, 0); },
         FIELD_CHANGEPCT, 0},
        {"futures against the previous settlement", 4, 1,
         [](CGoods& g)
         {
             // Settlement wins over the previous close: 200 / 30100 = 0.664 % gives 66, where the
             // close of 30000 would give 100.
             Price(g, 30000, 30300);
             g.m_nPreSettle = 30100;
         },
         FIELD_CHANGEPCT, 66},
        {"futures without settlement use the previous close", 4, 1,
         [](CGoods& g) { Price(g, 30000, 30300); }, FIELD_CHANGEPCT, 100},
        {"futures with neither", 4, 1, [](CGoods& g) { Price(g, 0, 30300); }, FIELD_CHANGEPCT, 0},
        {"the change in price", 0, 600000, [](CGoods& g) { Price(g, 10000, 9500); }, FIELD_CHANGE,
         -500},
        {"no change in price without a last price", 0, 600000,
         [](CGoods& g) { Price(g, 10000, 0); }, FIELD_CHANGE, 0},
        {"speed against the earlier price", 0, 600000,
         [](CGoods& g)
         {
             // 100 / 10000 = 1 %, in hundredths 100.
             Price(g, 10000, 10100);
             g.m_nEarlierPrice = 10000;
         },
         FIELD_SPEED, 100},
        {"five-day change", 0, 600000,
         [](CGoods& g)
         {
             // The base is the close of five days ago: 4000 / 8000 = 50 %, so 5000. Measured from
             // the previous close it would be 2000.
             Price(g, 10000, 12000);
             g.m_nClose5 = 8000;
         },
         FIELD_CHANGE5, 5000},
        {"weekly change", 0, 600000,
         [](CGoods& g)
         {
             // -3000 / 12000 = -25 %, so -2500; the previous close as base would give -1000.
             Price(g, 10000, 9000);
             g.m_nCloseWeek = 12000;
         },
         FIELD_CHANGEWEEK, -2500},
        {"previous day's change", 0, 600000,
         [](CGoods& g)
         {
             // This field compares two past closes, 500 / 10000 = 5 %, and so has a value even
             // while the last price is still 0.
             Price(g, 10500, 0);
             g.m_nClose2 = 10000;
         },
         FIELD_CHANGEPREV, 500},
        {"ten-day change", 0, 600000,
         [](CGoods& g)
         {
             // The previous close is 0 on purpose: the longer changes need only the last price and
             // their own old close, here 300 / 10000 = 3 %.
             Price(g, 0, 10300);
             g.m_nClose10 = 10000;
         },
         FIELD_CHANGE10, 300},
        {"twenty-day change", 0, 600000,
         [](CGoods& g)
         {
             Price(g, 0, 9700);
             g.m_nClose20 = 10000;
         },
         FIELD_CHANGE20, -300},
    });
}

TEST(GoodsValueTest, Amplitude)
{
    // Builds a setup for one high, low and previous close. For example (10500 - 9800) / 10000 = 7
    // % gives 700, and 1 / 3000 = 0.033 % gives 3. If one of the three is 0, the amplitude is 0.
    auto setRange = [](int nHigh, int nLow, int nPreClose)
    {
        // Captured by value, because the parameters are gone by the time RunCases calls the setup.
        return [=](CGoods& g)
        {
            g.m_nHigh = nHigh;
            g.m_nLow = nLow;
            g.m_nPreClose = nPreClose;
        };
    };
    RunCases({
        {"range over the previous close", 0, 600000, setRange(10500, 9800, 10000), FIELD_AMPLITUDE,
         700},
        {"rounds to a hundredth", 0, 600000, setRange(10001, 10000, 3000), FIELD_AMPLITUDE, 3},
        {"no high", 0, 600000, setRange(0, 9800, 10000), FIELD_AMPLITUDE, 0},
        {"no low", 0, 600000, setRange(10500, 0, 10000), FIELD_AMPLITUDE, 0},
        {"no previous close", 0, 600000, setRange(10500, 9800, 0), FIELD_AMPLITUDE, 0},
    });
}

TEST(GoodsValueTest, VolumesAndAverages)
{
    RunCases({
        {"outer volume", 0, 600000,
         [](CGoods& g)
         {
             g.m_xVolume = 1000;
             g.m_xInnerVolume = 400;
         },
         FIELD_OUTERVOLUME, 600},
        {"outer volume never below 0", 0, 600000,
         [](CGoods& g)
         {
             // 1000 - 1400 would be -400; the field stops at 0.
             g.m_xVolume = 1000;
             g.m_xInnerVolume = 1400;
         },
         FIELD_OUTERVOLUME, 0},
        {"volume per trade", 0, 600000,
         [](CGoods& g)
         {
             // 1000 / 3 = 333.3, a whole number of shares per trade.
             g.m_xVolume = 1000;
             g.m_nTradeCount = 3;
         },
         FIELD_VOLUMEPERTRADE, 333},
        {"volume per trade without trades", 0, 600000, [](CGoods& g) { g.m_xVolume = 1000; },
         FIELD_VOLUMEPERTRADE, 0},
        {"average price of a stock", 0, 600000,
         [](CGoods& g)
         {
             g.m_xVolume = 2000;
             // Amount and price are both in thousandths, so 21000000 / 2000 is already the price,
             // 10500.
             g.m_xAmount = 21000000; // 21000 yuan in thousandths
         },
         FIELD_AVGPRICE, 10500},
        {"average price of a Shanghai bond", 0, 10107,
         [](CGoods& g)
         {
             g.m_xVolume = 2000;
             // 2000000000 / 2000 = 1000000, yet 100000 is expected: for this bond the plain
             // quotient is divided by a further 10.
             g.m_xAmount = 2000000000;
         },
         FIELD_AVGPRICE, 100000},
        {"average price of a future", 4, 1,
         [](CGoods& g)
         {
             g.m_xVolume = 2;
             // The multiplier of 300 has to come out again: 2400000 / 2 / 300 = 4000 points,
             // stored with one decimal as 40000.
             g.m_xAmount = 2400000; // two contracts at 4000 points x 300
         },
         FIELD_AVGPRICE, 40000},
        {"average price without volume", 0, 600000, [](CGoods& g) { g.m_xAmount = 5000; },
         FIELD_AVGPRICE, 0},
        {"average price with a negative volume", 0, 600000,
         [](CGoods& g)
         {
             // The guard must cover negative volume as well as zero, or 5000 / -5 would give a
             // price of -1000.
             g.m_xVolume = -5;
             g.m_xAmount = 5000;
         },
         FIELD_AVGPRICE, 0},
    });
}

TEST(GoodsValueTest, FloatSharesFallBackOnTheFundamentalsOnlyWhereSaid)
{
    // The kind selects the fallback when no float is stored: kinds 2 and 4 take item 4, kinds 1
    // and 3 take item 3. The turnover of 200 for kind 3 proves the latter, as 100000 / 5000000 = 2
    // %.
    auto setup = [](BYTE cKind, INT64 nStoredFloat)
    {
        return [=](CGoods& g)
        {
            g.m_cKind = cKind;
            g.m_xFloatShares = nStoredFloat;
            g.m_jbm.m_pxItems[3] = 5000000; // A shares
            g.m_jbm.m_pxItems[4] = 2000000; // B shares
            // No last price is set, so the float value is computed from this one: 10000 x 8000000
            // / 1000 = 80000000.
            g.m_nPreClose = 10000;
            g.m_xVolume = 100000;
        };
    };
    RunCases({
        {"stored float", 0, 600000, setup(1, 8000000), FIELD_FLOATSHARES, 8000000},
        {"A-share fallback", 0, 600000, setup(1, 0), FIELD_FLOATSHARES, 5000000},
        {"B-share fallback of kind 2", 0, 900901, setup(2, 0), FIELD_FLOATSHARES, 2000000},
        {"B-share fallback of kind 4", 1, 200002, setup(4, 0), FIELD_FLOATSHARES, 2000000},
        {"float value uses the stored float only", 0, 600000, setup(1, 0), FIELD_FLOATVALUE, 0},
        {"float value from price and stored float", 0, 600000, setup(1, 8000000), FIELD_FLOATVALUE,
         80000000},
        {"turnover uses the fallback", 0, 600000, setup(1, 0), FIELD_TURNOVER, 200},
        {"turnover without float shares", 0, 600000, setup(3, 0), FIELD_TURNOVER, 200},
    });

    // Total market value of a future divides by its own price divisor.
    auto future = MakeGoods(4, 1);
    // 40000 x 3 / 10 = 12000; the stock divisor of 1000 would give 120.
    future->m_nLast = 40000;
    future->m_xTotalShares = 3;
    EXPECT_EQ(future->GetValue(FIELD_MARKETVALUE), 12000);
}

TEST(GoodsValueTest, TurnoverRatiosAndValuations)
{
    // Base setup that rows run first and then alter. 100001 / 3000000 = 3.33337 % gives a turnover
    // of 333.
    auto stock = [](CGoods& g)
    {
        g.m_nPreClose = 10000;
        g.m_xFloatShares = 3000000;
        g.m_xVolume = 100001;
    };
    RunCases({
        {"turnover rounds half up", 0, 600000, stock, FIELD_TURNOVER, 333},
        {"turnover without float", 0, 600000,
         [&](CGoods& g)
         {
             // Calling stock before the override matters, since it would write the float back.
             // Capturing it by reference works because RunCases finishes while stock is still in
             // scope.
             stock(g);
             g.m_xFloatShares = 0;
         },
         FIELD_TURNOVER, 0},
        {"five-day turnover adds four days", 0, 600000,
         [&](CGoods& g)
         {
             stock(g);
             // Today's volume is added to the four earlier days: 300001 / 3000000 = 10.00003 %, so
             // 1000.
             g.m_xVolume4 = 200000;
         },
         FIELD_TURNOVER5, 1000},
        {"five-day turnover without float", 0, 600000,
         [&](CGoods& g)
         {
             stock(g);
             // A negative float counts as none, just like 0.
             g.m_xFloatShares = -1;
             g.m_xVolume4 = 200000;
         },
         FIELD_TURNOVER5, 0},
        {"price-to-book on the previous close", 0, 600000,
         [&](CGoods& g)
         {
             stock(g);
             // 10 yuan / 4 yuan = 2.5, and the ratio is kept in hundredths: 250.
             g.m_jbm.m_pxItems[31] = 4000000; // 4 yuan a share
         },
         FIELD_PB, 250},
        {"price-to-book without net assets", 0, 600000, stock, FIELD_PB, 0},
        {"total market value", 0, 600000,
         [](CGoods& g)
         {
             g.m_nLast = 12340;
             // 12340 x 1000000000 / 1000 = 12340000000, a result that no longer fits in 32 bits.
             g.m_xTotalShares = 1000000000;
         },
         FIELD_MARKETVALUE, 12340000000},
    });
}

TEST(GoodsValueTest, PriceEarningsAnnualisesByTheReportMonth)
{
    // Earnings are in millionths of a yuan and scaled by 12 / month of the report date. For March,
    // 0.25 x 4 = 1 yuan, and 20 / 1 = 20 gives 2000. Month 0 must skip the scaling, which would
    // divide by zero: 20 / 0.25 = 80 gives 8000.
    auto pe = [](int nLast, INT64 nEps, DWORD dwDate)
    {
        return [=](CGoods& g)
        {
            // Differs from the last prices used below, so a result shows which price went in: 900
            // comes from 9000, and only when the last price is 0.
            g.m_nPreClose = 9000;
            g.m_nLast = nLast;
            g.m_jbm.m_pxItems[29] = nEps;
            g.m_jbm.m_dwDate = dwDate;
        };
    };
    RunCases({
        {"a year's report", 0, 600000, pe(20000, 1000000, 20231231), FIELD_PE, 2000},
        {"March: earnings x 4", 0, 600000, pe(20000, 250000, 20240331), FIELD_PE, 2000},
        {"June: earnings x 2", 0, 600000, pe(20000, 500000, 20240630), FIELD_PE, 2000},
        {"month 0: earnings unscaled", 0, 600000, pe(20000, 250000, 20240000), FIELD_PE, 8000},
        {"no earnings", 0, 600000, pe(20000, 0, 20240331), FIELD_PE, 0},
        {"a loss gives a negative ratio", 0, 600000, pe(20000, -1000000, 20231231), FIELD_PE,
         -2000},
        {"before the first trade the previous close", 0, 600000, pe(0, 1000000, 20231231), FIELD_PE,
         900},
        {"truncates", 0, 600000, pe(10000, 3000000, 20231231), FIELD_PE, 333},
    });
}

TEST(GoodsValueTest, VolumeRatioExtrapolatesTodaysVolume)
{
    // Today's volume is projected to a full day and compared with the average, in hundredths. At
    // 60 of 240 minutes 250000 becomes 1000000, which gives 100 against an average of 1000000; for
    // the future 1000 x 270 / 30 = 9000.
    auto ratio = [](DWORD dwTime, INT64 nVolume, INT64 nAverage)
    {
        return [=](CGoods& g)
        {
            // The time is the number hhmmss without a leading zero, so 94410 is 9:44:10.
            g.m_dwTime = dwTime;
            g.m_xVolume = nVolume;
            g.m_xAvgVolume5 = nAverage;
        };
    };
    RunCases({
        // 10:29:30 falls into the 10:30 minute, index 59: 60 minutes of 240.
        {"a quarter of the day at the average pace", 0, 600000, ratio(102930, 250000, 1000000),
         FIELD_VOLUMERATIO, 100},
        {"twice the pace", 0, 600000, ratio(102930, 500000, 1000000), FIELD_VOLUMERATIO, 200},
        {"lunch break counts the whole morning", 0, 600000, ratio(120500, 500000, 1000000),
         FIELD_VOLUMERATIO, 100},
        {"after the close the whole day", 0, 600000, ratio(153000, 1500000, 1000000),
         FIELD_VOLUMERATIO, 150},
        // Futures: 9:44:10 is the 9:45 minute, index 29: 30 minutes of 270.
        {"futures count 270 minutes", 4, 1, ratio(94410, 1000, 9000), FIELD_VOLUMERATIO, 100},
        {"no average", 0, 600000, ratio(102930, 250000, 0), FIELD_VOLUMERATIO, 0},
        {"negative average", 0, 600000, ratio(102930, 250000, -5), FIELD_VOLUMERATIO, 0},
    });
}

TEST(GoodsValueTest, OrderRatioAndDifference)
{
    // The ratio is (bid - ask) / (bid + ask) in hundredths of a percent: 2000 / 4000 gives 5000.
    // The totals and the levels disagree on purpose, so the result tells which source was used.
    auto book = [](BYTE cLevel, INT64 nBid, INT64 nAsk)
    {
        return [=](CGoods& g)
        {
            g.m_cQuoteLevel = cLevel;
            g.m_xTotalBidVolume = nBid;
            g.m_xTotalAskVolume = nAsk;
            // Five levels a side, 100 each, and a deeper level that must not count.
            for (int i = 0; i < 6; ++i)
            {
                // Volumes lie outward from the middle of the array: bids go up from index 10, asks
                // down from 9. Counting a sixth level would leave the ratio at 2500 (240 / 960 as
                // well as 200 / 800); only the difference would show it, 240 instead of 200.
                g.m_pxVolume[10 + i] = 100; // bid 1 .. 6
                g.m_pxVolume[9 - i] = 60;   // ask 1 .. 6
            }
        };
    };
    RunCases({
        {"totals of a ten-level book", 0, 600000, book(2, 3000, 1000), FIELD_ORDERRATIO, 5000},
        {"ask side heavier", 0, 600000, book(2, 1000, 3000), FIELD_ORDERRATIO, -5000},
        {"rounds half up on either side", 0, 600000, book(2, 2, 1), FIELD_ORDERRATIO, 3333},
        {"mirror", 0, 600000, book(2, 1, 2), FIELD_ORDERRATIO, -3333},
        {"equal sides", 0, 600000, book(2, 1000, 1000), FIELD_ORDERRATIO, 0},
        {"empty book", 0, 600000, book(2, 0, 0), FIELD_ORDERRATIO, 0},
        {"difference", 0, 600000, book(2, 1000, 3000), FIELD_ORDERDIFF, -2000},
        // Five-level goods of markets 0 and 1 sum the five best levels: 500 against 300.
        {"five-level Shanghai goods", 0, 600000, book(1, 3000, 1000), FIELD_ORDERRATIO, 2500},
        {"five-level Shenzhen difference", 1, 1, book(1, 3000, 1000), FIELD_ORDERDIFF, 200},
        {"five-level goods of other markets use totals", 3, 700, book(1, 3000, 1000),
         FIELD_ORDERDIFF, 2000},
    });
}

TEST(GoodsValueTest, MainForceValuesFromTheFirstOrderFlowBlock)
{
    // Fills the first block so that nNetAmount is exactly the net amount of the large orders,
    // whatever the other amounts are.
    auto flow = [](INT64 nNetAmount, BYTE cStreak)
    {
        return [=](CGoods& g)
        {
            COrderFlowBlock& f = g.m_queue.m_pFlow[0];
            // Buys add up to 6000000 + nNetAmount and sells to 6000000, so the net is nNetAmount.
            // Changing one of these four amounts shifts the expected values.
            f.m_pxBuyAmount[2] = 5000000 + nNetAmount;
            f.m_pxBuyAmount[3] = 1000000;
            f.m_pxSellAmount[2] = 4000000;
            f.m_pxSellAmount[3] = 2000000;
            f.m_pxBuyAmount[1] = 99000000; // small and medium orders do not count
            // Net volume: 30000 + 10000 - 20000 - 5000 = 15000.
            f.m_pxBuyVolume[2] = 30000;
            f.m_pxBuyVolume[3] = 10000;
            f.m_pxSellVolume[2] = 20000;
            f.m_pxSellVolume[3] = 5000;
            g.m_queue.m_pFlow[1].m_pxBuyAmount[3] = 77000000; // the second block does not count
            // Day counts before today for the 5, 10 and 20 day fields. A positive net today adds
            // one. A net of 1 already does, though it would be 0 in units of 1000, so the test is
            // made on the unscaled amount.
            g.m_pcDayCount[0] = 3;
            g.m_pcDayCount[1] = 6;
            g.m_pcDayCount[2] = 11;
            // Streak up to yesterday: a net buy today makes 2 into 3, a net sell resets it to 0.
            g.m_cBuyStreak = cStreak;
            // Already in value units, so it is added after today's net is scaled: 2000 + 1234 =
            // 3234.
            g.m_xMainNet4 = 1234;
            g.m_xFloatShares = 4000000;
        };
    };
    RunCases({
        {"net buy in value units", 0, 600000, flow(2000000, 2), FIELD_MAINNET, 2000},
        {"net sell", 0, 600000, flow(-3000000, 2), FIELD_MAINNET, -3000},
        {"futures value unit 1", 4, 1, flow(2000000, 2), FIELD_MAINNET, 2000000},
        {"five-day net adds the four days", 0, 600000, flow(2000000, 2), FIELD_MAINNET5, 3234},
        {"five days of buying with today", 0, 600000, flow(1, 2), FIELD_ADDDAYS5, 4},
        {"ten days without today", 0, 600000, flow(0, 2), FIELD_ADDDAYS10, 6},
        {"twenty days with today", 0, 600000, flow(1, 2), FIELD_ADDDAYS20, 12},
        {"streak extended today", 0, 600000, flow(1, 2), FIELD_MAINSTREAK, 3},
        {"streak broken today", 0, 600000, flow(-1, 2), FIELD_MAINSTREAK, 0},
        // 15000 shares of 4000000 = 0.375 % = 375 thousandths of a percent.
        {"big-order ratio", 0, 600000, flow(0, 0), FIELD_BIGORDERRATIO, 375},
        {"big-order ratio without stored float", 0, 600000,
         [&](CGoods& g)
         {
             flow(0, 0)(g);
             g.m_xFloatShares = 0;
             // The fundamentals could supply 4000000 shares and a ratio of 375. The expected 0
             // shows that this ratio, unlike turnover, uses the stored float only.
             g.m_jbm.m_pxItems[3] = 4000000;
         },
         FIELD_BIGORDERRATIO, 0},
        {"big-order ratio rounds away from zero", 0, 600000,
         [&](CGoods& g)
         {
             flow(0, 0)(g);
             g.m_queue.m_pFlow[0].m_pxBuyVolume[2] = 0;
             // -25001 / 40000000 is -62.5025 thousandths of a percent, which rounds to -63;
             // truncation would give -62.
             g.m_queue.m_pFlow[0].m_pxSellVolume[3] = 15001; // n = -25001
             g.m_xFloatShares = 40000000;
         },
         FIELD_BIGORDERRATIO, -63},
    });
}

TEST(GoodsValueTest, IndexBreadthAndFundamentals)
{
    auto goods = MakeGoods(0, 1);
    // Read before the counts are filled: breadth fields of a record without index data give 0.
    EXPECT_EQ(goods->GetValue(FIELD_RISECOUNT), 0) << "no index data";
    EXPECT_EQ(goods->GetValue(FIELD_RISEFALLCOUNT), 0);
    CIndex* pIndex = goods->GetIndexData();
    // Has to be an ASSERT, since the next lines write through the pointer. The reads that follow
    // go through GetValue, so the pointer must refer to the record's own data.
    ASSERT_NE(pIndex, nullptr);
    pIndex->m_pwCounts[0] = 700; // rising
    pIndex->m_pwCounts[1] = 50;  // flat
    pIndex->m_pwCounts[2] = 300; // falling
    EXPECT_EQ(goods->GetValue(FIELD_RISECOUNT), 700);
    EXPECT_EQ(goods->GetValue(FIELD_FLATCOUNT), 50);
    EXPECT_EQ(goods->GetValue(FIELD_FALLCOUNT), 300);
    // Two counts packed in one number, falling in the upper part and rising in the low 16 bits:
    // 19660800 + 700 = 19661500.
    EXPECT_EQ(goods->GetValue(FIELD_RISEFALLCOUNT), 300 * 65536 + 700);

    goods->m_jbm.m_pxItems[29] = 450000;
    goods->m_jbm.m_pxItems[15] = 1200000;
    goods->m_jbm.m_pxItems[31] = 5600000;
    EXPECT_EQ(goods->GetValue(FIELD_EPS), 450000);
    EXPECT_EQ(goods->GetValue(FIELD_RESERVEPS), 1200000);
    EXPECT_EQ(goods->GetValue(FIELD_NAPS), 5600000);
}

// Scores are multiplied by 100 and cut toward zero: 72.456 gives 7245, and -3.219 gives -321,
// where rounding down would give -322. 1e17 itself fits in 64 bits but 1e19 does not, so the range
// applies to the product.
TEST(GoodsValueTest, DiagnosisScoresTruncateAndOverflowToTheSmallestNumber)
{
    struct Case
    {
        double dScore;
        INT64 nExpected;
    };
    const Case cases[] = {
        {72.456, 7245}, {-3.219, -321},  {0.009, 0},
        {1e17, kMin64}, {-1e17, kMin64}, {std::nan(""), kMin64},
    };
    for (const Case& c : cases)
    {
        auto goods = MakeGoods(0, 600000);
        goods->m_pdScore[4] = c.dScore;
        EXPECT_EQ(goods->GetValue(FIELD_SCORE_OVERALL), c.nExpected) << c.dScore;
    }
    auto goods = MakeGoods(0, 600000);
    // Distinct scores 1 to 8 show that the first and last score fields read indexes 0 and 7.
    for (int i = 0; i < 8; ++i)
        goods->m_pdScore[i] = i + 1;
    EXPECT_EQ(goods->GetValue(FIELD_SCORE_FIRST), 100);
    EXPECT_EQ(goods->GetValue(FIELD_SCORE_LAST), 800);
}

// Results beyond 64 bits stop at the nearest limit, because a wrapped product could show up as a
// small or negative value.
TEST(GoodsValueTest, HugeProductsSaturateInsteadOfWrapping)
{
    auto goods = MakeGoods(0, 600000);
    goods->m_nLast = -1; // 4294967295 read unsigned
    goods->m_xTotalShares = XInt32::kMax;
    goods->m_xFloatShares = XInt32::kMax;
    EXPECT_EQ(goods->GetValue(FIELD_MARKETVALUE), std::numeric_limits<INT64>::max());
    EXPECT_EQ(goods->GetValue(FIELD_FLOATVALUE), std::numeric_limits<INT64>::max());

    // A futures amount is scaled by 1000 into the stock unit.
    auto future = MakeGoods(4, 1);
    future->m_xAmount = XInt32::kMax;
    EXPECT_EQ(future->GetValue(FIELD_AMOUNT), std::numeric_limits<INT64>::max());
    // The negative side stops at the true minimum, which is one further from zero than the negated
    // maximum.
    future->m_xAmount = -XInt32::kMax;
    EXPECT_EQ(future->GetValue(FIELD_AMOUNT), std::numeric_limits<INT64>::min());
}

// The real-number view divides by the scale of the field: 10250 / 1000 = 10.25 for a stock price,
// 250 / 100 = 2.5 for a percentage. Fields without a scale come back as stored.
TEST(GoodsValueTest, DoubleValues)
{
    auto stock = MakeGoods(0, 600000);
    stock->m_nPreClose = 10000;
    stock->m_nLast = 10250;
    // 50 / 10200 = 0.4902 %, but 0.49 is expected: the real value is taken from the rounded
    // integer 49, not computed anew.
    stock->m_nEarlierPrice = 10200;
    // Index 5 is id 106, as index 9 is id 110. The scaling to a price starts between ids 105 and
    // 106.
    stock->m_pnPrice[5] = 10300; // ask 5: a price
    stock->m_pnPrice[4] = 10310; // ask 6: left as stored
    stock->m_nLimitUp = 11000;   // not a price here
    // The divisor depends on the item: 10000 for item 0 here, 1000000 for item 29, and none for
    // item 36.
    stock->m_jbm.m_pxItems[0] = 123450000;
    stock->m_jbm.m_pxItems[29] = 450000;
    stock->m_jbm.m_pxItems[36] = 5432;
    EXPECT_DOUBLE_EQ(stock->GetDoubleValue(FIELD_LAST), 10.25);
    EXPECT_DOUBLE_EQ(stock->GetDoubleValue(FIELD_CHANGE), 0.25);
    EXPECT_DOUBLE_EQ(stock->GetDoubleValue(FIELD_CHANGEPCT), 2.5);
    EXPECT_DOUBLE_EQ(stock->GetDoubleValue(FIELD_SPEED), 0.49);
    EXPECT_DOUBLE_EQ(stock->GetDoubleValue(106), 10.3);
    EXPECT_DOUBLE_EQ(stock->GetDoubleValue(105), 10310);
    EXPECT_DOUBLE_EQ(stock->GetDoubleValue(FIELD_LIMITUP), 11000);
    EXPECT_DOUBLE_EQ(stock->GetDoubleValue(1000), 12345);
    EXPECT_DOUBLE_EQ(stock->GetDoubleValue(1029), 0.45);
    EXPECT_DOUBLE_EQ(stock->GetDoubleValue(1036), 5432);
    // GetValue answers this id with 600000 in the test of unknown ids, whereas the real-number
    // view gives 0.
    EXPECT_DOUBLE_EQ(stock->GetDoubleValue(1102), 0);

    auto future = MakeGoods(4, 1);
    // Futures prices have one decimal: 40125 / 10 = 4012.5, where the stock divisor would give
    // 40.125.
    future->m_nLast = 40125;
    EXPECT_DOUBLE_EQ(future->GetDoubleValue(FIELD_LAST), 4012.5);
}
