/*
 * Loads the indicator library from its files, finds indicators by name and writes edited
 * definitions back. The indicator, combination and name loaders read a file into a CBuffer, check
 * the header text and take records until the count or the bytes run out. A code for data cut short
 * ends the reading and keeps what was read; other codes go on to the caller. Definitions whose
 * name another file holds go to a side list, from which SaveIndFile returns them to their own
 * file. Combination groups pass through the functions of XGIndGroupReader, which must be
 * registered before that file is loaded.
 */
#include "chart/indicators/QNIndClass.h"

#include "chart/indicators/XGIndGroupReader.h"
#include "core/base/AppPath.h"
#include "core/base/Debugger.h"
#include "core/base/ParamFile.h"
#include "platform/wqc/Buffer.h"

#include <climits>

namespace qnindclass
{

// The least bytes a record of an indicator file takes (the version 3 head; a version 2 record
// is longer): fewer left end the reading.
constexpr UINT kMinIndRecord = 6;

bool IsQuietCode(int nCode)
{
    return nCode == CBuffer::ErrPastEnd || nCode == CBuffer::ErrBadLength;
}

void LogSaveFailure(const char* pszWhat, LPCSTR lpszPath)
{
    CDebugger::GetInstance().Log(CDebugger::LEVEL_ERROR, "%s: %s could not be written\r\n", pszWhat,
                                 lpszPath);
}

} // namespace qnindclass

XGIndGroupReader& GetXGIndGroupReader()
{
    // Built at the first call, so the library and RegisterXGIndGroupReader share one object,
    // whichever of them asks first.
    static XGIndGroupReader reader;
    return reader;
}

CString GetSysIndFilePath()
{
    return GetAppPath() + "Dat\\Sys2.daf";
}

CString GetSelfIndFilePath()
{
    return GetAppPath() + "Self\\Self.daf";
}

CString GetIndParamFilePath()
{
    return GetAppPath() + "Self\\Param.QN";
}

CString GetZHIndFilePath()
{
    return GetAppPath() + "Self\\XG_Ind_ZH20.dat";
}

CString GetCommonIndFilePath()
{
    return GetAppPath() + "Self\\Ind_CY.dat";
}

CQNIndClass& CQNIndClass::GetInstance()
{
    static CQNIndClass library;
    return library;
}

CQNIndClass::CQNIndClass()
{
    // The reader deletes the combination groups when the library goes: it must be made first
    // so that it is destroyed after the library at exit.
    GetXGIndGroupReader();
}

CQNIndClass::~CQNIndClass()
{
    RemoveAll();
}

void CQNIndClass::RemoveAll()
{
    m_arrGroup.RemoveAll();
    m_arrInd.RemoveAll();
    m_arrParamValue.RemoveAll();
    const XGIndGroupReader& reader = GetXGIndGroupReader();
    // The array holds plain pointers, so the groups are deleted before it is emptied. The test is
    // needed because calling an empty std::function throws.
    for (INT_PTR i = 0; i < m_arrZHGroup.GetSize(); ++i)
        if (reader.destroy)
            reader.destroy(m_arrZHGroup[i]);
    m_arrZHGroup.RemoveAll();
    m_strHeader2.Empty();
    m_nFileID = 0;
    m_strHeader1.Empty();
    m_arrCommonInd.RemoveAll();
    m_arrShadowed.RemoveAll();
}

int CQNIndClass::FindInd(LPCSTR lpszName) const
{
    // Find takes a whole CQNInd, so a temporary one carries the name. Nothing else is filled in,
    // so the order of m_arrInd must rest on the name. Null is looked up as the empty name.
    CQNInd key;
    key.m_strName = lpszName ? lpszName : "";
    return m_arrInd.Find(key);
}

void CQNIndClass::AddDefaultGroups()
{
    for (short nID = 0; nID < 4; ++nID)
        m_arrGroup.Add(CQNIndGroup(nID, "其他"));
}

