#include "core/net/DlgDownload.h"

#include "core/base/ShellServices.h"
#include "core/net/StaticData.h"
#include "platform/wqc/Network.h"

#include <memory>

namespace
{

std::unique_ptr<CDlgDownload>& DownloadInstanceSlot()
{
    static std::unique_ptr<CDlgDownload> s_pInstance;
    return s_pInstance;
}

} // namespace

CDlgDownload* CDlgDownload::GetInstance()
{
    auto& slot = DownloadInstanceSlot();
    if (!slot)
        slot = std::make_unique<CDlgDownload>();
    return slot.get();
}

void CDlgDownload::DeleteInstance()
{
    DownloadInstanceSlot().reset();
}

CDlgDownload::~CDlgDownload()
{
    RemoveAllRequest();
}

void CDlgDownload::AddRequest(CDS_StaticData* pRequest)
{
    if (pRequest != nullptr)
        m_queue.push_back(pRequest);
}

void CDlgDownload::RemoveAllRequest()
{
    while (!m_queue.empty())
    {
        CDS_StaticData* pRequest = m_queue.front();
        m_queue.pop_front();
        pRequest->Release();
    }
}

void CDlgDownload::SendNextRequest()
{
    m_nPos = 0;
    m_nRange = 0;
    m_strText.Empty();
    if (m_queue.empty())
    {
        m_wPacketID = 0;
        m_bShown = FALSE;
        return;
    }
    CDS_StaticData* pRequest = m_queue.front();
    m_queue.pop_front();
    m_wPacketID = pRequest->GetRequestPacketID();

    INetwork** ppNetwork = GetDSNetworkSlot();
    if (*ppNetwork == nullptr)
        *ppNetwork = INetwork::CreateNetwork(1);
    if (*ppNetwork == nullptr)
    {
        pRequest->Release();
        m_wPacketID = 0;
        return;
    }
    // The connection adopts the creation reference.
    (*ppNetwork)->Send(pRequest);
    m_bShown = TRUE;
}

void CDlgDownload::OnDownloadProgress(CDS_StaticData* pRequest, int nReceivedK, int nTotalK)
{
    if (nTotalK <= 0 || pRequest == nullptr)
    {
        m_strText = "数据更新,请稍候...";
        m_nRange = 0;
        m_nPos = 0;
        return;
    }
    m_strText.Format(pRequest->GetProgressText(), nTotalK, nReceivedK);
    m_nRange = nTotalK;
    m_nPos = nReceivedK < nTotalK ? nReceivedK : nTotalK;
}
