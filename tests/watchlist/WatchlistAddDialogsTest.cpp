// The two ways into the watchlist outside its grid: the popup of the chart headers, which adds a
// goods and goes after 1.5 s or asks before it removes one, and the add-stocks dialog with its
// 12 chips, its refusals and its Enter key.
#include "tests/core/CoreTestSupport.h"

#include "core/base/ShellServices.h"
#include "core/goods/Goods.h"
#include "core/goods/GoodsTable.h"
#include "core/groups/Group.h"
#include "core/groups/GroupFile.h"
#include "platform/win/user/GuiApplication.h"
#include "platform/win/user/GuiTesting.h"
#include "shell/app/ShellMessages.h"
#include "shell/keyboard/KeyBoardData.h"
#include "tests/support/ProgramSkin.h"
#include "tests/support/TestSupport.h"
#include "watchlist/DataZiXuanGu.h"
#include "watchlist/dialogs/DlgZXGAddTemplate.h"
#include "watchlist/dialogs/DlgZXGTip.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

namespace
{

constexpr DWORD kHeld = 600000;
// Thirteen stocks not in the watchlist.
std::vector<DWORD> FreeStocks()
{
    std::vector<DWORD> ids;
    for (DWORD i = 0; i < 13; ++i)
        ids.push_back(600010 + i);
    return ids;
}

std::vector<DWORD> WatchlistIds()
{
    CArray<DWORD, DWORD> arrIds;
    GetGroupGoodsIds(GROUP_CATEGORY_USER, GROUP_NAME_WATCHLIST, arrIds);
    return std::vector<DWORD>(arrIds.GetData(), arrIds.GetData() + arrIds.GetSize());
}

class WatchlistAddDialogsTest : public coretest::ProgramFolderTest
{
protected:
    WatchlistAddDialogsTest() : m_skin(PELVAR_PROGRAM_DIR "Skin/", "blue")
    {
        pelvar::EnsureGuiApplication();
        DestroyGoodsTable();
        GetGoodsTable()->GetGoods(kHeld, TRUE);
        int n = 0;
        for (DWORD id : FreeStocks())
        {
            // Names as wide as the chips must show: four double-byte characters.
            const CString strName = CString("股票名") + static_cast<char>('A' + n++);
            std::strncpy(GetGoodsTable()->GetGoods(id, TRUE)->m_szName, strName,
                         sizeof(CGoods::m_szName));
        }
        CArray<DWORD, DWORD> ids;
        ids.Add(kHeld);
        EXPECT_TRUE(SaveGroupIds(GROUP_CATEGORY_USER, GROUP_NAME_WATCHLIST, ids));
    }
    ~WatchlistAddDialogsTest() override
    {
        CDlgZXGTip::DeleteInstance();
        DestroyGoodsTable();
    }
    void Advance(uint64_t ms)
    {
        for (uint64_t done = 0; done < ms; done += 100)
        {
            m_clock.Advance(100);
            pelvar::ProcessPendingEvents();
        }
    }
    static void Click(CWnd* pWnd, CPoint pt)
    {
        pWnd->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(pt.x, pt.y));
        pWnd->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(pt.x, pt.y));
    }
    static std::string Shot(const char* pszName) { return testsupport::ScreenshotPath(pszName); }
    // A pick of the code box's list, as the list posts it.
    static void Pick(CDlgZXGAddTemplate& dialog, DWORD dwGoodsID)
    {
        auto* pPick = new InputResult_t;
        pPick->nType = 3;
        pPick->dwGoodsID = dwGoodsID;
        dialog.PostMessage(WM_PELVAR_KEYBOARDPICK, reinterpret_cast<WPARAM>(pPick), 0);
        pelvar::ProcessPendingEvents();
    }
    // Runs the dialog; drive works on the shown dialog before the answer is given.
    INT_PTR Run(CDlgZXGAddTemplate& dialog, INT_PTR answer, const std::function<void()>& drive)
    {
        pelvar::ScopedModalAnswerer answerer(
            [&](const pelvar::ModalRequest& request, INT_PTR& result)
            {
                if (request.id != CDlgZXGAddTemplate::IDD)
                    return false;
                ::ShowWindow(request.hwnd, SW_SHOW);
                drive();
                result = answer;
                return true;
            });
        return dialog.DoModal();
    }

    testsupport::ProgramSkin m_skin;
};

