// The multi-chart view: its grid block on its own (cell layout, grid changes, paging and keys,
// the sorted-group request and its replies) and the page on its shipped layout with the quote
// list page's bars (sub-tabs, head tabs, the period and grid popups, re-entry), driven by
// messages on Qt's offscreen platform. The screenshots run against the test servers.
#include "chart/blocks/BlockDynamic.h"
#include "chart/blocks/BlockHead.h"
#include "chart/blocks/BlockKLine.h"
#include "chartdialogs/DlgHisDynamic.h"
#include "chartdialogs/multiview/BlockMultiView.h"
#include "chartdialogs/multiview/DlgMultiPic.h"
#include "chartdialogs/multiview/PageMultiView.h"
#include "core/base/AppPath.h"
#include "core/base/ShellServices.h"
#include "core/base/SystemInfo.h"
#include "core/goods/Goods.h"
#include "core/goods/GoodsTable.h"
#include "core/quotes/GridData.h"
#include "platform/win/user/GuiApplication.h"
#include "platform/win/user/GuiTesting.h"
#include "platform/win/mfc/WinApp.h"
#include "platform/wqc/Buffer.h"
#include "platform/wqc/EventLoop.h"
#include "shell/frame/BlockTab.h"
#include "chartdialogs/ChartDialogsSeam.h"
#include "shell/pages/PageRegistry.h"
#include "shell/app/ShellMessages.h"
#include "shell/pages/XContext.h"
#include "shell/pages/XPageFactory.h"
#include "testkit/CollectingNetwork.h"
#include "testkit/Market.h"
#include "testkit/QuoteListService.h"
#include "testkit/QuoteServer.h"
#include "testkit/SeriesService.h"
#include "tests/core/GoodsTestSupport.h"
#include "tests/core/RequestTestSupport.h"
#include "tests/support/GotoRecorder.h"
#include "tests/support/ProgramSkin.h"
#include "tests/support/TestSupport.h"
#include "ui/xml/TabUI.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace multiviewtest
{

// The one trading day of these tests. The market, the system's two dates and the clock are all set
// to it, so quotes and charts agree on what today is.
constexpr DWORD kDate = 20261216;

// Needed only for its m_pMainWnd, which SetUp points at the recording window.
class TestApp : public CWinApp
{
};

// The main window: keeps the pages asked for (2050) and the back requests (2053).
class MainWindow : public testsupport::GotoRecordingWindow
{
public:
    // The filter narrows the recorded messages to the back request. Page requests are kept
    // separately, in gotos.
    MainWindow() { filter = testsupport::OnlyMessages({WM_PELVAR_GOBACK}); }
};

// The body a request writes, after its 16 head bytes.
std::string BodyOf(CNetworkData& request)
{
    // The length is tested before 16 is taken from it, so a request that writes less than a head
    // gives an empty string and not a huge length.
    CBuffer out(1024, TRUE);
    request.WriteRequest(out);
    if (out.GetBufferLen() < 16)
        return std::string();
    return std::string(reinterpret_cast<const char*>(out.GetBuffer()) + 16,
                       out.GetBufferLen() - 16);
}

// The tests share the collecting network, which keeps requests without answering them, so they can
// be counted and their replies fed by hand. Those that need real answers put a connection to a
// local server in the context instead, and take it out again before the server stops.
class MultiViewTest : public goodstest::GoodsFixture
{
protected:
    void SetUp() override
    {
        pelvar::EnsureGuiApplication();
        wqc::EnsureEventLoop();
        // The layouts and settings are copied into the test's own program folder, so whatever a
        // test writes there leaves the source tree alone.
        const std::filesystem::path source = PELVAR_SOURCE_DIR "data/Config";
        for (const auto& entry : std::filesystem::directory_iterator(source))
            testsupport::WriteFileBytes(m_app.path() / "Config" / entry.path().filename(),
                                        testsupport::ReadFileBytes(entry.path()));
        // Colours, fonts and cursors are loaded from the selected skin, so the selection has to
        // come first.
        m_skin.Select(PELVAR_PROGRAM_DIR "Skin/", "blue");
        LoadSkinColors();
        LoadSkinFonts();
        LoadSkinCursors();
        CSystemInfo& info = CSystemInfo::GetInstance();
        // The grid keeps its size in these shared settings, and many tests change it. The old
        // values are put back in TearDown, and each test starts from 2 x 3.
        m_nSavedRows = info.m_nMultiRow;
        m_nSavedCols = info.m_nMultiCol;
        info.m_nMultiRow = 2;
        info.m_nMultiCol = 3;
        info.m_nCurDate = kDate;
        info.m_nValueDate = kDate;
        m_clock.SetUnixMs(testkit::Market::UnixMsAt(kDate, 100000));
        // Every goods of the market gets an entry in the goods table, also one without a quote,
        // which then stays unfilled. UserGroup relies on this, since it looks up the entries by
        // id.
        for (const testkit::MarketGoods& g : m_market.Goods())
        {
            testkit::Quote q;
            CGoods* p = GetGoodsTable()->GetGoods(g.id, TRUE);
            if (m_market.GetQuote(g.id, q))
                m_market.FillGoods(q, *p);
        }
        // RegisterChartDialogs writes to these shared tables, so copies are taken just before it
        // and TearDown puts them back.
        m_saved = GetShellSeams();
        m_savedDialogs = GetChartDialogSeam();
        m_savedPages = GetPageRegistry();
        RegisterChartDialogs();
        ASSERT_TRUE(m_main.CreateEx(0, nullptr, "main", WS_POPUP | WS_VISIBLE, 20, 30, 1200, 760,
                                    nullptr, nullptr));
        m_theApp.m_pMainWnd = &m_main;
        m_context.m_pNetwork = &m_net;
    }
    // The block and the page go first, because they are children of the main window and use the
    // context. The factory was built on the main window and goes before it too. Events still
    // waiting are pumped while the test's skin is in force; colours and fonts are then loaded
    // again from the restored one.
    void TearDown() override
    {
        CloseBlock();
        ClosePage();
        m_context.m_pNetwork = nullptr;
        m_pFactory.reset();
        m_theApp.m_pMainWnd = nullptr;
        m_main.DestroyWindow();
        m_net.Clear();
        GetShellSeams() = m_saved;
        GetChartDialogSeam() = m_savedDialogs;
        GetPageRegistry() = m_savedPages;
        CSystemInfo& info = CSystemInfo::GetInstance();
        info.m_nMultiRow = m_nSavedRows;
        info.m_nMultiCol = m_nSavedCols;
        wqc::PumpEvents();
        m_skin.Restore();
        LoadSkinColors();
        LoadSkinFonts();
    }

    // A grid block of its own, 600 x 400, under the main window.
    CBlockMultiView* OpenBlock(const CRect& rc = CRect(0, 0, 600, 400))
    {
        // The fixture owns the block through this raw pointer. Calling OpenBlock again without
        // CloseBlock would lose the first one, so tests that open several close each before the
        // next.
        m_pBlock = new CBlockMultiView(nullptr, nullptr);
        m_pBlock->SetContext(&m_context);
        m_pBlock->SetRect(rc);
        EXPECT_TRUE(m_pBlock->CreateBlock(&m_main, 100));
        m_pBlock->SetRect(rc);
        m_pBlock->SetVisible(TRUE);
        pelvar::ProcessPendingEvents();
        return m_pBlock;
    }
    // The window is destroyed before the object is deleted. The pointer is reset, so TearDown can
    // call this again after a test has closed its block itself.
    void CloseBlock()
    {
        if (m_pBlock && m_pBlock->GetSafeHwnd())
            m_pBlock->DestroyWindow();
        delete m_pBlock;
        m_pBlock = nullptr;
    }

    // The page as the quote list page opens it on its index tab.
    static PageParamMap QuoteListParams(const char* pszSender = "2")
    {
        // The sender number tells the page who opened it: 2 is the quote list page, 3 the
        // screening page. The other entries name the layout file, the tab control and the selected
        // tab for the two bars, and the sub-tab group.
        PageParamMap params;
        params["sender"] = pszSender;
        params["head_window_config"] = "hq_headtab.xml";
        params["head_tab_name"] = "gridtab";
        params["head_tab_selected"] = "zhishu";
        params["widget_window_config"] = "hq_subtab_zs.xml";
        params["widget_tab_name"] = "gridsubtab";
        params["widget_tab_selected"] = "zyzs";
        params["sub_tab"] = "zs_tab";
        return params;
    }
    // The factory is made at the first call and kept, so a test can close a page and open another
    // with it. Attach comes before CreatePage, so context and factory are known while the layout
    // is built; the parameters follow once the bars exist.
    CPageMultiView* OpenPage(const PageParamMap& params, const CRect& rc = CRect(0, 0, 1200, 760))
    {
        if (!m_pFactory)
            m_pFactory = std::make_unique<CXPageFactory>(&m_main);
        m_pPage = new CPageMultiView;
        m_pPage->Attach(nullptr, &m_context, m_pFactory.get(), "page_multiview");
        EXPECT_TRUE(m_pPage->CreatePage(&m_main, GetConfigPath() + "page_multiview.xml"));
        m_pPage->SetRect(rc);
        m_pPage->SetParams(params);
        m_pPage->ShowWindow(SW_SHOW);
        pelvar::ProcessPendingEvents();
        return m_pPage;
    }
    void ClosePage()
    {
        // IsWindow is asked because the page's handle may have gone before the object; in that
        // case only the object is deleted.
        if (m_pPage && ::IsWindow(m_pPage->GetSafeHwnd()))
            m_pPage->DestroyWindow();
        delete m_pPage;
        m_pPage = nullptr;
    }
    // The pumping after the message lets posted follow-ups arrive, so callers can check the result
    // directly.
    void SendToPage(UINT nMsg, WPARAM wParam, LPARAM lParam)
    {
        m_pPage->SendMessage(nMsg, wParam, lParam);
        pelvar::ProcessPendingEvents();
    }
    // Gives null for a missing bar, a missing control and a control that is no tab bar alike.
    CTabUI* BarTab(CBlockWidgets* pBar, const char* pszName) const
    {
        return pBar ? dynamic_cast<CTabUI*>(pBar->GetWindowUI().FindControl(pszName)) : nullptr;
    }
    // A missing tab bar or selection gives an empty name, so a comparison with an expected tab
    // fails without a null being followed.
    static CString Selected(CTabUI* pTab)
    {
        return pTab && pTab->GetSelectedItem() ? pTab->GetSelectedItem()->GetName() : CString();
    }
    static bool ControlShown(CBlockWidgets* pBar, const char* pszName)
    {
        // A control that does not exist counts as not shown.
        CControlUI* pControl = pBar ? pBar->GetWindowUI().FindControl(pszName) : nullptr;
        return pControl && pControl->IsVisible();
    }

    // A user's group (no server order) of the first n A shares of the market.
    CGroup UserGroup(int n) const
    {
        // The goods come in the market's order. If the market has fewer than n A shares the group
        // is shorter, which is why the paging test first asserts that it got 12.
        CGroup group;
        group.m_strCategory = GROUP_CATEGORY_USER;
        group.m_strName = "测试组";
        for (const testkit::MarketGoods& g : m_market.Goods())
        {
            if (group.GetGoodsCount() >= n)
                break;
            if (g.cls == testkit::GoodsClass::AShare)
                group.m_arrGoods.Add(GetGoodsTable()->GetGoods(g.id, FALSE));
        }
        return group;
    }
    // The goods ids the cells show (the minute charts'), for the cells below rows x columns.
    std::vector<DWORD> CellGoods() const
    {
        std::vector<DWORD> ids;
        // The loop is bounded by the cell count, not by the size of the vector: after the grid
        // shrinks, the vector keeps the hidden charts. From 3 x 3 to 2 x 2 it still holds 9 while
        // 4 are in use.
        for (int i = 0; i < m_pBlock->GetCellCount(); ++i)
            ids.push_back(m_pBlock->GetMinuteCells()[static_cast<size_t>(i)]->m_dwGoodsID);
        return ids;
    }
    static std::vector<DWORD> IdsOf(const std::vector<CGoods*>& goods)
    {
        std::vector<DWORD> ids;
        // A null entry becomes 0, the same id an empty cell has.
        for (CGoods* p : goods)
            ids.push_back(p ? p->GetID() : 0);
        return ids;
    }
    void Key(UINT nChar) { m_pBlock->HandleKeyDown(nChar, 1, 0); }
    // Paints the page and every chart of its grid now.
    void ShowAll()
    {
        // UpdateWindow paints at once where a window has something to repaint, so the picture
        // saved afterwards does not depend on when paint messages arrive. A bar that the layout
        // does not have is skipped.
        pelvar::ProcessPendingEvents();
        CBlockMultiView* pGrid = m_pPage->GetGridBlock();
        for (CBlockDynamic* p : pGrid->GetMinuteCells())
            p->UpdateWindow();
        for (CBlockKLine* p : pGrid->GetKLineCells())
            p->UpdateWindow();
        for (const char* psz : {"mutilview_tab1", "mutilview_tab2"})
            if (CBlockWnd* pBar = m_pPage->GetBlockByName(psz))
                pBar->UpdateWindow();
        pGrid->UpdateWindow();
    }

    testsupport::ProgramSkin m_skin;
    TestApp m_theApp;
    MainWindow m_main;
    ShellSeams m_saved;
    ChartDialogSeam m_savedDialogs;
    PageRegistry m_savedPages;
    // Built for the same day as the system dates. The quotes in the goods table and the answers of
    // the local servers both come from this market, so they can be compared.
    testkit::Market m_market{3, kDate};
    testkit::CollectingNetwork m_net;
    CXContext m_context;
    std::unique_ptr<CXPageFactory> m_pFactory;
    CBlockMultiView* m_pBlock = nullptr;
    CPageMultiView* m_pPage = nullptr;
    int m_nSavedRows = 2;
    int m_nSavedCols = 3;
};

// ---- The grid block -------------------------------------------------------------------------

TEST_F(MultiViewTest, CellsAreLaidOutWithTheirGapsAndRemainders)
{
    const std::vector<CRect> rects = CBlockMultiView::CellRects(CRect(0, 0, 600, 400), 2, 3);
    ASSERT_EQ(rects.size(), 6u);
    // W = 580: cells of 193 with one pixel left, given to the first column's gap.
    const int xs[] = {2, 204, 405};
    // Down the height: 4 pixels above, a cell of 190, a gap of 12, another 190 and 4 below make
    // 400. Across the width: 2, 193, 9, 193, 8, 193 and 2 make 600, with the spare pixel in the
    // first gap.
    const int ys[] = {4, 206};
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 3; ++c)
        {
            // The rectangles run row by row, so row 1, column 2 of three columns is entry 5.
            const CRect& rc = rects[static_cast<size_t>(r * 3 + c)];
            EXPECT_EQ(rc, CRect(xs[c], ys[r], xs[c] + 193, ys[r] + 190)) << r << "," << c;
        }
    // An area without width gives an empty list and no rectangles of negative size.
    EXPECT_TRUE(CBlockMultiView::CellRects(CRect(0, 0, 0, 400), 2, 3).empty());

    // The block lays its charts on those rectangles, the minute charts shown.
    OpenBlock();
    // Every cell has two charts at the same index, a minute chart and a K-line chart. Both are
    // created at the start and share the cell's rectangle; the mode decides which one is visible.
    ASSERT_EQ(m_pBlock->GetMinuteCells().size(), 6u);
    ASSERT_EQ(m_pBlock->GetKLineCells().size(), 6u);
    for (size_t i = 0; i < 6; ++i)
    {
        CRect rc;
        m_pBlock->GetMinuteCells()[i]->GetWindowRect(&rc);
        // GetWindowRect gives screen coordinates, while CellRects works in the block's own, so the
        // rectangle is converted before it is compared.
        m_pBlock->ScreenToClient(&rc);
        EXPECT_EQ(rc, rects[i]) << i;
        EXPECT_TRUE(m_pBlock->GetMinuteCells()[i]->IsWindowVisible()) << i;
        EXPECT_FALSE(m_pBlock->GetKLineCells()[i]->IsWindowVisible()) << i;
        EXPECT_EQ(m_pBlock->GetMinuteCells()[i]->m_nChartType, 2);
        EXPECT_EQ(m_pBlock->GetMinuteCells()[i]->m_pContext, &m_context);
    }
}

TEST_F(MultiViewTest, SizesFromSettingsOrParametersAreKeptWithinTheGridPopupsRange)
{
    struct Case
    {
        int nRows, nCols;
        int nWantRows, nWantCols;
    };
    // Rows are held to 1 to 4 and columns to 1 to 6, each on its own: 9 x 99 becomes 4 x 6, and 0
    // x -1 becomes 1 x 1. The last two rows are within range and stay as they are.
    const Case cases[] = {{0, -1, 1, 1}, {9, 99, 4, 6}, {4, 6, 4, 6}, {1, 2, 1, 2}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.nRows << " x " << c.nCols);
        CSystemInfo::GetInstance().m_nMultiRow = c.nRows;
        CSystemInfo::GetInstance().m_nMultiCol = c.nCols;
        OpenBlock();
        EXPECT_EQ(m_pBlock->GetRows(), c.nWantRows);
        EXPECT_EQ(m_pBlock->GetCols(), c.nWantCols);
        EXPECT_EQ(m_pBlock->GetMinuteCells().size(),
                  static_cast<size_t>(c.nWantRows * c.nWantCols));
        // The corrected size is what the settings keep.
        EXPECT_EQ(CSystemInfo::GetInstance().m_nMultiRow, c.nWantRows);
        EXPECT_EQ(CSystemInfo::GetInstance().m_nMultiCol, c.nWantCols);
        CloseBlock();
    }
    // Parameters, present and not empty, replace the settings' size.
    auto* pBlock = new CBlockMultiView(nullptr, nullptr);
    // The empty "cols" counts as not given, so only the rows change. No window is needed for this,
    // and none is created.
    pBlock->SetParamers({{"rows", "3"}, {"cols", ""}});
    EXPECT_EQ(pBlock->GetRows(), 3);
    EXPECT_EQ(pBlock->GetCols(), 2); // the last case's settings
    // A parameter is held to the same range as a setting, so -4 becomes 1.
    pBlock->SetParamers({{"cols", "-4"}});
    EXPECT_EQ(pBlock->GetCols(), 1);
    // This block is not in m_pBlock, so CloseBlock would not see it; without a window it is simply
    // deleted.
    delete pBlock;
}

TEST_F(MultiViewTest, ASmallerGridHidesCellsAndALargerOneReusesThem)
{
    CSystemInfo::GetInstance().m_nMultiRow = 3;
    CSystemInfo::GetInstance().m_nMultiCol = 3;
    OpenBlock();
    m_pBlock->SetGroup(UserGroup(20));
    // Copies of the chart pointers, taken before the grid changes. Comparing them at the end shows
    // that the same nine pairs are in use again and none was made anew.
    const std::vector<CBlockDynamic*> minutes = m_pBlock->GetMinuteCells();
    const std::vector<CBlockKLine*> klines = m_pBlock->GetKLineCells();
    ASSERT_EQ(minutes.size(), 9u);

    auto expectShown = [&](int nShown, bool bMinute)
    {
        // Checks all nine pairs each time: the first nShown cells have only the chart of the
        // current mode visible, and the rest have neither.
        for (size_t i = 0; i < 9; ++i)
        {
            const bool bIn = static_cast<int>(i) < nShown;
            EXPECT_EQ(minutes[i]->IsWindowVisible() != FALSE, bIn && bMinute) << i;
            EXPECT_EQ(klines[i]->IsWindowVisible() != FALSE, bIn && !bMinute) << i;
        }
    };
    m_pBlock->SetGrid(2, 2);
    // Shrinking hides five pairs but does not delete them. Code that walks these vectors must
    // therefore stop at the cell count.
    EXPECT_EQ(m_pBlock->GetMinuteCells().size(), 9u);
    expectShown(4, true);
    EXPECT_EQ(CSystemInfo::GetInstance().m_nMultiRow, 2);
    EXPECT_EQ(CSystemInfo::GetInstance().m_nMultiCol, 2);

    // Hiding and showing the grid keeps the five hidden; so do both chart modes.
    m_pBlock->ShowWindow(SW_HIDE);
    expectShown(0, true);
    m_pBlock->ShowWindow(SW_SHOW);
    // Showing the parent must not bring back the hidden children: with 2 x 2 in force only four of
    // the nine cells may reappear.
    expectShown(4, true);
    // Data type 4 with period 1, the day bars, switches the four cells to their K-line charts, and
    // data type 2 brings the minute charts back. The hidden five stay out of it both ways.
    m_pBlock->SetPeriod(4, 1);
    expectShown(4, false);
    m_pBlock->SetPeriod(2, 0);
    expectShown(4, true);

    m_pBlock->SetGrid(3, 3);
    EXPECT_EQ(m_pBlock->GetMinuteCells(), minutes);
    EXPECT_EQ(m_pBlock->GetKLineCells(), klines);
    expectShown(9, true);
    EXPECT_EQ(CSystemInfo::GetInstance().m_nMultiRow, 3);
}

// Twelve goods in six cells make two full pages, with first indices 0 and 6. The test follows the
// first index and the selected cell through keys and wheel, then repeats the end of the list with
// ten goods, where the last page is not full.
TEST_F(MultiViewTest, PagesKeysAndTheWheelWalkTheGroup)
{
    OpenBlock();
    const CGroup group = UserGroup(12);
    ASSERT_EQ(group.GetGoodsCount(), 12);
    std::vector<DWORD> ids;
    for (int i = 0; i < 12; ++i)
        ids.push_back(group.GetGoodsAt(i)->GetID());
    // The six ids expected from nFirst on. With 12 ids in all, nFirst may be 6 at most.
    auto page = [&](int nFirst)
    { return std::vector<DWORD>(ids.begin() + nFirst, ids.begin() + nFirst + 6); };

    // The grid starts at the context's goods.
    m_context.SetCurGoodsID(ids[6]);
    // The start is chosen while the group is being set, so the context's goods must be in place
    // before it. The goods at index 6 puts the grid on the second page.
    m_pBlock->SetGroup(group);
    EXPECT_EQ(m_pBlock->GetFirstIndex(), 6);
    EXPECT_EQ(CellGoods(), page(6));
    // A user's group is shown in its own order: nothing is asked of the server.
    EXPECT_TRUE(m_net.sent.empty());

    Key(VK_RIGHT);
    Key(VK_RIGHT);
    EXPECT_EQ(m_pBlock->GetSelectedCell(), 2);
    Key(VK_NEXT); // 12 reached: back to the first page, the first cell selected
    EXPECT_EQ(m_pBlock->GetFirstIndex(), 0);
    EXPECT_EQ(m_pBlock->GetSelectedCell(), 0);
    EXPECT_EQ(CellGoods(), page(0));
    Key(VK_PRIOR);
    // Paging back stops at the first page, whereas paging forward wraps round from the end.
    EXPECT_EQ(m_pBlock->GetFirstIndex(), 0);
    Key(VK_LEFT);
    EXPECT_EQ(m_pBlock->GetSelectedCell(), 0);
    // The selection stops at the last cell: eight presses from cell 0 end at 5, and the page does
    // not turn.
    for (int i = 0; i < 8; ++i)
        Key(VK_RIGHT);
    EXPECT_EQ(m_pBlock->GetSelectedCell(), 5);

    // The wheel: toward the user forward, away back.
    EXPECT_TRUE(m_pBlock->HandleMouseWheel(0, -120, CPoint()));
    EXPECT_EQ(m_pBlock->GetFirstIndex(), 6);
    EXPECT_TRUE(m_pBlock->HandleMouseWheel(0, 120, CPoint()));
    EXPECT_EQ(m_pBlock->GetFirstIndex(), 0);
    EXPECT_FALSE(m_pBlock->HandleKeyDown('A', 1, 0));
    EXPECT_FALSE(m_pBlock->HandleKeyDown(VK_UP, 1, 0)); // zooms K-lines only

    // Cells past the end of a shorter group show nothing.
    m_context.SetCurGoodsID(0);
    CGroup ten = UserGroup(10);
    m_pBlock->SetGroup(ten);
    // The current goods was cleared before the group was set, so the grid began at index 0 and
    // this press takes it to index 6. Four of the ten goods are left for six cells.
    Key(VK_NEXT);
    EXPECT_EQ(CellGoods(), (std::vector<DWORD>{ids[6], ids[7], ids[8], ids[9], 0, 0}));

    // Enter opens the selected cell's goods with the context's data type and period.
    m_context.m_nDataType = 4;
    m_context.m_nPeriod = 2;
    // The page change put the selection on cell 0, so this press makes it cell 1. With the first
    // index 6 that is goods 7 of the group.
    Key(VK_RIGHT);
    Key(VK_RETURN);
    // The page request is picked up only after the pending events have been handled.
    pelvar::ProcessPendingEvents();
    ASSERT_EQ(m_main.gotos.size(), 1u);
    EXPECT_EQ(m_main.gotos[0].page, "page_chart");
    CString strID;
    strID.Format("%d", static_cast<int>(ids[7]));
    EXPECT_EQ(m_main.gotos[0].params,
              (PageParamMap{{"goodsid", strID}, {"datatype", "4"}, {"period", "2"}}));
    // A cell past the end opens nothing.
    Key(VK_RIGHT);
    Key(VK_RIGHT);
    Key(VK_RIGHT);
    // Cell 4 of this page stands for index 10, one past the last goods of ten. The selection may
    // rest on such a cell; only Enter has nothing to open there.
    EXPECT_EQ(m_pBlock->GetSelectedCell(), 4);
    Key(VK_RETURN);
    pelvar::ProcessPendingEvents();
    // Still one request, the one from before.
    EXPECT_EQ(m_main.gotos.size(), 1u);
}

