/*
 * Drives CCloudClientNoIndexVexo against the test kit's local HTTP service. An action string goes
 * in through SendRequest, the event loop is pumped until the client reports the request finished,
 * and the checks then compare the requests the service recorded, the values in its store and the
 * replies the client got. StockClient keeps the replies and the finish count that the waits depend
 * on. Act covers one action at a time; the last test sends several without waiting, to check their
 * order.
 */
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
        // The texts are copied into std::string, so a reply can be checked after the callback's
        // arguments are gone. Comparing with FALSE turns every nonzero BOOL into true.
        replies.push_back({strAction.GetString(), strAnswer.GetString(), bFailed != FALSE});
    }
    int OnRequestFinished(CCloudRequest& request) override
    {
        // Only counts; the base class still does the real work and its return value is passed on
        // unchanged, so the client behaves as it would without the test.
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
        // The count is read before the send, so a request that finished inside SendRequest would
        // still end the wait. Waiting for a fixed total instead would break as soon as a client
        // runs a second action.
        const int nBefore = client.finished;
        CCloudRequest request;
        EXPECT_EQ(1, client.SendRequest(strAction, request));
        // A failed ASSERT leaves Act but not the calling test, so the caller's own checks still
        // run after a timeout.
        ASSERT_TRUE(wqc::PumpUntil([&] { return client.finished > nBefore; }));
    }
};

TEST_F(CloudStockServiceTest, NotesActionsGoToTheManageFormAndOthersToTheApi)
{
    StockClient client(kUid, FALSE, kToken, Root());
    // The list is planted because show answers with one row per listed code. The cases also build
    // on each other: the note written by the first one, buy, is what the second expects in its
    // row, so their order matters.
    m_service.Store().Put(testkit::StockServiceKey(kUid, "list"), "sh600000");
    struct Case
    {
        const char* action;
        const char* path;
        const char* answer; // a part of the answer
    } cases[] = {
        {"upd&code=sh600000&notes=buy", "/pstock/view/manage.php", "\"retcode\":0"},
        // show and showalert answer in the service's text form.
        {"show", "/pstock/view/pstockapi.php", "sh600000~stk~~~buy~0|"},
        {"showalert&scode=sh600000", "/pstock/view/pstockapi.php", "0~0.00~0~0.00~0~0.00~0~0~0"},
        {"updalert&scode=sh600000&alert=10.5", "/pstock/view/pstockapi.php", "\"retcode\":0"},
        {"notes&code=sh600000", "/pstock/view/pstockapi.php", "\"retcode\":-2"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.action);
        Act(client, c.action);
        // Fetched again after each action, so back() is the request of the current case.
        const auto requests = m_service.Requests();
        ASSERT_FALSE(requests.empty());
        EXPECT_EQ("GET", requests.back().method);
        EXPECT_EQ(c.path, requests.back().path);
        ASSERT_FALSE(client.replies.empty());
        EXPECT_FALSE(client.replies.back().failed);
        EXPECT_EQ(c.action, client.replies.back().action);
        EXPECT_NE(std::string::npos, client.replies.back().answer.find(c.answer))
            << client.replies.back().answer;
    }
    // The whole query is compared, which makes the order of the parameters part of the check.
    // Index 0 is the upd request and index 1 is show; only the latter starts with appn.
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
    // The first two attempts fail and the third gets through, so a single send gives the replies
    // failed, failed, answer.
    SetFault("pstock", "http500*2");
    Act(client, "show");
    // Act waited for one finish only, yet three replies are there: OnReply runs for every attempt,
    // while OnRequestFinished counts the request once, at its end.
    ASSERT_EQ(3u, client.replies.size());
    EXPECT_TRUE(client.replies[0].failed);
    EXPECT_TRUE(client.replies[1].failed);
    EXPECT_EQ("", client.replies[0].answer);
    EXPECT_FALSE(client.replies[2].failed);
    EXPECT_EQ("sh600000~stk~~~~0|sz000001~stk~~~~0|", client.replies[2].answer);
    EXPECT_EQ(3u, RequestsTo("/pstock").size());

    // Three failures: reported three times, then given up.
    SetFault("pstock", "http500");
    // Cleared because the count below is absolute; with the three earlier replies left in, it
    // would be six.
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
    // The list goes from sh600000, sz000001 to the reversed order, and then to sz000001 alone
    // after del. The alert set next turns the last field of its show row from 0 to 1.
    Act(client, "add&scode=sh600000|sz000001");
    Act(client, "order&stocklist=sz000001|sh600000");
    Act(client, "del&scode=sh600000");
    Act(client, "updalert&scode=sz000001&alert=1~5.00~0~0.00~0~0.00~0~0~0");
    Act(client, "show");
    EXPECT_EQ("sz000001~stk~~~~1|", client.replies.back().answer);
    Act(client, "showalert&scode=sz000001");
    EXPECT_EQ("1~5.00~0~0.00~0~0.00~0~0~0", client.replies.back().answer);
    // The same token under another user id gives an empty list, so the state is kept by user and
    // not by token.
    StockClient other("10002", FALSE, kToken, Root("10002"));
    Act(other, "show");
    EXPECT_EQ("", other.replies.back().answer);
}

TEST_F(CloudStockServiceTest, GuestsAndMissingIdentitiesSendNothing)
{
    StockClient guest("X_guest", TRUE, "", Root("X_guest"));
    StockClient tokenless(kUid, FALSE, "", Root());
    CCloudRequest request;
    EXPECT_EQ(0, guest.SendRequest("show", request));
    EXPECT_EQ(0, tokenless.SendRequest("show", request));
    EXPECT_EQ(0, tokenless.SendRequest("", request));
    // This client has both an id and a token, so the kind alone makes SendRequest return 0.
    request.kind = 4;
    // A write action carries no value, so it has no URL either.
    StockClient client(kUid, FALSE, kToken, Root());
    EXPECT_EQ(0, client.SendRequest("show", request));
    // One round of the event loop lets anything queued despite the 0 reach the service before the
    // check for no requests.
    wqc::PumpEvents();
    EXPECT_TRUE(m_service.Requests().empty());
    EXPECT_TRUE(guest.replies.empty());
}

// Changes of one value of the service sent while an earlier one is on its way: the service ends
// with the newest alarm and note, and list changes arrive in the order they were made.
TEST_F(CloudStockServiceTest, TheLaterChangeOfAValueWins)
{
    StockClient client(kUid, FALSE, kToken, Root());
    // The fault holds an answer back, so the later actions are sent while an earlier one is still
    // under way.
    SetFault("pstock", "slow:400*1");
    const char* actions[] = {
        "updalert&scode=sh600000&alert=1~5.00~0~0.00~0~0.00~0~0~0",
        "updalert&scode=sh600000&alert=1~7.00~0~0.00~0~0.00~0~0~0",
        "add&scode=sz000001",
        "del&scode=sz000001",
        "add&scode=sz000002",
    };
    for (const char* action : actions)
    {
        CCloudRequest request;
        EXPECT_EQ(1, client.SendRequest(action, request));
    }
    // All five must finish before the store is read. Adding and deleting sz000001 leaves nothing
    // of it, and sz000002 follows; had the del overtaken its add, sz000001 would still be listed.
    ASSERT_TRUE(wqc::PumpUntil([&] { return client.finished >= 5; }));
    EXPECT_EQ(std::optional<std::string>("1~7.00~0~0.00~0~0.00~0~0~0"),
              m_service.Store().Get(testkit::StockServiceKey(kUid, "alert/sh600000")));
    EXPECT_EQ(std::optional<std::string>("sz000002"),
              m_service.Store().Get(testkit::StockServiceKey(kUid, "list")));
}

} // namespace
