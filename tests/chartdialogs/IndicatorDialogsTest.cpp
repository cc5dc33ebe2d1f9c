// The indicator dialogs on a real K-line block: the parameter page (edits applied to the pane,
// its defaults, all goods and the goods' own values, a failed save), the line page (rows of the
// drawn lines, widths, check boxes, the colour chooser, the formula written back) and the usage
// dialog opened through the chart's hook (sizes, titles, folding, what OK writes).
#include "chart/blocks/BlockKLine.h"
#include "chart/blocks/ChartDialogSeam.h"
#include "chart/indicators/QNIndClass.h"
#include "chart/pane/ChartPane.h"
#include "chartdialogs/DlgHisDynamic.h"
#include "chartdialogs/DlgSetIndUI.h"
#include "core/base/ShellServices.h"
#include "core/goods/Goods.h"
#include "core/goods/GoodsTable.h"
#include "core/series/DayData.h"
#include "core/text/NumberFormat.h"
#include "platform/win/user/GuiApplication.h"
#include "platform/win/user/GuiTesting.h"
#include "platform/win/mfc/WinApp.h"
#include "chartdialogs/ChartDialogsSeam.h"
#include "tests/chart/ChartTestSupport.h"
#include "tests/support/ProgramSkin.h"
#include "tests/support/TestSupport.h"
#include "ui/dialogs/DlgTxt.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace indicatordialogstest
{

constexpr DWORD kStock = 600000;

// Gives the tests the block's series as day data. The dynamic_cast yields null when the block
// holds no series or one of another class, which Serve turns into a failed assertion.
class KLine : public CBlockKLine
{
public:
    CNewDayData* Series() const { return dynamic_cast<CNewDayData*>(m_pSeries); }
};

class DialogsApp : public CWinApp
{
};

// A null window gives an empty string, so a row that was not built shows up as a failed text
// comparison instead of a crash.
CString TextOf(CWnd* pWnd)
{
    CString str;
    if (pWnd)
        pWnd->GetWindowText(str);
    return str;
}

// Turns the text into a std::string so that gtest compares by content and prints it on failure.
// The copy ends at the first zero byte.
std::string Str(const CString& s)
{
    return std::string(static_cast<const char*>(s));
}

// Builds a small indicator library, a skinned host window and a K-line block with two panes. The
// indicators go into the library before the block is created, and the bars are served after the
// goods is chosen, because Serve needs the series to exist. Tests then pick an indicator with
// LowerPane and put a page or the usage dialog on it.
class IndicatorDialogsTest : public charttest::LibraryFixture
{
protected:
    void SetUp() override
    {
        pelvar::EnsureGuiApplication();
        m_skin.Select(PELVAR_PROGRAM_DIR "Skin/", "blue");
        LoadSkinColors();
        LoadSkinFonts();
        // The seam is one object shared by the process and handed out by reference. The old hooks
        // are kept here and put back in TearDown, so later tests don't run with the ones set
        // below.
        m_savedSeam = GetChartDialogSeam();
        GetChartDialogSeam() = MakeChartDialogSeam();
        // A parameter reads name, minimum, maximum, default: "N,1,100,5" lets N run from 1 to 100
        // and starts it at 5. Several parameters are parted by semicolons, as for MACD below.
        AddInd("MA", "MA1:MA(CLOSE,5);", "N,1,100,5", 1, TRUE);
        AddInd("VOL", "VOLUME:VOL,VOLSTICK;MA1:MA(VOL,5);", "N,1,100,5", 1, FALSE);
        AddInd("MACD",
               "DIFF:EMA(CLOSE,SHORT)-EMA(CLOSE,LONG);DEA:EMA(DIFF,M);MACD:(DIFF-DEA)*2,"
               "COLORSTICK;",
               "SHORT,2,200,12;LONG,2,200,26;M,2,200,9", 1, FALSE);
        goodstest::SetName(*GetGoodsTable()->GetGoods(kStock, TRUE), "浦发银行");
        ASSERT_TRUE(m_host.CreateEx(0, nullptr, "host", WS_POPUP | WS_VISIBLE, 0, 0, 800, 500,
                                    nullptr, nullptr));
        m_chart.SetParamers({{"charttype", "0"}});
        ASSERT_TRUE(m_chart.CreateBlock(&m_host, 101));
        m_chart.SetRect(CRect(0, 0, 800, 500));
        m_chart.SetGoods(kStock);
        Serve(120);
        // LowerPane takes the pane at index 1, so the layout is checked here before a test indexes
        // into it.
        ASSERT_EQ(2u, m_chart.GetPanes().size());
    }
    // Undoes SetUp in an order that matters: the chart goes before its host, and waiting events
    // are handled while the test's skin and hooks are still in place. Colours and fonts are loaded
    // again after the skin is restored, as they were after it was selected.
    void TearDown() override
    {
        m_chart.DestroyWindow();
        m_host.DestroyWindow();
        pelvar::ProcessPendingEvents();
        GetChartDialogSeam() = m_savedSeam;
        m_skin.Restore();
        LoadSkinColors();
        LoadSkinFonts();
    }

    // Puts an entry straight into the library without a file. The usage text starts with the name,
    // which the usage dialog test compares in full. The file id decides which file "set as
    // default" writes: 1 stands for Dat/Sys2.daf and 2 for Self/Self.daf.
    static void AddInd(const char* pszName, const char* pszFormula, const char* pszParams,
                       int nFileID, BOOL bMainChart)
    {
        CQNInd ind = charttest::MakeInd(pszName, pszFormula);
        ind.m_strParam = pszParams;
        ind.m_strUsage = CString(pszName) + "用法：金叉买入，死叉卖出。";
        ind.m_nFileID = nFileID;
        ind.m_bMainChart = bMainChart;
        Library().m_arrInd.Add(ind);
    }

    void Serve(int n)
    {
        CNewDayData* pDay = m_chart.Series();
        ASSERT_NE(pDay, nullptr);
        charttest::ServeDayBars(pDay, n);
    }

    // The lower pane showing the indicator, computed over the bars.
    CChartPane* LowerPane(const char* pszName)
    {
        // The explicit CalcInd fills the expression values, so tests can read m_aExp without
        // waiting for a paint. All callers share this one pane: a second call in the same test
        // replaces the indicator that the first one set.
        CChartPane* pPane = m_chart.GetPanes()[1];
        pPane->SetIndicator(pszName);
        pPane->ReloadIndicator();
        pPane->CalcInd(m_chart.m_nValidBegin, m_chart.m_nValidEnd);
        return pPane;
    }
    // The cast is unchecked, so the pane must be showing a library indicator. The pointer is read
    // from the pane on each call, so a test keeps no stale one if the pane changes its indicator.
    CQNInd* IndOf(CChartPane* pPane) { return static_cast<CQNInd*>(pPane->m_pInd); }
    std::filesystem::path File(const char* pszRelative) { return m_app.path() / pszRelative; }

    // Members are destroyed in reverse order, so the application object outlives the host window
    // and the chart declared after it.
    testsupport::ProgramSkin m_skin;
    DialogsApp m_winApp;
    ChartDialogSeam m_savedSeam;
    CWnd m_host;
    KLine m_chart;
};

// A page made as the usage dialog makes it, inside a plain window.
template <class Page> struct PageHost
{
    // The host comes first because it is the page's parent, and the pane is set before Create so
    // the page has its indicator while it is being created. Pending events are handled at the end,
    // so a test starts on a settled page.
    PageHost(CChartPane* pPane, UINT nIDD)
    {
        host.CreateEx(0, nullptr, "pages", WS_POPUP | WS_VISIBLE, 100, 100, 260, 160, nullptr,
                      nullptr);
        page.SetPane(pPane);
        page.Create(nIDD, &host);
        page.MoveWindow(CRect(2, 1, 235, 140));
        page.ShowWindow(SW_SHOW);
        pelvar::ProcessPendingEvents();
    }
    // The child page goes before its parent, and the events left over are handled while both
    // objects still exist.
    ~PageHost()
    {
        page.DestroyWindow();
        host.DestroyWindow();
        pelvar::ProcessPendingEvents();
    }
    // Finds a control by id among the rows, or gives null if there is none. On the parameter page,
    // row i has its edit at 569 + 2i and its spin button one higher: row 1 uses 571 and 572. On
    // the line page, row k has its check box at 1138 + k, then width, spin button and colour
    // button at 570, 571 and 572 + 4k: row 1 uses 1139, 574, 575 and 576.
    CWnd* Row(int nID) { return page_inner()->GetDlgItem(nID); }
    // Has no general body, so a further page type needs its own specialization, placed before the
    // first test that calls Row on it.
    CWnd* page_inner();
    // Sends the button's notification straight to the page, so the handler has finished when this
    // returns. The button itself takes no part, so its visible or enabled state is not tested.
    void Click(int nID) { page.SendMessage(WM_COMMAND, MAKEWPARAM(nID, BN_CLICKED), 0); }
    CWnd host;
    Page page;
};

// GetDlgItem looks at direct children and the rows sit two levels down, so the way leads through
// the scroll box to its inner window.
template <> CWnd* PageHost<CDlgSetParam>::page_inner()
{
    return page.GetDlgItem(CDlgSetParam::IDC_BOX)->GetDlgItem(IDC_SCROLLBOX_INNER);
}
template <> CWnd* PageHost<CDlgSetExpColor>::page_inner()
{
    return page.GetDlgItem(CDlgSetExpColor::IDC_BOX)->GetDlgItem(IDC_SCROLLBOX_INNER);
}

// ---- The parameter page -----------------------------------------------------------------------

TEST_F(IndicatorDialogsTest, ParameterEditsApplyInRangeAndAreKeptForTheGoods)
{
    CChartPane* pPane = LowerPane("MACD");
    PageHost<CDlgSetParam> pages(pPane, CDlgSetParam::IDD);
    EXPECT_EQ("设置 MACD 参数", Str(TextOf(&pages.page)));
    // One row per parameter, each showing what the indicator reads.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Str(FormatShortNumber(IndOf(pPane)->GetParamValue(i))),
                  Str(TextOf(pages.Row(569 + 2 * i))))
            << i;
    // m_nValidEnd is one past the last computed bar, hence the -1. Expression 0 is DIFF, which
    // depends on SHORT, so its value must differ once SHORT has gone from 12 to 7.
    const double dDiffBefore = pPane->m_pInd->m_aExp[0].GetValue(m_chart.m_nValidEnd - 1);
    // The cases run in order on one page with SHORT limited to 2 to 200. The three refused texts
    // must leave the 5 of the first case standing, and the last case leaves the 7 that is checked
    // after the loop.
    const struct
    {
        const char* text;
        double expected; // SHORT afterwards
    } cases[] = {
        {"5", 5},   // in range: applied
        {"500", 5}, // above the maximum: ignored
        {"1", 5},   // below the minimum
        {"abc", 5}, // not a number: 0, below the minimum
        {"7.0", 7}, // in range again
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        pages.Row(569)->SetWindowText(c.text);
        pelvar::ProcessPendingEvents();
        EXPECT_EQ(c.expected, IndOf(pPane)->GetParamValue(0));
    }
    EXPECT_TRUE(pages.page.IsChanged());
    // Kept for the goods, and the pane computed with it.
    CGoods* pGoods = GetGoodsTable()->GetGoods(kStock, FALSE);
    // MakeParamKey fills in what identifies parameter 0 of this indicator. The record found under
    // that key in the goods' own list carries the value.
    CParamValue key;
    IndOf(pPane)->MakeParamKey(0, key);
    const int nFound = pGoods->m_arrParam.Find(key);
    ASSERT_GE(nFound, 0);
    EXPECT_EQ(7, pGoods->m_arrParam[nFound].m_dValue);
    EXPECT_NE(dDiffBefore, pPane->m_pInd->m_aExp[0].GetValue(m_chart.m_nValidEnd - 1));
}

