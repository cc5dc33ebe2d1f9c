/*
 * Turns real bars of a generated market into a chart with known pixel geometry, so tests can
 * press, drag and compare at exact points. The panel picks its bars and price range once, when it
 * is built, and from then on maps between pixels, bars, dates and prices. The fixture loads a
 * temporary skin, opens a popup window, starts recording on it and gives its DC to the panel, so
 * whatever draws through the panel's DC can be read back with Take. Tear-down undoes these steps
 * and restores the earlier skin.
 */
#pragma once
// The drawing tests' chart: a panel over the day bars of one goods of the synthetic market,
// laid out as the K-line lays them out (bar centres, a linear value axis over the shown bars),
// painted as plain candles on a window the tests record or grab. Beside it a skin whose drawing
// colours all differ.
#include "drawing/DrawToolsPanel.h"
#include "platform/win/gdi/Dc.h"
#include "platform/win/gdi/GdiObject.h"
#include "platform/win/mfc/AfxWin.h"
#include "platform/win/user/GuiApplication.h"
#include "platform/win/user/GuiTesting.h"
#include "platform/wqframe/ResourceManager.h"
#include "testkit/Market.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace drawingtest
{

// These four repeat the values that SetUp writes into skin.ini. Change both places together, or
// colour checks compare against the wrong skin.
const COLORREF kPicTool = RGB(250, 200, 20);
const COLORREF kBackground = RGB(12, 14, 40);
const COLORREF kColorEx18 = RGB(230, 235, 240);
const COLORREF kColorEx19 = RGB(60, 90, 200);

// With the default plot of 400 by 300 pixels and bars 8 wide, 50 bars are shown. Bar indexes count
// from the start of the whole history, not from the first shown bar.
class CTestDrawPanel : public IDrawToolsPanel
{
public:
    // The goods' day bars up to the trading date; first shown bar and bar width as given.
    CTestDrawPanel(int nFirstShown = 0, double dBarWidth = 8.0)
        : m_nFirstShown(nFirstShown), m_dBarWidth(dBarWidth)
    {
        // Being static, the market is generated once per process and shared by all panels, which
        // copy out only their own bars.
        static const testkit::Market market(108, 20261211);
        // The first A share with a long history.
        for (const testkit::MarketGoods& goods : market.Goods())
            if (goods.cls == testkit::GoodsClass::AShare && !goods.suspended)
            {
                // Each candidate overwrites the one before, so if no share has more than 100 bars
                // the last one tried stays.
                m_bars = market.DayBars(goods.id);
                if (m_bars.size() > 100)
                    break;
            }
        m_nEnd = static_cast<int>(m_bars.size());
        // The limits start reversed so that the first shown bar replaces both. ShownBars already
        // works here because m_rcPlot has its initial value before the constructor body runs.
        m_dMin = 1e9;
        m_dMax = -1e9;
        for (int i = m_nFirstShown; i < m_nEnd && i < m_nFirstShown + ShownBars(); ++i)
        {
            m_dMin = std::min(m_dMin, m_bars[i].low / 1000.0);
            m_dMax = std::max(m_dMax, m_bars[i].high / 1000.0);
        }
    }

    // Only the rectangle changes. The value axis keeps the range found for the first plot until
    // SetAxis is called.
    void SetPlot(const RECT& rect) { m_rcPlot = rect; }
    void SetAxis(double dMin, double dMax)
    {
        m_dMin = dMin;
        m_dMax = dMax;
    }
    void SetChartDC(CDC* pDC) { m_pDC = pDC; }
    int ShownBars() const
    {
        return static_cast<int>((m_rcPlot.right - m_rcPlot.left) / m_dBarWidth);
    }
    int GetDragging() const { return m_nDragging; }
    int GetBarCount() const { return m_nEnd; }
    int BarTime(int nBar) const { return static_cast<int>(m_bars[nBar].date); }

    void GetPlotRect(RECT& rect) override { rect = m_rcPlot; }
    double YToPrice(int y) override
    {
        if (::IsRectEmpty(&m_rcPlot))
            return -1.0;
        // Linear from m_dMax at the top to m_dMin at the bottom: with the default plot, y = 20
        // gives the maximum, y = 170 the middle and y = 320 the minimum.
        return m_dMax - (y - m_rcPlot.top) * (m_dMax - m_dMin) / Height();
    }
    int PriceToY(double dPrice) override
    {
        if (::IsRectEmpty(&m_rcPlot))
            return 0;
        return m_rcPlot.top +
               static_cast<int>(std::lround((m_dMax - dPrice) * Height() / (m_dMax - m_dMin)));
    }
    int XToBar(int x) override
    {
        // The first bar starts one pixel inside the plot. By default x = 100 gives (100 - 40 - 1)
        // / 8 = 7.375, so bar 7, whose centre BarToX puts at 41 + 8 * 7.5 = 101.
        const int nBar = static_cast<int>((x - m_rcPlot.left - 1) / m_dBarWidth + m_nFirstShown);
        return std::clamp(nBar, 0, m_nEnd - 1);
    }
    int BarToX(int nBar) override
    {
        return m_rcPlot.left + 1 + static_cast<int>(m_dBarWidth * (nBar - m_nFirstShown + 0.5));
    }
    // The empty case is caught first because the clamp in XToBar needs at least one bar.
    int XToTime(int x) override { return m_nEnd == 0 ? 0 : BarTime(XToBar(x)); }
    int TimeToX(int nTime) override
    {
        // Takes the first bar on or after the date, so a day without a bar lands on the next one.
        // A date past the last bar gives -1. The bars must be in rising date order.
        for (int i = 0; i < m_nEnd; ++i)
            if (BarTime(i) >= nTime)
                return BarToX(i);
        return -1;
    }
    double GetOpen(int nBar) override { return InRange(nBar) ? m_bars[nBar].open / 1000.0 : 0; }
    double GetClose(int nBar) override { return InRange(nBar) ? m_bars[nBar].close / 1000.0 : 0; }
    double GetHigh(int nBar) override { return InRange(nBar) ? m_bars[nBar].high / 1000.0 : 0; }
    double GetLow(int nBar) override { return InRange(nBar) ? m_bars[nBar].low / 1000.0 : 0; }
    double GetVolume(int nBar) override
    {
        return InRange(nBar) ? static_cast<double>(m_bars[nBar].volume) : 0;
    }
    double GetBarWidth() override { return m_dBarWidth; }
    int GetGoodsId() override { return 600000; }
    void SetDragging(int nFlag) override { m_nDragging = nFlag; }
    CDC* GetChartDC() override { return m_pDC; }
    bool IsBarRangeValid(int nFrom, int nTo) override
    {
        // Both ends are inclusive, so nTo may be at most m_nEnd - 1.
        return m_nEnd > 0 && nFrom >= 0 && nTo < m_nEnd;
    }

    // The bare chart: the skin's background and one candle a shown bar.
    void PaintChart(CDC* pDC)
    {
        pDC->FillSolidRect(0, 0, 4000, 4000,
                           CResourceManager::getInstance()->GetAppColor("background"));
        const COLORREF clrUp = RGB(230, 40, 40);
        const COLORREF clrDown = RGB(40, 200, 80);
        for (int i = m_nFirstShown; i < m_nEnd && i < m_nFirstShown + ShownBars(); ++i)
        {
            const double dOpen = GetOpen(i);
            const double dClose = GetClose(i);
            const COLORREF clr = dClose >= dOpen ? clrUp : clrDown;
            const int x = BarToX(i);
            CPen pen(PS_SOLID, 1, clr);
            const HGDIOBJ hOld = pDC->SelectObject(pen.GetSafeHandle());
            pDC->MoveTo(x, PriceToY(GetHigh(i)));
            pDC->LineTo(x, PriceToY(GetLow(i)));
            // The pen is deselected before it goes out of scope, since GDI does not delete an
            // object still selected into a DC.
            pDC->SelectObject(hOld);
            const int yTop = PriceToY(std::max(dOpen, dClose));
            const int yBottom = PriceToY(std::min(dOpen, dClose));
            // At width 8 the half is 3 and the body 7 pixels, which leaves a gap of one. An
            // unchanged day still gets a body one pixel high.
            const int nHalf = std::max(1, static_cast<int>(m_dBarWidth / 2) - 1);
            pDC->FillSolidRect(x - nHalf, yTop, 2 * nHalf + 1, std::max(1, yBottom - yTop), clr);
        }
    }

private:
    double Height() const { return m_rcPlot.bottom - m_rcPlot.top; }
    bool InRange(int nBar) const { return nBar >= 0 && nBar < m_nEnd; }

    std::vector<testkit::DayBar> m_bars;
    int m_nEnd = 0;
    int m_nFirstShown;
    double m_dBarWidth;
    RECT m_rcPlot{40, 20, 440, 320};
    double m_dMin;
    double m_dMax;
    CDC* m_pDC = nullptr;
    int m_nDragging = 0;
};

// The test chart's window: it keeps the wParam of every end notice of the text editor.
class CTestChartWnd : public CWnd
{
public:
    std::vector<WPARAM> m_arrNotices;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // The notice stops here and nothing acts on it, so a test that needs the edit finished
        // must do that itself.
        if (message == 34151)
        {
            m_arrNotices.push_back(wParam);
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

// A skin of distinct drawing colours, and a window whose DC calls are recorded.
class DrawingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        testsupport::WriteFileBytes(m_skin.path() / "blue" / "skin.ini",
                                    "[Color]\r\n"
                                    "pic_tool=250 200 20\r\n"
                                    "background=12 14 40\r\n"
                                    "color_ex18=230 235 240\r\n"
                                    "color_ex19=60 90 200\r\n"
                                    "[Font]\r\n"
                                    "smallint=宋体,10,400\r\n");
        CResourceManager* pSkin = CResourceManager::getInstance();
        // The old path and template are read before they are replaced, because TearDown puts them
        // back.
        m_strOldPath = pSkin->GetResourcePath();
        m_strOldTemplate = pSkin->GetTemplateName();
        pSkin->SetResourcePath(m_skin.str().c_str());
        ASSERT_TRUE(pSkin->ChangeTemplate("blue"));
        ASSERT_TRUE(m_wnd.CreateEx(0, AfxRegisterWndClass(0), "", WS_POPUP, 0, 0, 480, 340, nullptr,
                                   nullptr));
        pelvar::StartDrawRecording(m_wnd.m_hWnd);
        m_dc.Attach(::GetDC(m_wnd.m_hWnd));
        m_panel.SetChartDC(&m_dc);
    }
    // The DC is detached and released while the window still exists, so m_dc no longer owns a
    // handle when it is destroyed.
    void TearDown() override
    {
        ::ReleaseDC(m_wnd.m_hWnd, m_dc.Detach());
        pelvar::StopDrawRecording(m_wnd.m_hWnd);
        m_wnd.DestroyWindow();
        CResourceManager* pSkin = CResourceManager::getInstance();
        pSkin->SetResourcePath(m_strOldPath);
        pSkin->ChangeTemplate(m_strOldTemplate);
    }

    // Returns the recorded calls of one kind in the order they were made, and leaves the other
    // kinds out.
    std::vector<pelvar::DrawCall> Take(const std::string& op)
    {
        std::vector<pelvar::DrawCall> out;
        for (const pelvar::DrawCall& c : pelvar::TakeDrawRecording(m_wnd.m_hWnd))
            if (c.op == op)
                out.push_back(c);
        return out;
    }

    testsupport::TempDir m_skin;
    CString m_strOldPath;
    CString m_strOldTemplate;
    CTestChartWnd m_wnd;
    CDC m_dc;
    CTestDrawPanel m_panel;
};

} // namespace drawingtest
