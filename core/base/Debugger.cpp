/*
 * Hands log lines from the calling threads to one writer thread. A call that passes IsLevelOn is
 * formatted by QueueFormatted or directly, stamped by QueueLine and appended to m_arrQueue under
 * m_queueLock, and the event then wakes Run. Run takes the whole queue through WriteQueued and
 * sends each record to the debugger output or, through WriteToFile, to the day's file. Configure
 * has to finish setting level, position and path before it starts the thread, because Run copies
 * them once at its start.
 */
#include "core/base/Debugger.h"

#include "core/base/AppPath.h"
#include "platform/win/kernel/DebugOutput.h"
#include "platform/win/base/Exception.h"
#include "platform/win/kernel/File.h"
#include "platform/win/kernel/FileSystem.h"
#include "platform/win/kernel/Path.h"
#include "platform/win/kernel/Profile.h"

#include <algorithm>
#include <list>

namespace
{

// GetLevelName indexes this table with the level itself, so the order must match the LEVEL_
// constants. The padding to five characters keeps the log columns aligned.
const char* const kLevelNames[] = {"ALL  ", "DEBUG", "INFO ", "WARN ", "ERROR", "FATAL", "OFF  "};

BOOL SameDay(const SYSTEMTIME& a, const SYSTEMTIME& b)
{
    return a.wYear == b.wYear && a.wMonth == b.wMonth && a.wDay == b.wDay;
}

// The running program file's name between its last separator and its last dot.
CString ProgramBaseName()
{
    char szPath[4096] = {0};
    // Passing one byte less than the buffer leaves the last zero in place, so the path stays
    // terminated even when it is cut.
    GetModuleFileName(nullptr, szPath, sizeof(szPath) - 1);
    CString strPath(szPath);
    // ReverseFind gives -1 for a missing separator. The larger result is therefore the last
    // separator of either kind, and with neither the name starts at -1 + 1 = 0.
    int nSep = std::max(strPath.ReverseFind('\\'), strPath.ReverseFind('/'));
    CString strName = strPath.Mid(nSep + 1);
    int nDot = strName.ReverseFind('.');
    if (nDot >= 0)
        strName = strName.Left(nDot);
    return strName;
}

} // namespace

CDebugger& CDebugger::GetInstance()
{
    return singleton<CDebugger>::get_instance();
}

CDebugger::CDebugger()
    : m_nLevel(LEVEL_OFF), m_nPosition(POSITION_NONE), m_nSrcLine(0),
      m_hQueueEvent(CreateEvent(nullptr, FALSE, FALSE, nullptr))
{
    // Trailing separators are trimmed so that the format below puts exactly one before the file
    // name.
    CString strFolder = GetAppPath();
    strFolder.TrimRight("\\/");
    CString strIni;
    strIni.Format("%s\\Debugger.ini", strFolder.GetString());
    Configure(strIni);
}

CDebugger::CDebugger(const CString& strIniFile)
    : m_nLevel(LEVEL_OFF), m_nPosition(POSITION_NONE), m_nSrcLine(0),
      m_hQueueEvent(CreateEvent(nullptr, FALSE, FALSE, nullptr))
{
    // Called from the body, when the lock, queue and event already exist, because Configure may
    // start the writer that uses them.
    Configure(strIniFile);
}

CDebugger::~CDebugger()
{
    // The writer works on this object: it must be gone before the members are.
    StopAndWait();
    {
        CMyMutexLock lock(m_queueLock);
        m_arrQueue.clear();
    }
    // The handle may be closed only after StopAndWait, since Run waits on it.
    if (m_hQueueEvent != nullptr)
        CloseHandle(m_hQueueEvent);
}

void CDebugger::Configure(const CString& strIniFile)
{
    m_nLevel = GetPrivateProfileInt("Debugger", "Level", LEVEL_OFF, strIniFile);
    m_nPosition = GetPrivateProfileInt("Debugger", "Position", POSITION_NONE, strIniFile);
    char szPath[MAX_PATH + 1] = {0};
    GetPrivateProfileString("Debugger", "Path", "", szPath, MAX_PATH, strIniFile);

    CString strFolder(szPath);
    if (!strFolder.IsEmpty())
    {
        if (strFolder[strFolder.GetLength() - 1] != '/')
            strFolder += "/";
    }
    else
    {
        CString strApp = GetAppPath();
        strApp.TrimRight("\\/");
        strFolder.Format("%s\\Log\\", strApp.GetString());
    }
    MakeSureDirectoryPathExists(strFolder);

    // m_timeFile and the date in the file name come from the same clock reading. WriteToFile
    // relies on that to tell when the open name belongs to another day. Folder "D:/log/" and
    // program "Client.exe" on 5 March 2024 give "D:/log/Client_20240305.log".
    GetLocalTime(&m_timeFile);
    m_strLogFile.Format("%s%s_%04d%02d%02d.log", strFolder.GetString(),
                        ProgramBaseName().GetString(), m_timeFile.wYear, m_timeFile.wMonth,
                        m_timeFile.wDay);

    // These are the same ranges that IsLevelOn tests. Keep the two in step, or lines would be
    // queued with no writer to take them.
    if (m_nPosition >= POSITION_DEBUGGER && m_nPosition <= POSITION_FILE2 &&
        m_nLevel >= LEVEL_ALL && m_nLevel < LEVEL_OFF)
        Start(THREAD_PRIORITY_BELOW_NORMAL, 0);
}

