/*
 * Tests CCloudClientBase against a local HTTP service, with a client that records each answer or
 * failure in a log. SendRequest asks BuildUrl for the address and enters an id in the pending
 * list; the result comes back while the test pumps events and removes that id. The "/held" route
 * waits for the gate m_open, so a test decides when a request completes and can inspect the state
 * in between. Clients must borrow a log that outlives them, since one test destroys its client
 * with requests still open.
 */
#include "tests/core/cloud/CloudTestSupport.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

namespace
{

using cloudtest::CloudTest;

struct BaseCallLog
{
    std::vector<std::string> answers;
    std::vector<int> failures;
};

// A client that asks for "<host><name>" and writes what comes back into a log it does not own,
// so that a call after its death would be seen (and flagged by the sanitizers).
class EchoCloudClient : public CCloudClientBase
{
public:
    EchoCloudClient(std::string host, BaseCallLog* pLog) : m_host(std::move(host)), m_pLog(pLog) {}
    void OnSuccess(const char* pszAnswer, int nLength, CCloudRequest&) override
    {
        m_pLog->answers.emplace_back(pszAnswer, static_cast<size_t>(nLength));
    }
    void OnFailure(int nCode, const char*, CCloudRequest&) override
    {
        m_pLog->failures.push_back(nCode);
    }
    // An empty name makes this return false, the way to show that SendRequest then returns 0 and
    // sends nothing.
    bool BuildUrl(CString& strUrl, const CString& strName, CCloudRequest&) override
    {
        if (strName.IsEmpty())
            return false;
        strUrl = CString(m_host.c_str()) + strName;
        return true;
    }
    // Opens the base class's adapters to the tests, so they can deliver callbacks by hand. A wrong
    // index throws instead of reading past the end.
    IHttpClientCallback* Adapter(size_t i) { return m_arrAdapters.at(i); }

private:
    std::string m_host;
    BaseCallLog* m_pLog;
};

class CloudClientBaseTest : public CloudTest
{
protected:
    void SetUp() override
    {
        // Held until the test opens the gate (or a guard time passed).
        m_service.Route("GET", "/held",
                        [this](const testkit::HttpRequestInfo& request)
                        {
                            // At most 500 waits of 10 ms, about 5 seconds, so a test that fails
                            // before opening the gate does not hang.
                            for (int i = 0; i < 500 && !m_open; ++i)
                                std::this_thread::sleep_for(std::chrono::milliseconds(10));
                            return testkit::HttpAnswer{200, "held:" + request.query};
                        });
        m_service.Route("GET", "/quick",
                        [](const testkit::HttpRequestInfo& request) {
                            return testkit::HttpAnswer{200, "quick:" + request.query};
                        });
        CloudTest::SetUp();
    }
    void TearDown() override
    {
        // Opened before the base class tears down, so that a handler still waiting can finish at
        // once.
        m_open = true;
        CloudTest::TearDown();
    }

    // Atomic because the service's handler polls it while the test's thread sets it.
    std::atomic<bool> m_open{false};
    BaseCallLog m_calls;
};

TEST_F(CloudClientBaseTest, TwoRequestsKeepTwoIdsAndAnAnswerRemovesOnlyItsOwn)
{
    EchoCloudClient client(m_service.BaseUrl(), &m_calls);
    CCloudRequest request;
    ASSERT_EQ(1, client.SendRequest("/held?a", request));
    ASSERT_EQ(1, client.SendRequest("/quick?b", request));
    ASSERT_EQ(2u, client.GetPendingRequests().size());
    // Ids are listed in the order of sending, so the first belongs to the held request.
    const DWORD dwHeld = client.GetPendingRequests()[0];
    EXPECT_NE(0u, dwHeld);
    EXPECT_NE(dwHeld, client.GetPendingRequests()[1]);

    ASSERT_TRUE(wqc::PumpUntil([&] { return m_calls.answers.size() == 1; }));
    EXPECT_EQ("quick:b", m_calls.answers[0]);
    // The quick answer overtakes the held one, and only its own id has left the list.
    EXPECT_EQ(std::vector<DWORD>{dwHeld}, client.GetPendingRequests());

    m_open = true;
    ASSERT_TRUE(wqc::PumpUntil([&] { return m_calls.answers.size() == 2; }));
    EXPECT_EQ("held:a", m_calls.answers[1]);
    EXPECT_TRUE(client.GetPendingRequests().empty());
}

TEST_F(CloudClientBaseTest, ForeignIdOrUserValueReachesNothing)
{
    EchoCloudClient client(m_service.BaseUrl(), &m_calls);
    CCloudRequest request;
    ASSERT_EQ(1, client.SendRequest("/held?a", request));
    const DWORD dwId = client.GetPendingRequests()[0];
    IHttpClientCallback* pAdapter = client.Adapter(0);
    CCloudRequest foreign;
    // Three mismatches in turn: an unknown id, the right id with another request's pointer, and
    // the right id with a null pointer. Both values must match before a callback gets through.
    pAdapter->OnHttpData(dwId + 1000, "x", 1, &foreign);
    pAdapter->OnHttpData(dwId, "x", 1, &foreign);
    pAdapter->OnHttpError(dwId, 500, "x", nullptr);
    EXPECT_TRUE(m_calls.answers.empty());
    EXPECT_TRUE(m_calls.failures.empty());
    EXPECT_EQ(std::vector<DWORD>{dwId}, client.GetPendingRequests());

    m_open = true;
    ASSERT_TRUE(wqc::PumpUntil([&] { return m_calls.answers.size() == 1; }));
    EXPECT_EQ("held:a", m_calls.answers[0]);
}

TEST_F(CloudClientBaseTest, NoUrlStartsNothing)
{
    EchoCloudClient client(m_service.BaseUrl(), &m_calls);
    CCloudRequest request;
    EXPECT_EQ(0, client.SendRequest("", request));
    EXPECT_TRUE(client.GetPendingRequests().empty());
    // The start value 77 shows that a refused start resets the id to 0 and does not leave it
    // unchanged.
    DWORD dwId = 77;
    EXPECT_FALSE(CHttpClientCloud::Start(nullptr, 1, "/quick", request, dwId, 0));
    EXPECT_EQ(0u, dwId);
    wqc::PumpEvents();
    EXPECT_TRUE(m_service.Requests().empty());
}

TEST_F(CloudClientBaseTest, DestroyingTheClientCancelsEveryPendingRequest)
{
    auto client = std::make_unique<EchoCloudClient>(m_service.BaseUrl(), &m_calls);
    CCloudRequest request;
    ASSERT_EQ(1, client->SendRequest("/held?a", request));
    ASSERT_EQ(1, client->SendRequest("/held?b", request));
    // Both requests must have reached the service first, so that the client dies while they are
    // truly under way.
    ASSERT_TRUE(wqc::PumpUntil([&] { return m_service.Requests().size() == 2; }));
    client.reset();
    m_open = true;
    // Both answers come back to the transport; neither may reach the dead client.
    wqc::PumpUntil([] { return false; }, 400);
    // The pump before this has a condition that never holds, so it runs for its full limit and
    // gives late answers time to show up.
    EXPECT_TRUE(m_calls.answers.empty());
    EXPECT_TRUE(m_calls.failures.empty());
}

TEST_F(CloudClientBaseTest, HttpErrorsArriveAsFailures)
{
    EchoCloudClient client(m_service.BaseUrl(), &m_calls);
    CCloudRequest request;
    ASSERT_EQ(1, client.SendRequest("/missing", request));
    ASSERT_TRUE(wqc::PumpUntil([&] { return m_calls.failures.size() == 1; }));
    // The service has no such route, and its 404 is passed on as the failure code. A failure
    // clears the pending id just as an answer does.
    EXPECT_EQ(404, m_calls.failures[0]);
    EXPECT_TRUE(client.GetPendingRequests().empty());
}

} // namespace
