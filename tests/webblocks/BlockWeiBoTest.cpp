// The microblog page block: its background's source offset, its address before and after its
// control exists, and the page it shows.
#include "platform/win/gdi/Image.h"
#include "tests/support/TestSupport.h"
#include "tests/webblocks/WebBlocksTestSupport.h"
#include "webblocks/BlockWeiBo.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace webblockstest;

namespace
{

TEST(BlockWeiBoBackgroundTest, SourceOffsetKeepsThePictureMiddleCentred)
{
    // The cut-over lies at the picture's width minus 780: for a picture of 1000 that is 220, so a
    // width of 220 gives 0 and 221 gives 390 - (221 - 220) / 2 = 390, the half being lost to
    // integer division. At 1800 over 1560 the formula reaches 390 - 510 = -120, which is raised to
    // 0.
    const struct
    {
        int width;
        int picture;
        int expected;
    } cases[] = {
        // The picture minus 780 covers the block.
        {780, 1560, 0},
        {700, 1560, 0},
        {220, 1000, 0},
        // 390 - (width - (picture - 780)) / 2.
        {781, 1560, 390},
        {800, 1560, 380},
        {1000, 1560, 280},
        {1560, 1560, 0},
        {221, 1000, 390},
        {300, 1000, 350},
        {400, 1000, 300},
        // Never below 0.
        {1800, 1560, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CBlockWeiBo::BackgroundOffset(c.width, c.picture), c.expected)
            << c.width << " over " << c.picture;
}

TEST(BlockWeiBoAddressTest, StoredAddressUntilTheControlExists)
{
    // The block is not created here, so GetUrl answers from the stored address alone; an empty one
    // reads as "about:blank".
    CBlockWeiBo block;
    EXPECT_STREQ(block.GetUrl(), "about:blank");
    block.SetParamers({{"url_address", "http://h/weibo/a.html"}});
    EXPECT_STREQ(block.GetUrl(), "http://h/weibo/a.html");
    block.SetUrl("");
    EXPECT_STREQ(block.GetUrl(), "about:blank");
    block.SetUrl("http://h/weibo/b.html");
    EXPECT_STREQ(block.GetUrl(), "http://h/weibo/b.html");
}

// Popup that hosts the block. In the page test it is declared before the block, so the block is
// destructed first, while its parent still exists.
class BlockWeiBoParent : public CWnd
{
public:
    BlockWeiBoParent()
    {
        CreateEx(0, AfxRegisterWndClass(0), "", WS_POPUP | WS_VISIBLE, 0, 0, 900, 500, nullptr, 0);
    }
    ~BlockWeiBoParent() override
    {
        // A window already destroyed by other means is left alone.
        if (::IsWindow(m_hWnd))
            DestroyWindow();
    }
};

TEST(BlockWeiBoPageTest, ShowsTheAddressItIsGivenAndBlankForNone)
{
    if (!CDHtmlDialog::CanStartWebView())
        GTEST_SKIP() << "no web engine here";
    BlockWeiBoParent parent;
    CBlockWeiBo block;
    // The address is set before CreateBlock, so the first document to load is already this page.
    block.SetParamers({{"url_address", Url("/webblock/weibo/hot.html")}});
    ASSERT_TRUE(block.CreateBlock(&parent, 1000));
    block.SetRect(CRect(0, 0, 880, 480));
    block.SetVisible(TRUE);
    ASSERT_NE(block.GetBackground(), nullptr);
    EXPECT_EQ(block.GetBackground()->GetWidth(), 1560);
    CHtmlCtrl& ctrl = block.GetWebCtrl();
    EXPECT_TRUE(ctrl.IsRightButtonToPage());
    EXPECT_TRUE(ctrl.IsKeysToPage());
    // The number awaited grows by one with each address: 1 for the first page, 2 after SetUrl, 3
    // for the blank page.
    ASSERT_TRUE(WaitDocuments(ctrl, 1));
    EXPECT_EQ(RunScript(ctrl, "document.getElementById('name').textContent"), "hot");
    EXPECT_NE(std::string(block.GetUrl()).find("/webblock/weibo/hot.html"), std::string::npos);
    const std::string shot = testsupport::ScreenshotPath("weibo_block.png");
    EXPECT_TRUE(SaveShotWhenPainted(ctrl, shot, 20, 10)) << shot;

    block.SetUrl(Url("/webblock/weibo/stock600000.html").c_str());
    ASSERT_TRUE(WaitDocuments(ctrl, 2));
    EXPECT_EQ(RunScript(ctrl, "document.getElementById('name').textContent"), "stock600000");

    // Clearing the address still navigates: the blank page arrives as the third document.
    block.SetUrl("");
    ASSERT_TRUE(WaitDocuments(ctrl, 3));
    EXPECT_STREQ(block.GetUrl(), "about:blank");
    block.DestroyWindow();
}

} // namespace
