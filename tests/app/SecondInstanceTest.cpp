// A second start of the program while one runs: it restores and raises the running window,
// exits 0 and writes nothing.
#include "platform/win/user/GuiApplication.h"
#include "platform/win/kernel/Process.h"
#include "platform/win/kernel/Sync.h"
#include "platform/win/mfc/WinApp.h"
#include "shell/app/PelvarApp.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

namespace
{

std::set<std::string> ListFiles(const std::filesystem::path& folder)
{
    std::set<std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        files.insert(entry.path().string());
    return files;
}

TEST(SecondInstanceTest, RestoresTheRunningWindowAndWritesNothing)
{
    pelvar::EnsureGuiApplication();
    CWinApp app;
    // This process stands for the running terminal: it holds the mutex and shows a minimised
    // window with the program's title.
    HANDLE hMutex = ::CreateMutex(nullptr, FALSE, CPelvarApp::kMutexName);
    ASSERT_NE(hMutex, nullptr);
    CWnd running;
    ASSERT_TRUE(running.CreateEx(0, nullptr, "UbPelvar", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                                 400, 300, nullptr, nullptr));
    running.ShowWindow(SW_MINIMIZE);
    ASSERT_TRUE(running.IsIconic());

    testsupport::TempDir dir;
    const auto exe = dir.path() / "UbPelvar";
    std::filesystem::copy_file(PELVAR_PROGRAM_EXE, exe);
    const auto before = ListFiles(dir.path());

    PROCESS_INFORMATION pi{};
    ASSERT_TRUE(pelvar::StartProcess({exe.string()}, dir.str().c_str(), &pi));
    DWORD code = STILL_ACTIVE;
    ASSERT_TRUE(pelvar::PumpUntil(
        [&]
        {
            ::GetExitCodeProcess(pi.hProcess, &code);
            return code != STILL_ACTIVE;
        },
        20000));
    EXPECT_EQ(code, 0u);
    EXPECT_TRUE(pelvar::PumpUntil([&] { return !running.IsIconic(); }, 5000));
    EXPECT_EQ(ListFiles(dir.path()), before);

    ::CloseHandle(pi.hProcess);
    ::CloseHandle(pi.hThread);
    running.DestroyWindow();
    ::CloseHandle(hMutex);
}

} // namespace
