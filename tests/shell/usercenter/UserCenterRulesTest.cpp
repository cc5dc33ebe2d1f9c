// The rules behind the opening page, the user center and its tips that need no web page: which
// opening page a run shows, the user-center address from "uhaddr.dat", and the tips: reading,
// merging by timestamp, the tip kind, fetching and the signed file written at exit.
#include "core/base/AppPath.h"
#include "core/text/DateRoutines.h"
#include "core/base/SignedXml.h"
#include "platform/win/user/GuiApplication.h"
#include "platform/win/kernel/Profile.h"
#include "platform/wqc/HttpClient.h"
#include "shell/usercenter/DlgOpening.h"
#include "shell/usercenter/DlgUserHome.h"
#include "shell/usercenter/UserHomeTip.h"
#include "shell/usercenter/WebPageHosts.h"
#include "testkit/HttpService.h"
#include "testkit/LoginPages.h"
#include "testkit/UserCenterPages.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

namespace
{

using testsupport::U8;

TEST(OpeningPageChoice, ByVersionRunsOfTheDayAndDaysSinceTheFirstLogin)
{
    // Midnight at the start of the day. The cases add seconds to it, so 9 * 3600 is nine in the
    // morning and the late one is 23:59 on the same date.
    const __int64 tToday = DateToTime(20261215);
    ASSERT_GT(tToday, 0);
    const __int64 tMorning = tToday + 9 * 3600;
    const __int64 tLateEvening = tToday + 23 * 3600 + 59 * 60;
    struct Case
    {
        const char* what;
        // nFirstLogin is a calendar date written as yyyymmdd, while tNow is in seconds, so the
        // choice has to convert one before it can count days.
        int nLastVersion, nBuild, nTimesToday, nFirstLogin;
        __int64 tNow;
        const char* page;
        // Expected value of the out-parameter, which tells "no page because the date cannot be
        // read" apart from "no page because it already ran today".
        bool bBadDate;
    };
    // An older last version wins over the other inputs: 119 against 120 gives kj3.html even on the
    // fourth run or with an unreadable date. Otherwise a run count above 0 gives no page, and the
    // days since the first login decide the rest. From 20261210 to 20261215 is 5 days, still
    // kj2.html; from 20261209 it is 6, so kj4.html. At 23:59 on the first day the count is still
    // 0.
    const Case cases[] = {
        {"first run ever", 0, 120, 0, 20261215, tMorning, "kj1.html", false},
        {"first day, late", 0, 120, 0, 20261215, tLateEvening, "kj1.html", false},
        {"second run of the first day", 0, 120, 1, 20261215, tMorning, "", false},
        {"day 1", 120, 120, 0, 20261214, tMorning, "kj2.html", false},
        {"day 5", 120, 120, 0, 20261210, tMorning, "kj2.html", false},
        {"day 6", 120, 120, 0, 20261209, tMorning, "kj4.html", false},
        {"a year on", 120, 120, 0, 20251215, tMorning, "kj4.html", false},
        {"later run of a later day", 120, 120, 3, 20251215, tMorning, "", false},
        {"after an update, fourth run", 119, 120, 3, 20251215, tLateEvening, "kj3.html", false},
        {"after an update, first day", 119, 120, 0, 20261215, tMorning, "kj3.html", false},
        {"a newer build seen before", 121, 120, 0, 20261215, tMorning, "kj1.html", false},
        {"first-login date no date", 120, 120, 0, 20261399, tMorning, "", true},
        {"first-login date before 1900", 120, 120, 0, 18991231, tMorning, "", true},
        {"no date, but updated", 119, 120, 0, 20261399, tMorning, "kj3.html", false},
    };
    for (const Case& c : cases)
    {
        // Starts afresh for each case, so a date flagged as bad in one row cannot show up in the
        // next.
        bool bBad = false;
        EXPECT_EQ(std::string(CDlgOpening::ChooseOpeningPage(
                      c.nLastVersion, c.nBuild, c.nTimesToday, c.nFirstLogin, c.tNow, bBad)),
                  c.page)
            << c.what;
        EXPECT_EQ(bBad, c.bBadDate) << c.what;
    }
}

TEST(OpeningPageChoice, AddressCarriesTheTickTwiceAfterTheRightSeparator)
{
    // The tick is both part of the parameter name and its value, so two different ticks give two
    // different addresses. A host part without a question mark gets one here; the next one already
    // holds "?f=", so its tick follows an ampersand.
    EXPECT_EQ(std::string(CDlgOpening::BuildOpeningAddress("http://h/kaiji/", "kj1.html", 4321)),
              "http://h/kaiji/kj1.html?time4321=4321");
    EXPECT_EQ(std::string(CDlgOpening::BuildOpeningAddress("http://h/k.aspx?f=", "kj2.html", 7)),
              "http://h/k.aspx?f=kj2.html&time7=7");
    // The terminal's skin goes along so that the page wears it; a name that is not a plain
    // one is not sent.
    EXPECT_EQ(
        std::string(CDlgOpening::BuildOpeningAddress("http://h/kaiji/", "kj4.html", 9, "black")),
        "http://h/kaiji/kj4.html?time9=9&skin=black");
    // The first name would add a parameter b of its own to the query. A refused skin drops only
    // the skin parameter: the page and the tick are still sent.
    for (const char* pszBad : {"a&b=c", "../x", "bl ack", "皮肤"})
        EXPECT_EQ(
            std::string(CDlgOpening::BuildOpeningAddress("http://h/kaiji/", "kj4.html", 9, pszBad)),
            "http://h/kaiji/kj4.html?time9=9")
            << pszBad;
}

TEST(WebPageNavigateErrors, OnlyAnAddressNamingAPageIsThePagesFailure)
{
    struct Case
    {
        const char* url;
        // TRUE means the address itself names no page, so the failure is not the page's own.
        BOOL noPage;
    } const cases[] = {
        {nullptr, TRUE},
        {"", TRUE},
        {"  \t", TRUE},
        {"http:///", TRUE},
        {" http:/// ", TRUE},
        {"http://", FALSE},
        {"http:///kaiji/kj1.html", FALSE},
        {"http://127.0.0.1:8080/kaiji/kj1.html", FALSE},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsNoPageAddress(c.url), c.noPage) << (c.url ? c.url : "(null)");
}

// Gives each test a temporary program folder and a known user-center host. The cached address
// lives outside the fixture, so it is cleared both before and after a test; otherwise one test's
// address would answer in the next.
class UserCenterFilesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        pelvar::EnsureGuiApplication();
        // Comes before the profile is written and before the code under test asks for a path,
        // because the tests put their files in this folder and expect them to be found there.
        pelvar::SetAppPathOverride(m_dir.str().c_str());
        WritePrivateProfileString("Web", "UserCenterHost", "http://uc.example:81/",
                                  GetConfigFilePath());
        SetCachedUserCenterAddress(CString());
    }
    void TearDown() override
    {
        SetCachedUserCenterAddress(CString());
        // gtest runs TearDown before the fixture's members are destroyed, so the override is
        // withdrawn while the folder still exists.
        pelvar::SetAppPathOverride("");
    }
    std::filesystem::path File(const char* name) const { return m_dir.path() / name; }

    testsupport::TempDir m_dir;
};