TEST_F(IndicatorDialogsTest, SetAsDefaultSavesTheFileOfTheEntrysFileIdOnly)
{
    const struct
    {
        int nFileID;
        const char* file; // null: nothing saved
    } cases[] = {{1, "Dat/Sys2.daf"}, {2, "Self/Self.daf"}, {5, nullptr}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.nFileID);
        // Both files are removed before each case, so a file left by the case before can't pass
        // for one written now.
        std::filesystem::remove(File("Dat/Sys2.daf"));
        std::filesystem::remove(File("Self/Self.daf"));
        const int nEntry = Library().FindInd("MACD");
        ASSERT_GE(nEntry, 0);
        // The file id is set in the library's entry before the pane takes the indicator, and again
        // on the pane's own indicator below, so the two agree whichever the page reads.
        Library().m_arrInd[nEntry].m_nFileID = c.nFileID;
        CChartPane* pPane = LowerPane("MACD");
        pPane->m_pInd->m_nFileID = c.nFileID;
        PageHost<CDlgSetParam> pages(pPane, CDlgSetParam::IDD);
        // Row 1 is LONG, so its default should go from 26 to 30 while SHORT and M keep theirs.
        pages.Row(569 + 2)->SetWindowText("30");
        pelvar::ProcessPendingEvents();
        pages.Click(CDlgSetParam::IDC_SET_DEFAULT);
        // The library's entry takes the defaults whatever its file.
        EXPECT_EQ("SHORT,2,200,12;LONG,2,200,30;M,2,200,9",
                  Str(Library().m_arrInd[Library().FindInd("MACD")].m_strParam));
        // Checks both files in each case: the expected one must exist and the other must not. With
        // a null name the expected value is false for both, so neither may exist.
        for (const char* pszFile : {"Dat/Sys2.daf", "Self/Self.daf"})
            EXPECT_EQ(c.file != nullptr && std::string(c.file) == pszFile,
                      std::filesystem::exists(File(pszFile)))
                << pszFile;
        if (c.file)
        {
            // A fresh library reads the new default back.
            CQNIndClass fresh;
            // Loading into a separate library proves that the 30 comes from the file and not from
            // the entry already changed in memory.
            fresh.LoadIndFile(CString(File(c.file).string().c_str()));
            const int n = fresh.FindInd("MACD");
            ASSERT_GE(n, 0);
            CQNInd read = fresh.m_arrInd[n];
            CString strError;
            int nPos = 0, nLen = 0;
            // The loaded entry is copied and its parameter text parsed here, after which
            // GetDefaultParam can be asked for LONG, at index 1.
            ASSERT_TRUE(read.Str2Param(read.m_strParam, strError, nPos, nLen));
            EXPECT_EQ(30, read.GetDefaultParam(1));
        }
        // Puts LONG back to 26 so that typing 30 is a real change in the next case too. The pane
        // is then moved to VOL, so the next case sets MACD on it anew.
        Library().m_arrInd[Library().FindInd("MACD")].m_strParam =
            "SHORT,2,200,12;LONG,2,200,26;M,2,200,9";
        m_chart.GetPanes()[1]->SetIndicator("VOL");
    }
}

