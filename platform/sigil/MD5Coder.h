#pragma once
// MD5 digests (RFC 1321) of byte strings.
#include "platform/win/base/String.h"
#include "platform/win/base/WinDef.h"

#include <cstddef>

class CMD5Coder
{
public:
    // The 16-byte digest of nLen bytes at pData.
    static void EncodeMD5Raw(const void* pData, size_t nLen, BYTE digest[16]);
    // The digest as 32 lower-case hexadecimal digits plus a terminating zero.
    static void EncodeMD5Hex(const void* pData, size_t nLen, char hex[33]);
    // The digest of the bytes (or of the text's bytes) as 32 lower-case hexadecimal digits.
    static CString EncodeMD5(const void* pData, size_t nLen);
    static CString EncodeMD5(const CString& text)
    {
        return EncodeMD5(text.GetString(), text.GetLength());
    }
    // The 16-byte digest of the text's bytes.
    static void EncodeMD5Raw(const CString& text, BYTE digest[16])
    {
        EncodeMD5Raw(text.GetString(), static_cast<size_t>(text.GetLength()), digest);
    }
};
