/*
 * Collects the text records that reach the hidden window by WM_COPYDATA and uploads them over HTTP
 * on a timer, soon after the buffer fills, and when the window is destroyed. A flush groups
 * neighbouring records with the same head into one request, empties the buffer and sends the
 * batches one by one; the records of a failed batch go back into the buffer. The buffer is a map
 * keyed 0 to m_nCount - 1, so count and keys must change together.
 */
#include "tallyr/UADlg.h"

#include "core/base/Debugger.h"
#include "core/base/IniFile.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace
{

// Records are cut at the two marks below: the head runs through "&value=", the value follows, and
// the tail starts at "&timestamp=".
const char* const kUASection = "UA";
const char* const kValueMark = "&value=";
const char* const kTimestampMark = "&timestamp=";

// The request URL as the log shows it: token left out, one value a line.
CString UADlgLogText(const CString& strUrl)
{
    CString strLog = CUADlg::MaskToken(strUrl);
    strLog.Replace("?", "\r\n\t?");
    strLog.Replace("#", "\r\n\t#");
    return strLog;
}

// An id that is not listed is ignored; synchronous requests are never entered, yet their callbacks
// come through here too.
void UADlgRemovePending(std::vector<DWORD>& arrPending, DWORD dwRequestId)
{
    const auto it = std::find(arrPending.begin(), arrPending.end(), dwRequestId);
    if (it != arrPending.end())
        arrPending.erase(it);
}

} // namespace

BEGIN_MESSAGE_MAP(CUADlg, CDialog)
ON_WM_COPYDATA()
ON_WM_TIMER()
ON_WM_DESTROY()
END_MESSAGE_MAP()

CUADlg::CUADlg(const CString& strIniFile, CWnd* pParent)
    : CDialog(IDD, pParent), m_strIniFile(strIniFile)
{
}

CUADlg::~CUADlg() = default;

CString CUADlg::ReadSetting(LPCTSTR lpszKey) const
{
    return CIniFile(m_strIniFile).GetString(kUASection, lpszKey, "");
}

// Milliseconds from both settings added together: "30" seconds and "2" minutes give 30000 + 120000
// = 150000. Empty texts add nothing, so with both missing the sum is 0 and kMinInterval applies.
DWORD CUADlg::ComputeInterval(const CString& strSecond, const CString& strMinute)
{
    DWORD dwInterval = 0;
    if (!strSecond.IsEmpty())
        dwInterval += static_cast<DWORD>(std::atoi(strSecond)) * 1000;
    if (!strMinute.IsEmpty())
        dwInterval += static_cast<DWORD>(std::atoi(strMinute)) * 60000;
    // A negative or huge setting wraps to a large unsigned value: it must not make the timer
    // fire at once or never, so anything beyond a day counts as the floor too.
    if (dwInterval <= kMinInterval || dwInterval > 24u * 3600u * 1000u)
        dwInterval = kMinInterval;
    return dwInterval;
}

CString CUADlg::MaskToken(const CString& strText)
{
    // Masked by field: a user name may itself hold "token=", so the first match in the text
    // is not the token. Every field named exactly "token" (after the start, a '?' or a '&')
    // loses its value up to the next '&'.
    CString strOut;
    const int nLength = strText.GetLength();
    int nStart = 0;
    while (nStart < nLength)
    {
        // Each turn takes one field and the separator behind it: "a?token=xy&u=1" yields "a?",
        // "token=&" and "u=1", joined to "a?token=&u=1".
        int nEnd = nStart;
        while (nEnd < nLength && strText[nEnd] != '&' && strText[nEnd] != '?')
            ++nEnd;
        const CString strField = strText.Mid(nStart, nEnd - nStart);
        if (strField.Left(6) == "token=")
            strOut += "token=";
        else
            strOut += strField;
        if (nEnd < nLength)
            strOut += strText[nEnd]; // the separator
        nStart = nEnd + 1;
    }
    return strOut;
}

BOOL CUADlg::CreateHidden()
{
    pelvar::DialogTemplate t;
    if (!pelvar::FindDialogTemplate(IDD, t))
        return FALSE;
    // Made as an invisible popup without a parent, whatever the template says; CUAProcess puts it
    // under the owner window afterwards.
    t.style = (t.style & ~(WS_CHILD | WS_VISIBLE)) | WS_POPUP;
    return CreateIndirect(t, nullptr);
}

BOOL CUADlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    IHttpClient::Initial();
    // A transfer window that is already registered stays in place. The handlers below therefore
    // compare it with m_hWnd before relaying messages or releasing it.
    if (IHttpClient::GetTransWnd() == nullptr)
        IHttpClient::SetTransWnd(m_hWnd);
    m_dwInterval = ComputeInterval(ReadSetting("Second"), ReadSetting("Minute"));
    m_nTimerId = SetTimer(kUploadTimer, m_dwInterval, nullptr);
    return TRUE;
}

