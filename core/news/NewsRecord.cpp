#include "core/news/NewsRecord.h"

#include "core/base/AppPath.h"
#include "platform/win/kernel/File.h"

#include <cstring>
#include <vector>

namespace news
{

namespace
{

int NewsRecordInt(const std::vector<BYTE>& bytes, size_t at)
{
    return static_cast<int>(static_cast<UINT>(bytes[at]) | static_cast<UINT>(bytes[at + 1]) << 8 |
                            static_cast<UINT>(bytes[at + 2]) << 16 |
                            static_cast<UINT>(bytes[at + 3]) << 24);
}

void PutNewsRecordInt(std::vector<BYTE>& bytes, int nValue)
{
    const UINT n = static_cast<UINT>(nValue);
    for (int i = 0; i < 4; ++i)
        bytes.push_back(static_cast<BYTE>(n >> (8 * i)));
}

} // namespace

CNewsRecordItem CNewsRecordItem::FromTitle(const CNewsTitle& title)
{
    CNewsRecordItem item;
    title.SplitDateTime(item.m_nDate, item.m_nTime);
    CNewsTitle copy = title; // the key is made on first use
    std::memcpy(item.m_szKey, copy.GetKey(), sizeof(item.m_szKey));
    item.m_szKey[sizeof(item.m_szKey) - 1] = '\0';
    return item;
}

bool CNewsRecordItem::operator==(const CNewsRecordItem& other) const
{
    return m_nDate == other.m_nDate && m_nTime == other.m_nTime &&
           std::memcmp(m_szKey, other.m_szKey, sizeof(m_szKey)) == 0;
}

bool CNewsRecordItem::operator<(const CNewsRecordItem& other) const
{
    if (m_nDate != other.m_nDate)
        return m_nDate < other.m_nDate;
    if (m_nTime != other.m_nTime)
        return m_nTime < other.m_nTime;
    return std::memcmp(m_szKey, other.m_szKey, sizeof(m_szKey)) < 0;
}

// ---------------------------------------------------------------------------------------------

CNewsRecord& CNewsRecord::GetInstance()
{
    static CNewsRecord record;
    return record;
}

CNewsRecord::~CNewsRecord()
{
    Save();
}

CString CNewsRecord::CurrentUserFile()
{
    const CString strFolder = GetCurrentUserDataPath();
    // Without a user there is no folder to keep marks in.
    return strFolder.IsEmpty() ? CString() : strFolder + "news_record.dat";
}

BOOL CNewsRecord::Load()
{
    const CString strPath = CurrentUserFile();
    if (!m_strPath.IsEmpty())
        Save();
    m_strPath = strPath;
    m_arItems.RemoveAll();
    if (m_strPath.IsEmpty())
        return TRUE;
    CFile file;
    if (!file.Open(m_strPath, CFile::modeRead | CFile::shareDenyNone))
        return TRUE;
    std::vector<BYTE> bytes;
    try
    {
        const ULONGLONG nLength = file.GetLength();
        if (nLength > 0x7FFFFFF0ULL)
            AfxThrowFileException(CFileException::genericException, 0, m_strPath);
        bytes.resize(static_cast<size_t>(nLength));
        const UINT nRead =
            bytes.empty() ? 0 : file.Read(bytes.data(), static_cast<UINT>(bytes.size()));
        bytes.resize(nRead);
    }
    catch (CException* e)
    {
        e->Delete();
        bytes.clear();
    }
    file.Abort();
    if (bytes.size() < 8 || NewsRecordInt(bytes, 0) != kVersion)
        return FALSE;
    const int nCount = NewsRecordInt(bytes, 4);
    // A count beyond the records present stops at the end of the file, keeping the whole
    // records before it.
    size_t at = 8;
    for (int i = 0; i < nCount && at + CNewsRecordItem::kFileSize <= bytes.size(); ++i)
    {
        CNewsRecordItem item;
        item.m_nDate = NewsRecordInt(bytes, at);
        item.m_nTime = NewsRecordInt(bytes, at + 4);
        std::memcpy(item.m_szKey, &bytes[at + 8], sizeof(item.m_szKey));
        item.m_szKey[sizeof(item.m_szKey) - 1] = '\0';
        m_arItems.Add(item);
        at += CNewsRecordItem::kFileSize;
    }
    return TRUE;
}

void CNewsRecord::Save()
{
    if (m_strPath.IsEmpty())
        return;
    std::vector<BYTE> bytes;
    bytes.reserve(8 + static_cast<size_t>(m_arItems.GetSize()) * CNewsRecordItem::kFileSize);
    PutNewsRecordInt(bytes, kVersion);
    PutNewsRecordInt(bytes, static_cast<int>(m_arItems.GetSize()));
    for (INT_PTR i = 0; i < m_arItems.GetSize(); ++i)
    {
        const CNewsRecordItem& item = m_arItems[i];
        PutNewsRecordInt(bytes, item.m_nDate);
        PutNewsRecordInt(bytes, item.m_nTime);
        bytes.insert(bytes.end(), item.m_szKey, item.m_szKey + sizeof(item.m_szKey));
    }
    CFile file;
    if (!file.Open(m_strPath, CFile::modeCreate | CFile::modeWrite))
        return;
    try
    {
        file.Write(bytes.data(), static_cast<UINT>(bytes.size()));
        file.Close();
    }
    catch (CException* e)
    {
        e->Delete();
        file.Abort();
    }
}

void CNewsRecord::FollowUser()
{
    if (CurrentUserFile() != m_strPath)
        Load();
}

int CNewsRecord::MarkRead(const CNewsTitle& title)
{
    FollowUser();
    return m_arItems.Add(CNewsRecordItem::FromTitle(title));
}

int CNewsRecord::IsRead(const CNewsTitle& title)
{
    FollowUser();
    return m_arItems.Find(CNewsRecordItem::FromTitle(title));
}

} // namespace news
