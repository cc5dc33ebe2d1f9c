// The opening page against the test kit's pages, on the test clock: which page a run loads,
// a page loaded before the login shown at the first tick after it, its 8 seconds, the 5-second
// limit, failed pages, and the update check sent only by a page that was shown while the data
// server was connected.
#include "WebTestSupport.h"

#include "core/base/ShellServices.h"
#include "core/base/SystemInfo.h"
#include "core/net/CheckUpdateData.h"
#include "core/text/DateRoutines.h"
#include "platform/win/kernel/Clock.h"
#include "platform/win/user/GuiApplication.h"
#include "platform/win/user/GuiTesting.h"
#include "shell/usercenter/DlgOpening.h"
#include "testkit/CollectingNetwork.h"
#include "tests/support/TestSupport.h"

#include "tests/support/ProgramSkin.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{

// SetUp writes this into m_nVersion, so a case whose last version is 120 is an ordinary run and
// one with 119 is the first run after an update.
constexpr int kOpeningBuild = 120;

// The hours are added while the value is still in seconds, so hour 10 adds 36000 before the sum is
// turned into milliseconds.
int64_t OpeningTestUnixMs(int yyyymmdd, int hour)
{
    return (DateToTime(yyyymmdd) + hour * 3600) * 1000;
}

// CSystemInfo, the network slot and the opening folder are shared by the whole process. SetUp
// therefore saves or sets them and TearDown puts them back, or one test's run history would decide
// which page the next test loads.
class OpeningPageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CSystemInfo& info = CSystemInfo::GetInstance();
        m_saved[0] = info.m_nVersion;
        m_saved[1] = info.m_nLastVersion;
        m_saved[2] = info.m_nFirstLoginDate;
        m_saved[3] = info.m_nLoginTimesOneDay;
        info.m_nVersion = kOpeningBuild;
        // The default is a first run ever on the clock's own day, which has a page to load. Tests
        // that do not call SetRun themselves rely on it.
        SetRun(0, 20261215, 0);
        webtest::SetWebHost("OpeningFolder", webtest::World().site.BaseUrl() + "/kaiji/");
        // The expected place of the opening window is worked out from this rectangle, so changing
        // it means changing that expectation too.
        ASSERT_TRUE(m_owner.CreateEx(0, "Static", "main", WS_POPUP | WS_VISIBLE,
                                     CRect(40, 30, 1040, 730), nullptr, 0));
        *GetDSNetworkSlot() = &m_network;
    }
    void TearDown() override
    {
        // The opening window goes before its owner. Both checks are needed because some tests have
        // already destroyed the window or reset the pointer by now.
        if (m_dlg && m_dlg->GetSafeHwnd())
            m_dlg->DestroyWindow();
        m_dlg.reset();
        m_owner.DestroyWindow();
        *GetDSNetworkSlot() = nullptr;
        CSystemInfo& info = CSystemInfo::GetInstance();
        info.m_nVersion = m_saved[0];
        info.m_nLastVersion = m_saved[1];
        info.m_nFirstLoginDate = m_saved[2];
        info.m_nLoginTimesOneDay = m_saved[3];
        // Some tests point the folder at a silent, refusing or missing place, so the normal one is
        // put back here.
        webtest::SetWebHost("OpeningFolder", webtest::World().site.BaseUrl() + "/kaiji/");
    }
    static void SetRun(int nLastVersion, int nFirstLogin, int nTimesToday)
    {
        CSystemInfo& info = CSystemInfo::GetInstance();
        info.m_nLastVersion = nLastVersion;
        info.m_nFirstLoginDate = nFirstLogin;
        info.m_nLoginTimesOneDay = nTimesToday;
    }
    // Makes the opening window as the main window does.
    void Open()
    {
        // The assignment deletes the dialog object of an earlier Open, so callers destroy that
        // object's window first.
        m_dlg = std::make_unique<CDlgOpening>(&m_owner);
        ASSERT_TRUE(m_dlg->CreateOpening(&m_owner));
        m_dlg->PlaceOpeningDialog();
        m_dlg->ShowOpeningPage();
    }
    // Waits on the document count and not on visibility, because a loaded page stays hidden until
    // the login. The count belongs to the dialog, so one left from an earlier Open cannot satisfy
    // it.
    bool WaitLoaded()
    {
        return webtest::WaitFor([&] { return m_dlg->GetDocumentCount() >= 1; });
    }
    // The update checks the opening page sent.
    int UpdateChecks() const
    {
        // Counts everything the network has collected since the test began, so a test with several
        // cases has to compare with the count taken before each.
        int n = 0;
        for (CNetworkData* p : m_network.sent)
            n += dynamic_cast<CDS_CheckUpdateData*>(p) != nullptr;
        return n;
    }
    // Reads the site's whole request log, so callers compare its size before and after. A request
    // for /kaiji/kj1.html with the query time5000=5000&skin=black becomes
    // kj1.html?time5000=5000&skin=black.
    std::vector<std::string> OpeningRequests() const
    {
        std::vector<std::string> pages;
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test. The length check drops a request for the bare folder, whose path is exactly 7
        // characters.
        for (const testkit::HttpRequestInfo& r : webtest::World().site.Requests())
            if (r.path.rfind("/kaiji/", 0) == 0 && r.path.size() > 7)
                pages.push_back(r.path.substr(7) + "?" + r.query);
        return pages;
    }

    // The clock must be declared before m_useClock and m_dlg: members are destroyed in reverse
    // order, so it outlives both.
    pelvar::ManualClock m_clock{5000, OpeningTestUnixMs(20261215, 10)};
    pelvar::ScopedClock m_useClock{m_clock};
    CWnd m_owner;
    testkit::CollectingNetwork m_network;
    std::unique_ptr<CDlgOpening> m_dlg;
    // In order: version, last version, first login date, login times today. SetUp and TearDown
    // must use the same indexes.
    int m_saved[4] = {};
};

