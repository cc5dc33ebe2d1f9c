// The watchlist grid and its row toolbar: the toolbar's layout, clicks and hiding; the grid's
// marks and their click boxes, the user's order kept by dragging, the order column and the
// Delete key with its question. Driven by messages on Qt's offscreen platform.
#include "core/base/SystemInfo.h"
#include "core/base/User.h"
#include "core/goods/Goods.h"
#include "core/goods/GoodsTable.h"
#include "core/groups/GroupFile.h"
#include "platform/win/gdi/Image.h"
#include "platform/win/kernel/Profile.h"
#include "platform/win/user/GuiTesting.h"
#include "platform/wqc/EventLoop.h"
#include "platform/wqc/HttpClient.h"
#include "platform/wqframe/ResourceManager.h"
#include "platform/wqc/Buffer.h"
#include "testkit/CloudPages.h"
#include "testkit/QuoteListService.h"
#include "testkit/HttpService.h"
#include "tests/quotes/QuotesTestSupport.h"
#include "tests/support/RecordingWindow.h"
#include "trade/DataTradePlan.h"
#include "trade/TradePlanManager.h"
#include "watchlist/DataZiXuanGu.h"
#include "watchlist/DataZiXuanGuAlarm.h"
#include "watchlist/DataZiXuanGuNote.h"
#include "watchlist/dialogs/DlgZXGDelAlarm.h"
#include "watchlist/grid/BlockZXGGrid.h"
#include "watchlist/grid/ZXGToolTipWnd.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{

// The mark column, the order (name) column and the price.
const char kZXGColumns[] = "<?xml version=\"1.0\" encoding=\"GBK\"?>\n<grid>"
                           "<field id=\"0\" text=\"序号\" width=\"40\" format=\"2\"/>"
                           "<field id=\"55543\" text=\"\" width=\"50\" format=\"1\"/>"
                           "<field id=\"65535\" text=\"名称\" width=\"90\" format=\"1\"/>"
                           "<field id=\"4\" text=\"最新\" width=\"90\" format=\"3\"/>"
                           "<field id=\"-140\" text=\"涨幅\" width=\"90\"/>"
                           "</grid>";

// The block the toolbar posts to: keeps what reaches it.
using ZXGToolbarOwner = testsupport::RecordingWindow<CWnd>;

class WatchlistGridTest : public quotestest::GridFixture
{
protected:
    WatchlistGridTest() : GridFixture(900, 600) {}

    void SetUp() override
    {
        GridFixture::SetUp();
        testsupport::WriteFileBytes(m_dir.path() / "Config" / "zxgcols.xml", kZXGColumns);
        m_bOldNoWarn = CSystemInfo::GetInstance().m_bZXGGridDelNoWarn;
        CSystemInfo::GetInstance().m_bZXGGridDelNoWarn = 0;
        m_page.filter = [](UINT nMsg)
        { return nMsg == WM_GRID_SELGOODS || nMsg == WM_ZXG_TRADE || nMsg == WM_ZXG_OPEN_PLAN; };
    }
    void TearDown() override
    {
        GridFixture::TearDown();
        CSystemInfo::GetInstance().m_bZXGGridDelNoWarn = m_bOldNoWarn;
    }
    // The watchlist file with goods of the given ids, market and kind as given.
    void SaveWatchlist(const std::vector<DWORD>& ids)
    {
        CArray<DWORD, DWORD> arr;
        for (DWORD id : ids)
        {
            arr.Add(id);
            GetGoodsTable()->GetGoods(id, TRUE);
        }
        ASSERT_TRUE(SaveGroupIds(GROUP_CATEGORY_USER, GROUP_NAME_WATCHLIST, arr));
    }
    static std::vector<DWORD> WatchlistFile()
    {
        CArray<DWORD, DWORD> arr;
        GetGroupGoodsIds(GROUP_CATEGORY_USER, GROUP_NAME_WATCHLIST, arr);
        return std::vector<DWORD>(arr.GetData(), arr.GetData() + arr.GetSize());
    }
    CBlockZXGGrid* Make(int nRows = 10)
    {
        return MakeBlock<CBlockZXGGrid>({{"groupclass", GROUP_CATEGORY_USER},
                                         {"groupname", GROUP_NAME_WATCHLIST},
                                         {"gridhead_height", "20"},
                                         {"gridrow_height", "20"},
                                         {"fieldparams", "zxgcols.xml"}},
                                        20 + nRows * 20);
    }
    CBlockZXGGrid* Grid() const { return static_cast<CBlockZXGGrid*>(m_pBlock); }
    std::vector<DWORD> Rows() const
    {
        std::vector<DWORD> ids;
        for (CGoods* p : m_pBlock->m_arrRows)
            ids.push_back(p->GetID());
        return ids;
    }
    static CImage* Skin(const char* pszKey)
    {
        return CResourceManager::getInstance()->GetAppImage(pszKey);
    }

