#include "core/base/ParamFile.h"

#include "core/base/DamagedFile.h"
#include "platform/win/kernel/FileSystem.h"
#include "platform/wqc/Buffer.h"

int ReadParamFile(LPCSTR lpszPath, CSortArray<CParamValue>& list)
{
    list.RemoveAll();
    CBuffer buf;
    if (!buf.FileRead(lpszPath) || buf.GetBufferLen() == 0)
        return 0;
    // A file that does not read whole is replaced by what was read at the next save: its bytes
    // are kept beside it first.
    const char* pszDamage = nullptr;
    try
    {
        if (buf.ReadString() != PARAM_FILE_HEADER)
            pszDamage = "not a parameter file, read as empty";
        else
        {
            const int nCount = buf.ReadInt();
            if (nCount < 0)
                pszDamage = "negative record count, read as empty";
            for (int i = 0; i < nCount; ++i)
            {
                CParamValue value;
                value.Read(buf);
                list.Add(value); // an equal record already held stays
            }
        }
    }
    catch (int nCode)
    {
        if (nCode != CBuffer::ErrPastEnd && nCode != CBuffer::ErrBadLength)
            throw;
        pszDamage = "cut short, the records before the damage read";
    }
    if (pszDamage != nullptr)
        KeepDamagedFile(lpszPath, pszDamage, false);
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
