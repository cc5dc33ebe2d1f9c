#pragma once
// The kinds of synced user data, one row each: how an object of the kind is made and where the
// process-wide one lives. A kind whose store has not come yet has a stand-in here; the store
// that replaces it changes its row and nothing else.
#include "core/cloud/DataInterface.h"

struct UserDataKind
{
    int nKind;
    // A new object of the identity, owned by the caller.
    CDataInterface* (*make)(const UserDataIdentity& identity);
    // The process-wide object, or null.
    CDataInterface* (*instance)();
    // The process-wide object, made from the current identity when missing.
    CDataInterface* (*createInstance)();
    // Deletes the process-wide object and empties its pointer.
    void (*deleteInstance)();
};

// The row of a kind bit (1, 2, 4, 32, 64, 128); null for any other.
const UserDataKind* FindUserDataKind(int nKind);

// The process-wide object of a kind bit, or null.
CDataInterface* GetUserDataInstance(int nKind);

// The stand-in of a kind whose store has not come yet: it keeps nothing, and merges nothing (a
// guest's data of the kind stays where it is, in the guest's folder). A signed-in user's
// stand-in finishes its download at once; a local-only one, like every kind's, never counts as
// loaded. Its folder in the user's data folder tells whether the guest left data of the kind.
class CDataStandIn : public CDataInterface
{
public:
    CDataStandIn(const UserDataIdentity& identity, int nKind, const char* pszSubFolder);

    // Anything but the watchlist's keep-alive finishes the download at once.
    void Download(const char* pszWhat) override;
    void Command(const char* pszCommand) override;
    // The kind's folder holds a file.
    BOOL HasLocalData() override;
    BOOL MergeFrom(CDataInterface* pTwin) override;

    const CString& GetFolder() const { return m_strFolder; }

private:
    CString m_strFolder;
};
