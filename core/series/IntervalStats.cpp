/*
 * Computes figures over an array of bars that the caller owns, plus one figure read from a market
 * index's own series. The bar functions keep no state and return zeros when there are no bars.
 * SumRange adds up NetFlow bar by bar, and BalancePrice takes each bar's average from
 * CGoods::GetAveragePrice when a goods is given. MarketIndexChange borrows a series from the goods
 * table's index and gives it back before it returns.
 */
#include "core/series/IntervalStats.h"

#include "core/goods/Goods.h"
#include "core/goods/GoodsID.h"
#include "core/goods/GoodsTable.h"
#include "core/series/DayData.h"

#include <algorithm>
#include <cmath>

namespace intervalstats
{

namespace
{

// Round half up, as the price grid counts thousandths.
long long RoundThousandths(double d)
{
    // Adding 0.5 before the cast drops the fraction does the rounding: 12.3456 becomes 12346.1 and
    // then 12346.
    return static_cast<long long>(d * 1000 + 0.5);
}

} // namespace

double NetFlow(const CFDay& bar)
{
    return bar.m_pdFlow[CHART_FLOW_IN1] + bar.m_pdFlow[CHART_FLOW_IN2] -
           bar.m_pdFlow[CHART_FLOW_OUT1] - bar.m_pdFlow[CHART_FLOW_OUT2];
}

RangeSums SumRange(const CFDay* pBars, int nCount, RangePrices prices)
{
    RangeSums sums;
    if (pBars == nullptr || nCount <= 0)
        return sums;
    const bool bClose = prices == RangePrices::Close;
    // The extremes start from the first bar, since a low starting at 0 would stay below every
    // positive price. The loop still begins at bar 0, whose volume, amount and flow have to be
    // added.
    sums.dHigh = bClose ? pBars[0].m_dClose : pBars[0].m_dHigh;
    sums.dLow = bClose ? pBars[0].m_dClose : pBars[0].m_dLow;
    for (int i = 0; i < nCount; ++i)
    {
        const CFDay& bar = pBars[i];
        sums.dHigh = std::max(sums.dHigh, bClose ? bar.m_dClose : bar.m_dHigh);
        sums.dLow = std::min(sums.dLow, bClose ? bar.m_dClose : bar.m_dLow);
        sums.dVolume += bar.m_dVolume;
        sums.dAmount += bar.m_dAmount;
        sums.dNet += NetFlow(bar);
    }
    return sums;
}

double CirculatingShares(const CGoods* pGoods)
{
    if (pGoods == nullptr)
        return 0;
    double d = static_cast<double>(pGoods->m_xFloatShares.GetValue());
    if (pGoods->IsIndex())
        d *= 100;
    return d;
}

// Builds a volume distribution over price levels and returns the level where the running sum
// reaches half. Bars must come oldest first, because each one fades what earlier bars left before
// adding its own volume, and compares the levels with the close before it.
double BalancePrice(const CFDay* pBars, int nCount, double dShares, const CGoods* pGoods)
{
    if (pBars == nullptr || nCount <= 0)
        return 0;
    double dHigh = pBars[0].m_dHigh, dLow = pBars[0].m_dLow, dTopVolume = pBars[0].m_dVolume;
    for (int i = 1; i < nCount; ++i)
    {
        // From the second bar on, a high or low of 0 is passed over, so a bar without prices
        // cannot drag the range down to 0.
        if (pBars[i].m_dHigh > 0 && pBars[i].m_dHigh > dHigh)
            dHigh = pBars[i].m_dHigh;
        if (pBars[i].m_dLow > 0 && pBars[i].m_dLow < dLow)
            dLow = pBars[i].m_dLow;
        dTopVolume = std::max(dTopVolume, pBars[i].m_dVolume);
    }
    // The base for turnover is seven times the largest bar volume, so no bar turns over more than
    // a seventh of it. Known shares can lower the base to 90 times their number, and the turnover
    // then rises accordingly.
    double dTotal = 7 * dTopVolume;
    if (dShares > 0 && 90 * dShares < dTotal)
        dTotal = 90 * dShares;
    // Without any volume no chips move: no balance price rather than a division by zero.
    if (!(dTotal > 0))
        return 0;
    // Scales volumes down to keep the sums small. It cancels out in the turnover and multiplies
    // all levels alike, so the halfway point stays where it is.
    const double dScale = dTotal > 1e10  ? 10000
                          : dTotal > 1e9 ? 1000
                          : dTotal > 1e8 ? 100
                          : dTotal > 1e7 ? 10
                                         : 1;
    const long long nHi = RoundThousandths(dHigh), nLo = RoundThousandths(dLow);
    if (nHi <= nLo)
        return 0;
    // The step is rounded up so that 100 levels are enough. A range of 250 thousandths gives 249 /
    // 100 + 1 = 3 as the step and 249 / 3 + 1 = 84 levels, the last at nLo + 249, just below nHi.
    // A range of 100 gives step 1 and exactly 100 levels, the size of the arrays.
    const long long nStep = (nHi - nLo - 1) / 100 + 1;
    const int nBuckets = static_cast<int>(std::min<long long>((nHi - nLo - 1) / nStep + 1, 100));
    double dAbove[100] = {}, dBelow[100] = {};
    long long nWeights[100] = {};
    for (int i = 0; i < nCount; ++i)
    {
        const CFDay& bar = pBars[i];
        const double dAverage = pGoods != nullptr
                                    ? pGoods->GetAveragePrice(bar)
                                    : (bar.m_dHigh + bar.m_dLow + 2 * bar.m_dClose) / 4;
        long long a = RoundThousandths(dAverage);
        const long long h = RoundThousandths(bar.m_dHigh), l = RoundThousandths(bar.m_dLow);
        // An average outside the bar's own range is replaced by the middle of that range, so the
        // weights peak inside the bar.
        if (a > h || a < l)
            a = (l + h) / 2;
        // The bell curve's width follows the farther end of the bar, which lies at z = 1.3 and
        // weighs 100 * exp(-1.69), rounded 18, against 100 at the average. A bar with a single
        // price has no width and gets equal weights below.
        const double dSigma = static_cast<double>(std::max(h - a, a - l)) / 1.3f;
        long long nSum = 0;
        for (int k = 0; k < nBuckets; ++k)
        {
            if (a <= 0 || dSigma <= 0)
                nWeights[k] = 100;
            else
            {
                const double z = static_cast<double>(nLo + k * nStep - a) / dSigma;
                nWeights[k] = static_cast<long long>(100 * std::exp(-(z * z)) + 0.5);
            }
            nSum += nWeights[k];
        }
        // When every weight rounds to 0 there is nothing to share the volume by; skipping the bar
        // avoids a division by zero and leaves the earlier volume unfaded.
        if (nSum <= 0)
            continue;
        const double dRef = i == 0 ? bar.m_dOpen : pBars[i - 1].m_dClose;
        const double dVolume = bar.m_dVolume / dScale;
        const double dTurnover = dVolume / (dTotal / dScale);
        for (int k = 0; k < nBuckets; ++k)
        {
            const double dAdded =
                static_cast<double>(nWeights[k]) * dVolume / static_cast<double>(nSum);
            // Levels above the previous close (for the first bar, its open) collect in one array
            // and the rest in the other. A bar fades and feeds only the side chosen for a level;
            // the two sides are added up at the end.
            if (static_cast<double>(nLo + k * nStep) / 1000 > dRef)
                dAbove[k] = dAbove[k] * (1 - dTurnover) + dAdded;
            else
                dBelow[k] = dBelow[k] * (1 - dTurnover) + dAdded;
        }
    }
    double dAll = 0;
    for (int k = 0; k < nBuckets; ++k)
        dAll += dAbove[k] + dBelow[k];
    double dSum = 0;
    for (int k = 0; k < nBuckets; ++k)
    {
        dSum += dAbove[k] + dBelow[k];
        if (dSum >= dAll / 2)
        {
            // The result is the lower edge of the level, turned back from thousandths into a
            // price.
            const long long p = nLo + k * nStep;
            return p > 0 ? static_cast<double>(p) / 1000 : 0;
        }
    }
    return 0;
}

DWORD MarketIndexOf(const CGoods* pGoods)
{
    return pGoods != nullptr && pGoods->m_cMarket == MARKET_SZ ? 1399001 : 1;
}

bool MarketIndexChange(DWORD dwIndex, short nDataType, short nPeriod, DWORD dwBase, IndexBase base,
                       bool bFromOpen, DWORD dwEnd, double& dChange)
{
    CGoodsTable* pTable = GetGoodsTable();
    CGoods* pIndex = pTable != nullptr ? pTable->GetGoods(dwIndex, FALSE) : nullptr;
    if (pIndex == nullptr)
        return false;
    CData* pData = pIndex->GetData(nDataType, nPeriod, 2, 0);
    if (pData == nullptr)
        return false;
    bool bDone = false;
    // A series of another class fails the cast and ends as false, still passing the Release below.
    // After GetData has succeeded there must be no early return, or the reference would be lost.
    if (const auto* pDays = dynamic_cast<const CNewDayData*>(pData))
    {
        const CSortArray<CFDay>& arr = pDays->m_arrFDay;
        // Both times must be keys of the series, as a negative position means no such bar; no
        // neighbouring bar is used in its place.
        const int nFirst = arr.Find(dwBase), nLast = arr.Find(dwEnd);
        if (nFirst >= 0 && nLast >= 0)
        {
            double dBase = 0;
            if (base == IndexBase::AtTime)
                dBase = bFromOpen ? arr[nFirst].m_dOpen : arr[nFirst].m_dClose;
            else
                dBase = nFirst > 0 ? arr[nFirst - 1].m_dClose : arr[nFirst].m_dOpen;
            const double dClose = arr[nLast].m_dClose;
            if (dClose != 0 && dBase != 0)
            {
                // dChange is written only on success and otherwise keeps the caller's value. A
                // base of 3000 and a close of 3030 give 1 percent.
                dChange = (dClose / dBase - 1) * 100;
                bDone = true;
            }
        }
    }
    // The series was lent to read it: give the reference back.
    pData->Release();
    return bDone;
}

} // namespace intervalstats
