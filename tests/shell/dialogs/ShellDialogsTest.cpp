// The shell's small dialogs: the about box's texts, the close question's settings on OK and
// Cancel (also as the caption's close button runs it) and the hidden communication list.
#include "core/base/AppPath.h"
#include "core/base/ShellServices.h"
#include "core/base/SystemInfo.h"
#include "platform/win/user/GuiApplication.h"
#include "platform/win/user/GuiTesting.h"
#include "platform/win/kernel/Profile.h"
#include "platform/wqframe/ResourceManager.h"
#include "shell/dialogs/DlgAbout.h"
#include "shell/dialogs/DlgClose.h"
#include "shell/connect/DlgConnectInfo.h"
#include "shell/dialogs/ShellDialogs.h"
#include "tests/support/ProgramSkin.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace shelldialogstest
{

// CSystemInfo is one object for the whole process, so an answer stored by one test would decide
// which button the next dialog checks. The fixture therefore zeroes the two close settings both
// before and after a test.
class ShellDialogsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        pelvar::EnsureGuiApplication();
        m_skin.Select(PELVAR_PROGRAM_DIR "Skin/", "blue");
        CSystemInfo::GetInstance().m_nCloseType = 0;
        CSystemInfo::GetInstance().m_bCheckOnce = 0;
    }
    void TearDown() override
    {
        CSystemInfo::GetInstance().m_nCloseType = 0;
        CSystemInfo::GetInstance().m_bCheckOnce = 0;
        // Cleared here too, because a failed ASSERT leaves the test body before it reaches its own
        // reset.
        pelvar::SetAppPathOverride("");
        m_skin.Restore();
    }
    // RDW_UPDATENOW paints before RedrawWindow returns, children included, so a pixel or picture
    // taken next shows the finished dialog and not an area still waiting for its paint message.
    static void Repaint(CWnd& wnd)
    {
        ::RedrawWindow(wnd.GetSafeHwnd(), nullptr, nullptr,
                       RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        pelvar::ProcessPendingEvents();
    }
    static CString ItemText(CWnd& dlg, int nId)
    {
        CString s;
        dlg.GetDlgItemText(nId, s);
        return s;
    }
    // The default of -1 marks a missing key, which neither stored value, 0 or 1, can be mistaken
    // for. The file is looked up at the time of the call, so the path override must still be in
    // force.
    static int IniInt(const char* pszKey)
    {
        return static_cast<int>(GetPrivateProfileInt("System", pszKey, -1, GetConfigFilePath()));
    }

    testsupport::TempDir m_dir;
    testsupport::ProgramSkin m_skin;
};

TEST_F(ShellDialogsTest, AboutBoxShowsProductVersionAndBuild)
{
    struct Case
    {
        const char* build;
        const char* shown;
    };
    // The build text is cut to its first eight characters: the ten digits 2013073001 show as
    // 20130730, while eight, four or no characters stay as they are.
    for (const Case& c : {Case{"2013073001", "20130730"}, Case{"20130730", "20130730"},
                          Case{"2013", "2013"}, Case{"", ""}})
    {
        CDlgAbout dlg;
        // Set before Create, since the item's text is checked straight after the window is made.
        dlg.m_strBuild = c.build;
        ASSERT_TRUE(dlg.Create(CDlgAbout::IDD, nullptr));
        EXPECT_EQ(ItemText(dlg, CDlgAbout::IDC_BUILD), c.shown) << c.build;
        dlg.DestroyWindow();
    }

    // The program's own build text, cut, with the product and version.
    CDlgAbout dlg;
    ASSERT_TRUE(dlg.Create(CDlgAbout::IDD, nullptr));
    EXPECT_EQ(ItemText(dlg, CDlgAbout::IDC_BUILD), CString(GetProgramBuildString()).Left(8));
    EXPECT_EQ(ItemText(dlg, CDlgAbout::IDC_PRODUCT), "UbPelvarV1.8版");
    EXPECT_EQ(ItemText(dlg, CDlgAbout::IDC_BUILD_LABEL), "Build");
    CString strCaption;
    dlg.GetWindowText(strCaption);
    EXPECT_EQ(strCaption, "关于UbPelvar");
    dlg.ShowWindow(SW_SHOW);
    Repaint(dlg);
    // The splitter line is painted under the icon in the skin's border colour, unlike the
    // background beside it.
    EXPECT_NE(pelvar::GetWindowPixel(dlg.GetSafeHwnd(), 30, 60),
              pelvar::GetWindowPixel(dlg.GetSafeHwnd(), 30, 64));
    EXPECT_TRUE(
        pelvar::SaveWindowPng(dlg.GetSafeHwnd(), testsupport::ScreenshotPath("shell-about.png")));
    dlg.DestroyWindow();
}

