// The caption pane of the main window (page buttons, login button, code box, welcome line,
// dragging and window buttons, the settings menu) and the tray icon, over a real main window.
#include "core/base/AppPath.h"
#include "core/base/ShellServices.h"
#include "core/base/SystemInfo.h"
#include "core/base/User.h"
#include "platform/win/user/GuiApplication.h"
#include "platform/win/user/GuiTesting.h"
#include "platform/win/gdi/Image.h"
#include "platform/win/user/Menu.h"
#include "platform/win/user/NotifyIcon.h"
#include "platform/win/kernel/Process.h"
#include "platform/win/kernel/Profile.h"
#include "platform/wqframe/ResourceManager.h"
#include "platform/wqframe/XSystemTip.h"
#include "shell/keyboard/InputEdit.h"
#include "shell/dialogs/DlgClose.h"
#include "shell/frame/MainFrame.h"
#include "shell/app/ShellSeams.h"
#include "shell/app/UAClient.h"
#include "shell/dialogs/DlgAbout.h"
#include "shell/dialogs/DlgHelp.h"
#include "shell/app/ShellMessages.h"
#include "shell/frame/ViewCaption.h"
#include "shell/frame/ViewStatus.h"
#include "shell/pages/PageRegistry.h"
#include "shell/pages/ViewStock.h"
#include "shell/pages/XPageController.h"
#include "tests/support/ProgramSkin.h"
#include "tests/support/TestSupport.h"
#include "ui/controls/NewMenu.h"
#include "ui/xml/ButtonUI.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace
{

// The page registry takes a plain function pointer. The four page names of the fixture share this
// one, so they open as bare pages without the real pages' code.
CPage* NewCaptionTestPage()
{
    return new CPage;
}

// Runs a real main frame in a temporary program folder. Tests send messages to the caption, and
// the hooks set up here write the outcome into usage, calls and opened, which the tests compare.
// The hooks, user, skin, settings and path are process-wide, so TearDown has to put them back.
class CaptionPaneTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        pelvar::EnsureGuiApplication();
        // Comes before the files are copied and the frame is made, so that settings are read and
        // written in the temporary folder and not in a real program folder.
        pelvar::SetAppPathOverride(m_dir.str().c_str());
        m_skin.Select(PELVAR_PROGRAM_DIR "Skin/", "blue");
        std::filesystem::create_directories(m_dir.path() / "Config");
        for (const char* name : {"ViewCaption.xml", "ViewStatus.xml"})
            std::filesystem::copy_file(std::filesystem::path(PELVAR_SOURCE_DIR "data/Config") /
                                           name,
                                       m_dir.path() / "Config" / name);
        for (const char* name : {"page_zxg", "page_chart", "page_hangqing", "page_news"})
        {
            testsupport::WriteFileBytes(m_dir.path() / "Config" / (std::string(name) + ".xml"),
                                        "<page><item name=\"body\" class=\"blocknone\"/></page>");
            GetPageRegistry().pageCreators[name] = &NewCaptionTestPage;
        }
        // The sink holds this fixture's pointer, so TearDown has to remove it before the fixture
        // is destroyed. The same goes for the two hooks below.
        SetUsageRecordSinkForTest([this](int nAction, int nExtra)
                                  { usage.emplace_back(nAction, nExtra); });
        // Called with 0 to ask about linked programs and with another value to start them. Both
        // calls return brokers, so one variable sets whether the programs exist and whether the
        // start succeeds.
        GetShellSeams().trade.launchBrokerPrograms = [this](int nStart)
        {
            calls.push_back(nStart ? "start brokers" : "ask brokers");
            return brokers;
        };
        // Keeps the last argument, the address to open, and reports success, so no browser starts.
        pelvar::SetShellRunner(
            [this](const std::vector<std::string>& argv, const char*)
            {
                opened.push_back(argv.back());
                return true;
            });
        // The X_ in the name makes this a guest, so a test that needs the welcome line or the
        // logout button has to set a named user first.
        CUser::GetInstance().SetUser("X_0011223344", "", "");
        // Made with new because the frame deletes itself together with its window. Nothing here
        // deletes it.
        m_pFrame = new CMainFrame;
        m_app.m_pMainWnd = m_pFrame;
        ASSERT_TRUE(m_pFrame->LoadFrame(128, 13598720));
        m_pFrame->MoveWindow(0, 0, 1000, 700);
        m_pFrame->ShowWindow(SW_SHOWNORMAL);
        ASSERT_NE(Caption(), nullptr);
        Pump();
        // Drops what was counted while the window started, so a test sees the records of its own
        // actions.
        usage.clear();
    }
    void TearDown() override
    {
        // Not the application's main window any more: destroying that one posts the quit that
        // would end the modal loops of the next test.
        m_app.m_pMainWnd = nullptr;
        // The window may be gone already. A test that closes it also sets m_pFrame to null, since
        // the pointer would otherwise dangle here.
        if (m_pFrame && ::IsWindow(m_pFrame->GetSafeHwnd()))
            m_pFrame->DestroyWindow();
        // A fresh set of seams drops the broker hook together with its pointer to this fixture.
        GetShellSeams() = ShellSeams();
        SetUsageRecordSinkForTest(nullptr);
        pelvar::SetShellRunner(nullptr);
        CSystemInfo::GetInstance().m_bCheckOnce = 0;
        CSystemInfo::GetInstance().m_nCloseType = 0;
        pelvar::SetSystemTrayForTesting(std::nullopt);
        CUser::GetInstance().SetUser("", "", "");
        m_skin.Restore();
        // Loaded after the skin is restored, because a test may have changed the template and left
        // that template's colours and fonts loaded.
        LoadSkinColors();
        LoadSkinFonts();
        pelvar::SetAppPathOverride("");
    }
    CViewCaption* Caption() const { return m_pFrame->GetViewCaption(); }
    CButtonUI* Button(const char* name) const
    {
        // Null when the name is unknown, and also when the control exists but is not a button.
        return dynamic_cast<CButtonUI*>(Caption()->GetWindowUI().FindControl(name));
    }
    CString CurrentPage() const
    {
        CPage* pPage = m_pFrame->GetPageController()->GetCurrentPage();
        return pPage ? pPage->GetPageName() : CString();
    }
    // The condition is false throughout, so this runs the message loop for the full time. It
    // serves checks that something did not happen; for an expected change the tests wait with
    // PumpUntil and a real condition.
    void Pump(DWORD ms = 50)
    {
        pelvar::PumpUntil([] { return false; }, ms);
    }
    // PM_NOREMOVE leaves the message in the queue, so a second look would still find it. Use
    // DropPosted, or a PeekMessage with PM_REMOVE, before checking for the next one.
    bool Posted(UINT nMsg) const
    {
        MSG msg;
        return ::PeekMessage(&msg, m_pFrame->GetSafeHwnd(), nMsg, nMsg, PM_NOREMOVE) != FALSE;
    }
    // Loops because several copies may be waiting. They are thrown away without being dispatched,
    // so their handlers do not run.
    void DropPosted(UINT nMsg) const
    {
        MSG msg;
        while (::PeekMessage(&msg, m_pFrame->GetSafeHwnd(), nMsg, nMsg, PM_REMOVE))
        {
        }
    }
    // Clicks a control of the caption as the mouse does.
    void ClickControl(const char* name)
    {
        CControlUI* pControl = Caption()->GetWindowUI().FindControl(name);
        ASSERT_NE(pControl, nullptr) << name;
        const RECT& rc = pControl->GetRect();
        // The middle of the control, in the caption's client coordinates. SendMessage returns
        // after the handler has run, so direct effects show at once, while posted ones need the
        // loop to be pumped.
        const LPARAM pt = MAKELPARAM((rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2);
        Caption()->SendMessage(WM_MOUSEMOVE, 0, pt);
        Caption()->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, pt);
        Caption()->SendMessage(WM_LBUTTONUP, 0, pt);
    }

    // Declared first and so destroyed last: the folder outlives the other members.
    testsupport::TempDir m_dir;
    CWinApp m_app;
    CMainFrame* m_pFrame = nullptr;
    testsupport::ProgramSkin m_skin;
    // Pairs of action number and extra value, in the order they were recorded.
    std::vector<std::pair<int, int>> usage;
    // The broker hook's calls in order. The menu test adds the dialogs it sees to the same list,
    // so the order between the two kinds can be checked.
    std::vector<std::string> calls;
    std::vector<std::string> opened;
    int brokers = 0;
};

