// The quote list page's sub-tab switch on the stock grid: the board's group loaded, handed to
// the grid, its request written, the first page the test server gives for it (precomputed with
// the server's own routines) decoded, merged into the rows and the grid painted; timed beside
// loading the same board's group alone.
#include <benchmark/benchmark.h>

#include "bench/Reference.h"
#include "core/base/AppPath.h"
#include "core/goods/Goods.h"
#include "core/goods/GoodsTable.h"
#include "core/quotes/GridData.h"
#include "platform/win/user/GuiApplication.h"
#include "platform/wqc/Buffer.h"
#include "quotes/grid/BlockGrid.h"
#include "shell/pages/XContext.h"
#include "testkit/CollectingNetwork.h"
#include "testkit/Market.h"
#include "testkit/QuoteListService.h"
#include "testkit/QuoteServer.h"

#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{

// Drives one CBlockGrid through alternating board switches, with replies kept in memory instead of
// a running server. Bench's constructor fills the goods table, prepares two reply templates per
// board and makes one untimed switch. Switch then selects the group, writes the grid's request,
// stamps the request's sequence number into copies of the templates, feeds them back in order and
// paints. The window, context and network are shared with the grid, so they must outlive it.
constexpr DWORD kDate = 20251215;
// Gives a grid 28 + 30 * 26 = 808 pixels high; the 28 and 26 have to agree with gridhead_height
// and gridrow_height below.
constexpr int kRowsShown = 30;

const char kColumns[] = "<grid><field id=\"0\" text=\"序号\" width=\"40\"/>"
                        "<field id=\"-1\" text=\"名称\" width=\"80\" format=\"1\"/>"
                        "<field id=\"-2\" text=\"代码\" width=\"70\" format=\"1\"/>"
                        "<field id=\"4\" text=\"最新\"/><field id=\"-140\" text=\"涨幅\"/>"
                        "<field id=\"-120\" text=\"涨跌\"/><field id=\"500\" text=\"总手\"/>"
                        "<field id=\"501\" text=\"金额\"/></grid>";

// Each reply gets a buffer of its own, so bytes that one decode leaves unread cannot run into the
// next. The header passed along is all zero; what ties a reply to its request is the sequence
// number inside the body.
void Feed(CNetworkData& request, const std::string& body)
{
    const BYTE head[16] = {};
    CBuffer buffer;
    buffer.Write(body.data(), static_cast<UINT>(body.size()));
    request.ReadReply(head, buffer);
}

struct Board
{
    const char* name;
    // Both strings are templates: Switch patches copies and leaves these unchanged for the board's
    // next turn.
    std::string page;
    std::string rows;
};

