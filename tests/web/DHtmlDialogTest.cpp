// CDHtmlDialog on the web engine: window.external answering page script at once, only for
// trusted origins; DHTML click events; navigation errors and document completion; program
// files with a query; Esc and Enter from the page.
#include "WebTestSupport.h"

#include "platform/web/DHtmlDialog.h"
#include "platform/win/user/DialogTemplate.h"
#include "platform/win/user/GuiApplication.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace
{

constexpr UINT kDhtmlTestTemplate = 39001;

struct DhtmlNavError
{
    std::string url;
    LONG status;
};

class CDhtmlTestDlg : public CDHtmlDialog
{
public:
    CDhtmlTestDlg() : CDHtmlDialog(kDhtmlTestTemplate)
    {
        EnableAutomation();
        SetExternalDispatch(GetIDispatch(FALSE));
    }

    void OnDocumentComplete(LPDISPATCH, LPCTSTR szUrl) override
    {
        completed.push_back(szUrl);
        CString html;
        if (SUCCEEDED(GetFirstElementInnerHtml(html)))
            lastHtml = static_cast<LPCTSTR>(html);
    }
    void OnNavigateError(LPDISPATCH, LPCTSTR szUrl, LPCTSTR, LONG nStatusCode, BOOL*) override
    {
        errors.push_back({szUrl, nStatusCode});
    }
    void OnOK() override { ++oks; }
    void OnCancel() override { ++cancels; }

    long Twice(long n) { return 2 * n; }
    CString Greet(LPCTSTR pszName) { return CString("你好 ") + pszName; }
    double Half(long n) { return n / 2.0; }
    void Nothing() { ++nothingCalls; }

    HRESULT OnGo(IHTMLElement* pElement)
    {
        clicked.push_back(static_cast<LPCTSTR>(pElement->m_strId));
        return S_OK;
    }

    std::vector<std::string> completed;
    std::vector<DhtmlNavError> errors;
    std::vector<std::string> clicked;
    std::string lastHtml;
    int oks = 0;
    int cancels = 0;
    int nothingCalls = 0;

    DECLARE_DISPATCH_MAP()
    DECLARE_DHTML_EVENT_MAP()
};

BEGIN_DISPATCH_MAP(CDhtmlTestDlg, CDHtmlDialog)
DISP_FUNCTION(CDhtmlTestDlg, "Twice", Twice, VT_I4, VTS_I4)
DISP_FUNCTION(CDhtmlTestDlg, "Greet", Greet, VT_BSTR, VTS_BSTR)
DISP_FUNCTION(CDhtmlTestDlg, "Half", Half, VT_R8, VTS_I4)
DISP_FUNCTION(CDhtmlTestDlg, "Nothing", Nothing, VT_EMPTY, VTS_NONE)
END_DISPATCH_MAP()

BEGIN_DHTML_EVENT_MAP(CDhtmlTestDlg)
DHTML_EVENT_ONCLICK("ButtonGo", OnGo)
END_DHTML_EVENT_MAP()

class DHtmlDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        pelvar::DialogTemplate t;
        t.style = WS_POPUP | WS_VISIBLE;
        t.cx = 200;
        t.cy = 150;
        pelvar::RegisterDialogTemplate(kDhtmlTestTemplate, t);
        CDHtmlDialog::AddTrustedOrigin(webtest::World().site.BaseUrl().c_str());
        ASSERT_TRUE(dlg.Create(kDhtmlTestTemplate));
    }
    void TearDown() override { dlg.DestroyWindow(); }

    // Loads an address and waits for its document (or its error, for a failed load).
    bool Load(const std::string& url)
    {
        const size_t done = dlg.completed.size();
        const size_t failed = dlg.errors.size();
        dlg.Navigate(url.c_str());
        return webtest::WaitFor(
            [&] { return dlg.completed.size() > done || dlg.errors.size() > failed; });
    }
    std::string RunScript(const char* script) { return webtest::RunScript(dlg, script); }

    CDhtmlTestDlg dlg;
};

TEST_F(DHtmlDialogTest, TrustedPageCallsExternalMethodsSynchronously)
{
    ASSERT_TRUE(Load(webtest::World().site.BaseUrl() + "/bridge.html"));
    ASSERT_EQ(dlg.completed.size(), 1u);
    EXPECT_EQ(dlg.completed[0], webtest::World().site.BaseUrl() + "/bridge.html");
    // The text arrived as GBK and went back as text the page reads.
    EXPECT_NE(dlg.lastHtml.find("[twice=42;greet=你好 张三;half=1.5;nothing=undefined;"
                                "missing=threw;count=threw]"),
              std::string::npos)
        << dlg.lastHtml;
    EXPECT_EQ(dlg.nothingCalls, 1);
}