    int m_bOldNoWarn = 0;
};

// ---- Row toolbar ---------------------------------------------------------------------------

TEST_F(WatchlistGridTest, ToolbarWidthFollowsItsButtonsImages)
{
    ZXGToolbarOwner owner;
    owner.filter = testsupport::MessagesIn(34273, 34280);
    ASSERT_TRUE(owner.CreateEx(0, nullptr, "owner", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
    CZXGToolTipWnd bar;
    ASSERT_TRUE(bar.CreatePopup(&owner));
    EXPECT_NE(::GetWindowLong(bar.GetSafeHwnd(), GWL_EXSTYLE) & WS_EX_LAYERED, 0);
    const struct
    {
        std::vector<int> types;
    } cases[] = {{{ROWTOOL_ADD}},
                 {{ROWTOOL_ALARM, ROWTOOL_NOTE, ROWTOOL_DELETE, ROWTOOL_BUY}},
                 {{ROWTOOL_ALARM, ROWTOOL_NOTE, ROWTOOL_DELETE, ROWTOOL_SELL}}};
    for (const auto& c : cases)
    {
        bar.ShowAt(&owner, 600000, 100, 80, c.types);
        // Each button has 5 pixels of room before and after it: "add" alone is 5 + width + 5.
        int nWidth = 0;
        for (int nType : c.types)
        {
            CImage* pImage = Skin(CZXGToolTipWnd::ImageKeyOf(nType));
            ASSERT_TRUE(pImage && !pImage->IsNull()) << nType;
            nWidth += 5 + pImage->GetWidth() + 5;
        }
        CRect rc;
        bar.GetWindowRect(&rc);
        EXPECT_EQ(rc.Width(), nWidth);
        EXPECT_EQ(rc.Height(), 31);
        EXPECT_EQ(rc.left, 100);
        EXPECT_EQ(rc.top, 80);
        EXPECT_TRUE(bar.IsWindowVisible());
        ASSERT_EQ(bar.GetButtons().size(), c.types.size());
        const CZXGToolTipWnd::Button& first = bar.GetButtons()[0];
        EXPECT_EQ(first.rc.left, 5);
        EXPECT_EQ(first.rc.top, 3);
        EXPECT_EQ(first.rc.Height(), first.pImage->GetHeight() / 3);
    }
    // A goods id of -1 keeps the goods shown.
    bar.ShowAt(&owner, static_cast<DWORD>(-1), 100, 80, {ROWTOOL_ADD});
    EXPECT_EQ(bar.GetGoodsID(), 600000u);
    bar.DestroyWindow();
    owner.DestroyWindow();
}

TEST_F(WatchlistGridTest, ToolbarClicksPostTheirCommandsAndAlwaysHide)
{
    ZXGToolbarOwner owner;
    owner.filter = testsupport::MessagesIn(34273, 34280);
    ASSERT_TRUE(owner.CreateEx(0, nullptr, "owner", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
    CZXGToolTipWnd bar;
    ASSERT_TRUE(bar.CreatePopup(&owner));
    const std::vector<int> types = {ROWTOOL_ALARM,  ROWTOOL_NOTE, ROWTOOL_ADD,
                                    ROWTOOL_DELETE, ROWTOOL_BUY,  ROWTOOL_SELL};
    const struct
    {
        int index;
        UINT msg;
        LPARAM lp;
    } cases[] = {{0, 34273, 0}, {1, 34274, 0}, {2, 34277, 0},
                 {3, 34275, 0}, {4, 34279, 1}, {5, 34279, 2}};
    auto click = [&](CPoint pt)
    {
        bar.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(pt.x, pt.y));
        bar.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(pt.x, pt.y));
        bar.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(pt.x, pt.y));
        pelvar::ProcessPendingEvents();
    };
    for (const auto& c : cases)
    {
        owner.messages.clear();
        bar.ShowAt(&owner, 600036, 50, 50, types);
        click(bar.GetButtons()[c.index].rc.CenterPoint());
        ASSERT_EQ(owner.messages.size(), 1u) << c.index;
        EXPECT_EQ(owner.messages[0].msg, c.msg);
        EXPECT_EQ(owner.messages[0].wParam, 600036u);
        EXPECT_EQ(owner.messages[0].lParam, c.lp);
        EXPECT_FALSE(bar.IsWindowVisible());
        EXPECT_FALSE(bar.IsShown());
    }
    // Between two buttons: nothing posted, hidden all the same.
    owner.messages.clear();
    bar.ShowAt(&owner, 600036, 50, 50, types);
    const CRect rcAlarm = bar.GetButtons()[0].rc;
    click(CPoint(rcAlarm.right + 2, rcAlarm.CenterPoint().y));
    EXPECT_TRUE(owner.messages.empty());
    EXPECT_FALSE(bar.IsWindowVisible());
    bar.DestroyWindow();
    owner.DestroyWindow();
}

TEST_F(WatchlistGridTest, ToolbarStaysWhileTheCursorIsOnItAndGoesWhenItLeaves)
{
    GetGridSeams().watchlist.createRowToolbar = []() -> std::unique_ptr<IGridRowToolbar>
    { return std::make_unique<CZXGToolTipWnd>(); };
    SaveWatchlist({600000, 600036});
    Make();
    auto* pBar = dynamic_cast<CZXGToolTipWnd*>(m_pBlock->m_pToolbar.get());
    ASSERT_NE(pBar, nullptr);
    const POINT pt = CellPoint(0, 2);
    m_pBlock->SendMessage(WM_MOUSEHOVER, 0, MAKELPARAM(pt.x, pt.y));
    ASSERT_TRUE(pBar->IsWindowVisible());
    EXPECT_EQ(pBar->GetGoodsID(), 600000u);
    CRect rcBar;
    pBar->GetWindowRect(&rcBar);

    // From the cell onto the toolbar: the grid loses the mouse, the toolbar stays.
    ::SetCursorPos(rcBar.left + 8, rcBar.top + 8);
    m_pBlock->SendMessage(WM_MOUSELEAVE, 0, 0);
    EXPECT_TRUE(pBar->IsWindowVisible());
    // Off the toolbar: it goes.
    ::SetCursorPos(rcBar.right + 40, rcBar.bottom + 40);
    pBar->SendMessage(WM_MOUSELEAVE, 0, 0);
    EXPECT_FALSE(pBar->IsWindowVisible());
    EXPECT_EQ(pBar->GetOwnerBlock(), nullptr);

    // The grid going out of view takes it away even with the cursor on it: a double-clicked
    // row's chart took the page, and the toolbar left over it ate the next click there.
    m_pBlock->SendMessage(WM_MOUSEHOVER, 0, MAKELPARAM(pt.x, pt.y));
    ASSERT_TRUE(pBar->IsWindowVisible());
    pBar->GetWindowRect(&rcBar);
    ::SetCursorPos(rcBar.left + 8, rcBar.top + 8);
    m_pBlock->ShowWindow(SW_HIDE);
    EXPECT_FALSE(pBar->IsWindowVisible());
    EXPECT_EQ(pBar->GetOwnerBlock(), nullptr);
    GetGridSeams() = GridSeams();
}

// ---- Marks ---------------------------------------------------------------------------------

TEST_F(WatchlistGridTest, MarksStandFifteenPixelsApartWithMatchingClickBoxes)
{
    SaveWatchlist({600000, 600036, 1});
    Make();
    ASSERT_EQ(m_pBlock->m_arrColumns[1].m_nFieldID, ZXG_MARK_FIELD);
    CBlockZXGGrid* pGrid = Grid();
    pGrid->m_arrMarks = {
        CBlockZXGGrid::MARK_ALARM | CBlockZXGGrid::MARK_NOTE, CBlockZXGGrid::MARK_NOTE,
        CBlockZXGGrid::MARK_ALARM | CBlockZXGGrid::MARK_NOTE | CBlockZXGGrid::MARK_PLAN};
    const RECT rcCell = m_pBlock->m_grid.GetCellRect(0, 1);
    const int l = rcCell.left;
    const struct
    {
        int row;
        int lefts[3]; // alarm, note, plan; -1 for no box
    } cases[] = {{0, {l, l + 15, -1}}, {1, {-1, l, -1}}, {2, {l, l + 15, l + 30}}};
    for (const auto& c : cases)
    {
        RECT boxes[3];
        pGrid->GetMarkBoxes(c.row, 1, boxes);
        for (int i = 0; i < 3; ++i)
        {
            if (c.lefts[i] < 0)
            {
                EXPECT_TRUE(::IsRectEmpty(&boxes[i])) << c.row << " " << i;
                continue;
            }
            EXPECT_EQ(boxes[i].left, c.lefts[i]) << c.row << " " << i;
            EXPECT_EQ(boxes[i].right - boxes[i].left, 15);
            EXPECT_EQ(boxes[i].top, m_pBlock->m_grid.GetCellRect(c.row, 1).top);
            EXPECT_EQ(boxes[i].bottom, m_pBlock->m_grid.GetCellRect(c.row, 1).bottom);
        }
    }

    // The icons where the boxes are: the ground of the row stays right of the last one.
    m_pBlock->Invalidate(FALSE);
    m_pBlock->UpdateWindow();
    const HWND hwnd = m_pBlock->GetSafeHwnd();
    const int yMid = (rcCell.top + rcCell.bottom) / 2;
    auto differs = [&](int x, int y) { return pelvar::GetWindowPixel(hwnd, x, y); };
    const COLORREF clrGround = differs(l + 40, yMid);
    bool bAlarm = false, bNote = false;
    for (int dx = 0; dx < 12; ++dx)
    {
        bAlarm = bAlarm || differs(l + dx, yMid) != clrGround;
        bNote = bNote || differs(l + 15 + dx, yMid) != clrGround;
    }
    EXPECT_TRUE(bAlarm);
    EXPECT_TRUE(bNote);

    // The plan box posts 3062 with the goods to the page.
    m_page.messages.clear();
    const POINT ptPlan{
        l + 30 + 7,
        (m_pBlock->m_grid.GetCellRect(2, 1).top + m_pBlock->m_grid.GetCellRect(2, 1).bottom) / 2};
    m_pBlock->OnSelectRow(&m_pBlock->m_grid, 2, 1, ptPlan.x, ptPlan.y);
    pelvar::ProcessPendingEvents();
    EXPECT_EQ(m_page.WParamsOf(WM_ZXG_OPEN_PLAN), (std::vector<WPARAM>{1}));
}

// ---- Order ---------------------------------------------------------------------------------

TEST_F(WatchlistGridTest, DraggingARowKeepsTheUsersOrderUnlessSorted)
{
    // Two of Shanghai, one of Shenzhen, a Hong Kong goods (market 2) and a fund of kind 5.
    const DWORD kFund = 510050;
    SaveWatchlist({600000, 600036, MakeGoodsID(1, 1), MakeGoodsID(2, 700), kFund});
    GetGoodsTable()->GetGoods(kFund, TRUE)->m_cKind = 5;
    Make();
    ASSERT_EQ(Rows().size(), 5u);
    m_pBlock->OnMoveRow(&m_pBlock->m_grid, 3, 0);
    const std::vector<DWORD> moved = {MakeGoodsID(2, 700), 600000, 600036, MakeGoodsID(1, 1),
                                      kFund};
    EXPECT_EQ(WatchlistFile(), moved);
    EXPECT_EQ(Rows(), moved);
    EXPECT_EQ(m_pBlock->m_grid.GetCurSel(), 0);
    // The Hong Kong goods and the fund are no pieces of the order text.
    EXPECT_EQ(Grid()->BuildOrderText(600036), "sh600000~0|sh600036~1|sz000001~0");

    // The same by the mouse: the second row pressed, dragged onto the first and let go.
    const POINT ptFrom = CellPoint(1, 3);
    const POINT ptTo = CellPoint(0, 3);
    m_pBlock->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(ptFrom.x, ptFrom.y));
    for (int y = ptFrom.y; y >= ptTo.y; y -= 4)
        m_pBlock->SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(ptFrom.x, y));
    m_pBlock->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(ptTo.x, ptTo.y));
    pelvar::ProcessPendingEvents();
    const std::vector<DWORD> dragged = {600000, MakeGoodsID(2, 700), 600036, MakeGoodsID(1, 1),
                                        kFund};
    EXPECT_EQ(WatchlistFile(), dragged);
    EXPECT_EQ(Rows(), dragged);
    m_pBlock->OnMoveRow(&m_pBlock->m_grid, 1, 0);
    ASSERT_EQ(Rows(), moved);

    // Sorted by the price: no drag reorders.
    const RECT rcTitle = m_pBlock->m_grid.GetHeaderCellRect(3);
    m_pBlock->OnClickTitle(&m_pBlock->m_grid, 3, (rcTitle.left + rcTitle.right) / 2, 5);
    EXPECT_EQ(m_pBlock->m_grid.m_bRowDraggable, 0);
    EXPECT_EQ(m_pBlock->m_group.m_nSortField, 4);
    m_pBlock->OnMoveRow(&m_pBlock->m_grid, 2, 0);
    EXPECT_EQ(WatchlistFile(), moved);

    // The order column's title: the user's order again, dragging allowed.
    m_pBlock->OnClickTitle(&m_pBlock->m_grid, 2, 0, 0);
    EXPECT_EQ(m_pBlock->m_group.m_nSortField, -1);
    EXPECT_EQ(m_pBlock->m_grid.m_bRowDraggable, 1);
    EXPECT_EQ(Rows(), moved);
    m_pBlock->OnMoveRow(&m_pBlock->m_grid, 0, 4);
    EXPECT_EQ(WatchlistFile(),
              (std::vector<DWORD>{600000, 600036, MakeGoodsID(1, 1), kFund, MakeGoodsID(2, 700)}));

    // The mark and order columns stay where they are.
    const std::vector<int> widths = m_pBlock->m_grid.m_columnWidths;
    for (auto [nFrom, nTo] : {std::pair{1, 3}, std::pair{3, 2}, std::pair{2, 4}})
    {
        m_pBlock->OnMoveColumn(&m_pBlock->m_grid, nFrom, nTo);
        std::swap(m_pBlock->m_grid.m_columnWidths[nFrom], m_pBlock->m_grid.m_columnWidths[nTo]);
    }
    EXPECT_EQ(m_pBlock->m_grid.m_columnWidths, widths);
    EXPECT_EQ(m_pBlock->m_arrColumns[1].m_nFieldID, ZXG_MARK_FIELD);
    EXPECT_EQ(m_pBlock->m_arrColumns[2].m_nFieldID, ZXG_ORDER_FIELD);
}

// A page of the server, in its own order, brings quotes: in the user's order the rows stay.
TEST_F(WatchlistGridTest, AServerPageKeepsTheUsersOrderUnlessSorted)
{
    SaveWatchlist({600036, 600000, 600519});
    Make();
    auto reply = [&](const std::vector<uint32_t>& ids)
    {
        m_pBlock->_DeleteSocketData();
        auto* p = new CDS_GridData;
        p->m_wSequence = 1;
        p->m_nRows = 10;
        const std::string body =
            testkit::QuoteListService::PageReply(1, 0, static_cast<int16_t>(ids.size()), 0, ids);
        const BYTE head[16] = {};
        CBuffer buffer;
        buffer.Write(body.data(), static_cast<UINT>(body.size()));
        p->m_group = m_pBlock->m_group;
        p->ReadReply(head, buffer);
        m_pBlock->m_pRequest = p;
        m_pBlock->OnSockDataRefreshed(p);
        m_pBlock->m_pRequest = nullptr;
        p->Release();
    };
    reply({600000, 600036, 600519});
    EXPECT_EQ(Rows(), (std::vector<DWORD>{600036, 600000, 600519}));
    EXPECT_EQ(Grid()->m_arrMarks.size(), 3u);
    // Sorted by a column, the server's order is the list's.
    m_pBlock->m_group.m_nSortField = 4;
    m_pBlock->m_group.m_cDirection = -1;
    reply({600519, 600000, 600036});
    EXPECT_EQ(Rows(), (std::vector<DWORD>{600519, 600000, 600036}));
}

