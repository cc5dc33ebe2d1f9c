// The user's drawings on a chart: loading a record of 200 rectangles from the drawing store
// beside one read of the same file's bytes, painting them over a chart of 240 candles beside
// painting the bare chart in the same run, and one mouse move of a rectangle dragged through the
// drawing manager over a chart of 200 others beside the same move where it is alone; and one
// Fibonacci time cycle of a one-bar period painted across 5,000 bars beside one rectangle on
// the same chart; and hit-testing a mouse position against a record holding one object of each
// of the 58 saved classes beside hit-testing 58 rectangles.
#include "bench/Reference.h"
#include "drawing/BoxTool.h"
#include "drawing/DataDrawTool.h"
#include "drawing/DrawObjectList.h"
#include "drawing/DrawToolFactory.h"
#include "drawing/DrawToolManager.h"
#include "drawing/TimeTools.h"
#include "drawing/TriangleTool.h"
#include "ui/draw/MyMemDC.h"
#include "platform/win/gdi/Dc.h"
#include "platform/win/gdi/GdiObject.h"
#include "platform/win/user/GuiApplication.h"
#include "platform/win/user/WinUser.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace
{

// Times work on a user's drawings, each kind against a smaller reference in the same run. Two
// made-up panels supply the chart: they turn bars, times and prices into pixels and back, and the
// drawing tools are given one of them as their manager. Loading and plain painting share one
// record on disk, written on first use; dragging builds its objects through the drawing manager
// with mouse calls instead. Each benchmark checks its setup or result and reports an error when
// objects are missing, so a fast time cannot come from an empty list.
constexpr int kRectangles = 200;
constexpr int kBars = 240;
constexpr char kRecordName[] = "600000.3001";

// A chart of kBars made-up bars, 4 pixels each, over the price range 8 to 16.
class BenchPanel : public IDrawToolsPanel
{
public:
    void GetPlotRect(RECT& rect) override { rect = m_rcPlot; }
    // The plot is 400 pixels high for 8 units of price, 50 pixels a unit: y = 10 is 16.0, y = 210
    // is 12.0 and y = 410 is 8.0.
    double YToPrice(int y) override { return 16.0 - (y - m_rcPlot.top) * 8.0 / Height(); }
    int PriceToY(double dPrice) override
    {
        // Rounding to the nearest pixel, not cutting, lets a pixel turned into a price by YToPrice
        // come back as the same pixel. A price of 9.0 gives 10 + 350 = 360.
        return m_rcPlot.top + static_cast<int>(std::lround((16.0 - dPrice) * Height() / 8.0));
    }
    int XToBar(int x) override
    {
        // Pixels 41 to 44 belong to bar 0 and 45 starts bar 1. Positions outside the plot are
        // clamped to the first or last bar, so the result is always a valid index.
        const int nBar = static_cast<int>((x - m_rcPlot.left - 1) / 4.0);
        return nBar < 0 ? 0 : (nBar >= kBars ? kBars - 1 : nBar);
    }
    int BarToX(int nBar) override
    {
        // Returns the middle of the bar's four pixels: bar 0 is at 43, bar 239 at 999. XToBar
        // takes both back to the same bar.
        return m_rcPlot.left + 1 + static_cast<int>(4.0 * (nBar + 0.5));
    }
    int XToTime(int x) override { return BarTime(XToBar(x)); }
    int TimeToX(int nTime) override
    {
        // Bar times rise by one a bar.
        const int nBar = nTime - BarTime(0);
        // Unlike XToBar this does not clamp: a time outside 1000 to 1239 gives -1, which callers
        // must not take for a position.
        return nBar >= 0 && nBar < kBars ? BarToX(nBar) : -1;
    }
    double GetOpen(int nBar) override { return 12.0 + std::sin(nBar * 0.1) * 2; }
    double GetClose(int nBar) override { return 12.0 + std::sin(nBar * 0.1 + 0.05) * 2; }
    // Open and close of a bar differ by at most about 0.1, so 0.4 above and below the open always
    // encloses the body.
    double GetHigh(int nBar) override { return GetOpen(nBar) + 0.4; }
    double GetLow(int nBar) override { return GetOpen(nBar) - 0.4; }
    double GetVolume(int /*nBar*/) override { return 1000; }
    double GetBarWidth() override { return 4.0; }
    int GetGoodsId() override { return 600000; }
    void SetDragging(int /*nFlag*/) override {}
    CDC* GetChartDC() override { return nullptr; }
    // Both ends are inclusive. Only the lower bound of nFrom and the upper bound of nTo are
    // checked, not their order.
    bool IsBarRangeValid(int nFrom, int nTo) override { return nFrom >= 0 && nTo < kBars; }

    static int BarTime(int nBar) { return 1000 + nBar; }

    void PaintChart(CDC* pDC)
    {
        pDC->FillSolidRect(0, 0, 1000, 500, RGB(12, 14, 40));
        CPen penUp(PS_SOLID, 1, RGB(230, 40, 40));
        CPen penDown(PS_SOLID, 1, RGB(40, 200, 80));
        for (int i = 0; i < kBars; ++i)
        {
            const bool bUp = GetClose(i) >= GetOpen(i);
            const int x = BarToX(i);
            // The previous pen is put back after each wick, so neither local pen is still selected
            // when it is destroyed at the end of the method.
            const HGDIOBJ hOld = pDC->SelectObject((bUp ? penUp : penDown).GetSafeHandle());
            pDC->MoveTo(x, PriceToY(GetHigh(i)));
            pDC->LineTo(x, PriceToY(GetLow(i)));
            pDC->SelectObject(hOld);
            const int yTop = PriceToY(std::max(GetOpen(i), GetClose(i)));
            const int yBottom = PriceToY(std::min(GetOpen(i), GetClose(i)));
            // The body is three of the bar's four pixels wide, which leaves a gap to the next one.
            // A height of at least 1 keeps a bar visible when open and close fall on the same
            // pixel.
            pDC->FillSolidRect(x - 1, yTop, 3, std::max(1, yBottom - yTop),
                               bUp ? RGB(230, 40, 40) : RGB(40, 200, 80));
        }
    }

private:
    double Height() const { return m_rcPlot.bottom - m_rcPlot.top; }
    RECT m_rcPlot{40, 10, 40 + 4 * kBars + 2, 410};
};

// A user folder with one record of kRectangles rectangles.
struct DrawingFolder
{
    DrawingFolder()
    {
        // The process id keeps two runs at the same time from sharing a folder, which matters
        // because the destructor deletes it whole.
        folder = std::filesystem::temp_directory_path() /
                 ("pelvar-drawing-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        UserDataIdentity identity;
        identity.strUserId = "X_bench";
        identity.strFolder = (folder.string() + "\\").c_str();
        identity.bLocalOnly = TRUE;
        store = std::make_unique<CDataDrawTool>(identity);
        CDrawObjectList objects;
        for (int i = 0; i < kRectangles; ++i)
        {
            auto* pBox = new CBoxTool();
            // Each rectangle is 30 bars wide and starts at bar 199 at the latest, so it ends by
            // bar 229 of 240. The prices stay within 9.0 to 15.0, inside the chart's range. The
            // cycles of 13 and 11 vary the heights and sometimes put the first price on top: i = 0
            // gives 9.0 and 10.0, i = 12 gives 15.0 and 10.5.
            pBox->SetData(BenchPanel::BarTime(i % 200), 9.0 + (i % 13) * 0.5,
                          BenchPanel::BarTime(i % 200 + 30), 10.0 + (i % 11) * 0.5);
            objects.Add(pBox);
        }
        store->WriteRecord(kRecordName, &objects, objects.GetCount());
        // This path has to match where the store writes the record. If it does not, ReadBytes
        // returns 0 and the load benchmark reports an error.
        path = (folder / "DrawTool" / (std::string(kRecordName) + ".json")).string();
    }
    ~DrawingFolder()
    {
        // The store is released before its folder is removed. The error_code overload keeps a
        // failed removal from throwing out of the destructor.
        store.reset();
        std::error_code error;
        std::filesystem::remove_all(folder, error);
    }
    std::filesystem::path folder;
    std::unique_ptr<CDataDrawTool> store;
    std::string path;
};

DrawingFolder& GetDrawingFolder()
{
    // Built on the first call and kept until the program exits, so the load and paint benchmarks
    // use the same record and the folder is removed once.
    static DrawingFolder s_folder;
    return s_folder;
}

size_t ReadBytes(const std::string& path, std::vector<char>& bytes)
{
    FILE* pFile = std::fopen(path.c_str(), "rb");
    if (pFile == nullptr)
        return 0;
    // Reads at most 1 MB; a larger file would be counted only up to there. The caller passes the
    // same vector each time, so the buffer is allocated on the first read only.
    bytes.resize(1 << 20);
    const size_t n = std::fread(bytes.data(), 1, bytes.size(), pFile);
    std::fclose(pFile);
    return n;
}

void BM_LoadDrawingRecord(benchmark::State& state)
{
    DrawingFolder& folder = GetDrawingFolder();
    std::vector<char> bytes;
    bool bBad = false;
    benchref::RunBeside(
        state,
        [&]
        {
            CDrawObjectList objects;
            // The list travels through an INT_PTR parameter. The flag is only ever set, never
            // cleared, so one failed pass among many still fails the run.
            bBad |= !folder.store->EnumRecords(kRecordName, reinterpret_cast<INT_PTR>(&objects)) ||
                    objects.GetObjectCount() != kRectangles;
        },
        kRectangles, [&] { bBad |= ReadBytes(folder.path, bytes) == 0; }, kRectangles);
    if (bBad)
        state.SkipWithError("the record did not load");
    state.SetItemsProcessed(state.iterations() * kRectangles);
}
BENCHMARK(BM_LoadDrawingRecord)->Unit(benchmark::kMicrosecond)->UseManualTime();

void BM_PaintDrawingsOverAChart(benchmark::State& state)
{
    pelvar::EnsureGuiApplication();
    WNDCLASS wc{};
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = "PelvarDrawingBench";
    RegisterClass(&wc);
    const HWND hwnd = CreateWindowEx(0, "PelvarDrawingBench", "", WS_POPUP, 0, 0, 1000, 500,
                                     nullptr, nullptr, nullptr, nullptr);
    CDC dc;
    dc.Attach(GetDC(hwnd));
    // Declared before the list, so the panel the rectangles point to is destroyed after it.
    BenchPanel panel;
    CDrawObjectList objects;
    GetDrawingFolder().store->EnumRecords(kRecordName, reinterpret_cast<INT_PTR>(&objects));
    const std::vector<CBoxTool*> arrObjects = objects.GetObjects();
    for (CBoxTool* pObject : arrObjects)
        pObject->SetManager(&panel);
    benchref::RunBeside(
        state,
        [&]
        {
            // Both sides repaint the whole chart, so the difference between the two times is the
            // cost of the rectangles. The repaint also clears the rectangles of the pass before.
            panel.PaintChart(&dc);
            for (CBoxTool* pObject : arrObjects)
                pObject->Draw(&dc, FALSE);
        },
        1, [&] { panel.PaintChart(&dc); }, 1);
    if (arrObjects.size() != static_cast<size_t>(kRectangles))
        state.SkipWithError("the record did not load");
    ReleaseDC(hwnd, dc.Detach());
    DestroyWindow(hwnd);
}
BENCHMARK(BM_PaintDrawingsOverAChart)->Unit(benchmark::kMicrosecond)->UseManualTime();

// The bench chart as the drawing manager serves it: its window, and a live picture the previews
// are drawn on.
class BenchChart : public IDrawChartHost
{
public:
    explicit BenchChart(CWnd& wnd) : m_wnd(wnd) {}

    void GetPlotRect(RECT& rect) override { m_panel.GetPlotRect(rect); }
    double YToPrice(int y) override { return m_panel.YToPrice(y); }
    int PriceToY(double dPrice) override { return m_panel.PriceToY(dPrice); }
    int XToBar(int x) override { return m_panel.XToBar(x); }
    int BarToX(int nBar) override { return m_panel.BarToX(nBar); }
    int XToTime(int x) override { return m_panel.XToTime(x); }
    int TimeToX(int nTime) override { return m_panel.TimeToX(nTime); }
    double GetOpen(int nBar) override { return m_panel.GetOpen(nBar); }
    double GetClose(int nBar) override { return m_panel.GetClose(nBar); }
    double GetHigh(int nBar) override { return m_panel.GetHigh(nBar); }
    double GetLow(int nBar) override { return m_panel.GetLow(nBar); }
    double GetVolume(int nBar) override { return m_panel.GetVolume(nBar); }
    double GetBarWidth() override { return m_panel.GetBarWidth(); }
    int GetGoodsId() override { return 600000; }
    void SetDragging(int /*nFlag*/) override {}
    CDC* GetChartDC() override { return m_pLive; }
    bool IsBarRangeValid(int nFrom, int nTo) override
    {
        return m_panel.IsBarRangeValid(nFrom, nTo);
    }
    CWnd* GetChartWnd() override { return &m_wnd; }
    int GetDrawChartType() override { return 0; }
    bool IsMinuteStyleChart() override { return false; }
    int GetDrawDataType() override { return 3; }
    int GetDrawPeriod() override { return 1; }
    bool IsCrossHairShown() override { return false; }
    void RepaintChart() override {}
    void ReleasePaletteButtons() override {}

    BenchPanel m_panel;
    // Null until DragChart points it at its live picture, so GetChartDC has nothing to offer
    // before then. The picture is not owned here.
    CDC* m_pLive = nullptr;

private:
    CWnd& m_wnd;
};

// A chart with a manager of its own holding nOthers rectangles and the one to drag on top,
// its clean picture (bars and objects) painted once as the chart keeps it.
struct DragChart
{
    // The manager takes the address of chart, so chart must stay declared ahead of it. The other
    // rectangles are drawn first and the one to drag last, which puts it on top; only then is the
    // clean picture painted.
    DragChart(CWnd& wnd, CDC& dcWindow, int nOthers)
        : chart(wnd), manager(&chart), picture(CRect(0, 0, 1000, 500), &dcWindow),
          live(CRect(0, 0, 1000, 500), &dcWindow)
    {
        // Has to come before the first Draw, so that the chart already offers a DC when the
        // manager gets its first mouse call.
        chart.m_pLive = &live;
        // Spreads the rectangles over the plot without random numbers: i = 10 starts at (430,
        // 270). The farthest corner possible is (899, 369), still inside the plot.
        for (int i = 0; i < nOthers; ++i)
            Draw(POINT{60 + (i * 37) % 800, 40 + (i * 53) % 300}, 40, 30);
        // Covers (400, 150) to (520, 250). Press relies on these numbers, so change both together.
        Draw(POINT{400, 150}, 120, 100);
        chart.m_panel.PaintChart(&picture);
        manager.Paint(&picture, &chart, 0);
        manager.CancelDrawing(&chart);
    }
    void Draw(POINT pt, int cx, int cy)
    {
        // One pass through command, press, move, preview and release is expected to add one
        // object; BM_DragAmong200Objects checks the total.
        manager.Command(&chart, 34959);
        manager.OnLButtonDown(pt, &chart);
        manager.OnMouseMove(POINT{pt.x + cx, pt.y + cy}, &chart);
        manager.Paint(&live, &chart, 1);
        manager.OnLButtonUp(&chart);
    }
    // The press on the dragged rectangle's edge that starts its move.
    bool Press()
    {
        // The point is the middle of the top edge, 400 + 120 / 2. The result is false when nothing
        // got selected, which means no drag has begun.
        manager.OnLButtonDown(POINT{460, 150}, &chart);
        return manager.GetSelected() != nullptr;
    }
    // One move as the K-line block handles it: the clean picture, the move, the preview.
    void Move(int nStep)
    {
        // Copying the clean picture over the live one erases the preview of the move before;
        // without it the previews would pile up.
        live.BitBlt(0, 0, 1000, 500, &picture, 0, 0, SRCCOPY);
        // The mouse strays at most 39 pixels right and 24 down from the press, so the rectangle
        // stays inside the plot. Step 41 goes to (461, 166), and the path repeats after 200 steps.
        manager.OnMouseMove(POINT{460 + nStep % 40, 150 + nStep % 25}, &chart);
        manager.Paint(&live, &chart, 1);
    }

    BenchChart chart;
    CDrawToolManager manager;
    CMyMemDC picture;
    CMyMemDC live;
};

void BM_DragAmong200Objects(benchmark::State& state)
{
    pelvar::EnsureGuiApplication();
    CWnd wnd;
    wnd.CreateEx(0, AfxRegisterWndClass(0), "", WS_POPUP, 0, 0, 1000, 500, nullptr, nullptr);
    CClientDC dcWindow(&wnd);
    {
        // The inner block destroys both charts with their managers and pictures before the window
        // they were made for.
        DragChart crowded(wnd, dcWindow, kRectangles);
        DragChart alone(wnd, dcWindow, 0);
        // This also starts the drags: the two Press calls run only if both counts are right, and
        // the button then stays down through the whole measurement.
        const bool bReady = crowded.manager.GetObjects().GetObjectCount() == kRectangles + 1 &&
                            alone.manager.GetObjects().GetObjectCount() == 1 && crowded.Press() &&
                            alone.Press();
        int nStep = 0;
        // Only the first side advances the step, so the lone rectangle repeats the move the
        // crowded chart has just made.
        benchref::RunBeside(
            state, [&] { crowded.Move(++nStep); }, 1, [&] { alone.Move(nStep); }, 1);
        crowded.manager.OnLButtonUp(&crowded.chart);
        alone.manager.OnLButtonUp(&alone.chart);
        if (!bReady)
            state.SkipWithError("the rectangles were not drawn or the drag did not start");
    }
    wnd.DestroyWindow();
}
BENCHMARK(BM_DragAmong200Objects)->Unit(benchmark::kMicrosecond)->UseManualTime();

// 5,000 bars in a plot 1,000 pixels wide: five bars to a pixel.
class LongBenchPanel : public IDrawToolsPanel
{
public:
    static constexpr int kLongBars = 5000;

    void GetPlotRect(RECT& rect) override { rect = m_rcPlot; }
    double YToPrice(int y) override { return 16.0 - (y - m_rcPlot.top) * 8.0 / 400.0; }
    int PriceToY(double dPrice) override
    {
        return m_rcPlot.top + static_cast<int>(std::lround((16.0 - dPrice) * 400.0 / 8.0));
    }
    int XToBar(int x) override
    {
        // A bar is 0.2 pixels wide, so a mouse position reaches only about every fifth bar: x = 41
        // gives bar 0 and x = 42 gives bar 5.
        const int nBar = static_cast<int>((x - m_rcPlot.left - 1) / GetBarWidth());
        return nBar < 0 ? 0 : (nBar >= kLongBars ? kLongBars - 1 : nBar);
    }
    int BarToX(int nBar) override
    {
        // Bars 0 to 4 all land on x = 41 and bar 5 on 42, so going to pixels and back does not
        // return the same bar here.
        return m_rcPlot.left + 1 + static_cast<int>(GetBarWidth() * (nBar + 0.5));
    }
    int XToTime(int x) override { return 1000 + XToBar(x); }
    int TimeToX(int nTime) override
    {
        const int nBar = nTime - 1000;
        return nBar >= 0 && nBar < kLongBars ? BarToX(nBar) : -1;
    }
    double GetOpen(int nBar) override { return 12.0 + std::sin(nBar * 0.01) * 2; }
    double GetClose(int nBar) override { return GetOpen(nBar) + 0.1; }
    double GetHigh(int nBar) override { return GetOpen(nBar) + 0.4; }
    double GetLow(int nBar) override { return GetOpen(nBar) - 0.4; }
    double GetVolume(int /*nBar*/) override { return 1000; }
    double GetBarWidth() override { return 1000.0 / kLongBars; }
    int GetGoodsId() override { return 600000; }
    void SetDragging(int /*nFlag*/) override {}
    CDC* GetChartDC() override { return nullptr; }
    bool IsBarRangeValid(int nFrom, int nTo) override { return nFrom >= 0 && nTo < kLongBars; }

private:
    RECT m_rcPlot{40, 10, 1040, 410};
};

void BM_PaintTimeCycleAcross5000Bars(benchmark::State& state)
{
    pelvar::EnsureGuiApplication();
    CWnd wnd;
    wnd.CreateEx(0, AfxRegisterWndClass(0), "", WS_POPUP, 0, 0, 1100, 500, nullptr, nullptr);
    {
        CClientDC dc(&wnd);
        LongBenchPanel panel;
        // A period of one bar from the first: no drag can measure it at five bars a pixel, so it
        // comes saved.
        json::Object object;
        json::Reader::Read(object, "{\"dt\":\"F_SJZQTool\",\"ver\":4,\"l\":1000,\"r\":1001,"
                                   "\"t\":12.000,\"b\":12.000,\"sv\":1,\"prd\":1}");
        CF_SJZQTool cycle;
        cycle.ReadJson(&object);
        cycle.SetManager(&panel);
        CBoxTool box;
        box.SetManager(&panel);
        // Spans the chart from the first bar's time to the last's, 1000 + 4999, and from y = 160
        // to y = 260.
        box.SetData(1000, 13.0, 5999, 11.0);
        // An untimed first draw, so that the period and positions checked next are those of a
        // drawn cycle.
        cycle.Draw(&dc, FALSE);
        const bool bDrawn = cycle.GetPeriod() == 1 && cycle.GetPositions().size() == 3;
        benchref::RunBeside(
            state, [&] { cycle.Draw(&dc, FALSE); }, 1, [&] { box.Draw(&dc, FALSE); }, 1);
        if (!bDrawn)
            state.SkipWithError("the time cycle did not draw its three cycles");
    }
    wnd.DestroyWindow();
}
BENCHMARK(BM_PaintTimeCycleAcross5000Bars)->Unit(benchmark::kMicrosecond)->UseManualTime();

// One object of each class in a cell of a 10 x 6 grid over the bench chart, drawn once so that
// their figures are recorded, or the same number of rectangles in the same cells.
std::vector<std::unique_ptr<CBoxTool>> MakeHitObjects(IDrawToolsPanel& panel, CDC& dc,
                                                      bool bRectangles)
{
    std::vector<std::unique_ptr<CBoxTool>> objects;
    int k = 0;
    for (const char* pszName : GetDrawToolClassNames())
    {
        // In rectangle mode the names serve only as a count. A name the factory cannot make is
        // skipped without using up a cell, and the caller then notices the differing sizes.
        std::unique_ptr<CBoxTool> pObject(bRectangles ? new CBoxTool()
                                                      : MakeToolByClassName(pszName));
        if (pObject == nullptr)
            continue;
        pObject->SetManager(&panel);
        // Cells are 96 by 66 pixels, ten to a row. Object 57 sits in column 7 of row 5, at (712,
        // 340), and its lowest point, at most 60 below, is still inside the plot.
        const int x0 = 40 + (k % 10) * 96;
        const int y0 = 10 + (k / 10) * 66;
        // CTriangleTool and classes derived from it get their points as line items: a base line
        // and a second one beside it. The others take two corner points through Move.
        if (auto* pSteps = dynamic_cast<CTriangleTool*>(pObject.get()))
        {
            pSteps->Items().resize(2);
            // The references stay valid because the vector is not resized again after this.
            CLineItem& base = pSteps->Items()[0];
            base.x1 = x0 + 10;
            base.y1 = y0 + 50;
            base.x2 = x0 + 60;
            base.y2 = y0 + 15;
            CLineItem& third = pSteps->Items()[1];
            third.x1 = x0 + 70;
            third.y1 = y0 + 60;
            third.x2 = x0 + 85;
            third.y2 = y0 + 45;
        }
        else
        {
            pObject->Move(x0 + 10, y0 + 50, 1, 0, 0, 0, 0, 0, 0);
            pObject->Move(x0 + 70, y0 + 15, 2, 0, 0, 0, 0, 0, 0);
        }
        // The points above are pixels, so the conversion runs once they are set, and the panel
        // must already be in place for it.
        pObject->ScreenToData(0);
        pObject->Draw(&dc, FALSE);
        objects.push_back(std::move(pObject));
        ++k;
    }
    return objects;
}

void BM_HitTestAllClasses(benchmark::State& state)
{
    pelvar::EnsureGuiApplication();
    CWnd wnd;
    wnd.CreateEx(0, AfxRegisterWndClass(0), "", WS_POPUP, 0, 0, 1000, 500, nullptr, nullptr);
    {
        CClientDC dc(&wnd);
        // Declared ahead of both object lists, which keep pointers to it, so it is destroyed after
        // them.
        BenchPanel panel;
        const auto classes = MakeHitObjects(panel, dc, false);
        const auto rectangles = MakeHitObjects(panel, dc, true);
        // The mouse sweeps the plot in a fixed walk of 64 positions.
        int nStep = 0;
        int nHits = 0;
        auto hitAll = [&](const std::vector<std::unique_ptr<CBoxTool>>& objects)
        {
            // Positions stay within x 45 to 994 and y 15 to 404, inside the plot; step 1 is (142,
            // 76).
            const int x = 45 + (nStep * 97) % 950;
            const int y = 15 + (nStep * 61) % 390;
            for (const auto& pObject : objects)
                nHits += pObject->HitTest(x, y) != 0 ? 1 : 0;
        };
        benchref::RunBeside(
            state,
            [&]
            {
                // Advanced on this side only, so the rectangles are tested at the position the
                // classes were last tested at.
                ++nStep;
                hitAll(classes);
            },
            1, [&] { hitAll(rectangles); }, 1);
        // Using the hit count keeps the compiler from dropping the tests as work without effect.
        benchmark::DoNotOptimize(nHits);
        if (classes.size() != 58 || rectangles.size() != classes.size())
            state.SkipWithError("the factory did not make every class");
        state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(classes.size()));
    }
    wnd.DestroyWindow();
}
BENCHMARK(BM_HitTestAllClasses)->Unit(benchmark::kMicrosecond)->UseManualTime();

} // namespace
