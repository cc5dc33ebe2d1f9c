/*
 * Supplies the identity that data objects are made with, the common base behaviour of those
 * objects, and the list of accounts already offered the guest's data. Two function objects, the
 * downloaded handler and the factory, are set from outside, so this code calls the registry
 * without depending on it. An object that finishes loading marks itself loaded and then may call
 * the handler. The merge list is read from its file on each query and rewritten whole on each
 * entry, so no copy is kept in memory.
 */
#include "core/cloud/DataInterface.h"

#include "core/base/AppPath.h"
#include "core/base/FileRoutines.h"
#include "core/base/User.h"
#include "core/cloud/CloudLog.h"
#include "core/text/JsonRoutines.h"
#include "platform/win/kernel/FileSystem.h"

#include <json/value.h>

#include <utility>

namespace
{
std::function<void()>& UserDataDownloadedHandler()
{
    static std::function<void()> handler;
    return handler;
}

// Names a kind for the log. It expects a single kind bit; the watchlist's alarm and note bits,
// like a combination of bits, fall to "user data".
const char* DataKindName(int nKind)
{
    switch (nKind)
    {
    case USERDATA_DRAWTOOL:
        return "drawings";
    case USERDATA_TRADEPLAN:
        return "trade plans";
    case USERDATA_ZIXUANGU:
        return "watchlist";
    case USERDATA_CUSTOMNEWS:
        return "custom news";
    case USERDATA_XUANGU:
        return "screening settings";
    case USERDATA_USERTRADE:
        return "simulated trades";
    default:
        return "user data";
    }
}
} // namespace

bool IsGuestUserName(const CString& strUserName)
{
    return strUserName.IsEmpty() || strUserName.Find("X_") >= 0;
}

UserDataIdentity GetCurrentIdentity()
{
    const CUser& user = CUser::GetInstance();
    UserDataIdentity identity;
    identity.strUserId = user.GetUserName();
    identity.strToken = user.GetToken();
    identity.strFolder = user.GetUserDataPath();
    // Taken from the name before "X_" replaces an empty one below; both count as a guest, so the
    // object stays local either way.
    identity.bLocalOnly = IsGuestUserName(identity.strUserId);
    // No user (never signed in, or signed out): the shared guest folder, not the folder of an
    // empty name, which is the root of all user folders.
    if (identity.strUserId.IsEmpty())
    {
        identity.strUserId = "X_";
        identity.strFolder.Empty();
    }
    // Reached by the nameless user, whose folder was just emptied, and by any named user without a
    // data folder.
    if (identity.strFolder.IsEmpty())
        identity.strFolder = GetAppPath() + "UserData\\Guest\\";
    return identity;
}

// The base versions of the optional operations touch nothing and return FALSE, so a kind that does
// not override one reports failure to its caller.
BOOL CDataInterface::EnumRecords(const char* /*pszName*/, INT_PTR /*nArg*/)
{
    return FALSE;
}

BOOL CDataInterface::ReadLocal(const char* /*pszName*/, CString& /*strText*/)
{
    return FALSE;
}

BOOL CDataInterface::WriteRecord(const char* /*pszName*/, const void* /*pItems*/, int /*nCount*/)
{
    return FALSE;
}

BOOL CDataInterface::Save(const char* /*pszName*/, const CString& /*strText*/)
{
    return FALSE;
}

BOOL CDataInterface::ReadLocalEx(const char* /*pszName*/, CString& /*strText*/, BOOL /*bProbe*/)
{
    return FALSE;
}

void CDataInterface::SetLoaded()
{
    m_pTwin = nullptr;
    m_bLoaded = TRUE;
    LogCloudInfoLine("user data loaded", DataKindName(m_nDataKind));
}

// The loaded flag must be set before the report, because the registry's step depends on which
// kinds are loaded.
void CDataInterface::SetLoadedAndReport()
{
    SetLoaded();
    OnUserDataDownloaded();
}

void SetUserDataDownloadedHandler(std::function<void()> handler)
{
    UserDataDownloadedHandler() = std::move(handler);
}

