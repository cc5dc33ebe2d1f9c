// The stock microblog page's two hosts: the five window.external methods, the post that answers
// the page once it has ended, the guest's address, one load per goods, the key routing between
// the page's text area and the main window, and the page itself in three skins.
#include "core/base/AppPath.h"
#include "core/base/User.h"
#include "core/goods/Goods.h"
#include "core/goods/GoodsTable.h"
#include "platform/win/gdi/Image.h"
#include "platform/win/kernel/Profile.h"
#include "platform/win/user/GuiTesting.h"
#include "shell/app/UAClient.h"
#include "testkit/WeiboPages.h"
#include "tests/support/ProgramSkin.h"
#include "tests/support/TestSupport.h"
#include "tests/webblocks/WebBlocksTestSupport.h"
#include "webblocks/BlockHtmlDlgWeb.h"
#include "webblocks/BlockStockWeibo.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using namespace webblockstest;

namespace
{

// Up to and including 1000000 the id is "sh" and the number padded to at least six digits: 1 gives
// sh000001, and 1000000 keeps its seven digits as sh1000000. Above that it is "sz" and the last
// six digits, so 2001001 gives sz001001 and 1399001 gives sz399001. The pair 1000000 and 1000001
// pins the border between the two.
TEST(StockWeiboMethodsTest, StockIdAndStyleId)
{
    const struct
    {
        DWORD goods;
        const char* id;
    } ids[] = {{600000, "sh600000"},  {1, "sh000001"},       {1000000, "sh1000000"},
               {1000001, "sz000001"}, {2001001, "sz001001"}, {1399001, "sz399001"}};
    for (const auto& c : ids)
        EXPECT_STREQ(stockweibo::GetStockId(c.goods), c.id) << c.goods;
    for (const char* pszStyle : {"blue", "black", "gray", "purple", "white"})
        EXPECT_STREQ(stockweibo::GetStyleId(pszStyle), pszStyle);
    // An unknown or empty style falls back to "blue". "Blue" is there to show that the comparison
    // heeds case: it is answered by the fallback, in lower case.
    for (const char* pszStyle : {"green", "", "Blue"})
        EXPECT_STREQ(stockweibo::GetStyleId(pszStyle), "blue") << pszStyle;
}

// The query is appended for a guest's name and left out for a named user. The user is one object
// for the whole process, so each case sets it before asking for the address.
TEST(StockWeiboMethodsTest, AGuestsAddressAsksForNoPostBox)
{
    CUser::GetInstance().SetUser("X_guest3", "", "");
    EXPECT_STREQ(stockweibo::MakePageAddress(), GetAppPath() + "weibo\\index.html?guestuser=1");
    CUser::GetInstance().SetUser("trader01", "t", "");
    EXPECT_STREQ(stockweibo::MakePageAddress(), GetAppPath() + "weibo\\index.html");
    // Logs the user out again, because this test has no fixture that would do it and later tests
    // share the same user object.
    CUser::GetInstance().SetUser("", "", "");
}

// The visible top-level window that hosts the blocks. It has to be on the screen, as a page's
// window counts as visible only when its parents are.
class StockWeiboParent : public CWnd
{
public:
    StockWeiboParent()
    {
        CreateEx(0, AfxRegisterWndClass(0), "", WS_POPUP | WS_VISIBLE, 0, 0, 640, 420, nullptr, 0);
    }
    ~StockWeiboParent() override
    {
        // The check covers a window that is already gone, for which DestroyWindow must not run
        // again.
        if (::IsWindow(m_hWnd))
            DestroyWindow();
    }
};

// Keeps the character and key messages it is posted.
class StockWeiboMainWnd : public CWnd
{
public:
    StockWeiboMainWnd()
    {
        CreateEx(0, AfxRegisterWndClass(0), "main", WS_POPUP, 0, 0, 100, 100, nullptr, 0);
    }
    ~StockWeiboMainWnd() override
    {
        if (::IsWindow(m_hWnd))
            DestroyWindow();
    }
    // Pairs of message and wParam in order of arrival. The messages still go on to the base class,
    // so recording does not change how they are handled.
    std::vector<std::pair<UINT, WPARAM>> keys;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_CHAR || message == WM_KEYDOWN)
            keys.emplace_back(message, wParam);
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

// Gives each test a copy of the page, a named goods, a logged-in user and a relay host that is the
// local service. Folder and Service come from the global environment, which must have been set up
// before.
class StockWeiboTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A skip here leaves out the test body, but TearDown still runs. TearDown therefore undoes
        // only things that may also be undone when they were never set.
        if (!CDHtmlDialog::CanStartWebView())
            GTEST_SKIP() << "no web engine here";
        // The shipped page, in the program folder of the tests.
        std::filesystem::create_directories(Folder() + "weibo");
        std::filesystem::copy_file(PELVAR_SOURCE_DIR "data/weibo/index.html",
                                   Folder() + "weibo/index.html",
                                   std::filesystem::copy_options::overwrite_existing);
        CGoods* pGoods = GetGoodsTable()->GetGoods(600000, TRUE);
        // The name is cleared first because the copy below takes strlen bytes, without the closing
        // zero. Without this step the end of a longer old name would also stay behind.
        std::memset(pGoods->m_szName, 0, sizeof(pGoods->m_szName));
        std::memcpy(pGoods->m_szName, "浦发银行", std::strlen("浦发银行"));
        CUser::GetInstance().SetUser("trader01", "token1", "");
        // Sends the posts to the local service in place of a real relay.
        WritePrivateProfileString("Share", "RelayHost", Service().BaseUrl().c_str(),
                                  GetConfigFilePath());
        // The service outlives the single test, so an answer stored by an earlier one would decide
        // what sendWeibo returns here.
        Service().Store().Erase(testkit::kWeiboRelayAnswerKey);
        // The sink keeps a pointer to this fixture, so it has to be taken out again before the
        // fixture is destroyed.
        SetUsageRecordSinkForTest([this](int nAction, int nExtra)
                                  { m_usage.emplace_back(nAction, nExtra); });
    }
    void TearDown() override
    {
        SetUsageRecordSinkForTest(nullptr);
        Service().Store().Erase(testkit::kWeiboRelayAnswerKey);
        CUser::GetInstance().SetUser("", "", "");
    }

    // Creates the block with its goods already set, then sizes and shows it. The caller owns the
    // block and must drop it before the fixture's parent window goes. The check inside is EXPECT,
    // since ASSERT cannot be used in a function that returns a value.
    std::unique_ptr<CBlockStockWeibo> MakeBlock(DWORD dwGoodsID)
    {
        auto pBlock = std::make_unique<CBlockStockWeibo>();
        pBlock->SetGoods(dwGoodsID);
        EXPECT_TRUE(pBlock->CreateBlock(&m_parent, 1000));
        pBlock->SetRect(CRect(0, 0, 600, 400));
        pBlock->SetVisible(TRUE);
        return pBlock;
    }
    // The block shows a status text while its page loads, so an empty text is taken as the sign
    // that the page is there.
    static bool WaitLoaded(CBlockStockWeibo& block)
    {
        return Wait([&] { return block.GetStatusText().IsEmpty(); });
    }

    StockWeiboParent m_parent;
    std::vector<std::pair<int, int>> m_usage;
};