TEST_F(MultiViewTest, AClickedChartSelectsItsCellAndTheWatchlistReloads)
{
    OpenBlock();
    m_pBlock->SetGroup(UserGroup(8));
    // The message carries the chart as a pointer to its base class. The static_cast comes before
    // the reinterpret_cast so that the number stands for a CBlockChart, which is what the receiver
    // casts it back to. A K-line chart selects its cell even while the minute charts are shown.
    m_pBlock->SendMessage(
        WM_CHART_CLICKED,
        reinterpret_cast<WPARAM>(static_cast<CBlockChart*>(m_pBlock->GetKLineCells()[4])), 0);
    EXPECT_EQ(m_pBlock->GetSelectedCell(), 4);
    // A chart of no cell changes nothing.
    CBlockDynamic stranger;
    // This chart has no window and belongs to no cell, so looking it up among the cells finds
    // nothing and the selection stays at 4.
    m_pBlock->SendMessage(WM_CHART_CLICKED,
                          reinterpret_cast<WPARAM>(static_cast<CBlockChart*>(&stranger)), 0);
    EXPECT_EQ(m_pBlock->GetSelectedCell(), 4);
    // A real click on a chart reaches the grid through the chart's own post.
    CBlockDynamic* pCell = m_pBlock->GetMinuteCells()[1];
    // The press and the release go to the chart itself. Its message to the grid is posted, so the
    // selection changes only once the events are pumped.
    pCell->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(20, 20));
    pCell->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(20, 20));
    pelvar::ProcessPendingEvents();
    EXPECT_EQ(m_pBlock->GetSelectedCell(), 1);

    // The watchlist changed: a group of another name keeps its goods.
    const std::vector<CGoods*> before = m_pBlock->GetGoodsList();
    m_pBlock->DoMessage(WM_CHART_WATCHLIST_CHANGED, 0, 0);
    EXPECT_EQ(m_pBlock->GetGoodsList(), before);
}

// ---- The sorted group -----------------------------------------------------------------------

TEST_F(MultiViewTest, TheSortedGroupIsAskedOnceAndNotForCustomIndices)
{
    OpenBlock();
    CGroup group;
    group.m_strCategory = GROUP_CATEGORY_SYSTEM;
    group.m_strName = "沪A股";
    group.m_dwGroupID = GetGroupIdByName(group.m_strName);
    group.m_dwMask = GetSystemBlockMask(group.m_strName);
    group.m_nSortField = -140;
    // The direction is held in a signed char, where 255 is -1. In the request it goes out as one
    // byte and is read back as 255 below.
    group.m_cDirection = static_cast<signed char>(255);
    // The goods are loaded last, after the category, name and mask that describe the group have
    // been set.
    group.LoadGoods();
    ASSERT_GT(group.GetGoodsCount(), 6);
    m_pBlock->SetGroup(group);
    ASSERT_EQ(m_net.sent.size(), 1u);
    auto* pRequest = m_net.Last<CDS_GridData>();
    // The request kept by the grid is the object handed to the network, so what is checked here is
    // also what a reply would be fed into.
    EXPECT_EQ(pRequest, m_pBlock->GetRequest());
    EXPECT_EQ(pRequest->m_cOneShot, 1);
    EXPECT_EQ(pRequest->GetStatus(), 1);
    // Group mode by the system block's id, change descending, the first row, 200 rows.
    CBuffer body;
    // The body is put back into a buffer and read field by field in the order it was written. Each
    // read moves on, so the sequence word must be taken out although its value is not checked.
    const std::string bytes = BodyOf(*pRequest);
    body.Write(bytes.data(), static_cast<UINT>(bytes.size()));
    body.ReadWord(); // sequence
    EXPECT_EQ(body.ReadByte(), 1);
    EXPECT_EQ(body.ReadByte(), 1);
    EXPECT_EQ(body.ReadDWord(), GetGroupIdByName("沪A股"));
    EXPECT_EQ(body.ReadShort(), -140);
    EXPECT_EQ(body.ReadByte(), 255);
    EXPECT_EQ(body.ReadWord(), 200);
    EXPECT_EQ(body.ReadWord(), 0);

    // Paging asks again only at multiples of 200 (the wrap to the first page is one).
    m_pBlock->HandleKeyDown(VK_NEXT, 1, 0);
    // The first index is now 6, which is no multiple of 200.
    EXPECT_EQ(m_net.sent.size(), 1u);
    int nPresses = 0;
    // Pages on until the first index is back at 0. The limit of 1000 presses ends the loop if that
    // never happens.
    while (m_pBlock->GetFirstIndex() != 0 && ++nPresses < 1000)
        m_pBlock->HandleKeyDown(VK_NEXT, 1, 0);
    // First indices are multiples of 6: they meet a multiple of 200 every 600 goods.
    const size_t nWindows = static_cast<size_t>((group.GetGoodsCount() - 1) / 600);
    // The two are the request from SetGroup and the one at the wrap. A group of 1300 goods would
    // add two, at 600 and 1200. One of exactly 600 adds none, because index 600 is never a first
    // index; that is what the -1 is for.
    EXPECT_EQ(m_net.sent.size(), 2u + nWindows);
    EXPECT_EQ(m_net.Last<CDS_GridData>()->m_nStart, 0);

    // The user's custom indices have no server order; without a link or hidden, nothing goes.
    const size_t nSent = m_net.sent.size();
    CGroup custom;
    custom.m_strCategory = GROUP_CATEGORY_SYSTEM;
    custom.m_strName = "自定义指数";
    m_pBlock->SetGroup(custom);
    EXPECT_EQ(m_net.sent.size(), nSent);
    // The request of the previous group is dropped too, so a late reply to it cannot reorder this
    // list.
    EXPECT_EQ(m_pBlock->GetRequest(), nullptr);
    m_context.m_pNetwork = nullptr;
    m_pBlock->SetGroup(group);
    EXPECT_EQ(m_net.sent.size(), nSent);
    // The link is put back before the block is hidden, so each of the two reasons for not asking
    // is tried on its own.
    m_context.m_pNetwork = &m_net;
    m_pBlock->SetVisible(FALSE);
    m_pBlock->SetGroup(group);
    EXPECT_EQ(m_net.sent.size(), nSent);
    // Without a request the cells keep the group order.
    m_pBlock->SetVisible(TRUE);
    EXPECT_EQ(IdsOf(m_pBlock->GetGoodsList()).front(), group.GetGoodsAt(0)->GetID());
}

