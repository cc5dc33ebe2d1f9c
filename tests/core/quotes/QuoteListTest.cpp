// Quote-list requests (grid, screening grid, diagnosis home list, multi-grid, related groups)
// and the value-data request with its service: request bodies, replies fed by hand or made by
// the test server's encoders, and the whole exchange against the test server.
#include "core/groups/BlockGroups.h"
#include "core/groups/Group.h"
#include "core/wire/BitStream.h"
#include "core/diagnosis/DoctorSynGroupData.h"
#include "core/quotes/FieldText.h"
#include "core/goods/Fields.h"
#include "core/goods/GoodsID.h"
#include "core/series/DayData.h"
#include "core/quotes/GridData.h"
#include "core/quotes/GroupRelateData.h"
#include "core/quotes/MultiGridData.h"
#include "core/wire/PacketIds.h"
#include "core/goods/QuotedGoods.h"
#include "core/quotes/ValueData.h"
#include "core/quotes/ValueDataManager.h"
#include "tests/core/GoodsTestSupport.h"
#include "tests/core/RequestTestSupport.h"
#include "testkit/CollectingNetwork.h"
#include "testkit/Market.h"
#include "testkit/QuoteListService.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <set>
#include <vector>

using testkit::BodyWriter;
using testkit::Market;
using testkit::QuoteListService;

namespace
{

const DWORD kDate = 20261216; // the fixture's clock stands on it at 10:00

// The body a writer produced, after its 16 head bytes.
std::string WriteBody(CNetworkData& request, BOOL* pWritten = nullptr)
{
    CBuffer out(1024, TRUE);
    const BOOL bWritten = request.WriteRequest(out);
    if (pWritten)
        *pWritten = bWritten;
    if (out.GetBufferLen() < 16)
        return std::string();
    return std::string(reinterpret_cast<const char*>(out.GetBuffer()) + 16,
                       out.GetBufferLen() - 16);
}

CBuffer Reader(const std::string& body)
{
    CBuffer in;
    in.Write(body.data(), static_cast<UINT>(body.size()));
    return in;
}

class QuoteListTest : public goodstest::GoodsFixture
{
protected:
    QuoteListTest()
    {
        ClearQuotedGoods();
        FreeBlockGroups();
    }
    ~QuoteListTest() override
    {
        CValueDataManager::GetInstance().Clear();
        CValueDataManager::GetInstance().SetNetwork(nullptr);
        ClearQuotedGoods();
        FreeBlockGroups();
    }

    CGoods* Goods(DWORD id) { return GetGoodsTable()->GetGoods(id, TRUE); }

    // The first goods of the market of a class.
    std::vector<uint32_t> Ids(testkit::GoodsClass cls, size_t n) const
    {
        std::vector<uint32_t> ids;
        for (const testkit::MarketGoods& g : m_market.Goods())
            if (g.cls == cls && !g.suspended && ids.size() < n)
                ids.push_back(g.id);
        return ids;
    }

    void At(DWORD hhmmss) { m_clock.SetUnixMs(Market::UnixMsAt(kDate, hhmmss)); }

