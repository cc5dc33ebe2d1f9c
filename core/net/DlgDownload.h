#pragma once
// CDlgDownload: the queue of the static downloads and their progress. The static-data requests
// are queued after each data-server login and sent one at a time on the shared data-server
// connection; each completed download asks for the next one.
//
// The dialog's window belongs to the shell: the core knows it only through IDownloadWindow,
// made by the factory the shell installs (SetDownloadWindowFactory). Without a factory (tools,
// core tests) the dialog keeps the same state without a window.
#include "platform/win/base/String.h"
#include "platform/win/base/WinDef.h"

#include <deque>

class CDS_StaticData;
class CDlgDownload;

// The progress receiver of the static-data requests; called after every chunk with the
// received and the total bytes shifted right by 10 bits.
class IDownloadProgress
{
public:
    virtual void OnDownloadProgress(CDS_StaticData* pRequest, int nReceivedK, int nTotalK) = 0;

protected:
    ~IDownloadProgress() = default;
};

// What the download queue needs of its window.
class IDownloadWindow
{
public:
    virtual BOOL IsDialogVisible() const = 0;
    // Showing makes the text "数据更新,请稍候..." and centres the window again.
    virtual void ShowDialog(BOOL bShow) = 0;
    virtual void SetProgress(int nRange, int nPos) = 0;
    // Writes the text line and repaints it at once.
    virtual void SetDialogText(const CString& strText) = 0;
    virtual void TakeFocus() = 0;
    // The opening window is up (its states 1 and 2): the download leaves visibility alone.
    virtual BOOL IsOpeningWindowUp() const = 0;
    // Destroys the window (the queue is going away).
    virtual void DestroyDialog() = 0;

protected:
    ~IDownloadWindow() = default;
};

// Makes the window of the dialog (modeless, hidden); null when it cannot.
using DownloadWindowFactory = IDownloadWindow* (*)(CDlgDownload* pOwner);
void SetDownloadWindowFactory(DownloadWindowFactory pFactory);

class CDlgDownload : public IDownloadProgress
{
public:
    // The one dialog, made on first use; its window is made when it has none.
    static CDlgDownload* GetInstance();
    // Drops the dialog and its queue (at exit; tests).
    static void DeleteInstance();

    CDlgDownload() = default;
    virtual ~CDlgDownload();
    CDlgDownload(const CDlgDownload&) = delete;
    CDlgDownload& operator=(const CDlgDownload&) = delete;

    // Queues a request at the end; the queue takes over its creation reference. A request
    // already queued is not queued twice.
    void AddRequest(CDS_StaticData* pRequest);
    // Empties the queue (the requests are released unsent).
    void RemoveAllRequest();
    INT_PTR GetQueueCount() const { return static_cast<INT_PTR>(m_queue.size()); }

    // Hands the first queued request to the shared data-server connection (made on first use),
    // remembers its packet id, resets the progress and focuses the dialog; with an empty queue
    // it forgets the id and hides the dialog.
    void SendNextRequest();
    // The packet id of the request in flight; 0 when none is.
    WORD GetCurrentPacketID() const { return m_wPacketID; }

    // A report with a total: shows the dialog (unless the opening window is up, or the user hid
    // it and this is not the update package), moves the bar and formats the request's progress
    // text with the total, then the received kilobytes ("数据更新完成" once all arrived). A
    // null request or a total of 0 changes nothing.
    void OnDownloadProgress(CDS_StaticData* pRequest, int nReceivedK, int nTotalK) override;

    // The buttons of the window. Hide: the download goes on unseen, and only the update
    // package shows the dialog again. Cancel: hidden as well; the request in flight is dropped
    // on the connection and every waiting one destroyed.
    void OnHide();
    void OnCancel();

    // The window, attached by the factory and detached when it is destroyed.
    void AttachWindow(IDownloadWindow* pWindow) { m_pWindow = pWindow; }
    void DetachWindow(IDownloadWindow* pWindow);
    IDownloadWindow* GetWindow() const { return m_pWindow; }

    // What the dialog shows.
    const CString& GetText() const { return m_strText; }
    int GetPos() const { return m_nPos; }
    int GetRange() const { return m_nRange; }
    BOOL IsShown() const;
    BOOL IsHiddenByUser() const { return m_bHiddenByUser; }
    // The chain of static downloads a login starts: begun, and ended (its queue ran empty or
    // the user cancelled it). A check that only looks at the window cannot tell a chain that
    // has not shown its window yet from one that has ended.
    void BeginChain();
    BOOL IsChainEnded() const { return m_bChainBegun && m_bChainEnded; }

private:
    void Show(BOOL bShow);
    void SetText(const CString& strText);

    std::deque<CDS_StaticData*> m_queue;
    WORD m_wPacketID = 0;
    CString m_strText;
    int m_nPos = 0;
    int m_nRange = 0;
    int m_nLastReceivedK = 0;
    int m_nLastTotalK = 0;
    BOOL m_bShown = FALSE;
    BOOL m_bHiddenByUser = FALSE;
    BOOL m_bChainBegun = FALSE;
    BOOL m_bChainEnded = FALSE;
    IDownloadWindow* m_pWindow = nullptr;
};
