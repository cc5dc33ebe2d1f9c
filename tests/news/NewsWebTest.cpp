// The news web control, the body block and the reader popup on the web engine, with the five
// templates of data/skin in a program folder of their own.
#include "core/base/AppPath.h"
#include "core/news/NewsContentCacher.h"
#include "core/news/NewsShowData.h"
#include "news/BlockNewsContent.h"
#include "news/NewsSeam.h"
#include "news/NewsWebCtrl.h"
#include "platform/win/gdi/Image.h"
#include "platform/win/kernel/Profile.h"
#include "platform/win/kernel/Path.h"
#include "platform/win/user/GuiApplication.h"
#include "platform/wqc/HttpClient.h"
#include "platform/wqframe/ResourceManager.h"
#include "shell/frame/MainFrame.h"
#include "shell/pages/PageRegistry.h"
#include "tests/support/RecordingWindow.h"
#include "tests/support/TestSupport.h"
#include "testkit/HttpService.h"
#include "testkit/NewsPages.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <vector>

namespace
{

// The path is joined to "data/skin/InfoTemplate" without a separator, so the build has to define
// it with a slash at the end.
const std::string kNewsSourceDir = PELVAR_SOURCE_DIR;

// Held by pointer so that the folder is made in the environment's SetUp and released in its
// TearDown, not during the program's static initialisation and exit.
std::unique_ptr<testsupport::TempDir> g_newsFolder;

// Runs once around the whole test program, not once per test. Its application path, resource skin
// and registered news library are therefore shared state, and a test that changes one of them
// leaves the change to the tests after it unless something puts it back.
class NewsWebEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        pelvar::EnsureGuiApplication();
        g_newsFolder = std::make_unique<testsupport::TempDir>();
        const std::string folder = g_newsFolder->str();
        std::filesystem::create_directories(folder + "Skin/blue/InfoTemplate");
        for (const auto& entry :
             std::filesystem::directory_iterator(kNewsSourceDir + "data/skin/InfoTemplate"))
            std::filesystem::copy_file(entry.path(), folder + "Skin/blue/InfoTemplate/" +
                                                         entry.path().filename().string());
        // A skin without templates.
        std::filesystem::create_directories(folder + "Skin/white");
        // The folder is filled before the application path is pointed at it, and the path is set
        // before ChangeTemplate, which is given no more than the skin's name. The same folder is
        // made the trusted one for the HTML dialogs, since the templates are loaded from there.
        pelvar::SetAppPathOverride(folder.c_str());
        CDHtmlDialog::SetTrustedFolder(folder.c_str());
        CResourceManager::getInstance()->ChangeTemplate("blue");
        RegisterNewsLibrary();
    }
    void TearDown() override
    {
        // The reader popup is one shared instance that outlives the tests using it. It is
        // destroyed first, while the application path and the template folder its pages came from
        // still exist.
        CDlgNewsContent::DestroyInstance();
        CDlgNewsContent::SetViewFactory(nullptr);
        pelvar::SetAppPathOverride("");
        g_newsFolder.reset();
    }
};

// The variable exists for its initialiser, which registers the environment before main() runs the
// tests. GoogleTest takes ownership of the object, so it must not be deleted here.
const ::testing::Environment* const g_newsWebEnvironment =
    ::testing::AddGlobalTestEnvironment(new NewsWebEnvironment);

// Page loads, script results and posted messages arrive through the message loop, so waiting means
// pumping it. The return value is false when the time runs out before the condition holds, which
// is why callers wrap the call in ASSERT_TRUE.
bool WaitNews(const std::function<bool()>& done, int maxMs = 60000)
{
    return pelvar::PumpUntil(done, maxMs);
}

// Turns the engine's asynchronous answer into a return value: the callback stores the text through
// the context pointer and the loop is pumped until it has done so. Results come back as text, so a
// count of three is compared with "3".
std::string RunNewsScript(CDHtmlDialog& dlg, const char* script)
{
    struct Result
    {
        bool done = false;
        std::string text;
    } result;
    dlg.RunScriptForTest(
        script,
        [](void* ctx, const char* text)
        {
            auto* r = static_cast<Result*>(ctx);
            r->text = text;
            r->done = true;
        },
        &result);
    WaitNews([&] { return result.done; });
    return result.text;
}

