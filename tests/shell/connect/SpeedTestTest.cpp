// The server speed test: scores and the choice of the server, passes against the test kit's
// quote server (answers, refused and closed connections), and the main window's use of them.
#include "core/base/AppPath.h"
#include "core/base/ShellServices.h"
#include "core/base/User.h"
#include "core/net/ServerListManager.h"
#include "platform/win/user/GuiApplication.h"
#include "platform/win/user/GuiTesting.h"
#include "shell/settings/DlgSetting.h"
#include "shell/frame/MainFrame.h"
#include "shell/connect/SpeedTestManager.h"
#include "testkit/LoginService.h"
#include "testkit/QuoteServer.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace speedtesttest
{

// Results of a pass made by hand, over servers of the process-wide list.
class Pass
{
public:
    // Making a Pass empties the shared server list, so an earlier Pass still in scope must not be
    // evaluated after it: its entries point at servers that are no longer listed.
    Pass() { CServerListManager::GetInstance().Clear(); }
    ~Pass()
    {
        for (SpeedTestEntry* e : entries)
        {
            delete e->m_pResult;
            delete e;
        }
        CServerListManager::GetInstance().Clear();
    }
    // A server and its result: elapse < 0 fails with that time; otherwise answered.
    int Add(const char* name, const char* address, int elapse, int a = 1000, int b = 0)
    {
        CServerListManager& m = CServerListManager::GetInstance();
        m.AddServer(CServerListManager::KIND_BUILTIN, name, address, 80, 0);
        std::vector<ServerIPAddress*> all;
        m.GetAllServers(all);
        auto* e = new SpeedTestEntry;
        e->m_pServer = all.front(); // the newest is in front
        e->m_pResult = new SpeedTestResult;
        e->m_pResult->m_nServerId = static_cast<short>(e->m_pServer->m_nId);
        e->m_pResult->m_nState =
            elapse >= 0 ? SpeedTestResult::STATE_ANSWERED : SpeedTestResult::STATE_FAILED;
        e->m_pResult->m_nElapse = elapse;
        // The defaults 1000 and 0 make the load term 0, so the score is the plain time: a server
        // added with 40 scores 40.
        e->m_pResult->m_nCapacity = a;
        e->m_pResult->m_nLoad = b;
        entries.push_back(e);
        return e->m_pServer->m_nId;
    }
    std::vector<SpeedTestEntry*> entries;
};

// Records what a listener hears.
class Recorder : public ISpeedTestResultListener
{
public:
    // Stored as a copy, since the manager replaces its results when another pass starts.
    void OnSpeedTestComplete(SpeedTestResult* pResult) override { results.push_back(*pResult); }
    void OnSpeedTestAllComplete(const std::vector<SpeedTestEntry*>& entries) override
    {
        allIn.push_back(entries.size());
    }
    std::vector<SpeedTestResult> results;
    std::vector<size_t> allIn;
};

// Sets the answered state whatever the time is, so a negative elapse tests the score's own check
// of the time and not that of the state.
SpeedTestResult Answer(int elapse, int a, int b)
{
    SpeedTestResult r;
    r.m_nState = SpeedTestResult::STATE_ANSWERED;
    r.m_nElapse = elapse;
    r.m_nCapacity = a;
    r.m_nLoad = b;
    return r;
}

// A port on which nothing listens: a server's, after it stopped.
uint16_t ClosedPort()
{
    testkit::QuoteServer server;
    EXPECT_TRUE(server.Start());
    const uint16_t port = server.Port();
    server.Stop();
    return port;
}

// Runs real passes of the process-wide manager over loopback against a server that lives as long
// as the test. The manager, its listeners and the server list outlive the fixture, so what a test
// adds to them has to come out again in TearDown.
class LivePassTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        pelvar::EnsureGuiApplication();
        ASSERT_TRUE(m_server.Start());
        CServerListManager::GetInstance().Clear();
    }
    void TearDown() override
    {
        CSpeedTestManager& manager = CSpeedTestManager::GetInstance();
        // The pass ends before the recorder is taken off and the list is emptied, as a running one
        // uses the servers in the list and would report to a recorder about to be destroyed.
        manager.Stop();
        manager.RemoveListener(&m_recorder);
        manager.SetDeadAddress("");
        CServerListManager::GetInstance().Clear();
    }
    std::vector<ServerIPAddress*> Servers()
    {
        std::vector<ServerIPAddress*> all;
        CServerListManager::GetInstance().GetAllServers(all);
        return all;
    }
    bool RunPass()
    {
        CSpeedTestManager& manager = CSpeedTestManager::GetInstance();
        manager.AddListener(&m_recorder);
        // If the second call registered the recorder again, the two-server test would record 4
        // results instead of 2.
        manager.AddListener(&m_recorder); // no duplicates
        manager.Start(Servers());
        return pelvar::PumpUntil([this] { return !m_recorder.allIn.empty(); }, 15000);
    }

    testkit::QuoteServer m_server;
    // Built on m_server, so it must stay declared after it: members are initialised in the order
    // of declaration.
    testkit::LoginService m_login{m_server};
    Recorder m_recorder;
};

} // namespace speedtesttest

using namespace speedtesttest;

// The score is b * 10000 / a / 100 plus the time, and a lower one is better. As -1 would beat real
// scores in a plain comparison, it marks a result that must be left out: one without capacity,
// with a negative time or in the failed state.
TEST(SpeedTestScore, LoadPerCapacityInHundredthsPlusTheTime)
{
    struct Case
    {
        int elapse, a, b, score;
    };
    const Case cases[] = {
        {30, 200, 50, 55},                      // 50 * 10000 / 200 / 100 = 25
        {30, 0x7FFFFFFF, 0, 30},                // no load: the time alone
        {17, 1000, 0, 17},       {0, 3, 1, 33}, // MulDiv rounds 3333.3 to 3333, / 100 = 33
        {12, 0, 50, -1},                        // no capacity: never scores
        {-1, 100, 0, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.score, CSpeedTestManager::Score(Answer(c.elapse, c.a, c.b)))
            << c.elapse << " " << c.a << " " << c.b;
    SpeedTestResult failed = Answer(10, 100, 0);
    failed.m_nState = SpeedTestResult::STATE_FAILED;
    EXPECT_EQ(-1, CSpeedTestManager::Score(failed));
}

TEST(SpeedTestChoice, TheLowestScoreWinsAndFailuresNeverScore)
{
    Pass pass;
    const int a = pass.Add("A", "10.0.0.1", 40);
    const int b = pass.Add("B", "10.0.0.2", -2);
    const int c = pass.Add("C", "10.0.0.3", 30, 200, 50); // 55
    // C has the shorter time, 30 against 40, but its load adds 25, so A wins with 40 against 55.
    // With A at 60 the order turns.
    EXPECT_EQ(a, CSpeedTestManager::ChooseBestServer(pass.entries, ""));
    pass.entries[0]->m_pResult->m_nElapse = 60;
    EXPECT_EQ(c, CSpeedTestManager::ChooseBestServer(pass.entries, ""));
    (void)b;

    Pass none;
    none.Add("A", "10.0.0.1", -2);
    none.Add("Z", "10.0.0.9", 5, 0, 0); // answered, but capacity 0
    // Z's time of 5 would win if capacity were not looked at; with no score in the pass, the
    // result is -1 and not an id.
    EXPECT_EQ(-1, CSpeedTestManager::ChooseBestServer(none.entries, ""));
}

TEST(SpeedTestChoice, TheSilentAddressGivesWayToAnotherAnsweredServer)
{
    {
        // The previous best is the runner-up.
        Pass pass;
        const int a = pass.Add("A", "10.0.0.1", 50);
        const int b = pass.Add("B", "10.0.0.2", 20);
        // The second argument is the address that stayed silent. One that matches no server in the
        // pass leaves the choice with the lowest score, B at 20.
        EXPECT_EQ(b, CSpeedTestManager::ChooseBestServer(pass.entries, "10.0.0.9"));
        EXPECT_EQ(a, CSpeedTestManager::ChooseBestServer(pass.entries, "10.0.0.2"));
    }
    {
        // Best first: the runner-up is the next server that answered, never one that failed.
        Pass pass;
        const int a = pass.Add("A", "10.0.0.1", 10);
        pass.Add("B", "10.0.0.2", -3);
        const int c = pass.Add("C", "10.0.0.3", 80);
        // A leads from the first entry on, so there is no previous best to fall back on; B failed,
        // which leaves C in spite of its 80.
        EXPECT_EQ(c, CSpeedTestManager::ChooseBestServer(pass.entries, "10.0.0.1"));
        (void)a;
    }
    {
        // The silent server is the only one that answered: it is tried again rather than none.
        Pass pass;
        const int a = pass.Add("A", "10.0.0.1", 10);
        pass.Add("B", "10.0.0.2", -2);
        EXPECT_EQ(a, CSpeedTestManager::ChooseBestServer(pass.entries, "10.0.0.1"));
        Pass single;
        const int s = single.Add("S", "10.0.0.5", 10);
        EXPECT_EQ(s, CSpeedTestManager::ChooseBestServer(single.entries, "10.0.0.5"));
    }
    {
        // An answer without capacity does not score but may stand in.
        Pass pass;
        const int z = pass.Add("Z", "10.0.0.9", 5, 0, 0);
        pass.Add("A", "10.0.0.1", 10);
        // Z has the same figures as in the test above, where the outcome was -1. It is taken here
        // because the best, A, is the silent one and Z did answer.
        EXPECT_EQ(z, CSpeedTestManager::ChooseBestServer(pass.entries, "10.0.0.1"));
    }
}

TEST_F(LivePassTest, AnsweredRefusedAndCutServersEachReportOnce)
{
    testkit::LoginServerConfig config;
    config.speedCapacity = 200;
    config.speedLoad = 50;
    m_login.SetConfig(config);
    CServerListManager& list = CServerListManager::GetInstance();
    list.AddServer(0, "live", "127.0.0.1", m_server.Port(), 0);
    list.AddServer(0, "refused", "127.0.0.1", ClosedPort(), 0);
    ASSERT_TRUE(RunPass());

    CSpeedTestManager& manager = CSpeedTestManager::GetInstance();
    ASSERT_EQ(2u, m_recorder.results.size());
    ASSERT_EQ((std::vector<size_t>{2u}), m_recorder.allIn);
    EXPECT_FALSE(manager.IsRunning());
    for (const SpeedTestEntry* e : manager.GetEntries())
    {
        EXPECT_EQ(nullptr, e->m_pTask) << "tasks go at the end of the pass";
        const SpeedTestResult& r = *e->m_pResult;
        if (r.m_strServerName == "live")
        {
            EXPECT_EQ(SpeedTestResult::STATE_ANSWERED, r.m_nState);
            EXPECT_GE(r.m_nElapse, 0);
            EXPECT_EQ(200, r.m_nCapacity);
            EXPECT_EQ(50, r.m_nLoad);
        }
        else
        {
            EXPECT_EQ(SpeedTestResult::STATE_FAILED, r.m_nState);
            EXPECT_EQ(SpeedTestResult::ELAPSE_CONNECT_FAILED, r.m_nElapse);
        }
    }
    std::vector<ServerIPAddress*> all = Servers();
    // The newest server is in front: index 0 is the refused one, index 1 the live one added before
    // it.
    EXPECT_EQ(all[1]->m_nId, manager.GetBestServer()) << "the live server";
}

TEST_F(LivePassTest, ALinkClosedOrACutAnswerBeforeTheFiguresIsMinusThree)
{
    for (testkit::Hostile kind : {testkit::Hostile::Drop, testkit::Hostile::ShortBody})
    {
        // RunPass ends as soon as allIn holds something, so the record of the previous kind must
        // go or the second pass would not be waited for.
        m_recorder = Recorder();
        testkit::HostileReplies hostile;
        // The server accepts the link and spoils the reply to this packet, so the failure comes
        // after connecting and differs from the ELAPSE_CONNECT_FAILED of a closed port.
        hostile.packetId = 30201;
        hostile.kind = kind;
        m_server.SetHostile(hostile);
        CServerListManager::GetInstance().Clear();
        CServerListManager::GetInstance().AddServer(0, "cut", "127.0.0.1", m_server.Port(), 0);
        ASSERT_TRUE(RunPass());
        ASSERT_EQ(1u, m_recorder.results.size());
        EXPECT_EQ(SpeedTestResult::STATE_FAILED, m_recorder.results[0].m_nState);
        EXPECT_EQ(SpeedTestResult::ELAPSE_CLOSED, m_recorder.results[0].m_nElapse);
        EXPECT_EQ(-1, CSpeedTestManager::GetInstance().GetBestServer());
        m_server.SetHostile({});
    }
}

TEST_F(LivePassTest, AResultOfAReplacedPassIsNotDelivered)
{
    CServerListManager::GetInstance().AddServer(0, "live", "127.0.0.1", m_server.Port(), 0);
    CSpeedTestManager& manager = CSpeedTestManager::GetInstance();
    manager.AddListener(&m_recorder);
    manager.Start(Servers());
    // A result posted for the first pass, then a second pass replaces the first one's results.
    SpeedTestResult* pOld = manager.GetEntries()[0]->m_pResult;
    // No messages are pumped before the second Start, so this result is still waiting when its
    // pass is replaced. pOld must not be read after that. Were it delivered, two results would be
    // recorded.
    manager.OnSpeedTestComplete(pOld);
    manager.Start(Servers());
    ASSERT_TRUE(pelvar::PumpUntil([this] { return !m_recorder.allIn.empty(); }, 15000));
    EXPECT_EQ(1u, m_recorder.results.size()) << "only the second pass's own result";
}

// The main window's part ---------------------------------------------------------------------

namespace speedtesttest
{

// Adds a real main window to the live server and puts Count1912 in front of its window procedure,
// so the tests can tell whether a result led to message 1912. The application path points at a
// temporary folder of the test's own meanwhile.
class FrameSpeedTest : public LivePassTest
{
protected:
    void SetUp() override
    {
        LivePassTest::SetUp();
        pelvar::SetAppPathOverride(m_dir.str().c_str());
        m_pFrame = new CMainFrame;
        m_app.m_pMainWnd = m_pFrame;
        ASSERT_TRUE(m_pFrame->LoadFrame(128, 13598720));
        m_pFrame->ShowWindow(SW_SHOWNORMAL);
        m_pFrame->KillTimer(1100); // the tests start the passes themselves
        // Cleared again after LoadFrame, so that servers added while the window was made do not
        // take part in the tests' passes.
        CServerListManager::GetInstance().Clear();
        s_n1912 = 0;
        s_oldProc = reinterpret_cast<WNDPROC>(::SetWindowLongPtr(
            m_pFrame->GetSafeHwnd(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Count1912)));
    }
    void TearDown() override
    {
        CSpeedTestManager::GetInstance().Stop();
        pelvar::ProcessPendingEvents(); // what was posted reaches this window, not the next
        // Not the application's main window any more: destroying that one posts the quit that
        // would end the modal loops of the next test.
        m_app.m_pMainWnd = nullptr;
        if (m_pFrame && ::IsWindow(m_pFrame->GetSafeHwnd()))
            m_pFrame->DestroyWindow();
        CUser::GetInstance().SetUser("", "", "");
        pelvar::SetAppPathOverride("");
        LivePassTest::TearDown();
    }
    // Whether message 1912 reached the main window since the last look.
    bool Took1912()
    {
        // The message is posted, so it arrives only when the queue is run.
        pelvar::ProcessPendingEvents();
        const bool took = s_n1912 > 0;
        s_n1912 = 0;
        return took;
    }
    // A window procedure has no object, which is why the counter and the former procedure are
    // static. Messages are passed on, 1912 included, so the frame acts as usual.
    static LRESULT CALLBACK Count1912(HWND h, UINT m, WPARAM w, LPARAM l)
    {
        if (m == 1912)
            ++s_n1912;
        return ::CallWindowProc(s_oldProc, h, m, w, l);
    }

    static inline int s_n1912 = 0;
    static inline WNDPROC s_oldProc = nullptr;
    testsupport::TempDir m_dir;
    CWinApp m_app;
    CMainFrame* m_pFrame = nullptr;
};

} // namespace speedtesttest

TEST_F(FrameSpeedTest, TheFifthAnswerChoosesAndPostsTheLoadBalanceLogin)
{
    SpeedTestResult answered = Answer(10, 100, 0);
    SpeedTestResult failed;
    failed.m_nState = SpeedTestResult::STATE_FAILED;
    answered.m_nCapacity = 0; // an answer without capacity counts all the same
    CSpeedTestManager& manager = CSpeedTestManager::GetInstance();
    manager.AddListener(m_pFrame);
    // Four answers and four failures make eight results. If failures counted too, the fifth
    // result, the answer at i = 2, would already choose.
    for (int i = 0; i < 4; ++i)
    {
        m_pFrame->OnSpeedTestComplete(&answered);
        m_pFrame->OnSpeedTestComplete(&failed);
    }
    EXPECT_EQ(0, m_pFrame->GetFastServerId());
    EXPECT_FALSE(Took1912());
    m_pFrame->OnSpeedTestComplete(&answered);
    EXPECT_NE(0, m_pFrame->GetFastServerId());
    EXPECT_TRUE(Took1912());
    EXPECT_FALSE(manager.HasListener(m_pFrame));
    // Chosen: later answers change nothing.
    m_pFrame->OnSpeedTestComplete(&answered);
    EXPECT_FALSE(Took1912());
}

TEST_F(FrameSpeedTest, AtTheEndOfAPassTheLowerScoreWins)
{
    testkit::QuoteServer slow;
    ASSERT_TRUE(slow.Start());
    testkit::LoginServerConfig busy;
    busy.speedCapacity = 10;
    // The load term is 100000 * 10000 / 10 / 100 = 1000000, so this server loses to the idle one
    // even if it answers first.
    busy.speedLoad = 100000; // scores 100000
    testkit::LoginService slowLogin(slow, busy);
    CServerListManager& list = CServerListManager::GetInstance();
    list.AddServer(0, "busy", "127.0.0.1", slow.Port(), 0);
    list.AddServer(0, "down", "127.0.0.1", ClosedPort(), 0);
    list.AddServer(0, "idle", "127.0.0.1", m_server.Port(), 0);
    const int idle = Servers()[0]->m_nId;

    // Three servers cannot give five answers, so the choice has to come from the end of the pass.
    m_pFrame->_TestSpeed();
    EXPECT_TRUE(CSpeedTestManager::GetInstance().IsRunning());
    ASSERT_TRUE(pelvar::PumpUntil([this] { return m_pFrame->GetFastServerId() != 0; }, 15000));
    EXPECT_EQ(idle, m_pFrame->GetFastServerId());
    EXPECT_TRUE(Took1912());
    EXPECT_FALSE(CSpeedTestManager::GetInstance().HasListener(m_pFrame));
}

TEST_F(FrameSpeedTest, NoAnswerReportsAndOffersTheNetworkSettings)
{
    CUser::GetInstance().SetUser("X_0011AABBCCDD", "", "");
    CServerListManager::GetInstance().AddServer(0, "down", "127.0.0.1", ClosedPort(), 0);
    std::vector<pelvar::ModalRequest> asked;
    // Answers the modal windows, which would otherwise hold up the pump until a user closed them.
    // It captures asked by reference, so asked is declared first and lives longer.
    pelvar::ScopedModalAnswerer answerer(
        [&asked](const pelvar::ModalRequest& r, INT_PTR& result)
        {
            asked.push_back(r);
            if (r.kind == pelvar::ModalKind::Dialog && r.id == CDlgSetting::IDD)
            {
                EXPECT_TRUE(CDlgSetting::IsOpen());
            }
            // A message box may arrive without text; it is read from its control now, while the
            // window is still there, and stored in the entry just added.
            if (r.kind == pelvar::ModalKind::Dialog && r.hwnd != nullptr && r.text.empty())
            {
                char text[256] = {};
                ::GetDlgItemText(r.hwnd, 414, text, sizeof(text)); // the message box's text
                asked.back().text = text;
            }
            result = IDOK;
            return true;
        });
    // The pass started by _TestSpeed is number before + 1, so a greater number proves a retry:
    // from 7, pass 8 is the first try and 9 the retry.
    const LPARAM before = CSpeedTestManager::GetInstance().GetPassNumber();
    m_pFrame->_TestSpeed();
    ASSERT_TRUE(pelvar::PumpUntil([&asked] { return asked.size() >= 2; }, 15000));
    EXPECT_EQ(0, m_pFrame->GetFastServerId());
    ASSERT_FALSE(asked[0].kind == pelvar::ModalKind::Dialog && asked[0].id == CDlgSetting::IDD);
    EXPECT_NE(asked[0].text.find("连接服务器失败，请检查您的网络是否通畅。"), std::string::npos);
    EXPECT_EQ(pelvar::ModalKind::Dialog, asked[1].kind);
    EXPECT_EQ(static_cast<UINT>(CDlgSetting::IDD), asked[1].id);
    EXPECT_FALSE(CDlgSetting::IsOpen());
    EXPECT_FALSE(Took1912());
    // The dialog closed without a network change: the test runs again a second later.
    EXPECT_TRUE(pelvar::PumpUntil(
        [before] { return CSpeedTestManager::GetInstance().GetPassNumber() > before + 1; }, 5000));
}

TEST_F(FrameSpeedTest, AMinimisedWindowKeepsTryingWithoutAWord)
{
    CUser::GetInstance().SetUser("X_0011AABBCCDD", "", "");
    CServerListManager::GetInstance().AddServer(0, "down", "127.0.0.1", ClosedPort(), 0);
    int asked = 0;
    pelvar::ScopedModalAnswerer answerer(
        [&asked](const pelvar::ModalRequest&, INT_PTR& result)
        {
            ++asked;
            result = IDOK;
            return true;
        });
    m_pFrame->ShowWindow(SW_MINIMIZE);
    ASSERT_TRUE(m_pFrame->IsIconic());
    const LPARAM before = CSpeedTestManager::GetInstance().GetPassNumber();
    m_pFrame->_TestSpeed();
    EXPECT_TRUE(pelvar::PumpUntil(
        [before] { return CSpeedTestManager::GetInstance().GetPassNumber() > before + 1; }, 8000))
        << "a retry follows the failed pass";
    // The retry starts after the first pass failed, so a report about that failure would have been
    // counted by now. The answerer is there to count one rather than let it block the test.
    EXPECT_EQ(0, asked);
}
