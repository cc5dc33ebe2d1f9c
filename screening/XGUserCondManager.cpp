/*
 * Reads the user's saved screening sets from up to four JSON files into one list, and writes the
 * whole list back after each change to it. Load goes through ReadUserCondFiles, which takes the
 * three older files first so that a set in the current file can replace one of the same name.
 * AddSet, ReplaceSet and RemoveSet change m_arrSets and then save, and that save also puts empty
 * texts into the older files. A reader that breaks off notes the path in a set behind one mutex,
 * and KeepPartlyReadCondFile looks there before a write.
 */
#include "screening/XGUserCondManager.h"

#include "core/base/DamagedFile.h"
#include "core/base/Debugger.h"
#include "core/base/FileRoutines.h"
#include "core/base/User.h"
#include "core/text/JsonModel.h"
#include "core/text/JsonRoutines.h"
#include "platform/win/kernel/FileSystem.h"
#include "screening/DataXuanGu.h"

#include <climits>
#include <cmath>
#include <memory>
#include <mutex>
#include <set>

namespace
{

// The names of the three older files, in the order they are saved after "xguser".
const char* const kLegacyCondFiles[] = {"JDSelfConfig", "XGSelfConfig", "ZDXGSelfConfig"};

// Guards PartlyReadFiles. Both are function-local statics, so each is made on first use, whichever
// caller comes first.
std::mutex& PartlyReadLock()
{
    static std::mutex s_lock;
    return s_lock;
}

// Paths noted by NotePartlyRead and not yet dealt with by KeepPartlyReadCondFile. Hold
// PartlyReadLock for as long as the returned reference is in use.
std::set<CString>& PartlyReadFiles()
{
    static std::set<CString> s_files;
    return s_files;
}

// The form in which paths are stored and looked up, so that "a/b.json" noted by a reader and
// "a\b.json" asked for by a writer are the same key.
CString NormalCondPath(CString strPath)
{
    strPath.Replace('/', '\\');
    return strPath;
}

void NotePartlyRead(const CString& strPath, const char* pszWhy)
{
    // Logged before the lock is taken, so that no logging runs while the mutex is held.
    CDebugger::GetInstance().Log(CDebugger::LEVEL_WARN,
                                 "screening conditions: %s read in part (%s), kept as it is\r\n",
                                 strPath.GetString(), pszWhy);
    std::lock_guard<std::mutex> lock(PartlyReadLock());
    PartlyReadFiles().insert(NormalCondPath(strPath));
}

// A JSON number cut to an int (out of range: the nearest end; not a number: 0).
int XGNumberToInt(double d)
{
    // NaN compares false with both bounds below and would reach the cast, whose result is then
    // undefined.
    if (std::isnan(d))
        return 0;
    // Both ends are caught before the cast, because converting a double outside the int range is
    // undefined.
    if (d >= static_cast<double>(INT_MAX))
        return INT_MAX;
    if (d <= static_cast<double>(INT_MIN))
        return INT_MIN;
    // The cast drops the fraction towards zero: 3.9 gives 3 and -3.9 gives -3.
    return static_cast<int>(d);
}

BYTE XGNumberToByte(double d)
{
    // Only the low eight bits of the int are kept, so 3 stays 3 but 259 also gives 3.
    return static_cast<BYTE>(XGNumberToInt(d));
}

CString XGIntToText(int n)
{
    CString str;
    str.Format("%d", n);
    return str;
}

// The file's text; false for a missing, empty or unreadable file.
bool ReadCondFile(const CString& strPath, CString& strText)
{
    return ReadWholeFile(strPath, strText) && !strText.IsEmpty();
}

// An older kind file: "Data" third, each set "Name" then "Conditions", each condition
// "ClassName", "Conditon", "Filter", one member not read, "CondType", "MinVal", "MaxVal".
void ReadKindFile(const CString& strPath, BYTE cType, std::vector<CXGCondSet>& arrSets)
{
    CString strText;
    if (!ReadCondFile(strPath, strText))
        return;
    // The older files hold no operators, selection mode or ID; these come from the catalogue,
    // which GetCondInfo loads itself when it is still empty.
    CXGCondManager& catalogue = CXGCondManager::GetInstance();
    try
    {
        json::Object document;
        ParseJsonDocument(strText, document);
        const json::Array& arrData = GetElementArray(2, "Data", document);
        for (const json::UnknownElement& element : arrData)
        {
            const json::Object& object = element.Get<json::Object>();
            CXGCondSet set;
            set.m_cType = cType;
            set.m_strName = GetElementString(0, "Name", object);
            const json::Array& arrConditions = GetElementArray(1, "Conditions", object);
            for (const json::UnknownElement& condElement : arrConditions)
            {
                const json::Object& cond = condElement.Get<json::Object>();
                GetElementString(0, "ClassName", cond);
                const CString strEntry = GetElementString(1, "Conditon", cond);
                const CString strFilter = GetElementString(2, "Filter", cond);
                const BYTE cCondType = XGNumberToByte(GetElementNumber(4, "CondType", cond));
                const int nMin = XGNumberToInt(GetElementNumber(5, "MinVal", cond));
                const int nMax = XGNumberToInt(GetElementNumber(6, "MaxVal", cond));
                BYTE cOper1 = 0, cOper2 = 0, cOperType = 0, cSelMode = 0;
                int nID = 0;
                // A condition the catalogue does not know is dropped alone. Its set is still
                // added, with fewer items or even none.
                if (!catalogue.GetCondInfo(strEntry, strFilter, cOper1, cOper2, cOperType, cSelMode,
                                           nID))
                    continue;
                CXGCondItem item;
                // Items hold their limits as text, so the numbers of the file are turned back: a
                // MinVal of 5 becomes "5".
                item.SetAll(cSelMode, cOperType, strEntry, strFilter, XGIntToText(nMin), cOper1,
                            XGIntToText(nMax), cOper2, cCondType, nID);
                set.AddItem(item);
            }
            arrSets.push_back(std::move(set));
        }
    }
    catch (const json::Exception& e)
    {
        // Sets finished before the exception stay in the list; the one being read is a local and
        // is lost. The note makes the next write of this file keep the original first.
        NotePartlyRead(strPath, e.what());
    }
}

// The pattern file: members by name; "xgtype" "jd" and a "User" member, then each set of
// "Data" with "Name" and a "Condition" array of {"filter", "id"}.
void ReadPatternFile(const CString& strPath, std::vector<CXGCondSet>& arrSets)
{
    CString strText;
    if (!ReadCondFile(strPath, strText))
        return;
    Json::Value document;
    // This parser reports failure by its result and not by an exception, so the note is made here
    // by hand.
    if (!ParseJson(strText, document) || !document.isObject())
    {
        NotePartlyRead(strPath, "no JSON object");
        return;
    }
    CString strType;
    if (!GetJsonString("xgtype", strType, document) || strType != "jd" ||
        !document.isMember("User"))
        return;
    // The emptied file holds "Data":null, which is no array, so it ends here with no sets and does
    // not cause another save on load.
    const Json::Value& data = document["Data"];
    if (!data.isArray())
        return;
    for (const Json::Value& element : data)
    {
        CString strName;
        // An element without a name or a condition array is passed over alone; the ones after it
        // are still read.
        if (!element.isObject() || !GetJsonString("Name", strName, element) ||
            !element["Condition"].isArray())
            continue;
        CXGCondSet set;
        set.m_cType = 1;
        set.m_strName = strName;
        for (const Json::Value& cond : element["Condition"])
        {
            CXGCondItem item;
            item.m_cSelMode = 1;
            item.m_strCate = "形态条件";
            if (cond.isObject())
            {
                GetJsonString("filter", item.m_strUnit, cond);
                int nID = 0;
                // The id goes into m_strValue1 as text, 12 as "12", and not into m_nID.
                if (GetJsonInt("id", nID, cond))
                    item.m_strValue1 = XGIntToText(nID);
            }
            set.AddItem(item);
        }
        arrSets.push_back(std::move(set));
    }
}

// "xguser.json": "User", "ver", "xgtype", "Data"; each set "Name", "type", "Conditions"; each
// condition the ten fields of the item in their order. A set replaces an earlier one of its name.
void ReadCurrentFile(const CString& strPath, std::vector<CXGCondSet>& arrSets)
{
    CString strText;
    if (!ReadCondFile(strPath, strText))
        return;
    try
    {
        json::Object document;
        ParseJsonDocument(strText, document);
        // The indexes here and below are the places in which BuildUserCondText inserts the
        // members; change both functions together.
        const json::Array& arrData = GetElementArray(3, "Data", document);
        for (const json::UnknownElement& element : arrData)
        {
            const json::Object& object = element.Get<json::Object>();
            CXGCondSet set;
            set.m_strName = GetElementString(0, "Name", object);
            set.m_cType = XGNumberToByte(GetElementNumber(1, "type", object));
            const json::Array& arrConditions = GetElementArray(2, "Conditions", object);
            for (const json::UnknownElement& condElement : arrConditions)
            {
                const json::Object& cond = condElement.Get<json::Object>();
                CXGCondItem item;
                item.m_strCate = GetElementString(0, "Cate", cond);
                item.m_strUnit = GetElementString(1, "Unit", cond);
                item.m_strValue1 = GetElementString(2, "Value1", cond);
                item.m_strValue2 = GetElementString(3, "Value2", cond);
                item.m_cOper1 = XGNumberToByte(GetElementNumber(4, "Oper1", cond));
                item.m_cOper2 = XGNumberToByte(GetElementNumber(5, "Oper2", cond));
                item.m_cSelMode = XGNumberToByte(GetElementNumber(6, "SelMode", cond));
                item.m_cOperType = XGNumberToByte(GetElementNumber(7, "OperType", cond));
                item.m_cCondType = XGNumberToByte(GetElementNumber(8, "CondType", cond));
                item.m_nID = XGNumberToInt(GetElementNumber(9, "ID", cond));
                set.AddItem(item);
            }
            // The new set goes to the end, not into the old place: with A and B from the older
            // files and A in this one, the list becomes B, A.
            for (auto it = arrSets.begin(); it != arrSets.end(); ++it)
                if (it->m_strName == set.m_strName)
                {
                    arrSets.erase(it);
                    // The erase invalidates the iterator, so the loop must end here.
                    break;
                }
            arrSets.push_back(std::move(set));
        }
    }
    catch (const json::Exception& e)
    {
        NotePartlyRead(strPath, e.what());
    }
}

// Built from pointer and length, so the text does not end early at a zero byte inside it.
json::String JsonText(const CString& str)
{
    return json::String(std::string(str.GetString(), static_cast<size_t>(str.GetLength())));
}

} // namespace

