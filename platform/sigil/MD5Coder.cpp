/*
 * Computes MD5 digests through OpenSSL's EVP interface; the hexadecimal forms build on the raw
 * one, which throws std::runtime_error when the digest fails.
 */
#include "platform/sigil/MD5Coder.h"

#include <openssl/evp.h>

#include <stdexcept>

void CMD5Coder::EncodeMD5Raw(const void* pData, size_t nLen, BYTE digest[16])
{
    // A null pData is hashed as zero bytes, whatever nLen says.
    static const unsigned char empty = 0;
    unsigned int outLen = 0;
    if (!EVP_Digest(pData ? pData : &empty, pData ? nLen : 0, digest, &outLen, EVP_md5(),
                    nullptr) ||
        outLen != 16)
        throw std::runtime_error("MD5 digest failed");
}

void CMD5Coder::EncodeMD5Hex(const void* pData, size_t nLen, char hex[33])
{
    static const char digits[] = "0123456789abcdef";
    BYTE digest[16];
    EncodeMD5Raw(pData, nLen, digest);
    for (int i = 0; i < 16; ++i)
    {
        // High half first: byte 0xA7 gives 'a', then '7'.
        hex[2 * i] = digits[digest[i] >> 4];
        hex[2 * i + 1] = digits[digest[i] & 15];
    }
    hex[32] = 0;
}

CString CMD5Coder::EncodeMD5(const void* pData, size_t nLen)
{
    char hex[33];
    EncodeMD5Hex(pData, nLen, hex);
    return CString(hex);
}
