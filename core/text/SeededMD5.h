#pragma once
// MD5 (RFC 1321) whose four chaining words start from RFC 1321's values plus a multiple of a
// seed; seed 0 gives plain MD5. The broker list check uses it with SEEDED_MD5_BROKER_SEED.
#include "platform/win/base/WinDef.h"

// The seed of the broker list check (an integrity constant, the same in every writer and
// reader of the list).
constexpr UINT32 SEEDED_MD5_BROKER_SEED = 0x20130730;

struct SEEDED_MD5_CTX
{
    UINT32 count[2]; // bit count, low word first
    UINT32 state[4]; // chaining words
    BYTE buffer[64]; // input block
    BYTE digest[16]; // set by SeededMD5Final
};

void SeededMD5Init(UINT32 nSeed, SEEDED_MD5_CTX* pContext);
void SeededMD5Update(SEEDED_MD5_CTX* pContext, const BYTE* pData, UINT32 nLength);
void SeededMD5Final(SEEDED_MD5_CTX* pContext);
