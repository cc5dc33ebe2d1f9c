/*
 * Tests the speed test, the load-balance login and the data-server login, both with answer bodies
 * built by hand and passed to Feed and with real exchanges against a test server. The requests
 * leave their results in shared places: the CSystemInfo and CServerListManager singletons, the
 * settings file and messages to the main frame. The tests read those places back, so the fixture
 * resets the singletons' values before each test that uses it. The last test repeats the logins in
 * a child process with the log text captured, and reports through its exit code.
 */
#include "core/base/AppPath.h"
#include "core/base/Debugger.h"
#include "core/net/LoginData.h"
#include "core/wire/PacketIds.h"
#include "core/net/ServerListManager.h"
#include "core/base/SystemInfo.h"
#include "core/base/User.h"
#include "platform/win/kernel/DebugOutput.h"
#include "platform/win/kernel/Profile.h"
#include "platform/wqc/WqcLog.h"
#include "tests/core/CoreTestSupport.h"
#include "tests/core/RequestTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>

using requesttest::FrameMessage;
using testkit::BodyWriter;

namespace
{

class LoginDataTest : public coretest::ProgramFolderTest
{
protected:
    void SetUp() override
    {
        // Starting values that an answer must visibly change or keep: port 7709 has to survive a
        // refusal, and the value date 20261215 is one day before the 20261216 that a successful
        // login brings.
        info.m_strDSAddress = "10.0.0.1";
        info.m_nDSPort = 7709;
        info.m_nDSProtocol = 0;
        info.m_nLBProtocol = 1;
        info.m_nValueDate = 20261215;
        info.m_nValueTime = 150000;
        info.m_nLoginDate = info.m_nLoginTime = 0;
        info.m_nFhspDate = info.m_nFhspTime = info.m_nJbmDate = info.m_nJbmTime = 0;
        info.m_nGroupSvrDate = info.m_nGroupSvrTime = info.m_nSpareDate = info.m_nSpareTime = 0;
        CServerListManager::GetInstance().Clear();
        frame.Clear();
    }
    void TearDown() override { CServerListManager::GetInstance().Clear(); }

    // The data server as the settings file holds it.
    std::string SavedDSAddress() const
    {
        char sz[256] = {};
        GetPrivateProfileString("L2DS", "Address", "", sz, sizeof(sz), GetConfigFilePath());
        return sz;
    }
    int SavedDSInt(const char* key) const
    {
        return static_cast<int>(GetPrivateProfileInt("L2DS", key, -1, GetConfigFilePath()));
    }

    // Gives names and addresses in the manager's own order, so one comparison checks content and
    // order together. The pointers are only read here, not deleted.
    static std::vector<std::pair<CString, CString>> Servers()
    {
        std::vector<ServerIPAddress*> all;
        CServerListManager::GetInstance().GetAllServers(all);
        std::vector<std::pair<CString, CString>> out;
        for (ServerIPAddress* p : all)
            out.emplace_back(p->m_strName, p->m_strAddress);
        return out;
    }

    CSystemInfo& info = CSystemInfo::GetInstance();
    requesttest::MainFrameRecorder frame;
};

// A load-balance answer: result, the data server when result is 1, then the optional list.
std::string LBAnswer(int result, const std::string& address = "", int port = 0)
{
    BodyWriter w;
    w.U8(static_cast<uint8_t>(result));
    if (result == 1)
        w.String(address).I16(static_cast<int16_t>(port));
    return w.Data();
}

// Appends a 16-bit count and, for each server, name, address and a 16-bit number. The stored
// entries are expected with port 80, so the 99 written here shows that this number does not become
// the port.
std::string WithServers(std::string body,
                        const std::vector<std::pair<std::string, std::string>>& servers)
{
    BodyWriter w;
    w.Bytes(body).I16(static_cast<int16_t>(servers.size()));
    for (const auto& [name, address] : servers)
        w.String(name).String(address).I16(99);
    return w.Data();
}

std::string LoginAnswer(int date, int time)
{
    BodyWriter w;
    w.U8(0).String("ok").I32(date).I32(time);
    // Eight different numbers, so that a pair stored in the wrong field, or a date swapped with
    // its time, is noticed. They are expected in the order Fhsp, Jbm, GroupSvr, Spare.
    for (int v : {20261201, 150001, 20261202, 150002, 20261203, 150003, 20261204, 150004})
        w.I32(v);
    return w.Data();
}

} // namespace

// Speed test -------------------------------------------------------------------------------

TEST(SpeedTestData, ReadsBothFiguresOrNothing)
{
    CDS_L2LBTestSpeedData full;
    EXPECT_EQ(5, requesttest::Feed(full, BodyWriter().I32(200).I32(50).Data()));
    EXPECT_EQ(200, full.m_nCapacity);
    EXPECT_EQ(50, full.m_nLoad);

    // Cut inside the second figure: nothing is taken, the request ends undecoded.
    CDS_L2LBTestSpeedData cut;
    cut.SetStatus(2);
    // Six bytes instead of eight: the first figure is whole, but it may not be stored without the
    // second, and no exception may escape.
    EXPECT_NO_THROW(requesttest::Feed(cut, BodyWriter().I32(200).I16(1).Data()));
    EXPECT_EQ(3, cut.GetStatus());
    EXPECT_EQ(0, cut.m_nCapacity);
    EXPECT_EQ(0, cut.m_nLoad);
}

TEST(SpeedTestData, AgainstTheServer)
{
    requesttest::ServerLink link;
    ASSERT_TRUE(link.Connected());
    link.Configure(
        [](testkit::LoginServerConfig& c)
        {
            c.speedCapacity = 300;
            c.speedLoad = 7;
        });
    auto* request = new CDS_L2LBTestSpeedData;
    request->AddRef();
    ASSERT_TRUE(link.Exchange(request));
    EXPECT_EQ(5, request->GetStatus());
    EXPECT_EQ(300, request->m_nCapacity);
    EXPECT_EQ(7, request->m_nLoad);
    request->Release();
    EXPECT_EQ(std::vector<std::string>{""}, link.Bodies(PACKET_L2LBTESTSPEED));
}

// Load-balance login -----------------------------------------------------------------------

TEST_F(LoginDataTest, LoadBalanceAnswerStoresAndSavesTheDataServer)
{
    CDS_L2LBLoginData login;
    const std::string body =
        WithServers(LBAnswer(1, "192.168.7.8", 7710),
                    {{"  Shanghai 1 ", "sh1.example.net"}, {"Shenzhen", "10.9.8.7"}});
    EXPECT_EQ(5, requesttest::Feed(login, body));
    EXPECT_EQ(CString("192.168.7.8"), login.m_strDSAddress);
    EXPECT_EQ(7710, login.m_nDSPort);
    EXPECT_EQ(CString("192.168.7.8"), info.m_strDSAddress);
    EXPECT_EQ(7710, info.m_nDSPort);
    EXPECT_EQ(1, info.m_nDSProtocol) << "the load-balance protocol";
    EXPECT_EQ("192.168.7.8", SavedDSAddress());
    EXPECT_EQ(7710, SavedDSInt("Port"));
    EXPECT_EQ(1, SavedDSInt("Protocol"));

    // Newest first, names without their blanks, port 80 and the load-balance protocol.
    using Pair = std::pair<CString, CString>;
    EXPECT_EQ((std::vector<Pair>{{"Shenzhen", "10.9.8.7"}, {"Shanghai 1", "sh1.example.net"}}),
              Servers());
    std::vector<ServerIPAddress*> all;
    CServerListManager::GetInstance().GetAllServers(all);
    for (ServerIPAddress* p : all)
    {
        EXPECT_EQ(80, p->m_nPort);
        EXPECT_EQ(1, p->m_nProtocol);
        EXPECT_EQ(0, p->m_nKind);
    }

    // Announced again under other blanks and case: the same entry is updated.
    CDS_L2LBLoginData again;
    // Only the address changes: Shanghai 1 keeps its place and first spelling. Shenzhen is missing
    // from this answer and still stays, so a list adds to the known servers and does not replace
    // them.
    EXPECT_EQ(5, requesttest::Feed(again, WithServers(LBAnswer(1, "192.168.7.8", 7710),
                                                      {{"shanghai 1", "sh2.example.net"}})));
    EXPECT_EQ((std::vector<Pair>{{"Shenzhen", "10.9.8.7"}, {"Shanghai 1", "sh2.example.net"}}),
              Servers());
    EXPECT_TRUE(frame.Messages().empty());
}

TEST_F(LoginDataTest, LoadBalanceAnswerWithoutListOrWithRefusal)
{
    // Ends after the address and port: no list, done.
    CDS_L2LBLoginData plain;
    EXPECT_EQ(5, requesttest::Feed(plain, LBAnswer(1, "10.1.1.1", 80)));
    EXPECT_EQ(CString("10.1.1.1"), info.m_strDSAddress);
    EXPECT_TRUE(Servers().empty());

    // Refused: the stored data server stays, the list is still taken.
    info.m_strDSAddress = "10.0.0.1";
    info.m_nDSPort = 7709;
    CDS_L2LBLoginData refused;
    EXPECT_EQ(5, requesttest::Feed(refused, WithServers(LBAnswer(0), {{"Beijing", "10.2.2.2"}})));
    EXPECT_EQ(CString("10.0.0.1"), info.m_strDSAddress);
    EXPECT_EQ(7709, info.m_nDSPort);
    EXPECT_TRUE(refused.m_strDSAddress.IsEmpty());
    EXPECT_EQ(1u, Servers().size());

    // A port above 32767 travels as a negative 16-bit number and is still that port.
    CDS_L2LBLoginData high;
    // 65000 is written as the 16-bit number -536; read as unsigned, the same bits give 65000
    // again.
    EXPECT_EQ(5, requesttest::Feed(high, LBAnswer(1, "10.3.3.3", 65000)));
    EXPECT_EQ(65000, info.m_nDSPort);
}

TEST_F(LoginDataTest, UnusableDataServersAreNotStored)
{
    // Each row is bad in one field and usable in the other, so a failing row points to one rule:
    // port 0 comes with a good address, the 300 letters with a good port.
    const std::pair<std::string, int> bad[] = {
        {"", 7709},      {"10.1.1.1", 0},  {"evil host", 80},        {"a;b", 80},
        {"-option", 80}, {"\x01\x02", 80}, {"\xD6\xD0\xCE\xC4", 80}, {std::string(300, 'a'), 80},
    };
    for (const auto& [address, port] : bad)
    {
        SCOPED_TRACE(address);
        CDS_L2LBLoginData login;
        // An unusable data server is not a damaged answer: the request ends with 5 as usual and
        // only the server is ignored.
        EXPECT_EQ(5, requesttest::Feed(login, LBAnswer(1, address, port)));
        EXPECT_EQ(CString("10.0.0.1"), info.m_strDSAddress);
        EXPECT_EQ(7709, info.m_nDSPort);
        EXPECT_TRUE(login.m_strDSAddress.IsEmpty());
    }
    EXPECT_EQ("", SavedDSAddress()) << "nothing was saved";

    for (const char* good : {"10.1.2.3", "quote-1.example.com", "::1", "fe80::1"})
        EXPECT_TRUE(IsValidServerAddress(good)) << good;
}