// ---- Delete --------------------------------------------------------------------------------

TEST_F(WatchlistGridTest, DeleteAsksUntilNoWarnIsTickedAlsoAfterARestart)
{
    SaveWatchlist({600000, 600036, 600519, 1, 2, 3});
    Make(3);
    int nAsked = 0;
    bool bTick = false;
    INT_PTR answer = IDCANCEL;
    pelvar::ScopedModalAnswerer answerer(
        [&](const pelvar::ModalRequest& request, INT_PTR& result)
        {
            if (request.id != CDlgZXGDelAlarm::IDD)
                return false;
            ++nAsked;
            char szText[128] = {};
            ::GetDlgItemText(request.hwnd, CDlgZXGDelAlarm::IDC_QUESTION, szText, sizeof(szText));
            EXPECT_STREQ(szText, "确认从自选股中删除该股票吗？");
            if (bTick)
                ::CheckDlgButton(request.hwnd, CDlgZXGDelAlarm::IDC_NO_WARN, BST_CHECKED);
            result = answer;
            return true;
        });
    auto pressDelete = [&] { m_pBlock->HandleKeyUp(VK_DELETE, 1, 0); };

    // Cancelled: nothing goes.
    m_pBlock->m_grid.SetCurSel(1);
    pressDelete();
    EXPECT_EQ(nAsked, 1);
    EXPECT_EQ(WatchlistFile().size(), 6u);

    // Confirmed without the tick: the goods goes, the next one asks again. (The key on the
    // grid's own window, as when it has the focus.)
    answer = IDOK;
    m_pBlock->SendMessage(WM_KEYUP, VK_DELETE, 1);
    EXPECT_EQ(nAsked, 2);
    EXPECT_EQ(WatchlistFile(), (std::vector<DWORD>{600000, 600519, 1, 2, 3}));
    EXPECT_EQ(Rows(), WatchlistFile());
    EXPECT_EQ(CSystemInfo::GetInstance().m_bZXGGridDelNoWarn, 0);

    // The selected row scrolled out of view: nothing, not even the question.
    m_pBlock->m_grid.SetCurSel(4);
    m_pBlock->m_grid.ScrollToTop();
    ASSERT_LT(m_pBlock->m_grid.GetRowsPerPage(), 5);
    pressDelete();
    EXPECT_EQ(nAsked, 2);
    EXPECT_EQ(WatchlistFile().size(), 5u);

    // Ticked and confirmed: kept in the settings, read back after a restart, no more asking.
    m_pBlock->m_grid.SetCurSel(0);
    bTick = true;
    pressDelete();
    EXPECT_EQ(nAsked, 3);
    EXPECT_EQ(CSystemInfo::GetInstance().m_bZXGGridDelNoWarn, 1);
    ASSERT_TRUE(CSystemInfo::GetInstance().Save());
    CSystemInfo::GetInstance().m_bZXGGridDelNoWarn = 0;
    CSystemInfo::GetInstance().Load();
    EXPECT_EQ(CSystemInfo::GetInstance().m_bZXGGridDelNoWarn, 1);
    m_pBlock->m_grid.SetCurSel(0);
    pressDelete();
    EXPECT_EQ(nAsked, 3);
    EXPECT_EQ(WatchlistFile(), (std::vector<DWORD>{1, 2, 3}));
}

