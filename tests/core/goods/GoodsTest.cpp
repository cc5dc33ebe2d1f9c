/*
 * Tests the goods record: how market, code and name decide its kind, texts and sort order, how a
 * quote record is turned into its price fields and order book, and how its parameter file is kept.
 * Most tests fill a CGoods on the stack from a row of a case table, call one method and compare
 * the fields. The quote tests start from the record made by MakeRecord, and the two randomised
 * ones work out the expected result separately with plain loops and 64-bit arithmetic. Industry
 * names, pinyin lists and parameter files go through the shared goods table, so those lists have
 * to be loaded before initials are built.
 */
#include "tests/core/GoodsTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <vector>

using goodstest::GoodsFixture;
using goodstest::SetName;

namespace
{

// Copies the initials into a standard vector in their stored order, so one EXPECT_EQ checks the
// count, the texts and the order together and prints both lists on failure.
std::vector<std::string> Initials(const CGoods& goods)
{
    std::vector<std::string> out;
    for (INT_PTR i = 0; i < goods.m_arrInitials.GetSize(); ++i)
        out.push_back(goods.m_arrInitials[i].GetString());
    return out;
}

std::string DataDatFolder()
{
    // The test data folder is <source>/tests/data; the shipped lists are in <source>/data/Dat.
    const char* pszTestData = std::getenv("PELVAR_TEST_DATA");
    // The two parent_path calls strip "data" and then "tests". With the default relative path
    // nothing is left, so the result is "data/Dat/" under the working directory. A trailing slash
    // in the variable would use up the first call and leave the path one folder too deep.
    const std::filesystem::path source =
        std::filesystem::path(pszTestData ? pszTestData : "tests/data").parent_path().parent_path();
    // Callers append a bare file name to the result, so the closing slash belongs to it.
    return (source / "data" / "Dat").string() + "/";
}

} // namespace

// Adds nothing to GoodsFixture; it only gives these tests a suite name of their own.
class GoodsRecordTest : public GoodsFixture
{
};

TEST_F(GoodsRecordTest, ClassifyGivesKindMaskAndLimitRatio)
{
    struct Case
    {
        int nMarket;
        DWORD dwCode;
        const char* pszName;
        int nKind; // -1: the kind it had stays
        DWORD dwMask;
        double dRatio;
    };
    // Name and code both matter. An ST name on market 0 adds 0x80 to the mask and halves the ratio
    // to 0.05, while "ABS" at the end gets 0.05 with no extra bit, so the ratio and the mask bit
    // follow different tests of the name. "N新股" gets the 0x100000 bit, but "N1" does not.
    const Case cases[] = {
        {0, 1, "上证指数", 0, 0x1, 0.1},
        {0, 300, "沪深300", 0, 0x1 | 0x40000000, 0.1},
        {0, 600000, "鹏丰电子", 1, 0x2, 0.1},
        {0, 600001, "ST北岭高", 1, 0x2 | 0x80, 0.05},
        {0, 600002, "*ST星湾", 1, 0x2 | 0x80, 0.05},
        {0, 601000, "N远帆", 1, 0x2 | 0x200, 0.1},
        {0, 900901, "云杉Ｂ股", 2, 0x4, 0.1},
        {0, 580001, "某某权证", 12, 0x4000000, 0.1},
        {0, 510050, "50ETF", 5, 0x8, 0.1},
        {0, 10107, "国债", 7, 0x10, 0.1},
        {0, 122001, "公司债", 7, 0x10, 0.1},
        {0, 110001, "转债", 7, 0x20, 0.1},
        {0, 201001, "回购", 7, 0x40, 0.1},
        {0, 204001, "逆回购", 7, 0x400, 0.1},
        {0, 360001, "优先股", 1, 0x400, 0.1},
        {1, 1, "平岸海运", 3, 0x2000, 0.1},
        {1, 2500, "中小板", 9, 0x2000000, 0.1},
        {1, 2000, "深圳", 3, 0x2000, 0.1},
        {1, 2, "*ST川和", 3, 0x2000 | 0x40000, 0.05},
        {1, 3, "N1", 3, 0x2000, 0.1},
        {1, 4, "N新股", 3, 0x2000 | 0x100000, 0.1},
        {1, 399001, "深证成指", 0, 0x1000, 0.1},
        {1, 200002, "川和Ｂ", 4, 0x4000, 0.1},
        {1, 300001, "特川科", 14, 0x10000000, 0.1},
        {1, 150001, "分级", 6, 0x8000, 0.1},
        {1, 30001, "权证", 12, 0x4000000, 0.1},
        {1, 100001, "国债", 8, 0x10000, 0.1},
        {1, 120001, "可转债", 8, 0x20000, 0.1},
        {1, 400001, "三板", 20, 0x800, 0.1},
        {1, 500001, "其他", 8, 0x20000000, 0.1},
        {2, 1001, "概念", 41, 0x200000, 0.1},
        {2, 2005, "行业", 42, 0x400000, 0.1},
        {2, 3005, "地区", 43, 0x800000, 0.1},
        {2, 4001, "其他", 44, 0x1000000, 0.1},
        {2, 5001, "未知", -1, 0, 0.1},
        {3, 700, "翔云控股", 13, 0x8000000, 0.1},
        {4, 1, "", 15, 0x40000000, 0.1},
        {5, 500001, "港股指数", 0, 0, 0.1},
        {5, 501000, "港股", -1, 0, 0.1},
        {0, 600003, "ABS", 1, 0x2, 0.05},
    };
    for (const Case& c : cases)
    {
        CGoods goods;
        goods.m_cMarket = static_cast<signed char>(c.nMarket);
        goods.m_dwCode = c.dwCode;
        SetName(goods, c.pszName);
        // No row expects kind 99, so finding it afterwards shows that Classify left the kind
        // alone. Rows with nKind -1, such as 2/5001, rely on this.
        goods.m_cKind = 99;
        goods.Classify();
        const std::string what = std::to_string(c.nMarket) + "/" + std::to_string(c.dwCode);
        EXPECT_EQ(goods.m_cKind, c.nKind < 0 ? 99 : c.nKind) << what;
        EXPECT_EQ(goods.m_dwCategory, c.dwMask) << what;
        EXPECT_DOUBLE_EQ(goods.m_dLimitRatio, c.dRatio) << what;
    }
}

TEST_F(GoodsRecordTest, ATrailByteThatLooksLikeSDoesNotHalveTheLimit)
{
    // 0x8153 is a GBK character whose trail byte is the letter S.
    CGoods goods;
    goods.m_cMarket = 0;
    goods.m_dwCode = 600004;
    // The letter S is byte 0x53, which is the second byte here. A search byte by byte would find
    // it and give 0.05, so the name has to be walked in whole characters, two bytes after a lead
    // byte.
    SetName(goods, "\x81\x53\xB9\xFA");
    goods.Classify();
    EXPECT_DOUBLE_EQ(goods.m_dLimitRatio, 0.1);
}

TEST_F(GoodsRecordTest, IdClassifiers)
{
    struct Case
    {
        DWORD dwID;
        BOOL bA;
        BOOL bB;
        BOOL bIndex;
    };
    // An id is the market times 1000000 plus the code, so 1300001 is code 300001 on market 1. The
    // rows sit on both sides of the limits: 699998 is an A share and 699999 is not, 1000000 has
    // code 0 and is nothing, and 3900901 shows that a B share code does not count on market 3.
    const Case cases[] = {
        {600000, TRUE, FALSE, FALSE},   {699998, TRUE, FALSE, FALSE},
        {699999, FALSE, FALSE, FALSE},  {599999, FALSE, FALSE, FALSE},
        {1000000, FALSE, FALSE, FALSE}, {1000001, TRUE, FALSE, FALSE},
        {1300001, TRUE, FALSE, FALSE},  {1200002, FALSE, TRUE, FALSE},
        {900901, FALSE, TRUE, FALSE},   {1, FALSE, FALSE, TRUE},
        {999, FALSE, FALSE, TRUE},      {1399001, FALSE, FALSE, TRUE},
        {5500001, FALSE, FALSE, TRUE},  {5501000, FALSE, FALSE, FALSE},
        {3900901, FALSE, FALSE, FALSE},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(IsAShareCode(c.dwID), c.bA) << c.dwID;
        EXPECT_EQ(IsBShareCode(c.dwID), c.bB) << c.dwID;
        EXPECT_EQ(CGoods::IsIndex(c.dwID), c.bIndex) << c.dwID;
    }
}

TEST_F(GoodsRecordTest, TextsFromMarketAndCode)
{
    struct Case
    {
        int nMarket;
        DWORD dwCode;
        const char* pszCode;
        const char* pszFolder;
    };
    // Markets 0 and 1 pad the code to six digits. Markets 2, 3 and 4 put two letters before at
    // least four digits, so code 700 on market 3 becomes HK0700. Market 5 shares the HK letters
    // but has an empty folder name.
    const Case cases[] = {
        {0, 600000, "600000", "shase"}, {1, 1, "000001", "sznse"}, {2, 1001, "BK1001", "pk"},
        {3, 700, "HK0700", "hk"},       {4, 1, "IF0001", "gzqh"},  {5, 500001, "HK500001", ""},
    };
    for (const Case& c : cases)
    {
        CGoods goods;
        goods.m_cMarket = static_cast<signed char>(c.nMarket);
        goods.m_dwCode = c.dwCode;
        EXPECT_STREQ(goods.GetCode(), c.pszCode);
        EXPECT_STREQ(goods.GetMarketFolder(), c.pszFolder);
    }

    CGoods future;
    future.m_cMarket = 4;
    future.m_dwCode = 12;
    // The stored name must not show: a market 4 goods builds its name from the code padded to four
    // digits, while GetCodeText pads the same code to six.
    SetName(future, "ignored");
    EXPECT_STREQ(future.GetName(), "股指0012");
    EXPECT_STREQ(future.GetCodeText(), "000012");

    CGoods stock;
    stock.m_cMarket = 0;
    stock.m_dwCode = 600000;
    SetName(stock, "鹏丰电子"); // eight bytes: no terminator in the field
    EXPECT_STREQ(stock.GetName(), "鹏丰电子");
    // Only the four letters are copied, with no terminator after them, so GetPrefix must not
    // depend on the copy having brought one.
    std::memcpy(stock.m_szPrefix, "ABCD", 4);
    EXPECT_STREQ(stock.GetPrefix(), "ABCD");

    EXPECT_STREQ(GetTradeStateText(0), "开市前");
    EXPECT_STREQ(GetTradeStateText(7), "闭市");
    // A state outside the known range, on either side, gives an empty text and not a null pointer,
    // which EXPECT_STREQ would tell apart.
    EXPECT_STREQ(GetTradeStateText(8), "");
    EXPECT_STREQ(GetTradeStateText(-1), "");
}

TEST_F(GoodsRecordTest, IndustryNameComesFromTheIndustryBlockGoods)
{
    // The second argument of GetGoods asks for the goods to be created when it is missing. The
    // pointer stays in use after another goods is added below, so the table must not move its
    // records.
    CGoods* pStock = GetGoodsTable()->GetGoods(600000, TRUE);
    EXPECT_STREQ(pStock->GetIndustryName(), "");
    // Industry 17 stands for the goods with id 2002017, that is market 2 and code 2000 + 17.
    pStock->m_nIndustry = 17;
    // The block goods is looked up, never created.
    EXPECT_STREQ(pStock->GetIndustryName(), "");
    EXPECT_EQ(GetGoodsTable()->GetGoods(2002017, FALSE), nullptr);
    SetName(*GetGoodsTable()->GetGoods(2002017, TRUE), "银行");
    EXPECT_STREQ(pStock->GetIndustryName(), "银行");
}

TEST_F(GoodsRecordTest, BlockMembership)
{
    CGoods goods;
    goods.m_pdwSysBlock[0] = 0x1;        // 1001
    goods.m_pdwSysBlock[1] = 0x80000000; // 1064
    goods.m_pdwSysBlock[3] = 0x4;        // 1099, and every higher id whose bit is 2
    goods.m_nIndustry = 5;
    goods.m_nRegion = 12;
    struct Case
    {
        int nBlock;
        BOOL bIn;
    };
    // A system block id less 1001 gives the bit position: 1064 is 63, bit 31 of word 1, and 1099
    // is 98, bit 2 of word 3. Id 1131 is 130, which would be bit 2 of a word 4, and is answered
    // from word 3. Ids from 2000 and 3000 compare their remainder with the industry and the
    // region, so 3005 is false although 5 is the industry.
    const Case cases[] = {
        {1001, TRUE},  {1002, FALSE}, {1064, TRUE},  {1099, TRUE},  {1131, TRUE},
        {1130, FALSE}, {1000, FALSE}, {2005, TRUE},  {2006, FALSE}, {3012, TRUE},
        {3005, FALSE}, {4005, FALSE}, {2000, FALSE},
    };
    for (const Case& c : cases)
        EXPECT_EQ(goods.IsInBlock(c.nBlock), c.bIn) << c.nBlock;
}

TEST_F(GoodsRecordTest, PriceFactorAndReferencePrice)
{
    struct Case
    {
        int nMarket;
        DWORD dwCode;
        int nOverride;
        int nFactor;
    };
    // The last two columns are the goods' own factor and the expected one. With 0 the factor
    // follows from market and code; any other value replaces it, as the last row shows with 100
    // for a goods that would otherwise have 10.
    const Case cases[] = {
        {0, 600000, 0, 10}, {0, 510050, 0, 1},     {0, 1, 0, 1}, {1, 1, 0, 10},
        {1, 150001, 0, 1},  {2, 1001, 0, 1},       {4, 1, 0, 1}, {3, 700, 0, 10},
        {5, 501000, 0, 1},  {0, 600000, 100, 100},
    };
    for (const Case& c : cases)
    {
        CGoods goods;
        goods.m_cMarket = static_cast<signed char>(c.nMarket);
        goods.m_dwCode = c.dwCode;
        goods.m_nPriceFactor = c.nOverride;
        EXPECT_EQ(goods.GetPriceFactor(), c.nFactor) << c.nMarket << "/" << c.dwCode;
    }

    CGoods future;
    future.m_cMarket = 4;
    future.m_dwCode = 1;
    // With no previous settlement price the reference is the previous close; once a settlement
    // price is set it takes precedence, so the answer moves from 30000 to 30100.
    future.m_nPreClose = 30000;
    EXPECT_EQ(future.GetRefPrice(), 30000);
    future.m_nPreSettle = 30100;
    EXPECT_EQ(future.GetRefPrice(), 30100);
}

TEST_F(GoodsRecordTest, NewRecordAndQuoteReset)
{
    CGoods goods;
    EXPECT_EQ(goods.m_cMarket, -1);
    EXPECT_EQ(goods.m_dwCode, static_cast<DWORD>(-1));
    EXPECT_EQ(goods.m_cQuoteLevel, 2);
    EXPECT_EQ(goods.m_nRank, -1);
    EXPECT_EQ(goods.m_dwSave, 1u);
    EXPECT_EQ(goods.m_cTradeState, -1);
    EXPECT_DOUBLE_EQ(goods.m_dLimitRatio, 0.1);

    // Each field is first given a value other than its reset value, since a reset that skipped a
    // field would otherwise go unnoticed.
    goods.m_cMarket = 0;
    goods.m_dwCode = 1;
    goods.m_nPreClose = 3000000;
    goods.m_nLast = 3100000;
    goods.m_pnPrice[3] = 5;
    goods.m_xOpenInterest = 9;
    goods.m_pnUpdateCount[2] = 4;
    goods.m_cTradeState = 2;
    goods.m_queue.m_nUpdateCount = 3;
    goods.m_nIndustry = 8;
    // GetIndexData is called first so that m_pIndex points to something. The check after the reset
    // reads through that pointer, so ResetQuote has to clear the index counts in place and not
    // drop the data.
    goods.GetIndexData()->m_pwCounts[0] = 300;
    goods.ResetQuote();
    EXPECT_EQ(goods.m_nPreClose, 0);
    EXPECT_EQ(goods.m_nLast, 0);
    EXPECT_EQ(goods.m_pnPrice[3], 0);
    EXPECT_EQ(goods.m_xOpenInterest.GetValue(), 0);
    EXPECT_EQ(goods.m_pnUpdateCount[2], 0);
    EXPECT_EQ(goods.m_cTradeState, -1);
    EXPECT_EQ(goods.m_queue.m_nUpdateCount, 0);
    EXPECT_EQ(goods.m_pIndex->m_pwCounts[0], 0);
    EXPECT_EQ(goods.m_nIndustry, 8); // not day state
}

// ---------------------------------------------------------------------------------------------
// Dynamic quotes

namespace
{

CDynamicQuote MakeRecord()
{
    // Everything not set below stays zero, among it the auction flag, the open interest and the
    // earlier price. Tests that need one of these set it on their own copy.
    CDynamicQuote r = {};
    r.m_dwTime = 93015;
    r.m_nOpen = 1020;
    r.m_nHigh = 1030;
    r.m_nLow = 1010;
    r.m_nLast = 1023;
    r.m_xVolume = 123400;
    r.m_xAmount = 126000000;
    r.m_dwTradeCount = 321;
    // The bid arrays run from the worst level to the best: level 1 is at index 9 with price 1022,
    // level 10 at index 0 with 1013. The ask arrays run the other way, level 1 at index 0 with
    // 1024. Volumes of 100 and 200 per level make a swap of the two sides visible.
    for (int i = 1; i <= 10; ++i)
    {
        r.m_pnBidPrice[10 - i] = 1023 - i;
        r.m_pxBidVolume[10 - i] = 100 * i;
        r.m_pnAskPrice[i - 1] = 1023 + i;
        r.m_pxAskVolume[i - 1] = 200 * i;
    }
    r.m_nAvgBidPrice = 10100;
    r.m_xTotalBidVolume = 5000;
    r.m_nAvgAskPrice = 10400;
    r.m_xTotalAskVolume = 6000;
    r.m_xInnerVolume = 7000;
    r.m_xCurVolume = 300;
    r.m_cDirection = 1;
    r.m_nStrength = 55;
    r.m_pFlow[0].m_pdwCount1[1] = 17;
    r.m_pFlow[1].m_pxBuyVolume[3] = 900;
    return r;
}

} // namespace

// A damaged record's prices past the int range, once in the goods' units, are held at its
// ends instead of wrapping into nonsense of the other sign.
TEST_F(GoodsRecordTest, DynamicQuotePricesPastTheRangeAreHeldAtItsEnds)
{
    CGoods goods;
    goods.m_cMarket = 0;
    goods.m_dwCode = 600000; // price factor 10
    CDynamicQuote r = MakeRecord();
    // In 32 bits this price times 10 would wrap to 1426507738, which looks like a real price, and
    // the ask price below to -1474836480. The range must therefore be checked on a wider product,
    // before it is narrowed to int.
    r.m_nLast = 1001644233;
    r.m_nOpen = -1001644233;
    r.m_pnAskPrice[0] = 2000000000;
    goods.SetDynamicQuote(r, TRUE);
    EXPECT_EQ(goods.m_nLast, INT32_MAX);
    EXPECT_EQ(goods.m_nOpen, INT32_MIN);
    EXPECT_EQ(goods.m_pnPrice[9], INT32_MAX);
    // Limits apply to each field alone: the high of 1030 still becomes 10300 beside three fields
    // held at an end.
    EXPECT_EQ(goods.m_nHigh, 10 * MakeRecord().m_nHigh);
}

