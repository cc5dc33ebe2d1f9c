// The news item record: its key, its identity and order by news type, and the sorted insert of
// news lists.
#include "core/news/NewsTitle.h"
#include "platform/sigil/MD5Coder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

news::CNewsTitle Item(int nType, const char* pszTime, const char* pszTitle, UINT nNewsId = 0,
                      int nBodyPos = 0)
{
    news::CNewsTitle item;
    item.m_nType = nType;
    item.m_strDateTime = pszTime;
    item.m_strTitle = pszTitle;
    item.m_nNewsId = nNewsId;
    item.m_nBodyPos = nBodyPos;
    return item;
}

std::vector<std::string> Titles(const CSortArray<news::CNewsTitle>& arr)
{
    std::vector<std::string> titles;
    for (INT_PTR i = 0; i < arr.GetSize(); ++i)
        titles.emplace_back(arr[i].m_strTitle.GetString());
    return titles;
}

} // namespace

TEST(NewsTitleTest, KeyIsTheDigestOfTitleTimeAndOwnerMadeOnce)
{
    news::CNewsTitle item;
    EXPECT_EQ(item.m_szKey[0], '\0');
    item.m_strTitle = "公司发布年报";
    item.m_strDateTime = "2026-12-14 00:00:00";
    item.m_nOwnerId = 600000;
    const std::string expected(
        CMD5Coder::EncodeMD5(CString("公司发布年报,2026-12-14 00:00:00,600000")).GetString());
    EXPECT_EQ(std::string(item.GetKey()), expected);
    EXPECT_EQ(expected.size(), 32u);

    // Kept once made, and copied with the item.
    item.m_strTitle = "another";
    EXPECT_EQ(std::string(item.GetKey()), expected);
    news::CNewsTitle copy(item);
    EXPECT_EQ(std::string(copy.m_szKey), expected);

    item.Reset();
    EXPECT_EQ(item.m_szKey[0], '\0');
    EXPECT_TRUE(item.m_strTitle.IsEmpty());
    EXPECT_EQ(item.m_nType, 0);
}

TEST(NewsTitleTest, IdentityAndOrderFollowTheNewsType)
{
    // Equal items of every identity rule; the second of each pair differs only where the rule
    // looks.
    const news::CNewsTitle a100 = Item(100, "t", "x", 0, 5);
    EXPECT_TRUE(a100 == Item(100, "other", "y", 9, 5));
    EXPECT_FALSE(a100 == Item(100, "t", "x", 0, 6));
    EXPECT_TRUE(Item(700, "1", "同一标题") == Item(700, "2", "同一标题"));
    EXPECT_TRUE(Item(801, "1", "a", 42) == Item(801, "2", "b", 42));
    EXPECT_FALSE(Item(801, "1", "a", 42) == Item(802, "1", "a", 42));
    news::CNewsTitle owned = Item(700, "1", "同一标题");
    owned.m_nOwnerId = 1;
    EXPECT_FALSE(owned == Item(700, "1", "同一标题"));
    // Types without identity or order: never equal, never before or after.
    EXPECT_FALSE(Item(900, "1", "a", 7) == Item(900, "1", "a", 7));
    EXPECT_FALSE(Item(900, "2", "a", 7) > Item(900, "1", "a", 7));
    EXPECT_FALSE(Item(900, "2", "a", 7) < Item(900, "1", "a", 7));

    // Later times sort after; equal times fall back to the type's second field.
    EXPECT_TRUE(Item(801, "2026-12-14 10:00:00", "a", 1) >
                Item(801, "2026-12-13 10:00:00", "b", 2));
    EXPECT_TRUE(Item(801, "2026-12-14", "a", 3) > Item(801, "2026-12-14", "b", 2));
    EXPECT_FALSE(Item(801, "2026-12-15", "a", 2) > Item(801, "2026-12-14", "b", 2));
    EXPECT_TRUE(Item(101, "2026-12-14", "a", 0, 9) > Item(101, "2026-12-14", "b", 0, 8));
    EXPECT_TRUE(Item(700, "2026-12-14", "b") < Item(700, "2026-12-15", "a"));
}

TEST(NewsTitleTest, SortedInsertRefusesEqualAndUnorderedItems)
{
    CSortArray<news::CNewsTitle> ascending(1);
    EXPECT_EQ(ascending.Add(Item(801, "2026-12-14 09:00:00", "b", 2)), 0);
    EXPECT_EQ(ascending.Add(Item(801, "2026-12-15 09:00:00", "c", 3)), 1);
    EXPECT_EQ(ascending.Add(Item(801, "2026-12-13 09:00:00", "a", 1)), 0);
    EXPECT_EQ(ascending.Add(Item(801, "2026-12-14 12:00:00", "bb", 4)), 2);
    // The same news id met on the search: refused.
    EXPECT_EQ(ascending.Add(Item(801, "2026-12-15 09:00:00", "same id", 3)), -1);
    EXPECT_EQ(Titles(ascending), (std::vector<std::string>{"a", "b", "bb", "c"}));

    CSortArray<news::CNewsTitle> descending(0);
    for (const char* pszTime : {"2026-12-14", "2026-12-16", "2026-12-15"})
        descending.Add(Item(700, pszTime, pszTime));
    EXPECT_EQ(Titles(descending),
              (std::vector<std::string>{"2026-12-16", "2026-12-15", "2026-12-14"}));

    // Diagnosis items (900) have no order: a list keeps the first one only.
    CSortArray<news::CNewsTitle> diagnosis(1);
    EXPECT_EQ(diagnosis.Add(Item(900, "2026-12-14 00:00:00", "first", 1)), 0);
    EXPECT_EQ(diagnosis.Add(Item(900, "2026-12-15 00:00:00", "second", 2)), -1);
    EXPECT_EQ(Titles(diagnosis), (std::vector<std::string>{"first"}));
}

TEST(NewsTitleTest, SplitDateTimeReadsThePartsByPosition)
{
    struct Row
    {
        const char* text;
        int date;
        int time;
    };
    for (const Row& row :
         {Row{"2026-12-16 09:31:05", 20261216, 93105}, Row{"2026-12-16 14:07", 20261216, 140700},
          Row{"2026-01-02", 20260102, 0}, Row{"", 0, 0}, Row{"2026", 20260000, 0}})
    {
        SCOPED_TRACE(row.text);
        news::CNewsTitle item;
        item.m_strDateTime = row.text;
        int nDate = -1, nTime = -1;
        item.SplitDateTime(nDate, nTime);
        EXPECT_EQ(nDate, row.date);
        EXPECT_EQ(nTime, row.time);
    }
}