// ---- With the user's watchlist on the test kit's stock service --------------------------------

class WatchlistGridCloudTest : public WatchlistGridTest
{
protected:
    void SetUp() override
    {
        WatchlistGridTest::SetUp();
        wqc::EnsureEventLoop();
        IHttpClient::Initial();
        testkit::AddCloudPages(m_service);
        ASSERT_TRUE(m_service.Start());
        const std::string host = m_service.BaseUrl();
        WritePrivateProfileString("Web", "CloudPortalHost", host.c_str(), GetConfigFilePath());
        WritePrivateProfileString("Web", "StockServiceHost", host.c_str(), GetConfigFilePath());
        CUser::GetInstance().SetUser("10001", "TOKEN-7f3a", "nick");
        ASSERT_NE(CDataZiXuanGu::CreateInstance(), nullptr);
    }
    void TearDown() override
    {
        CDataZiXuanGu::DeleteInstance();
        CUser::GetInstance().SetUser("", "", "");
        m_service.Stop();
        WatchlistGridTest::TearDown();
    }
    // The stock service's requests of an action, in order.
    std::vector<testkit::HttpRequestInfo> Actions(const char* pszAction) const
    {
        std::vector<testkit::HttpRequestInfo> found;
        for (const auto& request : m_service.Requests())
        {
            const auto it = request.params.find("action");
            if (it != request.params.end() && it->second == pszAction)
                found.push_back(request);
        }
        return found;
    }

