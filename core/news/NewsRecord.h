#pragma once
// news::CNewsRecord: the read marks of the current user, so that the lists show read items in
// another colour across runs. One store for the process, kept in "news_record.dat" of the
// user's data folder (little-endian: int version 1, int count, then per mark int date yyyymmdd,
// int time hhmmss and the item's 33 key bytes), newest mark first. Marks are written at exit
// and whenever the store moves to another user's file.
#include "core/news/NewsTitle.h"
#include "core/text/SortArray.h"

namespace news
{

class CNewsRecordItem
{
public:
    // The bytes of one mark in the file.
    static constexpr int kFileSize = 4 + 4 + 33;

    CNewsRecordItem() = default;
    CNewsRecordItem(const CNewsRecordItem&) = default;
    CNewsRecordItem& operator=(const CNewsRecordItem&) = default;
    virtual ~CNewsRecordItem() = default;

    // Date and time of the item's date-time text (parts it lacks count 0) and its key.
    static CNewsRecordItem FromTitle(const CNewsTitle& title);

    // By date, then time, then the key bytes (unsigned).
    bool operator==(const CNewsRecordItem& other) const;
    bool operator<(const CNewsRecordItem& other) const;

    int m_nDate = 0;
    int m_nTime = 0;
    char m_szKey[33] = {};
};

class CNewsRecord
{
public:
    static constexpr int kVersion = 1;
    // A million marks; a larger file is junk, never read.
    static constexpr unsigned long long kMaxFileSize = 8 + 1000000ull * CNewsRecordItem::kFileSize;

    static CNewsRecord& GetInstance();

    CNewsRecord() = default;
    // Saves the marks.
    ~CNewsRecord();
    CNewsRecord(const CNewsRecord&) = delete;
    CNewsRecord& operator=(const CNewsRecord&) = delete;

    // Takes the current user's file: the marks held are saved to the file they came from
    // first, then the store holds the new file's marks. FALSE (and an empty store) for a file
    // of another version or shorter than its head; a missing file gives an empty store. A file
    // that does not read whole is moved aside ("<name>.damaged") and written again at once
    // with the whole marks it held.
    BOOL Load();
    // Writes every mark to the file taken last (nothing before a Load), through the durable
    // writer.
    void Save();

    // Marks the item read: the index of its new mark, or -1 when it was marked already.
    int MarkRead(const CNewsTitle& title);
    // The index of the item's mark, or -1 when it is unread.
    int IsRead(const CNewsTitle& title);

    const CString& GetPath() const { return m_strPath; }
    int GetCount() const { return static_cast<int>(m_arItems.GetSize()); }
    const CNewsRecordItem& GetAt(int nIndex) const { return m_arItems[nIndex]; }

    // The file of the current user.
    static CString CurrentUserFile();

private:
    // Loads again when the signed-in user changed since the last Load, so that the marks of
    // each user land in that user's file.
    void FollowUser();

    CString m_strPath;
    CSortArray<CNewsRecordItem> m_arItems{0};
};

} // namespace news