TEST_F(UserCenterFilesTest, AddressFileCountsOnlyWhenItBeginsWithHttpAfterTrimming)
{
    // The host from the profile with the fixed path appended. The host already ends in a slash, so
    // none is added between them.
    const std::string builtIn = "http://uc.example:81/VexoUserCenter/VexoUserCenter/user";
    EXPECT_EQ(std::string(GetBuiltInUserCenterAddress()), builtIn);
    struct Case
    {
        const char* what;
        const char* content; // null: no file
        std::string address;
        // Whether the file's address must be in the cache after the call. The built-in address is
        // not cached, so a valid file that appears later can still take effect.
        bool cached;
    };
    // The match is case-sensitive and covers more than the four letters "http", since "https" is
    // refused too. Blanks and line ends are stripped from both ends before the check.
    const Case cases[] = {
        {"no file", nullptr, builtIn, false},
        {"empty file", "", builtIn, false},
        {"blanks only", " \r\n\t", builtIn, false},
        {"trimmed", "  \thttp://mine.example/uc?a=1 \r\n", "http://mine.example/uc?a=1", true},
        {"https", "https://mine.example/uc", builtIn, false},
        {"upper case scheme", "HTTP://mine.example/uc", builtIn, false},
        {"another scheme", "ftp://mine.example/uc", builtIn, false},
        {"text before", "see http://mine.example/uc", builtIn, false},
    };
    for (const Case& c : cases)
    {
        // Without this the address cached by the "trimmed" row would answer for the rows after it,
        // since the cache is asked before the file.
        SetCachedUserCenterAddress(CString());
        std::filesystem::remove(File("uhaddr.dat"));
        if (c.content)
            testsupport::WriteFileBytes(File("uhaddr.dat"), c.content);
        EXPECT_EQ(std::string(GetUserCenterAddress()), c.address) << c.what;
        // What the file held when it did not count never serves a later call.
        EXPECT_EQ(std::string(GetCachedUserCenterAddress()), c.cached ? c.address : "") << c.what;
        // With the file gone, the second call shows where the answer comes from: the "trimmed" row
        // can only be served from the cache, the others fall back to the built-in address.
        std::filesystem::remove(File("uhaddr.dat"));
        EXPECT_EQ(std::string(GetUserCenterAddress()), c.address) << c.what << ", again";
    }
}

