/*
 * Checks which verdict VerifyUpdatePackage gives on packages that the test kit signs, whole,
 * damaged or signed by another key, and where the verifying key comes from. A package is a payload
 * followed by a 76-byte trailer. The plain tests hand the key in as PEM text, while the fixture
 * leaves it out so that the code under test looks it up itself. The fixture's test changes one key
 * file step by step, so its checks depend on their order.
 */
#include "core/net/UpdateSignature.h"
#include "testkit/UpdateSigner.h"
#include "tests/core/CoreTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using testkit::UpdateSigner;

namespace
{

// Lends the string's own bytes without a copy, so the pointer holds only while the string lives
// and is not changed.
const BYTE* Bytes(const std::string& s)
{
    return reinterpret_cast<const BYTE*>(s.data());
}

UpdateSignature Verify(const std::string& package, const std::string& keyPem)
{
    return VerifyUpdatePackage(Bytes(package), static_cast<DWORD>(package.size()),
                               CString(keyPem.c_str()));
}

// A P-256 key: a good public key of the wrong kind.
const char kEcKeyPem[] = "-----BEGIN PUBLIC KEY-----\n"
                         "MFkwEwYHKoZIzj0CAQYIKoZIzj0DAQcDQgAEc5xF4yO5sjZ/rfUkLuwSarZBLpL6\n"
                         "hphIR+ub9geCEBVlUwIaxui21QpgtD6qPbl0SDiSqkNfmVamYWd3F5UviA==\n"
                         "-----END PUBLIC KEY-----\n";

} // namespace

// The trailer written byte by byte from the format: signature, u32 64 little-endian, magic.
TEST(UpdateSignatureTest, TrailerWrittenByHandFromTheFormatVerifies)
{
    const UpdateSigner signer = UpdateSigner::TestKey();
    const std::string payload = "ELF\x01 payload";
    // The count of 4 is needed: without it the string would end at the first zero byte and the
    // length field would shrink to the single byte 0x40.
    const std::string package =
        payload + signer.Signature(payload) + std::string("\x40\x00\x00\x00", 4) + "PELVSIG1";
    EXPECT_EQ(UpdateSignature::Good, Verify(package, signer.PublicKeyPem()));
    // 64 signature bytes, 4 length bytes and 8 magic bytes make the 76 that are not payload.
    EXPECT_EQ(package.size() - 76, UpdatePayloadLength(static_cast<DWORD>(package.size())));
    // The payload is signed a second time here. The comparison can hold because Ed25519 is
    // deterministic: the same key and message give the same 64 bytes.
    EXPECT_EQ(package, signer.Sign(payload)) << "the test kit writes the same trailer";
}

TEST(UpdateSignatureTest, EveryDamageHasItsReason)
{
    const UpdateSigner signer = UpdateSigner::TestKey();
    const std::string key = signer.PublicKeyPem();
    const std::string payload(1000, 'p');
    const std::string signature = signer.Signature(payload);
    std::string flipped = signature;
    flipped[63] = static_cast<char>(flipped[63] ^ 0x80);
    std::string altered = signer.Sign(payload);
    altered[0] = 'q';
    std::string hugeLength = signer.Sign(payload);
    // The length field starts 12 bytes before the end, 4 for itself and 8 for the magic behind it.
    hugeLength.replace(hugeLength.size() - 12, 4, "\xFF\xFF\xFF\xFF");

    // Missing means the closing magic is not there, Malformed that the magic is there but the
    // length or the payload cannot be right, Wrong that the shape fits but the signature does not.
    // With 24 signature bytes cut and the length still 64, the signature is read from 24 bytes
    // inside the payload. The shape still fits, so the verdict is Wrong.
    const struct
    {
        const char* name;
        std::string package;
        UpdateSignature expected;
    } cases[] = {
        {"good", signer.Sign(payload), UpdateSignature::Good},
        {"one-byte payload", signer.Sign("x"), UpdateSignature::Good},
        {"empty", "", UpdateSignature::Missing},
        {"shorter than the magic", "PELVSIG", UpdateSignature::Missing},
        {"payload alone", payload, UpdateSignature::Missing},
        {"last byte cut", signer.Sign(payload).substr(0, payload.size() + 75),
         UpdateSignature::Missing},
        {"signature cut short", payload + UpdateSigner::Trailer(signature.substr(0, 63)),
         UpdateSignature::Malformed},
        {"signature too long", payload + UpdateSigner::Trailer(signature + "x"),
         UpdateSignature::Malformed},
        {"length beyond the file", hugeLength, UpdateSignature::Malformed},
        {"trailer without payload", UpdateSigner::Trailer(signer.Signature("")),
         UpdateSignature::Malformed},
        {"signature bytes cut, length kept",
         payload + signature.substr(0, 40) + std::string("\x40\x00\x00\x00", 4) + "PELVSIG1",
         UpdateSignature::Wrong},
        {"one bit of the signature", payload + UpdateSigner::Trailer(flipped),
         UpdateSignature::Wrong},
        {"payload altered after signing", altered, UpdateSignature::Wrong},
        {"another key", UpdateSigner::NewKey().Sign(payload), UpdateSignature::Wrong},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, Verify(c.package, key)) << c.name;
}

TEST(UpdateSignatureTest, OnlyAnEd25519PublicKeyIsAKey)
{
    // The package is properly signed, so NoKey can come only from the key text.
    const std::string package = UpdateSigner::TestKey().Sign("payload");
    for (const std::string& key : std::vector<std::string>{
             "", "not a key", kEcKeyPem, UpdateSigner::TestKey().PublicKeyPem().substr(0, 40)})
        EXPECT_EQ(UpdateSignature::NoKey, Verify(package, key)) << key;
}

// The key is a setting: the program folder's "UpdateKey.pem", else the built-in key.
class UpdateKeySettingTest : public coretest::ProgramFolderTest
{
protected:
    UpdateSignature VerifyHere(const std::string& package)
    {
        return VerifyUpdatePackage(Bytes(package), static_cast<DWORD>(package.size()));
    }
};

TEST_F(UpdateKeySettingTest, TheKeyFileDecidesAndTheBuiltInKeyIsTheDefault)
{
    const UpdateSigner testKey = UpdateSigner::TestKey();
    const std::string package = testKey.Sign("payload");

    // No key file: the built-in key, which is not the test kit's.
    CString strKey;
    ASSERT_TRUE(LoadUpdateKey(strKey));
    EXPECT_EQ(CString(kDefaultUpdateKeyPem), strKey);
    // If the two keys were equal, the Wrong expected next could not come about.
    EXPECT_NE(testKey.PublicKeyPem(), kDefaultUpdateKeyPem);
    EXPECT_EQ(UpdateSignature::Wrong, VerifyHere(package));

    testsupport::WriteFileBytes(AppFile("UpdateKey.pem"), testKey.PublicKeyPem());
    EXPECT_EQ(UpdateSignature::Good, VerifyHere(package));

    // A key file that holds no usable key lets nothing pass; it does not fall back.
    testsupport::WriteFileBytes(AppFile("UpdateKey.pem"), kEcKeyPem);
    // NoKey tells the two behaviours apart: a fallback to the built-in key would give Wrong, as it
    // did before the file was written.
    EXPECT_EQ(UpdateSignature::NoKey, VerifyHere(package));
    std::filesystem::remove(AppFile("UpdateKey.pem"));
    // A folder under the key file's name exists but cannot be read as a file. That counts as a
    // failed load and not as an absent file, which would have brought the built-in key.
    std::filesystem::create_directory(AppFile("UpdateKey.pem"));
    EXPECT_FALSE(LoadUpdateKey(strKey));
    EXPECT_EQ(UpdateSignature::NoKey, VerifyHere(package));
}

TEST(UpdateSignatureTest, TheProgramFolderShipsTheBuiltInKey)
{
    // Compared byte for byte, so a changed line ending in the shipped file fails too.
    EXPECT_EQ(std::string(kDefaultUpdateKeyPem),
              testsupport::ReadFileBytes(std::string(PELVAR_PROGRAM_DIR) + "UpdateKey.pem"));
    EXPECT_NE(UpdateSignature::NoKey,
              VerifyUpdatePackage(Bytes("x"), 1, CString(kDefaultUpdateKeyPem)));
}
