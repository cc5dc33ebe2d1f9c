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

namespace
{

// One item of a bulk-insert case: its label goes into the title, so that the result shows which
// of two equal items stayed.
struct BulkItem
{
    const char* time;
    int pos;
    int owner = 600000;
    int len = 10;
};

news::CNewsTitle MakeBulkItem(int nType, const BulkItem& spec, const std::string& label)
{
    news::CNewsTitle item = Item(nType, spec.time, label.c_str(), 0, spec.pos);
    item.m_nOwnerId = spec.owner;
    item.m_nBodyLen = spec.len;
    item.GetKey();
    return item;
}

std::vector<std::string> Described(const CSortArray<news::CNewsTitle>& arr)
{
    std::vector<std::string> out;
    for (INT_PTR i = 0; i < arr.GetSize(); ++i)
    {
        const news::CNewsTitle& t = arr[i];
        CString line;
        line.Format("%s|%s|%d|%d|%d|%d|%s", t.m_strTitle.GetString(), t.m_strDateTime.GetString(),
                    t.m_nBodyPos, t.m_nBodyLen, t.m_nOwnerId, t.m_nType, t.m_szKey);
        out.emplace_back(line.GetString());
    }
    return out;
}

// Adds the batch item by item to one copy of the held list and in bulk to another: both lists
// and the counts of items that went in must agree.
void ExpectBulkAsOneByOne(int nDirection, const std::vector<news::CNewsTitle>& held,
                          const std::vector<news::CNewsTitle>& batch)
{
    CSortArray<news::CNewsTitle> one(nDirection);
    CSortArray<news::CNewsTitle> bulk(nDirection);
    for (const news::CNewsTitle& item : held)
    {
        one.Add(item);
        bulk.Add(item);
    }
    int nOne = 0;
    for (const news::CNewsTitle& item : batch)
        nOne += one.Add(item) >= 0 ? 1 : 0;
    std::vector<news::CNewsTitle> moved(batch);
    EXPECT_EQ(news::AddTitles(bulk, std::move(moved)), nOne);
    EXPECT_EQ(Described(bulk), Described(one));
}

} // namespace

TEST(NewsTitleTest, BulkInsertGivesWhatAddingOneByOneGives)
{
    struct Case
    {
        const char* name;
        int type;
        int direction;
        std::vector<BulkItem> held;
        std::vector<BulkItem> batch;
    };
    const char* d1 = "2026-12-14 09:30:00";
    const char* d2 = "2026-12-15 09:30:00";
    const char* d3 = "2026-12-16 09:30:00";
    const char* d4 = "2026-12-17 09:30:00";
    const std::vector<Case> cases = {
        {"oldest first into an empty list", 101, 0, {}, {{d1, 1}, {d2, 2}, {d3, 3}, {d4, 4}}},
        {"newest first", 102, 0, {}, {{d4, 4}, {d3, 3}, {d2, 2}, {d1, 1}}},
        {"mixed order, equal times ordered by body locator",
         101,
         0,
         {},
         {{d2, 5}, {d1, 1}, {d2, 3}, {d4, 1}, {d3, 9}, {d2, 4}}},
        {"duplicates inside the batch: the first stays",
         101,
         0,
         {},
         {{d1, 1}, {d2, 2}, {d1, 1, 600000, 99}, {d2, 2}, {d2, 2}, {d3, 3}}},
        {"duplicates against the held list: the held ones stay",
         102,
         0,
         {{d1, 1}, {d3, 3}},
         {{d3, 3, 600000, 77}, {d2, 2}, {d1, 1}, {d4, 4}}},
        {"every item held already", 101, 0, {{d1, 1}, {d2, 2}}, {{d2, 2}, {d1, 1}}},
        {"before, after and between the held items",
         101,
         0,
         {{d2, 2}, {d3, 3}},
         {{d4, 9}, {d1, 1}, {d2, 7}, {d3, 1}, {d4, 1}}},
        {"an ascending list", 101, 1, {{d2, 2}}, {{d3, 3}, {d1, 1}, {d2, 2}, {d2, 1}}},
        // Same time and locator, another owner: tied but not equal, decided by the search.
        {"a tie with an unequal held item", 101, 0, {{d1, 1}, {d2, 2}, {d3, 3}}, {{d2, 2, 1}}},
        {"a tie with an unequal item of the batch",
         102,
         0,
         {{d1, 1}},
         {{d2, 2}, {d3, 3}, {d2, 2, 1}, {d2, 2}}},
        {"company chapters: equal by locator and length",
         100,
         0,
         {{d1, 3}},
         {{d1, 5}, {d2, 3}, {d1, 4}, {d4, 5}, {d1, 1}}},
        {"company chapters: same locator, another length",
         100,
         0,
         {{d1, 3}},
         {{d1, 3, 600000, 11}}},
        {"a type without a plain key goes one by one",
         801,
         0,
         {{d2, 0}},
         {{d1, 0}, {d3, 0}, {d2, 0}}},
        {"items of no order keep the first", 900, 0, {}, {{d1, 1}, {d2, 2}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<news::CNewsTitle> held;
        std::vector<news::CNewsTitle> batch;
        int n = 0;
        for (const BulkItem& spec : c.held)
            held.push_back(MakeBulkItem(c.type, spec, "h" + std::to_string(n++)));
        for (const BulkItem& spec : c.batch)
            batch.push_back(MakeBulkItem(c.type, spec, "b" + std::to_string(n++)));
        // The 801 rows tell their items apart by news id.
        for (size_t i = 0; i < batch.size(); ++i)
            batch[i].m_nNewsId = static_cast<UINT>(i % 2);
        ExpectBulkAsOneByOne(c.direction, held, batch);
    }
}

TEST(NewsTitleTest, BulkInsertOfManyDrawnBatchesGivesWhatAddingOneByOneGives)
{
    // Narrow key ranges draw many ties and duplicates; a wide one, batches far over the held
    // list's length with few of them.
    struct Range
    {
        int days;
        int positions;
        int owners;
        int lengths;
    };
    unsigned seed = 20261217;
    auto draw = [&seed](int n)
    {
        seed = seed * 1103515245u + 12345u;
        return static_cast<int>((seed >> 16) % static_cast<unsigned>(n));
    };
    for (const Range& range : {Range{2, 3, 2, 2}, Range{3, 6, 1, 1}, Range{40, 150, 1, 1}})
        for (int nType : {100, 101, 102})
            for (int nDirection : {0, 1})
                for (int round = 0; round < 20; ++round)
                {
                    auto make = [&](const std::string& label)
                    {
                        CString time;
                        time.Format("2026-12-%02d 09:30:00", 1 + draw(range.days));
                        news::CNewsTitle item =
                            Item(nType, time, label.c_str(), 0, draw(range.positions));
                        item.m_nOwnerId = 600000 + draw(range.owners);
                        item.m_nBodyLen = draw(range.lengths);
                        item.GetKey();
                        return item;
                    };
                    std::vector<news::CNewsTitle> held;
                    std::vector<news::CNewsTitle> batch;
                    const int nHeld = draw(range.positions / 2 + 2);
                    const int nBatch = draw(range.positions + 2);
                    for (int i = 0; i < nHeld; ++i)
                        held.push_back(make("h" + std::to_string(i)));
                    for (int i = 0; i < nBatch; ++i)
                        batch.push_back(make("b" + std::to_string(i)));
                    SCOPED_TRACE(testing::Message() << "type " << nType << " direction "
                                                    << nDirection << " round " << round);
                    ExpectBulkAsOneByOne(nDirection, held, batch);
                    if (HasFailure())
                        return;
                }
}