TEST_F(WatchlistAddDialogsTest, TipAddsAGoodsAndGoesAfterASecondAndAHalf)
{
    CDlgZXGTip* pTip = CDlgZXGTip::GetInstance();
    ASSERT_TRUE(::IsWindow(pTip->GetSafeHwnd()));
    const DWORD dwGoods = FreeStocks()[0];
    pTip->ShowForGoods(dwGoods, 300, 200);
    EXPECT_TRUE(zxg::IsInWatchlist(dwGoods));
    EXPECT_EQ(CDlgZXGTip::MODE_ADDED, pTip->GetMode());
    EXPECT_FALSE(pTip->AreButtonsShown());
    CRect rc;
    pTip->GetWindowRect(&rc);
    // At the point given, the size of the skin's picture.
    EXPECT_EQ(CRect(300, 200, 520, 320), rc);
    EXPECT_TRUE(pTip->IsWindowVisible());
    EXPECT_NE(0, ::GetWindowLong(pTip->GetSafeHwnd(), GWL_EXSTYLE) & WS_EX_LAYERED);
    // The news leaves the keys where they were, and a window manager handing them back to the
    // window clicked does not take it away: only its time does.
    EXPECT_NE(::GetActiveWindow(), pTip->GetSafeHwnd());
    pTip->SendMessage(WM_ACTIVATE, WA_INACTIVE, 0);
    EXPECT_TRUE(pTip->IsWindowVisible());

    Advance(1400);
    EXPECT_TRUE(pTip->IsWindowVisible());
    Advance(200);
    EXPECT_FALSE(pTip->IsWindowVisible());

    // A goods the goods table does not hold: nothing happens.
    pTip->ShowForGoods(777777, 10, 10);
    EXPECT_FALSE(pTip->IsWindowVisible());
    EXPECT_FALSE(zxg::IsInWatchlist(777777));
}

TEST_F(WatchlistAddDialogsTest, TipAsksBeforeItRemovesAHeldGoods)
{
    CDlgZXGTip* pTip = CDlgZXGTip::GetInstance();
    pTip->ShowForGoods(kHeld, 100, 100);
    EXPECT_EQ(CDlgZXGTip::MODE_ASKING, pTip->GetMode());
    ASSERT_TRUE(pTip->AreButtonsShown());
    const CRect rcDelete = pTip->GetButtonRect("删除");
    const CRect rcCancel = pTip->GetButtonRect("取消");
    // The button picture is 64 × 88: four states of 22 rows.
    EXPECT_EQ(CRect(20, 60, 84, 82), rcDelete);
    EXPECT_EQ(CRect(220 - 20 - 64, 60, 220 - 20, 82), rcCancel);
    // It waits for an answer; time alone does not take it away.
    Advance(3000);
    EXPECT_TRUE(pTip->IsWindowVisible());
    // The question takes the keys; their loss puts it away (and asks again below).
    EXPECT_EQ(::GetActiveWindow(), pTip->GetSafeHwnd());
    pTip->SendMessage(WM_ACTIVATE, WA_INACTIVE, 0);
    EXPECT_FALSE(pTip->IsWindowVisible());
    EXPECT_TRUE(zxg::IsInWatchlist(kHeld));
    pTip->ShowForGoods(kHeld, 100, 100);
    ASSERT_TRUE(pTip->IsWindowVisible());

    pTip->SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(rcCancel.left + 2, rcCancel.top + 2));
    EXPECT_EQ(1, pTip->GetButtonState("取消"));
    EXPECT_EQ(0, pTip->GetButtonState("删除"));
    // A click beside the buttons keeps the question; Escape too.
    Click(pTip, CPoint(110, 20));
    pTip->SendMessage(WM_COMMAND, IDCANCEL, 0);
    EXPECT_TRUE(pTip->IsWindowVisible());
    Click(pTip, rcCancel.CenterPoint());
    EXPECT_FALSE(pTip->IsWindowVisible());
    EXPECT_TRUE(zxg::IsInWatchlist(kHeld));

    pTip->ShowForGoods(kHeld, 100, 100);
    ASSERT_TRUE(pTip->IsWindowVisible());
    Click(pTip, rcDelete.CenterPoint());
    EXPECT_FALSE(pTip->IsWindowVisible());
    EXPECT_FALSE(zxg::IsInWatchlist(kHeld));
}

