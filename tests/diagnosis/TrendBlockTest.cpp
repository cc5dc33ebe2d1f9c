/*
 * Exercises the trend block CBlockDoctorJSZS and its chart header, from pure arithmetic up to a
 * whole page fed by the test server. Some tests write prices, volumes and scores straight into the
 * shared goods table, hand documents to the block and read its controls back. Others connect
 * first, let the block send its own requests, and pump the message loop until the replies land. In
 * both cases the block has to be given its goods before it can compute or ask for anything, and it
 * has to be visible before it sends requests. Goods and industry entries are process-wide state,
 * so a change made here is seen by the block at once.
 */
#include "core/base/ShellServices.h"
#include "core/base/SystemInfo.h"
#include "core/diagnosis/DoctorDocuments.h"
#include "core/goods/Fields.h"
#include "core/goods/Goods.h"
#include "core/goods/GoodsTable.h"
#include "diagnosis/pages/PageDoctor.h"
#include "diagnosis/trend/BlockDoctorJSZS.h"
#include "platform/win/user/GuiTesting.h"
#include "tests/diagnosis/DoctorPagesFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace trendblocktest
{

using Table = CBlockDoctorJSZS::CDaysTable;

// Adds an industry map to the shared doctor fixture. The map sits in the CSystemInfo singleton and
// some tests erase entries from it, so the previous content is kept for the length of each test
// and put back afterwards.
class TrendBlockTest : public doctortest::DoctorPagesFixture
{
protected:
    void SetUp() override
    {
        doctortest::DoctorPagesFixture::SetUp();
        m_savedIndustries = doctortest::FillDoctorIndustryMap(m_market);
    }
    void TearDown() override
    {
        // Restored before the base fixture is torn down, so later tests do not see the filled map
        // or the entries erased from it.
        CSystemInfo::GetInstance().m_mapDoctorHY = m_savedIndustries;
        doctortest::DoctorPagesFixture::TearDown();
    }
    // A trend block of its own on the main window, hidden (it asks for nothing) on a goods.
    std::unique_ptr<CBlockDoctorJSZS> MakeBlock(DWORD dwGoodsID)
    {
        auto block = std::make_unique<CBlockDoctorJSZS>(nullptr, nullptr);
        // EXPECT and not ASSERT: gtest's fatal assertions return without a value, so they compile
        // only in functions returning void, and this one returns the block.
        EXPECT_TRUE(block->CreateBlock(&m_main, 4712));
        block->SetRect(CRect(0, 0, 560, 420));
        block->SetGoods(dwGoodsID);
        return block;
    }

    // Builds the smallest stock trend document: one data record inside the nested root, top and
    // data arrays. The arguments are pasted in unescaped, so a caller must pass text that is
    // already valid inside a JSON string.
    static std::string TrendDocument(const char* info, const char* tech, const char* today,
                                     const char* longTerm)
    {
        return std::string("{\"root\":[{\"top\":[{\"data\":[{\"info\":\"") + info +
               "\",\"techdes\":\"" + tech + "\",\"TodayDes\":\"" + today + "\",\"LongDes\":\"" +
               longTerm + "\"}]}]}]}";
    }
    // Same nesting with the info text alone. A line break has to arrive as a JSON escape, which is
    // why callers write a doubled backslash in the C++ literal.
    static std::string SectorDocument(const char* info)
    {
        return std::string("{\"root\":[{\"top\":[{\"data\":[{\"info\":\"") + info + "\"}]}]}]}";
    }

    // What FillDoctorIndustryMap returned in SetUp, written back in TearDown.
    std::map<int, int> m_savedIndustries;
};

TEST_F(TrendBlockTest, ThirtyDayChangeRoundsHalvesAwayFromZero)
{
    // Changes are whole hundredths of a percent: 10000 against 9000 is +11.11%, so 1111. 20001
    // against 20000 is exactly half a unit and gives 1, and 19999 gives -1, so both signs round
    // outwards. A zero price or a zero close gives 0 instead of a -100% change or a division by
    // zero.
    const struct
    {
        INT64 price, close;
        int change;
    } cases[] = {
        {10000, 9000, 1111}, {9000, 10000, -1000}, {20001, 20000, 1}, {19999, 20000, -1},
        {20000, 20000, 0},   {0, 20000, 0},        {20000, 0, 0},     {30000, 10000, 20000},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.price << " / " << c.close);
        EXPECT_EQ(CBlockDoctorJSZS::ThirtyDayChange(c.price, c.close), c.change);
    }
}

