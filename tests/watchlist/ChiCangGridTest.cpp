// The positions grid: rows only for the stocks held, the computed columns' values and texts,
// the computed sort sent as an explicit list, the selection across the store's changes, the
// empty view, the row toolbar's buttons and its trade, and the Delete key. Driven by messages
// on Qt's offscreen platform.
#include "core/base/ShellServices.h"
#include "core/base/SystemInfo.h"
#include "core/quotes/GridData.h"
#include "core/text/NumberFormat.h"
#include "platform/win/user/GuiTesting.h"
#include "platform/wqframe/ResourceManager.h"
#include "platform/wqc/Buffer.h"
#include "testkit/CollectingNetwork.h"
#include "testkit/QuoteListService.h"
#include "tests/quotes/QuotesTestSupport.h"
#include "tests/watchlist/PositionsTestSupport.h"
#include "watchlist/grid/ZXGToolTipWnd.h"
#include "watchlist/positions/BlockChiCangGrid.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

// SetUp writes this to the file that Make names in fieldparams. The tests find their columns by
// field id through ColumnOf, so the order here is free, but a column that a test sorts by must
// stay.
const char kChiCangColumns[] = "<?xml version=\"1.0\" encoding=\"GBK\"?>\n<grid>"
                               "<field id=\"65535\" text=\"名称\" width=\"90\" format=\"1\"/>"
                               "<field id=\"-9993\" text=\"\" width=\"24\" format=\"1\"/>"
                               "<field id=\"4\" text=\"最新\" width=\"70\" format=\"3\"/>"
                               "<field id=\"-8204\" text=\"市值\" width=\"80\"/>"
                               "<field id=\"-8203\" text=\"持股\" width=\"70\"/>"
                               "<field id=\"-8202\" text=\"成本\" width=\"70\"/>"
                               "<field id=\"-8201\" text=\"盈亏比例\" width=\"80\"/>"
                               "<field id=\"-8200\" text=\"盈亏\" width=\"80\"/>"
                               "</grid>";

// Each test gets a guest store of its own and a fixed date. Tests that need holdings fill the
// store before they call Make, so the block finds them when it is created.
class ChiCangGridTest : public quotestest::GridFixture
{
protected:
    ChiCangGridTest() : GridFixture(700, 300) {}

    void SetUp() override
    {
        GridFixture::SetUp();
        testsupport::WriteFileBytes(m_dir.path() / "Config" / "chicangcols.xml", kChiCangColumns);
        m_page.filter = [](UINT nMsg) {
            return nMsg == WM_GRID_SELGOODS || nMsg == WM_CHICANG_TRADE ||
                   nMsg == WM_CHICANG_QUOTES;
        };
        // The requests the block sends end up in m_net, where the sort test reads them back with
        // Last.
        m_context.m_pNetwork = &m_net;
        m_nOldDate = CSystemInfo::GetInstance().m_nCurDate;
        // Later than each trade date set below. The old value is kept and put back, because
        // CSystemInfo is shared by the whole test program.
        CSystemInfo::GetInstance().m_nCurDate = 20261215;
        ASSERT_NE(positionstest::MakeGuestStore(), nullptr);
    }
    void TearDown() override
    {
        // The block goes first, while the network and the trade store it works with still exist.
        // Deleting the store's instance then keeps this test's trades out of the next one.
        DeleteBlock();
        m_net.Clear();
        CDataUserTrade::DeleteInstance();
        CSystemInfo::GetInstance().m_nCurDate = m_nOldDate;
        GridFixture::TearDown();
    }
    CBlockChiCangGrid* Make()
    {
        return MakeBlock<CBlockChiCangGrid>({{"gridhead_height", "20"},
                                             {"gridrow_height", "20"},
                                             {"fieldparams", "chicangcols.xml"}},
                                            220);
    }
    CBlockChiCangGrid* Grid() const { return static_cast<CBlockChiCangGrid*>(m_pBlock); }
    // The goods ids in the order the block shows them; a null row would appear as 0 and fail the
    // comparison.
    std::vector<DWORD> Rows() const
    {
        std::vector<DWORD> ids;
        for (CGoods* p : m_pBlock->m_arrRows)
            ids.push_back(p ? p->GetID() : 0);
        return ids;
    }
    // Three holdings: A +5 %, B -5 %, C +20 %, bought in that order.
    void HoldThree()
    {
        // The buying order 600000, 600036, 1 is deliberately not the order by id, so a list that
        // has been reordered by id can be told from the store's own.
        positionstest::MakeStock(600000, "甲股份", 10.0, 10.5);
        positionstest::MakeStock(600036, "乙银行", 20.0, 19.0);
        positionstest::MakeStock(1, "丙科技", 5.0, 6.0);
        positionstest::Trade(600000, 1, 10.0, 1000);
        positionstest::Trade(600036, 1, 20.0, 500);
        positionstest::Trade(1, 1, 5.0, 200);
    }
    // Returns the index of the first column with this field, or -1 if the column file has none; -1
    // must not be passed on to OnClickTitle.
    int ColumnOf(short nField) const
    {
        for (size_t i = 0; i < m_pBlock->m_arrColumns.size(); ++i)
            if (m_pBlock->m_arrColumns[i].m_nFieldID == nField)
                return static_cast<int>(i);
        return -1;
    }

