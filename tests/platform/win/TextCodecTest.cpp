/*
 * Converts text between GBK, UTF-8 and UTF-16 and compares the results with literals, first
 * through the string-returning codec functions and then through the Win32-style calls and string
 * helpers. Most tests walk a table of inputs and expected results. Strict mode is tested as
 * returning an empty string and filling a CodecError, lenient mode as putting a question mark
 * where input can't be converted. The Win32 tests read their failures from the return value and
 * the last-error code, which they clear beforehand so that an old code can't satisfy the check.
 */
#include "platform/win/base/String.h"
#include "platform/win/base/TextCodec.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using namespace pelvar;

namespace
{

using testsupport::U8;
// u8 literals stay UTF-8; plain narrow literals are GBK in this program.
} // namespace

// A row holds one text in three encodings, and the six conversions cover both directions between
// each two of them. One CodecError goes through all six calls and its message must still be empty
// at the end.
TEST(TextCodec, RoundTripsBetweenGbkUtf8AndUtf16)
{
    // The last row passes explicit lengths because a string built from a bare literal would stop
    // at the embedded NUL. After 'a' and the NUL, the Chinese character takes two bytes in GBK,
    // three in UTF-8 and one UTF-16 unit, which gives 4, 5 and 3.
    struct
    {
        std::string gbk;
        std::string utf8;
        std::u16string utf16;
    } cases[] = {
        {"", "", u""},
        {"abc 123", "abc 123", u"abc 123"},
        {"浦发银行(600000)", U8(u8"浦发银行(600000)"), u"浦发银行(600000)"},
        {"禱|皘\\箏~", U8(u8"禱|皘\\箏~"), u"禱|皘\\箏~"}, // trail bytes that look like ASCII
        {"——·…“”《》　，。", U8(u8"——·…“”《》　，。"), u"——·…“”《》　，。"},
        {"€", U8(u8"€"), u"€"},
        {std::string("a\0中", 4), std::string("a\0\xE4\xB8\xAD", 5), std::u16string(u"a\0中", 3)},
    };
    for (const auto& c : cases)
    {
        CodecError err;
        EXPECT_EQ(GbkToUtf8(c.gbk, true, &err), c.utf8) << c.gbk;
        EXPECT_EQ(Utf8ToGbk(c.utf8, true, &err), c.gbk) << c.gbk;
        EXPECT_EQ(GbkToUtf16(c.gbk, true, &err), c.utf16) << c.gbk;
        EXPECT_EQ(Utf16ToGbk(c.utf16, true, &err), c.gbk) << c.gbk;
        EXPECT_EQ(Utf8ToUtf16(c.utf8, true, &err), c.utf16) << c.gbk;
        EXPECT_EQ(Utf16ToUtf8(c.utf16, true, &err), c.utf8) << c.gbk;
        EXPECT_TRUE(err.message.empty()) << err.message;
        EXPECT_TRUE(IsValidGbk(c.gbk));
        EXPECT_TRUE(IsValidUtf8(c.utf8));
    }
}

TEST(TextCodec, DecodesEveryGbkFormAndFourByteLiterals)
{
    // The compiler stores a character GBK lacks as a GB18030 four-byte form: it still decodes.
    std::string emoji = "😀";
    // This character is four bytes long in UTF-8 too, so the size alone doesn't show which
    // encoding the literal has; the strict decode that follows does.
    ASSERT_EQ(emoji.size(), 4u);
    EXPECT_EQ(GbkToUtf8(emoji, true), U8(u8"😀"));
    EXPECT_EQ(GbkToUtf16("\x80", true), u"€") << "code page 936's single-byte euro sign";
    // Every two-byte code of the GBK range decodes in strict mode and encodes back to itself.
    int decoded = 0;
    for (int lead = 0x81; lead <= 0xFE; ++lead)
        for (int trail = 0x40; trail <= 0xFE; ++trail)
        {
            if (trail == 0x7F)
                continue;
            // The pair has no terminating NUL, so it is passed on with an explicit length of 2.
            char pair[2] = {static_cast<char>(lead), static_cast<char>(trail)};
            CodecError err;
            std::u16string w = GbkToUtf16(std::string_view(pair, 2), true, &err);
            ASSERT_FALSE(w.empty()) << std::hex << lead << " " << trail << " " << err.message;
            // Encoding back to the same pair also proves that no two of these codes share a
            // character: if they did, one of them would come back as the other.
            EXPECT_EQ(Utf16ToGbk(w, true, &err), std::string(pair, 2))
                << std::hex << lead << " " << trail << " " << err.message;
            ++decoded;
        }
    // 126 lead bytes (0x81 to 0xFE) times 190 trail bytes (0x40 to 0xFE is 191 values, less 0x7F)
    // make 23940 codes.
    EXPECT_EQ(decoded, 126 * 190);
}

