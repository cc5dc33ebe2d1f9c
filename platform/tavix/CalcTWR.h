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
#include "platform/tavix/BarLog.h"
#include "platform/win/base/WinDef.h"

#include <cstdint>
#include <memory>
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
    // The log in which the owner of the records notes their changes. Without one every
    // CalcTWR is a whole pass; with one, each bar's box following from the previous one's and
    // the two closes, a pass after a change of the newest bars (same log, range begin and data
    // type) is carried on from the last bar before the change: the results are those of a
    // whole pass, bit for bit.
    void SetBarLog(std::shared_ptr<tavix::BarLog> pLog);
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
    std::shared_ptr<tavix::BarLog> m_pLog;
    // What the last pass ran with, when a later one may carry it on (-1 begin: it may not).
    int m_nCalcBegin = -1;
    uint64_t m_nLogId = 0;
    uint64_t m_nLogSerial = 0;
};
