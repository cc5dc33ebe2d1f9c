/*
 * Loads and saves a user's chart drawings as JSON records. EnumRecords goes over one record text
 * twice: json::Reader gives the parsed items, SplitDrawRecordItems gives each item's exact text,
 * and the two lists are paired by index. An item becomes an object through the tool factory, or
 * else its text goes into the same CDrawObjectList, so the list keeps the order of the file.
 * WriteRecord hands that list to PutRecord, and GetItemText turns a list entry back into text. The
 * process-wide store lives in one slot, made by CreateInstance and emptied by DeleteInstance.
 */
#include "drawing/DataDrawTool.h"

#include "core/base/DamagedFile.h"
#include "core/base/FileRoutines.h"
#include "core/cloud/CloudLog.h"
#include "drawing/BoxTool.h"
#include "drawing/DrawObjectList.h"
#include "drawing/DrawToolFactory.h"
#include "platform/win/kernel/FileSystem.h"

#include <json/writer.h>

#include <memory>

namespace
{
// Owns the process-wide store. The slot is a function-local static, so it exists from the first
// call, whichever instance function makes it, and a store still in it at process exit is destroyed
// with the statics.
std::unique_ptr<CDataDrawTool>& DrawStoreSlot()
{
    static std::unique_ptr<CDataDrawTool> s_pStore;
    return s_pStore;
}

// A scanner over JSON text the document model has already read, so it only needs to find
// where each value ends.
class CDrawRecordScanner
{
public:
    // Borrows the text without copying it: the views that Split gives out point into the caller's
    // buffer and die with it.
    explicit CDrawRecordScanner(std::string_view text) : m_text(text) {}

    // Walks the top object's members until the one named "dat" and splits its array; what follows
    // that array is not looked at. The text {"v":1,"dat":[{"a":1}, 2]} gives the two items {"a":1}
    // and 2.
    bool Split(std::vector<std::string_view>& arrItems)
    {
        arrItems.clear();
        SkipBlanks();
        if (!Take('{'))
            return false;
        SkipBlanks();
        if (Take('}'))
            return false;
        while (true)
        {
            SkipBlanks();
            const size_t nNameStart = m_nPos;
            if (!SkipString())
                return false;
            // Cuts the quotes off: nNameStart is at the opening quote and m_nPos just past the
            // closing one. In {"dat": they are 1 and 6, so three characters from index 2 are
            // taken. Escapes in a name are not decoded.
            const std::string_view name = m_text.substr(nNameStart + 1, m_nPos - nNameStart - 2);
            SkipBlanks();
            if (!Take(':'))
                return false;
            SkipBlanks();
            if (name == "dat")
                return SplitArray(arrItems);
            if (!SkipValue())
                return false;
            SkipBlanks();
            // A closing brace here means the object ended without a "dat" member, which is a
            // failure like any other missing comma.
            if (!Take(','))
                return false;
        }
    }

private:
    bool SplitArray(std::vector<std::string_view>& arrItems)
    {
        if (!Take('['))
            return false;
        SkipBlanks();
        // An empty array is a success with no items; the caller can tell it from a failure by the
        // result.
        if (Take(']'))
            return true;
        while (true)
        {
            SkipBlanks();
            const size_t nStart = m_nPos;
            if (!SkipValue())
                return false;
            // From the value's first character to its last: blanks around an item are left out,
            // blanks inside it stay.
            arrItems.push_back(m_text.substr(nStart, m_nPos - nStart));
            SkipBlanks();
            if (Take(']'))
                return true;
            if (!Take(','))
                return false;
        }
    }

    // Moves past one value of any kind. Nested brackets and braces share one depth counter, and
    // the value ends where it returns to 0: in [{"a":[1]}] the depth goes 1, 2, 3, 2, 1, 0.
    bool SkipValue()
    {
        if (AtEnd())
            return false;
        const char c = m_text[m_nPos];
        if (c == '"')
            return SkipString();
        if (c == '{' || c == '[')
        {
            int nDepth = 0;
            while (!AtEnd())
            {
                const char d = m_text[m_nPos];
                // Strings are skipped whole, so a bracket inside one, as in {"t":"a]}"}, does not
                // change the depth.
                if (d == '"')
                {
                    if (!SkipString())
                        return false;
                    continue;
                }
                ++m_nPos;
                if (d == '{' || d == '[')
                    ++nDepth;
                else if ((d == '}' || d == ']') && --nDepth == 0)
                    return true;
            }
            return false;
        }
        // A number or a literal.
        const size_t nStart = m_nPos;
        while (!AtEnd() && m_text[m_nPos] != ',' && m_text[m_nPos] != '}' &&
               m_text[m_nPos] != ']' && !IsBlank(m_text[m_nPos]))
            ++m_nPos;
        // False when no character was taken, as for a comma standing where a value should be.
        return m_nPos > nStart;
    }