TEST_F(GoodsRecordTest, DynamicQuoteFillsTheBookUntilAnEmptyLevel)
{
    CGoods goods;
    goods.m_cMarket = 0;
    goods.m_dwCode = 600000; // price factor 10
    goods.m_nPreClose = 10150;
    // Slot 0 belongs to ask level 10. The new record stops its ask side at level 3, so this value
    // goes away only if the unused slots are cleared.
    goods.m_pnPrice[0] = 99999; // left from an earlier quote
    CDynamicQuote r = MakeRecord();
    // Levels 4 to 10 still have prices and volumes in the record. They must be dropped all the
    // same, because a side ends at its first empty level.
    r.m_pnAskPrice[2] = 0;       // ask level 3 empty
    r.m_pxBidVolume[10 - 7] = 0; // bid level 7 without volume

    goods.SetDynamicQuote(r, TRUE);
    EXPECT_EQ(goods.m_dwTime, 93015u);
    EXPECT_EQ(goods.m_nOpen, 10200);
    EXPECT_EQ(goods.m_nLast, 10230);
    EXPECT_EQ(goods.m_xVolume.GetValue(), 123400);
    EXPECT_EQ(goods.m_nTradeCount, 321);
    // Ask level 1 in slot 9, level 2 in slot 8, nothing beyond.
    EXPECT_EQ(goods.m_pnPrice[9], 10240);
    EXPECT_EQ(goods.m_pxVolume[9].GetValue(), 200);
    EXPECT_EQ(goods.m_pnPrice[8], 10250);
    for (int slot = 0; slot <= 7; ++slot)
    {
        EXPECT_EQ(goods.m_pnPrice[slot], 0) << slot;
        EXPECT_EQ(goods.m_pxVolume[slot].GetValue(), 0) << slot;
    }
    // Bid levels 1-6 in slots 10-15.
    EXPECT_EQ(goods.m_pnPrice[10], 10220);
    // Bid level i goes to slot 9 + i, so slot 15 is level 6: 1023 - 6 is 1017, times 10 is 10170.
    // Level 7 ended the side, which leaves slot 16 at 0.
    EXPECT_EQ(goods.m_pnPrice[15], 10170);
    EXPECT_EQ(goods.m_pxVolume[15].GetValue(), 600);
    EXPECT_EQ(goods.m_pnPrice[16], 0);
    // The earlier price falls back on the previous close; averages stay in stored units.
    EXPECT_EQ(goods.m_nEarlierPrice, 10150);
    EXPECT_EQ(goods.m_nAvgBidPrice, 10100);
    EXPECT_EQ(goods.m_xTotalAskVolume.GetValue(), 6000);
    EXPECT_EQ(goods.m_cStatus, 1);
    EXPECT_EQ(goods.m_nStrength, 55);
    EXPECT_EQ(goods.m_queue.m_pFlow[0].m_pdwCount1[1], 17u);
    EXPECT_EQ(goods.m_queue.m_pFlow[1].m_pxBuyVolume[3].GetValue(), 900);
    // The goods also keeps the record as received, so the last price here is 1023 and not the
    // scaled 10230.
    EXPECT_EQ(goods.m_dynamic.m_nLast, 1023);
}

TEST_F(GoodsRecordTest, DynamicQuoteLevelsByQuoteLevelAndMarket)
{
    CDynamicQuote r = MakeRecord();
    // A nonzero earlier price is scaled like the others, to 10000 for a factor of 10, and the
    // previous close is not used in its place.
    r.m_nEarlierPrice = 1000;

    CGoods fiveLevels;
    fiveLevels.m_cMarket = 0;
    fiveLevels.m_dwCode = 600000;
    // Quote level 1 limits the book to five levels a side, so ask levels take slots 9 down to 5
    // and bid levels 10 up to 14, though the record carries ten.
    fiveLevels.m_cQuoteLevel = 1;
    fiveLevels.SetDynamicQuote(r, TRUE);
    EXPECT_EQ(fiveLevels.m_pnPrice[5], 10280); // ask level 5
    EXPECT_EQ(fiveLevels.m_pnPrice[4], 0);
    EXPECT_EQ(fiveLevels.m_pnPrice[14], 10180); // bid level 5
    EXPECT_EQ(fiveLevels.m_pnPrice[15], 0);
    EXPECT_EQ(fiveLevels.m_nAvgBidPrice, 0); // averages need level-2 quotes
    EXPECT_EQ(fiveLevels.m_nEarlierPrice, 10000);

    CGoods withoutDepth;
    withoutDepth.m_cMarket = 0;
    withoutDepth.m_dwCode = 600000;
    withoutDepth.m_pnPrice[9] = 777;
    withoutDepth.SetDynamicQuote(r, FALSE);
    EXPECT_EQ(withoutDepth.m_pnPrice[9], 777); // the book stays as it was
    EXPECT_EQ(withoutDepth.m_nLast, 10230);

    CGoods future;
    future.m_cMarket = 4;
    future.m_dwCode = 1;
    // A strength left from before must be cleared to 0 for a future, not merely left alone.
    future.m_nStrength = 3;
    r.m_xOpenInterest = 4000;
    future.SetDynamicQuote(r, TRUE);
    EXPECT_EQ(future.m_nLast, 1023); // factor 1
    EXPECT_EQ(future.m_pnPrice[5], 1028);
    EXPECT_EQ(future.m_pnPrice[4], 0); // five levels for futures
    EXPECT_EQ(future.m_xOpenInterest.GetValue(), 4000);
    EXPECT_EQ(future.m_nStrength, 0); // futures stop before strength and order flow
    EXPECT_EQ(future.m_queue.m_pFlow[0].m_pdwCount1[1], 0u);

    CGoods index;
    index.m_cMarket = 0;
    index.m_dwCode = 1;
    // An index takes the averages even at quote level 1, where the share above did not, and its
    // book stays empty although depth is asked for.
    index.m_cQuoteLevel = 1;
    index.SetDynamicQuote(r, TRUE);
    EXPECT_EQ(index.m_pnPrice[9], 0); // no book for indexes
    EXPECT_EQ(index.m_nAvgBidPrice, 10100);
}

TEST_F(GoodsRecordTest, DynamicQuoteCallAuctionAndHongKong)
{
    CDynamicQuote r = MakeRecord();
    // During the call auction the first ask level carries the matched price and volume, which fill
    // both slots 9 and 10. Bid level 1 of the record, 1022 with volume 100, is not used, so slot
    // 10 holds 10300 and not 10220.
    r.m_cAuction = 1;
    r.m_pnAskPrice[0] = 1030;
    r.m_pxAskVolume[0] = 5000;
    r.m_pxAskVolume[1] = 0;
    r.m_pxBidVolume[8] = 700; // bid level 2

    CGoods goods;
    goods.m_cMarket = 1;
    goods.m_dwCode = 1;
    goods.SetDynamicQuote(r, TRUE);
    EXPECT_EQ(goods.m_pnPrice[9], 10300);
    EXPECT_EQ(goods.m_pnPrice[10], 10300);
    EXPECT_EQ(goods.m_pxVolume[9].GetValue(), 5000);
    EXPECT_EQ(goods.m_pxVolume[10].GetValue(), 5000);
    EXPECT_EQ(goods.m_pxVolume[11].GetValue(), 700); // unmatched on the bid side
    EXPECT_EQ(goods.m_pxVolume[8].GetValue(), 0);
    // The unmatched volume stands without a price: slot 11 has 700 in it but price 0.
    EXPECT_EQ(goods.m_pnPrice[11], 0);

    // The record still has 700 on the bid side. With both second levels filled the ask side is
    // taken, and slot 11 must lose the 700 of the previous call.
    r.m_pxAskVolume[1] = 800;
    goods.SetDynamicQuote(r, TRUE);
    EXPECT_EQ(goods.m_pxVolume[8].GetValue(), 800); // unmatched on the ask side
    EXPECT_EQ(goods.m_pxVolume[11].GetValue(), 0);

    // Market 3 gets one level a side, so slot 11 stays empty even though the record has ten. The
    // nominal price is scaled like a trade price, 3500 to 35000, while averages and strength are
    // not taken.
    CDynamicQuote hk = MakeRecord();
    hk.m_nNominalPrice = 3500;
    CGoods hkGoods;
    hkGoods.m_cMarket = 3;
    hkGoods.m_dwCode = 700;
    hkGoods.SetDynamicQuote(hk, TRUE);
    EXPECT_EQ(hkGoods.m_nNominalPrice, 35000);
    EXPECT_EQ(hkGoods.m_pnPrice[10], 10220);
    EXPECT_EQ(hkGoods.m_pnPrice[9], 10240);
    EXPECT_EQ(hkGoods.m_pnPrice[11], 0);
    EXPECT_EQ(hkGoods.m_nAvgBidPrice, 0);
    EXPECT_EQ(hkGoods.m_nStrength, 0);
}

