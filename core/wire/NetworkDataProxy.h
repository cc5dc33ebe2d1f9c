#pragma once
// CDS_NetworkDataProxy: the request object that carries a data series' request (or a news
// provider's) over a connection. Its target, an INetworkDataProxy, writes the body and reads
// the replies; the target clears it when it lets the request go, after which the proxy writes
// nothing and ends at the next reply.
#include "platform/win/base/WinDef.h"
#include "platform/wqc/NetworkData.h"

class CBuffer;

// What a CDS_NetworkDataProxy calls to have its request written and its replies read.
class INetworkDataProxy
{
public:
    // Writes the request body into buffer after the 16 head bytes already there and stores the
    // packet id in pHead[2..3]; TRUE when it wrote a body.
    virtual BOOL WriteRequest(BYTE* pHead, CBuffer& buffer) = 0;
    // Decodes one reply; returns the request's new status (2 keep receiving, 4, 5 done).
    virtual int ReadReply(const BYTE* pHead, CBuffer& buffer) = 0;
    // The link of the request went away: no reply will come for it.
    virtual void OnLinkLost() {}

protected:
    ~INetworkDataProxy() = default;
};

class CDS_NetworkDataProxy : public CNetworkData
{
public:
    explicit CDS_NetworkDataProxy(INetworkDataProxy* pTarget = nullptr);
    ~CDS_NetworkDataProxy() override;

    // Status: the target's answer; 4 without a target (or when the target let go meanwhile).
    int ReadReply(const BYTE* pHead, CBuffer& buffer) override;
    // The head, the target's body, SendHead with the packet id the target stored. A target
    // that has nothing to ask ends the request (status 5) and nothing is sent.
    BOOL WriteRequest(CBuffer& buffer) override;
    // Passed on to the target, when it still holds the request.
    void OnLinkLost() override;

    INetworkDataProxy* GetTarget() const { return m_pTarget; }
    void SetTarget(INetworkDataProxy* pTarget) { m_pTarget = pTarget; }

private:
    INetworkDataProxy* m_pTarget;
};
