// Start-up of the terminal up to the main window's first paint, and its shut-down, beside the
// core loaders alone (settings, default groups, dividends, fundamentals, goods table, block
// groups) in the same program folder. The resident memory after the runs is printed.
// Start-up from the program's start (a new process) to the login frame made and about to show,
// beside a bare application's start in a new process: the toolkit and one plain window of the
// main window's size made, shown and painted.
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
#include "app/Registration.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <fstream>
#include <string>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <sys/wait.h>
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

// The children of the start-up comparison: the bench program started again with one of these
// as its only argument tells the fd named by PELVAR_STARTBENCH_FD a byte once it got as far.
constexpr const char* kChildTerminal = "--start-to-login-frame";
constexpr const char* kChildBare = "--bare-window";

[[noreturn]] void TellParentAndExit()
{
    const char* pszFd = std::getenv("PELVAR_STARTBENCH_FD");
    const char c = 1;
    if (pszFd != nullptr && write(std::atoi(pszFd), &c, 1) != 1)
        _exit(2);
    _exit(0); // nothing to tidy: the parent ends the run
}

// The terminal as main() starts it, until the login frame is made and about to show.
int RunTerminalToLoginFrame()
{
    pelvar::EnsureGuiApplication();
    pelvar::SetModalAnswerer(
        [](const pelvar::ModalRequest& request, INT_PTR&)
        {
            if (request.id == 103)
                TellParentAndExit();
            return false;
        });
    RegisterProgram();
    CPelvarApp app;
    if (!app.InitInstance())
        return 1;
    pelvar::PumpUntil([] { return false; }, 30000);
    return 1;
}

// A bare application: the toolkit started, one plain window of the main window's size shown
// and painted.
int RunBareWindow()
{
    pelvar::EnsureGuiApplication();
    CWnd bare;
    bare.CreateEx(0, nullptr, "bare", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 1600, 1000, nullptr,
                  nullptr);
    bare.UpdateWindow();
    pelvar::ProcessPendingEvents();
    TellParentAndExit();
}

// The children's runtime folder (the single-instance lock's), removed at exit.
const std::string& ChildRuntimeFolder()
{
    static const Folder s_folder{[]
                                 {
                                     fs::path folder =
                                         fs::temp_directory_path() /
                                         ("pelvar-startbench-rt-" + std::to_string(getpid()));
                                     fs::create_directories(folder);
                                     fs::permissions(folder, fs::perms::owner_all);
                                     return folder;
                                 }()};
    static const std::string s_path = s_folder.path.string();
    return s_path;
}

// Starts this program with the child argument and times it until the child's byte arrives;
// negative when it does not come.
double ChildSeconds(const char* pszArgument)
{
    int fds[2];
    if (pipe(fds) != 0)
        return -1;
    const std::string& runtime = ChildRuntimeFolder();
    const auto t0 = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0)
    {
        close(fds[0]);
        setenv("PELVAR_STARTBENCH_FD", std::to_string(fds[1]).c_str(), 1);
        // A runtime folder of its own: a terminal that another program of the machine runs holds
        // the single-instance lock of the shared one, and the child's start would end at it.
        setenv("PELVAR_RUNTIME_DIR", runtime.c_str(), 1);
        execl("/proc/self/exe", "bench_start", pszArgument, static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    char c = 0;
    const bool bTold = pid > 0 && read(fds[0], &c, 1) == 1;
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    close(fds[0]);
    if (pid > 0)
    {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    return bTold ? seconds : -1;
}

void BM_StartToLoginFrame(benchmark::State& state)
{
    const std::string folder = ProgramFolder().string() + "/";
    setenv("PELVAR_STARTBENCH_FOLDER", folder.c_str(), 1);
    double tStart = 0;
    double tBare = 0;
    double tBestStart = 0;
    double tBestBare = 0;
    for (auto _ : state)
    {
        const double a = ChildSeconds(kChildTerminal);
        const double b = ChildSeconds(kChildBare);
        if (a < 0 || b < 0)
        {
            state.SkipWithError("a child did not get to its window");
            return;
        }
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

int main(int argc, char** argv)
{
    if (argc == 2 &&
        (std::strcmp(argv[1], kChildTerminal) == 0 || std::strcmp(argv[1], kChildBare) == 0))
    {
        if (const char* pszFolder = std::getenv("PELVAR_STARTBENCH_FOLDER"))
            pelvar::SetAppPathOverride(pszFolder);
        return std::strcmp(argv[1], kChildBare) == 0 ? RunBareWindow() : RunTerminalToLoginFrame();
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
