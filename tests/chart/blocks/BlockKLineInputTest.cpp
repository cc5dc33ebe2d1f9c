// The K-line block's pane buttons and indicator switching, its keys, mouse drags and the menu
// over a selected bar range.
#include "chart/blocks/BlockKLine.h"
#include "chart/blocks/ChartDialogSeam.h"
#include "chart/blocks/ChartLayoutFile.h"
#include "chart/blocks/ValueWnd.h"
#include "chart/pane/ChartPane.h"
#include "core/base/AppPath.h"
#include "core/base/ShellServices.h"
#include "core/base/SystemInfo.h"
#include "core/goods/Goods.h"
#include "core/goods/GoodsTable.h"
#include "core/quotes/ValueDataManager.h"
#include "core/series/DayData.h"
#include "drawing/DataDrawTool.h"
#include "drawing/DlgDrawToolMenu.h"
#include "drawing/DrawToolManager.h"
#include "drawing/StatTools.h"
#include "drawing/TimeTools.h"
#include "drawing/TriangleTool.h"
#include "platform/tavix/QNIndBase.h"
#include "platform/win/kernel/FileSystem.h"
#include "platform/wqframe/ResourceManager.h"
#include "platform/win/user/GuiApplication.h"
#include "platform/win/user/GuiTesting.h"
#include "tests/chart/ChartTestSupport.h"
#include "tests/support/ProgramSkin.h"
#include "tests/support/TestSupport.h"
#include "ui/xml/ButtonUI.h"
#include "chart/pane/ChartDateRow.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <vector>

namespace klineinputtest
{

constexpr DWORD kStock = 600000;

class InputKLine : public CBlockKLine
{
public:
    CNewDayData* Series() const { return dynamic_cast<CNewDayData*>(m_pSeries); }
};

class InputApp : public CWinApp
{
};

class KLineInputTest : public charttest::LibraryFixture
{
protected:
    void SetUp() override
    {
        pelvar::EnsureGuiApplication();
        m_skin.Select(PELVAR_PROGRAM_DIR "Skin/", "blue");
        LoadSkinColors();
        LoadSkinFonts();
        Add(charttest::MakeInd("MA", "MA1:MA(CLOSE,5);"), TRUE);
        Add(charttest::MakeInd("VOL", "VOLUME:VOL,VOLSTICK;MA1:MA(VOL,5);"), FALSE);
        Add(charttest::MakeInd("MACD", "DIF:EMA(CLOSE,12)-EMA(CLOSE,26);"), FALSE);
        Add(charttest::MakeInd("仓位", "P:CLOSE;"), FALSE);
        goodstest::SetName(*GetGoodsTable()->GetGoods(kStock, TRUE), "浦发银行");
        m_savedHooks = GetChartDialogSeam();
        m_nSavedMLX = CSystemInfo::GetInstance().m_nMLXStatus;
        std::filesystem::create_directories(pelvar::NativePath(GetAppPath() + "L2Data"));
    }
    void TearDown() override
    {
        if (m_chart->GetSafeHwnd())
            m_chart->DestroyWindow();
        if (m_host.GetSafeHwnd())
            m_host.DestroyWindow();
        GetChartDialogSeam() = m_savedHooks;
        CSystemInfo::GetInstance().m_nMLXStatus = m_nSavedMLX;
        CValueDataManager::GetInstance().Clear();
        m_skin.Restore();
        LoadSkinColors();
        LoadSkinFonts();
    }

    static void Add(CQNInd ind, BOOL bMainChart)
    {
        ind.m_bMainChart = bMainChart;
        Library().m_arrInd.Add(ind);
    }
    // The chart of the type as a window of 800 x 500 with its default layout and the goods.
    void Make(const char* pszChartType, bool bShow = false)
    {
        if (m_bMade)
            m_chart = std::make_unique<InputKLine>();
        m_bMade = true;
        ASSERT_TRUE(m_host.CreateEx(0, nullptr, "host", WS_POPUP | (bShow ? WS_VISIBLE : 0), 0, 0,
                                    800, 500, nullptr, nullptr));
        m_chart->SetParamers({{"charttype", pszChartType}});
        ASSERT_TRUE(m_chart->CreateBlock(&m_host, 101));
        m_chart->SetVisible(TRUE);
        m_chart->SetGoods(kStock);
        m_chart->SetRect(CRect(0, 0, 800, 500));
    }
    // n day bars from 2024-01-01 on (closes 10, 10.1, ...).
    void Serve(int n)
    {
        CNewDayData* pDay = m_chart->Series();
        ASSERT_NE(pDay, nullptr);
        pDay->m_arrFDay.RemoveAll();
        ++pDay->m_nRebuildCount; // served anew, as a reply rebuilds them
        for (int i = 0; i < n; ++i)
        {
            CFDay bar;
            bar.m_dwTime = charttest::DayAfter(2024, 1, 1, i);
            bar.m_dClose = 10 + 0.1 * i;
            bar.m_dOpen = bar.m_dClose - 0.05;
            bar.m_dHigh = bar.m_dClose + 0.2;
            bar.m_dLow = bar.m_dClose - 0.2;
            bar.m_dVolume = 1000 + i;
            bar.m_dAmount = bar.m_dVolume * bar.m_dClose;
            pDay->m_arrFDay.Add(bar);
        }
        pDay->m_nTotalCount = n;
        ++pDay->m_nUpdateCount;
        pDay->NotifyDataListeners();
    }
    std::vector<CString> PaneNames() const
    {
        std::vector<CString> names;
        for (const CChartPane* pPane : m_chart->GetPanes())
            names.push_back(pPane->GetIndName());
        return names;
    }
    // The chart layout file as written, parsed; false when missing or unreadable.
    static bool ReadLayout(chartlayout::LayoutRecord& record)
    {
        std::string bytes;
        return chartlayout::ReadFileBytes(GetChartsFilePath(0), bytes) &&
               chartlayout::Parse(bytes.data(), bytes.size(), record) ==
                   chartlayout::ParseResult::Read;
    }

