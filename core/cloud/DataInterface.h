#pragma once
// CDataInterface: what the rest of the program sees of a synced user-data object. Every data
// class derives from it first and from one cloud client second, so one object is both the
// user's data of a kind and the client that keeps it in step with the cloud.
//
// Beside it: the identity a data object is made with, the hook through which an object reports
// the end of its first download to the registry (which lives above every data class), and the
// list "GuestMerge.json" of the accounts that were already offered the guest's data.
#include "platform/win/base/String.h"
#include "platform/win/base/WinDef.h"

#include <functional>

// The kind bits of the synced user data.
enum : int
{
    USERDATA_DRAWTOOL = 0x01,   // drawings
    USERDATA_TRADEPLAN = 0x02,  // trade plans
    USERDATA_ZIXUANGU = 0x04,   // watchlist
    USERDATA_ZXGALARM = 0x08,   // the watchlist's alarm part
    USERDATA_ZXGNOTE = 0x10,    // the watchlist's note part
    USERDATA_CUSTOMNEWS = 0x20, // custom web tabs
    USERDATA_XUANGU = 0x40,     // screening settings
    USERDATA_USERTRADE = 0x80,  // simulated trades
};

// Whom a data object belongs to: user id, login token, the user's data folder (ending in a
// backslash) and whether it never talks to the cloud.
struct UserDataIdentity
{
    CString strUserId;
    CString strToken;
    CString strFolder;
    BOOL bLocalOnly = TRUE;
};

// A guest: an empty user name or one that contains "X_".
bool IsGuestUserName(const CString& strUserName);

// The current user's identity. A guest's objects are local only; without any user name the
// identity is the shared guest folder's under the bare guest id "X_", so that an object made
// before any login still has a folder and an id and never reaches the network.
UserDataIdentity GetCurrentIdentity();

class CDataInterface
{
public:
    CDataInterface(BOOL bLocalOnly, int nKind) : m_bDataLocalOnly(bLocalOnly), m_nDataKind(nKind) {}
    virtual ~CDataInterface() = default;
    CDataInterface(const CDataInterface&) = delete;
    CDataInterface& operator=(const CDataInterface&) = delete;

    // Fetches the object's data from the cloud (or a named download of the watchlist).
    virtual void Download(const char* pszWhat) = 0;
    // Applies one change command to the cloud.
    virtual void Command(const char* pszCommand) = 0;
    // Indexed kinds: one record's items, or every local record when the name is null.
    virtual BOOL EnumRecords(const char* pszName, INT_PTR nArg);
    virtual BOOL ReadLocal(const char* pszName, CString& strText);
    // Indexed kinds: stores one record of count items.
    virtual BOOL WriteRecord(const char* pszName, const void* pItems, int nCount);
    virtual BOOL Save(const char* pszName, const CString& strText);
    // Whether the object's local folder holds data.
    virtual BOOL HasLocalData() = 0;
    // Merges the guest's data of the same kind into this object.
    virtual BOOL MergeFrom(CDataInterface* pTwin) = 0;
    // The watchlist and its alarm part only.
    virtual BOOL ReadLocalEx(const char* pszName, CString& strText, BOOL bProbe);

    int GetDataKind() const { return m_nDataKind; }
    BOOL IsDataLocalOnly() const { return m_bDataLocalOnly; }
    BOOL IsLoaded() const { return m_bLoaded; }
    CDataInterface* GetTwin() const { return m_pTwin; }

protected:
    // The end of the object's download sequence: loaded set (the twin emptied); with the report
    // the registry is told too.
    void SetLoaded();
    void SetLoadedAndReport();

    BOOL m_bDataLocalOnly;
    int m_nDataKind;
    // Handed to MergeFrom by the registry; nothing sets it.
    CDataInterface* m_pTwin = nullptr;
    BOOL m_bLoaded = FALSE;
};

// The registry's step after an object's download ended (it offers the guest merge and tells
// the pages once every watched kind is loaded). The registry sets it when it registers; until
// then OnUserDataDownloaded does nothing.
void SetUserDataDownloadedHandler(std::function<void()> handler);
void OnUserDataDownloaded();

// The registry's factory: a new object of a kind bit for the current user or, with bGuest, for
// the machine's guest, owned by the caller; null for an unknown kind or before the registry
// set it. A data class merging a guest's data makes the guest's object through it.
void SetUserDataFactory(std::function<CDataInterface*(int nKind, BOOL bGuest)> factory);
CDataInterface* CreateUserData(int nKind, BOOL bGuest);

// "GuestMerge.json" in the root of all user folders.
CString GetGuestMergePath();
// Whether the account has not been offered the guest's data yet; a missing or unreadable
// list counts as empty.
bool IsGuestMergePending(const CString& strUserId);
// Enters the account in the list (a list that does not parse is written anew).
bool RecordGuestMerge(const CString& strUserId);
// A guest wrote fresh data: the list goes, so every account is offered it again. Nothing for a
// signed-in user.
void ResetGuestMergeList();
