// The connection and login sequence of the main window against the in-process test servers:
// guest, speed test, load balance (and one that drops the login), data-server login, static
// downloads, clock, update check, refusals, kick-outs and reconnects.
#include "core/base/ShellServices.h"
#include "core/base/SystemInfo.h"
#include "core/base/User.h"
#include "core/goods/FHSP.h"
#include "core/goods/GoodsJBM.h"
#include "core/net/DlgDownload.h"
#include "core/net/ServerListManager.h"
#include "shell/connect/SpeedTestManager.h"
#include "core/net/StaticData.h"
#include "platform/win/user/GuiApplication.h"
#include "platform/win/user/GuiTesting.h"
#include "platform/win/kernel/Profile.h"
#include "platform/wqc/PacketHead.h"
#include "shell/login/LoginIdentity.h"
#include "shell/frame/MainFrame.h"
#include "shell/app/NewCWXManager.h"
#include "shell/app/ShellSeams.h"
#include "shell/app/UAClient.h"
#include "shell/frame/ViewCaption.h"
#include "shell/frame/ViewStatus.h"
#include "core/goods/Goods.h"
#include "core/goods/GoodsTable.h"
#include "tests/support/ProgramSkin.h"
#include "tests/support/TestSupport.h"
#include "tests/core/CoreTestSupport.h"
#include "testkit/LoginService.h"
#include "testkit/Market.h"
#include "testkit/QuoteListService.h"
#include "testkit/QuoteServer.h"
#include "testkit/StaticDataService.h"
#include "testkit/TinyProxy.h"
#include "ui/dialogs/DlgWarning.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace
{

constexpr uint16_t kLoginSeqLB = 30103;
constexpr uint16_t kLoginSeqDS = 21603;
constexpr uint16_t kLoginSeqClock = 21103;
constexpr uint16_t kLoginSeqUpdate = 25803;
constexpr uint16_t kLoginSeqGoods = 21301;
constexpr uint16_t kLoginSeqStatic = 21420;

std::string DlgText(HWND hwnd)
{
    char sz[512] = {};
    ::GetDlgItemText(hwnd, 414, sz, sizeof(sz));
    std::string strText = sz;
    strText.erase(0, strText.find_first_not_of(' ')); // the box indents its text
    return strText;
}

// The main window with what the tests watch: the data-server connection's states and the
// data-server logins it handled (message 2027).
class CObservedMainFrame : public CMainFrame
{
public:
    void OnNetworkStatusChange(INetwork* pNetwork, int nKind, int nState) override
    {
        if (pNetwork != nullptr && pNetwork == GetDSNetwork())
            states.push_back(nState);
        CMainFrame::OnNetworkStatusChange(pNetwork, nKind, nState);
    }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // The last message: the frame is deleted in it.
        if (message == WM_NCDESTROY)
            return CMainFrame::WindowProc(message, wParam, lParam);
        // The speed test's choice held back until a test lets it in.
        if (message == kSpeedTestChoice && holdChoice)
        {
            ++heldChoices;
            return 0;
        }
        if (onMessage)
            onMessage(message, false);
        const LRESULT nResult = CMainFrame::WindowProc(message, wParam, lParam);
        if (message == WM_DSLOGIN_SUCCESS)
            ++logins;
        if (message == kSpeedTestChoice)
            ++choicesHandled;
        if (message == kLoginSuccess)
            speedTestRunningAfterLogin.push_back(CSpeedTestManager::GetInstance().IsRunning());
        if (onMessage)
            onMessage(message, true);
        return nResult;
    }
    // Lets the held choice in now, handled at once.
    void ReleaseChoice()
    {
        holdChoice = false;
        if (heldChoices > 0)
            SendMessage(kSpeedTestChoice, 0, 0);
    }

    static constexpr UINT kSpeedTestChoice = 1912;
    static constexpr UINT kLoginSuccess = 2030;
    std::vector<int> states;
    int logins = 0;
    bool holdChoice = false;
    int heldChoices = 0;
    int choicesHandled = 0;
    std::vector<bool> speedTestRunningAfterLogin;
    // Called before (false) and after (true) the frame handles each message.
    std::function<void(UINT, bool)> onMessage;
};

// The login frame answered with its guest login, as a user pressing "游客登录" does; the web
// page inside it is tested on its own.
bool AnswerLoginFrameAsGuest(const pelvar::ModalRequest& request, INT_PTR& result)
{
    if (request.id != 103)
        return false;
    LoginAsGuest();
    result = IDCANCEL;
    return true;
}

