// CGoods::GetValue: the value of one field of a goods by its field id.
#include "core/Goods.h"

namespace
{

// Widening through DWORD fills the upper half with zeros, so a stored -1 comes out as 4294967295
// and a field read this way is never negative.
INT64 Unsigned(int v)
{
    return static_cast<INT64>(static_cast<DWORD>(v));
}

} // namespace

// The two array ranges are tested first, then the switch handles the single ids. An id without a
// case gives 0, so a caller cannot tell an unknown field from one whose value is 0.
INT64 CGoods::GetValue(int nFieldID) const
{
    // Both ranges hold 20 ids that map onto indexes 0 to 19: id 101 reads m_pnPrice[0] and id 620
    // reads m_pxVolume[19].
    if (nFieldID >= 101 && nFieldID <= 120)
        return Unsigned(m_pnPrice[nFieldID - 101]);
    if (nFieldID >= 601 && nFieldID <= 620)
        return m_pxVolume[nFieldID - 601].GetValue();

    switch (nFieldID)
    {
    case 0:
        return Unsigned(m_nPreClose);
    case 1:
        return Unsigned(m_nOpen);
    case 2:
        return Unsigned(m_nHigh);
    case 3:
        return Unsigned(m_nLow);
    case 4:
        return Unsigned(m_nLast);
    case 5:
        return Unsigned(m_nTradeCount);
    case 6:
        return Unsigned(m_nAvgBidPrice);
    case 7:
        return Unsigned(m_nAvgAskPrice);
    case 8:
        // The marker GOODS_NO_PRICE_LIMIT is turned into 0, so callers don't take it for a price.
        return m_nLimitUp == GOODS_NO_PRICE_LIMIT ? 0 : Unsigned(m_nLimitUp);
    case 9:
        return Unsigned(m_nLimitDown);
    case 10:
        return Unsigned(m_nClose2);
    case 11:
        return Unsigned(m_nCloseWeek);
    case 12:
        return Unsigned(m_nClose5);
    case 13:
        // Returned without Unsigned, so a negative value would keep its sign.
        return m_nStrength;
    case 14:
        return Unsigned(m_nEarlierPrice);
    case 15:
        return Unsigned(m_nNominalPrice);
    case 16:
        return Unsigned(m_nSettle);
    case 17:
        return Unsigned(m_nPreSettle);
    case 500:
        return m_xVolume.GetValue();
    case 501:
        // For MARKET_IF the stored amount is multiplied by 1000 here; other markets return it as
        // stored.
        return m_cMarket == MARKET_IF ? m_xAmount.GetValue() * 1000 : m_xAmount.GetValue();
    case 502:
        return m_xTotalBidVolume.GetValue();
    case 503:
        return m_xTotalAskVolume.GetValue();
    case 504:
        return m_xTotalShares.GetValue();
    case 505:
        // A float share count of 0 counts as not set, and the figure then comes from m_jbm: item 4
        // for kinds 2 and 4, item 3 for the others.
        if (m_xFloatShares.GetValue() != 0)
            return m_xFloatShares.GetValue();
        return (m_cKind == 2 || m_cKind == 4) ? m_jbm.m_pxItems[4].GetValue()
                                              : m_jbm.m_pxItems[3].GetValue();
    case 506:
        return m_xInnerVolume.GetValue();
    case 507:
        return m_xCurVolume.GetValue();
    case 508:
        return m_xVolume4.GetValue();
    case 509:
    {
        const INT64 v = m_xAvgVolume5.GetValue();
        // Unless the volume unit is 1, the value is divided by 100 and rounded to the nearest: 149
        // gives 1, 150 gives 2.
        return GetVolumeUnit(GetID()) == 1 ? v : (v + 50) / 100;
    }
    case 510:
        return m_xMainNet4.GetValue();
    case 511:
        return m_xOpenInterest.GetValue();
    case 512:
        return m_xCurOIChange.GetValue();
    case 513:
        // The change against the previous open interest, which is below zero when open interest
        // has fallen.
        return m_xOpenInterest.GetValue() - m_xPreOpenInterest.GetValue();
    case 520:
        return m_pdwBlockStat[0];
    case 521:
        return m_pdwBlockStat[2];
    case 522:
        return m_pdwBlockStat[4];
    case 523:
        return m_pdwBlockStat[5];
    case 524:
        return m_pdwBlockStat[6];
    case 525:
        return m_pdwBlockStat[7];
    case 526:
        return Unsigned(m_nRank);
    case -2:
        return m_dwCode;
    case -102:
        return m_cStatus;
    case -703:
        return m_cTradeState;
    case -8008:
        return m_nGrade;
    default:
        return 0;
    }
}
