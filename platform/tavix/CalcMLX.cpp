#include "platform/tavix/CalcMLX.h"

#include <algorithm>
#include <cstring>

void CCalcMLX::Alloc(int nCapacity)
{
    m_nCount = std::max(0, nCapacity);
    size_t n = static_cast<size_t>(m_nCount);
    m_bars.assign(n * 7, 0.0);
    m_flags.assign(n, 0);
    m_buy.assign(n, 0.0);
    m_sell.assign(n, 0.0);
    m_hold.assign(n, 0.0);
    m_pBars = n ? m_bars.data() : nullptr;
    m_pFlag = n ? m_flags.data() : nullptr;
    m_pBuy = n ? m_buy.data() : nullptr;
    m_pSell = n ? m_sell.data() : nullptr;
    m_pHold = n ? m_hold.data() : nullptr;
    m_nResult = 0;
}

void CCalcMLX::SetGoods(int nGoodsID, double dLimitRatio)
{
    m_nGoodsID = nGoodsID;
    m_dLimitRatio = dLimitRatio;
}

void CCalcMLX::SetRange(int nBegin, int nEnd)
{
    m_nBegin = std::max(0, nBegin);
    m_nEnd = std::max(m_nBegin, nEnd);
}

void CCalcMLX::SetBar(int nIndex, const void* pRecord)
{
    if (nIndex < 0 || nIndex >= m_nCount || !pRecord)
        return;
    std::memcpy(&m_bars[static_cast<size_t>(nIndex) * 7], pRecord, kRecordSize);
}

void CCalcMLX::SetBar(int nIndex, DWORD dwTime, DWORD dwField2, double dOpen, double dHigh,
                      double dLow, double dClose, double dAmount, double dVolume)
{
    if (nIndex < 0 || nIndex >= m_nCount)
        return;
    unsigned char rec[kRecordSize];
    std::memcpy(rec, &dwTime, 4);
    std::memcpy(rec + 4, &dwField2, 4);
    double v[6] = {dOpen, dHigh, dLow, dClose, dAmount, dVolume};
    std::memcpy(rec + 8, v, sizeof v);
    SetBar(nIndex, rec);
}

DWORD CCalcMLX::GetTime(int i) const
{
    if (i < 0 || i >= m_nCount)
        return 0;
    DWORD t;
    std::memcpy(&t, &m_bars[static_cast<size_t>(i) * 7], 4);
    return t;
}

BYTE CCalcMLX::GetSignal(int i) const
{
    if (i < 0 || i >= m_nResult)
        return 0;
    BYTE f = m_flags[static_cast<size_t>(i)];
    if (f & kBuy)
        return 1;
    if (f & kSell)
        return 255;
    return (f & kHeld) ? 2 : 0;
}

void CCalcMLX::Change()
{
    std::fill(m_flags.begin(), m_flags.end(), 0);
    std::fill(m_buy.begin(), m_buy.end(), 0.0);
    std::fill(m_sell.begin(), m_sell.end(), 0.0);
    std::fill(m_hold.begin(), m_hold.end(), 0.0);
    m_nResult = 0;
}

void CCalcMLX::Calc(int /*nBegin*/, int nEnd)
{
    // The position walks from the start of the range, so every call replays it (one pass).
    Change();
    int begin = m_nBegin;
    int end = std::min({nEnd, m_nEnd, m_nCount});
    if (m_nPeriodCode <= 0 || end <= begin)
        return;
    const int first = begin + 59;
    double sum20 = 0, sum59 = 0;
    bool held = false;
    int buyBar = -1;
    for (int i = begin; i < end; ++i)
    {
        double c = GetClose(i);
        sum20 += c;
        sum59 += c;
        if (i - 20 >= begin)
            sum20 -= GetClose(i - 20);
        if (i - 59 >= begin)
            sum59 -= GetClose(i - 59);
        BYTE flag = 0;
        if (i >= first)
        {
            if (held)
            {
                if (c <= GetOpen(buyBar))
                {
                    held = false;
                    flag |= kSell;
                    m_sell[static_cast<size_t>(i)] = 1.0;
                }
            }
            else
            {
                double v4 =
                    (GetVolume(i - 1) + GetVolume(i - 2) + GetVolume(i - 3) + GetVolume(i - 4)) / 4;
                double prev = GetClose(i - 1);
                bool limit = prev > 0 && c >= prev * (1 + m_dLimitRatio) - 0.005;
                if (c > GetOpen(i) && c > sum20 / 20 && c > sum59 / 59 && GetVolume(i) > v4 &&
                    !limit)
                {
                    held = true;
                    buyBar = i;
                    flag |= kBuy;
                    m_buy[static_cast<size_t>(i)] = 1.0;
                }
            }
        }
        if (held)
        {
            flag |= kHeld;
            m_hold[static_cast<size_t>(i)] = 1.0;
        }
        m_flags[static_cast<size_t>(i)] = flag;
    }
    m_nResult = end;
}
