// The condition catalogue block and the chosen-conditions block: layout, gestures and the
// messages they post to their page.
#include "screening/blocks/BlockXGCondition.h"
#include "screening/blocks/BlockXGSelectCondition.h"
#include "screening/controls/RangeSlider.h"
#include "screening/dialogs/DlgPop.h"
#include "tests/screening/ScreeningUiSupport.h"
#include "ui/popups/FloatTipSet.h"

#include <map>

namespace screeningblockstest
{

// Holds one catalogue block whose parent is the recording window m_page, so a test can read what
// the block posts without a real screening page.
class BlockXGConditionTest : public screeningui::ScreeningUiTest
{
protected:
    void TearDown() override
    {
        // The block is a child of m_page, so it is destroyed before the base fixture takes that
        // window down.
        m_pBlock.reset();
        screeningui::ScreeningUiTest::TearDown();
    }
    // Creates the block for catalogue type 1, 2 or 3. The type is set as a parameter before
    // CreateBlock, and the rectangle comes last because the layout depends on it. The reference is
    // valid until the next Make or until m_pBlock is reset. It uses EXPECT since ASSERT cannot
    // return from a function with a result.
    CBlockXGCondition& Make(int nType, const CRect& rc)
    {
        m_pBlock = std::make_unique<CBlockXGCondition>(&m_page, nullptr);
        CString strType;
        strType.Format("%d", nType);
        m_pBlock->SetParamers({{"xgtype", strType}});
        EXPECT_TRUE(m_pBlock->CreateBlock(&m_page, 100));
        m_pBlock->SetVisible(TRUE);
        m_pBlock->SetRect(rc);
        return *m_pBlock;
    }
    // Looks the group up by its caption and gives null if there is none. The object belongs to the
    // block.
    CCondGroupDisplay* Group(const char* pszName) const
    {
        for (const auto& pGroup : m_pBlock->GetGroups())
            if (pGroup->name == pszName)
                return pGroup.get();
        return nullptr;
    }
    // An unknown group and an unknown text both give null, so callers assert the result before
    // they use it.
    CCondDisplay* Item(const char* pszGroup, const char* pszText) const
    {
        if (CCondGroupDisplay* pGroup = Group(pszGroup))
            for (const auto& pItem : pGroup->items)
                if (pItem->text == pszText)
                    return pItem.get();
        return nullptr;
    }

