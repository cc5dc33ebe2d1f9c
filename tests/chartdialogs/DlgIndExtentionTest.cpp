// The indicator picker, run modally and driven from the modal answerer with mouse messages:
// the limit of twenty, removing by the grid or by the delete area (asked unless the box was
// ticked earlier in the run), reordering by dragging, an odd category's empty cell, search
// picks and an OK that changed nothing.
#include "chart/indicators/AvailableIndManager.h"
#include "chartdialogs/DlgIndExtention.h"
#include "core/base/ShellServices.h"
#include "core/base/SystemInfo.h"
#include "platform/win/user/GuiApplication.h"
#include "platform/win/user/GuiTesting.h"
#include "platform/win/mfc/WinApp.h"
#include "shell/keyboard/KeyBoardData.h"
#include "shell/app/ShellMessages.h"
#include "tests/core/GoodsTestSupport.h"
#include "tests/support/ProgramSkin.h"
#include "tests/support/TestSupport.h"
#include "ui/dialogs/DlgTxt.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace dlgindextentiontest
{

// Adds nothing to CWinApp. The fixture keeps one as a member, so an application object exists
// while a test runs.
class PickerApp : public CWinApp
{
};

// Gives gtest a type it compares and prints by value. The text is taken as a C string, so it ends
// at the first null character.
std::string Str(const CString& s)
{
    return std::string(static_cast<const char*>(s));
}

// Returns the selection in the dialog's own order, so comparing it with a vector checks the
// sequence as well as the members.
std::vector<std::string> Codes(const CDlgIndExtention& dlg)
{
    CStringArray arr;
    dlg.GetSelected(arr);
    std::vector<std::string> codes;
    for (INT_PTR i = 0; i < arr.GetSize(); ++i)
        codes.push_back(Str(arr[i]));
    return codes;
}

// The order given here becomes the order of the picker's buttons, which the dragging cases rely
// on.
CStringArray MakeCodes(const std::vector<const char*>& codes)
{
    CStringArray arr;
    for (const char* psz : codes)
        arr.Add(psz);
    return arr;
}

// Shared by the picker tests. The message box settings are read at the moment a box opens, so a
// test body can change them between two clicks of one run, while the recorded texts pile up until
// the test ends.
class DlgIndExtentionTest : public goodstest::GoodsFixture
{
protected:
    void SetUp() override
    {
        // Comes first because the skin, the fonts and the dialogs that follow need a running GUI
        // application.
        pelvar::EnsureGuiApplication();
        m_skin.Select(PELVAR_PROGRAM_DIR "Skin/", "blue");
        LoadSkinColors();
        LoadSkinFonts();
        // The manager is a singleton that outlives a test, so the catalogue is built once per
        // process and reused afterwards.
        if (CAvailableIndManager::GetInstance().m_mapCategories.empty())
            CAvailableIndManager::GetInstance().BuildCatalogue();
        // The flag lives in a process-wide singleton. Left at 1 by an earlier test, it would
        // suppress the delete question and break the counts of boxes.
        CSystemInfo::GetInstance().m_bNoDelIndWarn = 0;
    }
    void TearDown() override
    {
        CSystemInfo::GetInstance().m_bNoDelIndWarn = 0;
        // The former skin has to be selected again before the colours and fonts are reloaded, or
        // the reload would read the test's skin.
        m_skin.Restore();
        LoadSkinColors();
        LoadSkinFonts();
    }

    // Runs the picker over the codes; the body drives it, message boxes are answered by
    // boxAnswer (their texts kept); the picker ends with the body's result.
    INT_PTR Run(CDlgIndExtention& dlg, const std::vector<const char*>& codes,
                const std::function<INT_PTR(CDlgIndExtention&)>& body)
    {
        // The starting list goes in before DoModal, so the picker opens with it and later changes
        // are judged against it.
        dlg.SetSelected(MakeCodes(codes));
        // The answerer has to be alive across DoModal. It is entered again while the body is still
        // running, because a click in the body can open a message box, which arrives here as a
        // further request.
        pelvar::ScopedModalAnswerer answerer(
            [&](const pelvar::ModalRequest& r, INT_PTR& result)
            {
                if (r.kind != pelvar::ModalKind::Dialog)
                    return false;
                // The picker and the message boxes both arrive as dialogs. The cast tells them
                // apart: the picker gets the body, and another dialog falls through to the box
                // handling below.
                if (auto* pPicker = dynamic_cast<CDlgIndExtention*>(CWnd::FromHandle(r.hwnd)))
                {
                    // Shown and brought up to date first, since the body measures cells and
                    // buttons and aims its mouse messages at them.
                    pPicker->ShowWindow(SW_SHOW);
                    pelvar::ProcessPendingEvents();
                    result = body(*pPicker);
                    return true;
                }
                // Stays empty if the dialog has no such text control. The box is recorded even
                // then, so an unexpected one still shows up in the count.
                CString strText;
                if (CWnd* pText = CWnd::FromHandle(r.hwnd)->GetDlgItem(CDlgTxt::IDC_TEXT))
                    pText->GetWindowText(strText);
                // The box sets its text off by two blanks.
                strText.TrimLeft(' ');
                boxes.push_back(Str(strText));
                // Ticked before the answer is given, so that the box is already checked when the
                // dialog ends.
                if (tickNoAsk)
                    ::CheckDlgButton(r.hwnd, CDlgTxt::IDC_NO_REMIND, BST_CHECKED);
                result = boxAnswer;
                return true;
            });
        return dlg.DoModal();
    }

    // SendMessage returns after the handler has run, and no events are pumped here, so a test can
    // look at the state between press and release.
    static void Press(CWnd& wnd, POINT pt)
    {
        wnd.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(pt.x, pt.y));
    }
    // Pending events are processed afterwards, so that whatever the release posted has been
    // handled before the test checks the outcome.
    static void Release(CWnd& wnd, POINT pt)
    {
        wnd.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(pt.x, pt.y));
        pelvar::ProcessPendingEvents();
    }
    // Press and release fall on the same point with no move between them, which keeps a click
    // distinct from a drag.
    static void Click(CWnd& wnd, POINT pt)
    {
        Press(wnd, pt);
        Release(wnd, pt);
    }
    // Pass MK_LBUTTON for a move during a drag and 0 for plain hovering.
    static void Move(CWnd& wnd, POINT pt, UINT nFlags)
    {
        wnd.SendMessage(WM_MOUSEMOVE, nFlags, MAKELPARAM(pt.x, pt.y));
    }
    // The row counts from the first visible row of the grid, not from the start of the category. A
    // caller holding an absolute row subtracts GetFirstRow() first.
    static POINT CellCentre(CDlgIndExtention& dlg, int nPageRow, int nCol)
    {
        const RECT rc = dlg.GetGrid().GetCellRect(nPageRow, nCol);
        return POINT{(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2};
    }

    testsupport::ProgramSkin m_skin;
    PickerApp m_app2;
    // Texts of the message boxes in the order they opened, without their leading blanks. Not
    // cleared between runs of one test.
    std::vector<std::string> boxes;
    // Result given to the next message box; a body may change it between clicks.
    INT_PTR boxAnswer = IDOK;
    // When true, the "do not ask again" box is ticked before the answer is returned.
    bool tickNoAsk = false;
};

// Tries both ways of adding at the limit, a direct call and a grid click. Each has to raise its
// own box and leave the list as it was.
TEST_F(DlgIndExtentionTest, TheTwentyFirstIsRefusedAndNothingChanges)
{
    // MACD and the indicator in the grid's first cell must stay out of this list: a click on a
    // chosen indicator removes it instead of running into the limit.
    std::vector<const char*> twenty = {"ABI",  "VOSC", "PVT",  "AD",      "ADTM", "AMOUNT", "EMV",
                                       "OBOS", "VOL",  "VSTD", "BBIBOLL", "BOLL", "CDP",    "ENV",
                                       "MIKE", "BIAS", "DMA",  "EMA",     "KD",   "KDJ"};
    CDlgIndExtention dlg;
    const INT_PTR nResult = Run(dlg, twenty,
                                [&](CDlgIndExtention& d)
                                {
                                    EXPECT_FALSE(d.AddSelected("MACD"));
                                    // The grid's cell of an unchosen indicator: refused as well.
                                    Click(d, CellCentre(d, 0, 0));
                                    EXPECT_EQ(20, d.GetSelectedCount());
                                    EXPECT_FALSE(d.IsChanged());
                                    return static_cast<INT_PTR>(IDCANCEL);
                                });
    EXPECT_EQ(IDCANCEL, nResult);
    // Two equal texts, one for AddSelected and one for the click.
    const std::string strLimit =
        "常用指标数额已满，请删减后再添加。\r\n\r\n\t（已选指标数量上限20个）";
    EXPECT_EQ((std::vector<std::string>{strLimit, strLimit}), boxes);
}