TEST_F(TrendBlockTest, CellTextsAndValueArray)
{
    // Both formatters take hundredths of a percent. The change text carries a plus sign for gains
    // and drops to one decimal from 10000 upwards in size: 9999 is "+99.99%" while 12345 is
    // "+123.5%". The turnover text keeps two decimals, has no plus sign, and shows a dash for
    // zero, where the change text shows "0.00%".
    const struct
    {
        int value;
        const char* change;
        const char* turnover;
    } cases[] = {
        {12345, "+123.5%", "123.45%"}, {9999, "+99.99%", "99.99%"}, {-10000, "-100.0%", "-100.00%"},
        {-150, "-1.50%", "-1.50%"},    {0, "0.00%", " — "},         {1, "+0.01%", "0.01%"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(Table::ChangeText(c.value), CString(c.change));
        EXPECT_EQ(Table::TurnoverText(c.value), CString(c.turnover));
    }

    Table table;
    // A new table has to be brought to its twelve values first; the block's table is read by the
    // same fixed positions, 0 to 11.
    table.EnsureValues();
    ASSERT_EQ(table.GetSize(), 12);
    CArray<int, int> values;
    for (int i = 0; i < 12; ++i)
        values.Add(i + 1);
    table.SetValues(values);
    // Already twelve: the values stay.
    table.EnsureValues();
    EXPECT_EQ(table.GetValue(0), 1);
    EXPECT_EQ(table.GetValue(11), 12);
    // An index outside 0 to 11 reads as 0 on either side, so callers need no range check of their
    // own.
    EXPECT_EQ(table.GetValue(12), 0);
    EXPECT_EQ(table.GetValue(-1), 0);
}

TEST_F(TrendBlockTest, DaysTableFromTheGoodsAndItsIndex)
{
    const DWORD share = m_shares[0];
    // The index depends on the id divided by one million: 1000001 gives 1 and so 1399001, while
    // 600000 gives 0 and so index 1. The fixture's share may fall on either side, so the two fixed
    // ids below cover both branches.
    ASSERT_EQ(CBlockDoctorJSZS::ReferenceIndexOf(share), share / 1000000 == 1 ? 1399001u : 1u);
    EXPECT_EQ(CBlockDoctorJSZS::ReferenceIndexOf(1000001), 1399001u);
    EXPECT_EQ(CBlockDoctorJSZS::ReferenceIndexOf(600000), 1u);
    CGoods* pGoods = GetGoodsTable()->GetGoods(share, FALSE);
    ASSERT_NE(pGoods, nullptr);
    // Round inputs make each cell checkable by hand. The last price 10000 against closes of 10000,
    // 8000, 12500 and 9000 gives 0, +25%, -20% and +11.11%. The volumes are divided by 100000
    // float shares, so 1000 shares are 1%, stored as 100.
    pGoods->m_nLast = 10000;
    pGoods->m_nDoctorPrice = 9000;
    pGoods->m_nClose5 = 10000;
    pGoods->m_nClose10 = 8000;
    pGoods->m_nClose20 = 12500;
    pGoods->m_xVolume = 1000;
    pGoods->m_xVolume4 = 4000;
    pGoods->m_xFloatShares = 100000;
    pGoods->m_pxDoctorAmount[0] = 9000;
    pGoods->m_pxDoctorAmount[1] = 0;
    pGoods->m_pxDoctorAmount[2] = 2899;
    const INT64 nFloat = pGoods->GetValue(FIELD_FLOATSHARES);
    // The turnover divisor is read through GetValue, so the test first makes sure the field
    // returns the number just written.
    ASSERT_EQ(nFloat, 100000);

    auto block = MakeBlock(share);
    // Called directly because the block is hidden and requests nothing; the table is computed from
    // what the goods hold now.
    block->UpdateDaysTable();
    // A reference to the block's own table, so the later reads through t see each recalculation.
    const Table& t = block->GetDaysTable();
    EXPECT_EQ(t.GetValue(0), 0);
    EXPECT_EQ(t.GetValue(1), 2500);
    EXPECT_EQ(t.GetValue(2), -2000);
    EXPECT_EQ(t.GetValue(3), 1111);
    EXPECT_EQ(t.GetValue(4), pGoods->GetValue(FIELD_TURNOVER5));
    // Today's volume counts as the fifth day: (1000 + 4000) / 100000 is 5%, stored as 500.
    EXPECT_EQ(t.GetValue(4), 500);
    EXPECT_EQ(t.GetValue(5), 1000); // (1000 + 9000) / 100000
    EXPECT_EQ(t.GetValue(6), 100);  // today's volume only
    EXPECT_EQ(t.GetValue(7), 390);  // 3899 / 100000 = 3.899%, rounded

    // The index's four changes, from its own goods.
    CGoods* pIndex = GetGoodsTable()->GetGoods(CBlockDoctorJSZS::ReferenceIndexOf(share), FALSE);
    ASSERT_NE(pIndex, nullptr);
    pIndex->m_nLast = 3300000;
    pIndex->m_nClose5 = 3000000;
    pIndex->m_nClose10 = 3300000;
    pIndex->m_nClose20 = 3600000;
    pIndex->m_nDoctorPrice = 3000000;
    // The index's id is accepted as well as the share's, and its notification refreshes cells 8 to
    // 11. For example, 3300000 against 3600000 is -8.333%, stored as -833.
    block->OnValueDataChanged(pIndex->GetID());
    EXPECT_EQ(t.GetValue(8), 1000);
    EXPECT_EQ(t.GetValue(9), 0);
    EXPECT_EQ(t.GetValue(10), -833);
    EXPECT_EQ(t.GetValue(11), 1000);

    // No shares: no turnover; another goods' update changes nothing.
    pGoods->m_xFloatShares = 0;
    pGoods->m_jbm = {};
    // Both members are cleared above, and this confirms that the field really reads 0 before the
    // zero-divisor case is tried.
    ASSERT_EQ(pGoods->GetValue(FIELD_FLOATSHARES), 0);
    block->OnValueDataChanged(share + 1);
    // The old 1000 is still there although the float is already 0, which shows that an unrelated
    // id triggers no recalculation.
    EXPECT_EQ(t.GetValue(5), 1000);
    block->OnValueDataChanged(share);
    EXPECT_EQ(t.GetValue(5), 0);
    EXPECT_EQ(t.GetValue(7), 0);
    block.reset();
}

TEST_F(TrendBlockTest, DocumentsFillTheirOwnControls)
{
    const DWORD share = m_shares[0];
    CGoods* pGoods = GetGoodsTable()->GetGoods(share, FALSE);
    // Entry 6 is the stock's score and entry 7 the sector's. 7.56 is shown as 7.5, so the text
    // cuts the second decimal off instead of rounding to 7.6.
    pGoods->m_pdScore[6] = 7.56;
    pGoods->m_pdScore[7] = 4.0;
    // The scores are read when the block asks, which it does only when shown.
    auto block = MakeBlock(share);
    block->SetVisible(TRUE);
    block->_RequestData();
    EXPECT_EQ(block->GetStockScoreText(), CString("7.5分  "));
    EXPECT_EQ(block->GetSectorScoreText(), CString("4.0分  "));

    block->ShowDocument(doctor::kStockTrendDocument,
                        TrendDocument("趋势向上", "近5日上涨", "", "近20日下跌").c_str(), share);
    CBlockTextCtrl& lines = block->GetTrendLines();
    ASSERT_EQ(lines.m_mapItems.size(), 3u);
    EXPECT_EQ(lines.GetItem(0)->m_strLead, CString("今日走势"));
    // The today text was passed empty, yet its line is kept with a single space as title, so the
    // three lines hold their places.
    EXPECT_EQ(lines.GetItem(0)->m_strTitle, CString(" "));
    EXPECT_EQ(lines.GetItem(1)->m_strLead, CString("短期走势"));
    EXPECT_EQ(lines.GetItem(1)->m_strTitle, CString("近5日上涨"));
    EXPECT_EQ(lines.GetItem(2)->m_strTitle, CString("近20日下跌"));
    EXPECT_TRUE(lines.m_bShowDateColumn);
    CBlockTextCtrl& comment = block->GetStockComment();
    ASSERT_EQ(comment.m_mapItems.size(), 1u);
    // The info text goes to the stock comment, not to the trend lines, and is led by the score
    // read earlier.
    EXPECT_EQ(comment.GetItem(0)->m_strLead, CString("7.5分  "));
    EXPECT_EQ(comment.GetItem(0)->m_strTitle, CString("趋势向上"));
    EXPECT_FALSE(comment.m_bShowDateColumn);

    // Another goods' document and one that does not read change nothing.
    block->ShowDocument(doctor::kStockTrendDocument, TrendDocument("x", "x", "x", "x").c_str(),
                        share + 1);
    // A lone brace is incomplete JSON; the comment shown before must survive it.
    block->ShowDocument(doctor::kStockTrendDocument, "{", share);
    EXPECT_EQ(block->GetStockComment().GetItem(0)->m_strTitle, CString("趋势向上"));

    // The sector text runs together; a goods outside the industry map takes industry 0.
    CSystemInfo::GetInstance().m_mapDoctorHY.erase(static_cast<int>(share));
    block->ShowDocument(doctor::kSectorTrendDocument, SectorDocument("板块\\r\\n走强\\n").c_str(),
                        2001);
    EXPECT_TRUE(block->GetSectorComment().m_mapItems.empty());
    block->ShowDocument(doctor::kSectorTrendDocument, SectorDocument("板块\\r\\n走强\\n").c_str(),
                        0);
    ASSERT_EQ(block->GetSectorComment().m_mapItems.size(), 1u);
    EXPECT_EQ(block->GetSectorComment().GetItem(0)->m_strTitle, CString("板块走强"));
    EXPECT_EQ(block->GetSectorComment().GetItem(0)->m_strLead, CString("4.0分  "));

    // An empty sector document empties only the sector comment.
    block->ClearContent(doctor::kSectorTrendDocument);
    EXPECT_TRUE(block->GetSectorComment().m_mapItems.empty());
    EXPECT_EQ(block->GetTrendLines().m_mapItems.size(), 3u);
    EXPECT_EQ(block->GetDaysTable().GetSize(), 12);
}

TEST_F(TrendBlockTest, RequestsAndAnEmptySectorDocumentFromTheServer)
{
    Connect();
    const DWORD share = m_shares[0];
    CSystemInfo::GetInstance().m_mapDoctorHY.erase(static_cast<int>(share));
    // Set before the block asks, and under id 0, because the share was just erased from the
    // industry map.
    m_pDoctor->SetDocument(0, doctor::kSectorTrendDocument, "");
    auto block = MakeBlock(share);
    block->SetVisible(TRUE);
    block->_RequestData();
    CDS_DoctorInfoData* pDocs = block->GetPendingDocuments();
    ASSERT_NE(pDocs, nullptr);
    ASSERT_EQ(pDocs->m_arrKeys.GetSize(), 2);
    bool bSector = false, bStock = false;
    // Looks for each key by content, so the order of the two keys does not matter.
    for (INT_PTR i = 0; i < 2; ++i)
    {
        bSector |= pDocs->m_arrKeys[i].nGoodsID == 0 &&
                   pDocs->m_arrKeys[i].nType == doctor::kSectorTrendDocument;
        bStock |= pDocs->m_arrKeys[i].nGoodsID == static_cast<INT32>(share) &&
                  pDocs->m_arrKeys[i].nType == doctor::kStockTrendDocument;
    }
    EXPECT_TRUE(bSector);
    EXPECT_TRUE(bStock);
    CDS_DoctorHQData* pQuotes = block->GetPendingQuotes();
    ASSERT_NE(pQuotes, nullptr);
    ASSERT_EQ(pQuotes->m_arrIDs.GetSize(), 2);
    // The smaller id comes first, and which one that is depends on the share: index 1 precedes a
    // 600000-type id, while 1000001 precedes 1399001.
    EXPECT_EQ(pQuotes->m_arrIDs[0], std::min(share, CBlockDoctorJSZS::ReferenceIndexOf(share)));
    EXPECT_TRUE(CValueDataManager::GetInstance().IsRegistered(share, block.get()));

    // The stock trend fills; the empty sector document leaves it in place.
    ASSERT_TRUE(pelvar::PumpUntil([&] { return block->GetTrendLines().m_mapItems.size() == 3; }));
    // The condition never holds, so this pumps for the whole limit and gives the empty sector
    // document time to arrive before the controls are checked. The result is ignored on purpose.
    pelvar::PumpUntil([&] { return false; }, 300);
    EXPECT_EQ(block->GetTrendLines().m_mapItems.size(), 3u);
    EXPECT_EQ(block->GetStockComment().m_mapItems.size(), 1u);
    EXPECT_TRUE(block->GetSectorComment().m_mapItems.empty());

    // The quote reply wrote the 30-day close into the goods and the table follows it.
    const CGoods* pGoods = GetGoodsTable()->GetGoods(share, FALSE);
    ASSERT_TRUE(pelvar::PumpUntil([&] { return pGoods->m_nDoctorPrice != 0; }));
    // The price can be in the goods before the block has handled its notification, so the
    // remaining events are run before the table is read.
    pelvar::ProcessPendingEvents();
    EXPECT_EQ(block->GetDaysTable().GetValue(3),
              CBlockDoctorJSZS::ThirtyDayChange(static_cast<UINT32>(pGoods->m_nLast),
                                                pGoods->m_nDoctorPrice));
    const INT64 nFloat = pGoods->GetValue(FIELD_FLOATSHARES);
    ASSERT_GT(nFloat, 0);
    // Repeats the table's rounding: adding 0.5 and truncating rounds to nearest for values that
    // are not negative.
    EXPECT_EQ(block->GetDaysTable().GetValue(7),
              static_cast<int>(static_cast<double>(pGoods->m_xVolume.GetValue() +
                                                   pGoods->m_pxDoctorAmount[2].GetValue()) *
                                   10000.0 / static_cast<double>(nFloat) +
                               0.5));

    // A new goods cancels both requests and the callbacks.
    CDS_DoctorHQData* pOld = pQuotes;
    // The extra reference keeps the request alive after the block lets go of it, so its status can
    // still be read; the Release below balances it.
    pOld->AddRef();
    block->SetGoods(m_shares[1]);
    EXPECT_EQ(pOld->GetStatus(), 4);
    pOld->Release();
    EXPECT_FALSE(CValueDataManager::GetInstance().IsRegistered(share, block.get()));
    EXPECT_TRUE(CValueDataManager::GetInstance().IsRegistered(m_shares[1], block.get()));
    block.reset();
}

TEST_F(TrendBlockTest, ChartHeaderTexts)
{
    const DWORD share = m_shares[0];
    CBlockDoctorJSZS_ChartHeader header(nullptr, nullptr);
    ASSERT_TRUE(header.CreateBlock(&m_main, 4713));
    header.SetRect(CRect(0, 0, 600, 30));
    // The period type arrives as text and selects the header's content: 2 gives the overlay
    // legend, 1 a single daily caption, and 3 nothing.
    header.SetParamers({{"period_type", "2"}});
    EXPECT_EQ(header.GetPeriodType(), 2);
    header.SetGoods(share);
    // The same goods again does nothing.
    EXPECT_EQ(header.SetGoods(share), 0);
    const CString strName = GetGoodsTable()->GetGoods(share, FALSE)->GetName();
    auto texts = header.HeaderTexts();
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0].first, "--" + strName);
    // Compares the characters, since the second member is a C string and plain equality would
    // compare pointers.
    EXPECT_STREQ(texts[0].second, "pic_bar");
    EXPECT_EQ(texts[1].first, CString(share / 1000000 == 1 ? "--深证成指" : "--上证综指"));
    EXPECT_STREQ(texts[1].second, "pic_ind");
    EXPECT_EQ(texts[2].first, CString("趋势叠加图"));

    header.SetParamers({{"period_type", "1"}});
    texts = header.HeaderTexts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].first, CString("日K"));
    header.SetParamers({{"period_type", "3"}});
    EXPECT_TRUE(header.HeaderTexts().empty());
    // Destroys the window while the header, a local object, still exists.
    header.DestroyWindow();
}

