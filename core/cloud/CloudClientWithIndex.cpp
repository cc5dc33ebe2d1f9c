/*
 * Moves JSON records between local files and the cloud as a small state machine: a request's kind
 * says which step it is in, and OnGetDone, OnSetDone and Retry carry it to the next one. Saves and
 * merges both end in StoreRecord, which writes the record file first, then the index entry, then
 * starts the upload, because the upload reads its text back from that file. LoadLocalIndex
 * refreshes m_strLocalIndex from the index file, and SaveLocalIndex keeps the two equal.
 * m_strCloudIndex holds the index text last read from or written to the cloud, and comparing the
 * two texts decides whether a change needs sending. In a download the index file is replaced last,
 * after the records.
 */
#include "core/cloud/CloudClientWithIndex.h"

#include "core/base/DamagedFile.h"
#include "core/base/FileRoutines.h"
#include "core/cloud/CloudLog.h"
#include "core/text/Checksum.h"
#include "core/text/JsonRoutines.h"
#include "platform/win/kernel/FileSystem.h"
#include "platform/win/kernel/Path.h"

#include <algorithm>
#include <cassert>
#include <cstdlib>
#include <filesystem>
#include <map>

namespace
{
// Closes the text that RebuildLocalIndex and UpdateLocalIndex open. Both must produce the same
// bytes, since indexes are compared as whole texts, not as parsed JSON.
constexpr char kIndexCloseText[] = "\r\n]}\r\n";

// MergeRecord uses this text twice: to see whether two items with the same key differ, and as the
// item text of the merged record.
CString CompactModelText(const json::UnknownElement& element)
{
    std::string text;
    json::Writer::Write(element, text, false);
    return CString(text.c_str());
}

// Kinds 1 to 3 belong to a download, 4 and 5 to an upload. Retry uses this to choose what to tidy
// up after giving up.
bool IsIndexReadKind(int nKind)
{
    return nKind >= 1 && nKind <= 3;
}

// No index or record of ours comes near this; a larger file is junk, not read into memory.
constexpr uintmax_t kMaxLocalFileSize = 16u * 1024u * 1024u;

} // namespace

CCloudClientWithIndex::CCloudClientWithIndex(
    const CString& strUserId, BOOL bLocalOnly, const CString& strToken,
    const CString& strRootFolder, const CString& strSubFolder, const CString& strDataType,
    const CString& strIndexMember, const CString& strNameMember, const CString& strIndexKey,
    const CString& strNumberFormat, const CString& strItemKey)
    : CCloudClientWQ(strUserId, bLocalOnly, strToken, strRootFolder, strSubFolder, strDataType),
      m_strIndexMember(strIndexMember), m_strNameMember(strNameMember), m_strIndexKey(strIndexKey),
      m_strNumberFormat(strNumberFormat), m_strItemKey(strItemKey)
{
    // The item key is left out of this check because an empty one has a meaning: MergeRecord then
    // asks DecideMerge instead of comparing keys.
    if (strIndexMember.IsEmpty() || strNameMember.IsEmpty() || strIndexKey.IsEmpty() ||
        strNumberFormat.IsEmpty())
    {
        assert(!"CCloudClientWithIndex: index member, name member, index key and number "
                "format are required");
        // Where asserts are compiled out, this flag is what remains: StoreRecord then treats the
        // client like a local-only one, so records are still written and indexed but not sent.
        m_bUsable = false;
        LogCloudLine("CCloudClientWithIndex: param error, the client stays silent", strDataType);
    }
}

// Names, paths and texts ------------------------------------------------------------------------

bool CCloudClientWithIndex::GetIndexPath(CString& strPath)
{
    return GetRecordPath(strPath, m_strIndexMember);
}

// The index goes through here too, with the index member as its name, so it lies beside the
// records as one more .json file. RebuildLocalIndex has to skip it for that reason.
bool CCloudClientWithIndex::GetRecordPath(CString& strPath, const CString& strName)
{
    return GetLocalPath(strPath, strName, "json");
}

// Works on index entries and on whole records, as both carry the name member. A name may be stored
// as a number or a boolean and is turned into text: 12 gives "12", true gives "1", and a real
// number goes through m_strNumberFormat. A missing member reads as null and gives false with an
// empty name.
bool CCloudClientWithIndex::GetRecordName(const Json::Value& entry, CString& strName) const
{
    strName.Empty();
    if (!entry.isObject())
        return false;
    const Json::Value& member = entry[static_cast<const char*>(m_strNameMember)];
    switch (member.type())
    {
    case Json::stringValue:
        strName = member.asCString();
        return true;
    case Json::realValue:
        strName.Format(m_strNumberFormat, member.asDouble());
        return true;
    case Json::intValue:
        strName.Format("%d", static_cast<int>(member.asInt64()));
        return true;
    case Json::uintValue:
        strName.Format("%d", static_cast<int>(member.asUInt64()));
        return true;
    case Json::booleanValue:
        strName.Format("%d", member.asBool() ? 1 : 0);
        return true;
    default:
        return false;
    }
}

// Name and digest are escaped, so a quote in a name cannot break the index text. Name 12 with
// digest ab gives {"<name member>":"12","m5":"ab"}.
CString CCloudClientWithIndex::FormatIndexEntry(const CString& strName,
                                                const CString& strDigest) const
{
    CString strEntry;
    strEntry.Format("{\"%s\":\"%s\",\"%s\":\"%s\"}", m_strNameMember, EscapeJsonText(strName), "m5",
                    EscapeJsonText(strDigest));
    return strEntry;
}