TEST_F(CaptionPaneTest, PageButtonMessagesGoToTheirPagesAndAreCounted)
{
    for (const char* name :
         {"logo", "caption_view_zxg", "caption_view_hq", "caption_view_news", "caption_view_xg",
          "caption_view_zg", "caption_view_dashi", "caption_inputbtn", "caption_login",
          "caption_userhome", "caption_feedback", "caption_config", "caption_skin", "caption_min",
          "caption_max", "caption_restore", "caption_close"})
        EXPECT_NE(Caption()->GetWindowUI().FindControl(name), nullptr) << name;

    // Eight indexes are sent but six records are expected. Comparing the whole vector also catches
    // a wrong order and a record too many.
    for (LPARAM l = 1; l <= 8; ++l)
        Caption()->SendMessage(CViewCaption::kMsgPageButton, 0, l);
    EXPECT_EQ(usage, (std::vector<std::pair<int, int>>{
                         {1301, 0}, {1302, 0}, {1303, 0}, {1304, 0}, {1305, 0}, {1306, 0}}));
    EXPECT_EQ(CViewCaption::PageOfIndex(1), nullptr);
    EXPECT_STREQ(CViewCaption::PageOfIndex(6), "page_doctorhome");

    // A click on the button: the page shows and its button is marked.
    usage.clear();
    // Lets what the eight messages left in the queue run first, so it cannot change the page after
    // the click.
    Pump();
    ClickControl("caption_view_news");
    ASSERT_TRUE(pelvar::PumpUntil([&] { return CurrentPage() == "page_news"; }));
    EXPECT_EQ(usage, (std::vector<std::pair<int, int>>{{1303, 0}}));
    EXPECT_TRUE(Button("caption_view_news")->IsSelected());
    EXPECT_FALSE(Button("caption_view_zxg")->IsSelected());

    // Pages that share a button, and Esc back.
    m_pFrame->SendMessage(WM_PELVAR_GOTOPAGE, reinterpret_cast<WPARAM>("page_chart"), 0);
    // The chart page has no button of its own name: showing it marks the quotes button and takes
    // the mark off the news button.
    EXPECT_TRUE(Button("caption_view_hq")->IsSelected());
    EXPECT_FALSE(Button("caption_view_news")->IsSelected());
    // Built by hand and given to PreTranslateMessage, where the frame takes keys before they are
    // dispatched. Its TRUE means the key was used up, and the page shown before the chart comes
    // back.
    MSG esc{m_pFrame->GetSafeHwnd(), WM_KEYDOWN, VK_ESCAPE, 0, 0, {}};
    EXPECT_TRUE(m_pFrame->PreTranslateMessage(&esc));
    EXPECT_EQ(CurrentPage(), "page_news");
    EXPECT_TRUE(Button("caption_view_news")->IsSelected());
    // The name is in capitals, so the lookup ignores case. A page without an entry, such as
    // page_f10 below, gets its own name back.
    EXPECT_EQ(CViewCaption::ButtonOfPage("PAGE_DOCTORDETAIL"), "caption_view_zg");
    EXPECT_EQ(CViewCaption::ButtonOfPage("page_f10"), "page_f10");

    // Three buttons have system tips; the tip goes when the mouse leaves its button.
    CXSystemTip* pTip = CXSystemTip::GetInstance();
    for (const auto& [name, tip] : {std::pair<const char*, const char*>{"caption_config", "设置"},
                                    {"caption_userhome", "用户中心"},
                                    {"caption_feedback", "用户反馈"}})
    {
        // The mouse goes straight from one button to the next without leaving in between, so the
        // tip has to change its text while it is up.
        const RECT& rc = Caption()->GetWindowUI().FindControl(name)->GetRect();
        Caption()->SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(rc.left + 3, rc.top + 3));
        EXPECT_EQ(pTip->GetTipText(), tip) << name;
        EXPECT_TRUE(pTip->IsTipVisible()) << name;
    }
    const RECT& rcMin = Caption()->GetWindowUI().FindControl("caption_min")->GetRect();
    Caption()->SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(rcMin.left + 3, rcMin.top + 3));
    EXPECT_FALSE(pTip->IsTipVisible());
}

