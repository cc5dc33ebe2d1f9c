// The skinned dialog base: the gradient and line background built once per size and skin, the
// skin reload on WM_SKINCHANGED, the background handed to controls and child dialogs, and the
// list of open modal dialogs that CancelAllModal empties.
#include "ui/dialogs/DialogExt.h"

#include "platform/win/user/GuiApplication.h"
#include "platform/win/user/GuiTesting.h"
#include "tests/ui/TestSkin.h"
#include "ui/controls/StaticExt.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace
{

const COLORREF kRed = RGB(255, 0, 0);
const COLORREF kBlue = RGB(0, 0, 255);
const COLORREF kGreen = RGB(0, 255, 0);
const COLORREF kYellow = RGB(255, 255, 0);
const COLORREF kDialogMark = RGB(10, 20, 30);

bool Near(COLORREF a, COLORREF b, int nTolerance = 8)
{
    return std::abs(GetRValue(a) - GetRValue(b)) <= nTolerance &&
           std::abs(GetGValue(a) - GetGValue(b)) <= nTolerance &&
           std::abs(GetBValue(a) - GetBValue(b)) <= nTolerance;
}

// Counts the rebuilds of its background and marks a 4-pixel square at (2, 2) on it.
class CCountingDialog : public CDialogExt
{
public:
    int m_nDraws = 0;
    void DrawBackground(CDC* pDC) override
    {
        ++m_nDraws;
        pDC->FillSolidRect(2, 2, 4, 4, kDialogMark);
    }
};

pelvar::DialogTemplate MakeTemplate(DWORD dwStyle, int cx, int cy)
{
    pelvar::DialogTemplate t;
    t.style = dwStyle;
    t.cx = cx;
    t.cy = cy;
    return t;
}

void Repaint(HWND h)
{
    ::RedrawWindow(h, nullptr, nullptr,
                   RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    pelvar::ProcessPendingEvents();
}

CRect ClientRect(HWND h)
{
    CRect rc;
    ::GetClientRect(h, &rc);
    return rc;
}

class DialogExtTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_skin.Write("dlgred", "255 0 0", "0 0 255")); }

    TestSkin m_skin;
};

TEST_F(DialogExtTest, GradientIsBuiltOncePerSize)
{
    CCountingDialog dlg;
    ASSERT_TRUE(dlg.CreateIndirect(MakeTemplate(WS_POPUP | WS_VISIBLE, 160, 80)));
    Repaint(dlg.m_hWnd);
    EXPECT_EQ(CDialogExt::GetBackgroundFrom(), kRed);
    EXPECT_EQ(CDialogExt::GetBackgroundTo(), kBlue);
    CRect rc = ClientRect(dlg.m_hWnd);
    ASSERT_GT(rc.Height(), 40);
    EXPECT_EQ(dlg.m_nDraws, 1);
    // From the start colour in the top row to the end colour in the bottom row, across the width.
    for (int x : {0, rc.Width() / 2, rc.Width() - 1})
    {
        EXPECT_TRUE(Near(pelvar::GetWindowPixel(dlg.m_hWnd, x, 0), kRed));
        EXPECT_TRUE(Near(pelvar::GetWindowPixel(dlg.m_hWnd, x, rc.Height() - 1), kBlue));
    }
    const COLORREF clrMiddle = pelvar::GetWindowPixel(dlg.m_hWnd, 20, rc.Height() / 2);
    EXPECT_TRUE(Near(clrMiddle, RGB(128, 0, 128), 12));
    EXPECT_EQ(pelvar::GetWindowPixel(dlg.m_hWnd, 3, 3), kDialogMark);

    // Painting again at the same size uses the cached image.
    Repaint(dlg.m_hWnd);
    Repaint(dlg.m_hWnd);
    EXPECT_EQ(dlg.m_nDraws, 1);

    // A new size builds the gradient anew over the new height.
    dlg.SetWindowPos(nullptr, 0, 0, rc.Width() + 40, rc.Height() * 2, SWP_NOMOVE | SWP_NOZORDER);
    Repaint(dlg.m_hWnd);
    EXPECT_EQ(dlg.m_nDraws, 2);
    rc = ClientRect(dlg.m_hWnd);
    EXPECT_TRUE(Near(pelvar::GetWindowPixel(dlg.m_hWnd, rc.Width() - 1, rc.Height() - 1), kBlue));
    EXPECT_TRUE(
        Near(pelvar::GetWindowPixel(dlg.m_hWnd, 20, rc.Height() / 2), RGB(128, 0, 128), 12));
    Repaint(dlg.m_hWnd);
    EXPECT_EQ(dlg.m_nDraws, 2);
    dlg.DestroyWindow();
}

