// The web page block on the web engine: its address and scroll-bar parameters, the bridge of
// window.external with and without an owner, trust by origin, new windows, and the question
// whether a page's input field has the focus.
#include "platform/win/kernel/Process.h"
#include "platform/win/user/GuiApplication.h"
#include "tests/support/TestSupport.h"
#include "tests/webblocks/WebBlocksTestSupport.h"
#include "webblocks/BlockWeb.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace webblockstest;

namespace
{

// The test's parent window of the blocks.
class BlockWebParent : public CWnd
{
public:
    BlockWebParent()
    {
        CreateEx(0, AfxRegisterWndClass(0), "", WS_POPUP | WS_VISIBLE, 0, 0, 640, 420, nullptr, 0);
    }
    ~BlockWebParent() override
    {
        if (::IsWindow(m_hWnd))
            DestroyWindow();
    }
};

// Parameters go in before the window is made, and showing comes last. With bShow false the block
// exists but has no browser yet. The checks are EXPECT because ASSERT can't be used in a function
// that returns a value.
std::unique_ptr<CBlockWeb> MakeBlockWeb(CWnd& parent, const PageParamMap& params, bool bShow = true)
{
    auto pBlock = std::make_unique<CBlockWeb>();
    pBlock->SetParamers(params);
    EXPECT_TRUE(pBlock->CreateBlock(&parent, 1000));
    pBlock->SetRect(CRect(0, 0, 600, 400));
    if (bShow)
        pBlock->SetVisible(TRUE);
    return pBlock;
}

// The type is part of the text, so the number 7 ("i4:7") and the text 7 ("text:7") can't pass for
// each other. A type not handled here gives its number, which then shows in the failed comparison.
std::string VariantText(const VARIANT& v)
{
    switch (v.vt)
    {
    case VT_EMPTY:
        return "empty";
    case VT_I4:
        return "i4:" + std::to_string(v.lVal);
    case VT_BSTR:
    {
        CString s;
        pelvar::afx::VariantToGbk(v, s);
        return std::string("text:") + s.GetString();
    }
    default:
        return "vt" + std::to_string(v.vt);
    }
}

// An owner that keeps what each call brought and answers with the slot it reached.
class RecordingOwner : public ILocalFunctionCallback
{
public:
    // One line per call, the slot first and then each argument after a space: LocalFunction_v2
    // called with 7 and -3 leaves "v2 i4:7 i4:-3".
    std::vector<std::string> calls;

    VARIANT LocalFunction0() override { return Answer("v0", {}); }
    VARIANT LocalFunction1(const VARIANT& a) override { return Answer("v1", {&a}); }
    VARIANT LocalFunction2(const VARIANT& a, const VARIANT& b) override
    {
        return Answer("v2", {&a, &b});
    }
    VARIANT LocalFunction3(const VARIANT& a, const VARIANT& b, const VARIANT& c) override
    {
        return Answer("v3", {&a, &b, &c});
    }
    VARIANT LocalFunction4(const VARIANT& a, const VARIANT& b, const VARIANT& c,
                           const VARIANT& d) override
    {
        return Answer("v4", {&a, &b, &c, &d});
    }
    VARIANT LocalFunction5(const VARIANT& a, const VARIANT& b, const VARIANT& c, const VARIANT& d,
                           const VARIANT& e) override
    {
        return Answer("v5", {&a, &b, &c, &d, &e});
    }
    // Reached through WqFunc, whose first argument is the function's name; the numbered slots get
    // arguments only.
    VARIANT LocalFunction(const VARIANT& name, const VARIANT& arg) override
    {
        return Answer("byname", {&name, &arg});
    }

private:
    // Arguments come as pointers and are turned into text before the call returns, so nothing kept
    // in calls refers to the caller's variants. The answer names the slot, which lets a test see
    // on the page's side too which one was reached.
    VARIANT Answer(const char* pszSlot, std::vector<const VARIANT*> args)
    {
        std::string line = pszSlot;
        for (const VARIANT* p : args)
            line += " " + VariantText(*p);
        calls.push_back(line);
        VARIANT v;
        VariantInit(&v);
        pelvar::afx::SetVariantText(&v, CString("answer ") + pszSlot);
        return v;
    }
};

class BlockWebTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!CDHtmlDialog::CanStartWebView())
            GTEST_SKIP() << "no web engine here";
        // The bridge depends on the page's origin. Without this line the service's own pages would
        // see none, and the bridge tests would get errors instead of answers.
        CDHtmlDialog::AddTrustedOrigin(Service().BaseUrl().c_str());
    }

    // A visible block on a page of the service, loaded.
    std::unique_ptr<CBlockWeb> LoadedBlock(const char* pszPath, PageParamMap params = {})
    {
        // Overrides any url_address in params, which is this function's own copy; the caller's map
        // stays as it was.
        params["url_address"] = pszPath;
        auto pBlock = MakeBlockWeb(m_parent, params);
        EXPECT_NE(pBlock->GetBrowser(), nullptr);
        if (pBlock->GetBrowser())
        {
            EXPECT_TRUE(WaitDocuments(*pBlock->GetBrowser(), 1));
        }
        return pBlock;
    }

    // The blocks are locals of the test bodies, so they are gone before the fixture destroys this
    // window.
    BlockWebParent m_parent;
};

TEST(BlockWebAddressTest, UrlAddressParameterResolvesToTheShownAddress)
{
    const std::string host = Service().BaseUrl();
    const struct
    {
        const char* param;
        std::string expected;
    } cases[] = {
        {"", "about:blank"},
        {"   ", "about:blank"},
        {"/webblock/info.html", host + "/webblock/info.html"},
        {"http://example.org/a?b=1", "http://example.org/a?b=1"},
        {"//example.org/a", "//example.org/a"},
    };
    // A single leading slash gets the service's host in front, a double one doesn't, and an
    // address of nothing but spaces counts as missing. c.param in the message tells which row
    // failed.
    for (const auto& c : cases)
        EXPECT_EQ(CBlockWeb::ResolveUrlAddress(c.param).GetString(), c.expected) << c.param;

    // No window is made here: the address and the scroll-bar setting can be read right after
    // SetParamers. The value "0" counts as not disabled, so it isn't the mere presence of the
    // parameter that decides.
    CBlockWeb block;
    block.SetParamers({});
    EXPECT_STREQ(block.GetUrlAddress(), "about:blank");
    EXPECT_FALSE(block.IsScrollBarDisabled());
    block.SetParamers({{"disable_scroll_bar", "1"}});
    EXPECT_TRUE(block.IsScrollBarDisabled());
    block.SetParamers({{"disable_scroll_bar", "0"}});
    EXPECT_FALSE(block.IsScrollBarDisabled());
}

TEST_F(BlockWebTest, MissingAddressShowsABlankPageAndTheBrowserWaitsForTheFirstShow)
{
    // The block is created but not shown, which is the only state here in which GetBrowser gives
    // null.
    auto pHidden = MakeBlockWeb(m_parent, {}, false);
    EXPECT_EQ(pHidden->GetBrowser(), nullptr);
    pHidden->SetVisible(TRUE);
    ASSERT_NE(pHidden->GetBrowser(), nullptr);
    ASSERT_TRUE(WaitDocuments(*pHidden->GetBrowser(), 1));
    EXPECT_STREQ(pHidden->GetBrowser()->GetCurrentUrl(), "about:blank");
    EXPECT_EQ(pHidden->GetBrowser()->GetDlgCtrlID(), CBlockWeb::IDC_WEB_CTRL);
}

TEST_F(BlockWebTest, DisabledScrollBarsTakeNoRoomOnAnOversizedPage)
{
    // innerWidth includes a vertical scroll bar and clientWidth doesn't, so the difference is the
    // room the bar takes: 600 less 583 would give "17", and no bar gives "0".
    const char* kBarWidth = "String(window.innerWidth - document.documentElement.clientWidth)";
    auto pPlain = LoadedBlock("/webblock/bridge.html");
    auto pBare = LoadedBlock("/webblock/bridge.html", {{"disable_scroll_bar", "1"}});
    // This shows that the page really overflows; without it, the "0" of the second block would
    // prove nothing.
    EXPECT_NE(RunScript(*pPlain->GetBrowser(), kBarWidth), "0");
    EXPECT_EQ(RunScript(*pBare->GetBrowser(), kBarWidth), "0");
}