TEST_F(UserCenterFilesTest, CachedAddressWinsOverTheFile)
{
    testsupport::WriteFileBytes(File("uhaddr.dat"), "http://file.example/uc");
    SetCachedUserCenterAddress("http://cached.example/uc?from=login");
    EXPECT_EQ(std::string(GetUserCenterAddress()), "http://cached.example/uc?from=login");
    SetCachedUserCenterAddress(CString());
    EXPECT_EQ(std::string(GetUserCenterAddress()), "http://file.example/uc");
}

// ---- tips ----

UserHomeTip MakeTip(int nType, const char* pszTimestamp, int nShow, const char* pszUrl = "u")
{
    UserHomeTip tip;
    tip.nType = nType;
    // The same name for every tip made here; a test that checks names sets its own afterwards.
    tip.strName = "n";
    tip.strUrl = pszUrl;
    tip.strTimestamp = pszTimestamp;
    tip.nShow = nShow;
    return tip;
}

TEST(UserHomeTipRules, ParsingKeepsTheFirstOfATypeTrimsAndConvertsNames)
{
    // The root's name does not matter and elements other than tip are skipped. The second type 3
    // loses although its timestamp is later, because within one file the order decides, not the
    // date. The tip without a type is filed under 0, which leaves two entries.
    const std::string xml =
        U8(u8"<?xml version=\"1.0\" encoding=\"UTF-8\"?><anyroot>"
           u8"<tip type=\"3\" name=\" 新功能 \" url=\" http://t/3a.html \" timestamp=\"20260101\" "
           u8"show=\"2\"/>"
           u8"<tip type=\"3\" name=\"second\" url=\"http://t/3b.html\" timestamp=\"20270101\" "
           u8"show=\"9\"/>"
           u8"<other type=\"5\"/>"
           u8"<tip name=\"bare\"/>"
           u8"</anyroot>");
    UserHomeTipMap tips;
    ASSERT_TRUE(CUserHomeTipManager::ParseTips(xml.data(), xml.size(), tips));
    ASSERT_EQ(tips.size(), 2u);
    const UserHomeTip& three = tips.at(3);
    // The file holds UTF-8, while the expected literal is in the program's own narrow encoding, so
    // equality proves both the conversion and the trimming.
    EXPECT_EQ(three.strName, CString("新功能"));
    EXPECT_EQ(std::string(three.strUrl), "http://t/3a.html");
    EXPECT_EQ(std::string(three.strTimestamp), "20260101");
    EXPECT_EQ(three.nShow, 2);
    // Missing attributes read as 0 and empty.
    const UserHomeTip& bare = tips.at(0);
    EXPECT_EQ(std::string(bare.strName), "bare");
    EXPECT_TRUE(bare.strUrl.IsEmpty());
    EXPECT_EQ(bare.nShow, 0);

    // The second text breaks off inside a tip. The map must stay empty there too, so a caller
    // never merges half a file.
    for (const char* bad : {"", "<tips><tip type=\"1\"", "not xml at all", "<?xml?>"})
    {
        UserHomeTipMap none;
        EXPECT_FALSE(CUserHomeTipManager::ParseTips(bad, std::strlen(bad), none)) << bad;
        EXPECT_TRUE(none.empty()) << bad;
    }
}

