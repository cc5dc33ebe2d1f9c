// A trade plan kept in the cloud reaches the day K-line after a login: the registry downloads
// it, the plan manager holds it, and when the main window passes on "user data loaded" (3178)
// the chart shows its plan mark.
#include "chart/blocks/BarRecords.h"
#include "chart/blocks/BlockKLine.h"
#include "chart/overlays/OverlayTradePlan.h"
#include "core/base/ShellServices.h"
#include "core/base/SystemInfo.h"
#include "core/base/User.h"
#include "core/goods/GoodsTable.h"
#include "platform/win/kernel/Profile.h"
#include "platform/win/user/GuiApplication.h"
#include "platform/wqc/EventLoop.h"
#include "platform/wqc/HttpClient.h"
#include "testkit/CloudPages.h"
#include "testkit/HttpService.h"
#include "tests/chart/ChartTestSupport.h"
#include "tests/support/ProgramSkin.h"
#include "tests/support/RecordingWindow.h"
#include "trade/DataTradePlan.h"
#include "trade/TradePlanManager.h"
#include "watchlist/UserDataRegistry.h"

#include <gtest/gtest.h>

namespace
{

// The same stock is written to the cloud as the text "600000" and read back from the plan manager
// by this number, so the two must change together.
constexpr DWORD kPlanGoods = 600000;
// The plan starts on bar 90, so there must be more than 90 bars for its mark to have a day to
// stand on.
constexpr int kPlanBars = 120;
constexpr const char* kPlanUser = "10001";
constexpr const char* kPlanToken = "TOKEN-7f3a";

// Makes a YYYYMMDD date for bar i, with 28 days to each month so that no date is invalid. Bar 90
// gives 90 / 28 = 3 months and 90 % 28 = 6 days, so 20240407. It holds for i below 336; after that
// the month would pass 12.
int PlanDay(int i)
{
    return 20240101 + (i / 28) * 100 + i % 28;
}

class PlanMarkKLine : public CBlockKLine
{
public:
    // Left empty so that a data request from the block does nothing and the chart keeps the bars
    // SetUp writes.
    void _RequestData() override {}
};

class PlanMarkApp : public CWinApp
{
};

class PlanMarkAfterLoadTest : public charttest::LibraryFixture
{
protected:
    void SetUp() override
    {
        wqc::EnsureEventLoop();
        IHttpClient::Initial();
        pelvar::EnsureGuiApplication();
        testkit::AddCloudPages(m_service);
        // The service has to run before its address is read, and both hosts must be in the profile
        // before the test sends a request, so that the traffic stays on this local service.
        ASSERT_TRUE(m_service.Start());
        const std::string host = m_service.BaseUrl();
        WritePrivateProfileString("Web", "CloudPortalHost", host.c_str(), GetConfigFilePath());
        WritePrivateProfileString("Web", "StockServiceHost", host.c_str(), GetConfigFilePath());
        // The skin is chosen first because the three loads after it read from the selected skin.
        // TearDown repeats them after restoring the old one.
        m_skin.Select(PELVAR_PROGRAM_DIR "Skin/", "blue");
        LoadSkinColors();
        LoadSkinFonts();
        LoadChartImages();
        CQNInd ma = charttest::MakeInd("MA", "MA1:MA(CLOSE,5);");
        ma.m_bMainChart = TRUE;
        Library().m_arrInd.Add(ma);
        GetGoodsTable()->GetGoods(kPlanGoods, TRUE);
        // This setting is shared by the process, so the old value is kept for TearDown and the
        // marks are switched on whatever it was.
        m_bSavedShow = CSystemInfo::GetInstance().m_bShowTradePlan;
        CSystemInfo::GetInstance().m_bShowTradePlan = 1;

        SetUserDataDownloadedHandler(OnAllUserDataStep);
        SetUserDataFactory(CreateUserDataObject);
        // The filter is in place before the window exists, so creation messages are not recorded
        // and one recorded message is enough to end the wait in the test.
        m_frame.filter = testsupport::OnlyMessages({WM_USERDATA_LOADED});
        ASSERT_TRUE(
            m_frame.CreateEx(0, nullptr, "frame", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr));
        SetMainFrameHwnd(m_frame.GetSafeHwnd());
        ASSERT_TRUE(
            m_host.CreateEx(0, nullptr, "host", WS_POPUP, 0, 0, 800, 500, nullptr, nullptr));
        m_chart.SetParamers({{"charttype", "0"}});
        ASSERT_TRUE(m_chart.CreateBlock(&m_host, 101));
        m_chart.SetGoods(kPlanGoods);
        m_chart.SetRect(CRect(0, 0, 800, 500));
        m_chart.AllocBars(kPlanBars);
        for (int i = 0; i < kPlanBars; ++i)
        {
            DayBar bar{};
            bar.dwTime = static_cast<uint32_t>(PlanDay(i));
            // Closes rise by 0.01 a bar, from 10.00 to 11.19, and the open stays within the 0.3
            // above and below. Bar 90 closes at 10.90.
            bar.dClose = 10 + 0.01 * i;
            bar.dOpen = bar.dClose - 0.02;
            bar.dHigh = bar.dClose + 0.3;
            bar.dLow = bar.dClose - 0.3;
            bar.dVolume = 1000;
            chartbars::WriteDayBar(m_chart.GetBars(), i, bar);
        }
        // The window is set by hand to 100 bars ending at bar 120, which takes in bar 90. It is
        // clamped before the view is updated from it.
        m_chart.m_nBarsShown = 100;
        m_chart.m_nEndDrawn = kPlanBars;
        m_chart.ClampWindow();
        m_chart.UpdateView();
    }
    void TearDown() override
    {
        // User data is released while the windows and the service still exist. The main frame
        // handle is cleared before its window is destroyed, so no message is aimed at a dead
        // window.
        ReleaseAllUserData();
        m_chart.DestroyWindow();
        m_host.DestroyWindow();
        SetMainFrameHwnd(nullptr);
        m_frame.DestroyWindow();
        SetUserDataDownloadedHandler({});
        SetUserDataFactory({});
        // The account is emptied before the plans are removed and loaded again, so that the load
        // does not run for user 10001 and bring its plan into a later test.
        CUser::GetInstance().SetUser("", "", "");
        CTradePlanManager::GetInstance()->RemovePlans();
        CTradePlanManager::GetInstance()->LoadPlans(0);
        CSystemInfo::GetInstance().m_bShowTradePlan = m_bSavedShow;
        m_service.Stop();
        m_skin.Restore();
        LoadSkinColors();
        LoadSkinFonts();
        LoadChartImages();
    }

    testkit::HttpService m_service;
    testsupport::ProgramSkin m_skin;
    PlanMarkApp m_app2;
    testsupport::RecordingWindow<CWnd> m_frame;
    CWnd m_host;
    PlanMarkKLine m_chart;
    int m_bSavedShow = 1;
};

TEST_F(PlanMarkAfterLoadTest, ACloudPlanShowsOnTheKLineAfterUserDataLoaded)
{
    // The account must be set first, because the writer below takes the current identity.
    CUser::GetInstance().SetUser(kPlanUser, kPlanToken, "nick");
    {
        // Another machine of the account stored the plan.
        CDataTradePlan writer(GetCurrentIdentity());
        CTradePlanData plan;
        // Three of these values are checked at the end: 10.5 as the start price, PlanDay(90) as
        // the start date and the text as the note.
        plan.SetValues(static_cast<int>(kPlanGoods), "", "突破", 1, 10.5, 12.6, 9.98, PlanDay(90),
                       20);
        ASSERT_TRUE(writer.WriteRecord("600000", &plan, 1));
        // The write is finished only when no request is pending. Without this wait the download
        // could start before the service holds the plan.
        ASSERT_TRUE(wqc::PumpUntil([&] { return writer.GetPendingRequests().empty(); }));
    }
    // Clears the account's local plan folder, so that the plan found later can only have come from
    // the download.
    std::filesystem::remove_all(m_app.path() / "UserData" / kPlanUser / "TradePlan");
    // The same message before the download must give no mark, which proves that the later one is
    // not left over.
    m_chart.DoMessage(WM_USERDATA_LOADED, 0, 0);
    EXPECT_TRUE(m_chart.GetTradePlanMarks().GetItems().empty());

    DownloadAllUserData();
    // The download runs through the event loop, so the test pumps it until the frame has recorded
    // the message.
    ASSERT_TRUE(wqc::PumpUntil([&] { return !m_frame.Of(WM_USERDATA_LOADED).empty(); }));
    // The manager must already hold the plan when the message arrives, since the chart is told
    // only after this.
    const CTradePlanData stored = CTradePlanManager::GetInstance()->GetPlan(kPlanGoods, 0);
    EXPECT_EQ(stored.m_nStartDate, PlanDay(90));
    EXPECT_DOUBLE_EQ(stored.m_dStartPrice, 10.5);

    // The main window hands the message on to the pages and their blocks.
    m_chart.DoMessage(WM_USERDATA_LOADED, 0, 0);
    const auto& marks = m_chart.GetTradePlanMarks().GetItems();
    ASSERT_EQ(marks.size(), 1u);
    const auto* pMark = static_cast<const COverlayTradePlan*>(marks[0]);
    EXPECT_EQ(pMark->m_plan.m_nStartDate, PlanDay(90));
    EXPECT_EQ(CString(pMark->m_plan.m_strNote), CString("突破"));
}

} // namespace
