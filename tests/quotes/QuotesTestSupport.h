#pragma once
// What the tests of the grid blocks and the quote list page share: a page that keeps the grids'
// messages, a fixture with the program's skin, a host window and that page around one block, the
// goods table filled from a made-up market, and a real connection to the test server.
// The including file defines PELVAR_PROGRAM_DIR (the drawn skins).
#include "core/base/AppPath.h"
#include "core/base/ShellServices.h"
#include "core/goods/Goods.h"
#include "core/groups/BlockGroups.h"
#include "core/goods/GoodsTable.h"
#include "core/quotes/GridData.h"
#include "platform/win/kernel/Clock.h"
#include "platform/win/user/GuiApplication.h"
#include "platform/wqc/EventLoop.h"
#include "platform/wqc/Network.h"
#include "platform/wqframe/Page.h"
#include "quotes/grid/BlockGrid.h"
#include "quotes/grid/BlockRelateGroup.h"
#include "shell/app/ShellMessages.h"
#include "shell/pages/XContext.h"
#include "testkit/Market.h"
#include "testkit/QuoteServer.h"
#include "tests/support/GotoRecorder.h"
#include "tests/support/ProgramSkin.h"
#include "tests/support/RecordingWindow.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace quotestest
{

// The page window of a grid block: keeps the messages the grids post to it.
class GridMessagePage : public testsupport::RecordingWindow<CPage>
{
public:
    GridMessagePage()
    {
        filter = [](UINT nMsg)
        {
            return (nMsg >= WM_GRID_SELROW_MOVED && nMsg <= WM_GRID_OPENGOODS) ||
                   nMsg == WM_RELATEGROUP_OPENGOODS;
        };
    }
};

// The goods table knows the whole market, as after the static downloads.
inline void FillGoodsTable(const testkit::Market& market)
{
    for (const testkit::MarketGoods& g : market.Goods())
    {
        testkit::Quote q;
        CGoods* p = GetGoodsTable()->GetGoods(g.id, TRUE);
        if (market.GetQuote(g.id, q))
            market.FillGoods(q, *p);
    }
}

// Starts the server and connects a real connection to it; fatal failures end the caller's
// SetUp.
inline void ConnectToServer(testkit::QuoteServer& server, INetwork*& pNet)
{
    ASSERT_TRUE(server.Start());
    pNet = INetwork::CreateNetwork(0);
    ASSERT_NE(pNet, nullptr);
    ASSERT_TRUE(pNet->Connect("127.0.0.1", server.Port(), 0));
    ASSERT_TRUE(wqc::PumpUntil([&] { return pNet->GetState() == WQC_STATE_CONNECTED; }));
}

inline void DisconnectFromServer(testkit::QuoteServer& server, INetwork*& pNet)
{
    if (pNet)
        INetwork::ReleaseNetwork(&pNet);
    wqc::PumpEvents();
    server.Stop();
}

// One grid block on a page in a host window of the given size, with the program's blue skin,
// an empty program folder and a clock that moves only when a test moves it.
class GridFixture : public ::testing::Test
{
protected:
    GridFixture(int nWidth, int nHeight) : m_nHostWidth(nWidth), m_nHostHeight(nHeight) {}

    void SetUp() override
    {
        pelvar::EnsureGuiApplication();
        pelvar::SetAppPathOverride(m_dir.str().c_str());
        m_skin.Select(PELVAR_PROGRAM_DIR "Skin/", "blue");
        LoadSkinColors();
        ASSERT_TRUE(m_host.CreateEx(0, nullptr, "host", WS_POPUP | WS_VISIBLE, 0, 0, m_nHostWidth,
                                    m_nHostHeight, nullptr, nullptr));
        ASSERT_TRUE(m_page.CreateEx(0, nullptr, "", WS_CHILD | WS_VISIBLE, 0, 0, m_nHostWidth,
                                    m_nHostHeight, m_host.GetSafeHwnd(), nullptr));
    }
    void TearDown() override
    {
        DeleteBlock();
        m_page.DestroyWindow();
        m_host.DestroyWindow();
        m_skin.Restore();
        LoadSkinColors();
        FreeBlockGroups();
        DestroyGoodsTable();
        pelvar::SetAppPathOverride("");
    }
    void DeleteBlock()
    {
        delete m_pBlock;
        m_pBlock = nullptr;
    }
    // A block of the given kind laid out at the top of the page, the page's width wide.
    template <class T> T* MakeBlock(const PageParamMap& params, int nHeight)
    {
        auto* pBlock = new T(&m_page, nullptr);
        m_pBlock = pBlock;
        pBlock->m_pContext = &m_context;
        EXPECT_TRUE(pBlock->CreateBlock(&m_page, 1000));
        pBlock->SetParamers(params);
        pBlock->SetRect(CRect(0, 0, m_nHostWidth, nHeight));
        pBlock->SetVisible(TRUE);
        pelvar::ProcessPendingEvents();
        return pBlock;
    }
    // Middle of a cell of a page row.
    POINT CellPoint(int nPageRow, int nCol) const
    {
        const RECT rc = m_pBlock->m_grid.GetCellRect(nPageRow, nCol);
        return {(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2};
    }

    const int m_nHostWidth, m_nHostHeight;
    pelvar::ManualClock m_clock{1000000};
    pelvar::ScopedClock m_scoped{m_clock};
    testsupport::TempDir m_dir;
    testsupport::ProgramSkin m_skin;
    CWnd m_host;
    GridMessagePage m_page;
    CXContext m_context;
    CBlockGrid* m_pBlock = nullptr;
};

// A main window that keeps what each 2050 (go to a page) carries.
using GotoRecordingWindow = testsupport::GotoRecordingWindow;

} // namespace quotestest
