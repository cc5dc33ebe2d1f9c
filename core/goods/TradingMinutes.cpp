/*
 * Converts between clock times and minute indexes of a trading day, and groups minute keys into
 * bars of several minutes. TimeToMinuteIndex and MinuteIndexToTime must change together:
 * AlignToBarEnd goes through one and back through the other, and IsSameBar groups by the same
 * index. Nothing is kept between calls.
 */
#include "core/goods/TradingMinutes.h"

#include "core/text/DateRoutines.h"
#include "core/goods/GoodsID.h"

namespace
{

bool IsHongKongMarket(int market)
{
    return market == MARKET_HK || market == MARKET_HKIDX;
}

// The last minute index of the market's day.
int LastMinuteIndex(int market)
{
    return market == MARKET_IF ? 269 : 239;
}

// hh:00 plus some minutes, as hhmm.
int AddToHour(int hh, int nMinutes)
{
    return (hh + nMinutes / 60) * 100 + nMinutes % 60;
}

} // namespace

SHORT TimeToMinuteIndex(int hhmm, int market)
{
    // Minutes since midnight; the constants subtracted below make the first bar 0 and close the
    // midday gap. In a 240-minute market 0931 is 571 - 571 = 0, 1130 is 690 - 571 = 119 and 1301
    // is 781 - 661 = 120.
    const int minutes = (hhmm / 100) * 60 + hhmm % 100;
    if (IsHongKongMarket(market))
        return 239;
    if (market == MARKET_IF)
    {
        if (hhmm <= 916)
            return 0;
        if (hhmm <= 1130)
            return static_cast<SHORT>(minutes - 556);
        if (hhmm < 1301)
            return 134;
        if (hhmm <= 1515)
            return static_cast<SHORT>(minutes - 646);
        return 269;
    }
    if (hhmm < 931)
        return 0;
    if (hhmm <= 1130)
        return static_cast<SHORT>(minutes - 571);
    if (hhmm < 1301)
        return 119;
    if (hhmm <= 1500)
        return static_cast<SHORT>(minutes - 661);
    return 239;
}

int MinuteIndexToTime(int nIndex, int market)
{
    if (IsHongKongMarket(market))
        return GetMarketCloseTime(MakeGoodsID(market, 0));
    if (market == MARKET_IF)
    {
        if (nIndex < 0)
            return 916;
        if (nIndex <= 134)
            return AddToHour(9, nIndex + 16);
        if (nIndex <= 269)
            return AddToHour(13, nIndex - 134);
        return 1515;
    }
    if (nIndex < 0)
        return 931;
    if (nIndex <= 119)
        return AddToHour(9, nIndex + 31);
    if (nIndex <= 239)
        return AddToHour(13, nIndex - 119);
    return 1500;
}

int NextQuoteMinute(int market, int hhmmss)
{
    const int hh = hhmmss / 10000;
    const int mm = hhmmss / 100 % 100;
    // Minute 59 has to carry into the hour: 095930 gives 1000, not 960.
    const int t = mm == 59 ? (hh + 1) * 100 : hh * 100 + mm + 1;
    if (market == MARKET_HK)
    {
        if (t <= 1000)
            return 1000;
        if (t <= 1230)
            return t;
        if (t <= 1430)
            return 1430;
        return t > 1600 ? 1600 : t;
    }
    const int nOpen = market == MARKET_IF ? 915 : 930;
    const int nClose = market == MARKET_IF ? 1515 : 1500;
    if (t <= nOpen)
        return nOpen;
    if (t <= 1130)
        return t;
    // A quote from the break goes to the last morning bar, 1130; 130005 gives t = 1301 and so the
    // first afternoon bar.
    if (t <= 1300)
        return 1130;
    return t > nClose ? nClose : t;
}

MINUTEKEY AlignToBarEnd(int market, MINUTEKEY time, int nPeriod)
{
    if (nPeriod < 1)
        nPeriod = 1;
    else if (nPeriod > 270)
        nPeriod = 270;
    const int i = TimeToMinuteIndex(static_cast<int>(time % 10000), market);
    // With nPeriod 5, 0933 has index 2, so nEnd is (0 + 1) * 5 - 1 = 4, which is 0935.
    int nEnd = (i / nPeriod + 1) * nPeriod - 1;
    if (nEnd > LastMinuteIndex(market))
        nEnd = LastMinuteIndex(market);
    return time - time % 10000 + static_cast<MINUTEKEY>(MinuteIndexToTime(nEnd, market));
}

bool IsSameBar(int nPeriod, DWORD dwKey1, DWORD dwKey2, int nDataType, int nMarket)
{
    if (dwKey1 == dwKey2)
        return true;
    if (nDataType == 4)
        return IsSameDatePeriod(nPeriod, dwKey1, dwKey2);
    if (nDataType == 3 && nPeriod > 1)
    {
        // The index carries no date, so keys of different days must be told apart first.
        if (dwKey1 / 10000 != dwKey2 / 10000)
            return false;
        return TimeToMinuteIndex(static_cast<int>(dwKey1 % 10000), nMarket) / nPeriod ==
               TimeToMinuteIndex(static_cast<int>(dwKey2 % 10000), nMarket) / nPeriod;
    }
    return false;
}