class LoginSequenceTest : public coretest::ProgramFolderTest
{
protected:
    LoginSequenceTest() : m_market(1, 20261216) {}

    void SetUp() override
    {
        pelvar::EnsureGuiApplication();
        m_guestAnswerer = std::make_unique<pelvar::ScopedModalAnswerer>(AnswerLoginFrameAsGuest);
        m_login = std::make_unique<testkit::LoginService>(m_server);
        m_statics = std::make_unique<testkit::StaticDataService>(m_server, m_market);
        ASSERT_TRUE(m_server.Start());
        CSystemInfo& info = CSystemInfo::GetInstance();
        info.m_bUseProxy = 0;
        info.m_strLBAddress = "0.0.0.0";
        info.m_nLBPort = 1;
        info.m_nLBProtocol = 0;
        info.m_strDSAddress.Empty();
        info.m_nDSPort = 0;
        info.m_nGroupDate = info.m_nGroupTime = 0;
        info.m_nValueDate = 0;
        // The stores as at a first start, whatever an earlier case downloaded into them: every
        // static download is due.
        GetFHSPStore().Clear();
        GetGoodsJBMTable() = CGoodsJBMTable();
        SetGoodsTableDownloaded(FALSE);
        // No goods either: a table an earlier case downloaded is current, so the server answers
        // with nothing and the download, rightly, is not marked as made.
        DestroyGoodsTable();
        CDlgDownload::DeleteInstance();
        CUser::GetInstance().SetUser("", "", "");
        CUser::GetInstance().SetUser("", "", "");

        GetShellSeams().trade.startPlanMonitor = [this] { ++m_monitorStarts; };

        m_pFrame = new CObservedMainFrame;
        m_app.m_pMainWnd = m_pFrame;
        ASSERT_TRUE(m_pFrame->LoadFrame(128, WS_OVERLAPPEDWINDOW));
        // The lists the frame loaded are empty here: the test server is the one listed.
        CServerListManager::GetInstance().Clear();
        CServerListManager::GetInstance().AddServer(CServerListManager::KIND_BUILTIN, "本地",
                                                    "127.0.0.1", m_server.Port(), 0);
    }
    void TearDown() override
    {
        // Not the application's main window any more: destroying that one would end the loop.
        m_app.m_pMainWnd = nullptr;
        if (m_pFrame && ::IsWindow(m_pFrame->GetSafeHwnd()))
            m_pFrame->DestroyWindow(); // deletes the frame
        m_app.m_pMainWnd = nullptr;
        CDlgDownload::DeleteInstance();
        m_server.Stop();
        CServerListManager::GetInstance().Clear();
        GetShellSeams() = ShellSeams();
        SetGoodsTableDownloaded(FALSE);
        CSpeedTestManager::GetInstance().SetDeadAddress("");
    }

    // Packets the server received (cancels left out), optionally of one id.
    std::vector<testkit::QuotePacket> Requests(uint16_t id = 0) const
    {
        std::vector<testkit::QuotePacket> out;
        for (const testkit::QuotePacket& p : m_server.Received())
            if (!(p.flags & wqc::kHeadFlagCancel) && (id == 0 || p.packetId == id))
                out.push_back(p);
        return out;
    }
    size_t Count(uint16_t id) const { return Requests(id).size(); }
    // The static downloads in the order sent: 0 the goods table, else the 21420 type.
    std::vector<int> StaticOrder() const
    {
        std::vector<int> out;
        for (const testkit::QuotePacket& p : Requests())
            if (p.packetId == kLoginSeqGoods)
                out.push_back(0);
            else if (p.packetId == kLoginSeqStatic && !p.body.empty())
                out.push_back(static_cast<unsigned char>(p.body[0]));
        return out;
    }
    bool Pump(const std::function<bool()>& done, int ms = 10000)
    {
        return pelvar::PumpUntil(done, ms);
    }
    // Points the data-server settings at the test server, skipping the load balance.
    void UseServerAsDataServer()
    {
        CSystemInfo& info = CSystemInfo::GetInstance();
        info.m_strDSAddress = "127.0.0.1";
        info.m_nDSPort = m_server.Port();
    }
    bool LoggedIn() const { return m_pFrame->logins > 0; }

    std::unique_ptr<pelvar::ScopedModalAnswerer> m_guestAnswerer;
    testkit::Market m_market;
    testkit::QuoteServer m_server;
    std::unique_ptr<testkit::LoginService> m_login;
    std::unique_ptr<testkit::StaticDataService> m_statics;
    CWinApp m_app;
    CObservedMainFrame* m_pFrame = nullptr;
    int m_monitorStarts = 0;
};

