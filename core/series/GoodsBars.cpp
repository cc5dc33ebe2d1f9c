// CGoods: today's bar from the live quote, period bars for the chart engine, average prices.
#include "core/goods/Data.h"
#include "core/series/DayData.h"
#include "core/series/DayRecord.h"
#include "core/goods/Goods.h"
#include "core/base/SystemInfo.h"
#include "core/goods/TradingMinutes.h"

#include <algorithm>

namespace
{

// A quote value in the bar's unit (volume in hands, amount in thousands).
XInt32 Divided(const XInt32& x, int nUnit)
{
    // A unit of 1 or less leaves the value undivided, so a unit of 0 cannot cause a division by
    // zero.
    return XInt32(nUnit > 1 ? x.GetValue() / nUnit : x.GetValue());
}

} // namespace

// The traded average, amount over volume, scaled by a factor that depends on m_cKind: with 0.01,
// an amount of 1,050,000 over a volume of 1,000 gives 10.5. Without a kind or without volume the
// close counts twice instead: high 10.4, low 10.0 and close 10.3 give 10.25. The traded average is
// not held within the bar's low and high; BalancePrice checks that itself.
double CGoods::GetAveragePrice(const CFDay& bar) const
{
    if (m_cKind != 0 && bar.m_dVolume != 0)
        return bar.m_dAmount / bar.m_dVolume * ((m_cKind == 7 || m_cKind == 8) ? 0.1 : 0.01);
    return (bar.m_dHigh + bar.m_dLow + 2 * bar.m_dClose) / 4;
}

// The bar is cleared before the test for a last price, so a FALSE return leaves a blank bar and
// none of the caller's old values.
BOOL CGoods::MakeTodayBar(CDay& bar) const
{
    bar = CDay();
    if (m_nLast == 0)
        return FALSE;
    const CSystemInfo& info = CSystemInfo::GetInstance();
    // The day the quote belongs to: the trading date, the server's date before one is known.
    bar.m_dwTime = static_cast<DWORD>(info.m_nValueDate > 0 ? info.m_nValueDate : info.m_nCurDate);
    const int nLast = m_nLast;
    bar.m_dwOpen = static_cast<DWORD>(m_nOpen != 0 ? m_nOpen : nLast);
    bar.m_dwClose = static_cast<DWORD>(nLast);
    // A high or low of 0 counts as not set and gives way to the last price. The last price then
    // widens the range, so the close cannot lie outside it: a high of 10250 with a last price of
    // 10300 becomes 10300.
    bar.m_dwHigh = static_cast<DWORD>(std::max(m_nHigh != 0 ? m_nHigh : nLast, nLast));
    bar.m_dwLow = static_cast<DWORD>(std::min(m_nLow != 0 ? m_nLow : nLast, nLast));
    const BOOL bFutures = m_cMarket == MARKET_IF;
    bar.m_dwCount = bFutures ? m_xOpenInterest.GetRawData() : static_cast<DWORD>(m_nTradeCount);
    const int nVolumeUnit = ::GetVolumeUnit(GetID());
    const int nValueUnit = GetValueUnit();
    bar.m_xVolume = Divided(m_xVolume, nVolumeUnit);
    bar.m_xAmount = Divided(m_xAmount, nValueUnit);
    const COrderFlowBlock& flow = m_queue.m_pFlow[0];
    DWORD dwCountA = 0, dwCountB = 0;
    // The counts take in all four order classes, while the flow groups below start at class 1 (k +
    // 1) and leave class 0 out. The sums run unsigned, so a large total wraps instead of
    // overflowing a signed int.
    for (int i = 0; i < 4; ++i)
    {
        dwCountA += flow.m_pdwCount1[i];
        dwCountB += flow.m_pdwCount2[i];
    }
    bar.m_nCountA = static_cast<int>(dwCountA);
    bar.m_nCountB = static_cast<int>(dwCountB);
    for (int k = 0; k < 3; ++k)
    {
        bar.m_pxFlow[k] = Divided(flow.m_pxBuyVolume[k + 1], nVolumeUnit);
        bar.m_pxFlow[3 + k] = Divided(flow.m_pxSellVolume[k + 1], nVolumeUnit);
        bar.m_pxFlow[6 + k] = Divided(flow.m_pxBuyAmount[k + 1], nValueUnit);
        bar.m_pxFlow[9 + k] = Divided(flow.m_pxSellAmount[k + 1], nValueUnit);
    }
    bar.m_xVolume2 = Divided(m_xInnerVolume, nVolumeUnit == 100 ? 100 : 1);
    return TRUE;
}

