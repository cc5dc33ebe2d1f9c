// The quote grid block with a reply of 200 rows of the synthetic market: the sorted page and
// the rows' quotes decoded, merged into the block's rows and the whole grid painted, timed
// beside decoding the same two replies alone.
#include <benchmark/benchmark.h>

#include "bench/Reference.h"
#include "core/base/AppPath.h"
#include "core/goods/GoodsTable.h"
#include "core/quotes/GridData.h"
#include "platform/win/user/GuiApplication.h"
#include "platform/wqc/Buffer.h"
#include "platform/wqframe/ResourceManager.h"
#include "quotes/grid/BlockGrid.h"
#include "testkit/Market.h"
#include "testkit/QuoteListService.h"
#include "testkit/QuoteServer.h"

#include <cstdio>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{

// Times a quote reply on its whole way from encoded bytes to painted rows, beside the decoding
// alone. Bench sets up a column file, a host window, a grid block and two encoded bodies once, and
// ends its constructor with an untimed pass. Each timed pass makes a fresh request, feeds it the
// page body and then the rows body, hands it to the block and paints at once. The reference feeds
// a request of its own in the same order and stops there, so the gap between the two figures is
// merging and painting.
constexpr DWORD kDate = 20251215;
constexpr int kRows = 200;

const char kColumns[] =
    "<grid><field id=\"0\" text=\"序号\" width=\"40\"/>"
    "<field id=\"-1\" text=\"名称\" width=\"80\" format=\"1\"/>"
    "<field id=\"-2\" text=\"代码\" width=\"70\" format=\"1\"/>"
    "<field id=\"4\" text=\"最新\"/><field id=\"-140\" text=\"涨幅\"/>"
    "<field id=\"-120\" text=\"涨跌\"/><field id=\"500\" text=\"总手\"/>"
    "<field id=\"501\" text=\"金额\"/><field id=\"-162\" text=\"换手\"/></grid>";

// The body is copied into a new buffer on each call, so the same encoded string can be fed again
// on every pass.
int Feed(CNetworkData& request, const std::string& body)
{
    const BYTE head[16] = {};
    CBuffer buffer;
    buffer.Write(body.data(), static_cast<UINT>(body.size()));
    return request.ReadReply(head, buffer);
}

struct Bench
{
    Bench()
    {
        pelvar::EnsureGuiApplication();
        // The process id in the name keeps two runs at the same time out of each other's folder.
        const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                          ("pelvar-grid-bench-" + std::to_string(getpid()));
        std::filesystem::create_directories(dir / "Config");
        std::ofstream(dir / "Config" / "cols.xml") << kColumns;
        folder = dir;
        pelvar::SetAppPathOverride((dir.string() + "/").c_str());
        // The height is 20 for the head plus 200 rows of 4, so 820 pixels. It must agree with
        // gridhead_height, gridrow_height and SetRect below, or some rows would fall outside the
        // window and not be painted.
        host.CreateEx(0, nullptr, "bench", WS_POPUP | WS_VISIBLE, 0, 0, 800, 20 + kRows * 4,
                      nullptr, nullptr);
        std::vector<uint32_t> ids;
        for (const testkit::MarketGoods& g : market.Goods())
            if (g.cls == testkit::GoodsClass::AShare && ids.size() < kRows)
                ids.push_back(g.id);
        // The page's count comes from ids.size(), so it agrees with the ids sent even if the
        // market has fewer than kRows matching goods. The leading 1 here and in RowUpdates is the
        // number NewRequest puts in m_wSequence.
        pageBody =
            testkit::QuoteListService::PageReply(1, 0, static_cast<int16_t>(ids.size()), 0, ids);
        rowsBody = lists.RowUpdates(1, ids, true);
        block = new CBlockGrid(nullptr, nullptr);
        block->CreateBlock(&host, 1000);
        block->SetParamers({{"groupclass", GROUP_CATEGORY_SYSTEM},
                            {"groupname", "A股板块"},
                            {"defaultsortid", "4"},
                            {"gridhead_height", "20"},
                            {"gridrow_height", "4"},
                            {"fieldparams", "cols.xml"}});
        block->SetRect(CRect(0, 0, 800, 20 + kRows * 4));
        block->SetVisible(TRUE);
        pelvar::ProcessPendingEvents();
        MergeAndPaint(); // the goods made and the fonts loaded before any timing
    }
    void MergeAndPaint();
    ~Bench()
    {
        // The block goes before its host window and before the goods table its rows were merged
        // from; the folder is removed last.
        block->m_strColumnFile.Empty();
        delete block;
        host.DestroyWindow();
        DestroyGoodsTable();
        pelvar::SetAppPathOverride("");
        std::filesystem::remove_all(folder);
    }

    // Members are constructed in the order they are declared, so market and idle must stay above
    // lists, which is built from both.
    testkit::Market market{1, kDate};
    testkit::QuoteServer idle; // never started: only for the encoders
    testkit::QuoteListService lists{idle, market};
    std::filesystem::path folder;
    CWnd host;
    CBlockGrid* block = nullptr;
    std::string pageBody;
    std::string rowsBody;
};

// The caller owns the request and ends its use with Release().
CDS_GridData* NewRequest()
{
    auto* p = new CDS_GridData;
    p->m_wSequence = 1;
    p->m_nRows = kRows;
    return p;
}

void Bench::MergeAndPaint()
{
    CDS_GridData* p = NewRequest();
    // No request was really sent, so the block is told by hand that this one is pending. The
    // pointer is cleared again before Release(), so that the block is not left holding a request
    // this function has let go.
    block->m_pRequest = p;
    Feed(*p, pageBody);
    Feed(*p, rowsBody);
    // Emptying the rows makes every pass build them anew instead of updating those of the pass
    // before.
    block->m_arrRows.clear();
    block->OnSockDataRefreshed(p);
    // Invalidate only marks the window; the UpdateWindow after it paints before returning, which
    // keeps the painting inside the timed pass.
    block->Invalidate(FALSE);
    ::UpdateWindow(block->GetSafeHwnd());
    block->m_pRequest = nullptr;
    p->Release();
}

void BM_GridReplyMergedAndPainted(benchmark::State& state)
{
    // Made and gone within the benchmark: the goods and their quote notes outlive it.
    Bench b;
    benchref::RunBeside(
        state, [&] { b.MergeAndPaint(); }, kRows,
        [&]
        {
            CDS_GridData* p = NewRequest();
            Feed(*p, b.pageBody);
            Feed(*p, b.rowsBody);
            benchmark::DoNotOptimize(p->m_arrRows.GetSize());
            p->Release();
        },
        kRows);
}
BENCHMARK(BM_GridReplyMergedAndPainted)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace
