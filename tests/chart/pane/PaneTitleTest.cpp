// The pane's title line and legend (checked in the recorded text calls: pieces, colours and
// places), the period captions, the cross-hair lines and value label (in pixels and recorded
// boxes), the signature indicator's tip and the date row.
#include "chart/blocks/BlockChart.h"
#include "chart/indicators/MLXSignal.h"
#include "chart/overlays/OverlayItem.h"
#include "chart/overlays/OverlayMine.h"
#include "chart/pane/ChartDateRow.h"
#include "chart/pane/ChartPane.h"
#include "core/base/ShellServices.h"
#include "core/base/SystemInfo.h"
#include "core/goods/Goods.h"
#include "core/goods/GoodsTable.h"
#include "core/series/DayData.h"
#include "platform/tavix/QNIndBase.h"
#include "platform/win/user/GuiTesting.h"
#include "platform/win/gdi/Image.h"
#include "platform/wqframe/ResourceManager.h"
#include "tests/chart/ChartTestSupport.h"
#include "tests/support/ProgramSkin.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace panetitletest
{

class TitleChart : public CBlockChart
{
public:
    BOOL IsMinuteChart() const override { return m_bMinute; }
    void OnValueDataChanged(DWORD) override {}
    void OnDataUpdate(CData*) override {}
    void OnDataDelete(CData*) override {}
    // The block's place on its page, without a window.
    void Place(const CRect& rc) { m_rect = rc; }

    BOOL m_bMinute = FALSE;
};

// One piece of text drawn: its text, colour and rectangle (TextOut: its point as the corner).
struct Piece
{
    std::string text;
    COLORREF clr;
    RECT rc;
};

constexpr int kPaneW = 400;
constexpr int kPaneH = 120;
constexpr COLORREF kBack = RGB(1, 2, 3);

// A line of the engine's shape with the value function from nFirst on.
CQNExp Line(const char* pszName, const std::function<double(int)>& value, int nBars, int nFirst = 0,
            short nPrecis = 2)
{
    CQNExp line;
    line.SetName(pszName);
    line.m_nDrawType = 1;
    line.m_nPrecis = nPrecis;
    line.Alloc(nBars + 100);
    for (int i = nFirst; i < nBars; ++i)
        line.m_pData[i] = value(i);
    line.m_nFirst = nFirst;
    line.m_nLast = nBars - 1;
    line.m_nCount = nBars;
    line.m_bCalc = TRUE;
    return line;
}

class PaneTitleTest : public charttest::LibraryFixture
{
protected:
    PaneTitleTest()
    {
        pelvar::EnsureGuiApplication();
        m_skin.Select(PELVAR_PROGRAM_DIR "Skin/", "blue");
        LoadSkinColors();
        LoadSkinFonts();
        WNDCLASS wc{};
        wc.lpfnWndProc = ::DefWindowProc;
        wc.lpszClassName = "PelvarPaneTitleTest";
        ::RegisterClass(&wc);
        m_hWnd = ::CreateWindowEx(0, "PelvarPaneTitleTest", "", WS_POPUP, 0, 0, kPaneW + 40,
                                  kPaneH + 40, nullptr, nullptr, nullptr, nullptr);
        EXPECT_NE(nullptr, m_hWnd);
        pelvar::StartDrawRecording(m_hWnd);
        m_dc.Attach(::GetDC(m_hWnd));
        GetGoodsTable()->GetGoods(600000, TRUE);
        m_chart.m_dwGoodsID = 600000;
    }
    ~PaneTitleTest() override
    {
        SetCustomDayCount(0);
        SetCustomMinutePeriod(0);
        ::ReleaseDC(m_hWnd, m_dc.Detach());
        pelvar::StopDrawRecording(m_hWnd);
        ::DestroyWindow(m_hWnd);
        m_skin.Restore();
        LoadSkinColors();
        LoadSkinFonts();
    }

    static COLORREF Skin(const char* pszKey)
    {
        return CResourceManager::getInstance()->GetAppColor(pszKey) & 0xFFFFFF;
    }

    // Twenty day bars (or minute bars on a minute chart) and one pane over (0, 0) - (400, 120)
    // with a 75-pixel label column on the left and 50 on the right.
    CChartPane* Setup(bool bPricePane, short nDataType = 4)
    {
        m_chart.m_nDataType = nDataType;
        m_chart.m_nPeriod = nDataType == 4 ? 1 : 0;
        m_chart.m_bMinute = nDataType == 2;
        m_chart.AllocBars(20);
        for (int i = 0; i < 20; ++i)
        {
            if (nDataType == 2)
            {
                MinuteBar bar{};
                bar.dwTime = 2401020930u + static_cast<MINUTEKEY>(i);
                bar.dPrice = bar.dAverage = 10;
                chartbars::WriteMinuteBar(m_chart.GetBars(), i, bar);
                continue;
            }
            DayBar bar{};
            bar.dwTime = 20240102u + static_cast<uint32_t>(i);
            bar.dOpen = bar.dClose = 50;
            bar.dHigh = 60;
            bar.dLow = 40;
            bar.dVolume = 100;
            chartbars::WriteDayBar(m_chart.GetBars(), i, bar);
        }
        m_chart.m_rcChart.SetRect(0, 0, kPaneW, kPaneH);
        m_chart.m_nBarsShown = 20;
        if (!bPricePane)
            m_chart.AddPane(TRUE, m_chart.m_bMinute); // the price pane comes first
        CChartPane* pPane = m_chart.AddPane(bPricePane ? TRUE : FALSE, FALSE);
        pPane->m_bMinute = 0; // never the minute chart's lower pane here
        pPane->SetLabelWidths(75, 50);
        pPane->SetRect(0, 0, kPaneW, kPaneH);
        pPane->m_axePrice.m_dMax = 100;
        pPane->m_axePrice.m_dMin = 0;
        return pPane;
    }
    // An indicator made by hand, owned by the pane.
    static CQNIndBase& Give(CChartPane& pane, const char* pszName, const char* pszExp,
                            const char* pszParams)
    {
        delete pane.m_pInd;
        CQNIndBase* pInd = new CQNIndBase;
        pInd->m_strName = pszName;
        pInd->m_strExp = pszExp;
        pInd->m_bPrecis = TRUE;
        CString strError;
        int nPos = 0, nLen = 0;
        if (*pszParams)
        {
            EXPECT_TRUE(pInd->Str2Param(pszParams, strError, nPos, nLen)) << strError;
        }
        pane.m_pInd = pInd;
        pane.m_strIndName = pszName;
        return *pInd;
    }

    std::vector<Piece> Title(CChartPane* pPane, int nBar)
    {
        pelvar::TakeDrawRecording(m_hWnd);
        CChartPane::DrawTitle(pPane, &m_dc, nBar);
        std::vector<Piece> pieces;
        for (const pelvar::DrawCall& c : pelvar::TakeDrawRecording(m_hWnd))
            if (c.op == "DrawText" || c.op == "TextOut")
                pieces.push_back(Piece{c.text, c.color, c.rect});
        return pieces;
    }
    static std::string Joined(const std::vector<Piece>& pieces)
    {
        std::string s;
        for (const Piece& p : pieces)
            s += p.text;
        return s;
    }
    static const Piece* Find(const std::vector<Piece>& pieces, const std::string& text)
    {
        for (const Piece& p : pieces)
            if (p.text == text)
                return &p;
        return nullptr;
    }

    testsupport::ProgramSkin m_skin;
    HWND m_hWnd = nullptr;
    CDC m_dc;
    TitleChart m_chart;
};

TEST_F(PaneTitleTest, LegendShowsNameParametersAndValuesWithArrows)
{
    CChartPane* pPane = Setup(false);
    CQNIndBase& ind = Give(*pPane, "TRI", "TRI", "P1,1,100,5;P2,1,100,10;P3,1,100,20");
    // A rises to the last bar, B falls, C stays.
    ind.m_aExp.Add(Line(
        "A", [](int i) { return 10 + i * 0.5; }, 20));
    ind.m_aExp.Add(Line(
        "B", [](int i) { return 30 - i * 0.25; }, 20));
    ind.m_aExp.Add(Line(
        "C", [](int) { return 7.125; }, 20, 0, 1));
    ind.m_aExp[2].m_bColor = TRUE;
    ind.m_aExp[2].m_crColor = RGB(9, 99, 199);

    // Without cross-hair (bar -1) the last valid bar's values.
    const std::vector<Piece> pieces = Title(pPane, -1);
    EXPECT_EQ(" TRI (5,10,20)  A=19.50↑,B=25.25↓,C=7.1", Joined(pieces));
    const COLORREF text = Skin("pic_text");
    ASSERT_NE(nullptr, Find(pieces, " TRI "));
    EXPECT_EQ(text, Find(pieces, " TRI ")->clr);
    EXPECT_EQ(2, Find(pieces, " TRI ")->rc.left); // the title starts 2 pixels in
    // Parameters and values in their lines' colours; a separator in the colour before it.
    EXPECT_EQ(GetIndicatorLineColor(0), Find(pieces, "5")->clr);
    // Parameters of an indicator other than MA or VOL all take colour entry 0 of their line.
    EXPECT_EQ(GetIndicatorLineColor(0), Find(pieces, "10")->clr);
    EXPECT_EQ(RGB(9, 99, 199), Find(pieces, "20")->clr);
    EXPECT_EQ(GetIndicatorLineColor(1), Find(pieces, "B=25.25")->clr);
    EXPECT_EQ(GetIndicatorLineColor(0), Find(pieces, "A=19.50")->clr);
    EXPECT_EQ(Skin("chart_rise"), Find(pieces, "↑")->clr);
    EXPECT_EQ(Skin("chart_fall"), Find(pieces, "↓")->clr);
    EXPECT_EQ(RGB(9, 99, 199), Find(pieces, "C=7.1")->clr);
    // Every piece ends at the strip's right end: 24 pixels short of an indicator pane's edge.
    for (const Piece& p : pieces)
        EXPECT_LE(p.rc.right, kPaneW - 24) << p.text;

    // At bar 0 nothing came before: values, no arrows.
    EXPECT_EQ(" TRI (5,10,20)  A=10.00,B=30.00,C=7.1", Joined(Title(pPane, 0)));
    // A bar outside the valid range: the caption only.
    EXPECT_EQ(" TRI (5,10,20)  ", Joined(Title(pPane, 25)));
    m_chart.m_nValidBegin = 5;
    EXPECT_EQ(" TRI (5,10,20)  ", Joined(Title(pPane, 3)));
    m_chart.m_nValidBegin = 0;
    // An indicator without lines or parameters: its name alone.
    ind.m_aExp.RemoveAll();
    ind.m_aParam.RemoveAll();
    EXPECT_EQ(" TRI ", Joined(Title(pPane, -1)));
}

TEST_F(PaneTitleTest, ParametersOfZeroOrBelowAreLeftOutWithTheirComma)
{
    CChartPane* pPane = Setup(false);
    CQNIndBase& ind = Give(*pPane, "P", "P", "P1,1,100,5;P2,1,100,10;P3,1,100,20;P4,1,100,3");
    ind.m_aParam[0].SetValue(0);
    ind.m_aParam[2].SetValue(-4);
    EXPECT_EQ(" P (10,3)  ", Joined(Title(pPane, -1)));
    ind.m_aParam[1].SetValue(0);
    ind.m_aParam[3].SetValue(0);
    EXPECT_EQ(" P ()  ", Joined(Title(pPane, -1)));
}

TEST_F(PaneTitleTest, MovingAveragesOnAMinutePricePaneStartAtColourTwo)
{
    CChartPane* pPane = Setup(true, 2);
    CQNIndBase& ind = Give(*pPane, "MA", "MA", "M1,1,250,5;M2,1,250,10;M3,1,250,20");
    for (const char* pszName : {"MA5", "MA10", "MA20"})
        ind.m_aExp.Add(Line(
            pszName, [](int) { return 10; }, 20));
    const std::vector<Piece> pieces = Title(pPane, -1);
    EXPECT_EQ("分时图  — 价格  — 均线  MA (5,10,20)  MA5=10.00,MA10=10.00,MA20=10.00",
              Joined(pieces));
    EXPECT_EQ(Skin("chart_close"), Find(pieces, " — 价格 ")->clr);
    EXPECT_EQ(Skin("chart_average"), Find(pieces, " — 均线 ")->clr);
    for (int k = 0; k < 3; ++k)
    {
        SCOPED_TRACE(k);
        const char* const params[] = {"5", "10", "20"};
        const char* const values[] = {"MA5=10.00", "MA10=10.00", "MA20=10.00"};
        EXPECT_EQ(GetIndicatorLineColor(2 + k), Find(pieces, params[k])->clr);
        EXPECT_EQ(GetIndicatorLineColor(2 + k), Find(pieces, values[k])->clr);
    }
    // The line names' last piece counts twice: a gap as wide as " — 均线 " follows it.
    const Piece* pAverage = Find(pieces, " — 均线 ");
    const Piece* pName = Find(pieces, " MA ");
    EXPECT_GT(pName->rc.left - pAverage->rc.left, 0);

    // A volume indicator counts its colours from entry 1; others from 0 without counting.
    CQNIndBase& vol = Give(*pPane, "VOL", "VOL", "M1,1,250,5;M2,1,250,10");
    const std::vector<Piece> volPieces = Title(pPane, -1);
    EXPECT_EQ(GetIndicatorLineColor(1), Find(volPieces, "5")->clr);
    EXPECT_EQ(GetIndicatorLineColor(2), Find(volPieces, "10")->clr);
    vol.m_strExp = "OTHER";
    const std::vector<Piece> otherPieces = Title(pPane, -1);
    EXPECT_EQ(GetIndicatorLineColor(0), Find(otherPieces, "5")->clr);
    EXPECT_EQ(GetIndicatorLineColor(0), Find(otherPieces, "10")->clr);
}

TEST_F(PaneTitleTest, PositionValuesAreWholePercentsAndLateLinesShowTheirLabelOnly)
{
    CChartPane* pPane = Setup(false);
    CQNIndBase& ind = Give(*pPane, "仓位", "仓位", "");
    ind.m_aExp.Add(Line(
        "CW", [](int) { return 60.7; }, 20));
    std::vector<Piece> pieces = Title(pPane, -1);
    EXPECT_EQ(" 仓位 CW=60%", Joined(pieces));
    EXPECT_EQ(CResourceManager::getInstance()->GetAppColor("dashi_cwx_line") & 0xFFFFFF,
              Find(pieces, "CW=60%")->clr);

    // Line B starts at bar 12: at bar 10 only its label, and C keeps colour entry 2.
    CQNIndBase& late = Give(*pPane, "L", "L", "");
    late.m_bPrecis = FALSE;
    late.m_aExp.Add(Line(
        "A", [](int) { return 3; }, 20));
    late.m_aExp.Add(Line(
        "B", [](int) { return 4; }, 20, 12));
    late.m_aExp.Add(Line(
        "", [](int) { return 5; }, 20));
    CQNExp hidden = Line(
        "H", [](int) { return 9; }, 20);
    hidden.m_nDrawType = 0; // an intermediate: neither shown nor counted
    late.m_aExp.InsertAt(0, hidden);
    pieces = Title(pPane, 10);
    EXPECT_EQ(" L A=3B=,5", Joined(pieces));
    EXPECT_EQ(GetIndicatorLineColor(1), Find(pieces, "B=")->clr);
    EXPECT_EQ(GetIndicatorLineColor(2), Find(pieces, "5")->clr);
    // The separator before the third value takes the first value's colour.
    EXPECT_EQ(GetIndicatorLineColor(0), Find(pieces, ",")->clr);
    // From bar 12 on B has its value; at bar 12 nothing before it: no arrow.
    EXPECT_EQ(" L A=3,B=4,5", Joined(Title(pPane, 12)));
}

TEST_F(PaneTitleTest, MissingIndicatorOfAMinuteChartIsNamed)
{
    CChartPane* pPane = Setup(true, 2);
    pPane->m_strIndName = "X";
    std::vector<Piece> pieces = Title(pPane, -1);
    EXPECT_EQ("分时图  — 价格  — 均线  无(X)指标! ", Joined(pieces));
    EXPECT_EQ(Skin("pic_text"), Find(pieces, " 无(X)指标! ")->clr);
    // A K-line chart says nothing about it.
    m_chart.m_bMinute = FALSE;
    m_chart.m_nDataType = 4;
    EXPECT_EQ("", Joined(Title(pPane, -1)));
    // A hidden title strip draws nothing at all.
    m_chart.m_bMinute = TRUE;
    pPane->m_bTitleShown = 0;
    EXPECT_TRUE(Title(pPane, -1).empty());
}

TEST_F(PaneTitleTest, MultiChartCaptionShowsVolumeChangeAndPrice)
{
    CChartPane* pPane = Setup(true, 2);
    m_chart.m_nChartType = 2;
    CGoods* pGoods = GetGoodsTable()->GetGoods(600000, FALSE);
    ASSERT_NE(nullptr, pGoods);
    std::memcpy(pGoods->m_szName, "浦发银行", sizeof(pGoods->m_szName)); // fills all 8 bytes
    pGoods->m_nPreClose = 10633;
    pGoods->m_nLast = 10500;
    ASSERT_EQ(-125, pGoods->GetValue(-140));
    std::vector<Piece> pieces = Title(pPane, -1);
    ASSERT_NE(nullptr, Find(pieces, "浦发银行"));
    EXPECT_EQ(Skin("stockname"), Find(pieces, "浦发银行")->clr);
    const Piece* pVolume = Find(pieces, "量:--");
    ASSERT_NE(nullptr, pVolume);
    EXPECT_EQ(75 + 45, pVolume->rc.left);
    EXPECT_EQ(1, pVolume->rc.top);
    const Piece* pChange = Find(pieces, "-1.25%");
    ASSERT_NE(nullptr, pChange);
    EXPECT_EQ(Skin("fall"), pChange->clr);
    EXPECT_EQ(pVolume->rc.right + 5, pChange->rc.left);
    ASSERT_NE(nullptr, Find(pieces, "10.50"));
    EXPECT_EQ(pChange->rc.right + 5, Find(pieces, "10.50")->rc.left);

    // Without a price: dashes; a rise in "rise".
    pGoods->m_nLast = 0;
    pGoods->m_nPreClose = 0;
    pieces = Title(pPane, -1);
    EXPECT_NE(nullptr, Find(pieces, "--"));
    EXPECT_EQ(nullptr, Find(pieces, "10.50"));
    pGoods->m_nPreClose = 1000;
    pGoods->m_nLast = 1012;
    pieces = Title(pPane, -1);
    ASSERT_NE(nullptr, Find(pieces, "1.20%"));
    EXPECT_EQ(Skin("rise"), Find(pieces, "1.20%")->clr);

    // A pane too narrow for the figures leaves them out rather than wrap or overlap.
    pPane->SetRect(0, 0, 200, kPaneH);
    pieces = Title(pPane, -1);
    EXPECT_EQ(nullptr, Find(pieces, "1.01"));
    for (const Piece& p : pieces)
        EXPECT_LE(p.rc.right, 200) << p.text;
}

TEST(PaneTitle, PeriodNames)
{
    struct Case
    {
        short nDataType;
        short nPeriod;
        short nCustomDays;
        short nCustomMinutes;
        const char* pszName;
    };
    const Case cases[] = {
        {13, 0, 0, 0, "每笔"}, {2, 1, 0, 0, "分时"},    {5, 0, 0, 0, "历史"},
        {3, 5, 0, 0, "5分钟"}, {3, 60, 0, 0, "60分钟"}, {3, -1, 0, 45, "45分钟"},
        {4, 1, 0, 0, "日K"},   {4, 0, 0, 0, "日K"},     {4, 2, 0, 0, "周K"},
        {4, 3, 0, 0, "月线"},  {4, 4, 0, 0, "季线"},    {4, 5, 0, 0, "半年线"},
        {4, 6, 0, 0, "年线"},  {4, -1, 7, 0, "7日"},    {4, -1, -5, 0, "反5日"},
        {4, -1, 0, 0, "0日"},  {6, 1, 0, 0, ""},        {0, 0, 0, 0, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        SetCustomDayCount(c.nCustomDays);
        SetCustomMinutePeriod(c.nCustomMinutes);
        EXPECT_STREQ(c.pszName, GetPeriodName(c.nPeriod, c.nDataType));
    }
    SetCustomDayCount(0);
    SetCustomMinutePeriod(0);
}

// Cross-hair and value label, in the pixels of an image: the pane spans (0, 0) - (400, 120)
// with its title strip of 16 rows, a 75-pixel label column left and 50 right.
class PaneCrossTest : public PaneTitleTest
{
protected:
    PaneCrossTest()
    {
        EXPECT_TRUE(m_image.Create(kPaneW + 40, kPaneH + 40, 32));
        m_pImageDC = CDC::FromHandle(m_image.GetDC());
        Clear();
    }
    ~PaneCrossTest() override { m_image.ReleaseDC(); }

    void Clear() { m_pImageDC->FillSolidRect(0, 0, kPaneW + 40, kPaneH + 40, kBack); }
    COLORREF Px(int x, int y) const { return m_image.GetPixel(x, y); }
    // The columns of row y drawn in the colour.
    std::vector<int> Columns(int y, COLORREF clr) const
    {
        std::vector<int> xs;
        for (int x = 0; x < kPaneW + 40; ++x)
            if (Px(x, y) == clr)
                xs.push_back(x);
        return xs;
    }

    CImage m_image;
    CDC* m_pImageDC = nullptr;
};

TEST_F(PaneCrossTest, CrossHairStaysInThePlotAndItsRowBelowTheTitle)
{
    CChartPane* pPane = Setup(true);
    const COLORREF line = RGB(255, 255, 255) - Skin("chart_background");
    ASSERT_NE(line, kBack);

    CChartPane::DrawCrossHair(pPane, m_pImageDC, 200, 60);
    // The vertical line from under the title strip to the pane's last row but one.
    EXPECT_EQ(kBack, Px(200, 16));
    EXPECT_EQ(line, Px(200, 17));
    EXPECT_EQ(line, Px(200, kPaneH - 2));
    EXPECT_EQ(kBack, Px(200, kPaneH - 1));
    // The horizontal one between the label columns.
    const std::vector<int> xs = Columns(60, line);
    ASSERT_FALSE(xs.empty());
    EXPECT_EQ(76, xs.front());
    EXPECT_EQ(kPaneW - 50 - 1, xs.back() + 1); // LineTo leaves its last pixel out

    // A column left of the plot is drawn on the plot's left edge, one right of it on its right.
    Clear();
    CChartPane::DrawCrossHair(pPane, m_pImageDC, 10, 60);
    EXPECT_EQ(line, Px(75, 40));
    EXPECT_EQ(kBack, Px(10, 40));
    Clear();
    CChartPane::DrawCrossHair(pPane, m_pImageDC, 2000, 60);
    EXPECT_EQ(line, Px(kPaneW - 50, 40));

    // A row inside the title strip (or on its last row) draws only the vertical line.
    for (int y : {5, 16})
    {
        SCOPED_TRACE(y);
        Clear();
        CChartPane::DrawCrossHair(pPane, m_pImageDC, 200, y);
        EXPECT_EQ(std::vector<int>{}, Columns(y, line));
        EXPECT_EQ(line, Px(200, 40));
    }
    // Without the strip the lines start at the pane's top.
    pPane->m_bTitleShown = 0;
    Clear();
    CChartPane::DrawCrossHair(pPane, m_pImageDC, 200, 5);
    EXPECT_EQ(line, Px(200, 1));
    EXPECT_FALSE(Columns(5, line).empty());
}

TEST_F(PaneTitleTest, ValueLabelStaysInsideThePaneAndShowsAnExactRowsValue)
{
    CChartPane* pPane = Setup(true);
    CAxeY& axe = pPane->m_axePrice;
    auto label = [&](int y, double dValue)
    {
        pelvar::TakeDrawRecording(m_hWnd);
        CChartPane::DrawValueLabel(&m_dc, pPane, y, dValue);
        std::vector<Piece> texts;
        for (const pelvar::DrawCall& c : pelvar::TakeDrawRecording(m_hWnd))
            if (c.op == "DrawText")
                texts.push_back(Piece{c.text, c.color, c.rect});
        return texts;
    };
    const CString strFormat = axe.GetLabelFormat();

    // The value's own row shows the value as given; another row the axis's value there.
    const double dValue = 43.217;
    const int nRow = axe.ValueToPixel(dValue, FALSE);
    std::vector<Piece> texts = label(nRow, dValue);
    ASSERT_EQ(1u, texts.size());
    CString strExpected;
    strExpected.Format(strFormat, dValue);
    EXPECT_EQ(std::string(strExpected), texts[0].text);
    EXPECT_EQ(0, texts[0].rc.left);
    EXPECT_EQ(75, texts[0].rc.right);
    // The text's height as the label measures it.
    CFont* pOldFont = m_dc.SelectObject(CResourceManager::getInstance()->GetAppFont("smallint"));
    CRect rcMeasure(0, 0, kPaneW, kPaneH);
    const int h = m_dc.DrawText(strExpected, &rcMeasure, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
    m_dc.SelectObject(pOldFont);
    EXPECT_GT(h, 4);
    EXPECT_EQ(nRow - h / 2, texts[0].rc.top);
    EXPECT_EQ(nRow + h / 2, texts[0].rc.bottom);
    texts = label(nRow + 10, dValue);
    strExpected.Format(strFormat, axe.PixelToValue(nRow + 10));
    EXPECT_EQ(std::string(strExpected), texts[0].text);

    // Near the bottom the box ends on the pane's bottom edge; near the top of the plot it
    // starts no higher than the pane's top.
    texts = label(kPaneH - 2, 0);
    ASSERT_EQ(1u, texts.size());
    EXPECT_EQ(kPaneH, texts[0].rc.bottom);
    EXPECT_EQ(kPaneH - h, texts[0].rc.top);
    pPane->m_bTitleShown = 0;
    texts = label(2, 0);
    ASSERT_EQ(1u, texts.size());
    EXPECT_EQ(0, texts[0].rc.top);
    EXPECT_EQ(h, texts[0].rc.bottom);
    pPane->m_bTitleShown = 1;
    // Rows in the title strip or outside the pane draw nothing.
    EXPECT_TRUE(label(10, 0).empty());
    EXPECT_TRUE(label(kPaneH, 0).empty());
}

TEST_F(PaneTitleTest, SignatureTipOnlyBetweenTheBarsHighAndLow)
{
    CMLXSignal::GetInstance().Clear();
    CChartPane* pPane = Setup(true);
    // Eighty flat bars in the calculator give bar 59 on a signal text.
    m_chart.AllocBars(80);
    for (int i = 0; i < 80; ++i)
    {
        DayBar bar{};
        // 28 days a month: bar 59 is March 4th.
        bar.dwTime = 20240000u + static_cast<uint32_t>((i / 28 + 1) * 100 + i % 28 + 1);
        bar.dOpen = bar.dClose = 50;
        bar.dHigh = 60;
        bar.dLow = 40;
        bar.dVolume = 1000;
        chartbars::WriteDayBar(m_chart.GetBars(), i, bar);
    }
    m_chart.m_nBarsShown = 20;
    m_chart.m_nFirstDrawn = 59;
    m_chart.m_nEndDrawn = 79;
    m_chart.GetCalcMLX().Alloc(80);
    m_chart.LoadSignatureBars();
    CReviewData series; // a series that never asks for anything
    m_chart.m_pSeries = &series;
    const CString strText = BuildMLXSignalText(m_chart.GetCalcMLX(), 59);
    ASSERT_FALSE(strText.IsEmpty());
    const int x = m_chart.IndexToX(59);
    ASSERT_EQ(59, m_chart.XToIndex(x));
    const int nHigh = pPane->m_axePrice.ValueToPixel(60, TRUE);
    const int nLow = pPane->m_axePrice.ValueToPixel(40, TRUE);

    CStringArray lines;
    ASSERT_EQ(1, CChartPane::GetMLXTip(pPane, CPoint(x, (nHigh + nLow) / 2), lines));
    ASSERT_GE(lines.GetSize(), 2);
    EXPECT_STREQ("2024/03/04Marlune线明日提示", lines[0]);
    // One line per line of the text, no empty piece after its last line feed.
    CString strRebuilt;
    for (INT_PTR i = 1; i < lines.GetSize(); ++i)
        strRebuilt += lines[i] + "\n";
    EXPECT_EQ(strText, strRebuilt);
    // The high and low rows count; one past them does not.
    lines.RemoveAll();
    EXPECT_EQ(1, CChartPane::GetMLXTip(pPane, CPoint(x, nHigh), lines));
    EXPECT_EQ(1, CChartPane::GetMLXTip(pPane, CPoint(x, nLow), lines));
    EXPECT_EQ(0, CChartPane::GetMLXTip(pPane, CPoint(x, nHigh - 1), lines));
    EXPECT_EQ(0, CChartPane::GetMLXTip(pPane, CPoint(x, nLow + 1), lines));

    // Only K-line charts of chart type 0, 7 or 8 on data types 3 and 4 with a series.
    const CPoint at(x, (nHigh + nLow) / 2);
    struct Case
    {
        int nChartType;
        short nDataType;
        BOOL bMinute;
        int nResult;
    };
    const Case cases[] = {{0, 4, FALSE, 1}, {7, 4, FALSE, 1}, {8, 3, FALSE, 1}, {2, 4, FALSE, 0},
                          {9, 4, FALSE, 0}, {0, 4, TRUE, 0},  {0, 2, FALSE, 0}, {0, 5, FALSE, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.nChartType << "/" << c.nDataType);
        m_chart.m_nChartType = c.nChartType;
        m_chart.m_nDataType = c.nDataType;
        m_chart.m_bMinute = c.bMinute;
        CStringArray out;
        EXPECT_EQ(c.nResult, CChartPane::GetMLXTip(pPane, at, out));
        if (c.nResult == 0)
        {
            EXPECT_EQ(0, out.GetSize());
        }
    }
    m_chart.m_nChartType = 0;
    m_chart.m_nDataType = 4;
    m_chart.m_bMinute = FALSE;
    // A bar outside the drawn ones, or no series: no tip.
    m_chart.m_nEndDrawn = 59;
    EXPECT_EQ(0, CChartPane::GetMLXTip(pPane, at, lines));
    m_chart.m_nEndDrawn = 79;
    m_chart.m_pSeries = nullptr;
    EXPECT_EQ(0, CChartPane::GetMLXTip(pPane, at, lines));
    CMLXSignal::GetInstance().Clear();
}

TEST_F(PaneTitleTest, DateRowLabelsByDataType)
{
    Setup(true);
    CChartDateRow row(&m_chart);
    row.SetRect(CRect(0, 120, 400, 136));
    auto draw = [&]()
    {
        pelvar::TakeDrawRecording(m_hWnd);
        row.Draw(&m_dc);
        return pelvar::TakeDrawRecording(m_hWnd);
    };
    auto texts = [](const std::vector<pelvar::DrawCall>& calls)
    {
        std::vector<std::pair<std::string, int>> out;
        for (const pelvar::DrawCall& c : calls)
            if (c.op == "TextOut")
                out.emplace_back(c.text, static_cast<int>(c.rect.left));
        return out;
    };
    auto ticks = [](const std::vector<pelvar::DrawCall>& calls)
    {
        int n = 0;
        for (const pelvar::DrawCall& c : calls)
            n += c.op == "Line" && c.points.size() == 2 && c.points[0].x == c.points[1].x &&
                         c.points[0].y == 123 && c.points[1].y == 134
                     ? 1
                     : 0;
        return n;
    };
    // Minute labels: a day boundary as its date, others as clock times; one starting at or
    // left of the previous one's end plus 8 pixels is left out.
    m_chart.m_nDataType = 2;
    m_chart.m_nChartType = 1;
    row.m_labels = {TimeLabel{10, 2, 2401020930u, ""}, TimeLabel{14, 1, 2401021000u, ""},
                    TimeLabel{200, 1, 2401021330u, ""}, TimeLabel{300, 1, 2401021500u, ""}};
    std::vector<std::pair<std::string, int>> got = texts(draw());
    ASSERT_EQ(3u, got.size());
    EXPECT_EQ("1/02", got[0].first);
    EXPECT_EQ(12, got[0].second);
    EXPECT_EQ("13:30", got[1].first);
    EXPECT_EQ(202, got[1].second);
    EXPECT_EQ("15:00", got[2].first);
    // Right next to the end of "13:30" plus 8 pixels: written; one pixel earlier: left out.
    {
        CFont* pOld = m_dc.SelectObject(CResourceManager::getInstance()->GetAppFont("vsmallint"));
        const int w = m_dc.GetTextExtent("13:30").cx;
        m_dc.SelectObject(pOld);
        row.m_labels[3].x = 200 + w + 8 - 2 + 1; // next free x = x + 2 - 1: written
        EXPECT_EQ(3u, texts(draw()).size());
        row.m_labels[3].x = 200 + w + 8 - 2; // next free x = x + 2: left out
        EXPECT_EQ(2u, texts(draw()).size());
    }

    // Bar labels are always written, each with its tick, even when they crowd.
    m_chart.m_nDataType = 4;
    row.m_labels = {TimeLabel{10, 1, 20240102u, "2024/01"}, TimeLabel{12, 1, 20240201u, "02"},
                    TimeLabel{14, 1, 20240301u, "03"}};
    std::vector<pelvar::DrawCall> calls = draw();
    got = texts(calls);
    ASSERT_EQ(3u, got.size());
    EXPECT_EQ(11, got[0].second); // day bars: one pixel right of the tick
    EXPECT_EQ(3, ticks(calls));
    m_chart.m_nDataType = 3;
    got = texts(draw());
    ASSERT_EQ(3u, got.size());
    EXPECT_EQ(12, got[0].second); // minute bars: two pixels right
    // Ticks: seconds of a strong label, else minutes and seconds.
    m_chart.m_nDataType = 13;
    row.m_labels = {TimeLabel{10, 0, 93005u, ""}, TimeLabel{12, 1, 93105u, ""}};
    got = texts(draw());
    ASSERT_EQ(2u, got.size());
    EXPECT_EQ("9:30", got[0].first);
    EXPECT_EQ(10, got[0].second);
    EXPECT_EQ("31", got[1].first);

    // The main chart closes the row with a line at its left; a hidden row draws nothing and
    // takes no press.
    m_chart.m_nChartType = 0;
    calls = draw();
    bool bLeftLine = false;
    for (const pelvar::DrawCall& c : calls)
        bLeftLine |= c.op == "Line" && c.points.size() == 2 && c.points[0].x == 0 &&
                     c.points[1].x == 0 && c.points[0].y == 120;
    EXPECT_TRUE(bLeftLine);
    EXPECT_TRUE(row.HitTest(CPoint(50, 125)));
    row.SetVisible(FALSE);
    EXPECT_TRUE(draw().empty());
    EXPECT_FALSE(row.HitTest(CPoint(50, 125)));
    row.SetVisible(TRUE);
    row.m_labels.clear();
    EXPECT_TRUE(draw().empty());
}

} // namespace panetitletest

namespace panetitletest
{

// A day chart as a trader sees it under the cross-hair: a price pane with its moving averages'
// legend and the marks over it, a MACD pane, the cross-hair with its value label and the date
// row, in each template.
TEST_F(PaneTitleTest, ChartTitlesAndMarksScreenshotsInEveryTemplate)
{
    CQNInd ma = charttest::MakeInd("MA", "MA5:MA(CLOSE,M1);MA10:MA(CLOSE,M2);MA20:MA(CLOSE,M3);");
    ma.m_strParam = "M1,1,250,5;M2,1,250,10;M3,1,250,20";
    ma.m_bMainChart = TRUE;
    ma.m_bPrecis = TRUE;
    CQNInd macd = charttest::MakeInd("MACD", "DIF:EMA(CLOSE,SHORT)-EMA(CLOSE,LONG);"
                                             "DEA:EMA(DIF,MID);MACD:(DIF-DEA)*2,COLORSTICK;");
    macd.m_strParam = "SHORT,2,200,12;LONG,2,200,26;MID,2,200,9";
    macd.m_bPrecis = TRUE;
    Library().m_arrInd.Add(ma);
    Library().m_arrInd.Add(macd);
    constexpr int kW = 640;
    constexpr int kH = 336;
    constexpr int nBars = 80;
    CSystemInfo& info = CSystemInfo::GetInstance();
    const int nSavedMine = info.m_bShowMine;
    const int nSavedEvent = info.m_bShowEvent;
    const int nSavedReport = info.m_bShowReport;
    const int nSavedCQ = info.m_bShowCQ;
    info.m_bShowMine = info.m_bShowEvent = info.m_bShowReport = info.m_bShowCQ = 1;
    for (const char* pszTemplate : {"blue", "black", "white"})
    {
        SCOPED_TRACE(pszTemplate);
        m_skin.Select(PELVAR_PROGRAM_DIR "Skin/", pszTemplate);
        LoadSkinColors();
        LoadSkinFonts();
        LoadChartImages();
        TitleChart chart;
        chart.m_dwGoodsID = 600000;
        chart.m_nDataType = 4;
        chart.m_nPeriod = 1;
        chart.m_bShowMA = 1;
        chart.AllocBars(nBars);
        double dClose = 12;
        unsigned int seed = 11;
        for (int i = 0; i < nBars; ++i)
        {
            seed = seed * 1103515245u + 12345u;
            const double step = ((seed >> 16) % 1000) / 1000.0 - 0.48 + 0.35 * std::sin(i / 9.0);
            DayBar bar{};
            bar.dwTime = 20250000u + static_cast<uint32_t>((i / 20 + 1) * 100 + i % 20 + 1);
            bar.dOpen = dClose;
            dClose = std::max(5.0, dClose + step * 0.4);
            bar.dClose = dClose;
            bar.dHigh = std::max(bar.dOpen, bar.dClose) + ((seed >> 8) % 100) / 400.0;
            bar.dLow = std::min(bar.dOpen, bar.dClose) - ((seed >> 4) % 100) / 400.0;
            bar.dVolume = 1000 + (seed % 5000);
            chartbars::WriteDayBar(chart.GetBars(), i, bar);
        }
        chart.Place(CRect(0, 0, kW, kH));
        chart.m_nBarsShown = nBars;
        CChartPane* pPrice = chart.AddPane(TRUE, FALSE);
        CChartPane* pMacd = chart.AddPane(FALSE, FALSE);
        pPrice->m_nWeight = 3;
        pMacd->m_nWeight = 1;
        pPrice->SetIndicator("MA");
        pMacd->SetIndicator("MACD");
        ASSERT_NE(nullptr, pPrice->m_pInd);
        ASSERT_NE(nullptr, pMacd->m_pInd);
        chart.m_nLeftLabelWidth = 60;
        chart.m_nRightLabelWidth = 40;
        chart.LayoutPanes();
        for (CChartPane* pPane : chart.GetPanes())
        {
            pPane->m_pInd->Alloc(chart.GetCapacity());
            pPane->CalcInd(0, nBars);
        }
        chart.LayoutPanes();

        CImage shot;
        ASSERT_TRUE(shot.Create(kW, kH, 32));
        CDC* pDC = CDC::FromHandle(shot.GetDC());
        pDC->FillSolidRect(0, 0, kW, kH, Skin("chart_background"));
        const int nOldMode = pDC->SetBkMode(TRANSPARENT);
        chart.DrawPanes(pDC);
        pDC->SetBkMode(nOldMode);

        // Marks over the price pane: a news mine, a report, a big event, an ex-rights mark.
        COverlayItemManager marks;
        marks.SetChart(&chart);
        COverlayBigEventManager events;
        events.SetChart(&chart);
        marks.CreateItem(chart.GetTime(20), OVERLAY_MINE);
        static_cast<COverlayReport*>(marks.CreateItem(chart.GetTime(40), OVERLAY_REPORT))
            ->m_nReportKind = REPORT_HALF;
        marks.CreateItem(chart.GetTime(47), OVERLAY_CQ);
        events.CreateItem(chart.GetTime(58), OVERLAY_BIGEVENT);
        marks.Layout(pPrice->m_axePrice.m_rcPlot);
        events.Layout(pPrice->m_axePrice.m_rcPlot);
        marks.Draw(pDC);
        events.Draw(pDC);

        // The date row of the time axis's labels, and the cross-hair on bar 52.
        std::vector<TimeLabel> labels;
        for (int i = 0; i < nBars; i += 20)
        {
            TimeLabel label;
            label.x = chart.IndexToX(i);
            label.dwTime = chart.GetTime(i);
            label.strText.Format("%04d/%02d", static_cast<int>(label.dwTime / 10000),
                                 static_cast<int>(label.dwTime % 10000 / 100));
            labels.push_back(label);
        }
        chart.GetDateRow()->m_labels = labels;
        chart.GetDateRow()->SetRect(CRect(0, kH - 16, kW, kH));
        chart.GetDateRow()->Draw(pDC);
        const int nCross = 52;
        const int x = chart.IndexToX(nCross);
        const int y = pPrice->m_axePrice.ValueToPixel(chart.GetClose(nCross), FALSE);
        for (CChartPane* pPane : chart.GetPanes())
            CChartPane::DrawCrossHair(pPane, pDC, x, y);
        CChartPane::DrawValueLabel(pDC, pPrice, y, chart.GetClose(nCross));
        chart.DrawPaneTitles(pDC, nCross);

        // The legend's first value sits in the title strip of each pane.
        int nTitleInk = 0;
        for (int yy = pMacd->m_rcPane.top + 2; yy < pMacd->m_rcPane.top + 14; ++yy)
            for (int xx = 2; xx < 200; ++xx)
                nTitleInk += shot.GetPixel(xx, yy) == Skin("pic_text");
        EXPECT_GT(nTitleInk, 10);
        shot.ReleaseDC();
        EXPECT_TRUE(SUCCEEDED(shot.Save(
            testsupport::ScreenshotPath((std::string("pane-title-") + pszTemplate + ".png").c_str())
                .c_str())));
    }
    info.m_bShowMine = nSavedMine;
    info.m_bShowEvent = nSavedEvent;
    info.m_bShowReport = nSavedReport;
    info.m_bShowCQ = nSavedCQ;
}

} // namespace panetitletest

namespace panetitletest
{

// Grid rows of styles 1 and 2 are dotted (one pixel drawn, three left out); others solid.
// Columns the same way down.
TEST_F(PaneCrossTest, GridLineStylesOneAndTwoAreDotted)
{
    CGridLineList rows;
    rows.rcGrid.SetRect(20, 10, 60, 90);
    rows.entries = {{20, RGB(200, 0, 0), GRIDLINE_DOTTED},
                    {30, RGB(0, 200, 0), GRIDLINE_DOTTED2},
                    {40, RGB(0, 0, 200), GRIDLINE_SOLID},
                    {50, RGB(200, 200, 0), 5}};
    DrawGridLineList(rows, m_pImageDC);
    auto pattern = [&](int y, COLORREF clr)
    {
        std::string s;
        for (int x = 20; x < 32; ++x)
            s += Px(x, y) == clr ? '#' : (Px(x, y) == kBack ? '.' : '?');
        return s;
    };
    EXPECT_EQ("#...#...#...", pattern(20, RGB(200, 0, 0)));
    EXPECT_EQ("#...#...#...", pattern(30, RGB(0, 200, 0)));
    EXPECT_EQ("############", pattern(40, RGB(0, 0, 200)));
    EXPECT_EQ("############", pattern(50, RGB(200, 200, 0)));

    Clear();
    CGridLineList columns;
    columns.bHorizontal = false;
    columns.rcGrid.SetRect(20, 10, 60, 90);
    columns.entries = {{25, RGB(200, 0, 0), GRIDLINE_DOTTED2}};
    DrawGridLineList(columns, m_pImageDC);
    std::string s;
    for (int y = 10; y < 22; ++y)
        s += Px(25, y) == RGB(200, 0, 0) ? '#' : '.';
    EXPECT_EQ("#...#...#...", s);
    // An empty list draws nothing.
    Clear();
    DrawGridLineList(CGridLineList{}, m_pImageDC);
    EXPECT_EQ(kBack, Px(20, 20));
}

} // namespace panetitletest
