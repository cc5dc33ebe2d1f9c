/*
 * Exercises groups of goods as lists in memory, as system blocks worked out from category masks,
 * and as files of 32-bit ids below the "Group" folder. Goods come from the shared goods table,
 * where a fixture or helper makes and classifies them before a group can list them. The file tests
 * go both ways: they save through the group functions and compare raw bytes, or write raw bytes
 * and read them back through those functions. The list of recently viewed goods is a singleton
 * stored in such a file, so its fixture unloads it around each test.
 */
#include "core/base/AppPath.h"
#include "core/groups/Group.h"
#include "core/groups/GroupFile.h"
#include "core/groups/RecentlyViewed.h"
#include "platform/win/kernel/Path.h"
#include "testkit/Market.h"
#include "tests/core/GoodsTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

using goodstest::GoodsFixture;
using goodstest::SetName;

namespace
{

const char* const kUser = GROUP_CATEGORY_USER;
const char* const kSystem = GROUP_CATEGORY_SYSTEM;

// Passing TRUE makes the table create a goods it does not have yet; the tests that only look one
// up pass FALSE. The name is in place before Classify runs. The pointer is to the table's own
// entry, so calling this again for the same id changes the goods that groups already list.
CGoods* MakeGoods(DWORD dwID, const char* pszName = "")
{
    CGoods* pGoods = GetGoodsTable()->GetGoods(dwID, TRUE);
    SetName(*pGoods, pszName);
    pGoods->Classify();
    return pGoods;
}

// Reads each entry without a null check, so it suits lists without holes.
std::vector<DWORD> IdsOf(const CGroup& group)
{
    std::vector<DWORD> ids;
    for (int i = 0; i < group.GetGoodsCount(); i++)
        ids.push_back(group.GetGoodsAt(i)->GetID());
    return ids;
}

// Keeps the array's order, so comparing the result also checks the sequence of ids. An empty array
// gives an empty range and thus an empty vector.
std::vector<DWORD> ToVector(const CArray<DWORD, DWORD>& arr)
{
    return std::vector<DWORD>(arr.GetData(), arr.GetData() + arr.GetSize());
}

CArray<DWORD, DWORD> ToArray(const std::vector<DWORD>& ids)
{
    CArray<DWORD, DWORD> arr;
    for (DWORD id : ids)
        arr.Add(id);
    return arr;
}

// Builds the exact bytes a group file should hold: four per id, lowest byte first, with no header
// or separator. 600001 is 0x000927C1 and becomes C1 27 09 00. Shifting by 8 * i keeps the result
// independent of the machine's own byte order.
std::string LittleEndian(const std::vector<DWORD>& ids)
{
    std::string bytes;
    for (DWORD id : ids)
        for (int i = 0; i < 4; i++)
            bytes.push_back(static_cast<char>((id >> (8 * i)) & 0xFF));
    return bytes;
}

// An object a group owns; counts its deletions.
struct Owned : CObject
{
    // The counter is held by reference, so a test can still read the count once the group has
    // deleted the object.
    explicit Owned(int& nDeleted) : m_nDeleted(nDeleted) {}
    ~Owned() override { m_nDeleted++; }
    int& m_nDeleted;
};

class GroupTest : public GoodsFixture
{
protected:
    // Takes the path from the same function the program uses, so a test that writes or reads bytes
    // directly reaches the very file the group functions work on.
    std::filesystem::path GroupFile(const char* pszCategory, const char* pszName) const
    {
        return pelvar::NativePath(GetBlockFilePath(pszCategory, pszName));
    }
    std::filesystem::path GroupRoot() const { return m_app.path() / "Group"; }

    // Every regular file below the "Group" folder.
    std::vector<std::string> FilesUnderGroup() const
    {
        // A folder that does not exist yet gives an empty list; without this test the directory
        // iterator would throw. The tests rely on this to show that refused calls did not even
        // create a file.
        std::vector<std::string> files;
        if (!std::filesystem::exists(GroupRoot()))
            return files;
        for (const auto& e : std::filesystem::recursive_directory_iterator(GroupRoot()))
            if (e.is_regular_file())
                files.push_back(e.path().string());
        return files;
    }
};

// One goods of every kind the system blocks tell apart.
class SystemBlockTest : public GroupTest
{
protected:
    // Runs before the body of each test, since the test framework builds a fresh fixture every
    // time. An id missing from this list is unknown to the blocks, which the membership test uses
    // with 601999.
    SystemBlockTest()
    {
        for (DWORD id : {1u, 600000u, 900901u, 510050u, 10107u, 110001u, 1000001u, 1002001u,
                         1300001u, 1399001u, 1200001u, 1101001u, 1127001u, 2001001u})
            MakeGoods(id);
    }

    // Asks every block in turn about one goods. The result is the full set of names, so a test
    // fails on a block too many as well as on one too few.
    std::set<std::string> BlocksOf(DWORD dwID) const
    {
        std::set<std::string> names;
        for (int i = 0; i < GetSystemBlockCount(); i++)
            if (IsGoodsInGroup(kSystem, GetSystemBlockName(i), dwID))
                names.insert(GetSystemBlockName(i));
        return names;
    }

