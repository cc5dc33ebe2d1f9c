/*
 * Sends reads and writes of user values to the cloud, retries failures and keeps writes of one
 * value in order. SendRequest either passes a request to CCloudClientBase or parks it in
 * m_mapTurns behind an earlier write. OnSuccess and OnFailure route the outcome to the done and
 * failed handlers, which have to end in Retry or FinishRequest. FinishRequest gives the turn back,
 * so a handler that ends without it leaves later writes of that value waiting.
 */
#include "core/cloud/CloudClientWQ.h"

#include "core/base/FileRoutines.h"
#include "core/base/ShellRoutines.h"
#include "core/cloud/CloudHosts.h"
#include "core/cloud/CloudLog.h"
#include "core/text/JsonRoutines.h"
#include "core/text/UrlRoutines.h"
#include "platform/win/kernel/FileSystem.h"
#include "platform/win/kernel/Time.h"

#include <cassert>

namespace
{
// SendRequest sets the counter to 1 and Retry raises it before comparing, so counts 2 and 3 send
// again and 4 gives up: three sends in all.
constexpr int kCloudMaxSends = 3;

bool IsCloudReadKind(int nKind)
{
    return nKind == 1 || nKind == 2;
}
} // namespace

bool IsSafeCloudFileName(const CString& strName)
{
    if (strName.IsEmpty() || strName.Find("..") >= 0)
        return false;
    for (int i = 0; i < strName.GetLength(); ++i)
    {
        // Where plain char is signed, a byte of 0x80 or above would be negative and fall under the
        // 0x20 test, so names with non-ASCII letters would be refused.
        const unsigned char c = static_cast<unsigned char>(strName[i]);
        if (c < 0x20 || c == 0x7f)
            return false;
        switch (c)
        {
        case '\\':
        case '/':
        case ':':
        case '*':
        case '?':
        case '"':
        case '<':
        case '>':
        case '|':
        case '&':
        case '=':
        case '#':
            return false;
        default:
            break;
        }
    }
    return true;
}

CCloudClientWQ::CCloudClientWQ(const CString& strUserId, BOOL bLocalOnly, const CString& strToken,
                               const CString& strRootFolder, const CString& strSubFolder,
                               const CString& strDataType)
    : m_bLocalOnly(bLocalOnly), m_strUserId(strUserId), m_strToken(strToken),
      m_strRootFolder(strRootFolder), m_strSubFolder(strSubFolder), m_strDataType(strDataType)
{
    m_nMethod = METHOD_POST;
    m_dwFlags = 0;
    if (strUserId.IsEmpty() || strRootFolder.IsEmpty() || strDataType.IsEmpty())
    {
        assert(!"CCloudClientWQ: user id, root folder and data type are required");
        m_bUsable = false;
        LogCloudLine("CCloudClientWQ: param error, the client stays silent", strDataType);
        return;
    }
    // The temporaries of saves killed in an earlier run go at this start, not when (if ever)
    // the same file is saved again.
    SweepInterruptedSaves(strRootFolder);
    if (!strSubFolder.IsEmpty())
        SweepInterruptedSaves(strRootFolder + strSubFolder + "\\");
}

CString CCloudClientWQ::GetHost() const
{
    return GetCloudPortalHost();
}

int CCloudClientWQ::SendRequest(const CString& strName, CCloudRequest& request)
{
    if (m_bLocalOnly || !m_bUsable || strName.IsEmpty() || request.kind == 0)
    {
        FinishRequest(request);
        return 0;
    }
    request.name = strName;
    bool bWhole = false;
    const CString strValue = GetWrittenValue(request, bWhole);
    if (strValue.IsEmpty())
    {
        m_nRetryCount = 1;
        return CCloudClientBase::SendRequest(strName, request);
    }
    CWriteTurns& turns = m_mapTurns[strValue];
    if (turns.dwTurn != 0)
    {
        // An earlier write of the value is on its way: this one waits for it to end.
        if (bWhole)
        {
            // Only the newest whole value is worth sending: what waited is superseded.
            std::deque<CCloudRequest> arrSuperseded;
            // The waiting writes are moved out first, because OnRequestFinished is virtual and an
            // override that sends again could change the deque under the loop. With A on its way
            // and B waiting, a newer C drops B and goes out when A ends. The dropped ones hold no
            // turn, so FinishRequest, which also clears the retry count, is not used.
            arrSuperseded.swap(turns.arrWaiting);
            for (CCloudRequest& superseded : arrSuperseded)
                OnRequestFinished(superseded);
        }
        // The entry is looked up again, since a callback above may have erased it and left the
        // reference dangling.
        m_mapTurns[strValue].arrWaiting.push_back(request);
        return 1;
    }
    // Turn 0 means no turn, so the counter skips it when it wraps from 0xFFFFFFFF.
    if (++m_dwLastTurn == 0)
        ++m_dwLastTurn;
    request.turn = m_dwLastTurn;
    turns.dwTurn = request.turn;
    m_nRetryCount = 1;
    const int nSent = CCloudClientBase::SendRequest(strName, request);
    // A write that did not start must give its turn back, or later writes of the value would wait
    // for ever.
    if (!nSent)
        EndTurn(request);
    return nSent;
}

