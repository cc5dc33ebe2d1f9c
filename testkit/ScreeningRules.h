#pragma once
// The test kit's own screening rules: which goods of a synthetic market a screening query of
// 23239 finds (docs/testkit.md, "Screening rules"). The smart form (30000) keeps the A shares of
// the market mask that sit in one block of each non-empty block list and pass every filter; the
// pattern form (31000) keeps the A shares that show every listed price pattern in their day
// bars. Results are in the market's goods order; the list service sorts and pages them.
#include "testkit/Market.h"

#include <cstdint>
#include <vector>

namespace testkit
{

struct ScreeningFilter
{
    int16_t id = 0; // the catalogue's condition ID
    uint8_t op = 0; // 1 at least value1, 2 value1 to value2, 3 at most value1, 0 a named rule
    int32_t value1 = 0;
    int32_t value2 = 0;
};

struct SmartScreening
{
    int32_t mask = 0; // category bits; 0 takes the screening default 0x12002002
    std::vector<uint16_t> industry;
    std::vector<uint16_t> region;
    std::vector<uint16_t> concepts;
    std::vector<ScreeningFilter> filters;
};

// The value of a numbered category (1 to 18) of a goods in the category's stored unit, as the
// distribution reply spreads them; false when the goods has none (no fundamentals, no trade).
bool ScreeningValue(const Market& market, const MarketGoods& g, int16_t id, int32_t& value);

// Whether an A share passes one filter; an ID without a rule passes nothing.
bool PassesScreeningFilter(const Market& market, const MarketGoods& g, const ScreeningFilter& f);

// A query without filters and block lists finds nothing.
std::vector<uint32_t> SmartScreeningMatches(const Market& market, const SmartScreening& query);

// Pattern ids 1 volume burst, 2 MACD golden cross, 3 52-week high, 4 small steady rise, 5
// rebound after a deep fall; an id without a rule matches nothing, an empty list nothing.
bool ShowsPattern(const std::vector<DayBar>& bars, int pattern);
std::vector<uint32_t> PatternScreeningMatches(const Market& market,
                                              const std::vector<int32_t>& patterns);

} // namespace testkit