// The HTTP client's messages are handed over here, ahead of normal dispatch, so the message loop
// must call this for each message it would dispatch. TRUE means the message is used up.
BOOL CUADlg::PreTranslateMessage(MSG* pMsg)
{
    if (IHttpClient::GetTransWnd() == m_hWnd &&
        IHttpClient::RelayMessage(pMsg->message, pMsg->wParam, pMsg->lParam))
        return TRUE;
    return CDialog::PreTranslateMessage(pMsg);
}

BOOL CUADlg::OnCopyData(CWnd* /*pWnd*/, COPYDATASTRUCT* pCopyDataStruct)
{
    if (pCopyDataStruct == nullptr)
        return FALSE;
    // Data of another kind, or without content, is acknowledged but not stored.
    if (pCopyDataStruct->dwData != kRecordData || pCopyDataStruct->lpData == nullptr ||
        pCopyDataStruct->cbData == 0)
        return TRUE;
    // The block belongs to the sender and is valid only during this message, so the text is
    // copied; its length comes from cbData, not from a terminator.
    const CString strText(static_cast<const char*>(pCopyDataStruct->lpData),
                          static_cast<int>(pCopyDataStruct->cbData));
    AddRecord(static_cast<UINT>(m_nCount), strText);
    CDebugger::GetInstance().Log(CDebugger::LEVEL_INFO, "UA-Receive: [%s], size: %d\r\n",
                                 static_cast<const char*>(MaskToken(strText)), m_nCount);
    // A full buffer is not uploaded right here, because the sender is blocked until this handler
    // returns. Setting the same timer again restarts its delay.
    if (m_nCount > kMaxRecords - 1)
        SetTimer(kFullTimer, kFullDelay, nullptr);
    return TRUE;
}

// Callers pass m_nCount as the key, which keeps the keys gapless. A full buffer drops the record,
// and an empty text takes no place and leaves the count alone.
void CUADlg::AddRecord(UINT nKey, const CString& strText)
{
    if (m_nCount > kMaxRecords - 1)
        return;
    m_mapRecords.erase(nKey);
    if (strText.IsEmpty())
        return;
    m_mapRecords[nKey] = Record{nKey, strText};
    ++m_nCount;
}

void CUADlg::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent == kUploadTimer)
        FlushRecords(TRUE, TRUE);
    else if (nIDEvent == kFullTimer)
    {
        FlushRecords(TRUE, TRUE);
        KillTimer(kFullTimer);
    }
    CDialog::OnTimer(nIDEvent);
}

void CUADlg::OnDestroy()
{
    // The order matters: timers stop first so that no tick starts another flush during the last
    // upload, and the transfer window is released only after that upload and the cancelling of
    // open requests.
    if (m_nTimerId == kUploadTimer)
        KillTimer(kUploadTimer);
    m_nTimerId = 0;
    KillTimer(kFullTimer);
    FlushRecords(TRUE, TRUE);
    for (const DWORD dwId : m_arrPending)
        IHttpClient::CancelHttpRequest(dwId);
    m_arrPending.clear();
    if (IHttpClient::GetTransWnd() == m_hWnd)
        IHttpClient::ReleaseTransWnd();
    CDialog::OnDestroy();
}

// With base B, the records "u=1&value=A&timestamp=5" and "u=1&value=C&timestamp=6" become one
// batch: strUrl "B?u=1&value=A#C", strTail "&timestamp=6". Only neighbours are joined; a head that
// returns after a different one opens a new batch, so the order of arrival is kept.
std::vector<CUADlg::Batch> CUADlg::MakeBatches(const CString& strBase) const
{
    std::vector<Batch> arrBatches;
    CString strHead;
    Batch current;
    const auto close = [&]
    {
        if (!current.strUrl.IsEmpty())
            arrBatches.push_back(current);
        current = Batch{};
    };
    for (int k = 0; k < m_nCount; ++k)
    {
        const auto it = m_mapRecords.find(static_cast<UINT>(k));
        if (it == m_mapRecords.end())
            continue;
        const CString& strText = it->second.strText;
        const int nMark = strText.Find(kValueMark);
        // A record without the mark, or with nothing before it, has no head and is left out.
        if (nMark <= 0)
            continue;
        const int nValue = nMark + static_cast<int>(std::strlen(kValueMark));
        const CString strRecordHead = strText.Left(nValue);
        if (strRecordHead != strHead)
        {
            close();
            strHead = strRecordHead;
        }
        const int nStamp = strText.Find(kTimestampMark, nValue);
        // A value needs a timestamp behind it and must not be empty; otherwise the record joins no
        // batch.
        if (nStamp < 0 || nStamp == nValue)
            continue;
        // Overwritten by each record, so the batch carries the tail of its last one.
        current.strTail = strText.Mid(nStamp);
        const CString strValue = strText.Mid(nValue, nStamp - nValue);
        if (current.strUrl.IsEmpty())
            current.strUrl = strBase + "?" + strHead + strValue;
        else
            current.strUrl += "#" + strValue;
        // The whole text is kept so that a failed batch can be buffered again unchanged.
        current.arrTexts.push_back(strText);
    }
    close();
    return arrBatches;
}