// Each row wraps its conversion in a lambda, so functions with different input types fit one
// table. Where the function under test returns UTF-16, an outer Utf16ToUtf8 without the error
// pointer merely turns the result into a std::string.
TEST(TextCodec, StrictModeReportsWhereInputIsBad)
{
    struct
    {
        const char* what;
        std::function<std::string(CodecError*)> convert;
        // Counted in units of the input, bytes for GBK and UTF-8 and 16-bit units for UTF-16, up
        // to the start of the bad sequence. The emoji after "a中" is at 4 in UTF-8 (1 + 3 bytes),
        // while the one after "ab" is at 2 in UTF-16.
        size_t offset;
    } cases[] = {
        {"GBK lead byte cut at the end", [](CodecError* e) { return GbkToUtf8("ab\x81", true, e); },
         2},
        {"GBK 0xFF", [](CodecError* e) { return GbkToUtf8("a\xFF", true, e); }, 1},
        {"GBK lead + control", [](CodecError* e) { return GbkToUtf8("\xB0\x20", true, e); }, 0},
        {"GBK to UTF-16", [](CodecError* e) { return Utf16ToUtf8(GbkToUtf16("中\xFF", true, e)); },
         2},
        {"UTF-8 cut", [](CodecError* e) { return Utf8ToGbk("a\xE4\xB8", true, e); }, 1},
        {"UTF-8 overlong", [](CodecError* e) { return Utf8ToGbk("\xC0\xAF", true, e); }, 0},
        {"UTF-8 surrogate", [](CodecError* e) { return Utf8ToGbk("x\xED\xA0\x80", true, e); }, 1},
        {"UTF-8 past U+10FFFF",
         [](CodecError* e) { return Utf16ToUtf8(Utf8ToUtf16("\xF4\x90\x80\x80", true, e)); }, 0},
        {"UTF-8 not in GBK", [](CodecError* e) { return Utf8ToGbk(U8(u8"a中😀"), true, e); }, 4},
        {"UTF-16 not in GBK", [](CodecError* e) { return Utf16ToGbk(u"ab😀c", true, e); }, 2},
        {"UTF-16 lone high surrogate",
         [](CodecError* e)
         {
             // The literal is split because 'b' is a hex digit and would otherwise be read as part
             // of the \xD800 escape.
             return Utf16ToGbk(std::u16string(u"中\xD800"
                                              u"b"),
                               true, e);
         },
         1},
        {"UTF-16 lone low surrogate",
         [](CodecError* e) { return Utf16ToUtf8(std::u16string(u"\xDC00"), true, e); }, 0},
    };
    for (const auto& c : cases)
    {
        CodecError err;
        // A strict failure drops the good part as well: "ab\x81" gives an empty string, not "ab".
        EXPECT_EQ(c.convert(&err), "") << c.what;
        EXPECT_FALSE(err.message.empty()) << c.what;
        EXPECT_EQ(err.offset, c.offset) << c.what << ": " << err.message;
    }
    EXPECT_FALSE(IsValidGbk("\xFF"));
    EXPECT_FALSE(IsValidUtf8("\xE4\xB8"));
}

