#pragma once
// Dividends and splits: every cash dividend, bonus or capitalisation issue, rights issue and
// share expansion of every goods (CFHSP events), kept in one process-wide store with its file
// "L2Data\fhspL2.dat"; the linear map that carries a price across an event; the event's text.
#include "core/text/SortArray.h"
#include "platform/win/base/String.h"
#include "platform/win/base/WinDef.h"
#include "platform/wqc/Buffer.h"

// Adjustment modes: a price before the event onto the basis of the later prices (1, the old
// prices kept), or onto the basis after the event (2, today's prices kept).
#define FHSP_MODE_FORWARD 1
#define FHSP_MODE_BACKWARD 2

struct CFHSP
{
    DWORD m_dwGoodsID = 0;
    DWORD m_dwDate = 0;        // ex-rights date YYYYMMDD
    INT64 m_nCash = 0;         // cash dividend per 10 shares x 1000000
    INT64 m_nBonus = 0;        // bonus shares per 10 shares x 1000000
    INT64 m_nCapital = 0;      // capitalisation shares per 10 shares x 1000000
    INT64 m_nRights = 0;       // rights shares per 10 x 1000000; with price 0 what 10 become
    DWORD m_dwRightsPrice = 0; // x 1000
    DWORD m_dwValue1 = 0;      // carried unchanged
    DWORD m_dwValue2 = 0;

    // Goods id, then date.
    UINT64 GetSortKey() const { return (static_cast<UINT64>(m_dwGoodsID) << 32) | m_dwDate; }

    // The map p -> p * multiplier + addend of one event; nothing is written for another mode.
    void GetAdjustment(int nMode, double& dMultiplier, double& dAddend) const;
    // "2012/06/18(每十股红利2.5元,转3股)".
    CString GetText() const;

    // The 36-byte record of the events file.
    void Read(CBuffer& buf);
    void Write(CBuffer& buf) const;
    // The 56-byte record of the dividend download.
    void ReadDownloadRecord(CBuffer& buf);
};

// The events of one goods.
class CGoodsFHSP
{
public:
    DWORD m_dwGoodsID = 0;
    CSortArray<CFHSP> m_arrFHSP; // ascending date

    DWORD GetSortKey() const { return m_dwGoodsID; }
};

class CFHSPStore
{
public:
    CSortArray<CFHSP> m_arrAll;        // goods id, then date
    CSortArray<CGoodsFHSP> m_arrGoods; // goods id
    DWORD m_dwVersion1 = 0;            // version values of the dividend download
    DWORD m_dwVersion2 = 0;

    void Clear();
};

// The process-wide store.
CFHSPStore& GetFHSPStore();

// The events file: i16 version (1), the two version values, a u32 count and 36-byte records.
// Loading keeps what was read before a damaged part. Paths default to "L2Data\fhspL2.dat".
BOOL LoadFHSPData(LPCSTR lpszPath = nullptr);
BOOL SaveFHSPData(LPCSTR lpszPath = nullptr);
// Puts an event into the store; one of the same goods and date is replaced.
void AddFHSP(const CFHSP& fhsp);
// The goods' events, ascending by date; empty for a goods without events.
void GetFHSPList(DWORD dwGoodsID, CSortArray<CFHSP>& arrFHSP);
