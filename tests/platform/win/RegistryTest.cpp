/*
 * Runs the registry functions against a store kept as REGEDIT4 text in registry.reg below the user
 * configuration folder. The fixture points that folder at a temporary one, so a test can write the
 * file by hand before opening a key, or read its bytes after a change. Handles come from creating
 * or opening a key and have to be closed. Between them the tests cover the round trip through the
 * file, tolerant reading of hand-written text, and errors for missing keys, short buffers and
 * handles that are not open.
 */
#include "platform/win/kernel/Registry.h"
#include "platform/win/kernel/UserConfigFolder.h"
#include "tests/support/TestSupport.h"

#include <cstring>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace
{

class RegistryTest : public ::testing::Test
{
protected:
    // m_config is built before this body runs and destroyed after the destructor's body, so the
    // override never names a folder that is already gone while a test runs.
    RegistryTest() { pelvar::SetUserConfigFolderOverride(m_config.str()); }
    ~RegistryTest() override { pelvar::SetUserConfigFolderOverride(""); }

    std::string File() const
    {
        return testsupport::ReadFileBytes(m_config.path() / "registry.reg");
    }
    void Write(const std::string& text) const
    {
        testsupport::WriteFileBytes(m_config.path() / "registry.reg", text);
    }
    static DWORD QueryDword(HKEY hKey, const char* name, LONG& result)
    {
        DWORD type = 0, value = 0, size = sizeof(value);
        result =
            RegQueryValueEx(hKey, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
        // A value of another type is reported as -1, which none of the expected codes equals.
        // Callers must check result, since a failed query also returns a number.
        if (result == ERROR_SUCCESS && type != REG_DWORD)
            result = -1;
        return value;
    }
    static std::string QueryString(HKEY hKey, const char* name, LONG& result)
    {
        DWORD type = 0, size = 0;
        // The first call passes no buffer and only learns the size; the second fetches that many
        // bytes.
        result = RegQueryValueEx(hKey, name, nullptr, &type, nullptr, &size);
        if (result != ERROR_SUCCESS)
            return {};
        std::string data(size, '\0');
        result = RegQueryValueEx(hKey, name, nullptr, &type, reinterpret_cast<BYTE*>(data.data()),
                                 &size);
        if (type != REG_SZ || size == 0)
            result = -1;
        // The stored size counts the terminating NUL, which is dropped so that the result compares
        // with an ordinary string.
        data.resize(size ? size - 1 : 0);
        return data;
    }

    testsupport::TempDir m_config;
};

TEST_F(RegistryTest, ValuesWrittenAreReadBackByAnotherHandle)
{
    HKEY hKey = nullptr;
    DWORD disposition = 0;
    // One call creates the whole chain of keys; the parents are opened on their own further down.
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\ubPelvar\\Stock\\Socket", 0, nullptr, 0,
                             KEY_ALL_ACCESS, nullptr, &hKey, &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, static_cast<DWORD>(REG_CREATED_NEW_KEY));
    DWORD port = 1080;
    // The backslash and the quotes have a meaning in the file format, so this name survives only
    // if they are escaped when written and restored when read.
    const char name[] = "王五\\\"q\"";
    ASSERT_EQ(RegSetValueEx(hKey, "ProxyPort", 0, REG_DWORD, reinterpret_cast<BYTE*>(&port), 4),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueEx(hKey, "ProxyName", 0, REG_SZ, reinterpret_cast<const BYTE*>(name),
                            sizeof(name)),
              ERROR_SUCCESS);
    ASSERT_EQ(RegCloseKey(hKey), ERROR_SUCCESS);
    // The handle was closed a line earlier, so it must be recognised as no longer valid.
    EXPECT_EQ(RegCloseKey(hKey), ERROR_INVALID_HANDLE);

    struct stat st;
    ASSERT_EQ(stat((m_config.path() / "registry.reg").c_str(), &st), 0);
    // Only the owner may read or write the file; group and others get no access.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // Key and value names compare without regard to case.
    ASSERT_EQ(
        RegOpenKeyEx(HKEY_CURRENT_USER, "software\\UBPELVAR\\stock\\socket", 0, KEY_READ, &hKey),
        ERROR_SUCCESS);
    LONG result = 0;
    EXPECT_EQ(QueryDword(hKey, "proxyport", result), 1080u);
    EXPECT_EQ(result, ERROR_SUCCESS);
    EXPECT_EQ(QueryString(hKey, "ProxyName", result), std::string(name));
    EXPECT_EQ(result, ERROR_SUCCESS);
    QueryDword(hKey, "Missing", result);
    EXPECT_EQ(result, ERROR_FILE_NOT_FOUND);

    // A buffer too small gets the size needed.
    char small[2];
    DWORD size = sizeof(small), type = 0;
    EXPECT_EQ(
        RegQueryValueEx(hKey, "ProxyName", nullptr, &type, reinterpret_cast<BYTE*>(small), &size),
        ERROR_MORE_DATA);
    // The size is that of the whole value with its NUL, so a caller can allocate exactly this much
    // and ask again.
    EXPECT_EQ(size, sizeof(name));
    RegCloseKey(hKey);

    // Parents of a listed key exist; unrelated keys do not.
    EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\ubPelvar", 0, KEY_READ, &hKey),
              ERROR_SUCCESS);
    RegCloseKey(hKey);
    EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Other", 0, KEY_READ, &hKey),
              ERROR_FILE_NOT_FOUND);
    // "ubPel" is only the beginning of an existing name. Keys must match by whole components, not
    // by prefix.
    EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\ubPel", 0, KEY_READ, &hKey),
              ERROR_FILE_NOT_FOUND);
}

