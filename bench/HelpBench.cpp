// What F1 costs the user: the help dialog from its creation to its page's document-complete,
// beside the about box made and painted (the web view's share of the wait). Offscreen.
#include <benchmark/benchmark.h>

#include "bench/Reference.h"
#include "core/base/AppPath.h"
#include "platform/win/user/GuiApplication.h"
#include "shell/dialogs/DlgAbout.h"
#include "shell/dialogs/DlgHelp.h"

#include <cstdlib>
#include <filesystem>
#include <string>

namespace
{

// Measures opening the help dialog until its page has loaded, beside showing and painting the
// about box. A static folder object copies the help page to a temporary program folder once and
// removes it at exit. The benchmark starts timing only if that set-up succeeded and one untimed
// opening loaded the page.
struct HelpBenchFolder
{
    HelpBenchFolder()
    {
        pelvar::EnsureGuiApplication();
        char szFolder[] = "/tmp/pelvar-help-bench-XXXXXX";
        // On failure folder stays empty and ready stays false, so the benchmark is skipped.
        if (!mkdtemp(szFolder))
            return;
        folder = std::string(szFolder) + "/";
        std::error_code ec;
        std::filesystem::create_directories(folder + "Help", ec);
        std::filesystem::copy_file(PELVAR_SOURCE_DIR "data/help/help_index.html",
                                   folder + "Help/help_index.html", ec);
        pelvar::SetAppPathOverride(folder.c_str());
        // ec holds the result of the copy, the last call to set it. A directory that could not be
        // made shows here too, since the copy then has no place to go.
        ready = !ec && CDHtmlDialog::CanStartWebView();
    }
    ~HelpBenchFolder()
    {
        pelvar::SetAppPathOverride("");
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
    std::string folder;
    bool ready = false;
};

bool OpenHelpOnce()
{
    CDlgHelp dlg;
    if (!dlg.Create(CDlgHelp::IDD))
        return false;
    dlg.ShowWindow(SW_SHOW);
    // Loading needs messages handled, so they are pumped until a document is counted or 60000 ms
    // pass; the dialog is destroyed either way.
    const bool bLoaded = pelvar::PumpUntil([&] { return dlg.GetDocumentCount() > 0; }, 60000);
    dlg.DestroyWindow();
    return bLoaded;
}

void OpenAboutOnce()
{
    CDlgAbout dlg;
    if (!dlg.Create(CDlgAbout::IDD))
        return;
    dlg.ShowWindow(SW_SHOW);
    dlg.UpdateWindow();
    dlg.DestroyWindow();
}

void BM_HelpDialogBesideAboutBox(benchmark::State& state)
{
    static HelpBenchFolder folder;
    if (!folder.ready || !OpenHelpOnce())
    {
        state.SkipWithError("the help page did not load");
        return;
    }
    benchref::RunBeside(
        state, [] { benchmark::DoNotOptimize(OpenHelpOnce()); }, 1, [] { OpenAboutOnce(); }, 1);
}
BENCHMARK(BM_HelpDialogBesideAboutBox)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
