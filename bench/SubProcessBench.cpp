// What opening a web tab costs: CSubObjectManager starts WqBrowser under a window of ours and
// receives its page window (the handle removed again after), timed beside starting a process
// that exits at once and waiting for its end: "vs_ref" is then what the page window and the
// web engine's start add to a bare process start.
#include "bench/Reference.h"
#include "core/base/AppPath.h"
#include "platform/win/kernel/Process.h"
#include "platform/win/kernel/Sync.h"
#include "platform/win/user/GuiApplication.h"
#include "platform/win/user/WinUser.h"
#include "webblocks/SubObject.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <unistd.h>

namespace
{

void BM_SubProcessStart(benchmark::State& state)
{
    pelvar::EnsureGuiApplication();
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("subprocbench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::error_code error;
    std::filesystem::create_hard_link(PELVAR_WQBROWSER, dir / "WqBrowser", error);
    if (error)
        std::filesystem::copy_file(PELVAR_WQBROWSER, dir / "WqBrowser");
    pelvar::SetAppPathOverride((dir.string() + "/").c_str());
    WNDCLASS wc{};
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = "SubProcessBenchWnd";
    RegisterClass(&wc);
    HWND parent = CreateWindowEx(0, "SubProcessBenchWnd", "tabs", WS_POPUP, 0, 0, 600, 400, nullptr,
                                 nullptr, nullptr, nullptr);
    CSubObjectManager* manager = CSubObjectManager::GetInstance();
    manager->SetParentWindow(parent);

    const auto openTab = [&]
    {
        CSubHtmlObject* object = manager->CreateSubHtmlObject();
        if (object == nullptr)
            throw std::runtime_error("WqBrowser showed no page window");
        const HWND page = object->GetWindow();
        manager->RemoveSubObject(object->GetProcessId());
        // The next start should not share the machine with this one's end.
        pelvar::PumpUntil([&] { return !IsWindow(page); }, 10000);
    };
    const auto bareProcess = [&]
    {
        PROCESS_INFORMATION pi{};
        if (!pelvar::StartProcess({std::string(PELVAR_WQBROWSER)}, nullptr, &pi))
            throw std::runtime_error("no process");
        WaitForSingleObject(pi.hProcess, 10000);
        CloseHandle(pi.hProcess);
        CloseHandle(pi.hThread);
    };
    benchref::RunBeside(state, openTab, 1, bareProcess, 1);

    CSubObjectManager::DestroyInstance();
    DestroyWindow(parent);
    pelvar::SetAppPathOverride("");
    std::filesystem::remove_all(dir, error);
}
BENCHMARK(BM_SubProcessStart)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