    // Looks from the other side than BlocksOf: one block, all its ids. An unknown block name gives
    // an empty vector.
    static std::vector<DWORD> Members(const char* pszBlock)
    {
        CArray<DWORD, DWORD> ids;
        GetGroupGoodsIds(kSystem, pszBlock, ids);
        return ToVector(ids);
    }
};

TEST_F(SystemBlockTest, ConvertiblesOfShenzhenAndOfBothMarkets)
{
    // 1127001 is in both blocks while 110001 shows up just in the combined one, so a block that
    // mixed up the two markets would fail one of these two lines.
    EXPECT_EQ(Members("深转债"), (std::vector<DWORD>{1127001}));
    EXPECT_EQ(Members("转债板块"), (std::vector<DWORD>{110001, 1127001}));
}

TEST_F(SystemBlockTest, ShanghaiBondIsInItsFourBlocksOnly)
{
    EXPECT_EQ(BlocksOf(10107),
              (std::set<std::string>{"沪债券", "债券板块", "沪市股票", "全部股票"}));
}

TEST_F(SystemBlockTest, AllASharesGroupListsBothMarketsBoards)
{
    // InitAllAShares only sets up what the group stands for; the list is filled by LoadGoods,
    // which returns the number of goods. Of the fourteen goods the fixture makes, four qualify,
    // and ids such as 900901, 1200001 and 1399001 stay out.
    CGroup group;
    group.InitAllAShares();
    EXPECT_EQ(group.m_nKind, 11);
    EXPECT_EQ(group.LoadGoods(), 4);
    // Default order: rank, then market, then code.
    EXPECT_EQ(IdsOf(group), (std::vector<DWORD>{600000, 1000001, 1002001, 1300001}));
}

TEST_F(SystemBlockTest, MembershipAndNames)
{
    EXPECT_EQ(GetSystemBlockCount(), 42);
    // A block's mask may carry several bits, here 0x10000000, 0x02000000 and 0x2000. A goods
    // belongs to the block as soon as its category shares one of them. A result of 0 means that
    // the name is unknown.
    EXPECT_EQ(GetSystemBlockMask("深A股"), 0x12002000u);
    EXPECT_EQ(GetSystemBlockMask("全部Ａ股"), 0u); // no block of that name
    EXPECT_EQ(GetSystemBlockMask("深A"), 0u);      // names match whole
    // Ids by name: one per row from 1, distinct from the server's block codes (1001 and up).
    EXPECT_EQ(GetGroupIdByName("沪市指数"), 1u);
    EXPECT_EQ(GetGroupIdByName("深市指数"), 10u);
    EXPECT_EQ(GetGroupIdByName("综合板块"), 42u);
    EXPECT_EQ(GetGroupIdByName("中小板"), 40u); // its own row, not 深证中小板's
    for (const char* pszNone : {"", "深A", "主要指数", "自选股"})
        EXPECT_EQ(GetGroupIdByName(pszNone), 0u) << pszNone;
    // An id is the row index plus one, so subtracting one must lead back to the same name. Should
    // a name not be found, its id 0 would turn into row -1 or its unsigned equivalent and the
    // comparison would not hold.
    for (int i = 0; i < GetSystemBlockCount(); ++i)
        EXPECT_EQ(GetSystemBlockName(static_cast<int>(GetGroupIdByName(GetSystemBlockName(i)) - 1)),
                  CString(GetSystemBlockName(i)));
    EXPECT_TRUE(GroupExists(kSystem, "创业板"));
    EXPECT_FALSE(GroupExists(kSystem, "自选股"));
    EXPECT_EQ(Members("创业板"), (std::vector<DWORD>{1300001}));
    EXPECT_EQ(Members("板块指数"), (std::vector<DWORD>{2001001}));
    EXPECT_TRUE(Members("no such block").empty());
    // Unknown goods and unknown block names belong nowhere.
    EXPECT_FALSE(IsGoodsInGroup(kSystem, "全部股票", 601999));
    EXPECT_FALSE(IsGoodsInGroup(kSystem, "no such block", 600000));
    // The system category has no files and cannot be changed.
    EXPECT_FALSE(CreateGroupFile(kSystem, "沪A股"));
    EXPECT_FALSE(SaveGroupIds(kSystem, "沪A股", ToArray({600000})));
    EXPECT_FALSE(CreateGroupCategory(kSystem));
    // A system block counts as not empty although no file stands behind it, unlike a missing file
    // in the user's category, which counts as empty.
    EXPECT_FALSE(IsGroupFileEmpty(kSystem, "沪A股"));
    EXPECT_TRUE(GroupCategoryExists(kSystem));
    // Checked after the refused calls above, so it also shows that none of them left a file
    // behind.
    EXPECT_TRUE(FilesUnderGroup().empty());
}

// The goods of the test kit's market, classified by the program.
TEST_F(GroupTest, SystemBlocksOfTheSyntheticMarket)
{
    const testkit::Market market(20260314, 20261216);
    std::vector<DWORD> aShares;
    for (const testkit::MarketGoods& g : market.Goods())
    {
        CGoods* pGoods = GetGoodsTable()->GetGoods(g.id, TRUE);
        SetName(*pGoods, g.name.c_str());
        pGoods->Classify();
        // The expected list comes from the class the market itself assigns, not from what Classify
        // found, so the comparison below sets two independent sources against each other.
        if (g.cls == testkit::GoodsClass::AShare)
            aShares.push_back(g.id);
    }
    // Without this, an empty market and an empty group would compare equal and the test would
    // prove nothing.
    ASSERT_FALSE(aShares.empty());

    CGroup all;
    all.InitAllAShares();
    all.LoadGoods();
    std::vector<DWORD> listed = IdsOf(all);
    // The group lists by rank, market and code, which need not be plain id order, so its ids are
    // sorted first. The expected ids are used as gathered, which relies on the market handing out
    // its goods in ascending id order.
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, aShares);