// The older files must come first: ReadCurrentFile replaces sets of the same name already in the
// list, so the version in "xguser.json" wins.
int ReadUserCondFiles(const CString& strFolder, std::vector<CXGCondSet>& arrSets)
{
    const size_t nBefore = arrSets.size();
    ReadKindFile(strFolder + "XGSelfConfig.json", 2, arrSets);
    ReadKindFile(strFolder + "ZDXGSelfConfig.json", 3, arrSets);
    ReadPatternFile(strFolder + "JDSelfConfig.json", arrSets);
    // Counted before the current file is read, because its replacements hide the older sets: two
    // older sets, one of them replaced, leave two sets in the list, and the result is still 2.
    const int nLegacy = static_cast<int>(arrSets.size() - nBefore);
    ReadCurrentFile(strFolder + "xguser.json", arrSets);
    return nLegacy;
}

// The order of the Insert calls is the file format, since ReadCurrentFile finds members by place:
// "Data" must stay fourth in the document and "Conditions" third in a set. A new member can only
// go after the existing ones.
CString BuildUserCondText(const std::vector<CXGCondSet>& arrSets, const CString& strUser)
{
    json::Array arrData;
    for (const CXGCondSet& set : arrSets)
    {
        json::Array arrConditions;
        for (const CXGCondItem& item : set.m_arrItems)
        {
            json::Object cond;
            cond.Insert({"Cate", JsonText(item.m_strCate)});
            cond.Insert({"Unit", JsonText(item.m_strUnit)});
            cond.Insert({"Value1", JsonText(item.m_strValue1)});
            cond.Insert({"Value2", JsonText(item.m_strValue2)});
            cond.Insert({"Oper1", static_cast<int>(item.m_cOper1)});
            cond.Insert({"Oper2", static_cast<int>(item.m_cOper2)});
            cond.Insert({"SelMode", static_cast<int>(item.m_cSelMode)});
            cond.Insert({"OperType", static_cast<int>(item.m_cOperType)});
            cond.Insert({"CondType", static_cast<int>(item.m_cCondType)});
            cond.Insert({"ID", item.m_nID});
            arrConditions.Insert(cond);
        }
        json::Object object;
        object.Insert({"Name", JsonText(set.m_strName)});
        object.Insert({"type", static_cast<int>(set.m_cType)});
        object.Insert({"Conditions", arrConditions});
        arrData.Insert(object);
    }
    json::Object document;
    document.Insert({"User", JsonText(strUser)});
    document.Insert({"ver", 1});
    document.Insert({"xgtype", "xgnew"});
    document.Insert({"Data", arrData});
    std::string out;
    json::Writer::Write(document, out, false);
    return CString(out.data(), static_cast<int>(out.size()));
}

// Each text reads back as a file with no sets. In the two kind files "Data" has to stay third,
// where ReadKindFile looks for it; the pattern file is read by name. A name that is none of the
// three gives an empty string.
CString BuildLegacyCondText(const CString& strName, const CString& strUser)
{
    CString strText;
    if (strName == "JDSelfConfig")
        strText.Format("{\"Data\":null,\"User\":\"%s\",\"xgtype\":\"jd\"}", strUser.GetString());
    else if (strName == "XGSelfConfig")
        strText.Format("{\"xgtype\":\"zn\",\"User\":\"%s\",\"Data\":[]}", strUser.GetString());
    else if (strName == "ZDXGSelfConfig")
        strText.Format("{\"xgtype\":\"zd\",\"User\":\"%s\",\"Data\":[]}", strUser.GetString());
    return strText;
}

// Lets the write go ahead at once for a path that was not noted. For a noted one the original is
// put aside first, and the note is removed only when that worked, so a failed attempt is tried
// again at the next write.
bool KeepPartlyReadCondFile(const CString& strPath)
{
    const CString strKey = NormalCondPath(strPath);
    {
        // The lock covers just the lookup and is released before the file work below.
        std::lock_guard<std::mutex> lock(PartlyReadLock());
        if (PartlyReadFiles().count(strKey) == 0)
            return true;
    }
    // A noted file that has since gone leaves nothing to keep, and the write may go ahead.
    if (IsFileExist(strPath) &&
        !KeepDamagedFile(strPath, "screening conditions not read whole", false))
    {
        CDebugger::GetInstance().Log(CDebugger::LEVEL_ERROR,
                                     "screening conditions: %s could not be kept, not "
                                     "written over\r\n",
                                     strPath.GetString());
        return false;
    }
    std::lock_guard<std::mutex> lock(PartlyReadLock());
    PartlyReadFiles().erase(strKey);
    return true;
}

