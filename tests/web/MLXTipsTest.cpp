// The signature-indicator tip popup against the test kit's tip pages: hidden while its page
// loads and shown on document complete, sized (within the screen) and centred on its owner;
// one retry after a failed page, the site's error page never shown; the page's window.external
// (drag area, close, the user center on trusted hosts only) and none for a page of a foreign
// origin; dragging by the drag area. Navigation events are also scripted straight into the
// dialog where a real failure would need a server that fails once.
#include "WebTestSupport.h"

#include "chartdialogs/DlgMLXTips.h"
#include "core/base/AppPath.h"
#include "platform/win/user/GuiApplication.h"
#include "shell/usercenter/WebPageHosts.h"
#include "testkit/LoginPages.h"
#include "testkit/MLXTipPages.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace
{

std::vector<std::string>& OpenedUserCenters()
{
    static std::vector<std::string> s_opened;
    return s_opened;
}

void RecordUserCenter(const CString& strUrl, CWnd*)
{
    OpenedUserCenters().push_back(strUrl.GetString());
}

class MLXTipsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        webtest::SetWebHost("UserCenterHost", Site());
        webtest::SetWebHost("MLXTipsFolder", Site() + "/mlx/");
        ASSERT_TRUE(m_owner.CreateEx(0, "Static", "main", WS_POPUP | WS_VISIBLE,
                                     CRect(0, 0, 1000, 700), nullptr, 0));
        m_pfnSavedOpener = CDlgMLXTips::s_pfnOpenUserCenter;
        CDlgMLXTips::s_pfnOpenUserCenter = &RecordUserCenter;
        OpenedUserCenters().clear();
        m_dlg = std::make_unique<CDlgMLXTips>();
        ASSERT_TRUE(m_dlg->Create(CDlgMLXTips::IDD, &m_owner));
    }
    void TearDown() override
    {
        if (m_dlg && m_dlg->GetSafeHwnd())
            m_dlg->DestroyWindow();
        m_dlg.reset();
        m_owner.DestroyWindow();
        CDlgMLXTips::s_pfnOpenUserCenter = m_pfnSavedOpener;
        OpenedUserCenters().clear();
    }
    static std::string Site() { return webtest::World().site.BaseUrl(); }
    static std::string Stranger() { return webtest::World().stranger.BaseUrl(); }
    std::string Script(const char* psz) { return webtest::RunScript(*m_dlg, psz); }
    bool WaitDocuments(int n)
    {
        return webtest::WaitFor([&] { return m_dlg->GetDocumentCount() >= n; });
    }
    bool WaitErrors(int n)
    {
        return webtest::WaitFor([&] { return m_dlg->GetNavigateErrorCount() >= n; });
    }
    // Lets queued messages and late engine events run: only for checks that nothing more
    // happens, after the event looked for has been waited for.
    static void Settle(int ms = 300)
    {
        webtest::WaitFor([] { return false; }, ms);
    }

    CWnd m_owner;
    std::unique_ptr<CDlgMLXTips> m_dlg;
    void (*m_pfnSavedOpener)(const CString&, CWnd*) = nullptr;
};

TEST_F(MLXTipsTest, ATipShowsCentredWhenItsPageHasLoadedAndThePageDrivesThePopup)
{
    const std::string page = Site() + "/mlx/tip1.html";
    m_dlg->ShowTip(420, 240, page.c_str());
    EXPECT_FALSE(m_dlg->IsWindowVisible()) << "hidden until the page has loaded";
    ASSERT_TRUE(webtest::WaitFor([&] { return m_dlg->IsWindowVisible() != FALSE; }));
    CRect rc;
    m_dlg->GetWindowRect(&rc);
    EXPECT_EQ(rc, CRect(290, 230, 710, 470)) << "420 x 240 in the middle of the 1000 x 700 owner";
    EXPECT_EQ(m_dlg->GetNavigateErrorCount(), 0);
    EXPECT_EQ(Script("document.body.getAttribute('data-bridge')"), "bridge");
    // The page's title bar less its close button is the drag area.
    EXPECT_EQ(m_dlg->GetDragArea(), CRect(0, 0, 380, 36));
    // Script values are read as integers; a call with one that is no number changes nothing.
    Script("window.external.OnSetDragArea('10', 5, '30', 20); 'set'");
    EXPECT_EQ(m_dlg->GetDragArea(), CRect(10, 5, 40, 25));
    Script("window.external.OnSetDragArea('wide', 0, 1, 1); 'set'");
    EXPECT_EQ(m_dlg->GetDragArea(), CRect(10, 5, 40, 25));
    ASSERT_TRUE(webtest::SavePaintedPageShot(
        *m_dlg, testsupport::ScreenshotPath("mlx_tip_page.png"), POINT{10, 10}, POINT{10, 200}));

    // "进入用户中心学习": the user center on its lesson page, after the page's call returned.
    Script("document.getElementById('moreButton').click(); 'clicked'");
    ASSERT_TRUE(webtest::WaitFor([] { return !OpenedUserCenters().empty(); }));
    EXPECT_EQ(OpenedUserCenters(),
              std::vector<std::string>{Site() + "/VexoUserCenter/VexoUserCenter/mryk"});
    // The close button hides the popup; the window stays for the next tip.
    Script("document.getElementById('closeButton').click(); 'clicked'");
    ASSERT_TRUE(webtest::WaitFor([&] { return !m_dlg->IsWindowVisible(); }));
    EXPECT_TRUE(::IsWindow(m_dlg->GetSafeHwnd()));

    // The next tip in the same window, another size.
    m_dlg->ShowTip(300, 200, (Site() + "/mlx/tip2.html").c_str());
    ASSERT_TRUE(webtest::WaitFor([&] { return m_dlg->IsWindowVisible() != FALSE; }));
    m_dlg->GetWindowRect(&rc);
    EXPECT_EQ(rc, CRect(350, 250, 650, 450));
}

// The tip appears over the chart without taking the keyboard from the window the user works in.
TEST_F(MLXTipsTest, ATipShowsWithoutTakingTheActiveWindow)
{
    m_owner.SetActiveWindow();
    ASSERT_EQ(m_owner.GetSafeHwnd(), ::GetActiveWindow());
    m_dlg->ShowTip(420, 240, (Site() + "/mlx/tip1.html").c_str());
    ASSERT_TRUE(webtest::WaitFor([&] { return m_dlg->IsWindowVisible() != FALSE; }));
    Settle(300);
    EXPECT_EQ(m_owner.GetSafeHwnd(), ::GetActiveWindow());
}

TEST_F(MLXTipsTest, ASizeLargerThanTheScreenIsClampedAndTheTipStaysOnTheScreen)
{
    RECT work{};
    ASSERT_TRUE(SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0));
    // An owner partly off the screen's right edge would centre the tip off the screen.
    m_owner.SetWindowPos(nullptr, work.right - 200, work.top, 1000, 700, SWP_NOZORDER);
    m_dlg->ShowTip(20000, 15000, (Site() + "/mlx/tip3.html").c_str());
    CRect rc;
    m_dlg->GetWindowRect(&rc);
    EXPECT_EQ(rc, CRect(work));
    m_dlg->ShowTip(400, 300, (Site() + "/mlx/tip3.html").c_str());
    m_dlg->GetWindowRect(&rc);
    EXPECT_EQ(rc.Size(), CSize(400, 300));
    EXPECT_LE(rc.right, work.right);
    EXPECT_GE(rc.left, work.left);
    ASSERT_TRUE(webtest::WaitFor([&] { return m_dlg->IsWindowVisible() != FALSE; }));
}

TEST_F(MLXTipsTest, AFailedPageIsTriedOnceMoreAndThenStaysHidden)
{
    testkit::RefusingPort refusing;
    struct Case
    {
        const char* what;
        std::string page;
        int nDocumentsPerTry; // the site's own error page completes as a document
    };
    const Case cases[] = {
        {"refused", refusing.BaseUrl() + "/mlx/tip1.html", 0},
        {"not found", Site() + "/mlx/none.html", 1},
    };
    for (const Case& c : cases)
    {
        const int nErrors = m_dlg->GetNavigateErrorCount();
        const int nDocuments = m_dlg->GetDocumentCount();
        m_dlg->ShowTip(400, 300, c.page.c_str());
        ASSERT_TRUE(WaitErrors(nErrors + 2)) << c.what;
        ASSERT_TRUE(WaitDocuments(nDocuments + 2 * c.nDocumentsPerTry)) << c.what;
        // The retry is spent when the second failure is handled: nothing can start a third.
        EXPECT_FALSE(m_dlg->CanRetry()) << c.what;
        Settle();
        EXPECT_EQ(m_dlg->GetNavigateErrorCount(), nErrors + 2) << c.what << ": one retry";
        EXPECT_FALSE(m_dlg->IsWindowVisible()) << c.what;
        EXPECT_FALSE(m_dlg->CanRetry()) << c.what;
        // The same page again gets no further retry.
        m_dlg->ShowTip(400, 300, c.page.c_str());
        ASSERT_TRUE(WaitErrors(nErrors + 3)) << c.what;
        Settle();
        EXPECT_EQ(m_dlg->GetNavigateErrorCount(), nErrors + 3) << c.what;
        EXPECT_FALSE(m_dlg->IsWindowVisible()) << c.what;
    }
}