// Prices at the edges of what a factor of 10 keeps inside the int range, and of the range.
const int kGoodsTestEdgePrices[] = {INT32_MAX / 10,
                                    INT32_MAX / 10 + 1,
                                    -(INT32_MAX / 10),
                                    -(INT32_MAX / 10) - 1,
                                    INT32_MAX,
                                    INT32_MIN,
                                    -5,
                                    0,
                                    INT32_MAX / 3 + 1};

// The book as the level-by-level rule makes it: every slot cleared, then each side's levels up
// to the first empty one (no price, or a volume not above 0) and within the goods' depth, each
// price scaled and held at the int range.
void BookByLevels(const CDynamicQuote& r, int nLevels, int nFactor, int* pnPrice, XInt32* pxVolume)
{
    // The product is formed in 64 bits and only then limited. With factor 10, 214748364 gives
    // 2147483640 and is kept, while 214748365 gives 2147483650 and is held at 2147483647. With
    // factor 3, 715827883 gives 2147483649 and is held too.
    const auto scaled = [nFactor](int p)
    {
        const INT64 x = INT64(p) * nFactor;
        return static_cast<int>(x > INT32_MAX ? INT32_MAX : x < INT32_MIN ? INT32_MIN : x);
    };
    for (int i = 0; i < 20; ++i)
    {
        pnPrice[i] = 0;
        pxVolume[i] = 0;
    }
    // Each side has its own loop because one may end before the other. Bid levels fill slots 10
    // upwards, ask levels slots 9 downwards, so the best prices meet in the middle of the 20
    // slots.
    for (int i = 1; i <= nLevels; ++i)
    {
        if (r.GetBidPrice(i) == 0 || r.GetBidVolume(i).GetValue() <= 0)
            break;
        pnPrice[9 + i] = scaled(r.GetBidPrice(i));
        pxVolume[9 + i] = r.GetBidVolume(i);
    }
    for (int i = 1; i <= nLevels; ++i)
    {
        if (r.GetAskPrice(i) == 0 || r.GetAskVolume(i).GetValue() <= 0)
            break;
        pnPrice[10 - i] = scaled(r.GetAskPrice(i));
        pxVolume[10 - i] = r.GetAskVolume(i);
    }
}

// Books of every shape: each side ending at every level in every way a level can be empty
// (including volume words whose value is 0 or below with an exponent set), prices at the edge
// of what a factor of 10 keeps inside the int range, for shares of ten and five levels, futures,
// and goods with a factor of their own; slots left from an earlier quote must not survive.
TEST_F(GoodsRecordTest, DynamicQuoteBookFollowsTheLevelByLevelRule)
{
    struct Case
    {
        int nMarket;
        DWORD dwCode;
        BYTE cQuoteLevel;
        int nPriceFactor; // the goods' own, 0 for none
        int nLevels;
        int nFactor;
    };
    // The rows with an own factor use the same share, whose factor would be 10: 1 and 3 show that
    // the own factor wins, and 10 shows that setting the usual value changes nothing.
    const Case cases[] = {
        {0, 600000, 2, 0, 10, 10},  {0, 600000, 1, 0, 5, 10}, {1, 2, 2, 0, 10, 10},
        {4, 1, 2, 0, 5, 1},         {0, 600000, 2, 1, 10, 1}, {0, 600000, 2, 3, 10, 3},
        {0, 600000, 2, 10, 10, 10}, {1, 150001, 2, 0, 10, 1},
    };
    // These are raw volume words, with an exponent in the top three bits and a signed value in the
    // 29 bits below. Testing the whole word against 0 would miss three of the four, so the decoded
    // value has to be looked at.
    const DWORD emptyVolumes[] = {0, 0x1FFFFFFF /* -1 */, 0x20000000 /* 0 x 16 */,
                                  0x30000000 /* below 0 with an exponent */};
    // The fixed seed repeats the same books on each run of a build, so the case number in a
    // failure message can be reproduced.
    std::mt19937 rng(73);
    for (const Case& c : cases)
        for (int n = 0; n < 600; ++n)
        {
            CDynamicQuote r = MakeRecord();
            for (int i = 1; i <= 10; ++i)
            {
                // Keeping the value part under 0x10000000 leaves its sign bit clear, so these
                // volumes are not negative, whatever exponent from 0 to 7 goes with them. Empty
                // levels are then placed on purpose below.
                r.m_pxBidVolume[10 - i].SetRawData(rng() % 0x10000000 | (rng() % 8) << 29);
                r.m_pxAskVolume[i - 1].SetRawData(rng() % 0x10000000 | (rng() % 8) << 29);
            }
            // Where each side ends (11: not at all) and how.
            for (bool bBid : {true, false})
            {
                const int nEnd = 1 + static_cast<int>(rng() % 11);
                if (nEnd > 10)
                    continue;
                int& price = bBid ? r.m_pnBidPrice[10 - nEnd] : r.m_pnAskPrice[nEnd - 1];
                XInt32& volume = bBid ? r.m_pxBidVolume[10 - nEnd] : r.m_pxAskVolume[nEnd - 1];
                // About a third of the endings clear the price and leave the volume; the others
                // keep the price and use one of the empty volume words.
                if (rng() % 3 == 0)
                    price = 0;
                else
                    volume.SetRawData(emptyVolumes[rng() % 4]);
            }
            // Every fourth book gets an edge price at a random level of one side. It may replace a
            // price cleared above, or be 0 and end the side earlier; the expected book is worked
            // out from the finished record, so both are covered.
            if (n % 4 == 1)
                (rng() % 2 ? r.m_pnBidPrice : r.m_pnAskPrice)[rng() % 10] =
                    kGoodsTestEdgePrices[rng() % std::size(kGoodsTestEdgePrices)];

            CGoods goods;
            goods.m_cMarket = static_cast<signed char>(c.nMarket);
            goods.m_dwCode = c.dwCode;
            goods.m_cQuoteLevel = c.cQuoteLevel;
            goods.m_nPriceFactor = c.nPriceFactor;
            // No slot starts at zero, so one that is neither written nor cleared by
            // SetDynamicQuote shows up in the comparison.
            for (int i = 0; i < 20; ++i)
            {
                goods.m_pnPrice[i] = 4321 + i;
                goods.m_pxVolume[i] = 99;
            }
            goods.SetDynamicQuote(r, TRUE);

            int pnPrice[20];
            XInt32 pxVolume[20];
            BookByLevels(r, c.nLevels, c.nFactor, pnPrice, pxVolume);
            for (int i = 0; i < 20; ++i)
            {
                ASSERT_EQ(pnPrice[i], goods.m_pnPrice[i])
                    << "slot " << i << ", goods " << c.nMarket << "/" << c.dwCode << ", case " << n;
                // Raw words are compared because different words can have equal values, such as 0
                // and 0x20000000, and the volume has to arrive unchanged.
                ASSERT_EQ(pxVolume[i].GetRawData(), goods.m_pxVolume[i].GetRawData())
                    << "slot " << i << ", goods " << c.nMarket << "/" << c.dwCode << ", case " << n;
            }
        }
}

