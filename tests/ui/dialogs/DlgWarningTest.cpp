// The warning dialog: a warning the user silenced ends at once, the check box's state comes
// back on OK, the dialog centres on the caller's rectangle and the message stays on one line.
#include "platform/win/user/GuiApplication.h"
#include "platform/win/user/GuiTesting.h"
#include "tests/ui/TestSkin.h"
#include "ui/dialogs/DlgWarning.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{

// The dialog is answered before it is shown: its controls' own visibility counts.
bool IsShown(HWND hwnd)
{
    return (::GetWindowLong(hwnd, GWL_STYLE) & WS_VISIBLE) != 0;
}

// Runs the dialog modally; look is called with the shown dialog before it is answered.
INT_PTR RunWarning(CDlgWarning& dialog, INT_PTR answer, std::function<void(HWND)> look,
                   int* pAsked = nullptr)
{
    pelvar::ScopedModalAnswerer answerer(
        [&](const pelvar::ModalRequest& request, INT_PTR& result)
        {
            if (pAsked != nullptr)
                ++*pAsked;
            if (look)
                look(request.hwnd);
            result = answer;
            return true;
        });
    return dialog.DoModal();
}

} // namespace

TEST(DlgWarning, SilencedWarningEndsAtOnce)
{
    CDlgWarning dialog;
    dialog.SetText("已设置预警");
    dialog.m_nCheck = 1;
    dialog.m_bShowCheck = 1;
    int nAsked = 0;
    EXPECT_EQ(RunWarning(dialog, IDCANCEL, nullptr, &nAsked), IDOK);
    EXPECT_EQ(dialog.m_nCheck, 1);
    EXPECT_EQ(nAsked, 0); // never shown to the user
}

TEST(DlgWarning, HiddenCheckBoxGivesZero)
{
    CDlgWarning dialog;
    dialog.SetText("条件不完整");
    bool bBoxVisible = true;
    EXPECT_EQ(RunWarning(dialog, IDOK,
                         [&](HWND hwnd)
                         { bBoxVisible = IsShown(::GetDlgItem(hwnd, IDC_WARNING_CHECK)); }),
              IDOK);
    EXPECT_FALSE(bBoxVisible);
    EXPECT_EQ(dialog.m_nCheck, 0);
}

TEST(DlgWarning, CheckedBoxComesBackOnOk)
{
    CDlgWarning dialog;
    dialog.SetText("条件不完整");
    dialog.m_bShowCheck = 1;
    bool bBoxVisible = false;
    auto tick = [&](HWND hwnd)
    {
        HWND hBox = ::GetDlgItem(hwnd, IDC_WARNING_CHECK);
        bBoxVisible = IsShown(hBox);
        ::SendMessage(hBox, BM_SETCHECK, BST_CHECKED, 0);
    };
    EXPECT_EQ(RunWarning(dialog, IDOK, tick), IDOK);
    EXPECT_TRUE(bBoxVisible);
    EXPECT_EQ(dialog.m_nCheck, 1);

    // Cancelled, the state is not read back.
    CDlgWarning cancelled;
    cancelled.m_bShowCheck = 1;
    EXPECT_EQ(RunWarning(cancelled, IDCANCEL, tick), IDCANCEL);
    EXPECT_EQ(cancelled.m_nCheck, 0);
}

TEST(DlgWarning, CentresOnTheCallersRectangleAndCutsTheMessage)
{
    TestSkin skin;
    ASSERT_TRUE(skin.Write("blue", "230 236 245", "200 210 230"));
    CDlgWarning dialog;
    const CString strLong =
        "这是一条很长很长的提示信息，它比文字区域宽得多，只能显示在一行里并且两端被截断";
    dialog.SetText(strLong);
    dialog.m_rcCenter = RECT{100, 100, 700, 500};
    CRect rcDialog;
    std::vector<pelvar::DrawCall> calls;
    auto look = [&](HWND hwnd)
    {
        ::GetWindowRect(hwnd, &rcDialog);
        ::ShowWindow(hwnd, SW_SHOW);
        pelvar::StartDrawRecording(hwnd);
        ::RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
        calls = pelvar::TakeDrawRecording(hwnd);
        pelvar::StopDrawRecording(hwnd);
        pelvar::SaveWindowPng(hwnd, testsupport::ScreenshotPath("h18-warning.png"));
    };
    EXPECT_EQ(RunWarning(dialog, IDOK, look), IDOK);
    EXPECT_EQ(rcDialog.left, 100 + (600 - rcDialog.Width()) / 2);
    EXPECT_EQ(rcDialog.top, 100 + (400 - rcDialog.Height()) / 2);
    const RECT& rcText = dialog.GetTextRect();
    EXPECT_FALSE(::IsRectEmpty(&rcText));
    int nDrawn = 0;
    for (const pelvar::DrawCall& call : calls)
    {
        if (call.op != "DrawText" || call.text != strLong.GetString())
            continue;
        ++nDrawn;
        EXPECT_EQ(call.rect.left, rcText.left);
        EXPECT_EQ(call.rect.top, rcText.top);
        EXPECT_EQ(call.rect.right, rcText.right);
    }
    EXPECT_EQ(nDrawn, 1);
}

// The check box is as wide and high as "不再提醒" with its box and focus frame need, and its
// background is the dialog's gradient, not a grey block.
TEST(DlgWarning, CheckBoxFitsItsLabelAndShowsTheDialogBackground)
{
    TestSkin skin;
    ASSERT_TRUE(skin.Write("blue", "230 236 245", "160 180 220"));
    CDlgWarning dialog;
    dialog.SetText("该股票已在自选股中");
    dialog.m_bShowCheck = 1;
    CRect rcBox;
    int nLabelWidth = 0, nLabelHeight = 0;
    COLORREF clrBoxCorner = 0, clrBeside = 0;
    auto look = [&](HWND hwnd)
    {
        ::ShowWindow(hwnd, SW_SHOW);
        const HWND hBox = ::GetDlgItem(hwnd, IDC_WARNING_CHECK);
        ::SetFocus(hBox);
        ::RedrawWindow(hwnd, nullptr, nullptr,
                       RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        pelvar::ProcessPendingEvents();
        ::GetWindowRect(hBox, &rcBox);
        CWnd* pBox = CWnd::FromHandle(hBox);
        CClientDC dc(pBox);
        CFont* pOld = dc.SelectObject(pBox->GetFont());
        const CSize size = dc.GetTextExtent("不再提醒");
        dc.SelectObject(pOld);
        nLabelWidth = size.cx;
        nLabelHeight = size.cy;
        // Right of the label, inside the box: the gradient as the dialog has it beside the box.
        CRect rcInDialog = rcBox;
        ::ScreenToClient(hwnd, &rcInDialog.TopLeft());
        ::ScreenToClient(hwnd, &rcInDialog.BottomRight());
        clrBoxCorner = pelvar::GetWindowPixel(hwnd, rcInDialog.right - 2, rcInDialog.top + 1);
        clrBeside = pelvar::GetWindowPixel(hwnd, rcInDialog.right + 2, rcInDialog.top + 1);
        pelvar::SaveWindowPng(hwnd, testsupport::ScreenshotPath("warning-check.png"));
    };
    EXPECT_EQ(RunWarning(dialog, IDOK, look), IDOK);
    EXPECT_GE(rcBox.Width(), 16 + 6 + nLabelWidth + 8);
    EXPECT_GE(rcBox.Height(), nLabelHeight + 10);
    EXPECT_TRUE(testsupport::Near(clrBoxCorner, clrBeside, 6))
        << std::hex << clrBoxCorner << " " << clrBeside;
}
