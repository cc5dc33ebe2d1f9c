#pragma once
// The data-protection functions of the current user: CryptProtectData seals bytes so that only
// this user's account can open them again, CryptUnprotectData opens them.
//
// Sealing is AES-256-GCM with a random 96-bit nonce under a 256-bit key kept in the user's
// configuration folder ("dataprotection.key", created on first use, mode 0600, refused when
// another account owns it or others may read it). Output: "PVDP", a version byte (1), the
// nonce, the ciphertext and the 16-byte tag; the optional entropy is bound in as associated
// data. Output memory is freed with LocalFree.
#include "platform/win/kernel/LocalMemory.h"
#include "platform/win/base/WinDef.h"

typedef struct _CRYPTOAPI_BLOB
{
    DWORD cbData;
    BYTE* pbData;
} DATA_BLOB, *PDATA_BLOB;

#define CRYPTPROTECT_UI_FORBIDDEN 0x1
#define CRYPTPROTECT_LOCAL_MACHINE 0x4

BOOL CryptProtectData(DATA_BLOB* pDataIn, LPCWSTR szDataDescr, DATA_BLOB* pOptionalEntropy,
                      LPVOID pvReserved, LPVOID pPromptStruct, DWORD dwFlags, DATA_BLOB* pDataOut);
BOOL CryptUnprotectData(DATA_BLOB* pDataIn, LPWSTR* ppszDataDescr, DATA_BLOB* pOptionalEntropy,
                        LPVOID pvReserved, LPVOID pPromptStruct, DWORD dwFlags,
                        DATA_BLOB* pDataOut);
