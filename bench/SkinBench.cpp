// Unpacking a skin pack, felt at start-up and at each skin switch, beside copying the same
// files one by one from a drawn template folder (what a pack-less program folder would cost);
// and taking back the folder kept from an earlier unpacking of the same pack, beside the same.
#include "Reference.h"
#include "core/base/SkinPack.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace
{

// The largest pack the build drew and the folder it was drawn from.
struct Largest
{
    fs::path pack;
    fs::path folder;
    std::string name;
};

Largest FindLargestPack()
{
    const fs::path skin = fs::path(PELVAR_PROGRAM_DIR) / "Skin";
    Largest best;
    uintmax_t bestSize = 0;
    for (const auto& item : fs::directory_iterator(skin))
        if (item.path().extension() == ".skn" && item.file_size() > bestSize)
        {
            bestSize = item.file_size();
            best.pack = item.path();
            best.name = item.path().stem().string();
            best.folder = skin / best.name;
        }
    if (bestSize == 0)
        throw std::runtime_error("no skin pack in " + skin.string());
    return best;
}

void BM_UnpackLargestPack(benchmark::State& state)
{
    const Largest largest = FindLargestPack();
    const fs::path work = fs::temp_directory_path() / ("skinbench-" + std::to_string(::getpid()));
    fs::create_directories(work / "unpack");
    fs::create_directories(work / "copy");
    fs::copy_file(largest.pack, work / "unpack" / largest.pack.filename(),
                  fs::copy_options::overwrite_existing);
    const CString base = CString((work / "unpack").string().c_str()) + "\\" + largest.name.c_str();

    std::vector<fs::path> files;
    uintmax_t bytes = 0;
    for (const auto& item : fs::recursive_directory_iterator(largest.folder))
        if (item.is_regular_file())
        {
            files.push_back(fs::relative(item.path(), largest.folder));
            bytes += item.file_size();
        }
    const fs::path copyRoot = work / "copy" / largest.name;

    // Without its record the folder of the run before is removed and the pack unpacked whole,
    // as for a changed pack; with it, the folder is put aside and taken back.
    const bool bWhole = state.range(0) != 0;
    const fs::path record = work / "unpack" / ".kept" / (largest.name + ".rec");
    benchref::RunBeside(
        state,
        [&]
        {
            if (bWhole)
                fs::remove(record);
            benchmark::DoNotOptimize(SkinPack::Unpack(base, "skn"));
        },
        double(bytes),
        [&]
        {
            // Like the unpacking, the copy starts by removing the earlier folder.
            fs::remove_all(copyRoot);
            for (const fs::path& file : files)
            {
                fs::create_directories((copyRoot / file).parent_path());
                fs::copy_file(largest.folder / file, copyRoot / file,
                              fs::copy_options::overwrite_existing);
            }
        },
        double(bytes));
    state.SetBytesProcessed(int64_t(bytes) * state.iterations());
    state.counters["files"] = double(files.size());
    SkinPack::RemoveUnpacked();
    fs::remove_all(work);
}
BENCHMARK(BM_UnpackLargestPack)
    ->ArgName("whole")
    ->Arg(1)
    ->Arg(0)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
