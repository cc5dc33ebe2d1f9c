#pragma once
// CCalcMLX: the signature calculator. It keeps one 56-byte record per bar, as the K-line chart
// hands them over: the bar's time (u32) and second field (u32), then open, high, low, close,
// amount and volume (doubles), that is seven 8-byte slots of which the second is the open, the
// fifth the close and the seventh the volume.
//
// The signal rule (docs/formula-language.md, "Signature signals"): on day bars and N-minute bars
// (period codes 1 and 6), from the 60th bar of the range on, a flat position is bought on a rising
// bar (close > open) whose close lies above the 20- and 59-bar averages of the close, whose volume
// exceeds the average volume of the four bars before it, and which did not close at the daily
// limit (close below previous close x (1 + limit ratio) - 0.005). A held position is sold on the
// first later bar whose close is at or below the buy bar's open.
#include "platform/win/base/WinDef.h"

#include <climits>
#include <cstdint>
#include <vector>

class CCalcMLX
{
public:
    static constexpr int kRecordSize = 56;
    // Flag bits of m_pFlag.
    static constexpr BYTE kBuy = 0x01;
    static constexpr BYTE kSell = 0x02;
    static constexpr BYTE kHeld = 0x80; // the position is held at the bar's close

    CCalcMLX() = default;
    CCalcMLX(const CCalcMLX&) = delete;
    CCalcMLX& operator=(const CCalcMLX&) = delete;

    // Room for nCapacity bars (records and results zeroed).
    void Alloc(int nCapacity);
    void SetGoods(int nGoodsID, double dLimitRatio);
    double GetLimitRatio() const { return m_dLimitRatio; }
    // Period code: 6 N-minute bars, 1-4 day to quarter, 5 other day periods, 10 custom days, 0
    // none.
    void SetPeriod(int nPeriodCode) { m_nPeriodCode = nPeriodCode; }
    void SetRange(int nBegin, int nEnd);
    // The first bar of the range: the signals and their averages count from it.
    int GetRangeBegin() const { return m_nBegin; }
    // Copies one 56-byte record. A record that differs from the one held marks the results
    // from its bar on as stale; an equal one leaves them standing.
    void SetBar(int nIndex, const void* pRecord);
    void SetBar(int nIndex, DWORD dwTime, DWORD dwField2, double dOpen, double dHigh, double dLow,
                double dClose, double dAmount, double dVolume);
    // Forget the signals: the next Calc computes them anew.
    void Change();
    // Computes the signals over the range's bars up to nEnd (exclusive). The position walks
    // from the start of the range; when only the newest bars changed since the last Calc (same
    // range begin, period, goods and limit), the walk resumes from the state it had before the
    // first changed bar, which it kept for the last few bars: the results are those of a whole
    // replay, bit for bit.
    void Calc(int nBegin, int nEnd);

    double GetOpen(int i) const { return Slot(i, 1); }
    double GetHigh(int i) const { return Slot(i, 2); }
    double GetLow(int i) const { return Slot(i, 3); }
    double GetClose(int i) const { return Slot(i, 4); }
    double GetAmount(int i) const { return Slot(i, 5); }
    double GetVolume(int i) const { return Slot(i, 6); }
    DWORD GetTime(int i) const;
    // The chart's signal byte: 1 buy, 255 sell, 2 held, 0 none.
    BYTE GetSignal(int i) const;
    // Whether the last Calc gave bar i a verdict (held or not). Bars before the 60th of the
    // range, past the results, and every bar of a period without signals (weeks, months and the
    // other periods made of days) have none: they are no signature bars.
    bool IsJudged(int i) const { return i >= m_nJudgedFrom && i < m_nResult; }
    // The periods whose bars the rule judges: trading days and minutes, not bars made of days.
    static bool HasSignals(int nPeriodCode) { return nPeriodCode == 1 || nPeriodCode == 6; }

    // Bars: seven doubles per bar.
    double* m_pBars = nullptr;
    int m_nCount = 0; // capacity in bars
    BYTE* m_pFlag = nullptr;
    // Results, one per bar: 1.0 at buy bars, at sell bars, and while the position is held.
    double* m_pBuy = nullptr;
    double* m_pSell = nullptr;
    double* m_pHold = nullptr;
    int m_nResult = 0; // bars with results (the end of the last Calc)
    // The first bar with a verdict (INT_MAX none); bars from it up to m_nResult have one.
    int m_nJudgedFrom = INT_MAX;
    // Each Calc of any calculator gets a number of its own. The results before m_nCalcFrom are
    // those of the Calc numbered m_nPrevCalc (0: none, or they may differ): a reader that
    // copied that one's results copies the rest only.
    uint64_t m_nCalcSerial = 0;
    uint64_t m_nPrevCalc = 0;
    int m_nCalcFrom = 0;

private:
    double Slot(int i, int k) const
    {
        return i >= 0 && i < m_nCount ? m_pBars[static_cast<size_t>(i) * 7 + static_cast<size_t>(k)]
                                      : 0.0;
    }

    // The walk's state before one bar: what the next steps read besides the records.
    struct WalkState
    {
        int nBar = -1; // the bar the state comes before; -1 none
        double dSum20 = 0;
        double dSum59 = 0;
        bool bHeld = false;
        int nBuyBar = -1;
    };
    static constexpr int kKeptStates = 4;
    // Forgets the kept states: the next Calc replays the whole range.
    void ForgetWalk();

    std::vector<double> m_bars;
    std::vector<BYTE> m_flags;
    std::vector<double> m_buy, m_sell, m_hold;
    int m_nGoodsID = 0;
    double m_dLimitRatio = 0.1;
    int m_nPeriodCode = 0;
    int m_nBegin = 0;
    int m_nEnd = 0;
    // The first bar whose record changed since the last Calc (INT_MAX none).
    int m_nChangedFrom = 0;
    // What the last Calc ran with: a resumed walk needs the same.
    int m_nWalkBegin = -1;
    int m_nWalkPeriod = 0;
    int m_nWalkGoods = 0;
    double m_dWalkLimit = 0;
    // States before the last kKeptStates bars of the last Calc and after its last bar.
    WalkState m_states[kKeptStates + 1];
};
