// The grid variants: the members of the selected board, the small list of at most ten rows and
// the related boards of a stock from the test server. Driven by calls and messages on Qt's
// offscreen platform; cells checked on the recording DC.
#include "core/base/AppPath.h"
#include "core/base/ShellServices.h"
#include "core/goods/Goods.h"
#include "core/goods/GoodsTable.h"
#include "core/groups/Group.h"
#include "core/groups/GroupFile.h"
#include "core/quotes/GridData.h"
#include "platform/win/kernel/Clock.h"
#include "platform/win/user/GuiApplication.h"
#include "platform/win/user/GuiTesting.h"
#include "platform/wqc/EventLoop.h"
#include "platform/wqc/Network.h"
#include "platform/wqframe/ResourceManager.h"
#include "quotes/grid/BlockGrid_GGInBK.h"
#include "quotes/overview/BlockIndexInfoGrid.h"
#include "quotes/grid/BlockRelateGroup.h"
#include "shell/pages/XContext.h"
#include "testkit/Market.h"
#include "testkit/QuoteListService.h"
#include "testkit/QuoteServer.h"
#include "tests/support/ProgramSkin.h"
#include "tests/quotes/QuotesTestSupport.h"
#include "testkit/CollectingNetwork.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace gridvariantstest
{

// The market is built for this day and the clock is set to the same day, so the served data and
// the program's time agree.
constexpr DWORD kDate = 20251215;
constexpr int kWidth = 600;

// The position of a column matters as much as its id: tests address the price as column 1, the
// change as column 2 and the untitled column with id 0 as column 3.
const char kStockColumns[] = "<?xml version=\"1.0\" encoding=\"GBK\"?>\n<grid>"
                             "<field id=\"-1\" text=\"名称\" width=\"90\" format=\"1\"/>"
                             "<field id=\"4\" text=\"最新\" width=\"80\"/>"
                             "<field id=\"-140\" text=\"涨幅\" width=\"80\"/>"
                             "<field id=\"0\" text=\"\" width=\"20\"/>"
                             "</grid>";

// Six columns whatever their ids: the third and sixth show nothing.
const char kRelateColumns[] = "<?xml version=\"1.0\" encoding=\"GBK\"?>\n<grid>"
                              "<field id=\"-1\" text=\"板块\" width=\"90\" format=\"1\"/>"
                              "<field id=\"-140\" text=\"涨幅\" width=\"80\"/>"
                              "<field id=\"4\" text=\"最新\" width=\"80\"/>"
                              "<field id=\"-1\" text=\"领涨股\" width=\"90\" format=\"1\"/>"
                              "<field id=\"-140\" text=\"涨幅\" width=\"80\"/>"
                              "<field id=\"4\" text=\"最新\" width=\"80\"/>"
                              "</grid>";

// Expected colours are looked up by key in the loaded skin, so a changed skin file does not break
// the colour checks.
COLORREF Skin(const char* pszKey)
{
    return CResourceManager::getInstance()->GetAppColor(pszKey);
}

// Keeps only the text calls that really show something, in the order they were drawn. The test of
// the change colours relies on that order when it steps back from a number to its unit.
std::vector<pelvar::DrawCall> Texts(const std::vector<pelvar::DrawCall>& calls)
{
    std::vector<pelvar::DrawCall> v;
    for (const pelvar::DrawCall& c : calls)
        if (c.op == "DrawText" && !c.text.empty())
            v.push_back(c);
    return v;
}

class GridVariantsTest : public quotestest::GridFixture
{
protected:
    GridVariantsTest() : GridFixture(kWidth, 600) {}

    void SetUp() override
    {
        GridFixture::SetUp();
        // The blocks name these two files in "fieldparams", so both are written before a test
        // makes its block.
        testsupport::WriteFileBytes(m_dir.path() / "Config" / "stock.xml", kStockColumns);
        testsupport::WriteFileBytes(m_dir.path() / "Config" / "relate.xml", kRelateColumns);
    }
    // Records one full repaint. Invalidate marks the whole window and UpdateWindow paints it at
    // once, without waiting for the event loop, so the recording is complete when it is taken.
    // Each call starts anew, so a test can change a member and paint again to see only the new
    // state.
    std::vector<pelvar::DrawCall> Paint()
    {
        const HWND hWnd = m_pBlock->GetSafeHwnd();
        pelvar::StartDrawRecording(hWnd);
        m_pBlock->Invalidate(FALSE);
        m_pBlock->UpdateWindow();
        std::vector<pelvar::DrawCall> calls = pelvar::TakeDrawRecording(hWnd);
        pelvar::StopDrawRecording(hWnd);
        return calls;
    }
    static CGoods* Named(DWORD id, const char* pszName)
    {
        CGoods* p = GetGoodsTable()->GetGoods(id, TRUE);
        // The goods may already bear a longer name. Clearing the whole field first keeps the tail
        // of the old name from showing behind a shorter new one; the copy is cut at the field's
        // size.
        std::memset(p->m_szName, 0, sizeof(p->m_szName));
        std::memcpy(p->m_szName, pszName, std::min(std::strlen(pszName), sizeof(p->m_szName)));
        return p;
    }
};

// ---- Members of a board ---------------------------------------------------------------------

TEST_F(GridVariantsTest, ABoardListsItsMembersAndAStockOrUnknownBoardKeepsThem)
{
    // In these ids the part after 2000000 tells the category: 2005 is an industry, 1017 a concept,
    // 3011 a region. The members are not all in numeric order (1 comes last for the first board),
    // so comparing the rows also shows that the saved order is kept.
    struct Board
    {
        DWORD id;
        const char* name;
        const char* category;
        std::vector<DWORD> members;
    } const boards[] = {
        {2002005, "银行", GROUP_CATEGORY_INDUSTRY, {600000, 600036, 1}},
        {2001017, "芯片", GROUP_CATEGORY_CONCEPT, {600584, 1300223}},
        {2003011, "浙江", GROUP_CATEGORY_REGION, {600570}},
    };
    for (const Board& b : boards)
    {
        // SetGoods is given nothing but an id. The board's name has to come from this entry in the
        // goods table, and its members from the group saved below under the same category and
        // name.
        Named(b.id, b.name);
        CArray<DWORD, DWORD> ids;
        for (DWORD id : b.members)
        {
            ids.Add(id);
            Named(id, "成份");
        }
        ASSERT_TRUE(SaveGroupIds(b.category, b.name, ids));
    }
    // The stock gets an entry too, so that SetGoods refuses it for being a stock and not for being
    // unknown.
    Named(600519, "茅台");
    PageParamMap params{{"fieldparams", "stock.xml"},
                        {"gridhead_height", "20"},
                        {"gridrow_height", "20"},
                        {"frame_space_left", "6"},
                        {"frame_space_right", "9"}};
    auto* pGrid = MakeBlock<CBlockGrid_GGInBK>(params, 220);
    EXPECT_EQ(pGrid->m_bLine, 1); // the layout's default takes over the block's start value
    EXPECT_EQ(pGrid->m_grid.m_rc.left, 6);
    // The side spaces are cut from the block's width: the grid runs from 6 to 600 - 9 = 591.
    EXPECT_EQ(pGrid->m_grid.m_rc.right, kWidth - 9);

    // Gives the ids of the rows as the grid holds them now. An empty row becomes 0, which fails
    // the comparison instead of crashing the test.
    auto rows = [&]
    {
        std::vector<DWORD> v;
        for (CGoods* p : pGrid->m_arrRows)
            v.push_back(p ? p->GetID() : 0);
        return v;
    };
    // SetGoods returns 1 when it takes the board over. The region board comes last, and the
    // refusals below count on its list still being there.
    for (const Board& b : boards)
    {
        EXPECT_EQ(pGrid->SetGoods(b.id), 1) << b.name;
        EXPECT_EQ(pGrid->m_group.m_strCategory, b.category);
        EXPECT_EQ(pGrid->m_group.m_strName, b.name);
        EXPECT_EQ(rows(), b.members) << b.name;
    }
    // A stock, a board the goods table does not know and a market-2 id outside the three
    // categories leave the region board's list.
    for (DWORD id : {600519u, 2002999u, 2004001u})
    {
        EXPECT_EQ(pGrid->SetGoods(id), 0) << id;
        EXPECT_EQ(pGrid->m_group.m_strName, "浙江") << id;
        EXPECT_EQ(rows(), (std::vector<DWORD>{600570})) << id;
    }
    // The same board again changes nothing: the selection the user made stays.
    pGrid->SetGoods(2002005);
    // Index 2 is the last of this board's three members, so a reload that put the selection back
    // to the start would be noticed.
    pGrid->m_grid.SetCurSel(2);
    pGrid->SetGoods(2002005);
    EXPECT_EQ(pGrid->m_grid.GetCurSel(), 2);
    // Out of sight the block shows the goods to nobody: the page may open it elsewhere.
    pGrid->SetVisible(FALSE);
    // Hidden, the block still takes the new board, as the group's name shows; only the return
    // value tells the caller that nothing was shown.
    EXPECT_EQ(pGrid->SetGoods(2001017), 0);
    EXPECT_EQ(pGrid->m_group.m_strName, "芯片");
}

// ---- The small list -------------------------------------------------------------------------

// The message of a watchlist change is also every grid's repaint: a grid of the watchlist takes
// the members it has now, any other grid only repaints.
TEST_F(GridVariantsTest, AWatchlistGridFollowsTheWatchlistWhenItChanges)
{
    testkit::CollectingNetwork net;
    m_context.m_pNetwork = &net;
    CArray<DWORD, DWORD> ids;
    ids.Add(1);
    Named(1, "指数");
    Named(600000, "股票");
    ASSERT_TRUE(SaveGroupIds(GROUP_CATEGORY_USER, GROUP_NAME_WATCHLIST, ids));
    ASSERT_TRUE(SaveGroupIds(GROUP_CATEGORY_USER, "主要指数", ids));
    // Both groups go through the same steps and differ only in name: the watchlist grid grows from
    // 1 row to 2, the other stays at 1.
    struct
    {
        const char* name;
        size_t nRowsAfter;
    } const cases[] = {{GROUP_NAME_WATCHLIST, 2}, {"主要指数", 1}};
    for (const auto& c : cases)
    {
        // The round before left 600000 in the array, so it is filled afresh with the one starting
        // member.
        ids.RemoveAll();
        ids.Add(1);
        ASSERT_TRUE(SaveGroupIds(GROUP_CATEGORY_USER, c.name, ids));
        PageParamMap params{{"groupclass", GROUP_CATEGORY_USER},
                            {"groupname", c.name},
                            {"fieldparams", "stock.xml"}};
        auto* pGrid = MakeBlock<CBlockGrid>(params, 300);
        ASSERT_EQ(pGrid->m_arrRows.size(), 1u) << c.name;
        ids.Add(600000);
        // Only the saved group changes here. The grid learns of it through the message that
        // follows, so the row count after it shows whether the grid read the group again.
        ASSERT_TRUE(SaveGroupIds(GROUP_CATEGORY_USER, c.name, ids));
        pGrid->DoMessage(WM_GRID_REPAINT_ALL, 1, 0);
        EXPECT_EQ(pGrid->m_arrRows.size(), c.nRowsAfter) << c.name;
        EXPECT_EQ(pGrid->m_grid.m_nRowCount, static_cast<int>(c.nRowsAfter)) << c.name;
        delete m_pBlock;
        // The grid just deleted is the one m_pBlock pointed to; clearing it leaves no stale
        // pointer for the next round or the teardown.
        m_pBlock = nullptr;
    }
}

// Fourteen members are more than the limit of ten. With room for 14 rows the limit decides and 10
// are shown; with room for 6 the height decides.
TEST_F(GridVariantsTest, TheSmallListShowsTheRowsThatFitUpToTenAndAsksForThem)
{
    testkit::CollectingNetwork net;
    m_context.m_pNetwork = &net;
    CArray<DWORD, DWORD> ids;
    for (DWORD id = 1; id <= 14; ++id)
    {
        ids.Add(id);
        Named(id, "指数");
    }
    ASSERT_TRUE(SaveGroupIds(GROUP_CATEGORY_USER, "主要指数", ids));
    PageParamMap params{
        {"groupclass", GROUP_CATEGORY_USER}, {"groupname", "主要指数"}, {"defaultsortid", "4"},
        {"fieldparams", "stock.xml"},        {"gridhead_height", "20"}, {"gridrow_height", "20"}};
    struct
    {
        int nRoom;
        int nShown;
    } const cases[] = {{14, 10}, {6, 6}};
    for (const auto& c : cases)
    {
        // The height is one title of 20 plus the rows: 20 + 14 * 20 = 300 in the first round, 20 +
        // 6 * 20 = 140 in the second.
        auto* pGrid = MakeBlock<CBlockIndexInfoGrid>(params, 20 + c.nRoom * 20);
        EXPECT_EQ(pGrid->m_grid.m_nRowCount, c.nShown) << c.nRoom;
        EXPECT_LE(pGrid->m_arrRows.size(), 10u);
        EXPECT_FALSE(pGrid->m_grid.m_bColumnMovable);
        EXPECT_FALSE(pGrid->m_grid.m_bHeaderInteractive);
        EXPECT_EQ(pGrid->m_grid.m_scrollBar.m_pThumb, nullptr);
        // Three wheel notches downwards would move a scrolling grid. The request made next must
        // still start at row 0.
        pGrid->HandleMouseWheel(0, -120 * 3, CPoint());
        pGrid->_RequestData();
        // The collecting network keeps what was sent, and the last entry is the request just made.
        // It asks for the rows shown, not for all that the group has.
        auto* pRequest = static_cast<CDS_GridData*>(net.sent.back());
        EXPECT_EQ(pRequest->m_nRows, c.nShown) << c.nRoom;
        EXPECT_EQ(pRequest->m_nStart, 0);
        EXPECT_LE(pRequest->m_arrGoods.size(), 10u);
        // The rows stay as many whatever the reply's total.
        pRequest->m_wPages = 1;
        // The caught request also serves as the reply: its fields are filled by hand and it is
        // given back to the grid without a server. The total of 14 is above both row counts, so a
        // grid that followed it would grow.
        pRequest->m_nTotal = 14;
        pRequest->m_cNotPage = 1;
        pGrid->OnSockDataRefreshed(pRequest);
        EXPECT_EQ(pGrid->m_grid.m_nRowCount, c.nShown);
        // The list holds ten goods in both rounds, also where only six rows fit on the screen.
        EXPECT_EQ(pGrid->m_arrRows.size(), 10u);
        delete m_pBlock;
        m_pBlock = nullptr;
    }
    // The network is a local of this test, so the context must let go of it before it is
    // destroyed.
    m_context.m_pNetwork = nullptr;
}

// The group is not saved in this test, so the grid starts without rows and has to draw its
// placeholder.
TEST_F(GridVariantsTest, TheSmallListColoursTheSortTitleWithoutArrowAndSaysWhenItIsEmpty)
{
    PageParamMap params{{"groupclass", GROUP_CATEGORY_USER},
                        {"groupname", "主要指数"},
                        {"defaultsortid", "4"},
                        {"defaultsortdir", "up"},
                        {"fieldparams", "stock.xml"},
                        {"gridhead_height", "20"},
                        {"gridrow_height", "20"}};
    MakeBlock<CBlockIndexInfoGrid>(params, 20 + 5 * 20);
    std::vector<pelvar::DrawCall> texts = Texts(Paint());
    // Looks in the latest texts, since it holds the vector by reference and the vector is filled
    // again after each paint. The whole text must match, so a title with an arrow is not taken for
    // the plain one.
    auto find = [&](const char* psz)
    {
        return std::find_if(texts.begin(), texts.end(),
                            [&](const pelvar::DrawCall& c) { return c.text == psz; });
    };
    ASSERT_NE(find("- 暂无数据 -"), texts.end());
    EXPECT_EQ(find("- 暂无数据 -")->color, Skin("text"));
    ASSERT_NE(find("最新"), texts.end());
    EXPECT_EQ(find("最新")->color, Skin("rise"));
    EXPECT_EQ(find("最新↓"), texts.end());
    // The direction is set straight on the group, without a click or a reload, so the next paint
    // has to read it anew to change the title's colour.
    m_pBlock->m_group.m_cDirection = 1;
    texts = Texts(Paint());
    ASSERT_NE(find("最新"), texts.end());
    EXPECT_EQ(find("最新")->color, Skin("fall"));

    // With goods there is no placeholder; the empty untitled column draws nothing.
    Named(1, "上证指数");
    CArray<CGoods*, CGoods*> arr;
    // The lookup with FALSE relies on the entry that Named made just before.
    arr.Add(GetGoodsTable()->GetGoods(1, FALSE));
    m_pBlock->SetRows(arr);
    texts = Texts(Paint());
    EXPECT_EQ(find("- 暂无数据 -"), texts.end());
    EXPECT_NE(find("上证指数"), texts.end());
    // Column 3 is the untitled one. A text counts as inside when its top left corner is; the right
    // and bottom edges are left out, so a text starting in the next column does not count.
    const RECT rcGap = m_pBlock->m_grid.GetCellRect(0, 3);
    for (const pelvar::DrawCall& c : texts)
        EXPECT_FALSE(c.rect.left >= rcGap.left && c.rect.left < rcGap.right &&
                     c.rect.top >= rcGap.top && c.rect.top < rcGap.bottom)
            << c.text;
    // A title click sorts nothing here.
    m_pBlock->OnClickTitle(&m_pBlock->m_grid, 2, 0, 0);
    // Column 2 has the id -140, so a sort by the click would have replaced the 4 that came from
    // "defaultsortid".
    EXPECT_EQ(m_pBlock->m_group.m_nSortField, 4);
}

// ---- Related boards ---------------------------------------------------------------------------

class RelateGroupServerTest : public GridVariantsTest
{
protected:
    void SetUp() override
    {
        GridVariantsTest::SetUp();
        wqc::EnsureEventLoop();
        m_clock.SetUnixMs(testkit::Market::UnixMsAt(kDate, 110000));
        quotestest::FillGoodsTable(m_market);
        // Takes the first A share that has an industry and at least two concepts. Such a stock has
        // several related boards, which the check of their order needs.
        for (const testkit::MarketGoods& g : m_market.Goods())
            if (!m_dwStock && g.cls == testkit::GoodsClass::AShare && g.industry != 0 &&
                g.concepts.size() >= 2)
                m_dwStock = g.id;
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs with 0 as its
        // stock.
        ASSERT_NE(m_dwStock, 0u);
        quotestest::ConnectToServer(m_server, m_pNet);
        m_context.m_pNetwork = m_pNet;
        // The value has no meaning of its own here; it comes back as lParam of the message that
        // opens a goods.
        m_context.m_dwZXGGroupID = 7;
    }
    // Taken down from the user to the used: the block goes while its network still exists, then
    // the context forgets the network, and only then is the link closed.
    void TearDown() override
    {
        DeleteBlock();
        m_context.m_pNetwork = nullptr;
        quotestest::DisconnectFromServer(m_server, m_pNet);
        GridVariantsTest::TearDown();
    }
    // Sorts the boards by field 10, largest first, and is high enough for a title and eight rows.
    CBlockRelateGroup* MakeRelate()
    {
        return MakeBlock<CBlockRelateGroup>({{"fieldparams", "relate.xml"},
                                             {"gridhead_height", "20"},
                                             {"gridrow_height", "20"},
                                             {"group_sort", "-1"},
                                             {"group_sort_id", "10"}},
                                            20 + 8 * 20);
    }
    // Runs the event loop until rows are there and gives false if they do not come. It says
    // something only while the grid is still empty: once rows are shown it is true at once.
    bool Replied(CBlockRelateGroup* pGrid)
    {
        return wqc::PumpUntil([&] { return pGrid->m_nRowCount > 0; });
    }
    // Sends press and release straight to the block at a point in its window. The pending events
    // are then run, so that messages posted by the click have reached the page before a test looks
    // at them.
    void Click(POINT pt)
    {
        const LPARAM lp = MAKELPARAM(pt.x, pt.y);
        m_pBlock->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, lp);
        m_pBlock->SendMessage(WM_LBUTTONUP, 0, lp);
        pelvar::ProcessPendingEvents();
    }

    testkit::Market m_market{5, kDate};
    testkit::QuoteServer m_server;
    // Holds on to the server and the market, so it must stay declared after both: members are
    // built in the order of their declaration and destroyed in reverse.
    testkit::QuoteListService m_lists{m_server, m_market};
    INetwork* m_pNet = nullptr;
    DWORD m_dwStock = 0;
};

