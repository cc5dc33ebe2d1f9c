// What a call of window.external costs a web page: a page calls a method of the program
// 1,000 times, beside the same page calling a script function of its own 1,000 times (the
// cost a web block or a web dialog feels per call). Offscreen.
#include <benchmark/benchmark.h>

#include "bench/Reference.h"
#include "platform/web/DHtmlDialog.h"
#include "platform/win/user/DialogTemplate.h"
#include "platform/win/user/GuiApplication.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace
{

constexpr UINT kBridgeBenchTemplate = 39101;
// The scripts passed to Run spell this count out as 1000, so the constant and those strings have
// to change together or the sum check fails.
constexpr int kBridgeCalls = 1000;

class CBridgeBenchDlg : public CDHtmlDialog
{
public:
    CBridgeBenchDlg() : CDHtmlDialog(kBridgeBenchTemplate)
    {
        // Automation has to be enabled before GetIDispatch can hand out the dialog's dispatch
        // interface. FALSE asks for it without an added reference, so there is nothing to release
        // here.
        EnableAutomation();
        SetExternalDispatch(GetIDispatch(FALSE));
    }
    long Twice(long n) { return 2 * n; }
    DECLARE_DISPATCH_MAP()
};

// Page script finds the method by the quoted name. VT_I4 and VTS_I4 must agree with the long
// result and long parameter of Twice, because the call is marshalled by these codes and not by the
// C++ signature.
BEGIN_DISPATCH_MAP(CBridgeBenchDlg, CDHtmlDialog)
DISP_FUNCTION(CBridgeBenchDlg, "Twice", Twice, VT_I4, VTS_I4)
END_DISPATCH_MAP()

struct BridgeBenchPage
{
    // Each early return leaves ready false, which makes the benchmark skip instead of timing a
    // page that is not there.
    BridgeBenchPage()
    {
        pelvar::EnsureGuiApplication();
        char szFolder[] = "/tmp/pelvar-web-bench-XXXXXX";
        if (!mkdtemp(szFolder))
            return;
        folder = szFolder;
        std::ofstream(folder + "/bench.html")
            << "<html><body><script>"
               "function twiceLocal(n) { return 2 * n; }"
               "function runExternal(k) { var s = 0; for (var i = 0; i < k; ++i) s += "
               "window.external.Twice(i); return s; }"
               "function runLocal(k) { var s = 0; for (var i = 0; i < k; ++i) s += twiceLocal(i); "
               "return s; }"
               "</script></body></html>";
        CDHtmlDialog::SetTrustedFolder(folder.c_str());
        pelvar::DialogTemplate t;
        t.style = WS_POPUP;
        t.cx = 200;
        t.cy = 150;
        // Registered first, since Create looks the template up by this id.
        pelvar::RegisterDialogTemplate(kBridgeBenchTemplate, t);
        if (!dlg.Create(kBridgeBenchTemplate))
            return;
        dlg.Navigate((folder + "/bench.html").c_str());
        ready = pelvar::PumpUntil([&] { return dlg.GetDocumentCount() > 0; }, 60000);
    }
    ~BridgeBenchPage()
    {
        if (dlg.GetSafeHwnd())
            dlg.DestroyWindow();
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
    // Runs script and waits for its answer.
    std::string Run(const char* script)
    {
        struct Answer
        {
            bool done = false;
            std::string text;
        } answer;
        // The lambda captures nothing, so answer reaches it through ctx. It stores the text before
        // setting done, because done is what ends the wait below.
        dlg.RunScriptForTest(
            script,
            [](void* ctx, const char* text)
            {
                auto* a = static_cast<Answer*>(ctx);
                a->text = text;
                a->done = true;
            },
            &answer);
        // If the wait runs out, the text is still empty and cannot equal the expected sum.
        pelvar::PumpUntil([&] { return answer.done; }, 60000);
        return answer.text;
    }

    std::string folder;
    CBridgeBenchDlg dlg;
    bool ready = false;
};

void BM_ExternalCallsBesideScriptCalls(benchmark::State& state)
{
    // The library may call this function several times while it settles the iteration count; the
    // static page is loaded once and serves them all.
    static BridgeBenchPage page;
    if (!page.ready)
    {
        state.SkipWithError("the web page did not load");
        return;
    }
    // Twice the sum of 0 to 999 is 1000 * 999 = 999000, the text both page functions return.
    const std::string expected = std::to_string(kBridgeCalls * (kBridgeCalls - 1));
    if (page.Run("String(runExternal(1000))") != expected)
    {
        state.SkipWithError("window.external gave a wrong sum");
        return;
    }
    // One timed step is one script run with 1,000 calls inside, so the cost of starting a script
    // and getting its answer is spread over the calls on both sides.
    benchref::RunBeside(
        state, [&] { benchmark::DoNotOptimize(page.Run("String(runExternal(1000))")); },
        kBridgeCalls, [&] { benchmark::DoNotOptimize(page.Run("String(runLocal(1000))")); },
        kBridgeCalls);
    state.SetItemsProcessed(state.iterations() * kBridgeCalls);
}
BENCHMARK(BM_ExternalCallsBesideScriptCalls)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
