#pragma once
// The screening stock distribution: per numeric screening category the value range of all
// stocks and how many stocks fall in each part of it, which the screening sliders draw as a
// histogram. The server sends it as packet 34001 once after each login; the cache keeps one
// record per category id (ascending), is written to "XuanGuData.dat" at exit and read back at
// start-up, so that the histograms are there before the first reply.
//
// Both readers check every count against the bytes that are there: a damaged reply changes
// nothing, and a damaged file gives the records before the damage.
#include "core/text/SortArray.h"
#include "core/threads/WRGuard.h"
#include "platform/win/base/Collections.h"
#include "platform/win/base/String.h"
#include "platform/win/base/WinDef.h"
#include "platform/wqc/NetworkData.h"

#include <vector>

// One category's range and spread.
class CXuanGuStockData
{
public:
    CXuanGuStockData() = default;
    virtual ~CXuanGuStockData() = default;
    CXuanGuStockData(const CXuanGuStockData& other) { *this = other; }
    CXuanGuStockData& operator=(const CXuanGuStockData& other);

    short GetSortKey() const { return m_nID; }

    short m_nID = 0; // the category id (GetXGCategoryId)
    int m_nLow = 0;  // the range, in the category's stored unit
    int m_nHigh = 0;
    int m_nMaximum = 0; // the largest count
    CWordArray m_arrCounts;
};

// The cache: records ascending by id under a one-writer-many-readers guard, and whether a reply
// came since start-up (only then is the file written at exit).
class CXuanGuDistributionCache
{
public:
    CXuanGuDistributionCache() = default;
    CXuanGuDistributionCache(const CXuanGuDistributionCache&) = delete;
    CXuanGuDistributionCache& operator=(const CXuanGuDistributionCache&) = delete;

    // A reply's records: each replaces the record of its id whole or is inserted at its place.
    // The changed flag is set, also for a reply without records.
    void Merge(const std::vector<CXuanGuStockData>& arrRecords);
    // A record read from the file: refused when its id is held already.
    bool Insert(const CXuanGuStockData& record);
    // A copy of the record of the id; false (record untouched) when there is none.
    bool Find(short nID, CXuanGuStockData& record);
    // A copy of all records.
    CSortArray<CXuanGuStockData> Copy();
    int GetCount();
    bool IsChanged() const { return m_bChanged; }

    // Reads the file's records into the cache (the changed flag stays); false when the file
    // does not open. Reading ends at the first record that is not whole, keeping those before.
    bool LoadFile(const CString& strPath);
    // Writes every record when the changed flag is set; false when nothing was written.
    bool SaveFile(const CString& strPath);

private:
    CWRGuard m_guard;
    CSortArray<CXuanGuStockData> m_arrData;
    bool m_bChanged = false;
};

// The file's records from its bytes: the record count, then per record id, low, high, maximum,
// the count c and c counts. Reading ends at the first record that is not whole (a count below
// zero or past the bytes left included); returns whether every announced record was read.
bool ReadXuanGuDataFile(const BYTE* pData, size_t nSize, std::vector<CXuanGuStockData>& arrOut);
// The bytes of the file for the records, in their order.
void WriteXuanGuDataFile(const CSortArray<CXuanGuStockData>& arrRecords, CBuffer& buffer);

// Packet 34001: the request body is i32 0, i16 0, i16 110; the reply an i32 (ignored), the
// record count n, the counts per record m, then n records of i16 id, i32 low, i32 high and m
// i16 counts. A reply whose counts do not fit its bytes is dropped whole.
class CDS_XuanGuStockDistributionData : public CNetworkData
{
public:
    // The cache the reply goes into; it must outlive the request's replies.
    explicit CDS_XuanGuStockDistributionData(CXuanGuDistributionCache* pCache) : m_pCache(pCache) {}

    int ReadReply(const BYTE* pHead, CBuffer& buffer) override;
    BOOL WriteRequest(CBuffer& buffer) override;

    // Decodes a reply body into records; false when it is damaged (too short for its counts,
    // or a negative count per record).
    static bool DecodeReply(CBuffer& buffer, std::vector<CXuanGuStockData>& arrOut);

private:
    CXuanGuDistributionCache* m_pCache;
};
