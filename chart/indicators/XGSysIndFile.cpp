/*
 * Loads and saves a chart's main formula and its list of test formulas as one binary stream held
 * in a CBuffer. Nothing in the stream names its fields, so the reader and the writer must go
 * through them in the same order. Damage reaches the reader as a thrown int, which it turns into a
 * log entry and FALSE.
 */
#include "chart/indicators/XGSysIndFile.h"

#include "core/base/AppPath.h"
#include "core/base/Debugger.h"
#include "platform/win/kernel/FileSystem.h"
#include "platform/wqc/Buffer.h"

namespace xgsysindfile
{

constexpr int kVersion = 1;
// The least bytes of a record (as in a combination group).
constexpr unsigned kRecordBytes = 2 + 2 + 1 + 7 + 2;

std::unique_ptr<CXG_IndTest> ReadRecord(CBuffer& buf, short nDataType, short nPeriod, int nGoodsID)
{
    auto pRecord = std::make_unique<CXG_IndTest>();
    pRecord->Read(buf);
    // Set after Read, so that these values replace whatever the record brought with it.
    pRecord->m_nDataType = nDataType;
    pRecord->m_nPeriod = nPeriod;
    pRecord->m_nGoodsID = nGoodsID;
    return pRecord;
}

} // namespace xgsysindfile

CString GetL2SysIndFilePath()
{
    return GetAppPath() + "Self\\L2SysInd.dat";
}

BOOL ReadL2SysIndFile(LPCSTR lpszPath, short nDataType, short nPeriod, int nGoodsID,
                      CXG_SysIndFile& file)
{
    file.pMain.reset();
    file.list.clear();
    CBuffer buf;
    buf.Initialize(4096, TRUE);
    if (!buf.FileRead(lpszPath))
        return FALSE;
    try
    {
        buf.ReadShort(); // the version
        if (buf.ReadByte() == 1)
            file.pMain = xgsysindfile::ReadRecord(buf, nDataType, nPeriod, nGoodsID);
        const int n = buf.ReadShort();
        // Checked before the loop, against at least 2 + 2 + 1 + 7 + 2 = 14 bytes for each record.
        xgparam::CheckCount(buf, n, xgsysindfile::kRecordBytes);
        // A record joins the list only after ReadRecord returns; one that throws halfway is freed
        // by its unique_ptr.
        for (int i = 0; i < n; ++i)
            file.list.push_back(xgsysindfile::ReadRecord(buf, nDataType, nPeriod, nGoodsID));
    }
    catch (int)
    {
        // The main formula counts too: with it and two list records read, the log says 3.
        CDebugger::GetInstance().Log(
            CDebugger::LEVEL_WARN, "ReadL2SysIndFile: %s is damaged: %d formulas read\r\n",
            lpszPath, static_cast<int>(file.list.size()) + (file.pMain ? 1 : 0));
        return FALSE;
    }
    return TRUE;
}

BOOL WriteL2SysIndFile(LPCSTR lpszPath, const CXG_Ind* pMain, const std::vector<CXG_IndTest*>& list)
{
    CBuffer buf;
    buf.Initialize(4096, TRUE);
    buf.WriteShort(xgsysindfile::kVersion);
    buf.WriteChar(pMain ? 1 : 0);
    if (pMain)
        pMain->Write(buf);
    // Null entries are left out of both the count and the records, so the two agree: {a, null, b}
    // writes 2 and then two records.
    int n = 0;
    for (const CXG_IndTest* p : list)
        n += p ? 1 : 0;
    buf.WriteShort(n);
    for (const CXG_IndTest* p : list)
        if (p)
            p->Write(buf);
    const CString strPath(lpszPath);
    // The trailing backslash is kept because MakeSureDirectoryPathExists takes whatever follows
    // the last one for a file name and does not create it.
    const int nSlash = strPath.ReverseFind('\\');
    if (nSlash > 0)
        ::MakeSureDirectoryPathExists(strPath.Left(nSlash + 1));
    if (buf.FileWrite(lpszPath, TRUE))
        return TRUE;
    CDebugger::GetInstance().Log(CDebugger::LEVEL_ERROR,
                                 "WriteL2SysIndFile: %s could not be written\r\n", lpszPath);
    return FALSE;
}
