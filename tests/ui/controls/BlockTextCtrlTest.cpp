// The scrolling text window on a real window: layout (line height, page, scroll bar and the
// width it takes), wrapping that keeps GBK characters whole, scrolling by wheel and bar, item
// mode drawing (date column, tail, separators, images and their tips) and clicks that open the
// item under the mouse in the news reader.
#include "core/base/DrawRoutines.h"
#include "core/news/NewsTitle.h"
#include "core/base/ShellServices.h"
#include "platform/sigil/MD5Coder.h"
#include "platform/win/mfc/AfxWin.h"
#include "platform/win/user/GuiApplication.h"
#include "platform/win/user/GuiTesting.h"
#include "platform/win/gdi/Image.h"
#include "platform/wqframe/ResourceManager.h"
#include "platform/wqframe/XSystemTip.h"
#include "tests/support/TestSupport.h"
#include "tests/ui/SkinImages.h"
#include "ui/controls/BlockTextCtrl.h"
#include "ui/dialogs/DlgNewsContent.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace
{

const COLORREF kTitle = RGB(8, 8, 8);
const COLORREF kTitleBack = RGB(200, 30, 30);
const COLORREF kBorder = RGB(40, 50, 60);
const COLORREF kTextBack = RGB(20, 24, 28);
const COLORREF kText = RGB(230, 230, 230);
const COLORREF kTail = RGB(90, 160, 250);
const COLORREF kDate = RGB(1, 2, 3);

// Whether every byte of 0x80 or above starts a whole two-byte character.
bool IsWholeGbk(const CString& str)
{
    for (int i = 0; i < str.GetLength();)
    {
        const BYTE b = static_cast<BYTE>(str[i]);
        if (b < 0x80)
        {
            ++i;
            continue;
        }
        if (i + 1 >= str.GetLength() || static_cast<BYTE>(str[i + 1]) < 0x40)
            return false;
        i += 2;
    }
    return true;
}

CString Repeat(const char* psz, int n)
{
    CString str;
    for (int i = 0; i < n; ++i)
        str += psz;
    return str;
}

CTextCtrlItem Item(const char* pszLead, const CString& strTitle, const char* pszDate,
                   const char* pszId, int nKind = 0)
{
    CTextCtrlItem item;
    item.m_strLead = pszLead;
    item.m_strTitle = strTitle;
    item.m_strDate = pszDate;
    item.m_strLinkKey = pszId;
    item.m_nKind = nKind;
    return item;
}

// "宋体" is monospaced: "normaltext" Chinese characters are 12 pixels square, "smalltext" ones
// 10, Latin characters half as wide.
class BlockTextCtrlTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        testsupport::WriteFileBytes(m_skin.path() / "blue" / "skin.ini",
                                    "[Color]\r\n"
                                    "title=8 8 8\r\n"
                                    "qkt_red=200 30 30\r\n"
                                    "little_border=40 50 60\r\n"
                                    "color_ex0=20 24 28\r\n"
                                    "[Font]\r\n"
                                    "normaltext=宋体,12,400\r\n"
                                    "smalltext=宋体,10,400\r\n"
                                    "smallint=宋体,10,400\r\n");
        CResourceManager* manager = CResourceManager::getInstance();
        manager->SetResourcePath(m_skin.str().c_str());
        ASSERT_TRUE(manager->ChangeTemplate("blue"));
        LoadSkinColors();
        LoadSkinFonts();
        ASSERT_TRUE(m_parent.CreateEx(0, AfxRegisterWndClass(0), "", WS_POPUP | WS_VISIBLE, 0, 0,
                                      500, 400, nullptr, nullptr));
    }
    void TearDown() override
    {
        CDlgNewsContent::DestroyInstance();
        CXSystemTip::DestroyXSystemTip();
        m_parent.DestroyWindow();
        CResourceManager::getInstance()->SetResourcePath("");
        LoadSkinColors();
        LoadSkinFonts();
    }

    void Make(CBlockTextCtrl& ctrl, int nWidth, int nHeight)
    {
        ASSERT_TRUE(ctrl.Create(&m_parent));
        ctrl.MoveWindow(0, 0, nWidth, nHeight);
        pelvar::ProcessPendingEvents();
    }
    void SetPlain(CBlockTextCtrl& ctrl, const CString& strText, BOOL bBreak = TRUE)
    {
        ctrl.SetText(strText, GetSkinFont("normaltext"), kText, kTextBack, bBreak);
    }
    // Item mode as the diagnosis blocks set it up.
    void SetItems(CBlockTextCtrl& ctrl, const std::vector<CTextCtrlItem>& items,
                  BOOL bImages = FALSE)
    {
        ctrl.m_nMode = CBlockTextCtrl::MODE_ITEMS;
        ctrl.m_nLeftColumnWidth = 80;
        ctrl.SetTextItems(items, kText, GetSkinFont("smalltext"), kTail, kTextBack, bImages);
    }
    std::vector<pelvar::DrawCall> Record(CBlockTextCtrl& ctrl)
    {
        pelvar::StartDrawRecording(ctrl.m_hWnd);
        {
            CClientDC dc(&ctrl);
            ctrl.Draw(&dc);
        }
        std::vector<pelvar::DrawCall> calls = pelvar::TakeDrawRecording(ctrl.m_hWnd);
        pelvar::StopDrawRecording(ctrl.m_hWnd);
        return calls;
    }
    static std::vector<pelvar::DrawCall> Only(const std::vector<pelvar::DrawCall>& calls,
                                              const std::string& op)
    {
        std::vector<pelvar::DrawCall> out;
        for (const pelvar::DrawCall& c : calls)
            if (c.op == op)
                out.push_back(c);
        return out;
    }
    static void Click(CBlockTextCtrl& ctrl, int x, int y)
    {
        ctrl.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
        ctrl.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(x, y));
    }
    static void Repaint(CWnd& wnd)
    {
        ::RedrawWindow(wnd.m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        pelvar::ProcessPendingEvents();
    }

    testsupport::TempDir m_skin;
    CWnd m_parent;
};