// A grid cell works as a switch: the first click removes a chosen indicator, the next one adds it
// again. The delete area on a button asks first, until the question has been ticked away.
TEST_F(DlgIndExtentionTest, GridClickRemovesWithoutAskingDeleteAreaAsksUntilTicked)
{
    CDlgIndExtention dlg;
    Run(dlg, {"ABJB", "MACD", "KDJ", "RSI"},
        [&](CDlgIndExtention& d)
        {
            // "特色" first: ABJB is its first cell.
            EXPECT_EQ("特色", Str(d.GetCategory()));
            EXPECT_EQ("ABJB", Str(d.GetCells()[0].first));
            Click(d, CellCentre(d, 0, 0));
            EXPECT_TRUE(boxes.empty());
            EXPECT_EQ((std::vector<std::string>{"MACD", "KDJ", "RSI"}), Codes(d));
            EXPECT_TRUE(d.IsChanged());
            // Again: chosen anew, at the end.
            Click(d, CellCentre(d, 0, 0));
            // Adding appends: ABJB started in slot 0 and comes back in slot 3.
            EXPECT_EQ((std::vector<std::string>{"MACD", "KDJ", "RSI", "ABJB"}), Codes(d));

            // The delete area of MACD: declined keeps it.
            auto deleteArea = [&](int i)
            {
                // The rectangle is read anew on each call, because a removal shifts the remaining
                // buttons. Five pixels in from the right edge lies within the delete area.
                const RECT& rc = d.GetSelectedButton(i)->GetRect();
                return POINT{rc.right - 5, (rc.top + rc.bottom) / 2};
            };
            boxAnswer = IDCANCEL;
            Click(d, deleteArea(0));
            EXPECT_EQ((std::vector<std::string>{"确认要删除该指标吗？"}), boxes);
            EXPECT_EQ(4, d.GetSelectedCount());
            // Confirmed with the box ticked: removed, and not asked again in this run.
            boxAnswer = IDOK;
            tickNoAsk = true;
            Click(d, deleteArea(0));
            EXPECT_EQ(2u, boxes.size());
            EXPECT_EQ((std::vector<std::string>{"KDJ", "RSI", "ABJB"}), Codes(d));
            // KDJ has moved up to button 0 by now. The count of boxes staying at 2 shows that it
            // went without a question.
            Click(d, deleteArea(0));
            EXPECT_EQ(2u, boxes.size());
            EXPECT_EQ((std::vector<std::string>{"RSI", "ABJB"}), Codes(d));
            return static_cast<INT_PTR>(IDOK);
        });
    // The tick is kept in the system settings, outside the dialog, and so outlasts it.
    EXPECT_EQ(1, CSystemInfo::GetInstance().m_bNoDelIndWarn);
}

