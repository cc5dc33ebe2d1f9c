/*
 * Relays a connection's write, read and link-loss calls to the target and records the outcome of a
 * write or read as the request's status. The target is borrowed: nothing here deletes it, and a
 * call that finds none leaves it alone.
 */
#include "core/wire/NetworkDataProxy.h"

#include "platform/wqc/Buffer.h"

CDS_NetworkDataProxy::CDS_NetworkDataProxy(INetworkDataProxy* pTarget) : m_pTarget(pTarget)
{
    m_dwPending = 0;
}

CDS_NetworkDataProxy::~CDS_NetworkDataProxy()
{
    m_pTarget = nullptr;
}

BOOL CDS_NetworkDataProxy::WriteRequest(CBuffer& buffer)
{
    WORD wStatus = 4;
    if (m_pTarget)
    {
        // The head goes in first, then the body behind it; SendHead has to wait for the packet id
        // the target stores.
        buffer.Write(m_head, sizeof m_head);
        if (m_pTarget->WriteRequest(m_head, buffer))
        {
            wStatus = 2;
            SendHead(buffer, GetPacketID());
        }
        else
            wStatus = 5;
    }
    m_dwPending = 0;
    SetStatus(wStatus);
    return wStatus == 2;
}

int CDS_NetworkDataProxy::ReadReply(const BYTE* pHead, CBuffer& buffer)
{
    int nStatus = 4;
    if (m_pTarget)
    {
        nStatus = m_pTarget->ReadReply(pHead, buffer);
        // The series may have let go of the request while its listeners were told.
        if (!m_pTarget && nStatus == 2)
            nStatus = 4;
    }
    SetStatus(static_cast<WORD>(nStatus));
    return nStatus;
}

void CDS_NetworkDataProxy::OnLinkLost()
{
    if (m_pTarget)
        m_pTarget->OnLinkLost();
}
