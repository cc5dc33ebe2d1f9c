#include "testkit/UpdateSigner.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <stdexcept>

namespace testkit
{

namespace
{

// TEST KEY ONLY. Published with the source: whoever reads this can sign "updates" with it.
// It signs the test kit's packages and nothing else; no shipped program folder trusts it.
const char kTestPrivateKeyPem[] =
    "-----BEGIN PRIVATE KEY-----\n"
    "MC4CAQAwBQYDK2VwBCIEIJmWLxu0243dj8DmjSztz06dUbscQYBP9cbqxvBmRO+V\n"
    "-----END PRIVATE KEY-----\n";

struct BioFree
{
    void operator()(BIO* p) const { BIO_free(p); }
};
struct MdCtxFree
{
    void operator()(EVP_MD_CTX* p) const { EVP_MD_CTX_free(p); }
};
struct PkeyCtxFree
{
    void operator()(EVP_PKEY_CTX* p) const { EVP_PKEY_CTX_free(p); }
};

} // namespace

UpdateSigner::UpdateSigner(EVP_PKEY* key) : m_key(key, EVP_PKEY_free)
{
    if (!m_key)
        throw std::runtime_error("UpdateSigner: no key");
}

UpdateSigner UpdateSigner::TestKey()
{
    std::unique_ptr<BIO, BioFree> bio(
        BIO_new_mem_buf(kTestPrivateKeyPem, static_cast<int>(sizeof(kTestPrivateKeyPem) - 1)));
    return UpdateSigner(bio ? PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr)
                            : nullptr);
}

UpdateSigner UpdateSigner::NewKey()
{
    std::unique_ptr<EVP_PKEY_CTX, PkeyCtxFree> ctx(EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr));
    EVP_PKEY* key = nullptr;
    if (!ctx || EVP_PKEY_keygen_init(ctx.get()) != 1 || EVP_PKEY_keygen(ctx.get(), &key) != 1)
        key = nullptr;
    return UpdateSigner(key);
}

std::string UpdateSigner::Signature(const std::string& payload) const
{
    std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx(EVP_MD_CTX_new());
    std::string signature(64, '\0');
    size_t length = signature.size();
    if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, m_key.get()) != 1 ||
        EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char*>(signature.data()), &length,
                       reinterpret_cast<const unsigned char*>(payload.data()),
                       payload.size()) != 1 ||
        length != signature.size())
        throw std::runtime_error("UpdateSigner: signing failed");
    return signature;
}

std::string UpdateSigner::Sign(const std::string& payload) const
{
    return payload + Trailer(Signature(payload));
}

std::string UpdateSigner::Trailer(const std::string& signature)
{
    std::string trailer = signature;
    const auto n = static_cast<uint32_t>(signature.size());
    for (int shift = 0; shift < 32; shift += 8)
        trailer.push_back(static_cast<char>((n >> shift) & 0xFF));
    trailer += "PELVSIG1";
    return trailer;
}

std::string UpdateSigner::PublicKeyPem() const
{
    std::unique_ptr<BIO, BioFree> bio(BIO_new(BIO_s_mem()));
    if (!bio || PEM_write_bio_PUBKEY(bio.get(), m_key.get()) != 1)
        throw std::runtime_error("UpdateSigner: no public key");
    char* text = nullptr;
    const long length = BIO_get_mem_data(bio.get(), &text);
    return std::string(text, static_cast<size_t>(length));
}

} // namespace testkit