TEST_F(BlockTextCtrlTest, LineHeightIsTheCharacterHeightPlusSpacingAboveAndBelow)
{
    CBlockTextCtrl ctrl;
    Make(ctrl, 200, 220);
    SetPlain(ctrl, "一行");
    EXPECT_EQ(ctrl.m_nLineHeight, 22);
    EXPECT_EQ(ctrl.m_nLinesPerPage, 10);

    // A title takes one line of its font; the page starts below it.
    ctrl.SetTitle("标题", GetSkinFont("normaltext"), kTitle, kTitleBack, DT_CENTER);
    EXPECT_EQ(ctrl.m_rcTitle, CRect(0, 0, 200, 22));
    EXPECT_EQ(ctrl.m_nLinesPerPage, (220 - 22) / 22);

    ctrl.m_nLineSpacing = 3;
    SetPlain(ctrl, "一行");
    EXPECT_EQ(ctrl.m_nLineHeight, 18);
    EXPECT_EQ(ctrl.m_rcTitle.bottom, 18);

    // Item mode measures with the skin's small font.
    ctrl.m_nLineSpacing = 5;
    SetItems(ctrl, {Item("", "消息", "", "1")});
    EXPECT_EQ(ctrl.m_nLineHeight, 20);
}

TEST_F(BlockTextCtrlTest, WrappingKeepsDoubleByteCharactersWholeAndWithinTheWidth)
{
    // Latin letters and digits shift the GBK characters to odd byte offsets.
    const CString strText = Repeat("a股市今日大涨，b上证指数收于3000点。", 6);
    CBlockTextCtrl ctrl;
    Make(ctrl, 100, 600);
    for (int nWidth : {60, 61, 67, 73, 97, 125, 150, 199, 260})
    {
        SCOPED_TRACE(nWidth);
        ctrl.MoveWindow(0, 0, nWidth, 600);
        SetPlain(ctrl, strText);
        ASSERT_GT(ctrl.GetLineCount(), 1);
        CString strJoined;
        CClientDC dc(&ctrl);
        CFont* pOld = dc.SelectObject(GetSkinFont("normaltext"));
        for (int i = 0; i < ctrl.GetLineCount(); ++i)
        {
            const CString strLine = ctrl.GetLineText(i);
            EXPECT_TRUE(IsWholeGbk(strLine)) << i;
            EXPECT_LE(dc.GetTextExtent(strLine).cx, ctrl.m_rcText.Width()) << i;
            strJoined += strLine;
        }
        dc.SelectObject(pOld);
        EXPECT_EQ(strJoined, strText);
    }

    // Item mode, with the left column kept free.
    ctrl.MoveWindow(0, 0, 300, 600);
    SetItems(ctrl, {Item("", strText, "", "1"), Item("", "b" + strText, "", "2")});
    ASSERT_GT(ctrl.GetLineCount(), 4);
    CString strJoined;
    for (int i = 0; i < ctrl.GetLineCount(); ++i)
    {
        EXPECT_TRUE(IsWholeGbk(ctrl.GetLineText(i))) << i;
        EXPECT_LE(ctrl.GetLineText(i).GetLength(), 2 * ((300 - 80 - 5) / 10) + 1) << i;
        strJoined += ctrl.GetLineText(i);
    }
    EXPECT_EQ(strJoined, strText + "b" + strText);
}

TEST_F(BlockTextCtrlTest, LineBreaksEndLinesAndTextBeyondThreeHundredLinesIsDropped)
{
    CBlockTextCtrl ctrl;
    Make(ctrl, 200, 110);
    SetPlain(ctrl, "第一行\r\n第二行\n\n第四行");
    ASSERT_EQ(ctrl.GetLineCount(), 4);
    EXPECT_EQ(ctrl.GetLineText(0), "第一行");
    EXPECT_EQ(ctrl.GetLineText(2), "");
    EXPECT_EQ(ctrl.GetLineText(3), "第四行");

    SetPlain(ctrl, Repeat("行\n", 400));
    EXPECT_EQ(ctrl.GetLineCount(), 300);
    EXPECT_EQ(ctrl.m_nLastTopLine, 300 - 5);
}

TEST_F(BlockTextCtrlTest, TextFittingThePageHidesTheBarOneMoreLineShowsItAndWrapsNarrower)
{
    CBlockTextCtrl ctrl;
    Make(ctrl, 200, 110); // five lines of 22
    // Full width less the spacing and the right margin: (200 - 5 - 4) / 12 = 15 characters.
    SetPlain(ctrl, Repeat("国", 5 * 15));
    EXPECT_EQ(ctrl.GetLineCount(), 5);
    EXPECT_EQ(ctrl.GetLineText(0).GetLength(), 30);
    EXPECT_FALSE(ctrl.m_bScrollBarShown);
    EXPECT_FALSE(ctrl.m_scrollBar.IsWindowVisible());
    EXPECT_EQ(ctrl.m_rcText.right, 200);
    EXPECT_EQ(ctrl.m_nLastTopLine, 0);

    // One character more needs a sixth line: the bar takes 16 pixels and the text wraps at
    // (184 - 5 - 4) / 12 = 14 characters.
    SetPlain(ctrl, Repeat("国", 5 * 15 + 1));
    EXPECT_TRUE(ctrl.m_bScrollBarShown);
    EXPECT_TRUE(ctrl.m_scrollBar.IsWindowVisible());
    EXPECT_EQ(ctrl.m_rcText.right, 184);
    EXPECT_EQ(ctrl.GetLineText(0).GetLength(), 28);
    EXPECT_EQ(ctrl.GetLineCount(), 6);
    EXPECT_EQ(ctrl.m_nLastTopLine, 1);
    CRect rcBar;
    ctrl.m_scrollBar.GetWindowRect(&rcBar);
    ctrl.ScreenToClient(&rcBar);
    EXPECT_EQ(rcBar, CRect(184, 0, 200, 110));
    int nMin = -1, nMax = -1;
    ctrl.m_scrollBar.GetRange(nMin, nMax);
    EXPECT_EQ(nMax, 1);
    EXPECT_EQ(ctrl.m_scrollBar.GetPage(), 5);

    // The rows end at the narrower edge; the background fills the whole client.
    const std::vector<pelvar::DrawCall> texts = Only(Record(ctrl), "DrawText");
    ASSERT_EQ(texts.size(), 5u);
    EXPECT_EQ(texts[0].rect, CRect(0, 0, 184, 22));
    EXPECT_EQ(texts[4].rect, CRect(0, 88, 184, 110));
}

TEST_F(BlockTextCtrlTest, ARefreshedSkinReachesTheScrollBar)
{
    CBlockTextCtrl unmade;
    unmade.RefreshSkin(); // no window yet: nothing to refresh

    // Two skins whose scroll bar parts are all of one colour each; the control is made under
    // the first.
    const COLORREF kRed = RGB(200, 0, 0), kBlue = RGB(0, 0, 200);
    uitest::SkinImages red, blue;
    for (auto [pSkin, clr] : {std::pair<uitest::SkinImages*, COLORREF>{&red, kRed}, {&blue, kBlue}})
        for (const char* pszKey : {"window_scrollv_bk", "window_scrollv_up", "window_scrollv_down",
                                   "window_scrollv_thumb", "window_scrollv_mark"})
            pSkin->AddImage(pszKey, uitest::ImageBands{16, 48, {clr}, true});
    red.Activate();
    CBlockTextCtrl ctrl;
    Make(ctrl, 200, 110);
    SetPlain(ctrl, Repeat("国", 5 * 15 + 1));
    ASSERT_TRUE(ctrl.m_scrollBar.IsWindowVisible());
    Repaint(ctrl.m_scrollBar);
    EXPECT_EQ(pelvar::GetWindowPixel(ctrl.m_scrollBar.m_hWnd, 8, 55), kRed);

    blue.Activate();
    ctrl.RefreshSkin();
    Repaint(ctrl.m_scrollBar);
    EXPECT_EQ(pelvar::GetWindowPixel(ctrl.m_scrollBar.m_hWnd, 8, 55), kBlue);
}