// Joins the item texts into the "dat" array and takes the MD5 of that array text, from "[" to "]"
// with its line breaks. The record's name is not part of the digest, so equal items give equal
// digests under different names.
void CCloudClientWithIndex::BuildRecordLine(const std::vector<CString>& arrItems,
                                            const CString& strName, CString& strDigest,
                                            CString& strText) const
{
    CString strData;
    int nItems = 0;
    // The item is taken by value, because the braces added below must not reach the caller's list.
    for (CString strItem : arrItems)
    {
        if (strItem.IsEmpty())
            continue;
        // Items may come without their outer braces: "a":1 becomes {"a":1}.
        if (strItem[0] != '{')
            strItem = "{" + strItem;
        if (strItem[strItem.GetLength() - 1] != '}')
            strItem += "}";
        // nItems counts the texts that were not empty, so a skipped first item leaves no stray
        // comma. Items {A}, empty, {B} give [, {A}, a comma, {B} and ], with line breaks between.
        strData += (nItems++ == 0 ? "[\r\n" : ",\r\n") + strItem;
    }
    // The empty digest is the sign for deletion: StoreRecord removes the file and UpdateLocalIndex
    // drops the entry when they see it.
    if (nItems == 0)
    {
        strData = "null";
        strDigest.Empty();
    }
    else
    {
        strData += "\r\n]";
        strDigest = GetMD5Hex(strData);
    }
    strText.Format("{\"%s\":\"%s\",\"%s\":\"%s\",\"%s\":%s}\r\n", m_strNameMember,
                   EscapeJsonText(strName), "m5", strDigest, "dat", strData);
}

// Touches the file alone. The caller has to bring the index into line, as UpdateLocalIndex and the
// download do by saving a new one.
void CCloudClientWithIndex::RemoveRecordFile(const CString& strName)
{
    CString strPath;
    if (GetRecordPath(strPath, strName) && IsFileExist(strPath))
        DeleteFile(strPath);
}

// Parsing stops at the first character that is not a digit, so "123ab" gives 123 and "ab" gives 0.
// The limit itself is excluded: 9999999 is returned, 10000000 gives 0. A number too large for long
// is capped by strtol at its maximum and so gives 0 as well.
int CCloudClientWithIndex::ParseIndexNumber(const char* pszText)
{
    if (pszText == nullptr || *pszText == '\0')
        return 0;
    const long nValue = std::strtol(pszText, nullptr, 10);
    return nValue >= 10000000 ? 0 : static_cast<int>(nValue);
}

// The index -------------------------------------------------------------------------------------

bool CCloudClientWithIndex::ParseIndexText(const CString& strText, Json::Value& index,
                                           const Json::Value*& pEntries) const
{
    // True means at least one entry. An index with an empty array counts as none, in line with the
    // rule that an empty index has no file. The entries belong to index, so the caller must keep
    // index alive and unchanged while it uses pEntries.
    pEntries = nullptr;
    if (strText.IsEmpty() || !ParseJson(strText, index) || !index.isObject() || index.empty())
        return false;
    return GetJsonArray(m_strIndexMember, pEntries, index) && pEntries != nullptr &&
           pEntries->size() > 0;
}

bool CCloudClientWithIndex::LoadLocalIndex(Json::Value& index, const Json::Value*& pEntries)
{
    CString strPath;
    // Emptied before anything can fail, so that a text from an earlier load is not mistaken for
    // the file's present content.
    m_strLocalIndex.Empty();
    pEntries = nullptr;
    if (!GetIndexPath(strPath))
        return false;
    bool bDamaged = false;
    // Three outcomes follow: a good index returns here, no text and no damage means there is no
    // index, and the rest goes on to the rebuild.
    if (ReadUserFile(strPath, kMaxLocalFileSize, m_strLocalIndex, bDamaged) &&
        ParseIndexText(m_strLocalIndex, index, pEntries))
        return true;
    if (!bDamaged && m_strLocalIndex.IsEmpty())
        return false; // no index: no records
    // An index that does not parse would hide every record beside it (and the next save would
    // write an index of that record alone): it is kept aside and made again from the records.
    m_strLocalIndex.Empty();
    // Must come before the rebuild, which saves its new index under the same path and would
    // overwrite the damaged one.
    KeepDamagedFile(strPath, "local index does not parse, rebuilt from its records", true);
    RebuildLocalIndex();
    // The rebuild leaves its text in m_strLocalIndex. Without a sound record that text is empty,
    // and the result is false as if there were no index. The rebuild does not call LoadLocalIndex,
    // so the two cannot loop.
    return ParseIndexText(m_strLocalIndex, index, pEntries);
}

// Sorts a record file into one of three states without changing it. Sound asks for a JSON object
// with a non-empty "m5" string and a "dat" array of at least one item.
CCloudClientWithIndex::RecordState
CCloudClientWithIndex::ReadRecordFile(const CString& strName, CString& strText, Json::Value& record)
{
    CString strPath;
    bool bDamaged = false;
    if (!GetRecordPath(strPath, strName) ||
        !ReadUserFile(strPath, kMaxLocalFileSize, strText, bDamaged))
        return bDamaged ? RECORD_DAMAGED : RECORD_MISSING;
    const Json::Value* pItems = nullptr;
    if (!ParseJson(strText, record) || !record.isObject())
        return RECORD_DAMAGED;
    // isMember has to be asked first: operator[] on a non-const value adds a missing member as
    // null, and a record lacking "dat" would then pass for a deleted one instead of a damaged one.
    if (record.isMember("dat") && record["dat"].isNull())
        return RECORD_MISSING; // a deleted record, as an older version left it
    if (!record["m5"].isString() || CString(record["m5"].asCString()).IsEmpty() ||
        !GetJsonArray("dat", pItems, record) || pItems == nullptr || pItems->size() == 0)
        return RECORD_DAMAGED;
    return RECORD_SOUND;
}