TEST_F(LoginDataTest, DamagedServerListsAddNothing)
{
    // A count far beyond what the answer holds.
    {
        BodyWriter w;
        // The count -1 is 65535 when read as unsigned, while the body holds one entry. Even that
        // entry is not taken, yet the request ends with 5.
        w.Bytes(LBAnswer(1, "10.4.4.4", 81)).I16(-1).String("A").String("10.5.5.5").I16(0);
        CDS_L2LBLoginData login;
        EXPECT_EQ(5, requesttest::Feed(login, w.Data()));
        EXPECT_TRUE(Servers().empty());
        EXPECT_EQ(CString("10.4.4.4"), info.m_strDSAddress) << "the data server was whole";
    }
    // Cut inside the third entry: the two before it are not taken either.
    {
        std::string body = WithServers(LBAnswer(1, "10.6.6.6", 82),
                                       {{"A", "10.7.7.1"}, {"B", "10.7.7.2"}, {"C", "10.7.7.3"}});
        // Removes the last 16-bit number and one byte of the address field before it. Entries
        // therefore have to be held back until the whole list has been read.
        body.resize(body.size() - 3);
        CDS_L2LBLoginData login;
        EXPECT_NO_THROW(requesttest::Feed(login, body));
        EXPECT_EQ(3, login.GetStatus());
        EXPECT_TRUE(Servers().empty());
        EXPECT_EQ(CString("10.6.6.6"), info.m_strDSAddress);
    }
    // Cut inside the data server: nothing at all.
    {
        std::string body = LBAnswer(1, "10.8.8.8", 83);
        // Leaves half of the 16-bit port. The address before it is whole but may not be stored
        // alone, so info still holds the one from the block above.
        body.resize(body.size() - 1);
        CDS_L2LBLoginData login;
        EXPECT_NO_THROW(requesttest::Feed(login, body));
        EXPECT_EQ(3, login.GetStatus());
        EXPECT_EQ(CString("10.6.6.6"), info.m_strDSAddress);
    }
    // Single unusable entries are skipped, the others kept.
    {
        CDS_L2LBLoginData login;
        // The bad entries are complete, so the reader still knows where the next one starts and
        // can skip just them. The blocks above added no server, so Good is the whole list.
        EXPECT_EQ(5, requesttest::Feed(login, WithServers(LBAnswer(0), {{"   ", "10.9.9.1"},
                                                                        {"Bad", "x y"},
                                                                        {"Good", "10.9.9.3"}})));
        using Pair = std::pair<CString, CString>;
        EXPECT_EQ((std::vector<Pair>{{"Good", "10.9.9.3"}}), Servers());
    }
}

TEST_F(LoginDataTest, LoadBalanceLoginAgainstTheServer)
{
    requesttest::ServerLink link;
    ASSERT_TRUE(link.Connected());
    link.Configure(
        [](testkit::LoginServerConfig& c)
        {
            c.dsAddress = "127.0.0.1";
            c.dsPort = 7001;
            c.servers = {{"Local", "127.0.0.1", 0}};
        });
    auto* login = new CDS_L2LBLoginData;
    login->AddRef();
    ASSERT_TRUE(link.Exchange(login));
    EXPECT_EQ(5, login->GetStatus());
    login->Release();
    EXPECT_EQ(CString("127.0.0.1"), info.m_strDSAddress);
    EXPECT_EQ(7001, info.m_nDSPort);
    EXPECT_EQ("127.0.0.1", SavedDSAddress());
    EXPECT_EQ(1u, Servers().size());
    EXPECT_EQ(std::vector<std::string>{std::string(1, '\x0A')}, link.Bodies(PACKET_L2LBLOGIN));

    // A refusal keeps the address the last answer gave.
    link.Configure(
        [](testkit::LoginServerConfig& c)
        {
            c.lbResult = 0;
            // A new address, because with the old one a kept value and an overwritten one would
            // look the same.
            c.dsAddress = "127.0.0.2";
        });
    login = new CDS_L2LBLoginData;
    login->AddRef();
    ASSERT_TRUE(link.Exchange(login));
    EXPECT_EQ(5, login->GetStatus());
    login->Release();
    EXPECT_EQ(CString("127.0.0.1"), info.m_strDSAddress);
    EXPECT_EQ(7001, info.m_nDSPort);
}

// Data-server login ------------------------------------------------------------------------

TEST_F(LoginDataTest, LoginStoresDatesAndVersionsAndSendsTheNewDayFirst)
{
    CDS_LoginData login;
    login.SetStatus(2);
    EXPECT_EQ(5, requesttest::Feed(login, LoginAnswer(20261216, 91000)));
    // The new day was sent while the reply was read; success is posted after it.
    EXPECT_EQ((std::vector<FrameMessage>{{2031, 0, 0}}), frame.Delivered());
    // A sent message is handled before the sender goes on, a posted one waits in the queue, so the
    // frame has dealt with the new day, 2031, before it learns of the success, 2027.
    EXPECT_EQ((std::vector<FrameMessage>{{2031, 0, 0}, {2027, 0, 0}}), frame.Messages());
    EXPECT_EQ(20261216, info.m_nLoginDate);
    EXPECT_EQ(20261216, info.m_nValueDate);
    EXPECT_EQ(91000, info.m_nLoginTime);
    EXPECT_EQ(91000, info.m_nValueTime);
    EXPECT_EQ(20261201, info.m_nFhspDate);
    EXPECT_EQ(150001, info.m_nFhspTime);
    EXPECT_EQ(20261202, info.m_nJbmDate);
    EXPECT_EQ(150002, info.m_nJbmTime);
    EXPECT_EQ(20261203, info.m_nGroupSvrDate);
    EXPECT_EQ(150003, info.m_nGroupSvrTime);
    EXPECT_EQ(20261204, info.m_nSpareDate);
    EXPECT_EQ(150004, info.m_nSpareTime);

    // The same day again: no new day, and the served-data time is the login time.
    frame.Clear();
    CDS_LoginData same;
    // Only the time moves, from 91000 to 93000: both time fields follow it, but 2031 must not come
    // again.
    EXPECT_EQ(5, requesttest::Feed(same, LoginAnswer(20261216, 93000)));
    EXPECT_EQ((std::vector<FrameMessage>{{2027, 0, 0}}), frame.Messages());
    EXPECT_EQ(93000, info.m_nValueTime);
    EXPECT_EQ(93000, info.m_nLoginTime);
}

TEST_F(LoginDataTest, RefusedOrCutLoginsChangeNoSetting)
{
    CDS_LoginData refused;
    // A refusal is a whole answer, so the request ends with 5 just like a success; only the
    // message, 2026 in place of 2027, tells them apart.
    EXPECT_EQ(5, requesttest::Feed(refused, BodyWriter().U8(3).String("expired").Data()));
    EXPECT_EQ((std::vector<FrameMessage>{{2026, 0, 0}}), frame.Messages());
    EXPECT_EQ(20261215, info.m_nValueDate);
    EXPECT_EQ(0, info.m_nLoginDate);

    // Cut inside the versions: neither success nor failure is announced.
    frame.Clear();
    std::string body = LoginAnswer(20261216, 91000);
    // Cuts off just the last of the eight version numbers. The date, the time and seven numbers
    // are readable, yet none may be stored: a login is applied whole or not at all.
    body.resize(body.size() - 4);
    CDS_LoginData cut;
    cut.SetStatus(2);
    EXPECT_NO_THROW(requesttest::Feed(cut, body));
    EXPECT_EQ(3, cut.GetStatus());
    EXPECT_TRUE(frame.Messages().empty());
    EXPECT_EQ(20261215, info.m_nValueDate);
    EXPECT_EQ(150000, info.m_nValueTime);
    EXPECT_EQ(0, info.m_nLoginDate);
    EXPECT_EQ(0, info.m_nFhspDate);
}

TEST_F(LoginDataTest, LoginAgainstTheServer)
{
    CUser::GetInstance().SetUser("trader01", "t0k3n-secret", "Trader");
    info.m_nSID = 11;
    info.m_nTID = 22;
    requesttest::ServerLink link;
    ASSERT_TRUE(link.Connected());
    link.Configure(
        [](testkit::LoginServerConfig& c)
        {
            c.tradeDate = 20261216;
            c.dataTime = 92000;
            // With 1 to 8 in order, checking the first date and the last time is enough to notice
            // a read that is shifted or stops early.
            const int32_t v[8] = {1, 2, 3, 4, 5, 6, 7, 8};
            std::copy(v, v + 8, c.versions);
        });

    auto* login = new CDS_LoginData;
    login->AddRef();
    ASSERT_TRUE(link.Exchange(login));
    EXPECT_EQ(5, login->GetStatus());
    login->Release();
    EXPECT_EQ((std::vector<FrameMessage>{{2031, 0, 0}, {2027, 0, 0}}), frame.Messages());
    EXPECT_EQ(20261216, info.m_nLoginDate);
    EXPECT_EQ(92000, info.m_nLoginTime);
    EXPECT_EQ(1, info.m_nFhspDate);
    EXPECT_EQ(8, info.m_nSpareTime);

    const std::vector<testkit::LoginRecord> logins = link.service.Logins();
    ASSERT_EQ(1u, logins.size());
    EXPECT_TRUE(logins[0].complete);
    EXPECT_EQ("trader01", logins[0].user);
    EXPECT_EQ("t0k3n-secret", logins[0].token);
    EXPECT_EQ(11, logins[0].sid);
    EXPECT_EQ(22, logins[0].tid);

    // Refused.
    frame.Clear();
    link.Configure(
        [](testkit::LoginServerConfig& c)
        {
            c.loginResult = 1;
            // A later day than the stored one, so a refusal mistaken for a login would move the
            // value date and announce 2031.
            c.tradeDate = 20261217;
        });
    login = new CDS_LoginData;
    login->AddRef();
    ASSERT_TRUE(link.Exchange(login));
    EXPECT_EQ(5, login->GetStatus());
    login->Release();
    EXPECT_EQ((std::vector<FrameMessage>{{2026, 0, 0}}), frame.Messages());
    EXPECT_EQ(20261216, info.m_nValueDate);
}

