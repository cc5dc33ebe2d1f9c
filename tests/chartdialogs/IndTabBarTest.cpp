// The indicator tab bar under the chart pages' K-line: its tab list file, the row it builds for
// a width, what a tab, the overflow menu, the title, the edit button and the keyboard wizard's
// pick send to the page (message 3079, forwarded to a real K-line), and the signature tip.
#include "chart/ChartSeam.h"
#include "chart/blocks/BlockIndTab.h"
#include "chart/blocks/BlockKLine.h"
#include "chart/indicators/QNIndClass.h"
#include "chartdialogs/BlockIndTabNew.h"
#include "chartdialogs/DlgIndExtention.h"
#include "core/base/AppPath.h"
#include "core/base/ShellServices.h"
#include "core/base/SystemInfo.h"
#include "core/goods/Goods.h"
#include "core/goods/GoodsTable.h"
#include "core/quotes/ValueDataManager.h"
#include "core/series/DayData.h"
#include "platform/win/user/GuiApplication.h"
#include "platform/win/user/GuiTesting.h"
#include "platform/win/gdi/Image.h"
#include "platform/win/mfc/WinApp.h"
#include "platform/wqc/Buffer.h"
#include "platform/wqframe/ResourceManager.h"
#include "shell/usercenter/DlgUserHome.h"
#include "shell/app/UAClient.h"
#include "shell/pages/PageRegistry.h"
#include "shell/usercenter/WebPageHosts.h"
#include "shell/pages/XContext.h"
#include "shell/pages/XPageFactory.h"
#include "tests/chart/ChartTestSupport.h"
#include "tests/support/ProgramSkin.h"
#include "tests/support/TestSupport.h"
#include "ui/controls/NewMenu.h"
#include "ui/xml/ButtonUI.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace indtabbartest
{

constexpr DWORD kStock = 600000;

using Names = std::vector<std::string>;
using Switch = std::pair<std::string, std::string>;

std::string Str(const CString& s)
{
    return std::string(static_cast<const char*>(s));
}

// Turns the bar's CString lists into std::string lists so that gtest can compare them with brace
// lists and print both sides when they differ.
Names ToNames(const std::vector<CString>& list)
{
    Names names;
    for (const CString& s : list)
        names.push_back(Str(s));
    return names;
}

std::vector<CString> ToList(const Names& names)
{
    return std::vector<CString>(names.begin(), names.end());
}

// The bytes of a tab list file: the count as given, then the names.
std::string TabFile(int nCount, const Names& names)
{
    // The count is not checked against the number of names, so a case can write a count of 4 over
    // two names, or -1 over one. Empty names are written too.
    CBuffer buf(256, TRUE);
    buf.WriteInt(nCount);
    for (const std::string& s : names)
        buf.WriteStringLong(s.c_str());
    // The length is passed explicitly because the count is binary and holds zero bytes; a
    // conversion that stops at the first zero would lose the names.
    return std::string(reinterpret_cast<const char*>(buf.GetBuffer()), buf.GetBufferLen());
}

// Opens the protected series of the K-line to the fixture, which has to put day bars into it.
// Series() gives null when the series is not a CNewDayData, and Serve checks for that.
class KLine : public CBlockKLine
{
public:
    using CBlockKLine::CBlockKLine;
    CNewDayData* Series() const { return dynamic_cast<CNewDayData*>(m_pSeries); }
};

// The block creator that SetUp registers under "blockkline", so that the layout written by
// MakePage builds a KLine and the cast there succeeds.
CBlockWnd* NewTestKLine(CPage* pPage, CPageItem* pItem)
{
    return new KLine(pPage, pItem);
}

// A page that hands the bar's switches to its K-line as the chart pages do, keeping each one.
class SwitchPage : public CPage
{
public:
    // Each message as an (added, removed) pair in order of arrival. An empty string on one side
    // means that nothing is added or nothing is removed.
    std::vector<Switch> switches;
    // MakePage sets this to "qj_mainkline" for a panorama page. With a wrong name the switches
    // would still be recorded but would not reach a chart.
    CString strKLine = "main_kline";

protected:
    // Both message parameters are pointers to C strings owned by the sender. They are copied into
    // std::strings here and used before the call returns, which is why the message has to be sent
    // and cannot be posted.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message != WM_CHART_SWITCH_INDICATOR)
            return CPage::WindowProc(message, wParam, lParam);
        const char* pszAdd = reinterpret_cast<const char*>(wParam);
        const char* pszRemove = reinterpret_cast<const char*>(lParam);
        switches.emplace_back(pszAdd, pszRemove);
        // The switch is recorded before this lookup, so a test can tell what the bar sent
        // (switches) from what the chart made of it (Shown).
        if (auto* pKLine = dynamic_cast<CBlockKLine*>(GetBlockByName(strKLine)))
            pKLine->SwitchIndicator(pszAdd, pszRemove);
        return 0;
    }
};

class TabApp : public CWinApp
{
};

// Offers two ways to get a bar: LooseBar for tests of the row alone, and MakePage for tests that
// need a chart to switch. SetUp changes process-wide state (skin, seams, page registry, usage
// sink, MLX status), so whatever it changes there has to be put back in TearDown.
class IndTabBarTest : public charttest::LibraryFixture
{
protected:
    void SetUp() override
    {
        pelvar::EnsureGuiApplication();
        SelectTemplate("blue");
        // The main/sub split decides what a new indicator replaces: these three are overlays on
        // the price pane, the eight below get panes of their own. MLX and EMA are default tabs but
        // are not added here.
        for (const char* pszMain : {"MA", "BOLL", "SAR"})
            AddInd(pszMain, "M1:MA(CLOSE,5);", TRUE);
        for (const char* pszSub : {"VOL", "MACD", "KDJ", "RSI", "DMA", "CR", "EMV", "ARBR"})
            AddInd(pszSub, "A:MA(CLOSE,5);B:MA(CLOSE,10);", FALSE);
        goodstest::SetName(*GetGoodsTable()->GetGoods(kStock, TRUE), "浦发银行");
        // The bar reads and writes its tab list under L2Data; MakePage writes its layout file
        // under Config.
        std::filesystem::create_directories(m_app.path() / "L2Data");
        std::filesystem::create_directories(m_app.path() / "Config");
        CSystemInfo& info = CSystemInfo::GetInstance();
        m_nSavedMLX = info.m_nMLXStatus;
        // With status 0 a new chart shows MA and VOL; with 1 it shows MLX as well. A test that
        // wants the latter sets 1 before it calls MakePage.
        info.m_nMLXStatus = 0;
        // Copies taken before the registrations below change the originals; TearDown assigns them
        // back.
        m_savedSeams = GetShellSeams();
        m_savedPages = GetPageRegistry();
        RegisterChartLibrary();
        RegisterIndicatorTabBar(GetPageRegistry());
        // Comes after the two registrations so that this entry is the one left standing for
        // "blockkline", whatever they put there.
        GetPageRegistry().blockCreators["blockkline"] = &NewTestKLine;
        // Keeps the action numbers in order and drops the second argument. The lambda holds this
        // fixture, so TearDown has to remove it before the fixture goes.
        SetUsageRecordSinkForTest([this](int nAction, int) { usage.push_back(nAction); });
        ASSERT_TRUE(m_host.CreateEx(0, nullptr, "host", WS_POPUP | WS_VISIBLE, 0, 0, 1000, 560,
                                    nullptr, nullptr));
        m_winApp.m_pMainWnd = &m_host;
    }
    // Blocks go before the host window they were created on, and the page goes before the factory
    // it was attached to. The seams and the registry are restored after that, so the destructors
    // still run with the ones the blocks were built with.
    void TearDown() override
    {
        m_loose.clear();
        delete m_pPage;
        m_pPage = nullptr;
        m_pFactory.reset();
        m_winApp.m_pMainWnd = nullptr;
        m_host.DestroyWindow();
        pelvar::ProcessPendingEvents();
        CValueDataManager::GetInstance().Clear();
        GetShellSeams() = m_savedSeams;
        GetPageRegistry() = m_savedPages;
        SetUsageRecordSinkForTest(nullptr);
        CSystemInfo::GetInstance().m_nMLXStatus = m_nSavedMLX;
        // Restoring the skin does not bring back the colours and fonts loaded from the test's
        // template, so both are loaded again afterwards, as in SelectTemplate.
        m_skin.Restore();
        LoadSkinColors();
        LoadSkinFonts();
    }

    void SelectTemplate(const char* pszTemplate)
    {
        m_skin.Select(PELVAR_PROGRAM_DIR "Skin/", pszTemplate);
        LoadSkinColors();
        LoadSkinFonts();
    }
    // bMainChart TRUE makes an overlay on the price pane, FALSE an indicator with a pane of its
    // own.
    static void AddInd(const char* pszName, const char* pszFormula, BOOL bMainChart)
    {
        CQNInd ind = charttest::MakeInd(pszName, pszFormula);
        ind.m_bMainChart = bMainChart;
        Library().m_arrInd.Add(ind);
    }
    // The panorama chart (charttype 7) keeps its list in a file of its own, so the two bars do not
    // overwrite each other's tabs.
    std::filesystem::path TabFilePath(bool bPanorama = false) const
    {
        return m_app.path() / "L2Data" / (bPanorama ? "QJChartsInd.dat" : "ChartsInd.dat");
    }

    // A bar of its own window on the host (no page), its parameters set, laid out W wide.
    CBlockIndTabNew* LooseBar(int nWidth, const PageParamMap& params = {})
    {
        // The parameters are set before the window is created, and the width comes after it. The
        // fixture owns the bar through m_loose, so the returned pointer is good until TearDown and
        // must not be deleted by the test.
        auto pBar = std::make_unique<CBlockIndTabNew>();
        pBar->SetParamers(params);
        // The control id grows with the number of bars kept, so several bars can live on the host
        // at once: 900, 901 and so on.
        EXPECT_TRUE(pBar->CreateBlock(&m_host, 900 + static_cast<UINT>(m_loose.size())));
        pBar->SetRect(CRect(0, 0, nWidth, 19));
        pBar->SetVisible(TRUE);
        m_loose.push_back(std::move(pBar));
        return m_loose.back().get();
    }

    // A page with the K-line (120 day bars) over the bar, as the chart page has them.
    SwitchPage* MakePage(int nWidth = 1000, bool bPanorama = false)
    {
        // The chart type decides three things that have to agree: the name of the K-line block,
        // the name of the bar block and the charttype given to both.
        const char* pszKLine = bPanorama ? "qj_mainkline" : "main_kline";
        const char* pszBar = bPanorama ? "qj_indtab" : "indtab";
        const char* pszType = bPanorama ? "7" : "0";
        // The K-line stands above the bar, and the bar gets a size of 19, the same height LooseBar
        // uses. Both carry the charttype, since the bar picks its file by it.
        std::string layout =
            std::string("<?xml version=\"1.0\" encoding=\"GBK\"?>\n<page>\n") + "  <item name=\"" +
            pszKLine + "\" class=\"blockkline\" size=\"*\">\n" +
            "    <param name=\"charttype\" value=\"" + pszType + "\"/>\n" +
            "  </item>\n  <item name=\"" + pszBar + "\" class=\"blockindtabnew\" size=\"19\">\n" +
            "    <param name=\"charttype\" value=\"" + pszType + "\"/>\n" + "  </item>\n</page>\n";
        testsupport::WriteFileBytes(m_app.path() / "Config" / "indtab_test.xml", layout);
        m_pFactory = std::make_unique<CXPageFactory>(&m_host);
        // Overwrites m_pPage without deleting the old page, so a test that builds a second page
        // has to delete the first one itself.
        m_pPage = new SwitchPage;
        m_pPage->strKLine = pszKLine;
        m_pPage->Attach(nullptr, &m_context, m_pFactory.get(), "indtab_test");
        // Reads the layout back through GetConfigPath(), which therefore has to lead to the Config
        // directory the file was just written to.
        EXPECT_TRUE(m_pPage->CreatePage(&m_host, GetConfigPath() + "indtab_test.xml"));
        m_pPage->SetRect(CRect(0, 0, nWidth, 540));
        m_pPage->ShowWindow(SW_SHOW);
        m_pPage->OnChangeSkin();
        m_pPage->SetGoods(kStock);
        m_pKLine = dynamic_cast<KLine*>(m_pPage->GetBlockByName(pszKLine));
        m_pBar = dynamic_cast<CBlockIndTabNew*>(m_pPage->GetBlockByName(pszBar));
        EXPECT_NE(m_pKLine, nullptr);
        EXPECT_NE(m_pBar, nullptr);
        // The EXPECTs above do not stop the function, so a missing K-line is tested again here
        // before Serve dereferences it.
        if (m_pKLine)
            Serve(120);
        // The bar marks what the chart shows when it lays its row out.
        m_pPage->SetRect(CRect(0, 0, nWidth, 540));
        pelvar::ProcessPendingEvents();
        return m_pPage;
    }
    // The ASSERT leaves only this function; the caller goes on with an empty chart but the test is
    // marked as failed.
    void Serve(int n)
    {
        CNewDayData* pDay = m_pKLine->Series();
        ASSERT_NE(pDay, nullptr);
        charttest::ServeDayBars(pDay, n);
    }

