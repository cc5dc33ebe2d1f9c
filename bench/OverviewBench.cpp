// The market overview's main-force blocks on a push of their ranking.
//
// BM_MultiGridPushPainted: one value push of the industry boards' net buying (25101) decoded by
// the sector sample's request (ten rows) and by the top and bottom three's request (two cells),
// each block told of it and painted, beside decoding the same two pushes alone into requests
// without listeners: "vs_ref" is the share of a push's time that is the decoding.
#include <benchmark/benchmark.h>

#include "bench/Reference.h"
#include "core/base/AppPath.h"
#include "core/base/ShellServices.h"
#include "core/goods/Goods.h"
#include "core/goods/GoodsTable.h"
#include "platform/win/user/GuiApplication.h"
#include "platform/wqc/Buffer.h"
#include "platform/wqc/XInt32.h"
#include "platform/wqframe/ResourceManager.h"
#include "quotes/overview/BlockIndexInfoSample.h"
#include "quotes/overview/BlockZLJM.h"
#include "shell/pages/XContext.h"
#include "testkit/CollectingNetwork.h"

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace
{

constexpr DWORD kFirstBoard = 2002001;
constexpr int kBoards = 10;

// A reply body of the cells' rows: the ranking (kind 1) or a value push (kind 2) whose amounts
// move with the round.
std::string Reply(const CDS_MultiGridData& request, bool bRanking, int nRound)
{
    CBuffer out;
    out.WriteChar(bRanking ? 1 : 2);
    out.WriteShort(request.m_wSequence);
    out.WriteChar(static_cast<int>(request.m_arrCell.size()));
    for (size_t c = 0; c < request.m_arrCell.size(); ++c)
    {
        out.WriteChar(kBoards);
        for (int i = 0; i < kBoards; ++i)
        {
            const int k = c == 0 ? i : kBoards - 1 - i;
            out.WriteInt(static_cast<INT32>(kFirstBoard + static_cast<DWORD>(k)));
            if (bRanking)
            {
                char name[8] = "行业";
                name[4] = static_cast<char>('0' + k);
                out.Write(name, 8);
                out.WriteInt(10000);
            }
            out.WriteInt(10000 + nRound % 50);
            const INT64 v = (static_cast<INT64>(kBoards / 2 - k) * 300000000) + nRound * 1000;
            out.WriteXInt(XInt32(v));
        }
    }
    return std::string(reinterpret_cast<const char*>(out.GetBuffer()), out.GetBufferLen());
}

void Feed(CNetworkData& request, const std::string& body)
{
    const BYTE head[16] = {};
    CBuffer buffer;
    buffer.Write(body.data(), static_cast<UINT>(body.size()));
    request.ReadReply(head, buffer);
}

struct OverviewBench
{
    OverviewBench()
    {
        pelvar::EnsureGuiApplication();
        folder = std::filesystem::temp_directory_path() /
                 ("pelvar-overview-bench-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder);
        pelvar::SetAppPathOverride((folder.string() + "/").c_str());
        CResourceManager::getInstance()->SetResourcePath(PELVAR_PROGRAM_DIR "Skin/");
        CResourceManager::getInstance()->ChangeTemplate("blue");
        LoadSkinColors();
        LoadSkinFonts();
        GetGoodsTable()->GetGoods(300, TRUE);
        network.keepAtMost = 0; // the blocks keep their requests themselves
        context.m_pNetwork = &network;
        host.CreateEx(0, nullptr, "bench", WS_POPUP | WS_VISIBLE, 0, 0, 660, 420, nullptr, nullptr);
        Place(sample, CRect(0, 0, 330, 420));
        Place(bars, CRect(330, 0, 660, 190));
        for (CBlockMainForceRanking* p : {static_cast<CBlockMainForceRanking*>(&sample),
                                          static_cast<CBlockMainForceRanking*>(&bars)})
        {
            CDS_MultiGridData* pRequest = p->GetRequest();
            Feed(*pRequest, Reply(*pRequest, true, 0));
            // The same cells without a listener: the decoding alone.
            auto* pAlone = new CDS_MultiGridData;
            pAlone->SetCells(pRequest->m_nColumns, pRequest->m_nRows,
                             pRequest->m_nColumns == 1
                                 ? std::vector<CMultiGridCellSpec>{MainForceCell(-1, "主力净买")}
                                 : std::vector<CMultiGridCellSpec>{MainForceCell(-1, "主力净买"),
                                                                   MainForceCell(1, "主力净卖")});
            pAlone->m_wSequence = pRequest->m_wSequence;
            Feed(*pAlone, Reply(*pAlone, true, 0));
            alone.push_back(pAlone);
        }
        Push(1); // fonts made before any timing
    }
    ~OverviewBench()
    {
        for (CDS_MultiGridData* p : alone)
            p->Release();
        sample.DestroyWindow();
        bars.DestroyWindow();
        host.DestroyWindow();
        DestroyGoodsTable();
        pelvar::SetAppPathOverride("");
        std::filesystem::remove_all(folder);
    }
    void Place(CBlockMainForceRanking& block, const CRect& rc)
    {
        block.m_pContext = &context;
        block.CreateBlock(&host, 1000);
        block.SetRect(rc);
        block.SetVisible(TRUE);
        block.SetGoods(300);
        pelvar::ProcessPendingEvents();
    }
    void Push(int nRound)
    {
        for (CBlockMainForceRanking* p : {static_cast<CBlockMainForceRanking*>(&sample),
                                          static_cast<CBlockMainForceRanking*>(&bars)})
        {
            CDS_MultiGridData* pRequest = p->GetRequest();
            Feed(*pRequest, Reply(*pRequest, false, nRound));
            pRequest->NotifyDataListener();
            ::UpdateWindow(p->GetSafeHwnd());
        }
    }
    void DecodeAlone(int nRound)
    {
        for (CDS_MultiGridData* p : alone)
            Feed(*p, Reply(*p, false, nRound));
    }

    testkit::CollectingNetwork network;
    CXContext context;
    std::filesystem::path folder;
    CWnd host;
    CBlockIndexInfoSample sample;
    CBlockZLJM bars;
    std::vector<CDS_MultiGridData*> alone;
};

void BM_MultiGridPushPainted(benchmark::State& state)
{
    OverviewBench b;
    int nRound = 2;
    benchref::RunBeside(
        state, [&] { b.Push(nRound++); }, 1, [&] { b.DecodeAlone(nRound); }, 1);
}
BENCHMARK(BM_MultiGridPushPainted)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace
