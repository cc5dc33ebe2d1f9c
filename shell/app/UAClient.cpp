/*
 * Turns counted user actions into text records and passes them to a separate uploader process.
 * CountUserAction has CUAData format a record, which comes out empty when the id is invalid or
 * CUAFilter switches its group off; CUAClient then drops empty and quickly repeated records and
 * sends the rest by WM_COPYDATA. StartUsageStatistics requests the filter, starts the uploader and
 * sends the record of the screen size. Until CUAClient::Start has succeeded, Send does nothing, so
 * callers need not check. The record layout is shared by Format, ParseUARecord and
 * MaskUARecordToken and has to change in all three together.
 */
#include "shell/app/UAClient.h"

#include "core/base/AppPath.h"
#include "core/base/Debugger.h"
#include "core/base/IniFile.h"
#include "core/base/ShellServices.h"
#include "core/base/SystemInfo.h"
#include "core/base/User.h"
#include "core/net/WebAnswers.h"
#include "core/text/CodePage.h"
#include "platform/win/kernel/Process.h"
#include "platform/win/kernel/Sync.h"
#include "platform/wqframe/XmlText.h"

#include <tinyxml.h>

#include <algorithm>
#include <string>

namespace
{

// The screen-size table: the first row whose width and height both hold the screen's wins.
struct UAScreenRow
{
    int nWidth, nHeight, nId;
};
// Rows are sorted by width, then by height. The search takes the first row that fits, so a new row
// put out of order could hide a closer one behind it.
constexpr UAScreenRow kUAScreenRows[] = {
    {360, 640, 501},   {480, 640, 502},   {480, 800, 503},   {640, 480, 504},   {640, 960, 505},
    {800, 480, 506},   {800, 600, 507},   {854, 480, 508},   {960, 640, 509},   {1024, 640, 510},
    {1024, 768, 511},  {1154, 864, 512},  {1280, 720, 513},  {1280, 768, 514},  {1280, 800, 515},
    {1280, 960, 516},  {1280, 1024, 517}, {1360, 1024, 519}, {1366, 768, 520},  {1400, 1050, 521},
    {1440, 900, 522},  {1600, 900, 523},  {1600, 1200, 524}, {1680, 1050, 525}, {1920, 1080, 526},
    {1920, 1200, 527}, {2048, 1536, 528}, {2560, 1440, 529}, {2560, 1600, 530}, {2880, 1800, 531},
    {3840, 2160, 532},
};

// The pieces of a text between separators (empty pieces included).
std::vector<CString> UASplit(const CString& strText, char cSeparator)
{
    // The result has one piece more than there are separators: "a,,b" gives "a", "" and "b", and
    // an empty text gives one empty piece. Callers can therefore rely on fixed positions.
    std::vector<CString> pieces;
    int nStart = 0;
    for (;;)
    {
        const int nAt = strText.Find(cSeparator, nStart);
        if (nAt < 0)
        {
            pieces.push_back(strText.Mid(nStart));
            return pieces;
        }
        pieces.push_back(strText.Mid(nStart, nAt - nStart));
        nStart = nAt + 1;
    }
}

// A decimal number at the start of a text (after blanks), as strtoul reads it.
unsigned long UADecimal(const CString& strText)
{
    return std::strtoul(static_cast<const char*>(strText), nullptr, 10);
}

bool g_bUsageStatisticsStarted = false;

} // namespace

const char* GetProgramVersionLabel()
{
    return "V1.8版";
}

UINT GetUAExitMessage()
{
    static const UINT s_nMsg = ::RegisterWindowMessage("WM_UA_EXIT");
    return s_nMsg;
}

// Records ---------------------------------------------------------------------------------------