    // What the chart itself reports, in its own order: the overlay first, then the sub-panes, then
    // MLX when its colouring is on.
    Names Shown() const
    {
        CStringArray arr;
        m_pKLine->GetPaneIndNames(arr);
        Names names;
        for (INT_PTR i = 0; i < arr.GetSize(); ++i)
            names.push_back(Str(arr[i]));
        return names;
    }
    // Goes through the tab list, so the result is in tab order and not in chart order: a chart
    // showing MA, VOL gives VOL, MA with the default list. Tabs without a button, such as those in
    // the overflow, are left out even if their indicator is shown.
    static Names SelectedTabs(CBlockIndTabNew* pBar)
    {
        Names names;
        for (const CString& s : pBar->GetTabs())
            if (CButtonUI* pTab = pBar->GetTabButton(s); pTab && pTab->IsSelected())
                names.push_back(Str(s));
        return names;
    }
    // Press and release over the control's middle, as the mouse does.
    static void ClickControl(CBlockIndTabNew* pBar, const char* pszName)
    {
        // The control is looked up on each click because a switch or a new list may have rebuilt
        // the row. A missing name ends this function only, and the test goes on after recording
        // the failure.
        CControlUI* pControl = pBar->GetWindowUI().FindControl(pszName);
        ASSERT_NE(pControl, nullptr) << pszName;
        const CPoint pt = CRect(pControl->GetRect()).CenterPoint();
        // The move comes first so that the control is the one under the mouse when the button goes
        // down. The points are client coordinates of the bar, as these messages carry them.
        pBar->SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(pt.x, pt.y));
        pBar->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(pt.x, pt.y));
        pBar->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(pt.x, pt.y));
    }
    // Each block is invalidated and painted at once, so the picture shows the present state and
    // not what was drawn before the last switch.
    void Shot(const char* pszName)
    {
        pelvar::ProcessPendingEvents();
        std::vector<CBlockWnd*> blocks;
        m_pPage->GetRootSet()->GetAllBlocks(blocks);
        for (CBlockWnd* p : blocks)
        {
            p->Invalidate(TRUE);
            ::UpdateWindow(p->GetSafeHwnd());
        }
        EXPECT_TRUE(
            pelvar::SaveWindowPng(m_pPage->GetSafeHwnd(), testsupport::ScreenshotPath(pszName)));
    }

    testsupport::ProgramSkin m_skin;
    TabApp m_winApp;
    ShellSeams m_savedSeams;
    PageRegistry m_savedPages;
    int m_nSavedMLX = 0;
    CWnd m_host;
    CXContext m_context;
    std::unique_ptr<CXPageFactory> m_pFactory;
    // Owned by the fixture and deleted in TearDown. The K-line and bar pointers below belong to
    // this page and are stale once it is deleted, until MakePage sets them again.
    SwitchPage* m_pPage = nullptr;
    KLine* m_pKLine = nullptr;
    CBlockIndTabNew* m_pBar = nullptr;
    // Held by pointer so that a bar stays at its address when the vector grows; tests keep raw
    // pointers to it.
    std::vector<std::unique_ptr<CBlockIndTabNew>> m_loose;
    std::vector<int> usage;
};

// ---- The tab list file ------------------------------------------------------------------------