TEST_F(RelateGroupServerTest, AStocksBoardsArriveOrderedAndDrawByColumnPosition)
{
    CBlockRelateGroup* pGrid = MakeRelate();
    EXPECT_FALSE(pGrid->m_grid.m_bColumnMovable);
    pGrid->SetGoods(m_dwStock);
    ASSERT_NE(pGrid->m_pGroupRequest, nullptr);
    EXPECT_EQ(pGrid->m_pGroupRequest->m_dwGoodsID, m_dwStock);
    // The request names three fields: -1, 10 for the change the boards are sorted by, and 18 for
    // the leading stock.
    ASSERT_EQ(pGrid->m_arrFields.GetSize(), 3);
    EXPECT_EQ(pGrid->m_arrFields[0].m_nFieldID, -1);
    EXPECT_EQ(pGrid->m_arrFields[1].m_nFieldID, 10);
    EXPECT_EQ(pGrid->m_arrFields[2].m_nFieldID, 18);
    ASSERT_TRUE(Replied(pGrid));

    std::vector<DWORD> boards = m_market.BlocksOf(m_dwStock);
    ASSERT_EQ(pGrid->m_arrGroups.size(), boards.size());
    EXPECT_EQ(pGrid->m_grid.m_nRowCount, static_cast<int>(boards.size()));
    // Neighbours may be equal, since two boards can have the same change; a later board must just
    // not be larger.
    for (size_t i = 1; i < pGrid->m_arrGroups.size(); ++i)
        EXPECT_GE(pGrid->m_arrGroups[i - 1]->GetStatValue(10).GetValue(),
                  pGrid->m_arrGroups[i]->GetStatValue(10).GetValue());

    // Row 0: the board's name and change, its leading stock's name and change; the third and
    // sixth columns stay empty whatever their ids.
    CGroup* pFirst = pGrid->m_arrGroups[0];
    // The raw value of field 18 is the goods id of the leading stock, not a number to be shown.
    const DWORD dwLeader = pFirst->GetStatValue(18).GetRawData();
    ASSERT_NE(dwLeader, 0u);
    const std::vector<pelvar::DrawCall> texts = Texts(Paint());
    // Collects the texts that begin in one cell of row 0. The left edge allows one pixel of play.
    // A change is drawn as two texts, number and unit, so those cells are only checked for not
    // being empty, while name cells must hold exactly one.
    auto inCell = [&](int nCol)
    {
        const RECT rc = pGrid->m_grid.GetCellRect(0, nCol);
        std::vector<std::string> v;
        for (const pelvar::DrawCall& c : texts)
            if (c.rect.left >= rc.left - 1 && c.rect.left < rc.right && c.rect.top >= rc.top &&
                c.rect.top < rc.bottom)
                v.push_back(c.text);
        return v;
    };
    EXPECT_EQ(inCell(0), std::vector<std::string>{std::string(pFirst->GetName())});
    EXPECT_FALSE(inCell(1).empty());
    EXPECT_TRUE(inCell(2).empty());
    CGoods* pLeader = GetGoodsTable()->GetGoods(dwLeader, FALSE);
    ASSERT_NE(pLeader, nullptr);
    // Columns 0 and 3 have the same id in the file, yet one shows the board and the other its
    // leader: the position decides.
    EXPECT_EQ(inCell(3), std::vector<std::string>{std::string(pLeader->GetName())});
    EXPECT_FALSE(inCell(4).empty());
    EXPECT_TRUE(inCell(5).empty());
}

