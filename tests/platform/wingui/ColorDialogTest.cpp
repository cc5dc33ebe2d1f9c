// The colour chooser: the colour it opens with and the custom colours it offers, what an answer
// and a cancel leave in the record, and CColorDialog over it.
#include "platform/win/controls/ColorDialog.h"
#include "platform/win/user/GuiTesting.h"
#include "tests/platform/wingui/GuiTestSupport.h"

#include <vector>

using namespace guitest;

namespace
{

class ColorDialogTest : public GuiTest
{
};

TEST_F(ColorDialogTest, AnswerSetsTheColourACancelKeepsIt)
{
    std::vector<UINT> opened;
    INT_PTR answer = 0;
    // The lambda captures by reference, so setting answer before a call decides the next reply. It
    // returns false for other kinds of request, leaving them unanswered.
    pelvar::ScopedModalAnswerer answerer(
        [&](const pelvar::ModalRequest& r, INT_PTR& result)
        {
            if (r.kind != pelvar::ModalKind::ColorChooser)
                return false;
            opened.push_back(r.type);
            result = answer;
            return true;
        });
    COLORREF custom[16] = {};
    CHOOSECOLOR cc;
    // Set only once: the rows run in order and each starts from the colour the previous one left.
    // The second row therefore opens on RGB(1, 2, 3), the first row's answer.
    cc.rgbResult = RGB(10, 20, 30);
    cc.lpCustColors = custom;
    const struct
    {
        DWORD dwFlags;
        // -1 stands for a cancel. Zero can't, since RGB(0, 0, 0) is 0 and the third row chooses
        // exactly that black.
        INT_PTR answer;
        BOOL bChosen;
        COLORREF clrOpened;
        COLORREF clrAfter;
    } cases[] = {
        {CC_RGBINIT, RGB(1, 2, 3), TRUE, RGB(10, 20, 30), RGB(1, 2, 3)},
        {CC_RGBINIT, -1, FALSE, RGB(1, 2, 3), RGB(1, 2, 3)},
        // Without CC_RGBINIT the chooser opens on black.
        {0, RGB(0, 0, 0), TRUE, RGB(0, 0, 0), RGB(0, 0, 0)},
    };
    for (const auto& c : cases)
    {
        cc.Flags = c.dwFlags;
        answer = c.answer;
        opened.clear();
        EXPECT_EQ(c.bChosen, ChooseColor(&cc));
        // An assertion that stops the test, because the next line reads the first element.
        ASSERT_EQ(1u, opened.size());
        EXPECT_EQ(c.clrOpened, opened[0]);
        EXPECT_EQ(c.clrAfter, cc.rgbResult);
    }
    EXPECT_FALSE(ChooseColor(nullptr));

    answer = RGB(200, 100, 50);
    CColorDialog dlg(RGB(5, 6, 7));
    EXPECT_EQ(IDOK, dlg.DoModal());
    EXPECT_EQ(RGB(200, 100, 50), dlg.GetColor());
    EXPECT_EQ(RGB(5, 6, 7), opened.back());
    answer = -1;
    CColorDialog cancelled(RGB(5, 6, 7));
    EXPECT_EQ(IDCANCEL, cancelled.DoModal());
    EXPECT_EQ(RGB(5, 6, 7), cancelled.GetColor());
}

TEST_F(ColorDialogTest, TheChooserOffersTheRecordsCustomColours)
{
    std::vector<std::vector<COLORREF>> offered;
    pelvar::ScopedModalAnswerer answerer(
        [&](const pelvar::ModalRequest& r, INT_PTR& result)
        {
            if (r.kind != pelvar::ModalKind::ColorChooser)
                return false;
            offered.push_back(r.colors);
            result = -1;
            return true;
        });
    COLORREF custom[16];
    // Gives 16 different colours, such as RGB(5, 10, 15) for index 5, so a changed order or a
    // missing entry would be noticed.
    for (int i = 0; i < 16; ++i)
        custom[i] = RGB(i, 2 * i, 3 * i);
    CHOOSECOLOR cc;
    cc.lpCustColors = custom;
    ChooseColor(&cc);
    // A record without custom colours is still shown, but with an empty list.
    cc.lpCustColors = nullptr;
    ChooseColor(&cc);
    // The dialog class offers the colours kept for the process unless given others.
    CColorDialog kept;
    kept.DoModal();
    // The requests arrive in call order: the record with colours, the one without, then the dialog
    // object.
    ASSERT_EQ(3u, offered.size());
    EXPECT_EQ(std::vector<COLORREF>(custom, custom + 16), offered[0]);
    EXPECT_TRUE(offered[1].empty());
    // The pointer leads to 16 colours, the same number as in a record's array.
    const COLORREF* pSaved = CColorDialog::GetSavedCustomColors();
    EXPECT_EQ(std::vector<COLORREF>(pSaved, pSaved + 16), offered[2]);
}

// No answerer is installed here, so the call must return by itself as a cancel and leave the
// record's colour alone.
TEST_F(ColorDialogTest, OffscreenWithoutAnAnswerIsACancel)
{
    CHOOSECOLOR cc;
    cc.Flags = CC_RGBINIT;
    cc.rgbResult = RGB(9, 9, 9);
    EXPECT_FALSE(ChooseColor(&cc));
    EXPECT_EQ(RGB(9, 9, 9), cc.rgbResult);
}

} // namespace
