// The trade plan's dialogs offscreen: the make-a-plan window's proposal, its corrections when a
// box is left, its checks with the box they focus, the plan it adds (store, alarm, watchlist,
// owner page), the chart's drag it follows, its close question, typing filters and intro; the
// alarm dialog's end price, its giving up and carrying out as stored, the result dialog's own
// close; the show dialog's texts and its cancel; and screenshots in the three templates.
#include "tests/core/CoreTestSupport.h"

#include "core/base/ShellServices.h"
#include "core/base/SkinPack.h"
#include "core/base/SystemInfo.h"
#include "core/base/User.h"
#include "core/goods/Goods.h"
#include "core/goods/GoodsTable.h"
#include "core/series/DayData.h"
#include "platform/win/user/GuiApplication.h"
#include "platform/win/kernel/Path.h"
#include "platform/win/user/GuiTesting.h"
#include "platform/wqframe/Page.h"
#include "shell/skin/StandardSkins.h"
#include "tests/support/DamagedFiles.h"
#include "tests/support/ProgramSkin.h"
#include "tests/support/RecordingWindow.h"
#include "tests/support/TestSupport.h"
#include "tests/trade/TradeDialogTestSupport.h"
#include "trade/DataTradePlan.h"
#include "trade/TradePlanAlarm.h"
#include "trade/TradePlanManager.h"
#include "trade/dialogs/TradePlanAlarmDlg.h"
#include "trade/dialogs/TradePlanDlg.h"
#include "ui/dialogs/DlgTxt.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace tradeplandialogstest
{

// The goods the whole fixture works on. Dates in these tests are plain yyyymmdd integers, so
// 20260601 is 1 June 2026.
constexpr DWORD kStock = 600000;
// Ten bars more than the 120 the date picker offers, so the lower end of its range can be told
// from the first bar. With 130 weekday bars the last one falls on Friday, 20261127, and closes at
// 10 + 0.1 * 129 = 22.90.
constexpr int kBars = 130;
// The first bar's day, a Monday; the bars fall on the weekdays after it.
constexpr int kFirstBarDate = 20260601;

class PlanTestApp : public CWinApp
{
};

using OwnerPage = testsupport::RecordingWindow<CPage>;

// Reads a control's text for comparison. The buffer starts zeroed, so an empty control gives an
// empty string, and a text longer than 255 bytes would come back cut.
std::string PlanItemText(HWND hDlg, int nID)
{
    char sz[256] = {};
    ::GetDlgItemText(hDlg, nID, sz, sizeof(sz));
    return sz;
}

// Looks at the control's own visible bit, not at IsWindowVisible, which also asks whether the
// parents are shown. The answer therefore tells what the dialog did with this control, whatever
// state the window around it is in.
bool PlanItemShown(HWND hDlg, int nID)
{
    return (::GetWindowLong(::GetDlgItem(hDlg, nID), GWL_STYLE) & WS_VISIBLE) != 0;
}

// Steps a yyyymmdd number to the next calendar day, weekends included: 20260630 gives d = 31,
// which passes June's 30 and becomes 20260701, and 20261231 becomes 20270101. The same step from a
// Friday gives the tests their day without a bar.
int NextDay(int nDate)
{
    // February has 28 days here, with no leap year rule. That holds for the bars laid out in this
    // fixture, June to November 2026; a first date that makes them cross a leap February would
    // need more.
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    int y = nDate / 10000, m = nDate / 100 % 100, d = nDate % 100 + 1;
    if (d > days[m - 1])
    {
        d = 1;
        if (++m > 12)
        {
            m = 1;
            ++y;
        }
    }
    return y * 10000 + m * 100 + d;
}

// Gives each test one goods with known day bars, a main window, an owner page that records
// messages, and a watchlist kept in memory. The plan dialog and both managers are singletons that
// outlive a test, so whatever a test leaves in them has to be undone in TearDown.
class TradePlanDialogsTest : public coretest::ProgramFolderTest
{
protected:
    // Builds the world in order of dependence: goods and bars, then the main window, then the
    // page, then the plan store and the watchlist links. A failed ASSERT ends it midway, and gtest
    // still calls TearDown, which must therefore cope with members that were not yet set.
    void SetUp() override
    {
        pelvar::EnsureGuiApplication();
        CUser::GetInstance().SetUser("", "", "");
        CGoods* pGoods = GetGoodsTable()->GetGoods(kStock, TRUE);
        ASSERT_NE(pGoods, nullptr);
        std::strncpy(pGoods->m_szName, "计划股", sizeof(pGoods->m_szName));
        m_pDays = dynamic_cast<CNewDayData*>(pGoods->GetData(4, 1, 2, 1));
        ASSERT_NE(m_pDays, nullptr);
        // Drops whatever bars the series came with, because the tests compute their expected
        // prices and dates from the bar's index.
        m_pDays->m_arrFDay.RemoveAll();
        // Weekdays only: the weekend days are no trading days.
        int nDate = kFirstBarDate;
        for (int i = 0; i < kBars; ++i)
        {
            CFDay bar;
            bar.m_dwTime = static_cast<DWORD>(nDate);
            // Bar i closes at 10 + 0.1 * i with its low and high half a unit either side. Bar 100
            // thus closes at 20.00 and spans 19.50 to 20.50, and the middle of a day's range
            // equals its close.
            bar.m_dClose = 10 + 0.1 * i;
            bar.m_dOpen = bar.m_dClose - 0.2;
            bar.m_dHigh = bar.m_dClose + 0.5;
            bar.m_dLow = bar.m_dClose - 0.5;
            m_pDays->m_arrFDay.Add(bar);
            // Kept in step with the bar array, so m_dates[i] is the day of Bar(i) and indices with
            // i % 5 == 4 are Fridays.
            m_dates.push_back(nDate);
            // One step to the next day, and after each fifth bar two more: Friday 20260605 goes to
            // Saturday 20260606 and then to Monday 20260608.
            nDate = NextDay(nDate);
            if (i % 5 == 4)
                nDate = NextDay(NextDay(nDate));
        }
        // The position and size matter: the placement test measures the dialog against this
        // window's right edge at 960 and against the page's top at 40.
        ASSERT_TRUE(m_main.CreateEx(0, AfxRegisterWndClass(0), "main", WS_POPUP, 0, 0, 960, 720,
                                    nullptr, nullptr));
        m_theApp.m_pMainWnd = &m_main;
        SetMainFrameHwnd(m_main.GetSafeHwnd());
        // The page records just these two messages, so comparisons with an exact list are not
        // disturbed by painting or focus traffic.
        m_owner.filter = testsupport::OnlyMessages(
            {CTradePlanDlg::kMsgShowMarks, CTradePlanDlg::kMsgRefreshMarks});
        ASSERT_TRUE(m_owner.CreateEx(0, AfxRegisterWndClass(0), "page", WS_POPUP, 0, 40, 960, 680,
                                     nullptr, nullptr));
        ASSERT_NE(CDataTradePlan::CreateInstance(), nullptr);
        // Stands in for the watchlist: the first function answers whether the goods is in it, the
        // second adds it and notes the call in m_adds. Both capture this fixture, so they must not
        // stay installed after the test.
        GetTradePlanWatchlistLinks() = {[this](DWORD dwID)
                                        { return m_watchlist.count(dwID) ? TRUE : FALSE; },
                                        [this](DWORD dwID)
                                        {
                                            m_adds.push_back(dwID);
                                            m_watchlist.insert(dwID);
                                            return TRUE;
                                        }};
    }
    void TearDown() override
    {
        // The dialog goes first, while the page and the main window it refers to still exist. The
        // singleton object itself stays, so its page pointer and goods are reset by hand for the
        // next test.
        CTradePlanDlg* pDlg = Dialog();
        if (::IsWindow(pDlg->GetSafeHwnd()))
            pDlg->DestroyWindow();
        pDlg->m_pOwnerPage = nullptr;
        pDlg->SetGoodsId(0);
        // Undoes the template for tests that loaded one: the skins and unpacked files go first,
        // then the program's own skin is restored, and colors and fonts are loaded last so that
        // they come from the restored one.
        if (m_bSkinned)
        {
            RemoveStandardSkins();
            SkinPack::RemoveUnpacked();
            m_skin.Restore();
            LoadSkinColors();
            LoadSkinFonts();
        }
        // Removes the lambdas that point into this fixture before it is destroyed.
        GetTradePlanWatchlistLinks() = {};
        // The draft, the plans held in memory and the armed alarms would otherwise show up in the
        // next test, which expects counts that start at 0.
        CTradePlanManager::GetInstance()->ClearDraftPlan();
        CTradePlanManager::GetInstance()->RemovePlans();
        CTradePlanAlarmManager::GetInstance()->Reset();
        CDataTradePlan::DeleteInstance();
        // Gives back the series taken in SetUp, before the goods table it came from is destroyed.
        // The pointer is null when SetUp stopped early.
        if (m_pDays)
            m_pDays->Release();
        m_owner.DestroyWindow();
        // The global main window handle and the application's pointer are cleared before the
        // window dies, so neither is left pointing at a destroyed window.
        SetMainFrameHwnd(nullptr);
        m_theApp.m_pMainWnd = nullptr;
        m_main.DestroyWindow();
        DestroyGoodsTable();
    }
    static CTradePlanDlg* Dialog() { return CTradePlanDlg::GetInstance(); }
    // The window made as the chart page makes it, owned by the page, with a new plan.
    HWND OpenPlanDialog()
    {
        CTradePlanDlg* pDlg = Dialog();
        // The window is made once and used again by later calls in the same test. A caller that
        // wants a freshly made one, for example after a change of skin, has to destroy it first.
        if (!::IsWindow(pDlg->GetSafeHwnd()))
        {
            EXPECT_TRUE(pDlg->Create(CTradePlanDlg::IDD, &m_main));
        }
        pDlg->m_pOwnerPage = &m_owner;
        // Page and goods must be set before ResetNewPlan, which proposes the plan from this goods'
        // bars and tells the page to show the marks.
        pDlg->SetGoodsId(static_cast<int>(kStock));
        pDlg->ResetNewPlan();
        pelvar::ProcessPendingEvents();
        return pDlg->GetSafeHwnd();
    }
    const CFDay& Bar(int i) const { return m_pDays->m_arrFDay[i]; }
    // Sets the picker by message, splitting 20261127 into 2026, 11 and 27. A picker set this way
    // does not send its change notification, so the dialog does not react at once; tests use that
    // to change the day quietly.
    static void SetDate(HWND hDlg, int nDate)
    {
        SYSTEMTIME st{};
        st.wYear = static_cast<WORD>(nDate / 10000);
        st.wMonth = static_cast<WORD>(nDate / 100 % 100);
        st.wDay = static_cast<WORD>(nDate % 100);
        ::SendDlgItemMessage(hDlg, CTradePlanDlg::IDC_DATE, DTM_SETSYSTEMTIME, GDT_VALID,
                             reinterpret_cast<LPARAM>(&st));
    }
    // A date the user picked: the picker tells the dialog.
    static void PickDate(HWND hDlg, int nDate)
    {
        SetDate(hDlg, nDate);
        // The notification is built and sent by hand, because the picker does not send one for a
        // date set by a program.
        NMDATETIMECHANGE change{};
        change.nmhdr.hwndFrom = ::GetDlgItem(hDlg, CTradePlanDlg::IDC_DATE);
        change.nmhdr.idFrom = CTradePlanDlg::IDC_DATE;
        change.nmhdr.code = DTN_DATETIMECHANGE;
        ::SendMessage(hDlg, WM_NOTIFY, CTradePlanDlg::IDC_DATE, reinterpret_cast<LPARAM>(&change));
    }
    // Takes the focus to the box before setting its text, so that a later Leave makes the box lose
    // the focus and the dialog corrects what was typed.
    static void Type(HWND hDlg, int nID, const char* pszText)
    {
        ::SetFocus(::GetDlgItem(hDlg, nID));
        ::SetDlgItemText(hDlg, nID, pszText);
    }
    // Moves the focus to the confirm button without pressing it. Losing the focus is what starts a
    // box's correction.
    static void Leave(HWND hDlg) { ::SetFocus(::GetDlgItem(hDlg, CTradePlanDlg::IDC_CONFIRM)); }
    // Sends the command directly, with no mouse and no change of focus. A box being edited is
    // therefore not left, and its text reaches the handler uncorrected.
    static void Click(HWND hDlg, int nID)
    {
        ::SendMessage(hDlg, WM_COMMAND, MAKEWPARAM(nID, BN_CLICKED),
                      reinterpret_cast<LPARAM>(::GetDlgItem(hDlg, nID)));
    }
    // The two-decimal form in which the dialogs show prices; 22.9 * 1.2 gives "27.48".
    static std::string Price(double d)
    {
        char sz[32];
        std::snprintf(sz, sizeof(sz), "%.2f", d);
        return sz;
    }
    // The message boxes answered (their texts kept) with the answer given.
    pelvar::ScopedModalAnswerer AnswerBoxes(INT_PTR nAnswer = IDOK)
    {
        // The answerer works for as long as the returned object lives, so the caller must keep it
        // in a variable. It captures this fixture and appends to m_boxes, which tests clear
        // between rounds.
        return pelvar::ScopedModalAnswerer(
            [this, nAnswer](const pelvar::ModalRequest& r, INT_PTR& result)
            {
                // Returning false declines the request, so a dialog other than the text box is not
                // answered here.
                if (r.id != CDlgTxt::IDD)
                    return false;
                const std::string text = PlanItemText(r.hwnd, CDlgTxt::IDC_TEXT);
                // Leading spaces are cut off to compare the bare sentence. A text of nothing but
                // spaces is kept as an empty string, so the box is still counted.
                const size_t nFirst = text.find_first_not_of(' ');
                m_boxes.push_back(nFirst == std::string::npos ? "" : text.substr(nFirst));
                result = nAnswer;
                return true;
            });
    }
    std::vector<testsupport::Message> OwnerMessages(UINT nMsg)
    {
        // Handles what is still waiting first, so that messages posted to the page are recorded
        // before they are read. The result covers everything since the test last cleared
        // m_owner.messages.
        pelvar::ProcessPendingEvents();
        return m_owner.Of(nMsg);
    }
    void UseTemplate(const char* pszTemplate)
    {
        // Set before the template is loaded, so TearDown restores the skin even if loading stops
        // halfway.
        m_bSkinned = true;
        tradetestsupport::UseBuiltTemplate(m_app.path(), m_skin, pszTemplate);
    }
    static void Shot(HWND hWnd, const std::string& name)
    {
        tradetestsupport::ShotDialog(hWnd, name);
    }

    PlanTestApp m_theApp;
    CWnd m_main;
    OwnerPage m_owner;
    CNewDayData* m_pDays = nullptr;
    std::vector<int> m_dates;
    std::vector<std::string> m_boxes;
    std::set<DWORD> m_watchlist;
    // One entry for each add call, duplicates included. The set above could not show that a goods
    // was added twice.
    std::vector<DWORD> m_adds;
    testsupport::ProgramSkin m_skin;
    bool m_bSkinned = false;
};

// ---- Make a plan ----------------------------------------------------------------------------

TEST_F(TradePlanDialogsTest, ANewPlanIsProposedFromTheLastBarBesideTheChart)
{
    // Starts from off, so the check below proves that making a new plan switches the display of
    // plans on.
    CSystemInfo::GetInstance().m_bShowTradePlan = 0;
    const HWND hDlg = OpenPlanDialog();
    const CFDay& last = Bar(kBars - 1);
    EXPECT_EQ(CSystemInfo::GetInstance().m_bShowTradePlan, 1);
    EXPECT_EQ(PlanItemText(hDlg, CTradePlanDlg::IDC_NAME), "计划股");
    EXPECT_EQ(PlanItemText(hDlg, CTradePlanDlg::IDC_CODE), "600000");
    // The proposal rests on the last close: start 22.90, take-profit 1.2 times that, 27.48, and
    // stop-loss 0.95 times. The percentages are measured from the start price, hence 20.00% and
    // -5.00%.
    EXPECT_EQ(PlanItemText(hDlg, CTradePlanDlg::IDC_START), Price(last.m_dClose));
    EXPECT_EQ(PlanItemText(hDlg, CTradePlanDlg::IDC_TAKE_PROFIT), Price(last.m_dClose * 1.2));
    EXPECT_EQ(PlanItemText(hDlg, CTradePlanDlg::IDC_STOP_LOSS), Price(last.m_dClose * 0.95));
    EXPECT_EQ(PlanItemText(hDlg, CTradePlanDlg::IDC_PERIOD), "20");
    EXPECT_EQ(PlanItemText(hDlg, CTradePlanDlg::IDC_TAKE_PROFIT_PCT), "20.00%");
    EXPECT_EQ(PlanItemText(hDlg, CTradePlanDlg::IDC_STOP_LOSS_PCT), "-5.00%");
    EXPECT_EQ(PlanItemText(hDlg, CTradePlanDlg::IDC_DAY_RANGE),
              "(" + Price(last.m_dLow) + "-" + Price(last.m_dHigh) + ")");
    EXPECT_EQ(PlanItemText(hDlg, CTradePlanDlg::IDC_NOTE), CTradePlanDlg::kNoteCue);

    const CTradePlanData& draft = CTradePlanManager::GetInstance()->GetDraftPlan();
    EXPECT_EQ(draft.m_nGoodsId, static_cast<int>(kStock));
    EXPECT_EQ(draft.m_nStartDate, m_dates.back());
    // The draft keeps the exact product here, not the two decimals in the box. Once a box has been
    // left, the draft holds the rounded price instead.
    EXPECT_DOUBLE_EQ(draft.m_dTakeProfit, last.m_dClose * 1.2);
    EXPECT_EQ(draft.m_nPeriod, 20);
    EXPECT_EQ(OwnerMessages(CTradePlanDlg::kMsgShowMarks),
              (std::vector<testsupport::Message>{{CTradePlanDlg::kMsgShowMarks, 1, 0}}));

    // Only the last 120 bars can be chosen.
    SYSTEMTIME range[2] = {};
    ::SendDlgItemMessage(hDlg, CTradePlanDlg::IDC_DATE, DTM_GETRANGE, 0,
                         reinterpret_cast<LPARAM>(range));
    // The range comes back as lower and upper day, turned here into yyyymmdd. The first choosable
    // bar has index 130 - 120 = 10, which is Monday 20260615.
    EXPECT_EQ(range[0].wYear * 10000 + range[0].wMonth * 100 + range[0].wDay, m_dates[kBars - 120]);
    EXPECT_EQ(range[1].wYear * 10000 + range[1].wMonth * 100 + range[1].wDay, m_dates.back());

    // At the main window's right edge, 95 pixels below the page's top.
    EXPECT_TRUE(::IsWindowVisible(hDlg));
    EXPECT_TRUE(Dialog()->IsShownWindow());
    CRect rcDlg, rcMain;
    ::GetWindowRect(hDlg, &rcDlg);
    m_main.GetWindowRect(&rcMain);
    // With the main window 960 wide, the dialog's right side lies at 942.
    EXPECT_EQ(rcDlg.right, rcMain.right - 18);
    EXPECT_EQ(rcDlg.top, 40 + 95);
}

TEST_F(TradePlanDialogsTest, ALeftBoxIsBroughtBackIntoItsRangeAndTheDraftFollows)
{
    // Each row types a value into one box, leaves it, and expects the corrected text, the
    // percentage beside it, the draft and one refresh of the marks. The stop-loss, start and
    // take-profit texts all derive from the last close, p = 22.90.
    const HWND hDlg = OpenPlanDialog();
    const double p = Bar(kBars - 1).m_dClose;
    // The period's floor: two bars past those after the chosen day.
    const int nDay = kBars - 11;
    // A row's box is the control typed into, and want is its text after leaving it. A null pct
    // means there is no percentage to check for that row.
    struct Case
    {
        const char* name;
        int box;
        std::string typed;
        std::string want;
        int pctBox;
        // Too far from the start, a price stops at the limit: 68.70 becomes 45.80 (2x) and 11.45
        // becomes 18.32 (0.8x). On the wrong side of the start or equal to it, the proposal
        // returns: 21.90 becomes 27.48. A start equal to the stop-loss goes 2% above it, 18.32 to
        // 18.69, computed from the rounded text. That is below the day's low of 22.40: leaving the
        // box does not check the day's range, confirming does.
        const char* pct;
    } cases[] = {
        {"take-profit 3x", CTradePlanDlg::IDC_TAKE_PROFIT, Price(p * 3), Price(p * 2),
         CTradePlanDlg::IDC_TAKE_PROFIT_PCT, "100.00%"},
        {"take-profit below start", CTradePlanDlg::IDC_TAKE_PROFIT, Price(p - 1), Price(p * 1.2),
         CTradePlanDlg::IDC_TAKE_PROFIT_PCT, "20.00%"},
        {"stop-loss at start", CTradePlanDlg::IDC_STOP_LOSS, Price(p), Price(p * 0.95),
         CTradePlanDlg::IDC_STOP_LOSS_PCT, "-5.00%"},
        {"stop-loss far below", CTradePlanDlg::IDC_STOP_LOSS, Price(p * 0.5), Price(p * 0.8),
         CTradePlanDlg::IDC_STOP_LOSS_PCT, "-20.00%"},
        {"period 200", CTradePlanDlg::IDC_PERIOD, "200", "120", 0, nullptr},
        {"start at the stop-loss", CTradePlanDlg::IDC_START, Price(p * 0.8),
         Price(std::atof(Price(p * 0.8).c_str()) * 1.02), 0, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Every row begins from the untouched proposal, otherwise one row's correction would shift
        // the limits of the next.
        Dialog()->ResetNewPlan();
        // The stop-loss case of the start box needs the corrected stop-loss first.
        if (c.box == CTradePlanDlg::IDC_START)
        {
            Type(hDlg, CTradePlanDlg::IDC_STOP_LOSS, Price(p * 0.8).c_str());
            Leave(hDlg);
        }
        // The reset above also tells the page. Its messages are let through and cleared so that
        // the count below belongs to this row's typing alone.
        pelvar::ProcessPendingEvents();
        m_owner.messages.clear();
        Type(hDlg, c.box, c.typed.c_str());
        Leave(hDlg);
        EXPECT_EQ(PlanItemText(hDlg, c.box), c.want);
        if (c.pct)
        {
            EXPECT_EQ(PlanItemText(hDlg, c.pctBox), c.pct);
        }
        const CTradePlanData& draft = CTradePlanManager::GetInstance()->GetDraftPlan();
        const double dWant = std::atof(c.want.c_str());
        // Picks the draft's field that belongs to the box typed into; the remaining case is the
        // period, converted to double.
        const double dDraft = c.box == CTradePlanDlg::IDC_START         ? draft.m_dStartPrice
                              : c.box == CTradePlanDlg::IDC_TAKE_PROFIT ? draft.m_dTakeProfit
                              : c.box == CTradePlanDlg::IDC_STOP_LOSS   ? draft.m_dStopLoss
                                                                        : draft.m_nPeriod;
        // Compared with the text, not with the unrounded product: after a correction the draft
        // holds the price as the box shows it.
        EXPECT_NEAR(dDraft, dWant, 1e-9);
        EXPECT_EQ(OwnerMessages(CTradePlanDlg::kMsgRefreshMarks).size(), 1u);
    }

    // A period of 1 on a day with ten bars after it becomes 12.
    SetDate(hDlg, m_dates[nDay]);
    Type(hDlg, CTradePlanDlg::IDC_PERIOD, "1");
    Leave(hDlg);
    EXPECT_EQ(PlanItemText(hDlg, CTradePlanDlg::IDC_PERIOD), "12");
    EXPECT_EQ(CTradePlanManager::GetInstance()->GetDraftPlan().m_nStartDate, m_dates[nDay]);
    // On a day without a bar the box is left alone.
    SetDate(hDlg, NextDay(m_dates[24]));
    Type(hDlg, CTradePlanDlg::IDC_PERIOD, "1");
    Leave(hDlg);
    EXPECT_EQ(PlanItemText(hDlg, CTradePlanDlg::IDC_PERIOD), "1");
}

TEST_F(TradePlanDialogsTest, APickedDayShowsItsRangeOrThatItHadNoTrading)
{
    const HWND hDlg = OpenPlanDialog();
    // Bar 20 closes at 12.00, so the range shown is (11.50-12.50).
    PickDate(hDlg, m_dates[20]);
    EXPECT_EQ(PlanItemText(hDlg, CTradePlanDlg::IDC_DAY_RANGE),
              "(" + Price(Bar(20).m_dLow) + "-" + Price(Bar(20).m_dHigh) + ")");
    // A Saturday.
    PickDate(hDlg, NextDay(m_dates[24]));
    EXPECT_EQ(PlanItemText(hDlg, CTradePlanDlg::IDC_DAY_RANGE), "该日无交易");
}

TEST_F(TradePlanDialogsTest, ConfirmingChecksThePlanAndFocusesTheBoxAtFault)
{
    const HWND hDlg = OpenPlanDialog();
    const double p = Bar(kBars - 1).m_dClose;
    const int nLast = m_dates.back();
    // One plan as filled in, with the message it should meet and the control that should then have
    // the focus. Apart from the fault they name, the rows keep to values that do not trip an
    // earlier check.
    struct Case
    {
        const char* name;
        int date;
        std::string start, tp, sl, period;
        const char* message; // null: the plan is added
        // The rows run in this order on one dialog. The row that passes must stay last: it hides
        // the window and arms an alarm, while the failing rows expect a visible window and no
        // alarm. Its 20.00 and 8.00 on a start of 10.00 show that both limits, 2x and 0.8x, are
        // still allowed.
        int focus;
    } cases[] = {
        {"non-trading day", NextDay(m_dates[kBars - 6]), Price(p), Price(p * 1.2), Price(p * 0.95),
         "20", "选择日期为非交易日", CTradePlanDlg::IDC_DATE},
        {"period 121", nLast, Price(p), Price(p * 1.2), Price(p * 0.95), "121",
         "请输入合理持股周期（2～120个交易日）", CTradePlanDlg::IDC_PERIOD},
        {"start above the day", nLast, Price(p + 1), Price(p * 1.5), Price(p * 0.95), "20",
         "买入价超出该天价格区间", CTradePlanDlg::IDC_START},
        {"take-profit under start", nLast, Price(p), Price(p - 0.1), Price(p * 0.95), "20",
         "止盈价小于起始价", CTradePlanDlg::IDC_TAKE_PROFIT},
        {"stop-loss over start", nLast, Price(p), Price(p * 1.2), Price(p + 0.1), "20",
         "止损价大于起始价", CTradePlanDlg::IDC_STOP_LOSS},
        {"take-profit 2.001x", nLast, "10.00", "20.01", "9.50", "20",
         "止盈价超过最大止盈百分比（100%）", CTradePlanDlg::IDC_TAKE_PROFIT},
        {"stop-loss 0.79x", nLast, "10.00", "12.00", "7.90", "20",
         "止损价超过最大止损百分比（-20%）", CTradePlanDlg::IDC_STOP_LOSS},
        {"period ends before the last bar", m_dates[kBars - 11], Price(Bar(kBars - 11).m_dClose),
         Price(p), Price(Bar(kBars - 11).m_dClose * 0.9), "11", "最小持股周期需要大于当前日期",
         CTradePlanDlg::IDC_PERIOD},
        {"no start", nLast, "", Price(p * 1.2), Price(p * 0.95), "20", "请输入起始价格",
         CTradePlanDlg::IDC_START},
        {"no take-profit", nLast, Price(p), "", Price(p * 0.95), "20", "请输入止盈价",
         CTradePlanDlg::IDC_TAKE_PROFIT},
        {"no stop-loss", nLast, Price(p), Price(p * 1.2), "", "20", "请输入止损价",
         CTradePlanDlg::IDC_STOP_LOSS},
        {"exactly 2x passes", nLast, "10.00", "20.00", "8.00", "20", nullptr, 0},
    };
    // The last bar lies within 9.5 .. 10.5 only for the rows typed in plain numbers: those use
    // a bar of their own.
    CFDay& last = m_pDays->m_arrFDay[kBars - 1];
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        if (c.start == "10.00")
        {
            last.m_dLow = 9.5;
            last.m_dHigh = 10.5;
        }
        m_boxes.clear();
        auto answerer = AnswerBoxes();
        // The period has the focus while the boxes are filled: nothing corrects them (nor the
        // period) before the check.
        ::SetFocus(::GetDlgItem(hDlg, CTradePlanDlg::IDC_PERIOD));
        // Sets the day without telling the dialog, so the range text beside the picker changes
        // through the check itself and not through this line.
        SetDate(hDlg, c.date);
        ::SetDlgItemText(hDlg, CTradePlanDlg::IDC_START, c.start.c_str());
        ::SetDlgItemText(hDlg, CTradePlanDlg::IDC_TAKE_PROFIT, c.tp.c_str());
        ::SetDlgItemText(hDlg, CTradePlanDlg::IDC_STOP_LOSS, c.sl.c_str());
        ::SetDlgItemText(hDlg, CTradePlanDlg::IDC_PERIOD, c.period.c_str());
        // Leaves the focus on the period box, so the check receives 121, for example, and not a
        // period already cut to 120.
        Click(hDlg, CTradePlanDlg::IDC_CONFIRM);
        if (c.message)
        {
            // Compares the whole list, so a second message after the first fault would fail too.
            EXPECT_EQ(m_boxes, std::vector<std::string>{c.message});
            EXPECT_EQ(::GetFocus(), ::GetDlgItem(hDlg, c.focus));
            EXPECT_TRUE(::IsWindowVisible(hDlg));
            EXPECT_EQ(CTradePlanAlarmManager::GetInstance()->GetGoodsCount(), 0);
        }
        else
        {
            EXPECT_TRUE(m_boxes.empty());
            EXPECT_FALSE(::IsWindowVisible(hDlg));
            CTradePlanData plan;
            // The call returns 1 when an active plan exists and fills in plan.
            ASSERT_EQ(CTradePlanManager::GetInstance()->GetActivePlan(kStock, plan), 1);
            EXPECT_DOUBLE_EQ(plan.m_dTakeProfit, 20.0);
        }
    }
    // The non-trading day's check said so beside the picker too.
    EXPECT_EQ(PlanItemText(hDlg, CTradePlanDlg::IDC_DAY_RANGE), "该日无交易");
}

TEST_F(TradePlanDialogsTest, WithoutDayBarsNoPlanIsValid)
{
    const HWND hDlg = OpenPlanDialog();
    // The bars go after the dialog has made its proposal, so the boxes are filled with sound
    // values and confirming alone meets the empty series.
    m_pDays->m_arrFDay.RemoveAll();
    auto answerer = AnswerBoxes();
    Click(hDlg, CTradePlanDlg::IDC_CONFIRM);
    // One box appears and its text is empty once leading spaces are cut. The list with one empty
    // string is not the same as an empty list, which would mean no box at all.
    EXPECT_EQ(m_boxes, std::vector<std::string>{""});
    EXPECT_TRUE(::IsWindowVisible(hDlg));
    CTradePlanData plan;
    EXPECT_EQ(CTradePlanManager::GetInstance()->GetActivePlan(kStock, plan), 0);
}

TEST_F(TradePlanDialogsTest, AConfirmedPlanIsStoredArmedAndWatched)
{
    // The second round also checks what is shared between rounds: the alarm manager must still
    // count one goods, and the watchlist must not receive it again.
    for (int bHide : {0, 1})
    {
        SCOPED_TRACE(bHide);
        // Deletes the first round's plan from the store so that the second round confirms a new
        // one. In the first round there is no plan yet and this changes nothing.
        CTradePlanManager::GetInstance()->RemovePlan(
            CTradePlanManager::GetInstance()->GetPlan(kStock, 0));
        const HWND hDlg = OpenPlanDialog();
        ::CheckDlgButton(hDlg, CTradePlanDlg::IDC_HIDE_AFTER, bHide ? BST_CHECKED : BST_UNCHECKED);
        // Opening has already sent the message to show marks; it is dropped so that the one from
        // confirming stands alone.
        m_owner.messages.clear();
        Click(hDlg, CTradePlanDlg::IDC_CONFIRM);
        EXPECT_FALSE(::IsWindowVisible(hDlg));
        EXPECT_FALSE(Dialog()->IsShownWindow());
        EXPECT_EQ(CTradePlanManager::GetInstance()->GetDraftPlan().m_nGoodsId, 0);
        // The first parameter is 0 because the draft's marks go, and the second carries the state
        // of the box for hiding afterwards.
        EXPECT_EQ(OwnerMessages(CTradePlanDlg::kMsgShowMarks),
                  (std::vector<testsupport::Message>{
                      {CTradePlanDlg::kMsgShowMarks, 0, static_cast<LPARAM>(bHide)}}));
        // Read back from the store: the cue is no note.
        CTradePlanManager::GetInstance()->RemovePlans();
        CTradePlanData plan;
        ASSERT_EQ(CTradePlanManager::GetInstance()->GetActivePlan(kStock, plan), 1);
        EXPECT_EQ(plan.m_strNote, CString());
        EXPECT_EQ(plan.m_nStartDate, m_dates.back());
        EXPECT_EQ(plan.m_nPeriod, 20);
        ASSERT_EQ(CTradePlanAlarmManager::GetInstance()->GetGoodsCount(), 1);
        EXPECT_TRUE(CTradePlanAlarmManager::GetInstance()->GetPlans()[0].IsSamePlan(plan));
    }
    // Put in the watchlist once: the second time it was there already.
    EXPECT_EQ(m_adds, std::vector<DWORD>{kStock});
}

// A plan record of random bytes or grown far past its size kept the window open after its
// confirmation. The damaged record is kept aside, the window closes and the plan is stored.
TEST_F(TradePlanDialogsTest, ADamagedPlanRecordNeitherKeepsTheWindowOpenNorStaysInPlace)
{
    // Confirms one plan normally first, so that there is a sound record from which the damaged
    // copies are made.
    const HWND hFirst = OpenPlanDialog();
    Click(hFirst, CTradePlanDlg::IDC_CONFIRM);
    ASSERT_FALSE(::IsWindowVisible(hFirst));
    CString strPath;
    ASSERT_TRUE(CDataTradePlan::GetInstance()->GetRecordPath(strPath, "600000"));
    const std::filesystem::path record = pelvar::NativePath(strPath);
    std::filesystem::path kept = record;
    // Appends to the file name itself, so the kept copy lies beside the record under the same name
    // with this ending.
    kept += ".damaged";
    const std::string sound = testsupport::ReadFileBytes(record);
    ASSERT_FALSE(sound.empty());
    for (const auto& damage : testsupport::DamagedCopiesOf(sound))
    {
        SCOPED_TRACE(damage.kind);
        // Removes the copy from the previous round; otherwise a stale file could pass for the one
        // this round should keep.
        std::filesystem::remove(kept);
        testsupport::WriteFileBytes(record, damage.bytes);
        // Forgets the plans in memory, so that the dialog meets the damaged bytes on disk and not
        // the plan it already knows.
        CTradePlanManager::GetInstance()->RemovePlans();
        const auto boxes = AnswerBoxes();
        const HWND hDlg = OpenPlanDialog();
        Click(hDlg, CTradePlanDlg::IDC_CONFIRM);
        EXPECT_FALSE(::IsWindowVisible(hDlg));
        // The streamed text is evaluated on failure alone, when the list has an entry, so front()
        // is not reached on an empty list.
        EXPECT_TRUE(m_boxes.empty()) << m_boxes.front();
        m_boxes.clear();
        // The bytes set aside must be exactly the damaged ones. Comparing inside EXPECT_TRUE keeps
        // a mismatch from printing binary data.
        EXPECT_TRUE(testsupport::ReadFileBytes(kept) == damage.bytes);
        CTradePlanManager::GetInstance()->RemovePlans();
        CTradePlanData plan;
        EXPECT_EQ(CTradePlanManager::GetInstance()->GetActivePlan(kStock, plan), 1);
    }
}

TEST_F(TradePlanDialogsTest, ATypedNoteIsKeptAndTheCueComesBackWhenItIsEmptied)
{
    const HWND hDlg = OpenPlanDialog();
    const HWND hNote = ::GetDlgItem(hDlg, CTradePlanDlg::IDC_NOTE);
    ::SetFocus(hNote);
    // Taking the focus removes the cue so that typing starts in an empty box; leaving it empty
    // puts the cue back.
    EXPECT_EQ(PlanItemText(hDlg, CTradePlanDlg::IDC_NOTE), "");
    Leave(hDlg);
    EXPECT_EQ(PlanItemText(hDlg, CTradePlanDlg::IDC_NOTE), CTradePlanDlg::kNoteCue);
    Type(hDlg, CTradePlanDlg::IDC_NOTE, "突破买入");
    // The note still has the focus here, so it is stored straight from the box without having been
    // left first.
    Click(hDlg, CTradePlanDlg::IDC_CONFIRM);
    CTradePlanData plan;
    ASSERT_EQ(CTradePlanManager::GetInstance()->GetActivePlan(kStock, plan), 1);
    EXPECT_EQ(plan.m_strNote, CString("突破买入"));
}

TEST_F(TradePlanDialogsTest, ADraggedDraftIsFollowedAndCorrectedOnTheDaysBar)
{
    const HWND hDlg = OpenPlanDialog();
    CTradePlanManager* pManager = CTradePlanManager::GetInstance();
    const CFDay& bar = Bar(100);
    // Bar 100 spans 19.50 to 20.50, so the middle is 20.00.
    const double dMid = (bar.m_dLow + bar.m_dHigh) / 2;
    CTradePlanData draft;
    // All three prices are out of bounds: the start of 23.50 lies above the day's high, the
    // take-profit of 60 is above 2x and the stop-loss of 10 is below 0.8x.
    draft.SetValues(kStock, "", "", 1, bar.m_dHigh + 3, dMid * 3, dMid * 0.5, m_dates[100], 30);
    pManager->SetDraftPlan(draft);
    m_owner.messages.clear();
    // TRUE corrects everything: the start goes to the middle of the day, 20.00, and the others to
    // their limits measured from that new start, 40.00 and 16.00. The draft is written back and
    // the page is asked once to redraw.
    Dialog()->UpdateFromDraftPlan(TRUE);
    EXPECT_EQ(PlanItemText(hDlg, CTradePlanDlg::IDC_START), Price(dMid));
    EXPECT_EQ(PlanItemText(hDlg, CTradePlanDlg::IDC_TAKE_PROFIT), Price(dMid * 2));
    EXPECT_EQ(PlanItemText(hDlg, CTradePlanDlg::IDC_STOP_LOSS), Price(dMid * 0.8));
    EXPECT_EQ(PlanItemText(hDlg, CTradePlanDlg::IDC_PERIOD), "30");
    EXPECT_EQ(PlanItemText(hDlg, CTradePlanDlg::IDC_TAKE_PROFIT_PCT), "100.00%");
    EXPECT_DOUBLE_EQ(pManager->GetDraftPlan().m_dStartPrice, dMid);
    EXPECT_DOUBLE_EQ(pManager->GetDraftPlan().m_dTakeProfit, dMid * 2);
    EXPECT_DOUBLE_EQ(pManager->GetDraftPlan().m_dStopLoss, dMid * 0.8);
    EXPECT_EQ(OwnerMessages(CTradePlanDlg::kMsgRefreshMarks),
              (std::vector<testsupport::Message>{{CTradePlanDlg::kMsgRefreshMarks, 1, 0}}));

    // While dragging: a start outside the day becomes its close, the rest is shown as dragged.
    draft.SetValues(kStock, "", "", 1, bar.m_dLow - 1, dMid * 3, dMid * 0.5, m_dates[100], 30);
    pManager->SetDraftPlan(draft);
    m_owner.messages.clear();
    // FALSE leaves the take-profit of 60 alone in the box and in the draft, although it is above
    // the limit, and sends the page no refresh.
    Dialog()->UpdateFromDraftPlan(FALSE);
    EXPECT_EQ(PlanItemText(hDlg, CTradePlanDlg::IDC_START), Price(bar.m_dClose));
    EXPECT_EQ(PlanItemText(hDlg, CTradePlanDlg::IDC_TAKE_PROFIT), Price(dMid * 3));
    EXPECT_DOUBLE_EQ(pManager->GetDraftPlan().m_dTakeProfit, dMid * 3);
    EXPECT_TRUE(OwnerMessages(CTradePlanDlg::kMsgRefreshMarks).empty());

    // A day without a bar.
    draft.SetValues(kStock, "", "", 1, 11, 13, 10, NextDay(m_dates[104]), 30);
    pManager->SetDraftPlan(draft);
    Dialog()->UpdateFromDraftPlan(TRUE);
    EXPECT_EQ(PlanItemText(hDlg, CTradePlanDlg::IDC_DAY_RANGE), "该日无交易");
    EXPECT_EQ(PlanItemText(hDlg, CTradePlanDlg::IDC_START), "11.00");
}

TEST_F(TradePlanDialogsTest, ClosingAsksFirstAndAnOkThrowsTheDraftAway)
{
    const HWND hDlg = OpenPlanDialog();
    // Cancel has to come first: it leaves window and draft as they were for the second round,
    // whereas OK closes the window and clears the draft.
    for (INT_PTR nAnswer : {IDCANCEL, IDOK})
    {
        SCOPED_TRACE(nAnswer);
        m_boxes.clear();
        m_owner.messages.clear();
        auto answerer = AnswerBoxes(nAnswer);
        Click(hDlg, CTradePlanDlg::IDC_CLOSE);
        EXPECT_EQ(m_boxes, std::vector<std::string>{"确定取消制定交易计划？"});
        const bool bClosed = nAnswer == IDOK;
        EXPECT_EQ(::IsWindowVisible(hDlg) != FALSE, !bClosed);
        EXPECT_EQ(CTradePlanManager::GetInstance()->GetDraftPlan().m_nGoodsId,
                  bClosed ? 0 : static_cast<int>(kStock));
        const auto shown = OwnerMessages(CTradePlanDlg::kMsgShowMarks);
        if (bClosed)
            EXPECT_EQ(shown,
                      (std::vector<testsupport::Message>{{CTradePlanDlg::kMsgShowMarks, 0, 0}}));
        else
            EXPECT_TRUE(shown.empty());
    }
}

TEST_F(TradePlanDialogsTest, TypingIsFilteredBeforeTheBoxesSeeIt)
{
    const HWND hDlg = OpenPlanDialog();
    // Characters as the message loop hands them: the dialog first, then the box.
    auto feed = [&](int nID, const std::vector<UINT>& chars)
    {
        const HWND hBox = ::GetDlgItem(hDlg, nID);
        ::SetFocus(hBox);
        for (UINT ch : chars)
        {
            MSG msg{};
            msg.hwnd = hBox;
            msg.message = WM_CHAR;
            msg.wParam = ch;
            // A TRUE result means the dialog swallowed the character, so the box must not see it.
            if (!Dialog()->PreTranslateMessage(&msg))
                ::SendMessage(hBox, WM_CHAR, ch, 0);
        }
        return PlanItemText(hDlg, nID);
    };
    for (int nID :
         {CTradePlanDlg::IDC_START, CTradePlanDlg::IDC_TAKE_PROFIT, CTradePlanDlg::IDC_STOP_LOSS})
    {
        SCOPED_TRACE(nID);
        ::SetDlgItemText(hDlg, nID, "");
        // The letters, the minus and the blank are dropped, leaving 12.59; the backspace gets
        // through the filter and takes the 9 away.
        EXPECT_EQ(feed(nID, {'1', 'a', '2', '-', '.', ' ', '5', 'x', '9', VK_BACK}), "12.5");
    }
    // The note holds 100 bytes: a Chinese character counts two.
    std::string note;
    for (int i = 0; i < 49; ++i)
        note += "字";
    ::SetFocus(::GetDlgItem(hDlg, CTradePlanDlg::IDC_NOTE));
    ::SetDlgItemText(hDlg, CTradePlanDlg::IDC_NOTE, note.c_str());
    ::SendDlgItemMessage(hDlg, CTradePlanDlg::IDC_NOTE, EM_SETSEL, 200, 200);
    EXPECT_EQ(feed(CTradePlanDlg::IDC_NOTE, {'a', 'b', 'c'}), note + "ab");
    EXPECT_EQ(feed(CTradePlanDlg::IDC_NOTE, {VK_BACK, 'd'}), note + "ad");
}

TEST_F(TradePlanDialogsTest, TheIntroPictureReplacesTheFormUntilItsReturnButton)
{
    const HWND hDlg = OpenPlanDialog();
    ::SendMessage(hDlg, WM_COMMAND, MAKEWPARAM(CTradePlanDlg::IDC_INTRO, STN_CLICKED),
                  reinterpret_cast<LPARAM>(::GetDlgItem(hDlg, CTradePlanDlg::IDC_INTRO)));
    EXPECT_TRUE(Dialog()->IsIntroShown());
    // The form's controls are hidden one by one while the window stays open, so their own visible
    // bits are read. The close button has to remain.
    for (int nID : {CTradePlanDlg::IDC_START, CTradePlanDlg::IDC_CONFIRM,
                    CTradePlanDlg::IDC_HIDE_AFTER, CTradePlanDlg::IDC_DATE})
        EXPECT_FALSE(PlanItemShown(hDlg, nID)) << nID;
    EXPECT_TRUE(PlanItemShown(hDlg, CTradePlanDlg::IDC_CLOSE));
    // A click beside the button changes nothing; on it the form comes back.
    ::SendMessage(hDlg, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(100, 370));
    ::SendMessage(hDlg, WM_LBUTTONUP, 0, MAKELPARAM(100, 370));
    EXPECT_TRUE(Dialog()->IsIntroShown());
    ::SendMessage(hDlg, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(160, 372));
    ::SendMessage(hDlg, WM_LBUTTONUP, 0, MAKELPARAM(160, 372));
    EXPECT_FALSE(Dialog()->IsIntroShown());
    EXPECT_TRUE(PlanItemShown(hDlg, CTradePlanDlg::IDC_START));
    // A drag on the chart brings the form back as well.
    ::SendMessage(hDlg, WM_COMMAND, MAKEWPARAM(CTradePlanDlg::IDC_INTRO, STN_CLICKED),
                  reinterpret_cast<LPARAM>(::GetDlgItem(hDlg, CTradePlanDlg::IDC_INTRO)));
    // The draft is merely being dragged here, with FALSE, and that is enough to end the intro.
    Dialog()->UpdateFromDraftPlan(FALSE);
    EXPECT_TRUE(PlanItemShown(hDlg, CTradePlanDlg::IDC_START));
}

// ---- Alarm, result, show ---------------------------------------------------------------------

// The dialogs with the result they ended with (-1 while open).
template <class Dialog> class EndProbe : public Dialog
{
public:
    using Dialog::Dialog;
    // Reads the base's result while the dialog is still inside DoModal, so a test can see whether
    // a click ended it before the answerer gives its own answer. The this-> is needed because the
    // base depends on the template parameter.
    int Ended() const { return this->m_nModalResult; }
};

// Adds a running plan, stored and armed, and an alarm for it. The plan starts at 10 with
// take-profit 12, stop-loss 9 and a period of 20 from bar 100, Monday 20261019.
class TradePlanAlarmDialogTest : public TradePlanDialogsTest
{
protected:
    void SetUp() override
    {
        // The base must run first: it creates the store, the goods and m_dates, all used below.
        TradePlanDialogsTest::SetUp();
        m_plan.SetValues(kStock, "", "理由", 1, 10, 12, 9, m_dates[100], 20);
        ASSERT_TRUE(CTradePlanManager::GetInstance()->AddPlan(m_plan));
        CTradePlanAlarmManager::GetInstance()->AddPlan(m_plan);
        m_alarm.nGoodsId = kStock;
        m_alarm.nDate = 20261203;
        // The day's range, 11.25 to 12.50, bounds the end price a user may enter. The plan's
        // stop-loss of 9.00 lies outside it, which matters to tests that use that kind of alarm.
        m_alarm.dHigh = 12.5;
        m_alarm.dLow = 11.25;
        m_alarm.dOpen = 11.75;
    }
    // Reads the plan back from the store after emptying the manager's memory. Unlike GetActivePlan
    // it also returns a plan that has ended, so its end fields can be checked.
    CTradePlanData StoredPlan()
    {
        CTradePlanManager::GetInstance()->RemovePlans();
        return CTradePlanManager::GetInstance()->GetPlan(kStock, 0);
    }

    CTradePlanData m_plan;
    TradePlanAlarm m_alarm;
};

TEST_F(TradePlanAlarmDialogTest, TheAlarmShowsTheTargetReachedWithItsDay)
{
    struct Case
    {
        int kind;
        const char* title;
        const char* price;
    } cases[] = {
        {0, "恭喜！  该股到达【止盈】目标计划", "12.00"},
        {1, "注意！  该股到达【止损】目标计划", "9.00"},
        {2, "注意！  该股到达【持股周期】目标计划", "11.75"},
        {7, "", ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.kind);
        CTradePlanAlarmDlg dialog(&m_main);
        dialog.m_nKind = c.kind;
        dialog.SetAlarm(m_plan, m_alarm);
        // The lambda runs while the modal dialog is open, with its window in r.hwnd, so the
        // controls can be read there. Returning true ends the dialog with result.
        pelvar::ScopedModalAnswerer answerer(
            [&](const pelvar::ModalRequest& r, INT_PTR& result)
            {
                char szTitle[32] = {};
                ::GetWindowText(r.hwnd, szTitle, sizeof(szTitle));
                EXPECT_STREQ(szTitle, "                ");
                EXPECT_EQ(PlanItemText(r.hwnd, CTradePlanAlarmDlg::IDC_TITLE), c.title);
                EXPECT_EQ(PlanItemText(r.hwnd, CTradePlanAlarmDlg::IDC_END_PRICE), c.price);
                EXPECT_EQ(PlanItemText(r.hwnd, CTradePlanAlarmDlg::IDC_DATE), "2026.12.3");
                EXPECT_EQ(PlanItemText(r.hwnd, CTradePlanAlarmDlg::IDC_RANGE), "(11.25-12.50)");
                result = IDCANCEL;
                return true;
            });
        dialog.DoModal();
    }
    // An alarm of another goods is not taken.
    CTradePlanAlarmDlg dialog(&m_main);
    TradePlanAlarm other = m_alarm;
    other.nGoodsId = 600036;
    // The goods of plan and alarm differ, so SetAlarm leaves the dialog's plan empty, with goods
    // 0.
    dialog.SetAlarm(m_plan, other);
    EXPECT_EQ(dialog.GetPlan().m_nGoodsId, 0);
}

TEST_F(TradePlanAlarmDialogTest, TheEndPriceMustLieWithinTheDaysRange)
{
    struct Case
    {
        const char* price;
        bool accepted;
    } cases[] = {{"12.50", true}, {"11.25", true}, {"12.51", false}, {"11.24", false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.price);
        // Puts the running plan back for each row, since the end of the loop removes it.
        ASSERT_TRUE(CTradePlanManager::GetInstance()->AddPlan(m_plan));
        CTradePlanAlarmManager::GetInstance()->AddPlan(m_plan);
        m_boxes.clear();
        std::vector<UINT> asked;
        bool bOpenAfter = false;
        CTradePlanAlarmDlg dialog(&m_main);
        dialog.m_nKind = 0;
        dialog.SetAlarm(m_plan, m_alarm);
        // The same lambda answers nested dialogs: clicking give up inside the alarm's call opens
        // the message box or the result dialog, which comes back here before the click returns.
        // The ids in asked therefore stand in order of opening.
        pelvar::ScopedModalAnswerer answerer(
            [&](const pelvar::ModalRequest& r, INT_PTR& result)
            {
                asked.push_back(r.id);
                if (r.id == CDlgTxt::IDD)
                {
                    m_boxes.push_back(PlanItemText(r.hwnd, CDlgTxt::IDC_TEXT));
                    result = IDOK;
                    return true;
                }
                if (r.id == CTradePlanResultDlg::IDD)
                {
                    result = IDOK;
                    return true;
                }
                ::SetDlgItemText(r.hwnd, CTradePlanAlarmDlg::IDC_END_PRICE, c.price);
                ::SendMessage(r.hwnd, WM_COMMAND,
                              MAKEWPARAM(CTradePlanAlarmDlg::IDC_GIVE_UP, STN_CLICKED),
                              reinterpret_cast<LPARAM>(
                                  ::GetDlgItem(r.hwnd, CTradePlanAlarmDlg::IDC_GIVE_UP)));
                bOpenAfter = ::IsWindow(r.hwnd) && ::IsWindowVisible(r.hwnd);
                if (!c.accepted)
                {
                    EXPECT_EQ(::GetFocus(),
                              ::GetDlgItem(r.hwnd, CTradePlanAlarmDlg::IDC_END_PRICE));
                }
                result = 77;
                return true;
            });
        dialog.DoModal();
        if (c.accepted)
        {
            // Without a message box in the list, the price was accepted at once and the
            // confirmation followed directly.
            EXPECT_EQ(asked,
                      (std::vector<UINT>{CTradePlanAlarmDlg::IDD, CTradePlanResultDlg::IDD}));
            EXPECT_EQ(StoredPlan().m_bActive, 0);
            EXPECT_DOUBLE_EQ(StoredPlan().m_dEndPrice, std::atof(c.price));
        }
        else
        {
            ASSERT_EQ(m_boxes.size(), 1u);
            // Searches inside the text because this answerer keeps the leading spaces that
            // AnswerBoxes cuts off.
            EXPECT_NE(m_boxes[0].find("请先输入合理的交易计划结束价格"), std::string::npos);
            EXPECT_EQ(StoredPlan().m_bActive, 1);
        }
        CTradePlanManager::GetInstance()->RemovePlan(m_plan);
    }
}

TEST_F(TradePlanAlarmDialogTest, GivingUpOrCarryingOutEndsThePlanAsStored)
{
    // One way of leaving the alarm dialog, with the state expected afterwards. The hide flag is
    // what the check box is set to before the click.
    struct Case
    {
        const char* name;
        int action;      // the control clicked
        INT_PTR confirm; // the result dialog's answer (mode 0)
        int ended;       // what the alarm dialog ended with after the click, -1 still open
        int done;        // 0: still running
        BOOL hide;
    } cases[] = {
        {"give up, not confirmed", CTradePlanAlarmDlg::IDC_GIVE_UP, IDCANCEL, -1, 0, FALSE},
        {"give up", CTradePlanAlarmDlg::IDC_GIVE_UP, IDOK, IDCANCEL, -1, TRUE},
        {"carry out", CTradePlanAlarmDlg::IDC_EXECUTE, 0, IDOK, 1, FALSE},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CTradePlanManager::GetInstance()->RemovePlans();
        // The earlier rows may have ended the plan's alarm, so it is armed again. In the first row
        // it is armed already, and the goods still counts once.
        CTradePlanAlarmManager::GetInstance()->AddPlan(m_plan);
        EndProbe<CTradePlanAlarmDlg> dialog(&m_main);
        // This kind proposes the stop-loss of 9.00, below the day's low of 11.25. The answerer
        // therefore types 12.00 before it clicks, as the price check would otherwise stop every
        // row.
        dialog.m_nKind = 1;
        dialog.SetAlarm(m_plan, m_alarm);
        std::vector<int> modes;
        int nEnded = -2;
        pelvar::ScopedModalAnswerer answerer(
            [&](const pelvar::ModalRequest& r, INT_PTR& result)
            {
                if (r.id == CTradePlanResultDlg::IDD)
                {
                    // The result dialog has two forms, told apart by their controls: the question
                    // with its OK button, recorded as 0, and the thanks, recorded as 1.
                    const bool bThanks = PlanItemShown(r.hwnd, CTradePlanResultDlg::IDC_THANKS);
                    modes.push_back(bThanks ? 1 : 0);
                    EXPECT_EQ(PlanItemShown(r.hwnd, IDOK), !bThanks);
                    EXPECT_EQ(PlanItemShown(r.hwnd, CTradePlanResultDlg::IDC_QUESTION), !bThanks);
                    EXPECT_EQ(PlanItemShown(r.hwnd, CTradePlanResultDlg::IDC_KEPT), bThanks);
                    if (!bThanks)
                    {
                        result = c.confirm;
                        return true;
                    }
                    // The thanks go by themselves after 2 s.
                    m_clock.Advance(1999);
                    pelvar::ProcessPendingEvents();
                    EXPECT_TRUE(::IsWindow(r.hwnd));
                    m_clock.Advance(2);
                    pelvar::ProcessPendingEvents();
                    result = 55;
                    return true;
                }
                ::SetDlgItemText(r.hwnd, CTradePlanAlarmDlg::IDC_END_PRICE, "12.00");
                ::CheckDlgButton(r.hwnd, CTradePlanAlarmDlg::IDC_HIDE_AFTER,
                                 c.hide ? BST_CHECKED : BST_UNCHECKED);
                ::SendMessage(r.hwnd, WM_COMMAND, MAKEWPARAM(c.action, BN_CLICKED),
                              reinterpret_cast<LPARAM>(::GetDlgItem(r.hwnd, c.action)));
                // Read before the answerer returns, so the value is the dialog's own and cannot be
                // the 77 given below.
                nEnded = dialog.Ended();
                result = 77;
                return true;
            });
        dialog.DoModal();
        EXPECT_EQ(nEnded, c.ended);
        const CTradePlanData stored = StoredPlan();
        EXPECT_EQ(modes, std::vector<int>{c.action == CTradePlanAlarmDlg::IDC_EXECUTE ? 1 : 0});
        // The wish to hide the plan's marks is passed on when the plan really ended; a give up
        // that was not confirmed leaves the flag at 0.
        EXPECT_EQ(dialog.m_bHidePlan, c.done != 0 ? c.hide : 0);
        if (c.done == 0)
        {
            EXPECT_EQ(stored.m_bActive, 1);
            EXPECT_EQ(CTradePlanAlarmManager::GetInstance()->GetGoodsCount(), 1);
            // Nothing has to be restored, as the plan is still stored and armed for the next row.
            continue;
        }
        EXPECT_EQ(stored.m_bActive, 0);
        EXPECT_EQ(stored.m_cDone, c.done);
        // The end type equals the alarm's kind, and the end date is the alarm's day, not today's.
        EXPECT_EQ(stored.m_nEndType, 1);
        EXPECT_EQ(stored.m_nEndDate, 20261203);
        CString strJson;
        stored.WriteJson(strJson);
        // The stored text is checked as well as the fields, which pins the names and the signed
        // form of the values: -1 for given up, 1 for carried out.
        EXPECT_GE(strJson.Find(c.done < 0 ? "\"do\":-1," : "\"do\":1,"), 0) << strJson;
        EXPECT_GE(strJson.Find("\"et\":1,"), 0) << strJson;
        EXPECT_GE(strJson.Find("\"ed\":20261203"), 0) << strJson;
        // No further alarm for the goods.
        EXPECT_EQ(CTradePlanAlarmManager::GetInstance()->GetGoodsCount(), 0);
        CTradePlanData active;
        EXPECT_EQ(CTradePlanManager::GetInstance()->GetActivePlan(kStock, active), 0);
        // Deletes the ended plan and stores the running one again, so the next row starts like the
        // first.
        ASSERT_TRUE(CTradePlanManager::GetInstance()->RemovePlan(stored));
        ASSERT_TRUE(CTradePlanManager::GetInstance()->AddPlan(m_plan));
    }
}

TEST_F(TradePlanAlarmDialogTest, EscapeEnterAndAltLeaveTheAlarmOpen)
{
    EndProbe<CTradePlanAlarmDlg> dialog(&m_main);
    dialog.m_nKind = 0;
    dialog.SetAlarm(m_plan, m_alarm);
    int nEnded = -2;
    pelvar::ScopedModalAnswerer answerer(
        [&](const pelvar::ModalRequest& r, INT_PTR& result)
        {
            // The keys go to the price box through PreTranslateMessage. TRUE means the dialog took
            // the key, so neither Escape nor Enter reaches the default handling that would close
            // it.
            for (auto [nMsg, nKey] : {std::pair<UINT, WPARAM>{WM_KEYDOWN, VK_ESCAPE},
                                      {WM_KEYDOWN, VK_RETURN},
                                      {WM_SYSKEYDOWN, VK_MENU},
                                      {WM_SYSKEYUP, VK_MENU}})
            {
                MSG msg{};
                msg.hwnd = ::GetDlgItem(r.hwnd, CTradePlanAlarmDlg::IDC_END_PRICE);
                msg.message = nMsg;
                msg.wParam = nKey;
                EXPECT_TRUE(dialog.PreTranslateMessage(&msg)) << nMsg << " " << nKey;
            }
            nEnded = dialog.Ended();
            result = 77;
            return true;
        });
    dialog.DoModal();
    EXPECT_EQ(nEnded, -1);
    EXPECT_EQ(StoredPlan().m_bActive, 1);
}

TEST_F(TradePlanAlarmDialogTest, TheMaskDarkensTheMainWindowAndGoesWithTheDialog)
{
    HWND hMask = nullptr;
    {
        CTradePlanAlarmDlg dialog(&m_main);
        dialog.ShowMask(&m_main);
        hMask = dialog.GetMask().GetSafeHwnd();
        ASSERT_TRUE(::IsWindow(hMask));
        EXPECT_TRUE(::IsWindowVisible(hMask));
        EXPECT_TRUE(::GetWindowLong(hMask, GWL_EXSTYLE) & WS_EX_LAYERED);
        CRect rcMask, rcMain;
        ::GetWindowRect(hMask, &rcMask);
        m_main.GetWindowRect(&rcMain);
        EXPECT_EQ(rcMask, rcMain) << rcMask.left << "," << rcMask.top << " " << rcMask.right << ","
                                  << rcMask.bottom;
        BYTE nAlpha = 0;
        DWORD dwFlags = 0;
        ASSERT_TRUE(::GetLayeredWindowAttributes(hMask, nullptr, &nAlpha, &dwFlags));
        EXPECT_EQ(nAlpha, CTradePlanMask::kAlpha);
        EXPECT_TRUE(dwFlags & LWA_ALPHA);
    }
    EXPECT_FALSE(::IsWindow(hMask));
}

TEST_F(TradePlanAlarmDialogTest, ThePlanShownCanBeCancelledAndIsThenGone)
{
    // The refused cancellation comes first, because the confirmed one deletes the plan both rounds
    // need.
    for (INT_PTR nConfirm : {IDCANCEL, IDOK})
    {
        SCOPED_TRACE(nConfirm);
        m_owner.messages.clear();
        // The page is the parent here, and it is the page that must be told when the plan's marks
        // have to go.
        EndProbe<CTradePlanShowDlg> dialog(&m_owner);
        dialog.SetPlan(m_plan);
        std::vector<UINT> asked;
        int nEnded = -2;
        pelvar::ScopedModalAnswerer answerer(
            [&](const pelvar::ModalRequest& r, INT_PTR& result)
            {
                asked.push_back(r.id);
                if (r.id == CTradePlanResultDlg::IDD)
                {
                    result = nConfirm;
                    return true;
                }
                // The range runs from the stop-loss to the take-profit.
                EXPECT_EQ(PlanItemText(r.hwnd, CTradePlanShowDlg::IDC_RANGE), "9.00-12.00 元");
                char szPeriod[64];
                std::snprintf(szPeriod, sizeof(szPeriod), "从%d年%d月%d日起的20个交易日",
                              m_dates[100] / 10000, m_dates[100] / 100 % 100, m_dates[100] % 100);
                EXPECT_EQ(PlanItemText(r.hwnd, CTradePlanShowDlg::IDC_PERIOD), szPeriod);
                EXPECT_EQ(PlanItemText(r.hwnd, CTradePlanShowDlg::IDC_NOTE), "理由");
                Click(r.hwnd, CTradePlanShowDlg::IDC_CANCEL_PLAN);
                nEnded = dialog.Ended();
                result = 77;
                return true;
            });
        dialog.DoModal();
        EXPECT_EQ(asked, (std::vector<UINT>{CTradePlanShowDlg::IDD, CTradePlanResultDlg::IDD}));
        // Empties the manager's memory so that the checks below read the store.
        CTradePlanManager::GetInstance()->RemovePlans();
        if (nConfirm == IDOK)
        {
            EXPECT_EQ(nEnded, IDCANCEL);
            // Deleted, not ended.
            EXPECT_EQ(CTradePlanManager::GetInstance()->GetPlanCount(), 0);
            EXPECT_EQ(CTradePlanManager::GetInstance()->GetPlan(kStock, 0).m_nGoodsId, 0);
            EXPECT_EQ(CTradePlanAlarmManager::GetInstance()->GetGoodsCount(), 0);
            EXPECT_EQ(OwnerMessages(CTradePlanDlg::kMsgShowMarks),
                      (std::vector<testsupport::Message>{{CTradePlanDlg::kMsgShowMarks, 0, 0}}));
        }
        else
        {
            // Still open after the refusal; the plan stays active and the page hears nothing.
            EXPECT_EQ(nEnded, -1);
            EXPECT_EQ(CTradePlanManager::GetInstance()->GetPlan(kStock, 0).m_bActive, 1);
            EXPECT_TRUE(OwnerMessages(CTradePlanDlg::kMsgShowMarks).empty());
        }
    }
}

TEST_F(TradePlanAlarmDialogTest, ScreenshotsInEachTemplate)
{
    for (const char* pszTemplate : {"blue", "black", "white"})
    {
        UseTemplate(pszTemplate);
        const std::string suffix = std::string("-") + pszTemplate + ".png";
        const HWND hDlg = OpenPlanDialog();
        // Loads the pictures and colors of the template just installed into the open dialog before
        // it is drawn.
        Dialog()->LoadSkin();
        Shot(hDlg, "tradeplan-make" + suffix);
        ::SendMessage(hDlg, WM_COMMAND, MAKEWPARAM(CTradePlanDlg::IDC_INTRO, STN_CLICKED),
                      reinterpret_cast<LPARAM>(::GetDlgItem(hDlg, CTradePlanDlg::IDC_INTRO)));
        Shot(hDlg, "tradeplan-intro" + suffix);
        // The window has to go so that the next round's OpenPlanDialog makes a new one under its
        // own template, not in the intro state left here.
        Dialog()->DestroyWindow();

        std::string name;
        // Takes a picture of each modal dialog as it opens and then cancels it. The lambda reads
        // name by reference, so name must be set before each DoModal or a picture would overwrite
        // the previous one.
        pelvar::ScopedModalAnswerer answerer(
            [&](const pelvar::ModalRequest& r, INT_PTR& result)
            {
                Shot(r.hwnd, name + suffix);
                result = IDCANCEL;
                return true;
            });
        for (int nKind : {0, 1})
        {
            name = nKind == 0 ? "tradeplan-alarm-profit" : "tradeplan-alarm-loss";
            CTradePlanAlarmDlg dialog(&m_main);
            dialog.m_nKind = nKind;
            dialog.SetAlarm(m_plan, m_alarm);
            dialog.DoModal();
        }
        for (int nMode : {0, 1})
        {
            name = nMode == 0 ? "tradeplan-giveup" : "tradeplan-thanks";
            CTradePlanResultDlg dialog(&m_main);
            dialog.m_nMode = nMode;
            dialog.DoModal();
        }
        name = "tradeplan-show";
        CTradePlanShowDlg show(&m_owner);
        show.SetPlan(m_plan);
        show.DoModal();
    }
}

} // namespace tradeplandialogstest
