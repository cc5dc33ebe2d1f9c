// The tick list and the bid/ask panel on their busiest paths.
//
// BM_TickListPaint: the tick list painted with 5,000 ticks of the day loaded, beside the same
// list painted with only its last page loaded: both show one page, so the ratio "vs_ref" stays
// near 1 when the cost follows the visible rows and not the loaded ones.
//
// BM_ValueUpdatesOfOtherGoods: 5,000 value updates of goods other than the panel's own reaching
// the bid/ask panel through the value-data service, beside the same dispatch to a callback that
// only counts: the panel drops them at once.
#include <benchmark/benchmark.h>

#include "bench/Reference.h"
#include "core/base/AppPath.h"
#include "core/base/ShellServices.h"
#include "core/goods/Goods.h"
#include "core/goods/GoodsTable.h"
#include "core/quotes/ValueData.h"
#include "core/quotes/ValueDataManager.h"
#include "core/series/Level2Data.h"
#include "platform/win/user/GuiApplication.h"
#include "platform/wqframe/ResourceManager.h"
#include "quotes/panels/BlockBargain.h"
#include "quotes/panels/BlockMmp_X2.h"
#include "testkit/CollectingNetwork.h"

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

namespace
{

constexpr int kTicks = 5000;
constexpr DWORD kLoaded = 600000;
constexpr DWORD kPageOnly = 600001;

CBargain TickAt(int i)
{
    const int s = 34200 + i * 3;
    CBargain t;
    t.m_dwTime = static_cast<DWORD>(s / 3600 * 10000 + s % 3600 / 60 * 100 + s % 60);
    t.m_dwPrice = static_cast<DWORD>(10000 + (i * 7) % 50 * 10);
    t.m_xVolume = 100 * (i % 37 + 1);
    t.m_dwDeal = static_cast<DWORD>(2 * i + 1);
    t.m_cDirection = i % 3 ? 1 : -1;
    return t;
}

// Ticks first ... kTicks - 1 of a day of kTicks into the list's series, as a reply leaves them.
void Load(CBlockBargain2& list, int nFirst)
{
    CBargainData* p = list.m_pData;
    if (!p)
        return;
    p->m_store.EnsureCapacity(kTicks);
    p->m_store.m_nTotal = kTicks;
    p->m_store.m_nFirst = nFirst;
    p->m_store.m_nEnd = kTicks;
    for (int i = nFirst; i < kTicks; ++i)
        p->m_store.m_pRecords[i] = TickAt(i);
    p->m_bComplete = 1;
    ++p->m_nUpdateCount;
    p->NotifyDataListeners();
}

struct TickBench
{
    TickBench()
    {
        pelvar::EnsureGuiApplication();
        folder = std::filesystem::temp_directory_path() /
                 ("pelvar-tick-bench-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder);
        pelvar::SetAppPathOverride((folder.string() + "/").c_str());
        CResourceManager::getInstance()->SetResourcePath(PELVAR_PROGRAM_DIR "Skin/");
        CResourceManager::getInstance()->ChangeTemplate("blue");
        LoadSkinColors();
        LoadSkinFonts();
        network.keepAtMost = 0; // the lists' requests go nowhere
        *GetDSNetworkSlot() = &network;
        for (DWORD id : {kLoaded, kPageOnly})
            GetGoodsTable()->GetGoods(id, TRUE)->m_nPreClose = 10000;
        host.CreateEx(0, nullptr, "bench", WS_POPUP | WS_VISIBLE, 0, 0, 600, 500, nullptr, nullptr);
        loaded = Make(kLoaded, 0);
        pageOnly = Make(kPageOnly, 300);
        Load(*loaded, 0);
        Load(*pageOnly, kTicks - pageOnly->m_nPageRows - 1);
        Paint(*loaded); // fonts and images made before any timing
        Paint(*pageOnly);
    }
    ~TickBench()
    {
        delete loaded;
        delete pageOnly;
        host.DestroyWindow();
        DestroyGoodsTable();
        *GetDSNetworkSlot() = nullptr;
        pelvar::SetAppPathOverride("");
        std::filesystem::remove_all(folder);
    }
    CBlockBargain2* Make(DWORD id, int x)
    {
        auto* p = new CBlockBargain2(nullptr, nullptr);
        p->CreateBlock(&host, 1000);
        p->SetRect(CRect(x, 0, x + 300, 500));
        p->SetVisible(TRUE);
        p->SetGoods(id);
        pelvar::ProcessPendingEvents();
        return p;
    }
    static void Paint(CBlockBargain2& list)
    {
        list.Invalidate(FALSE);
        ::UpdateWindow(list.GetSafeHwnd());
    }

    testkit::CollectingNetwork network;
    std::filesystem::path folder;
    CWnd host;
    CBlockBargain2* loaded = nullptr;
    CBlockBargain2* pageOnly = nullptr;
};

void BM_TickListPaint(benchmark::State& state)
{
    TickBench b;
    const double nRows = b.loaded->m_nPageRows;
    benchref::RunBeside(
        state, [&] { TickBench::Paint(*b.loaded); }, nRows, [&] { TickBench::Paint(*b.pageOnly); },
        nRows);
}
BENCHMARK(BM_TickListPaint)->UseManualTime()->Unit(benchmark::kMicrosecond);

class CountingCallback : public IValueDataCallback
{
public:
    void OnValueDataChanged(DWORD) override { ++m_nCalls; }
    INT64 m_nCalls = 0;
};

void BM_ValueUpdatesOfOtherGoods(benchmark::State& state)
{
    pelvar::EnsureGuiApplication();
    constexpr int kUpdates = 5000;
    std::vector<DWORD> ids;
    for (int i = 0; i < kUpdates; ++i)
        ids.push_back(static_cast<DWORD>(1000000 + i));
    auto* pReply = new CDS_ValueData;
    pReply->m_arrUpdated = ids;

    CBlockMmp_X2 panel(nullptr, nullptr);
    panel.m_dwGoodsID = 600000;
    panel.m_bShow = TRUE;
    CountingCallback counter;
    // Services of their own: no connection, so registering sends nothing.
    CValueDataManager toPanel;
    CValueDataManager toCounter;
    for (DWORD id : ids)
    {
        toPanel.AddCallback(id, &panel);
        toCounter.AddCallback(id, &counter);
    }
    benchref::RunBeside(
        state, [&] { toPanel.OnSockDataRefreshed(pReply); }, kUpdates,
        [&] { toCounter.OnSockDataRefreshed(pReply); }, kUpdates);
    benchmark::DoNotOptimize(counter.m_nCalls);
    toPanel.Clear();
    toCounter.Clear();
    pReply->Release();
}
BENCHMARK(BM_ValueUpdatesOfOtherGoods)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace
