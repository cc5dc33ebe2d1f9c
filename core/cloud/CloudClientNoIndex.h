#pragma once
// CCloudClientNoIndex: one whole text value per key in the portal, each downloaded value
// mirrored in one local file. A key table says which keys are downloaded and into which local
// file; a write is a JSON text that names its own key.
//
// Request kinds: 2 = read the key-table entry at index value; 4 = write the whole text.
#include "core/cloud/CloudClientWQ.h"

#include <utility>
#include <vector>

class CCloudClientNoIndex : public CCloudClientWQ
{
public:
    // Key member and data member must not be empty (a debug assert; else a silent client).
    CCloudClientNoIndex(const CString& strUserId, BOOL bLocalOnly, const CString& strToken,
                        const CString& strRootFolder, const CString& strSubFolder,
                        const CString& strDataType, const CString& strKeyMember,
                        const CString& strDataMember, const CString& strExtension);

    // A key to download and the local file name (without extension) that receives it.
    void AddKey(const CString& strKey, const CString& strLocalName);

    // A key of the table: reads it. Any other text is a write text: a JSON object whose data
    // member is null, missing or an array, stored under the key named by its key member (the
    // key member itself when that is not a string). Anything else is dropped.
    int SendRequest(const CString& strText, CCloudRequest& request) override;
    bool BuildSetUrl(CString& strUrl, const CString& strText, const CString& strValue) override;
    void OnGetDone(const CString& strValue, CCloudRequest& request) override;
    void OnSetDone(CCloudRequest& request) override;
    // After a downloaded value was written to, or removed from, its local file.
    virtual void OnValueStored(const CString& strKey);

    const CString& GetCurrentKey() const { return m_strCurrentKey; }

protected:
    // A write (kind 4) replaces the whole value of its key.
    CString GetWrittenValue(const CCloudRequest& request, bool& bWhole) const override;
    // The key a write text is stored under; false when the text is no JSON object.
    bool GetWriteKey(const CString& strText, CString& strKey, bool* pDataOk) const;

    std::vector<std::pair<CString, CString>> m_arrKeys;
    CString m_strKeyMember;
    CString m_strDataMember;
    CString m_strExtension;
    CString m_strCurrentKey;
};
