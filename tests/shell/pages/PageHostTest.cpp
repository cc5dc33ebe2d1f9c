// The page controller's command codes, goods and trigger tips, the page host view and the
// position-line holder, with a main window that handles 2050 as the program's does.
#include "core/base/AppPath.h"
#include "core/goods/Goods.h"
#include "core/goods/GoodsTable.h"
#include "platform/win/user/GuiApplication.h"
#include "platform/win/user/GuiTesting.h"
#include "platform/win/gdi/Image.h"
#include "platform/wqc/Network.h"
#include "platform/wqframe/ResourceManager.h"
#include "platform/wqframe/ViewBackgroundPainter.h"
#include "shell/frame/BlockBlank.h"
#include "shell/app/NewCWXManager.h"
#include "shell/app/ShellMessages.h"
#include "shell/app/ShellSeams.h"
#include "shell/pages/ViewStock.h"
#include "shell/pages/XContext.h"
#include "shell/pages/XPageController.h"
#include "shell/pages/XPageFactory.h"
#include "tests/support/GotoRecorder.h"
#include "tests/support/ProgramSkin.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace
{

// A page that records what is offered to it; the quote page takes every code, the chart page
// every goods.
class RecordingPage : public CPage
{
public:
    // The two flags set the answers the controller gets: codes only for the quote page, goods only
    // for the chart page, neither for the watch page, which makes the controller act itself.
    explicit RecordingPage(bool takesCodes, bool takesGoods)
        : m_takesCodes(takesCodes), m_takesGoods(takesGoods)
    {
    }
    int OnInputHotKey(const CString& strCode) override
    {
        // Recorded before the answer is worked out, so a refused code shows in the list as well.
        // The tests use this to see which page was offered a code.
        codes.push_back(strCode);
        // The quote page shows the lists of the quote codes; no page takes "06" here.
        return m_takesCodes && strCode != "06";
    }
    int OnInputIndicator(const CString& strCode) override
    {
        indicators.push_back(strCode);
        return 1;
    }
    int SetGoods(DWORD dwGoodsID) override
    {
        goods.push_back(dwGoodsID);
        return m_takesGoods;
    }
    BOOL HandleKeyUp(UINT nChar, UINT, UINT) override
    {
        keyUps.push_back(nChar);
        return TRUE;
    }
    std::vector<CString> codes;
    std::vector<CString> indicators;
    std::vector<DWORD> goods;
    std::vector<UINT> keyUps;

private:
    bool m_takesCodes;
    bool m_takesGoods;
};

CPage* NewQuotePage()
{
    return new RecordingPage(true, false);
}
CPage* NewChartPage()
{
    return new RecordingPage(false, true);
}
CPage* NewWatchPage()
{
    return new RecordingPage(false, false);
}

// A block that paints its colour parameter and its name, for the screenshots.
class ColourBlock : public CBlockWnd
{
public:
    using CBlockWnd::CBlockWnd;
    void Draw(CDC* pDC) override
    {
        CRect rc;
        GetClientRect(&rc);
        // The parameter is hexadecimal RRGGBB, but a COLORREF keeps red in its lowest byte, so red
        // and blue come out swapped and the next line swaps them back. For "2060a0" GetRValue
        // gives A0 and GetBValue 20, and the fill becomes RGB(0x20, 0x60, 0xA0).
        const COLORREF clr = strtoul(_GetParameter("colour"), nullptr, 16);
        pDC->FillSolidRect(&rc, RGB(GetBValue(clr), GetGValue(clr), GetRValue(clr)));
        pDC->SetBkMode(TRANSPARENT);
        pDC->SetTextColor(RGB(255, 255, 255));
        CString strText = GetName() + " (" + GetClassName() + ")";
        // The name is centred, which leaves the left edge and the corners plain for the pixel
        // checks of the screenshots.
        pDC->DrawText(strText, &rc, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
};
CBlockWnd* NewColourBlock(CPage* pPage, CPageItem* pItem)
{
    return new ColourBlock(pPage, pItem);
}

class TestApp : public CWinApp
{
};

// The main window's part: 2050 goes to the controller, 3125 is recorded.
class MainWindow : public testsupport::GotoRecordingWindow
{
public:
    // Only position-line messages are kept in the message list, so the manager's test can expect
    // an exact count.
    MainWindow() { filter = testsupport::OnlyMessages({WM_PELVAR_POSITIONLINE}); }
    // Not owned. It stays null until CreateView has created the view, and for good in a test
    // without a view, which is why OnGoto checks it.
    CPageController* controller = nullptr;

protected:
    // Running the goto on the controller closes the loop: a code typed on one page leads to a real
    // page switch, which the tests then see in the current page.
    void OnGoto(const Goto& go) override
    {
        if (controller)
            controller->GotoPage(go.page, go.params);
    }
};

// A connection that is never up. Close, Reconnect and Send are written down in the order they
// come, so a test comparing the whole list also notices a call too many or in the wrong order.
class FakeNetwork : public INetwork
{
public:
    std::vector<std::string> calls;
    void SetStatusListener(INetworkStatusListener*) override {}
    void EnableProxy(BOOL) override {}
    void SetProxy(const WQC_PROXYINFO*) override {}
    void SetTimeout(DWORD) override {}
    void SetLogined(BOOL) override {}
    BOOL Connect(LPCSTR, int, int) override { return FALSE; }
    BOOL GetCurServer(CString&, int&) override { return FALSE; }
    void Reconnect() override { calls.push_back("Reconnect"); }
    void Close() override { calls.push_back("Close"); }
    BOOL NeedReconnect() override { return FALSE; }
    int GetState() override { return 0; }
    void RemoveRequest(WORD) override {}
    void Send(CNetworkData*) override { calls.push_back("Send"); }
    BOOL SendEx(CNetworkData*) override { return FALSE; }
    BOOL HasRequest(CNetworkData*) override { return FALSE; }
};

// In a view of 640 by 400 the title takes the top 40 pixels. Below it the side block takes the
// right 160, from x = 480, and the grid the rest. The side block's class has no creator, which
// makes it the sample for a blank block.
const char kWatchLayout[] = R"(<page>
  <item name="title" class="blockhead" size="40"><param name="colour" value="2060a0"/></item>
  <item name="body" kind="set" dir="h">
    <item name="zxggrid" class="blockzxggrid"><param name="colour" value="206040"/></item>
    <item name="side" class="blocknosuchclass" size="160"/>
  </item>
</page>)";

// The tabs take the bottom 90 pixels, so in a view 400 high y = 395 falls in them and y = 100 in
// the grid.
const char kQuoteLayout[] = R"(<page>
  <item name="grid" class="blockgrid"><param name="colour" value="803020"/></item>
  <item name="line" class="splitterlinepic" kind="splitter" size="4" movable="1"/>
  <item name="tabs" class="blockhead" size="90"><param name="colour" value="606020"/></item>
</page>)";

// Each test gets a main window, a temporary program folder with the two layouts, and seams that
// write down what they are asked. The view is left to the test, since some need goods, tips or a
// skin in place before the first page is shown.
class PageHostTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        pelvar::EnsureGuiApplication();
        // The goods of earlier tests in the program would join the groups counted here.
        DestroyGoodsTable();
        // The override makes the temporary folder the program's own, so the layouts written under
        // its Config folder are the ones the factory finds.
        pelvar::SetAppPathOverride(m_dir.str().c_str());
        testsupport::WriteFileBytes(m_dir.path() / "Config" / "page_zxg.xml", kWatchLayout);
        testsupport::WriteFileBytes(m_dir.path() / "Config" / "page_hangqing.xml", kQuoteLayout);
        PageRegistry& registry = GetPageRegistry();
        registry.pageCreators["page_hangqing"] = &NewQuotePage;
        registry.pageCreators["page_chart"] = &NewChartPage;
        registry.pageCreators["page_zxg"] = &NewWatchPage;
        registry.blockCreators["blockhead"] = &NewColourBlock;
        registry.blockCreators["blockzxggrid"] = &NewColourBlock;
        registry.blockCreators["blockgrid"] = &NewColourBlock;
        ShellSeams& seams = GetShellSeams();
        // The seams note each call under a key of page and index, such as "page_zxg#0". The
        // lambdas hold this fixture's pointer, so they must not stay installed after it is gone.
        seams.web.hasTriggerTip = [this](const CString& strPage, int nIndex)
        {
            CString strKey;
            strKey.Format("%s#%d", strPage.GetString(), nIndex);
            asked.push_back(strKey);
            return tips.count(strKey) ? TRUE : FALSE;
        };
        seams.web.showTriggerTip = [this](const CString& strPage, int nIndex)
        {
            CString strKey;
            strKey.Format("%s#%d", strPage.GetString(), nIndex);
            shown.push_back(strKey);
        };
        // No chart window is made. The parent and the destruction are only noted, to show that the
        // view calls both at the right times.
        seams.chartDialogs.createHistoryChart = [this](CWnd* pParent) { hisParent = pParent; };
        seams.chartDialogs.destroyHistoryChart = [this] { hisDestroyed = true; };
        ASSERT_TRUE(m_main.CreateEx(0, nullptr, "main", WS_POPUP | WS_VISIBLE, 0, 0, 640, 400,
                                    nullptr, nullptr));
        m_app.m_pMainWnd = &m_main;
    }
    void TearDown() override
    {
        // The view goes first, while the main window still stands and the seams still point at
        // this fixture, because destroying it calls destroyHistoryChart. A test that destroys the
        // view itself must set m_pView to null, as the object is deleted with its window.
        if (m_pView && ::IsWindow(m_pView->GetSafeHwnd()))
            m_pView->DestroyWindow(); // deletes the view
        m_app.m_pMainWnd = nullptr;
        // By now the application no longer points at this window, so nothing can reach it through
        // m_pMainWnd once it is destroyed.
        m_main.DestroyWindow();
        GetShellSeams() = ShellSeams();
        DestroyGoodsTable();
        pelvar::SetAppPathOverride("");
    }
    // The view as the main window's page pane, filling its client area.
    void CreateView(int cx = 640, int cy = 400)
    {
        // Allocated with new because the view deletes itself when its window is destroyed; a
        // member or local object would be freed twice.
        m_pView = new CViewStock;
        ASSERT_TRUE(m_pView->Create(nullptr, "", WS_CHILD | WS_VISIBLE, CRect(0, 0, cx, cy),
                                    &m_main, 59648));
        m_main.controller = m_pView->GetPageController();
    }
    CXPageController* Controller() { return m_pView->GetPageController(); }
    // Looked up afresh at each call, since a goto changes the current page. The result is null if
    // the page is not a RecordingPage.
    RecordingPage* Current()
    {
        return dynamic_cast<RecordingPage*>(Controller()->GetCurrentPage());
    }
    CString CurrentName() { return Controller()->GetCurrentPage()->GetPageName(); }

    testsupport::TempDir m_dir;
    TestApp m_app;
    MainWindow m_main;
    CViewStock* m_pView = nullptr;
    // A test fills tips with the keys that count as configured; asked and shown are what comes
    // back. A key in asked but not in shown was answered with no.
    std::vector<CString> asked;
    std::vector<CString> shown;
    std::set<CString> tips;
    CWnd* hisParent = nullptr;
    bool hisDestroyed = false;
};

