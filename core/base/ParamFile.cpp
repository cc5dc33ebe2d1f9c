#include "core/base/ParamFile.h"

#include "platform/win/kernel/FileSystem.h"
#include "platform/wqc/Buffer.h"

int ReadParamFile(LPCSTR lpszPath, CSortArray<CParamValue>& list)
{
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
            value.Read(buf);
            list.Add(value); // an equal record already held stays
        }
    }
    catch (int nCode)
    {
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
    if (buf.FileWrite(lpszPath, TRUE))
        return TRUE;
    // The per-goods folders ("Self\shase\Tool", ...) appear with their first file.
    MakeSureDirectoryPathExists(lpszPath);
    return buf.FileWrite(lpszPath, TRUE);
}
