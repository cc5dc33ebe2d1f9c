#pragma once
// The guest identity: a user who does not log in works as "X_" followed by the machine's
// network adapter address (twelve upper-case hexadecimal digits), or "X_" alone when no address
// can be read.
#include "platform/win/kernel/NetInterfaces.h"
#include "platform/win/base/String.h"

#include <vector>

// The adapter address as twelve hexadecimal digits into pszAddress (at least 13 bytes): the
// hardware address of the first interface, in index order, that is not the loopback and has a
// six-byte address other than all zeros. 0 on success; otherwise an error code, the text left
// unchanged.
int GetAdapterAddress(char* pszAddress);
// The same over a given list of interfaces (tests).
int GetAdapterAddressFrom(const std::vector<pelvar::NetInterface>& interfaces, char* pszAddress);

// "X_" and the adapter address, or "X_" alone.
void MakeGuestUserId(CString& strUserId);

// Error code of GetAdapterAddress when no interface qualifies.
constexpr int kNoAdapterAddress = 0x34;
