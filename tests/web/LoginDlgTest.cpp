// The login frame and its web login page against the test kit's login pages: logging in reads
// the result from the partner host's page, guest logins, the system close, the frame's pictures,
// a login page that cannot be reached or answers 404, and the rules of the page events on their
// own.
#include "WebTestSupport.h"

#include "core/base/User.h"
#include "platform/win/user/GuiApplication.h"
#include "platform/win/user/GuiTesting.h"
#include "platform/win/gdi/Image.h"
#include "platform/win/user/Resource.h"
#include "shell/login/LoginDlg.h"
#include "shell/login/LoginIdentity.h"
#include "platform/wqframe/ResourceManager.h"
#include "tests/support/ProgramSkin.h"
#include "tests/support/TestSupport.h"
#include "ui/dialogs/DialogExt.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

namespace
{

// The frame with its endings recorded (it runs modeless here so that the test can act on it).
class CLoginProbe : public CLoginDlg
{
public:
    void OnOK() override
    {
        ++oks;
        CLoginDlg::OnOK();
    }
    void OnCancel() override
    {
        ++cancels;
        CLoginDlg::OnCancel();
    }
    void OpenNetworkSettings() override { ++settings; }
    const CImage& Background() const { return m_imgBack; }
    const CImage& CloseImage() const { return m_imgClose; }
    int oks = 0;
    int cancels = 0;
    int settings = 0;
};

class LoginDlgTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        webtest::SetLoginHosts(webtest::World().site.BaseUrl(),
                               "http://localhost:" + std::to_string(webtest::World().site.Port()));
        CUser::GetInstance().SetUser("before", "before-token", "Before");
    }
    void TearDown() override { Close(); }

    // Makes a new frame (modeless) and waits for the first document of its page.
    void Open()
    {
        Create();
        ASSERT_TRUE(webtest::WaitFor([&] { return Web().GetDocumentCount() >= 1; }));
    }
    void Create()
    {
        Close();
        m_frame = std::make_unique<CLoginProbe>();
        ASSERT_TRUE(m_frame->Create(CLoginDlg::IDD));
        // Shown as DoModal would show it.
        m_frame->ShowWindow(SW_SHOW);
    }
    void Close()
    {
        if (m_frame && m_frame->GetSafeHwnd())
            m_frame->DestroyWindow();
        m_frame.reset();
    }
    CLoginProbe& Frame() { return *m_frame; }
    CWebDlgLogin& Web() { return m_frame->GetWebDialog(); }
    std::string RunScript(const char* script) { return webtest::RunScript(Web(), script); }
    // Loads an address in the page and waits for its document.
    void LoadPage(const std::string& url)
    {
        const int n = Web().GetDocumentCount();
        Web().Navigate(url.c_str());
        ASSERT_TRUE(webtest::WaitFor([&] { return Web().GetDocumentCount() > n; }));
        // Posted endings are handled before the test looks.
        pelvar::ProcessPendingEvents();
    }
    // The frame as a person sees it: its own picture with the page's picture where the page
    // sits (the page is drawn by the web engine, not into the frame's picture).
    void SaveComposedShot(const char* pszName)
    {
        // One script round trip, so that the page has painted what it holds.
        RunScript("document.body ? String(document.body.offsetHeight) : ''");
        const std::string frameShot =
            testsupport::ScreenshotPath((std::string(pszName) + "-frame.png").c_str());
        const std::string pageShot =
            testsupport::ScreenshotPath((std::string(pszName) + "-page.png").c_str());
        ASSERT_TRUE(pelvar::SaveWindowPng(Frame().GetSafeHwnd(), frameShot));
        ASSERT_TRUE(Web().SavePageShot(pageShot.c_str()));
        CImage frameImage, pageImage;
        ASSERT_TRUE(SUCCEEDED(frameImage.Load(frameShot.c_str())));
        ASSERT_TRUE(SUCCEEDED(pageImage.Load(pageShot.c_str())));
        CRect rcPage;
        Web().GetWindowRect(&rcPage);
        Frame().ScreenToClient(&rcPage);
        pageImage.Draw(frameImage.GetDC(), rcPage.left, rcPage.top);
        frameImage.ReleaseDC();
        EXPECT_TRUE(SUCCEEDED(frameImage.Save(
            testsupport::ScreenshotPath((std::string(pszName) + ".png").c_str()).c_str())));
    }
    std::string Partner() const
    {
        return "http://localhost:" + std::to_string(webtest::World().site.Port());
    }

    std::unique_ptr<CLoginProbe> m_frame;
};