TEST_F(ShellDialogsTest, CloseQuestionStoresTheAnswerOnOkOnly)
{
    CSystemInfo& info = CSystemInfo::GetInstance();
    info.m_nCloseType = 1;
    int nRequests = 0;
    // Both start as the opposite of what the first question must show, so a handler that did not
    // run would fail the checks.
    BOOL bExitChecked = FALSE, bNoAskChecked = TRUE;
    INT_PTR nAnswer = IDOK;
    // Takes the user's place in the modal loop. It holds the locals above by reference, so setting
    // nAnswer before a DoModal picks the button pressed, and the locals must outlive it.
    pelvar::ScopedModalAnswerer answerer(
        [&](const pelvar::ModalRequest& r, INT_PTR& result)
        {
            if (r.id != CDlgClose::IDD)
                return false;
            ++nRequests;
            // Read before the buttons are changed below, so these are the states the dialog opened
            // with.
            bExitChecked = ::IsDlgButtonChecked(r.hwnd, CDlgClose::IDC_EXIT) == BST_CHECKED;
            bNoAskChecked = ::IsDlgButtonChecked(r.hwnd, CDlgClose::IDC_NOASK) == BST_CHECKED;
            if (nRequests == 1)
            {
                EXPECT_TRUE(
                    pelvar::SaveWindowPng(r.hwnd, testsupport::ScreenshotPath("shell-close.png")));
            }
            ::CheckRadioButton(r.hwnd, CDlgClose::IDC_HIDE, CDlgClose::IDC_EXIT,
                               nAnswer == IDOK ? CDlgClose::IDC_EXIT : CDlgClose::IDC_HIDE);
            ::CheckDlgButton(r.hwnd, CDlgClose::IDC_NOASK, BST_CHECKED);
            result = nAnswer;
            return true;
        });

    // Cancel: nothing changes, although the boxes were changed.
    {
        // With Cancel the handler checks hide and ticks the box, the reverse of the stored values.
        // A dialog that saved anyway would turn close type 1 into 0 and the flag into 1.
        nAnswer = IDCANCEL;
        CDlgClose dlg;
        EXPECT_EQ(dlg.DoModal(), IDCANCEL);
        EXPECT_TRUE(bExitChecked) << "CloseType 1 checks exit";
        EXPECT_FALSE(bNoAskChecked);
        EXPECT_EQ(info.m_nCloseType, 1);
        EXPECT_EQ(info.m_bCheckOnce, 0);
    }
    // OK with exit and the box ticked: both stored, and written with the settings.
    info.m_nCloseType = 0;
    {
        nAnswer = IDOK;
        // Close type 0 opens with hide checked and the handler moves the mark to exit, so the
        // stored 1 can come only from the answer.
        CDlgClose dlg;
        EXPECT_EQ(dlg.DoModal(), IDOK);
        EXPECT_FALSE(bExitChecked) << "CloseType 0 checks hide";
        EXPECT_EQ(dlg.GetChoice(), 1);
        EXPECT_EQ(info.m_nCloseType, 1);
        EXPECT_EQ(info.m_bCheckOnce, 1);
    }
    EXPECT_EQ(nRequests, 2);
    // Written into a settings file of a program folder of the test's own.
    pelvar::SetAppPathOverride(m_dir.str().c_str());
    // Saved after the override is set, so the file lands in the temporary folder.
    ASSERT_TRUE(info.Save());
    EXPECT_EQ(IniInt("CloseType"), 1);
    EXPECT_EQ(IniInt("CheckOnce"), 1);
    pelvar::SetAppPathOverride("");

    // What the caption's close button runs gives the dialog's answer and choice.
    nAnswer = IDOK;
    // -1 is neither hide (0) nor exit (1). It is still there after the cancelled call below, which
    // shows that Cancel leaves the caller's variable unwritten.
    int nChoice = -1;
    EXPECT_EQ(RunCloseQuestion(nullptr, nChoice), IDOK);
    EXPECT_EQ(nChoice, 1);
    nAnswer = IDCANCEL;
    nChoice = -1;
    EXPECT_EQ(RunCloseQuestion(nullptr, nChoice), IDCANCEL);
    EXPECT_EQ(nChoice, -1);
}