const char* CDebugger::GetLevelName(int nLevel)
{
    if (nLevel < LEVEL_ALL || nLevel > LEVEL_OFF)
        return kLevelNames[LEVEL_OFF];
    return kLevelNames[nLevel];
}

CString CDebugger::GetLogFile()
{
    CMyMutexLock lock(m_queueLock);
    return m_strLogFile;
}

int CDebugger::GetQueuedCount()
{
    CMyMutexLock lock(m_queueLock);
    return static_cast<int>(m_arrQueue.size());
}

BOOL CDebugger::IsLevelOn(int nLevel) const
{
    if (m_nPosition < POSITION_DEBUGGER || m_nPosition > POSITION_FILE2)
        return FALSE;
    if (m_nLevel < LEVEL_ALL || m_nLevel >= LEVEL_OFF)
        return FALSE;
    // With m_nLevel at 3, levels 3, 4 and 5 pass and 2 is dropped. LEVEL_OFF is a setting and not
    // a message level, so a message carrying it is refused.
    return nLevel >= m_nLevel && nLevel < LEVEL_OFF;
}

namespace
{

// Where char is signed, a byte of 0x80 or more turns into a very large unsigned number, so the
// bytes of Chinese text are not taken for control characters. A null pointer counts as having
// none.
template <class Char> bool DebuggerHasControl(const Char* psz)
{
    for (; psz != nullptr && *psz != 0; ++psz)
        if (static_cast<unsigned>(*psz) < 0x20)
            return true;
    return false;
}

// Backslashes already in the text are copied unchanged, so the result cannot always be turned back
// into the original. A null pointer gives an empty string.
template <class Char> std::basic_string<Char> DebuggerEscape(const Char* psz)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::basic_string<Char> out;
    for (; psz != nullptr && *psz != 0; ++psz)
    {
        const unsigned c = static_cast<unsigned>(*psz);
        if (c >= 0x20)
        {
            out += *psz;
            continue;
        }
        out += static_cast<Char>('\\');
        if (c == '\r')
            out += static_cast<Char>('r');
        else if (c == '\n')
            out += static_cast<Char>('n');
        else if (c == '\t')
            out += static_cast<Char>('t');
        else
        {
            out += static_cast<Char>('x');
            // Here c is below 0x20, so the first digit is 0 or 1: 0x1B gives 1 and then 11,
            // written as "\x1B".
            out += static_cast<Char>(kHex[c >> 4]);
            out += static_cast<Char>(kHex[c & 0xF]);
        }
    }
    return out;
}

} // namespace

std::string CDebugger::EscapeControls(const char* psz)
{
    return DebuggerEscape(psz);
}

// Escaping happens before formatting, so it touches the arguments and leaves the line end in the
// format alone. The entries of argv are changed in place to point at the escaped copies; arguments
// without control characters keep their own pointer and cost no copy.
int CDebugger::QueueFormatted(int nLevel, const char* pszFormat, pelvar::PrintfArg* argv,
                              size_t count)
{
    // The escaped copies live until the line is formatted; lists keep their addresses.
    std::list<std::string> narrow;
    std::list<std::u16string> wide;
    for (size_t i = 0; i < count; ++i)
    {
        pelvar::PrintfArg& arg = argv[i];
        if (arg.kind == pelvar::PrintfArg::kStr && DebuggerHasControl(arg.s))
            arg.s = narrow.emplace_back(DebuggerEscape(arg.s)).c_str();
        else if (arg.kind == pelvar::PrintfArg::kWStr && DebuggerHasControl(arg.ws))
            arg.ws = wide.emplace_back(DebuggerEscape(arg.ws)).c_str();
    }
    std::string text;
    pelvar::FormatPrintf(text, pszFormat, argv, count);
    return QueueLine(nLevel, text);
}

