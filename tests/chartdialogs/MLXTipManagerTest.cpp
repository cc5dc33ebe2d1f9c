// The signature-indicator tips list: which elements become tips, the program folder's copy,
// the tip of the day with its show-once keys, and the download that replaces list and copy
// only with a document (against the test kit's HTTP service). The popup is replaced by a
// recording double: what would be shown is checked, not the page.
#include "chart/blocks/BlockKLine.h"
#include "chart/blocks/ChartDialogSeam.h"
#include "chartdialogs/DlgHisDynamic.h"
#include "chartdialogs/MLXTipManager.h"
#include "core/base/AppPath.h"
#include "core/base/SystemInfo.h"
#include "core/base/User.h"
#include "platform/win/user/GuiApplication.h"
#include "platform/win/kernel/Path.h"
#include "platform/win/kernel/Profile.h"
#include "platform/wqc/HttpClient.h"
#include "chartdialogs/ChartDialogsSeam.h"
#include "testkit/HttpService.h"
#include "testkit/LoginPages.h"
#include "testkit/MLXTipPages.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace mlxtiptest
{

using testsupport::U8;

// The length goes in explicitly, so an empty string reaches the parser as a valid pointer with
// size 0. The parser's return value is handed out through pRoot, apart from the tips, because a
// text can have a root element and still yield no tip. Callers that need only the tips leave pRoot
// null.
std::vector<CMLXTip> Parse(const std::string& text, bool* pRoot = nullptr)
{
    std::vector<CMLXTip> tips;
    const bool bRoot = CMLXTipManager::ParseTips(text.data(), text.size(), tips);
    if (pRoot)
        *pRoot = bRoot;
    return tips;
}

// Each row puts one element inside an mlxtips root, so the parse succeeds in all of them, and a
// row with a bad attribute differs only in the list being empty. A skipped element must not make
// the whole text count as unreadable.
TEST(MLXTipParsing, OnlyExactTypeWordsPositiveSizesAndAPageMakeATip)
{
    struct Case
    {
        const char* what;
        const char* element;
        // Using 0 as the mark for skipped needs both TYPE constants to differ from 0. A row whose
        // expected type were 0 would take the branch for an empty list below.
        int type; // 0: skipped
        int value;
    };
    const Case cases[] = {
        {"by count", R"(<mlx type="count" time="1" width="400" height="300" url="http://a/1"/>)",
         CMLXTip::TYPE_COUNT, 1},
        {"by date",
         R"(<mlx type="date" time="20261216" width="400" height="300" url="http://a/2"/>)",
         CMLXTip::TYPE_DATE, 20261216},
        {"type in another case", R"(<mlx type="Count" time="1" width="400" height="300" url="u"/>)",
         0, 0},
        {"type DATE", R"(<mlx type="DATE" time="1" width="400" height="300" url="u"/>)", 0, 0},
        {"type padded", R"(<mlx type=" count" time="1" width="400" height="300" url="u"/>)", 0, 0},
        {"no type", R"(<mlx time="1" width="400" height="300" url="u"/>)", 0, 0},
        {"zero width", R"(<mlx type="count" time="1" width="0" height="300" url="u"/>)", 0, 0},
        {"zero height", R"(<mlx type="count" time="1" width="400" height="0" url="u"/>)", 0, 0},
        {"no height", R"(<mlx type="count" time="1" width="400" url="u"/>)", 0, 0},
        {"negative width", R"(<mlx type="count" time="1" width="-5" height="300" url="u"/>)", 0, 0},
        {"size no number", R"(<mlx type="count" time="1" width="wide" height="300" url="u"/>)", 0,
         0},
        {"empty url", R"(<mlx type="count" time="1" width="400" height="300" url=""/>)", 0, 0},
        {"blank url", R"(<mlx type="count" time="1" width="400" height="300" url="  "/>)", 0, 0},
        {"no url", R"(<mlx type="count" time="1" width="400" height="300"/>)", 0, 0},
        {"no time reads 0", R"(<mlx type="count" width="400" height="300" url="u"/>)",
         CMLXTip::TYPE_COUNT, 0},
    };
    for (const Case& c : cases)
    {
        bool bRoot = false;
        const std::vector<CMLXTip> tips =
            Parse(std::string("<mlxtips>") + c.element + "</mlxtips>", &bRoot);
        EXPECT_TRUE(bRoot) << c.what;
        // The skipped rows leave the loop here, before tips[0] is read from a list that is
        // expected to be empty.
        if (c.type == 0)
        {
            EXPECT_TRUE(tips.empty()) << c.what;
            continue;
        }
        // A fatal check, because indexing an empty vector is undefined. A failure here ends the
        // test, so the rows after it are not tried.
        ASSERT_EQ(tips.size(), 1u) << c.what;
        EXPECT_EQ(tips[0].m_nType, c.type) << c.what;
        EXPECT_EQ(tips[0].m_nValue, c.value) << c.what;
        // The accepted rows are all written with 400 x 300, which is why the table has no columns
        // for the size.
        EXPECT_EQ(tips[0].m_nWidth, 400) << c.what;
        EXPECT_EQ(tips[0].m_nHeight, 300) << c.what;
    }
}

// Of the four elements with complete attributes, three become tips. The first one is left out for
// its position alone, and the last shows that after the starting point an element's name no longer
// matters: "other" is taken as well.
TEST(MLXTipParsing, ReadingStartsAtTheFirstMlxAndKeepsFileOrder)
{
    // Whatever comes before the first "mlx" is not read; what follows it is, in order.
    const std::vector<CMLXTip> tips =
        Parse("<?xml version=\"1.0\" encoding=\"UTF-8\"?><anyroot>"
              "<tip type=\"count\" time=\"9\" width=\"1\" height=\"1\" url=\"before\"/>"
              "<mlx type=\"date\" time=\"20261216\" width=\"10\" height=\"20\" url=\"first\"/>"
              "<!-- a comment --><mlx type=\"count\" time=\"1\" width=\"30\" height=\"40\" "
              "url=\"second\"/>"
              "<other type=\"count\" time=\"2\" width=\"5\" height=\"6\" url=\"third\"/>"
              "</anyroot>");
    ASSERT_EQ(tips.size(), 3u);
    EXPECT_EQ(tips[0].m_strPage, CString("first"));
    EXPECT_EQ(tips[1].m_strPage, CString("second"));
    EXPECT_EQ(tips[2].m_strPage, CString("third"));
    // A page address in UTF-8 comes out as GBK.
    const std::vector<CMLXTip> named = Parse(U8(u8"<r><mlx type=\"count\" time=\"1\" width=\"1\" "
                                                u8"height=\"1\" url=\"http://a/线.html\"/></r>"));
    ASSERT_EQ(named.size(), 1u);
    EXPECT_EQ(named[0].m_strPage, CString("http://a/线.html"));
}

// An element that is opened but cut off before its end counts like text with no element at all: no
// tips and no root.
TEST(MLXTipParsing, TextsWithoutARootElementAreNoList)
{
    for (const std::string text : {"", "not xml at all", "<?xml version=\"1.0\"?>",
                                   "<mlxtips><mlx type=\"count\"", "<!-- only -->"})
    {
        // The flag starts as the opposite of the expected result, so a false here must come from
        // the parse.
        bool bRoot = true;
        EXPECT_TRUE(Parse(text, &bRoot).empty()) << text;
        EXPECT_FALSE(bRoot) << text;
    }
    // The vector is as empty as in the loop above, and only the returned flag differs. The
    // download depends on that difference: an empty published list replaces the current one, while
    // a text without a root leaves it alone.
    bool bRoot = false;
    EXPECT_TRUE(Parse("<mlxtips/>", &bRoot).empty());
    EXPECT_TRUE(bRoot) << "an empty list is a list";
}

// A count tip and a date tip can both match on one day, and then the position in the file decides,
// not the type. With next number 3 on 20261216, c3 fits by count and d16 by date; d16 stands
// earlier and wins. On 20261217 the same number gives c3, because it stands before d17.
TEST(MLXTipParsing, TheTipOfTheDayIsTheFirstMatchInFileOrder)
{
    const std::vector<CMLXTip> tips =
        Parse("<r><mlx type=\"count\" time=\"2\" width=\"1\" height=\"1\" url=\"c2\"/>"
              "<mlx type=\"date\" time=\"20261216\" width=\"1\" height=\"1\" url=\"d16\"/>"
              "<mlx type=\"count\" time=\"3\" width=\"1\" height=\"1\" url=\"c3\"/>"
              "<mlx type=\"date\" time=\"20261217\" width=\"1\" height=\"1\" url=\"d17\"/></r>");
    struct Case
    {
        // nNext is compared with the values of count tips only, and nDate with those of date tips
        // only. The row {1, 2} proves it: c2 has the value 2, but a date of 2 does not select it.
        int nNext, nDate;
        const char* page; // null: none
    };
    const Case cases[] = {
        {2, 20261216, "c2"},  {3, 20261216, "d16"},   {3, 20261217, "c3"},
        {4, 20261217, "d17"}, {4, 20261218, nullptr}, {1, 2, nullptr},
    };
    for (const Case& c : cases)
    {
        const CMLXTip* pTip = CMLXTipManager::FindTip(tips, c.nNext, c.nDate);
        if (c.page == nullptr)
            EXPECT_EQ(pTip, nullptr) << c.nNext << " " << c.nDate;
        else
        {
            ASSERT_NE(pTip, nullptr) << c.nNext << " " << c.nDate;
            EXPECT_EQ(pTip->m_strPage, CString(c.page));
        }
    }
}

// A program folder with a settings file, a user with a data folder and a manager whose shown
// tips are recorded.
class MLXTipManagerTest : public ::testing::Test
{
protected:
    // The program folder and the user are switched before the user's data path is asked for, so
    // the folder created is the one in force during the test. The previous user's name, token and
    // nickname are read first, since SetUser overwrites them in the shared instance.
    void SetUp() override
    {
        pelvar::EnsureGuiApplication();
        pelvar::SetAppPathOverride(m_dir.str().c_str());
        CUser& user = CUser::GetInstance();
        m_strUserName = user.GetUserName();
        m_strToken = user.GetToken();
        m_strNick = user.GetNickName();
        user.SetUser("mlx_guest", "", "");
        std::filesystem::create_directories(pelvar::NativePath(user.GetUserDataPath()));
        m_nSavedDate = CSystemInfo::GetInstance().m_nCurDate;
        // The double stores a copy of each tip, so a test can still look at it after the manager's
        // list has been reloaded. It captures the fixture, of which the manager is a member.
        m_manager.m_fnShowTip = [this](const CMLXTip& tip) { m_shown.push_back(tip); };
    }
    // The date, the user and the program folder belong to the whole process. Left as they are,
    // later tests in the same run would work as mlx_guest with this test's date.
    void TearDown() override
    {
        CSystemInfo::GetInstance().m_nCurDate = m_nSavedDate;
        CUser::GetInstance().SetUser(m_strUserName, m_strToken, m_strNick);
        pelvar::SetAppPathOverride("");
    }

    std::filesystem::path CopyPath() const { return m_dir.path() / "mlxtips.xml"; }
    void WriteCopy(const std::string& text) { testsupport::WriteFileBytes(CopyPath(), text); }
    std::string ReadCopy() const { return testsupport::ReadFileBytes(CopyPath()); }
    // ReadLineTipIni takes the key first and "BlockPic" second, and WriteLineTipIni takes them the
    // other way round. Both are strings, so a swap would compile; these two wrappers keep the
    // orders in one place.
    static int Key(const char* pszKey) { return CBlockKLine::ReadLineTipIni(pszKey, "BlockPic"); }
    static void SetKey(const char* pszKey, int n)
    {
        CBlockKLine::WriteLineTipIni("BlockPic", pszKey, n);
    }
    // ShowDailyTip takes no date, so the system date has to be set before the call. The result
    // says whether the day was worked through, not whether a tip appeared: it is 1 also on days
    // without a match.
    int ShowOn(int nDate)
    {
        CSystemInfo::GetInstance().m_nCurDate = nDate;
        return m_manager.ShowDailyTip();
    }

    testsupport::TempDir m_dir;
    CMLXTipManager m_manager;
    // The tips in the order they were shown. Nothing empties the list by itself, so a test that
    // checks one step at a time clears it before each call.
    std::vector<CMLXTip> m_shown;
    CString m_strUserName, m_strToken, m_strNick;
    int m_nSavedDate = 0;
};

TEST_F(MLXTipManagerTest, TheLocalCopyIsReadWholeAndAnUnreadableOneEmptiesTheList)
{
    WriteCopy(testkit::MLXTipsXml({{"count", 1, 420, 240, "http://h/1.html"},
                                   {"Count", 2, 420, 240, "http://h/2.html"},
                                   {"date", 20261216, 300, 200, "http://h/d.html"}}));
    m_manager.LoadTipsFile();
    ASSERT_EQ(m_manager.GetTips().size(), 2u);
    // Entry 1 is the date tip, the only one 300 wide, so the element with the miswritten "Count"
    // has left no gap in the list.
    EXPECT_EQ(m_manager.GetTips()[1].m_nWidth, 300);
    // Three ways for the copy to be unusable: a file of no bytes, a text cut off in the middle of
    // an element, and, for the null entry, no file at all.
    const char* const texts[] = {"", "<mlxtips><mlx", nullptr};
    for (const char* text : texts)
    {
        if (text)
            WriteCopy(text);
        else
            std::filesystem::remove(CopyPath());
        m_manager.LoadTipsFile();
        // A null entry is named "missing" here, because streaming a null char pointer into the
        // message is not allowed.
        EXPECT_TRUE(m_manager.GetTips().empty()) << (text ? text : "missing");
    }
}

// Two keys carry the state from one call to the next: MLXTIPNEW holds the date of the last tip
// shown and MLXTIPCnt the number of days that had one. The count tip looked for is MLXTIPCnt + 1.
// Both keys change only when a tip is really shown.
TEST_F(MLXTipManagerTest, OneTipPerServerDateCountingTheTipDays)
{
    WriteCopy(testkit::MLXTipsXml({{"count", 1, 420, 240, "http://h/c1.html"},
                                   {"date", 20261218, 300, 200, "http://h/d18.html"},
                                   {"count", 2, 420, 240, "http://h/c2.html"},
                                   {"count", 3, 500, 260, "http://h/c3.html"}}));
    m_manager.LoadTipsFile();
    struct Step
    {
        const char* what;
        int nDate;
        // 0 stands for a date equal to the last tip's date, as in the first row, where both are 0,
        // and in the repeated day. 1 stands for a new date, with or without a matching tip.
        int nResult;
        const char* page;  // null: nothing shown
        int nLast, nCount; // the keys afterwards
    };
    // The rows are one sequence: each starts from the keys the row before left. On 20261218 the
    // next number is 3, but the date tip stands before the third count tip and is shown instead.
    // It raises the count to 3 all the same, so the next number is 4, which no tip has, and the
    // third count tip is passed over.
    const Step steps[] = {
        {"no server date, no tip ever shown", 0, 0, nullptr, 0, 0},
        {"first tip day", 20261215, 1, "http://h/c1.html", 20261215, 1},
        {"the same day again", 20261215, 0, nullptr, 20261215, 1},
        {"second tip day", 20261216, 1, "http://h/c2.html", 20261216, 2},
        {"a date tip before the count tip", 20261218, 1, "http://h/d18.html", 20261218, 3},
        {"no fourth count tip", 20261219, 1, nullptr, 20261218, 3},
        {"still none the next day", 20261220, 1, nullptr, 20261218, 3},
    };
    for (const Step& s : steps)
    {
        m_shown.clear();
        EXPECT_EQ(ShowOn(s.nDate), s.nResult) << s.what;
        if (s.page == nullptr)
            EXPECT_TRUE(m_shown.empty()) << s.what;
        else
        {
            ASSERT_EQ(m_shown.size(), 1u) << s.what;
            EXPECT_EQ(m_shown[0].m_strPage, CString(s.page)) << s.what;
        }
        EXPECT_EQ(Key("MLXTIPNEW"), s.nLast) << s.what;
        EXPECT_EQ(Key("MLXTIPCnt"), s.nCount) << s.what;
    }
    // The count tip of the day after a gap: the next number, whatever the date.
    SetKey("MLXTIPCnt", 2);
    // With the count set back to 2 the next number is 3 again. The last tip's date is still
    // 20261218, so 20261221 counts as a new day.
    m_shown.clear();
    EXPECT_EQ(ShowOn(20261221), 1);
    ASSERT_EQ(m_shown.size(), 1u);
    // 500 x 260 belongs to the third count tip alone in this list, so the size is enough to tell
    // which one was shown.
    EXPECT_EQ(m_shown[0].m_nWidth, 500);
    EXPECT_EQ(m_shown[0].m_nHeight, 260);
}

// The download against the test kit's service.
class MLXTipDownloadTest : public MLXTipManagerTest
{
protected:
    // The base part comes first, because the settings file that PointAt writes lies in the folder
    // it sets up. The routes are added before the service starts. A fatal failure here keeps the
    // test body from running.
    void SetUp() override
    {
        MLXTipManagerTest::SetUp();
        IHttpClient::Initial();
        testkit::AddMLXTipPages(m_site);
        // The body is a proper empty list, so the status 503 is the only reason to turn the answer
        // down.
        m_site.Route("GET", "/status/mlxtips\\.xml",
                     [](const testkit::HttpRequestInfo&) {
                         return testkit::HttpAnswer{503, "<mlxtips/>", "text/xml"};
                     });
        // The loop goes on while the text is no longer than the limit, so the body ends up at
        // least one byte over it, before the closing tag is added. It is well formed throughout:
        // only the size can cause the refusal.
        m_site.Route("GET", "/big/mlxtips\\.xml",
                     [](const testkit::HttpRequestInfo&)
                     {
                         std::string xml = "<mlxtips>";
                         while (xml.size() <= CMLXTipManager::kMaxTipsFileBytes)
                             xml += "<mlx type=\"count\" time=\"1\" width=\"1\" height=\"1\" "
                                    "url=\"http://h/big.html\"/>";
                         return testkit::HttpAnswer{200, xml + "</mlxtips>", "text/xml"};
                     });
        m_site.Route("GET", "/empty/mlxtips\\.xml",
                     [](const testkit::HttpRequestInfo&) {
                         return testkit::HttpAnswer{200, "", "text/xml"};
                     });
        ASSERT_TRUE(m_site.Start());
    }
    // The folder is given with its closing slash and without the file name. Tests call this
    // between two downloads of the same manager, so the setting has to be read afresh for each
    // download.
    void PointAt(const std::string& folder)
    {
        WritePrivateProfileString("Web", "MLXTipsFolder", folder.c_str(), GetConfigFilePath());
    }
    // True means only that a request was started and has ended, by an answer or by an error; what
    // came of it must be read from the list and the copy. The answer arrives through the event
    // loop, hence the pumping, with a limit of 20 seconds.
    bool Download()
    {
        if (!m_manager.DownloadTips() || m_manager.GetPendingRequest() == 0)
            return false;
        return pelvar::PumpUntil([&] { return m_manager.GetPendingRequest() == 0; }, 20000);
    }

    testkit::HttpService m_site;
    const std::string m_local =
        testkit::MLXTipsXml({{"count", 1, 300, 200, "http://h/local.html"}});
};

TEST_F(MLXTipDownloadTest, AListWithARootElementReplacesListAndCopy)
{
    WriteCopy(m_local);
    m_manager.LoadTipsFile();
    const std::string published =
        testkit::MLXTipsXml({{"count", 1, 420, 240, "http://h/new1.html"},
                             {"count", 2, 420, 240, "http://h/new2.html"}});
    m_site.Store().Put(testkit::kMLXTipsKey, published);
    PointAt(m_site.BaseUrl() + "/mlx/");
    ASSERT_TRUE(Download());
    ASSERT_EQ(m_manager.GetTips().size(), 2u);
    EXPECT_EQ(m_manager.GetTips()[1].m_strPage, CString("http://h/new2.html"));
    // The copy holds the published text byte for byte. It is not written anew from the parsed
    // tips.
    EXPECT_EQ(ReadCopy(), published);
    // No temporary file stays beside the copy.
    int nFiles = 0;
    // rfind with position 0 tests for a name that begins with "mlxtips", so the other files in the
    // program folder are not counted.
    for (const auto& entry : std::filesystem::directory_iterator(m_dir.path()))
        nFiles += entry.path().filename().string().rfind("mlxtips", 0) == 0 ? 1 : 0;
    EXPECT_EQ(nFiles, 1);
    // An empty published list is a list too.
    m_site.Store().Put(testkit::kMLXTipsKey, "<mlxtips/>");
    // The second download uses the same manager, so the first must have left it ready for another
    // request. The list goes from two tips to none.
    ASSERT_TRUE(Download());
    EXPECT_TRUE(m_manager.GetTips().empty());
    EXPECT_EQ(ReadCopy(), "<mlxtips/>");
}

// Every round writes the copy and loads it again, so each case starts from the same single tip.
// Download is true for failures too, since a refused connection also ends the request.
TEST_F(MLXTipDownloadTest, FailedOrUnusableDownloadsLeaveListAndCopy)
{
    testkit::RefusingPort refusing;
    struct Case
    {
        const char* what;
        std::string folder;
        // Null for the folders that do not read the store. The text of an earlier row stays in the
        // store then, but none of those folders serves it.
        const char* stored; // the published text, when the route serves the store
    };
    const Case cases[] = {
        {"no root element", m_site.BaseUrl() + "/mlx/", "<?xml version=\"1.0\"?><!-- none -->"},
        {"cut off", m_site.BaseUrl() + "/mlx/", "<mlxtips><mlx type=\"count\" time=\"1\""},
        {"plain text", m_site.BaseUrl() + "/mlx/", "maintenance"},
        {"an empty answer", m_site.BaseUrl() + "/empty/", nullptr},
        {"an HTTP error", m_site.BaseUrl() + "/status/", nullptr},
        {"no such file", m_site.BaseUrl() + "/nowhere/", nullptr},
        {"over 1 MiB", m_site.BaseUrl() + "/big/", nullptr},
        {"connection refused", refusing.BaseUrl() + "/mlx/", nullptr},
    };
    for (const Case& c : cases)
    {
        WriteCopy(m_local);
        m_manager.LoadTipsFile();
        if (c.stored)
            m_site.Store().Put(testkit::kMLXTipsKey, c.stored);
        PointAt(c.folder);
        ASSERT_TRUE(Download()) << c.what;
        ASSERT_EQ(m_manager.GetTips().size(), 1u) << c.what;
        EXPECT_EQ(m_manager.GetTips()[0].m_strPage, CString("http://h/local.html")) << c.what;
        EXPECT_EQ(ReadCopy(), m_local) << c.what;
    }
}

// The manager's callbacks are called by hand with chosen request numbers. The foreign answer is a
// complete list that would be accepted under the right number, so only the number can keep it out.
TEST_F(MLXTipDownloadTest, AnswersOfOtherRequestsAreIgnored)
{
    WriteCopy(m_local);
    m_manager.LoadTipsFile();
    const std::string other = testkit::MLXTipsXml({{"count", 1, 1, 1, "http://h/other.html"}});
    // Nothing pending: neither answer nor error counts.
    m_manager.OnHttpData(7, other.c_str(), static_cast<int>(other.size()), nullptr);
    m_manager.OnHttpError(7, 500, "error", nullptr);
    EXPECT_EQ(m_manager.GetTips()[0].m_strPage, CString("http://h/local.html"));
    PointAt(m_site.BaseUrl() + "/mlx/");
    // From here on the test pumps no events, so the request stays open while the calls below are
    // made.
    ASSERT_TRUE(m_manager.DownloadTips());
    const DWORD dwPending = m_manager.GetPendingRequest();
    ASSERT_NE(dwPending, 0u);
    m_manager.OnHttpData(dwPending + 1, other.c_str(), static_cast<int>(other.size()), nullptr);
    m_manager.OnHttpError(dwPending + 1, 500, "error", nullptr);
    EXPECT_EQ(m_manager.GetPendingRequest(), dwPending);
    EXPECT_EQ(m_manager.GetTips()[0].m_strPage, CString("http://h/local.html"));
    EXPECT_EQ(ReadCopy(), m_local);
    // The error of the pending one only ends it (the real request is let go with it).
    m_manager.OnHttpError(dwPending, 500, "error", nullptr);
    // Only the manager has been told of the error. The client still holds the real request, which
    // is cancelled so that its answer does not follow later.
    IHttpClient::CancelHttpRequest(dwPending);
    EXPECT_EQ(m_manager.GetPendingRequest(), 0u);
    EXPECT_EQ(m_manager.GetTips().size(), 1u);
    EXPECT_EQ(ReadCopy(), m_local);
}

// The seam's functions work on the shared instance, not on the fixture's m_manager, so the checks
// read that instance. Both take the copy from the program folder set in SetUp.
TEST_F(MLXTipDownloadTest, TheSeamLoadsTheCopyAtStartUpAndDownloadsWithTheMainWindow)
{
    const ShellSeams::ChartDialogs seam = MakeChartDialogsSeam();
    ASSERT_TRUE(seam.loadSignatureTips && seam.downloadSignatureTips && seam.releaseFrameWindows);
    ASSERT_TRUE(MakeChartDialogSeam().showDailySignatureTip);
    CMLXTipManager& manager = CMLXTipManager::GetInstance();
    WriteCopy(m_local);
    seam.loadSignatureTips();
    ASSERT_EQ(manager.GetTips().size(), 1u);
    m_site.Store().Put(testkit::kMLXTipsKey,
                       testkit::MLXTipsXml({{"count", 1, 1, 1, "http://h/a.html"},
                                            {"count", 2, 1, 1, "http://h/b.html"}}));
    PointAt(m_site.BaseUrl() + "/mlx/");
    seam.downloadSignatureTips();
    // Checked before the wait: if no request had been started, the condition below would hold at
    // once and the wait would prove nothing.
    ASSERT_NE(manager.GetPendingRequest(), 0u);
    ASSERT_TRUE(pelvar::PumpUntil([&] { return manager.GetPendingRequest() == 0; }, 20000));
    EXPECT_EQ(manager.GetTips().size(), 2u);
}

} // namespace mlxtiptest