TEST_F(IndicatorDialogsTest, RestoreDefaultPutsTheDefaultsBackIntoThePane)
{
    CChartPane* pPane = LowerPane("MACD");
    PageHost<CDlgSetParam> pages(pPane, CDlgSetParam::IDD);
    pages.Row(569)->SetWindowText("20");
    pages.Row(573)->SetWindowText("3");
    pelvar::ProcessPendingEvents();
    // Makes sure the edits reached the indicator. Otherwise the checks for 12 and 9 below would
    // pass on values that had never changed.
    ASSERT_EQ(20, IndOf(pPane)->GetParamValue(0));
    pages.Click(CDlgSetParam::IDC_RESTORE_DEFAULT);
    pelvar::ProcessPendingEvents();
    EXPECT_EQ(12, IndOf(pPane)->GetParamValue(0));
    EXPECT_EQ(9, IndOf(pPane)->GetParamValue(2));
    EXPECT_EQ("12", Str(TextOf(pages.Row(569))));
    // The spin button keeps a position of its own beside the edit's text. If it stayed at 20, the
    // next arrow click would count from there.
    EXPECT_EQ(12, static_cast<CSpinButtonCtrl*>(pages.Row(570))->GetPos32());
}

TEST_F(IndicatorDialogsTest, ApplyToAllGoodsWritesTheParameterFileEvenUnchanged)
{
    CChartPane* pPane = LowerPane("MACD");
    PageHost<CDlgSetParam> pages(pPane, CDlgSetParam::IDD);
    // The file must be missing at first, so that its existence after the click proves that an
    // untouched page writes it as well.
    ASSERT_FALSE(std::filesystem::exists(File("Self/Param.QN")));
    pages.Click(CDlgSetParam::IDC_APPLY_ALL);
    ASSERT_TRUE(std::filesystem::exists(File("Self/Param.QN")));
    EXPECT_EQ(3, Library().m_arrParamValue.GetSize());
    // A changed row is stored under the indicator's key, and read back by a fresh library.
    pages.Row(571)->SetWindowText("33");
    pelvar::ProcessPendingEvents();
    pages.Click(CDlgSetParam::IDC_APPLY_ALL);
    CQNIndClass fresh;
    fresh.LoadParamFile(CString(File("Self/Param.QN").string().c_str()));
    CParamValue key;
    IndOf(pPane)->MakeParamKey(1, key);
    const int n = fresh.m_arrParamValue.Find(key);
    ASSERT_GE(n, 0);
    EXPECT_EQ(33, fresh.m_arrParamValue[n].m_dValue);
    // Still three records after the second save: the changed LONG replaced its old record instead
    // of being added as a fourth.
    EXPECT_EQ(3, fresh.m_arrParamValue.GetSize());
}