TEST_F(BlockTextCtrlTest, WheelAndBarScrollLineByLineWithinTheLines)
{
    CBlockTextCtrl ctrl;
    Make(ctrl, 200, 110);
    CString strText;
    for (int i = 1; i <= 20; ++i)
        strText.AppendFormat("第%d行\n", i);
    SetPlain(ctrl, strText);
    ASSERT_EQ(ctrl.GetLineCount(), 20);
    ASSERT_EQ(ctrl.m_nLastTopLine, 15);

    struct Step
    {
        const char* pszWhat;
        int nDelta; // wheel delta, or 0 for a bar notification
        UINT nCode;
        int nTop;
    };
    const Step steps[] = {
        {"wheel up at the top stays", 120, 0, 0},
        {"one notch down", -120, 0, 1},
        {"three notches", -360, 0, 4},
        {"less than a notch does nothing", -119, 0, 4},
        {"far down stops at the last top line", -120 * 100, 0, 15},
        {"wheel down at the last top line stays", -120, 0, 15},
        {"two notches up", 240, 0, 13},
        {"far up stops at line 0", 120 * 100, 0, 0},
        {"bar: line down", 0, SB_LINEDOWN, 1},
        {"bar: page down", 0, SB_PAGEDOWN, 6},
        {"bar: bottom", 0, SB_BOTTOM, 15},
        {"bar: line down at the bottom", 0, SB_LINEDOWN, 15},
        {"bar: page up", 0, SB_PAGEUP, 10},
        {"bar: top", 0, SB_TOP, 0},
        {"bar: line up at the top", 0, SB_LINEUP, 0},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.pszWhat);
        if (step.nDelta != 0)
            EXPECT_TRUE(ctrl.ScrollByWheel(step.nDelta));
        else
            ctrl.SendMessage(WM_VSCROLL, MAKEWPARAM(step.nCode, 0),
                             reinterpret_cast<LPARAM>(ctrl.m_scrollBar.m_hWnd));
        EXPECT_EQ(ctrl.m_nTopLine, step.nTop);
        EXPECT_EQ(ctrl.m_scrollBar.GetScrollPos(), step.nTop);
        const std::vector<pelvar::DrawCall> texts = Only(Record(ctrl), "DrawText");
        ASSERT_EQ(texts.size(), 5u);
        EXPECT_EQ(texts[0].text, std::string(ctrl.GetLineText(step.nTop).GetString()));
    }

    // A new text scrolls back to the top.
    ctrl.ScrollByWheel(-240);
    SetPlain(ctrl, strText);
    EXPECT_EQ(ctrl.m_nTopLine, 0);
}

TEST_F(BlockTextCtrlTest, ClickingAnyRowOfAnItemOpensItsNewsInTheReader)
{
    CBlockTextCtrl ctrl;
    Make(ctrl, 300, 200);
    ctrl.SetTitle("个股消息面影响", GetSkinFont("normaltext"), kTitle, kTitleBack, 0);
    ctrl.m_bClickable = TRUE;
    // (300 - 80 - 5) / 10 = 21 characters a line: the first item takes three lines, so the
    // second and third items stand on lines 3 and 4, past the number of items.
    SetItems(ctrl, {Item("", Repeat("公", 50), "2026-12-12 ", "1001", 0x10007),
                    Item("", "行业政策利好", " 2026-12-13", "1002", 1),
                    // An id past the signed range still names its article.
                    Item("", "第三条消息", "2026-12-14 09:30:00", "3000000003")});
    ASSERT_EQ(ctrl.GetLineCount(), 5);
    Repaint(ctrl);

    // Rows of 20 pixels below the 22-pixel title.
    auto rowY = [](int nRow) { return 22 + nRow * 20 + 10; };
    struct Case
    {
        int nRow;
        UINT nNewsId;
        const char* pszTime;
        int nMsgType;
    };
    const Case cases[] = {
        {0, 1001, "2026-12-12 00:00:00", 7}, {2, 1001, "2026-12-12 00:00:00", 7},
        {3, 1002, "2026-12-13 00:00:00", 1}, {4, 3000000003u, "2026-12-14 09:30:00", 0},
        {1, 1001, "2026-12-12 00:00:00", 7},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.nRow);
        Click(ctrl, 150, rowY(c.nRow));
        CDlgNewsContent* pReader = CDlgNewsContent::GetInstance();
        const news::CNewsTitle* pNews = pReader->GetCurrentNews();
        ASSERT_NE(pNews, nullptr);
        EXPECT_EQ(pNews->m_nNewsId, c.nNewsId);
        EXPECT_EQ(pNews->m_nType, 900);
        EXPECT_EQ(pNews->m_strDateTime, c.pszTime);
        EXPECT_EQ(pNews->m_nMsgType, c.nMsgType);
        const CString strKey = CMD5Coder::EncodeMD5(pNews->m_strTitle + "," + c.pszTime + ",0");
        EXPECT_EQ(CString(pNews->m_szKey), strKey);
        EXPECT_EQ(pReader->GetTitles().GetSize(), 1);
        EXPECT_EQ(pReader->GetLayoutMode(), CDlgNewsContent::LAYOUT_ARTICLE);
        EXPECT_EQ(pReader->GetNotifyWnd(), ctrl.m_hWnd);
        EXPECT_TRUE(pReader->IsWindowVisible());
        CString strCaption;
        pReader->GetWindowText(strCaption);
        EXPECT_EQ(strCaption, "新闻资讯");
        pReader->ShowWindow(SW_HIDE);
    }
    // The hit rectangles cover every row of their item (from the 14-pixel indent under a title).
    EXPECT_EQ(CRect(ctrl.GetItem(0)->m_rcHit), CRect(14, 22, 300, 82));
    EXPECT_EQ(CRect(ctrl.GetItem(2)->m_rcHit), CRect(14, 102, 300, 122));

    // Below the last line, with clicks off, or without item lines nothing opens.
    CDlgNewsContent::DestroyInstance();
    Click(ctrl, 150, rowY(6));
    ctrl.m_bClickable = FALSE;
    Click(ctrl, 150, rowY(3));
    ctrl.m_bClickable = TRUE;
    ctrl.m_bItemLines = FALSE;
    Click(ctrl, 150, rowY(3));
    EXPECT_EQ(CDlgNewsContent::GetInstance()->GetCurrentNews(), nullptr);

    // Scrolled: a row opens the item shown on it, and items scrolled away have no hit area.
    ctrl.m_bItemLines = TRUE;
    ctrl.MoveWindow(0, 0, 300, 22 + 3 * 20);
    ASSERT_EQ(ctrl.m_nLastTopLine, 2);
    ctrl.ScrollByWheel(-240);
    Click(ctrl, 150, rowY(1));
    ASSERT_NE(CDlgNewsContent::GetInstance()->GetCurrentNews(), nullptr);
    EXPECT_EQ(CDlgNewsContent::GetInstance()->GetCurrentNews()->m_nNewsId, 1002u);
    // The first item's third line is the top row now.
    EXPECT_EQ(CRect(ctrl.GetItem(0)->m_rcHit), CRect(14, 22, 300 - 16, 42));
}

TEST_F(BlockTextCtrlTest, HandCursorOverTheLinesOfAClickableWindow)
{
    CBlockTextCtrl ctrl;
    Make(ctrl, 200, 110);
    SetPlain(ctrl, "一\n二\n三");
    auto cursorAt = [&](int x, int y)
    {
        CPoint pt(x, y);
        ctrl.ClientToScreen(&pt);
        ::SetCursorPos(pt.x, pt.y);
        ::SetCursor(::LoadCursor(nullptr, IDC_ARROW));
        ctrl.SendMessage(WM_SETCURSOR, reinterpret_cast<WPARAM>(ctrl.m_hWnd),
                         MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
        return ::GetCursor();
    };
    LoadSkinCursors();
    const HCURSOR hHand = GetSkinCursor(CBlockTextCtrl::IDC_SKIN_HAND);
    ASSERT_NE(hHand, nullptr);
    EXPECT_NE(cursorAt(50, 10), hHand);
    ctrl.m_bClickable = TRUE;
    EXPECT_EQ(cursorAt(50, 10), hHand);
    EXPECT_EQ(cursorAt(150, 65), hHand);
    // Below the last line.
    EXPECT_NE(cursorAt(50, 70), hHand);
}

TEST_F(BlockTextCtrlTest, DateColumnTailAndSeparatorsOfItems)
{
    CBlockTextCtrl ctrl;
    Make(ctrl, 300, 200);
    ctrl.m_bShowDateColumn = TRUE;
    ctrl.m_nDateColumnWidth = 60;
    ctrl.m_pDateFont = GetSkinFont("normaltext");
    ctrl.m_clrDate = kDate;
    // (300 - 80 - 5 - 4 - 60) / 10 = 15 characters a line: the first item takes two lines.
    SetItems(ctrl,
             {Item("12-14", Repeat("涨", 20), "尾一", "1"), Item("12-13", "跌停", "尾二", "2")});
    ASSERT_EQ(ctrl.GetLineCount(), 3);
    const std::vector<pelvar::DrawCall> calls = Record(ctrl);

    std::vector<pelvar::DrawCall> dates, bodies, tails;
    for (const pelvar::DrawCall& c : Only(calls, "DrawText"))
        (c.color == kDate ? dates : c.color == kTail ? tails : bodies).push_back(c);
    // One date per item, on its first row, in a box 6 pixels in.
    ASSERT_EQ(dates.size(), 2u);
    EXPECT_EQ(dates[0].text, "12-14");
    EXPECT_EQ(dates[0].rect, CRect(6, 0, 66, 20));
    EXPECT_EQ(dates[1].text, "12-13");
    EXPECT_EQ(dates[1].rect, CRect(6, 40, 66, 60));
    // Every body line starts past the column, the item's later line too.
    ASSERT_EQ(bodies.size(), 3u);
    EXPECT_EQ(bodies[0].rect, CRect(62, 0, 300, 20));
    EXPECT_EQ(bodies[1].rect, CRect(62, 20, 300, 40));
    EXPECT_EQ(bodies[1].text, std::string(Repeat("涨", 5).GetString()));
    EXPECT_EQ(bodies[2].rect, CRect(62, 40, 300, 60));
    // Tails on each item's last row, right-aligned 4 pixels in from the edge.
    ASSERT_EQ(tails.size(), 2u);
    EXPECT_EQ(tails[0].text, "尾一");
    EXPECT_EQ(tails[0].rect.top, 20);
    EXPECT_EQ(tails[0].points.at(0).x, 300 - 4 - 20);
    EXPECT_EQ(tails[1].rect.top, 40);

    // The column's vertical line on every row; horizontal lines across the client above and
    // below each item.
    std::vector<std::vector<int>> verticals, horizontals;
    for (const pelvar::DrawCall& c : Only(calls, "Line"))
    {
        ASSERT_EQ(c.points.size(), 2u);
        EXPECT_EQ(c.color, kBorder);
        if (c.points[0].x == c.points[1].x)
            verticals.push_back({c.points[0].x, c.points[0].y, c.points[1].y});
        else
            horizontals.push_back({c.points[0].y, c.points[0].x, c.points[1].x});
    }
    EXPECT_EQ(verticals, (std::vector<std::vector<int>>{{56, 0, 20}, {56, 20, 40}, {56, 40, 60}}));
    EXPECT_EQ(horizontals, (std::vector<std::vector<int>>{
                               {0, 0, 300}, {40, 0, 300}, {40, 0, 300}, {60, 0, 300}}));

    // Two lines in all: no separators.
    SetItems(ctrl, {Item("12-14", "一", "", "1"), Item("12-13", "二", "", "2")});
    EXPECT_TRUE(Only(Record(ctrl), "Line").empty());
}

TEST_F(BlockTextCtrlTest, ItemImagesNarrowTheTextAndShowTheirTips)
{
    CImage icon;
    ASSERT_TRUE(icon.Create(12, 10, 24));
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 12; ++x)
            icon.SetPixel(x, y, RGB(0, 200, 0));
    CBlockTextCtrl ctrl;
    Make(ctrl, 300, 200);
    ctrl.m_bImageTips = TRUE;
    std::vector<CTextCtrlItem> items = {Item("", Repeat("利", 21), "", "1"),
                                        Item("", "一般", "", "2")};
    items[0].m_pIcon = &icon;
    items[0].m_strTag = "利好";
    // Without images 21 characters fit a line; the first item's image takes 12 pixels.
    SetItems(ctrl, items, FALSE);
    EXPECT_EQ(ctrl.GetLineCount(), 2);
    SetItems(ctrl, items, TRUE);
    EXPECT_EQ(ctrl.GetLineCount(), 3);

    const std::vector<pelvar::DrawCall> calls = Record(ctrl);
    const std::vector<pelvar::DrawCall> blits = Only(calls, "TransparentBlt");
    ASSERT_EQ(blits.size(), 1u);
    EXPECT_EQ(blits[0].rect, CRect(0, 5, 12, 15));
    const std::vector<pelvar::DrawCall> texts = Only(calls, "DrawText");
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts[0].rect.left, 14);

    // The tip shows over the image only.
    CXSystemTip* pTip = CXSystemTip::GetInstance();
    ctrl.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(40, 10));
    EXPECT_FALSE(pTip->IsTipVisible());
    ctrl.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(5, 10));
    EXPECT_TRUE(pTip->IsTipVisible());
    EXPECT_EQ(pTip->GetTipText(), "利好");
    // Hiding the window or new items take the tip away.
    ctrl.ShowWindow(SW_HIDE);
    EXPECT_FALSE(pTip->IsTipVisible());
    ctrl.ShowWindow(SW_SHOW);
    ctrl.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(5, 10));
    EXPECT_TRUE(pTip->IsTipVisible());
    SetItems(ctrl, items, TRUE);
    EXPECT_FALSE(pTip->IsTipVisible());
    ctrl.m_bImageTips = FALSE;
    ctrl.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(5, 10));
    EXPECT_FALSE(pTip->IsTipVisible());
}

