#include "tests/core/cloud/CloudTestSupport.h"

namespace
{

using cloudtest::CloudTest;
using cloudtest::kToken;
using cloudtest::kUid;

struct StockReply
{
    std::string action;
    std::string answer;
    bool failed;
};

class StockClient : public CCloudClientNoIndexVexo
{
public:
    using CCloudClientNoIndexVexo::CCloudClientNoIndexVexo;
    void OnReply(const CString& strAction, const CString& strAnswer, BOOL bFailed) override
    {
        replies.push_back({strAction.GetString(), strAnswer.GetString(), bFailed != FALSE});
    }
    int OnRequestFinished(CCloudRequest& request) override
    {
        ++finished;
        return CCloudClientNoIndexVexo::OnRequestFinished(request);
    }
    std::vector<StockReply> replies;
    int finished = 0;
};

class CloudStockServiceTest : public CloudTest
{
protected:
    void Act(StockClient& client, const CString& strAction)
    {
        const int nBefore = client.finished;
        CCloudRequest request;
        EXPECT_EQ(1, client.SendRequest(strAction, request));
        ASSERT_TRUE(wqc::PumpUntil([&] { return client.finished > nBefore; }));
    }
};

TEST_F(CloudStockServiceTest, NotesActionsGoToTheManageFormAndOthersToTheApi)
{
    StockClient client(kUid, FALSE, kToken, Root());
    struct Case
    {
        const char* action;
        const char* path;
    } cases[] = {
        {"upd&code=sh600000&notes=buy", "/pstock/view/manage.php"},
        {"show", "/pstock/view/pstockapi.php"},
        {"showalert&scode=sh600000", "/pstock/view/pstockapi.php"},
        {"updalert&scode=sh600000&alert=10.5", "/pstock/view/pstockapi.php"},
        {"notes&code=sh600000", "/pstock/view/pstockapi.php"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.action);
        Act(client, c.action);
        const auto requests = m_service.Requests();
        ASSERT_FALSE(requests.empty());
        EXPECT_EQ("GET", requests.back().method);
        EXPECT_EQ(c.path, requests.back().path);
        ASSERT_FALSE(client.replies.empty());
        EXPECT_FALSE(client.replies.back().failed);
        EXPECT_EQ(c.action, client.replies.back().action);
        EXPECT_NE(std::string::npos, client.replies.back().answer.find("\"retcode\":"));
    }
    const auto requests = m_service.Requests();
    EXPECT_EQ(std::string("action=upd&code=sh600000&notes=buy&stktype=cn&grpid=2&check=2&uin=") +
                  kUid + "&key=" + kToken + "&_rnd=1000",
              requests[0].query);
    EXPECT_EQ(std::string("appn=tarnel&action=show&check=2&uin=") + kUid + "&key=" + kToken +
                  "&_rnd=1000",
              requests[1].query);
    EXPECT_EQ(std::optional<std::string>("buy"),
              m_service.Store().Get(testkit::StockServiceKey(kUid, "notes/sh600000")));
}

TEST_F(CloudStockServiceTest, FailedSendsAreReportedOnceEachThenTheAnswer)
{
    StockClient client(kUid, FALSE, kToken, Root());
    m_service.Store().Put(testkit::StockServiceKey(kUid, "list"), "sh600000|sz000001");
    SetFault("pstock", "http500*2");
    Act(client, "show");
    ASSERT_EQ(3u, client.replies.size());
    EXPECT_TRUE(client.replies[0].failed);
    EXPECT_TRUE(client.replies[1].failed);
    EXPECT_EQ("", client.replies[0].answer);
    EXPECT_FALSE(client.replies[2].failed);
    EXPECT_NE(std::string::npos, client.replies[2].answer.find("sh600000|sz000001"));
    EXPECT_EQ(3u, RequestsTo("/pstock").size());

    // Three failures: reported three times, then given up.
    SetFault("pstock", "http500");
    client.replies.clear();
    Act(client, "show");
    EXPECT_EQ(3u, client.replies.size());
    for (const StockReply& reply : client.replies)
        EXPECT_TRUE(reply.failed);
    ExpectNoTokenInLog();
}

TEST_F(CloudStockServiceTest, ActionsChangeTheServiceStatePerUser)
{
    StockClient client(kUid, FALSE, kToken, Root());
    Act(client, "add&scode=sh600000|sz000001");
    Act(client, "order&stocklist=sz000001|sh600000");
    Act(client, "del&scode=sh600000");
    Act(client, "show");
    EXPECT_NE(std::string::npos, client.replies.back().answer.find("\"stocklist\":\"sz000001\""));
    StockClient other("10002", FALSE, kToken, Root("10002"));
    Act(other, "show");
    EXPECT_NE(std::string::npos, other.replies.back().answer.find("\"stocklist\":\"\""));
}

TEST_F(CloudStockServiceTest, GuestsAndMissingIdentitiesSendNothing)
{
    StockClient guest("X_guest", TRUE, "", Root("X_guest"));
    StockClient tokenless(kUid, FALSE, "", Root());
    CCloudRequest request;
    EXPECT_EQ(0, guest.SendRequest("show", request));
    EXPECT_EQ(0, tokenless.SendRequest("show", request));
    EXPECT_EQ(0, tokenless.SendRequest("", request));
    request.kind = 4;
    // A write action carries no value, so it has no URL either.
    StockClient client(kUid, FALSE, kToken, Root());
    EXPECT_EQ(0, client.SendRequest("show", request));
    wqc::PumpEvents();
    EXPECT_TRUE(m_service.Requests().empty());
    EXPECT_TRUE(guest.replies.empty());
}

} // namespace