TEST_F(DialogExtTest, SkinChangedMessageReloadsGradientLineAndStatics)
{
    CCountingDialog dlg;
    pelvar::DialogTemplate t = MakeTemplate(WS_POPUP | WS_VISIBLE, 160, 80);
    t.AddItem("Static", "", 0, 100, 40, 30, 10, 1001);
    ASSERT_TRUE(dlg.CreateIndirect(t));
    CStaticExt text;
    ASSERT_TRUE(text.SubclassDlgItem(1001, &dlg));
    Repaint(dlg.m_hWnd);
    ASSERT_EQ(dlg.m_nDraws, 1);
    const CRect rc = ClientRect(dlg.m_hWnd);
    EXPECT_TRUE(Near(pelvar::GetWindowPixel(dlg.m_hWnd, rc.Width() - 1, 0), kRed));

    // Another template with a line image 3 pixels high and the statics' own text colour.
    ASSERT_TRUE(m_skin.Write("dlggreen", "0 255 0", "255 255 0", RGB(200, 0, 200), 8, 3));
    m_skin.WriteButtonText("dlggreen", "0 120 0");
    EXPECT_EQ(::SendMessage(dlg.m_hWnd, WM_SKINCHANGED, 0, 0), 0);
    Repaint(dlg.m_hWnd);
    EXPECT_EQ(dlg.m_nDraws, 2);
    EXPECT_EQ(CDialogExt::GetBackgroundFrom(), kGreen);
    EXPECT_EQ(CDialogExt::GetBackgroundTo(), kYellow);
    // The line is stretched across the whole width with its own height.
    for (int x : {10, rc.Width() / 2, rc.Width() - 1})
    {
        EXPECT_EQ(pelvar::GetWindowPixel(dlg.m_hWnd, x, 0), RGB(200, 0, 200)) << x;
        EXPECT_EQ(pelvar::GetWindowPixel(dlg.m_hWnd, x, 2), RGB(200, 0, 200)) << x;
        EXPECT_TRUE(Near(pelvar::GetWindowPixel(dlg.m_hWnd, x, 3), kGreen)) << x;
        EXPECT_TRUE(Near(pelvar::GetWindowPixel(dlg.m_hWnd, x, rc.Height() - 1), kYellow)) << x;
    }
    EXPECT_EQ(text.GetTextColor(), RGB(0, 120, 0));
    // The static shows the new gradient under it.
    CRect rcText;
    text.GetWindowRect(&rcText);
    dlg.ScreenToClient(&rcText);
    EXPECT_EQ(pelvar::GetWindowPixel(text.m_hWnd, 0, rcText.Height() - 1),
              pelvar::GetWindowPixel(dlg.m_hWnd, rcText.left, rcText.bottom - 1));

    // Back to a skin without a line image: no line is left behind.
    ASSERT_TRUE(m_skin.Write("dlgred", "255 0 0", "0 0 255"));
    ::SendMessage(dlg.m_hWnd, WM_SKINCHANGED, 0, 0);
    Repaint(dlg.m_hWnd);
    EXPECT_TRUE(Near(pelvar::GetWindowPixel(dlg.m_hWnd, rc.Width() - 1, 0), kRed));
    text.UnsubclassWindow();
    dlg.DestroyWindow();
}

TEST_F(DialogExtTest, MissingThemeKeysFallBackToTheBorderColour)
{
    ASSERT_TRUE(m_skin.Write("dlgempty", "", ""));
    CDialogExt dlg;
    ASSERT_TRUE(dlg.CreateIndirect(MakeTemplate(WS_POPUP | WS_VISIBLE, 80, 40)));
    Repaint(dlg.m_hWnd);
    EXPECT_EQ(CDialogExt::GetBackgroundFrom(), ::GetSysColor(COLOR_ACTIVEBORDER));
    EXPECT_EQ(pelvar::GetWindowPixel(dlg.m_hWnd, 5, 5), ::GetSysColor(COLOR_ACTIVEBORDER));
    dlg.DestroyWindow();
}

