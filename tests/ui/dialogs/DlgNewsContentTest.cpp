// The news reader popup: one popup for the process, the layout by the number of items, the item
// chosen by index, and closing that only hides it.
#include "core/news/NewsTitle.h"
#include "platform/win/GuiApplication.h"
#include "ui/dialogs/DlgNewsContent.h"

#include <gtest/gtest.h>

namespace
{

CSortArray<news::CNewsTitle> Items(int nCount)
{
    CSortArray<news::CNewsTitle> arr(1);
    for (int i = 0; i < nCount; ++i)
    {
        news::CNewsTitle item;
        item.m_nType = 801;
        item.m_nNewsId = static_cast<UINT>(100 + i);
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
