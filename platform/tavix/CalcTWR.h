#pragma once
// CCalcTWR: the tower series of the K-line type 5 over the chart's day-bar records: for each bar
// a direction (1 up, 0 down) and three prices: the box between the first and the second, and
// the price at which a turning box changes colour (equal to the first when it does not turn).
//
// Rule (docs/formula-language.md, "Tower series"): the first bar's box runs from its open to
// its close. Later, while rising, a close not below the previous box's bottom gives a rising box
// from the previous close to the close; a close below it turns the tower: the box runs from the
// previous close down to the close and changes colour at the previous box's bottom. Falling is
// the mirror image.
#include "platform/win/base/WinDef.h"

#include <vector>

class CCalcTWR
{
public:
    CCalcTWR() = default;
    CCalcTWR(const CCalcTWR&) = delete;
    CCalcTWR& operator=(const CCalcTWR&) = delete;

    // The chart's bar records (read, not owned) and their capacity; allocates the results.
    void SetBars(const void* pBars, int nCapacity);
    void Alloc(int nCapacity);
    void SetDataType(short nDataType, short nPeriod);
    void SetRange(int nBegin, int nEnd);
    void Change();
    void CalcTWR(int nBegin, int nEnd);

    const void* m_pBars = nullptr;
    int m_nCount = 0; // capacity in bars
    BYTE* m_pDir = nullptr;
    double* m_pPrice1 = nullptr;
    double* m_pPrice2 = nullptr;
    double* m_pPrice3 = nullptr;
    int m_nResult = 0; // bars with results

private:
    std::vector<BYTE> m_dir;
    std::vector<double> m_p1, m_p2, m_p3;
    short m_nDataType = 4;
    short m_nPeriod = 1;
    int m_nBegin = 0;
    int m_nEnd = 0;
};
