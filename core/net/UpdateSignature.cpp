/*
 * Checks that an update package ends in a valid Ed25519 signature. The package is read from its
 * end backwards: a closing magic, before it a four-byte signature length, before that the
 * signature, and everything in front is the signed payload. The key comes from a key file if there
 * is one, else from the built-in PEM text, and is parsed anew for each check. Every outcome is an
 * UpdateSignature value, which can be turned into fixed text.
 */
#include "core/net/UpdateSignature.h"

#include "core/base/AppPath.h"
#include "platform/win/kernel/FileSystem.h"
#include "platform/wqc/Buffer.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <cstring>
#include <memory>

// The publisher's key. Its private half is never in the source tree; the test kit signs with a
// key of its own, which a program folder trusts only when its key file says so.
const char kDefaultUpdateKeyPem[] = "-----BEGIN PUBLIC KEY-----\n"
                                    "MCowBQYDK2VwAyEAHWsNBjlNrbMtrMc+fTciKgKJhflBOHnDrZmUsLa1qrM=\n"
                                    "-----END PUBLIC KEY-----\n";

namespace
{

struct PkeyFree
{
    void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
};
struct MdCtxFree
{
    void operator()(EVP_MD_CTX* p) const { EVP_MD_CTX_free(p); }
};
struct BioFree
{
    void operator()(BIO* p) const { BIO_free(p); }
};

// An Ed25519 public key from PEM text; null for anything else.
std::unique_ptr<EVP_PKEY, PkeyFree> ReadKey(const CString& strPem)
{
    // The BIO reads the string's own memory without copying it, so strPem must outlive it.
    std::unique_ptr<BIO, BioFree> bio(BIO_new_mem_buf(strPem.GetString(), strPem.GetLength()));
    if (!bio)
        return nullptr;
    std::unique_ptr<EVP_PKEY, PkeyFree> key(
        PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr));
    // A well-formed PEM key of another algorithm is refused too, and the caller then reports
    // NoKey.
    if (!key || EVP_PKEY_get_id(key.get()) != EVP_PKEY_ED25519)
        return nullptr;
    return key;
}

} // namespace

// TRUE means only that some text was obtained; whether it is a usable key shows later, in ReadKey.
BOOL LoadUpdateKey(CString& strKeyPem)
{
    const CString strPath = GetUpdateKeyPath();
    if (GetFileAttributes(strPath) == INVALID_FILE_ATTRIBUTES)
    {
        strKeyPem = kDefaultUpdateKeyPem;
        return TRUE;
    }
    CBuffer file;
    // A key file that exists but cannot be read fails here instead of falling back to the built-in
    // key.
    if (!file.FileRead(strPath))
        return FALSE;
    strKeyPem = CString(reinterpret_cast<const char*>(file.GetBuffer()),
                        static_cast<int>(file.GetBufferLen()));
    return TRUE;
}

UpdateSignature VerifyUpdatePackage(const BYTE* pData, DWORD dwLength)
{
    CString strKey;
    if (!LoadUpdateKey(strKey))
        return UpdateSignature::NoKey;
    return VerifyUpdatePackage(pData, dwLength, strKey);
}

UpdateSignature VerifyUpdatePackage(const BYTE* pData, DWORD dwLength, const CString& strKeyPem)
{
    const std::unique_ptr<EVP_PKEY, PkeyFree> key = ReadKey(strKeyPem);
    if (!key)
        return UpdateSignature::NoKey;
    // The length test comes first, so that neither memcmp nor the size read below reaches before
    // the start of the buffer.
    if (pData == nullptr || dwLength < kUpdateSignatureMagicSize + 4 ||
        memcmp(pData + dwLength - kUpdateSignatureMagicSize, kUpdateSignatureMagic,
               kUpdateSignatureMagicSize) != 0)
        return UpdateSignature::Missing;
    // The length is little-endian whatever the host: bytes 40 00 00 00 (hex) give 64.
    const BYTE* pSize = pData + dwLength - kUpdateSignatureMagicSize - 4;
    const DWORD dwSignature = static_cast<DWORD>(pSize[0]) | static_cast<DWORD>(pSize[1]) << 8 |
                              static_cast<DWORD>(pSize[2]) << 16 |
                              static_cast<DWORD>(pSize[3]) << 24;
    // A payload of at least one byte must stand before the signature.
    if (dwSignature != kUpdateSignatureSize || dwLength <= kUpdateTrailerSize)
        return UpdateSignature::Malformed;
    const DWORD dwPayload = dwLength - kUpdateTrailerSize;

    std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx(EVP_MD_CTX_new());
    // Ed25519 hashes internally, so the digest type is null and the whole payload goes in one
    // call. Only a return of 1 counts; errors, which may be negative, end as Wrong, as does a
    // failed context allocation.
    const bool bGood =
        ctx && EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) == 1 &&
        EVP_DigestVerify(ctx.get(), pData + dwPayload, kUpdateSignatureSize, pData, dwPayload) == 1;
    return bGood ? UpdateSignature::Good : UpdateSignature::Wrong;
}

LPCSTR DescribeUpdateSignature(UpdateSignature result)
{
    switch (result)
    {
    case UpdateSignature::Good:
        return "signature good";
    case UpdateSignature::Missing:
        return "no signature";
    case UpdateSignature::Malformed:
        return "signature malformed";
    case UpdateSignature::Wrong:
        return "signature wrong";
    case UpdateSignature::NoKey:
        return "update key unusable";
    }
    // Reached only by a value outside the cases above.
    return "signature unknown";
}
