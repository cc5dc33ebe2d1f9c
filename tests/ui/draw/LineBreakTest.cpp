// Line breaking of Chinese text by measured width: closing marks never start a line, opening
// marks never end one, numbers and Latin words stay whole unless wider than a line.
#include "platform/win/mfc/AfxWin.h"
#include "ui/draw/LineBreak.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{

class LineBreakTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dc.CreateCompatibleDC(nullptr));
        LOGFONT lf{};
        lf.lfHeight = -12;
        lf.lfCharSet = GB2312_CHARSET;
        std::strcpy(lf.lfFaceName, "宋体");
        ASSERT_TRUE(m_font.CreateFontIndirect(&lf));
        m_pOldFont = m_dc.SelectObject(&m_font);
    }
    void TearDown() override
    {
        m_dc.SelectObject(m_pOldFont);
        m_dc.DeleteDC();
    }
    int Width(const char* psz) { return m_dc.GetTextExtent(psz).cx; }
    std::vector<std::string> Lines(const char* pszText, int nWidth, bool bAtNewlines = true)
    {
        std::vector<std::string> lines;
        for (const CString& s : linebreak::BreakLines(&m_dc, pszText, nWidth, bAtNewlines))
            lines.emplace_back(static_cast<const char*>(s));
        return lines;
    }

    CDC m_dc;
    CFont m_font;
    CFont* m_pOldFont = nullptr;
};

using LineBreakLines = std::vector<std::string>;

TEST_F(LineBreakTest, BreaksByTheRulesOfChineseText)
{
    struct Case
    {
        const char* pszText;
        const char* pszFits; // the line width is this text's width
        int nLess;           // less this much
        LineBreakLines expected;
    };
    const Case cases[] = {
        // A date's number stays whole: the break goes before "20", not inside it.
        {"股权登记日为12月20日。", "股权登记日为12月2", 0, {"股权登记日为12月", "20日。"}},
        // "。" does not start a line: the character before it goes down with it.
        {"今日大盘放量上涨。后市看好", "今日大盘放量上涨", 0, {"今日大盘放量上", "涨。后市看好"}},
        {"放量上涨，后市看好", "放量上涨", 0, {"放量上", "涨，后市", "看好"}},
        // "（" does not end a line.
        {"指标说明（见附录）", "指标说明（", 0, {"指标说明", "（见附录）"}},
        // A Latin word stays whole.
        {"看MACD指标", "看MACD", 1, {"看", "MACD", "指标"}},
        // A decimal number with its sign stays whole.
        {"涨幅3.25%", "涨幅3.2", 0, {"涨幅", "3.25%"}},
        // A run wider than a line is the only thing cut.
        {"1234567890", "12345", 0, {"12345", "67890"}},
        // A blank a break falls on starts no line.
        {"ab cd", "ab c", 0, {"ab", "cd"}},
        // Everything fits: one line.
        {"一行就够", "一行就够了", 0, {"一行就够"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pszText);
        const int nWidth = Width(c.pszFits) - c.nLess;
        EXPECT_EQ(Lines(c.pszText, nWidth), c.expected);
        for (const std::string& line : Lines(c.pszText, nWidth))
            EXPECT_LE(Width(line.c_str()), nWidth) << line;
    }
}

TEST_F(LineBreakTest, NewlinesEndLinesOrAreDroppedAndNothingBreaksNothing)
{
    EXPECT_EQ(Lines("第一行\r\n第二行\n\n第四行", 500),
              (LineBreakLines{"第一行", "第二行", "", "第四行"}));
    EXPECT_EQ(Lines("第一行\r\n第二行", 500, false), (LineBreakLines{"第一行第二行"}));
    EXPECT_TRUE(Lines("", 100).empty());
    EXPECT_TRUE(Lines("文字", 0).empty());
    EXPECT_TRUE(linebreak::BreakLines(nullptr, "文字", 100, true).empty());
    // A width below one character still gives every character its own line.
    EXPECT_EQ(Lines("甲乙", 3), (LineBreakLines{"甲", "乙"}));
    // At most the lines asked for.
    EXPECT_EQ(linebreak::BreakLines(&m_dc, "甲\n乙\n丙", 100, true, 2).size(), 2u);
}

TEST_F(LineBreakTest, KnowsTheMarks)
{
    auto code = [](const char* psz)
    {
        const auto* p = reinterpret_cast<const unsigned char*>(psz);
        return p[0] >= 0x81 ? p[0] * 256u + p[1] : p[0];
    };
    for (const char* psz :
         {"，", "。", "、", "；", "：", "？", "！", "）", "」", "』", "》", "%", ")"})
        EXPECT_TRUE(linebreak::IsClosingMark(code(psz))) << psz;
    for (const char* psz : {"（", "「", "『", "《", "【", "“", "("})
        EXPECT_TRUE(linebreak::IsOpeningMark(code(psz))) << psz;
    for (const char* psz : {"我", "A", "1"})
    {
        EXPECT_FALSE(linebreak::IsClosingMark(code(psz))) << psz;
        EXPECT_FALSE(linebreak::IsOpeningMark(code(psz))) << psz;
    }
}

} // namespace