    Market m_market{1, kDate};
    testkit::QuoteServer m_idleServer; // never started: only for the service's encoders
    QuoteListService m_lists{m_idleServer, m_market};
};

// ---- Grid request bodies --------------------------------------------------------------------

struct GridHead
{
    WORD sequence = 0;
    BYTE hasSet = 0;
    BYTE form = 0;
    std::vector<DWORD> ids;
    DWORD groupId = 0;
    CString category, name;
    short sortField = 0;
    BYTE direction = 0;
    WORD rows = 0;
    WORD start = 0;
    BYTE extra = 0;
    short tail = 0;
};

GridHead ParseGrid(const std::string& body)
{
    GridHead h;
    CBuffer in = Reader(body);
    h.sequence = in.ReadWord();
    h.hasSet = in.ReadByte();
    if (h.hasSet)
    {
        h.form = in.ReadByte();
        if (h.form == 0)
        {
            const int n = in.ReadWord();
            for (int i = 0; i < n; ++i)
                h.ids.push_back(in.ReadDWord());
        }
        else
        {
            h.groupId = in.ReadDWord();
            if (h.groupId == 0)
            {
                h.category = in.ReadString();
                h.name = in.ReadString();
            }
        }
    }
    h.sortField = in.ReadShort();
    h.direction = in.ReadByte();
    h.rows = in.ReadWord();
    h.start = in.ReadWord();
    h.extra = in.ReadByte();
    h.tail = in.ReadShort();
    EXPECT_EQ(0u, in.GetBufferLen());
    return h;
}

TEST_F(QuoteListTest, GridRowsFieldDefaultsDoublesAndCaps)
{
    struct Case
    {
        short rows;
        BYTE doubled;
        WORD expected;
    } cases[] = {{0, 0, 30}, {0, 1, 60}, {25, 0, 25}, {150, 1, 200}, {300, 0, 200}, {100, 1, 200}};
    for (const Case& c : cases)
    {
        CDS_GridData grid;
        grid.m_nRows = c.rows;
        grid.m_cDoubleRows = c.doubled;
        grid.m_nSortField = 4;
        grid.m_cDirection = 0xFF;
        grid.m_nStart = 40;
        const GridHead h = ParseGrid(WriteBody(grid));
        EXPECT_EQ(c.expected, h.rows) << c.rows << " doubled " << int(c.doubled);
        EXPECT_EQ(0, h.hasSet);
        EXPECT_EQ(4, h.sortField);
        EXPECT_EQ(0xFF, h.direction);
        EXPECT_EQ(40, h.start);
        EXPECT_EQ(0, h.tail);
        EXPECT_EQ(2, grid.GetStatus());
        EXPECT_EQ(PACKET_GRID, grid.GetPacketID());
    }
}

TEST_F(QuoteListTest, GridGoodsSetForms)
{
    std::vector<CGoods*> many;
    for (DWORD i = 0; i < 5000; ++i)
        many.push_back(Goods(MakeGoodsID(MARKET_SZ, i + 1)));

    // The goods list of a group: the first 3000.
    CDS_GridData group;
    group.m_cSendGoodsSet = 1;
    for (CGoods* p : many)
        group.m_group.m_arrGoods.Add(p);
    GridHead h = ParseGrid(WriteBody(group));
    EXPECT_EQ(1, h.sequence);
    ASSERT_EQ(1, h.hasSet);
    EXPECT_EQ(0, h.form);
    ASSERT_EQ(3000u, h.ids.size());
    EXPECT_EQ(1000001u, h.ids.front());
    EXPECT_EQ(1003000u, h.ids.back());
    // Every send counts on.
    EXPECT_EQ(2, ParseGrid(WriteBody(group)).sequence);

    // An explicit list is not cut to 3000...
    CDS_GridData list;
    list.m_cExplicitList = 1;
    list.m_arrGoods = many;
    h = ParseGrid(WriteBody(list));
    EXPECT_EQ(5000u, h.ids.size());
    // ...but a count field of 16 bits cannot say more than 65535: the list is cut there.
    list.m_arrGoods.assign(70000, many.front());
    h = ParseGrid(WriteBody(list));
    EXPECT_EQ(65535u, h.ids.size());

    // A group by id, and by category and name.
    CDS_GridData byId;
    byId.m_cSendGoodsSet = 1;
    byId.m_group.m_dwGroupID = 2003;
    h = ParseGrid(WriteBody(byId));
    EXPECT_EQ(1, h.form);
    EXPECT_EQ(2003u, h.groupId);
    CDS_GridData byName;
    byName.m_cSendGoodsSet = 1;
    byName.m_cByGroupID = 1;
    byName.m_group.m_strCategory = GROUP_CATEGORY_SYSTEM;
    byName.m_group.m_strName = "上证A股";
    h = ParseGrid(WriteBody(byName));
    EXPECT_EQ(1, h.form);
    EXPECT_EQ(0u, h.groupId);
    EXPECT_EQ(CString(GROUP_CATEGORY_SYSTEM), h.category);
    EXPECT_EQ(CString("上证A股"), h.name);
}

TEST_F(QuoteListTest, ScreeningGridBodies)
{
    CDS_XGGridData result;
    result.m_nMode = XG_MODE_RESULT_LIST;
    for (DWORD i = 0; i < 4000; ++i)
        result.m_arrGoods.push_back(Goods(MakeGoodsID(MARKET_SH, 600000 + i)));
    CBuffer in = Reader(WriteBody(result));
    EXPECT_EQ(1, in.ReadWord());
    EXPECT_EQ(1, in.ReadByte());
    EXPECT_EQ(0, in.ReadByte());
    ASSERT_EQ(3000, in.ReadWord());
    in.SkipData(3000 * 4);
    in.SkipData(2 + 1 + 2 + 2 + 1);
    EXPECT_EQ(0, in.ReadShort());
    EXPECT_EQ(0u, in.GetBufferLen());

    CDS_XGGridData ids;
    ids.m_nMode = XG_MODE_CONDITION_IDS;
    ids.m_arrCondID = {7, 9};
    in = Reader(WriteBody(ids));
    in.SkipData(2);
    EXPECT_EQ(0, in.ReadByte());
    in.SkipData(2 + 1 + 2 + 2 + 1);
    EXPECT_EQ(XG_TAG_CONDITION_IDS, in.ReadShort());
    EXPECT_EQ(2, in.ReadWord());
    EXPECT_EQ(7, in.ReadInt());
    EXPECT_EQ(9, in.ReadInt());

    CDS_XGGridData block;
    block.m_nMode = XG_MODE_CONDITION_BLOCK;
    block.m_cond.m_nMarketMask = XG_DEFAULT_MARKET_MASK;
    block.m_cond.m_arrIndustry = {3, 4};
    block.m_cond.m_arrConcept = {11};
    block.m_cond.m_arrRange.push_back({201, 2, -5, 500});
    in = Reader(WriteBody(block));
    in.SkipData(2 + 1 + 2 + 1 + 2 + 2 + 1);
    EXPECT_EQ(XG_TAG_CONDITION_BLOCK, in.ReadShort());
    EXPECT_EQ(1, in.ReadByte());
    EXPECT_EQ(XG_DEFAULT_MARKET_MASK, in.ReadInt());
    EXPECT_EQ(2, in.ReadWord());
    EXPECT_EQ(3, in.ReadWord());
    EXPECT_EQ(4, in.ReadWord());
    EXPECT_EQ(0, in.ReadWord()); // regions
    EXPECT_EQ(1, in.ReadWord());
    EXPECT_EQ(11, in.ReadWord());
    EXPECT_EQ(1, in.ReadWord());
    EXPECT_EQ(201, in.ReadShort());
    EXPECT_EQ(2, in.ReadByte());
    EXPECT_EQ(-5, in.ReadInt());
    EXPECT_EQ(500, in.ReadInt());
    EXPECT_EQ(0u, in.GetBufferLen());
}

TEST_F(QuoteListTest, DiagnosisHomeListBody)
{
    CDS_DoctorSynGroupData home;
    home.m_group.m_strCategory = GROUP_CATEGORY_USER;
    home.m_group.m_strName = GROUP_NAME_WATCHLIST;
    home.m_group.m_nSortField = -140;
    home.m_group.m_cDirection = -1;
    for (DWORD i = 0; i < 5000; ++i)
        home.m_group.m_arrGoods.Add(Goods(MakeGoodsID(MARKET_SZ, i + 1)));
    const GridHead h = ParseGrid(WriteBody(home));
    EXPECT_EQ(1, h.hasSet);
    EXPECT_EQ(0, h.form);
    EXPECT_EQ(3000u, h.ids.size());
    EXPECT_EQ(-140, h.sortField);
    EXPECT_EQ(0xFF, h.direction);
    EXPECT_EQ(100, h.rows);
    EXPECT_EQ(0, h.start);

    // The user's own indexes are not asked of the server.
    CDS_DoctorSynGroupData own;
    own.m_group.m_strCategory = GROUP_CATEGORY_SYSTEM;
    own.m_group.m_strName = "自定义指数";
    BOOL bWritten = TRUE;
    EXPECT_EQ("", WriteBody(own, &bWritten));
    EXPECT_FALSE(bWritten);
}

// ---- Grid replies ---------------------------------------------------------------------------

TEST_F(QuoteListTest, SortedPageKeepsAHundredRowsAndLeavesTheRest)
{
    CDS_GridData grid;
    WriteBody(grid); // sequence 1
    std::vector<uint32_t> ids;
    for (uint32_t i = 0; i < 150; ++i)
        ids.push_back(MakeGoodsID(MARKET_SH, 600000 + i));
    const std::string body = QuoteListService::PageReply(1, 2, 900, 40, ids);
    CBuffer in = Reader(body);
    const BYTE head[16] = {};
    grid.ReadReply(head, in);
    ASSERT_EQ(100u, grid.m_arrResult.size());
    EXPECT_EQ(600000u, grid.m_arrResult.front()->GetID());
    EXPECT_EQ(600099u, grid.m_arrResult.back()->GetID());
    EXPECT_EQ(900, grid.m_nTotal);
    EXPECT_EQ(40, grid.m_nFirst);
    EXPECT_EQ(0, grid.m_cNotPage);
    EXPECT_EQ(50u * 4 * 5, in.GetBufferLen()); // 50 rows of an id and four extra values
    EXPECT_EQ(2, grid.GetStatus());
}

TEST_F(QuoteListTest, ASortedPageKeepsTheRowsATallGridAskedFor)
{
    std::vector<uint32_t> ids;
    for (uint32_t i = 0; i < 260; ++i)
        ids.push_back(MakeGoodsID(MARKET_SH, 600000 + i));
    struct
    {
        short asked;
        size_t kept;
    } const cases[] = {{150, 150}, {200, 200}, {260, 200}, {30, 100}};
    for (const auto& c : cases)
    {
        CDS_GridData grid;
        grid.m_nRows = c.asked;
        WriteBody(grid);
        EXPECT_EQ(0, grid.m_wPages);
        requesttest::Feed(grid, QuoteListService::PageReply(1, 0, 900, 0, ids));
        EXPECT_EQ(c.kept, grid.m_arrResult.size()) << c.asked;
        EXPECT_EQ(1, grid.m_wPages);
    }
}

TEST_F(QuoteListTest, APageOfAnEarlierSendIsDroppedAndAOneShotEnds)
{
    CDS_GridData grid;
    WriteBody(grid);
    WriteBody(grid); // sequence 2
    requesttest::Feed(grid, QuoteListService::PageReply(1, 0, 5, 0, {600000, 600001}));
    EXPECT_TRUE(grid.m_arrResult.empty());
    EXPECT_EQ(0, grid.m_nTotal);
    EXPECT_EQ(0, grid.m_wPages); // no page taken: an owner knows no total yet
    requesttest::Feed(grid, QuoteListService::PageReply(2, 0, 5, 0, {600002}));
    ASSERT_EQ(1u, grid.m_arrResult.size());
    EXPECT_EQ(2, grid.GetStatus());

    CDS_GridData once;
    once.m_cOneShot = 1;
    WriteBody(once);
    EXPECT_EQ(4, requesttest::Feed(once, QuoteListService::PageReply(1, 0, 1, 0, {600000})));
}

TEST_F(QuoteListTest, RowUpdatesFillTheGoodsAndTheRows)
{
    const std::vector<uint32_t> ids = {
        Ids(testkit::GoodsClass::AShare, 3)[0], Ids(testkit::GoodsClass::Index, 1)[0],
        Ids(testkit::GoodsClass::Future, 1)[0], Ids(testkit::GoodsClass::HongKong, 1)[0]};
    CDS_GridData grid;
    WriteBody(grid);
    for (uint32_t id : ids)
        Goods(id);
    // A day-bar series of the first goods takes today's bar from the quote.
    auto* day = static_cast<CNewDayData*>(Goods(ids[0])->GetData(4, 1, 0, 0));
    ASSERT_NE(nullptr, day);
    EXPECT_EQ(2, requesttest::Feed(grid, m_lists.RowUpdates(0, ids, true)));
    EXPECT_EQ(1, day->m_nUpdateCount);
    ASSERT_GT(day->m_arrFDay.GetSize(), 0);
    EXPECT_DOUBLE_EQ(Goods(ids[0])->m_nLast / 1000.0,
                     day->m_arrFDay[day->m_arrFDay.GetSize() - 1].m_dClose);
    day->Release();
    EXPECT_EQ(1, grid.m_cNotPage);
    ASSERT_EQ(ids.size(), static_cast<size_t>(grid.m_arrRows.GetSize()));
    for (uint32_t id : ids)
    {
        SCOPED_TRACE(id);
        testkit::Quote q;
        ASSERT_TRUE(m_market.GetQuote(id, q));
        CGoods* p = Goods(id);
        EXPECT_EQ(q.last, p->m_nLast);
        EXPECT_EQ(q.preClose, p->m_nPreClose);
        EXPECT_EQ(XInt32(q.volume).GetValue(), p->m_xVolume.GetValue());
        EXPECT_EQ(q.tradeState, p->m_cTradeState);
        EXPECT_EQ(m_market.Find(id)->name, std::string(p->m_szName, strnlen(p->m_szName, 8)));
        EXPECT_EQ(1, p->m_pnUpdateCount[0]);
        ASSERT_NE(nullptr, grid.FindRow(id));
        EXPECT_EQ(q.time, grid.FindRow(id)->m_dynamic.m_dwTime);
        EXPECT_EQ(1u, p->m_dwQuoteListFlag);
    }
    // Entered once, however often quoted.
    requesttest::Feed(grid, m_lists.RowUpdates(0, ids, false));
    EXPECT_EQ(static_cast<INT_PTR>(ids.size()), GetQuotedGoods().GetSize());
}

TEST_F(QuoteListTest, EveryGoodsOfTheMarketTravelsInRowsAndValues)
{
    std::vector<uint32_t> ids;
    for (const testkit::MarketGoods& g : m_market.Goods())
        ids.push_back(g.id);
    CDS_GridData grid;
    WriteBody(grid);
    DestroyGoodsTable();
    CDS_DoctorSynGroupData home; // creates the goods
    requesttest::Feed(home, m_lists.RowUpdates(0, ids, true));
    CDS_ValueData value;
    for (uint32_t id : ids)
        value.AddGoods(id);
    WriteBody(value);
    EXPECT_EQ(2, requesttest::Feed(value, m_lists.ValueReply(ids, true)));
    EXPECT_EQ(ids.size(), value.m_arrUpdated.size());
    int nDiffer = 0;
    for (uint32_t id : ids)
    {
        testkit::Quote q;
        ASSERT_TRUE(m_market.GetQuote(id, q));
        const CGoods* p = GetGoodsTable()->GetGoods(id, FALSE);
        ASSERT_NE(nullptr, p) << id;
        if (q.last != p->m_nLast || q.preClose != p->m_nPreClose)
            ADD_FAILURE() << id << " last " << q.last << " got " << p->m_nLast << (++nDiffer, "");
    }
    EXPECT_EQ(0, nDiffer);
}

// The server's ranking puts the goods without a value ("---": suspended, nothing traded) after
// all others in both directions; a change of 0 ("0.00") is a value and stays in its place.
TEST_F(QuoteListTest, RankingsPutGoodsWithoutAValueLast)
{
    std::vector<uint32_t> ids, suspended;
    for (const testkit::MarketGoods& g : m_market.Goods())
    {
        if (GetGoodsMarket(g.id) != MARKET_SH && GetGoodsMarket(g.id) != MARKET_SZ)
            continue;
        ids.push_back(g.id);
        if (g.suspended)
            suspended.push_back(g.id);
    }
    ASSERT_FALSE(suspended.empty());
    struct Case
    {
        int16_t field;
        uint8_t dir;
    };
    for (const Case& c : {Case{FIELD_LAST, 1}, Case{FIELD_LAST, 0xFF}, Case{FIELD_VOLUME, 1},
                          Case{FIELD_VOLUME, 0xFF}})
    {
        const std::vector<uint32_t> sorted = m_lists.Sorted(ids, c.field, c.dir);
        ASSERT_GT(sorted.size(), suspended.size());
        const std::set<uint32_t> tail(sorted.end() - static_cast<std::ptrdiff_t>(suspended.size()),
                                      sorted.end());
        for (uint32_t id : suspended)
            EXPECT_EQ(1u, tail.count(id)) << c.field << " dir " << int(c.dir) << " goods " << id;
    }
    // 涨幅 ascending: the suspended goods' 0.00 stands between the falling and the rising ones.
    const std::vector<uint32_t> byChange = m_lists.Sorted(ids, FIELD_CHANGEPCT, 1);
    EXPECT_EQ(0u, std::set<uint32_t>(byChange.end() - static_cast<std::ptrdiff_t>(suspended.size()),
                                     byChange.end())
                      .count(suspended.front()));
}

// An index's amount is what its members traded: its 金额 reads as their sum, where an amount
// made of the index's points times its volume ran into the largest value a record's amount
// word holds (720576亿).
TEST_F(QuoteListTest, IndexAmountsReadAsTheirMembersAmounts)
{
    At(150500);
    std::vector<uint32_t> indexes;
    for (const testkit::MarketGoods& g : m_market.Goods())
    {
        if (g.cls == testkit::GoodsClass::Index)
        {
            indexes.push_back(g.id);
            Goods(g.id);
        }
    }
    ASSERT_GE(indexes.size(), 8u);
    CDS_ValueData value;
    for (uint32_t id : indexes)
        value.AddGoods(id);
    WriteBody(value);
    requesttest::Feed(value, m_lists.ValueReply(indexes, true));
    ASSERT_EQ(indexes.size(), value.m_arrUpdated.size());
    for (uint32_t id : indexes)
    {
        SCOPED_TRACE(id);
        int64_t amount = 0;
        for (DWORD member : m_market.Members(id))
        {
            testkit::Quote q;
            ASSERT_TRUE(m_market.GetQuote(member, q));
            amount += q.amount;
        }
        ASSERT_GT(amount, 0);
        const CGoods* p = Goods(id);
        EXPECT_EQ(XInt32(amount * p->GetValueUnit()).GetValue(), p->m_xAmount.GetValue());
        CString strText;
        CString strUnit;
        COLORREF clr = 0;
        ASSERT_TRUE(GetFieldText(p, FIELD_AMOUNT, strText, strUnit, clr));
        const double unit = strUnit == "亿" ? 1e8 : strUnit == "万" ? 1e4 : 1;
        EXPECT_NEAR(static_cast<double>(amount), std::atof(strText) * unit, amount * 0.01)
            << strText.GetString() << strUnit.GetString();
    }
}

TEST_F(QuoteListTest, RowUpdatesStopAtAnUnknownGoodsUnlessTheyCreateIt)
{
    const std::vector<uint32_t> ids = Ids(testkit::GoodsClass::AShare, 3);
    Goods(ids[0]);
    Goods(ids[2]); // ids[1] is not in the table
    CDS_GridData grid;
    requesttest::Feed(grid, m_lists.RowUpdates(0, ids, true));
    EXPECT_NE(0, Goods(ids[0])->m_nLast);
    EXPECT_EQ(0, Goods(ids[2])->m_nLast);
    EXPECT_EQ(1, grid.m_arrRows.GetSize());

    DestroyGoodsTable();
    CDS_DoctorSynGroupData home;
    requesttest::Feed(home, m_lists.RowUpdates(0, ids, true));
    EXPECT_EQ(3, home.m_arrRows.GetSize());
    for (uint32_t id : ids)
        EXPECT_NE(0, GetGoodsTable()->GetGoods(id, FALSE)->m_nLast) << id;
}

TEST_F(QuoteListTest, ACutRowUpdateKeepsWhatWasDecoded)
{
    const std::vector<uint32_t> ids = Ids(testkit::GoodsClass::AShare, 2);
    for (uint32_t id : ids)
        Goods(id);
    const std::string whole = m_lists.RowUpdates(0, ids, true);
    const std::string first = m_lists.RowUpdates(0, {ids[0]}, true);
    CDS_GridData grid;
    WriteBody(grid);
    // Cut a few bytes into the second goods' record.
    EXPECT_EQ(2, requesttest::Feed(grid, whole.substr(0, first.size() + 6)));
    EXPECT_NE(0, Goods(ids[0])->m_nLast);
    EXPECT_EQ(0, Goods(ids[1])->m_nLast);
    // Garbage after a good kind byte (five goods announced, the first id cut short) changes
    // nothing it cannot decode: the rows, the goods and the goods table stay as they were.
    const int nLastBefore = Goods(ids[0])->m_nLast;
    const std::vector<int> updatesBefore(Goods(ids[0])->m_pnUpdateCount,
                                         Goods(ids[0])->m_pnUpdateCount + 3);
    const INT_PTR nRows = grid.m_arrRows.GetSize();
    ASSERT_GT(nRows, 0);
    const CGoodsDynamic firstRow = grid.m_arrRows[0];
    const INT_PTR nGoods = GetGoodsTable()->GetCount();
    int nStatus = 0;
    EXPECT_NO_THROW(nStatus = requesttest::Feed(grid, std::string("\x02\x00\x00\x05\x00\xff", 6)));
    EXPECT_EQ(2, nStatus);
    EXPECT_EQ(nRows, grid.m_arrRows.GetSize());
    EXPECT_EQ(firstRow.m_dwGoodsID, grid.m_arrRows[0].m_dwGoodsID);
    EXPECT_EQ(0, std::memcmp(&firstRow.m_dynamic, &grid.m_arrRows[0].m_dynamic,
                             sizeof(firstRow.m_dynamic)));
    EXPECT_EQ(nGoods, GetGoodsTable()->GetCount());
    const CGoods* pAfter = Goods(ids[0]);
    EXPECT_EQ(nLastBefore, pAfter->m_nLast);
    EXPECT_EQ(updatesBefore,
              std::vector<int>(pAfter->m_pnUpdateCount, pAfter->m_pnUpdateCount + 3));
    EXPECT_EQ(0, Goods(ids[1])->m_nLast);
    EXPECT_TRUE(grid.m_arrResult.empty());
    EXPECT_EQ(0, grid.m_nTotal);
}

TEST_F(QuoteListTest, RowUpdatesReorderTheGroup)
{
    std::vector<uint32_t> ids = Ids(testkit::GoodsClass::AShare, 6);
    CDS_GridData grid;
    grid.m_group.m_strCategory = GROUP_CATEGORY_USER;
    grid.m_group.m_strName = "测试";
    grid.m_group.m_nSortField = FIELD_LAST;
    grid.m_group.m_cDirection = -1;
    // Listed in the order of made-up prices: ascending ids get descending prices.
    for (size_t i = 0; i < ids.size(); ++i)
    {
        CGoods* p = Goods(ids[i]);
        p->m_nLast = static_cast<int>(100000 - i);
        ASSERT_GE(grid.m_group.AddGoods(p), 0);
    }
    requesttest::Feed(grid, m_lists.RowUpdates(0, ids, true));
    std::vector<int> lasts;
    for (int i = 0; i < grid.m_group.GetGoodsCount(); ++i)
        lasts.push_back(grid.m_group.GetGoodsAt(i)->m_nLast);
    EXPECT_EQ(6u, lasts.size());
    EXPECT_TRUE(std::is_sorted(lasts.rbegin(), lasts.rend()));
    // A goods outside the group is not added by its update.
    const uint32_t other = Ids(testkit::GoodsClass::AShare, 7)[6];
    Goods(other);
    requesttest::Feed(grid, m_lists.RowUpdates(0, {other}, true));
    EXPECT_EQ(6, grid.m_group.GetGoodsCount());
}

// ---- Multi-grid -----------------------------------------------------------------------------

std::vector<CMultiGridCellSpec> Specs(std::initializer_list<short> fields)
{
    std::vector<CMultiGridCellSpec> v;
    for (short f : fields)
        v.push_back({"cell", f, 0xFF});
    return v;
}

TEST_F(QuoteListTest, MultiGridCellsAndBody)
{
    CDS_MultiGridData multi;
    BOOL bWritten = TRUE;
    EXPECT_EQ("", WriteBody(multi, &bWritten)); // no cells: nothing sent
    EXPECT_FALSE(bWritten);
    EXPECT_FALSE(multi.SetCells(2, 3, Specs({1, 2, 3, 4, 5})));
    EXPECT_TRUE(multi.m_arrCell.empty());
    EXPECT_FALSE(multi.SetCells(0, 3, {}));
    ASSERT_TRUE(multi.SetCells(2, 3, Specs({4, 5, -140, 500, 501, 10})));
    multi.m_group.m_dwGroupID = 0;
    multi.m_group.m_strCategory = GROUP_CATEGORY_SYSTEM;
    multi.m_group.m_strName = "上证A股";
    CBuffer in = Reader(WriteBody(multi));
    EXPECT_EQ(1, in.ReadWord());
    EXPECT_EQ(0xFF, in.ReadByte());
    EXPECT_EQ(0, in.ReadInt());
    EXPECT_EQ(CString(GROUP_CATEGORY_SYSTEM), in.ReadString());
    EXPECT_EQ(CString("上证A股"), in.ReadString());
    ASSERT_EQ(6, in.ReadByte());
    for (short f : {4, 5, -140, 500, 501, 10})
    {
        EXPECT_EQ(f, in.ReadShort());
        EXPECT_EQ(0xFF, in.ReadByte());
    }
    EXPECT_EQ(0u, in.GetBufferLen());
}

TEST_F(QuoteListTest, MultiGridCellsOfASystemGroupShowItsBoardsBeforeTheAnswer)
{
    // The industry boards are found by the system block's mask, which every cell keeps.
    const DWORD dwMask = GetSystemBlockMask("行业板块");
    ASSERT_NE(0u, dwMask);
    for (DWORD id : {2002003u, 2002001u, 2002002u})
        Goods(id)->m_dwCategory = dwMask;
    Goods(600000)->m_dwCategory = 0;
    CGroup group;
    group.m_strCategory = GROUP_CATEGORY_SYSTEM;
    group.m_strName = "行业板块";
    group.m_dwMask = dwMask;
    CDS_MultiGridData multi;
    ASSERT_TRUE(multi.SetCells(2, 1, Specs({-165, -165})));
    multi.SetGroup(group, 3);
    multi.FillFromGroup();
    for (const CMultiGridCell& cell : multi.m_arrCell)
    {
        EXPECT_EQ(3, cell.m_nRowsAsked);
        EXPECT_EQ(dwMask, cell.m_group.m_dwMask);
        ASSERT_EQ(3, cell.m_nRows);
        EXPECT_EQ((std::vector<DWORD>{2002001, 2002002, 2002003}),
                  std::vector<DWORD>(cell.m_pdwGoodsID, cell.m_pdwGoodsID + 3));
    }
}

// A ranking reply: per cell the rows (id, name, previous close, last, value by the field).
std::string Ranking(WORD sequence, int cells, const std::vector<std::vector<uint32_t>>& rows,
                    const std::vector<short>& fields, BYTE kind = 1)
{
    CBuffer out;
    out.WriteChar(kind);
    out.WriteShort(sequence);
    out.WriteChar(cells);
    for (size_t c = 0; c < rows.size(); ++c)
    {
        out.WriteChar(static_cast<int>(rows[c].size()));
        for (uint32_t id : rows[c])
        {
            out.WriteInt(static_cast<INT32>(id));
            if (kind == 1)
            {
                out.Write("名字\0\0\0\0", 8);
                out.WriteInt(10000);
            }
            out.WriteInt(static_cast<INT32>(id % 1000 * 10));
            const int form = GetMultiGridValueForm(fields[c]);
            if (form == 1)
                out.WriteInt(static_cast<INT32>(id % 1000));
            else if (form == 2)
                out.WriteXInt(XInt32(-static_cast<INT64>(id)));
        }
    }
    return std::string(reinterpret_cast<const char*>(out.GetBuffer()), out.GetBufferLen());
}

TEST_F(QuoteListTest, MultiGridRepliesMatchTheCellsAndKeepTenRows)
{
    CDS_MultiGridData multi;
    const std::vector<short> fields = {4, 5, -140, 500, 501, 10};
    ASSERT_TRUE(multi.SetCells(2, 3, Specs({4, 5, -140, 500, 501, 10})));
    WriteBody(multi); // sequence 1
    multi.m_nSelCell = 3;
    multi.m_nSelRow = 9;
    std::vector<std::vector<uint32_t>> rows(6);
    for (int c = 0; c < 6; ++c)
        for (uint32_t i = 0; i < static_cast<uint32_t>(c == 0 ? 12 : 3); ++i)
            rows[c].push_back(MakeGoodsID(MARKET_SH, 600000 + 100 * c + i));

    // Five cells announced for six, or an earlier sequence: dropped whole.
    requesttest::Feed(multi, Ranking(1, 5, rows, fields));
    requesttest::Feed(multi, Ranking(0, 6, rows, fields));
    for (const CMultiGridCell& cell : multi.m_arrCell)
        EXPECT_EQ(0, cell.m_nRows);

    requesttest::Feed(multi, Ranking(1, 6, rows, fields));
    EXPECT_EQ(10, multi.m_arrCell[0].m_nRows); // twelve sent, ten kept
    EXPECT_EQ(600009u, multi.m_arrCell[0].m_pdwGoodsID[9]);
    EXPECT_EQ(9, multi.m_arrCell[0].m_pnValue[9]);       // -499..499: an i32
    EXPECT_EQ(0, multi.m_arrCell[2].m_pnValue[0]);       // -140: no value
    EXPECT_EQ(-600300, multi.m_arrCell[3].m_pnValue[0]); // 500: an XInt32
    EXPECT_EQ(3, multi.m_arrCell[1].m_nRows);            // the next cell read in step
    EXPECT_EQ(2, multi.m_nSelRow); // the selection moved onto the last row of its cell
    CGoods* p = GetGoodsTable()->GetGoods(600001, FALSE);
    ASSERT_NE(nullptr, p);
    EXPECT_EQ(10000, p->m_nPreClose);
    EXPECT_EQ(10, p->m_nLast);
    EXPECT_EQ(600000u * 0 + 600300u, multi.m_arrCell[3].m_pdwGoodsID[0]);

    // Value updates change the rows of their goods only.
    std::vector<std::vector<uint32_t>> updates(6);
    updates[0] = {600001, 600999};
    requesttest::Feed(multi, Ranking(1, 6, updates, fields, 2));
    EXPECT_EQ(1, multi.m_arrCell[0].m_pnValue[1]);
    EXPECT_EQ(10, multi.m_arrCell[0].m_nRows);
    EXPECT_EQ(9990, GetGoodsTable()->GetGoods(600999, FALSE)->m_nLast);
    EXPECT_EQ(2, multi.GetStatus());
    EXPECT_EQ(600402, multi.GetMaxAbsValue()); // the XInt32 values of the fifth cell
}

// ---- Related groups -------------------------------------------------------------------------

TEST_F(QuoteListTest, RelatedGroupsBodyAndBlocks)
{
    CDS_GroupRelateData related;
    related.m_dwGoodsID = 600000;
    for (short f : {0, 5, 12, 30})
        related.m_arrField.Add(CGroupField{f});
    CBuffer in = Reader(WriteBody(related));
    EXPECT_EQ(1, in.ReadWord());
    EXPECT_EQ(600000, in.ReadInt());
    ASSERT_EQ(10, in.ReadWord());
    std::vector<int> sent;
    for (int i = 0; i < 10; ++i)
        sent.push_back(in.ReadWord());
    EXPECT_EQ((std::vector<int>{0, 5, 12, 10, 22, 23, 1001, 1002, 1003, 1004}), sent);
    EXPECT_EQ(0u, in.GetBufferLen());

    CDS_GroupRelateData block;
    block.m_dwGoodsID = MakeGoodsID(MARKET_BLOCK, 2001);
    BOOL bWritten = TRUE;
    EXPECT_EQ("", WriteBody(block, &bWritten));
    EXPECT_FALSE(bWritten);
    EXPECT_EQ(5, block.GetStatus());
}

// The statistics of a share's blocks through the program's reader: amount and volume, which the
// program keeps multiplied by 10000, come out as the members' sums in yuan and hands, the
// change as the board's own, the counts as its members'.
TEST_F(QuoteListTest, RelatedBlocksCarryTheirMembersFigures)
{
    At(120000);
    const uint32_t share = Ids(testkit::GoodsClass::AShare, 1)[0];
    CDS_GroupRelateData related;
    related.m_dwGoodsID = share;
    for (short f : {11, 15, 16, 17})
        related.m_arrField.Add(CGroupField{f});
    CBuffer in = Reader(WriteBody(related));
    const uint16_t sequence = in.ReadWord();
    in.ReadInt();
    std::vector<short> fields;
    for (int i = in.ReadWord(); i > 0; --i)
    {
        const short f = in.ReadShort();
        if (f >= 0 && f < GROUP_STAT_COUNT)
            fields.push_back(f);
    }
    requesttest::Feed(related, m_lists.GroupRelateReply(sequence, share, fields));
    const std::vector<DWORD> blocks = m_market.BlocksOf(share);
    ASSERT_FALSE(blocks.empty());
    for (DWORD code : blocks)
    {
        SCOPED_TRACE(code);
        const CGroup* group = FindBlockGroup(code);
        ASSERT_NE(nullptr, group);
        int64_t amount = 0;
        int64_t hands = 0;
        int traded = 0;
        int up = 0;
        int down = 0;
        for (DWORD id : m_market.BlockMembers(code))
        {
            testkit::Quote q;
            ASSERT_TRUE(m_market.GetQuote(id, q));
            amount += q.amount;
            hands += q.volume / m_market.Find(id)->volumeUnit;
            if (q.last == 0)
                continue;
            ++traded;
            up += q.last > q.preClose;
            down += q.last < q.preClose;
        }
        EXPECT_NEAR(static_cast<double>(amount), group->GetStatValue(22).GetValue(), 5000);
        EXPECT_NEAR(static_cast<double>(hands), group->GetStatValue(23).GetValue(), 5000);
        EXPECT_EQ(traded, group->GetStatValue(11).GetValue());
        EXPECT_EQ(up, group->GetStatValue(16).GetValue());
        EXPECT_EQ(down, group->GetStatValue(17).GetValue());
        EXPECT_EQ(traded - up - down, group->GetStatValue(15).GetValue());
        testkit::Quote board;
        ASSERT_TRUE(m_market.GetQuote(MakeGoodsID(MARKET_BLOCK, code), board));
        EXPECT_EQ((static_cast<int64_t>(board.last) - board.preClose) * 10000 / board.preClose,
                  group->GetStatValue(10).GetValue());
    }
}

TEST_F(QuoteListTest, RelatedGroupsRepliesOfAnotherSendOrFieldListAreDropped)
{
    CDS_GroupRelateData related;
    related.m_dwGoodsID = 600000;
    WriteBody(related); // sequence 1, four fields
    // Sequence 1 with three fields, and sequence 0 with four: nothing is read.
    requesttest::Feed(related, BodyWriter().I16(1).U8(1).I16(3).I16(1).I16(1).Data());
    requesttest::Feed(related, BodyWriter().I16(0).U8(1).I16(4).I16(1).I16(1).Data());
    EXPECT_EQ(0, related.m_nTotal);
    requesttest::Feed(related, BodyWriter().I16(1).U8(1).I16(4).I16(7).I16(0).Data());
    EXPECT_EQ(7, related.m_nTotal);
}

// ---- Value data -----------------------------------------------------------------------------

TEST_F(QuoteListTest, ValueDataBody)
{
    CDS_ValueData value;
    value.AddGoods(600000);
    value.AddGoods(1);
    value.AddGoods(600000);
    CBuffer in = Reader(WriteBody(value));
    EXPECT_EQ(2, in.ReadWord());
    EXPECT_EQ(600000, in.ReadInt());
    EXPECT_EQ(1, in.ReadInt());
    EXPECT_EQ(0u, in.GetBufferLen());
    ASSERT_EQ(2u, value.m_arrRows.size());
    EXPECT_EQ(1u, value.m_arrRows[1].m_dwGoodsID);

    value.ClearGoods();
    in = Reader(WriteBody(value));
    EXPECT_EQ(0, in.ReadWord());
    EXPECT_EQ(0u, in.GetBufferLen());
    EXPECT_TRUE(value.m_arrRows.empty());
    EXPECT_EQ(2, value.GetStatus());
}

TEST_F(QuoteListTest, ValueRepliesDecodeTheAskedGoodsAndStopAtOthers)
{
    const std::vector<uint32_t> shares = Ids(testkit::GoodsClass::AShare, 3);
    CDS_ValueData value;
    value.AddGoods(shares[0]);
    value.AddGoods(shares[1]);
    WriteBody(value);

    // Flags 0 only record the id.
    EXPECT_EQ(2, requesttest::Feed(value, BodyWriter().I16(1).I32(shares[0]).U8(0).Data()));
    EXPECT_EQ(std::vector<DWORD>{shares[0]}, value.m_arrUpdated);
    EXPECT_EQ(0, Goods(shares[0])->m_nLast);

    // An asked goods, then one that was not asked for: the first stays applied, status 3.
    const std::string body = m_lists.ValueReply({shares[0], shares[2], shares[1]}, true);
    EXPECT_EQ(3, requesttest::Feed(value, body));
    testkit::Quote q;
    ASSERT_TRUE(m_market.GetQuote(shares[0], q));
    EXPECT_EQ(q.last, Goods(shares[0])->m_nLast);
    EXPECT_EQ(q.last, value.m_arrRows[0].m_dynamic.m_nLast * Goods(shares[0])->GetPriceFactor());
    EXPECT_EQ(0, Goods(shares[1])->m_nLast);
    EXPECT_EQ((std::vector<DWORD>{shares[0], shares[2]}), value.m_arrUpdated);
    EXPECT_EQ(1u, Goods(shares[0])->m_dwQuoteListFlag);
    EXPECT_EQ(1, Goods(shares[0])->m_pnUpdateCount[2]);
}

// A value request whose reader meets a code at one entry, as if the buffer threw it there.
class CThrowingValueData : public CDS_ValueData
{
public:
    int m_nThrowAt = 1;
    int m_nCode = 0;
    int m_nEntries = 0;

protected:
    BOOL ReadEntry(CBuffer& buffer, CGoods* pGoods, BOOL& bQuoted) override
    {
        if (m_nEntries++ == m_nThrowAt)
            throw m_nCode;
        return CDS_ValueData::ReadEntry(buffer, pGoods, bQuoted);
    }
};

// Whether another thread can take the goods' lock now.
bool LockIsFree(CGoods* pGoods)
{
    bool bFree = false;
    std::thread other(
        [&]
        {
            bFree = TryEnterCriticalSection(&pGoods->m_lock.m_sect) != FALSE;
            if (bFree)
                LeaveCriticalSection(&pGoods->m_lock.m_sect);
        });
    other.join();
    return bFree;
}

TEST_F(QuoteListTest, ValueRepliesEndAtAShortRecordAndPassOtherCodesOn)
{
    const std::vector<uint32_t> shares = Ids(testkit::GoodsClass::AShare, 2);
    const std::string body = m_lists.ValueReply({shares[0], shares[1]}, true);
    testkit::Quote q;
    ASSERT_TRUE(m_market.GetQuote(shares[0], q));
    struct Case
    {
        int nCode;
        bool bPassedOn;
    };
    const Case cases[] = {{CBuffer::ErrPastEnd, false},
                          {CBuffer::ErrBadLength, false},
                          {CBitStream::ErrNoCode, true},
                          {7, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.nCode);
        DestroyGoodsTable();
        CThrowingValueData value;
        value.m_nCode = c.nCode;
        value.AddGoods(shares[0]);
        value.AddGoods(shares[1]);
        WriteBody(value);
        CBuffer in = Reader(body);
        const BYTE head[16] = {};
        if (c.bPassedOn)
        {
            int nThrown = 0;
            try
            {
                value.ReadReply(head, in);
            }
            catch (int nCode)
            {
                nThrown = nCode;
            }
            EXPECT_EQ(c.nCode, nThrown);
        }
        else
        {
            EXPECT_EQ(2, value.ReadReply(head, in));
        }
        // Either way the entry before stays applied and the goods' lock is given back.
        EXPECT_EQ(q.last, Goods(shares[0])->m_nLast);
        EXPECT_EQ(0, Goods(shares[1])->m_nLast);
        EXPECT_EQ((std::vector<DWORD>{shares[0], shares[1]}), value.m_arrUpdated);
        EXPECT_TRUE(LockIsFree(Goods(shares[1])));
    }
}

// The head of an index's value entry (slow fields and record), up to the breadth flag.
std::string IndexEntryHead(QuoteListService& lists, uint32_t id, std::string& breadth)
{
    std::string whole = lists.ValueReply({id}, true);
    // The service ends an index's record with flag 1, k = 0 and six counts.
    breadth = whole.substr(whole.size() - 14);
    return whole.substr(0, whole.size() - 14);
}

TEST_F(QuoteListTest, BreadthCountsAreCheckedAgainstTheReply)
{
    const uint32_t index = MakeGoodsID(MARKET_SH, 1);
    CDS_ValueData value;
    value.AddGoods(index);
    WriteBody(value);
    std::string breadth;
    const std::string head = IndexEntryHead(m_lists, index, breadth);
    ASSERT_EQ(1, breadth[0]);
    ASSERT_EQ(0, breadth[1]);

    // k = 0: exactly the six counts follow; a byte after them belongs to nobody.
    CBuffer in = Reader(head + breadth + "X");
    const BYTE h[16] = {};
    value.ReadReply(h, in);
    EXPECT_EQ(1u, in.GetBufferLen());
    CIndex* pIndex = Goods(index)->GetIndexData();
    EXPECT_EQ(0, pIndex->m_cBreadthCount);
    const WORD rising = static_cast<BYTE>(breadth[2]) | static_cast<BYTE>(breadth[3]) << 8;
    EXPECT_EQ(rising, pIndex->m_pwCounts[0]);
    EXPECT_GT(pIndex->m_pwCounts[0] + pIndex->m_pwCounts[2], 0);

    // k = 12 with all its bytes: ten values kept, two read past, the counts after them.
    BodyWriter twelve;
    twelve.U8(1).U8(12);
    for (int i = 1; i <= 12; ++i)
        twelve.I32(i);
    for (int i = 1; i <= 6; ++i)
        twelve.I16(static_cast<int16_t>(100 + i));
    requesttest::Feed(value, head + twelve.Data());
    EXPECT_EQ(10, pIndex->m_cBreadthCount);
    EXPECT_EQ(10u, pIndex->m_pdwBreadth[9]);
    EXPECT_EQ(101, pIndex->m_pwCounts[0]);
    EXPECT_EQ(106, pIndex->m_pwCounts[5]);

    // k = 200 in a reply far shorter: nothing is read past the reply, nothing changes.
    BodyWriter big;
    big.U8(1).U8(200).I32(77).I32(78);
    EXPECT_EQ(2, requesttest::Feed(value, head + big.Data()));
    EXPECT_EQ(10, pIndex->m_cBreadthCount);
    EXPECT_EQ(1u, pIndex->m_pdwBreadth[0]);
    EXPECT_EQ(101, pIndex->m_pwCounts[0]);
}

// ---- Value-data service ---------------------------------------------------------------------

// A connection that only collects what is handed to it.
class FakeNetwork : public testkit::CollectingNetwork
{
public:
    std::vector<DWORD> LastIds() const
    {
        return static_cast<CDS_ValueData*>(sent.back())->m_arrGoodsID;
    }
};

class Recorder : public IValueDataCallback
{
public:
    explicit Recorder(std::vector<std::string>* pLog, std::string name)
        : m_pLog(pLog), m_name(std::move(name))
    {
    }
    void OnValueDataChanged(DWORD dwGoodsID) override
    {
        m_pLog->push_back(m_name + ":" + std::to_string(dwGoodsID));
        if (onCall)
            onCall();
    }
    std::function<void()> onCall;

private:
    std::vector<std::string>* m_pLog;
    std::string m_name;
};

void Notify(CValueDataManager& manager, std::vector<DWORD> updated)
{
    CDS_ValueData* p = manager.GetRequest();
    ASSERT_NE(nullptr, p);
    p->m_arrUpdated = std::move(updated);
    p->NotifyDataListener();
}

TEST_F(QuoteListTest, OneRequestServesEveryCallbackOfAGoods)
{
    FakeNetwork net;
    CValueDataManager& manager = CValueDataManager::GetInstance();
    manager.SetNetwork(&net);
    std::vector<std::string> log;
    Recorder a(&log, "a"), b(&log, "b");
    manager.AddCallback(600000, &a);
    manager.AddCallback(600000, &b);
    manager.AddCallback(600000, &b); // twice: called once
    ASSERT_EQ(1u, net.sent.size());
    EXPECT_EQ(std::vector<DWORD>{600000}, net.LastIds());
    EXPECT_EQ(1, net.sent.back()->GetStatus());

    Notify(manager, {600000, 1, 600000});
    EXPECT_EQ((std::vector<std::string>{"b:600000", "a:600000", "b:600000", "a:600000"}), log);

    // Removing one of the two sends a new request that still lists the goods.
    CNetworkData* first = net.sent.back();
    manager.RemoveGoodsCallback(600000, &a);
    ASSERT_EQ(2u, net.sent.size());
    EXPECT_EQ(4, first->GetStatus());
    EXPECT_EQ(std::vector<DWORD>{600000}, net.LastIds());

    // The same network keeps the request; another cancels it.
    manager.SetNetwork(&net);
    EXPECT_NE(nullptr, manager.GetRequest());
    FakeNetwork other;
    manager.SetNetwork(&other);
    EXPECT_EQ(nullptr, manager.GetRequest());
    EXPECT_EQ(4, net.sent.back()->GetStatus());
    manager.SetNetwork(nullptr);
}

TEST_F(QuoteListTest, TheLastRemovalCancelsAndAnUnconnectedServiceOnlyCollects)
{
    FakeNetwork net;
    net.state = WQC_STATE_CONNECTING;
    CValueDataManager& manager = CValueDataManager::GetInstance();
    manager.SetNetwork(&net);
    std::vector<std::string> log;
    Recorder a(&log, "a");
    manager.AddCallback(600000, &a);
    EXPECT_TRUE(net.sent.empty());
    net.state = WQC_STATE_CONNECTED;
    manager.AddCallback(1, &a);
    ASSERT_EQ(1u, net.sent.size());
    EXPECT_EQ((std::vector<DWORD>{600000, 1}), net.LastIds());

    manager.RemoveGoodsCallback(600000, &a);
    ASSERT_EQ(2u, net.sent.size());
    EXPECT_EQ(std::vector<DWORD>{1}, net.LastIds());
    manager.RemoveCallback(&a);
    EXPECT_EQ(2u, net.sent.size()); // nothing left to ask for
    EXPECT_EQ(4, net.sent.back()->GetStatus());
    EXPECT_EQ(nullptr, manager.GetRequest());
    EXPECT_EQ(0, manager.GetEntryCount());
    manager.SetNetwork(nullptr);
}

TEST_F(QuoteListTest, ACallbackIsNeverCalledAfterItLeftOrWasDestroyed)
{
    FakeNetwork net;
    CValueDataManager& manager = CValueDataManager::GetInstance();
    manager.SetNetwork(&net);
    std::vector<std::string> log;
    Recorder keeper(&log, "keeper");
    auto* doomed = new Recorder(&log, "doomed");
    Recorder killer(&log, "killer");
    manager.AddCallback(600000, doomed);
    manager.AddCallback(600000, &keeper);
    manager.AddCallback(600000, &killer);
    // The last registered is called first; it destroys another callback, which must not be
    // called afterwards.
    killer.onCall = [&]
    {
        delete doomed;
        doomed = nullptr;
    };
    Notify(manager, {600000});
    EXPECT_EQ((std::vector<std::string>{"killer:600000", "keeper:600000"}), log);
    EXPECT_FALSE(manager.IsRegistered(600000, doomed));

    // A destroyed callback left by itself: its goods stay asked for the others.
    log.clear();
    {
        Recorder brief(&log, "brief");
        manager.AddCallback(1, &brief);
        EXPECT_EQ((std::vector<DWORD>{600000, 1}), net.LastIds());
    }
    EXPECT_EQ(std::vector<DWORD>{600000}, net.LastIds());
    killer.onCall = nullptr;
    Notify(manager, {1, 600000});
    EXPECT_EQ((std::vector<std::string>{"killer:600000", "keeper:600000"}), log);
    manager.Clear();
    manager.SetNetwork(nullptr);
}

// A push names the goods in the order the service listed them, which the service follows to
// find each goods' callbacks; callbacks that take goods out of the service (ahead of the one
// being called, or behind it) or add goods while a push is told must not make it call the wrong
// callbacks, skip one that stays, or call one that left.
TEST_F(QuoteListTest, APushInRequestOrderFindsItsCallbacksAsEntriesComeAndGo)
{
    FakeNetwork net;
    CValueDataManager& manager = CValueDataManager::GetInstance();
    manager.SetNetwork(&net);
    std::vector<std::string> log;
    std::vector<std::unique_ptr<Recorder>> recorders;
    for (DWORD id = 1; id <= 6; ++id)
    {
        recorders.push_back(std::make_unique<Recorder>(&log, std::to_string(id)));
        manager.AddCallback(id, recorders.back().get());
    }
    ASSERT_EQ((std::vector<DWORD>{1, 2, 3, 4, 5, 6}), net.LastIds());
    Recorder late(&log, "late");

    // In order, out of order, and with an id the service does not know.
    Notify(manager, {1, 2, 3, 4, 5, 6});
    EXPECT_EQ((std::vector<std::string>{"1:1", "2:2", "3:3", "4:4", "5:5", "6:6"}), log);
    log.clear();
    Notify(manager, {6, 2, 9, 3, 1});
    EXPECT_EQ((std::vector<std::string>{"6:6", "2:2", "3:3", "1:1"}), log);

    // Goods 2 takes goods 1 (already told) and goods 4 (still to come) out, and adds goods 7.
    log.clear();
    recorders[1]->onCall = [&]
    {
        manager.RemoveGoodsCallback(1, recorders[0].get());
        manager.RemoveGoodsCallback(4, recorders[3].get());
        manager.AddCallback(7, &late);
    };
    Notify(manager, {1, 2, 3, 4, 5, 6, 7});
    EXPECT_EQ((std::vector<std::string>{"1:1", "2:2", "3:3", "5:5", "6:6", "late:7"}), log);
    EXPECT_EQ((std::vector<DWORD>{2, 3, 5, 6, 7}), net.LastIds());
    recorders[1]->onCall = nullptr;
    log.clear();
    Notify(manager, {2, 3, 5, 6, 7});
    EXPECT_EQ((std::vector<std::string>{"2:2", "3:3", "5:5", "6:6", "late:7"}), log);
    manager.Clear();
    manager.SetNetwork(nullptr);
}

// Between pushes and while one is told, registrations change the ways a window's can: a second
// callback for a goods and one taken out again, a goods' only callback swapped for another, a
// callback destroyed. Each push calls exactly the callbacks registered when their goods comes,
// once each, as a push told before any change does.
TEST_F(QuoteListTest, APushCallsTheCallbacksRegisteredWhenItsGoodsComes)
{
    FakeNetwork net;
    CValueDataManager& manager = CValueDataManager::GetInstance();
    manager.SetNetwork(&net);
    std::vector<std::string> log;
    std::vector<std::unique_ptr<Recorder>> recorders;
    for (DWORD id = 1; id <= 5; ++id)
    {
        recorders.push_back(std::make_unique<Recorder>(&log, std::to_string(id)));
        manager.AddCallback(id, recorders.back().get());
    }
    Recorder second(&log, "second"), swapped(&log, "swapped");
    const std::vector<DWORD> all = {1, 2, 3, 4, 5};
    struct Step
    {
        const char* what;
        std::function<void()> change; // between the pushes
        std::vector<DWORD> push;
        std::vector<std::string> told;
    };
    const std::vector<Step> steps = {
        {"as registered", [] {}, all, {"1:1", "2:2", "3:3", "4:4", "5:5"}},
        {"a second callback for goods 2 (the later one first)",
         [&] { manager.AddCallback(2, &second); },
         all,
         {"1:1", "second:2", "2:2", "3:3", "4:4", "5:5"}},
        {"goods 2's first callback out again",
         [&] { manager.RemoveGoodsCallback(2, recorders[1].get()); },
         all,
         {"1:1", "second:2", "3:3", "4:4", "5:5"}},
        {"goods 3's only callback swapped (goods 3 listed last now)",
         [&]
         {
             manager.RemoveGoodsCallback(3, recorders[2].get());
             manager.AddCallback(3, &swapped);
         },
         {1, 2, 4, 5, 3},
         {"1:1", "second:2", "4:4", "5:5", "swapped:3"}},
        {"goods 5's callback destroyed",
         [&] { recorders[4].reset(); },
         {1, 2, 4, 3},
         {"1:1", "second:2", "4:4", "swapped:3"}},
        {"told twice without a change",
         [] {},
         {1, 2, 4, 3},
         {"1:1", "second:2", "4:4", "swapped:3"}},
    };
    for (const Step& step : steps)
    {
        step.change();
        log.clear();
        Notify(manager, step.push);
        EXPECT_EQ(step.told, log) << step.what;
    }

    // While a push is told: goods 1's callback gives goods 4 a second callback and swaps goods
    // 3's, both still to come; the swapped one is not called, the new ones are.
    Recorder added(&log, "added"), swappedAgain(&log, "again");
    recorders[0]->onCall = [&]
    {
        manager.AddCallback(4, &added);
        manager.RemoveGoodsCallback(3, &swapped);
        manager.AddCallback(3, &swappedAgain);
        recorders[0]->onCall = nullptr;
    };
    log.clear();
    Notify(manager, {1, 2, 4, 3});
    EXPECT_EQ((std::vector<std::string>{"1:1", "second:2", "added:4", "4:4", "again:3"}), log);
    log.clear();
    Notify(manager, {1, 2, 4, 3});
    EXPECT_EQ((std::vector<std::string>{"1:1", "second:2", "added:4", "4:4", "again:3"}), log);

    // Pushes of a few goods after a change, then a push of all of them.
    Recorder many(&log, "many");
    for (DWORD id = 11; id <= 50; ++id)
        manager.AddCallback(id, &many);
    manager.AddCallback(4, &second);
    log.clear();
    Notify(manager, {4});
    EXPECT_EQ((std::vector<std::string>{"second:4", "added:4", "4:4"}), log);
    manager.RemoveGoodsCallback(12, &many);
    log.clear();
    Notify(manager, {11, 12, 13});
    EXPECT_EQ((std::vector<std::string>{"many:11", "many:13"}), log);
    std::vector<DWORD> push = {1, 2, 4, 3, 11};
    std::vector<std::string> told = {"1:1", "second:2", "second:4", "added:4",
                                     "4:4", "again:3",  "many:11"};
    for (DWORD id = 13; id <= 50; ++id)
    {
        push.push_back(id);
        told.push_back("many:" + std::to_string(id));
    }
    for (int i = 0; i < 2; ++i)
    {
        log.clear();
        Notify(manager, push);
        EXPECT_EQ(told, log) << i;
    }
    manager.Clear();
    manager.SetNetwork(nullptr);
}

// ---- Against the test server ----------------------------------------------------------------

class QuoteListServerTest : public QuoteListTest
{
protected:
    requesttest::ServerLink link;
    Market market{1, kDate};
    QuoteListService lists{link.server, market};