    // Every block lists exactly the goods whose mask the market gave shares a bit with it.
    for (int i = 0; i < GetSystemBlockCount(); i++)
    {
        SCOPED_TRACE(GetSystemBlockName(i));
        // Neither side is sorted here, so each block has to list its goods in the order of the
        // market as well as hold the right ones.
        std::vector<DWORD> expected;
        for (const testkit::MarketGoods& g : market.Goods())
            if (g.category & GetSystemBlockMaskAt(i))
                expected.push_back(g.id);
        CArray<DWORD, DWORD> ids;
        GetGroupGoodsIds(kSystem, GetSystemBlockName(i), ids);
        EXPECT_EQ(ToVector(ids), expected);
    }
}

// A group of stocks sorted by last price.
class SortedGroupTest : public GroupTest
{
protected:
    // Sets the price before the goods is handed to a group, because AddGoods picks the position
    // from the price at that moment. A later call for the same id changes the price without moving
    // an entry already listed.
    CGoods* Stock(DWORD id, int nLast)
    {
        CGoods* p = MakeGoods(id);
        p->m_nLast = nLast;
        return p;
    }
};

TEST_F(SortedGroupTest, LimitKeepsTheFirstEntriesOfTheRanking)
{
    CGroup group;
    group.m_strCategory = kUser;
    group.m_strName = "rank";
    group.m_nSortField = 4; // last price
    group.m_cDirection = -1;
    group.m_nLimit = 10;
    // Inserted out of order: 50, 10, 100, 30, ...
    const int prices[] = {50, 10, 100, 30, 90, 20, 70, 40, 80, 60};
    // Ids follow the position in the array, so the price of 10 belongs to 600001 and 100 to
    // 600002. Prices are stored times 1000, hence the 100000 and 10000 at the two ends below.
    for (int i = 0; i < 10; i++)
        ASSERT_GE(group.AddGoods(Stock(600000 + i, prices[i] * 1000)), 0);
    ASSERT_EQ(group.GetGoodsCount(), 10);
    EXPECT_EQ(group.GetGoodsAt(0)->m_nLast, 100000);
    EXPECT_EQ(group.GetGoodsAt(9)->m_nLast, 10000);

    // Orders after the tenth: ignored.
    EXPECT_EQ(group.AddGoods(Stock(600100, 5000)), -1);
    EXPECT_EQ(group.GetGoodsCount(), 10);

    // Orders fourth: taken, and the tenth drops out.
    EXPECT_EQ(group.AddGoods(Stock(600102, 75000)), 3);
    ASSERT_EQ(group.GetGoodsCount(), 10);
    // The ranking begins 100, 90, 80, so 75 goes to index 3, ahead of 70. The limit of ten then
    // pushes out the entry at 10 and leaves 20 as the last.
    EXPECT_EQ(group.GetGoodsAt(3)->GetID(), 600102u);
    EXPECT_EQ(group.GetGoodsAt(9)->m_nLast, 20000);
    EXPECT_EQ(group.FindGoods(600001), -1); // the one at 10

    for (int i = 1; i < group.GetGoodsCount(); i++)
        EXPECT_GE(group.GetGoodsAt(i - 1)->m_nLast, group.GetGoodsAt(i)->m_nLast);
}

TEST_F(SortedGroupTest, AscendingInsertionKeepsOrderWithEqualValues)
{
    CGroup group;
    group.m_strCategory = kUser;
    group.m_strName = "asc";
    group.m_nSortField = 4;
    group.m_cDirection = 1;
    // Equal prices fall back to the default order (by code).
    const std::pair<DWORD, int> rows[] = {{600005, 3}, {600001, 7}, {600003, 3}, {600002, 1},
                                          {600004, 9}, {600006, 3}, {600007, 5}};
    // In ascending order the prices are 1, 3, 3, 3, 5, 7, 9. The three goods at 3 arrive as
    // 600005, 600003, 600006 and must end up as 600003, 600005, 600006, so the order of arrival
    // does not decide between equals.
    for (const auto& [id, price] : rows)
        ASSERT_GE(group.AddGoods(Stock(id, price)), 0);
    EXPECT_EQ(IdsOf(group),
              (std::vector<DWORD>{600002, 600003, 600005, 600006, 600007, 600001, 600004}));
}

// Adding a goods that is already listed must not lengthen the list, whatever the sort mode. The
// return value differs, though: -1 where the group orders itself, the last index where the user
// sets the order.
TEST_F(SortedGroupTest, SameGoodsIsListedOnce)
{
    struct Case
    {
        const char* pszCategory;
        short nSortField;
        signed char cDirection;
        int nSecond; // result of the second add
    };
    const Case cases[] = {
        {kUser, 4, 1, -1},                    // sorted by a field
        {kSystem, -1, 0, -1},                 // system group: default order
        {kUser, GROUP_SORT_BY_VALUE, 1, -1},  // by values, with a value
        {kUser, GROUP_SORT_BY_VALUE, -1, -1}, // by values, without one
        {kUser, -1, 0, 1},                    // user's order: the last position
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message()
                     << c.pszCategory << " " << c.nSortField << " " << int(c.cDirection));
        CGroup group;
        group.m_strCategory = c.pszCategory;
        group.m_nSortField = c.nSortField;
        group.m_cDirection = c.cDirection;
        CCalcExpValue v;
        v.m_dwGoodsID = 600001;
        v.m_nValid = 1;
        v.m_dValue = 2.5;
        // Just the rows with direction 1 get a value, and only for 600001. Sorting by values is
        // therefore tried both with a value for one of the goods and without any, as a duplicate
        // has to be noticed in either situation.
        if (c.cDirection == 1)
            group.SetValue(v);
        CGoods* pA = Stock(600001, 10);
        CGoods* pB = Stock(600002, 20);
        ASSERT_GE(group.AddGoods(pB), 0);
        ASSERT_GE(group.AddGoods(pA), 0);
        // The list holds pB and pA by now. In the user's order both repeated adds return 1, the
        // last index of two entries, even for pB, which went in first.
        EXPECT_EQ(group.AddGoods(pA), c.nSecond);
        EXPECT_EQ(group.AddGoods(pB), c.nSecond);
        EXPECT_EQ(group.GetGoodsCount(), 2);
    }
}