TEST_F(BlockTextCtrlTest, IconsBeforeTheFirstLineAndTheTitleLeaveTheColourKeyOut)
{
    // Left half the colour key, right half green.
    CImage icon;
    ASSERT_TRUE(icon.Create(20, 10, 24));
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x)
            icon.SetPixel(x, y, x < 10 ? kTransparentKey : RGB(0, 200, 0));
    CBlockTextCtrl ctrl;
    Make(ctrl, 200, 110);
    ctrl.SetIcon(&icon);
    SetPlain(ctrl, "第一行\n第二行");
    EXPECT_EQ(ctrl.m_nIconIndent, 32);
    std::vector<pelvar::DrawCall> calls = Record(ctrl);
    std::vector<pelvar::DrawCall> blits = Only(calls, "TransparentBlt");
    ASSERT_EQ(blits.size(), 1u);
    EXPECT_EQ(blits[0].rect, CRect(0, 6, 20, 16));
    std::vector<pelvar::DrawCall> texts = Only(calls, "DrawText");
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0].rect, CRect(32, 0, 200, 22));
    EXPECT_EQ(texts[1].rect, CRect(32, 22, 200, 44));
    Repaint(ctrl);
    EXPECT_EQ(pelvar::GetWindowPixel(ctrl.m_hWnd, 5, 11), kTextBack);
    EXPECT_EQ(pelvar::GetWindowPixel(ctrl.m_hWnd, 15, 11), RGB(0, 200, 0));

    // The title's icon at its left, the title text after it; no first-line icon any more.
    ctrl.SetIcon(nullptr);
    ctrl.m_bShowTitleIcon = TRUE;
    ctrl.m_pTitleIcon = &icon;
    ctrl.SetTitle("标题", GetSkinFont("normaltext"), kTitle, kTitleBack, 0);
    calls = Record(ctrl);
    blits = Only(calls, "TransparentBlt");
    ASSERT_EQ(blits.size(), 1u);
    EXPECT_EQ(blits[0].rect, CRect(0, 6, 20, 16));
    texts = Only(calls, "DrawText");
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0].text, "标题");
    EXPECT_EQ(texts[0].rect, CRect(32, 0, 200, 22));
    EXPECT_EQ(texts[1].rect, CRect(0, 22, 200, 44));
}

TEST_F(BlockTextCtrlTest, PaintsBackgroundTitleAndTextIntoTheWindow)
{
    CBlockTextCtrl ctrl;
    Make(ctrl, 240, 120);
    ctrl.SetTitle("诊断消息", GetSkinFont("normaltext"), kTitle, kTitleBack, DT_CENTER);
    SetPlain(ctrl, "今日走势：股价放量上涨，短期均线向上发散，后市有望继续走强。");
    Repaint(ctrl);
    // Title band in its background, the rest in the window's; text pixels in the text colour.
    EXPECT_EQ(pelvar::GetWindowPixel(ctrl.m_hWnd, 2, 2), kTitleBack);
    EXPECT_EQ(pelvar::GetWindowPixel(ctrl.m_hWnd, 2, 21), kTitleBack);
    EXPECT_EQ(pelvar::GetWindowPixel(ctrl.m_hWnd, 2, 22), kTextBack);
    EXPECT_EQ(pelvar::GetWindowPixel(ctrl.m_hWnd, 239, 119), kTextBack);
    // Pixels near the colour (small glyphs are mostly antialiased).
    auto count = [&](COLORREF clr, int nTop, int nBottom)
    {
        CRect rc;
        ctrl.GetClientRect(&rc);
        int n = 0;
        for (int y = nTop; y < nBottom; ++y)
            for (int x = 0; x < rc.right; ++x)
            {
                const COLORREF p = pelvar::GetWindowPixel(ctrl.m_hWnd, x, y);
                if (std::abs(GetRValue(p) - GetRValue(clr)) +
                        std::abs(GetGValue(p) - GetGValue(clr)) +
                        std::abs(GetBValue(p) - GetBValue(clr)) <
                    60)
                    ++n;
            }
        return n;
    };
    EXPECT_GT(count(kTitle, 0, 22), 20);
    EXPECT_GT(count(kText, 22, 44), 40);
    EXPECT_GT(count(kText, 44, 66), 40);
    pelvar::SaveWindowPng(m_parent.m_hWnd, testsupport::ScreenshotPath("textctrl_plain.png"));

    // Item mode with dates, tails and separators.
    ctrl.m_bShowDateColumn = TRUE;
    ctrl.m_nDateColumnWidth = 50;
    ctrl.m_pDateFont = GetSkinFont("smalltext");
    ctrl.m_clrDate = RGB(250, 200, 0);
    ctrl.MoveWindow(0, 0, 400, 160);
    SetItems(ctrl, {Item("12-14", "公司公告：拟每10股派发现金红利5元，股权登记日为12月20日。",
                         "2026-12-14", "1"),
                    Item("12-13", "行业政策利好，板块集体走强。", "2026-12-13", "2"),
                    Item("12-12", "机构调研密集，关注度提升。", "2026-12-12", "3")});
    Repaint(ctrl);
    EXPECT_EQ(pelvar::GetWindowPixel(ctrl.m_hWnd, 200, 22), kBorder);
    EXPECT_GT(count(RGB(250, 200, 0), 22, 42), 10);
    EXPECT_GT(count(kTail, 22, 62), 10);
    pelvar::SaveWindowPng(m_parent.m_hWnd, testsupport::ScreenshotPath("textctrl_items.png"));
}

// Wrapped lines at many widths: measured in the drawing font they fit the text area less a
// margin, none starts with closing punctuation or ends with an opening mark, and no number is cut.
TEST_F(BlockTextCtrlTest, WrappedLinesFollowTheRulesOfChineseTextAtEveryWidth)
{
    const CString strText = "公司公告：拟每10股派发现金红利5元（含税），股权登记日为12月20日。"
                            "MACD金叉，KDJ指标J值达到105.5，短线有望继续走强。";
    auto isDigit = [](char ch) { return ch >= '0' && ch <= '9'; };
    auto startsWith = [](const CString& s, const char* psz)
    { return s.GetLength() >= 2 && s.Left(2) == psz; };
    auto endsWith = [](const CString& s, const char* psz)
    { return s.GetLength() >= 2 && s.Right(2) == psz; };
    for (int nWidth = 100; nWidth <= 300; nWidth += 7)
    {
        SCOPED_TRACE(nWidth);
        CBlockTextCtrl ctrl;
        Make(ctrl, nWidth, 400);
        SetPlain(ctrl, strText);
        CClientDC dc(&ctrl);
        CFont* pOld = dc.SelectObject(GetSkinFont("normaltext"));
        CString strJoined;
        for (int i = 0; i < ctrl.GetLineCount(); ++i)
        {
            const CString strLine = ctrl.GetLineText(i);
            strJoined += strLine;
            EXPECT_LE(dc.GetTextExtent(strLine).cx, ctrl.m_rcText.Width() - ctrl.m_nLineSpacing - 2)
                << strLine.GetString();
            for (const char* pszClosing : {"，", "。", "）", "："})
                EXPECT_FALSE(startsWith(strLine, pszClosing)) << strLine.GetString();
            EXPECT_FALSE(endsWith(strLine, "（")) << strLine.GetString();
            if (i + 1 < ctrl.GetLineCount())
            {
                const CString strNext = ctrl.GetLineText(i + 1);
                EXPECT_FALSE(!strLine.IsEmpty() && !strNext.IsEmpty() &&
                             isDigit(strLine[strLine.GetLength() - 1]) && isDigit(strNext[0]))
                    << strLine.GetString() << " | " << strNext.GetString();
            }
        }
        dc.SelectObject(pOld);
        EXPECT_EQ(strJoined, strText);
        ctrl.DestroyWindow();
    }
}

// Item mode: the date at the right of each item's last line keeps clear of the edge and of the
// item's text; the screenshot shows dates and wrapped titles.
TEST_F(BlockTextCtrlTest, RightAlignedDatesKeepAMarginAndClearOfTheText)
{
    CBlockTextCtrl ctrl;
    Make(ctrl, 330, 160);
    ctrl.m_bShowDateColumn = TRUE;
    ctrl.m_nDateColumnWidth = 50;
    ctrl.m_pDateFont = GetSkinFont("smalltext");
    ctrl.m_clrDate = RGB(250, 200, 0);
    SetItems(ctrl, {Item("12-14", "公司公告：拟每10股派发现金红利5元，股权登记日为12月20日。",
                         "2026-12-14", "1"),
                    Item("12-13", "行业政策利好，板块集体走强。", "2026-12-13", "2"),
                    Item("12-12", "机构调研密集，关注度提升，成交量较上月同期明显放大。",
                         "2026-12-12", "3")});
    Repaint(ctrl);
    CRect rc;
    ctrl.GetClientRect(&rc);
    auto nearTail = [](COLORREF p)
    {
        return std::abs(GetRValue(p) - GetRValue(kTail)) +
                   std::abs(GetGValue(p) - GetGValue(kTail)) +
                   std::abs(GetBValue(p) - GetBValue(kTail)) <
               90;
    };
    int nRightmostTail = -1;
    for (int x = 0; x < rc.right; ++x)
        for (int y = 0; y < rc.bottom; ++y)
            if (nearTail(pelvar::GetWindowPixel(ctrl.m_hWnd, x, y)))
                nRightmostTail = std::max(nRightmostTail, x);
    ASSERT_GE(nRightmostTail, 0) << "the dates are drawn";
    EXPECT_LE(nRightmostTail, rc.right - 4);
    EXPECT_GE(nRightmostTail, rc.right - 12);
    // No item line runs under its date: each line fits left of the date column.
    CClientDC dc(&ctrl);
    CFont* pOld = dc.SelectObject(GetSkinFont("smalltext"));
    const int nDateWidth = dc.GetTextExtent("2026-12-14").cx;
    dc.SelectObject(GetSkinFont("normaltext"));
    for (int i = 0; i < ctrl.GetLineCount(); ++i)
        EXPECT_LE(dc.GetTextExtent(ctrl.GetLineText(i)).cx, ctrl.m_rcText.Width() - 50 - nDateWidth)
            << ctrl.GetLineText(i).GetString();
    dc.SelectObject(pOld);
    EXPECT_TRUE(
        pelvar::SaveWindowPng(m_parent.m_hWnd, testsupport::ScreenshotPath("textctrl_dates.png")));
}

} // namespace