// Reading has a side effect here: a damaged file is moved out of the way. This call still reports
// RECORD_DAMAGED, so callers compare with RECORD_SOUND rather than with RECORD_MISSING.
CCloudClientWithIndex::RecordState CCloudClientWithIndex::CheckRecordFile(const CString& strName,
                                                                          CString& strText,
                                                                          Json::Value& record)
{
    const RecordState state = ReadRecordFile(strName, strText, record);
    if (state == RECORD_DAMAGED)
    {
        // Kept aside, so that the record reads as missing and the next download fetches it.
        CString strPath;
        if (GetRecordPath(strPath, strName))
            KeepDamagedFile(strPath, "record does not parse", true);
        // No damaged text is handed back, even to a caller that ignores the state.
        strText.Empty();
    }
    return state;
}

// Makes the index from the record files: names come from the file names, digests from each
// record's "m5". LoadLocalIndex empties m_strLocalIndex beforehand, so SaveLocalIndex compares the
// new text with an empty one.
void CCloudClientWithIndex::RebuildLocalIndex()
{
    CString strFolder;
    if (!GetLocalFolder(strFolder))
        return;
    // The names are gathered before a record is checked, because CheckRecordFile can move files in
    // this folder, and changing a folder while iterating over it gives no reliable listing.
    std::vector<CString> arrNames;
    // With an error code the iterator does not throw when the folder cannot be opened: it equals
    // the end iterator, the loop does not run and the index comes out empty.
    std::error_code error;
    for (const auto& entry :
         std::filesystem::directory_iterator(pelvar::NativePath(strFolder), error))
    {
        const std::string file = entry.path().filename().string();
        // Requires at least one character before ".json": "12.json" gives the name 12, while
        // ".json" alone is passed over. File names with bytes outside ASCII are passed over too.
        if (!entry.is_regular_file(error) || file.size() <= 5 ||
            file.compare(file.size() - 5, 5, ".json") != 0 ||
            std::any_of(file.begin(), file.end(), [](char c) { return c & 0x80; }))
            continue;
        const CString strName(file.substr(0, file.size() - 5).c_str());
        if (strName != m_strIndexMember)
            arrNames.push_back(strName);
    }
    // A folder is listed in no fixed order. Sorting makes the same records give the same index
    // text, which matters because indexes are compared as text. The order is that of strings: "10"
    // comes before "9".
    std::sort(arrNames.begin(), arrNames.end());
    CString strText;
    int nEntries = 0;
    for (const CString& strName : arrNames)
    {
        CString strRecord;
        Json::Value record;
        if (CheckRecordFile(strName, strRecord, record) != RECORD_SOUND)
            continue;
        strText +=
            (nEntries++ == 0 ? CString("{\"") + m_strIndexMember + "\":[\r\n" : CString(",\r\n")) +
            FormatIndexEntry(strName, record["m5"].asCString());
    }
    if (nEntries > 0)
        strText += kIndexCloseText;
    SaveLocalIndex(strText);
    CString strCount;
    strCount.Format("%d", nEntries);
    LogCloudLine("local index rebuilt from its records: " + strCount, m_strDataType);
}

// Brings the index file and m_strLocalIndex to the given text together. An empty text deletes the
// file, and so does a text that does not parse as an index, but that one returns false.
bool CCloudClientWithIndex::SaveLocalIndex(const CString& strText)
{
    // Saves a write when nothing changed. This relies on m_strLocalIndex matching the file, which
    // is why the member is set after the file operation in the steps below.
    if (strText == m_strLocalIndex)
        return true;
    CString strPath;
    if (!GetIndexPath(strPath))
        return false;
    if (strText.IsEmpty())
    {
        if (IsFileExist(strPath))
            DeleteFile(strPath);
        m_strLocalIndex.Empty();
        return true;
    }
    Json::Value index;
    const Json::Value* pEntries = nullptr;
    if (!ParseIndexText(strText, index, pEntries))
    {
        if (IsFileExist(strPath))
            DeleteFile(strPath);
        m_strLocalIndex.Empty();
        return false;
    }
    // If the write fails, the member keeps the old text, so a later save of the same text is not
    // skipped as already done.
    if (!WriteWholeFile(strPath, strText))
        return false;
    m_strLocalIndex = strText;
    return true;
}

