/*
 * Holds one record per category in an array sorted by id, behind a reader-writer lock, and moves
 * records between that array, a network reply and a file. A reply goes from ReadReply through
 * DecodeReply into Merge, which overwrites; a file goes from LoadFile through ReadXuanGuDataFile
 * into Insert, which does not. Saving runs the other way, from Copy through WriteXuanGuDataFile.
 * Both decoders test lengths before they size an array, so a damaged count cannot cause a large
 * allocation.
 */
#include "core/quotes/XuanGuStockData.h"

#include "core/base/Debugger.h"
#include "core/wire/PacketIds.h"
#include "platform/wqc/Buffer.h"

#include <cstring>

// The copy constructor runs through this operator too, so a field added to the class but not here
// is missing from every copy the cache hands out.
CXuanGuStockData& CXuanGuStockData::operator=(const CXuanGuStockData& other)
{
    if (this != &other)
    {
        m_nID = other.m_nID;
        m_nLow = other.m_nLow;
        m_nHigh = other.m_nHigh;
        m_nMaximum = other.m_nMaximum;
        m_arrCounts.Copy(other.m_arrCounts);
    }
    return *this;
}

// The cache ------------------------------------------------------------------------------------

void CXuanGuDistributionCache::Merge(const std::vector<CXuanGuStockData>& arrRecords)
{
    // One lock spans the whole reply, so Copy sees all of its records or none. Categories the
    // reply does not name keep their old record.
    m_guard.WriteLock();
    m_bChanged = true;
    for (const CXuanGuStockData& record : arrRecords)
        m_arrData.SetOrAdd(record);
    m_guard.WriteUnlock();
}

bool CXuanGuDistributionCache::Insert(const CXuanGuStockData& record)
{
    m_guard.WriteLock();
    // Add gives the position of the new record, and 0 is a valid one; only a negative result means
    // the id was held.
    const bool bAdded = m_arrData.Add(record) >= 0;
    m_guard.WriteUnlock();
    return bAdded;
}

bool CXuanGuDistributionCache::Find(short nID, CXuanGuStockData& record)
{
    // The record is copied out before the lock is released, because a later Merge may replace or
    // move the array element.
    m_guard.ReadLock();
    const int i = m_arrData.Find(nID);
    if (i >= 0)
        record = m_arrData[i];
    m_guard.ReadUnlock();
    return i >= 0;
}

CSortArray<CXuanGuStockData> CXuanGuDistributionCache::Copy()
{
    m_guard.ReadLock();
    CSortArray<CXuanGuStockData> arrCopy(m_arrData);
    m_guard.ReadUnlock();
    return arrCopy;
}

int CXuanGuDistributionCache::GetCount()
{
    m_guard.ReadLock();
    const int n = static_cast<int>(m_arrData.GetSize());
    m_guard.ReadUnlock();
    return n;
}

bool CXuanGuDistributionCache::LoadFile(const CString& strPath)
{
    CBuffer buffer;
    if (!buffer.FileRead(strPath))
        return false;
    std::vector<CXuanGuStockData> arrRecords;
    // A false result only adds the log line: the whole records read before the damage are still
    // inserted, and the load still returns true.
    if (!ReadXuanGuDataFile(buffer.GetBuffer(), buffer.GetBufferLen(), arrRecords))
        CDebugger::GetInstance().Log(CDebugger::LEVEL_WARN,
                                     "XuanGuData.dat: damaged, %d whole records kept\r\n",
                                     static_cast<int>(arrRecords.size()));
    // Insert, unlike Merge, leaves the changed flag alone and cannot replace a record that a reply
    // has already brought.
    for (const CXuanGuStockData& record : arrRecords)
        Insert(record);
    return true;
}

bool CXuanGuDistributionCache::SaveFile(const CString& strPath)
{
    if (!m_bChanged)
        return false;
    CBuffer buffer;
    // The records are copied first, so the lock is not held during the disk write.
    WriteXuanGuDataFile(Copy(), buffer);
    return buffer.FileWrite(strPath) != FALSE;
}

// The file -------------------------------------------------------------------------------------

bool ReadXuanGuDataFile(const BYTE* pData, size_t nSize, std::vector<CXuanGuStockData>& arrOut)
{
    CBuffer buffer;
    if (nSize > 0)
        buffer.Write(pData, static_cast<UINT>(nSize));
    try
    {
        const INT32 nRecords = buffer.ReadInt();
        if (nRecords < 0)
            return false;
        // A record is appended only once it is whole, so an early return leaves the earlier ones
        // in arrOut. The 18 bytes tested are 2 for the id and 4 for each of the other four fields.
        for (INT32 i = 0; i < nRecords; ++i)
        {
            // The fixed part of a record: id, low, high, maximum and the count.
            if (buffer.GetBufferLen() < 18)
                return false;
            CXuanGuStockData record;
            record.m_nID = buffer.ReadShort();
            record.m_nLow = buffer.ReadInt();
            record.m_nHigh = buffer.ReadInt();
            record.m_nMaximum = buffer.ReadInt();
            const INT32 nCounts = buffer.ReadInt();
            // Dividing the bytes left avoids an overflow that doubling the count could cause. With
            // 7 bytes left, 3 counts pass and 4 are refused.
            if (nCounts < 0 || static_cast<size_t>(nCounts) > buffer.GetBufferLen() / 2)
                return false;
            record.m_arrCounts.SetSize(nCounts);
            for (INT32 j = 0; j < nCounts; ++j)
                record.m_arrCounts[j] = buffer.ReadWord();
            arrOut.push_back(record);
        }
    }
    catch (int)
    {
        // Reached when the data is too short for the leading record count; the later reads are
        // covered by the length tests.
        return false;
    }
    return true;
}