    // The service holds the list and the watchlist downloaded it: orders go out only then.
    void DownloadFromService(const std::string& strList)
    {
        m_service.Store().Put(testkit::StockServiceKey("10001", "list"), strList);
        CDataZiXuanGu* pWatchlist = CDataZiXuanGu::GetInstance();
        pWatchlist->Download("downzxg");
        ASSERT_TRUE(wqc::PumpUntil([&] { return pWatchlist->IsListFromService(); }));
    }

    testkit::HttpService m_service;
};

TEST_F(WatchlistGridCloudTest, AnAlarmOrNoteSetShowsItsMarkAfterTheRecordsChange)
{
    SaveWatchlist({600000, 600036, 600519});
    Make();
    EXPECT_EQ(Grid()->m_arrMarks, (std::vector<WORD>{0, 0, 0}));
    CZXGAlarm alarm;
    alarm.m_dwGoodsID = 600036;
    alarm.m_bPriceUp = 1;
    alarm.m_fPriceUp = 12.5f;
    ASSERT_TRUE(SetAlarm(alarm));
    CZXGNote note;
    note.m_dwGoodsID = 600519;
    CZXGNoteInfo info;
    info.strText = "看好";
    info.tTime = 1765000000;
    note.m_arrNotes.Add(info);
    ASSERT_TRUE(SetNote("", note));
    m_pBlock->DoMessage(WM_ZXG_ALARMS_CHANGED, 0, 0);
    EXPECT_EQ(Grid()->m_arrMarks,
              (std::vector<WORD>{0, CBlockZXGGrid::MARK_ALARM, CBlockZXGGrid::MARK_NOTE}));

    // A trade plan kept for the third goods shows its mark beside the note's.
    ASSERT_NE(CDataTradePlan::CreateInstance(), nullptr);
    CTradePlanData plan;
    plan.SetValues(600519, "突破", "", 1, 10.0, 12.0, 9.0, 20261201, 1);
    ASSERT_TRUE(CTradePlanManager::GetInstance()->AddPlan(plan));
    m_pBlock->DoMessage(WM_ZXG_ALARMS_CHANGED, 0, 0);
    CDataTradePlan::DeleteInstance();
    EXPECT_EQ(Grid()->m_arrMarks[2], CBlockZXGGrid::MARK_NOTE | CBlockZXGGrid::MARK_PLAN);

    // Painted: the alarm icon at the cell's left edge of the second row, nothing in the first.
    m_pBlock->Invalidate(FALSE);
    m_pBlock->UpdateWindow();
    const RECT rc0 = m_pBlock->m_grid.GetCellRect(0, 1);
    const RECT rc1 = m_pBlock->m_grid.GetCellRect(1, 1);
    const HWND hwnd = m_pBlock->GetSafeHwnd();
    int nIconPixels = 0, nEmptyPixels = 0;
    const COLORREF clrGround0 =
        pelvar::GetWindowPixel(hwnd, rc0.left + 40, (rc0.top + rc0.bottom) / 2);
    const COLORREF clrGround1 =
        pelvar::GetWindowPixel(hwnd, rc1.left + 40, (rc1.top + rc1.bottom) / 2);
    for (int dy = -5; dy <= 5; ++dy)
        for (int dx = 0; dx < 12; ++dx)
        {
            nIconPixels += pelvar::GetWindowPixel(hwnd, rc1.left + dx,
                                                  (rc1.top + rc1.bottom) / 2 + dy) != clrGround1;
            nEmptyPixels += pelvar::GetWindowPixel(hwnd, rc0.left + dx,
                                                   (rc0.top + rc0.bottom) / 2 + dy) != clrGround0;
        }
    EXPECT_GT(nIconPixels, 20);
    EXPECT_EQ(nEmptyPixels, 0);
}

