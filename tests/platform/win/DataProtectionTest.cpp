/*
 * Checks that CryptProtectData and CryptUnprotectData restore what was sealed and refuse damaged
 * data, wrong entropy or a key file open to others. The fixture points the user config folder,
 * where the key file is kept, at a temporary directory, so each test works with a key of its own.
 * Protect and Unprotect carry std::string values into and out of the DATA_BLOB calls and return
 * false when a call fails.
 */
#include "platform/win/kernel/DataProtection.h"
#include "platform/win/kernel/UserConfigFolder.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>

namespace
{

class DataProtectionTest : public ::testing::Test
{
protected:
    DataProtectionTest() { pelvar::SetUserConfigFolderOverride(m_config.str()); }
    // This body runs before m_config is destroyed, so the override stops naming the directory
    // while it still exists.
    ~DataProtectionTest() override { pelvar::SetUserConfigFolderOverride(""); }

    // The call allocates the output buffer, which is copied and then released with LocalFree. On
    // failure sealed keeps its old value.
    static bool Protect(const std::string& plain, std::string& sealed, DATA_BLOB* entropy = nullptr)
    {
        DATA_BLOB in{static_cast<DWORD>(plain.size()),
                     reinterpret_cast<BYTE*>(const_cast<char*>(plain.data()))};
        DATA_BLOB out{0, nullptr};
        if (!CryptProtectData(&in, nullptr, entropy, nullptr, nullptr, 0, &out))
            return false;
        sealed.assign(reinterpret_cast<char*>(out.pbData), out.cbData);
        LocalFree(out.pbData);
        return true;
    }
    static bool Unprotect(const std::string& sealed, std::string& plain,
                          DATA_BLOB* entropy = nullptr)
    {
        DATA_BLOB in{static_cast<DWORD>(sealed.size()),
                     reinterpret_cast<BYTE*>(const_cast<char*>(sealed.data()))};
        DATA_BLOB out{0, nullptr};
        if (!CryptUnprotectData(&in, nullptr, entropy, nullptr, nullptr, 0, &out))
            return false;
        plain.assign(reinterpret_cast<char*>(out.pbData), out.cbData);
        LocalFree(out.pbData);
        return true;
    }

    testsupport::TempDir m_config;
};

TEST_F(DataProtectionTest, RoundTripWithAPrivateKey)
{
    // Taking sizeof less 1 as the length keeps the zero byte inside the text and drops only the
    // terminator.
    for (const std::string& plain : {std::string(), std::string("a"),
                                     std::string("密码 and \0 bytes", sizeof("密码 and \0 bytes") - 1), std::string(5000, 'x')})
    {
        std::string sealed, back;
        ASSERT_TRUE(Protect(plain, sealed));
        // A very short text could turn up among the sealed bytes by chance, so only longer ones
        // are searched for.
        if (plain.size() > 3)
        {
            EXPECT_EQ(sealed.find(plain), std::string::npos);
        }
        ASSERT_TRUE(Unprotect(sealed, back));
        EXPECT_EQ(back, plain);
    }
    struct stat st;
    ASSERT_EQ(stat((m_config.path() / "dataprotection.key").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(st.st_size, 32);
}

TEST_F(DataProtectionTest, DamagedOrForeignDataIsRefused)
{
    std::string sealed, back;
    ASSERT_TRUE(Protect("secret", sealed));
    // Flips the lowest bit of every fifth byte, one byte at a time, to sample the whole length of
    // the seal.
    for (size_t i = 0; i < sealed.size(); i += 5)
    {
        std::string damaged = sealed;
        damaged[i] ^= 0x01;
        EXPECT_FALSE(Unprotect(damaged, back)) << i;
    }
    EXPECT_FALSE(Unprotect(sealed.substr(0, sealed.size() - 1), back));
    EXPECT_FALSE(Unprotect("", back));
    EXPECT_FALSE(Unprotect("plain text password", back));

    // Entropy is part of the seal.
    BYTE salt[] = {1, 2, 3};
    DATA_BLOB entropy{3, salt};
    ASSERT_TRUE(Protect("secret", sealed, &entropy));
    EXPECT_TRUE(Unprotect(sealed, back, &entropy));
    EXPECT_FALSE(Unprotect(sealed, back));
}

TEST_F(DataProtectionTest, KeyReadableByOthersIsNotUsed)
{
    std::string sealed, back;
    ASSERT_TRUE(Protect("secret", sealed));
    const auto key = m_config.path() / "dataprotection.key";
    // Group and others may now read the key, so both directions must fail. Restoring 0600 is
    // enough to make sealing work again.
    ASSERT_EQ(chmod(key.c_str(), 0644), 0);
    EXPECT_FALSE(Unprotect(sealed, back));
    EXPECT_FALSE(Protect("other", sealed));
    ASSERT_EQ(chmod(key.c_str(), 0600), 0);
    EXPECT_TRUE(Protect("other", sealed));

    // Another user's folder holds another key.
    testsupport::TempDir other;
    pelvar::SetUserConfigFolderOverride(other.str());
    EXPECT_FALSE(Unprotect(sealed, back));
}

} // namespace