TEST_F(RegistryTest, HandWrittenExportIsRead)
{
    // Besides plain values the text has a hex list continued over two lines, a line that is no
    // entry, a number that cannot be parsed, a deletion header with a value below it, and a last
    // line with a bare '\n'. A bad line costs only itself: the key and its other values stay
    // readable.
    Write("REGEDIT4\r\n"
          "; exported by hand\r\n"
          "\r\n"
          "[HKEY_CURRENT_USER\\Software\\ubPelvar\\Stock\\System]\r\n"
          "\"SID\"=dword:0000001f\r\n"
          "\"Path\"=\"C:\\\\Program Files\\\\乗\"\r\n"
          "\"Blob\"=hex:01,02,\\\r\n"
          "  03,ff\r\n"
          "@=\"default\"\r\n"
          "garbage line\r\n"
          "\"Bad\"=dword:xyz\r\n"
          "[-HKEY_CURRENT_USER\\Software\\Gone]\r\n"
          "\"Orphan\"=dword:00000001\n");
    HKEY hKey = nullptr;
    ASSERT_EQ(
        RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\ubPelvar\\Stock\\System", 0, KEY_READ, &hKey),
        ERROR_SUCCESS);
    LONG result = 0;
    EXPECT_EQ(QueryDword(hKey, "SID", result), 31u);
    // The Chinese character's second byte is 0x5C and stays part of it.
    EXPECT_EQ(QueryString(hKey, "Path", result), "C:\\Program Files\\乗");
    EXPECT_EQ(QueryString(hKey, "", result), "default");
    BYTE blob[8] = {0};
    DWORD size = sizeof(blob), type = 0;
    ASSERT_EQ(RegQueryValueEx(hKey, "Blob", nullptr, &type, blob, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, static_cast<DWORD>(REG_BINARY));
    ASSERT_EQ(size, 4u);
    // The fourth byte stands on the continued line, so it proves that both lines were joined.
    EXPECT_EQ(blob[3], 0xFF);
    QueryDword(hKey, "Bad", result);
    EXPECT_EQ(result, ERROR_FILE_NOT_FOUND);
    RegCloseKey(hKey);
    EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Gone", 0, KEY_READ, &hKey),
              ERROR_FILE_NOT_FOUND);
}

TEST_F(RegistryTest, RewriteKeepsOtherValuesAndDeletesOne)
{
    Write("REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\A]\r\n\"x\"=dword:00000001\r\n"
          "\"y\"=\"why\"\r\n");
    HKEY hKey = nullptr;
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\A", 0, KEY_ALL_ACCESS, &hKey),
              ERROR_SUCCESS);
    DWORD two = 2;
    // "X" finds the existing "x" and changes it from 1 to 2; the file keeps its own spelling, as
    // the final comparison shows.
    ASSERT_EQ(RegSetValueEx(hKey, "X", 0, REG_DWORD, reinterpret_cast<BYTE*>(&two), 4),
              ERROR_SUCCESS);
    // A REG_DWORD must be 4 bytes long. The refused value must not appear in the file either.
    EXPECT_EQ(RegSetValueEx(hKey, "bad", 0, REG_DWORD, reinterpret_cast<BYTE*>(&two), 2),
              ERROR_INVALID_PARAMETER);
    ASSERT_EQ(RegDeleteValue(hKey, "y"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteValue(hKey, "y"), ERROR_FILE_NOT_FOUND);
    RegCloseKey(hKey);
    // Compares the whole file, so the header, the line ends and the absence of "y" and "bad" are
    // checked together.
    EXPECT_EQ(File(),
              "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\A]\r\n\"x\"=dword:00000002\r\n");
}

TEST_F(RegistryTest, MissingFileIsAnEmptyRegistry)
{
    HKEY hKey = nullptr;
    EXPECT_EQ(
        RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\ubPelvar\\Stock\\System", 0, KEY_READ, &hKey),
        ERROR_FILE_NOT_FOUND);
    // A failed open leaves no handle behind that a caller might use or close.
    EXPECT_EQ(hKey, nullptr);
    // This number is neither a predefined root nor a handle that was opened, so it must be
    // rejected before the key name matters.
    EXPECT_EQ(RegOpenKeyEx(reinterpret_cast<HKEY>(0x1234), "x", 0, KEY_READ, &hKey),
              ERROR_INVALID_HANDLE);
}

} // namespace
