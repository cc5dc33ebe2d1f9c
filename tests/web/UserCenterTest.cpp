// The user center against the test kit's user-center page, on the test clock: a page that
// never loads (three windows, then the time-out question), navigation errors (their code, -2
// for 0), Esc while loading, the page's window.external methods (the user, the login with its
// address used once, closing, a second window) and dragging by the drag area.
#include "WebTestSupport.h"

#include "core/base/AppPath.h"
#include "core/base/ShellServices.h"
#include "core/base/User.h"
#include "platform/win/kernel/Clock.h"
#include "platform/win/user/GuiApplication.h"
#include "platform/win/user/GuiTesting.h"
#include "shell/usercenter/DlgUserHome.h"
#include "tests/support/RecordingWindow.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace
{

using testsupport::U8;

// The main window's stand-in: keeps the login requests posted to it, then handles them.
class CLoginRecordingOwner : public testsupport::RecordingWindow<CWnd>
{
public:
    CLoginRecordingOwner()
    {
        // Messages other than 2028 are not recorded, so an empty list means that no login was
        // asked for.
        filter = testsupport::OnlyMessages({2028});
        kept = testsupport::KeptMessage::HandedOn;
    }
};

// There are two ways to drive the user center. RunUserCenter goes through the real modal entry
// point, with its retries and questions, while OpenModeless makes one window in m_dlg that a test
// can script and inspect while it runs. The main frame handle, the user and the cached address are
// process-wide and are set afresh for each test.
class UserCenterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        webtest::SetWebHost("UserCenterHost", webtest::World().site.BaseUrl());
        ASSERT_TRUE(m_owner.CreateEx(0, "Static", "main", WS_POPUP | WS_VISIBLE,
                                     CRect(0, 0, 1100, 800), nullptr, 0));
        m_hPrevMain = GetMainFrameHwnd();
        // Login requests are posted to the main frame, so making m_owner the main frame is what
        // lets PostedLogin see them.
        SetMainFrameHwnd(m_owner.GetSafeHwnd());
        // The greeting test expects this account and display name in the page's text.
        CUser::GetInstance().SetUser("alice", "alice-token", "爱丽丝");
        // With no cached address, an empty address given to the user center leads to the default
        // user page. The tip tests write a partner host into the same uhaddr.dat, so a copy left
        // behind is removed too.
        SetCachedUserCenterAddress(CString());
        std::filesystem::remove(webtest::World().folder + "uhaddr.dat");
    }
    void TearDown() override
    {
        // Cleared first, so that no answerer steps in while the windows are being taken down.
        pelvar::SetModalAnswerer(nullptr);
        if (m_dlg && m_dlg->GetSafeHwnd())
            m_dlg->DestroyWindow();
        m_dlg.reset();
        // The earlier handle is put back before m_owner is destroyed, so the global never names a
        // dead window.
        SetMainFrameHwnd(m_hPrevMain);
        m_owner.DestroyWindow();
        SetCachedUserCenterAddress(CString());
    }
    std::string Site() const { return webtest::World().site.BaseUrl(); }
    std::string UserPage() const { return Site() + "/VexoUserCenter/VexoUserCenter/user"; }

    // Runs the user center with an answerer that counts its windows (acting on each through
    // onWindow, which returns the answer or -100 to let it run) and answers its questions in
    // turn.
    void RunUserCenter(const CString& strUrl,
                       const std::function<INT_PTR(CDlgUserHome& dlg)>& onWindow,
                       std::vector<int> answers)
    {
        // Returning true ends the request with result as its answer; returning false lets the real
        // window run. The answerer lasts only for this call, and the lambda may capture by
        // reference because ShowUserCenterDialog runs inside its scope.
        pelvar::ScopedModalAnswerer answerer(
            [&](const pelvar::ModalRequest& r, INT_PTR& result)
            {
                if (r.kind == pelvar::ModalKind::MessageBox)
                {
                    questions.push_back(r.text);
                    // Answers are used up from the front, so {IDYES, IDNO} reconnects once and
                    // then gives up. When none are left the answer is no, which keeps an
                    // unexpected question from retrying without end; the question is still
                    // recorded for the test to find.
                    result = answers.empty() ? IDNO : answers.front();
                    if (!answers.empty())
                        answers.erase(answers.begin());
                    return true;
                }
                if (r.kind != pelvar::ModalKind::Dialog || r.id != CDlgUserHome::IDD)
                    return false;
                // The permanent lookup returns only a CWnd object that already exists for the
                // handle, so the cast reaches the real dialog or gives null, never a temporary
                // wrapper.
                auto* pDlg = dynamic_cast<CDlgUserHome*>(CWnd::FromHandlePermanent(r.hwnd));
                if (pDlg == nullptr)
                    return false;
                // Recorded before onWindow acts, so a window that is answered at once and never
                // runs is counted as well.
                windows.push_back(std::string(pDlg->GetAddress()));
                const INT_PTR answer = onWindow(*pDlg);
                // -100 serves as "no answer": the dialog then runs its own modal loop and ends by
                // its own timer or error handling. Another value, such as IDCANCEL, ends it
                // without running.
                if (answer == -100)
                    return false;
                result = answer;
                return true;
            });
        ShowUserCenterDialog(strUrl, &m_owner);
    }
    // Makes a modeless user-center window as ShowUserCenterDialog makes its modal one.
    void OpenModeless(const std::string& url, BOOL bLoading = TRUE)
    {
        // 793 by 573 is also the size the time-out test expects of the modal windows, and the
        // default drag area is reckoned from this width.
        m_dlg =
            std::make_unique<CDlgUserHome>("用户中心", url.c_str(), 793, 573, &m_owner, bLoading);
        ASSERT_TRUE(m_dlg->Create(CDlgUserHome::IDD, &m_owner));
        m_dlg->ShowWindow(SW_SHOW);
    }
    std::string Script(const char* psz) { return webtest::RunScript(*m_dlg, psz); }
    // Takes the oldest recorded request off the list, so a second call looks at the next one. With
    // nothing recorded lParam is left as it was. A request whose wParam is not 0 is removed as
    // well but gives false.
    bool PostedLogin(LPARAM& lParam)
    {
        // The request is posted, not sent, so it reaches m_owner only once pending messages have
        // run.
        pelvar::ProcessPendingEvents();
        if (m_owner.messages.empty())
            return false;
        const testsupport::Message login = m_owner.messages.front();
        m_owner.messages.erase(m_owner.messages.begin());
        lParam = login.lParam;
        return login.wParam == 0;
    }

    // Declared before m_useClock and m_dlg so that it is destroyed after them.
    pelvar::ManualClock m_clock{1000};
    pelvar::ScopedClock m_useClock{m_clock};
    CLoginRecordingOwner m_owner;
    HWND m_hPrevMain = nullptr;
    std::unique_ptr<CDlgUserHome> m_dlg;
    // RunUserCenter appends to both lists and never empties them, so a test that calls it more
    // than once either clears them or counts on.
    std::vector<std::string> windows;
    std::vector<std::string> questions;
};

