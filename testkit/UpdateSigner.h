#pragma once
// UpdateSigner: signs update packages the way the publisher does (docs/protocol.md, "The update
// package's signature"): the payload, its Ed25519 signature, the signature's length as u32 and
// the 8 bytes "PELVSIG1".
//
// TestKey() is the test kit's TEST KEY. Its private half is published with the source, so only
// a program folder made for tests may trust it: one whose "UpdateKey.pem" holds PublicKeyPem().
// The key the program ships is another one, and refuses what the test key signs.
#include <openssl/types.h>

#include <memory>
#include <string>

namespace testkit
{

class UpdateSigner
{
public:
    // The test kit's test key (the same key in every run).
    static UpdateSigner TestKey();
    // A fresh random key, for packages signed by someone else.
    static UpdateSigner NewKey();

    // The signed package: payload and trailer.
    std::string Sign(const std::string& payload) const;
    // The 64-byte Ed25519 signature of the payload.
    std::string Signature(const std::string& payload) const;
    // The public half as PEM text, for a program folder's "UpdateKey.pem".
    std::string PublicKeyPem() const;
    // The trailer that follows a payload: the signature bytes as given (of any length), their
    // length as u32 and the magic.
    static std::string Trailer(const std::string& signature);

private:
    explicit UpdateSigner(EVP_PKEY* key);

    std::shared_ptr<EVP_PKEY> m_key;
};

} // namespace testkit
