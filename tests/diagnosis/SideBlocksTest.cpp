#include "core/diagnosis/DoctorDocuments.h"
#include "core/goods/Fields.h"
#include "core/goods/Goods.h"
#include "core/goods/GoodsTable.h"
#include "diagnosis/side/BlockDoctorCompare.h"
#include "platform/win/user/GuiTesting.h"
#include "tests/diagnosis/DoctorPagesFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

namespace sideblockstest
{

// A page window that keeps what its blocks post to it.
class PostedPage : public CPage
{
public:
    std::vector<std::pair<UINT, std::pair<WPARAM, LPARAM>>> posted;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_DOCTOR_COMPARE_OPEN_DETAIL || message == 3082)
        {
            posted.push_back({message, {wParam, lParam}});
            return 0;
        }
        return CPage::WindowProc(message, wParam, lParam);
    }
};

class SideBlocksTest : public doctortest::DoctorPagesFixture
{
protected:
    void SetUp() override
    {
        doctortest::DoctorPagesFixture::SetUp();
        ASSERT_TRUE(m_page.CreateEx(0, nullptr, "", WS_CHILD | WS_VISIBLE, 0, 0, 900, 600,
                                    m_main.GetSafeHwnd(), nullptr));
        for (const testkit::MarketGoods& g : m_market.Goods())
            if (g.cls == testkit::GoodsClass::HongKong && m_dwHongKong == 0)
                m_dwHongKong = g.id;
    }
    void TearDown() override
    {
        m_page.DestroyWindow();
        doctortest::DoctorPagesFixture::TearDown();
    }

    template <class BlockT>
    std::unique_ptr<BlockT> Make(const CRect& rc, const PageParamMap& params = {})
    {
        auto block = std::make_unique<BlockT>(&m_page, nullptr);
        block->SetParamers(params);
        EXPECT_TRUE(block->CreateBlock(&m_page, 4713));
        block->SetRect(rc);
        block->ShowWindow(SW_SHOW);
        return block;
    }
    static void Paint(CWnd& wnd)
    {
        wnd.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE);
        pelvar::ProcessPendingEvents();
    }
    void Click(CBlockWnd& block, CPoint down, CPoint up)
    {
        block.LButtonDown(MK_LBUTTON, down);
        block.LButtonUp(0, up);
        pelvar::ProcessPendingEvents();
    }

    PostedPage m_page;
    DWORD m_dwHongKong = 0;
};

// ---------------------------------------------------------------------------------------------
// The rating summary

TEST_F(SideBlocksTest, SummarySectionsFollowTheTitleAndTheMinimums)
{
    // A goods asks (without a connection): the net-buy list holds four zeros.
    auto block = Make<CBlockDoctorCompare>(CRect(0, 0, 300, 170));
    block->SetGoods(m_shares[0]);
    ASSERT_EQ(block->GetNetBuy(), std::vector<INT64>(4, 0));
    const int th = block->GetTitleHeight();
    ASSERT_GT(th, 0) << "the skin has the title strip";
    // 170 high with the title strip: the minimums win over a third and a fifth of the rest.
    block->SetRect(CRect(0, 0, 300, 150 + th));
    EXPECT_EQ(block->GetTitleRect(), CRect(0, 0, 300, th));
    EXPECT_EQ(block->GetSection(0), CRect(0, th, 300, th + 56));
    EXPECT_EQ(block->GetSection(1), CRect(0, th + 56, 300, th + 106));
    EXPECT_EQ(block->GetSection(2), CRect(0, th + 106, 300, 150 + th));
    EXPECT_EQ(block->NetBuyRows(), 2);

    // "has_title" 0: no title height, the sections start at the top; a tall block divides.
    auto plain = Make<CBlockDoctorCompare>(CRect(0, 0, 300, 600), {{"has_title", "0"}});
    plain->SetGoods(m_shares[0]);
    EXPECT_TRUE(plain->GetTitleRect().IsRectEmpty());
    EXPECT_EQ(plain->GetSection(0), CRect(0, 0, 300, 200));
    EXPECT_EQ(plain->GetSection(1), CRect(0, 200, 300, 320));
    EXPECT_EQ(plain->NetBuyRows(), 4);
    // Too low for section 3: no rows.
    plain->SetRect(CRect(0, 0, 300, 100));
    EXPECT_EQ(plain->NetBuyRows(), 0);
}

TEST_F(SideBlocksTest, SummaryScoreTexts)
{
    const std::pair<INT64, const char*> cases[] = {
        {1000, "10.0分"}, {5, "0.0分"}, {756, "7.5分"}, {0, "0.0分"}, {99, "0.9分"}};
    for (const auto& [score, text] : cases)
        EXPECT_EQ(CBlockDoctorCompare::ScoreText(score), CString(text)) << score;
}

