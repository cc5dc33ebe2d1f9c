// The web news lists and the big events against the test kit's news pages: each provider's
// address and time stamp, the reply shapes, the watchlist's and the big events' repeat rules,
// failures that keep the list, and providers deleted with their requests still out.
#include "core/groups/Group.h"
#include "core/groups/GroupFile.h"
#include "core/news/NewsBigEventProvider.h"
#include "core/news/NewsHttpData.h"
#include "core/news/NewsLog.h"
#include "platform/win/kernel/Profile.h"
#include "platform/wqc/Buffer.h"
#include "platform/wqc/EventLoop.h"
#include "platform/wqc/HttpClient.h"
#include "testkit/HttpService.h"
#include "testkit/NewsPages.h"
#include "tests/core/CoreTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace newsweblisttest
{

// Runs the news providers against a local HTTP service and checks both the requests they send and
// the items they make of the replies. SetUp points the configured hosts at that service; a test
// then stores a watchlist if it needs one, calls Request and pumps the event loop until the
// listener's counter moves, the request id is 0 again or the service has seen the request. The
// service keeps its requests for the whole test, so counts by path add up from step to step.
// Repeat rules are tested by moving m_clock, not by waiting.
struct WebListener : news::IUpdateNewsTitleDataListener
{
    void OnNewsTitleUpdated() override { ++updated; }
    int updated = 0;
};

// The stamp is looked for in the parameter's name, not its value: a name has to begin with "time"
// and go on after it, so a plain "time" does not count.
bool HasTimeStamp(const testkit::HttpRequestInfo& request)
{
    for (const auto& [name, value] : request.params)
        if (name.rfind("time", 0) == 0 && name.size() > 4)
            return true;
    return false;
}

size_t CountOf(const std::string& text, char ch)
{
    return static_cast<size_t>(std::count(text.begin(), text.end(), ch));
}

class NewsWebListsTest : public coretest::ProgramFolderTest
{
protected:
    // Runs once before the first test of the suite, not before each; Wait later pumps this loop.
    static void SetUpTestSuite()
    {
        wqc::EnsureEventLoop();
        IHttpClient::Initial();
    }
    void SetUp() override
    {
        testkit::AddNewsPages(m_service);
        ASSERT_TRUE(m_service.Start());
        const std::string host = m_service.BaseUrl();
        // The five hosts lead to the same service, so the tests tell the providers apart by path
        // alone.
        for (const char* key :
             {"VexoNewsHost", "StockNewsHost", "StockAppHost", "WQNewsHost", "EventDataHost"})
            WritePrivateProfileString("Web", key, host.c_str(), GetConfigFilePath());
        // The sink captures the fixture, so TearDown has to take it out before the fixture is
        // gone.
        news::SetNewsLogSink([this](const CString& strLine)
                             { m_log.emplace_back(strLine.GetString()); });
    }
    void TearDown() override
    {
        news::SetNewsLogSink({});
        m_service.Stop();
    }
    // The requests of a path so far.
    std::vector<testkit::HttpRequestInfo> Asked(const std::string& path) const
    {
        // Copies, in the order the service lists them, so a result taken earlier does not grow
        // with later requests.
        std::vector<testkit::HttpRequestInfo> out;
        for (const testkit::HttpRequestInfo& r : m_service.Requests())
            if (r.path == path)
                out.push_back(r);
        return out;
    }
    static void SetWatchlist(const std::vector<DWORD>& ids)
    {
        CArray<DWORD, DWORD> arr;
        for (DWORD id : ids)
            arr.Add(id);
        // A failed ASSERT leaves this helper only; the calling test runs on with the old
        // watchlist.
        ASSERT_TRUE(SaveGroupIds(GROUP_CATEGORY_USER, GROUP_NAME_WATCHLIST, arr));
    }
    // Gives up after the limit, so a reply that does not come fails the surrounding ASSERT instead
    // of hanging the test.
    bool Wait(const std::function<bool()>& done) { return wqc::PumpUntil(done, 5000); }

    testkit::HttpService m_service;
    std::vector<std::string> m_log;
};

TEST_F(NewsWebListsTest, EachListAsksItsAddressAndReadsItsShape)
{
    // Out of order, with one id twice and one the web lists do not cover. The queries below hold
    // each remaining goods once, by rising id: 600000 as sh600000, 1000002 as sz000002 and 1399001
    // as sz399001, while 2001005 is left out.
    SetWatchlist({1399001, 600000, 600000, 1000002, 2001005});
    struct Row
    {
        int type;
        std::vector<int> params; // 16-bit values, or one int goods id for 700
        std::string path;
        std::string query; // the query without the time stamp
        const char* tag;
        size_t items;
    };
    const std::vector<Row> rows = {
        {700, {600000}, "/more.php", "q=sh600000&page=1", "orvanta", 12},
        {802, {80}, "/news/NewsList.ashx", "typeid=0103&top=80", "WQ", 80},
        {707, {}, "/index.php", "q=sh600000,sz000002,sz399001&modid=1", "orvanta", 9},
        {710,
         {},
         "/appstock/news/info/search",
         "symbol=sh600000,sz000002,sz399001&type=0&page=1&n=84",
         "orvanta",
         6},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.type);
        WebListener listener;
        std::unique_ptr<news::CNewsTitleData> provider(
            news::CreateNewsTitleData(&listener, row.type));
        ASSERT_NE(provider, nullptr);
        CBuffer params;
        // The width written has to match what the provider reads: a 32-bit goods id for 700,
        // 16-bit counts otherwise. Types 707 and 710 get an empty buffer and take their goods from
        // the watchlist.
        for (int v : row.params)
            row.type == 700 ? params.WriteInt(v) : params.WriteShort(v);
        provider->Request(params);
        ASSERT_TRUE(Wait([&] { return listener.updated == 1; }));
        const std::vector<testkit::HttpRequestInfo> asked = Asked(row.path);
        // Exactly one although the service's list is not cleared between rows, because no two rows
        // share a path.
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_TRUE(HasTimeStamp(asked[0]));
        // The stamp changes from request to request, so the comparison stops before it.
        EXPECT_EQ(asked[0].query.substr(0, asked[0].query.find("&time")), row.query);
        CSortArray<news::CNewsTitle> titles{0};
        provider->GetTitles(titles);
        ASSERT_EQ(titles.GetSize(), static_cast<INT_PTR>(row.items));
        for (INT_PTR i = 0; i < titles.GetSize(); ++i)
        {
            EXPECT_EQ(titles[i].m_nType, row.type);
            EXPECT_EQ(titles[i].m_strSourceTag, CString(row.tag));
            EXPECT_FALSE(titles[i].m_strTitle.IsEmpty());
            // The member is read directly, without GetKey, so the key must have been made by the
            // time the titles are handed out.
            EXPECT_EQ(std::strlen(titles[i].m_szKey), 32u);
        }
        if (row.type == 700)
        {
            EXPECT_EQ(titles[0].m_nOwnerId, 600000);
        }
        if (row.type == 707 || row.type == 710)
        {
            // Each item belongs to the goods its code names.
            std::set<int> owners;
            // Shows the codes turned back into ids: an item for sz000002 must carry 1000002. The
            // set folds the many items into their distinct owners.
            for (INT_PTR i = 0; i < titles.GetSize(); ++i)
                owners.insert(titles[i].m_nOwnerId);
            EXPECT_EQ(owners, (std::set<int>{600000, 1000002, 1399001}));
        }
    }
    // The maker's ids come as numbers and as strings: both are texts of the number.
    WebListener listener;
    // Asks for four items, and the four ids must come out as the same kind of text whichever way
    // the reply writes them.
    news::CNewsTitleData_WQCompany company(&listener);
    CBuffer params;
    params.WriteShort(4);
    company.Request(params);
    ASSERT_TRUE(Wait([&] { return listener.updated == 1; }));
    std::set<std::string> ids;
    for (INT_PTR i = 0; i < company.GetItems().GetSize(); ++i)
        ids.insert(company.GetItems()[i].m_strId.GetString());
    EXPECT_EQ(ids, (std::set<std::string>{"30000", "30001", "30002", "30003"}));
}

