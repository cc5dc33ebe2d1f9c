/*
 * Line colours and widths are taken from an indicator, put back on one, and kept by indicator name
 * in a map that is loaded from and saved to a binary file. FromIndicator and ApplyTo skip lines by
 * the same test, which is what keeps entry k and drawn line k together. SetIndColors marks the map
 * as changed, and Save writes nothing without that mark. Load adds to the map and leaves the mark
 * alone.
 */
#include "chart/indicators/IndColorThickManager.h"

#include "core/base/AppPath.h"
#include "core/base/Debugger.h"
#include "platform/tavix/QNIndBase.h"
#include "platform/wqc/Buffer.h"

namespace indcolor
{

// Size of one entry in the file: 1 + 1 flag bytes, 4 bytes of colour and 2 of width. It must
// follow any change to the entry fields that Load reads and Save writes.
constexpr UINT kEntryBytes = 8;
// A record: its name's length field and the entry count.
constexpr UINT kMinRecordBytes = 2 + 4;

} // namespace indcolor

// The record is emptied first, so a used one can be passed in. On FALSE it still carries the
// indicator's name, with no entries.
BOOL CIndColorThick::FromIndicator(const CQNIndBase& ind, CIndColorThick& record)
{
    record.m_strName = ind.m_strName;
    record.m_arrEntry.clear();
    for (INT_PTR i = 0; i < ind.m_aExp.GetSize(); ++i)
    {
        const CQNExp& line = ind.m_aExp[i];
        if (!IsDrawnLine(line.m_nDrawType))
            continue;
        CColorThick entry;
        entry.m_bColor = line.m_bNewColor ? 1 : 0;
        entry.m_bThick = line.m_bNewThick ? 1 : 0;
        entry.m_crColor = line.m_crNewColor;
        entry.m_nThick = line.m_nNewThick;
        record.m_arrEntry.push_back(entry);
    }
    return record.m_arrEntry.empty() ? FALSE : TRUE;
}

void CIndColorThick::ApplyTo(CQNIndBase& ind) const
{
    size_t k = 0;
    for (INT_PTR i = 0; i < ind.m_aExp.GetSize() && k < m_arrEntry.size(); ++i)
    {
        CQNExp& line = ind.m_aExp[i];
        if (!IsDrawnLine(line.m_nDrawType))
            continue;
        const CColorThick& entry = m_arrEntry[k++];
        line.m_bNewColor = entry.m_bColor != 0;
        line.m_bNewThick = entry.m_bThick != 0;
        line.m_crNewColor = entry.m_crColor;
        line.m_nNewThick = entry.m_nThick;
    }
}

CIndColorThickManager& CIndColorThickManager::GetInstance()
{
    static CIndColorThickManager store;
    return store;
}

CString CIndColorThickManager::GetFilePath()
{
    // Only the file's own extension changes: a ".dat" in the program folder's path stays.
    CString strPath = GetChartsFilePath(0);
    if (strPath.Right(4) == ".dat")
        strPath = strPath.Left(strPath.GetLength() - 4) + ".ict";
    return strPath;
}

int CIndColorThickManager::Load()
{
    return Load(GetFilePath());
}

int CIndColorThickManager::Load(LPCSTR lpszPath)
{
    using namespace indcolor;
    CBuffer buf;
    buf.Initialize(4096, TRUE);
    if (!buf.FileRead(lpszPath))
    {
        CDebugger::GetInstance().Log(CDebugger::LEVEL_INFO,
                                     "CIndColorThickManager::Load: %s: none\r\n", lpszPath);
        return 1;
    }
    int nResult = 1;
    int nRead = 0;
    try
    {
        const int nCount = buf.ReadInt();
        for (int i = 0; i < nCount; ++i)
        {
            // The smallest record, with an empty name and no entries, takes 6 bytes; fewer left
            // means the file was cut off.
            if (buf.GetBufferLen() < kMinRecordBytes)
                throw CBuffer::ErrPastEnd;
            CIndColorThick record;
            record.m_strName = buf.ReadString();
            const int nEntries = buf.ReadInt();
            // The count is checked against the bytes left before the array is sized, so a damaged
            // count cannot ask for a huge allocation. With 80 bytes left at most 10 entries pass.
            // The negative test comes first because the cast would turn -1 into a large number.
            if (nEntries < 0 || static_cast<UINT>(nEntries) > buf.GetBufferLen() / kEntryBytes)
                throw CBuffer::ErrBadLength;
            record.m_arrEntry.resize(static_cast<size_t>(nEntries));
            for (CColorThick& entry : record.m_arrEntry)
            {
                entry.m_bColor = buf.ReadByte();
                entry.m_bThick = buf.ReadByte();
                entry.m_crColor = buf.ReadDWord();
                entry.m_nThick = buf.ReadShort();
            }
            // The record enters the map after its last entry was read, so one that breaks off
            // halfway is dropped whole.
            m_map[record.m_strName] = record;
            ++nRead;
        }
    }
    catch (int nCode)
    {
        // Other codes do not mean a damaged file and go on to the caller.
        if (nCode != CBuffer::ErrPastEnd && nCode != CBuffer::ErrBadLength)
            throw;
        CDebugger::GetInstance().Log(
            CDebugger::LEVEL_WARN,
            "CIndColorThickManager::Load: %s is damaged after %d records\r\n", lpszPath, nRead);
        nResult = 0;
    }
    CDebugger::GetInstance().Log(
        CDebugger::LEVEL_INFO, "CIndColorThickManager::Load: %s: %d records\r\n", lpszPath, nRead);
    return nResult;
}

int CIndColorThickManager::Save()
{
    return Save(GetFilePath());
}

int CIndColorThickManager::Save(LPCSTR lpszPath)
{
    if (!m_bChanged)
        return 1;
    CBuffer buf;
    buf.Initialize(4096, TRUE);
    buf.WriteInt(static_cast<INT32>(m_map.size()));
    for (const auto& [strName, record] : m_map)
    {
        // The fields go out in the order and widths in which Load reads them; both sides must
        // change together.
        buf.WriteString(strName);
        buf.WriteInt(static_cast<INT32>(record.m_arrEntry.size()));
        for (const CColorThick& entry : record.m_arrEntry)
        {
            buf.WriteChar(entry.m_bColor);
            buf.WriteChar(entry.m_bThick);
            buf.WriteInt(static_cast<INT32>(entry.m_crColor));
            buf.WriteShort(entry.m_nThick);
        }
    }
    if (!buf.FileWrite(lpszPath))
    {
        CDebugger::GetInstance().Log(CDebugger::LEVEL_ERROR,
                                     "CIndColorThickManager::Save: %s could not be written\r\n",
                                     lpszPath);
        return 0;
    }
    CDebugger::GetInstance().Log(CDebugger::LEVEL_INFO,
                                 "CIndColorThickManager::Save: %s: %d records\r\n", lpszPath,
                                 static_cast<int>(m_map.size()));
    return 1;
}

void CIndColorThickManager::SetIndColors(int nChartType, const CIndColorThick& record)
{
    // A refused record leaves the map and the change mark untouched, so it causes no write.
    if (nChartType != 0 || record.m_strName.IsEmpty())
        return;
    m_map[record.m_strName] = record;
    m_bChanged = TRUE;
}

int CIndColorThickManager::GetIndColors(const CString& strName, CIndColorThick& record) const
{
    const auto it = m_map.find(strName);
    if (it == m_map.end())
        return 0;
    // Reached for a stored name only; on a miss the caller's record keeps its contents.
    record = it->second;
    return 1;
}
