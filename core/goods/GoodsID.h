#pragma once
// Goods ids: market * 1000000 + code. Classifiers that need only the id.
#include "platform/win/base/WinDef.h"

// Market numbers.
#define MARKET_SH 0    // Shanghai
#define MARKET_SZ 1    // Shenzhen
#define MARKET_BLOCK 2 // blocks; the index goods of a block is 2000000 + block code
#define MARKET_HK 3    // Hong Kong shares
#define MARKET_IF 4    // stock-index futures (prices x 10)
#define MARKET_HKIDX 5 // Hong Kong indexes

inline DWORD MakeGoodsID(int nMarket, DWORD dwCode)
{
    return static_cast<DWORD>(static_cast<signed char>(nMarket) * 1000000 +
                              static_cast<int>(dwCode));
}
inline int GetGoodsMarket(DWORD dwGoodsID)
{
    return static_cast<int>(dwGoodsID / 1000000);
}
inline DWORD GetGoodsCode(DWORD dwGoodsID)
{
    return dwGoodsID % 1000000;
}

// Shanghai A shares 600000-699998, Shenzhen 000001-009998 and 300000-309998.
BOOL IsAShareCode(DWORD dwGoodsID);
// Shanghai 9xxxxx and Shenzhen 20xxxx.
BOOL IsBShareCode(DWORD dwGoodsID);
// Shanghai codes below 001000, Shenzhen codes beginning 39, market 5 codes beginning 500.
BOOL IsIndexCode(DWORD dwGoodsID);
// Shenzhen codes beginning 10 to 13, Shanghai codes beginning 0, 1 or 2 that are not indexes.
BOOL IsBondCode(DWORD dwGoodsID);
// Goods quoted with three decimals: Shanghai 2xxxxx, 5xxxxx and 9xxxxx; Shenzhen 03xxxx,
// 1xxxxx and 4xxxxx; all of market 5. Inline: every dynamic quote a goods takes asks.
inline BOOL IsThreeDecimalPrice(DWORD dwGoodsID)
{
    const DWORD d5 = dwGoodsID / 100000;
    if (d5 == 2 || d5 == 5 || d5 == 9 || d5 == 11 || d5 == 14)
        return TRUE;
    if (dwGoodsID / 10000 == 103)
        return TRUE;
    return GetGoodsMarket(dwGoodsID) == MARKET_HKIDX;
}
// Shares in a hand: 1 for futures, indexes and bonds, else 100.
int GetVolumeUnit(DWORD dwGoodsID);

// Price divisor: stored prices are x 10 for index futures (market 4), x 1000 otherwise.
int GetPriceDivisor(DWORD dwGoodsID);
// Divisor of stored amounts: 1 for index futures, 1000 otherwise.
int GetValueUnit(DWORD dwGoodsID);
// A volume in shares as hands of the goods' volume unit, rounded half up.
INT64 VolumeToHands(DWORD dwGoodsID, INT64 nVolume);
// How a price is shown: 2 one decimal of a x 10 price (futures), 1 three decimals, 0 two.
int GetPriceFormatMode(DWORD dwGoodsID);
// The index goods of concept, industry and region blocks (2001xxx-2003xxx).
BOOL IsBlockIndexCode(DWORD dwGoodsID);
// Closing time HHMM of the goods' market.
int GetMarketCloseTime(DWORD dwGoodsID);