TEST_F(RelateGroupServerTest, AZeroChangeIsEqualColouredAndClicksOpenTheBoardOrItsLeader)
{
    CBlockRelateGroup* pGrid = MakeRelate();
    pGrid->SetGoods(m_dwStock);
    ASSERT_TRUE(Replied(pGrid));
    CGroup* pFirst = pGrid->m_arrGroups[0];
    // The values are hundredths of a percent: 123 becomes +1.23 and -5 becomes -0.05. Zero has no
    // sign, and 12360, which is 123.60, is shown with one decimal.
    struct
    {
        INT64 value;
        const char* text;
        const char* colour;
    } const changes[] = {{0, "0.00", "equal"},
                         {123, "+1.23", "rise"},
                         {-5, "-0.05", "fall"},
                         {12360, "+123.6", "rise"}};
    for (const auto& c : changes)
    {
        // Written into the group the grid already shows, so no reply and no new sorting come
        // between, and the next paint alone has to pick it up.
        pFirst->SetStatValue(10, XInt32(c.value));
        const std::vector<pelvar::DrawCall> texts = Texts(Paint());
        auto it = std::find_if(texts.begin(), texts.end(),
                               [&](const pelvar::DrawCall& d) { return d.text == c.text; });
        ASSERT_NE(it, texts.end()) << c.text;
        EXPECT_EQ(it->color, Skin(c.colour)) << c.text;
        // Right-aligned, the second text is drawn first, at the cell's right edge.
        ASSERT_NE(it, texts.begin());
        // The check before makes sure that there is a text in front of the number, without which
        // this step back would leave the vector.
        const pelvar::DrawCall& unit = *(it - 1);
        EXPECT_EQ(unit.text, "%");
        EXPECT_EQ(unit.color, Skin(c.colour)) << c.text;
    }

    m_page.messages.clear();
    // The change column opens nothing. Only the two name columns do: column 0 the board, column 3
    // its leading stock.
    Click(CellPoint(0, 1));
    EXPECT_TRUE(m_page.Of(WM_RELATEGROUP_OPENGOODS).empty());
    Click(CellPoint(0, 0));
    ASSERT_EQ(m_page.Of(WM_RELATEGROUP_OPENGOODS).size(), 1u);
    // A board's goods id is its group id plus 2000000, so group 2005 would be opened as 2002005.
    EXPECT_EQ(m_page.Of(WM_RELATEGROUP_OPENGOODS)[0].wParam, 2000000 + pFirst->m_dwGroupID);
    EXPECT_EQ(m_page.Of(WM_RELATEGROUP_OPENGOODS)[0].lParam, 7);
    Click(CellPoint(0, 3));
    ASSERT_EQ(m_page.Of(WM_RELATEGROUP_OPENGOODS).size(), 2u);
    EXPECT_EQ(m_page.Of(WM_RELATEGROUP_OPENGOODS)[1].wParam, pFirst->GetStatValue(18).GetRawData());
    // Double clicks and title clicks do nothing here.
    m_page.messages.clear();
    // The double click is sent alone, without the press and release before it, so no single click
    // can add a message of its own.
    pGrid->SendMessage(WM_LBUTTONDBLCLK, 0, MAKELPARAM(CellPoint(0, 1).x, CellPoint(0, 1).y));
    pGrid->OnClickTitle(&pGrid->m_grid, 1, 0, 0);
    // A message may be posted and not yet delivered; without this the check for none could pass
    // too early.
    pelvar::ProcessPendingEvents();
    EXPECT_TRUE(m_page.messages.empty());
}

