/*
 * Sends a block's document and quote requests over the shared data-server connection and withdraws
 * them again. Both Send methods follow one order: check the connection, cancel the previous
 * request, build the new one, remember it with its listener, then hand it over. Each request is
 * held by two references, the connection's and the block's, and Cancel gives back only the
 * block's.
 */
#include "core/diagnosis/DoctorRequest.h"

#include "core/base/ShellServices.h"
#include "core/base/SystemInfo.h"
#include "platform/wqc/Network.h"

namespace
{

// The data-server connection, made on first use; null unless it is connected.
INetwork* ConnectedDoctorNetwork()
{
    // The slot's address is used so that a connection made here is stored there for later callers.
    INetwork** ppNetwork = GetDSNetworkSlot();
    if (*ppNetwork == nullptr)
        *ppNetwork = INetwork::CreateNetwork(1);
    // A connection made just above is tested too, so the first call may well answer null.
    if (*ppNetwork == nullptr || (*ppNetwork)->GetState() != WQC_STATE_CONNECTED)
        return nullptr;
    return *ppNetwork;
}

// Ends a request this side still holds: no more notices to its listener, marked cancelled,
// and this side's reference given back.
template <class TRequest>
void CancelDoctorRequest(TRequest*& pRequest, ISockDataListener*& pListener)
{
    TRequest* pHeld = pRequest;
    if (pHeld == nullptr)
        return;
    // The parameters are references to the owner's members. Clearing them makes a second Cancel do
    // nothing and stops ReplyOf from matching this request.
    pRequest = nullptr;
    if (pListener != nullptr)
        pHeld->RemoveListener(pListener);
    pListener = nullptr;
    pHeld->SetStatus(4);
    // Comes last, since the object may be gone once this reference is given back.
    pHeld->Release();
}

} // namespace

bool CDoctorRequest::Send(ISockDataListener* pListener, const std::vector<Key>& keys)
{
    INetwork* pNetwork = ConnectedDoctorNetwork();
    if (pNetwork == nullptr)
        return false;
    // Only after the connection check, so a Send that answers false leaves the previous request
    // running.
    Cancel();
    auto* pRequest = new CDS_DoctorInfoData;
    // The creation reference goes to the connection; this one is the block's.
    pRequest->AddRef();
    if (pListener != nullptr)
        pRequest->AddListener(pListener);
    for (const Key& key : keys)
    {
        CNewsIndex index;
        index.nGoodsID = key.first;
        index.nType = key.second;
        pRequest->m_arrKeys.Add(index);
    }
    // Set before the request goes out, so that ReplyOf already knows it when a reply comes.
    m_pRequest = pRequest;
    m_pListener = pListener;
    pNetwork->Send(pRequest);
    return true;
}

void CDoctorRequest::Cancel()
{
    CancelDoctorRequest(m_pRequest, m_pListener);
}

bool CDoctorQuoteRequest::Send(ISockDataListener* pListener, const std::vector<DWORD>& ids)
{
    INetwork* pNetwork = ConnectedDoctorNetwork();
    if (pNetwork == nullptr)
        return false;
    // The same order as in CDoctorRequest::Send, with goods ids as the keys.
    Cancel();
    auto* pRequest = new CDS_DoctorHQData;
    pRequest->AddRef();
    if (pListener != nullptr)
        pRequest->AddListener(pListener);
    for (DWORD dwID : ids)
        pRequest->m_arrIDs.Add(dwID);
    m_pRequest = pRequest;
    m_pListener = pListener;
    pNetwork->Send(pRequest);
    return true;
}

void CDoctorQuoteRequest::Cancel()
{
    CancelDoctorRequest(m_pRequest, m_pListener);
}

INT32 GetDoctorIndustryID(DWORD dwGoodsID)
{
    const std::map<int, int>& industries = CSystemInfo::GetInstance().m_mapDoctorHY;
    auto it = industries.find(static_cast<int>(dwGoodsID));
    // Looked up with find, so asking for an unknown goods adds no entry to the map.
    return it != industries.end() ? it->second : 0;
}