// The trade fields as the field-by-field rule makes them: each price scaled to the goods' units
// and held at the int range, the earlier price falling back on the previous close, the book's
// totals only for goods that take them (ten levels, or an index), strength and order flow not for
// Hong Kong goods and futures; every other field as the record has it. Prices at every edge of
// what a factor of 10 keeps inside the int range, for each kind of goods and factor.
TEST_F(GoodsRecordTest, DynamicQuoteTradeFieldsFollowTheFieldByFieldRule)
{
    struct Case
    {
        int nMarket;
        DWORD dwCode;
        BYTE cQuoteLevel;
        int nPriceFactor; // the goods' own, 0 for none
        int nFactor;
        bool bTotals;
        bool bStrength;
    };
    // Shares need quote level 2 for the totals, while 0/1 and 2/1001 get them at level 1. Goods
    // 5/500001 follows the Hong Kong rule and gets neither totals nor strength, although IsIndex
    // accepts id 5500001.
    const Case cases[] = {
        {0, 600000, 2, 0, 10, true, true},  {0, 600000, 1, 0, 10, false, true},
        {0, 1, 1, 0, 1, true, true},        {2, 1001, 1, 0, 1, true, true},
        {4, 1, 2, 0, 1, false, false},      {3, 700, 2, 0, 10, false, false},
        {1, 150001, 2, 0, 1, true, true},   {0, 600000, 2, 3, 3, true, true},
        {0, 600000, 2, 10, 10, true, true}, {5, 500001, 2, 0, 1, false, false},
    };
    const auto scaled = [](int p, int f)
    {
        const INT64 x = INT64(p) * f;
        return static_cast<int>(x > INT32_MAX ? INT32_MAX : x < INT32_MIN ? INT32_MIN : x);
    };
    std::mt19937 rng(7301);
    for (const Case& c : cases)
        for (int n = 0; n < 400; ++n)
        {
            CDynamicQuote r = MakeRecord();
            int* const prices[] = {&r.m_nOpen, &r.m_nHigh, &r.m_nLow, &r.m_nLast,
                                   &r.m_nEarlierPrice};
            // About a third of the prices are edge values and the rest lie below 200000. Zero can
            // come up as well, which for the earlier price leads to the previous close.
            for (int* p : prices)
                *p = rng() % 3 == 0 ? kGoodsTestEdgePrices[rng() % std::size(kGoodsTestEdgePrices)]
                                    : static_cast<int>(rng() % 200000);
            XInt32* const words[] = {&r.m_xVolume,         &r.m_xAmount,         &r.m_xOpenInterest,
                                     &r.m_xTotalBidVolume, &r.m_xTotalAskVolume, &r.m_xInnerVolume,
                                     &r.m_xCurVolume,      &r.m_xCurOIChange};
            // Any bit pattern is allowed here, negative values included, because these words are
            // only passed on and never scaled.
            for (XInt32* x : words)
                x->SetRawData(static_cast<DWORD>(rng()));
            r.m_dwTradeCount = static_cast<DWORD>(rng());
            r.m_nAvgBidPrice = static_cast<int>(rng());
            r.m_nAvgAskPrice = static_cast<int>(rng());
            r.m_nStrength = static_cast<int>(rng());
            // The result runs from -1 to 2. The subtraction is unsigned, and the cast to signed
            // char turns the wrapped value back into -1.
            r.m_cDirection = static_cast<signed char>(rng() % 4 - 1);
            r.m_dwTime = 90000 + rng() % 60000;

            CGoods goods;
            goods.m_cMarket = static_cast<signed char>(c.nMarket);
            goods.m_dwCode = c.dwCode;
            goods.m_cQuoteLevel = c.cQuoteLevel;
            goods.m_nPriceFactor = c.nPriceFactor;
            // The previous close is already in the goods' units, so the fallback expects 12345
            // itself, whatever the factor.
            goods.m_nPreClose = 12345;
            goods.m_nStrength = 777;
            // Depth is asked for in every other case only. The expectations below do not look at
            // it, so trade fields and totals must come out the same with and without a book.
            goods.SetDynamicQuote(r, n % 2 == 0);

            const std::string where = "goods " + std::to_string(c.nMarket) + "/" +
                                      std::to_string(c.dwCode) + ", case " + std::to_string(n);
            const int f = c.nFactor;
            ASSERT_EQ(scaled(r.m_nOpen, f), goods.m_nOpen) << where;
            ASSERT_EQ(scaled(r.m_nHigh, f), goods.m_nHigh) << where;
            ASSERT_EQ(scaled(r.m_nLow, f), goods.m_nLow) << where;
            ASSERT_EQ(scaled(r.m_nLast, f), goods.m_nLast) << where;
            ASSERT_EQ(r.m_nEarlierPrice != 0 ? scaled(r.m_nEarlierPrice, f) : 12345,
                      goods.m_nEarlierPrice)
                << where;
            ASSERT_EQ(r.m_dwTime, goods.m_dwTime) << where;
            ASSERT_EQ(r.m_xVolume.GetRawData(), goods.m_xVolume.GetRawData()) << where;
            ASSERT_EQ(r.m_xAmount.GetRawData(), goods.m_xAmount.GetRawData()) << where;
            ASSERT_EQ(static_cast<int>(r.m_dwTradeCount), goods.m_nTradeCount) << where;
            ASSERT_EQ(r.m_xOpenInterest.GetRawData(), goods.m_xOpenInterest.GetRawData()) << where;
            ASSERT_EQ(c.bTotals ? r.m_nAvgBidPrice : 0, goods.m_nAvgBidPrice) << where;
            ASSERT_EQ(c.bTotals ? r.m_nAvgAskPrice : 0, goods.m_nAvgAskPrice) << where;
            ASSERT_EQ(c.bTotals ? r.m_xTotalBidVolume.GetRawData() : 0u,
                      goods.m_xTotalBidVolume.GetRawData())
                << where;
            ASSERT_EQ(c.bTotals ? r.m_xTotalAskVolume.GetRawData() : 0u,
                      goods.m_xTotalAskVolume.GetRawData())
                << where;
            ASSERT_EQ(r.m_xInnerVolume.GetRawData(), goods.m_xInnerVolume.GetRawData()) << where;
            ASSERT_EQ(r.m_xCurVolume.GetRawData(), goods.m_xCurVolume.GetRawData()) << where;
            ASSERT_EQ(r.m_xCurOIChange.GetRawData(), goods.m_xCurOIChange.GetRawData()) << where;
            ASSERT_EQ(r.m_cDirection, goods.m_cStatus) << where;
            ASSERT_EQ(c.bStrength ? r.m_nStrength : 0, goods.m_nStrength) << where;
            // Comparing all bytes shows that the kept record is the one passed in, with no price
            // scaled or limited in it.
            ASSERT_EQ(0, std::memcmp(&r, &goods.m_dynamic, sizeof r)) << where;
        }
}