// The object is the given one, else the registry's, else a local one made here. The result tells
// only whether "xguser" was saved; the older files do not affect it.
BOOL WriteUserSets(const std::vector<CXGCondSet>& arrSets, CDataXuanGu* pData)
{
    if (pData == nullptr)
        pData = CDataXuanGu::GetInstance();
    // Declared at function level because pData may point into it until the last save below.
    std::unique_ptr<CDataXuanGu> pLocal;
    if (pData == nullptr)
    {
        // No upload without the registry's object, but the user's change is kept.
        UserDataIdentity identity = GetCurrentIdentity();
        identity.bLocalOnly = TRUE;
        pLocal = std::make_unique<CDataXuanGu>(identity);
        pData = pLocal.get();
    }
    const CString strUser = CUser::GetInstance().GetUserName();
    const CString strText = BuildUserCondText(arrSets, strUser);
    const BOOL bSaved = pData->Save("xguser", strText);
    // The upload follows a successful save only, so the cloud copy is not sent a text that the
    // disk did not take.
    if (bSaved)
        pData->Command(strText);
    for (const char* pszName : kLegacyCondFiles)
    {
        const CString strLegacy = BuildLegacyCondText(pszName, strUser);
        if (pData->Save(pszName, strLegacy))
            pData->Command(strLegacy);
    }
    return bSaved;
}

