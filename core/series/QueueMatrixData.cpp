/*
 * Moves the order-queue matrix of a goods between the goods record, this object's m_matrix and the
 * server. Load and Save copy it under the goods record's lock, while ReadReply decodes updates
 * straight into m_matrix and notifies the listeners. After a failed update a single new request
 * goes out, and m_bResyncing holds back further ones until an update decodes.
 */
#include "core/series/QueueMatrixData.h"

#include "core/wire/BitStream.h"
#include "core/base/Debugger.h"
#include "core/goods/Goods.h"
#include "core/wire/NetworkDataProxy.h"
#include "platform/wqc/Buffer.h"

namespace
{

constexpr WORD kQueuePacket = 22429;

} // namespace

CQueueMatrixData::CQueueMatrixData()
{
    m_wPacketID = kQueuePacket;
}

CQueueMatrixData::~CQueueMatrixData() = default;

void CQueueMatrixData::Load()
{
    if (!m_pGoods)
        return;
    // The lock is held until the function returns, so it covers the whole copy.
    CSingleLock lock(&m_pGoods->m_lock, TRUE);
    CQueueMatrix::Copy(m_pGoods->m_queue, m_matrix);
}

void CQueueMatrixData::Save()
{
    if (!m_pGoods)
        return;
    CSingleLock lock(&m_pGoods->m_lock, TRUE);
    CQueueMatrix& dst = m_pGoods->m_queue;
    dst.m_nUpdateCount = m_matrix.m_nUpdateCount;
    dst.m_arrBuy = m_matrix.m_arrBuy;
    dst.m_dwBuyTime = m_matrix.m_dwBuyTime;
    dst.m_arrSell = m_matrix.m_arrSell;
    dst.m_dwSellTime = m_matrix.m_dwSellTime;
}

BOOL CQueueMatrixData::WriteRequest(BYTE* pHead, CBuffer& buffer)
{
    if (!CanRequest(pHead))
        return FALSE;
    buffer.WriteInt(static_cast<INT32>(m_pGoods->GetID()));
    buffer.WriteChar(m_nReplyCount < 1 ? 1 : 0);
    return TRUE;
}

// Returns 5 when there is no goods or the id is another's, and 2 for this goods' reply, even one
// that failed to decode.
int CQueueMatrixData::ReadReply(const BYTE* /*pHead*/, CBuffer& buffer)
{
    if (!m_pGoods)
        return 5;
    if (static_cast<DWORD>(buffer.ReadInt()) != m_pGoods->GetID())
        return 5;
    CBitStream stream(&buffer);
    const int nResult = DecodeQueueMatrix(m_matrix, stream);
    if (nResult == 0)
    {
        // Ends the resync, so a later failure may ask again.
        m_bResyncing = false;
        NotifyDataListeners();
        return 2;
    }
    // Logged before m_bResyncing is set, so the suffix appears just for the failure that triggers
    // the new request.
    CDebugger::GetInstance().Log(1, "CQueueMatrixData::ReadReply: gsid=%d result=%d%s\r\n",
                                 static_cast<int>(m_pGoods->GetID()), nResult,
                                 m_bResyncing ? "" : " (asking for the whole state)");
    if (m_bResyncing)
        return 2;
    m_bResyncing = true;
    // A new request in place of this one: it asks for the whole state, and the server stops
    // sending differences under the old one.
    Request();
    if (m_pRequest)
        m_pRequest->SetStatus(1);
    return 2;
}
