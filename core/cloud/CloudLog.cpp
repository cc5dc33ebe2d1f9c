/*
 * Builds the cloud clients' log lines and sends them to one place. The three level functions share
 * WriteCloudLine, which masks the detail before it chooses between the sink and the program log,
 * so a sink also receives masked text.
 */
#include "core/cloud/CloudLog.h"

#include "core/base/Debugger.h"

#include <utility>

namespace
{
std::function<void(int, const CString&)>& CloudLogSink()
{
    static std::function<void(int, const CString&)> sink;
    return sink;
}

// The whole name must match, in any letter case: "Token" is masked, "tokens" is not.
bool IsMaskedCloudParam(const CString& strName)
{
    static const char* const kMasked[] = {"uid", "uin", "token", "key", "value", "notes", "alert"};
    for (const char* psz : kMasked)
        if (strName.CompareNoCase(psz) == 0)
            return true;
    return false;
}

// Masking covers the detail alone; pszWhat is written as given, so it is no place for user data.
void WriteCloudLine(int nLevel, const char* pszWhat, const CString& strDetail)
{
    const CString strLine = CString(pszWhat) + ": " + MaskCloudUrl(strDetail);
    if (CloudLogSink())
        CloudLogSink()(nLevel, strLine);
    else
        CDebugger::GetInstance().Log(nLevel, "%s\r\n", strLine.GetString());
}
} // namespace

CString MaskCloudUrl(const CString& strUrl)
{
    const int nQuery = strUrl.Find('?');
    if (nQuery < 0)
        return strUrl;
    CString strOut = strUrl.Left(nQuery + 1);
    int nStart = nQuery + 1;
    // One pass per part between '&' signs: "h?uid=7&x=1&key" becomes "h?uid=***&x=1&key", as a
    // name without '=' has no value to hide. The last part ends at the string's length, which
    // moves nStart past it and ends the loop.
    while (nStart <= strUrl.GetLength())
    {
        int nEnd = strUrl.Find('&', nStart);
        if (nEnd < 0)
            nEnd = strUrl.GetLength();
        const CString strPair = strUrl.Mid(nStart, nEnd - nStart);
        const int nEq = strPair.Find('=');
        const CString strName = nEq < 0 ? strPair : strPair.Left(nEq);
        strOut += nEq >= 0 && IsMaskedCloudParam(strName) ? strName + "=***" : strPair;
        if (nEnd < strUrl.GetLength())
            strOut += "&";
        nStart = nEnd + 1;
    }
    return strOut;
}

void LogCloudLine(const char* pszWhat, const CString& strDetail)
{
    WriteCloudLine(CDebugger::LEVEL_WARN, pszWhat, strDetail);
}

void LogCloudDebugLine(const char* pszWhat, const CString& strDetail)
{
    WriteCloudLine(CDebugger::LEVEL_DEBUG, pszWhat, strDetail);
}

void LogCloudInfoLine(const char* pszWhat, const CString& strDetail)
{
    WriteCloudLine(CDebugger::LEVEL_INFO, pszWhat, strDetail);
}

void SetCloudLogSink(std::function<void(int nLevel, const CString& strLine)> sink)
{
    CloudLogSink() = std::move(sink);
}
