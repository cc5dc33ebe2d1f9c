// Titles and display kinds of the field ids, and the market scales on a goods id.
#include "core/goods/Fields.h"
#include "core/goods/Goods.h"
#include "core/goods/GoodsID.h"

#include <gtest/gtest.h>

#include <string>

// Title and kind are looked up separately, so a field may have a kind without a title, as 101 and
// 601 do. Ids that name no field, such as 14 or 508, give an empty title and kind 62.
TEST(FieldsTest, TitlesAndKinds)
{
    struct Case
    {
        int nFieldID;
        const char* pszTitle;
        WORD wKind;
    };
    // Many rows sit at the edges of id ranges, where an off-by-one would show: 120 still has kind
    // 1 while 121 falls to 62, and 1006 has kind 23 while 1007 has 24. From 1000 on, an id is 1000
    // plus a fundamentals item number, so 1037 carries the title of item 37.
    const Case cases[] = {
        {0, "昨收", 1},
        {4, "最新价", 1},
        {5, "笔数", 31},
        {8, "涨停", 1},
        {10, "收盘", 1},
        {11, "", 62},
        {12, "", 62},
        {13, "强弱", 5},
        {14, "", 62},
        {17, "前结算", 1},
        {18, "", 62},
        {101, "", 1},
        {120, "", 1},
        {121, "", 62},
        {500, "成交量", 2},
        {501, "成交额", 3},
        {505, "流通股", 2},
        {506, "内盘", 10},
        {507, "现手", 4},
        {508, "", 62},
        {509, "", 62},
        {510, "", 62},
        {513, "日增仓", 35},
        {520, "样本数量", 14},
        {521, "样本均价", 44},
        {522, "平均股本", 41},
        {523, "总市值", 43},
        {524, "占比%", 16},
        {525, "静态市盈率", 45},
        {526, "级别", 14},
        {601, "", 30},
        {620, "", 30},
        {-1, "名称", 0},
        {-2, "代码", 18},
        {-701, "英文简称", 0},
        {-704, "所属行业", 0},
        {-705, "开平", 62},
        {-101, "均价", 1},
        {-102, "", 62},
        {-121, "", 5},
        {-122, "基差", 5},
        {-140, "涨跌幅", 6},
        {-145, "振幅", 6},
        {-151, "基差%", 6},
        {-152, "主力强买", 14},
        {-153, "Marlune线", 37},
        {-160, "量比", 9},
        {-161, "市盈率", 15},
        {-163, "5日换手", 16},
        {-167, "大单比率", 36},
        {-180, "委比", 7},
        {-201, "上涨", 12},
        {-202, "下跌", 13},
        {-203, "平盘", 14},
        {-204, "", 34},
        {-303, "每股净资", 21},
        {-500, "外盘", 11},
        {-501, "每笔均量", 32},
        {-502, "委差", 8},
        {-601, "总市值", 22},
        {-602, "流通市值", 22},
        {-8000, "公司运营", 53},
        {-8007, "行业走势", 53},
        {-8008, "评级", 54},
        {-9995, "备注", 52},
        {-9997, "预警", 51},
        {-9999, "", 62},
        {1000, "总股本", 23},
        {1006, "职工股", 23},
        {1007, "总资产", 24},
        {1014, "资本公积金", 24},
        {1015, "每股公积金", 21},
        {1016, "股东权益", 24},
        {1017, "主营收入", 25},
        {1027, "未分配利润", 25},
        {1028, "每股未分配", 21},
        {1031, "调整净资产", 21},
        {1032, "股东权益比", 16},
        {1033, "净资收益率", 16},
        {1034, "限售A 股", 23},
        {1037, "户均持股", 23},
        {1038, "名称", 20},
        {1102, "代码", 20},
        {1103, "报告日期", 26},
        {1200, "名称", 20},
    };
    for (const Case& c : cases)
    {
        // Wrapping the title in std::string makes the comparison go by content; two plain
        // character pointers would be compared by address.
        EXPECT_EQ(std::string(GetFieldName(c.nFieldID).GetString()), c.pszTitle) << c.nFieldID;
        EXPECT_EQ(GetFieldFormatType(c.nFieldID), c.wKind) << c.nFieldID;
    }
}