TEST_F(NewsWebListsTest, HeadlinesAskTheFirstFiftyIdsWithoutTimeStampAndDateShortTimes)
{
    WebListener listener;
    std::unique_ptr<news::CNewsTitleData> provider(news::CreateNewsTitleData(&listener, 701));
    // The cast is unchecked and relies on the factory making this class for 701.
    auto* pFocus = static_cast<news::CNewsTitleData_Focus*>(provider.get());
    CBuffer params;
    // Two counts, one for each half: the first limits the ids taken from the index, the second
    // becomes "top" in the other half's request.
    params.WriteShort(50);
    params.WriteShort(50);
    provider->Request(params);
    // Each half tells on its own; the index step tells nothing.
    ASSERT_TRUE(Wait([&] { return listener.updated == 2; }));
    const std::vector<testkit::HttpRequestInfo> index = Asked("/getVexoNewsIndex");
    ASSERT_EQ(index.size(), 1u);
    EXPECT_TRUE(HasTimeStamp(index[0]));
    const std::vector<testkit::HttpRequestInfo> items = Asked("/getVexoNewsListItems");
    ASSERT_EQ(items.size(), 1u);
    EXPECT_FALSE(HasTimeStamp(items[0]));
    const std::string ids = items[0].params.at("ids");
    // Fifty ids are joined by 49 commas, hence the one added.
    EXPECT_EQ(CountOf(ids, ',') + 1, 50u); // of 80 in the index
    // Two ids of six characters and a comma make the 13 compared; the last six are the fiftieth
    // id.
    EXPECT_EQ(ids.substr(0, 13), "vx0001,vx0002");
    EXPECT_EQ(ids.substr(ids.size() - 6), "vx0050");
    EXPECT_EQ(Asked("/news/newslist.ashx").at(0).params.at("top"), "50");

    const CSortArray<news::CNewsTitle>& first = pFocus->GetFirstHalf().GetItems();
    ASSERT_EQ(first.GetSize(), 50);
    int nShort = 0;
    for (INT_PTR i = 0; i < first.GetSize(); ++i)
    {
        // "MM-DD hh:mm" became this year's full form.
        EXPECT_EQ(first[i].m_strDateTime.Left(5), CString("2026-"));
        EXPECT_EQ(first[i].m_strSourceTag, CString("orvanta"));
        EXPECT_EQ(first[i].m_nType, 701);
        // "2026-" put before the 11 characters of "MM-DD hh:mm" gives 16, while a full time with
        // seconds has 19. The count below makes sure that the page held some short ones.
        if (first[i].m_strDateTime.GetLength() == 16)
            ++nShort;
    }
    EXPECT_GT(nShort, 0);
    CSortArray<news::CNewsTitle> all{0};
    provider->GetTitles(all);
    EXPECT_EQ(all.GetSize(), 100);
    EXPECT_EQ(pFocus->GetSecondHalf().GetItems()[0].m_strSourceTag, CString("WQ"));
}