// Writes the index text anew from its parsed entries, with this record's digest replaced in its
// place, appended, or left out when the digest is empty. With entries A:1 and B:2, setting B to 3
// gives A:1, B:3 and true; setting B to 2 gives false and saves nothing; an empty digest for B
// leaves A:1.
bool CCloudClientWithIndex::UpdateLocalIndex(const CString& strName, const CString& strDigest)
{
    std::vector<CString> arrEntries;
    bool bChanged = false;
    bool bFound = false;
    Json::Value index;
    const Json::Value* pEntries = nullptr;
    if (LoadLocalIndex(index, pEntries))
    {
        for (const Json::Value& entry : *pEntries)
        {
            CString strEntryName;
            // An entry without a name or a digest string stops the update before the index is
            // saved, so the index text stays as it was.
            if (!GetRecordName(entry, strEntryName) || !entry["m5"].isString())
                return false;
            const CString strEntryDigest = entry["m5"].asCString();
            if (strEntryName != strName)
            {
                // Another record listed with an empty digest counts as deleted: it is not carried
                // over, and its file goes too.
                if (!strEntryDigest.IsEmpty())
                    arrEntries.push_back(FormatIndexEntry(strEntryName, strEntryDigest));
                else
                    RemoveRecordFile(strEntryName);
                continue;
            }
            bFound = true;
            if (strEntryDigest != strDigest)
                bChanged = true;
            if (!strDigest.IsEmpty())
                arrEntries.push_back(FormatIndexEntry(strName, strDigest));
        }
    }
    // A name the index does not hold counts as a change, even with an empty digest. In that case
    // no entry is added, and SaveLocalIndex writes nothing if the text comes out the same.
    if (!bFound)
    {
        bChanged = true;
        if (!strDigest.IsEmpty())
            arrEntries.push_back(FormatIndexEntry(strName, strDigest));
    }
    CString strText;
    for (size_t i = 0; i < arrEntries.size(); ++i)
        strText += (i == 0 ? CString("{\"") + m_strIndexMember + "\":[\r\n" : CString(",\r\n")) +
                   arrEntries[i];
    if (!arrEntries.empty())
        strText += kIndexCloseText;
    if (bChanged)
        SaveLocalIndex(strText);
    return bChanged;
}

// Records ---------------------------------------------------------------------------------------

bool CCloudClientWithIndex::LoadRecordItems(const CString& strName, Json::Value& record,
                                            const Json::Value*& pItems)
{
    // pItems is valid as long as the caller's record, which holds the array.
    pItems = nullptr;
    CString strText;
    if (CheckRecordFile(strName, strText, record) != RECORD_SOUND)
        return false;
    return GetJsonArray("dat", pItems, record) && pItems != nullptr && pItems->size() > 0;
}

// Checks the record with the same test as the other readers, then parses the text a second time
// into the json model, the form MergeRecord and DecideMerge work on.
bool CCloudClientWithIndex::LoadRecordModel(const CString& strName, json::Array& items)
{
    CString strText;
    Json::Value record;
    if (CheckRecordFile(strName, strText, record) != RECORD_SOUND)
        return false;
    try
    {
        // Hides the outer record on purpose of scope: from here on the name means the model
        // object. The array is copied to items before this object is destroyed.
        json::Object record;
        json::Reader::Read(record, std::string_view(strText.GetString(), strText.GetLength()));
        auto it = record.Find("dat");
        if (it == record.End() || it->element.Type() != json::ArrayElement)
            return false;
        items = it->element.Get<json::Array>();
        return !items.Empty();
    }
    catch (const json::Exception&)
    {
        return false;
    }
}

// PutRecord looks at the text, not at the returned bool. With this default the texts are all
// empty, so PutRecord would delete the record; a class that uses PutRecord has to override it.
bool CCloudClientWithIndex::GetItemText(const void* /*pItems*/, int /*nIndex*/, CString& strText)
{
    strText.Empty();
    return false;
}

// A null pItems is refused, whereas a count of 0 with a valid pointer is a request to delete: no
// items lead to an empty digest, and StoreRecord removes the file.
bool CCloudClientWithIndex::PutRecord(const void* pItems, int nCount, const CString& strName,
                                      CString& strText)
{
    if (strName.IsEmpty() || pItems == nullptr)
        return false;
    std::vector<CString> arrItems;
    for (int i = 0; i < nCount; ++i)
    {
        CString strItem;
        GetItemText(pItems, i, strItem);
        arrItems.push_back(strItem);
    }
    CString strDigest;
    BuildRecordLine(arrItems, strName, strDigest, strText);
    return StoreRecord(strDigest, strText, strName);
}

// True means that the record was stored or removed locally. It says nothing about the upload,
// whose result is not looked at here.
bool CCloudClientWithIndex::StoreRecord(const CString& strDigest, const CString& strText,
                                        const CString& strName)
{
    CString strPath;
    if (strName.IsEmpty() || !GetRecordPath(strPath, strName))
        return false;
    if (!strDigest.IsEmpty())
    {
        // Returns before the index is touched, so a failed write does not leave an index entry
        // with a digest the file does not have.
        if (strText.IsEmpty() || !WriteWholeFile(strPath, strText))
            return false;
    }
    else if (IsFileExist(strPath))
        DeleteFile(strPath);
    // The index entry is made here because the upload path is skipped. On that path SendRequest
    // calls UpdateLocalIndex itself.
    if (m_bLocalOnly || !m_bUsable)
    {
        UpdateLocalIndex(strName, strDigest);
        return true;
    }
    CCloudRequest request;
    // A deletion also arrives with a text, the record with "dat":null from BuildRecordLine. The
    // text must not be empty, since SendRequest takes an empty one as the order to download.
    SendRequest(strText, request);
    return true;
}

// An override's result steers ForEachRecordItem: false ends the walk. nArg is handed through
// unchanged, and 0 is refused.
bool CCloudClientWithIndex::OnRecordItem(const CString& strName, const Json::Value& /*item*/,
                                         INT_PTR nArg)
{
    return !strName.IsEmpty() && nArg != 0;
}

bool CCloudClientWithIndex::OnLocalRecord(const CString& strName, const Json::Value& data,
                                          INT_PTR nArg)
{
    return !strName.IsEmpty() && (data.isNull() || data.isArray()) && nArg != 0;
}

