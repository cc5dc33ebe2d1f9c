#pragma once
// The intraday series of a goods: today's minutes (CMinuteData, type 2, cached in
// "L2Data\Minute3.dat"), the minutes of one past day (CHisMinData, type 5, made only by
// CGoods::CreateHisMinData) and the minutes of the last several days (CMultiHisMinData,
// type 6, one record set per day). The chart engine draws the minute chart, the history
// minute popup and the multi-day chart from them.
#include "core/goods/Data.h"
#include "core/series/MinuteRecord.h"
#include "core/text/SortArray.h"

class CGoods;

// Minutes in the trading day of a market: 270 for index futures (market 4), 240 otherwise.
int GetDayMinuteCount(int nMarket);

// Today's minutes (packet 22829). The server keeps pushing new minutes while the request
// stands.
class CMinuteData : public CData
{
public:
    CMinuteData();
    ~CMinuteData() override;

    BOOL WriteRequest(BYTE* pHead, CBuffer& buffer) override;
    int ReadReply(const BYTE* pHead, CBuffer& buffer) override;
    // The goods' minutes from the minute file; the date is the server date.
    void Load() override;
    // The whole minute array back to the minute file, when a reply changed it.
    void Save() override;
    int GetReadyCount() override;
    virtual void Clear();

    DWORD m_dwDate = 0; // yyyymmdd of the minutes
    CSortArray<CMinute> m_arrMinute;
};

// The minutes of one past day (packet 26129); no local file.
class CHisMinData : public CData
{
public:
    CHisMinData();

    BOOL WriteRequest(BYTE* pHead, CBuffer& buffer) override;
    int ReadReply(const BYTE* pHead, CBuffer& buffer) override;
    void Load() override;
    int GetReadyCount() override;

    DWORD m_dwDate = 0;        // yyyymmdd, fixed at creation
    int m_pnHeadPrice[3] = {}; // the day's head prices
    CSortArray<CHisMin> m_arrMinute;
};

// One past day of CMultiHisMinData.
class CMultiHisMin
{
public:
    DWORD m_dwDate = 0; // yymmdd (the date modulo 1000000): the key
    DWORD m_pdwHead[3] = {};
    CSortArray<CHisMin> m_arrMinute;

    DWORD GetSortKey() const { return m_dwDate; }
};

// The minutes of the last several days (packet 26229). The requested start holds the number of
// days asked for.
class CMultiHisMinData : public CData
{
public:
    // Days that can be asked for at once (the request carries the number in one byte).
    static constexpr int kMaxDays = 255;

    CMultiHisMinData();
    ~CMultiHisMinData() override;

    BOOL WriteRequest(BYTE* pHead, CBuffer& buffer) override;
    int ReadReply(const BYTE* pHead, CBuffer& buffer) override;
    void Load() override;
    int GetReadyCount() override;
    // Asks for the last nDays days when that is more than asked for so far, or when forced.
    void RequestFrom(int nDays, BOOL bForce) override;
    virtual void Clear();

    CSortArray<CMultiHisMin> m_arrDay;
};
