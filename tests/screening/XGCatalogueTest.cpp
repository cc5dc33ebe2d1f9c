// The condition catalogue read from its signed twin: entries and filters in file order, the
// operator table, the membership entries filled from the block groups by id band, the scale and
// category tables, the condition lookup, and the shipped catalogue itself.
#include "core/base/SignedXml.h"
#include "core/groups/BlockGroups.h"
#include "screening/XGCondManager.h"
#include "tests/core/CoreTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

// Under C++20 a u8 literal is an array of char8_t, which std::string does not accept. The bytes
// are taken over unchanged up to the terminating zero, so the text stays UTF-8.
std::string FromU8(const char8_t* psz)
{
    return std::string(reinterpret_cast<const char*>(psz));
}

// Five entries survive loading: three under Range and two under Values. The rest is there to be
// passed over: an XML comment between entries, an element without a Conditions child, an entry
// with an empty name, a filter without text and a filter whose text sits inside a nested element.
// A change to the entries shifts the counts and positions that several tests expect.
const char8_t kCatalogueText[] = u8R"(<?xml version="1.0" encoding="UTF-8" ?>
<XuanGu>
    <Range>
        <Conditions>
            <Condition name="行业" selmode="1" ID="19" />
            <Condition name="地区" selmode="1" ID="20" />
            <Condition name="概念" selmode="1" ID="21" />
            <!-- a comment among the entries -->
        </Conditions>
    </Range>
    <NoConditionsHere><Other /></NoConditionsHere>
    <Values>
        <Conditions>
            <Condition name="总股本" selmode="0" ID="7">
                <Filters>
                    <Filter operator="1" val1="100000" val2="5" yszzt="1">10亿以上</Filter>
                    <Filter operator="2" val1="10000" val2="50000" yszzt="2">1亿-5亿</Filter>
                    <Filter operator="3" val1="10000" val2="7" yszzt="3">1亿以下</Filter>
                    <Filter operator="9" val1="4">其他</Filter>
                    <Filter operator="2" val1="1" val2="2"></Filter>
                    <Filter operator="2" val1="1" val2="2"><b>粗</b></Filter>
                </Filters>
            </Condition>
            <Condition name="" selmode="0" ID="99">
                <Filters><Filter operator="1" val1="1">丢弃</Filter></Filters>
            </Condition>
            <Condition name="量比" selmode="0" ID="18">
                <Filters><Filter operator="2" val1="80" val2="150" yszzt="2">0.8-1.5</Filter></Filters>
            </Condition>
        </Conditions>
    </Values>
</XuanGu>
)";

// Block groups are shared by the whole process and not owned by the manager, so the destructor
// frees them after each test. Without that, groups added by one test would turn up in the industry
// entry that another test expects to be empty.
class XGCatalogueTest : public coretest::ProgramFolderTest
{
protected:
    ~XGCatalogueTest() override { FreeBlockGroups(); }

    // Call this before Load, or before the first lookup on an empty manager, since both read the
    // file from the program folder. The text is signed here, so tests pass plain XML, even when it
    // is deliberately broken.
    void WriteSignedCatalogue(const std::string& utf8Text)
    {
        testsupport::WriteFileBytes(m_app.path() / "XuanguXML" / "XuanguConfig.xdat",
                                    SignXdatText(CString(utf8Text.c_str())).GetString());
    }
    // The code decides which membership entry the group lands in, and the name becomes the unit of
    // the item made from it.
    static void AddBlock(DWORD dwCode, const char* pszName)
    {
        FindOrCreateBlockGroup(dwCode)->m_strName = pszName;
    }
    CString Folder() const { return CString(m_app.str().c_str()); }
};

// Units come out in stored order, so one comparison with a literal list checks content, count and
// order together.
std::vector<std::string> ItemUnits(const CXGCondSet& set)
{
    std::vector<std::string> out;
    for (const CXGCondItem& item : set.m_arrItems)
        out.push_back(item.GetUnit().GetString());
    return out;
}