// A window that keeps the messages it is told to watch.
class NewsMsgRecorder : public CWnd
{
public:
    struct Got
    {
        UINT msg;
        WPARAM wParam;
        LPARAM lParam;
    };
    explicit NewsMsgRecorder(std::set<UINT> watch) : m_watch(std::move(watch)) {}
    // The window is destroyed here, while the watch list and this class's WindowProc still exist
    // for the messages that destruction sends. Tests declare the recorder before the control or
    // block, so the child is gone by then.
    ~NewsMsgRecorder() override
    {
        if (::IsWindow(m_hWnd))
            DestroyWindow();
    }
    bool Make()
    {
        return CreateEx(0, AfxRegisterWndClass(0), "", WS_POPUP | WS_VISIBLE, 0, 0, 700, 500,
                        nullptr, 0) != FALSE;
    }
    // Returns copies in order of arrival and does not pump, so tests call it inside WaitNews when
    // a posted message may still be under way.
    std::vector<Got> Of(UINT msg) const
    {
        std::vector<Got> out;
        for (const Got& g : m_got)
            if (g.msg == msg)
                out.push_back(g);
        return out;
    }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // A watched message stops here with result 0 and does not reach CWnd. The parameters are
        // kept as raw numbers; where one is the address of an item, the test has to claim that
        // item from its queue and delete it. With an empty watch list the window is a plain
        // parent.
        if (m_watch.count(message))
        {
            m_got.push_back({message, wParam, lParam});
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }

private:
    std::set<UINT> m_watch;
    std::vector<Got> m_got;
};

// The text id is the number in decimal, so 21 gives "21". A test that needs another kind of id
// overwrites m_strId afterwards.
news::CNewsTitle NewsWebItem(int nType, UINT nId, const char* pszTitle, const char* pszDate,
                             const char* pszMedia = "")
{
    news::CNewsTitle t;
    t.m_nType = nType;
    t.m_nNewsId = nId;
    t.m_strId.Format("%u", nId);
    t.m_strTitle = pszTitle;
    t.m_strDateTime = pszDate;
    t.m_strMedia = pszMedia;
    return t;
}

CSortArray<news::CNewsTitle> NewsWebList(std::initializer_list<news::CNewsTitle> items)
{
    CSortArray<news::CNewsTitle> out(1);
    // Inserting at the current size appends, so the items keep the order they are written in.
    // Tests depend on this, as they address items by index.
    for (const news::CNewsTitle& t : items)
        out.InsertAt(out.GetSize(), t);
    return out;
}

class NewsWebTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A skip in SetUp also keeps the test body from running, so a machine without the web
        // engine reports these tests as skipped and not as failed.
        if (!CDHtmlDialog::CanStartWebView())
            GTEST_SKIP() << "the web engine cannot start here";
        // One test switches to the skin without templates and does not switch back, so each test
        // selects "blue" again.
        CResourceManager::getInstance()->ChangeTemplate("blue");
    }
    // A page finder set by a test returns the handle of that test's own window, which is gone when
    // the next test runs.
    void TearDown() override { CNewsWebCtrl::SetPageFinder(nullptr); }

    // A control of a style in the recorder, loaded.
    static bool MakeCtrl(CNewsWebCtrl& ctrl, int nStyle, NewsMsgRecorder& parent)
    {
        // The style is set before the window is created, because it decides which template the
        // control loads: STYLE_SINGLEPOP ends up on info-singlepop.html.
        ctrl.SetStyle(nStyle);
        if (!ctrl.CreateCtrl(&parent))
            return false;
        ctrl.MoveWindow(0, 0, 640, 400);
        ctrl.ShowWindow(SW_SHOW);
        // Both conditions are needed. The template text may be there while the page is still
        // loading, and a script run then could meet the wrong document.
        return WaitNews([&] { return !ctrl.GetTemplateHtml().IsEmpty() && !ctrl.IsNavigating(); });
    }
};

