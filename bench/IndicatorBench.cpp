// The indicator library: reading an indicator file of 70 records beside reading its bytes
// alone, and a parameter value looked up through the goods and the library (50 goods, 500
// library values) beside one search of the library's sorted list.
//
// Everything lives in a program folder of its own under the temporary folder, removed at exit.
#include "bench/ProgramFolder.h"
#include "bench/Reference.h"
#include "chart/indicators/QNIndClass.h"
#include "core/base/AppPath.h"
#include "core/goods/GoodsTable.h"
#include "platform/wqc/Buffer.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{

// Measures two costs of the indicator library: loading a file it has written itself, beside a
// plain read of the same bytes, and looking up parameter values, beside one search in the
// library's sorted list. The first uses local library objects. The second fills the shared library
// and goods table, attaches one indicator to each goods, and empties the lists again at the end
// because both outlive the benchmark.
constexpr int kRecords = 70;
constexpr int kGoods = 50;
constexpr int kLibraryValues = 500;

// The folder is made on the first call and lives until the program exits.
const benchsupport::ProgramFolder& Folder()
{
    static const benchsupport::ProgramFolder folder("indbench", {"Dat"});
    return folder;
}

// A system file of 70 indicators with formulas of the usual length.
std::string IndicatorFile()
{
    const std::string path = Folder().File("Dat/Sys2.daf");
    CQNIndClass library;
    for (int i = 0; i < kRecords; ++i)
    {
        CQNInd ind;
        ind.m_Group = CQNIndGroup(static_cast<short>(i % 6), "趋向指标");
        ind.m_strName.Format("IND%02d", i);
        ind.m_strExp = ind.m_strName;
        ind.m_strParam = "SHORT,2,200,12;LONG,2,200,26;MID,2,200,9";
        ind.m_strFormula = "DIF:EMA(CLOSE,SHORT)-EMA(CLOSE,LONG);\r\nDEA:EMA(DIF,MID);\r\n"
                           "MACD:(DIF-DEA)*2,COLORSTICK;\r\n";
        ind.m_strUsage = "1.DIFF、DEA均为正，DIFF向上突破DEA，买入信号。\r\n"
                         "2.DIFF、DEA均为负，DIFF向下跌破DEA，卖出信号。";
        // The same file number is passed to SaveIndFile below.
        ind.m_nFileID = 1;
        library.m_arrInd.Add(ind);
    }
    library.SaveIndFile(path.c_str(), 1, "");
    return path;
}

void BM_LoadIndFile(benchmark::State& state)
{
    // The benchmark function may be entered several times while the iteration count is being
    // found; the static writes the file only once.
    static const std::string path = IndicatorFile();
    const double bytes = static_cast<double>(std::filesystem::file_size(path));
    // Both sides are given the byte count as their amount of work, so the figures compare per
    // byte.
    benchref::RunBeside(
        state,
        [&]
        {
            CQNIndClass library;
            benchmark::DoNotOptimize(library.LoadIndFile(path.c_str()));
        },
        bytes,
        [&]
        {
            CBuffer buf;
            buf.Initialize(4096, TRUE);
            benchmark::DoNotOptimize(buf.FileRead(path.c_str()));
        },
        bytes);
    state.SetBytesProcessed(static_cast<int64_t>(bytes) * state.iterations());
}
BENCHMARK(BM_LoadIndFile)->UseManualTime();

void BM_GetParamValue(benchmark::State& state)
{
    Folder();
    CQNIndClass& library = CQNIndClass::GetInstance();
    // Values left in the shared library by an earlier entry would otherwise mix with these.
    library.RemoveAll();
    for (int i = 0; i < kLibraryValues; ++i)
    {
        CParamValue v;
        v.m_nID = static_cast<short>(i % 5);
        // Value 7, for example, gets id 2 (7 % 5), name IND007 and value 7; the names alone make
        // all 500 entries distinct.
        v.m_strIndName.Format("IND%03d", i);
        v.m_strParamName = "N";
        v.m_nDataType = 4;
        v.m_nPeriod = 1;
        v.m_dValue = i;
        library.m_arrParamValue.Add(v);
    }
    // One indicator per goods, each attached; every goods holds values of other indicators.
    std::vector<CQNInd> inds(kGoods);
    for (int g = 0; g < kGoods; ++g)
    {
        const DWORD dwID = 600000 + static_cast<DWORD>(g);
        CGoods* pGoods = GetGoodsTable()->GetGoods(dwID, TRUE);
        // inds has its full size already, so no indicator moves in memory after it is attached to
        // its goods.
        CQNInd& ind = inds[static_cast<size_t>(g)];
        ind.m_Group = CQNIndGroup(static_cast<short>(g % 5), "");
        // The step of 7 spreads the 50 names from IND000 to IND343 across the library's IND000 to
        // IND499, instead of bunching them at its start.
        ind.m_strName.Format("IND%03d", g * 7);
        CString err;
        int nPos = 0, nLen = 0;
        // This gives the indicator its parameter 0, which MakeParamKey(0) and GetParamValue(0)
        // below refer to.
        ind.Str2Param("N,1,100,5", err, nPos, nLen);
        ind.m_nDataType = 4;
        ind.m_nPeriod = 1;
        ind.SetStockID(static_cast<int>(dwID));
        for (int k = 0; k < 10; ++k)
        {
            CParamValue v;
            v.m_nID = 1;
            // No indicator here is named OTHER, so these ten entries give the goods' own list
            // something to search without holding the wanted name.
            v.m_strIndName.Format("OTHER%d", k);
            v.m_strParamName = "N";
            pGoods->m_arrParam.Add(v);
        }
    }
    CParamValue key;
    // The reference key comes from indicator 25, named IND175 with group number 0; library value
    // 175 has the same name and id (175 % 5 is 0).
    inds[kGoods / 2].MakeParamKey(0, key);
    double dSum = 0;
    benchref::RunBeside(
        state,
        [&]
        {
            // One pass looks up all 50 indicators, hence kGoods as its amount of work against 1
            // for the single Find. The sum keeps the results in use, so the calls cannot be
            // optimised away.
            for (CQNInd& ind : inds)
                dSum += ind.GetParamValue(0);
        },
        kGoods, [&] { benchmark::DoNotOptimize(library.m_arrParamValue.Find(key)); }, 1);
    benchmark::DoNotOptimize(dSum);
    state.SetItemsProcessed(static_cast<int64_t>(kGoods) * state.iterations());
    for (int g = 0; g < kGoods; ++g)
        GetGoodsTable()->GetGoods(600000 + static_cast<DWORD>(g), FALSE)->m_arrParam.RemoveAll();
    inds.clear();
    library.RemoveAll();
}
BENCHMARK(BM_GetParamValue)->UseManualTime();

} // namespace
