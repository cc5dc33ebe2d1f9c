// The program's message box: its buttons and check box by type, the check state written only
// on OK, the product name as the default title, and a message that comes while a box is open
// shown after it instead of being lost.
#include "ui/dialogs/DlgTxt.h"

#include "platform/win/user/GuiApplication.h"
#include "platform/win/user/GuiTesting.h"
#include "tests/ui/TestSkin.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include <string>
#include <vector>

namespace
{

// What one box looked like when it came up.
struct SeenBox
{
    UINT nTemplate = 0;
    std::string strCaption;
    std::string strText;
    // The three flags hold the control's own visible style, as Shown reads it.
    bool bOK = false;
    bool bCancel = false;
    bool bCheck = false;
    CRect rcClient;
    // In the dialog's client coordinates, like rcClient, so the edges can be compared directly.
    CRect rcOK;
    CRect rcCancel;
};

std::string WindowText(HWND h)
{
    // Holds 255 characters and the terminator; longer text is cut. Zeroed, so a window without
    // text gives an empty string.
    char sz[256] = {};
    ::GetWindowText(h, sz, sizeof(sz));
    return sz;
}

// Reads the control's own style bit. IsWindowVisible would also ask the parent, and would say no
// for every control while the box itself is not on screen yet. A missing control has style 0 and
// counts as hidden.
bool Shown(HWND h)
{
    return (::GetWindowLong(h, GWL_STYLE) & WS_VISIBLE) != 0;
}

CRect ChildRect(HWND hDlg, int nID)
{
    // GetWindowRect gives screen coordinates. A RECT is two POINTs in a row, left/top and
    // right/bottom, so each corner is converted in place through the address of its first member.
    CRect rc;
    ::GetWindowRect(::GetDlgItem(hDlg, nID), &rc);
    ::ScreenToClient(hDlg, reinterpret_cast<POINT*>(&rc.left));
    ::ScreenToClient(hDlg, reinterpret_cast<POINT*>(&rc.right));
    return rc;
}

// Copies everything by value while the box exists; the window handle is of no use once DoModal has
// returned, and the tests compare only afterwards.
SeenBox Look(const pelvar::ModalRequest& request)
{
    SeenBox box;
    const HWND h = request.hwnd;
    box.nTemplate = request.id;
    box.strCaption = WindowText(h);
    box.strText = WindowText(::GetDlgItem(h, CDlgTxt::IDC_TEXT));
    box.bOK = Shown(::GetDlgItem(h, IDOK));
    box.bCancel = Shown(::GetDlgItem(h, IDCANCEL));
    box.bCheck = Shown(::GetDlgItem(h, CDlgTxt::IDC_NO_REMIND));
    ::GetClientRect(h, &box.rcClient);
    box.rcOK = ChildRect(h, IDOK);
    box.rcCancel = ChildRect(h, IDCANCEL);
    return box;
}

TEST(DlgTxtTest, ButtonsAndCheckBoxFollowTheType)
{
    struct Case
    {
        int nType;
        bool bCancel;
        bool bCheck;
    };
    // Type 1 has OK alone, type 2 adds Cancel, type 3 adds the check box as well.
    for (const Case& c : {Case{1, false, false}, Case{2, true, false}, Case{3, true, true}})
    {
        SCOPED_TRACE(c.nType);
        std::vector<SeenBox> seen;
        // Called when a box comes up. Returning true ends the box with result; returning false
        // lets its modal loop run.
        pelvar::ScopedModalAnswerer answer(
            [&](const pelvar::ModalRequest& request, INT_PTR& result)
            {
                seen.push_back(Look(request));
                result = IDOK;
                return true;
            });
        EXPECT_EQ(ShowDlgTxt("标题", "请先登录", c.nType), IDOK);
        // ASSERT, since seen[0] is read next; it also proves that one call brings up one box.
        ASSERT_EQ(seen.size(), 1u);
        const SeenBox& box = seen[0];
        EXPECT_EQ(box.nTemplate, 413u);
        EXPECT_EQ(box.strCaption, "标题");
        // The box puts two spaces before the message.
        EXPECT_EQ(box.strText, "  请先登录");
        EXPECT_TRUE(box.bOK);
        EXPECT_EQ(box.bCancel, c.bCancel);
        EXPECT_EQ(box.bCheck, c.bCheck);
        // Buttons keep their size; their bottom edge is 10 pixels above the client bottom.
        EXPECT_EQ(box.rcOK.bottom, box.rcClient.bottom - 10);
        // Holds for type 1 too, where Cancel is hidden but still has its size.
        EXPECT_EQ(box.rcOK.Size(), box.rcCancel.Size());
        // A lone OK is centred, with 1 pixel allowed for halving an odd width. With two buttons
        // there is a 40-pixel gap around the centre: in a client 300 wide, OK ends at 130 and
        // Cancel starts at 170.
        const int nCenter = box.rcClient.Width() / 2;
        if (c.nType == 1)
            EXPECT_LE(std::abs(box.rcOK.CenterPoint().x - nCenter), 1);
        else
        {
            EXPECT_EQ(box.rcOK.right, nCenter - 20);
            EXPECT_EQ(box.rcCancel.left, nCenter + 20);
            EXPECT_EQ(box.rcCancel.bottom, box.rcOK.bottom);
        }
    }
    EXPECT_EQ(CDialogExt::GetOpenModalCount(), 0);
}

// A message of more lines than the template holds (a download's folder wrapped over two lines)
// makes the box taller: every line lies inside the text control, above the buttons. A short one
// keeps the template's size. Both come up in the same place, centred.
TEST(DlgTxtTest, ALongMessageMakesTheBoxTallerNotCut)
{
    struct Case
    {
        const char* pszText;
        bool bTaller;
    };
    // Three line breaks give at least four lines, before any wrapping of the path.
    const char* const pszLong =
        "“中信建投证券”的安装程序已下载到：\n/tmp/pelvar-run.pBD4jB/UserData/"
        "Guest\n/BrokerSetup/zxjt_setup.exe\n请打开它完成安装。";
    // Measured in the first pass (short text, type 1) and compared with in the later ones, so that
    // case must stay first in both loops.
    CRect rcShort;
    CPoint ptShortCentre;
    for (const Case& c : {Case{"请先登录", false}, Case{pszLong, true}})
    {
        for (int nType : {1, 3})
        {
            SCOPED_TRACE(std::string(c.pszText) + " type " + std::to_string(nType));
            // Declared outside the lambda because the window is gone when the checks after
            // ShowDlgTxt run.
            CRect rcClient, rcText, rcOK, rcWindow;
            int nNeeded = 0;
            pelvar::ScopedModalAnswerer answer(
                [&](const pelvar::ModalRequest& request, INT_PTR& result)
                {
                    const HWND h = request.hwnd;
                    ::GetClientRect(h, &rcClient);
                    ::GetWindowRect(h, &rcWindow);
                    rcText = ChildRect(h, CDlgTxt::IDC_TEXT);
                    rcOK = ChildRect(h, IDOK);
                    const HWND hText = ::GetDlgItem(h, CDlgTxt::IDC_TEXT);
                    CWnd* pText = CWnd::FromHandle(hText);
                    // A fresh DC has the system font, so the control's own font is selected;
                    // otherwise the height would be measured for other glyphs than those on
                    // screen.
                    CClientDC dc(pText);
                    CFont* pFont = pText->GetFont();
                    CFont* pOld = pFont != nullptr ? dc.SelectObject(pFont) : nullptr;
                    // The width is fixed to the control's and the height starts at 0: DT_CALCRECT
                    // draws nothing and grows the rectangle downwards to what the wrapped text
                    // needs.
                    CRect rcNeeded(0, 0, rcText.Width(), 0);
                    dc.DrawText(WindowText(hText).c_str(), &rcNeeded,
                                DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
                    // The control's font must not stay selected in the DC when the DC is released.
                    if (pOld != nullptr)
                        dc.SelectObject(pOld);
                    nNeeded = rcNeeded.Height();
                    result = IDOK;
                    return true;
                });
            EXPECT_EQ(ShowDlgTxt("", c.pszText, nType), IDOK);
            // The text fits its control, and the control ends above the button; together they rule
            // out a cut or covered line.
            EXPECT_LE(nNeeded, rcText.Height());
            EXPECT_LE(rcText.bottom, rcOK.top);
            EXPECT_EQ(rcOK.bottom, rcClient.bottom - 10);
            if (!c.bTaller && nType == 1)
            {
                rcShort = rcClient;
                ptShortCentre = rcWindow.CenterPoint();
            }
            if (c.bTaller)
            {
                EXPECT_GT(rcClient.Height(), rcShort.Height());
            }
            // The centre stays put although the height changes, so a taller box grows up and down
            // alike. 1 pixel is allowed for rounding halves.
            EXPECT_LE(std::abs(rcWindow.CenterPoint().x - ptShortCentre.x), 1);
            EXPECT_LE(std::abs(rcWindow.CenterPoint().y - ptShortCentre.y), 1);
        }
    }
    EXPECT_EQ(CDialogExt::GetOpenModalCount(), 0);
}

TEST(DlgTxtTest, CheckStateIsWrittenOnlyOnOkOfType3)
{
    struct Case
    {
        int nType;
        bool bTick;
        INT_PTR nAnswer;
        int nExpected; // 7: left untouched
    };
    // OK on type 3 writes 0 as well as 1, so an unticked box overwrites the old value. Cancel, and
    // types 1 and 2 even on OK, write nothing.
    const Case cases[] = {
        {3, true, IDOK, 1}, {3, false, IDOK, 0}, {3, true, IDCANCEL, 7},
        {2, true, IDOK, 7}, {1, true, IDOK, 7},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.nType << " " << c.bTick << " " << c.nAnswer);
        // 7 is neither of the two states the box writes, so an untouched variable can be told from
        // a written 0.
        int nCheck = 7;
        pelvar::ScopedModalAnswerer answer(
            [&](const pelvar::ModalRequest& request, INT_PTR& result)
            {
                // Also sent for types 1 and 2, which do not show the check box: a tick there must
                // not reach the caller.
                if (c.bTick)
                    ::SendMessage(::GetDlgItem(request.hwnd, CDlgTxt::IDC_NO_REMIND), BM_SETCHECK,
                                  BST_CHECKED, 0);
                result = c.nAnswer;
                return true;
            });
        EXPECT_EQ(ShowDlgTxt("提示", "删除该股票?", c.nType, &nCheck), c.nAnswer);
        EXPECT_EQ(nCheck, c.nExpected);
    }
}

TEST(DlgTxtTest, ClickingTheButtonsOfAShownBox)
{
    // No answer: the box shows and its buttons are clicked through posted messages.
    TestSkin skin;
    ASSERT_TRUE(skin.Write("dlgtxtblue", "235 243 252", "190 210 236", RGB(60, 110, 190), 4, 3));
    // Starts at 0, so the 1 expected below can only come from the click.
    int nCheck = 0;
    pelvar::ScopedModalAnswerer answer(
        [&](const pelvar::ModalRequest& request, INT_PTR&)
        {
            ::ShowWindow(request.hwnd, SW_SHOWNORMAL);
            ::RedrawWindow(request.hwnd, nullptr, nullptr,
                           RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
            // Taken before the clicks are posted, so the picture shows the box unticked.
            pelvar::SaveWindowPng(request.hwnd, testsupport::ScreenshotPath("dlgtxt.png"));
            ::PostMessage(::GetDlgItem(request.hwnd, CDlgTxt::IDC_NO_REMIND), BM_CLICK, 0, 0);
            ::PostMessage(::GetDlgItem(request.hwnd, IDOK), BM_CLICK, 0, 0);
            // The modal loop now runs and handles the posted clicks in order: the check box first,
            // then OK. The other way round the box would end before it was ticked.
            return false;
        });
    EXPECT_EQ(ShowDlgTxt("提示", "不再提醒的消息", 3, &nCheck), IDOK);
    EXPECT_EQ(nCheck, 1);
}

TEST(DlgTxtTest, EmptyTitleShowsTheProductName)
{
    std::string strCaption;
    pelvar::ScopedModalAnswerer answer(
        [&](const pelvar::ModalRequest& request, INT_PTR& result)
        {
            strCaption = WindowText(request.hwnd);
            // Cancel rather than OK, so the test also sees the answer passed through to the
            // caller.
            result = IDCANCEL;
            return true;
        });
    EXPECT_EQ(ShowDlgTxt("", "文字", 2), IDCANCEL);
    EXPECT_EQ(strCaption, "UbPelvar");
    EXPECT_EQ(std::string(GetProductName()), "UbPelvar");
}

TEST(DlgTxtTest, MessageWhileABoxIsOpenIsShownAfterIt)
{
    std::vector<SeenBox> seen;
    std::vector<int> nested;
    // 5 is no check state, so any write through the pointer would show.
    int nLateCheck = 5;
    pelvar::ScopedModalAnswerer answer(
        [&](const pelvar::ModalRequest& request, INT_PTR& result)
        {
            seen.push_back(Look(request));
            // Only the first box sends further messages; the late boxes pass through this same
            // answerer and would otherwise queue new ones without end.
            if (seen.size() == 1)
            {
                // Two errors arrive while the first box is open, one of them twice.
                nested.push_back(ShowDlgTxt("错误", "连接已断开", 3, &nLateCheck));
                // Same title, text and type as the call before, so it is dropped: three nested
                // calls lead to two late boxes, three boxes in all.
                nested.push_back(ShowDlgTxt("错误", "连接已断开", 3, &nLateCheck));
                nested.push_back(ShowDlgTxt("", "数据下载失败", 2));
                // The late boxes are answered with OK, so the Cancel expected below shows that
                // their answers do not replace the first one.
                result = IDCANCEL;
            }
            else
            {
                ::SendMessage(::GetDlgItem(request.hwnd, CDlgTxt::IDC_NO_REMIND), BM_SETCHECK,
                              BST_CHECKED, 0);
                // Ticked and confirmed, which for an ordinary type 3 box would write 1 through the
                // pointer; nLateCheck must still be 5.
                result = IDOK;
            }
            return true;
        });
    // The caller of the first box gets its own answer; the later callers got 0 at once.
    EXPECT_EQ(ShowDlgTxt("提示", "确定要退出吗?", 2), IDCANCEL);
    // 0 is neither IDOK nor IDCANCEL, so a caller can tell that its message was put off and not
    // answered.
    EXPECT_EQ(nested, (std::vector<int>{0, 0, 0}));
    // The late boxes have already run when the first ShowDlgTxt returns, in the order their
    // messages came.
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[1].strCaption, "错误");
    EXPECT_EQ(seen[1].strText, "  连接已断开");
    EXPECT_EQ(seen[2].strCaption, "UbPelvar");
    EXPECT_EQ(seen[2].strText, "  数据下载失败");
    // A late box is a plain notice: OK only, and nothing goes through a pointer given then.
    for (int i : {1, 2})
    {
        EXPECT_TRUE(seen[i].bOK);
        EXPECT_FALSE(seen[i].bCancel);
        EXPECT_FALSE(seen[i].bCheck);
    }
    EXPECT_EQ(nLateCheck, 5);
}

TEST(DlgTxtTest, NothingStaysQueuedAfterTheLateBoxes)
{
    int nBoxes = 0;
    pelvar::ScopedModalAnswerer answer(
        [&](const pelvar::ModalRequest&, INT_PTR& result)
        {
            // The count goes up before the test, so only the first box queues a message.
            if (++nBoxes == 1)
                ShowDlgTxt("错误", "超时", 1);
            result = IDOK;
            return true;
        });
    EXPECT_EQ(ShowDlgTxt("提示", "一", 1), IDOK);
    // The first box and its late one.
    EXPECT_EQ(nBoxes, 2);
    EXPECT_EQ(ShowDlgTxt("提示", "二", 1), IDOK);
    // One more box for one more call; a message left in the queue would make it 4.
    EXPECT_EQ(nBoxes, 3);
}

} // namespace
