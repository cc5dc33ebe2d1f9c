/*
 * Seals and opens byte blobs with AES-256-GCM under a key file that belongs to the user. Both
 * directions fetch the key through GetUserKey, build the same associated data from the header and
 * the optional entropy, run the cipher through OpenSSL, and hand the result over in LocalAlloc
 * memory. Only sealing may create the key; opening needs the one that is already there. The layout
 * of header, nonce, ciphertext and tag is computed separately in the two functions, so a change to
 * one must be matched in the other.
 */
#include "platform/win/kernel/DataProtection.h"

#include "platform/win/kernel/UserConfigFolder.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{

constexpr size_t kKeySize = 32;
// 12 bytes is the default GCM nonce length in OpenSSL, which is why no call sets the length;
// another size would need one in both directions.
constexpr size_t kNonceSize = 12;
constexpr size_t kTagSize = 16;
// Serves both as the blob's prefix and as the start of the associated data, so changing a byte
// makes blobs sealed earlier unreadable.
constexpr unsigned char kHeader[5] = {'P', 'V', 'D', 'P', 1};
constexpr DWORD kErrorInvalidData = 13; // ERROR_INVALID_DATA

// Lets one thread at a time read or create the key. The temporary name holds only the process id,
// so two threads creating the key together would collide on it.
std::mutex g_keyLock;

std::string KeyFilePath()
{
    return pelvar::UserConfigFolder() + "dataprotection.key";
}

bool ReadKey(int fd, std::vector<unsigned char>& key)
{
    // The checks go through the open descriptor, so they apply to the very file that is read, even
    // if the path is changed meanwhile. The size must be exactly 32 bytes.
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() ||
        (st.st_mode & 077) != 0 || st.st_size != static_cast<off_t>(kKeySize))
        return false;
    key.assign(kKeySize, 0);
    size_t done = 0;
    while (done < kKeySize)
    {
        // A read may return fewer bytes than asked for, so it is repeated from the current offset;
        // an early end of file counts as failure.
        ssize_t n = ::read(fd, key.data() + done, kKeySize - done);
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// The user's key; created when missing and bCreate is set.
bool GetUserKey(std::vector<unsigned char>& key, bool bCreate)
{
    std::lock_guard<std::mutex> lock(g_keyLock);
    const std::string path = KeyFilePath();
    // The second round serves the case where link failed because another process had just created
    // the key: the open then finds that file.
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd >= 0)
        {
            // A key file that exists but fails the checks ends the call here and is never
            // replaced, since a new key could not open what the old one sealed.
            bool ok = ReadKey(fd, key);
            ::close(fd);
            return ok;
        }
        // Only a missing file leads to creation; any other open error, such as a symbolic link
        // refused by O_NOFOLLOW, is final.
        if (errno != ENOENT || !bCreate || !pelvar::EnsureUserConfigFolder())
            return false;

        std::vector<unsigned char> fresh(kKeySize);
        if (RAND_bytes(fresh.data(), static_cast<int>(fresh.size())) != 1)
            return false;
        // Written under a temporary name and linked in place, so no reader ever sees half a
        // key; another process that got there first wins and its key is read.
        const std::string temp = path + "." + std::to_string(::getpid()) + ".tmp";
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0)
            return false;
        ::fchmod(fd, 0600);
        // The data is flushed before link gives it the final name. A short write counts as failure
        // and is not continued.
        bool ok = ::write(fd, fresh.data(), fresh.size()) == static_cast<ssize_t>(fresh.size()) &&
                  ::fsync(fd) == 0;
        ok = ::close(fd) == 0 && ok;
        // Unlike rename, link fails when the target exists, so a key that another process has put
        // there is not overwritten.
        if (ok && ::link(temp.c_str(), path.c_str()) == 0)
        {
            ::unlink(temp.c_str());
            key = fresh;
            return true;
        }
        ::unlink(temp.c_str());
        if (!ok)
            return false;
    }
    return false;
}

bool SetOutput(DATA_BLOB* pDataOut, const std::vector<unsigned char>& bytes)
{
    // The output blob is filled in only after the allocation has succeeded, so on failure the
    // caller's structure keeps its old values.
    BYTE* p = static_cast<BYTE*>(LocalAlloc(LMEM_FIXED, bytes.size()));
    if (p == nullptr)
        return false;
    if (!bytes.empty())
        std::memcpy(p, bytes.data(), bytes.size());
    pDataOut->pbData = p;
    pDataOut->cbData = static_cast<DWORD>(bytes.size());
    return true;
}

struct CtxDeleter
{
    void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};

// Builds the header followed by the entropy bytes: 3 bytes of entropy give 8 in all. Missing and
// empty entropy both give the 5 header bytes alone, so they are interchangeable when opening.
std::vector<unsigned char> AssociatedData(const DATA_BLOB* pEntropy)
{
    const size_t extra = pEntropy != nullptr && pEntropy->pbData != nullptr ? pEntropy->cbData : 0;
    std::vector<unsigned char> aad(sizeof(kHeader) + extra);
    std::memcpy(aad.data(), kHeader, sizeof(kHeader));
    if (extra > 0)
        std::memcpy(aad.data() + sizeof(kHeader), pEntropy->pbData, extra);
    return aad;
}

} // namespace