// These calls leave out the strict argument, so they also fix lenient conversion as the default.
TEST(TextCodec, LenientModeReplacesWithQuestionMarks)
{
    // Split so that the 'b' isn't taken into the \xFF escape. The final 0x81 is a lead byte with
    // nothing after it and becomes a question mark of its own.
    EXPECT_EQ(GbkToUtf8("a\xFF"
                        "b\x81"),
              "a?b?");
    EXPECT_EQ(GbkToUtf8("\xB0\x20x"), "? x") << "the byte after a bad lead byte survives";
    // 0xC3 announces a two-byte sequence but '(' can't continue it, so only 0xC3 is replaced and
    // the parenthesis is kept.
    EXPECT_EQ(Utf8ToGbk("a\xC3(b"), "a?(b");
    // A well-formed character that GBK lacks costs one question mark, not one for each of its four
    // UTF-8 bytes.
    EXPECT_EQ(Utf8ToGbk(U8(u8"股😀票")), "股?票");
    EXPECT_EQ(Utf16ToGbk(std::u16string(u"a\xD800"
                                        u"b\xDC00")),
              "a?b?");
    EXPECT_EQ(Utf16ToUtf8(std::u16string(u"\xDBFF")), "?");
    // Neither byte can start a UTF-8 sequence, so each is replaced separately.
    EXPECT_EQ(Utf8ToUtf16("\xFF\xFE"), u"??");
}

TEST(TextCodec, ConvertsOnManyThreadsAtOnce)
{
    std::vector<std::thread> threads;
    // Sized before the threads start and never resized while they run. Each thread writes just its
    // own element, so the counters need no lock; a vector<bool>, which packs its elements, would
    // not allow this.
    std::vector<int> failures(4, 0);
    for (int t = 0; t < 4; ++t)
        threads.emplace_back(
            [t, &failures]
            {
                // The lambda takes t by value, since the loop variable moves on while the thread
                // runs.
                for (int i = 0; i < 500; ++i)
                {
                    CString s;
                    // The text differs by thread and by round, so a conversion that mixed up state
                    // between threads would show as a mismatch.
                    s.Format("第%d线程 行情%d 禱|", t, i);
                    std::string utf8 = GbkToUtf8(s.View(), true);
                    // One trip goes through UTF-8 and the other through UTF-16; a round counts as
                    // one failure even if both go wrong.
                    if (Utf8ToGbk(utf8, true) != s.View() ||
                        Utf16ToGbk(GbkToUtf16(s.View())) != s.View())
                        ++failures[static_cast<size_t>(t)];
                }
            });
    // The joins must come before the counters are read, and before the vector that the lambdas
    // refer to goes away.
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(failures, std::vector<int>(4, 0));
}

TEST(Win32Codec, MultiByteToWideCharSizesAndErrors)
{
    const char* text = "中文ab";
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0), 5) << "counts the NUL";
    // Four bytes are the two Chinese characters, and with an explicit length no NUL is added to
    // the count.
    EXPECT_EQ(MultiByteToWideChar(936, 0, text, 4, nullptr, 0), 2);
    WCHAR buf[8] = {};
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, text, -1, buf, 8), 5);
    EXPECT_EQ(std::u16string(buf), u"中文ab");
    EXPECT_EQ(buf[4], 0);

    SetLastError(0);
    // Five units are needed with the NUL, so a buffer of four makes the call fail with 0.
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, text, -1, buf, 4), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));

    std::string utf8 = U8(u8"股票");
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), static_cast<int>(utf8.size()), buf, 8),
              2);
    // Compared by length, because a call with an explicit input length doesn't terminate its
    // output.
    EXPECT_EQ(std::u16string(buf, 2), u"股票");

    // The first three rows are bad arguments: an unsupported code page, a zero length and a null
    // input. The other two are bad bytes, which are errors only because MB_ERR_INVALID_CHARS is
    // set.
    struct
    {
        UINT cp;
        DWORD flags;
        const char* in;
        int len;
        DWORD error;
    } bad[] = {
        {1252, 0, "a", -1, ERROR_INVALID_PARAMETER},
        {CP_ACP, 0, "a", 0, ERROR_INVALID_PARAMETER},
        {CP_ACP, 0, nullptr, -1, ERROR_INVALID_PARAMETER},
        {CP_ACP, MB_ERR_INVALID_CHARS, "a\xFF", -1, ERROR_NO_UNICODE_TRANSLATION},
        {CP_UTF8, MB_ERR_INVALID_CHARS, "a\xC3", 2, ERROR_NO_UNICODE_TRANSLATION},
    };
    for (const auto& b : bad)
    {
        SetLastError(0);
        EXPECT_EQ(MultiByteToWideChar(b.cp, b.flags, b.in, b.len, buf, 8), 0);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(b.error)) << b.cp;
    }
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "a\xC3", 2, buf, 8), 2) << "lenient without the flag";
    EXPECT_EQ(buf[1], u'?');
}