TEST_F(PageHostTest, TheViewShowsTheHomePageAndLaysItOutOnResize)
{
    CreateView();
    EXPECT_EQ(hisParent, m_pView);
    ASSERT_NE(Controller()->GetCurrentPage(), nullptr);
    EXPECT_EQ(CurrentName(), "page_zxg");
    EXPECT_EQ(asked, (std::vector<CString>{"page_zxg#0"}));
    EXPECT_TRUE(shown.empty()); // no tip configured for it

    // The second size has no height: the page must follow down to an empty rectangle and not keep
    // the 300 pixels of the first size.
    for (CSize size : {CSize(500, 300), CSize(500, 0)})
    {
        m_pView->MoveWindow(0, 0, size.cx, size.cy);
        CRect rc;
        Controller()->GetCurrentPage()->GetWindowRect(&rc);
        // The page reports its rectangle in screen coordinates, so it is brought back to the
        // view's own before comparing.
        m_pView->ScreenToClient(&rc);
        EXPECT_EQ(rc, CRect(0, 0, size.cx, size.cy));
    }
    EXPECT_EQ(Controller()->GetPageRect(), CRect(0, 0, 500, 0));
    // Destroyed here and not in TearDown, so that the call to destroyHistoryChart can be checked.
    // The pointer is cleared because the view is deleted by this.
    m_pView->DestroyWindow();
    m_pView = nullptr;
    EXPECT_TRUE(hisDestroyed);
}