namespace
{

// Runs logins with every log on and exits: 0 when the token was never logged, 1 when it was,
// 2 when nothing was logged (the check would prove nothing).
[[noreturn]] void RunLoginsWithLoggingAndExit(const std::filesystem::path& debuggerIni)
{
    testsupport::WriteFileBytes(debuggerIni, "[Debugger]\r\nLevel=0\r\nPosition=1\r\n");
    auto captured = std::make_shared<std::string>();
    auto lock = std::make_shared<std::mutex>();
    // One sink for both outputs, so a single search covers them. It holds shared pointers, which
    // keep the string and the mutex alive for as long as the sink is installed, and the lock keeps
    // appends from different threads apart.
    auto keep = [captured, lock](const char* text)
    {
        std::lock_guard<std::mutex> guard(*lock);
        *captured += text ? text : "";
    };
    pelvar::SetDebugOutputSink(keep);
    wqc::SetLogSink(keep);
    CDebugger::GetInstance().Log(CDebugger::LEVEL_INFO, "token test\r\n");

    CUser::GetInstance().SetUser("trader01", "t0k3n-secret", "Trader");
    {
        requesttest::ServerLink link;
        for (int result : {0, 1})
        {
            link.Configure([result](testkit::LoginServerConfig& c)
                           { c.loginResult = static_cast<uint8_t>(result); });
            auto* login = new CDS_LoginData;
            login->AddRef();
            link.Exchange(login);
            login->Release();
        }
        // A broken stream makes the connection report and close.
        link.server.SendRawToAll(std::string(20, '\x55'), true);
        wqc::PumpUntil([&] { return link.net->GetState() != WQC_STATE_CONNECTED; });
    }
    std::string body = LoginAnswer(20261216, 91000);
    body.resize(body.size() - 4);
    CDS_LoginData cut;
    requesttest::Feed(cut, body);

    // Lines still waiting in the logger have to reach the sink before the search, or a token in
    // them would be missed. This must come before the lock below: the sink needs the same mutex,
    // so waiting while holding it could never end.
    CDebugger::GetInstance().StopAndWait();
    std::lock_guard<std::mutex> guard(*lock);
    // The marker line shows that the capture works, the class name that the login request itself
    // wrote to the log.
    const bool logged = captured->find("token test") != std::string::npos &&
                        captured->find("CDS_LoginData") != std::string::npos;
    // Searches for the start of the token only, so a shortened one counts as well.
    const bool leaked = captured->find("t0k3n") != std::string::npos;
    std::fflush(nullptr);
    // _Exit runs no destructors or exit handlers and need not flush streams, hence the fflush.
    // Code 2 goes before 1, and the test accepts only 0.
    std::_Exit(!logged ? 2 : leaked ? 1 : 0);
}

} // namespace

// The token travels in the login request only: neither the program's log nor the connection's
// diagnostics ever hold it, whatever the answer. Run in a child process so that the logger can
// be switched on for it alone.
TEST_F(LoginDataTest, TheLoginTokenIsNeverLogged)
{
    // This style starts the test program anew for the child, which runs this test from SetUp up to
    // EXPECT_EXIT, so it inherits no threads or locks from the parent.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(RunLoginsWithLoggingAndExit(AppFile("Debugger.ini")), ::testing::ExitedWithCode(0),
                "");
}
