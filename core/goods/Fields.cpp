/*
 * Answers three questions about a field id: its column title, its display kind and its value as a
 * real number. Titles and kinds come from one table searched by id, while fundamentals ids and the
 * order-book ranges are worked out in code before the table is asked. The conversion to a real
 * number does not use the table: it picks the divisor from the id alone.
 */
#include "core/goods/Fields.h"

#include "core/goods/GoodsID.h"
#include "core/goods/GoodsJBM.h"

namespace
{

// One row of the table below. The id is the only key: two rows may share a title and differ in
// kind, as the two 总市值 rows do with 43 and 22.
struct FieldInfo
{
    short nID;
    const char* pszTitle; // null: no column title
    WORD wKind;
};

// Every id below 1000 that has a title or a kind of its own. The order-book slots are ranges
// and handled in code; any id missing here has no title and kind 62.
const FieldInfo kFields[] = {
    {FIELD_PRECLOSE, "昨收", 1},
    {FIELD_OPEN, "开盘", 1},
    {FIELD_HIGH, "最高", 1},
    {FIELD_LOW, "最低", 1},
    {FIELD_LAST, "最新价", 1},
    {FIELD_TRADECOUNT, "笔数", 31},
    {FIELD_AVGBIDPRICE, "均买价", 1},
    {FIELD_AVGASKPRICE, "均卖价", 1},
    {FIELD_LIMITUP, "涨停", 1},
    {FIELD_LIMITDOWN, "跌停", 1},
    {FIELD_CLOSE2, "收盘", 1},
    {FIELD_STRENGTH, "强弱", 5},
    {FIELD_NOMINALPRICE, "按盘", 1},
    {FIELD_SETTLE, "结算价", 1},
    {FIELD_PRESETTLE, "前结算", 1},

    {FIELD_VOLUME, "成交量", 2},
    {FIELD_AMOUNT, "成交额", 3},
    {FIELD_TOTALBIDVOLUME, "总买量", 30},
    {FIELD_TOTALASKVOLUME, "总卖量", 30},
    {FIELD_TOTALSHARES, "总股本", 2},
    {FIELD_FLOATSHARES, "流通股", 2},
    {FIELD_INNERVOLUME, "内盘", 10},
    {FIELD_CURVOLUME, "现手", 4},
    {FIELD_OPENINTEREST, "持仓量", 35},
    {FIELD_CUROICHANGE, "现增仓", 35},
    {FIELD_DAYOICHANGE, "日增仓", 35},
    {FIELD_BLOCKSAMPLES, "样本数量", 14},
    {FIELD_BLOCKAVGPRICE, "样本均价", 44},
    {FIELD_BLOCKAVGSHARES, "平均股本", 41},
    {FIELD_BLOCKMARKETVALUE, "总市值", 43},
    {FIELD_BLOCKSHARE, "占比%", 16},
    {FIELD_BLOCKPE, "静态市盈率", 45},
    {FIELD_RANK, "级别", 14},

    {FIELD_NAME, "名称", 0},
    {FIELD_CODE, "代码", 18},
    {FIELD_ENGLISHNAME, "英文简称", 0},
    {FIELD_PREFIX, "前缀", 0},
    {FIELD_TRADESTATE, "交易状态", 0},
    {FIELD_INDUSTRY, "所属行业", 0},
    {FIELD_TRADENATURE, "开平", 62},

    {FIELD_AVGPRICE, "均价", 1},
    {FIELD_CHANGE, "涨跌额", 5},
    {FIELD_SPEEDCHANGE, nullptr, 5},
    {FIELD_BASIS, "基差", 5},
    {FIELD_CHANGEPCT, "涨跌幅", 6},
    {FIELD_SPEED, "涨速", 6},
    {FIELD_CHANGE5, "5日涨跌", 6},
    {FIELD_CHANGEWEEK, "周涨跌", 6},
    {FIELD_CHANGEPREV, "昨涨跌", 6},
    {FIELD_AMPLITUDE, "振幅", 6},
    {FIELD_CHANGE10, "10日涨跌", 6},
    {FIELD_CHANGE20, "20日涨跌", 6},
    {FIELD_ADDDAYS5, "5日增仓", 14},
    {FIELD_ADDDAYS10, "10日增仓", 14},
    {FIELD_ADDDAYS20, "20日增仓", 14},
    {FIELD_BASISPCT, "基差%", 6},
    {FIELD_MAINSTREAK, "主力强买", 14},
    {FIELD_TRADELINE, "Marlune线", 37},
    {FIELD_VOLUMERATIO, "量比", 9},
    {FIELD_PE, "市盈率", 15},
    {FIELD_TURNOVER, "换手率", 16},
    {FIELD_TURNOVER5, "5日换手", 16},
    {FIELD_PB, "市净率", 15},
    {FIELD_MAINNET, "主力净买", 33},
    {FIELD_MAINNET5, "5日净买", 33},
    {FIELD_BIGORDERRATIO, "大单比率", 36},
    {FIELD_ORDERRATIO, "委比", 7},
    {FIELD_RISECOUNT, "上涨", 12},
    {FIELD_FALLCOUNT, "下跌", 13},
    {FIELD_FLATCOUNT, "平盘", 14},
    {FIELD_RISEFALLCOUNT, nullptr, 34},
    {FIELD_EPS, "每股收益", 21},
    {FIELD_RESERVEPS, "每股公积", 21},
    {FIELD_NAPS, "每股净资", 21},
    {FIELD_OUTERVOLUME, "外盘", 11},
    {FIELD_VOLUMEPERTRADE, "每笔均量", 32},
    {FIELD_ORDERDIFF, "委差", 8},
    {FIELD_MARKETVALUE, "总市值", 22},
    {FIELD_FLOATVALUE, "流通市值", 22},

    {FIELD_SCORE_FIRST, "公司运营", 53},
    {FIELD_SCORE_NEWS, "消息测评", 53},
    {FIELD_SCORE_INDUSTRY, "行业背景", 53},
    {FIELD_SCORE_MAINFORCE, "主力动向", 53},
    {FIELD_SCORE_OVERALL, "综评", 53},
    {FIELD_SCORE_QUALITY, "质地分", 53},
    {FIELD_SCORE_TREND, "走势分", 53},
    {FIELD_SCORE_LAST, "行业走势", 53},
    {FIELD_GRADE, "评级", 54},

    {FIELD_NOTES, "备注", 52},
    {FIELD_ALARM, "预警", 51},
};

// Scans the table from the top and returns the first row with the id, or null if there is none.
// The pointer leads into the constant table, so it stays valid and is not to be freed.
const FieldInfo* FindField(int nFieldID)
{
    for (const FieldInfo& info : kFields)
    {
        if (info.nID == nFieldID)
            return &info;
    }
    return nullptr;
}

// Display kind of a fundamentals id (1000 upward).
WORD FinanceFormatType(int nFieldID)
{
    // Position among the finance items, counted from 0; the tests below rely on their order, each
    // one taking what the earlier ones left.
    const int n = nFieldID - FIELD_FINANCE_FIRST;
    // The report date lies far past the finance items (n = 103), so it has to be caught before the
    // range test would give it 20.
    if (nFieldID == FIELD_JBM_DATE)
        return 26;
    // Ids past the last finance item end here, the record's goods id among them (1102, n = 102).
    if (n < 0 || n > 37)
        return 20;
    if (n <= 6 || n >= 34)
        return 23;
    // Item 15 sits inside the range of the next test and must be picked out before it.
    if (n == 15 || (n >= 28 && n <= 31))
        return 21;
    // What is left here is 7 to 14 and 16.
    if (n <= 16)
        return 24;
    // Items 17 to 27.
    if (n <= 27)
        return 25;
    return 16; // 32, 33
}

} // namespace