// A drop on a button's left half inserts before it, on its right half after it. For A1 dropped on
// C1's right half, taking A1 out leaves B1 C1 D1 E1, and inserting after C1 gives B1 C1 A1 D1 E1.
// A drop off the buttons puts the dragged one in front.
TEST_F(DlgIndExtentionTest, DraggingMovesAButtonToTheSlotItIsDroppedOn)
{
    enum Where
    {
        LeftHalf,
        RightHalf,
        Nowhere
    };
    const struct
    {
        const char* what;
        int nFrom;
        // Index of the button dropped on, or -1 for a release away from the buttons.
        int nOnto;
        Where where;
        std::vector<std::string> expected;
        // False where the drop yields the old order, as when B1 lands directly before C1: a drag
        // alone does not count as a change.
        bool bChanged;
    } cases[] = {
        {"onto its right neighbour's left half",
         1,
         2,
         LeftHalf,
         {"A1", "B1", "C1", "D1", "E1"},
         false},
        {"onto its own right half", 1, 1, RightHalf, {"A1", "B1", "C1", "D1", "E1"}, false},
        {"onto its own left half", 1, 1, LeftHalf, {"A1", "B1", "C1", "D1", "E1"}, false},
        {"first onto the third's right half",
         0,
         2,
         RightHalf,
         {"B1", "C1", "A1", "D1", "E1"},
         true},
        {"fourth onto the first's left half", 3, 0, LeftHalf, {"D1", "A1", "B1", "C1", "E1"}, true},
        {"last onto the last but one's left half",
         4,
         3,
         LeftHalf,
         {"A1", "B1", "C1", "E1", "D1"},
         true},
        {"released away from every button", 2, -1, Nowhere, {"C1", "A1", "B1", "D1", "E1"}, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        CDlgIndExtention dlg;
        Run(dlg, {"A1", "B1", "C1", "D1", "E1"},
            [&](CDlgIndExtention& d)
            {
                const RECT rcFrom = d.GetSelectedButton(c.nFrom)->GetRect();
                // Near the left edge, well away from the delete area at the right, so the press
                // starts a drag.
                const POINT ptDown{rcFrom.left + 10, (rcFrom.top + rcFrom.bottom) / 2};
                // Used as it stands by the case without a target, and therefore has to lie off the
                // buttons.
                POINT ptUp{300, 60};
                if (c.nOnto >= 0)
                {
                    const RECT rc = d.GetSelectedButton(c.nOnto)->GetRect();
                    const int y = (rc.top + rc.bottom) / 2;
                    // Both points are taken from the layout before the drag. The right one keeps
                    // 20 pixels from the edge, clear of the spot the delete test clicks.
                    ptUp = c.where == LeftHalf ? POINT{rc.left + 5, y} : POINT{rc.right - 20, y};
                }
                Press(d, ptDown);
                // The press alone starts the drag; no move is needed.
                EXPECT_TRUE(d.IsDragging());
                Move(d, POINT{ptDown.x + 3, ptDown.y}, MK_LBUTTON);
                Move(d, ptUp, MK_LBUTTON);
                // One case is pictured in mid-drag, hence before the release. RDW_UPDATENOW paints
                // at once, so the image shows the dragged state.
                if (c.nOnto == 2 && c.nFrom == 0)
                {
                    d.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
                    EXPECT_TRUE(pelvar::SaveWindowPng(
                        d.GetSafeHwnd(), testsupport::ScreenshotPath("indicator_picker_drag.png")));
                }
                Release(d, ptUp);
                EXPECT_FALSE(d.IsDragging());
                return static_cast<INT_PTR>(IDOK);
            });
        // Read after the picker has closed: the dialog object keeps its list beyond DoModal.
        EXPECT_EQ(c.expected, Codes(dlg));
        EXPECT_EQ(c.bChanged, dlg.IsChanged() != FALSE);
    }
}

// The grid has two columns. With 7 indicators, say, it has (7 + 1) / 2 = 4 rows; row 3 holds the
// seventh on the left and nothing on the right.
TEST_F(DlgIndExtentionTest, AnOddCategoryLeavesItsLastCellEmptyAndUnhoverable)
{
    CDlgIndExtention dlg;
    Run(dlg, {"BOLL"},
        [&](CDlgIndExtention& d)
        {
            // A logout's cancel-all does not reach the picker.
            EXPECT_EQ(0, CDialogExt::GetOpenModalCount());
            d.GetTab().SelectTab("压力", true);
            EXPECT_EQ("压力", Str(d.GetCategory()));
            const int n = static_cast<int>(d.GetCells().size());
            // Guards the test's own premise: with an even count there would be no empty cell to
            // try.
            EXPECT_EQ(1, n % 2);
            EXPECT_EQ((n + 1) / 2, d.GetGrid().m_nRowCount);
            // Turns the absolute last row into a row of the visible page, as CellCentre expects.
            const int nLastRow = n / 2 - d.GetGrid().GetFirstRow();
            Move(d, CellCentre(d, nLastRow, 0), 0);
            EXPECT_EQ(0, d.GetHoverCell().x);
            // The hover cell holds the absolute row, so it is compared with n / 2 and not with
            // nLastRow.
            EXPECT_EQ(n / 2, d.GetHoverCell().y);
            // The empty cell: the hover stays where it was, and a click adds nothing.
            Move(d, CellCentre(d, nLastRow, 1), 0);
            EXPECT_EQ(0, d.GetHoverCell().x);
            Click(d, CellCentre(d, nLastRow, 1));
            EXPECT_EQ(1, d.GetSelectedCount());
            d.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
            EXPECT_TRUE(pelvar::SaveWindowPng(d.GetSafeHwnd(),
                                              testsupport::ScreenshotPath("indicator_picker.png")));
            return static_cast<INT_PTR>(IDCANCEL);
        });
}

TEST_F(DlgIndExtentionTest, SearchPicksSwitchTheTabOrAddAndOkAfterLookingChangesNothing)
{
    CDlgIndExtention dlg;
    const INT_PTR nResult =
        Run(dlg, {"BOLL", "MACD"},
            [&](CDlgIndExtention& d)
            {
                auto pick = [&](const char* pszCode)
                {
                    // Ownership passes to the picker with the message, so the test does not delete
                    // the pick. SendMessage is synchronous, and the effect can be checked right
                    // after it.
                    auto* pPick = new InputResult_t;
                    pPick->nType = 2;
                    pPick->strCode = pszCode;
                    d.SendMessage(WM_PELVAR_KEYBOARDPICK, reinterpret_cast<WPARAM>(pPick), 0);
                };
                // Chosen already: only the category's tab.
                pick("BOLL");
                EXPECT_EQ("压力", Str(d.GetCategory()));
                EXPECT_EQ(2, d.GetSelectedCount());
                EXPECT_FALSE(d.IsChanged());
                // Looking around: tabs, hovering, a wheel.
                d.GetTab().SelectTab("量能", true);
                Move(d, CellCentre(d, 0, 1), 0);
                // A delta of -120 is one wheel notch down. The cast to WORD keeps the negative
                // value within the upper half of wParam.
                d.SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-120)),
                              MAKELPARAM(100, 200));
                EXPECT_FALSE(d.IsChanged());
                // The OK button.
                const RECT rc = d.GetOKButton().GetRect();
                Click(d, POINT{(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2});
                return static_cast<INT_PTR>(IDOK);
            });
    EXPECT_EQ(IDOK, nResult);
    // OK on an untouched list leaves the changed flag clear, which is what a caller uses to skip
    // saving.
    EXPECT_FALSE(dlg.IsChanged());
    EXPECT_EQ((std::vector<std::string>{"BOLL", "MACD"}), Codes(dlg));

    // A new pick is added (and a full list frees the pick it refuses).
    CDlgIndExtention second;
    Run(second, {"MACD"},
        [&](CDlgIndExtention& d)
        {
            auto* pPick = new InputResult_t;
            pPick->nType = 2;
            pPick->strCode = "OBV";
            d.SendMessage(WM_PELVAR_KEYBOARDPICK, reinterpret_cast<WPARAM>(pPick), 0);
            EXPECT_EQ((std::vector<std::string>{"MACD", "OBV"}), Codes(d));
            EXPECT_EQ("量能", Str(d.GetCategory()));
            EXPECT_TRUE(d.IsChanged());
            return static_cast<INT_PTR>(IDOK);
        });
    CStringArray full;
    for (int i = 0; i < 20; ++i)
    {
        // Made-up codes are enough here, as the refusal depends on the number of entries alone.
        CString s;
        s.Format("X%d", i);
        full.Add(s);
    }
    CDlgIndExtention third;
    third.SetSelected(full);
    {
        // Set up without Run because the box texts do not matter here. The picker receives one
        // pick; a box raised by it fails the cast and is simply answered with OK.
        pelvar::ScopedModalAnswerer answerer(
            [&](const pelvar::ModalRequest& r, INT_PTR& result)
            {
                if (auto* pPicker = dynamic_cast<CDlgIndExtention*>(CWnd::FromHandle(r.hwnd)))
                {
                    auto* pPick = new InputResult_t;
                    pPick->nType = 2;
                    pPick->strCode = "OBV";
                    pPicker->SendMessage(WM_PELVAR_KEYBOARDPICK, reinterpret_cast<WPARAM>(pPick),
                                         0);
                    EXPECT_EQ(20, pPicker->GetSelectedCount());
                }
                result = IDOK;
                return true;
            });
        third.DoModal();
    }
}

// The picker is confirmed without being touched. The function then has to return FALSE and leave
// the caller's array alone, so a plain OK does not look like an edit.
TEST_F(DlgIndExtentionTest, PickIndicatorsReportsOnlyAChangedList)
{
    CStringArray codes = MakeCodes({"MACD", "KDJ"});
    pelvar::ScopedModalAnswerer answerer(
        [&](const pelvar::ModalRequest&, INT_PTR& result)
        {
            result = IDOK;
            return true;
        });
    EXPECT_FALSE(PickIndicators(nullptr, codes));
    EXPECT_EQ(2, codes.GetSize());
}

} // namespace dlgindextentiontest