CString CCloudClientWQ::GetWrittenValue(const CCloudRequest& /*request*/, bool& bWhole) const
{
    bWhole = false;
    return CString();
}

// EndTurn ignores the result, so a failed start is finished here. FinishRequest then calls
// EndTurn, which comes back here for the next waiting write, so a failing queue empties by
// recursion, one level per write.
int CCloudClientWQ::SendInTurn(CCloudRequest& request)
{
    m_nRetryCount = 1;
    const int nSent = CCloudClientBase::SendRequest(request.name, request);
    if (!nSent)
    {
        LogCloudLine("cloud request given up", "a waiting write could not be sent");
        FinishRequest(request);
    }
    return nSent;
}

void CCloudClientWQ::EndTurn(const CCloudRequest& request)
{
    if (request.turn == 0)
        return;
    auto it = m_mapTurns.begin();
    while (it != m_mapTurns.end() && it->second.dwTurn != request.turn)
        ++it;
    if (it == m_mapTurns.end())
        return;
    if (it->second.arrWaiting.empty())
    {
        m_mapTurns.erase(it);
        return;
    }
    CCloudRequest next = it->second.arrWaiting.front();
    it->second.arrWaiting.pop_front();
    if (++m_dwLastTurn == 0)
        ++m_dwLastTurn;
    next.turn = m_dwLastTurn;
    // The new turn is recorded before the send, and the iterator is not used after it, because a
    // failed send ends the turn and may erase the entry.
    it->second.dwTurn = next.turn;
    SendInTurn(next);
}

bool CCloudClientWQ::BuildUrl(CString& strUrl, const CString& strName, CCloudRequest& request)
{
    if (IsCloudReadKind(request.kind))
        return BuildGetUrl(strUrl, strName);
    // A write carries the address of its text, or 0 for none. That string must stay alive until
    // the last send, since a waiting write reads it only when its URL is built.
    const CString* pValue = reinterpret_cast<const CString*>(request.value);
    return BuildSetUrl(strUrl, strName, pValue ? *pValue : CString());
}

bool CCloudClientWQ::BuildGetUrl(CString& strUrl, const CString& strKey)
{
    // The constructor lets an empty token pass, so such a client is stopped here, when a URL is
    // needed.
    if (strKey.IsEmpty() || m_strUserId.IsEmpty() || m_strToken.IsEmpty() || !m_bUsable)
        return false;
    strUrl = GetHost();
    strUrl.AppendFormat("/RoDuzuzUre/api/GetValueByKeyVexo?uid=%s&pid=%s&token=%s&type=%s"
                        "&name=%s&time=%u",
                        UrlEncode(m_strUserId), "pelvar", UrlEncode(m_strToken),
                        UrlEncode(m_strDataType), UrlEncode(strKey),
                        static_cast<unsigned>(GetTickCount()));
    return true;
}

bool CCloudClientWQ::BuildSetUrl(CString& strUrl, const CString& strKey, const CString& strValue)
{
    if (strKey.IsEmpty() || m_strUserId.IsEmpty() || m_strToken.IsEmpty() || !m_bUsable)
        return false;
    strUrl = GetHost();
    strUrl.AppendFormat("/RoDuzuzUre/api/SetKeyValueVexo?uid=%s&pid=%s&token=%s&type=%s"
                        "&name=%s&value=%s&time=%u",
                        UrlEncode(m_strUserId), "pelvar", UrlEncode(m_strToken),
                        UrlEncode(m_strDataType), UrlEncode(strKey), UrlEncode(strValue),
                        static_cast<unsigned>(GetTickCount()));
    return true;
}

bool CCloudClientWQ::GetLocalFolder(CString& strFolder)
{
    if (m_strRootFolder.IsEmpty())
        return false;
    strFolder = m_strRootFolder;
    if (!m_strSubFolder.IsEmpty())
        strFolder += m_strSubFolder + "\\";
    // MakeSureDirectoryPathExists takes what follows the last backslash for a file name and does
    // not create it, hence the closing one.
    return MakeSureDirectoryPathExists(strFolder) != FALSE;
}

