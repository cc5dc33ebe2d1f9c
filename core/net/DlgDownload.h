#pragma once
// CDlgDownload: the queue of the static downloads and their progress. The static-data requests
// are queued after each data-server login and sent one at a time on the shared data-server
// connection; each completed download asks for the next one.
//
// This is the least form the downloads need until the shell's modeless download dialog exists:
// it keeps the queue, the packet id in flight, the progress text and position and whether the
// dialog would be shown, without a window.
#include "platform/win/String.h"
#include "platform/win/WinDef.h"

#include <deque>

class CDS_StaticData;

// The progress receiver of the static-data requests; called after every chunk with the
// received and the total bytes shifted right by 10 bits.
class IDownloadProgress
{
public:
    virtual void OnDownloadProgress(CDS_StaticData* pRequest, int nReceivedK, int nTotalK) = 0;

protected:
    ~IDownloadProgress() = default;
};

class CDlgDownload : public IDownloadProgress
{
public:
    // The one dialog, made on first use.
    static CDlgDownload* GetInstance();
    // Drops the dialog and its queue (at exit; tests).
    static void DeleteInstance();

    CDlgDownload() = default;
    virtual ~CDlgDownload();
    CDlgDownload(const CDlgDownload&) = delete;
    CDlgDownload& operator=(const CDlgDownload&) = delete;

    // Queues a request; the queue takes over its creation reference.
    void AddRequest(CDS_StaticData* pRequest);
    // Empties the queue (the requests are released unsent).
    void RemoveAllRequest();
    INT_PTR GetQueueCount() const { return static_cast<INT_PTR>(m_queue.size()); }

    // Hands the first queued request to the shared data-server connection (made on first use),
    // remembers its packet id and resets the progress; with an empty queue it forgets the id
    // and hides the dialog.
    void SendNextRequest();
    // The packet id of the request last sent; 0 when none is in flight.
    WORD GetCurrentPacketID() const { return m_wPacketID; }

    // Formats the request's progress text with the total, then the received kilobytes, and
    // moves the bar; while the total is 0 the text is "数据更新,请稍候...".
    void OnDownloadProgress(CDS_StaticData* pRequest, int nReceivedK, int nTotalK) override;

    // What the dialog shows.
    const CString& GetText() const { return m_strText; }
    int GetPos() const { return m_nPos; }
    int GetRange() const { return m_nRange; }
    BOOL IsShown() const { return m_bShown; }

private:
    std::deque<CDS_StaticData*> m_queue;
    WORD m_wPacketID = 0;
    CString m_strText;
    int m_nPos = 0;
    int m_nRange = 0;
    BOOL m_bShown = FALSE;
};