TEST_F(WatchlistAddDialogsTest, TipScreenshotKeepsItsKeyColourClear)
{
    CDlgZXGTip* pTip = CDlgZXGTip::GetInstance();
    pTip->ShowForGoods(kHeld, 100, 100);
    pTip->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    const HWND hwnd = pTip->GetSafeHwnd();
    ASSERT_TRUE(pelvar::SaveWindowPng(hwnd, Shot("zxg-tip-ask.png")));
    // The picture covers the window: its middle is opaque; the question is drawn on it in the
    // skin's explanation colour, which differs from the picture's own.
    EXPECT_EQ(0xFFu, pelvar::GetComposedWindowPixel(hwnd, 110, 100) >> 24);
    const COLORREF crBack = pelvar::GetWindowPixel(hwnd, 200, 10);
    bool bText = false;
    for (int x = 25; x < 180 && !bText; ++x)
        for (int y = 25; y < 45 && !bText; ++y)
            bText = pelvar::GetWindowPixel(hwnd, x, y) != crBack;
    EXPECT_TRUE(bText) << "the question is drawn";
    // Whatever the picture leaves uncovered is the key colour, which the screen never shows.
    ::SetWindowPos(hwnd, nullptr, 0, 0, 260, 140, SWP_NOMOVE | SWP_NOZORDER);
    pTip->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    EXPECT_EQ(CDlgZXGTip::kColorKey, pelvar::GetWindowPixel(hwnd, 250, 130));
    EXPECT_EQ(0u, pelvar::GetComposedWindowPixel(hwnd, 250, 130) >> 24);
}

