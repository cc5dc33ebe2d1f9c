/*
 * Holds a chart's bars and walks over them once, carrying two running sums of closes and one open
 * position, to mark buy, sell and held bars. Room is allocated first, then period, goods, range
 * and bars are set, and Calc fills the result arrays. Writing a bar only lowers the mark of the
 * first changed bar; Calc compares that mark and the settings of its last run with the states it
 * kept, and either resumes from one of them or clears everything and replays the range.
 */
#include "platform/tavix/CalcMLX.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstring>

// The public pointers point into the vectors, so pointers copied from them earlier must not be
// used after this call. They are null when there is no room; a negative capacity counts as 0.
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
    m_nJudgedFrom = INT_MAX;
    ForgetWalk();
}

void CCalcMLX::ForgetWalk()
{
    // SetRange never gives a negative begin, so -1 matches no range and the next Calc cannot
    // resume.
    m_nWalkBegin = -1;
    m_nCalcSerial = 0; // the results went: no later Calc continues them
    m_nChangedFrom = 0;
    for (WalkState& state : m_states)
        state = WalkState();
}

// Nothing is cleared here: Calc compares goods and limit with those of its last run and replays
// when they differ.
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
    double* pSlot = &m_bars[static_cast<size_t>(nIndex) * 7];
    // The comparison is by bytes, so rewriting the same record on each update costs no
    // recalculation.
    if (std::memcmp(pSlot, pRecord, kRecordSize) == 0)
        return;
    std::memcpy(pSlot, pRecord, kRecordSize);
    m_nChangedFrom = std::min(m_nChangedFrom, nIndex);
}

void CCalcMLX::SetBar(int nIndex, DWORD dwTime, DWORD dwField2, double dOpen, double dHigh,
                      double dLow, double dClose, double dAmount, double dVolume)
{
    if (nIndex < 0 || nIndex >= m_nCount)
        return;
    unsigned char rec[kRecordSize];
    std::memcpy(rec, &dwTime, 4);
    std::memcpy(rec + 4, &dwField2, 4);
    // Slot order, with amount before volume.
    double v[6] = {dOpen, dHigh, dLow, dClose, dAmount, dVolume};
    std::memcpy(rec + 8, v, sizeof v);
    SetBar(nIndex, rec);
}

DWORD CCalcMLX::GetTime(int i) const
{
    if (i < 0 || i >= m_nCount)
        return 0;
    DWORD t;
    // The time is the first four bytes of a slot typed as double, so it is copied as bytes, not
    // converted.
    std::memcpy(&t, &m_bars[static_cast<size_t>(i) * 7], 4);
    return t;
}

BYTE CCalcMLX::GetSignal(int i) const
{
    if (i < 0 || i >= m_nResult)
        return 0;
    BYTE f = m_flags[static_cast<size_t>(i)];
    // A buy bar also carries kHeld, so the buy bit is tested before it.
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
    m_nJudgedFrom = INT_MAX;
    ForgetWalk();
}

