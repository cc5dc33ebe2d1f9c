/*
 * Sends watchlist actions to the stock service as GET requests and hands the raw answers to
 * OnReply. SendRequest goes straight to CCloudClientWQ, past the parent's key table and JSON write
 * texts, so the action text itself is the request's name. Although actions normally travel as
 * reads, GetWrittenValue looks at the action and not at the kind, so those that change the list,
 * an alarm or notes still take turns.
 */
#include "core/cloud/CloudClientNoIndexVexo.h"

#include "core/cloud/CloudHosts.h"
#include "core/text/UrlRoutines.h"
#include "platform/win/kernel/Time.h"

#include <cstring>

CCloudClientNoIndexVexo::CCloudClientNoIndexVexo(const CString& strUserId, BOOL bLocalOnly,
                                                 const CString& strToken,
                                                 const CString& strRootFolder)
    : CCloudClientNoIndex(strUserId, bLocalOnly, strToken, strRootFolder, "ZXG", "zxg", "zxg",
                          "Data", "json")
{
    m_nMethod = METHOD_GET;
    // Without the envelope ParseReply accepts any answer as it stands, so judging the content is
    // left to OnReply.
    m_bAnswerEnvelope = FALSE;
}

CString CCloudClientNoIndexVexo::GetHost() const
{
    return GetStockServiceHost();
}

int CCloudClientNoIndexVexo::SendRequest(const CString& strAction, CCloudRequest& request)
{
    if (strAction.IsEmpty())
    {
        FinishRequest(request);
        return 0;
    }
    if (request.kind == 0)
    {
        request.kind = 2;
        request.value = 0;
    }
    // A read keeps its value: reads send none, so it is the caller's tag of the request.
    else if (request.kind == 4)
        request.value = 0;
    return CCloudClientWQ::SendRequest(strAction, request);
}

bool CCloudClientNoIndexVexo::BuildGetUrl(CString& strUrl, const CString& strAction)
{
    if (strAction.IsEmpty() || m_strUserId.IsEmpty() || m_strToken.IsEmpty() || !m_bUsable)
        return false;
    // The tick count varies the URL from send to send; as an int it turns negative once the system
    // has run for about 25 days.
    const int nRnd = static_cast<int>(GetTickCount());
    strUrl = GetHost();
    // The action carries its own "&" parameters and goes in as it is; the data classes
    // encode what they put in it.
    if (strAction.Find("notes", 1) > 0)
        strUrl.AppendFormat("/pstock/view/manage.php?action=%s&stktype=cn&grpid=2&check=2"
                            "&uin=%s&key=%s&_rnd=%d",
                            strAction, UrlEncode(m_strUserId), UrlEncode(m_strToken), nRnd);
    else
        strUrl.AppendFormat("/pstock/view/pstockapi.php?appn=tarnel&action=%s&check=2&uin=%s"
                            "&key=%s&_rnd=%d",
                            strAction, UrlEncode(m_strUserId), UrlEncode(m_strToken), nRnd);
    return true;
}

bool CCloudClientNoIndexVexo::BuildSetUrl(CString& strUrl, const CString& strAction,
                                          const CString& strValue)
{
    if (strValue.IsEmpty())
        return false;
    return BuildGetUrl(strUrl, strAction);
}

void CCloudClientNoIndexVexo::OnGetDone(const CString& strAnswer, CCloudRequest& request)
{
    if (request.kind == 2)
        OnReply(request.name, strAnswer, FALSE);
    FinishRequest(request);
}

void CCloudClientNoIndexVexo::OnGetFailed(CCloudRequest& request)
{
    // This runs for each failed send, before the retry, so OnReply may get several failures for
    // one action and then still a real answer.
    if (request.kind == 2)
        OnReply(request.name, CString(), TRUE);
    Retry(request);
}

void CCloudClientNoIndexVexo::OnSetDone(CCloudRequest& request)
{
    FinishRequest(request);
}

void CCloudClientNoIndexVexo::OnSetFailed(CCloudRequest& request)
{
    Retry(request);
}

void CCloudClientNoIndexVexo::OnValueStored(const CString& /*strKey*/) {}

namespace
{
// The text of an action's parameter ("scode=", "code="), up to the next "&".
CString GetVexoActionParam(const CString& strAction, const char* pszKey)
{
    // The leading "&" keeps "code=" from matching inside "scode=". For "updalert&scode=A1&x=2" and
    // "scode=", nAt is 8, nStart 15 and nEnd 17, which gives "A1".
    const CString strKey = CString("&") + pszKey;
    const int nAt = strAction.Find(strKey);
    if (nAt < 0)
        return CString();
    const int nStart = nAt + strKey.GetLength();
    const int nEnd = strAction.Find('&', nStart);
    return nEnd < 0 ? strAction.Mid(nStart) : strAction.Mid(nStart, nEnd - nStart);
}

bool VexoActionIs(const CString& strAction, const char* pszName)
{
    const int nLength = static_cast<int>(strlen(pszName));
    // The name must end at the text's end or at "&", so "upd" does not match "updalert".
    return strAction.Left(nLength) == pszName &&
           (strAction.GetLength() == nLength || strAction[nLength] == '&');
}
} // namespace

CString CCloudClientNoIndexVexo::GetWrittenValue(const CCloudRequest& request, bool& bWhole) const
{
    bWhole = false;
    const CString& strAction = request.name;
    // These actions change the list step by step, so bWhole stays false and a waiting one is not
    // dropped for a newer one.
    if (VexoActionIs(strAction, "add") || VexoActionIs(strAction, "del") ||
        VexoActionIs(strAction, "order"))
        return "list";
    bWhole = true;
    // Each goods has its own queue for alarm and notes: "updalert&scode=A1" gives "alert/A1" and
    // "upd&code=A1" gives "notes/A1", which do not wait for each other.
    if (VexoActionIs(strAction, "updalert"))
        return "alert/" + GetVexoActionParam(strAction, "scode=");
    if (VexoActionIs(strAction, "upd"))
        return "notes/" + GetVexoActionParam(strAction, "code=");
    bWhole = false;
    return CString();
}