namespace uadata
{

void CUAData::Clear()
{
    m_strUser.Empty();
    m_strServerTime.Empty();
    m_strStartTime.Empty();
    m_nActionId = m_nBuildNumber = m_nExtra = 0;
}

BOOL CUAData::Fill(int nActionId, int nExtra)
{
    // Integer division turns away ids below 100, negative ones too: 99 / 100 is 0. The fields then
    // keep their former values.
    if (nActionId / 100 < 1)
        return FALSE;
    const CSystemInfo& info = CSystemInfo::GetInstance();
    m_strUser = CUser::GetInstance().GetUserName();
    // The comma between date and time makes this one string count as two values in the record,
    // which ParseUARecord relies on when it picks the action id by position.
    m_strServerTime = info.FormatDateTime("%04d%02d%02d,%02d:%02d:%02d");
    m_nActionId = nActionId;
    m_nBuildNumber = info.m_nVersion;
    m_strStartTime = info.m_strStartStamp;
    m_nExtra = nExtra;
    return TRUE;
}

CString CUAData::Format(int nActionId, int nExtra)
{
    const CUAFilter& filter = CUAFilter::GetInstance();
    // The filter works on groups: 3512 / 100 * 100 is 3500. Fill stands last, so a filtered action
    // leaves the fields untouched; the empty text returned here is dropped by CUAClient::Send.
    if (nActionId == 0 || nActionId / 100 <= 0 || filter.IsAllFiltered() ||
        filter.IsFiltered(nActionId / 100 * 100) || !Fill(nActionId, nExtra))
        return CString();
    CString strText;
    // Split at '&' this gives uid, token, value and timestamp, in the order ParseUARecord expects.
    // The tick at the end serves the test for repeated actions.
    strText.Format("uid=%s&token=%s&value=%s,%s,%ld,%ld,%s,%ld&timestamp=%u",
                   static_cast<const char*>(m_strUser),
                   static_cast<const char*>(CUser::GetInstance().GetToken()),
                   static_cast<const char*>(m_strUser), static_cast<const char*>(m_strServerTime),
                   static_cast<long>(m_nActionId), static_cast<long>(m_nBuildNumber),
                   static_cast<const char*>(m_strStartTime), static_cast<long>(m_nExtra),
                   static_cast<unsigned>(::GetTickCount()));
    return strText;
}

// The filter ------------------------------------------------------------------------------------

CUAFilter& CUAFilter::GetInstance()
{
    static CUAFilter filter;
    return filter;
}

// The HTTP client is ended with the main window, before this goes at process exit.
CUAFilter::~CUAFilter() = default;

void CUAFilter::Reset()
{
    // A request still under way is cancelled, and with the id at 0 the two handlers ignore an
    // answer that comes in all the same.
    if (m_dwRequestId != 0)
        IHttpClient::CancelHttpRequest(m_dwRequestId);
    m_dwRequestId = 0;
    m_arrGroups.clear();
    m_bAll = FALSE;
}

void CUAFilter::Load()
{
    const CString strUrl = ReadUsageFilterUrl(GetAppPath() + "ua.ini");
    if (strUrl.IsEmpty())
        return;
    // The id reaches the member only when the request was accepted, so a failed one leaves nothing
    // to wait for.
    DWORD dwId = 0;
    if (IHttpClient::Get(strUrl, this, &dwId))
        m_dwRequestId = dwId;
    else
        CDebugger::GetInstance().Log(CDebugger::LEVEL_WARN,
                                     "CUAFilter::Load: the filter could not be requested\r\n");
}

BOOL CUAFilter::IsFiltered(int nGroup) const
{
    if (nGroup / 100 <= 0)
        return FALSE;
    // The match is exact, so the caller has to round the id down to its hundred first. m_bAll is
    // not looked at here; Format asks IsAllFiltered separately.
    return std::find(m_arrGroups.begin(), m_arrGroups.end(), nGroup) != m_arrGroups.end();
}

void CUAFilter::OnHttpData(DWORD dwRequestId, const char* pData, int nLength, LPVOID)
{
    // An id of 0 means that no answer is awaited, so answers to a cancelled or replaced request
    // are ignored.
    if (dwRequestId != m_dwRequestId || m_dwRequestId == 0 || pData == nullptr || nLength <= 0)
        return;
    // Cleared before parsing: one request delivers one filter, and further data under the same id
    // is ignored.
    m_dwRequestId = 0;
    if (!ParseUsageFilter(std::string_view(pData, static_cast<size_t>(nLength)), m_arrGroups,
                          m_bAll))
        CDebugger::GetInstance().Log(CDebugger::LEVEL_WARN,
                                     "CUAFilter::OnHttpData: the filter does not parse\r\n");
}

void CUAFilter::OnHttpError(DWORD dwRequestId, int nCode, LPCSTR, LPVOID)
{
    if (dwRequestId != m_dwRequestId || m_dwRequestId == 0)
        return;
    // The groups and the all-off flag stay as they were before the request.
    m_dwRequestId = 0;
    CDebugger::GetInstance().Log(CDebugger::LEVEL_INFO,
                                 "CUAFilter: no filter (%d); every action is counted\r\n", nCode);
}

} // namespace uadata