void OnUserDataDownloaded()
{
    // A copy: the handler may replace itself while it runs (a registry released meanwhile).
    const std::function<void()> handler = UserDataDownloadedHandler();
    if (handler)
        handler();
}

namespace
{
std::function<CDataInterface*(int, BOOL)>& UserDataFactory()
{
    static std::function<CDataInterface*(int, BOOL)> factory;
    return factory;
}
} // namespace

void SetUserDataFactory(std::function<CDataInterface*(int nKind, BOOL bGuest)> factory)
{
    UserDataFactory() = std::move(factory);
}

CDataInterface* CreateUserData(int nKind, BOOL bGuest)
{
    return UserDataFactory() ? UserDataFactory()(nKind, bGuest) : nullptr;
}

// The guest-merge list -------------------------------------------------------------------------

namespace
{
// The root of all user folders; before any user was set, where it will be.
CString GuestMergeRoot()
{
    const CString strRoot = CUser::GetInstance().GetUserDataRoot();
    return strRoot.IsEmpty() ? GetAppPath() + "UserData\\" : strRoot;
}
} // namespace

CString GetGuestMergePath()
{
    return GuestMergeRoot() + "GuestMerge.json";
}

namespace
{
// The list's document; an empty object for a missing file or one that does not parse.
Json::Value ReadGuestMergeList(bool* pReadable)
{
    CString strText;
    Json::Value document;
    // The tests run in order and stop at the first failure. A root that parses but is no object,
    // such as a bare array, also counts as unreadable, since the callers look up members by name.
    const bool bRead = ReadWholeFile(GetGuestMergePath(), strText) &&
                       ParseJson(strText, document) && document.isObject();
    if (pReadable)
        *pReadable = bRead;
    if (!bRead)
        document = Json::Value(Json::objectValue);
    return document;
}
} // namespace

bool IsGuestMergePending(const CString& strUserId)
{
    const Json::Value document = ReadGuestMergeList(nullptr);
    const Json::Value& list = document["MergeList"];
    // Without a usable list nobody has been offered the data, so the account is pending.
    if (!list.isArray())
        return true;
    // Entries of another shape are passed over; the type tests come before asCString, which is
    // valid for strings only.
    for (const Json::Value& entry : list)
        if (entry.isObject() && entry["user"].isString() && strUserId == entry["user"].asCString())
            return false;
    return true;
}

// Appends without searching for the account, so a second call adds a second entry.
// IsGuestMergePending stops at the first match and gives the same answer.
bool RecordGuestMerge(const CString& strUserId)
{
    bool bReadable = false;
    Json::Value document = ReadGuestMergeList(&bReadable);
    // A missing file is the normal first use and is not logged; only a file that exists but cannot
    // be read is.
    if (!bReadable && IsFileExist(GetGuestMergePath()))
        LogCloudLine("guest merge list unreadable, written anew", GetGuestMergePath());
    // A reference into the document: the lookup creates a missing member, and the append below
    // changes what is written out. Other members of the document are kept.
    Json::Value& list = document["MergeList"];
    if (!list.isArray())
        list = Json::Value(Json::arrayValue);
    Json::Value entry(Json::objectValue);
    entry["user"] = strUserId.GetString();
    list.append(entry);
    CString strText;
    if (!JsonToString(strText, document, false))
        return false;
    MakeSureDirectoryPathExists(GuestMergeRoot());
    if (!WriteWholeFile(GetGuestMergePath(), strText))
    {
        LogCloudLine("guest merge list not written", GetGuestMergePath());
        return false;
    }
    return true;
}

void ResetGuestMergeList()
{
    if (!IsGuestUserName(CUser::GetInstance().GetUserName()))
        return;
    const CString strPath = GetGuestMergePath();
    // The delete is tried only on an existing plain file, so a missing list or a directory of that
    // name is left alone.
    const DWORD dwAttributes = GetFileAttributes(strPath);
    if (dwAttributes != INVALID_FILE_ATTRIBUTES && !(dwAttributes & FILE_ATTRIBUTE_DIRECTORY))
        DeleteFile(strPath);
}
