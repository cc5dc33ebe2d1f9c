#pragma once
// The server speed test: before it logs in, the program measures every known load-balance
// server at once. One CSpeedTestTask per server opens its own connection, sends the tiny
// request 30201 and times the answer, which also carries the server's capacity (a) and load (b).
// CSpeedTestManager runs the tasks of a pass and hands each result, and the end of the pass,
// to its listeners on the user-interface thread, always through its own window message, so a
// listener is never called from inside a network callback.
#include "platform/win/mfc/AfxWin.h"
#include "platform/wqc/Network.h"
#include "platform/wqc/NetworkData.h"

#include <vector>

struct ServerIPAddress;
class CDS_L2LBTestSpeedData;

// One server's result of one pass.
struct SpeedTestResult
{
    enum : WORD
    {
        STATE_WAITING = 0,
        STATE_ANSWERED = 1,
        STATE_FAILED = 2,
    };
    enum : int
    {
        ELAPSE_NOT_MEASURED = -1,
        ELAPSE_CONNECT_FAILED = -2,
        ELAPSE_CLOSED = -3, // the connection ended before a usable answer
    };

    WORD m_nState = STATE_WAITING;
    short m_nServerId = 0;
    CString m_strServerName;
    int m_nElapse = ELAPSE_NOT_MEASURED; // ms
    int m_nCapacity = 1;                 // a
    int m_nLoad = 0;                     // b
};

class CSpeedTestTask;

struct SpeedTestEntry
{
    ServerIPAddress* m_pServer = nullptr; // the server list's record, not owned
    SpeedTestResult* m_pResult = nullptr; // owned
    CSpeedTestTask* m_pTask = nullptr;    // owned; null once stopped
};

class ISpeedTestResultListener
{
public:
    // Slot 0: one server's result is in.
    virtual void OnSpeedTestComplete(SpeedTestResult* pResult) = 0;
    // Slot 1: every result of the pass is in.
    virtual void OnSpeedTestAllComplete(const std::vector<SpeedTestEntry*>& entries) = 0;

protected:
    ~ISpeedTestResultListener() = default;
};

// Measures one server over a connection of its own.
class CSpeedTestTask : public INetworkStatusListener, public ISockDataListener
{
public:
    // Connect and silence time-out of a test connection.
    static constexpr DWORD kTimeout = 4000;

    CSpeedTestTask(SpeedTestEntry* pEntry, ISpeedTestResultListener* pListener);
    virtual ~CSpeedTestTask();
    CSpeedTestTask(const CSpeedTestTask&) = delete;
    CSpeedTestTask& operator=(const CSpeedTestTask&) = delete;

    // Connects to the entry's server; the result comes through the listener.
    void Start();
    // Cancels the request and closes and gives back the connection.
    void Stop();

    void OnNetworkStatusChange(INetwork* pNetwork, int nKind, int nState) override;
    void OnSockDataRefreshed(CNetworkData* pData) override;

private:
    void CancelRequest();
    void Report();

    SpeedTestEntry* m_pEntry;
    ISpeedTestResultListener* m_pListener;
    INetwork* m_pNetwork = nullptr;
    DWORD m_dwStartTick = 0;
    CDS_L2LBTestSpeedData* m_pRequest = nullptr;
};

class CSpeedTestManager : public CWnd, public ISpeedTestResultListener
{
public:
    // The message by which a task's result reaches the hidden window: wParam the result,
    // lParam the pass it belongs to.
    static constexpr UINT WM_SPEEDTEST_RESULT = 0x401;

    static CSpeedTestManager& GetInstance();

    CSpeedTestManager();
    ~CSpeedTestManager() override;

    // Begins a pass over the servers, in the order given (results of an earlier pass go).
    void Start(const std::vector<ServerIPAddress*>& servers);
    // Ends the pass: the tasks stop and go; the results stay until the next Start.
    void Stop();
    BOOL IsRunning() const { return m_bRunning; }

    void AddListener(ISpeedTestResultListener* pListener);
    void RemoveListener(ISpeedTestResultListener* pListener);
    bool HasListener(ISpeedTestResultListener* pListener) const;

    // The id of the server to log in to, or -1 when no result scored (see the source).
    int GetBestServer() const;
    // The address that must not be chosen: the load-balance server that went silent.
    void SetDeadAddress(const CString& strAddress) { m_strDeadAddress = strAddress; }
    CString GetDeadAddress() const { return m_strDeadAddress; }

    const std::vector<SpeedTestEntry*>& GetEntries() const { return m_entries; }
    // The number of passes started so far.
    LPARAM GetPassNumber() const { return m_nPass; }

    // The score of an answer: the load per capacity in hundredths plus the time; lower is
    // better. -1 for a result that does not score (not answered in time, or capacity 0).
    static int Score(const SpeedTestResult& result);
    // The choice among the results of a pass (GetBestServer over any entries).
    static int ChooseBestServer(const std::vector<SpeedTestEntry*>& entries,
                                const CString& strDeadAddress);

    // Slot 0, called by a task: posts the result to the hidden window.
    void OnSpeedTestComplete(SpeedTestResult* pResult) override;
    void OnSpeedTestAllComplete(const std::vector<SpeedTestEntry*>&) override {}

    BOOL PreTranslateMessage(MSG* pMsg) override;

protected:
    afx_msg LRESULT OnResultMessage(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    void EnsureWindow();
    void DeleteEntries();
    void Deliver(WPARAM wParam, LPARAM lParam);

    std::vector<ISpeedTestResultListener*> m_listeners;
    std::vector<SpeedTestEntry*> m_entries;
    BOOL m_bRunning = FALSE;
    CString m_strDeadAddress;
    // Counts the passes, so that a result posted by a pass that has since been replaced is
    // told apart from a new result that happens to live at the same address.
    LPARAM m_nPass = 0;
};