TEST(Win32Codec, WideCharToMultiByteSizesDefaultCharAndErrors)
{
    const WCHAR* text = u"中文ab";
    // With the NUL, GBK needs 2 + 2 + 1 + 1 + 1 = 7 bytes; UTF-8, at three bytes for each Chinese
    // character, needs 9.
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr), 7);
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr), 9);
    char buf[16] = {};
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, text, -1, buf, 16, nullptr, nullptr), 7);
    EXPECT_STREQ(buf, "中文ab");

    // Starts as TRUE so that the FALSE expected below must have been written by the call.
    BOOL used = TRUE;
    EXPECT_EQ(WideCharToMultiByte(936, 0, text, 2, buf, 16, nullptr, &used), 4);
    EXPECT_FALSE(used);
    // The input is three units, 'a' and a surrogate pair, and the pair as a whole is replaced by
    // one default character.
    EXPECT_EQ(WideCharToMultiByte(936, 0, u"a😀", 3, buf, 16, "#", &used), 2);
    EXPECT_TRUE(used);
    EXPECT_EQ(std::string(buf, 2), "a#");
    EXPECT_EQ(WideCharToMultiByte(936, 0, u"😀", 2, buf, 16, "□", &used), 2)
        << "a double-byte default";
    EXPECT_EQ(std::string(buf, 2), "□");

    SetLastError(0);
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, text, -1, buf, 6, nullptr, nullptr), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    SetLastError(0);
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, text, -1, buf, 16, "?", nullptr), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER))
        << "no default character for UTF-8";
    std::u16string lone(u"a\xD800");
    SetLastError(0);
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, lone.c_str(), 2, buf, 16, nullptr,
                                  nullptr),
              0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_UNICODE_TRANSLATION));
}

TEST(Win32Codec, WideStringsAndConversionHelpers)
{
    CString s(u"浦发银行");
    EXPECT_EQ(s, "浦发银行");
    CStringW w(s);
    // The length counts UTF-16 units, so four characters give 4 although their GBK form has eight
    // bytes.
    EXPECT_EQ(w.GetLength(), 4);
    EXPECT_EQ(w, u"浦发银行");
    CString back = w;
    EXPECT_EQ(back, "浦发银行");
    // GBK goes to UTF-16 and then to UTF-8. The nested helpers are temporaries that live until the
    // end of the full expression, so their buffers are still there when the CString is built.
    EXPECT_EQ(CString(CW2A(CA2W("股票"), CP_UTF8)), CString(U8(u8"股票")));
    EXPECT_EQ(std::u16string(CA2W(U8(u8"股票").c_str(), CP_UTF8)), u"股票");
    EXPECT_EQ(CString(CW2A(u"a😀")), "a?");

    CString f;
    // In a narrow Format, %S, %ls and %C take wide arguments, which end up as GBK in the result.
    f.Format("%S|%ls|%C", u"宽字符", u"x", static_cast<WCHAR>(u'中'));
    EXPECT_EQ(f, "宽字符|x|中");
}

