// Usage statistics: the record text, its parsing, the filter, the duplicate test and the
// uploader Tallyr started as another process, uploading to the test kit's HTTP service.
#include "core/base/AppPath.h"
#include "core/base/SystemInfo.h"
#include "core/base/User.h"
#include "platform/win/kernel/Clock.h"
#include "platform/win/user/GuiApplication.h"
#include "platform/win/user/WinUser.h"
#include "shell/frame/MainFrame.h"
#include "shell/app/UAClient.h"
#include "testkit/HttpService.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace uaclienttest
{

// A fixed user, server clock, build and start time, and a tick that tests move.
class RecordTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CSystemInfo& info = CSystemInfo::GetInstance();
        m_saved = {info.m_nCurDate, info.m_nCurTime, info.m_nVersion};
        m_savedStamp = info.m_strStartStamp;
        info.m_nCurDate = 20261216;
        info.m_nCurTime = 93005;
        info.m_nVersion = 2026121401;
        info.m_strStartStamp = "20261216090000";
        CUser::GetInstance().SetUser("vexo_user", "tok123", "");
        uadata::CUAFilter::GetInstance().Reset();
    }
    void TearDown() override
    {
        CSystemInfo& info = CSystemInfo::GetInstance();
        info.m_nCurDate = m_saved[0];
        info.m_nCurTime = m_saved[1];
        info.m_nVersion = m_saved[2];
        info.m_strStartStamp = m_savedStamp;
        CUser::GetInstance().SetUser("", "", "");
        uadata::CUAFilter::GetInstance().Reset();
    }
    CString Format(int nAction, int nExtra)
    {
        pelvar::ScopedClock scoped(m_clock);
        return uadata::CUAData().Format(nAction, nExtra);
    }

    pelvar::ManualClock m_clock{123456};
    std::vector<int> m_saved;
    CString m_savedStamp;
};

// A program folder with the uploader Tallyr, its "ua.ini" (uploads to the test kit's service) and
// a log at INFO, an owner window and the client, stopped at the end.
class UploaderTest : public RecordTest
{
protected:
    void SetUp() override
    {
        RecordTest::SetUp();
        pelvar::EnsureGuiApplication();
        // A copy, not a link: Tallyr finds "ua.ini" beside its own resolved path.
        std::error_code error;
        std::filesystem::create_hard_link(PELVAR_TALLYR, m_dir.path() / "Tallyr", error);
        if (error)
            std::filesystem::copy_file(PELVAR_TALLYR, m_dir.path() / "Tallyr");
        testkit::AddUsageUploadRoute(m_service);
        ASSERT_TRUE(m_service.Start());
        testsupport::WriteFileBytes(m_dir.path() / "ua.ini",
                                    "[UA]\nFilterURL=\nUrl=" + m_service.BaseUrl() +
                                        testkit::kUAUploadPath + "\n");
        testsupport::WriteFileBytes(
            m_dir.path() / "Debugger.ini",
            "[Debugger]\nLevel=2\nPosition=2\nPath=" + (m_dir.path() / "Log").string() + "/\n");
        pelvar::SetAppPathOverride(m_dir.str().c_str());
        m_owner.CreateEx(0, nullptr, "owner", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr);
        ASSERT_NE(nullptr, m_owner.GetSafeHwnd());
    }
    void TearDown() override
    {
        Client().Stop();
        Client().ClearSentTexts();
        if (m_owner.GetSafeHwnd())
            m_owner.DestroyWindow();
        pelvar::SetAppPathOverride("");
        m_service.Stop();
        RecordTest::TearDown();
    }
    static ua::CUAClient& Client() { return ua::CUAClient::GetInstance(); }
    // The records Tallyr logged as received so far (the token left out), dropped ones too.
    std::vector<std::string> Received() const
    {
        std::string all;
        if (std::filesystem::is_directory(m_dir.path() / "Log"))
            for (const auto& entry : std::filesystem::directory_iterator(m_dir.path() / "Log"))
                all += testsupport::ReadFileBytes(entry.path());
        std::vector<std::string> records;
        const std::string open = "UA-Receive: [", close = "], size: ";
        for (size_t at = 0; (at = all.find(open, at)) != std::string::npos;)
        {
            at += open.size();
            const size_t end = all.find(close, at);
            if (end == std::string::npos)
                break;
            records.push_back(all.substr(at, end - at));
            at = end;
        }
        return records;
    }
    // Waits until Tallyr logged n records: its log drops what is queued when it ends.
    bool WaitForReceived(size_t n)
    {
        return pelvar::PumpUntil([&] { return Received().size() >= n; }, 10000);
    }
    // Waits until the uploader's window, and with it the uploader, is gone.
    static bool WaitForUploaderEnd(HWND hUploader)
    {
        return pelvar::PumpUntil([hUploader] { return !::IsWindow(hUploader); }, 10000);
    }
    // The values of the uploads the service received, one '#'-joined text per upload.
    std::vector<std::string> UploadedValues() const
    {
        std::vector<std::string> values;
        for (const testkit::HttpRequestInfo& r : m_service.Requests())
            if (r.path == testkit::kUAUploadPath && r.params.count("value"))
                values.push_back(r.params.at("value"));
        return values;
    }
    // The value part of a record text.
    static std::string ValueOf(const CString& text)
    {
        const std::string record(text);
        const size_t from = record.find("&value=") + 7;
        return record.substr(from, record.find("&timestamp=") - from);
    }
    // Sends the record of an action at a tick.
    void SendAt(uint64_t tick, int nAction, int nExtra = 0)
    {
        pelvar::ManualClock clock(tick);
        pelvar::ScopedClock scoped(clock);
        Client().Send(uadata::CUAData().Format(nAction, nExtra));
    }
    // A record as Tallyr's log shows it.
    static std::string Line(const CString& text) { return std::string(MaskUARecordToken(text)); }

    testsupport::TempDir m_dir;
    testkit::HttpService m_service;
    CWnd m_owner;
};

} // namespace uaclienttest

using namespace uaclienttest;

TEST_F(RecordTest, TheRecordTextField)
{
    EXPECT_EQ(CString("uid=vexo_user&token=tok123&value=vexo_user,20261216,09:30:05,1301,"
                      "2026121401,20261216090000,-1&timestamp=123456"),
              Format(1301, -1));
    EXPECT_EQ(CString("uid=vexo_user&token=tok123&value=vexo_user,20261216,09:30:05,3500,"
                      "2026121401,20261216090000,1399001&timestamp=123456"),
              Format(3500, 1399001));
    // A guest has no token.
    CUser::GetInstance().SetUser("X_0011AABBCCDD", "", "");
    EXPECT_EQ(CString("uid=X_0011AABBCCDD&token=&value=X_0011AABBCCDD,20261216,09:30:05,100,"
                      "2026121401,20261216090000,0&timestamp=123456"),
              Format(100, 0));
    // Ids below 100 are no actions.
    for (int id : {0, 1, 99, -100, -5})
        EXPECT_TRUE(Format(id, 0).IsEmpty()) << id;
    uadata::CUAData data;
    EXPECT_FALSE(data.Fill(99, 0));
    EXPECT_TRUE(data.m_strUser.IsEmpty()) << "nothing filled";
    EXPECT_TRUE(data.Fill(100, 7));
    data.Clear();
    EXPECT_EQ(0, data.m_nActionId);
    EXPECT_TRUE(data.m_strServerTime.IsEmpty());
}

TEST(UARecordParse, ActionAndTickOrFailure)
{
    struct Case
    {
        const char* text;
        BOOL ok;
        int action;
        DWORD tick;
    };
    const Case cases[] = {
        {"uid=u&token=t&value=u,20261216,09:30:05,1301,1,2,-1&timestamp=4000000000", TRUE, 1301,
         4000000000u},
        {"uid=u&token=&value=u,d,t,3500,1,2,0&timestamp=7", TRUE, 3500, 7},
        {"uid=u&token=t&value=u,d,t,1301,1,2,-1&timestamp=0", FALSE, 0, 0},
        {"uid=u&token=t&value=u,d,t,0,1,2,-1&timestamp=9", FALSE, 0, 9},
        {"uid=u&token=t&value=u,d&timestamp=9", FALSE, 0, 9},
        {"uid=u&token=t&value=u,d,t,1301,1,2,-1", FALSE, 0, 0},
        {"uid=u&token=t&tally=u,d,t,1301&timestamp=9", FALSE, 0, 9},
        {"", FALSE, 0, 0},
        {"garbage", FALSE, 0, 0},
    };
    for (const Case& c : cases)
    {
        int action = -1;
        DWORD tick = 1;
        EXPECT_EQ(c.ok, ParseUARecord(c.text, action, tick)) << c.text;
        EXPECT_EQ(c.action, action) << c.text;
        EXPECT_EQ(c.tick, tick) << c.text;
    }
}

