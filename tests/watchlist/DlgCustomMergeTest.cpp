// The guest-merge dialog: the offered kinds show ticked boxes and come back on "上传", an
// unticked one does not, "取消" gives 0, the image sits centred a quarter down the room left
// under it; and how it looks in the blue and the white skin.
#include "watchlist/DlgCustomMerge.h"

#include "core/base/AppPath.h"
#include "core/cloud/DataInterface.h"
#include "platform/win/user/GuiApplication.h"
#include "platform/win/user/GuiTesting.h"
#include "tests/support/ProgramSkin.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace
{

// The mask of the five kinds the last case of the first test offers; with every kind ticked at the
// start, a missing bit in the result can come from the unticked box alone.
constexpr int kAllKinds = USERDATA_DRAWTOOL | USERDATA_TRADEPLAN | USERDATA_ZIXUANGU |
                          USERDATA_CUSTOMNEWS | USERDATA_XUANGU;

// Reads the style bit of the box itself. IsWindowVisible would also ask whether the parent dialog
// is on screen, which is not what the test is about.
bool IsShownStyle(HWND hwnd)
{
    return (::GetWindowLong(hwnd, GWL_STYLE) & WS_VISIBLE) != 0;
}

class DlgCustomMergeTest : public ::testing::Test
{
protected:
    // The dialogs read their gradient and line image below the program folder.
    DlgCustomMergeTest() : m_skin(PELVAR_PROGRAM_DIR "Skin/", "blue")
    {
        // The member m_skin is built before this body runs, so the skin is selected first and the
        // program folder is set after it.
        pelvar::EnsureGuiApplication();
        pelvar::SetAppPathOverride(PELVAR_PROGRAM_DIR);
    }
    ~DlgCustomMergeTest() override { pelvar::SetAppPathOverride(""); }
    // Runs the dialog; look sees the shown dialog before it is answered.
    INT_PTR Run(CDlgCustomMerge& dialog, INT_PTR answer, std::function<void(HWND)> look = {})
    {
        // The answerer lives for this one call and gives the same answer to whatever modal dialog
        // asks. The lambda may capture by reference because DoModal returns before the locals go.
        pelvar::ScopedModalAnswerer answerer(
            [&](const pelvar::ModalRequest& request, INT_PTR& result)
            {
                // An empty std::function throws when called, so a run without a look must skip it.
                if (look)
                    look(request.hwnd);
                result = answer;
                return true;
            });
        return dialog.DoModal();
    }

    testsupport::ProgramSkin m_skin;
};

TEST_F(DlgCustomMergeTest, OfferedKindsComeBackOnUploadAndNoneOnCancel)
{
    // 0x45 is 64 + 4 + 1: kinds 1, 4 and 64 are offered, 2 and 32 are not.
    CDlgCustomMerge upload(0x45);
    std::vector<int> shown;
    std::vector<int> ticked;
    auto look = [&](HWND hwnd)
    {
        // Ascending order, so the collected vectors can be compared with plain lists.
        for (int nKind : {1, 2, 4, 32, 64})
        {
            HWND hBox = ::GetDlgItem(hwnd, CDlgCustomMerge::GetCheckBoxId(nKind));
            // An ASSERT leaves the lambda only, not the test; the comparisons after Run then fail
            // on the short vectors.
            ASSERT_NE(hBox, nullptr) << nKind;
            if (IsShownStyle(hBox))
                shown.push_back(nKind);
            // Ticks are gathered apart from visibility, so a hidden box that is still ticked would
            // show up as a difference.
            if (::SendMessage(hBox, BM_GETCHECK, 0, 0) == BST_CHECKED)
                ticked.push_back(nKind);
        }
    };
    EXPECT_EQ(Run(upload, IDOK, look), IDOK);
    EXPECT_EQ(upload.GetFlags(), 0x45);
    EXPECT_EQ(shown, (std::vector<int>{1, 4, 64}));
    EXPECT_EQ(ticked, (std::vector<int>{1, 4, 64}));

    CDlgCustomMerge cancel(0x45);
    EXPECT_EQ(Run(cancel, IDCANCEL), IDCANCEL);
    // The kinds passed to the constructor must not leak out after a cancel.
    EXPECT_EQ(cancel.GetFlags(), 0);

    // The user takes the drawings out: the rest comes back.
    CDlgCustomMerge untick(kAllKinds);
    EXPECT_EQ(Run(untick, IDOK,
                  [](HWND hwnd)
                  {
                      ::SendMessage(::GetDlgItem(hwnd, CDlgCustomMerge::IDC_MERGE_DRAWTOOL),
                                    BM_SETCHECK, BST_UNCHECKED, 0);
                  }),
              IDOK);
    EXPECT_EQ(untick.GetFlags(), kAllKinds & ~USERDATA_DRAWTOOL);
}

TEST_F(DlgCustomMergeTest, TheImageIsCentredAQuarterDownTheRoomLeft)
{
    // Across, (300 - 16) / 2 = 142; down, (216 - 16) / 4 = 50. In the next case (40 - 60) / 4
    // would be negative, and the top is held at 0.
    EXPECT_EQ(CDlgCustomMerge::GetImageOrigin(CRect(0, 0, 300, 216), 16, 16), CPoint(142, 50));
    // Taller than the client area: at the top.
    EXPECT_EQ(CDlgCustomMerge::GetImageOrigin(CRect(0, 0, 100, 40), 20, 60), CPoint(40, 0));
    // Bit 8 belongs to no box, and the answer is 0 instead of some control's id.
    EXPECT_EQ(CDlgCustomMerge::GetCheckBoxId(8), 0);
}

TEST_F(DlgCustomMergeTest, ScreenshotsInTheBlueAndTheWhiteSkin)
{
    for (const char* pszSkin : {"blue", "white"})
    {
        m_skin.Select(PELVAR_PROGRAM_DIR "Skin/", pszSkin);
        CDlgCustomMerge dialog(USERDATA_ZIXUANGU | USERDATA_TRADEPLAN | USERDATA_DRAWTOOL);
        CRect rcClient;
        std::vector<std::pair<int, CRect>> boxes;
        // Rectangles are collected while the window exists and checked after Run, when the dialog
        // is gone.
        auto look = [&](HWND hwnd)
        {
            ::ShowWindow(hwnd, SW_SHOW);
            ::RedrawWindow(hwnd, nullptr, nullptr,
                           RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
            ::GetClientRect(hwnd, &rcClient);
            for (int nId : {static_cast<int>(CDlgCustomMerge::IDC_MERGE_ZXG),
                            static_cast<int>(CDlgCustomMerge::IDC_MERGE_TRADEPLAN),
                            static_cast<int>(CDlgCustomMerge::IDC_MERGE_DRAWTOOL), IDOK, IDCANCEL})
            {
                // GetWindowRect gives screen coordinates. ScreenToClient converts one point, so
                // the corners left/top and right/bottom are converted in turn.
                CRect rc;
                ::GetWindowRect(::GetDlgItem(hwnd, nId), &rc);
                ::ScreenToClient(hwnd, reinterpret_cast<POINT*>(&rc.left));
                ::ScreenToClient(hwnd, reinterpret_cast<POINT*>(&rc.right));
                boxes.emplace_back(nId, rc);
            }
            const std::string name = std::string("guest-merge-") + pszSkin + ".png";
            pelvar::SaveWindowPng(hwnd, testsupport::ScreenshotPath(name.c_str()));
        };
        EXPECT_EQ(Run(dialog, IDCANCEL, look), IDCANCEL) << pszSkin;
        // Every box and button lies inside the dialog, none over another.
        for (size_t i = 0; i < boxes.size(); ++i)
        {
            // A box lies wholly inside when its intersection with the client area is the box
            // itself; a box cut by an edge gives a smaller rectangle.
            CRect rcInside;
            EXPECT_TRUE(rcInside.IntersectRect(&boxes[i].second, &rcClient) &&
                        rcInside == boxes[i].second)
                << pszSkin << " " << boxes[i].first;
            // Starting at i + 1 takes each pair once and never compares a box with itself.
            for (size_t j = i + 1; j < boxes.size(); ++j)
            {
                // Rectangles that merely share an edge have an empty intersection, so touching
                // neighbours pass.
                CRect rcBoth;
                EXPECT_FALSE(rcBoth.IntersectRect(&boxes[i].second, &boxes[j].second))
                    << pszSkin << " " << boxes[i].first << " " << boxes[j].first;
            }
        }
    }
}

} // namespace
