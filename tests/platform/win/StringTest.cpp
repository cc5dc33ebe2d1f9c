/*
 * Checks CString and its helpers on text held as GBK bytes, where the second byte of a double-byte
 * character can equal an ASCII character such as '|' or a backslash. Many tests walk a table of
 * inputs and expected results. The GBK tests mix real ASCII characters with characters whose trail
 * byte looks the same, so code that steps byte by byte gives a wrong index, count or text. Offsets
 * and lengths are in bytes throughout. The later tests cover construction, ordering, printf-style
 * formatting, direct buffer access and stepping through characters.
 */
#include "platform/win/base/String.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstring>
#include <set>
#include <unordered_set>

// GBK characters whose trail byte is an ASCII character the program searches for.
// Narrow literals are GBK here, so "禱" is the two bytes B6 5C.
#define PIPE_TRAIL "皘"    // B0 7C: trail '|'
// Being macros for literals, these join with neighbouring literals at compile time, as in "a"
// PIPE_TRAIL "b|c".
#define BSLASH_TRAIL "禱"  // B6 5C: trail '\\'
#define TILDE_TRAIL "箏"   // B9 7E: trail '~'
#define LBRACK_TRAIL "礫"  // B5 5B: trail '['
#define RBRACK_TRAIL "礭"  // B5 5D: trail ']'
#define LOWER_A_TRAIL "碼" // B4 61: trail 'a'
#define UPPER_A_TRAIL "礎" // B5 41: trail 'A'

// Guards the ground the other GBK tests stand on. If literals were stored as UTF-8, "中" would take
// three bytes and the length check would stop this test at once.
TEST(CStringGbk, LiteralsAreGbkBytes)
{
    struct
    {
        const char* text;
        unsigned char lead, trail;
    } cases[] = {
        {PIPE_TRAIL, 0xB0, '|'},    {BSLASH_TRAIL, 0xB6, '\\'}, {TILDE_TRAIL, 0xB9, '~'},
        {LBRACK_TRAIL, 0xB5, '['},  {RBRACK_TRAIL, 0xB5, ']'},  {LOWER_A_TRAIL, 0xB4, 'a'},
        {UPPER_A_TRAIL, 0xB5, 'A'}, {"中", 0xD6, 0xD0},
    };
    for (const auto& c : cases)
    {
        CString s(c.text);
        ASSERT_EQ(s.GetLength(), 2) << c.text;
        // The cast matters where char is signed: byte 0xB0 would otherwise read as -80 and not
        // equal the unsigned lead.
        EXPECT_EQ(static_cast<BYTE>(s[0]), c.lead);
        EXPECT_EQ(static_cast<BYTE>(s[1]), c.trail);
        EXPECT_TRUE(IsDBCSLeadByte(static_cast<BYTE>(s[0])));
        EXPECT_TRUE(IsDBCSLeadByteEx(936, static_cast<BYTE>(s[0])));
        EXPECT_TRUE(IsDBCSLeadByteEx(CP_ACP, static_cast<BYTE>(s[0])));
        // UTF-8 is not a double-byte code page, so the same byte is no lead byte there.
        EXPECT_FALSE(IsDBCSLeadByteEx(CP_UTF8, static_cast<BYTE>(s[0])));
    }
    // GBK lead bytes run from 0x81 to 0xFE; these two values sit just outside each end.
    EXPECT_FALSE(IsDBCSLeadByte(0x80));
    EXPECT_FALSE(IsDBCSLeadByte(0xFF));
    EXPECT_FALSE(IsDBCSLeadByte('a'));
}

