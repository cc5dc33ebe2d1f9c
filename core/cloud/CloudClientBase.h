#pragma once
// The base of every cloud client: it starts HTTP requests through a short-lived adapter, keeps
// the ids of those still pending, and hands answers and failures to the concrete client.
// Destroying a client cancels what it still has pending, so no adapter calls a dead owner.
// Used on the user-interface thread only.
#include "platform/win/base/String.h"
#include "platform/win/base/WinDef.h"
#include "platform/wqc/HttpClient.h"

#include <vector>

// One request of a cloud client, copied by value from step to step.
struct CCloudRequest
{
    CString name;      // what is actually sent: a key, an action or a record name
    int kind = 0;      // 0: not decided; other values belong to the concrete client
    INT_PTR value = 0; // an index, or a pointer to the text to store, as the kind requires
    // Of a write that holds its cloud value's turn (see CCloudClientWQ): the turn's number.
    DWORD turn = 0;
};

class ICloudDataListener
{
public:
    virtual ~ICloudDataListener() = default;
    virtual void OnSuccess(const char* pszAnswer, int nLength, CCloudRequest& request) = 0;
    virtual void OnFailure(int nCode, const char* pszText, CCloudRequest& request) = 0;
    // The URL of the request; false (or an empty URL) when none can be built.
    virtual bool BuildUrl(CString& strUrl, const CString& strName, CCloudRequest& request) = 0;
};

class CCloudClientBase : public ICloudDataListener
{
public:
    enum
    {
        METHOD_GET = 0,
        METHOD_POST = 1,
    };

    CCloudClientBase() = default;
    ~CCloudClientBase() override;
    CCloudClientBase(const CCloudClientBase&) = delete;
    CCloudClientBase& operator=(const CCloudClientBase&) = delete;

    virtual void RemoveRequest(DWORD dwRequestId);
    // Starts one request; non-zero when it was started.
    virtual int SendRequest(const CString& strName, CCloudRequest& request);

    const std::vector<DWORD>& GetPendingRequests() const { return m_arrPending; }
    int GetMethod() const { return m_nMethod; }

protected:
    friend class CHttpClientCloud;

    std::vector<DWORD> m_arrPending;
    // The adapters of requests in flight: a cancelled request is never called back, so its
    // adapter is freed here.
    std::vector<class CHttpClientCloud*> m_arrAdapters;
    int m_nMethod = METHOD_GET;
    // Handed to Get and Post; with WQC_HTTP_SYNC (bit 0) the id is not remembered.
    DWORD m_dwFlags = 0;
};

// The HTTP callback of one request in flight; it deletes itself when the request ends.
class CHttpClientCloud : public IHttpClientCallback
{
public:
    // Builds the URL through the client and starts the request; false when nothing was sent.
    static bool Start(CCloudClientBase* pClient, int nMethod, const CString& strName,
                      const CCloudRequest& request, DWORD& dwRequestId, DWORD dwFlags);

    void OnHttpData(DWORD dwRequestId, const char* pData, int nLength, LPVOID pUserData) override;
    void OnHttpError(DWORD dwRequestId, int nCode, LPCSTR lpszMessage, LPVOID pUserData) override;
    void OnHttpProgress(DWORD, int, INT64, LPVOID) override {}

private:
    CHttpClientCloud(CCloudClientBase* pOwner, const CCloudRequest& request)
        : m_pOwner(pOwner), m_request(request)
    {
    }
    ~CHttpClientCloud() override = default;
    // Takes this adapter out of its owner's list before it frees itself.
    void Detach();
    friend class CCloudClientBase;
    bool IsMine(DWORD dwRequestId, LPVOID pUserData) const
    {
        return dwRequestId == m_dwRequestId && pUserData == &m_request;
    }

    CCloudClientBase* m_pOwner;
    DWORD m_dwRequestId = 0;
    CCloudRequest m_request;
};