int CDebugger::QueueLine(int nLevel, const std::string& text)
{
    auto record = std::make_unique<Record>();
    // The lock is taken before the clock is read, so records enter the queue in the order in which
    // they were stamped.
    CMyMutexLock lock(m_queueLock);
    GetLocalTime(&record->time);
    const SYSTEMTIME& t = record->time;
    CString strLine;
    strLine.Format("<%X> [%.2d:%.2d:%.2d.%.3d] ",
                   static_cast<unsigned>(reinterpret_cast<uintptr_t>(this)), t.wHour, t.wMinute,
                   t.wSecond, t.wMilliseconds);
    if (nLevel == LEVEL_ERROR || nLevel == LEVEL_FATAL)
        strLine.AppendFormat("[%s %s(%d)]: ", GetLevelName(nLevel), m_strSrcFile.GetString(),
                             m_nSrcLine);
    else
        strLine.AppendFormat("[%s]: ", GetLevelName(nLevel));
    record->text.assign(strLine.GetString(), strLine.GetLength());
    record->text += text;
    // A text that already ends in "\n" is left as it is, so "x" and "x\r\n" both end in one line
    // break.
    if (record->text.empty() || record->text.back() != '\n')
        record->text += "\r\n";
    m_arrQueue.push_back(std::move(record));
    // Wakes the writer; lines queued before it takes the queue share the one wake-up.
    SetEvent(m_hQueueEvent);
    return 1;
}

UINT CDebugger::Run()
{
    SYSTEMTIME timeFile;
    CString strLogFile;
    int nPosition;
    {
        // From here on the thread works with its own copies. WriteToFile moves timeFile and
        // strLogFile on at a day change without touching the members.
        CMyMutexLock lock(m_queueLock);
        timeFile = m_timeFile;
        strLogFile = m_strLogFile;
        nPosition = m_nPosition;
    }
    CFile file;

    // The writer sleeps until a line is queued or the stop comes; each wake-up writes everything
    // queued, so a burst never lags behind the callers.
    const HANDLE handles[2] = {m_hStopEvent, m_hQueueEvent};
    while (!m_bStop)
    {
        // The stop event comes first in the array, so it wins when both are signalled, and lines
        // still queued are left to the drain below. A failed wait also ends the loop instead of
        // spinning.
        if (WaitForMultipleObjects(2, handles, FALSE, INFINITE) != WAIT_OBJECT_0 + 1)
        {
            m_bStop = 1;
            break;
        }
        WriteQueued(file, timeFile, strLogFile, nPosition);
    }
    // What was queued before the stop is written (and flushed) before the thread ends.
    if (m_bDrainOnStop)
        WriteQueued(file, timeFile, strLogFile, nPosition);
    if (file.m_hFile != CFile::hFileNull)
        file.Abort();
    return 0;
}

void CDebugger::WriteQueued(CFile& file, SYSTEMTIME& timeFile, CString& strLogFile, int nPosition)
{
    std::vector<std::unique_ptr<Record>> records;
    {
        CMyMutexLock lock(m_queueLock);
        // Swapping keeps the lock short: callers can go on logging while the disk is slow, and
        // they find an empty queue.
        records.swap(m_arrQueue);
    }
    // An empty queue is normal here. A line queued between the wake-up and the swap sets the event
    // again, although this pass already takes it.
    if (records.empty())
        return;
    for (const auto& record : records)
    {
        if (nPosition == POSITION_FILE || nPosition == POSITION_FILE2)
            WriteToFile(file, timeFile, strLogFile, *record);
        else
            OutputDebugString(record->text.c_str());
    }
    // One flush serves the whole batch, which is cheaper than one for each record.
    if (file.m_hFile != CFile::hFileNull)
    {
        try
        {
            file.Flush();
        }
        catch (CException* e)
        {
            e->Delete();
        }
    }
}

void CDebugger::WriteToFile(CFile& file, SYSTEMTIME& timeFile, CString& strLogFile,
                            const Record& record)
{
    try
    {
        // A file that could not be opened leaves the handle null, so the next record tries again.
        if (file.m_hFile == CFile::hFileNull || !SameDay(record.time, timeFile))
        {
            if (file.m_hFile != CFile::hFileNull)
                file.Abort();
            if (!SameDay(record.time, timeFile))
            {
                // Records are filed by the day they were logged: the first one of a new day
                // starts that day's file.
                timeFile = record.time;
                CString strDate;
                strDate.Format("%04d%02d%02d.log", timeFile.wYear, timeFile.wMonth, timeFile.wDay);
                // The last 12 characters are the date and ".log" (8 + 4), so "Client_20240305.log"
                // becomes "Client_20240306.log". The name must keep that ending.
                strLogFile = strLogFile.Left(strLogFile.GetLength() - 12) + strDate;
            }
            // modeNoTruncate keeps what an earlier run wrote on the same day, and shareDenyNone
            // lets other programs open the log meanwhile.
            if (!file.Open(strLogFile, CFile::modeCreate | CFile::modeNoTruncate |
                                           CFile::modeWrite | CFile::shareDenyNone))
                return;
        }
        // Because the file is shared, another writer may have lengthened it, so the end is sought
        // again for each record.
        file.SeekToEnd();
        file.Write(record.text.data(), static_cast<UINT>(record.text.size()));
    }
    catch (CException* e)
    {
        // The record is lost; logging never stops the program.
        e->Delete();
        // Closing the file makes the next record open it afresh.
        file.Abort();
    }
}