TEST_F(MLXTipsTest, APageThatFailsOnceShowsAfterItsRetry)
{
    // The engine's failure event is scripted: the first load of a good page "fails" below HTTP.
    const std::string page = Site() + "/mlx/tip2.html";
    m_dlg->ShowTip(400, 300, page.c_str());
    ASSERT_TRUE(WaitDocuments(1));
    ASSERT_TRUE(webtest::WaitFor([&] { return m_dlg->IsWindowVisible() != FALSE; }));
    m_dlg->ShowWindow(SW_HIDE);
    m_dlg->ShowTip(400, 300, (Site() + "/mlx/tip3.html").c_str());
    m_dlg->HandleNavigateError((Site() + "/mlx/tip3.html").c_str(), INET_E_CANNOT_CONNECT);
    EXPECT_FALSE(m_dlg->CanRetry());
    // The real load of the first try may complete while the failure is marked: not shown then;
    // the retry's load shows the popup.
    ASSERT_TRUE(webtest::WaitFor([&] { return m_dlg->IsWindowVisible() != FALSE; }));
    EXPECT_EQ(std::string(m_dlg->GetCurrentUrl()), Site() + "/mlx/tip3.html");
    // An HTTP status scripted the same way: the retry waits for the site's error page.
    m_dlg->ShowWindow(SW_HIDE);
    m_dlg->ShowTip(400, 300, page.c_str());
    m_dlg->HandleNavigateError(page.c_str(), 500);
    const int nDocuments = m_dlg->GetDocumentCount();
    m_dlg->HandleDocumentComplete(page.c_str(), "<p>server error</p>");
    EXPECT_FALSE(m_dlg->IsWindowVisible()) << "the error page is not shown";
    ASSERT_TRUE(WaitDocuments(nDocuments + 2));
    ASSERT_TRUE(webtest::WaitFor([&] { return m_dlg->IsWindowVisible() != FALSE; }));
}

TEST_F(MLXTipsTest, APageOfAForeignOriginShowsWithoutTheBridge)
{
    m_dlg->ShowTip(420, 240, (Stranger() + "/mlx/tip1.html").c_str());
    ASSERT_TRUE(webtest::WaitFor([&] { return m_dlg->IsWindowVisible() != FALSE; }));
    EXPECT_EQ(Script("document.body.getAttribute('data-bridge')"), "nobridge");
    EXPECT_NE(Script("String(window.external && typeof window.external.OnUserHomeMLX)"),
              "function");
    EXPECT_TRUE(m_dlg->GetPageDragArea().IsRectEmpty());
    EXPECT_EQ(m_dlg->GetDragArea(), CRect(0, 0, 420, 30)) << "the top rows while none is set";
    // Nothing dropped on any page is taken.
    IDropTarget* pTarget = nullptr;
    ASSERT_EQ(m_dlg->GetDropTarget(nullptr, &pTarget), S_OK);
    webtest::ExpectDropsRefused(pTarget);
}

