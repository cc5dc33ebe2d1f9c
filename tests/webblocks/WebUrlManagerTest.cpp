// The custom web-tab list: the default entry and its file, the bound of 20, deletion answers,
// the list text and its escaping, the notices in their order, a damaged or too long text, the
// recommended addresses; and its synced copy: save, download, guest merge.
#include "webblocks/WebUrlManager.h"

#include "core/base/SignedXml.h"
#include "core/base/User.h"
#include "core/base/WebSettings.h"
#include "core/text/JsonRoutines.h"
#include "platform/win/user/GuiApplication.h"
#include "tests/core/cloud/CloudTestSupport.h"
#include "tests/webblocks/WebBlocksTestSupport.h"
#include "webblocks/DataCustomNews.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// Points to the notices of the running test, as the window procedure below has no access to the
// fixture. It is null outside a test.
std::vector<WPARAM>* g_webUrlNotices = nullptr;

LRESULT CALLBACK WebUrlListenerProc(HWND h, UINT m, WPARAM wp, LPARAM lp)
{
    if (m == WM_WEBURL_NOTIFY && g_webUrlNotices)
    {
        // Only wParam is kept, as the tests tell the notices apart by it: a load sends 1 and then
        // 2, a new entry sends 3.
        g_webUrlNotices->push_back(wp);
        return 0;
    }
    return DefWindowProc(h, m, wp, lp);
}

// A list text of n entries "tab0".."tab<n-1>".
CString WebUrlListOf(int n)
{
    CString strText = "{\"UserData\":[";
    for (int i = 0; i < n; ++i)
    {
        CString strEntry;
        strEntry.Format("%s{\"name\":\"tab%d\",\"url\":\"http://h/%d\"}", i ? "," : "", i, i);
        strText += strEntry;
    }
    return strText + "]}";
}

// Copies the names out in list order, so that a test can compare them after the entries behind the
// pointers have been replaced.
std::vector<std::string> WebUrlNames()
{
    std::vector<WebUrlItem*> items;
    CWebUrlManager::GetInstance()->GetAllUrls(items);
    std::vector<std::string> names;
    for (WebUrlItem* pItem : items)
        names.emplace_back(pItem->name.GetString());
    return names;
}

// The cloud service and program folder of the cloud tests, a user "10001" logged in, the
// manager emptied and a window listening to it.
class WebUrlManagerTest : public cloudtest::CloudTest
{
protected:
    void SetUp() override
    {
        CloudTest::SetUp();
        pelvar::EnsureGuiApplication();
        static bool registered = false;
        if (!registered)
        {
            WNDCLASS wc{};
            wc.lpfnWndProc = WebUrlListenerProc;
            wc.lpszClassName = "WebUrlListenerWnd";
            RegisterClass(&wc);
            registered = true;
        }
        CUser::GetInstance().SetUser(cloudtest::kUid, cloudtest::kToken, "");
        // The manager is one object for the whole process and still holds the last test's entries.
        // It is emptied before the listener is added, so the clearing leaves no trace in
        // m_notices.
        Manager()->ClearUserUrls();
        Manager()->ClearAdviceUrls();
        g_webUrlNotices = &m_notices;
        m_listener = CreateWindowEx(0, "WebUrlListenerWnd", "", WS_POPUP, 0, 0, 10, 10, nullptr,
                                    nullptr, nullptr, nullptr);
        Manager()->AddListener(m_listener);
        Manager()->AddListener(m_listener); // once only
    }
    void TearDown() override
    {
        // The listener leaves before its window is destroyed, and the pointer to m_notices is
        // cleared before the lists are emptied.
        Manager()->RemoveListener(m_listener);
        DestroyWindow(m_listener);
        g_webUrlNotices = nullptr;
        Manager()->ClearUserUrls();
        Manager()->ClearAdviceUrls();
        // Tests install lambdas that refer to their own local variables, so both hooks must be
        // empty again once a test has ended.
        SetUserDataFactory({});
        SetUserDataDownloadedHandler({});
        CUser::GetInstance().SetUser("", "", "");
        CloudTest::TearDown();
    }
    // The program folder of the other web-block tests comes back after the suite: the folder
    // fixture's own destructor, which runs after ours, empties it.
    static void TearDownTestSuite() { pelvar::SetAppPathOverride(webblockstest::Folder().c_str()); }

