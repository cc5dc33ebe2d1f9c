// Reading a block's fields, columns and order from the texts it drew.
#include "app/scenario/ScenarioTexts.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using scenario::DrawnText;
using testsupport::U8;

// A list as the quote grid draws it: a header row, then rows of 27 pixels whose percentages are
// drawn as a number and a "%" of their own, both aligned right in the cell.
std::vector<DrawnText> ScenarioGridTexts(const std::vector<std::vector<std::string>>& rows)
{
    // Left and right pixel edges of the four columns, paired by index: column 2 spans 308 to 390.
    const int lefts[] = {2, 46, 308, 678};
    const int rights[] = {38, 134, 390, 770};
    std::vector<DrawnText> texts;
    // The third title carries a sort mark, so looking up the bare title has to see past the arrow.
    const std::string header[] = {U8(u8"序号"), U8(u8"名称"), U8(u8"涨幅↓"), U8(u8"金额")};
    for (int c = 0; c < 4; ++c)
        texts.push_back({header[c], RECT{lefts[c], 0, rights[c], 28}, ""});
    for (size_t r = 0; r < rows.size(); ++r)
    {
        // The header takes the first 28 pixels, so row 0 starts at 28 and row 1 at 55.
        const int top = 28 + static_cast<int>(r) * 27;
        for (int c = 0; c < 4; ++c)
        {
            // Each row must supply four cells, since the index is not checked.
            std::string cell = rows[r][c];
            if (c == 2 && !cell.empty() && cell.back() == '%')
            {
                // The unit goes in before its number, so a reader that joined texts in drawing
                // order would get "%+0.75".
                texts.push_back({"%", RECT{lefts[c], top, rights[c], top + 27}, ""});
                // The number ends 11 pixels short of the unit: "+0.75%" becomes "+0.75" over 308
                // to 379 and "%" over 308 to 390. Both have the same left edge, so only their
                // right edges tell which comes first.
                texts.push_back({cell.substr(0, cell.size() - 1),
                                 RECT{lefts[c], top, rights[c] - 11, top + 27}, ""});
                continue;
            }
            texts.push_back({cell, RECT{lefts[c], top, rights[c], top + 27}, ""});
        }
    }
    return texts;
}

TEST(ScenarioTextsTest, ColumnValuesJoinAValueWithItsUnitRowByRow)
{
    const auto texts = ScenarioGridTexts({{"1", U8(u8"创业板指"), "+0.75%", U8(u8"257893亿")},
                                          {"2", U8(u8"中小板指"), "0.00", "---"},
                                          {"3", U8(u8"上证指数"), "-1.57%", U8(u8"720576亿")}});
    std::vector<std::string> values;
    std::string why;
    ASSERT_TRUE(scenario::ColumnValues(texts, U8(u8"涨幅"), values, why)) << why;
    EXPECT_EQ(values, (std::vector<std::string>{"+0.75%", "0.00", "-1.57%"}));
    // The same vector is passed again, so the call must replace the earlier values, not append to
    // them. A "---" cell is kept, which holds the rows in step.
    ASSERT_TRUE(scenario::ColumnValues(texts, U8(u8"金额"), values, why)) << why;
    EXPECT_EQ(values, (std::vector<std::string>{U8(u8"257893亿"), "---", U8(u8"720576亿")}));
    EXPECT_FALSE(scenario::ColumnValues(texts, U8(u8"涨速"), values, why));
    EXPECT_NE(why.find(U8(u8"涨速")), std::string::npos);
}

TEST(ScenarioTextsTest, FieldValuesByLabelCellOrAnyText)
{
    std::vector<DrawnText> texts =
        ScenarioGridTexts({{"1", U8(u8"上证指数"), "+0.84%", U8(u8"720576亿")},
                           {"2", U8(u8"深证成指"), "+0.27%", U8(u8"374.6亿")}});
    // A header line: labels with their values in the same text or right of them.
    texts.push_back({U8(u8"内盘 13.01 万"), RECT{900, 0, 1000, 20}, ""});
    texts.push_back({U8(u8"外盘"), RECT{900, 20, 930, 40}, ""});
    texts.push_back({U8(u8"26.33万"), RECT{990, 20, 1040, 40}, ""});
    texts.push_back({U8(u8"5日换手"), RECT{1060, 20, 1110, 40}, ""});
    // Added after the farther text but closer to the label: 外盘 ends at 930, this starts at 931 and
    // 26.33万 at 990. Distance has to decide, not drawing order.
    texts.push_back({"2.1%", RECT{931, 20, 960, 40}, ""});
    std::string why;
    struct Case
    {
        // Either a label, or a column title and a row's name joined by a colon, which picks one
        // cell.
        std::string field;
        std::vector<std::string> values;
    } cases[] = {
        {U8(u8"金额:深证成指"), {U8(u8"374.6亿")}},
        {U8(u8"涨幅:上证指数"), {"+0.84%"}},
        {U8(u8"内盘"), {U8(u8"13.01 万")}},
        {U8(u8"外盘"), {"2.1%"}}, // the nearest text right of the label on its row
    };
    for (const Case& c : cases)
        EXPECT_EQ(scenario::FieldValues(texts, c.field, why), c.values) << c.field;
    // "*" returns the drawn texts one for one, with headers and lone "%" signs counted and nothing
    // joined.
    EXPECT_EQ(scenario::FieldValues(texts, "*", why).size(), texts.size());

    EXPECT_TRUE(scenario::FieldValues(texts, U8(u8"市盈率"), why).empty());
    EXPECT_NE(why.find(U8(u8"市盈率")), std::string::npos);
    // The column exists but the row does not, so the reason has to name the row.
    EXPECT_TRUE(scenario::FieldValues(texts, U8(u8"金额:上证50"), why).empty());
    EXPECT_NE(why.find(U8(u8"上证50")), std::string::npos);
    // No column is titled 换手; the label 5日换手 merely contains it, and that is not a match.
    EXPECT_TRUE(scenario::FieldValues(texts, U8(u8"换手:上证指数"), why).empty());
}

TEST(ScenarioTextsTest, ATextNamesItselfOrAHeaderWithItsSortMark)
{
    EXPECT_TRUE(scenario::TextNames(U8(u8" 代码 "), U8(u8"代码")));
    EXPECT_TRUE(scenario::TextNames(U8(u8"代码↓"), U8(u8"代码")));
    EXPECT_TRUE(scenario::TextNames(U8(u8"最新 ↑"), U8(u8"最新")));
    // Apart from outer spaces and a sort arrow the whole text must be equal; a longer or a shorter
    // one does not match.
    EXPECT_FALSE(scenario::TextNames(U8(u8"代码表"), U8(u8"代码")));
    EXPECT_FALSE(scenario::TextNames(U8(u8"代"), U8(u8"代码")));
}

TEST(ScenarioTextsTest, ShownNumbers)
{
    struct Case
    {
        std::string text;
        bool number;
        // The value after scaling: 万 multiplies by 10,000, so 26.33万 is 263300, and 亿 by
        // 100,000,000. A percent sign is dropped without dividing by 100.
        double value;
    } cases[] = {
        {"+1.61%", true, 1.61},
        {"-7.95", true, -7.95},
        {"0.00", true, 0},
        {U8(u8"26.33万"), true, 263300},
        {U8(u8"13.01 万"), true, 130100},
        {U8(u8"1.039亿"), true, 103900000},
        {"---", false, 0},
        {"--", false, 0},
        {"", false, 0},
        {U8(u8"亏损"), false, 0},
        {"%", false, 0},
        {"1.2.3", false, 0},
    };
    for (const Case& c : cases)
    {
        // No case expects -1, so a parser that reports success without storing a value fails the
        // comparison below.
        double v = -1;
        EXPECT_EQ(scenario::ParseShownNumber(c.text, v), c.number) << c.text;
        if (c.number)
        {
            // The tolerance grows with the value, since scaled amounts carry larger rounding
            // errors: about 1e-6 at zero and about 104 for 1.039亿.
            EXPECT_NEAR(v, c.value, 1e-6 * (1 + std::abs(c.value))) << c.text;
        }
    }
}

TEST(ScenarioTextsTest, OrderOfAColumnWithMissingValuesLast)
{
    struct Case
    {
        std::vector<std::string> values;
        bool descending;
        bool inOrder;
        // Part of the expected reason. Rows in it count from 1, so "row 2" is the second value. An
        // empty string is found in any text, so the ordered cases leave the reason unchecked.
        const char* why;
    } cases[] = {
        {{"+3.57%", "+2.70%", "+2.32%", "0.00", "-1.10%"}, true, true, ""},
        {{"+3.57%", "+2.70%", "+2.70%", "---", "---"}, true, true, ""},
        {{"1.97", "2.04", "2.04", "88.97"}, false, true, ""},
        // A ranking that did not re-rank: row 7 above row 8's larger value.
        {{"+2.32%", "+2.70%", "+3.57%"}, true, false, "row 2"},
        // Goods without a price first in an ascending sort.
        {{"---", "---", "1.97", "2.04"}, false, false, "no value"},
        {{"2.04", "---", "3.10"}, false, false, "row 3"},
        {{"---", "+1.00%"}, true, false, "no value"},
        {{"+1.00%"}, true, false, "no order"},
        {{}, true, false, "no order"},
    };
    for (const Case& c : cases)
    {
        std::string why;
        // Equal neighbours are in order either way, and missing values may only trail. In "2.04",
        // "---", "3.10" the fault is reported at row 3, where a value follows the gap. Fewer than
        // two values prove no order and are refused.
        EXPECT_EQ(scenario::IsInOrder(c.values, c.descending, why), c.inOrder)
            << testing::PrintToString(c.values);
        EXPECT_NE(why.find(c.why), std::string::npos) << why;
    }
}

} // namespace