TEST_F(CaptionPaneTest, LoginButtonFollowsTheUserAndAsksForLoginOrLogout)
{
    CButtonUI* pLogin = Button("caption_login");
    ASSERT_NE(pLogin, nullptr);
    EXPECT_EQ(pLogin->GetBackImageItem().strKey, "viewcaptionbar_login");
    ClickControl("caption_login");
    EXPECT_TRUE(Posted(2028));
    MSG msg;
    // Taken out of the queue here, so that the login dialog does not open and the second click's
    // message is not confused with this one.
    ASSERT_TRUE(::PeekMessage(&msg, m_pFrame->GetSafeHwnd(), 2028, 2028, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 0u); // the login dialog
    EXPECT_EQ(usage.back().first, 3606);

    CUser::GetInstance().SetUser("dave", "token-d", "大卫");
    // The test calls this itself after changing the user, and the button's image is checked after
    // it.
    Caption()->UpdateLoginButton();
    EXPECT_EQ(pLogin->GetBackImageItem().strKey, "viewcaptionbar_logout");
    // The key alone could name an image the skin lacks, so the loaded image is checked too.
    EXPECT_NE(pLogin->GetBackImageItem().pImage, nullptr);
    ClickControl("caption_login");
    ASSERT_TRUE(::PeekMessage(&msg, m_pFrame->GetSafeHwnd(), 2028, 2028, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 1u); // log out to the guest
    EXPECT_EQ(usage.back().first, 3607);

    // Named users only: a guest name or none counts as not logged in.
    for (const char* name : {"X_001122", "", "AX_B"})
    {
        // AX_B has the guest mark X_ in its middle and still does not count as a named user, so
        // the mark need not stand at the start.
        CUser::GetInstance().SetUser(name, "", "");
        EXPECT_FALSE(CViewCaption::IsNamedUserLoggedIn()) << name;
    }
}

TEST_F(CaptionPaneTest, WelcomeLineCutsALongNicknameAndOnlyAClickOnItOpensTheUserCenter)
{
    // Arguments are client width, name length and character width. The right edge is 1000 - 250 =
    // 750. Twenty characters are cut to 17, so the left edge is 750 - 102 = 648; four characters
    // need 24 pixels and start at 726.
    EXPECT_EQ(CViewCaption::CalcNameRect(1000, 20, 6), CRect(750 - 17 * 6, 1, 750, 21));
    EXPECT_EQ(CViewCaption::CalcNameRect(1000, 4, 6), CRect(726, 1, 750, 21));

    // Twenty letters, three more than the line has room for.
    CUser::GetInstance().SetUser("dave", "token-d", "ABCDEFGHIJKLMNOPQRST");
    Caption()->UpdateLoginButton();
    // Paints now, so that the name's rectangle read below belongs to the new user.
    Caption()->UpdateWindow();
    CRect rcClient;
    Caption()->GetClientRect(&rcClient);
    const CRect rcName = Caption()->GetNameRect();
    ASSERT_FALSE(rcName.IsRectEmpty());
    EXPECT_EQ(rcName.right, rcClient.right - 250);
    // The character width depends on the font, so the test does not fix it. A width divisible by
    // 17 shows that 17 characters were measured.
    EXPECT_EQ(rcName.Width() % 17, 0);
    const int c = rcName.Width() / 17;
    EXPECT_GT(c, 0);

    // Hover: press on the name, release outside: nothing opens.
    const CPoint ptName = rcName.CenterPoint();
    Caption()->SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(ptName.x, ptName.y));
    EXPECT_TRUE(Caption()->IsNameHover());
    // The hover colour appears with the next paint, which has to be done before the pixel is read.
    Caption()->UpdateWindow();
    const std::string path = testsupport::ScreenshotPath("caption-welcome-hover.png");
    ASSERT_TRUE(pelvar::SaveWindowPng(Caption()->GetSafeHwnd(), path));
    // The underline in the hover colour, 3 pixels above the name's bottom.
    EXPECT_EQ(pelvar::GetWindowPixel(Caption()->GetSafeHwnd(), rcName.left + 2, rcName.bottom - 3),
              CResourceManager::getInstance()->GetAppColor("viewcaption_text_hover"));

    // The press is counted at once and captures the mouse, so the release reaches the caption even
    // outside the name. Opening waits for that release.
    Caption()->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(ptName.x, ptName.y));
    EXPECT_EQ(usage.back().first, 3608);
    EXPECT_EQ(CWnd::GetCapture(), static_cast<CWnd*>(Caption()));
    // Away from the name. The release there must give up the capture without posting the user
    // center's message.
    Caption()->SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(300, 40));
    Caption()->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(300, 40));
    EXPECT_FALSE(Posted(3055));
    EXPECT_NE(CWnd::GetCapture(), static_cast<CWnd*>(Caption()));
    // Press and release on it: the user center.
    Caption()->SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(ptName.x, ptName.y));
    Caption()->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(ptName.x, ptName.y));
    Caption()->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(ptName.x, ptName.y));
    EXPECT_TRUE(Posted(3055));
    // Posted left the message in the queue; it is dropped so that a later pump does not act on it.
    DropPosted(3055);

    // A guest sees no welcome line.
    CUser::GetInstance().SetUser("X_0011", "", "");
    Caption()->Invalidate(FALSE);
    Caption()->UpdateWindow();
    // An empty rectangle also means that no clickable area is left over from the previous user.
    EXPECT_TRUE(Caption()->GetNameRect().IsRectEmpty());
}

TEST_F(CaptionPaneTest, CodeBoxSitsInItsFrameAndDoubleClicksOutsideItToggleTheWindow)
{
    // The frame keeps 73 pixels to the right and 4 below: 1000 - 73 = 927 and 60 - 4 = 56. A size
    // of 0 by 0 falls back to 127 by 21, giving 800 and 35; the image size 120 by 22 gives 807 and
    // 34.
    EXPECT_EQ(CViewCaption::CalcInputFrame(1000, 60, 0, 0), CRect(800, 35, 927, 56));
    EXPECT_EQ(CViewCaption::CalcInputFrame(1000, 60, 120, 22), CRect(807, 34, 927, 56));
    CRect rcClient;
    Caption()->GetClientRect(&rcClient);
    CImage* pBack = CResourceManager::getInstance()->GetAppImage("viewcaptionbar_inputbk");
    ASSERT_NE(pBack, nullptr);
    const int w = rcClient.Width(), h = rcClient.Height();
    const CRect rcFrame = Caption()->GetInputBox().m_rcFrame;
    // The same sums on the live window, with the size taken from the skin's image, so the check
    // holds for whatever size that image has.
    EXPECT_EQ(rcFrame,
              CRect(w - pBack->GetWidth() - 73, h - pBack->GetHeight() - 4, w - 73, h - 4));
    CRect rcEdit;
    Caption()->GetInputBox().m_edit.GetWindowRect(&rcEdit);
    Caption()->ScreenToClient(&rcEdit);
    EXPECT_EQ(rcEdit,
              CRect(rcFrame.left + 6, rcFrame.top + 4, rcFrame.right - 6, rcFrame.bottom - 4));
    // The box is the main window's: a digit typed anywhere lands in it.
    EXPECT_EQ(m_pFrame->GetInputBox(), &Caption()->GetInputBox().m_edit);
    // The focus is moved to another view first, so the digit can reach the code box only through
    // the frame's handling of the key.
    m_pFrame->GetViewStock()->SetFocus();
    MSG ch{m_pFrame->GetSafeHwnd(), WM_CHAR, '6', 0, 0, {}};
    EXPECT_TRUE(m_pFrame->PreTranslateMessage(&ch));
    CString strText;
    Caption()->GetInputBox().m_edit.GetWindowText(strText);
    EXPECT_EQ(strText, "6");
    // Closes the list that typing may have opened, so it is not up during the double clicks.
    Caption()->GetInputBox().m_edit.CloseResultList();

    // Inside the frame a double click does nothing.
    const CPoint ptBox = rcFrame.CenterPoint();
    Caption()->SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(ptBox.x, ptBox.y));
    // There is no event to wait for when nothing should happen, so the loop simply runs for a
    // while before the check.
    Pump();
    EXPECT_FALSE(m_pFrame->IsZoomed());
    // A point of the caption outside the code box's frame and beside the buttons. The change of
    // size is waited for, as it may come through the message loop.
    Caption()->SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(150, 30));
    ASSERT_TRUE(pelvar::PumpUntil([&] { return m_pFrame->IsZoomed() != FALSE; }));
    EXPECT_EQ(usage.back().first, 3604);
    // Of the maximise and restore buttons exactly one shows: restore while the window is
    // maximised, maximise otherwise. Both are checked, so that two visible buttons would fail.
    EXPECT_TRUE(Caption()->GetWindowUI().FindControl("caption_restore")->IsVisible());
    EXPECT_FALSE(Caption()->GetWindowUI().FindControl("caption_max")->IsVisible());
    Caption()->SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(150, 30));
    ASSERT_TRUE(pelvar::PumpUntil([&] { return !m_pFrame->IsZoomed(); }));
    EXPECT_FALSE(Caption()->GetWindowUI().FindControl("caption_restore")->IsVisible());
    EXPECT_TRUE(Caption()->GetWindowUI().FindControl("caption_max")->IsVisible());

    // Maximised and restored from outside the caption (keys, the desktop): the buttons follow.
    m_pFrame->ShowWindow(SW_MAXIMIZE);
    ASSERT_TRUE(pelvar::PumpUntil([&] { return m_pFrame->IsZoomed() != FALSE; }));
    EXPECT_TRUE(Caption()->GetWindowUI().FindControl("caption_restore")->IsVisible());
    m_pFrame->ShowWindow(SW_RESTORE);
    ASSERT_TRUE(pelvar::PumpUntil([&] { return !m_pFrame->IsZoomed(); }));
    EXPECT_FALSE(Caption()->GetWindowUI().FindControl("caption_restore")->IsVisible());
    EXPECT_TRUE(Caption()->GetWindowUI().FindControl("caption_max")->IsVisible());

    // The minimise button, then the system menu's restore.
    ClickControl("caption_min");
    ASSERT_TRUE(pelvar::PumpUntil([&] { return m_pFrame->IsIconic() != FALSE; }));
    EXPECT_EQ(usage.back().first, 3605);
    m_pFrame->SendMessage(WM_COMMAND, 35101, 0);
    EXPECT_FALSE(m_pFrame->IsIconic());
}