TEST_F(LoginDlgTest, LoggingInOnThePageMakesThatUserCurrent)
{
    Open();
    EXPECT_EQ(std::string(Web().GetCurrentUrl())
                  .rfind(webtest::World().site.BaseUrl() +
                             "/stock/sother/tarnelXLogin2.htm?version=1&mac=",
                         0),
              0u)
        << Web().GetCurrentUrl();
    // The server received "mac" as a parameter of its own.
    bool sawMac = false;
    for (const testkit::HttpRequestInfo& r : webtest::World().site.Requests())
        if (r.path == "/stock/sother/tarnelXLogin2.htm")
        {
            ASSERT_TRUE(r.params.count("mac")) << r.query;
            EXPECT_EQ(r.params.at("mac"), std::string(LoginAdapterAddress()));
            EXPECT_EQ(r.params.at("version"), "1");
            sawMac = true;
        }
    EXPECT_TRUE(sawMac);

    SaveComposedShot("LoginFrame");

    RunScript("document.getElementById('user').value = 'alice';"
              "document.getElementById('nick').value = '\\u5f20\\u4e09~x';"
              "document.getElementById('login').click(); 'ok'");
    ASSERT_TRUE(webtest::WaitFor([&] { return Frame().oks == 1; }));
    const CUser& user = CUser::GetInstance();
    EXPECT_EQ(std::string(user.GetUserName()), "alice");
    EXPECT_EQ(std::string(user.GetToken()), testkit::LoginTokenFor("alice"));
    // The nickname came as "\u" escapes; "~" inside it ends the piece.
    EXPECT_EQ(std::string(user.GetNickName()), "张三");
    EXPECT_EQ(Frame().cancels, 0);
}

TEST_F(LoginDlgTest, OnlyPartnerPagesOtherThanTheUserInformationAddressAreRead)
{
    Open();
    // The exact user-information address holds a result but is not read.
    LoadPage(Partner() + "/Quonk/?_c=user&_a=getUserInfo&version=1");
    // The same page on the login host is another host.
    LoadPage(webtest::World().site.BaseUrl() + "/Quonk/?_c=user&_a=loginDone&user=bob&nick=Bob");
    // A partner page without a result leaves the frame open.
    LoadPage(Partner() + "/Quonk/?_c=user&_a=none");
    EXPECT_EQ(Frame().oks, 0);
    EXPECT_EQ(std::string(CUser::GetInstance().GetUserName()), "before");

    LoadPage(Partner() + "/Quonk/?_c=user&_a=loginDone&user=carol");
    ASSERT_TRUE(webtest::WaitFor([&] { return Frame().oks == 1; }));
    // No nickname: the user name stands in.
    EXPECT_EQ(std::string(CUser::GetInstance().GetNickName()), "carol");
}