int CQNIndClass::LoadIndFile(LPCSTR lpszPath)
{
    using namespace qnindclass;
    int nRead = 0;
    CBuffer buf;
    buf.Initialize(4096, TRUE);
    if (buf.FileRead(lpszPath))
    {
        try
        {
            // The header picks the record layout: 2, 3, or 0 for a text that is neither. With 0
            // nothing is read, but the default groups are still added.
            const CString strHeader = buf.ReadString();
            const int nVersion =
                strHeader == IND_FILE_HEADER_V2 ? 2 : (strHeader == IND_FILE_HEADER_V3 ? 3 : 0);
            if (nVersion != 0)
            {
                // Read into locals first: if the data ends within these three, the members keep
                // the values of the file loaded before.
                const int nFileID = buf.ReadInt();
                const CString strHeader1 = buf.ReadString();
                const CString strHeader2 = buf.ReadString();
                m_nFileID = nFileID;
                m_strHeader1 = strHeader1;
                m_strHeader2 = strHeader2;
                const int nCount = buf.ReadShort();
                // The count is only an upper limit. With 50 stated and 5 bytes left after the 20th
                // record, the loop stops at 20, because no record fits in fewer than 6.
                for (int i = 0; i < nCount && buf.GetBufferLen() >= kMinIndRecord; ++i)
                {
                    CQNInd ind;
                    ind.m_nFileID = nFileID;
                    if (nVersion == 2)
                        ind.Read(buf, 1);
                    else
                        ind.ReadV3(buf);
                    ind.SetIndID(nFileID, strHeader1);
                    ++nRead;
                    // There are three cases. A new name enters the library. A name held from
                    // another file goes to m_arrShadowed: with MA held from file 1, the MA of file
                    // 2 waits there. A name held from the same file is dropped, though nRead has
                    // counted it.
                    const int nHeld = FindInd(ind.m_strName);
                    if (nHeld < 0)
                        m_arrInd.Add(ind);
                    else if (m_arrInd[nHeld].m_nFileID != nFileID)
                    {
                        CDebugger::GetInstance().Log(
                            CDebugger::LEVEL_WARN,
                            "CQNIndClass::LoadIndFile: %s: %s is defined by file %d already; "
                            "kept for this file\r\n",
                            lpszPath, ind.m_strName, m_arrInd[nHeld].m_nFileID);
                        m_arrShadowed.Add(ind);
                    }
                    m_arrGroup.Add(ind.m_Group);
                }
            }
        }
        catch (int nCode)
        {
            if (!IsQuietCode(nCode))
                throw;
        }
    }
    AddDefaultGroups();
    CDebugger::GetInstance().Log(
        CDebugger::LEVEL_INFO, "CQNIndClass::LoadIndFile: %s: %d indicators\r\n", lpszPath, nRead);
    return nRead;
}

BOOL CQNIndClass::SaveIndFile(LPCSTR lpszPath, int nFileID, LPCSTR lpszHeader1)
{
    using namespace qnindclass;
    CBuffer buf;
    buf.Initialize(4096, TRUE);
    // The records go to a buffer of their own because the count stands before them in the file and
    // is known only after the filter has run.
    CBuffer records;
    records.Initialize(4096, TRUE);
    int nCount = 0;
    auto write = [&](const CQNInd& ind)
    {
        // The count field has 16 bits, so writing stops at 32767 records and the count matches
        // what follows it. File id 0 lets every indicator through.
        if (nCount < SHRT_MAX && (nFileID == 0 || ind.m_nFileID == nFileID))
        {
            ind.WriteV3(records);
            ++nCount;
        }
    };
    for (INT_PTR i = 0; i < m_arrInd.GetSize(); ++i)
        write(m_arrInd[i]);
    // All-file saves hold every name once already.
    if (nFileID != 0)
        for (INT_PTR i = 0; i < m_arrShadowed.GetSize(); ++i)
            write(m_arrShadowed[i]);
    buf.WriteString(IND_FILE_HEADER_V3);
    buf.WriteInt(nFileID);
    buf.WriteString(lpszHeader1 ? lpszHeader1 : "");
    buf.WriteString(m_strHeader2);
    buf.WriteShort(nCount);
    buf.Write(records.GetBuffer(), records.GetBufferLen());
    if (buf.FileWrite(lpszPath))
        return TRUE;
    LogSaveFailure("CQNIndClass::SaveIndFile", lpszPath);
    return FALSE;
}