// Covers which value wins: the goods' own comes before the library's value for all goods, and that
// before the default. Here the default is 12, the library holds 15 and 8 is typed for the goods.
// Dropping the goods' record must therefore lead to 15, not 12.
TEST_F(IndicatorDialogsTest, CancelGoodsSettingsLeavesNoRecordAndThePaneOnTheLibraryValue)
{
    CChartPane* pPane = LowerPane("MACD");
    // The library holds a value for all goods; the goods one of its own.
    CParamValue all;
    IndOf(pPane)->MakeParamKey(0, all);
    all.m_dValue = 15;
    // Added after the pane was computed, so the 15 can reach the pane through a later reload or
    // the cancel button, not through LowerPane.
    Library().m_arrParamValue.Add(all);
    PageHost<CDlgSetParam> pages(pPane, CDlgSetParam::IDD);
    pages.Row(569)->SetWindowText("8");
    pelvar::ProcessPendingEvents();
    ASSERT_EQ(8, IndOf(pPane)->GetParamValue(0));
    const double dWithEight = pPane->m_pInd->m_aExp[0].GetValue(m_chart.m_nValidEnd - 1);

    pages.Click(CDlgSetParam::IDC_CANCEL_GOODS);
    pelvar::ProcessPendingEvents();
    CGoods* pGoods = GetGoodsTable()->GetGoods(kStock, FALSE);
    for (int i = 0; i < 3; ++i)
    {
        CParamValue key;
        IndOf(pPane)->MakeParamKey(i, key);
        // Find gives a negative index when there is no such record. All three parameters are
        // checked, not just the edited one.
        EXPECT_LT(pGoods->m_arrParam.Find(key), 0) << i;
    }
    EXPECT_EQ(15, IndOf(pPane)->GetParamValue(0));
    EXPECT_EQ("15", Str(TextOf(pages.Row(569))));
    // Computed again from the library's value.
    EXPECT_NE(dWithEight, pPane->m_pInd->m_aExp[0].GetValue(m_chart.m_nValidEnd - 1));
}