TEST_F(CaptionPaneTest, DraggingTheCaptionMovesTheWindowAndTheLogoIsCounted)
{
    HWND hCaption = Caption()->GetSafeHwnd();
    CRect rcBefore;
    m_pFrame->GetWindowRect(&rcBefore);
    // A press beside the controls drags the window with the mouse.
    pelvar::SimulateMouse(hCaption, WM_LBUTTONDOWN, POINT{300, 10});
    pelvar::SimulateMouse(hCaption, WM_MOUSEMOVE, POINT{330, 30}, MK_LBUTTON);
    pelvar::SimulateMouse(hCaption, WM_LBUTTONUP, POINT{330, 30});
    Pump();
    CRect rcAfter;
    m_pFrame->GetWindowRect(&rcAfter);
    // The window moves by as much as the mouse did, from (300, 10) to (330, 30), which is 30
    // across and 20 down. Its size must stay, or the drag has resized it.
    EXPECT_EQ(rcAfter.TopLeft() - rcBefore.TopLeft(), CSize(30, 20));
    EXPECT_EQ(rcAfter.Size(), rcBefore.Size());

    // The logo's clicks are counted and do nothing else.
    usage.clear();
    const RECT& rcLogo = Caption()->GetWindowUI().FindControl("logo")->GetRect();
    // A release alone is enough for the count. The second one, 5 pixels right of the logo, must
    // add nothing.
    Caption()->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(rcLogo.left + 5, rcLogo.top + 5));
    EXPECT_EQ(usage, (std::vector<std::pair<int, int>>{{3601, 0}}));
    Caption()->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(rcLogo.right + 5, rcLogo.top + 5));
    EXPECT_EQ(usage.size(), 1u);
}

TEST_F(CaptionPaneTest, CloseButtonFollowsCheckOnceAndCloseType)
{
    // Makes the result independent of the desktop the test runs on: without a tray the window
    // would be minimised and not hidden.
    pelvar::SetSystemTrayForTesting(true);
    CSystemInfo& info = CSystemInfo::GetInstance();
    // Asked: the question's answer decides; cancelled, nothing happens.
    struct Case
    {
        INT_PTR result;
        int choice;
        bool hidden;
    };
    // Null means that no question is expected, and the handler then reports a failure. Otherwise
    // it points at the running case and tells the handler what to answer.
    const Case* pAsked = nullptr;
    int nQuestions = 0;
    pelvar::ScopedModalAnswerer answerer(
        [&](const pelvar::ModalRequest& r, INT_PTR& result)
        {
            if (r.id != CDlgClose::IDD)
                return false;
            ++nQuestions;
            if (pAsked == nullptr)
            {
                // ADD_FAILURE and not ASSERT, which returns without a value and so does not
                // compile in a lambda returning bool. The Cancel that follows lets the test go on.
                ADD_FAILURE() << "asked although decided";
                result = IDCANCEL;
                return true;
            }
            ::CheckDlgButton(r.hwnd, CDlgClose::IDC_EXIT, pAsked->choice == 1);
            ::CheckDlgButton(r.hwnd, CDlgClose::IDC_HIDE, pAsked->choice == 0);
            // Both buttons were set above because CheckDlgButton, unlike CheckRadioButton, leaves
            // the others of the group as they are.
            result = pAsked->result;
            return true;
        });
    // The cancelled case has exit checked, so a caption that looked at the choice without looking
    // at the result would close the window.
    for (const Case& c : {Case{IDCANCEL, 1, false}, Case{IDOK, 0, true}})
    {
        pAsked = &c;
        ClickControl("caption_close");
        Pump();
        EXPECT_EQ(m_pFrame->IsWindowVisible() == FALSE, c.hidden) << c.result;
        EXPECT_TRUE(::IsWindow(m_pFrame->GetSafeHwnd())); // not closed
        m_pFrame->ShowWindow(SW_SHOW);
    }
    EXPECT_EQ(nQuestions, 2);
    // Decided once: the close type without asking.
    pAsked = nullptr;
    info.m_bCheckOnce = 1;
    // 2 is neither of the values the dialog stores, 0 for hide and 1 for exit, and it still hides
    // the window.
    info.m_nCloseType = 2;
    ClickControl("caption_close");
    EXPECT_FALSE(m_pFrame->IsWindowVisible());
    m_pFrame->ShowWindow(SW_SHOW);
    // The tray icon's double click brings a hidden window back.
    m_pFrame->ShowWindow(SW_HIDE);
    ASSERT_TRUE(pelvar::SimulateTrayEvent(m_pFrame->GetSafeHwnd(), 1, WM_LBUTTONDBLCLK));
    ASSERT_TRUE(pelvar::PumpUntil([&] { return m_pFrame->IsWindowVisible() != FALSE; }));

    info.m_nCloseType = 1;
    // The handle is kept because m_pFrame is deleted during the wait and must not be used to ask
    // whether the window still exists.
    HWND h = m_pFrame->GetSafeHwnd();
    m_pFrame->SendMessage(WM_COMMAND, 35104, 0); // the system menu's close runs the button
    ASSERT_TRUE(pelvar::PumpUntil([&] { return !::IsWindow(h); }, 3000));
    m_pFrame = nullptr; // deleted with its window
    // The program ends: its loop is told to quit. The quit is taken here: left in the queue it
    // would end the modal loops of the next test.
    pelvar::ProcessPendingEvents();
    MSG msg{};
    EXPECT_TRUE(::PeekMessage(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
}

TEST_F(CaptionPaneTest, CloseButtonAsksTheCloseQuestionUntilNotToAskAgain)
{
    pelvar::SetSystemTrayForTesting(true);
    CSystemInfo& info = CSystemInfo::GetInstance();
    int nRequests = 0;
    pelvar::ScopedModalAnswerer answerer(
        [&](const pelvar::ModalRequest& r, INT_PTR& result)
        {
            if (r.id != CDlgClose::IDD)
                return false;
            // The first time cancelled; then hide, not to be asked again.
            if (++nRequests == 2)
                ::CheckDlgButton(r.hwnd, CDlgClose::IDC_NOASK, BST_CHECKED);
            // The second answer leaves the buttons as the dialog set them. The close type is 0, so
            // hide is checked and OK stores 0 again.
            result = nRequests == 1 ? IDCANCEL : IDOK;
            return true;
        });
    ClickControl("caption_close");
    Pump();
    EXPECT_EQ(nRequests, 1);
    EXPECT_TRUE(m_pFrame->IsWindowVisible());
    EXPECT_EQ(info.m_bCheckOnce, 0);

    ClickControl("caption_close");
    Pump();
    EXPECT_EQ(nRequests, 2);
    EXPECT_FALSE(m_pFrame->IsWindowVisible());
    EXPECT_EQ(info.m_bCheckOnce, 1);
    EXPECT_EQ(info.m_nCloseType, 0);

    // Decided: hidden again without a question.
    m_pFrame->ShowWindow(SW_SHOW);
    ClickControl("caption_close");
    Pump();
    // Still two: the stored flag answered the third click.
    EXPECT_EQ(nRequests, 2);
    EXPECT_FALSE(m_pFrame->IsWindowVisible());
}

// Without a tray nothing could show a hidden window again: hiding minimises instead, asked or
// decided, and the stored choice is kept for a desktop that has one.
TEST_F(CaptionPaneTest, CloseToTheTrayWithoutATrayMinimisesTheWindow)
{
    pelvar::SetSystemTrayForTesting(false);
    CSystemInfo& info = CSystemInfo::GetInstance();
    int nQuestions = 0;
    pelvar::ScopedModalAnswerer answerer(
        [&](const pelvar::ModalRequest& r, INT_PTR& result)
        {
            if (r.id != CDlgClose::IDD)
                return false;
            ++nQuestions;
            result = IDOK; // the default answer: hide
            return true;
        });
    // With 0 the question is asked and answered with hide, with 1 the stored type is used
    // directly. Both ways must end minimised, and one question is counted for the two passes.
    for (int checkOnce : {0, 1})
    {
        info.m_bCheckOnce = checkOnce;
        info.m_nCloseType = 0;
        ClickControl("caption_close");
        Pump();
        // A minimised window still counts as visible for Windows, so together the two checks tell
        // minimised from hidden.
        EXPECT_TRUE(m_pFrame->IsWindowVisible()) << checkOnce;
        EXPECT_TRUE(m_pFrame->IsIconic()) << checkOnce;
        EXPECT_EQ(info.m_nCloseType, 0);
        m_pFrame->ShowWindow(SW_RESTORE);
        EXPECT_FALSE(m_pFrame->IsIconic());
    }
    EXPECT_EQ(nQuestions, 1);
}

TEST_F(CaptionPaneTest, SettingsMenuShowsTheBrokerItemWhenALinkedProgramExists)
{
    // One opened menu: the texts of its items, a line break after each, and the screen position it
    // was opened at.
    struct Shown
    {
        std::string items;
        POINT pt;
    };
    std::vector<Shown> menus;
    // The command the menu reports as chosen. The handler reads it by reference, so it can be set
    // anew before a click; 0 means nothing chosen.
    UINT nChoose = 0;
    pelvar::ScopedModalAnswerer answerer(
        [&](const pelvar::ModalRequest& r, INT_PTR& result)
        {
            if (r.kind == pelvar::ModalKind::Menu)
            {
                // The items are drawn by the skinned menu: their texts are its item data.
                std::string items;
                // FromHandlePermanent finds the menu object already attached to the handle.
                // Without one, or with another class, the cast gives null and the text stays
                // empty.
                if (auto* pMenu = dynamic_cast<CNewMenu*>(CMenu::FromHandlePermanent(r.menu)))
                    for (int i = 0; i < pMenu->GetItemDataCount(); ++i)
                        items += std::string(pMenu->GetItemData(i)->m_szMenuText) + "\n";
                menus.push_back({items, r.pt});
                result = nChoose;
                return true;
            }
            // Other requests are noted by their number and cancelled, so a dialog that opens does
            // not block the test.
            calls.push_back("dialog " + std::to_string(r.id));
            result = IDCANCEL;
            return true;
        });
    CRect rcPane;
    Caption()->GetWindowRect(&rcPane);

    // The hook returns 1 to both calls: the menu gets its F12 item, and the start counts as done,
    // so no settings dialog follows.
    brokers = 1;
    nChoose = CViewCaption::kCmdTrade;
    ClickControl("caption_config");
    ASSERT_EQ(menus.size(), 1u);
    EXPECT_NE(menus[0].items.find("委托F12"), std::string::npos) << menus[0].items;
    // Measured in screen coordinates from the pane's top right corner: 150 pixels to the left and
    // 20 down.
    EXPECT_EQ(menus[0].pt.x, rcPane.right - 150);
    EXPECT_EQ(menus[0].pt.y, rcPane.top + 20);
    EXPECT_EQ(calls, (std::vector<std::string>{"ask brokers", "start brokers"}));

    // nChoose still holds the trade command, so the same choice now meets a start that returns 0.
    brokers = 0;
    calls.clear();
    ClickControl("caption_config");
    ASSERT_EQ(menus.size(), 2u);
    EXPECT_NE(menus[1].items.find("委托设置"), std::string::npos) << menus[1].items;
    EXPECT_EQ(menus[1].items.find("委托F12"), std::string::npos);
    // No program starts: the settings open on their broker page.
    EXPECT_EQ(calls, (std::vector<std::string>{"ask brokers", "start brokers", "dialog 331"}));

    calls.clear();
    // The broker question comes once per opened menu, hence four times. The service command opens
    // an address and no dialog, so its entry is followed directly by the next question.
    for (UINT nCmd : {CViewCaption::kCmdHelp, CViewCaption::kCmdAbout, CViewCaption::kCmdService,
                      CViewCaption::kCmdNetwork})
    {
        nChoose = nCmd;
        ClickControl("caption_config");
    }
    // The help and the about box are the shell's own dialogs.
    EXPECT_EQ(calls,
              (std::vector<std::string>{"ask brokers", "dialog " + std::to_string(CDlgHelp::IDD),
                                        "ask brokers", "dialog " + std::to_string(CDlgAbout::IDD),
                                        "ask brokers", "ask brokers", "dialog 331"}));
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], CViewCaption::GetServiceAddress().GetString());
    EXPECT_NE(opened[0].find("/webc.htm?new=0&sid="), std::string::npos);
    EXPECT_NE(opened[0].find("&q=7"), std::string::npos);
    // The feedback button opens its page.
    ClickControl("caption_feedback");
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[1], "https://bbs.ubpelvar.com/discuss/702_1.shtml");
    // The addresses are settings.
    WritePrivateProfileString("Service", "FeedbackHost", "http://127.0.0.1:8080/",
                              GetConfigFilePath());
    // The address is put together anew at the call, so the host just written is used at once and
    // the path behind it stays the same.
    EXPECT_EQ(CViewCaption::GetFeedbackAddress(), "http://127.0.0.1:8080/discuss/702_1.shtml");
}

