#include "core/diagnosis/InfoFile.h"

#include "platform/wqc/Buffer.h"

CInfoFile& CInfoFile::GetInstance()
{
    static CInfoFile store;
    return store;
}

int CInfoFile::Write(const CNewsIndex& key, const BYTE* pData)
{
    const UINT32 size = key.StoredSize();
    if (pData == nullptr && size != 0)
        return -1;
    CSingleLock guard(&m_lock, TRUE);
    Entry& entry = m_entries[{key.nGoodsID, key.nType}];
    entry.key = key;
    entry.bytes.assign(pData, pData + size);
    return 0;
}

namespace infofile
{

// The long string form the store keeps; false when the bytes hold none.
bool ReadStoredText(const std::vector<BYTE>& bytes, CString& strText)
{
    try
    {
        CBuffer buffer(static_cast<UINT>(bytes.size()), TRUE);
        buffer.Write(bytes.data(), static_cast<UINT>(bytes.size()));
        strText = buffer.ReadStringLong();
        return true;
    }
    catch (int)
    {
        strText.Empty();
        return false;
    }
}

} // namespace infofile

int CInfoFile::ReadStrings(CStringArray& arrTexts, CSortArray<CNewsIndex>& arrFound,
                           const CSortArray<CNewsIndex>& arrKeys)
{
    bool bMissing = false;
    bool bRead = false;
    CSingleLock guard(&m_lock, TRUE);
    for (INT_PTR i = 0; i < arrKeys.GetSize(); ++i)
    {
        const CNewsIndex& key = arrKeys[i];
        auto it = m_entries.find({key.nGoodsID, key.nType});
        if (it == m_entries.end())
        {
            bMissing = true;
            continue;
        }
        const Entry& entry = it->second;
        // An entry whose header names another document is not this key's.
        if (entry.key.nGoodsID != key.nGoodsID || entry.key.nType != key.nType ||
            entry.bytes.size() != entry.key.StoredSize())
            continue;
        arrFound.Add(entry.key);
        CString strText;
        if (entry.key.nPacked != 0 || !infofile::ReadStoredText(entry.bytes, strText))
            continue;
        arrTexts.Add(strText);
        bRead = true;
    }
    if (bRead)
        return 0;
    return bMissing ? 100 : -1;
}

int CInfoFile::ReadCompanyText(INT32 nGoodsID, CString& strText)
{
    strText.Empty();
    CSingleLock guard(&m_lock, TRUE);
    for (auto it = m_entries.lower_bound({nGoodsID, 10000});
         it != m_entries.end() && it->first.first == nGoodsID && it->first.second <= 19999; ++it)
    {
        const Entry& entry = it->second;
        if (entry.key.nPacked != 0)
            return -1;
        try
        {
            CBuffer buffer(static_cast<UINT>(entry.bytes.size()), TRUE);
            buffer.Write(entry.bytes.data(), static_cast<UINT>(entry.bytes.size()));
            strText = buffer.ReadStringLong();
            return 0;
        }
        catch (int)
        {
            strText.Empty();
            return -1;
        }
    }
    return 100;
}