TEST_F(SortedGroupTest, ComputedValuesOrderAndGoodsWithoutValueGoLast)
{
    CGroup group;
    group.m_strCategory = kUser;
    group.m_nSortField = GROUP_SORT_BY_VALUE;
    group.m_cDirection = -1;
    const std::pair<DWORD, double> values[] = {{600001, 1.5}, {600002, 9.0}, {600003, 4.0}};
    // The values are handed over before any goods is added, so that each AddGoods can place its
    // entry by them.
    for (const auto& [id, value] : values)
    {
        CCalcExpValue v;
        v.m_dwGoodsID = id;
        v.m_nValid = 1;
        v.m_dValue = value;
        group.SetValue(v);
    }
    // Its m_nValid is left as constructed. Were the 100 counted, 600004 would lead the descending
    // list; instead it joins 600005, for which nothing was set.
    CCalcExpValue invalid;
    invalid.m_dwGoodsID = 600004;
    invalid.m_dValue = 100; // not valid: no value
    group.SetValue(invalid);

    for (DWORD id : {600005u, 600001u, 600004u, 600002u, 600003u})
        ASSERT_GE(group.AddGoods(Stock(id, 0)), 0);
    // Values 9.0, 4.0 and 1.5 come first. The two goods without a value follow in the order they
    // were added, 600005 before 600004, not in order of code.
    EXPECT_EQ(IdsOf(group), (std::vector<DWORD>{600002, 600003, 600001, 600005, 600004}));
}

TEST_F(SortedGroupTest, NextAndPreviousWrapRound)
{
    CGroup group;
    group.m_strCategory = kUser;
    // An empty list hands back the id it was asked about, while a filled list that lacks the id
    // answers 0, as 600009 shows below. Callers have to tell these two apart.
    EXPECT_EQ(group.GetNextGoods(600001), 600001u); // empty list
    for (DWORD id : {600001u, 600002u, 600003u})
        group.AddGoods(Stock(id, 0));
    EXPECT_EQ(group.GetNextGoods(600003), 600001u);
    EXPECT_EQ(group.GetPrevGoods(600001), 600003u);
    EXPECT_EQ(group.GetNextGoods(600001), 600002u);
    EXPECT_EQ(group.GetPrevGoods(600002), 600001u);
    EXPECT_EQ(group.GetNextGoods(600009), 0u);
    // RemoveGoods returns the index the goods had, so 1 here, and -1 for a goods no longer in the
    // list.
    EXPECT_EQ(group.RemoveGoods(group.GetGoodsAt(1)), 1);
    EXPECT_EQ(group.RemoveGoods(GetGoodsTable()->GetGoods(600002, FALSE)), -1);
    EXPECT_EQ(IdsOf(group), (std::vector<DWORD>{600001, 600003}));
}

TEST_F(SortedGroupTest, HoleInTheListOrdersLast)
{
    CGroup group;
    group.m_nSortField = 4;
    group.m_cDirection = 1;
    // The array is filled directly, past AddGoods, to get a null entry into it. Ascending, 20 goes
    // to index 1, between 10 and the hole, and then 5 goes to index 0. The final list is 5, 10,
    // 20, null, so the insertion must cope with a null without reading a price from it.
    group.m_arrGoods.Add(Stock(600001, 10));
    group.m_arrGoods.Add(nullptr);
    EXPECT_EQ(group.AddGoods(Stock(600002, 20)), 1);
    EXPECT_EQ(group.AddGoods(Stock(600003, 5)), 0);
    EXPECT_EQ(group.GetGoodsCount(), 4);
    EXPECT_EQ(group.GetGoodsAt(3), nullptr);
    EXPECT_EQ(group.FindGoods(600002), 2);
}

TEST_F(SortedGroupTest, GoodsListStopsAtSixteenBitCount)
{
    CGroup group;
    group.m_strCategory = kUser;
    // One goods repeated throughout fills the list. The array is written directly, because
    // AddGoods would not take the same goods twice.
    CGoods* pFiller = Stock(600001, 0);
    group.m_arrGoods.SetSize(GROUP_MAX_GOODS);
    for (int i = 0; i < GROUP_MAX_GOODS; i++)
        group.m_arrGoods[i] = pFiller;
    EXPECT_EQ(group.AddGoods(Stock(600002, 0)), -1);
    EXPECT_EQ(group.GetGoodsCount(), GROUP_MAX_GOODS);

    // Sorted: full too, unless a limit keeps the count where it is.
    group.m_nSortField = 4;
    group.m_cDirection = -1;
    EXPECT_EQ(group.AddGoods(Stock(600003, 5)), -1);
    // With the limit equal to the count, an insertion is paid for by the last entry. The price of
    // 5 ranks above the fillers at 0 in descending order, so the goods lands at index 0 and the
    // count does not grow.
    group.m_nLimit = GROUP_MAX_GOODS;
    EXPECT_EQ(group.AddGoods(Stock(600003, 5)), 0);
    EXPECT_EQ(group.GetGoodsCount(), GROUP_MAX_GOODS);
}

// Copying and assigning carry over the identity, sort settings, statistics and both lists. Kind,
// limit and owned objects are left out: a copy starts with fresh ones (-1, 0 and none), an
// assigned group keeps what it had. Sharing the owned pointers would make two groups delete the
// same object.
TEST_F(GroupTest, CopyAndAssignment)
{
    CGroup a;
    a.m_dwGroupID = 2005;
    a.m_nKind = 3;
    a.m_dwMask = 0x20;
    a.m_strCategory = kUser;
    a.m_strName = "a";
    a.m_arrGoodsID.Add(600001);
    a.m_nSortField = 4;
    a.m_cDirection = -1;
    a.m_nLimit = 7;
    a.m_pxStat[16] = 12;
    a.AddGoods(MakeGoods(600001));
    int nDeleted = 0;
    a.AddOwnedObject(new Owned(nDeleted));

    CGroup copy(a);
    EXPECT_EQ(copy.m_nKind, -1);
    EXPECT_EQ(copy.m_nLimit, 0);
    EXPECT_EQ(copy.m_arrOwned.GetSize(), 0);
    EXPECT_EQ(copy.m_dwGroupID, 2005u);
    EXPECT_EQ(copy.m_dwMask, 0x20u);
    EXPECT_EQ(copy.m_strName, "a");
    EXPECT_EQ(copy.m_nSortField, 4);
    EXPECT_EQ(copy.m_cDirection, -1);
    EXPECT_EQ(copy.GetStatValue(16).GetValue(), 12);
    EXPECT_EQ(IdsOf(copy), (std::vector<DWORD>{600001}));
    EXPECT_EQ(ToVector(copy.m_arrGoodsID), (std::vector<DWORD>{600001}));

    {
        // The inner block ends the target's life before the last check. Up to there the count must
        // be 0, as the assignment may delete neither the source's object nor the target's.
        CGroup target;
        target.m_nKind = 5;
        target.m_nLimit = 3;
        target.AddOwnedObject(new Owned(nDeleted));
        target = a;
        EXPECT_EQ(target.m_nKind, 5);
        EXPECT_EQ(target.m_nLimit, 3);
        EXPECT_EQ(target.m_arrOwned.GetSize(), 1);
        EXPECT_EQ(target.m_strName, "a");
        EXPECT_EQ(target.GetStatValue(24).GetValue(), 0);
        EXPECT_EQ(nDeleted, 0);
    }
    EXPECT_EQ(nDeleted, 1); // the target's own object, with the target
}

TEST_F(GroupTest, GroupFileRoundTripAndEdits)
{
    // Deliberately not in ascending order, so that a save or a read that sorted the ids would be
    // caught.
    const std::vector<DWORD> ids = {600001, 1000002, 600003};
    ASSERT_TRUE(SaveGroupIds(kUser, "mine", ToArray(ids)));
    EXPECT_EQ(testsupport::ReadFileBytes(GroupFile(kUser, "mine")), LittleEndian(ids));
    EXPECT_TRUE(GroupExists(kUser, "mine"));
    EXPECT_TRUE(GroupCategoryExists(kUser));
    EXPECT_FALSE(IsGroupFileEmpty(kUser, "mine"));
    EXPECT_TRUE(IsGoodsInGroup(kUser, "mine", 1000002));
    EXPECT_FALSE(IsGoodsInGroup(kUser, "mine", 600002));

    CArray<DWORD, DWORD> read;
    GetGroupGoodsIds(kUser, "mine", read);
    EXPECT_EQ(ToVector(read), ids);

    EXPECT_TRUE(RemoveGoodsFromGroupFile(kUser, "mine", 1000002));
    // The result tells whether the id was in the file, so removing it a second time gives FALSE.
    EXPECT_FALSE(RemoveGoodsFromGroupFile(kUser, "mine", 1000002));
    GetGroupGoodsIds(kUser, "mine", read);
    EXPECT_EQ(ToVector(read), (std::vector<DWORD>{600001, 600003}));

    // Only goods that exist are listed; the file keeps its ids.
    MakeGoods(600003);
    CGroup group;
    group.m_strCategory = kUser;
    group.m_strName = "mine";
    EXPECT_EQ(group.LoadGoods(), 1);
    EXPECT_EQ(IdsOf(group), (std::vector<DWORD>{600003}));
    group.AddGoods(MakeGoods(600009));
    // Save writes the goods the group lists. 600001 was not in the goods table and so not in the
    // list, which is why the file afterwards holds 600003 and 600009 alone.
    ASSERT_TRUE(group.Save());
    GetGroupGoodsIds(kUser, "mine", read);
    EXPECT_EQ(ToVector(read), (std::vector<DWORD>{600003, 600009}));

    // Creating a group whose file already exists empties that file.
    EXPECT_TRUE(CreateGroupFile(kUser, "mine"));
    EXPECT_TRUE(IsGroupFileEmpty(kUser, "mine"));
    EXPECT_TRUE(DeleteGroupFile(kUser, "mine"));
    EXPECT_FALSE(GroupExists(kUser, "mine"));
    // A file that does not exist counts as empty too, so IsGroupFileEmpty alone cannot tell a
    // missing group from one without members; GroupExists can.
    EXPECT_TRUE(IsGroupFileEmpty(kUser, "mine"));
    EXPECT_TRUE(DeleteGroupCategory(kUser));
    EXPECT_FALSE(GroupCategoryExists(kUser));
}

