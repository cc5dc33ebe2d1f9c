// Trade plans: the record's JSON text and ex-rights factor, the merge rule of a guest's plans,
// the manager's list of one goods written back under the right goods, and the plan alarm on the
// test clock: when it checks, which target it reports with which day, and when it holds back.
#include "core/base/ShellServices.h"
#include "core/base/SystemInfo.h"
#include "core/base/User.h"
#include "core/goods/FHSP.h"
#include "core/goods/Goods.h"
#include "core/goods/GoodsTable.h"
#include "core/series/DayData.h"
#include "core/text/JsonRoutines.h"
#include "core/base/FileRoutines.h"
#include "platform/win/kernel/FileSystem.h"
#include "platform/win/mfc/Wnd.h"
#include "platform/win/user/GuiApplication.h"
#include "shell/app/ShellSeams.h"
#include "tests/core/CoreTestSupport.h"
#include "tests/support/GotoRecorder.h"
#include "trade/DataTradePlan.h"
#include "trade/TradePlanAlarm.h"
#include "trade/TradePlanManager.h"
#include "trade/TradeSeam.h"
#include "trade/dialogs/TradePlanAlarmDlg.h"
#include "platform/win/user/GuiTesting.h"

#include <gtest/gtest.h>

namespace
{

// Follows a trade plan from its stored text through the store and the manager's list to the alarm
// sent to the main window. The managers, the goods table and the system date are shared by the
// whole process, so the fixture sets them up and puts them back around each test. Bars are written
// straight into the day data of kPlanned, and they must be there before a plan is built, because
// SetValues looks up the start bar to work out the ex-rights factor. An alarm test then makes the
// window, adds the plan, starts the monitor and advances the clock; the window records the
// message, and the alarm manager keeps the details until they are taken.
constexpr int kPlanned = 600000;
// The goods that has no plans: it shows that nothing is filed or taken under the wrong goods.
constexpr int kSecond = 600036;
constexpr int kFirstDay = 20261201;

// Day keys one after the other (the bars need no calendar).
int PlanBarDay(int nIndex)
{
    // Plain addition on the number: index 4 gives 20261205. Up to index 30 the result is still a
    // day of December 2026.
    return kFirstDay + nIndex;
}

// Sets a fixed date and time, holds the day data of kPlanned for the life of a test and returns
// the shared objects to a neutral state afterwards. The window exists only in tests that call
// MakeMainWindow.
class TradePlanTest : public coretest::ProgramFolderTest
{
protected:
    TradePlanTest()
    {
        // The managers outlive a test, so plans left by an earlier one are dropped before anything
        // else.
        Clean();
        CSystemInfo& info = CSystemInfo::GetInstance();
        m_nSavedDate = info.m_nCurDate;
        m_nSavedTime = info.m_nCurTime;
        info.m_nCurDate = 20261216;
        // 10:00:00, well outside the span from 9:15:00 to 9:25:59 in which the alarm holds back.
        info.m_nCurTime = 100000;
        // Fetched with TRUE here, since the later lookups with FALSE use the result without a null
        // check.
        for (int nGoods : {kPlanned, kSecond})
            GetGoodsTable()->GetGoods(static_cast<DWORD>(nGoods), TRUE);
        // The cast gives null if the data is of another type, which FillBars checks before it uses
        // the pointer. The reference is given back in the destructor.
        m_pDays = dynamic_cast<CNewDayData*>(
            GetGoodsTable()->GetGoods(kPlanned, FALSE)->GetData(4, 1, 2, 1));
    }
    ~TradePlanTest() override
    {
        CDataTradePlan::DeleteInstance();
        Clean();
        if (m_pDays)
            m_pDays->Release();
        GetFHSPStore().Clear();
        CSystemInfo::GetInstance().m_nCurDate = m_nSavedDate;
        CSystemInfo::GetInstance().m_nCurTime = m_nSavedTime;
        // The shell's handle is cleared before the window goes, so it never refers to a destroyed
        // window.
        SetMainFrameHwnd(nullptr);
        if (m_frame.GetSafeHwnd())
            m_frame.DestroyWindow();
        // A fresh Trade drops the functions that tests installed. One of them captures a local
        // variable of its test by reference and must not be called after that test ends.
        GetShellSeams().trade = ShellSeams::Trade();
        CGoods* pGoods = GetGoodsTable()->GetGoods(kPlanned, FALSE);
        // The goods object stays in the table. A price left at 9.0 would reach a stop-loss of 9 in
        // a later test that is decided by the quote.
        pGoods->m_nLast = pGoods->m_nHigh = pGoods->m_nLow = pGoods->m_nOpen = 0;
    }
    // RemovePlans empties the manager's list in memory and leaves the saved record alone; the
    // manager test relies on this to read plans back. Table tests also call Clean between cases.
    static void Clean()
    {
        CTradePlanManager::GetInstance()->RemovePlans();
        CTradePlanManager::GetInstance()->ClearDraftPlan();
        CTradePlanAlarmManager::GetInstance()->Reset();
    }
    // Bars of kPlanned: highs and lows in yuan, opens and closes between them.
    void FillBars(const std::vector<std::pair<double, double>>& highLow, int nRawOpen = 0)
    {
        // A failed ASSERT leaves only this helper; the calling test goes on.
        ASSERT_NE(m_pDays, nullptr);
        // Replaces the bars of an earlier call, so a table test can fill them anew for each case.
        m_pDays->m_arrDay.RemoveAll();
        for (size_t i = 0; i < highLow.size(); ++i)
        {
            CDay day;
            day.m_dwTime = static_cast<DWORD>(PlanBarDay(static_cast<int>(i)));
            // Prices are held in thousandths. Adding 0.5 rounds to the nearest one, since the cast
            // alone would cut a product just below a whole number down by one: 9.6 becomes 9600.
            day.m_dwHigh = static_cast<DWORD>(highLow[i].first * 1000 + 0.5);
            day.m_dwLow = static_cast<DWORD>(highLow[i].second * 1000 + 0.5);
            // Without a raw open, the open and close are the middle of the bar: 10 and 9.5 give
            // 9750. A raw open is taken as it is, even outside high and low.
            day.m_dwOpen = day.m_dwClose =
                nRawOpen ? static_cast<DWORD>(nRawOpen) : (day.m_dwHigh + day.m_dwLow) / 2;
            day.m_xVolume = 100;
            m_pDays->m_arrDay.Add(day);
        }
        // Comes after the last bar is added, so the period bars are built from the complete set.
        m_pDays->BuildPeriodBars();
    }
    // Builds a running plan with a start price of 10.0. SetValues derives the factor from the bars
    // present at that moment, so FillBars has to come first wherever the start bar matters. A test
    // that needs an ended plan clears m_bActive or calls EndPlan.
    static CTradePlanData Plan(int nGoods, int nStartDate, double dTakeProfit, double dStopLoss,
                               int nPeriod, const char* pszNote = "")
    {
        CTradePlanData plan;
        plan.SetValues(nGoods, "", pszNote, 1, 10.0, dTakeProfit, dStopLoss, nStartDate, nPeriod);
        return plan;
    }
    // A main window that keeps the alarms and page switches.
    void MakeMainWindow()
    {
        // Without the filter, other window messages would be recorded as well.
        m_frame.filter = testsupport::OnlyMessages({CTradePlanAlarmManager::kAlarmMessage});
        ASSERT_TRUE(
            m_frame.CreateEx(0, nullptr, "main", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr));
        SetMainFrameHwnd(m_frame.GetSafeHwnd());
    }
    // Returns the alarms since the last call. Events are run first so that a message still in the
    // queue is counted, and the record is cleared so that the next call starts from zero.
    std::vector<testsupport::Message> TakeAlarms()
    {
        pelvar::ProcessPendingEvents();
        auto alarms = m_frame.Of(CTradePlanAlarmManager::kAlarmMessage);
        m_frame.messages.clear();
        return alarms;
    }
    // Monitoring started and its minute gone by.
    void StartAndWait()
    {
        CTradePlanAlarmManager::GetInstance()->StartMonitor();
        m_clock.Advance(CTradePlanAlarmManager::kCheckDelayMs);
        // Advancing the clock only makes the timer due; its check runs when the events are
        // processed.
        pelvar::ProcessPendingEvents();
    }

    // A counted reference, taken in the constructor and released in the destructor.
    CNewDayData* m_pDays = nullptr;
    // Has no window handle until MakeMainWindow, which is why the destructor asks before it
    // destroys it. It records alarm messages in messages and page switches in gotos.
    testsupport::GotoRecordingWindow m_frame;
    int m_nSavedDate = 0;
    int m_nSavedTime = 0;
};

// ---- The record ---------------------------------------------------------------------------

TEST_F(TradePlanTest, JsonRoundTripKeepsEveryStoredFieldAndEscapesTheTexts)
{
    // The note holds a quote, a backslash, a tab and Chinese characters, so both the escaping and
    // the text encoding are put to the test.
    CTradePlanData plan = Plan(kPlanned, 20261203, 12.5, 9.25, 20, "买\"入\\理由\t");
    plan.m_strPt = "p\"t";
    // A negative value must appear as the number -1 in the text, not as a character or an unsigned
    // number.
    plan.m_cDone = -1;
    plan.m_nEndType = 2;
    plan.m_nEndDate = 20261215;
    plan.m_dRawEndPrice = 11.125;
    CString strText;
    ASSERT_TRUE(plan.WriteJson(strText));
    EXPECT_GE(strText.Find("\"pn\":\"买\\\"入\\\\理由\\t\""), 0) << strText.GetString();
    EXPECT_GE(strText.Find("\"do\":-1,"), 0);
    Json::Value item;
    // WriteJson gives the members without the braces around them, so the test adds them to get a
    // complete object.
    ASSERT_TRUE(ParseJson("{" + strText + "}", item));
    CTradePlanData back;
    ASSERT_TRUE(back.ReadJson(item));
    EXPECT_EQ(back.m_nStartDate, 20261203);
    EXPECT_DOUBLE_EQ(back.m_dRawTakeProfit, 12.5);
    EXPECT_DOUBLE_EQ(back.m_dRawStopLoss, 9.25);
    EXPECT_DOUBLE_EQ(back.m_dRawEndPrice, 11.125);
    EXPECT_EQ(back.m_nPeriod, 20);
    EXPECT_STREQ(back.m_strNote, "买\"入\\理由\t");
    EXPECT_STREQ(back.m_strPt, "p\"t");
    EXPECT_EQ(back.m_bActive, 1);
    EXPECT_EQ(back.m_cDone, -1);
    EXPECT_EQ(back.m_nEndType, 2);
    EXPECT_EQ(back.m_nEndDate, 20261215);
    // The goods id is set by hand, so the comparison does not depend on ReadJson filling it in.
    back.m_nGoodsId = kPlanned;
    EXPECT_TRUE(back.IsSamePlan(plan));
    back.m_dTakeProfit = 99; // the take-profit is not compared
    EXPECT_TRUE(back.IsSamePlan(plan));
    back.m_strNote = "other";
    EXPECT_FALSE(back.IsSamePlan(plan));

    // Version 1 is refused and leaves the record alone; prices take any JSON number.
    ASSERT_TRUE(ParseJson(R"({"ver":1,"sd":20261203,"sp":10.5})", item));
    CTradePlanData old;
    EXPECT_FALSE(old.ReadJson(item));
    EXPECT_EQ(old.m_nStartDate, 0);
    ASSERT_TRUE(ParseJson(R"({"ver":2,"sp":10,"hp":12,"lp":9,"ep":11})", item));
    CTradePlanData whole;
    ASSERT_TRUE(whole.ReadJson(item));
    // Reading fills in the prices in use, not just the raw ones.
    EXPECT_DOUBLE_EQ(whole.m_dStartPrice, 10);
    EXPECT_DOUBLE_EQ(whole.m_dTakeProfit, 12);
    EXPECT_DOUBLE_EQ(whole.m_dStopLoss, 9);
    EXPECT_DOUBLE_EQ(whole.m_dEndPrice, 11);
}

TEST_F(TradePlanTest, TheFactorWaitsForTheStartBarAndARealOpen)
{
    // The factor is the adjusted open of the start bar divided by its raw open, and a raw target
    // is the target divided by the factor. If an open of 10.0 were lowered to 9.0, the factor
    // would be 0.9 and a take-profit of 12 would be kept as about 13.33. Without the start bar, or
    // with a raw open of 0.01, the factor stays 1 and is marked as pending.
    struct Case
    {
        const char* name;
        int startDate;
        int rawOpen; // thousandths; 0 between high and low
        bool pending;
    } cases[] = {
        {"start bar missing", 20261130, 0, true},
        {"raw open of 0.01", PlanBarDay(2), 10, true},
        {"start bar with an open", PlanBarDay(2), 0, false},
    };
    // A dividend after the start day lowers the adjusted bars before it.
    CFHSP cash;
    cash.m_dwGoodsID = kPlanned;
    // The ex-rights day is bar 4 and the start day is bar 2, so the start bar lies before the
    // dividend and gets adjusted.
    cash.m_dwDate = static_cast<DWORD>(PlanBarDay(4));
    cash.m_nCash = 10 * 1000000; // 1 yuan a share
    AddFHSP(cash);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Load comes first because FillBars empties the bar array: whatever Load brought in gives
        // way to the six bars of the case.
        m_pDays->Load();
        FillBars(std::vector<std::pair<double, double>>(6, {11.0, 9.0}), c.rawOpen);
        CTradePlanData plan = Plan(kPlanned, c.startDate, 12, 9, 5);
        EXPECT_EQ(plan.m_bFactorPending, c.pending ? 1 : 0);
        if (c.pending)
        {
            EXPECT_DOUBLE_EQ(plan.m_dFactor, 1.0);
            EXPECT_DOUBLE_EQ(plan.m_dRawTakeProfit, 12.0);
            continue;
        }
        CFDay bar;
        double dRawOpen = 0;
        ASSERT_TRUE(m_pDays->GetDayByDate(static_cast<DWORD>(c.startDate), bar));
        ASSERT_TRUE(m_pDays->GetPriceByDate(static_cast<DWORD>(c.startDate), dRawOpen));
        // Proves that the dividend took effect. With equal opens the factor would be 1 and the
        // checks below would pass without testing anything.
        EXPECT_NE(bar.m_dOpen, dRawOpen);
        EXPECT_DOUBLE_EQ(plan.m_dFactor, bar.m_dOpen / dRawOpen);
        EXPECT_DOUBLE_EQ(plan.m_dRawTakeProfit * plan.m_dFactor, 12.0);
    }
}

TEST_F(TradePlanTest, ChooseMergeItemTable)
{
    // DecideMerge answers 1 when only the first item exists, and 2 when only the second exists or
    // both are equal. For two different items it answers 0, unless the first is the last of its
    // list and still active, which gives 2: index 1 of 2 with active 1 gives 2, but index 0, or
    // active 0, gives 0. A first item that comes without its text also gives 0.
    CDataTradePlan plans(GetCurrentIdentity());
    json::Object running;
    running["active"] = json::Number(1);
    running["sd"] = json::Number(20261201);
    json::Object ended;
    ended["active"] = json::Number(0);
    ended["sd"] = json::Number(20261201);
    json::Object other;
    other["active"] = json::Number(0);
    other["sd"] = json::Number(20261130);
    // The table below keeps pointers to these three, so they have to live until the loop is done.
    const json::UnknownElement eRunning(running), eEnded(ended), eOther(other);
    // The texts repeat the objects above by hand and must be changed together with them.
    const CString strRunning = R"({"active":1,"sd":20261201})";
    const CString strEnded = R"({"active":0,"sd":20261201})";
    const CString strOther = R"({"active":0,"sd":20261130})";
    struct Case
    {
        const char* name;
        const json::UnknownElement* first;
        CString firstText;
        // Indexes count from 0; a missing item has index -1.
        int firstIndex, firstCount;
        const json::UnknownElement* second;
        CString secondText;
        int secondIndex, secondCount;
        int want;
    } cases[] = {
        {"equal items", &eEnded, strEnded, 0, 2, &eEnded, strEnded, 1, 2, 2},
        {"different items", &eEnded, strEnded, 0, 2, &eOther, strOther, 0, 1, 0},
        {"first is its list's last and runs", &eRunning, strRunning, 1, 2, &eOther, strOther, 0, 1,
         2},
        {"first runs but is not the last", &eRunning, strRunning, 0, 2, &eOther, strOther, 0, 1, 0},
        {"first is the last but ended", &eEnded, strEnded, 1, 2, &eOther, strOther, 0, 1, 0},
        {"only the first", &eEnded, strEnded, 0, 1, nullptr, "", -1, 1, 1},
        {"only the second", nullptr, "", -1, 1, &eEnded, strEnded, 0, 1, 2},
        {"first without its text", &eEnded, "", 0, 1, nullptr, "", -1, 1, 0},
        {"neither", nullptr, "", -1, 0, nullptr, "", -1, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(plans.DecideMerge(c.first, c.firstText, c.firstIndex, c.firstCount, c.second,
                                    c.secondText, c.secondIndex, c.secondCount, 0),
                  c.want)
            << c.name;
}

// ---- The manager --------------------------------------------------------------------------

TEST_F(TradePlanTest, TheManagerWritesAGoodsListUnderThatGoodsOnly)
{
    // The manager saves its lists through this store, so it has to exist before the first AddPlan.
    // The destructor of the fixture deletes it.
    CDataTradePlan* pStore = CDataTradePlan::CreateInstance();
    auto recordExists = [&](const char* pszGoods)
    {
        CString strPath;
        return pStore->GetRecordPath(strPath, pszGoods) && IsFileExist(strPath);
    };
    CTradePlanManager* pManager = CTradePlanManager::GetInstance();
    // The two plans differ in start day and note; the one added last counts as the newest.
    const CTradePlanData first = Plan(kPlanned, 20261201, 12, 9, 5, "一");
    const CTradePlanData second = Plan(kPlanned, 20261205, 12, 9, 5, "二");
    ASSERT_TRUE(pManager->AddPlan(first));
    ASSERT_TRUE(pManager->AddPlan(second));
    CTradePlanData active;
    ASSERT_EQ(pManager->GetActivePlan(kPlanned, active), 1);
    EXPECT_STREQ(active.m_strNote, "二");

    // Two equal plans in the list are both ended by one EndPlan.
    ASSERT_TRUE(pManager->AddPlan(second));
    // The first argument ends up in m_cDone and the second in m_nEndType. The list is now first,
    // second, second, and the loop finds both copies at 1 and 2 ended.
    ASSERT_TRUE(pManager->EndPlan(1, 0, 20261210, second, 11.5));
    for (int i : {1, 2})
    {
        const CTradePlanData ended = pManager->GetPlan(kPlanned, i);
        EXPECT_EQ(ended.m_bActive, 0) << i;
        EXPECT_EQ(ended.m_cDone, 1) << i;
        EXPECT_EQ(ended.m_nEndType, 0) << i;
        EXPECT_EQ(ended.m_nEndDate, 20261210) << i;
        EXPECT_DOUBLE_EQ(ended.m_dEndPrice, 11.5) << i;
    }
    // The plan at index 0 is still running, yet the answer is 0, because only the newest plan
    // counts as the active one.
    EXPECT_EQ(pManager->GetActivePlan(kPlanned, active), 0) << "the newest plan was ended";

    // Another goods is current: a plan of kPlanned still goes to kPlanned's record.
    EXPECT_EQ(pManager->GetActivePlan(kSecond, active), 0);
    // Asking for kSecond made it the current goods, and its list is empty.
    EXPECT_EQ(pManager->GetPlanCount(), 0);
    // The plan names its own goods, so the manager has to switch back to kPlanned before it
    // changes and saves the list.
    ASSERT_TRUE(pManager->EndPlan(-1, 1, 20261211, first, 9.0));
    EXPECT_EQ(pManager->GetGoodsId(), kPlanned);
    EXPECT_FALSE(recordExists("600036"));
    // Forgets the list in memory, so the next GetPlan has to load the record.
    pManager->RemovePlans();
    // Read back, equal plans are one.
    ASSERT_EQ(pManager->GetPlan(kPlanned, 0).m_cDone, -1);
    // Three plans were saved, but the two equal ones come back as one.
    EXPECT_EQ(pManager->GetPlanCount(), 2);

    // A plan that matches nothing still writes the list back (the record is made anew).
    CString strPath;
    ASSERT_TRUE(pStore->GetRecordPath(strPath, "600000"));
    // The file is removed behind the manager's back while its list stays in memory, so a file
    // found afterwards must come from the save in EndPlan.
    DeleteFile(strPath);
    ASSERT_TRUE(pManager->EndPlan(1, 2, 20261212, Plan(kPlanned, 20200101, 1, 1, 1), 1.0));
    EXPECT_TRUE(recordExists("600000"));

    // RemovePlan takes the first match only, after loading the plan's goods.
    EXPECT_EQ(pManager->GetActivePlan(kSecond, active), 0);
    // Same start day and prices as the first plan; only the note tells them apart.
    const CTradePlanData third = Plan(kPlanned, 20261201, 12, 9, 5, "三");
    ASSERT_TRUE(pManager->AddPlan(third));
    pManager->RemovePlans();
    ASSERT_EQ(pManager->GetPlan(kPlanned, 0).m_nStartDate, 20261201);
    ASSERT_EQ(pManager->GetPlanCount(), 3);
    // This copy still says active while the saved plan was ended, so the match does not depend on
    // the ended state. The third plan, with the same start day, must stay.
    ASSERT_TRUE(pManager->RemovePlan(first));
    pManager->RemovePlans();
    ASSERT_EQ(pManager->GetPlan(kPlanned, 0).m_strNote, CString("二"));
    EXPECT_EQ(pManager->GetPlan(kPlanned, 1).m_bActive, 1);
    EXPECT_EQ(pManager->GetPlanCount(), 2);
    // The last plans removed: the record goes.
    ASSERT_TRUE(pManager->RemovePlan(second));
    ASSERT_TRUE(pManager->RemovePlan(third));
    EXPECT_FALSE(recordExists("600000"));
}

TEST_F(TradePlanTest, ANewUserStartsWithoutTheFormerUsersPlans)
{
    CDataTradePlan::CreateInstance();
    // Fills in the shell's trade functions; resetPlanMonitor below is one of them.
    RegisterTradeLibrary();
    CTradePlanManager* pManager = CTradePlanManager::GetInstance();
    ASSERT_TRUE(pManager->AddPlan(Plan(kPlanned, 20261201, 12, 9, 5)));
    // The alarm manager keeps its own plans apart from the list manager, so both are filled to see
    // that both are emptied.
    CTradePlanAlarmManager::GetInstance()->AddPlan(Plan(kPlanned, 20261201, 12, 9, 5));
    GetShellSeams().trade.resetPlanMonitor();
    EXPECT_EQ(pManager->GetPlanCount(), 0);
    // With no current goods left, the manager cannot take the former user's list for the new
    // user's.
    EXPECT_EQ(pManager->GetGoodsId(), 0);
    EXPECT_EQ(CTradePlanAlarmManager::GetInstance()->GetGoodsCount(), 0);
    EXPECT_FALSE(CTradePlanAlarmManager::GetInstance()->IsReady());
}

// ---- The alarm ----------------------------------------------------------------------------

TEST_F(TradePlanTest, TheAlarmReportsTheTargetReachedWithItsDay)
{
    MakeMainWindow();
    // The kinds are 0 for take-profit, 1 for stop-loss and 2 for the holding period. The start bar
    // itself is checked, so a high of 12.2 on bar 1 reports 20261202. A period of 2 from bar 1
    // ends on bar 3, 20261204, and that day is reported although bar 4 exists. When one bar
    // reaches both prices, 12.5 and 8.5 against 12 and 9, take-profit wins.
    struct Case
    {
        const char* name;
        std::vector<std::pair<double, double>> bars;
        int start;
        double tp, sl;
        int period;
        int kind; // -1 none
        int date;
    } cases[] = {
        {"start bar reaches take-profit",
         {{10, 9.5}, {12.2, 9.6}, {10, 9.5}},
         PlanBarDay(1),
         12,
         9,
         5,
         0,
         PlanBarDay(1)},
        {"holding period of 2",
         {{10, 9.5}, {10, 9.5}, {10, 9.5}, {10, 9.5}, {10, 9.5}},
         PlanBarDay(1),
         12,
         9,
         2,
         2,
         PlanBarDay(3)},
        {"both prices on one bar",
         {{10, 9.5}, {10, 9.5}, {12.5, 8.5}},
         PlanBarDay(0),
         12,
         9,
         5,
         0,
         PlanBarDay(2)},
        {"stop-loss", {{10, 9.5}, {10, 8.9}}, PlanBarDay(0), 12, 9, 5, 1, PlanBarDay(1)},
        {"nothing reached", {{10, 9.5}, {10, 9.5}}, PlanBarDay(0), 12, 9, 5, -1, 0},
    };
    CTradePlanAlarmManager* pAlarms = CTradePlanAlarmManager::GetInstance();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Drops the plan, the pending alarm and the ready state of the case before; otherwise the
        // next one would not begin with its own waiting time.
        Clean();
        FillBars(c.bars);
        pAlarms->AddPlan(Plan(kPlanned, c.start, c.tp, c.sl, c.period));
        StartAndWait();
        ASSERT_TRUE(pAlarms->IsReady());
        const auto alarms = TakeAlarms();
        if (c.kind < 0)
        {
            EXPECT_TRUE(alarms.empty());
            continue;
        }
        ASSERT_EQ(alarms.size(), 1u);
        // The message carries just the kind and the goods; the day and the prices are read from
        // the pending record.
        EXPECT_EQ(alarms[0].wParam, static_cast<WPARAM>(c.kind));
        EXPECT_EQ(alarms[0].lParam, kPlanned);
        const TradePlanAlarm& pending = pAlarms->GetPendingAlarm();
        EXPECT_EQ(pending.nGoodsId, kPlanned);
        EXPECT_EQ(pending.nDate, c.date);
        CFDay bar;
        ASSERT_TRUE(m_pDays->GetDayByDate(static_cast<DWORD>(c.date), bar));
        EXPECT_DOUBLE_EQ(pending.dHigh, bar.m_dHigh);
        EXPECT_DOUBLE_EQ(pending.dLow, bar.m_dLow);
    }
}

TEST_F(TradePlanTest, WithoutTheStartBarTodaysQuoteDecides)
{
    MakeMainWindow();
    // The only bar is 20261201, two weeks before the plan starts on 20261215, so the day data
    // cannot decide.
    FillBars({{10, 9.5}});
    CTradePlanAlarmManager* pAlarms = CTradePlanAlarmManager::GetInstance();
    pAlarms->AddPlan(Plan(kPlanned, 20261215, 12, 9, 5));
    CGoods* pGoods = GetGoodsTable()->GetGoods(kPlanned, FALSE);
    pGoods->m_nLast = 0;
    StartAndWait();
    EXPECT_TRUE(TakeAlarms().empty()) << "no latest price, no alarm";

    pGoods->m_nLast = 9000; // on the stop-loss
    pGoods->m_nHigh = 9800;
    pGoods->m_nLow = 8900;
    pGoods->m_nOpen = 9500;
    // The waiting time is already over, so a quote update checks at once and needs no timer.
    pAlarms->OnValueDataChanged(kPlanned);
    const auto alarms = TakeAlarms();
    ASSERT_EQ(alarms.size(), 1u);
    EXPECT_EQ(alarms[0].wParam, 1u);
    const TradePlanAlarm pending = pAlarms->GetPendingAlarm();
    // The current day set by the fixture, since there is no bar to take a date from. The quote's
    // thousandths become yuan: 9800 is 9.8.
    EXPECT_EQ(pending.nDate, 20261216);
    EXPECT_DOUBLE_EQ(pending.dHigh, 9.8);
    EXPECT_DOUBLE_EQ(pending.dLow, 8.9);
    EXPECT_DOUBLE_EQ(pending.dOpen, 9.5);

    // Taken by another goods: nothing; by its own: the plan and the record, once.
    CTradePlanData plan;
    TradePlanAlarm alarm;
    // A request from another goods must fail and leave the alarm in place for its own.
    EXPECT_FALSE(pAlarms->TakeAlarm(kSecond, plan, alarm));
    EXPECT_EQ(pAlarms->GetPendingAlarm().nGoodsId, kPlanned);
    ASSERT_TRUE(pAlarms->TakeAlarm(kPlanned, plan, alarm));
    EXPECT_EQ(plan.m_nStartDate, 20261215);
    EXPECT_EQ(alarm.nDate, 20261216);
    EXPECT_FALSE(pAlarms->TakeAlarm(kPlanned, plan, alarm));
}

TEST_F(TradePlanTest, NothingIsCheckedBeforeTheMinuteAfterTheExRightsData)
{
    MakeMainWindow();
    // The high of 12.5 is already above the take-profit of 12, so silence can only come from the
    // waiting time.
    FillBars({{12.5, 9.5}});
    CTradePlanAlarmManager* pAlarms = CTradePlanAlarmManager::GetInstance();
    pAlarms->AddPlan(Plan(kPlanned, PlanBarDay(0), 12, 9, 5));
    pAlarms->OnValueDataChanged(kPlanned);
    EXPECT_TRUE(TakeAlarms().empty()) << "before 3035";
    pAlarms->StartMonitor();
    m_clock.Advance(CTradePlanAlarmManager::kCheckDelayMs - 1000);
    pAlarms->OnValueDataChanged(kPlanned);
    EXPECT_TRUE(TakeAlarms().empty()) << "59 s after 3035";
    // A second start replaces the timer: the minute counts from it.
    pAlarms->StartMonitor();
    // The first timer would be due now, 60 seconds after the first start. No alarm shows that the
    // second start cancelled it.
    m_clock.Advance(1000);
    EXPECT_TRUE(TakeAlarms().empty());
    EXPECT_NE(pAlarms->GetTimerId(), 0u);
    m_clock.Advance(CTradePlanAlarmManager::kCheckDelayMs);
    EXPECT_EQ(TakeAlarms().size(), 1u);
    // An id of 0 means that no timer is running.
    EXPECT_EQ(pAlarms->GetTimerId(), 0u);
    // One-shot: no further check without a quote update.
    m_clock.Advance(CTradePlanAlarmManager::kCheckDelayMs * 2);
    EXPECT_TRUE(TakeAlarms().empty());
}

TEST_F(TradePlanTest, TheFirstCheckComesOneMinuteAfterTheStart)
{
    MakeMainWindow();
    FillBars({{12.5, 9.5}});
    CTradePlanAlarmManager* pAlarms = CTradePlanAlarmManager::GetInstance();
    pAlarms->AddPlan(Plan(kPlanned, PlanBarDay(0), 12, 9, 5));
    pAlarms->StartMonitor();
    m_clock.Advance(59999);
    // One millisecond short of the minute, a quote update must not bring the check forward either.
    pAlarms->OnValueDataChanged(kPlanned);
    EXPECT_TRUE(TakeAlarms().empty());
    EXPECT_NE(pAlarms->GetTimerId(), 0u);
    m_clock.Advance(1);
    EXPECT_EQ(TakeAlarms().size(), 1u);
}

TEST_F(TradePlanTest, TheOpeningAuctionAndAVisiblePlanDialogHoldTheAlarmBack)
{
    MakeMainWindow();
    FillBars({{12.5, 9.5}});
    CTradePlanAlarmManager* pAlarms = CTradePlanAlarmManager::GetInstance();
    pAlarms->AddPlan(Plan(kPlanned, PlanBarDay(0), 12, 9, 5));
    StartAndWait();
    // Throws away the alarm of the first check, so the counts below belong to the quote updates
    // alone.
    TakeAlarms();
    // Held back from 9:15:00 up to and including 9:25:59; 9:14:59 and 9:26:00 pass. The two
    // passing cases each send a message although no alarm has been taken in between, so a pending
    // alarm does not block the next one.
    struct Case
    {
        int time;
        size_t alarms;
    } cases[] = {{91500, 0}, {92000, 0}, {92559, 0}, {91459, 1}, {92600, 1}};
    for (const Case& c : cases)
    {
        CSystemInfo::GetInstance().m_nCurTime = c.time;
        pAlarms->OnValueDataChanged(kPlanned);
        EXPECT_EQ(TakeAlarms().size(), c.alarms) << c.time;
    }
    CSystemInfo::GetInstance().m_nCurTime = 100000;
    BOOL bVisible = TRUE;
    // Reads the local variable by reference, so changing bVisible later opens or closes the dialog
    // as far as the alarm manager can tell.
    GetShellSeams().trade.isPlanDialogVisible = [&] { return bVisible; };
    CTradePlanData plan;
    TradePlanAlarm alarm;
    // Empties the pending record first. The record found after the next update must then be new,
    // which shows that a visible dialog stops the message but not the check.
    ASSERT_TRUE(pAlarms->TakeAlarm(kPlanned, plan, alarm));
    pAlarms->OnValueDataChanged(kPlanned);
    EXPECT_TRUE(TakeAlarms().empty());
    EXPECT_EQ(pAlarms->GetPendingAlarm().nGoodsId, kPlanned) << "the record waits";
    bVisible = FALSE;
    // Hiding the dialog is followed by another quote update, and that check sends the message.
    pAlarms->OnValueDataChanged(kPlanned);
    EXPECT_EQ(TakeAlarms().size(), 1u);
    // An ended plan is not checked.
    CTradePlanData ended = Plan(kPlanned, PlanBarDay(0), 12, 9, 5);
    ended.m_bActive = 0;
    // Takes the place of the running plan of the same goods, which would otherwise report again.
    pAlarms->AddPlan(ended);
    pAlarms->OnValueDataChanged(kPlanned);
    EXPECT_TRUE(TakeAlarms().empty());
}

TEST_F(TradePlanTest, TheMainWindowTakesTheAlarmAndOpensTheDayKLine)
{
    MakeMainWindow();
    FillBars({{12.5, 9.5}});
    // Provides startPlanMonitor and onPlanAlarm, so the test takes the same route as the shell and
    // does not call the manager directly.
    RegisterTradeLibrary();
    CTradePlanAlarmManager* pAlarms = CTradePlanAlarmManager::GetInstance();
    pAlarms->AddPlan(Plan(kPlanned, PlanBarDay(0), 12, 9, 5));
    GetShellSeams().trade.startPlanMonitor();
    m_clock.Advance(CTradePlanAlarmManager::kCheckDelayMs);
    // The test window only records the message. The test therefore passes it to onPlanAlarm itself
    // further down, as a main window would.
    const auto alarms = TakeAlarms();
    ASSERT_EQ(alarms.size(), 1u);
    // The alarm dialog runs over its mask; the user ends it (here: it is cancelled).
    std::vector<UINT> dialogs;
    bool bMasked = false;
    // Answers a modal dialog in place of the user. Every id is noted, so an unexpected second
    // dialog would show in the list, and IDCANCEL ends the dialog so that the test cannot hang.
    pelvar::ScopedModalAnswerer answerer(
        [&](const pelvar::ModalRequest& r, INT_PTR& result)
        {
            dialogs.push_back(r.id);
            if (auto* pDlg = dynamic_cast<CTradePlanAlarmDlg*>(CWnd::FromHandlePermanent(r.hwnd)))
            {
                // The mask can only be looked at here, while the dialog is being run.
                bMasked = ::IsWindowVisible(pDlg->GetMask().GetSafeHwnd()) != FALSE;
                // Owned by the mask, the dialog is kept above it.
                EXPECT_EQ(::GetWindow(r.hwnd, GW_OWNER), pDlg->GetMask().GetSafeHwnd());
                EXPECT_EQ(pDlg->GetPlan().m_nGoodsId, kPlanned);
                EXPECT_EQ(pDlg->m_nKind, static_cast<int>(alarms[0].wParam));
            }
            result = IDCANCEL;
            return true;
        });
    // Cleared so that the 1 found afterwards must have been set by onPlanAlarm.
    CSystemInfo::GetInstance().m_bShowTradePlan = 0;
    GetShellSeams().trade.onPlanAlarm(static_cast<int>(alarms[0].wParam),
                                      static_cast<DWORD>(alarms[0].lParam));
    pelvar::ProcessPendingEvents();
    EXPECT_EQ(dialogs, std::vector<UINT>{CTradePlanAlarmDlg::IDD});
    EXPECT_TRUE(bMasked);
    EXPECT_EQ(CSystemInfo::GetInstance().m_bShowTradePlan, 1);
    // The chart page opens although the dialog was cancelled.
    ASSERT_EQ(m_frame.gotos.size(), 1u);
    EXPECT_EQ(m_frame.gotos[0].page, CString("page_chart"));
    EXPECT_EQ(m_frame.gotos[0].params.at("goodsid"), CString("600000"));
    EXPECT_EQ(m_frame.gotos[0].params.at("KLineFromTradePlan"), CString("1"));
    // A goods id of 0 means that no alarm is pending: handling it has taken it.
    EXPECT_EQ(pAlarms->GetPendingAlarm().nGoodsId, 0);
    // An alarm already taken opens nothing.
    GetShellSeams().trade.onPlanAlarm(0, kPlanned);
    pelvar::ProcessPendingEvents();
    EXPECT_EQ(m_frame.gotos.size(), 1u);
    EXPECT_EQ(dialogs.size(), 1u);
}

} // namespace