BOOL CryptProtectData(DATA_BLOB* pDataIn, LPCWSTR, DATA_BLOB* pOptionalEntropy, LPVOID, LPVOID,
                      DWORD, DATA_BLOB* pDataOut)
{
    if (pDataIn == nullptr || pDataOut == nullptr || (pDataIn->cbData && !pDataIn->pbData))
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::vector<unsigned char> key;
    if (!GetUserKey(key, true))
    {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    std::vector<unsigned char> out(kHeader, kHeader + sizeof(kHeader));
    // The fixed overhead is 5 + 12 + 16 = 33 bytes, so 10 bytes of input become a blob of 43. The
    // pointers below are taken after this resize because it may move the buffer.
    out.resize(sizeof(kHeader) + kNonceSize + pDataIn->cbData + kTagSize);
    unsigned char* nonce = out.data() + sizeof(kHeader);
    unsigned char* cipher = nonce + kNonceSize;
    if (RAND_bytes(nonce, static_cast<int>(kNonceSize)) != 1)
        return FALSE;

    std::unique_ptr<EVP_CIPHER_CTX, CtxDeleter> ctx(EVP_CIPHER_CTX_new());
    const std::vector<unsigned char> aad = AssociatedData(pOptionalEntropy);
    int len = 0;
    // Counts ciphertext bytes only. The associated-data call also writes len, so for empty input
    // total has to stay 0 and not take that value.
    int total = 0;
    bool ok =
        ctx && EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key.data(), nonce) == 1 &&
        EVP_EncryptUpdate(ctx.get(), nullptr, &len, aad.data(), static_cast<int>(aad.size())) == 1;
    if (ok && pDataIn->cbData > 0)
    {
        ok = EVP_EncryptUpdate(ctx.get(), cipher, &len, pDataIn->pbData,
                               static_cast<int>(pDataIn->cbData)) == 1;
        total = len;
    }
    // GCM ciphertext is as long as its plaintext, so the tag goes right after cbData bytes. It can
    // be read only once the final call has succeeded.
    ok = ok && EVP_EncryptFinal_ex(ctx.get(), cipher + total, &len) == 1 &&
         EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, static_cast<int>(kTagSize),
                             cipher + pDataIn->cbData) == 1;
    OPENSSL_cleanse(key.data(), key.size());
    if (!ok || !SetOutput(pDataOut, out))
        return FALSE;
    return TRUE;
}

BOOL CryptUnprotectData(DATA_BLOB* pDataIn, LPWSTR* ppszDataDescr, DATA_BLOB* pOptionalEntropy,
                        LPVOID, LPVOID, DWORD, DATA_BLOB* pDataOut)
{
    // Cleared before any check, so the caller finds null here on failure too; a sealed blob
    // carries no description.
    if (ppszDataDescr != nullptr)
        *ppszDataDescr = nullptr;
    if (pDataIn == nullptr || pDataOut == nullptr || pDataIn->pbData == nullptr)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const size_t size = pDataIn->cbData;
    const unsigned char* in = pDataIn->pbData;
    // The smallest valid blob is 33 bytes, which is sealed empty input. This check also keeps the
    // subtraction for cipherSize from wrapping below zero.
    if (size < sizeof(kHeader) + kNonceSize + kTagSize ||
        std::memcmp(in, kHeader, sizeof(kHeader)) != 0)
    {
        SetLastError(kErrorInvalidData);
        return FALSE;
    }
    std::vector<unsigned char> key;
    // No key is created here: a fresh one could not open existing data, so a missing key is
    // reported as invalid data.
    if (!GetUserKey(key, false))
    {
        SetLastError(kErrorInvalidData);
        return FALSE;
    }
    const unsigned char* nonce = in + sizeof(kHeader);
    const unsigned char* cipher = nonce + kNonceSize;
    const size_t cipherSize = size - sizeof(kHeader) - kNonceSize - kTagSize;
    // Copied because the control call that sets the tag takes a non-const pointer, while the input
    // is read as const.
    std::vector<unsigned char> tag(cipher + cipherSize, cipher + cipherSize + kTagSize);
    // The extra byte keeps the buffer non-empty when there is no ciphertext; it is cut off again
    // before output.
    std::vector<unsigned char> plain(cipherSize + 1);

    std::unique_ptr<EVP_CIPHER_CTX, CtxDeleter> ctx(EVP_CIPHER_CTX_new());
    const std::vector<unsigned char> aad = AssociatedData(pOptionalEntropy);
    int len = 0;
    int total = 0;
    bool ok =
        ctx && EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key.data(), nonce) == 1 &&
        EVP_DecryptUpdate(ctx.get(), nullptr, &len, aad.data(), static_cast<int>(aad.size())) == 1;
    if (ok && cipherSize > 0)
    {
        ok = EVP_DecryptUpdate(ctx.get(), plain.data(), &len, cipher,
                               static_cast<int>(cipherSize)) == 1;
        total = len;
    }
    // The expected tag must be set before the final call, which compares it. A wrong key, other
    // entropy or an altered byte shows up only there.
    ok = ok &&
         EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, static_cast<int>(kTagSize),
                             tag.data()) == 1 &&
         EVP_DecryptFinal_ex(ctx.get(), plain.data() + total, &len) == 1;
    OPENSSL_cleanse(key.data(), key.size());
    if (!ok)
    {
        // The plaintext was written before the tag was checked, so after a failure it is wiped and
        // never handed out.
        OPENSSL_cleanse(plain.data(), plain.size());
        SetLastError(kErrorInvalidData);
        return FALSE;
    }
    plain.resize(cipherSize);
    bool set = SetOutput(pDataOut, plain);
    OPENSSL_cleanse(plain.data(), plain.size());
    return set ? TRUE : FALSE;
}
