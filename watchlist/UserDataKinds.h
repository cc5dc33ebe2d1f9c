#pragma once
// The kinds of synced user data, one row each: how an object of the kind is made and where the
// process-wide one lives.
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
