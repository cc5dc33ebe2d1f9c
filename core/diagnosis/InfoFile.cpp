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
