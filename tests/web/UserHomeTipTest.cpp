// The user-center tip window on the program's skin and the test clock: its frame, close
// button and place under the caption row, a prepared tip shown 60 seconds later for 5 seconds
// using one count, and the showings that must not happen or must not count (failed page,
// minimised main window, the user center opened, the close button).
#include "WebTestSupport.h"

#include "core/text/DateRoutines.h"
#include "platform/win/kernel/Clock.h"
#include "platform/win/user/GuiApplication.h"
#include "platform/win/user/GuiTesting.h"
#include "platform/win/gdi/Image.h"
#include "shell/usercenter/DlgUserHome.h"
#include "shell/usercenter/UserCenterWindows.h"
#include "shell/usercenter/UserHomeTip.h"
#include "tests/support/ProgramSkin.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{

// The fixture drives one tip window over a hidden-until-due cycle. A test puts a tip into the
// manager with PutTip, calls Show, waits for the page in real time with PageLoaded, then moves the
// test clock with Pass to make the showing fall due.
class UserHomeTipTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The skin is chosen before CreateTip because the frame takes its size and close button
        // from the skin's pictures. The owner has to exist by then too, as it is the tip's parent.
        m_skin.Select(PELVAR_PROGRAM_DIR "Skin/", "blue");
        ASSERT_TRUE(m_owner.CreateEx(0, "Static", "main", WS_POPUP | WS_VISIBLE,
                                     CRect(20, 10, 1020, 710), nullptr, 0));
        m_manager.SetSaveAtExit(FALSE);
        m_tip = std::make_unique<CDlgUserHomeTip>(&m_owner);
        m_tip->SetManager(&m_manager);
        ASSERT_TRUE(m_tip->CreateTip(&m_owner));
        EXPECT_FALSE(m_tip->IsWindowVisible());
    }
    // The order matters: the last test registers m_tip as the main tip, so that pointer is cleared
    // before the window is deleted, and the tip goes before the owner it was created on.
    void TearDown() override
    {
        pelvar::SetModalAnswerer(nullptr);
        CDlgUserHomeTip::SetMainTip(nullptr);
        m_tip.reset();
        m_owner.DestroyWindow();
    }
    // A tip of the kind in force (2: the first day).
    UserHomeTip& PutTip(const std::string& url, int nShow)
    {
        // The reference is to the manager's own entry, so a test that keeps it sees nShow fall as
        // showings are counted. A second call overwrites the same entry, address and count
        // included.
        UserHomeTip& tip = m_manager.GetLocalTips()[2];
        tip.nType = 2;
        tip.strUrl = url.c_str();
        tip.nShow = nShow;
        m_manager.DecideKind(DateToTime(20261215) + 3600, 20261215);
        EXPECT_EQ(m_manager.GetTipKind(), 2);
        return tip;
    }
    std::string TipUrl(int n) const
    {
        return webtest::World().site.BaseUrl() + "/tips/tip" + std::to_string(n) + ".html";
    }
    bool PageLoaded(int nDocuments)
    {
        // The count adds up over the life of the page window. A test that loads a second page in
        // the same tip has to wait for 2, not for 1 again.
        return webtest::WaitFor([&] { return m_tip->GetPage()->GetDocumentCount() >= nDocuments; });
    }
    void Pass(uint64_t ms)
    {
        // Moving the clock alone runs nothing. The messages that have become due are handled by
        // the call after it, so the window's state can be checked as soon as Pass returns.
        m_clock.Advance(ms);
        pelvar::ProcessPendingEvents();
    }
    // The tip as a person sees it: the frame's picture with the page's where the page sits.
    void SaveComposedShot(const char* pszName)
    {
        // Frame and page are saved as two pictures and joined by drawing the page at the page
        // rectangle's top left corner. An ASSERT failing here leaves only this helper, and the
        // calling test goes on.
        const std::string frameShot = testsupport::ScreenshotPath("usertip-frame.png");
        const std::string pageShot = testsupport::ScreenshotPath("usertip-page.png");
        m_tip->UpdateWindow();
        ASSERT_TRUE(pelvar::SaveWindowPng(m_tip->GetSafeHwnd(), frameShot));
        ASSERT_TRUE(
            webtest::SavePaintedPageShot(*m_tip->GetPage(), pageShot, POINT{1, 18}, POINT{-2, 2}));
        CImage frame, page;
        ASSERT_TRUE(SUCCEEDED(frame.Load(frameShot.c_str())));
        ASSERT_TRUE(SUCCEEDED(page.Load(pageShot.c_str())));
        page.Draw(frame.GetDC(), m_tip->GetPageRect().left, m_tip->GetPageRect().top);
        // The device context from GetDC has to be given back before the picture is saved.
        frame.ReleaseDC();
        EXPECT_TRUE(SUCCEEDED(frame.Save(testsupport::ScreenshotPath(pszName).c_str())));
    }

    testsupport::ProgramSkin m_skin;
    // The second value is the moment PutTip hands to DecideKind, one hour into the day, turned
    // from seconds into milliseconds. Change both together, or the tip's day and the clock's day
    // drift apart.
    pelvar::ManualClock m_clock{1000, (DateToTime(20261215) + 3600) * 1000};
    // Members are destroyed in reverse order, so the clock has to be declared before the object
    // that puts it in use, and the owner and manager before the tip that points to them.
    pelvar::ScopedClock m_useClock{m_clock};
    CWnd m_owner;
    CUserHomeTipManager m_manager;
    std::unique_ptr<CDlgUserHomeTip> m_tip;
};

