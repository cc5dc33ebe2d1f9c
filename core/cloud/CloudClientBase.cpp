/*
 * Runs HTTP requests for a cloud client, with one heap-allocated adapter per request. SendRequest
 * calls Start, which has the client build the URL, sends it and lists the adapter with the client;
 * SendRequest then records the id. The answer or error reaches the adapter, which passes it to the
 * client, leaves the client's lists and deletes itself. The destructor handles requests still
 * pending by cancelling their ids and freeing their adapters.
 */
#include "core/cloud/CloudClientBase.h"

#include "core/cloud/CloudLog.h"

#include <algorithm>

CCloudClientBase::~CCloudClientBase()
{
    // Cancelling comes before the deletes below, since a later callback would run on a freed
    // adapter.
    for (DWORD dwId : m_arrPending)
        if (dwId != 0)
            IHttpClient::CancelHttpRequest(dwId);
    m_arrPending.clear();
    for (CHttpClientCloud* pAdapter : m_arrAdapters)
        delete pAdapter;
    m_arrAdapters.clear();
}

void CCloudClientBase::RemoveRequest(DWORD dwRequestId)
{
    auto it = std::find(m_arrPending.begin(), m_arrPending.end(), dwRequestId);
    if (it != m_arrPending.end())
        m_arrPending.erase(it);
}

int CCloudClientBase::SendRequest(const CString& strName, CCloudRequest& request)
{
    DWORD dwId = 0;
    const bool bStarted =
        CHttpClientCloud::Start(this, m_nMethod, strName, request, dwId, m_dwFlags);
    if (bStarted && (m_dwFlags & WQC_HTTP_SYNC) == 0)
        m_arrPending.push_back(dwId);
    return bStarted ? 1 : 0;
}

bool CHttpClientCloud::Start(CCloudClientBase* pClient, int nMethod, const CString& strName,
                             const CCloudRequest& request, DWORD& dwRequestId, DWORD dwFlags)
{
    dwRequestId = 0;
    if (pClient == nullptr)
        return false;
    CString strUrl;
    // BuildUrl may change the request it gets, so it works on a copy. The adapter keeps that copy
    // for OnSuccess or OnFailure, and the caller's request stays as it was.
    CCloudRequest copy = request;
    if (!pClient->BuildUrl(strUrl, strName, copy) || strUrl.IsEmpty())
        return false;
    auto* pAdapter = new CHttpClientCloud(pClient, copy);
    // Everything travels in the query: a POST has no body.
    BOOL bSent = nMethod == CCloudClientBase::METHOD_POST
                     ? IHttpClient::Post(strUrl, nullptr, pAdapter, &pAdapter->m_dwRequestId,
                                         &pAdapter->m_request, dwFlags)
                     : IHttpClient::Get(strUrl, pAdapter, &pAdapter->m_dwRequestId,
                                        &pAdapter->m_request, dwFlags);
    if (!bSent)
    {
        // Nothing will ever call back: the adapter is ours to free, and the send failed.
        LogCloudLine("cloud request not started", strUrl);
        delete pAdapter;
        return false;
    }
    LogCloudDebugLine("cloud request", strUrl);
    // This return must precede the lines below, which read the adapter's id and list its pointer.
    if (dwFlags & WQC_HTTP_SYNC)
        return true; // already answered, and the adapter is gone
    dwRequestId = pAdapter->m_dwRequestId;
    pClient->m_arrAdapters.push_back(pAdapter);
    return true;
}

void CHttpClientCloud::OnHttpData(DWORD dwRequestId, const char* pData, int nLength,
                                  LPVOID pUserData)
{
    if (!IsMine(dwRequestId, pUserData))
        return;
    if (m_pOwner != nullptr)
    {
        m_pOwner->OnSuccess(pData ? pData : "", nLength, m_request);
        m_pOwner->RemoveRequest(dwRequestId);
        Detach();
    }
    delete this;
}

void CHttpClientCloud::OnHttpError(DWORD dwRequestId, int nCode, LPCSTR lpszMessage,
                                   LPVOID pUserData)
{
    if (!IsMine(dwRequestId, pUserData))
        return;
    if (m_pOwner != nullptr)
    {
        m_pOwner->OnFailure(nCode, lpszMessage ? lpszMessage : "", m_request);
        m_pOwner->RemoveRequest(dwRequestId);
        Detach();
    }
    delete this;
}

// Needs a non-null m_pOwner, which both callbacks check first. A synchronous request was not
// listed, so the search finds nothing and the list stays unchanged.
void CHttpClientCloud::Detach()
{
    auto& adapters = m_pOwner->m_arrAdapters;
    auto it = std::find(adapters.begin(), adapters.end(), this);
    if (it != adapters.end())
        adapters.erase(it);
}