TEST_F(DialogExtTest, ControlAskingBeforeTheFirstPaintGetsTheGradient)
{
    // Hidden, so nothing has been painted yet when a control asks.
    CCountingDialog dlg;
    ASSERT_TRUE(dlg.CreateIndirect(MakeTemplate(WS_POPUP, 160, 80)));
    CRect rcClient = ClientRect(dlg.m_hWnd);
    CRect rcAsk(0, rcClient.Height() - 10, 20, rcClient.Height());
    dlg.ClientToScreen(&rcAsk);
    CImage image;
    ASSERT_TRUE(image.Create(rcAsk.Width(), rcAsk.Height(), 32));
    const LRESULT nAnswer =
        ::SendMessage(dlg.m_hWnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(image.GetDC()),
                      reinterpret_cast<LPARAM>(static_cast<RECT*>(&rcAsk)));
    image.ReleaseDC();
    EXPECT_EQ(nAnswer, 1);
    EXPECT_TRUE(Near(image.GetPixel(5, 9), kBlue));
    EXPECT_EQ(dlg.m_nDraws, 1);

    // The dialog's own background is that same gradient, not a blank image.
    dlg.ShowWindow(SW_SHOW);
    Repaint(dlg.m_hWnd);
    EXPECT_TRUE(Near(pelvar::GetWindowPixel(dlg.m_hWnd, 30, 0), kRed));
    EXPECT_TRUE(Near(pelvar::GetWindowPixel(dlg.m_hWnd, 30, rcClient.Height() - 1), kBlue));
    EXPECT_EQ(dlg.m_nDraws, 1);
    dlg.DestroyWindow();
}

TEST_F(DialogExtTest, ChildDialogShowsItsParentsBackgroundWithItsOwnDrawing)
{
    CDialogExt parent;
    ASSERT_TRUE(parent.CreateIndirect(MakeTemplate(WS_POPUP | WS_VISIBLE, 160, 100)));
    CCountingDialog child;
    ASSERT_TRUE(child.CreateIndirect(MakeTemplate(WS_CHILD | WS_VISIBLE, 60, 40), &parent));
    const CRect rcParent = ClientRect(parent.m_hWnd);
    child.SetWindowPos(nullptr, 10, rcParent.Height() / 2, 60, 40, SWP_NOZORDER);
    Repaint(parent.m_hWnd);
    const int nDraws = child.m_nDraws;
    EXPECT_GE(nDraws, 1);
    // Right under the child, the parent's gradient at that height; the child's mark over it.
    for (int y : {10, 39})
        EXPECT_EQ(pelvar::GetWindowPixel(child.m_hWnd, 30, y),
                  pelvar::GetWindowPixel(parent.m_hWnd, 40, rcParent.Height() / 2 + y))
            << y;
    EXPECT_EQ(pelvar::GetWindowPixel(child.m_hWnd, 3, 3), kDialogMark);
    // A child dialog takes its parent's background again on every paint.
    Repaint(child.m_hWnd);
    EXPECT_GT(child.m_nDraws, nDraws);

    // A control of the child asks for the background under it: the parent's, with the mark.
    CRect rcAsk(0, 0, 8, 8);
    child.ClientToScreen(&rcAsk);
    CImage image;
    ASSERT_TRUE(image.Create(8, 8, 32));
    EXPECT_EQ(::SendMessage(child.m_hWnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(image.GetDC()),
                            reinterpret_cast<LPARAM>(static_cast<RECT*>(&rcAsk))),
              1);
    image.ReleaseDC();
    EXPECT_EQ(image.GetPixel(3, 3), kDialogMark);
    EXPECT_EQ(image.GetPixel(7, 7), pelvar::GetWindowPixel(child.m_hWnd, 7, 7));
    child.DestroyWindow();
    parent.DestroyWindow();
}

TEST_F(DialogExtTest, AltAloneIsSwallowed)
{
    CDialogExt dlg;
    ASSERT_TRUE(dlg.CreateIndirect(MakeTemplate(WS_POPUP, 80, 40)));
    for (UINT message : {WM_SYSKEYDOWN, WM_SYSKEYUP})
    {
        MSG msg{dlg.m_hWnd, message, VK_MENU, 0, 0, {}};
        EXPECT_TRUE(dlg.PreTranslateMessage(&msg));
    }
    dlg.DestroyWindow();
}