    bool SkipString()
    {
        if (!Take('"'))
            return false;
        while (!AtEnd())
        {
            const char c = m_text[m_nPos++];
            if (c == '\\')
                ++m_nPos;
            else if (c == '"')
                return true;
        }
        return false;
    }

    static bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
    void SkipBlanks()
    {
        while (!AtEnd() && IsBlank(m_text[m_nPos]))
            ++m_nPos;
    }
    bool Take(char c)
    {
        if (AtEnd() || m_text[m_nPos] != c)
            return false;
        ++m_nPos;
        return true;
    }
    // Tests with >= because a backslash as the last character moves m_nPos one past the end.
    bool AtEnd() const { return m_nPos >= m_text.size(); }

    std::string_view m_text;
    size_t m_nPos = 0;
};

// The record file moved aside, so the next save does not overwrite what could not be read.
void KeepBadDrawRecord(const CString& strPath)
{
    KeepDamagedFile(strPath, "drawing record unreadable", true);
}
} // namespace

// The views in arrItems are valid while the caller's text lives. On false, arrItems may hold the
// items found before the failure.
bool SplitDrawRecordItems(std::string_view text, std::vector<std::string_view>& arrItems)
{
    CDrawRecordScanner scanner(text);
    return scanner.Split(arrItems);
}

CDataDrawTool::CDataDrawTool(const UserDataIdentity& identity)
    : CDataInterface(identity.bLocalOnly, USERDATA_DRAWTOOL),
      CCloudClientWithIndex(identity.strUserId, identity.bLocalOnly, identity.strToken,
                            identity.strFolder, "DrawTool", "dt", "dtidx", "dtsi", "index", "%.4f",
                            "dt")
{
}

CDataDrawTool::~CDataDrawTool() = default;

CDataDrawTool* CDataDrawTool::GetInstance()
{
    return DrawStoreSlot().get();
}

// The identity is read when the store is made; a later change of user takes effect here after
// DeleteInstance. Pointers handed out earlier are dead from then on.
CDataDrawTool* CDataDrawTool::CreateInstance()
{
    auto& pStore = DrawStoreSlot();
    if (!pStore)
        pStore = std::make_unique<CDataDrawTool>(GetCurrentIdentity());
    return pStore.get();
}

void CDataDrawTool::DeleteInstance()
{
    DrawStoreSlot().reset();
}

CBoxTool* CDataDrawTool::MakeToolByClassName(const char* pszName)
{
    // The :: picks the factory's free function; without it this member would call itself.
    return ::MakeToolByClassName(pszName);
}

// Null is turned into an empty text before it is sent. A local-only store sends nothing.
void CDataDrawTool::Download(const char* pszWhat)
{
    if (IsDataLocalOnly())
        return;
    CCloudRequest request;
    SendRequest(pszWhat ? pszWhat : "", request);
}

void CDataDrawTool::Command(const char* pszCommand)
{
    Download(pszCommand);
}

// FALSE covers a bad argument, no file, a deleted record, an empty one and an unreadable one. TRUE
// means there was at least one item, even if no object could be made from it. nArg must be a
// CDrawObjectList pointer cast to an integer.
BOOL CDataDrawTool::EnumRecords(const char* pszName, INT_PTR nArg)
{
    auto* pObjects = reinterpret_cast<CDrawObjectList*>(nArg);
    if (pszName == nullptr || *pszName == '\0' || pObjects == nullptr)
        return FALSE;
    CString strPath;
    CString strText;
    Json::Value parsed;
    // A file that is no record (empty, junk, far too large) is kept aside by the check.
    if (!GetRecordPath(strPath, pszName) || !IsFileExist(strPath) ||
        CheckRecordFile(pszName, strText, parsed) != RECORD_SOUND)
        return FALSE;
    // A view into strText, and arrTexts later holds views into it too, so strText must stay
    // unchanged until the loop ends.
    const std::string_view text(strText.GetString(), static_cast<size_t>(strText.GetLength()));
    json::Object record;
    std::vector<std::string_view> arrTexts;
    const json::Array* pItems = nullptr;
    try
    {
        json::Reader::Read(record, text);
        auto it = record.Find("dat");
        // Has to return before the check below: a null "dat" leaves pItems null, and the file
        // would be moved aside as damaged.
        if (it != record.End() && it->element.Type() == json::NullElement)
            return FALSE; // a deleted record
        if (it != record.End() && it->element.Type() == json::ArrayElement)
            pItems = &it->element.Get<json::Array>();
    }
    catch (const json::Exception&)
    {
        pItems = nullptr;
    }
    // Both readings must find the same number of items, since index i pairs an object with its
    // text. With 5 parsed items and 4 texts an item could be kept under its neighbour's text, so
    // the whole record is refused before anything is appended.
    if (pItems == nullptr || !SplitDrawRecordItems(text, arrTexts) ||
        arrTexts.size() != pItems->Size())
    {
        KeepBadDrawRecord(strPath);
        return FALSE;
    }
    if (pItems->Empty())
        return FALSE;
    const CString strName(pszName);
    for (size_t i = 0; i < arrTexts.size(); ++i)
    {
        const json::UnknownElement& item = (*pItems)[i];
        if (OnRecordItem(strName, item, pObjects))
            continue;
        // Kept as it stands for the next save; only an object can stand in a record.
        const CString strItem(std::string(arrTexts[i]).c_str());
        // With an unknown class in the middle of three items the list gets object, text, object,
        // in that order. An item such as a bare number is not kept and leaves just the log line.
        if (item.Type() == json::ObjectElement)
            pObjects->AddKept(strItem);
        LogCloudDebugLine("drawing item not made, its text kept", strName);
    }
    return TRUE;
}