// A row holds the goods' record exactly while both carry the same stamp, so no two records set
// anywhere may ever be given the same one, also when threads set records at the same time.
TEST_F(GoodsRecordTest, DynamicStampsNeverRepeatAcrossThreads)
{
    constexpr int kThreads = 4;
    constexpr int kRecords = 70000; // more than a thread takes from the count at a time
    // The outer vector has its full size before the threads start and each thread appends only to
    // its own entry, so no lock is needed.
    std::vector<std::vector<UINT64>> stamps(kThreads);
    {
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back(
                [&stamps, t]
                {
                    CGoods goods;
                    goods.m_cMarket = 0;
                    goods.m_dwCode = 600000 + static_cast<DWORD>(t);
                    const CDynamicQuote r = MakeRecord();
                    stamps[t].reserve(kRecords);
                    for (int i = 0; i < kRecords; ++i)
                    {
                        // The same record is set each time, yet every call must give a new stamp:
                        // a stamp marks the act of setting, not the contents.
                        goods.SetDynamicQuote(r, TRUE);
                        stamps[t].push_back(goods.m_nDynamicStamp);
                    }
                });
        // The threads have to finish before their vectors are read, and a std::thread destroyed
        // while still joinable would end the program.
        for (std::thread& thread : threads)
            thread.join();
    }
    std::vector<UINT64> all;
    for (const std::vector<UINT64>& v : stamps)
        all.insert(all.end(), v.begin(), v.end());
    // A stamp of 0 must not be given to any record that was set.
    EXPECT_EQ(std::count(all.begin(), all.end(), UINT64(0)), 0);
    // Sorting brings equal stamps side by side, so one pass over neighbours finds a repeat among
    // all 280000, whichever threads they came from.
    std::sort(all.begin(), all.end());
    EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end());
}

TEST_F(GoodsRecordTest, SetQuoteFieldByFieldId)
{
    CGoods goods;
    // Each value carries its own id, so a value that lands in the wrong field can be recognised:
    // 1004 in the last price means that id 4 went there.
    for (int id = 0; id <= 16; ++id)
        goods.SetQuoteField(id, 1000 + id);
    EXPECT_EQ(goods.m_nPreClose, 1000);
    EXPECT_EQ(goods.m_nLast, 1004);
    EXPECT_EQ(goods.m_nTradeCount, 1005);
    EXPECT_EQ(goods.m_nLimitUp, 1008);
    EXPECT_EQ(goods.m_nClose2, 1010);
    EXPECT_EQ(goods.m_nClose5, 1012);
    EXPECT_EQ(goods.m_nStrength, 1013);
    EXPECT_EQ(goods.m_nEarlierPrice, 1014);
    EXPECT_EQ(goods.m_nNominalPrice, 1015);
    EXPECT_EQ(goods.m_nSettle, 0); // 16 is not a quote field here
}

// ---------------------------------------------------------------------------------------------
// Pinyin initials

TEST_F(GoodsRecordTest, InitialsFromTableListsAndPolyphonicCharacters)
{
    // HZ gives characters beyond the table (鑫 is outside the first GB2312 level); DYZ adds a
    // second initial to polyphonic characters.
    testsupport::WriteFileBytes(m_app.path() / "HZ.dat", "Q\nX鑫\r\nX鑫\nL珑\n");
    testsupport::WriteFileBytes(m_app.path() / "DYZ.dat", "H行\nZ长\nC长\n");
    GetGoodsTable()->LoadHZ((m_app.path() / "HZ.dat").string().c_str());
    GetGoodsTable()->LoadDYZ((m_app.path() / "DYZ.dat").string().c_str());
    // Each of the four lines counts as an entry, including the one with a letter alone and the
    // repeated one, and both line endings are accepted.
    EXPECT_EQ(GetGoodsTable()->GetHZList().GetSize(), 4);

    struct Case
    {
        const char* pszName;
        std::vector<std::string> expected;
    };
    // Each further reading repeats the list so far: 行 gives X and H, then 长 gives XC, HC, and
    // after them XZ, HZ. Its C is also listed in DYZ but adds no second copy. Full-width and small
    // letters become plain capitals, the star is dropped, and an empty name still gives one empty
    // entry.
    const Case cases[] = {
        {"鑫河材料", {"XHCL"}},
        {"万川Ａ", {"WCA"}},
        {"长林电力", {"CLDL", "ZLDL"}},
        {"行长", {"XC", "HC", "XZ", "HZ"}},
        {"*ST长a1", {"STCA1", "STZA1"}},
        {"ABCDEFG\xB0", {"ABCDEFG"}}, // a lead byte in the last position
        {"\x81\x40Z", {"Z"}},         // a character nobody lists
        {"", {""}},
    };
    for (const Case& c : cases)
    {
        CGoods goods;
        SetName(goods, c.pszName);
        goods.BuildInitials();
        EXPECT_EQ(Initials(goods), c.expected) << c.pszName;
    }
}

TEST_F(GoodsRecordTest, InitialsFromTheShippedLists)
{
    GetGoodsTable()->LoadHZ((DataDatFolder() + "HZ.dat").c_str());
    GetGoodsTable()->LoadDYZ((DataDatFolder() + "DYZ.dat").c_str());
    // A list that failed to load stops the test here, before the names below could fail for a less
    // obvious reason.
    ASSERT_GT(GetGoodsTable()->GetHZList().GetSize(), 20);
    ASSERT_GT(GetGoodsTable()->GetDYZList().GetSize(), 20);
    struct Case
    {
        const char* pszName;
        std::vector<std::string> expected;
    };
    // The order is part of the check: the reading from the table comes first, so 行 gives X before
    // H and 重 gives Z before C.
    const Case cases[] = {
        {"平远银行", {"PYYX", "PYYH"}},
        {"重山啤酒", {"ZSPJ", "CSPJ"}},
        {"鑫河材料", {"XHCL"}},
        {"贵林酒业", {"GLJY"}},
        {"万川Ａ", {"WCA"}},
    };
    for (const Case& c : cases)
    {
        CGoods goods;
        SetName(goods, c.pszName);
        goods.BuildInitials();
        EXPECT_EQ(Initials(goods), c.expected) << c.pszName;
    }
}

// ---------------------------------------------------------------------------------------------
// Order

