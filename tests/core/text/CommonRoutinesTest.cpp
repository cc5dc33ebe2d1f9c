/*
 * Checks small helpers for number formatting, line fitting, text cutting, keyword matching and URL
 * building, mostly through tables of inputs and expected texts. Several helpers edit their
 * argument in place or fill output parameters, so the tests look at those as well as at the return
 * value. Text is GBK, where a character takes one or two bytes, and the cutting helpers must not
 * separate a lead byte from its trail byte.
 */
#include "core/text/NumberFormat.h"
#include "core/text/TextRoutines.h"
#include "core/text/UrlRoutines.h"

#include "platform/win/kernel/Clock.h"

#include <gtest/gtest.h>

#include <memory>

TEST(CommonRoutinesTest, NumberTexts)
{
    struct Short
    {
        double value;
        const char* text;
    };
    // At most two decimals are kept and trailing zeros go: 2.456 gives 2.46 and 3.0 gives 3.
    const Short shorts[] = {{3.0, "3"},      {2.5, "2.5"},   {2.456, "2.46"},       {-2.0, "-2"},
                            {0.0, "0"},      {-0.5, "-0.5"}, {1e10, "10000000000"}, {12.3, "12.3"},
                            {-1.25, "-1.25"}};
    for (const Short& c : shorts)
        EXPECT_EQ(CString(c.text), FormatShortNumber(c.value)) << c.value;

    struct Fixed
    {
        __int64 value;
        __int64 scale;
        const char* text;
    };
    // The value is divided by the scale. 5 / 1000 needs zeros filled in to give 0.005, -5 / 10 has
    // a whole part of 0 that cannot carry the minus sign, and INT64_MIN has no positive
    // counterpart in 64 bits.
    const Fixed fixed[] = {
        {-1500, 1000, "-1.5"},
        {2000, 1000, "2"},
        {0, 1000, "0"},
        {12340, 1000, "12.34"},
        {12345, 1000, "12.345"},
        {5, 1000, "0.005"},
        {-5, 10, "-0.5"},
        {7, 1, "7"},
        {INT64_MIN, 1, "-9223372036854775808"},
    };
    for (const Fixed& c : fixed)
        EXPECT_EQ(CString(c.text), FormatFixedPoint(c.value, c.scale)) << c.value;

    struct Amount
    {
        double value;
        int mode;
        const char* sign;
        const char* number;
    };
    // The sign comes back apart from the number, which has one decimal. From 10000 up the unit is
    // 万 and at 250000000 it is 亿 (10^8), so 123456 becomes 12.3万. Modes 2 and 5 add a percent sign
    // without multiplying by 100.
    const Amount amounts[] = {
        {123456, 0, "", "12.3万"}, {-5, 0, "-", "5.0"},         {3.14, 2, "", "3.1%"},
        {9999, 1, "", "9999.0"},   {250000000, 1, "", "2.5亿"}, {-0.26, 5, "-", "0.3%"},
    };
    for (const Amount& c : amounts)
    {
        // The sign starts as "x", so an empty result shows that the call clears it for positive
        // amounts.
        CString sign = "x", number;
        FormatAmount(c.value, c.mode, sign, number);
        EXPECT_EQ(CString(c.sign), sign) << c.value;
        EXPECT_EQ(CString(c.number), number) << c.value;
    }
}

TEST(CommonRoutinesTest, LinearRegression)
{
    double first = -1, last = -1;
    // With no data the outputs keep what the caller put in them, so they need a value beforehand.
    CalcLinearRegression(nullptr, 3, first, last);
    EXPECT_EQ(-1, first);
    const double two[] = {4, 9};
    CalcLinearRegression(two, 2, first, last);
    EXPECT_EQ(4, first);
    EXPECT_EQ(9, last);
    const double line[] = {1, 3, 5, 7};
    CalcLinearRegression(line, 4, first, last);
    EXPECT_DOUBLE_EQ(1, first);
    EXPECT_DOUBLE_EQ(7, last);
    const double noisy[] = {2, 1, 3}; // y = 0.5x + 1
    CalcLinearRegression(noisy, 3, first, last);
    // The results are the fitted values at both ends, not the data. With x counted from 1 both
    // means are 2 and the slope is 1/2, giving 1.5 at x = 1 and 2.5 at x = 3.
    EXPECT_DOUBLE_EQ(1.5, first);
    EXPECT_DOUBLE_EQ(2.5, last);

    // The smart pointer frees with delete[], so the memory must come from new[].
    std::unique_ptr<BYTE[]> zeroed(AllocZeroed(64));
    ASSERT_TRUE(zeroed);
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ(0, zeroed[i]);
    EXPECT_EQ(nullptr, AllocZeroed(0));
}

TEST(CommonRoutinesTest, ShortenTextKeepsCharactersWhole)
{
    struct Case
    {
        const char* text;
        const char* shortened;
        bool cut;
    };
    // The limit counts characters and not bytes: eight Chinese characters take 16 bytes and still
    // stay uncut.
    const Case cases[] = {
        {"12345678", "12345678", false},                    // exactly 8 characters
        {"中国平安保险集团股", "中国平安保险集团..", true}, // 9th double-byte: 8 + ".."
        {"abcdefghijk", "abcdefg..", true},                 // 7 + ".."
        {"abcdefg中i", "abcdefg...", true},                 // 8th double-byte: 7 + "..."
        {"中国平安保险集团", "中国平安保险集团", false},
        {"", "", false},
    };
    for (const Case& c : cases)
    {
        CString text = c.text;
        EXPECT_EQ(c.cut, ShortenText(text)) << c.text;
        EXPECT_EQ(CString(c.shortened), text);
    }
}

TEST(CommonRoutinesTest, HalfCharactersAndLines)
{
    // 0xD2 is a GBK lead byte with no trail byte after it. The half character is removed from the
    // argument as well as from the returned text.
    CString cut = CString("浦发") + '\xD2';
    EXPECT_EQ(CString("浦发"), TrimHalfDbcsChar(cut));
    EXPECT_EQ(CString("浦发"), cut);
    // The last byte of 发 is 0xA2, which is also a valid lead byte, so the end of the text alone
    // cannot tell a whole character from a half one.
    CString whole = "ab浦发";
    EXPECT_EQ(CString("ab浦发"), TrimHalfDbcsChar(whole));

    CStringArray lines;
    EXPECT_EQ(3, SplitTextLines("a中文字bc", 3, 10, false, &lines));
    ASSERT_EQ(3, lines.GetSize());
    EXPECT_EQ(CString("a中"), lines[0]); // one byte over to keep the character whole
    // These two characters take four bytes against a width of 3, because stopping at three would
    // split 字.
    EXPECT_EQ(CString("文字"), lines[1]);
    EXPECT_EQ(CString("bc"), lines[2]);

    lines.RemoveAll();
    // With the flag set, a line ends at its break and keeps the break characters, for \r\n and for
    // a lone \n alike.
    EXPECT_EQ(3, SplitTextLines("one\r\ntwo\nthree", 30, 5, true, &lines));
    EXPECT_EQ(CString("one\r\n"), lines[0]);
    EXPECT_EQ(CString("two\n"), lines[1]);
    EXPECT_EQ(CString("three"), lines[2]);
    EXPECT_EQ(1, SplitTextLines("one\r\ntwo", 30, 5, false));
    // Eight bytes at width 3 would need three lines, but the limit of 2 stops the split.
    EXPECT_EQ(2, SplitTextLines("abcdefgh", 3, 2, false));
    // A width of 1 could not hold a double-byte character, and no lines are made.
    EXPECT_EQ(0, SplitTextLines("abc", 1, 5, false));
    EXPECT_EQ(0, SplitTextLines("", 4, 5, false));
}

TEST(CommonRoutinesTest, KeywordsAndChartNames)
{
    // The empty string ends the table, so "never" is not read. Keywords are stored in lower case
    // and matched anywhere in the text whatever its case.
    const char* table[] = {"Trade", "交易", "", "never"};
    CStringArray keywords;
    MakeKeywordArray(table, keywords);
    ASSERT_EQ(2, keywords.GetSize());
    EXPECT_EQ(CString("trade"), keywords[0]);
    EXPECT_TRUE(ContainsKeyword("MyTRADEr.exe", keywords));
    EXPECT_TRUE(ContainsKeyword("网上交易系统", keywords));
    EXPECT_FALSE(ContainsKeyword("Browser", keywords));
    EXPECT_FALSE(ContainsKeyword("", keywords));
    EXPECT_FALSE(ContainsKeyword("trade", CStringArray()));

    // The second argument picks the group of names and the first is read within it. In group 3 the
    // number itself goes into the name, so 60 gives kline_60, while 1 is not accepted there. An
    // unknown pair gives an empty name.
    EXPECT_EQ(CString("dynamic_day"), GetChartTypeName(0, 2));
    EXPECT_EQ(CString("multi_day"), GetChartTypeName(3, 2));
    EXPECT_EQ(CString("kline_quarter"), GetChartTypeName(4, 4));
    EXPECT_EQ(CString("kline_60"), GetChartTypeName(60, 3));
    EXPECT_EQ(CString(), GetChartTypeName(1, 3));
    EXPECT_EQ(CString(), GetChartTypeName(1, 7));
}

TEST(CommonRoutinesTest, UrlEncodings)
{
    // "浦" is the two GBK bytes 0xC6 0xD6.
    EXPECT_EQ(CString("%c6%d6"), UrlEncode("浦"));
    // For a single component the slash and the tilde are escaped too, and hex digits are in lower
    // case.
    EXPECT_EQ(CString("a%20b!'()*-.%7e%2f"), UrlEncode("a b!'()*-.~/"));
    // The form variant differs in writing a space as a plus sign and in keeping the tilde.
    EXPECT_EQ(CString("a+b-.!~*'()%2f%3d%c6%d6"), UrlEncodeForm("a b-.!~*'()/=浦"));
    // A whole URL keeps its delimiters; here just the space and the GBK bytes are escaped.
    EXPECT_EQ(CString("http://x/?a=1&b=%20%c6%d6"), EscapeUrl("http://x/?a=1&b= 浦"));
    EXPECT_EQ(CString(), UrlEncode(""));
    EXPECT_EQ(CString(), UrlEncodeForm(""));
    EXPECT_EQ(CString(), EscapeUrl(""));
}

TEST(CommonRoutinesTest, TimeStampParameter)
{
    // The clock is declared before the scope that installs it, so it is destroyed after that scope
    // ends.
    pelvar::ManualClock clock(123456);
    pelvar::ScopedClock installed(clock);
    // The clock reading goes into both the name and the value of the parameter. It is joined with
    // a question mark, or with an ampersand when the URL already has a query.
    EXPECT_EQ(CString("http://h/p?time123456=123456"), AddTimeStampParam("http://h/p"));
    EXPECT_EQ(CString("http://h/p?a=1&time123456=123456"), AddTimeStampParam("http://h/p?a=1"));
    EXPECT_EQ(CString(), AddTimeStampParam(""));
}