TEST_F(SideBlocksTest, SummaryClicksAskForTheDetailTab)
{
    const DWORD share = m_shares[0];
    auto block = Make<CBlockDoctorCompare>(CRect(0, 0, 300, 220));
    block->SetGoods(share);
    Paint(*block);
    const CRect pictures[] = {block->GetHitRect(CBlockDoctorCompare::kHitPicture),
                              block->GetHitRect(CBlockDoctorCompare::kHitTrend),
                              block->GetHitRect(CBlockDoctorCompare::kHitQuality)};
    const LPARAM codes[] = {101, 102, 103};
    for (int i = 0; i < 3; ++i)
    {
        ASSERT_FALSE(pictures[i].IsRectEmpty()) << i;
        m_page.posted.clear();
        Click(*block, pictures[i].CenterPoint(), pictures[i].CenterPoint());
        ASSERT_EQ(m_page.posted.size(), 1u) << i;
        EXPECT_EQ(m_page.posted[0].first, static_cast<UINT>(WM_DOCTOR_COMPARE_OPEN_DETAIL));
        EXPECT_EQ(m_page.posted[0].second.first, share);
        EXPECT_EQ(m_page.posted[0].second.second, codes[i]);
    }
    // A press inside and a release outside: nothing; a release without a press: nothing.
    m_page.posted.clear();
    Click(*block, pictures[0].CenterPoint(), CPoint(295, 215));
    block->LButtonUp(0, pictures[0].CenterPoint());
    pelvar::ProcessPendingEvents();
    EXPECT_TRUE(m_page.posted.empty());

    // Without the picture the rows sit as for a 50-pixel frame, 104 wide.
    block->SetRatingImage(nullptr);
    Paint(*block);
    const CRect& s1 = block->GetSection(0);
    const int off = (s1.Height() - 50) / 2;
    EXPECT_EQ(block->GetHitRect(CBlockDoctorCompare::kHitPicture),
              CRect(5, s1.top + off, 109, s1.top + off + 50));
    EXPECT_EQ(block->GetScoreRect().Height(), 25);
    EXPECT_EQ(block->GetScoreRect().top, s1.top + off);
}

TEST_F(SideBlocksTest, SummaryOfAGoodsOutsideTheASharesOpensNothing)
{
    ASSERT_NE(m_dwHongKong, 0u);
    auto block = Make<CBlockDoctorCompare>(CRect(0, 0, 300, 220), {{"show_no_data", "0"}});
    block->SetGoods(m_shares[0]);
    Paint(*block);
    const CRect old = block->GetHitRect(CBlockDoctorCompare::kHitPicture);
    ASSERT_FALSE(old.IsRectEmpty());
    block->SetGoods(m_dwHongKong);
    Paint(*block);
    // The picture's old place no longer opens the doctor page.
    for (int i = 0; i < CBlockDoctorCompare::kHitCount; ++i)
        EXPECT_TRUE(block->GetHitRect(CBlockDoctorCompare::Hit(i)).IsRectEmpty()) << i;
    m_page.posted.clear();
    Click(*block, old.CenterPoint(), old.CenterPoint());
    EXPECT_TRUE(m_page.posted.empty());
}

TEST_F(SideBlocksTest, SummaryDocumentsFillThePrefixedTexts)
{
    const DWORD share = m_shares[1];
    auto block = Make<CBlockDoctorCompare>(CRect(0, 0, 300, 220));
    block->SetGoods(share);
    Connect();
    block->_RequestData();
    ASSERT_NE(block->GetPendingDocuments(), nullptr);
    ASSERT_TRUE(pelvar::PumpUntil(
        [&] { return !block->GetTrendTitle().IsEmpty() && block->GetLeftText().GetLength() > 5; }));
    CString strLess, strMore, strNew, strQuit;
    ASSERT_EQ(ParseIndustryCompare(m_pDoctor->DocumentText(share, 10000).c_str(), strLess, strMore,
                                   strNew, strQuit),
              0);
    EXPECT_EQ(block->GetReducedText(), "减持 " + strLess);
    EXPECT_EQ(block->GetAddedText(), "增持 " + strMore);
    EXPECT_EQ(block->GetNewText(), "新进 " + strNew);
    EXPECT_EQ(block->GetLeftText(), "退出 " + strQuit);
    // The quote reply fills the four net-buy amounts from the goods.
    ASSERT_TRUE(pelvar::PumpUntil([&] { return block->GetNetBuy().size() == 4; }));
    const CGoods* g = GetGoodsTable()->GetGoods(share, FALSE);
    EXPECT_EQ(block->GetNetBuy()[1], g->GetValue(FIELD_MAINNET5));

    // A document of another goods or one that does not parse changes nothing.
    const CString strLeft = block->GetLeftText();
    block->ShowDocument(m_shares[2], "{}", 10000);
    block->ShowDocument(share, "not a document", 40000);
    EXPECT_EQ(block->GetLeftText(), strLeft);
    EXPECT_FALSE(block->GetTrendTitle().IsEmpty());
}

} // namespace sideblockstest