    std::unique_ptr<CBlockXGCondition> m_pBlock;
};

TEST_F(BlockXGConditionTest, DiagnosisCatalogueLaysRatingsInTwoRowsAndSixSliderRows)
{
    CBlockXGCondition& block = Make(3, CRect(0, 0, 400, 900));
    ASSERT_EQ(block.GetGroups().size(), 3u);
    CCondGroupDisplay* pRatings = Group("综合评级");
    ASSERT_NE(pRatings, nullptr);
    ASSERT_EQ(pRatings->items.size(), 12u);
    const int left = 20;
    const int half = (400 - 5 - left) / 2;
    for (int i = 0; i < 12; ++i)
    {
        const RECT& rc = pRatings->items[i]->rect;
        const int j = i % 6;
        // Six ratings to a row, in two halves of three with 30 between neighbours. With half =
        // (400 - 5 - 20) / 2 = 187, item 0 starts at 20, item 3 at 20 + 97 + 90 = 207, the start
        // of the second half, and item 5 at 267.
        EXPECT_EQ(rc.left, left + (j / 3) * (half - 90) + j * 30) << i;
        EXPECT_EQ(rc.top, pRatings->items[0]->rect.top + (i / 6) * 30) << i;
    }
    CCondGroupDisplay* pDims = Group("六维单选");
    ASSERT_NE(pDims, nullptr);
    ASSERT_EQ(pDims->items.size(), 6u);
    for (int i = 0; i < 6; ++i)
    {
        const RECT& rc = pDims->items[i]->rect;
        EXPECT_EQ(rc.bottom - rc.top, 62);
        EXPECT_EQ(rc.top, pDims->items[0]->rect.top + i * 62);
        CRangeSlider* pSlider = block.GetSlider(pDims->items[i]->text);
        ASSERT_NE(pSlider, nullptr);
        CRect rcSlider;
        pSlider->GetWindowRect(&rcSlider);
        // The slider is a window of its own, so its screen position is brought into the block's
        // coordinates before it is compared with the item's rectangle.
        block.ScreenToClient(&rcSlider);
        EXPECT_EQ(rcSlider.top, rc.top);
        EXPECT_EQ(rcSlider.Height(), 58);
        // 400 - 5 - 28 - 20 = 347. The height of 58 leaves 4 free in the 62 of the row.
        EXPECT_EQ(rcSlider.Width(), 400 - 5 - 28 - left);
        // No distribution was set in this test, so 0 to 10 is the range a slider has without one.
        EXPECT_DOUBLE_EQ(pSlider->m_dMin, 0);
        EXPECT_DOUBLE_EQ(pSlider->m_dMax, 10);
    }
    EXPECT_FALSE(block.IsScrollBarShown());
    EXPECT_EQ(block.GetScrollOffset(), 0);
    EXPECT_FALSE(::IsRectEmpty(&block.GetExplainRect()));
}

TEST_F(BlockXGConditionTest, ScrollBarShowsOnOverflowAndMovesCaptionsWithSliders)
{
    CBlockXGCondition& block = Make(3, CRect(0, 0, 400, 300));
    ASSERT_TRUE(block.IsScrollBarShown());
    EXPECT_EQ(block.GetScrollBar().m_rc.right, 400);
    CCondDisplay* pRating = Item("综合评级", "A+");
    CRangeSlider* pSlider = block.GetSlider("公司运营");
    ASSERT_NE(pRating, nullptr);
    ASSERT_NE(pSlider, nullptr);
    const int nRatingTop = pRating->rect.top;
    CRect rcBefore;
    pSlider->GetWindowRect(&rcBefore);
    // Scrolling by 40 gives an offset of -40. Captions are rectangles that the block paints and
    // sliders are child windows, so the two are moved in different ways and must end up shifted by
    // the same amount.
    block.OnScroll(nullptr, 40);
    EXPECT_EQ(block.GetScrollOffset(), -40);
    EXPECT_EQ(pRating->rect.top, nRatingTop - 40);
    CRect rcAfter;
    pSlider->GetWindowRect(&rcAfter);
    EXPECT_EQ(rcAfter.top, rcBefore.top - 40);

    // Taller again: the bar goes and the offset returns to 0.
    block.SetRect(CRect(0, 0, 400, 1000));
    EXPECT_FALSE(block.IsScrollBarShown());
    EXPECT_EQ(block.GetScrollOffset(), 0);
    EXPECT_EQ(pRating->rect.top, nRatingTop);
}

TEST_F(BlockXGConditionTest, SmartCatalogueGivesWideCaptionsTwoColumns)
{
    CBlockXGCondition& block = Make(2, CRect(0, 0, 300, 900));
    CCondGroupDisplay* pGroup = Group("机构资金");
    ASSERT_NE(pGroup, nullptr);
    const int left = 20;
    // (300 - 5 - 20) / 4 = 68, so a caption wider than 48 no longer fits one column with its
    // margin of 20.
    const int nColumn = (300 - 5 - left) / 4;
    // Replays the column counter with the widths the block measured.
    int t = 0;
    int nRow = 0;
    const int nTop = pGroup->items[0]->rect.top;
    bool bWide = false;
    for (const auto& pItem : pGroup->items)
    {
        // The row changes only when the counter has passed 3. A wide caption at t = 2 brings it to
        // 4 and the next one starts a new row; a wide caption at t = 3 still stays in its row and
        // brings it to 5.
        if (t > 3)
        {
            ++nRow;
            t = 0;
        }
        EXPECT_EQ(pItem->rect.left, left + t * nColumn) << pItem->text.GetString();
        EXPECT_EQ(pItem->rect.top, nTop + nRow * 30) << pItem->text.GetString();
        const int cx = pItem->rect.right - pItem->rect.left;
        bWide = bWide || cx + 20 > nColumn;
        t += cx + 20 > nColumn ? 2 : 1;
    }
    // Makes sure that the two-column case really occurred; with narrow captions alone the loop
    // would pass without testing it.
    EXPECT_TRUE(bWide); // "今日阴线且资金流入" is wider than a column
    (void)block;
}

TEST_F(BlockXGConditionTest, GesturesOpenThePopupOrPostConditions)
{
    // Set before the block is made, so that its slider can pick the counts up on creation.
    SetDistribution("公司运营", 0, 10, {5, 50, 500});
    CBlockXGCondition& block = Make(3, CRect(0, 0, 400, 900));
    CCondDisplay* pMarket = Item("选择范围", "市场");
    ASSERT_NE(pMarket, nullptr);
    const CPoint ptMarket = CRect(pMarket->rect).CenterPoint();
    // A click on a mode-0 caption does nothing; hovering opens the pop-up.
    block.LButtonDown(0, ptMarket);
    block.LButtonUp(0, ptMarket);
    pelvar::ProcessPendingEvents();
    EXPECT_TRUE(m_page.messages.empty());
    // Hovering fills the shared pop-up with the conditions of the caption. It is a singleton, so
    // the checks below look at the same window.
    block.MouseHover(0, ptMarket);
    CDlgPop& pop = CDlgPop::GetInstance();
    EXPECT_TRUE(pop.IsWindowVisible());
    EXPECT_EQ(pop.GetConditionSet().m_strName, "市场");
    // Over a rating the pop-up goes.
    CCondDisplay* pA = Item("综合评级", "A");
    ASSERT_NE(pA, nullptr);
    const CPoint ptA = CRect(pA->rect).CenterPoint();
    block.MouseMove(0, ptA);
    EXPECT_FALSE(pop.IsWindowVisible());
    // A click on a rating posts it.
    block.LButtonUp(0, ptA);
    pelvar::ProcessPendingEvents();
    auto items = m_page.Items();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].GetCate(), "综合评级");
    EXPECT_EQ(items[0].GetUnit(), "A");
    // Clears the record, so the slider's message below is again the only one.
    m_page.FreeAll();

    // A slider released at 3.57 to 8.91 posts the custom range cut to one decimal.
    CRangeSlider* pSlider = block.GetSlider("公司运营");
    ASSERT_NE(pSlider, nullptr);
    EXPECT_EQ(pSlider->m_arrCounts.GetSize(), 3); // the distribution reached the slider
    pSlider->SetSelection(3.57, 8.91);
    ::RedrawWindow(pSlider->GetSafeHwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    // Read after the forced repaint, so that the thumb's rectangle matches the new selection.
    const CPoint ptThumb = pSlider->m_rcHighThumb.CenterPoint();
    // Pressed and released at the same point: nothing is dragged, so the release posts the
    // selection set above.
    pSlider->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(ptThumb.x, ptThumb.y));
    pSlider->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(ptThumb.x, ptThumb.y));
    pelvar::ProcessPendingEvents();
    items = m_page.Items();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].GetCate(), "公司运营");
    EXPECT_EQ(items[0].GetUnit(), "自定义");
    // 3.57 gives 3.5, where rounding would give 3.6.
    EXPECT_EQ(items[0].GetValue1(), "3.5");
    EXPECT_EQ(items[0].GetValue2(), "8.9");
}