// Parsing ---------------------------------------------------------------------------------------

BOOL ParseUARecord(const CString& strText, int& nActionId, DWORD& dwTick)
{
    // Both results are zeroed first, so a caller never reads old values after a FALSE.
    nActionId = 0;
    dwTick = 0;
    const std::vector<CString> pieces = UASplit(strText, '&');
    // Position matters: pieces[2] has to be the value list and pieces[3] the timestamp. A record
    // with fewer than four pieces is refused.
    if (pieces.size() < 4 || pieces[3].Find("timestamp=") < 0)
        return FALSE;
    CString strTick = pieces[3];
    strTick.Replace("timestamp=", "");
    dwTick = static_cast<DWORD>(UADecimal(strTick));
    if (dwTick != 0 && pieces[2].Find("value=") >= 0)
    {
        // For "value=bob,20300102,09:30:00,3500,..." the pieces are "value=bob", the date, the
        // time and "3500", so index 3 is the action id.
        const std::vector<CString> values = UASplit(pieces[2], ',');
        if (values.size() > 3)
            nActionId =
                static_cast<int>(std::strtol(static_cast<const char*>(values[3]), nullptr, 10));
    }
    // A tick of exactly 0 counts as missing, just like an action id of 0.
    return nActionId != 0 && dwTick != 0;
}

CString MaskUARecordToken(const CString& strText)
{
    // The record is a query; a user name may itself hold "token=", so only the value of a
    // parameter named exactly "token" is dropped (every such parameter, should there be more).
    CString strOut;
    int nStart = 0;
    const int nLength = strText.GetLength();
    while (nStart <= nLength)
    {
        int nEnd = strText.Find('&', nStart);
        if (nEnd < 0)
            nEnd = nLength;
        const CString strPart = strText.Mid(nStart, nEnd - nStart);
        const int nEquals = strPart.Find('=');
        if (nEquals >= 0 && strPart.Left(nEquals) == "token")
            strOut += strPart.Left(nEquals + 1);
        else
            strOut += strPart;
        // The end is tested before the '&' is added, so the output has as many separators as the
        // input: "uid=a&token=xyz&value=1" becomes "uid=a&token=&value=1".
        if (nEnd >= nLength)
            break;
        strOut += '&';
        nStart = nEnd + 1;
    }
    return strOut;
}

// The client ------------------------------------------------------------------------------------