// The codes on which the editions of GB18030 differ decode the same on every machine: the
// tables are ours, with these codes pinned (docs/text-encoding.md), and the C library is not
// asked.
TEST(TextCodec, EditionDependentCodesArePinned)
{
    const struct
    {
        const char* gbk;
        char32_t cp;
    } pairs[] = {
        {"\xA6\xD9", 0xFE10},  {"\xA6\xDA", 0xFE12},  {"\xA6\xDB", 0xFE11},  {"\xA6\xDC", 0xFE13},
        {"\xA6\xDD", 0xFE14},  {"\xA6\xDE", 0xFE15},  {"\xA6\xDF", 0xFE16},  {"\xA6\xEC", 0xFE17},
        {"\xA6\xED", 0xFE18},  {"\xA6\xF3", 0xFE19},  {"\xA8\xBC", 0x1E3F},  {"\xFE\x51", 0x20087},
        {"\xFE\x52", 0x20089}, {"\xFE\x53", 0x200CC}, {"\xFE\x59", 0x9FB4},  {"\xFE\x61", 0x9FB5},
        {"\xFE\x66", 0x9FB6},  {"\xFE\x67", 0x9FB7},  {"\xFE\x6C", 0x215D7}, {"\xFE\x6D", 0x9FB8},
        {"\xFE\x76", 0x2298F}, {"\xFE\x7E", 0x9FB9},  {"\xFE\x90", 0x9FBA},  {"\xFE\x91", 0x241FE},
        {"\xFE\xA0", 0x9FBB},
    };
    for (const auto& p : pairs)
    {
        // The expected UTF-8 is assembled by hand so that it doesn't depend on the codec being
        // tested.
        std::string utf8;
        char32_t cp = p.cp;
        // U+FE10 becomes EF B8 90 and U+20087 becomes F0 A0 82 87. The three-byte branch holds
        // only from U+0800 up, which the table keeps to; a smaller code point would need a shorter
        // form.
        if (cp < 0x10000)
            utf8 = {static_cast<char>(0xE0 | (cp >> 12)),
                    static_cast<char>(0x80 | ((cp >> 6) & 0x3F)),
                    static_cast<char>(0x80 | (cp & 0x3F))};
        else
            utf8 = {static_cast<char>(0xF0 | (cp >> 18)),
                    static_cast<char>(0x80 | ((cp >> 12) & 0x3F)),
                    static_cast<char>(0x80 | ((cp >> 6) & 0x3F)),
                    static_cast<char>(0x80 | (cp & 0x3F))};
        EXPECT_EQ(utf8, pelvar::GbkToUtf8(p.gbk, true)) << std::hex << static_cast<uint32_t>(p.cp);
        EXPECT_EQ(p.gbk, pelvar::Utf8ToGbk(utf8, true)) << std::hex << static_cast<uint32_t>(p.cp);
    }
    // the private-use code points of the other edition have no code; U+E7C7 keeps its
    // four-byte one, which GBK lacks
    for (const char* pua : {"\xEE\x9E\x8D", "\xEE\xA0\x96", "\xEE\xA1\x95", "\xEE\x9F\x87"})
    {
        pelvar::CodecError error;
        // Strict encoding gives nothing, while the lenient call below replaces the whole
        // three-byte character with a single question mark.
        EXPECT_EQ("", pelvar::Utf8ToGbk(pua, true, &error));
        EXPECT_EQ("a?b", pelvar::Utf8ToGbk(std::string("a") + pua + "b"));
    }
    EXPECT_EQ("\xEE\x9F\x87", pelvar::GbkToUtf8("\x81\x35\xF4\x37", true));
    // the four-byte codes the other edition gives the vertical forms and U+9FB4-9FBB are none
    for (const char* four :
         {"\x82\x35\x90\x37", "\x82\x35\x91\x34", "\x84\x31\x82\x36", "\x84\x31\x83\x35"})
    {
        pelvar::CodecError error;
        EXPECT_EQ("", pelvar::GbkToUtf8(four, true, &error)) << four;
        // The exact wording is compared, so changing the message in the codec breaks this test.
        EXPECT_EQ("invalid GBK sequence", error.message);
    }
    // the supplementary planes are one linear range: 0x90308130 is U+10000
    EXPECT_EQ("\xF0\x90\x80\x80", pelvar::GbkToUtf8("\x90\x30\x81\x30", true));
    // The last code point: ((83 * 10 + 2) * 126 + 25) * 10 + 5 = 1048575, which added to 0x10000
    // is U+10FFFF. The next code, ending in 0x36, would be 0x110000 and must fail.
    EXPECT_EQ("\xF4\x8F\xBF\xBF", pelvar::GbkToUtf8("\xE3\x32\x9A\x35", true));
    EXPECT_EQ("", pelvar::GbkToUtf8("\xE3\x32\x9A\x36", true));
}