// False has two causes the caller cannot tell apart: the record could not be loaded, or
// OnRecordItem stopped the walk.
bool CCloudClientWithIndex::ForEachRecordItem(const CString& strName, INT_PTR nArg)
{
    if (strName.IsEmpty() || nArg == 0)
        return false;
    Json::Value record;
    const Json::Value* pItems = nullptr;
    if (!LoadRecordItems(strName, record, pItems))
        return false;
    for (const Json::Value& item : *pItems)
        if (!OnRecordItem(strName, item, nArg))
            return false;
    return true;
}

// Unlike ForEachRecordItem, this returns true when there is nothing to visit, and it steps over
// records that cannot be loaded. False means that OnLocalRecord stopped it.
bool CCloudClientWithIndex::ForEachLocalRecord(INT_PTR nArg)
{
    Json::Value index;
    const Json::Value* pEntries = nullptr;
    if (!LoadLocalIndex(index, pEntries))
        return true;
    for (const Json::Value& entry : *pEntries)
    {
        CString strName;
        if (!GetRecordName(entry, strName))
            continue;
        Json::Value record;
        const Json::Value* pItems = nullptr;
        if (!LoadRecordItems(strName, record, pItems))
            continue;
        if (!OnLocalRecord(strName, *pItems, nArg))
            return false;
    }
    return true;
}

// Download --------------------------------------------------------------------------------------

CCloudClientWithIndex::PlanResult CCloudClientWithIndex::PlanDownloads()
{
    // Compares the two indexes and fills the download list. Take cloud A:1, B:2, C:3 and local
    // A:1, B:9, D:4. A stays if its file is sound, B and C are queued, and the file of D is
    // removed. The lists are cleared first, so names left from an earlier download are not sent.
    m_arrDownload.clear();
    m_arrClear.clear();
    Json::Value localIndex;
    const Json::Value* pLocal = nullptr;
    const bool bLocal = LoadLocalIndex(localIndex, pLocal);
    if (m_strCloudIndex.IsEmpty())
    {
        // The cloud holds nothing of this kind: neither do we.
        if (bLocal)
            for (const Json::Value& entry : *pLocal)
            {
                CString strName;
                if (GetRecordName(entry, strName))
                    RemoveRecordFile(strName);
            }
        // LoadLocalIndex has put the file's text into m_strLocalIndex above, so the empty text
        // differs from it whenever an index exists, and the file is deleted.
        SaveLocalIndex(CString());
        return PLAN_DONE;
    }
    Json::Value cloudIndex;
    const Json::Value* pCloud = nullptr;
    if (!ParseIndexText(m_strCloudIndex, cloudIndex, pCloud))
    {
        // Not an index: a fault of the store, never a reason to drop what we have.
        LogCloudLine("cloud index unreadable, local records kept", m_strDataType);
        // Dropped so that SendRequest does not compare later changes with a text that is no index.
        // PLAN_FAILED also keeps EndDownload from saving over the local one.
        m_strCloudIndex.Empty();
        return PLAN_FAILED;
    }
    std::map<CString, CString> localDigests;
    if (bLocal)
        for (const Json::Value& entry : *pLocal)
        {
            CString strName;
            if (GetRecordName(entry, strName))
                localDigests[strName] = entry["m5"].isString() ? entry["m5"].asCString() : "";
        }
    std::map<CString, bool> cloudNames;
    for (const Json::Value& entry : *pCloud)
    {
        CString strName;
        if (!GetRecordName(entry, strName))
            continue;
        // Entered before the checks below, so that an entry they skip still counts as present in
        // the cloud and its local file is not removed at the end.
        cloudNames[strName] = true;
        // An entry without a digest string gives nothing to compare with. It is left alone when
        // there is a local index, and fetched when there is none.
        if (!entry["m5"].isString() && bLocal)
            continue;
        // The name from the cloud becomes a local file name, so it has to pass this test before it
        // reaches the download list.
        if (!IsSafeCloudFileName(strName))
        {
            LogCloudLine("cloud record name refused", strName);
            continue;
        }
        // A record file that does not read is no copy at all: kept aside and fetched again.
        auto it = localDigests.find(strName);
        CString strText;
        Json::Value record;
        // The order saves work: the file is opened and parsed once the digests agree. If they
        // differ, the record is fetched whatever the file holds.
        const bool bCurrent = it != localDigests.end() && entry["m5"].isString() &&
                              it->second == entry["m5"].asCString() &&
                              CheckRecordFile(strName, strText, record) == RECORD_SOUND;
        if (!bCurrent)
            m_arrDownload.push_back(strName);
    }
    for (const auto& [strName, strDigest] : localDigests)
        if (cloudNames.find(strName) == cloudNames.end())
            RemoveRecordFile(strName);
    // Also returned when the download list is empty. SendNextDownload then passes straight on to
    // the clear list.
    return PLAN_FETCH;
}

// Handles one fetched record and changes files but not the index, which EndDownload replaces as a
// whole. A record without a value, digest or items loses its local file and goes on the clear
// list, so that its cloud key is emptied later in the same download.
void CCloudClientWithIndex::ApplyDownloadedRecord(const CString& strName, const CString& strValue)
{
    if (strValue.IsEmpty())
    {
        RemoveRecordFile(strName);
        m_arrClear.push_back(strName);
        return;
    }
    Json::Value record;
    CString strRecordName;
    // The text must name the record that was asked for. Otherwise it is ignored, and the local
    // file stays.
    if (!ParseJson(strValue, record) || !GetRecordName(record, strRecordName) ||
        strRecordName != strName || !record["m5"].isString())
        return;
    // If "dat" is missing, this access adds it as null, so a missing array is treated below as one
    // without items.
    const Json::Value& data = record["dat"];
    const bool bNoItems =
        (data.isNull() || data.isArray() || data.isObject()) ? data.empty() : false;
    if (CString(record["m5"].asCString()).IsEmpty() || bNoItems)
    {
        RemoveRecordFile(strName);
        m_arrClear.push_back(strName);
        return;
    }
    // A damaged copy the sound one replaces is kept aside first.
    CString strOld;
    Json::Value oldRecord;
    // Called for its side effect; the state is not needed, as the file is written in either case.
    CheckRecordFile(strName, strOld, oldRecord);
    CString strPath;
    if (GetRecordPath(strPath, strName))
        WriteWholeFile(strPath, strValue);
}

