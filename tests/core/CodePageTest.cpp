#include "core/CodePage.h"
#include "platform/win/TextCodec.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

TEST(CodePageTest, ConvertCodePageRoundTripsAndRefusesBadBytes)
{
    CString text = "浦发银行 600000";
    ASSERT_TRUE(ConvertCodePage(text, CP_ACP, CP_UTF8));
    EXPECT_EQ(CString("\xE6\xB5\xA6\xE5\x8F\x91\xE9\x93\xB6\xE8\xA1\x8C 600000"), text);
    ASSERT_TRUE(ConvertCodePage(text, CP_UTF8, CP_ACP));
    EXPECT_EQ(CString("浦发银行 600000"), text);

    // 0xFF cannot occur in UTF-8; a refused conversion must leave the caller's string as it was.
    CString bad = "ok\xFF\xFE";
    EXPECT_FALSE(ConvertCodePage(bad, CP_UTF8, CP_ACP));
    EXPECT_EQ(CString("ok\xFF\xFE"), bad);
    // False also covers empty input, so it does not by itself mean bad bytes.
    CString empty;
    EXPECT_FALSE(ConvertCodePage(empty, CP_ACP, CP_UTF8));
    CString unknown = "abc";
    EXPECT_FALSE(ConvertCodePage(unknown, 1252, CP_UTF8));
    EXPECT_EQ(CString("abc"), unknown);
}

TEST(CodePageTest, Utf8NamesOfXmlElements)
{
    TiXmlDocument doc;
    doc.Parse("<a name=\"\xE6\xB5\xA6\xE5\x8F\x91\"/>");
    EXPECT_EQ(CString("浦发"), GetNameAttribute(doc.RootElement()));
    TiXmlDocument none;
    none.Parse("<a id=\"1\"/>");
    EXPECT_EQ(CString(), GetNameAttribute(none.RootElement()));
    EXPECT_EQ(CString(), GetNameAttribute(nullptr));
    // Unlike ConvertCodePage, this substitutes a question mark for the bad byte and keeps the
    // rest.
    EXPECT_EQ(CString("A?"), Utf8ToAnsi("A\xFF"));
}

TEST(CodePageTest, UnescapeUnicode)
{
    struct Case
    {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"", ""},
        {"\\u6d66\\u53d1\\u94f6\\u884c", "浦发银行"},
        {"name:\\u5F20\\u4e09!", "name:张三!"},
        {"a\\nb\\tc\\rd\\be\\ff", "a\nb\tc\rd\be\ff"},
        {"C:\\path\\x", "C:\\path\\x"}, // other escapes keep the backslash
        {"\\u12", "\\u12"},             // too short for an escape
        {"\\u0041G", "AG"},
        {"\\u004G!", "\x04!"},    // hexadecimal as far as it goes
        {"浦发\\u0041", "浦发A"}, // GBK bytes pass through unchanged
        {"\\ud83d\\ude00", "?"},  // a character GBK lacks
        {"end\\", "end\\"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CString(c.out), UnescapeUnicode(c.in)) << c.in;
}