BOOL CQNIndClass::SaveFileOf(const CQNIndBase& ind)
{
    // Only the file id of the argument is used. The records come from the library, so an edit must
    // be in m_arrInd before this is called.
    switch (ind.m_nFileID)
    {
    case 1:
        return SaveIndFile(GetSysIndFilePath(), 1, "");
    case 2:
        return SaveIndFile(GetSelfIndFilePath(), 2, "");
    default:
        return FALSE;
    }
}

int CQNIndClass::LoadParamFile(LPCSTR lpszPath)
{
    const int nCount = ReadParamFile(lpszPath, m_arrParamValue);
    CDebugger::GetInstance().Log(CDebugger::LEVEL_INFO,
                                 "CQNIndClass::LoadParamFile: %s: %d values\r\n", lpszPath, nCount);
    return nCount;
}

BOOL CQNIndClass::SaveParamFile(LPCSTR lpszPath)
{
    if (WriteParamFile(lpszPath, m_arrParamValue))
        return TRUE;
    qnindclass::LogSaveFailure("CQNIndClass::SaveParamFile", lpszPath);
    return FALSE;
}

int CQNIndClass::LoadZHIndFile()
{
    return LoadZHIndFile(GetZHIndFilePath());
}

int CQNIndClass::LoadZHIndFile(LPCSTR lpszPath)
{
    using namespace qnindclass;
    const XGIndGroupReader& reader = GetXGIndGroupReader();
    int nRead = 0;
    int nCount = 0;
    CBuffer buf;
    buf.Initialize(4096, TRUE);
    if (buf.FileRead(lpszPath))
    {
        // Declared outside the try block so that the handler can delete a group whose read threw.
        // It goes back to null once m_arrZHGroup holds the group, or the handler would delete one
        // the array still points to.
        CXG_IndGroup* pGroup = nullptr;
        try
        {
            if (buf.ReadString() == IND_ZH_FILE_HEADER)
            {
                nCount = buf.ReadShort();
                // Without a full reader the loop does not run, but nCount keeps the file's number
                // for the log: 12 groups and no reader give "12 groups left unread".
                for (int i = 0; i < nCount && buf.GetBufferLen() > 0 && reader.IsSet(); ++i)
                {
                    pGroup = reader.create();
                    if (!pGroup)
                        break;
                    reader.read(pGroup, buf);
                    m_arrZHGroup.Add(pGroup);
                    pGroup = nullptr;
                    ++nRead;
                }
            }
        }
        catch (int nCode)
        {
            // A group cut short is not kept.
            if (pGroup)
                reader.destroy(pGroup);
            if (!IsQuietCode(nCode))
                throw;
            CDebugger::GetInstance().Log(CDebugger::LEVEL_WARN,
                                         "CQNIndClass::LoadZHIndFile: %s is damaged after %d "
                                         "groups\r\n",
                                         lpszPath, nRead);
        }
    }
    if (nCount > 0 && !reader.IsSet())
        CDebugger::GetInstance().Log(CDebugger::LEVEL_INFO,
                                     "CQNIndClass::LoadZHIndFile: %s: %d groups left unread\r\n",
                                     lpszPath, nCount);
    CDebugger::GetInstance().Log(CDebugger::LEVEL_INFO,
                                 "CQNIndClass::LoadZHIndFile: %s: %d groups\r\n", lpszPath, nRead);
    return nRead;
}

int CQNIndClass::LoadCommonIndFile()
{
    return LoadCommonIndFile(GetCommonIndFilePath());
}