TEST_F(BlockXGConditionTest, MarkChosenLightsValuesNeverGroupCaptions)
{
    CBlockXGCondition& block = Make(3, CRect(0, 0, 400, 900));
    CRangeSlider* pSlider = block.GetSlider("消息评测");
    // A selection that is not in the chosen set. MarkChosen has to put it back to the full range 0
    // to 10, since the block shows just what the set contains.
    pSlider->SetSelection(2, 3);
    CXGCondSet chosen;
    CXGCondItem item;
    // Category and unit are enough for a match; the item has no values.
    item.SetCateUnit("综合评级", "A");
    chosen.AddItem(item);
    block.MarkChosen(chosen);
    for (const auto& pGroup : block.GetGroups())
        for (const auto& pItem : pGroup->items)
            EXPECT_EQ(pItem->state, pItem->text == "A" ? 1 : 0) << pItem->text.GetString();
    EXPECT_DOUBLE_EQ(pSlider->m_dLow, 0);
    EXPECT_DOUBLE_EQ(pSlider->m_dHigh, 10);
}

TEST_F(BlockXGConditionTest, DestroyingABlockRemovesOnlyItsOwnBubbles)
{
    // The set has to exist before the block does, so that it counts as the application's and not
    // as the block's own.
    CFloatTipSet::EnsureInstance();
    CFloatTipSet* pSet = CFloatTipSet::Instance;
    CWnd other;
    ASSERT_TRUE(
        other.CreateEx(0, nullptr, "other", WS_CHILD, 0, 0, 10, 10, m_page.GetSafeHwnd(), nullptr));
    const RECT rcOther{0, 0, 10, 10};
    CFloatTipSet::ShowTip(pSet, &other, "", "别的提示", &rcOther, 68, CFloatTipSet::KIND_TITLED,
                          "other");
    CBlockXGCondition& block = Make(3, CRect(0, 0, 400, 900));
    const CPoint pt = CRect(block.GetExplainRect()).CenterPoint();
    block.MouseMove(0, pt);
    // Confirms that the hover did open a bubble of the block, otherwise its removal would not be
    // tested.
    ASSERT_NE(pSet->Find(&block, nullptr, &block.GetExplainRect()), nullptr);
    // From here on the reference block dangles; the checks below use only the set and the other
    // window.
    m_pBlock.reset();
    EXPECT_EQ(CFloatTipSet::Instance, pSet); // the application's set stays
    EXPECT_NE(pSet->Find(&other, "other", nullptr), nullptr);
    // The set outlives this test, so the bubble of the local window is removed before that window
    // is destroyed.
    CFloatTipSet::RemoveOwner(pSet, &other);
    other.DestroyWindow();
}