TEST_F(UserCenterTest, APageThatNeverLoadsGivesThreeWindowsThenTheTimeOutQuestion)
{
    testkit::SilentPort silent;
    const std::string url = silent.BaseUrl() + "/VexoUserCenter/VexoUserCenter/user";
    int nLoadingShown = 0;
    RunUserCenter(url.c_str(),
                  [&](CDlgUserHome& dlg)
                  {
                      CRect rc;
                      dlg.GetWindowRect(&rc);
                      EXPECT_EQ(rc.Size(), CSize(793, 573));
                      CString strTitle;
                      dlg.GetWindowText(strTitle);
                      EXPECT_EQ(strTitle, CString("用户中心"));
                      // The window is not shown yet: the text's own style tells.
                      CWnd* pLoading = dlg.GetDlgItem(CDlgUserHome::IDC_LOADING);
                      nLoadingShown += pLoading && (pLoading->GetStyle() & WS_VISIBLE) != 0;
                      // Eight seconds pass without the page.
                      m_clock.Advance(8000);
                      // The clock has moved before the modal loop starts, so the loading timer is
                      // already due when the dialog runs and the window times out without real
                      // waiting.
                      return -100;
                  },
                  {IDYES, IDNO});
    // Three windows, the question; yes: one more window (no silent retry left), the question.
    EXPECT_EQ(windows.size(), 4u);
    EXPECT_EQ(nLoadingShown, 4);
    ASSERT_EQ(questions.size(), 2u);
    for (const std::string& q : questions)
        EXPECT_EQ(q, "用户中心连接超时，要重新连接吗？");
    for (const std::string& w : windows)
        EXPECT_EQ(w, url);
}

