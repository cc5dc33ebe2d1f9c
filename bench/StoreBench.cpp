// The program's own stores: the goods file with 5,000 goods, the group files, the system blocks
// built by mask from the goods table, and a bar file (CDataFile) holding 10,000 day bars of one
// goods beside one fread (reading) or fwrite (writing) of the same bytes. Also prints what a goods
// record and a series of 10,000 bars hold in memory.
//
// Everything lives in a program folder of its own under the temporary folder, removed at exit.
#include "bench/ProgramFolder.h"
#include "bench/Reference.h"
#include "core/base/AppPath.h"
#include "core/base/DataFile.h"
#include "core/series/DayRecord.h"
#include "core/goods/Goods.h"
#include "core/goods/GoodsTable.h"
#include "core/groups/Group.h"
#include "core/groups/GroupFile.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <malloc.h>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{

constexpr int kGoods = 5000;
constexpr int kBars = 10000;
constexpr int kGroupFiles = 100;

// The program folder of this run.
const benchsupport::ProgramFolder& GetFolder()
{
    static const benchsupport::ProgramFolder folder("bench", {"Dat", "L2Data"});
    return folder;
}

// The goods ids of a market: Shanghai and Shenzhen shares, funds and indexes.
std::vector<DWORD> GoodsIds()
{
    std::vector<DWORD> ids;
    for (int i = 0; static_cast<int>(ids.size()) < kGoods; ++i)
    {
        const int kind = i % 5;
        const DWORD market = kind < 3 ? MARKET_SH : MARKET_SZ;
        const DWORD code = kind == 0   ? 600000 + static_cast<DWORD>(i / 5)
                           : kind == 1 ? 510000 + static_cast<DWORD>(i / 5)
                           : kind == 2 ? (i / 5 < 900 ? 688000 + static_cast<DWORD>(i / 5)
                                                      : 601000 + static_cast<DWORD>(i / 5))
                           : kind == 3 ? 1 + static_cast<DWORD>(i / 5)
                                       : 300000 + static_cast<DWORD>(i / 5);
        ids.push_back(market * 1000000 + code);
    }
    return ids;
}

void FillTable(CGoodsTable& table)
{
    static const char* names[] = {"浦发银行", "中国平安", "贵州茅台", "万科A", "宁德时代"};
    int n = 0;
    for (DWORD id : GoodsIds())
    {
        CGoods* g = table.GetGoods(id, TRUE);
        const char* name = names[n % 5];
        std::memcpy(g->m_szName, name, std::min<size_t>(8, strlen(name)));
        g->m_nPreClose = 10000 + 10 * n++;
        g->Classify();
        g->BuildInitials();
    }
}

// The goods file with 5,000 goods, written once.
const std::string& GoodsFile()
{
    static const std::string path = []
    {
        const std::string p = GetFolder().File("Dat/Goods5.dat");
        CGoodsTable table;
        FillTable(table);
        table.Save(p.c_str());
        return p;
    }();
    return path;
}

void BM_LoadGoodsFile(benchmark::State& state)
{
    const std::string& path = GoodsFile();
    for (auto _ : state)
    {
        CGoodsTable table;
        if (!table.Load(path.c_str()) || table.GetCount() != kGoods)
            return state.SkipWithError("the goods file did not load");
    }
    state.SetItemsProcessed(state.iterations() * kGoods);
    state.SetBytesProcessed(state.iterations() *
                            static_cast<INT64>(std::filesystem::file_size(path)));
}
BENCHMARK(BM_LoadGoodsFile)->Unit(benchmark::kMillisecond);

void BM_SaveGoodsFile(benchmark::State& state)
{
    CGoodsTable table;
    table.Load(GoodsFile().c_str());
    const std::string path = GetFolder().File("Dat/Goods5-save.dat");
    for (auto _ : state)
        if (!table.Save(path.c_str()))
            return state.SkipWithError("the goods file was not saved");
    state.SetItemsProcessed(state.iterations() * kGoods);
}
BENCHMARK(BM_SaveGoodsFile)->Unit(benchmark::kMillisecond);

// The process-wide table filled with the 5,000 goods (groups build from it).
void FillGlobalTable()
{
    GetFolder();
    if (GetGoodsTable()->GetCount() == 0)
        GetGoodsTable()->Load(GoodsFile().c_str());
}

// 100 block files of 50 goods each and a watchlist of 500.
std::vector<CGroup> GroupFiles()
{
    FillGlobalTable();
    const std::vector<DWORD> ids = GoodsIds();
    std::mt19937 rng(17);
    std::vector<CGroup> groups;
    for (int i = 0; i <= kGroupFiles; ++i)
    {
        CGroup g;
        g.m_strCategory = i == 0 ? GROUP_CATEGORY_USER : GROUP_CATEGORY_CONCEPT;
        g.m_strName = i == 0 ? CString(GROUP_NAME_WATCHLIST) : CString();
        if (i > 0)
            g.m_strName.Format("概念%d", i);
        const int n = i == 0 ? 500 : 50;
        for (int k = 0; k < n; ++k)
            g.m_arrGoodsID.Add(ids[rng() % ids.size()]);
        g.BuildGoodsList();
        if (!g.Save())
            return {};
        groups.push_back(g);
    }
    return groups;
}

void BM_LoadGroupFiles(benchmark::State& state)
{
    std::vector<CGroup> groups = GroupFiles();
    if (groups.empty())
        return state.SkipWithError("the group files were not written");
    for (auto _ : state)
        for (CGroup& g : groups)
            benchmark::DoNotOptimize(g.LoadGoods());
    state.SetItemsProcessed(state.iterations() * static_cast<INT64>(groups.size()));
}
BENCHMARK(BM_LoadGroupFiles)->Unit(benchmark::kMillisecond);

void BM_SaveGroupFiles(benchmark::State& state)
{
    const std::vector<CGroup> groups = GroupFiles();
    if (groups.empty())
        return state.SkipWithError("the group files were not written");
    for (auto _ : state)
        for (const CGroup& g : groups)
            if (!g.Save())
                return state.SkipWithError("a group file was not saved");
    state.SetItemsProcessed(state.iterations() * static_cast<INT64>(groups.size()));
}
BENCHMARK(BM_SaveGroupFiles)->Unit(benchmark::kMillisecond);

// Every system block's goods list from the 5,000 goods.
void BM_BuildSystemBlocks(benchmark::State& state)
{
    FillGlobalTable();
    std::vector<CGroup> blocks(static_cast<size_t>(GetSystemBlockCount()));
    for (int i = 0; i < GetSystemBlockCount(); ++i)
    {
        blocks[i].m_strCategory = GROUP_CATEGORY_SYSTEM;
        blocks[i].m_strName = GetSystemBlockName(i);
        blocks[i].m_dwMask = GetSystemBlockMaskAt(i);
    }
    INT64 listed = 0;
    for (auto _ : state)
    {
        listed = 0;
        for (CGroup& g : blocks)
            listed += g.BuildGoodsList();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<INT64>(blocks.size()));
    state.counters["goods_listed"] = static_cast<double>(listed);
}
BENCHMARK(BM_BuildSystemBlocks)->Unit(benchmark::kMillisecond);

std::vector<CDay> DayBars()
{
    std::vector<CDay> bars(kBars);
    for (int i = 0; i < kBars; ++i)
    {
        CDay& d = bars[i];
        d.m_dwTime = 19800101 + static_cast<DWORD>(i / 300 * 10000 + i % 300 / 25 * 100 + i % 25);
        d.m_dwOpen = d.m_dwHigh = d.m_dwLow = d.m_dwClose = 10000 + static_cast<DWORD>(i % 97);
        d.m_xVolume = INT64(1000) * (i + 1);
        d.m_xAmount = INT64(10000) * (i + 1);
    }
    return bars;
}

constexpr DWORD kBarGoods = 1600000;

// A bar file holding 10,000 day bars of one goods among 200 goods of 300 bars, and the same
// 10,000 bars' stored bytes in a plain file.
struct BarFiles
{
    std::string strDataFile;
    std::string strPlain;
};

const BarFiles& GetBarFiles()
{
    static const BarFiles files = []
    {
        BarFiles f;
        f.strDataFile = GetFolder().File("L2Data/Day.dat");
        f.strPlain = GetFolder().File("L2Data/Day.raw");
        const std::vector<CDay> bars = DayBars();
        CDataFile<CDay> file;
        file.SetPath(f.strDataFile.c_str());
        for (DWORD k = 1; k <= 200; ++k)
            file.Write(kBarGoods + k, bars.data(), 300);
        file.Write(kBarGoods, bars.data(), kBars);
        std::vector<BYTE> bytes(static_cast<size_t>(kBars) * CDay::kSize);
        for (int i = 0; i < kBars; ++i)
            StoreDataRecord(bars[i], bytes.data() + static_cast<size_t>(i) * CDay::kSize);
        FILE* fp = fopen(f.strPlain.c_str(), "wb");
        if (fp)
        {
            fwrite(bytes.data(), 1, bytes.size(), fp);
            fclose(fp);
        }
        return f;
    }();
    return files;
}