TEST_F(IndTabBarTest, TabListFileGivesTheListOrTheDefaults)
{
    // The full list is spelled out below because later tests count on its order and length, for
    // instance which eight names overflow when five tabs fit.
    const Names defaults = ToNames(CBlockIndTabNew::DefaultTabs());
    ASSERT_EQ(defaults, (Names{"MLX", "VOL", "MACD", "KDJ", "ARBR", "CR", "DMA", "EMV", "RSI", "MA",
                               "BOLL", "EMA", "SAR"}));
    struct Case
    {
        const char* what;
        bool bWrite;
        std::string bytes;
        Names expected;
        bool bDefaults;
    };
    // Three names, from which one case cuts the last two bytes: the count still says 3 but the
    // last name is incomplete, so the names read before it are dropped too and the defaults are
    // used.
    const std::string full = TabFile(3, {"MLX", "KDJ", "RSI"});
    // The line runs between unreadable and empty: a count that is negative or not covered by the
    // data gives the defaults, while a count of 0 is a valid list with no tabs.
    const Case cases[] = {
        {"missing file", false, "", defaults, true},
        {"negative count", true, TabFile(-1, {"VOL"}), defaults, true},
        {"count beyond the names", true, TabFile(4, {"VOL", "KDJ"}), defaults, true},
        {"cut inside a name", true, full.substr(0, full.size() - 2), defaults, true},
        {"shorter than the count field", true, "\x02\x00", defaults, true},
        {"count 0", true, TabFile(0, {}), {}, false},
        {"empty names skipped", true, TabFile(4, {"VOL", "", "KDJ", ""}), {"VOL", "KDJ"}, false},
        {"whole file", true, full, {"MLX", "KDJ", "RSI"}, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A bar that fell back to the defaults has written them on its way out, so the file is
        // removed before each case; otherwise "missing file" would hold only for the first one.
        std::filesystem::remove(TabFilePath());
        if (c.bWrite)
            testsupport::WriteFileBytes(TabFilePath(), c.bytes);
        {
            // The inner block ends the bar's life before the file is read, because an unsaved list
            // is written by its destructor.
            CBlockIndTabNew bar;
            bar.SetParamers({});
            EXPECT_EQ(ToNames(bar.GetTabs()), c.expected);
            // Falling back to the defaults counts as a change, which is what makes the bar write
            // them. Skipped empty names do not count, so that file keeps its four entries.
            EXPECT_EQ(bar.IsModified(), c.bDefaults ? TRUE : FALSE);
        }
        // The defaults are written when the bar goes; a list read is left as it was.
        if (c.bDefaults)
            EXPECT_EQ(testsupport::ReadFileBytes(TabFilePath()), TabFile(13, defaults));
        else
            EXPECT_EQ(testsupport::ReadFileBytes(TabFilePath()), c.bytes);
    }
}

TEST_F(IndTabBarTest, TabListsRoundTripPerChartType)
{
    const Names chart{"MLX", "RSI", "VOL"};
    const Names panorama{"MACD", "SAR"};
    {
        CBlockIndTabNew bar;
        bar.SetParamers({});
        bar.SetTabs(ToList(chart));
        CBlockIndTabNew qj;
        // Type 7 selects the panorama file, and maxind replaces the default of 3 that the last
        // check of this test sees on a bar without the parameter.
        qj.SetParamers({{"charttype", "7"}, {"maxind", "2"}});
        EXPECT_EQ(qj.GetChartType(), 7);
        EXPECT_EQ(qj.GetMaxInd(), 2);
        qj.SetTabs(ToList(panorama));
        EXPECT_TRUE(qj.AddTab("KDJ"));
    }
    // The first bar started from the defaults and wrote its list when it went; the panorama's
    // AddTab wrote its list at once.
    EXPECT_EQ(testsupport::ReadFileBytes(TabFilePath()), TabFile(3, chart));
    EXPECT_EQ(testsupport::ReadFileBytes(TabFilePath(true)), TabFile(3, {"MACD", "SAR", "KDJ"}));
    // A new bar has to find the three tabs in the file alone. It starts unmodified, as its list
    // was read and not made up from the defaults.
    CBlockIndTabNew again;
    again.SetParamers({{"charttype", "7"}});
    EXPECT_EQ(ToNames(again.GetTabs()), (Names{"MACD", "SAR", "KDJ"}));
    EXPECT_FALSE(again.IsModified());
    EXPECT_EQ(again.GetMaxInd(), 3);
}

// ---- The row ------------------------------------------------------------------------------------

TEST_F(IndTabBarTest, RowFitsTabsToTheWidthAndOverflowsTheRest)
{
    // The file is written up front so that each bar reads the same 13 tabs.
    testsupport::WriteFileBytes(TabFilePath(),
                                TabFile(13, ToNames(CBlockIndTabNew::DefaultTabs())));
    struct Case
    {
        int nWidth;
        int nTabs;
        int nExtWidth; // 0: no overflow button
    };
    // 76 is the title (45) plus the edit button (31), and a tab takes 60. If all 13 tabs fit,
    // there is no overflow button. Otherwise 31 is kept free for it and it fills what the tabs
    // leave: at 76 + 330, (330 - 31) / 60 gives 4 tabs and 330 - 240 = 90 for the button; one
    // pixel more gives 5 tabs and 31.
    const Case cases[] = {
        {76 + 60 * 5 + 30, 4, 90},
        {76 + 60 * 5 + 31, 5, 31},
        {76 + 60 * 12 + 31, 12, 31},
        {76 + 60 * 13, 13, 0},
        {76 + 60 * 13 + 29, 13, 0},
        {76 + 60 * 1 + 30, 0, 90},
        {107, 0, 31},
        {100, 0, 24},
        {60, 0, 16},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.nWidth);
        CBlockIndTabNew* pBar = LooseBar(c.nWidth);
        const auto& controls = pBar->GetWindowUI().GetControls();
        // Title and edit button make 2, the overflow button makes 3. Comparing the total also
        // catches controls left over or built twice.
        ASSERT_EQ(controls.size(), static_cast<size_t>(c.nTabs + (c.nExtWidth ? 3 : 2)));
        EXPECT_EQ(controls.front()->GetName(), CString("IndTitle"));
        EXPECT_EQ(CRect(controls.front()->GetRect()), CRect(0, 0, 45, 19));
        for (int i = 0; i < c.nTabs; ++i)
        {
            const CString& strName = pBar->GetTabs()[i];
            CButtonUI* pTab = pBar->GetTabButton(strName);
            ASSERT_NE(pTab, nullptr) << i;
            EXPECT_EQ(CRect(pTab->GetRect()), CRect(45 + 60 * i, 0, 105 + 60 * i, 19));
            // The signature tab is the one whose text differs from its indicator name; lookups and
            // messages still use "MLX".
            EXPECT_EQ(pTab->GetText(), strName == "MLX" ? CString("Marlune线") : strName);
        }
        const Names tabs = ToNames(pBar->GetTabs());
        // The overflow is the tail of the list: after the first tab that does not fit, no later
        // one is put in the row.
        EXPECT_EQ(ToNames(pBar->GetOverflow()), Names(tabs.begin() + c.nTabs, tabs.end()));
        CControlUI* pEdit = pBar->GetWindowUI().FindControl("IndModify");
        ASSERT_NE(pEdit, nullptr);
        EXPECT_EQ(CRect(pEdit->GetRect()), CRect(c.nWidth - 31, 0, c.nWidth, 19));
        CControlUI* pExt = pBar->GetWindowUI().FindControl("ExtInd");
        ASSERT_EQ(pExt != nullptr, c.nExtWidth != 0);
        if (pExt)
        {
            // It ends where the edit button starts.
            EXPECT_EQ(pExt->GetRect().right, c.nWidth - 31);
            EXPECT_EQ(pExt->GetRect().right - pExt->GetRect().left, c.nExtWidth);
            EXPECT_EQ(pExt->GetType(), UI_KIND_EXTIMGBUTTON);
        }
    }
}