TEST_F(NewsWebListsTest, StockNewsOfAnotherMarketSendsNothingAndKeepsItsItems)
{
    WebListener listener;
    news::CNewsTitleData_Stock provider(&listener);
    // A good list comes first, so that the ids refused below have something to lose.
    CBuffer first;
    first.WriteInt(1000002);
    provider.Request(first);
    ASSERT_TRUE(Wait([&] { return listener.updated == 1; }));
    const INT_PTR nItems = provider.GetItems().GetSize();
    ASSERT_GT(nItems, 0);
    EXPECT_EQ(Asked("/more.php").at(0).params.at("q"), "sz000002");
    for (int id : {5000700, 2001005, 0})
    {
        CBuffer params;
        params.WriteInt(id);
        provider.Request(params);
    }
    // The condition is never true, so the loop is pumped for the whole span and a request sent by
    // mistake has time to reach the service.
    wqc::PumpUntil([] { return false; }, 200);
    EXPECT_EQ(Asked("/more.php").size(), 1u);
    EXPECT_EQ(provider.GetItems().GetSize(), nItems);
    EXPECT_EQ(provider.GetItems()[0].m_nOwnerId, 1000002);
}

TEST_F(NewsWebListsTest, WatchlistNewsIsAskedOnceWithinThreeSecondsUnlessTheListChanged)
{
    SetWatchlist({600000});
    WebListener listener;
    news::CNewsTitleData_ZXXW provider(&listener);
    CBuffer params;
    provider.Request(params);
    // Still inside the three seconds with an unchanged list, so the second Request is dropped and
    // the count stays at one.
    m_clock.Advance(2000);
    provider.Request(params);
    ASSERT_TRUE(Wait([&] { return listener.updated == 1; }));
    EXPECT_EQ(Asked("/index.php").size(), 1u);
    // A changed watchlist goes at once.
    SetWatchlist({600000, 1000001});
    provider.Request(params);
    ASSERT_TRUE(Wait([&] { return Asked("/index.php").size() == 2; }));
    EXPECT_EQ(Asked("/index.php").back().params.at("q"), "sh600000,sz000001");
    // The same list again after 3 s goes too.
    m_clock.Advance(2999);
    provider.Request(params);
    m_clock.Advance(1);
    provider.Request(params);
    ASSERT_TRUE(Wait([&] { return Asked("/index.php").size() == 3; }));
    // An empty watchlist empties the list at once; its announcements are the two indexes'.
    ASSERT_TRUE(Wait([&] { return listener.updated >= 2; }));
    SetWatchlist({});
    // Nothing is pumped between here and the check, so the extra notice must come from within
    // Request itself.
    const int nTold = listener.updated;
    provider.Request(params);
    EXPECT_EQ(listener.updated, nTold + 1);
    EXPECT_EQ(provider.GetItems().GetSize(), 0);
    news::CNewsTitleData_ZXGG announcements(&listener);
    announcements.Request(params);
    ASSERT_TRUE(Wait([&] { return Asked("/appstock/news/info/search").size() == 1; }));
    // With no goods to ask for, the request falls back to these two symbols instead of being
    // skipped.
    EXPECT_EQ(Asked("/appstock/news/info/search")[0].params.at("symbol"), "sh000001,sz399001");
}

