// The selection rules of a condition set: replacement by category or unit, the limit of items,
// and removal, as the screening views rely on them.
#include "screening/XGCondItem.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// Sets what the selection rules look at: category, unit and selection mode. Everything else keeps
// the defaults of a new item.
CXGCondItem CondItem(const char* pszCate, const char* pszUnit, BYTE cSelMode)
{
    CXGCondItem item;
    item.SetCateUnit(pszCate, pszUnit);
    item.m_cSelMode = cSelMode;
    return item;
}

// The set's items as "Cate/Unit" in order.
std::vector<std::string> Units(const CXGCondSet& set)
{
    std::vector<std::string> out;
    for (const CXGCondItem& item : set.m_arrItems)
        out.push_back(std::string(item.GetCate().GetString()) + "/" + item.GetUnit().GetString());
    return out;
}

TEST(XGCondSetTest, AnEmptySetFindsNothingRemovesNothingAndTakesTheFirstItem)
{
    CXGCondSet set;
    // Filled beforehand so that a failed FindItem can be seen to leave the caller's item as it
    // was.
    CXGCondItem found = CondItem("x", "y", 2);
    EXPECT_FALSE(set.HasItem("总股本", "1亿以下"));
    EXPECT_FALSE(set.HasOtherUnit("总股本", "1亿以下"));
    EXPECT_FALSE(set.ContainsText("总股本"));
    EXPECT_FALSE(set.FindItem("总股本", "1亿以下", found));
    EXPECT_EQ(found, CondItem("x", "y", 2)); // untouched
    EXPECT_FALSE(set.RemoveItem("总股本", "1亿以下"));
    EXPECT_TRUE(set.AddItemWithLimit(CondItem("总股本", "1亿以下", 0), 8));
    EXPECT_EQ(Units(set), (std::vector<std::string>{"总股本/1亿以下"}));
}

TEST(XGCondSetTest, AddingReplacesBySelectionModeAndStopsAtTheLimit)
{
    // Both the result and the full order afterwards are checked, since a replacement may return
    // true and still put the item in the wrong place.
    struct Case
    {
        const char* name;
        std::vector<CXGCondItem> stored;
        CXGCondItem added;
        bool appended;
        std::vector<std::string> after;
    };
    // Eight different categories of mode 0 fill the set exactly to the limit of 8 used below.
    std::vector<CXGCondItem> eight;
    for (int i = 0; i < 8; ++i)
        eight.push_back(CondItem(("类" + std::to_string(i)).c_str(), "u", 0));
    std::vector<std::string> eightUnits;
    for (int i = 0; i < 8; ++i)
        eightUnits.push_back("类" + std::to_string(i) + "/u");
    // A replacement does not keep the old position: 类3/u leaves index 3 and 类3/v goes to the end,
    // so the set still holds eight items.
    std::vector<std::string> eightReplaced = eightUnits;
    eightReplaced.erase(eightReplaced.begin() + 3);
    eightReplaced.push_back("类3/v");

    // The mode decides what the new item pushes out: 0 any item of its category, 1 only the same
    // unit, 2 nothing, so duplicates build up. In the last case the old item leaves first, eight
    // become seven, and the new one fits under the limit.
    const Case cases[] = {
        {"mode 0 replaces whatever the unit",
         {CondItem("总股本", "1亿以下", 0)},
         CondItem("总股本", "10亿以上", 0),
         true,
         {"总股本/10亿以上"}},
        {"mode 1 keeps another unit",
         {CondItem("综合评级", "A+", 1)},
         CondItem("综合评级", "B", 1),
         true,
         {"综合评级/A+", "综合评级/B"}},
        {"mode 1 moves a repeated unit to the end",
         {CondItem("综合评级", "A+", 1), CondItem("综合评级", "B", 1)},
         CondItem("综合评级", "A+", 1),
         true,
         {"综合评级/B", "综合评级/A+"}},
        {"mode 2 is never replaced",
         {CondItem("形态条件", "MACD金叉", 2)},
         CondItem("形态条件", "MACD金叉", 2),
         true,
         {"形态条件/MACD金叉", "形态条件/MACD金叉"}},
        {"a ninth category is refused, the set unchanged", eight, CondItem("量比", "3以上", 0),
         false, eightUnits},
        {"a replacement in a full set goes in", eight, CondItem("类3", "v", 0), true,
         eightReplaced},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CXGCondSet set;
        for (const CXGCondItem& item : c.stored)
            set.AddItem(item);
        EXPECT_EQ(set.AddItemWithLimit(c.added, 8), c.appended);
        EXPECT_EQ(Units(set), c.after);
    }
}

