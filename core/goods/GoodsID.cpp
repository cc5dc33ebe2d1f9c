/*
 * Classifies a goods by integer division of its id, which strips trailing digits and leaves market
 * and leading code digits to compare. The unit, divisor and format functions build on these
 * classifiers and keep no state.
 */
#include "core/goods/GoodsID.h"

BOOL IsAShareCode(DWORD dwGoodsID)
{
    if (dwGoodsID > 599999 && dwGoodsID < 699999)
        return TRUE;
    // Dividing by 10000 keeps the market digit and two code digits: 1300750 gives 130 and passes,
    // 1399001 gives 139 and does not.
    return dwGoodsID >= 1000001 && dwGoodsID <= 1999998 &&
           (dwGoodsID / 10000 == 100 || dwGoodsID / 10000 == 130);
}

BOOL IsBShareCode(DWORD dwGoodsID)
{
    const int nMarket = GetGoodsMarket(dwGoodsID);
    const DWORD dwCode = GetGoodsCode(dwGoodsID);
    if (nMarket == MARKET_SH)
        return dwCode / 100000 == 9;
    if (nMarket == MARKET_SZ)
        return dwCode / 10000 == 20;
    return FALSE;
}

BOOL IsIndexCode(DWORD dwGoodsID)
{
    return dwGoodsID < 1000 || dwGoodsID / 10000 == 139 || dwGoodsID / 1000 == 5500;
}

BOOL IsBondCode(DWORD dwGoodsID)
{
    // Indexes must go first: 300, a Shanghai index, would otherwise pass the last test, since 300
    // / 100000 is 0.
    if (IsIndexCode(dwGoodsID))
        return FALSE;
    if (dwGoodsID > 999999)
        return dwGoodsID / 10000 >= 110 && dwGoodsID / 10000 <= 113;
    return dwGoodsID / 100000 < 3;
}

int GetVolumeUnit(DWORD dwGoodsID)
{
    if (GetGoodsMarket(dwGoodsID) == MARKET_IF || IsIndexCode(dwGoodsID) || IsBondCode(dwGoodsID))
        return 1;
    return 100;
}

int GetPriceDivisor(DWORD dwGoodsID)
{
    return GetGoodsMarket(dwGoodsID) == MARKET_IF ? 10 : 1000;
}

int GetValueUnit(DWORD dwGoodsID)
{
    return GetGoodsMarket(dwGoodsID) == MARKET_IF ? 1 : 1000;
}

INT64 VolumeToHands(DWORD dwGoodsID, INT64 nVolume)
{
    if (GetVolumeUnit(dwGoodsID) == 1)
        return nVolume;
    // Adding half a hand before the truncating division does the rounding: 149 shares give 1 hand,
    // 150 give 2.
    return (nVolume + 50) / 100;
}

int GetPriceFormatMode(DWORD dwGoodsID)
{
    if (GetGoodsMarket(dwGoodsID) == MARKET_IF)
        return 2;
    return IsThreeDecimalPrice(dwGoodsID) ? 1 : 0;
}

BOOL IsBlockIndexCode(DWORD dwGoodsID)
{
    return dwGoodsID / 1000 >= 2001 && dwGoodsID / 1000 <= 2003;
}

int GetMarketCloseTime(DWORD dwGoodsID)
{
    switch (GetGoodsMarket(dwGoodsID))
    {
    case MARKET_HK:
        return 1600;
    case MARKET_IF:
        return 1515;
    default:
        return 1500;
    }
}