TEST_F(UserCenterTest, NavigationErrorsAskAtOnceWithTheirCode)
{
    struct Case
    {
        const char* what;
        std::string url;
        // 1 marks the case that gets its error from a real request to the site. 0 cannot be that
        // marker because it is itself a status under test.
        LONG nInjected; // a status the window is told of directly; 1 none
        const char* question;
    };
    const Case cases[] = {
        {"page missing", Site() + "/VexoUserCenter/none", 1,
         "用户中心连接失败，错误码404，要重新连接吗？"},
        {"status 0", UserPage(), 0, "用户中心连接失败，错误码-2，要重新连接吗？"},
    };
    for (const Case& c : cases)
    {
        windows.clear();
        questions.clear();
        RunUserCenter(c.url.c_str(),
                      [&](CDlgUserHome& dlg)
                      {
                          if (c.nInjected != 1)
                          {
                              // Another address's failure leaves the window alone.
                              dlg.OnNavigateError(nullptr, "http://elsewhere.example/x", nullptr,
                                                  500, nullptr);
                              // -1 is the result while a page is still loading, so this shows that
                              // the failure of another address did not end the wait.
                              EXPECT_EQ(dlg.GetResultCode(), -1) << c.what;
                              // Result 0 stands for a loaded page, so a failure reported with
                              // status 0 needs a code of its own; the question shows -2.
                              dlg.OnNavigateError(nullptr, c.url.c_str(), nullptr, c.nInjected,
                                                  nullptr);
                          }
                          return -100;
                      },
                      {IDNO});
        // A navigation error gets no silent retry, unlike a time-out, which goes through three
        // windows before it asks.
        EXPECT_EQ(windows.size(), 1u) << c.what;
        ASSERT_EQ(questions.size(), 1u) << c.what;
        EXPECT_EQ(questions[0], c.question) << c.what;
    }
}

TEST_F(UserCenterTest, EscWhileLoadingEndsWithoutAQuestion)
{
    testkit::SilentPort silent;
    // No answers are supplied, yet a question would still be recorded, so the empty list below
    // proves that none was asked.
    RunUserCenter((silent.BaseUrl() + "/uc").c_str(), [](CDlgUserHome&) { return IDCANCEL; }, {});
    EXPECT_EQ(windows.size(), 1u);
    EXPECT_TRUE(questions.empty());
}

TEST_F(UserCenterTest, ThePageGreetsTheUserAndItsLoginAddressServesTheNextWindowOnce)
{
    OpenModeless(UserPage());
    CWnd* pLoading = m_dlg->GetDlgItem(CDlgUserHome::IDC_LOADING);
    ASSERT_NE(pLoading, nullptr);
    EXPECT_TRUE(pLoading->IsWindowVisible());
    m_dlg->UpdateWindow();
    pLoading->UpdateWindow();
    EXPECT_TRUE(pelvar::SaveWindowPng(m_dlg->GetSafeHwnd(),
                                      testsupport::ScreenshotPath("user-center-loading.png")));
    // The result code moves from -1 to 0 when the page has loaded, and the loading text is hidden
    // with it.
    ASSERT_TRUE(webtest::WaitFor([&] { return m_dlg->GetResultCode() == 0; }));
    EXPECT_FALSE(pLoading->IsWindowVisible());
    EXPECT_EQ(Script("document.getElementById('hello').textContent"), U8(u8"您好，爱丽丝"));
    EXPECT_EQ(Script("document.getElementById('id').textContent"), U8(u8"帐号：alice"));
    // The page has set its own area by now; the default for this width would be 743 by 30.
    EXPECT_EQ(m_dlg->GetDragArea(), CRect(0, 0, 740, 40));
    EXPECT_TRUE(webtest::SavePaintedPageShot(
        *m_dlg, testsupport::ScreenshotPath("user-center-page.png"), POINT{5, 5}, POINT{5, 300}));
    // The loading timer was stopped: the window stays.
    m_clock.Advance(9000);
    pelvar::ProcessPendingEvents();
    EXPECT_TRUE(m_dlg->IsWindowVisible());

    // One click has three effects, checked in turn: the window hides, the address to come back to
    // is cached, and a login request is posted to the main frame.
    Script("document.getElementById('loginButton').click(); 'ok'");
    ASSERT_TRUE(webtest::WaitFor([&] { return !m_dlg->IsWindowVisible(); }));
    const std::string back = UserPage() + "?from=login";
    EXPECT_EQ(std::string(GetCachedUserCenterAddress()), back);
    LPARAM lParam = 0;
    ASSERT_TRUE(PostedLogin(lParam));
    EXPECT_EQ(lParam, 3055);
    // Leaving for the login is not a failure, so the result stays that of a loaded page.
    EXPECT_EQ(m_dlg->GetResultCode(), 0);

    // After the login the user center opens on that address, once.
    RunUserCenter(CString(), [](CDlgUserHome&) { return IDCANCEL; }, {});
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_EQ(windows[0], back);
    EXPECT_TRUE(GetCachedUserCenterAddress().IsEmpty());
    RunUserCenter(CString(), [](CDlgUserHome&) { return IDCANCEL; }, {});
    // The list still holds the first run's window, so the new one is at index 1.
    ASSERT_EQ(windows.size(), 2u);
    EXPECT_EQ(windows[1], UserPage());
}

TEST_F(UserCenterTest, ThePageClosesTheWindowAndOpensSecondWindows)
{
    struct Case
    {
        const char* button;
        bool cacheEmptied;
    };
    // Both buttons close the window without asking for a login. They differ only in the cached
    // address, which closeButton empties and trickButton leaves for the next opening.
    for (const Case& c : {Case{"closeButton", true}, Case{"trickButton", false}})
    {
        // This address is never loaded, as OpenModeless is given its own. It is there to show
        // whether the button cleared it.
        SetCachedUserCenterAddress("http://cached.example/uc");
        OpenModeless(UserPage());
        ASSERT_TRUE(webtest::WaitFor([&] { return m_dlg->GetResultCode() == 0; })) << c.button;
        Script((std::string("document.getElementById('") + c.button + "').click(); 'ok'").c_str());
        ASSERT_TRUE(webtest::WaitFor([&] { return !m_dlg->IsWindowVisible(); })) << c.button;
        EXPECT_EQ(GetCachedUserCenterAddress().IsEmpty(), c.cacheEmptied) << c.button;
        LPARAM lParam = 0;
        EXPECT_FALSE(PostedLogin(lParam)) << c.button;
        m_dlg->DestroyWindow();
    }

    OpenModeless(UserPage());
    ASSERT_TRUE(webtest::WaitFor([&] { return m_dlg->GetResultCode() == 0; }));
    int nPopups = 0;
    CSize popupSize;
    CString strPopupTitle;
    std::string popupUrl;
    // Installed only after the first window is open, so it sees just the windows opened from that
    // page. It reads their size, title and address and cancels them before they run.
    pelvar::ScopedModalAnswerer answerer(
        [&](const pelvar::ModalRequest& r, INT_PTR& result)
        {
            auto* pDlg = dynamic_cast<CDlgUserHome*>(CWnd::FromHandlePermanent(r.hwnd));
            if (r.kind != pelvar::ModalKind::Dialog || pDlg == nullptr)
                return false;
            ++nPopups;
            CRect rc;
            pDlg->GetWindowRect(&rc);
            popupSize = rc.Size();
            pDlg->GetWindowText(strPopupTitle);
            popupUrl = pDlg->GetAddress();
            CWnd* pLoading = pDlg->GetDlgItem(CDlgUserHome::IDC_LOADING);
            // A second window shows no loading text, whether the control is missing or merely
            // hidden.
            EXPECT_TRUE(pLoading == nullptr || !pLoading->IsWindowVisible());
            result = IDCANCEL;
            return true;
        });
    // An empty address opens nothing.
    m_dlg->OnOpenURL("空", "");
    pelvar::ProcessPendingEvents();
    EXPECT_EQ(nPopups, 0);
    Script("document.getElementById('openButton').click(); 'ok'");
    ASSERT_TRUE(webtest::WaitFor([&] { return nPopups == 1; }));
    EXPECT_EQ(popupSize, CSize(729, 478));
    EXPECT_EQ(strPopupTitle, CString("帮助"));
    EXPECT_EQ(popupUrl, Site() + "/VexoUserCenter/help.html");
    EXPECT_TRUE(m_dlg->IsWindowVisible()) << "the first window stays";
    // The three refusals are no parent, a width of 0 and an empty address. Each returns 2 without
    // opening a window, so the count stays at 1.
    EXPECT_EQ(OpenUserCenterPopup(nullptr, 729, 478, "http://x/", "t"), 2);
    EXPECT_EQ(OpenUserCenterPopup(m_dlg.get(), 0, 478, "http://x/", "t"), 2);
    EXPECT_EQ(OpenUserCenterPopup(m_dlg.get(), 729, 478, "", "t"), 2);
    EXPECT_EQ(nPopups, 1);
}