TEST_F(OpeningPageTest, EachRunLoadsItsPageOrNone)
{
    struct Case
    {
        const char* what;
        int nLastVersion, nFirstLogin, nTimesToday;
        const char* page; // "" none
    };
    // The clock stands at 15 December 2026, so a first login on the 13th makes this the third day.
    // The update row gets its page although it has 4 logins today, while one earlier login is
    // enough to leave an ordinary run without a page. 20261340 has month 13 and day 40.
    const Case cases[] = {
        {"first run ever", 0, 20261215, 0, "kj1.html"},
        {"third day", kOpeningBuild, 20261213, 0, "kj2.html"},
        {"after an update, late in the day", kOpeningBuild - 1, 20261101, 4, "kj3.html"},
        {"weeks on", kOpeningBuild, 20261101, 0, "kj4.html"},
        {"second run of a day", kOpeningBuild, 20261215, 1, ""},
        {"first-login date no date", kOpeningBuild, 20261340, 0, ""},
    };
    for (const Case& c : cases)
    {
        SetRun(c.nLastVersion, c.nFirstLogin, c.nTimesToday);
        const size_t nBefore = OpeningRequests().size();
        // Read before Open, because the page's address carries the tick at which it was asked for.
        const std::string tick = std::to_string(m_clock.TickMs());
        // The page is asked for in the terminal's skin.
        testsupport::ProgramSkin skin(PELVAR_PROGRAM_DIR "Skin/", "black");
        Open();
        if (*c.page == '\0')
        {
            EXPECT_EQ(m_dlg->GetState(), CDlgOpening::STATE_NONE) << c.what;
            // Even with the login signalled and 10 seconds gone, longer than both the loading
            // limit and the showing time, a run without a page must stay idle.
            m_dlg->StartOpeningTimer();
            m_clock.Advance(10000);
            pelvar::ProcessPendingEvents();
            EXPECT_FALSE(m_dlg->IsWindowVisible()) << c.what;
            EXPECT_EQ(OpeningRequests().size(), nBefore) << c.what;
        }
        else
        {
            EXPECT_EQ(m_dlg->GetState(), CDlgOpening::STATE_LOADING) << c.what;
            ASSERT_TRUE(WaitLoaded()) << c.what;
            const std::vector<std::string> pages = OpeningRequests();
            ASSERT_EQ(pages.size(), nBefore + 1) << c.what;
            // The tick count in both places of "time<tick>=<tick>".
            EXPECT_EQ(pages.back(),
                      std::string(c.page) + "?time" + tick + "=" + tick + "&skin=black")
                << c.what;
            EXPECT_FALSE(m_dlg->IsWindowVisible()) << c.what << ": not before the login";
        }
        m_dlg->DestroyWindow();
        m_dlg.reset();
    }
    EXPECT_EQ(UpdateChecks(), 0);
}

