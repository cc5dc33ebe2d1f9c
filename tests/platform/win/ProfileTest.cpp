/*
 * Tests the private profile functions, which read and write INI files, against a real file in a
 * temporary folder. A typical test puts exact bytes on disk, calls the functions with the program
 * form of the path, and compares either the returned text or the whole file afterwards. Comparing
 * bytes matters because a write must leave comments, order, spelling and line ends alone. Later
 * tests cover rewriting, refused input, threads writing at once and changes made behind the
 * program's back. The win.ini test also redirects the user configuration folder, which is state
 * shared by the process.
 */
#include "platform/win/kernel/Path.h"
#include "platform/win/kernel/Profile.h"
#include "platform/win/kernel/UserConfigFolder.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace
{

// Ini and File name the same file in two notations: the backslash form the profile functions take
// and the native path for direct access. A change to one must be made to the other. Neither
// creates the Config folder.
class ProfileTest : public ::testing::Test
{
protected:
    CString Ini() const { return pelvar::ProgramPath(m_tmp.str()) + "Config\\pelvar.ini"; }
    fs::path File() const { return m_tmp.path() / "Config" / "pelvar.ini"; }
    void Put(const std::string& bytes) const { testsupport::WriteFileBytes(File(), bytes); }
    std::string Bytes() const { return testsupport::ReadFileBytes(File()); }
    CString Get(const char* section, const char* key, const char* def = "<none>") const
    {
        char buf[256];
        GetPrivateProfileString(section, key, def, buf, sizeof buf, Ini());
        return buf;
    }
    // A NUL-separated list as a vector.
    static std::vector<std::string> Split(const char* buf, DWORD n)
    {
        std::vector<std::string> out;
        // Each step skips one name and its NUL. For "key\0k2\0" with n = 7, i runs 0, 4, 7 and
        // stops. The count must leave out the NUL that closes the list, or an empty name would be
        // added.
        for (DWORD i = 0; i < n; i += static_cast<DWORD>(strlen(buf + i)) + 1)
            out.emplace_back(buf + i);
        return out;
    }

    testsupport::TempDir m_tmp;
};

} // namespace

TEST_F(ProfileTest, ReadsWithWindowsRules)
{
    // The text covers the reading rules: blanks around keys and values go, one matching pair of
    // quotes is removed and protects the blanks inside, a lone quote stays, and the first of two
    // equal keys wins. The GBK names check that a trail byte is not taken for a letter or a
    // bracket; D5 41 and D5 61 would wrongly match if case were ignored byte by byte.
    Put("; settings\r\n"
        "[System]\r\n"
        "  Skin = blue  \r\n"
        "Quoted=\"  spaced  \"\r\n"
        "Single='x'\r\n"
        "Half=\"open\r\n"
        "Empty=\r\n"
        ";Commented=1\r\n"
        "Skin=second\r\n"
        "[ 誡律 ]\r\n"
        "名称=数据\r\n"
        "\xD5\x41=upper trail\r\n"
        "[system]\r\n"
        "Late=1\r\n");
    struct Case
    {
        const char* section;
        const char* key;
        const char* expected;
    } cases[] = {
        {"System", "Skin", "blue"},     {"SYSTEM", "skin", "blue"},
        {"system", "SKIN", "blue"},     {"System", "Quoted", "  spaced  "},
        {"System", "Single", "x"},      {"System", "Half", "\"open"},
        {"System", "Empty", ""},        {"System", ";Commented", "<none>"},
        {"System", "Late", "<none>"}, // the first of repeated sections counts
        {"誡律", "名称", "数据"},       {"誡律", "\xD5\x41", "upper trail"},
        {"誡律", "\xD5\x61", "<none>"}, // another character, not another case
        {"Other", "Skin", "<none>"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(Get(c.section, c.key), c.expected) << c.section << "/" << c.key;

    char buf[8];
    // The default with its blanks would just fill the 8 bytes; cut to "dflt" it returns 4.
    EXPECT_EQ(GetPrivateProfileString("x", "y", "dflt   ", buf, sizeof buf, Ini()), 4u);
    EXPECT_STREQ(buf, "dflt") << "trailing blanks of the default go";
    // A null default counts as an empty text.
    EXPECT_EQ(GetPrivateProfileString("x", "y", nullptr, buf, sizeof buf, Ini()), 0u);
    EXPECT_STREQ(buf, "");
    EXPECT_STREQ(Get("System", "Skin", "d"), "blue");
    EXPECT_STREQ(Get("System", "Skin", "d"), "blue");

    // Missing file: defaults.
    char other[32];
    // The returned 3 is the length of the default, so the result alone does not tell a missing
    // file from a found value.
    EXPECT_EQ(GetPrivateProfileString("System", "Skin", "def", other, sizeof other,
                                      pelvar::ProgramPath(m_tmp.str()) + "none.ini"),
              3u);
}

TEST_F(ProfileTest, ValuesAndListsAreCutToTheBuffer)
{
    Put("[A]\nkey=abcdef\nk2=1\n[BB]\n[CCC]\n");
    char buf[16];
    // The size includes the terminator: 4 bytes hold "abc", and 1 byte holds only the NUL.
    EXPECT_EQ(GetPrivateProfileString("A", "key", "", buf, 4, Ini()), 3u);
    EXPECT_STREQ(buf, "abc");
    EXPECT_EQ(GetPrivateProfileString("A", "key", "", buf, 1, Ini()), 0u);
    EXPECT_STREQ(buf, "");

    // Filling the buffer first shows which bytes the call really wrote, the closing NULs included.
    memset(buf, 'x', sizeof buf);
    DWORD n = GetPrivateProfileString(nullptr, nullptr, "", buf, sizeof buf, Ini());
    // A null section lists the section names. The count is 2 + 3 + 4 for the names with their
    // NULs, without the extra NUL at the end.
    EXPECT_EQ(n, 9u);
    EXPECT_EQ(std::string(buf, 10), std::string("A\0BB\0CCC\0\0", 10));
    EXPECT_EQ(GetPrivateProfileSectionNames(buf, sizeof buf, Ini()), 9u);

    // A section with a null key lists the key names of that section, without their values.
    n = GetPrivateProfileString("a", nullptr, "", buf, sizeof buf, Ini());
    EXPECT_EQ(Split(buf, n), (std::vector<std::string>{"key", "k2"}));
    EXPECT_EQ(buf[n], '\0');
    EXPECT_EQ(buf[n + 1], '\0') << "ends with two NULs";

    // Too small: the last name is cut, two NULs end it, the result is nSize - 2.
    memset(buf, 'x', sizeof buf);
    // "A" and "BB" with their NULs take 5 of the 8 bytes. The 3 left hold "C" and two NULs, so the
    // result is 6.
    n = GetPrivateProfileString(nullptr, nullptr, "", buf, 8, Ini());
    EXPECT_EQ(n, 6u);
    EXPECT_EQ(std::string(buf, 8), std::string("A\0BB\0C\0\0", 8));
    // The names before the cut fill the buffer to its last byte: nothing more is written.
    memset(buf, 'x', sizeof buf);
    // After the same 5 bytes one is left, which must be the closing NUL, so nothing of "CCC" fits.
    // The result is 4, and the 'x' at index 6 shows that the call stayed inside the size it was
    // given.
    n = GetPrivateProfileString(nullptr, nullptr, "", buf, 6, Ini());
    EXPECT_EQ(n, 4u);
    EXPECT_EQ(std::string(buf, 7), std::string("A\0BB\0\0x", 7));

    // An empty section still writes both NULs, so a caller walking the list stops at once.
    n = GetPrivateProfileString("BB", nullptr, "", buf, sizeof buf, Ini());
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(buf[0], '\0');
    EXPECT_EQ(buf[1], '\0');
    n = GetPrivateProfileString("none", nullptr, "", buf, sizeof buf, Ini());
    EXPECT_EQ(n, 0u);
}

TEST_F(ProfileTest, IntegersTakeTheLeadingNumber)
{
    // Text without a leading number gives 0, but an empty value gives the default, as a missing
    // key does. Quotes are removed before the number is read.
    Put("[N]\na=42\nb= -7 \nc=+5\nd=12abc\ne=abc\nf=\ng=\"9\"\n");
    struct Case
    {
        const char* key;
        int expected;
    } cases[] = {
        {"a", 42}, {"b", -7}, {"c", 5}, {"d", 12}, {"e", 0}, {"f", 77}, {"g", 9}, {"missing", 77},
    };
    // The function returns an unsigned number, so -7 only shows as such after the cast to int.
    for (const Case& c : cases)
        EXPECT_EQ(static_cast<int>(GetPrivateProfileInt("n", c.key, 77, Ini())), c.expected)
            << c.key;
}

// Numbers beyond the int range saturate instead of wrapping around.
TEST_F(ProfileTest, HugeIntegersSaturate)
{
    // "wrap" is 2^32 + 1 and would become 1 if the upper bits were dropped. "max" and "min" are
    // the last values that fit, each followed by its neighbour just outside.
    Put("[N]\nmax=2147483647\nover=2147483648\nhuge=99999999999999999999999\n"
        "wrap=4294967297\nmin=-2147483648\nunder=-2147483649\nlow=-99999999999999999999\n");
    const struct
    {
        const char* key;
        UINT expected;
    } cases[] = {
        {"max", 0x7FFFFFFFu}, {"over", 0x7FFFFFFFu},  {"huge", 0x7FFFFFFFu}, {"wrap", 0x7FFFFFFFu},
        {"min", 0x80000000u}, {"under", 0x80000000u}, {"low", 0x80000000u},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetPrivateProfileInt("N", c.key, 77, Ini()), c.expected) << c.key;
}

// Many sections, many of them repeated in other cases: each name is listed once, in the order
// of its first header.
TEST_F(ProfileTest, SectionNamesOfALargeFileAreListedOnce)
{
    std::string text;
    constexpr int kSections = 80000;
    // The remainder makes S0 to S39999 appear twice. "s7" then repeats S7 in another case, and the
    // two GBK headers count as one, which gives 40001 names in all.
    for (int i = 0; i < kSections; ++i)
        text += "[S" + std::to_string(i % (kSections / 2)) + "]\nk=1\n";
    text += "[s7]\n[\xD6\xD0]\n[\xD6\xD0]\n";
    Put(text);
    // The longest name takes 7 bytes with its NUL, so the list stays below 300 KB and cannot be
    // cut.
    std::vector<char> buf(2 * 1024 * 1024);
    const DWORD n =
        GetPrivateProfileSectionNames(buf.data(), static_cast<DWORD>(buf.size()), Ini());
    std::vector<std::string> names;
    // The walk ends at the empty name formed by the second closing NUL, so it also checks that the
    // list is ended properly.
    for (const char* p = buf.data(); *p; p += std::strlen(p) + 1)
        names.emplace_back(p);
    ASSERT_EQ(static_cast<size_t>(kSections / 2 + 1), names.size());
    EXPECT_EQ("S0", names.front());
    EXPECT_EQ("S39999", names[kSections / 2 - 1]);
    EXPECT_EQ("\xD6\xD0", names.back());
    EXPECT_GT(n, 0u);
}

TEST_F(ProfileTest, WritesKeepTheRestOfTheFile)
{
    Put("; top comment\r\n"
        "[System]\r\n"
        "Skin=blue\r\n"
        "  ; note\r\n"
        "Font = Song\r\n"
        "\r\n"
        "[Net]\r\n"
        "Host=a\r\n");
    // A changed key keeps the spelling of the file, "Skin". A new key goes after the last entry of
    // its section and before the blank line, and a new section goes to the end. A null value
    // deletes the key, but the emptied [Net] header stays, so "Port" lands under it.
    ASSERT_TRUE(WritePrivateProfileString("SYSTEM", "skin", "black", Ini()));
    ASSERT_TRUE(WritePrivateProfileString("System", "Size", "12", Ini()));
    ASSERT_TRUE(WritePrivateProfileString("新", "键", "值", Ini()));
    ASSERT_TRUE(WritePrivateProfileString("Net", "Host", nullptr, Ini()));
    ASSERT_TRUE(WritePrivateProfileString("Net", "Port", "80", Ini()));
    EXPECT_EQ(Bytes(), "; top comment\r\n"
                       "[System]\r\n"
                       "Skin=black\r\n"
                       "  ; note\r\n"
                       "Font = Song\r\n"
                       "Size=12\r\n"
                       "\r\n"
                       "[Net]\r\n"
                       "Port=80\r\n"
                       "[新]\r\n"
                       "键=值\r\n");

    // A null key removes the section with everything in it, including its comment and the blank
    // line before [Net]. The comment above the header is not part of it and stays.
    ASSERT_TRUE(WritePrivateProfileString("system", nullptr, nullptr, Ini()));
    EXPECT_EQ(Bytes(), "; top comment\r\n"
                       "[Net]\r\n"
                       "Port=80\r\n"
                       "[新]\r\n"
                       "键=值\r\n");
    // Deleting what is not there changes nothing and succeeds.
    EXPECT_TRUE(WritePrivateProfileString("Gone", "x", nullptr, Ini()));
    EXPECT_TRUE(WritePrivateProfileString("Gone", nullptr, nullptr, Ini()));
    EXPECT_STREQ(Get("新", "键"), "值");

    // A file written with bare '\n' keeps them.
    Put("[A]\nx=1\n");
    // The new line takes the line end already used in the file; a new file gets "\r\n", as the
    // next test shows.
    ASSERT_TRUE(WritePrivateProfileString("A", "y", "2", Ini()));
    EXPECT_EQ(Bytes(), "[A]\nx=1\ny=2\n");
}

TEST_F(ProfileTest, EachReadSeesTheFileAsItIsNow)
{
    // A write creates the file but not its folder, so the folder has to exist first.
    fs::create_directories(File().parent_path());
    ASSERT_TRUE(WritePrivateProfileString("User", "Name", "张三", Ini()));
    EXPECT_EQ(Bytes(), "[User]\r\nName=张三\r\n") << "a new file";
    EXPECT_STREQ(Get("user", "name"), "张三");
    // Another process rewrites the file: the next read sees it.
    Put("[User]\r\nName=李四\r\n");
    EXPECT_STREQ(Get("User", "Name"), "李四");
    ASSERT_TRUE(WritePrivateProfileString("User", "Name", "王五", Ini()));
    EXPECT_STREQ(Get("User", "Name"), "王五");
    // ReadProfileText follows the same rules as the API, down to trimming the blanks of the
    // default.
    EXPECT_STREQ(pelvar::ReadProfileText(Ini(), "USER", "NAME", "x"), "王五");
    EXPECT_STREQ(pelvar::ReadProfileText(Ini(), "USER", "none", "x  "), "x");
}

TEST_F(ProfileTest, RewriteIsAtomicAndKeepsTheFileMode)
{
    Put("[A]\r\nx=1\r\n");
    // A mode set on purpose, so a rewrite that puts a new file in place of the old one must carry
    // it over.
    ASSERT_EQ(chmod(File().c_str(), 0640), 0);
    ASSERT_TRUE(WritePrivateProfileString("A", "x", "2", Ini()));
    struct stat st;
    ASSERT_EQ(stat(File().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    std::vector<std::string> names;
    // Lists the whole folder, so a leftover under whatever name would be noticed.
    for (const auto& e : fs::directory_iterator(File().parent_path()))
        names.push_back(e.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"pelvar.ini"}) << "no temporary file left";

    // No folder: the write fails and says why.
    const CString lost = pelvar::ProgramPath(m_tmp.str()) + "nofolder\\x.ini";
    EXPECT_FALSE(WritePrivateProfileString("A", "x", "1", lost));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
}

TEST_F(ProfileTest, LineBreaksInWrittenTextCannotAddKeysOrSections)
{
    fs::create_directories(File().parent_path());
    // Each CR and LF is stored as a blank, so one "\r\n" reads back as two blanks and the value
    // stays on one line.
    ASSERT_TRUE(WritePrivateProfileString("User", "Nick", "bob\r\n[System]\r\nSkin=evil", Ini()));
    EXPECT_STREQ(Get("User", "Nick"), "bob  [System]  Skin=evil");
    EXPECT_STREQ(Get("System", "Skin"), "<none>");
    char buf[64];
    // The 5 bytes are "User" and its NUL: no second section has come into being.
    EXPECT_EQ(GetPrivateProfileSectionNames(buf, sizeof buf, Ini()), 5u);
}

TEST_F(ProfileTest, KeysThatWouldReadBackAsSomethingElseAreRefused)
{
    fs::create_directories(File().parent_path());
    ASSERT_TRUE(WritePrivateProfileString("User", "Nick", "bob", Ini()));
    const std::string before = Bytes();
    // Written as they are, these would read back as key "a" with a longer value, a section header,
    // a comment, or a line without a key name.
    for (const char* key : {"a=b", "[System]", ";note", "", "  "})
    {
        // Cleared on each round so that the code checked below comes from this call and not from
        // the one before.
        SetLastError(0);
        EXPECT_FALSE(WritePrivateProfileString("User", key, "x", Ini())) << key;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER)) << key;
    }
    EXPECT_EQ(Bytes(), before);
    // The same characters do no harm inside a name; only '=' anywhere, or ';' and '[' at the
    // start, change how the line is read.
    EXPECT_TRUE(WritePrivateProfileString("User", "a;b[c]", "x", Ini()));
    EXPECT_STREQ(Get("User", "a;b[c]"), "x");
}

TEST_F(ProfileTest, SectionsReadAndReplacedWhole)
{
    Put("[A]\r\nx = 1\r\ny=2\r\n[B]\r\nz=3\r\n");
    char buf[64];
    DWORD n = GetPrivateProfileSection("a", buf, sizeof buf, Ini());
    // Lines come back as they stand in the file, blanks around '=' included, unlike a look-up of a
    // single value.
    EXPECT_EQ(Split(buf, n), (std::vector<std::string>{"x = 1", "y=2"}));
    // The list ends with two NULs: the one written in the literal and the one the compiler adds.
    // The old lines x and y go, since the section is replaced and not merged.
    ASSERT_TRUE(WritePrivateProfileSection("A", "p=7\0q=8\0", Ini()));
    EXPECT_EQ(Bytes(), "[A]\r\np=7\r\nq=8\r\n[B]\r\nz=3\r\n");
    ASSERT_TRUE(WritePrivateProfileSection("C", "w=1\0", Ini()));
    // A null list deletes the section. C was appended after B, so it now follows A directly.
    ASSERT_TRUE(WritePrivateProfileSection("b", nullptr, Ini()));
    EXPECT_EQ(Bytes(), "[A]\r\np=7\r\nq=8\r\n[C]\r\nw=1\r\n");
}

TEST_F(ProfileTest, ConcurrentWritersLoseNothing)
{
    fs::create_directories(File().parent_path());
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back(
            [&, t]
            {
                for (int i = 0; i < 10; ++i)
                {
                    CString key;
                    key.Format("k%d_%d", t, i);
                    // Each write changes the whole file for one key. If two writers both started
                    // from the same old content, the later one would drop the other's key. The
                    // value equals the key, so a mix-up would show as well.
                    WritePrivateProfileString("S", key, key, Ini());
                }
            });
    // All writers must be done before the check, which expects 4 times 10 keys.
    for (auto& t : threads)
        t.join();
    for (int t = 0; t < 4; ++t)
        for (int i = 0; i < 10; ++i)
        {
            CString key;
            key.Format("k%d_%d", t, i);
            EXPECT_STREQ(Get("S", key), key);
        }
}

TEST_F(ProfileTest, WinIniLivesInTheUserConfigFolder)
{
    // The test does not create "cfg", so the first write has to make the folder itself.
    pelvar::SetUserConfigFolderOverride(m_tmp.str() + "cfg/");
    EXPECT_EQ(GetProfileIntA("System", "BrowserUrlDeleteWarning", 1), 1u);
    EXPECT_TRUE(WriteProfileString("System", "BrowserUrlDeleteWarning", "0"));
    EXPECT_EQ(GetProfileIntA("System", "BrowserUrlDeleteWarning", 1), 0u);
    EXPECT_EQ(testsupport::ReadFileBytes(m_tmp.path() / "cfg" / "win.ini"),
              "[System]\r\nBrowserUrlDeleteWarning=0\r\n");
    pelvar::SetUserConfigFolderOverride("");
}

// Look-ups read what the file holds now, however it changed since the last: another program
// rewriting it in place with as many bytes (at once, and after a while), replacing it, the
// program's own writes, and its removal.
TEST_F(ProfileTest, LookUpsFollowEveryChangeOfTheFile)
{
    Put("[Color]\r\nback=1\r\n");
    EXPECT_EQ(CString("1"), Get("Color", "back"));
    EXPECT_EQ(CString("1"), Get("Color", "back"));
    Put("[Color]\r\nback=2\r\n"); // in place, the same size, within the same tick
    EXPECT_EQ(CString("2"), Get("Color", "back"));
    // The pause sets the following look-ups and the next rewrite clearly apart from the last
    // change, so both a fresh and a settled file are covered.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(CString("2"), Get("Color", "back"));
    EXPECT_EQ(CString("2"), Get("Color", "back"));
    Put("[Color]\r\nback=3\r\n");
    EXPECT_EQ(CString("3"), Get("Color", "back"));
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    const fs::path other = m_tmp.path() / "Config" / "other.ini";
    testsupport::WriteFileBytes(other, "[Color]\r\nback=4\r\n");
    // The rename puts another file of the same size under the old name, so size alone cannot
    // reveal the change.
    fs::rename(other, File());
    EXPECT_EQ(CString("4"), Get("Color", "back"));
    ASSERT_TRUE(WritePrivateProfileString("Color", "back", "5", Ini()));
    EXPECT_EQ(CString("5"), Get("Color", "back"));
    ASSERT_TRUE(WritePrivateProfileString("Color", "back", "6", Ini()));
    EXPECT_EQ(CString("6"), Get("Color", "back"));
    EXPECT_EQ(6u, GetPrivateProfileInt("Color", "back", 0, Ini()));
    // After the removal the default must come back, not the value seen last.
    fs::remove(File());
    EXPECT_EQ(CString("<none>"), Get("Color", "back"));
}