// Follows one block from the first load through three posts to a change of goods. The order
// matters: the usage records are compared as a whole list, and the relay's answer is changed
// between the second and the third post.
TEST_F(StockWeiboTest, ThePageLearnsTheStockAndPostsThroughTheProgram)
{
    auto pBlock = MakeBlock(600000);
    ASSERT_NE(pBlock->GetBrowser(), nullptr);
    ASSERT_TRUE(WaitLoaded(*pBlock));
    EXPECT_EQ(pBlock->GetUrlAddress(), GetAppPath() + "weibo\\index.html");
    CDHtmlDialog& page = *pBlock->GetBrowser();
    EXPECT_EQ(RunScript(page, "document.getElementById('code').textContent"), "sh600000");
    EXPECT_EQ(RunScript(page, "document.getElementById('name').textContent"),
              testsupport::U8(u8"浦发银行"));
    EXPECT_EQ(RunScript(page, "window.external.getUserId()"), "trader01");
    EXPECT_EQ(RunScript(page, "document.body.className"), "blue");

    // The page's call is answered once the post has ended.
    EXPECT_EQ(RunScript(page, "String(window.external.sendWeibo(''))"), "0");
    // An empty text is turned down with 0 before any usage is recorded.
    EXPECT_TRUE(m_usage.empty());
    // The script is UTF-8, as the page's text.
    EXPECT_EQ(RunScript(page, testsupport::U8(u8"String(window.external.sendWeibo('看多 a&b'))")),
              "1");
    const auto requests = Service().Requests();
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests.back().path, "/stock/tarnel/vrelay/post");
    // The text holds a blank and an ampersand on purpose. If the ampersand went out unescaped, the
    // parameter would end after "a" and the rest would be read as another one.
    EXPECT_EQ(requests.back().params.at("content"), testsupport::U8(u8"看多 a&b"));
    // From here on the relay answers with this result instead of its normal one, and the page's
    // call turns from 1 to 0.
    Service().Store().Put(testkit::kWeiboRelayAnswerKey, "{\"result\":\"RE_TOKEN\"}");
    EXPECT_EQ(RunScript(page, "String(window.external.sendWeibo('again'))"), "0");
    // The accepted post and the one the relay refused are both recorded, each with the goods
    // number. The empty one has left no record.
    EXPECT_EQ(m_usage, (std::vector<std::pair<int, int>>{{3305, 600000}, {3305, 600000}}));

    // The wheel over the block scrolls the page, not the chart page.
    CRect rcWindow;
    pBlock->GetWindowRect(&rcWindow);
    // The centre of the block is taken and answers TRUE; a point five pixels past the right edge
    // is not and answers FALSE.
    EXPECT_TRUE(pBlock->HandleMouseWheel(0, 120, rcWindow.CenterPoint()));
    EXPECT_FALSE(pBlock->HandleMouseWheel(0, 120, CPoint(rcWindow.right + 5, rcWindow.top)));

    // Another goods loads the page again; the same one does not.
    const int nReloads = pBlock->GetReloadCount();
    pBlock->SetGoods(600000);
    EXPECT_EQ(pBlock->GetReloadCount(), nReloads);
    pBlock->SetGoods(1000001);
    EXPECT_EQ(pBlock->GetReloadCount(), nReloads + 1);
    // Without this wait the script could still run in the old page and read sh600000.
    ASSERT_TRUE(WaitLoaded(*pBlock));
    EXPECT_EQ(RunScript(page, "document.getElementById('code').textContent"), "sz000001");
}