    static CWebUrlManager* Manager() { return CWebUrlManager::GetInstance(); }
    std::string DefaultFile() const { return ReadLocal("defaultURL.dat"); }
    // The user's id decides the folder. A local-only identity also has no token, which is how the
    // guest's data is set up below.
    UserDataIdentity Identity(const std::string& user = cloudtest::kUid,
                              BOOL bLocalOnly = FALSE) const
    {
        UserDataIdentity identity;
        identity.strUserId = user.c_str();
        identity.strToken = bLocalOnly ? "" : cloudtest::kToken;
        identity.strFolder = Root(user);
        identity.bLocalOnly = bLocalOnly;
        return identity;
    }

    std::vector<WPARAM> m_notices;
    HWND m_listener = nullptr;
};

// The default entry depends on defaultURL.dat as well as on the list text. With no file the
// default is written and shown; with a file that exists but is empty the user has deleted it, and
// the list stays empty.
TEST_F(WebUrlManagerTest, NewUserGetsTheDefaultEntryUntilDeleted)
{
    // A file left behind would change what the first load does, so its absence is a condition of
    // the test.
    ASSERT_FALSE(LocalExists("defaultURL.dat"));
    ASSERT_TRUE(Manager()->LoadJson(""));
    EXPECT_EQ(m_notices, (std::vector<WPARAM>{1, 2}));
    ASSERT_EQ(WebUrlNames(),
              std::vector<std::string>{CWebUrlManager::GetDefaultName().GetString()});
    EXPECT_EQ(DefaultFile(), CWebUrlManager::GetDefaultJsonText().GetString());
    EXPECT_EQ(Manager()->GetJson(), CWebUrlManager::GetDefaultJsonText());
    // A text without any entry falls back to the default too, now read from its file.
    ASSERT_TRUE(Manager()->LoadJson("{\"UserData\":[]}"));
    EXPECT_EQ(WebUrlNames().size(), 1u);

    std::vector<WebUrlItem*> items;
    Manager()->GetAllUrls(items);
    // The list held only this entry, so there is none to show next and the answer is null.
    EXPECT_EQ(Manager()->DeleteUrl(items[0]), nullptr);
    // The file must stay, though emptied. If it were removed, the next load would take the user
    // for a new one and bring the default back.
    EXPECT_TRUE(LocalExists("defaultURL.dat"));
    EXPECT_EQ(DefaultFile(), "");
    CString strText;
    Manager()->MakeJson(strText);
    EXPECT_EQ(strText, "{\"UserData\":[]}");
    // The next load shows no tabs, and says so (the pages of the old tabs must go).
    m_notices.clear();
    // The same text gave the default entry further up; now that the file is empty it gives no
    // entries.
    ASSERT_TRUE(Manager()->LoadJson(strText));
    EXPECT_TRUE(WebUrlNames().empty());
    EXPECT_EQ(m_notices, (std::vector<WPARAM>{1, 2}));
}

TEST_F(WebUrlManagerTest, AddingIsBoundedAndANameInAnotherCaseUpdates)
{
    // Nineteen entries leave exactly one place below the bound of 20.
    ASSERT_TRUE(Manager()->LoadJson(WebUrlListOf(19)));
    m_notices.clear();
    WebUrlItem* pTwentieth = Manager()->AddUserUrl("new", "http://new/");
    ASSERT_NE(pTwentieth, nullptr);
    EXPECT_EQ(m_notices, std::vector<WPARAM>{3});
    // The twenty-first entry is refused with null, and the list and its count stay as they were.
    EXPECT_EQ(Manager()->AddUserUrl("more", "http://more/"), nullptr);
    EXPECT_EQ(Manager()->GetUserUrlCount(), 20);
    EXPECT_FALSE(Manager()->ContainsName("more"));

    ASSERT_TRUE(Manager()->LoadJson(WebUrlListOf(2)));
    m_notices.clear();
    WebUrlItem* pSame = Manager()->AddUserUrl("TAB1", "http://other/");
    ASSERT_NE(pSame, nullptr);
    // The name is found without regard to case, so "TAB1" meets the loaded tab1. That entry keeps
    // its spelling and takes the new address, and no second one is made.
    EXPECT_EQ(pSame, Manager()->FindUrlByName("tab1"));
    EXPECT_EQ(pSame->name, "tab1");
    EXPECT_EQ(pSame->url, "http://other/");
    // Changing an address sends no notice, unlike adding an entry.
    EXPECT_TRUE(m_notices.empty());
    EXPECT_EQ(Manager()->GetUserUrlCount(), 2);
}