TEST_F(UserHomeTipTest, FrameCloseButtonAndPlaceUnderTheCaption)
{
    CImage* pBack = CResourceManager::getInstance()->GetAppImage("viewcaptionbar_userhometip_bk");
    CImage* pClose =
        CResourceManager::getInstance()->GetAppImage("viewcaptionbar_userhometip_close");
    ASSERT_TRUE(pBack && !pBack->IsNull() && pClose && !pClose->IsNull());
    CRect rcClient;
    m_tip->GetClientRect(&rcClient);
    EXPECT_EQ(rcClient.Size(), CSize(pBack->GetWidth(), pBack->GetHeight()));
    const int w = rcClient.Width();
    const int h = rcClient.Height();
    const int cw = pClose->GetWidth();
    // The close picture holds four button states one above the other, so one button is a quarter
    // of its height.
    const int ch = pClose->GetHeight() / 4;
    EXPECT_EQ(m_tip->GetCloseRect(), CRect(w - cw - 1, 12, w - 1, 12 + ch));
    EXPECT_EQ(m_tip->GetPageRect(), CRect(4, 34, w - 4, h - 9));
    ASSERT_NE(m_tip->GetPage(), nullptr);
    CRect rcPage;
    m_tip->GetPage()->GetWindowRect(&rcPage);
    m_tip->ScreenToClient(&rcPage);
    EXPECT_EQ(rcPage, m_tip->GetPageRect());

    m_tip->Place();
    CRect rcTip;
    m_tip->GetWindowRect(&rcTip);
    CRect rcMain;
    m_owner.GetClientRect(&rcMain);
    m_owner.ClientToScreen(&rcMain);
    // The owner has no border, so its client area on the screen is its window rectangle, 20,10 to
    // 1020,710. The tip therefore belongs at 1020 - 249 = 771 and 10 + 18 = 28.
    EXPECT_EQ(rcTip.TopLeft(), CPoint(rcMain.right - 249, rcMain.top + 18));
    EXPECT_FALSE(m_tip->IsWindowVisible()) << "placing does not show";

    PutTip(TipUrl(2), 1);
    m_tip->Show(1);
    ASSERT_TRUE(PageLoaded(1));
    Pass(60000);
    ASSERT_TRUE(m_tip->IsWindowVisible());
    // The keyed corner is transparent, the middle of the frame is not.
    EXPECT_EQ(pelvar::GetComposedWindowPixel(m_tip->GetSafeHwnd(), 0, 0) >> 24, 0u);
    // The top byte of the pixel is its alpha: 0 lets the desktop through, 0xFF is opaque.
    EXPECT_EQ(pelvar::GetComposedWindowPixel(m_tip->GetSafeHwnd(), w / 2, 20) >> 24, 0xFFu);
    SaveComposedShot("usertip.png");

    // The close button: hover, press, and a release inside hides the window.
    const CPoint ptClose = m_tip->GetCloseRect().CenterPoint();
    const LPARAM lClose = MAKELPARAM(ptClose.x, ptClose.y);
    m_tip->SendMessage(WM_MOUSEMOVE, 0, lClose);
    EXPECT_EQ(m_tip->GetCloseState(), CDlgUserHomeTip::CLOSE_HOVER);
    // The point 5,5 lies above the button, which starts at y = 12, so the hover state has to end.
    m_tip->SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
    EXPECT_EQ(m_tip->GetCloseState(), CDlgUserHomeTip::CLOSE_NORMAL);
    m_tip->SendMessage(WM_MOUSEMOVE, 0, lClose);
    m_tip->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, lClose);
    EXPECT_EQ(m_tip->GetCloseState(), CDlgUserHomeTip::CLOSE_PRESSED);
    m_tip->SendMessage(WM_MOUSEMOVE, MK_LBUTTON, lClose);
    EXPECT_EQ(m_tip->GetCloseState(), CDlgUserHomeTip::CLOSE_PRESSED);
    // Leaving the window drops the press. That is why the button goes down once more below before
    // the release that hides the window.
    m_tip->SendMessage(WM_MOUSELEAVE, 0, 0);
    EXPECT_EQ(m_tip->GetCloseState(), CDlgUserHomeTip::CLOSE_NORMAL);
    m_tip->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, lClose);
    m_tip->SendMessage(WM_LBUTTONUP, 0, lClose);
    EXPECT_EQ(m_tip->GetCloseState(), CDlgUserHomeTip::CLOSE_NORMAL);
    EXPECT_FALSE(m_tip->IsWindowVisible());
    // The showing was counted when it came up, not again by the close button.
    EXPECT_EQ(m_manager.FindTip(2)->nShow, 0);
    // A skin change makes the frame anew from the new template's pictures.
    m_tip->SetWindowPos(nullptr, 0, 0, 40, 30, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    // The window has just been cut to 40 by 30, so the size checks below hold only if LoadSkin
    // really sizes it again, even where both skins' pictures are equally large.
    m_skin.Select(PELVAR_PROGRAM_DIR "Skin/", "black");
    m_tip->LoadSkin();
    CImage* pBlackBack =
        CResourceManager::getInstance()->GetAppImage("viewcaptionbar_userhometip_bk");
    ASSERT_TRUE(pBlackBack && !pBlackBack->IsNull());
    m_tip->GetClientRect(&rcClient);
    EXPECT_EQ(rcClient.Size(), CSize(pBlackBack->GetWidth(), pBlackBack->GetHeight()));
    EXPECT_EQ(m_tip->GetPageRect(), CRect(4, 34, rcClient.right - 4, rcClient.bottom - 9));
    m_tip->GetPage()->GetWindowRect(&rcPage);
    m_tip->ScreenToClient(&rcPage);
    EXPECT_EQ(rcPage, m_tip->GetPageRect());
}