TEST_F(GoodsRecordTest, CompareByFieldThenDefaultOrder)
{
    CGoods a, b;
    a.m_cMarket = 0;
    a.m_dwCode = 600000;
    b.m_cMarket = 1;
    b.m_dwCode = 1;
    // Default order: rank unsigned (so -1 last), then market, then code.
    EXPECT_EQ(a.Compare(b, -1, 1), -1);
    EXPECT_EQ(a.Compare(b, -1, -1), 1);
    // A direction of 0 sorts like 1, so only a negative direction reverses the result.
    EXPECT_EQ(a.Compare(b, 0, 0), -1);
    // The other goods still has rank -1, which as an unsigned number is 4294967295, so rank 5
    // comes before it.
    a.m_nRank = 5;
    EXPECT_EQ(a.Compare(b, -1, 1), -1);
    b.m_nRank = 3;
    EXPECT_EQ(a.Compare(b, -1, 1), 1);
    // Equal ranks leave market and code to settle the ties in the field comparisons below.
    b.m_nRank = 5;
    EXPECT_EQ(a.Compare(a, -1, 1), 0);

    // A field value first, ties fall through to the default order.
    a.m_nLast = 1000;
    b.m_nLast = 2000;
    EXPECT_EQ(a.Compare(b, 4, 1), -1);
    EXPECT_EQ(a.Compare(b, 4, -1), 1);
    b.m_nLast = 1000;
    EXPECT_EQ(a.Compare(b, 4, -1), 1); // market 0 before 1, reversed

    // Grades compare as signed numbers, unlike the rank: -2 comes before 1.
    a.m_nGrade = -2;
    b.m_nGrade = 1;
    EXPECT_EQ(a.Compare(b, -8008, 1), -1);
    a.m_strEnglishName = "ZZ";
    b.m_strEnglishName = "AB";
    EXPECT_EQ(a.Compare(b, -701, 1), 1);
}

// ---------------------------------------------------------------------------------------------
// Per-goods parameter file

TEST_F(GoodsRecordTest, ParameterFileLivesUnderTheNumericMarketAndCode)
{
    CGoods* pGoods = GetGoodsTable()->GetGoods(600036, TRUE);
    // A name from the server never reaches the path.
    SetName(*pGoods, "..\\..\\x");
    EXPECT_EQ(std::string(pGoods->GetToolParamPath()),
              std::string(GetAppPath()) + "Self\\shase\\Tool\\600036.par");

    // The first user loads the file. There is none yet, so the list starts empty and that is no
    // error.
    pGoods->AddRefToolParam();
    EXPECT_EQ(pGoods->m_arrParam.GetSize(), 0);
    CParamValue value;
    value.m_nID = 3;
    value.m_strIndName = "MACD";
    value.m_strParamName = "SHORT";
    value.m_nDataType = 4;
    value.m_nPeriod = 1;
    value.m_dValue = 12.5;
    pGoods->m_arrParam.Add(value);
    // Reading again here would replace the value just added, which is not on disk yet.
    pGoods->AddRefToolParam(); // a second user: nothing is read again
    EXPECT_EQ(pGoods->m_arrParam.GetSize(), 1);
    // One user is left after this call, so nothing is written; the next release brings the count
    // to 0 and saves the list.
    pGoods->ReleaseToolParam();
    EXPECT_FALSE(std::filesystem::exists(m_app.path() / "Self" / "shase" / "Tool" / "600036.par"));
    pGoods->ReleaseToolParam();
    EXPECT_EQ(pGoods->m_nParamUse, 0);
    ASSERT_TRUE(std::filesystem::exists(m_app.path() / "Self" / "shase" / "Tool" / "600036.par"));

    // With the list emptied in memory, the value found after the next AddRefToolParam can only
    // have come from the file.
    pGoods->m_arrParam.RemoveAll();
    pGoods->AddRefToolParam();
    ASSERT_EQ(pGoods->m_arrParam.GetSize(), 1);
    EXPECT_EQ(pGoods->m_arrParam[0], value);
    // The number is checked by itself, so the test does not depend on the equality of CParamValue
    // taking it into account.
    EXPECT_DOUBLE_EQ(pGoods->m_arrParam[0].m_dValue, 12.5);
    pGoods->ReleaseToolParam();
}

TEST_F(GoodsRecordTest, ParameterFileReadingKeepsWhatWasReadAndRejectsOtherHeaders)
{
    const std::string path = (m_app.path() / "p.par").string();
    CSortArray<CParamValue> list;
    for (int i = 0; i < 3; ++i)
    {
        CParamValue v;
        // The ids 0 to 2 keep the three entries distinct in the sorted list.
        v.m_nID = static_cast<short>(i);
        v.m_strIndName = "KDJ";
        v.m_dValue = i;
        list.Add(v);
    }
    ASSERT_TRUE(WriteParamFile(path.c_str(), list));
    std::string bytes = testsupport::ReadFileBytes(path);

    CSortArray<CParamValue> back;
    const std::filesystem::path kept = path + ".damaged";
    EXPECT_EQ(ReadParamFile(path.c_str(), back), 3);
    EXPECT_FALSE(std::filesystem::exists(kept));

    // A file that does not read whole keeps what was read, and its bytes are kept beside it
    // before a save can replace them.
    std::string other = bytes;
    // Changing one letter makes the header unknown while the length and all the records stay
    // intact.
    other[other.find("v3.00")] = 'x';
    std::string negative = bytes;
    const int32_t nNegative = -4;
    // The record count is the four bytes right after the five characters of "v3.00". memcpy is
    // used because that place need not be aligned for an int.
    std::memcpy(negative.data() + bytes.find("v3.00") + 5, &nNegative, 4);
    const struct
    {
        const char* what;
        std::string bytes;
        int read;
        bool kept;
    } cases[] = {
        {"whole", bytes, 3, false},
        {"cut inside the third record", bytes.substr(0, bytes.size() - 3), 2, true},
        {"another header", other, 0, true},
        {"negative count", negative, 0, true},
        {"empty", std::string(), 0, false},
    };
    for (const auto& c : cases)
    {
        // A copy left by the previous row would make the check for its existence pass or fail
        // wrongly.
        std::filesystem::remove(kept);
        testsupport::WriteFileBytes(path, c.bytes);
        EXPECT_EQ(ReadParamFile(path.c_str(), back), c.read) << c.what;
        ASSERT_EQ(std::filesystem::exists(kept), c.kept) << c.what;
        if (c.kept)
        {
            EXPECT_TRUE(testsupport::ReadFileBytes(kept) == c.bytes) << c.what;
            // Saving what could be read replaces the damaged file, and the copy beside it must
            // still hold the original bytes afterwards.
            ASSERT_TRUE(WriteParamFile(path.c_str(), back)) << c.what;
            EXPECT_TRUE(testsupport::ReadFileBytes(kept) == c.bytes) << c.what;
        }
    }
    // A missing file reads as 0 records and leaves no copy behind, the same as an empty one.
    EXPECT_EQ(ReadParamFile((m_app.path() / "missing.par").string().c_str(), back), 0);
    EXPECT_FALSE(std::filesystem::exists(m_app.path() / "missing.par.damaged"));
}