TEST(UserHomeTipRules, RemoteTipsReplaceOnlyOlderLocalOnes)
{
    CUserHomeTipManager manager;
    // A manager writes its tips when it is destroyed. This test has no temporary folder, so
    // leaving that on would write to the real program folder.
    manager.SetSaveAtExit(FALSE);
    // A reference into the manager, so the checks at the end see what the merge did without asking
    // again.
    UserHomeTipMap& local = manager.GetLocalTips();
    local[2] = MakeTip(2, "20260105", 0, "old2");
    local[3] = MakeTip(3, "20260105", 0, "old3");
    local[4] = MakeTip(4, "20260105", 1, "old4");
    local[7] = MakeTip(7, "20260105", 1, "kept7");
    const std::string answer = testkit::UserHomeTipsXml({
        {2, "two", "new2", "20260106", 3},   // newer: replaces, count included
        {3, "three", "new3", "20260105", 5}, // equal: nothing
        {4, "four", "new4", "20251231", 5},  // older: nothing
        {5, "five", "new5", "1", 2},         // unknown here: added
    });
    // No request in flight: an answer is not this manager's.
    manager.OnHttpData(0, answer.data(), static_cast<int>(answer.size()), nullptr);
    // Request id 0 means that none is running, so an answer numbered 0 has to be refused just like
    // one numbered 77.
    manager.OnHttpData(77, answer.data(), static_cast<int>(answer.size()), nullptr);
    EXPECT_EQ(manager.GetLocalTips().size(), 4u) << "an answer nobody asked for is ignored";
    EXPECT_EQ(manager.GetTipKind(), 0);

    ASSERT_TRUE(manager.TakeAnswer(answer.data(), static_cast<int>(answer.size())));
    // TakeAnswer is handed neither the time nor the first-login date, so the test checks only that
    // some kind was decided.
    EXPECT_NE(manager.GetTipKind(), 0);
    EXPECT_EQ(std::string(local.at(2).strUrl), "new2");
    EXPECT_EQ(local.at(2).nShow, 3);
    EXPECT_EQ(std::string(local.at(3).strUrl), "old3");
    // The answer offers a count of 5, but with an equal timestamp the used-up tip stays at 0. A
    // site that wants a tip shown again has to give it a later timestamp.
    EXPECT_EQ(local.at(3).nShow, 0);
    EXPECT_EQ(std::string(local.at(4).strUrl), "old4");
    EXPECT_EQ(std::string(local.at(5).strUrl), "new5");
    EXPECT_EQ(std::string(local.at(7).strUrl), "kept7");
}