// The row has a fixed part that does not depend on the list. With no tabs there is nothing to
// overflow, so the third button is absent as well.
TEST_F(IndTabBarTest, EmptyListOrNoWidthBuildsOnlyTitleAndEditButton)
{
    testsupport::WriteFileBytes(TabFilePath(), TabFile(0, {}));
    CBlockIndTabNew* pBar = LooseBar(800);
    ASSERT_EQ(pBar->GetWindowUI().GetControls().size(), 2u);
    EXPECT_NE(pBar->GetWindowUI().FindControl("IndTitle"), nullptr);
    EXPECT_NE(pBar->GetWindowUI().FindControl("IndModify"), nullptr);

    // SetTabs lays the row out at once: at 800 both tabs fit, which gives 2 + 2 controls.
    pBar->SetTabs({"VOL", "MACD"});
    EXPECT_EQ(pBar->GetWindowUI().GetControls().size(), 4u);
    // A bar of no width keeps its row until it has a width again.
    pBar->SetRect(CRect(0, 0, 0, 19));
    EXPECT_EQ(pBar->GetWindowUI().GetControls().size(), 4u);
    // An explicit rebuild does not wait for a width. At width 0 neither tabs nor an overflow
    // button are built, which leaves the title and the edit button.
    pBar->RebuildTabs();
    EXPECT_EQ(pBar->GetWindowUI().GetControls().size(), 2u);
}

// Images and fonts are looked up by name at run time, so a name absent from one template would not
// show at build time. A template added to the program needs to be added to this list too.
TEST_F(IndTabBarTest, SkinImagesAndFontsOfTheRowResolveInEveryTemplate)
{
    for (const char* pszTemplate : {"blue", "black", "white"})
    {
        SCOPED_TRACE(pszTemplate);
        SelectTemplate(pszTemplate);
        CResourceManager* pSkin = CResourceManager::getInstance();
        for (const char* pszImage :
             {"chart_ind_title", "chart_ind_btn", "chart_ind_extbtn", "chart_ind_extimg",
              "chart_ind_addbtn", "viewcaptionbar_menuup", "viewcaptionbar_menuover"})
        {
            CImage* pImage = pSkin->GetAppImage(pszImage);
            EXPECT_TRUE(pImage && !pImage->IsNull()) << pszImage;
        }
        for (const char* pszFont : {"text", "hei_14_bold"})
            EXPECT_NE(pSkin->GetAppFont(pszFont), nullptr) << pszFont;
    }
}

// ---- Tabs and the chart -------------------------------------------------------------------------

TEST_F(IndTabBarTest, SelectedTabsMirrorTheChartsIndicators)
{
    // Has to be set before the page is built, as the chart then starts with the MLX colouring on.
    CSystemInfo::GetInstance().m_nMLXStatus = 1;
    MakePage();
    ASSERT_EQ(Shown(), (Names{"MA", "VOL", "MLX"}));
    EXPECT_EQ(SelectedTabs(m_pBar), (Names{"MLX", "VOL", "MA"}));
    Shot("indtab_under_kline.png");

    // The panorama bar reads its own K-line and its own file.
    delete m_pPage;
    // The first page is deleted here because MakePage would otherwise lose it, and its two blocks
    // with it.
    m_pPage = nullptr;
    CSystemInfo::GetInstance().m_nMLXStatus = 0;
    // VOL and MA are both shown at the start, so both tabs must be selected; a bar that read the
    // ordinary file would list 13 tabs instead.
    testsupport::WriteFileBytes(TabFilePath(true), TabFile(2, {"VOL", "MA"}));
    MakePage(1000, true);
    EXPECT_EQ(ToNames(m_pBar->GetTabs()), (Names{"VOL", "MA"}));
    EXPECT_EQ(SelectedTabs(m_pBar), (Names{"VOL", "MA"}));
}

TEST_F(IndTabBarTest, TabClicksSwitchIndicatorsReplacingOverlayAndTheMaxindthSubPane)
{
    MakePage();
    ASSERT_EQ(Shown(), (Names{"MA", "VOL"}));
    struct Step
    {
        const char* tab;
        Switch sent;
        Names shown;
        Names selected;
    };
    // The steps build on each other and cannot be reordered. At the RSI step VOL, MACD and KDJ
    // fill the three sub-panes, so KDJ, the third, is sent as the one to remove and RSI takes its
    // place; MA is an overlay and is not counted.
    const Step steps[] = {
        // Sub-pane indicators add panes until maxind (3) of them are shown ...
        {"MACD", {"MACD", ""}, {"MA", "VOL", "MACD"}, {"VOL", "MACD", "MA"}},
        {"KDJ", {"KDJ", ""}, {"MA", "VOL", "MACD", "KDJ"}, {"VOL", "MACD", "KDJ", "MA"}},
        // ... then the third of them gives way and its tab goes back to normal.
        {"RSI", {"RSI", "KDJ"}, {"MA", "VOL", "MACD", "RSI"}, {"VOL", "MACD", "RSI", "MA"}},
        // An overlay replaces the overlay shown.
        {"BOLL", {"BOLL", "MA"}, {"BOLL", "VOL", "MACD", "RSI"}, {"VOL", "MACD", "RSI", "BOLL"}},
        // A selected tab takes its indicator off and leaves the others alone.
        {"VOL", {"", "VOL"}, {"BOLL", "MACD", "RSI"}, {"MACD", "RSI", "BOLL"}},
        // The signature tab only switches the colouring.
        {"MLX", {"MLX", ""}, {"BOLL", "MACD", "RSI", "MLX"}, {"MLX", "MACD", "RSI", "BOLL"}},
        {"MLX", {"", "MLX"}, {"BOLL", "MACD", "RSI"}, {"MACD", "RSI", "BOLL"}},
    };
    for (const Step& s : steps)
    {
        SCOPED_TRACE(s.tab);
        // Cleared for each step so that the comparison below also fails when a click sends two
        // messages or none.
        m_pPage->switches.clear();
        ClickControl(m_pBar, s.tab);
        // Sent, not posted: the page has it when the click returns.
        EXPECT_EQ(m_pPage->switches, std::vector<Switch>{s.sent});
        EXPECT_EQ(Shown(), s.shown);
        EXPECT_EQ(SelectedTabs(m_pBar), s.selected);
    }
    // The bar's own maxind counts: with 1 the first sub-pane indicator gives way.
    CBlockIndTabNew* pBar = m_pBar;
    // The chart now shows BOLL, MACD and RSI. With a maxind of 1 the limit falls on the first
    // sub-pane, so MACD goes and not RSI; the overlay BOLL is again not counted.
    pBar->SetParamers({{"maxind", "1"}});
    m_pPage->switches.clear();
    EXPECT_EQ(pBar->ApplyIndicator("VOL", true), std::make_pair(CString("VOL"), CString("MACD")));
    // Unknown to the library: nothing goes.
    EXPECT_EQ(pBar->ApplyIndicator("XYZ", true), std::make_pair(CString("XYZ"), CString()));
    EXPECT_EQ(m_pPage->switches, (std::vector<Switch>{{"VOL", "MACD"}, {"XYZ", ""}}));
}