// The index is saved after the records on purpose. If a download breaks off earlier, the old
// digests remain, and the next download sees the difference and fetches again. The name is
// reported before FinishRequest gets the request.
void CCloudClientWithIndex::EndDownload(CCloudRequest& request, bool bSaveIndex)
{
    if (bSaveIndex)
        SaveLocalIndex(m_strCloudIndex);
    OnDownloadFinished(request.name);
    FinishRequest(request);
}

// Takes one name per call: first from the download list under kind 2, then from the clear list
// under kind 3. With A and B to fetch and B found empty, the calls fetch A, fetch B, then empty B.
// Once both lists are used up an empty name is sent, and the callers read a request kind of 0
// afterwards as the end.
int CCloudClientWithIndex::SendNextDownload(CCloudRequest& request)
{
    if (request.kind == 2)
    {
        if (!m_arrDownload.empty())
        {
            const CString strName = m_arrDownload.front();
            m_arrDownload.pop_front();
            return CCloudClientWQ::SendRequest(strName, request);
        }
        request.kind = 3;
        request.value = 0;
    }
    CString strName;
    if (!m_arrClear.empty())
    {
        strName = m_arrClear.front();
        m_arrClear.pop_front();
    }
    // No value goes with the name, which is what empties the key.
    request.value = 0;
    return CCloudClientWQ::SendRequest(strName, request);
}

// Retry calls this with an empty name when a download is given up, so an override must accept one.
void CCloudClientWithIndex::OnDownloadFinished(const CString& /*strName*/) {}

// Upload ----------------------------------------------------------------------------------------

int CCloudClientWithIndex::SendNextUpload(CCloudRequest& request)
{
    // Sends one queued record per call and the index once the queue is empty, which gives the
    // order records first, index last. The value and index texts are members because request.value
    // holds their address; m_bUploading keeps a second upload from overwriting them.
    if (!m_arrUploadQueue.empty())
    {
        m_strUploadName = m_arrUploadQueue.front();
        m_arrUploadQueue.pop_front();
        // The record as it is now: a later save of the same record sends the newest text.
        CString strPath;
        // If the file is gone because the record was deleted, the value stays empty, and that
        // empty text is what is uploaded.
        m_strUploadValue.Empty();
        if (GetRecordPath(strPath, m_strUploadName))
            ReadWholeFile(strPath, m_strUploadValue);
        request.kind = 4;
        request.value = reinterpret_cast<INT_PTR>(&m_strUploadValue);
        const int nSent = CCloudClientWQ::SendRequest(m_strUploadName, request);
        if (!nSent)
        {
            // Back to the front, so the oldest record is still first when a later save starts the
            // upload again.
            m_arrUploadQueue.push_front(m_strUploadName);
            m_bUploading = false;
            FinishRequest(request);
        }
        return nSent;
    }
    // A copy, because a save during the upload can change m_strLocalIndex. OnSetDone takes this
    // copy as the cloud's index, so it must be the text that was sent.
    m_strUploadIndex = m_strLocalIndex;
    request.kind = 5;
    request.value = reinterpret_cast<INT_PTR>(&m_strUploadIndex);
    const int nSent = CCloudClientWQ::SendRequest(m_strIndexKey, request);
    if (!nSent)
    {
        // Remembers that the records arrived but the index did not. With the queue empty, nothing
        // else would tell the next save to send it.
        m_bIndexPending = true;
        m_bUploading = false;
        FinishRequest(request);
    }
    return nSent;
}

// Requests --------------------------------------------------------------------------------------

int CCloudClientWithIndex::SendRequest(const CString& strText, CCloudRequest& request)
{
    // Sorts calls by kind: 2 and 3 work on the download lists, other non-zero kinds go straight to
    // the base class, and 0 is new work, either a download or a record to upload.
    if (request.kind == 2 || request.kind == 3)
        return SendNextDownload(request);
    if (request.kind != 0)
        return CCloudClientWQ::SendRequest(strText, request);
    if (strText.IsEmpty())
    {
        request.kind = 1;
        request.value = 0;
        return CCloudClientWQ::SendRequest(m_strIndexKey, request);
    }
    Json::Value record;
    CString strName;
    if (!ParseJson(strText, record) || !GetRecordName(record, strName))
    {
        FinishRequest(request);
        return 0;
    }
    CString strDigest;
    GetJsonString("m5", strDigest, record);
    // The index entry is made even if nothing is sent below, so the local index does not depend on
    // the upload.
    const bool bChanged = UpdateLocalIndex(strName, strDigest);
    // Nothing is queued if the change brings the local index back to the cloud's text, as when an
    // edit is undone. A name already waiting is not added twice: its file is read when its turn
    // comes, so one upload carries both saves.
    if (bChanged && m_strLocalIndex != m_strCloudIndex &&
        std::find(m_arrUploadQueue.begin(), m_arrUploadQueue.end(), strName) ==
            m_arrUploadQueue.end())
        m_arrUploadQueue.push_back(strName);
    // An empty queue still leads to an upload when an earlier index upload failed and the digest
    // changed now; SendNextUpload then goes straight to the index. A result of 0 here is no
    // failure.
    if (m_bUploading || (m_arrUploadQueue.empty() && !(bChanged && m_bIndexPending)))
    {
        // Nothing to send, or the upload under way takes the queue along.
        FinishRequest(request);
        return 0;
    }
    // Both flags are set before sending, because SendNextUpload sets them back if the send fails.
    // Set afterwards, they would leave the client marked as busy with no upload running.
    m_bUploading = true;
    m_bIndexPending = false;
    return SendNextUpload(request);
}

void CCloudClientWithIndex::OnGetDone(const CString& strValue, CCloudRequest& request)
{
    if (request.kind == 1)
    {
        m_strCloudIndex = strValue;
        const PlanResult result = PlanDownloads();
        if (result != PLAN_FETCH)
        {
            // The request starts afresh, so the end of the download is reported without the name
            // and kind of the index read.
            request = CCloudRequest();
            EndDownload(request, result == PLAN_DONE);
            return;
        }
        request.kind = 2;
        request.value = 0;
        SendNextDownload(request);
    }
    else if (request.kind == 2)
    {
        // Must come first: SendNextDownload reuses the same request for the next record, and
        // request.name would no longer belong to strValue.
        ApplyDownloadedRecord(request.name, strValue);
        SendNextDownload(request);
    }
    else
    {
        FinishRequest(request);
        return;
    }
    // Reached after the index and after each record. Kind 0 means that SendNextDownload found
    // nothing more to send.
    if (request.kind == 0)
        EndDownload(request, true);
}

// Each finished write starts the next step: another key to empty for kind 3, another record or the
// index for kind 4.
void CCloudClientWithIndex::OnSetDone(CCloudRequest& request)
{
    switch (request.kind)
    {
    case 3:
        SendNextDownload(request);
        if (request.kind == 0)
            EndDownload(request, true);
        break;
    case 4:
        SendNextUpload(request);
        break;
    case 5:
        // The cloud now holds this index: later changes compare with it.
        m_strCloudIndex = m_strUploadIndex;
        m_bUploading = false;
        FinishRequest(request);
        // Records saved while the index was on its way found m_bUploading set and were just
        // queued. They get a new round here with a request of their own, since the old one is
        // finished.
        if (!m_arrUploadQueue.empty())
        {
            m_bUploading = true;
            CCloudRequest next;
            SendNextUpload(next);
        }
        break;
    default:
        FinishRequest(request);
        break;
    }
}

int CCloudClientWithIndex::Retry(CCloudRequest& request)
{
    // Read before the base call, which receives the request by reference and may change it.
    const int nKind = request.kind;
    const int nSent = CCloudClientWQ::Retry(request);
    if (nSent)
        return nSent;
    if (IsIndexReadKind(nKind))
    {
        // Given up: the local records and index stay as they were, and the data class still
        // learns that the download is over.
        m_arrDownload.clear();
        m_arrClear.clear();
        OnDownloadFinished(CString());
    }
    else if (nKind == 4)
    {
        // The record waits for the next save; the old cloud index stays.
        if (std::find(m_arrUploadQueue.begin(), m_arrUploadQueue.end(), m_strUploadName) ==
            m_arrUploadQueue.end())
            m_arrUploadQueue.push_front(m_strUploadName);
        m_bUploading = false;
    }
    else if (nKind == 5)
    {
        // The next changed record sends the index again, even if no record is left in the queue.
        m_bIndexPending = true;
        m_bUploading = false;
    }
    return 0;
}

// Merging ---------------------------------------------------------------------------------------

int CCloudClientWithIndex::DecideMerge(const json::UnknownElement* pOther,
                                       const CString& /*strOther*/, int /*nOther*/,
                                       int /*nOtherCount*/, const json::UnknownElement* pOwn,
                                       const CString& /*strOwn*/, int /*nOwn*/, int /*nOwnCount*/,
                                       INT_PTR /*nArg*/)
{
    // These defaults give a union. With other items A, B and own items B, C, the pair B and B
    // gives 2 and is kept once, A and C stand alone and are kept by 1 and 2, and the result is A,
    // B, C. Unequal items give 0, so the search goes on to the next own item.
    if (pOther && pOwn)
        return *pOther == *pOwn ? 2 : 0;
    if (pOther)
        return 1;
    if (pOwn)
        return 2;
    return 0;
}

// Walks the other's items and looks for an own partner for each, then adds the own items left
// over, so the result follows the other's order first. It is stored like a normal save, with index
// entry and upload; an empty result deletes the record.
void CCloudClientWithIndex::MergeRecord(const json::Array& otherItems, const json::Array& ownItems,
                                        const CString& strName, INT_PTR nArg)
{
    const int nOtherCount = static_cast<int>(otherItems.Size());
    const int nOwnCount = static_cast<int>(ownItems.Size());
    std::vector<CString> otherTexts;
    std::vector<CString> ownTexts;
    for (const auto& item : otherItems)
        otherTexts.push_back(CompactModelText(item));
    for (const auto& item : ownItems)
        ownTexts.push_back(CompactModelText(item));
    // Marks own items that have found a partner, so that one own item is not matched with two of
    // the other's and is not added again at the end.
    std::vector<bool> taken(ownItems.Size(), false);
    std::vector<CString> result;
    // Gives a key for objects that hold the key member as a string. An item with a numeric key
    // counts as having none.
    auto KeyOf = [this](const json::UnknownElement& item, CString& strKey)
    {
        if (item.Type() != json::ObjectElement)
            return false;
        const json::Object& object = item.Get<json::Object>();
        auto it = object.Find(static_cast<const char*>(m_strItemKey));
        if (it == object.End() || it->element.Type() != json::StringElement)
            return false;
        strKey = it->element.Get<json::String>().Value().c_str();
        return true;
    };
    for (int i = 0; i < nOtherCount; ++i)
    {
        const json::UnknownElement& other = otherItems[static_cast<size_t>(i)];
        bool bMatched = false;
        if (!m_strItemKey.IsEmpty())
        {
            CString strKey;
            // With an item key set, an item of the other without one is not taken over. Own items
            // without a key are kept by the last loop.
            if (!KeyOf(other, strKey))
                continue;
            for (int j = 0; j < nOwnCount && !bMatched; ++j)
            {
                CString strOwnKey;
                if (taken[j] || !KeyOf(ownItems[static_cast<size_t>(j)], strOwnKey) ||
                    strOwnKey != strKey)
                    continue;
                // Same key but different content keeps both, own first: own {"k":"a","n":1} and
                // other {"k":"a","n":2} both end up in the record. Identical texts are kept once.
                result.push_back(ownTexts[j]);
                if (ownTexts[j] != otherTexts[i])
                    result.push_back(otherTexts[i]);
                taken[j] = true;
                bMatched = true;
            }
            if (!bMatched)
                result.push_back(otherTexts[i]);
            continue;
        }
        for (int j = 0; j < nOwnCount && !bMatched; ++j)
        {
            if (taken[j])
                continue;
            const int nDecision =
                DecideMerge(&other, otherTexts[i], i, nOtherCount,
                            &ownItems[static_cast<size_t>(j)], ownTexts[j], j, nOwnCount, nArg);
            switch (nDecision)
            {
            case 1:
                result.push_back(otherTexts[i]);
                break;
            case 2:
                result.push_back(ownTexts[j]);
                break;
            case 3:
                result.push_back(otherTexts[i]);
                result.push_back(ownTexts[j]);
                break;
            case 4:
                result.push_back(ownTexts[j]);
                result.push_back(otherTexts[i]);
                break;
            // This continue belongs to the for loop, not to the switch: it skips the lines that
            // mark a match and tries the next own item.
            default:
                continue;
            }
            taken[j] = true;
            bMatched = true;
        }
        // Without a partner the item is put to DecideMerge again, with null and index -1 for the
        // own side. Here 1 keeps it, and other answers drop it.
        if (!bMatched && DecideMerge(&other, otherTexts[i], i, nOtherCount, nullptr, CString(), -1,
                                     nOwnCount, nArg) == 1)
            result.push_back(otherTexts[i]);
    }
    for (int j = 0; j < nOwnCount; ++j)
    {
        if (taken[j])
            continue;
        // With an item key, leftover own items stay without asking. Otherwise DecideMerge must
        // answer 2 for a lone own item.
        if (!m_strItemKey.IsEmpty() ||
            DecideMerge(nullptr, CString(), -1, nOtherCount, &ownItems[static_cast<size_t>(j)],
                        ownTexts[j], j, nOwnCount, nArg) == 2)
            result.push_back(ownTexts[j]);
    }
    CString strDigest;
    CString strText;
    BuildRecordLine(result, strName, strDigest, strText);
    StoreRecord(strDigest, strText, strName);
}

// Brings the other client's records into this one; results are stored here. Take other A:1, B:2,
// C:3 and own A:1, B:5. A is skipped, B is merged item by item, C is copied. Returns false if the
// other has no index to read.
bool CCloudClientWithIndex::MergeRecordsFrom(CCloudClientWithIndex* pOther, INT_PTR nArg)
{
    if (pOther == nullptr)
        return false;
    Json::Value otherIndex;
    const Json::Value* pOtherEntries = nullptr;
    if (!pOther->LoadLocalIndex(otherIndex, pOtherEntries))
        return false;
    Json::Value ownIndex;
    const Json::Value* pOwnEntries = nullptr;
    // Collected before the loop, because StoreRecord rewrites the own index while the loop runs.
    std::map<CString, CString> ownDigests; // name -> digest ("" when not a string)
    if (LoadLocalIndex(ownIndex, pOwnEntries))
        for (const Json::Value& entry : *pOwnEntries)
        {
            CString strName;
            if (GetRecordName(entry, strName))
                ownDigests[strName] = entry["m5"].isString() ? entry["m5"].asCString() : "";
        }
    for (const Json::Value& entry : *pOtherEntries)
    {
        CString strName;
        if (!pOther->GetRecordName(entry, strName) || !entry["m5"].isString())
            continue;
        const CString strDigest = entry["m5"].asCString();
        json::Array otherItems;
        // Loaded even for a plain copy, so a record that cannot be read is passed over instead of
        // being copied.
        if (!pOther->LoadRecordModel(strName, otherItems))
            continue;
        auto it = ownDigests.find(strName);
        if (it != ownDigests.end())
        {
            if (it->second == strDigest)
                continue;
            json::Array ownItems;
            // If the own index lists the record but its file cannot be loaded, control falls
            // through to the copy below, and the other's record takes its place.
            if (LoadRecordModel(strName, ownItems))
            {
                MergeRecord(otherItems, ownItems, strName, nArg);
                continue;
            }
        }
        CString strPath;
        CString strText;
        // Copied as text, not built again, so the digest from the other's index goes with the
        // unchanged data.
        if (pOther->GetRecordPath(strPath, strName) && ReadWholeFile(strPath, strText))
            StoreRecord(strDigest, strText, strName);
    }
    return true;
}