TEST_F(MLXTipsTest, TheUserCenterOpensOnlyAddressesOfTrustedHosts)
{
    std::filesystem::remove(webtest::World().folder + "uhaddr.dat");
    testsupport::WriteFileBytes(webtest::World().folder + "uhaddr.dat",
                                "http://uc.partner.example:8080/center\n");
    const std::string site = Site();
    struct Case
    {
        std::string url;
        std::string opened;
    };
    const Case cases[] = {
        {site + "/VexoUserCenter/VexoUserCenter/mryk",
         site + "/VexoUserCenter/VexoUserCenter/mryk"},
        {"  " + site + "/x?id=1  ", site + "/x?id=1"},
        {"http://UC.partner.example:8080/VexoUserCenter/VexoUserCenter/mryk",
         "http://UC.partner.example:8080/VexoUserCenter/VexoUserCenter/mryk"},
        {"", ""},
        {Stranger() + "/VexoUserCenter/VexoUserCenter/mryk", ""},
        {"http://uc.partner.example:8081/center", ""},
        {"http://uc.partner.example.evil.example:8080/", ""},
        {site + "@evil.example/steal", ""},
        {"https://evil.example/?" + site, ""},
        {"javascript:alert(1)", ""},
        {"file:///etc/passwd", ""},
        {"ftp://127.0.0.1/", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(std::string(CDlgMLXTips::ChooseUserCenterAddress(c.url.c_str())), c.opened)
            << c.url;
    std::filesystem::remove(webtest::World().folder + "uhaddr.dat");

    // Through window.external: a foreign address opens the default page.
    VARIANT url;
    url.vt = VT_EMPTY;
    m_dlg->OnUserHomeMLX(url);
    ASSERT_TRUE(webtest::WaitFor([] { return OpenedUserCenters().size() == 1; }));
    EXPECT_EQ(OpenedUserCenters()[0], "");
}

TEST_F(MLXTipsTest, DraggingByTheDragAreaMovesThePopupWithTheCursor)
{
    m_dlg->ShowTip(400, 300, (Stranger() + "/mlx/tip1.html").c_str());
    CRect rcStart;
    m_dlg->GetWindowRect(&rcStart);
    EXPECT_EQ(m_dlg->GetDragArea(), CRect(0, 0, 400, 30));
    struct Step
    {
        UINT nMsg;
        UINT nFlags;
        CPoint pt;
        BOOL bConsumed;
        CPoint ptMoved; // the window's offset from its start afterwards
    };
    const Step steps[] = {
        {WM_LBUTTONDOWN, MK_LBUTTON, CPoint(100, 30), FALSE, CPoint(0, 0)},
        {WM_MOUSEMOVE, MK_LBUTTON, CPoint(120, 40), FALSE, CPoint(0, 0)},
        {WM_LBUTTONDOWN, MK_LBUTTON, CPoint(100, 10), TRUE, CPoint(0, 0)},
        {WM_LBUTTONDOWN, MK_LBUTTON, CPoint(110, 12), FALSE, CPoint(0, 0)},
        {WM_MOUSEMOVE, MK_LBUTTON, CPoint(130, 30), TRUE, CPoint(30, 20)},
        {WM_MOUSEMOVE, MK_LBUTTON | MK_RBUTTON, CPoint(100, 10), FALSE, CPoint(30, 20)},
        {WM_MOUSEMOVE, MK_LBUTTON | MK_SHIFT, CPoint(90, 10), TRUE, CPoint(20, 20)},
        {WM_LBUTTONUP, 0, CPoint(90, 10), FALSE, CPoint(20, 20)},
        {WM_MOUSEMOVE, MK_LBUTTON, CPoint(150, 10), FALSE, CPoint(20, 20)},
    };
    for (const Step& s : steps)
    {
        SCOPED_TRACE(testing::Message() << s.nMsg << " at " << s.pt.x << "," << s.pt.y);
        EXPECT_EQ(m_dlg->HandleDragMouse(s.nMsg, s.nFlags, s.pt), s.bConsumed);
        CRect rc;
        m_dlg->GetWindowRect(&rc);
        EXPECT_EQ(rc.TopLeft(), rcStart.TopLeft() + s.ptMoved);
        EXPECT_EQ(rc.Size(), rcStart.Size());
    }
    // The page's area replaces the top rows; values come as script values.
    VARIANT x, y, w, h;
    x.vt = y.vt = w.vt = h.vt = VT_I4;
    x.lVal = 200;
    y.lVal = 40;
    w.lVal = 50;
    h.lVal = 20;
    m_dlg->OnSetDragArea(x, y, w, h);
    EXPECT_EQ(m_dlg->GetDragArea(), CRect(200, 40, 250, 60));
    EXPECT_FALSE(m_dlg->HandleDragMouse(WM_LBUTTONDOWN, MK_LBUTTON, CPoint(100, 10)));
    EXPECT_TRUE(m_dlg->HandleDragMouse(WM_LBUTTONDOWN, MK_LBUTTON, CPoint(210, 50)));
    // Through the dialog's message translation, as the page's mouse reaches it.
    MSG msg{m_dlg->GetSafeHwnd(), WM_LBUTTONUP, 0, MAKELPARAM(210, 50), 0, {0, 0}};
    m_dlg->PreTranslateMessage(&msg);
    EXPECT_FALSE(m_dlg->IsDragging());
    msg.message = WM_LBUTTONDOWN;
    msg.wParam = MK_LBUTTON;
    EXPECT_TRUE(m_dlg->PreTranslateMessage(&msg));
    EXPECT_TRUE(m_dlg->IsDragging());
}

} // namespace
