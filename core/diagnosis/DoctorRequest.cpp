#include "core/diagnosis/DoctorRequest.h"

#include "core/base/ShellServices.h"
#include "core/base/SystemInfo.h"
#include "platform/wqc/Network.h"

bool CDoctorRequest::Send(ISockDataListener* pListener, const std::vector<Key>& keys)
{
    INetwork** ppNetwork = GetDSNetworkSlot();
    if (*ppNetwork == nullptr)
        *ppNetwork = INetwork::CreateNetwork(1);
    if (*ppNetwork == nullptr || (*ppNetwork)->GetState() != WQC_STATE_CONNECTED)
        return false;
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
    m_pRequest = pRequest;
    m_pListener = pListener;
    (*ppNetwork)->Send(pRequest);
    return true;
}

void CDoctorRequest::Cancel()
{
    CDS_DoctorInfoData* pRequest = m_pRequest;
    if (pRequest == nullptr)
        return;
    m_pRequest = nullptr;
    if (m_pListener != nullptr)
        pRequest->RemoveListener(m_pListener);
    m_pListener = nullptr;
    pRequest->SetStatus(4);
    pRequest->Release();
}

bool CDoctorQuoteRequest::Send(ISockDataListener* pListener, const std::vector<DWORD>& ids)
{
    INetwork** ppNetwork = GetDSNetworkSlot();
    if (*ppNetwork == nullptr)
        *ppNetwork = INetwork::CreateNetwork(1);
    if (*ppNetwork == nullptr || (*ppNetwork)->GetState() != WQC_STATE_CONNECTED)
        return false;
    Cancel();
    auto* pRequest = new CDS_DoctorHQData;
    pRequest->AddRef();
    if (pListener != nullptr)
        pRequest->AddListener(pListener);
    for (DWORD dwID : ids)
        pRequest->m_arrIDs.Add(dwID);
    m_pRequest = pRequest;
    m_pListener = pListener;
    (*ppNetwork)->Send(pRequest);
    return true;
}

void CDoctorQuoteRequest::Cancel()
{
    CDS_DoctorHQData* pRequest = m_pRequest;
    if (pRequest == nullptr)
        return;
    m_pRequest = nullptr;
    if (m_pListener != nullptr)
        pRequest->RemoveListener(m_pListener);
    m_pListener = nullptr;
    pRequest->SetStatus(4);
    pRequest->Release();
}

INT32 GetDoctorIndustryID(DWORD dwGoodsID)
{
    const std::map<int, int>& industries = CSystemInfo::GetInstance().m_mapDoctorHY;
    auto it = industries.find(static_cast<int>(dwGoodsID));
    return it != industries.end() ? it->second : 0;
}