TEST_F(BlockWebTest, BridgeWithoutOwnerAnswersUndefinedForEverySlot)
{
    auto pBlock = LoadedBlock("/webblock/bridge.html");
    CDHtmlDialog& page = *pBlock->GetBrowser();
    // Makes sure the page found the bridge; the "undefined" results below then come from the
    // missing owner, not from a missing bridge.
    ASSERT_EQ(RunScript(page, "document.body.getAttribute('data-bridge')"), "bridge");
    const char* const calls[] = {
        "callBridge('LocalFunction_v0')",
        "callBridge('LocalFunction_v1', 1)",
        "callBridge('LocalFunction_v2', 1, 2)",
        "callBridge('LocalFunction_v3', 1, 2, 3)",
        "callBridge('LocalFunction_v4', 1, 2, 3, 4)",
        "callBridge('LocalFunction_v5', 1, 2, 3, 4, 5)",
        "callBridge('WqFunc', 'WQ_FUNC_GET_GOODS', '')",
    };
    for (const char* call : calls)
        EXPECT_EQ(RunScript(page, call), "undefined") << call;
    // WqObj hands back the very object it is called on, so a script may go through either.
    EXPECT_EQ(RunScript(page, "String(window.external.WqObj() === window.external)"), "true");
}

TEST_F(BlockWebTest, BridgeHandsArgumentsToTheOwnerAndReturnsItsAnswerAtOnce)
{
    auto pBlock = LoadedBlock("/webblock/bridge.html");
    RecordingOwner owner;
    // Set after the page has loaded: the bridge has to find the owner at the time of the call, not
    // when the page starts.
    pBlock->SetOwnerCallback(&owner);
    CDHtmlDialog& page = *pBlock->GetBrowser();
    // A text answer comes back from callBridge in quotation marks, which keeps it apart from the
    // bare words "undefined" and "error".
    const struct
    {
        const char* call;
        const char* answer;
        const char* got;
    } cases[] = {
        {"callBridge('LocalFunction_v0')", "\"answer v0\"", "v0"},
        {"callBridge('LocalFunction_v1', 'abc')", "\"answer v1\"", "v1 text:abc"},
        {"callBridge('LocalFunction_v2', 7, -3)", "\"answer v2\"", "v2 i4:7 i4:-3"},
        {"callBridge('LocalFunction_v3', 1, 'b', 3)", "\"answer v3\"", "v3 i4:1 text:b i4:3"},
        {"callBridge('LocalFunction_v4', 1, 2, 3, 4)", "\"answer v4\"", "v4 i4:1 i4:2 i4:3 i4:4"},
        {"callBridge('LocalFunction_v5', 5, 4, 3, 2, 1)", "\"answer v5\"",
         "v5 i4:5 i4:4 i4:3 i4:2 i4:1"},
        {"callBridge('WqFunc', 'WQ_FUNC_GET_GOODS', '600000')", "\"answer byname\"",
         "byname text:WQ_FUNC_GET_GOODS text:600000"},
    };
    for (const auto& c : cases)
    {
        owner.calls.clear();
        // The answer is the call's own result: it came back before the script went on.
        EXPECT_EQ(RunScript(page, c.call), c.answer) << c.call;
        // Fatal, because the next line reads calls[0]; it also catches a call that reaches the
        // owner twice.
        ASSERT_EQ(owner.calls.size(), 1u) << c.call;
        EXPECT_EQ(owner.calls[0], c.got);
    }
    // Too few arguments for a slot reach no owner.
    owner.calls.clear();
    // The slot takes two arguments and gets one, so the call fails on the page's side, unlike the
    // "undefined" of a bridge without an owner.
    EXPECT_EQ(RunScript(page, "callBridge('LocalFunction_v2', 1)"), "error");
    EXPECT_TRUE(owner.calls.empty());
}

