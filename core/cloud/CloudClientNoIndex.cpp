/*
 * Keeps whole JSON texts in the cloud under named keys and mirrors downloaded ones into local
 * files. SendRequest sorts a text into a table read (value = table index) or a write, and the base
 * class sends it. A read's answer reaches OnGetDone, which turns the index back into a file name.
 * For a write the request's name is the JSON text itself, and both BuildSetUrl and GetWrittenValue
 * parse the key out of it again.
 */
#include "core/cloud/CloudClientNoIndex.h"

#include "core/base/FileRoutines.h"
#include "core/cloud/CloudLog.h"
#include "core/text/JsonRoutines.h"
#include "platform/win/kernel/FileSystem.h"

#include <cassert>

CCloudClientNoIndex::CCloudClientNoIndex(const CString& strUserId, BOOL bLocalOnly,
                                         const CString& strToken, const CString& strRootFolder,
                                         const CString& strSubFolder, const CString& strDataType,
                                         const CString& strKeyMember, const CString& strDataMember,
                                         const CString& strExtension)
    : CCloudClientWQ(strUserId, bLocalOnly, strToken, strRootFolder, strSubFolder, strDataType),
      m_strKeyMember(strKeyMember), m_strDataMember(strDataMember), m_strExtension(strExtension)
{
    if (strKeyMember.IsEmpty() || strDataMember.IsEmpty())
    {
        assert(!"CCloudClientNoIndex: key member and data member are required");
        m_bUsable = false;
        LogCloudLine("CCloudClientNoIndex: param error, the client stays silent", strDataType);
    }
}

void CCloudClientNoIndex::AddKey(const CString& strKey, const CString& strLocalName)
{
    // SendRequest takes the first match, so a later entry with the same key is not reached by that
    // search. Appending keeps the index held by a read on its way valid.
    m_arrKeys.emplace_back(strKey, strLocalName);
}

bool CCloudClientNoIndex::GetWriteKey(const CString& strText, CString& strKey, bool* pDataOk) const
{
    Json::Value value;
    if (!ParseJson(strText, value) || !value.isObject())
        return false;
    // With key member "k", {"k":"n1"} goes under "n1", while {"k":5} goes under "k".
    if (!GetJsonString(m_strKeyMember, strKey, value))
        strKey = m_strKeyMember;
    if (pDataOk)
    {
        const Json::Value* pArray = nullptr;
        *pDataOk = !m_strDataMember.IsEmpty() && GetJsonArray(m_strDataMember, pArray, value);
    }
    return true;
}

int CCloudClientNoIndex::SendRequest(const CString& strText, CCloudRequest& request)
{
    if (strText.IsEmpty())
    {
        FinishRequest(request);
        return 0;
    }
    if (request.kind != 0)
        return CCloudClientWQ::SendRequest(strText, request);
    for (size_t i = 0; i < m_arrKeys.size(); ++i)
    {
        if (m_arrKeys[i].first == strText)
        {
            if (m_arrKeys[i].second.IsEmpty())
                break;
            request.kind = 2;
            request.value = static_cast<INT_PTR>(i);
            return CCloudClientWQ::SendRequest(strText, request);
        }
    }
    CString strKey;
    bool bDataOk = false;
    if (!GetWriteKey(strText, strKey, &bDataOk) || !bDataOk)
    {
        FinishRequest(request);
        return 0;
    }
    m_strCurrentKey = strKey;
    request.kind = 4;
    // BuildUrl takes a write's value for a CString pointer, so a number left by the caller must
    // not stay here.
    request.value = 0;
    return CCloudClientWQ::SendRequest(strText, request);
}

bool CCloudClientNoIndex::BuildSetUrl(CString& strUrl, const CString& strText,
                                      const CString& /*strValue*/)
{
    // The key is read from the text each time, so a retry goes under its own key even when
    // another write started meanwhile.
    CString strKey;
    if (!GetWriteKey(strText, strKey, nullptr))
        return false;
    return CCloudClientWQ::BuildSetUrl(strUrl, strKey, strText);
}

void CCloudClientNoIndex::OnGetDone(const CString& strValue, CCloudRequest& request)
{
    CString strKey;
    // An empty value passes this test: it means nothing is stored under the key and leads to the
    // deletion below.
    if (request.kind == 2 && !strValue.IsEmpty() && !GetWriteKey(strValue, strKey, nullptr))
    {
        // Every value this client writes is a JSON object: anything else is a damaged copy,
        // never a reason to overwrite the local file.
        LogCloudLine("cloud value refused, the local file kept", request.name);
        OnGetFailed(request);
        return;
    }
    // A caller may set kind 2 itself, which skips the table search in SendRequest, so the index is
    // checked before use.
    if (request.kind == 2 && request.value >= 0 &&
        request.value < static_cast<INT_PTR>(m_arrKeys.size()))
    {
        CString strPath;
        if (GetLocalPath(strPath, m_arrKeys[static_cast<size_t>(request.value)].second,
                         m_strExtension))
        {
            if (!strValue.IsEmpty())
            {
                if (!WriteWholeFile(strPath, strValue))
                    LogCloudLine("cloud value not written", strPath);
            }
            else if (IsFileExist(strPath))
                DeleteFile(strPath);
            // This has to come before FinishRequest, which resets the request and its name.
            OnValueStored(request.name);
        }
    }
    FinishRequest(request);
}

void CCloudClientNoIndex::OnSetDone(CCloudRequest& request)
{
    FinishRequest(request);
}

void CCloudClientNoIndex::OnValueStored(const CString& /*strKey*/) {}

CString CCloudClientNoIndex::GetWrittenValue(const CCloudRequest& request, bool& bWhole) const
{
    bWhole = false;
    CString strKey;
    if (request.kind != 4 || !GetWriteKey(request.name, strKey, nullptr))
        return CString();
    // The key names the queue: a newer write of "n1" replaces a waiting one, while a write of "n2"
    // goes out independently.
    bWhole = true;
    return strKey;
}