TEST_F(WatchlistAddDialogsTest, TwelveChipsFillThreeColumnsAndFourRowsAndAThirteenthIsRefused)
{
    CDlgZXGAddTemplate dialog;
    const std::vector<DWORD> stocks = FreeStocks();
    BOOL bAddEnabledAtStart = TRUE;
    CString strMessage;
    CString strAfterFive;
    std::vector<CPoint> places;
    std::vector<bool> shown;
    CPoint ptArea;
    Run(dialog, IDCANCEL,
        [&]
        {
            bAddEnabledAtStart = dialog.GetDlgItem(CDlgZXGAddTemplate::IDC_ADD)->IsWindowEnabled();
            for (DWORD id : stocks)
                Pick(dialog, id);
            strMessage = dialog.GetMessageText();
            Advance(4900);
            EXPECT_EQ(strMessage, dialog.GetMessageText()) << "still shown before 5 s";
            Advance(200);
            strAfterFive = dialog.GetMessageText();
            CRect rcArea;
            dialog.GetDlgItem(CDlgZXGAddTemplate::IDC_CHIP_AREA)->GetWindowRect(&rcArea);
            dialog.ScreenToClient(&rcArea);
            for (int i = 0; i < CDlgZXGAddTemplate::kMaxChosen; ++i)
            {
                CRect rc;
                dialog.GetChip(i)->GetWindowRect(&rc);
                dialog.ScreenToClient(&rc);
                places.push_back(rc.TopLeft());
                EXPECT_EQ(CDlgZXGAddTemplate::ChipOrigin(rcArea, i), rc.TopLeft()) << i;
                shown.push_back(dialog.GetChip(i)->IsWindowVisible() != FALSE);
                EXPECT_EQ(stocks[i], dialog.GetChip(i)->GetGoodsID());
            }
            EXPECT_TRUE(dialog.GetDlgItem(CDlgZXGAddTemplate::IDC_ADD)->IsWindowEnabled());
            dialog.RedrawWindow(nullptr, nullptr,
                                RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
            EXPECT_TRUE(pelvar::SaveWindowPng(dialog.GetSafeHwnd(), Shot("zxg-add-12.png")));
        });
    EXPECT_FALSE(bAddEnabledAtStart) << "nothing to add yet";
    EXPECT_EQ(CString("一次最多只能添加12只股票。"), strMessage);
    EXPECT_EQ(CString(""), strAfterFive);
    ASSERT_EQ(12u, places.size());
    EXPECT_EQ(std::vector<bool>(12, true), shown);
    // Three to a row, four rows, each further right and further down than the one before.
    EXPECT_EQ(places[0].y, places[2].y);
    EXPECT_LT(places[0].x, places[1].x);
    EXPECT_LT(places[1].x, places[2].x);
    EXPECT_EQ(places[0].x, places[9].x);
    EXPECT_LT(places[6].y, places[9].y);
    // Cancelled: nothing went into the watchlist.
    EXPECT_EQ(std::vector<DWORD>{kHeld}, WatchlistIds());
}

TEST_F(WatchlistAddDialogsTest, HeldAndChosenPicksAreRefusedWithTheirOwnText)
{
    struct Case
    {
        std::vector<DWORD> picks;
        const char* message;
    };
    const DWORD a = FreeStocks()[0];
    const Case cases[] = {
        {{kHeld}, "您的自选股中已经存在该股票。"},
        {{a, a}, "您已经在列表中添加了该股票。"},
        {{a}, ""},
    };
    for (const Case& c : cases)
    {
        CDlgZXGAddTemplate dialog;
        CString strMessage;
        DWORD dwSecond = 0;
        Run(dialog, IDCANCEL,
            [&]
            {
                for (DWORD id : c.picks)
                    Pick(dialog, id);
                strMessage = dialog.GetMessageText();
                dwSecond = dialog.GetChosen()[1];
            });
        EXPECT_EQ(CString(c.message), strMessage) << c.picks.size();
        EXPECT_EQ(0u, dwSecond) << "the slots stay as they were";
    }
}

TEST_F(WatchlistAddDialogsTest, RemovingTheSecondOfThreeChipsMovesTheThirdUp)
{
    CDlgZXGAddTemplate dialog;
    const std::vector<DWORD> s = FreeStocks();
    std::vector<DWORD> chosen;
    std::vector<bool> shown;
    Run(dialog, IDCANCEL,
        [&]
        {
            for (int i = 0; i < 3; ++i)
                Pick(dialog, s[i]);
            // The chip's own remove button.
            dialog.GetChip(1)->SendMessage(
                WM_COMMAND, MAKEWPARAM(CAddZXGSubDlg::IDC_CHIP_REMOVE, BN_CLICKED),
                reinterpret_cast<LPARAM>(dialog.GetChip(1)->GetRemoveButton().GetSafeHwnd()));
            pelvar::ProcessPendingEvents();
            chosen.assign(dialog.GetChosen().begin(), dialog.GetChosen().begin() + 3);
            for (int i = 0; i < 3; ++i)
                shown.push_back(dialog.GetChip(i)->IsWindowVisible() != FALSE);
            EXPECT_EQ(s[2], dialog.GetChip(1)->GetGoodsID());
        });
    EXPECT_EQ((std::vector<DWORD>{s[0], s[2], 0}), chosen);
    EXPECT_EQ((std::vector<bool>{true, true, false}), shown);
}

TEST_F(WatchlistAddDialogsTest, EnterTakesTheTypedMatchThenAddsAllAndCloses)
{
    CDlgZXGAddTemplate dialog;
    const std::vector<DWORD> s = FreeStocks();
    DWORD dwTyped = 0;
    const INT_PTR nResult =
        Run(dialog, IDOK,
            [&]
            {
                Pick(dialog, s[0]);
                // Typed into the code box: Enter takes the list's match and the dialog stays.
                CInputEdit& edit = dialog.GetInputEdit();
                edit.SetFocus();
                for (char ch : std::string("600012"))
                    edit.SendMessage(WM_CHAR, static_cast<WPARAM>(ch), 0);
                pelvar::ProcessPendingEvents();
                dialog.SendMessage(WM_COMMAND, IDOK, 0);
                pelvar::ProcessPendingEvents();
                EXPECT_TRUE(dialog.IsWindowVisible());
                dwTyped = dialog.GetChosen()[1];
                EXPECT_TRUE(edit.IsCueShown() || edit.GetWindowTextLength() == 0);
            });
    EXPECT_EQ(s[2], dwTyped);
    // Then Enter with an empty box adds both and ends the dialog.
    EXPECT_EQ(IDOK, nResult);
    EXPECT_EQ((std::vector<DWORD>{kHeld, s[0], s[2]}), WatchlistIds());
}

} // namespace