TEST_F(LoginDlgTest, GuestLoginsAndTheSystemClose)
{
    struct Case
    {
        const char* name;
        void (*act)(CLoginProbe& frame);
        bool guest;
    };
    const Case cases[] = {
        {"close button",
         [](CLoginProbe& f)
         { f.SendMessage(WM_COMMAND, MAKEWPARAM(CLoginDlg::IDC_LOGIN_CLOSE, BN_CLICKED), 0); },
         true},
        {"guest button",
         [](CLoginProbe& f)
         { f.SendMessage(WM_COMMAND, MAKEWPARAM(CLoginDlg::IDC_LOGIN_GUEST, BN_CLICKED), 0); },
         true},
        {"Esc in the page", [](CLoginProbe& f) { f.GetWebDialog().SimulatePageKey(VK_ESCAPE); },
         true},
        {"Esc in the frame",
         [](CLoginProbe& f)
         {
             f.SetFocus();
             pelvar::SimulateKey(VK_ESCAPE, true);
             pelvar::SimulateKey(VK_ESCAPE, false);
         },
         true},
        {"the page's cancel",
         [](CLoginProbe& f)
         {
             f.GetWebDialog().RunScriptForTest("document.getElementById('ButtonCancel').click()",
                                               nullptr, nullptr);
         },
         true},
        {"Alt+F4", [](CLoginProbe& f) { f.SendMessage(WM_SYSCOMMAND, SC_CLOSE, 0); }, false},
        // Enter in the page ends nothing; the Esc after it does.
        {"Enter, then Esc in the page",
         [](CLoginProbe& f)
         {
             f.GetWebDialog().SimulatePageKey(VK_RETURN);
             f.GetWebDialog().SimulatePageKey(VK_ESCAPE);
         },
         true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CUser::GetInstance().SetUser("before", "before-token", "Before");
        Open();
        c.act(Frame());
        ASSERT_TRUE(webtest::WaitFor([&] { return Frame().cancels == 1; }));
        EXPECT_EQ(Frame().oks, 0);
        const CUser& user = CUser::GetInstance();
        if (c.guest)
        {
            EXPECT_EQ(std::string(user.GetUserName()), std::string(LoginGuestUserId()));
            EXPECT_TRUE(user.GetToken().IsEmpty());
        }
        else
        {
            EXPECT_EQ(std::string(user.GetUserName()), "before");
            EXPECT_EQ(std::string(user.GetToken()), "before-token");
        }
        Close();
    }
}

TEST_F(LoginDlgTest, FrameLayoutAndItsKeys)
{
    Open();
    // The background is 420 by 364: the frame one pixel larger, the page below the caption band.
    CRect rcWindow;
    Frame().GetWindowRect(&rcWindow);
    EXPECT_EQ(rcWindow.Width(), 421);
    EXPECT_EQ(rcWindow.Height(), 365);
    EXPECT_EQ(Frame().GetSettingsLinkRect(), CRect(20, 332, 60, 350));
    EXPECT_EQ(Frame().GetRetryLinkRect(), CRect(70, 332, 130, 350));
    CRect rcClose;
    Frame().GetDlgItem(CLoginDlg::IDC_LOGIN_CLOSE)->GetWindowRect(&rcClose);
    Frame().ScreenToClient(&rcClose);
    EXPECT_EQ(rcClose, CRect(381, 2, 415, 20));
    CRect rcPage, rcClient;
    Web().GetWindowRect(&rcPage);
    Frame().ScreenToClient(&rcPage);
    Frame().GetClientRect(&rcClient);
    EXPECT_EQ(rcPage, CRect(1, 73, 1 + rcClient.Width() - 3, 73 + 254));
    // The top 95 pixels drag the frame.
    CPoint pt(200, 94);
    Frame().ClientToScreen(&pt);
    EXPECT_EQ(Frame().SendMessage(WM_NCHITTEST, 0, MAKELPARAM(pt.x, pt.y)), HTCAPTION);
    pt = CPoint(200, 340);
    Frame().ClientToScreen(&pt);
    EXPECT_NE(Frame().SendMessage(WM_NCHITTEST, 0, MAKELPARAM(pt.x, pt.y)), HTCAPTION);

    // Alt alone is swallowed; Enter from the page is, Enter elsewhere is not.
    MSG alt{Frame().GetSafeHwnd(), WM_SYSKEYDOWN, VK_MENU, 0, 0, {}};
    EXPECT_TRUE(Frame().PreTranslateMessage(&alt));
    alt.message = WM_SYSKEYUP;
    EXPECT_TRUE(Frame().PreTranslateMessage(&alt));
    MSG enter{Web().GetSafeHwnd(), WM_KEYDOWN, VK_RETURN, 0, 0, {}};
    EXPECT_TRUE(Frame().PreTranslateMessage(&enter));
    EXPECT_EQ(Frame().oks, 0);
    EXPECT_EQ(Frame().cancels, 0);
}

TEST_F(LoginDlgTest, ThePicturesAreDecodedInMemoryWithoutTouchingTheSharedTemporaryFolder)
{
    // Links planted in the shared temporary folder under names this process could be guessed
    // to use, each pointing at a file of the user's: nothing may be written through them.
    testsupport::TempDir home;
    std::vector<std::pair<std::filesystem::path, std::filesystem::path>> planted; // link, file
    for (const int nId : {333, 335})
    {
        const std::filesystem::path own = home.path() / ("own-" + std::to_string(nId));
        testsupport::WriteFileBytes(own, "the user's own file");
        const std::filesystem::path link =
            std::filesystem::temp_directory_path() /
            ("pelvar-login-" + std::to_string(::getpid()) + "-" + std::to_string(nId) + ".png");
        std::error_code ec;
        std::filesystem::remove(link, ec);
        std::filesystem::create_symlink(own, link, ec);
        ASSERT_FALSE(ec) << link;
        planted.emplace_back(link, own);
    }
    Open();
    for (const auto& [link, own] : planted)
    {
        EXPECT_TRUE(testsupport::ReadFileBytes(own) == "the user's own file")
            << own << " was written through the link";
        std::error_code ec;
        EXPECT_TRUE(std::filesystem::is_symlink(std::filesystem::symlink_status(link, ec))) << link;
        std::filesystem::remove(link, ec);
    }

    // The pictures are the resources, whole.
    for (const auto& [nId, pImage] :
         {std::pair<UINT, const CImage*>{333, &Frame().Background()}, {335, &Frame().CloseImage()}})
    {
        std::string bytes;
        ASSERT_TRUE(pelvar::FindResourceBytes("PNG", MAKEINTRESOURCE(nId), bytes));
        CImage expected;
        ASSERT_TRUE(SUCCEEDED(expected.LoadFromMemory(bytes.data(), bytes.size())));
        ASSERT_FALSE(pImage->IsNull()) << nId;
        EXPECT_EQ(pImage->GetWidth(), expected.GetWidth()) << nId;
        EXPECT_EQ(pImage->GetHeight(), expected.GetHeight()) << nId;
    }
}

// The frame wears the skin the user chose, and a skin chosen while it is open (its settings
// link) reaches it: under black and white its background is the skin's picture, not the blue
// resource; under blue the skin's picture is the resource's.
TEST_F(LoginDlgTest, TheFrameWearsTheCurrentSkin)
{
    std::string bytes;
    ASSERT_TRUE(pelvar::FindResourceBytes("PNG", MAKEINTRESOURCE(333), bytes));
    CImage blue;
    ASSERT_TRUE(SUCCEEDED(blue.LoadFromMemory(bytes.data(), bytes.size())));
    // In the caption band above the page, and beside the links below it.
    const POINT points[] = {{300, 50}, {300, 345}};
    const auto framePixel = [this](POINT pt)
    {
        Frame().Invalidate(FALSE);
        Frame().UpdateWindow();
        pelvar::ProcessPendingEvents();
        return pelvar::GetWindowPixel(Frame().GetSafeHwnd(), pt.x, pt.y);
    };
    const auto skinPixel = [](POINT pt)
    {
        CImage* pImage = CResourceManager::getInstance()->GetAppImage("login_background");
        return pImage && !pImage->IsNull() ? pImage->GetPixel(pt.x, pt.y) : CLR_INVALID;
    };

    testsupport::ProgramSkin skin(PELVAR_PROGRAM_DIR "Skin/", "black");
    Create();
    for (const char* pszTemplate : {"black", "white", "blue"})
    {
        skin.Select(PELVAR_PROGRAM_DIR "Skin/", pszTemplate);
        Frame().SendMessage(WM_SKINCHANGED, 0, 0);
        for (const POINT& pt : points)
        {
            const COLORREF clrSkin = skinPixel(pt);
            ASSERT_NE(clrSkin, CLR_INVALID) << pszTemplate;
            EXPECT_EQ(framePixel(pt), clrSkin) << pszTemplate << " at " << pt.x << "," << pt.y;
            if (std::string(pszTemplate) == "blue")
                EXPECT_EQ(clrSkin, blue.GetPixel(pt.x, pt.y)) << pt.x << "," << pt.y;
            else
                EXPECT_NE(clrSkin, blue.GetPixel(pt.x, pt.y)) << pszTemplate;
        }
    }
    // A frame made under a skin takes it from the start.
    skin.Select(PELVAR_PROGRAM_DIR "Skin/", "white");
    Create();
    EXPECT_EQ(framePixel(points[0]), skinPixel(points[0]));
}

TEST_F(LoginDlgTest, UnreachableLoginPageShowsTheErrorPageAndTheRetryLink)
{
    webtest::SetLoginHosts(webtest::World().refusing.BaseUrl(), Partner());
    Create();
    ASSERT_TRUE(
        webtest::WaitFor([&] { return Frame().IsRetryShown() && Web().GetDocumentCount() >= 1; }));
    EXPECT_NE(std::string(Web().GetCurrentUrl()).find("/NetErr/tc.html"), std::string::npos)
        << Web().GetCurrentUrl();
    SaveComposedShot("LoginFrameRetry");

    // The retry link hides itself and loads the login page again, which fails again.
    const int errors = Web().GetNavigateErrorCount();
    const CRect rc = Frame().GetRetryLinkRect();
    Frame().SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(rc.CenterPoint().x, rc.CenterPoint().y));
    EXPECT_FALSE(Frame().IsRetryShown());
    ASSERT_TRUE(webtest::WaitFor(
        [&] { return Web().GetNavigateErrorCount() > errors && Frame().IsRetryShown(); }));

    // The settings link opens the settings.
    const CRect rcSet = Frame().GetSettingsLinkRect();
    Frame().SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(rcSet.CenterPoint().x, rcSet.CenterPoint().y));
    EXPECT_EQ(Frame().settings, 1);
}