CString GetFieldName(int nFieldID)
{
    // The finance titles are kept elsewhere under positions from 0, so id 1003 asks for title 3.
    if (nFieldID >= FIELD_FINANCE_FIRST)
        return GetFinanceFieldName(nFieldID - FIELD_FINANCE_FIRST);
    const FieldInfo* pInfo = FindField(nFieldID);
    // An unknown id and a row without a title both give an empty string, and so do the order-book
    // slots, which have no row.
    return (pInfo && pInfo->pszTitle) ? CString(pInfo->pszTitle) : CString();
}

WORD GetFieldFormatType(int nFieldID)
{
    if (nFieldID >= FIELD_FINANCE_FIRST)
        return FinanceFormatType(nFieldID);
    // Both ends belong to the range: the twenty price slots 101 to 120 share the kind of the other
    // prices.
    if (nFieldID >= FIELD_BOOKPRICE_FIRST && nFieldID <= FIELD_BOOKPRICE_LAST)
        return 1;
    if (nFieldID >= FIELD_BOOKVOLUME_FIRST && nFieldID <= FIELD_BOOKVOLUME_LAST)
        return 30;
    const FieldInfo* pInfo = FindField(nFieldID);
    // A row with a null title still supplies its kind; 62 stands in only when the id has no row.
    return pInfo ? pInfo->wKind : 62;
}

double FieldValueToDouble(int nFieldID, DWORD dwGoodsID, INT64 nValue)
{
    // The id alone decides the scale, not the display kind, so a new field that needs dividing
    // must be added to one of the two groups.
    switch (nFieldID)
    {
    case FIELD_PRECLOSE:
    case FIELD_OPEN:
    case FIELD_HIGH:
    case FIELD_LOW:
    case FIELD_LAST:
    case FIELD_AVGBIDPRICE:
    case FIELD_AVGASKPRICE:
    case FIELD_NOMINALPRICE:
    case FIELD_AVGPRICE:
    case FIELD_CHANGE:
    case FIELD_SPEEDCHANGE:
        // The cast comes before the division, so the fraction is kept: with a divisor of 1000,
        // 12340 becomes 12.34.
        return static_cast<double>(nValue) / GetPriceDivisor(dwGoodsID);
    // Percentages and plain ratios are both held in hundredths, so 123 becomes 1.23 whatever the
    // goods.
    case FIELD_CHANGEPCT:
    case FIELD_SPEED: // hundredths of a percent like its neighbours
    case FIELD_CHANGE5:
    case FIELD_CHANGEWEEK:
    case FIELD_CHANGEPREV:
    case FIELD_AMPLITUDE:
    case FIELD_CHANGE10:
    case FIELD_CHANGE20:
    case FIELD_VOLUMERATIO:
    case FIELD_PE:
    case FIELD_TURNOVER:
    case FIELD_TURNOVER5:
    case FIELD_PB:
    case FIELD_ORDERRATIO:
        return static_cast<double>(nValue) / 100;
    default:
        break;
    }
    // Only the five best levels of each side count as prices here.
    if (nFieldID >= FIELD_BOOKPRICE_FIRST + 5 && nFieldID <= FIELD_BOOKPRICE_LAST - 5)
        return static_cast<double>(nValue) / GetPriceDivisor(dwGoodsID);
    // Counts, volumes, amounts and every id not handled above come back as the same number; a
    // double holds whole numbers exactly only up to 2 to the power 53.
    return static_cast<double>(nValue);
}