TEST_F(LoginSequenceTest, GuestThroughLoadBalanceToDataServerDownloadsAndClock)
{
    m_pFrame->PostMessage(2028, 0, 0);
    ASSERT_TRUE(Pump([] { return CUser::GetInstance().GetUserName().Left(2) == "X_"; }));
    // No data server is known before the load-balance answer: nothing connects yet.
    Pump([] { return false; }, 100);
    EXPECT_EQ(m_server.AcceptedCount(), 0);

    // The first speed test one second after creation picks the listed server.
    m_clock.Advance(1000);
    ASSERT_TRUE(Pump([this] { return LoggedIn(); }));
    const CSystemInfo& info = CSystemInfo::GetInstance();
    const CString strConfig = GetConfigFilePath();
    EXPECT_EQ(GetPrivateProfileInt("L2LB", "Port", 0, strConfig), m_server.Port());
    EXPECT_EQ(info.m_strDSAddress, "127.0.0.1");
    EXPECT_EQ(GetPrivateProfileInt("L2DS", "Port", 0, strConfig), m_server.Port());

    ASSERT_EQ(Count(kLoginSeqLB), 1u);
    ASSERT_EQ(Count(kLoginSeqDS), 1u);
    const std::vector<testkit::LoginRecord> logins = m_login->Logins();
    ASSERT_EQ(logins.size(), 1u);
    EXPECT_EQ(logins[0].user.substr(0, 2), "X_");
    EXPECT_EQ(m_pFrame->GetReconnectCount(), 0);
    EXPECT_EQ(m_pFrame->GetViewStatus()->GetNetworkState(), WQC_STATE_CONNECTED);

    // The downloads: goods table first, then by the version pairs, one at a time.
    ASSERT_TRUE(Pump([] { return CDlgDownload::GetInstance()->GetCurrentPacketID() == 0; }, 20000));
    EXPECT_EQ(StaticOrder(), (std::vector<int>{0, 1, 2, 5, 12, 15}));
    EXPECT_TRUE(IsGoodsTableDownloaded());
    EXPECT_FALSE(CDlgDownload::GetInstance()->IsShown()) << "hidden once the queue ran empty";

    // Login before the first clock and one update check; the clock again every 5 s.
    const std::vector<testkit::QuotePacket> all = Requests();
    size_t nLoginAt = 0, nClockAt = 0;
    for (size_t i = 0; i < all.size(); ++i)
    {
        if (all[i].packetId == kLoginSeqDS && nLoginAt == 0)
            nLoginAt = i + 1;
        if (all[i].packetId == kLoginSeqClock && nClockAt == 0)
            nClockAt = i + 1;
    }
    EXPECT_LT(nLoginAt, nClockAt);
    ASSERT_TRUE(Pump([this] { return Count(kLoginSeqUpdate) == 1; }));
    const size_t nClocks = Count(kLoginSeqClock);
    m_clock.Advance(5000);
    EXPECT_TRUE(Pump([&] { return Count(kLoginSeqClock) == nClocks + 1; }));
    m_clock.Advance(4000);
    Pump([] { return false; }, 100);
    EXPECT_EQ(Count(kLoginSeqClock), nClocks + 1) << "not before the next 5 s";
    EXPECT_EQ(Count(kLoginSeqUpdate), 1u);
    EXPECT_EQ(Count(kLoginSeqLB), 1u);
}

TEST_F(LoginSequenceTest, BothConnectionsGoThroughTheConfiguredProxy)
{
    testkit::TinyProxy proxy;
    proxy.RequireCredentials("pxuser", "pxpass");
    ASSERT_TRUE(proxy.Start());
    CSystemInfo& info = CSystemInfo::GetInstance();
    info.m_bUseProxy = 1;
    info.m_nProxyType = WQC_PROXY_SOCKS5_AUTH;
    info.m_strProxyAddress = "127.0.0.1";
    info.m_nProxyPort = proxy.Port();
    info.m_strProxyName = "pxuser";
    info.m_strProxyPassword = "pxpass";

    m_pFrame->PostMessage(2028, 0, 0);
    ASSERT_TRUE(Pump([] { return !CUser::GetInstance().GetUserName().IsEmpty(); }));
    m_clock.Advance(1000);
    const bool bLoggedIn = Pump([this] { return LoggedIn(); });
    info.m_bUseProxy = 0;
    ASSERT_TRUE(bLoggedIn);
    const std::string strThrough = "socks5 127.0.0.1:" + std::to_string(m_server.Port());
    const std::vector<std::string> log = proxy.Log();
    EXPECT_EQ(std::count(log.begin(), log.end(), strThrough), 3)
        << "speed test, load balance and data server";
    proxy.Stop();
}

TEST_F(LoginSequenceTest, ANewUserSwitchesAlarmsAndCaptionAndTheSameGuestAgainChangesNothing)
{
    std::vector<std::string> calls;
    ShellSeams& seams = GetShellSeams();
    seams.watchlist.setGoodsAlarmActive = [&](BOOL bActive)
    { calls.push_back(bActive ? "alarms on" : "alarms off"); };
    seams.trade.resetPlanMonitor = [&] { calls.push_back("plans reset"); };
    seams.watchlist.reloadSyncedUserData = [&](BOOL bChanged)
    { calls.push_back(bChanged ? "user data, new user" : "user data"); };
    CUser::GetInstance().SetUser("dave", "token-d", "");
    // The chart's position line of the user before.
    CNewCWXManager& positionLine = *CNewCWXManager::GetInstance();
    positionLine.UpdatePosition(40, 30, 0);
    auto lineState = [&]
    {
        return std::vector<int>{positionLine.m_nValue, positionLine.m_nPrevValue,
                                positionLine.m_nRising};
    };

    m_pFrame->SendMessage(2028, 1, 0); // log out to the guest
    EXPECT_EQ(CUser::GetInstance().GetToken(), "");
    ASSERT_TRUE(Pump([&] { return calls.size() == 3; }));
    EXPECT_EQ(calls,
              (std::vector<std::string>{"alarms off", "plans reset", "user data, new user"}));
    // The new login starts the position line again.
    EXPECT_EQ(lineState(), (std::vector<int>{-1, -1, 1}));
    // The caption shows the login button for the guest.
    EXPECT_FALSE(CViewCaption::IsNamedUserLoggedIn());
    // The same guest once more: nothing after the dialog.
    positionLine.UpdatePosition(40, 30, 0);
    m_pFrame->SendMessage(2028, 0, 0);
    Pump([] { return false; }, 100);
    EXPECT_EQ(calls.size(), 3u);
    EXPECT_EQ(lineState(), (std::vector<int>{40, 30, 0}));
    positionLine.Reset();
}

TEST_F(LoginSequenceTest, TheFirstDataServerLoginOfTheRunStartsTheUsageUploader)
{
    // The uploader as "Tallyr" of the program folder (a copy: it looks for "ua.ini" beside its
    // resolved path).
    std::filesystem::copy_file(PELVAR_TALLYR, AppFile("Tallyr"));
    testsupport::WriteFileBytes(AppFile("ua.ini"), "[UA]\nFilterURL=\n");
    ResetUsageStatisticsForTest();
    ua::CUAClient& client = ua::CUAClient::GetInstance();
    ASSERT_FALSE(client.IsStarted());
    UseServerAsDataServer();
    CUser::GetInstance().SetUser("erin", "token-e", "");
    m_pFrame->PostMessage(2030, 0, 0);
    ASSERT_TRUE(Pump([this] { return LoggedIn(); }));
    EXPECT_TRUE(client.IsStarted());
    EXPECT_NE(client.GetUploaderWindow(), nullptr);
    const DWORD dwProcess = client.GetProcessId();

    // A dropped link logs in again: the uploader of the run goes on, none other starts.
    m_server.DropConnections();
    ASSERT_TRUE(Pump([this] { return m_pFrame->logins == 2; }));
    EXPECT_TRUE(client.IsStarted());
    EXPECT_EQ(client.GetProcessId(), dwProcess);
    client.Stop();
    ResetUsageStatisticsForTest();
}

TEST_F(LoginSequenceTest, EqualDividendVersionsAndAKnownGoodsTableQueueNeither)
{
    testkit::LoginServerConfig config = m_login->Config();
    config.versions[0] = static_cast<int32_t>(GetFHSPStore().m_dwVersion1);
    config.versions[1] = static_cast<int32_t>(GetFHSPStore().m_dwVersion2);
    // The fundamentals are queued: their pair differs from the store's.
    config.versions[2] = static_cast<int32_t>(GetGoodsJBMTable().m_dwVersion1) + 1;
    m_login->SetConfig(config);
    // As after a first login in this run.
    SetGoodsTableDownloaded(TRUE);
    UseServerAsDataServer();
    CUser::GetInstance().SetUser("alice", "token-a", "");
    m_pFrame->PostMessage(2030, 0, 0);
    ASSERT_TRUE(Pump([this] { return LoggedIn(); }));
    ASSERT_TRUE(Pump([] { return CDlgDownload::GetInstance()->GetCurrentPacketID() == 0; }, 20000));
    EXPECT_EQ(StaticOrder(), (std::vector<int>{2, 5, 12, 15}));
    // 3035 at once instead of the dividends (each completed 21420 download posts it too).
    EXPECT_GE(m_monitorStarts, 1);
}