// The manager
// --------------------------------------------------------------------------------------

CXGUserCondManager& CXGUserCondManager::GetInstance()
{
    static CXGUserCondManager s_manager;
    return s_manager;
}

// Takes the place of the catalogue's Load, which is not called. The folder is used for reading
// only; where a save goes is up to the screening object.
BOOL CXGUserCondManager::Load(const CString& strFolder)
{
    m_arrSets.clear();
    // Saving here moves the older sets into "xguser.json" and empties their files, so the next
    // load counts none and does not save.
    if (ReadUserCondFiles(strFolder, m_arrSets) > 0)
        SaveUserSets();
    return TRUE;
}

// Items are matched by category and unit in whatever order they stand; values and operators take
// no part. The set's name is not compared either.
BOOL CXGUserCondManager::HasSameConditions(const CXGCondSet& set) const
{
    for (const CXGCondSet& saved : m_arrSets)
    {
        // Without the equal count, a saved set of A, B and C would pass for a given set of A and
        // B.
        if (saved.GetCount() != set.GetCount())
            continue;
        bool bAll = true;
        for (const CXGCondItem& item : set.m_arrItems)
            if (!saved.HasItem(item.m_strCate, item.m_strUnit))
            {
                bAll = false;
                break;
            }
        if (bAll)
            return TRUE;
    }
    return FALSE;
}

// Keeps names unique, which the lookups by name rely on. TRUE means that the list took the set;
// the result of the save is not passed on. The new set stands last, where GetLastSet finds it.
BOOL CXGUserCondManager::AddSet(const CXGCondSet& set)
{
    CXGCondSet existing;
    if (FindSet(set.m_strName, existing))
        return FALSE;
    m_arrSets.push_back(set);
    SaveUserSets();
    return TRUE;
}

// Overwrites in place, so the set keeps its position in the list and GetLastSet may still return
// another one.
BOOL CXGUserCondManager::ReplaceSet(const CXGCondSet& set)
{
    for (CXGCondSet& saved : m_arrSets)
        if (saved.m_strName == set.m_strName)
        {
            saved = set;
            SaveUserSets();
            return TRUE;
        }
    return FALSE;
}

// Returns straight after the erase, which invalidates the iterator. As in AddSet, the result
// speaks of the list and not of the save.
BOOL CXGUserCondManager::RemoveSet(const CString& strName)
{
    for (auto it = m_arrSets.begin(); it != m_arrSets.end(); ++it)
        if (it->m_strName == strName)
        {
            m_arrSets.erase(it);
            SaveUserSets();
            return TRUE;
        }
    return FALSE;
}

BOOL CXGUserCondManager::GetLastSet(CXGCondSet& set) const
{
    if (m_arrSets.empty())
        return FALSE;
    set = m_arrSets.back();
    return TRUE;
}

// Names no screening object, so WriteUserSets picks the registry's or its local stand-by.
BOOL CXGUserCondManager::SaveUserSets()
{
    return WriteUserSets(m_arrSets);
}