TEST_F(WatchlistGridCloudTest, ADragSendsTheNewOrderAndTheOrderColumnDownloadsAgain)
{
    SaveWatchlist({600000, 600036, 600519, MakeGoodsID(1, 1), MakeGoodsID(1, 2)});
    DownloadFromService("sh600000|sh600036|sh600519|sz000001|sz000002");
    Make();
    m_pBlock->OnMoveRow(&m_pBlock->m_grid, 3, 0);
    // The rows follow at once, whatever the network does.
    EXPECT_EQ(Rows(),
              (std::vector<DWORD>{MakeGoodsID(1, 1), 600000, 600036, 600519, MakeGoodsID(1, 2)}));
    ASSERT_TRUE(wqc::PumpUntil([&] { return !Actions("order").empty(); }));
    EXPECT_EQ(Actions("order")[0].params.at("stocklist"),
              "sz000001~1|sh600000~0|sh600036~0|sh600519~0|sz000002~0");

    const size_t nShows = Actions("show").size();
    m_pBlock->OnClickTitle(&m_pBlock->m_grid, 2, 0, 0);
    ASSERT_TRUE(wqc::PumpUntil([&] { return Actions("show").size() > nShows; }));
}

TEST_F(WatchlistGridCloudTest, AnOrderTheServiceMissedGoesAgainWithTheNextChange)
{
    SaveWatchlist({600000, 600036, 600519});
    GetGoodsTable()->GetGoods(MakeGoodsID(1, 2), TRUE);
    DownloadFromService("sh600000|sh600036|sh600519");
    Make();
    // The service fails the order and each of its sends (three in all).
    m_service.Store().Put(testkit::CloudFaultKey("pstock"), "http500*3");
    m_pBlock->OnMoveRow(&m_pBlock->m_grid, 2, 0);
    // The local order stands at once, whatever the service answers.
    const std::vector<DWORD> moved = {600519, 600000, 600036};
    EXPECT_EQ(Rows(), moved);
    EXPECT_EQ(WatchlistFile(), moved);
    ASSERT_TRUE(wqc::PumpUntil([&] { return Actions("order").size() == 3; }));
    wqc::PumpEvents();
    EXPECT_TRUE(CDataZiXuanGu::GetInstance()->HasUnsentOrder());
    EXPECT_EQ(WatchlistFile(), moved);

    // The next change sends the local order along, the new goods in it.
    ASSERT_TRUE(zxg::AddToWatchlist(MakeGoodsID(1, 2), FALSE));
    ASSERT_TRUE(wqc::PumpUntil([&] { return Actions("order").size() == 4; }));
    EXPECT_EQ(Actions("order")[3].params.at("stocklist"),
              "sh600519~0|sh600000~0|sh600036~0|sz000002~0");
    // Taken this time: nothing waits any more.
    EXPECT_TRUE(wqc::PumpUntil([] { return !CDataZiXuanGu::GetInstance()->HasUnsentOrder(); }));
    ASSERT_TRUE(zxg::RemoveFromWatchlist(600000, FALSE));
    ASSERT_TRUE(wqc::PumpUntil([&] { return Actions("del").size() == 1; }));
    wqc::PumpEvents();
    EXPECT_EQ(Actions("order").size(), 4u);
}