// The main window closed from elsewhere while the close question or the settings menu is up:
// what the click chose afterwards is not run over the closed window (the sanitizer build shows
// any use of the freed caption or frame).
TEST_F(CaptionPaneTest, TheFrameClosedWhileTheCloseQuestionOrTheSettingsMenuIsUp)
{
    // One way of having the frame closed inside a modal loop: the control that opens the loop, the
    // kind of loop, and the answer given after the frame is gone.
    struct Case
    {
        const char* control;
        pelvar::ModalKind kind;
        INT_PTR answer; // "close the program", or the network settings chosen
    };
    const Case cases[] = {{"caption_close", pelvar::ModalKind::Dialog, IDOK},
                          {"caption_config", pelvar::ModalKind::Menu, CViewCaption::kCmdNetwork}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.control);
        // The first case has used up the fixture's frame, so the next one makes its own with the
        // same steps as SetUp.
        if (m_pFrame == nullptr)
        {
            m_pFrame = new CMainFrame;
            m_app.m_pMainWnd = m_pFrame;
            ASSERT_TRUE(m_pFrame->LoadFrame(128, 13598720));
            m_pFrame->MoveWindow(0, 0, 1000, 700);
            m_pFrame->ShowWindow(SW_SHOWNORMAL);
            Pump();
        }
        const HWND hWnd = m_pFrame->GetSafeHwnd();
        int loops = 0;
        pelvar::ScopedModalAnswerer answerer(
            [&](const pelvar::ModalRequest& r, INT_PTR& result)
            {
                ++loops;
                result = IDCANCEL;
                // Another kind of request, or one made after the window has gone, is counted and
                // cancelled. A second loop would therefore show as loops being 2.
                if (r.kind != c.kind || !::IsWindow(hWnd))
                    return true;
                // Cleared before the close, because destroying the application's main window posts
                // a quit that would end later loops.
                m_app.m_pMainWnd = nullptr;
                ::SendMessage(hWnd, WM_CLOSE, 0, 0);
                m_pFrame = nullptr;
                // Answered after the frame is destroyed, so the caption's code goes on with a real
                // choice while its window no longer exists.
                result = c.answer;
                return true;
            });
        // The button has to act on the release, the last message ClickControl sends: the helper
        // reaches the caption through m_pFrame, which is null once the handler has run.
        ClickControl(c.control);
        EXPECT_FALSE(::IsWindow(hWnd));
        EXPECT_EQ(loops, 1) << "nothing opened over the closed window";
        // Runs what is still queued, so a late message that reaches the freed frame shows up
        // within this case.
        Pump();
    }
}

