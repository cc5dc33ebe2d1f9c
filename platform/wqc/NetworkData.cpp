/*
 * Keeps what requests share: the reference count, the listener list and the completion of the
 * packet head. A derived writer fills a buffer and ends with SendHead, which encodes the head over
 * the first 16 bytes, records the packet id in m_head and marks the packet as released.
 * NotifyDataListener tells the listeners in the order they were added.
 */
#include "platform/wqc/NetworkData.h"

#include "platform/wqc/Buffer.h"
#include "platform/wqc/WqcLog.h"

#include <algorithm>
#include <cstring>

CNetworkData::CNetworkData()
{
    std::memset(m_head, 0, sizeof m_head);
}

CNetworkData::~CNetworkData() = default;

LONG CNetworkData::AddRef()
{
    return ++m_nRef;
}

LONG CNetworkData::Release()
{
    // The count is kept in a local because the object may be gone after the delete, so m_nRef
    // cannot be read again for the return value.
    const LONG n = --m_nRef;
    if (n == 0)
        delete this;
    return n;
}

void CNetworkData::AddListener(ISockDataListener* pListener)
{
    if (pListener &&
        std::find(m_listeners.begin(), m_listeners.end(), pListener) == m_listeners.end())
        m_listeners.push_back(pListener);
}

void CNetworkData::RemoveListener(ISockDataListener* pListener)
{
    m_listeners.erase(std::remove(m_listeners.begin(), m_listeners.end(), pListener),
                      m_listeners.end());
}

void CNetworkData::RemoveAllListener()
{
    m_listeners.clear();
}

WORD CNetworkData::GetPacketID() const
{
    return static_cast<WORD>(m_head[2] | (m_head[3] << 8));
}

void CNetworkData::NotifyDataListener()
{
    // A listener may remove itself or others while being told: walk a copy and skip those
    // that left in the meantime.
    const std::vector<ISockDataListener*> listeners = m_listeners;
    for (ISockDataListener* p : listeners)
        if (std::find(m_listeners.begin(), m_listeners.end(), p) != m_listeners.end())
            p->OnSockDataRefreshed(this);
}

void CNetworkData::SendHead(CBuffer& buffer, WORD wPacketId)
{
    // The three refusals below return before m_bPacketReleased is set and leave the buffer and
    // m_head as they were.
    if (buffer.GetBufferLen() < wqc::kHeadSize)
    {
        wqc::Log("request %u: packet shorter than its head, not sent", wPacketId);
        return;
    }
    if (wPacketId == 0)
    {
        wqc::Log("packet id 0 is the connection's own, not sent");
        return;
    }
    const size_t body = buffer.GetBufferLen() - wqc::kHeadSize;
    if (body > wqc::kMaxBodyLength)
    {
        wqc::Log("request %u: body of %zu bytes over the limit, not sent", wPacketId, body);
        return;
    }
    wqc::PacketHead head;
    head.packetId = wPacketId;
    head.bodyLength = static_cast<DWORD>(body);
    head.tag = m_dwWriteTag;
    wqc::EncodeHead(buffer.GetBuffer(), head);
    // Low byte first, as GetPacketID reads it: id 0x1234 is stored as 0x34, 0x12.
    m_head[2] = static_cast<BYTE>(wPacketId);
    m_head[3] = static_cast<BYTE>(wPacketId >> 8);
    m_bPacketReleased = true;
}
