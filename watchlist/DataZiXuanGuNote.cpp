/*
 * Keeps the user's notes per goods in memory, in a packed binary file and at the partner service.
 * ReadLocal parses the file into the sorted list, and BuildZXGNoteFile turns the list back into
 * bytes for each write. A user's edit enters through SetNote, which sends the upload command and
 * then replaces the goods' record, while a text from the service enters through ApplyServiceNote
 * and touches only the current note. The service is sent one text per goods, so the older notes,
 * the times and the current flags live only in the local file. No lock is taken around the list in
 * this code.
 */
#include "watchlist/DataZiXuanGuNote.h"

#include "core/base/DamagedFile.h"
#include "core/base/FileRoutines.h"
#include "core/base/ShellServices.h"
#include "core/cloud/CloudLog.h"
#include "core/text/CodePage.h"
#include "core/text/UrlRoutines.h"
#include "platform/win/kernel/FileSystem.h"
#include "platform/win/kernel/Time.h"
#include "watchlist/DataZiXuanGu.h"
#include "watchlist/DataZiXuanGuAlarm.h"
#include "watchlist/ZXGFileBytes.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace
{
// Shorter files are not parsed at all: ReadZXGNoteFile returns true with an empty list for them,
// so ReadLocal has to tell a valid empty store from a stub itself.
constexpr size_t kZXGNoteMinFile = 16;

// Takes calendar values (month from 1, full year) and reads them as local time. mktime carries
// over a day the month does not have, so 2015-02-31 becomes 2015-03-03.
INT64 MakeNoteLocalTime(int nYear, int nMonth, int nDay, int nHour, int nMinute, int nSecond)
{
    std::tm t = {};
    t.tm_year = nYear - 1900;
    t.tm_mon = nMonth - 1;
    t.tm_mday = nDay;
    t.tm_hour = nHour;
    t.tm_min = nMinute;
    t.tm_sec = nSecond;
    // -1 lets mktime work out whether daylight saving applies on that date; a fixed 0 would shift
    // summer times by an hour where it is used.
    t.tm_isdst = -1;
    return static_cast<INT64>(std::mktime(&t));
}

// The length is in bytes and no terminator is written, which is what the reader's take() expects.
void PutNoteBytes(std::string& out, const CString& strText)
{
    zxgbytes::PutU32(out, static_cast<uint32_t>(strText.GetLength()));
    out.append(strText.GetString(), static_cast<size_t>(strText.GetLength()));
}
} // namespace

// Index of the first note flagged current, or -1 when none is, which also covers an empty list.
int CZXGNote::FindCurrent() const
{
    for (INT_PTR i = 0; i < m_arrNotes.GetSize(); ++i)
        if (m_arrNotes[i].bCurrent)
            return static_cast<int>(i);
    return -1;
}

// Midnight is written as the date alone, 10 characters, and other times as 19. ParseNoteTime picks
// its format by that same length, so the two must change together.
CString FormatNoteTime(INT64 tTime)
{
    const std::time_t t = static_cast<std::time_t>(tTime);
    std::tm local = {};
    localtime_r(&t, &local);
    char sz[32] = {};
    if (local.tm_hour == 0 && local.tm_min == 0 && local.tm_sec == 0)
        std::strftime(sz, sizeof(sz), "%Y-%m-%d", &local);
    else
        std::strftime(sz, sizeof(sz), "%Y-%m-%d %H:%M:%S", &local);
    return sz;
}

// An empty text counts as success and leaves tTime as it was, so the caller must set a default
// first. Fields that sscanf does not reach keep their start values: "2015-06" gives 2015-06-01
// 00:00:00. A value out of range gives 2012-01-01 and false.
bool ParseNoteTime(const CString& strText, INT64& tTime)
{
    if (strText.IsEmpty())
        return true;
    int y = 2012, mo = 1, d = 1, h = 0, mi = 0, s = 0;
    if (strText.GetLength() > 10)
        std::sscanf(strText.GetString(), "%d-%d-%d %d:%d:%d", &y, &mo, &d, &h, &mi, &s);
    else
        std::sscanf(strText.GetString(), "%d-%d-%d", &y, &mo, &d);
    if (y < 1900 || mo < 1 || mo > 12 || d < 1 || d > 31 || h < 0 || h > 23 || mi < 0 || mi > 59 ||
        s < 0 || s > 59)
    {
        tTime = MakeNoteLocalTime(2012, 1, 1, 0, 0, 0);
        return false;
    }
    tTime = MakeNoteLocalTime(y, mo, d, h, mi, s);
    return true;
}