namespace ua
{

CUAClient& CUAClient::GetInstance()
{
    // As a function-local static the client is destroyed at process exit, and its destructor then
    // runs Stop.
    static CUAClient client;
    return client;
}

CUAClient::~CUAClient()
{
    Stop();
}

BOOL CUAClient::IsNewAction(const CString& strText)
{
    int nAction = 0;
    DWORD dwTick = 0;
    // A text that does not parse counts as not new, so Send drops it instead of passing on a
    // malformed record.
    if (!ParseUARecord(strText, nAction, dwTick))
        return FALSE;
    // Only the newest kept record of the same action counts.
    for (INT_PTR i = m_arrSent.GetSize() - 1; i >= 0; --i)
    {
        int nKeptAction = 0;
        DWORD dwKeptTick = 0;
        if (!ParseUARecord(m_arrSent[i], nKeptAction, dwKeptTick) || nKeptAction != nAction)
            continue;
        // Unsigned subtraction stays right when the tick counter wraps: a kept tick of 4294966796
        // and a new one of 500 are 1000 ms apart, which is below 1500, so the record is dropped.
        // Only the action id is compared; the same action with another extra number is a repeat
        // too.
        return static_cast<DWORD>(dwTick - dwKeptTick) >= kRepeatWindow ? TRUE : FALSE;
    }
    return TRUE;
}

BOOL CUAClient::Start(HWND hOwner)
{
    if (m_bStarted)
        return TRUE;
    CDebugger& log = CDebugger::GetInstance();
    const CString strFolder = GetAppPath();
    const CString strProgram = strFolder + GetUploaderFileName();
    // The owner is named by its cross-process handle: the uploader is another process.
    const std::string strCommand = pelvar::JoinCommandLineArgs(
        {std::string(strProgram), "-ua",
         "-" + std::to_string(pelvar::CrossProcessWindowHandle(hOwner))});
    // CreateProcess takes a writable, zero-terminated command line, hence the copy. No application
    // name is passed, so the program is taken from the first argument in this text.
    std::vector<char> command(strCommand.begin(), strCommand.end());
    command.push_back('\0');
    STARTUPINFO si{};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi{};
    if (!::CreateProcess(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, strFolder,
                         &si, &pi))
    {
        log.Log(CDebugger::LEVEL_INFO, "CUAClient::Start: %s not started; usage off\r\n",
                static_cast<const char*>(strProgram));
        return FALSE;
    }
    // Only the handle is given up. The thread id is kept further down, since Stop posts its
    // message by id.
    if (pi.hThread != nullptr)
        ::CloseHandle(pi.hThread);
    // Idle for input here means only that the uploader listens for messages, or that a second
    // went by (a slow start on a loaded machine); its window is looked for until the whole
    // wait is spent or the process has ended.
    HWND hFound = nullptr;
    if (::WaitForInputIdle(pi.hProcess, kStartWait) == 0)
    {
        CString strTitle;
        // The uploader's window is recognised by a title with its process id in it, such as
        // "Tallyr_4120" for process 4120.
        strTitle.Format("Tallyr_%d", static_cast<int>(pi.dwProcessId));
        for (DWORD dwWaited = 0; hFound == nullptr && dwWaited <= kStartWait;
             dwWaited += kStartPoll)
        {
            hFound = ::FindWindow(nullptr, strTitle);
            DWORD dwPid = 0;
            if (hFound != nullptr)
                ::GetWindowThreadProcessId(hFound, &dwPid);
            // FindWindow searches the windows of other processes too, so a match counts only if it
            // belongs to the process just started. dwPid stays 0 when nothing was found.
            if (dwPid != pi.dwProcessId)
                hFound = nullptr;
            // This wait is both the pause between two looks and the check for an ended process: a
            // timeout means it still runs. With a step of 50 ms up to 10000 ms there are at most
            // 201 looks.
            if (hFound == nullptr && ::WaitForSingleObject(pi.hProcess, kStartPoll) != WAIT_TIMEOUT)
                break; // ended
        }
    }
    if (hFound == nullptr)
    {
        log.Log(CDebugger::LEVEL_INFO,
                "CUAClient::Start: the uploader showed no window; usage off\r\n");
        ::CloseHandle(pi.hProcess);
        return FALSE;
    }
    // The members are set only here, after every check has passed, so m_bStarted being TRUE means
    // that a process handle and a window were obtained. Stop closes the process handle.
    m_dwProcessId = pi.dwProcessId;
    m_dwThreadId = pi.dwThreadId;
    m_hProcess = pi.hProcess;
    m_hUploader = hFound;
    m_hOwner = hOwner;
    m_bStarted = TRUE;
    log.Log(CDebugger::LEVEL_INFO, "CUAClient::Start: uploader %u runs\r\n",
            static_cast<unsigned>(m_dwProcessId));
    return TRUE;
}

void CUAClient::Send(const CString& strRecord)
{
    if (!m_bStarted)
        return;
    CString strText = strRecord;
    strText.Trim();
    if (strText.IsEmpty() || !IsNewAction(strText))
        return;
    // The list is kept at 100 texts by dropping the oldest: the 101st record pushes out the first.
    if (m_arrSent.GetSize() >= kMaxKept)
        m_arrSent.RemoveAt(0);
    // Only records that passed the repeat test are kept, so the window runs from the last accepted
    // one. With the same action at 0, 1000 and 2000 ms, the second is dropped and the third goes
    // out.
    m_arrSent.Add(strText);
    COPYDATASTRUCT cds{};
    cds.dwData = 0;
    // The length leaves out the closing zero, so the receiver has to go by cbData.
    cds.cbData = static_cast<DWORD>(strText.GetLength());
    cds.lpData = const_cast<char*>(static_cast<const char*>(strText));
    // SendMessage returns only after the uploader has handled the message, so the pointer into
    // strText stays valid for as long as it is needed.
    const LRESULT lResult =
        ::SendMessage(m_hUploader, WM_COPYDATA, reinterpret_cast<WPARAM>(m_hOwner),
                      reinterpret_cast<LPARAM>(&cds));
    const CString strShown = MaskUARecordToken(strText);
    if (lResult != 0)
        CDebugger::GetInstance().Log(CDebugger::LEVEL_INFO, "UA-Send: [%s]\n",
                                     static_cast<const char*>(strShown));
    else
        CDebugger::GetInstance().Log(CDebugger::LEVEL_INFO, "UA-Send fail ! [%s]\n",
                                     static_cast<const char*>(strShown));
}

void CUAClient::Stop()
{
    if (!m_bStarted && m_hProcess == nullptr)
        return;
    // The exit request goes to the thread and not to the window. It is posted only while the
    // window exists, as a sign that the uploader is still there.
    if (m_hUploader != nullptr && ::IsWindow(m_hUploader))
        ::PostThreadMessage(m_dwThreadId, GetUAExitMessage(), 0, 0);
    if (m_hProcess != nullptr)
    {
        // The uploader sends what it holds and ends: give it a moment, so that it is not left
        // behind half done when the terminal's process ends right after.
        ::WaitForSingleObject(m_hProcess, kStopWaitMs);
        ::CloseHandle(m_hProcess);
    }
    // With everything reset, a second Stop returns at once and Start can run anew. The kept texts
    // stay, so the repeat test carries on across a restart.
    m_hProcess = nullptr;
    m_hUploader = nullptr;
    m_hOwner = nullptr;
    m_dwProcessId = m_dwThreadId = 0;
    m_bStarted = FALSE;
}

} // namespace ua

