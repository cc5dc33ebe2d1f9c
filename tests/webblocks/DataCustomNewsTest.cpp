// The synced custom web tabs: the cloud's "url_list" lands in "url.dat" and sets loaded, a
// failed download never does, a guest's save removes the guest-merge list, and a guest's tabs
// merge by name into the account's.
#include "tests/core/cloud/CloudTestSupport.h"

#include "core/base/User.h"
#include "core/text/JsonRoutines.h"
#include "webblocks/DataCustomNews.h"
#include "webblocks/WebUrlManager.h"

#include <gtest/gtest.h>

namespace
{

using cloudtest::CloudTest;
using cloudtest::kToken;
using cloudtest::kUid;

// Each test works on lists built from an Identity, which says whose data it is, where the local
// files lie and whether the cloud takes part.
class DataCustomNewsTest : public CloudTest
{
protected:
    // The factory, the handler, the current user and the tab list outlive a test, so they are
    // reset here. The handlers capture the test's variables by reference and must be gone before
    // another test can trigger them.
    ~DataCustomNewsTest() override
    {
        SetUserDataFactory({});
        SetUserDataDownloadedHandler({});
        CUser::GetInstance().SetUser("", "", "");
        CWebUrlManager::GetInstance()->ClearUserUrls();
    }
    // A local-only identity carries an empty token; otherwise the test token is used. The folder
    // follows the user, so "Guest" and the account keep separate files.
    UserDataIdentity Identity(const std::string& user = kUid, BOOL bLocalOnly = FALSE) const
    {
        UserDataIdentity identity;
        identity.strUserId = user.c_str();
        identity.strToken = bLocalOnly ? "" : kToken;
        identity.strFolder = Root(user);
        identity.bLocalOnly = bLocalOnly;
        return identity;
    }
};

TEST_F(DataCustomNewsTest, DownloadStoresTheCloudListAndSetsLoaded)
{
    // The text holds a "url_list" member beside "UserData"; the checks below compare the whole
    // text, so the download has to store it unchanged, not a rewritten form.
    const std::string list =
        R"({"url_list":"url_list","UserData":[{"name":"财经","url":"http://a/"}]})";
    SetPortalValue("zxurl", "url_list", list);
    int nReports = 0;
    SetUserDataDownloadedHandler([&] { ++nReports; });
    CDataCustomNews news(Identity());
    EXPECT_EQ(news.GetDataKind(), USERDATA_CUSTOMNEWS);
    news.Download("other"); // only "downurl" downloads
    news.Download("downurl");
    // The answer comes in asynchronously, so events are pumped until the object reports itself
    // loaded.
    ASSERT_TRUE(wqc::PumpUntil([&] { return news.IsLoaded() != FALSE; }));
    EXPECT_EQ(nReports, 1);
    EXPECT_EQ(ReadLocal("CustomNews/url.dat"), list);
    CString strText;
    ASSERT_TRUE(news.ReadLocal("url", strText));
    EXPECT_EQ(std::string(strText.GetString()), list);
    EXPECT_TRUE(news.HasLocalData());
    // A single name read from the cloud shows that Download("other") sent no request of its own.
    ASSERT_EQ(ReadNames().size(), 1u);
    EXPECT_EQ(ReadNames()[0], "url_list");
}

TEST_F(DataCustomNewsTest, AFailedDownloadNeverSetsLoaded)
{
    // Makes the service answer reads with an HTTP 500 error.
    SetFault("get", "http500");
    int nReports = 0;
    SetUserDataDownloadedHandler([&] { ++nReports; });
    CDataCustomNews news(Identity());
    news.Download("downurl");
    // Gives repeated tries time to reach the service. The result is not checked here; the next
    // wait, for no pending request, is the one that must succeed before the state is judged.
    wqc::PumpUntil([&] { return RequestsTo("/RoDuzuzUre/api/GetValueByKeyVexo").size() >= 3; });
    ASSERT_TRUE(wqc::PumpUntil([&] { return news.GetPendingRequests().empty(); }));
    EXPECT_FALSE(news.IsLoaded());
    EXPECT_EQ(nReports, 0);
    // The error must not leave a local file either, as its text could later be read as a list.
    EXPECT_FALSE(LocalExists("CustomNews/url.dat"));
}

TEST_F(DataCustomNewsTest, AGuestsSaveRemovesTheMergeListAndSendsNothing)
{
    CUser::GetInstance().SetUser("X_0011223344AA", "", "");
    // Creates the merge list that the guest's save has to remove; the next line makes sure it is
    // really there, or its absence later would prove nothing.
    ASSERT_TRUE(RecordGuestMerge("20002"));
    ASSERT_TRUE(std::filesystem::exists(m_app.path() / "UserData" / "GuestMerge.json"));
    CDataCustomNews news(Identity("Guest", TRUE));
    // An empty text is refused and is no save.
    EXPECT_FALSE(news.Save("url", ""));
    ASSERT_TRUE(news.Save("url", R"({"UserData":[{"name":"a","url":"http://a/"}]})"));
    EXPECT_FALSE(std::filesystem::exists(m_app.path() / "UserData" / "GuestMerge.json"));
    EXPECT_TRUE(news.HasLocalData());
    news.Download("downurl");
    // Lets a request that was wrongly sent get to the service before its request list is checked.
    wqc::PumpEvents();
    EXPECT_TRUE(m_service.Requests().empty());
    EXPECT_FALSE(news.IsLoaded());
}

TEST_F(DataCustomNewsTest, AGuestsTabsMergeByNameIntoTheAccount)
{
    CDataCustomNews guest(Identity("Guest", TRUE));
    // "caijing" differs from the account's "CaiJing" in case alone, while "港股" is new to the
    // account.
    ASSERT_TRUE(guest.Save("url", R"({"UserData":[{"name":"caijing","url":"http://guest/"},)"
                                  R"({"name":"港股","url":"http://hk/"}]})"));
    // MergeFrom(nullptr) names no source, so the guest's list is reached through this factory;
    // bGuest selects the identity, and other kinds of data get no object.
    SetUserDataFactory(
        [&](int nKind, BOOL bGuest) -> CDataInterface*
        {
            if (nKind != USERDATA_CUSTOMNEWS)
                return nullptr;
            return new CDataCustomNews(bGuest ? Identity("Guest", TRUE) : Identity());
        });
    EXPECT_FALSE(guest.MergeFrom(nullptr)); // never into a local-only list

    CDataCustomNews news(Identity());
    ASSERT_TRUE(news.Save("url", R"({"UserData":[{"name":"CaiJing","url":"http://mine/"}]})"));
    // The first upload is over before the merged list goes (two writes in flight may land in
    // either order).
    ASSERT_TRUE(wqc::PumpUntil([&] { return news.GetPendingRequests().empty(); }));
    // The merge goes into the loaded list, as the download left it.
    CString strMine;
    ASSERT_TRUE(news.ReadLocal("url", strMine));
    ASSERT_TRUE(CWebUrlManager::GetInstance()->LoadJson(strMine));
    ASSERT_TRUE(news.MergeFrom(nullptr));
    CString strText;
    ASSERT_TRUE(news.ReadLocal("url", strText));
    Json::Value document;
    ASSERT_TRUE(ParseJson(strText, document));
    const Json::Value& tabs = document["UserData"];
    // Two guest tabs and one account tab give two, not three: "caijing" and "CaiJing" count as the
    // same name. The account's tab stays first and the guest's new one follows it.
    ASSERT_EQ(tabs.size(), 2u);
    EXPECT_STREQ(tabs[0]["url"].asCString(), "http://mine/"); // the account's own name wins
    EXPECT_STREQ(tabs[1]["url"].asCString(), "http://hk/");
    // The merged list is uploaded too.
    ASSERT_TRUE(wqc::PumpUntil([&] { return WrittenNames().size() >= 2; }));
    // The second write has been seen by the service, but the request must also be over before the
    // stored value is read.
    ASSERT_TRUE(wqc::PumpUntil([&] { return news.GetPendingRequests().empty(); }));
    const auto value = PortalValue("zxurl", "url_list");
    ASSERT_TRUE(value.has_value());
    EXPECT_NE(value->find("http://hk/"), std::string::npos) << *value;
}

} // namespace
