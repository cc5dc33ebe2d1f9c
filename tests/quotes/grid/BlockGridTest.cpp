// The quote-list grid block: its parameters and column file, the request it builds, the
// replies of the test server merged into its rows, its painting, and what clicks, keys and the
// row toolbar do. Driven by messages on Qt's offscreen platform.
#include "core/base/AppPath.h"
#include "core/base/ShellServices.h"
#include "core/base/SystemInfo.h"
#include "core/goods/Goods.h"
#include "core/goods/GoodsTable.h"
#include "core/groups/GroupFile.h"
#include "core/quotes/GridData.h"
#include "platform/win/kernel/Clock.h"
#include "platform/win/user/GuiApplication.h"
#include "platform/win/user/GuiTesting.h"
#include "platform/win/gdi/Image.h"
#include "platform/wqc/Buffer.h"
#include "platform/wqc/EventLoop.h"
#include "platform/wqc/Network.h"
#include "platform/wqframe/ResourceManager.h"
#include "platform/wqframe/XSystemTip.h"
#include "quotes/grid/BlockGrid.h"
#include "shell/pages/XContext.h"
#include "tests/quotes/grid/RecordingRowToolbar.h"
#include "testkit/Market.h"
#include "testkit/QuoteListService.h"
#include "testkit/QuoteServer.h"
#include "tests/support/ProgramSkin.h"
#include "tests/quotes/QuotesTestSupport.h"
#include "testkit/CollectingNetwork.h"
#include "tests/support/TestSupport.h"
#include "ui/dialogs/DlgTxt.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace blockgridtest
{

constexpr DWORD kDate = 20251215; // a Monday
constexpr int kHostWidth = 900;

const char kColumns[] = "<?xml version=\"1.0\" encoding=\"GBK\"?>\n<grid>"
                        "<field id=\"0\" text=\"序号\" width=\"40\" format=\"2\"/>"
                        "<field id=\"-1\" text=\"名称\" width=\"90\" format=\"1\"/>"
                        "<field id=\"4\" text=\"最新\" width=\"90\" format=\"3\"/>"
                        "<field id=\"-140\" text=\"涨幅\" width=\"90\"/>"
                        "<field id=\"-8005\" text=\"质地\" width=\"60\"/>"
                        "<field id=\"-8006\" text=\"走势\" width=\"60\"/>"
                        "<field id=\"-8008\" text=\"诊断\" width=\"60\"/>"
                        "<field id=\"500\" text=\"总手\" width=\"90\" format=\"1\"/>"
                        "</grid>";

class BlockGridTest : public quotestest::GridFixture
{
protected:
    BlockGridTest() : GridFixture(kHostWidth, 700) {}

    void SetUp() override
    {
        GridFixture::SetUp();
        testsupport::WriteFileBytes(m_dir.path() / "Config" / "cols.xml", kColumns);
        ResetWatchlistDeleteReminder();
        CSystemInfo& info = CSystemInfo::GetInstance();
        m_nOldDate = info.m_nCurDate;
        m_nOldTime = info.m_nCurTime;
        info.m_nCurDate = kDate;
        info.m_nCurTime = 100000;
    }
    void TearDown() override
    {
        GridFixture::TearDown();
        GetGridSeams() = GridSeams();
        CSystemInfo& info = CSystemInfo::GetInstance();
        info.m_nCurDate = m_nOldDate;
        info.m_nCurTime = m_nOldTime;
    }

    PageParamMap Params(const char* pszCategory, const char* pszName) const
    {
        return {{"groupclass", pszCategory},
                {"groupname", pszName},
                {"gridhead_height", "20"},
                {"gridrow_height", "20"},
                {"fieldparams", "cols.xml"}};
    }
    // A block laid out at the top of the page with a header of 20 and rows of 20 pixels.
    CBlockGrid* Make(const PageParamMap& params, int nHeight = 20 + 10 * 20)
    {
        return MakeBlock<CBlockGrid>(params, nHeight);
    }
    CRecordingRowToolbar* Toolbar() const
    {
        return dynamic_cast<CRecordingRowToolbar*>(m_pBlock->m_pToolbar.get());
    }
    static CGoods* Goods(DWORD id) { return GetGoodsTable()->GetGoods(id, TRUE); }
    void SaveGroup(const char* pszName, std::initializer_list<DWORD> ids)
    {
        CArray<DWORD, DWORD> arr;
        for (DWORD id : ids)
        {
            arr.Add(id);
            Goods(id);
        }
        ASSERT_TRUE(SaveGroupIds(GROUP_CATEGORY_USER, pszName, arr));
    }
    void Click(POINT pt)
    {
        const LPARAM lp = MAKELPARAM(pt.x, pt.y);
        m_pBlock->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, lp);
        m_pBlock->SendMessage(WM_LBUTTONUP, 0, lp);
    }
    POINT TitlePoint(int nCol) const
    {
        const RECT rc = m_pBlock->m_grid.GetHeaderCellRect(nCol);
        return {(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2};
    }
    void Repaint()
    {
        m_pBlock->Invalidate(FALSE);
        m_pBlock->UpdateWindow();
    }

    int m_nOldDate = 0, m_nOldTime = 0;
};

// ---- Parameters, columns and request --------------------------------------------------------

TEST_F(BlockGridTest, ParametersAndASecondCallKeepTheColumns)
{
    testkit::CollectingNetwork net;
    m_context.m_pNetwork = &net;
    PageParamMap params = Params(GROUP_CATEGORY_SYSTEM, "A股板块");
    params["defaultsortid"] = "-140";
    params["solidcount"] = "2";
    params["gridlineshow"] = "0";
    Make(params);
    ASSERT_EQ(m_pBlock->m_arrColumns.size(), 8u);
    EXPECT_EQ(m_pBlock->m_grid.m_columnWidths.size(), 8u);
    EXPECT_EQ(m_pBlock->m_grid.m_nFixedColumns, 2);
    EXPECT_EQ(m_pBlock->m_grid.m_nHeaderHeight, 20);
    EXPECT_EQ(m_pBlock->m_grid.m_nRowHeight, 20);
    EXPECT_EQ(m_pBlock->m_bLine, 0);
    EXPECT_EQ(m_pBlock->m_bServerGroup, 1);
    EXPECT_NE(m_pBlock->m_group.m_dwMask, 0u);
    EXPECT_EQ(m_pBlock->m_group.m_nSortField, -140);
    EXPECT_EQ(m_pBlock->m_group.m_cDirection, 0);
    ASSERT_FALSE(net.sent.empty()); // shown with a connection: asked at once

    // A second call that names only the row height: the columns are read once more, not
    // added again; the header height it does not name stays.
    m_pBlock->SetParamers({{"gridrow_height", "24"}, {"gridlineshow", ""}});
    EXPECT_EQ(m_pBlock->m_arrColumns.size(), 8u);
    EXPECT_EQ(m_pBlock->m_grid.m_columnWidths.size(), 8u);
    EXPECT_EQ(m_pBlock->m_grid.m_nRowHeight, 24);
    EXPECT_EQ(m_pBlock->m_bLine, 1);
    m_pBlock->SetParamers({{"gridrow_height", "0"}, {"gridhead_height", ""}});
    EXPECT_EQ(m_pBlock->m_grid.m_nRowHeight, 24);
    EXPECT_EQ(m_pBlock->m_grid.m_nHeaderHeight, 0);

    // Directions: "UP" is -1, "down" 1, anything else 0, an empty value keeps it.
    struct
    {
        const char* text;
        int dir;
    } const dirs[] = {{"UP", -1}, {"", -1}, {"Down", 1}, {"sideways", 0}};
    for (const auto& d : dirs)
    {
        m_pBlock->SetParamers({{"defaultsortdir", d.text}});
        EXPECT_EQ(m_pBlock->m_group.m_cDirection, d.dir) << d.text;
    }
    m_context.m_pNetwork = nullptr;
    m_pBlock->_DeleteSocketData();
}

TEST_F(BlockGridTest, AMissingColumnFileGivesNoColumnsAndIsNotWritten)
{
    PageParamMap params = Params(GROUP_CATEGORY_USER, "主要指数");
    params["fieldparams"] = "nofile.xml";
    Make(params);
    EXPECT_TRUE(m_pBlock->m_arrColumns.empty());
    delete m_pBlock;
    m_pBlock = nullptr;
    EXPECT_FALSE(std::filesystem::exists(m_dir.path() / "Config" / "nofile.xml"));
}

TEST_F(BlockGridTest, AMovedColumnKeepsItsPlaceAfterARestartAndTheHandleColumnStays)
{
    Make(Params(GROUP_CATEGORY_USER, "主要指数"));
    CGridUI& grid = m_pBlock->m_grid;
    auto move = [&](int nFrom, int nTo)
    {
        // What the grid control does after a drop: the call, then the widths swapped.
        m_pBlock->OnMoveColumn(&grid, nFrom, nTo);
        std::swap(grid.m_columnWidths[nFrom], grid.m_columnWidths[nTo]);
    };
    const std::vector<int> before = grid.m_columnWidths;
    move(1, 3); // the handle column anywhere
    move(3, 1); // onto the handle column
    move(2, 2);
    EXPECT_EQ(grid.m_columnWidths, before);
    EXPECT_EQ(m_pBlock->m_arrColumns[1].m_nFieldID, -1);

    grid.m_columnWidths[7] = 123;
    move(2, 7); // the price (right) and the volume (left)
    EXPECT_EQ(m_pBlock->m_arrColumns[2].m_nFieldID, 500);
    EXPECT_EQ(m_pBlock->m_arrColumns[7].m_nFieldID, 4);
    delete m_pBlock;
    m_pBlock = nullptr;

    Make(Params(GROUP_CATEGORY_USER, "主要指数"));
    const std::vector<CGridColumn>& cols = m_pBlock->m_arrColumns;
    ASSERT_EQ(cols.size(), 8u);
    EXPECT_EQ(cols[2].m_nFieldID, 500);
    EXPECT_EQ(cols[2].m_nWidth, 123);
    EXPECT_EQ(cols[2].m_nFormat, GRID_FORMAT_LEFT);
    EXPECT_EQ(cols[7].m_nFieldID, 4);
    EXPECT_EQ(cols[7].m_nFormat, GRID_FORMAT_RIGHT);
    EXPECT_EQ(cols[7].m_nWidth, 90);
}

// Two grids on one column file (the quote list's boards): the one the user left alone goes
// last at exit and must not write the file's old order over the moved one.
TEST_F(BlockGridTest, AGridLeftAloneDoesNotUndoTheMoveOfAnotherOnTheSameFile)
{
    CBlockGrid* pUntouched = Make(Params(GROUP_CATEGORY_USER, "主要指数"));
    CBlockGrid* pMoved = Make(Params(GROUP_CATEGORY_USER, "主要指数"));
    CGridUI& grid = pMoved->m_grid;
    pMoved->OnMoveColumn(&grid, 2, 7);
    std::swap(grid.m_columnWidths[2], grid.m_columnWidths[7]);
    delete pMoved;
    delete pUntouched;
    m_pBlock = nullptr;

    Make(Params(GROUP_CATEGORY_USER, "主要指数"));
    const std::vector<CGridColumn>& cols = m_pBlock->m_arrColumns;
    ASSERT_EQ(cols.size(), 8u);
    EXPECT_EQ(cols[2].m_nFieldID, 500);
    EXPECT_EQ(cols[7].m_nFieldID, 4);
}

TEST_F(BlockGridTest, RequestBodies)
{
    testkit::CollectingNetwork net;
    m_context.m_pNetwork = &net;
    SaveGroup("主要指数", {1, 1399001, 300, 2, 3});

    // The default order: sort -9999, direction 0, start 0 and the rows as an explicit list,
    // whatever the scroll position.
    PageParamMap params = Params(GROUP_CATEGORY_USER, "主要指数");
    params["defaultsortid"] = "-8000";
    Make(params, 20 + 3 * 20);
    m_pBlock->m_grid.m_nRowCount = 5;
    m_pBlock->m_grid.RecalcLayout();
    m_pBlock->HandleMouseWheel(0, -120, CPoint());
    EXPECT_GT(m_pBlock->m_grid.GetFirstRow(), 0);
    m_pBlock->_RequestData();
    CDS_GridData* pReq = net.Last<CDS_GridData>();
    ASSERT_NE(pReq, nullptr);
    EXPECT_EQ(pReq->m_nSortField, -9999);
    EXPECT_EQ(pReq->m_cDirection, 0);
    EXPECT_EQ(pReq->m_nStart, 0);
    std::vector<DWORD> ids;
    for (CGoods* p : pReq->m_arrGoods)
        ids.push_back(p->GetID());
    EXPECT_EQ(ids, (std::vector<DWORD>{1, 1399001, 300, 2, 3}));
    EXPECT_EQ(pReq->m_nRows, 3);
    EXPECT_EQ(pReq->m_cExtraColumns, 0);
    CBuffer body;
    ASSERT_TRUE(pReq->WriteRequest(body));
    body.SkipData(16 + 2);
    EXPECT_EQ(body.ReadByte(), 1); // a goods set
    EXPECT_EQ(body.ReadByte(), 0); // as ids
    EXPECT_EQ(body.ReadWord(), 5);
    body.SkipData(5 * 4);
    EXPECT_EQ(body.ReadShort(), -9999);
    delete m_pBlock;
    m_pBlock = nullptr;

    // Rows asked: those of the page, at most 200.
    for (auto [nRows, nAsked] : {std::pair{35, 35}, std::pair{260, 200}})
    {
        PageParamMap p = Params(GROUP_CATEGORY_SYSTEM, "A股板块");
        p["defaultsortid"] = "4";
        p["gridhead_height"] = "0";
        p["gridrow_height"] = "2";
        Make(p, nRows * 2);
        ASSERT_NE(net.Last<CDS_GridData>(), nullptr);
        EXPECT_EQ(net.Last<CDS_GridData>()->m_nRows, nAsked) << nRows;
        EXPECT_EQ(net.Last<CDS_GridData>()->m_nSortField, 4);
        EXPECT_EQ(net.Last<CDS_GridData>()->m_cByGroupID, 1); // the server knows the group itself
        EXPECT_TRUE(net.Last<CDS_GridData>()->m_arrGoods.empty());
        delete m_pBlock;
        m_pBlock = nullptr;
    }

    // The user's own indexes are never asked for: the request stays unsent.
    const size_t nSent = net.sent.size();
    Make(Params(GROUP_CATEGORY_SYSTEM, "自定义指数"));
    m_pBlock->_RequestData();
    EXPECT_EQ(net.sent.size(), nSent);
    ASSERT_NE(m_pBlock->m_pRequest, nullptr);
    delete m_pBlock; // the unsent request goes with it (the sanitizer build sees a leak)
    m_pBlock = nullptr;

    // Extra columns: any column id in 101-120 or 601-620.
    for (auto [pszID, nFlag] : {std::pair{"105", 1}, std::pair{"620", 1}, std::pair{"600", 0}})
    {
        const std::string text =
            std::string("<grid><field id=\"-1\"/><field id=\"") + pszID + "\"/></grid>";
        testsupport::WriteFileBytes(m_dir.path() / "Config" / "extra.xml", text);
        PageParamMap p = Params(GROUP_CATEGORY_SYSTEM, "A股板块");
        p["fieldparams"] = "extra.xml";
        Make(p);
        ASSERT_NE(net.Last<CDS_GridData>(), nullptr);
        EXPECT_EQ(net.Last<CDS_GridData>()->m_cExtraColumns, nFlag) << pszID;
        delete m_pBlock;
        m_pBlock = nullptr;
    }

    // No connection: nothing is made.
    m_context.m_pNetwork = nullptr;
    Make(Params(GROUP_CATEGORY_SYSTEM, "A股板块"));
    EXPECT_EQ(m_pBlock->m_pRequest, nullptr);
}

TEST_F(BlockGridTest, AListMadeBeforeTheGoodsTableFillsWhenTheTableIsReady)
{
    testkit::CollectingNetwork net;
    m_context.m_pNetwork = &net;
    CArray<DWORD, DWORD> ids;
    ids.Add(1);
    ids.Add(1399001);
    ASSERT_TRUE(SaveGroupIds(GROUP_CATEGORY_USER, "主要指数", ids));
    Make(Params(GROUP_CATEGORY_USER, "主要指数"));
    EXPECT_TRUE(m_pBlock->m_arrRows.empty()); // no goods known yet
    ASSERT_NE(net.Last<CDS_GridData>(), nullptr);
    EXPECT_TRUE(net.Last<CDS_GridData>()->m_arrGoods.empty());
    Goods(1);
    Goods(1399001);
    m_pBlock->DoMessage(WM_TRADE_DATE_RESET_DONE, 0, 0);
    EXPECT_EQ(m_pBlock->m_arrRows.size(), 2u);
    EXPECT_EQ(m_pBlock->m_grid.m_nRowCount, 2);
    ASSERT_EQ(net.Last<CDS_GridData>()->m_arrGoods.size(), 2u);
    EXPECT_EQ(net.Last<CDS_GridData>()->m_arrGoods[1]->GetID(), 1399001u);
    m_context.m_pNetwork = nullptr;
    m_pBlock->_DeleteSocketData();
}

TEST_F(BlockGridTest, StaleAndDamagedRepliesLeaveTheRows)
{
    testkit::CollectingNetwork net;
    m_context.m_pNetwork = &net;
    SaveGroup("主要指数", {1, 1399001, 300});
    Make(Params(GROUP_CATEGORY_USER, "主要指数"));
    CDS_GridData* pReq = m_pBlock->m_pRequest;
    ASSERT_NE(pReq, nullptr);
    CBuffer written;
    ASSERT_TRUE(pReq->WriteRequest(written)); // sequence 1
    auto feed = [&](const std::string& body)
    {
        const BYTE head[16] = {};
        CBuffer in;
        in.Write(body.data(), static_cast<UINT>(body.size()));
        pReq->ReadReply(head, in);
        m_pBlock->OnSockDataRefreshed(pReq);
    };
    const std::vector<DWORD> before = {1, 1399001, 300};
    auto rows = [&]
    {
        std::vector<DWORD> v;
        for (CGoods* p : m_pBlock->m_arrRows)
            v.push_back(p ? p->GetID() : 0);
        return v;
    };
    // A page of another send, a cut page and rows that do not decode.
    feed(testkit::QuoteListService::PageReply(7, 0, 1, 0, {600000}));
    EXPECT_EQ(rows(), before);
    std::string cut = testkit::QuoteListService::PageReply(1, 0, 3, 0, {300, 1, 1399001});
    cut.resize(cut.size() - 6);
    feed(cut);
    EXPECT_EQ(rows(), before);
    feed(std::string("\x02\x01\x00\x01\x00\x01\x00\x00\x00\xFF\xFF\xFF", 12));
    EXPECT_EQ(rows(), before);
    // A whole page of this send reorders them.
    feed(testkit::QuoteListService::PageReply(1, 0, 3, 0, {300, 1, 1399001}));
    EXPECT_EQ(rows(), (std::vector<DWORD>{300, 1, 1399001}));
    m_context.m_pNetwork = nullptr;
    m_pBlock->_DeleteSocketData();
}

// ---- Against the test server ----------------------------------------------------------------

class BlockGridServerTest : public BlockGridTest
{
protected:
    void SetUp() override
    {
        BlockGridTest::SetUp();
        wqc::EnsureEventLoop();
        m_clock.SetUnixMs(testkit::Market::UnixMsAt(kDate, 100000));
        quotestest::ConnectToServer(m_server, m_pNet);
        m_context.m_pNetwork = m_pNet;
    }
    void TearDown() override
    {
        DeleteBlock();
        m_context.m_pNetwork = nullptr;
        quotestest::DisconnectFromServer(m_server, m_pNet);
        BlockGridTest::TearDown();
    }
    // Waits for the block's next sorted page.
    bool NextPage()
    {
        CDS_GridData* pReq = m_pBlock->m_pRequest;
        const WORD wPages = pReq ? pReq->m_wPages : 0;
        return pReq && wqc::PumpUntil(
                           [&] { return m_pBlock->m_pRequest == pReq && pReq->m_wPages > wPages; });
    }
    // The whole market's list sorted by the change column (220 pixels: about ten rows a page),
    // its first page arrived.
    bool MakeSortedMarket()
    {
        PageParamMap params = Params(GROUP_CATEGORY_SYSTEM, "A股板块");
        params["defaultsortid"] = "4";
        params["defaultsortdir"] = "up";
        Make(params, 20 + 10 * 20);
        return NextPage();
    }
    // The server's order of the A shares by a field, descending.
    std::vector<uint32_t> ServerOrder(short nField) const
    {
        std::vector<uint32_t> ids = m_lists.GroupGoods(0, GROUP_CATEGORY_SYSTEM, "A股板块");
        return m_lists.Sorted(ids, nField, 0xFF);
    }
    std::vector<DWORD> Rows(size_t n) const
    {
        std::vector<DWORD> v;
        for (size_t i = 0; i < n && i < m_pBlock->m_arrRows.size(); ++i)
            v.push_back(m_pBlock->m_arrRows[i] ? m_pBlock->m_arrRows[i]->GetID() : 0);
        return v;
    }

    testkit::Market m_market{3, kDate};
    testkit::QuoteServer m_server;
    testkit::QuoteListService m_lists{m_server, m_market};
    INetwork* m_pNet = nullptr;
};

TEST_F(BlockGridServerTest, RowsTakeTheTotalAndEachPageLandsAtItsStart)
{
    ASSERT_TRUE(MakeSortedMarket());
    const std::vector<uint32_t> order = ServerOrder(4);
    ASSERT_GT(order.size(), 30u);
    EXPECT_EQ(m_pBlock->m_arrRows.size(), order.size());
    EXPECT_EQ(m_pBlock->m_grid.m_nRowCount, static_cast<int>(order.size()));
    EXPECT_EQ(Rows(10), std::vector<DWORD>(order.begin(), order.begin() + 10));
    EXPECT_EQ(m_pBlock->m_arrRows[10], nullptr); // not asked for yet

    // Scrolling asks for the page at the new first row.
    m_pBlock->HandleMouseWheel(0, -120 * 5, CPoint());
    ASSERT_EQ(m_pBlock->m_grid.GetFirstRow(), 20);
    ASSERT_TRUE(NextPage());
    EXPECT_EQ(m_pBlock->m_pRequest->m_nFirst, 20);
    for (size_t i = 20; i < 30; ++i)
        ASSERT_NE(m_pBlock->m_arrRows[i], nullptr) << i;
    EXPECT_EQ(m_pBlock->m_arrRows.size(), order.size());
    EXPECT_EQ(m_pBlock->m_arrRows[25]->GetID(), order[25]);
}

// Page Down in a sorted list: the new page's rows hold what an earlier page left there until
// the server's page arrives. The page beside the list hears the goods the row shows then,
// never the one left behind (its blocks would load a goods only to load another).
TEST_F(BlockGridServerTest, PageDownAnnouncesTheGoodsOfTheArrivedPageOnly)
{
    ASSERT_TRUE(MakeSortedMarket());
    const std::vector<uint32_t> order = ServerOrder(4);
    ASSERT_GT(order.size(), 30u);
    const int nPerPage = m_pBlock->m_grid.GetRowsPerPage();
    ASSERT_GT(nPerPage, 0);
    // An earlier order left the second row's goods everywhere below the first page.
    CGoods* pLeft = m_pBlock->m_arrRows[1];
    for (size_t i = static_cast<size_t>(nPerPage); i < m_pBlock->m_arrRows.size(); ++i)
        m_pBlock->m_arrRows[i] = pLeft;
    Click(CellPoint(0, 2));
    pelvar::ProcessPendingEvents();
    m_page.messages.clear();

    EXPECT_TRUE(m_pBlock->HandleKeyDown(VK_NEXT, 1, 0));
    EXPECT_TRUE(m_pBlock->HandleKeyUp(VK_NEXT, 1, 0));
    const int nSel = m_pBlock->m_grid.GetCurSel();
    ASSERT_GE(nSel, nPerPage);
    pelvar::ProcessPendingEvents();
    EXPECT_TRUE(m_page.Of(WM_GRID_SELGOODS).empty()) << "announced before its page arrived";

    ASSERT_TRUE(NextPage());
    pelvar::ProcessPendingEvents();
    ASSERT_EQ(m_page.Of(WM_GRID_SELGOODS).size(), 1u);
    EXPECT_EQ(m_page.Of(WM_GRID_SELGOODS).back().wParam, order[static_cast<size_t>(nSel)]);
    EXPECT_EQ(m_pBlock->m_dwGoodsID, order[static_cast<size_t>(nSel)]);

    // A move within the page that has arrived is announced at once, as before.
    m_page.messages.clear();
    EXPECT_TRUE(m_pBlock->HandleKeyDown(VK_DOWN, 1, 0));
    EXPECT_TRUE(m_pBlock->HandleKeyUp(VK_DOWN, 1, 0));
    pelvar::ProcessPendingEvents();
    ASSERT_EQ(m_page.Of(WM_GRID_SELGOODS).size(), 1u);
    EXPECT_EQ(m_page.Of(WM_GRID_SELGOODS).back().wParam, order[static_cast<size_t>(nSel) + 1]);
}

TEST_F(BlockGridServerTest, ATallWindowShowsAllItsRowsFilled)
{
    PageParamMap params = Params(GROUP_CATEGORY_SYSTEM, "A股板块");
    params["defaultsortid"] = "-140";
    params["gridhead_height"] = "0";
    params["gridrow_height"] = "4";
    Make(params, 150 * 4);
    ASSERT_EQ(m_pBlock->m_grid.GetRowsPerPage(), 150);
    ASSERT_TRUE(NextPage());
    ASSERT_GE(m_pBlock->m_arrRows.size(), 150u);
    const size_t nFilled = static_cast<size_t>(std::count_if(m_pBlock->m_arrRows.begin(),
                                                             m_pBlock->m_arrRows.begin() + 150,
                                                             [](CGoods* p) { return p; }));
    EXPECT_EQ(nFilled, 150u);
}

TEST_F(BlockGridServerTest, TheSelectionKeepsItsRowFor8SecondsThenFollowsItsGoods)
{
    ASSERT_TRUE(MakeSortedMarket());
    // The first reply announces the selected row's goods.
    ASSERT_TRUE(pelvar::PumpUntil([&] { return !m_page.Of(WM_GRID_SELGOODS).empty(); }));
    EXPECT_EQ(m_page.Of(WM_GRID_SELGOODS).back().wParam, m_pBlock->m_arrRows[0]->GetID());

    // A click on row 3 makes its goods the block's.
    Click(CellPoint(3, 2));
    ASSERT_EQ(m_pBlock->m_grid.GetCurSel(), 3);
    const DWORD dwPicked = m_pBlock->m_arrRows[3]->GetID();
    EXPECT_EQ(m_pBlock->m_dwGoodsID, dwPicked);
    pelvar::ProcessPendingEvents();
    EXPECT_EQ(m_page.Of(WM_GRID_SELGOODS).back().wParam, dwPicked);

    // Another order within 8 seconds: the row stays, its new goods is announced.
    m_clock.Advance(1000);
    m_pBlock->m_group.m_cDirection = 1;
    m_pBlock->_RequestData();
    ASSERT_TRUE(NextPage());
    EXPECT_EQ(m_pBlock->m_grid.GetCurSel(), 3);
    const DWORD dwNow = m_pBlock->m_arrRows[3]->GetID();
    ASSERT_NE(dwNow, dwPicked);
    EXPECT_EQ(m_pBlock->m_dwGoodsID, dwNow);
    pelvar::ProcessPendingEvents();
    EXPECT_EQ(m_page.Of(WM_GRID_SELGOODS).back().wParam, dwNow);

    // 8 seconds after the click the selection follows the goods.
    m_clock.Advance(GRID_SELECTION_HOLD);
    m_pBlock->m_group.m_cDirection = -1;
    m_pBlock->_RequestData();
    ASSERT_TRUE(NextPage());
    const std::vector<DWORD> rows = Rows(m_pBlock->m_arrRows.size());
    const auto it = std::find(rows.begin(), rows.end(), dwNow);
    ASSERT_NE(it, rows.end());
    EXPECT_NE(it - rows.begin(), 3);
    EXPECT_EQ(m_pBlock->m_grid.GetCurSel(), static_cast<int>(it - rows.begin()));

    // Scrolled out of view, the page hears -1 for the selected row.
    m_page.messages.clear();
    m_pBlock->HandleMouseWheel(0, -120 * 5, CPoint());
    pelvar::ProcessPendingEvents();
    ASSERT_FALSE(m_page.Of(WM_GRID_SELROW_MOVED).empty());
    EXPECT_EQ(m_page.Of(WM_GRID_SELROW_MOVED).back().lParam, -1);
}

// A ranking follows the market: as prices move, the pushed pages put the rows in the server's
// new order.
TEST_F(BlockGridServerTest, ARankingReRanksAsPricesMove)
{
    PageParamMap params = Params(GROUP_CATEGORY_SYSTEM, "A股板块");
    params["defaultsortid"] = "-140";
    params["defaultsortdir"] = "up";
    Make(params, 20 + 10 * 20);
    ASSERT_TRUE(NextPage());
    const std::vector<uint32_t> first = ServerOrder(-140);
    ASSERT_EQ(Rows(10), std::vector<DWORD>(first.begin(), first.begin() + 10));

    m_clock.SetUnixMs(testkit::Market::UnixMsAt(kDate, 143000));
    const std::vector<uint32_t> later = ServerOrder(-140);
    ASSERT_NE(std::vector<uint32_t>(first.begin(), first.begin() + 10),
              std::vector<uint32_t>(later.begin(), later.begin() + 10));
    EXPECT_EQ(1, m_lists.PushGrids());
    ASSERT_TRUE(NextPage());
    EXPECT_EQ(Rows(10), std::vector<DWORD>(later.begin(), later.begin() + 10));
}

// A push repaints only the rows that show something new: a row whose price moved is drawn
// again, the others are not; a scrolled page is drawn whole.
TEST_F(BlockGridServerTest, APushRepaintsOnlyTheRowsThatChanged)
{
    PageParamMap params = Params(GROUP_CATEGORY_SYSTEM, "A股板块");
    params["defaultsortid"] = "-140";
    params["defaultsortdir"] = "up";
    Make(params, 20 + 10 * 20);
    ASSERT_TRUE(NextPage());
    Repaint();
    const HWND hWnd = m_pBlock->GetSafeHwnd();
    auto drawn = [](const std::vector<pelvar::DrawCall>& calls, const char* pszText)
    {
        return std::any_of(calls.begin(), calls.end(),
                           [&](const pelvar::DrawCall& c)
                           { return c.op == "DrawText" && c.text == pszText; });
    };
    pelvar::StartDrawRecording(hWnd);
    EXPECT_EQ(m_pBlock->InvalidateChangedRows(), 0);

    // Nothing moved since the reply: nothing is drawn again.
    ::UpdateWindow(hWnd);
    std::vector<pelvar::DrawCall> calls = pelvar::TakeDrawRecording(hWnd);
    EXPECT_FALSE(drawn(calls, "2"));

    // The fourth row's last price moves: its row (numbered "4") is drawn, the second is not.
    CGoods* pGoods = m_pBlock->m_arrRows[3];
    ASSERT_NE(pGoods, nullptr);
    pGoods->m_nLast += 100;
    EXPECT_EQ(m_pBlock->InvalidateChangedRows(), 1);
    ::UpdateWindow(hWnd);
    calls = pelvar::TakeDrawRecording(hWnd);
    EXPECT_TRUE(drawn(calls, "4"));
    EXPECT_FALSE(drawn(calls, "2"));

    // Two rows far apart move: those two are drawn, not the rows between them.
    m_pBlock->m_arrRows[1]->m_nLast += 100;
    m_pBlock->m_arrRows[8]->m_nLast += 100;
    EXPECT_EQ(m_pBlock->InvalidateChangedRows(), 2);
    ::UpdateWindow(hWnd);
    calls = pelvar::TakeDrawRecording(hWnd);
    EXPECT_TRUE(drawn(calls, "2"));
    EXPECT_TRUE(drawn(calls, "9"));
    EXPECT_FALSE(drawn(calls, "5"));

    // Scrolled on, the next push draws the whole page.
    m_pBlock->HandleMouseWheel(0, -120, CPoint());
    EXPECT_EQ(m_pBlock->InvalidateChangedRows(), m_pBlock->m_grid.GetRowsPerPage());
    pelvar::StopDrawRecording(hWnd);
}

// A new order starts at the top of the list, wherever it was scrolled to.
TEST_F(BlockGridServerTest, ASortStartsAtTheTop)
{
    PageParamMap params = Params(GROUP_CATEGORY_SYSTEM, "A股板块");
    params["defaultsortid"] = "-140";
    params["defaultsortdir"] = "up";
    Make(params, 20 + 10 * 20);
    ASSERT_TRUE(NextPage());
    m_pBlock->HandleMouseWheel(0, -120 * 10, CPoint());
    ASSERT_EQ(m_pBlock->m_grid.GetFirstRow(), 40);
    ASSERT_TRUE(NextPage());
    Click(TitlePoint(2));
    ASSERT_EQ(m_pBlock->m_group.m_nSortField, 4);
    EXPECT_EQ(m_pBlock->m_grid.GetFirstRow(), 0);
    EXPECT_EQ(m_pBlock->m_grid.GetCurSel(), 0);
    ASSERT_TRUE(NextPage());
    EXPECT_EQ(m_pBlock->m_pRequest->m_nFirst, 0);
    const std::vector<uint32_t> order = ServerOrder(4);
    EXPECT_EQ(Rows(10), std::vector<DWORD>(order.begin(), order.begin() + 10));
}

// Shown again after the chart paged on to other goods, the list selects the row of the goods
// the page context now holds, and announces it; a goods the rows do not hold changes nothing.
TEST_F(BlockGridServerTest, ShownAgainTheListSelectsTheContextsGoods)
{
    ASSERT_TRUE(MakeSortedMarket());
    Click(CellPoint(1, 2));
    ASSERT_EQ(m_pBlock->m_grid.GetCurSel(), 1);
    const DWORD dwLater = m_pBlock->m_arrRows[6]->GetID();

    m_pBlock->ShowWindow(SW_HIDE);
    m_context.m_dwCurGoodsID = dwLater;
    m_page.messages.clear();
    m_pBlock->ShowWindow(SW_SHOW);
    pelvar::ProcessPendingEvents();
    EXPECT_EQ(m_pBlock->m_grid.GetCurSel(), 6);
    EXPECT_EQ(m_pBlock->m_dwGoodsID, dwLater);
    ASSERT_FALSE(m_page.Of(WM_GRID_SELGOODS).empty());
    EXPECT_EQ(m_page.Of(WM_GRID_SELGOODS).back().wParam, dwLater);

    m_pBlock->ShowWindow(SW_HIDE);
    m_context.m_dwCurGoodsID = 1; // an index: not among the A shares
    m_pBlock->ShowWindow(SW_SHOW);
    pelvar::ProcessPendingEvents();
    EXPECT_EQ(m_pBlock->m_grid.GetCurSel(), 6);
}

// Until the user picks a row, the list keeps its top in view and its first row selected: the
// goods another list announced, deep in this ranking, does not pull the view down when the tab
// opens, and a ranking that moves that goods down does not take the selection with it.
TEST_F(BlockGridServerTest, UntilARowIsChosenTheListKeepsItsTop)
{
    ASSERT_TRUE(MakeSortedMarket());
    // The wheel (which picks no row) brings a later page in and goes back to the top.
    m_pBlock->HandleMouseWheel(0, -120 * 5, CPoint());
    ASSERT_TRUE(NextPage());
    const int nDeep = m_pBlock->m_grid.GetFirstRow() + 2;
    ASSERT_GT(nDeep, 10);
    ASSERT_NE(m_pBlock->m_arrRows[nDeep], nullptr);
    const DWORD dwDeep = m_pBlock->m_arrRows[nDeep]->GetID();
    m_pBlock->HandleMouseWheel(0, 120 * 50, CPoint());
    ASSERT_TRUE(NextPage());
    ASSERT_EQ(m_pBlock->m_grid.GetFirstRow(), 0);
    m_pBlock->m_grid.SetCurSel(0);

    m_pBlock->ShowWindow(SW_HIDE);
    m_context.m_dwCurGoodsID = dwDeep;
    m_pBlock->ShowWindow(SW_SHOW);
    pelvar::ProcessPendingEvents();
    EXPECT_EQ(m_pBlock->m_grid.GetFirstRow(), 0);
    EXPECT_EQ(m_pBlock->m_grid.GetCurSel(), 0);

    // The order turns over long after the tab opened: the first row stays the selected one.
    const DWORD dwTop = m_pBlock->m_arrRows[0]->GetID();
    m_clock.Advance(GRID_SELECTION_HOLD + 1000);
    m_pBlock->m_group.m_cDirection = static_cast<signed char>(-m_pBlock->m_group.m_cDirection);
    m_pBlock->_RequestData();
    ASSERT_TRUE(NextPage());
    ASSERT_NE(m_pBlock->m_arrRows[0]->GetID(), dwTop);
    EXPECT_EQ(m_pBlock->m_grid.GetCurSel(), 0);
    EXPECT_EQ(m_pBlock->m_grid.GetFirstRow(), 0);
    EXPECT_EQ(m_pBlock->m_dwGoodsID, m_pBlock->m_arrRows[0]->GetID());
}

TEST_F(BlockGridServerTest, ALostLinkIsAskedAgainAfterTheNextLogin)
{
    PageParamMap params = Params(GROUP_CATEGORY_SYSTEM, "A股板块");
    params["defaultsortid"] = "4";
    Make(params);
    ASSERT_TRUE(NextPage());
    const size_t nRows = m_pBlock->m_arrRows.size();
    m_server.Stop();
    ASSERT_TRUE(wqc::PumpUntil([&] { return m_pNet->GetState() != WQC_STATE_CONNECTED; }));
    EXPECT_EQ(m_pBlock->m_arrRows.size(), nRows); // the rows stay
    ASSERT_TRUE(m_server.Start());
    ASSERT_TRUE(m_pNet->Connect("127.0.0.1", m_server.Port(), 0));
    ASSERT_TRUE(wqc::PumpUntil([&] { return m_pNet->GetState() == WQC_STATE_CONNECTED; }));
    m_pBlock->OnAfterLogin(1);
    ASSERT_TRUE(NextPage());
    EXPECT_EQ(m_pBlock->m_arrRows.size(), nRows);
}

// ---- Painting -------------------------------------------------------------------------------

COLORREF Skin(const char* pszKey)
{
    return CResourceManager::getInstance()->GetAppColor(pszKey);
}

TEST_F(BlockGridTest, TitlesShowTheSortAndRowsTheirNumbers)
{
    SaveGroup("主要指数", {1, 1399001, 300});
    PageParamMap params = Params(GROUP_CATEGORY_USER, "主要指数");
    params["defaultsortid"] = "4";
    params["defaultsortdir"] = "up";
    Make(params);
    const HWND hWnd = m_pBlock->GetSafeHwnd();
    auto find = [](const std::vector<pelvar::DrawCall>& calls, const std::string& text)
    {
        return std::find_if(calls.begin(), calls.end(),
                            [&](const pelvar::DrawCall& c)
                            { return c.op == "DrawText" && c.text == text; });
    };
    pelvar::StartDrawRecording(hWnd);
    Repaint();
    std::vector<pelvar::DrawCall> calls = pelvar::TakeDrawRecording(hWnd);
    auto it = find(calls, "最新↓");
    ASSERT_NE(it, calls.end());
    EXPECT_EQ(it->color, Skin("rise"));
    EXPECT_NE(find(calls, "涨幅"), calls.end());
    for (const char* psz : {"1", "2", "3"})
    {
        auto row = find(calls, psz);
        ASSERT_NE(row, calls.end()) << psz;
        EXPECT_EQ(row->color, Skin("equal"));
    }
    EXPECT_EQ(find(calls, "4"), calls.end()); // three rows only

    m_pBlock->m_group.m_cDirection = 1;
    Repaint();
    calls = pelvar::TakeDrawRecording(hWnd);
    it = find(calls, "最新↑");
    ASSERT_NE(it, calls.end());
    EXPECT_EQ(it->color, Skin("fall"));
    m_pBlock->m_group.m_cDirection = 0;
    Repaint();
    calls = pelvar::TakeDrawRecording(hWnd);
    EXPECT_NE(find(calls, "最新"), calls.end());
    pelvar::StopDrawRecording(hWnd);
}

TEST_F(BlockGridTest, TheSelectedRowAndTheOthersInTheirSkinColours)
{
    SaveGroup("主要指数", {1, 1399001, 300, 2});
    const char* const names[] = {"上证指数", "深证成指", "沪深300", "A股指数"};
    int i = 0;
    for (DWORD id : {1u, 1399001u, 300u, 2u})
    {
        CGoods* p = Goods(id);
        std::memset(p->m_szName, 0, sizeof(p->m_szName));
        std::memcpy(p->m_szName, names[i], std::min(std::strlen(names[i]), sizeof(p->m_szName)));
        p->m_nPreClose = 3000000;
        p->m_nLast = 3012000 - (i % 2) * 24000 + i * 1000;
        ++i;
    }
    Make(Params(GROUP_CATEGORY_USER, "主要指数"));
    for (const char* pszTemplate : {"blue", "black", "white"})
    {
        ASSERT_TRUE(CResourceManager::getInstance()->ChangeTemplate(pszTemplate));
        LoadSkinColors();
        m_pBlock->OnSkinChanged();
        m_pBlock->m_grid.SetCurSel(1);
        // The third row's price has just risen: it flashes in the shot.
        Goods(300)->m_nLast = 3014000;
        Repaint();
        Goods(300)->m_nLast = 3016000;
        Repaint();
        const std::string path =
            testsupport::ScreenshotPath((std::string("blockgrid-") + pszTemplate + ".png").c_str());
        ASSERT_TRUE(pelvar::SaveWindowPng(m_host.GetSafeHwnd(), path));
        const HWND hWnd = m_pBlock->GetSafeHwnd();
        // Left of the row-number text, in the row band.
        const RECT rcSel = m_pBlock->m_grid.GetRowRect(1);
        const RECT rcOther = m_pBlock->m_grid.GetRowRect(0);
        EXPECT_EQ(pelvar::GetWindowPixel(hWnd, 3, rcSel.top + 5), Skin("gridselback"))
            << pszTemplate;
        EXPECT_EQ(pelvar::GetWindowPixel(hWnd, 3, rcOther.top + 5), Skin("gridback"))
            << pszTemplate;
        // Under the last row: no rows, the grid's background; the header in its own colour.
        EXPECT_EQ(pelvar::GetWindowPixel(hWnd, 3, m_pBlock->m_grid.GetRowRect(6).top + 5),
                  Skin("gridback"))
            << pszTemplate;
        EXPECT_EQ(pelvar::GetWindowPixel(hWnd, 1, 1), Skin("gridtitleback")) << pszTemplate;
        const RECT rcFlash = m_pBlock->m_grid.GetCellRect(2, 2);
        EXPECT_EQ(pelvar::GetWindowPixel(hWnd, rcFlash.right - 3, rcFlash.top + 10),
                  Skin("color_ex58"))
            << pszTemplate;
        m_pBlock->m_arrFlashes.clear();
    }
}

// A change or amplitude of nothing is still a percentage: on every row its "%" stands at the
// cell's right edge in the small digits, the number left of it.
TEST_F(BlockGridTest, PercentColumnsKeepTheirSignOnRowsThatDidNotMove)
{
    testsupport::WriteFileBytes(m_dir.path() / "Config" / "percent.xml",
                                "<?xml version=\"1.0\" encoding=\"GBK\"?>\n<grid>"
                                "<field id=\"0\" text=\"序号\" width=\"40\" format=\"2\"/>"
                                "<field id=\"-1\" text=\"名称\" width=\"90\" format=\"1\"/>"
                                "<field id=\"-140\" text=\"涨幅\" width=\"90\"/>"
                                "<field id=\"-145\" text=\"振幅\" width=\"90\"/>"
                                "</grid>");
    // A share that moved, one that traded at its previous close only, one without a trade.
    const struct
    {
        DWORD id;
        int last, high, low;
        const char* change;
        const char* amplitude;
    } rows[] = {{600000, 10200, 10500, 9800, "+2.00", "7.00"},
                {600004, 10000, 10000, 10000, "0.00", "0.00"},
                {600006, 0, 0, 0, "0.00", "0.00"}};
    for (const auto& r : rows)
    {
        CGoods* p = Goods(r.id);
        p->m_nPreClose = 10000;
        p->m_nLast = r.last;
        p->m_nHigh = r.high;
        p->m_nLow = r.low;
    }
    SaveGroup("主要指数", {600000, 600004, 600006});
    PageParamMap params = Params(GROUP_CATEGORY_USER, "主要指数");
    params["fieldparams"] = "percent.xml";
    Make(params);
    const HWND hWnd = m_pBlock->GetSafeHwnd();
    pelvar::StartDrawRecording(hWnd);
    Repaint();
    const std::vector<pelvar::DrawCall> calls = pelvar::TakeDrawRecording(hWnd);
    pelvar::StopDrawRecording(hWnd);
    for (int nCol : {2, 3})
    {
        int nInkRight = -1;
        std::string firstShape;
        for (int nRow = 0; nRow < 3; ++nRow)
        {
            SCOPED_TRACE(std::to_string(nCol) + ":" + std::to_string(nRow));
            const CRect rcCell(m_pBlock->m_grid.GetCellRect(nRow, nCol));
            std::vector<std::string> texts;
            for (const pelvar::DrawCall& c : calls)
                if (c.op == "DrawText" && !c.text.empty() && c.rect.left >= rcCell.left &&
                    c.rect.right <= rcCell.right && c.rect.top >= rcCell.top &&
                    c.rect.bottom <= rcCell.bottom)
                    texts.push_back(c.text);
            const std::vector<std::string> expected = {"%", nCol == 2 ? rows[nRow].change
                                                                      : rows[nRow].amplitude};
            EXPECT_EQ(texts, expected);
            // The ink of the cell's right end, where the "%" stands: the same shape on every row,
            // whatever its colour.
            const COLORREF clrBack = pelvar::GetWindowPixel(hWnd, rcCell.left + 1, rcCell.top + 1);
            int nRight = -1;
            for (int x = rcCell.left; x < rcCell.right; ++x)
                for (int y = rcCell.top + 1; y < rcCell.bottom - 1; ++y)
                    if (pelvar::GetWindowPixel(hWnd, x, y) != clrBack)
                    {
                        nRight = x;
                        break;
                    }
            ASSERT_GE(nRight, 6);
            std::string shape;
            for (int y = rcCell.top + 1; y < rcCell.bottom - 1; ++y)
                for (int x = nRight - 5; x <= nRight; ++x)
                    shape += pelvar::GetWindowPixel(hWnd, x, y) != clrBack ? '#' : '.';
            if (nRow == 0)
            {
                nInkRight = nRight;
                firstShape = shape;
            }
            EXPECT_EQ(nRight, nInkRight);
            EXPECT_EQ(shape, firstShape);
        }
    }
}

TEST_F(BlockGridTest, AChangedPriceFlashesAndFades)
{
    SaveGroup("主要指数", {1, 1399001});
    CGoods* pGoods = Goods(1);
    pGoods->m_nPreClose = 3000000;
    pGoods->m_nLast = 3010000;
    Make(Params(GROUP_CATEGORY_USER, "主要指数"));
    m_pBlock->m_grid.SetCurSel(1);
    Repaint();
    // The first value seen never flashes.
    ASSERT_EQ(m_pBlock->m_arrFlashes.size(), 1u);
    EXPECT_EQ(m_pBlock->m_arrFlashes[0].m_nTick, GRID_FLASH_TICKS);
    EXPECT_EQ(m_pBlock->m_arrFlashes[0].m_nDirection, 0);
    EXPECT_EQ(m_pBlock->m_bTimerStopped, 0);

    pGoods->m_nLast = 3020000;
    Repaint();
    ASSERT_EQ(m_pBlock->m_arrFlashes.size(), 1u);
    EXPECT_EQ(m_pBlock->m_arrFlashes[0].m_nTick, 0);
    EXPECT_EQ(m_pBlock->m_arrFlashes[0].m_nDirection, 1);
    // The fill reaches 5 pixels past the text, at alpha 255 at first.
    const HWND hWnd = m_pBlock->GetSafeHwnd();
    const RECT rcCell = m_pBlock->m_grid.GetCellRect(0, 2);
    const int xFill = rcCell.right - 3;
    const int yFill = (rcCell.top + rcCell.bottom) / 2;
    EXPECT_EQ(pelvar::GetWindowPixel(hWnd, xFill, yFill), Skin("color_ex58"));
    std::vector<int> alphas;
    for (int i = 0; i < GRID_FLASH_TICKS; ++i)
    {
        alphas.push_back(CBlockGrid::FlashAlpha(m_pBlock->m_arrFlashes[0].m_nTick));
        m_pBlock->SendMessage(WM_TIMER, GRID_FLASH_TIMER, 0);
    }
    EXPECT_EQ(alphas.front(), 255);
    EXPECT_EQ(alphas.back(), 26);
    EXPECT_TRUE(std::is_sorted(alphas.rbegin(), alphas.rend()));
    Repaint();
    EXPECT_EQ(m_pBlock->m_arrFlashes[0].m_nTick, GRID_FLASH_TICKS);
    EXPECT_EQ(pelvar::GetWindowPixel(hWnd, xFill, yFill), Skin("gridback"));

    // A fall flashes the other way.
    pGoods->m_nLast = 3005000;
    Repaint();
    EXPECT_EQ(m_pBlock->m_arrFlashes[0].m_nDirection, -1);
    EXPECT_EQ(pelvar::GetWindowPixel(hWnd, xFill, yFill), Skin("color_ex57"));

    // "---" drops the goods' record.
    pGoods->m_nLast = 0;
    pGoods->m_nPreClose = 0;
    Repaint();
    EXPECT_TRUE(m_pBlock->m_arrFlashes.empty());
    m_pBlock->SendMessage(WM_TIMER, GRID_FLASH_TIMER, 0);
    EXPECT_EQ(m_pBlock->m_bTimerStopped, 1);

    // Outside the trading hours nothing starts.
    CSystemInfo::GetInstance().m_nCurTime = 120000;
    pGoods->m_nPreClose = 3000000;
    pGoods->m_nLast = 3030000;
    Repaint();
    pGoods->m_nLast = 3040000;
    Repaint();
    EXPECT_TRUE(m_pBlock->m_arrFlashes.empty());
    EXPECT_EQ(m_pBlock->m_bTimerStopped, 1);
}

// ---- Interaction ----------------------------------------------------------------------------

TEST_F(BlockGridTest, TitleClicksSortAndTheHandleColumnRestoresTheLayoutsSort)
{
    testkit::CollectingNetwork net;
    m_context.m_pNetwork = &net;
    PageParamMap params = Params(GROUP_CATEGORY_SYSTEM, "A股板块");
    params["defaultsortid"] = "-140";
    params["defaultsortdir"] = "down";
    Make(params);
    struct Step
    {
        int col;
        short field;
        int dir;
    } const steps[] = {
        {2, 4, -1}, {2, 4, 1}, {2, 4, -1}, {7, 500, -1}, {1, -140, 1}, {3, -140, -1},
    };
    for (const Step& s : steps)
    {
        const size_t nSent = net.sent.size();
        Click(TitlePoint(s.col));
        EXPECT_EQ(m_pBlock->m_group.m_nSortField, s.field) << s.col;
        EXPECT_EQ(m_pBlock->m_group.m_cDirection, s.dir) << s.col;
        EXPECT_EQ(net.sent.size(), nSent + 1) << s.col;
        EXPECT_EQ(net.Last<CDS_GridData>()->m_nSortField, s.field);
    }
    // When the handle column is the sort column its title does nothing at all.
    m_pBlock->m_group.m_nSortField = -1;
    const size_t nSent = net.sent.size();
    Click(TitlePoint(1));
    EXPECT_EQ(m_pBlock->m_group.m_nSortField, -1);
    EXPECT_EQ(net.sent.size(), nSent);
    m_context.m_pNetwork = nullptr;
    m_pBlock->_DeleteSocketData();
}

TEST_F(BlockGridTest, TheRowToolbarOffersItsButtonsInOrder)
{
    SaveGroup("自选股", {600000, 1});
    SaveGroup("我的自选", {600000, 1, 2001001, 1399001});
    CString strRefusal;
    GetGridSeams().watchlist.createRowToolbar = []
    { return std::make_unique<CRecordingRowToolbar>(); };
    GetGridSeams().positions.checkTrade = [&](const CUserTradeData& t, CString& strMessage)
    {
        EXPECT_EQ(t.m_nQuantity, 100);
        EXPECT_EQ(t.m_dPrice, 10.0);
        EXPECT_EQ(t.m_nDate, static_cast<int>(kDate));
        EXPECT_EQ(t.m_bySide, 1);
        strMessage = strRefusal;
        return strRefusal.IsEmpty();
    };
    Make(Params(GROUP_CATEGORY_USER, "我的自选"));
    CRecordingRowToolbar* pBar = Toolbar();
    ASSERT_NE(pBar, nullptr);
    auto hover = [&](int nRow, int nCol)
    {
        const POINT pt = CellPoint(nRow, nCol);
        m_pBlock->SendMessage(WM_MOUSEHOVER, 0, MAKELPARAM(pt.x, pt.y));
    };
    struct Case
    {
        int row;
        const char* refusal;
        std::vector<int> buttons;
    } const cases[] = {
        {0, "", {1, 2, 4, 5}},                 // an A share in the watchlist
        {0, "资金不足", {1, 2, 4, 5}},         // another refusal keeps buy
        {0, TRADE_REFUSED_HOLDING, {1, 2, 4}}, // holding period: no buy
        {1, "", {1, 2, 4}},                    // an index: no buy
        {2, "", {3}},                          // a block index, not in the watchlist
        {3, "", {1, 2, 3}},
    };
    for (const Case& c : cases)
    {
        strRefusal = c.refusal;
        hover(c.row, 1);
        EXPECT_TRUE(pBar->m_bVisible) << c.row;
        EXPECT_EQ(pBar->m_arrButtons, c.buttons) << c.row << " " << c.refusal;
        EXPECT_EQ(pBar->m_dwGoodsID, m_pBlock->m_arrRows[c.row]->GetID());
        const RECT rc = m_pBlock->m_grid.GetCellRect(c.row, 1);
        POINT pt{(rc.left + rc.right) / 2, rc.top - 23};
        m_pBlock->ClientToScreen(&pt);
        EXPECT_EQ(pBar->m_pt.x, pt.x);
        EXPECT_EQ(pBar->m_pt.y, pt.y);
    }
    // Another column, or the mouse leaving, dismisses it.
    hover(0, 2);
    EXPECT_FALSE(pBar->m_bVisible);
    hover(0, 1);
    m_pBlock->SendMessage(WM_MOUSELEAVE, 0, 0);
    EXPECT_FALSE(pBar->m_bVisible);
    // So does the row's goods opening (its page takes the list's place) and the grid going out
    // of view, wherever the cursor is: the toolbar would lie over what comes instead.
    const std::pair<const char*, std::function<void()>> leaves[] = {
        {"double click",
         [&]
         {
             const POINT pt = CellPoint(0, 1);
             m_pBlock->SendMessage(WM_LBUTTONDBLCLK, 0, MAKELPARAM(pt.x, pt.y));
         }},
        {"enter", [&] { m_pBlock->HandleKeyDown(VK_RETURN, 1, 0); }},
        {"hidden", [&] { m_pBlock->ShowWindow(SW_HIDE); }},
    };
    for (const auto& [pszHow, leave] : leaves)
    {
        m_pBlock->ShowWindow(SW_SHOW);
        m_pBlock->m_dwGoodsID = m_pBlock->m_arrRows[0]->GetID();
        hover(0, 1);
        ASSERT_TRUE(pBar->m_bVisible) << pszHow;
        leave();
        EXPECT_FALSE(pBar->m_bVisible) << pszHow;
        EXPECT_EQ(pBar->m_pOwner, nullptr) << pszHow;
    }
    // A hover coming late, the list out of view by then, brings nothing back.
    const int nShows = pBar->m_nShows;
    hover(0, 1);
    EXPECT_FALSE(pBar->m_bVisible);
    EXPECT_EQ(pBar->m_nShows, nShows);
}

TEST_F(BlockGridTest, HeaderTipsByField)
{
    Make(Params(GROUP_CATEGORY_USER, "主要指数"));
    const struct
    {
        int col;
        const char* tip;
    } tips[] = {
        {1, "恢复默认排序"},
        {4, "质地：资金/行业/消息/公司四面结合判断（满分10分）"},
        {5, "走势：个股及行业走势结合判断（满分10分）"},
        {6, "诊断：从质地和走势两大面判断优劣评级 "},
        {2, "点击排序，左右拖拽"},
    };
    for (const auto& t : tips)
    {
        const POINT pt = TitlePoint(t.col);
        m_pBlock->SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(pt.x, pt.y));
        EXPECT_EQ(CXSystemTip::GetInstance()->GetTipText(), t.tip) << t.col;
    }
}

TEST_F(BlockGridTest, EnterOpensTheGoodsAndIsTakenAlsoWithoutOne)
{
    Make(Params(GROUP_CATEGORY_USER, "主要指数"));
    m_pBlock->m_dwGoodsID = 0;
    EXPECT_TRUE(m_pBlock->HandleKeyDown(VK_RETURN, 1, 0));
    EXPECT_FALSE(m_pBlock->HandleKeyDown('A', 1, 0));
    m_pBlock->m_dwGoodsID = 1399001;
    EXPECT_TRUE(m_pBlock->HandleKeyDown(VK_RETURN, 1, 0));
    pelvar::ProcessPendingEvents();
    const auto opened = m_page.Of(WM_GRID_OPENGOODS);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].wParam, 1399001u);
}

TEST_F(BlockGridTest, KeysMoveTheSelectionAndAnnounceItsGoods)
{
    SaveGroup("主要指数", {1, 1399001, 300});
    Make(Params(GROUP_CATEGORY_USER, "主要指数"));
    m_page.messages.clear();
    EXPECT_TRUE(m_pBlock->HandleKeyDown(VK_DOWN, 1, 0));
    EXPECT_EQ(m_pBlock->m_bInputIdle, 0);
    EXPECT_TRUE(m_pBlock->HandleKeyUp(VK_DOWN, 1, 0));
    EXPECT_EQ(m_pBlock->m_bInputIdle, 1);
    EXPECT_EQ(m_pBlock->m_grid.GetCurSel(), 1);
    pelvar::ProcessPendingEvents();
    ASSERT_FALSE(m_page.Of(WM_GRID_SELGOODS).empty());
    EXPECT_EQ(m_page.Of(WM_GRID_SELGOODS).back().wParam, 1399001u);
    // A double click opens the row's goods.
    const POINT pt = CellPoint(2, 3);
    m_pBlock->SendMessage(WM_LBUTTONDBLCLK, 0, MAKELPARAM(pt.x, pt.y));
    pelvar::ProcessPendingEvents();
    ASSERT_FALSE(m_page.Of(WM_GRID_OPENGOODS).empty());
    EXPECT_EQ(m_page.Of(WM_GRID_OPENGOODS).back().wParam, 300u);
}

