// Start-up of the terminal up to the main window's first paint, and its shut-down, beside the
// core loaders alone (settings, default groups, dividends, fundamentals, goods table, block
// groups) in the same program folder. The resident memory after the runs is printed.
#include "Reference.h"
#include "core/base/AppPath.h"
#include "core/base/SystemInfo.h"
#include "core/groups/BlockGroups.h"
#include "core/goods/FHSP.h"
#include "core/goods/GoodsJBM.h"
#include "core/goods/GoodsTable.h"
#include "platform/win/user/GuiApplication.h"
#include "shell/app/PelvarApp.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{

// A program folder with the skin packs the build drew, removed at exit.
struct Folder
{
    fs::path path;
    ~Folder()
    {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

const fs::path& ProgramFolder()
{
    static const Folder s_folder{
        []
        {
            fs::path folder =
                fs::temp_directory_path() / ("pelvar-startbench-" + std::to_string(getpid()));
            fs::create_directories(folder / "Skin");
            for (const auto& item : fs::directory_iterator(fs::path(PELVAR_PROGRAM_DIR) / "Skin"))
                if (item.path().extension() == ".skn")
                    fs::copy_file(item.path(), folder / "Skin" / item.path().filename(),
                                  fs::copy_options::overwrite_existing);
            pelvar::SetAppPathOverride(folder.string().c_str());
            return folder;
        }()};
    return s_folder.path;
}

double ResidentMegabytes()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    statm >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / 1048576.0;
}

void BM_StartToFirstPaint(benchmark::State& state)
{
    pelvar::EnsureGuiApplication();
    ProgramFolder();
    CPelvarApp app;
    benchref::RunBeside(
        state,
        [&]
        {
            // InitInstance shows the window and paints it before it returns.
            if (!app.InitInstance())
                throw std::runtime_error("the main window did not start");
            app.m_pMainWnd->DestroyWindow();
            app.m_pMainWnd = nullptr;
            app.ExitInstance();
        },
        1,
        []
        {
            CPelvarApp::CreateDefaultGroups();
            CSystemInfo::GetInstance().Load();
            CPelvarApp::LoadCoreStores();
            FreeBlockGroups();
            DestroyGoodsTable();
        },
        1);
    state.counters["resident_mb"] = ResidentMegabytes();
    std::printf("resident memory after %lld starts: %.1f MB\n",
                static_cast<long long>(state.iterations()), ResidentMegabytes());
}
BENCHMARK(BM_StartToFirstPaint)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
