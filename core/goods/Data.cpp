/*
 * Runs the life of a market-data series: its listeners, its one pending request and its end.
 * RequestFrom decides whether older records are needed, Request hands a proxy to the shared
 * connection, and CancelRequest detaches it. Listeners may detach or even destroy the series while
 * being told, so the notifying loops are built to survive that.
 */
#include "core/goods/Data.h"

#include "core/goods/Goods.h"
#include "core/wire/NetworkDataProxy.h"
#include "core/base/ShellServices.h"
#include "platform/wqc/Network.h"

#include <algorithm>

namespace
{

// Goods ids 2004000-2004999: the blocks with codes 4000-4999, which have no series data.
bool IsSeriesLessGoods(DWORD dwGoodsID)
{
    return dwGoodsID / 1000 == 2004;
}

} // namespace

CData::CData() : m_pAlive(std::make_shared<bool>(true)) {}

CData::~CData()
{
    *m_pAlive = false;
    CancelRequest();
    // Newest first; a listener may detach others while it is told.
    while (!m_listeners.empty())
    {
        IDataListener* p = m_listeners.back();
        // Removed before it is told, so a listener that detaches itself in OnDataDelete finds
        // nothing to remove.
        m_listeners.pop_back();
        p->OnDataDelete(this);
    }
}

void CData::Release()
{
    if (m_pGoods)
    {
        m_pGoods->ReleaseData(this);
        return;
    }
    if (--m_nRef > 0)
        return;
    CancelRequest();
    // Saving happens before the delete because a virtual call from the base destructor would no
    // longer reach the derived Save.
    Save();
    delete this;
}

void CData::CancelAndRelease()
{
    CancelRequest();
    Release();
}

void CData::AddDataListener(IDataListener* pListener)
{
    if (!pListener)
        return;
    if (std::find(m_listeners.begin(), m_listeners.end(), pListener) == m_listeners.end())
        m_listeners.push_back(pListener);
    // A new listener draws what is already held.
    pListener->OnDataUpdate(this);
    pListener->OnDataNotify(this, 0);
}

void CData::RemoveDataListener(IDataListener* pListener)
{
    auto it = std::find(m_listeners.begin(), m_listeners.end(), pListener);
    if (it == m_listeners.end())
        return;
    m_listeners.erase(it);
    if (m_listeners.empty())
        CancelRequest();
}

void CData::NotifyDataListeners()
{
    // A copy of the flag outlives the series, so it can be tested after a listener has destroyed
    // it.
    const std::shared_ptr<bool> alive = m_pAlive;
    const std::vector<IDataListener*> listeners = m_listeners;
    for (auto it = listeners.rbegin(); it != listeners.rend(); ++it)
    {
        // The loop runs over a snapshot; a listener detached meanwhile may be gone and is skipped.
        if (std::find(m_listeners.begin(), m_listeners.end(), *it) == m_listeners.end())
            continue;
        (*it)->OnDataUpdate(this);
        if (!*alive)
            return;
        (*it)->OnDataNotify(this, 1);
        if (!*alive)
            return;
    }
}

void CData::RequestFrom(int nStart, BOOL bForce)
{
    if (!m_dwOnline)
        return;
    const int nTotal = GetTotalCount();
    BOOL bSend = bForce;
    if (m_bComplete && nTotal > 0)
    {
        // Both starts become plain indexes before comparing: with 240 records, -50 becomes 190 and
        // -1 becomes 239, so the request goes out.
        if (nStart < 0)
            nStart = std::max(nStart + nTotal, 0);
        if (m_nRequestStart < 0)
            m_nRequestStart = std::max(m_nRequestStart + nTotal, 0);
        if (m_nRequestStart > nStart)
        {
            m_nRequestStart = nStart;
            bSend = TRUE;
        }
    }
    else if (nStart < 0 && nStart < m_nRequestStart)
    {
        m_nRequestStart = nStart;
        bSend = TRUE;
    }
    if (!bSend)
        return;
    Request();
    if (m_pRequest)
        m_pRequest->SetStatus(1);
}

void CData::Request()
{
    CancelRequest();
    CDS_NetworkDataProxy* p = new CDS_NetworkDataProxy(this);
    // The creation reference goes to the connection; this one is the series'.
    p->AddRef();
    p->AddListener(this);
    p->SetStatus(0);
    m_pRequest = p;

    INetwork** ppNetwork = GetDSNetworkSlot();
    if (!*ppNetwork)
        *ppNetwork = INetwork::CreateNetwork(1);
    // Without a connection the creation reference is given up here; m_pRequest still holds the
    // other one.
    if (*ppNetwork)
        (*ppNetwork)->Send(p);
    else
        p->Release();
}

void CData::CancelRequest()
{
    CDS_NetworkDataProxy* p = m_pRequest;
    if (!p)
        return;
    // Cleared and detached before the status changes, so nothing reaches this series through the
    // cancelled proxy.
    m_pRequest = nullptr;
    p->RemoveListener(this);
    p->SetTarget(nullptr);
    p->SetStatus(4);
    p->Release();
}

BOOL CData::CanRequest(BYTE* pHead) const
{
    if (!m_dwOnline || !m_pGoods)
        return FALSE;
    // The low byte comes first: 0x1234 is stored as 0x34, 0x12.
    pHead[2] = static_cast<BYTE>(m_wPacketID);
    pHead[3] = static_cast<BYTE>(m_wPacketID >> 8);
    return !IsSeriesLessGoods(m_pGoods->GetID());
}

// ---------------------------------------------------------------------------------------------

BOOL CReviewData::WriteRequest(BYTE* /*pHead*/, CBuffer& /*buffer*/)
{
    return FALSE;
}

int CReviewData::ReadReply(const BYTE* /*pHead*/, CBuffer& /*buffer*/)
{
    CancelRequest();
    return 5;
}