TEST_F(BlockWebTest, PageOfAnotherOriginSeesNoBridge)
{
    // "localhost" is the same service under an origin nobody trusted.
    std::string other = Service().BaseUrl();
    other.replace(other.find("127.0.0.1"), 9, "localhost");
    RecordingOwner owner;
    auto pBlock = LoadedBlock((other + "/webblock/bridge.html").c_str());
    // With an owner set, the failed call can be put down to the page's origin alone.
    pBlock->SetOwnerCallback(&owner);
    CDHtmlDialog& page = *pBlock->GetBrowser();
    EXPECT_EQ(RunScript(page, "document.body.getAttribute('data-bridge')"), "nobridge");
    EXPECT_EQ(RunScript(page, "callBridge('LocalFunction_v1', 1)"), "error");
    EXPECT_TRUE(owner.calls.empty());
}

TEST_F(BlockWebTest, NewWindowOfAPageGoesToTheDesktopBrowser)
{
    std::vector<std::vector<std::string>> started;
    // Takes the place of starting a real program: the command is recorded and reported as started,
    // so no desktop browser opens during the test.
    pelvar::SetShellRunner(
        [&](const std::vector<std::string>& argv, const char*)
        {
            started.push_back(argv);
            return true;
        });
    auto pBlock = LoadedBlock("/webblock/bridge.html");
    const std::string target = Url("/webblock/weibo/popup.html");
    // The closing 'ok' makes a plain text the script's result in place of whatever window.open
    // returns.
    RunScript(*pBlock->GetBrowser(), "window.open('" + target + "'); 'ok'");
    EXPECT_TRUE(Wait([&] { return !started.empty(); }, 10000));
    // Reset before the ASSERT, which may leave the test early: the runner refers to the local list
    // and must not outlive it.
    pelvar::SetShellRunner(nullptr);
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].back(), target);
    // The block's own page stays where it was.
    EXPECT_NE(std::string(pBlock->GetBrowser()->GetCurrentUrl()).find("bridge.html"),
              std::string::npos);
}

TEST_F(BlockWebTest, InputFocusIsSeenOnlyInVisibleBlocks)
{
    EXPECT_FALSE(CBlockWeb::IsAnyInputFocused()) << "no web block yet";
    auto pBlock = LoadedBlock("/webblock/bridge.html");
    CDHtmlDialog& page = *pBlock->GetBrowser();
    // The frame row puts the focus into an inner document. The last row repeats the first one's
    // focus but hides the block, so only visibility makes the difference between true and false.
    const struct
    {
        const char* focus;
        bool visible;
        bool expected;
    } cases[] = {
        {"document.getElementById('box').focus()", true, true},
        {"document.getElementById('frame').contentWindow.document.getElementById('inner').focus()",
         true, true},
        {"document.getElementById('plain').focus()", true, false},
        {"document.activeElement && document.activeElement.blur()", true, false},
        {"document.getElementById('box').focus()", false, false},
    };
    for (const auto& c : cases)
    {
        // Each row starts from a visible block, whatever the row before left behind.
        pBlock->SetVisible(TRUE);
        RunScript(page, std::string(c.focus) + "; 'ok'");
        // The tag to wait for. The outer document reports "iframe" for a field inside the frame.
        // The hidden row waits for "input" too; otherwise its false could just mean that the focus
        // wasn't reported yet. The button and blur rows wait for an empty tag.
        const CString strWanted =
            c.expected || !c.visible
                ? CString(std::string(c.focus).find("frame") != std::string::npos ? "iframe"
                                                                                  : "input")
                : CString();
        // The page reports its focus on its own: wait for the report.
        Wait([&] { return page.GetActiveElementTag().CompareNoCase(strWanted) == 0; }, 5000);
        // Hidden only after the focus has been reported, so the page still holds an input focus
        // when the question is asked.
        pBlock->SetVisible(c.visible ? TRUE : FALSE);
        EXPECT_EQ(CBlockWeb::IsAnyInputFocused() != FALSE, c.expected) << c.focus;
    }
    // Destroying the block must also take it off the list of visible blocks, or the focus question
    // would go on to a block that no longer exists.
    pBlock.reset();
    EXPECT_TRUE(CBlockWeb::GetVisibleBlocks().empty());
    EXPECT_FALSE(CBlockWeb::IsAnyInputFocused());
}

} // namespace