// The log sink is a plain function with no object behind it, so the lines it receives are gathered
// in a global, which the test clears before use.
std::vector<std::string> g_warnings;
void CaptureWarning(const char* pszLine)
{
    g_warnings.emplace_back(pszLine);
}

TEST_F(PageHostTest, TheShippedHomeLayoutReadsCleanly)
{
    // Replaces the temporary folder, so the layout read is the one in the source tree. CreateView
    // is not used, because the sink has to be set between constructing the view and Create, which
    // reads the layout.
    pelvar::SetAppPathOverride(PELVAR_SOURCE_DIR "data/");
    m_pView = new CViewStock;
    wqframe::SetLogSink(&CaptureWarning); // after the view pointed it at the log
    g_warnings.clear();
    ASSERT_TRUE(
        m_pView->Create(nullptr, "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 800, 600), &m_main, 59648));
    wqframe::SetLogSink(nullptr);
    // The message after << is only built when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(g_warnings.empty()) << g_warnings.front();
    CPage* pPage = Controller()->GetCurrentPage();
    ASSERT_NE(pPage, nullptr);
    // Under the tab strip: the login strip over the watchlist on the left, the splitter, and
    // the small charts over the news in their fixed width on the right.
    CBlockWnd* pGrid = pPage->GetBlockByName("mygrid11");
    ASSERT_NE(pGrid, nullptr);
    EXPECT_EQ(pGrid->GetRect(), CRect(0, 62, 444, 600));
    CBlockWnd* pStrip = pPage->GetBlockByName("loginprompt");
    ASSERT_NE(pStrip, nullptr);
    EXPECT_EQ(pStrip->GetRect(), CRect(0, 32, 444, 62));
    CBlockWnd* pNews = pPage->GetBlockByName("blocknewstitle_xgzx");
    ASSERT_NE(pNews, nullptr);
    // The right column is 800 - 460 = 340 wide. The left one ends at 444, which leaves 16 pixels
    // between them.
    EXPECT_EQ(pNews->GetRect().left, 460);
    EXPECT_EQ(pNews->GetRect().right, 800);
    EXPECT_EQ(pNews->GetRect().bottom, 600);
}

TEST_F(PageHostTest, BeforeAnyLoginABlockFindsNoConnection)
{
    CreateView();
    CBlockWnd* pBlock = Controller()->GetCurrentPage()->GetBlockByName("zxggrid");
    ASSERT_NE(pBlock, nullptr);
    auto* pContext = dynamic_cast<CXContext*>(pBlock->m_pContext);
    ASSERT_NE(pContext, nullptr);
    // Block and view hold the same context object, so a network set on the view later is seen by
    // the block at once, without making the page again.
    EXPECT_EQ(pContext, m_pView->GetContext());
    EXPECT_EQ(pContext->m_pNetwork, nullptr);
    // Initial values of the context.
    EXPECT_EQ(pContext->GetCurGoodsID(), 0u);
    EXPECT_EQ(pContext->m_dwZXGGroupID, 1u);
    EXPECT_EQ(pContext->m_nDataType, 2);
    EXPECT_EQ(pContext->m_nPeriod, 0);
    EXPECT_EQ(pContext->m_dwExRights, 2u);
    EXPECT_EQ(pContext->m_group.GetGoodsCount(), 0);

    FakeNetwork net;
    m_pView->SetNetwork(&net);
    EXPECT_EQ(pContext->m_pNetwork, &net);
    // An unknown class shows as a blank block.
    EXPECT_TRUE(Controller()->GetCurrentPage()->GetBlockByName("side")->IsKindOf(
        RUNTIME_CLASS(CBlockBlank)));
}

TEST_F(PageHostTest, QuoteCodesSwitchToTheQuotePageOnlyFromAnotherPage)
{
    CreateView();
    Controller()->OnInputHotKey("60");
    ASSERT_EQ(m_main.gotos.size(), 1u); // sent: complete when the call returns
    EXPECT_EQ(m_main.gotos[0].page, "page_hangqing");
    // hadMap tells a goto without a parameter map from one with an empty map: the quote page's
    // goto has none, the one for "06" below carries an empty one.
    EXPECT_FALSE(m_main.gotos[0].hadMap);
    EXPECT_EQ(CurrentName(), "page_hangqing");
    // The code is offered again once the page has switched: the new quote page holds "60" although
    // the watch page was current when it was typed.
    EXPECT_EQ(Current()->codes, (std::vector<CString>{"60"}));

    Controller()->OnInputHotKey("60"); // the quote page takes it itself
    EXPECT_EQ(m_main.gotos.size(), 1u);
    EXPECT_EQ(Current()->codes.size(), 2u);

    Controller()->OnInputHotKey("06");
    ASSERT_EQ(m_main.gotos.size(), 2u);
    EXPECT_EQ(m_main.gotos[1].page, "page_zxg");
    EXPECT_TRUE(m_main.gotos[1].hadMap);
    EXPECT_TRUE(m_main.gotos[1].params.empty());
    // The quote page refuses "06", so the controller goes to the watch page and offers it the code
    // there. Only the last entry counts, as that page may have been offered codes before.
    EXPECT_EQ(Current()->codes.back(), "06");

    Controller()->OnInputHotKey("98"); // no built-in action: dropped
    Controller()->OnInputHotKey("zz");
    EXPECT_EQ(m_main.gotos.size(), 2u);
    Controller()->OnInputIndicator("MACD");
    EXPECT_EQ(Current()->indicators, (std::vector<CString>{"MACD"}));
}

TEST_F(PageHostTest, F5CodeActsOnlyOnTheChartPageAndLeaderCodesOpenCharts)
{
    CreateView();
    // Kept so that the check below looks at the page that was current when the code came in.
    RecordingPage* pWatch = Current();
    Controller()->OnInputHotKey("05");
    EXPECT_TRUE(pWatch->keyUps.empty());
    EXPECT_TRUE(m_main.gotos.empty());

    Controller()->OnInputHotKey("03");
    Controller()->OnInputHotKey("04");
    EXPECT_TRUE(m_main.gotos.empty()); // posted
    // Both codes are entered before any message is handled, so the two gotos wait in the queue and
    // arrive in the order they were typed.
    ASSERT_TRUE(pelvar::PumpUntil([&] { return m_main.gotos.size() == 2; }));
    EXPECT_EQ(m_main.gotos[0].page, "page_chart");
    EXPECT_EQ(m_main.gotos[0].params, (PageParamMap{{"goodsid", "1"}}));
    EXPECT_EQ(m_main.gotos[1].params, (PageParamMap{{"goodsid", "1399001"}}));
    EXPECT_EQ(CurrentName(), "page_chart");

    Controller()->OnInputHotKey("05");
    // 116 is VK_F5: on the chart page the code becomes the release of that key.
    EXPECT_EQ(Current()->keyUps, (std::vector<UINT>{116}));
}

TEST_F(PageHostTest, QuickConnectClosesAndReconnectsTheContextsConnection)
{
    CreateView();
    Controller()->OnInputHotKey("LO"); // no connection: nothing happens
    FakeNetwork net;
    m_pView->SetNetwork(&net);
    Controller()->OnInputHotKey("LO");
    // Close has to come before Reconnect, and each just once; the call without a network above has
    // left no trace.
    EXPECT_EQ(net.calls, (std::vector<std::string>{"Close", "Reconnect"}));
    EXPECT_TRUE(m_main.gotos.empty());
}

TEST_F(PageHostTest, GoodsOutsideTheGroupInstallAllGoodsAndARefusedGoodsOpensTheChart)
{
    CGoodsTable* pTable = GetGoodsTable();
    // The table was emptied in SetUp, so these three are all the goods there are, and the group of
    // all goods must count 3.
    for (DWORD id : {1u, 600000u, 1399001u})
        pTable->GetGoods(id, TRUE)->m_dwCategory = 1;
    CreateView();
    CXContext* pContext = m_pView->GetContext();
    // Values other than the context's initial 2 and 0, so the goto's "5" and "3" can only come
    // from the context.
    pContext->m_nDataType = 5;
    pContext->m_nPeriod = 3;
    Controller()->OnInputGoods(600000);
    EXPECT_TRUE(pContext->m_group.IsSystem());
    EXPECT_EQ(pContext->m_group.m_dwMask, 0x7FFFFFFFu);
    EXPECT_EQ(pContext->m_group.GetGoodsCount(), 3);
    // Checked before messages are pumped, while the watch page is still current. It was offered
    // the goods and refused, which is what posts the goto to the chart.
    EXPECT_EQ(Current()->goods, (std::vector<DWORD>{600000}));
    ASSERT_TRUE(pelvar::PumpUntil([&] { return !m_main.gotos.empty(); }));
    EXPECT_EQ(m_main.gotos[0].page, "page_chart");
    EXPECT_EQ(m_main.gotos[0].params,
              (PageParamMap{{"goodsid", "600000"}, {"datatype", "5"}, {"period", "3"}}));

    // The chart page takes a goods of the group: the page stays, nothing is posted.
    ASSERT_EQ(CurrentName(), "page_chart");
    // A group installed anew would not keep this name, so the mark shows whether the group was
    // left alone.
    pContext->m_group.m_strName = "mark";
    Controller()->OnInputGoods(1399001);
    EXPECT_EQ(pContext->m_group.m_strName, "mark"); // in the group: kept
    // Only the second goods is here: 600000 reached the chart page as a goto parameter and not
    // through SetGoods.
    EXPECT_EQ(Current()->goods, (std::vector<DWORD>{1399001}));
    // Gives a posted goto the chance to arrive; without this the count would stay at 1 even if one
    // were waiting.
    pelvar::ProcessPendingEvents();
    EXPECT_EQ(m_main.gotos.size(), 1u);
}

TEST_F(PageHostTest, AShownPageAsksTheTriggerTipAndShowsAConfiguredOne)
{
    tips.insert("page_hangqing#0");
    tips.insert("page_hangqing#2");
    CreateView();
    Controller()->GotoPage("page_hangqing", {});
    EXPECT_EQ(asked.back(), "page_hangqing#0");
    EXPECT_EQ(shown, (std::vector<CString>{"page_hangqing#0"}));
    // Index 2 is in tips and index 1 is not, so only the first of these two calls adds to shown.
    Controller()->OnPageShowEx("page_hangqing", 2);
    Controller()->OnPageShowEx("page_hangqing", 1);
    EXPECT_EQ(shown, (std::vector<CString>{"page_hangqing#0", "page_hangqing#2"}));
    // An empty seam answers "none".
    GetShellSeams().web.hasTriggerTip = nullptr;
    // Tips for this page are still in the set, so the unchanged count comes from the empty seam
    // and not from a missing tip.
    Controller()->OnPageShow("page_hangqing");
    EXPECT_EQ(shown.size(), 2u);
}

// Saves the main window as a screenshot and answers its pixels as 0xRRGGBB.
class Shot
{
public:
    Shot(HWND hWnd, const char* pszName)
    {
        // Lets waiting paint messages run first, or the picture could show the page from before
        // the last switch.
        pelvar::ProcessPendingEvents();
        const std::string path = testsupport::ScreenshotPath(pszName);
        // The picture is read back from the saved file, and only if saving worked. Pixel may be
        // used only when saved is true.
        saved = pelvar::SaveWindowPng(hWnd, path) && SUCCEEDED(image.Load(path.c_str()));
    }
    unsigned Pixel(int x, int y) const
    {
        const COLORREF clr = image.GetPixel(x, y);
        // Turns the COLORREF round to the order used in the layouts: RGB(0x20, 0x60, 0xA0) is
        // stored as 0x00A06020 and answered as 0x2060A0.
        return (GetRValue(clr) << 16) | (GetGValue(clr) << 8) | GetBValue(clr);
    }
    bool saved = false;
    CImage image;
};

TEST_F(PageHostTest, PagesSwitchAndGoBackOnScreen)
{
    // The skin the build drew, so the background is the program's.
    testsupport::ProgramSkin skin(PELVAR_PROGRAM_DIR "Skin/", "blue");
    // The painter has to take up the new skin before the view paints, as the blank block is
    // compared with its colour below.
    CViewBackgroundPainter::getInstance()->OnSkinChanged();
    CreateView(640, 400);
    CPage* pWatch = Controller()->GetCurrentPage();
    const HWND hMain = m_main.GetSafeHwnd();
    {
        // Title block over the grid, the blank block of an unknown class beside it.
        Shot shot(hMain, "page-1-watchlist.png");
        ASSERT_TRUE(shot.saved);
        EXPECT_EQ(shot.Pixel(5, 5), 0x2060A0u);
        EXPECT_EQ(shot.Pixel(5, 100), 0x206040u);
        const COLORREF clrBack = CViewBackgroundPainter::getInstance()->GetColor();
        EXPECT_EQ(shot.Pixel(600, 100),
                  (GetRValue(clrBack) << 16) | (GetGValue(clrBack) << 8) | GetBValue(clrBack));
    }
    Controller()->GotoPage("page_hangqing", {});
    // The old page is hidden and not destroyed, so GoBack can return the very same object further
    // down.
    EXPECT_FALSE(pWatch->IsWindowVisible());
    {
        Shot shot(hMain, "page-2-quotes.png");
        ASSERT_TRUE(shot.saved);
        EXPECT_EQ(shot.Pixel(5, 5), 0x803020u);
        EXPECT_EQ(shot.Pixel(5, 395), 0x606020u);
        EXPECT_EQ(shot.Pixel(5, 100), 0x803020u);
    }
    EXPECT_EQ(Controller()->GoBack(), pWatch);
    {
        Shot shot(hMain, "page-3-back.png");
        ASSERT_TRUE(shot.saved);
        EXPECT_EQ(shot.Pixel(5, 5), 0x2060A0u);
        EXPECT_EQ(shot.Pixel(5, 100), 0x206040u);
    }
    skin.Restore();
    // Told once more after the skin is restored, so the painter does not carry this test's colours
    // into later ones.
    CViewBackgroundPainter::getInstance()->OnSkinChanged();
}

TEST(NewCWXManagerTest, OnlyANewValuePostsThePositionLine)
{
    pelvar::EnsureGuiApplication();
    TestApp app;
    MainWindow main;
    ASSERT_TRUE(main.CreateEx(0, nullptr, "main", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
    app.m_pMainWnd = &main;
    CNewCWXManager* pManager = CNewCWXManager::GetInstance();
    EXPECT_EQ(pManager, CNewCWXManager::GetInstance());
    // The manager is one object for the whole program and may hold a value from earlier use. After
    // the reset to -1 the first 50 counts as new.
    pManager->Reset();
    EXPECT_EQ(pManager->m_nValue, -1);

    pManager->UpdatePosition(50, 40, 1);
    pManager->UpdatePosition(50, 45, 0); // same value: nothing, even with other extras
    // The second call gave 45 and 0, so 40 and 1 show that a repeated value leaves the stored
    // extras alone too.
    EXPECT_EQ(pManager->m_nPrevValue, 40);
    EXPECT_EQ(pManager->m_nRising, 1);
    pManager->UpdatePosition(55, 50, 1);
    ASSERT_TRUE(pelvar::PumpUntil([&] { return main.messages.size() >= 2; }));
    // The wait ends at two messages; pumping once more lets a wrong third one arrive before the
    // exact count.
    pelvar::ProcessPendingEvents();
    ASSERT_EQ(main.messages.size(), 2u);
    // wParam carries the new value and lParam the previous one as passed by the caller, not the
    // one the manager held.
    EXPECT_EQ(main.messages[0].wParam, 50u);
    EXPECT_EQ(main.messages[0].lParam, 40);
    EXPECT_EQ(main.messages[1].wParam, 55u);
    EXPECT_EQ(main.messages[1].lParam, 50);
    pManager->Reset();
    app.m_pMainWnd = nullptr;
    main.DestroyWindow();
}

} // namespace