TEST_F(LoginDlgTest, HttpErrorShowsTheSitesPageWithoutRetryLink)
{
    webtest::SetLoginHosts(webtest::World().resting.BaseUrl(), Partner());
    Open();
    EXPECT_NE(RunScript("document.getElementById('siteError') ? 'site' : 'other'"), "other");
    pelvar::ProcessPendingEvents();
    EXPECT_FALSE(Frame().IsRetryShown());
    EXPECT_EQ(std::string(Web().GetCurrentUrl()).find("/NetErr/"), std::string::npos);
}

TEST_F(LoginDlgTest, NoWebViewMakesTheFrameFail)
{
    const char* old = std::getenv("QTWEBENGINEPROCESS_PATH");
    const std::string saved = old ? old : "";
    setenv("QTWEBENGINEPROCESS_PATH", "/nonexistent/QtWebEngineProcess", 1);
    CLoginDlg dlg;
    const INT_PTR result = dlg.DoModal();
    if (old)
        setenv("QTWEBENGINEPROCESS_PATH", saved.c_str(), 1);
    else
        unsetenv("QTWEBENGINEPROCESS_PATH");
    EXPECT_LT(result, 0);
    EXPECT_EQ(std::string(CUser::GetInstance().GetUserName()), "before");
}

// ---- the rules of the page events ----