int CQNIndClass::LoadCommonIndFile(LPCSTR lpszPath)
{
    using namespace qnindclass;
    m_arrCommonInd.RemoveAll();
    CBuffer buf;
    buf.Initialize(4096, TRUE);
    if (buf.FileRead(lpszPath))
    {
        try
        {
            if (buf.ReadString() == IND_CY_FILE_HEADER)
            {
                const int nCount = buf.ReadShort();
                // A name takes two bytes at least.
                for (int i = 0; i < nCount && buf.GetBufferLen() >= 2; ++i)
                    m_arrCommonInd.Add(buf.ReadString());
            }
        }
        catch (int nCode)
        {
            if (!IsQuietCode(nCode))
                throw;
        }
    }
    CDebugger::GetInstance().Log(CDebugger::LEVEL_INFO,
                                 "CQNIndClass::LoadCommonIndFile: %s: %d names\r\n", lpszPath,
                                 static_cast<int>(m_arrCommonInd.GetSize()));
    return static_cast<int>(m_arrCommonInd.GetSize());
}

void CQNIndClass::BuildFormulaText(CQNIndBase& ind) const
{
    // Indexed by draw type. Entries 0 and 1 hold no text, and the test for 2 to 10 below keeps
    // them out; a longer table needs that test widened.
    static const char* const kStyles[] = {nullptr,      nullptr,      ",VOLSTICK",  ",COLORSTICK",
                                          ",STICK",     ",CIRCLEDOT", ",POINTDOT",  ",CROSSDOT",
                                          ",LINESTICK", ",COLOR3D",   ",TRIGONLINE"};
    CString strText;
    for (INT_PTR i = 0; i < ind.m_aExp.GetSize(); ++i)
    {
        const CQNExp& line = ind.m_aExp[i];
        CString strLine;
        // A line DIF with expression A-B, draw type 3, no colour, thickness 1, layer 4 and
        // precision 3 becomes "DIF : A-B,COLORSTICK; ". With draw type 0 it is "DIF = A-B; ".
        if (!line.m_strName.IsEmpty())
            strLine = line.m_strName + (line.m_nDrawType > 0 ? " : " : " = ");
        strLine += line.m_strExp;
        if (line.m_nDrawType >= 2 && line.m_nDrawType <= 10)
            strLine += kStyles[line.m_nDrawType];
        if (line.m_bColor)
        {
            const COLORREF cr = line.m_crColor;
            // COLORREF keeps red in the low byte, so the text has blue first: RGB(255, 128, 0) is
            // written as COLOR0080FF.
            strLine.AppendFormat(",COLOR%02X%02X%02X", static_cast<int>((cr >> 16) & 0xFF),
                                 static_cast<int>((cr >> 8) & 0xFF), static_cast<int>(cr & 0xFF));
        }
        if (line.m_nThick > 1)
            strLine.AppendFormat(",LINETHICK%d", static_cast<int>(line.m_nThick));
        if (line.m_nLayer != 4)
            strLine.AppendFormat(",LAYER%d", static_cast<int>(line.m_nLayer));
        if (line.m_nPrecis != 3)
            strLine.AppendFormat(",PERCIS%d", static_cast<int>(line.m_nPrecis));
        strText += strLine + "; \r\n";
    }
    // Drawing functions keep their own statements; without them a rebuilt formula would lose
    // its icons and texts.
    for (INT_PTR i = 0; i < ind.m_aDrawFunc.GetSize(); ++i)
    {
        // A copy, since trimming would change the drawing function itself. The trim lets the test
        // below see a semicolon that has spaces or line ends after it, so that none is doubled.
        CString strSource = ind.m_aDrawFunc[i].m_strSource;
        strSource.TrimRight();
        if (strSource.IsEmpty())
            continue;
        if (strSource.Right(1) != ";")
            strSource += ";";
        strText += strSource + " \r\n";
    }
    ind.m_strFormula = strText;
}