TEST_F(IndicatorDialogsTest, AFailedSaveShowsSaveFailedAndKeepsTheOldFile)
{
    CChartPane* pPane = LowerPane("MACD");
    PageHost<CDlgSetParam> pages(pPane, CDlgSetParam::IDD);
    std::vector<std::string> shown;
    // Answers every modal request with OK so that no message box waits for a user, and records the
    // text of the dialogs. Leading blanks are cut off because the comparison is about the words.
    pelvar::ScopedModalAnswerer answerer(
        [&](const pelvar::ModalRequest& r, INT_PTR& result)
        {
            if (r.kind == pelvar::ModalKind::Dialog)
            {
                CString strText = TextOf(CWnd::FromHandle(r.hwnd)->GetDlgItem(CDlgTxt::IDC_TEXT));
                strText.TrimLeft();
                shown.push_back(Str(strText));
            }
            result = IDOK;
            return true;
        });
    // The two clicks save to different files: apply to all goods writes Self/Param.QN, and set as
    // default writes Dat/Sys2.daf because MACD has file id 1. That makes two messages per run.
    auto saveBoth = [&]
    {
        shown.clear();
        pages.Click(CDlgSetParam::IDC_APPLY_ALL);
        pages.Click(CDlgSetParam::IDC_SET_DEFAULT);
        EXPECT_EQ((std::vector<std::string>{"保存失败", "保存失败"}), shown);
    };
    // A read-only folder (which does not stop root).
    if (::geteuid() != 0)
    {
        SCOPED_TRACE("read-only folders");
        testsupport::WriteFileBytes(File("Self/Param.QN"), "old");
        testsupport::WriteFileBytes(File("Dat/Sys2.daf"), "old sys");
        for (const char* pszFolder : {"Self", "Dat"})
            ::chmod(File(pszFolder).c_str(), 0555);
        // With mode 0555 no file can be created, renamed or removed in the folder, but a file
        // already there keeps its own mode. The expected failure thus relies on the save going
        // through the folder: writing straight into the existing file would still succeed.
        saveBoth();
        // Write permission must be back before the files are removed below, since removing a file
        // needs it on the folder.
        for (const char* pszFolder : {"Self", "Dat"})
            ::chmod(File(pszFolder).c_str(), 0755);
        EXPECT_EQ("old", testsupport::ReadFileBytes(File("Self/Param.QN")));
        EXPECT_EQ("old sys", testsupport::ReadFileBytes(File("Dat/Sys2.daf")));
        // The files make way for folders of the same names in the next part.
        std::filesystem::remove(File("Self/Param.QN"));
        std::filesystem::remove(File("Dat/Sys2.daf"));
    }
    // A folder where the file should be: nothing can replace it, whoever runs.
    {
        SCOPED_TRACE("folders in the way");
        // The file name now serves as a folder with a file in it. A rename can't put a file in
        // place of a folder, and a plain remove fails on one that isn't empty.
        testsupport::WriteFileBytes(File("Self/Param.QN/kept"), "old");
        testsupport::WriteFileBytes(File("Dat/Sys2.daf/kept"), "old sys");
        saveBoth();
        EXPECT_EQ("old", testsupport::ReadFileBytes(File("Self/Param.QN/kept")));
        EXPECT_EQ("old sys", testsupport::ReadFileBytes(File("Dat/Sys2.daf/kept")));
    }
}

// ---- The line page ----------------------------------------------------------------------------

TEST_F(IndicatorDialogsTest, LineRowsFollowTheDrawnLinesAndTheirDrawTypes)
{
    // One expression of each sort. Rows are numbered by what is shown, not by place in the
    // formula: T is the third expression but has row 1, because V gets no row.
    AddInd("LINES",
           "A:CLOSE;V:VOL,VOLSTICK;T:CLOSE*1.1,TRIGONLINE,LINETHICK3;H:=CLOSE;C:CLOSE-OPEN,"
           "COLORSTICK;",
           "", 1, FALSE);
    CChartPane* pPane = LowerPane("LINES");
    PageHost<CDlgSetExpColor> pages(pPane, CDlgSetExpColor::IDD);
    EXPECT_EQ("设置 LINES 颜色、线宽", Str(TextOf(&pages.page)));
    // A, T and C: the volume sticks and the hidden line have no row.
    ASSERT_EQ(3, pages.page.GetRowCount());
    // The draw type sets the limits: TRIGONLINE allows widths up to 100 where the others stop at
    // 9, and COLORSTICK has no colour button.
    const struct
    {
        const char* title;
        int nWidth;
        int nMax;
        bool bColor;
    } rows[] = {{"A", 1, 9, true}, {"T", 3, 100, true}, {"C", 1, 9, false}};
    for (int k = 0; k < 3; ++k)
    {
        SCOPED_TRACE(rows[k].title);
        auto* pCheck = static_cast<CButton*>(pages.Row(1138 + k));
        ASSERT_NE(nullptr, pCheck);
        EXPECT_EQ(rows[k].title, Str(TextOf(pCheck)));
        EXPECT_EQ(BST_CHECKED, pCheck->GetCheck());
        CString strWidth;
        strWidth.Format("%d", rows[k].nWidth);
        EXPECT_EQ(Str(strWidth), Str(TextOf(pages.Row(570 + 4 * k))));
        int nLow = -1, nHigh = -1;
        static_cast<CSpinButtonCtrl*>(pages.Row(571 + 4 * k))->GetRange32(nLow, nHigh);
        EXPECT_EQ(0, nLow);
        EXPECT_EQ(rows[k].nMax, nHigh);
        EXPECT_EQ(rows[k].bColor, pages.Row(572 + 4 * k) != nullptr);
    }
    EXPECT_EQ(nullptr, pages.Row(1138 + 3));

    // Only volume sticks: no rows at all.
    AddInd("ONLYVOL", "V:VOL,VOLSTICK;", "", 1, FALSE);
    CChartPane* pVol = LowerPane("ONLYVOL");
    PageHost<CDlgSetExpColor> empty(pVol, CDlgSetExpColor::IDD);
    EXPECT_EQ(0, empty.page.GetRowCount());
}