    testkit::CollectingNetwork m_net;
    int m_nOldDate = 0;
};

TEST_F(ChiCangGridTest, RowsOnlyForStocksStillHeldAndKnown)
{
    HoldThree();
    // Sold out again: no row. Unknown to the goods table: no row either.
    positionstest::MakeStock(600519, "丁酒业", 100.0, 100.0);
    // The second argument of Trade is the side, 1 for a buy and 2 for a sell. Here 100 bought less
    // 100 sold leaves nothing held.
    positionstest::Trade(600519, 1, 100.0, 100);
    positionstest::Trade(600519, 2, 110.0, 100, 20261202);
    CUserTradeData unknown;
    unknown.m_dwGoodsID = 600998;
    unknown.m_nDate = 20261201;
    unknown.m_dPrice = 3;
    unknown.m_bySide = 1;
    unknown.m_nQuantity = 100;
    // This record goes straight into the store and no MakeStock is called for 600998, so the trade
    // exists without a stock to show.
    CDataUserTrade::GetInstance()->AddTrade(600998, unknown);

    Make();
    EXPECT_EQ(Rows(), (std::vector<DWORD>{600000, 600036, 1}));
    EXPECT_EQ(Grid()->m_grid.m_nRowCount, 3);
    EXPECT_EQ(Grid()->m_holdings.count(600519), 0u);
    // Has to be an assertion: indexing m_holdings for a missing id would create an empty entry.
    ASSERT_EQ(Grid()->m_holdings.count(600036), 1u);
    EXPECT_EQ(Grid()->m_holdings[600036].m_nShares, 500);
}

TEST_F(ChiCangGridTest, ComputedColumnsUseThePriceOrThePreviousClose)
{
    CChiCangData holding;
    holding.m_dCostPrice = 10.0;
    holding.m_nShares = 1000;
    CGoods* pQuoted = positionstest::MakeStock(600000, "甲股份", 10.0, 10.5);
    // No trade yet today: the previous close stands in for the price.
    CGoods* pSilent = positionstest::MakeStock(600036, "乙银行", 9.0, 0);
    // With 1000 shares at a cost of 10, the price 10.5 gives a value of 10500, a gain of 500 and 5
    // percent. The silent stock counts at its previous close of 9: value 9000, gain -1000, -10
    // percent. The percentage is in whole percent, not a fraction.
    const struct
    {
        short nField;
        double dQuoted, dSilent;
    } cases[] = {
        {CHICANG_FIELD_VALUE, 10500, 9000}, {CHICANG_FIELD_SHARES, 1000, 1000},
        {CHICANG_FIELD_COST, 10, 10},       {CHICANG_FIELD_GAIN_PERCENT, 5, -10},
        {CHICANG_FIELD_GAIN, 500, -1000},
    };
    for (const auto& c : cases)
    {
        EXPECT_NEAR(CBlockChiCangGrid::ComputedValue(c.nField, holding, *pQuoted), c.dQuoted, 1e-9)
            << c.nField;
        EXPECT_NEAR(CBlockChiCangGrid::ComputedValue(c.nField, holding, *pSilent), c.dSilent, 1e-9)
            << c.nField;
    }
}

