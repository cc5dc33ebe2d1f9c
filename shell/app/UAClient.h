#pragma once
// Usage statistics. Code that counts a user action formats a usage record on the stack
// (uadata::CUAData::Format with an action id and an extra number) and hands the text to
// ua::CUAClient::Send, which passes it to the uploader program Tallyr by WM_COPYDATA. Tallyr is
// started once after the first data-server login (StartUsageStatistics) and batches the
// records itself. A filter downloaded at that time switches groups of actions (hundreds) off.
#include "platform/win/mfc/AfxWin.h"
#include "platform/win/base/Collections.h"
#include "platform/wqc/HttpClient.h"

#include <functional>
#include <vector>

// The version label and the build text the program shows (the about dialog) and counts with.
const char* GetProgramVersionLabel(); // "V1.8版"

namespace uadata
{

// The action ids are plain integers grouped by hundreds; the group (id / 100 * 100) is what
// the filter switches off. Ids below 100 are invalid.
enum E_UserActionID : int
{
    UA_NONE = 0,
    UA_ACCEPT_UPDATE = 100,
    UA_OS_BASE = 200,
    UA_SERVICE_PACK_BASE = 300,
    UA_SCREEN_BASE = 500,
    UA_KEYBOARD_GOODS = 3500, // a goods picked in the keyboard wizard (extra: goods id)
};

// One usage event.
class CUAData
{
public:
    CUAData() = default;
    virtual ~CUAData() = default;

    // The record text, or empty when the event is not to be sent (invalid or filtered id):
    // "uid=%s&token=%s&value=%s,%s,%ld,%ld,%s,%ld&timestamp=%u".
    virtual CString Format(int nActionId, int nExtra);
    virtual void Clear();
    // Fills the six fields; FALSE without filling for an id below 100.
    virtual BOOL Fill(int nActionId, int nExtra);

    CString m_strUser;
    CString m_strServerTime; // "yyyymmdd,hh:mm:ss"
    int m_nActionId = 0;
    int m_nBuildNumber = 0;
    CString m_strStartTime; // "%Y%m%d%H%M%S"
    int m_nExtra = 0;
};

// The groups of actions that the downloaded filter switches off.
class CUAFilter : public IHttpClientCallback
{
public:
    static CUAFilter& GetInstance();

    CUAFilter() = default;
    ~CUAFilter() override;
    CUAFilter(const CUAFilter&) = delete;
    CUAFilter& operator=(const CUAFilter&) = delete;

    // Reads [UA] FilterURL of "ua.ini" in the program folder and requests the filter; the
    // answer arrives later on the user-interface thread.
    void Load();
    // 1 when the group (a multiple of 100) is switched off.
    BOOL IsFiltered(int nGroup) const;
    BOOL IsAllFiltered() const { return m_bAll; }
    // Forgets the filter (a new run, or tests).
    void Reset();

    void OnHttpData(DWORD dwRequestId, const char* pData, int nLength, LPVOID pUserData) override;
    void OnHttpError(DWORD dwRequestId, int nCode, LPCSTR lpszMessage, LPVOID pUserData) override;

    DWORD m_dwRequestId = 0;
    std::vector<int> m_arrGroups;
    BOOL m_bAll = FALSE;
};

} // namespace uadata

namespace ua
{

class CUAClient
{
public:
    static CUAClient& GetInstance();

    CUAClient() = default;
    virtual BOOL IsNewAction(const CString& strText);
    virtual ~CUAClient();
    CUAClient(const CUAClient&) = delete;
    CUAClient& operator=(const CUAClient&) = delete;

    // Most texts kept for the duplicate test.
    static constexpr int kMaxKept = 100;
    // The same action again within this many ms is dropped.
    static constexpr DWORD kRepeatWindow = 1500;
    // How long the uploader may take to make its window.
    static constexpr DWORD kStartWait = 10000;
    static constexpr DWORD kStartPoll = 50;
    // How long Stop waits for the uploader to end after telling it to.
    static constexpr DWORD kStopWaitMs = 3000;

    // Starts the uploader once, for the owner window; 1 when it runs (also when it already
    // did), 0 when it could not be started or showed no window.
    BOOL Start(HWND hOwner);
    // Sends one record text; nothing when not started, empty, or the same action too soon.
    void Send(const CString& strText);
    // Asks the uploader to end ("WM_UA_EXIT" to its main thread) when its window still exists
    // and lets go of the process; the client is then off. Also run when the client goes.
    void Stop();

    BOOL IsStarted() const { return m_bStarted; }
    HWND GetUploaderWindow() const { return m_hUploader; }
    DWORD GetProcessId() const { return m_dwProcessId; }
    const CStringArray& GetSentTexts() const { return m_arrSent; }
    // Forgets the kept texts (tests).
    void ClearSentTexts() { m_arrSent.RemoveAll(); }

    // The uploader's file name in the program folder.
    static const char* GetUploaderFileName() { return "Tallyr"; }

private:
    BOOL m_bStarted = FALSE;
    DWORD m_dwProcessId = 0;
    DWORD m_dwThreadId = 0;
    HANDLE m_hProcess = nullptr;
    HWND m_hUploader = nullptr;
    HWND m_hOwner = nullptr;
    CStringArray m_arrSent;
};

} // namespace ua

// Counts a user action: the record of the action with its extra number goes to the usage
// client, or, while a test has set one, to the test's sink instead.
void CountUserAction(int nActionId, int nExtra);
using UsageRecordSink = std::function<void(int nActionId, int nExtra)>;
// Tests: the actions counted from now on go to the sink (none again: to the client).
void SetUsageRecordSinkForTest(UsageRecordSink sink);

// The registered message that ends the uploader, as a thread message.
UINT GetUAExitMessage();

// The action id and the tick of a record text; 1 when both were found and are not 0.
BOOL ParseUARecord(const CString& strText, int& nActionId, DWORD& dwTick);
// The record as the log may show it: the token's value left out.
CString MaskUARecordToken(const CString& strText);

// After each successful data-server login; only the first call of a run does anything: the
// filter, the uploader for the window, and the records that describe the machine.
void StartUsageStatistics(HWND hMainWnd);
// Lets StartUsageStatistics run again (tests).
void ResetUsageStatisticsForTest();

// The machine-description ids: the OS id stays 200 and the service pack 300 here (no table
// of those versions fits this system, so neither is sent).
void GetOSActionIds(int& nOSId, int& nServicePackId);
// The id of the primary screen's size (500 when no row of the table fits).
int GetScreenSizeActionId();
int GetScreenSizeActionId(int nWidth, int nHeight);