TEST_F(RelateGroupServerTest, ALostLinkOrNoGoodsSendsNothingAndTheRowsStay)
{
    testkit::CollectingNetwork net;
    m_context.m_pNetwork = &net;
    CBlockRelateGroup* pGrid = MakeRelate();
    // No goods yet: the request is made but not filled, so not sent.
    pGrid->_RequestData();
    EXPECT_TRUE(net.sent.empty());
    pGrid->SetGoods(m_dwStock);
    ASSERT_EQ(net.sent.size(), 1u);
    EXPECT_EQ(static_cast<CDS_GroupRelateData*>(net.sent[0])->m_dwGoodsID, m_dwStock);

    // The real link answers; then the link is down: the rows shown stay, nothing goes out.
    m_context.m_pNetwork = m_pNet;
    pGrid->_RequestData();
    ASSERT_TRUE(Replied(pGrid));
    // Keeps the pointers themselves, so the comparison below demands the same groups in the same
    // order and not just equal contents.
    const std::vector<CGroup*> before = pGrid->m_arrGroups;
    m_context.m_pNetwork = &net;
    net.state = WQC_STATE_CONNECTED - 1;
    // A login and being shown are both occasions to ask for data. With the link down neither may
    // send, so the count stays at the one request from SetGoods.
    pGrid->OnAfterLogin(1);
    pGrid->SendMessage(WM_SHOWWINDOW, TRUE, 0);
    EXPECT_EQ(net.sent.size(), 1u);
    EXPECT_EQ(pGrid->m_arrGroups, before);
    m_context.m_pNetwork = nullptr;
    // The collecting network ends with this test body, before TearDown deletes the block, so the
    // context and the block's requests are cleared here first.
    pGrid->_DeleteSocketData();
}

} // namespace gridvariantstest
