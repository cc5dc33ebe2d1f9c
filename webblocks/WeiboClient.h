#pragma once
// The microblog post clients: CWeiboBroadcastClient posts a text to the parent brand's
// microblog through the relay (RelayHost of [Share], "/stock/tarnel/vrelay/post"), signed with
// the current user's name and login token; CWeiboShareClient posts a text with a picture
// address ("/stock/tarnel/vrelay/addpicmblog").
//
// The form fields travel in the query of a POST with an empty body: "uin", "skey", "content"
// and, with a picture, "picurl", each percent-encoded as UTF-8 on its own, so that "&" or "="
// in the user's text stays inside the text. A reply succeeds exactly when it contains "RE_OK"
// (case-sensitive). Destroying a client cancels its open request; no listener call follows.
// User-interface thread only.
#include "core/cloud/CloudClientBase.h"

class IBroadcastListener
{
public:
    virtual ~IBroadcastListener() = default;
    // A reply arrived; the client's IsSuccess tells how it went.
    virtual void OnBroadcastReply() = 0;
    // The request failed (transport or an HTTP error).
    virtual void OnBroadcastError() = 0;
};

class CWeiboBroadcastClient : public CCloudClientBase
{
public:
    CWeiboBroadcastClient();

    void OnSuccess(const char* pszAnswer, int nLength, CCloudRequest& request) override;
    void OnFailure(int nCode, const char* pszText, CCloudRequest& request) override;
    bool BuildUrl(CString& strUrl, const CString& strText, CCloudRequest& request) override;
    // Clears the success flag, then starts the post of a text.
    int SendRequest(const CString& strText, CCloudRequest& request) override;

    // The query: uin, skey and content (and picurl with a picture address), encoded.
    virtual CString BuildBody(const CString& strText) const;

    // Posts a text (and a picture address when one is given); non-zero when it was started.
    // A synchronous client has handled the reply or the failure when this returns.
    int Post(const CString& strText, const CString& strPictureUrl = CString());

    // Not owned; null: nobody is told.
    void SetListener(IBroadcastListener* pListener) { m_pListener = pListener; }
    void SetSynchronous(BOOL bSync);
    BOOL IsSynchronous() const { return (m_dwFlags & WQC_HTTP_SYNC) != 0; }
    // 1 when the last finished post succeeded; 0 while one runs and after a failure.
    int IsSuccess() const { return m_nSuccess; }

    static constexpr const char* kSuccessMark = "RE_OK";

protected:
    virtual const char* GetPath() const { return "/stock/tarnel/vrelay/post?"; }

    IBroadcastListener* m_pListener = nullptr;
    int m_nSuccess = 0;
    // The picture address of the post being started (BuildUrl runs inside SendRequest).
    CString m_strPictureUrl;
};

class CWeiboShareClient : public CWeiboBroadcastClient
{
protected:
    const char* GetPath() const override { return "/stock/tarnel/vrelay/addpicmblog?"; }
};