TEST_F(IndicatorDialogsTest, CheckBoxAndWidthSwitchTheLineOffAndOn)
{
    CChartPane* pPane = LowerPane("MACD");
    PageHost<CDlgSetExpColor> pages(pPane, CDlgSetExpColor::IDD);
    auto* pCheck = static_cast<CButton*>(pages.Row(1138 + 1));
    // A reference into the pane's indicator, good as long as the pane keeps it. DEA is expression
    // 1 and also row 1, as all three MACD lines have rows.
    CQNExp& dea = pPane->m_pInd->m_aExp[1];
    // A click on the ticked box: width 0, box cleared; again: width 1, ticked.
    for (int nExpected : {0, 1})
    {
        // Real mouse messages go to the check box itself, so its own toggling is tested along with
        // the page's reaction. Click would reach just the page.
        pages.Row(1138 + 1)->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
        pages.Row(1138 + 1)->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
        pelvar::ProcessPendingEvents();
        EXPECT_EQ(nExpected, dea.GetThick(1));
        EXPECT_EQ(nExpected ? BST_CHECKED : BST_UNCHECKED, pCheck->GetCheck());
        CString strWidth;
        strWidth.Format("%d", nExpected);
        EXPECT_EQ(Str(strWidth), Str(TextOf(pages.Row(570 + 4))));
    }
    // Typed widths: a number applies, a text that is no number switches the line off.
    pages.Row(570 + 4)->SetWindowText("4");
    pelvar::ProcessPendingEvents();
    EXPECT_EQ(4, dea.GetThick(1));
    EXPECT_EQ(BST_CHECKED, pCheck->GetCheck());
    pages.Row(570 + 4)->SetWindowText("x");
    pelvar::ProcessPendingEvents();
    EXPECT_EQ(0, dea.GetThick(1));
    EXPECT_EQ(BST_UNCHECKED, pCheck->GetCheck());
    // The formula's own width stays until it is made the default.
    EXPECT_EQ(1, dea.GetThick(0));
}

TEST_F(IndicatorDialogsTest, ColourChooserOpensOnTheRowsColourAndACancelChangesNothing)
{
    CChartPane* pPane = LowerPane("MACD");
    PageHost<CDlgSetExpColor> pages(pPane, CDlgSetExpColor::IDD);
    auto* pButton = static_cast<CMyColorButton*>(pages.Row(572));
    ASSERT_NE(nullptr, pButton);
    const COLORREF clrBefore = pButton->GetColor();
    std::vector<COLORREF> offered;
    std::vector<std::vector<COLORREF>> customOffered;
    // Stands for a cancelled chooser. It can't be mistaken for a colour, since RGB values are
    // never negative and 0 is black. The lambda holds it by reference, so the later assignment
    // changes the next answer.
    INT_PTR answer = -1;
    pelvar::ScopedModalAnswerer answerer(
        [&](const pelvar::ModalRequest& r, INT_PTR& result)
        {
            if (r.kind != pelvar::ModalKind::ColorChooser)
                return false;
            offered.push_back(static_cast<COLORREF>(r.type));
            customOffered.push_back(r.colors);
            result = answer;
            return true;
        });
    // The message carries the row number in wParam. It is sent, not posted, so the chooser has
    // been opened and answered when the call returns.
    pages.page.SendMessage(WM_SCROLLBOX_ROW_CLICKED, 0, 0);
    ASSERT_EQ(1u, offered.size());
    EXPECT_EQ(clrBefore, offered[0]);
    EXPECT_FALSE(pPane->m_pInd->m_aExp[0].m_bNewColor);
    EXPECT_EQ(clrBefore, pButton->GetColor());

    answer = RGB(0, 128, 255);
    pages.page.SendMessage(WM_SCROLLBOX_ROW_CLICKED, 0, 0);
    EXPECT_TRUE(pPane->m_pInd->m_aExp[0].m_bNewColor);
    EXPECT_EQ(RGB(0, 128, 255), pPane->m_pInd->m_aExp[0].GetColor(0, 1));
    EXPECT_EQ(RGB(0, 128, 255), pButton->GetColor());
    // The dialog's own sixteen custom colours are those the chooser offers, each time.
    const std::vector<COLORREF> custom = {
        RGB(0, 0, 0),       RGB(0, 0, 128),    RGB(0, 128, 0),    RGB(64, 128, 128),
        RGB(160, 0, 0),     RGB(128, 0, 128),  RGB(192, 128, 64), RGB(192, 192, 192),
        RGB(128, 128, 128), RGB(0, 128, 255),  RGB(0, 255, 96),   RGB(0, 255, 255),
        RGB(255, 96, 96),   RGB(255, 96, 255), RGB(255, 255, 64), RGB(255, 255, 255)};
    EXPECT_EQ(custom, std::vector<COLORREF>(CDlgSetExpColor::GetCustomColors(),
                                            CDlgSetExpColor::GetCustomColors() + 16));
    // The colours are recorded at both openings because a chooser may write to the custom list it
    // is given. The second set must equal the first even after a colour was picked.
    ASSERT_EQ(2u, customOffered.size());
    EXPECT_EQ(custom, customOffered[0]);
    EXPECT_EQ(custom, customOffered[1]);

    // Restore: both changes dropped, the rows rebuilt on the formula's values.
    pages.Click(CDlgSetExpColor::IDC_RESTORE_DEFAULT);
    EXPECT_FALSE(pPane->m_pInd->m_aExp[0].m_bNewColor);
    // The button is looked up again because the rows have been rebuilt, so pButton may no longer
    // be used.
    EXPECT_EQ(clrBefore, static_cast<CMyColorButton*>(pages.Row(572))->GetColor());
}