TEST_F(LoginSequenceTest, RefusedLoginMakesTheUserTheGuestAndOffersTheDialogAgain)
{
    testkit::LoginServerConfig config = m_login->Config();
    config.loginResult = 1;
    config.loginMessage = "expired";
    m_login->SetConfig(config);
    UseServerAsDataServer();
    CUser::GetInstance().SetUser("alice", "secret-token", "");

    std::vector<std::string> boxes;
    int nDialogs = 0;
    pelvar::ScopedModalAnswerer answerer(
        [&](const pelvar::ModalRequest& request, INT_PTR& result)
        {
            if (request.id == 103)
            {
                ++nDialogs;
                return AnswerLoginFrameAsGuest(request, result);
            }
            boxes.push_back(DlgText(request.hwnd));
            config.loginResult = 0;
            m_login->SetConfig(config);
            result = IDOK;
            return true;
        });
    m_pFrame->PostMessage(2030, 0, 0);
    ASSERT_TRUE(Pump([&] { return LoggedIn() && nDialogs == 1; }));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "认证失败或认证已经过期，请重新登录。");
    EXPECT_EQ(CUser::GetInstance().GetUserName().Left(2), "X_");
    const std::vector<testkit::LoginRecord> logins = m_login->Logins();
    ASSERT_EQ(logins.size(), 2u);
    EXPECT_EQ(logins[0].user, "alice");
    EXPECT_EQ(logins[1].user.substr(0, 2), "X_");
    EXPECT_TRUE(logins[1].token.empty());
}

TEST_F(LoginSequenceTest, KickOutShowsTheNoticeAndCancelsEveryModalDialog)
{
    UseServerAsDataServer();
    CUser::GetInstance().SetUser("bob", "token-b", "");
    m_pFrame->PostMessage(2030, 0, 0);
    ASSERT_TRUE(Pump([this] { return LoggedIn(); }));

    std::vector<std::string> boxes;
    pelvar::ScopedModalAnswerer answerer(
        [&](const pelvar::ModalRequest& request, INT_PTR& result)
        {
            if (request.id == IDD_DLG_WARNING)
            {
                // While this dialog is open the account logs in elsewhere.
                m_server.KickOut(2);
                return false;
            }
            if (request.id == 103)
                return AnswerLoginFrameAsGuest(request, result);
            boxes.push_back(DlgText(request.hwnd));
            result = IDOK;
            return true;
        });
    CDlgWarning warning(m_pFrame);
    warning.SetText("等待");
    EXPECT_EQ(warning.DoModal(), IDCANCEL);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "您已经在另一台计算机登录了OrvantaMarlune手，请重新登录！");
    EXPECT_TRUE(Pump([] { return CUser::GetInstance().GetUserName().Left(2) == "X_"; }));
    // The guest logs in again.
    EXPECT_TRUE(Pump([this] { return m_login->Logins().size() == 2; }));
}

TEST_F(LoginSequenceTest, OnlyALoginElsewhereShowsTheKickOutNotice)
{
    UseServerAsDataServer();
    CUser::GetInstance().SetUser("bob", "token-b", "");
    m_pFrame->PostMessage(2030, 0, 0);
    ASSERT_TRUE(Pump([this] { return LoggedIn(); }));

    std::vector<std::string> boxes;
    pelvar::ScopedModalAnswerer answerer(
        [&](const pelvar::ModalRequest& request, INT_PTR& result)
        {
            if (request.id == 103)
                return AnswerLoginFrameAsGuest(request, result);
            boxes.push_back(DlgText(request.hwnd));
            result = IDOK;
            return true;
        });
    // The reason is the low byte of the message's wParam; the server sends it as one byte.
    struct Case
    {
        WPARAM wParam;
        bool bFromServer;
        bool bNotice;
    };
    const Case cases[] = {{1, true, false},       {3, true, false},      {0, false, false},
                          {0x0203, false, false}, {0x0302, false, true}, {2, true, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << "reason " << c.wParam);
        CUser::GetInstance().SetUser("bob", "token-b", "");
        boxes.clear();
        const size_t nLogins = m_login->Logins().size();
        if (c.bFromServer)
            m_server.KickOut(static_cast<uint8_t>(c.wParam));
        else
            m_pFrame->PostMessage(42767, c.wParam, 0);
        // Whatever the reason, the user becomes the guest, who logs in again.
        EXPECT_TRUE(Pump([] { return CUser::GetInstance().GetUserName().Left(2) == "X_"; }));
        EXPECT_TRUE(Pump([&] { return m_login->Logins().size() > nLogins; }));
        if (c.bNotice)
        {
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0], "您已经在另一台计算机登录了OrvantaMarlune手，请重新登录！");
        }
        else
        {
            EXPECT_TRUE(boxes.empty()) << boxes.front();
        }
    }
}

TEST_F(LoginSequenceTest, ALoadBalanceServerThatDropsTheLoginIsMarkedDead)
{
    // The load balance closes the link instead of answering the first login.
    testkit::HostileReplies hostile;
    hostile.packetId = kLoginSeqLB;
    hostile.kind = testkit::Hostile::Drop;
    m_server.SetHostile(hostile);
    m_pFrame->PostMessage(2028, 0, 0);
    ASSERT_TRUE(Pump([] { return CUser::GetInstance().GetUserName().Left(2) == "X_"; }));
    m_clock.Advance(1000);
    ASSERT_TRUE(Pump([] { return !CSpeedTestManager::GetInstance().GetDeadAddress().IsEmpty(); }));
    EXPECT_EQ(CSpeedTestManager::GetInstance().GetDeadAddress(), "127.0.0.1");
    EXPECT_EQ(m_server.HostileCount(), 1);
    EXPECT_FALSE(LoggedIn());

    // A second later the servers are measured again; the dead one is the only one that
    // answers, so it is tried once more, and answers this time.
    m_clock.Advance(1000);
    EXPECT_TRUE(Pump([this] { return LoggedIn(); }));
    EXPECT_EQ(Count(kLoginSeqLB), 2u);
}

TEST_F(LoginSequenceTest, LostDataServerIsReconnectedTwiceThenTheServersAreMeasuredAgain)
{
    UseServerAsDataServer();
    CUser::GetInstance().SetUser("carol", "token-c", "");
    m_pFrame->PostMessage(2030, 0, 0);
    ASSERT_TRUE(Pump([this] { return LoggedIn(); }));

    // A dropped link comes back at once: the next login resets the count.
    m_server.DropConnections();
    ASSERT_TRUE(Pump([this] { return m_login->Logins().size() == 2; }));
    ASSERT_TRUE(Pump([this] { return m_pFrame->logins == 2; }));
    EXPECT_EQ(m_pFrame->GetReconnectCount(), 0);

    // The server gone: two reconnects to the same data server, then a speed test.
    const uint16_t nPort = m_server.Port();
    m_pFrame->states.clear();
    m_server.Stop();
    auto connects = [this]
    { return std::count(m_pFrame->states.begin(), m_pFrame->states.end(), WQC_STATE_CONNECTING); };
    ASSERT_TRUE(Pump([&] { return connects() == 2 && m_pFrame->GetReconnectCount() == 0; }));
    Pump([] { return false; }, 200);
    EXPECT_EQ(connects(), 2) << "no third reconnect";
    EXPECT_EQ(Count(kLoginSeqLB), 0u);
    // The speed test a second later finds the server of the list, which is back by then.
    ASSERT_TRUE(m_server.Start(nPort));
    m_clock.Advance(1000);
    EXPECT_TRUE(Pump([this] { return Count(kLoginSeqLB) == 1; }));
    EXPECT_TRUE(Pump([this] { return m_pFrame->logins == 3; }));
}

// The speed test's choice of a load-balance server (1912) may come at any point of a login that
// started from the data server of the last run: it reconnects through the load balance, and
// whatever the order, the user ends logged in on a data server.
struct ChoicePoint
{
    const char* name;
    UINT message; // let in when the frame handles this message (0: in the login dialog)
    bool bAfter;  // after rather than before the frame's own handling
};

class HeldSpeedTestChoiceTest : public LoginSequenceTest,
                                public ::testing::WithParamInterface<ChoicePoint>
{
};

TEST_P(HeldSpeedTestChoiceTest, EndsLoggedInOnTheDataServer)
{
    const ChoicePoint& point = GetParam();
    UseServerAsDataServer(); // the data server of the last run
    m_pFrame->holdChoice = true;
    // The first speed test, one second after creation, picks the listed server.
    m_clock.Advance(1000);
    ASSERT_TRUE(Pump([this] { return m_pFrame->heldChoices == 1; }));

    bool bLetIn = false;
    m_pFrame->onMessage = [&](UINT message, bool bAfter)
    {
        if (!bLetIn && point.message != 0 && message == point.message && bAfter == point.bAfter)
        {
            bLetIn = true;
            m_pFrame->ReleaseChoice();
        }
    };
    std::unique_ptr<pelvar::ScopedModalAnswerer> dialogAnswerer;
    if (point.message == 0)
        dialogAnswerer = std::make_unique<pelvar::ScopedModalAnswerer>(
            [&](const pelvar::ModalRequest& request, INT_PTR& result)
            {
                if (request.id != 103)
                    return false;
                // The choice and the load-balance answer come while the dialog is open.
                bLetIn = true;
                m_pFrame->ReleaseChoice();
                EXPECT_TRUE(Pump(
                    [this] {
                        return GetPrivateProfileInt("L2DS", "Port", 0, GetConfigFilePath()) ==
                               m_server.Port();
                    }))
                    << "the load-balance answer named the data server";
                EXPECT_TRUE(CUser::GetInstance().GetUserName().IsEmpty());
                return AnswerLoginFrameAsGuest(request, result);
            });
    m_pFrame->PostMessage(2028, 0, 0);
    ASSERT_TRUE(Pump([&] { return bLetIn && m_pFrame->choicesHandled == 1; }));
    // A login on a link opened after the choice.
    const int nLoginsAtChoice = m_pFrame->logins;
    EXPECT_TRUE(Pump([&] { return m_pFrame->logins > nLoginsAtChoice; }))
        << "stuck: data-server link state " << m_pFrame->GetDSNetwork()->GetState()
        << ", load-balance link " << (m_pFrame->GetLBNetwork() ? "open" : "none");
    EXPECT_EQ(m_pFrame->GetDSNetwork()->GetState(), WQC_STATE_CONNECTED);
    EXPECT_EQ(m_pFrame->GetViewStatus()->GetNetworkState(), WQC_STATE_CONNECTED);
    // One load-balance login at most (the data server's login may release it before it is sent).
    EXPECT_LE(Count(kLoginSeqLB), 1u);
    EXPECT_EQ(m_pFrame->GetLBNetwork(), nullptr) << "released once the data-server login went";
    m_pFrame->onMessage = nullptr;
}

INSTANTIATE_TEST_SUITE_P(
    Points, HeldSpeedTestChoiceTest,
    ::testing::Values(ChoicePoint{"InTheLoginDialog", 0, false},
                      ChoicePoint{"BeforeTheLoginIsHandled", 2030, false},
                      ChoicePoint{"WhileTheDataServerConnects", 2030, true},
                      ChoicePoint{"ConnectedBeforeItsLoginIsSent", 2025, false},
                      ChoicePoint{"AfterTheLoginIsSent", 2025, true},
                      ChoicePoint{"AfterTheLoginSucceeded", WM_DSLOGIN_SUCCESS, true}),
    [](const ::testing::TestParamInfo<ChoicePoint>& info) { return info.param.name; });

TEST_F(LoginSequenceTest, ALoginBeforeAnyDataServerIsKnownLeavesTheSpeedTestRunning)
{
    // The speed test's answer comes slowly: the login is handled while it is still on its way.
    testkit::HostileReplies slow;
    slow.packetId = 30201;
    slow.kind = testkit::Hostile::Trickle;
    slow.trickleMs = 150;
    m_server.SetHostile(slow);
    m_clock.Advance(1000);
    ASSERT_TRUE(Pump([this] { return Count(30201) == 1; }));
    bool bRunningBefore = false;
    m_pFrame->onMessage = [&](UINT message, bool bAfter)
    {
        if (message == 2030 && !bAfter)
            bRunningBefore = CSpeedTestManager::GetInstance().IsRunning();
    };
    m_pFrame->SendMessage(2028, 1, 0); // a guest
    ASSERT_TRUE(Pump([this] { return !m_pFrame->speedTestRunningAfterLogin.empty(); }));
    m_pFrame->onMessage = nullptr;
    if (!bRunningBefore)
        GTEST_SKIP() << "the answer came before the login on this machine";
    EXPECT_TRUE(m_pFrame->speedTestRunningAfterLogin[0]) << "stopped with no data server known";
    EXPECT_TRUE(Pump([this] { return LoggedIn(); }));
    EXPECT_EQ(Count(kLoginSeqLB), 1u);
}