// Removal comes before the limit check. Of two items the old 总股本 goes, one is left, and with a
// limit of 1 the new item is refused. A false result therefore does not promise an unchanged set;
// that holds only when nothing was there to replace, as with the ninth category above.
TEST(XGCondSetTest, AReplacedItemStaysRemovedWhenTheLimitRefusesTheNewOne)
{
    CXGCondSet set;
    set.AddItem(CondItem("总股本", "1亿以下", 0));
    set.AddItem(CondItem("股价", "5元以下", 0));
    EXPECT_FALSE(set.AddItemWithLimit(CondItem("总股本", "10亿以上", 0), 1));
    EXPECT_EQ(Units(set), (std::vector<std::string>{"股价/5元以下"}));
}

// RemoveItem is given no mode, so the mode of the stored item decides. For 总股本, mode 0, the
// category alone is enough and the unit may be anything; modes 1 and 2 also need the exact unit.
TEST(XGCondSetTest, RemovalTakesAModeZeroItemByCategoryAndOthersOnlyByTheirUnit)
{
    CXGCondSet set;
    set.AddItem(CondItem("总股本", "1亿以下", 0));
    set.AddItem(CondItem("综合评级", "A+", 1));
    set.AddItem(CondItem("形态条件", "MACD金叉", 2));

    EXPECT_FALSE(set.RemoveItem("综合评级", "B"));
    EXPECT_FALSE(set.RemoveItem("形态条件", "52周新高"));
    EXPECT_TRUE(set.RemoveItem("总股本", "anything"));
    EXPECT_TRUE(set.RemoveItem("形态条件", "MACD金叉"));
    EXPECT_EQ(Units(set), (std::vector<std::string>{"综合评级/A+"}));
    EXPECT_TRUE(set.RemoveItem("综合评级", "A+"));
    EXPECT_EQ(set.GetCount(), 0);
}

TEST(XGCondSetTest, LookupsCompareCategoryAndUnitExactly)
{
    CXGCondSet set;
    CXGCondItem stored = CondItem("综合评级", "A+", 1);
    // SetAll sets category and unit again along with the remaining fields, so the item found at
    // the end is compared with more than defaults.
    stored.SetAll(1, 0, "综合评级", "A+", "12", 0, "", 0, 5, 37);
    set.AddItem(stored);

    // ContainsText accepts a full match with either the category or the unit. Part of a text, such
    // as A for A+, or another letter case does not count.
    EXPECT_TRUE(set.ContainsText("A+"));
    EXPECT_TRUE(set.ContainsText("综合评级"));
    EXPECT_FALSE(set.ContainsText("A"));
    EXPECT_FALSE(set.ContainsText("a+"));
    EXPECT_TRUE(set.HasItem("综合评级", "A+"));
    EXPECT_FALSE(set.HasItem("综合评级", "A"));
    // True when the category holds an item whose unit differs from the one asked for. The same
    // stored A+ thus answers yes for B and no for A+.
    EXPECT_TRUE(set.HasOtherUnit("综合评级", "B"));
    EXPECT_FALSE(set.HasOtherUnit("综合评级", "A+"));
    CXGCondItem found;
    ASSERT_TRUE(set.FindItem("综合评级", "A+", found));
    EXPECT_EQ(found, stored);
}

} // namespace