// One fread of the bars' bytes: the reference of the bar file's reading.
void ReadPlain(const std::string& path, std::vector<BYTE>& bytes)
{
    FILE* fp = fopen(path.c_str(), "rb");
    if (!fp)
        return;
    benchmark::DoNotOptimize(fread(bytes.data(), 1, bytes.size(), fp));
    fclose(fp);
}

// One fwrite of the same bytes over the plain file, in place: the reference of the writing.
void WritePlain(const std::string& path, const std::vector<BYTE>& bytes)
{
    FILE* fp = fopen(path.c_str(), "r+b");
    if (!fp)
        return;
    benchmark::DoNotOptimize(fwrite(bytes.data(), 1, bytes.size(), fp));
    fclose(fp);
}

void BM_ReadDayBarFile(benchmark::State& state)
{
    const BarFiles& files = GetBarFiles();
    CDataFile<CDay> file;
    file.SetPath(files.strDataFile.c_str());
    CArray<CDay, const CDay&> arr;
    std::vector<BYTE> bytes(static_cast<size_t>(kBars) * CDay::kSize);
    bool bad = false;
    benchref::RunBeside(
        state, [&] { bad |= file.Read(kBarGoods, arr) != 0 || arr.GetSize() != kBars; }, kBars,
        [&] { ReadPlain(files.strPlain, bytes); }, kBars);
    if (bad)
        state.SkipWithError("the bars did not read");
    state.SetItemsProcessed(state.iterations() * kBars);
}
BENCHMARK(BM_ReadDayBarFile)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_WriteDayBarFile(benchmark::State& state)
{
    const BarFiles& files = GetBarFiles();
    CDataFile<CDay> file;
    file.SetPath(files.strDataFile.c_str());
    CArray<CDay, const CDay&> arr;
    file.Read(kBarGoods, arr);
    std::vector<BYTE> bytes(static_cast<size_t>(kBars) * CDay::kSize);
    ReadPlain(files.strPlain, bytes); // written back as it is
    bool bad = false;
    benchref::RunBeside(
        state, [&] { bad |= file.Write(kBarGoods, arr.GetData(), kBars) != 0; }, kBars,
        [&] { WritePlain(files.strPlain, bytes); }, kBars);
    if (bad)
        state.SkipWithError("the bars were not written");
    state.SetItemsProcessed(state.iterations() * kBars);
}
BENCHMARK(BM_WriteDayBarFile)->Unit(benchmark::kMillisecond)->UseManualTime();

// Heap bytes in use.
size_t HeapInUse()
{
    return mallinfo2().uordblks;
}

// Bytes a goods record takes: the record and what it allocates, in a table of 5,000.
void BM_MemoryPerGoods(benchmark::State& state)
{
    GetFolder();
    double perGoods = 0;
    for (auto _ : state)
    {
        const size_t before = HeapInUse();
        {
            CGoodsTable table;
            FillTable(table);
            perGoods = static_cast<double>(HeapInUse() - before) / kGoods;
        }
    }
    state.counters["bytes_per_goods"] = perGoods;
    state.counters["sizeof_CGoods"] = sizeof(CGoods);
}
BENCHMARK(BM_MemoryPerGoods)->Iterations(1)->Unit(benchmark::kMillisecond);

// Bytes a bar series takes for 10,000 day bars: the raw bars and the period bars made of them.
void BM_MemoryPer10000Bars(benchmark::State& state)
{
    const std::vector<CDay> bars = DayBars();
    double held = 0;
    for (auto _ : state)
    {
        const size_t before = HeapInUse();
        {
            CSortArray<CDay> raw;
            CSortArray<CFDay> period;
            for (const CDay& d : bars)
            {
                raw.Add(d);
                CFDay f;
                MakeFDay(d, 1000, FALSE, f);
                period.Add(f);
            }
            held = static_cast<double>(HeapInUse() - before);
        }
    }
    state.counters["bytes_per_10000_bars"] = held;
    state.counters["sizeof_CDay"] = sizeof(CDay);
    state.counters["sizeof_CFDay"] = sizeof(CFDay);
}
BENCHMARK(BM_MemoryPer10000Bars)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
