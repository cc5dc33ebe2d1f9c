// The keyboard wizard's matching: commands, indicators and goods by mode, narrowing against a
// full run, the order of the results and the entries it refuses.
#include "core/goods/GoodsTable.h"
#include "shell/keyboard/KeyBoardData.h"
#include "shell/app/ShellSeams.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace
{

std::vector<std::string> Shows(const CKeyBoardData& data)
{
    std::vector<std::string> v;
    for (INT_PTR i = 0; i < data.m_arrResult.GetSize(); ++i)
        v.emplace_back(data.m_arrResult[i].strShow.GetString());
    return v;
}

// Shown text, position and rank of each result.
std::vector<std::string> Entries(const CKeyBoardData& data)
{
    std::vector<std::string> v;
    for (INT_PTR i = 0; i < data.m_arrResult.GetSize(); ++i)
    {
        const InputResult_t& r = data.m_arrResult[i];
        v.push_back(std::string(r.strShow.GetString()) + "|" + std::to_string(r.nPos) + "|" +
                    std::to_string(r.nRank));
    }
    return v;
}

std::vector<std::string> Codes(const CKeyBoardData& data)
{
    std::vector<std::string> v;
    for (INT_PTR i = 0; i < data.m_arrResult.GetSize(); ++i)
        v.emplace_back(data.m_arrResult[i].strCode.GetString());
    return v;
}

class KeyBoardDataTest : public ::testing::Test
{
protected:
    void SetUp() override { DestroyGoodsTable(); }
    void TearDown() override
    {
        DestroyGoodsTable();
        GetShellSeams().chart.indicatorCatalogue = nullptr;
    }
    // A goods with its name; its pinyin initials are the given ones when there are any.
    static CGoods* AddGoods(DWORD dwGoodsID, const char* pszName,
                            std::initializer_list<const char*> initials = {})
    {
        CGoods* pGoods = GetGoodsTable()->GetGoods(dwGoodsID, TRUE);
        std::fill(std::begin(pGoods->m_szName), std::end(pGoods->m_szName), '\0');
        std::copy_n(pszName, std::min<size_t>(std::strlen(pszName), sizeof(pGoods->m_szName)),
                    pGoods->m_szName);
        pGoods->m_arrInitials.RemoveAll();
        for (const char* psz : initials)
            pGoods->m_arrInitials.Add(psz);
        return pGoods;
    }
    // A few goods of each kind the rules tell apart.
    static void AddMarket()
    {
        AddGoods(600000, "鹏丰电子", {"PFDZ"});
        AddGoods(600036, "紫杉实业", {"ZSSY"});
        AddGoods(601398, "高晟重工", {"GSZG"});
        AddGoods(1000006, "松竹园Ａ", {"SZYA"});
        AddGoods(1000001, "平岸海运", {"PAHY"});
        AddGoods(1300059, "东帆信息", {"DFXX"});
        AddGoods(900901, "云杉Ｂ股", {"YSBG"});
        AddGoods(1, "上证指数", {"SZZS"});
        AddGoods(2001001, "银行", {"YH"});
        AddGoods(2002006, "钢铁", {"GT"});
        AddGoods(2003001, "北京", {"BJ"});
    }
};

TEST(KeyBoardDataPaddingTest, PaddedTo8AsTheListShowsIt)
{
    EXPECT_EQ(CKeyBoardData::PadTo8("BK1001"), "BK1001  ");
    EXPECT_EQ(CKeyBoardData::PadTo8("12345678"), "12345678");
    EXPECT_EQ(CKeyBoardData::PadTo8("123456789"), "123456789");
    EXPECT_EQ(CKeyBoardData::PadTo8(""), "        ");
}

TEST_F(KeyBoardDataTest, CommandsByPrefixInTableOrder)
{
    CKeyBoardData data;
    data.Match("0");
    EXPECT_EQ(Codes(data), (std::vector<std::string>{"03", "04", "05", "06", "08"}));
    EXPECT_EQ(Shows(data).front(), "03      上证领先");
    for (INT_PTR i = 0; i < data.m_arrResult.GetSize(); ++i)
    {
        const InputResult_t& r = data.m_arrResult[i];
        EXPECT_EQ(r.nType, 1);
        EXPECT_EQ(r.nPos, 0);
        EXPECT_EQ(r.nRank, 10);
        EXPECT_EQ(r.dwGoodsID, 0u);
    }

    CKeyBoardData nine;
    nine.Match("9");
    EXPECT_EQ(Codes(nine),
              (std::vector<std::string>{"9", "91", "92", "93", "94", "96", "97", "98", "99"}));
    EXPECT_EQ(Shows(nine)[0], "9       中小板报价");
    EXPECT_EQ(Shows(nine)[8], "99      60分钟");

    // A command is offered only for a prefix of its code.
    CKeyBoardData longer;
    longer.Match("600");
    EXPECT_TRUE(longer.m_arrResult.IsEmpty());
}

TEST_F(KeyBoardDataTest, TypingOnNarrowsAndBackspaceRunsInFull)
{
    AddMarket();
    CKeyBoardData data;
    data.Match("6");
    const std::vector<std::string> afterSix = Entries(data);
    ASSERT_NE(std::find(afterSix.begin(), afterSix.end(), "61      上Ａ涨幅排名|0|10"),
              afterSix.end());

    // The goods table changes: a narrowing step does not see it.
    AddGoods(600600, "青渡酒业", {"QDJY"});
    data.Match("60");
    std::vector<std::string> expected;
    for (const std::string& s : afterSix)
        if (s.substr(0, s.find('|')).find("60") != std::string::npos)
            expected.push_back(s);
    EXPECT_EQ(Entries(data), expected);
    EXPECT_EQ(Shows(data).front(), "60      Ａ股涨幅排名");
    const std::vector<std::string> codes = Codes(data);
    EXPECT_EQ(std::find(codes.begin(), codes.end(), "61"), codes.end());

    // Ranks are kept: the full code typed on only moves to the top on a full run.
    data.Match("600000");
    ASSERT_EQ(data.m_arrResult.GetSize(), 1);
    EXPECT_EQ(data.m_arrResult[0].nRank, 10);

    // Backspace: the text no longer extends the last input.
    data.Match("60");
    CKeyBoardData fresh;
    fresh.Match("60");
    EXPECT_EQ(Entries(data), Entries(fresh));
    const std::vector<std::string> shows = Shows(data);
    EXPECT_NE(std::find(shows.begin(), shows.end(), "600600  青渡酒业"), shows.end());
    data.Match("6");
    CKeyBoardData freshSix;
    freshSix.Match("6");
    EXPECT_EQ(Entries(data), Entries(freshSix));
}

TEST_F(KeyBoardDataTest, AFullCodeHeadsAFullRunWithRankZero)
{
    AddMarket();
    CKeyBoardData data;
    data.Match("600000");
    ASSERT_GE(data.m_arrResult.GetSize(), 1);
    const InputResult_t& first = data.m_arrResult[0];
    EXPECT_EQ(first.nType, 3);
    EXPECT_EQ(first.strCode, "0600000");
    EXPECT_EQ(first.strShow, "600000  鹏丰电子");
    EXPECT_EQ(first.dwGoodsID, 600000u);
    EXPECT_EQ(first.nPos, 0);
    EXPECT_EQ(first.nRank, 0);
    EXPECT_EQ(data.m_FirstResult.strShow, first.strShow);

    // Two goods of the same code text: the shown names decide ("平" before "上" in GBK).
    CKeyBoardData again;
    again.Match("000001");
    ASSERT_GE(again.m_arrResult.GetSize(), 2);
    EXPECT_EQ(again.m_arrResult[0].strCode, "1000001");
    EXPECT_EQ(again.m_arrResult[1].strCode, "0000001");
    EXPECT_EQ(again.m_arrResult[1].nRank, 0);
}

TEST_F(KeyBoardDataTest, GoodsRules)
{
    AddMarket();
    AddGoods(3000001, "辰禾集团", {"CHJT"});        // Hong Kong
    AddGoods(4001512, "股指1512", {"GZ1512"});      // index future
    AddGoods(1400001, "三板测试", {"SBCS"});        // Shenzhen code beginning with 4
    AddGoods(600016, "茂森银行", {"MSYH", "MSXH"}); // two readings
    // A name whose characters have the trail bytes "A" and "Y" of GBK's extension.
    AddGoods(600001,
             "\x81"
             "A"
             "\x81"
             "Y",
             {"QQ"});

    CKeyBoardData blocks;
    blocks.m_nMode = CKeyBoardData::kModeGoods;
    blocks.Match("BK");
    EXPECT_EQ(Shows(blocks), (std::vector<std::string>{"BK1001  银行(BK)", "BK2006  钢铁(BK)",
                                                       "BK3001  北京(BK)"}));
    EXPECT_EQ(blocks.m_arrResult[0].strCode, "2001001");
    EXPECT_EQ(blocks.m_arrResult[0].dwGoodsID, 2001001u);

    CKeyBoardData twice;
    twice.Match("MS");
    EXPECT_EQ(Shows(twice), (std::vector<std::string>{"MSXH    茂森银行", "MSYH    茂森银行"}));
    EXPECT_EQ(twice.m_arrResult[0].strCode, "0600016");

    // Texts found in the code, name and initials of foreign, futures and Shenzhen 4xxxxx goods.
    for (const char* psz : {"CHJT", "辰禾", "GZ", "1512", "SBCS", "400001"})
    {
        CKeyBoardData data;
        data.m_nMode = CKeyBoardData::kModeGoods;
        data.Match(psz);
        EXPECT_TRUE(data.m_arrResult.IsEmpty()) << psz;
    }

    CKeyBoardData shares;
    shares.m_nMode = CKeyBoardData::kModeAShares;
    shares.Match("0");
    std::vector<DWORD> ids;
    for (INT_PTR i = 0; i < shares.m_arrResult.GetSize(); ++i)
        ids.push_back(shares.m_arrResult[i].dwGoodsID);
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (std::vector<DWORD>{600000, 600001, 600016, 600036, 601398, 1000001, 1000006,
                                       1300059}));

    // A letter equal to a trail byte matches nothing inside the character.
    for (const char* psz : {"A", "Y", "AY"})
    {
        CKeyBoardData data;
        data.m_nMode = CKeyBoardData::kModeGoods;
        data.Match(psz);
        for (INT_PTR i = 0; i < data.m_arrResult.GetSize(); ++i)
            EXPECT_NE(data.m_arrResult[i].dwGoodsID, 600001u) << psz;
    }
}

