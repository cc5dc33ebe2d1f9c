// WqBrowser's command line and the texts of its redirect record, in this process.
#include "wqbrowser/JSCallHtmlDialog.h"
#include "wqbrowser/WqMutiWebApp.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

// Calls the program's static helpers directly, with no child process or window. The first test
// covers what decides whether a command line is accepted; the other two cover decoding a redirect
// value and packing two texts into the fixed-size record.
TEST(WqBrowserParts, ModeWordAndParentArgument)
{
    struct ModeCase
    {
        const char* arg;
        bool accepted;
    };
    // Leading hyphens are optional and case is ignored, but the rest must be the whole word.
    for (const ModeCase& c :
         {ModeCase{"-browser", true}, ModeCase{"--BROWSER", true}, ModeCase{"Browser", true},
          ModeCase{"-bro-wser", false}, ModeCase{"-ua", false}, ModeCase{"", false},
          ModeCase{"-browsers", false}})
        EXPECT_EQ(CWqMutiWebApp::IsBrowserModeArgument(c.arg), c.accepted) << c.arg;

    struct ParentCase
    {
        const char* arg;
        uint64_t handle;
    };
    // Zero doubles as the refusal, for text that is not wholly a number or is too large. A second
    // hyphen is no minus sign: the result is 2^62 + 1.
    for (const ParentCase& c :
         {ParentCase{"-0", 0}, ParentCase{"-abc", 0}, ParentCase{"-12x", 0}, ParentCase{"-", 0},
          ParentCase{"-99999999999999999999999", 0}, ParentCase{"-1234", 1234},
          ParentCase{"--4611686018427387905", 0x4000000000000001ull},
          // The whole 64 bits, not a 32-bit cut of them.
          ParentCase{"-4611703610613432321", 0x4000100000000001ull}})
        EXPECT_EQ(reinterpret_cast<uint64_t>(CWqMutiWebApp::ParseParentArgument(c.arg)), c.handle)
            << c.arg;
}

TEST(WqBrowserParts, RedirectValueIsUrlDecoded)
{
    struct DecodeCase
    {
        const char* in;
        const char* out;
    };
    // A % without two hex digits stays as it is, and reading resumes right after it: in "%%41" the
    // first stays and %41 becomes A.
    for (const DecodeCase& c :
         {DecodeCase{"a%2Fb", "a/b"}, DecodeCase{"%2f%2F", "//"}, DecodeCase{"a+b+", "a b "},
          DecodeCase{"%zz", "%zz"}, DecodeCase{"x%4", "x%4"}, DecodeCase{"%", "%"},
          DecodeCase{"%%41", "%A"}, DecodeCase{"%D5%C7", "\xD5\xC7"}, DecodeCase{"", ""},
          DecodeCase{"100%", "100%"}, DecodeCase{"%g1%1g", "%g1%1g"}})
        EXPECT_EQ(CJSCallHtmlDialog::DecodeUrlValue(c.in), c.out) << c.in;
}

TEST(WqBrowserParts, RedirectRecordHoldsTwoTerminatedHalves)
{
    std::string record = CJSCallHtmlDialog::BuildRedirectRecord("first", "second");
    ASSERT_EQ(record.size(), 2048u);
    EXPECT_EQ(std::string(record.c_str()), "first");
    EXPECT_EQ(std::string(record.c_str() + 1024), "second");
    // Searching from 5, just past "first", shows that the rest of the first half is zeros.
    EXPECT_EQ(record.find_first_not_of('\0', 5), 1024u);

    // Each half at most 1023 bytes and a zero; a double-byte character is not split.
    const std::string longText(1500, 'x');
    record = CJSCallHtmlDialog::BuildRedirectRecord(longText, "\xD5\xC7" + longText);
    EXPECT_EQ(std::string(record.c_str()), std::string(1023, 'x'));
    EXPECT_EQ(record[1023], '\0');
    EXPECT_EQ(std::string(record.c_str() + 1024), "\xD5\xC7" + std::string(1021, 'x'));
    EXPECT_EQ(record[2047], '\0');
    // A cut at 1023 would leave 1021 bytes after "yy", splitting a pair, so the half ends at 2 +
    // 1020 = 1022.
    const std::string odd = "yy" + std::string(1200, '\xB0');
    record = CJSCallHtmlDialog::BuildRedirectRecord(odd, "");
    EXPECT_EQ(std::string(record.c_str()).size(), 1022u);
}

} // namespace
