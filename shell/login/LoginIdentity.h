#pragma once
// The guest identity and the machine's adapter address as the login dialogs use them, as
// strings (GuestIdentity.h gives the routines under them).
#include "platform/win/base/String.h"

// The first network adapter's hardware address as twelve upper-case hexadecimal digits;
// empty when none can be read (no adapter but the loopback one).
CString LoginAdapterAddress();
// "X_" followed by the adapter address, or "X_" alone.
CString LoginGuestUserId();
// Makes the guest the current user: guest id, empty token, empty nickname.
void LoginAsGuest();
