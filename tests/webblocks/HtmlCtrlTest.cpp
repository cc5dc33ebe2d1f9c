// The web browser control's keys and right button over a page of the test service: typing over
// the page reaches the parent window, typing in a text field stays in it; and the page's
// scroll function called only where the page has one.
#include "tests/support/RecordingWindow.h"
#include "tests/webblocks/WebBlocksTestSupport.h"
#include "webblocks/HtmlCtrl.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace webblockstest;

namespace
{

// Plays the window around the browser control and records the key messages passed up to it.
class HtmlCtrlParent : public testsupport::RecordingWindow<CWnd>
{
public:
    HtmlCtrlParent()
    {
        // The filter is set before the window exists, so messages sent during creation are not
        // recorded.
        filter = testsupport::OnlyMessages({WM_CHAR, WM_KEYDOWN});
        CreateEx(0, AfxRegisterWndClass(0), "", WS_POPUP | WS_VISIBLE, 0, 0, 640, 420, nullptr, 0);
    }
    ~HtmlCtrlParent() override
    {
        // A window still alive is destroyed here, while the object that handles its messages is
        // whole.
        if (::IsWindow(m_hWnd))
            DestroyWindow();
    }
    std::string Chars() const
    {
        std::string s;
        for (WPARAM w : WParamsOf(WM_CHAR))
            s += static_cast<char>(w);
        return s;
    }
};

class HtmlCtrlTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A skip in SetUp also leaves out the test body, so machines without the engine report a
        // skip and not a failure.
        if (!CDHtmlDialog::CanStartWebView())
            GTEST_SKIP() << "no web engine here";
    }

    std::unique_ptr<CHtmlCtrl> MakeCtrl(BOOL bKeys, const char* pszPath)
    {
        auto pCtrl = std::make_unique<CHtmlCtrl>(326);
        pCtrl->SetKeysToPage(bKeys);
        EXPECT_TRUE(pCtrl->Create(326, &m_parent));
        pCtrl->MoveWindow(0, 0, 600, 400);
        pCtrl->ShowWindow(SW_SHOW);
        pCtrl->Navigate(Url(pszPath).c_str());
        // Keys sent before the page has loaded would have no document to go to, so the control is
        // returned after its first one is complete.
        EXPECT_TRUE(WaitDocuments(*pCtrl, 1));
        return pCtrl;
    }

    void Type(CHtmlCtrl& ctrl, const char* pszKeys)
    {
        // Keys are virtual key codes, where letters have the upper-case value and digits their own
        // character. Passed on unchanged, 'a' (0x61) would mean the numeric keypad's 1.
        for (const char* p = pszKeys; *p; ++p)
            ctrl.SimulatePageKey(static_cast<UINT>(*p >= 'a' && *p <= 'z' ? *p - 'a' + 'A' : *p));
    }

    HtmlCtrlParent m_parent;
};

TEST_F(HtmlCtrlTest, CodeTypedOverThePageReachesTheParentAndTextFieldsKeepTheirKeys)
{
    auto pCtrl = MakeCtrl(TRUE, "/webblock/bridge.html");
    Type(*pCtrl, "600000");
    ASSERT_TRUE(Wait([&] { return m_parent.Chars().size() >= 6; }, 10000)) << m_parent.Chars();
    EXPECT_EQ(m_parent.Chars(), "600000");

    // Backspace is the page's own.
    pCtrl->SimulatePageKey(VK_BACK);
    // Nothing arriving cannot be waited for, so the test allows a fixed time and then looks.
    Settle(500);
    EXPECT_EQ(m_parent.Chars(), "600000");

    // Escape over the page goes on as it came.
    pCtrl->SimulatePageKey(VK_ESCAPE);
    ASSERT_TRUE(Wait([&] { return !m_parent.WParamsOf(WM_KEYDOWN).empty(); }, 5000));
    // Escape is the sole WM_KEYDOWN so far: the digits came up as WM_CHAR, and Backspace not at
    // all.
    EXPECT_EQ(m_parent.WParamsOf(WM_KEYDOWN), std::vector<WPARAM>{VK_ESCAPE});

    // In a text box: the characters stay there, Escape is dropped.
    RunScript(*pCtrl, "document.getElementById('box').focus(); 'ok'");
    // The control learns of the focus change with a delay. Typing earlier could still be treated
    // as typing over the page.
    ASSERT_TRUE(Wait([&] { return pCtrl->GetActiveElementTag() == "input"; }, 5000));
    // Cleared so that the emptiness check below covers just what was typed in the text box.
    m_parent.messages.clear();
    Type(*pCtrl, "ab12");
    ASSERT_TRUE(Wait(
        [&] { return RunScript(*pCtrl, "document.getElementById('box').value") == "ab12"; }, 5000));
    pCtrl->SimulatePageKey(VK_ESCAPE);
    Settle(500);
    EXPECT_TRUE(m_parent.messages.empty()) << m_parent.Chars();
    EXPECT_TRUE(pCtrl->IsWindowVisible()) << "Escape in a text box closes nothing";
    pCtrl->DestroyWindow();
}

TEST_F(HtmlCtrlTest, RightButtonMessagesAreSwallowedWhileItsSwitchIsOff)
{
    auto pCtrl = MakeCtrl(FALSE, "/webblock/bridge.html");
    for (UINT msg : {WM_RBUTTONDOWN, WM_RBUTTONUP, WM_RBUTTONDBLCLK})
    {
        // The message is passed directly to PreTranslateMessage and never dispatched; TRUE there
        // means it is swallowed.
        MSG m{pCtrl->GetSafeHwnd(), msg, 0, 0, 0, {0, 0}};
        pCtrl->SetRightButtonToPage(FALSE);
        EXPECT_TRUE(pCtrl->PreTranslateMessage(&m)) << msg;
        pCtrl->SetRightButtonToPage(TRUE);
        EXPECT_FALSE(pCtrl->PreTranslateMessage(&m)) << msg;
    }
    pCtrl->DestroyWindow();
}

TEST_F(HtmlCtrlTest, ScrollFunctionIsCalledOnlyWhereThePageHasIt)
{
    auto pPlain = MakeCtrl(TRUE, "/webblock/bridge.html");
    EXPECT_EQ(pPlain->InvokeSetScroll(), 0);
    auto pScroll = MakeCtrl(TRUE, "/webblock/scroll.html");
    EXPECT_EQ(pScroll->InvokeSetScroll(), 1);
    // The page's own counter reads 1, so the function really ran, and ran once.
    EXPECT_TRUE(Wait([&] { return RunScript(*pScroll, "String(window.scrolled)") == "1"; }, 5000));
    // A control whose window was never created has no page to ask, and the call returns 0.
    CHtmlCtrl unmade(326);
    EXPECT_EQ(unmade.InvokeSetScroll(), 0);
    pPlain->DestroyWindow();
    pScroll->DestroyWindow();
}

} // namespace