bool CCloudClientWQ::GetLocalPath(CString& strPath, const CString& strName, const CString& strExt)
{
    if (strName.IsEmpty() || m_strRootFolder.IsEmpty())
        return false;
    if (!IsSafeCloudFileName(strName))
    {
        LogCloudLine("cloud name refused as a file name", strName);
        return false;
    }
    CString strFolder;
    if (!GetLocalFolder(strFolder))
        return false;
    strPath = strFolder + strName;
    if (!strExt.IsEmpty())
        strPath += "." + strExt;
    return true;
}

bool CCloudClientWQ::HasLocalFiles(const CString& strPattern)
{
    CString strFolder;
    if (!GetLocalFolder(strFolder))
        return false;
    // Both "json" and ".json" become "*.json". The "*." test comes before the one on the second
    // character, which would turn "*.json" into "**.json".
    CString strFind;
    if (strPattern.IsEmpty())
        strFind = "*.*";
    else if (strPattern.Left(2) == "*.")
        strFind = strPattern;
    else if (strPattern.GetLength() > 1 && strPattern[1] == '.')
        strFind = "*" + strPattern;
    else if (strPattern[0] == '.')
        strFind = "*" + strPattern;
    else
        strFind = "*." + strPattern;
    CStringArray arrFiles;
    FindFilesInFolder(strFind, strFolder, 1, arrFiles, nullptr, nullptr, nullptr, 0);
    return arrFiles.GetSize() > 0;
}

bool CCloudClientWQ::ParseReply(CString* pValue, const CString& strAnswer) const
{
    if (!m_bAnswerEnvelope)
    {
        if (pValue)
            *pValue = strAnswer;
        return true;
    }
    try
    {
        json::Object document;
        ParseJsonDocument(strAnswer, document);
        const int nState = static_cast<int>(GetElementNumber(-1, "RtState", document));
        if (nState != 0)
            return false;
        if (pValue)
        {
            // Data that still reads {\"a\":1} after the JSON parsing becomes {"a":1}.
            CString strData = GetElementString(-1, "Data", document);
            // The portal keeps values escaped once more than JSON needs.
            if (!strData.IsEmpty())
            {
                strData.Replace("\\\"", "\"");
                strData.Replace("\\\\", "\\");
            }
            *pValue = strData;
        }
        return true;
    }
    catch (const std::exception&)
    {
        return false;
    }
}

void CCloudClientWQ::OnSuccess(const char* pszAnswer, int /*nLength*/, CCloudRequest& request)
{
    const CString strAnswer = pszAnswer ? pszAnswer : "";
    if (IsCloudReadKind(request.kind))
    {
        CString strValue;
        if (ParseReply(&strValue, strAnswer))
            OnGetDone(strValue, request);
        else
            OnGetFailed(request);
    }
    else if (ParseReply(nullptr, strAnswer))
        OnSetDone(request);
    else
        OnSetFailed(request);
}

void CCloudClientWQ::OnFailure(int /*nCode*/, const char* /*pszText*/, CCloudRequest& request)
{
    if (IsCloudReadKind(request.kind))
        OnGetFailed(request);
    else
        OnSetFailed(request);
}

void CCloudClientWQ::OnGetFailed(CCloudRequest& request)
{
    Retry(request);
}

void CCloudClientWQ::OnSetFailed(CCloudRequest& request)
{
    Retry(request);
}

int CCloudClientWQ::Retry(CCloudRequest& request)
{
    if (!m_bLocalOnly && request.kind != 0)
    {
        ++m_nRetryCount;
        if (m_nRetryCount <= kCloudMaxSends && !request.name.IsEmpty())
        {
            // The base class send is called directly: SendRequest would find the write's own turn
            // taken and queue it behind itself. A send that does not start is not tried again.
            const int nSent = CCloudClientBase::SendRequest(request.name, request);
            if (nSent)
                return nSent;
        }
        CString strWhat;
        strWhat.Format("type=%s&kind=%d", m_strDataType, request.kind);
        LogCloudLine("cloud request given up", strWhat);
    }
    FinishRequest(request);
    return 0;
}

int CCloudClientWQ::FinishRequest(CCloudRequest& request)
{
    // The copy keeps the turn, which OnRequestFinished wipes with the rest of the request. The
    // counter is cleared before EndTurn, because EndTurn may send the next write, which sets it to
    // 1.
    const CCloudRequest ended = request;
    const int nResult = OnRequestFinished(request);
    m_nRetryCount = 0;
    EndTurn(ended);
    return nResult;
}

int CCloudClientWQ::OnRequestFinished(CCloudRequest& request)
{
    // The caller's own request is emptied, so its name, kind and turn must be read before this.
    request = CCloudRequest();
    return 0;
}