TEST_F(StockWeiboTest, TypingOutsideTheTextAreaReachesTheMainWindow)
{
    CWinApp app;
    StockWeiboMainWnd main;
    // Makes the recording window the program's main window for this test. The block is declared
    // after both objects and so is destroyed before them.
    app.m_pMainWnd = &main;
    auto pBlock = MakeBlock(600000);
    ASSERT_TRUE(WaitLoaded(*pBlock));
    CDHtmlDialog& page = *pBlock->GetBrowser();
    MSG msg{};
    msg.hwnd = page.GetSafeHwnd();
    msg.message = WM_CHAR;
    msg.wParam = '6';
    // TRUE means the message was used up, so the page does not get the character as well.
    EXPECT_TRUE(pBlock->PreTranslateMessage(&msg));
    // The character is posted, not sent, so it arrives only while the message loop runs.
    ASSERT_TRUE(Wait([&] { return !main.keys.empty(); }));
    EXPECT_EQ(main.keys[0], (std::pair<UINT, WPARAM>{WM_CHAR, '6'}));

    // In the text area the page keeps what is typed.
    RunScript(page, "document.getElementById('text').focus(); 'ok'");
    // The script moves the focus inside the page, and the host learns of it later. The test must
    // not go on before the host names the text area, or the key would still be routed to the main
    // window.
    ASSERT_TRUE(Wait([&] { return page.GetActiveElementTag().CompareNoCase("textarea") == 0; }));
    main.keys.clear();
    EXPECT_FALSE(pBlock->PreTranslateMessage(&msg));
    msg.message = WM_KEYDOWN;
    msg.wParam = VK_DOWN;
    EXPECT_FALSE(pBlock->PreTranslateMessage(&msg));
    // A posted key would not have arrived yet, so checking at once would prove nothing. The loop
    // runs for 100 ms first.
    Settle(100);
    EXPECT_TRUE(main.keys.empty());
}