TEST_F(IndTabBarTest, AddTabKeepsTwentyAndTakesTheEvictedIndicatorOffTheChart)
{
    MakePage();
    // Ten known names, nine fillers I0 to I8 and VOL in the last place make 20, the most the bar
    // keeps. VOL is last because the last tab is the one to be evicted, and it is the one here
    // that the chart shows.
    Names twenty{"MLX", "MACD", "KDJ", "ARBR", "CR", "DMA", "EMV", "RSI", "BOLL", "EMA"};
    for (int i = 0; twenty.size() < 19; ++i)
        twenty.push_back("I" + std::to_string(i));
    twenty.push_back("VOL");
    m_pBar->SetTabs(ToList(twenty));
    ASSERT_EQ(Shown(), (Names{"MA", "VOL"}));

    m_pPage->switches.clear();
    // A name already listed is refused before the limit is looked at: nothing is evicted, although
    // the list is full.
    EXPECT_FALSE(m_pBar->AddTab("KDJ"));
    EXPECT_TRUE(m_pPage->switches.empty());
    EXPECT_EQ(m_pBar->GetTabs().size(), 20u);

    // The last one, VOL, is shown: it leaves the chart and the list.
    EXPECT_TRUE(m_pBar->AddTab("SAR"));
    EXPECT_EQ(m_pPage->switches, (std::vector<Switch>{{"", "VOL"}}));
    EXPECT_EQ(Shown(), (Names{"MA"}));
    // The new tab goes to the end, in the place of the evicted one, so the next tab added will
    // evict SAR.
    Names expected(twenty.begin(), twenty.end() - 1);
    expected.push_back("SAR");
    EXPECT_EQ(ToNames(m_pBar->GetTabs()), expected);
    // Written at once.
    EXPECT_FALSE(m_pBar->IsModified());
    EXPECT_EQ(testsupport::ReadFileBytes(TabFilePath()), TabFile(20, expected));

    // An evicted overlay the chart does not show is not sent: the chart would clear its price
    // pane, which shows MA.
    m_pPage->switches.clear();
    // SAR is evicted this time. It was added as a tab but never switched on, so the list changes
    // without a message.
    EXPECT_TRUE(m_pBar->AddTab("CR2"));
    EXPECT_TRUE(m_pPage->switches.empty());
    EXPECT_EQ(Shown(), (Names{"MA"}));
    EXPECT_EQ(m_pBar->GetTabs().back(), CString("CR2"));
    EXPECT_EQ(m_pBar->GetTabs().size(), 20u);
}

TEST_F(IndTabBarTest, KeyboardPicksSelectListedTabsAndAddMissingOnes)
{
    MakePage(1000);
    // Goes through the interface, as code that knows only IIndicatorTabBar would. The call returns
    // 1 whether it switches on, switches off or adds a tab.
    IIndicatorTabBar* pTabs = m_pBar;
    // Listed and not shown: switched on.
    EXPECT_EQ(pTabs->SelectIndicator("MACD"), 1);
    EXPECT_EQ(m_pPage->switches, (std::vector<Switch>{{"MACD", ""}}));
    EXPECT_EQ(SelectedTabs(m_pBar), (Names{"VOL", "MACD", "MA"}));
    // Listed and shown: switched off.
    m_pPage->switches.clear();
    EXPECT_EQ(pTabs->SelectIndicator("VOL"), 1);
    EXPECT_EQ(m_pPage->switches, (std::vector<Switch>{{"", "VOL"}}));
    EXPECT_EQ(SelectedTabs(m_pBar), (Names{"MACD", "MA"}));
    // Not listed: a tab is added (and saved), shown selected, the indicator switched on.
    std::filesystem::remove(TabFilePath());
    m_pPage->switches.clear();
    m_pBar->SetTabs({"MLX", "VOL", "MA"});
    EXPECT_EQ(pTabs->SelectIndicator("BOLL"), 1);
    EXPECT_EQ(m_pPage->switches, (std::vector<Switch>{{"BOLL", "MA"}}));
    EXPECT_EQ(ToNames(m_pBar->GetTabs()), (Names{"MLX", "VOL", "MA", "BOLL"}));
    // MACD is still on the chart from the first pick, but the new list has no tab for it; VOL was
    // switched off and BOLL has replaced MA.
    EXPECT_EQ(SelectedTabs(m_pBar), (Names{"BOLL"}));
    EXPECT_NE(m_pBar->GetTabButton("BOLL"), nullptr);
    EXPECT_EQ(testsupport::ReadFileBytes(TabFilePath()), TabFile(4, {"MLX", "VOL", "MA", "BOLL"}));
}

// ---- Overflow menu, title and picker ------------------------------------------------------------