struct Bench
{
    Bench()
    {
        pelvar::EnsureGuiApplication();
        // The process id keeps two runs at the same time from sharing, and then deleting, one
        // folder.
        folder = std::filesystem::temp_directory_path() /
                 ("pelvar-quotepage-bench-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder / "Config");
        // The unnamed stream is destroyed at the end of this statement, so the file is flushed and
        // closed before the grid is created.
        std::ofstream(folder / "Config" / "cols.xml") << kColumns;
        pelvar::SetAppPathOverride((folder.string() + "/").c_str());
        for (const testkit::MarketGoods& g : market.Goods())
        {
            testkit::Quote q;
            CGoods* p = GetGoodsTable()->GetGoods(g.id, TRUE);
            if (market.GetQuote(g.id, q))
                market.FillGoods(q, *p);
        }
        // Each board's first page sorted by the change, as the server answers the grid.
        for (Board& b : boards)
        {
            // The sort field -140 is the grid's defaultsortid as well; change one and the prepared
            // order no longer fits what the grid asks for.
            const std::vector<uint32_t> sorted =
                lists.Sorted(lists.GroupGoods(0, GROUP_CATEGORY_SYSTEM, b.name), -140, 0xFF);
            // At most 100 goods: a board of 60 gives 60, and the minimum keeps the end iterator
            // inside the vector.
            std::vector<uint32_t> page(sorted.begin(),
                                       sorted.begin() + std::min<size_t>(sorted.size(), 100));
            // The count passed is that of the whole board, not of the page, and must fit a signed
            // 16-bit number. A board of 2,000 goods passes 2000 together with 100 ids.
            b.page = testkit::QuoteListService::PageReply(0, 0, static_cast<int16_t>(sorted.size()),
                                                          0, page);
            // Made from the same ids in the same order as the page, so that the row values belong
            // to the goods the page lists.
            b.rows = lists.RowUpdates(0, page, true);
        }
        net.keepAtMost = 1; // the last request stays with the bench, as a connection keeps it
        context.m_pNetwork = &net;
        host.CreateEx(0, nullptr, "bench", WS_POPUP | WS_VISIBLE, 0, 0, 900, 28 + kRowsShown * 26,
                      nullptr, nullptr);
        grid = new CBlockGrid(nullptr, nullptr);
        grid->m_pContext = &context;
        grid->CreateBlock(&host, 1000);
        grid->SetParamers({{"groupclass", GROUP_CATEGORY_SYSTEM},
                           {"groupname", "A股板块"},
                           {"defaultsortid", "-140"},
                           {"defaultsortdir", "up"},
                           {"gridhead_height", "28"},
                           {"gridrow_height", "26"},
                           {"fieldparams", "cols.xml"}});
        grid->SetRect(CRect(0, 0, 900, 28 + kRowsShown * 26));
        grid->SetVisible(TRUE);
        pelvar::ProcessPendingEvents();
        Switch(); // fonts and goods ready before any timing
    }
    // The grid goes first, while its parent window, context and goods still exist. The path
    // override is reset before the folder it points to is removed.
    ~Bench()
    {
        grid->m_strColumnFile.Empty();
        grid->_DeleteSocketData();
        delete grid;
        net.Clear();
        context.m_pNetwork = nullptr;
        host.DestroyWindow();
        DestroyGoodsTable();
        pelvar::SetAppPathOverride("");
        std::filesystem::remove_all(folder);
    }
    // One sub-tab switch to the next board.
    void Switch()
    {
        const Board& b = boards[next];
        // Alternates 0, 1, 0, so consecutive switches never select the same board.
        next = (next + 1) % 2;
        CGroup group;
        group.m_strCategory = GROUP_CATEGORY_SYSTEM;
        group.m_strName = b.name;
        group.m_dwMask = GetSystemBlockMask(group.m_strName);
        group.LoadGoods();
        grid->SetGroup(group, TRUE);
        // SetGroup must have left a CDS_GridData on the network by now, since the pointer is used
        // unchecked.
        auto* pRequest = net.Last<CDS_GridData>();
        CBuffer written;
        // The bytes are not sent anywhere, but writing them is part of the timed path and has to
        // come before the sequence number is read.
        pRequest->WriteRequest(written);
        // The replies answer the send just written.
        std::string page = b.page;
        std::string rows = b.rows;
        const WORD wSequence = pRequest->m_wSequence;
        // Low byte first: sequence 0x1234 puts 0x34 at index 1 and 0x12 at index 2.
        page[1] = static_cast<char>(wSequence & 0xFF);
        page[2] = static_cast<char>(wSequence >> 8);
        rows[1] = page[1];
        rows[2] = page[2];
        Feed(*pRequest, page);
        Feed(*pRequest, rows);
        grid->OnSockDataRefreshed(pRequest);
        // UpdateWindow delivers the paint at once, which keeps the painting inside the timed call
        // instead of leaving it to a later message loop.
        grid->Invalidate(FALSE);
        ::UpdateWindow(grid->GetSafeHwnd());
    }

    // Declaration order matters: lists is built from idle and market, so both must be constructed
    // before it.
    testkit::Market market{1, kDate};
    testkit::QuoteServer idle; // never started: only for the server's routines
    testkit::QuoteListService lists{idle, market};
    std::filesystem::path folder;
    Board boards[2] = {{"深A股", {}, {}}, {"沪A股", {}, {}}};
    size_t next = 0;
    testkit::CollectingNetwork net;
    CXContext context;
    CWnd host;
    CBlockGrid* grid = nullptr;
};

void BM_SubTabSwitch(benchmark::State& state)
{
    Bench b;
    // With one unit on either side, vs_ref is the load's time over the switch's: 50 µs against 500
    // µs reads 0.1.
    benchref::RunBeside(
        state, [&] { b.Switch(); }, 1,
        [&]
        {
            CGroup group;
            group.m_strCategory = GROUP_CATEGORY_SYSTEM;
            // Read after Switch has advanced next, so this loads the board that the following
            // switch will show.
            group.m_strName = b.boards[b.next].name;
            group.m_dwMask = GetSystemBlockMask(group.m_strName);
            benchmark::DoNotOptimize(group.LoadGoods());
        },
        1);
}
BENCHMARK(BM_SubTabSwitch)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace
