// The body prefetcher: its passes driven by hand on a manual clock against the test kit's
// article pages (what it fetches, in which order, what it passes over, when it gives up), its
// thread started and stopped while a request is out, the clean-up of old cache files, and the
// registry of posted heap items.
#include "core/base/AppPath.h"
#include "core/base/SystemInfo.h"
#include "core/news/NewsContentCacher.h"
#include "platform/win/kernel/Profile.h"
#include "platform/wqc/EventLoop.h"
#include "platform/wqc/HttpClient.h"
#include "testkit/HttpService.h"
#include "testkit/NewsPages.h"
#include "tests/core/CoreTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace newscachertest
{

namespace fs = std::filesystem;

news::CNewsTitle MakerItem(const char* pszId, const char* pszTitle, const char* pszDateTime)
{
    news::CNewsTitle item;
    item.m_nType = 706;
    item.m_strId = pszId;
    item.m_strTitle = pszTitle;
    item.m_strDateTime = pszDateTime;
    item.GetKey();
    return item;
}

class NewsCacherTest : public coretest::ProgramFolderTest
{
protected:
    static void SetUpTestSuite()
    {
        wqc::EnsureEventLoop();
        IHttpClient::Initial();
    }
    void SetUp() override
    {
        testkit::AddNewsPages(m_http);
        ASSERT_TRUE(m_http.Start());
        WritePrivateProfileString("Web", "WQNewsHost", m_http.BaseUrl().c_str(),
                                  GetConfigFilePath());
    }
    void TearDown() override
    {
        wqc::PumpEvents();
        m_http.Stop();
    }
    fs::path CachePath(news::CNewsTitle item) const
    {
        return m_app.path() / "NewsContentCache" / std::to_string(item.m_nType) /
               (std::string(item.GetKey()) + ".dat");
    }
    // The ids of the bodies asked for so far, in order.
    std::vector<std::string> AskedIds() const
    {
        std::vector<std::string> ids;
        for (const testkit::HttpRequestInfo& r : m_http.Requests())
            if (r.path == "/news/unews.ashx")
                ids.push_back(r.params.at("id"));
        return ids;
    }
    void WriteFile(const fs::path& path, const std::string& text)
    {
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }

    testkit::HttpService m_http;
};

TEST_F(NewsCacherTest, FetchesOneBodyAtATimeNewestFirstAndGivesUpAfterFiveSeconds)
{
    news::CNewsContentCacher cacher;
    ASSERT_TRUE(cacher.CreateReceiver());
    cacher.BeginRun();
    const news::CNewsTitle older = MakerItem("a", "早盘综述", "2026-12-16 09:00:00");
    const news::CNewsTitle newest = MakerItem("b", "午间快评", "2026-12-16 11:30:00");
    const news::CNewsTitle cached = MakerItem("c", "收评", "2026-12-16 08:00:00");
    WriteFile(CachePath(cached), std::string(100, 'c'));

    // One page added twice queues each item once.
    const std::vector<news::CNewsTitle> page = {older, newest, cached};
    cacher.AddTitles(page);
    cacher.AddTitles(page);
    EXPECT_EQ(cacher.GetQueuedCount(), 3);

    // The newest first: the pick goes to this thread, which asks; the answer ends the wait.
    EXPECT_EQ(cacher.RunPass(), 0u);
    EXPECT_TRUE(cacher.IsWaiting());
    EXPECT_EQ(cacher.RunPass(), news::CNewsContentCacher::kWaitingPollMs); // nothing else yet
    ASSERT_TRUE(wqc::PumpUntil([&] { return !cacher.IsWaiting(); }));
    EXPECT_EQ(AskedIds(), std::vector<std::string>{"b"});
    EXPECT_TRUE(fs::exists(CachePath(newest)));
    ASSERT_NE(cacher.GetProvider(), nullptr);

    // The next answer is slow: the wait goes on up to 5 s, then the next item is taken; it is
    // in the cache already and is passed over without a request.
    m_http.Store().Put(testkit::NewsFaultKey("unews"), "slow");
    EXPECT_EQ(cacher.RunPass(), 0u);
    ASSERT_TRUE(wqc::PumpUntil([&] { return AskedIds().size() == 2 || !cacher.IsWaiting(); }));
    wqc::PumpEvents();
    EXPECT_TRUE(cacher.IsWaiting());
    m_clock.Advance(news::CNewsContentCacher::kGiveUpMs - 1);
    EXPECT_EQ(cacher.RunPass(), news::CNewsContentCacher::kWaitingPollMs);
    EXPECT_EQ(cacher.GetQueuedCount(), 1);
    m_clock.Advance(1);
    EXPECT_EQ(cacher.RunPass(), news::CNewsContentCacher::kIdlePollMs); // the cached one
    EXPECT_FALSE(cacher.IsWaiting());
    EXPECT_EQ(cacher.GetQueuedCount(), 0);
    EXPECT_EQ(cacher.RunPass(), news::CNewsContentCacher::kIdlePollMs); // nothing queued
    ASSERT_TRUE(wqc::PumpUntil([&] { return m_http.Requests().size() >= 2; }));
    EXPECT_EQ(AskedIds(), (std::vector<std::string>{"b", "a"}));
    // The late answer still fills the cache.
    ASSERT_TRUE(wqc::PumpUntil([&] { return fs::exists(CachePath(older)); }, 5000));
}

TEST_F(NewsCacherTest, SocketItemsAndTypesWithoutABodyArePassedOver)
{
    news::CNewsContentCacher cacher;
    ASSERT_TRUE(cacher.CreateReceiver());
    cacher.BeginRun();
    news::CNewsTitle socketItem;
    socketItem.m_nType = 801;
    socketItem.m_nNewsId = 5;
    socketItem.m_strDateTime = "2026-12-16 10:00:00";
    news::CNewsTitle noBody;
    noBody.m_nType = 800;
    noBody.m_nNewsId = 6;
    for (const news::CNewsTitle& item : {socketItem, noBody})
    {
        SCOPED_TRACE(item.m_nType);
        cacher.AddTitles(std::vector<news::CNewsTitle>{item});
        EXPECT_EQ(cacher.RunPass(), 0u);
        EXPECT_FALSE(cacher.IsWaiting());
        EXPECT_EQ(cacher.GetQueuedCount(), 0);
        wqc::PumpEvents();
        EXPECT_EQ(cacher.GetProvider(), nullptr);
    }
    EXPECT_TRUE(m_http.Requests().empty());
}

TEST_F(NewsCacherTest, TheCleanUpRunsOnceAFifteenMinutesAfterTheStart)
{
    CSystemInfo& info = CSystemInfo::GetInstance();
    const int nSaved = info.m_nLastClearNewsCacheDate;
    news::CNewsContentCacher cacher;
    cacher.BeginRun();
    info.m_nLastClearNewsCacheDate = 20261101;
    m_clock.Advance(news::CNewsContentCacher::kClearDelayMs);
    cacher.RunPass();
    EXPECT_FALSE(cacher.HasCleared());
    EXPECT_EQ(info.m_nLastClearNewsCacheDate, 20261101);
    m_clock.Advance(1);
    cacher.RunPass();
    EXPECT_TRUE(cacher.HasCleared());
    EXPECT_EQ(info.m_nLastClearNewsCacheDate, 20261216);
    // Not again in this run, however old the date.
    info.m_nLastClearNewsCacheDate = 20261101;
    m_clock.Advance(86400000);
    cacher.RunPass();
    EXPECT_EQ(info.m_nLastClearNewsCacheDate, 20261101);
    info.m_nLastClearNewsCacheDate = nSaved;
}

TEST_F(NewsCacherTest, ClearOldCacheDeletesOnlyOldBodyFilesOfTheCache)
{
    CSystemInfo& info = CSystemInfo::GetInstance();
    const int nSaved = info.m_nLastClearNewsCacheDate;
    const fs::path root = m_app.path() / "NewsContentCache";
    testsupport::TempDir outside;
    const auto daysAgo = [&](int nDays)
    {
        const auto now =
            std::chrono::system_clock::time_point(std::chrono::milliseconds(m_clock.UnixMs()));
        return std::chrono::file_clock::from_sys(now - std::chrono::hours(24 * nDays) -
                                                 std::chrono::minutes(1));
    };
    struct Row
    {
        const char* what;
        int lastClear;
        bool runs;
    };
    const std::vector<Row> rows = {
        {"4 days old: nothing goes", 20261212, false},
        {"5 days old: the old bodies go", 20261211, true},
        {"no date at all: runs", 20261399, true},
        {"zero: runs", 0, true},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        fs::remove_all(root);
        const fs::path oldBody = root / "706" / "old.dat";
        const fs::path youngBody = root / "706" / "young.dat";
        const fs::path deepBody = root / "900" / "x" / "deep.dat";
        const fs::path oldOther = root / "706" / "old.tmp";
        const fs::path oldText = root / "old.txt";
        const fs::path outsideBody = outside.path() / "keep.dat";
        for (const fs::path& p : {oldBody, youngBody, deepBody, oldOther, oldText, outsideBody})
            WriteFile(p, "body");
        for (const fs::path& p : {oldBody, deepBody, oldOther, oldText, outsideBody})
            fs::last_write_time(p, daysAgo(31));
        fs::last_write_time(youngBody, daysAgo(29));
        // Links to the outside, a folder and a file: neither followed nor deleted.
        fs::remove(root / "101");
        fs::create_directory_symlink(outside.path(), root / "101");
        fs::create_symlink(outsideBody, root / "706" / "link.dat");

        info.m_nLastClearNewsCacheDate = row.lastClear;
        news::CNewsContentCacher cacher;
        cacher.ClearOldCache();
        EXPECT_EQ(info.m_nLastClearNewsCacheDate, row.runs ? 20261216 : row.lastClear);
        EXPECT_EQ(fs::exists(oldBody), !row.runs);
        EXPECT_EQ(fs::exists(deepBody), !row.runs);
        EXPECT_TRUE(fs::exists(youngBody));
        EXPECT_TRUE(fs::exists(oldOther));
        EXPECT_TRUE(fs::exists(oldText));
        EXPECT_TRUE(fs::exists(outsideBody));
        EXPECT_TRUE(fs::is_symlink(root / "706" / "link.dat"));
        EXPECT_TRUE(fs::is_symlink(root / "101"));
    }

    // A cache folder that is itself a link to a folder elsewhere is left alone.
    fs::remove_all(root);
    fs::create_directory_symlink(outside.path(), root);
    fs::last_write_time(outside.path() / "keep.dat", daysAgo(40));
    info.m_nLastClearNewsCacheDate = 20200101;
    news::CNewsContentCacher cacher;
    cacher.ClearOldCache();
    EXPECT_TRUE(fs::exists(outside.path() / "keep.dat"));
    fs::remove(root);
    info.m_nLastClearNewsCacheDate = nSaved;
}

// The thread stopped while its request is out: the provider is deleted on this thread after
// the thread ended, and no answer comes afterwards.
TEST_F(NewsCacherTest, StoppingTheThreadWhileARequestIsOutIsClean)
{
    m_http.Store().Put(testkit::NewsFaultKey("unews"), "slow");
    news::CNewsContentCacher* pCacher = news::CNewsContentCacher::GetInstance();
    ASSERT_NE(pCacher->GetThreadHandle(), INVALID_HANDLE_VALUE);
    EXPECT_EQ(news::CNewsContentCacher::GetInstance(), pCacher);
    pCacher->AddTitles(
        std::vector<news::CNewsTitle>{MakerItem("a", "早盘综述", "2026-12-16 09:00:00"),
                                      MakerItem("b", "午间快评", "2026-12-16 11:30:00")});
    ASSERT_TRUE(wqc::PumpUntil([&] { return pCacher->GetProvider() != nullptr; }));
    // Stopped once the server holds the request (it is recorded on arrival, answered slowly):
    // a provider made is not yet a request out.
    ASSERT_TRUE(wqc::PumpUntil([&] { return AskedIds().size() == 1; }));
    news::CNewsContentCacher::DeleteInstance();
    wqc::PumpUntil([] { return false; }, testkit::kNewsSlowReplyMs + 300);
    EXPECT_EQ(AskedIds().size(), 1u);
    EXPECT_FALSE(fs::exists(
        m_app.path() / "NewsContentCache" / "706" /
        (std::string(MakerItem("b", "午间快评", "2026-12-16 11:30:00").GetKey()) + ".dat")));
}

TEST(NewsTitleQueueTest, ARegisteredItemTakenTwiceIsUsedOnce)
{
    news::CNewsTitle* pItem = news::NewNewsTitleInQueue();
    ASSERT_NE(pItem, nullptr);
    pItem->m_strTitle = "要闻";
    news::CNewsTitle* pFirst = news::GetNewsTitleQueue().Take(pItem);
    news::CNewsTitle* pSecond = news::GetNewsTitleQueue().Take(pItem);
    EXPECT_EQ(pFirst, pItem);
    EXPECT_EQ(pSecond, nullptr);
    EXPECT_EQ(pFirst->m_strTitle, CString("要闻"));
    delete pFirst;
}

} // namespace newscachertest