TEST_F(NewsWebTest, AListLinkClickedPostsItsItemToTheParent)
{
    NewsMsgRecorder parent({WM_NEWS_LIST_PICKED});
    ASSERT_TRUE(parent.Make());
    CNewsWebCtrl ctrl;
    ASSERT_TRUE(MakeCtrl(ctrl, CNewsWebCtrl::STYLE_LIST, parent));
    const auto items = NewsWebList({NewsWebItem(700, 1, "一号新闻", "2024-05-06 09:30:00"),
                                    NewsWebItem(700, 2, "二号新闻", "2024-05-05 09:30:00"),
                                    NewsWebItem(700, 3, "三号新闻", "2024-05-04 09:30:00")});
    // The last argument is the index the list picks by itself once it is filled. Index 1 is the
    // second item, so news id 2 is the first one reported.
    ctrl.SetTitles(items, parent.GetSafeHwnd(), 1);
    ASSERT_TRUE(WaitNews(
        [&]
        { return ctrl.GetShownHtml().Find("OnJSCallListClick(2)") >= 0 && !ctrl.IsNavigating(); }));
    // The list's own pick of the index it was given.
    ASSERT_TRUE(WaitNews([&] { return !parent.Of(WM_NEWS_LIST_PICKED).empty(); }));
    EXPECT_EQ(RunNewsScript(ctrl, "document.querySelectorAll('.l a').length"), "3");
    RunNewsScript(ctrl, "document.querySelectorAll('.l a')[2].click(); 1");
    ASSERT_TRUE(WaitNews([&] { return parent.Of(WM_NEWS_LIST_PICKED).size() == 2; }));
    const auto got = parent.Of(WM_NEWS_LIST_PICKED);
    const UINT expected[] = {2, 3};
    for (size_t i = 0; i < got.size(); ++i)
    {
        // The message carries just an address. Take checks it against the queue of pending records
        // and hands the record over, so from here the test owns it and deletes it.
        _news_content_show_data* pData =
            GetNewsShowDataQueue().Take(reinterpret_cast<_news_content_show_data*>(got[i].wParam));
        ASSERT_NE(pData, nullptr);
        EXPECT_EQ(pData->item.m_nNewsId, expected[i]);
        EXPECT_EQ(pData->hNotifyWnd, parent.GetSafeHwnd());
        delete pData;
    }
    EXPECT_EQ(ctrl.GetCurrentIndex(), 2);
}

// The page finder below is a lambda without captures, so it reaches the handle through this
// global.
HWND g_hNewsTestPage = nullptr;

TEST_F(NewsWebTest, PreviousAndNextLinksPostTheCurrentItemToThePage)
{
    NewsMsgRecorder parent({WM_NEWS_PREV_NEXT});
    ASSERT_TRUE(parent.Make());
    g_hNewsTestPage = parent.GetSafeHwnd();
    CNewsWebCtrl::SetPageFinder([] { return g_hNewsTestPage; });
    CNewsWebCtrl ctrl;
    ASSERT_TRUE(MakeCtrl(ctrl, CNewsWebCtrl::STYLE_SINGLEPOP, parent));
    ctrl.SetTitles(NewsWebList({NewsWebItem(900, 7, "上下篇", "2024-05-06 09:30:00")}), nullptr, 0);
    RunNewsScript(ctrl, "document.querySelector('a[href=\"#\\u4e0a\\u4e00\\u7bc7\"]').click(); 1");
    RunNewsScript(ctrl, "document.querySelector('a[href=\"#\\u4e0b\\u4e00\\u7bc7\"]').click(); 1");
    ASSERT_TRUE(WaitNews([&] { return parent.Of(WM_NEWS_PREV_NEXT).size() == 2; }));
    const auto got = parent.Of(WM_NEWS_PREV_NEXT);
    for (size_t i = 0; i < got.size(); ++i)
    {
        // Both messages carry the same current item, and lParam alone tells the direction: 0 for
        // previous, 1 for next. Finding the neighbour is left to the page that receives them.
        EXPECT_EQ(got[i].lParam, static_cast<LPARAM>(i)); // previous first, then next
        news::CNewsTitle* pItem =
            news::GetNewsTitleQueue().Take(reinterpret_cast<news::CNewsTitle*>(got[i].wParam));
        ASSERT_NE(pItem, nullptr);
        EXPECT_EQ(pItem->m_nNewsId, 7u);
        delete pItem;
    }
    // The page stayed where it was: its own template.
    EXPECT_NE(ctrl.GetCurrentUrl().Find("info-singlepop.html"), -1);
    // An empty hash shows that the clicks were handled by the control and not followed as ordinary
    // links to an anchor.
    EXPECT_EQ(RunNewsScript(ctrl, "location.hash"), "");
}

