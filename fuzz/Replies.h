#pragma once
// The requests of the reply-reader target, shared with the seed writer so that seeds name the
// request they were made for.
#include "core/goods/Data.h"
#include "platform/win/base/WinDef.h"

#include <iterator>

namespace fuzzreplies
{

enum class Kind : int
{
    CheckUpdate,
    Clock,
    DoctorInfo,
    Doctor,
    DoctorScores,
    DoctorHQ,
    DoctorSynGroup,
    Grid,
    XGGrid,
    GroupRelate,
    TestSpeed,
    L2Login,
    Login,
    MultiGrid,
    GoodsTable,
    Dividends,
    Fundamentals,
    BlockGroups,
    BlockNames,
    DoctorIndustries,
    Update,
    Value,
    HisMinute,
    // Series of a goods (SeriesOf).
    Minute,
    MinuteBars,
    DayBars,
    MultiHisMinute,
    Trades,
    Ticks,
    Orders,
    PriceVolume,
    OrderQueue,
    LongDay,
    LongMin1,
    LongMin5,
    Review,
    // The news list providers: the 25201 list of a type below 800, the packed 80x lists.
    NewsList,
    NewsPacked,
    XuanGuDistribution,
    // The news body providers: the 25301 chunks of a type below 800, the packed 80x bodies.
    NewsBody,
    Count
};

struct SeriesKey
{
    int type;
    int period;
};

inline const SeriesKey& SeriesOf(Kind kind)
{
    static const SeriesKey keys[] = {
        {DATA_TYPE_MINUTE, 0},    {DATA_TYPE_MINUTE_BARS, 5},
        {DATA_TYPE_DAY_BARS, 1},  {DATA_TYPE_MULTI_HIS_MINUTE, 0},
        {DATA_TYPE_TRADE, 0},     {DATA_TYPE_TICK, 0},
        {DATA_TYPE_ORDER, 0},     {DATA_TYPE_PV, 0},
        {DATA_TYPE_QUEUE, 0},     {DATA_TYPE_LONG_DAY, 1},
        {DATA_TYPE_LONG_MIN1, 5}, {DATA_TYPE_LONG_MIN5, 5},
        {DATA_TYPE_REVIEW, 0},
    };
    const int n = static_cast<int>(kind) - static_cast<int>(Kind::Minute);
    return keys[n >= 0 && n < static_cast<int>(std::size(keys)) ? n : 0];
}

// The news types the news kinds run, picked by bits 1-3 of the options byte.
constexpr int kNewsListTypes[] = {100, 101, 102};
constexpr int kNewsPackedTypes[] = {800, 801, 803, 804, 805, 806};
constexpr int kNewsBodyTypes[] = {100, 101, 102, 800, 801, 803, 804, 805, 806};
// The body a body seed asks for: its locator and length below type 800.
constexpr int kNewsBodyLocator = 1000;
constexpr int kNewsBodyLength = 120;
template <size_t N> int NewsTypeOf(const int (&types)[N], int nOptions)
{
    return types[static_cast<size_t>(nOptions >> 1) % N];
}

// The past day the past-minutes series asks for, and the fields of the related-groups request.
constexpr DWORD kHisMinuteDate = 20261215;
constexpr short kGroupRelateFields[] = {0, 5, 12};

} // namespace fuzzreplies