TEST_F(UserHomeTipTest, APreparedTipShowsAfterAMinuteForFiveSecondsAndUsesOneCount)
{
    // The count starts at 2 so that the test can follow one showing that leaves a count and one
    // that uses the last.
    UserHomeTip& tip = PutTip(TipUrl(2), 2);
    m_tip->Show(1);
    EXPECT_TRUE(m_tip->IsPending());
    ASSERT_TRUE(PageLoaded(1));
    // The page got the program's version.
    bool bAsked = false;
    // Requests for other paths are skipped. Of several requests for this page the last one
    // decides.
    for (const testkit::HttpRequestInfo& r : webtest::World().site.Requests())
        if (r.path == "/tips/tip2.html")
            bAsked = r.query == "v=V1.8";
    EXPECT_TRUE(bAsked);
    // The two steps add up to exactly 60000 ms, which pins the moment of showing to within 10 ms.
    // The 4990 and 10 below do the same for the five seconds on screen.
    Pass(59990);
    EXPECT_FALSE(m_tip->IsWindowVisible());
    Pass(10);
    EXPECT_TRUE(m_tip->IsWindowVisible());
    // The count drops from 2 to 1 when the window comes up, and hiding it later leaves it at 1.
    EXPECT_EQ(tip.nShow, 1);
    Pass(4990);
    EXPECT_TRUE(m_tip->IsWindowVisible());
    Pass(10);
    EXPECT_FALSE(m_tip->IsWindowVisible());
    EXPECT_EQ(tip.nShow, 1);

    // The last count, then nothing more to prepare.
    m_tip->Show(1);
    Pass(60000);
    EXPECT_TRUE(m_tip->IsWindowVisible());
    Pass(5000);
    EXPECT_EQ(tip.nShow, 0);
    m_tip->Show(1);
    // With the count at 0 Show prepares nothing, so no showing is waiting for the clock.
    EXPECT_FALSE(m_tip->IsPending());
    Pass(70000);
    EXPECT_FALSE(m_tip->IsWindowVisible());
    EXPECT_EQ(tip.nShow, 0);
}