TEST_F(NewsWebTest, ACachedBodyIsShownCleanedAndItsItemReportedRead)
{
    NewsMsgRecorder parent({WM_NEWS_ITEM_READ});
    ASSERT_TRUE(parent.Make());
    const news::CNewsTitle item =
        NewsWebItem(700, 11, "缓存的新闻", "2024-05-06 09:30:15", "证券时报");
    {
        std::unique_ptr<news::CNewsContentData> pProvider(
            news::CreateNewsContentData(item.m_nType, nullptr));
        ASSERT_NE(pProvider, nullptr);
        pProvider->SetTitle(item);
        // The body is put where the provider for this very item looks for its cache. The control
        // is given the same item below, so it finds the file and needs no download.
        testsupport::WriteFileBytes(pelvar::NativePath(pProvider->GetCachePath()),
                                    "第一段正文，足够长的一段文字。\r\n\r\n第二段<script>alert(1)</"
                                    "script>正文，同样足够长。");
    }
    CNewsWebCtrl ctrl;
    ASSERT_TRUE(MakeCtrl(ctrl, CNewsWebCtrl::STYLE_SINGLEPOP, parent));
    ctrl.SetTitles(NewsWebList({item}), parent.GetSafeHwnd(), 0);
    ASSERT_TRUE(WaitNews([&] { return ctrl.GetShownHtml().Find("第二段") >= 0; }));
    const std::string shown = static_cast<LPCTSTR>(ctrl.GetShownHtml());
    EXPECT_NE(shown.find("<h1>缓存的新闻</h1>"), std::string::npos) << shown;
    // The item's time is 09:30:15 and the page shows 09:30; the "<" right after it proves that the
    // seconds are cut.
    EXPECT_NE(shown.find("来源：证券时报&nbsp;&nbsp;2024-05-06 09:30<"), std::string::npos)
        << shown;
    // The empty line in the cached text separates the two paragraphs. The script element
    // disappears together with its content, so the words before and after it close up into one
    // sentence.
    EXPECT_NE(shown.find("<p>第一段正文，足够长的一段文字。</p><p>第二段正文，同样足够长。</p>"),
              std::string::npos)
        << shown;
    EXPECT_EQ(shown.find("alert"), std::string::npos);
    // The page holds it too.
    ASSERT_TRUE(WaitNews(
        [&]
        {
            return RunNewsScript(ctrl, "document.querySelector('h1') ? "
                                       "document.querySelector('h1').textContent : ''") ==
                   testsupport::U8(u8"缓存的新闻");
        }));
    ASSERT_TRUE(WaitNews([&] { return !parent.Of(WM_NEWS_ITEM_READ).empty(); }));
    // The test waits for at least one report and does not fix their number. It claims and deletes
    // each of them, so no item stays behind in the queue.
    for (const auto& g : parent.Of(WM_NEWS_ITEM_READ))
    {
        news::CNewsTitle* pItem =
            news::GetNewsTitleQueue().Take(reinterpret_cast<news::CNewsTitle*>(g.wParam));
        ASSERT_NE(pItem, nullptr);
        EXPECT_EQ(pItem->m_nNewsId, 11u);
        delete pItem;
    }
}

