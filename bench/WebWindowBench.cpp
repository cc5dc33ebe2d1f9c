// What the user-center window costs: opened on a local page up to its document-complete and
// closed, beside a plain skinned dialog of its size made, painted and closed (the web view's
// share). Offscreen. The resident memory after the first and the twentieth window is printed:
// a window that leaves something behind shows it there.
#include <benchmark/benchmark.h>

#include "bench/Reference.h"
#include "core/base/AppPath.h"
#include "platform/win/user/GuiApplication.h"
#include "shell/usercenter/DlgUserHome.h"
#include "ui/dialogs/DialogExt.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace
{

// Both windows get this size, so the comparison is not skewed by the area painted.
constexpr int kWebWindowWidth = 793;
constexpr int kWebWindowHeight = 573;

struct WebWindowBenchFolder
{
    WebWindowBenchFolder()
    {
        pelvar::EnsureGuiApplication();
        char szFolder[] = "/tmp/pelvar-webwindow-bench-XXXXXX";
        if (!mkdtemp(szFolder))
            return;
        // The closing slash lets file names be appended directly, here and in OpenUserCenterOnce.
        folder = std::string(szFolder) + "/";
        // The page calls window.external while it loads, so each timed open includes one call into
        // the program.
        std::ofstream(folder + "uc.html")
            << "<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head><body>"
               "<h2 id=\"hello\"></h2><script>document.getElementById('hello').textContent = "
               "window.external.GetUserNickName();</script></body></html>";
        pelvar::SetAppPathOverride(folder.c_str());
        CDHtmlDialog::SetTrustedFolder(folder.c_str());
        // This only tells that a web view can start; whether the page loads is found out by the
        // first OpenUserCenterOnce.
        ready = CDHtmlDialog::CanStartWebView();
    }
    ~WebWindowBenchFolder()
    {
        // The override is process-wide state and would otherwise still name the folder removed
        // below.
        pelvar::SetAppPathOverride("");
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
    std::string folder;
    bool ready = false;
};

// Built on first use and kept until the program ends, so repeated runs share one folder.
WebWindowBenchFolder& BenchFolder()
{
    static WebWindowBenchFolder folder;
    return folder;
}

bool OpenUserCenterOnce()
{
    CDlgUserHome dlg("用户中心", (BenchFolder().folder + "uc.html").c_str(), kWebWindowWidth,
                     kWebWindowHeight, nullptr, TRUE);
    if (!dlg.Create(CDlgUserHome::IDD))
        return false;
    dlg.ShowWindow(SW_SHOW);
    // Pumps events until the dialog's result code is 0; false means the wait ran out first.
    const bool bLoaded = pelvar::PumpUntil([&] { return dlg.GetResultCode() == 0; }, 60000);
    dlg.DestroyWindow();
    // Events left by the closing are handled here, so their cost falls on this window and not on
    // the next one timed.
    pelvar::ProcessPendingEvents();
    return bLoaded;
}

void OpenPlainDialogOnce()
{
    // Uses the same template as the user-center window but loads no page, which leaves the web
    // view as the main difference.
    CDialogExt dlg(CDlgUserHome::IDD);
    if (!dlg.Create(CDlgUserHome::IDD))
        return;
    dlg.SetWindowPos(nullptr, 0, 0, kWebWindowWidth, kWebWindowHeight,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    dlg.ShowWindow(SW_SHOW);
    // Paints at once; without it the dialog could be destroyed before its paint message was
    // handled.
    dlg.UpdateWindow();
    dlg.DestroyWindow();
    pelvar::ProcessPendingEvents();
}

double ResidentMiB()
{
    long nPages = 0, nResident = 0;
    // The first two fields are total and resident size in pages. With 4096-byte pages, 25600
    // resident pages give 100 MiB. If the file cannot be read, the result is 0.
    std::ifstream("/proc/self/statm") >> nPages >> nResident;
    return static_cast<double>(nResident) * static_cast<double>(::sysconf(_SC_PAGESIZE)) /
           (1024.0 * 1024.0);
}

void BM_UserCenterWindowBesidePlainDialog(benchmark::State& state)
{
    // The open in this condition also serves as the first window of the memory count below.
    if (!BenchFolder().ready || !OpenUserCenterOnce())
    {
        state.SkipWithError("the user-center page did not load");
        return;
    }
    static double s_after1 = 0, s_after20 = 0;
    // Zero means not measured yet. Later calls of this function skip the extra windows and report
    // the stored figures again.
    if (s_after20 == 0)
    {
        s_after1 = ResidentMiB();
        // Starts at 1 because one window has already been opened: 19 more make 20.
        for (int i = 1; i < 20; ++i)
            OpenUserCenterOnce();
        s_after20 = ResidentMiB();
        std::fprintf(stderr, "user-center window: resident %.1f MiB after 1, %.1f MiB after 20\n",
                     s_after1, s_after20);
    }
    state.counters["rss_after_1_mib"] = s_after1;
    state.counters["rss_after_20_mib"] = s_after20;
    benchref::RunBeside(
        state, [] { benchmark::DoNotOptimize(OpenUserCenterOnce()); }, 1,
        [] { OpenPlainDialogOnce(); }, 1);
}
BENCHMARK(BM_UserCenterWindowBesidePlainDialog)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