// Makes one object and fills it from the item before appending it. On false the list is untouched,
// so the caller can add the item's text in its place.
bool CDataDrawTool::OnRecordItem(const CString& strName, const json::UnknownElement& item,
                                 CDrawObjectList* pObjects)
{
    if (pObjects == nullptr || strName.IsEmpty() || item.Type() != json::ObjectElement)
        return false;
    const json::Object& object = item.Get<json::Object>();
    CString strClass;
    if (!ReadDrawJsonString(object, "dt", strClass))
        return false;
    CBoxTool* pObject = MakeToolByClassName(strClass);
    if (pObject == nullptr)
        return false;
    // The manager binds the objects when it takes them.
    pObject->ReadJson(&object);
    pObjects->Add(pObject);
    return true;
}

// Bridges the two JSON libraries by writing the item out and parsing it again. True also covers an
// item of unknown class, whose text is kept here; that text is newly written, with members in
// JsonCpp's sorted order, not the bytes of a file.
bool CDataDrawTool::OnRecordItem(const CString& strName, const Json::Value& item, INT_PTR nArg)
{
    // An item the indexed client read itself: its text again, read on the document model.
    auto* pObjects = reinterpret_cast<CDrawObjectList*>(nArg);
    if (pObjects == nullptr || !item.isObject())
        return false;
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    builder["emitUTF8"] = true;
    const std::string text = Json::writeString(builder, item);
    json::UnknownElement element;
    try
    {
        json::Reader::Read(element, text);
    }
    catch (const json::Exception&)
    {
        return false;
    }
    if (OnRecordItem(strName, element, pObjects))
        return true;
    pObjects->AddKept(text.c_str());
    return true;
}

// An entry is either an object, which writes its present state, or kept text, for which GetAt
// gives null. An index out of range or an empty result gives false.
bool CDataDrawTool::GetItemText(const void* pItems, int nIndex, CString& strText)
{
    strText.Empty();
    const auto* pObjects = static_cast<const CDrawObjectList*>(pItems);
    if (pObjects == nullptr || nIndex < 0 || nIndex >= pObjects->GetCount())
        return false;
    if (const CBoxTool* pObject = pObjects->GetAt(nIndex))
        pObject->WriteJson(strText);
    else
        strText = pObjects->GetKeptText(nIndex);
    return !strText.IsEmpty();
}

// nCount may be less than the list's length but not more: for a list of 5, 3 passes and 6 is
// refused. Zero passes too and reaches PutRecord.
BOOL CDataDrawTool::WriteRecord(const char* pszName, const void* pItems, int nCount)
{
    const auto* pObjects = static_cast<const CDrawObjectList*>(pItems);
    if (pszName == nullptr || *pszName == '\0' || pObjects == nullptr || nCount < 0 ||
        nCount > pObjects->GetCount())
        return FALSE;
    CString strText;
    if (!PutRecord(pObjects, nCount, pszName, strText))
        return FALSE;
    ResetGuestMergeList();
    return TRUE;
}

BOOL CDataDrawTool::HasLocalData()
{
    return HasLocalFiles("json") ? TRUE : FALSE;
}

// The twin passed in is not used: a guest store is made here for the merge and destroyed on
// return. The cast is needed because CreateUserData gives the general interface.
BOOL CDataDrawTool::MergeFrom(CDataInterface* /*pTwin*/)
{
    if (IsDataLocalOnly())
        return FALSE;
    std::unique_ptr<CDataInterface> pGuest(CreateUserData(USERDATA_DRAWTOOL, TRUE));
    auto* pGuestDrawings = dynamic_cast<CDataDrawTool*>(pGuest.get());
    if (pGuestDrawings == nullptr)
        return FALSE;
    return MergeRecordsFrom(pGuestDrawings, 0) ? TRUE : FALSE;
}

// The name plays no part: any finished download marks the store as loaded.
void CDataDrawTool::OnDownloadFinished(const CString& /*strName*/)
{
    SetLoadedAndReport();
}
