/*
 * Turns a share text into one relay request and boils the reply down to a success flag. Post holds
 * the picture address in a member while SendRequest clears the flag and calls the base class;
 * BuildUrl then takes the encoded fields from BuildBody. OnSuccess and OnFailure set the flag
 * before they call the listener, so the listener can read IsSuccess inside its callback.
 */
#include "webblocks/WeiboClient.h"

#include "core/base/Debugger.h"
#include "core/base/User.h"
#include "webblocks/WeiboShareText.h"

#include <cstring>

CWeiboBroadcastClient::CWeiboBroadcastClient()
{
    m_nMethod = METHOD_POST;
}

void CWeiboBroadcastClient::SetSynchronous(BOOL bSync)
{
    if (bSync)
        m_dwFlags |= WQC_HTTP_SYNC;
    else
        m_dwFlags &= ~static_cast<DWORD>(WQC_HTTP_SYNC);
}

CString CWeiboBroadcastClient::BuildBody(const CString& strText) const
{
    const CUser& user = CUser::GetInstance();
    CString strName = user.GetUserName();
    CString strToken = user.GetToken();
    CString strContent = strText;
    // EncodeUrlText rewrites its argument, so it works on copies. Each field is encoded before
    // joining, since encoding the joined query would also turn its separators into "%26" and
    // "%3D".
    EncodeUrlText(strName, 1);
    EncodeUrlText(strToken, 1);
    EncodeUrlText(strContent, 1);
    CString strBody;
    strBody.Format("uin=%s&skey=%s&content=%s", strName.GetString(), strToken.GetString(),
                   strContent.GetString());
    if (!m_strPictureUrl.IsEmpty())
    {
        CString strPicture = m_strPictureUrl;
        EncodeUrlText(strPicture, 1);
        strBody += "&picurl=" + strPicture;
    }
    return strBody;
}

bool CWeiboBroadcastClient::BuildUrl(CString& strUrl, const CString& strText, CCloudRequest&)
{
    strUrl = weiboshare::GetRelayHost() + GetPath() + BuildBody(strText);
    return true;
}

int CWeiboBroadcastClient::SendRequest(const CString& strText, CCloudRequest& request)
{
    m_nSuccess = 0;
    return CCloudClientBase::SendRequest(strText, request);
}

int CWeiboBroadcastClient::Post(const CString& strText, const CString& strPictureUrl)
{
    m_strPictureUrl = strPictureUrl;
    CCloudRequest request;
    const int nStarted = SendRequest(strText, request);
    // Without this, a later SendRequest called directly would still carry the old picurl.
    m_strPictureUrl.Empty();
    return nStarted;
}

void CWeiboBroadcastClient::OnSuccess(const char* pszAnswer, int, CCloudRequest&)
{
    // A null answer counts as a failed post.
    m_nSuccess = pszAnswer && std::strstr(pszAnswer, kSuccessMark) ? 1 : 0;
    if (m_pListener)
        m_pListener->OnBroadcastReply();
}

void CWeiboBroadcastClient::OnFailure(int nCode, const char* pszText, CCloudRequest&)
{
    m_nSuccess = 0;
    CDebugger::GetInstance().Log(CDebugger::LEVEL_WARN, "microblog post failed: %d %s\r\n", nCode,
                                 pszText ? pszText : "");
    if (m_pListener)
        m_pListener->OnBroadcastError();
}