// A reply names its goods and the index they start at. The grid takes those goods out of their old
// places and puts them in at that index, so the list keeps its length and no goods appears twice.
// Goods the reply does not name keep their order among themselves.
TEST_F(MultiViewTest, RepliesMoveTheirGoodsToTheirPlace)
{
    OpenBlock();
    CGroup group;
    group.m_strCategory = GROUP_CATEGORY_SYSTEM;
    group.m_strName = "A股板块";
    group.m_dwMask = GetSystemBlockMask(group.m_strName);
    group.m_nSortField = -140;
    group.m_cDirection = -1;
    group.LoadGoods();
    const int nCount = group.GetGoodsCount();
    // The reply names 100 goods, so the group must be larger for some to remain behind them.
    ASSERT_GT(nCount, 110);
    std::vector<DWORD> order;
    for (int i = 0; i < nCount; ++i)
        order.push_back(group.GetGoodsAt(i)->GetID());

    m_pBlock->SetGroup(group);
    CDS_GridData* pRequest = m_pBlock->GetRequest();
    ASSERT_NE(pRequest, nullptr);
    // A reply of 100 goods from the back of the group, in reverse, for start 0.
    std::vector<uint32_t> reply(order.rbegin(), order.rbegin() + 100);
    // The reply carries the request's own sequence number. Feeding it only fills the request; the
    // grid takes the order over when it is notified, which the test does further down.
    requesttest::Feed(*pRequest,
                      testkit::QuoteListService::PageReply(pRequest->m_wSequence, 0,
                                                           static_cast<int16_t>(nCount), 0, reply));
    // Another request's news is not this grid's.
    CDS_GridData other;
    // The grid compares the request it is told about with its own. The unchanged order also shows
    // that the fed reply has not been applied yet.
    m_pBlock->OnSockDataRefreshed(&other);
    EXPECT_EQ(IdsOf(m_pBlock->GetGoodsList()), order);
    pRequest->NotifyDataListener();
    // With 150 goods the reply would hold goods 149 down to 50. They come first, followed by goods
    // 0 to 49 in their old order.
    std::vector<DWORD> want(reply.begin(), reply.end());
    want.insert(want.end(), order.begin(), order.end() - 100);
    EXPECT_EQ(IdsOf(m_pBlock->GetGoodsList()), want);
    EXPECT_EQ(CellGoods(), std::vector<DWORD>(want.begin(), want.begin() + 6));
    // The request ended with its page.
    EXPECT_EQ(pRequest->GetStatus(), 4);

    // A start past the end of the list appends the reply's goods.
    m_pBlock->SetGroup(group);
    // Setting the group again brings back its own order and makes a new request, so the pointer
    // has to be fetched again before it is used.
    pRequest = m_pBlock->GetRequest();
    ASSERT_NE(pRequest, nullptr);
    const std::vector<uint32_t> two{order[0], order[1]};
    // 30000 lies beyond any index of this group. The two goods are taken from the front and end up
    // as the last two, and no gap is made up to index 30000.
    requesttest::Feed(*pRequest, testkit::QuoteListService::PageReply(pRequest->m_wSequence, 0,
                                                                      static_cast<int16_t>(nCount),
                                                                      30000, two));
    pRequest->NotifyDataListener();
    std::vector<DWORD> appended(order.begin() + 2, order.end());
    appended.push_back(order[0]);
    appended.push_back(order[1]);
    EXPECT_EQ(IdsOf(m_pBlock->GetGoodsList()), appended);
}

// The same sorting with a real connection: the request goes to a local server and the answer comes
// back through the event loop. The expected order is taken from the service's own sorting, so the
// test holds for whatever the market contains.
TEST_F(MultiViewTest, TheServerSortsTheGroupForTheCells)
{
    testkit::QuoteServer server;
    testkit::QuoteListService lists(server, m_market);
    ASSERT_TRUE(server.Start());
    ASSERT_TRUE(requesttest::ConnectDSNetwork(server.Port()));
    // The page and its blocks send through the context's network, so putting the connection there
    // replaces the collecting one for this test.
    m_context.m_pNetwork = *GetDSNetworkSlot();
    OpenBlock();
    CString strCategory, strName;
    ASSERT_TRUE(GetMultiViewSubTabGroup(2012, strCategory, strName));
    CGroup group;
    group.m_strCategory = strCategory;
    group.m_strName = strName;
    group.m_dwGroupID = GetGroupIdByName(strName);
    group.m_dwMask = GetSystemBlockMask(strName);
    group.m_nSortField = -140;
    group.m_cDirection = -1;
    group.LoadGoods();
    m_pBlock->SetGroup(group);
    // The service takes the direction as an unsigned byte, so 0xFF here is the -1 set in the
    // group.
    const std::vector<uint32_t> sorted = lists.Sorted(
        lists.GroupGoods(0, GROUP_CATEGORY_SYSTEM, static_cast<const char*>(strName)), -140, 0xFF);
    ASSERT_GE(sorted.size(), 6u);
    const std::vector<DWORD> want(sorted.begin(), sorted.begin() + 6);
    // The cells show the group's own order until the answer arrives, so the test waits for the
    // expected ids and does not look just once.
    ASSERT_TRUE(wqc::PumpUntil([&] { return CellGoods() == want; }));
    // The context lets go of the connection and the block is closed before the connection is
    // released, so nothing is left that could still use it. The server stops last.
    m_context.m_pNetwork = nullptr;
    CloseBlock();
    requesttest::ReleaseDSNetwork();
    server.Stop();
}

// ---- The page -------------------------------------------------------------------------------

TEST_F(MultiViewTest, ThePageDrivesTheSendersBars)
{
    OpenPage(QuoteListParams());
    CBlockWidgets* pHead = m_pPage->GetHeadBar();
    CBlockWidgets* pWidgets = m_pPage->GetWidgetBar();
    ASSERT_NE(pHead, nullptr);
    ASSERT_NE(pWidgets, nullptr);
    ASSERT_NE(m_pPage->GetGridBlock(), nullptr);
    EXPECT_EQ(m_pPage->m_nSender, 2);
    EXPECT_EQ(Selected(BarTab(pHead, "gridtab")), "zhishu");
    EXPECT_EQ(Selected(BarTab(pWidgets, "gridsubtab")), "zyzs");
    EXPECT_FALSE(ControlShown(pHead, "btndgtl"));
    EXPECT_TRUE(ControlShown(pHead, "multipic_listbtn"));
    EXPECT_TRUE(ControlShown(pHead, "multipic_gridbtn_sel"));
    EXPECT_TRUE(ControlShown(pWidgets, "period_change"));
    EXPECT_FALSE(ControlShown(pWidgets, "text_label")); // the screening page's only
    EXPECT_EQ(m_pPage->GetActiveBlock(), m_pPage->GetGridBlock());
    ASSERT_NE(m_pPage->GetPeriodPopup(), nullptr);
    ASSERT_NE(m_pPage->GetGridPopup(), nullptr);
    EXPECT_FALSE(m_pPage->GetPeriodPopup()->IsWindowVisible());
    EXPECT_FALSE(m_pPage->GetGridPopup()->IsWindowVisible());

    // The bar buttons: back, and the two popups under their buttons.
    SendToPage(WM_MULTIVIEW_BACK, 0, 0);
    // The page does not go back itself; it passes the request to the main window.
    EXPECT_EQ(m_main.Of(WM_PELVAR_GOBACK).size(), 1u);
    SendToPage(WM_MULTIVIEW_SHOW_GRID, 0, 0);
    EXPECT_TRUE(m_pPage->GetGridPopup()->IsWindowVisible());
    CRect rcPage, rcPopup;
    m_pPage->GetWindowRect(&rcPage);
    m_pPage->GetGridPopup()->GetWindowRect(&rcPopup);
    // The popup hangs from the page's upper right corner. On a page 1200 wide, its 200 pixels run
    // from 994 to 1194, starting 42 below the top.
    EXPECT_EQ(rcPopup.right, rcPage.right - 6);
    EXPECT_EQ(rcPopup.top, rcPage.top + 42);
    EXPECT_EQ(rcPopup.Size(), CSize(200, 186)); // the size of its picture
    SendToPage(WM_MULTIVIEW_SHOW_PERIOD, 0, 0);
    m_pPage->GetPeriodPopup()->GetWindowRect(&rcPopup);
    EXPECT_TRUE(m_pPage->GetPeriodPopup()->IsWindowVisible());
    // The period button sits in the lower bar, so its popup begins further down, at 70, and 4
    // pixels from the right edge.
    EXPECT_EQ(rcPopup.right, rcPage.right - 4);
    EXPECT_EQ(rcPopup.top, rcPage.top + 70);
    // The focus going elsewhere, with the pointer away from popup and button, hides it.
    EXPECT_EQ(::GetFocus(), m_pPage->GetPeriodPopup()->GetSafeHwnd());
    ::SetCursorPos(rcPage.left + 5, rcPage.bottom - 5);
    // The pointer was moved away before the focus changes, because its position at that moment
    // decides whether the popup stays.
    m_main.SetFocus();
    pelvar::ProcessPendingEvents();
    EXPECT_FALSE(m_pPage->GetPeriodPopup()->IsWindowVisible());
    // The grid popup keeps itself while the pointer is over its button.
    SendToPage(WM_MULTIVIEW_SHOW_GRID, 0, 0);
    const CRect rcButton =
        m_pPage->GetHeadBar()->GetWindowUI().FindControl("multipic_gridbtn_sel")->GetRect();
    CPoint ptButton = rcButton.CenterPoint();
    // The control's rectangle is in the bar's own coordinates, and SetCursorPos wants screen
    // coordinates.
    m_pPage->GetHeadBar()->ClientToScreen(&ptButton);
    ::SetCursorPos(ptButton.x, ptButton.y);
    m_main.SetFocus();
    pelvar::ProcessPendingEvents();
    EXPECT_TRUE(m_pPage->GetGridPopup()->IsWindowVisible());
    ::SetCursorPos(rcPage.left + 5, rcPage.bottom - 5);
    m_main.SetFocus();
    pelvar::ProcessPendingEvents();
    EXPECT_FALSE(m_pPage->GetGridPopup()->IsWindowVisible());

    // The screening page's label.
    ClosePage();
    // The label text comes with the parameters and is shown for sender 3. With sender 2, above,
    // the same control stayed hidden.
    PageParamMap params = QuoteListParams("3");
    params["label_text"] = "共选出12只";
    OpenPage(params);
    EXPECT_TRUE(ControlShown(m_pPage->GetWidgetBar(), "text_label"));
    EXPECT_EQ(m_pPage->GetWidgetBar()->GetWindowUI().FindControl("text_label")->GetText(),
              "共选出12只");
}

TEST_F(MultiViewTest, SubTabsChooseTheirGroups)
{
    struct Case
    {
        int nValue;
        const char* pszCategory;
        const char* pszName;
    };
    const Case cases[] = {
        {2043, GROUP_CATEGORY_SYSTEM, "深市指数"}, {2041, GROUP_CATEGORY_USER, "主要指数"},
        {2011, GROUP_CATEGORY_SYSTEM, "A股板块"},  {2016, GROUP_CATEGORY_SYSTEM, "沪深B"},
        {2024, GROUP_CATEGORY_SYSTEM, "地区板块"}, {2035, GROUP_CATEGORY_SYSTEM, "创业板"},
    };
    for (const Case& c : cases)
    {
        CString strCategory, strName;
        ASSERT_TRUE(GetMultiViewSubTabGroup(c.nValue, strCategory, strName)) << c.nValue;
        EXPECT_EQ(strCategory, c.pszCategory) << c.nValue;
        EXPECT_EQ(strName, c.pszName) << c.nValue;
    }
    // Numbers without a group: among them gaps inside the known ranges such as 2017 and 2025,
    // numbers outside them, 0 and a negative one. A caller must look at the result before using
    // the two strings.
    for (int nValue : {2045, 2010, 2025, 2047, 2051, 2000, 199, 0, -2011, 2017})
    {
        CString strCategory, strName;
        EXPECT_FALSE(GetMultiViewSubTabGroup(nValue, strCategory, strName)) << nValue;
    }

    OpenPage(QuoteListParams());
    CTabUI* pSub = BarTab(m_pPage->GetWidgetBar(), "gridsubtab");
    ASSERT_NE(pSub, nullptr);
    pSub->SelectTab("szzs", false);
    // The tab was selected by hand above, and this is the message that goes with it: the tab
    // control as the first parameter, the tab's number as the second. The page reads the name of
    // the selected tab from the control, so it has to be selected before the message is sent.
    SendToPage(WM_MULTIVIEW_SUBTAB, reinterpret_cast<WPARAM>(pSub), 2043);
    const CGroup& shown = m_pPage->GetGridBlock()->GetGroup();
    EXPECT_EQ(shown.m_strCategory, GROUP_CATEGORY_SYSTEM);
    EXPECT_EQ(shown.m_strName, "深市指数");
    EXPECT_EQ(shown.m_dwGroupID, GetGroupIdByName("深市指数"));
    EXPECT_EQ(shown.m_nSortField, -140);
    // The direction is a signed char with the value -1; without the cast it would not compare
    // equal to 255.
    EXPECT_EQ(static_cast<BYTE>(shown.m_cDirection), 255);
    EXPECT_GT(shown.GetGoodsCount(), 0);
    // The group is put in the context as well as in the grid, and the selected tab's name goes
    // back into the page's parameters.
    EXPECT_EQ(m_context.m_group.m_strName, "深市指数");
    EXPECT_EQ(m_pPage->_GetParameter("widget_tab_selected"), "szzs");
    // A system block is asked of the server by its id.
    ASSERT_NE(m_net.Last<CDS_GridData>(), nullptr);
    EXPECT_EQ(m_net.Last<CDS_GridData>()->m_group.m_dwGroupID, GetGroupIdByName("深市指数"));

    // Counted before the switch, since opening the page and the first sub-tab may already have
    // sent requests.
    const size_t nSent = m_net.sent.size();
    pSub->SelectTab("zyzs", false);
    SendToPage(WM_MULTIVIEW_SUBTAB, reinterpret_cast<WPARAM>(pSub), 2041);
    EXPECT_EQ(m_pPage->GetGridBlock()->GetGroup().m_strCategory, GROUP_CATEGORY_USER);
    EXPECT_EQ(m_pPage->GetGridBlock()->GetGroup().m_strName, "主要指数");
    EXPECT_EQ(m_net.sent.size(), nSent); // the user's block keeps its own order

    // A number without a group leaves the grid with the group it had.
    for (int nValue : {2045, 2010})
    {
        SendToPage(WM_MULTIVIEW_SUBTAB, reinterpret_cast<WPARAM>(pSub), nValue);
        EXPECT_EQ(m_pPage->GetGridBlock()->GetGroup().m_strName, "主要指数") << nValue;
    }
}

// The head tabs belong to the page that opened this one. Choosing one therefore asks the main
// window for the sender's page and hands over the tab names that page needs to show the same bars.
TEST_F(MultiViewTest, HeadTabsReturnToTheSenderWithTheChosenGroup)
{
    OpenPage(QuoteListParams());
    CTabUI* pHead = BarTab(m_pPage->GetHeadBar(), "gridtab");
    ASSERT_NE(pHead, nullptr);
    // The tab already shown does nothing.
    SendToPage(WM_MULTIVIEW_HEADTAB, reinterpret_cast<WPARAM>(pHead), 104);
    EXPECT_TRUE(m_main.gotos.empty());
    // Another one: back to the quote list page with its group, the bar as it was.
    pHead->SelectTab("bankuai", false);
    SendToPage(WM_MULTIVIEW_HEADTAB, reinterpret_cast<WPARAM>(pHead), 102);
    ASSERT_EQ(m_main.gotos.size(), 1u);
    EXPECT_EQ(m_main.gotos[0].page, "page_hangqing");
    // The message's number becomes default_groupid. The head tab is the newly chosen one, and the
    // other names are those the page was opened with.
    EXPECT_EQ(m_main.gotos[0].params, (PageParamMap{{"default_groupid", "102"},
                                                    {"head_tab_selected", "bankuai"},
                                                    {"head_tab_name", "gridtab"},
                                                    {"widget_tab_selected", "zyzs"},
                                                    {"widget_tab_name", "gridsubtab"},
                                                    {"sub_tab", "zs_tab"}}));
    // The bar goes back to the tab it was opened with, so it is right when the page is shown
    // again.
    EXPECT_EQ(Selected(pHead), "zhishu");
    // A value of 0 or a control that is not the head tab bar's does nothing.
    pHead->SelectTab("bankuai", false);
    // The tab is selected first, so the value 0 is the only thing that stops this message. The
    // next one has a proper number but a first parameter that is no control, so the page must
    // compare it with its own tab control before following it.
    SendToPage(WM_MULTIVIEW_HEADTAB, reinterpret_cast<WPARAM>(pHead), 0);
    SendToPage(WM_MULTIVIEW_HEADTAB, 12345, 102);
    EXPECT_EQ(m_main.gotos.size(), 1u);

    // A page opened without a known sender has nowhere to return to.
    ClosePage();
    OpenPage(QuoteListParams("7"));
    pHead = BarTab(m_pPage->GetHeadBar(), "gridtab");
    pHead->SelectTab("zhuli", false);
    SendToPage(WM_MULTIVIEW_HEADTAB, reinterpret_cast<WPARAM>(pHead), 103);
    EXPECT_EQ(m_main.gotos.size(), 1u);
    // Nothing was opened, yet the bar is set back here too.
    EXPECT_EQ(Selected(pHead), "zhishu");
}

