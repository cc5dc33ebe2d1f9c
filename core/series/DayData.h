#pragma once
// The bar series of a goods. CNewDayData (packet 26801) serves two data types: 4, bars of one
// or more days (period 0 and 1 a day, 2 a week, 3 a month, 4 a quarter, 5 half a year, 6 a
// year, -1 the user's day count N), and 3, bars of N minutes (the period is the minute count,
// 0 counts as 1, -1 the user's minute period M). It keeps the raw bars that the server sends
// and the local bar file holds (CDay), builds the period bars of its period from them (CFDay),
// applies the chosen ex-rights adjustment, keeps today's day bar current from the live quote
// and writes its raw bars back to its bar file after every reply.
//
// The long series CLongDayData (101), CLongMin1Data (102) and CLongMin5Data (103) belong to
// the same family but never ask for anything; nothing fills them.
#include "core/goods/Data.h"
#include "core/base/DataFile.h"
#include "core/series/DayRecord.h"
#include "core/goods/FHSP.h"
#include "core/text/SortArray.h"

// The user's custom periods, process-wide, 0 at start. N groups day bars: a negative N from the
// newest bar backwards, a positive N from the oldest. M is the minute period (0 or less: 1).
short GetCustomDayCount();
void SetCustomDayCount(short nDays);
short GetCustomMinutePeriod();
void SetCustomMinutePeriod(short nMinutes);

// The bar kind a series of the type and period keeps, which names its bar file and the record
// kind of its replies: type 4 day bars ("Day.dat"); type 3 by the minute period p (-1 the
// custom M): p 0 or not a multiple of 5 one-minute bars ("Min1.dat"), a multiple of 30
// thirty-minute bars ("Min30.dat"), any other multiple of 5 five-minute bars ("Min5.dat").
int GetBarKind(int nDataType, int nPeriod);
// The local bar file of a bar kind (one of CSystemInfo's four bar files).
CDataFile<CDay>& GetBarFile(int nBarKind);
// Raw bars a minute-bar file keeps for a goods of the market: 9 trading days of one-minute
// bars, 24 of five-minute and 299 of thirty-minute bars. 0 (no limit) for day bars.
int GetBarFileDepth(int nBarKind, int nMarket);

class CNewDayData : public CData
{
public:
    CNewDayData();
    ~CNewDayData() override;

    // The goods id, type, period, day count, requested start and the summary of the cached
    // raw bars older than today (count, first key, last key, byte sum), so that the server
    // sends only what is missing.
    BOOL WriteRequest(BYTE* pHead, CBuffer& buffer) override;
    // An optional head (total, the key below which held bars are dropped, flag and number)
    // and bars merged by key; the series is saved after every reply. Keeps receiving (2).
    int ReadReply(const BYTE* pHead, CBuffer& buffer) override;
    // The goods' events and the raw bars of its bar file; a day series adds today's bar.
    void Load() override;
    // The whole raw array back to the bar file, when a reply changed it.
    void Save() override;
    int GetReadyCount() override;
    // The total counted in period bars, for a chart that places the held bars at the end of it.
    // The server counts its raw bars (days under a month chart, thirty-minute bars under a
    // sixty-minute one): the period bars held, plus the raw bars not held at the held ratio.
    int GetPeriodTotalCount() const;
    virtual void Clear();

    // The period bar with that key; FALSE when there is none.
    BOOL GetDayByDate(DWORD dwTime, CFDay& bar) const;
    // The newest period bar; FALSE when there is none.
    BOOL GetLastDay(CFDay& bar) const;
    // The unadjusted open of the raw bar with that key, in currency units.
    BOOL GetPriceByDate(DWORD dwTime, double& dPrice) const;
    // Today's day bar from the live quote (day series only): merged without a rebuild while it
    // stays the newest bar.
    void UpdateToday(const CDay& today);

    // Period bars anew from all raw bars, with the adjustment applied.
    void BuildPeriodBars();
    // One converted raw bar into the period bars.
    void MergeBar(const CFDay& bar);

    CSortArray<CDay> m_arrDay;   // raw bars, ascending key
    CSortArray<CFHSP> m_arrFHSP; // the goods' events, ascending date
    CSortArray<CFDay> m_arrFDay; // period bars, ascending key
    CFDay m_lastMerged;          // the last raw bar merged
    // Raised whenever the period bars are built anew or cleared. Between two raises they only
    // change at the end (the newest bar merged into or one appended), so a reader that copied
    // them compares the bars from the last one it copied on; whoever changes them otherwise
    // raises it.
    int m_nRebuildCount = 0;
    double m_dFactor = 1.0; // adjustment folded so far: price * factor + addend
    double m_dAddend = 0.0;
    WORD m_wKind = BAR_KIND_DAY; // the bar kind of the raw bars held
    DWORD m_dwReplyFlag = 1;     // taken from the last reply head, for the series' users
    DWORD m_dwReplyNumber = 1;

private:
    // Raw bars older than today: those the server need not send again.
    int CountCachedBars() const;
    DWORD TodayKey() const;
    int GetDivisor() const;
    BOOL IsFutures() const;
    // The period a minute series asks for (the custom M for -1).
    int GetMinutePeriod() const;
    void ReadBarFile();
    // Prices, volumes and flow volumes of a converted bar under the current adjustment.
    void Adjust(CFDay& bar) const;
    BOOL IsSamePeriod(DWORD dwLastKey, DWORD dwNewKey) const;
};

// A raw long bar: five values from the key on, two 64-bit values, one more value.
class CLDay
{
public:
    DWORD m_dwTime = 0;
    DWORD m_pdwValue[4] = {};
    INT64 m_pnValue[2] = {};
    DWORD m_dwValue = 0;

    DWORD GetSortKey() const { return m_dwTime; }
};

// Base of the long bar series: they carry no request of their own and nothing fills them.
class CDayData : public CData
{
public:
    // Writes nothing.
    BOOL WriteRequest(BYTE* pHead, CBuffer& buffer) override;
    // Lets go of the request (cancelled and released) and ends it.
    int ReadReply(const BYTE* pHead, CBuffer& buffer) override;
    // Whether two times fall into the same bar: equal times only (the long day and five-minute
    // series).
    virtual BOOL IsSameBar(DWORD dwTime1, DWORD dwTime2);
    virtual void Clear();
    // A rebuild: only resets the counter.
    virtual void Rebuild() { m_nRebuild = 0; }

    CSortArray<CFHSP> m_arrFHSP;
    CSortArray<CFDay> m_arrFDay;
    CSortArray<CLDay> m_arrLDay1;
    CSortArray<CLDay> m_arrLDay2;
    CSortArray<CFDay> m_arrFDay2;
    CFDay m_last;
    int m_nRebuild = 0;
};

class CLongDayData : public CDayData
{
};

class CMin5Data : public CDayData
{
public:
    int m_nCounter = 0;
    double m_dFactor = 1.0;
    double m_dAddend = 0.0;
};

class CLongMin5Data : public CMin5Data
{
public:
    CLongMin5Data();
};

class CLongMin1Data : public CDayData
{
public:
    CLongMin1Data();
    // Same bar when the minute buckets of the period are equal.
    BOOL IsSameBar(DWORD dwTime1, DWORD dwTime2) override;
};
