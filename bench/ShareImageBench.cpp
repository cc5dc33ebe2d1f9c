// The chart page's share command before its dialog opens: the main window's picture taken
// (CaptureMainWindow) and written as a PNG (SaveShareImage) for a 1920 x 1080 window that paints
// a chart-like pattern, beside writing a blank PNG of the same size through CImage. Offscreen.
#include <benchmark/benchmark.h>

#include "bench/Reference.h"
#include "core/base/AppPath.h"
#include "platform/win/gdi/Image.h"
#include "platform/win/kernel/Path.h"
#include "platform/win/user/GuiApplication.h"
#include "shell/app/ShareImage.h"

#include <filesystem>
#include <string>
#include <system_error>

namespace
{

// Measures how long it takes to turn the main window's picture into a PNG file, against writing an
// equally large blank image. ShareBenchWindow puts up a visible window that draws itself on
// WM_PAINT, makes it the application's main window and points the program path at a temporary
// folder. CaptureMainWindow gets no window argument, so this setup must stand before the first
// run. Both bodies write a file and delete it again, and they share one success flag that is read
// after the runs.
constexpr int kShareBenchWidth = 1920;
constexpr int kShareBenchHeight = 1080;

// Dark background, a grid and a price line: what a chart page shows.
class CShareBenchWnd : public CWnd
{
protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message != WM_PAINT)
            return CWnd::WindowProc(message, wParam, lParam);
        CPaintDC dc(this);
        dc.FillSolidRect(0, 0, kShareBenchWidth, kShareBenchHeight, RGB(16, 18, 24));
        CPen grid(PS_SOLID, 1, RGB(60, 30, 30));
        CPen price(PS_SOLID, 1, RGB(230, 60, 50));
        CPen* pOld = dc.SelectObject(&grid);
        // Steps of 80 and 60 give 24 vertical lines (x = 0 to 1840) and 18 horizontal ones (y = 0
        // to 1020).
        for (int x = 0; x < kShareBenchWidth; x += 80)
        {
            dc.MoveTo(x, 0);
            dc.LineTo(x, kShareBenchHeight);
        }
        for (int y = 0; y < kShareBenchHeight; y += 60)
        {
            dc.MoveTo(0, y);
            dc.LineTo(kShareBenchWidth, y);
        }
        dc.SelectObject(&price);
        dc.MoveTo(0, kShareBenchHeight / 2);
        // The remainder lies in 0 to 300, so the line stays between y = 390 and 690 and comes out
        // the same at every paint. For x = 4, 31676 % 301 is 71 and y is 540 + 71 - 150 = 461.
        for (int x = 0; x < kShareBenchWidth; x += 4)
            dc.LineTo(x, kShareBenchHeight / 2 + ((x * 7919) % 301) - 150);
        // The pens are destroyed before dc, being declared after it, so neither may still be
        // selected when the function ends.
        dc.SelectObject(pOld);
        return 0;
    }
};

struct ShareBenchWindow
{
    ShareBenchWindow()
    {
        pelvar::EnsureGuiApplication();
        folder = std::filesystem::temp_directory_path() / "pelvar_share_bench";
        std::filesystem::create_directories(folder);
        pelvar::SetAppPathOverride((folder.string() + "/").c_str());
        // A popup without caption or border has a client area of the full 1920 x 1080, which the
        // pattern fills exactly.
        wnd.CreateEx(0, AfxRegisterWndClass(0), "main", WS_POPUP | WS_VISIBLE, 0, 0,
                     kShareBenchWidth, kShareBenchHeight, nullptr, 0);
        app.m_pMainWnd = &wnd;
        // The first paint and the events of window creation are dealt with here, so that they do
        // not fall into the measured runs.
        wnd.UpdateWindow();
        pelvar::ProcessPendingEvents();
    }
    ~ShareBenchWindow()
    {
        app.m_pMainWnd = nullptr;
        wnd.DestroyWindow();
        pelvar::SetAppPathOverride("");
        std::error_code ec;
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::filesystem::remove_all(folder, ec);
    }
    CWinApp app;
    CShareBenchWnd wnd;
    std::filesystem::path folder;
};

void BM_CaptureAndSaveMainWindow(benchmark::State& state)
{
    ShareBenchWindow window;
    CImage blank;
    blank.Create(kShareBenchWidth, kShareBenchHeight, 24);
    const std::string blankPath = (window.folder / "blank.png").string();
    bool bSaved = true;
    benchref::RunBeside(
        state,
        [&]
        {
            CShareImage image;
            CString strPath;
            // When the capture fails, && skips the save. A single failure leaves bSaved false for
            // the rest of the runs.
            bSaved &= CaptureMainWindow(image) && SaveShareImage(image, strPath);
            std::error_code ec;
            std::filesystem::remove(pelvar::NativePath(strPath), ec);
        },
        1.0,
        [&]
        {
            bSaved &= SUCCEEDED(blank.Save(blankPath.c_str()));
            std::error_code ec;
            std::filesystem::remove(blankPath, ec);
        },
        1.0);
    if (!bSaved)
        state.SkipWithError("a picture was not saved");
}

} // namespace

BENCHMARK(BM_CaptureAndSaveMainWindow)->UseManualTime()->Unit(benchmark::kMillisecond);