// A group file cut inside an id reads as empty; the group's next save would drop the members
// for good, so the bytes are kept beside the file first, once.
TEST_F(GroupTest, DamagedGroupFileIsKeptBeforeItsNextSave)
{
    const std::string whole = LittleEndian({600001, 1000002, 600003});
    const std::filesystem::path kept = GroupFile(kUser, "mine").string() + ".damaged";
    const struct
    {
        const char* what;
        std::string bytes;
        bool damaged;
    } cases[] = {
        {"whole", whole, false},
        {"empty", std::string(), false},
        {"cut inside the last id", whole.substr(0, whole.size() - 1), true},
        {"one stray byte", std::string(1, '\x07'), true},
    };
    for (const auto& c : cases)
    {
        // The damaged bytes are kept once, so a copy left by the previous case would hide whether
        // this one makes its own.
        std::filesystem::remove(kept);
        ASSERT_TRUE(CreateGroupFile(kUser, "mine"));
        testsupport::WriteFileBytes(GroupFile(kUser, "mine"), c.bytes);
        CArray<DWORD, DWORD> read;
        GetGroupGoodsIds(kUser, "mine", read);
        EXPECT_EQ(read.GetSize(), c.damaged ? 0 : static_cast<INT_PTR>(c.bytes.size() / 4))
            << c.what;
        // Reading alone makes the copy; no save has happened yet. Of the 12 bytes of the whole
        // file, 11 remain in the cut case, which gives no full last id. An empty file has a length
        // of 0 and is not damaged.
        ASSERT_EQ(std::filesystem::exists(kept), c.damaged) << c.what;
        if (!c.damaged)
            continue;
        EXPECT_TRUE(testsupport::ReadFileBytes(kept) == c.bytes) << c.what;
        // Read again and saved: the kept bytes stay those of the damaged file.
        EXPECT_FALSE(IsGoodsInGroup(kUser, "mine", 600001)) << c.what;
        ASSERT_TRUE(SaveGroupIds(kUser, "mine", ToArray({600009}))) << c.what;
        EXPECT_TRUE(testsupport::ReadFileBytes(kept) == c.bytes) << c.what;
    }
}

TEST_F(GroupTest, WatchlistCreatesItsGoods)
{
    ASSERT_TRUE(SaveGroupIds(kUser, GROUP_NAME_WATCHLIST, ToArray({600321, 1000777})));
    CGroup watch;
    watch.m_strCategory = kUser;
    watch.m_strName = GROUP_NAME_WATCHLIST;
    // Neither goods was made beforehand, yet both are listed. For the watchlist LoadGoods creates
    // what the table lacks, while an ordinary user group skips such ids.
    EXPECT_EQ(watch.LoadGoods(), 2);
    EXPECT_EQ(IdsOf(watch), (std::vector<DWORD>{600321, 1000777}));
    // Looked up with FALSE, so the check itself cannot create the goods.
    EXPECT_NE(GetGoodsTable()->GetGoods(1000777, FALSE), nullptr);
}

TEST_F(GroupTest, ProtectedCategoriesAreNotDeleted)
{
    for (const char* pszCategory : {GROUP_CATEGORY_SYSTEM, GROUP_CATEGORY_REGION,
                                    GROUP_CATEGORY_CONCEPT, GROUP_CATEGORY_INDUSTRY})
    {
        SCOPED_TRACE(pszCategory);
        // Compared as strings, since comparing the two char pointers would compare addresses. The
        // system category is left out because it refuses to save, and there would be no file to
        // protect.
        if (std::string(pszCategory) != GROUP_CATEGORY_SYSTEM)
        {
            ASSERT_TRUE(SaveGroupIds(pszCategory, "blk", ToArray({600001})));
        }
        EXPECT_FALSE(DeleteGroupFile(pszCategory, "blk"));
        EXPECT_FALSE(DeleteGroupCategory(pszCategory));
        if (std::string(pszCategory) != GROUP_CATEGORY_SYSTEM)
        {
            EXPECT_TRUE(GroupExists(pszCategory, "blk"));
        }
    }
}

TEST_F(GroupTest, FileWhoseLengthIsNoMultipleOfFourReadsAsEmpty)
{
    testsupport::WriteFileBytes(GroupFile(kUser, "ten"), LittleEndian({600001, 600002}) + "xy");
    // With the goods in the table, a count of 0 from LoadGoods can only come from the file's
    // length of 2 * 4 + 2 = 10 bytes.
    MakeGoods(600001);
    CArray<DWORD, DWORD> ids;
    ids.Add(1); // emptied by the read
    GetGroupGoodsIds(kUser, "ten", ids);
    EXPECT_EQ(ids.GetSize(), 0);
    CGroup group;
    group.m_strCategory = kUser;
    group.m_strName = "ten";
    EXPECT_EQ(group.LoadGoods(), 0);
    EXPECT_FALSE(IsGoodsInGroup(kUser, "ten", 600001));
    EXPECT_FALSE(RemoveGoodsFromGroupFile(kUser, "ten", 600001));
    EXPECT_EQ(std::filesystem::file_size(GroupFile(kUser, "ten")), 10u); // left alone
}