TEST(UserHomeTipRules, KindByFirstLoginDayThenTypeThree)
{
    const __int64 tDay = DateToTime(20261215);
    struct Case
    {
        const char* what;
        int nFirstLogin;
        __int64 tNow;
        int nType3Show; // -1: no type-3 tip
        int kind;
    };
    // The first login day gives 2 whatever the tips hold, up to second 86399; one second later the
    // type-3 tip counts. A type-3 tip with no shows left is treated like a missing one, giving 4.
    // An unreadable first-login date is not taken for the first day.
    const Case cases[] = {
        {"first day", 20261215, tDay + 10, 1, 2},
        {"first day, last second", 20261215, tDay + 86399, -1, 2},
        {"next day", 20261215, tDay + 86400, 1, 3},
        {"type 3 used up", 20261201, tDay, 0, 4},
        {"no type 3", 20261201, tDay, -1, 4},
        {"first login no date", 20261399, tDay, -1, 4},
    };
    for (const Case& c : cases)
    {
        CUserHomeTipManager manager;
        manager.SetSaveAtExit(FALSE);
        if (c.nType3Show >= 0)
            manager.GetLocalTips()[3] = MakeTip(3, "1", c.nType3Show);
        // 0 stands for "not decided yet", which the fetch tests rely on to tell a failed fetch
        // from a finished one.
        EXPECT_EQ(manager.GetTipKind(), 0) << c.what;
        manager.DecideKind(c.tNow, c.nFirstLogin);
        EXPECT_EQ(manager.GetTipKind(), c.kind) << c.what;
    }
}

// Adds a local web site to the temporary folder, so that fetching runs over real HTTP without
// leaving the machine.
class UserHomeTipFilesTest : public UserCenterFilesTest
{
protected:
    void SetUp() override
    {
        UserCenterFilesTest::SetUp();
        IHttpClient::Initial();
        testkit::AddUserCenterPages(m_site);
        // Answers with status 200 but XML that breaks off, so the transfer succeeds and only the
        // parsing can fail.
        m_site.Route("GET", "/garbage/userhomeupdate\\.html",
                     [](const testkit::HttpRequestInfo&) {
                         return testkit::HttpAnswer{200, "<tips><tip type=\"9\"", "text/xml"};
                     });
        // A fatal failure in SetUp makes gtest skip the test body, so no test waits for a site
        // that never started.
        ASSERT_TRUE(m_site.Start());
    }
    // Has to be called before Fetch. Callers end the folder with a slash, and the page name is
    // added to it.
    void PointTipsAt(const std::string& folder)
    {
        WritePrivateProfileString("Web", "TipsFolder", folder.c_str(), GetConfigFilePath());
    }
    std::filesystem::path TipsFile() const
    {
        return m_dir.path() / "Help/trigger/userhomeupdate.xdat";
    }
    void WriteLocalTips(const std::string& xml) { testsupport::WriteFileBytes(TipsFile(), xml); }

    testkit::HttpService m_site;
};

TEST_F(UserHomeTipFilesTest, FetchMergesTheAnswerAndDecidesTheKind)
{
    // Had the duplicate from 2099 been kept, the site's tip of 20260102 would count as older and
    // the merge below would not happen.
    WriteLocalTips(testkit::UserHomeTipsXml({{3, "old", "http://x/3.html", "20260101", 0},
                                             {3, "dup", "http://x/dup.html", "20990101", 7}}));
    m_site.Store().Put(
        testkit::kUserHomeTipsKey,
        testkit::UserHomeTipsXml({{3, U8(u8"新功能"), "http://x/3n.html", "20260102", 2}}));
    PointTipsAt(m_site.BaseUrl() + "/tips/");
    CUserHomeTipManager manager;
    manager.SetSaveAtExit(FALSE);
    manager.Load();
    ASSERT_EQ(manager.GetLocalTips().size(), 1u);
    EXPECT_EQ(std::string(manager.FindTip(3)->strUrl), "http://x/3.html") << "the first of a type";
    ASSERT_TRUE(manager.Fetch());
    // Fetch only starts the request. The answer arrives while messages are pumped, and the id
    // returning to 0 marks the end.
    ASSERT_TRUE(pelvar::PumpUntil([&] { return manager.GetRequestId() == 0; }, 20000));
    // The used-up tip came back with the site's count.
    EXPECT_EQ(std::string(manager.FindTip(3)->strUrl), "http://x/3n.html");
    EXPECT_EQ(manager.FindTip(3)->nShow, 2);
    EXPECT_EQ(manager.FindTip(3)->strName, CString("新功能"));
    // Follows from the merge: the local count of 0 would have given kind 4, while the site's count
    // of 2 gives 3.
    EXPECT_EQ(manager.GetTipKind(), 3);
}