// A goods id is the market number times 1000000 plus the code, so 1399001 is code 399001 in market
// 1. The scales depend on both parts: 1 and 600000 share a market but have volume units of 1 and
// 100.
TEST(FieldsTest, MarketScalesOnAGoodsId)
{
    struct Case
    {
        DWORD dwGoodsID;
        int nDivisor;
        int nValueUnit;
        int nVolumeUnit;
        int nFormatMode;
        // Written as hours and minutes in one number, so 1515 is 15:15.
        int nCloseTime;
    };
    const Case cases[] = {
        {600000, 1000, 1000, 100, 0, 1500},  // Shanghai A share
        {1, 1000, 1000, 1, 0, 1500},         // Shanghai index
        {10107, 1000, 1000, 1, 0, 1500},     // Shanghai bond
        {510050, 1000, 1000, 100, 1, 1500},  // Shanghai fund: three decimals
        {900901, 1000, 1000, 100, 1, 1500},  // Shanghai B share
        {1000001, 1000, 1000, 100, 0, 1500}, // Shenzhen A share
        {1399001, 1000, 1000, 1, 0, 1500},   // Shenzhen index
        {1110001, 1000, 1000, 1, 1, 1500},   // Shenzhen bond
        {1030001, 1000, 1000, 100, 1, 1500}, // Shenzhen warrant
        {2001001, 1000, 1000, 100, 0, 1500}, // block index
        {3000700, 1000, 1000, 100, 0, 1600}, // Hong Kong
        {4000001, 10, 1, 1, 2, 1515},        // index future
        {5500001, 1000, 1000, 1, 1, 1500},   // Hong Kong index
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(GetPriceDivisor(c.dwGoodsID), c.nDivisor) << c.dwGoodsID;
        EXPECT_EQ(GetValueUnit(c.dwGoodsID), c.nValueUnit) << c.dwGoodsID;
        EXPECT_EQ(GetVolumeUnit(c.dwGoodsID), c.nVolumeUnit) << c.dwGoodsID;
        EXPECT_EQ(GetPriceFormatMode(c.dwGoodsID), c.nFormatMode) << c.dwGoodsID;
        EXPECT_EQ(GetMarketCloseTime(c.dwGoodsID), c.nCloseTime) << c.dwGoodsID;
    }

    // The methods of CGoods take the id from market and code, so setting those two is enough. The
    // results must agree with the row for 4000001 above.
    CGoods future;
    future.m_cMarket = MARKET_IF;
    future.m_dwCode = 1;
    EXPECT_EQ(future.GetPriceDivisor(), 10);
    EXPECT_EQ(future.GetValueUnit(), 1);
}

TEST(FieldsTest, VolumeToHandsAndBlockIndexCodes)
{
    // Half a hand rounds up, by adding 50 before dividing by 100: 149 gives 199 / 100 = 1, 150
    // gives 200 / 100 = 2, and 49 gives 99 / 100 = 0.
    EXPECT_EQ(VolumeToHands(600000, 149), 1);
    EXPECT_EQ(VolumeToHands(600000, 150), 2);
    EXPECT_EQ(VolumeToHands(600000, 49), 0);
    // This volume needs more than 32 bits, so a narrower intermediate value would lose it. The
    // cast comes before the shift for the same reason.
    EXPECT_EQ(VolumeToHands(600000, INT64(1) << 50), ((INT64(1) << 50) + 50) / 100);
    EXPECT_EQ(VolumeToHands(1, 149), 149);       // index
    EXPECT_EQ(VolumeToHands(4000001, 149), 149); // future

    // Block indexes run from 2001000 to 2003999, both ends included.
    for (DWORD id : {2001000u, 2001999u, 2002500u, 2003999u})
        EXPECT_TRUE(IsBlockIndexCode(id)) << id;
    // Besides the neighbours of the range, a bare code (2001) and a similar code in another market
    // (1001001) must fail, so the market part counts as well.
    for (DWORD id : {2000999u, 2004000u, 2001u, 1001001u})
        EXPECT_FALSE(IsBlockIndexCode(id)) << id;
}