// The answer is the entry that followed the deleted one, or the one before it if the last was
// deleted, or null if the list is now empty. A pointer that is not in the list deletes nothing and
// is answered with the first entry.
TEST_F(WebUrlManagerTest, DeleteAnswersTheEntryToShowNext)
{
    WebUrlItem stranger;
    struct Case
    {
        const char* what;
        int nEntries;
        int nDeleted;     // -1: a pointer not in the list
        const char* next; // null: none
        std::vector<std::string> left;
    };
    const Case cases[] = {
        {"only entry", 1, 0, nullptr, {}},
        {"first of three", 3, 0, "tab1", {"tab1", "tab2"}},
        {"middle of three", 3, 1, "tab2", {"tab0", "tab2"}},
        {"last of three", 3, 2, "tab1", {"tab0", "tab1"}},
        {"unknown pointer", 3, -1, "tab0", {"tab0", "tab1", "tab2"}},
    };
    for (const Case& c : cases)
    {
        ASSERT_TRUE(Manager()->LoadJson(WebUrlListOf(c.nEntries))) << c.what;
        std::vector<WebUrlItem*> items;
        // Fetched anew in each round, because the load above has replaced the entries the old
        // pointers referred to.
        Manager()->GetAllUrls(items);
        m_notices.clear();
        WebUrlItem* pNext = Manager()->DeleteUrl(c.nDeleted < 0 ? &stranger : items[c.nDeleted]);
        if (c.next == nullptr)
            EXPECT_EQ(pNext, nullptr) << c.what;
        else
        {
            ASSERT_NE(pNext, nullptr) << c.what;
            EXPECT_EQ(pNext->name, c.next) << c.what;
        }
        EXPECT_EQ(WebUrlNames(), c.left) << c.what;
        // Deleting sends no notice; the caller learns what to show from the returned entry.
        EXPECT_TRUE(m_notices.empty()) << c.what;
    }
}

TEST_F(WebUrlManagerTest, ListTextIsExactAndRoundTripsQuotesAndBackslashes)
{
    ASSERT_TRUE(Manager()->LoadJson("{\"UserData\":[{\"name\":\"a\",\"url\":\"u\"}]}"));
    Manager()->AddUserUrl("say \"hi\"", "http://h/a\\b?x=\"1\"");
    Manager()->AddUserUrl("港股", "http://hk/");
    CString strText;
    Manager()->MakeJson(strText);
    // In the text a quote is written with a backslash before it and a backslash is doubled, so the
    // address part a\b?x="1" becomes a\\b?x=\"1\". The Chinese name is written as it is.
    EXPECT_EQ(strText, "{\"UserData\":[{\"name\":\"a\",\"url\":\"u\"},"
                       "{\"name\":\"say \\\"hi\\\"\",\"url\":\"http://h/a\\\\b?x=\\\"1\\\"\"},"
                       "{\"name\":\"港股\",\"url\":\"http://hk/\"}]}");
    EXPECT_EQ(Manager()->GetJson(), strText);
    // Loading the manager's own text must give back the same names and addresses, with the escapes
    // taken out again.
    ASSERT_TRUE(Manager()->LoadJson(strText));
    EXPECT_EQ(WebUrlNames(), (std::vector<std::string>{"a", "say \"hi\"", "港股"}));
    ASSERT_NE(Manager()->FindUrlByName("say \"HI\""), nullptr);
    EXPECT_EQ(Manager()->FindUrlByName("say \"HI\"")->url, "http://h/a\\b?x=\"1\"");
}

TEST_F(WebUrlManagerTest, DamagedTextKeepsTheListAndLongListsAreCut)
{
    ASSERT_TRUE(Manager()->LoadJson(WebUrlListOf(2)));
    const CString strBefore = Manager()->GetJson();
    // Each text breaks one rule. The fourth starts with a good entry, which shows that a load does
    // not keep the part before the damage.
    const char* damaged[] = {
        "{\"UserData\":[{\"name\":\"x\",\"url\":",                                  // cut short
        "{\"Other\":[{\"name\":\"x\",\"url\":\"http://x/\"}]}",                     // no "UserData"
        "{\"UserData\":{\"name\":\"x\",\"url\":\"http://x/\"}}",                    // not an array
        "{\"UserData\":[{\"name\":\"x\",\"url\":\"http://x/\"},{\"name\":\"y\"}]}", // no url
        "{\"UserData\":[{\"name\":7,\"url\":\"http://x/\"}]}", // name not a string
    };
    for (const char* text : damaged)
    {
        m_notices.clear();
        EXPECT_FALSE(Manager()->LoadJson(text)) << text;
        // A refused load sends nothing, so the windows keep the tabs that match the kept list.
        EXPECT_TRUE(m_notices.empty()) << text;
        EXPECT_EQ(WebUrlNames(), (std::vector<std::string>{"tab0", "tab1"})) << text;
        EXPECT_EQ(Manager()->GetJson(), strBefore) << text;
    }
    // A change after a damaged load saves the whole kept list with it.
    Manager()->AddUserUrl("new", "http://new/");
    CString strText;
    Manager()->MakeJson(strText);
    EXPECT_NE(strText.Find("tab0"), -1);

    // More stored entries than tab buttons: the first 20 are kept.
    ASSERT_TRUE(Manager()->LoadJson(WebUrlListOf(25)));
    const auto names = WebUrlNames();
    ASSERT_EQ(names.size(), 20u);
    EXPECT_EQ(names.front(), "tab0");
    EXPECT_EQ(names.back(), "tab19");
    // The list that was cut at tab19 counts as full.
    EXPECT_EQ(Manager()->AddUserUrl("more", "http://more/"), nullptr);
}