TEST_F(DHtmlDialogTest, UntrustedOriginHasNoBridge)
{
    ASSERT_TRUE(Load(webtest::World().stranger.BaseUrl() + "/bridge.html"));
    EXPECT_NE(dlg.lastHtml.find("[nobridge]"), std::string::npos) << dlg.lastHtml;
    EXPECT_EQ(dlg.nothingCalls, 0);
    // Nor do its clicks reach the event map.
    ASSERT_TRUE(Load(webtest::World().stranger.BaseUrl() + "/events.html"));
    RunScript("document.getElementById('inner').click(); 'ok'");
    RunScript("'flush'");
    EXPECT_TRUE(dlg.clicked.empty());
}

TEST_F(DHtmlDialogTest, ClickOnAnElementOfTheEventMapCallsItsHandler)
{
    ASSERT_TRUE(Load(webtest::World().site.BaseUrl() + "/events.html"));
    // A click inside the element counts for it; an element outside the map calls nothing.
    RunScript("document.getElementById('other').click(); 'ok'");
    RunScript("document.getElementById('inner').click(); 'ok'");
    ASSERT_TRUE(webtest::WaitFor([&] { return !dlg.clicked.empty(); }));
    EXPECT_EQ(dlg.clicked, std::vector<std::string>{"ButtonGo"});
}

TEST_F(DHtmlDialogTest, NavigationErrorsCarryStatusCodes)
{
    // A refused connection: a connection-level code, no document.
    const std::string refused = webtest::World().refusing.BaseUrl() + "/x.html";
    ASSERT_TRUE(Load(refused));
    ASSERT_EQ(dlg.errors.size(), 1u);
    EXPECT_EQ(dlg.errors[0].url, refused);
    EXPECT_EQ(static_cast<DWORD>(dlg.errors[0].status), static_cast<DWORD>(INET_E_CANNOT_CONNECT));
    EXPECT_TRUE(dlg.completed.empty());

    // An HTTP error: the status itself, and the site's own page is the document.
    const std::string missing = webtest::World().site.BaseUrl() + "/missing.html";
    ASSERT_TRUE(Load(missing));
    ASSERT_EQ(dlg.errors.size(), 2u);
    EXPECT_EQ(dlg.errors[1].status, 404);
    ASSERT_TRUE(webtest::WaitFor([&] { return !dlg.completed.empty(); }));
    EXPECT_EQ(dlg.completed.back(), missing);
    EXPECT_NE(dlg.lastHtml.find("sitePage"), std::string::npos);
}

TEST_F(DHtmlDialogTest, ProgramFileWithQueryLoadsAndIsTrusted)
{
    testsupport::TempDir dir;
    const std::string page = dir.str() + "page.html";
    testsupport::WriteFileBytes(
        page, "<html><body><div id=\"q\"></div><script>document.getElementById('q').textContent="
              "location.search + '|' + (typeof window.external.Twice === 'function' ? "
              "window.external.Twice(4) : 'nobridge');</script></body></html>");
    CDHtmlDialog::SetTrustedFolder(dir.str().c_str());
    // The path as the program writes it, with backslashes.
    std::string backslashed = page;
    for (char& c : backslashed)
        if (c == '/')
            c = '\\';
    ASSERT_TRUE(Load(backslashed + "?style=gray"));
    ASSERT_EQ(dlg.completed.size(), 1u);
    EXPECT_NE(dlg.lastHtml.find("?style=gray|8"), std::string::npos) << dlg.lastHtml;

    // A file outside the trusted folder has no bridge.
    CDHtmlDialog::SetTrustedFolder((webtest::World().folder + "NetErr").c_str());
    ASSERT_TRUE(Load(page + "?style=gray"));
    EXPECT_NE(dlg.lastHtml.find("?style=gray|nobridge"), std::string::npos) << dlg.lastHtml;
    CDHtmlDialog::SetTrustedFolder(webtest::World().folder.c_str());
}

TEST_F(DHtmlDialogTest, EscAndEnterFromThePageReachCancelAndOk)
{
    ASSERT_TRUE(Load(webtest::World().site.BaseUrl() + "/events.html"));
    ASSERT_TRUE(dlg.SimulatePageKey(VK_ESCAPE));
    ASSERT_TRUE(webtest::WaitFor([&] { return dlg.cancels == 1; }));
    ASSERT_TRUE(dlg.SimulatePageKey(VK_RETURN));
    ASSERT_TRUE(webtest::WaitFor([&] { return dlg.oks == 1; }));
    // A key the page takes stays there: typing into a field does not close anything.
    RunScript("document.getElementById('field').focus(); 'ok'");
    ASSERT_TRUE(dlg.SimulatePageKey('A'));
    // The key reaches the page's process on its own time.
    EXPECT_TRUE(webtest::WaitFor(
        [&] { return RunScript("document.getElementById('field').value") == "a"; }));
    EXPECT_EQ(dlg.cancels, 1);
    EXPECT_EQ(dlg.oks, 1);
}

} // namespace