TEST_F(UserHomeTipTest, ShowingsThatDoNotHappenUseNoCount)
{
    struct Case
    {
        const char* what;
        std::string url;
        bool bMinimised;
    };
    const Case cases[] = {
        {"the page failed", webtest::World().site.BaseUrl() + "/tips/none.html", false},
        {"the main window is minimised", TipUrl(4), true},
    };
    // Both cases use the same tip window, so the expected count goes to 1 and then to 2. The
    // failed page has to count as a document as well, or the first wait would run out.
    int nDocuments = 0;
    for (const Case& c : cases)
    {
        UserHomeTip& tip = PutTip(c.url, 1);
        m_tip->Show(1);
        ASSERT_TRUE(PageLoaded(++nDocuments)) << c.what;
        // The window is minimised only after the page has loaded, so the minimised state is the
        // one thing that can stop this showing.
        if (c.bMinimised)
            m_owner.ShowWindow(SW_MINIMIZE);
        Pass(60000);
        EXPECT_FALSE(m_tip->IsWindowVisible()) << c.what;
        EXPECT_EQ(tip.nShow, 1) << c.what;
        // The owner is brought back so that the next case does not start minimised.
        m_owner.ShowWindow(SW_SHOWNORMAL);
    }
}

TEST_F(UserHomeTipTest, OpeningTheUserCenterUsesOneCountAndCancelsAPendingShowing)
{
    UserHomeTip& tip = PutTip(TipUrl(3), 3);
    m_tip->Show(1);
    ASSERT_TRUE(PageLoaded(1));
    // ShowUserCenterOver receives only the owner window, so the tip is made known to the program
    // here. TearDown takes it back.
    CDlgUserHomeTip::SetMainTip(m_tip.get());
    int nUserCenters = 0;
    // The answerer stands in for the modal dialog, which would otherwise wait for a person. It
    // answers the user center with IDCANCEL and counts it; for another request it returns false
    // and leaves it unanswered.
    pelvar::ScopedModalAnswerer answerer(
        [&](const pelvar::ModalRequest& r, INT_PTR& result)
        {
            if (r.kind != pelvar::ModalKind::Dialog || r.id != CDlgUserHome::IDD)
                return false;
            ++nUserCenters;
            result = IDCANCEL;
            return true;
        });
    ShowUserCenterOver(&m_owner);
    EXPECT_EQ(nUserCenters, 1);
    // Opening the user center takes the count from 3 to 2 and drops the pending showing, so the
    // minute that passes next must not take another.
    EXPECT_EQ(tip.nShow, 2);
    EXPECT_FALSE(m_tip->IsPending());
    Pass(60000);
    EXPECT_FALSE(m_tip->IsWindowVisible());
    EXPECT_EQ(tip.nShow, 2);

    // Esc in a shown tip's page hides it.
    m_tip->Show(1);
    Pass(60000);
    ASSERT_TRUE(m_tip->IsWindowVisible());
    EXPECT_EQ(tip.nShow, 1);
    m_tip->GetPage()->SimulatePageKey(VK_ESCAPE);
    // This wait runs in real time while the test clock stands still, so the five seconds on screen
    // cannot run out. Only the key can have hidden the window.
    ASSERT_TRUE(webtest::WaitFor([&] { return !m_tip->IsWindowVisible(); }, 10000));
    EXPECT_EQ(tip.nShow, 1);
}

} // namespace