TEST_F(LoginSequenceTest, ADataServerLinkClosedWithNothingUnderWayIsOpenedAgain)
{
    UseServerAsDataServer();
    CUser::GetInstance().SetUser("dave", "token-d", "");
    // No speed test at start-up here: it would find the server again by itself.
    m_pFrame->KillTimer(CMainFrame::TIMER_ID_RETESTSPEED);
    // Closed while it connects, by something that opens nothing after it.
    m_pFrame->onMessage = [this](UINT message, bool bAfter)
    {
        if (message == 2030 && bAfter)
            m_pFrame->GetDSNetwork()->Close();
    };
    m_pFrame->PostMessage(2030, 0, 0);
    ASSERT_TRUE(Pump([this] { return m_pFrame->GetDSNetwork() != nullptr; }));
    m_pFrame->onMessage = nullptr;
    Pump([] { return false; }, 100);
    ASSERT_EQ(m_pFrame->GetDSNetwork()->GetState(), WQC_STATE_IDLE);
    EXPECT_FALSE(LoggedIn());
    // The 15-second check opens it again.
    m_clock.Advance(15000);
    EXPECT_TRUE(Pump([this] { return LoggedIn(); }));
}

// The status row of a program folder that has its layout, over a login to the test server
// that also answers the value data.
class LoginStatusRowTest : public LoginSequenceTest
{
protected:
    void SetUp() override
    {
        testsupport::WriteFileBytes(
            AppFile("Config/ViewStatus.xml"),
            "<status><params index_width=\"180\"/>"
            "<blockindex><id>1</id><margins>4,12,4,12</margins></blockindex>"
            "<blockindex><id>1399001</id><margins>4,12,4,12</margins></blockindex>"
            "</status>");
        // The skin the build drew, so that the row's picture shows what a user sees.
        m_skin.Select(PELVAR_PROGRAM_DIR "Skin/", "blue");
        LoadSkinColors();
        LoadSkinFonts();
        LoginSequenceTest::SetUp();
    }
    void TearDown() override
    {
        LoginSequenceTest::TearDown();
        m_skin.Restore();
        LoadSkinColors();
        LoadSkinFonts();
    }

    testsupport::ProgramSkin m_skin;
};

TEST_F(LoginStatusRowTest, NetworkTurnsNormalAndTheIndicesShowLiveValuesAfterLogin)
{
    testkit::QuoteListService quotes(m_server, m_market);
    m_pFrame->ShowWindow(SW_SHOW); // blocks draw only while shown
    CViewStatus* pStatus = m_pFrame->GetViewStatus();
    ASSERT_NE(pStatus, nullptr);
    ASSERT_EQ(pStatus->GetIndexBlocks().size(), 2u);
    EXPECT_EQ(pStatus->GetNetworkState(), 1);
    UseServerAsDataServer();
    CUser::GetInstance().SetUser("alice", "token-a", "");
    m_pFrame->PostMessage(2030, 0, 0);
    ASSERT_TRUE(Pump([this] { return LoggedIn(); }));
    EXPECT_EQ(pStatus->GetNetworkState(), 3);
    // The blocks asked for their indices after the login, and the answer fills the goods.
    ASSERT_TRUE(Pump(
        []
        {
            return GetGoodsTable()->GetGoods(1, FALSE) &&
                   GetGoodsTable()->GetGoods(1, FALSE)->m_nLast != 0;
        },
        20000));
    EXPECT_GE(Count(testkit::QuoteListService::kValuePacket), 1u);
    CBlockIndex* pBlock = pStatus->GetIndexBlocks()[0];
    pelvar::StartDrawRecording(pBlock->GetSafeHwnd());
    pBlock->Invalidate(FALSE);
    pBlock->UpdateWindow();
    std::vector<std::string> texts;
    for (const pelvar::DrawCall& c : pelvar::TakeDrawRecording(pBlock->GetSafeHwnd()))
        if (c.op == "DrawText")
            texts.push_back(c.text);
    pelvar::StopDrawRecording(pBlock->GetSafeHwnd());
    ASSERT_EQ(texts.size(), 4u);
    EXPECT_FALSE(texts[0].empty());
    EXPECT_NE(texts[1], "---");
    pStatus->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    ASSERT_TRUE(pelvar::SaveWindowPng(pStatus->GetSafeHwnd(),
                                      testsupport::ScreenshotPath("status-after-login.png")));

    // The connection lost: the abnormal icon again.
    m_server.DropConnections();
    ASSERT_TRUE(Pump([pStatus] { return pStatus->GetNetworkState() != 3; }));
}

} // namespace
