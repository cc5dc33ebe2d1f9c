#pragma once
// The signature indicator's results and the text that explains, for a bar, which price and
// volume conditions would give the next sell signal (while a position is held) or the next
// buy signal.
#include "platform/win/base/String.h"

#include <cstdint>
#include <vector>

class CCalcMLX;

// The signature results of the last calculation, one value per bar: 1.0 in the first array
// marks a buy bar, in the third a bar at which the position is held (the second, the sell
// bars, is kept beside them).
class CMLXSignal
{
public:
    static CMLXSignal& GetInstance();

    // Copies the calculator's result arrays (its bars with results).
    void Update(const CCalcMLX& calc);
    void Clear();

    std::vector<double> m_arrBuy;
    std::vector<double> m_arrSell;
    std::vector<double> m_arrHold;
    // The calculator's Calc whose results the arrays hold (0: none known).
    uint64_t m_nCopiedCalc = 0;
};

// One candidate threshold of the buy text: the line it belongs to is shown only when it is the
// lowest candidate.
struct CPredictPV
{
    double m_dPrice = 0;
    double m_dVolume = 0;
    int m_nLine = 0;
    int m_nReserved = 0;

    // Whether this candidate stands before a new candidate x.
    bool SortsBefore(const CPredictPV& x) const
    {
        return m_dPrice < x.m_dPrice || (m_dPrice - x.m_dPrice < 0.0001 && m_dVolume < x.m_dVolume);
    }
};

// The signal text of bar nIndex of the calculator's bars; empty when nothing applies. Bars
// count from the calculator's range begin: fewer than 59 bars before nIndex give no text.
CString BuildMLXSignalText(const CCalcMLX& calc, int nIndex);