// An article whose body cannot be fetched says so in the reader, never a blank page; the
// next article, whose body comes, shows it.
TEST_F(NewsWebTest, ABodyThatCannotBeFetchedShowsTheFailureTextNotABlankPage)
{
    IHttpClient::Initial();
    testkit::HttpService http;
    testkit::AddNewsPages(http);
    ASSERT_TRUE(http.Start());
    // Sends body requests to the local test service. The entry is written to the configuration
    // file, so it has to be removed at the end; passing a null value, as done below, deletes the
    // key.
    WritePrivateProfileString("Web", "NewsByUrlHost", http.BaseUrl().c_str(), GetConfigFilePath());
    // The fault is stored before the control gets the item, so the first request for the body
    // already meets the server error.
    http.Store().Put(testkit::NewsFaultKey("newsbyurl"), "http500");
    NewsMsgRecorder parent({WM_NEWS_ITEM_READ});
    ASSERT_TRUE(parent.Make());
    news::CNewsTitle item = NewsWebItem(707, 0, "自选股新闻", "2024-05-06 10:07:00");
    item.m_strId = "zxsh6000000";
    item.m_strUrl = "http://stocknews.vexo.com/sh600000/z0.html";
    CNewsWebCtrl ctrl;
    ASSERT_TRUE(MakeCtrl(ctrl, CNewsWebCtrl::STYLE_SINGLEPOP, parent));
    ctrl.SetTitles(NewsWebList({item}), parent.GetSafeHwnd(), 0);
    ASSERT_TRUE(WaitNews([&] { return ctrl.GetShownHtml().Find("正文获取失败") >= 0; }))
        << static_cast<LPCTSTR>(ctrl.GetShownHtml());
    EXPECT_NE(ctrl.GetShownHtml().Find("<h1>自选股新闻</h1>"), -1);

    http.Store().Erase(testkit::NewsFaultKey("newsbyurl"));
    // Title and URL change while m_strId stays the same, so the second article differs from the
    // first by its title and the address its body is fetched from.
    item.m_strTitle = "第二条自选股新闻";
    item.m_strUrl = "http://stocknews.vexo.com/sh600000/z1.html";
    ctrl.SetTitles(NewsWebList({item}), parent.GetSafeHwnd(), 0);
    // The title can stand on the page while the body is still loading, so waiting for it alone
    // could end too early. The loading text has to be gone as well before the check for the
    // failure text means anything.
    ASSERT_TRUE(WaitNews(
        [&]
        {
            return ctrl.GetShownHtml().Find("<h1>第二条自选股新闻</h1>") >= 0 &&
                   ctrl.GetShownHtml().Find("数据下载中") < 0;
        }))
        << static_cast<LPCTSTR>(ctrl.GetShownHtml());
    EXPECT_EQ(ctrl.GetShownHtml().Find("正文获取失败"), -1);
    WritePrivateProfileString("Web", "NewsByUrlHost", nullptr, GetConfigFilePath());
    http.Stop();
}