TEST_F(TrendBlockTest, TrendTabFromTheServerInEachTemplate)
{
    Connect();
    const DWORD share = m_shares[0];
    // Opened on the rating tab: the trend block hides and asks nothing; shown, it asks.
    auto* pPage = OpenPage<CPageDoctorDetail>(
        "page_doctordetail", {{"goodsid", IdText(share)}, {"doctordetail_tabid", "101"}});
    ASSERT_NE(pPage, nullptr);
    auto* pBlock = Block<CBlockDoctorJSZS>("doctorjszs");
    ASSERT_NE(pBlock, nullptr);
    EXPECT_FALSE(pBlock->IsVisible());
    // No request may exist yet, so the ones found after the tab switch must come from the block
    // becoming visible.
    EXPECT_EQ(pBlock->GetPendingDocuments(), nullptr);
    // SendMessage returns only after the page has handled the switch; events it posted are run by
    // the next call.
    pPage->SendMessage(WM_DOCTOR_TAB_GROUP, 0, CPageDoctorDetail::kGroupTrend);
    pelvar::ProcessPendingEvents();
    ASSERT_TRUE(pBlock->IsVisible());
    EXPECT_NE(pBlock->GetPendingDocuments(), nullptr);
    EXPECT_NE(pBlock->GetPendingQuotes(), nullptr);
    auto* pTop = Block<CBlockDoctorJSZS_ChartHeader>("jszs_chartheader");
    auto* pOverlay = Block<CBlockDoctorJSZS_ChartHeader>("jszs_overlayheader");
    ASSERT_TRUE(pBlock && pTop && pOverlay);
    EXPECT_EQ(pTop->GetPeriodType(), 1);
    EXPECT_EQ(pOverlay->GetPeriodType(), 2);
    ASSERT_TRUE(pelvar::PumpUntil([&] { return pBlock->GetTrendLines().m_mapItems.size() == 3; }));
    // The industry map is left intact here, so unlike the empty-document test the sector comment
    // is expected to fill.
    ASSERT_TRUE(pelvar::PumpUntil([&] { return !pBlock->GetSectorComment().m_mapItems.empty(); }));
    const CGoods* pGoods = GetGoodsTable()->GetGoods(share, FALSE);
    ASSERT_TRUE(pelvar::PumpUntil([&] { return pGoods->m_nDoctorPrice != 0; }));
    pelvar::ProcessPendingEvents();
    EXPECT_NE(pBlock->GetDaysTable().GetValue(3), 0);
    // The data is loaded once and stays; each round selects the skin, lets the page react to it,
    // and only then takes the picture.
    for (const char* tmpl : {"blue", "black", "white"})
    {
        SelectSkin(tmpl);
        m_pPage->OnChangeSkin();
        Shoot(m_pPage, std::string("doctor-jszs-") + tmpl + ".png");
    }
}

} // namespace trendblocktest
