#pragma once
// Figures of a range of bars that the interval statistics dialogs share: a bar's net capital
// flow, the range's extremes and sums, a goods' circulating shares, the balance price of the
// range's volume distribution and the market index's change over the range.
#include "core/series/DayRecord.h"
#include "platform/win/base/WinDef.h"

class CGoods;

namespace intervalstats
{

// Bought minus sold amounts of order classes 2 and 3.
double NetFlow(const CFDay& bar);

// The highest and lowest price of a range of bars, and its volume, amount and net flow summed.
struct RangeSums
{
    double dHigh = 0;
    double dLow = 0;
    double dVolume = 0;
    double dAmount = 0;
    double dNet = 0;
};

// The prices whose extremes are the range's highest and lowest.
enum class RangePrices
{
    HighLow, // each bar's high and low (K-lines)
    Close,   // each bar's close (minute charts)
};

// The sums of nCount bars, added in their order; all 0 without a bar.
RangeSums SumRange(const CFDay* pBars, int nCount, RangePrices prices);

// The goods' circulating shares (an index's are counted in hundreds); 0 without a goods.
double CirculatingShares(const CGoods* pGoods);

// The price at which the range's chips, spread over at most 100 price levels bar by bar from
// each bar's average price and turnover, divide in half; 0 when there is none (no bars, no
// volume at all, or the lowest low not below the highest high).
double BalancePrice(const CFDay* pBars, int nCount, double dShares, const CGoods* pGoods);

// The market index a goods is compared with: 1399001 for Shenzhen goods, else 1.
DWORD MarketIndexOf(const CGoods* pGoods);

// How the base bar of the index's change is found.
enum class IndexBase
{
    // The index bar of the base time itself: its close, or its open when bFromOpen.
    AtTime,
    // The index bar before the index bar of the base time (its close), or the index bar's open
    // when that is the series' first.
    BeforeTime,
};

// The index's change in percent from its base bar to its bar of dwEnd, on its shared series
// of the data type and period (never created). False when the index, its series or either bar
// is missing, or when either price is 0.
bool MarketIndexChange(DWORD dwIndex, short nDataType, short nPeriod, DWORD dwBase, IndexBase base,
                       bool bFromOpen, DWORD dwEnd, double& dChange);

} // namespace intervalstats