TEST(UARecordParse, TheLogLineLeavesTheTokenOut)
{
    struct Case
    {
        const char* record;
        const char* shown;
    };
    const Case cases[] = {
        {"uid=u&token=SECRET-42&value=u,1&timestamp=5", "uid=u&token=&value=u,1&timestamp=5"},
        {"uid=u&token=SECRET", "uid=u&token="},
        {"plain", "plain"},
        {"", ""},
        // A user name that holds "token=" is not the token parameter.
        {"uid=mytoken=x&token=tk42&value=u,1", "uid=mytoken=x&token=&value=u,1"},
        {"uid=a&xtoken=keep&token=tk&tokens=keep", "uid=a&xtoken=keep&token=&tokens=keep"},
        // A forged parameter inside the user name does not hide the real one.
        {"uid=a&token=fake&token=tk9&timestamp=1", "uid=a&token=&token=&timestamp=1"},
        {"token=first&uid=u", "token=&uid=u"},
        {"uid=u&&token=tk&", "uid=u&&token=&"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CString(c.shown), MaskUARecordToken(c.record)) << c.record;
}

TEST(UAScreenSize, TheFirstRowThatHoldsTheScreen)
{
    struct Case
    {
        int cx, cy, id;
    };
    const Case cases[] = {
        {360, 640, 501},
        {361, 640, 502},
        {320, 240, 501},
        {1280, 1024, 517},
        {1400, 1050, 521},
        {1366, 768, 520},
        {1920, 1080, 526},
        {3840, 2160, 532},
        {4096, 2160, 500},
        {3840, 2161, 500},
        // No row of the 1280 band holds 1100: the first wider row that does is 1600 x 1200.
        {1280, 1100, 524},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.id, GetScreenSizeActionId(c.cx, c.cy)) << c.cx << " x " << c.cy;
    int os = 0, sp = 0;
    GetOSActionIds(os, sp);
    EXPECT_EQ(200, os) << "no version table fits this system: nothing is sent";
    EXPECT_EQ(300, sp);
    EXPECT_EQ(CString("V1.8版"), CString(GetProgramVersionLabel()));
}

TEST_F(RecordTest, FilteredGroupsAndAllFromTheAnswer)
{
    uadata::CUAFilter& filter = uadata::CUAFilter::GetInstance();
    filter.m_dwRequestId = 7;
    const std::string answer = "<?xml version=\"1.0\" encoding=\"utf-8\"?><filters>"
                               "<filter id=\"1305\"/><filter id=\"1399\"/><other id=\"1500\"/>"
                               "<filter id=\"x\"/><filter id=\"3609\"/></filters>";
    filter.OnHttpData(8, answer.data(), static_cast<int>(answer.size()), nullptr); // not ours
    EXPECT_FALSE(filter.IsFiltered(1300));
    filter.OnHttpData(7, answer.data(), static_cast<int>(answer.size()), nullptr);
    EXPECT_EQ((std::vector<int>{1300, 3600}), filter.m_arrGroups);
    EXPECT_TRUE(Format(1301, 0).IsEmpty());
    EXPECT_TRUE(Format(1399, 0).IsEmpty());
    EXPECT_FALSE(Format(1401, 0).IsEmpty());
    EXPECT_FALSE(filter.IsFiltered(0));

    filter.m_dwRequestId = 9;
    const std::string all = "<filters><filter id=\"1500\"/><filter id=\"all\"/>"
                            "<filter id=\"1600\"/></filters>";
    filter.OnHttpData(9, all.data(), static_cast<int>(all.size()), nullptr);
    EXPECT_TRUE(filter.IsAllFiltered());
    EXPECT_TRUE(filter.m_arrGroups.empty());
    EXPECT_TRUE(Format(1401, 0).IsEmpty());
    EXPECT_TRUE(Format(100, 0).IsEmpty());
}

TEST_F(RecordTest, AFilterFetchedOverHttpOrNotAtAll)
{
    testkit::HttpService http;
    ASSERT_TRUE(http.Start());
    http.SetUAFilter("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<filters><filter id=\"1305\"/>"
                     "</filters>");
    testsupport::TempDir dir;
    pelvar::SetAppPathOverride(dir.str().c_str());
    pelvar::EnsureGuiApplication();
    uadata::CUAFilter& filter = uadata::CUAFilter::GetInstance();
    struct Case
    {
        std::string ini;
        std::vector<int> groups;
    };
    const Case cases[] = {
        {"[UA]\nFilterURL=" + http.BaseUrl() + "/ua/filter.xml\n", {1300}},
        {"[UA]\nFilterURL=" + http.BaseUrl() + "/missing\n", {}}, // 404
        {"[UA]\nFilterURL=" + http.BaseUrl() + "/echo?not+xml\n", {}},
        {"[UA]\nFilterURL=\n", {}},
        {"", {}}, // no ua.ini
    };
    for (const Case& c : cases)
    {
        filter.Reset();
        std::filesystem::remove(dir.path() / "ua.ini");
        if (!c.ini.empty())
            testsupport::WriteFileBytes(dir.path() / "ua.ini", c.ini);
        filter.Load();
        EXPECT_TRUE(pelvar::PumpUntil([&filter] { return filter.m_dwRequestId == 0; }, 10000));
        EXPECT_EQ(c.groups, filter.m_arrGroups) << c.ini;
        EXPECT_FALSE(filter.IsAllFiltered());
    }
    pelvar::SetAppPathOverride("");
}

TEST_F(UploaderTest, TheUploaderGetsTheExactBytesAndEndsOnTheExitMessage)
{
    ASSERT_TRUE(Client().Start(m_owner.GetSafeHwnd()));
    EXPECT_TRUE(Client().Start(m_owner.GetSafeHwnd())) << "once started, started";
    const HWND hUploader = Client().GetUploaderWindow();
    char title[64] = {};
    ::GetWindowText(hUploader, title, sizeof(title));
    EXPECT_EQ("Tallyr_" + std::to_string(Client().GetProcessId()), std::string(title));

    SendAt(5000, 1301, -1);
    // White space around a record goes; an empty record is dropped.
    {
        pelvar::ManualClock clock(9000);
        pelvar::ScopedClock scoped(clock);
        Client().Send("  \r\n" + uadata::CUAData().Format(3500, 600000) + " \n");
        Client().Send("   ");
        Client().Send("");
        Client().Send("no record at all");
    }
    ASSERT_TRUE(WaitForReceived(2));
    Client().Stop();
    ASSERT_TRUE(WaitForUploaderEnd(hUploader));
    const std::vector<std::string> lines = Received();
    ASSERT_EQ(2u, lines.size());
    {
        pelvar::ManualClock clock(5000);
        pelvar::ScopedClock scoped(clock);
        EXPECT_EQ(Line(uadata::CUAData().Format(1301, -1)), lines[0]);
    }
    {
        pelvar::ManualClock clock(9000);
        pelvar::ScopedClock scoped(clock);
        EXPECT_EQ(Line(uadata::CUAData().Format(3500, 600000)), lines[1]);
    }
    // The exit message made it upload what it held, in one request.
    {
        pelvar::ManualClock clock(5000);
        pelvar::ScopedClock scoped(clock);
        const std::string first = ValueOf(uadata::CUAData().Format(1301, -1));
        clock.Advance(4000);
        EXPECT_EQ((std::vector<std::string>{first + "#" +
                                            ValueOf(uadata::CUAData().Format(3500, 600000))}),
                  UploadedValues());
    }
    EXPECT_FALSE(Client().IsStarted());
    // Stopped: records are dropped.
    SendAt(20000, 1302);
    EXPECT_EQ(2u, Received().size());
}

TEST_F(UploaderTest, TheSameActionWithinOneAndAHalfSecondsIsDropped)
{
    ASSERT_TRUE(Client().Start(m_owner.GetSafeHwnd()));
    SendAt(10000, 1301);
    SendAt(10500, 1402); // another action between does not matter
    SendAt(11000, 1301); // 1000 ms after the first: dropped
    SendAt(12000, 1301); // 2000 ms after the first, the newest kept of its action: sent
    SendAt(13499, 1301); // 1499 ms after that: dropped
    SendAt(13500, 1301); // 1500 ms: sent
    ASSERT_EQ(4, Client().GetSentTexts().GetSize());
    std::vector<int> actions;
    std::vector<DWORD> ticks;
    for (INT_PTR i = 0; i < Client().GetSentTexts().GetSize(); ++i)
    {
        int action = 0;
        DWORD tick = 0;
        ASSERT_TRUE(ParseUARecord(Client().GetSentTexts()[i], action, tick));
        actions.push_back(action);
        ticks.push_back(tick);
    }
    EXPECT_EQ((std::vector<int>{1301, 1402, 1301, 1301}), actions);
    EXPECT_EQ((std::vector<DWORD>{10000, 10500, 12000, 13500}), ticks);
    // The tick wraps around 2^32 and the difference still counts.
    SendAt(0xFFFFFF00ull, 1501);
    SendAt(0x100000100ull, 1501); // 512 ms later: dropped
    SendAt(0x100000600ull, 1501); // 1792 ms later: sent
    EXPECT_EQ(6, Client().GetSentTexts().GetSize());
    const HWND hUploader = Client().GetUploaderWindow();
    ASSERT_TRUE(WaitForReceived(6));
    Client().Stop();
    ASSERT_TRUE(WaitForUploaderEnd(hUploader));
    EXPECT_EQ(6u, Received().size());
}

TEST_F(UploaderTest, TheHundredAndFirstRecordPushesTheOldestOut)
{
    ASSERT_TRUE(Client().Start(m_owner.GetSafeHwnd()));
    for (int i = 0; i < 101; ++i)
        SendAt(50000, 1000 + i);
    const CStringArray& kept = Client().GetSentTexts();
    ASSERT_EQ(100, kept.GetSize());
    int action = 0;
    DWORD tick = 0;
    ASSERT_TRUE(ParseUARecord(kept[0], action, tick));
    EXPECT_EQ(1001, action);
    ASSERT_TRUE(ParseUARecord(kept[99], action, tick));
    EXPECT_EQ(1100, action);
    // The first action is no longer among the kept texts: at the same tick it is new again
    // (and pushes out 1001); 1002 still is and is dropped.
    SendAt(50000, 1000);
    SendAt(50000, 1002);
    ASSERT_TRUE(ParseUARecord(kept[99], action, tick));
    EXPECT_EQ(1000, action);
    const HWND hUploader = Client().GetUploaderWindow();
    ASSERT_TRUE(WaitForReceived(102));
    Client().Stop();
    ASSERT_TRUE(WaitForUploaderEnd(hUploader));
    EXPECT_EQ(102u, Received().size());
}

TEST_F(UploaderTest, TheUploaderEndsWhenItsOwnerGoes)
{
    ASSERT_TRUE(Client().Start(m_owner.GetSafeHwnd()));
    const HWND hUploader = Client().GetUploaderWindow();
    SendAt(5000, 1301);
    ASSERT_TRUE(WaitForReceived(1));
    m_owner.DestroyWindow();
    EXPECT_TRUE(WaitForUploaderEnd(hUploader));
    // It uploaded what it held on the way out.
    EXPECT_TRUE(pelvar::PumpUntil([this] { return UploadedValues().size() == 1; }, 10000));
}

TEST_F(UploaderTest, WithoutAnUploaderTheClientStaysOff)
{
    // No ua.ini: the uploader ends at once and shows no window.
    std::filesystem::remove(m_dir.path() / "ua.ini");
    EXPECT_FALSE(Client().Start(m_owner.GetSafeHwnd()));
    EXPECT_FALSE(Client().IsStarted());
    // No uploader at all.
    std::filesystem::remove(m_dir.path() / "Tallyr");
    EXPECT_FALSE(Client().Start(m_owner.GetSafeHwnd()));
    SendAt(1000, 1301);
    EXPECT_EQ(0, Client().GetSentTexts().GetSize());
    EXPECT_TRUE(Received().empty());
}

TEST_F(UploaderTest, StartingTheStatisticsSendsTheScreenOnceARun)
{
    ResetUsageStatisticsForTest();
    StartUsageStatistics(m_owner.GetSafeHwnd());
    ASSERT_TRUE(Client().IsStarted());
    const HWND hUploader = Client().GetUploaderWindow();
    ASSERT_TRUE(WaitForReceived(1));
    // A second login of the run does nothing more.
    Client().Stop();
    StartUsageStatistics(m_owner.GetSafeHwnd());
    EXPECT_FALSE(Client().IsStarted());
    ASSERT_TRUE(WaitForUploaderEnd(hUploader));
    const std::vector<std::string> lines = Received();
    ASSERT_EQ(1u, lines.size());
    int action = 0;
    DWORD tick = 0;
    ASSERT_TRUE(ParseUARecord(lines[0].c_str(), action, tick));
    EXPECT_EQ(GetScreenSizeActionId(), action);
    ResetUsageStatisticsForTest();
}

TEST_F(UploaderTest, AGoodsPickedInTheKeyboardWizardCountsWithItsId)
{
    ASSERT_TRUE(Client().Start(m_owner.GetSafeHwnd()));
    {
        pelvar::ManualClock clock(40000);
        pelvar::ScopedClock scoped(clock);
        CMainFrame::CountKeyboardGoodsPick(1399001);
    }
    const HWND hUploader = Client().GetUploaderWindow();
    ASSERT_TRUE(WaitForReceived(1));
    Client().Stop();
    ASSERT_TRUE(WaitForUploaderEnd(hUploader));
    pelvar::ManualClock clock(40000);
    pelvar::ScopedClock scoped(clock);
    EXPECT_EQ(Line(uadata::CUAData().Format(3500, 1399001)), Received().at(0));
    EXPECT_NE(std::string::npos, Received().at(0).find(",3500,2026121401,20261216090000,1399001&"));
}