    // The server's thread answers from the market and the list service: stop it before they go,
    // or a request still in flight when a wait failed reads them after they are freed.
    void TearDown() override
    {
        if (link.net)
            INetwork::ReleaseNetwork(&link.net);
        wqc::PumpEvents();
        link.server.Stop();
    }

    // Pumps until the predicate holds.
    static bool Until(const std::function<bool()>& done) { return wqc::PumpUntil(done, 5000); }
};

TEST_F(QuoteListServerTest, GridPageAndPushedRows)
{
    ASSERT_TRUE(link.Connected());
    auto* grid = new CDS_GridData;
    grid->AddRef();
    grid->m_cSendGoodsSet = 1;
    grid->m_group.m_dwGroupID = 2001;
    grid->m_nSortField = FIELD_LAST;
    grid->m_cDirection = 0xFF;
    grid->m_nRows = 5;
    grid->m_nStart = 1;
    link.net->Send(grid);
    ASSERT_TRUE(
        Until([&] { return grid->m_arrResult.size() == 5 && grid->m_arrRows.GetSize() == 5; }));

    std::vector<uint32_t> members;
    for (DWORD id : market.BlockMembers(2001))
        members.push_back(id);
    const std::vector<uint32_t> sorted = lists.Sorted(members, FIELD_LAST, 0xFF);
    ASSERT_GE(sorted.size(), 6u);
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(sorted[i + 1], grid->m_arrResult[i]->GetID()) << i;
    EXPECT_EQ(static_cast<short>(sorted.size()), grid->m_nTotal);
    EXPECT_EQ(1, grid->m_nFirst);
    for (CGoods* p : grid->m_arrResult)
    {
        testkit::Quote q;
        ASSERT_TRUE(market.GetQuote(p->GetID(), q));
        EXPECT_EQ(q.last, p->m_nLast) << p->GetID();
    }

    // Later the server pushes the rows that changed.
    At(103000);
    const int before = grid->m_arrResult.front()->m_pnUpdateCount[1];
    EXPECT_EQ(1, lists.PushGrids());
    ASSERT_TRUE(Until([&] { return grid->m_arrResult.front()->m_pnUpdateCount[1] > before; }));
    testkit::Quote q;
    ASSERT_TRUE(market.GetQuote(grid->m_arrResult.front()->GetID(), q));
    EXPECT_EQ(q.last, grid->m_arrResult.front()->m_nLast);
    EXPECT_EQ(q.time, grid->FindRow(q.id)->m_dynamic.m_dwTime);

    grid->SetStatus(4);
    grid->Release();
}

// A ranking follows the market: once prices moved the goods across the page, the next push
// sends the page again in the new order, and the rows of the goods new on it.
TEST_F(QuoteListServerTest, GridPushReRanksThePage)
{
    ASSERT_TRUE(link.Connected());
    At(93500);
    auto* grid = new CDS_GridData;
    grid->AddRef();
    grid->m_cSendGoodsSet = 1;
    grid->m_group.m_dwGroupID = 2001;
    grid->m_nSortField = FIELD_CHANGEPCT;
    grid->m_cDirection = 0xFF;
    grid->m_nRows = 6;
    link.net->Send(grid);
    ASSERT_TRUE(Until([&] { return grid->m_arrResult.size() == 6; }));

    std::vector<uint32_t> members;
    for (DWORD id : market.BlockMembers(2001))
        members.push_back(id);
    std::vector<uint32_t> before;
    for (CGoods* p : grid->m_arrResult)
        before.push_back(p->GetID());

    At(143000);
    std::vector<uint32_t> top = lists.Sorted(members, FIELD_CHANGEPCT, 0xFF);
    top.resize(6);
    ASSERT_NE(before, top) << "the market did not move the ranking";
    EXPECT_EQ(1, lists.PushGrids());
    std::vector<uint32_t> after;
    ASSERT_TRUE(Until(
        [&]
        {
            after.clear();
            for (CGoods* p : grid->m_arrResult)
                after.push_back(p->GetID());
            return after == top;
        }));
    // The goods new on the page came with their names and prices.
    for (CGoods* p : grid->m_arrResult)
    {
        testkit::Quote q;
        ASSERT_TRUE(market.GetQuote(p->GetID(), q));
        EXPECT_TRUE(Until([&] { return p->m_nLast == q.last; })) << p->GetID();
        EXPECT_NE('\0', p->m_szName[0]) << p->GetID();
    }
    // An unchanged order sends no page again.
    const std::vector<CGoods*> kept = grid->m_arrResult;
    EXPECT_EQ(1, lists.PushGrids());
    wqc::PumpEvents();
    EXPECT_EQ(kept, grid->m_arrResult);

    grid->SetStatus(4);
    grid->Release();
}

// The main-force list: the server ranks all A shares by today's main-force net buying, largest
// first and the goods without any last; the rows carry the order flow, so the list shows the
// figures it is ranked by, and the ranking follows the market through the day.
TEST_F(QuoteListServerTest, TheMainForceListRanksByTheNetBuyingAsTheMarketMoves)
{
    ASSERT_TRUE(link.Connected());
    At(100000);
    auto* grid = new CDS_GridData;
    grid->AddRef();
    grid->m_cSendGoodsSet = 1;
    grid->m_group.m_dwGroupID = GetGroupIdByName("A股板块");
    ASSERT_NE(0u, grid->m_group.m_dwGroupID);
    grid->m_nSortField = FIELD_MAINNET;
    grid->m_cDirection = 0xFF;
    grid->m_nRows = 12;
    link.net->Send(grid);
    ASSERT_TRUE(Until([&] { return grid->m_arrResult.size() == 12; }));

    std::vector<uint32_t> shares;
    for (const testkit::MarketGoods& g : market.Goods())
        if (g.cls == testkit::GoodsClass::AShare)
            shares.push_back(g.id);
    const auto pageOf = [&]
    {
        std::vector<uint32_t> ids;
        for (CGoods* p : grid->m_arrResult)
            ids.push_back(p->GetID());
        return ids;
    };
    // What the list shows of a goods, as the program reads it from the rows it was sent.
    const auto shown = [](const CGoods* p, short field) { return p->GetValue(field); };
    const auto checkPage = [&](const char* when)
    {
        SCOPED_TRACE(when);
        std::vector<uint32_t> top = lists.Sorted(shares, FIELD_MAINNET, 0xFF);
        top.resize(12);
        std::vector<uint32_t> page;
        ASSERT_TRUE(Until(
            [&]
            {
                page = pageOf();
                return page == top;
            }));
        for (size_t i = 0; i < page.size(); ++i)
        {
            CGoods* p = grid->m_arrResult[i];
            const double net = static_cast<double>(lists.MainForceNet(p->GetID()));
            testkit::Quote q;
            ASSERT_TRUE(market.GetQuote(p->GetID(), q));
            ASSERT_TRUE(Until([&] { return p->m_nLast == q.last; })) << p->GetID();
            EXPECT_GT(net, 0) << i;
            EXPECT_NEAR(static_cast<double>(shown(p, FIELD_MAINNET)), net, q.amount * 1e-6) << i;
            // The four days before travel as an XInt32: large sums keep its precision only.
            EXPECT_EQ(shown(p, FIELD_MAINNET5),
                      shown(p, FIELD_MAINNET) + XInt32(q.mainNet4).GetValue())
                << i;
            EXPECT_EQ(shown(p, FIELD_MAINSTREAK), q.mainStreak + 1) << i;
            EXPECT_EQ(shown(p, FIELD_ADDDAYS10), q.mainDays[1] + 1) << i;
            EXPECT_GT(shown(p, FIELD_BIGORDERRATIO), 0) << i;
            if (i > 0)
            {
                EXPECT_GE(shown(grid->m_arrResult[i - 1], FIELD_MAINNET), shown(p, FIELD_MAINNET))
                    << i;
            }
        }
        // The largest net buying of all comes first.
        int64_t best = 0;
        for (uint32_t id : shares)
            best = std::max(best, lists.MainForceNet(id));
        EXPECT_NEAR(static_cast<double>(best), static_cast<double>(lists.MainForceNet(page[0])),
                    static_cast<double>(best) * 1e-6);
    };
    checkPage("10:00");
    const std::vector<uint32_t> morning = pageOf();

    At(143000);
    EXPECT_EQ(1, lists.PushGrids());
    checkPage("14:30");
    EXPECT_NE(morning, pageOf()) << "the ranking did not follow the market";

    // The other way round, the goods that sold most come first and those without trades last.
    const std::vector<uint32_t> ascending = lists.Sorted(shares, FIELD_MAINNET, 1);
    int64_t worst = 0;
    for (uint32_t id : shares)
        worst = std::min(worst, lists.MainForceNet(id));
    EXPECT_LT(worst, 0);
    EXPECT_EQ(worst, lists.MainForceNet(ascending.front()));
    std::vector<uint32_t> suspended;
    for (const testkit::MarketGoods& g : market.Goods())
        if (g.cls == testkit::GoodsClass::AShare && g.suspended)
            suspended.push_back(g.id);
    ASSERT_FALSE(suspended.empty());
    const std::set<uint32_t> tail(ascending.end() - static_cast<std::ptrdiff_t>(suspended.size()),
                                  ascending.end());
    for (uint32_t id : suspended)
        EXPECT_EQ(1u, tail.count(id)) << id;

    grid->SetStatus(4);
    grid->Release();
}

TEST_F(QuoteListServerTest, MultiGridRanking)
{
    ASSERT_TRUE(link.Connected());
    auto* multi = new CDS_MultiGridData;
    multi->AddRef();
    ASSERT_TRUE(multi->SetCells(2, 1, {{"涨幅", 10, 0xFF}, {"成交额", 501, 0xFF}}));
    multi->m_group.m_dwGroupID = 2002;
    ASSERT_TRUE(link.Exchange(multi));
    std::vector<uint32_t> members;
    for (DWORD id : market.BlockMembers(2002))
        members.push_back(id);
    for (int c = 0; c < 2; ++c)
    {
        const CMultiGridCell& cell = multi->m_arrCell[static_cast<size_t>(c)];
        std::vector<uint32_t> top = lists.Sorted(members, cell.m_nSortField, 0xFF);
        top.resize(std::min<size_t>(top.size(), 10));
        ASSERT_EQ(static_cast<int>(top.size()), cell.m_nRows);
        for (size_t i = 0; i < top.size(); ++i)
            EXPECT_EQ(top[i], cell.m_pdwGoodsID[i]) << c << " " << i;
        for (int i = 1; i < cell.m_nRows; ++i)
            EXPECT_GE(cell.m_pnValue[i - 1], cell.m_pnValue[i]) << c << " " << i;
    }
    EXPECT_GT(multi->GetMaxAbsValue(), 0);
    multi->SetStatus(4);
    multi->Release();
}

TEST_F(QuoteListServerTest, RelatedGroupsFillTheBlockGroupsInOrder)
{
    ASSERT_TRUE(link.Connected());
    const uint32_t id = Ids(testkit::GoodsClass::AShare, 1)[0];
    const std::vector<DWORD> blocks = market.BlocksOf(id);
    ASSERT_GE(blocks.size(), 2u);
    auto* related = new CDS_GroupRelateData;
    related->AddRef();
    related->m_dwGoodsID = id;
    for (short f : {11, 18, 20, 5})
        related->m_arrField.Add(CGroupField{f});
    related->m_nSortField = 11; // member count
    related->m_cDirection = -1;
    ASSERT_TRUE(link.Exchange(related));
    ASSERT_EQ(static_cast<INT_PTR>(blocks.size()), related->m_arrResult.GetSize());
    EXPECT_EQ(static_cast<short>(blocks.size()), related->m_nTotal);
    for (INT_PTR i = 0; i < related->m_arrResult.GetSize(); ++i)
    {
        CGroup* g = related->m_arrResult[i];
        EXPECT_EQ(g, FindBlockGroup(g->m_dwGroupID));
        EXPECT_EQ(CString(market.Find(MakeGoodsID(MARKET_BLOCK, g->m_dwGroupID))->name.c_str()),
                  g->m_strName);
        if (i > 0)
        {
            EXPECT_GE(related->m_arrResult[i - 1]->GetStatValue(11).GetValue(),
                      g->GetStatValue(11).GetValue());
        }
    }
    // The best member of a block got its prices from the row.
    const DWORD best = related->m_arrRows[0].m_pxValue[18].GetRawData();
    testkit::Quote q;
    ASSERT_TRUE(market.GetQuote(best, q));
    if (CGoods* p = GetGoodsTable()->GetGoods(best, FALSE))
    {
        EXPECT_EQ(q.last, p->m_nLast);
    }
    related->Release();
}

TEST_F(QuoteListServerTest, ValueDataServiceAgainstTheServer)
{
    ASSERT_TRUE(link.Connected());
    CValueDataManager& manager = CValueDataManager::GetInstance();
    manager.SetNetwork(link.net);
    const uint32_t share = Ids(testkit::GoodsClass::AShare, 1)[0];
    const uint32_t index = MakeGoodsID(MARKET_SH, 1);
    std::vector<std::string> log;
    Recorder a(&log, "a"), b(&log, "b");
    manager.AddCallback(share, &a);
    manager.AddCallback(share, &b);
    manager.AddCallback(index, &a);
    ASSERT_TRUE(Until([&] { return log.size() >= 3; }));
    EXPECT_EQ((std::vector<std::string>{"b:" + std::to_string(share), "a:" + std::to_string(share),
                                        "a:" + std::to_string(index)}),
              log);
    testkit::Quote q;
    ASSERT_TRUE(market.GetQuote(share, q));
    EXPECT_EQ(q.last, Goods(share)->m_nLast);
    EXPECT_GT(Goods(index)->GetIndexData()->m_pwCounts[0] +
                  Goods(index)->GetIndexData()->m_pwCounts[2],
              0);
    // The first request was replaced before its turn to be written: one send.
    EXPECT_EQ(1u, link.Bodies(PACKET_VALUEDATA).size());

    // A push of what changed reaches the callbacks again.
    log.clear();
    At(110000);
    EXPECT_EQ(1, lists.PushValues());
    ASSERT_TRUE(Until([&] { return log.size() >= 3; }));
    ASSERT_TRUE(market.GetQuote(share, q));
    EXPECT_EQ(q.last, Goods(share)->m_nLast);

    // The last removal cancels the request; the server stops serving it.
    manager.RemoveCallback(&a);
    manager.RemoveCallback(&b);
    EXPECT_EQ(nullptr, manager.GetRequest());
    At(111000);
    lists.PushValues();
    ASSERT_TRUE(Until([&] { return link.server.SubscriptionCount(PACKET_VALUEDATA) == 0; }));
    manager.SetNetwork(nullptr);
}

} // namespace