TEST_F(IndicatorDialogsTest, SetAsDefaultWritesColourAndWidthIntoTheFormulaForAFreshLoad)
{
    // Each line gets one kind of change, A the width and B the colour, so the saved formula has to
    // merge new attributes with the LINETHICK2 already there. DRAWTEXT has to come through
    // untouched.
    AddInd("DRAW", "A:CLOSE;B:OPEN,LINETHICK2;DRAWTEXT(CLOSE>OPEN,HIGH,'UP'),COLORRED;", "", 1,
           FALSE);
    CChartPane* pPane = LowerPane("DRAW");
    PageHost<CDlgSetExpColor> pages(pPane, CDlgSetExpColor::IDD);
    pelvar::ScopedModalAnswerer answerer(
        [&](const pelvar::ModalRequest& r, INT_PTR& result)
        {
            result = RGB(255, 96, 96);
            return r.kind == pelvar::ModalKind::ColorChooser;
        });
    // wParam 1 is the second row, B. The edit at 570 below belongs to row 0, A.
    pages.page.SendMessage(WM_SCROLLBOX_ROW_CLICKED, 1, 0);
    pages.Row(570)->SetWindowText("3");
    pelvar::ProcessPendingEvents();
    pages.Click(CDlgSetExpColor::IDC_SET_DEFAULT);
    ASSERT_TRUE(std::filesystem::exists(File("Dat/Sys2.daf")));
    CQNIndClass fresh;
    fresh.LoadIndFile(CString(File("Dat/Sys2.daf").string().c_str()));
    const int n = fresh.FindInd("DRAW");
    ASSERT_GE(n, 0);
    CQNInd ind = fresh.m_arrInd[n];
    CString strError;
    int nPos = 0, nLen = 0;
    // Parses the formula text read from the file, so the checks below see what a newly started
    // program would get, not the pane's state in memory.
    ASSERT_TRUE(ind.Str2Exp(ind.m_strFormula, strError, nPos, nLen)) << Str(strError);
    ASSERT_GE(ind.m_aExp.GetSize(), 2);
    EXPECT_EQ(3, ind.m_aExp[0].m_nThick);
    EXPECT_TRUE(ind.m_aExp[1].m_bColor);
    EXPECT_EQ(RGB(255, 96, 96), ind.m_aExp[1].m_crColor);
    EXPECT_EQ(2, ind.m_aExp[1].m_nThick);
    // The drawing function survives with its colour.
    EXPECT_NE(-1, ind.m_strFormula.Find("DRAWTEXT"));
    EXPECT_NE(-1, ind.m_strFormula.Find("COLORRED"));
}

// ---- The usage dialog -------------------------------------------------------------------------