TEST_F(ChiCangGridTest, ComputedTextsSwitchToTheVolumeFormAtTenThousand)
{
    // The expected texts come from the formatter the program itself uses, so these cases test when
    // the volume form is chosen and not how it looks. The last check of the test pins one literal
    // result to cover that.
    auto volume = [](__int64 n)
    {
        CString strNumber, strUnit;
        FormatVolume(n, strNumber, strUnit);
        return strNumber + strUnit;
    };
    // The switch goes by the size of the amount without its sign: -9999.99 keeps its decimals,
    // -10000 does not. The volume form drops the fraction first, so 12345.6 becomes 12345. Shares
    // use it even at 2500, while cost and percentage have two decimals.
    const struct
    {
        short nField;
        double dValue;
        CString strText;
    } cases[] = {
        {CHICANG_FIELD_VALUE, 9999.5, "9999.50"},
        {CHICANG_FIELD_VALUE, 12345.6, volume(12345)},
        {CHICANG_FIELD_VALUE, 1234567.0, volume(1234567)},
        {CHICANG_FIELD_SHARES, 2500, volume(2500)},
        {CHICANG_FIELD_COST, 10.456, "10.46"},
        {CHICANG_FIELD_GAIN_PERCENT, -3.5, "-3.50%"},
        {CHICANG_FIELD_GAIN, -9999.99, "-9999.99"},
        {CHICANG_FIELD_GAIN, -10000.0, volume(-10000)},
        {CHICANG_FIELD_GAIN, 250000.7, volume(250000)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CBlockChiCangGrid::ComputedText(c.nField, c.dValue), c.strText)
            << c.nField << " " << c.dValue;
    EXPECT_EQ(volume(1234567), "123.5万");
}

TEST_F(ChiCangGridTest, AComputedSortGoesAsAnExplicitListAndTheNameTitleRestoresStoreOrder)
{
    HoldThree();
    Make();
    const int nGainCol = ColumnOf(CHICANG_FIELD_GAIN_PERCENT);
    ASSERT_GE(nGainCol, 0);
    Grid()->OnClickTitle(&Grid()->m_grid, nGainCol, 0, 0);
    EXPECT_EQ(Grid()->m_group.m_nSortField, CHICANG_FIELD_GAIN_PERCENT);
    // The first click sorts downwards: +20, +5 and -5 percent give 1, 600000, 600036.
    EXPECT_EQ(Grid()->m_group.m_cDirection, -1);
    EXPECT_EQ(Rows(), (std::vector<DWORD>{1, 600000, 600036}));
    auto* pRequest = m_net.Last<CDS_GridData>();
    ASSERT_NE(pRequest, nullptr);
    // The computed field itself is not sent. The request carries the neutral sort with direction 0
    // and the goods already in their final order, marked as an explicit list.
    EXPECT_EQ(pRequest->m_nSortField, GROUP_SORT_BY_VALUE);
    EXPECT_EQ(pRequest->m_cDirection, 0);
    EXPECT_EQ(pRequest->m_cExplicitList, 1);
    EXPECT_EQ(pRequest->m_nStart, 0);
    EXPECT_EQ(pRequest->m_nRows, 3);
    std::vector<DWORD> sent;
    for (CGoods* p : pRequest->m_arrGoods)
        sent.push_back(p->GetID());
    EXPECT_EQ(sent, Rows());

    // Again: the other way round.
    Grid()->OnClickTitle(&Grid()->m_grid, nGainCol, 0, 0);
    // The same title again reverses the direction, so the loss of 5 percent comes first.
    EXPECT_EQ(Rows(), (std::vector<DWORD>{600036, 600000, 1}));

    // A sort by a quote field goes to the server with the list of the held goods.
    Grid()->OnClickTitle(&Grid()->m_grid, ColumnOf(4), 0, 0);
    // Fetched anew, since the click has sent another request and the old pointer is not the last
    // one any more.
    pRequest = m_net.Last<CDS_GridData>();
    EXPECT_EQ(pRequest->m_nSortField, 4);
    EXPECT_EQ(pRequest->m_arrGoods.size(), 3u);
    EXPECT_EQ(pRequest->m_nRows, 3);

    // The name column's title: the store's order, no sort.
    Grid()->OnClickTitle(&Grid()->m_grid, ColumnOf(GRID_HANDLE_FIELD), 0, 0);
    EXPECT_EQ(Grid()->m_group.m_nSortField, GRID_HANDLE_FIELD);
    EXPECT_EQ(Grid()->m_group.m_cDirection, 0);
    EXPECT_EQ(Rows(), (std::vector<DWORD>{600000, 600036, 1}));
    EXPECT_EQ(m_net.Last<CDS_GridData>()->m_nSortField, GROUP_SORT_BY_VALUE);
}

// The server answers a list in the default order with pages in its own order (by goods id): the
// store's and the computed orders are made here and stay; a quote field's sort is the server's.
TEST_F(ChiCangGridTest, AServerPageKeepsTheOrderMadeHereUnlessSortedByAQuoteField)
{
    HoldThree();
    Make();
    // Plays the server's part: it builds a page with the ids in the given order, lets the block's
    // current request parse it and then reports the refresh, the path by which a reply could
    // reorder the rows.
    auto reply = [&](const std::vector<uint32_t>& ids)
    {
        CDS_GridData* p = Grid()->m_pRequest;
        ASSERT_NE(p, nullptr);
        p->m_wSequence = 1; // as written
        const std::string body =
            testkit::QuoteListService::PageReply(1, 0, static_cast<int16_t>(ids.size()), 0, ids);
        const BYTE head[16] = {};
        CBuffer buffer;
        buffer.Write(body.data(), static_cast<UINT>(body.size()));
        p->ReadReply(head, buffer);
        Grid()->OnSockDataRefreshed(p);
    };
    const std::vector<uint32_t> byId = {1, 600000, 600036};
    // Gain downwards happens to be the same order as by id, so the gain case clicks twice to get
    // the opposite one. Cost downwards, 20, 10, 5, differs from it after one click. Only field 4
    // may end up in the server's order.
    struct
    {
        short nField; // 0: the store's order
        int nClicks;
        std::vector<DWORD> rows;
    } cases[] = {
        {0, 0, {600000, 600036, 1}},
        {CHICANG_FIELD_GAIN_PERCENT, 2, {600036, 600000, 1}},
        {CHICANG_FIELD_COST, 1, {600036, 600000, 1}},
        {4, 1, {1, 600000, 600036}},
    };
    for (const auto& c : cases)
    {
        // Back to the store's order before each case; otherwise the clicks would continue the sort
        // left by the case before and the direction would depend on the order of the table.
        Grid()->OnClickTitle(&Grid()->m_grid, ColumnOf(GRID_HANDLE_FIELD), 0, 0);
        // The first case has no clicks, so its field 0, which is no column, is never looked up.
        for (int i = 0; i < c.nClicks; ++i)
            Grid()->OnClickTitle(&Grid()->m_grid, ColumnOf(c.nField), 0, 0);
        reply(byId);
        EXPECT_EQ(Rows(), c.rows) << c.nField;
    }
}

TEST_F(ChiCangGridTest, ATradeKeepsTheSelectionAndASyncSelectsTheFirstRow)
{
    HoldThree();
    Make();
    Grid()->m_grid.SetCurSel(2);
    // The first parameter tells the two kinds of change apart: 0 for a trade, which keeps the
    // selected row, 1 for a sync, which goes back to the first.
    Grid()->DoMessage(WM_CHICANG_CHANGED, 0, 0);
    EXPECT_EQ(Grid()->m_grid.GetCurSel(), 2);
    // A sell-out leaves two rows: the selection moves to the last.
    positionstest::Trade(1, 2, 6.0, 200, 20261203);
    Grid()->DoMessage(WM_CHICANG_CHANGED, 0, 0);
    EXPECT_EQ(Rows().size(), 2u);
    // Row 2 no longer exists with two rows left, so the selection is pulled back to index 1.
    EXPECT_EQ(Grid()->m_grid.GetCurSel(), 1);
    // The store is the same as before this message, so the move from row 1 to row 0 comes from the
    // parameter alone.
    Grid()->DoMessage(WM_CHICANG_CHANGED, 1, 0);
    EXPECT_EQ(Grid()->m_grid.GetCurSel(), 0);
}

TEST_F(ChiCangGridTest, NoHoldingsShowTheEmptyViewAndSelectTheCsi300)
{
    Make();
    // Drops what the creation of the block sent, so that the selection message counted below
    // belongs to this change.
    m_page.messages.clear();
    Grid()->DoMessage(WM_CHICANG_CHANGED, 1, 0);
    pelvar::ProcessPendingEvents();
    EXPECT_TRUE(Rows().empty());
    EXPECT_EQ(Grid()->m_grid.GetCurSel(), -1);
    EXPECT_EQ(m_page.WParamsOf(WM_GRID_SELGOODS), (std::vector<WPARAM>{CHICANG_EMPTY_GOODS}));

    // The empty view: the grid's background with the two lines of text in the middle, no header.
    Grid()->Invalidate(FALSE);
    Grid()->UpdateWindow();
    const HWND hwnd = Grid()->GetSafeHwnd();
    const COLORREF clrBack = CResourceManager::getInstance()->GetAppColor("gridback");
    // This point would lie inside the header, which is 20 high, so finding plain background there
    // shows that none is drawn.
    EXPECT_EQ(pelvar::GetWindowPixel(hwnd, 2, 2), clrBack);
    int nText = 0;
    // Scans a band 20 pixels high for anything that is not background. It shows that something is
    // written there, not what it says.
    for (int y = 100; y < 120; ++y)
        for (int x = 0; x < 700; ++x)
            if (pelvar::GetWindowPixel(hwnd, x, y) != clrBack)
                ++nText;
    EXPECT_GT(nText, 0);
}

TEST_F(ChiCangGridTest, AStockInItsSellingPhaseGetsOnlyTheSellButton)
{
    HoldThree();
    // A sell after the buy: the stock is being sold off.
    positionstest::Trade(600036, 2, 19.5, 100, 20261203);
    // Only 100 of the 500 shares were sold, so the stock is still held, yet buying more is no
    // longer offered. The buttons are worked out from the store alone; no block is needed.
    EXPECT_EQ(CBlockChiCangGrid::ToolbarButtons(600036), (std::vector<int>{ROWTOOL_SELL}));
    EXPECT_EQ(CBlockChiCangGrid::ToolbarButtons(600000),
              (std::vector<int>{ROWTOOL_SELL, ROWTOOL_BUY}));
}

TEST_F(ChiCangGridTest, TheToolbarsTradeGoesToThePageAndDeleteDoesNothing)
{
    HoldThree();
    Make();
    m_page.messages.clear();
    Grid()->SendMessage(WM_ZXG_TOOL_TRADE, 600036, 2);
    pelvar::ProcessPendingEvents();
    ASSERT_EQ(m_page.Of(WM_CHICANG_TRADE).size(), 1u);
    // The goods id and the second parameter must reach the page unchanged, and just once.
    EXPECT_EQ(m_page.Of(WM_CHICANG_TRADE)[0].wParam, 600036u);
    EXPECT_EQ(m_page.Of(WM_CHICANG_TRADE)[0].lParam, 2);

    Grid()->m_grid.SetCurSel(1);
    // The key counts as handled although nothing is removed. It is tried both by a direct call and
    // as a window message, since the two enter the block in different ways.
    EXPECT_TRUE(Grid()->HandleKeyUp(VK_DELETE, 1, 0));
    Grid()->SendMessage(WM_KEYUP, VK_DELETE, 0);
    pelvar::ProcessPendingEvents();
    EXPECT_EQ(Rows(), (std::vector<DWORD>{600000, 600036, 1}));
    EXPECT_EQ(Grid()->m_grid.GetCurSel(), 1);
    std::vector<CUserTradeData> trades;
    // The selected row was 600036; its one purchase is still in the store, so the key did not
    // touch the trades behind the row either.
    EXPECT_EQ(CDataUserTrade::GetInstance()->GetTrades(600036, trades), 1);
}

} // namespace