TEST_F(MultiViewTest, ThePeriodPopupAndF5SetTheChartsPeriod)
{
    OpenPage(QuoteListParams());
    CBlockMultiView* pGrid = m_pPage->GetGridBlock();
    CDlgMultiPicRadioGroup* pPopup = m_pPage->GetPeriodPopup();
    ASSERT_EQ(pPopup->GetItemCount(), 6);
    EXPECT_EQ(pPopup->GetSelectedItem(), 0);
    SendToPage(WM_MULTIVIEW_SHOW_PERIOD, 0, 0);
    ASSERT_TRUE(pPopup->IsWindowVisible());
    // Items stack from 13 pixels below the inner top, inside the picture.
    const CDlgMultiPicRadioGroup::Item* pFirst = pPopup->GetItem(0);
    const CDlgMultiPicRadioGroup::Item* pLast = pPopup->GetItem(5);
    ASSERT_TRUE(pFirst && pLast);
    // The first circle is 13 x 13 at (16, 14), so its right edge is at 29 and its text begins at
    // 38.
    EXPECT_EQ(pFirst->rcRadio.TopLeft(), CPoint(16, 14));
    EXPECT_EQ(pFirst->rcRadio.Size(), CSize(13, 13));
    EXPECT_EQ(pFirst->rcText.left, pFirst->rcRadio.right + 9);
    EXPECT_EQ(pFirst->rcText.bottom, pFirst->rcRadio.bottom);
    CRect rcClient;
    pPopup->GetClientRect(&rcClient);
    // The last item's text has to end inside the window, whose size comes from the picture and not
    // from the number of items.
    EXPECT_LE(pLast->rcText.bottom, rcClient.bottom);

    // Hovering marks the item; a click on "周K" chooses week bars.
    const CPoint ptWeek = pPopup->GetItem(2)->rcText.CenterPoint();
    pPopup->SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(ptWeek.x, ptWeek.y));
    EXPECT_EQ(pPopup->GetItem(2)->nState, CDlgMultiPicRadioGroup::STATE_HOVER);
    ::UpdateWindow(pPopup->GetSafeHwnd());
    // The window is painted just before this, so the picture shows the item in its hover state.
    EXPECT_TRUE(pelvar::SaveWindowPng(pPopup->GetSafeHwnd(),
                                      testsupport::ScreenshotPath("multiview_period_popup.png")));
    pPopup->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(ptWeek.x, ptWeek.y));
    // The popup hides within the click itself. The new period reaches the page by a posted
    // message, so the grid is checked only after pumping.
    EXPECT_FALSE(pPopup->IsWindowVisible());
    pelvar::ProcessPendingEvents();
    EXPECT_EQ(pPopup->GetSelectedItem(), 2);
    EXPECT_EQ(pGrid->GetChartMode(), CBlockMultiView::MODE_KLINE);
    // All K-line charts get the new period, not only that of the selected cell.
    for (CBlockKLine* pKLine : pGrid->GetKLineCells())
    {
        EXPECT_EQ(pKLine->m_nDataType, 4);
        EXPECT_EQ(pKLine->m_nPeriod, 2);
    }
    EXPECT_EQ(m_pPage->GetWidgetBar()->GetWindowUI().FindControl("period_change")->GetText(),
              "周K");
    // The context follows as well, so a chart page opened from here starts with the same period.
    EXPECT_EQ(m_context.m_nDataType, 4);
    EXPECT_EQ(m_context.m_nPeriod, 2);
    // A click on the chosen item or beside the items does nothing.
    pPopup->ShowWindow(SW_SHOW);
    pPopup->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(ptWeek.x, ptWeek.y));
    // The point (2, 2) lies above and to the left of the first item.
    pPopup->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
    EXPECT_TRUE(pPopup->IsWindowVisible());
    pPopup->ShowWindow(SW_HIDE);

    // F5 to minute charts, the popup follows; F5 again gives day K-lines.
    m_pPage->SendMessage(WM_KEYDOWN, VK_F5, 0);
    // The popup was on week bars before this key, yet the second F5 leads to day bars: the last
    // K-line period is not remembered.
    pelvar::ProcessPendingEvents();
    EXPECT_EQ(pGrid->GetChartMode(), CBlockMultiView::MODE_MINUTE);
    EXPECT_EQ(pPopup->GetSelectedItem(), 0);
    EXPECT_EQ(m_pPage->m_nDataType, 2);
    EXPECT_EQ(m_pPage->m_nPeriod, 0);
    m_pPage->SendMessage(WM_KEYDOWN, VK_F5, 0);
    pelvar::ProcessPendingEvents();
    EXPECT_EQ(pGrid->GetChartMode(), CBlockMultiView::MODE_KLINE);
    EXPECT_EQ(pPopup->GetSelectedItem(), 1);
    EXPECT_EQ(pGrid->GetKLineCells()[0]->m_nPeriod, 1);
    EXPECT_EQ(m_pPage->GetWidgetBar()->GetWindowUI().FindControl("period_change")->GetText(),
              "日K");

    struct TextCase
    {
        short nDataType, nPeriod;
        const char* pszText;
    };
    // Data type and period are looked up together: type 3 is known with 30 and 60 but not with 15.
    // An unknown pair gives an empty text.
    const TextCase texts[] = {{2, 0, "分时"},     {3, 30, "30分"}, {3, 60, "60分"}, {4, 3, "月K"},
                              {5, 0, "历史分时"}, {3, 15, ""},     {4, 4, ""},      {6, 0, ""}};
    for (const TextCase& t : texts)
        EXPECT_EQ(GetMultiViewPeriodText(t.nDataType, t.nPeriod), t.pszText)
            << t.nDataType << "," << t.nPeriod;
}

