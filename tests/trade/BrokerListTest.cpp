// The broker list file: a list whose key matches loads sorted by name, refused lists (version 0,
// a key that does not match, a lower version downloaded) leave the file in use untouched but
// renewed, an error page or an empty answer keeps the list; the broker line and the pinyin
// initials; and the daily refresh against the test kit's broker list.
#include "tests/core/CoreTestSupport.h"

#include "platform/win/kernel/Profile.h"
#include "platform/wqc/EventLoop.h"
#include "platform/wqc/HttpClient.h"
#include "testkit/BrokerPages.h"
#include "testkit/HttpService.h"
#include "trade/brokers/BrokerList.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <utime.h>

#include <ctime>
#include <string>
#include <vector>

namespace brokerlisttest
{

namespace fs = std::filesystem;

// The lines stand in the exact reverse of their sorted order, so a reader that kept the file's
// order would fail the sort check. They also cover three shapes: name, short name, address and
// arguments; name and address alone; and an address with a leading @, which sets m_bManualInstall.
const std::string kThreeBrokers =
    "中信建投证券\t中信建投\thttp://dl.example.com/zxjt.exe\t/S /D\r\n"
    "东莞证券\thttp://dl.example.com/dg.exe\r\n"
    "abc securities\t@https://www.example.com/abc\r\n";

// Records what the refresh reports instead of doing nothing with it.
class CRecordingSync : public CSyncBrokerListCallback
{
public:
    std::vector<std::string> failures;
    int successes = 0;

protected:
    void OnSyncSucceeded() override { ++successes; }
    void OnSyncFailed(const CString& strMessage) override
    {
        failures.push_back(strMessage.GetString());
    }
};

class BrokerListTest : public coretest::ProgramFolderTest
{
protected:
    fs::path ListFile() const { return AppFile("BrokerInf.dat"); }
    void WriteList(const std::string& bytes) { testsupport::WriteFileBytes(ListFile(), bytes); }
    // Moves the list's last-write time two days back.
    void AgeList()
    {
        // Two full days, 172800 seconds, put the time on an earlier date at whatever hour the test
        // runs, so IsCurrent() has to turn false.
        struct utimbuf times;
        times.actime = times.modtime = std::time(nullptr) - 2 * 86400;
        // A failed ASSERT_EQ returns from this helper and not from the test that called it, so a
        // caller that depends on the age has to check it, as the SaveList test does with
        // IsCurrent().
        ASSERT_EQ(::utime(ListFile().c_str(), &times), 0);
    }
    time_t ListTime() const
    {
        struct stat st;
        return ::stat(ListFile().c_str(), &st) == 0 ? st.st_mtime : 0;
    }
};

TEST_F(BrokerListTest, ListWithMatchingKeyLoadsSortedByNameWithItsFields)
{
    WriteList(testkit::SignedBrokerList(kThreeBrokers, 3));
    CBrokerInfoArray brokers;
    int nVersion = -1;
    // An empty path stands for the list in the program folder, the file WriteList() has just
    // written.
    ASSERT_TRUE(CBrokerInfoArray::Reload(&brokers, CString(), &nVersion));
    EXPECT_EQ(nVersion, 3);
    ASSERT_EQ(brokers.GetSize(), 3);
    // By name, case-insensitive on the GBK bytes: Latin first, then 东 (B6AB) before 中 (D6D0).
    EXPECT_STREQ(brokers.GetBroker(0)->m_strName, "abc securities");
    EXPECT_STREQ(brokers.GetBroker(1)->m_strName, "东莞证券");
    EXPECT_STREQ(brokers.GetBroker(2)->m_strName, "中信建投证券");

    const BrokerInfo& zxjt = *brokers.GetBroker(2);
    EXPECT_STREQ(zxjt.m_strDisplay, "中信建投");
    EXPECT_STREQ(zxjt.m_strUrl, "http://dl.example.com/zxjt.exe");
    EXPECT_STREQ(zxjt.m_strInstallArgs, "/S /D");
    EXPECT_EQ(zxjt.m_bManualInstall, 0);
    // The initials come from the full name, one letter for each of its six characters. The short
    // name 中信建投 would give just ZXJT.
    EXPECT_STREQ(zxjt.m_strInitials, "ZXJTZQ");
    const BrokerInfo& abc = *brokers.GetBroker(0);
    EXPECT_EQ(abc.m_bManualInstall, 1);
    // A line without a short name leaves m_strDisplay empty; the name is not copied into it.
    EXPECT_STREQ(abc.m_strDisplay, "");
    EXPECT_STREQ(abc.m_strInstallArgs, kDefaultInstallArgs);

    // A path without a separator lies in the program folder too.
    EXPECT_TRUE(CBrokerInfoArray::Reload(nullptr, "BrokerInf.dat", &nVersion));
}

TEST_F(BrokerListTest, ListsThatDoNotProveThemselvesAreRefusedWhole)
{
    std::string altered = testkit::SignedBrokerList(kThreeBrokers, 2);
    // The text ends in abc, CR and LF, so the fifth byte from the end is the a of abc, and 0x61
    // becomes 0x60. The line is still well formed, which leaves the key as the reason to refuse
    // it.
    altered[altered.size() - 5] ^= 0x01; // one bit of the last line
    const std::string noKey = "BROKERLIST VER:2 KEY:\r\n" + kThreeBrokers;
    // Signed correctly, but with an addend other than the one the reader uses while no setting is
    // written, so the key it works out differs.
    const std::string otherAddend = testkit::SignedBrokerList(kThreeBrokers, 2, 12345);
    // Each entry breaks one condition. The list without a broker line carries a key made for its
    // text, which shows that a matching key is not enough: at least one line must parse.
    const struct
    {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"version 0 with its key", testkit::SignedBrokerList(kThreeBrokers, 0)},
        {"one bit changed", altered},
        {"no key", noKey},
        {"another addend", otherAddend},
        {"no broker line", testkit::SignedBrokerList("x\tnone\r\n", 2)},
        {"no header", kThreeBrokers},
    };
    for (const auto& c : cases)
    {
        WriteList(c.bytes);
        CBrokerInfoArray brokers;
        // Starting from -1 makes the check for 0 meaningful: a refusal has to write the version,
        // not leave the caller's value alone.
        int nVersion = -1;
        EXPECT_FALSE(CBrokerInfoArray::Reload(&brokers, CString(), &nVersion)) << c.what;
        EXPECT_EQ(nVersion, 0) << c.what;
        EXPECT_EQ(brokers.GetSize(), 0) << c.what;
    }
    // A missing file is refused like a bad one. Both output pointers may be null when the caller
    // wants just the verdict.
    fs::remove(ListFile());
    EXPECT_FALSE(CBrokerInfoArray::Reload(nullptr, CString(), nullptr));
}

TEST_F(BrokerListTest, TheAddendIsASetting)
{
    WritePrivateProfileString("Broker", "ListSeedAddend", "12345", GetConfigFilePath());
    WriteList(testkit::SignedBrokerList(kThreeBrokers, 2, 12345));
    EXPECT_TRUE(CBrokerInfoArray::Reload(nullptr, CString(), nullptr));
    // The setting replaces the built-in addend and does not add a second accepted one, so a list
    // signed the usual way now fails.
    WriteList(testkit::SignedBrokerList(kThreeBrokers, 2));
    EXPECT_FALSE(CBrokerInfoArray::Reload(nullptr, CString(), nullptr));
}

TEST_F(BrokerListTest, SaveListInstallsOnlyAnAcceptedListNotOlderThanTheCurrentOne)
{
    const std::string v2 = testkit::SignedBrokerList(kThreeBrokers, 2);
    const std::string v3 =
        testkit::SignedBrokerList(kThreeBrokers + "海通证券\thttp://h.example/h.exe\r\n", 3);
    std::string wrongKey = v3;
    // The text ends in h.exe, CR and LF, so the fourth byte from the end is the x, and h.exe
    // becomes h.eXe. The header still says version 3, so the refusal comes from the key and not
    // from the version.
    wrongKey[wrongKey.size() - 4] = 'X';
    // The list in use has version 2, so 3 and 2 are accepted and 1 is not. The version 2 download
    // is byte for byte the list in use, so there the return value of SaveList() is what tells an
    // installation from a refusal.
    const struct
    {
        const char* what;
        std::string downloaded;
        bool installed;
    } cases[] = {
        {"newer", v3, true},
        {"the same version", v2, true},
        {"older", testkit::SignedBrokerList(kThreeBrokers, 1), false},
        {"wrong key", wrongKey, false},
        {"version 0", testkit::SignedBrokerList(kThreeBrokers, 0), false},
        {"nothing", std::string(), false},
    };
    for (const auto& c : cases)
    {
        // Every case starts again from version 2. Without this the version 3 list installed by the
        // first case would stay, and the version 2 download of the second would be refused as
        // older.
        WriteList(v2);
        AgeList();
        CSyncBrokerListCallback sync;
        // Proves that the ageing worked, so that IsCurrent() turning true further down is the work
        // of SaveList().
        EXPECT_FALSE(sync.IsCurrent()) << c.what;
        EXPECT_EQ(sync.SaveList(c.downloaded), c.installed) << c.what;
        EXPECT_EQ(testsupport::ReadFileBytes(ListFile()), c.installed ? c.downloaded : v2)
            << c.what;
        // Either way the list counts as fetched today, and no temporary stays.
        EXPECT_TRUE(sync.IsCurrent()) << c.what;
        EXPECT_FALSE(fs::exists(AppFile("BrokerInf.dat.tmp"))) << c.what;
    }
}

TEST_F(BrokerListTest, AnswersThatAreNoListKeepTheListAndSayWhy)
{
    const std::string v2 = testkit::SignedBrokerList(kThreeBrokers, 2);
    // The failure texts are prefixes. Two of them stop after "(Err:" because the test leaves the
    // code that follows open. The page without a title gets a fixed text and code 404, although
    // neither stands in the page.
    const struct
    {
        const char* what;
        std::string answer;
        const char* failure;
    } cases[] = {
        {"error page", "<html><head><title>Not Found</title></head><body>404</body></html>",
         "同步失败：Not Found (Err:404)"},
        {"page without a title", "<html><body>gone</body></html>",
         "同步失败：资源不存在！ (Err:404)"},
        {"page without 404", "<html><head><title>Busy</title></head></html>",
         "同步失败：Busy (Err:"},
        {"empty answer", std::string(), "同步失败：无数据返回！ (Err:"},
    };
    for (const auto& c : cases)
    {
        WriteList(v2);
        AgeList();
        CRecordingSync sync;
        // The id is set by hand in place of Start(), so the answers can be fed straight into
        // OnHttpData() without a connection.
        sync.m_nRequestId = 7;
        sync.OnHttpData(8, c.answer.data(), static_cast<int>(c.answer.size()), nullptr);
        EXPECT_TRUE(sync.failures.empty()) << "another request's answer is not ours";
        sync.OnHttpData(7, c.answer.data(), static_cast<int>(c.answer.size()), nullptr);
        // Taking the answer clears the id, so no request is pending any more.
        EXPECT_EQ(sync.m_nRequestId, 0u) << c.what;
        EXPECT_EQ(sync.successes, 0) << c.what;
        ASSERT_EQ(sync.failures.size(), 1u) << c.what;
        // rfind() with position 0 looks at the start of the message alone, which makes this a test
        // for the prefix.
        EXPECT_EQ(sync.failures[0].rfind(c.failure, 0), 0u) << c.what << ": " << sync.failures[0];
        EXPECT_EQ(testsupport::ReadFileBytes(ListFile()), v2) << c.what;
        // A failed refresh renews the file's time as well, so the old list counts as current
        // although nothing new came.
        EXPECT_TRUE(sync.IsCurrent()) << c.what;
    }
}

TEST(BrokerLineTest, LinesGiveTheirFieldsOrNothing)
{
    // The accepted lines show that the line end may be CR LF, LF or absent, and that ftp counts as
    // an address. The refused ones lack a name, a tab or an address, or have a scheme that is cut
    // short, misses a slash or has nothing behind it.
    const struct
    {
        const char* line;
        bool ok;
        const char* name;
        const char* display;
        const char* url;
        int manual;
        const char* args;
    } cases[] = {
        {"券商\t@http://www.example.com/\r\n", true, "券商", "", "http://www.example.com/", 1,
         kDefaultInstallArgs},
        {"券商\t网上\thttps://a.example/s.exe\t-q", true, "券商", "网上", "https://a.example/s.exe",
         0, "-q"},
        {"券商\tftp://f.example/s.exe\n", true, "券商", "", "ftp://f.example/s.exe", 0,
         kDefaultInstallArgs},
        {"\thttp://a.example/s.exe", false, "", "", "", 0, ""},
        {"券商 http://a.example/s.exe", false, "", "", "", 0, ""},
        {"券商\tno address here", false, "", "", "", 0, ""},
        {"券商\thttp://", false, "", "", "", 0, ""},
        {"券商\thttp:/a.example/s.exe", false, "", "", "", 0, ""},
        {"a\thttp", false, "", "", "", 0, ""},
    };
    for (const auto& c : cases)
    {
        // A fresh record for each line shows that a refused line leaves the fields empty, even the
        // name it did contain, and does not fill in the default arguments.
        BrokerInfo info;
        EXPECT_EQ(ParseBrokerLine(c.line, info), c.ok) << c.line;
        EXPECT_STREQ(info.m_strName, c.name) << c.line;
        EXPECT_STREQ(info.m_strDisplay, c.display) << c.line;
        EXPECT_STREQ(info.m_strUrl, c.url) << c.line;
        EXPECT_EQ(info.m_bManualInstall, c.manual) << c.line;
        EXPECT_STREQ(info.m_strInstallArgs, c.args) << c.line;
    }
}

TEST(PinyinInitialsTest, OneLetterPerCharacterAndZeroForTheUnknown)
{
    const struct
    {
        const char* text;
        // A std::string and not a plain pointer, because the expected initials can contain zero
        // bytes. In 华泰-2 the hyphen and the digit give one zero each, so the result is four bytes
        // long and positions still match the characters.
        std::string initials;
    } cases[] = {
        {"中信建投", "ZXJT"},
        {"abc", "ABC"},
        {"东莞", "DG"}, // the second through the pair outside the table
        {"国泰君安", "GTJA"},
        {"A股", "AG"},
        {"7", std::string(1, '\0')},
        {"华泰-2", std::string("HT\0\0", 4)},
        {"", ""},
    };
    for (const auto& c : cases)
    {
        CString strInitials;
        EXPECT_EQ(GetPinyinInitials(c.text, strInitials), static_cast<int>(c.initials.size()))
            << c.text;
        // The length is passed along because a comparison of C strings would stop at the first
        // zero byte.
        EXPECT_EQ(
            std::string(strInitials.GetString(), static_cast<size_t>(strInitials.GetLength())),
            c.initials)
            << c.text;
    }
}

class BrokerListServiceTest : public BrokerListTest
{
protected:
    static void SetUpTestSuite()
    {
        wqc::EnsureEventLoop();
        IHttpClient::Initial();
    }
    void SetUp() override
    {
        testkit::AddBrokerPages(m_service);
        ASSERT_TRUE(m_service.Start());
        // The setting has to be in place before a sync object is created: the test finds the
        // address in m_strUrl right after construction. BaseUrl() is asked for once the service
        // has started.
        WritePrivateProfileString("Web", "BrokerListHost", m_service.BaseUrl().c_str(),
                                  GetConfigFilePath());
    }
    void TearDown() override { m_service.Stop(); }

    testkit::HttpService m_service;
};

TEST_F(BrokerListServiceTest, TheDailyRefreshFetchesTheServicesList)
{
    CRecordingSync sync;
    // Find() returning 0 means that the address begins with this text; what follows "?time" is
    // left open.
    EXPECT_EQ(sync.m_strUrl.Find(
                  (m_service.BaseUrl() + "/soft/stockconfig/allbrokerlist.dat?time").c_str()),
              0);
    EXPECT_FALSE(sync.IsCurrent());
    ASSERT_TRUE(sync.Start(nullptr));
    // Start() returns before the answer is in. The answer is handled while the event loop is
    // pumped, so the results can be checked once IsRunning() is false.
    ASSERT_TRUE(wqc::PumpUntil([&] { return !sync.IsRunning(); }));
    EXPECT_EQ(sync.successes, 1);
    EXPECT_TRUE(sync.IsCurrent());
    CBrokerInfoArray brokers;
    ASSERT_TRUE(CBrokerInfoArray::Reload(&brokers, CString(), nullptr));
    // A lower bound, so that the kit's list can grow without breaking the test.
    EXPECT_GE(brokers.GetSize(), 10);

    // An error page served in place of the list leaves the list as it was.
    const std::string before = testsupport::ReadFileBytes(ListFile());
    m_service.Store().Put(testkit::kBrokerListKey,
                          "<html><head><title>404 Not Found</title></head></html>");
    // The same object can be started again after it has finished. IsCurrent() is already true
    // here, so Start() itself does not skip a list that is fresh.
    ASSERT_TRUE(sync.Start(nullptr));
    ASSERT_TRUE(wqc::PumpUntil([&] { return !sync.IsRunning(); }));
    ASSERT_EQ(sync.failures.size(), 1u);
    // The page has no body, so a 404 in the title is enough to give the code, and the title is
    // still shown in full.
    EXPECT_EQ(sync.failures[0], "同步失败：404 Not Found (Err:404)");
    EXPECT_EQ(testsupport::ReadFileBytes(ListFile()), before);
}

} // namespace brokerlisttest