void WriteXuanGuDataFile(const CSortArray<CXuanGuStockData>& arrRecords, CBuffer& buffer)
{
    // Field order and widths must match ReadXuanGuDataFile, as the file carries no version mark. A
    // record with 3 counts takes 18 + 6 = 24 bytes.
    buffer.WriteInt(static_cast<INT32>(arrRecords.GetSize()));
    for (INT_PTR i = 0; i < arrRecords.GetSize(); ++i)
    {
        const CXuanGuStockData& record = arrRecords[i];
        buffer.WriteShort(record.m_nID);
        buffer.WriteInt(record.m_nLow);
        buffer.WriteInt(record.m_nHigh);
        buffer.WriteInt(record.m_nMaximum);
        buffer.WriteInt(static_cast<INT32>(record.m_arrCounts.GetSize()));
        for (INT_PTR j = 0; j < record.m_arrCounts.GetSize(); ++j)
            buffer.WriteShort(record.m_arrCounts[j]);
    }
}

// The request ----------------------------------------------------------------------------------

BOOL CDS_XuanGuStockDistributionData::WriteRequest(CBuffer& buffer)
{
    buffer.Write(m_head, sizeof(m_head));
    buffer.WriteInt(0);
    buffer.WriteShort(0);
    buffer.WriteShort(110);
    SendHead(buffer, PACKET_XUANGUDATA);
    SetStatus(2);
    m_dwPending = 0;
    return TRUE;
}

bool CDS_XuanGuStockDistributionData::DecodeReply(CBuffer& buffer,
                                                  std::vector<CXuanGuStockData>& arrOut)
{
    try
    {
        buffer.ReadInt();
        const short nRecords = buffer.ReadShort();
        const short nCounts = buffer.ReadShort();
        // No records is a valid reply, so ReadReply still calls Merge, which sets the changed
        // flag.
        if (nRecords <= 0)
            return true;
        if (nCounts < 0)
            return false;
        // The id and the range take 2 + 4 + 4 bytes. With 20 counts a record is 50 bytes, so 30
        // records need 1500; bytes beyond that are ignored.
        const size_t nRecordBytes = 10 + 2 * static_cast<size_t>(nCounts);
        if (static_cast<size_t>(nRecords) * nRecordBytes > buffer.GetBufferLen())
            return false;
        arrOut.reserve(static_cast<size_t>(nRecords));
        for (short i = 0; i < nRecords; ++i)
        {
            CXuanGuStockData record;
            record.m_nID = buffer.ReadShort();
            record.m_nLow = buffer.ReadInt();
            record.m_nHigh = buffer.ReadInt();
            record.m_arrCounts.SetSize(nCounts);
            // The largest count compared as a signed 16-bit number, from 0.
            int nMaximum = 0;
            for (short j = 0; j < nCounts; ++j)
            {
                // Counts 5, 65535 and 9 give a maximum of 9: the second reads as -1 here but is
                // stored as 65535.
                const short nCount = buffer.ReadShort();
                record.m_arrCounts[j] = static_cast<WORD>(nCount);
                if (nCount > nMaximum)
                    nMaximum = nCount;
            }
            record.m_nMaximum = nMaximum;
            arrOut.push_back(record);
        }
    }
    catch (int)
    {
        return false;
    }
    return true;
}

int CDS_XuanGuStockDistributionData::ReadReply(const BYTE* /*pHead*/, CBuffer& buffer)
{
    // Decoding into a local list keeps the cache untouched until the whole reply has proved
    // readable.
    std::vector<CXuanGuStockData> arrRecords;
    if (!DecodeReply(buffer, arrRecords))
    {
        CDebugger::GetInstance().Log(CDebugger::LEVEL_WARN,
                                     "CDS_XuanGuStockDistributionData: damaged reply dropped, "
                                     "the distribution stays as it was\r\n");
        SetStatus(3);
        return GetStatus();
    }
    // Without a cache the decoded records are dropped, and the status still becomes 5.
    if (m_pCache != nullptr)
    {
        m_pCache->Merge(arrRecords);
        CDebugger::GetInstance().Log(
            CDebugger::LEVEL_INFO,
            "CDS_XuanGuStockDistributionData: distribution reply cached, %d categories\r\n",
            static_cast<int>(arrRecords.size()));
    }
    SetStatus(5);
    return GetStatus();
}