TEST_F(StockWeiboTest, TheDialogHostLoadsOncePerGoodsAndHidesWhileLoading)
{
    // Replaces the user from SetUp before the block is created, so that the page is loaded with
    // the guest's address.
    CUser::GetInstance().SetUser("X_guest9", "", "");
    CBlockHtmlDlgWeb block;
    ASSERT_TRUE(block.CreateBlock(&m_parent, 1001));
    block.SetRect(CRect(0, 0, 600, 400));
    block.SetVisible(TRUE);
    CHtmlDlgWeb& dlg = block.GetDialog();
    ASSERT_TRUE(::IsWindow(dlg.GetSafeHwnd()));
    // The block reports the bare file even for a guest. The query shows up only in the page's own
    // location.search, checked below.
    EXPECT_EQ(block.GetPageAddress(), GetAppPath() + "weibo\\index.html");
    // Counted from here, so a load made while the block was created does not matter. Two calls
    // with the same goods may add just one.
    const int nFirst = dlg.GetNavigateCount();
    block.SetGoods(600000);
    EXPECT_FALSE(dlg.IsWindowVisible()); // hidden until the document completes
    block.SetGoods(600000);
    EXPECT_EQ(dlg.GetNavigateCount(), nFirst + 1);
    ASSERT_TRUE(Wait([&] { return dlg.IsWindowVisible() != FALSE; }));
    // A guest's page has no post box.
    EXPECT_EQ(RunScript(dlg, "location.search"), "?guestuser=1");
    EXPECT_EQ(RunScript(dlg, "document.getElementById('box').style.display"), "none");
    EXPECT_EQ(RunScript(dlg, "window.external.getStockId()"), "sh600000");
    EXPECT_EQ(RunScript(dlg, "String(window.external.sendWeibo(''))"), "0");
    EXPECT_TRUE(m_usage.empty());
    // The dialog sits in the block, one pixel in at the sides and two up from the bottom.
    CRect rcBlock, rcDlg;
    block.GetClientRect(&rcBlock);
    // The block's client area is turned into screen coordinates, because GetWindowRect gives the
    // dialog's in those. For a client area of 600 by 400 the dialog runs from 1 to 599 across and
    // ends at 398.
    block.ClientToScreen(&rcBlock);
    dlg.GetWindowRect(&rcDlg);
    EXPECT_EQ(rcDlg.left, rcBlock.left + 1);
    EXPECT_EQ(rcDlg.right, rcBlock.right - 1);
    EXPECT_EQ(rcDlg.bottom, rcBlock.bottom - 2);
}

TEST_F(StockWeiboTest, ThePageInThreeSkins)
{
    testsupport::ProgramSkin skin;
    for (const char* pszTemplate : {"blue", "black", "white"})
    {
        SCOPED_TRACE(pszTemplate);
        // The skin is chosen before the block is made. Each round has its own block, which is gone
        // again before the next skin is selected.
        skin.Select(PELVAR_PROGRAM_DIR "Skin/", pszTemplate);
        auto pBlock = MakeBlock(600000);
        ASSERT_TRUE(WaitLoaded(*pBlock));
        CDHtmlDialog& page = *pBlock->GetBrowser();
        EXPECT_EQ(RunScript(page, "document.body.className"), std::string(pszTemplate));
        // Shot once the title bar stands out from the page's background.
        const std::string path = testsupport::ScreenshotPath(
            (std::string("stock_weibo_") + pszTemplate + ".png").c_str());
        EXPECT_TRUE(Wait(
            [&]
            {
                CImage shot;
                // The steps depend on each other: the picture must be saved before it is loaded,
                // and be higher than 200 before the pixel in row 200 is read. A page not painted
                // yet has the same colour at both points, so the shot is taken again, for up to
                // ten seconds.
                return page.SavePageShot(path.c_str()) && SUCCEEDED(shot.Load(path.c_str())) &&
                       shot.GetHeight() > 200 && shot.GetPixel(4, 4) != shot.GetPixel(4, 200);
            },
            10000));
    }
}

} // namespace