TEST_F(BlockGridTest, TheToolbarsDeleteAsksAndRemovesFromTheWatchlist)
{
    SaveGroup("自选股", {600000, 1});
    Make(Params(GROUP_CATEGORY_USER, "自选股"));
    std::vector<std::string> asked;
    INT_PTR answer = IDCANCEL;
    pelvar::ScopedModalAnswerer answerer(
        [&](const pelvar::ModalRequest& r, INT_PTR& result)
        {
            if (r.kind != pelvar::ModalKind::Dialog)
                return false;
            CWnd* pText = CWnd::FromHandle(::GetDlgItem(r.hwnd, CDlgTxt::IDC_TEXT));
            CString strText;
            if (pText)
                pText->GetWindowText(strText);
            asked.emplace_back(strText.GetString());
            result = answer;
            return true;
        });
    m_pBlock->SendMessage(WM_ZXG_TOOL_DELETE, 600000, 0);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_NE(asked[0].find("确认从自选股中删除该股票吗？"), std::string::npos) << asked[0];
    EXPECT_TRUE(IsInWatchlist(600000)); // cancelled
    answer = IDOK;
    m_pBlock->SendMessage(WM_ZXG_TOOL_DELETE, 600000, 0);
    EXPECT_EQ(asked.size(), 2u);
    EXPECT_FALSE(IsInWatchlist(600000));
    EXPECT_TRUE(IsInWatchlist(1));
    // Adding goes through without a question.
    m_pBlock->SendMessage(WM_ZXG_TOOL_ADD, 600000, 0);
    EXPECT_TRUE(IsInWatchlist(600000));
    EXPECT_EQ(asked.size(), 2u);
}

} // namespace blockgridtest