TEST_F(CaptionPaneTest, TrayIconIsUpWithItsMenuAndGoesWithTheWindow)
{
    HWND h = m_pFrame->GetSafeHwnd();
    auto icons = pelvar::TrayIcons();
    // Looked up by the window's handle, since the list may hold icons of other windows.
    auto it = std::find_if(icons.begin(), icons.end(), [h](const auto& t) { return t.hwnd == h; });
    ASSERT_NE(it, icons.end());
    EXPECT_EQ(it->id, 1u);
    EXPECT_EQ(it->tip, "UbPelvar");
    EXPECT_NE(it->icon, nullptr);
    EXPECT_EQ(it->callbackMessage, CTrayIcon::GetCallbackMessage());
    EXPECT_TRUE(it->balloonText.empty());
    EXPECT_EQ(it->balloonFlags, static_cast<DWORD>(NIIF_INFO));

    std::string items;
    {
        // The inner block ends the answerer before the window is destroyed. It reports 0, nothing
        // chosen, so opening the menu does not run its exit item.
        pelvar::ScopedModalAnswerer answerer(
            [&](const pelvar::ModalRequest& r, INT_PTR& result)
            {
                if (r.kind == pelvar::ModalKind::Menu)
                    items = r.text;
                result = 0;
                return true;
            });
        ASSERT_TRUE(pelvar::SimulateTrayEvent(h, 1, WM_RBUTTONUP));
        // The menu opens from the message loop some time after the click; the handler filling
        // items is the sign that it was up.
        ASSERT_TRUE(pelvar::PumpUntil([&] { return !items.empty(); }));
    }
    EXPECT_NE(items.find("退出"), std::string::npos) << items;

    m_app.m_pMainWnd = nullptr; // no quit left for the next test
    m_pFrame->DestroyWindow();
    m_pFrame = nullptr;
    // The list is a copy taken earlier, so it is fetched again to see that the icon went with its
    // window.
    icons = pelvar::TrayIcons();
    EXPECT_EQ(std::count_if(icons.begin(), icons.end(), [h](const auto& t) { return t.hwnd == h; }),
              0);
}

TEST_F(CaptionPaneTest, CaptionAndStatusRowsInEachTemplate)
{
    // A named user is needed, as a guest has no welcome line to show in the pictures.
    CUser::GetInstance().SetUser("dave", "token-d", "小明");
    Caption()->UpdateLoginButton();
    m_pFrame->GetViewStatus()->SetNetworkState(3);
    m_pFrame->SendMessage(WM_PELVAR_GOTOPAGE, reinterpret_cast<WPARAM>("page_hangqing"), 0);
    CResourceManager* pSkin = CResourceManager::getInstance();
    for (const char* pszTemplate : {"blue", "black", "white"})
    {
        SCOPED_TRACE(pszTemplate);
        // The order matters: the colours and fonts are loaded from the template just selected, and
        // ApplySkin then hands them to the windows. Applied earlier, the windows would keep the
        // previous template's values.
        ASSERT_TRUE(pSkin->ChangeTemplate(pszTemplate));
        LoadSkinColors();
        LoadSkinFonts();
        m_pFrame->ApplySkin();
        m_pFrame->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        Pump();
        const std::string path = testsupport::ScreenshotPath(
            (std::string("mainframe-rows-") + pszTemplate + ".png").c_str());
        ASSERT_TRUE(pelvar::SaveWindowPng(m_pFrame->GetSafeHwnd(), path));
        // The welcome line is drawn in the caption's text colour, which stands out from the
        // caption's background in every template.
        const COLORREF clrText = pSkin->GetAppColor("viewcaption_text");
        const COLORREF clrBack = GetSkinColor("bk_ground_level1_begin");
        // The distances of the three colour channels added up, from 0 for equal colours to 765 for
        // black on white. White on (100, 150, 200) gives 155 + 105 + 55 = 315 and would just pass
        // the limit of 300.
        const int nDiff = std::abs(GetRValue(clrText) - GetRValue(clrBack)) +
                          std::abs(GetGValue(clrText) - GetGValue(clrBack)) +
                          std::abs(GetBValue(clrText) - GetBValue(clrBack));
        EXPECT_GT(nDiff, 300);
    }
}

} // namespace