TEST(WebDlgLoginRules, LoginResultIsReadFromTheFirstElement)
{
    struct Case
    {
        const char* html;
        bool ok;
        const char* user;
        const char* token;
        const char* nick;
    };
    const Case cases[] = {
        {"<div>result='u~t~n'</div>", true, "u", "t", "n"},
        {"var result=\"u~t~n'", true, "u", "t", "n"},            // any two characters after it
        {"result='u~~~t~~n'", true, "u", "t", "n"},              // runs of "~" are one
        {"result='u~t'", true, "u", "t", "u"},                   // no nickname: the user name
        {"result='u~t~\\u5f20\\u4e09'", true, "u", "t", "张三"}, // "\u" escapes decoded
        {"result='u~t~n~more'", true, "u", "t", "n"},
        {"<p>no answer</p>", false, "", "", ""},
        {"result='u~t~n", false, "", "", ""}, // no closing quote
        {"result=''", false, "", "", ""},     // no user name
        {"result", false, "", "", ""},
    };
    for (const Case& c : cases)
    {
        CString user, token, nick;
        EXPECT_EQ(CWebDlgLogin::ParseLoginResult(c.html, user, token, nick), c.ok ? TRUE : FALSE)
            << c.html;
        if (!c.ok)
            continue;
        EXPECT_EQ(std::string(user), c.user) << c.html;
        EXPECT_EQ(std::string(token), c.token) << c.html;
        EXPECT_EQ(std::string(nick), c.nick) << c.html;
    }
}

