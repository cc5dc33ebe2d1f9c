// The main window's data handlers over 5,000 goods: clearing the previous trading day
// (ClearPreviousDayQuotes, the intraday files reset and every goods reset and given its
// fundamentals again) beside ResetQuote of the same goods alone; and the block membership of
// 120 block files (ApplyBlockMembership) beside reading the same files alone.
//
// Everything lives in a program folder of its own under the temporary folder, removed at exit.
#include "bench/ProgramFolder.h"
#include "bench/Reference.h"
#include "core/base/AppPath.h"
#include "core/groups/BlockGroups.h"
#include "core/goods/Goods.h"
#include "core/goods/GoodsTable.h"
#include "core/groups/Group.h"
#include "platform/win/kernel/Path.h"
#include "platform/wqc/Buffer.h"
#include "shell/frame/ShellDataHandlers.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{

// Times two whole-table jobs of the main window against the bare work inside them.
// ShellBenchFolder fills the global goods table, registers the block groups and writes one member
// file for each, all in its constructor. The handlers take none of this as arguments and work on
// that global state, so both benchmarks first call GetShellBenchFolder, and whichever runs first
// builds the data for both.
constexpr int kShellBenchGoods = 5000;
constexpr int kShellBenchBlocks = 120; // 40 concepts, 40 industries, 40 regions
constexpr int kShellBenchMembers = 400;

class ShellBenchFolder
{
public:
    ShellBenchFolder()
    {
        CGoodsTable* pTable = GetGoodsTable();
        for (int i = 0; i < kShellBenchGoods; ++i)
            pTable->GetGoods(600000 + static_cast<DWORD>(i), TRUE);
        for (int b = 0; b < kShellBenchBlocks; ++b)
        {
            // Integer division picks the thousand and the remainder the place in it: b = 85 gives
            // (2 + 1) * 1000 + 1 + 5 = 3006. The codes run 1001 to 1040, 2001 to 2040 and 3001 to
            // 3040.
            const DWORD dwCode = (b / 40 + 1) * 1000 + 1 + static_cast<DWORD>(b % 40);
            CGroup* pGroup = FindOrCreateBlockGroup(dwCode);
            // The file path below is built from this name, so the name has to be set first.
            pGroup->m_strName.Format("B%u", dwCode);
            const CString strPath = GetBlockFilePath(pGroup->m_strCategory, pGroup->m_strName);
            // An ofstream creates the file but not its folders.
            std::filesystem::create_directories(
                std::filesystem::path(pelvar::NativePath(strPath)).parent_path());
            std::ofstream file(pelvar::NativePath(strPath), std::ios::binary);
            for (int m = 0; m < kShellBenchMembers; ++m)
            {
                // 11 shares no factor with 5000, so the 400 members of a block are all different,
                // and the remainder keeps them among the goods made above. For b = 2 and m = 3 it
                // is 74 + 33 = 107, member 600107.
                const DWORD dwId =
                    600000 + static_cast<DWORD>((b * 37 + m * 11) % kShellBenchGoods);
                // Four bytes, lowest first, whatever the machine's own order: 600000 is 0x000927C0
                // and is written as C0 27 09 00. A file is thus 1,600 bytes long.
                const char bytes[4] = {
                    static_cast<char>(dwId & 0xFF), static_cast<char>((dwId >> 8) & 0xFF),
                    static_cast<char>((dwId >> 16) & 0xFF), static_cast<char>(dwId >> 24)};
                file.write(bytes, 4);
            }
            m_files.push_back(strPath);
        }
    }
    const std::vector<CString>& Files() const { return m_files; }

private:
    // Members are constructed before the constructor's body runs, so the program folder is in
    // place when the block files are written.
    benchsupport::ProgramFolder m_folder{"shellbench", {"L2Data"}};
    std::vector<CString> m_files;
};

const ShellBenchFolder& GetShellBenchFolder()
{
    static const ShellBenchFolder folder;
    return folder;
}

void BM_NewDayBesideResetQuote(benchmark::State& state)
{
    GetShellBenchFolder();
    CArray<CGoods*, CGoods*> arrGoods;
    // The pointers are collected once, outside the measured bodies, so the reference loop pays for
    // ResetQuote and not for walking the table.
    GetGoodsTable()->GetAllGoods(arrGoods);
    benchref::RunBeside(
        state, [] { ClearPreviousDayQuotes(nullptr); }, kShellBenchGoods,
        [&]
        {
            for (INT_PTR i = 0; i < arrGoods.GetSize(); ++i)
                arrGoods[i]->ResetQuote();
        },
        static_cast<double>(arrGoods.GetSize()));
}
BENCHMARK(BM_NewDayBesideResetQuote)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_BlockMembershipBesideReadingTheFiles(benchmark::State& state)
{
    const ShellBenchFolder& folder = GetShellBenchFolder();
    size_t nBytes = 0;
    benchref::RunBeside(
        state, [] { ApplyBlockMembership(); }, kShellBenchBlocks,
        [&]
        {
            for (const CString& strPath : folder.Files())
            {
                // A new buffer for each file makes its length that of this file alone.
                CBuffer file;
                if (file.FileRead(strPath))
                    nBytes += file.GetBufferLen();
            }
            // Using the sum keeps the compiler from dropping the reads, whose result nothing else
            // needs.
            benchmark::DoNotOptimize(nBytes);
        },
        kShellBenchBlocks);
}
BENCHMARK(BM_BlockMembershipBesideReadingTheFiles)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