// The time given to notes that arrive from the service; being midnight, it is saved as a bare
// date.
INT64 GetNoteTodayMidnight()
{
    const CTime now = CTime::GetCurrentTime();
    return MakeNoteLocalTime(now.GetYear(), now.GetMonth(), now.GetDay(), 0, 0, 0);
}

// Reads a little-endian u32 and moves pos past it; on false pos is unchanged. pos never goes
// beyond the end of the bytes, which the subtraction in take() relies on.
bool ReadPackedCount(const std::string& bytes, size_t& pos, uint32_t& value)
{
    if (bytes.size() < pos + 4)
        return false;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data() + pos);
    size_t at = pos;
    // A count of 10 may be stored with an extra 0D before its 0A. The bytes 0D 0A 00 00 00 are
    // then read from the second one on, giving 10 and moving pos by 5 instead of 4. Ten is also
    // the length of a date-only time, so this count is a frequent one. The fifth byte must exist,
    // since the shifted read needs it.
    if (p[0] == 0x0D && p[1] == 0x0A && p[2] == 0 && p[3] == 0 && bytes.size() >= pos + 5)
        at = pos + 1;
    const auto* q = reinterpret_cast<const unsigned char*>(bytes.data() + at);
    value = static_cast<uint32_t>(q[0]) | (static_cast<uint32_t>(q[1]) << 8) |
            (static_cast<uint32_t>(q[2]) << 16) | (static_cast<uint32_t>(q[3]) << 24);
    pos = at + 4;
    return true;
}

// Returns true only when the bytes end exactly after the last note. On false, arrNotes still holds
// what was read before the damage, and ReadLocal uses it.
bool ReadZXGNoteFile(const std::string& bytes, std::vector<CZXGNote>& arrNotes)
{
    arrNotes.clear();
    if (bytes.size() < kZXGNoteMinFile)
        return true;
    size_t pos = 0;
    uint32_t nCount = 0;
    if (!ReadPackedCount(bytes, pos, nCount))
        return false;
    auto take = [&](uint32_t n, CString& strOut) -> bool
    {
        // Compared by subtraction, so that a huge damaged length cannot overflow a sum with pos.
        if (bytes.size() - pos < n)
            return false;
        strOut = CString(bytes.data() + pos, static_cast<int>(n));
        pos += n;
        return true;
    };
    for (uint32_t g = 0; g < nCount; ++g)
    {
        CZXGNote note;
        uint32_t nId = 0;
        uint32_t nNotes = 0;
        if (!ReadPackedCount(bytes, pos, nId) || !ReadPackedCount(bytes, pos, nNotes))
            return false;
        note.m_dwGoodsID = nId;
        for (uint32_t n = 0; n < nNotes; ++n)
        {
            CZXGNoteInfo info;
            uint32_t nLength = 0;
            CString strText;
            if (!ReadPackedCount(bytes, pos, nLength) || !take(nLength, strText))
            {
                // The notes of this goods read before the cut are kept; a record that has none yet
                // is dropped.
                if (note.m_arrNotes.GetSize() > 0)
                    arrNotes.push_back(note);
                return false;
            }
            // For "buy|2015-06-07" the length is 14 and the character at index 3 is the bar, so
            // the text is the first 3 characters and the date the last 10. No time field and no
            // flag follow, hence the continue.
            if (nLength > 10 && strText[static_cast<int>(nLength) - 11] == '|')
            {
                // The oldest layout: "text|yyyy-mm-dd", nothing after it.
                info.strText = strText.Left(static_cast<int>(nLength) - 11);
                ParseNoteTime(strText.Right(10), info.tTime);
                info.bCurrent = 0;
                note.m_arrNotes.Add(info);
                continue;
            }
            info.strText = strText;
            uint32_t nTimeLength = 0;
            CString strTime;
            if (!ReadPackedCount(bytes, pos, nTimeLength) || !take(nTimeLength, strTime))
            {
                if (note.m_arrNotes.GetSize() > 0)
                    arrNotes.push_back(note);
                return false;
            }
            // Set before parsing because ParseNoteTime leaves the time alone when the stored text
            // is empty.
            info.tTime = MakeNoteLocalTime(2012, 1, 1, 0, 0, 0);
            // A time out of range keeps the note with the default time.
            if (!ParseNoteTime(strTime, info.tTime))
                LogCloudLine("note time out of range, the default time is kept", strTime);
            // The position is remembered because the next four bytes may be the flag or already
            // the next length or goods id. Only 0 or 1 is taken as a flag; for another value, or
            // at the end of the bytes, pos goes back and the note becomes current.
            const size_t before = pos;
            uint32_t nCurrent = 0;
            if (ReadPackedCount(bytes, pos, nCurrent) && (nCurrent == 0 || nCurrent == 1))
                info.bCurrent = static_cast<int>(nCurrent);
            else
            {
                // A layout without the current field: what was read belongs to what follows.
                pos = before;
                info.bCurrent = 1;
            }
            note.m_arrNotes.Add(info);
        }
        arrNotes.push_back(note);
    }
    // Bytes after the last note are no part of our file.
    return pos == bytes.size();
}

// Writes only the newest layout: the goods count, then for each goods its id, its note count and
// its notes as text, time and flag. Files in an older layout are therefore converted by the next
// write.
std::string BuildZXGNoteFile(const CSortArray<CZXGNote>& arrNotes)
{
    std::string out;
    zxgbytes::PutU32(out, static_cast<uint32_t>(arrNotes.GetSize()));
    for (INT_PTR g = 0; g < arrNotes.GetSize(); ++g)
    {
        const CZXGNote& note = arrNotes[g];
        zxgbytes::PutU32(out, note.m_dwGoodsID);
        zxgbytes::PutU32(out, static_cast<uint32_t>(note.m_arrNotes.GetSize()));
        for (INT_PTR n = 0; n < note.m_arrNotes.GetSize(); ++n)
        {
            const CZXGNoteInfo& info = note.m_arrNotes[n];
            PutNoteBytes(out, info.strText);
            PutNoteBytes(out, FormatNoteTime(info.tTime));
            // Reduced to 1 or 0, because the reader takes any other value for the start of the
            // next field.
            zxgbytes::PutU32(out, info.bCurrent ? 1u : 0u);
        }
    }
    return out;
}

// The store -------------------------------------------------------------------------------------

CDataZiXuanGuNote::CDataZiXuanGuNote(const UserDataIdentity& identity)
    : CDataInterface(identity.bLocalOnly, USERDATA_ZXGNOTE),
      CCloudClientNoIndexVexo(identity.strUserId, identity.bLocalOnly, identity.strToken,
                              identity.strFolder)
{
}

// Accepts "updnoteszxg~" + code + "~" + text and ignores everything else, including an empty code.
// The text goes into the request unchanged, so it must already be URL-encoded, as
// BuildNotesCommand leaves it.
void CDataZiXuanGuNote::Command(const char* pszCommand)
{
    if (IsDataLocalOnly() || pszCommand == nullptr)
        return;
    const CString strCommand = pszCommand;
    const CString strPrefix = "updnoteszxg~";
    if (strCommand.Left(strPrefix.GetLength()) != strPrefix)
        return;
    const CString strRest = strCommand.Mid(strPrefix.GetLength());
    const int nTilde = strRest.Find('~');
    if (nTilde <= 0)
        return;
    CCloudRequest request;
    SendRequest("upd&code=" + strRest.Left(nTilde) + "&notes=" + strRest.Mid(nTilde + 1), request);
}

// The answer is not needed: the local record does not depend on the upload, so a failure is only
// logged.
void CDataZiXuanGuNote::OnReply(const CString& strAction, const CString& /*strAnswer*/,
                                BOOL bFailed)
{
    if (bFailed && strAction.Left(4) == "upd&")
        LogCloudLine("note upload failed, the note is kept on this machine", strAction);
}

// FALSE does not mean that nothing was loaded: after a damaged file the notes before the damage
// are in the list all the same. TRUE needs a file that reads whole.
BOOL CDataZiXuanGuNote::ReadLocal(const char* pszName, CString& /*strText*/)
{
    CString strPath;
    if (pszName == nullptr || !GetLocalPath(strPath, pszName, "dat"))
        return FALSE;
    if (!IsFileExist(strPath))
        return FALSE;
    std::string bytes;
    std::vector<CZXGNote> arrRead;
    bool bWhole = zxgbytes::ReadFileBytes(strPath, bytes);
    if (bWhole)
    {
        bWhole = ReadZXGNoteFile(bytes, arrRead);
        // Our file always holds its count; a short one is only a count of 0.
        size_t pos = 0;
        uint32_t nCount = 0;
        // Even one goods with one empty, date-only note takes 34 bytes (4 + 4 + 4 + 4 + 0 + 4 + 10
        // + 4). Below the minimum, only four bytes holding a count of 0 pass as whole; an empty
        // file counts as damaged.
        if (bytes.size() < kZXGNoteMinFile &&
            !(bytes.size() == 4 && ReadPackedCount(bytes, pos, nCount) && nCount == 0))
            bWhole = false;
    }
    for (const CZXGNote& note : arrRead)
        m_arrNotes.Add(note); // a goods that has a record keeps it
    if (!bWhole)
    {
        // Moved aside whole; the notes before the damage are written back at once.
        m_bReadCut = true;
        // This has to come before the write below, which goes to the same path and would otherwise
        // replace the damaged bytes.
        KeepDamagedFile(strPath, "note file does not read whole, the notes before the damage kept",
                        true);
        if (!zxgbytes::WriteFileBytes(strPath, BuildZXGNoteFile(m_arrNotes)))
            LogCloudLine("note file not written", strPath);
    }
    return bWhole ? TRUE : FALSE;
}

// Writes the list in memory; the text parameter is not used. The read-cut mark is cleared and the
// guest merge list reset even when the write fails, and only the result tells the caller of that.
BOOL CDataZiXuanGuNote::Save(const char* pszName, const CString& /*strText*/)
{
    CString strPath;
    if (pszName == nullptr || !GetLocalPath(strPath, pszName, "dat"))
        return FALSE;
    m_bReadCut = false;
    const bool bWritten = zxgbytes::WriteFileBytes(strPath, BuildZXGNoteFile(m_arrNotes));
    if (!bWritten)
        LogCloudLine("note file not written", strPath);
    ResetGuestMergeList();
    return bWritten ? TRUE : FALSE;
}

// Looks at the file and not at the list in memory, and reads no further than the goods count. A
// file that holds a count of 0 is no data.
BOOL CDataZiXuanGuNote::HasLocalData()
{
    if (!HasLocalFiles(""))
        return FALSE;
    CString strPath;
    std::string bytes;
    if (!GetLocalPath(strPath, "ZXGNote", "dat") || !zxgbytes::ReadFileBytes(strPath, bytes) ||
        bytes.size() < kZXGNoteMinFile)
        return FALSE;
    size_t pos = 0;
    uint32_t nCount = 0;
    return ReadPackedCount(bytes, pos, nCount) && nCount > 0;
}

// Takes over the notes of another store without losing own ones. A goods unknown here is added
// with its whole record; for a known one the missing notes are appended. Each goods of the other
// store is uploaded if it has a code text and a note, and the file is saved once at the end.
BOOL CDataZiXuanGuNote::MergeFrom(CDataInterface* pOther)
{
    auto* pOtherNotes = dynamic_cast<CDataZiXuanGuNote*>(pOther);
    if (pOtherNotes == nullptr || pOther->GetDataKind() != USERDATA_ZXGNOTE)
        return FALSE;
    std::vector<CZXGNote> arrOther;
    pOtherNotes->CopyNotes(arrOther);
    for (const CZXGNote& other : arrOther)
    {
        const int nOwn = m_arrNotes.Find(other.m_dwGoodsID);
        if (nOwn < 0)
        {
            m_arrNotes.Add(other);
            const CString strCommand = BuildNotesCommand(other);
            if (!strCommand.IsEmpty())
                Command(strCommand);
            continue;
        }
        CZXGNote& own = m_arrNotes[nOwn];
        for (INT_PTR i = 0; i < other.m_arrNotes.GetSize(); ++i)
        {
            const CZXGNoteInfo& info = other.m_arrNotes[i];
            bool bHeld = false;
            // A note counts as held only if both text and time match, so the same text with
            // another time is added as a further note.
            for (INT_PTR j = 0; j < own.m_arrNotes.GetSize() && !bHeld; ++j)
                bHeld = own.m_arrNotes[j].strText == info.strText &&
                        own.m_arrNotes[j].tTime == info.tTime;
            if (!bHeld)
            {
                CZXGNoteInfo added = info;
                // The goods' own current note stays the current one; FindCurrent takes the first
                // flag, so a second one would be ambiguous.
                added.bCurrent = 0;
                own.m_arrNotes.Add(added);
            }
        }
        const CString strCommand = BuildNotesCommand(own);
        if (!strCommand.IsEmpty())
            Command(strCommand);
    }
    SaveNotes();
    return TRUE;
}

// pOut may be null when the caller only wants to know whether the goods has a record.
bool CDataZiXuanGuNote::FindNote(DWORD dwGoodsID, CZXGNote* pOut) const
{
    const int nAt = m_arrNotes.Find(dwGoodsID);
    if (nAt < 0)
        return false;
    if (pOut)
        *pOut = m_arrNotes[nAt];
    return true;
}

void CDataZiXuanGuNote::CopyNotes(std::vector<CZXGNote>& arrOut) const
{
    arrOut.clear();
    for (INT_PTR i = 0; i < m_arrNotes.GetSize(); ++i)
        arrOut.push_back(m_arrNotes[i]);
}

// Replaces the goods' whole record and saves; a record without notes deletes it. Nothing is sent
// to the service and no message is posted, which is left to the callers. The argument must not
// refer to an element of m_arrNotes, since it is still read after the removal.
void CDataZiXuanGuNote::PutNote(const CZXGNote& note)
{
    const int nAt = m_arrNotes.Find(note.m_dwGoodsID);
    // The old record has to go first, because Add leaves a goods that is already in the list as it
    // is.
    if (nAt >= 0)
        m_arrNotes.RemoveAt(nAt);
    if (note.m_arrNotes.GetSize() > 0)
        m_arrNotes.Add(note);
    SaveNotes();
}

// Drops the records of goods not in the ids, so an empty list of ids clears everything. It does
// not save, so the file keeps the old records until the next write.
void CDataZiXuanGuNote::PruneNotes(const std::vector<DWORD>& arrGoodsIds)
{
    // Runs from the end so that a removal does not shift the records still to be checked.
    for (INT_PTR i = m_arrNotes.GetSize() - 1; i >= 0; --i)
        if (std::find(arrGoodsIds.begin(), arrGoodsIds.end(), m_arrNotes[i].m_dwGoodsID) ==
            arrGoodsIds.end())
            m_arrNotes.RemoveAt(i);
}