TEST_F(XGCatalogueTest, FiltersMapTheirOperatorsAndTheNamelessEntryIsDropped)
{
    WriteSignedCatalogue(FromU8(kCatalogueText));
    CXGCondManager manager;
    EXPECT_TRUE(manager.Load(Folder()));
    // Three Range entries plus 总股本 and 量比. The entry with ID 99 has a valid filter but no name,
    // and is not counted.
    ASSERT_EQ(manager.GetCount(), 5);
    // Entries keep file order across both sections: the Range entries take positions 0 to 2, so
    // the first one under Values is at 3.
    const auto& sets = manager.GetSets();
    EXPECT_EQ(sets[3].m_strName, CString("总股本"));
    EXPECT_EQ(sets[4].m_strName, CString("量比"));

    CXGCondSet shares;
    ASSERT_TRUE(manager.FindSet("总股本", shares));
    EXPECT_EQ(shares.m_cType, 0);
    EXPECT_EQ(shares.m_nID, 7);
    // Filters without text are skipped; file order is kept.
    EXPECT_EQ(ItemUnits(shares),
              (std::vector<std::string>{"10亿以上", "1亿-5亿", "1亿以下", "其他"}));
    // One row for each surviving filter, in the order of the unit list checked above. The values
    // are text because items keep them as strings.
    struct Expected
    {
        BYTE oper1, oper2, operType;
        const char* value1;
        const char* value2;
        BYTE condType;
    };
    // The filter's operator attribute selects the first three numbers: 1 gives 3, 0, 0; 2 gives 4,
    // 3, 1 and is the one that keeps val2; 3 gives 4, 0, 0. The unknown operator 9 gives zeros,
    // yet the filter stays in the list with its val1. The last number is yszzt, or 0 where the
    // attribute is absent, as in the fourth row.
    const Expected expected[] = {
        {3, 0, 0, "100000", "", 1}, // operator 1: val2 ignored
        {4, 3, 1, "10000", "50000", 2},
        {4, 0, 0, "10000", "", 3}, // operator 3: val2 ignored
        {0, 0, 0, "4", "", 0},
    };
    for (size_t i = 0; i < std::size(expected); ++i)
    {
        SCOPED_TRACE(i);
        const CXGCondItem& item = shares.m_arrItems[i];
        EXPECT_EQ(item.GetCate(), CString("总股本"));
        EXPECT_EQ(item.m_cOper1, expected[i].oper1);
        EXPECT_EQ(item.m_cOper2, expected[i].oper2);
        EXPECT_EQ(item.m_cOperType, expected[i].operType);
        EXPECT_EQ(item.GetValue1(), CString(expected[i].value1));
        EXPECT_EQ(item.GetValue2(), CString(expected[i].value2));
        EXPECT_EQ(item.m_cCondType, expected[i].condType);
        EXPECT_EQ(item.m_nID, 7);
        EXPECT_EQ(item.m_cSelMode, 0);
    }
    // An empty name must not find the dropped entry, nor match anything else.
    CXGCondSet dropped;
    EXPECT_FALSE(manager.FindSet("", dropped));
}

TEST_F(XGCatalogueTest, MembershipEntriesTakeTheBlockGroupsOfTheirBand)
{
    // The thousands of the code pick the entry: 1005 goes to 概念, 2001 and 2999 to 行业, 3001 to 地区.
    // Using both 2001 and 2999 checks that the industry band reaches almost from end to end. The
    // groups are in place before Load runs.
    AddBlock(1005, "芯片");
    AddBlock(2001, "银行");
    AddBlock(2999, "保险");
    AddBlock(3001, "北京");
    AddBlock(2002, ""); // no name: left out
    WriteSignedCatalogue(FromU8(kCatalogueText));
    CXGCondManager manager;
    manager.Load(Folder());

    CXGCondSet industry, region, conceptSet;
    ASSERT_TRUE(manager.FindSet("行业", industry));
    ASSERT_TRUE(manager.FindSet("地区", region));
    ASSERT_TRUE(manager.FindSet("概念", conceptSet));
    EXPECT_EQ(ItemUnits(industry), (std::vector<std::string>{"银行", "保险"}));
    EXPECT_EQ(ItemUnits(region), (std::vector<std::string>{"北京"}));
    EXPECT_EQ(ItemUnits(conceptSet), (std::vector<std::string>{"芯片"}));
    // An item made from a block group carries the group code as text in its first value. Its
    // selection mode agrees with that of the entry, but its ID is 0 and not the entry's 19, so
    // code that needs the entry's ID must take it from the set.
    const CXGCondItem& bank = industry.m_arrItems[0];
    EXPECT_EQ(bank.GetCate(), CString("行业"));
    EXPECT_EQ(bank.GetValue1(), CString("2001"));
    EXPECT_TRUE(bank.GetValue2().IsEmpty());
    EXPECT_EQ(bank.m_cSelMode, 1);
    EXPECT_EQ(bank.m_nID, 0);
    EXPECT_EQ(bank.m_cCondType, 0);
}