// Start-up of the statistics ----------------------------------------------------------------------

void GetOSActionIds(int& nOSId, int& nServicePackId)
{
    nOSId = uadata::UA_OS_BASE;
    nServicePackId = uadata::UA_SERVICE_PACK_BASE;
}

int GetScreenSizeActionId(int nWidth, int nHeight)
{
    // A screen of 1366 x 900 is too high for the 1366 x 768 row and gets 521 from 1400 x 1050. A
    // width above 3840 fits no row and gets the base id, 500.
    for (const UAScreenRow& row : kUAScreenRows)
        if (nWidth <= row.nWidth && nHeight <= row.nHeight)
            return row.nId;
    return uadata::UA_SCREEN_BASE;
}

int GetScreenSizeActionId()
{
    return GetScreenSizeActionId(::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN));
}

void StartUsageStatistics(HWND hMainWnd)
{
    if (g_bUsageStatisticsStarted)
        return;
    // Set before the work begins, so an uploader that fails to start is not tried again at the
    // next login.
    g_bUsageStatisticsStarted = true;
    uadata::CUAFilter::GetInstance().Load();
    ua::CUAClient& client = ua::CUAClient::GetInstance();
    // The result is not needed: if the start failed, the Send calls below do nothing.
    client.Start(hMainWnd);
    int nOSId = 0, nServicePackId = 0;
    GetOSActionIds(nOSId, nServicePackId);
    // An id equal to its base means that the version is unknown. The service pack is sent only
    // together with a known system.
    if (nOSId > uadata::UA_OS_BASE)
    {
        client.Send(uadata::CUAData().Format(nOSId, 0));
        if (nServicePackId > uadata::UA_SERVICE_PACK_BASE)
            client.Send(uadata::CUAData().Format(nServicePackId, 0));
    }
    client.Send(uadata::CUAData().Format(GetScreenSizeActionId(), 0));
}

void ResetUsageStatisticsForTest()
{
    g_bUsageStatisticsStarted = false;
}

namespace
{
UsageRecordSink& UsageRecordSinkSlot()
{
    // A static inside the function is built at first use, so the sink exists however early it is
    // asked for.
    static UsageRecordSink s_sink;
    return s_sink;
}
} // namespace

void SetUsageRecordSinkForTest(UsageRecordSink sink)
{
    UsageRecordSinkSlot() = std::move(sink);
}

void CountUserAction(int nActionId, int nExtra)
{
    // The sink gets the plain numbers before the id check, the filter and the repeat test, so a
    // test sees each call.
    if (const UsageRecordSink& sink = UsageRecordSinkSlot())
    {
        sink(nActionId, nExtra);
        return;
    }
    uadata::CUAData data;
    ua::CUAClient::GetInstance().Send(data.Format(nActionId, nExtra));
}