TEST_F(IndTabBarTest, OverflowMenuOpensUpwardsWithCheckMarksAndSwitchesThePick)
{
    // Room for five tabs; EMV, once on, is checked in the menu.
    MakePage(76 + 60 * 5 + 31);
    // Sent to the page directly, so the bar has no part in it: the check mark in the menu must
    // come from the chart and not from a tab state of the bar.
    m_pPage->SendMessage(WM_CHART_SWITCH_INDICATOR, reinterpret_cast<WPARAM>("EMV"),
                         reinterpret_cast<LPARAM>(""));
    m_pPage->switches.clear();
    ASSERT_EQ(ToNames(m_pBar->GetOverflow()),
              (Names{"CR", "DMA", "EMV", "RSI", "MA", "BOLL", "EMA", "SAR"}));
    CImage* pItem = CResourceManager::getInstance()->GetAppImage("viewcaptionbar_menuup");
    ASSERT_NE(pItem, nullptr);
    CRect rcBar;
    m_pBar->GetWindowRect(&rcBar);

    // The picks run on one chart, one after the other. EMV goes off, which leaves VOL as the one
    // sub-pane; RSI then fits under the limit of 3 and removes nothing; BOLL replaces the overlay
    // MA. The null pick closes the menu without a choice.
    for (const auto& [pick, sent] : {std::pair<const char*, Switch>{"EMV", {"", "EMV"}},
                                     {"RSI", {"RSI", ""}},
                                     {"BOLL", {"BOLL", "MA"}},
                                     {nullptr, {}}})
    {
        SCOPED_TRACE(pick ? pick : "none");
        std::vector<std::pair<std::string, bool>> items;
        POINT ptMenu{};
        pelvar::ScopedModalAnswerer answerer(
            [&](const pelvar::ModalRequest& r, INT_PTR& result)
            {
                if (r.kind != pelvar::ModalKind::Menu)
                    return false;
                ptMenu = r.pt;
                // 0 is the answer for a menu closed without a pick; it stays so unless an item has
                // the wanted text.
                result = 0;
                // The items are drawn by the menu: their texts are its item data.
                auto* pMenu = dynamic_cast<CNewMenu*>(CMenu::FromHandlePermanent(r.menu));
                if (pMenu == nullptr)
                    return true;
                for (int i = 0; i < pMenu->GetItemDataCount(); ++i)
                {
                    const std::string strText = Str(pMenu->GetItemData(i)->m_szMenuText);
                    const UINT id = static_cast<UINT>(pMenu->GetItemData(i)->m_nID);
                    // The check mark is read from the menu itself by command id, so it is the
                    // state the user would see.
                    items.emplace_back(
                        strText, (::GetMenuState(r.menu, id, MF_BYCOMMAND) & MF_CHECKED) != 0);
                    if (pick && strText == pick)
                        result = static_cast<INT_PTR>(id);
                }
                return true;
            });
        usage.clear();
        m_pPage->switches.clear();
        // Taken before the click, since the marks show the chart as it was when the menu opened
        // and the pick then changes it.
        const Names shownBefore = Shown();
        ClickControl(m_pBar, "ExtInd");
        pelvar::ProcessPendingEvents();
        EXPECT_EQ(usage, std::vector<int>{3446});
        ASSERT_EQ(items.size(), 8u);
        for (size_t i = 0; i < items.size(); ++i)
        {
            EXPECT_EQ(items[i].first, Str(m_pBar->GetOverflow()[i]));
            const bool bShown = std::find(shownBefore.begin(), shownBefore.end(), items[i].first) !=
                                shownBefore.end();
            EXPECT_EQ(items[i].second, bShown) << items[i].first;
        }
        // The menu's corner lies one item height above the bar for each of the 8 items, less 20.
        // With an image 22 high that would be 8 * 22 - 20 = 156 above the top of the bar, so the
        // menu grows upwards from the button.
        EXPECT_EQ(ptMenu.x, rcBar.right - 30);
        EXPECT_EQ(ptMenu.y, rcBar.top - 8 * pItem->GetHeight() + 20);
        EXPECT_EQ(m_pPage->switches, pick ? std::vector<Switch>{sent} : std::vector<Switch>{});
        auto* pExt = dynamic_cast<CButtonUI*>(m_pBar->GetWindowUI().FindControl("ExtInd"));
        ASSERT_NE(pExt, nullptr);
        // The button must drop its pressed and hover looks once the menu closes, also when nothing
        // was picked.
        EXPECT_FALSE(pExt->IsSelected());
        EXPECT_FALSE(pExt->IsHover());
    }
    EXPECT_EQ(Shown(), (Names{"BOLL", "VOL", "RSI"}));
}

TEST_F(IndTabBarTest, TitleAndEditButtonRunThePickerWhichRewritesTheList)
{
    testsupport::WriteFileBytes(TabFilePath(), TabFile(5, {"MLX", "VOL", "MACD", "KDJ", "MA"}));
    MakePage();
    const std::string before = testsupport::ReadFileBytes(TabFilePath());
    Names given;
    INT_PTR nAnswer = IDCANCEL;
    // Stands for what the user does in the open picker. It is set for each case and runs while the
    // dialog is up, before the answer is given.
    std::function<void(CDlgIndExtention&)> edit;
    int nRuns = 0;
    pelvar::ScopedModalAnswerer answerer(
        [&](const pelvar::ModalRequest& r, INT_PTR& result)
        {
            // Other modal requests are left unanswered here, so an unexpected dialog cannot pass
            // for the picker.
            auto* pPicker = dynamic_cast<CDlgIndExtention*>(CWnd::FromHandle(r.hwnd));
            if (r.kind != pelvar::ModalKind::Dialog || pPicker == nullptr)
                return false;
            ++nRuns;
            // The list is read before the edit runs, so "given" holds what the bar passed in and
            // not what the case made of it.
            CStringArray arr;
            pPicker->GetSelected(arr);
            given.clear();
            for (INT_PTR i = 0; i < arr.GetSize(); ++i)
                given.push_back(Str(arr[i]));
            if (edit)
                edit(*pPicker);
            result = nAnswer;
            return true;
        });

    struct Case
    {
        const char* what;
        const char* control; // what is clicked
        INT_PTR answer;
        std::function<void(CDlgIndExtention&)> edit;
        std::vector<int> usage;
        std::vector<Switch> sent;
        Names tabs;
    };
    const Names unchanged{"MLX", "VOL", "MACD", "KDJ", "MA"};
    // The title and the edit button open the same picker but record different usage numbers. In
    // the last case VOL is on the chart and is taken off with its tab, while RSI gets a tab
    // without being switched on, so one message is sent. MLX keeps its first place although the
    // picker never had it.
    const Case cases[] = {
        {"title, cancelled", "IndTitle", IDCANCEL, nullptr, {3448, 3447, 3451}, {}, unchanged},
        {"edit button, OK without a change", "IndModify", IDOK, nullptr, {3447}, {}, unchanged},
        {"edit button, VOL dropped and RSI chosen",
         "IndModify",
         IDOK,
         [](CDlgIndExtention& dlg)
         {
             dlg.RemoveSelected("VOL", FALSE);
             dlg.AddSelected("RSI");
         },
         {3447},
         {{"", "VOL"}},
         {"MLX", "MACD", "KDJ", "MA", "RSI"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        usage.clear();
        m_pPage->switches.clear();
        nAnswer = c.answer;
        edit = c.edit;
        // Compared as a difference, so each click must open exactly one picker.
        const int nRunsBefore = nRuns;
        ClickControl(m_pBar, c.control);
        pelvar::ProcessPendingEvents();
        EXPECT_EQ(nRuns, nRunsBefore + 1);
        // The picker is given the list without the signature tab.
        EXPECT_EQ(given, (Names{"VOL", "MACD", "KDJ", "MA"}));
        EXPECT_EQ(usage, c.usage);
        EXPECT_EQ(m_pPage->switches, c.sent);
        EXPECT_EQ(ToNames(m_pBar->GetTabs()), c.tabs);
        if (c.tabs == unchanged)
        {
            // Byte for byte the file from before the first click: neither a cancel nor an OK
            // without a change may alter it.
            EXPECT_EQ(testsupport::ReadFileBytes(TabFilePath()), before);
        }
    }
    EXPECT_EQ(Shown(), (Names{"MA"}));
    EXPECT_NE(m_pBar->GetTabButton("RSI"), nullptr);
    EXPECT_EQ(m_pBar->GetTabButton("VOL"), nullptr);
    // Kept for the next start.
    CBlockIndTabNew again;
    again.SetParamers({});
    EXPECT_EQ(ToNames(again.GetTabs()), (Names{"MLX", "MACD", "KDJ", "MA", "RSI"}));
}

// ---- The signature tip --------------------------------------------------------------------------

TEST_F(IndTabBarTest, HoverOverTheSignatureTabShowsItsTipWhoseClickOpensTheUserCenterPage)
{
    MakePage();
    CTipMulti* pTip = m_pBar->GetTip();
    ASSERT_NE(pTip, nullptr);
    ASSERT_TRUE(::IsWindow(pTip->GetSafeHwnd()));
    CButtonUI* pMLX = m_pBar->GetTabButton("MLX");
    CButtonUI* pVOL = m_pBar->GetTabButton("VOL");
    ASSERT_NE(pMLX, nullptr);
    ASSERT_NE(pVOL, nullptr);

    // Another tab is tried first: it proves that the tip belongs to the signature tab and that it
    // was hidden before the real hover.
    const CPoint ptVOL = CRect(pVOL->GetRect()).CenterPoint();
    m_pBar->SendMessage(WM_MOUSEHOVER, 0, MAKELPARAM(ptVOL.x, ptVOL.y));
    EXPECT_FALSE(pTip->IsWindowVisible());

    const CPoint pt = CRect(pMLX->GetRect()).CenterPoint();
    // The hover message is sent by hand, so the test does not depend on the system's hover delay.
    m_pBar->SendMessage(WM_MOUSEHOVER, 0, MAKELPARAM(pt.x, pt.y));
    ASSERT_TRUE(pTip->IsWindowVisible());
    ASSERT_EQ(pTip->m_arLines.GetSize(), 3);
    EXPECT_EQ(pTip->m_arLines[0], CString("  Tarnel经典指标，提示买卖时机"));
    EXPECT_EQ(pTip->m_arLines[1], CString("B点买入，S点卖出"));
    EXPECT_EQ(pTip->m_arLines[2], CString("                  了解更多"));
    EXPECT_TRUE(pTip->m_bClickable);
    // The bar passes itself as the receiver of the click; OnTipClick, called further down, is that
    // callback.
    EXPECT_EQ(pTip->m_pClickCallback, static_cast<ITipMultiClickCallback*>(m_pBar));
    EXPECT_EQ(pTip->GetOwnerBlock(), m_pBar);
    EXPECT_TRUE(pTip->IsHideTimerRunning());
    // The tab's rectangle is in client coordinates of the bar and the tip's anchor is in screen
    // coordinates, hence the conversion; the anchor lies 10 right and 10 below the tab's top left
    // corner.
    CRect rcTab(pMLX->GetRect());
    m_pBar->ClientToScreen(&rcTab);
    EXPECT_EQ(CPoint(pTip->m_nAnchorX, pTip->m_nAnchorY), rcTab.TopLeft() + CPoint(10, 10));
    Shot("indtab_signature_tip.png");
    CRect rcTip;
    pTip->GetWindowRect(&rcTip);
    EXPECT_TRUE(pelvar::SaveWindowPng(
        pTip->GetSafeHwnd(), testsupport::ScreenshotPath("indtab_signature_tip_alone.png")));

    // A hidden bar hides its tip.
    m_pBar->SetVisible(FALSE);
    EXPECT_FALSE(pTip->IsWindowVisible());
    m_pBar->SetVisible(TRUE);
    // The bar is shown again and hovered again, because the click tested below needs a visible tip
    // with its lines filled.
    m_pBar->SendMessage(WM_MOUSEHOVER, 0, MAKELPARAM(pt.x, pt.y));
    ASSERT_TRUE(pTip->IsWindowVisible());

    CString strOpened;
    // Has to be in place before the click, which opens a modal dialog: the answerer notes the page
    // address and closes the dialog with IDCANCEL.
    pelvar::ScopedModalAnswerer answerer(
        [&](const pelvar::ModalRequest& r, INT_PTR& result)
        {
            if (auto* pCenter = dynamic_cast<CDlgUserHome*>(CWnd::FromHandle(r.hwnd)))
            {
                strOpened = pCenter->GetAddress();
                result = IDCANCEL;
                return true;
            }
            return false;
        });
    // Calls the callback directly in place of a mouse click on the tip. The tip must then be
    // hidden and emptied, so that no old lines are left for the next hover.
    m_pBar->OnTipClick();
    EXPECT_FALSE(pTip->IsWindowVisible());
    EXPECT_EQ(pTip->m_arLines.GetSize(), 0);
    EXPECT_EQ(strOpened, GetUserCenterHost() + "/VexoUserCenter/VexoUserCenter/mryk");
}

} // namespace indtabbartest