TEST_F(OpeningPageTest, ALoadedPageShowsAtTheFirstTickAfterTheLoginForEightSeconds)
{
    Open();
    // Over the main window's client area less the caption and status rows.
    CRect rcOpening;
    m_dlg->GetWindowRect(&rcOpening);
    // The owner spans 30 to 730 from top to bottom. Taking 60 rows off the top and 55 off the
    // bottom leaves 90 to 675.
    EXPECT_EQ(rcOpening, CRect(40, 30 + 60, 1040, 730 - 55));
    ASSERT_TRUE(WaitLoaded());
    // These 30 seconds are far beyond the 5-second limit, yet the page is still good afterwards:
    // the limit counts from StartOpeningTimer, not from the load.
    m_clock.Advance(30000); // the login takes its time
    pelvar::ProcessPendingEvents();
    EXPECT_FALSE(m_dlg->IsWindowVisible());

    m_dlg->StartOpeningTimer();
    m_clock.Advance(10);
    ASSERT_TRUE(webtest::WaitFor([&] { return m_dlg->IsWindowVisible() != FALSE; }, 5000));
    EXPECT_EQ(m_dlg->GetState(), CDlgOpening::STATE_SHOWN);
    EXPECT_TRUE(m_dlg->IsOpeningActive());
    EXPECT_TRUE(webtest::SavePaintedPageShot(
        *m_dlg, testsupport::ScreenshotPath("opening-page.png"), POINT{4, 4}, POINT{-40, 22}));

    // 7990 ms is one 10 ms step short of the 8 seconds, counted from the tick that showed the
    // page.
    m_clock.Advance(7990);
    pelvar::ProcessPendingEvents();
    EXPECT_TRUE(m_dlg->IsWindowVisible()) << "shown for 8 seconds";
    m_clock.Advance(10);
    ASSERT_TRUE(webtest::WaitFor([&] { return !m_dlg->IsWindowVisible(); }, 5000));
    EXPECT_EQ(m_dlg->GetState(), CDlgOpening::STATE_CLOSED);
    // Running out of time counts as closing a shown page, so the check goes out without any click.
    EXPECT_EQ(UpdateChecks(), 1);
    // Later logins (reconnects) start nothing again.
    m_dlg->StartOpeningTimer();
    m_clock.Advance(20000);
    pelvar::ProcessPendingEvents();
    EXPECT_FALSE(m_dlg->IsWindowVisible());
    EXPECT_EQ(UpdateChecks(), 1);
}

TEST_F(OpeningPageTest, APageNotLoadedWithinFiveSecondsClosesUnshown)
{
    testkit::SilentPort silent;
    // The folder has to be changed before Open, which is where the page is asked for.
    webtest::SetWebHost("OpeningFolder", silent.BaseUrl() + "/kaiji/");
    Open();
    ASSERT_EQ(m_dlg->GetState(), CDlgOpening::STATE_LOADING);
    m_dlg->StartOpeningTimer();
    // 4990 ms and then 10 more make exactly 5000 since StartOpeningTimer, so both sides of the
    // limit are checked.
    m_clock.Advance(4990);
    pelvar::ProcessPendingEvents();
    EXPECT_EQ(m_dlg->GetState(), CDlgOpening::STATE_LOADING);
    m_clock.Advance(10);
    ASSERT_TRUE(
        webtest::WaitFor([&] { return m_dlg->GetState() == CDlgOpening::STATE_CLOSED; }, 5000));
    EXPECT_FALSE(m_dlg->IsWindowVisible());
    EXPECT_EQ(UpdateChecks(), 0);
}

TEST_F(OpeningPageTest, AFailedPageIsNeverShownEvenWhenAnErrorPageCompletesLater)
{
    // The site answers 404 with a page of its own: an error first, then a document.
    webtest::SetWebHost("OpeningFolder", webtest::World().site.BaseUrl() + "/nowhere/");
    Open();
    // The login came before the answer: the wait already runs when the page fails.
    m_dlg->StartOpeningTimer();
    // Waits for the error and also for the document that follows it. Stopping at the error would
    // leave the late document, the one that might wrongly show the window, untested.
    ASSERT_TRUE(webtest::WaitFor(
        [&] { return m_dlg->GetNavigateError() == 404 && m_dlg->GetDocumentCount() >= 1; }));
    EXPECT_EQ(m_dlg->GetState(), CDlgOpening::STATE_CLOSED);
    // The first step is the tick at which a loaded page would be shown; the second goes past every
    // time limit.
    m_clock.Advance(10);
    m_clock.Advance(10000);
    pelvar::ProcessPendingEvents();
    EXPECT_FALSE(m_dlg->IsWindowVisible());
    EXPECT_EQ(UpdateChecks(), 0);

    // A page that cannot be reached at all: the login does not even start the wait.
    testkit::RefusingPort refusing;
    webtest::SetWebHost("OpeningFolder", refusing.BaseUrl() + "/kaiji/");
    m_dlg->DestroyWindow();
    Open();
    ASSERT_TRUE(webtest::WaitFor([&] { return m_dlg->GetNavigateError() != 0; }));
    EXPECT_EQ(m_dlg->GetState(), CDlgOpening::STATE_CLOSED);
    // The state is already closed here, and a login signalled afterwards must not bring it back to
    // waiting.
    m_dlg->StartOpeningTimer();
    m_clock.Advance(10000);
    pelvar::ProcessPendingEvents();
    EXPECT_FALSE(m_dlg->IsWindowVisible());
    EXPECT_EQ(UpdateChecks(), 0);
}

TEST_F(OpeningPageTest, ClosingSendsTheCheckOnlyForAPageShownWhileConnected)
{
    struct Case
    {
        const char* what;
        int nState;    // of the data-server connection
        bool bByClick; // the main window hid the page before closing it
        int checks;
    };
    const Case cases[] = {
        {"the page's own close button, connected", WQC_STATE_CONNECTED, false, 1},
        {"the page's own close button, link down", 1, false, 0},
        {"a click in the main window", WQC_STATE_CONNECTED, true, 0},
    };
    for (const Case& c : cases)
    {
        m_network.state = c.nState;
        // The sent list is kept from case to case, so each case is judged by the difference.
        const int nBefore = UpdateChecks();
        Open();
        ASSERT_TRUE(WaitLoaded()) << c.what;
        m_dlg->StartOpeningTimer();
        m_clock.Advance(10);
        ASSERT_TRUE(webtest::WaitFor([&] { return m_dlg->IsWindowVisible() != FALSE; }, 5000))
            << c.what;
        if (c.bByClick)
        {
            // The order matters: the page is hidden first, so CloseOpening finds nothing on show
            // and sends no check although the link is up.
            m_dlg->ShowWindow(SW_HIDE);
            m_dlg->CloseOpening();
        }
        else
        {
            webtest::RunScript(*m_dlg, "document.getElementById('closeButton').click(); 'ok'");
            ASSERT_TRUE(
                webtest::WaitFor([&] { return m_dlg->GetState() == CDlgOpening::STATE_CLOSED; }))
                << c.what;
        }
        pelvar::ProcessPendingEvents();
        EXPECT_FALSE(m_dlg->IsWindowVisible()) << c.what;
        EXPECT_TRUE(::IsWindow(m_dlg->GetSafeHwnd())) << c.what << ": the window stays";
        EXPECT_EQ(UpdateChecks() - nBefore, c.checks) << c.what;
        // The 8 seconds run out later: nothing more.
        m_clock.Advance(8000);
        pelvar::ProcessPendingEvents();
        EXPECT_EQ(UpdateChecks() - nBefore, c.checks) << c.what;
        m_dlg->DestroyWindow();
        m_dlg.reset();
    }
}

} // namespace