TEST_F(BlockXGConditionTest, ScreenshotOfTheDiagnosisCatalogueWithHistograms)
{
    // All six dimensions get their counts before the block is made, so each slider draws a
    // histogram.
    for (const char* pszDim :
         {"公司运营", "消息评测", "行业背景", "个股走势", "板块走势", "机构动向"})
        SetDistribution(pszDim, 0, 10, {2, 8, 40, 160, 600, 900, 400, 120, 30, 1});
    CBlockXGCondition& block = Make(3, CRect(0, 0, 420, 620));
    CRangeSlider* pSlider = block.GetSlider("公司运营");
    pSlider->SetSelection(2.5, 7.5);
    ::RedrawWindow(block.GetSafeHwnd(), nullptr, nullptr,
                   RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    pelvar::ProcessPendingEvents();
    EXPECT_TRUE(pelvar::SaveWindowPng(block.GetSafeHwnd(),
                                      testsupport::ScreenshotPath("screening-catalogue-blue.png")));
    // The thumbs stand where the selection puts them: at 2.5 and 7.5 of the track.
    const int nTrack = pSlider->m_nTrackWidth;
    // The track starts at 60, and 2.5 of 10 is a quarter of it, rounded to the nearest pixel. A
    // track of 200 would put the thumb at 60 + 50 = 110.
    EXPECT_EQ(pSlider->m_rcLowThumb.left, 60 + (int)(nTrack * 0.25 + 0.5));
    CImage* pUp = CResourceManager::getInstance()->GetAppImage("xuangu_rangeslider_up");
    // The expected colour is read from the skin's own image, in the middle of its third row from
    // the bottom, so the test does not depend on a fixed colour. The window is sampled at the
    // matching row above the histogram's bottom.
    const COLORREF clrThumb = pUp->GetPixel(pUp->GetWidth() / 2, pUp->GetHeight() - 3);
    const int y = pSlider->m_rcHistogram.bottom - 3;
    EXPECT_EQ(
        pelvar::GetWindowPixel(pSlider->GetSafeHwnd(), pSlider->m_rcLowThumb.CenterPoint().x, y),
        clrThumb);
    EXPECT_EQ(
        pelvar::GetWindowPixel(pSlider->GetSafeHwnd(), pSlider->m_rcHighThumb.CenterPoint().x, y),
        clrThumb);
}

// ---- the chosen-conditions block ----

class BlockXGSelectConditionTest : public screeningui::ScreeningUiTest
{
protected:
    void SetUp() override
    {
        screeningui::ScreeningUiTest::SetUp();
        m_pBlock = std::make_unique<CBlockXGSelectCondition>(&m_page, nullptr);
        ASSERT_TRUE(m_pBlock->CreateBlock(&m_page, 101));
        m_pBlock->SetVisible(TRUE);
        m_pBlock->SetRect(CRect(0, 0, 800, 80));
    }
    void TearDown() override
    {
        // As with the catalogue block, the child goes before its parent window.
        m_pBlock.reset();
        screeningui::ScreeningUiTest::TearDown();
    }
    // The empty default values suit ratings and fixed units; only a custom range needs both.
    static CXGCondItem MakeItem(BYTE cSelMode, const char* pszCate, const char* pszUnit,
                                const char* v1 = "", const char* v2 = "")
    {
        CXGCondItem item;
        item.SetFields(cSelMode, pszCate, pszUnit, v1, 0, v2, 0, 0);
        return item;
    }
    // The texts in the order of the entries, so comparisons also check where an entry stands.
    std::vector<std::string> Labels() const
    {
        std::vector<std::string> out;
        for (const auto& pEntry : m_pBlock->GetEntries())
            out.push_back(pEntry->display.GetString());
        return out;
    }

    std::unique_ptr<CBlockXGSelectCondition> m_pBlock;
};

TEST_F(BlockXGSelectConditionTest, EntriesToggleAndACustomRangeReplacesTheLast)
{
    // AddEntry returns 1 when the condition is in the block afterwards, also when it replaced
    // another, and 0 when the call took it away.
    EXPECT_EQ(m_pBlock->AddEntry(MakeItem(1, "综合评级", "A+")), 1);
    EXPECT_EQ(m_pBlock->AddEntry(MakeItem(1, "综合评级", "B")), 1);
    EXPECT_EQ(Labels(), (std::vector<std::string>{"综合评级 : A+", "综合评级 : B"}));
    EXPECT_EQ(m_pBlock->AddEntry(MakeItem(1, "综合评级", "A+")), 0); // taken away
    EXPECT_EQ(Labels(), (std::vector<std::string>{"综合评级 : B"}));

    EXPECT_EQ(m_pBlock->AddEntry(MakeItem(0, "总股本", "自定义", "500000", "2000000")), 1);
    // Share numbers are shown divided by 10000 with one decimal: 500000 becomes 50.0 and 2000000
    // becomes 200.0.
    EXPECT_EQ(Labels().back(), "总股本 : 50.0~200.0");
    EXPECT_EQ(m_pBlock->AddEntry(MakeItem(0, "总股本", "自定义", "100000", "300000")), 1);
    EXPECT_EQ(Labels(), (std::vector<std::string>{"综合评级 : B", "总股本 : 10.0~30.0"}));
    EXPECT_TRUE(m_pBlock->IsWindowVisible());
    pelvar::ProcessPendingEvents();
    // The block posts its height as it changes and the page makes room for it, so the last message
    // is the one that counts.
    const auto heights = m_page.WParamsOf(WM_XG_SELECTION_HEIGHT);
    ASSERT_FALSE(heights.empty());
    EXPECT_GT(heights.back(), 0u);
}

TEST_F(BlockXGSelectConditionTest, IconClickAsksTheClearButtonEmptiesAndTheEmptyBlockHides)
{
    m_pBlock->AddEntry(MakeItem(1, "综合评级", "A"));
    m_pBlock->AddEntry(MakeItem(0, "市场", "沪市A股"));
    pelvar::ProcessPendingEvents();
    // Forgets the messages from adding the entries, so that only those of the click are counted.
    m_page.FreeAll();
    const CPoint ptIcon = CRect(m_pBlock->GetEntries()[0]->iconRect).CenterPoint();
    m_pBlock->LButtonDown(0, ptIcon);
    m_pBlock->LButtonUp(0, ptIcon);
    pelvar::ProcessPendingEvents();
    const auto removals = m_page.Items(WM_XG_REMOVE_CONDITION);
    ASSERT_EQ(removals.size(), 1u);
    EXPECT_EQ(removals[0].GetCate(), "综合评级");
    EXPECT_EQ(removals[0].GetUnit(), "A");
    EXPECT_EQ(m_pBlock->GetEntries().size(), 2u); // the page removes it
    m_page.FreeAll();

    const CPoint ptClear = CRect(m_pBlock->GetClearButton().GetRect()).CenterPoint();
    m_pBlock->LButtonDown(0, ptClear);
    m_pBlock->LButtonUp(0, ptClear);
    pelvar::ProcessPendingEvents();
    EXPECT_TRUE(m_pBlock->GetEntries().empty());
    // The order matters: the new height is posted first, then the notice that the selection was
    // cleared.
    EXPECT_EQ(m_page.Ids(), (std::vector<UINT>{WM_XG_SELECTION_HEIGHT, WM_XG_SELECTION_CLEARED}));
    EXPECT_EQ(m_page.WParamsOf(WM_XG_SELECTION_HEIGHT), std::vector<WPARAM>{0});
    EXPECT_FALSE(m_pBlock->IsWindowVisible());

    // Removing the last entry through the page hides it too.
    m_page.FreeAll();
    m_pBlock->AddEntry(MakeItem(1, "综合评级", "C"));
    // A fresh item with the same category and unit finds the entry; it need not be the same
    // object.
    m_pBlock->RemoveEntry(MakeItem(1, "综合评级", "C"));
    pelvar::ProcessPendingEvents();
    // Adding posted a height as well, so the last message is checked and not the first.
    EXPECT_EQ(m_page.WParamsOf(WM_XG_SELECTION_HEIGHT).back(), 0u);
    EXPECT_FALSE(m_pBlock->IsWindowVisible());
}

} // namespace screeningblockstest