// The modal road: an outer dialog that opens an inner one from a posted message, and an inner
// one that calls CancelAllModal from a posted message, both while their modal loops run.
enum
{
    WM_OPEN_INNER = WM_APP + 1,
    WM_CANCEL_ALL = WM_APP + 2,
};

class CInnerDialog : public CDialogExt
{
public:
    int m_nOpenWhenCancelling = -1;
    bool m_bCancelled = false;
    void OnCancel() override
    {
        m_bCancelled = true;
        CDialogExt::OnCancel();
    }

protected:
    LRESULT OnCancelAll(WPARAM, LPARAM)
    {
        m_nOpenWhenCancelling = GetOpenModalCount();
        CancelAllModal();
        return 0;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CInnerDialog, CDialogExt)
ON_MESSAGE(WM_CANCEL_ALL, OnCancelAll)
END_MESSAGE_MAP()

class COuterDialog : public CDialogExt
{
public:
    CInnerDialog m_inner;
    INT_PTR m_nInnerResult = 0;
    bool m_bHideFirst = false;
    bool m_bCancelled = false;
    int m_nOpenAfterInner = -1;
    void OnCancel() override
    {
        m_bCancelled = true;
        CDialogExt::OnCancel();
    }

protected:
    LRESULT OnOpenInner(WPARAM, LPARAM)
    {
        if (m_bHideFirst)
            ShowWindow(SW_HIDE);
        m_inner.InitModalIndirect(MakeTemplate(WS_POPUP | WS_CAPTION, 80, 40), this);
        m_nInnerResult = m_inner.DoModal();
        m_nOpenAfterInner = GetOpenModalCount();
        if (m_bHideFirst)
            EndDialog(IDOK); // it was not cancelled: it ends itself
        return 0;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(COuterDialog, CDialogExt)
ON_MESSAGE(WM_OPEN_INNER, OnOpenInner)
END_MESSAGE_MAP()

TEST_F(DialogExtTest, CancelAllModalEndsNestedModalDialogs)
{
    for (bool bHideOuter : {false, true})
    {
        SCOPED_TRACE(bHideOuter ? "outer hidden" : "both shown");
        COuterDialog outer;
        outer.m_bHideFirst = bHideOuter;
        outer.InitModalIndirect(MakeTemplate(WS_POPUP | WS_CAPTION, 160, 80));
        pelvar::ScopedModalAnswerer answer(
            [&](const pelvar::ModalRequest& request, INT_PTR&)
            {
                if (request.hwnd == outer.m_hWnd)
                    ::PostMessage(request.hwnd, WM_OPEN_INNER, 0, 0);
                else if (request.hwnd == outer.m_inner.m_hWnd)
                    ::PostMessage(request.hwnd, WM_CANCEL_ALL, 0, 0);
                return false; // the loops run
            });
        const INT_PTR nOuterResult = outer.DoModal();
        EXPECT_EQ(outer.m_inner.m_nOpenWhenCancelling, 2);
        EXPECT_TRUE(outer.m_inner.m_bCancelled);
        EXPECT_EQ(outer.m_nInnerResult, IDCANCEL);
        // The list is empty at once, whether the dialog was cancelled or only dropped.
        EXPECT_EQ(outer.m_nOpenAfterInner, 0);
        EXPECT_EQ(outer.m_bCancelled, !bHideOuter);
        EXPECT_EQ(nOuterResult, bHideOuter ? IDOK : IDCANCEL);
        EXPECT_EQ(CDialogExt::GetOpenModalCount(), 0);
    }
}

TEST_F(DialogExtTest, ModalListHoldsADialogOnlyWhileItsDoModalRuns)
{
    CDialogExt dlg;
    dlg.InitModalIndirect(MakeTemplate(WS_POPUP | WS_CAPTION, 80, 40));
    int nOpen = -1;
    CDialogExt* pListed = nullptr;
    pelvar::ScopedModalAnswerer answer(
        [&](const pelvar::ModalRequest&, INT_PTR& result)
        {
            nOpen = CDialogExt::GetOpenModalCount();
            pListed = CDialogExt::GetOpenModal(0);
            result = IDOK;
            return true;
        });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(nOpen, 1);
    EXPECT_EQ(pListed, &dlg);
    EXPECT_EQ(CDialogExt::GetOpenModalCount(), 0);
    EXPECT_EQ(CDialogExt::GetOpenModal(0), nullptr);
    CDialogExt::CancelAllModal(); // nothing open: nothing happens
}

} // namespace