TEST_F(NewsWebTest, WithoutItsTemplateAnArticleShowsAsPlainText)
{
    NewsMsgRecorder parent({});
    ASSERT_TRUE(parent.Make());
    CResourceManager::getInstance()->ChangeTemplate("white");
    CNewsWebCtrl ctrl;
    ctrl.SetStyle(CNewsWebCtrl::STYLE_SINGLEPOP);
    // MakeCtrl cannot be used here: it waits for a template text that is not empty, and the
    // "white" skin has none, so it would run into its timeout.
    ASSERT_TRUE(ctrl.CreateCtrl(&parent));
    // Title and body are treated differently. The angle brackets of the title are escaped and stay
    // visible as text, while the tags of the body are dropped and its words kept.
    ctrl.ShowArticle("<标题>", "2024-05-06", "<p>一段</p><img src=x onerror=alert(1)>");
    ASSERT_TRUE(WaitNews([&] { return ctrl.GetShownHtml().Find("一段") >= 0; }));
    const std::string shown = static_cast<LPCTSTR>(ctrl.GetShownHtml());
    EXPECT_NE(shown.find("&lt;标题&gt;"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("<img"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("<p>"), std::string::npos) << shown;
}

TEST_F(NewsWebTest, TheBodyBlockTakesARecordOnceAndKnowsTheScanTemplate)
{
    NewsMsgRecorder parent({});
    ASSERT_TRUE(parent.Make());
    CBlockNewsContent block;
    // The style name is matched without regard to case: "Scan" here and "scan" in the Escape test
    // give the same style. A name the block does not know, such as "other" below, gives the normal
    // one.
    block.SetParamers({{"web_template_style", "Scan"}});
    EXPECT_EQ(block.GetTemplateStyle(), CNewsWebCtrl::STYLE_SCAN);
    ASSERT_TRUE(block.CreateBlock(&parent, 100));
    block.SetRect(CRect(0, 0, 500, 300));
    CNewsWebCtrl& ctrl = block.GetWebCtrl();
    ASSERT_TRUE(
        WaitNews([&] { return !ctrl.GetTemplateHtml().IsEmpty() && !ctrl.IsNavigating(); }));
    EXPECT_NE(ctrl.GetCurrentUrl().Find("info-scan.html"), -1);
    // The scan page is shown from the start (the block itself waits for its layout).
    EXPECT_NE(::GetWindowLong(ctrl.GetSafeHwnd(), GWL_STYLE) & WS_VISIBLE, 0);

    _news_content_show_data* pData = NewNewsShowData();
    ASSERT_NE(pData, nullptr);
    pData->item = NewsWebItem(900, 21, "块中新闻", "2024-05-06 09:30:00");
    pData->hNotifyWnd = parent.GetSafeHwnd();
    // The first send hands the registered record to the block and returns 0, so the test does not
    // delete it. After that pData is no more than a number, and the test must not look through it.
    EXPECT_EQ(block.SendMessage(WM_NEWS_SHOW_IN_BLOCK, reinterpret_cast<WPARAM>(pData), 0), 0);
    // The same address again: no longer registered, nothing happens.
    EXPECT_EQ(block.SendMessage(WM_NEWS_SHOW_IN_BLOCK, reinterpret_cast<WPARAM>(pData), 0), -1);
    ASSERT_EQ(ctrl.GetTitles().GetSize(), 1);
    EXPECT_EQ(ctrl.GetTitles()[0].m_nNewsId, 21u);
    EXPECT_EQ(ctrl.GetNotifyWnd(), parent.GetSafeHwnd());

    CBlockNewsContent normal;
    normal.SetParamers({{"web_template_style", "other"}});
    EXPECT_EQ(normal.GetTemplateStyle(), CNewsWebCtrl::STYLE_NORMAL);
}

TEST_F(NewsWebTest, ThePopupSizesItselfToOneArticleOrToTheListAboveTheArticle)
{
    NewsMsgRecorder notify({WM_NEWS_READER_CLOSED});
    ASSERT_TRUE(notify.Make());
    CDlgNewsContent* pReader = CDlgNewsContent::GetInstance();
    ASSERT_NE(pReader, nullptr);
    // The reader holds three views: one for a single article, and a list with its own article view
    // for several items. Which of them are visible follows from the number of items passed to
    // ShowNews.
    INewsReaderView* pArticle = pReader->GetView(CDlgNewsContent::VIEW_ARTICLE);
    INewsReaderView* pList = pReader->GetView(CDlgNewsContent::VIEW_LIST);
    INewsReaderView* pListArticle = pReader->GetView(CDlgNewsContent::VIEW_LIST_ARTICLE);
    ASSERT_TRUE(pArticle && pList && pListArticle);
    auto size = [](HWND h)
    {
        CRect rc;
        ::GetWindowRect(h, &rc);
        return CSize(rc.Width(), rc.Height());
    };

    pReader->ShowNews(notify.GetSafeHwnd(),
                      NewsWebList({NewsWebItem(900, 31, "唯一新闻", "2024-05-06 09:30:00")}), 0);
    EXPECT_TRUE(pReader->IsWindowVisible());
    EXPECT_EQ(size(pReader->GetSafeHwnd()), CSize(750, 532));
    EXPECT_TRUE(::IsWindowVisible(pArticle->GetViewHwnd()));
    EXPECT_FALSE(::IsWindowVisible(pList->GetViewHwnd()));
    // Closing the one article gives the list block the focus back.
    pReader->SendMessage(WM_CLOSE);
    EXPECT_FALSE(pReader->IsWindowVisible());
    ASSERT_TRUE(WaitNews([&] { return notify.Of(WM_NEWS_READER_CLOSED).size() == 1; }));

    const auto two = NewsWebList({NewsWebItem(900, 32, "第一条新闻", "2024-05-06 09:30:00"),
                                  NewsWebItem(900, 33, "第二条新闻", "2024-05-05 10:00:00")});
    pReader->ShowNews(notify.GetSafeHwnd(), two, 0);
    EXPECT_EQ(pReader->GetLayoutMode(), CDlgNewsContent::LAYOUT_LIST);
    EXPECT_EQ(size(pReader->GetSafeHwnd()), CSize(750, 625));
    EXPECT_EQ(size(pList->GetViewHwnd()).cy, 111);
    EXPECT_TRUE(::IsWindowVisible(pListArticle->GetViewHwnd()));
    EXPECT_FALSE(::IsWindowVisible(pArticle->GetViewHwnd()));

    // The list picks the first item; the article beside it shows it.
    auto* pListCtrl = dynamic_cast<CNewsWebCtrl*>(pList);
    auto* pListArticleCtrl = dynamic_cast<CNewsWebCtrl*>(pListArticle);
    ASSERT_TRUE(pListCtrl && pListArticleCtrl);
    ASSERT_TRUE(WaitNews(
        [&]
        {
            return pListCtrl->GetShownHtml().Find("第二条新闻") >= 0 &&
                   pListArticleCtrl->GetShownHtml().Find("<h1>第一条新闻</h1>") >= 0 &&
                   !pListCtrl->IsNavigating() && !pListArticleCtrl->IsNavigating();
        }));
    // The pages hold the fill.
    ASSERT_TRUE(WaitNews(
        [&]
        {
            return RunNewsScript(*pListCtrl, "document.querySelectorAll('.l a').length") == "2" &&
                   RunNewsScript(*pListArticleCtrl, "document.querySelector('h1').textContent") ==
                       testsupport::U8(u8"第一条新闻");
        }));
    // The screenshot of the blue reader, once painted: the list 111 pixels high with its lines
    // in the title column, the article's title row dark on the page's white.
    const std::string listShot = testsupport::ScreenshotPath("news_reader_list.png");
    const std::string articleShot = testsupport::ScreenshotPath("news_reader_article.png");
    // Looks for one pixel with a red value below 110. The right and bottom limits are exclusive
    // and also cut to the image, so a region beyond a small screenshot counts as not dark.
    auto darkIn = [](CImage& img, int x0, int x1, int y0, int y1)
    {
        for (int y = y0; y < y1 && y < img.GetHeight(); ++y)
            for (int x = x0; x < x1 && x < img.GetWidth(); ++x)
                if (GetRValue(img.GetPixel(x, y)) < 110)
                    return true;
        return false;
    };
    CImage list, article;
    ASSERT_TRUE(WaitNews(
        [&]
        {
            // A new screenshot is taken on each round, because the page may hold its text before
            // the engine has painted it. A failed save or load just means another try until the
            // time runs out.
            if (!pListCtrl->SavePageShot(listShot.c_str()) || FAILED(list.Load(listShot.c_str())))
                return false;
            // The second line's title, beside the date column.
            return darkIn(list, 140, 400, 48, 66);
        }));
    EXPECT_EQ(list.GetHeight(), 111);
    EXPECT_FALSE(darkIn(list, 140, 400, 90, 111)); // no third line
    ASSERT_TRUE(WaitNews(
        [&]
        {
            if (!pListArticleCtrl->SavePageShot(articleShot.c_str()) ||
                FAILED(article.Load(articleShot.c_str())))
                return false;
            // The date line under the title, wider than the placeholder it replaced.
            const int c = article.GetWidth() / 2;
            // The probe lies 20 to 39 pixels right of the centre, where the short placeholder does
            // not reach but the date line does. Its limit of 200 is lighter than the 110 used for
            // the title, so paler text counts too. The title row is tested once the date line is
            // there.
            for (int y = 44; y < 70; ++y)
                for (int x = c + 20; x < c + 40; ++x)
                    if (GetRValue(article.GetPixel(x, y)) < 200)
                        return darkIn(article, c - 60, c + 60, 8, 40);
            return false;
        }));
    EXPECT_FALSE(darkIn(article, 0, article.GetWidth(), 0, 3));

    // Closing the list layout tells nobody.
    pReader->SendMessage(WM_CLOSE);
    // The condition is never true, so this pumps for the full 200 milliseconds. A message sent by
    // mistake gets time to arrive before the count is compared with the one from the first close.
    pelvar::PumpUntil([] { return false; }, 200);
    EXPECT_EQ(notify.Of(WM_NEWS_READER_CLOSED).size(), 1u);

    // No item: nothing shown, the layout kept.
    pReader->ShowNews(notify.GetSafeHwnd(), CSortArray<news::CNewsTitle>(1), 0);
    EXPECT_FALSE(pReader->IsWindowVisible());
    EXPECT_EQ(pReader->GetLayoutMode(), CDlgNewsContent::LAYOUT_LIST);
}

TEST_F(NewsWebTest, ThePopupStillShowsACommentaryArticle)
{
    CDlgNewsContent* pReader = CDlgNewsContent::GetInstance();
    ASSERT_NE(pReader, nullptr);
    pReader->ShowArticle("早盘点评", "2024-05-06", "<p>指数<b>高开</b></p><script>x()</script>");
    EXPECT_TRUE(pReader->IsWindowVisible());
    EXPECT_EQ(pReader->GetLayoutMode(), CDlgNewsContent::LAYOUT_ARTICLE);
    auto* pArticle = dynamic_cast<CNewsWebCtrl*>(pReader->GetView(CDlgNewsContent::VIEW_ARTICLE));
    ASSERT_NE(pArticle, nullptr);
    ASSERT_TRUE(WaitNews([&] { return pArticle->GetShownHtml().Find("早盘点评") >= 0; }));
    const std::string shown = static_cast<LPCTSTR>(pArticle->GetShownHtml());
    // With a template the harmless formatting of the body is kept, unlike in the plain text case,
    // while the script element is dropped together with its content.
    EXPECT_NE(shown.find("<p>指数<b>高开</b></p>"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("script"), std::string::npos) << shown;
    // The shared reader is hidden and not destroyed; the environment's TearDown destroys it after
    // the last test.
    pReader->ShowWindow(SW_HIDE);
}

} // namespace

namespace
{

// A minimal page for the frame to start with, in the form the registry's table of creators takes.
// The caller receives a new object.
CPage* NewsEscapeStartPage()
{
    return new CPage;
}

// Escape typed in an article goes to the main window as its key-up, where the frame takes it
// as the Escape key of the page.
TEST_F(NewsWebTest, EscapeInTheBodyBlockReachesTheMainWindowAsAKeyUp)
{
    // GetAppPath gives the temporary program folder here, so the file does not touch a real
    // installation. The inner block closes the stream, so the page description is completely
    // written before the frame is loaded.
    std::filesystem::create_directories(std::filesystem::path(GetAppPath().GetString()) / "Config");
    {
        std::ofstream page(std::filesystem::path(GetAppPath().GetString()) / "Config" /
                           "page_zxg.xml");
        page << "<page><item name=\"a\" class=\"none\"/></page>";
    }
    // The registry is shared by the whole program, so a copy is kept and assigned back at the end.
    const PageRegistry savedRegistry = GetPageRegistry();
    GetPageRegistry().pageCreators["page_zxg"] = &NewsEscapeStartPage;
    CWinApp app;
    // Created with new and not deleted here, because a frame window frees itself once its window
    // is destroyed.
    auto* pFrame = new testsupport::RecordingWindow<CMainFrame>;
    pFrame->filter = testsupport::OnlyMessages({WM_KEYUP});
    app.m_pMainWnd = pFrame;
    ASSERT_TRUE(pFrame->LoadFrame(128, 13598720));

    NewsMsgRecorder parent({});
    ASSERT_TRUE(parent.Make());
    CBlockNewsContent block;
    block.SetParamers({{"web_template_style", "scan"}});
    ASSERT_TRUE(block.CreateBlock(&parent, 100));
    block.SetRect(CRect(0, 0, 500, 300));
    CNewsWebCtrl& ctrl = block.GetWebCtrl();
    ASSERT_TRUE(
        WaitNews([&] { return !ctrl.GetTemplateHtml().IsEmpty() && !ctrl.IsNavigating(); }));
    // The key as the page's host hands on an Escape the page leaves alone.
    ASSERT_TRUE(::PostMessage(ctrl.GetSafeHwnd(), WM_KEYDOWN, VK_ESCAPE, 1));
    EXPECT_TRUE(WaitNews([&] { return !pFrame->Of(WM_KEYUP).empty(); }, 10000));
    // Time for a second one to come, had the key been handed on twice.
    pelvar::PumpUntil([] { return false; }, 300);
    const std::vector<WPARAM> keys = pFrame->WParamsOf(WM_KEYUP);
    EXPECT_EQ(keys, std::vector<WPARAM>{VK_ESCAPE});
    // The control itself is not closed by it.
    EXPECT_TRUE(::IsWindow(ctrl.GetSafeHwnd()));

    // The block goes first, while its parent and the main window still exist. The main window
    // pointer is cleared before the frame is destroyed, and the registry is restored when no frame
    // is left to use the test's page.
    block.DestroyWindow();
    app.m_pMainWnd = nullptr;
    pFrame->DestroyWindow();
    GetPageRegistry() = savedRegistry;
}

} // namespace
