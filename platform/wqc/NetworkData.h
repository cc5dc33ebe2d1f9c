#pragma once
// CNetworkData: one request of the binary quote protocol, reference-counted, with the
// listeners that hear of its replies. Request classes derive from it, write their packet in
// WriteRequest (the 16 head bytes, the body, then SendHead) and decode each reply in ReadReply.
//
// Status (16-bit):
//   0 new; 1 to be sent; 2 sent and registered (a reader that leaves 2 keeps receiving pushes);
//   3 a reply could not be decoded; 4 ended without notice (the link it was sent on went, or
//   the connection was closed) or cancelled; 5 done.
// A connection writes a request handed to it unless its status is 4 or 5 by then, calls its
// reader for every reply while it is registered, and never calls it again once the status is
// 3, 4 or 5. Cancel: RemoveListener(owner), SetStatus(4), Release().
//
// References: creation gives one reference, which the first connection that takes the request
// adopts; an owner that keeps the request takes its own with AddRef. So a request handed over
// and never touched again is freed by the connection when it ends, and a kept one lives until
// both sides released it. The last Release deletes.
#include "platform/win/base/WinDef.h"
#include "platform/wqc/PacketHead.h"

#include <atomic>
#include <vector>

class CBuffer;
class CNetworkData;

namespace wqc
{
class Connection;
}

class ISockDataListener
{
public:
    // After each reply to the request, on the user-interface thread.
    virtual void OnSockDataRefreshed(CNetworkData* pData) = 0;

protected:
    ~ISockDataListener() = default;
};

class CNetworkData
{
public:
    CNetworkData();
    virtual ~CNetworkData();
    CNetworkData(const CNetworkData&) = delete;
    CNetworkData& operator=(const CNetworkData&) = delete;

    // Decodes one reply (pHead: the reply's 16 head bytes, which readers may ignore) and
    // returns the new status; the status the reader leaves (SetStatus) is what counts.
    virtual int ReadReply(const BYTE* pHead, CBuffer& buffer) = 0;
    // Writes the packet into buffer: the 16 head bytes of m_head, the body, then SendHead.
    // A writer that returns without calling SendHead sends nothing.
    virtual BOOL WriteRequest(CBuffer& buffer) = 0;
    // Calls OnSockDataRefreshed of every listener (listeners may leave during the calls).
    virtual void NotifyDataListener();
    // The link the request was registered on went away (lost, or left for a new connect): the
    // status is already 4 and no reply will come. Called once, after the connection's state
    // changed, so that an owner may send a new request at once (it is queued for the next link).
    virtual void OnLinkLost() {}
    // True for a request the session cannot go on without (the login): a reply its reader
    // could not take (status 3) then ends the link as lost, so that the owner's reconnect
    // path runs instead of a link that is open but never usable.
    virtual bool EndsLinkWhenUnreadable() const { return false; }

    LONG AddRef();
    LONG Release();

    void AddListener(ISockDataListener* pListener);
    void RemoveListener(ISockDataListener* pListener);
    void RemoveAllListener();

    void SetStatus(WORD wStatus) { m_wStatus = wStatus; }
    WORD GetStatus() const { return m_wStatus; }
    // The packet id in head bytes 2-3 (set by SendHead, or by a writer before it).
    WORD GetPacketID() const;

protected:
    // Completes the 16-byte head at the start of the buffer's unread bytes (the packet id, the
    // body length and the connection's fields) and releases the packet to the connection.
    virtual void SendHead(CBuffer& buffer, WORD wPacketId);

    BYTE m_head[wqc::kHeadSize];
    // The connection word: writers clear it after SendHead; the connection does not read it.
    DWORD m_dwPending = 0;

private:
    friend class wqc::Connection;

    std::atomic<LONG> m_nRef{1};
    WORD m_wStatus = 0;
    std::vector<ISockDataListener*> m_listeners;
    // Set by the connection around a write.
    DWORD m_dwWriteTag = 0;
    bool m_bPacketReleased = false;
    // The creation reference has been adopted by a connection.
    bool m_bAdopted = false;
};