TEST_F(WatchlistGridCloudTest, AfterAnEmptyFirstAnswerADragSendsNoOrderOfTheDefaults)
{
    // A new machine (no local list) whose first "show" answer is 200 with an empty body.
    GetGoodsTable()->GetGoods(1, TRUE);
    GetGoodsTable()->GetGoods(1399001, TRUE);
    m_service.Store().Put(testkit::StockServiceKey("10001", "list"), "sh600519|sh600036");
    m_service.Store().Put(testkit::CloudFaultKey("pstock"), "empty*1");
    CDataZiXuanGu* pWatchlist = CDataZiXuanGu::GetInstance();
    pWatchlist->Download("downzxg");
    ASSERT_TRUE(wqc::PumpUntil([&] { return pWatchlist->IsLoaded() != FALSE; }));
    EXPECT_EQ(WatchlistFile(), (std::vector<DWORD>{1, 1399001}));
    Make();
    m_pBlock->OnMoveRow(&m_pBlock->m_grid, 1, 0);
    EXPECT_EQ(Rows(), (std::vector<DWORD>{1399001, 1}));
    ASSERT_TRUE(wqc::PumpUntil([&] { return pWatchlist->GetPendingRequests().empty(); }));
    EXPECT_TRUE(Actions("order").empty());
    EXPECT_EQ(m_service.Store().Get(testkit::StockServiceKey("10001", "list")),
              std::optional<std::string>("sh600519|sh600036"));
}

} // namespace