TEST(CStringGbk, LengthsAndCutsAreInBytes)
{
    CString s("中文ab股票");
    // Six double-byte... four double-byte characters and two ASCII letters: 4 * 2 + 2 = 10.
    EXPECT_EQ(s.GetLength(), 10);
    // A cut in the middle of a character keeps the half byte, as on Windows.
    CString left = s.Left(3);
    // The three bytes are D6 D0 CE: all of "中" and the lead byte of "文". The assertion is fatal
    // because left[2] is read below.
    ASSERT_EQ(left.GetLength(), 3);
    EXPECT_EQ(left.Left(2), "中");
    EXPECT_EQ(static_cast<BYTE>(left[2]), 0xCE);
    EXPECT_EQ(s.Mid(4, 2), "ab");
    // Offset 5 is 'b' and offset 6 the lead byte of "股", so the result ends in half a character
    // and only its length is compared.
    EXPECT_EQ(s.Mid(5, 2).GetLength(), 2);
    EXPECT_EQ(s.Right(4), "股票");
    EXPECT_EQ(s.Mid(6), "股票");

    // A negative start is moved to 0 without shortening the count, so (-3, 2) still yields both
    // bytes of "中". A negative count or a start at or past the end gives an empty string, and a
    // count that runs past the end is clipped: (8, 100) yields the last two bytes.
    struct
    {
        int first, count;
        const char* want;
    } mids[] = {
        {-3, 2, "中"}, {0, -1, ""}, {8, 100, "票"},
        {10, 1, ""},   {11, 1, ""}, {0, 100, "中文ab股票"},
    };
    for (const auto& m : mids)
        EXPECT_EQ(s.Mid(m.first, m.count), m.want) << m.first << "," << m.count;
    EXPECT_EQ(s.Left(-1), "");
    EXPECT_EQ(s.Left(100), s);
    EXPECT_EQ(s.Right(0), "");
    EXPECT_EQ(s.Right(100), s);
}

TEST(CStringGbk, SearchesNeverMatchTrailBytes)
{
    // In the first row the bytes are a, B0, 7C, b, |, c. A plain byte search would stop at the 7C
    // at offset 2; the real '|' is at offset 4.
    struct
    {
        const char* text;
        const char* what;
        int find;        // Find(what)
        int reverseFind; // ReverseFind(what[0]) for one-byte what
    } cases[] = {
        {"a" PIPE_TRAIL "b|c", "|", 4, 4},
        {PIPE_TRAIL PIPE_TRAIL, "|", -1, -1},
        {"C:" BSLASH_TRAIL "\\x", "\\", 4, 4},
        {BSLASH_TRAIL, "\\", -1, -1},
        {TILDE_TRAIL "~" TILDE_TRAIL, "~", 2, 2},
        {LBRACK_TRAIL "[" RBRACK_TRAIL "]", "[", 2, 2},
        {LBRACK_TRAIL "[" RBRACK_TRAIL "]", "]", 5, 5},
        {LOWER_A_TRAIL "xa", "a", 3, 3},
        {"|" PIPE_TRAIL, "|", 0, 0},
        // Substring searches start only at character boundaries.
        {"x" TILDE_TRAIL "~y", "~y", 3, -2},
        {TILDE_TRAIL "~", "\xB9~", 0, -2},
        {"中中", "\xD0\xD6", -1, -2},
        {"股票代码", "代码", 4, -2},
    };
    for (const auto& c : cases)
    {
        CString s(c.text);
        EXPECT_EQ(s.Find(c.what), c.find) << c.text << " / " << c.what;
        // -2 marks rows whose search text is longer than one byte, as -1 already means "not
        // found". For a one-byte text, the string search, the character search and the set search
        // must all agree.
        if (c.reverseFind != -2)
        {
            EXPECT_EQ(s.Find(c.what[0]), c.find) << c.text;
            EXPECT_EQ(s.ReverseFind(c.what[0]), c.reverseFind) << c.text;
            EXPECT_EQ(s.FindOneOf(c.what), c.find) << c.text;
        }
    }

    // The real bars are at offsets 0, 3 and 6, with trail bytes of the same value at 2 and 5. The
    // length is 7, so a search from 7 starts at the end and finds nothing.
    CString s("|" PIPE_TRAIL "|" PIPE_TRAIL "|");
    EXPECT_EQ(s.Find('|', 1), 3);
    EXPECT_EQ(s.Find('|', 4), 6);
    EXPECT_EQ(s.Find("|", 7), -1);
    // A negative start is refused, unlike in Mid, which moves it to 0.
    EXPECT_EQ(s.Find('|', -1), -1);
    // An empty search text matches right at the start position.
    EXPECT_EQ(s.Find("", 2), 2);
    EXPECT_EQ(s.Find("|", 100), -1);
    // A match ends on a character boundary: a search text ending in a lone lead byte does not
    // match the first half of a double-byte character, only a lone lead byte at the end.
    EXPECT_EQ(CString("\xD6\xD0\\").Find("\xD6"), -1);
    EXPECT_EQ(CString("x\xD6\xD0").Find("x\xD6"), -1);
    EXPECT_EQ(CString("\xD6\xD0\xD6").Find("\xD6"), 2);
    // A set may hold double-byte characters too.
    EXPECT_EQ(CString("ab中文").FindOneOf("文x"), 4);
    // The set holds '|' and a lone B0, which are the two bytes of the last character in swapped
    // order. Neither stands for the whole character, so nothing matches.
    EXPECT_EQ(CString("ab" PIPE_TRAIL).FindOneOf("|\xB0"), -1);
}

