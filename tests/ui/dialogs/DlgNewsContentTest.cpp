// The news reader popup: one popup for the process, the layout by the number of items, the item
// chosen by index, and closing that only hides it.
#include "core/news/NewsTitle.h"
#include "platform/win/user/GuiApplication.h"
#include "ui/dialogs/DlgNewsContent.h"

#include <gtest/gtest.h>

namespace
{

// Drives the popup through its singleton and checks its state by getters and by the text of its
// controls. Items builds lists in which item i has the id 100 + i, so a case can name the expected
// item by number. Each test calls ShowNews repeatedly on the same window, so a call must replace
// whatever the one before left behind. The fixture destroys the singleton after each test, which
// keeps layout, list and visibility from reaching the next one.
CSortArray<news::CNewsTitle> Items(int nCount)
{
    CSortArray<news::CNewsTitle> arr(1);
    for (int i = 0; i < nCount; ++i)
    {
        news::CNewsTitle item;
        item.m_nType = 801;
        item.m_nNewsId = static_cast<UINT>(100 + i);
        // The day is 10 + i, so it stays a real December day for up to 22 items.
        item.m_strDateTime.Format("2026-12-%02d 10:00:00", 10 + i);
        item.m_strTitle.Format("新闻%d", i);
        arr.Add(item);
    }
    return arr;
}

class DlgNewsContentTest : public ::testing::Test
{
protected:
    void TearDown() override { CDlgNewsContent::DestroyInstance(); }
};

TEST_F(DlgNewsContentTest, ShowsTheChosenItemOfTheListInOnePopup)
{
    CDlgNewsContent* pReader = CDlgNewsContent::GetInstance();
    ASSERT_TRUE(pReader->IsWindow());
    EXPECT_EQ(CDlgNewsContent::GetInstance(), pReader);
    EXPECT_FALSE(pReader->IsWindowVisible());

    // Nothing to show: stays hidden.
    pReader->ShowNews(nullptr, Items(0), 0);
    EXPECT_FALSE(pReader->IsWindowVisible());
    EXPECT_EQ(pReader->GetCurrentNews(), nullptr);

    struct Case
    {
        int nCount;
        int nIndex;
        int nLayout;
        UINT nNewsId;
    };
    // The count alone picks the layout; an index outside the list, such as 7 of 3 or -1, falls
    // back to the first item, id 100.
    const Case cases[] = {
        {1, 0, CDlgNewsContent::LAYOUT_ARTICLE, 100},
        {3, 2, CDlgNewsContent::LAYOUT_LIST, 102},
        {3, 7, CDlgNewsContent::LAYOUT_LIST, 100},
        {2, -1, CDlgNewsContent::LAYOUT_LIST, 100},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.nIndex);
        pReader->ShowNews(nullptr, Items(c.nCount), c.nIndex);
        EXPECT_TRUE(pReader->IsWindowVisible());
        EXPECT_EQ(pReader->GetLayoutMode(), c.nLayout);
        EXPECT_EQ(pReader->GetTitles().GetSize(), c.nCount);
        // ASSERT, because the next lines dereference the pointer.
        ASSERT_NE(pReader->GetCurrentNews(), nullptr);
        EXPECT_EQ(pReader->GetCurrentNews()->m_nNewsId, c.nNewsId);
        CString strTitle;
        pReader->GetDlgItem(CDlgNewsContent::IDC_NEWS_TITLE)->GetWindowText(strTitle);
        EXPECT_EQ(strTitle, pReader->GetCurrentNews()->m_strTitle);
    }

    // Closing hides the popup; it is shown again for the next item.
    pReader->SendMessage(WM_CLOSE);
    pelvar::ProcessPendingEvents();
    EXPECT_FALSE(pReader->IsWindowVisible());
    EXPECT_TRUE(pReader->IsWindow());
    pReader->ShowNews(nullptr, Items(1), 0);
    EXPECT_TRUE(pReader->IsWindowVisible());
}

} // namespace

namespace
{

TEST_F(DlgNewsContentTest, AnArticleTakesTheOneArticleLayoutAndShowsItsBodyAsText)
{
    CDlgNewsContent* pReader = CDlgNewsContent::GetInstance();
    // Starts from the list layout, so the article layout below must come from ShowArticle.
    pReader->ShowNews(nullptr, Items(3), 1);
    ASSERT_EQ(pReader->GetLayoutMode(), CDlgNewsContent::LAYOUT_LIST);
    // Entities are decoded once: &amp;lt; becomes &lt; and must not go on to become a bare
    // less-than sign.
    pReader->ShowArticle("收盘点评", "2013-07-30", "<p>第一段</p><p>a &lt;b&gt; &amp;lt;</p>");
    EXPECT_TRUE(pReader->IsWindowVisible());
    EXPECT_EQ(pReader->GetLayoutMode(), CDlgNewsContent::LAYOUT_ARTICLE);
    EXPECT_EQ(pReader->GetCurrentNews(), nullptr);
    CString strTitle, strDate;
    pReader->GetDlgItem(CDlgNewsContent::IDC_NEWS_TITLE)->GetWindowText(strTitle);
    pReader->GetDlgItem(CDlgNewsContent::IDC_NEWS_TIME)->GetWindowText(strDate);
    EXPECT_EQ(strTitle, "收盘点评");
    EXPECT_EQ(strDate, "2013-07-30");
    EXPECT_EQ(pReader->GetArticleHtml(), "<p>第一段</p><p>a &lt;b&gt; &amp;lt;</p>");
    EXPECT_EQ(pReader->GetBodyText(), "第一段\r\na <b> &lt;");
    // A news item afterwards leaves no article body behind.
    pReader->ShowNews(nullptr, Items(1), 0);
    EXPECT_TRUE(pReader->GetBodyText().IsEmpty());
    EXPECT_TRUE(pReader->GetArticleHtml().IsEmpty());

    struct Case
    {
        const char* pszHtml;
        // Tag names match in either case, a script tag is dropped but its content stays as text,
        // and a tag that is never closed is kept as written.
        const char* pszText;
    } const cases[] = {
        {"<P>a</P><p>b</p>", "a\r\nb"},
        {"x<br>y<BR/>z", "x\r\ny\r\nz"},
        {"<script>run()</script>", "run()"},
        {"&quot;q&quot;&nbsp;", "\"q\" "},
        {"cut <b", "cut <b"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CDlgNewsContent::HtmlToText(c.pszHtml), c.pszText) << c.pszHtml;
}

} // namespace
