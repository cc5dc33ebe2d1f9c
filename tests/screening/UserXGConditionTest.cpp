// The block of the user's saved condition sets: its rows, the unfolding of a set into its
// conditions by category, the clicks that select, run, fold and delete a set, the reload on
// 3178, the scroll bar of a long list and what it paints.
#include "platform/win/user/GuiTesting.h"
#include "platform/wqframe/ResourceManager.h"
#include "screening/XGUserCondManager.h"
#include "screening/blocks/BlockUserXGCondition.h"
#include "tests/screening/ScreeningUiSupport.h"
#include "tests/support/TestSupport.h"
#include "ui/dialogs/DlgWarning.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace userxgconditiontest
{

constexpr int kWidth = 300;

CXGCondItem Cond(const char* pszCate, const char* pszUnit, const char* pszV1 = "",
                 const char* pszV2 = "")
{
    CXGCondItem item;
    item.SetAll(1, 0, pszCate, pszUnit, pszV1, 0, pszV2, 0, 0, 0);
    return item;
}

CXGCondSet Set(const char* pszName, std::vector<CXGCondItem> items, BYTE cType = 3)
{
    CXGCondSet set;
    set.m_strName = pszName;
    set.m_cType = cType;
    set.m_arrItems = std::move(items);
    return set;
}

// What an entry shows and where, relative to its row.
struct Shown
{
    std::string display;
    int x;    // left edge less the row's left
    int line; // 0 for the first line below the row
};

class BlockUserXGConditionTest : public screeningui::ScreeningUiTest
{
protected:
    void SetUp() override
    {
        screeningui::ScreeningUiTest::SetUp();
        // No user-data object: the store keeps its sets in memory only.
        Store().Load(CString(m_app.str().c_str()) + "none\\");
    }
    void TearDown() override
    {
        m_pBlock.reset();
        Store().Load(CString(m_app.str().c_str()) + "none\\");
        screeningui::ScreeningUiTest::TearDown();
    }
    static CXGUserCondManager& Store() { return CXGUserCondManager::GetInstance(); }

    CBlockUserXGCondition& Make(int nHeight = 400)
    {
        m_pBlock = std::make_unique<CBlockUserXGCondition>(&m_page, nullptr);
        EXPECT_TRUE(m_pBlock->CreateBlock(&m_page, 100));
        m_pBlock->OnSkinChanged();
        m_pBlock->SetVisible(TRUE);
        m_pBlock->SetRect(CRect(0, 0, kWidth, nHeight));
        return *m_pBlock;
    }
    // A block in the given skin, its second saved set opened by a click and painted.
    CBlockUserXGCondition& OpenSecondSetIn(const char* pszSkin)
    {
        m_skin.Select(PELVAR_PROGRAM_DIR "Skin/", pszSkin);
        LoadSkinColors();
        LoadSkinFonts();
        CBlockUserXGCondition& block = Make(300);
        Click(RowPoint(1));
        RunPosts();
        block.Invalidate(FALSE);
        block.UpdateWindow();
        pelvar::ProcessPendingEvents();
        return block;
    }
    void Click(CPoint pt)
    {
        HWND hwnd = m_pBlock->GetSafeHwnd();
        ::SendMessage(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(pt.x, pt.y));
        ::SendMessage(hwnd, WM_LBUTTONUP, 0, MAKELPARAM(pt.x, pt.y));
        pelvar::ProcessPendingEvents();
    }
    // The middle of a row's name.
    CPoint RowPoint(int nRow) const
    {
        const RECT& rc = m_pBlock->GetRows()[nRow]->header;
        return CPoint(rc.left + 60, (rc.top + rc.bottom) / 2);
    }
    CPoint DeletePoint(int nRow) const
    {
        return m_pBlock->DeleteZone(*m_pBlock->GetRows()[nRow]).CenterPoint();
    }
    std::vector<Shown> Entries(int nRow) const
    {
        std::vector<Shown> out;
        const CCondGroupDisplay& row = *m_pBlock->GetRows()[nRow];
        for (const auto& pItem : row.items)
        {
            const auto& entry = static_cast<const CCondDisplayExt&>(*pItem);
            out.push_back({entry.display.GetString(),
                           static_cast<int>(entry.rect.left - row.header.left),
                           static_cast<int>(entry.rect.top - row.header.bottom) / 20});
        }
        return out;
    }
    // The names of the 3557 posts, freed.
    std::vector<std::string> RunPosts()
    {
        std::vector<std::string> names;
        for (const testsupport::Message& m : m_page.Of(WM_XG_SAVED_SET_SOURCE))
        {
            EXPECT_EQ(m.wParam, 1u);
            names.push_back(reinterpret_cast<CString*>(m.lParam)->GetString());
        }
        m_page.FreeAll();
        return names;
    }
    // Answers the delete question; the texts asked are kept.
    pelvar::ScopedModalAnswerer Answer(INT_PTR nAnswer)
    {
        return pelvar::ScopedModalAnswerer(
            [this, nAnswer](const pelvar::ModalRequest& request, INT_PTR& result)
            {
                auto* pWarning = dynamic_cast<CDlgWarning*>(CWnd::FromHandle(request.hwnd));
                m_questions.push_back(pWarning ? pWarning->GetText().GetString() : "?");
                result = nAnswer;
                return true;
            });
    }

    std::unique_ptr<CBlockUserXGCondition> m_pBlock;
    std::vector<std::string> m_questions;
};

TEST_F(BlockUserXGConditionTest, OneFoldedRowPerSavedSetInStoreOrder)
{
    for (const char* pszName : {"低价", "高成长", "评级A"})
        ASSERT_TRUE(Store().AddSet(Set(pszName, {Cond("综合评级", "A")})));
    CBlockUserXGCondition& block = Make();
    ASSERT_EQ(block.GetRows().size(), 3u);
    const char* const names[] = {"低价", "高成长", "评级A"};
    for (int i = 0; i < 3; ++i)
    {
        const CCondGroupDisplay& row = *block.GetRows()[i];
        EXPECT_EQ(row.name, CString(names[i]));
        EXPECT_EQ(CRect(row.header), CRect(0, 30 * i, kWidth, 30 * i + 30));
        EXPECT_TRUE(row.items.empty());
        EXPECT_EQ(row.itemsArea.top, row.itemsArea.bottom);
    }
    EXPECT_EQ(block.GetSelected(), -1);
    EXPECT_FALSE(block.IsScrollBarShown());
}

TEST_F(BlockUserXGConditionTest, AClickSelectsRunsAndUnfoldsBySetCategories)
{
    ASSERT_TRUE(Store().AddSet(Set(
        "混合", {Cond("综合评级", "A+"), Cond("形态条件", "MACD金叉"), Cond("综合评级", "B")})));
    ASSERT_TRUE(Store().AddSet(Set("其后", {Cond("综合评级", "A")})));
    CBlockUserXGCondition& block = Make();
    Click(RowPoint(0));
    EXPECT_EQ(block.GetSelected(), 0);
    EXPECT_EQ(RunPosts(), (std::vector<std::string>{"混合"}));
    // Two lines: a category opens each, its values from x 77 on the same line.
    const std::vector<Shown> entries = Entries(0);
    ASSERT_EQ(entries.size(), 5u);
    const Shown expected[] = {{"综合评级", 20, 0},
                              {"综合评级:A+", 77, 0},
                              {"综合评级:B", 0, 0}, // placed after the first value
                              {"形态条件", 20, 1},
                              {"MACD金叉", 77, 1}};
    for (size_t i = 0; i < entries.size(); ++i)
    {
        EXPECT_EQ(entries[i].display, expected[i].display) << i;
        EXPECT_EQ(entries[i].line, expected[i].line) << i;
        if (i != 2)
        {
            EXPECT_EQ(entries[i].x, expected[i].x) << i;
        }
    }
    // The second value stands 30 px right of the first.
    const auto& first = *block.GetRows()[0]->items[1];
    EXPECT_EQ(block.GetRows()[0]->items[2]->rect.left, first.rect.right + 30);
    const CCondGroupDisplay& row = *block.GetRows()[0];
    EXPECT_EQ(row.itemsArea.bottom - row.itemsArea.top, 40);
    // The next row moved below the unfolded area.
    EXPECT_EQ(block.GetRows()[1]->header.top, 70);

    // Another click on the open row runs it again; one on its folder icon folds it.
    Click(RowPoint(0));
    EXPECT_EQ(RunPosts(), (std::vector<std::string>{"混合"}));
    EXPECT_EQ(block.GetRows()[0]->items.size(), 5u);
    Click(block.FolderZone(*block.GetRows()[0]).CenterPoint());
    EXPECT_TRUE(RunPosts().empty());
    EXPECT_TRUE(block.GetRows()[0]->items.empty());
    EXPECT_EQ(block.GetRows()[1]->header.top, 30);
    EXPECT_EQ(block.GetSelected(), 0);
}

TEST_F(BlockUserXGConditionTest, EntriesShowCustomRangesScaledAndWrapLongLines)
{
    struct Case
    {
        const char* what;
        CXGCondSet set;
        std::vector<std::string> displays;
    };
    const Case cases[] = {
        {"custom range",
         Set("股本", {Cond("总股本", "自定义", "500000", "2000000")}, 2),
         {"股本结构", "总股本:50.0~200.0"}},
        {"unknown condition", Set("未知", {Cond("综合评级", "A"), Cond("神秘指标", "x")}), {}},
        {"pattern values",
         Set("形态", {Cond("形态条件", "量能巨变"), Cond("形态条件", "52周新高")}, 1),
         {"形态条件", "量能巨变", "52周新高"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        CCondGroupDisplay row;
        CBlockUserXGCondition block(nullptr, nullptr);
        EXPECT_EQ(block.BuildEntries(c.set, row), !c.displays.empty());
        std::vector<std::string> shown;
        for (const auto& pItem : row.items)
            shown.push_back(static_cast<const CCondDisplayExt&>(*pItem).display.GetString());
        EXPECT_EQ(shown, c.displays);
    }

    // Values that do not fit the row go on to a new line at x 77.
    std::vector<CXGCondItem> many;
    for (const char* pszUnit : {"A+", "A", "A-", "B+", "B", "B-", "C+", "C"})
        many.push_back(Cond("综合评级", pszUnit));
    ASSERT_TRUE(Store().AddSet(Set("多评级", many)));
    CBlockUserXGCondition& block = Make();
    Click(RowPoint(0));
    RunPosts();
    const CCondGroupDisplay& row = *block.GetRows()[0];
    ASSERT_EQ(row.items.size(), 9u);
    int nLines = 1;
    for (size_t i = 2; i < row.items.size(); ++i)
    {
        const RECT& prev = row.items[i - 1]->rect;
        const RECT& rc = row.items[i]->rect;
        EXPECT_LE(rc.right, kWidth) << i;
        if (rc.top == prev.top)
            EXPECT_EQ(rc.left, prev.right + 30) << i;
        else
        {
            EXPECT_EQ(rc.top, prev.bottom) << i;
            EXPECT_EQ(rc.left, 77) << i;
            // It would have passed the row's right edge.
            EXPECT_GT(prev.right + (rc.right - rc.left) + 30, kWidth) << i;
            ++nLines;
        }
    }
    EXPECT_GT(nLines, 1);
    EXPECT_EQ(row.itemsArea.bottom - row.itemsArea.top, 20 * nLines);
}

TEST_F(BlockUserXGConditionTest, ASetNamingAnUnknownConditionOrGoneFromTheStoreUnfoldsEmpty)
{
    ASSERT_TRUE(Store().AddSet(Set("未知", {Cond("神秘指标", "x")})));
    ASSERT_TRUE(Store().AddSet(Set("将删", {Cond("综合评级", "A")})));
    CBlockUserXGCondition& block = Make();
    Click(RowPoint(0));
    EXPECT_EQ(block.GetSelected(), 0);
    EXPECT_TRUE(block.GetRows()[0]->items.empty());
    EXPECT_EQ(RunPosts(), (std::vector<std::string>{"未知"}));
    // Removed behind the block's back: selected, but nothing to run.
    ASSERT_TRUE(Store().RemoveSet("将删"));
    Click(RowPoint(1));
    EXPECT_EQ(block.GetSelected(), 1);
    EXPECT_TRUE(block.GetRows()[1]->items.empty());
    EXPECT_TRUE(RunPosts().empty());
}

TEST_F(BlockUserXGConditionTest, TheDeleteZoneAsksOnTheSelectedRowOnly)
{
    for (const char* pszName : {"甲", "乙", "丙"})
        ASSERT_TRUE(Store().AddSet(Set(pszName, {Cond("综合评级", "A")})));
    CBlockUserXGCondition& block = Make();
    {
        auto answer = Answer(IDOK);
        // Not selected: the zone only selects and runs the set.
        Click(DeletePoint(1));
        EXPECT_TRUE(m_questions.empty());
        EXPECT_EQ(block.GetSelected(), 1);
        EXPECT_EQ(RunPosts(), (std::vector<std::string>{"乙"}));
    }
    {
        // Selected, the question cancelled: nothing changes.
        auto answer = Answer(IDCANCEL);
        Click(DeletePoint(1));
        EXPECT_EQ(m_questions, (std::vector<std::string>{"是否要删除该自定义条件？"}));
        EXPECT_EQ(block.GetRows().size(), 3u);
        EXPECT_EQ(Store().GetCount(), 3);
        EXPECT_TRUE(m_page.messages.empty());
        EXPECT_EQ(block.GetSelected(), 1);
    }
    m_questions.clear();
    {
        auto answer = Answer(IDOK);
        Click(DeletePoint(1));
        EXPECT_EQ(m_questions.size(), 1u);
    }
    EXPECT_EQ(m_page.Ids(), (std::vector<UINT>{WM_XG_CLEAR_USER_SET}));
    CXGCondSet gone;
    EXPECT_FALSE(Store().FindSet("乙", gone));
    ASSERT_EQ(block.GetRows().size(), 2u);
    EXPECT_EQ(block.GetRows()[1]->name, CString("丙"));
    // The rows below close up; the unfolded area of the deleted row went with it.
    EXPECT_EQ(block.GetRows()[1]->header.top, 30);
    EXPECT_EQ(block.GetSelected(), -1);
}

TEST_F(BlockUserXGConditionTest, UserDataReloadFoldsEveryRowAndKeepsTheSelectedIndex)
{
    ASSERT_TRUE(Store().AddSet(Set("甲", {Cond("综合评级", "A")})));
    ASSERT_TRUE(Store().AddSet(Set("乙", {Cond("综合评级", "B")})));
    CBlockUserXGCondition& block = Make();
    Click(RowPoint(1));
    RunPosts();
    ASSERT_FALSE(block.GetRows()[1]->items.empty());
    // The download brought one more set.
    ASSERT_TRUE(Store().AddSet(Set("丙", {Cond("综合评级", "C")})));
    block.DoMessage(3178, 0, 0);
    ASSERT_EQ(block.GetRows().size(), 3u);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_TRUE(block.GetRows()[i]->items.empty()) << i;
        EXPECT_EQ(block.GetRows()[i]->header.top, 30 * i);
    }
    EXPECT_EQ(block.GetSelected(), 1);
    // Other messages leave the rows alone.
    Click(RowPoint(0));
    RunPosts();
    block.DoMessage(3177, 0, 0);
    EXPECT_FALSE(block.GetRows()[0]->items.empty());
}

TEST_F(BlockUserXGConditionTest, ThePageShowsAChangedSetAndAppendsASavedOne)
{
    ASSERT_TRUE(Store().AddSet(Set("甲", {Cond("综合评级", "A")})));
    ASSERT_TRUE(Store().AddSet(Set("乙", {Cond("综合评级", "B")})));
    CBlockUserXGCondition& block = Make();
    // The page's copy, not the store's, is shown.
    block.ShowSet(Set("乙", {Cond("综合评级", "B"), Cond("综合评级", "C")}));
    EXPECT_EQ(block.GetSelected(), 1);
    std::vector<std::string> shown;
    for (const Shown& s : Entries(1))
        shown.push_back(s.display);
    EXPECT_EQ(shown, (std::vector<std::string>{"综合评级", "综合评级:B", "综合评级:C"}));
    block.ShowSet(Set("无此名", {Cond("综合评级", "A")}));
    EXPECT_EQ(block.GetSelected(), 1);

    ASSERT_TRUE(Store().AddSet(Set("丙", {Cond("综合评级", "C")})));
    block.AppendLatest();
    ASSERT_EQ(block.GetRows().size(), 3u);
    EXPECT_EQ(block.GetRows()[2]->name, CString("丙"));
    EXPECT_EQ(block.GetRows()[2]->header.top, block.GetRows()[1]->itemsArea.bottom);
    EXPECT_TRUE(block.GetRows()[2]->items.empty());
    EXPECT_TRUE(m_page.messages.empty());
}

TEST_F(BlockUserXGConditionTest, ALongListScrollsAndTheDeleteZoneMakesRoomForTheBar)
{
    for (int i = 0; i < 12; ++i)
    {
        CString strName;
        strName.Format("条件%d", i);
        ASSERT_TRUE(Store().AddSet(Set(strName, {Cond("综合评级", "A")})));
    }
    CBlockUserXGCondition& block = Make(200);
    ASSERT_TRUE(block.IsScrollBarShown());
    EXPECT_EQ(CRect(block.GetScrollBar().m_rc), CRect(kWidth - 16, 0, kWidth, 200));
    EXPECT_EQ(block.GetScrollBar().m_si.nMax, 12 * 30 - 200);
    EXPECT_EQ(block.DeleteZone(*block.GetRows()[0]), CRect(kWidth - 37, 0, kWidth - 12, 30));
    block.OnScroll(nullptr, 90);
    EXPECT_EQ(block.GetScrollOffset(), -90);
    EXPECT_EQ(block.GetRows()[3]->header.top, 0);
    // A click now hits the row under the point, scrolled.
    Click(CPoint(60, 15));
    EXPECT_EQ(block.GetSelected(), 3);
    EXPECT_EQ(RunPosts(), (std::vector<std::string>{"条件3"}));
    // Tall enough again: the bar goes and the rows return to the top.
    block.SetRect(CRect(0, 0, kWidth, 600));
    EXPECT_FALSE(block.IsScrollBarShown());
    EXPECT_EQ(block.GetScrollOffset(), 0);
    EXPECT_EQ(block.GetRows()[0]->header.top, 0);
}

TEST_F(BlockUserXGConditionTest, PaintsTheOpenSetOnTheRedAreaInBothSkins)
{
    ASSERT_TRUE(Store().AddSet(Set("甲", {Cond("综合评级", "A")})));
    ASSERT_TRUE(Store().AddSet(Set("乙", {Cond("综合评级", "B"), Cond("形态条件", "MACD金叉")})));
    for (const char* pszSkin : {"blue", "black"})
    {
        SCOPED_TRACE(pszSkin);
        CBlockUserXGCondition& block = OpenSecondSetIn(pszSkin);
        CResourceManager* pSkin = CResourceManager::getInstance();
        HWND hwnd = block.GetSafeHwnd();
        const CCondGroupDisplay& row = *block.GetRows()[1];
        // The unfolded area is red from 5 px in; the rest of the block is the panel's blue.
        EXPECT_EQ(pelvar::GetWindowPixel(hwnd, row.itemsArea.right - 3, row.itemsArea.bottom - 2),
                  pSkin->GetAppColor("qkt_red"));
        EXPECT_EQ(pelvar::GetWindowPixel(hwnd, 2, row.itemsArea.bottom - 2),
                  pSkin->GetAppColor("qkt_blue"));
        EXPECT_EQ(pelvar::GetWindowPixel(hwnd, kWidth / 2, 280), pSkin->GetAppColor("qkt_blue"));
        // The separator above the second row.
        EXPECT_EQ(pelvar::GetWindowPixel(hwnd, 100, row.header.top),
                  pSkin->GetAppColor("border_line_dark"));
        // Some caption text is drawn in the caption colour on the red area.
        const RECT& rcCaption = row.items[0]->rect;
        bool bCaptionInk = false;
        for (int x = rcCaption.left; x < rcCaption.right && !bCaptionInk; ++x)
            for (int y = rcCaption.top; y < rcCaption.bottom && !bCaptionInk; ++y)
                bCaptionInk = pelvar::GetWindowPixel(hwnd, x, y) != pSkin->GetAppColor("qkt_red");
        EXPECT_TRUE(bCaptionInk);
        EXPECT_TRUE(pelvar::SaveWindowPng(
            hwnd, testsupport::ScreenshotPath(
                      (std::string("xuangu-usercond-") + pszSkin + ".png").c_str())));
        m_pBlock.reset();
    }
}

// The categories and values of an open set must read on their area in every template.
TEST_F(BlockUserXGConditionTest, TheOpenSetsEntriesReadOnTheirAreaInEveryTemplate)
{
    ASSERT_TRUE(Store().AddSet(Set("甲", {Cond("综合评级", "A")})));
    ASSERT_TRUE(Store().AddSet(Set("乙", {Cond("综合评级", "B"), Cond("形态条件", "MACD金叉")})));
    for (const char* pszSkin : {"blue", "black", "white"})
    {
        SCOPED_TRACE(pszSkin);
        CBlockUserXGCondition& block = OpenSecondSetIn(pszSkin);
        HWND hwnd = block.GetSafeHwnd();
        const COLORREF clrArea = CResourceManager::getInstance()->GetAppColor("qkt_red");
        const CCondGroupDisplay& row = *block.GetRows()[1];
        ASSERT_FALSE(row.items.empty());
        for (const auto& pItem : row.items)
        {
            const RECT& rc = pItem->rect;
            double dBest = 1.0;
            for (int x = rc.left; x < rc.right; ++x)
                for (int y = rc.top; y < rc.bottom; ++y)
                    dBest = std::max(dBest, testsupport::ContrastRatio(
                                                pelvar::GetWindowPixel(hwnd, x, y), clrArea));
            EXPECT_GE(dBest, 4.5) << pItem->text.GetString();
        }
        m_pBlock.reset();
    }
}

} // namespace userxgconditiontest