TEST_F(KeyBoardDataTest, IndicatorsFromTheCatalogueAndModeThreeKeepsTheFirstResult)
{
    AddMarket();
    AddGoods(600100, "明港股份", {"MGGF"});
    static const IndicatorCatalogue catalogue = {
        {"趋势指标", {{"MACD", "平滑异同平均"}, {"DMA", "平均差"}, {"MA", "均线"}}},
        {"超买超卖", {{"KDJ", "随机指标"}}},
    };
    GetShellSeams().chart.indicatorCatalogue = [] { return &catalogue; };

    CKeyBoardData data;
    data.m_nMode = CKeyBoardData::kModeGoods;
    data.Match("600000");
    ASSERT_EQ(data.m_FirstResult.dwGoodsID, 600000u);

    data.m_nMode = CKeyBoardData::kModeIndicators;
    data.Match("M");
    EXPECT_EQ(Shows(data),
              (std::vector<std::string>{"DMA     平均差", "MA      均线", "MACD    平滑异同平均"}));
    for (INT_PTR i = 0; i < data.m_arrResult.GetSize(); ++i)
    {
        EXPECT_EQ(data.m_arrResult[i].nType, 2);
        EXPECT_EQ(data.m_arrResult[i].nPos, 0); // found at 1 in "DMA", still 0
    }
    EXPECT_EQ(data.m_FirstResult.dwGoodsID, 600000u);

    // Mode 0 lists indicators between commands and goods of the same position and rank.
    CKeyBoardData all;
    all.Match("K");
    ASSERT_GE(all.m_arrResult.GetSize(), 2);
    EXPECT_EQ(all.m_arrResult[0].strCode, "KDJ");
    EXPECT_EQ(all.m_arrResult[1].strShow, "BK1001  银行(BK)"); // "K" at 1 of the code
    all.Match("6");
    EXPECT_EQ(all.m_arrResult[0].nType, 1);

    // Without a catalogue there are none.
    GetShellSeams().chart.indicatorCatalogue = nullptr;
    CKeyBoardData none;
    none.m_nMode = CKeyBoardData::kModeIndicators;
    none.Match("MA");
    EXPECT_TRUE(none.m_arrResult.IsEmpty());
}