TEST_F(UserCenterTest, ThePageOfAnotherHostGetsNoBridge)
{
    OpenModeless(webtest::World().stranger.BaseUrl() + "/bridge.html", FALSE);
    ASSERT_TRUE(webtest::WaitFor([&] { return m_dlg->GetDocumentCount() >= 1; }));
    // String() turns the result into text even when external is missing or lacks the method. Only
    // "function" would mean that the page can call the program.
    EXPECT_NE(Script("String(window.external && typeof window.external.GetUserID)"), "function");
}

TEST_F(UserCenterTest, DraggingByTheDragAreaMovesTheWindowUnderTheCursor)
{
    // A page that never arrives cannot set a drag area, so the default one stays in force until
    // the test sets its own.
    testkit::SilentPort silent;
    OpenModeless(silent.BaseUrl() + "/uc");
    CRect rcStart;
    m_dlg->GetWindowRect(&rcStart);
    // No area set yet: the top 30 rows less the right 50 pixels.
    EXPECT_EQ(m_dlg->GetDragArea(), CRect(0, 0, 793 - 50, 30));
    // Both points miss the 743 by 30 default area: x 760 is in the strip kept free on the right,
    // and y 40 is below the top rows.
    EXPECT_FALSE(m_dlg->HandleDragMouse(WM_LBUTTONDOWN, MK_LBUTTON, CPoint(760, 10)));
    EXPECT_FALSE(m_dlg->HandleDragMouse(WM_LBUTTONDOWN, MK_LBUTTON, CPoint(100, 40)));
    EXPECT_FALSE(m_dlg->IsDragging());

    ASSERT_TRUE(m_dlg->HandleDragMouse(WM_LBUTTONDOWN, MK_LBUTTON, CPoint(100, 10)));
    EXPECT_TRUE(m_dlg->IsDragging());
    // A second press while dragging goes to the page.
    EXPECT_FALSE(m_dlg->HandleDragMouse(WM_LBUTTONDOWN, MK_LBUTTON, CPoint(120, 12)));
    // The cursor moves 30 right and 20 down (in client coordinates of the unmoved window).
    EXPECT_TRUE(m_dlg->HandleDragMouse(WM_MOUSEMOVE, MK_LBUTTON, CPoint(130, 30)));
    CRect rcMoved;
    m_dlg->GetWindowRect(&rcMoved);
    // The offset is the cursor's distance from the pressed point: 130 - 100 across and 30 - 10
    // down.
    EXPECT_EQ(rcMoved.TopLeft(), rcStart.TopLeft() + CPoint(30, 20));
    EXPECT_EQ(rcMoved.Size(), rcStart.Size());
    // Without the button held the move is the page's.
    EXPECT_FALSE(m_dlg->HandleDragMouse(WM_MOUSEMOVE, 0, CPoint(50, 50)));
    EXPECT_FALSE(m_dlg->HandleDragMouse(WM_LBUTTONUP, 0, CPoint(100, 10)));
    EXPECT_FALSE(m_dlg->IsDragging());

    // The last two values are a width and a height, so the area ends at 700 + 60 and 5 + 20. It
    // replaces the default instead of adding to it, so the press at (100, 10) that worked before
    // is now refused.
    m_dlg->OnSetDragArea(700, 5, 60, 20);
    EXPECT_EQ(m_dlg->GetDragArea(), CRect(700, 5, 760, 25));
    EXPECT_FALSE(m_dlg->HandleDragMouse(WM_LBUTTONDOWN, MK_LBUTTON, CPoint(100, 10)));
    EXPECT_TRUE(m_dlg->HandleDragMouse(WM_LBUTTONDOWN, MK_LBUTTON, CPoint(710, 10)));

    // The loading timer ends the window, the result still "loading".
    m_clock.Advance(8000);
    // The last press was never released, so this also shows that a drag in progress does not keep
    // the window open.
    ASSERT_TRUE(webtest::WaitFor([&] { return !m_dlg->IsWindowVisible(); }, 5000));
    EXPECT_EQ(m_dlg->GetResultCode(), -1);
}

