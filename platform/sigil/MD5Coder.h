#pragma once
// MD5 digests (RFC 1321) of byte strings.
#include "platform/win/WinDef.h"

#include <cstddef>

class CMD5Coder
{
public:
    // The 16-byte digest of nLen bytes at pData.
    static void EncodeMD5Raw(const void* pData, size_t nLen, BYTE digest[16]);
    // The digest as 32 lower-case hexadecimal digits plus a terminating zero.
    static void EncodeMD5Hex(const void* pData, size_t nLen, char hex[33]);
};
