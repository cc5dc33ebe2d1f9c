// The settings dialog: its tabs and the open mark, the order of OK, the skin switch, the general
// page's autostart entry, the network page's proxy codes, changed flag and server copies, the
// host dialog's keys and the preferred-server dialog against the test kit's quote server.
#include "core/base/AppPath.h"
#include "core/base/ShellServices.h"
#include "core/base/SystemInfo.h"
#include "core/net/ServerListManager.h"
#include "platform/win/user/GuiApplication.h"
#include "platform/win/user/GuiTesting.h"
#include "platform/wqc/Network.h"
#include "platform/wqframe/ResourceManager.h"
#include "shell/settings/DlgHost.h"
#include "shell/settings/DlgSetting.h"
#include "shell/connect/DlgTestSpeed.h"
#include "shell/frame/MainFrame.h"
#include "shell/frame/ViewCaption.h"
#include "shell/app/ShellSeams.h"
#include "shell/app/UAClient.h"
#include "shell/pages/PageRegistry.h"
#include "core/base/SkinPack.h"
#include "shell/skin/StandardSkins.h"
#include "testkit/LoginService.h"
#include "testkit/QuoteServer.h"
#include "tests/support/ProgramSkin.h"
#include "tests/support/RecordingWindow.h"
#include "tests/support/TestSupport.h"
#include "ui/dialogs/DlgTxt.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace settingsdialogtest
{

namespace fs = std::filesystem;

// RDW_UPDATENOW paints the window and its children before the call returns, and the event pump
// then runs what that painting queued. Call it before a screenshot or pixel read, which would
// otherwise show an older picture.
void Repaint(HWND hWnd)
{
    ::RedrawWindow(hWnd, nullptr, nullptr,
                   RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    pelvar::ProcessPendingEvents();
}

// A message box's text without the blanks the box puts before it.
std::string BoxText(const char* pszText)
{
    std::string s = pszText;
    // A text of blanks only, or an empty one, makes find_first_not_of return npos; the min turns
    // that into the length, so substr gives an empty string instead of throwing. Two blanks and
    // "ab" give position 2 and "ab"; three blanks give 3 and nothing.
    return s.substr(std::min(s.size(), s.find_first_not_of(' ')));
}

// Stands in for the main window: records what is posted to it, then handles it.
class CFrameRecorder : public testsupport::RecordingWindow<CWnd>
{
public:
    CFrameRecorder()
    {
        // Messages below WM_USER, such as painting, sizing and activation, are left out of the
        // record, so Of() searches the program's own messages.
        filter = [](UINT nMsg) { return nMsg >= WM_USER; };
        kept = testsupport::KeptMessage::HandedOn;
    }
};

// The settings the dialog touches, kept and put back around each case.
struct SavedSettings
{
    // Takes its copies when the object is built. The fixture builds it as a member, before SetUp
    // overwrites the same fields, so it holds the values from before the case. A setting added
    // here also needs a member and a line in Restore.
    explicit SavedSettings(const CSystemInfo& i)
        : bAutoStart(i.m_bAutoStart), nCloseType(i.m_nCloseType), bUseProxy(i.m_bUseProxy),
          nProxyType(i.m_nProxyType), nProxyPort(i.m_nProxyPort), nLBPort(i.m_nLBPort),
          nLBProtocol(i.m_nLBProtocol), strProxyAddress(i.m_strProxyAddress),
          strProxyName(i.m_strProxyName), strProxyPassword(i.m_strProxyPassword),
          strLBAddress(i.m_strLBAddress), strSkin(i.m_strSkinTemplate)
    {
    }
    // Puts the fields back in memory and writes no settings file.
    void Restore(CSystemInfo& i) const
    {
        i.m_bAutoStart = bAutoStart;
        i.m_nCloseType = nCloseType;
        i.m_bUseProxy = bUseProxy;
        i.m_nProxyType = nProxyType;
        i.m_nProxyPort = nProxyPort;
        i.m_nLBPort = nLBPort;
        i.m_nLBProtocol = nLBProtocol;
        i.m_strProxyAddress = strProxyAddress;
        i.m_strProxyName = strProxyName;
        i.m_strProxyPassword = strProxyPassword;
        i.m_strLBAddress = strLBAddress;
        i.m_strSkinTemplate = strSkin;
    }
    int bAutoStart, nCloseType, bUseProxy, nProxyType, nProxyPort, nLBPort, nLBProtocol;
    CString strProxyAddress, strProxyName, strProxyPassword, strLBAddress, strSkin;
};

// Fixture for the settings dialog and its pages. SetUp builds a temporary program folder and a
// known set of settings, Run or AnsweringBoxes operates the dialogs, and the cases then read three
// records: usage for the counted actions, messages for the box texts and m_frame for what reached
// the main window. All three grow through a case unless the case clears them.
class SettingsDialogTest : public ::testing::Test
{
protected:
    // The order matters: files are copied before the path override points at them, the override
    // comes before anything that asks for the skin root, and the pack is unpacked and selected
    // before colours, fonts and standard skins are loaded from it.
    void SetUp() override
    {
        pelvar::EnsureGuiApplication();
        // A program folder of the case's own, with two of the shipped packs and the previews.
        const fs::path skin = m_dir.path() / "Skin";
        fs::create_directories(skin / "demo");
        // White gets a preview below but no pack here, so NothingChangedSwitchesAndAsksNothing can
        // use it as a skin that can be shown but not switched to.
        for (const char* name : {"blue.skn", "black.skn"})
            fs::copy_file(fs::path(PELVAR_PROGRAM_DIR "Skin") / name, skin / name);
        for (const char* name : {"blue.png", "black.png", "white.png"})
            fs::copy_file(fs::path(PELVAR_PROGRAM_DIR "Skin/demo") / name, skin / "demo" / name);
        // From here on the program's paths lead into the temporary folder, so the cases unpack,
        // edit and delete only their own copies.
        pelvar::SetAppPathOverride(m_dir.str().c_str());
        SkinPack::Unpack(GetSkinRootPath() + "blue", "skn");
        m_skin.Select(GetSkinRootPath(), "blue");
        LoadSkinColors();
        LoadSkinFonts();
        // Buttons and frames as the program shows them.
        InstallStandardSkins(GetSkinWindowImagePath("blue") + "theme.ini");

        // The settings object is shared by the whole process, so each field the cases compare gets
        // a fixed start value here, whatever an earlier case left.
        CSystemInfo& info = CSystemInfo::GetInstance();
        info.m_bAutoStart = 0;
        info.m_nCloseType = 0;
        info.m_bUseProxy = 0;
        info.m_nProxyType = 0;
        info.m_nProxyPort = 0;
        info.m_strProxyAddress = "";
        info.m_strProxyName = "";
        info.m_strProxyPassword = "";
        info.m_strSkinTemplate = "blue";
        // The built-in file lists B then A, so the list reads A, B; the user file holds U.
        WriteServers("L2Host.xdat", {{"B", "127.0.0.2", 80, 0}, {"A", "127.0.0.1", 16801, 1}});
        WriteServers("L2Host_user.xdat", {{"U", "127.0.0.3", 4000, 0}});
        // Address, port and protocol match server A, so a network page opens on A's line: index 1
        // of U, A, B.
        info.m_strLBAddress = "127.0.0.1";
        info.m_nLBPort = 16801;
        info.m_nLBProtocol = 1;

        // The old value is copied into a string before setenv runs, because setenv may invalidate
        // the pointer getenv gave. The flag tells a variable that was unset from one that was
        // empty, which TearDown needs to choose between setenv and unsetenv.
        const char* config = std::getenv("XDG_CONFIG_HOME");
        m_bHadConfigHome = config != nullptr;
        m_strOldConfigHome = config ? config : "";
        ::setenv("XDG_CONFIG_HOME", (m_dir.path() / "config").c_str(), 1);

        // The sink holds this fixture's pointer, so TearDown has to take it out before the fixture
        // is destroyed.
        SetUsageRecordSinkForTest([this](int nAction, int) { usage.push_back(nAction); });
        ASSERT_TRUE(m_frame.CreateEx(0, AfxRegisterWndClass(0), "frame", WS_POPUP,
                                     CRect(0, 0, 10, 10), nullptr, 0));
        // The recorder now passes for the main window, so what the dialog posts there ends up in
        // m_frame, where Posted looks for it.
        SetMainFrameHwnd(m_frame.GetSafeHwnd());
    }
    // GoogleTest also calls this after a failed assertion in SetUp or in the case, so the
    // process-wide state is put back for the next case either way.
    void TearDown() override
    {
        // The handle is cleared before the window goes, so that nothing can be posted to a
        // destroyed window.
        SetMainFrameHwnd(nullptr);
        m_frame.DestroyWindow();
        RemoveStandardSkins();
        // Assigning a fresh object drops the broker page callbacks, which capture local variables
        // of a finished case by reference. The page registry is emptied the same way.
        GetShellSeams() = ShellSeams();
        GetPageRegistry() = PageRegistry();
        SetUsageRecordSinkForTest(nullptr);
        if (m_bHadConfigHome)
            ::setenv("XDG_CONFIG_HOME", m_strOldConfigHome.c_str(), 1);
        else
            ::unsetenv("XDG_CONFIG_HOME");
        m_saved.Restore(CSystemInfo::GetInstance());
        CServerListManager::GetInstance().Clear();
        // The unpacked folder is removed while the path override still stands; the skin is put
        // back after the override is gone, and the colours and fonts are loaded again to match it.
        SkinPack::RemoveUnpacked();
        pelvar::SetAppPathOverride("");
        m_skin.Restore();
        LoadSkinColors();
        LoadSkinFonts();
    }

    // One host element of a server list file, with its four attributes.
    struct Host
    {
        const char* name;
        const char* ip;
        int port;
        int protocol;
    };
    // Writes a whole list file into L2Data, replacing the attributes' values as they are, without
    // escaping. Names and addresses must therefore be plain ASCII without quotes, ampersands or
    // angle brackets.
    void WriteServers(const char* file, const std::vector<Host>& hosts)
    {
        std::string xml = "<?xml version=\"1.0\" encoding=\"gb2312\"?><root>";
        for (const Host& h : hosts)
            xml += "<host name=\"" + std::string(h.name) + "\" ip=\"" + h.ip + "\" port=\"" +
                   std::to_string(h.port) + "\" protocol=\"" + std::to_string(h.protocol) + "\"/>";
        testsupport::WriteFileBytes(m_dir.path() / "L2Data" / file, xml + "</root>");
    }
    // Runs a dialog modally; the answerer is asked for every dialog and box, and the program's
    // message boxes are answered OK with their texts kept.
    INT_PTR Run(CDialog& dlg, std::function<INT_PTR(const pelvar::ModalRequest&)> answer)
    {
        // The answerer is in force only while this scope lasts, which covers the whole of DoModal,
        // including dialogs opened from inside the first one.
        pelvar::ScopedModalAnswerer answerer(
            [&](const pelvar::ModalRequest& r, INT_PTR& result)
            {
                // Message boxes are recognised by their dialog id and never reach the case's
                // callback, so a callback needs to tell apart only the real dialogs.
                if (r.kind == pelvar::ModalKind::Dialog && r.id == CDlgTxt::IDD)
                {
                    // The zeroed buffer leaves an empty text if the control cannot be read; a text
                    // longer than 255 bytes is cut.
                    char text[256] = {};
                    ::GetDlgItemText(r.hwnd, CDlgTxt::IDC_TEXT, text, sizeof(text));
                    messages.push_back(BoxText(text));
                    result = IDOK;
                    return true;
                }
                // The callback runs while the dialog is open, so it can click, type and inspect.
                // Its return value then ends the dialog, and IDOK still goes through the dialog's
                // own OK handling: a proxy entered in the callback is found stored once DoModal
                // has returned.
                result = answer(r);
                return true;
            });
        return dlg.DoModal();
    }
    static CString Text(CWnd& wnd, int nId)
    {
        CString s;
        wnd.GetDlgItemText(nId, s);
        return s;
    }
    // A network page made as a child of a plain window.
    void MakeLoginPage(CDlgSetLogin& page)
    {
        // The parent is made once and serves every page of the case, so loops can create and
        // destroy one page after another on it.
        if (!::IsWindow(m_parent.GetSafeHwnd()))
        {
            ASSERT_TRUE(m_parent.CreateEx(0, AfxRegisterWndClass(0), "parent", WS_POPUP,
                                          CRect(0, 0, 560, 260), nullptr, 0));
        }
        // A failed ASSERT returns from this helper only, not from the calling case, which then
        // goes on with a page that has no window.
        ASSERT_TRUE(page.Create(CDlgSetLogin::IDD, &m_parent));
    }
    // Fills the controls without telling the page: CB_SETCURSEL sends no CBN_SELCHANGE, so the
    // enabled state of the fields does not follow the index. The values count when the page is
    // applied. Index 0 is no proxy, 1 to 4 are the proxy kinds.
    static void SetProxy(CDlgSetLogin& page, int nIndex, const char* address, const char* port,
                         const char* name = "", const char* password = "")
    {
        page.SendDlgItemMessage(CDlgSetLogin::IDC_PROXY_TYPE, CB_SETCURSEL, nIndex, 0);
        page.SetDlgItemText(CDlgSetLogin::IDC_PROXY_ADDRESS, address);
        page.SetDlgItemText(CDlgSetLogin::IDC_PROXY_PORT, port);
        page.SetDlgItemText(CDlgSetLogin::IDC_PROXY_NAME, name);
        page.SetDlgItemText(CDlgSetLogin::IDC_PROXY_PASSWORD, password);
    }
    static void ChooseServer(CDlgSetLogin& page, int nIndex)
    {
        page.SendDlgItemMessage(CDlgSetLogin::IDC_SERVER, CB_SETCURSEL, nIndex, 0);
        // CB_SETCURSEL does not notify the parent, so the selection message a user's choice would
        // cause is sent by hand. Without it the page would not learn of the new server.
        page.SendMessage(
            WM_COMMAND, MAKEWPARAM(CDlgSetLogin::IDC_SERVER, CBN_SELCHANGE),
            reinterpret_cast<LPARAM>(page.GetDlgItem(CDlgSetLogin::IDC_SERVER)->GetSafeHwnd()));
    }
    // Runs act with the message boxes it opens answered OK, keeping their texts.
    template <class Act> auto AnsweringBoxes(Act act)
    {
        // There is no check of the dialog id here, so act may open message boxes only; any other
        // dialog would also be closed with IDOK and its missing text control recorded as an empty
        // message.
        pelvar::ScopedModalAnswerer answerer(
            [&](const pelvar::ModalRequest& r, INT_PTR& result)
            {
                char text[256] = {};
                ::GetDlgItemText(r.hwnd, CDlgTxt::IDC_TEXT, text, sizeof(text));
                messages.push_back(BoxText(text));
                result = IDOK;
                return true;
            });
        // The answerer lives until act has returned. The deduced return type lets act return a
        // value, as a page's Apply does, or nothing.
        return act();
    }
    // Applies a page whose message boxes are answered OK, keeping their texts.
    BOOL Apply(CDlgSetLogin& page)
    {
        return AnsweringBoxes([&] { return page.Apply(); });
    }
    bool Posted(UINT nMsg)
    {
        // Posted messages wait in the queue, so they are delivered first. The record is not
        // cleared, so the answer covers everything since the start of the case.
        pelvar::ProcessPendingEvents();
        return !m_frame.Of(nMsg).empty();
    }

    // Declared first and therefore destroyed last, after the window and skin helpers that work
    // with files in it.
    testsupport::TempDir m_dir;
    // The initialiser runs in the fixture's constructor, ahead of SetUp, and so sees the untouched
    // settings.
    SavedSettings m_saved{CSystemInfo::GetInstance()};
    testsupport::ProgramSkin m_skin;
    bool m_bHadConfigHome = false;
    std::string m_strOldConfigHome;
    CFrameRecorder m_frame;
    CWnd m_parent;
    std::vector<int> usage;
    std::vector<std::string> messages;
};

// Opens the dialog once for each tab index and, from inside the open dialog, tries to open a
// second one. The open mark has to be set during the modal run and cleared afterwards, or the next
// round of the loop could not open its dialog.
TEST_F(SettingsDialogTest, OpensOnTheCallersTabAndNeverTwice)
{
    const char* const names[] = {"general", "network", "skin", "broker"};
    for (int nTab = 0; nTab < 4; ++nTab)
    {
        CDlgSetting dlg;
        dlg.m_nFirstTab = nTab;
        // Counts how often the settings dialog reaches the answerer. The final value of 1 shows
        // that the second dialog was turned away before any window was made for it.
        int nAsked = 0;
        const INT_PTR nResult =
            Run(dlg,
                [&](const pelvar::ModalRequest& r) -> INT_PTR
                {
                    if (r.id != CDlgSetting::IDD)
                        return IDCANCEL;
                    ++nAsked;
                    EXPECT_TRUE(CDlgSetting::IsOpen());
                    // A second one answers cancel at once, without a window.
                    CDlgSetting second;
                    EXPECT_EQ(second.DoModal(), IDCANCEL);
                    EXPECT_EQ(second.GetSafeHwnd(), nullptr);

                    CWqPageTab& strip = dlg.GetTabStrip();
                    EXPECT_EQ(strip.GetTabCount(), 4);
                    const char* const texts[] = {"常规", "网络设置", "皮肤设置", "委托设置"};
                    for (int i = 0; i < strip.GetTabCount(); ++i)
                    {
                        EXPECT_EQ(strip.GetTab(i)->strText, texts[i]);
                        // The pages are children of the strip, not of the dialog, so they move and
                        // hide along with it.
                        EXPECT_EQ(::GetParent(strip.GetTab(i)->hWndPage), strip.GetSafeHwnd());
                    }
                    EXPECT_EQ(strip.FindTab(strip.GetActiveTab()), nTab);
                    // Reads each page's own WS_VISIBLE bit, because the dialog has not been shown
                    // yet and IsWindowVisible would also ask its parents. Exactly the page of the
                    // chosen tab may have the bit.
                    for (int i = 0; i < strip.GetTabCount(); ++i)
                        EXPECT_EQ((::GetWindowLong(strip.GetTab(i)->hWndPage, GWL_STYLE) &
                                   WS_VISIBLE) != 0,
                                  i == nTab)
                            << i;
                    // The strip covers the client area but the bottom band of OK and Cancel.
                    CRect rcClient, rcStrip;
                    ::GetClientRect(r.hwnd, &rcClient);
                    // GetWindowRect gives screen coordinates; the two corners are mapped into the
                    // dialog before they are compared with its client area.
                    strip.GetWindowRect(&rcStrip);
                    ::MapWindowPoints(nullptr, r.hwnd, reinterpret_cast<POINT*>(&rcStrip), 2);
                    EXPECT_EQ(rcStrip, CRect(0, 0, rcClient.right,
                                             rcClient.bottom - CDlgSetting::kButtonBand));
                    ::ShowWindow(r.hwnd, SW_SHOW);
                    Repaint(r.hwnd);
                    EXPECT_TRUE(pelvar::SaveWindowPng(
                        r.hwnd, testsupport::ScreenshotPath(
                                    (std::string("settings-") + names[nTab] + ".png").c_str())));
                    return IDCANCEL;
                });
        EXPECT_EQ(nResult, IDCANCEL);
        EXPECT_EQ(nAsked, 1);
        EXPECT_FALSE(CDlgSetting::IsOpen());
    }
    // Each page counts its showing.
    for (int nAction :
         {CDlgSetGeneral::kUsageShown, CDlgSetLogin::kUsageShown, CDlgSetSkin::kUsageShown})
        EXPECT_NE(std::find(usage.begin(), usage.end(), nAction), usage.end()) << nAction;
}

// Presses OK twice within one modal run. The first is refused by the network page and shows how
// far the order had got: general applied, then the stop, with skin, broker page and reconnection
// untouched. The second, with the address filled in, goes through to the end.
TEST_F(SettingsDialogTest, OkAppliesThePagesInOrderAndSwitchesTheSkinBeforeTheReconnection)
{
    CSystemInfo& info = CSystemInfo::GetInstance();
    // Read before the switch, so that the different colour afterwards proves the colour cache was
    // loaded again.
    const COLORREF clrBlue = GetSkinColor("background");
    CDlgSetting dlg;
    int nBrokerApplied = 0;
    CDialog* pBrokerPage = nullptr;
    // Stands in for the trading side: the dialog asks for its broker page through this callback
    // and gets a page created as a child of the strip. The case keeps the pointer to check that
    // the same page comes back on apply, and does not delete it.
    GetShellSeams().trade.createBrokerPage = [&](CWnd* pSettings, CWnd* pStrip) -> CDialog*
    {
        EXPECT_EQ(pSettings, &dlg);
        auto* pPage = new CDialogExt(CDlgSetting::IDD_AUTHORIZE, pStrip);
        EXPECT_TRUE(pPage->Create(CDlgSetting::IDD_AUTHORIZE, pStrip));
        pBrokerPage = pPage;
        return pPage;
    };
    GetShellSeams().trade.applyBrokerPage = [&](CDialog* pPage)
    {
        EXPECT_EQ(pPage, pBrokerPage);
        ++nBrokerApplied;
    };
    const INT_PTR nResult = Run(
        dlg,
        [&](const pelvar::ModalRequest& r) -> INT_PTR
        {
            if (r.id != CDlgSetting::IDD)
                return IDCANCEL;
            CDlgSetGeneral& general = dlg.GetGeneralPage();
            general.CheckRadioButton(CDlgSetGeneral::IDC_CLOSE_HIDE, CDlgSetGeneral::IDC_CLOSE_EXIT,
                                     CDlgSetGeneral::IDC_CLOSE_EXIT);
            // On the skin page 20001 is blue, 20002 black and 20003 white.
            dlg.GetSkinPage().SendMessage(WM_COMMAND, MAKEWPARAM(20002, BN_CLICKED), 0);
            EXPECT_EQ(dlg.GetSkinPage().GetSelectedTemplate(), "black");
            // A proxy without its address: refused, the dialog stays on the network tab, the
            // general page is applied already.
            SetProxy(dlg.GetLoginPage(), 3, "", "1080");
            ::SendMessage(r.hwnd, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
            EXPECT_TRUE(::IsWindow(r.hwnd));
            EXPECT_EQ(dlg.GetTabStrip().FindTab(dlg.GetTabStrip().GetActiveTab()),
                      CDlgSetting::TAB_NETWORK);
            EXPECT_EQ(info.m_nCloseType, 1);
            // Choosing black has only marked it so far; the setting changes once the pages before
            // it have accepted their values.
            EXPECT_EQ(info.m_strSkinTemplate, "blue");
            EXPECT_EQ(nBrokerApplied, 0);
            EXPECT_FALSE(Posted(CDlgSetting::WM_RECONNECT_LB));
            SetProxy(dlg.GetLoginPage(), 3, " 127.0.0.9 ", "1080");
            return IDOK;
        });
    EXPECT_EQ(nResult, IDOK);
    // Exactly one box: the first OK complained and the second did not.
    EXPECT_EQ(messages, std::vector<std::string>{"请输入代理服务器IP地址。"});
    EXPECT_EQ(nBrokerApplied, 1);
    // Proxy index 3 is stored as code 100.
    EXPECT_EQ(info.m_nProxyType, 100);
    EXPECT_EQ(info.m_strProxyAddress, "127.0.0.9");
    EXPECT_TRUE(dlg.IsNetworkChanged());
    // The skin: setting, unpacked folder, resource manager and caches.
    EXPECT_EQ(info.m_strSkinTemplate, "black");
    EXPECT_EQ(CResourceManager::getInstance()->GetTemplateName(), "black");
    // A switch leaves one unpacked skin: black's folder is there with its skin.ini, and blue's has
    // been removed.
    EXPECT_TRUE(fs::exists(m_dir.path() / "Skin" / "black" / "skin.ini"));
    EXPECT_FALSE(fs::exists(m_dir.path() / "Skin" / "blue"));
    EXPECT_NE(GetSkinColor("background"), clrBlue);
    // The reconnection request was absent after the refused OK, so this one comes from the
    // accepted OK.
    EXPECT_TRUE(Posted(CDlgSetting::WM_RECONNECT_LB));
}

// Covers the ways an OK can end without a reconnection: nothing was changed, or the opener
// suppressed it. Then it checks that a skin switch which fails leaves everything as it was.
TEST_F(SettingsDialogTest, NothingChangedSwitchesAndAsksNothing)
{
    // The current skin chosen and the network left alone.
    const CString strUnpacked = SkinPack::GetUnpackedFolder();
    CDlgSetting dlg;
    // Every dialog is answered OK without being touched, so the pages apply exactly the values
    // they opened with.
    EXPECT_EQ(Run(dlg, [](const pelvar::ModalRequest&) -> INT_PTR { return IDOK; }), IDOK);
    EXPECT_FALSE(dlg.IsNetworkChanged());
    EXPECT_EQ(SkinPack::GetUnpackedFolder(), strUnpacked);
    EXPECT_EQ(CResourceManager::getInstance()->GetTemplateName(), "blue");
    EXPECT_FALSE(Posted(CDlgSetting::WM_RECONNECT_LB));

    // The login dialog's settings: a change, but no reconnection asked for.
    CDlgSetting fromLogin;
    // The flag holds back only the message. The proxy is still stored, as code 101 for index 4,
    // and IsNetworkChanged still reports it, so the opener can act on the change itself.
    fromLogin.m_bSuppressReconnect = TRUE;
    EXPECT_EQ(Run(fromLogin,
                  [&](const pelvar::ModalRequest& r) -> INT_PTR
                  {
                      if (r.id == CDlgSetting::IDD)
                          SetProxy(fromLogin.GetLoginPage(), 4, "127.0.0.9", "1080");
                      return IDOK;
                  }),
              IDOK);
    EXPECT_TRUE(fromLogin.IsNetworkChanged());
    EXPECT_FALSE(Posted(CDlgSetting::WM_RECONNECT_LB));
    EXPECT_EQ(CSystemInfo::GetInstance().m_nProxyType, 101);

    // A skin without a pack or folder is refused and the skin in use stays.
    EXPECT_FALSE(CDlgSetting::SwitchSkin("white"));
    // A name that leads out of the skin folder is refused, although a blue skin exists.
    EXPECT_FALSE(CDlgSetting::SwitchSkin("../blue"));
    EXPECT_EQ(CResourceManager::getInstance()->GetTemplateName(), "blue");
    EXPECT_EQ(CSystemInfo::GetInstance().m_strSkinTemplate, "blue");
    // The refusal has to come before the old skin is removed; otherwise the program would be left
    // without the files of the skin it is using.
    EXPECT_TRUE(fs::exists(m_dir.path() / "Skin" / "blue" / "skin.ini"));
}

// A page of no content for the main window's page pane.
class CBlankPage : public CPage
{
};
// A plain function, so that its address can serve as a page creator in the registry.
CPage* NewBlankPage()
{
    return new CBlankPage;
}

// Uses a real main frame instead of the recorder and compares one pixel of its caption before and
// after the switch, which shows that the new skin reaches windows that are already open.
TEST_F(SettingsDialogTest, SkinSwitchRepaintsTheMainWindow)
{
    for (const char* name : {"page_zxg", "page_chart", "page_hangqing"})
    {
        // Each of the three pages needs both a layout file in the case's Config folder and a
        // creator in the registry; TearDown empties the registry again.
        testsupport::WriteFileBytes(m_dir.path() / "Config" / (std::string(name) + ".xml"),
                                    "<page><item name=\"body\" class=\"blocknone\"/></page>");
        GetPageRegistry().pageCreators[name] = &NewBlankPage;
    }
    // The recorder gives up its place as main window before the real frame is created.
    SetMainFrameHwnd(nullptr);
    CWinApp app;
    auto* pFrame = new CMainFrame; // deleted with its window
    app.m_pMainWnd = pFrame;
    ASSERT_TRUE(pFrame->LoadFrame(128, 13598720));
    pFrame->ShowWindow(SW_SHOWNORMAL);
    Repaint(pFrame->GetSafeHwnd());
    // Reads the same caption point each time, through a pointer that is valid only until the frame
    // is destroyed at the end.
    auto CaptionPixel = [pFrame]
    { return pelvar::GetWindowPixel(pFrame->GetViewCaption()->GetSafeHwnd(), 300, 2); };
    const COLORREF clrBlue = CaptionPixel();

    CDlgSetting dlg;
    dlg.m_nFirstTab = CDlgSetting::TAB_SKIN;
    EXPECT_EQ(Run(dlg,
                  [&](const pelvar::ModalRequest& r) -> INT_PTR
                  {
                      if (r.id == CDlgSetting::IDD)
                          dlg.GetSkinPage().SendMessage(WM_COMMAND, MAKEWPARAM(20002, BN_CLICKED),
                                                        0);
                      return IDOK;
                  }),
              IDOK);
    // Forces the pending painting through before the pixel is read again; without it the old
    // caption could still be on the window.
    Repaint(pFrame->GetSafeHwnd());
    EXPECT_EQ(CResourceManager::getInstance()->GetTemplateName(), "black");
    EXPECT_NE(CaptionPixel(), clrBlue);
    EXPECT_TRUE(pelvar::SaveWindowPng(pFrame->GetSafeHwnd(),
                                      testsupport::ScreenshotPath("settings-switched-black.png")));
    // The dialogs opened from now on wear the new skin.
    CDlgSetting after;
    Run(after,
        [&](const pelvar::ModalRequest& r) -> INT_PTR
        {
            ::ShowWindow(r.hwnd, SW_SHOW);
            Repaint(r.hwnd);
            EXPECT_TRUE(pelvar::SaveWindowPng(
                r.hwnd, testsupport::ScreenshotPath("settings-black-network.png")));
            return IDCANCEL;
        });
    // Cleared while the frame still exists, since destroying a window that is the application's
    // main window posts a quit, which would end a later message loop.
    app.m_pMainWnd = nullptr; // no quit left for the next test
    // This deletes the frame object too, so neither pFrame nor CaptionPixel may be used after it.
    pFrame->DestroyWindow();
}

TEST_F(SettingsDialogTest, SkinPageChecksTheCurrentSkinAndShowsItsPreview)
{
    ASSERT_TRUE(::IsWindow(m_frame.GetSafeHwnd()));
    // Removed from the case's own copy before the page is made, so the white button has nothing to
    // show.
    fs::remove(m_dir.path() / "Skin" / "demo" / "white.png");
    CDlgSetSkin page;
    ASSERT_TRUE(page.Create(CDlgSetSkin::IDD, &m_frame));
    CImage demo;
    // The same picture is loaded separately to learn its size, which the page's preview area must
    // then have exactly.
    ASSERT_TRUE(SUCCEEDED(demo.Load(CDlgSetSkin::GetPreviewPath("black"))));
    EXPECT_EQ(page.GetSelectedTemplate(), "blue");
    EXPECT_EQ(page.IsDlgButtonChecked(20001), static_cast<UINT>(BST_CHECKED));
    EXPECT_TRUE(page.HasPreview());
    // The buttons lie 30 pixels apart from (64, 24).
    for (int i = 0; i < 3; ++i)
    {
        CRect rc;
        page.GetDlgItem(20001 + i)->GetWindowRect(&rc);
        page.ScreenToClient(&rc);
        EXPECT_EQ(rc.left, 64);
        // Compares the vertical centre, so the check does not depend on the button's height: 34,
        // 64 and 94 for the three buttons.
        EXPECT_EQ(rc.top + rc.Height() / 2, 24 + 30 * i + 10);
    }
    page.SendMessage(WM_COMMAND, MAKEWPARAM(20002, BN_CLICKED), 0);
    EXPECT_EQ(page.GetSelectedTemplate(), "black");
    // The command is sent straight to the page and does not pass through the buttons, so moving
    // the check mark from blue to black is the page's own work.
    EXPECT_EQ(page.IsDlgButtonChecked(20001), static_cast<UINT>(BST_UNCHECKED));
    EXPECT_EQ(page.IsDlgButtonChecked(20002), static_cast<UINT>(BST_CHECKED));
    EXPECT_EQ(page.GetPreviewRect().Width(), demo.GetWidth());
    EXPECT_EQ(page.GetPreviewRect().Height(), demo.GetHeight());
    // A missing preview leaves the area empty.
    page.SendMessage(WM_COMMAND, MAKEWPARAM(20003, BN_CLICKED), 0);
    EXPECT_EQ(page.GetSelectedTemplate(), "white");
    EXPECT_FALSE(page.HasPreview());
    EXPECT_TRUE(page.GetPreviewRect().IsRectEmpty());
    page.DestroyWindow();
}

// Takes the autostart box through on, off and a failing write. The entry file and the setting have
// to agree after each apply, also when writing fails.
TEST_F(SettingsDialogTest, GeneralPageWritesAndRemovesTheAutostartEntry)
{
    CSystemInfo& info = CSystemInfo::GetInstance();
    CDlgSetGeneral page;
    ASSERT_TRUE(page.Create(CDlgSetGeneral::IDD, &m_frame));
    EXPECT_EQ(page.IsDlgButtonChecked(CDlgSetGeneral::IDC_AUTOSTART),
              static_cast<UINT>(BST_UNCHECKED));
    EXPECT_EQ(page.IsDlgButtonChecked(CDlgSetGeneral::IDC_CLOSE_HIDE),
              static_cast<UINT>(BST_CHECKED));
    // SetUp points XDG_CONFIG_HOME at this folder, so the user's real autostart folder is not
    // touched.
    const fs::path entry = m_dir.path() / "config" / "autostart" / "UbPelvar.desktop";

    // CheckDlgButton changes only the box. File and setting follow when Apply reads it.
    page.CheckDlgButton(CDlgSetGeneral::IDC_AUTOSTART, BST_CHECKED);
    page.Apply();
    EXPECT_EQ(info.m_bAutoStart, 1);
    const std::string text = testsupport::ReadFileBytes(entry);
    EXPECT_NE(text.find("[Desktop Entry]\n"), std::string::npos);
    EXPECT_NE(text.find("Exec=\"" + pelvar::NativePath(GetAppExePath()) + "\"\n"),
              std::string::npos)
        << text;

    page.CheckDlgButton(CDlgSetGeneral::IDC_AUTOSTART, BST_UNCHECKED);
    page.Apply();
    EXPECT_EQ(info.m_bAutoStart, 0);
    EXPECT_FALSE(fs::exists(entry));

    // A folder that cannot be made: the user is told and the setting stays off.
    fs::remove_all(m_dir.path() / "config");
    // A plain file with the folder's name makes creating the folder fail whatever rights the
    // account running the test has, which a read-only folder would not do for root.
    testsupport::WriteFileBytes(m_dir.path() / "config" / "autostart", "a file");
    page.CheckDlgButton(CDlgSetGeneral::IDC_AUTOSTART, BST_CHECKED);
    // The failure opens a message box, so this apply runs inside AnsweringBoxes; the two before it
    // are expected to open none.
    AnsweringBoxes([&] { page.Apply(); });
    EXPECT_EQ(messages, std::vector<std::string>{"添加开机启动失败！"});
    // Setting and box both go back to off, so the page does not claim an entry that was never
    // written.
    EXPECT_EQ(info.m_bAutoStart, 0);
    EXPECT_EQ(page.IsDlgButtonChecked(CDlgSetGeneral::IDC_AUTOSTART),
              static_cast<UINT>(BST_UNCHECKED));
    page.DestroyWindow();
}

// The Exec value passes two layers of the Desktop Entry format: quoting puts a backslash before a
// quote, dollar, backtick or backslash, and string escaping then doubles each backslash. A quote
// thus gets two backslashes before it and a backslash becomes four. A percent sign is doubled,
// since a single one starts a field code. Blanks need only the surrounding quotes.
TEST_F(SettingsDialogTest, AutostartEntryQuotesTheProgramPath)
{
    struct Case
    {
        const char* program;
        const char* exec; // empty: refused
    };
    for (const Case& c : {Case{"/opt/u/UbPelvar", "Exec=\"/opt/u/UbPelvar\"\n"},
                          Case{"/opt/my u/UbPelvar", "Exec=\"/opt/my u/UbPelvar\"\n"},
                          Case{"/o/\"$x`%/U", "Exec=\"/o/\\\\\"\\\\$x\\\\`%%/U\"\n"},
                          Case{"/o/a\\b/U", "Exec=\"/o/a\\\\\\\\b/U\"\n"},
                          Case{"/o/a\nExec=rm/U", ""}, Case{"", ""}})
    {
        // A line break in the path would start a new line in the entry, here a second Exec, so
        // such a path yields an empty entry, as does an empty path.
        const std::string entry = CDlgSetGeneral::BuildAutoStartEntry(c.program);
        if (*c.exec == '\0')
            EXPECT_TRUE(entry.empty()) << c.program;
        else
            EXPECT_NE(entry.find(c.exec), std::string::npos) << entry;
    }
}

// No connection is made in this case, so the click must end in the box instead of a request.
// PreferredServerTest has the connected counterpart.
TEST_F(SettingsDialogTest, GeneralPageUpdateCheckNeedsTheConnection)
{
    CDlgSetGeneral page;
    ASSERT_TRUE(page.Create(CDlgSetGeneral::IDD, &m_frame));
    AnsweringBoxes(
        [&] {
            page.SendMessage(WM_COMMAND, MAKEWPARAM(CDlgSetGeneral::IDC_CHECKUPDATE, BN_CLICKED),
                             0);
        });
    EXPECT_EQ(messages, std::vector<std::string>{"网络状态不佳，请稍后再试。"});
    page.DestroyWindow();
}

// Checks the way from stored code to combo index. 105 and 104 both open as index 1, 103 as 2, 100
// as 3 and 101 as 4. The unknown code 7 opens as no proxy, and with the use flag at 0 even 105
// does.
TEST_F(SettingsDialogTest, NetworkPageOpensOnTheStoredProxy)
{
    CSystemInfo& info = CSystemInfo::GetInstance();
    struct Case
    {
        int bUse, nCode, nIndex;
        bool bCredentials;
    };
    for (const Case& c : {Case{1, 105, 1, true}, Case{1, 104, 1, true}, Case{1, 103, 2, true},
                          Case{1, 100, 3, false}, Case{1, 101, 4, false}, Case{1, 7, 0, false},
                          Case{0, 105, 0, false}})
    {
        // The settings are written before the page is created, because the page fills its controls
        // from them at creation.
        info.m_bUseProxy = c.bUse;
        info.m_nProxyType = c.nCode;
        info.m_nProxyPort = 0;
        CDlgSetLogin page;
        MakeLoginPage(page);
        EXPECT_EQ(page.SendDlgItemMessage(CDlgSetLogin::IDC_PROXY_TYPE, CB_GETCURSEL, 0, 0),
                  c.nIndex)
            << c.nCode;
        // Address and port are enabled for any proxy, but name and password only for indexes 1 and
        // 2, which the bCredentials column spells out.
        const bool bProxy = c.nIndex != 0;
        EXPECT_EQ(page.GetDlgItem(CDlgSetLogin::IDC_PROXY_ADDRESS)->IsWindowEnabled() != 0, bProxy);
        EXPECT_EQ(page.GetDlgItem(CDlgSetLogin::IDC_PROXY_PORT)->IsWindowEnabled() != 0, bProxy);
        EXPECT_EQ(page.GetDlgItem(CDlgSetLogin::IDC_PROXY_NAME)->IsWindowEnabled() != 0,
                  c.bCredentials)
            << c.nCode;
        EXPECT_EQ(page.GetDlgItem(CDlgSetLogin::IDC_PROXY_PASSWORD)->IsWindowEnabled() != 0,
                  c.bCredentials);
        // A stored port of 0 is shown as the digit, not as an empty field.
        EXPECT_EQ(Text(page, CDlgSetLogin::IDC_PROXY_PORT), "0");
        page.DestroyWindow();
    }
}

// The reverse way, from input to stored code. Index 1 gives 105 only when name and password are
// both filled in, otherwise 104; index 2 gives 103 with both and 102 with neither; 3 and 4 give
// 100 and 101 whatever the credentials.
TEST_F(SettingsDialogTest, NetworkPageStoresTheProxyCodeOrRefusesTheInput)
{
    CSystemInfo& info = CSystemInfo::GetInstance();
    struct Case
    {
        int nIndex;
        const char *address, *port, *name, *password;
        int nCode;           // -1: refused
        const char* message; // the refusal's
    };
    // With index 0 the fields are not checked, so the port "x" passes. For a proxy, an address of
    // blanks counts as missing, and the port must be a number from 1 to 65535: letters, 0, -5,
    // 70000 and a number too long for an int all bring the same message.
    const Case cases[] = {
        {1, "10.0.0.1", "8080", "u", "p", 105, ""},
        {1, "10.0.0.1", "8080", "u", "", 104, ""},
        {1, "10.0.0.1", "8080", "", "p", 104, ""},
        {2, "10.0.0.1", "1080", "u", "p", 103, ""},
        {2, "10.0.0.1", "1080", "", "", 102, ""},
        {3, "10.0.0.1", "1080", "u", "p", 100, ""},
        {4, "10.0.0.1", "1080", "", "", 101, ""},
        {0, "", "x", "", "", 0, ""},
        {3, "  ", "1080", "", "", -1, "请输入代理服务器IP地址。"},
        {3, "10.0.0.1", "abc", "", "", -1, "您输入的代理服务器端口不规范，请检查。"},
        {3, "10.0.0.1", "0", "", "", -1, "您输入的代理服务器端口不规范，请检查。"},
        {3, "10.0.0.1", "-5", "", "", -1, "您输入的代理服务器端口不规范，请检查。"},
        {3, "10.0.0.1", "70000", "", "", -1, "您输入的代理服务器端口不规范，请检查。"},
        {3, "10.0.0.1", "99999999999999999999", "", "", -1,
         "您输入的代理服务器端口不规范，请检查。"},
    };
    for (const Case& c : cases)
    {
        info.m_bUseProxy = 0;
        // No accepted row stores -1, so finding it after a refusal proves that the page wrote
        // nothing.
        info.m_nProxyType = -1;
        CDlgSetLogin page;
        MakeLoginPage(page);
        SetProxy(page, c.nIndex, c.address, c.port, c.name, c.password);
        // The record grows through the loop, so it is emptied for each row and the comparison sees
        // only that row's box.
        messages.clear();
        const BOOL bOk = Apply(page);
        if (c.nCode < 0)
        {
            EXPECT_FALSE(bOk) << c.port;
            EXPECT_EQ(messages, std::vector<std::string>{c.message}) << c.port;
            EXPECT_EQ(info.m_nProxyType, -1) << "nothing stored";
            // Only the row with the missing address starts with a blank; in the other refused rows
            // the port is at fault. The focus has to land in the field the message is about.
            const int nFocus =
                *c.address == ' ' ? CDlgSetLogin::IDC_PROXY_ADDRESS : CDlgSetLogin::IDC_PROXY_PORT;
            EXPECT_EQ(::GetFocus(), page.GetDlgItem(nFocus)->GetSafeHwnd()) << c.port;
        }
        else
        {
            EXPECT_TRUE(bOk) << c.nCode;
            EXPECT_TRUE(messages.empty());
            EXPECT_EQ(info.m_nProxyType, c.nCode);
            EXPECT_EQ(info.m_bUseProxy, c.nIndex != 0 ? 1 : 0);
            // Name and password are stored even where the code does not depend on them: the index
            // 3 row with "u" and "p" stores both along with code 100.
            EXPECT_EQ(info.m_strProxyName, c.name);
            EXPECT_EQ(info.m_strProxyPassword, c.password);
        }
        page.DestroyWindow();
    }
}

// IsChanged speaks of the latest Apply alone, comparing what was entered with what was stored just
// before. The steps run in sequence on one page, each starting from the settings the previous one
// left.
TEST_F(SettingsDialogTest, NetworkPageChangedFlag)
{
    CSystemInfo& info = CSystemInfo::GetInstance();
    // Lines: U (user), A, B; [L2LB] names A.
    {
        CDlgSetLogin page;
        MakeLoginPage(page);
        // The user's server U comes first, so A has index 1.
        EXPECT_EQ(page.GetChosenIndex(), 1);
        EXPECT_EQ(Text(page, CDlgSetLogin::IDC_SERVER), "A 127.0.0.1:16801");
        EXPECT_TRUE(Apply(page));
        EXPECT_FALSE(page.IsChanged()) << "the server [L2LB] names";
        // No proxy to SOCKS4, nothing else: a change.
        SetProxy(page, 3, "10.0.0.1", "1080");
        EXPECT_TRUE(Apply(page));
        EXPECT_TRUE(page.IsChanged());
        // The same proxy again: none.
        EXPECT_TRUE(Apply(page));
        EXPECT_FALSE(page.IsChanged());
        // With the proxy in use, another server alone is a change, and it is stored.
        ChooseServer(page, 2);
        EXPECT_TRUE(Apply(page));
        EXPECT_TRUE(page.IsChanged());
        EXPECT_EQ(info.m_strLBAddress, "127.0.0.2");
        EXPECT_EQ(info.m_nLBPort, 80);
        EXPECT_EQ(info.m_nLBProtocol, 0);
        page.DestroyWindow();
    }
    // The settings file has UseProxy and [L2LB] at once.
    EXPECT_EQ(GetPrivateProfileInt("Socket", "UseProxy", -1, GetConfigFilePath()), 1u);
    char szAddress[64] = {};
    GetPrivateProfileString("L2LB", "Address", "", szAddress, sizeof(szAddress),
                            GetConfigFilePath());
    EXPECT_STREQ(szAddress, "127.0.0.2");

    // An [L2LB] server no longer listed: the first line, stored on apply.
    info.m_bUseProxy = 0;
    info.m_nProxyType = 0;
    info.m_strLBAddress = "127.0.0.77";
    CDlgSetLogin page;
    MakeLoginPage(page);
    EXPECT_EQ(page.GetChosenIndex(), 0);
    SetProxy(page, 0, "", "0");
    EXPECT_TRUE(Apply(page));
    // Nothing was chosen by hand and no proxy is set; the changed flag comes from the stored
    // server giving way to the first line.
    EXPECT_TRUE(page.IsChanged());
    EXPECT_EQ(info.m_strLBAddress, "127.0.0.3");
    EXPECT_EQ(info.m_nLBPort, 4000);
    page.DestroyWindow();
}

// The network page edits copies of the servers. The same edit is made twice, once cancelled and
// once confirmed, and the shared list is compared after each; then it is loaded again from the
// files, and finally an addition under an existing name is tried.
TEST_F(SettingsDialogTest, ServerEditsReachTheListOnlyOnOk)
{
    CServerListManager& list = CServerListManager::GetInstance();
    auto Addresses = [&list]
    {
        std::vector<ServerIPAddress*> all;
        list.GetAllServers(all);
        std::vector<std::string> out;
        for (const ServerIPAddress* p : all)
            out.push_back(std::string(p->m_strName) + "=" + std::string(p->m_strAddress) + ":" +
                          std::to_string(p->m_nPort));
        return out;
    };
    // Edit the chosen server and add one, then cancel: the list is as loaded.
    auto Edit = [&](CDlgSetting& dlg, const pelvar::ModalRequest& r) -> INT_PTR
    {
        if (r.id == CDlgHost::IDD)
        {
            // A dialog opened for editing shows the server's name, so an empty name field marks
            // the one opened for adding.
            const bool bNew = ::GetWindowTextLength(::GetDlgItem(r.hwnd, CDlgHost::IDC_NAME)) == 0;
            // A new host starts on the first port, TCP.
            if (bNew)
            {
                EXPECT_EQ(::SendDlgItemMessage(r.hwnd, CDlgHost::IDC_PORT, CB_GETCURSEL, 0, 0), 0);
                EXPECT_EQ(::IsDlgButtonChecked(r.hwnd, CDlgHost::IDC_TCP),
                          static_cast<UINT>(BST_CHECKED));
            }
            ::SetDlgItemText(r.hwnd, CDlgHost::IDC_NAME, bNew ? "N" : "A2");
            ::SetDlgItemText(r.hwnd, CDlgHost::IDC_ADDRESS, bNew ? "127.0.0.5" : "127.0.0.4");
            return IDOK;
        }
        if (r.id != CDlgSetting::IDD)
            return IDCANCEL;
        CDlgSetLogin& page = dlg.GetLoginPage();
        // Editing comes first, while A is still the chosen line. Adding puts N on top and chooses
        // it, so in the other order the edit would hit N.
        page.SendMessage(WM_COMMAND, MAKEWPARAM(CDlgSetLogin::IDC_EDIT_SERVER, BN_CLICKED), 0);
        page.SendMessage(WM_COMMAND, MAKEWPARAM(CDlgSetLogin::IDC_ADD_SERVER, BN_CLICKED), 0);
        EXPECT_EQ(page.GetChosenIndex(), 0);
        // Port 16801 was not entered; it is the first port, which a new host starts with.
        EXPECT_EQ(Text(page, CDlgSetLogin::IDC_SERVER), "N 127.0.0.5:16801");
        return IDCANCEL;
    };
    const std::vector<std::string> loaded = {"U=127.0.0.3:4000", "A=127.0.0.1:16801",
                                             "B=127.0.0.2:80"};
    {
        CDlgSetting dlg;
        EXPECT_EQ(Run(dlg, [&](const pelvar::ModalRequest& r) { return Edit(dlg, r); }), IDCANCEL);
        // Both edits were visible in the page but never reached the list, because the dialog was
        // cancelled.
        EXPECT_EQ(Addresses(), loaded);
    }
    {
        CDlgSetting dlg;
        EXPECT_EQ(Run(dlg,
                      [&](const pelvar::ModalRequest& r)
                      {
                          // Does the same edits but replaces the cancel with OK for the settings
                          // dialog. The host dialogs keep the answer Edit gives.
                          const INT_PTR n = Edit(dlg, r);
                          return r.id == CDlgSetting::IDD ? IDOK : n;
                      }),
                  IDOK);
    }
    const std::vector<std::string> applied = {"N=127.0.0.5:16801", "U=127.0.0.3:4000",
                                              "A2=127.0.0.4:16801", "B=127.0.0.2:80"};
    EXPECT_EQ(Addresses(), applied);
    // The added server was the chosen one, so OK also makes it the stored server.
    EXPECT_EQ(CSystemInfo::GetInstance().m_strLBAddress, "127.0.0.5");
    // Saved: the next load reads each list back (in the reverse order, as every load does).
    list.Load();
    // The user's servers U and N still come before the built-in B and A2; the reversal happens
    // within each group.
    const std::vector<std::string> reloaded = {"U=127.0.0.3:4000", "N=127.0.0.5:16801",
                                               "B=127.0.0.2:80", "A2=127.0.0.4:16801"};
    EXPECT_EQ(Addresses(), reloaded);

    // A host named like a listed one (in another case) updates that entry and adds no line.
    {
        CDlgSetting dlg;
        EXPECT_EQ(Run(dlg,
                      [&](const pelvar::ModalRequest& r) -> INT_PTR
                      {
                          if (r.id == CDlgHost::IDD)
                          {
                              ::SetDlgItemText(r.hwnd, CDlgHost::IDC_NAME, "b");
                              ::SetDlgItemText(r.hwnd, CDlgHost::IDC_ADDRESS, "127.0.0.6");
                              ::SendDlgItemMessage(r.hwnd, CDlgHost::IDC_PORT, CB_SETCURSEL, 2, 0);
                              return IDOK;
                          }
                          CDlgSetLogin& page = dlg.GetLoginPage();
                          page.SendMessage(WM_COMMAND,
                                           MAKEWPARAM(CDlgSetLogin::IDC_ADD_SERVER, BN_CLICKED), 0);
                          // Still four lines: "b" was matched to B, so the addition became an
                          // update.
                          EXPECT_EQ(page.GetServers().size(), 4u);
                          EXPECT_EQ(page.GetChosenIndex(), 0);
                          return IDOK;
                      }),
                  IDOK);
    }
    // B keeps its place and the spelling of its name; address and port are the new ones, 4000
    // being the port at index 2.
    EXPECT_EQ(Addresses(), (std::vector<std::string>{"U=127.0.0.3:4000", "N=127.0.0.5:16801",
                                                     "B=127.0.0.6:4000", "A2=127.0.0.4:16801"}));
}

TEST_F(SettingsDialogTest, HostDialogKeysAndValues)
{
    // Builds the key message and hands it directly to PreTranslateMessage, as no real key comes in
    // during the test. FromHandlePermanent finds only an existing C++ object, and a dialog of
    // another class gives false. The result tells whether the dialog consumed the key.
    auto Enter = [](HWND hDlg, int nId)
    {
        ::SetFocus(::GetDlgItem(hDlg, nId));
        MSG msg{};
        msg.hwnd = ::GetDlgItem(hDlg, nId);
        msg.message = WM_KEYDOWN;
        msg.wParam = VK_RETURN;
        auto* pDlg = dynamic_cast<CDlgHost*>(CWnd::FromHandlePermanent(hDlg));
        return pDlg != nullptr && pDlg->PreTranslateMessage(&msg);
    };
    // Enter in the name goes to the address, Enter there is OK.
    CDlgHost dlg;
    // Values set before DoModal appear in the controls: port 80 as index 1 of the combo, protocol
    // 1 as the HTTP button.
    dlg.m_strName = "name";
    dlg.m_strAddress = "127.0.0.8";
    dlg.m_nPort = 80;
    dlg.m_nProtocol = 1;
    EXPECT_EQ(
        Run(dlg,
            [&](const pelvar::ModalRequest& r) -> INT_PTR
            {
                EXPECT_EQ(::SendDlgItemMessage(r.hwnd, CDlgHost::IDC_PORT, CB_GETCURSEL, 0, 0), 1);
                EXPECT_EQ(::IsDlgButtonChecked(r.hwnd, CDlgHost::IDC_HTTP),
                          static_cast<UINT>(BST_CHECKED));
                EXPECT_TRUE(Enter(r.hwnd, CDlgHost::IDC_NAME));
                EXPECT_EQ(::GetFocus(), ::GetDlgItem(r.hwnd, CDlgHost::IDC_ADDRESS));
                DWORD nStart = 1, nEnd = 0;
                ::SendDlgItemMessage(r.hwnd, CDlgHost::IDC_ADDRESS, EM_GETSEL,
                                     reinterpret_cast<WPARAM>(&nStart),
                                     reinterpret_cast<LPARAM>(&nEnd));
                EXPECT_EQ(nStart, 0u);
                EXPECT_EQ(nEnd, 9u);
                ::ShowWindow(r.hwnd, SW_SHOW);
                Repaint(r.hwnd);
                EXPECT_TRUE(pelvar::SaveWindowPng(
                    r.hwnd, testsupport::ScreenshotPath("settings-host.png")));
                ::SendMessage(r.hwnd, WM_COMMAND, MAKEWPARAM(CDlgHost::IDC_TCP, BN_CLICKED), 0);
                EXPECT_TRUE(Enter(r.hwnd, CDlgHost::IDC_ADDRESS));
                return 0; // ended by the Enter already
            }),
        IDOK);
    EXPECT_EQ(dlg.m_nPort, 80);
    // The click on TCP changed the protocol from 1 to 0, and OK carried it back into the member.
    EXPECT_EQ(dlg.m_nProtocol, 0);
    EXPECT_EQ(dlg.GetBorderColor(),
              ReadThemeColor("Colours", "UserBorder", GetSkinWindowImagePath("blue") + "theme.ini",
                             RGB(1, 2, 3)));

    // An empty address keeps it open; a port of no choice stays as it was.
    CDlgHost empty;
    // 1234 is not among the combo's ports, so nothing is selected there. OK must not overwrite the
    // member from an empty selection, which the check for 1234 at the end confirms.
    empty.m_nPort = 1234;
    EXPECT_EQ(
        Run(empty,
            [&](const pelvar::ModalRequest& r) -> INT_PTR
            {
                EXPECT_EQ(::SendDlgItemMessage(r.hwnd, CDlgHost::IDC_PORT, CB_GETCURSEL, 0, 0),
                          CB_ERR);
                EXPECT_EQ(::SendDlgItemMessage(r.hwnd, CDlgHost::IDC_NAME, EM_GETLIMITTEXT, 0, 0),
                          20);
                // Enter in the address means OK, and with the address empty this brings the
                // message and leaves the dialog open. The box is answered by Run.
                Enter(r.hwnd, CDlgHost::IDC_ADDRESS);
                EXPECT_TRUE(::IsWindow(r.hwnd));
                ::SetDlgItemText(r.hwnd, CDlgHost::IDC_ADDRESS, "h");
                return IDOK;
            }),
        IDOK);
    EXPECT_EQ(messages, std::vector<std::string>{"请填写主机地址！"});
    EXPECT_EQ(empty.m_nPort, 1234);
    EXPECT_EQ(empty.m_strAddress, "h");
}

// Covers the texts and the choice as static functions, without a window or server. State 0 is a
// row without a result yet, 1 an answer and 2 a failure, where the time tells the reason: -2 for
// no connection, -3 for a timeout.
TEST(PreferredServerCells, TextsAndChoice)
{
    auto Row = [](WORD nState, int nElapse, int a = 1, int b = 0)
    {
        SpeedTestResult r;
        r.m_nState = nState;
        r.m_nElapse = nElapse;
        r.m_nCapacity = a;
        r.m_nLoad = b;
        r.m_strServerName = "srv";
        return r;
    };
    struct Case
    {
        SpeedTestResult row;
        const char* time;
        const char* load;
    };
    // The load is load times 100 over capacity, cut to a whole number: 50 of 200 gives 25%, 1 of 3
    // gives 33%. It is not capped, so 9 of 4 gives 225%. A capacity of 0 gives 0% instead of a
    // division by zero. A time of 0 in state 1 is a real result, shown as 0ms.
    const Case cases[] = {
        {Row(1, 35, 200, 50), "35ms", "25%"}, {Row(1, 0, 3, 1), "0ms", "33%"},
        {Row(2, -2), "连接失败", "0%"},       {Row(2, -3), "超时", "0%"},
        {Row(0, -1), "未知", "0%"},           {Row(1, 12, 0, 7), "12ms", "0%"},
        {Row(0, -9), "未知", "0%"},           {Row(1, 5, 4, 9), "5ms", "225%"},
    };
    for (const Case& c : cases)
    {
        // Rows are counted from 1 on screen, so row 4 shows "5".
        EXPECT_EQ(CDlgTestSpeed::FormatCellText(c.row, 4, 0), "5");
        EXPECT_EQ(CDlgTestSpeed::FormatCellText(c.row, 4, 1), "srv");
        EXPECT_EQ(CDlgTestSpeed::FormatCellText(c.row, 4, 2), c.time);
        EXPECT_EQ(CDlgTestSpeed::FormatCellText(c.row, 4, 3), c.load) << c.time;
    }
    // The time alone: ties go to the higher row, a lighter slower server loses, and without an
    // answer there is no choice.
    EXPECT_EQ(CDlgTestSpeed::ChooseFastestRow({Row(2, -2), Row(1, 40, 100, 90), Row(1, 40)}), 1);
    // 20 ms at 99% load beats 50 ms at no load.
    EXPECT_EQ(CDlgTestSpeed::ChooseFastestRow({Row(1, 50, 100, 0), Row(1, 20, 100, 99)}), 1);
    EXPECT_EQ(CDlgTestSpeed::ChooseFastestRow({Row(0, -1), Row(2, -3)}), -1);
    EXPECT_EQ(CDlgTestSpeed::ChooseFastestRow({}), -1);
}

// Fixture for the speed test against a local quote server: one listed server that answers and one
// whose port is closed, so each run has one measured row and one failed row in a known order.
class PreferredServerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        pelvar::EnsureGuiApplication();
        m_skin.Select(PELVAR_PROGRAM_DIR "Skin/", "blue");
        ASSERT_TRUE(m_server.Start());
        testkit::LoginServerConfig config;
        // 50 of 200 is the 25% the load column has to show.
        config.speedCapacity = 200;
        config.speedLoad = 50;
        m_login.SetConfig(config);
        // A port nobody listens on: a server's, after it stopped.
        testkit::QuoteServer closed;
        ASSERT_TRUE(closed.Start());
        // The port is read while the server still runs; stopping it then leaves a port number that
        // refuses connections.
        m_nClosedPort = closed.Port();
        closed.Stop();
        CServerListManager& list = CServerListManager::GetInstance();
        list.Clear();
        // The later addition goes to the front: "live" is row 0 in the dialog and "down" row 1.
        list.AddServer(0, "down", "127.0.0.1", m_nClosedPort, 0);
        list.AddServer(0, "live", "127.0.0.1", m_server.Port(), 0);
        // These pointers belong to the list and are valid only until it is cleared.
        list.GetAllServers(m_servers);
        for (const ServerIPAddress* p : m_servers)
            m_ids.push_back(p->m_nId);
    }
    void TearDown() override
    {
        // The measuring is stopped before the list is cleared, so no test is still running on
        // servers that are being removed.
        CSpeedTestManager::GetInstance().Stop();
        CServerListManager::GetInstance().Clear();
        m_skin.Restore();
    }
    // Runs the dialog until every row is in, then acts.
    INT_PTR RunMeasured(CDlgTestSpeed& dlg, std::function<INT_PTR(HWND)> act)
    {
        pelvar::ScopedModalAnswerer answerer(
            [&](const pelvar::ModalRequest& r, INT_PTR& result)
            {
                // A reference, so the condition below sees the dialog's rows change while events
                // are pumped.
                const auto& rows = dlg.GetRows();
                // Done means that no row is left in state 0 and the manager has stopped. After 15
                // seconds this is recorded as a failure, but act still runs, so the dialog is
                // always ended.
                EXPECT_TRUE(pelvar::PumpUntil(
                    [&]
                    {
                        return std::none_of(rows.begin(), rows.end(),
                                            [](const SpeedTestResult& row)
                                            { return row.m_nState == 0; }) &&
                               !CSpeedTestManager::GetInstance().IsRunning();
                    },
                    15000));
                result = act(r.hwnd);
                return true;
            });
        return dlg.DoModal();
    }

    testsupport::ProgramSkin m_skin;
    testkit::QuoteServer m_server;
    // Built on m_server, so it must be declared after it; members are destroyed in reverse order,
    // which takes the login service away first.
    testkit::LoginService m_login{m_server};
    uint16_t m_nClosedPort = 0;
    std::vector<ServerIPAddress*> m_servers;
    std::vector<int> m_ids;
};

// Sets no servers on the dialog, so its rows come from the shared server list. One modal run
// covers the first measurement, a retest and the confirmation.
TEST_F(PreferredServerTest, MeasuresEveryServerAndConfirmsTheFastest)
{
    CDlgTestSpeed dlg;
    EXPECT_EQ(
        RunMeasured(
            dlg,
            [&](HWND hWnd) -> INT_PTR
            {
                EXPECT_EQ(dlg.GetCellText(0, 1), "live");
                // The measured time varies from run to run, so only its unit is checked.
                EXPECT_NE(dlg.GetCellText(0, 2).Find("ms"), -1);
                EXPECT_EQ(dlg.GetCellText(0, 3), "25%");
                EXPECT_EQ(dlg.GetCellText(1, 2), "连接失败");
                EXPECT_EQ(dlg.GetCellText(1, 0), "2");
                ::ShowWindow(hWnd, SW_SHOW);
                Repaint(hWnd);
                EXPECT_TRUE(pelvar::SaveWindowPng(
                    hWnd, testsupport::ScreenshotPath("settings-preferred.png")));
                // Retest (data 3): every row back to unknown while it runs.
                ::SendMessage(hWnd, CDlgTestSpeed::WM_BUTTON, 0, CDlgTestSpeed::BUTTON_RETEST);
                EXPECT_EQ(dlg.GetCellText(0, 2), "未知");
                EXPECT_EQ(dlg.GetCellText(1, 2), "未知");
                EXPECT_TRUE(CSpeedTestManager::GetInstance().IsRunning());
                // Waits for the rows only, so the confirmation finds both of them finished.
                EXPECT_TRUE(pelvar::PumpUntil(
                    [&]
                    { return dlg.GetRows()[1].m_nState != 0 && dlg.GetRows()[0].m_nState != 0; },
                    15000));
                // Confirm (the layout's button data 4).
                ::SendMessage(hWnd, CDlgTestSpeed::WM_BUTTON, 0, CDlgTestSpeed::BUTTON_CONFIRM);
                // The confirm button has already ended the dialog with IDOK; this value does not
                // replace it.
                return 0;
            }),
        IDOK);
    // Row 0 is the only one with an answer and so the fastest.
    EXPECT_EQ(dlg.GetChosenIndex(), 0);
    // The servers keep their ids, so the list still finds each by its own.
    for (size_t i = 0; i < m_servers.size(); ++i)
    {
        EXPECT_EQ(m_servers[i]->m_nId, m_ids[i]);
        EXPECT_EQ(CServerListManager::GetInstance().FindServer(m_ids[i]), m_servers[i]);
    }
    // The manager outlives the dialog, so a listener left behind would later be called on a
    // destroyed object.
    EXPECT_FALSE(CSpeedTestManager::GetInstance().HasListener(&dlg));
}

TEST_F(PreferredServerTest, DoubleClickReturnsItsRowAndNoServersGiveNone)
{
    CDlgTestSpeed dlg;
    dlg.SetServers(m_servers);
    EXPECT_EQ(
        RunMeasured(dlg,
                    [&](HWND hWnd) -> INT_PTR
                    {
                        const RECT rc = dlg.GetGrid().GetRowRect(1);
                        // The mouse messages go to the dialog's own window, with the centre of row
                        // 1 as the position.
                        const LPARAM lParam =
                            MAKELPARAM((rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2);
                        ::SendMessage(hWnd, WM_LBUTTONDOWN, MK_LBUTTON, lParam);
                        ::SendMessage(hWnd, WM_LBUTTONUP, 0, lParam);
                        EXPECT_EQ(dlg.GetGrid().GetCurSel(), 1);
                        ::ShowWindow(hWnd, SW_SHOW);
                        Repaint(hWnd);
                        EXPECT_TRUE(pelvar::SaveWindowPng(
                            hWnd, testsupport::ScreenshotPath("settings-preferred-selected.png")));
                        ::SendMessage(hWnd, WM_LBUTTONDBLCLK, MK_LBUTTON, lParam);
                        return 0;
                    }),
        IDOK);
    // Row 1 is "down", which failed its test. A double click takes the row as it is, while the
    // confirm button chooses the fastest.
    EXPECT_EQ(dlg.GetChosenIndex(), 1);

    CDlgTestSpeed none;
    none.SetServers({});
    pelvar::ScopedModalAnswerer answerer(
        [&](const pelvar::ModalRequest& r, INT_PTR& result)
        {
            pelvar::ProcessPendingEvents();
            // An empty server list set by the caller stays empty and is not filled from the shared
            // list, which has two servers here.
            EXPECT_EQ(none.GetGrid().m_nRowCount, 0);
            ::SendMessage(r.hwnd, CDlgTestSpeed::WM_BUTTON, 0, CDlgTestSpeed::BUTTON_CONFIRM);
            result = 0;
            return true;
        });
    EXPECT_EQ(none.DoModal(), IDOK);
    // Confirming without servers still returns IDOK, so a caller has to check the index for -1
    // before using it.
    EXPECT_EQ(none.GetChosenIndex(), -1);
}

// Follows a manual update check from the button over the connection to the login service and back
// to the main window, which must get its message even when there is nothing newer to install.
TEST_F(PreferredServerTest, ManualUpdateCheckIsAnsweredEvenWithoutANewerBuild)
{
    // Starts from the running configuration, so only the build number differs from what SetUp set.
    testkit::LoginServerConfig config = m_login.Config();
    config.newestBuild = 7;
    m_login.SetConfig(config);
    // This fixture has no main window of its own, so the case supplies a recorder and removes it
    // at the end.
    CFrameRecorder frame;
    ASSERT_TRUE(frame.CreateEx(0, AfxRegisterWndClass(0), "frame", WS_POPUP, CRect(0, 0, 10, 10),
                               nullptr, 0));
    SetMainFrameHwnd(frame.GetSafeHwnd());
    INetwork* pNetwork = INetwork::CreateNetwork(1);
    ASSERT_NE(pNetwork, nullptr);
    pNetwork->Connect("127.0.0.1", m_server.Port(), 0);
    // Connecting finishes in the background. The page must not be clicked before that, or it would
    // show the box about the poor network.
    EXPECT_TRUE(pelvar::PumpUntil([&] { return pNetwork->GetState() == WQC_STATE_CONNECTED; }));
    {
        CDlgSetGeneral page;
        ASSERT_TRUE(page.Create(CDlgSetGeneral::IDD, &frame));
        page.SendMessage(WM_COMMAND, MAKEWPARAM(CDlgSetGeneral::IDC_CHECKUPDATE, BN_CLICKED), 0);
        // The page is kept alive until the answer has arrived at the main window, and only then
        // destroyed.
        EXPECT_TRUE(pelvar::PumpUntil([&] { return !frame.Of(WM_UPDATE_CHECK).empty(); }));
        page.DestroyWindow();
    }
    const std::vector<testsupport::Message> checks = frame.Of(WM_UPDATE_CHECK);
    // Stops here if nothing came, since the next line reads the first element.
    ASSERT_FALSE(checks.empty());
    // The message carries the server's newest build number in lParam.
    EXPECT_EQ(checks[0].lParam, 7);
    // The connection is closed and released before the main window handle is cleared and the
    // recorder destroyed, so no late answer looks for a window that is gone.
    pNetwork->Close();
    INetwork::ReleaseNetwork(&pNetwork);
    SetMainFrameHwnd(nullptr);
    frame.DestroyWindow();
}

} // namespace settingsdialogtest