TEST_F(UserCenterTest, ThePageTitleDragsTheWindowWithTheMouse)
{
    OpenModeless(UserPage());
    ASSERT_TRUE(webtest::WaitFor([&] { return m_dlg->GetResultCode() == 0; }));
    ASSERT_EQ(m_dlg->GetDragArea(), CRect(0, 0, 740, 40));
    // The counter tells whether a press got through to the page or was taken by the window for
    // dragging.
    Script("window.clicks = 0; document.addEventListener('mousedown', function(){ ++window.clicks; "
           "}); 'ok'");
    CRect rcStart;
    m_dlg->GetWindowRect(&rcStart);
    const HWND hwnd = m_dlg->GetSafeHwnd();
    // Unlike the direct HandleDragMouse calls, simulated input travels the way real mouse messages
    // do, so each effect is waited for.
    pelvar::SimulateMouse(hwnd, WM_LBUTTONDOWN, POINT{100, 20});
    ASSERT_TRUE(webtest::WaitFor([&] { return m_dlg->IsDragging() != FALSE; }, 10000));
    // The cursor goes 50 right and 40 down; the point pressed stays under it.
    pelvar::SimulateMouse(hwnd, WM_MOUSEMOVE, POINT{150, 60}, MK_LBUTTON);
    ASSERT_TRUE(webtest::WaitFor(
        [&]
        {
            CRect rc;
            m_dlg->GetWindowRect(&rc);
            return rc.TopLeft() == rcStart.TopLeft() + CPoint(50, 40);
        },
        10000));
    // The window has moved by (50, 40), so the same spot on the screen, formerly (150, 60), is now
    // (100, 20) in client coordinates.
    pelvar::SimulateMouse(hwnd, WM_LBUTTONUP, POINT{100, 20});
    ASSERT_TRUE(webtest::WaitFor([&] { return !m_dlg->IsDragging(); }, 10000));
    // The press was the window's, not the page's; one below the title is the page's.
    EXPECT_EQ(Script("String(window.clicks)"), "0");
    // y 200 is well below the 40-row title, so the window must leave this press to the page.
    pelvar::SimulateMouse(hwnd, WM_LBUTTONDOWN, POINT{100, 200});
    pelvar::SimulateMouse(hwnd, WM_LBUTTONUP, POINT{100, 200});
    ASSERT_TRUE(webtest::WaitFor([&] { return Script("String(window.clicks)") == "1"; }, 10000));
    // Checked after the click has been counted, when the press has surely been handled.
    EXPECT_FALSE(m_dlg->IsDragging());
}

// The page the indicator tab bar's signature tip opens: served on the user-center host, it loads
// with the bridge and its close button closes the window.
TEST_F(UserCenterTest, TheSignatureLessonPageLoadsAndClosesThroughTheBridge)
{
    // This is the address the tip test expects its "more" button to open.
    OpenModeless(Site() + "/VexoUserCenter/VexoUserCenter/mryk");
    ASSERT_TRUE(webtest::WaitFor([&] { return m_dlg->GetResultCode() == 0; }));
    // The method can be seen only when the bridge is attached, so this is checked before the close
    // button relies on it.
    EXPECT_EQ(Script("typeof window.external.OnCloseHtml"), "function");
    Script("document.getElementById('closeButton').click(); 'ok'");
    ASSERT_TRUE(webtest::WaitFor([&] { return !m_dlg->IsWindowVisible(); }));
    m_dlg->DestroyWindow();
}

} // namespace