// Brings the service's single text into a goods that may have several notes here. A text changes
// or adds the current note, and an empty text removes it. The message to the pages goes out only
// after a change; the early returns skip both saving and posting.
void CDataZiXuanGuNote::ApplyServiceNote(DWORD dwGoodsID, const CString& strText)
{
    const int nAt = m_arrNotes.Find(dwGoodsID);
    if (!strText.IsEmpty())
    {
        CZXGNote note;
        note.m_dwGoodsID = dwGoodsID;
        if (nAt >= 0)
        {
            note = m_arrNotes[nAt];
            // A text that any of the notes already has, current or not, changes nothing.
            for (INT_PTR i = 0; i < note.m_arrNotes.GetSize(); ++i)
                if (note.m_arrNotes[i].strText == strText)
                    return;
        }
        const int nCurrent = note.FindCurrent();
        // Only the text changes; the note keeps its old time.
        if (nCurrent >= 0)
            note.m_arrNotes[nCurrent].strText = strText;
        else
        {
            for (INT_PTR i = 0; i < note.m_arrNotes.GetSize(); ++i)
                note.m_arrNotes[i].bCurrent = 0;
            CZXGNoteInfo info;
            info.strText = strText;
            info.tTime = GetNoteTodayMidnight();
            info.bCurrent = 1;
            note.m_arrNotes.Add(info);
        }
        if (nAt >= 0)
            m_arrNotes.RemoveAt(nAt);
        m_arrNotes.Add(note);
        SaveNotes();
    }
    else
    {
        if (nAt < 0)
            return;
        CZXGNote note = m_arrNotes[nAt];
        const int nCurrent = note.FindCurrent();
        // Without a current note the empty answer matches none of the local ones, so they all
        // stay. A record with no notes at all goes on to PutNote, which deletes it.
        if (nCurrent < 0 && note.m_arrNotes.GetSize() > 0)
            return;
        if (nCurrent >= 0)
            note.m_arrNotes.RemoveAt(nCurrent);
        // If the current note was the only one, the list is now empty and PutNote removes the
        // record; otherwise the remaining notes stay with none of them current.
        PutNote(note);
    }
    PostToMainFrame(WM_ZXG_RECORDS_CHANGED, 0, 0);
}

// The global operations ------------------------------------------------------------------------

CString BuildNotesCommand(const CZXGNote& note)
{
    const CString strCode = GetZXGCodeText(note.m_dwGoodsID);
    if (strCode.IsEmpty() || note.m_arrNotes.GetSize() == 0)
        return CString();
    // The last note in the list is the one sent, whatever its current flag says.
    CString strText = note.m_arrNotes[note.m_arrNotes.GetSize() - 1].strText;
    // '~' separates the parts of the command, so the text gets the full-width form instead.
    strText.Replace("~", "～");
    // Must come before UrlEncode, so that the percent escapes stand for UTF-8 bytes and not for
    // code page 936.
    ConvertCodePage(strText, 936, CP_UTF8);
    CString strCommand;
    strCommand.Format("updnoteszxg~%s~%s", strCode.GetString(), UrlEncode(strText).GetString());
    return strCommand;
}

namespace
{
// Null when there is no watchlist; the callers test for it.
CDataZiXuanGuNote* FindNotePart()
{
    CDataZiXuanGu* pWatchlist = CDataZiXuanGu::GetInstance();
    return pWatchlist ? pWatchlist->GetNotePart() : nullptr;
}
} // namespace

// note.m_dwGoodsID is the input. Without bCopyOut, or when nothing is found, the rest of note
// stays untouched and only the result counts.
bool GetNote(CZXGNote& note, BOOL bCopyOut)
{
    CDataZiXuanGuNote* pNotes = FindNotePart();
    if (pNotes == nullptr)
        return false;
    CZXGNote found;
    if (!pNotes->FindNote(note.m_dwGoodsID, &found))
        return false;
    if (bCopyOut)
        note = found;
    return true;
}

// The command is sent as given and is not checked against the note; an empty one changes the
// record on this machine only. The message is posted even when there is no watchlist and the
// result is false.
bool SetNote(const CString& strCommand, const CZXGNote& note)
{
    bool bDone = false;
    if (CDataZiXuanGuNote* pNotes = FindNotePart())
    {
        if (!strCommand.IsEmpty())
            pNotes->Command(strCommand);
        pNotes->PutNote(note);
        bDone = true;
    }
    PostToMainFrame(WM_ZXG_RECORDS_CHANGED, 0, 0);
    return bDone;
}
