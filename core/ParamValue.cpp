/*
 * Orders parameter records, turns them into bytes and back, and keeps whole lists of them in
 * files. A file is built in or read from one CBuffer: first the header text, then the count, then
 * the records through CParamValue::Write or Read. Buffer errors arrive as thrown int codes, which
 * the two file functions turn into a shorter list or FALSE.
 */
#include "core/ParamValue.h"

#include <cstring>

// The first differing key decides. m_dValue is left out, so two records that differ only in their
// value compare as equal.
std::strong_ordering operator<=>(const CParamValue& a, const CParamValue& b)
{
    if (auto c = a.m_nID <=> b.m_nID; c != 0)
        return c;
    if (auto c = a.m_strIndName <=> b.m_strIndName; c != 0)
        return c;
    if (auto c = a.m_strParamName <=> b.m_strParamName; c != 0)
        return c;
    if (auto c = a.m_nDataType <=> b.m_nDataType; c != 0)
        return c;
    return a.m_nPeriod <=> b.m_nPeriod;
}

void CParamValue::Write(CBuffer& buf, int /*nFlag*/) const
{
    // Nothing in the stored form marks the fields, so order and widths must match Read exactly.
    buf.WriteShort(m_nID);
    buf.WriteString(m_strIndName);
    buf.WriteString(m_strParamName);
    buf.WriteShort(m_nDataType);
    buf.WriteShort(m_nPeriod);
    buf.WriteDouble(m_dValue);
}

void CParamValue::Read(CBuffer& buf, int /*nFlag*/)
{
    m_nID = buf.ReadShort();
    m_strIndName = buf.ReadString();
    m_strParamName = buf.ReadString();
    m_nDataType = buf.ReadShort();
    m_nPeriod = buf.ReadShort();
    m_dValue = buf.ReadDouble();
}

int ReadParamFile(LPCSTR lpszPath, CSortArray<CParamValue>& list)
{
    // Emptied before the file is opened, so no old records remain when reading fails.
    list.RemoveAll();
    CBuffer buf;
    if (!buf.FileRead(lpszPath))
        return 0;
    try
    {
        if (buf.ReadString() != PARAM_FILE_HEADER)
            return 0;
        const int nCount = buf.ReadInt();
        for (int i = 0; i < nCount; ++i)
        {
            CParamValue value;
            value.Read(buf, 0);
            list.Add(value); // an equal record already held stays
        }
    }
    catch (int nCode)
    {
        // These two codes mean the data ended early or a length was bad. The record being read is
        // dropped and those added before it stay; other codes go on to the caller.
        if (nCode != CBuffer::ErrPastEnd && nCode != CBuffer::ErrBadLength)
            throw;
    }
    return static_cast<int>(list.GetSize());
}

BOOL WriteParamFile(LPCSTR lpszPath, const CSortArray<CParamValue>& list)
{
    CBuffer buf;
    try
    {
        buf.WriteString(PARAM_FILE_HEADER);
        buf.WriteInt(static_cast<INT32>(list.GetSize()));
        for (INT_PTR i = 0; i < list.GetSize(); ++i)
            list[i].Write(buf, 0);
    }
    catch (int nCode)
    {
        if (nCode != CBuffer::ErrPastEnd && nCode != CBuffer::ErrBadLength)
            throw;
        return FALSE;
    }
    // The folder is created only after a first write fails, then the same buffer is written once
    // more.
    if (buf.FileWrite(lpszPath))
        return TRUE;
    // The per-goods folders ("Self\shase\Tool", ...) appear with their first file.
    MakeSureDirectoryPathExists(lpszPath);
    return buf.FileWrite(lpszPath);
}