TEST_F(IndicatorDialogsTest, PaneButtonHookOpensUsageAndSettingsOrTheExplanationOnly)
{
    ASSERT_NE(nullptr, GetChartDialogSeam().showIndicatorSettings);
    CChartPane* pPane = LowerPane("MACD");
    // Plain copies taken while the dialog is open, since its windows can't be asked any more once
    // the hook has returned.
    struct Seen
    {
        std::string title;
        CSize size;
        bool bParam = false;
        bool bColor = false;
        bool bFold = false;
        bool bExpand = false;
        std::string usage;
    };
    std::vector<Seen> seen;
    // Names the picture for the next opening. The lambda reads it by reference, so it must be set
    // before each call of the hook.
    const char* pszShot = nullptr;
    pelvar::ScopedModalAnswerer answerer(
        [&](const pelvar::ModalRequest& r, INT_PTR& result)
        {
            if (r.kind != pelvar::ModalKind::Dialog || r.id != CDlgSetIndUI::IDD)
                return false;
            auto* pDlg = static_cast<CDlgSetIndUI*>(CWnd::FromHandle(r.hwnd));
            Seen s;
            s.title = Str(TextOf(pDlg));
            // The size is taken before the dialog is shown, so it is the one the dialog gave
            // itself during creation.
            CRect rc;
            pDlg->GetWindowRect(&rc);
            s.size = rc.Size();
            s.bParam = pDlg->GetParamPage().IsWindow();
            s.bColor = pDlg->GetColorPage().IsWindow();
            s.bFold = pDlg->GetFoldButton().IsVisible();
            s.bExpand = pDlg->GetExpandButton().IsVisible();
            s.usage = Str(TextOf(&pDlg->GetUsageView().GetRichEdit()));
            seen.push_back(s);
            pDlg->ShowWindow(SW_SHOW);
            pelvar::ProcessPendingEvents();
            // Paints the dialog and all its children at once, so the picture doesn't depend on
            // paint messages still waiting.
            pDlg->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
            EXPECT_TRUE(pelvar::SaveWindowPng(r.hwnd, testsupport::ScreenshotPath(pszShot)));
            result = IDCANCEL;
            return true;
        });
    pszShot = "indicator_usage_settings.png";
    // The last argument chooses the form: false opens usage with the settings pages, 500 by 400,
    // and true the explanation alone, 500 by 212, without pages or fold buttons.
    GetChartDialogSeam().showIndicatorSettings(&m_chart, pPane, false);
    pszShot = "indicator_usage_description.png";
    GetChartDialogSeam().showIndicatorSettings(&m_chart, pPane, true);
    ASSERT_EQ(2u, seen.size());
    EXPECT_EQ("MACD 指标用法及设置", seen[0].title);
    EXPECT_EQ(CSize(500, 400), seen[0].size);
    EXPECT_TRUE(seen[0].bParam && seen[0].bColor && seen[0].bFold);
    EXPECT_FALSE(seen[0].bExpand);
    EXPECT_EQ("MACD用法：金叉买入，死叉卖出。", seen[0].usage);
    EXPECT_EQ("MACD说明", seen[1].title);
    EXPECT_EQ(CSize(500, 212), seen[1].size);
    EXPECT_FALSE(seen[1].bParam || seen[1].bColor || seen[1].bFold || seen[1].bExpand);
    EXPECT_EQ(seen[0].usage, seen[1].usage);

    // Without an indicator: the resource's caption and no child windows.
    seen.clear();
    pszShot = "indicator_usage_none.png";
    CChartPane* pEmpty = m_chart.GetPanes()[1];
    // The library has no entry of this name, so the pane is left without an indicator. IndOf must
    // not be used on it from here on.
    pEmpty->SetIndicator("NONE");
    GetChartDialogSeam().showIndicatorSettings(&m_chart, pEmpty, false);
    ASSERT_EQ(1u, seen.size());
    EXPECT_EQ("Dialog", seen[0].title);
    EXPECT_FALSE(seen[0].bParam || seen[0].bColor);
}

TEST_F(IndicatorDialogsTest, FoldingKeepsThePagesAndOkWritesParametersOnlyAfterAChange)
{
    CChartPane* pPane = LowerPane("MACD");
    // Switches the answerer between the two openings: the first presses OK on an untouched page,
    // the second after an edit.
    bool bChange = false;
    pelvar::ScopedModalAnswerer answerer(
        [&](const pelvar::ModalRequest& r, INT_PTR& result)
        {
            if (r.kind != pelvar::ModalKind::Dialog || r.id != CDlgSetIndUI::IDD)
                return false;
            auto* pDlg = static_cast<CDlgSetIndUI*>(CWnd::FromHandle(r.hwnd));
            pDlg->ShowWindow(SW_SHOW);
            pelvar::ProcessPendingEvents();
            // A click on the fold button: 212 high, the pages alive; expand shows them again.
            const RECT rcFold = pDlg->GetFoldButton().GetRect();
            // The button's rectangle is in the dialog's client coordinates, as mouse messages
            // need, so two pixels in from its corner hits it without conversion.
            const POINT pt{rcFold.left + 2, rcFold.top + 2};
            pDlg->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(pt.x, pt.y));
            pDlg->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(pt.x, pt.y));
            CRect rc;
            pDlg->GetWindowRect(&rc);
            EXPECT_EQ(212, rc.Height());
            EXPECT_TRUE(pDlg->GetParamPage().IsWindow());
            EXPECT_TRUE(pDlg->GetExpandButton().IsVisible());
            EXPECT_FALSE(pDlg->GetFoldButton().IsVisible());
            pDlg->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
            EXPECT_TRUE(pelvar::SaveWindowPng(
                r.hwnd, testsupport::ScreenshotPath("indicator_usage_folded.png")));
            if (bChange)
            {
                // The same way to the SHORT edit as PageHost takes, but inside the dialog. The
                // edit is made while folded, which shows that the hidden page still takes changes.
                CWnd* pEdit = pDlg->GetParamPage()
                                  .GetDlgItem(CDlgSetParam::IDC_BOX)
                                  ->GetDlgItem(IDC_SCROLLBOX_INNER)
                                  ->GetDlgItem(569);
                pEdit->SetWindowText("10");
                pelvar::ProcessPendingEvents();
            }
            // Expanding comes after the edit, so the change has to survive the pages being shown
            // again before OK.
            pDlg->Expand();
            pDlg->GetWindowRect(&rc);
            EXPECT_EQ(400, rc.Height());
            EXPECT_FALSE(pDlg->GetExpandButton().IsVisible());
            result = IDOK;
            return true;
        });
    GetChartDialogSeam().showIndicatorSettings(&m_chart, pPane, false);
    // OK without a change must not create the file. This has to be checked before the second
    // opening, which does write it.
    EXPECT_FALSE(std::filesystem::exists(File("Self/Param.QN")));
    bChange = true;
    GetChartDialogSeam().showIndicatorSettings(&m_chart, pPane, false);
    EXPECT_TRUE(std::filesystem::exists(File("Self/Param.QN")));
    EXPECT_EQ(10, IndOf(pPane)->GetParamValue(0));
}

} // namespace indicatordialogstest