    testsupport::ProgramSkin m_skin;
    InputApp m_winApp;
    ChartDialogSeam m_savedHooks;
    int m_nSavedMLX = 1;
    CWnd m_host;
    // A new chart for each Make: a chart window is made once per block.
    std::unique_ptr<InputKLine> m_chart = std::make_unique<InputKLine>();
    bool m_bMade = false;
};

// ---- Indicator switching and pane buttons ---------------------------------------------------

TEST_F(KLineInputTest, SwitchIndicatorChangesPanesAndWritesTheLayout)
{
    using Names = std::vector<CString>;
    const struct
    {
        const char* add;
        const char* remove;
        Names panes;
        int bShowMA;
        int nKLineType; // -1: as before
    } cases[] = {
        // A price-pane indicator the price pane does not show leaves it as it is.
        {"", "BOLL", {"MA", "VOL"}, 1, -1},
        // A price-pane indicator leaves the price pane, which stays.
        {"", "MA", {"", "VOL"}, 0, -1},
        {"MA", "", {"MA", "VOL"}, 1, -1},
        // A second pane of the same indicator.
        {"MACD", "", {"MA", "VOL", "MACD"}, 1, -1},
        {"MACD", "", {"MA", "VOL", "MACD", "MACD"}, 1, -1},
        // A name the library lacks adds nothing.
        {"XYZ", "", {"MA", "VOL", "MACD", "MACD"}, 1, -1},
        // The lowest pane of the name goes, whatever its case.
        {"", "Macd", {"MA", "VOL", "MACD"}, 1, -1},
        {"KDJ", "VOL", {"MA", "MACD"}, 1, -1},
        // The signature name only switches the colouring.
        {"VOL", "MLX", {"MA", "MACD"}, 1, 1},
        {"mlx", "MACD", {"MA", "MACD"}, 1, 4},
        // A name nowhere: nothing removed, the layout still written.
        {"", "KDJ", {"MA", "MACD"}, 1, -1},
    };
    Add(charttest::MakeInd("BOLL", "MID:MA(CLOSE,20);"), TRUE);
    Make("0");
    Serve(120);
    for (const auto& c : cases)
    {
        std::filesystem::remove(pelvar::NativePath(GetChartsFilePath(0)));
        const short nTypeBefore = m_chart->m_nKLineType;
        m_chart->SwitchIndicator(c.add, c.remove);
        const std::string what = std::string(c.add) + "/" + c.remove;
        EXPECT_EQ(c.panes, PaneNames()) << what;
        EXPECT_EQ(c.bShowMA, m_chart->m_bShowMA) << what;
        EXPECT_EQ(c.nKLineType < 0 ? nTypeBefore : c.nKLineType, m_chart->m_nKLineType) << what;
        chartlayout::LayoutRecord record;
        if (c.nKLineType < 0)
        {
            ASSERT_TRUE(ReadLayout(record)) << what;
            ASSERT_EQ(c.panes.size(), record.panes.size()) << what;
            for (size_t i = 0; i < c.panes.size(); ++i)
                EXPECT_EQ(c.panes[i], record.panes[i].strName) << what;
            EXPECT_EQ(c.bShowMA, record.byShowMA) << what;
        }
        else
        {
            EXPECT_FALSE(ReadLayout(record)) << what << ": the signature switch writes no layout";
            EXPECT_EQ(c.nKLineType == 4 ? 1 : 0, CSystemInfo::GetInstance().m_nMLXStatus);
        }
    }
    // The added pane computed its indicator over the bars it was given.
    const CChartPane* pLast = m_chart->GetPanes().back();
    ASSERT_NE(pLast->m_pInd, nullptr);
    EXPECT_FALSE(std::isnan(pLast->m_pInd->m_aExp[0].GetValue(119)));
    // The panes share the chart from the top down.
    const auto& panes = m_chart->GetPanes();
    for (size_t i = 1; i < panes.size(); ++i)
        EXPECT_EQ(panes[i - 1]->m_rcPane.bottom, panes[i]->m_rcPane.top);
}

TEST_F(KLineInputTest, PaneIndicatorNamesForTheTabBar)
{
    Make("0");
    CSystemInfo::GetInstance().m_nMLXStatus = 1;
    CStringArray names;
    m_chart->GetPaneIndNames(names);
    ASSERT_EQ(3, names.GetSize());
    EXPECT_EQ(CString("MA"), names[0]);
    EXPECT_EQ(CString("VOL"), names[1]);
    EXPECT_EQ(CString("MLX"), names[2]);
    m_chart->SwitchIndicator("", "MA");
    m_chart->SetSignatureMode(FALSE);
    names.RemoveAll();
    m_chart->GetPaneIndNames(names);
    ASSERT_EQ(1, names.GetSize());
    EXPECT_EQ(CString("VOL"), names[0]);
}

TEST_F(KLineInputTest, SignatureModeIsKeptInTheSettings)
{
    Make("0");
    m_chart->SetSignatureMode(FALSE);
    EXPECT_EQ(1, m_chart->m_nKLineType);
    EXPECT_EQ(0, CSystemInfo::GetInstance().m_nMLXStatus);
    EXPECT_EQ(0u, ::GetPrivateProfileInt("BlockPic", "MLXStatus", 7, GetConfigFilePath()));
    m_chart->SetSignatureMode(TRUE);
    EXPECT_EQ(4, m_chart->m_nKLineType);
    EXPECT_EQ(1u, ::GetPrivateProfileInt("BlockPic", "MLXStatus", 7, GetConfigFilePath()));
}

TEST_F(KLineInputTest, PaneButtonsSitAtThePanesTopRight)
{
    Make("0");
    for (int i = 0; i < 10; ++i)
        m_chart->SwitchIndicator("MACD", "");
    const auto& panes = m_chart->GetPanes();
    ASSERT_EQ(12u, panes.size());
    for (int i = 0; i < 10; ++i)
    {
        const CButtonUI* pButton = m_chart->GetPaneButton(i);
        ASSERT_TRUE(pButton->IsVisible()) << i;
        EXPECT_EQ(i, pButton->GetData());
        const CRect rc(pButton->GetRect());
        EXPECT_GT(rc.Width(), 0);
        EXPECT_EQ(panes[i]->m_rcPane.right - 2, rc.right) << i;
        EXPECT_EQ(panes[i]->m_rcPane.top, rc.top) << i;
    }
    // Panes 10 and 11 have no button: there are ten.
    EXPECT_EQ(nullptr, m_chart->GetPaneButton(10));
}

TEST_F(KLineInputTest, PaneButtonsByChartType)
{
    const struct
    {
        const char* type;
        std::vector<bool> shown; // per pane of the default layout
    } cases[] = {
        {"0", {true, true}}, {"8", {false, true}},  {"1", {false}},
        {"2", {false}},      {"7", {false, false}},
    };
    for (const auto& c : cases)
    {
        Make(c.type);
        ASSERT_EQ(c.shown.size(), m_chart->GetPanes().size()) << c.type;
        for (size_t i = 0; i < c.shown.size(); ++i)
            EXPECT_EQ(c.shown[i], m_chart->GetPaneButton(static_cast<int>(i))->IsVisible())
                << c.type << " pane " << i;
        m_chart->DestroyWindow();
        m_host.DestroyWindow();
    }
}

TEST_F(KLineInputTest, PaneButtonOpensTheSettingsOfItsPane)
{
    static std::vector<std::pair<CChartPane*, bool>> s_calls;
    s_calls.clear();
    GetChartDialogSeam().showIndicatorSettings =
        [](CBlockChart*, CChartPane* pPane, bool bDescriptionOnly)
    { s_calls.emplace_back(pPane, bDescriptionOnly); };
    for (const char* pszType : {"0", "8"})
    {
        Make(pszType);
        CButtonUI* pButton = m_chart->GetPaneButton(1);
        ASSERT_TRUE(pButton->IsVisible());
        const CPoint pt = CRect(pButton->GetRect()).CenterPoint();
        std::filesystem::remove(pelvar::NativePath(GetChartsFilePath(0)));
        pButton->OnLButtonDown(MK_LBUTTON, pt);
        pButton->OnLButtonUp(0, pt);
        ASSERT_EQ(1u, s_calls.size()) << pszType;
        EXPECT_EQ(m_chart->GetPanes()[1], s_calls[0].first);
        EXPECT_EQ(pszType[0] == '8', s_calls[0].second);
        chartlayout::LayoutRecord record;
        // The settings dialog's changes are kept; the explanation changes nothing.
        EXPECT_EQ(pszType[0] == '0', ReadLayout(record)) << pszType;
        s_calls.clear();
        m_chart->DestroyWindow();
        m_host.DestroyWindow();
    }
}

// ---- Keys ---------------------------------------------------------------------------------------

TEST_F(KLineInputTest, ArrowKeysMoveTheCrossHairAndScrollAtTheEnds)
{
    Make("0");
    Serve(300);
    ASSERT_EQ(200, m_chart->m_nFirstDrawn);
    ASSERT_EQ(300, m_chart->m_nEndDrawn);
    // Without a cross-hair Left starts on the last drawn bar, Right on the first.
    EXPECT_TRUE(m_chart->HandleKeyDown(VK_LEFT, 1, 0));
    EXPECT_EQ(299, m_chart->m_nCrossBar);
    EXPECT_TRUE(m_chart->m_bCrossHair);
    // Right on the last valid bar stays there.
    EXPECT_TRUE(m_chart->HandleKeyDown(VK_RIGHT, 1, 0));
    EXPECT_EQ(299, m_chart->m_nCrossBar);
    EXPECT_EQ(300, m_chart->m_nEndDrawn);
    m_chart->ShowCrossHair(false, -1, -1);
    EXPECT_TRUE(m_chart->HandleKeyDown(VK_RIGHT, 1, 0));
    EXPECT_EQ(200, m_chart->m_nCrossBar);
    // The cross-hair sits on its bar's column and close.
    EXPECT_EQ(200, m_chart->XToIndex(m_chart->m_ptMouse.x));
    EXPECT_EQ(m_chart->MainValueToY(m_chart->GetClose(200)), m_chart->m_ptMouse.y);
    // Left on the first drawn bar scrolls one bar back; the cross-hair stays at the window's
    // new first bar.
    EXPECT_TRUE(m_chart->HandleKeyDown(VK_LEFT, 1, 0));
    EXPECT_EQ(199, m_chart->m_nFirstDrawn);
    EXPECT_EQ(299, m_chart->m_nEndDrawn);
    EXPECT_EQ(199, m_chart->m_nCrossBar);
    // Home and End: the window's first and last bar.
    EXPECT_TRUE(m_chart->HandleKeyDown(VK_END, 1, 0));
    EXPECT_EQ(298, m_chart->m_nCrossBar);
    EXPECT_TRUE(m_chart->HandleKeyDown(VK_HOME, 1, 0));
    EXPECT_EQ(199, m_chart->m_nCrossBar);
    // Up zooms in and skips the move its cursor jump makes; Down zooms out.
    EXPECT_TRUE(m_chart->HandleKeyDown(VK_UP, 1, 0));
    EXPECT_EQ(66, m_chart->m_nBarsShown);
    EXPECT_TRUE(m_chart->m_bSkipNextMove);
    EXPECT_TRUE(m_chart->HandleKeyDown(VK_DOWN, 1, 0));
    EXPECT_EQ(99, m_chart->m_nBarsShown);
    EXPECT_FALSE(m_chart->m_bSkipNextMove);
    for (UINT nKey : {VK_END, VK_HOME, VK_LEFT, VK_UP, VK_RIGHT, VK_DOWN})
        EXPECT_TRUE(m_chart->HandleKeyUp(nKey, 1, 0)) << nKey;
    EXPECT_FALSE(m_chart->HandleKeyUp(VK_ESCAPE, 1, 0));
}

// The keyboard's cross-hair shows the value window with the bar under it: a window of the K-line
// image's size, placed at the chart's top, listing that bar.
TEST_F(KLineInputTest, KeyCrossHairShowsTheValueWindowWithItsBar)
{
    Make("0", true);
    Serve(300);
    CValueWnd* pValue = m_chart->GetValueWnd();
    ASSERT_NE(nullptr, pValue);
    ASSERT_TRUE(::IsWindow(pValue->GetSafeHwnd()));
    CImage* pImage = CResourceManager::getInstance()->GetAppImage("chart_valuebar_kline");
    ASSERT_NE(nullptr, pImage);
    ASSERT_FALSE(pImage->IsNull());
    EXPECT_FALSE(pValue->IsWindowVisible());

    for (int i = 0; i < 6; ++i)
        EXPECT_TRUE(m_chart->HandleKeyDown(VK_LEFT, 1, 0));
    EXPECT_EQ(294, m_chart->m_nCrossBar);
    EXPECT_TRUE(pValue->IsWindowVisible());
    CRect rcValue;
    pValue->GetWindowRect(&rcValue);
    EXPECT_EQ(pImage->GetWidth(), rcValue.Width());
    EXPECT_EQ(pImage->GetHeight(), rcValue.Height());
    EXPECT_EQ(CValueWnd::MODE_KLINE, pValue->m_nMode);
    EXPECT_EQ(m_chart->GetTime(294), pValue->GetKLineBar().dwTime);
    EXPECT_DOUBLE_EQ(m_chart->GetClose(294), pValue->GetKLineBar().dClose);
    EXPECT_DOUBLE_EQ(m_chart->GetClose(293), pValue->m_dRefPrice);

    // The value window showing up under the cursor makes the chart hear a leave: the cross-hair
    // stays with its values, so that Escape still finds it.
    ::SetCursorPos(rcValue.CenterPoint().x, rcValue.CenterPoint().y);
    ASSERT_EQ(::WindowFromPoint(rcValue.CenterPoint()), pValue->GetSafeHwnd());
    m_chart->MouseLeave();
    EXPECT_TRUE(m_chart->m_bCrossHair);
    EXPECT_TRUE(pValue->IsWindowVisible());

    // Escape takes the cross-hair and the window away.
    EXPECT_TRUE(m_chart->HandleKeyDown(VK_ESCAPE, 1, 0));
    EXPECT_FALSE(pValue->IsWindowVisible());
}

TEST_F(KLineInputTest, LeftStopsAtTheFirstBar)
{
    Make("0");
    Serve(50);
    ASSERT_EQ(0, m_chart->m_nFirstDrawn);
    m_chart->HandleKeyDown(VK_RIGHT, 1, 0);
    ASSERT_EQ(0, m_chart->m_nCrossBar);
    EXPECT_TRUE(m_chart->HandleKeyDown(VK_LEFT, 1, 0));
    EXPECT_EQ(0, m_chart->m_nCrossBar);
    EXPECT_EQ(0, m_chart->m_nFirstDrawn);
    EXPECT_EQ(50, m_chart->m_nEndDrawn);
}

TEST_F(KLineInputTest, EscapeClosesTheHistoryPopupFirst)
{
    static bool s_bPopup = false;
    GetChartDialogSeam().isHistoryChartVisible = [] { return s_bPopup; };
    GetChartDialogSeam().hideHistoryChart = [] { s_bPopup = false; };
    Make("0");
    Serve(120);
    EXPECT_FALSE(m_chart->HandleKeyDown(VK_ESCAPE, 1, 0)); // no cross-hair: not ours
    m_chart->HandleKeyDown(VK_LEFT, 1, 0);
    ASSERT_TRUE(m_chart->m_bCrossHair);
    s_bPopup = true;
    EXPECT_TRUE(m_chart->HandleKeyDown(VK_ESCAPE, 1, 0));
    EXPECT_FALSE(s_bPopup);
    EXPECT_TRUE(m_chart->m_bCrossHair);
    EXPECT_TRUE(m_chart->HandleKeyDown(VK_ESCAPE, 1, 0));
    EXPECT_FALSE(m_chart->m_bCrossHair);
    EXPECT_EQ(-1, m_chart->m_nCrossBar);
}

TEST_F(KLineInputTest, SpaceSwitchesTheLinesAndLetsThePageHearIt)
{
    Make("0");
    MSG msg;
    while (::PeekMessage(&msg, m_host.GetSafeHwnd(), 3080, 3080, PM_REMOVE))
    {
    }
    ASSERT_TRUE(m_chart->m_bShowMA);
    EXPECT_FALSE(m_chart->HandleKeyDown(VK_SPACE, 1, 0));
    EXPECT_FALSE(m_chart->m_bShowMA);
    EXPECT_TRUE(::PeekMessage(&msg, m_host.GetSafeHwnd(), 3080, 3080, PM_REMOVE));
    EXPECT_EQ(0u, msg.wParam);
    EXPECT_EQ(0, msg.lParam);
    EXPECT_FALSE(m_chart->HandleKeyDown(VK_SPACE, 1, 0));
    EXPECT_TRUE(m_chart->m_bShowMA);
}

TEST_F(KLineInputTest, SmallChartsTakeNoKeys)
{
    for (const char* pszType : {"1", "3", "4", "5", "9"})
    {
        Make(pszType);
        Serve(300);
        const int nShown = m_chart->m_nBarsShown;
        const int bShowMA = m_chart->m_bShowMA;
        for (UINT nKey : {VK_LEFT, VK_RIGHT, VK_HOME, VK_END, VK_UP, VK_DOWN, VK_ESCAPE, VK_SPACE})
        {
            EXPECT_FALSE(m_chart->HandleKeyDown(nKey, 1, 0)) << pszType << " key " << nKey;
            EXPECT_FALSE(m_chart->HandleKeyUp(nKey, 1, 0)) << pszType << " key " << nKey;
        }
        EXPECT_EQ(-1, m_chart->m_nCrossBar) << pszType;
        EXPECT_EQ(nShown, m_chart->m_nBarsShown) << pszType;
        EXPECT_EQ(bShowMA, m_chart->m_bShowMA) << pszType;
        m_chart->DestroyWindow();
        m_host.DestroyWindow();
    }
}

// ---- Mouse
// ----------------------------------------------------------------------------------------

TEST_F(KLineInputTest, PaneBorderDragIsConfinedAndUndoneByTheNextLayout)
{
    Make("0", true);
    Serve(120);
    const auto& panes = m_chart->GetPanes();
    ASSERT_EQ(2u, panes.size());
    const CRect rcUpper = panes[0]->m_rcPane;
    const CRect rcLower = panes[1]->m_rcPane;
    const CPoint ptPress(rcUpper.CenterPoint().x, rcUpper.bottom);
    ASSERT_EQ(0, m_chart->BorderPaneAt(ptPress));
    m_chart->LButtonDown(MK_LBUTTON, ptPress);
    ASSERT_EQ(2, m_chart->m_nDragMode);
    EXPECT_TRUE(m_chart->m_bMouseCaptured);
    // The cursor is kept 30 pixels inside the two panes' outer edges.
    CRect rcClip;
    ::GetClipCursor(&rcClip);
    CRect rcExpected(rcUpper.left, rcUpper.top + 30, rcUpper.right, rcLower.bottom - 30);
    m_chart->ClientToScreen(&rcExpected);
    EXPECT_EQ(rcExpected, rcClip);
    // A release past the limit ends 30 pixels above the lower pane's bottom.
    m_chart->LButtonUp(0, CPoint(ptPress.x, rcLower.bottom + 40));
    EXPECT_EQ(-1, m_chart->m_nDragMode);
    EXPECT_FALSE(m_chart->m_bMouseCaptured);
    ::GetClipCursor(&rcClip);
    EXPECT_EQ(-32768, rcClip.left); // freed
    EXPECT_EQ(rcLower.bottom - 30, panes[0]->m_rcPane.bottom);
    EXPECT_EQ(rcLower.bottom - 30, panes[1]->m_rcPane.top);
    EXPECT_EQ(rcUpper.top, panes[0]->m_rcPane.top);
    EXPECT_EQ(rcLower.bottom, panes[1]->m_rcPane.bottom);
    // The pane button follows its pane.
    EXPECT_EQ(panes[1]->m_rcPane.top, CRect(m_chart->GetPaneButton(1)->GetRect()).top);
    // Nothing was saved: the next layout brings the weights' heights back.
    m_chart->SetRect(CRect(0, 0, 800, 500));
    EXPECT_EQ(rcUpper, panes[0]->m_rcPane);
    EXPECT_EQ(rcLower, panes[1]->m_rcPane);
}

TEST_F(KLineInputTest, DateRowDragScrollsTheChart)
{
    ASSERT_TRUE(m_host.CreateEx(0, nullptr, "host", WS_POPUP | WS_VISIBLE, 0, 0, 800, 500, nullptr,
                                nullptr));
    m_chart->SetParamers({{"charttype", "0"}, {"enablexmove", "true"}});
    ASSERT_TRUE(m_chart->CreateBlock(&m_host, 101));
    m_chart->SetVisible(TRUE);
    m_chart->SetGoods(kStock);
    m_chart->SetRect(CRect(0, 0, 800, 500));
    Serve(300);
    const CRect rcRow = m_chart->GetDateRow()->GetRect();
    ASSERT_FALSE(rcRow.IsRectEmpty());
    const int x0 = m_chart->IndexToX(250);
    m_chart->LButtonDown(MK_LBUTTON, CPoint(x0, rcRow.CenterPoint().y));
    ASSERT_EQ(1, m_chart->m_nDragMode);
    EXPECT_EQ(250, m_chart->m_nDragAnchor);
    // Dragging ten bars to the right shows ten older bars.
    m_chart->MouseMove(MK_LBUTTON, CPoint(m_chart->IndexToX(260), rcRow.CenterPoint().y));
    EXPECT_EQ(290, m_chart->m_nEndDrawn);
    EXPECT_EQ(190, m_chart->m_nFirstDrawn);
    // A lost capture ends the drag and frees the cursor.
    m_chart->SendMessage(WM_CAPTURECHANGED, 0, 0);
    EXPECT_EQ(-1, m_chart->m_nDragMode);
    CRect rcClip;
    ::GetClipCursor(&rcClip);
    EXPECT_EQ(-32768, rcClip.left);
    m_chart->MouseMove(0, CPoint(m_chart->IndexToX(200), rcRow.CenterPoint().y));
    EXPECT_EQ(290, m_chart->m_nEndDrawn);
}

TEST_F(KLineInputTest, RangeMenuZoomsOrOpensTheStatistics)
{
    static std::pair<int, int> s_range{-1, -1};
    GetChartDialogSeam().showRangeStatistics = [](CBlockChart*, int nFirst, int nLast) {
        s_range = {nFirst, nLast};
    };
    Make("0", true);
    Serve(120);
    std::string strItems;
    for (INT_PTR nChoice : {10, 20})
    {
        pelvar::ScopedModalAnswerer answer(
            [&](const pelvar::ModalRequest& r, INT_PTR& result)
            {
                if (r.kind != pelvar::ModalKind::Menu)
                    return false;
                strItems = r.text;
                // The menu pops up beside the cursor over the chart.
                if (nChoice == 10)
                {
                    EXPECT_TRUE(pelvar::SaveWindowPng(
                        r.hwnd, testsupport::ScreenshotPath("kline_range_menu.png")));
                }
                result = nChoice;
                return true;
            });
        m_chart->OnRangeSelected(40, 10);
    }
    EXPECT_NE(std::string::npos, strItems.find("区间统计"));
    EXPECT_NE(std::string::npos, strItems.find("放大"));
    EXPECT_EQ(std::make_pair(10, 40), s_range);
    EXPECT_EQ(10, m_chart->m_nFirstDrawn);
    EXPECT_EQ(41, m_chart->m_nEndDrawn);
    EXPECT_EQ(31, m_chart->m_nBarsShown);
}

// ---- Drawing tools --------------------------------------------------------------------------

TEST_F(KLineInputTest, TheMainChartDrawsThroughItsManagerAndTakesItAlong)
{
    CSystemInfo::GetInstance().m_bShowDrawLines = 1;
    Make("0");
    Serve(120);
    {
        CClientDC dc(m_chart.get());
        m_chart->Draw(&dc);
    }
    CDrawToolManager* pManager = m_chart->GetDrawManager();
    ASSERT_NE(pManager, nullptr);
    EXPECT_EQ(pManager->GetRecordKey(), CString("600000.4001"));

    // A rectangle dragged on the price pane is the manager's, not a range selection.
    const CRect rcPlot = m_chart->GetPanes().front()->m_axePrice.m_rcPlot;
    const CPoint from(rcPlot.left + 100, rcPlot.top + 40);
    const CPoint to(rcPlot.left + 260, rcPlot.top + 140);
    pManager->Command(m_chart->GetDrawHost(), 34959);
    m_chart->LButtonDown(MK_LBUTTON, from);
    m_chart->MouseMove(MK_LBUTTON, to);
    m_chart->LButtonUp(0, to);
    ASSERT_EQ(pManager->GetObjects().GetObjectCount(), 1);
    EXPECT_EQ(pManager->GetCommand(), static_cast<UINT>(DRAWCMD_SELECT));
    // Delete is the manager's while something is selected, then the chart's again.
    EXPECT_TRUE(m_chart->HandleKeyDown(VK_DELETE, 1, 0));
    EXPECT_EQ(pManager->GetObjects().GetObjectCount(), 0);
    EXPECT_FALSE(m_chart->HandleKeyDown(VK_DELETE, 1, 0));

    // The watchlist page turns the chart into its positions chart, then the chart goes: the
    // manager goes with it.
    m_chart->SetChartType(9);
    EXPECT_EQ(m_chart->GetDrawManager(), pManager);
    m_chart->DestroyWindow();
    m_chart.reset();
    EXPECT_EQ(CDrawToolManager::GetInstance(), nullptr);
    m_chart = std::make_unique<InputKLine>();
    CDataDrawTool::DeleteInstance();
}

// The chart page's drawing button opens the palette beside the chart; its rectangle tool and
// a drag on the chart with the mouse draw a rectangle, after which the tool lets go; the
// overlay palette's drawings toggle switches the drawings off.
TEST_F(KLineInputTest, TheDrawingButtonOpensThePaletteWhoseToolsDrawOnTheChart)
{
    CSystemInfo& info = CSystemInfo::GetInstance();
    info.m_bShowDrawLines = 1;
    Make("0", true);
    Serve(120);
    m_chart->UpdateWindow();
    pelvar::ProcessPendingEvents();
    CDrawToolManager* pManager = m_chart->GetDrawManager();
    ASSERT_NE(pManager, nullptr);
    EXPECT_EQ(m_chart->GetDrawMenu(), nullptr) << "made on the first request";
    m_chart->PostMessage(WM_KLINE_DRAWTOOL_COMMAND, 0, 0);
    pelvar::ProcessPendingEvents();
    CDlgDrawToolMenu* pMenu = m_chart->GetDrawMenu();
    ASSERT_NE(pMenu, nullptr);
    EXPECT_TRUE(pMenu->IsWindowVisible());
    EXPECT_EQ(pMenu->GetTradePlanButton()->m_nState, CFloatButton::STATE_NORMAL);
    auto click = [](CDlgFloat& palette, const CFloatButton* pButton)
    {
        ASSERT_NE(pButton, nullptr);
        const POINT pt = pButton->m_rect.CenterPoint();
        pelvar::SimulateMouse(palette.m_hWnd, WM_MOUSEMOVE, pt);
        pelvar::SimulateMouse(palette.m_hWnd, WM_LBUTTONDOWN, pt);
        pelvar::SimulateMouse(palette.m_hWnd, WM_LBUTTONUP, pt);
        pelvar::ProcessPendingEvents();
    };
    click(*pMenu, pMenu->GetLineButton());
    CDlgDrawToolLine& line = *pMenu->GetLinePalette();
    ASSERT_TRUE(line.IsWindowVisible());
    click(line, line.FindToolButton(34959));
    EXPECT_EQ(pManager->GetCommand(), 34959u);

    const CRect rcPlot = m_chart->GetPanes().front()->m_axePrice.m_rcPlot;
    const CPoint from(rcPlot.left + 100, rcPlot.top + 40);
    const CPoint to(rcPlot.left + 260, rcPlot.top + 140);
    pelvar::SimulateMouse(m_chart->m_hWnd, WM_MOUSEMOVE, from);
    pelvar::SimulateMouse(m_chart->m_hWnd, WM_LBUTTONDOWN, from);
    pelvar::SimulateMouse(m_chart->m_hWnd, WM_MOUSEMOVE, to, MK_LBUTTON);
    pelvar::SimulateMouse(m_chart->m_hWnd, WM_LBUTTONUP, to);
    pelvar::ProcessPendingEvents();
    EXPECT_EQ(pManager->GetObjects().GetObjectCount(), 1);
    EXPECT_EQ(pManager->GetCommand(), static_cast<UINT>(DRAWCMD_SELECT));
    EXPECT_TRUE(line.GetPressedButtons().empty());

    // The overlay palette shows the switches and turns the drawings off through the chart.
    m_chart->PostMessage(WM_KLINE_DRAWTOOL_COMMAND, 0, 0);
    pelvar::ProcessPendingEvents();
    EXPECT_FALSE(line.IsWindowVisible());
    click(*pMenu, pMenu->GetOverlayButton());
    CDlgOverlayStatus& overlay = *pMenu->GetOverlayPalette();
    ASSERT_TRUE(overlay.IsWindowVisible());
    CFloatButton* pDrawings = overlay.GetToggle(5);
    ASSERT_NE(pDrawings, nullptr);
    EXPECT_EQ(pDrawings->m_nState, CFloatButton::STATE_PRESSED);
    click(overlay, pDrawings);
    EXPECT_EQ(info.m_bShowDrawLines, 0);
    EXPECT_EQ(pManager->IsEnabled(), 0);
    click(overlay, pDrawings);
    EXPECT_EQ(info.m_bShowDrawLines, 1);
    EXPECT_EQ(pManager->GetObjects().GetObjectCount(), 1) << "loaded again";

    // Hidden with the chart; gone with it.
    m_chart->SetVisible(FALSE);
    EXPECT_FALSE(overlay.IsWindowVisible());
    m_chart->DestroyWindow();
    m_chart.reset();
    EXPECT_EQ(CDrawToolManager::GetInstance(), nullptr);
    m_chart = std::make_unique<InputKLine>();
    CDataDrawTool::DeleteInstance();
}

// The line palette's period and Fibonacci buttons draw their lines with one drag on the chart;
// the parallel line's command takes two drags; all three paint on the chart's bars.
TEST_F(KLineInputTest, TimeToolsAndTheParallelLineDrawOnTheChart)
{
    CSystemInfo::GetInstance().m_bShowDrawLines = 1;
    Make("0", true);
    Serve(120);
    m_chart->UpdateWindow();
    pelvar::ProcessPendingEvents();
    CDrawToolManager* pManager = m_chart->GetDrawManager();
    ASSERT_NE(pManager, nullptr);
    m_chart->PostMessage(WM_KLINE_DRAWTOOL_COMMAND, 0, 0);
    pelvar::ProcessPendingEvents();
    CDlgDrawToolMenu* pMenu = m_chart->GetDrawMenu();
    ASSERT_NE(pMenu, nullptr);
    auto click = [](CDlgFloat& palette, const CFloatButton* pButton)
    {
        ASSERT_NE(pButton, nullptr);
        const POINT pt = pButton->m_rect.CenterPoint();
        pelvar::SimulateMouse(palette.m_hWnd, WM_MOUSEMOVE, pt);
        pelvar::SimulateMouse(palette.m_hWnd, WM_LBUTTONDOWN, pt);
        pelvar::SimulateMouse(palette.m_hWnd, WM_LBUTTONUP, pt);
        pelvar::ProcessPendingEvents();
    };
    const CRect rcPlot = m_chart->GetPanes().front()->m_axePrice.m_rcPlot;
    auto drag = [&](CPoint from, CPoint to)
    {
        pelvar::SimulateMouse(m_chart->m_hWnd, WM_MOUSEMOVE, from);
        pelvar::SimulateMouse(m_chart->m_hWnd, WM_LBUTTONDOWN, from);
        pelvar::SimulateMouse(m_chart->m_hWnd, WM_MOUSEMOVE, to, MK_LBUTTON);
        pelvar::SimulateMouse(m_chart->m_hWnd, WM_LBUTTONUP, to);
        pelvar::ProcessPendingEvents();
    };
    click(*pMenu, pMenu->GetLineButton());
    CDlgDrawToolLine& line = *pMenu->GetLinePalette();
    ASSERT_TRUE(line.IsWindowVisible());
    // The time tools lie in the unfolded part.
    click(line, line.GetAdd());

    click(line, line.FindToolButton(34965));
    EXPECT_EQ(pManager->GetCommand(), 34965u);
    drag(CPoint(rcPlot.left + 30, rcPlot.top + 60), CPoint(rcPlot.left + 90, rcPlot.top + 80));
    click(line, line.FindToolButton(34964));
    EXPECT_EQ(pManager->GetCommand(), 34964u);
    drag(CPoint(rcPlot.left + 40, rcPlot.top + 100), CPoint(rcPlot.left + 70, rcPlot.top + 120));
    ASSERT_EQ(pManager->GetObjects().GetObjectCount(), 2);
    EXPECT_STREQ(pManager->GetObjects().GetAt(0)->ClassName(), "PeriodLineTool");
    EXPECT_STREQ(pManager->GetObjects().GetAt(1)->ClassName(), "F_PerLineTool");

    // The parallel line: the base line, then a second drag for its third anchor.
    pManager->Command(m_chart->GetDrawHost(), 34974);
    drag(CPoint(rcPlot.left + 120, rcPlot.top + 150), CPoint(rcPlot.left + 220, rcPlot.top + 110));
    EXPECT_EQ(pManager->GetObjects().GetObjectCount(), 2);
    drag(CPoint(rcPlot.left + 150, rcPlot.top + 200), CPoint(rcPlot.left + 160, rcPlot.top + 190));
    ASSERT_EQ(pManager->GetObjects().GetObjectCount(), 3);
    auto* pParallel = dynamic_cast<CTriangleTool*>(pManager->GetObjects().GetAt(2));
    ASSERT_NE(pParallel, nullptr);
    EXPECT_STREQ(pParallel->ClassName(), "NewPXXTool");
    EXPECT_TRUE(pParallel->IsComplete());

    // A paint of the chart draws the lines on its bars.
    m_chart->Invalidate(FALSE);
    m_chart->UpdateWindow();
    pelvar::ProcessPendingEvents();
    auto* pPeriod = dynamic_cast<CDCLineTool*>(pManager->GetObjects().GetAt(0));
    ASSERT_NE(pPeriod, nullptr);
    EXPECT_GT(pPeriod->GetPositions().size(), 2u);
    for (int x : pPeriod->GetPositions())
    {
        EXPECT_GE(x, rcPlot.left);
        EXPECT_LT(x, rcPlot.right);
    }
    // The line and its parallel, across the plot.
    const auto& segments = pParallel->GetDrawnSegments();
    ASSERT_EQ(segments.size(), 4u);
    EXPECT_EQ(segments[2].x, rcPlot.left);
    EXPECT_EQ(segments[3].x, rcPlot.right);

    m_chart->DestroyWindow();
    m_chart.reset();
    m_chart = std::make_unique<InputKLine>();
    CDataDrawTool::DeleteInstance();
}

// Every button of the line palette draws its object with one drag on the chart; the
// regression line then lies on the chart's bars and the golden section across its plot.
TEST_F(KLineInputTest, EveryLinePaletteButtonDrawsItsObjectOnTheChart)
{
    CSystemInfo::GetInstance().m_bShowDrawLines = 1;
    Make("0", true);
    Serve(120);
    m_chart->UpdateWindow();
    pelvar::ProcessPendingEvents();
    CDrawToolManager* pManager = m_chart->GetDrawManager();
    ASSERT_NE(pManager, nullptr);
    m_chart->PostMessage(WM_KLINE_DRAWTOOL_COMMAND, 0, 0);
    pelvar::ProcessPendingEvents();
    CDlgDrawToolMenu* pMenu = m_chart->GetDrawMenu();
    ASSERT_NE(pMenu, nullptr);
    auto click = [](CDlgFloat& palette, const CFloatButton* pButton)
    {
        ASSERT_NE(pButton, nullptr);
        const POINT pt = pButton->m_rect.CenterPoint();
        pelvar::SimulateMouse(palette.m_hWnd, WM_MOUSEMOVE, pt);
        pelvar::SimulateMouse(palette.m_hWnd, WM_LBUTTONDOWN, pt);
        pelvar::SimulateMouse(palette.m_hWnd, WM_LBUTTONUP, pt);
        pelvar::ProcessPendingEvents();
    };
    const CRect rcPlot = m_chart->GetPanes().front()->m_axePrice.m_rcPlot;
    auto drag = [&](CPoint from, CPoint to)
    {
        pelvar::SimulateMouse(m_chart->m_hWnd, WM_MOUSEMOVE, from);
        pelvar::SimulateMouse(m_chart->m_hWnd, WM_LBUTTONDOWN, from);
        pelvar::SimulateMouse(m_chart->m_hWnd, WM_MOUSEMOVE, to, MK_LBUTTON);
        pelvar::SimulateMouse(m_chart->m_hWnd, WM_LBUTTONUP, to);
        pelvar::ProcessPendingEvents();
    };
    click(*pMenu, pMenu->GetLineButton());
    CDlgDrawToolLine& line = *pMenu->GetLinePalette();
    ASSERT_TRUE(line.IsWindowVisible());
    click(line, line.GetAdd());
    const struct
    {
        UINT nCommand;
        const char* pszClass;
    } buttons[] = {
        {34952, "ShuiPingTool"},  {34953, "QSLineTool"},     {34954, "SHEXIANTool"},
        {34955, "LineTool"},      {34956, "XXHGLineTool"},   {34957, "HGDLineTool"},
        {34958, "HGSXLineTool"},  {34959, "BoxTool"},        {34960, "SXTDTool"},
        {34961, "GoldLineTool"},  {34962, "BFBLineTool"},    {34963, "BDLineTool"},
        {34964, "F_PerLineTool"}, {34965, "PeriodLineTool"}, {34966, "ArcTool"},
        {34967, "SZTool"},        {34968, "F_ArcTool"},      {34969, "GanTool"},
    };
    int n = 0;
    for (const auto& button : buttons)
    {
        click(line, line.FindToolButton(button.nCommand));
        ASSERT_EQ(pManager->GetCommand(), button.nCommand) << button.pszClass;
        const int x = rcPlot.left + 20 + (n % 6) * 40;
        drag(CPoint(x, rcPlot.top + 40 + (n / 6) * 20), CPoint(x + 60, rcPlot.top + 120));
        ASSERT_EQ(pManager->GetObjects().GetObjectCount(), n + 1) << button.pszClass;
        EXPECT_STREQ(pManager->GetObjects().GetAt(n)->ClassName(), button.pszClass);
        ++n;
    }

    m_chart->Invalidate(FALSE);
    m_chart->UpdateWindow();
    pelvar::ProcessPendingEvents();
    // The regression line was fitted to the chart's bars: its ends lie on the plot.
    auto* pFit = dynamic_cast<CXXHGLineTool*>(pManager->GetObjects().GetAt(4));
    ASSERT_NE(pFit, nullptr);
    const RECT segment = pFit->GetSegment();
    EXPECT_GE(segment.left, rcPlot.left);
    EXPECT_LT(segment.right, rcPlot.right);
    EXPECT_GT(pFit->GetStart(), 0.0);
    // The golden section is hit far from its anchors.
    auto* pGold = dynamic_cast<CGoldLineTool*>(pManager->GetObjects().GetAt(9));
    ASSERT_NE(pGold, nullptr);
    EXPECT_EQ(pGold->HitTest(rcPlot.right - 5, pGold->LevelY(618)), 3);

    m_chart->DestroyWindow();
    m_chart.reset();
    m_chart = std::make_unique<InputKLine>();
    CDataDrawTool::DeleteInstance();
}

TEST_F(KLineInputTest, OnlyTheMainChartGetsAManager)
{
    Make("1");
    EXPECT_EQ(CDrawToolManager::GetInstance(), nullptr);
    EXPECT_EQ(m_chart->GetDrawManager(), nullptr);
}

} // namespace klineinputtest