TEST_F(GroupTest, NamesThatAreNoFileNameWriteNothing)
{
    // Gives the wildcard names something to match: a search that expanded "a?" or "*" would find
    // this file and report its id.
    ASSERT_TRUE(SaveGroupIds(kUser, "ab", ToArray({600001})));
    const auto before = FilesUnderGroup();

    for (const char* pszName : {"a\\b", "..\\x", "a/b", "..", ".", "", "c:x", "a*", "a?", "*"})
    {
        SCOPED_TRACE(pszName);
        EXPECT_FALSE(IsGroupPathPart(pszName));
        EXPECT_FALSE(CreateGroupFile(kUser, pszName));
        EXPECT_FALSE(SaveGroupIds(kUser, pszName, ToArray({600002})));
        EXPECT_FALSE(DeleteGroupFile(kUser, pszName));
        EXPECT_FALSE(GroupExists(kUser, pszName));
        EXPECT_TRUE(IsGroupFileEmpty(kUser, pszName));
        EXPECT_FALSE(IsGoodsInGroup(kUser, pszName, 600001));
        CArray<DWORD, DWORD> ids;
        GetGroupGoodsIds(kUser, pszName, ids);
        EXPECT_EQ(ids.GetSize(), 0); // "a?" and "*" do not find "ab"
        // The same text as a category.
        EXPECT_FALSE(SaveGroupIds(pszName, "n", ToArray({600002})));
        EXPECT_FALSE(CreateGroupCategory(pszName));
        EXPECT_FALSE(DeleteGroupCategory(pszName));
    }
    EXPECT_EQ(FilesUnderGroup(), before);
    // Joined to the category's folder, "..\x" would lead one level up, into "Group", and one more
    // step would reach the program folder. The latter lies outside the listing compared above, so
    // it is looked at separately.
    EXPECT_FALSE(std::filesystem::exists(m_app.path() / "Group" / "x.BLK"));
    EXPECT_FALSE(std::filesystem::exists(m_app.path() / "x.BLK"));
}

TEST_F(GroupTest, MissingFileIsNotReplacedByASimilarOne)
{
    // A lookup that matched by the beginning of the name would take "abc" for "ab".
    ASSERT_TRUE(SaveGroupIds(kUser, "abc", ToArray({600001})));
    CArray<DWORD, DWORD> ids;
    GetGroupGoodsIds(kUser, "ab", ids);
    EXPECT_EQ(ids.GetSize(), 0);
    EXPECT_FALSE(GroupExists(kUser, "ab"));
}

TEST_F(GroupTest, DoubleByteCharacterWhoseSecondByteIsABackslashIsAName)
{
    const char* pszName = "\x82\x5C板块"; // its first character ends with byte 0x5C
    ASSERT_TRUE(IsGroupPathPart(pszName));
    ASSERT_TRUE(SaveGroupIds(kUser, pszName, ToArray({600001})));
    EXPECT_TRUE(IsGoodsInGroup(kUser, pszName, 600001));
    // A byte-wise search for backslashes would split the name after its first byte and put the
    // file into a further folder. Hence the check that there is one file and that its parent is
    // the category's own folder.
    const auto files = FilesUnderGroup();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(std::filesystem::path(files[0]).parent_path().filename(),
              std::filesystem::path(pelvar::NativePath(CString(kUser))).filename());
}

TEST_F(GroupTest, FilesBeyondSixteenBitCountKeepTheirIds)
{
    std::vector<DWORD> ids;
    for (DWORD i = 0; i < GROUP_MAX_GOODS + 3; i++)
        ids.push_back(600000 + i);
    testsupport::WriteFileBytes(GroupFile(kUser, "big"), LittleEndian(ids));
    CArray<DWORD, DWORD> read;
    GetGroupGoodsIds(kUser, "big", read);
    // Reading into a list stops at the limit, whereas the membership test and the removal below
    // work on the whole file.
    EXPECT_EQ(read.GetSize(), GROUP_MAX_GOODS);
    EXPECT_EQ(read[GROUP_MAX_GOODS - 1], ids[GROUP_MAX_GOODS - 1]);

    // Editing the file keeps every other id, also those beyond the count a group takes.
    EXPECT_TRUE(IsGoodsInGroup(kUser, "big", ids.back()));
    ASSERT_TRUE(RemoveGoodsFromGroupFile(kUser, "big", 600000));
    ids.erase(ids.begin());
    // Comparing all bytes shows that the three ids past the limit survive the edit; rewriting the
    // file from the shortened list would have lost them.
    EXPECT_EQ(testsupport::ReadFileBytes(GroupFile(kUser, "big")), LittleEndian(ids));
}

TEST_F(GroupTest, BlockGroupsCompareByStatisticThenName)
{
    CGroup a, b;
    a.m_strName = "alpha";
    b.m_strName = "beta";
    a.m_pxStat[10] = -300;
    b.m_pxStat[10] = 200;
    // The arguments are the other group, the statistic and the direction. Ascending, -300 comes
    // before 200, a direction of -1 turns the sign round, and 0 makes any two groups equal.
    EXPECT_EQ(a.Compare(b, 10, 1), -1);
    EXPECT_EQ(a.Compare(b, 10, -1), 1);
    EXPECT_EQ(a.Compare(b, 10, 0), 0);
    EXPECT_EQ(a.Compare(b, -1, -1), -1); // names always ascending
    // Statistic -1 compares by name whatever the direction, but 99 compares by name and obeys it,
    // so "alpha" then follows "beta".
    EXPECT_EQ(a.Compare(b, 99, -1), 1);  // names in the given direction
    b.m_pxStat[10] = -300;
    EXPECT_EQ(a.Compare(b, 10, -1), -1); // equal: names ascending
    EXPECT_EQ(a.GetStatValue(24).GetValue(), 0);
    EXPECT_EQ(a.GetStatValue(-1).GetValue(), 0);
}

class RecentlyViewedTest : public GroupTest
{
protected:
    // The singleton outlives each test. Unloading it makes the next use read the stored list
    // again, and doing so at the end as well keeps this test's ids away from later ones.
    RecentlyViewedTest() { CRecentlyViewed::GetInstance().Unload(); }
    ~RecentlyViewedTest() override { CRecentlyViewed::GetInstance().Unload(); }