TEST_F(MultiViewTest, TheGridPopupsDragChoosesRowsAndColumns)
{
    OpenPage(QuoteListParams());
    CDlgMultiPicSetting* pPopup = m_pPage->GetGridPopup();
    CMultiPicSelGridView* pGrid = pPopup->GetGrid();
    ASSERT_NE(pGrid, nullptr);
    SendToPage(WM_MULTIVIEW_SHOW_GRID, 0, 0);
    ASSERT_TRUE(pPopup->IsWindowVisible());
    // Shown, it marks the current size.
    EXPECT_EQ(pGrid->GetSelCol(), 2);
    EXPECT_EQ(pGrid->GetSelRow(), 1);
    EXPECT_EQ(pPopup->GetSizeText(), "2行 X 3列");

    // A press and release beside every cell keeps the popup and the size.
    pGrid->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(1, 1));
    // Both points lie in the margin outside the cells, so the release finds no cell and nothing is
    // chosen.
    pGrid->SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(1, 2));
    pGrid->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(1, 2));
    pelvar::ProcessPendingEvents();
    EXPECT_TRUE(pPopup->IsWindowVisible());
    EXPECT_EQ(m_pPage->GetGridBlock()->GetRows(), 2);
    EXPECT_EQ(m_pPage->GetGridBlock()->GetCols(), 3);

    // A drag from the first cell to column 3, row 2.
    const CPoint ptFrom = pGrid->GetCellRect(0, 0).CenterPoint();
    // GetCellRect takes the column first and then the row, while the grid's size is given as rows
    // by columns. Cell (3, 2) therefore means 3 rows and 4 columns.
    const CPoint ptTo = pGrid->GetCellRect(3, 2).CenterPoint();
    pGrid->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(ptFrom.x, ptFrom.y));
    pGrid->SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(ptFrom.x, ptFrom.y));
    // Moving the pointer already changes the text, counted from the top left cell to the one under
    // the pointer. The size is chosen only on release.
    EXPECT_EQ(pPopup->GetSizeText(), "1行 X 1列");
    pGrid->SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(ptTo.x, ptTo.y));
    EXPECT_EQ(pPopup->GetSizeText(), "3行 X 4列");
    ::UpdateWindow(pPopup->GetSafeHwnd());
    ::UpdateWindow(pGrid->GetSafeHwnd());
    EXPECT_TRUE(pelvar::SaveWindowPng(pPopup->GetSafeHwnd(),
                                      testsupport::ScreenshotPath("multiview_grid_popup.png")));
    pGrid->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(ptTo.x, ptTo.y));
    // The popup closes and keeps the size at once. The grid gets it by a posted message, so it is
    // read after pumping.
    EXPECT_FALSE(pPopup->IsWindowVisible());
    EXPECT_EQ(pPopup->GetRows(), 3);
    EXPECT_EQ(pPopup->GetCols(), 4);
    pelvar::ProcessPendingEvents();
    CBlockMultiView* pBlock = m_pPage->GetGridBlock();
    EXPECT_EQ(pBlock->GetRows(), 3);
    EXPECT_EQ(pBlock->GetCols(), 4);
    // The charts missing for the larger grid are added: 6 before, 12 now.
    EXPECT_EQ(pBlock->GetMinuteCells().size(), 12u);
    EXPECT_EQ(m_pPage->m_nRows, 3);
    EXPECT_EQ(m_pPage->m_nCols, 4);

    // Cell geometry: the remainder is shared out around the cell area.
    const CRect rcArea = pGrid->GetCellArea();
    // Six columns have five gaps of 2 pixels and four rows have three. What is left must divide
    // evenly, so all cells are the same size and the last one ends exactly at the corner of the
    // area.
    EXPECT_EQ((rcArea.Width() - 2 * 5) % 6, 0);
    EXPECT_EQ((rcArea.Height() - 2 * 3) % 4, 0);
    EXPECT_EQ(pGrid->GetCellRect(5, 3).right, rcArea.right);
    EXPECT_EQ(pGrid->GetCellRect(5, 3).bottom, rcArea.bottom);
}

// The page keeps the last size and period that came through its own messages, apart from what the
// grid shows. Setting parameters again counts as a new visit and applies them to the grid.
TEST_F(MultiViewTest, ReEnteringThePageAppliesTheLastGridAndPeriod)
{
    OpenPage(QuoteListParams());
    SendToPage(WM_MULTIVIEW_GRID, 2, 4);
    SendToPage(WM_MULTIVIEW_PERIOD, 3, 60);
    // Another visit resets the grid to 2 x 3 through the settings; the page shows its own again.
    m_pPage->GetGridBlock()->SetGrid(2, 3);
    // The grid is changed directly here and on the line above, past the page, so the page still
    // holds 2 x 4 and 60 minutes.
    m_pPage->GetGridBlock()->SetPeriod(2, 0);
    m_pPage->SetParams(QuoteListParams());
    CBlockMultiView* pGrid = m_pPage->GetGridBlock();
    EXPECT_EQ(pGrid->GetRows(), 2);
    EXPECT_EQ(pGrid->GetCols(), 4);
    EXPECT_EQ(pGrid->GetChartMode(), CBlockMultiView::MODE_KLINE);
    EXPECT_EQ(pGrid->GetKLineDataType(), 3);
    EXPECT_EQ(pGrid->GetKLinePeriod(), 60);
    EXPECT_EQ(m_pPage->GetPeriodPopup()->GetSelectedItem(), 0); // the page leaves it to 1025's own

    // After "分时" only the grid comes back.
    SendToPage(WM_MULTIVIEW_PERIOD, 2, 0);
    // The page now remembers minute charts. The grid is moved to 1 x 1 and day bars, and on
    // re-entry the size is applied but the minute period is not, so the K-lines stay.
    pGrid->SetGrid(1, 1);
    pGrid->SetPeriod(4, 1);
    m_pPage->SetParams(QuoteListParams());
    EXPECT_EQ(pGrid->GetRows(), 2);
    EXPECT_EQ(pGrid->GetCols(), 4);
    EXPECT_EQ(pGrid->GetChartMode(), CBlockMultiView::MODE_KLINE);
    // An empty parameter map changes nothing.
    m_pPage->SetParams(PageParamMap());
    EXPECT_EQ(m_pPage->m_nSender, 2);
}

TEST_F(MultiViewTest, APageOfTheSyntheticMarket)
{
    testkit::QuoteServer server;
    testkit::QuoteListService lists(server, m_market);
    testkit::SeriesService series(server, m_market);
    ASSERT_TRUE(server.Start());
    ASSERT_TRUE(requesttest::ConnectDSNetwork(server.Port()));
    m_context.m_pNetwork = *GetDSNetworkSlot();
    CGroup group;
    group.m_strCategory = GROUP_CATEGORY_SYSTEM;
    group.m_strName = "沪A股";
    group.m_dwGroupID = GetGroupIdByName("沪A股");
    group.m_dwMask = GetSystemBlockMask("沪A股");
    group.m_nSortField = -140;
    group.m_cDirection = -1;
    group.LoadGoods();
    // The group is put in the context before the page is opened, so the page starts with it and no
    // sub-tab message is needed.
    m_context.m_group = group;
    PageParamMap params = QuoteListParams();
    // These entries select the tabs that belong to this group, so the bars in the picture fit the
    // charts.
    params["head_tab_selected"] = "zhangdie";
    params["widget_window_config"] = "hq_subtab_sys.xml";
    params["widget_tab_selected"] = "sh_a";
    params["sub_tab"] = "sys_tab";
    OpenPage(params, CRect(0, 0, 1100, 700));
    CBlockMultiView* pGrid = m_pPage->GetGridBlock();
    // Ready means that every cell in use has minute data and the sorted group has had at least one
    // reply. Waiting for the charts alone could catch them before the new order arrives.
    auto filled = [&]
    {
        for (int i = 0; i < pGrid->GetCellCount(); ++i)
            if (pGrid->GetMinuteCells()[static_cast<size_t>(i)]->GetCount() == 0)
                return false;
        return pGrid->GetRequest() && pGrid->GetRequest()->m_wPages > 0;
    };
    ASSERT_TRUE(wqc::PumpUntil(filled));
    m_pPage->SendMessage(WM_CHART_CLICKED, 0, 0);
    pGrid->HandleKeyDown(VK_RIGHT, 1, 0);
    ShowAll();
    EXPECT_TRUE(pelvar::SaveWindowPng(m_pPage->GetSafeHwnd(),
                                      testsupport::ScreenshotPath("multiview_page_2x3.png")));

    // Week bars in 3 x 4.
    SendToPage(WM_MULTIVIEW_GRID, 3, 4);
    SendToPage(WM_MULTIVIEW_PERIOD, 4, 2);
    // The week bars are waited for in each of the 12 cells. A cell needs 20 bars, or fewer if its
    // goods has fewer days: with one day of history a single bar is enough, and asking for 20
    // would never end.
    auto bars = [&]
    {
        for (int i = 0; i < pGrid->GetCellCount(); ++i)
        {
            // A share on its first day (it leads a ranking by change) has one bar.
            const CBlockKLine* pCell = pGrid->GetKLineCells()[static_cast<size_t>(i)];
            const size_t nDays = m_market.DayBars(pCell->GetChartGoodsID()).size();
            if (pCell->GetCount() < static_cast<int>(std::min<size_t>(20, nDays)))
                return false;
        }
        return true;
    };
    ASSERT_TRUE(wqc::PumpUntil(bars));
    ShowAll();
    EXPECT_TRUE(pelvar::SaveWindowPng(m_pPage->GetSafeHwnd(),
                                      testsupport::ScreenshotPath("multiview_page_week.png")));
    // The page is closed while its connection still exists. Then the context lets go of it, it is
    // released, and the server stops.
    ClosePage();
    m_context.m_pNetwork = nullptr;
    requesttest::ReleaseDSNetwork();
    server.Stop();
}

} // namespace multiviewtest