TEST_F(UserHomeTipFilesTest, NoAnswerOrAnUnreadableOneLeavesTheLocalTipsAndNoKind)
{
    testkit::RefusingPort refusing;
    const std::string local = testkit::UserHomeTipsXml({{4, "four", "http://x/4.html", "5", 1}});
    // Three ways to fail: a refused connection, a broken document and a page the site was not
    // given.
    for (const std::string& folder : {refusing.BaseUrl() + "/tips/", m_site.BaseUrl() + "/garbage/",
                                      m_site.BaseUrl() + "/nothing/"})
    {
        WriteLocalTips(local);
        PointTipsAt(folder);
        CUserHomeTipManager manager;
        manager.SetSaveAtExit(FALSE);
        manager.Load();
        // Succeeds even for the refusing port, because the failure is only learned later. The id
        // must return to 0 then as well, or the wait would run out.
        ASSERT_TRUE(manager.Fetch()) << folder;
        ASSERT_TRUE(pelvar::PumpUntil([&] { return manager.GetRequestId() == 0; }, 20000))
            << folder;
        EXPECT_EQ(manager.GetTipKind(), 0) << folder;
        ASSERT_EQ(manager.GetLocalTips().size(), 1u) << folder;
        EXPECT_EQ(manager.FindTip(4)->nShow, 1) << folder;
    }
}

TEST_F(UserHomeTipFilesTest, TipsAreWrittenSignedWhenTheManagerGoes)
{
    {
        // Saving at exit is left on here, and the inner block ends the manager's life so that its
        // destructor writes the file before the checks.
        CUserHomeTipManager manager;
        manager.GetLocalTips()[2] = MakeTip(2, "20261215", 1, "http://x/2.html");
        manager.GetLocalTips()[2].strName = "新用户";
        manager.GetLocalTips()[4] = MakeTip(4, "20261201", 0, "http://x/4.html");
    }
    ASSERT_TRUE(std::filesystem::exists(TipsFile()));
    // Checks through the program's own path function, which also ties it to the place where the
    // fixture looks.
    EXPECT_TRUE(VerifyXdatFile(GetUserHomeUpdatePath()));
    const std::string text = testsupport::ReadFileBytes(TipsFile());
    EXPECT_NE(text.find("encoding=\"UTF-8\""), std::string::npos) << text;
    EXPECT_NE(text.find(U8(u8"name=\"新用户\"")), std::string::npos) << "names in UTF-8";
    EXPECT_NE(text.find("<tip type=\"2\" name="), std::string::npos) << text;

    // The round trip brings the name back from UTF-8 and keeps tip 4 although its count is 0, so a
    // used-up tip and its timestamp survive a restart.
    CUserHomeTipManager reread;
    reread.SetSaveAtExit(FALSE);
    reread.Load();
    ASSERT_EQ(reread.GetLocalTips().size(), 2u);
    EXPECT_EQ(reread.FindTip(2)->strName, CString("新用户"));
    EXPECT_EQ(reread.FindTip(2)->nShow, 1);
    EXPECT_EQ(std::string(reread.FindTip(4)->strTimestamp), "20261201");
}

TEST_F(UserHomeTipFilesTest, AFailedSaveIsReportedAndDestroysNothing)
{
    // A folder where the file should be: the new content cannot take its place.
    std::filesystem::create_directories(TipsFile() / "kept");
    CUserHomeTipManager manager;
    manager.SetSaveAtExit(FALSE);
    manager.GetLocalTips()[2] = MakeTip(2, "1", 1);
    // Called directly because a destructor has no way to return the result.
    EXPECT_FALSE(manager.Save());
    // The folder has content, so finding it intact shows that Save did not clear the path to make
    // room for its file.
    EXPECT_TRUE(std::filesystem::is_directory(TipsFile() / "kept"));
}

} // namespace