// A membership entry without groups is still found and keeps its ID. Callers therefore have to
// tell "no such entry" from "entry without items" by the result of FindSet, not by the count.
TEST_F(XGCatalogueTest, WithoutBlockGroupsTheIndustryEntryHasNoItems)
{
    WriteSignedCatalogue(FromU8(kCatalogueText));
    CXGCondManager manager;
    manager.Load(Folder());
    CXGCondSet industry;
    ASSERT_TRUE(manager.FindSet("行业", industry));
    EXPECT_EQ(industry.GetCount(), 0);
    EXPECT_EQ(industry.m_nID, 19);
}

TEST_F(XGCatalogueTest, ConditionInfoComesFromTheEntryAndTheFilterOrTheRangeDefaults)
{
    WriteSignedCatalogue(FromU8(kCatalogueText));
    CXGCondManager manager; // empty: the lookup loads from the program folder
    // Start values that no successful lookup below returns, so a result left unwritten shows up in
    // the comparison.
    BYTE cOper1 = 9, cOper2 = 9, cOperType = 9, cSelMode = 9;
    int nID = -5;
    // The three operator numbers come from the filter 1亿-5亿, while selection mode 0 and ID 7
    // belong to the entry as well.
    ASSERT_TRUE(manager.GetCondInfo("总股本", "1亿-5亿", cOper1, cOper2, cOperType, cSelMode, nID));
    EXPECT_EQ(manager.GetCount(), 5);
    EXPECT_EQ(std::vector<int>({cOper1, cOper2, cOperType, cSelMode, nID}),
              std::vector<int>({4, 3, 1, 0, 7}));
    // The second operator and the operator type must fall back from 3 and 1 to 0, which shows that
    // results of the previous call do not linger.
    ASSERT_TRUE(
        manager.GetCondInfo("总股本", "10亿以上", cOper1, cOper2, cOperType, cSelMode, nID));
    EXPECT_EQ(std::vector<int>({cOper1, cOper2, cOperType}), std::vector<int>({3, 0, 0}));
    // A known entry with an unknown filter still succeeds: the operators become those of a range,
    // 4, 3, 1, and mode and ID are taken from the entry.
    ASSERT_TRUE(
        manager.GetCondInfo("量比", "no such filter", cOper1, cOper2, cOperType, cSelMode, nID));
    EXPECT_EQ(std::vector<int>({cOper1, cOper2, cOperType, cSelMode, nID}),
              std::vector<int>({4, 3, 1, 0, 18}));
    // Set again because the call before left 4 here. An unknown entry must report failure and
    // leave the caller's value alone.
    cOper1 = 9;
    EXPECT_FALSE(
        manager.GetCondInfo("no such entry", "x", cOper1, cOper2, cOperType, cSelMode, nID));
    EXPECT_EQ(cOper1, 9);
}

TEST_F(XGCatalogueTest, NoOrDamagedFileGivesAnEmptyCatalogueAndQuietLookups)
{
    CXGCondManager manager;
    // Load reports success even without a file, so its result does not tell whether there is a
    // catalogue; the count does.
    EXPECT_TRUE(manager.Load(Folder()));
    EXPECT_EQ(manager.GetCount(), 0);
    BYTE c = 0;
    int n = 0;
    EXPECT_FALSE(manager.GetCondInfo("总股本", "1亿以下", c, c, c, c, n));

    // The text breaks off inside a tag but is signed like the others, so it is the XML itself that
    // cannot be read. The outcome is the same as for a missing file.
    WriteSignedCatalogue("<?xml version=\"1.0\" ?><XuanGu><Values><Conditions><Con");
    EXPECT_TRUE(manager.Load(Folder()));
    EXPECT_EQ(manager.GetCount(), 0);
}

TEST_F(XGCatalogueTest, ScaleAndCategoryTables)
{
    // Nothing is loaded, as both tables are independent of the catalogue file.
    CXGCondManager manager;
    struct Row
    {
        const char* caption;
        int scale;
        int id;
    };
    // The scale turns a figure as shown into the stored one: 0.8 under 量比 is 80 in the catalogue
    // text above, and 1亿 under 总股本 is 10000. Captions without a scale of their own give 1, those
    // without a category ID give -1. The two are separate: 公司运营 has scale 1 and still has an ID.
    const Row rows[] = {
        {"量比", 100, 18},         {"市场", 1, -1},     {"总股本", 10000, 7},
        {"流通市值", 10000, 10},   {"市盈率", 100, 11}, {"净资产收益率", 100, 13},
        {"每股收益", 1000000, 14}, {"股价", 1000, 15},  {"涨跌幅", 100, 16},
        {"公司运营", 1, 1},        {"机构动向", 1, 6},  {"形态条件", 1, -1},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.caption);
        EXPECT_EQ(manager.GetUnitScale(row.caption), row.scale);
        EXPECT_EQ(GetXGCategoryId(row.caption), row.id);
    }
}

TEST_F(XGCatalogueTest, TheShippedCatalogueHoldsWhatTheScreeningViewsName)
{
    std::string text = testsupport::ReadFileBytes(PELVAR_XUANGU_CONFIG);
    // Stops here if the shipped file cannot be read; otherwise the failure would appear as a long
    // row of missing entries.
    ASSERT_FALSE(text.empty());
    WriteSignedCatalogue(text);
    AddBlock(2001, "银行");
    CXGCondManager manager;
    manager.Load(Folder());

    for (const char* pszEntry : {"市场",
                                 "行业",
                                 "地区",
                                 "概念",
                                 "总股本",
                                 "流通股本",
                                 "总市值",
                                 "流通市值",
                                 "市盈率",
                                 "市净率",
                                 "净资产收益率",
                                 "每股收益",
                                 "破净资产",
                                 "大单比率",
                                 "主力强买",
                                 "主力净买",
                                 "净买占比",
                                 "股东人(户)数",
                                 "主力增仓榜",
                                 "今日阴线且资金流入",
                                 "大单比率连续递增",
                                 "超级资金趋势向上",
                                 "股价",
                                 "涨跌幅",
                                 "换手率",
                                 "量比",
                                 "股价创阶段新高",
                                 "股价创阶段新低",
                                 "持续放量",
                                 "成交地量",
                                 "形态条件",
                                 "综合评级",
                                 "公司运营",
                                 "消息评测",
                                 "行业背景",
                                 "个股走势",
                                 "板块走势",
                                 "机构动向"})
    {
        SCOPED_TRACE(pszEntry);
        CXGCondSet set;
        ASSERT_TRUE(manager.FindSet(pszEntry, set));
        // Any positive ID counts, so 公司运营 with 1 and 机构动向 with 6 must offer 自定义 too, while 市场 with
        // -1 is not asked for it.
        const bool bNumeric = GetXGCategoryId(pszEntry) > 0;
        if (bNumeric)
        {
            // Every numeric category can take a range of the user's own.
            EXPECT_TRUE(set.HasItem(pszEntry, "自定义"));
            // The custom filter must be a range, operator type 1, and its ID must equal the one in
            // the code's category table. Changing an ID in just one of the two places fails here.
            CXGCondItem custom;
            set.FindItem(pszEntry, "自定义", custom);
            EXPECT_EQ(custom.m_cOperType, 1);
            EXPECT_EQ(custom.m_nID, GetXGCategoryId(pszEntry));
        }
    }
    // These lists are compared literally, so renaming, adding or reordering a filter in the
    // shipped file needs the same change here.
    CXGCondSet patterns, rating, industry;
    ASSERT_TRUE(manager.FindSet("形态条件", patterns));
    EXPECT_EQ(ItemUnits(patterns), (std::vector<std::string>{"量能巨变", "MACD金叉", "52周新高",
                                                             "小步上扬", "深跌回弹"}));
    ASSERT_TRUE(manager.FindSet("综合评级", rating));
    EXPECT_EQ(ItemUnits(rating), (std::vector<std::string>{"A+", "A", "A-", "B+", "B", "B-", "C+",
                                                           "C", "C-", "D+", "D", "D-"}));
    // Just the group added above appears, so the shipped industry entry brings no items of its
    // own.
    ASSERT_TRUE(manager.FindSet("行业", industry));
    EXPECT_EQ(ItemUnits(industry), (std::vector<std::string>{"银行"}));
}

} // namespace
