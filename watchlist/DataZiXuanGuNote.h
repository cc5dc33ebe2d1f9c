#pragma once
// The watchlist's notes: per goods a list of dated notes, one of them marked current (the one
// the partner stock service holds; the service keeps a single note text per goods).
// CDataZiXuanGuNote keeps the lists sorted by goods id, saves them in "ZXGNote.dat" (which
// reads two older layouts too), uploads one note text per goods and folds the service's text
// back in when the watchlist downloads. User-interface thread only.
#include "core/cloud/CloudClientNoIndexVexo.h"
#include "core/cloud/DataInterface.h"
#include "core/text/SortArray.h"
#include "platform/win/base/Collections.h"

#include <cstdint>
#include <string>
#include <vector>

struct CZXGNoteInfo
{
    CString strText;
    INT64 tTime = 0; // seconds since 1970-01-01 UTC
    int bCurrent = 0;
};

class CZXGNote
{
public:
    CZXGNote() = default;
    CZXGNote(const CZXGNote& other) : m_dwGoodsID(other.m_dwGoodsID)
    {
        m_arrNotes.Copy(other.m_arrNotes);
    }
    CZXGNote& operator=(const CZXGNote& other)
    {
        if (this != &other)
        {
            m_dwGoodsID = other.m_dwGoodsID;
            m_arrNotes.Copy(other.m_arrNotes);
        }
        return *this;
    }
    virtual ~CZXGNote() = default;

    DWORD GetSortKey() const { return m_dwGoodsID; }
    // The index of the current note, or -1.
    int FindCurrent() const;

    DWORD m_dwGoodsID = 0;
    CArray<CZXGNoteInfo, const CZXGNoteInfo&> m_arrNotes; // in the order they were added
};

// "%Y-%m-%d %H:%M:%S" of the local time, "%Y-%m-%d" at midnight.
CString FormatNoteTime(INT64 tTime);
// Reads a time text into tTime (empty: tTime unchanged). False for fields out of range; tTime
// then holds 2012-01-01 00:00:00 local time.
bool ParseNoteTime(const CString& strText, INT64& tTime);
// The local midnight of today (process clock).
INT64 GetNoteTodayMidnight();

// A u32 of the note file: four bytes little-endian, but 0D 0A 00 00 and one more byte read as
// the last four of the five (a CR that a text-mode writer put before a LF byte). False at the
// end of the bytes.
bool ReadPackedCount(const std::string& bytes, size_t& pos, uint32_t& value);

// The note file's records; false when the reading stopped at damage (what was read is kept).
bool ReadZXGNoteFile(const std::string& bytes, std::vector<CZXGNote>& arrNotes);
std::string BuildZXGNoteFile(const CSortArray<CZXGNote>& arrNotes);

class CDataZiXuanGuNote : public CDataInterface, public CCloudClientNoIndexVexo
{
public:
    explicit CDataZiXuanGuNote(const UserDataIdentity& identity);
    ~CDataZiXuanGuNote() override = default;

    void Download(const char* /*pszWhat*/) override {}
    // "updnoteszxg~" + code + "~" + note text (already encoded by the caller).
    void Command(const char* pszCommand) override;
    BOOL ReadLocal(const char* pszName, CString& strText) override;
    BOOL Save(const char* pszName, const CString& strText) override;
    BOOL HasLocalData() override;
    BOOL MergeFrom(CDataInterface* pOther) override;
    // A failed upload is logged; the note stays stored here all the same.
    void OnReply(const CString& strAction, const CString& strAnswer, BOOL bFailed) override;

    bool FindNote(DWORD dwGoodsID, CZXGNote* pOut) const;
    void CopyNotes(std::vector<CZXGNote>& arrOut) const;
    // A record without notes removes the goods' record; any other replaces it. Then saved.
    void PutNote(const CZXGNote& note);
    void PruneNotes(const std::vector<DWORD>& arrGoodsIds);
    // The service's note text of a goods (GBK), folded into the goods' notes.
    void ApplyServiceNote(DWORD dwGoodsID, const CString& strText);

private:
    void SaveNotes() { Save("ZXGNote", CString()); }

    CSortArray<CZXGNote> m_arrNotes;
    bool m_bReadCut = false;
};

// "updnoteszxg~<code>~<last note, ~ as ～, UTF-8, URL-encoded>" for a Shanghai or Shenzhen goods
// with notes; empty otherwise.
CString BuildNotesCommand(const CZXGNote& note);
// Through the registry's watchlist. SetNote posts 3179 in every case.
bool GetNote(CZXGNote& note, BOOL bCopyOut);
bool SetNote(const CString& strCommand, const CZXGNote& note);