BOOL CGoods::FindDayBarSeries() const
{
    for (INT_PTR i = 0; i < m_arrData.GetSize(); ++i)
        if (m_arrData[i]->m_sDataType == DATA_TYPE_DAY_BARS)
            return TRUE;
    return FALSE;
}

void CGoods::PushTodayBar()
{
    CSingleLock lock(&m_lock, TRUE);
    // Most quoted goods have no day-bar series open: the bar is made only for those that do.
    if (!HasDayBarSeries())
        return;
    CDay bar;
    // Without a last price no series is touched, so a blank bar cannot replace the bar of the day.
    if (!MakeTodayBar(bar))
        return;
    for (INT_PTR i = 0; i < m_arrData.GetSize(); ++i)
    {
        CData* p = m_arrData[i];
        if (p->m_sDataType != DATA_TYPE_DAY_BARS)
            continue;
        // The cast relies on NewData, which makes a CNewDayData for this data type; the two must
        // change together.
        static_cast<CNewDayData*>(p)->UpdateToday(bar);
        ++p->m_nUpdateCount;
    }
}

// Merges the source bars nFirst up to but not including nEnd into period bars and returns their
// number. A missing source or one of another type takes the second route, which ignores nFirst and
// nEnd and copies the whole loaded series. pSource must not point into arrOut, because arrOut is
// cleared first.
int CGoods::BuildPeriodBars(int nCount, int nSourceType, const CFDay* pSource, int nFirst, int nEnd,
                            std::vector<CFDay>& arrOut, int nWantedType, int nMultiple)
{
    arrOut.clear();
    if (!pSource || nCount <= 0 || nSourceType != nWantedType)
    {
        // Bars of another kind cannot be merged: the wanted ones come from the local files.
        CData* p = CreateData(nWantedType, this, nMultiple, FHSP_MODE_BACKWARD);
        if (!p)
            return 0;
        // Just these two types are CNewDayData and hold m_arrFDay; for another type that
        // CreateData accepts, the result stays empty.
        if (nWantedType == DATA_TYPE_MINUTE_BARS || nWantedType == DATA_TYPE_DAY_BARS)
        {
            const CSortArray<CFDay>& bars = static_cast<CNewDayData*>(p)->m_arrFDay;
            arrOut.assign(bars.GetData(), bars.GetData() + bars.GetSize());
        }
        // The bars were copied out first because they belong to p, whose one reference is given
        // back here.
        p->Release();
        return static_cast<int>(arrOut.size());
    }
    // Clamping lets callers pass a range that reaches past either end; a range that is empty
    // afterwards gives no bars.
    nFirst = std::max(nFirst, 0);
    nEnd = std::min(nEnd, nCount);
    for (int i = nFirst; i < nEnd; ++i)
    {
        const CFDay& bar = pSource[i];
        if (arrOut.empty() ||
            !IsSameBar(nMultiple, arrOut.back().m_dwTime, bar.m_dwTime, nWantedType, m_cMarket))
        {
            arrOut.push_back(bar);
            continue;
        }
        // The open stays that of the period's first bar, while the key moves on to the newest one,
        // against which the next bar is tested. Bars of open 10, high 11, low 9.8, close 10.5,
        // volume 100 and open 10.5, high 10.9, low 9.5, close 9.7, volume 50 become open 10, high
        // 11, low 9.5, close 9.7, volume 150.
        CFDay& last = arrOut.back();
        last.m_dwTime = bar.m_dwTime;
        last.m_dClose = bar.m_dClose;
        last.m_dHigh = std::max(last.m_dHigh, bar.m_dHigh);
        last.m_dLow = std::min(last.m_dLow, bar.m_dLow);
        last.m_dwCount += bar.m_dwCount;
        last.m_dAmount += bar.m_dAmount;
        last.m_dVolume += bar.m_dVolume;
        last.m_nCountA += bar.m_nCountA;
        last.m_nCountB += bar.m_nCountB;
        for (int k = 0; k < 12; ++k)
            last.m_pdFlow[k] += bar.m_pdFlow[k];
        last.m_dVolume2 += bar.m_dVolume2;
    }
    return static_cast<int>(arrOut.size());
}