void CUADlg::FlushRecords(BOOL bSync, BOOL bPost)
{
    if (m_nCount == 0)
        return;
    const CString strBase = ReadSetting("Url");
    // Without a usable address the records stay buffered. A '?' in the base is refused because
    // MakeBatches adds its own.
    if (strBase.IsEmpty() || strBase.Find('?') >= 0)
        return;
    const std::vector<Batch> arrBatches = MakeBatches(strBase);
    // The buffer is emptied before the first request: records that arrive while a synchronous
    // upload waits are buffered anew and go with the next upload.
    m_mapRecords.clear();
    m_nCount = 0;
    const DWORD dwFlags = bSync ? WQC_HTTP_SYNC : 0;
    for (const Batch& batch : arrBatches)
    {
        if (SendUploadRequest(batch.strUrl + batch.strTail, dwFlags, bPost))
            continue;
        // Kept for the next upload, as far as the buffer holds them.
        const int nBefore = m_nCount;
        // These go behind records that arrived during the wait, under new keys. With 3 places free
        // and 5 texts, the first 3 stay and the log says 3 of 5.
        for (const CString& strText : batch.arrTexts)
            AddRecord(static_cast<UINT>(m_nCount), strText);
        CDebugger::GetInstance().Log(
            CDebugger::LEVEL_WARN,
            "UA upload failed: %d of %d records kept for the next upload\r\n", m_nCount - nBefore,
            static_cast<int>(batch.arrTexts.size()));
    }
}

// For a synchronous request TRUE means that it started and no error was reported during the call;
// for an asynchronous one, only that it started.
BOOL CUADlg::SendUploadRequest(const CString& strUrl, DWORD dwFlags, BOOL bPost)
{
    const CString strLog = UADlgLogText(strUrl);
    const BOOL bSync = (dwFlags & WQC_HTTP_SYNC) != 0;
    if (bSync)
        CDebugger::GetInstance().Log(CDebugger::LEVEL_INFO,
                                     "\r\n==== UA 发送 (SYNC) ====\r\n%s\r\n========\r\n",
                                     static_cast<const char*>(strLog));
    // The values are joined by '#', which in a URL would start the fragment: the server would
    // see the first value only.
    CString strSent = strUrl;
    strSent.Replace("#", "%23");
    DWORD dwId = 0;
    // Both flags are set before the call, since OnHttpError runs inside it when a synchronous
    // request fails.
    m_bSyncFailed = FALSE;
    m_bInSyncSend = bSync;
    const BOOL bStarted = bPost ? IHttpClient::Post(strSent, nullptr, this, &dwId, nullptr, dwFlags)
                                : IHttpClient::Get(strSent, this, &dwId, nullptr, dwFlags);
    m_bInSyncSend = FALSE;
    if (!bStarted)
        return FALSE;
    if (bSync)
        return !m_bSyncFailed;
    // Listed so that OnDestroy can cancel it while this object still exists to receive callbacks.
    m_arrPending.push_back(dwId);
    CDebugger::GetInstance().Log(CDebugger::LEVEL_INFO,
                                 "\r\n==== UA 发送 (ID:%d) ====\r\n%s\r\n========\r\n",
                                 static_cast<int>(dwId), static_cast<const char*>(strLog));
    return TRUE;
}

// The answer is logged and not examined: its text has no effect on whether the upload counts as
// done. Null data or a negative length gives an empty text.
void CUADlg::OnHttpData(DWORD dwRequestId, const char* pData, int nLength, LPVOID /*pUserData*/)
{
    UADlgRemovePending(m_arrPending, dwRequestId);
    const CString strAnswer(pData != nullptr ? pData : "",
                            pData != nullptr ? std::max(nLength, 0) : 0);
    CDebugger::GetInstance().Log(
        CDebugger::LEVEL_INFO, "\r\n==== UA 返回 (ID:%d) ====\r\n%s\r\n========\r\n",
        static_cast<int>(dwRequestId), static_cast<const char*>(strAnswer));
}

void CUADlg::OnHttpError(DWORD dwRequestId, int nCode, LPCSTR lpszMessage, LPVOID /*pUserData*/)
{
    UADlgRemovePending(m_arrPending, dwRequestId);
    // SendUploadRequest reads this flag once its call returns, and FlushRecords then puts the
    // batch back. Outside a synchronous send the error is just logged and its id removed.
    if (m_bInSyncSend)
        m_bSyncFailed = TRUE;
    CDebugger::GetInstance().Log(
        CDebugger::LEVEL_INFO, "\r\n==== UA 发送失败 (ID:%d) ====\r\nErr=%d [%s]\r\n========\r\n",
        static_cast<int>(dwRequestId), nCode, lpszMessage != nullptr ? lpszMessage : "");
}