TEST_F(WebUrlManagerTest, ListenersHearEveryChangeAndGoneWindowsLeave)
{
    // The second window has the same class and thus the same procedure, so both write to the same
    // m_notices and a notice for each of them appears twice.
    HWND second = CreateWindowEx(0, "WebUrlListenerWnd", "", WS_POPUP, 0, 0, 10, 10, nullptr,
                                 nullptr, nullptr, nullptr);
    Manager()->AddListener(second);
    Manager()->AddListener(nullptr); // not a window: ignored
    ASSERT_TRUE(Manager()->LoadJson(WebUrlListOf(1)));
    Manager()->AddUserUrl("b", "http://b/");
    // Both windows, each 1, 2 then 3; sent, so handled when the calls returned.
    EXPECT_EQ(m_notices, (std::vector<WPARAM>{1, 1, 2, 2, 3, 3}));
    // The window goes without RemoveListener. The next change must reach the first window alone,
    // which is why a single 3 is expected.
    DestroyWindow(second);
    m_notices.clear();
    Manager()->AddUserUrl("c", "http://c/");
    EXPECT_EQ(m_notices, std::vector<WPARAM>{3});
}

TEST_F(WebUrlManagerTest, RecommendationsComeFromTheSignedFileOnly)
{
    std::string xml = "<?xml version=\"1.0\" encoding=\"GBK\"?>\n<advice>\n";
    // Thirteen entries with an address and one without make the fourteen expected below, so index
    // 12 is the last full entry and index 13 the bare one.
    for (int i = 0; i < 13; ++i)
        xml += "<url name=\"r" + std::to_string(i) + "\" address=\"http://r/" + std::to_string(i) +
               "\"/>\n";
    xml += "<url name=\"bare\"/>\n</advice>\n";
    // The path given to the manager ends in .xml, but the test writes only the .xdat file beside
    // it. The recommendations can therefore come from nowhere but the signed one.
    const CString strPath = CString(m_app.str().c_str()) + "adviceurl.xml";
    const std::string signedText = SignXdatText(xml.c_str()).GetString();
    testsupport::WriteFileBytes(m_app.path() / "adviceurl.xdat", signedText);

    Manager()->LoadAdviceUrls(strPath);
    const auto& advice = Manager()->GetAdviceUrls();
    ASSERT_EQ(advice.size(), 14u);
    EXPECT_EQ(advice[0]->name, "r0");
    EXPECT_EQ(advice[12]->url, "http://r/12");
    EXPECT_EQ(advice[13]->name, "bare");
    EXPECT_EQ(advice[13]->url, ""); // no address: an empty one

    // A damaged twin: no recommendations, and the program goes on (no quit asked for).
    std::string damaged = signedText;
    // One letter is changed after signing, so the text is still well formed but no longer fits its
    // signature. The fourteen entries loaded before must go as well.
    damaged.replace(damaged.find("r0"), 2, "rX");
    testsupport::WriteFileBytes(m_app.path() / "adviceurl.xdat", damaged);
    Manager()->LoadAdviceUrls(strPath);
    EXPECT_TRUE(Manager()->GetAdviceUrls().empty());
    MSG msg{};
    EXPECT_FALSE(PeekMessage(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));

    // With no file at all the list is empty too, and the load raises no error.
    std::filesystem::remove(m_app.path() / "adviceurl.xdat");
    Manager()->LoadAdviceUrls(strPath);
    EXPECT_TRUE(Manager()->GetAdviceUrls().empty());
}