TEST(CStringGbk, ReplaceAndRemoveSkipTrailBytes)
{
    // Matching goes from left to right without overlap: in "aaa" the first "aa" becomes "b" and
    // one 'a' remains, giving "ba" and a count of 1. An empty search text changes nothing, and a
    // null replacement deletes the match.
    struct
    {
        const char* text;
        const char* from;
        const char* to;
        int count;
        const char* want;
    } cases[] = {
        {"a|" PIPE_TRAIL "|b", "|", ",", 2, "a," PIPE_TRAIL ",b"},
        {BSLASH_TRAIL "\\" BSLASH_TRAIL, "\\", "/", 1, BSLASH_TRAIL "/" BSLASH_TRAIL},
        {"x" TILDE_TRAIL "~", "~", "", 1, "x" TILDE_TRAIL},
        {"中中中", "\xD0\xD6", "X", 0, "中中中"},
        {"中文中文", "中", "股票", 2, "股票文股票文"},
        {"aaa", "aa", "b", 1, "ba"},
        {"abc", "", "x", 0, "abc"},
        {"abc", "b", nullptr, 1, "ac"},
        // a search text ending in a lone lead byte never matches half a character
        {"\xD6\xD0\\", "\xD6", "X", 0, "\xD6\xD0\\"},
        {"a\xD6\xD0", "a\xD6", "", 0, "a\xD6\xD0"},
        {"ab\xD6", "b\xD6", "X", 1, "aX"},
    };
    for (const auto& c : cases)
    {
        CString s(c.text);
        EXPECT_EQ(s.Replace(c.from, c.to), c.count) << c.text;
        EXPECT_EQ(s, c.want) << c.text;
        // The character overload can express only one-byte texts on both sides. The null test must
        // come before strlen, because one row passes a null replacement.
        if (std::strlen(c.from) == 1 && c.to && std::strlen(c.to) == 1)
        {
            CString t(c.text);
            EXPECT_EQ(t.Replace(c.from[0], c.to[0]), c.count) << c.text;
            EXPECT_EQ(t, c.want) << c.text;
        }
    }

    CString r("|" PIPE_TRAIL "|" BSLASH_TRAIL "|");
    EXPECT_EQ(r.Remove('|'), 3);
    EXPECT_EQ(r, PIPE_TRAIL BSLASH_TRAIL);
    // The only 5C byte left is the trail byte of the last character, so nothing is removed and the
    // text stays as it was.
    EXPECT_EQ(r.Remove('\\'), 0);
    EXPECT_EQ(r, PIPE_TRAIL BSLASH_TRAIL);
}

TEST(CStringGbk, TokenizeSplitsOnWholeCharacters)
{
    // Runs of delimiters count as one and produce no empty tokens, at the ends as well: "||a||b||"
    // gives just "a" and "b". With no delimiters the whole text is one token.
    struct
    {
        const char* text;
        const char* delims;
        std::vector<std::string> tokens;
    } cases[] = {
        {"600000|" PIPE_TRAIL "|浦发", "|", {"600000", PIPE_TRAIL, "浦发"}},
        {"||a||b||", "|", {"a", "b"}},
        {BSLASH_TRAIL "\\" BSLASH_TRAIL, "\\", {BSLASH_TRAIL, BSLASH_TRAIL}},
        {"甲，乙，丙", "，", {"甲", "乙", "丙"}},
        {"a;b,c", ";,", {"a", "b", "c"}},
        {"", "|", {}},
        {"|||", "|", {}},
        {"abc", "", {"abc"}},
    };
    for (const auto& c : cases)
    {
        CString s(c.text);
        std::vector<std::string> got;
        int pos = 0;
        // The bound turns a Tokenize that fails to reach -1 into a failed check on pos below; an
        // open loop would hang.
        for (int guard = 0; guard < 100; ++guard)
        {
            CString tok = s.Tokenize(c.delims, pos);
            // The end is reported by an extra call: the last real token comes back with a position
            // other than -1, and only the next call sets -1. Testing pos before storing keeps that
            // final empty string out of the list.
            if (pos == -1)
            {
                EXPECT_TRUE(tok.IsEmpty());
                break;
            }
            got.emplace_back(tok.GetString());
        }
        EXPECT_EQ(got, c.tokens) << c.text;
        EXPECT_EQ(pos, -1) << c.text;
    }
    // A negative start position yields no token and is itself set to -1.
    int bad = -5;
    EXPECT_EQ(CString("abc").Tokenize("|", bad), "");
    EXPECT_EQ(bad, -1);
}

TEST(CStringGbk, SpansAndTrimsUseWholeCharacters)
{
    // The set contains '|', yet the span stops before the last character, whose trail byte is 7C,
    // since characters are compared whole.
    EXPECT_EQ(CString("123" PIPE_TRAIL).SpanIncluding("0123456789|"), "123");
    EXPECT_EQ(CString("中中文").SpanIncluding("中"), "中中");
    EXPECT_EQ(CString("ab|" PIPE_TRAIL).SpanExcluding("|"), "ab");
    EXPECT_EQ(CString("ab" PIPE_TRAIL "|").SpanExcluding("|"), "ab" PIPE_TRAIL);
    // With an empty set nothing can end the span, so the full text is returned.
    EXPECT_EQ(CString("abc").SpanExcluding(""), "abc");

    // Right trimming is the hard direction: in the fourth row the text ends in byte 5D, equal to
    // ']', but that byte belongs to a double-byte character and must stay. Each row therefore
    // gives separate results for both sides, left only and right only.
    struct
    {
        const char* text;
        const char* targets; // nullptr: whitespace
        const char* both;
        const char* left;
        const char* right;
    } cases[] = {
        {"  a b \t\r\n", nullptr, "a b", "a b \t\r\n", "  a b"},
        {"\t\r\n ", nullptr, "", "", ""},
        {"~~" TILDE_TRAIL "~", "~", TILDE_TRAIL, TILDE_TRAIL "~", "~~" TILDE_TRAIL},
        {"[" LBRACK_TRAIL "]" RBRACK_TRAIL, "[]", LBRACK_TRAIL "]" RBRACK_TRAIL,
         LBRACK_TRAIL "]" RBRACK_TRAIL, "[" LBRACK_TRAIL "]" RBRACK_TRAIL},
        {"　中文　", "　", "中文", "中文　", "　中文"},
        {"xx", "x", "", "", ""},
    };
    for (const auto& c : cases)
    {
        // The trim calls change the string in place, so each variant works on its own copy.
        CString both(c.text), left(c.text), right(c.text);
        if (c.targets)
        {
            both.Trim(c.targets);
            left.TrimLeft(c.targets);
            right.TrimRight(c.targets);
        }
        else
        {
            both.Trim();
            left.TrimLeft();
            right.TrimRight();
        }
        EXPECT_EQ(both, c.both) << c.text;
        EXPECT_EQ(left, c.left) << c.text;
        EXPECT_EQ(right, c.right) << c.text;
    }
    CString one("\\" BSLASH_TRAIL "\\");
    one.Trim('\\');
    EXPECT_EQ(one, BSLASH_TRAIL) << "the trail byte of the last character stays";
}

TEST(CStringGbk, CaseMappingTouchesAsciiOnly)
{
    // The two middle characters have the trail bytes 61 and 41. Mapping byte by byte would turn B4
    // 61 into B4 41, which is another character.
    CString s("abc" LOWER_A_TRAIL UPPER_A_TRAIL "XyZ");
    CString up(s), low(s);
    up.MakeUpper();
    low.MakeLower();
    EXPECT_EQ(up, "ABC" LOWER_A_TRAIL UPPER_A_TRAIL "XYZ");
    EXPECT_EQ(low, "abc" LOWER_A_TRAIL UPPER_A_TRAIL "xyz");

    struct
    {
        const char* a;
        const char* b;
        int noCase;
    } cases[] = {
        {"SH600000浦发", "sh600000浦发", 0},
        {"abc", "ABD", -1},
        {"中文ABC", "中文abc", 0},
        // B4 61 and B4 41 are different characters: their trail bytes are not letters.
        {LOWER_A_TRAIL, "\xB4\x41", 1},
        {"\xB5\x61", UPPER_A_TRAIL, 1},
        {"a", "a中", -1},
        {"_", "a", -1}, // folds to lower case, as the C library does
        {"", "", 0},
    };
    for (const auto& c : cases)
    {
        // The exact values -1, 0 and 1 are expected, not just the sign, and swapping the operands
        // must negate the result. For "_" (5F) against "a" (61) folding to lower case gives -1;
        // folding to upper case would compare 5F with 41 and give 1.
        EXPECT_EQ(CString(c.a).CompareNoCase(c.b), c.noCase) << c.a << " vs " << c.b;
        EXPECT_EQ(CString(c.b).CompareNoCase(c.a), -c.noCase) << c.b << " vs " << c.a;
    }
    EXPECT_LT(CString("ABC").Compare("abc"), 0);
    // With signed bytes, D6 would be negative and "中" would sort before 'z'.
    EXPECT_GT(CString("中").Compare("z"), 0) << "bytes compare unsigned";
    // A null pointer is accepted and sorts below non-empty text.
    EXPECT_EQ(CString("x").Compare(nullptr), 1);
}

TEST(CStringGbk, ReverseKeepsCharactersWhole)
{
    // Reversing bytes would swap lead and trail, turning B0 7C into 7C B0; characters have to move
    // as pairs.
    CString s("ab中文c" PIPE_TRAIL);
    s.MakeReverse();
    EXPECT_EQ(s, PIPE_TRAIL "c文中ba");
    // A lead byte at the end has no trail byte, so it moves as a character of its own.
    CString lone("a\xB0");
    lone.MakeReverse();
    // Two literals are needed because a hex escape takes every hex digit that follows, so the 'a'
    // would become part of the number.
    EXPECT_EQ(lone, "\xB0"
                    "a");
}

TEST(CString, ConstructionAssignmentAndOperators)
{
    EXPECT_EQ(CString(), "");
    EXPECT_EQ(CString(static_cast<const char*>(nullptr)), "");
    EXPECT_EQ(CString("abcdef", 3), "abc");
    EXPECT_EQ(CString('-', 4), "----");
    EXPECT_EQ(CString(std::string("std")), "std");
    CString s = "中";
    s += "文";
    s += '!';
    s += CString("?");
    EXPECT_EQ(s, "中文!?");
    EXPECT_EQ(CString("a") + "b" + 'c' + CString("d"), "abcd");
    EXPECT_EQ("x" + CString("y"), "xy");
    EXPECT_TRUE("abc" == CString("abc"));
    EXPECT_TRUE(CString("abc") != "abd");
    EXPECT_TRUE(CString("a") < CString("b"));
    EXPECT_TRUE(CString("b") > "a");
    EXPECT_TRUE(CString("a") <= "a");
    EXPECT_TRUE(CString("x") == 'x');
    s = s;
    EXPECT_EQ(s, "中文!?");
    // The source skips the two bytes of "中" and lies within the string's own buffer. An assignment
    // that released or overwrote that buffer before copying would lose the text.
    s = s.GetString() + 2; // assigning from a pointer into itself
    EXPECT_EQ(s, "文!?");
    const char* p = s;
    EXPECT_STREQ(p, "文!?");
    s.SetAt(2, '.');
    EXPECT_EQ(s.GetAt(2), '.');
    s.Empty();
    EXPECT_TRUE(s.IsEmpty());

    // Insert and Delete return the new length in bytes. Positions outside the text are tolerated:
    // 100 appends, -1 inserts at the front, a delete count past the end is clipped, and a delete
    // that starts past the end does nothing. Delete without a count removes one byte.
    CString ins("ace");
    EXPECT_EQ(ins.Insert(1, 'b'), 4);
    EXPECT_EQ(ins.Insert(3, "d"), 5);
    EXPECT_EQ(ins.Insert(100, "!"), 6);
    EXPECT_EQ(ins.Insert(-1, "中"), 8);
    EXPECT_EQ(ins, "中abcde!");
    EXPECT_EQ(ins.Delete(0, 2), 6);
    EXPECT_EQ(ins.Delete(5, 10), 5);
    EXPECT_EQ(ins.Delete(2), 4);
    EXPECT_EQ(ins.Delete(10), 4);
    EXPECT_EQ(ins, "abde");

    // This needs a hash for CString that gives equal strings equal values, or the lookup through a
    // fresh object would miss.
    std::unordered_set<CString> set{CString("a"), CString("b")};
    EXPECT_EQ(set.count(CString("a")), 1u);
}

// Sorted containers rely on < and == agreeing: texts that differ only after a NUL are
// different and ordered; GBK lead bytes sort after ASCII.
TEST(CString, OrderingAgreesWithEquality)
{
    // The lengths are passed explicitly, since a constructor measuring up to the NUL would make
    // all three strings "ab".
    const CString a("ab\0x", 4), b("ab\0y", 4), c("ab");
    EXPECT_NE(a, b);
    EXPECT_TRUE(a < b);
    EXPECT_TRUE(c < a);
    EXPECT_FALSE(a < a);
    EXPECT_TRUE(CString("z") < CString("中"));
    // A set treats two keys as one when neither is less than the other. An ordering that stopped
    // at the NUL would leave a single element here.
    std::set<CString> set{a, b, c};
    EXPECT_EQ(set.size(), 3u);
}

TEST(CString, FormatUsesWindowsConventions)
{
    CString name("浦发银行");
    std::string stdText("std");
    LONG negative = -5;
    DWORD big = 0xFFFFFFFFu;
    // Used below to show truncation: 12345678901234 - 2874 * 4294967296 = 1942892530, which is
    // what %d prints from the low 32 bits.
    __int64 volume = 12345678901234LL;
    // The address is only printed, not followed. The expected form is 16 upper-case hex digits
    // without a 0x prefix.
    int* ptr = reinterpret_cast<int*>(0x12AB);
    // Every got is computed while the table is built, before the loop runs. Narrow lengths wrap:
    // %hd prints 70000 - 65536 = 4464 and %hhd prints 300 - 256 = 44.
    struct
    {
        CString got;
        const char* want;
    } cases[] = {
        {pelvar::StringPrintf("%s:%d", name, 7), "浦发银行:7"},
        {pelvar::StringPrintf("[%6s][%-4s][%.2s]", "ab", "c", "xyz"), "[    ab][c   ][xy]"},
        {pelvar::StringPrintf("%ld %lu %lx", negative, big, big), "-5 4294967295 ffffffff"},
        {pelvar::StringPrintf("%I64d|%I64u|%lld", volume, volume, -volume),
         "12345678901234|12345678901234|-12345678901234"},
        {pelvar::StringPrintf("%d", volume), "1942892530"}, // cut to 32 bits
        {pelvar::StringPrintf("%u", -1), "4294967295"},
        {pelvar::StringPrintf("%hd %hu %hhd", 70000, -1, 300), "4464 65535 44"},
        {pelvar::StringPrintf("%.2f%%", 12.345), "12.35%"},
        {pelvar::StringPrintf("%8.3f|%-8.1f|%e", 3.14159, 2.0, 1500.0),
         "   3.142|2.0     |1.500000e+03"},
        {pelvar::StringPrintf("%*d|%-*d|%.*f", 5, 42, 4, 7, 1, 0.25), "   42|7   |0.2"},
        {pelvar::StringPrintf("%05d %+d %x %X %o %#x", 42, 3, 255, 255, 8, 255),
         "00042 +3 ff FF 10 0xff"},
        {pelvar::StringPrintf("%c%c", 'A', 0xB0), "A\xB0"},
        {pelvar::StringPrintf("%p", ptr), "00000000000012AB"},
        {pelvar::StringPrintf("%s", static_cast<const char*>(nullptr)), "(null)"},
        {pelvar::StringPrintf("%s", stdText), "std"},
        {pelvar::StringPrintf("%d %s", 1), "1 "}, // missing argument prints nothing
        {pelvar::StringPrintf("100%"), "100%"},
        {pelvar::StringPrintf("%Id %zu", static_cast<INT_PTR>(-2), static_cast<SIZE_T>(3)), "-2 3"},
        {pelvar::StringPrintf("%S", u"abc"), "abc"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.got, c.want);

    CString s;
    s.Format("%s=%d", name, 1);
    EXPECT_EQ(s, "浦发银行=1");
    s.AppendFormat(",%s", s); // the argument is read before the string changes
    EXPECT_EQ(s, "浦发银行=1,浦发银行=1");
    // Long results must arrive uncut, whether the length comes from an argument, as here, or from
    // a field width, as in the next call.
    s.Format("%s", CString('x', 5000));
    EXPECT_EQ(s.GetLength(), 5000);
    s.Format("%5000d", 1);
    EXPECT_EQ(s.GetLength(), 5000);
    // If %n stored its count, n would become 2 after "ab".
    int n = 0;
    s.Format("ab%n", &n);
    EXPECT_EQ(s, "ab");
    EXPECT_EQ(n, 0) << "%n is never written through";
}

namespace
{
// Turns a variable argument list into the va_list that FormatV takes. The arguments travel
// untyped, so callers pass plain pointers and numbers for %s and the like, for example c_str() and
// not the std::string itself.
CString FormatVia(const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    CString s;
    s.FormatV(fmt, args);
    va_end(args);
    return s;
}
} // namespace

TEST(CString, FormatVTranslatesMicrosoftLengths)
{
    LONG negative = -7;
    // -1 shifted by 40 bits is -1099511627776, which does not fit 32 bits, so a 64-bit length that
    // got lost would show.
    EXPECT_EQ(FormatVia("%ld|%I64d|%s", negative, static_cast<__int64>(-1) << 40, "中"),
              "-7|-1099511627776|中");
    // "%%" is a literal percent sign, so the I64d after it is ordinary text and must not be
    // translated.
    EXPECT_EQ(FormatVia("%I32d %Iu %%I64d", 5, static_cast<SIZE_T>(6)), "5 6 %I64d");
    EXPECT_EQ(FormatVia("%s", std::string(3000, 'y').c_str()).GetLength(), 3000);
    // The l is dropped before d because a Windows long has 32 bits; before f it is harmless and
    // stays. I64 becomes ll.
    EXPECT_EQ(pelvar::TranslatePrintfFormat("%-10ld %lf %lld %I64x %hd"),
              "%-10d %lf %lld %llx %hd");
}

TEST(CString, GetBufferAndReleaseBuffer)
{
    CString s("abc");
    char* p = s.GetBuffer(100);
    EXPECT_STREQ(p, "abc");
    // This writes behind the string's back, so its stored length is stale until ReleaseBuffer
    // measures the text again up to the NUL.
    std::strcpy(p, "中文 text");
    s.ReleaseBuffer();
    EXPECT_EQ(s, "中文 text");
    EXPECT_EQ(s.GetLength(), 9);

    p = s.GetBuffer(2); // smaller than the text: the text stays whole
    EXPECT_STREQ(p, "中文 text");
    // An explicit length cuts the text there without looking for a NUL; 4 bytes are the two
    // double-byte characters.
    s.ReleaseBuffer(4);
    EXPECT_EQ(s, "中文");

    // Three bytes keep D6 D0 and the lead byte CE of "文"; replacing that half character by 'z'
    // makes the text whole again.
    p = s.GetBufferSetLength(3);
    p[2] = 'z';
    s.ReleaseBuffer();
    EXPECT_EQ(s, "中z");

    p = s.GetBuffer(10);
    std::memcpy(p, "abcdefghij", 10); // fills the whole buffer without a NUL
    // With no NUL among the ten bytes written, the measured length must still stop at the ten that
    // were asked for.
    s.ReleaseBuffer();
    EXPECT_EQ(s, "abcdefghij");

    // Asking for 0 still gives a writable pointer to the existing text.
    s.GetBuffer(0)[0] = 'X';
    s.ReleaseBuffer();
    EXPECT_EQ(s, "Xbcdefghij");

    s.Truncate(3);
    EXPECT_EQ(s, "Xbc");
}

TEST(CharNextPrev, WalkCharacters)
{
    // The characters start at offsets 0, 1, 3 and 5, so the forward steps are 1, 2 and 2 bytes.
    const char* s = "a中" PIPE_TRAIL "b";
    const char* p = CharNext(s);
    EXPECT_EQ(p, s + 1);
    p = CharNext(p);
    EXPECT_EQ(p, s + 3);
    p = CharNext(p);
    EXPECT_EQ(p, s + 5);
    // CharPrev is given the start of the text because a byte such as 7C at offset 4 does not show
    // on its own whether it is a trail byte.
    EXPECT_EQ(CharPrev(s, s + 5), s + 3);
    EXPECT_EQ(CharPrev(s, s + 3), s + 1);
    // Both walks stop at the ends: stepping back from the start or forward from the NUL returns
    // the same pointer.
    EXPECT_EQ(CharPrev(s, s), s);
    const char* end = s + std::strlen(s);
    EXPECT_EQ(CharNext(end), end);
}
