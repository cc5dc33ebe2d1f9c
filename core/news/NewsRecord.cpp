/*
 * Keeps the marks of the news titles a user has read, in memory as a sorted array and on disk as
 * one file per user. MarkRead and IsRead first call FollowUser, which reloads when the current
 * user's path is no longer the loaded one; both then turn the title into a date, time and key and
 * look that up. Load saves the old user's marks before it switches, and the destructor saves the
 * last ones. The file is a version, a count and then records of fixed size, all numbers low byte
 * first.
 */
#include "core/news/NewsRecord.h"

#include "core/base/AppPath.h"
#include "core/base/DamagedFile.h"
#include "core/base/Debugger.h"
#include "core/base/FileRoutines.h"
#include "platform/win/kernel/DurableFile.h"
#include "platform/win/kernel/File.h"
#include "platform/win/kernel/Path.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace news
{

namespace
{

// Bytes 01 02 00 00 read as 513. There is no bounds check: the caller makes sure that four bytes
// follow the offset. The widening to UINT keeps the shift by 24 out of the sign bit.
int NewsRecordInt(const std::vector<BYTE>& bytes, size_t at)
{
    return static_cast<int>(static_cast<UINT>(bytes[at]) | static_cast<UINT>(bytes[at + 1]) << 8 |
                            static_cast<UINT>(bytes[at + 2]) << 16 |
                            static_cast<UINT>(bytes[at + 3]) << 24);
}

// The inverse of NewsRecordInt: 513 is appended as 01 02 00 00. The shifts work on the unsigned
// value, so negative numbers survive the round trip.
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
    // The copy takes a fixed number of bytes, so the terminator is forced here, at the cost of the
    // key's last byte. Load does the same, so that marks from disk and from titles compare equal.
    item.m_szKey[sizeof(item.m_szKey) - 1] = '\0';
    return item;
}

// Compares the whole key buffer, including what lies behind its terminator.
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
    // The key breaks ties, so two titles of the same date and time remain separate marks.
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
    // Must run before m_strPath changes and the array is emptied, or the former user's marks would
    // be lost or land in the new user's file.
    if (!m_strPath.IsEmpty())
        Save();
    m_strPath = strPath;
    m_arItems.RemoveAll();
    if (!m_strPath.IsEmpty())
        SweepInterruptedSaves(GetCurrentUserDataPath());
    // A user without a file simply has no marks yet, which counts as success.
    if (m_strPath.IsEmpty() || !IsFileExist(m_strPath))
        return TRUE;
    // A mark file costs at most its marks, never the lists that ask it: one that does not read
    // whole is moved aside and written again at once from the whole marks it holds.
    std::vector<BYTE> bytes;
    const char* pszDamage = nullptr;
    {
        CFile file;
        if (!file.Open(m_strPath, CFile::modeRead | CFile::shareDenyNone))
            return TRUE;
        try
        {
            const ULONGLONG nLength = file.GetLength();
            // Tested before the buffer is sized, so a huge file is never allocated; the buffer
            // stays empty and Load ends in FALSE.
            if (nLength > kMaxFileSize)
                pszDamage = "larger than any mark file";
            else
            {
                bytes.resize(static_cast<size_t>(nLength));
                const UINT nRead =
                    bytes.empty() ? 0 : file.Read(bytes.data(), static_cast<UINT>(bytes.size()));
                if (nRead != bytes.size())
                    pszDamage = "read short";
            }
        }
        catch (CException* e)
        {
            e->Delete();
            pszDamage = "unreadable";
        }
        // The file is closed here because a damaged one is moved aside further down.
        file.Abort();
    }
    if (pszDamage == nullptr)
    {
        // The order matters: the head must be there before its numbers are read, and a negative
        // count is ruled out before the cast to size_t. A count of 3 needs exactly 8 + 3 *
        // kFileSize bytes.
        if (bytes.size() < 8)
            pszDamage = "shorter than its head";
        else if (NewsRecordInt(bytes, 0) != kVersion)
            pszDamage = "another version";
        else if (NewsRecordInt(bytes, 4) < 0 ||
                 bytes.size() !=
                     8 + static_cast<size_t>(NewsRecordInt(bytes, 4)) * CNewsRecordItem::kFileSize)
            pszDamage = "count and length differ";
    }
    const bool bVersion = bytes.size() >= 8 && NewsRecordInt(bytes, 0) == kVersion;
    // The whole marks before the damage, sorted once: inserting them one by one into the
    // ordered array would cost the square of their number when the file is out of order.
    std::vector<CNewsRecordItem> arrRead;
    if (bVersion)
    {
        const int nCount = NewsRecordInt(bytes, 4);
        size_t at = 8;
        // Bounded by the count and by the bytes present: with a count of 5 and room for three and
        // a half records, three are taken.
        for (int i = 0; i < nCount && at + CNewsRecordItem::kFileSize <= bytes.size(); ++i)
        {
            CNewsRecordItem item;
            item.m_nDate = NewsRecordInt(bytes, at);
            item.m_nTime = NewsRecordInt(bytes, at + 4);
            std::memcpy(item.m_szKey, &bytes[at + 8], sizeof(item.m_szKey));
            item.m_szKey[sizeof(item.m_szKey) - 1] = '\0';
            arrRead.push_back(item);
            at += CNewsRecordItem::kFileSize;
        }
    }
    std::vector<BYTE>().swap(bytes);
    // Newest first, as the array keeps them (its direction 0).
    std::sort(arrRead.begin(), arrRead.end(),
              [](const CNewsRecordItem& a, const CNewsRecordItem& b) { return b < a; });
    // Removes only neighbours that are equal, so it relies on the sort above.
    arrRead.erase(std::unique(arrRead.begin(), arrRead.end()), arrRead.end());
    // Filled by index without Add, which is right only because the marks are already in the
    // array's order and free of duplicates.
    m_arItems.SetSize(static_cast<INT_PTR>(arrRead.size()));
    for (size_t i = 0; i < arrRead.size(); ++i)
        m_arItems[static_cast<INT_PTR>(i)] = arrRead[i];
    if (pszDamage != nullptr)
    {
        // Moved aside first, since Save writes to the same path.
        KeepDamagedFile(m_strPath, pszDamage, true);
        Save();
    }
    // TRUE also for a damaged file whose version matched; FALSE means that no mark could be taken
    // from it.
    return bVersion ? TRUE : FALSE;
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
        // The key is written at full buffer width, so each record has the same length and Load can
        // step by kFileSize.
        bytes.insert(bytes.end(), item.m_szKey, item.m_szKey + sizeof(item.m_szKey));
    }
    // Through the one durable writer: a kill during the save leaves the old marks whole.
    if (!pelvar::ReplaceFileContents(pelvar::NativePath(m_strPath), bytes.data(), bytes.size(),
                                     pelvar::WriteMode::Durable))
        CDebugger::GetInstance().Log(CDebugger::LEVEL_WARN,
                                     "CNewsRecord::Save: [%s] not written\r\n", m_strPath);
}

// With no user both paths are empty and nothing reloads: marks then live in memory only, and are
// dropped when a user's file is loaded.
void CNewsRecord::FollowUser()
{
    if (CurrentUserFile() != m_strPath)
        Load();
}

// Changes the array only; the file is written later, by Load on a change of user or by the
// destructor.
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