TEST_F(ShellDialogsTest, CloseQuestionAsShown)
{
    CSystemInfo::GetInstance().m_nCloseType = 1;
    CDlgClose dlg;
    // Created without a modal loop, so no answerer touches the buttons and the picture shows the
    // dialog as it opens.
    ASSERT_TRUE(dlg.Create(CDlgClose::IDD, nullptr));
    EXPECT_EQ(dlg.IsDlgButtonChecked(CDlgClose::IDC_EXIT), static_cast<UINT>(BST_CHECKED));
    EXPECT_EQ(dlg.IsDlgButtonChecked(CDlgClose::IDC_HIDE), static_cast<UINT>(BST_UNCHECKED));
    EXPECT_EQ(ItemText(dlg, CDlgClose::IDC_LABEL), "关闭主面板时：");
    CString strCaption;
    dlg.GetWindowText(strCaption);
    EXPECT_EQ(strCaption, "UbPelvar");
    dlg.ShowWindow(SW_SHOW);
    Repaint(dlg);
    EXPECT_TRUE(
        pelvar::SaveWindowPng(dlg.GetSafeHwnd(), testsupport::ScreenshotPath("shell-close.png")));
    dlg.DestroyWindow();
}

TEST_F(ShellDialogsTest, CommunicationListIsMadeHiddenWithOneColumn)
{
    CWnd owner;
    ASSERT_TRUE(owner.CreateEx(0, "Static", "owner", WS_POPUP, CRect(0, 0, 400, 300), nullptr, 0));
    CWnd* pWnd = CreateConnectInfoWindow(&owner);
    // The function hands back a plain CWnd pointer; the cast proves the real type and gives access
    // to the list.
    auto* pDlg = dynamic_cast<CDlgConnectInfo*>(pWnd);
    ASSERT_NE(pDlg, nullptr);
    EXPECT_FALSE(pDlg->IsWindowVisible());
    CString strCaption;
    pDlg->GetWindowText(strCaption);
    EXPECT_EQ(strCaption, "通信状态");

    CListCtrl& list = pDlg->GetList();
    EXPECT_EQ(list.GetExtendedStyle() & (LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES),
              static_cast<DWORD>(LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES));
    CRect rcClient, rcList;
    pDlg->GetClientRect(&rcClient);
    list.GetWindowRect(&rcList);
    // GetWindowRect answers in screen coordinates, so the rectangle is converted before the
    // margins are compared: 10 pixels left, right and below, 20 above.
    pDlg->ScreenToClient(&rcList);
    EXPECT_EQ(rcList, CRect(10, 20, rcClient.right - 10, rcClient.bottom - 10));
    ASSERT_NE(list.GetHeaderCtrl(), nullptr);
    EXPECT_EQ(list.GetHeaderCtrl()->GetItemCount(), 1);
    // The column leaves room for a vertical scroll bar and 10 pixels more: a list 300 wide with a
    // 17 pixel bar gets a column of 273.
    EXPECT_EQ(list.GetColumnWidth(0), rcList.Width() - ::GetSystemMetrics(SM_CXVSCROLL) - 10);
    EXPECT_EQ(list.GetItemCount(), 0);
    // The caller deletes the window it was given. That comes before the owner goes, because
    // destroying an owner window also destroys the windows it owns.
    delete pWnd;
    owner.DestroyWindow();
}

} // namespace shelldialogstest