TEST(WebDlgLoginRules, ResultPagesAreOnTheUserInformationHostOnly)
{
    const CString info = "https://stock.example.cn/Quonk/?_c=user&_a=getUserInfo&version=1";
    struct Case
    {
        const char* url;
        bool read;
    };
    const Case cases[] = {
        {"https://stock.example.cn/Quonk/?_c=user&_a=loginDone", true},
        {"https://stock.example.cn/", true},
        {"https://stock.example.cn", true},
        {"https://STOCK.example.cn/x", true},
        {"https://stock.example.cn/Quonk/?_c=user&_a=getUserInfo&version=1", false},
        {"https://stock.example.cn/Quonk/?_c=user&_a=getUserInfo&version=1&x=2", false},
        {"https://stock.example.cn.elsewhere.net/Quonk/", false},
        {"https://stock.example.cn:8443/Quonk/", false},
        {"http://stock.example.cn/Quonk/", false},
        {"https://passport.example.cn/Quonk/", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CWebDlgLogin::IsResultPage(c.url, info), c.read ? TRUE : FALSE) << c.url;
}

TEST(WebDlgLoginRules, OnlyConnectionFailuresOfTheLoginPageShowTheErrorPage)
{
    const CString login = "https://passport.example.cn/stock/sother/tarnelXLogin2.htm?version=1";
    const CString page = login + "&mac=0011223344AA";
    struct Case
    {
        const char* url;
        DWORD status;
        bool unreachable;
    };
    const Case cases[] = {
        {page, 0x800C0002u, true},
        {page, 0x800C0004u, true},
        {page, 0x800C0500u, true},
        {page, 0x800C0008u, false}, // a broken download
        {page, 0x800C0501u, false},
        {page, 0x800C0001u, false},
        {page, 404u, false},
        {page, 500u, false},
        {"https://passport.example.cn/stock/sother/tarnelXLogin2.htm", 0x800C0004u, false},
        {"https://stock.example.cn/Quonk/", 0x800C0004u, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CWebDlgLogin::IsLoginPageUnreachable(c.url, static_cast<LONG>(c.status), login),
                  c.unreachable ? TRUE : FALSE)
            << c.url << " " << std::hex << c.status;
}

TEST(WebDlgLoginRules, MacIsAParameterOfItsOwn)
{
    EXPECT_EQ(std::string(CWebDlgLogin::BuildPageAddress("https://h/p.htm?version=1", "00AA")),
              "https://h/p.htm?version=1&mac=00AA");
    EXPECT_EQ(std::string(CWebDlgLogin::BuildPageAddress("https://h/p.htm", "")),
              "https://h/p.htm?mac=");
}

TEST(WebDlgLoginRules, GuestIdIsXAndTheAdapterAddress)
{
    const std::string mac = static_cast<LPCTSTR>(LoginAdapterAddress());
    EXPECT_TRUE(mac.empty() || mac.size() == 12u) << mac;
    for (char c : mac)
        EXPECT_TRUE((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')) << mac;
    EXPECT_EQ(std::string(LoginGuestUserId()), "X_" + mac);
}

} // namespace