    // Reads the file rather than the singleton, so the tests can tell what was written from what
    // is merely held in memory.
    std::vector<DWORD> Stored() const
    {
        CArray<DWORD, DWORD> ids;
        GetGroupGoodsIds(kUser, GROUP_NAME_RECENT, ids);
        return ToVector(ids);
    }
};

TEST_F(RecentlyViewedTest, IgnoresIndexesAndOtherGoods)
{
    CRecentlyViewed& recent = CRecentlyViewed::GetInstance();
    for (DWORD id : {0u, 1u, 300u, 1399001u, 2001001u, 5500001u, 900901u, 510050u, 699999u,
                     1000000u, 1200001u})
    {
        SCOPED_TRACE(id);
        EXPECT_FALSE(recent.AddGoods(id));
    }
    EXPECT_EQ(recent.GetGoodsIDs().GetSize(), 0);
    // A refused id must not even bring the file into being.
    EXPECT_FALSE(GroupExists(kUser, GROUP_NAME_RECENT));
}

TEST_F(RecentlyViewedTest, NewestFirstAndTheOldestDropsAt31)
{
    CRecentlyViewed& recent = CRecentlyViewed::GetInstance();
    std::vector<DWORD> expected;
    for (DWORD i = 1; i <= 30; i++)
    {
        ASSERT_TRUE(recent.AddGoods(600000 + i));
        expected.insert(expected.begin(), 600000 + i);
    }
    // The file already matches here without an explicit save, so adding an id also stores the
    // list.
    EXPECT_EQ(Stored(), expected);

    ASSERT_TRUE(recent.AddGoods(1000031)); // a 31st
    expected.insert(expected.begin(), 1000031);
    expected.pop_back(); // 600001, the oldest
    EXPECT_EQ(ToVector(recent.GetGoodsIDs()), expected);
    EXPECT_EQ(Stored(), expected);

    EXPECT_FALSE(recent.AddGoods(1000031)); // already first: nothing written
    ASSERT_TRUE(recent.AddGoods(600010));   // moves to the front
    // An id viewed again leaves its old place before it goes to the front, so the list keeps its
    // 30 entries and has no duplicate.
    expected.erase(std::find(expected.begin(), expected.end(), 600010u));
    expected.insert(expected.begin(), 600010);
    EXPECT_EQ(Stored(), expected);
}

TEST_F(RecentlyViewedTest, StoredListIsReadOnFirstUseWithoutRefusedIds)
{
    // Has to be written before the singleton is first asked, because the stored list is read at
    // that point.
    testsupport::WriteFileBytes(GroupFile(kUser, GROUP_NAME_RECENT),
                                LittleEndian({600002, 1, 1300001, 2001001, 600001}));
    CRecentlyViewed& recent = CRecentlyViewed::GetInstance();
    EXPECT_EQ(ToVector(recent.GetGoodsIDs()), (std::vector<DWORD>{600002, 1300001, 600001}));
    // 600001 moves from third place to first. The save that goes with it writes the filtered list,
    // so 1 and 2001001 disappear from the file too.
    ASSERT_TRUE(recent.AddGoods(600001));
    EXPECT_EQ(Stored(), (std::vector<DWORD>{600001, 600002, 1300001}));
}

} // namespace

// Membership asked again and again (a list asks it for every row it draws) follows every change
// of the group file: the program's own saves and removals, another program rewriting the file
// in place (at once, and after a while), a damaged file, its deletion.
TEST_F(GroupTest, MembershipFollowsEveryChangeOfTheGroupFile)
{
    ASSERT_TRUE(SaveGroupIds(kUser, "mine", ToArray({600001, 600003})));
    // Asked several times so that any answer remembered from an earlier call is in place before
    // the file changes.
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(IsGoodsInGroup(kUser, "mine", 600003));
    EXPECT_TRUE(RemoveGoodsFromGroupFile(kUser, "mine", 600003));
    EXPECT_FALSE(IsGoodsInGroup(kUser, "mine", 600003));
    EXPECT_TRUE(IsGoodsInGroup(kUser, "mine", 600001));
    // The file held the single id 600001, so the new content has the same length of four bytes. A
    // check that looked at the file size alone would go on giving the old answer.
    testsupport::WriteFileBytes(GroupFile(kUser, "mine"), LittleEndian({600002}));
    EXPECT_FALSE(IsGoodsInGroup(kUser, "mine", 600001));
    EXPECT_TRUE(IsGoodsInGroup(kUser, "mine", 600002));
    // The pause lets some time pass since the last look at the file, and the rewrite after it
    // again keeps the length at four bytes.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_TRUE(IsGoodsInGroup(kUser, "mine", 600002));
    testsupport::WriteFileBytes(GroupFile(kUser, "mine"), LittleEndian({600004}));
    EXPECT_FALSE(IsGoodsInGroup(kUser, "mine", 600002));
    EXPECT_TRUE(IsGoodsInGroup(kUser, "mine", 600004));
    // The length is given explicitly, and three bytes are less than one id, so the file reads as
    // empty. The save that follows makes it usable again.
    testsupport::WriteFileBytes(GroupFile(kUser, "mine"), std::string("\x01\x02\x03", 3));
    EXPECT_FALSE(IsGoodsInGroup(kUser, "mine", 600004));
    ASSERT_TRUE(SaveGroupIds(kUser, "mine", ToArray({600005})));
    EXPECT_TRUE(IsGoodsInGroup(kUser, "mine", 600005));
    EXPECT_TRUE(DeleteGroupFile(kUser, "mine"));
    EXPECT_FALSE(IsGoodsInGroup(kUser, "mine", 600005));
}
