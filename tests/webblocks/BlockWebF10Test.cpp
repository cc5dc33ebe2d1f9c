// The company-information web block: the goods id in its address, one load per goods, and the
// status line while the page loads and after a failed load.
#include "core/goods/GoodsTable.h"
#include "tests/support/TestSupport.h"
#include "tests/webblocks/WebBlocksTestSupport.h"
#include "webblocks/BlockWebF10.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace webblockstest;

namespace
{

// MakeAddress is called without a block, so this test stands outside the fixture and runs even
// where the fixture's tests are skipped for want of a web engine.
TEST(BlockWebF10AddressTest, StockKeyIsReplacedByTheGoodsIdEverywhere)
{
    // The first row holds the key twice, so replacing just the first hit would fail. An empty key
    // leaves the template as it is, even with {id} in it, and a template without the key comes
    // back with no id added.
    const struct
    {
        const char* tmpl;
        const char* key;
        DWORD goods;
        const char* expected;
    } cases[] = {
        {"http://h/f10?g={id}&again={id}", "{id}", 1000001, "http://h/f10?g=1000001&again=1000001"},
        {"http://h/f10/{id}.html", "{id}", 600000, "http://h/f10/600000.html"},
        {"http://h/f10?g={id}", "", 600000, "http://h/f10?g={id}"},
        {"http://h/f10", "{id}", 600000, "http://h/f10"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(CBlockWebF10::MakeAddress(c.tmpl, c.key, c.goods), c.expected) << c.tmpl;
}

class BlockWebF10Parent : public CWnd
{
public:
    BlockWebF10Parent()
    {
        CreateEx(0, AfxRegisterWndClass(0), "", WS_POPUP | WS_VISIBLE, 0, 0, 640, 420, nullptr, 0);
    }
    ~BlockWebF10Parent() override
    {
        if (::IsWindow(m_hWnd))
            DestroyWindow();
    }
};

class BlockWebF10Test : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A skip in SetUp keeps the test body from running, which matters because m_pBlock is
        // still null here and the bodies use it unchecked.
        if (!CDHtmlDialog::CanStartWebView())
            GTEST_SKIP() << "no web engine here";
        for (DWORD id : {1000001u, 600000u})
            GetGoodsTable()->GetGoods(id, TRUE);
        m_pBlock = std::make_unique<CBlockWebF10>();
        m_pBlock->SetParamers({{"url_address", "/webblock/f10/company.html?goods=$ID$&again=$ID$"},
                               {"stock_key", "$ID$"}});
        ASSERT_TRUE(m_pBlock->CreateBlock(&m_parent, 1000));
        m_pBlock->SetRect(CRect(0, 0, 600, 400));
        m_pBlock->SetVisible(TRUE);
        // Fatal, so that no test body runs without a browser: BrowserRect and the tests
        // dereference it.
        ASSERT_NE(m_pBlock->GetBrowser(), nullptr);
    }

    // Counts by exact path, so requests for the missing page don't count. The service may already
    // hold requests of earlier tests; compare with a count taken before the step.
    size_t CompanyRequests() const
    {
        size_t n = 0;
        for (const auto& r : Service().Requests())
            if (r.path == "/webblock/f10/company.html")
                ++n;
        return n;
    }

    // In the block's client coordinates: (0, 0, 600, 400) fills the block, and a top beyond 400
    // lies below its lower edge.
    CRect BrowserRect() const
    {
        CRect rc;
        m_pBlock->GetBrowser()->GetWindowRect(&rc);
        m_pBlock->ScreenToClient(&rc);
        return rc;
    }

    // Must stay declared before m_pBlock: members are destroyed in reverse order, so the block
    // goes while its parent window still exists.
    BlockWebF10Parent m_parent;
    std::unique_ptr<CBlockWebF10> m_pBlock;
};

TEST_F(BlockWebF10Test, GoodsPageLoadsOnceBehindTheLoadingLine)
{
    CDHtmlDialog& page = *m_pBlock->GetBrowser();
    const size_t nBefore = CompanyRequests();
    const int nDocuments = page.GetDocumentCount();
    m_pBlock->SetGoods(1000001);
    EXPECT_STREQ(m_pBlock->GetStatusText(), CBlockWebF10::kLoadingText);
    EXPECT_GT(BrowserRect().top, 400) << "the page is out of sight while it loads";
    ASSERT_TRUE(Wait([&] { return m_pBlock->GetStatusText().IsEmpty(); }));
    EXPECT_EQ(RunScript(page, "document.getElementById('goods').textContent + ',' + "
                              "document.getElementById('again').textContent"),
              "1000001,1000001");
    EXPECT_EQ(BrowserRect(), CRect(0, 0, 600, 400));
    EXPECT_EQ(CompanyRequests(), nBefore + 1);

    // The same goods again: no second load.
    m_pBlock->SetGoods(1000001);
    // A second load would reach the service only after a while; counting at once could miss it.
    Settle(500);
    EXPECT_EQ(CompanyRequests(), nBefore + 1);
    EXPECT_EQ(page.GetDocumentCount(), nDocuments + 1);
    EXPECT_TRUE(m_pBlock->GetStatusText().IsEmpty());

    // A goods nobody knows keeps the page.
    m_pBlock->SetGoods(9999999);
    Settle(300);
    EXPECT_EQ(CompanyRequests(), nBefore + 1);
    EXPECT_TRUE(m_pBlock->GetStatusText().IsEmpty());
}

TEST_F(BlockWebF10Test, FailedLoadShowsNoDataUntilTheNextGoods)
{
    m_pBlock->SetGoods(1000001);
    ASSERT_TRUE(Wait([&] { return m_pBlock->GetStatusText().IsEmpty(); }));
    // The site loses its page: the 404 replaces the page by the no-data line.
    m_pBlock->SetParamers({{"url_address", "/webblock/missing.html?goods=$ID$"}});
    // It has to be another goods than the one shown: setting the same goods again starts no load,
    // so the new address would never be asked for.
    m_pBlock->SetGoods(600000);
    ASSERT_TRUE(Wait([&] { return m_pBlock->GetStatusText() == CBlockWebF10::kNoDataText; }));
    Settle(300);
    EXPECT_STREQ(m_pBlock->GetStatusText(), CBlockWebF10::kNoDataText)
        << "the error page that completes keeps the no-data line";
    EXPECT_GT(BrowserRect().top, 400);

    m_pBlock->SetParamers({{"url_address", "/webblock/f10/company.html?goods=$ID$"}});
    // The last goods set was 600000, so going back to 1000001 counts as a change and loads again.
    m_pBlock->SetGoods(1000001);
    EXPECT_STREQ(m_pBlock->GetStatusText(), CBlockWebF10::kLoadingText);
    ASSERT_TRUE(Wait([&] { return m_pBlock->GetStatusText().IsEmpty(); }));
    EXPECT_EQ(BrowserRect(), CRect(0, 0, 600, 400));
}

} // namespace
