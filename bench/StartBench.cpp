// Start-up of the terminal up to the main window's first paint, and its shut-down, beside the
// core loaders alone (settings, default groups, dividends, fundamentals, goods table, block
// groups) in the same program folder. The resident memory after the runs is printed.
// Start-up from the application's start to the login frame made and about to show, beside a
// bare application's start: one plain window of the main window's size made, shown and painted.
#include "Reference.h"
#include "core/base/AppPath.h"
#include "core/base/SystemInfo.h"
#include "core/groups/BlockGroups.h"
#include "core/goods/FHSP.h"
#include "core/goods/GoodsJBM.h"
#include "core/goods/GoodsTable.h"
#include "platform/win/user/GuiApplication.h"
#include "platform/win/user/GuiTesting.h"
#include "shell/app/PelvarApp.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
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

double StartSeconds(const std::function<void()>& f)
{
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void BM_StartToLoginFrame(benchmark::State& state)
{
    pelvar::EnsureGuiApplication();
    ProgramFolder();
    bool bLoginFrame = false;
    // The login frame is left as a person closing it does: no login follows.
    pelvar::ScopedModalAnswerer answerer(
        [&bLoginFrame](const pelvar::ModalRequest& request, INT_PTR& result)
        {
            if (request.id != 103)
                return false;
            bLoginFrame = true;
            result = IDCANCEL;
            return true;
        });
    double tStart = 0;
    double tBare = 0;
    double tBestStart = 0;
    double tBestBare = 0;
    for (auto _ : state)
    {
        CPelvarApp app;
        bLoginFrame = false;
        bool bStarted = false;
        const double a = StartSeconds(
            [&]
            {
                bStarted = app.InitInstance() &&
                           pelvar::PumpUntil([&bLoginFrame] { return bLoginFrame; }, 30000);
            });
        if (app.m_pMainWnd != nullptr)
            app.m_pMainWnd->DestroyWindow();
        app.m_pMainWnd = nullptr;
        app.ExitInstance();
        if (!bStarted)
        {
            state.SkipWithError("the login frame did not come");
            return;
        }

        CWnd bare;
        const double b = StartSeconds(
            [&]
            {
                bare.CreateEx(0, nullptr, "bare", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 1600,
                              1000, nullptr, nullptr);
                bare.UpdateWindow();
                pelvar::ProcessPendingEvents();
            });
        bare.DestroyWindow();
        tStart += a;
        tBare += b;
        tBestStart = tBestStart > 0 ? std::min(tBestStart, a) : a;
        tBestBare = tBestBare > 0 ? std::min(tBestBare, b) : b;
        state.SetIterationTime(a);
    }
    if (tBare > 0 && tBestBare > 0)
    {
        state.counters["vs_bare"] = tStart / tBare;
        state.counters["vs_bare_best"] = tBestStart / tBestBare;
        state.counters["bare_ms"] = tBare / static_cast<double>(state.iterations()) * 1000.0;
    }
}
BENCHMARK(BM_StartToLoginFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace
