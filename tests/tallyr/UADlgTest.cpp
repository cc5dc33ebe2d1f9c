// Tallyr's window in this process: the record buffer, the batching as the HTTP service sees it,
// the upload interval and the masked token.
#include "platform/win/user/GuiApplication.h"
#include "platform/win/user/WinUser.h"
#include "tallyr/UADlg.h"
#include "testkit/HttpService.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// A record text as UbPelvar makes it.
std::string UADlgRecord(const std::string& user, const std::string& value, const std::string& stamp)
{
    // The token is made from the user, so all records of one user share the same head. ("ann",
    // "V1,1", "11") gives "uid=ann&token=tk-ann&value=V1,1&timestamp=11".
    return "uid=" + user + "&token=tk-" + user + "&value=" + value + "&timestamp=" + stamp;
}

// The window lives on the test's own thread, so Send calls its procedure directly and no timer
// runs between two sends. Tests fill the buffer with Send, mostly upload with FlushRecords, and
// read the outcome from the service's requests.
class UADlgTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        pelvar::EnsureGuiApplication();
        testkit::AddUsageUploadRoute(m_service);
        ASSERT_TRUE(m_service.Start());
        // Written once the service runs, as the file holds its address, and before the window that
        // is given the file's path.
        WriteSettings(m_service.BaseUrl() + testkit::kUAUploadPath);
        m_dlg = std::make_unique<CUADlg>(CString(Ini().c_str()));
        ASSERT_TRUE(m_dlg->CreateHidden());
    }
    void TearDown() override
    {
        // Destroying the window uploads what it still holds, so this comes before the service
        // stops. A test may have destroyed the window already.
        if (m_dlg && ::IsWindow(m_dlg->m_hWnd))
            m_dlg->DestroyWindow();
        m_dlg.reset();
        m_service.Stop();
    }
    std::string Ini() const { return (m_dir.path() / "ua.ini").string(); }
    // Tests call this again while the window is open: the next FlushRecords goes by the new
    // address.
    void WriteSettings(const std::string& url)
    {
        testsupport::WriteFileBytes(Ini(), "[UA]\nFilterURL=\nUrl=" + url + "\n");
    }
    // A record is sent with data 0; any other value stands for copy data that is not meant as a
    // record.
    LRESULT Send(const std::string& text, ULONG_PTR data = 0)
    {
        COPYDATASTRUCT cds{};
        cds.dwData = data;
        cds.cbData = static_cast<DWORD>(text.size());
        cds.lpData = const_cast<char*>(text.data());
        return ::SendMessage(m_dlg->m_hWnd, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds));
    }
    // The uploads the service received, in order.
    std::vector<testkit::HttpRequestInfo> Uploads() const
    {
        std::vector<testkit::HttpRequestInfo> uploads;
        for (const testkit::HttpRequestInfo& r : m_service.Requests())
            if (r.path == testkit::kUAUploadPath)
                uploads.push_back(r);
        return uploads;
    }
    static std::string Param(const testkit::HttpRequestInfo& r, const char* name)
    {
        const auto it = r.params.find(name);
        return it == r.params.end() ? std::string("<none>") : it->second;
    }

    testsupport::TempDir m_dir;
    testkit::HttpService m_service;
    // Declared last and so destroyed first, while the service and the folder still exist.
    std::unique_ptr<CUADlg> m_dlg;
};

} // namespace

TEST(UADlgSettings, TheIntervalIsTheSumWithTenMinutesAsTheFloor)
{
    // "Second" counts seconds: ten minutes and one second is 601000 ms.
    struct Case
    {
        const char* second;
        const char* minute;
        DWORD expected;
    };
    // 15 minutes give 900000 ms and 11 give 660000. 30 seconds alone make 30000, which is raised
    // to 600000, as are empty, negative and non-numeric settings.
    const Case cases[] = {
        {"30", "", 600000}, {"", "15", 900000}, {"1", "10", 601000}, {"", "", 600000},
        {"", "11", 660000}, {"-5", "", 600000}, {"", "-1", 600000},  {"abc", "", 600000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, CUADlg::ComputeInterval(c.second, c.minute))
            << "Second=" << c.second << " Minute=" << c.minute;
}

TEST(UADlgSettings, TheTokenIsLeftOutOfLogTexts)
{
    struct Case
    {
        const char* text;
        const char* expected;
    };
    // A token's value runs up to the next '&' or the end of the text, so a '#' inside it is masked
    // too. The name must be a whole field: "xtoken=" and "mytoken=" stay as they are. Each token
    // field is masked, not just the first.
    const Case cases[] = {
        {"uid=a&token=secret&value=1&timestamp=2", "uid=a&token=&value=1&timestamp=2"},
        {"http://h/u?uid=a&token=s#x&value=1#2", "http://h/u?uid=a&token=&value=1#2"},
        {"uid=a&token=secret", "uid=a&token="},
        {"uid=a&value=1", "uid=a&value=1"},
        // A user name holding "token=" leaves the real token's field to be masked too.
        {"uid=xtoken=y&token=secret&value=1", "uid=xtoken=y&token=&value=1"},
        {"http://h/u?uid=token=&token=secret#2&value=1#2",
         "http://h/u?uid=token=&token=&value=1#2"},
        {"http://h/u?token=secret&uid=a", "http://h/u?token=&uid=a"},
        {"uid=a&mytoken=b&token=secret", "uid=a&mytoken=b&token="},
        {"uid=a&token=s1&token=s2&", "uid=a&token=&token=&"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(c.expected, CUADlg::MaskToken(c.text)) << c.text;
}

TEST_F(UADlgTest, RecordsOfOneUserGoInOneRequestWithTheLastTimestamp)
{
    // The settings file names no interval, so the floor of ten minutes holds.
    EXPECT_EQ(600000u, m_dlg->GetInterval());
    for (const auto& [user, value, stamp] :
         std::vector<std::tuple<std::string, std::string, std::string>>{{"ann", "V1,1", "11"},
                                                                        {"ann", "V2,2", "12"},
                                                                        {"ann", "V3,3", "13"},
                                                                        {"bob", "W1", "21"}})
        EXPECT_EQ(1, Send(UADlgRecord(user, value, stamp)));
    // Counts records, not requests: three of ann and one of bob.
    EXPECT_EQ(4, m_dlg->GetRecordCount());
    m_dlg->FlushRecords(TRUE, TRUE);
    EXPECT_EQ(0, m_dlg->GetRecordCount());
    // Read straight after the flush without pumping messages: the requests are complete when
    // FlushRecords returns.
    const std::vector<testkit::HttpRequestInfo> uploads = Uploads();
    ASSERT_EQ(2u, uploads.size());
    EXPECT_EQ("POST", uploads[0].method);
    // The data travels in the query alone, though the method is POST.
    EXPECT_EQ("", uploads[0].body);
    EXPECT_EQ("ann", Param(uploads[0], "uid"));
    EXPECT_EQ("tk-ann", Param(uploads[0], "token"));
    EXPECT_EQ("V1,1#V2,2#V3,3", Param(uploads[0], "value"));
    // One request has room for one timestamp, that of its last record; 11 and 12 are not sent.
    EXPECT_EQ("13", Param(uploads[0], "timestamp"));
    // The '#' travels escaped: as a fragment the service would see the first value only.
    EXPECT_EQ("uid=ann&token=tk-ann&value=V1,1%23V2,2%23V3,3&timestamp=13", uploads[0].query);
    EXPECT_EQ("bob", Param(uploads[1], "uid"));
    EXPECT_EQ("W1", Param(uploads[1], "value"));
    EXPECT_EQ("21", Param(uploads[1], "timestamp"));
    // Nothing buffered: nothing more is sent.
    m_dlg->FlushRecords(TRUE, TRUE);
    EXPECT_EQ(2u, Uploads().size());
}

TEST_F(UADlgTest, MalformedRecordsAreSkippedAndAHeadChangeClosesTheRequest)
{
    Send(UADlgRecord("ann", "A1", "11"));
    Send(UADlgRecord("ann", "A2", "12"));
    Send("uid=bob&token=tk-bob&value=B0 without a timestamp"); // new head, no "&timestamp="
    Send(UADlgRecord("bob", "B1", "21"));
    Send("uid=bob&token=tk-bob&value=&timestamp=22"); // empty value
    Send("&value=X&timestamp=1");                     // "&value=" at 0
    Send("no value at all");
    Send(UADlgRecord("ann", "A3", "13")); // the head changes back
    // The form of a record is not checked on arrival: the four malformed ones take up places in
    // the buffer until the flush.
    EXPECT_EQ(8, m_dlg->GetRecordCount());
    m_dlg->FlushRecords(TRUE, TRUE);
    const std::vector<testkit::HttpRequestInfo> uploads = Uploads();
    // Only neighbours with the same head are joined, so ann's A3, coming after bob, gets a request
    // of its own instead of joining A1 and A2.
    ASSERT_EQ(3u, uploads.size());
    EXPECT_EQ("A1#A2", Param(uploads[0], "value"));
    EXPECT_EQ("12", Param(uploads[0], "timestamp"));
    EXPECT_EQ("B1", Param(uploads[1], "value"));
    EXPECT_EQ("21", Param(uploads[1], "timestamp"));
    EXPECT_EQ("ann", Param(uploads[2], "uid"));
    EXPECT_EQ("A3", Param(uploads[2], "value"));
    // The skipped records leave the buffer as well and do not come up again at the next flush.
    EXPECT_EQ(0, m_dlg->GetRecordCount());
}

TEST_F(UADlgTest, TheBufferHoldsTwentyAndAFullBufferIsUploadedSoon)
{
    for (int i = 0; i < 21; ++i)
        EXPECT_EQ(1, Send(UADlgRecord("ann", "v" + std::to_string(i), std::to_string(100 + i))))
            << "record " << i << " is answered TRUE, kept or not";
    // Sent to the window directly: no timer ran between, the 21st was dropped.
    EXPECT_EQ(20, m_dlg->GetRecordCount());
    // No FlushRecords here: the full buffer must start the upload by itself, well before the ten
    // minutes are over.
    ASSERT_TRUE(pelvar::PumpUntil([this] { return !Uploads().empty(); }, 10000));
    EXPECT_EQ(0, m_dlg->GetRecordCount());
    const std::vector<testkit::HttpRequestInfo> uploads = Uploads();
    ASSERT_EQ(1u, uploads.size());
    std::string values;
    // Builds "v0#v1" and so on up to "#v19"; v20, the dropped one, must be missing.
    for (int i = 0; i < 20; ++i)
        values += (i ? "#v" : "v") + std::to_string(i);
    EXPECT_EQ(values, Param(uploads[0], "value"));
    // 100 + 19, the stamp of the twentieth record, the last one kept.
    EXPECT_EQ("119", Param(uploads[0], "timestamp"));
}

TEST_F(UADlgTest, OtherCopyDataIsIgnoredAndANullRecordRefused)
{
    // Answered 1 like a record but not kept, as its data value is 1.
    EXPECT_EQ(1, Send(UADlgRecord("ann", "A1", "11"), 1));
    EXPECT_EQ(1, Send("", 0));
    EXPECT_EQ(0, m_dlg->GetRecordCount());
    // No structure at all is the one case here answered with 0.
    EXPECT_EQ(0, ::SendMessage(m_dlg->m_hWnd, WM_COPYDATA, 0, 0));
    COPYDATASTRUCT noBytes{};
    // A length of 5 with a null data pointer: the length alone must not lead to a read.
    noBytes.cbData = 5;
    EXPECT_EQ(1, ::SendMessage(m_dlg->m_hWnd, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&noBytes)));
    EXPECT_EQ(0, m_dlg->GetRecordCount());
}

TEST_F(UADlgTest, WithoutAUsableAddressRecordsWaitAndAFailedUploadKeepsThem)
{
    Send(UADlgRecord("ann", "A1", "11"));
    Send(UADlgRecord("ann", "A2", "12"));
    // Neither an empty address nor one that brings its own query can be used; the records stay in
    // the buffer.
    for (const std::string url : {std::string(), m_service.BaseUrl() + "/ua/upload?x=1"})
    {
        WriteSettings(url);
        m_dlg->FlushRecords(TRUE, TRUE);
        EXPECT_EQ(2, m_dlg->GetRecordCount()) << url;
    }
    // The service refuses (no such page): the batch stays for the next upload.
    WriteSettings(m_service.BaseUrl() + "/ua/nowhere");
    m_dlg->FlushRecords(TRUE, TRUE);
    EXPECT_EQ(2, m_dlg->GetRecordCount());
    // Uploads() looks at the upload path only, so a request to the refused page does not show
    // here.
    EXPECT_TRUE(Uploads().empty());
    Send(UADlgRecord("ann", "A3", "13"));
    WriteSettings(m_service.BaseUrl() + testkit::kUAUploadPath);
    m_dlg->FlushRecords(TRUE, TRUE);
    const std::vector<testkit::HttpRequestInfo> uploads = Uploads();
    ASSERT_EQ(1u, uploads.size());
    // The records that waited come first and the new one last, all in one request.
    EXPECT_EQ("A1#A2#A3", Param(uploads[0], "value"));
    EXPECT_EQ(0, m_dlg->GetRecordCount());
    EXPECT_TRUE(m_dlg->GetPendingRequests().empty());
}

TEST_F(UADlgTest, AFailedUploadKeepsNoMoreThanTheBufferHolds)
{
    WriteSettings(m_service.BaseUrl() + "/ua/nowhere");
    // Two users make two batches, v0 to v9 and v10 to v19; both are refused and all 20 records
    // must come back.
    for (int i = 0; i < 20; ++i)
        Send(UADlgRecord(i < 10 ? "ann" : "bob", "v" + std::to_string(i), "1"));
    m_dlg->FlushRecords(TRUE, TRUE);
    EXPECT_EQ(20, m_dlg->GetRecordCount());
    // The buffer is full again after the failure, so this record is answered 1 yet dropped.
    EXPECT_EQ(1, Send(UADlgRecord("cy", "c", "1")));
    EXPECT_EQ(20, m_dlg->GetRecordCount());
}

TEST_F(UADlgTest, DestroyingTheWindowUploadsWhatItHolds)
{
    Send(UADlgRecord("ann", "A1", "11"));
    // The upload is over when DestroyWindow returns, as the requests are read at once. TearDown
    // then finds no window left to destroy.
    m_dlg->DestroyWindow();
    const std::vector<testkit::HttpRequestInfo> uploads = Uploads();
    ASSERT_EQ(1u, uploads.size());
    EXPECT_EQ("A1", Param(uploads[0], "value"));
}