TEST_F(KeyBoardDataTest, NoMatchLeavesANewFirstRecord)
{
    AddMarket();
    CKeyBoardData data;
    data.Match("600000");
    data.Match("ZZZZ");
    EXPECT_TRUE(data.m_arrResult.IsEmpty());
    EXPECT_EQ(data.m_FirstResult.nType, 1);
    EXPECT_TRUE(data.m_FirstResult.strCode.IsEmpty());
    EXPECT_TRUE(data.m_FirstResult.strShow.IsEmpty());
    EXPECT_EQ(data.m_FirstResult.dwGoodsID, 0u);
    EXPECT_EQ(data.m_FirstResult.nRank, 10);
    EXPECT_EQ(data.m_strLastInput, "ZZZZ");
    // An empty result list never narrows: the next text runs in full.
    data.Match("ZZZZ6");
    EXPECT_TRUE(data.m_arrResult.IsEmpty());
}

TEST(KeyBoardDataOrderTest, PositionRankKindShownTextWithoutCaseThenCode)
{
    struct Entry
    {
        int nType;
        const char* pszCode;
        const char* pszShow;
        int nPos;
        int nRank;
    };
    // In the expected order.
    const Entry entries[] = {
        {3, "0600000", "600000  鹏丰电子", 0, 0},  {1, "60", "60      Ａ股涨幅排名", 0, 10},
        {2, "MA60", "MA60    均线", 0, 10},        {3, "0600036", "600036  紫杉实业", 0, 10},
        {3, "0600037", "600036  紫杉实业", 0, 10}, {3, "1000001", "abc     平岸海运", 0, 10},
        {3, "0600004", "ABD     白塔航运", 0, 10}, {1, "", "", 1, 0},
        {3, "1000600", "000600  建川能源", 3, 10},
    };
    CSortArray<InputResult_t> arr(1);
    auto make = [](const Entry& e)
    {
        InputResult_t r;
        r.nType = e.nType;
        r.strCode = e.pszCode;
        r.strShow = e.pszShow;
        r.nPos = e.nPos;
        r.nRank = e.nRank;
        return r;
    };
    for (int i : {5, 8, 0, 3, 7, 1, 6, 2, 4})
        EXPECT_GE(arr.Add(make(entries[i])), 0) << i;
    ASSERT_EQ(arr.GetSize(), static_cast<INT_PTR>(std::size(entries)));
    for (size_t i = 0; i < std::size(entries); ++i)
        EXPECT_EQ(arr[static_cast<INT_PTR>(i)].strCode, entries[i].pszCode) << i;

    // An equal entry is refused; one differing only in the case of its text is not.
    EXPECT_EQ(arr.Add(make(entries[3])), -1);
    Entry lower = entries[5];
    lower.pszShow = "ABC     平岸海运";
    EXPECT_GE(arr.Add(make(lower)), 0);
    EXPECT_EQ(arr.GetSize(), static_cast<INT_PTR>(std::size(entries)) + 1);
}

} // namespace