TEST_F(NewsWebListsTest, TheSameWatchlistIsNotSentAgainUntilThreeSecondsHavePassed)
{
    SetWatchlist({600000});
    WebListener listener;
    news::CNewsTitleData_ZXXW provider(&listener);
    CBuffer params;
    provider.Request(params);
    // The request id is nonzero while a request is out and 0 once it is finished, so it shows
    // right after the call whether one was sent.
    ASSERT_NE(provider.GetRequestId(), 0u);
    ASSERT_TRUE(Wait([&] { return listener.updated == 1 && provider.GetRequestId() == 0; }));
    // Each step: the time since the last send, and whether the same list goes again.
    struct Step
    {
        DWORD after;
        bool sent;
    } steps[] = {{0, false}, {2000, false}, {2999, false}, {3000, true},
                 {1, false}, {3001, true},  {5000, true}};
    size_t nSent = 1;
    DWORD dwSinceSend = 0;
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.after);
        // The steps give the time since the last send, the clock wants the difference: 0, 2000,
        // 2999, 3000 advance it by 0, 2000, 999 and 1. The numbers are unsigned, so the values
        // must not fall between two sends.
        m_clock.Advance(step.after - dwSinceSend);
        provider.Request(params);
        EXPECT_EQ(provider.GetRequestId() != 0, step.sent);
        if (step.sent)
        {
            ++nSent;
            dwSinceSend = 0;
            const int nTold = listener.updated;
            // Waits for the id as well as the notice: the next step reads a nonzero id as a new
            // send, so none may be left over.
            ASSERT_TRUE(
                Wait([&] { return listener.updated > nTold && provider.GetRequestId() == 0; }));
        }
        else
            dwSinceSend = step.after;
        EXPECT_EQ(Asked("/index.php").size(), nSent);
    }
    // A changed list inside the window goes at once.
    SetWatchlist({600000, 1000001});
    // The clock has not moved since the last send, so the change of the list alone lets this one
    // through.
    provider.Request(params);
    EXPECT_NE(provider.GetRequestId(), 0u);
    ASSERT_TRUE(Wait([&] { return Asked("/index.php").size() == nSent + 1; }));
}

TEST_F(NewsWebListsTest, BigEventsSkipPdfLinkByTypeAndAreNotAskedAgainWithinAHundredMinutes)
{
    WebListener listener;
    news::CNewsBigEventProvider provider(&listener);
    provider.RequestBigEvents(600036);
    ASSERT_TRUE(Wait([&] { return listener.updated == 1; }));
    const std::string path = "/temdata/sddv2/msgeval_v2/msgeval_v2600036.json";
    ASSERT_EQ(Asked(path).size(), 1u);
    EXPECT_TRUE(HasTimeStamp(Asked(path)[0]));
    CSortArray<news::CNewsTitle> events{0};
    provider.GetTitles(events);
    ASSERT_EQ(events.GetSize(), 6); // seven served, one a "PDF"
    bool bMsgType3 = false;
    for (INT_PTR i = 0; i < events.GetSize(); ++i)
    {
        const news::CNewsTitle& e = events[i];
        EXPECT_EQ(e.m_nType, 1000);
        EXPECT_EQ(e.m_nOwnerId, 600036);
        EXPECT_NE(e.m_strFormat.CompareNoCase("PDF"), 0);
        EXPECT_GT(e.m_nSeq, 0);
        CString strDate;
        // Takes the number apart by digits: 20261214 gives 2026, then 202612 % 100 = 12, then 14.
        // The text must agree with the number.
        strDate.Format("%04d-%02d-%02d", e.m_nDate / 10000, e.m_nDate / 100 % 100, e.m_nDate % 100);
        EXPECT_EQ(e.m_strDateTime, strDate);
        // For this message type the link is built from the item's id; the flag makes sure that the
        // page held such an item and the check really ran.
        if (e.m_nMsgType == 3)
        {
            bMsgType3 = true;
            EXPECT_EQ(e.m_strUrl, CString(m_service.BaseUrl().c_str()) +
                                      "/temdata/sddv2/bigindstextnt/bigindstextnt" + e.m_strId +
                                      ".json");
        }
        if (i > 0)
        {
            // Strictly greater, so the events served must have different dates.
            EXPECT_GT(events[i - 1].m_nDate, e.m_nDate); // newest first
        }
    }
    EXPECT_TRUE(bMsgType3);
    // With 9 as the first argument, the second ends up in the file name: 7 gives newme7.json.
    EXPECT_EQ(news::CNewsBigEventProvider::MakeEventLink(9, 7),
              CString(m_service.BaseUrl().c_str()) + "/temdata/sddv2/newme/newme7.json");

    // Exactly the repeat span is still refused and one millisecond more is sent, unlike the
    // watchlist, where the exact span is enough.
    m_clock.Advance(news::CNewsBigEventProvider::kRepeatMs);
    provider.RequestBigEvents(600036);
    EXPECT_EQ(provider.GetRequestCount(), 1);
    m_clock.Advance(1);
    provider.RequestBigEvents(600036);
    EXPECT_EQ(provider.GetRequestCount(), 2);
    ASSERT_TRUE(Wait([&] { return Asked(path).size() == 2 && listener.updated == 2; }));
    // Another goods drops the events at once, before its own arrive.
    provider.RequestBigEvents(1000001);
    // Read before the loop is pumped again, so the list was emptied by the call and not by a
    // reply.
    EXPECT_EQ(provider.GetItems().GetSize(), 0);
    ASSERT_TRUE(Wait([&] { return provider.GetItems().GetSize() == 6; }));
    EXPECT_EQ(provider.GetItems()[0].m_nOwnerId, 1000001);
}

TEST_F(NewsWebListsTest, FailedRepliesKeepAGoodListAndAnEmptyOneEmptiesIt)
{
    WebListener listener;
    news::CNewsTitleData_Stock provider(&listener);
    auto ask = [&]
    {
        const size_t nAsked = Asked("/more.php").size();
        CBuffer params;
        params.WriteInt(600000);
        provider.Request(params);
        // Waits for the id and not for the listener, since the id returns to 0 after a failed
        // reply as well as a good one.
        ASSERT_TRUE(Wait([&] { return provider.GetRequestId() == 0; }));
        EXPECT_EQ(Asked("/more.php").size(), nAsked + 1);
    };
    ask();
    ASSERT_EQ(provider.GetItems().GetSize(), 12);
    struct Case
    {
        const char* fault;
        const char* body;
    };
    // A fault changes how the page answers, a body replaces its text. A reply that can be read but
    // has no "data" counts as failed too.
    for (const Case& c :
         {Case{"http500", nullptr}, Case{"nonjson", nullptr}, Case{nullptr, "var x = {'data':"},
          Case{nullptr, ""}, Case{nullptr, "{'nodata':[]}"}})
    {
        SCOPED_TRACE(c.fault ? c.fault : c.body);
        // Both settings are cleared first, so that one left from the case before cannot decide
        // this one.
        m_service.Store().Erase(testkit::NewsFaultKey("stocknews"));
        m_service.Store().Erase(testkit::NewsBodyKey("stocknews"));
        if (c.fault)
            m_service.Store().Put(testkit::NewsFaultKey("stocknews"), c.fault);
        else
            m_service.Store().Put(testkit::NewsBodyKey("stocknews"), c.body);
        m_log.clear();
        ask();
        EXPECT_EQ(provider.GetItems().GetSize(), 12);
        // One log line for each failure, counted from the clear above.
        EXPECT_EQ(m_log.size(), 1u);
    }
    // Here "data" is present and empty, which is a valid answer, so the twelve items go.
    m_service.Store().Put(testkit::NewsBodyKey("stocknews"), "var x = {'data':[]};");
    ask();
    EXPECT_EQ(provider.GetItems().GetSize(), 0);
}

TEST_F(NewsWebListsTest, ProvidersDeletedWithRequestsOutHearNothing)
{
    SetWatchlist({600000});
    WebListener listener;
    for (int type : {700, 701, 707, 710, 802})
    {
        std::unique_ptr<news::CNewsTitleData> provider(news::CreateNewsTitleData(&listener, type));
        // Two requests for each provider, with the clock moved past the three seconds between
        // them, so that the watchlist news does not drop its second. Nothing is pumped before the
        // provider is deleted at the end of the round.
        for (int i = 0; i < 2; ++i)
        {
            CBuffer params;
            params.WriteInt(600000); // the goods id, or two 16-bit counts of 10,176 and 9
            provider->Request(params);
            m_clock.Advance(5000);
        }
    }
    {
        news::CNewsBigEventProvider events(&listener);
        // Two different goods, because the same one again would be held back by the repeat rule.
        events.RequestBigEvents(600000);
        events.RequestBigEvents(600001);
    }
    // The answers arrive after their providers went: nobody is called.
    wqc::PumpUntil([] { return false; }, 500);
    EXPECT_EQ(listener.updated, 0);
}

} // namespace newsweblisttest