// The begin argument is ignored; the range comes from SetRange, and the end is the least of the
// argument, the range's end and the capacity.
void CCalcMLX::Calc(int /*nBegin*/, int nEnd)
{
    const int begin = m_nBegin;
    const int end = std::min({nEnd, m_nEnd, m_nCount});
    // The latest kept state that only unchanged, already computed bars lead to.
    WalkState start;
    if (HasSignals(m_nPeriodCode) && end > begin && m_nWalkBegin == begin &&
        m_nWalkPeriod == m_nPeriodCode && m_nWalkGoods == m_nGoodsID &&
        m_dWalkLimit == m_dLimitRatio)
    {
        // A state holds only what the bars before nBar led to, so it survives a change of nBar
        // itself. After a run to 100, states exist before bars 96 to 100: an edit of bar 98
        // resumes at 98, an edit of bar 95 replays the range.
        const int nLimit = std::min({m_nChangedFrom, m_nResult, end});
        for (const WalkState& state : m_states)
            if (state.nBar >= begin && state.nBar <= nLimit && state.nBar > start.nBar)
                start = state;
    }
    WalkState kept[kKeptStates + 1];
    int nKept = 0;
    // Shared by all calculators and atomic, so that no two runs get the same number, even on
    // different threads.
    static std::atomic<uint64_t> s_nCalcs{0};
    const uint64_t nSerial = ++s_nCalcs;
    // Taken before Change, which resets m_nCalcSerial to 0.
    const uint64_t nPrevCalc = start.nBar < 0 ? 0 : m_nCalcSerial;
    if (start.nBar < 0)
        Change(); // the whole range again
    m_nCalcSerial = nSerial;
    m_nPrevCalc = nPrevCalc;
    m_nCalcFrom = start.nBar < 0 ? 0 : start.nBar;
    if (start.nBar < 0)
    {
        // Change has left no results and m_nJudgedFrom at INT_MAX, so no bar counts as judged.
        if (!HasSignals(m_nPeriodCode) || end <= begin)
            return;
        start.nBar = begin;
    }
    else
    {
        // The results before the resumed bar stand; the rest are made again.
        const size_t from = static_cast<size_t>(start.nBar);
        // Reaches to the old end when that is larger, or a shorter run would leave old signals
        // behind it.
        const size_t to = static_cast<size_t>(std::max(m_nResult, end));
        std::fill(m_flags.begin() + from, m_flags.begin() + to, 0);
        std::fill(m_buy.begin() + from, m_buy.begin() + to, 0.0);
        std::fill(m_sell.begin() + from, m_sell.begin() + to, 0.0);
        std::fill(m_hold.begin() + from, m_hold.begin() + to, 0.0);
        // States before the resumed bar are still valid and stay available for a later edit
        // further back; the resumed one is added again by the walk.
        for (const WalkState& state : m_states)
            if (state.nBar >= begin && state.nBar < start.nBar)
                kept[nKept++] = state;
    }
    const int first = begin + 59;
    // The sums continue from their stored values. Adding the window up afresh could round
    // differently from a whole replay.
    double sum20 = start.dSum20, sum59 = start.dSum59;
    bool held = start.bHeld;
    int buyBar = start.nBuyBar;
    auto keep = [&](int nBar)
    {
        if (nBar < end - kKeptStates)
            return;
        if (nKept == kKeptStates + 1)
        {
            std::move(kept + 1, kept + nKept, kept); // the oldest goes
            --nKept;
        }
        kept[nKept++] = WalkState{nBar, sum20, sum59, held, buyBar};
    };
    for (int i = start.nBar; i < end; ++i)
    {
        // Must come before bar i enters the sums, since the state is the one before that bar.
        keep(i);
        double c = GetClose(i);
        sum20 += c;
        sum59 += c;
        // After bar i is added, dropping bar i - 20 leaves the closes of i - 19 to i.
        if (i - 20 >= begin)
            sum20 -= GetClose(i - 20);
        if (i - 59 >= begin)
            sum59 -= GetClose(i - 59);
        BYTE flag = 0;
        if (i >= first)
        {
            if (held)
            {
                // Selling and buying are exclusive branches, so a bar that sells cannot also buy.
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
                // With a previous close of 10 and ratio 0.1 the bound is 10.995: a close of 11.00
                // is at the limit, 10.99 is not. Without prev > 0, a zero previous close would put
                // the bound at -0.005 and rule out every ordinary close.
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
        // Tested after the trade, so the buy bar counts as held and the sell bar does not.
        if (held)
        {
            flag |= kHeld;
            m_hold[static_cast<size_t>(i)] = 1.0;
        }
        m_flags[static_cast<size_t>(i)] = flag;
    }
    // The state after the last bar lets a run with one appended bar compute that bar alone.
    keep(end);
    m_nResult = end;
    // May lie past the end in a short range; IsJudged is then false for every bar.
    m_nJudgedFrom = first;
    for (int k = 0; k <= kKeptStates; ++k)
        m_states[k] = k < nKept ? kept[k] : WalkState();
    // Changes at or past end need no note, as no kept state lies beyond end.
    m_nChangedFrom = INT_MAX;
    m_nWalkBegin = begin;
    m_nWalkPeriod = m_nPeriodCode;
    m_nWalkGoods = m_nGoodsID;
    m_dWalkLimit = m_dLimitRatio;
}