TEST_F(WebUrlManagerTest, SaveWritesTheFileAndTheCloudAndADownloadReloads)
{
    CDataCustomNews news(Identity());
    ASSERT_TRUE(Manager()->LoadJson(WebUrlListOf(2)));
    Manager()->AddUserUrl("港股", "http://hk/");
    CString strText;
    Manager()->MakeJson(strText);
    ASSERT_TRUE(news.Save("url", Manager()->GetJson()));
    // The file is complete as soon as Save returns. The cloud gets its copy through a request that
    // is still under way, so the loop has to run before the portal is checked.
    EXPECT_EQ(ReadLocal("CustomNews/url.dat"), strText.GetString());
    ASSERT_TRUE(wqc::PumpUntil([&] { return news.GetPendingRequests().empty(); }));
    const auto value = PortalValue("zxurl", "url_list");
    ASSERT_TRUE(value.has_value());
    // Only one address is looked for, as the cloud's value is not compared with the list text as a
    // whole.
    EXPECT_NE(value->find("http://hk/"), std::string::npos) << *value;

    // Another machine changed the list: the download replaces the loaded list.
    SetPortalValue("zxurl", "url_list",
                   R"({"url_list":"url_list","UserData":[{"name":"cloud","url":"http://c/"}]})");
    int nReports = 0;
    // The handler refers to a local variable, and TearDown removes it again.
    SetUserDataDownloadedHandler([&] { ++nReports; });
    m_notices.clear();
    news.Download("downurl");
    // The download ends while the loop runs; IsLoaded tells when the new list has been taken over.
    ASSERT_TRUE(wqc::PumpUntil([&] { return news.IsLoaded() != FALSE; }));
    // The three entries loaded before are gone: a download replaces the list and does not merge
    // with it.
    EXPECT_EQ(WebUrlNames(), std::vector<std::string>{"cloud"});
    EXPECT_EQ(m_notices, (std::vector<WPARAM>{1, 2}));
    // One download is reported once, although the listeners get two notices for it.
    EXPECT_EQ(nReports, 1);
}

TEST_F(WebUrlManagerTest, GuestTabsMergeIntoTheLoadedListUpToTwentyAndSaveOnce)
{
    // The guest's list is saved under a local-only identity, in a folder apart from the logged-in
    // user's.
    CDataCustomNews guest(Identity("Guest", TRUE));
    ASSERT_TRUE(guest.Save("url", R"({"UserData":[{"name":"TAB3","url":"http://guest/"},)"
                                  R"({"name":"g1","url":"http://g1/"},)"
                                  R"({"name":"g2","url":"http://g2/"}]})"));
    // Gives the merge its access to the guest's data. Each request gets a new object, and a kind
    // other than the custom news gets null.
    SetUserDataFactory(
        [&](int nKind, BOOL bGuest) -> CDataInterface*
        {
            if (nKind != USERDATA_CUSTOMNEWS)
                return nullptr;
            return new CDataCustomNews(bGuest ? Identity("Guest", TRUE) : Identity());
        });
    CDataCustomNews news(Identity());
    // With 19 entries loaded there is room for one of the guest's three.
    ASSERT_TRUE(Manager()->LoadJson(WebUrlListOf(19)));
    m_notices.clear();
    // No source is passed, so the guest's list is obtained through the factory set above.
    ASSERT_TRUE(news.MergeFrom(nullptr));
    // "TAB3" is known in another case; g1 fills the twentieth place; g2 finds none.
    const auto names = WebUrlNames();
    ASSERT_EQ(names.size(), 20u);
    EXPECT_EQ(names.back(), "g1");
    EXPECT_EQ(Manager()->FindUrlByName("tab3")->url, "http://h/3");
    // The single notice is for g1. The known TAB3 and the refused g2 send none.
    EXPECT_EQ(m_notices, std::vector<WPARAM>{3});
    EXPECT_EQ(ReadLocal("CustomNews/url.dat"), Manager()->GetJson().GetString());
    ASSERT_TRUE(wqc::PumpUntil([&] { return news.GetPendingRequests().empty(); }));
    // The merged list goes to the cloud in one write, after the entries have been taken over.
    EXPECT_EQ(WrittenNames().size(), 1u);

    // A damaged guest list fails and changes nothing.
    ASSERT_TRUE(guest.Save("url", "not json"));
    // The loaded list is full at this point and must still have its 20 entries after the failed
    // merge.
    EXPECT_FALSE(news.MergeFrom(nullptr));
    EXPECT_EQ(WebUrlNames().size(), 20u);
}

} // namespace
